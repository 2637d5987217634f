// The phases of a transition's motion and the extrapolation each phase runs.
#include "ui/Transition.h"

void vxExtrapolate::Init(float start, float length, const vxVec4& value, int type) {
    extrapolationType = type;
    startTime = start;
    duration = length;
    startValue = value;
    currentValue = value;
    currentTime = -1.0f;
}

const vxVec4& vxExtrapolate::GetCurrentValue(float time) {
    if (time == currentTime) {
        return currentValue;
    }
    currentTime = time;
    if (time < startTime) {
        return startValue;
    }
    const int type = extrapolationType & ~EXTRAPOLATION_NOSTOP;
    if (!(extrapolationType & EXTRAPOLATION_NOSTOP) && time > startTime + duration) {
        time = startTime + duration;
    }
    const float s = time - startTime;
    switch (type) {
        case EXTRAPOLATION_NONE: currentValue = startValue + baseSpeed * (s * 0.001f); break;
        case EXTRAPOLATION_LINEAR: currentValue = startValue + (baseSpeed + speed) * (s * 0.001f); break;
        case EXTRAPOLATION_ACCEL:
            if (duration == 0.0f) {
                currentValue = startValue;
            } else {
                const float f = s / duration;
                currentValue = startValue + baseSpeed * f + speed * (0.5f * f * f * duration * 0.001f);
            }
            break;
        case EXTRAPOLATION_DECEL:
            if (duration == 0.0f) {
                currentValue = startValue;
            } else {
                const float f = s / duration;
                currentValue = startValue + baseSpeed * f + speed * ((f - 0.5f * f * f) * duration * 0.001f);
            }
            break;
        default: break;
    }
    return currentValue;
}

const vxVec4& vxInterpolateAccelDecelLinear::GetCurrentValue(float time) {
    const float d = time - startTime;
    if (d < accelTime) {
        if (extrapolate.extrapolationType != EXTRAPOLATION_ACCEL) {
            extrapolate.Init(startTime, accelTime, startValue, EXTRAPOLATION_ACCEL);
        }
    } else if (d < accelTime + linearTime) {
        if (extrapolate.extrapolationType != EXTRAPOLATION_LINEAR) {
            extrapolate.Init(startTime + accelTime, linearTime, startValue + extrapolate.speed * (accelTime * 0.0005f),
                             EXTRAPOLATION_LINEAR);
        }
    } else if (extrapolate.extrapolationType != EXTRAPOLATION_DECEL) {
        extrapolate.Init(startTime + accelTime + linearTime, decelTime,
                         endValue - extrapolate.speed * (decelTime * 0.0005f), EXTRAPOLATION_DECEL);
    }
    return extrapolate.GetCurrentValue(time);
}
