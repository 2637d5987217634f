// vxPlayerInventory: what a player carries and has been given. A plain record inside the
// player: ammunition, weapons, powerups, armour, items, PDAs, objectives and the HUD's pickup
// lines. It crosses a map change as text keys of the persistent dictionary and a save game as a
// typed record.
#ifndef VX_GAME_PLAYER_PLAYERINVENTORY_H
#define VX_GAME_PLAYER_PLAYERINVENTORY_H

#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxPlayer;
class vxSpawnArgs;
class vxSaveGame;
class vxRestoreGame;

const int MAX_AMMO_TYPES = 16;  // index 0: the weapon uses no ammunition
const int MAX_WEAPONS = 32;
const int MAX_POWERUPS = 4;
const int MAX_WEAPON_SLOTS = 2;
const int MAX_PICKUP_LINES = 5;

enum { POWERUP_FRENZY, POWERUP_INVISIBILITY, POWERUP_MEGAHEALTH, POWERUP_ADRENALINE };

// A line waiting to be shown on the HUD.
struct vxPickupNotice {
    vxStr name;
    vxStr icon;
};

// An objective given to the player: shown on the HUD and listed in the PDA.
struct vxObjectiveInfo {
    vxStr title;
    vxStr text;
    vxStr screenshot;
};

// A trigger to fire when the named map starts.
struct vxLevelTrigger {
    vxStr levelName;
    vxStr triggerName;
};

class vxPlayerInventory {
public:
    vxPlayerInventory();
    ~vxPlayerInventory();
    vxPlayerInventory(const vxPlayerInventory&) = delete;
    vxPlayerInventory& operator=(const vxPlayerInventory&) = delete;

    void Clear();
    void GivePowerUp(vxPlayer* owner, int powerup, int msec);
    void ClearPowerUps();
    void WritePersistentData(vxDict& dict) const;
    void ReadPersistentData(vxPlayer* owner, const vxSpawnArgs& dict);
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int AmmoIndexForName(const char* ammoName) const;
    int MaxAmmoForType(vxPlayer* owner, const char* ammoName) const;
    const char* AmmoDisplayName(int ammoIndex) const;
    int WeaponIndexForAmmoName(const vxDict& spawnArgs, const char* ammoName) const;
    int AmmoIndexForWeapon(const char* weaponName, int* ammoRequired) const;
    void AddPickupNotice(const char* name, const char* icon, vxPlayer* owner);
    bool Give(vxPlayer* owner, const vxDict& spawnArgs, const char* statName, const char* value, bool updateHud);
    int SlotOfWeapon(int weapon) const;
    int FreeSlot() const;
    void SetSlotWeapon(int weapon, int slot);
    int CountWeaponsUsingAmmo(const vxDict& spawnArgs, int ammoIndex) const;
    void RemoveWeapon(const vxDict& spawnArgs, const char* weaponName, int weaponIndex, bool* removed);
    int AvailableShots(int ammoIndex, int amountPerShot) const;
    int AvailableShotsForWeapon(const char* weaponName, bool includeClip, vxPlayer* owner) const;
    bool ConsumeAmmo(int ammoIndex, int amount);
    void DepleteArmor();

    int maxHealth;
    int weaponBits;
    int powerUpBits;
    int armor;
    int maxArmor;
    int ammo[MAX_AMMO_TYPES];  // negative: unlimited
    int clip[MAX_WEAPONS];     // -1: not set
    int powerUpEndTime[MAX_POWERUPS];
    int lastAmmoUseTime;
    int depleteArmor;   // armour decays down to this; 0 for no decay
    float depleteRate;  // seconds between steps
    int depleteAmount;
    int nextArmorDepleteTime;  // 0 when not scheduled
    int pdasViewed[4];         // 128 flags
    int selPDA;
    int selEmail;
    int selVideo;
    int selAudio;
    bool pdaOpened;
    bool gorbelScore;
    vxList<vxDict*> items;  // owned
    vxList<vxStr> pdas;
    vxList<vxStr> pdaSecurity;
    vxList<vxStr> videos;
    vxList<vxStr> emails;
    bool ammoPulse;
    bool weaponPulse;
    bool armorPulse;
    int lastWeaponGiveTime;
    vxList<vxLevelTrigger> levelTriggers;
    int nextPickupTime;
    int nextPickupSlot;  // 1 to 5
    int pickupGroupStartTime;
    vxList<vxPickupNotice> pickupNotices;
    vxList<vxObjectiveInfo> objectives;
    int nextWeaponPickupTime;
    int weapInSlot[MAX_WEAPON_SLOTS];  // -1: empty
};

#endif
