// vxProjectile, the base of everything fired. A stand-in until the projectiles arrive: its record
// and the "<explode>" event, which a projectile handles by exploding; the pusher sends it to a
// projectile it cannot move.
#ifndef VX_GAME_ITEMS_PROJECTILE_H
#define VX_GAME_ITEMS_PROJECTILE_H

#include "game/entities/Entity.h"

extern const vxEventDef EV_Explode;

class vxProjectile : public vxEntity {
public:
    CLASS_PROTOTYPE(vxProjectile);
};

#endif
