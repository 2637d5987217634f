// Euler angles in degrees: the orientation record of entities and views. Frame x forward, y left,
// z up; yaw turns about +z from +x towards +y, a positive pitch looks down, roll turns about
// the forward axis.
#ifndef VX_CORE_MATH_ANGLES_H
#define VX_CORE_MATH_ANGLES_H

#include <cmath>

#include "core/math/Vector.h"

class vxQuat;
class vxRotation;
class vxMat3;
class vxMat4;

class vxAngles {
public:
    float pitch;
    float yaw;
    float roll;

    vxAngles() = default;
    constexpr vxAngles(float p, float y, float r) : pitch(p), yaw(y), roll(r) {}
    explicit constexpr vxAngles(const vxVec3& v) : pitch(v.x), yaw(v.y), roll(v.z) {}

    void Set(float p, float y, float r) {
        pitch = p;
        yaw = y;
        roll = r;
    }
    vxAngles& Zero() {
        pitch = yaw = roll = 0.0f;
        return *this;
    }

    float operator[](int index) const { return (&pitch)[index]; }
    float& operator[](int index) { return (&pitch)[index]; }

    vxAngles operator-() const { return vxAngles(-pitch, -yaw, -roll); }
    vxAngles operator+(const vxAngles& a) const { return vxAngles(pitch + a.pitch, yaw + a.yaw, roll + a.roll); }
    vxAngles operator-(const vxAngles& a) const { return vxAngles(pitch - a.pitch, yaw - a.yaw, roll - a.roll); }
    vxAngles operator*(float a) const { return vxAngles(pitch * a, yaw * a, roll * a); }
    vxAngles operator/(float a) const { return vxAngles(pitch / a, yaw / a, roll / a); }
    friend vxAngles operator*(float a, const vxAngles& b) { return b * a; }
    vxAngles& operator+=(const vxAngles& a) { return *this = *this + a; }
    vxAngles& operator-=(const vxAngles& a) { return *this = *this - a; }
    vxAngles& operator*=(float a) { return *this = *this * a; }
    vxAngles& operator/=(float a) { return *this = *this / a; }

    bool Compare(const vxAngles& a) const { return pitch == a.pitch && yaw == a.yaw && roll == a.roll; }
    bool Compare(const vxAngles& a, float epsilon) const {
        return std::fabs(pitch - a.pitch) <= epsilon && std::fabs(yaw - a.yaw) <= epsilon &&
               std::fabs(roll - a.roll) <= epsilon;
    }
    bool operator==(const vxAngles& a) const { return Compare(a); }
    bool operator!=(const vxAngles& a) const { return !Compare(a); }

    vxAngles& Normalize360();  // every angle into [0, 360)
    vxAngles& Normalize180();  // every angle into (-180, 180]

    // Null outputs are skipped.
    void ToVectors(vxVec3* forward, vxVec3* right = nullptr, vxVec3* up = nullptr) const;
    vxVec3 ToForward() const;
    vxQuat ToQuat() const;
    vxRotation ToRotation() const;
    vxMat3 ToMat3() const;  // rows forward, left, up
    vxMat4 ToMat4() const;  // the transpose of ToMat3 in the upper-left block
    vxVec3 ToAngularVelocity() const;

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &pitch; }
    float* ToFloatPtr() { return &pitch; }
    const char* ToString(int precision = 2) const;
};

extern const vxAngles zeroAngles;

#endif
