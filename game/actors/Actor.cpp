// The actor's object model, spawning, head and attachments, save and restore.
#include "game/actors/Actor.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/actors/AFAttachment.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "game/entities/Light.h"
#include "game/script/ScriptThread.h"
#include "renderer/Model.h"

namespace {

const int SND_CHANNEL_ANY = 0;
const char* const IK_ANIM = "ik_pose";
const float TELEPORT_RAISE = 0.25f;  // keeps the box off the floor it lands on
// How far LocateInAAS looks for a floor.
const float FLOOR_SEARCH_DISTANCE = 64.0f;
// Top of the box LocateInAAS searches with. It replaces the height of the navigation box, while
// the bottom keeps that box's full height downwards.
const float AAS_SEARCH_HEIGHT = 32.0f;
// The smallest saved enemy: an object reference.
const int ENEMY_RECORD_BYTES = 4;

// Key times in seconds, truncated to ms; out-of-range values saturate.
int SecondsToMs(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }

}  // namespace

// The three joints start at -1 and the pointers at null, which the methods below take as "none".
// Spawn leaves soundJoint alone without a "sound_bone" key, so ComputeSoundOrigin depends on the
// -1 set here.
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
    // The owner is the actor a walk of the ring hands back, as in Save. It is set here so that
    // another actor's Restore can link this node without waiting for this actor's own fields.
    enemyNode.SetOwner(this);
    enemyList.SetOwner(this);
}

// Spawned entities are not deleted here but get a remove event with no delay. The head is told to
// let go of its body first, since this actor is gone once the destructor ends.
vxActor::~vxActor() {
    DeconstructScriptObject();
    scriptObject.Free();
    StopSound(SND_CHANNEL_ANY, false);

    delete hitModel;
    hitModel = nullptr;

    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        headEnt->ClearBody();
        headEnt->PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
    for (int i = 0; i < attachments.Num(); i++) {
        // An attachment may have been removed before its actor; its pointer then gives null and
        // the entry is skipped.
        vxEntity* ent = attachments[i].ent.GetEntity();
        if (ent) {
            ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
    }

    ShutdownAnimStateThreads();
    // The enemy links go with the members: the ring's head clears its members, the node leaves
    // the ring it is in.
}

// The order of the steps matters. The model offset is read before walkIK, the head and the eyes
// use it, the damage zones exist before SetupHead searches them, and the head exists before the
// copy joints, the blink anim and the eye joints are looked up on it.
void vxActor::Spawn() {
    animPrefix = "";
    state = nullptr;
    idealState = nullptr;

    spawnArgs.GetInt("rank", "0", rank);
    spawnArgs.GetInt("team", "0", team);
    spawnArgs.GetVector("offsetModel", "0 0 0", modelOffset);
    spawnArgs.GetBool("use_combat_bbox", "0", useCombatBBox);

    viewAxis = PhysicsObject()->GetAxis();

    const float fov = spawnArgs.GetFloat("fov", "90");
    // Stored as a cosine so that a view test can compare it with a dot product instead of working
    // out an angle. The default 90 degrees gives cos(45) = 0.707, and 180 degrees gives 0.
    fovDot = vxMath::Cos(fov * (vxMath::Pi / 180.0f) * 0.5f);

    painDebounceTime = 0;
    // The key is in seconds and the field in milliseconds: "0.5" becomes 500.
    painDelay = SecondsToMs(spawnArgs.GetFloat("pain_delay", "0"));
    painThreshold = spawnArgs.GetInt("pain_threshold", "0");

    LoadAF();

    walkIK.Init(this, IK_ANIM, modelOffset);

    // Puts the body in frame 0 of the IK pose while attachments and head are hung on it, because
    // both are placed from the joint transforms of the moment. Without a set pose they would be
    // placed from whatever the animator held.
    animator.ClearAllChannels(gameLocal->time, 0);
    animator.SetFrame(ANIMCHANNEL_ALL, animator.GetAnim(IK_ANIM), 0, 0, 0);

    SpawnAttachmentsFromKeys();
    // Has to come before SetupHead, which searches the zones for "head".
    SetupDamageGroups();
    SetupHead();
    // Monsters and players set their own; a plain actor takes damage only when its map asks, as
    // the animated props do.
    if (spawnArgs.GetBool("takeDamage", "0")) {
        entityFlags.takedamage = true;
    }

    // The pose was needed just for placing the attachments and the head, so it is taken off again.
    animator.ClearAllChannels(gameLocal->time, 0);
    SetupCopyJoints();

    vxAnimator* headAnimator = HeadAnimator();
    blinkAnim = headAnimator->GetAnim("blink");
    blinkTime = 0;
    blinkMin = SecondsToMs(spawnArgs.GetFloat("blink_min", "0.5"));
    blinkMax = SecondsToMs(spawnArgs.GetFloat("blink_max", "8"));

    // The head's idle anim is looked up under the key's own name.
    const int headIdle = headAnimator->GetAnim("def_head");
    if (headIdle) {
        if (head.GetEntity()) {
            headAnimator->CycleAnim(ANIMCHANNEL_ALL, headIdle, gameLocal->time, 0);
        } else {
            headAnimator->CycleAnim(ANIMCHANNEL_HEAD, headIdle, gameLocal->time, 0);
        }
    }

    // Without the key, or with a joint the model lacks, the sound comes from eye height instead; a
    // wrong name costs a warning and not the map.
    if (spawnArgs.FindKey("sound_bone")) {
        const char* soundBone = spawnArgs.GetString("sound_bone");
        soundJoint = animator.GetJointHandle(soundBone);
        if (soundJoint == INVALID_JOINT) {
            gameLocal->PrintWarning("vxAnimated '%s' at (%s): cannot find joint '%s' for sound playback", Name(),
                                    PhysicsObject()->GetOrigin().ToString(), soundBone);
        }
    }

    finalBoss = spawnArgs.GetInt("finalBoss", "0") != 0;

    SetScriptObjectTypeFromKey();
    SetupEyesAndAnimStates();

    // The lock position is the x of the spawn point. Both flags default to 1, so an actor without
    // these keys starts locked and with updates on.
    xLockPosition = PhysicsObject()->GetOrigin().x;
    xLocked = spawnArgs.GetInt("isXlocked", "1") != 0;
    updateXLock = spawnArgs.GetInt("updXlock", "1") != 0;
}

// The result is not null: a failed spawn ends in RaiseError, which does not come back. Attach
// relies on this and uses the entity without a test.
vxEntity* vxActor::SpawnAttachmentEntity(const char* defName) {
    vxDict args;
    args.Set("classname", defName);
    // Attachments hang where the actor puts them and touch nothing.
    args.Set("no_touch", "1");
    args.Set("dropToFloor", "0");
    // Starts null so that a spawn that hands nothing back is caught by the test below.
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(args, &ent);
    if (!ent) {
        gameLocal->RaiseError("Couldn't spawn '%s' to attach to entity '%s'", defName, Name());
    }
    return ent;
}

void vxActor::SpawnAttachmentsFromKeys() {
    // Takes each key that starts with "def_attach", so one definition can list several under
    // different endings, such as "def_attach" and "def_attach2". The value names the entity
    // definition to spawn.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("def_attach"); kv; kv = spawnArgs.MatchPrefix("def_attach", kv)) {
        Attach(SpawnAttachmentEntity(kv->GetValue().c_str()));
    }
}

// Turns keys into joint pairs for CopyHeadJointsFromBody. The key "copy_joint_world neck" with the
// value "base" makes the head's joint "base" take the world transform of the body's "neck";
// "copy_joint neck" takes the local transform instead.
void vxActor::SetupCopyJoints() {
    vxAFAttachment* headEnt = head.GetEntity();
    if (!headEnt) {
        return;
    }
    static const char WORLD_PREFIX[] = "copy_joint_world ";
    static const char LOCAL_PREFIX[] = "copy_joint ";
    // The bare prefix matches both kinds of key; the strip below tells them apart.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("copy_joint"); kv; kv = spawnArgs.MatchPrefix("copy_joint", kv)) {
        // An empty value names no head joint, so the pair is dropped without a warning.
        if (!kv->GetValue().Length()) {
            continue;
        }
        vxStr jointName = kv->GetKey();
        vxCopyJoint copyJoint;
        // Strips the prefix with its trailing space and so leaves the bare joint name. A world key
        // does not match LOCAL_PREFIX, which has a space where the key has an underscore.
        if (jointName.StripLeadingOnce(WORLD_PREFIX)) {
            copyJoint.mod = JMOD_WORLD_REPLACE;
        } else {
            jointName.StripLeadingOnce(LOCAL_PREFIX);
            copyJoint.mod = JMOD_LOCAL_REPLACE;
        }
        copyJoint.from = animator.GetJointHandle(jointName.c_str());
        // A pair is appended once both joints are found, so the copy step can use the body joint
        // without testing it.
        if (copyJoint.from == INVALID_JOINT) {
            gameLocal->PrintWarning("Unknown copy_joint '%s' on entity %s", jointName.c_str(), Name());
            continue;
        }
        const char* headJointName = kv->GetValue().c_str();
        copyJoint.to = headEnt->GetAnimator()->GetJointHandle(headJointName);
        if (copyJoint.to == INVALID_JOINT) {
            gameLocal->PrintWarning("Unknown copy_joint '%s' on head of entity %s", headJointName, Name());
            continue;
        }
        copyJoints.Append(copyJoint);
    }
}

vxAnimator* vxActor::HeadAnimator() {
    vxAFAttachment* headEnt = head.GetEntity();
    return headEnt ? headEnt->GetAnimator() : &animator;
}

void vxActor::SetScriptObjectTypeFromKey() {
    // A script object is optional: without the key the actor goes on without one, while a key
    // naming an unknown type is an error.
    if (!spawnArgs.FindKey("scriptobject")) {
        return;
    }
    const char* scriptObjectName = spawnArgs.GetString("scriptobject");
    // Without a program no script type exists.
    if (!gameLocal->program || !scriptObject.SetType(scriptObjectName)) {
        gameLocal->RaiseError("Script object '%s' not found on entity '%s'.", scriptObjectName, Name());
    }
    // The type must be set first, as it decides what is constructed.
    ConstructScriptObject();
}

// Repeats three steps of Spawn in the same order. The head comes first because the eye joints and
// the head's anim channel are taken from its animator.
void vxActor::SetUpScriptObject() {
    SetupHead();
    SetScriptObjectTypeFromKey();
    SetupEyesAndAnimStates();
}

// Makes the separate head as an entity of its own, bound to "head_joint". Clients and actors with
// an empty "def_head" get none, and the other methods then fall back on the body's own animator or
// skip the head.
void vxActor::SetupHead() {
    const char* headModel = spawnArgs.GetString("def_head", "");
    if (gameLocal->isClient || !headModel[0]) {
        return;
    }
    const char* jointName = spawnArgs.GetString("head_joint");
    const int joint = animator.GetJointHandle(jointName);
    if (joint == INVALID_JOINT) {
        gameLocal->RaiseError("Joint '%s' not found for 'head_joint' on '%s'", jointName, Name());
    }

    // Hits on the head count for the "head" damage zone when there is one.
    int damageJoint = joint;
    // damageGroups holds one zone name per joint, so an index into it is a joint number. If
    // "head_joint" is joint 12 and joint 9 is the first in the zone "head", hits count for joint
    // 9; with no such zone they count for 12.
    for (int i = 0; i < damageGroups.Num(); i++) {
        if (damageGroups[i] == "head") {
            damageJoint = i;
            break;
        }
    }

    vxDict args;
    // The head gets a copy of the actor's sound keys, so a sound name looked up on the head finds
    // the same sound as on the body.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("snd_"); kv; kv = spawnArgs.MatchPrefix("snd_", kv)) {
        args.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    vxEntity* spawned = gameLocal->CreateEntityInstance(vxAFAttachment::Type, &args);
    // Leaves the actor without a head, a state the rest of the code handles through the null head
    // pointer.
    if (!spawned) {
        return;
    }
    vxAFAttachment* headEnt = static_cast<vxAFAttachment*>(spawned);
    vxStr headName(Name());
    headName += "_head";
    headEnt->SetName(headName.c_str());
    headEnt->SetBody(this, headModel, damageJoint);
    head = headEnt;

    vxActorAttachment attach;
    // The head is listed among the attachments too, so whatever walks that list, saving included,
    // covers it.
    attach.channel = animator.GetChannelForJoint(joint);
    attach.ent = headEnt;
    attachments.Append(attach);

    vxVec3 origin;
    vxMat3 axis;
    animator.GetJointTransform(joint, gameLocal->time, origin, axis);
    // The joint transform is in model space, so the offset is added before turning into the world.
    // With an unturned actor at (100, 0, 0), a joint at (0, 0, 60) and an offset of (0, 0, 2), the
    // head goes to (100, 0, 62).
    origin = renderEntity.origin + (origin + modelOffset) * renderEntity.axis;
    headEnt->PlaceAt(origin);
    // The head takes the actor's axis and not the joint's; the joint's is fetched above because
    // the call returns both.
    headEnt->SetAxis(renderEntity.axis);
    headEnt->BindToJointHandle(this, joint, true);
}

// Expects the head to be settled already. It finds the eyes, works out the eye height and ties the
// three anim channels to their animators, after clearing what the body was playing.
void vxActor::SetupEyesAndAnimStates() {
    animator.ClearAllChannels(gameLocal->time, 0);
    animator.ClearJointMods();

    vxAFAttachment* headEnt = head.GetEntity();
    // The eye joints are numbers in the head's model when there is a head entity and in the body's
    // otherwise. Used on the other animator they would name a different joint.
    vxAnimator* eyeAnimator = headEnt ? headEnt->GetAnimator() : &animator;
    leftEyeJoint = eyeAnimator->GetJointHandle(spawnArgs.GetString("bone_leftEye", ""));
    rightEyeJoint = eyeAnimator->GetJointHandle(spawnArgs.GetString("bone_rightEye", ""));

    // The key sets the height alone and leaves x and y as they are, whereas the pose lookup can
    // fill in all three.
    if (spawnArgs.FindKey("eye_height")) {
        eyeOffset.z = spawnArgs.GetFloat("eye_height");
    } else {
        eyeOffset.z = EyeHeightFromPose(eyeAnimator);
    }

    // A separate head has an animator to itself, so its state may drive every channel. On a
    // one-piece model the head must keep to its own channel beside torso and legs.
    if (headEnt) {
        headAnim.Init(this, eyeAnimator, ANIMCHANNEL_ALL);
    } else {
        headAnim.Init(this, &animator, ANIMCHANNEL_HEAD);
    }
    pendingAction = "";
    torsoAnim.Init(this, &animator, ANIMCHANNEL_TORSO);
    legsAnim.Init(this, &animator, ANIMCHANNEL_LEGS);
}

// Also writes the whole of eyeOffset when the pose can be used, not just the height it returns.
// leftEyeJoint must be looked up before the call.
float vxActor::EyeHeightFromPose(vxAnimator* eyeAnimator) {
    const int idle = eyeAnimator->GetAnim("idle");
    if (!idle || leftEyeJoint == INVALID_JOINT) {
        // Fallback without an idle anim or an eye joint: bounds that reach up to 74 give an eye
        // height of 68.
        return PhysicsObject()->GetBounds()[1].z - 6.0f;
    }
    // The eye stands where the idle pose puts the left eye joint.
    eyeAnimator->PlayAnim(ANIMCHANNEL_ALL, idle, gameLocal->time, 0);
    vxVec3 pos;
    vxMat3 axis;
    eyeAnimator->GetJointTransform(leftEyeJoint, gameLocal->time, pos, axis);
    // The idle was played just to be measured, so it is cleared and an update forced before anyone
    // else uses the animator.
    eyeAnimator->ClearAllChannels(gameLocal->time, 0);
    eyeAnimator->ForceUpdate();
    pos += modelOffset;
    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        // A head entity's joint is measured from the head's origin, so the distance from actor to
        // head is added. With no model offset, an eye 4 above a head that sits 62 above the actor
        // gives 66.
        pos += headEnt->PhysicsObject()->GetOrigin() - PhysicsObject()->GetOrigin();
    }
    eyeOffset = pos;
    return pos.z;
}

// Hangs an entity by the keys in its own spawn arguments: "joint", "origin" and "angles". The
// entity must not be null, and an unknown joint is a game error.
void vxActor::Attach(vxEntity* ent) {
    const char* jointName = ent->spawnArgs.GetString("joint");
    const int joint = animator.GetJointHandle(jointName);
    if (joint == INVALID_JOINT) {
        gameLocal->RaiseError("Joint '%s' not found for attaching '%s' on '%s'", jointName, ent->GetType()->classname,
                              Name());
    }
    vxAngles angles;
    ent->spawnArgs.GetAngles("angles", "0 0 0", angles);
    vxVec3 offset;
    ent->spawnArgs.GetVector("origin", "0 0 0", offset);

    vxActorAttachment attach;
    attach.channel = animator.GetChannelForJoint(joint);
    attach.ent = ent;
    attachments.Append(attach);

    vxVec3 origin;
    vxMat3 axis;
    JointWorldTransform(joint, gameLocal->time, origin, axis);
    // The offset turns with the actor and not with the joint: "0 0 4" on an upright actor is 4
    // units above the joint, whichever way the joint points. The angles below, by contrast, are
    // applied on top of the joint's axis.
    ent->PlaceAt(origin + offset * renderEntity.axis);
    ent->SetAxis(angles.ToMat3() * axis);
    ent->BindToJointHandle(this, joint, true);
    ent->cinematic = cinematic;
}

void vxActor::RemoveAttachments() {
    // The list keeps its length. Entries whose entity is gone give null, so a second call passes
    // over them.
    for (int i = 0; i < attachments.Num(); i++) {
        vxEntity* ent = attachments[i].ent.GetEntity();
        if (ent && ent->spawnArgs.GetBool("remove", "0")) {
            ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
    }
}

// Carries the body's pose over to the head model for the pairs SetupCopyJoints found. Without a
// head there is nothing to do.
void vxActor::CopyHeadJointsFromBody() {
    vxAFAttachment* headEnt = head.GetEntity();
    if (!headEnt) {
        return;
    }
    vxAnimator* headAnimator = headEnt->GetAnimator();
    const vxVec3& headOrigin = headEnt->PhysicsObject()->GetOrigin();
    // The transpose of a rotation is its inverse, so multiplying by it takes a world vector or
    // axis into the head's space.
    const vxMat3 headAxisT = headEnt->PhysicsObject()->GetAxis().Transpose();
    for (int i = 0; i < copyJoints.Num(); i++) {
        const vxCopyJoint& copyJoint = copyJoints[i];
        // A restored head may be another model than the one the joints were found on.
        if (copyJoint.to < 0 || copyJoint.to >= headAnimator->NumJoints()) {
            continue;
        }
        vxVec3 pos;
        vxMat3 axis;
        if (copyJoint.mod == JMOD_WORLD_REPLACE) {
            JointWorldTransform(copyJoint.from, gameLocal->time, pos, axis);
            // World transforms are made relative to the head: a body joint at (10, 0, 62) and an
            // unturned head at (10, 0, 60) give (0, 0, 2).
            pos -= headOrigin;
            headAnimator->SetJointPos(copyJoint.to, JMOD_WORLD_REPLACE, pos * headAxisT);
            headAnimator->SetJointAxis(copyJoint.to, JMOD_WORLD_REPLACE, axis * headAxisT);
        } else {
            // A local transform does not depend on where either entity stands, so it is copied
            // without conversion.
            animator.GetJointLocalTransform(copyJoint.from, gameLocal->time, pos, axis);
            headAnimator->SetJointPos(copyJoint.to, static_cast<vxJointModMode>(copyJoint.mod), pos);
            headAnimator->SetJointAxis(copyJoint.to, static_cast<vxJointModMode>(copyJoint.mod), axis);
        }
    }
}

void vxActor::CreateHitClipModel() {
    // Actors that use the combat box get no hit model, for body or head; LinkHitModel makes the
    // same test.
    if (useCombatBBox) {
        return;
    }
    SetHitModel();
    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        headEnt->SetHitModel();
    }
}

void vxActor::LinkHitModel() {
    // While the actor is hidden nothing is linked, which is why Show must unhide before it calls
    // this.
    if (IsHidden() || useCombatBBox) {
        return;
    }
    if (hitModel) {
        // Links at the render position and axis, so renderEntity has to be up to date before the
        // call.
        hitModel->Link(gameLocal->clip, this, 0, renderEntity.origin, renderEntity.axis, modelDefHandle);
    }
    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        headEnt->LinkHitModel();
    }
}

// Unlike LinkHitModel this does not test for a hidden actor, so Hide can call it after the entity
// is already hidden.
void vxActor::UnlinkHitModel() {
    if (hitModel) {
        hitModel->Unlink();
    }
    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        headEnt->UnlinkHitModel();
    }
}

void vxActor::Hide() {
    vxEntity::Hide();
    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        headEnt->Hide();
    }
    // The walk covers the whole bind team, which may hold the actor's own master and its other
    // children. The bind master test picks out what hangs directly on this actor.
    for (vxEntity* ent = GetTeamMaster(); ent; ent = ent->GetNextTeamEntity()) {
        if (ent->GetBindMaster() == this) {
            ent->Hide();
            // A light is switched off as well as hidden.
            if (ent->IsOfClass(vxLight::Type)) {
                static_cast<vxLight*>(ent)->TurnOff();
            }
        }
    }
    UnlinkHitModel();
}

void vxActor::Show() {
    // Comes first because LinkHitModel at the end does nothing while the actor still counts as
    // hidden.
    vxEntity::Show();
    vxAFAttachment* headEnt = head.GetEntity();
    if (headEnt) {
        headEnt->Show();
    }
    for (vxEntity* ent = GetTeamMaster(); ent; ent = ent->GetNextTeamEntity()) {
        if (ent->GetBindMaster() == this) {
            // Shows whatever is bound directly to the actor, including something that was hidden
            // before the actor was.
            ent->Show();
            if (ent->IsOfClass(vxLight::Type)) {
                static_cast<vxLight*>(ent)->TurnOn();
            }
        }
    }
    LinkHitModel();
}

void vxActor::ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size, const char* material) {
    vxEntity::ProjectOverlay(origin, dir, size, material);
    for (vxEntity* ent = GetTeamMaster(); ent; ent = ent->GetNextTeamEntity()) {
        // A bound entity takes the overlay if it can be damaged and its "bleed" key is set; by
        // default it does not.
        if (ent->GetBindMaster() == this && ent->entityFlags.takedamage && ent->spawnArgs.GetBool("bleed", "0")) {
            ent->ProjectOverlay(origin, dir, size, material);
        }
    }
}

renderView_t* vxActor::GetRenderView() {
    // The base fills in the view, then axis and origin are replaced so that the actor sees from
    // its eyes.
    renderView_t* rv = vxEntity::GetRenderView();
    rv->viewAxis = viewAxis;
    rv->viewOrigin = EyePoint();
    return rv;
}

bool vxActor::GetVisualOffset(vxVec3& origin, vxMat3& axis) {
    // An active ragdoll decides where the model is drawn. Otherwise the model stands at its offset
    // and turns with viewAxis, so a change of view direction turns the figure.
    if (af.IsActive()) {
        af.GetPhysicsToVisualTransform(origin, axis);
        return true;
    }
    origin = modelOffset;
    axis = viewAxis;
    return true;
}

bool vxActor::ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) {
    if (soundJoint == INVALID_JOINT) {
        // Without a sound joint the sound comes from eye height, against gravity: a gravity normal
        // of (0, 0, -1) and an eye height of 68 give (0, 0, 68).
        origin = PhysicsObject()->GetGravityNormal() * -eyeOffset.z;
        axis.Identity();
        return true;
    }
    animator.GetJointTransform(soundJoint, gameLocal->time, origin, axis);
    origin += modelOffset;
    axis = viewAxis;
    return true;
}

// The destination entity is not used; the caller passes the position and angles.
void vxActor::Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity*) {
    PhysicsObject()->SetOrigin(origin + vxVec3(0.0f, 0.0f, TELEPORT_RAISE), -1);
    // Speed from before the jump must not carry the actor on at the new place.
    PhysicsObject()->SetLinearVelocity(vxVec3(0.0f, 0.0f, 0.0f));
    // Set before RefreshVisuals, because GetVisualOffset hands viewAxis to the model.
    viewAxis = angles.ToMat3();
    RefreshVisuals();
    // A hidden actor does not telefrag what stands at the destination.
    if (!IsHidden()) {
        gameLocal->Telefrag(this, false);
    }
}

void vxActor::LocateInAAS(const vxAAS* aas, vxVec3& pos, int& areaNum) {
    // Done before the navigation test, so the caller gets the floor position even when areaNum
    // comes back 0.
    GetFloorPosition(FLOOR_SEARCH_DISTANCE, pos);
    if (!aas) {
        areaNum = 0;
        return;
    }
    const vxVec3 size = aas->GetSettings()->boundingBoxes[0][1];
    // The box is mirrored from the upper corner of the first navigation box. A corner of (16, 16,
    // 72) gives a search from (-16, -16, -72) to (16, 16, 32).
    vxBounds bounds(-size, size);
    bounds[1].z = AAS_SEARCH_HEIGHT;
    areaNum = aas->PointReachableAreaNum(pos, bounds, AREA_REACHABLE_WALK);
    if (areaNum) {
        // Moves the point into the area found, so pos may differ from the floor position. With no
        // area it stays as it was.
        aas->PushPointIntoAreaNum(areaNum, pos);
    }
}

bool vxActor::UpdatePoseControllers() {
    // While the ragdoll is active the base class poses the joints, and walking IK must not work
    // against it.
    if (af.IsActive()) {
        return vxAFEntity_Gibbable::UpdatePoseControllers();
    }
    // Clears the last joint changes so that IK starts from the plain animation.
    animator.ClearJointMods();
    if (walkIK.IsInitialized()) {
        walkIK.Evaluate();
        return true;
    }
    return false;
}

void vxActor::StopAF() {
    if (af.IsActive()) {
        af.Stop();
    }
}

vxAFAttachment* vxActor::GetHeadEntity() const { return head.GetEntity(); }

// Save and restore.

void vxActor::Save(vxSaveGame* savefile) const {
    // The values carry no names, so Restore has to read them in this same order and with the same
    // types. A field added or moved here must be added or moved there.
    savefile->WriteInt(team);
    savefile->WriteInt(rank);
    savefile->WriteMat3(viewAxis);

    // The count goes first, then the enemies in ring order; Restore appends them and so rebuilds
    // the same order.
    savefile->WriteInt(enemyList.Num());
    for (vxActor* enemy = enemyList.Next(); enemy; enemy = enemy->enemyNode.Next()) {
        savefile->WriteObject(enemy);
    }

    savefile->WriteFloat(fovDot);
    savefile->WriteVec3(eyeOffset);
    savefile->WriteVec3(modelOffset);
    savefile->WriteAngles(viewAnglesOffset);

    savefile->WriteInt(painDebounceTime);
    savefile->WriteInt(painDelay);
    savefile->WriteInt(painThreshold);

    savefile->WriteInt(damageGroups.Num());
    for (int i = 0; i < damageGroups.Num(); i++) {
        savefile->WriteString(damageGroups[i].c_str());
    }
    savefile->WriteInt(damageScale.Num());
    for (int i = 0; i < damageScale.Num(); i++) {
        savefile->WriteFloat(damageScale[i]);
    }

    savefile->WriteBool(useCombatBBox);
    // Entity links go out as spawn ids, which Restore can set without the entity itself being at
    // hand.
    savefile->WriteInt(head.GetSpawnId());

    savefile->WriteInt(copyJoints.Num());
    for (int i = 0; i < copyJoints.Num(); i++) {
        savefile->WriteInt(copyJoints[i].mod);
        savefile->WriteJoint(copyJoints[i].from);
        savefile->WriteJoint(copyJoints[i].to);
    }

    savefile->WriteJoint(leftEyeJoint);
    savefile->WriteJoint(rightEyeJoint);
    savefile->WriteJoint(soundJoint);

    walkIK.Save(savefile);

    savefile->WriteString(animPrefix.c_str());
    savefile->WriteString(painAnim.c_str());

    savefile->WriteInt(blinkAnim);
    savefile->WriteInt(blinkTime);
    savefile->WriteInt(blinkMin);
    savefile->WriteInt(blinkMax);

    savefile->WriteObject(scriptThread);
    savefile->WriteString(pendingAction.c_str());

    headAnim.Save(savefile);
    torsoAnim.Save(savefile);
    legsAnim.Save(savefile);

    savefile->WriteBool(allowPain);
    savefile->WriteBool(allowEyeFocus);
    savefile->WriteInt(painTime);

    savefile->WriteInt(attachments.Num());
    for (int i = 0; i < attachments.Num(); i++) {
        savefile->WriteInt(attachments[i].ent.GetSpawnId());
        savefile->WriteInt(attachments[i].channel);
    }

    savefile->WriteBool(finalBoss);

    // States are stored by function name and looked up again on loading, as a pointer means
    // nothing in another run. An empty name stands for no state.
    savefile->WriteString(StateSaveName(state).c_str());
    savefile->WriteString(StateSaveName(idealState).c_str());

    savefile->WriteBool(xLocked);
    savefile->WriteBool(onScreen);
    savefile->WriteBool(updateXLock);
    savefile->WriteFloat(xLockPosition);
    savefile->WriteBool(fullBodyAnim);

    savefile->WriteInt(damageFxEntities.Num());
    for (int i = 0; i < damageFxEntities.Num(); i++) {
        savefile->WriteInt(damageFxEntities[i].GetSpawnId());
    }
}

void vxActor::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(team);
    savefile->ReadInt(rank);
    savefile->ReadMat3(viewAxis);

    enemyList.Clear();
    const int numEnemies = ReadCount(savefile, ENEMY_RECORD_BYTES);
    for (int i = 0; i < numEnemies; i++) {
        vxClass* obj = nullptr;
        savefile->ReadObject(obj);
        // A saved reference may come back null; that enemy is left out and the rest still load.
        if (!obj) {
            continue;
        }
        if (!obj->IsOfClass(vxActor::Type)) {
            savefile->Error("vxActor::Restore: enemy %d of '%s' is not an actor", i, Name());
        }
        // Uses the enemy's node alone. Restore does not reset an actor's own enemyNode, so it does
        // not matter which of the two actors is restored first.
        static_cast<vxActor*>(obj)->enemyNode.AddToEnd(enemyList);
    }

    savefile->ReadFloat(fovDot);
    savefile->ReadVec3(eyeOffset);
    savefile->ReadVec3(modelOffset);
    savefile->ReadAngles(viewAnglesOffset);

    savefile->ReadInt(painDebounceTime);
    savefile->ReadInt(painDelay);
    savefile->ReadInt(painThreshold);

    // A string is at least its length word.
    damageGroups.SetNum(ReadCount(savefile, 4));
    for (int i = 0; i < damageGroups.Num(); i++) {
        savefile->ReadString(damageGroups[i]);
    }
    damageScale.SetNum(ReadCount(savefile, 4));
    for (int i = 0; i < damageScale.Num(); i++) {
        savefile->ReadFloat(damageScale[i]);
    }

    savefile->ReadBool(useCombatBBox);
    int spawnId;
    savefile->ReadInt(spawnId);
    head.SetSpawnId(spawnId);

    // Each record is three ints, so 12 bytes: with 100 bytes left, a count above 8 is refused.
    copyJoints.SetNum(ReadCount(savefile, 12));
    for (int i = 0; i < copyJoints.Num(); i++) {
        savefile->ReadInt(copyJoints[i].mod);
        // CopyHeadJointsFromBody casts this number to the enum, so a value outside its range is
        // stopped here.
        if (copyJoints[i].mod < JMOD_NONE || copyJoints[i].mod > JMOD_WORLD_REPLACE) {
            savefile->Error("vxActor::Restore: bad joint mode %d on '%s'", copyJoints[i].mod, Name());
        }
        copyJoints[i].from = ReadBodyJoint(savefile, false);
        // The head's joints are checked where they are used: the head restores on its own.
        savefile->ReadJoint(copyJoints[i].to);
    }

    // Not checked against the body, because with a separate head these numbers belong to the
    // head's model.
    savefile->ReadJoint(leftEyeJoint);
    savefile->ReadJoint(rightEyeJoint);
    // -1 is accepted here, since an actor without a sound joint is normal.
    soundJoint = ReadBodyJoint(savefile, true);

    walkIK.Restore(savefile);

    savefile->ReadString(animPrefix);
    savefile->ReadString(painAnim);

    savefile->ReadInt(blinkAnim);
    savefile->ReadInt(blinkTime);
    savefile->ReadInt(blinkMin);
    savefile->ReadInt(blinkMax);

    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // Tested before the cast below, which checks nothing itself. Null passes: an actor may be
    // saved without a script thread.
    if (obj && !obj->IsOfClass(vxThread::Type)) {
        savefile->Error("vxActor::Restore: the script thread of '%s' is not a thread", Name());
    }
    scriptThread = static_cast<vxThread*>(obj);
    savefile->ReadString(pendingAction);

    headAnim.Restore(savefile);
    torsoAnim.Restore(savefile);
    legsAnim.Restore(savefile);

    savefile->ReadBool(allowPain);
    savefile->ReadBool(allowEyeFocus);
    savefile->ReadInt(painTime);

    // Eight bytes per record: the spawn id and the channel.
    attachments.SetNum(ReadCount(savefile, 8));
    for (int i = 0; i < attachments.Num(); i++) {
        savefile->ReadInt(spawnId);
        attachments[i].ent.SetSpawnId(spawnId);
        savefile->ReadInt(attachments[i].channel);
    }

    savefile->ReadBool(finalBoss);

    vxStr stateName;
    savefile->ReadString(stateName);
    // The name is looked up on the script object, so the object must have its type back by this
    // point.
    state = RestoredState(savefile, stateName);
    savefile->ReadString(stateName);
    idealState = RestoredState(savefile, stateName);

    savefile->ReadBool(xLocked);
    savefile->ReadBool(onScreen);
    savefile->ReadBool(updateXLock);
    savefile->ReadFloat(xLockPosition);
    savefile->ReadBool(fullBodyAnim);

    damageFxEntities.SetNum(ReadCount(savefile, 4));
    for (int i = 0; i < damageFxEntities.Num(); i++) {
        savefile->ReadInt(spawnId);
        damageFxEntities[i].SetSpawnId(spawnId);
    }
}

int vxActor::ReadBodyJoint(vxRestoreGame* savefile, bool noneAllowed) const {
    int joint;
    savefile->ReadJoint(joint);
    // With 50 joints, 0 to 49 pass and 50 is an error. -1 passes if noneAllowed is set, as the
    // first half is then false; without it, -1 fails the range test.
    if ((joint != INVALID_JOINT || !noneAllowed) && (joint < 0 || joint >= animator.NumJoints())) {
        savefile->Error("vxActor::Restore: joint %d out of range on '%s'", joint, Name());
    }
    return joint;
}

// Without this the destructor, through ShutdownAnimStateThreads, would delete threads the failed
// load has already destroyed.
void vxActor::ForgetRestoredLinks() {
    vxAFEntity_Gibbable::ForgetRestoredLinks();
    // The threads belong to the table; the enemies leave the ring as they are destroyed.
    scriptThread = nullptr;
    headAnim.ForgetThread();
    torsoAnim.ForgetThread();
    legsAnim.ForgetThread();
}

int vxActor::ReadCount(vxRestoreGame* savefile, int bytesPerItem) const {
    int count;
    savefile->ReadInt(count);
    // Divides the bytes left instead of multiplying the count, which could overflow: 1073741824
    // records of 4 bytes would wrap to 0 in 32 bits. The check runs before the caller sizes a
    // list, so a damaged count cannot ask for a huge one.
    if (count < 0 || count > savefile->Remaining() / bytesPerItem) {
        savefile->Error("vxActor::Restore: bad count %d on '%s'", count, Name());
    }
    return count;
}

const vxScriptFunction* vxActor::RestoredState(vxRestoreGame* savefile, const vxStr& stateName) {
    // The empty name is what Save writes for no state, so it is not an error.
    if (!stateName.Length()) {
        return nullptr;
    }
    const vxScriptFunction* func = scriptObject.GetFunction(stateName.c_str());
    if (!func) {
        // The restore's own error, even with a script thread: it frees what the load made, the
        // thread among it.
        savefile->Error("Unknown function '%s' in '%s'", stateName.c_str(), scriptObject.GetTypeName());
    }
    return func;
}
