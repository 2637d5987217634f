// vxDrawVert: the render vertex shared by the renderer, the triangle surfaces and the SIMD
// processor. The 60-byte layout is relied on by vertex arrays that are stepped through whole
// vertex by whole vertex, so it must not change.
#ifndef VX_CORE_GEOMETRY_DRAWVERT_H
#define VX_CORE_GEOMETRY_DRAWVERT_H

#include <cstddef>

#include "core/lib/Lib.h"
#include "core/math/Vector.h"

class vxDrawVert {
public:
    vxVec3 position;
    vxVec2 texCoord;  // s, t
    vxVec3 normal;
    vxVec3 tangents[2];
    byte color[4];

    // Unit normal, tangent 1 = normal x tangent 0, tangent 0 = tangent 1 x normal, all unit.
    void Normalize();
    // Every field from a towards b by f; colours truncated toward zero; no renormalisation.
    void Interpolate(const vxDrawVert& a, const vxDrawVert& b, float f);
};

static_assert(sizeof(vxDrawVert) == 60, "vxDrawVert must stay 60 bytes");
static_assert(offsetof(vxDrawVert, position) == 0, "vxDrawVert layout");
static_assert(offsetof(vxDrawVert, texCoord) == 12, "vxDrawVert layout");
static_assert(offsetof(vxDrawVert, normal) == 20, "vxDrawVert layout");
static_assert(offsetof(vxDrawVert, tangents) == 32, "vxDrawVert layout");
static_assert(offsetof(vxDrawVert, color) == 56, "vxDrawVert layout");

#endif
