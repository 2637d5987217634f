// Helpers the vxMatX sources share: dot products of single-precision products summed in double,
// the symmetry test, the change that turns a row and column into the identity's, and the
// inverse made column by column from a solve. Private to core/math.
#ifndef VX_CORE_MATH_MATX_PRIVATE_H
#define VX_CORE_MATH_MATX_PRIVATE_H

#include <cmath>

#include "core/math/MatX.h"

// Sum of a[k] * b[k] for k < count over four partial sums, which the compiler can keep in
// vector registers.
static inline double Dot(const float* a, const float* b, int count) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        s0 += a[k] * b[k];
        s1 += a[k + 1] * b[k + 1];
        s2 += a[k + 2] * b[k + 2];
        s3 += a[k + 3] * b[k + 3];
    }
    for (; k < count; k++) {
        s0 += a[k] * b[k];
    }
    return (s0 + s1) + (s2 + s3);
}

// Sum of row[j] * x[j] for j in [first, end) over two interleaved partial sums.
static inline double RowDot(const float* row, const float* x, int first, int end) {
    double even = 0.0;
    double odd = 0.0;
    int j = first;
    for (; j + 1 < end; j += 2) {
        even += row[j] * x[j];
        odd += row[j + 1] * x[j + 1];
    }
    if (j < end) {
        even += row[j] * x[j];
    }
    return even + odd;
}

// Sum of m[i][k] * x[i] for i in [first, end): column k of the row-major m against x, as RowDot.
static inline double ColumnDot(const float* m, int columns, int k, const float* x, int first, int end) {
    double even = 0.0;
    double odd = 0.0;
    int i = first;
    for (; i + 1 < end; i += 2) {
        even += m[i * columns + k] * x[i];
        odd += m[(i + 1) * columns + k] * x[i + 1];
    }
    if (i < end) {
        even += m[i * columns + k] * x[i];
    }
    return even + odd;
}

// Every element within epsilon of its mirror across the diagonal; m is square.
static inline bool IsSymmetricWithin(const vxMatX& m, float epsilon) {
    const int n = m.GetNumRows();
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            if (std::fabs(m[i][j] - m[j][i]) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

// With v column r of a matrix, the change a = e_r - v of that column turns it into the
// identity's; for a symmetric matrix it serves the row too.
static inline void ToIdentityColumn(const vxVecX& v, int r, vxVecX& a) {
    a = -v;
    a[r] += 1.0f;
}

// With v column r and w row r, the column change a = e_r - v and the row change b = -w, whose
// corner is left to a (b[r] = 0), turn row and column r into those of the identity.
static inline void ToIdentityRowColumn(const vxVecX& v, const vxVecX& w, int r, vxVecX& a, vxVecX& b) {
    ToIdentityColumn(v, r, a);
    b = -w;
    b[r] = 0.0f;
}

// inv (sized as the factors) column by column: column i is solve(x, b) for the unit vector b = e_i.
template <class Solve>
static void InverseByUnitColumns(int rows, int columns, vxMatX& inv, Solve solve) {
    vxWorkVecX x(rows);
    vxWorkVecX b(rows);
    b.Zero();
    inv.SetSize(rows, columns);
    for (int i = 0; i < rows; i++) {
        b[i] = 1.0f;
        solve(x, b);
        for (int j = 0; j < rows; j++) {
            inv[j][i] = x[j];
        }
        b[i] = 0.0f;
    }
}

#endif
