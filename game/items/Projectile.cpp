// The projectile stand-in's record and the "<explode>" event definition; it sends nothing off.
#include "game/items/Projectile.h"

const vxEventDef EV_Explode("<explode>");

CLASS_DECLARATION(vxEntity, vxProjectile)
END_CLASS

void vxProjectile::PrepareLaunch(vxEntity*, const vxVec3&, const vxVec3&) {}

void vxProjectile::Launch(const vxVec3&, const vxVec3&, const vxVec3&, float, float, float) {}

void vxProjectile::SetLaunchEffect(const vxLaunchEffect&) {}

void vxProjectile::ClientImpact(vxEntity*, const vxDict&, const vxTraceResult&) {}
