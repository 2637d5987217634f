// Test access to an actor's members, for the actor tests of every part.
#ifndef VX_TESTS_GAME_ACTORS_ACTORTESTACCESS_H
#define VX_TESTS_GAME_ACTORS_ACTORTESTACCESS_H

#include "game/actors/Actor.h"

// Hands the actor tests an actor's non-public members through static forwarders, so no object of
// this class is needed. Plain values come back as copies. Const references let a test look without
// changing, while those taken from a non-const actor are writable and change the actor itself. The
// remaining methods either drop what the actor holds on to or call its event handlers directly.
class vxActorTestAccess {
public:
    static float FovDot(const vxActor& a) { return a.fovDot; }
    static int PainDelay(const vxActor& a) { return a.painDelay; }
    static int PainThreshold(const vxActor& a) { return a.painThreshold; }
    static bool UpdateXLock(const vxActor& a) { return a.updateXLock; }
    static const vxVec3& EyeOffset(const vxActor& a) { return a.eyeOffset; }
    static const vxVec3& ModelOffset(const vxActor& a) { return a.modelOffset; }
    static int BlinkAnim(const vxActor& a) { return a.blinkAnim; }
    static int BlinkMin(const vxActor& a) { return a.blinkMin; }
    static int BlinkMax(const vxActor& a) { return a.blinkMax; }
    static int LeftEyeJoint(const vxActor& a) { return a.leftEyeJoint; }
    static int SoundJoint(const vxActor& a) { return a.soundJoint; }
    static bool UseCombatBBox(const vxActor& a) { return a.useCombatBBox; }
    // The list itself, not a snapshot: a reference kept by a test shows later changes and must not
    // outlive the actor.
    static const vxList<vxCopyJoint>& CopyJoints(const vxActor& a) { return a.copyJoints; }
    static const vxList<vxActorAttachment>& Attachments(const vxActor& a) { return a.attachments; }
    // Writable from here on: assigning through the result sets the actor's own member, with none
    // of the actor's code run in between.
    static vxAnimChannelState& HeadAnim(vxActor& a) { return a.headAnim; }
    static vxAnimChannelState& TorsoAnim(vxActor& a) { return a.torsoAnim; }
    static vxAnimChannelState& LegsAnim(vxActor& a) { return a.legsAnim; }
    static vxStr& PendingAction(vxActor& a) { return a.pendingAction; }
    static vxStr& AnimPrefix(vxActor& a) { return a.animPrefix; }
    static vxStr& PainAnim(vxActor& a) { return a.painAnim; }
    static int& PainTime(vxActor& a) { return a.painTime; }
    static int& BlinkTime(vxActor& a) { return a.blinkTime; }
    static bool& AllowPain(vxActor& a) { return a.allowPain; }
    static bool& AllowEyeFocus(vxActor& a) { return a.allowEyeFocus; }
    static vxList<vxStr>& DamageGroups(vxActor& a) { return a.damageGroups; }
    static vxList<float>& DamageScale(vxActor& a) { return a.damageScale; }
    // Lets go of the head and the attachments without removing them.
    static void ForgetEntities(vxActor& a) {
        a.head.SetSpawnId(0);
        // A reference taken earlier from Attachments now shows an empty list, since it names this
        // same member.
        a.attachments.Clear();
    }
    // Drops the script thread without deleting it, for a thread the test deletes itself.
    static void ForgetScriptThread(vxActor& a) { a.scriptThread = nullptr; }
    // The handler runs at once, inside this call, so a test can check its effect on the next line.
    static void Event_SetState(vxActor& a, const char* name) { a.Event_SetState(name); }
    static void Event_SetNextState(vxActor& a, const char* name) { a.Event_SetNextState(name); }
    static void Event_FinishAction(vxActor& a, const char* name) { a.Event_FinishAction(name); }
};

#endif
