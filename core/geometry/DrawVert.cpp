// The frame normalisation and interpolation of the render vertex.
#include "core/geometry/DrawVert.h"

#include "core/math/Math.h"

void vxDrawVert::Normalize() {
    normal.Normalize();
    tangents[1] = normal.Cross(tangents[0]);
    tangents[1].Normalize();
    tangents[0] = tangents[1].Cross(normal);
    tangents[0].Normalize();
}

static float Lerp(float a, float b, float f) { return a + f * (b - a); }

static vxVec3 Lerp(const vxVec3& a, const vxVec3& b, float f) {
    return vxVec3(Lerp(a.x, b.x, f), Lerp(a.y, b.y, f), Lerp(a.z, b.z, f));
}

void vxDrawVert::Interpolate(const vxDrawVert& a, const vxDrawVert& b, float f) {
    position = Lerp(a.position, b.position, f);
    texCoord.x = Lerp(a.texCoord.x, b.texCoord.x, f);
    texCoord.y = Lerp(a.texCoord.y, b.texCoord.y, f);
    normal = Lerp(a.normal, b.normal, f);
    tangents[0] = Lerp(a.tangents[0], b.tangents[0], f);
    tangents[1] = Lerp(a.tangents[1], b.tangents[1], f);
    for (int i = 0; i < 4; i++) {
        const float value = a.color[i] + f * static_cast<float>(b.color[i] - a.color[i]);
        // Saturating, then wrapped to a byte: a fraction outside 0..1 must not be undefined.
        color[i] = static_cast<byte>(vxMath::FloatToIntSat(value));
    }
}
