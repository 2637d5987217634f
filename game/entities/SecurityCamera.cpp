// The security camera: its sweeps, its sight test, the alarm and its spot light.
#include "game/entities/SecurityCamera.h"

#include <cmath>

#include "collision/CollisionModel.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/entities/Light.h"
#include "game/entities/SpawnKeys.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"

// These events are the camera's clock. A sweep posts the pause, the pause posts the reversal, and
// the reversal starts the next sweep. A sighting in Think breaks that ring and posts the alert
// instead. The continue event later picks the broken sweep up again, so a change to one handler
// has to keep the next event posted or the camera stands still.
const vxEventDef EV_SecurityCam_ReverseSweep("<reverseSweep>", nullptr);
const vxEventDef EV_SecurityCam_ContinueSweep("<continueSweep>", nullptr);
const vxEventDef EV_SecurityCam_Pause("<pause>", nullptr);
const vxEventDef EV_SecurityCam_Alert("<alert>", nullptr);
const vxEventDef EV_SecurityCam_AddLight("<addLight>", nullptr);

CLASS_DECLARATION(vxEntity, vxSecurityCamera)
EVENT(EV_SecurityCam_ReverseSweep, vxSecurityCamera::Event_ReverseSweep)
EVENT(EV_SecurityCam_ContinueSweep, vxSecurityCamera::Event_ContinueSweep)
EVENT(EV_SecurityCam_Pause, vxSecurityCamera::Event_Pause)
EVENT(EV_SecurityCam_Alert, vxSecurityCamera::Event_Alert)
EVENT(EV_SecurityCam_AddLight, vxSecurityCamera::Event_AddLight)
END_CLASS

namespace {

// Passed to StopSound, so that the moving sound ends before the next one starts on the body
// channel.
const int SND_CHANNEL_ANY = 0;
const int SND_CHANNEL_BODY = 3;
const int CAMERA_CLIP_MASK = 0x521;
const int CONTENTS_SOLID_BIT = 1;
// The sight trace tests this bit alone, so a solid without it does not hide a player from the
// camera.
const int CONTENTS_OPAQUE_BIT = 2;
// A sweep of no length would divide by zero into the yaw.
const int MIN_SWEEP_MS = 16;
const int FOV_SEGMENTS = 12;

}  // namespace

// Start and end of the sweep are equal here, which would make the fraction in Think divide by
// zero. The cleared sweeping flag keeps Think away from it until StartSweep has set a real span.
vxSecurityCamera::vxSecurityCamera()
    : angle(0.0f),
      sweepAngle(0.0f),
      modelAxis(0),
      flipAxis(false),
      scanDist(0.0f),
      scanFov(0.0f),
      sweepStart(0.0f),
      sweepEnd(0.0f),
      negativeSweep(false),
      sweeping(false),
      alertMode(SCANNING),
      stopSweeping(0.0f),
      scanFovCos(0.0f),
      viewOffset(0, 0, 0),
      pvsArea(-1) {}

vxSecurityCamera::~vxSecurityCamera() {
    // The entity base clears the contacts of its physics object after this one is gone.
    if (physics == &physicsObj) {
        // Only a destroyed camera runs on its own rigid body. The base destructor runs after the
        // members are gone, so its physics pointer has to leave this member first.
        physicsObj.ClearContacts();
        StorePhysicsObject(&defaultPhysicsObj);
    }
}

void vxSecurityCamera::Spawn() {
    sweepAngle = spawnArgs.GetFloat("sweepAngle", "90");
    health = spawnArgs.GetInt("health", "100");
    scanFov = spawnArgs.GetFloat("scanFov", "90");
    scanDist = spawnArgs.GetFloat("scanDist", "200");
    flipAxis = spawnArgs.GetBool("flipAxis", "0");
    modelAxis = spawnArgs.GetInt("modelAxis", "0");
    // Forward uses the value as a row index into a 3x3 matrix, so anything but 0, 1 or 2 falls
    // back to row 0.
    if (modelAxis < 0 || modelAxis > 2) {
        modelAxis = 0;
    }
    spawnArgs.GetVector("viewOffset", "0 0 0", viewOffset);
    if (spawnArgs.GetInt("spotLight", "0")) {
        // Queued rather than called, so the light is made from the event and not in the middle of
        // Spawn.
        PostEventAfterMs(&EV_SecurityCam_AddLight, 0);
    }

    // The sign of the key only picks the first direction, and the size is kept apart from it. With
    // -90 the yaw first grows by 90 degrees, with 90 it first falls by 90.
    negativeSweep = sweepAngle < 0.0f;
    sweepAngle = std::fabs(sweepAngle);
    // The cosine of half the field of view, since pi / 360 halves the angle while turning degrees
    // into radians. For 90 degrees it is cos 45, about 0.707, which CanSeePlayer compares with a
    // dot product instead of computing an angle for each player.
    scanFovCos = std::cos(scanFov * vxMath::Pi / 360.0f);
    angle = physics->GetAxis().ToAngles().yaw;
    StartSweep();

    alertMode = SCANNING;
    SetShaderParm(SHADERPARM_MODE, static_cast<float>(alertMode));
    RefreshVisuals();
    SetActivityFlags(THINK_LOGIC);
    if (health) {
        entityFlags.takedamage = true;
    }

    // Taken once, as a sweep changes only the yaw and not the origin. CanSeePlayer starts its
    // visibility set from this area on each call.
    pvsArea = gameLocal->pvs.GetPVSArea(physics->GetOrigin());

    // A camera that names no target shows its own view: the key is filled with its own name.
    if (!spawnArgs.GetString("cameraTarget")[0]) {
        spawnArgs.Set("cameraTarget", spawnArgs.GetString("name"));
    }

    vxStr clipModelName = spawnArgs.GetString("clipmodel", "");
    if (!clipModelName.Length()) {
        clipModelName = spawnArgs.GetString("model");
    }
    // The trace model is loaded now though the camera needs it only when destroyed, when Killed
    // builds the falling body from it. A model that cannot be loaded is therefore reported at
    // spawn and not in the middle of play.
    if (!collisionModelManager || !collisionModelManager->TrmFromModel(clipModelName.c_str(), trm)) {
        gameLocal->RaiseError("vxSecurityCamera '%s': cannot load collision model %s", Name(), clipModelName.c_str());
    }

    physics->SetContents(CONTENTS_SOLID_BIT);
    physics->SetClipMask(CAMERA_CLIP_MASK);
    ApplyChangeableSpawnArgs(nullptr);
}

// Despite its name the key is a time in seconds, so a larger value gives a slower sweep: 5 gives
// 5000 ms, while 0 or a negative value gives the 16 ms minimum.
int vxSecurityCamera::SweepDuration() const {
    const int ms = vxMath::FloatToIntSat(spawnArgs.GetFloat("sweepSpeed", "5") * 1000.0f);
    return ms < MIN_SWEEP_MS ? MIN_SWEEP_MS : ms;
}

// Callers set angle and negativeSweep beforehand, because Think measures the travel from that yaw
// in that direction. The pause is posted for the same duration that sets sweepEnd, so the turning
// and the event end together.
void vxSecurityCamera::StartSweep() {
    sweeping = true;
    sweepStart = static_cast<float>(gameLocal->time);
    const int duration = SweepDuration();
    sweepEnd = sweepStart + static_cast<float>(duration);
    PostEventAfterMs(&EV_SecurityCam_Pause, duration);
    PlaySoundByKey("snd_moving", SND_CHANNEL_BODY, 0, false, nullptr);
}

// A mode outside the enum leaves the current one in place, and the shader parm is then written
// from the kept mode. Field and material change together only here, so later changes of mode
// should come through this method.
void vxSecurityCamera::SetAlertMode(int mode) {
    if (mode >= SCANNING && mode <= ACTIVATED) {
        alertMode = mode;
    }
    SetShaderParm(SHADERPARM_MODE, static_cast<float>(alertMode));
    RefreshVisuals();
}

vxVec3 vxSecurityCamera::Forward() const {
    const vxVec3 dir = physics->GetAxis(0)[modelAxis];
    return flipAxis ? -dir : dir;
}

void vxSecurityCamera::ViewFrame(vxVec3& forward, vxVec3& left, vxVec3& down) const {
    forward = Forward();
    const float horizontal = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    if (horizontal == 0.0f) {
        // Looking straight up or down there is no horizontal part to divide by, so the x axis
        // serves as left.
        left = vxVec3(1, 0, 0);
    } else {
        left = vxVec3(-forward.y / horizontal, forward.x / horizontal, 0.0f);
    }
    // The order of the factors decides the sign. Forward (1, 0, 0) gives left (0, 1, 0), and left
    // cross forward is (0, 0, -1), which is down; swapped, it would be up.
    down = left.Cross(forward);
}

// With sweeping cleared, Think leaves the yaw where the sweep ended until the reversal comes.
void vxSecurityCamera::Event_Pause() {
    sweeping = false;
    StopSound(SND_CHANNEL_ANY, false);
    PlaySoundByKey("snd_stop", SND_CHANNEL_BODY, 0, false, nullptr);
    PostEventAfterSec(&EV_SecurityCam_ReverseSweep, spawnArgs.GetFloat("sweepWait", "0.5"));
}

void vxSecurityCamera::Event_ReverseSweep() {
    // The new sweep starts from the yaw really reached, not from a computed end, so the camera
    // does not jump when it turns back.
    angle = physics->GetAxis().ToAngles().yaw;
    negativeSweep = !negativeSweep;
    StartSweep();
}

// Comes only if the sighting has lasted for "sightTime", as Think cancels it when the player gets
// out of view. The targets are activated with the camera itself as activator.
void vxSecurityCamera::Event_Alert() {
    SetAlertMode(ACTIVATED);
    StopSound(SND_CHANNEL_ANY, false);
    PlaySoundByKey("snd_activate", SND_CHANNEL_BODY, 0, false, nullptr);
    ActivateTargets(this);
    // Leaves at most one resume pending, the one posted next.
    CancelEvents(&EV_SecurityCam_ContinueSweep);
    PostEventAfterSec(&EV_SecurityCam_ContinueSweep, spawnArgs.GetFloat("wait", "20"));
}

// Resumes the broken sweep by moving its start back by the part already done. For a sweep from
// 1000 to 6000 ms stopped at 3000, pct is 0.4. Resumed at 10000, it gets the start 8000 and the
// end 13000, and the pause is due in 3000 ms. The base yaw and the direction stay as they were, so
// Think goes on from the same angle.
void vxSecurityCamera::Event_ContinueSweep() {
    const float oldLength = sweepEnd - sweepStart;
    const float pct = (stopSweeping - sweepStart) / oldLength;
    sweepStart = static_cast<float>(gameLocal->time) - pct * oldLength;
    const int duration = SweepDuration();
    sweepEnd = sweepStart + static_cast<float>(duration);
    PostEventAfterMs(&EV_SecurityCam_Pause, vxMath::FloatToIntSat(static_cast<float>(duration) * (1.0f - pct)));
    PlaySoundByKey("snd_moving", SND_CHANNEL_BODY, 0, false, nullptr);
    // Back in SCANNING the next sighting counts again. A player still in view sets off the whole
    // warning once more.
    SetAlertMode(SCANNING);
    sweeping = true;
}

void vxSecurityCamera::Event_AddLight() {
    vxVec3 forward, left, down;
    ViewFrame(forward, left, down);
    const vxVec3 origin = physics->GetOrigin();
    const vxVec3 target = origin + forward * scanDist;
    // The radius of the view cone at distance 1: a scanFov of 90 gives tan 45, which is 1.
    const float r = std::tan(scanFov * vxMath::Pi / 360.0f);

    // The origin cancels out of these sums, leaving the offset from the far end of the view axis
    // to a point on the cone's rim at scanDist. With forward along x, scanDist 200 and r 1, the
    // rim point is (141.4, 0, -141.4) and the offset (-58.6, 0, -141.4).
    vxVec3 up = forward + down * r;
    up.Normalize();
    up = up * scanDist + origin - target;
    vxVec3 right = forward + left * r;
    right.Normalize();
    right = right * scanDist + origin - target;

    vxVec3 lightOffset;
    spawnArgs.GetVector("lightOffset", "0 0 0", lightOffset);
    vxDict args;
    args.Set("origin", (origin + lightOffset).ToString(2));
    // The light's vectors are relative to its origin: the target too, as right and up are.
    args.Set("light_target", (target - origin).ToString(2));
    args.Set("light_right", right.ToString(2));
    args.Set("light_up", up.ToString(2));
    vxStr yaw;
    vxStr::Format(yaw, "%f", physics->GetAxis()[0].ToAngles().yaw);
    args.Set("angle", yaw.c_str());

    vxEntity* spotLight = gameLocal->CreateEntityInstance(vxLight::Type, &args);
    if (spotLight) {
        // Bound to the camera, the light follows its sweeps without any code in Think.
        spotLight->Bind(this, true);
    }
    RefreshVisuals();
}

// The tests run from cheap to costly: visibility areas, then range and cone, then a trace. The
// loop ends through its condition and not by a return, so that the visibility handle is freed on
// the one way out.
bool vxSecurityCamera::CanSeePlayer() {
    const vxPVSHandle handle = gameLocal->pvs.SetupCurrentPVSFromArea(pvsArea);
    const vxVec3 origin = physics->GetOrigin();
    const vxVec3 forward = Forward();
    bool seen = false;
    for (int i = 0; i < gameLocal->numClients && !seen; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (!ent || ent->entityFlags.notarget) {
            continue;
        }
        if (!gameLocal->pvs.InCurrentPVS(handle, ent->GetPVSAreas(), ent->NumPVSAreas())) {
            continue;
        }
        vxVec3 dir = ent->PhysicsObject()->GetOrigin() - origin;
        // Normalize returns the former length, so one call yields both the distance and the unit
        // vector for the cone test. With a scanFov of 90, a player 30 degrees off axis scores
        // 0.866 and passes, and one 50 degrees off scores 0.643 and fails.
        const float dist = dir.Normalize();
        if (dist > scanDist || dir * forward < scanFovCos) {
            continue;
        }
        // Range and cone are measured to the player's origin, but the trace goes to the eye, so an
        // actor whose body is behind low cover can still be seen.
        vxVec3 eye = ent->PhysicsObject()->GetOrigin();
        if (ent->IsOfClass(vxActor::Type)) {
            eye += static_cast<const vxActor*>(ent)->EyeOffset();
        }
        vxTraceResult tr;
        gameLocal->clip.Translation(tr, origin, eye, nullptr, mat3Identity, CONTENTS_OPAQUE_BIT, this);
        // The view is free if the trace got to its end or was stopped by the player itself. The
        // number is checked before it indexes the entity table.
        seen = tr.fraction == 1.0f ||
               (tr.c.entityNum >= 0 && tr.c.entityNum < MAX_GENTITIES && gameLocal->entities[tr.c.entityNum] == ent);
    }
    gameLocal->pvs.FreeCurrentPVS(handle);
    return seen;
}

void vxSecurityCamera::Think() {
    if (thinkFlags & THINK_LOGIC) {
        if (g_showEntityInfo.GetBool()) {
            DrawFov();
        }
        // A destroyed camera gives up scanning for good. Later frames skip both logic blocks and
        // only run physics and Present.
        if (health <= 0) {
            ClearActivityFlags(THINK_LOGIC);
            return;
        }
    }

    RunPhysics();

    if (thinkFlags & THINK_LOGIC) {
        if (CanSeePlayer()) {
            // Only a scanning camera reacts. A player who comes back while it is losing interest
            // changes nothing until the continue event restores SCANNING.
            if (alertMode == SCANNING) {
                SetAlertMode(ALERT);
                stopSweeping = static_cast<float>(gameLocal->time);
                // Just one of the two is pending, the pause during a sweep and the reversal during
                // a wait. Left in the queue, it would go on with the sweep cycle during the alert.
                CancelEvents(sweeping ? &EV_SecurityCam_Pause : &EV_SecurityCam_ReverseSweep);
                sweeping = false;
                StopSound(SND_CHANNEL_ANY, false);
                PlaySoundByKey("snd_sight", SND_CHANNEL_BODY, 0, false, nullptr);
                PostEventAfterSec(&EV_SecurityCam_Alert, spawnArgs.GetFloat("sightTime", "5"));
            }
        } else {
            // ACTIVATED is left out on purpose of the flow: there Event_Alert has already posted
            // the resume after "wait", and losing sight must not post a second one.
            if (alertMode == ALERT) {
                SetAlertMode(LOSINGINTEREST);
                CancelEvents(&EV_SecurityCam_Alert);
                PostEventAfterSec(&EV_SecurityCam_ContinueSweep, spawnArgs.GetFloat("sightResume", "1.5"));
            }
            if (sweeping) {
                // Linear in time: 2500 ms into a 5000 ms sweep of 90 degrees the camera has turned
                // 45. Pitch and roll are passed through, so only the yaw moves.
                const float fraction = (static_cast<float>(gameLocal->time) - sweepStart) / (sweepEnd - sweepStart);
                const float travel = fraction * sweepAngle;
                const vxAngles current = physics->GetAxis().ToAngles();
                SetAngles(vxAngles(current.pitch, negativeSweep ? angle + travel : angle - travel, current.roll));
            }
        }
    }
    Present();
}

void vxSecurityCamera::Present() {
    if (!(thinkFlags & THINK_PRESENT)) {
        return;
    }
    // Cleared before the early return below, so a hidden camera does not keep the request pending.
    // The next visual change has to raise it again.
    ClearActivityFlags(THINK_PRESENT);
    vxEntity* target = cameraTarget.GetEntity();
    if (target) {
        renderEntity.remoteRenderView = target->GetRenderView();
    }
    if (!renderEntity.hModel || IsHidden() || !gameRenderWorld) {
        return;
    }
    // -1 means that the render world does not hold this entity yet. The first pass adds it and
    // later ones update the same handle.
    if (modelDefHandle == -1) {
        modelDefHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    } else {
        gameRenderWorld->UpdateEntityDef(modelDefHandle, &renderEntity);
    }
}

renderView_t* vxSecurityCamera::GetRenderView() {
    renderView_t* view = vxEntity::GetRenderView();
    view->fov_x = scanFov;
    view->fov_y = scanFov;
    // Built from Forward and not from the physics axis, so the picture follows modelAxis and
    // flipAxis just as the sight test does.
    view->viewAxis = Forward().ToAngles().ToMat3();
    view->viewOrigin = physics->GetOrigin() + viewOffset;
    return view;
}

bool vxSecurityCamera::Pain(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    const char* fx = spawnArgs.GetString("fx_damage");
    if (fx[0]) {
        vxEntityFx::StartFxOnEntity(fx, nullptr, nullptr, this, true, true, -1);
    }
    return true;
}

void vxSecurityCamera::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    sweeping = false;
    StopSound(SND_CHANNEL_ANY, false);
    const char* fx = spawnArgs.GetString("fx_destroyed");
    if (fx[0]) {
        vxEntityFx::StartFxOnEntity(fx, nullptr, nullptr, this, true, true, -1);
    }

    // The body is set up in full before it replaces the current physics object, because origin and
    // axis are still read from the old one.
    physicsObj.SetSelf(this);
    physicsObj.SetClipModel(new vxClipModel(trm), 0.02f);
    physicsObj.SetOrigin(physics->GetOrigin());
    physicsObj.SetAxis(physics->GetAxis());
    physicsObj.SetBouncyness(0.2f);
    physicsObj.SetFriction(0.6f, 0.6f, 0.2f);
    physicsObj.SetGravity(gameLocal->GetGravity());
    physicsObj.SetContents(CONTENTS_SOLID_BIT);
    physicsObj.SetClipMask(CAMERA_CLIP_MASK);
    ReplacePhysicsObject(&physicsObj);
    physicsObj.DropToFloor();
}

void vxSecurityCamera::DrawFov() const {
    vxVec3 forward, left, down;
    ViewFrame(forward, left, down);
    const vxVec3 origin = physics->GetOrigin();
    const float r = std::tan(scanFov * vxMath::Pi / 360.0f);
    const vxVec3 tip = origin + forward * scanDist;
    const vxVec4 red(1, 0, 0, 1);
    const vxVec4 blue(0, 0, 1, 1);
    // Each rim point is scaled back to scanDist, so the drawing matches the range test, which
    // measures straight distance and not depth along the axis. Angle 0 points down.
    auto rim = [&](float a, float radius) {
        vxVec3 dir = forward + left * (std::sin(a) * radius) + down * (std::cos(a) * radius);
        dir.Normalize();
        return origin + dir * scanDist;
    };
    vxVec3 lastRim = rim(0.0f, r);
    vxVec3 lastHalf = rim(0.0f, r * 0.5f);
    for (int i = 1; i < FOV_SEGMENTS; i++) {
        const float a = 2.0f * vxMath::Pi * static_cast<float>(i) / static_cast<float>(FOV_SEGMENTS);
        const vxVec3 p = rim(a, r);
        const vxVec3 h = rim(a, r * 0.5f);
        gameLocal->DebugLine(red, lastRim, p, 0, false);
        gameLocal->DebugLine(red, origin, p, 0, false);
        gameLocal->DebugLine(blue, p, h, 0, false);
        gameLocal->DebugLine(blue, lastHalf, h, 0, false);
        gameLocal->DebugLine(blue, h, tip, 0, false);
        lastRim = p;
        lastHalf = h;
    }
}

// Restore reads these values in the same order, so a field added here needs its counterpart at the
// same place there.
void vxSecurityCamera::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(angle);
    savefile->WriteFloat(sweepAngle);
    savefile->WriteInt(modelAxis);
    savefile->WriteBool(flipAxis);
    savefile->WriteFloat(scanDist);
    savefile->WriteFloat(scanFov);
    savefile->WriteFloat(sweepStart);
    savefile->WriteFloat(sweepEnd);
    savefile->WriteBool(negativeSweep);
    savefile->WriteBool(sweeping);
    savefile->WriteInt(alertMode);
    savefile->WriteFloat(stopSweeping);
    savefile->WriteFloat(scanFovCos);
    savefile->WriteVec3(viewOffset);
    savefile->WriteInt(pvsArea);
    savefile->WriteStaticObject(physicsObj);
    savefile->WriteTraceModel(trm);
}

void vxSecurityCamera::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(angle);
    savefile->ReadFloat(sweepAngle);
    savefile->ReadInt(modelAxis);
    savefile->ReadBool(flipAxis);
    savefile->ReadFloat(scanDist);
    savefile->ReadFloat(scanFov);
    savefile->ReadFloat(sweepStart);
    savefile->ReadFloat(sweepEnd);
    savefile->ReadBool(negativeSweep);
    savefile->ReadBool(sweeping);
    savefile->ReadInt(alertMode);
    savefile->ReadFloat(stopSweeping);
    savefile->ReadFloat(scanFovCos);
    savefile->ReadVec3(viewOffset);
    savefile->ReadInt(pvsArea);
    savefile->ReadStaticObject(physicsObj);
    savefile->ReadTraceModel(trm);
    // A destroyed camera falls as its own rigid body.
    if (physicsObj.GetClipModel()) {
        StorePhysicsObject(&physicsObj);
    }
    // The axis indexes a matrix row and the sweep divides by its length: a damaged record must
    // not reach either.
    if (modelAxis < 0 || modelAxis > 2) {
        gameLocal->RaiseError("vxSecurityCamera '%s': saved view axis %d is not 0, 1 or 2", Name(), modelAxis);
    }
    // Written as a negated comparison so that a NaN in either time is refused too, which a plain
    // "less than" would let through.
    if (!(sweepEnd - sweepStart >= static_cast<float>(MIN_SWEEP_MS))) {
        gameLocal->RaiseError("vxSecurityCamera '%s': saved sweep from %g to %g ms is too short", Name(), sweepStart,
                              sweepEnd);
    }
    if (alertMode < SCANNING || alertMode > ACTIVATED) {
        gameLocal->RaiseError("vxSecurityCamera '%s': saved mode %d is not 0 to 3", Name(), alertMode);
    }
}
