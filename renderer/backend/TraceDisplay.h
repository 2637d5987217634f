// The eye-trace display of the back end's debug pass: the surfaces a 4,000-unit trace from the
// view's eye touches, tinted and boxed, the triangles grown by the trace radius and the hit.
#ifndef VX_RENDERER_BACKEND_TRACEDISPLAY_H
#define VX_RENDERER_BACKEND_TRACEDISPLAY_H

#include "core/math/Vector.h"

struct drawSurf_t;
struct triSurf_t;

const int EXPANDED_TRI_POINTS = 15;  // three corners, each rounded by five points

// The outline of one triangle grown by the radius in its own plane, its corners rounded: 0
// when it faces away from the view origin, else EXPANDED_TRI_POINTS points.
int R_ExpandedTriangleLoop(const vxVec3& p0, const vxVec3& p1, const vxVec3& p2, float radius, const vxVec3& viewOrigin,
                           vxVec3 loop[EXPANDED_TRI_POINTS]);

// Draws the grown outline of every triangle of the surface that faces the view origin.
void RB_DrawExpandedTris(const triSurf_t* tri, float radius, const vxVec3& localViewOrigin);
// The display, while r_showTrace is set, over the given surfaces of backEnd's current view.
void RB_ShowTrace(drawSurf_t** surfaces, int count);

#endif
