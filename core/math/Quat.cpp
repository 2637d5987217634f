// Conversions of quaternions and compressed quaternions.
#include "core/math/Quat.h"

#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Rotation.h"

// ---- vxQuat ----

vxMat3 vxQuat::ToMat3() const {
    return vxMat3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y), 2.0f * (x * y + w * z),
                  1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x), 2.0f * (x * z - w * y), 2.0f * (y * z + w * x),
                  1.0f - 2.0f * (x * x + y * y));
}

vxMat4 vxQuat::ToMat4() const { return ToMat3().ToMat4(); }

vxAngles vxQuat::ToAngles() const { return ToMat3().ToAngles(); }

vxRotation vxQuat::ToRotation() const { return vxRotation::FromQuat(*this, 0.0f); }

// Negating every component when w < 0 gives the same rotation with w >= 0; -0 for a zero stays
// a negated zero.
vxCQuat vxQuat::ToCQuat() const {
    if (w < 0.0f) {
        return vxCQuat(-x, -y, -z);
    }
    return vxCQuat(x, y, z);
}

vxVec3 vxQuat::ToAngularVelocity() const {
    if (w >= 1.0f) {
        return zeroVec3;
    }
    vxVec3 axis(x, y, z);
    axis *= vxMath::InvSqrt(axis.LengthSqr());
    return axis * (w <= -1.0f ? vxMath::Pi : std::acos(w));
}

const char* vxQuat::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// ---- vxCQuat ----

vxAngles vxCQuat::ToAngles() const { return ToQuat().ToAngles(); }

vxMat3 vxCQuat::ToMat3() const { return ToQuat().ToMat3(); }

vxMat4 vxCQuat::ToMat4() const { return ToQuat().ToMat4(); }

// |1 - f| >= 1 means f = 0, the identity (or a record too long to be a rotation).
vxRotation vxCQuat::ToRotation() const {
    const float f = x * x + y * y + z * z;
    const float oneMinusF = std::fabs(1.0f - f);
    if (oneMinusF >= 1.0f) {
        return vxRotation(zeroVec3, vxVec3(0.0f, 0.0f, 1.0f), 0.0f);
    }
    return vxRotation::FromQuat(vxQuat(x, y, z, std::sqrt(oneMinusF)), 0.0f);
}

const char* vxCQuat::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
