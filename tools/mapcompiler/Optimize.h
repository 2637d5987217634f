// Triangle optimisation: each optimisation group's coplanar triangles rewritten as few, larger
// triangles over the same region of its plane. The group's corners are projected into the
// plane, the edges cut at every crossing, the region triangulated, its outline kept with the
// straight-through corners dropped, and the outline triangulated again shortest edge first.
#ifndef VX_TOOLS_MAPCOMPILER_OPTIMIZE_H
#define VX_TOOLS_MAPCOMPILER_OPTIMIZE_H

#include "core/geometry/DrawVert.h"
#include "core/math/Vector.h"

struct vxDmapEntity;
struct vxOptimizeGroup;
struct vxOptEdge;
struct vxOptTri;

const int MAX_OPT_VERTEXES = 0x10000;
const int MAX_OPT_EDGES = 0x40000;

// One distinct projected position of a group.
struct vxOptVertex {
    vxDrawVert drawVert;  // of the first corner found at the position
    vxVec3 pv;            // projected: x and y on the group's axes, z 0
    vxOptEdge* edges;
    vxOptVertex* islandLink;
    bool emitted;
};

// In the lists of both its vertexes: linkA follows vertA's list, linkB vertB's.
struct vxOptEdge {
    vxOptVertex* vertA;
    vxOptVertex* vertB;
    vxOptEdge* islandLink;
    vxOptEdge** islandSlot;  // the link that holds this edge in the island's list; null when out
    bool addedByTry;
    bool exterior;      // on the outline between filled and unfilled triangles
    bool filledOnLeft;  // of an exterior edge: the region lies left of vertA→vertB
    vxOptTri* frontTri;
    vxOptTri* backTri;
    vxOptEdge* linkA;
    vxOptEdge* linkB;
};

struct vxOptTri {
    vxOptTri* next;
    vxVec3 midpoint;
    vxOptVertex* verts[3];
    bool filled;  // the midpoint lies in an input triangle; after the outline pass, its side of it
};

struct vxOptIsland {
    vxOptimizeGroup* group;
    vxOptVertex* verts;
    vxOptEdge* edges;
    vxOptTri* tris;
};

void OptimizeEntity(vxDmapEntity* e);
// Every group's triangles replaced by the optimised ones, then the list's T-junctions repaired.
void OptimizeGroups(vxOptimizeGroup* groups);

// The steps, for the tests.
vxOptVertex* FindOrAddOptVertex(const vxDrawVert* v, vxOptimizeGroup* group);
// Whether segment pq may cross segment ab, judged from the line ab.
bool OptEdgesCross(const vxOptVertex* p, const vxOptVertex* q, const vxOptVertex* a, const vxOptVertex* b);
bool TryAddOptEdge(vxOptVertex* v1, vxOptVertex* v2, vxOptIsland* island);

#endif
