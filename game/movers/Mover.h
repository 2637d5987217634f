// The script-driven mover: scripts translate and rotate it with acceleration and deceleration
// ramps, send it along a spline another entity's keys define, and wait for it; it reports its
// state to GUIs and opens and closes the portal it sits in.
#ifndef VX_GAME_MOVERS_MOVER_H
#define VX_GAME_MOVERS_MOVER_H

#include "core/lib/List.h"
#include "core/math/Angles.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_Parametric.h"

// Drives an entity through ramped moves and turns, one phase at a time. A script event sets the
// speed or time and the ramps, another names the target; BeginMove or BeginRotation turns that
// into a vxMoverMotion, and "<reachedpos>" or "<reachedang>" starts the phase stored in it until
// DoneMoving or DoneRotating ends the motion. Moves and turns have their own motion, destination
// and waiting thread, but share the time, the ramps, lastCommand and the sound channels. A new
// time or ramp counts from the next motion on, so scripts set these first and ask for a callback
// after the command.
extern const vxEventDef EV_Mover_PostRestore;
extern const vxEventDef EV_Mover_StopMoving;
extern const vxEventDef EV_Mover_StopRotating;
extern const vxEventDef EV_Mover_Speed;
extern const vxEventDef EV_Mover_Time;
extern const vxEventDef EV_Mover_AccelTime;
extern const vxEventDef EV_Mover_DecelTime;
extern const vxEventDef EV_Mover_MoveTo;
extern const vxEventDef EV_Mover_MoveToPos;
extern const vxEventDef EV_Mover_Move;
extern const vxEventDef EV_Mover_MoveAccelerateTo;
extern const vxEventDef EV_Mover_MoveDecelerateTo;
extern const vxEventDef EV_Mover_RotateDownTo;
extern const vxEventDef EV_Mover_RotateUpTo;
extern const vxEventDef EV_Mover_RotateTo;
extern const vxEventDef EV_Mover_Rotate;
extern const vxEventDef EV_Mover_RotateOnce;
extern const vxEventDef EV_Mover_Bob;
extern const vxEventDef EV_Mover_Sway;
extern const vxEventDef EV_Mover_AccelSound;
extern const vxEventDef EV_Mover_DecelSound;
extern const vxEventDef EV_Mover_MoveSound;
extern const vxEventDef EV_Mover_EnableSplineAngles;
extern const vxEventDef EV_Mover_DisableSplineAngles;
extern const vxEventDef EV_Mover_RemoveInitialSplineAngles;
extern const vxEventDef EV_Mover_StartSpline;
extern const vxEventDef EV_Mover_StopSpline;
extern const vxEventDef EV_Mover_IsMoving;
extern const vxEventDef EV_Mover_IsRotating;

// Sound channels: the continuous move sound and the one-shot ramp sounds.
const int MOVER_CHANNEL_MOVE = 3;
const int MOVER_CHANNEL_RAMP = 4;

// The kind of motion begun last. Event_SetCallback reads it to choose which wait slot to fill and
// then resets it, so one command can be waited for once.
enum vxMoverCommand { COMMAND_NONE = 0, COMMAND_ROTATE = 1, COMMAND_MOVE = 2, COMMAND_SPLINE = 3 };

// The phase the next "<reachedpos>" or "<reachedang>" starts.
enum vxMoverStage { STAGE_ACCEL = 0, STAGE_LINEAR = 1, STAGE_DECEL = 2, STAGE_DONE = 3 };

// One planned motion, for positions or angles. The spans are in ms and, once BeginMove or
// BeginRotation has filled them, add up to the whole time. T needs a constructor from three
// floats.
template <class T>
struct vxMoverMotion {
    // While the opening ramp started by Event_UpdateMove runs, this already holds a later stage,
    // so it does not tell what the mover is doing now.
    int stage = STAGE_ACCEL;
    int accelSpan = 0;
    int linearSpan = 0;
    int decelSpan = 0;
    // Peak velocity per second, reached at the end of the speeding-up ramp and left at the start
    // of the slowing one.
    T velocity = T(0.0f, 0.0f, 0.0f);
};

class vxMover : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMover);

    vxMover();
    ~vxMover() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Hide() override;
    void Show() override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // Virtual so that a derived mover can act on arrival: vxPathMover starts its next leg from its
    // override. An override has to call this one, which pins the position and wakes the waiting
    // thread.
    virtual void DoneMoving();
    virtual void DoneRotating();
    // Heads for destPosition, which must be set before the call.
    virtual void BeginMove();
    // Heads for destAngles. With stopWhenDone false and no slowing ramp the mover goes on turning
    // after the planned time; with a slowing ramp it stops either way.
    virtual void BeginRotation(bool stopWhenDone);

    // Takes a world position and converts it, unlike destPosition itself.
    void MoveToPos(const vxVec3& pos);
    void StartSpline(vxEntity* splineEntity);
    void FindGuiTargets();
    void SetGuiState(const char* key, const char* value);
    // "movestate" to the GUI targets and the mover's own GUIs.
    void SetGuiStates(const char* value);
    void SetPortalOpen(bool open);

    vxPhysics_Parametric* GetPhysics() { return &physicsObj; }
    const vxPhysics_Parametric* GetPhysics() const { return &physicsObj; }
    float MoveSpeed() const { return moveSpeed; }
    int MoveDuration() const { return moveDuration; }
    int AccelDuration() const { return accelDuration; }
    int DecelDuration() const { return decelDuration; }
    int LastCommand() const { return lastCommand; }
    const vxMoverMotion<vxVec3>& LinearMotion() const { return linearMotion; }
    const vxMoverMotion<vxAngles>& AngularMotion() const { return angularMotion; }
    int MoveThread() const { return moveThread; }
    int RotateThread() const { return rotateThread; }
    const vxVec3& DestPosition() const { return destPosition; }
    const vxAngles& DestAngles() const { return destAngles; }
    bool StopsAfterRotation() const { return stopAfterRotation; }
    bool FollowsSplineAngles() const { return followSplineAngles; }
    vxEntity* SplineEntity() const { return splineEntity.GetEntity(); }
    float CrushDamage() const { return damage; }
    int Portal() const { return portalHandle; }
    const vxList<vxEntityPtr<vxEntity>>& GuiTargets() const { return guiTargets; }

protected:
    void UpdateMoveSound(int stage);
    // Turns use the same sound keys and channels as moves.
    void UpdateRotationSound(int stage) { UpdateMoveSound(stage); }
    // Snaps both ramps to whole frames, adding what that changes to the move time.
    void SnapRamps();
    // The three results add up to total. Expects ramps already snapped and total in whole frames.
    void SplitPhases(int total, int& accel, int& linear, int& decel) const;
    int StageFor(int total) const;
    long long RampsDuration() const;
    vxVec3 LocalOrigin() const;
    vxAngles LocalAngles() const;
    // A saved count, bounded by the bytes left.
    int ReadCount(vxRestoreGame* savefile, int leastBytesEach) const;
    // The curve of an entity's keys, retimed evenly over total ms from start.
    vxCurve_Spline<vxVec3>* RetimedCurve(const vxEntity* ent, int start, int total) const;
    // Spreads the knots evenly over total ms from start.
    static void Retime(vxCurve_Spline<vxVec3>& curve, int start, int total);

    void Event_FindGuiTargets() { FindGuiTargets(); }
    // Answers the script with 1 when the calling thread was stored as the waiter, or 0 when there
    // is no fresh command or the slot is taken.
    void Event_SetCallback();
    void Event_TeamBlocked(vxEntity* blockedPart, vxEntity* blockingEntity);
    void Event_PartBlocked(vxEntity* blockingEntity);
    void Event_UpdateMove();
    void Event_UpdateRotation();
    void Event_PostRestore(int start, int total, int accel, int decel, int useAngles);
    void Event_StopMoving();
    void Event_StopRotating();
    void Event_SetMoveSpeed(float speed);
    void Event_SetMoveTime(float seconds);
    void Event_SetAccelerationTime(float seconds);
    void Event_SetDecelerationTime(float seconds);
    void Event_MoveTo(vxEntity* ent);
    void Event_MoveToPos(const vxVec3* pos);
    void Event_MoveDir(float angle, float distance);
    void Event_MoveAccelerateTo(float speed, float seconds);
    void Event_MoveDecelerateTo(float speed, float seconds);
    void Event_RotateDownTo(int axis, float angle);
    void Event_RotateUpTo(int axis, float angle);
    void Event_RotateTo(const vxVec3* angles);
    void Event_Rotate(const vxVec3* rate);
    void Event_RotateOnce(const vxVec3* angles);
    void Event_Bob(float speed, float phase, const vxVec3* depth);
    void Event_Sway(float speed, float phase, const vxVec3* depth);
    void Event_OpenPortal();
    void Event_ClosePortal();
    void Event_SetSound(const char*) {}
    void Event_InitGuiTargets();
    void Event_EnableSplineAngles() { followSplineAngles = true; }
    void Event_DisableSplineAngles() { followSplineAngles = false; }
    void Event_RemoveInitialSplineAngles();
    void Event_StartSpline(vxEntity* ent);
    void Event_StopSpline();
    void Event_Activate(vxEntity* activator);
    void Event_IsMoving();
    void Event_IsRotating();

    vxPhysics_Parametric physicsObj;
    // Units per second, or 0 when moveDuration sets the pace. Event_SetMoveSpeed and
    // Event_SetMoveTime each reset the other's field.
    float moveSpeed;
    // In ms. A motion that has some way to go overwrites it with its own time in whole frames.
    int moveDuration;
    // Both ramps are in ms, stay set from one motion to the next and are rounded up to whole
    // frames when one begins.
    int decelDuration;
    int accelDuration;
    int lastCommand;
    vxVec3 destPosition;  // in the bind master's space
    vxMoverMotion<vxVec3> linearMotion;
    vxMoverMotion<vxAngles> angularMotion;
    // One waiting script thread for each kind of motion, 0 while there is none.
    int moveThread;
    int rotateThread;
    // May lie outside 0 to 360 during a turn: 390 when starting from 90 means 300 degrees upwards.
    // It is normalized when the turn stops there.
    vxAngles destAngles;
    vxAngles angleDelta;  // after a rotation begins, its velocity
    vxVec3 moveDelta;     // after a move begins, its velocity
    // Tells the last step of a turn to pin the mover to destAngles instead of leaving it spinning.
    bool stopAfterRotation;
    bool followSplineAngles;
    vxEntityPtr<vxEntity> splineEntity;
    // Dealt to whatever blocks a part of the mover; 0 or less does no harm.
    float damage;
    int portalHandle;  // 1-based; 0 for none
    vxList<vxEntityPtr<vxEntity>> guiTargets;
};

#endif
