// The test model: an entity showing one model and its anims in front of the player, with the
// console commands that spawn it, pick its anims and frames, blend them and set its skin and
// shader parameters.
#include "game/anim/TestModel.h"

#include <cstdlib>

#include "core/geometry/TraceModel.h"
#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "core/math/Extrapolate.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/anim/ModelExport.h"
#include "game/entities/Animated.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderWorld.h"

// Console commands create, steer and drop a display entity, and gameLocal->testModel names the one
// they act on. Spawning replaces the previous managed entity, and keeping one clears that pointer
// while the entity stays in the world. The anim and frame stepping commands don't drive the
// animator themselves: they record anim, frame, starttime and animtime, then set mode to -1. The
// next Think sees that mode differs from g_testModelAnimate and lets ApplyMode start the anim in
// the chosen way. An optional head entity is bound to a joint, plays a matching anim and has
// selected joints copied from the body while Think runs its logic.
CLASS_DECLARATION(vxAnimatedEntity, vxTestModel)
EVENT(EV_FootstepLeft, vxTestModel::Event_Footstep)
EVENT(EV_FootstepRight, vxTestModel::Event_Footstep)
END_CLASS

namespace {

const int FOOTSTEP_CHANNEL = 3;
const int ANY_CHANNEL = 0;
const float SPAWN_DISTANCE = 100.0f;
// The single-precision number just above 6: the turning speed per unit of the variable.
const float ROTATE_SPEED = 6.0000005f;
const int TURN_EXTRAPOLATION = EXTRAP_LINEAR | EXTRAP_UNBOUNDED;
const int PARTICLE_STOPTIME_PARM = 8;

// Converts a count of frames at 24 per second to milliseconds. Multiplying first keeps the
// precision: 6 frames give 6000 / 24 = 250, while 1000 / 24 rounded down to 41 first would give
// 246.
int BlendFrames(int frames) { return frames * 1000 / 24; }

// The test model the game manages, or null.
vxTestModel* ManagedTestModel() { return gameLocal->testModel; }

// The local player exists and may cheat.
bool PlayerMayTest() { return gameLocal->LocalPlayer() && gameLocal->CheatCommandAllowed(true); }

// The text goes through "%s", so a percent sign in it is printed and not read as a format. Without
// a common object the game's own print takes over.
void CommonPrint(const char* text) {
    if (common) {
        common->Printf("%s", text);
    } else {
        gameLocal->Print("%s", text);
    }
}

// The spawn keys for a name: an entity definition's, a model definition's or a model file's;
// false when the file cannot be loaded.
bool SpawnKeysFor(const char* name, vxDict& dict) {
    // The order of the lookups settles which kind wins when a name fits several: entity
    // definition, then model definition, then file. An entity definition is copied whole, so its
    // other keys, such as "size" or "def_head", reach Spawn too.
    if (const vxDict* entityDef = gameLocal->LookupEntityDefDict(name, false)) {
        dict = *entityDef;
        return true;
    }
    if (declManager->FindType(DECL_MODELDEF, name, false)) {
        dict.Set("model", name);
        return true;
    }
    vxStr file = name;
    // A name starting with an underscore goes to the model manager as typed, with no extension
    // added and no export tried.
    if (file[0] != '_') {
        if (file.Find('.') < 0) {
            file += ".ase";
        }
        // Modelling source files are exported first and the name then points at the result:
        // "robot.mb" becomes "robot.md5mesh". The search ignores case. ExportMesh's answer isn't
        // used, because CheckModel below decides whether there is something to load, and an
        // earlier export can still serve.
        if (file.Find(".ma", false) >= 0 || file.Find(".mb", false) >= 0) {
            vxModelExportJob exporter;
            exporter.ExportMesh(file.c_str());
            file.SetFileExtension("md5mesh");
        }
    }
    if (!renderModelManager->CheckModel(file.c_str())) {
        gameLocal->Print("Can't register model\n");
        return false;
    }
    dict.Set("model", file.c_str());
    return true;
}

}  // namespace

// Zero in anim and headAnim means that none is chosen, matching GetAnim, whose zero result is
// treated as not found.
vxTestModel::vxTestModel()
    : headAnimator(nullptr),
      anim(0),
      headAnim(0),
      mode(0),
      frame(0),
      starttime(0),
      animtime(0),
      copyJoints(16),
      modelOffset(0, 0, 0) {}

vxTestModel::~vxTestModel() {
    StopSound(ANY_CHANNEL, false);
    if (renderEntity.hModel) {
        gameLocal->Print("Removing testmodel %s\n", renderEntity.hModel->Name());
    } else {
        gameLocal->Print("Removing testmodel\n");
    }
    // A model that was kept is no longer the managed one, so its removal must leave the pointer to
    // a newer model alone.
    if (gameLocal->testModel == this) {
        gameLocal->testModel = nullptr;
    }
    // The head is a separate entity, so it has to be silenced and removed here as well. Its
    // removal is posted as an event and not done inside this destructor.
    if (vxAnimatedEntity* headEnt = head.GetEntity()) {
        headEnt->StopSound(ANY_CHANNEL, false);
        headEnt->PostEventAfterMs(&EV_Remove, 0);
    }
    // The entity base clears the contacts of its physics object after this one is gone.
    if (physics == &physicsObj) {
        // These steps run when physicsObj is the object in use, which isn't so if Spawn gave up
        // before ReplacePhysicsObject. physicsObj is a member and is destroyed before the base
        // class destructor runs, so the base must be handed defaultPhysicsObj by then.
        physicsObj.ClearContacts();
        StorePhysicsObject(&defaultPhysicsObj);
    }
}

// Nothing is written, which pairs with Restore: a test model found in a saved game is removed and
// needs no state.
void vxTestModel::Save(vxSaveGame*) const {}

void vxTestModel::Restore(vxRestoreGame*) {
    // Removed by event rather than at once: the restore still walks its table of objects.
    PostEventAfterMs(&EV_Remove, 0);
}

void vxTestModel::Spawn() {
    // A defaulted model is refused when the animator has no model definition either. Returning
    // here leaves physicsObj uninstalled and thinking not enabled by this method, while the posted
    // event removes the entity.
    if (renderEntity.hModel && renderEntity.hModel->IsDefaultModel() && !animator.ModelDef()) {
        gameLocal->PrintWarning("Unable to create testmodel for '%s' : model defaulted",
                                spawnArgs.GetString("model", ""));
        PostEventAfterMs(&EV_Remove, 0);
        return;
    }
    // Taking over the variable's present value keeps Think from seeing a change of mode right
    // after the spawn. A later change or a -1 from the anim commands triggers ApplyMode.
    mode = g_testModelAnimate.GetInteger();
    animator.SetOriginOffsetFlag(mode == 1);

    physicsObj.SetSelf(this);
    // Position and axis are copied from the physics object still in use, so this must come before
    // ReplacePhysicsObject below, or the placement from the spawn keys would be lost.
    physicsObj.SetOrigin(physics->GetOrigin());
    physicsObj.SetAxis(physics->GetAxis());

    vxBounds bounds;
    bool hasBox = true;
    // "mins" and "maxs" take precedence over "size". A size of 32 32 64 gives a box from (-16,
    // -16, 0) to (16, 16, 64): centred sideways, with its bottom at the origin. With neither key
    // there is no clip model, and Think checks for that.
    if (spawnArgs.FindKey("mins")) {
        spawnArgs.GetVector("mins", nullptr, bounds[0]);
        spawnArgs.GetVector("maxs", nullptr, bounds[1]);
    } else if (spawnArgs.FindKey("size")) {
        vxVec3 size;
        spawnArgs.GetVector("size", nullptr, size);
        bounds[0].Set(size.x * -0.5f, size.y * -0.5f, 0.0f);
        bounds[1].Set(size.x * 0.5f, size.y * 0.5f, size.z);
    } else {
        hasBox = false;
    }
    if (hasBox) {
        vxTraceModel box;
        box.SetupBox(bounds);
        physicsObj.SetClipModel(new vxClipModel(box), 1.0f);
        physicsObj.SetContents(0);
    }

    // Must be read before SpawnHead, which adds modelOffset when it places the head.
    spawnArgs.GetVector("offsetModel", "0 0 0", modelOffset);

    const char* headModel = spawnArgs.GetString("def_head", "");
    if (headModel[0]) {
        SpawnHead(headModel);
    }

    // The game time in seconds, negated: at 2500 ms the value is -2.5, so adding it to the clock
    // in seconds gives zero at this moment.
    SetShaderParm(4, static_cast<float>(gameLocal->time) * -0.001f);
    ReplacePhysicsObject(&physicsObj);

    gameLocal->Print("Added testmodel at origin = '%s',  angles = '%s'\n", physics->GetOrigin().ToString(2),
                     physics->GetAxis().ToAngles().ToString(2));
    SetActivityFlags(THINK_LOGIC);
}

// Creates the head at the body's "head_joint", binds it there and builds the list that
// CopyHeadJoints works through. It needs physicsObj's placement and modelOffset set beforehand. If
// the joint is missing it warns and returns with headAnimator still null, and the model goes on
// without a head.
void vxTestModel::SpawnHead(const char* headModel) {
    const char* jointName = spawnArgs.GetString("head_joint", "");
    const int joint = animator.GetJointHandle(jointName);
    if (joint == -1) {
        gameLocal->PrintWarning("Joint '%s' not found for 'head_joint'", jointName);
        return;
    }
    vxDict args;
    // The body's sound keys are handed to the head, so that sounds looked up by key on the head
    // find the same entries. Passing the last match back to MatchPrefix moves on to the next one.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("snd_"); kv; kv = spawnArgs.MatchPrefix("snd_", kv)) {
        args.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    vxAnimatedEntity* headEnt =
        static_cast<vxAnimatedEntity*>(gameLocal->CreateEntityInstance(vxAnimatedEntity::Type, &args));
    head = headEnt;

    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    animator.GetJointTransform(joint, gameLocal->time, jointOrigin, jointAxis);
    const vxMat3& axis = physicsObj.GetAxis();
    // The joint position is relative to the model, so the offset is added, the sum turned by the
    // body's axis and then moved to the body's origin.
    const vxVec3 origin = physicsObj.GetOrigin() + (jointOrigin + modelOffset) * axis;
    headEnt->SetModel(headModel);
    headEnt->PlaceAt(origin);
    headEnt->SetAxis(axis);
    headEnt->BindToJoint(this, jointName, true);
    // Has to be set before the loop below, which looks up joints on the head through it.
    headAnimator = headEnt->GetAnimator();

    const char* worldPrefix = "copy_joint_world ";
    const char* localPrefix = "copy_joint ";
    // The joint's name is part of the key, after the prefix and a space: "copy_joint_world jaw"
    // copies joint "jaw" in world space, "copy_joint jaw" in the space of its parent. The key's
    // value isn't read.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("copy_joint"); kv; kv = spawnArgs.MatchPrefix("copy_joint", kv)) {
        vxStr name = kv->GetKey();
        vxCopyJoint copy;
        if (name.StripLeadingOnce(worldPrefix)) {
            copy.mod = JMOD_WORLD_REPLACE;
        } else {
            name.StripLeadingOnce(localPrefix);
            copy.mod = JMOD_LOCAL_REPLACE;
        }
        // The same name must exist in both skeletons. An entry missing in either is skipped with a
        // warning, so the indices stored in copyJoints are not -1 and CopyHeadJoints needn't test
        // them.
        copy.from = animator.GetJointHandle(name.c_str());
        if (copy.from == -1) {
            gameLocal->PrintWarning("Unknown copy_joint '%s'", name.c_str());
            continue;
        }
        copy.to = headAnimator->GetJointHandle(name.c_str());
        if (copy.to == -1) {
            gameLocal->PrintWarning("Unknown copy_joint '%s' on head", name.c_str());
            continue;
        }
        copyJoints.Append(copy);
    }
}

void vxTestModel::Event_Footstep() { PlaySoundByKey("snd_footstep", FOOTSTEP_CHANNEL, 0, false, nullptr); }

void vxTestModel::StopAllSounds() {
    StopSound(ANY_CHANNEL, false);
    if (vxAnimatedEntity* headEnt = head.GetEntity()) {
        headEnt->StopSound(ANY_CHANNEL, false);
    }
}

// Plays the anim once from the current time, for the replay mode. Think calls it again when
// animtime has run out.
void vxTestModel::Restart(int blendTime) {
    animator.PlayAnim(ANIMCHANNEL_ALL, anim, gameLocal->time, blendTime);
    if (headAnimator) {
        headAnimator->PlayAnim(ANIMCHANNEL_ALL, headAnim, gameLocal->time, blendTime);
        // animtime covers the longer of the two anims. With a body of 1000 ms and a head of 1800
        // ms, the body would end 800 ms before the next restart, so it is set to go on cycling
        // meanwhile.
        if (animator.AnimLength(anim) < headAnimator->AnimLength(headAnim)) {
            animator.CurrentAnim(ANIMCHANNEL_ALL)->SetCycleCount(-1);
        }
    }
    animator.SetOriginOffsetFlag(false);
}

// Starts the current anim as g_testModelAnimate asks: 1 and 2 cycle, 3 and 5 hold one frame, 4
// plays once, and other values play and are then repeated by Think if the value is 0. In modes 1
// and 5 the origin offset flag is set, in the others it is cleared.
void vxTestModel::ApplyMode() {
    StopAllSounds();
    const int blend = BlendFrames(g_testModelBlend.GetInteger());
    const int now = gameLocal->time;
    // Null when there is no head or no anim was found for it, so the cases below leave the head
    // alone with one test.
    vxAnimator* headAnimated = headAnimator && headAnim ? headAnimator : nullptr;
    int newMode = g_testModelAnimate.GetInteger();
    // A one-frame anim has nothing to restart: it holds as a cycle.
    if ((newMode < 1 || newMode > 5) && animator.NumFrames(anim) < 2) {
        newMode = 2;
    }
    switch (newMode) {
        case 1:
        case 2:
            animator.CycleAnim(ANIMCHANNEL_ALL, anim, now, blend);
            animator.SetOriginOffsetFlag(newMode == 1);
            if (headAnimated) {
                headAnimated->CycleAnim(ANIMCHANNEL_ALL, headAnim, now, blend);
            }
            break;
        case 3:
        case 5:
            animator.SetFrame(ANIMCHANNEL_ALL, anim, frame, now, blend);
            animator.SetOriginOffsetFlag(newMode == 5);
            if (headAnimated) {
                headAnimated->SetFrame(ANIMCHANNEL_ALL, headAnim, frame, now, blend);
            }
            break;
        case 4:
            animator.PlayAnim(ANIMCHANNEL_ALL, anim, now, blend);
            animator.SetOriginOffsetFlag(false);
            if (headAnimated) {
                headAnimated->PlayAnim(ANIMCHANNEL_ALL, headAnim, now, blend);
            }
            break;
        default: Restart(blend); break;
    }
    // Stores the variable's value and not newMode. If the substituted 2 were kept while the
    // variable says 0, Think would find a difference each time and start the anim over.
    mode = g_testModelAnimate.GetInteger();
}

// Makes the head's listed joints follow the body's. Think calls this before UpdateAnimation, so
// the overrides are in place when this entity's animation is updated.
void vxTestModel::CopyHeadJoints() {
    vxAnimatedEntity* headEnt = head.GetEntity();
    if (!headEnt) {
        return;
    }
    for (int i = 0; i < copyJoints.Num(); i++) {
        const vxCopyJoint& copy = copyJoints[i];
        vxVec3 pos;
        vxMat3 mat;
        if (copy.mod == JMOD_WORLD_REPLACE) {
            JointWorldTransform(copy.from, gameLocal->time, pos, mat);
            // The world transform must be brought into the head's space. The transpose of a
            // rotation is its inverse, so subtracting the head's origin and multiplying by it
            // undoes the head's placement: with an unrotated head at (10, 0, 60), a joint at (10,
            // 0, 64) becomes (0, 0, 4).
            const vxMat3 headAxisT = headEnt->PhysicsObject()->GetAxis().Transpose();
            pos = (pos - headEnt->PhysicsObject()->GetOrigin()) * headAxisT;
            mat = mat * headAxisT;
        } else {
            animator.GetJointLocalTransform(copy.from, gameLocal->time, pos, mat);
        }
        const vxJointModMode mod = static_cast<vxJointModMode>(copy.mod);
        headAnimator->SetJointPos(copy.to, mod, pos);
        headAnimator->SetJointAxis(copy.to, mod, mat);
    }
}

void vxTestModel::Think() {
    if (thinkFlags & THINK_LOGIC) {
        // The managed model alone follows changes of the variable; one that was kept stays in the
        // mode it had.
        if (anim && gameLocal->testModel == this && mode != g_testModelAnimate.GetInteger()) {
            ApplyMode();
        }
        // Replay for mode 0: an anim started at 5000 with an animtime of 1200 begins again in the
        // first Think at or after 6200. starttime moves to the current time and not to 6200, so a
        // late tic delays the following replay too.
        if (mode == 0 && gameLocal->time >= starttime + animtime) {
            starttime = gameLocal->time;
            StopSound(ANY_CHANNEL, false);
            Restart(BlendFrames(g_testModelBlend.GetInteger()));
        }
        if (headAnimator) {
            CopyHeadJoints();
        }
        RunPhysics();

        // The turn is started afresh from the angles just reached by RunPhysics. A new value of
        // g_testModelRotate therefore takes effect at once without a jump, and zero stops the
        // model where it stands.
        vxAngles angles;
        physicsObj.GetAngles(angles);
        physicsObj.SetAngularExtrapolation(TURN_EXTRAPOLATION, gameLocal->time, 0, angles,
                                           vxAngles(0.0f, g_testModelRotate.GetFloat() * ROTATE_SPEED, 0.0f),
                                           vxAngles(0.0f, 0.0f, 0.0f));

        vxClipModel* clip = physicsObj.GetClipModel();
        if (clip && animator.ModelDef()) {
            vxVec3 neworigin;
            vxMat3 axis;
            // The clip box follows the anim's "origin" joint, so it stays with a model whose anim
            // moves away from the entity's origin. The joint position loses modelOffset, is turned
            // by the body's axis and is moved to its world origin; the box keeps its own axis.
            animator.GetJointTransform(animator.GetJointHandle("origin"), gameLocal->time, neworigin, axis);
            neworigin = (neworigin - modelOffset) * physicsObj.GetAxis() + physics->GetOrigin();
            clip->Link(gameLocal->clip, this, 0, neworigin, clip->GetAxis());
        }
    }

    UpdateAnimation();
    Present();

    if (gameLocal->testModel == this && g_showTestModelFrame.GetInteger() && anim) {
        const vxAnimBlendChannel* body = animator.CurrentAnim(ANIMCHANNEL_ALL);
        gameLocal->Print("^5 Anim: ^7%s  ^5Frame: ^7%d/%d  Time: %.3f\n", body->AnimFullName(),
                         body->FrameAt(gameLocal->time), body->AnimFrameCount(),
                         static_cast<float>(gameLocal->time - body->StartTime()) * 0.001f);
        if (headAnim && headAnimator) {
            const vxAnimBlendChannel* headSlot = headAnimator->CurrentAnim(ANIMCHANNEL_ALL);
            gameLocal->Print("^5 Head: ^7%s  ^5Frame: ^7%d/%d  Time: %.3f\n\n", headSlot->AnimFullName(),
                             headSlot->FrameAt(gameLocal->time), headSlot->AnimFrameCount(),
                             static_cast<float>(gameLocal->time - headSlot->StartTime()) * 0.001f);
        } else {
            gameLocal->Print("\n\n");
        }
    }
}

// Chooses the head's anim by the body's anim name, falling back to "idle", and leaves headAnim at
// 0 if neither exists. Callers must have a headAnimator and must already have set animtime to the
// body's length, because it is only raised here: body 1200 and head 2000 give 2000.
void vxTestModel::PickHeadAnim(const char* name, bool reportMissingIdle) {
    headAnimator->ClearAllChannels(gameLocal->time, 0);
    headAnim = headAnimator->GetAnim(name);
    if (!headAnim) {
        headAnim = headAnimator->GetAnim("idle");
        if (!headAnim && reportMissingIdle) {
            gameLocal->Print("Missing 'idle' anim for head.\n");
        }
    }
    if (headAnim && headAnimator->AnimLength(headAnim) > animtime) {
        animtime = headAnimator->AnimLength(headAnim);
    }
}

void vxTestModel::PrintAnimLength(const char* what, const char* name, const vxAnimator& from, int num) const {
    const int length = from.AnimLength(num);
    // Splits milliseconds into seconds and a padded remainder: 2045 prints as 2.045.
    gameLocal->Print("%s '%s', %d.%03d seconds, %d frames\n", what, name, length / 1000, length % 1000,
                     from.NumFrames(num));
}

void vxTestModel::TestAnim(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        gameLocal->Print("usage: testanim <animname>\n");
        return;
    }
    const char* name = args.Argv(1);
    const int animNum = animator.GetAnim(name);
    // Returning before anything is changed leaves the current anim running when the name is
    // unknown.
    if (!animNum) {
        gameLocal->Print("Animation '%s' not found.\n", name);
        return;
    }
    anim = animNum;
    starttime = gameLocal->time;
    animtime = animator.AnimLength(anim);
    headAnim = 0;
    if (headAnimator) {
        PickHeadAnim(name, true);
    }
    animname = name;
    PrintAnimLength("anim", animname.c_str(), animator, anim);
    // Forces the next Think to call ApplyMode even though the variable hasn't changed, since -1
    // differs from the modes it normally holds.
    mode = -1;
}

// Moves through the anims and wraps at both ends. Index 0 stands for no anim, so the valid range
// is 1 to count - 1, and a count of 1 means there is nothing to step to. With a count of 5, a step
// forward from 4 gives 1 and a step back from 1 gives 4.
void vxTestModel::StepAnim(int step) {
    const int count = animator.NumAnims();
    if (count <= 1) {
        return;
    }
    const int last = count - 1;
    anim += step;
    if (anim > last) {
        anim = 1;
    } else if (anim < 1) {
        anim = last;
    }
    starttime = gameLocal->time;
    animtime = animator.AnimLength(anim);
    animname = animator.AnimFullName(anim);
    headAnim = 0;
    if (headAnimator) {
        PickHeadAnim(animname.c_str(), false);
    }
    PrintAnimLength("anim", animname.c_str(), animator, anim);
    if (headAnim) {
        PrintAnimLength("head", headAnimator->AnimFullName(headAnim), *headAnimator, headAnim);
    }
    mode = -1;
    // A frame number left from the previous anim could lie beyond the end of this one, so the
    // frame modes start from the first.
    frame = 1;
}

void vxTestModel::NextAnim(const vxCmdArgs&) { StepAnim(1); }

void vxTestModel::PrevAnim(const vxCmdArgs&) { StepAnim(-1); }

// Works in the modes that hold a single frame, 3 and 5, and with an anim chosen. Frames count from
// 1 to NumFrames, wrapping: of 30 frames, the one after 30 is 1 and the one before 1 is 30.
void vxTestModel::StepFrame(int step) {
    const int animate = g_testModelAnimate.GetInteger();
    if (!anim || (animate != 3 && animate != 5)) {
        return;
    }
    const int frames = animator.NumFrames(anim);
    frame += step;
    if (frame > frames) {
        frame = 1;
    } else if (frame < 1) {
        frame = frames;
    }
    gameLocal->Print("^5 Anim: ^7%s\n^5Frame: ^7%d/%d\n\n", animator.AnimFullName(anim), frame, frames);
    // Without this, Think would see an unchanged mode and the new frame wouldn't be shown.
    mode = -1;
}

void vxTestModel::NextFrame(const vxCmdArgs&) { StepFrame(1); }

void vxTestModel::PrevFrame(const vxCmdArgs&) { StepFrame(-1); }

void vxTestModel::BlendAnim(const vxCmdArgs& args) {
    if (args.Argc() < 4) {
        gameLocal->Print("usage: testblend <anim1> <anim2> <frames>\n");
        return;
    }
    // Both names are looked up before either anim starts, so a wrong second name leaves the model
    // as it was.
    const int anim1 = animator.GetAnim(args.Argv(1));
    if (!anim1) {
        gameLocal->Print("Animation '%s' not found.\n", args.Argv(1));
        return;
    }
    const int anim2 = animator.GetAnim(args.Argv(2));
    if (!anim2) {
        gameLocal->Print("Animation '%s' not found.\n", args.Argv(2));
        return;
    }
    animname = args.Argv(2);
    // The order matters: the first anim starts at full weight with no blend, then the second
    // blends in over it. Swapped, the model would end on the first. A third argument of 12 gives a
    // blend of 500 ms. mode isn't touched, so this command doesn't itself make ApplyMode replace
    // the blend.
    animator.CycleAnim(ANIMCHANNEL_ALL, anim1, gameLocal->time, 0);
    animator.CycleAnim(ANIMCHANNEL_ALL, anim2, gameLocal->time, BlendFrames(atoi(args.Argv(3))));
    anim = anim2;
    headAnim = 0;
}

void vxTestModel::TestModel_f(const vxCmdArgs& args) {
    vxEntity* player = gameLocal->LocalPlayer();
    if (!PlayerMayTest()) {
        return;
    }
    // The old model goes before the arguments are checked, so the command without a name serves to
    // remove it, and a name that can't be loaded leaves no test model.
    if (vxTestModel* old = ManagedTestModel()) {
        delete old;
        gameLocal->testModel = nullptr;
    }
    if (args.Argc() < 2) {
        return;
    }
    vxDict dict;
    if (!SpawnKeysFor(args.Argv(1), dict)) {
        return;
    }
    // The body's level facing, not the view angles: the side camera rewrites those every frame,
    // and their aiming pitch would sink the model into the floor.
    vxVec3 forward(1.0f, 0.0f, 0.0f);
    if (player->IsOfClass(vxPlayer::Type)) {
        forward = static_cast<vxPlayer*>(player)->ViewAxis()[0];
    }
    const vxVec3 origin = player->PhysicsObject()->GetOrigin() + forward * SPAWN_DISTANCE;
    // Set after SpawnKeysFor, so the placement in front of the player replaces an origin or angle
    // copied from an entity definition.
    dict.Set("origin", origin.ToString(2));
    char yaw[64];
    // The half turn makes the model face the player: looking along (0, 1, 0) is a yaw of 90, so
    // the model gets 270.
    vxStr::snPrintf(yaw, sizeof(yaw), "%f", forward.ToYaw() + 180.0f);
    dict.Set("angle", yaw);
    vxEntity* ent = gameLocal->CreateEntityInstance(vxTestModel::Type, &dict);
    gameLocal->testModel = static_cast<vxTestModel*>(ent);
    if (gameLocal->testModel) {
        gameLocal->testModel->SetShaderParm(4, static_cast<float>(gameLocal->time) * -0.001f);
    }
}

void vxTestModel::TestSkin_f(const vxCmdArgs& args) {
    if (!PlayerMayTest()) {
        return;
    }
    vxTestModel* model = ManagedTestModel();
    if (!model) {
        CommonPrint("No active testModel\n");
        return;
    }
    // Without a skin name the override is cleared by setting null.
    if (args.Argc() < 2) {
        CommonPrint("removing testSkin.\n");
        model->SetSkin(nullptr);
        return;
    }
    model->SetSkin(declManager->FindSkin(args.Argv(1)));
}

void vxTestModel::TestShaderParm_f(const vxCmdArgs& args) {
    if (!PlayerMayTest()) {
        return;
    }
    vxTestModel* model = ManagedTestModel();
    if (!model) {
        CommonPrint("No active testModel\n");
        return;
    }
    if (args.Argc() != 3) {
        CommonPrint("USAGE: testShaderParm <parmNum> <float | \"time\">\n");
        return;
    }
    const int parm = atoi(args.Argv(1));
    // The unsigned comparison checks both ends at once: -1 turns into a huge number and is
    // rejected like an index that is too large.
    if (static_cast<unsigned>(parm) >= static_cast<unsigned>(MAX_ENTITY_SHADER_PARMS)) {
        char text[64];
        vxStr::snPrintf(text, sizeof(text), "parmNum %i out of range\n", parm);
        CommonPrint(text);
        return;
    }
    float value;
    // The word "time" stores the negated game time in seconds, as Spawn does for parameter 4; at
    // 3000 ms that is -3.
    if (vxStr::CompareNoCase(args.Argv(2), "time") == 0) {
        value = static_cast<float>(gameLocal->time) * -0.001f;
    } else {
        value = static_cast<float>(atof(args.Argv(2)));
    }
    model->SetShaderParm(parm, value);
}

void vxTestModel::KeepTestModel_f(const vxCmdArgs&) {
    vxTestModel* model = ManagedTestModel();
    if (!model) {
        gameLocal->Print("No active testModel.\n");
        return;
    }
    gameLocal->Print("modelDef %p kept\n", static_cast<void*>(model->renderEntity.hModel));
    // Letting go of the pointer is what keeps the model: the next spawn command finds nothing to
    // delete, and the anim and skin commands no longer reach this one.
    gameLocal->testModel = nullptr;
}

void vxTestModel::TestAnim_f(const vxCmdArgs& args) {
    if (vxTestModel* model = ManagedTestModel()) {
        model->TestAnim(args);
    } else {
        gameLocal->Print("No testModel active.\n");
    }
}

void vxTestModel::TestParticleStopTime_f(const vxCmdArgs&) {
    vxTestModel* model = ManagedTestModel();
    if (!model) {
        gameLocal->Print("No testModel active.\n");
        return;
    }
    // The time is positive here, in seconds: 12500 ms gives 12.5. The value is written straight
    // into the render entity, so RefreshVisuals has to follow.
    model->renderEntity.shaderParms[PARTICLE_STOPTIME_PARM] = static_cast<float>(gameLocal->time) * 0.001f;
    model->RefreshVisuals();
}

// The stepping commands act on the managed test model, or say there is none.
void vxTestModel::OnTestModel(const vxCmdArgs& args, void (vxTestModel::*step)(const vxCmdArgs&)) {
    if (vxTestModel* model = ManagedTestModel()) {
        (model->*step)(args);
    } else {
        gameLocal->Print("No testModel active.\n");
    }
}

void vxTestModel::NextAnim_f(const vxCmdArgs& args) { OnTestModel(args, &vxTestModel::NextAnim); }

void vxTestModel::PrevAnim_f(const vxCmdArgs& args) { OnTestModel(args, &vxTestModel::PrevAnim); }

void vxTestModel::NextFrame_f(const vxCmdArgs& args) { OnTestModel(args, &vxTestModel::NextFrame); }

void vxTestModel::PrevFrame_f(const vxCmdArgs& args) { OnTestModel(args, &vxTestModel::PrevFrame); }

void vxTestModel::TestBlend_f(const vxCmdArgs& args) { OnTestModel(args, &vxTestModel::BlendAnim); }

// Offers the kinds of name that SpawnKeysFor accepts: entity definitions, model definitions and
// files, including the modelling sources it exports.
void vxTestModel::ArgCompletion_TestModel(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_ENTITYDEF);
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_MODELDEF);
    // The extensions are a variable argument list, and the null pointer after them marks its end;
    // a new extension must go before it.
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "models/", 0, ".lwo", ".ase", ".md5mesh", ".ma", ".mb",
                                             nullptr);
}

// Each suggestion is a whole command line, the command's own name followed by an anim, because the
// names come from the managed model's animator. With no model there is nothing to suggest.
void vxTestModel::ArgCompletion_TestAnim(const vxCmdArgs& args, void (*callback)(const char* s)) {
    vxTestModel* model = ManagedTestModel();
    if (!model) {
        return;
    }
    const vxAnimator& body = model->animator;
    for (int i = 0; i < body.NumAnims(); i++) {
        char line[512];
        vxStr::snPrintf(line, sizeof(line), "%s %s", args.Argv(0), body.AnimFullName(i));
        callback(line);
    }
}
