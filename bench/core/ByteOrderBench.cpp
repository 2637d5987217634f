// Byte-order conversion of a block of stored little-endian words.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/lib/Lib.h"

// Times LittleRevBytes on 1024 four-byte words beside a plain loop over the compiler's byte swap.
// Both work in place on the same buffer.
static void BM_LittleRevBytes_ours(benchmark::State& state) {
    std::vector<int> data(state.range(0), 0x01020304);
    for (auto _ : state) {
        LittleRevBytes(data.data(), 4, static_cast<int>(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_LittleRevBytes_ours)->Arg(1024);

static void BM_LittleRevBytes_bswap(benchmark::State& state) {
    std::vector<int> data(state.range(0), 0x01020304);
    for (auto _ : state) {
        // Stored words are little-endian, so only a big-endian machine swaps. There each pass
        // undoes the one before, at equal cost.
        if (IsBigEndian()) {
            for (int& v : data)
                v = static_cast<int>(__builtin_bswap32(static_cast<unsigned>(v)));
        }
        benchmark::DoNotOptimize(data.data());
    }
    // 1024 words count as 4096 bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_LittleRevBytes_bswap)->Arg(1024);
