// The variable-size matrix factorisations against Eigen's dynamic-size ones: Cholesky, LDL^T,
// the singular value decomposition and the symmetric eigen solve, at the sizes the physics
// and tools use. Each pair reports, as the counter "residual", the largest element of the
// rebuilt matrix minus the input, relative to the largest input element.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>

#include "core/math/MatX.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"

namespace {

// The factorisations call through the engine-wide processor and use the table square roots.
void StartLibrary() {
    // Init runs just when no processor exists; the maths tables are set up on every call. Both
    // must be in place before a matrix is built or factorised.
    if (!simdProcessor) {
        vxSIMD::Init();
    }
    vxMath::Init();
}

// R * R^T / n + I: symmetric positive definite, well conditioned.
void MakeSPD(int n, vxMatX& a) {
    vxMatX r;
    r.Random(n, n, 23, -1.0f, 1.0f);
    a.SetSize(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            // Summed in double, where the product of two floats is exact, and rounded to float
            // once at the end. Elements (i, j) and (j, i) add the same products in the same order,
            // so the matrix is exactly symmetric.
            double s = 0.0;
            for (int k = 0; k < n; k++) {
                s += static_cast<double>(r[i][k]) * r[j][k];
            }
            // R * R^T / n has no negative eigenvalues, so adding 1 on the diagonal lifts them all
            // to about 1 or more, and a Cholesky factor exists at every size used here.
            a[i][j] = static_cast<float>(s / n + (i == j ? 1.0 : 0.0));
        }
    }
}

// Mirrors the upper triangle into the lower one: a[2][0] takes the value of a[0][2]. The inner
// loop stops before the diagonal, which keeps its random values. Unlike MakeSPD, the eigenvalues
// may have either sign.
void MakeSymmetric(int n, vxMatX& a) {
    a.Random(n, n, 29, -1.0f, 1.0f);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < i; j++) {
            a[i][j] = a[j][i];
        }
    }
}

Eigen::MatrixXf ToEigen(const vxMatX& m) {
    Eigen::MatrixXf e(m.GetNumRows(), m.GetNumColumns());
    for (int i = 0; i < m.GetNumRows(); i++) {
        for (int j = 0; j < m.GetNumColumns(); j++) {
            e(i, j) = m[i][j];
        }
    }
    return e;
}

// Widening float to double is exact, so the residual shows the error of the factors and hardly any
// from the check itself.
Eigen::MatrixXd ToDouble(const vxMatX& m) { return ToEigen(m).cast<double>(); }

Eigen::VectorXd ToDouble(const vxVecX& v) {
    Eigen::VectorXd e(v.GetSize());
    for (int i = 0; i < v.GetSize(); i++) {
        e(i) = v[i];
    }
    return e;
}

// The largest element of rebuilt - a relative to the largest element of a, in double.
double RelativeError(const Eigen::MatrixXd& rebuilt, const Eigen::MatrixXd& a) {
    // With a largest deviation of 0.000002 and a largest input element of 2, the result is
    // 0.000001. Both matrices must have the same size, and a must have a nonzero element or this
    // divides by zero.
    return (rebuilt - a).cwiseAbs().maxCoeff() / a.cwiseAbs().maxCoeff();
}

int Size(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Cholesky

void BM_Cholesky_ours(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a, f;
    MakeSPD(n, a);
    for (auto _ : state) {
        // The factorisation works in place, so the input is copied back for every pass. After the
        // loop f still holds the last factor, which the residual is computed from.
        f = a;
        benchmark::DoNotOptimize(f.Cholesky_Factor());
        benchmark::ClobberMemory();
    }
    // Keeps the lower triangle with its diagonal and writes zeros above, since the rest of f is
    // not part of the factor. The result needs a real matrix type: with auto it would be a view of
    // a temporary that is already gone.
    Eigen::MatrixXd l = ToDouble(f).triangularView<Eigen::Lower>();
    state.counters["residual"] = RelativeError(l * l.transpose(), ToDouble(a));
}

void BM_Cholesky_eigen(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a;
    MakeSPD(n, a);
    const Eigen::MatrixXf ea = ToEigen(a);
    Eigen::LLT<Eigen::MatrixXf> llt(n);
    for (auto _ : state) {
        llt.compute(ea);
        benchmark::DoNotOptimize(llt.matrixLLT().data());
        benchmark::ClobberMemory();
    }
    // matrixL is a view of the packed storage; making it dense fills the upper triangle with zeros
    // before the multiplication.
    Eigen::MatrixXd l = llt.matrixL().toDenseMatrix().cast<double>();
    state.counters["residual"] = RelativeError(l * l.transpose(), ea.cast<double>());
}

// LDL^T

void BM_LDLT_ours(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a, f;
    MakeSPD(n, a);
    for (auto _ : state) {
        f = a;
        benchmark::DoNotOptimize(f.LDLT_Factor());
        benchmark::ClobberMemory();
    }
    vxMatX L, D;
    // Splits the combined storage in f into separate L and D matrices. This happens after the
    // loop, so it does not count towards the time.
    f.LDLT_UnpackFactors(L, D);
    const Eigen::MatrixXd l = ToDouble(L);
    state.counters["residual"] = RelativeError(l * ToDouble(D) * l.transpose(), ToDouble(a));
}

void BM_LDLT_eigen(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a;
    MakeSPD(n, a);
    const Eigen::MatrixXf ea = ToEigen(a);
    // Eigen's LDLT pivots on the diagonal as it goes, so its factors describe a permuted matrix;
    // the rebuild for our side uses no permutation.
    Eigen::LDLT<Eigen::MatrixXf> ldlt(n);
    for (auto _ : state) {
        ldlt.compute(ea);
        benchmark::DoNotOptimize(ldlt.matrixLDLT().data());
        benchmark::ClobberMemory();
    }
    // P^T L D L^T P in double from the stored factors.
    const Eigen::MatrixXd l = ldlt.matrixL().toDenseMatrix().cast<double>();
    const Eigen::MatrixXd d = ldlt.vectorD().cast<double>().asDiagonal();
    Eigen::MatrixXd p = Eigen::MatrixXd::Identity(n, n);
    // Eigen stores the permutation as a list of row swaps. Applying them to the identity gives P
    // as a full matrix, which the product below needs on both sides to undo the reordering.
    p = ldlt.transpositionsP() * p;
    state.counters["residual"] = RelativeError(p.transpose() * l * d * l.transpose() * p, ea.cast<double>());
}

// Singular value decomposition

void BM_SVD_ours(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a, u, V;
    vxVecX w;
    a.Random(n, n, 31, -1.0f, 1.0f);
    for (auto _ : state) {
        u = a;
        // The decomposition replaces u with the left singular vectors and fills w and V, so u must
        // be reset from a before each pass.
        benchmark::DoNotOptimize(u.SVD_Factor(w, V));
        benchmark::ClobberMemory();
    }
    const Eigen::VectorXd s = ToDouble(w);
    // Each singular value scales the matching column of U and row of V^T, so the residual does not
    // depend on the order in which the values come out.
    state.counters["residual"] = RelativeError(ToDouble(u) * s.asDiagonal() * ToDouble(V).transpose(), ToDouble(a));
}

void BM_SVD_eigen(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a;
    a.Random(n, n, 31, -1.0f, 1.0f);
    const Eigen::MatrixXf ea = ToEigen(a);
    // For square input the thin factors are as large as the full ones, n by n. The constructor
    // reserves the workspace ahead of the timed loop.
    Eigen::BDCSVD<Eigen::MatrixXf> svd(n, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
    for (auto _ : state) {
        svd.compute(ea, Eigen::ComputeThinU | Eigen::ComputeThinV);
        benchmark::DoNotOptimize(svd.singularValues().data());
        benchmark::ClobberMemory();
    }
    const Eigen::MatrixXd u = svd.matrixU().cast<double>();
    const Eigen::MatrixXd v = svd.matrixV().cast<double>();
    const Eigen::VectorXd s = svd.singularValues().cast<double>();
    state.counters["residual"] = RelativeError(u * s.asDiagonal() * v.transpose(), ea.cast<double>());
}

// Symmetric eigen solve

void BM_EigenSymmetric_ours(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a, v;
    vxVecX lambda;
    MakeSymmetric(n, a);
    for (auto _ : state) {
        v = a;
        // The eigenvectors replace the matrix, one per column, and lambda receives the eigenvalues
        // in the same order.
        benchmark::DoNotOptimize(v.Eigen_SolveSymmetric(lambda));
        benchmark::ClobberMemory();
    }
    const Eigen::VectorXd l = ToDouble(lambda);
    const Eigen::MatrixXd ev = ToDouble(v);
    // Uses the transpose where the inverse belongs, which holds just for orthonormal eigenvectors.
    // The residual therefore also grows if they lose orthogonality, not just if an eigenvalue is
    // off.
    state.counters["residual"] = RelativeError(ev * l.asDiagonal() * ev.transpose(), ToDouble(a));
}

void BM_EigenSymmetric_eigen(benchmark::State& state) {
    StartLibrary();
    const int n = Size(state);
    vxMatX a;
    MakeSymmetric(n, a);
    const Eigen::MatrixXf ea = ToEigen(a);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(n);
    for (auto _ : state) {
        // The vectors must be requested here, as eigenvectors() below may be called only after
        // they were computed.
        solver.compute(ea, Eigen::ComputeEigenvectors);
        benchmark::DoNotOptimize(solver.eigenvalues().data());
        benchmark::ClobberMemory();
    }
    const Eigen::MatrixXd ev = solver.eigenvectors().cast<double>();
    const Eigen::VectorXd l = solver.eigenvalues().cast<double>();
    state.counters["residual"] = RelativeError(ev * l.asDiagonal() * ev.transpose(), ea.cast<double>());
}

}  // namespace

// Both sides of a pair take the same sizes, so their times and residuals can be read row against
// row. A size added to one should be added to the other.
BENCHMARK(BM_Cholesky_ours)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_Cholesky_eigen)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_LDLT_ours)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_LDLT_eigen)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_SVD_ours)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_SVD_eigen)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_EigenSymmetric_ours)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
BENCHMARK(BM_EigenSymmetric_eigen)->Arg(6)->Arg(12)->Arg(32)->Arg(64);
