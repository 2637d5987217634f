// A game tic of 32 players' weapon updates: each player's linked weapon, ready, with a script
// state that returns at once, no model, attack pressed every other tic so the attack begins and
// ends. Beside it the floor: the same 32 weapons' PresentWeapon alone, which the update calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "bench/game/HeapCalls.h"
#include "core/lib/Lib.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/EmptyScriptDefsFiles.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Builds a set of players with weapons by hand, then times either their whole weapon update or
// only its presenting part on the same setup. The fixture binds each weapon to a tiny compiled
// script object and points the weapon's script flags at an array of its own. Its constructor swaps
// two global file systems, and its destructor deletes the players before it clears the program and
// puts those globals back.
const int NUM_PLAYERS = 32;

// The type name must match the SetType call and def_weapon0 in the fixture, and Idle must match
// the state set there.
const char* const UPDATE_SCRIPT =
    "object weapon_update {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "    void Idle();\n"
    "};\n"
    "void weapon_update::init() { }\n"
    "void weapon_update::Idle() { }\n";

class vxWeaponUpdateFixture {
public:
    vxWeaponUpdateFixture() : world(&renderWorld), savedFiles(fileSystem), savedLibFiles(vxLib::fileSystem) {
        // The initializer list has already saved both globals, so they can be overwritten here.
        fileSystem = &files;
        vxLib::fileSystem = &files;
        world.game.program = &program;
        program.Startup(nullptr);
        if (!program.CompileText("weapon_update.script", UPDATE_SCRIPT, false)) {
            fprintf(stderr, "weapon update script failed to compile\n");
            abort();
        }
        for (int i = 0; i < NUM_PLAYERS; i++) {
            vxPlayer* p = new vxPlayer;
            p->entityNumber = i;
            world.game.entities[i] = p;
            world.game.spawnIds[i] = 1;
            p->health = 100;
            p->spawnArgs.Set("def_weapon0", "weapon_update");
            // Bit 0 gives the player weapon 0, which is both current and ideal, so no switch is
            // pending.
            p->inventory.weaponBits = 1;
            p->currentWeapon = p->idealWeapon = 0;
            vxWeapon* weapon = static_cast<vxWeapon*>(world.game.CreateEntityInstance(vxWeapon::Type));
            weapon->owner = p;
            weapon->scriptObject.SetType("weapon_update");
            // Each entry is the address of one of the weapon's int pointers, so the loop can aim
            // all nine at row i of scriptBools. A new flag needs an entry here, a wider row and a
            // higher loop bound.
            int** vars[] = {&weapon->WEAPON_ATTACK,       &weapon->WEAPON_RELOAD,      &weapon->WEAPON_SPECIAL,
                            &weapon->WEAPON_SPECIAL_HOLD, &weapon->WEAPON_NETRELOAD,   &weapon->WEAPON_NETENDRELOAD,
                            &weapon->WEAPON_NETFIRING,    &weapon->WEAPON_RAISEWEAPON, &weapon->WEAPON_LOWERWEAPON};
            for (int v = 0; v < 9; v++) {
                *vars[v] = &scriptBools[i][v];
            }
            weapon->isLinked = true;
            weapon->ConstructScriptObject();
            weapon->SetState("Idle", 0);
            weapon->status = WP_READY;
            p->weapon = weapon;
            players.push_back(p);
            weapons.push_back(weapon);
        }
    }
    ~vxWeaponUpdateFixture() {
        // Each player deletes its weapon, whose script object needs the program.
        for (vxPlayer* p : players) {
            delete p;
        }
        // Members are destroyed in reverse order, program before world, so the game must not keep
        // the pointer.
        world.game.program = nullptr;
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
    }

    void Tic() {
        world.game.time += 16;
        tic++;
        for (vxPlayer* p : players) {
            // The old buttons are taken before the new ones are set, so the update sees a change:
            // tic 1 presses attack, tic 2 releases it.
            p->oldButtons = p->userCmd.buttons;
            p->userCmd.buttons = static_cast<uint8_t>(tic & 1 ? UCB_ATTACK : 0);
            p->UpdateWeapon();
        }
    }
    void Floor() {
        world.game.time += 16;
        for (vxWeapon* weapon : weapons) {
            weapon->PresentWeapon();
        }
    }
    // Confirms after the first tic that each player still holds weapon 0, since an update without
    // a weapon would time something else.
    bool AllCurrent() const {
        for (const vxPlayer* p : players) {
            if (p->currentWeapon != 0 || !p->weapon.GetEntity()) {
                return false;
            }
        }
        return true;
    }

private:
    vxRenderWorldDouble renderWorld;
    vxEntityBenchWorld world;
    vxEmptyScriptDefsFiles files;
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
    vxScriptProgram program;
    // The weapons hold pointers into these rows, so the fixture must stay where it was built.
    int scriptBools[NUM_PLAYERS][9] = {};
    std::vector<vxPlayer*> players;
    std::vector<vxWeapon*> weapons;
    int tic = 0;
};

void BM_UpdateWeapon_ours(benchmark::State& state) {
    vxWeaponUpdateFixture fixture;
    fixture.Tic();
    if (!fixture.AllCurrent()) {
        state.SkipWithError("a player lost its weapon");
        return;
    }
    // Read after the setup and the first tic, so their allocations stay out of the count; 64 later
    // calls over 32 tics would report 2.
    const long calls = heapCalls.load();
    for (auto _ : state) {
        fixture.Tic();
    }
    state.counters["heap/tic"] =
        static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateWeapon_ours);

void BM_UpdateWeapon_present(benchmark::State& state) {
    vxWeaponUpdateFixture fixture;
    for (auto _ : state) {
        fixture.Floor();
    }
}
BENCHMARK(BM_UpdateWeapon_present);

}  // namespace
