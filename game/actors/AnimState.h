// vxAnimChannelState, one of an actor's three driven animation channels (torso, legs, head): a
// script thread running the channel's anim-state function, the blend the next anim on the
// channel takes, and whether the channel is idle or disabled. Idle and disabled channels follow
// the anims the others play.
#ifndef VX_GAME_ACTORS_ANIMSTATE_H
#define VX_GAME_ACTORS_ANIMSTATE_H

#include "core/lib/Str.h"
#include "game/anim/Anim.h"

class vxActor;
class vxAnimator;
class vxRestoreGame;
class vxSaveGame;
class vxThread;

class vxAnimChannelState {
public:
    vxAnimChannelState();
    ~vxAnimChannelState();

    vxAnimChannelState(const vxAnimChannelState&) = delete;
    vxAnimChannelState& operator=(const vxAnimChannelState&) = delete;

    // Binds the state to its owner, animator and channel; makes the thread on the first call
    // and stops whatever it runs, under the owner's control.
    void Init(vxActor* owner, vxAnimator* anim, int animChannel);
    // Deletes the thread; the state keeps its other members.
    void Shutdown();
    // Starts the owner's script function of that name on the thread and enables the channel;
    // a name the script object lacks is the game error "Can't find function '%s' in object '%s'".
    void SetState(const char* name, int blendFrames);
    void StopAnim(int frames);
    void PlayAnim(int anim);
    void CycleAnim(int anim);
    void BecomeIdle();
    void Disable();
    // Only while disabled: restarts the last state with that blend.
    void Enable(int blendFrames);
    bool IsDisabled() const { return disabled; }
    bool IsIdle() const { return disabled || idleAnim; }
    // Whether the channel's anim ends within the blend; never for a looping anim.
    bool AnimDone(int blendFrames) const;
    // The flags of the anim playing on the channel; none while disabled or after its end.
    vxAnimFlags AnimFlags() const;
    // Runs the thread until it waits or ends; false while disabled.
    bool UpdateState();

    vxThread* GetThread() const { return thread; }
    // After a failed load the thread is the load's, not the state's.
    void ForgetThread() { thread = nullptr; }
    vxActor* Owner() const { return self; }
    vxAnimator* GetAnimator() const { return animator; }
    int Channel() const { return channel; }

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool idleAnim;
    vxStr state;
    int animBlendFrames;
    int lastAnimBlendFrames;  // followers blend over this

private:
    vxActor* self;
    vxAnimator* animator;
    vxThread* thread;  // owned
    int channel;
    bool disabled;
};

#endif
