// The animated prop: its spawn, the single and numbered anim scripts, the ragdoll start, the
// projectiles it fires between two joints, footsteps and the sound joint. Its class record
// stands in the miscellaneous classes' table.
#include "game/entities/Animated.h"

#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

// Runs a map prop through anims named by its spawn arguments. Spawn looks up the first anim and
// sets the opening pose; an activation then either steps the numbered sequence through
// PlayNextAnim or raises the start event once for a single anim. CycleAnim posts a done event for
// the end of the cycles, and its handler removes the prop, advances or re-arms it, then fires the
// targets. The missile event works apart from this: it stores its names in the spawn arguments and
// re-posts an update event until the shots run out.
const vxEventDef EV_Footstep("footstep");
const vxEventDef EV_FootstepLeft("leftFoot");
const vxEventDef EV_FootstepRight("rightFoot");

namespace {

const int FOOTSTEP_CHANNEL = 3;
const int MISSILE_CHANNEL = 6;

}  // namespace

vxAnimated::vxAnimated() : numAnims(0), currentAnimIndex(0), anim(0), blendFrames(0), soundJoint(-1), activated(false) {
    hitModel = nullptr;
}

vxAnimated::~vxAnimated() {
    delete hitModel;
    // The pointer is inherited, and base destructors run after this one, so it must not keep the
    // freed address.
    hitModel = nullptr;
}

const char* vxAnimated::OriginText() const { return PhysicsObject()->GetOrigin().ToString(0); }

// Returns false both when there is no model definition and when the definition does not list the
// anim as lacking. Callers in Spawn take false as a reason to raise an error, and true as leave to
// go on with anim 0.
bool vxAnimated::WarnLackingAnim(const char* animName) const {
    const vxDeclModelDef* def = animator.ModelDef();
    if (def == nullptr || !def->LacksAnim(animName)) {
        return false;
    }
    gameLocal->PrintWarning("vxAnimated '%s' at (%s): anim '%s' did not load; it stays in its pose", name.c_str(),
                            OriginText(), animName);
    return true;
}

void vxAnimated::Spawn() {
    const char* soundBone = spawnArgs.GetString("sound_bone", "origin");
    soundJoint = animator.GetJointHandle(soundBone);
    if (soundJoint < 0) {
        // Any negative handle becomes exactly -1, the one value ComputeSoundOrigin tests for and
        // the lowest one Restore accepts.
        soundJoint = -1;
        gameLocal->PrintWarning("vxAnimated '%s' at (%s): cannot find joint '%s' for sound playback", name.c_str(),
                                OriginText(), soundBone);
    }

    LoadAF();

    if (spawnArgs.GetBool("combatModel", "0")) {
        SetHitModel();
    }
    if (spawnArgs.GetBool("takeDamage", "0")) {
        entityFlags.takedamage = true;
    }

    currentAnimIndex = 0;
    blendFrames = 0;
    numAnims = spawnArgs.GetInt("num_anims", "0");
    blendFrames = spawnArgs.GetInt("blend_in", "0");

    // For a sequence this only checks and poses anim1. currentAnimIndex stays 0, so the first
    // PlayNextAnim still starts with anim1.
    const char* animName = numAnims ? spawnArgs.GetString("anim1", "") : spawnArgs.GetString("anim", "");
    if (!animName[0]) {
        anim = 0;
    } else {
        anim = animator.GetAnim(animName);
        if (!anim && !WarnLackingAnim(animName)) {
            gameLocal->RaiseError("vxAnimated '%s' at (%s): cannot find anim '%s'", name.c_str(), OriginText(),
                                  animName);
        }
    }

    const vxKeyValue* startAnimKey = spawnArgs.FindKey("start_anim");
    // The cases are exclusive: "hide" wins over "start_anim", which wins over the still pose. Only
    // the start anim case keeps the blend of a single anim, as there is a moving anim to blend out
    // of; the other two zero it. A sequence keeps its blend in each case.
    if (spawnArgs.GetBool("hide", "0")) {
        Hide();
        if (!numAnims) {
            blendFrames = 0;
        }
    } else if (startAnimKey) {
        const char* startAnim = startAnimKey->GetValue().c_str();
        const int start = animator.GetAnim(startAnim);
        if (start) {
            animator.CycleAnim(ANIMCHANNEL_ALL, start, gameLocal->time, 0);
        } else if (!WarnLackingAnim(startAnim)) {
            gameLocal->RaiseError("vxAnimated '%s' at (%s): cannot find anim '%s'", name.c_str(), OriginText(),
                                  startAnim);
        }
    } else if (anim) {
        // Shows the anim's first pose until it plays.
        animator.SetFrame(ANIMCHANNEL_ALL, anim, 1, gameLocal->time, 0);
        if (!numAnims) {
            blendFrames = 0;
        }
    }

    const float wait = spawnArgs.GetFloat("wait", "-1");
    // The default of -1 means no timed start, while 0 is a valid wait. The prop passes itself as
    // activator, so its targets later see it as the one who set it off.
    if (wait >= 0.0f) {
        PostEventAfterSec1(&EV_Activate, wait, vxEventArg(static_cast<vxEntity*>(this)));
    }
}

// Restore reads these fields in this same order, so a change here needs the matching change there.
void vxAnimated::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(currentAnimIndex);
    savefile->WriteInt(numAnims);
    savefile->WriteInt(anim);
    savefile->WriteInt(blendFrames);
    savefile->WriteJoint(soundJoint);
    savefile->WriteInt(activator.GetSpawnId());
    savefile->WriteBool(activated);
}

void vxAnimated::Restore(vxRestoreGame* savefile) {
    int activatorId;
    savefile->ReadInt(currentAnimIndex);
    savefile->ReadInt(numAnims);
    savefile->ReadInt(anim);
    savefile->ReadInt(blendFrames);
    savefile->ReadJoint(soundJoint);
    savefile->ReadInt(activatorId);
    savefile->ReadBool(activated);
    activator.SetSpawnId(activatorId);

    // What the record names must exist in the model the animator restored.
    const vxDeclModelDef* def = animator.ModelDef();
    const int numJoints = def ? def->NumJoints() : 0;
    if (soundJoint < -1 || soundJoint >= numJoints) {
        savefile->Error("vxAnimated::Restore: sound joint %d is not one of the model's %d joints", soundJoint,
                        numJoints);
    }
    // Anim 0 stands for no anim and passes even with a model that has none. Otherwise the number
    // must lie below NumAnims: with 5, the values 1 to 4 pass.
    if (anim < 0 || (anim > 0 && anim >= animator.NumAnims())) {
        savefile->Error("vxAnimated::Restore: anim %d is not one of the model's %d anims", anim, animator.NumAnims());
    }
    // currentAnimIndex may equal numAnims, since it is raised before an anim plays: while the last
    // of 3 anims runs it is already 3.
    if (numAnims < 0 || currentAnimIndex < 0 || currentAnimIndex > numAnims) {
        savefile->Error("vxAnimated::Restore: anim %d of %d", currentAnimIndex, numAnims);
    }
}

bool vxAnimated::ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) {
    if (soundJoint == -1 || !animator.GetJointTransform(soundJoint, gameLocal->time, origin, axis)) {
        // No joint: the model origin.
        origin.Zero();
    }
    // Only the position comes from the joint. The joint's own axis is overwritten by the model's,
    // and the result is true even without a joint.
    axis = renderEntity.axis;
    return true;
}

bool vxAnimated::LoadAF() {
    const vxKeyValue* ragdoll = spawnArgs.FindKey("ragdoll");
    if (!ragdoll) {
        return false;
    }
    af.SetAnimator(GetAnimator());
    return af.Load(this, ragdoll->GetValue().c_str());
}

void vxAnimated::DebugAnimPrint(const char* what) const {
    if (g_debugCinematic.GetBool()) {
        gameLocal->Print("%d: '%s' %s anim '%s'\n", gameLocal->frameNum, name.c_str(), what,
                         anim ? animator.AnimName(anim) : "");
    }
}

// Plays the member anim, so callers set it and make sure it is not 0 first. The cycle count is set
// before the duration is asked for, because the done event must wait for all the cycles.
void vxAnimated::CycleAnim(int cycles, int index) {
    animator.CycleAnim(ANIMCHANNEL_ALL, anim, gameLocal->time, FRAME2MS(blendFrames));
    vxAnimBlendChannel* current = animator.CurrentAnim(ANIMCHANNEL_ALL);
    current->SetCycleCount(cycles);
    const int length = current->PlayDuration();
    // A negative duration posts no done event, so nothing advances, removes or re-arms the prop
    // and no targets fire for that anim.
    if (length >= 0) {
        PostEventAfterMs1(&EV_AnimDone, length, vxEventArg(index));
    }
}

void vxAnimated::Refresh() {
    // The parameter takes the negated time in seconds, 2500 ms giving -2.5, so that a material
    // adding it to the clock counts from zero at this moment.
    renderEntity.shaderParms[4] = -(gameLocal->time * 0.001f);
    animator.ForceUpdate();
    UpdateAnimation();
    RefreshVisuals();
    Present();
}

// Each call plays one step of the sequence. With 2 anims, the first call plays anim1, the second
// anim2, and the third hides the prop. Without "remove" that third call also resets the index, so
// a fourth shows the prop and begins at anim1 again.
void vxAnimated::PlayNextAnim() {
    if (currentAnimIndex >= numAnims) {
        Hide();
        if (spawnArgs.GetBool("remove", "0")) {
            PostEventAfterMs(&EV_ImmediateRemove, 0);
        } else {
            currentAnimIndex = 0;
        }
        return;
    }

    Show();
    currentAnimIndex++;
    char key[32];
    vxStr::snPrintf(key, sizeof(key), "anim%d", currentAnimIndex);
    const char* animName = spawnArgs.GetString(key, "");
    // A gap in the numbering blends the channels out and posts no done event, so the sequence
    // rests here until the next activation, which goes on with the following number.
    if (!animName[0]) {
        anim = 0;
        animator.ClearAllChannels(gameLocal->time, FRAME2MS(blendFrames));
        return;
    }
    anim = animator.GetAnim(animName);
    if (!anim) {
        gameLocal->PrintWarning("missing anim '%s' on %s", animName, name.c_str());
        return;
    }
    DebugAnimPrint("start");

    int cycles = spawnArgs.GetInt("cycle", "1");
    // The last anim may loop for good; -1 replaces the "cycle" count for it alone.
    if (currentAnimIndex == numAnims && spawnArgs.GetBool("loop_last_anim", "0")) {
        cycles = -1;
    }
    CycleAnim(cycles, currentAnimIndex);
    Refresh();
}

void vxAnimated::Event_Activate(vxEntity* activatedBy) {
    if (numAnims) {
        PlayNextAnim();
        activator = activatedBy;
        return;
    }
    // A single anim ignores further activations until Event_AnimDone clears the flag. A sequence
    // has no such latch: each activation moves it on a step.
    if (activated) {
        return;
    }
    activated = true;
    activator = activatedBy;
    ProcessEventNow(&EV_StartSpring);
}

void vxAnimated::Event_Start() {
    Show();
    if (numAnims) {
        PlayNextAnim();
        return;
    }
    if (anim) {
        DebugAnimPrint("start");
        // The index 1 is above the numAnims of 0 that a single anim has, so Event_AnimDone treats
        // its end as the end of the script and "remove" applies.
        CycleAnim(spawnArgs.GetInt("cycle", "1"), 1);
    }
    Refresh();
}

void vxAnimated::Event_AnimDone(int animIndex) {
    DebugAnimPrint("end");
    // In a sequence of 3, only index 3 meets this test; 1 and 2 fall through to the advance. The
    // removal is posted rather than done here, so the prop still exists when the targets fire
    // below.
    if (animIndex >= numAnims && spawnArgs.GetBool("remove", "0")) {
        Hide();
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    } else if (spawnArgs.GetBool("auto_advance", "0")) {
        PlayNextAnim();
    } else {
        activated = false;
    }
    ActivateTargets(activator.GetEntity());
}

void vxAnimated::Event_StartRagdoll() {
    if (!af.IsLoaded() || af.IsActive()) {
        return;
    }
    // The prop's own clip goes off before the figure takes over from the current pose. The guard
    // above keeps a second call from restarting an active figure.
    PhysicsObject()->DisableClip();
    af.StartFromCurrentPose(spawnArgs.GetInt("velocityTime", "0"));
}

void vxAnimated::Event_Footstep() { PlaySoundByKey("snd_footstep", FOOTSTEP_CHANNEL, 0, false, nullptr); }

void vxAnimated::Event_LaunchMissiles(const char* projectileName, const char* sound, const char* launchJoint,
                                      const char* targetJoint, int numShots, float frameDelay) {
    if (!gameLocal->FindEntityDefDict(projectileName, false)) {
        gameLocal->PrintWarning("vxAnimated '%s' at (%s): unknown projectile '%s'", name.c_str(), OriginText(),
                                projectileName);
        return;
    }
    const int launch = animator.GetJointHandle(launchJoint);
    if (launch < 0) {
        gameLocal->PrintWarning("vxAnimated '%s' at (%s): unknown launch joint '%s'", name.c_str(), OriginText(),
                                launchJoint);
        gameLocal->RaiseError("Unknown joint '%s'", launchJoint);
    }
    int target = animator.GetJointHandle(targetJoint);
    if (target < 0) {
        // Unlike the launch joint, a missing target joint does not stop the volley; -1 travels on
        // with the event.
        target = -1;
        gameLocal->PrintWarning("vxAnimated '%s' at (%s): unknown target joint '%s'", name.c_str(), OriginText(),
                                targetJoint);
    }
    // The update event carries four integers, so the projectile's name is kept in the spawn
    // arguments, where each shot reads it again.
    spawnArgs.Set("projectilename", projectileName);
    spawnArgs.Set("missilesound", sound);

    // A new call replaces a volley still under way instead of mixing with it. The count passed on
    // is what remains after the first shot: 3 shots run the update with 2, 1 and 0. The delay is
    // cut to whole frames, 2.9 becoming 2.
    CancelEvents(&EV_LaunchMissilesUpdate);
    ProcessEventNow4(&EV_LaunchMissilesUpdate, vxEventArg(launch), vxEventArg(target), vxEventArg(numShots - 1),
                     vxEventArg(static_cast<int>(frameDelay)));
}

void vxAnimated::Event_LaunchMissilesInternal(int launchJoint, int targetJoint, int numShots, int frameDelay) {
    const char* projectileName = spawnArgs.GetString("projectilename", "");
    if (!gameLocal->FindEntityDefDict(projectileName, false)) {
        gameLocal->PrintWarning("vxAnimated '%s' at (%s): 'launchMissiles' called with unknown projectile '%s'",
                                name.c_str(), OriginText(), projectileName);
        return;
    }
    PlaySoundByKey("snd_missile", MISSILE_CHANNEL, 0, false, nullptr);

    // Zero is the model origin in model space, the starting value for both ends. The two lines
    // after the joint lookups turn the points into world space, which the direction and the launch
    // need.
    vxVec3 launchPos(0, 0, 0);
    vxVec3 targetPos(0, 0, 0);
    vxMat3 axis;
    animator.GetJointTransform(launchJoint, gameLocal->time, launchPos, axis);
    animator.GetJointTransform(targetJoint, gameLocal->time, targetPos, axis);
    launchPos = renderEntity.origin + launchPos * renderEntity.axis;
    targetPos = renderEntity.origin + targetPos * renderEntity.axis;
    vxVec3 dir = targetPos - launchPos;
    dir.Normalize();

    vxDict args;
    args.Set("classname", projectileName);
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(args, &ent);
    if (!ent || !ent->IsOfClass(vxProjectile::Type)) {
        // What came out is no use: it goes before the error ends the call.
        delete ent;
        gameLocal->RaiseError("vxAnimated '%s' at (%s): in 'launchMissiles' call '%s' is not an vxProjectile",
                              name.c_str(), OriginText(), projectileName);
    }
    vxProjectile* projectile = static_cast<vxProjectile*>(ent);
    projectile->PrepareLaunch(this, launchPos, dir);
    projectile->Launch(launchPos, dir, vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);

    // The first shot is fired by the direct call, and later ones come from this event, frameDelay
    // frames apart, until the count reaches 0.
    if (numShots > 0) {
        PostEventAfterMs4(&EV_LaunchMissilesUpdate, FRAME2MS(frameDelay), vxEventArg(launchJoint),
                          vxEventArg(targetJoint), vxEventArg(numShots - 1), vxEventArg(frameDelay));
    }
}
