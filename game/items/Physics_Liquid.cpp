// The liquid's stand-in bodies: no owner reaction and no depth until the liquid entity arrives.
#include "game/items/Physics_Liquid.h"

CLASS_DECLARATION(vxPhysics_Static, vxPhysics_Liquid)
END_CLASS

vxPhysics_Liquid::vxPhysics_Liquid() : density(0.001043f), viscosity(3.0f) {}

bool vxPhysics_Liquid::ReportImpact(vxEntity*, float, const vxImpactInfo&, vxTraceResult&) { return false; }

vxVec3 vxPhysics_Liquid::DepthAt(const vxVec3&) const { return vxVec3(-1.0f, -1.0f, -1.0f); }
