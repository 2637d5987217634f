// Segment traces against the triangles of one surface in its own model space: what the render
// world's model and GUI traces and the eye-trace display call once per surface.
#ifndef VX_RENDERER_SHADOWS_TRISURFTRACE_H
#define VX_RENDERER_SHADOWS_TRISURFTRACE_H

#include <cstdint>

#include "core/math/Vector.h"

struct triSurf_t;

struct triSurfHit_t {
    float fraction;  // 1 when nothing was hit; the other fields are valid only below 1
    vxVec3 point;
    vxVec3 normal;
    int32_t indexes[3];
};

// The nearest front-side hit of start-end, thickened by radius (0 for a thin segment), with the
// surface's triangles. Derives the surface's face planes on first use and changes nothing else.
triSurfHit_t R_LocalTriSurfTrace(const vxVec3& start, const vxVec3& end, triSurf_t* tri, float radius);

#endif
