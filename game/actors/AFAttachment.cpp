// The attachment: a head or other part that passes what happens to it on to its body.
#include "game/actors/AFAttachment.h"

#include "game/SaveGame.h"
#include "game/physics/ClipModel.h"

CLASS_DECLARATION(vxAnimatedEntity, vxAFAttachment)
END_CLASS

vxAFAttachment::vxAFAttachment() : body(nullptr), hitModel(nullptr), idleAnim(0), attachJoint(-1) {}

vxAFAttachment::~vxAFAttachment() {
    delete hitModel;
    hitModel = nullptr;
}

void vxAFAttachment::Spawn() {}

void vxAFAttachment::Save(vxSaveGame*) const {}

void vxAFAttachment::Restore(vxRestoreGame*) {}

void vxAFAttachment::SetBody(vxEntity* bodyEnt, const char*, int joint) {
    body = bodyEnt;
    attachJoint = joint;
}

void vxAFAttachment::ClearBody() {
    body = nullptr;
    attachJoint = -1;
}

void vxAFAttachment::PlayIdleAnim(int) {}

void vxAFAttachment::SetHitModel() {}

void vxAFAttachment::Think() { vxAnimatedEntity::Think(); }

void vxAFAttachment::Hide() { vxEntity::Hide(); }

void vxAFAttachment::Show() { vxEntity::Show(); }

void vxAFAttachment::GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info) {
    vxEntity::GetImpactInfo(ent, id, point, info);
}

void vxAFAttachment::ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) {
    vxEntity::ApplyImpulse(ent, id, point, impulse);
}

void vxAFAttachment::AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) {
    vxEntity::AddForce(ent, id, point, force);
}

void vxAFAttachment::Damage(vxEntity*, vxEntity*, const vxVec3&, const char*, float, int) {}

void vxAFAttachment::ApplyWoundEffect(const vxTraceResult&, const vxVec3&, const char*, vxEntity*) {}

void vxAFAttachment::LinkHitModel() {}

void vxAFAttachment::UnlinkHitModel() {}
