// LU factorisation of a vxMatX in place, with optional partial pivoting, its solve, inverse and
// reconstruction, the O(n^2) updates that keep the factors current when the matrix changes,
// and the general inverse and determinant built on it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/math/MatX.h"
#include "core/math/MatX_Private.h"

// The matrix row that factor row i describes.
static inline int PivotRow(const int* index, int i) { return index ? index[i] : i; }

// The factor row that describes matrix row r.
static int FactorRowOf(const int* index, int count, int r) {
    if (!index) {
        return r;
    }
    for (int k = 0; k < count; k++) {
        if (index[k] == r) {
            return k;
        }
    }
    return r;
}

// row[k] -= pivotRow[k] * x for k in [first, end). Four elements are loaded before any is
// stored, which lets the compiler use vector registers although the rows could overlap.
static void EliminateRow(float* row, const float* pivotRow, const float x, int first, const int end) {
    int k = first;
    for (; k + 4 <= end; k += 4) {
        const float p0 = pivotRow[k], p1 = pivotRow[k + 1], p2 = pivotRow[k + 2], p3 = pivotRow[k + 3];
        const float r0 = row[k], r1 = row[k + 1], r2 = row[k + 2], r3 = row[k + 3];
        row[k] = r0 - p0 * x;
        row[k + 1] = r1 - p1 * x;
        row[k + 2] = r2 - p2 * x;
        row[k + 3] = r3 - p3 * x;
    }
    for (; k < end; k++) {
        row[k] = row[k] - pivotRow[k] * x;
    }
}

bool vxMatX::LU_Factor(int* index, float* det) {
    const int n = std::min(rows, columns);
    if (index) {
        for (int i = 0; i < rows; i++) {
            index[i] = i;
        }
    }
    double sign = 1.0;
    for (int i = 0; i < n; i++) {
        float* pivotRow = data + i * columns;
        float s = std::fabs(pivotRow[i]);
        if (index && i < rows - 1) {
            // Partial pivoting: the diagonal wins ties.
            int p = i;
            for (int j = i + 1; j < rows; j++) {
                const float a = std::fabs(data[j * columns + i]);
                if (a > s) {
                    s = a;
                    p = j;
                }
            }
            if (s == 0.0f) {
                return false;
            }
            if (p != i) {
                std::swap(index[i], index[p]);
                sign = -sign;
                float* other = data + p * columns;
                for (int k = 0; k < columns; k++) {
                    std::swap(pivotRow[k], other[k]);
                }
            }
        } else if (s == 0.0f) {
            return false;
        }
        if (i < rows - 1) {
            const float d = 1.0f / pivotRow[i];
            for (int j = i + 1; j < rows; j++) {
                data[j * columns + i] *= d;
            }
        }
        if (i < n - 1) {
            for (int j = i + 1; j < rows; j++) {
                float* row = data + j * columns;
                EliminateRow(row, pivotRow, row[i], i + 1, columns);
            }
        }
    }
    if (det) {
        double even = 1.0;
        double odd = 1.0;
        for (int i = 0; i < n; i++) {
            if (i & 1) {
                odd *= data[i * columns + i];
            } else {
                even *= data[i * columns + i];
            }
        }
        *det = static_cast<float>(sign * even * odd);
    }
    return true;
}

void vxMatX::LU_Solve(vxVecX& x, const vxVecX& b, const int* index) const {
    const int n = rows;
    float* xp = x.ToFloatPtr();
    for (int i = 0; i < n; i++) {
        const float* row = data + i * columns;
        xp[i] = static_cast<float>(b[PivotRow(index, i)] - RowDot(row, xp, 0, i));
    }
    for (int i = n - 1; i >= 0; i--) {
        const float* row = data + i * columns;
        xp[i] = static_cast<float>((xp[i] - RowDot(row, xp, i + 1, n)) / row[i]);
    }
}

void vxMatX::LU_Inverse(vxMatX& inv, const int* index) const {
    InverseByUnitColumns(rows, columns, inv, [&](vxVecX& x, const vxVecX& b) { LU_Solve(x, b, index); });
}

void vxMatX::LU_UnpackFactors(vxMatX& L, vxMatX& U) const {
    L.Zero(rows, columns);
    U.Zero(rows, columns);
    for (int k = 0; k < rows; k++) {
        const float* row = data + k * columns;
        if (k < columns) {
            L[k][k] = 1.0f;
        }
        for (int l = 0; l < columns; l++) {
            if (l >= k) {
                U[k][l] = row[l];
            } else {
                L[k][l] = row[l];
            }
        }
    }
}

void vxMatX::LU_MultiplyFactors(vxMatX& m, const int* index) const {
    m.SetSize(rows, columns);
    for (int j = 0; j < rows; j++) {
        const float* lrow = data + j * columns;
        float* out = m[PivotRow(index, j)];
        for (int k = 0; k < columns; k++) {
            double sum = (k >= j) ? lrow[k] : 0.0;
            const int end = std::min(j, k + 1);
            for (int l = 0; l < end; l++) {
                sum += lrow[l] * data[l * columns + k];
            }
            out[k] = static_cast<float>(sum);
        }
    }
}

// A + alpha * v * w^T: one pass over the factors, each step's quantities in double precision.
bool vxMatX::LU_UpdateRankOne(const vxVecX& v, const vxVecX& w, float alpha, int* index) {
    vxWorkVecX y(v.GetSize());
    vxWorkVecX z(w.GetSize());
    for (int i = 0; i < rows; i++) {
        y[i] = alpha * v[PivotRow(index, i)];
    }
    z = w;

    const int n = std::min(rows, columns);
    for (int i = 0; i < n; i++) {
        float* urow = data + i * columns;
        const double d = urow[i] + static_cast<double>(y[i]) * z[i];
        if (d == 0.0) {
            return false;
        }
        urow[i] = static_cast<float>(d);
        const double ratio = z[i] / d;
        for (int j = i + 1; j < columns; j++) {
            const double t = urow[j] + static_cast<double>(y[i]) * z[j];
            z[j] = static_cast<float>(z[j] - ratio * t);
            urow[j] = static_cast<float>(t);
        }
        for (int j = i + 1; j < rows; j++) {
            float& l = data[j * columns + i];
            y[j] = static_cast<float>(y[j] - static_cast<double>(y[i]) * l);
            l = static_cast<float>(l + static_cast<double>(y[j]) * ratio);
        }
    }
    return true;
}

// v added to column r and w to row r, the two rank-one changes in one pass.
bool vxMatX::LU_UpdateRowColumn(const vxVecX& v, const vxVecX& w, int r, int* index) {
    vxWorkVecX y(v.GetSize());
    vxWorkVecX z(w.GetSize());
    vxWorkVecX e1(v.GetSize());
    vxWorkVecX e2(w.GetSize());
    for (int i = 0; i < rows; i++) {
        y[i] = v[PivotRow(index, i)];
    }
    const int k = FactorRowOf(index, rows, r);
    const int s = std::min(k, r);
    e1.Zero();
    e1[k] = 1.0f;
    e2.Zero();
    e2[r] = 1.0f;
    z = w;

    // Before both unit vectors start: plain elimination of the row and the column change.
    for (int i = 0; i < s; i++) {
        float* urow = data + i * columns;
        const float q = z[i] / urow[i];
        urow[r] += y[i];
        for (int j = i + 1; j < columns; j++) {
            z[j] = static_cast<float>(z[j] - static_cast<double>(urow[j]) * q);
        }
        for (int j = i + 1; j < rows; j++) {
            y[j] = static_cast<float>(y[j] - static_cast<double>(data[j * columns + i]) * y[i]);
        }
        data[k * columns + i] += q;
    }

    const int n = std::min(rows, columns);
    for (int i = s; i < n; i++) {
        float* urow = data + i * columns;
        const double d1 = urow[i] + static_cast<double>(y[i]) * e2[i];
        if (d1 == 0.0) {
            return false;
        }
        const double d2 = d1 + static_cast<double>(e1[i]) * z[i];
        if (d2 == 0.0) {
            return false;
        }
        urow[i] = static_cast<float>(d2);
        const double a = e2[i] / d1;
        const double b = z[i] / d2;
        for (int j = i + 1; j < columns; j++) {
            const double t = urow[j] + static_cast<double>(e2[j]) * y[i];
            e2[j] = static_cast<float>(e2[j] - a * t);
            const double t2 = t + static_cast<double>(z[j]) * e1[i];
            z[j] = static_cast<float>(z[j] - b * t2);
            urow[j] = static_cast<float>(t2);
        }
        for (int j = i + 1; j < rows; j++) {
            float& lref = data[j * columns + i];
            double l = lref;
            y[j] = static_cast<float>(y[j] - static_cast<double>(y[i]) * l);
            l += static_cast<double>(y[j]) * a;
            e1[j] = static_cast<float>(e1[j] - static_cast<double>(e1[i]) * l);
            lref = static_cast<float>(l + static_cast<double>(e1[j]) * b);
        }
    }
    return true;
}

// A new last column v and last row w: the new row of L and column of U are solved against the
// existing factors. The new row keeps its place, so no pivot is chosen or tested.
bool vxMatX::LU_UpdateIncrement(const vxVecX& v, const vxVecX& w, int* index) {
    ChangeSize(rows + 1, columns + 1, true);
    const int n = rows;
    float* lrow = data + (n - 1) * columns;
    if (n >= 2) {
        lrow[0] = w[0] / data[0];
        for (int b = 1; b < n - 1; b++) {
            float sum = 0.0f;
            for (int k = 0; k < b; k++) {
                sum += lrow[k] * data[k * columns + b];
            }
            lrow[b] = (w[b] - sum) / data[b * columns + b];
        }
    }
    if (index) {
        index[n - 1] = n - 1;
    }
    for (int i = 0; i < n; i++) {
        float sum = 0.0f;
        for (int k = 0; k < i; k++) {
            sum += data[i * columns + k] * data[k * columns + n - 1];
        }
        data[i * columns + n - 1] = v[PivotRow(index, i)] - sum;
    }
    return true;
}

// Row and column r become those of the identity through a row-column update, after which they
// separate from the factors and are removed. With pivoting, the factor row of matrix row r is
// first brought to position r and the row it displaced is restored by a rank-one correction.
bool vxMatX::LU_UpdateDecrement(const vxVecX& v, const vxVecX& w, const vxVecX& u, int r, int* index) {
    vxWorkVecX a(v.GetSize());
    vxWorkVecX b(w.GetSize());
    a = -v;
    b = -w;

    if (!index) {
        a[r] += 1.0f;
        b[r] = 0.0f;
        if (!LU_UpdateRowColumn(a, b, r, nullptr)) {
            return false;
        }
        RemoveRowColumn(r);
        return true;
    }

    const int p = FactorRowOf(index, rows, r);
    if (p == r) {
        a[r] += 1.0f;
        b[r] = 0.0f;
        if (!LU_UpdateRowColumn(a, b, r, index)) {
            return false;
        }
    } else {
        std::swap(a[index[r]], a[index[p]]);
        std::swap(index[r], index[p]);
        a[r] += 1.0f;
        b[r] = 0.0f;
        if (!LU_UpdateRowColumn(a, b, r, index)) {
            return false;
        }
        vxWorkVecX e(v.GetSize());
        e.Zero();
        e[index[p]] = 1.0f;
        vxWorkVecX difference(u.GetSize());
        difference = u - w;
        // Column r already holds its final value in that row (the column update took it to
        // zero); correcting it too would couple the removed row and column to the rest.
        difference[r] = 0.0f;
        if (!LU_UpdateRankOne(e, difference, 1.0f, index)) {
            return false;
        }
    }

    for (int i = r; i < rows - 1; i++) {
        index[i] = index[i + 1];
    }
    for (int i = 0; i < rows - 1; i++) {
        if (index[i] > r) {
            index[i]--;
        }
    }
    RemoveRowColumn(r);
    return true;
}

bool vxMatX::InverseSelf_LU() {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    vxWorkMatX factors(n, n);
    factors = *this;
    vxScratch16 indexBlock(n * static_cast<int>(sizeof(int)));
    int* index = indexBlock.Ints();
    if (!factors.LU_Factor(index, nullptr)) {
        return false;
    }
    factors.LU_Inverse(*this, index);
    return true;
}

float vxMatX::Determinant_LU() const {
    if (!IsSquare()) {
        return 0.0f;
    }
    const int n = rows;
    vxWorkMatX factors(n, n);
    factors = *this;
    vxScratch16 indexBlock(n * static_cast<int>(sizeof(int)));
    float det;
    if (!factors.LU_Factor(indexBlock.Ints(), &det)) {
        return 0.0f;
    }
    return det;
}
