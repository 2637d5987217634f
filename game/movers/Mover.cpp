// The scripted mover's class: spawn, the event table, hiding its bind team, splines, GUI
// states, portals, save games and snapshots. The motion itself is in MoverMoves.cpp.
#include "game/movers/Mover.h"

#include "core/lib/BitMsgDelta.h"
#include "core/lib/LibServices.h"
#include "core/math/Extrapolate.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Light.h"
#include "game/entities/MoverEvents.h"
#include "game/entities/PortalEntities.h"
#include "game/movers/BinaryMover.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

// Script commands arrive here as events and end up as settings on physicsObj, the mover's embedded
// physics. Spawn takes the place and clip model from the physics the entity already has, then puts
// physicsObj in its stead; from there the position comes from linear and angular extrapolation or
// from a spline curve. splineEntity records whose spawn arguments made that curve, so a save game
// holds just that entity and the timing, and Event_PostRestore builds the curve again. Save with
// Restore, and WriteToSnapshot with ReadFromSnapshot, are pairs that must keep the same field
// order.
const vxEventDef EV_Mover_PostRestore("<postrestore>", "ddddd");
const vxEventDef EV_Mover_StopMoving("stopMoving", nullptr);
const vxEventDef EV_Mover_StopRotating("stopRotating", nullptr);
const vxEventDef EV_Mover_Speed("speed", "f");
const vxEventDef EV_Mover_Time("time", "f");
const vxEventDef EV_Mover_AccelTime("accelTime", "f");
const vxEventDef EV_Mover_DecelTime("decelTime", "f");
const vxEventDef EV_Mover_MoveTo("moveTo", "e");
const vxEventDef EV_Mover_MoveToPos("moveToPos", "v");
const vxEventDef EV_Mover_Move("move", "ff");
const vxEventDef EV_Mover_MoveAccelerateTo("accelTo", "ff");
const vxEventDef EV_Mover_MoveDecelerateTo("decelTo", "ff");
const vxEventDef EV_Mover_RotateDownTo("rotateDownTo", "df");
const vxEventDef EV_Mover_RotateUpTo("rotateUpTo", "df");
const vxEventDef EV_Mover_RotateTo("rotateTo", "v");
const vxEventDef EV_Mover_Rotate("rotate", "v");
const vxEventDef EV_Mover_RotateOnce("rotateOnce", "v");
const vxEventDef EV_Mover_Bob("bob", "ffv");
const vxEventDef EV_Mover_Sway("sway", "ffv");
const vxEventDef EV_Mover_AccelSound("accelSound", "s");
const vxEventDef EV_Mover_DecelSound("decelSound", "s");
const vxEventDef EV_Mover_MoveSound("moveSound", "s");
const vxEventDef EV_Mover_EnableSplineAngles("enableSplineAngles", nullptr);
const vxEventDef EV_Mover_DisableSplineAngles("disableSplineAngles", nullptr);
const vxEventDef EV_Mover_RemoveInitialSplineAngles("removeInitialSplineAngles", nullptr);
const vxEventDef EV_Mover_StartSpline("startSpline", "e");
const vxEventDef EV_Mover_StopSpline("stopSpline", nullptr);
const vxEventDef EV_Mover_IsMoving("isMoving", nullptr, 'd');
const vxEventDef EV_Mover_IsRotating("isRotating", nullptr, 'd');

// Each event's format string has to agree with its handler's parameters: "ddddd" of the
// post-restore event fills the five ints of Event_PostRestore. The accel, decel and move sound
// events share one handler. The two "reached" events from the physics lead to the update handlers
// that carry a move or a rotation on.
CLASS_DECLARATION(vxEntity, vxMover)
EVENT(EV_Mover_FindGuiTargets, vxMover::Event_FindGuiTargets)
EVENT(EV_Thread_SetCallback, vxMover::Event_SetCallback)
EVENT(EV_TeamBlocked, vxMover::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxMover::Event_PartBlocked)
EVENT(EV_ReachedPos, vxMover::Event_UpdateMove)
EVENT(EV_ReachedAng, vxMover::Event_UpdateRotation)
EVENT(EV_Mover_PostRestore, vxMover::Event_PostRestore)
EVENT(EV_Mover_StopMoving, vxMover::Event_StopMoving)
EVENT(EV_Mover_StopRotating, vxMover::Event_StopRotating)
EVENT(EV_Mover_Speed, vxMover::Event_SetMoveSpeed)
EVENT(EV_Mover_Time, vxMover::Event_SetMoveTime)
EVENT(EV_Mover_AccelTime, vxMover::Event_SetAccelerationTime)
EVENT(EV_Mover_DecelTime, vxMover::Event_SetDecelerationTime)
EVENT(EV_Mover_MoveTo, vxMover::Event_MoveTo)
EVENT(EV_Mover_MoveToPos, vxMover::Event_MoveToPos)
EVENT(EV_Mover_Move, vxMover::Event_MoveDir)
EVENT(EV_Mover_MoveAccelerateTo, vxMover::Event_MoveAccelerateTo)
EVENT(EV_Mover_MoveDecelerateTo, vxMover::Event_MoveDecelerateTo)
EVENT(EV_Mover_RotateDownTo, vxMover::Event_RotateDownTo)
EVENT(EV_Mover_RotateUpTo, vxMover::Event_RotateUpTo)
EVENT(EV_Mover_RotateTo, vxMover::Event_RotateTo)
EVENT(EV_Mover_Rotate, vxMover::Event_Rotate)
EVENT(EV_Mover_RotateOnce, vxMover::Event_RotateOnce)
EVENT(EV_Mover_Bob, vxMover::Event_Bob)
EVENT(EV_Mover_Sway, vxMover::Event_Sway)
EVENT(EV_Mover_OpenPortal, vxMover::Event_OpenPortal)
EVENT(EV_Mover_ClosePortal, vxMover::Event_ClosePortal)
EVENT(EV_Mover_AccelSound, vxMover::Event_SetSound)
EVENT(EV_Mover_DecelSound, vxMover::Event_SetSound)
EVENT(EV_Mover_MoveSound, vxMover::Event_SetSound)
EVENT(EV_Mover_InitGuiTargets, vxMover::Event_InitGuiTargets)
EVENT(EV_Mover_EnableSplineAngles, vxMover::Event_EnableSplineAngles)
EVENT(EV_Mover_DisableSplineAngles, vxMover::Event_DisableSplineAngles)
EVENT(EV_Mover_RemoveInitialSplineAngles, vxMover::Event_RemoveInitialSplineAngles)
EVENT(EV_Mover_StartSpline, vxMover::Event_StartSpline)
EVENT(EV_Mover_StopSpline, vxMover::Event_StopSpline)
EVENT(EV_Activate, vxMover::Event_Activate)
EVENT(EV_Mover_IsMoving, vxMover::Event_IsMoving)
EVENT(EV_Mover_IsRotating, vxMover::Event_IsRotating)
END_CLASS

vxMover::vxMover()
    : moveSpeed(0.0f),
      moveDuration(0),
      decelDuration(0),
      accelDuration(0),
      lastCommand(COMMAND_NONE),
      destPosition(0.0f, 0.0f, 0.0f),
      moveThread(0),
      rotateThread(0),
      destAngles(0.0f, 0.0f, 0.0f),
      angleDelta(0.0f, 0.0f, 0.0f),
      moveDelta(0.0f, 0.0f, 0.0f),
      stopAfterRotation(false),
      followSplineAngles(true),
      damage(0.0f),
      portalHandle(0) {
    guiTargets.SetGranularity(16);
    entityFlags.networkSync = true;
}

vxMover::~vxMover() {
    // The embedded physics goes before the entity base would touch it again.
    if (PhysicsObject() == &physicsObj) {
        ReplacePhysicsObject(nullptr);
    }
}

// Everything read through PhysicsObject() up to the ReplacePhysicsObject call comes from the
// physics the entity had before. That call must stay after the copying, or the mover would read
// its place and clip model back from its own unset physicsObj.
void vxMover::Spawn() {
    moveThread = 0;
    rotateThread = 0;
    stopAfterRotation = false;
    lastCommand = COMMAND_NONE;

    float seconds;
    // Spawn arguments are in seconds and the members in whole milliseconds: "0.25" becomes 250.
    // The conversion saturates, so a huge time ends at the int limit instead of overflowing.
    spawnArgs.GetFloat("accel_time", "0", seconds);
    accelDuration = vxMath::FloatToIntSat(seconds * 1000.0f);
    spawnArgs.GetFloat("decel_time", "0", seconds);
    decelDuration = vxMath::FloatToIntSat(seconds * 1000.0f);
    spawnArgs.GetFloat("move_time", "1", seconds);
    moveDuration = vxMath::FloatToIntSat(seconds * 1000.0f);
    spawnArgs.GetFloat("move_speed", "0", moveSpeed);
    spawnArgs.GetFloat("damage", "0", damage);

    // The destinations start at the present place and angles, because they also serve as the base
    // of the resting extrapolations below and of a later spline.
    destPosition = PhysicsObject()->GetOrigin();
    destAngles = PhysicsObject()->GetAxis().ToAngles();

    physicsObj.SetSelf(this);
    const vxClipModel* model = PhysicsObject()->GetClipModel();
    // physicsObj gets a clip model of its own, copied from the old one, so it does not depend on
    // the physics being replaced. An entity without a clip model passes null.
    physicsObj.SetClipModel(model ? new vxClipModel(model) : nullptr, 1.0f);
    physicsObj.SetOrigin(PhysicsObject()->GetOrigin());
    physicsObj.SetAxis(PhysicsObject()->GetAxis());
    physicsObj.SetClipMask(CONTENTS_SOLID);
    if (!spawnArgs.GetBool("solid", "1")) {
        physicsObj.SetContents(0);
    }
    // "nopush" counts only together with a render model. A mover that has no model becomes a
    // pusher whatever the key says.
    if (!renderEntity.hModel || !spawnArgs.GetBool("nopush", "0")) {
        physicsObj.SetPusher(0);
    }
    // Base-only extrapolation with zero duration and zero speeds holds the mover still at its
    // spawn place until a command sets something else.
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destPosition, zeroVec3, zeroVec3);
    physicsObj.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destAngles, zeroAngles, zeroAngles);
    ReplacePhysicsObject(&physicsObj);

    // A handle of 0 stands for no portal, and is also what a game without a render world gets. The
    // bounds already come from physicsObj, which was installed just above.
    portalHandle = gameRenderWorld ? gameRenderWorld->PortalForBounds(PhysicsObject()->GetAbsBounds()) : 0;

    if (spawnArgs.MatchPrefix("guiTarget")) {
        // While the map is loading, the named targets may not have been spawned yet, so the lookup
        // waits for an event. A mover spawned later can look them up at once.
        if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
            PostEventAfterMs(&EV_Mover_FindGuiTargets, 0);
        } else {
            FindGuiTargets();
        }
    }

    health = spawnArgs.GetInt("health", "0");
    // Any nonzero "health" makes the mover take damage; the default of 0 leaves the flag
    // untouched.
    if (health) {
        entityFlags.takedamage = true;
    }
}

// Besides itself, this hides the entities bound directly to this mover. The walk covers the whole
// bind team, so members with another master are skipped; if that master is hidden here and is a
// mover too, its own Hide deals with them.
void vxMover::Hide() {
    vxEntity::Hide();
    physicsObj.SetContents(0);
    for (vxEntity* ent = GetNextTeamEntity(); ent; ent = ent->GetNextTeamEntity()) {
        if (ent->GetBindMaster() != this) {
            continue;
        }
        if (g_debugMover.GetBool()) {
            gameLocal->Print("vxMover '%s' is hiding '%s'\n", Name(), ent->Name());
        }
        ent->Hide();
        // Hiding a light entity is followed by switching it off, and Show undoes both in the same
        // order.
        if (ent->IsOfClass(vxLight::Type)) {
            static_cast<vxLight*>(ent)->TurnOff();
        }
    }
}

void vxMover::Show() {
    vxEntity::Show();
    // Hide cleared the contents for every mover, so Show must ask for "solid" again, with the same
    // default as Spawn. Without the test a mover spawned non-solid would turn solid after being
    // hidden and shown once.
    if (spawnArgs.GetBool("solid", "1")) {
        physicsObj.SetContents(CONTENTS_SOLID);
    }
    // Another physics object may have been put in place since Spawn; showing the mover brings its
    // own one back.
    if (PhysicsObject() != &physicsObj) {
        ReplacePhysicsObject(&physicsObj);
    }
    for (vxEntity* ent = GetNextTeamEntity(); ent; ent = ent->GetNextTeamEntity()) {
        if (ent->GetBindMaster() != this) {
            continue;
        }
        if (g_debugMover.GetBool()) {
            gameLocal->Print("vxMover '%s' is showing '%s'\n", Name(), ent->Name());
        }
        ent->Show();
        if (ent->IsOfClass(vxLight::Type)) {
            static_cast<vxLight*>(ent)->TurnOn();
        }
    }
}

// Damage is switched off before the targets fire, so the mover is no longer marked as damageable
// while they run. The mover passes itself as the activator, not the attacker, and is neither
// hidden nor removed here.
void vxMover::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    entityFlags.takedamage = false;
    ActivateTargets(this);
}

// Gives a new curve that the caller must hand on or delete, or null when the entity's spawn
// arguments hold no curve.
vxCurve_Spline<vxVec3>* vxMover::RetimedCurve(const vxEntity* ent, int start, int total) const {
    vxCurve_Spline<vxVec3>* curve = ent->CurveFromSpawnArgs();
    if (curve) {
        Retime(*curve, start, total);
    }
    return curve;
}

// Spreads the points evenly over the total time, whatever times they had, then shifts them to the
// start. Five points with start 10000 and total 2000 get a step of 500, so times 0, 500, 1000,
// 1500 and 2000 become 10000 to 12000. A single point gets step 0, which avoids a division by
// zero, and lies at the start time.
void vxMover::Retime(vxCurve_Spline<vxVec3>& curve, int start, int total) {
    const int n = curve.NumValues();
    const float step = n > 1 ? static_cast<float>(total) / static_cast<float>(n - 1) : 0.0f;
    for (int i = 0; i < n; i++) {
        curve.SetTimeAt(i, static_cast<float>(i) * step);
    }
    curve.ShiftTime(static_cast<float>(start) - curve.TimeAt(0));
}

// The entity is recorded before the tests, so a null argument clears splineEntity and an entity
// without a curve still replaces the previous one. In both cases the motion under way is left as
// it is.
void vxMover::StartSpline(vxEntity* ent) {
    splineEntity = ent;
    if (!ent) {
        return;
    }
    vxCurve_Spline<vxVec3>* curve = ent->CurveFromSpawnArgs();
    if (!curve) {
        return;
    }
    lastCommand = COMMAND_SPLINE;
    // The thread number belongs to an earlier move, so it is dropped here and the spline's end is
    // not tied to it.
    moveThread = 0;
    // Ramps that together outlast the move are cut to halves that add up to it exactly: a move of
    // 1001 ms gets 500 ms of acceleration and 501 ms of deceleration. The members themselves
    // change, so later moves start from the shortened ramps as well.
    if (RampsDuration() > moveDuration) {
        accelDuration = moveDuration / 2;
        decelDuration = moveDuration - accelDuration;
    }
    // The curve drives the whole flight, so no further linear phase is left to start. The spans
    // are still filled in to describe this move.
    linearMotion.stage = STAGE_DONE;
    linearMotion.accelSpan = accelDuration;
    linearMotion.linearSpan = moveDuration;
    linearMotion.decelSpan = decelDuration;
    Retime(*curve, gameLocal->time, moveDuration);
    // The curve is not deleted here after the hand-over: physicsObj goes on using it, and Save
    // reads its times back through GetSpline.
    physicsObj.SetSpline(curve, accelDuration, decelDuration, followSplineAngles);
    // Replaces any linear move still running with a fixed base, so that the old move does not go
    // on beneath the spline.
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destPosition, zeroVec3, zeroVec3);
}

void vxMover::FindGuiTargets() { gameLocal->GetTargets(spawnArgs, guiTargets, "guiTarget"); }

void vxMover::SetGuiState(const char* key, const char* value) {
    gameLocal->Print("Setting %s to %s\n", key, value);
    for (int i = 0; i < guiTargets.Num(); i++) {
        // Targets are held by spawn id, so one that has been removed since comes back as null and
        // is passed over.
        vxEntity* target = guiTargets[i].GetEntity();
        if (!target) {
            continue;
        }
        for (int j = 0; j < MAX_RENDERENTITY_GUI; j++) {
            vxUserInterface* gui = target->GetRenderEntity()->gui[j];
            if (gui) {
                gui->SetStateString(key, value);
                gui->StateChanged(gameLocal->time, true);
            }
        }
        target->RefreshVisuals();
    }
}

// The state goes to the GUIs of the target entities and to those on the mover's own render entity;
// either group may be empty.
void vxMover::SetGuiStates(const char* value) {
    if (guiTargets.Num()) {
        SetGuiState("movestate", value);
    }
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        if (renderEntity.gui[i]) {
            renderEntity.gui[i]->SetStateString("movestate", value);
            renderEntity.gui[i]->StateChanged(gameLocal->time, true);
        }
    }
}

// Passes the handle on as it stands, 0 included, whereas the two script events below test it
// first.
void vxMover::SetPortalOpen(bool open) { gameLocal->SetPortalState(portalHandle, open ? PORTAL_OPEN : PORTAL_CLOSED); }

void vxMover::Event_OpenPortal() {
    if (portalHandle) {
        gameLocal->SetPortalState(portalHandle, PORTAL_OPEN);
    }
}

void vxMover::Event_ClosePortal() {
    if (portalHandle) {
        gameLocal->SetPortalState(portalHandle, PORTAL_CLOSED);
    }
}

void vxMover::Event_InitGuiTargets() { SetGuiStates("1"); }

// Works on the curve physicsObj holds at the moment, so it does nothing before a spline has been
// set. The base angles become the negative of the curve's heading at time 0: a heading of yaw 90
// gives a base yaw of -90 to offset it.
void vxMover::Event_RemoveInitialSplineAngles() {
    const vxCurve_Spline<vxVec3>* spline = physicsObj.GetSpline();
    if (!spline) {
        return;
    }
    const vxAngles angles = spline->GetCurrentFirstDerivative(0.0f).ToAngles();
    physicsObj.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, -angles, zeroAngles, zeroAngles);
}

void vxMover::Event_StartSpline(vxEntity* ent) {
    // StartSpline would take null as an order to forget the spline entity; the script event
    // ignores null instead, and stopping has its own event.
    if (ent) {
        StartSpline(ent);
    }
}

// Both halves must go: the physics drops its curve, and the cleared entity keeps a later save from
// writing a spline block.
void vxMover::Event_StopSpline() {
    physicsObj.SetSpline(nullptr, 0, 0, followSplineAngles);
    splineEntity = nullptr;
}

void vxMover::Event_Activate(vxEntity*) {
    Show();
    // The mover follows a curve from its own spawn arguments. Without one, activation just shows
    // it and records it as its own spline entity.
    StartSpline(this);
}

// Second half of Restore for a mover that was on a spline. The curve is made from the entity's
// spawn arguments and given the saved start and total, so it resumes at the right point of the
// flight and does not begin again. If the entity is gone, a warning is printed and no spline is
// set.
void vxMover::Event_PostRestore(int start, int total, int accel, int decel, int useAngles) {
    const vxEntity* ent = splineEntity.GetEntity();
    if (!ent) {
        vxLib::Warning("Invalid spline entity during restore\n");
        return;
    }
    vxCurve_Spline<vxVec3>* curve = RetimedCurve(ent, start, total);
    if (!curve) {
        return;
    }
    physicsObj.SetSpline(curve, accel, decel, useAngles != 0);
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destPosition, zeroVec3, zeroVec3);
}

// The order and the conditions of the writes are the file format: Restore reads the same sequence
// with the same tests, so a field added here needs its read at the same place there.
void vxMover::Save(vxSaveGame* savefile) const {
    savefile->WriteStaticObject(physicsObj);
    savefile->WriteInt(linearMotion.stage);
    savefile->WriteInt(linearMotion.accelSpan);
    savefile->WriteInt(linearMotion.linearSpan);
    savefile->WriteInt(linearMotion.decelSpan);
    savefile->WriteVec3(linearMotion.velocity);
    savefile->WriteInt(angularMotion.stage);
    savefile->WriteInt(angularMotion.accelSpan);
    savefile->WriteInt(angularMotion.linearSpan);
    savefile->WriteInt(angularMotion.decelSpan);
    savefile->WriteFloat(angularMotion.velocity.pitch);
    savefile->WriteFloat(angularMotion.velocity.yaw);
    savefile->WriteFloat(angularMotion.velocity.roll);
    savefile->WriteInt(moveThread);
    savefile->WriteInt(rotateThread);
    savefile->WriteAngles(destAngles);
    savefile->WriteAngles(angleDelta);
    savefile->WriteVec3(destPosition);
    savefile->WriteVec3(moveDelta);
    savefile->WriteFloat(moveSpeed);
    savefile->WriteInt(moveDuration);
    savefile->WriteInt(decelDuration);
    savefile->WriteInt(accelDuration);
    savefile->WriteBool(stopAfterRotation);
    savefile->WriteBool(followSplineAngles);
    savefile->WriteInt(lastCommand);
    savefile->WriteFloat(damage);
    savefile->WriteInt(portalHandle);
    if (portalHandle > 0) {
        // The state is written even without a render world, as open, because Restore expects it
        // after every positive handle.
        savefile->WriteInt(gameRenderWorld ? gameRenderWorld->GetPortalState(portalHandle) : PORTAL_OPEN);
    }
    savefile->WriteInt(guiTargets.Num());
    for (int i = 0; i < guiTargets.Num(); i++) {
        savefile->WriteInt(guiTargets[i].GetSpawnId());
    }

    const vxEntity* ent = splineEntity.GetEntity();
    // Built only to learn whether the entity can still supply a curve, since Event_PostRestore
    // will need it to; it is deleted a few lines below.
    vxCurve_Spline<vxVec3>* keysCurve = ent ? ent->CurveFromSpawnArgs() : nullptr;
    const vxCurve_Spline<vxVec3>* spline = physicsObj.GetSpline();
    // The block needs the physics' own curve for its times: without one there is nothing to rebuild.
    const bool hasSpline = keysCurve && spline && spline->NumValues() > 0;
    delete keysCurve;
    savefile->WriteBool(hasSpline);
    if (!hasSpline) {
        return;
    }
    const float first = spline->TimeAt(0);
    const float last = spline->TimeAt(spline->NumValues() - 1);
    savefile->WriteInt(splineEntity.GetSpawnId());
    // Times past an int's range (a saturated move time) are saved saturated, not wrapped.
    savefile->WriteInt(vxMath::FloatToIntSat(first));
    savefile->WriteInt(vxMath::FloatToIntSat(last - first));
    savefile->WriteInt(physicsObj.GetSplineAccelTime());
    savefile->WriteInt(physicsObj.GetSplineDecelTime());
    savefile->WriteInt(physicsObj.UsesSplineAngles() ? 1 : 0);
}

// Checks a count against the bytes left before anything loops over it: with 40 bytes left and 4
// per element, 10 passes and 11 is an error. Dividing the remainder, rather than multiplying the
// count, cannot overflow. leastBytesEach must not be 0.
int vxMover::ReadCount(vxRestoreGame* savefile, int leastBytesEach) const {
    int count;
    savefile->ReadInt(count);
    if (count < 0 || count > savefile->Remaining() / leastBytesEach) {
        savefile->Error("vxMover::Restore: bad count %d on '%s'", count, Name());
    }
    return count;
}

namespace {

// Stages run from STAGE_ACCEL to STAGE_DONE; a number outside that range is reported as an error
// with the mover's name.
void ReadStage(vxRestoreGame* savefile, int& stage, const char* name) {
    savefile->ReadInt(stage);
    if (stage < STAGE_ACCEL || stage > STAGE_DONE) {
        savefile->Error("vxMover::Restore: bad stage %d on '%s'", stage, name);
    }
}

}  // namespace

// Reads the fields in the order Save wrote them. Stages, the portal handle and the target count
// are checked as they are read, ahead of their use.
void vxMover::Restore(vxRestoreGame* savefile) {
    savefile->ReadStaticObject(physicsObj);
    StorePhysicsObject(&physicsObj);
    ReadStage(savefile, linearMotion.stage, Name());
    savefile->ReadInt(linearMotion.accelSpan);
    savefile->ReadInt(linearMotion.linearSpan);
    savefile->ReadInt(linearMotion.decelSpan);
    savefile->ReadVec3(linearMotion.velocity);
    ReadStage(savefile, angularMotion.stage, Name());
    savefile->ReadInt(angularMotion.accelSpan);
    savefile->ReadInt(angularMotion.linearSpan);
    savefile->ReadInt(angularMotion.decelSpan);
    savefile->ReadFloat(angularMotion.velocity.pitch);
    savefile->ReadFloat(angularMotion.velocity.yaw);
    savefile->ReadFloat(angularMotion.velocity.roll);
    savefile->ReadInt(moveThread);
    savefile->ReadInt(rotateThread);
    savefile->ReadAngles(destAngles);
    savefile->ReadAngles(angleDelta);
    savefile->ReadVec3(destPosition);
    savefile->ReadVec3(moveDelta);
    savefile->ReadFloat(moveSpeed);
    savefile->ReadInt(moveDuration);
    savefile->ReadInt(decelDuration);
    savefile->ReadInt(accelDuration);
    savefile->ReadBool(stopAfterRotation);
    savefile->ReadBool(followSplineAngles);
    savefile->ReadInt(lastCommand);
    savefile->ReadFloat(damage);
    savefile->ReadInt(portalHandle);
    if (portalHandle > 0) {
        const int numPortals = gameRenderWorld ? gameRenderWorld->NumPortals() : 0;
        // Handles count from 1, so in a map with three portals 3 is the highest accepted. The
        // check comes before the handle is used to set a portal's state.
        if (portalHandle > numPortals) {
            savefile->Error("vxMover::Restore: portal handle %d outside the map's %d portals", portalHandle,
                            numPortals);
        }
        int portalState;
        savefile->ReadInt(portalState);
        gameLocal->SetPortalState(portalHandle, portalState);
    }

    // Each target was saved as one int, hence at least 4 bytes per element.
    const int numGuiTargets = ReadCount(savefile, 4);
    guiTargets.Clear();
    for (int i = 0; i < numGuiTargets; i++) {
        int handle;
        savefile->ReadInt(handle);
        vxEntityPtr<vxEntity> target;
        // Only the spawn id is stored; the entity is looked up on use, so it need not have been
        // restored yet.
        target.SetSpawnId(handle);
        guiTargets.Append(target);
    }

    bool hasSpline;
    savefile->ReadBool(hasSpline);
    if (hasSpline) {
        int handle, start, total, accel, decel, useAngles;
        savefile->ReadInt(handle);
        splineEntity.SetSpawnId(handle);
        savefile->ReadInt(start);
        savefile->ReadInt(total);
        savefile->ReadInt(accel);
        savefile->ReadInt(decel);
        savefile->ReadInt(useAngles);
        // The spline entity may come later in the save game than this mover, and its spawn
        // arguments are needed for the curve. The rebuild is therefore posted as an event, with
        // the timing as its five arguments.
        PostEventAfterMs5(&EV_Mover_PostRestore, 0, start, total, accel, decel, useAngles);
    }
}

// The field order and bit widths here are the wire layout, and ReadFromSnapshot must take the same
// bits in the same sequence.
void vxMover::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physicsObj.WriteToSnapshot(msg);
    msg.WriteBits(linearMotion.stage, 3);
    msg.WriteBits(angularMotion.stage, 3);
    WriteBindToSnapshot(msg);
    // The script object carries no network state of its own yet.
    msg.WriteBits(0, 8);
}

void vxMover::ReadFromSnapshot(vxBitMsgDelta& msg) {
    // The old stages are kept before they are overwritten, since the sounds below depend on which
    // stage was left.
    const int oldLinearStage = linearMotion.stage;
    const int oldAngularStage = angularMotion.stage;
    physicsObj.ReadFromSnapshot(msg);
    const int newLinearStage = msg.ReadBits(3);
    const int newAngularStage = msg.ReadBits(3);
    ReadBindFromSnapshot(msg);
    // The value is discarded, but its bits must be consumed so that whatever is read next from the
    // message starts at the right place.
    msg.ReadBits(8);
    // Three bits hold values no stage has: those leave the stage and its sounds alone.
    if (newLinearStage <= STAGE_DONE) {
        linearMotion.stage = newLinearStage;
    }
    if (newAngularStage <= STAGE_DONE) {
        angularMotion.stage = newAngularStage;
    }
    if (msg.HasChanged()) {
        // A stage names the phase to start next: the old one is the phase that just began.
        if (linearMotion.stage != oldLinearStage) {
            UpdateMoveSound(oldLinearStage);
        }
        if (angularMotion.stage != oldAngularStage) {
            UpdateRotationSound(oldAngularStage);
        }
        RefreshVisuals();
    }
}
