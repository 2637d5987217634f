// Singular value decomposition of a vxMatX with at least as many rows as columns, by the
// Golub-Reinsch procedure: Householder reduction to bidiagonal form, accumulation of the
// transforms, and implicitly shifted QR sweeps on the bidiagonal. Also the least-squares
// solve, the pseudo-inverse and the product of the factors. Elements are floats; the scalars
// of each step are doubles, rounded when stored.
#include <algorithm>
#include <cmath>

#include "core/math/MatX.h"
#include "core/math/Math.h"

// Sweeps allowed for one singular value before the factorisation gives up.
static const int SVD_MAX_ITERATIONS = 30;

// The length of (a, b) without overflow.
double vxMatX::Hypot(double a, double b) {
    // The larger size is taken out as a factor, so r is at most 1 and the root is of a number
    // between 1 and 2 however large a and b are. For (3, 4): r = 0.75, the root of 1.5625 is 1.25,
    // and 4 * 1.25 = 5. The root itself has only single precision.
    const double p = std::fabs(a);
    const double q = std::fabs(b);
    if (p > q) {
        const double r = q / p;
        return p * vxMath::Sqrt(static_cast<float>(1.0 + r * r));
    }
    if (q == 0.0) {
        return 0.0;
    }
    const double r = p / q;
    return q * vxMath::Sqrt(static_cast<float>(1.0 + r * r));
}

// Rotates columns j and i of m over its rows: (x, z) -> (x c + z s, z c - x s).
static void RotateColumns(vxMatX& m, int j, int i, double c, double s) {
    const int numRows = m.GetNumRows();
    for (int r = 0; r < numRows; r++) {
        float* row = m[r];
        const double x = row[j];
        const double z = row[i];
        row[j] = static_cast<float>(x * c + z * s);
        row[i] = static_cast<float>(z * c - x * s);
    }
}

// Sum of m[k][i] * m[k][j] for k in [first, end), the products in single precision.
static double ColumnsDot(const float* m, int columns, int i, int j, int first, int end) {
    double sum = 0.0;
    for (int k = first; k < end; k++) {
        sum += m[k * columns + i] * m[k * columns + j];
    }
    return sum;
}

// Column j += t * column i over the rows [first, end).
static void AddScaledColumn(float* m, int columns, int j, int i, int first, int end, double t) {
    for (int k = first; k < end; k++) {
        float& e = m[k * columns + j];
        e = static_cast<float>(e + t * m[k * columns + i]);
    }
}

// Column i *= factor over the rows [first, end).
static void ScaleColumn(float* m, int columns, int i, int first, int end, double factor) {
    for (int k = first; k < end; k++) {
        float& e = m[k * columns + i];
        e = static_cast<float>(e * factor);
    }
}

// Sign of b on the size of a.
static double WithSign(double a, double b) { return (b >= 0.0) ? std::fabs(a) : -std::fabs(a); }

// Householder reflections from the left (columns) and the right (rows) turn this into a
// bidiagonal matrix: w the diagonal, rv1 the super-diagonal (rv1[i] couples i - 1 and i).
void vxMatX::SVD_Bidiagonalize(vxVecX& w, vxVecX& rv1, float& anorm) {
    const int m = rows;
    const int n = columns;
    double g = 0.0;
    double s = 0.0;
    double scale = 0.0;
    anorm = 0.0f;
    for (int i = 0; i < n; i++) {
        const int l = i + 1;
        // g and scale still belong to the row reflection of the previous pass. In pass 0 both are
        // 0, and so is rv1[0].
        rv1[i] = static_cast<float>(scale * g);
        g = s = scale = 0.0;
        if (i < m) {
            for (int k = i; k < m; k++) {
                scale += std::fabs(data[k * columns + i]);
            }
            // Dividing by the sum of sizes keeps the squares in s from overflowing. A column that
            // is zero from the diagonal down gets no reflection and gives w[i] = 0.
            if (scale != 0.0) {
                const double invScale = 1.0 / scale;
                for (int k = i; k < m; k++) {
                    float& e = data[k * columns + i];
                    e = static_cast<float>(e * invScale);
                    s += e * e;
                }
                const double f = data[i * columns + i];
                const double root = vxMath::Sqrt(static_cast<float>(s));
                // g takes the sign opposite to f, so f - g adds two sizes and loses no digits. For
                // the column (3, 4): scale = 7, f = 3/7, root = 5/7, g = -5/7 and w[i] = -5.
                // SVD_Factor turns negative values at the end.
                g = (f >= 0.0) ? -root : root;
                // As g * g = s, h is also g * (f - g). SVD_AccumulateTransforms relies on this to
                // get h back from the stored w or rv1 and the first element of the vector.
                const double h = f * g - s;
                data[i * columns + i] = static_cast<float>(f - g);
                const double invH = 1.0 / h;
                for (int j = l; j < n; j++) {
                    const double t = ColumnsDot(data, columns, i, j, i, m) * invH;
                    AddScaledColumn(data, columns, j, i, i, m, t);
                }
                ScaleColumn(data, columns, i, i, m, scale);
            }
        }
        w[i] = static_cast<float>(scale * g);
        g = s = scale = 0.0;
        if (i < m && i != n - 1) {
            float* row = data + i * columns;
            for (int k = l; k < n; k++) {
                scale += std::fabs(row[k]);
            }
            if (scale != 0.0) {
                const double invScale = 1.0 / scale;
                for (int k = l; k < n; k++) {
                    row[k] = static_cast<float>(row[k] * invScale);
                    s += row[k] * row[k];
                }
                const double f = row[l];
                const double root = vxMath::Sqrt(static_cast<float>(s));
                g = (f >= 0.0) ? -root : root;
                const double h = f * g - s;
                row[l] = static_cast<float>(f - g);
                const double invH = 1.0 / h;
                for (int k = l; k < n; k++) {
                    // From l on, rv1 is scratch for u / h here; later passes overwrite each of
                    // these elements with its super-diagonal value.
                    rv1[k] = static_cast<float>(row[k] * invH);
                }
                if (i != m - 1) {
                    for (int j = l; j < m; j++) {
                        float* other = data + j * columns;
                        double sum = 0.0;
                        for (int k = l; k < n; k++) {
                            sum += other[k] * row[k];
                        }
                        for (int k = l; k < n; k++) {
                            other[k] = static_cast<float>(other[k] + sum * rv1[k]);
                        }
                    }
                }
                for (int k = l; k < n; k++) {
                    row[k] = static_cast<float>(row[k] * scale);
                }
            }
        }
        // The largest such sum is the measure by which SVD_Factor calls an element negligible.
        anorm = std::max(anorm, std::fabs(rv1[i]) + std::fabs(w[i]));
    }
}

// V from the right-hand reflections, then U over this from the left-hand ones, both from the
// last reflection back.
void vxMatX::SVD_AccumulateTransforms(vxVecX& w, vxMatX& V, vxVecX& rv1) {
    const int m = rows;
    const int n = columns;
    double g = 0.0;
    int l = 0;
    for (int i = n - 1; i >= 0; i--) {
        const float* row = data + i * columns;
        if (i < n - 1) {
            // g is rv1[i + 1] and l is i + 1, left by the pass before. Zero means that row i had
            // no reflection to apply.
            if (g != 0.0) {
                // The product is h of the row reflection. Column i of V holds u / h only while the
                // columns from l on are reflected; it is then cleared and gets its 1 on the
                // diagonal.
                const double denominator = g * row[l];
                for (int j = l; j < n; j++) {
                    V[j][i] = static_cast<float>(row[j] / denominator);
                }
                for (int j = l; j < n; j++) {
                    double sum = 0.0;
                    for (int k = l; k < n; k++) {
                        sum += row[k] * V[k][j];
                    }
                    for (int k = l; k < n; k++) {
                        V[k][j] = static_cast<float>(V[k][j] + sum * V[k][i]);
                    }
                }
            }
            for (int j = l; j < n; j++) {
                V[i][j] = 0.0f;
                V[j][i] = 0.0f;
            }
        }
        V[i][i] = 1.0f;
        g = rv1[i];
        l = i;
    }

    // This loop must come after V is made, because it clears the elements right of the diagonal,
    // where the row reflections are kept.
    for (int i = n - 1; i >= 0; i--) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; j++) {
            data[i * columns + j] = 0.0f;
        }
        if (g != 0.0) {
            g = 1.0 / g;
            if (i != n - 1) {
                for (int j = l; j < n; j++) {
                    // Row i is left out of the dot product because column j has just been cleared
                    // there. Dividing by the diagonal element and by w[i] is dividing by h.
                    const double f = (ColumnsDot(data, columns, i, j, l, m) / data[i * columns + i]) * g;
                    AddScaledColumn(data, columns, j, i, i, m, f);
                }
            }
            // Column i becomes u / w[i], and the 1 added below completes it. For the column (3,
            // 4), u is (8, 4) and w[i] is -5, which gives (-1.6 + 1, -0.8) = (-0.6, -0.8); times
            // -5 that is (3, 4) again.
            ScaleColumn(data, columns, i, i, m, g);
        } else {
            for (int j = i; j < m; j++) {
                data[j * columns + i] = 0.0f;
            }
        }
        data[i * columns + i] += 1.0f;
    }
}

bool vxMatX::SVD_Factor(vxVecX& w, vxMatX& V) {
    const int m = rows;
    const int n = columns;
    // This refusal leaves everything untouched. After the false return further down, this, w and V
    // hold partly finished factors.
    if (m < n) {
        return false;
    }
    vxWorkVecX rv1(n);
    rv1.Zero();
    w.Zero(n);
    V.Zero(n, n);

    float anorm;
    SVD_Bidiagonalize(w, rv1, anorm);
    SVD_AccumulateTransforms(w, V, rv1);

    // The values are settled from the last to the first, and k is done once its block [l, k] is a
    // single element. They stay in the order found and are not sorted.
    for (int k = n - 1; k >= 0; k--) {
        // its is lowered and tested before each sweep, so a start of 30 allows at most 29 sweeps
        // for one k.
        for (int its = SVD_MAX_ITERATIONS;;) {
            // Splitting: a negligible rv1[l] ends the block, a negligible w[l - 1] needs rv1[l]
            // rotated out first. rv1[0] is always 0, so l = 0 ends the search; it is tested by
            // index as well so that a not-a-number norm cannot reach w[-1].
            bool flag = true;
            int l = k;
            for (; l >= 0; l--) {
                // An element is negligible when adding it leaves anorm unchanged: 1e-9 beside an
                // anorm of 1 is lost in a float.
                if (l == 0 || anorm + std::fabs(rv1[l]) == anorm) {
                    flag = false;
                    break;
                }
                if (anorm + std::fabs(w[l - 1]) == anorm) {
                    break;
                }
            }
            if (flag) {
                // l = 0 clears the flag, so l is at least 1 here and nm is a valid column.
                const int nm = l - 1;
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; i++) {
                    const double f = s * rv1[i];
                    if (anorm + std::fabs(static_cast<float>(f)) == anorm) {
                        continue;
                    }
                    const double g = w[i];
                    double h = Hypot(f, g);
                    w[i] = static_cast<float>(h);
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    RotateColumns(*this, nm, i, c, s);
                }
            }

            const double z = w[k];
            if (l == k) {
                // Turning the sign of w[k] together with column k of V leaves U * diag(w) * V^T
                // unchanged and makes the singular value non-negative.
                if (z < 0.0) {
                    w[k] = static_cast<float>(-z);
                    for (int j = 0; j < n; j++) {
                        V[j][k] = -V[j][k];
                    }
                }
                break;
            }
            if (--its == 0) {
                return false;
            }

            // Shift from the trailing 2 x 2 block.
            double x = w[l];
            const int nm = k - 1;
            double y = w[nm];
            double g = rv1[nm];
            double h = rv1[k];
            // With l < k the search has passed over rv1[k], w[k - 1] and w[l] as not negligible;
            // these are the divisors of the shift formulas.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) * 0.5 / (h * y);
            g = Hypot(f, 1.0);
            // The root takes the sign of f, so the inner denominator adds two sizes and is at
            // least 1 in size.
            f = ((x - z) * (x + z) + h * ((y / (f + WithSign(g, f))) - h)) / x;

            double c = 1.0;
            double s = 1.0;
            // The shift sets the first rotation, which pushes an element outside the bidiagonal
            // form. Each step moves it one place down with a rotation of columns, gathered in V,
            // and one of rows, gathered in U, until it drops out at k.
            for (int j = l; j <= nm; j++) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                double zz = Hypot(f, h);
                rv1[j] = static_cast<float>(zz);
                c = f / zz;
                s = h / zz;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                RotateColumns(V, j, i, c, s);
                zz = Hypot(f, h);
                w[j] = static_cast<float>(zz);
                // A zero length means f and h are both 0, which any rotation leaves at 0, so the c
                // and s of the first rotation can stay.
                if (zz != 0.0) {
                    zz = 1.0 / zz;
                    c = f * zz;
                    s = h * zz;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(*this, j, i, c, s);
            }
            // The first step wrote a value to rv1[l] that has no place in the block; zero restores
            // the split. The f and x left over are the block's last super-diagonal and diagonal
            // elements.
            rv1[l] = 0.0f;
            rv1[k] = static_cast<float>(f);
            w[k] = static_cast<float>(x);
        }
    }
    return true;
}

void vxMatX::SVD_Solve(vxVecX& x, const vxVecX& b, const vxVecX& w, const vxMatX& V) const {
    const int m = rows;
    const int n = columns;
    // x = V * diag(1 / w) * U^T * b. x is not resized and needs room for n elements.
    vxWorkVecX t(n);
    for (int j = 0; j < n; j++) {
        double sum = 0.0;
        // A value under the cutoff contributes 0 instead of a huge quotient, which gives a
        // singular matrix its shortest least-squares solution. The cutoff is a fixed size, not
        // relative to the largest w.
        if (w[j] >= vxMath::FloatEpsilon) {
            for (int i = 0; i < m; i++) {
                sum += data[i * columns + j] * b[i];
            }
            sum /= w[j];
        }
        t[j] = static_cast<float>(sum);
    }
    for (int j = 0; j < n; j++) {
        const float* row = V[j];
        double sum = 0.0;
        for (int k = 0; k < n; k++) {
            sum += row[k] * t[k];
        }
        x[j] = static_cast<float>(sum);
    }
}

void vxMatX::SVD_Inverse(vxMatX& inv, const vxVecX& w, const vxMatX& V) const {
    const int n = columns;
    // The copy becomes V * diag(1 / w), so one product with U^T gives the inverse and V stays as
    // it was. inv is not resized here; the caller must size it.
    vxMatX V2;
    V2 = V;
    for (int i = 0; i < n; i++) {
        const float wi = (w[i] < vxMath::FloatEpsilon) ? 0.0f : 1.0f / w[i];
        for (int j = 0; j < n; j++) {
            V2[j][i] *= wi;
        }
    }
    for (int i = 0; i < n; i++) {
        const float* vrow = V2[i];
        for (int j = 0; j < n; j++) {
            const float* urow = data + j * columns;
            double sum = 0.0;
            for (int k = 0; k < n; k++) {
                sum += vrow[k] * urow[k];
            }
            inv[i][j] = static_cast<float>(sum);
        }
    }
}

void vxMatX::SVD_MultiplyFactors(vxMatX& m, const vxVecX& w, const vxMatX& V) const {
    const int n = columns;
    const int p = V.GetNumRows();
    // m is filled while this is still being read, so it must be a different matrix.
    m.SetSize(rows, p);
    for (int r = 0; r < rows; r++) {
        const float* urow = data + r * columns;
        for (int i = 0; i < p; i++) {
            const float* vrow = V[i];
            double sum = 0.0;
            for (int k = 0; k < n; k++) {
                if (w[k] >= vxMath::FloatEpsilon) {
                    sum += urow[k] * w[k] * vrow[k];
                }
            }
            m[r][i] = static_cast<float>(sum);
        }
    }
}
