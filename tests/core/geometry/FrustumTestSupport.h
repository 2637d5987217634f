// Helpers shared by the frustum tests: a frustum from its placement and size, and a small
// deterministic generator for the sampled comparisons.
#ifndef VX_TESTS_CORE_GEOMETRY_FRUSTUMTESTSUPPORT_H
#define VX_TESTS_CORE_GEOMETRY_FRUSTUMTESTSUPPORT_H

#include "core/geometry/Frustum.h"

// Near 1, far 100, slopes 1 (y) and 0.5 (z), looking down +x from the origin.
inline vxFrustum MakeFrustum(const vxVec3& origin = zeroVec3, const vxMat3& axis = mat3Identity, float dNear = 1.0f,
                             float dFar = 100.0f, float dLeft = 100.0f, float dUp = 50.0f) {
    vxFrustum f;
    f.SetOrigin(origin);
    f.SetAxis(axis);
    f.SetSize(dNear, dFar, dLeft, dUp);
    return f;
}

// Each test file seeds its own, so their sample sets stay apart.
class SampleRng {
public:
    explicit SampleRng(unsigned seed) : state(seed) {}
    float Next(float lo, float hi) {
        state = state * 69069u + 1u;
        return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
    }

private:
    unsigned state;
};

#endif
