// The two weapon slots the cycling weapons occupy, replacing a slot's weapon when a third one
// comes, dropping the current or another owned weapon as an item, and stealing another
// player's weapon with a melee hit.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "game/GameServices.h"
#include "game/gamesys/SaturatingInt.h"
#include "game/items/Item.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "ui/UserInterface.h"

// Retries the drop of a current weapon that was busy.

namespace {

// Keeps the cycling weapons in a small set of slots and moves weapons out of the inventory into
// dropped items or another player's hands. AddWeaponToSlot is the centre for slotting: when no
// slot is free it makes room with DropWeapon for the weapon in hand or DropInventoryWeapon for one
// put away. A drop that fails because the weapon is busy is posted as an event, and
// Event_DropWeapon tries again until it succeeds or no longer applies. The weaponGone flag blocks
// a second drop or a theft while the weapon in hand has already been given up.
const int DROP_RETRY_MS = 100;
const int DROP_ACTIVATE_MS = 500;
const int DROP_REMOVE_MS = 20000;

vxStr Text(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
vxStr Text(const char* fmt, ...) {
    vxStr text;
    va_list args;
    va_start(args, fmt);
    vxStr::FormatV(text, fmt, args);
    va_end(args);
    return text;
}

bool Owns(const vxPlayerInventory& inventory, int weaponNum) {
    // The range test must come first, since shifting by a negative or too large count is
    // undefined.
    return weaponNum >= 0 && weaponNum < MAX_WEAPONS && (inventory.weaponBits & (1 << weaponNum)) != 0;
}

// The item's first key that begins "inv_ammo_", or null.
const vxKeyValue* AmmoKey(const vxEntity* item) { return item->spawnArgs.MatchPrefix("inv_ammo_", nullptr); }

}  // namespace

// Only assigns a slot; it doesn't give the weapon. Weapons not marked as cycling are ignored, even
// when select is set.
void vxPlayer::AddWeaponToSlot(int weaponNum, bool select) {
    const char* defName = spawnArgs.GetString(Text("def_weapon%d", weaponNum).c_str(), "");
    if (!defName[0]) {
        gameLocal->PrintWarning("def_weapon%d empty!", weaponNum);
        return;
    }
    if (!spawnArgs.GetBool(Text("weapon%d_cycle", weaponNum).c_str(), "0")) {
        return;
    }
    // A weapon already in a slot isn't added twice, but it can still be selected.
    if (inventory.SlotOfWeapon(weaponNum) != -1) {
        if (select) {
            SelectWeapon(weaponNum, false, false);
        }
        return;
    }
    int slot = inventory.FreeSlot();
    if (slot == -1) {
        // With no slot highlighted, slot 0 gives way; otherwise the highlighted slot does. The old
        // weapon's number must be read before SetSlotWeapon overwrites it below.
        if (hudWeaponSlot == -1) {
            DropInventoryWeapon(inventory.weapInSlot[0]);
        } else if (!DropWeapon(false)) {
            // The weapon is busy: it goes once it can; the new one takes the slot now.
            PostEventAfterMs1(&EV_Player_DropWeapon, DROP_RETRY_MS, inventory.weapInSlot[hudWeaponSlot]);
        }
        slot = hudWeaponSlot == -1 ? 0 : hudWeaponSlot;
    }
    inventory.SetSlotWeapon(weaponNum, slot);
    if (select) {
        SelectWeapon(weaponNum, false, false);
    }
}

void vxPlayer::AddWeaponToSlotChecked(int weaponNum, bool select) {
    if (weaponNum > MAX_WEAPONS - 1) {
        gameLocal->PrintWarning("Weapon out of range!");
        return;
    }
    AddWeaponToSlot(weaponNum, select);
}

void vxPlayer::AddWeaponToSlotByName(const char* weaponName, bool select) {
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (std::strcmp(spawnArgs.GetString(Text("def_weapon%d", i).c_str(), ""), weaponName ? weaponName : "") == 0) {
            AddWeaponToSlot(i, select);
            return;
        }
    }
    gameLocal->PrintWarning("Weapon not found!");
}

void vxPlayer::SlotOwnedWeapons() {
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (Owns(inventory, i)) {
            // Weapons are offered in number order and none is selected on the way; the highlight
            // is put on slot 0 afterwards.
            AddWeaponToSlot(i, false);
        }
    }
    hudWeaponSlot = 0;
    if (hud) {
        hud->HandleNamedEvent(Text("selectSlot%d", 0).c_str());
    }
}

bool vxPlayer::HasWeaponInSlot(int weaponNum) const {
    return weaponNum != -1 && inventory.SlotOfWeapon(weaponNum) != -1;
}

// Throws the weapon in hand as an item that carries its ammunition counts. False means that
// nothing was dropped and the inventory is unchanged, which lets callers try again later.
bool vxPlayer::DropWeapon(bool selectNext) {
    vxWeapon* current = weapon.GetEntity();
    if (spectating || weaponGone || !current) {
        return false;
    }
    if (!current->IsReady() || current->IsReloading()) {
        return false;
    }
    const int available = current->AmmoAvailable();
    const int inClip = current->AmmoInClip();
    // The available count includes the clip, so fewer available than loaded is inconsistent and
    // stops the drop. A negative count is exempt from the check.
    if (available >= 0 && available < inClip) {
        gameLocal->DeveloperPrint("vxPlayer::DropWeapon: bad ammo setup\n");
        return false;
    }
    vxVec3 forward;
    vxVec3 up;
    viewAngles.ToVectors(&forward, nullptr, &up);
    // The item is made before anything is removed, so a failed spawn costs the player nothing. It
    // is thrown 250 forward and 150 up relative to the view.
    vxEntity* item = current->DropItem(forward * 250.0f + up * 150.0f, DROP_ACTIVATE_MS, DROP_REMOVE_MS);
    if (!item) {
        return false;
    }
    const vxKeyValue* ammoKey = AmmoKey(item);
    // Copied, because the Set calls below change the dictionary that holds the key.
    vxStr ammoName = ammoKey ? ammoKey->GetKey() : vxStr();
    if (ammoKey) {
        // "inv_ammo_x" keeps the clip of weapon n under "inv_inclip_" n "ammo_x".
        const char* key = ammoName.c_str();
        // For weapon 3 and "inv_ammo_shells" the pieces are "inv_", "inclip_", "03" and
        // "ammo_shells", giving "inv_inclip_03ammo_shells".
        const vxStr clipKey = Text("%.4sinclip_%.2d%s", key, currentWeapon, key + 4);
        item->spawnArgs.Set(clipKey.c_str(), Text("%i", inClip).c_str());
    }
    bool noAmmoType = true;
    // Reports through noAmmoType whether the weapon uses an ammunition type, which decides below
    // whether the item carries the count or 0.
    inventory.RemoveWeapon(spawnArgs, item->spawnArgs.GetString("inv_weapon", ""), -1, &noAmmoType);
    if (ammoName.Length()) {
        // The player keeps the ammunition of a weapon that uses a type.
        item->spawnArgs.Set(ammoName.c_str(), Text("%i", noAmmoType ? available : 0).c_str());
    }
    item->spawnArgs.Set("score", "0");
    // The clip was read and stored in the item above, so it can be reset only now.
    current->ResetAmmoClip();
    if (selectNext) {
        SelectBestWeapon();
    }
    current->WeaponStolen();
    weaponGone = true;
    return true;
}

// Drops a weapon that is owned but not in hand. No weapon entity is available to throw, so the
// item comes from the weapon's definition and appears at the eye without velocity.
void vxPlayer::DropInventoryWeapon(int weaponNum) {
    if (weaponNum > MAX_WEAPONS - 1) {
        gameLocal->PrintWarning("Weapon %d out of range", weaponNum);
        return;
    }
    if (weaponNum == currentWeapon) {
        gameLocal->PrintWarning("Cannot drop the weapon: weapNum == currentWeapon");
        return;
    }
    if (!Owns(inventory, weaponNum)) {
        gameLocal->PrintWarning("Cannot drop the weapon: player doesn't have the weapon");
        return;
    }
    const char* defName = spawnArgs.GetString(Text("def_weapon%d", weaponNum).c_str(), "");
    const vxDict* def = gameLocal->FindEntityDefDict(defName, false);
    if (!def) {
        gameLocal->RaiseError("Unknown weapon in decl '%s'", defName);
        return;
    }
    const int ammoRequired = def->GetInt("ammoRequired", "0");
    const int ammoType = inventory.AmmoIndexForName(def->GetString("ammoType", ""));
    int count = -1;
    if (ammoType != 0 && ammoRequired != 0 && inventory.ammo[ammoType] >= 0) {
        // The item's count is in shots, not rounds: 50 rounds at 2 per shot give 25. It stays -1
        // when the weapon uses no ammunition type, needs none per shot or has a negative stock.
        count = inventory.ammo[ammoType] / ammoRequired;
    }
    const char* itemClass = def->GetString("def_dropItem", "");
    if (!itemClass[0]) {
        gameLocal->PrintWarning("Cannot drop the weapon: def_dropItem is not a valid classname");
        return;
    }
    vxEntity* item = vxItem::SpawnDroppedItem(itemClass, firstPersonViewOrigin, firstPersonViewAxis,
                                              vxVec3(0.0f, 0.0f, 0.0f), DROP_ACTIVATE_MS, DROP_REMOVE_MS, true);
    if (!item) {
        gameLocal->PrintWarning("Cannot drop the weapon: failed spawning the entity");
        return;
    }
    if (const vxKeyValue* ammoKey = AmmoKey(item)) {
        const vxStr key = ammoKey->GetKey();
        item->spawnArgs.Set(key.c_str(), Text("%i", count).c_str());
    }
    // Removed only after the item exists, so the failures above leave the weapon with the player.
    inventory.RemoveWeapon(spawnArgs, item->spawnArgs.GetString("inv_weapon", ""), -1, nullptr);
}

// Ownership and the current weapon are checked afresh, because both may have changed during the
// delay. A weapon that has since been put away takes the inventory path.
void vxPlayer::Event_DropWeapon(int weaponNum) {
    if (weaponNum > MAX_WEAPONS - 1) {
        gameLocal->PrintWarning("Weapon %d out of range", weaponNum);
        return;
    }
    if (!Owns(inventory, weaponNum)) {
        gameLocal->PrintWarning("We don't have weapon %d", weaponNum);
        return;
    }
    if (weaponNum != currentWeapon) {
        DropInventoryWeapon(weaponNum);
        return;
    }
    if (!DropWeapon(true)) {
        // Posts itself again every 100 milliseconds while the weapon in hand can't be dropped.
        PostEventAfterMs1(&EV_Player_DropWeapon, DROP_RETRY_MS, weaponNum);
    }
}

// Moves the victim's current weapon and its ammunition to this player. It does nothing if the
// weapon can't be dropped or this player's own weapon is already gone.
void vxPlayer::StealWeapon(vxPlayer* victim) {
    vxWeapon* victimWeapon = victim ? victim->weapon.GetEntity() : nullptr;
    if (!victimWeapon || !victimWeapon->CanDrop() || weaponGone) {
        return;
    }
    const int num = victim->currentWeapon;
    if (num == -1 || !Owns(victim->inventory, num)) {
        return;
    }
    const vxStr name = spawnArgs.GetString(Text("def_weapon%d", num).c_str(), "");
    // Both counts are read before WeaponStolen changes the victim's weapon.
    int available = victimWeapon->AmmoAvailable();
    int inClip = victimWeapon->AmmoInClip();
    const vxDict* def = gameLocal->FindEntityDefDict(name.c_str(), false);
    if (available != -1 && available < inClip) {
        gameLocal->DeveloperPrint("vxPlayer::StealWeapon: bad ammo setup\n");
        // With inconsistent counts the clip is marked -1 and the definition's default ammunition
        // is used, or 0 if it has none.
        inClip = -1;
        const vxKeyValue* defaultAmmo = def ? def->MatchPrefix("inv_ammo_", nullptr) : nullptr;
        available = defaultAmmo ? atoi(defaultAmmo->GetValue().c_str()) : 0;
    }

    victimWeapon->WeaponStolen();
    // The victim loses the weapon and is switched to fists before this player receives it, so the
    // two don't own it at the same time.
    victim->inventory.RemoveWeapon(victim->spawnArgs, nullptr, num, nullptr);
    victim->SelectWeapon(victim->weaponSlotFists, false, false);
    victim->weaponGone = true;

    Give("weapon", name.c_str());
    if (!def) {
        gameLocal->RaiseError("Unknown weapon in decl '%s'", name.c_str());
        return;
    }
    const int ammoType = inventory.AmmoIndexForName(def->GetString("ammoType", ""));
    idealWeapon = num;
    if (ammoType >= 0 && ammoType < MAX_AMMO_TYPES) {
        // The sum saturates, so a very large stock can't overflow into a negative one.
        inventory.ammo[ammoType] = vxSaturatingInt::Add(inventory.ammo[ammoType], available);
    }
    // The index is in range because Owns has already checked it against MAX_WEAPONS.
    inventory.clip[num] = inClip;
}
