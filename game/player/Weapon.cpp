// The weapon's construction, clearing, spawning and ownership, its model and the small answers
// the owner asks of it. Definitions are in WeaponDef.cpp, the script state machine and the
// per-frame update in WeaponState.cpp, the save-game form in WeaponSave.cpp.
#include "game/player/Weapon.h"

#include <cstring>

#include "framework/decls/DeclEntityDef.h"
#include "game/items/Item.h"
#include "game/items/TrailManager.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"

namespace {

// Sets up, resets and tears down a weapon entity that is reused for one definition after another.
// Clear is the common reset, called by both constructor and destructor, and it returns script,
// render, sound and effect resources before restoring defaults. Spawn creates the script thread
// and the trail, which outlive each Clear and are released in the destructor. SetModel and
// ConstructScriptObject then fill the cleared entity, and the owning player drives it from its own
// update.
const int SND_CHANNEL_BODY = 3;
const int SND_CHANNEL_ITEM = 5;

}  // namespace

// Clear reads the owner, thread, trail and light handles to decide what to release, so these get
// harmless values before it is called.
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
    // -1 means no light. Zero would pass Clear's test and free a light this weapon never created.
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

vxWeapon::~vxWeapon() {
    // A map's end deletes the players before their weapons: the owner may be gone already.
    owner = nullptr;
    // Must run while the thread still exists, because Clear may use it to run the script object's
    // destructor.
    Clear();
    if (thread) {
        thread->EndThread();
        delete thread;
        thread = nullptr;
    }
    // Clear has already disabled a running trail; here it goes back to its manager, if that still
    // exists.
    if (trail && gameLocal && gameLocal->trailManager) {
        gameLocal->trailManager->FreeTrail(trail);
    }
    trail = nullptr;
}

void vxWeapon::Spawn() {
    // The weapon runs its own thread: the owner's frame drives it, and the weapon deletes it.
    thread = new vxThread();
    thread->ManualDelete();
    thread->TakeManualControl();
    // An existing trail is kept, so the weapon holds at most one.
    if (!trail && gameLocal->trailManager) {
        trail = gameLocal->trailManager->AllocateTrail();
    }
}

// An owner named "player1" gives the name "player1_weapon"; a null owner gives "_weapon". The
// owner's listener id is copied into soundRef by Clear, not here.
void vxWeapon::SetOwner(vxPlayer* newOwner) {
    owner = newOwner;
    vxStr weaponName;
    vxStr::Format(weaponName, "%s_weapon", owner ? owner->Name() : "");
    SetName(weaponName.c_str());
}

// Safe to repeat: each handle is reset after release, so a second call frees nothing twice. The
// order matters at the start, where the script destructor runs before the script object is freed
// and the WEAPON_ pointers are nulled.
void vxWeapon::Clear() {
    CancelEvents(&EV_Weapon_Clear);
    DeconstructScriptObject();
    scriptObject.Free();
    ClearScriptVariables();

    if (gameRenderWorld) {
        if (muzzleFlashHandle != -1) {
            gameRenderWorld->FreeLightDef(muzzleFlashHandle);
        }
        if (nozzleGlowHandle != -1) {
            gameRenderWorld->FreeLightDef(nozzleGlowHandle);
        }
    }
    // Reset even without a render world, so a stale handle can't be freed later in another one.
    muzzleFlashHandle = -1;
    nozzleGlowHandle = -1;

    FreeModelDef();
    memset(static_cast<void*>(&renderEntity), 0, sizeof(renderEntity));
    // The memset left an all-zero axis, which would collapse the model, so the identity is put
    // back.
    renderEntity.axis.Identity();
    renderEntity.entityNum = entityNumber;
    for (int i = 0; i < 4; i++) {
        renderEntity.shaderParms[i] = 1.0f;
    }
    FreeSoundEmitter(true);
    memset(static_cast<void*>(&soundRef), 0, sizeof(soundRef));
    soundRef.diversity = -1.0f;
    if (owner) {
        soundRef.listenerId = owner->GetListenerId();
    }

    // The copied sound keys go with the definition they came from.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("snd_"); kv; kv = spawnArgs.MatchPrefix("snd_")) {
        // Deleting removes the pair kv points to, so the loop searches from the start again
        // instead of continuing from kv.
        spawnArgs.Delete(kv->GetKey().c_str());
    }

    status = WP_HOLSTERED;
    state = "";
    idealState = "";
    animBlendFrames = 0;
    animDoneTime = 0;
    isLinked = false;
    projectileEnt = nullptr;
    hideTime = 300;
    hideDistance = -15.0f;
    // Places the start one full hideTime in the past, so no hide movement is in progress: at time
    // 5000 it is 4700, and the 300 have already elapsed.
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
    // With no definition, CanDrop answers false and DropItem returns null.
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
    FreeEffects();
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

    animator.ClearAllChannels(gameLocal ? gameLocal->time : 0, 0);
    animator.FreeData();
    renderEntity.hModel = nullptr;
    renderEntity.numJoints = 0;
    // SetModel took this joint list from the animator, so the pointer must not outlive FreeData.
    renderEntity.joints = nullptr;

    // The trail is only switched off; it stays allocated for the next definition.
    if (trail && trail->IsRunning()) {
        trail->Disable();
    }
}

// Releases render resources first and empties the tables afterwards, because the handles are
// stored in the table entries.
void vxWeapon::FreeEffects() {
    for (int i = 0; i < weaponParticles.Num(); i++) {
        WeaponParticle* part = weaponParticles.GetIndex(i);
        // A model is freed only for an active entry that isn't smoke and has a valid handle; the
        // handle is reset for every entry.
        if (part->Has(WeaponParticle::ACTIVE) && !part->Has(WeaponParticle::SMOKE) && part->modelDefHandle >= 0 &&
            gameRenderWorld) {
            gameRenderWorld->FreeEntityDef(part->modelDefHandle);
        }
        part->modelDefHandle = -1;
    }
    weaponParticles.Clear();
    for (int i = 0; i < weaponLights.Num(); i++) {
        WeaponLight* light = weaponLights.GetIndex(i);
        if (light->lightHandle != -1 && gameRenderWorld) {
            gameRenderWorld->FreeLightDef(light->lightHandle);
        }
        light->lightHandle = -1;
    }
    weaponLights.Clear();
}

// Null pointers make flag writes through SetScriptBool do nothing until the variables are linked
// again.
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

// Fills the render entity from the animator. An unknown model leaves it with no skin, callback or
// joints, and in both cases the weapon ends up hidden.
void vxWeapon::SetModel(const char* modelname) {
    if (modelDefHandle >= 0 && gameRenderWorld) {
        // Decals belong to the old model's render definition, so they are removed before the model
        // changes.
        gameRenderWorld->RemoveDecals(modelDefHandle);
    }
    renderEntity.hModel = animator.SetModel(modelname);
    if (renderEntity.hModel) {
        // ModelDef is dereferenced only in this branch, after SetModel has produced a model.
        renderEntity.customSkin = animator.ModelDef()->DefaultSkin();
        animator.GetJointList(renderEntity.numJoints, renderEntity.joints);
    } else {
        renderEntity.customSkin = nullptr;
        renderEntity.callback = nullptr;
        renderEntity.numJoints = 0;
        renderEntity.joints = nullptr;
    }
    // The state events and ShowWeapon show it again.
    Hide();
}

// The owner drives the weapon through PresentWeapon.
void vxWeapon::Think() {}

// Restarts the weapon's thread on the constructor and runs it at once. Returns null if Spawn
// hasn't created the thread yet.
vxThread* vxWeapon::ConstructScriptObject() {
    if (!thread) {
        return nullptr;
    }
    thread->EndThread();
    const vxScriptFunction* constructor = scriptObject.GetConstructor();
    if (!constructor) {
        gameLocal->RaiseError("Missing constructor on '%s' for weapon", scriptObject.GetTypeName());
    }
    // Clearing comes before the constructor runs; afterwards it would wipe the values the
    // constructor had just set.
    scriptObject.ClearObject();
    thread->CallFunction(this, constructor, true);
    thread->Execute();
    return thread;
}

// Does nothing before Spawn, which covers the Clear in the C++ constructor, and runs no script
// during map shutdown.
void vxWeapon::DeconstructScriptObject() {
    if (!thread || !gameLocal || gameLocal->GameState() == GAME_STATE_MAP_SHUTDOWN) {
        return;
    }
    // Ends whatever state function was running, so the destructor starts on an idle thread.
    thread->EndThread();
    if (!scriptObject.HasObject()) {
        return;
    }
    if (const vxScriptFunction* destructor = scriptObject.GetDestructor()) {
        thread->CallFunction(this, destructor, true);
        thread->Execute();
        // Ends the destructor's call as well, so nothing is left on the thread when the object's
        // data is cleared.
        thread->EndThread();
    }
    scriptObject.ClearObject();
}

bool vxWeapon::ShowCrosshair() const {
    // Hidden while the weapon comes up, goes down or is put away.
    return status != WP_RISING && status != WP_LOWERING && status != WP_HOLSTERED;
}

// Looks only at the definition. DropItem also requires allowDrop, so it can return null even when
// this is true.
bool vxWeapon::CanDrop() const { return weaponDef && weaponDef->keyValues.GetString("def_dropItem", "")[0] != '\0'; }

// Spawns a separate item at the weapon's position and orientation; the weapon entity keeps its
// definition and stays with the owner. Null means nothing was dropped.
vxEntity* vxWeapon::DropItem(const vxVec3& velocity, int activateDelay, int removeDelay) {
    if (!weaponDef || !allowDrop) {
        return nullptr;
    }
    const char* classname = weaponDef->keyValues.GetString("def_dropItem", "");
    if (!classname[0]) {
        return nullptr;
    }
    // Both channels are silenced only once a drop is certain to be attempted, so a refused drop
    // leaves the weapon's sounds playing.
    StopSound(SND_CHANNEL_BODY, true);
    StopSound(SND_CHANNEL_ITEM, true);
    return vxItem::SpawnDroppedItem(classname, PhysicsObject()->GetOrigin(), PhysicsObject()->GetAxis(), velocity,
                                    activateDelay, removeDelay, true);
}
