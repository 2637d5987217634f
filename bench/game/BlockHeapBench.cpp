// The event argument memory beside glibc's malloc on one seeded sequence of 4 to 2048-byte
// blocks: a window of live blocks, each step freeing a random one and allocating the next.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "game/gamesys/EventArgs.h"

namespace {

const int LIVE_BLOCKS = 256;
const int SEQUENCE = 1 << 16;

struct Sequence {
    std::vector<int> sizes;
    std::vector<int> victims;
    Sequence() {
        std::mt19937 random(2026);
        for (int i = 0; i < SEQUENCE; i++) {
            sizes.push_back(4 + static_cast<int>(random() % 2045));
            victims.push_back(static_cast<int>(random() % LIVE_BLOCKS));
        }
    }
};
const Sequence sequence;

template <class Alloc, class Free>
void Run(benchmark::State& state, Alloc alloc, Free release) {
    std::vector<void*> live(LIVE_BLOCKS);
    for (int i = 0; i < LIVE_BLOCKS; i++) {
        live[i] = alloc(sequence.sizes[i]);
    }
    int step = 0;
    for (auto _ : state) {
        int victim = sequence.victims[step];
        release(live[victim]);
        // A const value: DoNotOptimize of the writable slot lets GCC 12 at -O3 drop the store.
        void* const block = alloc(sequence.sizes[step]);
        live[victim] = block;
        benchmark::DoNotOptimize(block);
        step = (step + 1) & (SEQUENCE - 1);
    }
    for (void* p : live) {
        release(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BlockHeap_ours(benchmark::State& state) {
    vxEventArgumentHeap heap;
    heap.Init();
    Run(
        state, [&](int size) { return static_cast<void*>(heap.Alloc(size)); },
        [&](void* p) { heap.Free(static_cast<unsigned char*>(p)); });
    heap.Shutdown();
}
BENCHMARK(BM_BlockHeap_ours);

void BM_BlockHeap_glibc(benchmark::State& state) {
    Run(
        state, [](int size) { return malloc(static_cast<size_t>(size)); }, [](void* p) { free(p); });
}
BENCHMARK(BM_BlockHeap_glibc);

}  // namespace
