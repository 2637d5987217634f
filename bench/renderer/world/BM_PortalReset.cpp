// Opening every portal of a loaded n x n grid of rooms and naming its connected groups again,
// as each map load does, beside a plain breadth-first labelling of the same areas' groups
// over a prebuilt adjacency list, the floor for any reset that visits every area once.
// At n = 32 the grid is the scene benchmark's, with every portal open.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/renderer/world/RenderWorldTestSupport.h"

namespace {

// A world holding maps/grid for the life of one benchmark, on the tests' doubles.
struct gridWorld_t {
    const vxBenchGlobalsScope scope;
    vxProcFiles files;
    vxModelManagerDouble models;
    vxDeclManagerDouble decls;
    vxRenderWorldLocal world;
    bool ok = false;

    explicit gridWorld_t(int n) {
        Bench_StartCore();
        fileSystem = &files;
        vxLib::fileSystem = &files;
        renderModelManager = &models;
        declManager = &decls;
        R_InitTriSurfData();
        files.Add("maps/grid.proc", GridProc(n));
        ok = world.InitFromMap("maps/grid") && world.NumAreas() == n * n;
    }
    ~gridWorld_t() {
        world.InitFromMap("");
        R_ShutdownTriSurfData();
    }
};

void BM_PortalReset_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    gridWorld_t grid(n);
    if (!grid.ok) {
        state.SkipWithError("the grid did not load");
        return;
    }
    for (auto _ : state) {
        grid.world.ResetPortalStates();
        benchmark::DoNotOptimize(grid.world.worldAreas[0].connectionStamps[0]);
    }
    state.counters["areas"] = n * n;
}

void BM_PortalReset_bfs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    gridWorld_t grid(n);
    if (!grid.ok) {
        state.SkipWithError("the grid did not load");
        return;
    }
    const vxRenderWorldLocal& world = grid.world;
    const int numAreas = world.numPortalAreas;
    std::vector<std::vector<int>> neighbours(numAreas);
    for (int a = 0; a < numAreas; a++) {
        for (const areaPortal_t* p = world.worldAreas[a].firstPortal; p; p = p->nextInArea) {
            neighbours[a].push_back(p->targetArea);
        }
    }
    // One label per area and bit, as the reset leaves a stamp per area and bit; with every
    // portal open one walk labels all the bits.
    std::vector<int> group(numAreas * NUM_PORTAL_ATTRIBUTES);
    std::vector<int> queue(numAreas);
    for (auto _ : state) {
        std::fill(group.begin(), group.end(), -1);
        for (int start = 0; start < numAreas; start++) {
            if (group[start * NUM_PORTAL_ATTRIBUTES] >= 0) {
                continue;
            }
            int head = 0, tail = 0;
            queue[tail++] = start;
            group[start * NUM_PORTAL_ATTRIBUTES] = start;
            while (head < tail) {
                const int a = queue[head++];
                for (int bit = 1; bit < NUM_PORTAL_ATTRIBUTES; bit++) {
                    group[a * NUM_PORTAL_ATTRIBUTES + bit] = start;
                }
                for (int next : neighbours[a]) {
                    if (group[next * NUM_PORTAL_ATTRIBUTES] < 0) {
                        group[next * NUM_PORTAL_ATTRIBUTES] = start;
                        queue[tail++] = next;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(group.data());
    }
    state.counters["areas"] = n * n;
}

}  // namespace

// The argument is the grid's side: 64, 256 and 1,024 areas.
BENCHMARK(BM_PortalReset_ours)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortalReset_bfs)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
