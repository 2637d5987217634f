// The symmetric LCP solver on constraint-sized problems against Eigen's LDL^T solve of the same
// matrix with every variable unbounded: the price of the bounds and the pivoting over one
// plain factorisation and solve.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <memory>

#include "core/math/Lcp.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"

static void StartLcpProcessor() {
    if (!simdProcessor) {
        vxSIMD::Init();
    }
}

// B B^T / n + I, with a third of the variables unbounded, a third contact-like [0, inf) and a
// third boxed in [-0.5, 0.5], so that the solve pivots.
static void MakeLcpProblem(int n, vxMatX& a, vxVecX& b, vxVecX& lo, vxVecX& hi) {
    vxMatX m;
    m.Random(n, n, 23, -1.0f, 1.0f);
    a.SetSize(n, n);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            double s = 0.0;
            for (int k = 0; k < n; k++) {
                s += static_cast<double>(m[r][k]) * m[c][k];
            }
            a[r][c] = static_cast<float>(s / n + (r == c ? 1.0 : 0.0));
        }
    }
    b.Random(n, 7, -2.0f, 2.0f);
    lo.SetSize(n);
    hi.SetSize(n);
    for (int i = 0; i < n; i++) {
        switch (i % 3) {
            case 0:
                lo[i] = -vxMath::Infinity;
                hi[i] = vxMath::Infinity;
                break;
            case 1:
                lo[i] = 0.0f;
                hi[i] = vxMath::Infinity;
                break;
            default:
                lo[i] = -0.5f;
                hi[i] = 0.5f;
                break;
        }
    }
}

// Bar: within 1.5x of Eigen's solve at n = 60, with every result's order kept; the fixed-order
// triangular solves are chains of dependent additions, about half of the time.
static void BM_LcpSymmetric_ours(benchmark::State& state) {
    StartLcpProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a;
    vxVecX b, lo, hi, x(n);
    MakeLcpProblem(n, a, b, lo, hi);
    std::unique_ptr<vxLCP> lcp(vxLCP::AllocSymmetric());
    for (auto _ : state) {
        benchmark::DoNotOptimize(lcp->Solve(a, x, b, lo, hi));
        benchmark::ClobberMemory();
    }
}

static void BM_LcpSymmetric_eigen(benchmark::State& state) {
    StartLcpProcessor();
    const int n = static_cast<int>(state.range(0));
    vxMatX a;
    vxVecX b, lo, hi;
    MakeLcpProblem(n, a, b, lo, hi);
    Eigen::MatrixXf ea(n, n);
    Eigen::VectorXf eb(n), ex(n);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            ea(r, c) = a[r][c];
        }
        eb(r) = b[r];
    }
    Eigen::LDLT<Eigen::MatrixXf> ldlt(n);
    for (auto _ : state) {
        ldlt.compute(ea);
        ex = ldlt.solve(eb);
        benchmark::DoNotOptimize(ex.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_LcpSymmetric_ours)->Arg(12)->Arg(24)->Arg(60);
BENCHMARK(BM_LcpSymmetric_eigen)->Arg(12)->Arg(24)->Arg(60);
