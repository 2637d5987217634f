// QR factorisation of a square vxMatX by Householder reflections, kept packed in the matrix,
// its solves, inverse, unpacking and product, and the plane-rotation updates that keep an
// unpacked Q and R current when the factorised matrix changes.
#include <algorithm>
#include <cmath>

#include "core/math/MatX.h"
#include "core/math/MatX_Private.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"

bool vxMatX::QR_Factor(vxVecX& c, vxVecX& d) {
    const int n = rows;
    if (n == 0) {
        return true;
    }
    bool singular = false;
    for (int k = 0; k < n - 1; k++) {
        float scale = 0.0f;
        for (int i = k; i < n; i++) {
            scale = std::max(scale, std::fabs(data[i * columns + k]));
        }
        if (scale == 0.0f) {
            c[k] = 0.0f;
            d[k] = 0.0f;
            singular = true;
            continue;
        }
        const double invScale = 1.0 / scale;
        double sum = 0.0;
        for (int i = k; i < n; i++) {
            float& e = data[i * columns + k];
            e = static_cast<float>(e * invScale);
            sum += e * e;
        }
        float sigma = vxMath::Sqrt(static_cast<float>(sum));
        float& diagonal = data[k * columns + k];
        if (diagonal < 0.0f) {
            sigma = -sigma;
        }
        diagonal += sigma;
        c[k] = sigma * diagonal;
        d[k] = -scale * sigma;
        // Reflect the later columns: a_j -= u (u^T a_j) / c.
        for (int j = k + 1; j < n; j++) {
            double dot = 0.0;
            for (int i = k; i < n; i++) {
                dot += data[i * columns + k] * data[i * columns + j];
            }
            const double tau = dot / c[k];
            for (int i = k; i < n; i++) {
                float& e = data[i * columns + j];
                e = static_cast<float>(e - tau * data[i * columns + k]);
            }
        }
    }
    d[n - 1] = data[(n - 1) * columns + n - 1];
    return !singular && d[n - 1] != 0.0f;
}

void vxMatX::QR_Solve(vxVecX& x, const vxVecX& b, const vxVecX& c, const vxVecX& d) const {
    const int n = rows;
    float* xp = x.ToFloatPtr();
    for (int i = 0; i < n; i++) {
        xp[i] = b[i];
    }
    // x = Q^T b, one reflection after the other.
    for (int k = 0; k < n - 1; k++) {
        const double tau = ColumnDot(data, columns, k, xp, k, n) / c[k];
        for (int i = k; i < n; i++) {
            xp[i] = static_cast<float>(xp[i] - tau * data[i * columns + k]);
        }
    }
    for (int i = n - 1; i >= 0; i--) {
        const float* row = data + i * columns;
        xp[i] = static_cast<float>((xp[i] - RowDot(row, xp, i + 1, n)) / d[i]);
    }
}

void vxMatX::QR_Solve(vxVecX& x, const vxVecX& b, const vxMatX& R) const {
    const int n = rows;
    simdProcessor->MatX_TransposeMulVecX(x, *this, b);
    float* xp = x.ToFloatPtr();
    for (int i = n - 1; i >= 0; i--) {
        const float* row = R[i];
        xp[i] = static_cast<float>((xp[i] - RowDot(row, xp, i + 1, n)) / row[i]);
    }
}

void vxMatX::QR_Inverse(vxMatX& inv, const vxVecX& c, const vxVecX& d) const {
    InverseByUnitColumns(rows, columns, inv, [&](vxVecX& x, const vxVecX& b) { QR_Solve(x, b, c, d); });
}

// Q = H_0 * H_1 * ... from the packed reflections, applied from the right to the identity.
static void BuildQ(const vxMatX& packed, const vxVecX& c, vxMatX& Q) {
    const int m = packed.GetNumRows();
    const int n = packed.GetNumColumns();
    Q.Identity(m, n);
    for (int i = 0; i < n - 1; i++) {
        if (c[i] == 0.0f) {
            continue;
        }
        for (int j = 0; j < m; j++) {
            float* q = Q[j];
            double s = 0.0;
            for (int k = i; k < n; k++) {
                s += packed[k][i] * q[k];
            }
            const double t = s / c[i];
            for (int k = i; k < n; k++) {
                q[k] = static_cast<float>(q[k] - t * packed[k][i]);
            }
        }
    }
}

void vxMatX::QR_UnpackFactors(vxMatX& Q, vxMatX& R, const vxVecX& c, const vxVecX& d) const {
    BuildQ(*this, c, Q);
    R.Zero(rows, columns);
    for (int i = 0; i < rows; i++) {
        R[i][i] = d[i];
        for (int j = i + 1; j < columns; j++) {
            R[i][j] = data[i * columns + j];
        }
    }
}

void vxMatX::QR_MultiplyFactors(vxMatX& m, const vxVecX& c, const vxVecX& d) const {
    vxMatX Q;
    BuildQ(*this, c, Q);
    for (int i = 0; i < rows; i++) {
        const float* q = Q[i];
        float* out = m[i];
        for (int j = 0; j < columns; j++) {
            double sum = q[j] * d[j];
            for (int k = 0; k < j; k++) {
                sum += q[k] * data[k * columns + j];
            }
            out[j] = static_cast<float>(sum);
        }
    }
}

// R = G * R and Q = Q * G^T with the rotation G of (a, b) on rows i and i + 1, so that Q * R
// stays the same.
void vxMatX::QR_Rotate(vxMatX& R, int i, float a, float b) {
    float c;
    float s;
    if (a == 0.0f) {
        c = 0.0f;
        s = (b < 0.0f) ? -1.0f : 1.0f;
    } else if (std::fabs(b) < std::fabs(a)) {
        const float f = b / a;
        c = vxMath::InvSqrt(1.0f + f * f);
        if (a < 0.0f) {
            c = -c;
        }
        s = c * f;
    } else {
        const float f = a / b;
        s = vxMath::InvSqrt(1.0f + f * f);
        if (b < 0.0f) {
            s = -s;
        }
        c = s * f;
    }
    float* r0 = R[i];
    float* r1 = R[i + 1];
    for (int j = i; j < rows; j++) {
        const float y = r0[j];
        const float z = r1[j];
        r0[j] = c * y - s * z;
        r1[j] = s * y + c * z;
    }
    for (int k = 0; k < rows; k++) {
        float* q = data + k * columns;
        const float y = q[i];
        const float z = q[i + 1];
        q[i] = c * y - s * z;
        q[i + 1] = s * y + c * z;
    }
}

// Q * R + alpha * v * w^T: rotations fold u = alpha * Q^T v into its first element, turning R
// upper Hessenberg; the rank-one term then lands in row 0 and a second sweep of rotations
// restores the triangle.
bool vxMatX::QR_UpdateRankOne(vxMatX& R, const vxVecX& v, const vxVecX& w, float alpha) {
    const int n = v.GetSize();
    vxWorkVecX u(n);
    simdProcessor->MatX_TransposeMulVecX(u, *this, v);
    simdProcessor->MulAssign16(u.ToFloatPtr(), alpha, n);

    int k = n - 1;
    while (k > 0 && u[k] == 0.0f) {
        k--;
    }
    for (int i = k - 1; i >= 0; i--) {
        QR_Rotate(R, i, u[i], -u[i + 1]);
        const float a = std::fabs(u[i]);
        const float b = std::fabs(u[i + 1]);
        if (u[i] == 0.0f) {
            u[i] = b;
        } else if (a > b) {
            const float f = u[i + 1] / u[i];
            u[i] = a * vxMath::Sqrt(1.0f + f * f);
        } else {
            const float f = u[i] / u[i + 1];
            u[i] = b * vxMath::Sqrt(1.0f + f * f);
        }
    }
    float* r0 = R[0];
    for (int j = 0; j < n; j++) {
        r0[j] += u[0] * w[j];
    }
    for (int i = 0; i < k; i++) {
        QR_Rotate(R, i, R[i][i], -R[i + 1][i]);
    }
    return true;
}

bool vxMatX::QR_UpdateRowColumn(vxMatX& R, const vxVecX& v, const vxVecX& w, int r) {
    vxWorkVecX e(std::max(rows, columns));
    e.Zero();
    e[r] = 1.0f;
    QR_UpdateRankOne(R, v, e, 1.0f);
    QR_UpdateRankOne(R, e, w, 1.0f);
    return true;
}

// diag(A, 1) has the factors diag(Q, 1) and diag(R, 1); the new last column and row are a
// row-column update of that.
bool vxMatX::QR_UpdateIncrement(vxMatX& R, const vxVecX& v, const vxVecX& w) {
    ChangeSize(rows + 1, columns + 1, true);
    data[rows * columns - 1] = 1.0f;
    R.ChangeSize(R.rows + 1, R.columns + 1, true);
    R.data[R.rows * R.columns - 1] = 1.0f;

    const int last = rows - 1;
    vxWorkVecX column(v.GetSize());
    column = v;
    column[last] -= 1.0f;
    return QR_UpdateRowColumn(R, column, w, last);
}

// Turns row and column r of A into those of the identity; their factors then separate from
// the rest and are removed.
bool vxMatX::QR_UpdateDecrement(vxMatX& R, const vxVecX& v, const vxVecX& w, int r) {
    vxWorkVecX a(v.GetSize());
    vxWorkVecX b(w.GetSize());
    ToIdentityRowColumn(v, w, r, a, b);
    QR_UpdateRowColumn(R, a, b, r);
    RemoveRowColumn(r);
    R.RemoveRowColumn(r);
    return true;
}
