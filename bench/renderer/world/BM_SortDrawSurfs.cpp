// The view's surface sort beside std::sort of the same keys: a few material classes with the
// rising bias each surface gets in the order it was added, as a view's list has them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "renderer/world/RenderCommands.h"
#include "renderer/world/ViewDef.h"

namespace {

struct sortInput_t {
    std::vector<drawSurf_t> surfs;
    std::vector<drawSurf_t*> order;

    explicit sortInput_t(int n) : surfs(n), order(n) {
        std::mt19937 rng(3);
        const float classes[] = {1.0f, 1.0f, 1.0f, 2.0f, 3.0f, 5.0f, 10.0f, 100.0f};
        for (int i = 0; i < n; i++) {
            surfs[i].sort = classes[rng() % 8] + static_cast<float>(i) * 0.000001f;
            order[i] = &surfs[i];
        }
    }
};

void BM_SortDrawSurfs_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sortInput_t input(n);
    std::vector<drawSurf_t*> work(n);
    std::vector<unsigned char> scratch(R_SortDrawSurfsScratchBytes(n));
    for (auto _ : state) {
        work = input.order;
        R_SortDrawSurfs(work.data(), n, scratch.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SortDrawSurfs_std(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sortInput_t input(n);
    std::vector<drawSurf_t*> work(n);
    for (auto _ : state) {
        work = input.order;
        std::sort(work.begin(), work.end(), [](const drawSurf_t* a, const drawSurf_t* b) { return a->sort < b->sort; });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_SortDrawSurfs_ours)->Arg(256)->Arg(4096)->Arg(16384);
BENCHMARK(BM_SortDrawSurfs_std)->Arg(256)->Arg(4096)->Arg(16384);
