// Small angle and time helpers the monster's attack, chatter and think code share.
#ifndef VX_GAME_AI_AIMATH_H
#define VX_GAME_AI_AIMATH_H

#include <cmath>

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

inline float DegToRad(float degrees) { return degrees * 0.017453292f; }

}  // namespace vxAIMath

#endif
