// A game tic of 32 players: each thinks once on its own player physics in a world of a
// collision double that nothing hits, without gravity, with no script object and no model, so
// the figure is the player's own work around the movement. Beside it the focus search of one player with 4,096 clip
// models in the segment's bounds, none of them a GUI. Both count the allocator calls per iteration.
// The same 32 players on a client: their prediction think beside the server's tic, and their
// entity and state snapshots written and read back against delta bases beside a plain bit
// writer putting the same field widths with no base.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "bench/game/HeapCalls.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsgDelta.h"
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
            focusModels.back()->SetContents(1);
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

void BM_ClientThink_ours(benchmark::State& state) {
    vxPlayerBenchWorld bench;
    bench.world.game.isMultiplayer = true;
    bench.world.game.isClient = true;
    bench.world.game.isNewFrame = true;
    bench.world.game.localClientNum = 0;
    int tic = 0;
    for (; tic < 8; tic++) {
        bench.SetCommands(tic);
        for (vxPlayer* p : bench.players) {
            p->ClientThink();
        }
    }
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        bench.world.game.time += 16;
        bench.world.game.frameNum++;
        bench.SetCommands(tic++);
        for (vxPlayer* p : bench.players) {
            p->ClientThink();
        }
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClientThink_ours)->Unit(benchmark::kMicrosecond);

// Per player the base each side keeps, alternating with the one the next snapshot makes.
struct vxSnapshotBases {
    byte bytes[2][2][MAX_ENTITY_STATE_SIZE];
    vxBitMsg msgs[2][2];
    int current = 0;
    vxSnapshotBases() {
        for (int side = 0; side < 2; side++) {
            for (int i = 0; i < 2; i++) {
                msgs[side][i].Init(bytes[side][i], sizeof(bytes[side][i]));
            }
        }
    }
};

// Changes the fields a running game changes between snapshots.
void StirPlayers(vxPlayerBenchWorld& bench, int tic) {
    for (int i = 0; i < NUM_PLAYERS; i++) {
        vxPlayer* p = bench.players[i];
        p->physics.SetOrigin(vxVec3(0.0f, 100.0f * i + static_cast<float>(tic & 31), static_cast<float>(tic & 7)));
        p->inventory.ammo[1] = 50 + (tic & 15);
        p->lastDamageLocation = tic & 3;
    }
}

void BM_PlayerSnapshot_ours(benchmark::State& state) {
    vxPlayerBenchWorld bench;
    bench.world.game.isMultiplayer = true;
    bench.world.game.localClientNum = 0;
    bench.world.game.entityDefBits = -8;
    bench.world.game.numClients = NUM_PLAYERS;
    std::vector<vxSnapshotBases> bases(NUM_PLAYERS);
    byte deltaBytes[MAX_ENTITY_STATE_SIZE];
    int tic = 0;
    long bits = 0;
    for (auto _ : state) {
        StirPlayers(bench, tic);
        for (int i = 0; i < NUM_PLAYERS; i++) {
            vxPlayer* p = bench.players[i];
            vxSnapshotBases& b = bases[i];
            const int next = b.current ^ 1;
            vxBitMsg delta;
            delta.Init(deltaBytes, sizeof(deltaBytes));
            b.msgs[0][next].BeginWriting();
            vxBitMsgDelta out;
            out.InitWriting(&b.msgs[0][b.current], &b.msgs[0][next], &delta);
            p->WriteToSnapshot(out);
            p->WriteStateToSnapshot(out);
            bits += delta.GetNumBitsWritten();

            delta.BeginReading();
            b.msgs[0][next].BeginReading();
            b.msgs[1][next].BeginWriting();
            b.msgs[1][b.current].BeginReading();
            vxBitMsgDelta in;
            in.InitReading(&b.msgs[1][b.current], &b.msgs[1][next], &delta);
            p->snapshotSequence = tic + 1;
            p->ReadFromSnapshot(in);
            p->ReadStateFromSnapshot(in);
            b.msgs[0][b.current].BeginReading();
            b.current = next;
        }
        tic++;
    }
    state.counters["bits"] = benchmark::Counter(static_cast<double>(bits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerSnapshot_ours)->Unit(benchmark::kMicrosecond);

// The same field widths put by a plain bit writer and read back, with no base and no player.
void BM_PlayerSnapshot_bitwriter(benchmark::State& state) {
    vxPlayerBenchWorld bench;
    enum { NUM_FIELDS = 13 + 2 + MAX_AMMO_TYPES + MAX_WEAPONS };
    byte bytes[MAX_ENTITY_STATE_SIZE];
    int values[NUM_FIELDS];
    int widths[NUM_FIELDS];
    int tic = 0;
    long bits = 0;
    long sink = 0;
    for (auto _ : state) {
        StirPlayers(bench, tic++);
        for (vxPlayer* p : bench.players) {
            int n = 0;
            auto put = [&](int value, int width) {
                values[n] = value;
                widths[n++] = width;
            };
            put(p->health, 16);
            put(p->lastDamageDef, 8);
            put(0, 9);
            put(p->lastDamageLocation, 16);
            put(p->idealWeapon + 1, 6);
            put(p->inventory.weaponBits, 32);
            put(p->weapon.GetSpawnId(), 32);
            put(p->spectatedClient, 6);
            put(p->lastHitToggle, 1);
            put(p->weaponGone, 1);
            put(p->isLagged, 1);
            put(p->chatting, 1);
            put(p->inventory.weaponBits, 32);
            put(p->inventory.armor, 8);
            put(0, 1);
            for (int k = 0; k < MAX_AMMO_TYPES; k++) {
                put(p->inventory.ammo[k], 10);
            }
            for (int k = 0; k < MAX_WEAPONS; k++) {
                put(p->inventory.clip[k], -7);
            }
            vxBitMsg msg;
            msg.Init(bytes, sizeof(bytes));
            msg.BeginWriting();
            const vxVec3& o = p->physics.GetOrigin();
            for (int k = 0; k < 3; k++) {
                msg.WriteFloat(o[k]);
                msg.WriteFloat(p->ViewAnglesOffset()[k]);
            }
            for (int k = 0; k < n; k++) {
                msg.WriteBits(values[k], widths[k]);
            }
            bits += msg.GetNumBitsWritten();
            msg.BeginReading();
            for (int k = 0; k < 6; k++) {
                sink += static_cast<long>(msg.ReadFloat());
            }
            for (int k = 0; k < n; k++) {
                sink += msg.ReadBits(widths[k]);
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["bits"] = benchmark::Counter(static_cast<double>(bits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerSnapshot_bitwriter)->Unit(benchmark::kMicrosecond);

}  // namespace
