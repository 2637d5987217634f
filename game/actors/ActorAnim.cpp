// The actor's anim states and anim events: the anim lookup with the actor's prefix, channel
// synchronisation (through the head entity when there is one) and the play, cycle, idle and
// override rules by which idle and disabled channels follow the others.
#include "game/GameServices.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/script/ScriptThread.h"

namespace {

// Script events name a channel and an anim; the handlers look the name up, start it on that
// channel's state and then pull along the channels that are idle. Head and body may have separate
// animators, so syncs that involve the head go through SyncAnimChannels, while torso and legs can
// sync directly on the body's animator. The leader must start its anim before the others sync,
// because a follower copies what is currently playing. An anim number is meaningful only in the
// animator it was looked up in. Answers go back to the script through vxThread.
bool PreventsIdleOverride(const vxAnimChannelState& state) { return state.AnimFlags().prevent_idle_override; }

// An anim's "prevent_idle_override" by number on an animator.
bool AnimPreventsIdleOverride(const vxAnimator* animator, int anim) {
    // A null animator or a number without an anim counts as "flag not set", so idle channels may
    // then follow.
    const vxModelAnim* modelAnim = animator ? animator->AnimByNumber(anim) : nullptr;
    return modelAnim && modelAnim->Flags().prevent_idle_override;
}

}  // namespace

// Anim states

vxAnimChannelState* vxActor::AnimStateForGroup(int animGroup) {
    // Gives null for a number outside the three groups; the events that call this turn the null
    // into an error.
    switch (animGroup) {
        case ACTOR_ANIMGROUP_TORSO: return &torsoAnim;
        case ACTOR_ANIMGROUP_LEGS: return &legsAnim;
        case ACTOR_ANIMGROUP_HEAD: return &headAnim;
        default: return nullptr;
    }
}

// Moves a group to another script state. Setting the torso or the legs also enables the other of
// the two, which ends an earlier Event_OverrideAnim on it, and allows pain and eye focus again. So
// Event_DisablePain lasts no longer than the next torso or legs state change. A head state brings
// back eye focus but leaves pain as it is.
void vxActor::SetAnimState(int animGroup, const char* statename, int blendFrames) {
    // Checked before the switch, so a mistyped state name is reported before a channel has been
    // changed.
    if (!scriptObject.GetFunction(statename)) {
        gameLocal->RaiseError("Can't find function '%s' in object '%s'", statename, scriptObject.GetTypeName());
    }
    switch (animGroup) {
        case ACTOR_ANIMGROUP_TORSO:
            torsoAnim.SetState(statename, blendFrames);
            legsAnim.Enable(blendFrames);
            allowPain = true;
            allowEyeFocus = true;
            break;
        case ACTOR_ANIMGROUP_LEGS:
            legsAnim.SetState(statename, blendFrames);
            torsoAnim.Enable(blendFrames);
            allowPain = true;
            allowEyeFocus = true;
            break;
        case ACTOR_ANIMGROUP_HEAD:
            headAnim.SetState(statename, blendFrames);
            allowEyeFocus = true;
            break;
        default: gameLocal->RaiseError("vxActor::SetAnimState: Unknown anim group");
    }
}

// The pointer leads into the channel's own state string, so copy the text if it must outlive a
// state change.
const char* vxActor::GetAnimState(int animGroup) const {
    switch (animGroup) {
        case ACTOR_ANIMGROUP_TORSO: return torsoAnim.state.c_str();
        case ACTOR_ANIMGROUP_LEGS: return legsAnim.state.c_str();
        case ACTOR_ANIMGROUP_HEAD: return headAnim.state.c_str();
        default: gameLocal->RaiseError("vxActor::GetAnimState: Unknown anim group");
    }
    return "";
}

bool vxActor::InAnimState(int animGroup, const char* statename) const {
    switch (animGroup) {
        case ACTOR_ANIMGROUP_TORSO: return torsoAnim.state == statename;
        case ACTOR_ANIMGROUP_LEGS: return legsAnim.state == statename;
        case ACTOR_ANIMGROUP_HEAD: return headAnim.state == statename;
        default: gameLocal->RaiseError("vxActor::InAnimState: Unknown anim group");
    }
    return false;
}

// The order matters when one update touches another channel: a change the head makes to the torso
// or legs is seen in the same pass, while a change the legs make to the head waits for the next
// call.
void vxActor::UpdateAnimStates() {
    headAnim.UpdateState();
    torsoAnim.UpdateState();
    legsAnim.UpdateState();
}

// Returns an anim number, or 0 for none. With the prefix "rifle" and the name "walk" it tries
// "rifle_walk" and then "walk", so a prefix needs anims of its own only where they differ from the
// plain ones. The number belongs to the animator searched: the head entity's for ANIMCHANNEL_HEAD,
// otherwise the body's.
int vxActor::GetAnimByName(int channel, const char* name) const {
    const vxAnimator* anims = &animator;
    if (channel == ANIMCHANNEL_HEAD) {
        vxAFAttachment* headEnt = head.GetEntity();
        // Without a head entity the head channel finds nothing; the body's animator is not
        // searched in its place.
        if (!headEnt) {
            return 0;
        }
        anims = headEnt->GetAnimator();
    }
    if (animPrefix.Length()) {
        char prefixed[256];
        vxStr::snPrintf(prefixed, sizeof(prefixed), "%s_%s", animPrefix.c_str(), name);
        const int anim = anims->GetAnim(prefixed);
        if (anim) {
            return anim;
        }
    }
    return anims->GetAnim(name);
}

// Makes one channel show what another is playing. While there is a head entity, head and body have
// separate animators with separate numbering, so the anim is carried across by name, and its cycle
// count and start time are copied to keep both in phase. In the remaining cases both channels
// belong to the body's animator, which syncs them itself.
void vxActor::SyncAnimChannels(int channel, int syncToChannel, int blendFrames) {
    const int blendTime = FRAME2MS(blendFrames);
    vxAFAttachment* headEnt = head.GetEntity();
    if (channel == ANIMCHANNEL_HEAD) {
        if (headEnt) {
            vxAnimator* headAnimator = headEnt->GetAnimator();
            const vxAnimBlendChannel* bodyAnim = animator.CurrentAnim(syncToChannel);
            int anim = headAnimator->GetAnim(bodyAnim->AnimFullName());
            if (!anim) {
                anim = headAnimator->GetAnim(bodyAnim->AnimName());
            }
            if (anim) {
                // Example: a body anim that started at 4000 and is joined at 4300 gives the head a
                // start time of 4000, so the head comes in 300 ms along rather than at its
                // beginning. The blend itself still counts from the present time.
                const int cycles = bodyAnim->CycleCount();
                const int startTime = bodyAnim->StartTime();
                headAnimator->PlayAnim(ANIMCHANNEL_ALL, anim, gameLocal->time, blendTime);
                // Cycle count and start time are set after PlayAnim because CurrentAnim then gives
                // the new anim; set earlier, they would land on the one being replaced.
                vxAnimBlendChannel* played = headAnimator->CurrentAnim(ANIMCHANNEL_ALL);
                played->SetCycleCount(cycles);
                played->SetStartTime(startTime);
            } else {
                // The head has no anim of either name, so it goes to its idle anim instead of
                // carrying on with an anim that no longer fits the body.
                headEnt->PlayIdleAnim(blendTime);
            }
            return;
        }
    } else if (syncToChannel == ANIMCHANNEL_HEAD) {
        if (headEnt) {
            const vxAnimBlendChannel* headAnimPlaying = headEnt->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL);
            // The head's anim number says nothing about the body's animator, hence the lookup by
            // name. GetAnimByName also tries the prefix, so the body may answer with its prefixed
            // variant of the head's anim.
            int anim = GetAnimByName(channel, headAnimPlaying->AnimFullName());
            if (!anim) {
                anim = GetAnimByName(channel, headAnimPlaying->AnimName());
            }
            // With no match the body channel keeps what it is playing; there is no idle fallback
            // in this direction.
            if (anim) {
                animator.PlayAnim(channel, anim, gameLocal->time, blendTime);
                vxAnimBlendChannel* played = animator.CurrentAnim(channel);
                played->SetCycleCount(headAnimPlaying->CycleCount());
                played->SetStartTime(headAnimPlaying->StartTime());
            }
            return;
        }
    }
    animator.SyncToChannel(channel, syncToChannel, gameLocal->time, blendTime);
}

// The shared lookup of the play, cycle and idle events. A 0 has already been reported to
// developers, and the caller still has to give the script its answer. The channel is compared with
// ANIMCHANNEL_HEAD here and with ACTOR_ANIMGROUP_HEAD in the callers, so those two constants must
// stay equal.
int vxActor::PlayEventAnim(int channel, const char* animname) {
    vxAFAttachment* headEnt = head.GetEntity();
    const int anim = channel == ANIMCHANNEL_HEAD && !headEnt ? 0 : GetAnimByName(channel, animname);
    if (!anim) {
        // Names the definition to look at for the missing anim: the one in "def_head" when the
        // head entity was searched, otherwise the actor's own.
        const char* source =
            channel == ANIMCHANNEL_HEAD && headEnt ? spawnArgs.GetString("def_head", "") : EntityDefName();
        gameLocal->DeveloperPrint("missing '%s' animation on '%s' (%s)\n", animname, name.c_str(), source);
    }
    return anim;
}

// Anim events

void vxActor::Event_StopAnim(int channel, int frames) {
    vxAnimChannelState* group = AnimStateForGroup(channel);
    if (!group) {
        // The group is used right after this without another test, so the code counts on
        // RaiseError not returning. The events below rely on the same thing.
        gameLocal->RaiseError("Unknown anim group");
    }
    group->StopAnim(frames);
}

// After a torso anim starts, the idle head and legs follow it, unless the anim keeps them.
void vxActor::SyncIdleChannelsToTorso(int anim) {
    if (AnimPreventsIdleOverride(&animator, anim)) {
        return;
    }
    // Head and legs are tested separately: a busy head does not keep idle legs from following, nor
    // the other way round.
    if (headAnim.IsIdle()) {
        // The follower takes over the leader's blend length as its own, so Event_GetBlendFrames
        // then reports that length for it.
        headAnim.animBlendFrames = torsoAnim.lastAnimBlendFrames;
        SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, torsoAnim.lastAnimBlendFrames);
    }
    if (legsAnim.IsIdle()) {
        legsAnim.animBlendFrames = torsoAnim.lastAnimBlendFrames;
        animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, gameLocal->time,
                               FRAME2MS(torsoAnim.lastAnimBlendFrames));
    }
}

// After a legs anim starts, an idle torso follows it, and an idle head with it.
void vxActor::SyncIdleChannelsToLegs(int anim) {
    // A busy torso ends the matter for the head as well: even an idle head then stays as it is and
    // does not follow the legs past the torso.
    if (AnimPreventsIdleOverride(&animator, anim) || !torsoAnim.IsIdle()) {
        return;
    }
    torsoAnim.animBlendFrames = legsAnim.lastAnimBlendFrames;
    animator.SyncToChannel(ANIMCHANNEL_TORSO, ANIMCHANNEL_LEGS, gameLocal->time,
                           FRAME2MS(legsAnim.lastAnimBlendFrames));
    if (headAnim.IsIdle()) {
        headAnim.animBlendFrames = legsAnim.lastAnimBlendFrames;
        SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_LEGS, legsAnim.lastAnimBlendFrames);
    }
}

// Starts an anim on one channel and lets idle channels follow. The script gets 1, or 0 when the
// anim is not found, in which case the channel keeps its current anim and its idle flag. The
// lookup runs before the channel number is checked, so an unknown group has to be caught on both
// paths.
void vxActor::Event_PlayAnim(int channel, const char* animname) {
    const int anim = PlayEventAnim(channel, animname);
    if (!anim) {
        if (!AnimStateForGroup(channel)) {
            gameLocal->RaiseError("Unknown anim group");
        }
        vxThread::ReturnInt(0);
        return;
    }
    switch (channel) {
        case ACTOR_ANIMGROUP_HEAD: {
            headAnim.idleAnim = false;
            // The anim number comes from the head's animator, so its flag must be read there; on
            // the body's animator the same number could be a different anim.
            const bool keepsOthers = AnimPreventsIdleOverride(headAnim.GetAnimator(), anim);
            headAnim.PlayAnim(anim);
            // The legs are reached through the torso: while the torso is busy they stay as they
            // are, even if they are idle themselves.
            if (!keepsOthers && torsoAnim.IsIdle()) {
                torsoAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                SyncAnimChannels(ANIMCHANNEL_TORSO, ANIMCHANNEL_HEAD, headAnim.lastAnimBlendFrames);
                if (legsAnim.IsIdle()) {
                    legsAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                    SyncAnimChannels(ANIMCHANNEL_LEGS, ANIMCHANNEL_HEAD, headAnim.lastAnimBlendFrames);
                }
            }
            break;
        }
        case ACTOR_ANIMGROUP_TORSO: {
            torsoAnim.idleAnim = false;
            torsoAnim.PlayAnim(anim);
            // A full body anim takes the legs along whether or not they are idle and without
            // asking for the anim's flag. The head is not synced on this path.
            if (fullBodyAnim) {
                legsAnim.animBlendFrames = torsoAnim.lastAnimBlendFrames;
                animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, gameLocal->time,
                                       FRAME2MS(torsoAnim.lastAnimBlendFrames));
            } else {
                SyncIdleChannelsToTorso(anim);
            }
            break;
        }
        case ACTOR_ANIMGROUP_LEGS: {
            legsAnim.idleAnim = false;
            legsAnim.PlayAnim(anim);
            SyncIdleChannelsToLegs(anim);
            break;
        }
        default: gameLocal->RaiseError("Unknown anim group");
    }
    vxThread::ReturnInt(1);
}

// Follows the pattern of Event_PlayAnim with CycleAnim in place of PlayAnim. Two rules differ: a
// torso cycle pays no attention to fullBodyAnim, and a head cycle needs both torso and legs idle
// before either follows.
void vxActor::Event_PlayCycle(int channel, const char* animname) {
    const int anim = PlayEventAnim(channel, animname);
    if (!anim) {
        if (!AnimStateForGroup(channel)) {
            gameLocal->RaiseError("Unknown anim group");
        }
        vxThread::ReturnInt(0);
        return;
    }
    switch (channel) {
        case ACTOR_ANIMGROUP_HEAD: {
            headAnim.idleAnim = false;
            const bool keepsOthers = AnimPreventsIdleOverride(headAnim.GetAnimator(), anim);
            headAnim.CycleAnim(anim);
            // With the torso idle and the legs busy neither follows the head here, whereas
            // Event_PlayAnim would take the torso along.
            if (!keepsOthers && torsoAnim.IsIdle() && legsAnim.IsIdle()) {
                torsoAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                SyncAnimChannels(ANIMCHANNEL_TORSO, ANIMCHANNEL_HEAD, headAnim.lastAnimBlendFrames);
                legsAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                SyncAnimChannels(ANIMCHANNEL_LEGS, ANIMCHANNEL_HEAD, headAnim.lastAnimBlendFrames);
            }
            break;
        }
        case ACTOR_ANIMGROUP_TORSO: {
            torsoAnim.idleAnim = false;
            torsoAnim.CycleAnim(anim);
            SyncIdleChannelsToTorso(anim);
            break;
        }
        case ACTOR_ANIMGROUP_LEGS: {
            legsAnim.idleAnim = false;
            legsAnim.CycleAnim(anim);
            SyncIdleChannelsToLegs(anim);
            break;
        }
        default: gameLocal->RaiseError("Unknown anim group");
    }
    vxThread::ReturnInt(1);
}

// Releases a channel. It is marked idle first; then it either joins a neighbour that is busy or
// plays the given idle anim itself, with idle neighbours following. So the named anim may be found
// and reported as 1 without being the one shown.
void vxActor::Event_IdleAnim(int channel, const char* animname) {
    const int anim = PlayEventAnim(channel, animname);
    if (!anim) {
        vxAnimChannelState* group = AnimStateForGroup(channel);
        if (!group) {
            gameLocal->RaiseError("Unknown anim group");
        }
        // The channel becomes idle even without the anim, so it can still be drawn along when
        // another channel starts something.
        group->BecomeIdle();
        vxThread::ReturnInt(0);
        return;
    }
    switch (channel) {
        case ACTOR_ANIMGROUP_HEAD:
            headAnim.BecomeIdle();
            // Asked before IsIdle, because a torso anim with this flag keeps its motion to itself:
            // the head plays its own idle anim even while the torso is busy.
            if (PreventsIdleOverride(torsoAnim)) {
                headAnim.CycleAnim(anim);
            } else if (!torsoAnim.IsIdle()) {
                // The channel that joins sets the length of the blend, so this is the head's
                // animBlendFrames and not the torso's.
                SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, headAnim.animBlendFrames);
            } else if (!legsAnim.IsIdle()) {
                // The torso is idle and the legs are not, so the legs lead, and the torso is lined
                // up with them along with the head.
                SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_LEGS, headAnim.animBlendFrames);
                torsoAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                animator.SyncToChannel(ANIMCHANNEL_TORSO, ANIMCHANNEL_LEGS, gameLocal->time,
                                       FRAME2MS(headAnim.lastAnimBlendFrames));
            } else {
                // All three channels are idle, so the head leads. Its anim must be running before
                // the two syncs, which read the head's current anim and look for the same name on
                // the body.
                headAnim.CycleAnim(anim);
                torsoAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                legsAnim.animBlendFrames = headAnim.lastAnimBlendFrames;
                SyncAnimChannels(ANIMCHANNEL_TORSO, ANIMCHANNEL_HEAD, headAnim.lastAnimBlendFrames);
                SyncAnimChannels(ANIMCHANNEL_LEGS, ANIMCHANNEL_HEAD, headAnim.lastAnimBlendFrames);
            }
            break;
        case ACTOR_ANIMGROUP_TORSO:
            torsoAnim.BecomeIdle();
            // The torso asks the legs, just as the legs ask the torso further down; the head's
            // state does not affect what the torso plays.
            if (PreventsIdleOverride(legsAnim)) {
                torsoAnim.CycleAnim(anim);
            } else if (!legsAnim.IsIdle()) {
                animator.SyncToChannel(ANIMCHANNEL_TORSO, ANIMCHANNEL_LEGS, gameLocal->time,
                                       FRAME2MS(torsoAnim.animBlendFrames));
            } else {
                torsoAnim.CycleAnim(anim);
                legsAnim.animBlendFrames = torsoAnim.lastAnimBlendFrames;
                animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, gameLocal->time,
                                       FRAME2MS(torsoAnim.lastAnimBlendFrames));
            }
            // Comes after the branches so that an idle head copies what the torso has just been
            // given, whichever branch ran.
            if (headAnim.IsIdle()) {
                SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, torsoAnim.lastAnimBlendFrames);
            }
            break;
        case ACTOR_ANIMGROUP_LEGS:
            legsAnim.BecomeIdle();
            if (PreventsIdleOverride(torsoAnim)) {
                legsAnim.CycleAnim(anim);
            } else if (!torsoAnim.IsIdle()) {
                animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, gameLocal->time,
                                       FRAME2MS(legsAnim.animBlendFrames));
            } else {
                legsAnim.CycleAnim(anim);
                torsoAnim.animBlendFrames = legsAnim.lastAnimBlendFrames;
                animator.SyncToChannel(ANIMCHANNEL_TORSO, ANIMCHANNEL_LEGS, gameLocal->time,
                                       FRAME2MS(legsAnim.lastAnimBlendFrames));
                // The head is handled in this branch alone because it is the one in which the
                // torso changes. In the other two the torso plays on, and the head has nothing new
                // to follow.
                if (headAnim.IsIdle()) {
                    SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_LEGS, legsAnim.lastAnimBlendFrames);
                }
            }
            break;
        default: gameLocal->RaiseError("Unknown anim group");
    }
    vxThread::ReturnInt(1);
}

void vxActor::Event_SetSyncedAnimWeight(int channel, int anim, float weight) {
    vxAFAttachment* headEnt = head.GetEntity();
    switch (channel) {
        case ACTOR_ANIMGROUP_HEAD:
            animator.CurrentAnim(headEnt ? ANIMCHANNEL_ALL : ANIMCHANNEL_HEAD)->SetSyncedAnimWeight(anim, weight);
            if (torsoAnim.IsIdle()) {
                animator.CurrentAnim(ANIMCHANNEL_TORSO)->SetSyncedAnimWeight(anim, weight);
                if (legsAnim.IsIdle()) {
                    animator.CurrentAnim(ANIMCHANNEL_LEGS)->SetSyncedAnimWeight(anim, weight);
                }
            }
            break;
        case ACTOR_ANIMGROUP_TORSO:
            animator.CurrentAnim(ANIMCHANNEL_TORSO)->SetSyncedAnimWeight(anim, weight);
            if (legsAnim.IsIdle()) {
                animator.CurrentAnim(ANIMCHANNEL_LEGS)->SetSyncedAnimWeight(anim, weight);
            }
            if (headEnt && headAnim.IsIdle()) {
                animator.CurrentAnim(ANIMCHANNEL_ALL)->SetSyncedAnimWeight(anim, weight);
            }
            break;
        case ACTOR_ANIMGROUP_LEGS:
            animator.CurrentAnim(ANIMCHANNEL_LEGS)->SetSyncedAnimWeight(anim, weight);
            // The weight goes on to idle followers so that they mix the synced anims as their
            // leader does. As with SyncIdleChannelsToLegs, the way from legs to head leads through
            // an idle torso; with a busy torso the weight stays on the legs.
            if (torsoAnim.IsIdle()) {
                animator.CurrentAnim(ANIMCHANNEL_TORSO)->SetSyncedAnimWeight(anim, weight);
                if (headEnt && headAnim.IsIdle()) {
                    animator.CurrentAnim(ANIMCHANNEL_ALL)->SetSyncedAnimWeight(anim, weight);
                }
            }
            break;
        default: gameLocal->RaiseError("Unknown anim group");
    }
}

void vxActor::Event_SetBlendFrames(int channel, int blendFrames) {
    vxAnimChannelState* group = AnimStateForGroup(channel);
    if (!group) {
        gameLocal->RaiseError("Unknown anim group");
    }
    // Both fields are set because the rules above read both: animBlendFrames when a channel joins
    // another on becoming idle, lastAnimBlendFrames when it leads others.
    group->animBlendFrames = blendFrames;
    group->lastAnimBlendFrames = blendFrames;
}

void vxActor::Event_GetBlendFrames(int channel) {
    vxAnimChannelState* group = AnimStateForGroup(channel);
    if (!group) {
        gameLocal->RaiseError("Unknown anim group");
    }
    vxThread::ReturnInt(group->animBlendFrames);
}

void vxActor::Event_AnimState(int channel, const char* statename, int blendFrames) {
    SetAnimState(channel, statename, blendFrames);
}

void vxActor::Event_GetAnimState(int channel) { vxThread::ReturnString(GetAnimState(channel)); }

void vxActor::Event_InAnimState(int channel, const char* statename) {
    vxThread::ReturnInt(InAnimState(channel, statename) ? 1 : 0);
}

void vxActor::Event_AnimDone(int channel, int blendFrames) {
    vxAnimChannelState* group = AnimStateForGroup(channel);
    if (!group) {
        gameLocal->RaiseError("Unknown anim group");
    }
    vxThread::ReturnInt(group->AnimDone(blendFrames) ? 1 : 0);
}

// Switches a channel off and makes it follow another, without looking at the
// "prevent_idle_override" flag that the play and idle rules respect. The blend length comes from
// the channel that leads. Event_EnableAnim ends the override.
void vxActor::Event_OverrideAnim(int channel) {
    switch (channel) {
        case ACTOR_ANIMGROUP_HEAD:
            headAnim.Disable();
            // An idle torso is itself a follower, so the head is tied to the legs directly.
            if (torsoAnim.IsIdle()) {
                SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_LEGS, legsAnim.lastAnimBlendFrames);
            } else {
                SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, torsoAnim.lastAnimBlendFrames);
            }
            break;
        case ACTOR_ANIMGROUP_TORSO:
            torsoAnim.Disable();
            animator.SyncToChannel(ANIMCHANNEL_TORSO, ANIMCHANNEL_LEGS, gameLocal->time,
                                   FRAME2MS(legsAnim.lastAnimBlendFrames));
            // The torso must already have joined the legs here; otherwise the head would copy the
            // anim that the torso is just giving up.
            if (headAnim.IsIdle()) {
                SyncAnimChannels(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, torsoAnim.lastAnimBlendFrames);
            }
            break;
        case ACTOR_ANIMGROUP_LEGS:
            legsAnim.Disable();
            animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, gameLocal->time,
                                   FRAME2MS(torsoAnim.lastAnimBlendFrames));
            break;
        default: gameLocal->RaiseError("Unknown anim group");
    }
}

void vxActor::Event_EnableAnim(int channel, int blendFrames) {
    vxAnimChannelState* group = AnimStateForGroup(channel);
    if (!group) {
        gameLocal->RaiseError("Unknown anim group");
    }
    group->Enable(blendFrames);
}

// Takes effect from the next lookup on, pain anims included; what is already playing continues. An
// empty prefix turns the prefixed attempt off.
void vxActor::Event_SetAnimPrefix(const char* prefix) { animPrefix = prefix; }

void vxActor::Event_HasAnim(int channel, const char* animname) {
    // Sent as a float because the event is declared with the return type 'f', although the answer
    // is a plain yes or no.
    vxThread::ReturnFloat(GetAnimByName(channel, animname) ? 1.0f : 0.0f);
}

// Raises an error where Event_HasAnim would answer 0. With a prefix set the message shows the
// prefixed name, although the lookup tried the plain one too.
void vxActor::Event_CheckAnim(int channel, const char* animname) {
    if (channel == ANIMCHANNEL_HEAD && !head.GetEntity()) {
        if (animPrefix.Length()) {
            gameLocal->RaiseError("Can't find anim '%s_%s' for '%s'", animPrefix.c_str(), animname, name.c_str());
        }
        gameLocal->RaiseError("Can't find anim '%s' for '%s'", animname, name.c_str());
    }
    if (!GetAnimByName(channel, animname)) {
        if (animPrefix.Length()) {
            gameLocal->RaiseError("Can't find anim '%s_%s' for '%s'", animPrefix.c_str(), animname, name.c_str());
        }
        gameLocal->RaiseError("Can't find anim '%s' for '%s'", animname, name.c_str());
    }
}

void vxActor::Event_ChooseAnim(int channel, const char* animname) {
    const int anim = GetAnimByName(channel, animname);
    if (!anim) {
        vxThread::ReturnString("");
        return;
    }
    vxAFAttachment* headEnt = head.GetEntity();
    // Repeats the choice of animator made in GetAnimByName, since the number is valid in that
    // animator alone. A head anim that was found implies a head entity.
    const vxAnimator* anims = channel == ANIMCHANNEL_HEAD && headEnt ? headEnt->GetAnimator() : &animator;
    vxThread::ReturnString(anims->AnimFullName(anim));
}

void vxActor::Event_AnimLength(int channel, const char* animname) {
    const int anim = GetAnimByName(channel, animname);
    if (!anim) {
        vxThread::ReturnFloat(0.0f);
        return;
    }
    vxAFAttachment* headEnt = head.GetEntity();
    const vxAnimator* anims = channel == ANIMCHANNEL_HEAD && headEnt ? headEnt->GetAnimator() : &animator;
    // Milliseconds become seconds for the script: 1500 gives 1.5.
    vxThread::ReturnFloat(static_cast<float>(anims->AnimLength(anim)) * 0.001f);
}

void vxActor::Event_AnimDistance(int channel, const char* animname) {
    const int anim = GetAnimByName(channel, animname);
    if (!anim) {
        vxThread::ReturnFloat(0.0f);
        return;
    }
    vxAFAttachment* headEnt = head.GetEntity();
    const vxAnimator* anims = channel == ANIMCHANNEL_HEAD && headEnt ? headEnt->GetAnimator() : &animator;
    // The length of the whole move as one vector, height included: a total move of (30, 40, 0)
    // gives 50.
    vxThread::ReturnFloat(anims->AnimTotalMoveDelta(anim).Length());
}
