// vxAI_Bot, the script-driven monster of the modification that carries real weapons: weapon
// entities bound to joints of its model, each with its own projectile, clip and muzzle flash. It
// keeps all of the monster's behaviour and adds the inventory, weapon balancing, weapon-based
// aiming and fire checks, squads and squad chatter.
#ifndef VX_GAME_AI_AIBOT_H
#define VX_GAME_AI_AIBOT_H

#include "game/ai/AI.h"

class vxBotSquad;
class vxMaterial;

// One weapon of the inventory; the save order follows the declaration order.
struct vxBotWeapon {
    vxEntityPtr<vxEntity> entity;
    int bindChannel = 0;  // animator channel that owns bindJoint
    int fireJoint = -1;   // on the weapon's own model
    int bindJoint = -1;   // on the bot's model
    int flashJoint = -1;  // on the weapon's own model
    int priorityLevel = 0;
    bool enabled = false;
    vxStr name;  // the "def_weapon_" key without its prefix
    float minSelfDmgDistance = 0.0f;
    const vxDict* projectileDef = nullptr;
    float projectileRadius = 0.0f;
    float projectileSpeed = 0.0f;
    vxVec3 projectileVelocity{0.0f, 0.0f, 0.0f};
    vxVec3 projectileGravity{0.0f, 0.0f, 0.0f};
    vxClipModel* projectileClipModel = nullptr;  // owned, made on first need, not saved
    float attackAccuracy = 0.0f;
    float projectileSpread = 0.0f;
    int numProjectiles = 0;
    int fireMode = 0;
    int balancingScore = 0;
    int balancingMultiplier = 0;
    bool inBalancing = false;
    int clipSize = 0;  // 0: unlimited ammunition
    int ammoInClip = 0;
    int reloadTolerance = 0;
    const vxMaterial* flashShader = nullptr;
    vxVec3 flashColor{0.0f, 0.0f, 0.0f};
    float flashRadius = 0.0f;
    int flashTime = 0;  // ms
};

// Entries of the shared chatter locks: the global hint lock, one per hint, the idle chatter.
const int BOT_CHATTER_LOCKS = 12;

class vxAI_Bot : public vxAI {
public:
    CLASS_PROTOTYPE(vxAI_Bot);

    // ---- Class and weapons (AIBot.cpp) ----
    vxAI_Bot();
    ~vxAI_Bot() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void ForgetRestoredLinks() override;

    void Show() override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;

    // Links the four bot variables; a missing one is the game error that ends the map.
    void LinkScriptVariables();
    void SpawnWeapons();
    void AddWeapon(vxEntity* weapon, const char* weaponName);
    void SelectInitialWeapon();
    // Removes every weapon entity this frame and leaves the bot unarmed.
    void ClearWeapons();
    // Spawns the weapon's "def_dropItem" as a dropped item carrying the clip's ammunition.
    void DropWeapon(int index);
    // The first weapon of exactly that name, -1 for none.
    int GetWeaponNumByName(const char* weaponName) const;
    void ShowCurrentWeaponOnly();

    int NumWeapons() const { return weapons.Num(); }
    const vxBotWeapon& Weapon(int index) const { return weapons[index]; }
    int CurrentWeapon() const { return currentWeapon; }
    bool CanSpeakNow() const { return canSpeak; }
    vxEntity* Squad() const { return squad.GetEntity(); }

    // ---- Selection, balancing, reloads (AIBotWeapons.cpp) ----
    // False with a warning for an index out of range or a disabled weapon.
    bool SelectWeapon(int index);
    // The current weapon's flash light parameters, cleared while unarmed.
    void UpdateMuzzleFlashFromWeapon();
    bool IsWeaponEnabled(int index) const;
    // The next enabled weapon of the first priority, else of the second; 1 when one was selected.
    int SelectAnotherWeapon(int minPriorityFirst, int minPrioritySecond);
    void AddWeaponInBalancing(int index);
    void RegisterAttackForBalancing(int index);
    // The marked weapon with the lowest score, the first on ties; -1 when none was marked. The
    // marks are consumed.
    int GetBalancedWeapon();
    void ReloadWeapon();
    int AmmoInClip() const;
    int ClipSize() const;
    bool CheckReloadTolerance() const;
    // "<weapon>_<suffix>", or "idle" while unarmed.
    vxStr WeaponAnimName(const char* suffix) const;
    bool WeaponChangedMoreThan(int seconds) const;
    void PlayAnimOnWeapon(const char* animName);

    void Event_SelectBotWeapon(int index);
    void Event_IsBotWeaponEnabled(int index);
    void Event_AddWeaponInBalancing(int index);
    void Event_GetBalancedWeapon();
    void Event_RegisterAttackForBalancing(int index);
    void Event_SelectAnotherWeapon(int minPriorityFirst, int minPrioritySecond);
    void Event_GetCurrentBotWeapon();
    void Event_GetBotWeaponNumByName(const char* weaponName);
    void Event_GetIdleAnim();
    void Event_GetReloadAnim();
    void Event_GetFireAnim();
    void Event_ReloadWeapon();
    void Event_GetAmmoInClip();
    void Event_GetClipSize();
    void Event_CheckReloadTolerance();
    void Event_WeaponChangedMoreThan(int seconds);
    void Event_PlayAnimOnWeapon(const char* animName);

    // ---- Aiming and fire checks (AIBotAim.cpp) ----
    bool GetAimDir(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir) override;
    void InitMissileLaunchOffsets() override;
    void UpdateEnemyPosition() override;
    void CreateProjectileClipModel() override;
    vxProjectile* CreateProjectile(const vxVec3& pos, const vxVec3& dir) override;
    vxProjectile* LaunchProjectile(const char* jointName, vxEntity* target, bool clampToAttackCone) override;
    void GetMuzzle(const char* jointName, vxVec3& muzzle, vxMat3& axis) override;
    void InitMuzzleFlash() override;
    void TriggerMuzzleFlash(const vxVec3& muzzle) override;
    void UpdateMuzzleFlash() override;

    bool GetAimDirByWeapon(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir,
                           int index);
    void CreateWeaponProjectileClipModel(int index);

    void Event_FireWeapon();
    void Event_CanHitEnemyFromCurrentWeapon();
    void Event_CanFireToEnemyNoSelfDamage(int requireVisible);
    void Event_CanHitEnemyFromFireAnim(int index);
    void Event_LostTimeMoreThan(int seconds);
    void Event_FindEnemyAIorPL(int useFOV);
    void Event_CanHitEnemyFromAnim(const char* animname);
    void Event_CanHitEnemyFromJoint(const char* jointname);
    void Event_CreateMissile(const char* jointname);
    void Event_LaunchMissile(const vxVec3* muzzle, const vxVec3* ang);

protected:
    // Loads one weapon's projectile into the monster's projectile members while a monster
    // procedure runs for that weapon, and puts the monster's own back afterwards.
    class WeaponLoad;
    // The current weapon while its entity still exists (given in entity when asked), else null.
    const vxBotWeapon* ArmedWeapon(vxEntity** entity = nullptr) const;
    // The warnings of the weapon events: true when the current weapon can fire.
    bool CurrentWeaponCanFire(const char* prefix) const;
    // The warnings of the missile events, which name the bot: true when the weapon can fire.
    bool MissileWeaponReady(const char* eventName) const;
    // The cached line-of-fire move from the muzzle to the enemy's eye.
    // The answer lives in muzzleTrace until the next line of fire.
    const vxTraceResult& TraceMuzzleToEnemyEye(const vxActor* target, vxVec3& muzzle);
    // The current weapon's muzzle; the axis is left out when not asked for.
    void WeaponMuzzle(const vxBotWeapon& w, vxEntity* ent, vxVec3& muzzle, vxMat3* axis);
    // WeaponMuzzle's point for the line of fire, kept while nothing it reads has changed.
    void LineOfFireMuzzle(const vxBotWeapon& w, vxEntity* ent, vxVec3& muzzle);
    int loadedWeapon = -1;  // the weapon a WeaponLoad holds

public:
    // ---- Squads (BotSquad.cpp) ----
    // A bot that already belongs to a squad is the game error that ends the map.
    void SetSquad(vxBotSquad* newSquad);
    void LeaveSquad();
    void Event_GetNextSquadMate(vxEntity* mate);

    // ---- Chatter and squad hints (AIBotChatter.cpp) ----
    void SetChatSound() override;
    void PlayChatter() override;
    void ResetChatterTimers(float scale);
    void ReceiveMessage(int message);
    void Event_CanSpeak(float value);
    // Sets AI_SAY_HINT when it is linked.
    void SetSayHint(float hint);
    // The squad reference when it is live and a squad, else null.
    vxBotSquad* LiveSquad() const;
    // Plays the hint's squad or solo line unless its lock holds, then locks it and all hints.
    void SayHint(int hint);

    // Shared by every bot: the global hint lock, hints 1 to 10, the idle chatter (game times, ms).
    static int botChatterLockTimes[BOT_CHATTER_LOCKS];

protected:
    friend class vxAIBotTestAccess;

    // Spawn-time parts of AddWeapon: the bind to the bot's joint, and the projectile's size and
    // speed measured on a spawned one.
    void AttachWeapon(vxEntity* weapon, vxBotWeapon& record);
    void MeasureProjectile(vxBotWeapon& record, const char* projectileName);
    // Posts the removal of every live weapon entity and frees the clip models; the records stay.
    void RemoveWeaponEntities();

    // Selection helpers: the light of the weapon (cleared for none), a live weapon entity shown or
    // hidden, the current record or null, the range test with its warning, and the first enabled
    // weapon of that priority after the current one.
    void SetMuzzleFlashLight(const vxBotWeapon* w);
    void SetWeaponVisible(int index, bool visible);
    const vxBotWeapon* CurrentWeaponRecord() const;
    bool WeaponInRange(int index) const;
    int FindEnabledWeaponAfterCurrent(int minPriority) const;

    // Sets a linked bot variable; skipped while unlinked.
    static void SetBotBool(int* var, bool value) {
        if (var) {
            *var = value ? 1 : 0;
        }
    }

    int* leaveNodeToFight;  // AI_LEAVE_NODE_TO_FIGHT, read by the script only
    float* sayHint;         // AI_SAY_HINT
    bool canSpeak;
    vxList<vxBotWeapon> weapons;
    int currentWeapon;  // -1: unarmed
    int lastEnemyUpdateTime;
    bool hitCheckResult;
    int hitCheckTime;
    bool noSelfDamageResult;
    int noSelfDamageTime;
    vxClipTraceCache muzzleTrace;  // the line of fire to the enemy's eye; not saved
    // The last line-of-fire muzzle on the bind joint and what it was read from; not saved.
    struct vxMuzzleMemo {
        bool valid = false;
        bool idle = false;  // no frame to build at that time, nor at any later one unchanged
        int time = 0;
        unsigned int animatorChange = 0;
        int weapon = -1;
        const vxEntity* entity = nullptr;
        int bindJoint = -1;
        vxVec3 origin;
        vxMat3 axis;
        vxVec3 muzzle;
    };
    vxMuzzleMemo muzzleMemo;
    int lastWeaponChangeTime;
    int* weaponChanged;     // AI_WEAPON_CHANGED
    int* weaponNeedReload;  // AI_WEAPON_NEED_RELOAD
    vxEntityPtr<vxEntity> squad;
};

#endif
