// Unit quaternions and the compressed three-float form in which joints are stored and sent.
// The matrix of a quaternion (ToMat3) has the forward, left and up axes as its rows, as the
// matrix of the equivalent angles does; every 4x4 form holds its transpose.
#ifndef VX_CORE_MATH_QUAT_H
#define VX_CORE_MATH_QUAT_H

#include <cmath>

#include "core/math/Vector.h"

class vxAngles;
class vxRotation;
class vxMat3;
class vxMat4;
class vxCQuat;

class vxQuat {
public:
    float x;
    float y;
    float z;
    float w;

    vxQuat() = default;
    constexpr vxQuat(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void Set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    vxQuat operator-() const { return vxQuat(-x, -y, -z, -w); }

    bool Compare(const vxQuat& a) const { return x == a.x && y == a.y && z == a.z && w == a.w; }
    bool Compare(const vxQuat& a, float epsilon) const {
        return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon && std::fabs(z - a.z) <= epsilon &&
               std::fabs(w - a.w) <= epsilon;
    }
    bool operator==(const vxQuat& a) const { return Compare(a); }
    bool operator!=(const vxQuat& a) const { return !Compare(a); }

    vxAngles ToAngles() const;
    vxRotation ToRotation() const;
    vxMat3 ToMat3() const;
    vxMat4 ToMat4() const;
    vxCQuat ToCQuat() const;
    vxVec3 ToAngularVelocity() const;  // the axis times the half angle in radians

    // The shorter arc from `from` to `to` by the 16-bit approximations; not renormalised.
    vxQuat& Slerp(const vxQuat& from, const vxQuat& to, float t);

    int GetDimension() const { return 4; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;
};

// 0.999999f is the single-precision value nearest 1 - 1e-6 (bits 0x3F7FFFEF). Inline, so a loop
// compiled for a processor with fused multiply-add gets the instruction in the sines and arc tangent.
inline vxQuat& vxQuat::Slerp(const vxQuat& from, const vxQuat& to, float t) {
    if (t <= 0.0f) {
        return *this = from;
    }
    if (t >= 1.0f || from == to) {
        return *this = to;
    }
    float cosom = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    vxQuat target = to;
    if (cosom < 0.0f) {
        cosom = -cosom;
        target = -to;
    }
    float scale0 = 1.0f - t;
    float scale1 = t;
    if (cosom < 0.999999f) {
        const float sinsqr = 1.0f - cosom * cosom;
        const float r = vxMath::InvSqrt(sinsqr);
        const float sinom = sinsqr * r;
        const float omega = vxMath::ATan16(sinom, cosom);
        scale0 = vxMath::Sin16(scale0 * omega) * r;
        scale1 = vxMath::Sin16(t * omega) * r;
    }
    x = scale0 * from.x + scale1 * target.x;
    y = scale0 * from.y + scale1 * target.y;
    z = scale0 * from.z + scale1 * target.z;
    w = scale0 * from.w + scale1 * target.w;
    return *this;
}

// x, y and z of a quaternion whose w was made non-negative; w is rebuilt when needed.
class vxCQuat {
public:
    float x;
    float y;
    float z;

    vxCQuat() = default;
    constexpr vxCQuat(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void Set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    bool Compare(const vxCQuat& a) const { return x == a.x && y == a.y && z == a.z; }
    bool Compare(const vxCQuat& a, float epsilon) const {
        return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon && std::fabs(z - a.z) <= epsilon;
    }
    bool operator==(const vxCQuat& a) const { return Compare(a); }
    bool operator!=(const vxCQuat& a) const { return !Compare(a); }

    // sqrt(|1 - x^2 - y^2 - z^2|), never negative.
    float CalcW() const { return std::sqrt(std::fabs(1.0f - x * x - y * y - z * z)); }
    vxQuat ToQuat() const { return vxQuat(x, y, z, CalcW()); }

    vxAngles ToAngles() const;
    vxRotation ToRotation() const;
    vxMat3 ToMat3() const;
    vxMat4 ToMat4() const;

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;
};

#endif
