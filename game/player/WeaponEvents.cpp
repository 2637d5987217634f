// The weapon's script events: their definitions, the class's callback table and the handlers of
// the status, ammunition, animation, owner and network-reload events.
#include "game/player/Weapon.h"

#include "game/anim/Anim.h"
#include "game/player/Player.h"
#include "game/player/PlayerInventory.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptThread.h"

// Scripts reach the weapon through named events: a definition gives the name and argument letters,
// the class table ties it to a handler, and the handler acts on the weapon or its owner or answers
// through vxThread. Status handlers record the weapon's stage, and those for raising and lowering
// also clear a request in the script's variables. Animation handlers share animBlendFrames and
// animDoneTime: a blend is set first, the next animation uses it up, and animDone later compares
// the end time with the clock. The network reload handlers send their events from the server.
const vxEventDef EV_Weapon_Clear("<clear>");
// The second argument lists the parameter letters and the third is the return letter: d is an int,
// f a float, s a string and e an entity. A null list means no parameters.
const vxEventDef EV_Weapon_GetOwner("getOwner", nullptr, 'e');
const vxEventDef EV_Weapon_Next("nextWeapon");
const vxEventDef EV_Weapon_State("weaponState", "sd");
const vxEventDef EV_Weapon_UseAmmo("useAmmo", "d");
const vxEventDef EV_Weapon_AddToClip("addToClip", "d");
// Counts are declared as f although the weapon works with whole numbers, so the handlers cast
// before they return.
const vxEventDef EV_Weapon_AmmoInClip("ammoInClip", nullptr, 'f');
const vxEventDef EV_Weapon_AmmoAvailable("ammoAvailable", nullptr, 'f');
const vxEventDef EV_Weapon_TotalAmmoCount("totalAmmoCount", nullptr, 'f');
const vxEventDef EV_Weapon_ClipSize("clipSize", nullptr, 'f');
const vxEventDef EV_Weapon_WeaponOutOfAmmo("weaponOutOfAmmo");
const vxEventDef EV_Weapon_WeaponReady("weaponReady");
const vxEventDef EV_Weapon_WeaponReloading("weaponReloading");
const vxEventDef EV_Weapon_WeaponHolstered("weaponHolstered");
const vxEventDef EV_Weapon_WeaponRising("weaponRising");
const vxEventDef EV_Weapon_WeaponLowering("weaponLowering");
const vxEventDef EV_Weapon_Flashlight("flashlight", "d");
const vxEventDef EV_Weapon_LaunchProjectiles("launchProjectiles", "dffff");
const vxEventDef EV_Weapon_CreateProjectile("createProjectile", nullptr, 'e');
const vxEventDef EV_Weapon_EjectBrass("ejectBrass");
const vxEventDef EV_Weapon_Melee("melee", nullptr, 'd');
const vxEventDef EV_Weapon_GetWorldModel("getWorldModel", nullptr, 'e');
const vxEventDef EV_Weapon_AllowDrop("allowDrop", "d");
const vxEventDef EV_Weapon_AutoReload("autoReload", nullptr, 'f');
const vxEventDef EV_Weapon_NetReload("netReload");
const vxEventDef EV_Weapon_IsInvisible("isInvisible", nullptr, 'f');
const vxEventDef EV_Weapon_NetEndReload("netEndReload");
const vxEventDef EV_Weapon_ChangeProjectileDef("changeProjectileDef", "d", 'f');
const vxEventDef EV_Weapon_GetProjectileType("getProjectileType", nullptr, 'f');
const vxEventDef EV_Weapon_SetZoom("setZoom", "d");
const vxEventDef EV_Weapon_StartWeaponParticle("startWeaponParticle", "s");
const vxEventDef EV_Weapon_StopWeaponParticle("stopWeaponParticle", "s");
const vxEventDef EV_Weapon_StartWeaponLight("startWeaponLight", "s");
const vxEventDef EV_Weapon_StopWeaponLight("stopWeaponLight", "s");
const vxEventDef EV_Weapon_StartAutoMelee("startAutoMelee", "fd");
const vxEventDef EV_Weapon_StopAutoMelee("stopAutoMelee");
const vxEventDef EV_Weapon_StartMeleeBeam("startMeleeBeam", "d");
const vxEventDef EV_Weapon_StopMeleeBeam("stopMeleeBeam");

// The entity classes' events the weapon answers itself; same names and forms as theirs.
static const vxEventDef EV_Weapon_PlayAnim("playAnim", "ds", 'd');
static const vxEventDef EV_Weapon_PlayCycle("playCycle", "ds", 'd');
static const vxEventDef EV_Weapon_AnimDone("animDone", "dd", 'd');
static const vxEventDef EV_Weapon_SetBlendFrames("setBlendFrames", "dd");
static const vxEventDef EV_Weapon_GetBlendFrames("getBlendFrames", "d", 'd');
static const vxEventDef EV_Weapon_SetSkin("setSkin", "s");
static const vxEventDef EV_Weapon_SetLightParm("setLightParm", "df");
static const vxEventDef EV_Weapon_SetLightParms("setLightParms", "ffff");
static const vxEventDef EV_Weapon_GetLightParm("getLightParm", "d", 'f');

// A handler's parameters have to match its event's letters in number, order and type: the "df" of
// setLightParm arrives at Event_SetLightParm(int, float). Events without a row here are left to
// the base class, vxAnimatedEntity.
CLASS_DECLARATION(vxAnimatedEntity, vxWeapon)
EVENT(EV_Weapon_Clear, vxWeapon::Event_Clear)
EVENT(EV_Weapon_GetOwner, vxWeapon::Event_GetOwner)
EVENT(EV_Weapon_Next, vxWeapon::Event_NextWeapon)
EVENT(EV_Weapon_State, vxWeapon::Event_WeaponState)
EVENT(EV_Weapon_UseAmmo, vxWeapon::Event_UseAmmo)
EVENT(EV_Weapon_AddToClip, vxWeapon::Event_AddToClip)
EVENT(EV_Weapon_AmmoInClip, vxWeapon::Event_AmmoInClip)
EVENT(EV_Weapon_AmmoAvailable, vxWeapon::Event_AmmoAvailable)
EVENT(EV_Weapon_TotalAmmoCount, vxWeapon::Event_TotalAmmoCount)
EVENT(EV_Weapon_ClipSize, vxWeapon::Event_ClipSize)
EVENT(EV_Weapon_WeaponOutOfAmmo, vxWeapon::Event_WeaponOutOfAmmo)
EVENT(EV_Weapon_WeaponReady, vxWeapon::Event_WeaponReady)
EVENT(EV_Weapon_WeaponReloading, vxWeapon::Event_WeaponReloading)
EVENT(EV_Weapon_WeaponHolstered, vxWeapon::Event_WeaponHolstered)
EVENT(EV_Weapon_WeaponRising, vxWeapon::Event_WeaponRising)
EVENT(EV_Weapon_WeaponLowering, vxWeapon::Event_WeaponLowering)
EVENT(EV_Weapon_Flashlight, vxWeapon::Event_Flashlight)
EVENT(EV_Weapon_LaunchProjectiles, vxWeapon::Event_LaunchProjectiles)
EVENT(EV_Weapon_CreateProjectile, vxWeapon::Event_CreateProjectile)
EVENT(EV_Weapon_EjectBrass, vxWeapon::Event_EjectBrass)
EVENT(EV_Weapon_Melee, vxWeapon::Event_Melee)
EVENT(EV_Weapon_GetWorldModel, vxWeapon::Event_GetWorldModel)
EVENT(EV_Weapon_AllowDrop, vxWeapon::Event_AllowDrop)
EVENT(EV_Weapon_AutoReload, vxWeapon::Event_AutoReload)
EVENT(EV_Weapon_NetReload, vxWeapon::Event_NetReload)
EVENT(EV_Weapon_IsInvisible, vxWeapon::Event_IsInvisible)
EVENT(EV_Weapon_NetEndReload, vxWeapon::Event_NetEndReload)
EVENT(EV_Weapon_ChangeProjectileDef, vxWeapon::Event_ChangeProjectileDef)
EVENT(EV_Weapon_GetProjectileType, vxWeapon::Event_GetProjectileType)
EVENT(EV_Weapon_SetZoom, vxWeapon::Event_SetZoom)
EVENT(EV_Weapon_StartWeaponParticle, vxWeapon::Event_StartWeaponParticle)
EVENT(EV_Weapon_StopWeaponParticle, vxWeapon::Event_StopWeaponParticle)
EVENT(EV_Weapon_StartWeaponLight, vxWeapon::Event_StartWeaponLight)
EVENT(EV_Weapon_StopWeaponLight, vxWeapon::Event_StopWeaponLight)
EVENT(EV_Weapon_StartAutoMelee, vxWeapon::StartAutoMelee)
EVENT(EV_Weapon_StopAutoMelee, vxWeapon::Event_StopAutoMelee)
EVENT(EV_Weapon_PlayAnim, vxWeapon::Event_PlayAnim)
EVENT(EV_Weapon_PlayCycle, vxWeapon::Event_PlayCycle)
EVENT(EV_Weapon_AnimDone, vxWeapon::Event_AnimDone)
EVENT(EV_Weapon_SetBlendFrames, vxWeapon::Event_SetBlendFrames)
EVENT(EV_Weapon_GetBlendFrames, vxWeapon::Event_GetBlendFrames)
EVENT(EV_Weapon_SetSkin, vxWeapon::Event_SetSkin)
EVENT(EV_Weapon_SetLightParm, vxWeapon::Event_SetLightParm)
EVENT(EV_Weapon_SetLightParms, vxWeapon::Event_SetLightParms)
EVENT(EV_Weapon_GetLightParm, vxWeapon::Event_GetLightParm)
END_CLASS

namespace {

const int SND_CHANNEL_HUM = 3;

// A status event clears one of the script's requests, when the variables are linked and bound.
void ClearRequest(bool linked, int* var) {
    // Writes into the script's own variable, so the script sees the request gone at its next read.
    if (linked && var) {
        *var = false;
    }
}

}  // namespace

void vxWeapon::Event_Clear() { Clear(); }

void vxWeapon::Event_GetOwner() { vxThread::ReturnEntity(owner); }

void vxWeapon::Event_NextWeapon() {
    if (owner) {
        owner->NextWeapon();
    }
}

void vxWeapon::Event_WeaponState(const char* statename, int blendFrames) {
    // An unknown state is an error rather than a warning, and the test comes before anything is
    // changed.
    if (!scriptObject.GetFunction(statename)) {
        gameLocal->RaiseError("Can't find function '%s' in object '%s'", statename, scriptObject.GetTypeName());
    }
    idealState = statename;
    // The whole name is compared, ignoring case: "fire" counts as firing, "FireAlt" does not.
    isFiring = vxStr::CompareNoCase(statename, "Fire") == 0;
    // Kept for the next animation started; PlayEventAnim uses it and sets it back to 0.
    animBlendFrames = blendFrames;
    // The new state starts at the next UpdateScript.
    if (thread) {
        // Ends the interpreter's current run, so the old state's code does not go on after this
        // call.
        thread->GetInterpreter().doneProcessing = true;
    }
}

void vxWeapon::Event_UseAmmo(int amount) { UseAmmo(amount); }

void vxWeapon::Event_AddToClip(int amount) { AddToClip(amount); }

void vxWeapon::Event_AmmoInClip() { vxThread::ReturnFloat(static_cast<float>(ammoClip)); }

void vxWeapon::Event_AmmoAvailable() { vxThread::ReturnFloat(static_cast<float>(AmmoAvailable())); }

void vxWeapon::Event_TotalAmmoCount() { vxThread::ReturnFloat(static_cast<float>(TotalAmmoCount())); }

void vxWeapon::Event_ClipSize() { vxThread::ReturnFloat(static_cast<float>(clipSize)); }

void vxWeapon::Event_WeaponOutOfAmmo() {
    status = WP_OUTOFAMMO;
    ClearRequest(isLinked, WEAPON_RAISEWEAPON);
}

void vxWeapon::Event_WeaponReady() {
    status = WP_READY;
    ClearRequest(isLinked, WEAPON_RAISEWEAPON);
    if (hum) {
        StartSoundShader(hum, SND_CHANNEL_HUM, 0, false, nullptr);
    }
}

void vxWeapon::Event_WeaponReloading() { status = WP_RELOADING; }

void vxWeapon::Event_WeaponHolstered() {
    status = WP_HOLSTERED;
    ClearRequest(isLinked, WEAPON_LOWERWEAPON);
}

void vxWeapon::Event_WeaponRising() {
    status = WP_RISING;
    // It is the opposite request that goes here: a lowering asked for earlier must not outlive the
    // start of a raise. The raise request stays set until the ready, out-of-ammo or lowering event
    // clears it.
    ClearRequest(isLinked, WEAPON_LOWERWEAPON);
    if (owner) {
        owner->OnWeaponRaising();
    }
}

void vxWeapon::Event_WeaponLowering() {
    status = WP_LOWERING;
    // The mirror of rising: the raise request goes, and the lower request stays until the
    // holstered or rising event clears it.
    ClearRequest(isLinked, WEAPON_RAISEWEAPON);
    if (owner) {
        owner->OnWeaponLowering();
    }
}

void vxWeapon::Event_Melee() {
    // A running auto-melee attack does the hitting itself.
    if (autoMeleeActive) {
        // The event is declared to return an int, so this path answers too, with 0 for no hit.
        vxThread::ReturnInt(0);
        return;
    }
    vxThread::ReturnInt(MeleeAttack() ? 1 : 0);
}

// The weapon is its own world model.
void vxWeapon::Event_GetWorldModel() { vxThread::ReturnEntity(this); }

void vxWeapon::Event_AllowDrop(int allow) { allowDrop = allow != 0; }

void vxWeapon::Event_AutoReload() {
    // On a client, or without an owner, the answer is 0 and the user info is not consulted.
    if (gameLocal->isClient || !owner) {
        vxThread::ReturnFloat(0.0f);
        return;
    }
    const vxDict* info = gameLocal->GetClientUserInfo(owner->entityNumber);
    vxThread::ReturnFloat(info && info->GetBool("ui_autoReload", "0") ? 1.0f : 0.0f);
}

void vxWeapon::Event_NetReload() {
    // Only the server sends, so a script that calls this on another machine has no effect there.
    if (gameLocal->isServer) {
        ServerSendEvent(EVENT_RELOAD, nullptr, false, -1);
    }
}

void vxWeapon::Event_IsInvisible() {
    vxThread::ReturnFloat(owner && owner->PowerUpActive(POWERUP_INVISIBILITY) ? 1.0f : 0.0f);
}

void vxWeapon::Event_NetEndReload() {
    if (gameLocal->isServer) {
        ServerSendEvent(EVENT_ENDRELOAD, nullptr, false, -1);
    }
}

void vxWeapon::Event_ChangeProjectileDef(int number) {
    // The bounds are tested before the array is indexed. Asking for the variant already in use
    // succeeds here, even while a projectile is prepared.
    if (owner && owner->currentWeapon >= 0 && owner->currentWeapon < MAX_WEAPONS &&
        owner->projectileVariants[owner->currentWeapon] == number) {
        vxThread::ReturnFloat(1.0f);
        return;
    }
    // A prepared projectile was made from the current variant's definition.
    if (projectileEnt.GetEntity()) {
        gameLocal->Print("Projectile Entity exists \n ");
        vxThread::ReturnFloat(0.0f);
        return;
    }
    vxThread::ReturnFloat(ChangeProjectileDef(number) ? 1.0f : 0.0f);
}

void vxWeapon::Event_GetProjectileType() {
    // Variant 0 is the answer without an owner or with a weapon index outside 0 to MAX_WEAPONS -
    // 1.
    int variant = 0;
    if (owner && owner->currentWeapon >= 0 && owner->currentWeapon < MAX_WEAPONS) {
        variant = owner->projectileVariants[owner->currentWeapon];
    }
    vxThread::ReturnFloat(static_cast<float>(variant));
}

void vxWeapon::Event_SetZoom(int on) {
    if (owner) {
        owner->weaponZoom = on != 0;
    }
}

void vxWeapon::Event_StopAutoMelee() { StopAutoMelee(); }

// The shared body of playAnim and playCycle. It looks the animation up by name, starts it with the
// pending blend and records its end time for Event_AnimDone.
void vxWeapon::PlayEventAnim(int channel, const char* animname, bool cycle) {
    const int anim = animator.GetAnim(animname);
    const int blendTime = FRAME2MS(animBlendFrames);
    if (!anim) {
        gameLocal->PrintWarning("missing '%s' animation on '%s' (%s)", animname, Name(), EntityDefName());
        animator.Clear(channel, gameLocal->time, blendTime);
        // With 0 as the end time, Event_AnimDone reports done at once, so a script waiting for the
        // animation does not hang.
        animDoneTime = 0;
    } else {
        // A nonzero influence level on the owner leaves the weapon's visibility as it is;
        // otherwise starting an animation shows the weapon.
        if (!owner || !owner->influenceLevel) {
            Show();
        }
        if (cycle) {
            animator.CycleAnim(channel, anim, gameLocal->time, blendTime);
        } else {
            animator.PlayAnim(channel, anim, gameLocal->time, blendTime);
        }
        // Read after the start, so that it is the new animation's end. This one field serves every
        // channel, so a later start on another channel replaces it.
        animDoneTime = animator.CurrentAnim(channel)->EndTime();
    }
    // The blend applies to one anim only.
    animBlendFrames = 0;
    // 0 is returned for a found and an unknown animation alike, so the result does not tell them
    // apart.
    vxThread::ReturnInt(0);
}

void vxWeapon::Event_PlayAnim(int channel, const char* animname) { PlayEventAnim(channel, animname, false); }

void vxWeapon::Event_PlayCycle(int channel, const char* animname) { PlayEventAnim(channel, animname, true); }

// The channel is not consulted: the last anim started tells.
void vxWeapon::Event_AnimDone(int, int blendFrames) {
    // Reports done early by the blend length, which leaves time to blend into the next animation:
    // with an end of 5000 and a blend of 200 ms it returns 1 from 4800 on.
    vxThread::ReturnInt(animDoneTime - FRAME2MS(blendFrames) <= gameLocal->time ? 1 : 0);
}

// The channel is ignored: one value serves the next animation on any channel and replaces the
// blend given by weaponState.
void vxWeapon::Event_SetBlendFrames(int, int blendFrames) { animBlendFrames = blendFrames; }

void vxWeapon::Event_GetBlendFrames(int) { vxThread::ReturnInt(animBlendFrames); }
