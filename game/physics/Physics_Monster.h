// vxPhysics_Monster moves monsters and other actors their AI drives: each evaluation moves the
// actor by a displacement on the ground (stepping over what is low enough, never over another
// actor) or lets it fall or fly by its velocity, and tells how the move went and what blocked it.
// Unlike the player a monster comes to rest when it stands with nothing to do.
#ifndef VX_GAME_PHYSICS_PHYSICS_MONSTER_H
#define VX_GAME_PHYSICS_PHYSICS_MONSTER_H

#include "game/physics/Physics_Actor.h"

// How the last move went.
enum {
    MONSTER_MOVE_OK = 0,       // moved freely, or nothing to move
    MONSTER_MOVE_SLIDING = 1,  // moved, clipped against obstacles (a failed step too)
    MONSTER_MOVE_BLOCKED = 2,  // still blocked after three clips, or blocked by an actor
    MONSTER_MOVE_STEPPED = 3,  // kept on the ground by a step up or down
    MONSTER_MOVE_FALLING = 4   // in the air, moving along gravity
};

struct vxMonsterMoveState {
    int atRest;  // game time the monster came to rest, -1 while it moves
    bool onGround;
    vxVec3 origin;
    vxVec3 velocity;
    vxVec3 localOrigin;   // relative to the master while bound
    vxVec3 pushVelocity;  // from pushers since the last evaluation
};

class vxPhysics_Monster : public vxPhysics_Actor {
public:
    CLASS_PROTOTYPE(vxPhysics_Monster);

    // The snapshot's packing of velocities.
    static const int VELOCITY_EXPONENT_BITS = 5;
    static const int VELOCITY_MANTISSA_BITS = 10;

    vxPhysics_Monster();
    ~vxPhysics_Monster() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool Evaluate(int timeStepMSec, int endTimeMSec) override;
    void UpdateTime(int endTimeMSec) override;
    int GetTime() const override;
    void GetImpactInfo(int id, const vxVec3& point, vxImpactInfo* info) const override;
    void ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) override;
    void Activate() override;
    void PutToRest() override;
    bool IsAtRest() const override;
    int GetRestStartTime() const override;
    void SaveState() override;
    void RestoreState() override;
    void SetOrigin(const vxVec3& newOrigin, int id = -1) override;
    void SetAxis(const vxMat3& newAxis, int id = -1) override;
    void Translate(const vxVec3& translation, int id = -1) override;
    void Rotate(const vxRotation& rotation, int id = -1) override;
    void SetLinearVelocity(const vxVec3& newLinearVelocity, int id = 0) override;
    const vxVec3& GetLinearVelocity(int id = 0) const override;
    void SetMaster(vxEntity* master, bool orientated = true) override;
    void SetPushed(int deltaTime) override;
    const vxVec3& GetPushedLinearVelocity(int id = 0) const override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // The AI's controls.
    void SetDelta(const vxVec3& d);
    void SetMaxStepHeight(float newMaxStepHeight) { maxStepHeight = newMaxStepHeight; }
    float GetMaxStepHeight() const { return maxStepHeight; }
    bool OnGround() const { return current.onGround; }
    vxEntity* GetSlideMoveEntity() const { return blockingEntity; }
    int GetMoveResult() const { return moveResult; }
    void UseVelocityMove(bool force) { forceDeltaMove = force; }
    void UseFlyMove(bool flyMove) { fly = flyMove; }
    void SetDeltaFromVelocity(bool fromVelocity) { deltaFromVelocity = fromVelocity; }
    void EnableImpact() { noImpact = false; }
    void DisableImpact() { noImpact = true; }

    // For tests and debugging.
    const vxMonsterMoveState& CurrentState() const { return current; }

private:
    void LinkAtOrigin(const vxMat3& axis);
    void CheckGround(vxMonsterMoveState& state);
    void Trace(vxTraceResult& trace, const vxVec3& start, const vxVec3& end) const;
    int SlideMove(vxVec3& start, vxVec3& velocity, const vxVec3& displacement);
    int StepMove(vxVec3& start, vxVec3& velocity, const vxVec3& displacement);
    void Rest();

    vxMonsterMoveState current;
    vxMonsterMoveState saved;
    float maxStepHeight;
    float minFloorCosine;
    vxVec3 delta;  // for the next ground move, consumed by it
    bool forceDeltaMove;
    bool fly;
    bool deltaFromVelocity;
    bool noImpact;
    int moveResult;
    vxEntity* blockingEntity;
};

#endif
