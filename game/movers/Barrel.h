// Barrels: vxBarrel, a moveable cylinder that adds a visual roll about its own axis so that the
// ground it covers matches rolling, and vxExplodingBarrel, which burns for a while when killed
// and then explodes (radius damage, light, scorch mark, particles, debris, dropped items, score)
// and may come back. Both take part in snapshots; clients replay the explosion from an event.
#ifndef VX_GAME_MOVERS_BARREL_H
#define VX_GAME_MOVERS_BARREL_H

#include "game/movers/Moveable.h"
#include "renderer/RenderWorld.h"

class vxBarrel : public vxMoveable {
public:
    CLASS_PROTOTYPE(vxBarrel);

    vxBarrel();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    bool GetVisualOffset(vxVec3& origin, vxMat3& axis) override;
    void ClientThink() override;

    // The physics of the frame, then the roll the body's own turn left out.
    void RollThink();

    float RollRadius() const { return rollRadius; }
    float RollAngle() const { return rollAngle; }
    const vxMat3& RollMatrix() const { return rollMatrix; }

protected:
    float rollRadius;
    int cylinderAxis;
    vxVec3 previousOrigin;
    vxMat3 previousAxis;
    float rollAngle;  // degrees
    vxMat3 rollMatrix;
};

extern const vxEventDef EV_BarrelExplode;
extern const vxEventDef EV_BarrelRespawn;

class vxExplodingBarrel : public vxBarrel {
public:
    CLASS_PROTOTYPE(vxExplodingBarrel);

    enum explode_state_t { Intact = 0, Burning = 1, BurnOver = 2, Exploded = 3 };
    // The entity network event that carries the explosion to clients.
    enum { EVENT_EXPLODE = vxEntity::EVENT_MAXEVENTS, EVENT_MAXEVENTS };

    vxExplodingBarrel();
    ~vxExplodingBarrel() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                float damageScale, int location) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    void PlayExplosionEffects();
    int State() const { return barrelState; }
    int ParticleHandle() const { return particleHandle; }
    int LightHandle() const { return lightHandle; }
    const renderEntity_t& ParticleEntity() const { return particleEntity; }
    const renderLight_t& ExplosionLight() const { return explosionLight; }

private:
    // A guarded start: the old particle model goes first, an empty name starts none.
    void AttachParticles(const char* modelDefName, bool burning);
    void AttachLight(const char* materialName);
    void FreeParticles();
    void FreeLight();
    void StartBurning(float burnSeconds);
    void Explode(vxEntity* attacker);
    void ThrowDebris();
    void DropItems();
    vxVec3 BoundsCenter() const;
    void UpdateParticles();

    void Event_Activate(vxEntity* activator);
    void Event_Explode();
    void Event_Respawn();
    void Event_TriggerTargets() { ActivateTargets(this); }

    int barrelState;
    vxVec3 spawnOrigin;
    vxMat3 spawnAxis;
    int particleHandle;
    int lightHandle;
    renderEntity_t particleEntity;
    renderLight_t explosionLight;
    int particleStartTime;
    int lightStartTime;
    float timeSetting;
};

#endif
