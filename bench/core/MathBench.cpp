// The table-seeded inverse square root, vector normalisation and the fast sine and cosine
// against the C library on blocks of values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/math/Math.h"
#include "core/math/Vector.h"

// Times the engine's scalar maths against plain standard-library code, one pair of benchmarks per
// operation. Small generators build the same deterministic inputs for both sides of a pair before
// the timed loop starts. Each pass then works through the whole block, and the results are
// published through DoNotOptimize and ClobberMemory so that the compiler cannot drop the work.
// Throughput is reported as items, one per element. The inverse square root and normalisation
// benchmarks call vxMath::Init before their engine routines run.
static std::vector<float> PositiveInputs(int count) {
    std::vector<float> values(count);
    for (int i = 0; i < count; i++) {
        // Starts above zero, so the reciprocal is finite. With 1024 values the last is 0.001 +
        // 1023 * 0.37, about 378.5.
        values[i] = 0.001f + i * 0.37f;
    }
    return values;
}

static std::vector<vxVec3> Directions(int count) {
    std::vector<vxVec3> vectors(count);
    for (int i = 0; i < count; i++) {
        // The x component is at least 1, so no vector has zero length, although y passes through
        // zero at i = 80 and z at i = 12.
        vectors[i].Set(1.0f + i, 0.5f * i - 40.0f, 3.0f - 0.25f * i);
    }
    return vectors;
}

static void BM_InvSqrt_ours(benchmark::State& state) {
    vxMath::Init();
    const std::vector<float> in = PositiveInputs(static_cast<int>(state.range(0)));
    std::vector<float> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i++) {
            out[i] = vxMath::InvSqrt(in[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InvSqrt_ours)->Arg(1024);

static void BM_InvSqrt_libm(benchmark::State& state) {
    const std::vector<float> in = PositiveInputs(static_cast<int>(state.range(0)));
    std::vector<float> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i++) {
            out[i] = 1.0f / std::sqrt(in[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InvSqrt_libm)->Arg(1024);

static void BM_Vec3Normalize_ours(benchmark::State& state) {
    vxMath::Init();
    // Not const, because the vectors are normalised in place. From the second pass on the input is
    // already of unit length, here and in the loop version alike.
    std::vector<vxVec3> vectors = Directions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (vxVec3& v : vectors) {
            v.Normalize();
        }
        benchmark::DoNotOptimize(vectors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Vec3Normalize_ours)->Arg(1024);

static void BM_Vec3Normalize_loop(benchmark::State& state) {
    std::vector<vxVec3> vectors = Directions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (vxVec3& v : vectors) {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // Leaves a zero vector as it is instead of dividing by zero.
            if (length > 0.0f) {
                const float inv = 1.0f / length;
                v.x *= inv;
                v.y *= inv;
                v.z *= inv;
            }
        }
        benchmark::DoNotOptimize(vectors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Vec3Normalize_loop)->Arg(1024);

static std::vector<float> Angles(int count) {
    std::vector<float> values(count);
    for (int i = 0; i < count; i++) {
        // Covers -10 up to just under 10 radians, a little over three turns, so angles outside the
        // first turn and negative ones are included. For 1024 values the step is 0.01953125 and
        // the last angle about 9.98.
        values[i] = -10.0f + i * (20.0f / count);
    }
    return values;
}

static void BM_SinCos_ours(benchmark::State& state) {
    const std::vector<float> in = Angles(static_cast<int>(state.range(0)));
    std::vector<float> s(in.size()), c(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i++) {
            // One call writes both results, where the library version makes separate sine and
            // cosine calls.
            vxMath::SinCos16(in[i], s[i], c[i]);
        }
        benchmark::DoNotOptimize(s.data());
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SinCos_ours)->Arg(1024);

static void BM_SinCos_libm(benchmark::State& state) {
    const std::vector<float> in = Angles(static_cast<int>(state.range(0)));
    std::vector<float> s(in.size()), c(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i++) {
            s[i] = std::sin(in[i]);
            c[i] = std::cos(in[i]);
        }
        benchmark::DoNotOptimize(s.data());
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SinCos_libm)->Arg(1024);
