// The GUI's instance of the motion templates, compiled once here.
#include "ui/Transition.h"

namespace vxMotion {

template class vxExtrapolate<vxVec4, MOTION_RULES_GUI>;
template class vxInterpolateAccelDecelLinear<vxVec4, MOTION_RULES_GUI>;

}  // namespace vxMotion
