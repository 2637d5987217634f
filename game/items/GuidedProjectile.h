// Guided projectiles: vxGuidedProjectile steers at its target every frame with a limited turn,
// a wobble that fades as it closes in, and an optional straight burst at the end.
// vxHomingCubeMissile flies through everything to an enemy actor, kills it while smoke orbits
// the body, heals its player from the victim's health and flies back to vanish at the player.
#ifndef VX_GAME_ITEMS_GUIDEDPROJECTILE_H
#define VX_GAME_ITEMS_GUIDEDPROJECTILE_H

#include "core/math/Angles.h"
#include "game/items/Projectile.h"

class vxGuidedProjectile : public vxProjectile {
public:
    CLASS_PROTOTYPE(vxGuidedProjectile);

    vxGuidedProjectile();

    void Spawn() {}
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                float launchPower, float dmgPower) override;
    // The point to steer at.
    virtual void GetSeekPosition(vxVec3& out);

    vxEntity* Enemy() const { return enemy.GetEntity(); }
    float Speed() const { return speed; }
    float TurnMax() const { return turnMax; }
    bool Unguided() const { return unguided; }
    const vxAngles& FlightAngles() const { return flightAngles; }
    const vxAngles& RandomAngles() const { return randomAngles; }

protected:
    float speed;
    vxEntityPtr<vxEntity> enemy;
    vxAngles randomScale;
    vxAngles randomAngles;
    vxAngles flightAngles;
    int randomUpdateTime;
    float turnMax;
    float clampDist;
    bool burstMode;
    bool unguided;
    float burstDist;
    float burstVelocity;

private:
    void PickEnemy();
};

class vxHomingCubeMissile : public vxGuidedProjectile {
public:
    CLASS_PROTOTYPE(vxHomingCubeMissile);

    vxHomingCubeMissile();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                float launchPower, float dmgPower) override;
    void GetSeekPosition(vxVec3& out) override;
    void KillTarget(const vxVec3& dir);

    bool Killing() const { return killing; }
    bool Returning() const { return returning; }
    const vxVec3& Destination() const { return destination; }

private:
    vxVec3 startingVelocity;
    vxVec3 endingVelocity;
    float accelTime;
    int launchTime;
    bool killing;
    bool returning;
    vxVec3 destination;
    vxVec3 orbitOrigin;
    int orbitTime;
    int killSmokeTime;
    const vxDeclParticle* killSmoke;
};

#endif
