// Two-position movers. vxMover_Binary travels in a straight line between a rest position and an
// end position; movers that share a "team" name hang behind one master in an activation chain
// and start, stop, reverse and report as one. vxDoor is the sliding door with its trigger
// volumes, locks, render portal and navigation areas; vxPlat is the lift a player rides up.
#ifndef VX_GAME_MOVERS_BINARYMOVER_H
#define VX_GAME_MOVERS_BINARYMOVER_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_Parametric.h"

class vxClipModel;

extern const vxEventDef EV_Mover_MatchTeam;
extern const vxEventDef EV_Mover_ReturnToPos1;
extern const vxEventDef EV_Mover_UseToReturnToPos1;
extern const vxEventDef EV_Mover_OpenPortal;
extern const vxEventDef EV_Mover_ClosePortal;
extern const vxEventDef EV_Mover_FindGuiTargets;
extern const vxEventDef EV_Mover_InitGuiTargets;
extern const vxEventDef EV_Door_Open;
extern const vxEventDef EV_Door_Close;
extern const vxEventDef EV_Door_Lock;
extern const vxEventDef EV_Door_IsOpen;
extern const vxEventDef EV_Door_IsLocked;
extern const vxEventDef EV_Door_StartOpen;
extern const vxEventDef EV_Door_SpawnDoorTrigger;
extern const vxEventDef EV_Door_SpawnSoundTrigger;
extern const vxEventDef EV_Plat_GoToPos;

// The move states; each has its GUI "movestate" text (value + 1) and the signal fired on entering.
enum moverState_t { AT_POS1 = 0, AT_POS2 = 1, MOVING_TO_POS2 = 2, MOVING_TO_POS1 = 3 };

// Entity signals of the movers.
enum { SIG_MOVER_POS1 = 6, SIG_MOVER_POS2 = 7, SIG_MOVER_1TO2 = 8, SIG_MOVER_2TO1 = 9 };

// Clip-model numbers of the trigger volumes doors and plats make.
const int MOVER_TRIGGER_CLIP_ID = 255;
const int MOVER_SECOND_TRIGGER_CLIP_ID = 254;

class vxMover_Binary : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMover_Binary);

    vxMover_Binary();
    ~vxMover_Binary() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void PreBind() override;
    void PostBind() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // The activation rule of the team, run on its master; a null activator is allowed.
    void Activate(vxEntity* activator);
    void SetMoveState(int state, int time);
    // SetMoveState on this mover and every member after it in the chain.
    void SetTeamMoveState(int state, int time);
    // Sends the team to one end, reversing a move under way over the distance it covered.
    void GoToPos1();
    void GoToPos2();
    // Arrival at either end; the door's "<reachedpos>" calls it after its own handling.
    void Event_Reachedpos();
    void InitBySpeed(const vxVec3& p1, const vxVec3& p2, float speed, float accelSeconds, float decelSeconds);
    void InitByTime(const vxVec3& p1, const vxVec3& p2, float seconds, float accelSeconds, float decelSeconds);
    void SetPortalOpen(bool open);
    bool IsOpen() const { return moveState != AT_POS1; }
    bool IsBlocked() const { return blocked; }
    vxEntity* GetActivator() const;
    void Enable(bool b) { enabled = b; }
    bool IsEnabled() const { return enabled; }
    // Binds this mover and every member after it to the master, orientated.
    void BindTeam(vxEntity* master);
    // Inserts this mover directly behind the master in its chain.
    void JoinActivationChain(vxMover_Binary* master);
    // Shader parm 7 of every buddy, when "updateStatus" is 2.
    void UpdateBuddies(int value);
    void SetGuiState(const char* key, const char* value);
    // "movestate" on this mover and every member after it that has GUI targets.
    void SetTeamGuiState(const char* value);
    // blocked on the whole team; when set, the "triggerBlocked" targets are activated.
    void SetBlocked(bool b);
    // "snd_open" or "snd_close" on the team master only.
    void PlayMoveSound(int state);
    // Moves the pending "<useToReturnToPos1>" of every member to ms from now.
    void PostUseToReturnToPos1(int ms);

    int GetMoveState() const { return moveState; }
    const vxVec3& Pos1() const { return pos1; }
    const vxVec3& Pos2() const { return pos2; }
    vxMover_Binary* MoveMaster() const { return teamMaster; }
    vxMover_Binary* MoveNext() const { return teamNext; }
    float Wait() const { return wait; }
    float CrushDamage() const { return damage; }
    int MoveTime() const { return moveTime; }
    int AccelTime() const { return accelTime; }
    int DecelTime() const { return decelTime; }
    int StateTime() const { return stateTime; }
    const char* Team() const { return team.c_str(); }
    int CallbackThread() const { return callbackThread; }
    int UpdateStatus() const { return updateStatus; }
    const vxList<vxStr>& Buddies() const { return buddies; }
    const vxList<vxEntityPtr<vxEntity>>& GuiTargets() const { return guiTargets; }
    int Portal() const { return portal; }
    vxPhysics_Parametric* GetPhysics() { return &physicsObj; }
    const vxPhysics_Parametric* GetPhysics() const { return &physicsObj; }

    // After a failed load: the chain's links point into objects the load destroyed.
    void ForgetRestoredLinks() override;

protected:
    // The entity's clip model and place taken over by the mover's own physics.
    void InitPhysics();
    // The first mover of the chain, following the master links.
    vxMover_Binary* ChainMaster();
    // The motion of a move from one end to the other, starting at time.
    void StartMove(int signal, const vxVec3& from, const vxVec3& to, int time);
    // Turns a move under way round, on the team master.
    void Reverse(int state);
    void InitMotion(const vxVec3& p1, const vxVec3& p2, int ms, float accelSeconds, float decelSeconds);
    void EnableTeam(bool enable);
    // A saved team link, which must be a binary mover.
    vxMover_Binary* ReadMover(vxRestoreGame* savefile, bool noneAllowed) const;
    // A saved count, bounded by the bytes left.
    int ReadCount(vxRestoreGame* savefile, int leastBytesEach) const;

    void Event_Activate(vxEntity* activator);
    void Event_MatchActivateTeam(int state, int time);
    void Event_ReturnToPos1();
    void Event_UseToReturnToPos1();
    void Event_Enable();
    void Event_Disable();
    void Event_OpenPortal();
    void Event_ClosePortal();
    void Event_SetCallback();
    void Event_FindGuiTargets();
    void Event_InitGuiTargets();

    vxVec3 pos1;  // in the bind master's space while bound
    vxVec3 pos2;
    int moveState;
    // The activation chain; not the entity's bind team, whose links have the same names.
    vxMover_Binary* teamMaster;  // itself for the master
    vxMover_Binary* teamNext;    // null at the end of the chain
    // Kept only for the save game's layout.
    int soundPos1;
    int sound1to2;
    int sound2to1;
    int soundPos2;
    int soundLoop;
    float wait;  // seconds at pos2; -1: never returns by itself
    float damage;
    int moveTime;   // ms, at least 1
    int accelTime;  // ms, multiple of 16
    int decelTime;
    vxEntityPtr<vxEntity> activator;
    int stateTime;  // game time the move state began
    vxStr team;
    bool enabled;
    int callbackThread;  // script thread woken at the end of the move; 0 for none
    int updateStatus;
    vxList<vxStr> buddies;
    vxPhysics_Parametric physicsObj;
    int portal;  // render portal handle; 0 for none
    bool blocked;
    vxList<vxEntityPtr<vxEntity>> guiTargets;
};

class vxDoor : public vxMover_Binary {
public:
    CLASS_PROTOTYPE(vxDoor);

    vxDoor();
    ~vxDoor() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Hide() override;
    void Show() override;
    void PreBind() override;
    void PostBind() override;
    bool OwnsTriggerClipModel(const vxClipModel* clipModel) const override;

    // Lock level 0 unlocks; any other level locks the team and closes the door.
    void Lock(int level);
    int IsLocked() const;
    bool IsNoTouch() const { return noTouch; }
    void SetCompanion(vxEntity* entity);
    vxEntity* GetCompanion() const { return companion.GetEntity(); }
    // Marks the navigation areas under the door closed or open.
    void SetAASClosed(bool closed);
    bool AASAreaClosed() const { return aasAreaClosed; }
    void Open() { GoToPos2(); }
    void Close() { GoToPos1(); }

    float TriggerSize() const { return triggerSize; }
    bool IsCrusher() const { return crusher; }
    const char* BuddyName() const { return buddyName.c_str(); }
    const vxClipModel* Trigger() const { return trigger; }
    const vxClipModel* SoundTrigger() const { return soundTrigger; }
    int NextLockedSoundTime() const { return nextLockedSoundTime; }
    const char* Requires() const { return requires.c_str(); }
    int RemoveItem() const { return removeItem; }
    const char* SyncLock() const { return syncLock.c_str(); }
    int TriggerAxis() const { return triggerAxis; }
    const vxVec3& LocalTriggerOrigin() const { return localTriggerOrigin; }
    const vxMat3& LocalTriggerAxis() const { return localTriggerAxis; }

protected:
    // The touch of a trigger volume: the item requirement, the sync lock, then activation.
    void UseFromTrigger(vxEntity* activator);
    // The trigger's box over the door and the rest of its chain, widened along the thinnest axis.
    void CalcTriggerBounds(float size, vxBounds& bounds);
    // The trigger's place in the bind master's frame.
    void StoreLocalTriggerPosition();
    // Whether the door named by "syncLock" exists and is not closed.
    bool SyncLockHolds() const;

    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Activate(vxEntity* activator);
    void Event_SpectatorTouch(vxEntity* other, vxTraceResult* trace);
    void Event_Open();
    void Event_Close();
    void Event_Lock(int level);
    void Event_IsOpen();
    void Event_IsLocked();
    void Event_Reachedpos();
    void Event_TeamBlocked(vxEntity* blockedEntity, vxEntity* blockingEntity);
    void Event_PartBlocked(vxEntity* blockingEntity);
    void Event_StartOpen();
    void Event_SpawnDoorTrigger();
    void Event_SpawnSoundTrigger();
    void Event_OpenPortal();
    void Event_ClosePortal();

    float triggerSize;
    bool crusher;
    bool noTouch;
    bool aasAreaClosed;
    vxStr buddyName;
    vxClipModel* trigger;       // owned; clip-model number 255
    vxClipModel* soundTrigger;  // owned; clip-model number 254
    int nextLockedSoundTime;
    vxVec3 localTriggerOrigin;
    vxMat3 localTriggerAxis;
    vxStr requires;
    int removeItem;
    vxStr syncLock;
    int triggerAxis;  // 0 x, 1 y, 2 z: the axis the trigger was widened along
    // Followed by handle: the elevator or a remove target may delete it.
    vxEntityPtr<vxEntity> companion;
};

class vxPlat : public vxMover_Binary {
public:
    CLASS_PROTOTYPE(vxPlat);

    vxPlat();
    ~vxPlat() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void PreBind() override;
    void PostBind() override;
    bool OwnsTriggerClipModel(const vxClipModel* clipModel) const override;

    int Mode() const { return mode; }
    const vxClipModel* Trigger() const { return trigger; }
    const vxClipModel* TopTrigger() const { return topTrigger; }
    const vxVec3& LocalTriggerOrigin() const { return localTriggerOrigin; }
    const vxMat3& LocalTriggerAxis() const { return localTriggerAxis; }

protected:
    // The set-up after the targets are known (from Spawn or "<postspawn>").
    void SetUp();
    // The footprint of the plat shrunk for its trigger volume, in its own space.
    static vxBounds TriggerBounds(const vxBounds& localBounds);
    // A trigger volume linked at the position: clip-model number id, the trigger contents.
    vxClipModel* SpawnTrigger(const vxBounds& bounds, const vxVec3& position, int id);
    void StoreLocalTriggerPosition();

    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_TeamBlocked(vxEntity* blockedEntity, vxEntity* blockingEntity);
    void Event_PartBlocked(vxEntity* blockingEntity);
    void Event_GoToPos(int pos);
    void Event_PostSpawn();

    vxClipModel* trigger;     // owned; at pos1, clip-model number 255
    vxClipModel* topTrigger;  // owned; at pos2 in mode 2, clip-model number 254
    vxVec3 localTriggerOrigin;
    vxMat3 localTriggerAxis;
    int mode;  // 0 plain lift, 1 hold lift, 2 toggling lift
};

#endif
