// The LCP solver for a symmetric matrix: the clamped sub-matrix kept as L D L^T, the
// triangular solves through the SIMD processor, and the forward substitution of the current
// direction cached so that a variable that becomes clamped costs no extra solve.
#include <cmath>

#include "core/lib/Lib.h"
#include "core/math/Lcp.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"

vxLCP_Symmetric::vxLCP_Symmetric()
    : vxLCP_Pivoting("vxLCP_Symmetric", true),
      firstChangedRow(0),
      nextForwardVariable(-1),
      nextForwardRows(0),
      nextForwardCount(0),
      drivenVariable(-1) {}

void vxLCP_Symmetric::PrintUpdateFailed(const char* operation) const {
    if (reportFailures) {
        vxLib::Printf("vxLCP_Symmetric::%s: updating factorization failed\n", operation);
    }
}

void vxLCP_Symmetric::PointFactorStorage(vxLCPStorage& storage, int n, int numColumns) {
    vxLCP_Pivoting::PointFactorStorage(storage, n, numColumns);
    forwardCache.SetData(n, storage.Floats(n));
    scaledCache.SetData(n, storage.Floats(n));
    simdProcessor->Zero16(forwardCache.ToFloatPtr(), n);
    simdProcessor->Zero16(scaledCache.ToFloatPtr(), n);
    firstChangedRow = 0;
    nextForward.SetData(n, storage.Floats(n));
    nextForwardVariable = -1;
    nextForwardRows = 0;
    nextForwardCount = 0;
    drivenVariable = -1;
}

bool vxLCP_Symmetric::FactorClamped() {
    const int c = clampedCount;
    for (int i = 0; i < c; i++) {
        simdProcessor->Memcpy(clampedFactors[i], rows[i], c * static_cast<int>(sizeof(float)));
    }
    firstChangedRow = 0;
    // The solve of the unbounded block comes before the first bounded variable.
    drivenVariable = c - 1;
    return simdProcessor->MatX_LDLTFactor(clampedFactors, pivotInverse, c);
}

// Rows above firstChangedRow keep the forward substitution of the previous solve, which had
// the same right-hand side there. The transposed solve runs beside the forward substitution of
// the next variable's row, which that variable's first solve then starts from.
void vxLCP_Symmetric::SolveClamped(float* out, const float* b) {
    const int c = clampedCount;
    TakeNextForward(drivenVariable);
    simdProcessor->MatX_LowerTriangularSolve(clampedFactors, forwardCache.ToFloatPtr(), b, c, firstChangedRow);
    simdProcessor->Mul(scaledCache.ToFloatPtr(), forwardCache.ToFloatPtr(), pivotInverse.ToFloatPtr(), c);
    const int next = drivenVariable + 1;
    if (next < matrix.GetNumRows()) {
        simdProcessor->MatX_LowerTriangularSolveTAndSolve(clampedFactors, out, scaledCache.ToFloatPtr(),
                                                          nextForward.ToFloatPtr(), rows[next], c);
        nextForwardVariable = next;
        nextForwardRows = c;
        nextForwardCount = c;
    } else {
        simdProcessor->MatX_LowerTriangularSolveT(clampedFactors, out, scaledCache.ToFloatPtr(), c);
    }
    firstChangedRow = c;
}

// At the first solve of variable d, the rows made for it beside the last transposed solve. The
// clamped count may have changed since; the rows stay valid while it stays on the same side of
// the short solve's size.
void vxLCP_Symmetric::TakeNextForward(int d) {
    if (d != nextForwardVariable || firstChangedRow != 0) {
        return;
    }
    nextForwardVariable = -1;
    const int shortRows = vxSIMDProcessor::SHORT_SOLVE_ROWS;
    if ((nextForwardCount > shortRows) != (clampedCount > shortRows)) {
        return;
    }
    simdProcessor->Copy16(forwardCache.ToFloatPtr(), nextForward.ToFloatPtr(), nextForwardRows);
    firstChangedRow = nextForwardRows;
}

// With the cache, the last clamped solve had this variable's row as right-hand side, so its
// row of L and D L^T product are already known.
bool vxLCP_Symmetric::AddClamped(int r, bool useCache) {
    const int c = clampedCount;
    if (c < firstChangedRow) {
        firstChangedRow = c;
    }
    SwapVariables(c, r);

    float* rowC = clampedFactors[c];
    float dot;
    if (useCache) {
        simdProcessor->Copy16(rowC, scaledCache.ToFloatPtr(), c);
        simdProcessor->Dot(dot, scaledCache.ToFloatPtr(), forwardCache.ToFloatPtr(), c);
    } else {
        float* v = Scratch(0);
        simdProcessor->MatX_LowerTriangularSolve(clampedFactors, v, rows[c], c);
        simdProcessor->Mul(rowC, v, pivotInverse.ToFloatPtr(), c);
        simdProcessor->Dot(dot, rowC, v, c);
    }
    const float dd = rows[c][c] - dot;
    clampedCount = c + 1;
    if (dd == 0.0f) {
        PrintUpdateFailed("AddClamped");
        return true;
    }
    rowC[c] = dd;
    pivotInverse[c] = 1.0f / dd;
    return true;
}

// Variable r leaves the clamped set: the last clamped variable takes its place, its row of L
// is recomputed, and the trailing block receives what remains of the change.
bool vxLCP_Symmetric::RemoveClamped(int r) {
    if (r < firstChangedRow) {
        firstChangedRow = r;
    }
    if (r < nextForwardRows) {
        nextForwardRows = r;
    }
    const int m = clampedCount - 1;
    clampedCount = m;
    if (r == m) {
        return true;
    }
    SwapVariables(r, m);
    UpdateRemovedRow(r, m);
    return true;
}

void vxLCP_Symmetric::UpdateRemovedRow(int r, int m) {
    float* a = Scratch(1);
    if (r == 0) {
        if (m == 1) {
            const float dd = rows[0][0];
            if (dd == 0.0f) {
                PrintUpdateFailed("RemoveClamped");
                return;
            }
            clampedFactors[0][0] = dd;
            pivotInverse[0] = 1.0f / dd;
            return;
        }
        a[0] = rows[0][0] - rows[m][m];
        for (int k = 1; k < m; k++) {
            a[k] = rows[0][k] - rows[m][k];
        }
        RankOneUpdateDowndate(r, m, a);
        return;
    }

    float* rowR = clampedFactors[r];
    float* v = Scratch(0);
    simdProcessor->MatX_LowerTriangularSolve(clampedFactors, v, rows[r], r);
    simdProcessor->Mul(rowR, v, pivotInverse.ToFloatPtr(), r);
    if (r == m - 1) {
        float dot;
        simdProcessor->Dot(dot, rowR, v, r);
        const float dd = rows[r][r] - dot;
        if (dd == 0.0f) {
            PrintUpdateFailed("RemoveClamped");
            return;
        }
        rowR[r] = dd;
        pivotInverse[r] = 1.0f / dd;
        return;
    }
    // a: the new row r less what the factors, with the new row of L, give for it.
    for (int k = 0; k < r; k++) {
        v[k] = rowR[k] * clampedFactors[k][k];
    }
    for (int k = r; k < m; k++) {
        float sum = (k == r) ? rowR[r] : rowR[r] * clampedFactors[k][r];
        float dot;
        simdProcessor->Dot(dot, clampedFactors[k], v, r);
        sum += dot;
        a[k] = rows[r][k] - sum;
    }
    RankOneUpdateDowndate(r, m, a);
}

// Adds a to row and column r of the trailing block as u u^T - t t^T.
void vxLCP_Symmetric::RankOneUpdateDowndate(int r, int m, float* a) {
    float* u = Scratch(2);
    float* t = Scratch(3);
    const float s = vxMath::SqrtHalf;
    u[r] = (0.5f * a[r] + 1.0f) * s;
    t[r] = (0.5f * a[r] - 1.0f) * s;
    for (int k = r + 1; k < m; k++) {
        u[k] = a[k] * s;
        t[k] = a[k] * s;
    }

    double alpha1 = 1.0;
    double alpha2 = -1.0;
    for (int i = r; i < m; i++) {
        double diag = clampedFactors[i][i];
        const float pu = u[i];
        double nd = diag + alpha1 * pu * pu;
        if (nd == 0.0) {
            PrintUpdateFailed("RemoveClamped");
            return;
        }
        alpha1 /= nd;
        const double beta1 = pu * alpha1;
        alpha1 *= diag;
        diag = nd;

        const float pt = t[i];
        nd = diag + alpha2 * pt * pt;
        if (nd == 0.0) {
            PrintUpdateFailed("RemoveClamped");
            return;
        }
        clampedFactors[i][i] = static_cast<float>(nd);
        const double inv = 1.0 / nd;
        pivotInverse[i] = static_cast<float>(inv);
        alpha2 *= inv;
        const double beta2 = pt * alpha2;
        alpha2 *= diag;

        for (int j = i + 1; j < m; j++) {
            float* rowJ = clampedFactors[j];
            float e = rowJ[i];
            u[j] -= pu * e;
            e = static_cast<float>(e + beta1 * u[j]);
            t[j] -= pt * e;
            e = static_cast<float>(e + beta2 * t[j]);
            rowJ[i] = e;
        }
    }
}

// dx for the clamped variables from row d of the permuted matrix, by symmetry its column.
void vxLCP_Symmetric::ComputeDx(int d, float dir) {
    dx[d] = dir;
    drivenVariable = d;
    const int c = clampedCount;
    if (c <= 0) {
        return;
    }
    SolveClamped(dx.ToFloatPtr(), rows[d]);
    if (dir > 0.0f) {
        simdProcessor->Negate16(dx.ToFloatPtr(), c);
    }
}
