// The interpolations of the game's movers: positions, orientations and path distances.
#include "core/math/Interpolate.h"

namespace vxMotion {

template class vxInterpolateAccelDecelLinear<float>;
template class vxInterpolateAccelDecelLinear<vxVec3>;
template class vxInterpolateAccelDecelLinear<vxAngles>;

}  // namespace vxMotion
