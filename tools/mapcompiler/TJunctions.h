// T-junction repair: triangle corners snapped to a 1/32 grid and welded within a grid step,
// and every triangle edge split at the snapped corners that lie on it; per group list, per area
// of an entity, and across all areas of an entity (the world with its static models' vertexes).
#ifndef VX_TOOLS_MAPCOMPILER_TJUNCTIONS_H
#define VX_TOOLS_MAPCOMPILER_TJUNCTIONS_H

#include "core/math/Vector.h"

struct vxDmapEntity;
struct vxMapTri;
struct vxOptimizeGroup;

struct vxTjVertex {
    vxTjVertex* next;
    vxVec3 pos;      // grid / 32
    int grid[3];     // the snapped coordinates in grid units
    int bin;         // the hash bin, x * 256 + y * 16 + z
    int chainIndex;  // how many vertexes the bin held before this one
};

void FixAreaGroupsTjunctions(vxOptimizeGroup* groups);
void RepairEntityTjunctions(vxDmapEntity* e);
void FixGlobalTjunctions(vxDmapEntity* e);
void HashGroupTriangles(vxOptimizeGroup* groups);
// The welded vertex of the position, which is snapped onto it.
vxTjVertex* HashTjVertex(vxVec3& p);
// The triangle cut at every hashed corner on its edges; null for a triangle two of whose
// corners share a hashed vertex. The triangle stays the caller's.
vxMapTri* FixTriAgainstTjHash(const vxMapTri* tri);
// The same pieces from a walk of every vertex in the triangle's bins.
vxMapTri* FixTriAgainstEveryTjVertex(const vxMapTri* tri);
void FreeTjHash();
int GroupListTriCount(const vxOptimizeGroup* groups);

#endif
