// The map compiler's prebuilt shadow volumes: a light's shadow-casting groups optimised into one
// triangle surface and turned into the static volume the light casts from them, as seen from an
// entity at the origin.
#ifndef VX_RENDERER_SHADOWS_SHADOWOPTIMIZE_H
#define VX_RENDERER_SHADOWS_SHADOWOPTIMIZE_H

#include <cstdint>

#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxRenderLightLocal;
struct triSurf_t;
struct vxOptimizeGroup;

const int MAX_SHADOW_TRIS = 32768;
const int MAX_SHADOW_SIL_EDGES = 0x18000;
const int MAX_SIL_QUADS = 0x18000;
const int MAX_UNIQUED_SHADOW_VERTS = 100000;

// One frustum's optimised volume: model-space positions and indexes ordered front caps, rear
// caps, sides. Both arrays come from Mem_Alloc and belong to the caller.
struct shadowOptResult_t {
    vxVec3* optVerts;
    int32_t optVertCount;
    int32_t* optIndexes;
    int32_t frontCapIndexCount;
    int32_t rearCapIndexCount;
    int32_t silIndexCount;
    int32_t indexCount;
};

// The frustum's caps (three indexes a triangle into verts, four floats a vertex, each cap
// wound reversed) with what other caps hide from the light removed, the rest welded, the sides
// from their silhouette projected onto the far plane. The level is the compiler's "shadowOpt".
shadowOptResult_t OptimizeShadowOccluders(const vxVec4* verts, const int32_t* indexes, int numIndexes,
                                          const vxPlane& farPlane, const vxVec3& lightOrigin);
// In place on a finished offline volume: vertices within 0.1 welded, opposite side quads and
// degenerate triangles dropped, the side, rear-cap and front-cap counts kept in step.
void CleanupOptimizedShadowTris(triSurf_t* tri);

// The volume, or null when the groups hold no triangle or cast nothing. The groups are
// optimised in place; the volume belongs to the caller. "shadowOpt" 1 asks for a static
// volume, above it for an offline one.
triSurf_t* CreateLightShadow(vxOptimizeGroup* groups, const vxRenderLightLocal* light);

#endif
