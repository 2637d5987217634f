// The inventory's save-game record. A damaged file cannot make the restore allocate beyond
// what it holds: every count is bounded by its limit and by the bytes left.
#include <cstring>

#include "game/SaveGame.h"
#include "game/player/PlayerInventory.h"

namespace {

// Far beyond what a game gathers; a larger count is a damaged file.
const int MAX_SAVED_ITEMS = 1024;
// Shared limit for the four name lists, the pickup notices, the objectives and the level triggers.
// ReadCount refuses a larger count, so raise it before letting one of those lists grow past it.
const int MAX_SAVED_NAMES = 4096;

// A string is at least its length word; a dictionary at least its pair count.
const int MIN_STRING_BYTES = 4;
const int MIN_DICT_BYTES = 4;

// Reads a list length and tests it before the caller allocates or loops on it. Zero is valid and
// gives an empty list. minBytesEach is the smallest space one entry can take in the file, so it
// must not be set higher than that or good saves are refused.
int ReadCount(vxRestoreGame* savefile, const char* what, int limit, int minBytesEach) {
    int count;
    savefile->ReadInt(count);
    // Remaining() is taken after the count itself has been read. With 40 bytes left and entries of
    // at least 8 bytes, 40 / 8 = 5, so a count of 5 passes and 6 is refused even though it is far
    // below the limit.
    if (count < 0 || count > limit || count > savefile->Remaining() / minBytesEach) {
        savefile->Error("vxPlayerInventory::Restore: bad %s count %d", what, count);
    }
    return count;
}

// Writes the length first, then the strings, which is the layout ReadNames expects.
void WriteNames(vxSaveGame* savefile, const vxList<vxStr>& names) {
    savefile->WriteInt(names.Num());
    for (int i = 0; i < names.Num(); i++) {
        savefile->WriteString(names[i].c_str());
    }
}

// The count is checked before the old names are dropped, and the list then grows one string at a
// time as each is read.
void ReadNames(vxRestoreGame* savefile, const char* what, vxList<vxStr>& names) {
    const int num = ReadCount(savefile, what, MAX_SAVED_NAMES, MIN_STRING_BYTES);
    names.Clear();
    for (int i = 0; i < num; i++) {
        vxStr name;
        savefile->ReadString(name);
        names.Append(name);
    }
}

// Accepts -1 for an empty slot and 0 to 31 for a weapon, the same range that indexes clip; 32 is
// refused.
void ReadWeaponNumber(vxRestoreGame* savefile, int& weapon) {
    savefile->ReadInt(weapon);
    if (weapon < -1 || weapon >= MAX_WEAPONS) {
        savefile->Error("vxPlayerInventory::Restore: weapon %d in a slot", weapon);
    }
}

}  // namespace

// The record carries no field names, so the order of the writes is the format. A field added,
// removed or moved here needs the same change at the same place in Restore, or every later value
// is misread.
void vxPlayerInventory::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(maxHealth);
    savefile->WriteInt(weaponBits);
    savefile->WriteInt(powerUpBits);
    savefile->WriteInt(armor);
    savefile->WriteInt(maxArmor);
    savefile->WriteInt(lastAmmoUseTime);
    savefile->WriteInt(depleteArmor);
    savefile->WriteFloat(depleteRate);
    savefile->WriteInt(depleteAmount);
    savefile->WriteInt(nextArmorDepleteTime);
    // The fixed arrays are written without a count. Changing MAX_AMMO_TYPES, MAX_WEAPONS or
    // MAX_POWERUPS therefore shifts everything after them and breaks existing saves.
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        savefile->WriteInt(ammo[i]);
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        savefile->WriteInt(clip[i]);
    }
    for (int i = 0; i < MAX_POWERUPS; i++) {
        savefile->WriteInt(powerUpEndTime[i]);
    }

    savefile->WriteInt(items.Num());
    for (int i = 0; i < items.Num(); i++) {
        savefile->WriteDict(items[i]);
    }

    for (int i = 0; i < 4; i++) {
        savefile->WriteInt(pdasViewed[i]);
    }
    savefile->WriteInt(selPDA);
    // Video goes before e-mail, unlike the order of declaration; Restore reads them the same way.
    savefile->WriteInt(selVideo);
    savefile->WriteInt(selEmail);
    savefile->WriteInt(selAudio);
    savefile->WriteBool(pdaOpened);
    savefile->WriteBool(gorbelScore);

    WriteNames(savefile, pdas);
    WriteNames(savefile, pdaSecurity);
    WriteNames(savefile, videos);
    WriteNames(savefile, emails);

    // Both slots are written by hand, not in a loop over MAX_WEAPON_SLOTS, so a third slot needs a
    // line here and in Restore.
    savefile->WriteInt(weapInSlot[0]);
    savefile->WriteInt(weapInSlot[1]);
    savefile->WriteInt(nextWeaponPickupTime);
    savefile->WriteInt(nextPickupTime);
    savefile->WriteInt(nextPickupSlot);
    savefile->WriteInt(pickupGroupStartTime);

    savefile->WriteInt(pickupNotices.Num());
    for (int i = 0; i < pickupNotices.Num(); i++) {
        // Icon comes before name, the reverse of the struct. Both are strings, so a mismatch with
        // Restore would swap them without an error.
        savefile->WriteString(pickupNotices[i].icon.c_str());
        savefile->WriteString(pickupNotices[i].name.c_str());
    }
    savefile->WriteInt(objectives.Num());
    for (int i = 0; i < objectives.Num(); i++) {
        savefile->WriteString(objectives[i].screenshot.c_str());
        savefile->WriteString(objectives[i].text.c_str());
        savefile->WriteString(objectives[i].title.c_str());
    }
    savefile->WriteInt(levelTriggers.Num());
    for (int i = 0; i < levelTriggers.Num(); i++) {
        savefile->WriteString(levelTriggers[i].levelName.c_str());
        savefile->WriteString(levelTriggers[i].triggerName.c_str());
    }

    savefile->WriteBool(ammoPulse);
    savefile->WriteBool(weaponPulse);
    savefile->WriteBool(armorPulse);
    savefile->WriteInt(lastWeaponGiveTime);
}

// Replaces the whole state, so it can run on an inventory already in use: the scalars are
// overwritten and each list is emptied or resized to its saved count.
void vxPlayerInventory::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(maxHealth);
    savefile->ReadInt(weaponBits);
    savefile->ReadInt(powerUpBits);
    savefile->ReadInt(armor);
    savefile->ReadInt(maxArmor);
    savefile->ReadInt(lastAmmoUseTime);
    savefile->ReadInt(depleteArmor);
    savefile->ReadFloat(depleteRate);
    savefile->ReadInt(depleteAmount);
    savefile->ReadInt(nextArmorDepleteTime);
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        savefile->ReadInt(ammo[i]);
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        savefile->ReadInt(clip[i]);
    }
    for (int i = 0; i < MAX_POWERUPS; i++) {
        savefile->ReadInt(powerUpEndTime[i]);
    }

    // The list holds plain pointers it owns, so the dictionaries are deleted first. Clearing comes
    // before ReadCount so that a refused count leaves an empty list and not pointers to freed
    // items.
    for (int i = 0; i < items.Num(); i++) {
        delete items[i];
    }
    items.Clear();
    const int numItems = ReadCount(savefile, "item", MAX_SAVED_ITEMS, MIN_DICT_BYTES);
    for (int i = 0; i < numItems; i++) {
        // Owned by the list before the read, so an error in it leaves nothing behind.
        vxDict* item = new vxDict;
        items.Append(item);
        savefile->ReadDict(*item);
    }

    for (int i = 0; i < 4; i++) {
        savefile->ReadInt(pdasViewed[i]);
    }
    savefile->ReadInt(selPDA);
    savefile->ReadInt(selVideo);
    savefile->ReadInt(selEmail);
    savefile->ReadInt(selAudio);
    savefile->ReadBool(pdaOpened);
    savefile->ReadBool(gorbelScore);

    ReadNames(savefile, "PDA", pdas);
    ReadNames(savefile, "security", pdaSecurity);
    ReadNames(savefile, "video", videos);
    ReadNames(savefile, "e-mail", emails);

    ReadWeaponNumber(savefile, weapInSlot[0]);
    ReadWeaponNumber(savefile, weapInSlot[1]);
    savefile->ReadInt(nextWeaponPickupTime);
    savefile->ReadInt(nextPickupTime);
    savefile->ReadInt(nextPickupSlot);
    savefile->ReadInt(pickupGroupStartTime);

    // A notice is two strings, so at least 8 bytes: with 80 bytes left, at most 10 are accepted.
    // The list is sized once and its entries are then read in place.
    pickupNotices.SetNum(ReadCount(savefile, "notice", MAX_SAVED_NAMES, 2 * MIN_STRING_BYTES));
    for (int i = 0; i < pickupNotices.Num(); i++) {
        savefile->ReadString(pickupNotices[i].icon);
        savefile->ReadString(pickupNotices[i].name);
    }
    // Three strings make at least 12 bytes per objective, so 100 bytes left allow no more than 8.
    objectives.SetNum(ReadCount(savefile, "objective", MAX_SAVED_NAMES, 3 * MIN_STRING_BYTES));
    for (int i = 0; i < objectives.Num(); i++) {
        savefile->ReadString(objectives[i].screenshot);
        savefile->ReadString(objectives[i].text);
        savefile->ReadString(objectives[i].title);
    }
    levelTriggers.SetNum(ReadCount(savefile, "level trigger", MAX_SAVED_NAMES, 2 * MIN_STRING_BYTES));
    for (int i = 0; i < levelTriggers.Num(); i++) {
        savefile->ReadString(levelTriggers[i].levelName);
        savefile->ReadString(levelTriggers[i].triggerName);
    }

    savefile->ReadBool(ammoPulse);
    savefile->ReadBool(weaponPulse);
    savefile->ReadBool(armorPulse);
    savefile->ReadInt(lastWeaponGiveTime);
}
