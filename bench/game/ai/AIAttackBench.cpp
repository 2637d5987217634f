// bench_ai, the monster's rows: one tic of 64 monsters (half idle, half chasing an enemy) beside
// their physics steps alone; the attack-position search on a 2,000-area grid beside the same
// callback over every area, nearest first; a ranged attack beside the projectile spawn alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/ai/MonsterBench.h"
#include "game/SysCvar.h"
#include "game/ai/AASLocal.h"
#include "game/ai/AIGoals.h"
#include "game/items/Projectile.h"

namespace {

// Times monster thinking, the attack-position search and projectile launching, each next to a row
// that does a smaller or plainer version of the job. The benchmarks build their own world before
// the timed loop, so one row's leftovers don't reach another. Pack() lays out the same monsters
// for both thinking rows, and vxSearchGrid sets up the same map, hunter and prey for both search
// rows. A thinking row reports the time for the whole pack, not for one monster.
const int NUM_MONSTERS = 64;
// A walking monster's travel flags.
const int TRAVEL_FLAGS = (1 << 1) | (1 << 22);

// Half idle, half chasing the one enemy.
std::vector<vxAI*> Pack(vxMonsterBench& bench) {
    // The enemy isn't put in the returned list, so its own thinking stays out of the measured
    // loops.
    vxAI* foe = bench.Monster("foe", "2000 0 0", "2");
    std::vector<vxAI*> monsters;
    for (int i = 0; i < NUM_MONSTERS; i++) {
        char origin[64];
        // Rows of eight, 96 units apart: monster 10 stands in column 2 of row 1, at "192 96 0".
        // The pack ends at 672, far short of the enemy at 2000.
        snprintf(origin, sizeof(origin), "%d %d 0", (i % 8) * 96, (i / 8) * 96);
        vxAI* m = bench.Monster("m" + std::to_string(i), origin, "1");
        // Odd numbers chase, which makes 32 of the 64. The enemy is set before the move that heads
        // for it.
        if (i & 1) {
            m->SetEnemy(foe);
            m->MoveToEnemy();
        }
        monsters.push_back(m);
    }
    return monsters;
}

void BM_MonsterThink_ours(benchmark::State& state) {
    vxMonsterBench bench(100000);
    const std::vector<vxAI*> monsters = Pack(bench);
    for (auto _ : state) {
        // Time advances once a round, before the pack runs, so the monsters all act within the
        // same tic.
        bench.Tic();
        for (vxAI* m : monsters) {
            m->Think();
        }
    }
}
BENCHMARK(BM_MonsterThink_ours)->Unit(benchmark::kMicrosecond);

void BM_MonsterThink_physics(benchmark::State& state) {
    vxMonsterBench bench(100000);
    const std::vector<vxAI*> monsters = Pack(bench);
    for (auto _ : state) {
        bench.Tic();
        for (vxAI* m : monsters) {
            m->RunPhysics();
        }
    }
}
BENCHMARK(BM_MonsterThink_physics)->Unit(benchmark::kMicrosecond);

// A 50 by 40 grid of 64-unit areas; the target stands at the far corner, and only the half of
// the grid in its render area can see it.
struct vxSearchGrid {
    vxSearchGrid() : bench(1600) {
        const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenGrid(50, 40, 64, 48)));
        bench.files.files["maps/grid.aas48"] = vxAASGenText(*built, 0);
        if (!aas.Init("maps/grid.aas48", 0)) {
            fprintf(stderr, "attack search grid failed to load\n");
            // Without the map neither search row would measure anything meaningful, so the program
            // stops here.
            abort();
        }
        self = bench.Monster("hunter", "32 32 1", "1");
        // The middle of the last box: 49 * 64 + 32 = 3168 and 39 * 64 + 32 = 2528. The hunter
        // stands in the middle of the first, at 32 32.
        target = bench.Monster("prey", "3168 2528 1", "2");
        start = self->PhysicsObject()->GetOrigin();
        // Taken from the physics origin, so the start area and the start point given to the search
        // agree.
        startArea = aas.PointAreaNum(start);
        targetPos = target->PhysicsObject()->GetOrigin();
    }
    // Declared before aas, so the world and its files are constructed first and destroyed last.
    vxMonsterBench bench;
    vxAASLocal aas;
    vxAI* self;
    vxAI* target;
    vxVec3 start;
    int startArea;
    vxVec3 targetPos;
};

void BM_AttackPositionSearch_ours(benchmark::State& state) {
    vxSearchGrid grid;
    int found = 0;
    for (auto _ : state) {
        // A new callback is made for each search, and its construction is timed in both search
        // rows.
        vxAASFindAttackPosition callback(grid.self, mat3Identity, grid.target, grid.targetPos, vxVec3(0, 0, 40));
        vxAASGoal goal;
        found +=
            grid.aas.FindNearestGoal(goal, grid.startArea, grid.start, grid.start, TRAVEL_FLAGS, nullptr, 0, callback)
                ? 1
                : 0;
    }
    // The share of searches that succeeded: 1 means every round found a position, and less means
    // some of the time went into failed searches.
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["area"] = grid.startArea;
}
BENCHMARK(BM_AttackPositionSearch_ours)->Unit(benchmark::kMicrosecond);

void BM_AttackPositionSearch_brute(benchmark::State& state) {
    vxSearchGrid grid;
    // 50 * 40 areas, numbered from 1, so area n is stored at index n - 1.
    const int numAreas = 2000;
    std::vector<std::pair<float, int>> order(numAreas);
    int found = 0;
    for (auto _ : state) {
        vxAASFindAttackPosition callback(grid.self, mat3Identity, grid.target, grid.targetPos, vxVec3(0, 0, 40));
        for (int area = 1; area <= numAreas; area++) {
            // Squared distance sorts the same way as distance and saves the square root. Equal
            // distances fall back to the lower area number, as pairs compare.
            order[area - 1] = {(grid.aas.AreaCenter(area) - grid.start).LengthSqr(), area};
        }
        std::sort(order.begin(), order.end());
        // The first area accepted is the nearest in a straight line, whereas the other row
        // searches by travel, so the two may settle on different areas.
        for (const auto& entry : order) {
            if (callback.TestArea(&grid.aas, entry.second)) {
                found++;
                break;
            }
        }
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AttackPositionSearch_brute)->Unit(benchmark::kMicrosecond);

void BM_LaunchProjectile_ours(benchmark::State& state) {
    vxMonsterBench bench(100000);
    vxAI* m = bench.Monster("gunner", "0 0 0", "1");
    vxAI* target = bench.Monster("prey", "400 0 0", "2");
    for (auto _ : state) {
        vxProjectile* p = m->LaunchProjectile(nullptr, target, false);
        // Deleting inside the loop keeps projectiles from piling up in the world. The spawn row
        // deletes too, so the cost is on both sides of the comparison.
        delete p;
    }
}
BENCHMARK(BM_LaunchProjectile_ours)->Unit(benchmark::kMicrosecond);

void BM_LaunchProjectile_spawn(benchmark::State& state) {
    vxMonsterBench bench(100000);
    const vxDict& def = bench.world.game.defs["projectile_bench"];
    for (auto _ : state) {
        // Starts as null, so the delete does nothing if the spawn leaves it unset.
        vxEntity* ent = nullptr;
        bench.world.game.SpawnEntityFromDict(def, &ent, true);
        delete ent;
    }
}
BENCHMARK(BM_LaunchProjectile_spawn)->Unit(benchmark::kMicrosecond);

}  // namespace
