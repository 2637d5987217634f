// The animation family: model definitions (a skeletal mesh, its channels and its numbered
// anims), the anims with their frame commands, the blend slots that play one anim each, and
// the animator every animated entity embeds, which blends up to three anims on each of five
// channels into the joint matrices the renderer skins with.
#ifndef VX_GAME_ANIM_ANIM_H
#define VX_GAME_ANIM_ANIM_H

#include <cstddef>
#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/JointTransform.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"
#include "game/anim/MD5Anim.h"

class vxDeclSkin;
class vxEntity;
class vxLexer;
class vxToken;
class vxRenderModel;
class vxRestoreGame;
class vxSaveGame;
class vxSoundShader;
class vxScriptFunction;

enum {
    ANIMCHANNEL_ALL = 0,
    ANIMCHANNEL_TORSO = 1,
    ANIMCHANNEL_LEGS = 2,
    ANIMCHANNEL_HEAD = 3,
    ANIMCHANNEL_EYELIDS = 4,
    ANIM_NumAnimChannels = 5
};
const int ANIM_MaxAnimsPerChannel = 3;
const int ANIM_MaxSyncedAnims = 3;
// Scratch joint frames up to this many joints live on the stack; bigger skeletons use the heap.
const int ANIM_MaxStackJoints = 128;

extern const char* const channelNames[ANIM_NumAnimChannels];

// Frames are given at this rate in definitions and held-frame numbers.
inline int FRAME2MS(int frameNum) { return frameNum * 1000 / 24; }

enum vxFrameCommandType {
    FC_SCRIPTFUNCTION,
    FC_SCRIPTFUNCTIONOBJECT,
    FC_EVENTFUNCTION,
    FC_SOUND,
    FC_SOUND_VOICE,
    FC_SOUND_VOICE2,
    FC_SOUND_BODY,
    FC_SOUND_BODY2,
    FC_SOUND_BODY3,
    FC_SOUND_WEAPON,
    FC_SOUND_ITEM,
    FC_SOUND_GLOBAL,
    FC_SOUND_CHATTER,
    FC_SKIN,
    FC_TRIGGER,
    FC_TRIGGER_SMOKE_PARTICLE,
    FC_MELEE,
    FC_DIRECTDAMAGE,
    FC_BEGINATTACK,
    FC_ENDATTACK,
    FC_MUZZLEFLASH,
    FC_CREATEMISSILE,
    FC_LAUNCHMISSILE,
    FC_FIREMISSILEATTARGET,
    FC_FOOTSTEP,
    FC_LEFTFOOT,
    FC_RIGHTFOOT,
    FC_ENABLE_EYE_FOCUS,
    FC_DISABLE_EYE_FOCUS,
    FC_FX,
    FC_DISABLE_GRAVITY,
    FC_ENABLE_GRAVITY,
    FC_JUMP,
    FC_ENABLE_CLIP,
    FC_DISABLE_CLIP,
    FC_ENABLE_WALK_IK,
    FC_DISABLE_WALK_IK,
    FC_ENABLE_LEG_IK,
    FC_DISABLE_LEG_IK,
    FC_RECORDDEMO,
    FC_AVIGAME,
    FC_FIRE_WEAPON,
    FC_START_AUTO_MELEE,
    FC_STOP_AUTO_MELEE,
    FC_START_KICK,
    FC_STOP_KICK,
    FC_WEAPON_CALL,
    FC_NUM_KINDS
};

// The declaration keyword of each kind, by value.
extern const char* const frameCommandNames[FC_NUM_KINDS];

struct vxFrameLookup {
    int num;
    int firstCommand;
};

class vxModelAnim;
class vxDeclModelDef;

struct vxFrameCommand {
    int type;
    vxStr* string;  // owned by the anim; null for kinds without text
    union {
        const vxScriptFunction* function;
        const vxSoundShader* soundShader;
        const vxDeclSkin* skin;
        int index;
    };

    // Parses the command after "frame <frameNum>" and adds it to the anim; null on success,
    // else the error text (valid until the next call).
    static const char* Parse(vxModelAnim& anim, const vxDeclModelDef& modelDef, int frameNum, vxLexer& lex);
    // Fires the commands of the frames after from up to and including to (0-based; -1 takes in
    // frame 0); a range that wraps runs the anim's end, then its start.
    static void Execute(const vxModelAnim& anim, vxEntity* ent, int from, int to);
};

struct vxAnimFlags {
    bool prevent_idle_override : 1;
    bool random_cycle_start : 1;
    bool ai_no_turn : 1;
    bool anim_turn : 1;
    bool exclusive_commands : 1;
};

// One anim of a definition: one to three md5 anims played in sync, a full and a short name,
// flags and frame commands.
class vxModelAnim {
public:
    vxModelAnim();
    vxModelAnim(const vxDeclModelDef* owner, const vxModelAnim& other);
    ~vxModelAnim();

    vxModelAnim(const vxModelAnim&) = delete;
    vxModelAnim& operator=(const vxModelAnim&) = delete;

    void Assign(const vxDeclModelDef* owner, const char* fullName, const char* shortName, int count,
                const vxMD5Anim* const* anims);

    const char* Name() const { return name.c_str(); }
    const char* FullName() const { return realname.c_str(); }
    const vxDeclModelDef* OwnerDef() const { return modelDef; }
    int SyncedCount() const { return numAnims; }
    const vxMD5Anim* SourceAnim(int index) const;
    int LengthMs() const { return md5anims[0] ? md5anims[0]->Length() : 0; }
    int FrameCount() const { return md5anims[0] ? md5anims[0]->NumFrames() : 0; }
    vxVec3 TotalDelta() const { return md5anims[0] ? md5anims[0]->TotalMovementDelta() : vxVec3(0, 0, 0); }
    bool OriginAt(vxVec3& pos, int index, int time, int cycles) const;
    bool OriginRotationAt(vxQuat& rotation, int index, int time, int cycles) const;
    const vxAnimFlags& Flags() const { return flags; }
    void SetFlags(const vxAnimFlags& newFlags) { flags = newFlags; }
    bool HasFrameCommands() const { return frameCommands.Num() != 0; }
    // The first frame (0-based) holding a command of the kind, and that command; -1 and null.
    int FrameOfCommand(int kind, const vxFrameCommand** command) const;

    const vxList<vxFrameLookup>& FrameLookup() const { return frameLookup; }
    const vxList<vxFrameCommand>& FrameCommands() const { return frameCommands; }

private:
    friend struct vxFrameCommand;

    void FreeCommands();

    const vxDeclModelDef* modelDef;
    const vxMD5Anim* md5anims[ANIM_MaxSyncedAnims];
    int numAnims;
    vxStr name;
    vxStr realname;
    vxList<vxFrameLookup> frameLookup;
    vxList<vxFrameCommand> frameCommands;
    vxAnimFlags flags;
};

struct vxJointInfo {
    int num;
    int parentNum;
    int channel;
};

// The declaration type "model".
class vxDeclModelDef : public vxDecl {
public:
    vxDeclModelDef();
    ~vxDeclModelDef() override;

    vxDeclModelDef(const vxDeclModelDef&) = delete;
    vxDeclModelDef& operator=(const vxDeclModelDef&) = delete;

    const char* DefaultDefinition() const override { return "{ }"; }
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override { return sizeof(vxDeclModelDef); }

    void CopyFrom(const vxDeclModelDef& other);
    // Fills the list with the joints the text names: "*name" takes the joint's descendants too,
    // "-name" takes joints out.
    void ResolveJointNames(const char* jointNames, vxList<int>& jointList) const;
    // The render model's default pose in model space; frees and clears the joints without one.
    void BuildDefaultPose(int& numJoints, vxJointMat*& joints, vxBounds& frameBounds, bool removeOriginOffset) const;
    // token is the caller's to read into, so that its storage serves the whole definition.
    bool ParseAnimBlock(vxLexer& lex, int numDefaultAnims, vxToken& token);

    vxRenderModel* RenderModel() const { return modelHandle; }
    const vxVec3& ModelOffset() const { return offset; }
    const vxDeclSkin* DefaultSkin() const { return skin; }
    const char* ModelName() const;
    const vxJointQuat* DefaultPose() const;
    vxRenderModel* RenderModelByName() const;
    int NumJoints() const { return joints.Num(); }
    const vxList<vxJointInfo>& Joints() const { return joints; }
    const int* JointParents() const { return jointParents.Num() ? &jointParents[0] : nullptr; }
    const vxJointInfo* GetJoint(int jointHandle) const;
    const char* GetJointName(int jointHandle) const;
    const vxJointInfo* JointInfoByName(const char* jointName) const;
    int NumJointsOnChannel(int channel) const;
    const int* GetChannelJoints(int channel) const;
    int NumAnims() const { return anims.Num() + 1; }
    const vxModelAnim* GetAnim(int index) const {
        return index >= 1 && index <= anims.Num() ? anims[index - 1] : nullptr;
    }
    int AnimNumByName(const char* animName) const;
    int AnimNumByFullName(const char* fullName) const;
    bool ContainsAnim(const char* animName) const;
    // Whether the definition named an anim of that name (full or short) whose converted file
    // would not load, so that it goes without it.
    bool LacksAnim(const char* animName) const;

private:
    // One entry of the grammar; false after its warning.
    bool ParseMesh(vxLexer& lex);
    bool ParseRemove(vxLexer& lex, int& numDefaultAnims);
    bool ParseChannel(vxLexer& lex);
    bool ParseAnim(vxLexer& lex, int numDefaultAnims, vxToken& token);
    // After "frame": the frame number and its command.
    bool ParseFrameLine(vxLexer& lex, vxModelAnim& anim, vxToken& token);
    bool MatchedBefore(const vxMD5Anim* md5anim);
    // False when the file is an anim of the converted mesh that stays cut even after the mesh
    // was converted again; parsing it would end the game.
    bool ConvertedAnimLoads(const char* fileName) const;
    // Index of the anim of that full name (of that vxStr::Hash), -1 when none.
    int FindFullName(const char* fullName, int hash) const;
    void RebuildNameHash();
    // Makes the definition default and answers false.
    bool Fail();

    vxVec3 offset;
    vxList<vxJointInfo> joints;
    vxList<int> jointParents;
    vxList<int> channelJoints[ANIM_NumAnimChannels];
    vxRenderModel* modelHandle;
    vxList<vxModelAnim*> anims;
    const vxDeclSkin* skin;
    // The md5 anims this parse has matched against matchedModel; empty between parses.
    vxList<const vxMD5Anim*> matchedAnims;
    const vxRenderModel* matchedModel;
    // Anim indexes by full name.
    vxHashIndex nameHash;
    // Full and short names of the anims left out because their converted files do not load.
    vxList<vxStr> lackingAnims;
};

// A joint frame for scratch work: on the stack up to ANIM_MaxStackJoints, on the heap beyond.
class vxScratchJoints {
public:
    explicit vxScratchJoints(int numJoints);
    ~vxScratchJoints();
    vxScratchJoints(const vxScratchJoints&) = delete;
    vxScratchJoints& operator=(const vxScratchJoints&) = delete;
    vxJointQuat* Ptr() { return joints; }

private:
    alignas(16) unsigned char local[ANIM_MaxStackJoints * sizeof(vxJointQuat)];
    vxJointQuat* joints;
    bool onHeap;
};

// A slot's frame commands due in one interval, taken before any of them runs.
struct vxFrameCommandRange {
    const vxModelAnim* anim;
    int from;
    int to;
};

// One blend slot of a channel: one anim with its times, rate, cycles or held frame, the
// weights of its synced md5 anims and a fading weight.
class vxAnimBlendChannel {
public:
    vxAnimBlendChannel();

    void ResetTo(const vxDeclModelDef* def);
    void PlayAnim(const vxDeclModelDef* def, int animNum, int currentTime, int blendTime);
    void CycleAnim(const vxDeclModelDef* def, int animNum, int currentTime, int blendTime);
    void SetFrame(const vxDeclModelDef* def, int animNum, int frameNum, int currentTime, int blendTime);
    void FadeOut(int currentTime, int clearTime);
    void FadeToWeight(float newWeight, int currentTime, int blendTime);
    bool SetSyncedAnimWeight(int num, float weight);
    void SetCycleCount(int count);
    void SetPlaybackRate(int currentTime, float newRate);
    void SetStartTime(int startTime);
    void AllowMovement(bool allow) { allowMove = allow; }
    void AllowFrameCommands(bool allow) { allowFrameCommands = allow; }

    float WeightAt(int currentTime) const;
    float FinalWeight() const { return blendEndValue; }
    int CycleCount() const { return cycle; }
    float PlaybackRate() const { return rate; }
    int StartTime() const { return animNum ? starttime : 0; }
    int EndTime() const { return animNum ? endtime : 0; }
    int PlayDuration() const;
    const vxModelAnim* Anim() const;
    int AnimNum() const { return animNum; }
    const char* AnimName() const;
    const char* AnimFullName() const;
    int AnimFrameCount() const;
    int AnimLengthMs() const;
    int SyncedAnimCount() const;
    int LocalTime(int currentTime) const;
    int FrameAt(int currentTime) const;
    bool Finished(int currentTime) const;
    bool PoseChanges(int currentTime) const;
    bool FramesCommandsAllowed() const { return allowFrameCommands; }

    bool BlendJointsInto(int currentTime, int channel, int numJoints, vxJointQuat* blendFrame, float& blendWeight,
                         bool removeOriginOffset, bool overrideBlend, bool printInfo) const;
    void BlendOriginInto(int currentTime, vxVec3& pos, float& blendWeight, bool removeOriginOffset) const;
    void BlendMoveDelta(int fromTime, int toTime, vxVec3& blendDelta, float& blendWeight) const;
    void BlendTurnDelta(int fromTime, int toTime, vxQuat& blendDelta, float& blendWeight) const;
    bool AccumulateBounds(int currentTime, vxBounds& bounds, bool removeOriginOffset) const;
    // The frames whose commands playback passed from one time to the other; false when the
    // slot fires nothing.
    bool FrameCommandRange(const vxEntity* ent, int fromTime, int toTime, vxFrameCommandRange& range) const;
    // False for a slot that can fire nothing at any time: the animator asks it of every slot
    // each frame before the full test.
    bool MayFireFrameCommands() const { return animNum != 0 && allowFrameCommands && !frame; }
    void FireFrameCommands(vxEntity* ent, int fromTime, int toTime) const;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile, const vxDeclModelDef* def);

private:
    friend class vxAnimator;

    // Shared start of PlayAnim, CycleAnim and SetFrame; false when the slot stays empty.
    bool StartAnim(const vxDeclModelDef* def, int num, int currentTime, int blendTime);
    void UpdateEndTime();
    // The anim time by elapsed time and cycles, without a held frame.
    int PlayTime(int currentTime) const { return PlayTime(currentTime, AnimLengthMs()); }
    int PlayTime(int currentTime, int lengthMs) const;
    // The weighted sum of the synced anims' origins.
    vxVec3 WeightedOrigin(const vxModelAnim& anim, int time) const;
    // Recomputes finishedFrom; every change of the end time, the held frame or the fade calls it.
    void UpdateFinishedFrom();

    const vxDeclModelDef* modelDef;
    int starttime;
    int endtime;
    int timeOffset;
    float rate;
    int blendStartTime;
    int blendDuration;
    float blendStartValue;
    float blendEndValue;
    float animWeights[ANIM_MaxSyncedAnims];
    short cycle;
    short frame;
    short animNum;
    bool allowMove;
    bool allowFrameCommands;
    // The first time Finished answers true from, past every int when it never does.
    int64_t finishedFrom;
};

// Inline: the animator asks this of every slot each time the game time moves on, so the answer
// is kept as the time it starts to hold from (it holds for every later time).
inline bool vxAnimBlendChannel::Finished(int currentTime) const { return currentTime >= finishedFrom; }

enum vxJointModMode { JMOD_NONE, JMOD_LOCAL, JMOD_LOCAL_REPLACE, JMOD_WORLD, JMOD_WORLD_REPLACE };

struct vxJointMod {
    int jointnum;
    vxMat3 mat;
    vxVec3 pos;
    int transformPos;
    int transformAxis;
};

enum vxAFPoseMode { AFPOSE_AXIS, AFPOSE_ORIGIN, AFPOSE_BOTH };

struct vxAFPoseJointMod {
    int mod;
    vxMat3 axis;
    vxVec3 origin;
};

// Activity bits of the entity the animator sets and clears.
const int ANIM_THINK_ANIMATE = 4;
const int ANIM_THINK_UPDATEVISUALS = 8;

class vxAnimator {
public:
    vxAnimator();
    ~vxAnimator();

    vxAnimator(const vxAnimator&) = delete;
    vxAnimator& operator=(const vxAnimator&) = delete;

    vxRenderModel* SetModel(const char* modelname);
    void SetEntity(vxEntity* ent) { entity = ent; }
    vxEntity* GetEntity() const { return entity; }
    void SetOriginOffsetFlag(bool remove) {
        changeCount++;
        removeOriginOffset = remove;
    }
    bool OriginOffsetFlag() const { return removeOriginOffset; }
    const vxDeclModelDef* ModelDef() const { return modelDef; }
    vxRenderModel* ModelHandle() const;
    void FreeData();
    size_t Allocated() const;
    size_t Size() const { return sizeof(vxAnimator) + Allocated(); }

    int NumAnims() const;
    const vxModelAnim* AnimByNumber(int num) const;
    int GetAnim(const char* name) const;
    bool HasAnim(const char* name) const;
    const char* AnimName(int num) const;
    const char* AnimFullName(int num) const;
    int NumFrames(int num) const;
    int AnimLength(int num) const;
    int SyncedAnimCount(int num) const;
    vxVec3 AnimTotalMoveDelta(int num) const;

    vxAnimBlendChannel* CurrentAnim(int channel);
    // The slot of a channel, for code that reads slots other than the newest.
    const vxAnimBlendChannel& Slot(int channel, int slot) const { return channels[channel][slot]; }
    void Clear(int channel, int currentTime, int clearTime);
    void SetFrame(int channel, int animNum, int frameNum, int currentTime, int blendTime);
    void CycleAnim(int channel, int animNum, int currentTime, int blendTime);
    void PlayAnim(int channel, int animNum, int currentTime, int blendTime);
    void SyncToChannel(int channel, int fromChannel, int currentTime, int blendTime);
    void ClearAllChannels(int currentTime, int clearTime);

    void SetJointPos(int jointnum, vxJointModMode mode, const vxVec3& pos);
    void SetJointAxis(int jointnum, vxJointModMode mode, const vxMat3& mat);
    void ClearJointMod(int jointnum);
    void ClearJointMods();
    int NumJointMods() const { return jointMods.Num(); }
    const vxJointMod& JointModAt(int index) const { return *jointMods[index]; }

    void InitAFPose();
    void SetAFPoseJointMod(int jointNum, vxAFPoseMode mod, const vxMat3& axis, const vxVec3& origin);
    void FinishAFPose(int animNum, const vxBounds& bounds, int time);
    void SetAFPoseBlendWeight(float blendWeight) {
        changeCount++;
        afPoseBlendWeight = blendWeight;
    }
    bool BlendAFPose(vxJointQuat* blendFrame) const;
    void ClearAFPose();

    void RunFrameCommands(int fromTime, int toTime);
    bool IsAnimating(int currentTime) const;
    bool NeedsFrameUpdate(int currentTime) const;
    bool BuildFrame(int currentTime, bool force = false);
    bool FrameBounds(int currentTime, vxBounds& bounds);
    void ForceUpdate() { MarkStale(); }
    void ClearForceUpdate() { forceUpdate = false; }
    bool ForcesUpdate() const { return forceUpdate; }
    bool StopUpdatePending() const { return stopUpdatePending; }
    // When the joints were last built (-1: stale); a restore that clears the channels puts the
    // saved time back when the saved joints still stand.
    int LastBuildTime() const { return lastBuildTime; }
    void KeepBuildTime(int time) {
        changeCount++;
        lastBuildTime = time;
    }
    // When the figure's pose was last taken; a restore that poses again keeps the saved time.
    int AFPoseTime() const { return afPoseTime; }
    void KeepAFPoseTime(int time) {
        changeCount++;
        afPoseTime = time;
    }
    void GetMoveDelta(int fromTime, int toTime, vxVec3& delta) const;
    bool GetMoveDeltaRotation(int fromTime, int toTime, vxMat3& delta) const;
    void GetAnimOrigin(int currentTime, vxVec3& pos) const;

    int GetJointHandle(const char* name) const;
    const char* GetJointName(int handle) const;
    int NumJoints() const { return numJoints; }
    void GetJointList(int& count, vxJointMat*& jointList) const {
        count = numJoints;
        jointList = joints;
    }
    void JointListFromNames(const char* jointNames, vxList<int>& jointList) const;
    int GetChannelForJoint(int joint) const;
    int FirstChildJoint(const char* name) const;
    int FirstChildJoint(int handle) const;
    // The joint's model-space matrix as built for currentTime, read in place (callers that need
    // only the offset skip the copies); null outside the skeleton.
    const vxJointMat* JointNow(int joint, int currentTime);
    // Moves on with every frame built and every change a built joint or the choice to build
    // reads (channels, a slot handed out for change, joint mods, the AF pose, the model, a
    // restore): a caller that keeps a joint's answer keeps it only while this stands.
    unsigned int ChangeCount() const { return changeCount; }
    // True while every read builds its frame anew (the skeleton is being drawn).
    static bool BuildsOnEveryRead();
    bool GetJointTransform(int joint, int currentTime, vxVec3& offset, vxMat3& axis);
    bool GetJointLocalTransform(int joint, int currentTime, vxVec3& offset, vxMat3& axis);

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

private:
    void MarkStale() {
        changeCount++;
        lastBuildTime = -1;
        forceUpdate = true;
    }
    void PushChannelSlots(int channel, int currentTime, int blendTime, bool silence);
    // The record of the joint, made in joint order when missing; null outside the skeleton.
    vxJointMod* FindOrAddJointMod(int jointnum);
    // Applies the joint modifications to the converted frame and joins the hierarchy.
    void ApplyJointMods(const vxJointQuat* frame);
    // The default pose again after a restore that does not fit the definition.
    void RebuildDefaultPose();
    void SetAnimateFlag() const;

    const vxDeclModelDef* modelDef;
    vxEntity* entity;
    vxAnimBlendChannel channels[ANIM_NumAnimChannels][ANIM_MaxAnimsPerChannel];
    vxList<vxJointMod*> jointMods;
    // Records cleared from jointMods, reused by FindOrAddJointMod: the walk IK clears and sets
    // its joints every frame.
    vxList<vxJointMod*> spareJointMods;
    int numJoints;
    vxJointMat* joints;
    unsigned int changeCount = 0;
    int lastBuildTime;
    bool stopUpdatePending;
    bool removeOriginOffset;
    bool forceUpdate;
    vxBounds frameBounds;
    float afPoseBlendWeight;
    vxList<int> afPoseJoints;
    vxList<vxAFPoseJointMod> afPoseJointMods;
    vxList<vxJointQuat> afPoseJointFrame;
    vxBounds afPoseBounds;
    int afPoseTime;
    // FinishAFPose's work space, kept so that a pose allocates nothing per frame: the joint
    // matrices and then the anim's joint frame for afPoseWorkJoints joints, 16-byte aligned, and
    // the marks of the posed joints and their ancestors.
    unsigned char* afPoseWork = nullptr;
    int afPoseWorkJoints = 0;
    vxList<bool> afPoseMarks;
};

// Poses a render model's joints at one time of an md5 anim, without an animator.
void ANIM_CreateAnimFrame(const vxRenderModel* model, const vxMD5Anim* anim, int numJoints, vxJointMat* joints,
                          int time, const vxVec3& offset, bool remove);

#endif
