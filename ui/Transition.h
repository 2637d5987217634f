// The motion of a GUI transition: a four-vector that accelerates from rest, runs at a constant
// speed and decelerates to rest, each phase an extrapolation from its own start. The motion
// templates are the game's; the GUI keeps its own rules (vxMotionRules).
#ifndef VX_UI_TRANSITION_H
#define VX_UI_TRANSITION_H

#include "core/math/Interpolate.h"
#include "core/math/Vector.h"

class vxWinVar;

// The GUI's names of the kinds it uses.
enum vxExtrapolationType {
    EXTRAPOLATION_NONE = EXTRAP_BASE_ONLY,      // only the base speed
    EXTRAPOLATION_LINEAR = EXTRAP_LINEAR,       // constant speed
    EXTRAPOLATION_ACCEL = EXTRAP_ACCEL_LINEAR,  // accelerating from rest
    EXTRAPOLATION_DECEL = EXTRAP_DECEL_LINEAR,  // decelerating to rest
    EXTRAPOLATION_NOSTOP = EXTRAP_UNBOUNDED     // keeps moving past the duration
};

// One phase of motion; times in milliseconds, speeds in units per second.
typedef vxMotion::vxExtrapolate<vxVec4, MOTION_RULES_GUI> vxExtrapolate;
typedef vxMotion::vxInterpolateAccelDecelLinear<vxVec4, MOTION_RULES_GUI> vxInterpolateAccelDecelLinear;

namespace vxMotion {
extern template class vxExtrapolate<vxVec4, MOTION_RULES_GUI>;
extern template class vxInterpolateAccelDecelLinear<vxVec4, MOTION_RULES_GUI>;
}  // namespace vxMotion

// A running transition of a window variable.
struct vxTransitionData {
    vxWinVar* data = nullptr;  // not owned
    int offset = 0;            // the target's save-game code while a save game is restored
    vxInterpolateAccelDecelLinear interp;
};

#endif
