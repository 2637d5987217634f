// The player's inventory. Skeleton: construction and clearing are complete; the gifts, the
// ammunition rules, the persistent keys and the save record follow.
#include "game/player/PlayerInventory.h"

#include <cstring>

#include "game/player/AmmoTypes.h"

vxPlayerInventory::vxPlayerInventory() { Clear(); }

static void FreeItems(vxList<vxDict*>& items) {
    for (int i = 0; i < items.Num(); i++) {
        delete items[i];
    }
    items.Clear();
}

vxPlayerInventory::~vxPlayerInventory() { FreeItems(items); }

void vxPlayerInventory::Clear() {
    maxHealth = 0;
    weaponBits = 0;
    powerUpBits = 0;
    armor = 0;
    maxArmor = 0;
    memset(ammo, 0, sizeof(ammo));
    for (int i = 0; i < MAX_WEAPONS; i++) {
        clip[i] = -1;
    }
    memset(powerUpEndTime, 0, sizeof(powerUpEndTime));
    lastAmmoUseTime = 0;
    depleteArmor = 0;
    depleteRate = 0.0f;
    depleteAmount = 0;
    nextArmorDepleteTime = 0;
    memset(pdasViewed, 0, sizeof(pdasViewed));
    selPDA = 0;
    selEmail = 0;
    selVideo = 0;
    selAudio = 0;
    pdaOpened = false;
    gorbelScore = false;
    FreeItems(items);
    pdas.Clear();
    videos.Clear();
    emails.Clear();
    ammoPulse = false;
    weaponPulse = false;
    armorPulse = false;
    lastWeaponGiveTime = 0;
    levelTriggers.Clear();
    nextPickupTime = 0;
    nextPickupSlot = 1;
    pickupGroupStartTime = 0;
    pickupNotices.Clear();
    objectives.Clear();
    nextWeaponPickupTime = 0;
    for (int i = 0; i < MAX_WEAPON_SLOTS; i++) {
        weapInSlot[i] = -1;
    }
}

void vxPlayerInventory::GivePowerUp(vxPlayer*, int, int) {}

void vxPlayerInventory::ClearPowerUps() {
    powerUpBits = 0;
    memset(powerUpEndTime, 0, sizeof(powerUpEndTime));
}

void vxPlayerInventory::WritePersistentData(vxDict&) const {}
void vxPlayerInventory::ReadPersistentData(vxPlayer*, const vxDict&) { Clear(); }

int vxPlayerInventory::AmmoIndexForName(const char* ammoName) const { return GetAmmoNumForName(ammoName); }
int vxPlayerInventory::MaxAmmoForType(vxPlayer*, const char*) const { return 0; }
const char* vxPlayerInventory::AmmoDisplayName(int ammoIndex) const { return GetAmmoPickupName(ammoIndex); }
int vxPlayerInventory::WeaponIndexForAmmoName(const vxDict&, const char*) const { return -1; }

int vxPlayerInventory::AmmoIndexForWeapon(const char*, int* ammoRequired) const {
    if (ammoRequired) {
        *ammoRequired = 0;
    }
    return 0;
}

void vxPlayerInventory::AddPickupNotice(const char*, const char*, vxPlayer*) {}
bool vxPlayerInventory::Give(vxPlayer*, const vxDict&, const char*, const char*, bool) { return false; }

int vxPlayerInventory::SlotOfWeapon(int weapon) const {
    for (int i = 0; i < MAX_WEAPON_SLOTS; i++) {
        if (weapInSlot[i] == weapon) {
            return i;
        }
    }
    return -1;
}

int vxPlayerInventory::FreeSlot() const { return SlotOfWeapon(-1); }

void vxPlayerInventory::SetSlotWeapon(int weapon, int slot) {
    if (slot >= 0 && slot < MAX_WEAPON_SLOTS) {
        weapInSlot[slot] = weapon;
    }
    weaponPulse = false;
}

int vxPlayerInventory::CountWeaponsUsingAmmo(const vxDict&, int) const { return 0; }

void vxPlayerInventory::RemoveWeapon(const vxDict&, const char*, int, bool* removed) {
    if (removed) {
        *removed = false;
    }
}

int vxPlayerInventory::AvailableShots(int, int) const { return -1; }
int vxPlayerInventory::AvailableShotsForWeapon(const char*, bool, vxPlayer*) const { return -1; }
bool vxPlayerInventory::ConsumeAmmo(int, int) { return false; }
void vxPlayerInventory::DepleteArmor() {}
