// The static vectors, the texts, the interpolations, the angles of a direction and the sphere projection.
// World frame: x forward, y left, z up; yaw turns from +x towards +y.
#include "core/math/Vector.h"

#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"

// Constant-initialised, so other static initialisers may read them.
constexpr vxVec2 zeroVec2(0.0f, 0.0f);
constexpr vxVec3 zeroVec3(0.0f, 0.0f, 0.0f);
constexpr vxVec4 zeroVec4(0.0f, 0.0f, 0.0f, 0.0f);
constexpr vxVec5 zeroVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
constexpr vxVec6 zeroVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
constexpr vxVec6 infinityVec6(vxMath::Infinity, vxMath::Infinity, vxMath::Infinity, vxMath::Infinity, vxMath::Infinity,
                              vxMath::Infinity);

// For unit vectors. Nearly equal vectors fall back to the linear weights; opposite ones have
// no defined path and get none.
void vxVec3::SLerp(const vxVec3& a, const vxVec3& b, float t) {
    if (t <= 0.0f) {
        *this = a;
        return;
    }
    if (t >= 1.0f) {
        *this = b;
        return;
    }
    const float cosom = a * b;
    float scale0 = 1.0f - t;
    float scale1 = t;
    if (static_cast<double>(1.0f - cosom) > 1e-6) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        scale0 = std::sin(scale0 * omega) / sinom;
        scale1 = std::sin(t * omega) / sinom;
    }
    *this = scale0 * a + scale1 * b;
}

float vxVec3::ToYaw() const {
    if (y == 0.0f && x == 0.0f) {
        return 0.0f;
    }
    float yaw = std::atan2(y, x) * vxMath::RadToDeg;
    if (yaw < 0.0f) {
        yaw += 360.0f;
    }
    return yaw;
}

// Positive upwards here; the angle records negate it.
float vxVec3::ToPitch() const {
    if (x == 0.0f && y == 0.0f) {
        return z > 0.0f ? 90.0f : 270.0f;
    }
    const float sqr = x * x + y * y;
    const float forward = sqr * vxMath::InvSqrt(sqr);
    float pitch = std::atan2(z, forward) * vxMath::RadToDeg;
    if (pitch < 0.0f) {
        pitch += 360.0f;
    }
    return pitch;
}

vxPolar3 vxVec3::ToPolar() const {
    float yaw;
    float pitch;
    if (x == 0.0f && y == 0.0f) {
        yaw = 0.0f;
        pitch = z > 0.0f ? -90.0f : -270.0f;
    } else {
        yaw = ToYaw();
        pitch = -ToPitch();
    }
    const float sqr = LengthSqr();
    return vxPolar3(sqr * vxMath::InvSqrt(sqr), yaw, pitch);
}

// Straight up or down (or the zero vector) has no yaw; otherwise the pitch of ToPitch negated,
// so a direction above the horizon gives a pitch in (-90, 0).
vxAngles vxVec3::ToAngles() const {
    if (x == 0.0f && y == 0.0f) {
        return vxAngles(z > 0.0f ? -90.0f : -270.0f, 0.0f, 0.0f);
    }
    return vxAngles(-ToPitch(), ToYaw(), 0.0f);
}

// Row 1 is the horizontal direction to the left of this one and row 2 = row 0 x row 1; orthonormal
// for a unit vector. A vertical vector gets fixed axes.
vxMat3 vxVec3::ToMat3() const {
    const float d = x * x + y * y;
    if (d == 0.0f) {
        return vxMat3(x, y, z, 1.0f, 0.0f, 0.0f, 0.0f, z, 0.0f);
    }
    const float k = vxMath::InvSqrt(d);
    return vxMat3(x, y, z, -y * k, x * k, 0.0f, -x * z * k, -y * z * k, d * k);
}

// Compares the length, not its square, with half the squared radius: the particle path relies on it.
void vxVec3::ProjectOntoSphere(float radius) {
    const float rsqr = radius * radius;
    const float sqr = LengthSqr();
    const float len = sqr * vxMath::InvSqrt(sqr);
    if (rsqr * 0.5f > len) {
        z = std::sqrt(rsqr - len);
    } else {
        z = (rsqr * 0.5f) / std::sqrt(len);
    }
}

const char* vxVec2::ToString(int precision) const { return vxStr::FloatArrayToString(ToFloatPtr(), 2, precision); }
const char* vxVec3::ToString(int precision) const { return vxStr::FloatArrayToString(ToFloatPtr(), 3, precision); }
const char* vxVec4::ToString(int precision) const { return vxStr::FloatArrayToString(ToFloatPtr(), 4, precision); }
const char* vxVec5::ToString(int precision) const { return vxStr::FloatArrayToString(ToFloatPtr(), 5, precision); }
const char* vxVec6::ToString(int precision) const { return vxStr::FloatArrayToString(ToFloatPtr(), 6, precision); }
