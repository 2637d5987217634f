// O(n^2) updates of the in-place Cholesky and LDL^T factors of a symmetric matrix: a rank-one
// term, a change of one row and column, one added and one removed row and column. The matrix
// itself is never stored; the recurrence scalars are carried in double precision.
#include <algorithm>
#include <cmath>

#include "core/math/MatX.h"
#include "core/math/MatX_Private.h"
#include "core/math/Math.h"

// Splits a change u of row and column r of the trailing block (u[r] once on the diagonal)
// into w1 * w1^T - w2 * w2^T.
static void SplitRowColumnChange(const vxVecX& u, int r, int n, vxVecX& w1, vxVecX& w2) {
    const float h = vxMath::SqrtHalf;
    w1[r] = h * (u[r] * 0.5f + 1.0f);
    w2[r] = h * (u[r] * 0.5f - 1.0f);
    for (int i = r + 1; i < n; i++) {
        w1[i] = h * u[i];
        w2[i] = h * u[i];
    }
}

// Cholesky

bool vxMatX::Cholesky_UpdateRankOne(const vxVecX& v, float alpha, int offset) {
    const int n = rows;
    vxWorkVecX y(v.GetSize());
    y = v;
    double a = alpha;
    for (int i = offset; i < n; i++) {
        const float p = y[i];
        const double d = data[i * columns + i];
        const double e = a * p * p + d * d;
        if (e <= 0.0) {
            return false;
        }
        const double beta = a / e;
        a = beta * d * d;
        const float s = vxMath::Sqrt(static_cast<float>(e));
        data[i * columns + i] = s;
        const double invD = 1.0 / d;
        for (int j = i + 1; j < n; j++) {
            float& l = data[j * columns + i];
            const double x = l * invD;
            y[j] = static_cast<float>(y[j] - p * x);
            l = static_cast<float>(s * (y[j] * beta * p + x));
        }
    }
    return true;
}

// Row r of the factor is solved again from the new row of A; what that leaves to change in
// the trailing block is a row-column change of it, applied as an update and a downdate.
bool vxMatX::Cholesky_UpdateRowColumn(const vxVecX& v, int r) {
    const int n = rows;
    vxWorkVecX u(n);
    float* lr = data + r * columns;
    if (r == 0) {
        if (n == 1) {
            const double e = static_cast<double>(data[0]) * data[0] + v[0];
            if (e <= 0.0) {
                return false;
            }
            data[0] = vxMath::Sqrt(static_cast<float>(e));
            return true;
        }
        for (int i = 0; i < n; i++) {
            u[i] = v[i];
        }
    } else {
        // The unchanged row r of A, from the lower triangle of the factor.
        vxWorkVecX o(n);
        for (int i = 0; i < n; i++) {
            o[i] = static_cast<float>(Dot(lr, data + i * columns, std::min(i, r) + 1));
        }
        for (int i = 0; i < r; i++) {
            const float* li = data + i * columns;
            lr[i] = static_cast<float>((static_cast<double>(o[i]) + v[i] - Dot(lr, li, i)) / li[i]);
        }
        if (r == n - 1) {
            const double e = static_cast<double>(o[r]) + v[r] - Dot(lr, lr, r);
            if (e <= 0.0) {
                return false;
            }
            lr[r] = vxMath::Sqrt(static_cast<float>(e));
            return true;
        }
        for (int i = r; i < n; i++) {
            u[i] = static_cast<float>((static_cast<double>(v[i]) + o[i]) - Dot(lr, data + i * columns, r + 1));
        }
    }

    vxWorkVecX w1(n);
    vxWorkVecX w2(n);
    SplitRowColumnChange(u, r, n, w1, w2);
    double a1 = 1.0;
    double a2 = -1.0;
    for (int i = r; i < n; i++) {
        const float p1 = w1[i];
        const double d = data[i * columns + i];
        const double e1 = a1 * p1 * p1 + d * d;
        if (e1 <= 0.0) {
            return false;
        }
        const double beta1 = a1 / e1;
        a1 = d * d * beta1;
        const float p2 = w2[i];
        const double e2 = a2 * p2 * p2 + e1;
        if (e2 <= 0.0) {
            return false;
        }
        const double beta2 = a2 / e2;
        a2 = e1 * beta2;
        const float s = vxMath::Sqrt(static_cast<float>(e2));
        data[i * columns + i] = s;
        const double invD = 1.0 / d;
        for (int j = i + 1; j < n; j++) {
            float& l = data[j * columns + i];
            double x = l * invD;
            w1[j] = static_cast<float>(w1[j] - p1 * x);
            x = w1[j] * p1 * beta1 + x;
            w2[j] = static_cast<float>(w2[j] - p2 * x);
            l = static_cast<float>(s * (w2[j] * p2 * beta2 + x));
        }
    }
    return true;
}

// The new last row of L solves L * y = v; the new column above the diagonal gets v, so the
// strict upper triangle still holds the matrix.
bool vxMatX::Cholesky_UpdateIncrement(const vxVecX& v) {
    ChangeSize(rows + 1, columns + 1, false);
    const int n = rows;
    float* last = data + (n - 1) * columns;
    for (int i = 0; i < n - 1; i++) {
        const float* li = data + i * columns;
        last[i] = static_cast<float>((v[i] - Dot(li, last, i)) / li[i]);
        data[i * columns + n - 1] = v[i];
    }
    const double e = v[n - 1] - Dot(last, last, n - 1);
    if (e <= 0.0) {
        return false;
    }
    last[n - 1] = vxMath::Sqrt(static_cast<float>(e));
    return true;
}

// With v row r of A, w = e_r - v turns row and column r into the unit ones, whose factor row
// and column are unit as well and separate from the rest.
bool vxMatX::Cholesky_UpdateDecrement(const vxVecX& v, int r) {
    vxWorkVecX w(v.GetSize());
    ToIdentityColumn(v, r, w);
    if (!Cholesky_UpdateRowColumn(w, r)) {
        return false;
    }
    RemoveRowColumn(r);
    return true;
}

// LDL^T

bool vxMatX::LDLT_UpdateRankOne(const vxVecX& v, float alpha, int offset) {
    const int n = rows;
    vxWorkVecX y(v.GetSize());
    y = v;
    double a = alpha;
    for (int i = offset; i < n; i++) {
        const float p = y[i];
        const double d = data[i * columns + i];
        const double e = a * p * p + d;
        data[i * columns + i] = static_cast<float>(e);
        if (e == 0.0) {
            return false;
        }
        const double beta = a / e;
        a = d * beta;
        for (int j = i + 1; j < n; j++) {
            float& l = data[j * columns + i];
            y[j] = static_cast<float>(y[j] - p * l);
            l = static_cast<float>(y[j] * beta * p + l);
        }
    }
    return true;
}

bool vxMatX::LDLT_UpdateRowColumn(const vxVecX& v, int r) {
    const int n = rows;
    vxWorkVecX u(n);
    float* lr = data + r * columns;
    if (r == 0) {
        if (n == 1) {
            data[0] += v[0];
            return true;
        }
        for (int i = 0; i < n; i++) {
            u[i] = v[i];
        }
    } else {
        // y[k] = L[r][k] * D[k]; o the unchanged row r of A.
        vxWorkVecX y(n);
        vxWorkVecX o(n);
        for (int k = 0; k < r; k++) {
            y[k] = lr[k] * data[k * columns + k];
        }
        for (int i = 0; i < r; i++) {
            const float* li = data + i * columns;
            o[i] = static_cast<float>(li[i] * lr[i] + Dot(y.ToFloatPtr(), li, i));
        }
        o[r] = static_cast<float>(lr[r] + Dot(y.ToFloatPtr(), lr, r));
        for (int i = r + 1; i < n; i++) {
            const float* li = data + i * columns;
            o[i] = static_cast<float>(lr[r] * li[r] + Dot(y.ToFloatPtr(), li, r));
        }
        // y now takes z[i] = L'[r][i] * D[i] of the new row.
        for (int i = 0; i < r; i++) {
            const float* li = data + i * columns;
            y[i] = static_cast<float>(static_cast<double>(v[i]) + o[i] - Dot(li, y.ToFloatPtr(), i));
        }
        for (int i = 0; i < r; i++) {
            lr[i] = y[i] / data[i * columns + i];
        }
        if (r == n - 1) {
            const double e = static_cast<double>(v[r]) + o[r] - Dot(lr, y.ToFloatPtr(), r);
            if (e == 0.0) {
                return false;
            }
            lr[r] = static_cast<float>(e);
            return true;
        }
        for (int k = 0; k < r; k++) {
            y[k] = lr[k] * data[k * columns + k];
        }
        u[r] = static_cast<float>((static_cast<double>(v[r]) + o[r]) - (lr[r] + Dot(y.ToFloatPtr(), lr, r)));
        for (int i = r + 1; i < n; i++) {
            const float* li = data + i * columns;
            u[i] =
                static_cast<float>((static_cast<double>(v[i]) + o[i]) - (lr[r] * li[r] + Dot(y.ToFloatPtr(), li, r)));
        }
    }

    vxWorkVecX w1(n);
    vxWorkVecX w2(n);
    SplitRowColumnChange(u, r, n, w1, w2);
    double a1 = 1.0;
    double a2 = -1.0;
    for (int i = r; i < n; i++) {
        const float p1 = w1[i];
        const double d = data[i * columns + i];
        const double e1 = a1 * p1 * p1 + d;
        if (e1 == 0.0) {
            return false;
        }
        const double beta1 = a1 / e1;
        a1 = d * beta1;
        const float p2 = w2[i];
        const double e2 = a2 * p2 * p2 + e1;
        if (e2 == 0.0) {
            return false;
        }
        const double beta2 = a2 / e2;
        a2 = e1 * beta2;
        data[i * columns + i] = static_cast<float>(e2);
        for (int j = i + 1; j < n; j++) {
            float& lref = data[j * columns + i];
            double l = lref;
            w1[j] = static_cast<float>(w1[j] - p1 * l);
            l = w1[j] * p1 * beta1 + l;
            w2[j] = static_cast<float>(w2[j] - p2 * l);
            lref = static_cast<float>(w2[j] * p2 * beta2 + l);
        }
    }
    return true;
}

bool vxMatX::LDLT_UpdateIncrement(const vxVecX& v) {
    ChangeSize(rows + 1, columns + 1, false);
    const int n = rows;
    float* last = data + (n - 1) * columns;
    // x[i] = L[n-1][i] * D[i], solved against the unit lower triangle.
    vxWorkVecX x(n);
    for (int i = 0; i < n - 1; i++) {
        x[i] = static_cast<float>(v[i] - Dot(data + i * columns, x.ToFloatPtr(), i));
    }
    double e = v[n - 1];
    for (int i = 0; i < n - 1; i++) {
        last[i] = x[i] / data[i * columns + i];
        e -= x[i] * last[i];
        data[i * columns + n - 1] = v[i];
    }
    if (e == 0.0) {
        return false;
    }
    last[n - 1] = static_cast<float>(e);
    return true;
}

bool vxMatX::LDLT_UpdateDecrement(const vxVecX& v, int r) {
    vxWorkVecX w(v.GetSize());
    ToIdentityColumn(v, r, w);
    if (!LDLT_UpdateRowColumn(w, r)) {
        return false;
    }
    RemoveRowColumn(r);
    return true;
}
