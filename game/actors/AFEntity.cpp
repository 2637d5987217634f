// The figure entity base: loading its figure, the hit clip model, impacts forwarded into the
// figure and the collision sound.
#include "game/actors/AFEntity.h"

#include <cmath>

#include "collision/CollisionModel.h"
#include "core/math/Rotation.h"
#include "framework/Common.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

// Lets an articulated figure take over an entity's movement, pose and collisions. Spawn records
// where the entity stands, and LoadAF later builds the figure, moves it there and starts it. Each
// think runs physics first, then animation, then drawing, and finally links the hit model at the
// drawn position. Impacts, impulses and forces go to the figure or the entity's own physics,
// depending on whether the figure is loaded and active.
const vxEventDef EV_Gib("gib", "s");
const vxEventDef EV_SetConstraintPosition("SetConstraintPosition", "sv");

CLASS_DECLARATION(vxAnimatedEntity, vxAFEntity_Base)
EVENT(EV_SetConstraintPosition, vxAFEntity_Base::Event_SetConstraintPosition)
END_CLASS

namespace {

const int EDITOR_AF = 256;

// Impacts slower than this make no sound; from it to the loud speed the volume grows.
const float COLLIDE_SOUND_MIN_SPEED = 80.0f;
const float COLLIDE_SOUND_LOUD_SPEED = 200.0f;
// Milliseconds between two collision sounds of one entity.
const int COLLIDE_SOUND_INTERVAL = 500;

}  // namespace

vxAFEntity_Base::vxAFEntity_Base()
    : hitModel(nullptr), hitModelContents(0), spawnOrigin(0, 0, 0), nextCollideSoundTime(0) {
    spawnAxis.Identity();
}

vxAFEntity_Base::~vxAFEntity_Base() {
    // The figure's physics goes with this class's members, before the entity base's destructor
    // reaches the entity's physics: a spawn stopped half way leaves it the entity's without a self.
    if (physics == af.GetPhysics()) {
        ReplacePhysicsObject(nullptr);
    }
    delete hitModel;
    hitModel = nullptr;
}

void vxAFEntity_Base::Spawn() {
    // Taken from the entity's own physics, before a figure replaces it. LoadAF depends on these
    // two values, so this has to run before it.
    spawnOrigin = physics->GetOrigin(0);
    spawnAxis = physics->GetAxis(0);
    nextCollideSoundTime = 0;
}

// The order of the writes is the format: Restore must read the same fields in the same order, the
// figure last.
void vxAFEntity_Base::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(hitModelContents);
    savefile->WriteClipModel(hitModel);
    savefile->WriteVec3(spawnOrigin);
    savefile->WriteMat3(spawnAxis);
    savefile->WriteInt(nextCollideSoundTime);
    af.Save(savefile);
}

void vxAFEntity_Base::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(hitModelContents);
    // The entity may already own a hit model; it is freed before the read overwrites the pointer.
    delete hitModel;
    hitModel = nullptr;
    savefile->ReadClipModel(hitModel);
    savefile->ReadVec3(spawnOrigin);
    savefile->ReadMat3(spawnAxis);
    savefile->ReadInt(nextCollideSoundTime);
    LinkHitModel();
    af.Restore(savefile);
}

void vxAFEntity_Base::ForgetRestoredLinks() {
    vxAnimatedEntity::ForgetRestoredLinks();
    af.ForgetRestoredLinks();
}

void vxAFEntity_Base::Think() {
    // Physics goes first so that the animation step poses the joints from where the bodies now
    // are.
    RunPhysics();
    UpdateAnimation();
    if (thinkFlags & THINK_PRESENT) {
        Present();
        // Linked after Present so that traces hit the mesh where it is drawn this frame.
        LinkHitModel();
    }
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

bool vxAFEntity_Base::LoadAF() {
    const vxKeyValue* kv = spawnArgs.FindKey("articulatedFigure");
    if (!kv) {
        return false;
    }
    const vxStr fileName = kv->GetValue();
    // The animator is set before loading, so the figure has the skeleton to work with.
    af.SetAnimator(GetAnimator());
    if (!af.Load(this, fileName.c_str())) {
        gameLocal->RaiseError("vxAFEntity_Base::LoadAF: Couldn't load af file '%s' on entity '%s'", fileName.c_str(),
                              name.c_str());
    }
    af.Start();
    // The figure loads at the model origin: turn and move it to where the entity spawned.
    vxPhysics_AF* afPhysics = af.GetPhysics();
    // Turning comes first, while the figure is still at the origin. Turned after the move it would
    // swing around the origin: a quarter turn would carry a figure at (100, 0, 0) to (0, 100, 0).
    afPhysics->Rotate(spawnAxis.ToRotation());
    afPhysics->Translate(spawnOrigin);
    // Applied after the move, so that a pose stored in the spawn arguments has the last word over
    // the spawn position. CopyBindConstraintKeys writes such a pose.
    af.LoadState(spawnArgs);
    // Carries the bodies' pose to the joints; the frame is then built at once, so the entity does
    // not show its unposed mesh first.
    af.UpdateAnimation();
    animator.BuildFrame(gameLocal->time, true);
    RefreshVisuals();
    return true;
}

void vxAFEntity_Base::FreeModelDef() {
    // The hit model is linked with the render handle that is about to be freed, so it has to leave
    // the clip world first.
    UnlinkHitModel();
    vxEntity::FreeModelDef();
}

bool vxAFEntity_Base::UpdatePoseControllers() { return af.IsActive() && af.UpdateAnimation(); }

// False leaves both outputs untouched; they hold a transform only while the figure is active.
bool vxAFEntity_Base::GetVisualOffset(vxVec3& origin, vxMat3& axis) {
    if (!af.IsActive()) {
        return false;
    }
    af.GetPhysicsToVisualTransform(origin, axis);
    return true;
}

bool vxAFEntity_Base::Collide(const vxTraceResult& collision, const vxVec3& velocity) {
    if (!af.IsActive()) {
        return false;
    }
    // The speed into the surface: the normal points away from it, so an approach gives a negative
    // product. Sliding along the surface gives about 0 and stays silent.
    const float v = -(velocity * collision.c.normal);
    if (v > COLLIDE_SOUND_MIN_SPEED && gameLocal->time > nextCollideSoundTime) {
        // The square root makes the volume rise quickly at first. At speed 110 it is sqrt(30) /
        // sqrt(120) = 0.5, and from 200 on it is 1.
        const float f = v > COLLIDE_SOUND_LOUD_SPEED
                            ? 1.0f
                            : std::sqrt(v - COLLIDE_SOUND_MIN_SPEED) /
                                  std::sqrt(COLLIDE_SOUND_LOUD_SPEED - COLLIDE_SOUND_MIN_SPEED);
        // The volume is the entity's for every sound: set it only when this one plays.
        if (PlaySoundByKey("snd_bounce", 0, 0, false, nullptr)) {
            SetSoundVolume(f);
        }
        // The wait starts even if no sound played, so an entity without "snd_bounce" does not look
        // for it at every contact.
        nextCollideSoundTime = gameLocal->time + COLLIDE_SOUND_INTERVAL;
    }
    return false;
}

void vxAFEntity_Base::GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info) {
    if (af.IsActive()) {
        af.GetImpactInfo(ent, id, point, info);
    } else {
        vxEntity::GetImpactInfo(ent, id, point, info);
    }
}

void vxAFEntity_Base::ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) {
    // A loaded figure takes it in its bodies; while it is not running, the entity's own physics
    // takes it as well.
    if (af.IsLoaded()) {
        af.ApplyImpulse(ent, id, point, impulse);
    }
    if (!af.IsActive()) {
        vxEntity::ApplyImpulse(ent, id, point, impulse);
    }
}

// Shares the force as ApplyImpulse does: an active figure takes it alone, a loaded but stopped one
// together with the entity's physics, and without a figure only the entity's physics takes it.
void vxAFEntity_Base::AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) {
    if (af.IsLoaded()) {
        af.AddForce(ent, id, point, force);
    }
    if (!af.IsActive()) {
        vxEntity::AddForce(ent, id, point, force);
    }
}

void vxAFEntity_Base::ShowEditingDialog() {
    if (common) {
        common->InitTool(EDITOR_AF, &spawnArgs);
    }
}

void vxAFEntity_Base::LinkHitModel() {
    if (!entityFlags.hidden && hitModel) {
        hitModel->Link(gameLocal->clip, this, 0, renderEntity.origin, renderEntity.axis, modelDefHandle);
    }
}

void vxAFEntity_Base::UnlinkHitModel() {
    if (hitModel) {
        hitModel->Unlink();
    }
}

void vxAFEntity_Base::SetHitModel() {
    if (hitModel) {
        // Comes back unlinked, in both branches; the caller or the next presented frame links it.
        hitModel->Unlink();
        hitModel->LoadRenderModel(modelDefHandle);
    } else {
        hitModel = new vxClipModel(modelDefHandle);
    }
}

void vxAFEntity_Base::EnableHitModel(bool enable) {
    if (!hitModel) {
        return;
    }
    if (enable) {
        // Nonzero saved contents are the sign that hits are disabled, so repeated calls are
        // harmless. A second disable finds contents 0 and keeps the saved value; a second enable
        // finds nothing saved and leaves the model alone.
        if (hitModelContents) {
            hitModel->SetContents(hitModelContents);
            hitModelContents = 0;
        }
    } else if (hitModel->GetContents()) {
        hitModelContents = hitModel->GetContents();
        hitModel->SetContents(0);
    }
}

// Keys the entity does not have are not written, so args keeps its own values for them. The
// trailing space in the prefix keeps out longer key words that merely begin the same way.
void vxAFEntity_Base::CopyBindConstraintKeys(vxDict& args) const {
    af.SaveState(args);
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("bindConstraint "); kv;
         kv = spawnArgs.MatchPrefix("bindConstraint ", kv)) {
        args.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    for (const char* key : {"bind", "bindToJoint", "bindToBody"}) {
        if (const vxKeyValue* kv = spawnArgs.FindKey(key)) {
            args.Set(key, kv->GetValue().c_str());
        }
    }
}

void vxAFEntity_Base::Event_SetConstraintPosition(const char* constraintName, const vxVec3* pos) {
    // The position is dereferenced unchecked; the event's "v" argument supplies it.
    af.SetConstraintPosition(constraintName, *pos);
}
