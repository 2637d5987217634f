// The game's time arithmetic: seconds from keys and scripts to game milliseconds, and times
// after now, without overflow whatever a map says ("nan", "1e30", a negative wait).
#pragma once

#include "core/math/Math.h"
#include "game/gamesys/SaturatingInt.h"

namespace vxGameTime {

// One game frame: the shortest period anything repeats at.
const int FRAME_MS = 16;

// Truncated towards zero, saturating at the int range; NaN gives 0.
inline int SecondsToMs(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }

// now + ms, held at the int range: a time far away stays far away instead of wrapping into the past.
inline int TimeAfterMs(int now, int ms) { return vxSaturatingInt::Add(now, ms); }

inline int TimeAfter(int now, float seconds) { return TimeAfterMs(now, SecondsToMs(seconds)); }

// A repeating period: at least one frame, so a zero, negative or NaN period cannot post itself
// again within the same event service.
inline int PeriodMs(float seconds) {
    const int ms = SecondsToMs(seconds);
    return ms < FRAME_MS ? FRAME_MS : ms;
}

}  // namespace vxGameTime
