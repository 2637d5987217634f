// Variable-size matrices against Eigen's dynamic-size ones: LU factorisation with partial
// pivoting plus one solve, and the matrix-matrix and matrix-vector products, at the sizes the
// constraint solvers and tools use.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <vector>

#include "core/math/MatX.h"
#include "core/simd/Simd.h"

// The vxMatX operations call through the engine-wide processor.
static void StartProcessor() {
    // The guard makes repeat calls cheap: each benchmark here that builds vxMatX data calls this
    // first, and Init runs just when no processor is set yet.
    if (!simdProcessor) {
        vxSIMD::Init();
    }
}

// A well-conditioned matrix that still needs pivoting, the same for both sides.
static void MakeSystem(int n, vxMatX& a, vxVecX& b) {
    // The fixed arguments make every call with the same n build the same system, so the Eigen side
    // factorises the same numbers.
    a.Random(n, n, 17, -1.0f, 1.0f);
    for (int i = 0; i < n; i++) {
        // Adds 2 just right of the diagonal, wrapping in the last row: for n = 6, row 5 gets it in
        // column 0. Those entries land in 1..3 while the rest stay in -1..1, so the largest
        // element of a column tends to lie off the diagonal and rows must be swapped.
        a[i][(i + 1) % n] += 2.0f;
    }
    b.Random(n, 5, -1.0f, 1.0f);
}

// Copies by row and column index, so the result does not depend on how either library orders its
// storage; Eigen's default is column-major.
static Eigen::MatrixXf ToEigen(const vxMatX& m) {
    Eigen::MatrixXf e(m.GetNumRows(), m.GetNumColumns());
    for (int i = 0; i < m.GetNumRows(); i++) {
        for (int j = 0; j < m.GetNumColumns(); j++) {
            e(i, j) = m[i][j];
        }
    }
    return e;
}

static Eigen::VectorXf ToEigen(const vxVecX& v) {
    Eigen::VectorXf e(v.GetSize());
    for (int i = 0; i < v.GetSize(); i++) {
        e(i) = v[i];
    }
    return e;
}

static void BM_LUSolve_ours(benchmark::State& state) {
    StartProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a, factors;
    vxVecX b, x(n);
    MakeSystem(n, a, b);
    // LU_Factor fills this with the row order it chose and LU_Solve reads it back, so both calls
    // of a pass must get the same array.
    std::vector<int> index(n);
    for (auto _ : state) {
        // Factorising overwrites the matrix, so each pass starts from a fresh copy. The copy is
        // timed, as is the one Eigen makes inside compute.
        factors = a;
        factors.LU_Factor(index.data());
        factors.LU_Solve(x, b, index.data());
        benchmark::DoNotOptimize(x.ToFloatPtr());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LUSolve_ours)->Arg(6)->Arg(12)->Arg(32);

static void BM_LUSolve_eigen(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    vxMatX a;
    vxVecX b;
    // Needed on the Eigen side too, since MakeSystem builds the input with vxMatX; it must come
    // before that call.
    StartProcessor();
    MakeSystem(n, a, b);
    const Eigen::MatrixXf ea = ToEigen(a);
    const Eigen::VectorXf eb = ToEigen(b);
    // Passing n reserves the storage up front, which keeps allocation out of the timed loop.
    Eigen::PartialPivLU<Eigen::MatrixXf> lu(n);
    Eigen::VectorXf x(n);
    for (auto _ : state) {
        lu.compute(ea);
        x.noalias() = lu.solve(eb);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LUSolve_eigen)->Arg(6)->Arg(12)->Arg(32);

static void BM_MatXMultiply_ours(benchmark::State& state) {
    StartProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a, b, c;
    a.Random(n, n, 1);
    b.Random(n, n, 2);
    for (auto _ : state) {
        // The destination comes first: c receives a times b, the product the Eigen peer computes.
        a.Multiply(c, b);
        benchmark::DoNotOptimize(c.ToFloatPtr());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatXMultiply_ours)->Arg(6)->Arg(16)->Arg(32);

static void BM_MatXMultiply_eigen(benchmark::State& state) {
    StartProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a, b;
    a.Random(n, n, 1);
    b.Random(n, n, 2);
    const Eigen::MatrixXf ea = ToEigen(a), eb = ToEigen(b);
    Eigen::MatrixXf c(n, n);
    for (auto _ : state) {
        // Without noalias Eigen would evaluate the product into a temporary and then copy it, as
        // it must assume that c could be an operand.
        c.noalias() = ea * eb;
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatXMultiply_eigen)->Arg(6)->Arg(16)->Arg(32);

// Bar: within 1.5x of Eigen at n = 32 (ambitious 1x), with the arithmetic order kept.
static void BM_MatXMultiplyVec_ours(benchmark::State& state) {
    StartProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a;
    vxVecX v, y(n);
    a.Random(n, n, 1);
    v.Random(n, 2);
    for (auto _ : state) {
        // The vector arguments select the matrix-vector overload, which writes its result to y.
        a.Multiply(y, v);
        benchmark::DoNotOptimize(y.ToFloatPtr());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatXMultiplyVec_ours)->Arg(6)->Arg(16)->Arg(32);

static void BM_MatXMultiplyVec_eigen(benchmark::State& state) {
    StartProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a;
    vxVecX v;
    a.Random(n, n, 1);
    v.Random(n, 2);
    const Eigen::MatrixXf ea = ToEigen(a);
    const Eigen::VectorXf ev = ToEigen(v);
    Eigen::VectorXf y(n);
    for (auto _ : state) {
        y.noalias() = ea * ev;
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatXMultiplyVec_eigen)->Arg(6)->Arg(16)->Arg(32);

// The LCP's clamped solves: one direction's transposed solve and the next variable's forward
// solve with the same factor, as one call against the two calls in turn (the same bits).
static void RunSolvePair(benchmark::State& state, bool together) {
    StartProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX l;
    vxVecX b0, b1, x0(n), x1(n);
    l.Random(n, n, 29, -0.3f, 0.3f);
    b0.Random(n, 3, -1.0f, 1.0f);
    b1.Random(n, 4, -1.0f, 1.0f);
    // The output pointers are taken once; they stay valid because x0 and x1 are not resized after
    // this.
    float* const out0 = x0.ToFloatPtr();
    float* const out1 = x1.ToFloatPtr();
    for (auto _ : state) {
        if (together) {
            // The first output and right-hand side belong to the transposed solve and the second
            // pair to the forward solve, matching the two calls below. Neither solve reads the
            // other's output, so they can share one pass over l.
            simdProcessor->MatX_LowerTriangularSolveTAndSolve(l, out0, b0.ToFloatPtr(), out1, b1.ToFloatPtr(), n);
        } else {
            simdProcessor->MatX_LowerTriangularSolveT(l, out0, b0.ToFloatPtr(), n);
            simdProcessor->MatX_LowerTriangularSolve(l, out1, b1.ToFloatPtr(), n);
        }
        benchmark::DoNotOptimize(out0);
        benchmark::DoNotOptimize(out1);
        benchmark::ClobberMemory();
    }
}

static void BM_TriangularSolvePair_ours(benchmark::State& state) { RunSolvePair(state, true); }
BENCHMARK(BM_TriangularSolvePair_ours)->Arg(12)->Arg(30)->Arg(60);

static void BM_TriangularSolvePair_separate(benchmark::State& state) { RunSolvePair(state, false); }
BENCHMARK(BM_TriangularSolvePair_separate)->Arg(12)->Arg(30)->Arg(60);
