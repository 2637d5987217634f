// The player's inventory: the gifts of ammunition, armour, powerups and weapons, the rules that
// test and use up ammunition, armour decay, the HUD's pickup lines, taking weapons away and the
// keys that carry the whole record across a map change.
#include "game/player/PlayerInventory.h"
#include "game/entities/SpawnArgs.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/LangDict.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/GameTime.h"
#include "game/gamesys/SaturatingInt.h"
#include "game/network/NetEventQueue.h"
#include "game/player/AmmoTypes.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

// No second "newWeapon" HUD event within this time of the last.
const int NEW_WEAPON_HUD_INTERVAL = 1000;

// Indexed by power-up number, so the order must match the POWERUP_ values.
const char* const POWERUP_DEFS[MAX_POWERUPS] = {"powerup_frenzy", "powerup_invisibility", "powerup_megahealth",
                                                "powerup_adrenaline"};

// "<prefix><i>" as "%i" writes it. Formatted by hand: a map change writes and reads some 150
// such keys.
class vxNumberedKey {
public:
    // The prefix is copied once and Of rewrites just the number behind it. The assertion keeps 16
    // bytes free, enough for any int, which needs 11 and the terminator.
    explicit vxNumberedKey(const char* prefix) : length(strlen(prefix)) {
        assert(length < sizeof(text) - 16);
        memcpy(text, prefix, length);
    }
    // The result points into this object: the next call overwrites it, and it ends with the
    // object. Callers use it at once or copy it.
    const char* Of(int i) {
        *std::to_chars(text + length, text + sizeof(text) - 1, i).ptr = '\0';
        return text;
    }

private:
    char text[48];
    size_t length;
};

// "def_weapon<i>" of the dictionary, "" when absent.
const char* WeaponDefName(const vxDict& spawnArgs, int weapon) {
    return spawnArgs.GetString(vxNumberedKey("def_weapon").Of(weapon), "");
}

// The weapon definition of a name; a missing one ends the operation.
const vxDict& WeaponDef(const char* weaponName) {
    const vxDict* def = gameLocal->FindEntityDefDict(weaponName, false);
    if (!def) {
        // This call must not return, since the pointer is dereferenced right after it.
        gameLocal->RaiseError("Unknown weapon in decl '%s'", weaponName);
    }
    return *def;
}

void SetIntKey(vxDict& dict, const char* key, int value) {
    char text[16];
    *std::to_chars(text, text + sizeof(text) - 1, value).ptr = '\0';
    dict.Set(key, text);
}

bool HasPrefix(const vxKeyValue& kv, const char* prefix, int prefixLength) {
    return vxStr::CompareNoCaseN(kv.GetKey().c_str(), prefix, prefixLength) == 0;
}

// The number n of a "<prefix><n><end>" key, as "%i" writes it, and what follows the end; -1 for
// other keys. The prefix is matched ignoring letter case, as the prefix search does.
int IndexOfKey(const char* key, const char* prefix, char end, const char** rest) {
    // Most keys differ in the first letter: skip the locale-aware comparison for them.
    if ((key[0] | 0x20) != (prefix[0] | 0x20)) {
        return -1;
    }
    const int length = static_cast<int>(strlen(prefix));
    if (vxStr::CompareNoCaseN(key, prefix, length) != 0) {
        return -1;
    }
    const char* digits = key + length;
    const char* p = digits;
    long long number = 0;
    // Ten digits are enough for INT_MAX, and stopping there keeps the sum far from overflowing 64
    // bits. An eleventh digit then fails the test of the end character.
    while (*p >= '0' && *p <= '9' && p - digits < 10) {
        number = number * 10 + (*p - '0');
        p++;
    }
    const long long count = p - digits;
    // With prefix "item_" and a space as the end, "item_3 inv_name" gives 3 and the rest
    // "inv_name". "item_03 inv_name" is refused: the writer never makes it, and it would otherwise
    // land on the same item as "item_3".
    if (count == 0 || *p != end || number > INT_MAX || (count > 1 && digits[0] == '0')) {
        return -1;
    }
    if (rest) {
        *rest = end ? p + 1 : p;
    }
    return static_cast<int>(number);
}

// A count read from the persistent keys: never below 0 and never beyond the highest entry the
// dictionary holds, so a damaged dictionary cannot make a huge list.
int BoundedCount(const vxDict& dict, const char* countKey, const char* entryPrefix, char end) {
    const int count = dict.GetInt(countKey, "0");
    if (count <= 0) {
        if (count < 0) {
            gameLocal->PrintWarning("Persistent count '%s' of %d is negative: none read", countKey, count);
        }
        return 0;
    }
    int present = 0;
    // Goes by the highest number found, not by how many keys there are: entries 0 and 4 alone
    // allow a count of 5. A count of 5000 with entries 0 and 1 is cut to 2.
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const int index = IndexOfKey(dict.GetKeyVal(i)->GetKey().c_str(), entryPrefix, end, nullptr);
        if (index >= present) {
            present = index + 1;
        }
    }
    if (count > present) {
        gameLocal->PrintWarning("Persistent count '%s' of %d is beyond the %d '%s' entries present", countKey, count,
                                present, entryPrefix);
        return present;
    }
    return count;
}

// Fills a list of names from "<prefix><i>" keys, sized by the count key.
void ReadNameList(const vxDict& dict, const char* countKey, const char* prefix, vxList<vxStr>& list) {
    const int count = BoundedCount(dict, countKey, prefix, '\0');
    list.SetNum(count);
    vxNumberedKey key(prefix);
    for (int i = 0; i < count; i++) {
        // A gap in the numbers leaves the name "default" in the list, so the later entries keep
        // their places.
        list[i] = dict.GetString(key.Of(i), "default");
    }
}

void WriteNameList(vxDict& dict, const char* countKey, const char* prefix, const vxList<vxStr>& list) {
    vxNumberedKey key(prefix);
    for (int i = 0; i < list.Num(); i++) {
        dict.Set(key.Of(i), list[i].c_str());
    }
    // Written for an empty list too, so an older count cannot survive. Entries left over from a
    // longer list stay in the dictionary but lie beyond the count and are not read.
    SetIntKey(dict, countKey, list.Num());
}

bool HasInventoryKeys(const vxDict& item) { return item.MatchPrefix("inv_") != nullptr; }

bool ValidAmmoIndex(int ammoIndex) { return ammoIndex >= 0 && ammoIndex < MAX_AMMO_TYPES; }

}  // namespace

vxPlayerInventory::vxPlayerInventory() { Clear(); }

// The list owns its dictionaries. It is emptied after the deletes so that no pointer can be freed
// twice, as Clear and the destructor both come through here.
static void FreeItems(vxList<vxDict*>& items) {
    for (int i = 0; i < items.Num(); i++) {
        delete items[i];
    }
    items.Clear();
}

vxPlayerInventory::~vxPlayerInventory() { FreeItems(items); }

// Serves both the constructor and ReadPersistentData, so a new field needs its start value here or
// it would carry over from the previous state.
void vxPlayerInventory::Clear() {
    maxHealth = 0;
    weaponBits = 0;
    powerUpBits = 0;
    armor = 0;
    maxArmor = 0;
    memset(ammo, 0, sizeof(ammo));
    for (int i = 0; i < MAX_WEAPONS; i++) {
        // -1 means the clip was never set, which differs from 0, an empty clip.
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
    // The HUD's pickup lines count from 1.
    nextPickupSlot = 1;
    pickupGroupStartTime = 0;
    pickupNotices.Clear();
    objectives.Clear();
    nextWeaponPickupTime = 0;
    for (int i = 0; i < MAX_WEAPON_SLOTS; i++) {
        // -1 marks a free slot; FreeSlot searches for this value.
        weapInSlot[i] = -1;
    }
}

// A time of 0 asks for the definition's own "time", which is in seconds: 30 becomes 30000
// milliseconds. Numbers out of range are ignored.
void vxPlayerInventory::GivePowerUp(vxPlayer*, int powerup, int msec) {
    if (powerup < 0 || powerup >= MAX_POWERUPS) {
        return;
    }
    if (msec == 0) {
        // A missing definition gives no time.
        const vxDict* def = gameLocal->FindEntityDefDict(POWERUP_DEFS[powerup], false);
        msec = def ? vxSaturatingInt::Mul(def->GetInt("time", "0"), 1000) : 0;
    }
    powerUpBits |= 1 << powerup;
    // Counts from now, so a second gift replaces the remaining time and does not add to it.
    powerUpEndTime[powerup] = vxGameTime::TimeAfterMs(gameLocal->time, msec);
}

void vxPlayerInventory::ClearPowerUps() {
    powerUpBits = 0;
    memset(powerUpEndTime, 0, sizeof(powerUpEndTime));
}

// The key names are a contract with ReadPersistentData: a change on one side needs the same change
// on the other. Power-ups are not written and so end with the map. Neither are the maximums and
// the armour decay settings, which are read from the spawn arguments.
void vxPlayerInventory::WritePersistentData(vxDict& dict) const {
    SetIntKey(dict, "armor", armor);
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        const char* name = GetAmmoNameForNum(i);
        // A number without a name has no key to be stored under and is skipped.
        if (name) {
            SetIntKey(dict, name, ammo[i]);
        }
    }
    vxNumberedKey clipKey("clip");
    for (int i = 0; i < MAX_WEAPONS; i++) {
        SetIntKey(dict, clipKey.Of(i), clip[i]);
    }

    // Only an item's "inv_" keys cross; items without any are not counted.
    int numItems = 0;
    vxNumberedKey itemPrefix("item_");
    for (int i = 0; i < items.Num(); i++) {
        const vxDict& item = *items[i];
        if (!HasInventoryKeys(item)) {
            continue;
        }
        // Keys take the form "item_0 inv_name". The space after the number is the end mark that
        // the reader looks for.
        vxStr prefix(itemPrefix.Of(numItems));
        prefix.Append(' ');
        for (int k = 0; k < item.GetNumKeyVals(); k++) {
            const vxKeyValue* kv = item.GetKeyVal(k);
            if (HasPrefix(*kv, "inv_", 4)) {
                vxStr itemKey(prefix);
                itemKey.AppendStr(kv->GetKey());
                dict.Set(itemKey.c_str(), kv->GetValue().c_str());
            }
        }
        // Advances for written items alone, so the numbers have no gaps: of three items whose
        // second has no "inv_" key, the third is stored as item 1 and the count is 2.
        numItems++;
    }
    SetIntKey(dict, "items", numItems);

    vxNumberedKey viewedKey("pdasViewed_");
    for (int i = 0; i < 4; i++) {
        SetIntKey(dict, viewedKey.Of(i), pdasViewed[i]);
    }
    SetIntKey(dict, "selPDA", selPDA);
    SetIntKey(dict, "selVideo", selVideo);
    SetIntKey(dict, "selEmail", selEmail);
    SetIntKey(dict, "selAudio", selAudio);
    SetIntKey(dict, "pdaOpened", pdaOpened);
    SetIntKey(dict, "gorbelScore", gorbelScore);
    WriteNameList(dict, "pdas", "pda_", pdas);
    WriteNameList(dict, "videos", "video_", videos);
    WriteNameList(dict, "emails", "email_", emails);
    SetIntKey(dict, "weapon_bits", weaponBits);

    SetIntKey(dict, "levelTriggers", levelTriggers.Num());
    vxNumberedKey levelKey("levelTrigger_Level_");
    vxNumberedKey triggerKey("levelTrigger_Trigger_");
    for (int i = 0; i < levelTriggers.Num(); i++) {
        // The level and the trigger name share a number, which pairs them up again on reading.
        dict.Set(levelKey.Of(i), levelTriggers[i].levelName.c_str());
        dict.Set(triggerKey.Of(i), levelTriggers[i].triggerName.c_str());
    }
    vxNumberedKey slotKey("weapInSlot_");
    for (int i = 0; i < MAX_WEAPON_SLOTS; i++) {
        SetIntKey(dict, slotKey.Of(i), weapInSlot[i]);
    }
    // A carried-over player already has its weapons.
    dict.Set("giveInitialWeapons", "0");
}

// One dictionary supplies both the carried-over values and the player's spawn keys. A key that is
// absent takes the default given here, so a new player and one from another map go through the
// same code. What the inventory held before is dropped first.
void vxPlayerInventory::ReadPersistentData(vxPlayer* owner, const vxSpawnArgs& dict) {
    Clear();
    maxHealth = dict.GetInt("maxhealth", "100");
    armor = dict.GetInt("armor", "50");
    maxArmor = dict.GetInt("maxarmor", "100");
    depleteArmor = dict.GetInt("deplete_armor", "0");
    depleteRate = dict.GetFloat("deplete_rate", "2.0");
    depleteAmount = dict.GetInt("deplete_ammount", "1");

    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        const char* name = GetAmmoNameForNum(i);
        if (name) {
            ammo[i] = dict.GetInt(name, "0");
        }
    }
    vxNumberedKey clipKey("clip");
    for (int i = 0; i < MAX_WEAPONS; i++) {
        clip[i] = dict.GetInt(clipKey.Of(i), "-1");
    }

    // One pass over the keys, each "item_<n> " key into item n.
    const int numItems = BoundedCount(dict, "items", "item_", ' ');
    items.SetNum(numItems);
    // Each place gets a dictionary of its own before the pass below writes to it, even an item
    // whose number has no keys; FreeItems deletes them later.
    for (int i = 0; i < numItems; i++) {
        items[i] = new vxDict;
    }
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        const char* itemKey = nullptr;
        const int item = IndexOfKey(kv->GetKey().c_str(), "item_", ' ', &itemKey);
        // Keys numbered at or above the bounded count are passed over, so the index stays inside
        // the list.
        if (item >= 0 && item < numItems) {
            items[item]->Set(itemKey, kv->GetValue().c_str());
        }
    }

    vxNumberedKey viewedKey("pdasViewed_");
    for (int i = 0; i < 4; i++) {
        pdasViewed[i] = dict.GetInt(viewedKey.Of(i), "0");
    }
    selPDA = dict.GetInt("selPDA", "0");
    selEmail = dict.GetInt("selEmail", "0");
    selVideo = dict.GetInt("selVideo", "0");
    selAudio = dict.GetInt("selAudio", "0");
    pdaOpened = dict.GetInt("pdaOpened", "0") != 0;
    gorbelScore = dict.GetInt("gorbelScore", "0") != 0;
    ReadNameList(dict, "pdas", "pda_", pdas);
    ReadNameList(dict, "videos", "video_", videos);
    ReadNameList(dict, "emails", "email_", emails);
    weaponBits = dict.GetInt("weapon_bits", "0");

    // Must follow the reading of "weapon_bits", which assigns the whole set and would wipe out the
    // starting weapons. The key defaults to 1, and the writer stores 0 to keep a carried-over
    // player from getting them again. Skills above 2 have their own weapon list.
    if (dict.GetInt("giveInitialWeapons", "1") != 0) {
        const char* weapons =
            g_skill.GetInteger() > 2 ? dict.GetString("weapon_nightmare", "") : dict.GetString("weapon", "");
        Give(owner, dict, "weapon", weapons, false);
    }

    // The bound is taken from the level keys. A trigger name missing for one of them reads as
    // empty.
    const int numTriggers = BoundedCount(dict, "levelTriggers", "levelTrigger_Level_", '\0');
    levelTriggers.SetNum(numTriggers);
    vxNumberedKey levelKey("levelTrigger_Level_");
    vxNumberedKey triggerKey("levelTrigger_Trigger_");
    for (int i = 0; i < numTriggers; i++) {
        levelTriggers[i].levelName = dict.GetString(levelKey.Of(i), "");
        levelTriggers[i].triggerName = dict.GetString(triggerKey.Of(i), "");
    }
    vxNumberedKey slotKey("weapInSlot_");
    for (int i = 0; i < MAX_WEAPON_SLOTS; i++) {
        weapInSlot[i] = dict.GetInt(slotKey.Of(i), "-1");
    }
}

int vxPlayerInventory::AmmoIndexForName(const char* ammoName) const { return GetAmmoNumForName(ammoName); }

int vxPlayerInventory::MaxAmmoForType(vxPlayer* owner, const char* ammoName) const {
    if (!owner || !ammoName) {
        return 0;
    }
    // The full ammunition name goes behind the prefix: "ammo_shells" is looked up as
    // "max_ammo_shells". A missing key gives 0.
    vxStr key("max_");
    key += ammoName;
    return owner->spawnArgs.GetInt(key.c_str(), "0");
}

const char* vxPlayerInventory::AmmoDisplayName(int ammoIndex) const { return GetAmmoPickupName(ammoIndex); }

// Several weapons may share an ammunition type; the lowest weapon number wins. The result is -1
// when none uses it.
int vxPlayerInventory::WeaponIndexForAmmoName(const vxDict& spawnArgs, const char* ammoName) const {
    for (int i = 0; i < MAX_WEAPONS; i++) {
        const vxDict* def = gameLocal->FindEntityDefDict(WeaponDefName(spawnArgs, i), false);
        if (def && vxStr::CompareNoCase(def->GetString("ammoType", ""), ammoName) == 0) {
            return i;
        }
    }
    return -1;
}

// The shot's cost is an extra result for callers that pass a pointer. An unknown weapon name
// raises an error instead of returning a number.
int vxPlayerInventory::AmmoIndexForWeapon(const char* weaponName, int* ammoRequired) const {
    const vxDict& def = WeaponDef(weaponName);
    if (ammoRequired) {
        *ammoRequired = def.GetInt("ammoRequired", "0");
    }
    return AmmoIndexForName(def.GetString("ammoType", ""));
}

void vxPlayerInventory::AddPickupNotice(const char* name, const char* icon, vxPlayer* owner) {
    if (!name) {
        return;
    }
    const int num = pickupNotices.Num();
    // Compared with the newest queued notice alone, so A, A is shown once while A, B, A is shown
    // three times. Notices already moved to the HUD no longer count.
    if (num > 0 && vxStr::CompareNoCase(pickupNotices[num - 1].name.c_str(), name) == 0) {
        return;
    }
    vxPickupNotice notice;
    vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    // Names starting with "#str_" are keys of the language dictionary; others, and all names when
    // there is no dictionary, are shown as they are.
    if (vxStr::CompareN(name, "#str_", 5) == 0 && strings) {
        notice.name = strings->GetString(name);
    } else {
        notice.name = name;
    }
    notice.icon = icon ? icon : "";
    pickupNotices.Append(notice);

    if (gameLocal->isServer && owner) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // The name is sent as it was given, with any "#str_" key untranslated.
        msg.WriteString(name, MAX_EVENT_PARAM_SIZE);
        owner->ServerSendEvent(vxPlayer::EVENT_PICKUPNAME, &msg, false, -1);
    }
}

namespace {

// The "ammo_" gift: refused at the owner's maximum; a gift of 0 is taken without change.
bool GiveAmmo(vxPlayerInventory& inv, vxPlayer* owner, const char* statName, const char* value) {
    const int i = inv.AmmoIndexForName(statName);
    const int max = inv.MaxAmmoForType(owner, statName);
    // A type without a "max_" key has a maximum of 0, so a gift is refused as soon as the amount
    // held is 0 or more.
    if (inv.ammo[i] >= max) {
        return false;
    }
    const int amount = atoi(value ? value : "");
    if (amount == 0) {
        return true;
    }
    // Saturated: a huge gift must not wrap round to a negative, unlimited amount.
    int total = vxSaturatingInt::Add(inv.ammo[i], amount);
    // Holding 90 of at most 100, a gift of 20 makes 110 and is cut to 100. A maximum of 0 sets no
    // cap at this point.
    if (max > 0 && total > max) {
        total = max;
    }
    inv.ammo[i] = total;
    inv.ammoPulse = true;
    const char* displayName = inv.AmmoDisplayName(i);
    // A type without a display name is still given, just without a line on the HUD.
    if (displayName[0]) {
        inv.AddPickupNotice(displayName, "", owner);
    }
    return true;
}

// "frenzy" and "mega": the value in seconds, or the definition's time when it gives none.
void GiveTimedPowerUp(vxPlayerInventory& inv, int powerup, const char* value) {
    // A value of "12.5" lasts 12500 milliseconds. Missing text or text that is no number reads as
    // 0 and so falls back to the definition.
    int msec = vxGameTime::SecondsToMs(static_cast<float>(atof(value ? value : "")));
    if (msec == 0) {
        const vxDict* def = gameLocal->FindEntityDefDict(POWERUP_DEFS[powerup], false);
        msec = def ? vxSaturatingInt::Mul(def->GetInt("time", "0"), 1000) : 0;
    }
    inv.powerUpBits |= 1 << powerup;
    inv.powerUpEndTime[powerup] = gameLocal->time + msec;
}

// A comma-separated list of weapon definition names; true when a weapon bit was set.
bool GiveWeapons(vxPlayerInventory& inv, vxPlayer* owner, const vxDict& spawnArgs, const char* value, bool updateHud) {
    if (!value) {
        return false;
    }
    const bool noWeapons = gameLocal->world && gameLocal->world->spawnArgs.GetInt("no_Weapons", "0") != 0;
    bool given = false;
    // Walks the list piece by piece; strchr gives null after the last comma, which ends the loop
    // once the last piece is done.
    for (const char* pos = value; pos;) {
        const char* end = strchr(pos, ',');
        vxStr piece;
        if (end) {
            piece.Append(pos, static_cast<int>(end - pos));
            end++;
        } else {
            piece = pos;
        }
        // Has to come before the tests below: they skip with continue, and the loop has no step of
        // its own, so a later place would repeat the same piece for ever.
        pos = end;
        // An empty piece names no weapon; it would match the first unused "def_weapon" number.
        if (piece.Length() == 0) {
            continue;
        }
        int weapon = 0;
        // The number of the "def_weapon" key that matches is also the weapon's bit and its index
        // into the clips.
        while (weapon < MAX_WEAPONS && piece != WeaponDefName(spawnArgs, weapon)) {
            weapon++;
        }
        if (weapon == MAX_WEAPONS) {
            gameLocal->PrintWarning("Unknown weapon '%s'", piece.c_str());
            continue;
        }
        const bool owned = (inv.weaponBits & (1 << weapon)) != 0;
        // In multiplayer an owned weapon may be taken again, but not one that uses no ammunition,
        // as there would be nothing to gain from it.
        if (gameLocal->isMultiplayer && owned) {
            const vxDict* def = gameLocal->FindEntityDefDict(piece.c_str(), false);
            if (def && def->GetInt("ammoRequired", "0") == 0) {
                continue;
            }
        }
        // A map with "no_Weapons" set still lets these two through.
        if (noWeapons && piece != "weapon_fists" && piece != "weapon_homingcube") {
            continue;
        }
        // In single player an owned weapon changes nothing, and a list made up of owned weapons
        // returns false.
        if (!owned || gameLocal->isMultiplayer) {
            // The time limit applies to the HUD event alone: of two weapons in one list, one is
            // announced and both are given.
            if (owner && owner->hud && updateHud &&
                inv.lastWeaponGiveTime + NEW_WEAPON_HUD_INTERVAL < gameLocal->time) {
                owner->hud->SetStateInt("newWeapon", weapon);
                owner->hud->HandleNamedEvent("newWeapon");
                inv.lastWeaponGiveTime = gameLocal->time;
            }
            inv.weaponPulse = true;
            inv.weaponBits |= 1 << weapon;
            given = true;
        }
    }
    return given;
}

}  // namespace

// Picks the handler by the stat's name. The result tells whether the gift was accepted; as with
// the player's own stats, an amount of 0 below the maximum is accepted and changes nothing.
bool vxPlayerInventory::Give(vxPlayer* owner, const vxDict& spawnArgs, const char* statName, const char* value,
                             bool updateHud) {
    if (!statName) {
        return false;
    }
    if (vxStr::CompareNoCaseN(statName, "ammo_", 5) == 0) {
        return GiveAmmo(*this, owner, statName, value);
    }
    if (vxStr::CompareNoCase(statName, "armor") == 0) {
        if (armor >= maxArmor) {
            return false;
        }
        const int amount = atoi(value ? value : "");
        if (amount != 0) {
            armor = std::min(vxSaturatingInt::Add(armor, amount), maxArmor);
            // Puts the decay timer back to unset, so DepleteArmor grants a whole interval before
            // the next loss.
            nextArmorDepleteTime = 0;
            armorPulse = true;
        }
        return true;
    }
    if (vxStr::CompareN(statName, "inclip_", 7) == 0) {
        // Accepted and looked up; whether the value should fill that clip is not settled.
        WeaponIndexForAmmoName(spawnArgs, statName + 7);
        return true;
    }
    if (vxStr::CompareNoCase(statName, "frenzy") == 0) {
        GiveTimedPowerUp(*this, POWERUP_FRENZY, value);
        return true;
    }
    if (vxStr::CompareNoCase(statName, "mega") == 0) {
        GiveTimedPowerUp(*this, POWERUP_MEGAHEALTH, value);
        return true;
    }
    if (vxStr::CompareNoCase(statName, "weapon") == 0) {
        return GiveWeapons(*this, owner, spawnArgs, value, updateHud);
    }
    // Keys that describe a pickup and give nothing; they are declined without the warning below.
    if (vxStr::CompareNoCase(statName, "item") == 0 || vxStr::CompareNoCase(statName, "icon") == 0 ||
        vxStr::CompareNoCase(statName, "name") == 0) {
        return false;
    }
    gameLocal->PrintWarning("Unknown stat '%s' added to player's inventory", statName);
    return false;
}

int vxPlayerInventory::SlotOfWeapon(int weapon) const {
    for (int i = 0; i < MAX_WEAPON_SLOTS; i++) {
        if (weapInSlot[i] == weapon) {
            return i;
        }
    }
    return -1;
}

// A free slot holds -1, so the search for that value finds the first free one. The result -1 means
// that all are taken.
int vxPlayerInventory::FreeSlot() const { return SlotOfWeapon(-1); }

void vxPlayerInventory::SetSlotWeapon(int weapon, int slot) {
    if (slot >= 0 && slot < MAX_WEAPON_SLOTS) {
        weapInSlot[slot] = weapon;
    }
    // Happens for an out-of-range slot too, so the pending weapon pulse is dropped in either case.
    weaponPulse = false;
}

int vxPlayerInventory::CountWeaponsUsingAmmo(const vxDict& spawnArgs, int ammoIndex) const {
    int count = 0;
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (!(weaponBits & (1 << i))) {
            continue;
        }
        const char* weaponName = WeaponDefName(spawnArgs, i);
        // An owned number without a definition name must be skipped, since WeaponDef would raise
        // an error for the empty name.
        if (!weaponName[0]) {
            continue;
        }
        if (AmmoIndexForName(WeaponDef(weaponName).GetString("ammoType", "")) == ammoIndex) {
            count++;
        }
    }
    return count;
}

// Takes the weapon by name when the index is -1, and by index otherwise. Unknown names and other
// indexes out of range raise an error, so the shifts and array accesses below get a valid number.
void vxPlayerInventory::RemoveWeapon(const vxDict& spawnArgs, const char* weaponName, int weaponIndex,
                                     bool* clipCleared) {
    if (weaponIndex == -1) {
        const char* name = weaponName ? weaponName : "";
        weaponIndex = 0;
        while (weaponIndex < MAX_WEAPONS && vxStr::CompareNoCase(WeaponDefName(spawnArgs, weaponIndex), name) != 0) {
            weaponIndex++;
        }
        if (weaponIndex == MAX_WEAPONS) {
            gameLocal->RaiseError("Unknown weapon '%s'", name);
        }
        // The definition goes by the name as the player's key spells it.
        weaponName = WeaponDefName(spawnArgs, weaponIndex);
    } else if (weaponIndex < 0 || weaponIndex >= MAX_WEAPONS) {
        gameLocal->RaiseError("Unknown weapon '%d'", weaponIndex);
    }
    if (!weaponName) {
        weaponName = WeaponDefName(spawnArgs, weaponIndex);
    }
    const vxDict& def = WeaponDef(weaponName);
    // The ammunition stays; only the clip forgets its rounds.
    if (AmmoIndexForName(def.GetString("ammoType", "")) != 0) {
        clip[weaponIndex] = -1;
        if (clipCleared) {
            *clipCleared = false;
        }
    }
    // Clears this weapon's bit and leaves the others as they are. The slot is freed as well, or it
    // would go on naming a weapon the player no longer has.
    weaponBits &= ~(1 << weaponIndex);
    const int slot = SlotOfWeapon(weaponIndex);
    if (slot != -1) {
        weapInSlot[slot] = -1;
    }
}

// -1 stands for no limit: type 0, a shot that costs nothing, an index out of range or a negative
// supply. Otherwise 7 rounds at 2 a shot give 3.
int vxPlayerInventory::AvailableShots(int ammoIndex, int amountPerShot) const {
    if (ammoIndex == 0 || amountPerShot == 0 || !ValidAmmoIndex(ammoIndex) || ammo[ammoIndex] < 0) {
        return -1;
    }
    return ammo[ammoIndex] / amountPerShot;
}

int vxPlayerInventory::AvailableShotsForWeapon(const char* weaponName, bool includeClip, vxPlayer* owner) const {
    const vxDict& def = WeaponDef(weaponName);
    const int required = def.GetInt("ammoRequired", "0");
    const int ammoIndex = AmmoIndexForName(def.GetString("ammoType", ""));
    int count = -1;
    if (ammoIndex != 0 && required != 0 && ammo[ammoIndex] >= 0) {
        count = ammo[ammoIndex] / required;
    }
    // Unlimited ammunition stays unlimited, and a clip that was never set holds nothing.
    if (includeClip && owner && count >= 0) {
        // Finds the weapon's number by its name to reach its clip. With 30 rounds at 1 a shot and
        // 8 in the clip, the count is 38.
        for (int i = 0; i < MAX_WEAPONS; i++) {
            if (vxStr::Compare(WeaponDefName(owner->spawnArgs, i), weaponName) == 0) {
                if (clip[i] > 0) {
                    count = vxSaturatingInt::Add(count, clip[i]);
                }
                break;
            }
        }
    }
    return count;
}

// Takes the ammunition and reports whether the shot may go ahead. An unlimited supply is neither
// reduced nor stamped with a time of use.
bool vxPlayerInventory::ConsumeAmmo(int ammoIndex, int amount) {
    if (!ValidAmmoIndex(ammoIndex)) {
        return false;
    }
    const int current = ammo[ammoIndex];
    if (current < 0) {
        return true;  // unlimited
    }
    // The quotient is 0 when there is less than one shot's worth: 1 round at a cost of 2 is
    // refused with nothing taken, while 5 rounds pass and leave 3. Type 0 and a cost of 0 skip the
    // test.
    if (ammoIndex != 0 && amount != 0 && current / amount == 0) {
        return false;
    }
    ammo[ammoIndex] = vxSaturatingInt::Sub(ammo[ammoIndex], amount);
    lastAmmoUseTime = gameLocal->time;
    return true;
}

// Armour above depleteArmor wears down to that level and stops there; a level of 0 turns the decay
// off. Needs repeated calls, as each takes at most one step.
void vxPlayerInventory::DepleteArmor() {
    if (depleteArmor == 0 || depleteArmor >= armor) {
        return;
    }
    const int interval = vxGameTime::SecondsToMs(depleteRate);
    // 0 means the timer is not running yet, so the first call only starts it and takes no armour.
    if (nextArmorDepleteTime == 0) {
        nextArmorDepleteTime = vxGameTime::TimeAfterMs(gameLocal->time, interval);
    } else if (nextArmorDepleteTime < gameLocal->time) {
        // With a level of 100 and an amount of 10, armour of 125 goes to 115, 105 and then 100,
        // not 95.
        armor = std::max(vxSaturatingInt::Sub(armor, depleteAmount), depleteArmor);
        nextArmorDepleteTime = vxGameTime::TimeAfterMs(gameLocal->time, interval);
    }
}
