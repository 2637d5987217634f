// The curve instantiations the engine uses, compiled once here: over vxVec3 for the game's
// movers and over vxVec4 for the swept spline surface.
#include "core/geometry/Curve.h"
#include "core/geometry/Curve_BSpline.h"

template class vxCurve<vxVec3>;
template class vxCurve<vxVec4>;
template class vxCurve_Spline<vxVec3>;
template class vxCurve_Spline<vxVec4>;
template class vxCurve_CatmullRomSpline<vxVec3>;
template class vxCurve_CatmullRomSpline<vxVec4>;
template class vxCurve_BSpline<vxVec3>;
template class vxCurve_BSpline<vxVec4>;
template class vxCurve_NonUniformBSpline<vxVec3>;
template class vxCurve_NonUniformBSpline<vxVec4>;
template class vxCurve_NURBS<vxVec3>;
template class vxCurve_NURBS<vxVec4>;
