// vxPhysics_Player moves the player entity: once per game step it turns the user command and the
// view angles into a velocity, slides the single gravity-aligned clip model through the clip
// world with stepping over low obstacles, decides whether the player walks, stands on a steep
// slope, climbs or swims, crouches and stands up, and jumps. The movement state it copies for
// prediction also travels in network snapshots and save games.
#ifndef VX_GAME_PHYSICS_PHYSICS_PLAYER_H
#define VX_GAME_PHYSICS_PHYSICS_PLAYER_H

#include "core/math/Angles.h"
#include "framework/UsercmdGen.h"
#include "game/physics/Physics_Actor.h"

class vxMaterial;

enum vxPlayerMovementType {
    PMTYPE_NORMAL = 0,
    PMTYPE_DEAD = 1,
    PMTYPE_SPECTATOR = 2,
    PMTYPE_FROZEN = 3,
    PMTYPE_NOCLIP = 4,
    PMTYPE_CROUCH = 5,
    PMTYPE_NO_INPUT = 6,
    PMTYPE_DELTA = 7,
    PMTYPE_DELTA_GROUNDED = 8
};

const int PMFLAG_CROUCHED = 0x01;
const int PMFLAG_JUMPED = 0x02;
const int PMFLAG_STEPPED_UP = 0x04;
const int PMFLAG_STEPPED_DOWN = 0x08;
const int PMFLAG_JUMP_HELD = 0x10;
const int PMFLAG_LANDING = 0x20;    // timed
const int PMFLAG_KNOCKBACK = 0x40;  // timed
const int PMFLAG_WATERJUMP = 0x80;  // timed
const int PMFLAG_TIME = PMFLAG_LANDING | PMFLAG_KNOCKBACK | PMFLAG_WATERJUMP;

// Surface flags of the ground and climbing materials.
const int SURF_SLICK = 0x20;
const int SURF_CLIMBABLE = 0x80;

// The user command's buttons that change how fast a player without input sinks in liquid.
const int PM_BUTTON_SINK_SLOW = 0x40;
const int PM_BUTTON_SINK_FAST = 0x80;

// Velocities travel compressed in snapshots: 1 sign, 5 exponent and 10 mantissa bits.
const int PLAYER_VELOCITY_EXPONENT_BITS = 5;
const int PLAYER_VELOCITY_MANTISSA_BITS = 10;
const int PLAYER_VELOCITY_TOTAL_BITS = 1 + PLAYER_VELOCITY_EXPONENT_BITS + PLAYER_VELOCITY_MANTISSA_BITS;
const int PLAYER_MOVEMENT_TYPE_BITS = 3;
const int PLAYER_MOVEMENT_FLAGS_BITS = 8;

// Moves of every player, for the debug lines.
extern int pmoveCount;

struct vxPlayerMoveState {
    vxVec3 origin;
    vxVec3 velocity;
    vxVec3 localOrigin;   // relative to the master while bound
    vxVec3 pushVelocity;  // from pushers since the last move
    float stepUp;         // height gained by steps during the current move
    int movementType;
    int movementFlags;
    int movementTime;  // remaining ms of the timed flag
};

class vxPhysics_Player : public vxPhysics_Actor {
public:
    CLASS_PROTOTYPE(vxPhysics_Player);

    vxPhysics_Player();
    ~vxPhysics_Player() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool Evaluate(int timeStepMSec, int endTimeMSec) override;
    void UpdateTime(int endTimeMSec) override;
    int GetTime() const override;
    void GetImpactInfo(int id, const vxVec3& point, vxImpactInfo* info) const override;
    void ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) override;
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
    // A zero time step leaves the push velocity as it is.
    void SetPushed(int deltaTime) override;
    const vxVec3& GetPushedLinearVelocity(int id = 0) const override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // What the player entity sets before each move.
    void SetPlayerInput(const vxUsercmd& cmd, const vxAngles& newViewAngles);
    void SetSpeed(float newWalkSpeed, float newCrouchSpeed);
    void SetMaxStepHeight(float newMaxStepHeight) { maxStepHeight = newMaxStepHeight; }
    float GetMaxStepHeight() const { return maxStepHeight; }
    void SetMaxJumpHeight(float newMaxJumpHeight) { maxJumpHeight = newMaxJumpHeight; }
    void SetMovementType(int type) { current.movementType = type; }
    void SetKnockBack(int knockBackTime);
    void SetDebugLevel(bool set) { debugLevel = set; }
    void SetDeltaMove(const vxVec3& move) { deltaMove = move; }
    void ClearPushedVelocity() { current.pushVelocity.Zero(); }

    const vxVec3& PlayerGetOrigin() const { return current.origin; }
    float GetStepUp() const { return current.stepUp; }
    bool HasJumped() const { return (current.movementFlags & PMFLAG_JUMPED) != 0; }
    bool HasStepped() const { return (current.movementFlags & (PMFLAG_STEPPED_UP | PMFLAG_STEPPED_DOWN)) != 0; }
    bool IsCrouching() const { return (current.movementFlags & PMFLAG_CROUCHED) != 0; }
    bool OnLadder() const { return onLadder; }
    int GetUpMove() const { return command.upMove; }

    // Read-outs for the player entity's view and the tests.
    const vxPlayerMoveState& GetMoveState() const { return current; }
    const vxPlayerMoveState& GetSavedMoveState() const { return saved; }
    bool IsWalking() const { return isWalking; }
    bool HasGroundPlane() const { return hasGroundPlane; }
    const vxTraceResult& GetGroundTrace() const { return groundTrace; }
    const vxVec3& GetLadderNormal() const { return ladderNormal; }
    const vxMaterial* GetGroundMaterial() const { return groundMaterial; }
    int GetWallJumpState() const { return wallJumpState; }
    int GetWallJumpDeadline() const { return wallJumpDeadline; }
    float GetPlayerSpeed() const { return playerSpeed; }
    const vxVec3& GetDeltaMove() const { return deltaMove; }

    // The factor a push of this total mass leaves of the player's velocity: never below 0.
    static float PushVelocityScale(float mass);

    // Written by the player entity directly: its script events and its facing.
    bool airJumpEnabled;
    bool facingFlipped;
    bool wallJumpEnabled;

private:
    void MovePlayer(int msec);
    void RunMovement();
    void DropTimers();
    void CheckGround();
    void CorrectAllSolid(vxTraceResult& trace, int contents);
    void CheckDuck();
    void CheckLadder();
    bool SlideMove(bool gravity, bool stepUp, bool stepDown, bool push);
    // One blocked bump's step over a low obstacle; true when the player stepped.
    bool StepUpBump(vxTraceResult& trace, float& timeLeft, bool& movedAll);
    void Friction();
    float CommandScale() const;
    void Accelerate(const vxVec3& wishDir, float wishSpeed, float accel);
    void ClearTimedState();
    void LinkAtOrigin();
    void Trace(vxTraceResult& trace, const vxVec3& start, const vxVec3& end) const;

    void WalkMove();
    void AirMove();
    void WaterMove();
    void WaterJumpMove();
    void LadderMove();
    void NoclipMove();
    void SpectatorMove();
    void DeadMove();
    void DeltaMove();
    bool CheckJump();
    bool CheckAirJump();
    bool CheckWaterJump();
    bool CheckWallJump();
    bool CheckWallBeside(int side) const;
    void StepSlideDelta(vxVec3& origin, vxVec3& velocity, const vxVec3& displacement);
    int SlideDelta(vxVec3& origin, vxVec3& velocity, const vxVec3& displacement);
    // The jump speed for the gravity scaled by k: against gravity, 0 without gravity.
    vxVec3 JumpVelocity(float k) const;

    vxPlayerMoveState current;
    vxPlayerMoveState saved;
    float walkSpeed;
    float crouchSpeed;
    float maxStepHeight;
    float maxJumpHeight;
    int debugLevel;
    vxUsercmd command;
    vxAngles viewAngles;
    int stepMsec;
    float stepSeconds;
    float playerSpeed;
    vxVec3 viewForward;
    vxVec3 viewRight;
    bool isWalking;
    bool hasGroundPlane;
    vxTraceResult groundTrace;
    const vxMaterial* groundMaterial;
    bool onLadder;
    vxVec3 ladderNormal;
    vxEntity* blockingEntity;
    vxVec3 deltaMove;
    bool jumpedInAir;
    int nextJumpTime;
    bool wallJumped;
    int nextWallJumpTime;
    int wallJumpDeadline;
    int wallJumpState;
};

#endif
