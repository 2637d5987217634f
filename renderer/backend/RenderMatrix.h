// Row-major 4x4 render matrices of the shadow-mapping path: element 4 * row + column, points
// are column vectors, A x B applies B first. The OpenGL arrays elsewhere in the renderer hold
// the transpose of the same transform. Every function is pure and allocates nothing.
#ifndef VX_RENDERER_BACKEND_RENDERMATRIX_H
#define VX_RENDERER_BACKEND_RENDERMATRIX_H

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxRenderLightLocal;

// The smallest normal float: divides and clip intersections are guarded by it.
extern const float RENDER_MATRIX_DIVIDE_GUARD;
// Bounds [0,1]^3: the lit volume of a light in its texture space.
extern const vxBounds renderMatrixUnitCube;
// Maps [0,1] on each axis onto [-1,1].
extern const float renderMatrixWindowToClip[16];

// out must not be in.
void R_TransposeMatrix(const float in[16], float out[16]);
// out = a x b; out must be neither a nor b.
void R_MatrixMultiply(const float a[16], const float b[16], float out[16]);
// False, with out untouched, when the determinant's magnitude is below 1e-16; out may be src.
bool R_MatrixInverse(const float src[16], float out[16]);

// Local-to-world matrix of a frame whose axis rows are forward, left and up.
void R_MatrixFromOriginAxis(const vxVec3& origin, const vxMat3& axis, float out[16]);
// World-to-eye matrix of a camera at origin looking along axis row 0 (eye looks down -z).
void R_ViewMatrixFromOriginAxis(const vxVec3& origin, const vxMat3& axis, float out[16]);

// Light projections into the light's texture space.
void R_PointLightProjection(const vxRenderLightLocal* light, float out[16]);
void R_ParallelLightProjection(const vxRenderLightLocal* light, float out[16]);
void R_SpotLightProjection(const vxRenderLightLocal* light, float out[16]);

// Bounds of a box seen through mvp: of its eight divided corners, or of its faces clipped to
// the clip volume. With windowSpace the values are mapped to [0,1].
void R_ProjectBoundsCorners(vxBounds& result, const float mvp[16], const vxBounds& box, bool windowSpace);
void R_ProjectBoundsClipped(vxBounds& result, const float mvp[16], const vxBounds& box, bool windowSpace);

// Clips four homogeneous vertices in place (room for 10) to the clip volume; returns the count.
int R_ClipQuadToClipVolume(vxVec4* verts);
// Clips against w > side * coordinate[axis]; dest holds up to twice numVerts. Returns the count.
int R_ClipPolygonToClipPlane(vxVec4* dest, const vxVec4* src, int numVerts, int axis, float side);

#endif
