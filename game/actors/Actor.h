// vxActor, the base of every character: the player, the monsters and the bots. A gibbable
// figure (its ragdoll) with a team, eyes and a field of view, enemies, an optional separate head,
// entities attached to joints, three script-driven animation channels, a script state thread,
// damage zones, pain, damage effects and walking leg IK.
#ifndef VX_GAME_ACTORS_ACTOR_H
#define VX_GAME_ACTORS_ACTOR_H

#include "core/lib/LinkList.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/actors/AFGibbable.h"
#include "game/actors/AnimState.h"
#include "game/actors/IK.h"

class vxAAS;
struct vxClipTraceCache;
class vxAFAttachment;
class vxDamagingFx;
class vxThread;
class vxScriptFunction;

// The script events the actor declares.
extern const vxEventDef AI_EnableEyeFocus;
extern const vxEventDef AI_DisableEyeFocus;
extern const vxEventDef AI_Footstep;
extern const vxEventDef AI_LeftFoot;
extern const vxEventDef AI_RightFoot;
extern const vxEventDef AI_EnableWalkIK;
extern const vxEventDef AI_DisableWalkIK;
extern const vxEventDef AI_EnableLegIK;
extern const vxEventDef AI_DisableLegIK;
extern const vxEventDef AI_StopAnim;
extern const vxEventDef AI_PlayAnim;
extern const vxEventDef AI_PlayCycle;
extern const vxEventDef AI_IdleAnim;
extern const vxEventDef AI_SetSyncedAnimWeight;
extern const vxEventDef AI_SetBlendFrames;
extern const vxEventDef AI_GetBlendFrames;
extern const vxEventDef AI_AnimState;
extern const vxEventDef AI_GetAnimState;
extern const vxEventDef AI_InAnimState;
extern const vxEventDef AI_FinishAction;
extern const vxEventDef AI_AnimDone;
extern const vxEventDef AI_OverrideAnim;
extern const vxEventDef AI_EnableAnim;
extern const vxEventDef AI_PreventPain;
extern const vxEventDef AI_DisablePain;
extern const vxEventDef AI_EnablePain;
extern const vxEventDef AI_GetPainAnim;
extern const vxEventDef AI_SetAnimPrefix;
extern const vxEventDef AI_HasAnim;
extern const vxEventDef AI_CheckAnim;
extern const vxEventDef AI_ChooseAnim;
extern const vxEventDef AI_AnimLength;
extern const vxEventDef AI_AnimDistance;
extern const vxEventDef AI_HasEnemies;
extern const vxEventDef AI_NextEnemy;
extern const vxEventDef AI_ClosestEnemyToPoint;
extern const vxEventDef AI_SetNextState;
extern const vxEventDef AI_SetState;
extern const vxEventDef AI_GetState;
extern const vxEventDef AI_GetHead;
extern const vxEventDef AI_IsOnScreen;
extern const vxEventDef AI_IsXlocked;

// A body joint whose transform the head's joint takes every frame.
struct vxCopyJoint {
    int mod;   // vxJointModMode: 2 the local transform, 4 the world transform
    int from;  // joint of the body
    int to;    // joint of the head model
};

// An entity hanging at one of the actor's joints, the head included.
struct vxActorAttachment {
    vxEntityPtr<vxEntity> ent;
    int channel;  // the body animator's channel of the joint
};

// Anim groups of the script events.
enum {
    ACTOR_ANIMGROUP_TORSO = 1,
    ACTOR_ANIMGROUP_LEGS = 2,
    ACTOR_ANIMGROUP_HEAD = 3,
};

class vxActor : public vxAFEntity_Gibbable {
public:
    CLASS_PROTOTYPE(vxActor);

    vxActor();
    ~vxActor() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    // After a failed load: drops the pointers into the objects the load destroyed.
    void ForgetRestoredLinks() override;

    // The five operations the actor adds.
    // Head, script object, eyes and channel states again, on an existing actor.
    virtual void SetUpScriptObject();
    virtual void GetViewPosition(vxVec3& origin, vxMat3& axis) const;
    // The head and chest points shooters aim at for the actor last seen at that position.
    virtual void GetAimPoints(const vxVec3& lastSightPos, vxVec3& headPos, vxVec3& chestPos) const;
    virtual bool OnLadder() const { return false; }
    // The floor below the actor and its navigation area (0 without navigation or area).
    virtual void LocateInAAS(const vxAAS* aas, vxVec3& pos, int& areaNum);
    // Nonzero while the actor is a player in a movement no monster can follow (a forced move).
    virtual int PlayerOnlyValue() const { return 0; }

    // Overrides.
    renderView_t* GetRenderView() override;
    void Hide() override;
    void Show() override;
    void ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size, const char* material) override;
    bool UpdatePoseControllers() override;
    bool GetVisualOffset(vxVec3& origin, vxMat3& axis) override;
    bool ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) override;
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                float damageScale, int location) override;
    bool Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    // The actor's own spawn sets up its script object, after the head.
    bool WantsScriptObjectAtSpawn() const override { return false; }
    vxThread* ConstructScriptObject() override;
    void Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination) override;
    // "flesh"
    int GetDefaultSurfaceType() const override { return 3; }
    bool LoadAF() override;
    void LinkHitModel() override;
    void UnlinkHitModel() override;
    void SpawnGibs(const vxVec3& dir, const char* damageDefName) override;
    void Gib(const vxVec3& dir, const char* damageDefName) override;

    // Object model and spawning.
    void SetupHead();
    void SetupEyesAndAnimStates();
    void Attach(vxEntity* ent);
    // Removes at once every attachment whose "remove" key is set.
    void RemoveAttachments();
    void CopyHeadJointsFromBody();
    void CreateHitClipModel();
    void StopAF();

    // Animation channels and anim states (groups 1 torso, 2 legs, 3 head).
    void SetAnimState(int animGroup, const char* statename, int blendFrames);
    const char* GetAnimState(int animGroup) const;
    bool InAnimState(int animGroup, const char* statename) const;
    void UpdateAnimStates();
    // The anim for a channel, "<prefix>_<name>" first; 0 when missing.
    int GetAnimByName(int channel, const char* name) const;
    // Makes a channel play what another plays, through the head entity when one side is the head.
    void SyncAnimChannels(int channel, int syncToChannel, int blendFrames);
    // The idle channels that follow a torso or legs anim the events started.
    void SyncIdleChannelsToTorso(int anim);
    void SyncIdleChannelsToLegs(int anim);
    vxAnimChannelState* AnimStateForGroup(int animGroup);
    const char* GetAnimPrefix() const { return animPrefix.c_str(); }
    bool IsFullBodyAnim() const { return fullBodyAnim; }
    void SetFullBodyAnim(bool on) { fullBodyAnim = on; }

    // Script state.
    // The script object's function of that name; an unknown one is a script error.
    const vxScriptFunction* GetScriptFunction(const char* funcname);
    void SetState(const vxScriptFunction* newState);
    void SetStateByName(const char* statename);
    // Runs the state thread with at most 20 state switches per call.
    void UpdateScript();
    void SetPendingAction(const char* name) { pendingAction = name; }
    // The action a script waits for; null when none.
    const char* ScriptWaitsForAction() const;
    // Deletes the channel threads and the script thread.
    void ShutdownAnimStateThreads();
    vxThread* ScriptThread() const { return scriptThread; }
    const vxScriptFunction* CurrentState() const { return state; }
    const vxScriptFunction* IdealState() const { return idealState; }

    // Perception and view.
    void SetEyeHeight(float height);
    float EyeHeight() const;
    vxVec3 EyeOffset() const;
    vxVec3 EyePoint() const;
    float SetFov(float fov);
    bool PointInFov(const vxVec3& pos) const;
    // Without limit for a field of view of 0 degrees.
    bool CheckFov(const vxVec3& pos) const;
    bool CanSeeEntity(vxEntity* ent, bool useFov) { return CanSeeEntityFrom(EyePoint(), ent, useFov); }
    // The same from an eye point the caller worked out once for many tests.
    // With a cache, the line of sight is answered from it while it holds this very trace.
    bool CanSeeEntityFrom(const vxVec3& eye, vxEntity* ent, bool useFov, vxClipTraceCache* sightCache = nullptr);
    bool PointVisible(const vxVec3& point) const;
    vxAngles ViewAnglesOffset() const { return viewAnglesOffset; }
    void SetViewAnglesOffset(const vxAngles& angles) { viewAnglesOffset = angles; }
    const vxMat3& ViewAxis() const { return viewAxis; }
    void SetViewAxis(const vxMat3& axis) { viewAxis = axis; }
    void UpdateEyeBlink();
    bool HasEnemies() const;
    vxActor* ClosestEnemyToPoint(const vxVec3& pos);
    vxActor* HealthiestEnemy();
    // The enemy ring: this actor's own list, and its node in another actor's.
    vxLinkList<vxActor>& EnemyList() { return enemyList; }
    vxLinkList<vxActor>& EnemyNode() { return enemyNode; }

    // Damage, pain, damage effects and ragdoll.
    void SetupDamageGroups();
    const char* DamageGroupName(int location) const;
    int ApplyZoneDamageScale(int damage, int location) const;
    void ClearPainDebounce() { painDebounceTime = 0; }
    void AllowsDamageFx(const vxDict* damageDef);
    void StartDamageFx(int type);
    void StopDamageFx();
    void PlayFootStepSound();
    bool StartRagdoll();
    const char* PainAnimName() const { return painAnim.c_str(); }

    // The head while it lives; null without one.
    vxAFAttachment* GetHeadEntity() const;
    int Team() const { return team; }
    int Rank() const { return rank; }
    bool IsFinalBoss() const { return finalBoss; }

    // The x lock: kept by the player and monster code, stored and saved here.
    bool IsXLocked() const { return xLocked; }
    void SetXLocked(bool locked) { xLocked = locked; }
    float XLockPosition() const { return xLockPosition; }
    void SetXLockPosition(float x) { xLockPosition = x; }
    bool UpdatesXLock() const { return updateXLock; }
    bool IsOnScreen() const { return onScreen; }
    void SetOnScreen(bool on) { onScreen = on; }

protected:
    // An entity of the definition to hang on the actor; one that cannot be spawned is the game
    // error that ends the map.
    vxEntity* SpawnAttachmentEntity(const char* defName);

    int team;
    int rank;
    vxMat3 viewAxis;  // row 0 is where the actor looks
    vxLinkList<vxActor> enemyNode;
    vxLinkList<vxActor> enemyList;
    float xLockPosition;
    bool xLocked;
    bool onScreen;
    bool updateXLock;
    float fovDot;  // cosine of half the field of view
    vxVec3 eyeOffset;
    vxVec3 modelOffset;
    vxAngles viewAnglesOffset;  // added to the user command's angles
    int painDebounceTime;
    int painDelay;
    int painThreshold;
    vxList<vxStr> damageGroups;  // one zone name per joint
    vxList<float> damageScale;   // one scale per joint
    bool fullBodyAnim;
    bool useCombatBBox;
    vxEntityPtr<vxAFAttachment> head;
    vxList<vxCopyJoint> copyJoints;
    const vxScriptFunction* state;
    const vxScriptFunction* idealState;
    int leftEyeJoint;
    int rightEyeJoint;
    int soundJoint;
    vxIK_Walk walkIK;
    vxStr animPrefix;
    vxStr painAnim;
    int blinkAnim;
    int blinkTime;
    int blinkMin;
    int blinkMax;
    vxThread* scriptThread;  // owned
    vxStr pendingAction;
    vxAnimChannelState headAnim;
    vxAnimChannelState torsoAnim;
    vxAnimChannelState legsAnim;
    bool allowPain;
    bool allowEyeFocus;
    bool finalBoss;
    int painTime;
    vxList<vxActorAttachment> attachments;
    vxList<vxEntityPtr<vxDamagingFx>> damageFxEntities;

private:
    friend class vxActorTestAccess;

    void SpawnAttachmentsFromKeys();
    void SetupCopyJoints();
    // The animator of the head: the head entity's, or the actor's own without one.
    vxAnimator* HeadAnimator();
    // Sets the script object's type from "scriptobject" and constructs it; nothing without it.
    void SetScriptObjectTypeFromKey();
    // Where the idle pose puts the left eye; the bounds' top minus 6 without one.
    float EyeHeightFromPose(vxAnimator* eyeAnimator);
    // A saved count, refused when its records cannot fit in the bytes left.
    int ReadCount(vxRestoreGame* savefile, int bytesPerItem) const;
    // A joint of the body model; -1 also when noneAllowed.
    int ReadBodyJoint(vxRestoreGame* savefile, bool noneAllowed) const;
    const vxScriptFunction* RestoredState(vxRestoreGame* savefile, const vxStr& stateName);
    // Whether "ai_debugScript" names this actor.
    bool IsScriptDebugged() const;
    // state = the function, which the script thread starts on a clear stack.
    void StartState(const vxScriptFunction* func);

    // The missing-anim lookup of the play events: the anim, or 0 after the developer print.
    int PlayEventAnim(int channel, const char* animname);
    // Names a script state for the save: the part after "::", "" for none.
    static vxStr StateSaveName(const vxScriptFunction* func);
    // "Unknown function" through the script thread, or the game's error without one.
    void UnknownFunctionError(const char* funcname) const;
    // The pain anim of a damage zone into painAnim: "pain" when no other fits.
    void ChoosePainAnim(const char* zone);
    // Takes the name into painAnim when the body has that anim.
    bool TryPainAnim(const char* name);

    void Event_EnableEyeFocus();
    void Event_DisableEyeFocus();
    void Event_Footstep();
    void Event_EnableWalkIK();
    void Event_DisableWalkIK();
    void Event_EnableLegIK(int num);
    void Event_DisableLegIK(int num);
    void Event_StopAnim(int channel, int frames);
    void Event_PlayAnim(int channel, const char* name);
    void Event_PlayCycle(int channel, const char* name);
    void Event_IdleAnim(int channel, const char* name);
    void Event_SetSyncedAnimWeight(int channel, int anim, float weight);
    void Event_SetBlendFrames(int channel, int blendFrames);
    void Event_GetBlendFrames(int channel);
    void Event_AnimState(int channel, const char* name, int blendFrames);
    void Event_GetAnimState(int channel);
    void Event_InAnimState(int channel, const char* name);
    void Event_FinishAction(const char* name);
    void Event_AnimDone(int channel, int blendFrames);
    void Event_OverrideAnim(int channel);
    void Event_EnableAnim(int channel, int blendFrames);
    void Event_PreventPain(float duration);
    void Event_DisablePain();
    void Event_EnablePain();
    void Event_GetPainAnim();
    void Event_SetAnimPrefix(const char* name);
    void Event_HasAnim(int channel, const char* name);
    void Event_CheckAnim(int channel, const char* animname);
    void Event_ChooseAnim(int channel, const char* animname);
    void Event_AnimLength(int channel, const char* animname);
    void Event_AnimDistance(int channel, const char* animname);
    void Event_HasEnemies();
    void Event_NextEnemy(vxEntity* ent);
    void Event_ClosestEnemyToPoint(const vxVec3* pos);
    void Event_SetNextState(const char* name);
    void Event_SetState(const char* name);
    void Event_GetState();
    void Event_GetHead();
    void Event_IsOnScreen();
    void Event_IsXlocked();
    void Event_StopSound(int channel, int netSync);
};

#endif
