// The weapon's construction, clearing, spawning and ownership, its model and the small answers
// the owner asks of it. Definitions are in WeaponDef.cpp, the script state machine and the
// per-frame update in WeaponState.cpp, the save-game form in WeaponSave.cpp.
#include "game/player/Weapon.h"

#include <cstring>

#include "game/player/Player.h"

vxWeapon::vxWeapon() : weaponParticles(256), weaponLights(256) {
    WEAPON_ATTACK = nullptr;
    WEAPON_RELOAD = nullptr;
    WEAPON_SPECIAL = nullptr;
    WEAPON_SPECIAL_HOLD = nullptr;
    WEAPON_NETRELOAD = nullptr;
    WEAPON_NETENDRELOAD = nullptr;
    WEAPON_NETFIRING = nullptr;
    WEAPON_RAISEWEAPON = nullptr;
    WEAPON_LOWERWEAPON = nullptr;
    owner = nullptr;
    weaponDef = nullptr;
    meleeDef = nullptr;
    thread = nullptr;
    trail = nullptr;
    memset(&muzzleFlash, 0, sizeof(muzzleFlash));
    memset(&nozzleGlow, 0, sizeof(nozzleGlow));
    muzzleFlashHandle = -1;
    nozzleGlowHandle = -1;
    flashColor.Zero();
    muzzleFlashEnd = 0;
    brassDelay = 0;
    frenzy = 2;
    allowDrop = true;
    maxAmmo = 0;
    fireMode = 0;
    Clear();
    entityFlags.networkSync = true;
}

vxWeapon::~vxWeapon() { Clear(); }

void vxWeapon::Spawn() {}

void vxWeapon::SetOwner(vxPlayer* newOwner) {
    owner = newOwner;
    vxStr weaponName;
    vxStr::Format(weaponName, "%s_weapon", owner ? owner->Name() : "");
    SetName(weaponName.c_str());
}

void vxWeapon::Clear() {
    ClearScriptVariables();
    status = WP_HOLSTERED;
    state = "";
    idealState = "";
    animBlendFrames = 0;
    animDoneTime = 0;
    isLinked = false;
    projectileEnt = nullptr;
    hideTime = 300;
    hideDistance = -15.0f;
    hideStartTime = gameLocal ? gameLocal->time - hideTime : -hideTime;
    hideStart = 0.0f;
    hideEnd = 0.0f;
    hide = false;
    disabled = false;
    mouseAimOffsetY = 0.0f;
    playerViewOrigin.Zero();
    playerViewAxis.Identity();
    muzzleOrigin.Zero();
    muzzleAxis.Identity();
    meleeJointOrigin.Zero();
    meleeJointAxis.Identity();
    autoMeleeLastHit = nullptr;
    meleeTraceBounds.Zero();
    autoMeleeActive = false;
    meleeTraceHasWidth = false;
    autoMeleeDamageScale = 1.0f;
    nextMeleeSoundTime = 0;
    trailNum = -1;
    trailLowOffset = 0;
    trailHighOffset = 0;
    pushVelocity.Zero();
    weaponDef = nullptr;
    meleeDef = nullptr;
    projectileDict.Clear();
    meleeDistance = 0.0f;
    meleeDefName = "";
    brassDict.Clear();
    brassDelay = 0;
    icon = "";
    flashColor.Zero();
    muzzleFlashEnd = 0;
    flashTime = 250;
    lightOn = false;
    silentFire = false;
    splatSprayed = false;
    ammoType = 0;
    ammoRequired = 0;
    clipSize = 0;
    ammoClip = 0;
    lowAmmo = 0;
    powerAmmo = false;
    isFiring = false;
    zoomFov = 90;
    flashJoint = -1;
    barrelJoint = -1;
    ejectJoint = -1;
    meleeJoint = -1;
    weaponParticles.Clear();
    weaponLights.Clear();
    hum = nullptr;
    muzzleSmoke = nullptr;
    muzzleSmokeStartTime = 0;
    continuousSmoke = false;
    strikeSmoke = nullptr;
    strikeSmokeStartTime = 0;
    strikePos.Zero();
    strikeAxis.Identity();
    nextStrikeFx = 0;
    nozzleFx = false;
    nozzleFxFade = 1500;
    lastAttack = 0;
    nozzleGlowColor.Zero();
    nozzleGlowShader = nullptr;
    nozzleGlowRadius = 10.0f;
    weaponAngleOffsetAverages = 0;
    weaponAngleOffsetScale = 0.0f;
    weaponAngleOffsetMax = 0.0f;
    weaponOffsetTime = 0.0f;
    weaponOffsetScale = 0.0f;
}

void vxWeapon::ClearScriptVariables() {
    WEAPON_ATTACK = nullptr;
    WEAPON_RELOAD = nullptr;
    WEAPON_SPECIAL = nullptr;
    WEAPON_SPECIAL_HOLD = nullptr;
    WEAPON_NETRELOAD = nullptr;
    WEAPON_NETENDRELOAD = nullptr;
    WEAPON_NETFIRING = nullptr;
    WEAPON_RAISEWEAPON = nullptr;
    WEAPON_LOWERWEAPON = nullptr;
}

void vxWeapon::SetModel(const char* modelname) { vxAnimatedEntity::SetModel(modelname); }

void vxWeapon::Think() {}

vxThread* vxWeapon::ConstructScriptObject() { return thread; }

void vxWeapon::DeconstructScriptObject() {}

bool vxWeapon::ShowCrosshair() const { return true; }

bool vxWeapon::CanDrop() const { return false; }

vxEntity* vxWeapon::DropItem(const vxVec3&, int, int) { return nullptr; }
