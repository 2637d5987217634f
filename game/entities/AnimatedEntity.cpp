// The animated entity: the animation step, joints in world space and the wound effects that
// stick to joints.
#include "game/entities/AnimatedEntity.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"

CLASS_DECLARATION(vxEntity, vxAnimatedEntity)
EVENT(EV_GetJointHandle, vxAnimatedEntity::Event_GetJointHandle)
EVENT(EV_ClearAllJoints, vxAnimatedEntity::Event_ClearAllJoints)
EVENT(EV_ClearJoint, vxAnimatedEntity::Event_ClearJoint)
EVENT(EV_SetJointPos, vxAnimatedEntity::Event_SetJointPos)
EVENT(EV_SetJointAngle, vxAnimatedEntity::Event_SetJointAngle)
EVENT(EV_GetJointPos, vxAnimatedEntity::Event_GetJointPos)
EVENT(EV_GetJointAngle, vxAnimatedEntity::Event_GetJointAngle)
END_CLASS

vxAnimatedEntity::vxAnimatedEntity() : jointDamageEffects(nullptr), nextBloodPoolTime(0) {
    animator.SetEntity(this);
}

vxAnimatedEntity::~vxAnimatedEntity() { FreeJointDamageEffects(); }

void vxAnimatedEntity::Save(vxSaveGame* savefile) const { animator.Save(savefile); }

void vxAnimatedEntity::Restore(vxRestoreGame* savefile) { animator.Restore(savefile); }

void vxAnimatedEntity::Think() {
    RunPhysics();
    if (thinkFlags & THINK_ANIMATE) {
        AnimationStep();
    }
    Present();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

void vxAnimatedEntity::ClientThink() {
    RunPhysics();
    if (thinkFlags & THINK_ANIMATE) {
        AnimationStep();
    }
    Present();
}

void vxAnimatedEntity::UpdateAnimation() {
    if (thinkFlags & THINK_ANIMATE) {
        AnimationStep();
    }
}

bool vxAnimatedEntity::AnimationStep() { return false; }

void vxAnimatedEntity::SetModel(const char* modelname) { vxEntity::SetModel(modelname); }

void vxAnimatedEntity::ApplyWoundEffect(const vxTraceResult&, const vxVec3&, const char*, vxEntity*) {}

bool vxAnimatedEntity::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    return vxEntity::ClientReceiveEvent(event, time, msg);
}

bool vxAnimatedEntity::JointWorldTransform(int, int, vxVec3&, vxMat3&) { return false; }

bool vxAnimatedEntity::GetJointTransformForAnim(int, int, int, vxVec3&, vxMat3&) const { return false; }

void vxAnimatedEntity::ApplySplatEffect(int, const vxVec3&, const vxVec3&, const vxVec3&, const vxDict*,
                                        const vxMaterial*, vxEntity*) {}

void vxAnimatedEntity::UpdateDamageEffects() {}

void vxAnimatedEntity::FreeJointDamageEffects() {
    while (jointDamageEffects) {
        vxJointDamageEffect* next = jointDamageEffects->next;
        delete jointDamageEffects;
        jointDamageEffects = next;
    }
}

void vxAnimatedEntity::Event_GetJointHandle(const char*) {}

void vxAnimatedEntity::Event_ClearAllJoints() {}

void vxAnimatedEntity::Event_ClearJoint(int) {}

void vxAnimatedEntity::Event_SetJointPos(int, int, const vxVec3*) {}

void vxAnimatedEntity::Event_SetJointAngle(int, int, const vxVec3*) {}

void vxAnimatedEntity::Event_GetJointPos(int) {}

void vxAnimatedEntity::Event_GetJointAngle(int) {}
