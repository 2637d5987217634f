// The projectile stand-in's record and the "<explode>" event definition.
#include "game/items/Projectile.h"

const vxEventDef EV_Explode("<explode>");

CLASS_DECLARATION(vxEntity, vxProjectile)
END_CLASS
