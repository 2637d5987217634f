// vxAnimChannelState: one of an actor's driven channels, its state thread and its blends.
#include "game/actors/AnimState.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/script/ScriptThread.h"

namespace {

// Runs one script function at a time on a manually driven thread and turns play requests into
// animator calls with a blend. Init binds owner, animator and thread before SetState can choose a
// function; UpdateState then executes it, and the next play or cycle request uses up the stored
// blend. The disabled flag decides whether the thread runs, and Enable restarts the remembered
// state.
bool DebuggingScriptOf(const vxEntity* ent) { return ent->entityNumber == ai_debugScript.GetInteger(); }

}  // namespace

vxAnimChannelState::vxAnimChannelState()
    : idleAnim(true),
      animBlendFrames(0),
      lastAnimBlendFrames(0),
      self(nullptr),
      animator(nullptr),
      thread(nullptr),
      channel(0),
      disabled(true) {}

// Shutdown leaves a null thread behind, so destruction after it deletes nothing twice.
vxAnimChannelState::~vxAnimChannelState() { delete thread; }

void vxAnimChannelState::Init(vxActor* owner, vxAnimator* anim, int animChannel) {
    self = owner;
    animator = anim;
    channel = animChannel;
    // A second Init keeps the existing thread and only ends what it was running. The disabled flag
    // is untouched, so a new channel stays idle until SetState or Enable.
    if (!thread) {
        thread = new vxThread();
        thread->ManualDelete();
    }
    thread->EndThread();
    thread->TakeManualControl();
}

void vxAnimChannelState::Shutdown() {
    delete thread;
    thread = nullptr;
}

void vxAnimChannelState::SetState(const char* name, int blendFrames) {
    // Init gives the owner and the thread; a restored record may lack them.
    if (!self || !thread) {
        gameLocal->RaiseError("Anim state '%s' on a channel that was never set up", name);
    }
    const vxScriptFunction* func = self->scriptObject.GetFunction(name);
    if (!func) {
        gameLocal->RaiseError("Can't find function '%s' in object '%s'", name, self->scriptObject.GetTypeName());
    }
    state = name;
    // animBlendFrames is spent by the next play, cycle or stop; lastAnimBlendFrames keeps the
    // value afterwards.
    animBlendFrames = lastAnimBlendFrames = blendFrames;
    disabled = false;
    idleAnim = false;
    // This only readies the function from its start; its code runs when UpdateState executes the
    // thread.
    thread->CallFunction(self, func, true);
    if (DebuggingScriptOf(self)) {
        gameLocal->Print("%d: %s: Animstate: %s\n", gameLocal->time, self->Name(), state.c_str());
    }
}

void vxAnimChannelState::StopAnim(int frames) {
    animBlendFrames = 0;
    if (!animator) {
        return;
    }
    animator->Clear(channel, gameLocal->time, FRAME2MS(frames));
}

void vxAnimChannelState::PlayAnim(int anim) {
    if (anim && animator) {
        animator->PlayAnim(channel, anim, gameLocal->time, FRAME2MS(animBlendFrames));
    }
    // Cleared even when nothing was played. After SetState with 4 frames, the first PlayAnim
    // blends over 4 and a second one over 0, unless a new blend is set between them.
    animBlendFrames = 0;
}

void vxAnimChannelState::CycleAnim(int anim) {
    if (anim && animator) {
        animator->CycleAnim(channel, anim, gameLocal->time, FRAME2MS(animBlendFrames));
    }
    animBlendFrames = 0;
}

// Only raises a flag; the thread keeps running. SetState and Disable lower it again.
void vxAnimChannelState::BecomeIdle() { idleAnim = true; }

void vxAnimChannelState::Disable() {
    // The state name and thread are kept, which is what lets Enable start the state again.
    disabled = true;
    idleAnim = false;
}

void vxAnimChannelState::Enable(int blendFrames) {
    // On a channel already enabled the call does nothing, and its blendFrames are ignored.
    if (disabled) {
        animBlendFrames = lastAnimBlendFrames = blendFrames;
        disabled = false;
        if (state.Length()) {
            // The state begins again from the top of its function and does not resume where
            // Disable left it.
            SetState(state.c_str(), blendFrames);
        }
    }
}

bool vxAnimChannelState::AnimDone(int blendFrames) const {
    if (!animator) {
        return false;
    }
    const int endTime = animator->CurrentAnim(channel)->EndTime();
    // A negative end time marks an animation without an end, so it never reports done.
    if (endTime < 0) {
        return false;
    }
    // Reports done early enough to blend out: with an end at 5000 and a blend worth 60 ms, it is
    // true from 4940 on.
    return gameLocal->time >= endTime - FRAME2MS(blendFrames);
}

vxAnimFlags vxAnimChannelState::AnimFlags() const {
    vxAnimFlags none = vxAnimFlags();
    if (disabled || !animator) {
        return none;
    }
    const vxAnimBlendChannel* current = animator->CurrentAnim(channel);
    const int endTime = current->EndTime();
    // An animation ending exactly now already counts as over, while a negative end time still
    // yields its flags.
    if (endTime >= 0 && endTime <= gameLocal->time) {
        return none;
    }
    const vxModelAnim* anim = animator->AnimByNumber(current->AnimNum());
    return anim ? anim->Flags() : none;
}

// The result tells whether the thread was executed, not whether the state changed.
bool vxAnimChannelState::UpdateState() {
    if (disabled || !thread || !self) {
        return false;
    }
    thread->GetInterpreter().debugOutput = DebuggingScriptOf(self);
    thread->Execute();
    return true;
}

void vxAnimChannelState::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(self);
    // The animator is saved through its entity, and Restore asks that entity for the animator
    // again.
    savefile->WriteObject(animator ? animator->GetEntity() : nullptr);
    savefile->WriteObject(thread);
    savefile->WriteString(state.c_str());
    savefile->WriteInt(animBlendFrames);
    savefile->WriteInt(lastAnimBlendFrames);
    savefile->WriteInt(channel);
    savefile->WriteBool(idleAnim);
    savefile->WriteBool(disabled);
}

void vxAnimChannelState::Restore(vxRestoreGame* savefile) {
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // The type is checked before the downcast, as the saved object could be of another class. Null
    // is allowed and leaves the channel without an owner.
    if (obj && !obj->IsOfClass(vxActor::Type)) {
        savefile->Error("vxAnimChannelState::Restore: owner is a '%s', not an actor", obj->GetType()->classname);
    }
    self = static_cast<vxActor*>(obj);
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("vxAnimChannelState::Restore: animated entity is a '%s'", obj->GetType()->classname);
    }
    vxEntity* animEnt = static_cast<vxEntity*>(obj);
    animator = animEnt ? animEnt->GetAnimator() : nullptr;
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxThread::Type)) {
        savefile->Error("vxAnimChannelState::Restore: thread is a '%s'", obj->GetType()->classname);
    }
    // The object table owns what it restored; the old thread is ours to free.
    vxThread* restored = static_cast<vxThread*>(obj);
    // If the table handed back the very thread held here, deleting it would leave a dangling
    // pointer.
    if (thread != restored) {
        delete thread;
    }
    thread = restored;
    // From here on the reads must follow the order of the writes in Save, or later fields take the
    // wrong values.
    savefile->ReadString(state);
    savefile->ReadInt(animBlendFrames);
    savefile->ReadInt(lastAnimBlendFrames);
    savefile->ReadInt(channel);
    // Valid channels run from 0 to ANIM_NumAnimChannels - 1; the number is later passed to the
    // animator unchecked.
    if (channel < 0 || channel >= ANIM_NumAnimChannels) {
        savefile->Error("vxAnimChannelState::Restore: channel %d out of range", channel);
    }
    savefile->ReadBool(idleAnim);
    savefile->ReadBool(disabled);
}
