// The LCP solver for any square matrix: the clamped sub-matrix kept as an LU factorisation
// without pivoting, grown by a row and a column per added variable and changed by a rank-two
// update per removed one.
#include <cmath>
#include <cstring>

#include "core/lib/Lib.h"
#include "core/math/Lcp.h"
#include "core/simd/Simd.h"

vxLCP_Square::vxLCP_Square() : vxLCP_Pivoting("vxLCP_Square", false) {}

static const char* const squareUpdateFailed = "vxLCP_Square::RemoveClamped: updating factorization failed\n";

bool vxLCP_Square::FactorClamped() {
    const int c = clampedCount;
    for (int i = 0; i < c; i++) {
        memcpy(clampedFactors[i], rows[i], c * sizeof(float));
    }
    for (int i = 0; i < c; i++) {
        float* rowI = clampedFactors[i];
        const float p = rowI[i];
        if (p == 0.0f) {
            return false;
        }
        const float inv = 1.0f / p;
        if (!std::isfinite(inv)) {
            return false;  // a pivot too small to invert is as unusable as a zero one
        }
        pivotInverse[i] = inv;
        for (int j = i + 1; j < c; j++) {
            clampedFactors[j][i] *= inv;
        }
        for (int j = i + 1; j < c; j++) {
            float* rowJ = clampedFactors[j];
            simdProcessor->MulSub(rowJ + i + 1, rowJ[i], rowI + i + 1, c - i - 1);
        }
    }
    return true;
}

void vxLCP_Square::SolveClamped(float* out, const float* b) {
    const int c = clampedCount;
    for (int i = 0; i < c; i++) {
        float sum;
        simdProcessor->Dot(sum, clampedFactors[i], out, i);
        out[i] = b[i] - sum;
    }
    for (int i = c - 1; i >= 0; i--) {
        float sum;
        simdProcessor->Dot(sum, clampedFactors[i] + i + 1, out + i + 1, c - i - 1);
        out[i] = (out[i] - sum) * pivotInverse[i];
    }
}

// The new variable's row of L and column of U; their last entry is the new pivot.
bool vxLCP_Square::AddClamped(int r, bool) {
    const int c = clampedCount;
    SwapVariables(c, r);
    float* rowC = clampedFactors[c];
    for (int j = 0; j < c; j++) {
        float sum = 0.0f;
        for (int k = 0; k < j; k++) {
            sum += rowC[k] * clampedFactors[k][j];
        }
        rowC[j] = (rows[c][j] - sum) * pivotInverse[j];
    }
    for (int j = 0; j <= c; j++) {
        const float* rowJ = clampedFactors[j];
        float sum = 0.0f;
        for (int k = 0; k < j; k++) {
            sum += rowJ[k] * clampedFactors[k][c];
        }
        clampedFactors[j][c] = rows[j][c] - sum;
    }
    pivotInverse[c] = 1.0f / rowC[c];
    clampedCount = c + 1;
    if (!std::isfinite(pivotInverse[c])) {
        // A zero pivot: every later solve through these factors would give infinities.
        if (reportFailures) {
            vxLib::Printf("vxLCP_Square::AddClamped: updating factorization failed\n");
        }
        return false;
    }
    return true;
}

// Variable r leaves the clamped set: the last clamped variable takes its place, and the
// factors receive the change of row and column r as the rank-two update
// [y0 y1] [z0 z1]^T with y1 = z0 = e_r.
bool vxLCP_Square::RemoveClamped(int r) {
    const int m = clampedCount - 1;
    clampedCount = m;
    if (r == m) {
        return true;
    }
    float* y0 = Scratch(0);
    float* y1 = Scratch(1);
    float* z0 = Scratch(2);
    float* z1 = Scratch(3);
    for (int k = 0; k < m; k++) {
        y0[k] = -rows[k][r];
        z1[k] = -rows[r][k];
        y1[k] = 0.0f;
        z0[k] = 0.0f;
    }
    y1[r] = 1.0f;
    z0[r] = 1.0f;

    SwapVariables(r, m);

    for (int k = 0; k < m; k++) {
        y0[k] += rows[k][r];
        z1[k] += rows[r][k];
    }
    z1[r] = 0.0f;  // the diagonal change is counted once, in y0

    // Rows and columns above r change only in column r of U and row r of L.
    for (int i = 0; i < r; i++) {
        const float p0 = y0[i];
        const float b1 = z1[i] * pivotInverse[i];
        const float* rowI = clampedFactors[i];
        clampedFactors[i][r] += p0;
        for (int j = i + 1; j < m; j++) {
            z1[j] -= b1 * rowI[j];
        }
        for (int j = i + 1; j < m; j++) {
            y0[j] -= p0 * clampedFactors[j][i];
        }
        clampedFactors[r][i] += b1;
    }
    return UpdateTrailingFactors(r, m, y0, y1, z0, z1);
}

// The rank-two update of rows and columns r to m - 1, scalars carried in double precision.
bool vxLCP_Square::UpdateTrailingFactors(int r, int m, float* y0, float* y1, float* z0, float* z1) {
    for (int i = r; i < m; i++) {
        float* rowI = clampedFactors[i];
        const float p0 = y0[i];
        const float p1 = z0[i];
        double diag = static_cast<double>(rowI[i]) + static_cast<double>(p0) * p1;
        if (diag == 0.0) {
            if (reportFailures) {
                vxLib::Printf("%s", squareUpdateFailed);
            }
            return false;
        }
        const double b0 = p1 / diag;
        const float q0 = y1[i];
        const float q1 = z1[i];
        diag += static_cast<double>(q0) * q1;
        if (diag == 0.0) {
            if (reportFailures) {
                vxLib::Printf("%s", squareUpdateFailed);
            }
            return false;
        }
        const double inv = 1.0 / diag;
        const double b1 = q1 * inv;
        rowI[i] = static_cast<float>(diag);
        pivotInverse[i] = static_cast<float>(inv);
        if (!std::isfinite(pivotInverse[i])) {
            // The pivot rounds to zero in single precision.
            if (reportFailures) {
                vxLib::Printf("%s", squareUpdateFailed);
            }
            return false;
        }
        for (int j = i + 1; j < m; j++) {
            double v = rowI[j] + static_cast<double>(p0) * z0[j];
            z0[j] = static_cast<float>(z0[j] - b0 * v);
            v += static_cast<double>(q0) * z1[j];
            z1[j] = static_cast<float>(z1[j] - b1 * v);
            rowI[j] = static_cast<float>(v);
        }
        for (int j = i + 1; j < m; j++) {
            float* rowJ = clampedFactors[j];
            double v = rowJ[i];
            y0[j] = static_cast<float>(y0[j] - p0 * v);
            v += b0 * y0[j];
            y1[j] = static_cast<float>(y1[j] - q0 * v);
            v += b1 * y1[j];
            rowJ[i] = static_cast<float>(v);
        }
    }
    return true;
}

// dx for the clamped variables from column d of the permuted matrix.
void vxLCP_Square::ComputeDx(int d, float dir) {
    dx[d] = dir;
    const int c = clampedCount;
    if (c <= 0) {
        return;
    }
    float* column = Scratch(0);
    for (int k = 0; k < c; k++) {
        column[k] = rows[k][d];
    }
    SolveClamped(dx.ToFloatPtr(), column);
    if (dir > 0.0f) {
        simdProcessor->Negate16(dx.ToFloatPtr(), c);
    }
}
