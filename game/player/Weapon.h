// vxWeapon, the entity a player carries as its current weapon. A weapon definition names a
// script object whose functions are the weapon's states; the weapon runs them on a thread of
// its own and talks to them through nine script booleans, a status the script sets, and the
// weapon's script events. The owner loads a definition into it and presents it every frame.
#ifndef VX_GAME_PLAYER_WEAPON_H
#define VX_GAME_PLAYER_WEAPON_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/lib/Dict.h"
#include "core/lib/HashTable.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/entities/AnimatedEntity.h"
#include "renderer/RenderWorld.h"

class vxBitMsg;
class vxBitMsgDelta;
class vxDeclEntityDef;
class vxDeclParticle;
class vxMaterial;
class vxPlayer;
class vxSoundShader;
class vxThread;
class vxTrailGenerator;
struct vxTraceResult;
class vxRandomGenerator;

// The weapon's events, in declaration order.
extern const vxEventDef EV_Weapon_Clear;
extern const vxEventDef EV_Weapon_GetOwner;
extern const vxEventDef EV_Weapon_Next;
extern const vxEventDef EV_Weapon_State;
extern const vxEventDef EV_Weapon_UseAmmo;
extern const vxEventDef EV_Weapon_AddToClip;
extern const vxEventDef EV_Weapon_AmmoInClip;
extern const vxEventDef EV_Weapon_AmmoAvailable;
extern const vxEventDef EV_Weapon_TotalAmmoCount;
extern const vxEventDef EV_Weapon_ClipSize;
extern const vxEventDef EV_Weapon_WeaponOutOfAmmo;
extern const vxEventDef EV_Weapon_WeaponReady;
extern const vxEventDef EV_Weapon_WeaponReloading;
extern const vxEventDef EV_Weapon_WeaponHolstered;
extern const vxEventDef EV_Weapon_WeaponRising;
extern const vxEventDef EV_Weapon_WeaponLowering;
extern const vxEventDef EV_Weapon_Flashlight;
extern const vxEventDef EV_Weapon_LaunchProjectiles;
extern const vxEventDef EV_Weapon_CreateProjectile;
extern const vxEventDef EV_Weapon_EjectBrass;
extern const vxEventDef EV_Weapon_Melee;
extern const vxEventDef EV_Weapon_GetWorldModel;
extern const vxEventDef EV_Weapon_AllowDrop;
extern const vxEventDef EV_Weapon_AutoReload;
extern const vxEventDef EV_Weapon_NetReload;
extern const vxEventDef EV_Weapon_IsInvisible;
extern const vxEventDef EV_Weapon_NetEndReload;
extern const vxEventDef EV_Weapon_ChangeProjectileDef;
extern const vxEventDef EV_Weapon_GetProjectileType;
extern const vxEventDef EV_Weapon_SetZoom;
extern const vxEventDef EV_Weapon_StartWeaponParticle;
extern const vxEventDef EV_Weapon_StopWeaponParticle;
extern const vxEventDef EV_Weapon_StartWeaponLight;
extern const vxEventDef EV_Weapon_StopWeaponLight;
extern const vxEventDef EV_Weapon_StartAutoMelee;
extern const vxEventDef EV_Weapon_StopAutoMelee;
extern const vxEventDef EV_Weapon_StartMeleeBeam;
extern const vxEventDef EV_Weapon_StopMeleeBeam;

// The script's status values.
enum weaponStatus_t {
    WP_READY = 0,
    WP_OUTOFAMMO = 1,
    WP_RELOADING = 2,
    WP_HOLSTERED = 3,
    WP_RISING = 4,
    WP_LOWERING = 5
};

// The sizes of the names kept in the particle and light records, terminator included.
const int WEAPON_EFFECT_NAME_SIZE = 64;
const int WEAPON_PARTICLE_NAME_SIZE = 128;

// A named particle the weapon script starts and stops. The bits share one byte.
struct WeaponParticle {
    enum {
        ACTIVE = 0x80,
        SMOKE = 0x40,
        CONTINUOUS = 0x20,
        HAS_OFFSET = 0x10,
        HAS_DIR = 0x08,
        ON_WORLD_MODEL = 0x04,
        USE_VIEW_DIR = 0x01
    };

    bool Has(uint8_t bit) const { return (bits & bit) != 0; }
    void Set(uint8_t bit, bool on) { bits = static_cast<uint8_t>(on ? bits | bit : bits & ~bit); }

    char name[WEAPON_EFFECT_NAME_SIZE];
    char particleName[WEAPON_PARTICLE_NAME_SIZE];
    int32_t startTime;
    vxVec3 offset;
    vxVec3 dir;
    int joint;  // -1 unless on the world model
    uint8_t bits;
    const vxDeclParticle* particle;  // smoke only
    renderEntity_t renderEntity;     // not smoke
    int32_t modelDefHandle;          // -1 none
};

// A named light the weapon script starts and stops. The bits share one byte.
struct WeaponLight {
    enum { ACTIVE = 0x80, ALWAYS_ON = 0x40, HAS_OFFSET = 0x20, HAS_DIR = 0x10, ON_WORLD_MODEL = 0x08 };

    bool Has(uint8_t bit) const { return (bits & bit) != 0; }
    void Set(uint8_t bit, bool on) { bits = static_cast<uint8_t>(on ? bits | bit : bits & ~bit); }

    char name[WEAPON_EFFECT_NAME_SIZE];
    int32_t startTime;
    int32_t endTime;      // the duration while stopped, the end time while running
    int32_t lightHandle;  // -1 none
    vxVec3 offset;
    vxVec3 dir;
    uint8_t bits;
    int joint;  // -1 unless on the world model
    renderLight_t light;
};

// The material the weapon sprays onto its own model.
const char* const WEAPON_SPLAT_MATERIAL = "textures/decals/weaponsplat";

// The save form of the bits: the memory byte with its bit order reversed.
uint8_t WeaponBitsToSave(uint8_t bits);
uint8_t WeaponBitsFromSave(uint8_t saved);

class vxWeapon : public vxAnimatedEntity {
public:
    CLASS_PROTOTYPE(vxWeapon);

    // The weapon's network events, after the entity base's.
    enum { EVENT_RELOAD = vxEntity::EVENT_MAXEVENTS, EVENT_ENDRELOAD, EVENT_CHANGESKIN, EVENT_MAXEVENTS };

    // Bits of the snapshot's clip field.
    enum { ASYNC_AMMO_CLIP_BITS = 7 };

    vxWeapon();
    ~vxWeapon() override;

    // Init.
    void Spawn();
    void SetOwner(vxPlayer* owner);
    vxPlayer* GetOwner() const { return owner; }
    bool ShowCrosshair() const;
    static void CacheWeapon(const char* weaponName);

    // Save and restore.
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Weapon definition.
    void Clear();
    void LoadWeaponDef(const char* objectname, int ammoinclip);
    void InitWorldModel(const vxDeclEntityDef* def);
    void LoadWeaponEffects();
    const vxDeclEntityDef* GetWeaponDef() const { return weaponDef; }
    const char* GetIcon() const { return icon.c_str(); }

    // Overrides.
    void Think() override;
    void SetModel(const char* modelname) override;
    bool WantsScriptObjectAtSpawn() const override { return false; }
    vxThread* ConstructScriptObject() override;
    void DeconstructScriptObject() override;
    void ClientThink() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    // State control and the per-frame update.
    void SetState(const char* statename, int blendFrames);
    void UpdateScript();
    void PresentWeapon();
    void EnterCinematic();
    void ExitCinematic();
    void NetCatchup();
    void Raise();
    void PutAway();
    void BeginSpecial(bool press);
    void EndSpecial();
    void BeginAttack();
    void EndAttack();
    bool IsReady() const;
    bool IsReloading() const;
    bool IsHolstered() const;
    bool IsLinked() const { return isLinked; }
    int GetStatus() const { return status; }
    const char* GetState() const { return state.c_str(); }
    const char* GetIdealState() const { return idealState.c_str(); }
    void LowerWeapon();
    void RaiseWeapon();
    void HideWeapon();
    void ShowWeapon();
    void HideWorldModel();
    void ShowWorldModel();
    void OwnerDied();
    void WeaponStolen();
    bool CanDrop() const;
    vxEntity* DropItem(const vxVec3& velocity, int activateDelay, int removeDelay);
    void SetPushVelocity(const vxVec3& velocity) { pushVelocity = velocity; }
    void UpdateSkin();

    // Ammunition.
    void AddToClip(int amount);
    void UseAmmo(int amount);
    int AmmoAvailable() const;
    int TotalAmmoCount() const;
    int AmmoInClip() const { return ammoClip; }
    int ClipSize() const { return clipSize; }
    int LowAmmo() const { return lowAmmo; }
    int AmmoRequired() const { return ammoRequired; }
    int GetAmmoType() const { return ammoType; }
    int MaxAmmo() const { return maxAmmo; }
    int GetZoomFov() const { return zoomFov; }
    int GetFrenzy() const { return frenzy; }
    float GetMouseAimOffsetY() const { return mouseAimOffsetY; }
    void ResetAmmoClip() { ammoClip = -1; }
    void GetWeaponAngleOffsets(int* average, float* scale, float* max) const;
    void GetWeaponTimeOffsets(float* time, float* scale) const;

    // Firing and melee.
    bool ChangeProjectileDef(int number);
    bool MeleeAttack();
    void StartAutoMelee(float dmgMult, int trailNum);
    void StopAutoMelee();
    void UpdateMeleeTrail();
    bool SprayDecals(float size);
    void UpdateGUI();
    // The direction and origin offset of projectile index of count by fire mode; random draws
    // come from the generator. False for an unknown mode.
    static bool LaunchDirection(int mode, int index, int count, float spread, const vxMat3& viewAxis,
                                vxRandomGenerator& random, vxVec3& dir, vxVec3& offset);

    // Effects.
    bool GetGlobalJointTransform(int jointHandle, vxVec3& offset, vxMat3& axis);
    void MuzzleFlashLight();
    void AlertMonsters();
    void UpdateNozzleFx();
    void UpdateMuzzleSmoke();
    void UpdateStrikeSmoke();
    void UpdateMuzzleFlash();
    void UpdateWeaponEffects();
    void StopWeaponEffects();

    // The record. The owner, its view and HUD read these; the weapon's own code writes them.
    float mouseAimOffsetY;

    // The script object's booleans; null while unbound.
    int* WEAPON_ATTACK;
    int* WEAPON_RELOAD;
    int* WEAPON_SPECIAL;
    int* WEAPON_SPECIAL_HOLD;
    int* WEAPON_NETRELOAD;
    int* WEAPON_NETENDRELOAD;
    int* WEAPON_NETFIRING;
    int* WEAPON_RAISEWEAPON;
    int* WEAPON_LOWERWEAPON;

    int status;  // weaponStatus_t
    vxThread* thread;
    vxStr state;
    vxStr idealState;
    int animBlendFrames;
    int animDoneTime;
    bool isLinked;

    vxEntityPtr<vxEntity> projectileEnt;  // made by "createProjectile", not launched yet

    vxPlayer* owner;

    // The lower and raise offset move that the owner's view applies.
    int hideTime;
    float hideDistance;
    int hideStartTime;
    float hideStart;
    float hideEnd;
    bool hide;
    bool disabled;

    int frenzy;

    vxVec3 playerViewOrigin;
    vxMat3 playerViewAxis;

    vxVec3 muzzleOrigin;
    vxMat3 muzzleAxis;

    vxVec3 meleeJointOrigin;  // not saved
    vxMat3 meleeJointAxis;    // not saved

    vxEntityPtr<vxEntity> autoMeleeLastHit;
    vxBounds meleeTraceBounds;
    bool autoMeleeActive;
    bool meleeTraceHasWidth;
    float autoMeleeDamageScale;
    int nextMeleeSoundTime;
    vxTrailGenerator* trail;
    int trailNum;
    int trailLowOffset;
    int trailHighOffset;

    vxVec3 pushVelocity;

    const vxDeclEntityDef* weaponDef;
    const vxDeclEntityDef* meleeDef;
    vxDict projectileDict;
    float meleeDistance;
    vxStr meleeDefName;
    vxDict brassDict;
    int brassDelay;
    vxStr icon;

    renderLight_t muzzleFlash;
    int muzzleFlashHandle;
    vxVec3 flashColor;
    int muzzleFlashEnd;
    int flashTime;
    bool lightOn;
    bool silentFire;
    bool allowDrop;
    bool splatSprayed;

    int ammoType;
    int ammoRequired;
    int clipSize;
    int ammoClip;
    int lowAmmo;
    bool powerAmmo;

    bool isFiring;  // the ideal state is "Fire"

    int zoomFov;

    int flashJoint;
    int barrelJoint;
    int ejectJoint;
    int meleeJoint;

    int maxAmmo;
    int fireMode;

    vxHashTable<WeaponParticle> weaponParticles;
    vxHashTable<WeaponLight> weaponLights;

    const vxSoundShader* hum;

    const vxDeclParticle* muzzleSmoke;
    int muzzleSmokeStartTime;
    bool continuousSmoke;
    const vxDeclParticle* strikeSmoke;
    int strikeSmokeStartTime;
    vxVec3 strikePos;
    vxMat3 strikeAxis;
    int nextStrikeFx;

    bool nozzleFx;
    int nozzleFxFade;
    int lastAttack;
    renderLight_t nozzleGlow;
    int nozzleGlowHandle;
    vxVec3 nozzleGlowColor;
    const vxMaterial* nozzleGlowShader;
    float nozzleGlowRadius;

    int weaponAngleOffsetAverages;
    float weaponAngleOffsetScale;
    float weaponAngleOffsetMax;
    float weaponOffsetTime;
    float weaponOffsetScale;

    // Script events; public so that the owner's code and tests can call them as the script does.
    void Event_Clear();
    void Event_GetOwner();
    void Event_NextWeapon();
    void Event_WeaponState(const char* statename, int blendFrames);
    void Event_UseAmmo(int amount);
    void Event_AddToClip(int amount);
    void Event_AmmoInClip();
    void Event_AmmoAvailable();
    void Event_TotalAmmoCount();
    void Event_ClipSize();
    void Event_WeaponOutOfAmmo();
    void Event_WeaponReady();
    void Event_WeaponReloading();
    void Event_WeaponHolstered();
    void Event_WeaponRising();
    void Event_WeaponLowering();
    void Event_Flashlight(int enable);
    void Event_LaunchProjectiles(int num_projectiles, float spread, float fuseOffset, float launchPower,
                                 float dmgPower);
    void Event_CreateProjectile();
    void Event_EjectBrass();
    void Event_Melee();
    void Event_GetWorldModel();
    void Event_AllowDrop(int allow);
    void Event_AutoReload();
    void Event_NetReload();
    void Event_IsInvisible();
    void Event_NetEndReload();
    void Event_ChangeProjectileDef(int number);
    void Event_GetProjectileType();
    void Event_SetZoom(int status);
    void Event_StartWeaponParticle(const char* name);
    void Event_StopWeaponParticle(const char* name);
    void Event_StartWeaponLight(const char* name);
    void Event_StopWeaponLight(const char* name);
    void Event_StopAutoMelee();
    void Event_PlayAnim(int channel, const char* animname);
    void Event_PlayCycle(int channel, const char* animname);
    void Event_AnimDone(int channel, int blendFrames);
    void Event_SetBlendFrames(int channel, int blendFrames);
    void Event_GetBlendFrames(int channel);
    void Event_SetSkin(const char* skinname);
    void Event_SetLightParm(int parmnum, float value);
    void Event_SetLightParms(float parm0, float parm1, float parm2, float parm3);
    void Event_GetLightParm(int parmnum);

private:
    // Binds the nine booleans; a missing one is fatal.
    void LinkScriptVariables();
    void ClearScriptVariables();
    // Frees the render entities and lights of the particle and light records and empties both.
    void FreeEffects();
    // A saved joint handle, checked against the weapon model.
    void ReadJointHandle(vxRestoreGame* savefile, int& joint);
    // The lower and raise moves continue from the current offset when one is under way.
    int OffsetMoveStartTime() const;

    // Effects (WeaponEffects.cpp): the flash placed and lit, one flashlight probe, one active
    // particle or light placed.
    void LightFlashAtJoint();
    void FlashlightProbe(const vxVec3& start, const vxVec3& end);
    void UpdateParticleEffect(WeaponParticle* part);
    void UpdateLightEffect(WeaponLight* light);
    // Firing (WeaponFiring.cpp): the shot's ammunition, the error of a bad definition after the
    // ammunition went back, the owner's fire feedback and the parts of a melee hit.
    bool TakeShotAmmo(float& damagePower);
    void RefundShotAndRaise(int savedClip, int savedAmmo, vxEntity* spawned, const char* message);
    void OwnerFired();
    void MeleeDebugDisplay(const vxVec3& start, const vxVec3& end, const vxEntity* hit) const;
    bool MeleeStrikeEffects(vxEntity* ent, const vxTraceResult& tr, const vxVec3& impulse, vxStr& sound);
    void PlayMeleeSound(const char* sound, bool damaged);
    // Events (WeaponEvents.cpp): playAnim and playCycle.
    void PlayEventAnim(int channel, const char* animname, bool cycle);
    // Network (WeaponNetwork.cpp): the skin of event 4's number.
    const vxDeclSkin* SkinFromServer(int wireIndex) const;
};

#endif
