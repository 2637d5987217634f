// The animator: five channels of three blend slots over one model definition, joint
// modifications, the articulated-figure pose, lazy frame builds, frame commands and saving.
#include <cstdio>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "core/math/JointConvert.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimLocal.h"
#include "game/entities/Entity.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"

namespace {

// Kept here rather than taken from the engine core, so the animator builds over the core
// library alone.
void CompleteShowSkel(const vxCmdArgs& args, void (*callback)(const char* s)) {
    // Offers one completion for each value the cvar accepts: the command's name followed by 0, 1
    // and 2.
    char text[256];
    for (int i = 0; i <= 2; i++) {
        snprintf(text, sizeof(text), "%s %d", args.Argv(0), i);
        callback(text);
    }
}

// A value other than zero also forces BuildFrame to rebuild on each call, even twice at the same
// time.
vxCVar r_showSkel("r_showSkel", "0", CVF_RENDERER | CVF_INTEGER, "draw the skeleton when model animates", 0, 2,
                  CompleteShowSkel);
// BuildFrame accepts -2 as well, which prints the information for any animator that has an entity.
vxCVar g_debugAnim(
    "g_debugAnim", "-1", CVF_GAME | CVF_INTEGER,
    "displays information on which animations are playing on the specified entity number.  set to -1 to disable.");
vxCVar g_debugBounds("g_debugBounds", "0", CVF_GAME | CVF_BOOL, "checks for models with bounds > 2048");

// FrameBounds compares this with the width in x and y; the height is not checked.
const float BIG_BOUNDS = 2048.0f;

vxMat3 AxisOf(const vxJointMat& joint) { return joint.ToMat3(); }

// The frame without joint mods: each joint made a matrix and joined to its parent in one pass,
// with the SIMD processor's own conversion and join, so the bits are those of its two passes.
// A parent that does not come before its joint leaves the rest to the two passes.
void PoseJointsInOrder(vxJointMat* joints, const vxJointQuat* frame, const int* parents, int num,
                       const vxVec3& modelOffset) {
    int i = 0;
    for (; i < num; i++) {
        const int p = parents[i];
        // The join below reads the parent's matrix as finished, so a parent at or after its joint
        // cannot be handled here. With parents -1, 0, 1, 4, 0 the loop stops at joint 3, whose
        // parent is 4, with joints 0 to 2 done.
        if (i > 0 && (p < 0 || p >= i)) {
            break;
        }
        float b[12];
        JointQuatToMat(frame[i], b);
        float* out = joints[i].ToFloatPtr();
        if (i == 0) {
            for (int k = 0; k < 12; k++) {
                out[k] = b[k];
            }
            // A matrix is three rows of four floats with the position in the fourth column, hence
            // places 3, 7 and 11. Moving the root is enough to move the skeleton, because the
            // children are joined to the moved root.
            out[3] = b[3] + modelOffset.x;
            out[7] = b[7] + modelOffset.y;
            out[11] = b[11] + modelOffset.z;
            continue;
        }
        JoinJointToParent(out, joints[p].ToFloatPtr(), b);
    }
    if (i < num) {
        // The conversion takes a count, the join an inclusive last index. With five joints and a
        // stop at 3, two joints are converted and joints 3 to 4 are joined.
        simdProcessor->ConvertJointQuatsToJointMats(joints + i, frame + i, num - i);
        simdProcessor->TransformJoints(joints, parents, i, num - 1);
    }
}

}  // namespace

// A lastBuildTime of -1 tells BuildFrame that no frame exists yet, so the first build goes ahead
// even when nothing animates.
vxAnimator::vxAnimator()
    : modelDef(nullptr),
      entity(nullptr),
      jointMods(16),
      spareJointMods(16),
      numJoints(0),
      joints(nullptr),
      lastBuildTime(-1),
      stopUpdatePending(false),
      removeOriginOffset(false),
      forceUpdate(false),
      afPoseBlendWeight(1.0f),
      afPoseJoints(1),
      afPoseJointMods(1),
      afPoseJointFrame(1),
      afPoseTime(0) {
    // Cleared bounds mean that none are known; FrameBounds tests for this before it falls back on
    // frameBounds.
    frameBounds.Clear();
    afPoseBounds.Clear();
}

vxAnimator::~vxAnimator() {
    // FreeData moves the active joint mods to the spare list, so it must run before the loop that
    // deletes the spares; together they release both sets.
    FreeData();
    for (int i = 0; i < spareJointMods.Num(); i++) {
        delete spareJointMods[i];
    }
    Mem_Free16(afPoseWork);
}

size_t vxAnimator::Allocated() const {
    // Spare joint mods count like active ones, since they stay allocated for reuse. The pose work
    // buffer is counted by the largest skeleton it was made for, one matrix and one quaternion
    // joint per joint.
    return (jointMods.NumAllocated() + spareJointMods.NumAllocated()) * sizeof(vxJointMod*) +
           (jointMods.Num() + spareJointMods.Num()) * sizeof(vxJointMod) + numJoints * sizeof(vxJointMat) +
           afPoseJoints.NumAllocated() * sizeof(int) + afPoseJointMods.NumAllocated() * sizeof(vxAFPoseJointMod) +
           afPoseJointFrame.NumAllocated() * sizeof(vxJointQuat) +
           static_cast<size_t>(afPoseWorkJoints) * (sizeof(vxJointMat) + sizeof(vxJointQuat)) +
           afPoseMarks.NumAllocated() * sizeof(bool);
}

void vxAnimator::SetAnimateFlag() const {
    // An animator may run without an entity; it then has no activity flags to set.
    if (entity) {
        Animator_SetActivityFlags(entity, ANIM_THINK_ANIMATE);
    }
}

void vxAnimator::FreeData() {
    if (entity) {
        Animator_ClearActivityFlags(entity, ANIM_THINK_ANIMATE);
    }
    // The slots let go of the definition before modelDef is cleared. The entity and the spare
    // joint mods survive, so a following SetModel keeps its owner and reuses the records.
    for (auto& channel : channels) {
        for (vxAnimBlendChannel& slot : channel) {
            slot.ResetTo(nullptr);
        }
    }
    ClearJointMods();
    Mem_Free16(joints);
    joints = nullptr;
    numJoints = 0;
    modelDef = nullptr;
    MarkStale();
}

vxRenderModel* vxAnimator::SetModel(const char* modelname) {
    // The old model goes first, whatever the new name turns out to be. An empty name, an unknown
    // definition or a definition without a render model therefore returns null and leaves the
    // animator with no model.
    FreeData();
    if (!modelname || !*modelname) {
        return nullptr;
    }
    modelDef = static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, modelname, false));
    if (!modelDef) {
        return nullptr;
    }
    vxRenderModel* renderModel = modelDef->RenderModel();
    if (!renderModel) {
        modelDef = nullptr;
        return nullptr;
    }
    renderModelManager->FindModel(renderModel->Name());
    // Takes the joint count, the matrix array and the bounds from the definition's default pose.
    // FreeData has already released the previous array, so its pointer is not lost here.
    modelDef->BuildDefaultPose(numJoints, joints, frameBounds, removeOriginOffset);
    renderModel->Reset();
    for (auto& channel : channels) {
        for (vxAnimBlendChannel& slot : channel) {
            slot.ResetTo(modelDef);
        }
    }
    return renderModel;
}

vxRenderModel* vxAnimator::ModelHandle() const { return modelDef ? modelDef->RenderModel() : nullptr; }

int vxAnimator::NumAnims() const { return modelDef ? modelDef->NumAnims() : 0; }

const vxModelAnim* vxAnimator::AnimByNumber(int num) const { return modelDef ? modelDef->GetAnim(num) : nullptr; }

int vxAnimator::GetAnim(const char* name) const { return modelDef ? modelDef->AnimNumByName(name) : 0; }

bool vxAnimator::HasAnim(const char* name) const { return modelDef && modelDef->ContainsAnim(name); }

const char* vxAnimator::AnimName(int num) const {
    // AnimByNumber gives null without a model too. The getters here and below turn that into an
    // empty string, 0 or a zero vector, so their callers need no check of their own.
    const vxModelAnim* anim = AnimByNumber(num);
    return anim ? anim->Name() : "";
}

const char* vxAnimator::AnimFullName(int num) const {
    const vxModelAnim* anim = AnimByNumber(num);
    return anim ? anim->FullName() : "";
}

int vxAnimator::NumFrames(int num) const {
    const vxModelAnim* anim = AnimByNumber(num);
    return anim ? anim->FrameCount() : 0;
}

int vxAnimator::AnimLength(int num) const {
    const vxModelAnim* anim = AnimByNumber(num);
    return anim ? anim->LengthMs() : 0;
}

int vxAnimator::SyncedAnimCount(int num) const {
    const vxModelAnim* anim = AnimByNumber(num);
    return anim ? anim->SyncedCount() : 0;
}

vxVec3 vxAnimator::AnimTotalMoveDelta(int num) const {
    const vxModelAnim* anim = AnimByNumber(num);
    return anim ? anim->TotalDelta() : vxVec3(0, 0, 0);
}

vxAnimBlendChannel* vxAnimator::CurrentAnim(int channel) {
    // The cast turns a negative channel into a huge number, so one compare covers both ends of the
    // range: -1 becomes 4294967295 with a 32-bit int.
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxAnimator::CurrentAnim : channel out of range");
    }
    // The slot may be changed through the pointer.
    changeCount++;
    return &channels[channel][0];
}

void vxAnimator::PushChannelSlots(int channel, int currentTime, int blendTime, bool silence) {
    // Every caller starts slot 0 next, pushed or not.
    changeCount++;
    vxAnimBlendChannel* slots = channels[channel];
    // A slot 0 without weight, or one started at this same time, is left for the caller to
    // overwrite, and the older slots keep their fades. If slot 0 has a starttime of 1000, another
    // anim started at 1000 replaces it instead of pushing it down.
    if (slots[0].WeightAt(currentTime) == 0.0f || slots[0].starttime == currentTime) {
        return;
    }
    // Copied from the back: the other order would put slot 0 into both older places. The anim that
    // was in slot 2 is dropped.
    slots[2] = slots[1];
    slots[1] = slots[0];
    // Stops the two older anims from firing frame commands while they fade out beneath the new
    // one.
    if (silence) {
        slots[2].allowFrameCommands = false;
        slots[1].allowFrameCommands = false;
    }
    slots[0].ResetTo(modelDef);
    // The previous anim, now in slot 1, fades over the same blendTime that the caller gives the
    // new one.
    slots[1].FadeOut(currentTime, blendTime);
    MarkStale();
}

void vxAnimator::Clear(int channel, int currentTime, int clearTime) {
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxAnimator::Clear : channel out of range");
    }
    // The slots fade rather than being reset, so their anims can still take part in the pose until
    // clearTime has passed.
    for (vxAnimBlendChannel& slot : channels[channel]) {
        slot.FadeOut(currentTime, clearTime);
    }
    MarkStale();
}

void vxAnimator::SetFrame(int channel, int animNum, int frameNum, int currentTime, int blendTime) {
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxAnimator::SetFrame : channel out of range");
    }
    // Tested before the push: an anim number the model does not have must not displace what is
    // playing.
    if (!modelDef || !modelDef->GetAnim(animNum)) {
        return;
    }
    PushChannelSlots(channel, currentTime, blendTime, false);
    channels[channel][0].SetFrame(modelDef, animNum, frameNum, currentTime, blendTime);
    SetAnimateFlag();
}

void vxAnimator::CycleAnim(int channel, int animNum, int currentTime, int blendTime) {
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxAnimator::CycleAnim : channel out of range");
    }
    if (!modelDef || !modelDef->GetAnim(animNum)) {
        return;
    }
    PushChannelSlots(channel, currentTime, blendTime, false);
    channels[channel][0].CycleAnim(modelDef, animNum, currentTime, blendTime);
    SetAnimateFlag();
}

void vxAnimator::PlayAnim(int channel, int animNum, int currentTime, int blendTime) {
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxAnimator::PlayAnim : channel out of range");
    }
    if (!modelDef || !modelDef->GetAnim(animNum)) {
        return;
    }
    // The anim's flags are needed before it starts, because exclusive_commands decides whether the
    // push silences the older slots. SetFrame and CycleAnim leave those slots' commands as they
    // are.
    const vxModelAnim* anim = modelDef->GetAnim(animNum);
    PushChannelSlots(channel, currentTime, blendTime, anim->Flags().exclusive_commands);
    channels[channel][0].PlayAnim(modelDef, animNum, currentTime, blendTime);
    SetAnimateFlag();
}

void vxAnimator::SyncToChannel(int channel, int fromChannel, int currentTime, int blendTime) {
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels ||
        static_cast<unsigned>(fromChannel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxAnimator::SyncToChannel : channel out of range");
    }
    // The fade below changes the slot even when the anims already match.
    changeCount++;
    const vxAnimBlendChannel& from = channels[fromChannel][0];
    vxAnimBlendChannel& to = channels[channel][0];
    // This is the weight the source is heading for, not the one it has now, so the two channels
    // settle at the same level even when the source is still fading.
    const float weight = from.blendEndValue;
    // Anim, start and end must all agree before the slots count as in step. If they do, nothing is
    // pushed and only the fade below is renewed, so repeated calls do not fill the channel with
    // copies.
    if (from.Anim() != to.Anim() || from.StartTime() != to.StartTime() || from.EndTime() != to.EndTime()) {
        PushChannelSlots(channel, currentTime, blendTime, false);
        // Copying the slot brings over the source's times, which keeps both channels on the same
        // frame. It also brings over the source's blend values, so these are zeroed afterwards to
        // let the copy fade in from nothing.
        to = from;
        to.blendStartValue = 0.0f;
        to.blendEndValue = 0.0f;
    }
    // Starting the fade one time unit back puts currentTime inside it rather than at its first
    // instant.
    to.FadeToWeight(weight, currentTime - 1, blendTime);
    // Both channels now play the same anim; with commands enabled here too, one command could run
    // twice.
    to.allowFrameCommands = false;
    SetAnimateFlag();
}

void vxAnimator::ClearAllChannels(int currentTime, int clearTime) {
    for (auto& channel : channels) {
        for (vxAnimBlendChannel& slot : channel) {
            slot.FadeOut(currentTime, clearTime);
        }
    }
    // The channels fade over clearTime, but the articulated-figure pose goes at once: an empty
    // joint list is what switches it off.
    afPoseBlendWeight = 1.0f;
    afPoseJoints.SetNum(0);
    afPoseBounds.Clear();
    afPoseTime = 0;
    MarkStale();
}

vxJointMod* vxAnimator::FindOrAddJointMod(int jointnum) {
    // Null covers both an animator without a model and a joint outside the skeleton; the setters
    // then change nothing.
    if (!modelDef || !modelDef->RenderModel() || jointnum < 0 || jointnum >= numJoints) {
        return nullptr;
    }
    int i = 0;
    // The list holds one record per joint in ascending order, which ApplyJointMods relies on. With
    // mods on joints 2, 5 and 9, a request for joint 7 stops at 9 with i at 2 and is inserted
    // between 5 and 9.
    for (; i < jointMods.Num(); i++) {
        if (jointMods[i]->jointnum == jointnum) {
            return jointMods[i];
        }
        if (jointMods[i]->jointnum > jointnum) {
            break;
        }
    }
    vxJointMod* mod = nullptr;
    // Taking the last spare leaves the others in place and avoids an allocation for mods that are
    // set and cleared repeatedly.
    if (spareJointMods.Num()) {
        mod = spareJointMods[spareJointMods.Num() - 1];
        spareJointMods.SetNum(spareJointMods.Num() - 1);
    } else {
        mod = new vxJointMod;
    }
    mod->jointnum = jointnum;
    // A reused record still carries its former values. Both modes start at JMOD_NONE so that
    // setting just the position leaves the rotation unmodified, and the other way round.
    mod->mat.Identity();
    mod->pos.Zero();
    mod->transformPos = JMOD_NONE;
    mod->transformAxis = JMOD_NONE;
    jointMods.Insert(mod, i);
    return mod;
}

void vxAnimator::SetJointPos(int jointnum, vxJointModMode mode, const vxVec3& pos) {
    vxJointMod* mod = FindOrAddJointMod(jointnum);
    if (!mod) {
        return;
    }
    // Only the position half is written; a rotation set earlier on the same joint stays in force.
    mod->pos = pos;
    mod->transformPos = mode;
    SetAnimateFlag();
    MarkStale();
}

void vxAnimator::SetJointAxis(int jointnum, vxJointModMode mode, const vxMat3& mat) {
    vxJointMod* mod = FindOrAddJointMod(jointnum);
    if (!mod) {
        return;
    }
    // The position half of the record is kept, as SetJointPos keeps the rotation.
    mod->mat = mat;
    mod->transformAxis = mode;
    SetAnimateFlag();
    MarkStale();
}

void vxAnimator::ClearJointMod(int jointnum) {
    if (!modelDef || !modelDef->RenderModel() || jointnum < 0 || jointnum >= numJoints) {
        return;
    }
    for (int i = 0; i < jointMods.Num(); i++) {
        if (jointMods[i]->jointnum == jointnum) {
            // The pointer is saved before the removal, since afterwards place i no longer holds
            // this record.
            spareJointMods.Append(jointMods[i]);
            jointMods.RemoveIndex(i);
            MarkStale();
            return;
        }
        // The list is in joint order, so a greater number proves that the joint has no mod.
        if (jointMods[i]->jointnum > jointnum) {
            return;
        }
    }
}

void vxAnimator::ClearJointMods() {
    // Clearing an empty list changes no pose, so the animator is not marked stale for it.
    if (jointMods.Num() != 0) {
        MarkStale();
    }
    for (int i = 0; i < jointMods.Num(); i++) {
        spareJointMods.Append(jointMods[i]);
    }
    // SetNum keeps the list's storage for the next frame's records.
    jointMods.SetNum(0);
}

void vxAnimator::InitAFPose() {
    if (!modelDef) {
        return;
    }
    // First step of a pose: InitAFPose sizes the lists for the current model, SetAFPoseJointMod
    // then fills in single joints, and FinishAFPose turns them into a frame that BlendAFPose can
    // use.
    const int num = modelDef->NumJoints();
    changeCount++;
    afPoseJoints.SetNum(0);
    // Room for every joint is reserved while the list is empty, so the inserts in
    // SetAFPoseJointMod and the refill in FinishAFPose fit without growing it.
    afPoseJoints.Resize(num > 0 ? num : 1);
    afPoseJointMods.SetNum(num);
    for (int i = 0; i < num; i++) {
        afPoseJointMods[i].mod = AFPOSE_AXIS;
        afPoseJointMods[i].axis.Identity();
        afPoseJointMods[i].origin.Zero();
    }
    afPoseJointFrame.SetNum(num);
}

void vxAnimator::SetAFPoseJointMod(int jointNum, vxAFPoseMode mod, const vxMat3& axis, const vxVec3& origin) {
    // The limit is the size InitAFPose gave the list, so a call before any InitAFPose is ignored.
    if (jointNum < 0 || jointNum >= afPoseJointMods.Num()) {
        return;
    }
    changeCount++;
    afPoseJointMods[jointNum].mod = mod;
    afPoseJointMods[jointNum].axis = axis;
    afPoseJointMods[jointNum].origin = origin;
    // A binary search for the first listed joint not below jointNum. With 1, 4, 8 listed and joint
    // 5 wanted, the middle entry 4 moves lo to 2, then 8 moves hi to 2, and 5 goes in at place 2.
    int lo = 0;
    int hi = afPoseJoints.Num();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (afPoseJoints[mid] < jointNum) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // Setting a joint twice replaces its values above but must not list it twice, because
    // FinishAFPose expects strictly rising joint numbers.
    if (lo == afPoseJoints.Num() || afPoseJoints[lo] != jointNum) {
        afPoseJoints.Insert(jointNum, lo);
    }
}

void vxAnimator::FinishAFPose(int animNum, const vxBounds& bounds, int time) {
    if (!modelDef) {
        return;
    }
    const vxModelAnim* anim = modelDef->GetAnim(animNum);
    if (!anim) {
        return;
    }
    const int num = modelDef->NumJoints();
    // The mods must have been set up for this same joint count; otherwise the loops below would
    // index past them.
    if (num == 0 || afPoseJointMods.Num() != num) {
        return;
    }
    const vxMD5Anim* md5anim = anim->SourceAnim(0);
    if (!md5anim || num != md5anim->NumJoints()) {
        gameLocal->PrintWarning("Model '%s' has different # of joints than anim '%s'", modelDef->ModelName(),
                                md5anim ? md5anim->Name() : "");
        return;
    }
    // The buffer only grows and is kept between calls, so posing each frame does not allocate. Its
    // old contents are not copied, as both halves are filled again below.
    if (afPoseWorkJoints < num) {
        Mem_Free16(afPoseWork);
        afPoseWork =
            static_cast<unsigned char*>(Mem_Alloc16(num * static_cast<int>(sizeof(vxJointMat) + sizeof(vxJointQuat))));
        afPoseWorkJoints = num;
    }
    // The matrices come first: their size keeps the frame after them 16-byte aligned.
    static_assert(sizeof(vxJointMat) % 16 == 0, "a joint matrix keeps 16-byte alignment");
    vxJointMat* jointMats = reinterpret_cast<vxJointMat*>(afPoseWork);
    vxJointQuat* jointFrame = reinterpret_cast<vxJointQuat*>(afPoseWork + num * sizeof(vxJointMat));
    // The anim's first frame supplies the joints that carry no pose mod, still relative to their
    // parents.
    md5anim->GetSingleFrame(0, jointFrame, modelDef->GetChannelJoints(ANIMCHANNEL_ALL),
                            modelDef->NumJointsOnChannel(ANIMCHANNEL_ALL));
    if (removeOriginOffset) {
        jointFrame[0].t.Zero();
    }
    simdProcessor->ConvertJointQuatsToJointMats(jointMats, jointFrame, num);
    const int* parents = modelDef->JointParents();

    int i = 0;
    // The root has no parent to be joined to, so its given origin and axis are stored as they are.
    // The list is sorted, so the root can only be its first entry.
    if (afPoseJoints.Num() && afPoseJoints[0] == 0) {
        const vxAFPoseJointMod& mod = afPoseJointMods[0];
        if (mod.mod == AFPOSE_ORIGIN || mod.mod == AFPOSE_BOTH) {
            jointMats[0].SetTranslation(mod.origin);
        }
        if (mod.mod == AFPOSE_AXIS || mod.mod == AFPOSE_BOTH) {
            jointMats[0].SetRotation(mod.axis);
        }
        i = 1;
    }
    int first = 1;
    for (; i < afPoseJoints.Num(); i++) {
        const int j = afPoseJoints[i];
        const int p = parents[j];
        // Joins the unposed joints before j, so that the parent is in model space when j is worked
        // out. With joints 3 and 6 posed out of 8, this joins 1 to 2, sets 3, joins 4 to 5 and
        // sets 6; the call after the loop joins 7.
        simdProcessor->TransformJoints(jointMats, parents, first, j - 1);
        const vxAFPoseJointMod& mod = afPoseJointMods[j];
        const vxMat3 parentAxis = AxisOf(jointMats[p]);
        switch (mod.mod) {
            case AFPOSE_ORIGIN:
                // The given origin is already in model space and is stored unchanged, while the
                // rotation still follows the parent.
                jointMats[j].SetRotation(AxisOf(jointMats[j]) * parentAxis);
                jointMats[j].SetTranslation(mod.origin);
                break;
            case AFPOSE_BOTH:
                jointMats[j].SetRotation(mod.axis);
                jointMats[j].SetTranslation(mod.origin);
                break;
            default:
                // The axis is a model-space rotation and replaces the inherited one; the position
                // is still the anim's own, carried along by the parent.
                jointMats[j].SetRotation(mod.axis);
                jointMats[j].SetTranslation(jointMats[p].ToVec3() + jointMats[j].ToVec3() * parentAxis);
                break;
        }
        first = j + 1;
    }
    simdProcessor->TransformJoints(jointMats, parents, first, num - 1);
    // The mods had to be applied in model space, but blending works on joints relative to their
    // parents. The remaining joints must be joined first, or this would undo a join that never
    // took place.
    simdProcessor->UntransformJoints(jointMats, parents, 1, num - 1);
    simdProcessor->ConvertJointMatsToJointQuats(&afPoseJointFrame[0], jointMats, num);

    // Every posed joint and its ancestors, in joint order.
    vxList<bool>& marks = afPoseMarks;
    marks.SetNum(num);
    for (int k = 0; k < num; k++) {
        marks[k] = false;
    }
    for (int k = 0; k < afPoseJoints.Num(); k++) {
        // Ancestors are included because a posed joint's relative transform gives the intended
        // place only under the parents it was computed with. The walk stops at a marked joint,
        // whose ancestors are marked already: after 5, 3, 1, 0, a joint 4 under 3 adds just
        // itself.
        for (int j = afPoseJoints[k]; j >= 0 && !marks[j]; j = parents[j]) {
            marks[j] = true;
        }
    }
    // Written in place: the list already holds room for every joint.
    afPoseJoints.SetNum(num);
    int numPosed = 0;
    for (int k = 0; k < num; k++) {
        if (marks[k]) {
            afPoseJoints[numPosed++] = k;
        }
    }
    afPoseJoints.SetNum(numPosed);
    afPoseBounds = bounds;
    afPoseTime = time;
    MarkStale();
}

bool vxAnimator::BlendAFPose(vxJointQuat* blendFrame) const {
    // Without a pose the frame is left untouched, and no address is taken from an empty list.
    if (!afPoseJoints.Num()) {
        return false;
    }
    simdProcessor->BlendJoints(blendFrame, &afPoseJointFrame[0], afPoseBlendWeight, &afPoseJoints[0],
                               afPoseJoints.Num());
    return true;
}

void vxAnimator::ClearAFPose() {
    changeCount++;
    if (afPoseJoints.Num()) {
        MarkStale();
    }
    // A lowered weight belongs to the pose that is being dropped; the next one starts at full
    // strength.
    afPoseBlendWeight = 1.0f;
    afPoseJoints.SetNum(0);
    afPoseTime = 0;
    afPoseBounds.Clear();
}

void vxAnimator::RunFrameCommands(int fromTime, int toTime) {
    if (!modelDef) {
        return;
    }
    if (modelDef->RenderModel()) {
        // The ranges are taken before any command runs: a command may play or clear anims,
        // which moves slots down their channel.
        vxFrameCommandRange ranges[ANIM_NumAnimChannels * ANIM_MaxAnimsPerChannel];
        // The array has a place for each slot of each channel, so numRanges cannot run past it. A
        // slot that reports no range leaves its place to the next one.
        int numRanges = 0;
        for (auto& channel : channels) {
            for (const vxAnimBlendChannel& slot : channel) {
                if (slot.MayFireFrameCommands() &&
                    slot.FrameCommandRange(entity, fromTime, toTime, ranges[numRanges])) {
                    numRanges++;
                }
            }
        }
        for (int i = 0; i < numRanges; i++) {
            vxFrameCommand::Execute(*ranges[i].anim, entity, ranges[i].from, ranges[i].to);
        }
    }
    // When nothing animates any more, the animate flag is dropped and one update of the visuals is
    // requested. stopUpdatePending lets BuildFrame past its idle check once, so the final pose
    // still gets built.
    if (!IsAnimating(toTime)) {
        // The change is counted when the flag first goes up, not on later calls that find it
        // already set.
        changeCount += stopUpdatePending ? 0u : 1u;
        stopUpdatePending = true;
        if (entity) {
            Animator_ClearActivityFlags(entity, ANIM_THINK_ANIMATE);
            Animator_SetActivityFlags(entity, ANIM_THINK_UPDATEVISUALS);
        }
    }
}

bool vxAnimator::IsAnimating(int currentTime) const {
    if (!modelDef || !modelDef->RenderModel()) {
        return false;
    }
    // The pose keeps the animator active up to and including the time it was finished for, even
    // when no channel plays.
    if (afPoseJoints.Num() && currentTime <= afPoseTime) {
        return true;
    }
    for (const auto& channel : channels) {
        for (const vxAnimBlendChannel& slot : channel) {
            if (!slot.Finished(currentTime)) {
                return true;
            }
        }
    }
    return false;
}

bool vxAnimator::NeedsFrameUpdate(int currentTime) const {
    if (!modelDef || !modelDef->RenderModel()) {
        return false;
    }
    if (afPoseJoints.Num() && currentTime <= afPoseTime) {
        return true;
    }
    for (const auto& channel : channels) {
        for (const vxAnimBlendChannel& slot : channel) {
            // A narrower test than IsAnimating: an unfinished slot counts only if it changes the
            // pose at this time. forceUpdate brings back the wider test at the end.
            if (slot.PoseChanges(currentTime)) {
                return true;
            }
        }
    }
    return forceUpdate && IsAnimating(currentTime);
}

void vxAnimator::ApplyJointMods(const vxJointQuat* frame) {
    const int* parents = modelDef->JointParents();
    int i = 0;
    // On entry the matrices are relative to their parents; on return they are in model space. The
    // root is treated apart because it has no parent, and as the list is sorted its mod can only
    // come first.
    if (jointMods.Num() && jointMods[0]->jointnum == 0) {
        const vxJointMod& mod = *jointMods[0];
        const vxMat3 axis = AxisOf(joints[0]);
        // The order of the factors sets the space: a mod on the left turns the joint in its own
        // axes, a mod on the right turns the result in model axes.
        switch (mod.transformAxis) {
            case JMOD_LOCAL: joints[0].SetRotation(mod.mat * axis); break;
            case JMOD_WORLD: joints[0].SetRotation(axis * mod.mat); break;
            case JMOD_LOCAL_REPLACE:
            case JMOD_WORLD_REPLACE: joints[0].SetRotation(mod.mat); break;
            default: break;
        }
        // On the root, JMOD_WORLD sets the position just as the two replace modes do; on the
        // joints in the loop below it is added.
        switch (mod.transformPos) {
            case JMOD_LOCAL: joints[0].SetTranslation(joints[0].ToVec3() + mod.pos); break;
            case JMOD_LOCAL_REPLACE:
            case JMOD_WORLD:
            case JMOD_WORLD_REPLACE: joints[0].SetTranslation(mod.pos); break;
            default: break;
        }
        i = 1;
    }
    // Added after the root's mod, so a replaced root position is shifted too, and before the
    // children are joined, so they inherit the shift.
    joints[0].SetTranslation(joints[0].ToVec3() + modelDef->ModelOffset());

    int first = 1;
    for (; i < jointMods.Num(); i++) {
        const vxJointMod& mod = *jointMods[i];
        const int j = mod.jointnum;
        const int p = parents[j];
        // Completes the unmodified joints in the gap since the last mod, which puts j's parent in
        // model space before it is read.
        simdProcessor->TransformJoints(joints, parents, first, j - 1);
        // All four values are read before the joint is written: the position switch still needs
        // the relative position and the parent's axis after the rotation has been replaced.
        const vxMat3 localAxis = AxisOf(joints[j]);
        const vxMat3 parentAxis = AxisOf(joints[p]);
        const vxVec3 local = joints[j].ToVec3();
        const vxVec3 parentOrigin = joints[p].ToVec3();
        switch (mod.transformAxis) {
            case JMOD_NONE: joints[j].SetRotation(localAxis * parentAxis); break;
            case JMOD_LOCAL: joints[j].SetRotation(mod.mat * localAxis * parentAxis); break;
            case JMOD_LOCAL_REPLACE: joints[j].SetRotation(mod.mat * parentAxis); break;
            case JMOD_WORLD: joints[j].SetRotation(localAxis * parentAxis * mod.mat); break;
            case JMOD_WORLD_REPLACE: joints[j].SetRotation(mod.mat); break;
            default: break;
        }
        // Take a parent at (10,0,0) without rotation, a joint at (2,0,0) and a mod of (0,5,0).
        // JMOD_LOCAL and JMOD_WORLD give (12,5,0), JMOD_LOCAL_REPLACE (10,5,0) and
        // JMOD_WORLD_REPLACE (0,5,0). The first two part once the parent is turned, since only the
        // local one turns the mod with it.
        switch (mod.transformPos) {
            case JMOD_NONE: joints[j].SetTranslation(parentOrigin + local * parentAxis); break;
            case JMOD_LOCAL: joints[j].SetTranslation(parentOrigin + (local + mod.pos) * parentAxis); break;
            case JMOD_LOCAL_REPLACE: joints[j].SetTranslation(parentOrigin + mod.pos * parentAxis); break;
            case JMOD_WORLD: joints[j].SetTranslation(parentOrigin + local * parentAxis + mod.pos); break;
            case JMOD_WORLD_REPLACE: joints[j].SetTranslation(mod.pos); break;
            default: break;
        }
        first = j + 1;
    }
    // Joins what follows the last modified joint, or everything after the root when no other joint
    // has a mod.
    simdProcessor->TransformJoints(joints, parents, first, numJoints - 1);
    (void)frame;
}

// Layers the pose in a fixed order: the base pose, the all-joints channel, the other body
// channels, the eyelids, the articulated-figure pose and last the joint mods. True means that the
// matrices were rewritten; false means that they still hold an earlier pose, which the joint
// readers then use.
bool vxAnimator::BuildFrame(int currentTime, bool force) {
    if (r_showSkel.GetInteger() != 0) {
        force = true;
    }
    // Tested ahead of force, so not even a forced build runs while a cinematic is being skipped.
    if (gameLocal->inCinematic && gameLocal->skipCinematic) {
        return false;
    }
    if (!modelDef || !modelDef->RenderModel()) {
        return false;
    }
    if (!force) {
        if (lastBuildTime == currentTime) {
            return false;
        }
        // An idle animator keeps its last matrices. Two cases pass: no frame has been built yet,
        // or the animation has just stopped and its last pose is due.
        if (lastBuildTime != -1 && !stopUpdatePending && !IsAnimating(currentTime)) {
            return false;
        }
    }
    // Recorded before the early returns below, so a time at which nothing could be built is not
    // tried again unless forced.
    lastBuildTime = currentTime;
    changeCount++;
    stopUpdatePending = false;

    const bool debugInfo =
        entity && (g_debugAnim.GetInteger() == entity->entityNumber || g_debugAnim.GetInteger() == -2);
    if (debugInfo) {
        gameLocal->Print("---------------\n%d: entity '%s':\n", gameLocal->time, entity->Name());
        gameLocal->Print("model '%s':\n", modelDef->ModelName());
    }

    // With an articulated-figure pose active, joints that no anim reaches start from that pose
    // instead of the default one.
    const vxJointQuat* basePose = afPoseJoints.Num() ? &afPoseJointFrame[0] : modelDef->DefaultPose();
    if (!basePose) {
        return false;
    }
    const int num = modelDef->NumJoints();
    // The matrix array holds numJoints entries and the loops below run over the definition's
    // count, so the two must agree.
    if (num != numJoints || !joints) {
        return false;
    }
    vxScratchJoints scratch(num);
    vxJointQuat* frame = scratch.Ptr();
    // The slots blend into this copy in place; the base pose itself must stay intact for the next
    // build.
    simdProcessor->Memcpy(frame, basePose, num * static_cast<int>(sizeof(vxJointQuat)));

    bool hasAnim = false;
    float baseBlend = 0.0f;
    for (const vxAnimBlendChannel& slot : channels[ANIMCHANNEL_ALL]) {
        if (slot.BlendJointsInto(currentTime, ANIMCHANNEL_ALL, num, frame, baseBlend, removeOriginOffset, false,
                                 debugInfo)) {
            hasAnim = true;
            // Slots run from newest to oldest and share one running weight. At full weight nothing
            // is left for the older anims.
            if (baseBlend >= 1.0f) {
                break;
            }
        }
    }
    if (baseBlend < 1.0f) {
        for (int i = ANIMCHANNEL_TORSO; i <= ANIMCHANNEL_HEAD; i++) {
            if (!modelDef->NumJointsOnChannel(i)) {
                continue;
            }
            // Each channel starts from the weight already used by the all-joints channel, not from
            // what its neighbour used, so the channels do not take weight from one another.
            float blend = baseBlend;
            for (const vxAnimBlendChannel& slot : channels[i]) {
                if (slot.BlendJointsInto(currentTime, i, num, frame, blend, removeOriginOffset, false, debugInfo)) {
                    hasAnim = true;
                    if (blend >= 1.0f) {
                        break;
                    }
                }
            }
            if (debugInfo && !afPoseJoints.Num() && blend == 0.0f) {
                gameLocal->Print("%d: %s using default pose in model '%s'\n", gameLocal->time, channelNames[i],
                                 modelDef->ModelName());
            }
        }
    }
    // Stands outside the check on baseBlend: the eyelid slots are asked even when the all-joints
    // channel has full weight. They also pass true where the other channels pass false.
    if (modelDef->NumJointsOnChannel(ANIMCHANNEL_EYELIDS)) {
        float blend = baseBlend;
        for (const vxAnimBlendChannel& slot : channels[ANIMCHANNEL_EYELIDS]) {
            if (slot.BlendJointsInto(currentTime, ANIMCHANNEL_EYELIDS, num, frame, blend, removeOriginOffset, true,
                                     debugInfo)) {
                hasAnim = true;
                if (blend >= 1.0f) {
                    break;
                }
            }
        }
    }
    // Comes after the channels so that the pose is blended over whatever the anims produced.
    if (BlendAFPose(frame)) {
        hasAnim = true;
    }
    // Nothing contributed, so the matrices stay as they are instead of being overwritten with the
    // base pose.
    if (!hasAnim && !jointMods.Num()) {
        return false;
    }
    // Without joint mods nothing has to happen between conversion and join, so one pass does both.
    // With mods, the matrices must first stand relative to their parents, as ApplyJointMods
    // expects.
    if (!jointMods.Num() && num > 0) {
        PoseJointsInOrder(joints, frame, modelDef->JointParents(), num, modelDef->ModelOffset());
        return true;
    }
    simdProcessor->ConvertJointQuatsToJointMats(joints, frame, num);
    ApplyJointMods(frame);
    return true;
}

bool vxAnimator::FrameBounds(int currentTime, vxBounds& bounds) {
    if (!modelDef || !modelDef->RenderModel()) {
        return false;
    }
    int count = 0;
    // The pose's bounds serve as the starting box and count as one contribution; the slots below
    // then add to it.
    if (afPoseJoints.Num()) {
        bounds = afPoseBounds;
        count = 1;
    } else {
        bounds.Clear();
    }
    for (const auto& channel : channels) {
        for (const vxAnimBlendChannel& slot : channel) {
            if (slot.AccumulateBounds(currentTime, bounds, removeOriginOffset)) {
                count++;
            }
        }
    }
    if (!count) {
        // With no contribution the last known bounds are reused. Those stored at the end of this
        // method already include the model offset, so it is not added again here.
        if (!frameBounds.IsCleared()) {
            bounds = frameBounds;
            return true;
        }
        bounds.Zero();
        return false;
    }
    bounds = bounds + modelDef->ModelOffset();
    if (g_debugBounds.GetBool()) {
        // The check warns and changes nothing; the oversized bounds are still stored and returned.
        const vxVec3 size = bounds[1] - bounds[0];
        if (size.x > BIG_BOUNDS || size.y > BIG_BOUNDS) {
            if (entity) {
                gameLocal->PrintWarning("big frameBounds on entity '%s' with model '%s': %f,%f", entity->Name(),
                                        modelDef->ModelName(), size.x, size.y);
            } else {
                gameLocal->PrintWarning("big frameBounds on model '%s': %f,%f", modelDef->ModelName(), size.x, size.y);
            }
        }
    }
    frameBounds = bounds;
    return true;
}

void vxAnimator::GetMoveDelta(int fromTime, int toTime, vxVec3& delta) const {
    delta.Zero();
    if (!modelDef || !modelDef->RenderModel() || fromTime == toTime) {
        return;
    }
    float weight = 0.0f;
    for (const vxAnimBlendChannel& slot : channels[ANIMCHANNEL_ALL]) {
        slot.BlendMoveDelta(fromTime, toTime, delta, weight);
    }
    // The root's movement can also come from the channel its joint belongs to. That channel is
    // asked second and shares the running weight; if it is the all-joints channel, asking again
    // would count the same slots twice.
    const int rootChannel = modelDef->Joints()[0].channel;
    if (rootChannel != ANIMCHANNEL_ALL) {
        for (const vxAnimBlendChannel& slot : channels[rootChannel]) {
            slot.BlendMoveDelta(fromTime, toTime, delta, weight);
        }
    }
}

bool vxAnimator::GetMoveDeltaRotation(int fromTime, int toTime, vxMat3& delta) const {
    if (!modelDef || !modelDef->RenderModel() || fromTime == toTime) {
        delta.Identity();
        return false;
    }
    vxQuat q(0.0f, 0.0f, 0.0f, 1.0f);
    float weight = 0.0f;
    for (const vxAnimBlendChannel& slot : channels[ANIMCHANNEL_ALL]) {
        slot.BlendTurnDelta(fromTime, toTime, q, weight);
    }
    const int rootChannel = modelDef->Joints()[0].channel;
    if (rootChannel != ANIMCHANNEL_ALL) {
        for (const vxAnimBlendChannel& slot : channels[rootChannel]) {
            slot.BlendTurnDelta(fromTime, toTime, q, weight);
        }
    }
    // The weight tells a real result from no result: without a contributing slot the caller gets
    // the identity and false, even though q would also be an identity rotation.
    if (weight > 0.0f) {
        delta = q.ToMat3();
        return true;
    }
    delta.Identity();
    return false;
}

void vxAnimator::GetAnimOrigin(int currentTime, vxVec3& pos) const {
    pos.Zero();
    if (!modelDef || !modelDef->RenderModel()) {
        return;
    }
    float weight = 0.0f;
    for (const vxAnimBlendChannel& slot : channels[ANIMCHANNEL_ALL]) {
        slot.BlendOriginInto(currentTime, pos, weight, removeOriginOffset);
    }
    const int rootChannel = modelDef->Joints()[0].channel;
    if (rootChannel != ANIMCHANNEL_ALL) {
        for (const vxAnimBlendChannel& slot : channels[rootChannel]) {
            slot.BlendOriginInto(currentTime, pos, weight, removeOriginOffset);
        }
    }
    // Added once after blending, whatever the weight, so the origin matches the root that
    // BuildFrame shifts by the same offset.
    pos += modelDef->ModelOffset();
}

int vxAnimator::GetJointHandle(const char* name) const {
    if (!modelDef || !modelDef->RenderModel()) {
        // The joint readers below reject negative numbers, so this result can be passed on to them
        // unchecked.
        return -1;
    }
    return modelDef->RenderModel()->GetJointHandle(name);
}

const char* vxAnimator::GetJointName(int handle) const {
    if (!modelDef || !modelDef->RenderModel()) {
        return "";
    }
    return modelDef->RenderModel()->GetJointName(handle);
}

void vxAnimator::JointListFromNames(const char* jointNames, vxList<int>& jointList) const {
    // Without a model the caller's list is left as it was, not emptied.
    if (modelDef) {
        modelDef->ResolveJointNames(jointNames, jointList);
    }
}

int vxAnimator::GetChannelForJoint(int joint) const {
    if (!modelDef) {
        gameLocal->RaiseError("vxAnimator::GetChannelForJoint: NULL model");
    }
    // Unlike the joint readers, which return null or false, a bad joint number is an error here.
    if (joint < 0 || joint >= numJoints) {
        gameLocal->RaiseError("vxAnimator::GetChannelForJoint: invalid joint num (%d)", joint);
    }
    return modelDef->GetJoint(joint)->channel;
}

int vxAnimator::FirstChildJoint(const char* name) const {
    if (!modelDef) {
        return -1;
    }
    return FirstChildJoint(GetJointHandle(name));
}

int vxAnimator::FirstChildJoint(int handle) const {
    if (!modelDef) {
        return -1;
    }
    const vxList<vxJointInfo>& list = modelDef->Joints();
    // The first match in joint order wins. A joint without children gives its own number back.
    for (int i = 0; i < list.Num(); i++) {
        if (list[i].parentNum == handle) {
            return list[i].num;
        }
    }
    return handle;
}

// Matches the rule at the top of BuildFrame, where the same setting forces a rebuild.
bool vxAnimator::BuildsOnEveryRead() { return r_showSkel.GetInteger() != 0; }

const vxJointMat* vxAnimator::JointNow(int joint, int currentTime) {
    // Both limits are needed: the definition's count guards the skeleton and numJoints the matrix
    // array, and the two can differ.
    if (!modelDef || joint < 0 || joint >= modelDef->NumJoints() || joint >= numJoints) {
        return nullptr;
    }
    BuildFrame(currentTime);
    // Points into the animator's own array, so it must not be kept past a model change or a
    // restore, which free that array.
    return &joints[joint];
}

bool vxAnimator::GetJointTransform(int joint, int currentTime, vxVec3& offset, vxMat3& axis) {
    const vxJointMat* mat = JointNow(joint, currentTime);
    if (!mat) {
        return false;
    }
    offset = mat->ToVec3();
    axis = mat->ToMat3();
    return true;
}

bool vxAnimator::GetJointLocalTransform(int joint, int currentTime, vxVec3& offset, vxMat3& axis) {
    if (!modelDef || joint < 0 || joint >= modelDef->NumJoints() || joint >= numJoints) {
        return false;
    }
    BuildFrame(currentTime);
    // The root has no parent to be taken out, so its transform is returned as built, model offset
    // included.
    if (joint == 0) {
        offset = joints[0].ToVec3();
        axis = joints[0].ToMat3();
        return true;
    }
    const int parent = modelDef->JointParents()[joint];
    // For a pure rotation the transpose is the inverse, so this undoes the join to the parent.
    // With an unrotated parent at (10,0,0), a joint at (12,5,0) gives (2,5,0).
    const vxMat3 parentTranspose = joints[parent].ToMat3().Transpose();
    offset = (joints[joint].ToVec3() - joints[parent].ToVec3()) * parentTranspose;
    axis = joints[joint].ToMat3() * parentTranspose;
    return true;
}

void vxAnimator::Save(vxSaveGame* savefile) const {
    // Restore reads the fields in exactly this order, so a field added, dropped or moved here must
    // change there too. The definition goes by name, an empty one standing for no model.
    savefile->WriteString(modelDef ? modelDef->GetName() : "");
    savefile->WriteObject(entity);

    savefile->WriteInt(jointMods.Num());
    for (int i = 0; i < jointMods.Num(); i++) {
        savefile->WriteInt(jointMods[i]->jointnum);
        savefile->WriteMat3(jointMods[i]->mat);
        savefile->WriteVec3(jointMods[i]->pos);
        savefile->WriteInt(jointMods[i]->transformPos);
        savefile->WriteInt(jointMods[i]->transformAxis);
    }

    // The matrices are saved because an idle animator does not rebuild them: after a load they may
    // be the only copy of its last pose.
    savefile->WriteInt(numJoints);
    for (int i = 0; i < numJoints; i++) {
        const float* data = joints[i].ToFloatPtr();
        for (int j = 0; j < 12; j++) {
            savefile->WriteFloat(data[j]);
        }
    }

    savefile->WriteInt(lastBuildTime);
    savefile->WriteBool(stopUpdatePending);
    savefile->WriteBool(forceUpdate);
    savefile->WriteBounds(frameBounds);
    savefile->WriteFloat(afPoseBlendWeight);

    savefile->WriteInt(afPoseJoints.Num());
    for (int i = 0; i < afPoseJoints.Num(); i++) {
        savefile->WriteInt(afPoseJoints[i]);
    }
    savefile->WriteInt(afPoseJointMods.Num());
    for (int i = 0; i < afPoseJointMods.Num(); i++) {
        savefile->WriteInt(afPoseJointMods[i].mod);
        savefile->WriteMat3(afPoseJointMods[i].axis);
        savefile->WriteVec3(afPoseJointMods[i].origin);
    }
    // The finished frame is stored along with the mods it came from, so a restored pose can be
    // blended without another FinishAFPose.
    savefile->WriteInt(afPoseJointFrame.Num());
    for (int i = 0; i < afPoseJointFrame.Num(); i++) {
        savefile->WriteFloat(afPoseJointFrame[i].q.x);
        savefile->WriteFloat(afPoseJointFrame[i].q.y);
        savefile->WriteFloat(afPoseJointFrame[i].q.z);
        savefile->WriteFloat(afPoseJointFrame[i].q.w);
        savefile->WriteVec3(afPoseJointFrame[i].t);
    }
    savefile->WriteBounds(afPoseBounds);
    savefile->WriteInt(afPoseTime);
    savefile->WriteBool(removeOriginOffset);

    for (const auto& channel : channels) {
        for (const vxAnimBlendChannel& slot : channel) {
            slot.Save(savefile);
        }
    }
}

namespace {

// A count read from a save game, refused when negative or larger than the file could hold.
int ReadCount(vxRestoreGame* savefile, int limit) {
    int count;
    savefile->ReadInt(count);
    if (count < 0 || count > limit) {
        // The restore's own error: it frees what the load made so far.
        savefile->Error("vxAnimator::Restore : bad count %d", count);
    }
    return count;
}

// Also keeps the allocation size within an int: 65536 matrices of twelve 4-byte floats take
// 3145728 bytes.
const int MAX_SAVED_JOINTS = 1 << 16;

}  // namespace

void vxAnimator::RebuildDefaultPose() {
    // Restore calls this when the saved matrices do not fit the model; they are freed and the
    // pointer cleared before the definition supplies new ones.
    Mem_Free16(joints);
    joints = nullptr;
    numJoints = 0;
    if (modelDef) {
        modelDef->BuildDefaultPose(numJoints, joints, frameBounds, removeOriginOffset);
    }
    MarkStale();
}

void vxAnimator::Restore(vxRestoreGame* savefile) {
    changeCount++;
    vxStr name;
    savefile->ReadString(name);
    modelDef = name.Length()
                   ? static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, name.c_str(), false))
                   : nullptr;
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("vxAnimator::Restore : the entity is a '%s'", obj->GetType()->classname);
    }
    // Taken only once the whole record is read: a load that fails half-way frees its objects,
    // and the animator must still name its owner then.
    vxEntity* const restoredEntity = static_cast<vxEntity*>(obj);

    // Zero when there is no definition, so every saved joint mod is then dropped by the range
    // test.
    const int modelJoints = modelDef ? modelDef->NumJoints() : 0;
    // Data that does not fit is still read to its end, or the following fields would be read from
    // the wrong place. The flag gathers the verdict, and the repair waits until the record is
    // complete.
    bool fits = true;
    const int numMods = ReadCount(savefile, MAX_SAVED_JOINTS);
    for (int i = 0; i < numMods; i++) {
        // Read whole before it is owned: a failed read ends the restore through the error path.
        vxJointMod read;
        savefile->ReadInt(read.jointnum);
        savefile->ReadMat3(read.mat);
        savefile->ReadVec3(read.pos);
        savefile->ReadInt(read.transformPos);
        savefile->ReadInt(read.transformAxis);
        // Joint numbers index the definition's parents: out of order or outside it, drop them.
        const int previous = jointMods.Num() ? jointMods[jointMods.Num() - 1]->jointnum : -1;
        // Keeps the strictly rising order that the joint mod methods rely on. In a model of 10
        // joints, saved numbers 2, 5, 5, 12 leave 2 and 5.
        if (read.jointnum < 0 || read.jointnum >= modelJoints || read.jointnum <= previous) {
            fits = false;
            continue;
        }
        jointMods.Append(new vxJointMod(read));
    }

    const int savedJoints = ReadCount(savefile, MAX_SAVED_JOINTS);
    Mem_Free16(joints);
    // Sized by the saved count, not the model's, because that many matrices follow in the file. A
    // difference is noted below and settled at the end.
    joints = savedJoints ? static_cast<vxJointMat*>(Mem_Alloc16(savedJoints * static_cast<int>(sizeof(vxJointMat))))
                         : nullptr;
    numJoints = savedJoints;
    for (int i = 0; i < savedJoints; i++) {
        float* data = joints[i].ToFloatPtr();
        for (int j = 0; j < 12; j++) {
            savefile->ReadFloat(data[j]);
        }
    }
    if (savedJoints != modelJoints) {
        fits = false;
    }

    savefile->ReadInt(lastBuildTime);
    savefile->ReadBool(stopUpdatePending);
    savefile->ReadBool(forceUpdate);
    savefile->ReadBounds(frameBounds);
    savefile->ReadFloat(afPoseBlendWeight);

    const int numPose = ReadCount(savefile, MAX_SAVED_JOINTS);
    afPoseJoints.SetGranularity(1);
    afPoseJoints.SetNum(numPose);
    for (int i = 0; i < numPose; i++) {
        savefile->ReadInt(afPoseJoints[i]);
    }
    const int numPoseMods = ReadCount(savefile, MAX_SAVED_JOINTS);
    afPoseJointMods.SetGranularity(1);
    afPoseJointMods.SetNum(numPoseMods);
    for (int i = 0; i < numPoseMods; i++) {
        savefile->ReadInt(afPoseJointMods[i].mod);
        savefile->ReadMat3(afPoseJointMods[i].axis);
        savefile->ReadVec3(afPoseJointMods[i].origin);
    }
    const int numPoseFrame = ReadCount(savefile, MAX_SAVED_JOINTS);
    afPoseJointFrame.SetGranularity(1);
    afPoseJointFrame.SetNum(numPoseFrame);
    for (int i = 0; i < numPoseFrame; i++) {
        savefile->ReadFloat(afPoseJointFrame[i].q.x);
        savefile->ReadFloat(afPoseJointFrame[i].q.y);
        savefile->ReadFloat(afPoseJointFrame[i].q.z);
        savefile->ReadFloat(afPoseJointFrame[i].q.w);
        savefile->ReadVec3(afPoseJointFrame[i].t);
    }
    savefile->ReadBounds(afPoseBounds);
    savefile->ReadInt(afPoseTime);
    savefile->ReadBool(removeOriginOffset);

    for (auto& channel : channels) {
        for (vxAnimBlendChannel& slot : channel) {
            // The slots are tied to the definition looked up above, so its name has to come first
            // in the record.
            slot.Restore(savefile, modelDef);
        }
    }

    // The pose lists index the skeleton too: a pose that does not fit it is dropped.
    bool poseFits =
        afPoseJointFrame.Num() == 0 || (afPoseJointFrame.Num() == modelJoints && afPoseJointMods.Num() == modelJoints);
    // The same range and order that FinishAFPose produces are required here. An empty frame passes
    // the test above, but then any listed joint fails, since the limit is 0.
    for (int i = 0; i < afPoseJoints.Num() && poseFits; i++) {
        poseFits = afPoseJoints[i] >= 0 && afPoseJoints[i] < afPoseJointFrame.Num() &&
                   (i == 0 || afPoseJoints[i] > afPoseJoints[i - 1]);
    }
    if (!poseFits) {
        fits = false;
        afPoseJoints.SetNum(0);
        afPoseJointMods.SetNum(0);
        afPoseJointFrame.SetNum(0);
    }
    // One misfit is enough to give up the saved matrices. The joint mods that passed the test and
    // the restored channels stay in place.
    if (!fits && modelDef) {
        gameLocal->PrintWarning("Animator of model '%s' does not fit its save game: default pose",
                                modelDef->ModelName());
        RebuildDefaultPose();
    } else if (!modelDef && numJoints) {
        // Matrices without a definition have no skeleton to belong to. Setting the count to zero
        // with them keeps the range checks on joint numbers true to the array.
        Mem_Free16(joints);
        joints = nullptr;
        numJoints = 0;
    }
    entity = restoredEntity;
}
