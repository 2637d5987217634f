// vxProjectile, the base of everything fired. A stand-in until the projectiles arrive: its record,
// the "<explode>" event, which a projectile handles by exploding (the pusher sends it to a
// projectile it cannot move), and the two calls a launcher makes; virtual so tests can record
// them.
#ifndef VX_GAME_ITEMS_PROJECTILE_H
#define VX_GAME_ITEMS_PROJECTILE_H

#include "game/entities/Entity.h"

extern const vxEventDef EV_Explode;

struct vxTraceResult;

// What a shot draws behind its projectile, which owns it: a stretched or moving tracer, drawn
// as a beam with a beam skin, or a rail beam from the muzzle. value is the stretch ratio of a
// stretched tracer and the speed of a moving one; distance is the moving tracer's way.
struct vxLaunchEffect {
    enum kind_t { TRACER, SPEED_TRACER, BEAM_TRACER, BEAM_SPEED_TRACER, RAIL_BEAM };
    kind_t kind = TRACER;
    float value = 0.0f;
    float distance = 0.0f;
    vxVec3 launchPoint;
    vxVec3 barrelPoint;  // the muzzle for a rail beam
    vxMat3 axis;
};

class vxProjectile : public vxEntity {
public:
    CLASS_PROTOTYPE(vxProjectile);

    // Binds the projectile to its owner at the start point along the direction.
    virtual void PrepareLaunch(vxEntity* owner, const vxVec3& start, const vxVec3& dir);
    virtual void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                        float launchPower, float dmgPower);
    virtual void SetLaunchEffect(const vxLaunchEffect& effect);
    // A network client's own impact of an instant-hit shot, from the projectile definition and
    // the shot's trace; nothing is spawned.
    static void ClientImpact(vxEntity* weapon, const vxDict& projectileDef, const vxTraceResult& collision);
};

#endif
