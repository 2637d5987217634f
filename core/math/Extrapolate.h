// vxMotion::vxExtrapolate, a value as a function of time: it starts at a value at a start time,
// moves with a constant base speed plus a speed shaped by a profile over a time window, and then
// stops or, unbounded, goes on. Times are milliseconds in floats, speeds value units per second.
// A plain value: no allocation, copied member-wise, the last evaluation cached.
//
// The game's movers and the GUI's transitions share it. Where their rules part, the second
// template argument says whose rules hold (vxMotionRules). The GUI names its four-vector instance
// plainly vxExtrapolate (ui/Transition.h), so the template lives in the vxMotion namespace.
#ifndef VX_CORE_MATH_EXTRAPOLATE_H
#define VX_CORE_MATH_EXTRAPOLATE_H

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Vector.h"

// Profile kinds, optionally or-ed with EXTRAP_UNBOUNDED.
enum vxExtrapolationKind {
    EXTRAP_BASE_ONLY = 1,     // the base speed only
    EXTRAP_LINEAR = 2,        // base speed plus the full speed
    EXTRAP_ACCEL_LINEAR = 4,  // speed ramps linearly from 0 to speed
    EXTRAP_DECEL_LINEAR = 8,  // speed ramps linearly from speed to 0
    EXTRAP_ACCEL_SINE = 16,   // speed rises along a quarter sine from 0 to speed
    EXTRAP_DECEL_SINE = 32,   // speed falls along a quarter cosine from speed to 0
    EXTRAP_UNBOUNDED = 64     // flag: the time is not clamped to the window
};

enum vxMotionRules {
    // An evaluation before the start caches the start value; all six kinds.
    MOTION_RULES_GAME,
    // An evaluation before the start leaves the cached value alone; the sine kinds are unknown
    // kinds, which hold the cached value.
    MOTION_RULES_GUI
};

namespace vxMotion {

template <class T, vxMotionRules rules = MOTION_RULES_GAME>
class vxExtrapolate {
public:
    int extrapolationType = EXTRAP_BASE_ONLY;
    float startTime = 0.0f;
    float duration = 0.0f;
    T startValue = T{};
    T baseSpeed = T{};
    T speed = T{};
    float currentTime = -1.0f;  // time of the cached value, -1 when none
    T currentValue = T{};

    void Init(float startTime, float duration, const T& startValue, const T& baseSpeed, const T& speed, int type);
    // Starts a phase with the speeds kept; the cache is dropped.
    void Init(float startTime, float duration, const T& startValue, int type);
    const T& GetCurrentValue(float time);
    // Value units per second; not cached.
    T GetCurrentSpeed(float time) const;
    void SetStartTime(float time) {
        startTime = time;
        currentTime = -1.0f;
    }
    void SetStartValue(const T& value) {
        startValue = value;
        currentTime = -1.0f;
    }
    bool IsUnbounded() const { return (extrapolationType & EXTRAP_UNBOUNDED) != 0; }
    int Kind() const { return extrapolationType & ~EXTRAP_UNBOUNDED; }
};

template <class T, vxMotionRules rules>
void vxExtrapolate<T, rules>::Init(float start, float length, const T& value, const T& base, const T& profiled,
                                   int type) {
    extrapolationType = type;
    startTime = start;
    duration = length;
    startValue = value;
    baseSpeed = base;
    speed = profiled;
    currentTime = -1.0f;
    currentValue = value;
}

template <class T, vxMotionRules rules>
void vxExtrapolate<T, rules>::Init(float start, float length, const T& value, int type) {
    Init(start, length, value, baseSpeed, speed, type);
}

template <class T, vxMotionRules rules>
const T& vxExtrapolate<T, rules>::GetCurrentValue(float time) {
    if (time == currentTime) {
        return currentValue;
    }
    currentTime = time;
    if (time < startTime) {
        if (rules == MOTION_RULES_GAME) {
            currentValue = startValue;
        }
        return startValue;
    }
    if (!IsUnbounded() && time > startTime + duration) {
        time = startTime + duration;
    }
    const float d = time - startTime;
    const int kind = Kind();
    if (rules == MOTION_RULES_GUI && kind > EXTRAP_DECEL_LINEAR) {
        return currentValue;
    }
    // The ramps scale the base speed by the fraction of the window, not by seconds.
    switch (kind) {
        case EXTRAP_BASE_ONLY: currentValue = startValue + baseSpeed * (d * 0.001f); break;
        case EXTRAP_LINEAR: currentValue = startValue + (baseSpeed + speed) * (d * 0.001f); break;
        case EXTRAP_ACCEL_LINEAR:
        case EXTRAP_DECEL_LINEAR:
        case EXTRAP_ACCEL_SINE:
        case EXTRAP_DECEL_SINE: {
            if (duration == 0.0f) {
                currentValue = startValue;
                break;
            }
            const float s = d / duration;
            float shape;
            if (kind == EXTRAP_ACCEL_LINEAR) {
                shape = 0.5f * s * s * duration * 0.001f;
            } else if (kind == EXTRAP_DECEL_LINEAR) {
                shape = (s - 0.5f * s * s) * duration * 0.001f;
            } else if (kind == EXTRAP_ACCEL_SINE) {
                shape = vxMath::SqrtHalf * 0.001f * duration * (1.0f - vxMath::Cos(s * vxMath::HalfPi));
            } else {
                shape = vxMath::SqrtHalf * 0.001f * duration * vxMath::Sin(s * vxMath::HalfPi);
            }
            currentValue = startValue + baseSpeed * s + speed * shape;
            break;
        }
        default: break;  // an unknown kind holds what it had
    }
    return currentValue;
}

template <class T, vxMotionRules rules>
T vxExtrapolate<T, rules>::GetCurrentSpeed(float time) const {
    const int kind = Kind();
    if (time < startTime) {
        return T{};
    }
    if (duration == 0.0f) {
        // Without a window only the unbounded linear kinds move, and they move at their speed.
        if (IsUnbounded() && kind == EXTRAP_BASE_ONLY) {
            return baseSpeed;
        }
        if (IsUnbounded() && kind == EXTRAP_LINEAR) {
            return baseSpeed + speed;
        }
        return T{};
    }
    if (!IsUnbounded() && time > startTime + duration) {
        return T{};
    }
    const float s = (time - startTime) / duration;
    switch (kind) {
        case EXTRAP_LINEAR: return baseSpeed + speed;
        case EXTRAP_ACCEL_LINEAR: return baseSpeed + speed * s;
        case EXTRAP_DECEL_LINEAR: return baseSpeed + speed * (1.0f - s);
        case EXTRAP_ACCEL_SINE: return baseSpeed + speed * vxMath::Sin(s * vxMath::HalfPi);
        case EXTRAP_DECEL_SINE: return baseSpeed + speed * vxMath::Cos(s * vxMath::HalfPi);
        default: return baseSpeed;
    }
}

extern template class vxExtrapolate<float>;
extern template class vxExtrapolate<vxVec3>;
extern template class vxExtrapolate<vxAngles>;

}  // namespace vxMotion

#endif
