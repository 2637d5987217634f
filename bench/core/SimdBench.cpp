// The portable SIMD processor's array operations, called through the interface as the engine
// calls it, beside their peers: the float dot product and the draw-vertex dot and bounds beside
// -O3 loops, the byte copy and fill beside the C library, and the 16-float block operations
// beside a plain memcpy or memset of the same bytes (what memory bandwidth allows).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Generic.h"

// The peers' loops are built at -O3 whatever the build type, so they are the compiler's best.
#if defined(__GNUC__) && !defined(__clang__)
#define VX_BENCH_O3 __attribute__((optimize("O3"), noinline))
#else
// Clang also defines __GNUC__, which is why the test above excludes it by name. Keeping the loops
// out of line stops the compiler from specialising them for the caller's known inputs.
#define VX_BENCH_O3 __attribute__((noinline))
#endif

// The object is created on the first call and shared by every benchmark after that, so callers
// must not delete it.
static vxSIMDProcessor* Processor() {
    static vxSIMD_Generic generic;
    vxSIMDProcessor* processor = &generic;
    // Hides the pointer's origin from the compiler. Otherwise it could see that the object is a
    // vxSIMD_Generic and replace the virtual calls with direct or inlined ones, which the engine's
    // calls through the interface do not get.
    benchmark::DoNotOptimize(processor);
    return processor;
}

// The values repeat every 97 elements and stay small at any n: a step of 0.25 runs from 1 to 25,
// and -0.125 from 1 down to -11. As 97 is not a multiple of 16, successive blocks of 16 hold
// different values.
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
        // The result comes back through the first argument, which is why dot is left unset before
        // the call.
        simd->Dot(dot, a.data(), b.data(), n);
        benchmark::DoNotOptimize(dot);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Dot_ours)->Arg(16)->Arg(256)->Arg(4096);

// Adds strictly from left to right. Under the standard floating-point rules the compiler may not
// reorder the sum, even at -O3, so the additions form one dependent chain.
VX_BENCH_O3 static float DotLoop(const float* a, const float* b, int n) {
    float dot = 0.0f;
    for (int i = 0; i < n; i++) {
        dot += a[i] * b[i];
    }
    return dot;
}

static void BM_Dot_loop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> a = Ramp(n, 0.25f), b = Ramp(n, -0.125f);
    for (auto _ : state) {
        float dot = DotLoop(a.data(), b.data(), n);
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

static void BM_Memcpy_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The constructors write to both buffers, so the first touch of their memory happens before
    // timing starts.
    std::vector<unsigned char> src(n, 0x5a), dst(n);
    vxSIMDProcessor* simd = Processor();
    for (auto _ : state) {
        simd->Memcpy(dst.data(), src.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Memcpy_ours)->Arg(64)->Arg(4096)->Arg(65536);

static void BM_Memcpy_libc(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<unsigned char> src(n, 0x5a), dst(n);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), static_cast<size_t>(n));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Memcpy_libc)->Arg(64)->Arg(4096)->Arg(65536);

// The block operations over n floats, from the first-level cache out to main memory (16 MB per
// array); each peer moves the destination's bytes once.
#define VX_BLOCK_ARGS Arg(1024)->Arg(65536)->Arg(4194304)

// One set of operands per benchmark run. Operations that work in place change dst from pass to
// pass, while a and b serve as sources, and each array starts from a different ramp.
struct BlockArrays {
    std::vector<float> dst, a, b;
    explicit BlockArrays(int n) : dst(Ramp(n, 0.5f)), a(Ramp(n, 0.25f)), b(Ramp(n, -0.125f)) {}
};

// Shared driver for the block benchmarks: builds the arrays, then runs op once per pass. The
// operation is a template parameter so that its call can be inlined, which leaves the processor's
// virtual call as the overhead on our side. An op that needs no processor ignores its first
// argument.
template <typename Op>
static void RunBlock(benchmark::State& state, Op op) {
    const int n = static_cast<int>(state.range(0));
    BlockArrays arrays(n);
    vxSIMDProcessor* simd = Processor();
    for (auto _ : state) {
        op(simd, arrays, n);
        benchmark::ClobberMemory();
    }
    // Counts the bytes of the destination alone: 4096 per pass for n = 1024, even when an
    // operation also reads one or two source arrays. This keeps the rates of an operation and its
    // memcpy or memset peer comparable.
    state.SetBytesProcessed(state.iterations() * n * static_cast<int64_t>(sizeof(float)));
}

static void BM_Zero16_ours(benchmark::State& state) {
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->Zero16(x.dst.data(), n); });
}
BENCHMARK(BM_Zero16_ours)->VX_BLOCK_ARGS;

static void BM_Zero16_memset(benchmark::State& state) {
    // The processor's operations take a count of floats, memset a count of bytes, hence the
    // multiplication.
    RunBlock(state, [](vxSIMDProcessor*, BlockArrays& x, int n) { memset(x.dst.data(), 0, n * sizeof(float)); });
}
BENCHMARK(BM_Zero16_memset)->VX_BLOCK_ARGS;

// The common peer of the copying and arithmetic operations: one array read and one written. It has
// the signature RunBlock expects, so it can be passed in directly, and it leaves the processor
// unused.
static void BlockMemcpy(vxSIMDProcessor*, BlockArrays& x, int n) {
    memcpy(x.dst.data(), x.a.data(), n * sizeof(float));
}

static void BM_Copy16_ours(benchmark::State& state) {
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->Copy16(x.dst.data(), x.a.data(), n); });
}
BENCHMARK(BM_Copy16_ours)->VX_BLOCK_ARGS;

static void BM_Copy16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_Copy16_memcpy)->VX_BLOCK_ARGS;

static void BM_Negate16_ours(benchmark::State& state) {
    // Works in place, so the signs flip on every pass while the magnitudes stay the same and the
    // values remain bounded.
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->Negate16(x.dst.data(), n); });
}
BENCHMARK(BM_Negate16_ours)->VX_BLOCK_ARGS;

// The peer reads a second array, whereas the negation reads and writes dst alone. The two share
// the number of bytes written, not the number read.
static void BM_Negate16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_Negate16_memcpy)->VX_BLOCK_ARGS;

static void BM_Add16_ours(benchmark::State& state) {
    RunBlock(state,
             [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->Add16(x.dst.data(), x.a.data(), x.b.data(), n); });
}
BENCHMARK(BM_Add16_ours)->VX_BLOCK_ARGS;

static void BM_Add16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_Add16_memcpy)->VX_BLOCK_ARGS;

static void BM_Sub16_ours(benchmark::State& state) {
    RunBlock(state,
             [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->Sub16(x.dst.data(), x.a.data(), x.b.data(), n); });
}
BENCHMARK(BM_Sub16_ours)->VX_BLOCK_ARGS;

static void BM_Sub16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_Sub16_memcpy)->VX_BLOCK_ARGS;

static void BM_Mul16_ours(benchmark::State& state) {
    // The source is a, not dst, so the factor 0.5 is applied afresh on each pass and does not
    // shrink the values over time.
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->Mul16(x.dst.data(), x.a.data(), 0.5f, n); });
}
BENCHMARK(BM_Mul16_ours)->VX_BLOCK_ARGS;

static void BM_Mul16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_Mul16_memcpy)->VX_BLOCK_ARGS;

static void BM_AddAssign16_ours(benchmark::State& state) {
    // Accumulates into dst, which grows by a on every pass. It cannot run off to infinity: once an
    // element is large enough the addend is lost in rounding. With an addend of 1 that happens at
    // 16777216, where adding 1 gives the same float again.
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->AddAssign16(x.dst.data(), x.a.data(), n); });
}
BENCHMARK(BM_AddAssign16_ours)->VX_BLOCK_ARGS;

static void BM_AddAssign16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_AddAssign16_memcpy)->VX_BLOCK_ARGS;

static void BM_SubAssign16_ours(benchmark::State& state) {
    // The mirror of the addition above: the elements drift towards large negative values and stop
    // where the subtrahend falls below the float's precision.
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->SubAssign16(x.dst.data(), x.a.data(), n); });
}
BENCHMARK(BM_SubAssign16_ours)->VX_BLOCK_ARGS;

static void BM_SubAssign16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_SubAssign16_memcpy)->VX_BLOCK_ARGS;

// 1.0 keeps the values from running off to infinity or denormals over many iterations.
static void BM_MulAssign16_ours(benchmark::State& state) {
    RunBlock(state, [](vxSIMDProcessor* s, BlockArrays& x, int n) { s->MulAssign16(x.dst.data(), 1.0f, n); });
}
BENCHMARK(BM_MulAssign16_ours)->VX_BLOCK_ARGS;

static void BM_MulAssign16_memcpy(benchmark::State& state) { RunBlock(state, BlockMemcpy); }
BENCHMARK(BM_MulAssign16_memcpy)->VX_BLOCK_ARGS;

// Sets positions within fixed ranges: x from -18 to 18, y from 0 to 26 and z from 0 down to -7.
// The periods 37, 53 and 29 share no factor, so a full position repeats only after 56869 vertices,
// well beyond the sizes used. The other vertex members are not set here.
static std::vector<vxDrawVert> DrawVerts(int n) {
    std::vector<vxDrawVert> verts(n);
    for (int i = 0; i < n; i++) {
        verts[i].position.Set(static_cast<float>(i % 37) - 18.0f, static_cast<float>(i % 53) * 0.5f,
                              static_cast<float>(i % 29) * -0.25f);
    }
    return verts;
}

static void BM_DotDrawVert_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vxDrawVert> verts = DrawVerts(n);
    std::vector<float> dst(n);
    const vxVec3 v(0.25f, -0.5f, 2.0f);
    vxSIMDProcessor* simd = Processor();
    for (auto _ : state) {
        // The argument types select the overload that writes one dot product per vertex to dst,
        // unlike the float version above, which returns a single sum.
        simd->Dot(dst.data(), v, verts.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DotDrawVert_ours)->Arg(256)->Arg(4096);

// Reads the position out of each whole vertex, so successive reads lie sizeof(vxDrawVert) bytes
// apart and the loop cannot load positions as one dense array. dst must have room for n floats.
VX_BENCH_O3 static void DotDrawVertLoop(float* dst, const vxVec3& v, const vxDrawVert* verts, int n) {
    for (int i = 0; i < n; i++) {
        const vxVec3& p = verts[i].position;
        dst[i] = v.x * p.x + v.y * p.y + v.z * p.z;
    }
}

static void BM_DotDrawVert_loop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vxDrawVert> verts = DrawVerts(n);
    std::vector<float> dst(n);
    const vxVec3 v(0.25f, -0.5f, 2.0f);
    for (auto _ : state) {
        DotDrawVertLoop(dst.data(), v, verts.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DotDrawVert_loop)->Arg(256)->Arg(4096);

static void BM_MinMaxDrawVert_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vxDrawVert> verts = DrawVerts(n);
    vxSIMDProcessor* simd = Processor();
    for (auto _ : state) {
        // Declared inside the loop, so each pass computes its bounds from scratch.
        vxVec3 min, max;
        simd->MinMax(min, max, verts.data(), n);
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MinMaxDrawVert_ours)->Arg(256)->Arg(4096);

VX_BENCH_O3 static void MinMaxDrawVertLoop(vxVec3& min, vxVec3& max, const vxDrawVert* verts, int n) {
    // Starts with the bounds inside out, so the first vertex replaces both as long as its
    // coordinates lie within 1e30 of zero. With n = 0 they stay inverted, which marks an empty
    // box.
    min.Set(1e30f, 1e30f, 1e30f);
    max.Set(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < n; i++) {
        const vxVec3& p = verts[i].position;
        for (int k = 0; k < 3; k++) {
            if (p[k] < min[k])
                min[k] = p[k];
            // A separate test, not an else: the first vertex has to set both the minimum and the
            // maximum. With an else, a single vertex would leave max at -1e30.
            if (p[k] > max[k])
                max[k] = p[k];
        }
    }
}

static void BM_MinMaxDrawVert_loop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vxDrawVert> verts = DrawVerts(n);
    for (auto _ : state) {
        vxVec3 min, max;
        MinMaxDrawVertLoop(min, max, verts.data(), n);
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MinMaxDrawVert_loop)->Arg(256)->Arg(4096);
