// vxMoveable, a loose map object moved by rigid-body physics: it falls, slides and tumbles, plays
// a bounce sound on hard impacts, may hurt what it hits and start an fx where it hits, swaps to a
// broken model when killed, and can fly an initial spline once activated. Barrels derive from it.
#ifndef VX_GAME_MOVERS_MOVEABLE_H
#define VX_GAME_MOVERS_MOVEABLE_H

#include "game/entities/Entity.h"
#include "game/physics/Physics_RigidBody.h"

class vxMaterial;
class vxTraceModel;
template <class T>
class vxCurve_Spline;

extern const vxEventDef EV_EnableDamage;
extern const vxEventDef EV_BecomeNonSolid;
extern const vxEventDef EV_IsAtRest;

// Contents and clip masks of a moveable.
const int MOVEABLE_CONTENTS_SOLID = 1;
const int MOVEABLE_CLIPMASK_SOLID = 0x521;     // solid, moveable clip, body, corpse
const int MOVEABLE_CONTENTS_NONSOLID = 0xc00;  // corpse and the render-model-only bit
const int MOVEABLE_CLIPMASK_NONSOLID = 0x421;  // solid, moveable clip, corpse

// The body of a loose object: the trace model of its "clipmodel" (else its "model"). A model no
// body can take (missing, open, or beyond a trace model's limits) gives the box of what is drawn,
// as for debris, with a warning; without a drawn model either it is an error. The class name
// heads the messages.
void Moveable_TraceModel(vxEntity* entity, const char* className, vxTraceModel& trm);

class vxMoveable : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMoveable);

    vxMoveable();
    ~vxMoveable() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Hide() override;
    void Show() override;
    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // Switches collision damage; with seconds, the same setting is posted again after them.
    void EnableDamage(bool enable, float duration);
    bool DamageEnabled() const { return damageEnabled; }
    void MakeNonSolid();
    // Builds the curve from the spawn arguments and times it to start at startTime (ms).
    void StartInitialSpline(int startTime);
    // One think of the flight; false once there is no curve left to follow.
    bool FollowInitialSpline();
    // The render entity's custom material, else its model's first surface's; null without either.
    const vxMaterial* ClipMaterial() const;
    bool AllowStep() const { return allowStep; }

    const vxPhysics_RigidBody& Body() const { return rigidBody; }
    vxPhysics_RigidBody& Body() { return rigidBody; }
    const vxCurve_Spline<vxVec3>* InitialSpline() const { return initialSpline; }
    const vxVec3& InitialSplineDirection() const { return initialSplineDirection; }
    int BounceSoundReadyTime() const { return bounceSoundReadyTime; }
    int DamageReadyTime() const { return damageReadyTime; }
    int CollideFxReadyTime() const { return collideFxReadyTime; }
    bool ExplodeOnDeath() const { return explodeOnDeath; }

protected:
    // The x coordinate held while x-locked.
    void HoldLockedX();
    // Lets impacts in again unless "notPushable" keeps them out.
    void AcceptImpacts();

    void Event_Activate(vxEntity* activator);
    void Event_BecomeNonSolid() { MakeNonSolid(); }
    void Event_IsAtRest();
    void Event_EnableDamage(float enable);
    void Event_SetOwnerFromSpawnArgs();
    void Event_ActivateIfInWater();
    void Event_ActivatePhysics();

    vxPhysics_RigidBody rigidBody;
    vxStr brokenModelName;
    vxStr damageDefName;
    vxStr collideFxName;
    int collideFxReadyTime;
    float minDamageVelocity;
    float maxDamageVelocity;
    vxCurve_Spline<vxVec3>* initialSpline;  // owned
    vxVec3 initialSplineDirection;
    bool explodeOnDeath;
    bool unbindOnDeath;
    bool allowStep;
    bool damageEnabled;
    int damageReadyTime;
    int bounceSoundReadyTime;
    float lockedX;
    bool isXlocked;
};

#endif
