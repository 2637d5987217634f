// The actor's damage zones, damage, pain, damage effects, footsteps and ragdoll, and its event
// table.
#include "game/GameServices.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/items/DamagingFx.h"
#include "game/script/ScriptThread.h"

const vxEventDef AI_EnableEyeFocus("enableEyeFocus");
const vxEventDef AI_DisableEyeFocus("disableEyeFocus");
const vxEventDef AI_Footstep("footstep");
const vxEventDef AI_LeftFoot("leftFoot");
const vxEventDef AI_RightFoot("rightFoot");
const vxEventDef AI_EnableWalkIK("EnableWalkIK");
const vxEventDef AI_DisableWalkIK("DisableWalkIK");
const vxEventDef AI_EnableLegIK("EnableLegIK", "d");
const vxEventDef AI_DisableLegIK("DisableLegIK", "d");
const vxEventDef AI_StopAnim("stopAnim", "dd");
const vxEventDef AI_PlayAnim("playAnim", "ds", 'd');
const vxEventDef AI_PlayCycle("playCycle", "ds", 'd');
const vxEventDef AI_IdleAnim("idleAnim", "ds", 'd');
const vxEventDef AI_SetSyncedAnimWeight("setSyncedAnimWeight", "ddf");
const vxEventDef AI_SetBlendFrames("setBlendFrames", "dd");
const vxEventDef AI_GetBlendFrames("getBlendFrames", "d", 'd');
const vxEventDef AI_AnimState("animState", "dsd");
const vxEventDef AI_GetAnimState("getAnimState", "d", 's');
const vxEventDef AI_InAnimState("inAnimState", "ds", 'd');
const vxEventDef AI_FinishAction("finishAction", "s");
const vxEventDef AI_AnimDone("animDone", "dd", 'd');
const vxEventDef AI_OverrideAnim("overrideAnim", "d");
const vxEventDef AI_EnableAnim("enableAnim", "dd");
const vxEventDef AI_PreventPain("preventPain", "f");
const vxEventDef AI_DisablePain("disablePain");
const vxEventDef AI_EnablePain("enablePain");
const vxEventDef AI_GetPainAnim("getPainAnim", nullptr, 's');
const vxEventDef AI_SetAnimPrefix("setAnimPrefix", "s");
const vxEventDef AI_HasAnim("hasAnim", "ds", 'f');
const vxEventDef AI_CheckAnim("checkAnim", "ds");
const vxEventDef AI_ChooseAnim("chooseAnim", "ds", 's');
const vxEventDef AI_AnimLength("animLength", "ds", 'f');
const vxEventDef AI_AnimDistance("animDistance", "ds", 'f');
const vxEventDef AI_HasEnemies("hasEnemies", nullptr, 'd');
const vxEventDef AI_NextEnemy("nextEnemy", "E", 'e');
const vxEventDef AI_ClosestEnemyToPoint("closestEnemyToPoint", "v", 'e');
const vxEventDef AI_SetNextState("setNextState", "s");
const vxEventDef AI_SetState("setState", "s");
const vxEventDef AI_GetState("getState", nullptr, 's');
const vxEventDef AI_GetHead("getHead", nullptr, 'e');
const vxEventDef AI_IsOnScreen("isOnScreen", nullptr, 'd');
const vxEventDef AI_IsXlocked("isXlocked", nullptr, 'd');

namespace {

// The entity's "stopSound": the same event, answered by the actor for its head too.
const vxEventDef EV_ActorStopSound("stopSound", "dd");

}  // namespace

CLASS_DECLARATION(vxAFEntity_Gibbable, vxActor)
EVENT(AI_EnableEyeFocus, vxActor::Event_EnableEyeFocus)
EVENT(AI_DisableEyeFocus, vxActor::Event_DisableEyeFocus)
EVENT(AI_Footstep, vxActor::Event_Footstep)
EVENT(AI_LeftFoot, vxActor::Event_Footstep)
EVENT(AI_RightFoot, vxActor::Event_Footstep)
EVENT(AI_EnableWalkIK, vxActor::Event_EnableWalkIK)
EVENT(AI_DisableWalkIK, vxActor::Event_DisableWalkIK)
EVENT(AI_EnableLegIK, vxActor::Event_EnableLegIK)
EVENT(AI_DisableLegIK, vxActor::Event_DisableLegIK)
EVENT(AI_StopAnim, vxActor::Event_StopAnim)
EVENT(AI_PlayAnim, vxActor::Event_PlayAnim)
EVENT(AI_PlayCycle, vxActor::Event_PlayCycle)
EVENT(AI_IdleAnim, vxActor::Event_IdleAnim)
EVENT(AI_SetSyncedAnimWeight, vxActor::Event_SetSyncedAnimWeight)
EVENT(AI_SetBlendFrames, vxActor::Event_SetBlendFrames)
EVENT(AI_GetBlendFrames, vxActor::Event_GetBlendFrames)
EVENT(AI_AnimState, vxActor::Event_AnimState)
EVENT(AI_GetAnimState, vxActor::Event_GetAnimState)
EVENT(AI_InAnimState, vxActor::Event_InAnimState)
EVENT(AI_FinishAction, vxActor::Event_FinishAction)
EVENT(AI_AnimDone, vxActor::Event_AnimDone)
EVENT(AI_OverrideAnim, vxActor::Event_OverrideAnim)
EVENT(AI_EnableAnim, vxActor::Event_EnableAnim)
EVENT(AI_PreventPain, vxActor::Event_PreventPain)
EVENT(AI_DisablePain, vxActor::Event_DisablePain)
EVENT(AI_EnablePain, vxActor::Event_EnablePain)
EVENT(AI_GetPainAnim, vxActor::Event_GetPainAnim)
EVENT(AI_SetAnimPrefix, vxActor::Event_SetAnimPrefix)
EVENT(AI_HasAnim, vxActor::Event_HasAnim)
EVENT(AI_CheckAnim, vxActor::Event_CheckAnim)
EVENT(AI_ChooseAnim, vxActor::Event_ChooseAnim)
EVENT(AI_AnimLength, vxActor::Event_AnimLength)
EVENT(AI_AnimDistance, vxActor::Event_AnimDistance)
EVENT(AI_HasEnemies, vxActor::Event_HasEnemies)
EVENT(AI_NextEnemy, vxActor::Event_NextEnemy)
EVENT(AI_ClosestEnemyToPoint, vxActor::Event_ClosestEnemyToPoint)
EVENT(AI_SetNextState, vxActor::Event_SetNextState)
EVENT(AI_SetState, vxActor::Event_SetState)
EVENT(AI_GetState, vxActor::Event_GetState)
EVENT(AI_GetHead, vxActor::Event_GetHead)
EVENT(AI_IsOnScreen, vxActor::Event_IsOnScreen)
EVENT(AI_IsXlocked, vxActor::Event_IsXlocked)
EVENT(EV_ActorStopSound, vxActor::Event_StopSound)
END_CLASS

// Damage zones

void vxActor::SetupDamageGroups() {}

const char* vxActor::DamageGroupName(int location) const {
    return location >= 0 && location < damageGroups.Num() ? damageGroups[location].c_str() : "";
}

int vxActor::ApplyZoneDamageScale(int damage, int) const { return damage; }

// Damage and pain

void vxActor::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                     float damageScale_, int location) {
    vxAFEntity_Gibbable::Damage(inflictor, attacker, dir, damageDefName, damageScale_, location);
}

bool vxActor::Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) {
    return vxAFEntity_Gibbable::Pain(inflictor, attacker, damage, dir, location);
}

void vxActor::AllowsDamageFx(const vxDict*) {}

void vxActor::StartDamageFx(int) {}

void vxActor::StopDamageFx() {}

void vxActor::PlayFootStepSound() {}

// Ragdoll and gibs

bool vxActor::LoadAF() { return vxAFEntity_Gibbable::LoadAF(); }

bool vxActor::StartRagdoll() { return false; }

void vxActor::SpawnGibs(const vxVec3& dir, const char* damageDefName) {
    vxAFEntity_Gibbable::SpawnGibs(dir, damageDefName);
}

void vxActor::Gib(const vxVec3& dir, const char* damageDefName) { vxAFEntity_Gibbable::Gib(dir, damageDefName); }

// Events

void vxActor::Event_Footstep() {}

void vxActor::Event_EnableWalkIK() {}

void vxActor::Event_DisableWalkIK() {}

void vxActor::Event_EnableLegIK(int) {}

void vxActor::Event_DisableLegIK(int) {}

void vxActor::Event_PreventPain(float) {}

void vxActor::Event_DisablePain() { allowPain = false; }

void vxActor::Event_EnablePain() { allowPain = true; }

void vxActor::Event_GetPainAnim() { vxThread::ReturnString(painAnim.Length() ? painAnim.c_str() : "pain"); }

void vxActor::Event_GetHead() { vxThread::ReturnEntity(head.GetEntity()); }

void vxActor::Event_IsOnScreen() { vxThread::ReturnInt(onScreen ? 1 : 0); }

void vxActor::Event_IsXlocked() { vxThread::ReturnInt(xLocked ? 1 : 0); }

void vxActor::Event_StopSound(int channel, int netSync) { StopSound(channel, netSync != 0); }
