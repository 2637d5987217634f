// The actor's object model, spawning, head and attachments, save and restore.
#include "game/actors/Actor.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/actors/AFAttachment.h"
#include "game/script/ScriptThread.h"

vxActor::vxActor()
    : team(0),
      rank(0),
      viewAxis(mat3Identity),
      xLockPosition(0.0f),
      xLocked(false),
      onScreen(false),
      updateXLock(false),
      fovDot(0.0f),
      eyeOffset(0.0f, 0.0f, 0.0f),
      modelOffset(0.0f, 0.0f, 0.0f),
      viewAnglesOffset(0.0f, 0.0f, 0.0f),
      painDebounceTime(0),
      painDelay(0),
      painThreshold(0),
      fullBodyAnim(false),
      useCombatBBox(false),
      state(nullptr),
      idealState(nullptr),
      leftEyeJoint(-1),
      rightEyeJoint(-1),
      soundJoint(-1),
      blinkAnim(0),
      blinkTime(0),
      blinkMin(0),
      blinkMax(0),
      scriptThread(nullptr),
      allowPain(false),
      allowEyeFocus(false),
      finalBoss(false),
      painTime(0) {
    damageGroups.SetGranularity(16);
    damageScale.SetGranularity(16);
    copyJoints.SetGranularity(16);
    attachments.SetGranularity(1);
    damageFxEntities.SetGranularity(16);
    enemyNode.SetOwner(this);
    enemyList.SetOwner(this);
}

vxActor::~vxActor() { ShutdownAnimStateThreads(); }

void vxActor::Spawn() {}

void vxActor::Save(vxSaveGame*) const {}

void vxActor::Restore(vxRestoreGame*) {}

void vxActor::SetUpScriptObject() {}

void vxActor::LocateInAAS(const vxAAS*, vxVec3& pos, int& areaNum) {
    pos = PhysicsObject()->GetOrigin();
    areaNum = 0;
}

renderView_t* vxActor::GetRenderView() { return vxEntity::GetRenderView(); }

void vxActor::Hide() { vxAFEntity_Gibbable::Hide(); }

void vxActor::Show() { vxAFEntity_Gibbable::Show(); }

void vxActor::ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size, const char* material) {
    vxEntity::ProjectOverlay(origin, dir, size, material);
}

bool vxActor::UpdatePoseControllers() { return vxAFEntity_Gibbable::UpdatePoseControllers(); }

bool vxActor::GetVisualOffset(vxVec3& origin, vxMat3& axis) {
    return vxAFEntity_Gibbable::GetVisualOffset(origin, axis);
}

bool vxActor::ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) { return vxEntity::ComputeSoundOrigin(origin, axis); }

vxThread* vxActor::ConstructScriptObject() { return vxEntity::ConstructScriptObject(); }

void vxActor::Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination) {
    vxEntity::Teleport(origin, angles, destination);
}

void vxActor::LinkHitModel() { vxAFEntity_Gibbable::LinkHitModel(); }

void vxActor::UnlinkHitModel() { vxAFEntity_Gibbable::UnlinkHitModel(); }

void vxActor::SetupHead() {}

void vxActor::SetupEyesAndAnimStates() {}

void vxActor::Attach(vxEntity*) {}

void vxActor::RemoveAttachments() {}

void vxActor::CopyHeadJointsFromBody() {}

void vxActor::CreateHitClipModel() {}

void vxActor::StopAF() {}

vxAFAttachment* vxActor::GetHeadEntity() const { return head.GetEntity(); }

// Script state.

const vxScriptFunction* vxActor::GetScriptFunction(const char*) { return nullptr; }

void vxActor::SetState(const vxScriptFunction* newState) { state = idealState = newState; }

void vxActor::SetStateByName(const char*) {}

void vxActor::UpdateScript() {}

const char* vxActor::ScriptWaitsForAction() const { return pendingAction.Length() ? pendingAction.c_str() : nullptr; }

void vxActor::ShutdownAnimStateThreads() {
    headAnim.Shutdown();
    torsoAnim.Shutdown();
    legsAnim.Shutdown();
    delete scriptThread;
    scriptThread = nullptr;
}

vxStr vxActor::StateSaveName(const vxScriptFunction*) { return vxStr(); }

void vxActor::UnknownFunctionError(const char* funcname) const {
    gameLocal->RaiseError("Unknown function '%s' in '%s'", funcname, scriptObject.GetTypeName());
}

void vxActor::Event_FinishAction(const char*) {}

void vxActor::Event_SetNextState(const char*) {}

void vxActor::Event_SetState(const char*) {}

void vxActor::Event_GetState() { vxThread::ReturnString(""); }
