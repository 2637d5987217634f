// The portable SIMD processor's float dot product and byte fill beside a plain loop and the C
// library, called through the interface as the engine calls it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/simd/Simd_Generic.h"

static vxSIMDProcessor* Processor() {
    static vxSIMD_Generic generic;
    vxSIMDProcessor* processor = &generic;
    benchmark::DoNotOptimize(processor);
    return processor;
}

static std::vector<float> Ramp(int n, float step) {
    std::vector<float> values(n);
    for (int i = 0; i < n; i++) {
        values[i] = 1.0f + step * static_cast<float>(i % 97);
    }
    return values;
}

static void BM_Dot_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> a = Ramp(n, 0.25f), b = Ramp(n, -0.125f);
    vxSIMDProcessor* simd = Processor();
    for (auto _ : state) {
        float dot;
        simd->Dot(dot, a.data(), b.data(), n);
        benchmark::DoNotOptimize(dot);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Dot_ours)->Arg(16)->Arg(256)->Arg(4096);

static void BM_Dot_loop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> a = Ramp(n, 0.25f), b = Ramp(n, -0.125f);
    for (auto _ : state) {
        float dot = 0.0f;
        for (int i = 0; i < n; i++) {
            dot += a[i] * b[i];
        }
        benchmark::DoNotOptimize(dot);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Dot_loop)->Arg(16)->Arg(256)->Arg(4096);

static void BM_Memset_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<unsigned char> buffer(n);
    vxSIMDProcessor* simd = Processor();
    for (auto _ : state) {
        simd->Memset(buffer.data(), 0, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Memset_ours)->Arg(64)->Arg(4096)->Arg(65536);

static void BM_Memset_libc(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<unsigned char> buffer(n);
    for (auto _ : state) {
        memset(buffer.data(), 0, static_cast<size_t>(n));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Memset_libc)->Arg(64)->Arg(4096)->Arg(65536);
