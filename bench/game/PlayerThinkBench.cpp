// A game tic of 32 players: each thinks once on its own player physics in a world of a
// collision double that nothing hits, without gravity, with no script object and no model, so
// the figure is the player's own work around the movement. Beside it the focus search of one player with 4,096 clip
// models in the segment's bounds, none of them a GUI. Both count the allocator calls per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "bench/game/HeapCalls.h"
#include "core/geometry/TraceModel.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/physics/Clip.h"
#include "game/player/Player.h"

namespace {

const int NUM_PLAYERS = 32;
const int NUM_FOCUS_MODELS = 4096;

class vxPlayerBenchWorld {
public:
    vxPlayerBenchWorld() : world(nullptr) {
        collisionModelManager = &collisionModels;
        world.game.clip.Init();
        for (int i = 0; i < NUM_PLAYERS; i++) {
            vxPlayer* p = new vxPlayer;
            p->entityNumber = i;
            world.game.entities[i] = p;
            world.game.spawnIds[i] = 1;
            p->health = 100;
            p->thinkFlags |= THINK_LOGIC;
            p->spawnAnglesSet = true;
            p->physics.SetSelf(p);
            p->physics.SetGravity(vxVec3(0, 0, 0));
            vxTraceModel trm;
            trm.SetupBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
            p->physics.SetClipModel(new vxClipModel(trm), 1.0f);
            p->physics.SetOrigin(vxVec3(0.0f, 100.0f * i, 0.0f));
            p->ReplacePhysicsObject(&p->physics);
            p->SetXPositionLock(true);
            players.push_back(p);
        }
    }
    ~vxPlayerBenchWorld() {
        for (vxPlayer* p : players) {
            p->ReplacePhysicsObject(nullptr);
        }
        for (std::unique_ptr<vxClipModel>& m : focusModels) {
            m->Unlink();
        }
        // The owner is this object's: the world frees only what it allocated.
        world.game.entities[MAX_CLIENTS] = nullptr;
        world.game.clip.Shutdown();
    }

    // Walking, jumping and turning commands that change every few tics.
    void SetCommands(int tic) {
        for (int i = 0; i < NUM_PLAYERS; i++) {
            vxUsercmd& cmd = world.game.clientUserCmds[i];
            memset(&cmd, 0, sizeof(cmd));
            const int phase = (tic + i) & 63;
            cmd.forwardMove = static_cast<int8_t>(phase < 32 ? 127 : -127);
            cmd.upMove = static_cast<int8_t>(phase == 5 ? 127 : 0);
            cmd.buttons = static_cast<uint8_t>(phase & 16 ? UCB_RUN : 0);
            cmd.angles[1] = static_cast<int16_t>(phase * 512);
        }
    }

    // Clip models of one entity in front of player 0's eyes, each in the focus segment's bounds.
    void AddFocusModels() {
        focusOwner.entityNumber = MAX_CLIENTS;
        world.game.entities[MAX_CLIENTS] = &focusOwner;
        world.game.spawnIds[MAX_CLIENTS] = 1;
        vxTraceModel trm;
        trm.SetupBox(vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)));
        const vxVec3 eye = players[0]->EyePoint();
        for (int i = 0; i < NUM_FOCUS_MODELS; i++) {
            focusModels.emplace_back(new vxClipModel(trm));
            focusModels.back()->contents = 1;
            const vxVec3 at = eye + vxVec3(10.0f + 60.0f * static_cast<float>(i) / NUM_FOCUS_MODELS, 0.0f, 0.0f);
            focusModels.back()->Link(world.game.clip, &focusOwner, i, at, mat3Identity);
        }
    }

    vxFuzzCollisionModels collisionModels;
    vxEntityBenchWorld world;
    std::vector<vxPlayer*> players;
    vxEntity focusOwner;
    std::vector<std::unique_ptr<vxClipModel>> focusModels;
};

void BM_PlayerThink_ours(benchmark::State& state) {
    vxPlayerBenchWorld bench;
    int tic = 0;
    // Settle the first tics' one-time work before counting.
    for (; tic < 8; tic++) {
        bench.SetCommands(tic);
        for (vxPlayer* p : bench.players) {
            p->Think();
        }
    }
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        bench.world.game.time += 16;
        bench.SetCommands(tic++);
        for (vxPlayer* p : bench.players) {
            p->Think();
        }
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerThink_ours)->Unit(benchmark::kMicrosecond);

void BM_UpdateFocus_ours(benchmark::State& state) {
    vxPlayerBenchWorld bench;
    bench.AddFocusModels();
    vxPlayer* p = bench.players[0];
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        bench.world.game.time += 16;
        p->UpdateFocus();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateFocus_ours)->Unit(benchmark::kMicrosecond);

}  // namespace
