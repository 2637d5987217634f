// The HUD's per-frame refresh and a hit on the player. The refresh writes the stats, the fixed
// ammunition panels, the weapon's ammunition and the 32 weapon keys with the slots into a GUI
// whose state is a dictionary; beside it the same keys and values into std::unordered_map with
// std::to_chars. The hit is one damage definition on a living player standing on its physics.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "bench/game/HeapCalls.h"
#include "game/player/Player.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/StateGui.h"
#include "ui/UserInterface.h"

namespace {

// Times a HUD refresh by the player's own code, the same key writes into a hash map, and one hit
// on the player. Each of the three benchmarks builds this fixture: a player in entity slot 0,
// holding a weapon made by the world and drawing on a GUI that the fixture owns. Both refresh
// benchmarks call Refresh once before counting, and the map benchmark also learns its key set from
// that call. Heap figures are the growth of heapCalls over the timed loop divided by the
// iterations, so setup stays out of them.
class vxHudFixture {
public:
    vxHudFixture() : world(&renderWorld) {
        player = new vxPlayer;
        player->entityNumber = 0;
        // Slot 0, entity number 0 and localClientNum 0 have to agree: together they make this
        // player the local client.
        world.game.entities[0] = player;
        world.game.spawnIds[0] = 1;
        world.game.localClientNum = 0;
        player->health = 100;
        player->hud = &gui;
        player->spawnArgs.Set("def_weapon0", "weapon_fists");
        player->spawnArgs.Set("def_weapon1", "weapon_pistol");
        player->spawnArgs.Set("charge_amount", "3");
        // Bits 0 and 1 are set, matching def_weapon0 and def_weapon1 above and the two slots
        // below.
        player->inventory.weaponBits = 3;
        player->inventory.weapInSlot[0] = 0;
        player->inventory.weapInSlot[1] = 1;
        player->inventory.ammo[1] = 30;
        player->idealWeapon = 1;
        weapon = static_cast<vxWeapon*>(world.game.CreateEntityInstance(vxWeapon::Type));
        weapon->owner = player;
        // Ammunition type 1 ties the weapon to ammo[1], which holds 30. With 5 rounds in a clip of
        // 8 and a low mark of 2, the clip counts as neither empty nor low.
        weapon->ammoType = 1;
        weapon->ammoRequired = 1;
        weapon->clipSize = 8;
        weapon->ammoClip = 5;
        weapon->lowAmmo = 2;
        weapon->maxAmmo = 60;
        weapon->status = WP_READY;
        player->weapon = weapon;
    }
    ~vxHudFixture() {
        // The members outlive this body, so the GUI is detached first and the entity slot is
        // emptied while the world still exists; the world's own teardown then finds no pointer to
        // the deleted player.
        player->hud = nullptr;
        delete player;
        world.game.entities[0] = nullptr;
    }
    // A frame's refresh with a weapon pickup, so the weapon keys are written too.
    void Refresh() {
        player->inventory.weaponPulse = true;
        player->RefreshHudStats(&gui);
    }

    // Declared before world because the constructor passes its address to world, and members are
    // built in declaration order.
    vxRenderWorldDouble renderWorld;
    vxEntityBenchWorld world;
    vxStateGui gui;
    vxPlayer* player;
    vxWeapon* weapon;
};

void BM_HudRefresh_ours(benchmark::State& state) {
    vxHudFixture fixture;
    // This untimed call puts the keys into the dictionary, so the loop measures rewriting a filled
    // state and the key count is known beforehand.
    fixture.Refresh();
    const int keys = fixture.gui.state.GetNumKeyVals();
    const long calls = heapCalls.load();
    for (auto _ : state) {
        fixture.Refresh();
        benchmark::DoNotOptimize(fixture.gui.state.GetNumKeyVals());
    }
    state.counters["keys"] = keys;
    state.counters["heap/op"] = static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HudRefresh_ours);

// The same keys with the same values into a hash map of strings: the values are worked out
// from the same player and weapon, written with std::to_chars.
void BM_HudRefresh_map(benchmark::State& state) {
    vxHudFixture fixture;
    fixture.Refresh();
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (int i = 0; i < fixture.gui.state.GetNumKeyVals(); i++) {
        keys.push_back(fixture.gui.state.GetKeyVal(i)->GetKey().c_str());
    }
    std::unordered_map<std::string, std::string> map;
    // Every key is inserted up front. The lambdas below dereference the result of find without
    // comparing it to end, so a key they write must be one that the refresh produced.
    for (const std::string& key : keys) {
        map[key] = "0";
    }
    const vxPlayer& p = *fixture.player;
    const vxWeapon& w = *fixture.weapon;
    std::vector<std::string*> slots;
    for (const std::string& key : keys) {
        // Pointers to mapped values stay valid in an unordered_map even when it rehashes.
        slots.push_back(&map.find(key)->second);
    }
    // The longest int, -2147483648, takes 11 characters, so 16 suffice. std::to_chars adds no
    // terminator, hence the explicit end passed to assign.
    auto setInt = [&](const char* key, int value) {
        char text[16];
        const std::to_chars_result end = std::to_chars(text, text + sizeof(text), value);
        map.find(key)->second.assign(text, end.ptr);
    };
    auto setText = [&](const char* key, const char* text) { map.find(key)->second.assign(text); };
    char key[32];
    const long calls = heapCalls.load();
    for (auto _ : state) {
        setInt("player_health", p.health);
        // A stamina of 12 gives 12 * 100 / 24 = 50; the cast drops any fraction.
        setInt("player_stamina", static_cast<int>(p.stamina * 100.0f / 24.0f));
        // The constant repeats the fixture's charge_amount of 3.
        setInt("player_charges", 3);
        setInt("player_armor", p.inventory.armor);
        setInt("player_hr", p.heartRate);
        setInt("player_nostamina", 0);
        setInt("player_lives", p.numLives);
        setInt("player_score", p.score);
        for (int i = 0; i < MAX_WEAPONS; i++) {
            snprintf(key, sizeof(key), "weapon%d", i);
            // Gives 0 for a weapon not held, 1 for one held and 2 for the one selected. With
            // weaponBits 3 and idealWeapon 1, weapon0 gets 1, weapon1 gets 2 and weapon2 gets 0.
            setInt(key, (p.inventory.weaponBits & (1 << i)) ? 1 + (i == p.idealWeapon) : 0);
        }
        setText("player_slotammotxt", "Ammo:");
        setInt("weapon_in_slot0", p.inventory.weapInSlot[0]);
        setInt("weapon_in_slot1", p.inventory.weapInSlot[1]);
        setInt("currentSlot", 1);
        setInt("currentWeapon", p.idealWeapon);
        for (const char* ammoKey : {"player_ammo_bullets", "player_ammo_shells", "player_ammo_cells",
                                    "player_ammo_cubecharge", "player_ammo_exp"}) {
            setInt(ammoKey, p.inventory.ammo[1]);
        }
        const int available = p.inventory.ammo[1];
        setInt("player_totalammo", available);
        setInt("player_ammo", w.ammoClip);
        // Integer division counts whole clips: 30 / 8 = 3. The clip size must not be zero.
        setInt("player_clips", available / w.clipSize);
        char all[32];
        // The first number may use 12 characters and needs at most 11, which leaves room for the
        // slash and a second int within 32. The fixture yields 5/30.
        std::to_chars_result end = std::to_chars(all, all + 12, w.ammoClip);
        *end.ptr++ = '/';
        end = std::to_chars(end.ptr, all + sizeof(all), available);
        map.find("player_allammo")->second.assign(all, end.ptr);
        // Multiplying before dividing keeps the integer result useful: 30 * 100 / 60 = 50, whereas
        // 30 / 60 would already be 0.
        setInt("player_ammo_pct", available * 100 / w.maxAmmo);
        setInt("player_ammo_empty", available == 0);
        setInt("player_clip_empty", w.ammoClip == 0);
        setInt("player_clip_low", w.ammoClip <= w.lowAmmo);
        setInt("player_ammo_count", available);
        benchmark::DoNotOptimize(slots.data());
    }
    state.counters["keys"] = static_cast<double>(keys.size());
    state.counters["heap/op"] = static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HudRefresh_map);

void BM_Damage_ours(benchmark::State& state) {
    vxHudFixture fixture;
    // The definition is registered under the same name that the loop passes to Damage.
    fixture.world.game.defs["damage_bench"].Set("damage", "10");
    vxPlayer* player = fixture.player;
    player->entityFlags.takedamage = true;
    player->inventory.armor = 50;
    const vxVec3 dir(1.0f, 0.0f, 0.0f);
    const long calls = heapCalls.load();
    for (auto _ : state) {
        // Health and armour are put back on each pass, so hits do not add up and the player is
        // alive at the start of every one. The clock moves on too, so no two hits share a time.
        player->health = 100;
        player->inventory.armor = 50;
        fixture.world.game.time += 16;
        player->Damage(nullptr, nullptr, dir, "damage_bench", 1.0f, -1);
    }
    state.counters["heap/op"] = static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Damage_ours);

}  // namespace
