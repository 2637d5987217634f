// The attachment: a head or other part that passes what happens to it on to its body.
#include "game/actors/AFAttachment.h"

#include <cstdio>

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "game/physics/ClipModel.h"

namespace {

const int SND_CHANNEL_ANY = 0;

// Joints are named to a figure by the complement of their handle.
int JointClipId(int joint) { return ~joint; }

}  // namespace

CLASS_DECLARATION(vxAnimatedEntity, vxAFAttachment)
END_CLASS

vxAFAttachment::vxAFAttachment() : body(nullptr), hitModel(nullptr), idleAnim(0), attachJoint(-1) {}

// The hit model is owned here and deleted; the body is only pointed to and is left alone.
vxAFAttachment::~vxAFAttachment() {
    StopSound(SND_CHANNEL_ANY, false);
    delete hitModel;
    hitModel = nullptr;
}

void vxAFAttachment::Spawn() { idleAnim = animator.GetAnim("idle"); }

// The hit model is not written: Restore rebuilds it from the render model.
void vxAFAttachment::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(body);
    savefile->WriteInt(idleAnim);
    savefile->WriteJoint(attachJoint);
}

void vxAFAttachment::Restore(vxRestoreGame* savefile) {
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // The cast below is unchecked, so the class has to be tested first. A null object passes and
    // means a detached attachment.
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("vxAFAttachment::Restore: body is a '%s', not an entity", obj->GetType()->classname);
    }
    body = static_cast<vxEntity*>(obj);
    savefile->ReadInt(idleAnim);
    savefile->ReadJoint(attachJoint);
    // The joint goes to the body's figure as a clip-model number: it must name one of the
    // body's joints, or none.
    if (attachJoint < -1 || (!body && attachJoint != -1)) {
        savefile->Error("vxAFAttachment::Restore: invalid attach joint %d", attachJoint);
    }
    // With 30 joints, -1 to 29 pass and 30 is an error. The upper bound is skipped when the body
    // has no animator or its animator reports no joints.
    vxAnimator* bodyAnimator = body ? body->GetAnimator() : nullptr;
    if (bodyAnimator && bodyAnimator->NumJoints() > 0 && attachJoint >= bodyAnimator->NumJoints()) {
        savefile->Error("vxAFAttachment::Restore: attach joint %d of %d joints", attachJoint,
                        bodyAnimator->NumJoints());
    }
    // Comes after the body is read, because the body becomes the hit model's owner.
    SetHitModel();
    LinkHitModel();
}

void vxAFAttachment::SetBody(vxEntity* bodyEnt, const char* headModel, int joint) {
    body = bodyEnt;
    attachJoint = joint;
    SetModel(headModel);
    entityFlags.takedamage = true;
    char bleed[16];
    // A null body counts as one that does not bleed, so "bleed" is written as "0" and replaces
    // whatever the key held.
    snprintf(bleed, sizeof(bleed), "%i", bodyEnt && bodyEnt->spawnArgs.GetBool("bleed", "0") ? 1 : 0);
    spawnArgs.Set("bleed", bleed);
}

void vxAFAttachment::ClearBody() {
    body = nullptr;
    // Joint and body are cleared together: Restore rejects a joint without a body.
    attachJoint = -1;
    Hide();
}

void vxAFAttachment::PlayIdleAnim(int blendTime) {
    // Index 0 means there is no idle animation. Comparing with the current one keeps repeated
    // calls from restarting the cycle.
    if (idleAnim && idleAnim != animator.CurrentAnim(0)->AnimNum()) {
        animator.CycleAnim(0, idleAnim, gameLocal->time, blendTime);
    }
}

void vxAFAttachment::SetHitModel() {
    if (hitModel) {
        // Unlinked before its shape changes and left unlinked: the caller links it again at the
        // current position.
        hitModel->Unlink();
        hitModel->LoadRenderModel(modelDefHandle);
    } else {
        hitModel = new vxClipModel(modelDefHandle);
    }
    hitModel->SetOwner(body);
}

void vxAFAttachment::LinkHitModel() {
    if (IsHidden() || !hitModel) {
        return;
    }
    hitModel->Link(gameLocal->clip, this, 0, renderEntity.origin, renderEntity.axis, modelDefHandle);
}

void vxAFAttachment::UnlinkHitModel() {
    if (hitModel) {
        hitModel->Unlink();
    }
}

void vxAFAttachment::Think() { vxAnimatedEntity::Think(); }

void vxAFAttachment::Hide() {
    vxEntity::Hide();
    UnlinkHitModel();
}

void vxAFAttachment::Show() {
    vxEntity::Show();
    LinkHitModel();
}

// The incoming id describes the attachment's own clip model and means nothing to the body, so the
// joint replaces it: joint 5 goes over as ~5 = -6. Real joints come out negative and cannot be
// mistaken for ids from 0 up.
void vxAFAttachment::GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info) {
    if (body) {
        body->GetImpactInfo(ent, JointClipId(attachJoint), point, info);
    } else {
        vxEntity::GetImpactInfo(ent, id, point, info);
    }
}

void vxAFAttachment::ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) {
    if (body) {
        body->ApplyImpulse(ent, JointClipId(attachJoint), point, impulse);
    } else {
        vxEntity::ApplyImpulse(ent, id, point, impulse);
    }
}

void vxAFAttachment::AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) {
    if (body) {
        body->AddForce(ent, JointClipId(attachJoint), point, force);
    } else {
        vxEntity::AddForce(ent, id, point, force);
    }
}

void vxAFAttachment::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                            float damageScale, int) {
    // Damage has no fallback: without a body it is dropped, unlike impulses and forces. The joint
    // is passed as a plain handle here, not as its complement.
    if (body) {
        body->Damage(inflictor, attacker, dir, damageDefName, damageScale, attachJoint);
    }
}

void vxAFAttachment::ApplyWoundEffect(const vxTraceResult& collision, const vxVec3& velocity, const char* damageDefName,
                                      vxEntity* soundEnt) {
    if (body) {
        // The trace is the caller's and const, so the id is changed in a copy.
        vxTraceResult onBody = collision;
        onBody.c.id = JointClipId(attachJoint);
        body->ApplyWoundEffect(onBody, velocity, damageDefName, soundEnt);
    }
}
