// Small angle and time helpers the monster's attack, chatter and think code share.
#ifndef VX_GAME_AI_AIMATH_H
#define VX_GAME_AI_AIMATH_H

#include <climits>
#include <cmath>

#include "core/geometry/Bounds.h"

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

}  // namespace vxAIMath

#endif
