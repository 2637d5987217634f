// Small angle and time helpers the monster's attack, chatter and think code share.
#ifndef VX_GAME_AI_AIMATH_H
#define VX_GAME_AI_AIMATH_H

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

namespace vxAIMath {

// Into (-180, 180]: values outside [0, 360) are wrapped first.
inline float AngleNormalize180(float angle) {
    if (angle >= 360.0f || angle < 0.0f) {
        angle -= std::floor(angle / 360.0f) * 360.0f;
    }
    if (angle > 180.0f) {
        angle -= 360.0f;
    }
    return angle;
}

// Whether the boxes share a point, faces included.
inline bool BoundsOverlap(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

inline bool BoundsContain(const vxBounds& b, const vxVec3& p) {
    for (int i = 0; i < 3; i++) {
        if (p[i] < b[0][i] || p[i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

// Keys are text: "nan" or a huge number of seconds must not overflow the conversion.
inline int MsFromSeconds(float seconds) {
    const float ms = seconds * 1000.0f;
    if (!(ms == ms)) {
        return 0;
    }
    if (ms >= 2147483520.0f) {
        return INT_MAX;
    }
    if (ms <= -2147483520.0f) {
        return INT_MIN;
    }
    return static_cast<int>(ms);
}

inline float DegToRad(float degrees) { return degrees * 0.017453292f; }

// vxAngles(0, yaw, 0).ToMat3() and ToForward() to the bit, without the two turns of zero: the
// general formula is kept with the zero angles' exact sines and cosines, so signed zeros and
// NaNs come out as they do there.
inline void YawSinCos(float yaw, float& s, float& c) {
    const float a = yaw * vxMath::DegToRad;
    s = std::sin(a);
    c = std::cos(a);
}

inline vxMat3 YawAxis(float yaw) {
    float sy, cy;
    YawSinCos(yaw, sy, cy);
    const float sp = 0.0f, cp = 1.0f, sr = 0.0f, cr = 1.0f;
    return vxMat3(cp * cy, cp * sy, -sp, sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp,
                  cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

inline vxVec3 YawForward(float yaw) {
    float sy, cy;
    YawSinCos(yaw, sy, cy);
    const float sp = 0.0f, cp = 1.0f;
    return vxVec3(cp * cy, cp * sy, -sp);
}

// YawAxis for a yaw that seldom changes: the last yaw's axis is kept by the yaw's bits, so every
// answer is the one worked out afresh; its first row is YawForward's. Derived, never saved.
class vxYawAxisMemo {
public:
    const vxMat3& Axis(float yaw) {
        uint32_t bits;
        memcpy(&bits, &yaw, sizeof(bits));
        if (!valid || bits != yawBits) {
            axis = YawAxis(yaw);
            yawBits = bits;
            valid = true;
        }
        return axis;
    }

private:
    bool valid = false;
    uint32_t yawBits = 0;
    vxMat3 axis;
};

// vxVec3::ToYaw of a direction that seldom changes, kept by the bits of its x and y, the only
// parts the yaw reads. Derived, never saved.
class vxDirYawMemo {
public:
    float Yaw(const vxVec3& dir) {
        uint32_t bits[2];
        memcpy(&bits[0], &dir.x, sizeof(bits[0]));
        memcpy(&bits[1], &dir.y, sizeof(bits[1]));
        if (!valid || bits[0] != dirBits[0] || bits[1] != dirBits[1]) {
            yaw = dir.ToYaw();
            dirBits[0] = bits[0];
            dirBits[1] = bits[1];
            valid = true;
        }
        return yaw;
    }

private:
    bool valid = false;
    uint32_t dirBits[2] = {0, 0};
    float yaw = 0.0f;
};

}  // namespace vxAIMath

#endif
