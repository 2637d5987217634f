// The extrapolations of the game's movers: positions, orientations and path distances.
#include "core/math/Extrapolate.h"

namespace vxMotion {

template class vxExtrapolate<float>;
template class vxExtrapolate<vxVec3>;
template class vxExtrapolate<vxAngles>;

}  // namespace vxMotion
