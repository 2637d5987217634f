// Cholesky and LDL^T factorisations of a symmetric vxMatX in place, the tridiagonal solve, and
// the solves, unit-column inverses and reconstructions built on them. Only the lower triangle
// and the diagonal are written, so the strict upper triangle keeps the factorised matrix.
#include <algorithm>
#include <cmath>

#include "core/math/MatX.h"
#include "core/math/MatX_Private.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"

// The dot products of four rows r[0 .. 3] with c over count elements, each summed in double
// over its even and odd terms: four short elements of one column of the factor share the
// loads of c and the loop.
static void Dot4(const float* const r[4], const float* c, int count, double sums[4]) {
    double e0 = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0;
    double o0 = 0.0, o1 = 0.0, o2 = 0.0, o3 = 0.0;
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        const float c0 = c[k];
        const float c1 = c[k + 1];
        e0 += r[0][k] * c0;
        e1 += r[1][k] * c0;
        e2 += r[2][k] * c0;
        e3 += r[3][k] * c0;
        o0 += r[0][k + 1] * c1;
        o1 += r[1][k + 1] * c1;
        o2 += r[2][k + 1] * c1;
        o3 += r[3][k + 1] * c1;
    }
    if (k < count) {
        const float c0 = c[k];
        e0 += r[0][k] * c0;
        e1 += r[1][k] * c0;
        e2 += r[2][k] * c0;
        e3 += r[3][k] * c0;
    }
    sums[0] = e0 + o0;
    sums[1] = e1 + o1;
    sums[2] = e2 + o2;
    sums[3] = e3 + o3;
}

// Puts back columns 0 .. failed - 1 of the rows below row failed from the saved columns, each
// column j saved below its diagonal in order.
static void RestoreBelow(float* data, int columns, int n, int failed, const float* saved) {
    for (int j = 0; j < failed; j++) {
        for (int i = j + 1; i < n; i++) {
            const float original = *saved++;
            if (i > failed) {
                data[i * columns + j] = original;
            }
        }
    }
}

// Cholesky

// Element (i, j) of L is (A[i][j] - dot(row i, row j, j)) / L[j][j], and the diagonal takes
// the root of A[i][i] - dot(row i, row i, i). The elements are made column by column, which
// gives them the same values as row by row, but lets the dot products of one column run side
// by side instead of each waiting for the element before it. The squares of each row are
// summed as its elements are made, and the next pivot, the only element that waits for this
// one, is made first. A failing pivot then puts back what the rows below it held, so they are
// left unchanged as row by row leaves them.
bool vxMatX::Cholesky_Factor() {
    const int n = rows;
    if (n == 0) {
        return true;
    }
    vxScratch16 squaresBlock(n * static_cast<int>(sizeof(double)));
    vxScratch16 savedBlock(n * (n - 1) / 2 * static_cast<int>(sizeof(float)));
    double* squares = reinterpret_cast<double*>(squaresBlock.Bytes());
    float* saved = savedBlock.Floats();  // column j below the diagonal, before it was replaced
    float* next = saved;
    for (int i = 0; i < n; i++) {
        squares[i] = 0.0;
    }
    float sum = data[0];
    for (int j = 0; j < n; j++) {
        float* rj = data + j * columns;
        if (sum <= 0.0f) {
            RestoreBelow(data, columns, n, j, saved);
            return false;
        }
        const float inv = vxMath::InvSqrt(sum);
        rj[j] = inv * sum;
        if (j == n - 1) {
            break;
        }
        float* rn = rj + columns;
        *next++ = rn[j];
        const float x = static_cast<float>((rn[j] - Dot(rn, rj, j)) * inv);
        rn[j] = x;
        squares[j + 1] += x * x;
        sum = static_cast<float>(rn[j + 1] - squares[j + 1]);

        int i = j + 2;
        for (; i + 4 <= n; i += 4) {
            float* const r[4] = {data + i * columns, data + (i + 1) * columns, data + (i + 2) * columns,
                                 data + (i + 3) * columns};
            double dots[4];
            Dot4(r, rj, j, dots);
            for (int t = 0; t < 4; t++) {
                *next++ = r[t][j];
                const float xt = static_cast<float>((r[t][j] - dots[t]) * inv);
                r[t][j] = xt;
                squares[i + t] += xt * xt;
            }
        }
        for (; i < n; i++) {
            float* ri = data + i * columns;
            *next++ = ri[j];
            const float xi = static_cast<float>((ri[j] - Dot(ri, rj, j)) * inv);
            ri[j] = xi;
            squares[i] += xi * xi;
        }
    }
    return true;
}

void vxMatX::Cholesky_Solve(vxVecX& x, const vxVecX& b) const {
    const int n = rows;
    float* xp = x.ToFloatPtr();
    for (int i = 0; i < n; i++) {
        const float* row = data + i * columns;
        xp[i] = static_cast<float>((b[i] - Dot(row, xp, i)) / row[i]);
    }
    // L^T read down the columns of L.
    for (int i = n - 1; i >= 0; i--) {
        xp[i] = static_cast<float>((xp[i] - ColumnDot(data, columns, i, xp, i + 1, n)) / data[i * columns + i]);
    }
}

// The inverse column by column: column i solves for the unit vector i.
void vxMatX::Cholesky_Inverse(vxMatX& inv) const {
    InverseByUnitColumns(rows, columns, inv, [this](vxVecX& x, const vxVecX& b) { Cholesky_Solve(x, b); });
}

void vxMatX::Cholesky_MultiplyFactors(vxMatX& m) const {
    m.SetSize(rows, columns);
    for (int i = 0; i < rows; i++) {
        const float* ri = data + i * columns;
        for (int j = 0; j < columns; j++) {
            const float* rj = data + j * columns;
            m[i][j] = static_cast<float>(Dot(ri, rj, std::min(i, j) + 1));
        }
    }
}

bool vxMatX::IsSymmetricPositiveDefinite(float epsilon) const {
    if (!IsSquare() || !IsSymmetricWithin(*this, epsilon)) {
        return false;
    }
    vxWorkMatX copy(rows, columns);
    copy = *this;
    return copy.Cholesky_Factor();
}

// LDL^T

bool vxMatX::LDLT_Factor() {
    const int n = rows;
    if (n == 0) {
        return true;
    }
    // v[k] = L[i][k] * D[k] of the column being made.
    vxScratch16 vBlock(n * static_cast<int>(sizeof(float)));
    float* v = vBlock.Floats();
    float d = data[0];
    for (int i = 0; i < n; i++) {
        if (d == 0.0f) {
            return false;
        }
        data[i * columns + i] = d;
        const float invD = 1.0f / d;
        for (int j = i + 1; j < n; j++) {
            float* row = data + j * columns;
            row[i] = static_cast<float>((row[i] - Dot(v, row, i)) * invD);
        }
        if (i + 1 < n) {
            const float* next = data + (i + 1) * columns;
            for (int k = 0; k <= i; k++) {
                v[k] = next[k] * data[k * columns + k];
            }
            d = static_cast<float>(next[i + 1] - Dot(v, next, i + 1));
        }
    }
    return true;
}

void vxMatX::LDLT_Solve(vxVecX& x, const vxVecX& b) const {
    const int n = rows;
    float* xp = x.ToFloatPtr();
    for (int i = 0; i < n; i++) {
        const float* row = data + i * columns;
        xp[i] = static_cast<float>(b[i] - Dot(row, xp, i));
    }
    for (int i = 0; i < n; i++) {
        xp[i] = xp[i] / data[i * columns + i];
    }
    for (int i = n - 2; i >= 0; i--) {
        xp[i] = static_cast<float>(xp[i] - ColumnDot(data, columns, i, xp, i + 1, n));
    }
}

void vxMatX::LDLT_Inverse(vxMatX& inv) const {
    InverseByUnitColumns(rows, columns, inv, [this](vxVecX& x, const vxVecX& b) { LDLT_Solve(x, b); });
}

void vxMatX::LDLT_UnpackFactors(vxMatX& L, vxMatX& D) const {
    L.Zero(rows, columns);
    D.Zero(rows, columns);
    for (int i = 0; i < rows; i++) {
        const float* row = data + i * columns;
        L[i][i] = 1.0f;
        D[i][i] = row[i];
        for (int j = 0; j < i; j++) {
            L[i][j] = row[j];
        }
    }
}

void vxMatX::LDLT_MultiplyFactors(vxMatX& m) const {
    const int n = rows;
    m.SetSize(rows, columns);
    vxScratch16 yBlock(n * static_cast<int>(sizeof(float)));
    float* y = yBlock.Floats();
    for (int r = 0; r < n; r++) {
        const float* lr = data + r * columns;
        for (int k = 0; k < r; k++) {
            y[k] = lr[k] * data[k * columns + k];
        }
        float* out = m[r];
        for (int c = 0; c < n; c++) {
            const float* lc = data + c * columns;
            double sum;
            if (c < r) {
                sum = lc[c] * lr[c] + Dot(y, lc, c);
            } else if (c == r) {
                sum = lr[r] + Dot(y, lr, r);
            } else {
                sum = lc[r] * lr[r] + Dot(y, lc, r);
            }
            out[c] = static_cast<float>(sum);
        }
    }
}

// Tridiagonal

void vxMatX::TriDiagonal_ClearTriangles() {
    if (rows <= 2) {
        return;
    }
    for (int i = 0; i < rows - 2; i++) {
        for (int j = i + 2; j < columns; j++) {
            data[i * columns + j] = 0.0f;
            data[j * columns + i] = 0.0f;
        }
    }
}

// Elimination without pivoting, in single precision; t holds the eliminated super-diagonal.
bool vxMatX::TriDiagonal_Solve(vxVecX& x, const vxVecX& b) const {
    const int n = rows;
    if (n == 0) {
        return true;
    }
    vxWorkVecX t(n);
    if (data[0] == 0.0f) {
        return false;
    }
    float r = 1.0f / data[0];
    x[0] = b[0] * r;
    for (int i = 1; i < n; i++) {
        const float lower = data[i * columns + i - 1];
        t[i] = r * data[(i - 1) * columns + i];
        const float s = data[i * columns + i] - t[i] * lower;
        if (s == 0.0f) {
            return false;
        }
        r = 1.0f / s;
        x[i] = (b[i] - lower * x[i - 1]) * r;
    }
    for (int i = n - 2; i >= 0; i--) {
        x[i] = x[i] - t[i + 1] * x[i + 1];
    }
    return true;
}

// The pivots do not depend on the right-hand side, so a solve that fails fails for the first
// column already and no later column is solved; the inverse is then cleared rather than left
// half made.
bool vxMatX::TriDiagonal_Inverse(vxMatX& inv) const {
    bool solved = true;
    InverseByUnitColumns(rows, columns, inv,
                         [&](vxVecX& x, const vxVecX& b) { solved = solved && TriDiagonal_Solve(x, b); });
    if (!solved) {
        inv.Zero();
    }
    return solved;
}
