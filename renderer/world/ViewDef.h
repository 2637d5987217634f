// The view front end: turning one view definition into matrices, a frustum and a sorted list
// of draw surfaces, and the transform, projection and culling routines every front-end step
// uses. Matrices are column-major as OpenGL loads them (element [column * 4 + row]).
#ifndef VX_RENDERER_WORLD_VIEWDEF_H
#define VX_RENDERER_WORLD_VIEWDEF_H

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "renderer/world/RenderCommands.h"

class vxWinding;
struct triSurf_t;

// Turns x forward, y left, z up into GL eye space looking down -z.
extern const float flipMatrix[16];
// The far plane used once a back end is chosen and the infinite far plane is off.
const float VIEW_FAR_PLANE = 131072.0f;
// The view frustum's far distance before it is constrained to what the view holds.
const float VIEW_FRUSTUM_FAR = 262144.0f;

void R_RenderOneView(viewDef_t* view);
void R_BuildViewMatrix(viewDef_t* view);
void R_BuildViewFrustum(viewDef_t* view);
void R_BuildProjectionMatrix(viewDef_t* view);
// qsort order of drawSurf_t pointers by sort key.
int R_CompareDrawSurfSort(const void* a, const void* b);
// Orders surfaces by ascending sort key, as R_CompareDrawSurfSort does; equal keys keep their
// order. scratch holds R_SortDrawSurfsScratchBytes(numSurfaces) bytes.
void R_SortDrawSurfs(drawSurf_t** surfaces, int numSurfaces, void* scratch);
int R_SortDrawSurfsScratchBytes(int numSurfaces);

vxScreenRect R_ScreenRectFromNDCBounds(const vxBounds& bounds);
// Outlines a rectangle of the current view in one of eight colours.
void R_ShowScreenRect(const vxScreenRect& rect, int colorIndex);

void R_AxisToModelMatrix(const vxMat3& axis, const vxVec3& origin, float modelMatrix[16]);
void R_LocalPointToGlobal(const float modelMatrix[16], const vxVec3& in, vxVec3& out);
void R_GlobalPointToLocal(const float modelMatrix[16], const vxVec3& in, vxVec3& out);
void R_LocalVectorToGlobal(const float modelMatrix[16], const vxVec3& in, vxVec3& out);
void R_GlobalVectorToLocal(const float modelMatrix[16], const vxVec3& in, vxVec3& out);
void R_GlobalPlaneToLocal(const float modelMatrix[16], const vxPlane& in, vxPlane& out);
void R_LocalPlaneToGlobal(const float modelMatrix[16], const vxPlane& in, vxPlane& out);
void R_TransformPoint4(const float matrix[16], const vxVec3& in, float out[4]);
void R_ModelToClip(const vxVec3& point, const float modelViewMatrix[16], const float projectionMatrix[16], float eye[4],
                   float dst[4]);
void R_DivideByW(const float in[4], vxVec3& out);
void R_EyeDepthToWindowDepth(float eyeZ, const float projectionMatrix[16], float& windowDepth);
// Through the current view, or the last main view when none is current.
void R_GlobalToNormalizedDeviceCoords(const vxVec3& global, vxVec3& ndc);

// Each returns true when the model-space bounds are certainly on the positive (outer) side of
// one of the planes.
bool R_RadiusCullLocalBounds(const vxBounds& bounds, const float modelMatrix[16], int numPlanes, const vxPlane* planes);
bool R_CornerCullLocalBounds(const vxBounds& bounds, const float modelMatrix[16], int numPlanes, const vxPlane* planes);
bool R_CullLocalBounds(const vxBounds& bounds, const float modelMatrix[16], int numPlanes, const vxPlane* planes);

// Model-space bounds placed in the world once, for a box culled against many plane sets: the
// same sphere and corners the culls above compute on every call.
struct placedCullBox_t {
    vxVec3 center;
    float radius;
    vxVec3 corners[8];
};
void R_PlaceCullBox(const vxBounds& bounds, const float modelMatrix[16], placedCullBox_t& box);
// The same answer as R_CullLocalBounds for the bounds and matrix the box was placed from.
bool R_CullPlacedBox(const placedCullBox_t& box, int numPlanes, const vxPlane* planes);

// The closed surface of a convex set of at most 6 planes (normals out), one fan per face; with
// windings, each face's polygon is also kept there as a new heap winding.
triSurf_t* R_PolytopeSurface(int numPlanes, const vxPlane* planes, vxWinding** windings);

// Reorders a triangle list so that neighbouring triangles follow each other, for vertex reuse.
void R_OrderIndexes(int numIndexes, int32_t* indexes);

#endif
