// Normalisation of Euler angles and their conversions to direction vectors, matrices, a
// quaternion, an axis/angle rotation and an angular velocity.
#include "core/math/Angles.h"

#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"

// Turns pitch, yaw and roll in degrees into other forms of orientation. The vectors and the matrix
// come straight from the sines and cosines, while the rotation uses the quaternion unless the turn
// is about a single axis. The angular velocity is built on that rotation, and Normalize180 on
// Normalize360.
constexpr vxAngles zeroAngles(0.0f, 0.0f, 0.0f);

// 1/360 in single precision.
static const float ONE_OVER_360 = 0.0027777778f;

// Angles already in range are left alone, so their bits never change.
static float Normalize360Angle(float a) {
    if (a >= 0.0f && a < 360.0f) {
        return a;
    }
    // Takes off whole turns: -90 gives floor(-0.25) = -1, so 270; 725 gives 2, so 5.
    a = std::fmaf(-std::floor(a * ONE_OVER_360), 360.0f, a);
    // A tiny negative angle such as -1e-9 rounds to exactly 360 once the turn is added; this
    // brings it to 0.
    if (a >= 360.0f) {
        a -= 360.0f;
    }
    if (a < 0.0f) {
        a += 360.0f;
    }
    return a;
}

vxAngles& vxAngles::Normalize360() {
    for (int i = 0; i < 3; i++) {
        (*this)[i] = Normalize360Angle((*this)[i]);
    }
    return *this;
}

vxAngles& vxAngles::Normalize180() {
    Normalize360();
    for (int i = 0; i < 3; i++) {
        // Strictly greater, so 180 stays while 270 becomes -90.
        if ((*this)[i] > 180.0f) {
            (*this)[i] -= 360.0f;
        }
    }
    return *this;
}

static void SinCosDegrees(float degrees, float& s, float& c) {
    const float a = degrees * vxMath::DegToRad;
    s = std::sin(a);
    c = std::cos(a);
}

void vxAngles::ToVectors(vxVec3* forward, vxVec3* right, vxVec3* up) const {
    float sr, sp, sy, cr, cp, cy;
    SinCosDegrees(yaw, sy, cy);
    SinCosDegrees(pitch, sp, cp);
    SinCosDegrees(roll, sr, cr);
    if (forward) {
        forward->Set(cp * cy, cp * sy, -sp);
    }
    if (right) {
        right->Set(-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp);
    }
    if (up) {
        up->Set(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
    }
}

// The same forward as ToVectors gives; roll turns about this axis and cannot move it, so it is not
// read.
vxVec3 vxAngles::ToForward() const {
    float sp, sy, cp, cy;
    SinCosDegrees(yaw, sy, cy);
    SinCosDegrees(pitch, sp, cp);
    return vxVec3(cp * cy, cp * sy, -sp);
}

// Rows forward, left (the negated right vector) and up.
vxMat3 vxAngles::ToMat3() const {
    float sr, sp, sy, cr, cp, cy;
    SinCosDegrees(yaw, sy, cy);
    SinCosDegrees(pitch, sp, cp);
    SinCosDegrees(roll, sr, cr);
    // Using left rather than right makes the rows a right-handed basis, and zero angles give the
    // identity.
    return vxMat3(cp * cy, cp * sy, -sp, sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp,
                  cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

vxMat4 vxAngles::ToMat4() const { return ToMat3().ToMat4(); }

vxQuat vxAngles::ToQuat() const {
    float sx, cx, sy, cy, sz, cz;
    SinCosDegrees(roll * 0.5f, sx, cx);
    SinCosDegrees(pitch * 0.5f, sy, cy);
    SinCosDegrees(yaw * 0.5f, sz, cz);
    const float sxcy = sx * cy;
    const float cxcy = cx * cy;
    const float sxsy = sx * sy;
    const float cxsy = cx * sy;
    // The signs match the negative axes in ToRotation: a yaw of 90 alone gives about (0, 0,
    // -0.707, 0.707).
    return vxQuat(cxsy * sz - sxcy * cz, -cxsy * cz - sxcy * sz, sxsy * cz - cxcy * sz, cxcy * cz + sxsy * sz);
}

// Turns about a single axis keep that axis exactly; the rest go through the quaternion.
vxRotation vxAngles::ToRotation() const {
    // Exact comparisons, so even a tiny second angle takes the quaternion path. Here the angle is
    // passed on unreduced, whereas a further 720 degrees would vanish in the quaternion's
    // half-angle sines and cosines.
    if (pitch == 0.0f) {
        if (yaw == 0.0f) {
            return vxRotation(zeroVec3, vxVec3(-1.0f, 0.0f, 0.0f), roll);
        }
        if (roll == 0.0f) {
            return vxRotation(zeroVec3, vxVec3(0.0f, 0.0f, -1.0f), yaw);
        }
    } else if (yaw == 0.0f && roll == 0.0f) {
        return vxRotation(zeroVec3, vxVec3(0.0f, -1.0f, 0.0f), pitch);
    }
    return ToQuat().ToRotation();
}

vxVec3 vxAngles::ToAngularVelocity() const {
    const vxRotation rotation = ToRotation();
    // Axis times angle in radians: a yaw of 90 alone gives about (0, 0, -1.571).
    return rotation.GetVec() * (rotation.GetAngle() * vxMath::DegToRad);
}

const char* vxAngles::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
