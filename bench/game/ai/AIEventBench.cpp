// bench_ai, the monster's script events: the enemy's range asked by a script thread beside the
// handler called from C++; the enemy search over eight players in the client slots, none in
// sight, beside the same PVS test and eye traces in a loop; a tic of 32 colliders hitting a
// liquid beside the same speed and mass tests over an array.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/game/ai/MonsterBench.h"
#include "game/items/Liquid.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptThread.h"
#include "game/script/ScriptTypes.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

// Both rows use this count, the script as unrolled statements and the direct one as a loop bound,
// so their items per second compare call for call.
const int CALLS_PER_RUN = 100;

// A function asking the range of bench_self's enemy CALLS_PER_RUN times, one statement each.
std::string RangeScript() {
    // The event is declared here because vxMonsterBench cuts the definitions file off before its
    // entity section. bench_self and bench_range are globals so that C++ can find them by name,
    // fill in the first and read the second.
    std::string text =
        "scriptEvent float enemyRange();\nentity bench_self;\nfloat bench_range;\nvoid bench_ranges() {\n";
    // Unrolled here rather than looped in the script, so no script counter or branch is timed
    // along with the calls.
    for (int i = 0; i < CALLS_PER_RUN; i++) {
        text += "    bench_range = bench_self.enemyRange();\n";
    }
    return text + "}\n";
}

struct vxRangeBench {
    // A split at 100000 gives the second render area no width, so both monsters stand in the
    // first. Their origins are 500 apart: the root of 300² + 400².
    vxRangeBench() : bench(100000) {
        self = bench.Monster("asker", "0 0 0", "1");
        enemy = bench.Monster("enemy", "300 400 0", "2");
        self->SetEnemy(enemy);
        // Compiling has to come before the lookups below, which dereference the definitions that
        // this text creates.
        if (!bench.program.CompileText("range_bench.script", RangeScript().c_str(), false)) {
            fprintf(stderr, "range bench script failed to compile\n");
            abort();
        }
        // Writes the reference straight into the script variable's storage, in the interpreter's
        // own form for an entity. It must be there before the first thread runs.
        bench.program.GetDef(&typeEntity, "bench_self", &defNamespace)->value.intPtr[0] =
            vxInterpreter::ReferenceTo(self);
        function = bench.program.FindFunction("bench_ranges");
        // Points into the program's storage, so it follows what the script assigns and is valid as
        // long as bench, which owns the program.
        range = bench.program.GetDef(&typeFloat, "bench_range", &defNamespace)->value.floatPtr;
    }
    vxMonsterBench bench;
    vxAI* self;
    vxAI* enemy;
    const vxScriptFunction* function;
    const float* range;
};

void BM_ScriptEvent_ours(benchmark::State& state) {
    vxRangeBench fixture;
    for (auto _ : state) {
        // A finished thread is not reused, so creating one is part of the timed work, spread over
        // 100 calls.
        vxThread* thread = new vxThread(fixture.function);
        thread->Execute();
        // The finished thread removes itself at the next service of the queue.
        fixture.bench.Tic();
        benchmark::DoNotOptimize(*fixture.range);
    }
    state.SetItemsProcessed(state.iterations() * CALLS_PER_RUN);
    // Both rows report the range they got, so a difference in the answer shows up beside the
    // times.
    state.counters["range"] = *fixture.range;
}
BENCHMARK(BM_ScriptEvent_ours)->Unit(benchmark::kMicrosecond);

void BM_ScriptEvent_direct(benchmark::State& state) {
    vxRangeBench fixture;
    for (auto _ : state) {
        for (int i = 0; i < CALLS_PER_RUN; i++) {
            // The handler returns nothing to C++; its answer is read from the program's returnDef.
            fixture.self->Event_EnemyRange();
            benchmark::DoNotOptimize(*fixture.bench.program.returnDef->value.floatPtr);
        }
        // Keeps the clock step and event service in this row too, as the script row needs them.
        fixture.bench.Tic();
    }
    state.SetItemsProcessed(state.iterations() * CALLS_PER_RUN);
    state.counters["range"] = *fixture.bench.program.returnDef->value.floatPtr;
}
BENCHMARK(BM_ScriptEvent_direct)->Unit(benchmark::kMicrosecond);

// The empty world, where every trace stops halfway on the world: nobody is in sight.
class vxBlockingCollision : public vxBenchCollision {
public:
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel*, const vxMat3&,
                     int, vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        // Counts calls that reach the collision manager, from the fixture's construction on; the
        // rows divide the total by their iterations.
        traces++;
        *results = vxTraceResult{};
        // Anything below 1 means the trace was stopped. A trace from x 0 to x 200 ends at x 100.
        results->fraction = 0.5f;
        results->endpos = (start + end) * 0.5f;
        results->endAxis.Identity();
        results->c.entityNum = ENTITYNUM_WORLD;
    }
    long long traces = 0;
};

const int NUM_PLAYERS = 8;
const int SIGHT_MASK = 2;  // the contents that block an actor's sight

// Eight enemies in the client slots round a searcher, all of them behind walls.
struct vxSearchBench {
    vxSearchBench() : bench(100000) {
        // Replaces the manager that bench installed, before anything spawns.
        collisionModelManager = &blocking;
        for (int i = 0; i < NUM_PLAYERS; i++) {
            // Spawned by hand and not through Monster(), which has no way to ask for an entity
            // number. Team 0 differs from the searcher's team 1.
            vxDict args = vxMonsterBench::Dict({{"classname", "monster_bench"},
                                                {"scriptobject", "bench_monster"},
                                                {"team", "0"},
                                                {"health", "100"},
                                                {"mins", "-16 -16 0"},
                                                {"maxs", "16 16 64"}});
            args.Set("name", ("player" + std::to_string(i)).c_str());
            // Puts player i in entity slot i, so the eight fill slots 0 to 7.
            args.Set("spawn_entnum", std::to_string(i).c_str());
            // A row along x from 200 to 900, 100 apart.
            args.Set("origin", (std::to_string(200 + 100 * i) + " 50 0").c_str());
            vxEntity* ent = nullptr;
            bench.world.game.SpawnEntityFromDict(args, &ent, true);
            players.push_back(static_cast<vxActor*>(ent));
        }
        // Raised once the slots are filled, so the count never covers an empty one.
        bench.world.game.numClients = NUM_PLAYERS;
        self = bench.Monster("searcher", "0 0 0", "1");
        // All on screen in the one plane, so that only the traces turn them down.
        self->SetOnScreen(true);
        for (vxActor* player : players) {
            player->SetOnScreen(true);
            player->SetXLockPosition(self->XLockPosition());
        }
        // Taken at the first player's place, 40 units up. The searcher shares that render area, so
        // the PVS test lets it through and the traces get measured. The handle is held until the
        // destructor frees it.
        bench.world.game.playerPVS = bench.world.game.pvs.SetupCurrentPVSFromPoint(vxVec3(200, 50, 40));
    }
    ~vxSearchBench() {
        // Must happen here, since bench's own destructor shuts the PVS down afterwards.
        bench.world.game.pvs.FreeCurrentPVS(bench.world.game.playerPVS);
        // blocking is declared after bench and so is destroyed first. Without this, bench would
        // delete its entities with the global pointing at a dead object.
        collisionModelManager = &bench.collision;
    }
    vxMonsterBench bench;
    vxBlockingCollision blocking;
    std::vector<vxActor*> players;
    vxAI* self;
};

void BM_FindEnemy_ours(benchmark::State& state) {
    vxSearchBench fixture;
    vxScriptProgram& program = fixture.bench.program;
    for (auto _ : state) {
        // As with the range, the result is left in returnDef.
        fixture.self->Event_FindEnemy(0);
        benchmark::DoNotOptimize(*program.returnDef->value.intPtr);
    }
    state.counters["found"] = *program.returnDef->value.intPtr;
    state.counters["traces"] = static_cast<double>(fixture.blocking.traces) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindEnemy_ours)->Unit(benchmark::kMicrosecond);

void BM_FindEnemy_loop(benchmark::State& state) {
    vxSearchBench fixture;
    vxGameLocal& game = fixture.bench.world.game;
    // Summed over the whole run, not per search; it stays 0 while all traces are stopped.
    int found = 0;
    for (auto _ : state) {
        if (!game.InPlayerPVS(fixture.self)) {
            continue;
        }
        for (vxActor* player : fixture.players) {
            vxTraceResult tr;
            // A null model makes this a point trace from eye to eye.
            game.clip.Translation(tr, fixture.self->EyePoint(), player->EyePoint(), nullptr, mat3Identity, SIGHT_MASK,
                                  fixture.self);
            // With traces ending at 0.5 this is never met, so all eight players are tried in each
            // search.
            if (tr.fraction >= 1.0f) {
                found++;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.counters["traces"] = static_cast<double>(fixture.blocking.traces) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindEnemy_loop)->Unit(benchmark::kMicrosecond);

const int NUM_COLLIDERS = 32;

// A pool and 32 crates of the four splash sizes and masses, hitting it at speeds from still to
// well past the splash speed.
struct vxLiquidBench {
    vxLiquidBench() : bench(100000) {
        // Set before the first spawn. decls is declared ahead of bench, so it also outlives the
        // entities.
        declManager = &decls;
        bench.world.game.defs["liquid_bench"] = vxMonsterBench::Dict({{"spawnclass", "vxLiquid"}});
        bench.world.game.defs["crate_bench"] = vxMonsterBench::Dict({{"spawnclass", "vxStaticEntity"}});
        vxEntity* ent = nullptr;
        bench.world.game.SpawnEntityFromDict(
            vxMonsterBench::Dict(
                {{"classname", "liquid_bench"}, {"name", "pool"}, {"mins", "-512 -512 -64"}, {"maxs", "512 512 0"}}),
            &ent, true);
        liquid = static_cast<vxLiquid*>(ent);
        for (int i = 0; i < NUM_COLLIDERS; i++) {
            vxDict args = vxMonsterBench::Dict({{"classname", "crate_bench"}, {"size", "16 16 16"}});
            args.Set("name", ("crate" + std::to_string(i)).c_str());
            // Sizes cycle through 0, 1, 2 and -1, so crates 3 and 7 get -1.
            args.Set("water_size", std::to_string(i % 4 == 3 ? -1 : i % 4).c_str());
            vxEntity* crate = nullptr;
            bench.world.game.SpawnEntityFromDict(args, &crate, true);
            // Masses run from 10 to 1250.
            crate->PhysicsObject()->SetMass(static_cast<float>(10 + 40 * i));
            vxTraceResult trace{};
            trace.fraction = 0.5f;
            // Points 16 apart on the pool's top face at z 0; the last, at x 496, is still inside
            // the 512 edge.
            trace.c.point = vxVec3(static_cast<float>(16 * i), 0, 0);
            trace.c.entityNum = crate->entityNumber;
            hits.push_back(trace);
            // Straight down, from 0 for crate 0 to 248 for crate 31.
            speeds.push_back(vxVec3(0, 0, -8.0f * static_cast<float>(i)));
            // Read back from the physics object, so the loop row works with the mass the crate
            // really holds.
            masses.push_back(crate->PhysicsObject()->GetMass(-1));
            waterSizes.push_back(i % 4 == 3 ? -1 : i % 4);
        }
    }
    // Runs before the members are destroyed, so the entities that bench deletes are torn down with
    // declManager already null.
    ~vxLiquidBench() { declManager = nullptr; }
    vxDeclManagerDouble decls;
    vxMonsterBench bench;
    vxLiquid* liquid;
    std::vector<vxTraceResult> hits;
    std::vector<vxVec3> speeds;
    std::vector<float> masses;
    std::vector<int> waterSizes;
};

void BM_LiquidTouch_ours(benchmark::State& state) {
    vxLiquidBench fixture;
    for (auto _ : state) {
        for (int i = 0; i < NUM_COLLIDERS; i++) {
            fixture.liquid->Collide(fixture.hits[i], fixture.speeds[i]);
        }
        // Events due by the new time are served within the iteration that moved the clock.
        fixture.bench.Tic();
    }
}
BENCHMARK(BM_LiquidTouch_ours)->Unit(benchmark::kMicrosecond);

void BM_LiquidTouch_loop(benchmark::State& state) {
    vxLiquidBench fixture;
    vxGameLocal& game = fixture.bench.world.game;
    // Squared lengths avoid a root per hit. The limits are 30000 here and 10800 below, about 173
    // and 104 units of speed.
    const float splashSqr = vxVec3(100, 100, 100).LengthSqr();
    const float waveSqr = vxVec3(60, 60, 60).LengthSqr();
    int kinds[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        for (int i = 0; i < NUM_COLLIDERS; i++) {
            const float speedSqr = fixture.speeds[i].LengthSqr();
            int which = -1;
            // Crate i has a squared speed of 64·i²: crates 0 to 12 do nothing, 13 (10816) to 21
            // (28224) fall in the slower band, and 22 (30976) to 31 go to SplashFor.
            if (speedSqr > splashSqr) {
                which = vxLiquid::SplashFor(fixture.waterSizes[i], fixture.masses[i]);
            } else if (speedSqr > waveSqr) {
                // Slot 3 of kinds is for the slower band, whatever the crate's size or mass.
                which = 3;
            }
            if (which >= 0) {
                // Makes one random draw per counted hit and adds its low bit, so the draw feeds a
                // result that is kept.
                kinds[which] += game.random.RandomInt() & 1;
            }
        }
        benchmark::DoNotOptimize(kinds);
        fixture.bench.Tic();
    }
}
BENCHMARK(BM_LiquidTouch_loop)->Unit(benchmark::kMicrosecond);

}  // namespace
