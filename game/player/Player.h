// vxPlayer, the game entity of one client: its user command, inventory, weapon entity, HUD and
// PDA, view and screen effects, multiplayer state and the side view's movement abilities.
// Think drives everything else once per game tic.
#ifndef VX_GAME_PLAYER_PLAYER_H
#define VX_GAME_PLAYER_PLAYER_H

#include <cstdint>

#include "core/lib/HashTable.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/UsercmdGen.h"
#include "game/DragEntity.h"
#include "game/GameServices.h"
#include "game/actors/Actor.h"
#include "game/physics/Physics_Player.h"
#include "game/player/PlayerHeadIcon.h"
#include "game/player/PlayerInventory.h"
#include "game/player/PlayerScreenView.h"
#include "game/player/Weapon.h"

class vxBitMsgDelta;
class vxItem;
class vxDeclEntityDef;
class vxDeclPDA;
class vxDeclVideo;
class vxDeclSkin;
class vxMaterial;
class vxUserInterface;

// Ends the view through an external camera after a teleport.
extern const vxEventDef EV_Player_ExitTeleporter;
extern const vxEventDef EV_Player_SetSkin;
// Fires the level triggers the inventory holds for the map that starts.
extern const vxEventDef EV_Player_LevelTrigger;
// A spectating player's touch, sent to what it collides with.
extern const vxEventDef EV_Player_SpectatorTouch;
// The weapon script events of the player, and the retried drop of a busy current weapon.
extern const vxEventDef EV_Player_WeaponAvailable;
extern const vxEventDef EV_Player_EnableWeapon;
extern const vxEventDef EV_Player_DisableWeapon;
extern const vxEventDef EV_Player_GetPreviousWeapon;
extern const vxEventDef EV_Player_SelectWeapon;
extern const vxEventDef EV_Player_DropWeapon;
// The HUD's windows close through these, posted when they open.
extern const vxEventDef EV_Player_HideTip;
extern const vxEventDef EV_Player_HideInfo;
extern const vxEventDef EV_Player_StopAudioLog;
// The HUD's script events.
extern const vxEventDef EV_Player_HudEvent;
extern const vxEventDef EV_Player_SetHudParm;
extern const vxEventDef EV_Player_GetHudFloat;
extern const vxEventDef EV_Player_ShowStats;
extern const vxEventDef EV_Player_ForceUpdateNpcStatus;
// The script's getters, the PDA, the common enemy and the modification's abilities.
extern const vxEventDef EV_Player_GetButtons;
extern const vxEventDef EV_Player_GetMove;
extern const vxEventDef EV_Player_GetViewAngles;
extern const vxEventDef EV_Player_StopFxFov;
extern const vxEventDef EV_Player_GetCurrentWeapon;
extern const vxEventDef EV_Player_GetWeaponEntity;
extern const vxEventDef EV_Player_OpenPDA;
extern const vxEventDef EV_Player_InPDA;
extern const vxEventDef EV_Player_GetIdealWeapon;
extern const vxEventDef EV_Player_GetImpulseKey;
extern const vxEventDef EV_Player_DoubleJumpEnabled;
extern const vxEventDef EV_Player_WallJumpEnabled;
extern const vxEventDef EV_Player_SetFullBodyAnimOn;
extern const vxEventDef EV_Player_SetFullBodyAnimOff;
extern const vxEventDef EV_Player_SetGravityInAnimMove;
extern const vxEventDef EV_Player_GetWaterLevel;
extern const vxEventDef EV_Player_StartKick;
extern const vxEventDef EV_Player_StopKick;
extern const vxEventDef EV_Player_SetCommonEnemy;
extern const vxEventDef EV_Player_GetCommonEnemy;

// A float eased linearly from a start to an end value over a time; the last answer is cached.
struct vxPlayerInterpolate {
    vxPlayerInterpolate() { Init(0.0f, 0.0f, 0.0f, 0.0f); }
    void Init(float start, float length, float startVal, float endVal) {
        startTime = start;
        duration = length;
        startValue = startVal;
        endValue = endVal;
        currentTime = -1.0f;
        currentValue = startVal;
    }

    float startTime;
    float duration;
    float startValue;
    float endValue;
    float currentTime;  // cache, not saved
    float currentValue;
};

// The slots one "weapontoggle" key cycles through.
struct vxWeaponToggle {
    char name[64];
    vxList<int> toggleList;
};

// A position the player had in one navigation file.
struct vxAASLocation {
    int areaNum;
    vxVec3 pos;
};

struct vxAccelLogEntry {
    int time;
    vxVec3 dir;
};

// The side-camera lock and distance settings kept with a checkpoint.
struct vxCheckpointCamera {
    bool lockedY;
    bool lockedZ;
    float lockedYpos;
    float lockedZpos;
    float dist;
    float height;
};

class vxPlayer : public vxActor {
    // The weapon's script events reach the weapon handling below.
    friend class vxWeapon;

public:
    CLASS_PROTOTYPE(vxPlayer);

    enum { NUM_LOGGED_VIEW_ANGLES = 64, NUM_LOGGED_ACCELS = 16 };

    vxPlayer();
    ~vxPlayer() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The three operations the player adds; the lag check is in the multiplayer block below.
    virtual void UpdateHeadIcon();
    virtual void HideHeadIcon();

    // Overrides.
    renderView_t* GetRenderView() override;
    void Think() override;
    void Hide() override;
    void Show() override;
    bool GetVisualOffset(vxVec3& origin, vxMat3& axis) override;
    bool ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) override;
    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override;
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                float damageScale, int location) override;
    void DamageFeedback(vxEntity* victim, vxEntity* inflictor, int& damage) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    bool HandleSingleGuiCommand(vxEntity* entityGui, vxLexer* src) override;
    void Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination) override;
    void ClientThink() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ServerReceiveEvent(int event, int time, const vxBitMsg& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;
    void GetViewPosition(vxVec3& origin, vxMat3& axis) const override;
    void GetAimPoints(const vxVec3& lastSightPos, vxVec3& headPos, vxVec3& chestPos) const override;
    bool OnLadder() const override;
    void LocateInAAS(const vxAAS* aas, vxVec3& pos, int& areaNum) override;
    int PlayerOnlyValue() const override { return forcedMoveState; }
    void SetUpScriptObject() override;

    // Spawning and respawning.
    void Init(bool keepSpawnHealth);
    // The "pm_" spawn keys into their settings (Init and Restore): map data may set the game's
    // own unarchived movement settings only, and is warned about any other name.
    void ApplyMovementKeys();
    void LinkScriptVariables();
    void SetupWeaponEntity();
    void SelectInitialSpawnPoint(vxVec3& origin, vxAngles& angles);
    void SpawnToPoint(const vxVec3& origin, const vxAngles& angles, bool keepSpawnHealth);
    void SpawnFromSpawnSpot();
    void SpawnAtCheckpoint();
    void Restart();
    void PrepareForMapRestart();
    void SetClipModel();

    // The client's dictionary carried across a map change.
    void SavePersistentInfo();
    void RestorePersistentInfo();

    // Gifts.
    bool Give(const char* statname, const char* value);
    void GiveExtraLives(int count);
    void SetLevelTrigger(const char* levelName, const char* triggerName);
    // What items, projectiles and triggers ask of the player.
    void SetHomingCube(vxEntity* projectile);
    void GiveHealthPool(float amount);
    // While a forced movement runs the lock waits in forcedMoveSavedPin until it ends.
    void SetXPositionLock(bool locked);

    // The modification's abilities (PlayerAbilities.cpp). Interaction kinds: 1 impulse, 2 up,
    // 4 down; triggers and items offer them during the frame.
    void AddAvailableInteraction(int kinds);
    void AddAvailableInteractionWithWeapon(int kinds, int weaponNum);
    void Interact();
    // Walks the player to the target; false when refused (already moving, no target, or unless
    // forced: in the air when ground-only, or with forward or positive up input otherwise).
    bool StartForcedMove(vxEntity* target, int blockTime, bool abortable, bool groundOnly, bool force);
    // Asked by triggers that block forced movement.
    void AbortForcedMove();
    void EndForcedMove();
    // A telefrag that waits for this player's teleport exit.
    void SetPendingTelefrag(int entityNum);
    // Moves the box from start to end; true when something was hit.
    bool TraceBounds(vxTraceResult& result, const vxVec3& start, const vxVec3& end, const vxBounds& bounds,
                     int contentMask, const vxEntity* passEntity);
    void StartChargeMove();
    // The kick script events, and the tic's kick: true when it did damage.
    void Event_StartKick(const char* kickDefName, float scale);
    void Event_StopKick();
    bool UpdateKick();
    // The wound effect or surface sound of a kick's hit.
    void KickEffects(vxEntity* ent, const vxTraceResult& tr, const vxVec3& push, bool damaged);
    void Event_DoubleJumpEnabled(int enabled);
    void Event_WallJumpEnabled(int enabled);
    void Event_SetFullBodyAnimOn(int type, int option1, int option2);
    void Event_SetFullBodyAnimOff();
    void Event_SetGravityInAnimMove(float scale);
    void Event_StartAutoMelee(float damageMult, int trailNum);
    void Event_StopAutoMelee();
    // The script's getters and the common enemy (PlayerEvents.cpp).
    void Event_GetButtons();
    void Event_GetMove();
    void Event_GetViewAngles();
    void Event_GetCurrentWeapon();
    void Event_GetIdealWeapon();
    void Event_GetWeaponEntity();
    void Event_OpenPDA();
    void Event_InPDA();
    void Event_GetImpulseKey();
    void Event_GetWaterLevel();
    void Event_SetCommonEnemy(vxEntity* enemy);
    void Event_GetCommonEnemy();
    // The "def_weapon%d" key of a slot; "" below 0 or without the key.
    const char* SlotWeaponDefName(int slot) const;

    // Cinematics and the escape key.
    void EnterCinematic();
    void ExitCinematic();
    bool HandleEscape();
    bool SkipCinematic();
    // Opens or closes the PDA; its screens come with the PDA work.
    void TogglePDA();
    // Makes the script state current and runs the script at once.
    void RunScriptState(const char* stateName);

    // Think and movement: the tic's physics move, air, focus, the first-person view, impulses,
    // the PDA's mouse and the speeds.
    void Move();
    void UpdateAir();
    void UpdateFocus();
    void CalculateFirstPersonView();
    void PerformImpulse(int impulse);
    void SendImpulse(int impulse);
    void RouteGuiMouse(vxUserInterface* gui);
    void AdjustSpeed();
    void ProcessUserInput();
    // The weapon slot a slot impulse (0-12) selects: each toggle entry below it counts its
    // extra weapons.
    int WeaponSlotForImpulse(int impulse) const;

    void StartBoneFx(const char* fx, const char* bone);
    // The developer tools that take the attack button before the weapon: dragging entities and
    // picking the edit selection (PlayerEdit.cpp). True when the attack was taken.
    bool UpdateEditTools();
    void Event_SetSkin(const char* skinName);
    void Event_LevelTrigger();

    // Called by the game's rules; their behaviour comes with the multiplayer, network,
    // pickup, PDA and view work.
    void AlignViewAnglesOffset(const vxAngles& angles);
    void GivePDA(const char* pdaName, vxDict* item);
    bool GivePowerUp(int powerup, int time);
    void GiveVideo(const char* videoName, vxDict* item);
    void JointTransformByName(const char* fxName, const char* jointName);
    void PlaceAtSpawnPoint(const vxVec3& origin, const vxAngles& angles);
    virtual void SetExternalCamera(vxEntity* camera);
    bool SpawnItemInFront(const char* itemClass, int distanceSteps, int heightSteps);
    const vxDict* FindInventoryItem(const char* name) const;
    void RemoveInventoryItem(const vxDict* item);
    void GiveEmail(const char* emailName);
    // The view, the side camera and the per-move bookkeeping after the physics (PlayerView.cpp).
    void ComputeRenderView();
    void ClearRenderView();
    void RestoreRenderView();
    void UpdateViewAngles();
    void UpdateAimCursor();
    void UpdateAimFromCursor();
    void OffsetSideView(float angle, float range, float height, bool clip);
    float CalcFov(bool honorZoom);
    float BaseFov() const;
    vxVec3 EyePoint() const;
    // Camera distance, height and locks from an entity's spawn keys: spawn points, forced-move
    // targets and camera triggers.
    void ApplyCameraKeys(const vxEntity* ent);
    void CheckLanding(const vxVec3& oldOrigin, const vxVec3& oldVelocity);
    // The landing flags, dip and pain debounce of a landing of that severity.
    void ApplyLandingSeverity(float severity, bool noDamageSurface);
    void UpdateHorizontalSpeed(const vxVec3& pushedVelocity);
    void UpdateLegsAndAimBlend();
    // The legs' ideal yaw and turn flags for this command; true when the legs yaw was eased.
    bool UpdateLegsYaw(bool onGround, bool crouching);
    // Synced-anim weights 0, 1 and 2 of the aim blend for a view pitch.
    static void AimBlendWeights(float pitch, float weights[3]);
    void UpdateLocation();
    void Event_StopFxFov() { fxFovActive = false; }
    // The HUD and the aim cursor over the scene (PlayerHud.cpp).
    void DrawHudOverlay(vxUserInterface* hudGui);
    // The teleport effects and the state map entities read; virtual so tests can record them.
    virtual void ChangeInfluenceLevel(int level);
    virtual void SetInfluenceVisuals(const char* material, float radius, const vxDeclSkin* skin, vxEntity* ent);
    // The screen view fades from white to clear over the time; the colour is not used.
    virtual void FadeScreenToClear(const vxVec4& color, int time);
    virtual bool InPDA() const { return false; }
    // Adds to the score; virtual so tests can record the points.
    virtual void AddPoints(int points);
    // Ends a teleport at its exit.
    void Event_ExitTeleporter();

    // Multiplayer and the network (PlayerNetwork.cpp).
    // The player's entity events, numbered after the entity's own; 2 from the server is the
    // animated entity's.
    enum {
        EVENT_IMPULSE = vxEntity::EVENT_MAXEVENTS,
        EVENT_EXIT_TELEPORTER,
        EVENT_ABORT_TELEPORTER,
        EVENT_POWERUP,
        EVENT_SPECTATE,
        EVENT_PICKUPNAME,
        EVENT_MAXEVENTS
    };
    // The client's user information; null outside the client slots.
    const vxDict* UserInfo() const;
    // True when the dictionary was changed and must be sent again.
    bool ApplyUserInfo(bool canModify);
    void UpdateSkinSetup(bool restart);
    // The first of "red", "green", "blue", "yellow" in the name, 1-4; 0 for none.
    static int ColorBarIndexForSkin(const char* skinName);
    bool BalanceTeam();
    void Spectate(bool spectate);
    void SetSpectating(bool spectate);
    void UpdateSpectating();
    void SpectateFreeFly(bool force);
    // The next client from start that plays; start when it comes round again.
    int NextSpectatedClient(int start) const;
    virtual bool CheckClientPrediction();
    int HeadIconStatus() const;
    void WriteStateToSnapshot(vxBitMsgDelta& msg) const;
    void ReadStateFromSnapshot(vxBitMsgDelta& msg);
    // ClientThink's easing of another player's view towards its snapshots.
    void SmoothOtherPlayersView(bool localPlayer);

private:
    vxDict* MutableUserInfo();
    void SetTeamNumber(int newTeam);
    void ApplySnapshotWeapon(int spawnId);
    void ApplySnapshotHealth(int oldHealth, bool stale);
    void ApplySnapshotDamageFeedback(int damage);

public:
    // Damage and death (PlayerDamage.cpp) and the HUD's keys, windows and events (PlayerHud.cpp).
    // The hit's cost after skill, scales, god mode, armour and team rules; sets only the
    // damage copies of the spawn keys and runs the attacker's feedback.
    void ComputeDamage(vxEntity* inflictor, vxEntity* attacker, const vxDict& damageDef, float damageScale,
                       int location, int& healthDamage, int& armorSave);
    void KillSelf(bool delayRespawn, bool toSpectator);
    // Turns the view toward what killed the player.
    void FaceKiller(vxEntity* inflictor, vxEntity* attacker);
    void UpdateHeartRate();
    void UpdateDeathSkin(bool stateHitch);
    // A dead player's respawn request, and in single player the extra life or the level's end.
    void UpdateRespawn();
    // Damage's steps once the hit costs health, and the heart beat's volume on its channel.
    void ApplyHealthDamage(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location,
                           const vxDict& damageDef);
    void SetHeartVolume(float volume);
    void Event_Gibbed() {}
    void RefreshHudStats(vxUserInterface* hudGui);
    void RefreshHudAmmo(vxUserInterface* hudGui);
    void RefreshHudWeapons(bool flash);
    void RefreshHudFrame();
    // RefreshHudFrame's pickup lines and team aim text, and the aim name of a client.
    void ShowPickupLines();
    void UpdateAimText();
    void ShowAimName(int client);
    // Called once the hit time is recorded.
    void ShowHitFeedback(int time);
    void ShowTip(const char* title, const char* text, bool autoHide);
    void HideTip();
    void ShowInfo(const char* text, float seconds);
    void HideInfo();
    void ShowObjective(const char* eventName);
    void HideObjective();
    void ShowAudioLog();
    void HideAudioLog();
    void Event_HudEvent(const char* eventName);
    void Event_SetHudParm(const char* key, const char* value);
    void Event_GetHudFloat(const char* key);
    void Event_ShowStats();
    void Event_ForceUpdateNpcStatus();

    // Weapon handling (PlayerWeapons.cpp): choosing, stepping through the slots, the tic's
    // update of the weapon entity and its modes, firing, and the animation conditions.
    void SelectWeapon(int num, bool force, bool cycleToggle);
    void NextWeapon();
    void PrevWeapon();
    void SelectBestWeapon();
    void UpdateWeapon();
    void UpdateCombatWeapon();
    void FireWeapon();
    void UpdateTalkWeapon();
    void UpdateGuiWeapon();
    // The PDA's GUI while it is open, else the GUI in focus; null for none.
    vxUserInterface* FocusedGui() const;
    void StopFiring();
    void OnWeaponFired(const vxDict& weaponDef);
    // The weapon's "weaponRising" and "weaponLowering" status events.
    void OnWeaponRaising();
    void OnWeaponLowering();
    void Reload();
    void SpecialAttack(bool firstPress);
    void LowerWeaponModel();
    void RaiseWeaponModel();
    // The first number whose definition has that name (case-sensitive); -1 for none.
    int SlotForWeaponName(const char* weaponName) const;
    void RemoveWeaponByKey(const char* keyName);
    // True when the slot changed.
    bool SetHudWeaponSlot(int slot);
    void PrecacheOwnedWeapons();
    void UpdateMovementFlags();
    void CheckHomingCubeReady();
    void AddProjectilesFired(int count);
    void AddProjectileHits(int count);
    void SetLastHitTime(int time);
    // Script events.
    void Event_WeaponAvailable(const char* name);
    void Event_EnableWeapon();
    void Event_DisableWeapon();
    void Event_GetPreviousWeapon();
    void Event_SelectWeapon(const char* weaponName);

    // Weapon slots, dropping and stealing (PlayerWeaponSlots.cpp).
    void AddWeaponToSlot(int weaponNum, bool select);
    void AddWeaponToSlotChecked(int weaponNum, bool select);
    void AddWeaponToSlotByName(const char* weaponName, bool select);
    void SlotOwnedWeapons();
    bool HasWeaponInSlot(int weaponNum) const;
    // Drops the current weapon as an item; false when it cannot go now.
    bool DropWeapon(bool selectNext);
    void DropInventoryWeapon(int weaponNum);
    void Event_DropWeapon(int weaponNum);
    void StealWeapon(vxPlayer* victim);

    // Pickups, gifts, powerups, objectives, checkpoints and score (PlayerPickups.cpp); the
    // older gifts above (Give, GivePowerUp, GivePDA, GiveVideo, GiveEmail, GiveExtraLives,
    // GiveHealthPool, AddPoints, FindInventoryItem, RemoveInventoryItem) belong here too.
    // True when the item's attributes gave the player something.
    bool GiveItem(vxItem* item);
    void GiveItemByClass(const char* className);
    // Every weapon of the player's definition spawned in front of it, in two rows.
    void SpawnAllWeapons();
    // The number whose "def_weapon%d" the item's first "inv_weapon" key names; -1 for none.
    int WeaponIndexForItem(const vxEntity* item) const;
    bool GiveInventoryItem(const vxDict* item);
    void RemoveInventoryItemByName(const char* name);
    void ClearPowerUp(int powerup);
    void ClearPowerUps();
    // Each tic: powerups that end, the skin, the health pool and the nightmare drain.
    void UpdatePowerUps();
    bool PowerUpActive(int powerup) const;
    // The frenzy factor of a damage or reach kind; in multiplayer it also keeps the megahealth
    // pool topped up.
    float PowerUpModifier(int kind);
    void AddObjective(const char* title, const char* text, const char* screenshot);
    void CompleteObjective(const char* title);
    void UpdateObjectiveInfo();
    void GiveSecurity(const char* security);
    void ReachCheckpoint(vxEntity* checkpoint, bool useMyOrigin);
    void FoundSecret();
    // The PDA's screens (PlayerPda.cpp): the lists of the selected PDA and its media.
    void UpdatePDAInfo(bool updateSelection);
    // Fills "<listName>_item_%i" with the entries of one media type; returns their count.
    int AddGuiPDAData(declType_t dataType, const char* listName, const vxDeclPDA* src, vxUserInterface* gui);
    // The player's main PDA, made a default one when its declaration is missing; null with none.
    const vxDeclPDA* GetPDA() const;
    const vxDeclVideo* GetVideo(int index) const;

private:
    void ApplyPowerUpEffects(int powerup);
    void SendPowerUpEvent(int powerup, bool given) const;
    void DrainHealthPool();
    // Adds points and answers how many multiples of 10000 they crossed.
    int AddToScore(int points);
    // The inventory's items and weapons into the PDA's inventory page.
    void FillPdaInventory();
    void FillPdaMedia(const vxDeclPDA* pda, int index, bool updateSelection);
    bool PdaViewed(int index) const;

public:
private:
    // The steps of Spawn and Init.
    void SpawnGuis();
    void GivePdaEmails();
    void ApplySkillSettings();
    void ParseWeaponToggles();
    void ClearHealthGifts();
    void FindBodyJoints();
    void ResetScriptVariables();
    void ResetSideViewInput();
    // The world position of a joint of the body at the current time; the origin for none.
    vxVec3 JointWorldPosition(int joint) const;

public:
    // The player's area in each navigation file: searched at spawn, followed after each move.
    void InitAASLocations();
    void UpdateAASLocation();
    // The first-person view from the model's camera joint ("pm_modelView").
    void CalculateModelView();

    vxUsercmd userCmd;
    vxPlayerScreenView screenView;
    bool noClip;
    bool godMode;
    bool spawnAnglesSet;  // not saved
    vxAngles spawnAngles;
    vxAngles viewAngles;
    vxAngles cmdAngles;
    int buttonMask;  // buttons ignored until released
    int oldButtons;
    int oldFlags;
    int lastHitTime;
    int lastSoundHitTime;
    int spareTime;

    // The animation script object's variables, null until linked.
    int* aiForward;
    int* aiBackward;
    int* aiStrafeLeft;
    int* aiStrafeRight;
    int* aiAttackHeld;
    int* aiWeaponFired;
    int* aiJump;
    int* aiDead;
    int* aiCrouch;
    int* aiOnGround;
    int* aiOnLadder;
    int* aiHardLanding;
    int* aiSoftLanding;
    int* aiRun;
    int* aiPain;
    int* aiReload;
    int* aiTeleport;
    int* aiTurnLeft;
    int* aiTurnRight;

    vxPlayerInventory inventory;
    vxEntityPtr<vxWeapon> weapon;
    vxUserInterface* hud;
    vxUserInterface* pdaGui;
    bool pdaOpen;
    int weaponSlotHomingCube;
    int weaponSlotPda;
    int weaponSlotFists;
    int waitForDamage;  // not saved
    bool noDamage;      // not saved
    int heartRate;
    vxPlayerInterpolate heartRateInterp;
    int lastHeartAdjustTime;
    int lastHeartBeatTime;
    int lastDamageTime;
    int chargeTime;
    int chargeCount;
    int chargeMoveKind;
    int deathSkinEndTime;  // 0 for never
    bool deathSkinActive;
    int lastArmorPulseTime;
    float stamina;
    float healthPool;
    int nextHealthPulseTime;
    bool healthPulse;
    bool healthTake;
    int nextHealthTakeTime;
    bool weaponsHidden;
    vxEntityPtr<vxEntity> homingCubeProjectile;
    bool beamView;  // a beam-ball beam is on this player; not saved
    int spectatedClient;
    vxVec3 colorBar;
    int colorBarIndex;
    bool scoreboardOpen;
    bool forceScoreboard;
    bool forceRespawn;
    bool spectating;
    int lastSpectateTeleport;
    bool lastHitToggle;
    bool forcedReady;
    bool wantSpectate;
    bool weaponGone;
    bool useInitialSpawns;
    int latchedTeam;
    int reservedA;
    int reservedB;
    vxEntityPtr<vxEntity> teleportEntity;
    int teleportKiller;  // -1 for none
    bool isLagged;       // not saved
    uint8_t chatting;    // not saved
    int minRespawnTime;
    int maxRespawnTime;
    vxVec3 firstPersonViewOrigin;
    vxMat3 firstPersonViewAxis;
    vxEntityDragger dragSupport;  // not saved
    int interactionWeapon;
    int interactionMask;
    bool cursorSkipOnce;
    int statDamageTaken;
    int hudWeaponSlot;
    int numLives;
    int score;
    int checkpointNumber;
    vxVec3 checkpointOrigin;
    vxCheckpointCamera checkpointCamera;
    bool cursorResetPending;
    float playerScreenX;
    int cursorX;
    int cursorY;
    bool runPressed;  // not saved
    bool runHeld;
    bool forwardChanged;
    bool forwardFlipped;
    float facingYaw;
    float facingInput;  // +20 or -20
    int inputBlockedUntil;
    int interactCooldownUntil;
    bool cameraSnapZ;
    bool cameraBlendY;
    bool cameraBlendX;
    bool cameraLockedY;
    bool cameraLockedZ;
    float cameraLockedYpos;
    float cameraLockedZpos;
    float cameraDist;
    float cameraHeight;
    vxVec3 cameraPrevPos;
    bool forcedMoveAbortable;
    bool forcedMoveGroundOnly;
    bool forcedMovePositive;
    bool forcedMoveSavedPin;
    int forcedMoveState;
    vxEntityPtr<vxEntity> forcedMoveTarget;
    vxVec3 forcedMoveDelta;
    vxVec3 forcedMoveStart;
    bool bodyAnglesFrozen;
    int hipJoint;  // joint handles, -1 for none
    int chestJoint;
    int headJoint;
    vxPhysics_Player physics;
    int animMoveType;
    bool animMoveFrozen;
    bool animMoveOption1;
    bool animMoveOption2;
    bool facingRealignPending;
    vxStr kickDefName;
    const vxDeclEntityDef* kickDef;
    vxEntityPtr<vxEntity> kickLastEntity;
    int kickFxTime;
    int kickSoundTime;
    bool kicking;
    float kickScale;
    float kickDistance;
    vxBounds kickBounds;
    int kickFromJoint;
    int kickToJoint;
    vxList<vxAASLocation> aasLocations;
    float horizontalSpeed;
    float legsIdealYaw;
    float legsYaw;
    bool legsForward;
    float oldViewYaw;
    int landingChange;
    int landingTime;
    int currentWeapon;
    int idealWeapon;
    int previousWeapon;
    int lastSelectedWeapon;
    int weaponSwitchTime;
    bool weaponEnabled;
    bool showWeaponModel;
    const vxDeclSkin* skin;
    const vxDeclSkin* powerUpSkin;
    vxStr baseSkinName;
    int projectilesFired;
    int projectileHits;
    bool noAir;
    int airTics;
    int lastAirDamageTime;
    bool gibDeath;
    bool gibsLaunched;
    vxVec3 gibsDirection;
    vxPlayerInterpolate zoomFov;
    vxPlayerInterpolate centerView;
    bool fxFovActive;
    float influenceFov;
    int influenceLevel;
    vxEntityPtr<vxEntity> influenceEntity;
    const vxMaterial* influenceMaterial;
    float influenceRadius;
    const vxDeclSkin* influenceSkin;
    vxEntityPtr<vxEntity> externalCamera;
    vxAngles loggedViewAngles[NUM_LOGGED_VIEW_ANGLES];
    vxAccelLogEntry accelLog[NUM_LOGGED_ACCELS];
    int currentAccel;
    vxEntityPtr<vxEntity> focusGuiEntity;
    vxUserInterface* focusUI;  // not saved
    vxEntityPtr<vxEntity> focusCharacter;
    int talkCursor;
    int focusTime;
    vxEntityPtr<vxEntity> focusVehicle;
    vxUserInterface* cursor;
    int lastMouseX;
    int lastMouseY;
    vxStr pdaAudioName;
    vxStr pdaVideoName;
    vxStr pdaVideoWaveName;
    bool tipUp;
    bool objectiveUp;
    int lastDamageDef;
    vxVec3 lastDamageDir;
    int lastDamageLocation;
    int smoothedFrame;
    bool smoothedOriginUpdated;
    vxVec3 smoothedOrigin;
    vxAngles smoothedAngles;
    vxHashTable<vxWeaponToggle> weaponToggles;
    bool ready;
    bool respawning;
    bool spareFlag;
    int lastSpectateChange;
    int lastTeleportFxTime;
    int lastSnapshotSequence;  // not saved
    bool weaponCatchup;        // not saved
    int mpAimClient;           // not saved
    int lastMpAimClient;
    int lastMpAimTime;
    int mpAimFadeTime;
    bool mpAimHighlight;
    bool telefragged;   // not saved
    uint8_t stateBits;  // top bit driven by Think
    bool weaponZoom;    // the weapon script's zoom request ("setZoom"); not saved
    uint8_t projectileVariants[MAX_WEAPONS];
    vxPlayerHeadIcon headIcon;
    int commonEnemy;  // a raw handle the script events set and read

    // What the game's rules read that the multiplayer work owns.
    int team;  // 0 or 1
    int tourneyRank;
    int tourneyLine;
    int spawnedTime;
    bool lastManOver;
    bool lastManPlayAgain;
    bool lastManPresent;
    bool isLeader;
    bool selfSmooth;
    // A GUI game's high-score e-mail comes once; owned by the pickup and PDA work.
    bool hadHighScoreEmail;

private:
    // Think's steps of its own.
    void GateInput(const vxUsercmd& previous);
    void HandleGroundButtons(const vxUsercmd& previous);
    void ApplySpawnAngles();
    void LogAccel(const vxVec3& dir);
    void HandleButtonEdges(const vxUsercmd& previous);
    void StartZoom(bool zoomIn);
    void UpdateCameraSettings();
    void UpdateDamageScaleRecovery();
    void UpdateShadows();
    void ShowEnemies();
    void SetPhysicsContents();
    void UpdatePinnedX();
    void UpdateEyeHeight();
    void UpdateMoveScriptVariables();
    // The focus search's GUI candidate; true when its GUI took the focus.
    bool FocusOnGui(vxEntity* ent, const vxVec3& start, const vxVec3& end, const vxEntity* previousFocus);
    void FillFocusGui(vxEntity* ent, vxUserInterface* ui);
    // Weapon handling's own steps: the switch back from a homing cube that is current and
    // wanted, a number's definition loaded into the weapon entity, and a pending switch run
    // from the talk and GUI modes.
    void HomingCubeSwitchBack();
    void LoadWeaponNum(int num);
    void RunPendingSwitch();

    // Forced movement, charges, slides, anim moves, interaction and kicks.
    void UpdateForcedMove();
    void RefillCharges();
    void CheckChargeMoves();
    void StartSlideMove();
    // The side-view lock row of the movement-type table.
    bool SideViewLockActive() const;
    void GetAnimMoveDelta(const vxMat3& oldAxis, const vxMat3& axis, vxVec3& delta);
    void UpdateInteractionHud();
    // The weapon script's zoom and push.
    bool WeaponZoomRequested() const;
    float WeaponZoomFov() const;
    void WeaponPushVelocity(const vxVec3& velocity);
    // Multiplayer: spectating and the rules' ready, team and spectate toggles (17, 20, 22).
    void MultiplayerImpulse(int impulse);
    void UseVehicle();
};

#endif
