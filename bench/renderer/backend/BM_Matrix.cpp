// Render matrix product and inverse beside glm's, on the same 64 matrices.
#include <benchmark/benchmark.h>

#include <random>

#include "renderer/backend/RenderMatrix.h"

#ifdef VX_HAVE_GLM
#include <glm/glm.hpp>
#endif

namespace {

// The multiply benchmarks pair matrix i with its neighbour modulo this count, so the last pair is
// matrix 63 with matrix 0 and one pass gives 64 products.
const int NUM_MATRICES = 64;

// The generator has a fixed seed, so each run measures the same values, drawn from -4 up to but
// not including 4.
struct matrixSet_t {
    float m[NUM_MATRICES][16];
    matrixSet_t() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> value(-4.0f, 4.0f);
        for (auto& matrix : m) {
            for (float& e : matrix) {
                e = value(rng);
            }
        }
    }
};

// The set is built on the first call and shared afterwards. Each benchmark fetches it before its
// loop, which keeps the filling out of the timing.
const matrixSet_t& Matrices() {
    static const matrixSet_t set;
    return set;
}

}  // namespace

static void BM_MatrixMultiply_ours(benchmark::State& state) {
    const matrixSet_t& set = Matrices();
    float out[16];
    for (auto _ : state) {
        for (int i = 0; i < NUM_MATRICES; i++) {
            R_MatrixMultiply(set.m[i], set.m[(i + 1) % NUM_MATRICES], out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_MATRICES);
}
BENCHMARK(BM_MatrixMultiply_ours);

static void BM_MatrixInverse_ours(benchmark::State& state) {
    const matrixSet_t& set = Matrices();
    float out[16];
    for (auto _ : state) {
        for (int i = 0; i < NUM_MATRICES; i++) {
            // Both the return value and the output array are kept alive, so the compiler can't
            // drop either half of the work.
            benchmark::DoNotOptimize(R_MatrixInverse(set.m[i], out));
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_MATRICES);
}
BENCHMARK(BM_MatrixInverse_ours);

#ifdef VX_HAVE_GLM
// Element m[r * 4 + c] goes to column c, row r, because glm indexes by column first. For example
// m[1], row 0 and column 1, lands in g[1][0].
static glm::mat4 ToGlm(const float m[16]) {
    glm::mat4 g;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            g[c][r] = m[r * 4 + c];
        }
    }
    return g;
}

static void BM_MatrixMultiply_glm(benchmark::State& state) {
    const matrixSet_t& set = Matrices();
    // The conversion runs before the timed loop, so the change of layout costs the glm side
    // nothing.
    glm::mat4 g[NUM_MATRICES];
    for (int i = 0; i < NUM_MATRICES; i++) {
        g[i] = ToGlm(set.m[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < NUM_MATRICES; i++) {
            glm::mat4 out = g[i] * g[(i + 1) % NUM_MATRICES];
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_MATRICES);
}
BENCHMARK(BM_MatrixMultiply_glm);

static void BM_MatrixInverse_glm(benchmark::State& state) {
    const matrixSet_t& set = Matrices();
    glm::mat4 g[NUM_MATRICES];
    for (int i = 0; i < NUM_MATRICES; i++) {
        g[i] = ToGlm(set.m[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < NUM_MATRICES; i++) {
            // The result is a fresh local on each pass, kept alive by the call below it.
            glm::mat4 out = glm::inverse(g[i]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_MATRICES);
}
BENCHMARK(BM_MatrixInverse_glm);
#endif
