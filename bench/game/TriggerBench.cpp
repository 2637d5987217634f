// Multi triggers under touch: one player touching 256 triggers a frame through the touch event
// (the filters, the lockout, a firing every half second), against the same tests over a plain
// array of structs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "game/movers/Trigger.h"
#include "game/physics/Clip.h"
#include "game/player/Player.h"

namespace {

// Measures one player touching 256 triggers per frame, first through spawned entities and their
// touch event, then through a flat array that makes the same decisions. Both cases advance a
// millisecond clock by 16 per iteration and seed their random generator with 99. Most touches end
// at the lockout test, since a trigger that has just fired stays shut for many frames. Items are
// counted per touch, whether or not it fires.
const int NUM_TRIGGERS = 256;
const int FRAME_MS = 16;

class vxTriggerFixture : public vxEntityBenchWorld {
public:
    vxTriggerFixture() : vxEntityBenchWorld(nullptr) {
        game.defs["trigger_multiple"].Set("spawnclass", "vxTrigger_Multi");
        game.clip.Init();
        game.random.SetSeed(99);
        for (int i = 0; i < NUM_TRIGGERS; i++) {
            vxDict args;
            args.Set("classname", "trigger_multiple");
            args.Set("name", ("trigger" + std::to_string(i)).c_str());
            // A 16 x 16 grid, 64 units apart: trigger 17 stands at (64, 64), the last one at (960,
            // 960).
            args.Set("origin", (std::to_string(i % 16 * 64) + " " + std::to_string(i / 16 * 64) + " 0").c_str());
            args.Set("mins", "-16 -16 0");
            args.Set("maxs", "16 16 64");
            // A quarter spread their lockouts; a quarter face the player.
            if (i % 4 == 1) {
                args.Set("wait", "1");
                args.Set("random", "0.5");
            } else if (i % 4 == 2) {
                args.Set("facing", "1");
            }
            vxEntity* ent = nullptr;
            game.SpawnEntityFromDict(args, &ent);
            triggers.push_back(ent);
        }
        memset(static_cast<void*>(&trace), 0, sizeof(trace));
    }
    // Entities go before the clip world they were spawned into. Empty slots are null, which delete
    // accepts, and freed ones are nulled so that no stale pointer stays in the table.
    ~vxTriggerFixture() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
            game.entities[i] = nullptr;
        }
        game.clip.Shutdown();
    }

    vxPlayer player;
    std::vector<vxEntity*> triggers;
    vxTraceResult trace;
};

void BM_TriggerTouch_ours(benchmark::State& state) {
    vxTriggerFixture fixture;
    for (auto _ : state) {
        // The old time has to be kept before the clock moves, or the frame would seem to last no
        // time.
        fixture.game.previousTime = fixture.game.time;
        fixture.game.time += FRAME_MS;
        for (vxEntity* trigger : fixture.triggers) {
            // The cast picks the event argument's entity form; the player is passed as the
            // toucher, along with a zeroed trace.
            trigger->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(&fixture.player)),
                                      vxEventArg(&fixture.trace));
        }
    }
    benchmark::DoNotOptimize(fixture.game.random.GetSeed());
    state.SetItemsProcessed(state.iterations() * NUM_TRIGGERS);
}
BENCHMARK(BM_TriggerTouch_ours)->Unit(benchmark::kMicrosecond);

// The floor: the same filters, lockout and spread in a flat array, without events or classes.
struct vxFlatTrigger {
    // Seconds, like random below, while nextFireTime is in milliseconds.
    float wait;
    float random;
    int nextFireTime;
    bool touchPlayers;
    bool triggerFirst;
    bool facing;
    vxVec3 forward;
};

void BM_TriggerTouch_loop(benchmark::State& state) {
    std::vector<vxFlatTrigger> triggers(NUM_TRIGGERS);
    for (int i = 0; i < NUM_TRIGGERS; i++) {
        vxFlatTrigger& t = triggers[i];
        t.wait = i % 4 == 1 ? 1.0f : 0.5f;
        t.random = i % 4 == 1 ? 0.5f : 0.0f;
        t.nextFireTime = 0;
        t.touchPlayers = true;
        t.triggerFirst = false;
        t.facing = i % 4 == 2;
        t.forward = vxVec3(1, 0, 0);
    }
    vxRandomGenerator random(99);
    // The view equals every trigger's forward, so the angle is 0 degrees and the facing test costs
    // its arithmetic but rejects nothing.
    const vxVec3 view(1, 0, 0);
    int time = 1000;
    int fired = 0;
    for (auto _ : state) {
        time += FRAME_MS;
        for (vxFlatTrigger& t : triggers) {
            // A trigger may fire in the very millisecond its lockout ends. With a wait of 0.5 and
            // 16 ms frames, 500 ms have passed only at the 32nd frame after a firing (512 ms).
            if (t.triggerFirst || !t.touchPlayers || t.nextFireTime > time) {
                continue;
            }
            if (t.facing && vxMath::ACos(view * t.forward) * 57.2957763671875f > 30.0f) {
                continue;
            }
            t.nextFireTime = time + 1;
            fired++;
            // A draw is taken even where the spread is 0. With wait 1 and random 0.5, a draw of
            // 0.4 gives (1 + 0.2) * 1000, a lockout of 1200 ms.
            t.nextFireTime = time + static_cast<int>((t.wait + t.random * random.CRandomFloat()) * 1000.0f);
        }
        benchmark::DoNotOptimize(triggers.data());
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * NUM_TRIGGERS);
}
BENCHMARK(BM_TriggerTouch_loop)->Unit(benchmark::kMicrosecond);

}  // namespace
