// The map compiler's records: the one compiler state, entities with their primitives, brushes
// and their sides, the BSP tree with nodes and portals, areas with optimisation groups, static
// lights, face-BSP faces and map triangles, with the tools that allocate, copy and release them.
#ifndef VX_TOOLS_MAPCOMPILER_DMAPSTATE_H
#define VX_TOOLS_MAPCOMPILER_DMAPSTATE_H

#include <vector>

#include "core/geometry/Bounds.h"
#include "core/geometry/DrawVert.h"
#include "core/geometry/Winding.h"
#include "core/lib/List.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "tools/mapcompiler/DmapPool.h"
#include "tools/mapcompiler/PlaneTable.h"

class vxMapFile;
class vxMapEntity;
class vxMaterial;
class vxRenderLightLocal;
struct triSurf_t;

// The world extends this far from the origin on every axis.
const float MAX_WORLD_COORD = 131072.0f;
const int CONTENTS_AREAPORTAL_BIT = 0x100000;
const int MAX_GROUP_LIGHTS = 16;

struct vxDmapBrushSide {
    int planeNum;
    const vxMaterial* material;  // null on a side added by a cut
    vxVec4 textureVectors[2];
    vxWinding* winding;         // owned
    vxWinding* visibleWinding;  // owned
};

// The header and all sides are one allocation sized for numSides (see NewDmapBrush).
struct vxDmapBrush {
    vxDmapBrush* next;
    vxDmapBrush* source;  // the loaded brush this one came from; a loaded brush is its own
    int entityIndex;
    int primitiveIndex;
    const vxMaterial* contentMaterial;
    int contents;
    bool opaque;
    vxBounds bounds;
    int numSides;
    vxDmapBrushSide sides[1];  // numSides of them
};

struct vxMapTri {
    vxMapTri* next;
    const vxMaterial* material;
    const void* mergeKey;  // null: merges with anything of its group
    int planeNum;
    vxDrawVert verts[3];
    void* tjVerts[3];
    void* optVerts[3];
};

struct vxDmapPrimitive {
    vxDmapPrimitive* next;
    vxDmapBrush* brush;  // null for a triangle primitive
    vxMapTri* tris;
};

struct vxDmapNode;

// What the walks of the portal lists and the flood read: half a line. The rest lies in the
// portal's cold part (PortalCold), which the pool keeps apart.
struct vxDmapPortal {
    vxDmapNode* nodes[2];   // front, back
    vxDmapPortal* next[2];  // next portal in the list of nodes[0] and of nodes[1]
};

struct vxDmapPortalCold {
    vxPlane plane;
    vxDmapNode* splitNode;  // null for the outside-box portals
    vxWinding* winding;     // owned
};

// The cold part of a portal from NewDmapPortal.
inline vxDmapPortalCold& PortalCold(vxDmapPortal* p) {
    return *reinterpret_cast<vxDmapPortalCold*>(reinterpret_cast<char*>(p) + vxDmapPool::COLD_OFFSET);
}
inline const vxDmapPortalCold& PortalCold(const vxDmapPortal* p) {
    return *reinterpret_cast<const vxDmapPortalCold*>(reinterpret_cast<const char*>(p) + vxDmapPool::COLD_OFFSET);
}

struct vxDmapEntity;

struct vxDmapNode {
    // What the walks of the tree and the flood read, in the first 32 bytes: one cache line.
    int planeNum;  // -1 on a leaf
    bool opaque;
    int floodDistance;
    int nodeNumber;
    vxDmapPortal* portals;
    vxDmapNode* children[2];  // front, back
    vxDmapNode* parent;
    vxBounds bounds;
    vxDmapBrush* brushes;
    vxDmapEntity* floodEntity;
    int area;
    int leafNumber;  // in the tree's leaf links, when it has any
};

// The leaves' portal lists as MakeTreePortals linked them, for the flood to read in place of
// the scattered nodes and portals: the leaves of each finished portal (one between two leaves,
// never split again) in the order it was linked. A leaf's list holds its newest portal first.
struct vxDmapLeafLinks {
    bool complete;                    // false until MakeTreePortals finishes
    std::vector<vxDmapNode*> leaves;  // by leaf number
    std::vector<int> links;           // front and back leaf number of each finished portal
};

struct vxDmapTree {
    vxDmapNode* headNode;
    vxDmapNode outsideNode;
    vxBounds bounds;
    vxDmapLeafLinks leafLinks;
};

struct vxDmapLight;

struct vxOptimizeGroup {
    vxOptimizeGroup* next;
    vxBounds bounds;
    int planeNum;
    const vxMaterial* material;
    int numLights;
    vxDmapLight* lights[MAX_GROUP_LIGHTS];
    const void* mergeKey;
    vxVec4 textureVectors[2];
    bool written;
    vxMapTri* tris;
    vxMapTri* optimizedTris;
    vxVec3 axis[2];
};

struct vxDmapArea {
    vxOptimizeGroup* groups;
};

struct vxDmapEntity {
    vxMapEntity* mapEntity;
    vxVec3 origin;
    vxDmapPrimitive* primitives;  // reverse file order
    vxDmapTree* tree;
    int numAreas;
    vxDmapArea* areas;
};

struct vxDmapLight {
    vxRenderLightLocal* def;  // owned
    char name[256];
    triSurf_t* shadowSurface;
};

struct vxDmapAreaPortal {
    int area0;  // in front of the side's plane
    int area1;
    vxDmapBrushSide* side;
};

struct vxBspFace {
    vxBspFace* next;
    int planeNum;  // always even
    bool portal;
    bool tested;
    vxWinding* winding;  // owned
};

struct vxDmapState {
    char mapBaseName[1024];
    vxMapFile* mapSource;
    vxPlaneTable planes;
    int numEntities;
    vxDmapEntity* entities;
    int currentEntity;
    vxList<vxDmapLight*> lights;

    bool verbose;
    bool glview;
    bool noOptimize;
    bool verboseEntities;
    bool noCurves;
    bool fragmentSurfaces;
    bool noModels;
    bool noTJunc;
    bool noFlood;
    bool noClipSides;
    bool noLightCarve;
    int shadowOpt;
    vxBounds optBounds;
    bool drawFlag;
    int shadowTriangleTotal;
    int shadowVertexTotal;

    vxDmapState();
};

extern vxDmapState dmapGlobals;

// The position of a winding point.
inline vxVec3 WindingPoint(const vxWinding& w, int i) { return vxVec3(w[i].x, w[i].y, w[i].z); }

// Map triangle lists.
vxMapTri* NewMapTri();
void ReleaseMapTri(vxMapTri* tri);
void ReleaseTriList(vxMapTri* list);
vxMapTri* AppendTriList(vxMapTri* a, vxMapTri* b);
// Links the list at the tail link and returns the new tail link: a loop that keeps the tail
// appends in the appended triangles' time, not the list's.
vxMapTri** AppendTriListAt(vxMapTri** tail, vxMapTri* list);
// The copies come out in reverse order.
vxMapTri* DuplicateTriList(const vxMapTri* list);
int TriListLength(const vxMapTri* list);
vxMapTri* DuplicateMapTri(const vxMapTri* tri);
void ReleaseOptimizeGroupList(vxOptimizeGroup* groups);

// Brushes, trees and nodes.
int DmapBrushSize(int numSides);
vxDmapBrush* NewDmapBrush(int numSides);
void DeleteDmapBrush(vxDmapBrush* brush);
void DeleteDmapBrushList(vxDmapBrush* brushes);
int CountDmapBrushes(const vxDmapBrush* brushes);
vxDmapBrush* DuplicateDmapBrush(const vxDmapBrush* brush);
vxDmapTree* NewDmapTree();
// Nodes and portals come from pools of their own, in the order they are made; a portal's hot
// and cold parts from one record of its pool.
vxDmapNode* NewDmapNode();
void ReleaseDmapNode(vxDmapNode* node);
vxDmapPool& DmapPortalPool();
// Gives the pools' memory back once no node or portal is left.
void ReleaseUnusedTreeRecords();
// Recomputes the bounds; false when the brush leaves the world or is flat on an axis.
bool ComputeBrushBounds(vxDmapBrush* brush);
// Rebuilds every side's winding from the planes, then the bounds.
bool BuildBrushWindings(vxDmapBrush* brush);

#endif
