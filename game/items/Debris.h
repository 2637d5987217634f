// vxDebris, a small rigid body something else throws: an exploding projectile's debris and
// shrapnel, a breaking object's pieces, a weapon's brass. It tumbles and bounces under its own
// physics, may trail smoke and play a bounce sound, and at the end of its fuse fizzles or
// explodes (a sound and a puff, no damage) and removes itself. Its definition's keys say all of
// it. A thrower spawns it, checks its class, then calls PlaceAt and Launch.
#ifndef VX_GAME_ITEMS_DEBRIS_H
#define VX_GAME_ITEMS_DEBRIS_H

#include "game/entities/Entity.h"
#include "game/physics/Physics_RigidBody.h"

class vxDeclParticle;

// A projectile's and a piece of debris' timed end without an explosion.
extern const vxEventDef EV_Fizzle;

class vxDebris : public vxEntity {
public:
    CLASS_PROTOTYPE(vxDebris);

    vxDebris();
    ~vxDebris() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    using vxEntity::PlaceAt;
    // Unbinds the piece and puts it at the origin with the axis, owned by owner (null for none).
    // Virtual so the throwers' tests can record the calls.
    virtual void PlaceAt(vxEntity* owner, const vxVec3& origin, const vxMat3& axis);
    // Sends a placed piece off with its definition's velocity, spin and fuse.
    virtual void Launch();

    void Think() override;
    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;

    // The two ends of the flight; a hidden piece has ended already and does nothing.
    void Explode();
    void Fizzle();

    vxEntity* Owner() const { return owner.GetEntity(); }
    const vxPhysics_RigidBody& Body() const { return physics; }
    int SoundInterval() const { return soundInterval; }
    int NextSoundTime() const { return nextSoundTime; }
    int FlySmokeTime() const { return flySmokeTime; }
    const vxDeclParticle* FlySmoke() const { return flySmoke; }
    const vxSoundShader* BounceSound() const { return bounceSound; }

private:
    // Emits the current smoke once at the body's origin and axis.
    void EmitPuff();
    // Starts the smoke named by the key now; false when the key is empty.
    bool StartSmoke(const char* key);
    // The common end: no damage, no contents, at rest and hidden.
    void Stop();

    void Event_Explode() { Explode(); }
    void Event_Fizzle() { Fizzle(); }

    vxEntityPtr<vxEntity> owner;
    vxPhysics_RigidBody physics;
    const vxDeclParticle* flySmoke;
    int flySmokeTime;  // 0: no smoke
    int nextSoundTime;
    int soundInterval;  // 0: the bounce sound plays once
    bool continuousSmoke;
    const vxSoundShader* bounceSound;  // null once no further bounce sound may play
};

#endif
