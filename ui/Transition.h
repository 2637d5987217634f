// The motion of a GUI transition: a four-vector that accelerates from rest, runs at a constant
// speed and decelerates to rest, each phase an extrapolation from its own start.
#ifndef VX_UI_TRANSITION_H
#define VX_UI_TRANSITION_H

#include "core/math/Vector.h"

class vxWinVar;

enum vxExtrapolationType {
    EXTRAPOLATION_NONE = 1,      // only the base speed
    EXTRAPOLATION_LINEAR = 2,    // constant speed
    EXTRAPOLATION_ACCEL = 4,     // accelerating from rest
    EXTRAPOLATION_DECEL = 8,     // decelerating to rest
    EXTRAPOLATION_NOSTOP = 0x40  // keeps moving past the duration
};

// One phase of motion; times in milliseconds, speeds in units per second.
struct vxExtrapolate {
    int extrapolationType = EXTRAPOLATION_NONE;
    float startTime = 0.0f;
    float duration = 0.0f;
    vxVec4 startValue = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    vxVec4 baseSpeed = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    vxVec4 speed = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    float currentTime = -1.0f;  // time of the cached value, -1 when none
    vxVec4 currentValue = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);

    // Starts a phase; the cache is dropped.
    void Init(float start, float length, const vxVec4& value, int type);
    const vxVec4& GetCurrentValue(float time);
};

struct vxInterpolateAccelDecelLinear {
    float startTime = 0.0f;
    float accelTime = 0.0f;
    float linearTime = 0.0f;
    float decelTime = 0.0f;
    vxVec4 startValue = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    vxVec4 endValue = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    vxExtrapolate extrapolate;

    float EndTime() const { return startTime + accelTime + linearTime + decelTime; }
    // The value at a time before the end; switches the extrapolation to the phase it lies in.
    const vxVec4& GetCurrentValue(float time);
};

// A running transition of a window variable.
struct vxTransitionData {
    vxWinVar* data = nullptr;  // not owned
    int offset = 0;            // the target's save-game code while a save game is restored
    vxInterpolateAccelDecelLinear interp;
};

#endif
