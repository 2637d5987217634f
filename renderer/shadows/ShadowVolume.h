// Stencil shadow volumes: the closed volume one triangle surface casts from one light, either
// clipped to the light's shadow frustums with caps on their far planes, or closed at infinity
// through a doubled vertex set whose odd vertices have w = 0. Also the light's shadow frustums.
#ifndef VX_RENDERER_SHADOWS_SHADOWVOLUME_H
#define VX_RENDERER_SHADOWS_SHADOWVOLUME_H

#include <cstdint>

#include "core/math/Plane.h"
#include "core/math/Vector.h"

struct triSurf_t;
struct renderLight_t;

enum shadowGeneration_t { SHADOWGEN_DYNAMIC = 0, SHADOWGEN_STATIC = 1, SHADOWGEN_OFFLINE = 2 };

// World space; the positive side of each plane is inside, plane 5 is the far plane.
struct lightShadowFrustum_t {
    int32_t numPlanes;
    vxPlane planes[6];
    bool makeEdgePlanes;
};

const int MAX_SHADOW_TABLE = 0x18000;
const int MAX_FRUSTUM_EDGES = 2048;
const int MAX_SHADOW_FRUSTUMS = 6;
const float SHADOW_CLIP_EPSILON = 0.1f;

// Fills the light's shadow frustums and returns their count. The array persists in the light:
// a point light with its centre inside the box leaves each frustum's makeEdgePlanes as it was.
// A light whose box has no extent on an axis gets no frustums (with a warning).
int R_BuildShadowFrustums(const renderLight_t& parms, const vxVec3& globalLightOrigin, const vxPlane frustumPlanes[6],
                          lightShadowFrustum_t shadowFrustums[MAX_SHADOW_FRUSTUMS]);

// The light as the volume builder sees it: its origin and shadow frustums in world space.
struct shadowLight_t {
    vxVec3 globalLightOrigin;
    int32_t shadowFrustumCount;
    const lightShadowFrustum_t* shadowFrustums;
};

// The volume the surface (model space, with silhouette data) casts; null for no shadow. facing
// holds one byte per triangle plus a final 1 (1 = lit side, does not cast) and belongs to the
// interaction; the infinite path's projected cull may turn some 0 bytes into 1 for good.
// cullBits: one byte per vertex of light-plane bits, or null when every vertex is inside.
triSurf_t* R_CreateShadowVolume(const float modelMatrix[16], const triSurf_t* tri, const shadowLight_t& light,
                                shadowGeneration_t generation, uint8_t* facing, const uint8_t* cullBits);

// The row-major matrix that projects points from origin onto plane.
void R_ShadowProjectionMatrix(const vxVec3& origin, const vxPlane& plane, float matrix[4][4]);

#endif
