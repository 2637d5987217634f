// The actor's animation channels and anim states, its perception and view.
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/script/ScriptThread.h"

// vxAnimChannelState

vxAnimChannelState::vxAnimChannelState()
    : idleAnim(true),
      animBlendFrames(0),
      lastAnimBlendFrames(0),
      self(nullptr),
      animator(nullptr),
      thread(nullptr),
      channel(0),
      disabled(true) {}

vxAnimChannelState::~vxAnimChannelState() { delete thread; }

void vxAnimChannelState::Init(vxActor* owner, vxAnimator* anim, int animChannel) {
    self = owner;
    animator = anim;
    channel = animChannel;
}

void vxAnimChannelState::Shutdown() {
    delete thread;
    thread = nullptr;
}

void vxAnimChannelState::SetState(const char* name, int blendFrames) {
    state = name;
    animBlendFrames = lastAnimBlendFrames = blendFrames;
    disabled = false;
    idleAnim = false;
}

void vxAnimChannelState::StopAnim(int) { animBlendFrames = 0; }

void vxAnimChannelState::PlayAnim(int) { animBlendFrames = 0; }

void vxAnimChannelState::CycleAnim(int) { animBlendFrames = 0; }

void vxAnimChannelState::BecomeIdle() { idleAnim = true; }

void vxAnimChannelState::Disable() {
    disabled = true;
    idleAnim = false;
}

void vxAnimChannelState::Enable(int blendFrames) {
    if (disabled) {
        animBlendFrames = lastAnimBlendFrames = blendFrames;
        disabled = false;
    }
}

bool vxAnimChannelState::AnimDone(int) const { return false; }

vxAnimFlags vxAnimChannelState::AnimFlags() const { return vxAnimFlags(); }

bool vxAnimChannelState::UpdateState() { return !disabled; }

void vxAnimChannelState::Save(vxSaveGame*) const {}

void vxAnimChannelState::Restore(vxRestoreGame*) {}

// Anim states

void vxActor::SetAnimState(int, const char*, int) {}

const char* vxActor::GetAnimState(int) const { return ""; }

bool vxActor::InAnimState(int, const char*) const { return false; }

void vxActor::UpdateAnimStates() {
    headAnim.UpdateState();
    torsoAnim.UpdateState();
    legsAnim.UpdateState();
}

int vxActor::GetAnimByName(int, const char*) const { return 0; }

void vxActor::SyncAnimChannels(int, int, int) {}

vxAnimChannelState* vxActor::AnimStateForGroup(int animGroup) {
    switch (animGroup) {
        case ACTOR_ANIMGROUP_TORSO: return &torsoAnim;
        case ACTOR_ANIMGROUP_LEGS: return &legsAnim;
        case ACTOR_ANIMGROUP_HEAD: return &headAnim;
        default: return nullptr;
    }
}

int vxActor::PlayEventAnim(int, const char*) { return 0; }

// Perception and view

void vxActor::SetEyeHeight(float height) { eyeOffset.z = height; }

float vxActor::EyeHeight() const { return eyeOffset.z; }

vxVec3 vxActor::EyeOffset() const { return PhysicsObject()->GetGravityNormal() * -eyeOffset.z; }

vxVec3 vxActor::EyePoint() const { return PhysicsObject()->GetOrigin() + EyeOffset(); }

void vxActor::GetViewPosition(vxVec3& origin, vxMat3& axis) const {
    origin = EyePoint();
    axis = viewAxis;
}

void vxActor::GetAimPoints(const vxVec3& lastSightPos, vxVec3& headPos, vxVec3& chestPos) const {
    headPos = lastSightPos;
    chestPos = lastSightPos;
}

float vxActor::SetFov(float) { return fovDot; }

bool vxActor::PointInFov(const vxVec3&) const { return true; }

bool vxActor::CheckFov(const vxVec3&) const { return true; }

bool vxActor::CanSeeEntity(vxEntity*, bool) { return false; }

bool vxActor::PointVisible(const vxVec3&) const { return false; }

void vxActor::UpdateEyeBlink() {}

bool vxActor::HasEnemies() const { return false; }

vxActor* vxActor::ClosestEnemyToPoint(const vxVec3&) { return nullptr; }

vxActor* vxActor::HealthiestEnemy() { return nullptr; }

// Events

void vxActor::Event_EnableEyeFocus() {}

void vxActor::Event_DisableEyeFocus() {}

void vxActor::Event_StopAnim(int, int) {}

void vxActor::Event_PlayAnim(int, const char*) { vxThread::ReturnInt(0); }

void vxActor::Event_PlayCycle(int, const char*) { vxThread::ReturnInt(0); }

void vxActor::Event_IdleAnim(int, const char*) { vxThread::ReturnInt(0); }

void vxActor::Event_SetSyncedAnimWeight(int, int, float) {}

void vxActor::Event_SetBlendFrames(int, int) {}

void vxActor::Event_GetBlendFrames(int) { vxThread::ReturnInt(0); }

void vxActor::Event_AnimState(int, const char*, int) {}

void vxActor::Event_GetAnimState(int) { vxThread::ReturnString(""); }

void vxActor::Event_InAnimState(int, const char*) { vxThread::ReturnInt(0); }

void vxActor::Event_AnimDone(int, int) { vxThread::ReturnInt(0); }

void vxActor::Event_OverrideAnim(int) {}

void vxActor::Event_EnableAnim(int, int) {}

void vxActor::Event_SetAnimPrefix(const char* prefix) { animPrefix = prefix; }

void vxActor::Event_HasAnim(int, const char*) { vxThread::ReturnFloat(0.0f); }

void vxActor::Event_CheckAnim(int, const char*) {}

void vxActor::Event_ChooseAnim(int, const char*) { vxThread::ReturnString(""); }

void vxActor::Event_AnimLength(int, const char*) { vxThread::ReturnFloat(0.0f); }

void vxActor::Event_AnimDistance(int, const char*) { vxThread::ReturnFloat(0.0f); }

void vxActor::Event_HasEnemies() { vxThread::ReturnInt(0); }

void vxActor::Event_NextEnemy(vxEntity*) { vxThread::ReturnEntity(nullptr); }

void vxActor::Event_ClosestEnemyToPoint(const vxVec3*) { vxThread::ReturnEntity(nullptr); }
