// 3x3 and 4x4 matrix products and adjugate inverses against Eigen's fixed-size matrices, on
// blocks of the same well-conditioned inputs.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include "core/math/Matrix.h"

// Measures matrix products and inverses over arrays of 256 matrices, for the engine's types and
// for Eigen's. Element generates each value from its position alone, Fill writes it to both
// libraries, and Inputs holds the two operand arrays and the outputs for each side. Every
// benchmark keeps its own static Inputs, processes the whole block in each pass and reports one
// item per matrix. This constant sizes the arrays, bounds the loops and separates the second
// operand's values from the first's.
static const int BLOCK = 256;

// Deterministic, diagonally dominant values: every matrix inverts.
static float Element(int matrix, int index, int n) {
    // The multiplication wraps modulo 2^32, which is well defined for unsigned, and scatters
    // neighbouring positions across the range.
    const unsigned seed = static_cast<unsigned>(matrix * 977 + index * 131 + 7) * 2654435761u;
    // The top 23 bits fit a float exactly. Dividing by 2^23 gives 0 up to just under 1, and
    // subtracting 1 moves that to -1 up to just under 0.
    const float value = static_cast<float>(seed >> 9) / static_cast<float>(1 << 23) - 1.0f;
    // In row-major numbering the diagonal is every (n + 1)th index: 0, 4 and 8 for n = 3. Adding n
    // puts it in n - 1 up to n. For example, Element(0, 0, 3) is about -0.674 + 3 = 2.326.
    return index % (n + 1) == 0 ? value + static_cast<float>(n) : value;
}

// Writes each value by row and column on both sides, so the matrices agree although Eigen stores
// columns first by default. The offset selects which run of matrix numbers is generated.
template <class Ours, class Peer>
static void Fill(Ours* ours, Peer* peer, int n, int offset) {
    for (int m = 0; m < BLOCK; m++) {
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < n; c++) {
                const float v = Element(m + offset, r * n + c, n);
                ours[m][r][c] = v;
                peer[m](r, c) = v;
            }
        }
    }
}

// The constructor's n must equal the dimension of both matrix types, since the fill loops index by
// it.
template <class Mat, class EigenMat>
struct Inputs {
    Mat a[BLOCK], b[BLOCK], out[BLOCK];
    EigenMat ea[BLOCK], eb[BLOCK], eout[BLOCK];
    explicit Inputs(int n) {
        Fill(a, ea, n, 0);
        // Starts at matrix number 256, so the right operands differ from the left ones, which use
        // 0 to 255.
        Fill(b, eb, n, BLOCK);
    }
};

using Inputs3 = Inputs<vxMat3, Eigen::Matrix3f>;
using Inputs4 = Inputs<vxMat4, Eigen::Matrix4f>;

static void BM_Mat3Mul_ours(benchmark::State& state) {
    // Static, so the inputs are built once even though the library may call this function several
    // times while it settles on an iteration count. It also keeps the large arrays off the stack.
    static Inputs3 in(3);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.out[i] = in.a[i] * in.b[i];
        }
        benchmark::DoNotOptimize(in.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat3Mul_ours);

static void BM_Mat3Mul_eigen(benchmark::State& state) {
    static Inputs3 in(3);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            // The output is never an operand, so noalias lets Eigen write the product directly,
            // without a temporary.
            in.eout[i].noalias() = in.ea[i] * in.eb[i];
        }
        benchmark::DoNotOptimize(in.eout);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat3Mul_eigen);

static void BM_Mat3Inverse_ours(benchmark::State& state) {
    static Inputs3 in(3);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.out[i] = in.a[i].Inverse();
        }
        benchmark::DoNotOptimize(in.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat3Inverse_ours);

static void BM_Mat3Inverse_eigen(benchmark::State& state) {
    static Inputs3 in(3);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.eout[i] = in.ea[i].inverse();
        }
        benchmark::DoNotOptimize(in.eout);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat3Inverse_eigen);

static void BM_Mat4Mul_ours(benchmark::State& state) {
    static Inputs4 in(4);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.out[i] = in.a[i] * in.b[i];
        }
        benchmark::DoNotOptimize(in.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat4Mul_ours);

static void BM_Mat4Mul_eigen(benchmark::State& state) {
    static Inputs4 in(4);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.eout[i].noalias() = in.ea[i] * in.eb[i];
        }
        benchmark::DoNotOptimize(in.eout);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat4Mul_eigen);

static void BM_Mat4Inverse_ours(benchmark::State& state) {
    static Inputs4 in(4);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.out[i] = in.a[i].Inverse();
        }
        benchmark::DoNotOptimize(in.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat4Inverse_ours);

static void BM_Mat4Inverse_eigen(benchmark::State& state) {
    static Inputs4 in(4);
    for (auto _ : state) {
        for (int i = 0; i < BLOCK; i++) {
            in.eout[i] = in.ea[i].inverse();
        }
        benchmark::DoNotOptimize(in.eout);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Mat4Inverse_eigen);
