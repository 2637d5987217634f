// vxMotion::vxInterpolateAccelDecelLinear, a move from a start value to an end value within a
// duration in three phases (constant acceleration, constant speed, constant deceleration), each
// phase run by the embedded extrapolation. The duration is accelTime + linearTime + decelTime;
// the movers treat a move of duration 0 as switched off. The peak speed is extrapolate.speed.
#ifndef VX_CORE_MATH_INTERPOLATE_H
#define VX_CORE_MATH_INTERPOLATE_H

#include "core/math/Extrapolate.h"

namespace vxMotion {

template <class T, vxMotionRules rules = MOTION_RULES_GAME>
class vxInterpolateAccelDecelLinear {
public:
    float startTime = 0.0f;
    float accelTime = 0.0f;
    float linearTime = 0.0f;
    float decelTime = 0.0f;
    T startValue = T{};
    T endValue = T{};
    vxExtrapolate<T, rules> extrapolate;  // the phase last evaluated: kind 4, 2 or 8; 1 when invalid

    // Phases that do not fit the duration shrink in proportion. A duration of 0 or less switches
    // the move off: no constant phase and no phase set up.
    void Init(float startTime, float accelTime, float decelTime, float duration, const T& startValue,
              const T& endValue);
    // The phase is set up again only when the time lies in another phase; the value holds at
    // endValue after the end.
    const T& GetCurrentValue(float time);
    // The next evaluation chooses its phase again.
    void Invalidate() {
        extrapolate.Init(0.0f, 0.0f, extrapolate.startValue, extrapolate.baseSpeed, extrapolate.speed,
                         EXTRAP_BASE_ONLY);
    }
    void SetStartTime(float time) {
        startTime = time;
        Invalidate();
    }
    void SetStartValue(const T& value) {
        startValue = value;
        Invalidate();
    }
    float GetDuration() const { return accelTime + linearTime + decelTime; }
    float EndTime() const { return startTime + accelTime + linearTime + decelTime; }
};

template <class T, vxMotionRules rules>
void vxInterpolateAccelDecelLinear<T, rules>::Init(float start, float accel, float decel, float duration, const T& from,
                                                   const T& to) {
    startTime = start;
    accelTime = accel;
    decelTime = decel;
    startValue = from;
    endValue = to;
    if (duration <= 0.0f) {
        // Keeping an earlier constant phase would leave an old move in force.
        linearTime = 0.0f;
        Invalidate();
        return;
    }
    if (duration < accelTime + decelTime) {
        accelTime = accelTime * duration / (accelTime + decelTime);
        decelTime = duration - accelTime;
        linearTime = 0.0f;
    } else {
        linearTime = duration - accelTime - decelTime;
    }
    // The ramps average half the peak speed, so the move ends exactly at endValue.
    const T peak = (endValue - startValue) * 1000.0f / (linearTime + 0.5f * (accelTime + decelTime));
    const T zero = T{};
    if (accelTime != 0.0f) {
        extrapolate.Init(startTime, accelTime, startValue, zero, peak, EXTRAP_ACCEL_LINEAR);
    } else if (linearTime != 0.0f) {
        extrapolate.Init(startTime, linearTime, startValue, zero, peak, EXTRAP_LINEAR);
    } else {
        extrapolate.Init(startTime, decelTime, startValue, zero, peak, EXTRAP_DECEL_LINEAR);
    }
}

template <class T, vxMotionRules rules>
const T& vxInterpolateAccelDecelLinear<T, rules>::GetCurrentValue(float time) {
    const float d = time - startTime;
    if (d < accelTime) {
        if (extrapolate.extrapolationType != EXTRAP_ACCEL_LINEAR) {
            extrapolate.Init(startTime, accelTime, startValue, EXTRAP_ACCEL_LINEAR);
        }
    } else if (d < accelTime + linearTime) {
        if (extrapolate.extrapolationType != EXTRAP_LINEAR) {
            extrapolate.Init(startTime + accelTime, linearTime,
                             startValue + extrapolate.speed * (accelTime * 0.001f * 0.5f), EXTRAP_LINEAR);
        }
    } else if (extrapolate.extrapolationType != EXTRAP_DECEL_LINEAR) {
        extrapolate.Init(startTime + accelTime + linearTime, decelTime,
                         endValue - extrapolate.speed * (decelTime * 0.001f * 0.5f), EXTRAP_DECEL_LINEAR);
    }
    return extrapolate.GetCurrentValue(time);
}

extern template class vxInterpolateAccelDecelLinear<float>;
extern template class vxInterpolateAccelDecelLinear<vxVec3>;
extern template class vxInterpolateAccelDecelLinear<vxAngles>;

}  // namespace vxMotion

#endif
