// The cached matrix of an axis/angle rotation, its conversions, the normalisation of its angle
// and the rotation of a unit quaternion.
#include "core/math/Rotation.h"

#include "core/math/Angles.h"
#include "core/math/Quat.h"

// 1/360 in single precision.
static const float ONE_OVER_360 = 0.0027777778f;

// Half angles of 0 (or of magnitude below minHalfAngle) give the identity about +z; the axis
// is the normalised vector part, snapped when it is nearly axial.
vxRotation vxRotation::FromQuat(const vxQuat& q, float minHalfAngle) {
    float halfAngle;
    if (q.w <= -1.0f) {
        halfAngle = vxMath::Pi;
    } else if (q.w >= 1.0f) {
        return vxRotation(zeroVec3, vxVec3(0.0f, 0.0f, 1.0f), 0.0f);
    } else {
        halfAngle = std::acos(q.w);
    }
    if (halfAngle == 0.0f || std::fabs(halfAngle) < minHalfAngle) {
        return vxRotation(zeroVec3, vxVec3(0.0f, 0.0f, 1.0f), 0.0f);
    }
    vxVec3 axis(q.x, q.y, q.z);
    axis *= vxMath::InvSqrt(axis.LengthSqr());
    axis.SnapToAxis();
    return vxRotation(zeroVec3, axis, halfAngle * (vxMath::RadToDeg + vxMath::RadToDeg));
}

vxQuat vxRotation::ToQuat() const {
    const float h = angle * vxMath::DegToRad * 0.5f;
    const float s = std::sin(h);
    const float c = std::cos(h);
    return vxQuat(s * vec.x, s * vec.y, s * vec.z, c);
}

const vxMat3& vxRotation::ToMat3() const {
    if (!axisValid) {
        axis = ToQuat().ToMat3();
        axisValid = true;
    }
    return axis;
}

vxMat4 vxRotation::ToMat4() const { return ToMat3().ToMat4(); }

vxAngles vxRotation::ToAngles() const { return ToMat3().ToAngles(); }

vxVec3 vxRotation::ToAngularVelocity() const { return vec * (angle * vxMath::DegToRad); }

// No shortcut for angles already in range; 360 itself stays 360.
float vxRotation::Normalize360() {
    angle -= std::floor(angle * ONE_OVER_360) * 360.0f;
    if (angle > 360.0f) {
        angle -= 360.0f;
    } else if (angle < 0.0f) {
        angle += 360.0f;
    }
    return angle;
}

float vxRotation::Normalize180() {
    angle -= std::floor(angle * ONE_OVER_360) * 360.0f;
    if (angle > 180.0f) {
        angle -= 360.0f;
    } else if (angle < -180.0f) {
        angle += 360.0f;
    }
    return angle;
}
