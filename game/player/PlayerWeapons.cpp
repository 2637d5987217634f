// The player's side of its weapon: which number is current and which is wanted, choosing by
// number, by script or by stepping through the two slots, the tic's update that drives the
// weapon entity through its script flags, firing, the talk and GUI modes that replace combat,
// and the movement flags the animation script reads.
#include <cstdio>
#include <cstring>

#include "framework/Sys.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/entities/WorldSpawn.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "ui/UserInterface.h"

namespace {

// Keeps one weapon entity in step with two numbers: requests write idealWeapon, and currentWeapon
// follows later, normally once the old weapon has been put away. UpdateWeapon is the tic's entry
// point. It loads an unlinked entity, picks one mode (dragging, GUI, talking or combat) and ends
// with PresentWeapon. UpdateCombatWeapon carries out the switch, turns button changes into attack
// calls and copies the clip back into the inventory. The selection methods share the helpers below
// for range, ownership and ammo, so a number is checked before it is used as a bit or an index.
const int BUTTON_SPECIAL = 1 << 5;
// A chosen weapon counts as switched to this long after the choice.
const int WEAPON_SWITCH_DELAY = 150;
const int TIP_TIME_MS = 10000;
const int SOUND_CHANNEL_ANY = 0;

// Numbers serve as bit positions in weaponBits and as indexes into inventory.clip, while
// idealWeapon and previousWeapon can hold -1, so the range is tested before such use.
bool ValidWeaponNum(int num) { return num >= 0 && num < MAX_WEAPONS; }

// "def_weapon%d" of the number; "" when missing.
const char* DefName(const vxDict& spawnArgs, int num) {
    char key[32];
    snprintf(key, sizeof(key), "def_weapon%d", num);
    return spawnArgs.GetString(key, "");
}

// The format must hold exactly one %d: "weapon%d_toggle" with 7 reads the key "weapon7_toggle". A
// missing key reads as false.
bool NumberedBool(const vxDict& spawnArgs, const char* format, int num) {
    char key[48];
    snprintf(key, sizeof(key), format, num);
    return spawnArgs.GetBool(key, "0");
}

// A null pointer turns the write into a no-op, just as ScriptBool reads null as false, so callers
// need not know whether the script variable is linked.
void SetScriptBool(int* var, bool value) {
    if (var) {
        *var = value;
    }
}

bool ScriptBool(const int* var) { return var && *var; }

// With no world entity the answer is false, so weapons count as permitted.
bool NoWeaponsMap() { return gameLocal->world && gameLocal->world->spawnArgs.GetBool("no_Weapons", "0"); }

// The definition name without "weapon_" at either end: the player's animations follow it.
vxStr AnimPrefixOf(const char* weaponName) {
    vxStr prefix = weaponName;
    prefix.StripLeadingOnce("weapon_");
    prefix.StripTrailingOnce("weapon_");
    return prefix;
}

// Bit num of weaponBits marks ownership: a value of 10, binary 1010, means weapons 1 and 3. The
// range test comes first because shifting by a negative number is undefined.
bool OwnsWeapon(const vxPlayer& player, int num) {
    return ValidWeaponNum(num) && (player.inventory.weaponBits & (1 << num)) != 0;
}

// The weapon may be chosen: it allows an empty supply or has shots, its clip counted.
bool WeaponHasShots(vxPlayer& player, int num) {
    if (!ValidWeaponNum(num)) {
        return false;
    }
    // The shot count is compared with != 0, so a negative result also counts as having shots.
    return NumberedBool(player.spawnArgs, "weapon%d_allowempty", num) ||
           player.inventory.AvailableShotsForWeapon(DefName(player.spawnArgs, num), true, &player) != 0;
}

// Unlike SelectWeapon, stepping is refused outright on a no-weapons map and while the weapon is
// hidden, so it can't flip weaponsHidden.
bool CanStepWeapons(const vxPlayer& player) {
    return player.weaponEnabled && !player.spectating && !player.weaponsHidden && !gameLocal->inCinematic &&
           !NoWeaponsMap() && player.health >= 0 && !gameLocal->isClient && player.inventory.weaponBits != 0;
}

// Reload and the special attack, as single requests.
bool WeaponCommandsAllowed(const vxPlayer& player) {
    // A true result guarantees a non-null, linked entity; Reload and SpecialAttack dereference it
    // without a test of their own.
    const vxWeapon* ent = player.weapon.GetEntity();
    return !gameLocal->isClient && !player.spectating && !gameLocal->inCinematic && player.influenceLevel == 0 && ent &&
           ent->IsLinked();
}

// The next slot (direction 1) or the previous one (-1) whose weapon can be chosen; true when
// the wanted weapon changed.
bool StepWeaponSlots(vxPlayer& player, int direction) {
    if (!CanStepWeapons(player)) {
        return false;
    }
    // The walk starts beside the HUD's slot and wraps at both ends. With two slots, going forward
    // from 1 gives 2, which wraps to 0, and the last try lands on the starting slot itself.
    int slot = player.hudWeaponSlot;
    for (int tries = 0; tries < MAX_WEAPON_SLOTS; tries++) {
        slot += direction;
        if (slot >= MAX_WEAPON_SLOTS) {
            slot = 0;
        } else if (slot < 0) {
            slot = MAX_WEAPON_SLOTS - 1;
        }
        const int num = player.inventory.weapInSlot[slot];
        if (!ValidWeaponNum(num) || !DefName(player.spawnArgs, num)[0]) {
            continue;
        }
        // A slot can still name a weapon whose ownership bit is clear; it is reported and passed
        // over.
        if (!OwnsWeapon(player, num)) {
            gameLocal->PrintWarning("Found a non-available weapon in slot %d", slot);
            continue;
        }
        if (!WeaponHasShots(player, num)) {
            continue;
        }
        // The first choosable weapon decides the outcome. If it is already current or wanted, the
        // search stops with no change and doesn't look at further slots.
        if (num != player.currentWeapon && num != player.idealWeapon) {
            player.idealWeapon = num;
            player.weaponSwitchTime = gameLocal->time + WEAPON_SWITCH_DELAY;
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

// Changes idealWeapon at most, never currentWeapon; UpdateCombatWeapon performs the switch. With
// force the ownership test is skipped, but the range, ammo and PDA tests still apply.
void vxPlayer::SelectWeapon(int num, bool force, bool cycleToggle) {
    // The unsigned casts turn a negative number into a huge one, so a single comparison rejects
    // both ends of the range.
    if (!weaponEnabled || spectating || gameLocal->inCinematic || health < 0 ||
        static_cast<unsigned>(num) >= static_cast<unsigned>(MAX_WEAPONS) || gameLocal->isClient) {
        return;
    }
    // On a no-weapons map each request other than the PDA flips the weapon between hidden and
    // shown, and the request itself becomes one for the fists.
    if (num != weaponSlotPda && NoWeaponsMap()) {
        weaponsHidden = !weaponsHidden;
        num = weaponSlotFists;
        if (vxWeapon* ent = weapon.GetEntity()) {
            if (weaponsHidden) {
                ent->LowerWeapon();
            } else {
                ent->RaiseWeapon();
            }
        }
        if (!ValidWeaponNum(num)) {
            return;
        }
    }
    const char* weaponName = DefName(spawnArgs, num);
    if (!weaponName[0]) {
        gameLocal->Print("Invalid weapon\n");
        return;
    }
    char toggleKey[32];
    snprintf(toggleKey, sizeof(toggleKey), "weapontoggle%d", num);
    if (cycleToggle) {
        // Cycling continues after the wanted weapon, not the current one, so quick repeated
        // presses advance even before the first switch has finished.
        if (const vxWeaponToggle* toggle = weaponToggles.Get(toggleKey)) {
            const vxList<int>& list = toggle->toggleList;
            if (list.Num() > 0) {
                int start = 0;
                for (int i = 0; i < list.Num(); i++) {
                    if (list[i] == idealWeapon) {
                        start = i + 1;
                        break;
                    }
                }
                // Wraps after the last entry. With list 3, 4, 5 and 4 wanted, start is 2 and the
                // candidates are tried as 5, 3, 4.
                if (start == list.Num()) {
                    start = 0;
                }
                num = list[start];
                // Takes the first owned candidate. If none is owned, num stays at list[start] and
                // the ownership test below turns it down unless force is set.
                for (int i = 0; i < list.Num(); i++) {
                    const int candidate = list[(start + i) % list.Num()];
                    if (OwnsWeapon(*this, candidate)) {
                        num = candidate;
                        break;
                    }
                }
            }
        }
    }
    // A toggle list may name any number: only 0..31 index the inventory.
    if (!ValidWeaponNum(num) || (!force && !OwnsWeapon(*this, num))) {
        return;
    }
    if (inventory.AvailableShotsForWeapon(weaponName, true, this) == 0 &&
        !NumberedBool(spawnArgs, "weapon%d_allowempty", num)) {
        return;
    }
    // Asking again for a wanted weapon that has its toggle key set means going back to
    // previousWeapon, provided that one can be used.
    if (previousWeapon >= 0 && idealWeapon == num && NumberedBool(spawnArgs, "weapon%d_toggle", num)) {
        if (!WeaponHasShots(*this, previousWeapon)) {
            return;
        }
        idealWeapon = previousWeapon;
        RefreshHudWeapons(true);
        return;
    }
    // Without any PDA the request shows a tip and leaves idealWeapon alone. tipUp stops repeated
    // presses from raising the window again.
    if (weaponSlotPda >= 0 && num == weaponSlotPda && inventory.pdas.Num() == 0) {
        if (!tipUp && hud) {
            hud->SetStateString("tip", spawnArgs.GetString("text_noPDA", ""));
            hud->SetStateString("tiptitle", spawnArgs.GetString("text_infoTitle", ""));
            hud->HandleNamedEvent("tipWindowUp");
            // The HUD's own event hides the tip; it exists once the HUD does.
            if (const vxEventDef* hideTip = vxEventDef::FindEvent("hideTip")) {
                // Cancels a hide still pending from an earlier tip, which would otherwise close
                // this one before its full time.
                CancelEvents(hideTip);
                PostEventAfterMs(hideTip, TIP_TIME_MS);
            }
            tipUp = true;
        }
        return;
    }
    idealWeapon = num;
    RefreshHudWeapons(true);
}

void vxPlayer::NextWeapon() {
    if (StepWeaponSlots(*this, 1)) {
        RefreshHudWeapons(true);
    }
}

void vxPlayer::PrevWeapon() {
    if (StepWeaponSlots(*this, -1)) {
        RefreshHudWeapons(true);
    }
}

// Does nothing while a switch is pending, so an automatic choice can't replace one already made.
void vxPlayer::SelectBestWeapon() {
    if (gameLocal->isClient || !weaponEnabled || currentWeapon != idealWeapon) {
        return;
    }
    int best = 0;
    // Slot 1 is preferred to slot 0.
    const int slotted[2] = {inventory.weapInSlot[1], inventory.weapInSlot[0]};
    bool found = false;
    for (int i = 0; i < 2 + MAX_WEAPONS && !found; i++) {
        // After the two slots the numbers run from the highest down: i = 2 gives MAX_WEAPONS - 1
        // and the last i gives 0. If nothing has shots, best stays 0.
        const int num = i < 2 ? slotted[i] : MAX_WEAPONS - 1 - (i - 2);
        if (ValidWeaponNum(num) && DefName(spawnArgs, num)[0] && OwnsWeapon(*this, num) &&
            inventory.AvailableShotsForWeapon(DefName(spawnArgs, num), true, this) != 0) {
            best = num;
            found = true;
        }
    }
    if (best != idealWeapon) {
        lastSelectedWeapon = idealWeapon;
    }
    idealWeapon = best;
    weaponSwitchTime = gameLocal->time + WEAPON_SWITCH_DELAY;
    RefreshHudWeapons(true);
}

// Callers must have a weapon entity and a number in range, since neither the entity pointer nor
// the clip index is checked here. currentWeapon is left to the caller.
void vxPlayer::LoadWeaponNum(int num) {
    const char* weaponName = DefName(spawnArgs, num);
    animPrefix = AnimPrefixOf(weaponName);
    // A zoom the old weapon's script asked for ends with it.
    weaponZoom = false;
    weapon.GetEntity()->LoadWeaponDef(weaponName, inventory.clip[num]);
}

// The modes exclude each other and are tried in order, so a focused GUI wins over a character in
// focus, and either one over combat.
void vxPlayer::UpdateWeapon() {
    vxWeapon* ent = weapon.GetEntity();
    if (health <= 0 || !ent) {
        return;
    }
    // The wanted definition must be loaded before a mode runs. With nothing valid wanted, the tic
    // ends here without presenting the weapon.
    if (!ent->IsLinked()) {
        if (idealWeapon == -1) {
            return;
        }
        if (!ValidWeaponNum(idealWeapon)) {
            return;
        }
        LoadWeaponNum(idealWeapon);
    }

    if (g_dragEntity.GetInteger()) {
        StopFiring();
        ent->LowerWeapon();
        dragSupport.Update(this);
    } else if (FocusedGui()) {
        UpdateGuiWeapon();
    } else if (focusCharacter.GetEntity() && focusCharacter.GetEntity()->health > 0) {
        UpdateTalkWeapon();
    } else if (influenceLevel == 0 && weaponEnabled && !gameLocal->inCinematic && !externalCamera.GetEntity()) {
        UpdateCombatWeapon();
    }
    // Runs after the mode because UpdateCombatWeapon raises the weapon each time; lowering it
    // earlier would be undone.
    if (weaponsHidden) {
        ent->LowerWeapon();
    }
    ent->PresentWeapon();
}

// Acts only when the cube is both current and wanted, so a switch already under way is left alone.
void vxPlayer::HomingCubeSwitchBack() {
    if (weaponSlotHomingCube < 0 || currentWeapon != weaponSlotHomingCube || idealWeapon != weaponSlotHomingCube) {
        return;
    }
    if (hud) {
        hud->HandleNamedEvent("homingCubeNotReady");
    }
    lastSelectedWeapon = weaponSlotHomingCube;
    // SelectWeapon rejects a previousWeapon of -1, in which case the cube stays wanted.
    SelectWeapon(previousWeapon, false, false);
}

// Also called through RunPendingSwitch in talk and GUI modes, where the caller then stops firing
// and lowers the weapon again.
void vxPlayer::UpdateCombatWeapon() {
    vxWeapon* ent = weapon.GetEntity();
    if (!ent) {
        return;
    }
    ent->RaiseWeapon();
    if (ent->IsReloading()) {
        // aiReload works as a latch: the reload state starts on the first tic of a reload and not
        // again until the flag has been cleared.
        if (!ScriptBool(aiReload)) {
            SetScriptBool(aiReload, true);
            RunScriptState("ReloadWeapon");
        }
    } else {
        SetScriptBool(aiReload, false);
    }
    // The cube can't be taken out while its projectile still exists, so the wish is dropped in
    // favour of the current weapon.
    if (idealWeapon == weaponSlotHomingCube && homingCubeProjectile.GetEntity()) {
        idealWeapon = currentWeapon;
    }

    if (idealWeapon != currentWeapon) {
        // Snapshots and scripts set the wanted number: only 0..31 load.
        if (!ValidWeaponNum(idealWeapon)) {
            idealWeapon = currentWeapon;
        } else if (weaponCatchup) {
            // Catching up skips putting away and raising: the new definition is loaded at once and
            // the script goes straight to its NetCatchup state.
            currentWeapon = idealWeapon;
            weaponGone = false;
            LoadWeaponNum(currentWeapon);
            ent->NetCatchup();
            RunScriptState("NetCatchup");
            weaponCatchup = false;
        } else {
            // An ordinary switch spans several tics. A ready weapon is told to go down, and the
            // new one is loaded over it once the entity reports holstered.
            if (ent->IsReady()) {
                ent->PutAway();
            }
            if (ent->IsHolstered()) {
                // The PDA and weapons with a toggle key are not remembered, so leaving them leads
                // back to the weapon held before. This must precede the write to currentWeapon,
                // which loses the old number.
                if (!ValidWeaponNum(currentWeapon) ||
                    (currentWeapon != weaponSlotPda && !NumberedBool(spawnArgs, "weapon%d_toggle", currentWeapon))) {
                    previousWeapon = currentWeapon;
                }
                weaponGone = false;
                currentWeapon = idealWeapon;
                LoadWeaponNum(currentWeapon);
                ent->Raise();
            }
        }
    } else {
        weaponGone = false;
        // No switch is pending but the weapon is down. It comes up if it has ammo; otherwise the
        // cube gives way to the previous weapon and other weapons to the best one available.
        if (ent->IsHolstered()) {
            if (ent->AmmoAvailable()) {
                ent->Raise();
                RunScriptState("RaiseWeapon");
            } else if (weaponSlotHomingCube >= 0 && currentWeapon == weaponSlotHomingCube) {
                HomingCubeSwitchBack();
            } else {
                SelectBestWeapon();
            }
        }
    }

    // Cleared on each combat update, so the flag that OnWeaponFired sets doesn't linger after the
    // shot.
    SetScriptBool(aiWeaponFired, false);
    if (influenceLevel == 0) {
        // FireWeapon is called on each tic the button is held. EndAttack comes when the button was
        // down last tic and is now up, or when weaponGone blocks firing.
        if ((userCmd.buttons & UCB_ATTACK) && !weaponGone) {
            FireWeapon();
        } else if (oldButtons & UCB_ATTACK) {
            SetScriptBool(aiAttackHeld, false);
            ent->EndAttack();
        }
        if ((userCmd.buttons & BUTTON_SPECIAL) && !weaponGone) {
            if (!gameLocal->isClient && !spectating && !gameLocal->inCinematic && !weaponsHidden && ent->IsLinked()) {
                // The argument is true just on the tic the button goes down and false while it is
                // held.
                ent->BeginSpecial((oldButtons & BUTTON_SPECIAL) == 0);
            }
        } else if (oldButtons & BUTTON_SPECIAL) {
            ent->EndSpecial();
        }
    }

    if (ValidWeaponNum(currentWeapon)) {
        // The entity owns the live clip count. Copying it back lets LoadWeaponNum restore the same
        // clip when this weapon is next drawn.
        inventory.clip[currentWeapon] = ent->AmmoInClip();
        // During a pending switch the ammo display is not refreshed from the outgoing weapon.
        if (hud && currentWeapon == idealWeapon) {
            RefreshHudAmmo(hud);
        }
    }
}

void vxPlayer::FireWeapon() {
    vxWeapon* ent = weapon.GetEntity();
    if (externalCamera.GetEntity() || !ent) {
        return;
    }
    // The entity editor that "g_editEntityMode" hands the view to is not part of this game.
    if (!weaponsHidden && ent->IsReady()) {
        // Comes before the attack but changes only the wanted number, so the cube still loaded in
        // ent takes this shot and is put away on a later tic.
        HomingCubeSwitchBack();
        if (ent->AmmoInClip() || ent->AmmoAvailable()) {
            SetScriptBool(aiAttackHeld, true);
            ent->BeginAttack();
        } else {
            SelectBestWeapon();
        }
    }
    // Reached even when the weapon is hidden or not ready: pressing attack closes the objective
    // display either way.
    if (hud && objectiveUp) {
        hud->HandleNamedEvent("closeObjective");
        objectiveUp = false;
    }
}

// Lets a switch finish while a GUI or character has focus, under the same conditions UpdateWeapon
// sets for combat.
void vxPlayer::RunPendingSwitch() {
    if (idealWeapon != currentWeapon && influenceLevel == 0 && weaponEnabled && !gameLocal->inCinematic &&
        !externalCamera.GetEntity()) {
        UpdateCombatWeapon();
    }
}

void vxPlayer::UpdateTalkWeapon() {
    // The order matters: the switch update may raise the weapon and start an attack, and the two
    // steps after it undo both.
    RunPendingSwitch();
    StopFiring();
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->LowerWeapon();
    }
    // Acts on the press and not while the button is held, so one click starts one conversation.
    if ((userCmd.buttons & UCB_ATTACK) && !(oldButtons & UCB_ATTACK)) {
        buttonMask |= UCB_ATTACK;
        if (vxAI::TalkTo) {
            vxAI::TalkTo(focusCharacter.GetEntity(), this);
        }
    }
}

void vxPlayer::UpdateGuiWeapon() {
    // An open PDA skips this block, so the weapon in use is neither switched nor lowered here.
    if (!pdaOpen) {
        RunPendingSwitch();
        StopFiring();
        if (vxWeapon* ent = weapon.GetEntity()) {
            ent->LowerWeapon();
        }
    }
    if (gameLocal->isClient && !net_clientPredictGUI.GetBool()) {
        return;
    }
    // The XOR leaves the attack bit set only if it differs from last tic, so the GUI gets one
    // event for a press and one for a release.
    if (((userCmd.buttons ^ oldButtons) & UCB_ATTACK) == 0) {
        return;
    }
    vxUserInterface* gui = FocusedGui();
    if (!gui || !sys) {
        return;
    }
    const sysEvent_t ev = sys->GenerateMouseButtonEvent(1, (userCmd.buttons & UCB_ATTACK) != 0);
    bool updateVisuals = false;
    const char* command = gui->HandleEvent(&ev, gameLocal->time, &updateVisuals);
    // The entity is redrawn only when the event went to its own GUI; the PDA's GUI has no focus
    // entity behind it.
    if (updateVisuals && focusGuiEntity.GetEntity() && gui == focusUI) {
        focusGuiEntity.GetEntity()->RefreshVisuals();
    }
    if (gameLocal->isClient) {
        return;
    }
    vxEntity* target = focusGuiEntity.GetEntity();
    // A client stops before this point, so it may predict the GUI's look but doesn't run its
    // commands. Without a focus entity, as with the PDA, the player is the target.
    HandleGuiCommands(target ? target : this, command);
}

vxUserInterface* vxPlayer::FocusedGui() const { return pdaOpen ? pdaGui : focusUI; }

// Clearing aiReload also releases the latch in UpdateCombatWeapon, so a reload still running when
// combat resumes starts the ReloadWeapon state again.
void vxPlayer::StopFiring() {
    SetScriptBool(aiAttackHeld, false);
    SetScriptBool(aiWeaponFired, false);
    SetScriptBool(aiReload, false);
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->EndAttack();
    }
}

void vxPlayer::OnWeaponFired(const vxDict& weaponDef) {
    blinkTime = 0;
    SetScriptBool(aiWeaponFired, true);
    screenView.StartRecoil(&weaponDef);
}

void vxPlayer::OnWeaponRaising() { RunScriptState("RaiseWeapon"); }

void vxPlayer::OnWeaponLowering() { RunScriptState("LowerWeapon"); }

void vxPlayer::Reload() {
    if (WeaponCommandsAllowed(*this)) {
        // Only raises a flag for the weapon's script to read; no ammo is moved here.
        SetScriptBool(weapon.GetEntity()->WEAPON_RELOAD, true);
    }
}

void vxPlayer::SpecialAttack(bool firstPress) {
    if (WeaponCommandsAllowed(*this) && !weaponsHidden) {
        weapon.GetEntity()->BeginSpecial(firstPress);
    }
}

// Tests IsHidden first, as RaiseWeaponModel does, so repeated calls don't restart the movement.
void vxPlayer::LowerWeaponModel() {
    vxWeapon* ent = weapon.GetEntity();
    if (ent && !ent->IsHidden()) {
        ent->LowerWeapon();
    }
}

void vxPlayer::RaiseWeaponModel() {
    vxWeapon* ent = weapon.GetEntity();
    if (ent && ent->IsHidden()) {
        ent->RaiseWeapon();
    }
}

// Returns the weapon number, not a HUD slot. The match is exact and case-sensitive, the lowest
// number wins, and -1 means not found.
int vxPlayer::SlotForWeaponName(const char* weaponName) const {
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (strcmp(DefName(spawnArgs, i), weaponName) == 0) {
            return i;
        }
    }
    return -1;
}

// The argument is the name of a spawn key whose value names the weapon, not the weapon name
// itself.
void vxPlayer::RemoveWeaponByKey(const char* keyName) {
    if (!keyName || !keyName[0]) {
        return;
    }
    const char* weaponName = spawnArgs.GetString(keyName, "");
    if (weaponName[0]) {
        inventory.RemoveWeapon(spawnArgs, weaponName, -1, nullptr);
    }
}

// Stores the slot in either case; the result tells the caller whether it differed.
bool vxPlayer::SetHudWeaponSlot(int slot) {
    const bool changed = hudWeaponSlot != slot;
    hudWeaponSlot = slot;
    return changed;
}

void vxPlayer::PrecacheOwnedWeapons() {
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (!OwnsWeapon(*this, i)) {
            continue;
        }
        const char* weaponName = DefName(spawnArgs, i);
        if (weaponName[0]) {
            vxWeapon::CacheWeapon(weaponName);
        } else {
            // An owned bit without a definition is dropped, so this call can change the inventory
            // as well as load weapons.
            inventory.weaponBits &= ~(1 << i);
        }
    }
}

// The early return leaves the flags at their last values instead of clearing them.
void vxPlayer::UpdateMovementFlags() {
    if (spectating || af.IsActive() || gameLocal->inCinematic) {
        return;
    }
    const bool onGround = ScriptBool(aiOnGround);
    bool forward = false;
    bool backward = false;
    bool left = false;
    bool right = false;
    if (influenceLevel == 0) {
        // For about half a second after damage the flags follow real motion, minus that of
        // whatever pushes the player, so a knockback is animated even with no key held.
        if (gameLocal->time - lastDamageTime <= 499) {
            const vxVec3 d = physics.GetLinearVelocity() - physics.GetPushedLinearVelocity();
            const vxMat3& view = ViewAxis();
            const float f = d * view[0];
            // view[1] points left, so positive l means left, whereas positive rightMove below
            // means right. On the ground, f = 25 and l = -30 set forward and right.
            const float l = d * view[1];
            forward = onGround && f > 20.01f;
            backward = onGround && f < -20.01f;
            left = onGround && l > 20.01f;
            right = onGround && l < -20.01f;
        } else if (horizontalSpeed > 5.0f) {
            forward = onGround && userCmd.forwardMove > 0;
            backward = onGround && userCmd.forwardMove < 0;
            left = onGround && userCmd.rightMove < 0;
            right = onGround && userCmd.rightMove > 0;
        }
    }
    SetScriptBool(aiForward, forward);
    SetScriptBool(aiBackward, backward);
    SetScriptBool(aiStrafeLeft, left);
    SetScriptBool(aiStrafeRight, right);
    SetScriptBool(aiDead, health <= 0);
}

// Despite its name, each call adds one charge until the maximum is reached. OwnsWeapon also
// rejects a negative cube slot.
void vxPlayer::CheckHomingCubeReady() {
    if (!OwnsWeapon(*this, weaponSlotHomingCube)) {
        return;
    }
    const int ammoNum = inventory.AmmoIndexForName("ammo_cubecharge");
    const int maxCharges = spawnArgs.GetInt("max_ammo_cubecharge", "0");
    if (ammoNum < 0 || ammoNum >= MAX_AMMO_TYPES || inventory.ammo[ammoNum] >= maxCharges) {
        return;
    }
    inventory.ammo[ammoNum]++;
    // True once per fill: with a maximum of 5, the step from 4 to 5 announces it, and later calls
    // return above until a charge is spent.
    if (inventory.ammo[ammoNum] == maxCharges) {
        if (hud) {
            hud->HandleNamedEvent("homingCubeReady");
        }
        PlaySoundByKey("snd_homingcube_ready", SOUND_CHANNEL_ANY, 0, false, nullptr);
    }
}

void vxPlayer::AddProjectilesFired(int count) { projectilesFired += count; }

void vxPlayer::AddProjectileHits(int count) { projectileHits += count; }

// Zero resets the time without flipping the toggle or showing feedback.
void vxPlayer::SetLastHitTime(int time) {
    if (time == 0) {
        lastHitTime = 0;
        return;
    }
    // Several hits with the same time flip the toggle once, though feedback is still requested for
    // each call.
    if (time != lastHitTime) {
        lastHitToggle = !lastHitToggle;
    }
    lastHitTime = time;
    ShowHitFeedback(time);
}

// Answers for ownership alone; an owned weapon without ammo still returns 1.
void vxPlayer::Event_WeaponAvailable(const char* name) {
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (OwnsWeapon(*this, i) && strcmp(DefName(spawnArgs, i), name) == 0) {
            vxThread::ReturnInt(1);
            return;
        }
    }
    vxThread::ReturnInt(0);
}

void vxPlayer::Event_EnableWeapon() {
    // On a no-weapons map the weapon stays hidden even though it is enabled.
    weaponsHidden = NoWeaponsMap();
    weaponEnabled = true;
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->ExitCinematic();
    }
}

void vxPlayer::Event_DisableWeapon() {
    weaponsHidden = NoWeaponsMap();
    weaponEnabled = false;
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->EnterCinematic();
    }
}

// Falls back to weapon 0 when there is no previous weapon or the map allows none.
void vxPlayer::Event_GetPreviousWeapon() {
    if (previousWeapon >= 0) {
        vxThread::ReturnString(DefName(spawnArgs, NoWeaponsMap() ? 0 : previousWeapon));
    } else {
        vxThread::ReturnString(DefName(spawnArgs, 0));
    }
}

// Unlike SelectWeapon, this checks neither ammo nor weaponEnabled: a script may choose any owned
// weapon, even an empty one.
void vxPlayer::Event_SelectWeapon(const char* weaponName) {
    if (gameLocal->isClient) {
        gameLocal->PrintWarning("Cannot switch weapons from script in multiplayer");
        return;
    }
    // While weapons are hidden on such a map, the requested name is ignored and the fists become
    // both the wanted and the last selected weapon.
    if (weaponsHidden && NoWeaponsMap()) {
        lastSelectedWeapon = weaponSlotFists;
        idealWeapon = weaponSlotFists;
        if (vxWeapon* ent = weapon.GetEntity()) {
            ent->HideWeapon();
        }
        return;
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (OwnsWeapon(*this, i) && strcmp(DefName(spawnArgs, i), weaponName) == 0) {
            weaponsHidden = false;
            if (i != idealWeapon) {
                lastSelectedWeapon = idealWeapon;
            }
            idealWeapon = i;
            RefreshHudWeapons(true);
            return;
        }
    }
    gameLocal->PrintWarning("%s is not carrying weapon '%s'", Name(), weaponName);
}
