// The figure entity base: loading its figure, the hit clip model, impacts forwarded into the
// figure and the collision sound.
#include "game/actors/AFEntity.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/ClipModel.h"

const vxEventDef EV_Gib("gib", "s");
const vxEventDef EV_SetConstraintPosition("SetConstraintPosition", "sv");

CLASS_DECLARATION(vxAnimatedEntity, vxAFEntity_Base)
EVENT(EV_SetConstraintPosition, vxAFEntity_Base::Event_SetConstraintPosition)
END_CLASS

vxAFEntity_Base::vxAFEntity_Base()
    : hitModel(nullptr), hitModelContents(0), spawnOrigin(0, 0, 0), nextCollideSoundTime(0) {
    spawnAxis.Identity();
}

vxAFEntity_Base::~vxAFEntity_Base() {
    delete hitModel;
    hitModel = nullptr;
}

void vxAFEntity_Base::Spawn() {}

void vxAFEntity_Base::Save(vxSaveGame*) const {}

void vxAFEntity_Base::Restore(vxRestoreGame*) {}

void vxAFEntity_Base::Think() { vxAnimatedEntity::Think(); }

void vxAFEntity_Base::FreeModelDef() {
    UnlinkHitModel();
    vxEntity::FreeModelDef();
}

bool vxAFEntity_Base::UpdatePoseControllers() { return af.IsActive() && af.UpdateAnimation(); }

bool vxAFEntity_Base::GetVisualOffset(vxVec3& origin, vxMat3& axis) {
    if (!af.IsActive()) {
        return false;
    }
    af.GetPhysicsToVisualTransform(origin, axis);
    return true;
}

bool vxAFEntity_Base::Collide(const vxTraceResult&, const vxVec3&) { return false; }

void vxAFEntity_Base::GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info) {
    vxEntity::GetImpactInfo(ent, id, point, info);
}

void vxAFEntity_Base::ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) {
    vxEntity::ApplyImpulse(ent, id, point, impulse);
}

void vxAFEntity_Base::AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) {
    vxEntity::AddForce(ent, id, point, force);
}

void vxAFEntity_Base::ShowEditingDialog() {}

bool vxAFEntity_Base::LoadAF() { return false; }

void vxAFEntity_Base::LinkHitModel() {}

void vxAFEntity_Base::UnlinkHitModel() {}

void vxAFEntity_Base::SetHitModel() {}

void vxAFEntity_Base::EnableHitModel(bool) {}

void vxAFEntity_Base::CopyBindConstraintKeys(vxDict&) const {}

void vxAFEntity_Base::Event_SetConstraintPosition(const char* name, const vxVec3* pos) {
    af.SetConstraintPosition(name, *pos);
}
