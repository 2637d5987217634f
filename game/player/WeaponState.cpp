// The weapon's script state machine and per-frame update: states and the thread, attacks, the
// lower and raise offset move, hiding, the owner's death, theft, cinematics and ammunition.
#include "game/SysCvar.h"
#include "game/gamesys/SaturatingInt.h"
#include "game/items/TrailManager.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptThread.h"

namespace {

const int SND_CHANNEL_ANY = 0;
const int SND_CHANNEL_HUM = 3;

// State changes one UpdateScript allows: a script that asks a new state on every run stops here
// until the next frame.
const int MAX_SCRIPT_STATE_CHANGES = 10;

void SetScriptBool(int* var, bool value) {
    if (var) {
        *var = value;
    }
}

}  // namespace

void vxWeapon::SetState(const char* statename, int blendFrames) {
    const vxScriptFunction* func = scriptObject.GetFunction(statename);
    if (!func) {
        gameLocal->RaiseError("Can't find function '%s' in object '%s'", statename, scriptObject.GetTypeName());
    }
    thread->CallFunction(this, func, true);
    state = statename;
    animBlendFrames = blendFrames;
    if (g_debugWeapon.GetBool()) {
        gameLocal->Print("%d: weapon state : %s\n", gameLocal->time, statename);
    }
    idealState = "";
}

void vxWeapon::UpdateScript() {
    if (!isLinked || !thread) {
        return;
    }
    // SetState empties idealState, so the name goes through a copy.
    if (idealState.Length()) {
        const vxStr next = idealState;
        SetState(next.c_str(), animBlendFrames);
    }
    int count = MAX_SCRIPT_STATE_CHANGES;
    while ((thread->Execute() || idealState.Length()) && count--) {
        if (idealState.Length() && isLinked) {
            const vxStr next = idealState;
            SetState(next.c_str(), animBlendFrames);
        }
    }
    SetScriptBool(WEAPON_RELOAD, false);
    SetScriptBool(WEAPON_SPECIAL, false);
}

void vxWeapon::PresentWeapon() {
    if (owner) {
        playerViewOrigin = owner->firstPersonViewOrigin;
        playerViewAxis = owner->firstPersonViewAxis;
    }
    if (isLinked && gameLocal->isNewFrame) {
        UpdateScript();
    }
    UpdateGUI();
    UpdateAnimation();
    Present();
    // The weapon casts shadows in every view, its owner's included.
    renderEntity.suppressShadowInViewId = 0;
    if (nozzleFx) {
        UpdateNozzleFx();
    }
    if (!disabled) {
        UpdateMuzzleSmoke();
        UpdateStrikeSmoke();
        UpdateWeaponEffects();
    } else {
        UpdateStrikeSmoke();
    }
    UpdateMuzzleFlash();
    if (status != WP_READY && hum) {
        StopSound(SND_CHANNEL_HUM, false);
    }
    UpdateSound();
    if (autoMeleeActive && !disabled) {
        MeleeAttack();
    }
    if (trail && trail->IsRunning()) {
        UpdateMeleeTrail();
    }
}

void vxWeapon::EnterCinematic() {
    StopSound(SND_CHANNEL_ANY, false);
    StopWeaponEffects();
    if (isLinked) {
        SetState("EnterCinematic", 0);
        thread->Execute();
        for (int* var : {WEAPON_ATTACK, WEAPON_RELOAD, WEAPON_SPECIAL, WEAPON_SPECIAL_HOLD, WEAPON_NETRELOAD,
                         WEAPON_NETENDRELOAD, WEAPON_NETFIRING, WEAPON_RAISEWEAPON, WEAPON_LOWERWEAPON}) {
            SetScriptBool(var, false);
        }
    }
    disabled = true;
    autoMeleeActive = false;
    LowerWeapon();
}

void vxWeapon::ExitCinematic() {
    disabled = false;
    if (isLinked) {
        SetState("ExitCinematic", 0);
        thread->Execute();
    }
    RaiseWeapon();
}

void vxWeapon::NetCatchup() {
    if (isLinked) {
        SetState("NetCatchup", 0);
        thread->Execute();
    }
}

void vxWeapon::Raise() {
    if (isLinked) {
        SetScriptBool(WEAPON_RAISEWEAPON, true);
    }
}

void vxWeapon::PutAway() {
    splatSprayed = false;
    if (isLinked) {
        SetScriptBool(WEAPON_LOWERWEAPON, true);
    }
}

void vxWeapon::BeginSpecial(bool press) {
    if (!isLinked) {
        return;
    }
    if (press) {
        SetScriptBool(WEAPON_SPECIAL, true);
    }
    SetScriptBool(WEAPON_SPECIAL_HOLD, true);
}

void vxWeapon::EndSpecial() {
    if (WEAPON_SPECIAL_HOLD && *WEAPON_SPECIAL_HOLD) {
        *WEAPON_SPECIAL_HOLD = false;
    }
}

void vxWeapon::BeginAttack() {
    if (status != WP_OUTOFAMMO) {
        lastAttack = gameLocal->time;
    }
    if (!isLinked) {
        return;
    }
    // The hum stops while the weapon fires, unless a held attack already stopped it.
    if ((WEAPON_ATTACK && *WEAPON_ATTACK) || !hum) {
        SetScriptBool(WEAPON_ATTACK, true);
        return;
    }
    StopSound(SND_CHANNEL_HUM, false);
    SetScriptBool(WEAPON_ATTACK, true);
}

void vxWeapon::EndAttack() {
    if (WEAPON_ATTACK && *WEAPON_ATTACK) {
        *WEAPON_ATTACK = false;
        if (hum) {
            StartSoundShader(hum, SND_CHANNEL_HUM, 0, false, nullptr);
        }
    }
}

bool vxWeapon::IsReady() const { return !hide && !IsHidden() && status < WP_HOLSTERED; }

bool vxWeapon::IsReloading() const { return status == WP_RELOADING; }

bool vxWeapon::IsHolstered() const { return status == WP_HOLSTERED; }

int vxWeapon::OffsetMoveStartTime() const {
    const int now = gameLocal->time;
    // A move under way turns round from where it is now.
    if (now - hideStartTime < hideTime) {
        return 2 * now - hideTime - hideStartTime;
    }
    return now;
}

void vxWeapon::LowerWeapon() {
    if (hide) {
        return;
    }
    hideStart = 0.0f;
    hideEnd = hideDistance;
    hideStartTime = OffsetMoveStartTime();
    hide = true;
}

void vxWeapon::RaiseWeapon() {
    Show();
    if (!hide) {
        return;
    }
    hideStart = hideDistance;
    hideEnd = 0.0f;
    hideStartTime = OffsetMoveStartTime();
    hide = false;
}

void vxWeapon::HideWeapon() {
    Hide();
    muzzleFlashEnd = 0;
}

void vxWeapon::ShowWeapon() {
    Show();
    if (lightOn) {
        MuzzleFlashLight();
    }
}

void vxWeapon::HideWorldModel() { Hide(); }

void vxWeapon::ShowWorldModel() { Show(); }

void vxWeapon::OwnerDied() {
    if (isLinked) {
        SetState("OwnerDied", 0);
        thread->Execute();
    }
    Hide();
    // The weapon clears itself at the next event service, after the thread has let go.
    PostEventAfterMs(&EV_Weapon_Clear, 0);
}

void vxWeapon::WeaponStolen() {
    if (projectileEnt.GetEntity()) {
        if (isLinked) {
            SetState("WeaponStolen", 0);
            thread->Execute();
        }
        projectileEnt = nullptr;
    }
    status = WP_HOLSTERED;
    HideWeapon();
}

void vxWeapon::AddToClip(int amount) {
    if (gameLocal->isClient) {
        return;
    }
    ammoClip = vxSaturatingInt::Add(ammoClip, amount);
    if (ammoClip > clipSize) {
        ammoClip = clipSize;
    }
    const int shots = AmmoAvailable();
    // An unlimited supply (-1) leaves -1 in the clip.
    if (owner && shots < ammoClip) {
        ammoClip = shots;
    }
}

void vxWeapon::UseAmmo(int amount) {
    if (gameLocal->isClient || !owner) {
        return;
    }
    const int units = powerAmmo ? amount : vxSaturatingInt::Mul(amount, ammoRequired);
    owner->inventory.ConsumeAmmo(ammoType, units);
    if (clipSize && ammoRequired) {
        ammoClip = vxSaturatingInt::Sub(ammoClip, units);
        if (ammoClip < 0) {
            ammoClip = 0;
        }
    }
}

int vxWeapon::AmmoAvailable() const { return owner ? owner->inventory.AvailableShots(ammoType, ammoRequired) : 0; }

int vxWeapon::TotalAmmoCount() const { return owner ? owner->inventory.AvailableShots(ammoType, 1) : 0; }

void vxWeapon::GetWeaponAngleOffsets(int* average, float* scale, float* max) const {
    *average = weaponAngleOffsetAverages;
    *scale = weaponAngleOffsetScale;
    *max = weaponAngleOffsetMax;
}

void vxWeapon::GetWeaponTimeOffsets(float* time, float* scale) const {
    *time = weaponOffsetTime;
    *scale = weaponOffsetScale;
}
