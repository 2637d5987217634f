// vxProjectile, the base of everything fired. A stand-in until the projectiles arrive: its record,
// the "<explode>" event, which a projectile handles by exploding (the pusher sends it to a
// projectile it cannot move), and the two calls a launcher makes; virtual so tests can record
// them.
#ifndef VX_GAME_ITEMS_PROJECTILE_H
#define VX_GAME_ITEMS_PROJECTILE_H

#include "game/entities/Entity.h"

extern const vxEventDef EV_Explode;

class vxProjectile : public vxEntity {
public:
    CLASS_PROTOTYPE(vxProjectile);

    // Binds the projectile to its owner at the start point along the direction.
    virtual void PrepareLaunch(vxEntity* owner, const vxVec3& start, const vxVec3& dir);
    virtual void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                        float launchPower, float dmgPower);
};

#endif
