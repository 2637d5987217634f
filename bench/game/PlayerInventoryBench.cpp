// A map change of a player with a full inventory (16 ammunition types, 32 clips, 20 items of two
// carried keys, 4 PDAs, 4 videos, 8 e-mails, 4 level triggers): the persistent dictionary written
// and read back into a fresh inventory, beside the same keys and values through a
// std::unordered_map of strings with std::to_chars and std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "bench/game/EntityBenchWorld.h"
#include "game/entities/SpawnArgs.h"
#include "game/player/PlayerInventory.h"

namespace {

// Times an inventory's round trip through a string dictionary, once with the game's own inventory
// and vxSpawnArgs, once with vxMapInventory and a std::unordered_map. FillInventory supplies the
// content for both, so these counts set the load on each side. Every iteration writes into a new
// dictionary and then reads it into an inventory that is kept between iterations. On the map side
// WriteMap and ReadMap must agree on key names, numbering and counts, since the keys are the only
// link between them.
const int NUM_ITEMS = 20;
const int NUM_PDAS = 4;
const int NUM_VIDEOS = 4;
const int NUM_EMAILS = 8;
const int NUM_TRIGGERS = 4;

// Each index has its own static row, so names returned for different indices stay valid side by
// side. The index must lie in 0 to MAX_AMMO_TYPES - 1.
const char* AmmoName(int i) {
    static char names[MAX_AMMO_TYPES][32];
    snprintf(names[i], sizeof(names[i]), "ammo_type%d", i);
    return names[i];
}

// Gives each ammunition name a number in one definition and a display text in the other. The first
// reference is still used after the second lookup, so defs must keep references valid when it
// inserts an entry.
void DefineAmmoTypes(vxBenchGame& game) {
    vxDict& types = game.defs["ammo_types"];
    vxDict& names = game.defs["ammo_names"];
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        char number[16];
        snprintf(number, sizeof(number), "%d", i);
        types.Set(AmmoName(i), number);
        names.Set(AmmoName(i), "Rounds");
    }
}

std::string Numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

void FillInventory(vxPlayerInventory& inv) {
    inv.armor = 75;
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        // The amounts differ by type: type 0 has none, type 3 has 30.
        inv.ammo[i] = 10 * i;
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        inv.clip[i] = i;
    }
    for (int i = 0; i < NUM_ITEMS; i++) {
        vxDict* item = new vxDict;
        item->Set("inv_name", Numbered("Keycard ", i).c_str());
        item->Set("inv_icon", Numbered("guis/assets/hud/items/key", i).c_str());
        // This key lacks the inv_ prefix, so WriteMap leaves it out and two of an item's three
        // keys are carried over.
        item->Set("model", "models/items/keycard.lwo");
        inv.items.Append(item);
    }
    for (int i = 0; i < NUM_PDAS; i++) {
        inv.pdas.Append(Numbered("pda_marine", i).c_str());
    }
    for (int i = 0; i < NUM_VIDEOS; i++) {
        inv.videos.Append(Numbered("video_log", i).c_str());
    }
    for (int i = 0; i < NUM_EMAILS; i++) {
        inv.emails.Append(Numbered("email_message", i).c_str());
    }
    for (int i = 0; i < NUM_TRIGGERS; i++) {
        vxLevelTrigger trigger;
        trigger.levelName = Numbered("maps/level", i).c_str();
        trigger.triggerName = Numbered("trigger_start", i).c_str();
        inv.levelTriggers.Append(trigger);
    }
    // 0x3f sets bits 0 to 5, so the weapons 1 and 3 placed in the slots below are among those
    // held.
    inv.weaponBits = 0x3f;
    inv.weapInSlot[0] = 1;
    inv.weapInSlot[1] = 3;
}

void BM_PersistentInfo_ours(benchmark::State& state) {
    vxEntityBenchWorld world(nullptr);
    DefineAmmoTypes(world.game);
    vxPlayerInventory inv;
    FillInventory(inv);
    vxPlayerInventory back;
    for (auto _ : state) {
        // The persistent keys are read back as a player's spawn keys.
        vxSpawnArgs dict(nullptr);
        // The dictionary starts empty in each iteration, so the write pays for inserting the keys
        // and the read sees nothing older.
        inv.WritePersistentData(dict);
        back.ReadPersistentData(nullptr, dict);
        benchmark::DoNotOptimize(back.items.Num());
    }
}
BENCHMARK(BM_PersistentInfo_ours);

// The peer's record: the same fields as plain containers.
struct vxMapInventory {
    int armor = 0;
    // WriteMap stores neither this nor maxArmor, so after a round trip both hold ReadMap's
    // fallback of 100.
    int maxHealth = 0;
    int maxArmor = 0;
    int ammo[MAX_AMMO_TYPES] = {};
    int clip[MAX_WEAPONS] = {};
    std::vector<std::unordered_map<std::string, std::string>> items;
    int pdasViewed[4] = {};
    // Indexed in the order of the selections arrays: selPDA, selVideo, selEmail, selAudio.
    int sel[4] = {};
    // Element 0 travels as pdaOpened, element 1 as gorbelScore.
    int flags[2] = {};
    std::vector<std::string> pdas, videos, emails;
    int weaponBits = 0;
    // The first string is the level name, the second the trigger name.
    std::vector<std::pair<std::string, std::string>> triggers;
    int weapInSlot[2] = {};
};

typedef std::unordered_map<std::string, std::string> vxStringMap;

void SetInt(vxStringMap& map, const std::string& key, int value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    map[key] = std::string(text, end);
}

// The fallback covers only a missing key. Text that does not start with a number gives 0, because
// std::from_chars then leaves value untouched.
int GetInt(const vxStringMap& map, const std::string& key, int fallback) {
    auto it = map.find(key);
    if (it == map.end()) {
        return fallback;
    }
    int value = 0;
    std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
    return value;
}

// Numbers the entries from 0 and stores the count under a key of its own: four PDAs become pda_0
// to pda_3 with pdas set to 4. An empty list writes just a count of 0.
void WriteList(vxStringMap& map, const char* count, const char* prefix, const std::vector<std::string>& list) {
    for (size_t i = 0; i < list.size(); i++) {
        map[Numbered(prefix, static_cast<int>(i))] = list[i];
    }
    SetInt(map, count, static_cast<int>(list.size()));
}

// The count decides the size, so a missing count gives an empty list. An entry missing below the
// count becomes the text default.
void ReadList(const vxStringMap& map, const char* count, const char* prefix, std::vector<std::string>& list) {
    list.resize(GetInt(map, count, 0));
    for (size_t i = 0; i < list.size(); i++) {
        auto it = map.find(Numbered(prefix, static_cast<int>(i)));
        list[i] = it == map.end() ? "default" : it->second;
    }
}

// Expects an empty map: entries are added or overwritten but never removed, so older items would
// survive and be picked up by ReadMap's scan.
void WriteMap(const vxMapInventory& inv, vxStringMap& map) {
    SetInt(map, "armor", inv.armor);
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        SetInt(map, AmmoName(i), inv.ammo[i]);
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        SetInt(map, Numbered("clip", i), inv.clip[i]);
    }
    for (size_t i = 0; i < inv.items.size(); i++) {
        for (const auto& kv : inv.items[i]) {
            if (kv.first.compare(0, 4, "inv_") == 0) {
                // The space ends the number, which lets ReadMap split the key again: item 12
                // stores its icon under "item_12 inv_icon".
                map[Numbered("item_", static_cast<int>(i)) + " " + kv.first] = kv.second;
            }
        }
    }
    // The count includes items that had no inv_ keys, so the others keep their positions.
    SetInt(map, "items", static_cast<int>(inv.items.size()));
    for (int i = 0; i < 4; i++) {
        SetInt(map, Numbered("pdasViewed_", i), inv.pdasViewed[i]);
    }
    const char* const selections[] = {"selPDA", "selVideo", "selEmail", "selAudio"};
    for (int i = 0; i < 4; i++) {
        SetInt(map, selections[i], inv.sel[i]);
    }
    SetInt(map, "pdaOpened", inv.flags[0]);
    SetInt(map, "gorbelScore", inv.flags[1]);
    WriteList(map, "pdas", "pda_", inv.pdas);
    WriteList(map, "videos", "video_", inv.videos);
    WriteList(map, "emails", "email_", inv.emails);
    SetInt(map, "weapon_bits", inv.weaponBits);
    SetInt(map, "levelTriggers", static_cast<int>(inv.triggers.size()));
    for (size_t i = 0; i < inv.triggers.size(); i++) {
        map[Numbered("levelTrigger_Level_", static_cast<int>(i))] = inv.triggers[i].first;
        map[Numbered("levelTrigger_Trigger_", static_cast<int>(i))] = inv.triggers[i].second;
    }
    for (int i = 0; i < 2; i++) {
        SetInt(map, Numbered("weapInSlot_", i), inv.weapInSlot[i]);
    }
    // ReadMap does not look this key up; it adds only to the cost of writing and scanning.
    map["giveInitialWeapons"] = "0";
}

void ReadMap(const vxStringMap& map, vxMapInventory& inv) {
    // Clears what the previous iteration read. The item loop below only adds keys to the item
    // maps, so old ones would otherwise stay.
    inv = vxMapInventory();
    inv.maxHealth = GetInt(map, "maxhealth", 100);
    inv.armor = GetInt(map, "armor", 50);
    inv.maxArmor = GetInt(map, "maxarmor", 100);
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        inv.ammo[i] = GetInt(map, AmmoName(i), 0);
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        inv.clip[i] = GetInt(map, Numbered("clip", i), -1);
    }
    // Sized before the scan, which checks each parsed number against the number of items.
    inv.items.resize(GetInt(map, "items", 0));
    // A hash map has no search by prefix and no fixed order, so all keys are visited and each item
    // key must say which item it belongs to. The count key, items, fails the test at its fifth
    // character.
    for (const auto& kv : map) {
        if (kv.first.compare(0, 5, "item_") != 0) {
            continue;
        }
        const char* digits = kv.first.c_str() + 5;
        int number = -1;
        const auto parsed = std::from_chars(digits, kv.first.c_str() + kv.first.size(), number);
        // For "item_12 inv_icon" the parse stops at the space with number 12, and the rest,
        // inv_icon, is the key within the item. Without digits, or on overflow, number stays -1
        // and the key is skipped. Reading *parsed.ptr at the end of the key meets the terminator
        // of c_str.
        if (*parsed.ptr == ' ' && number >= 0 && number < static_cast<int>(inv.items.size())) {
            inv.items[number][parsed.ptr + 1] = kv.second;
        }
    }
    for (int i = 0; i < 4; i++) {
        inv.pdasViewed[i] = GetInt(map, Numbered("pdasViewed_", i), 0);
    }
    const char* const selections[] = {"selPDA", "selVideo", "selEmail", "selAudio"};
    for (int i = 0; i < 4; i++) {
        inv.sel[i] = GetInt(map, selections[i], 0);
    }
    inv.flags[0] = GetInt(map, "pdaOpened", 0);
    inv.flags[1] = GetInt(map, "gorbelScore", 0);
    ReadList(map, "pdas", "pda_", inv.pdas);
    ReadList(map, "videos", "video_", inv.videos);
    ReadList(map, "emails", "email_", inv.emails);
    inv.weaponBits = GetInt(map, "weapon_bits", 0);
    inv.triggers.resize(GetInt(map, "levelTriggers", 0));
    for (size_t i = 0; i < inv.triggers.size(); i++) {
        // Unlike GetInt, at throws when a key is missing, so the stored count must match the
        // numbered pairs.
        inv.triggers[i].first = map.at(Numbered("levelTrigger_Level_", static_cast<int>(i)));
        inv.triggers[i].second = map.at(Numbered("levelTrigger_Trigger_", static_cast<int>(i)));
    }
    for (int i = 0; i < 2; i++) {
        inv.weapInSlot[i] = GetInt(map, Numbered("weapInSlot_", i), -1);
    }
}

void BM_PersistentInfo_map(benchmark::State& state) {
    vxPlayerInventory filled;
    FillInventory(filled);
    vxMapInventory inv;
    inv.armor = filled.armor;
    // The byte counts come from the destination arrays, so the source arrays must have the same
    // element type and at least the same length.
    memcpy(inv.ammo, filled.ammo, sizeof(inv.ammo));
    memcpy(inv.clip, filled.clip, sizeof(inv.clip));
    for (int i = 0; i < filled.items.Num(); i++) {
        vxStringMap item;
        for (int k = 0; k < filled.items[i]->GetNumKeyVals(); k++) {
            const vxKeyValue* kv = filled.items[i]->GetKeyVal(k);
            // All of an item's keys are copied, model included, so that the inv_ filtering happens
            // inside the timed WriteMap.
            item[kv->GetKey().c_str()] = kv->GetValue().c_str();
        }
        inv.items.push_back(item);
    }
    for (int i = 0; i < filled.pdas.Num(); i++) {
        inv.pdas.push_back(filled.pdas[i].c_str());
    }
    for (int i = 0; i < filled.videos.Num(); i++) {
        inv.videos.push_back(filled.videos[i].c_str());
    }
    for (int i = 0; i < filled.emails.Num(); i++) {
        inv.emails.push_back(filled.emails[i].c_str());
    }
    for (int i = 0; i < filled.levelTriggers.Num(); i++) {
        inv.triggers.emplace_back(filled.levelTriggers[i].levelName.c_str(),
                                  filled.levelTriggers[i].triggerName.c_str());
    }
    inv.weaponBits = filled.weaponBits;
    inv.weapInSlot[0] = filled.weapInSlot[0];
    inv.weapInSlot[1] = filled.weapInSlot[1];
    vxMapInventory back;
    for (auto _ : state) {
        vxStringMap map;
        WriteMap(inv, map);
        ReadMap(map, back);
        benchmark::DoNotOptimize(back.items.size());
    }
}
BENCHMARK(BM_PersistentInfo_map);

}  // namespace
