// vxBeamBallProjectile, the slow energy ball: at launch it draws a beam to every living enemy
// actor near it, damages them through the beams at a fixed rate while it flies, fires secondary
// projectiles at them one after another, and damages them once more with wider beams when it
// explodes. A second model spins around the ball.
#ifndef VX_GAME_ITEMS_BEAMBALLPROJECTILE_H
#define VX_GAME_ITEMS_BEAMBALLPROJECTILE_H

#include "core/lib/List.h"
#include "game/items/Projectile.h"

extern const vxEventDef EV_RemoveBeams;

struct vxBeamTarget {
    vxEntityPtr<vxEntity> target;
    renderEntity_t renderEntity;
    int beamHandle = -1;
};

class vxBeamBallProjectile : public vxProjectile {
public:
    CLASS_PROTOTYPE(vxBeamBallProjectile);

    static constexpr int DAMAGE_MSEC = 333;
    static constexpr int FIRE_MSEC = 250;

    vxBeamBallProjectile();
    ~vxBeamBallProjectile() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                float launchPower, float dmgPower) override;
    void Explode(const vxTraceResult& collision, vxEntity* ignore) override;

    // The unit direction from the ball to the target; a sweep in the vertical plane without one.
    vxVec3 AimAt(vxEntity* target) const;
    vxProjectile* FireSecondary(const vxVec3& dir);
    void FreeBeams();

    int NumBeams() const { return beamTargets.Num(); }
    const vxBeamTarget& Beam(int i) const { return beamTargets[i]; }
    int NextDamageTime() const { return nextDamageTime; }
    int NextFireTime() const { return nextFireTime; }
    int LastTargetIndex() const { return lastTargetIndex; }
    const vxDict* SecondaryDef() const { return secondaryDef; }

private:
    void SetUpSecondModel();
    vxEntity* NextSecondaryTarget();

    void Event_RemoveBeams();

    vxList<vxBeamTarget> beamTargets;
    renderEntity_t secondModel;
    int secondModelHandle;
    int nextDamageTime;
    vxStr beamDamageDef;
    int nextFireTime;
    int lastTargetIndex;
    const vxDict* secondaryDef;  // the declaration's, not owned
    vxStr secondaryName;
};

#endif
