// Eigenvalues and eigenvectors of a square vxMatX, in single precision: symmetric matrices by
// Householder tridiagonalisation and implicit-shift QL sweeps, general real matrices by
// orthogonal reduction to Hessenberg form and shifted double-step QR (the hqr2 procedure), and
// the sorts that reorder the eigenvalues with their columns.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/math/MatX.h"
#include "core/math/Math.h"

// QL sweeps allowed for one eigenvalue of a symmetric tridiagonal matrix.
static const int QL_MAX_SWEEPS = 32;

// The general solver's breakdown limit and its reciprocal as floats, the latter being
// 5000000136282112.
static const float HQR_EPSILON = 2e-16f;
static const float HQR_INV_EPSILON = 5e15f;

// QR sweeps allowed for the whole Hessenberg matrix: a matrix that does not converge in this
// many (one with a not-a-number or infinite element never does) makes the solve fail.
static int HessenbergMaxSweeps(int n) { return 30 * std::max(10, n); }

// (xr + i xi) / (yr + i yi) without forming |y|^2.
static void DivideComplex(float xr, float xi, float yr, float yi, float& cdivr, float& cdivi) {
    // Dividing by the larger component first keeps the magnitude of t at one or below. For (1 +
    // 2i) / (3 + 4i) the other branch runs: t = 0.75, den = 6.25, and the result is 0.44 + 0.08i.
    // The operands arrive by value, so callers may pass the matrix elements they were read from as
    // the outputs.
    if (std::fabs(yr) > std::fabs(yi)) {
        const float t = yi / yr;
        const float den = yr + t * yi;
        cdivr = (xr + t * xi) / den;
        cdivi = (xi - t * xr) / den;
    } else {
        const float t = yr / yi;
        const float den = yi + t * yr;
        cdivr = (t * xr + xi) / den;
        cdivi = (t * xi - xr) / den;
    }
}

// Only the diagonal and the elements just below it are read; the rest is taken to match by
// symmetry. Both must be copied out before Identity() overwrites the matrix, which then collects
// the eigenvectors as columns, column i belonging to eigenValues[i]. The values come out unsorted.
bool vxMatX::Eigen_SolveSymmetricTriDiagonal(vxVecX& eigenValues) {
    const int n = rows;
    vxWorkVecX subd(n);
    subd.Zero();
    eigenValues.SetSize(n);
    for (int i = 0; i < n - 1; i++) {
        eigenValues[i] = data[i * columns + i];
        subd[i] = data[(i + 1) * columns + i];
    }
    if (n > 0) {
        eigenValues[n - 1] = data[(n - 1) * columns + n - 1];
    }
    Identity();
    return TriDiagonal_QL(eigenValues, subd);
}

// The reduction leaves the orthogonal transform in this, and the QL sweeps turn its columns into
// eigenvectors, so the input matrix is lost even when false is returned. Only the lower triangle
// and the diagonal are read.
bool vxMatX::Eigen_SolveSymmetric(vxVecX& eigenValues) {
    vxWorkVecX subd(rows);
    subd.Zero();
    eigenValues.SetSize(rows);
    TriDiagonal_Reduce(eigenValues, subd);
    return TriDiagonal_QL(eigenValues, subd);
}

// Householder reduction of the symmetric matrix to tridiagonal form (the rows from the last
// up), then the accumulation of the reflections into this.
void vxMatX::TriDiagonal_Reduce(vxVecX& d, vxVecX& e) {
    const int n = rows;
    d.SetSize(n);
    e.SetSize(n);
    for (int i = n - 1; i >= 1; i--) {
        const int l = i - 1;
        float* ai = data + i * columns;
        float h = 0.0f;
        if (l > 0) {
            // Dividing the row by the sum of its magnitudes keeps the squares below from
            // overflowing or vanishing. A zero sum means the row is already reduced, so h stays 0
            // and no reflection is recorded.
            float scale = 0.0f;
            for (int k = 0; k <= l; k++) {
                scale += std::fabs(ai[k]);
            }
            if (scale == 0.0f) {
                e[i] = ai[l];
            } else {
                for (int k = 0; k <= l; k++) {
                    ai[k] /= scale;
                    h += ai[k] * ai[k];
                }
                float f = ai[l];
                float g = vxMath::Sqrt(h);
                // Giving g the sign opposite to f makes f - g an addition of magnitudes, free of
                // cancellation. For off-diagonal elements 3 and 4: scale = 7, g = -5/7, e[i] = -5,
                // and h becomes 45/49, half the squared length of the reflector (3/7, 9/7).
                if (f > 0.0f) {
                    g = -g;
                }
                e[i] = scale * g;
                h -= f * g;
                ai[l] = f - g;
                f = 0.0f;
                for (int j = 0; j <= l; j++) {
                    // Column i keeps the reflector divided by h while row i keeps the reflector
                    // itself; the accumulation further down needs both. The two inner loops form a
                    // product with the symmetric matrix from its lower triangle alone, since the
                    // upper part is being used as this storage.
                    data[j * columns + i] = ai[j] / h;
                    g = 0.0f;
                    for (int k = 0; k <= j; k++) {
                        g += data[j * columns + k] * ai[k];
                    }
                    for (int k = j + 1; k <= l; k++) {
                        g += data[k * columns + j] * ai[k];
                    }
                    e[j] = g / h;
                    f += e[j] * ai[j];
                }
                // Elements e[0] to e[l] serve as scratch space here, which is possible because
                // their final values are set only by later, smaller i. The update subtracts a
                // symmetric rank-two term, and element e[k] with k <= j must already be corrected
                // when row j uses it, so j has to ascend.
                const float hh = f * 0.5f / h;
                for (int j = 0; j <= l; j++) {
                    f = ai[j];
                    g = e[j] - hh * f;
                    e[j] = g;
                    float* aj = data + j * columns;
                    for (int k = 0; k <= j; k++) {
                        aj[k] -= (f * e[k] + g * ai[k]);
                    }
                }
            }
        } else {
            e[i] = ai[l];
        }
        // Until the accumulation replaces it with the diagonal element, d[i] holds h and doubles
        // as a flag: zero says that row i had no reflection.
        d[i] = h;
    }
    if (n == 0) {
        return;
    }
    d[0] = 0.0f;
    e[0] = 0.0f;
    for (int i = 0; i < n; i++) {
        const int l = i - 1;
        float* ai = data + i * columns;
        // The leading i by i block already holds the product of the earlier reflections, and this
        // one is applied to it. Row i and column i are reset to those of the identity only
        // afterwards, because they still carry the reflector and its scaled copy.
        if (i > 0 && d[i] != 0.0f) {
            for (int j = 0; j <= l; j++) {
                float g = 0.0f;
                for (int k = 0; k <= l; k++) {
                    g += ai[k] * data[k * columns + j];
                }
                for (int k = 0; k <= l; k++) {
                    data[k * columns + j] -= g * data[k * columns + i];
                }
            }
        }
        d[i] = ai[i];
        ai[i] = 1.0f;
        for (int j = 0; j <= l; j++) {
            data[j * columns + i] = 0.0f;
            ai[j] = 0.0f;
        }
    }
    // The reduction stores the element coupling rows i - 1 and i in e[i], whereas the QL sweeps
    // expect the one coupling i and i + 1 there, hence the shift by one place.
    for (int i = 1; i < n; i++) {
        e[i - 1] = e[i];
    }
    e[n - 1] = 0.0f;
}

// Implicit-shift QL on the tridiagonal (d, e), the rotations applied to the columns of this.
bool vxMatX::TriDiagonal_QL(vxVecX& d, vxVecX& e) {
    const int n = rows;
    for (int l = 0; l < n; l++) {
        int sweeps = QL_MAX_SWEEPS;
        for (;;) {
            int m = l;
            for (; m < n - 1; m++) {
                const float dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                // An off-diagonal element counts as zero once adding it to its diagonal neighbours
                // no longer changes their float sum. The block from l to m is then worked on
                // alone; with no such element m ends at n - 1, and m == l means d[l] has
                // converged.
                if (dd + std::fabs(e[m]) == dd) {
                    break;
                }
            }
            if (m == l) {
                break;
            }
            // The shift is an eigenvalue of the leading 2 x 2 block at l, and g ends as d[m] minus
            // that shift. Since m > l here, index l + 1 exists and e[l] was not negligible.
            // Picking the sign of r to match g avoids cancellation in the divisor.
            float g = (d[l + 1] - d[l]) * 0.5f / e[l];
            float r = vxMath::Sqrt(g * g + 1.0f);
            g = d[m] - d[l] + e[l] / ((g >= 0.0f) ? g + r : g - r);
            float s = 1.0f;
            float c = 1.0f;
            float p = 0.0f;
            for (int i = m - 1; i >= l; i--) {
                const float f = s * e[i];
                const float b = c * e[i];
                // The rotation is built from the ratio of the smaller to the larger of f and g, so
                // the square under the root is at most one and cannot overflow.
                if (std::fabs(f) >= std::fabs(g)) {
                    c = g / f;
                    r = vxMath::Sqrt(c * c + 1.0f);
                    e[i + 1] = f * r;
                    s = 1.0f / r;
                    c *= s;
                } else {
                    s = f / g;
                    r = vxMath::Sqrt(s * s + 1.0f);
                    e[i + 1] = g * r;
                    c = 1.0f / r;
                    s *= c;
                }
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0f * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                // The same rotation acts on columns i and i + 1 of the transform, which is what
                // keeps each column paired with its diagonal element.
                for (int k = 0; k < rows; k++) {
                    float* row = data + k * columns;
                    const float t = row[i + 1];
                    row[i + 1] = s * row[i] + c * t;
                    row[i] = c * row[i] - s * t;
                }
            }
            d[l] = d[l] - p;
            e[l] = g;
            e[m] = 0.0f;
            // The count restarts for every l. On failure d, e and the columns are left part-way
            // through the iteration, so they are not usable as a result.
            if (--sweeps == 0) {
                return false;
            }
        }
    }
    return true;
}

// The work is done on a copy because this is overwritten with the transform and then the
// eigenvectors, which are not normalised. A complex pair fills two neighbouring columns, real part
// then imaginary part, for the eigenvalue with positive imaginary part; its partner has the
// conjugate vector. False is also returned for an empty or all-zero matrix.
bool vxMatX::Eigen_Solve(vxVecX& realEigenValues, vxVecX& imaginaryEigenValues) {
    realEigenValues.SetSize(rows);
    imaginaryEigenValues.SetSize(rows);
    vxMatX H;
    H = *this;
    Hessenberg_Reduce(H);
    const bool result = Hessenberg_QR(H, realEigenValues, imaginaryEigenValues);
    H.Release();
    return result;
}

// Orthogonal reduction of H to upper Hessenberg form by Householder reflections; this
// receives their product.
void vxMatX::Hessenberg_Reduce(vxMatX& H) {
    const int n = rows;
    const int high = n - 1;
    vxWorkVecX ort(n);
    ort.Zero();

    // Step m clears column m - 1 below its subdiagonal element, so matrices smaller than 3 x 3
    // pass through unchanged. A column that is already zero from row m down is skipped and keeps
    // H[m][m - 1] == 0, which the accumulation later recognises.
    for (int m = 1; m <= high - 1; m++) {
        float scale = 0.0f;
        for (int i = m; i <= high; i++) {
            scale += std::fabs(H[i][m - 1]);
        }
        if (scale == 0.0f) {
            continue;
        }
        float h = 0.0f;
        for (int i = high; i >= m; i--) {
            ort[i] = H[i][m - 1] / scale;
            h += ort[i] * ort[i];
        }
        float g = vxMath::Sqrt(h);
        if (ort[m] > 0.0f) {
            g = -g;
        }
        h = h - ort[m] * g;
        ort[m] = ort[m] - g;
        // The reflection is applied from the left and then from the right, which preserves the
        // eigenvalues. The left pass starts at column m, so column m - 1 still holds the unscaled
        // reflector below row m and can be read back afterwards.
        for (int j = m; j < n; j++) {
            float f = 0.0f;
            for (int i = high; i >= m; i--) {
                f += ort[i] * H[i][j];
            }
            f = f / h;
            for (int i = m; i <= high; i++) {
                H[i][j] -= f * ort[i];
            }
        }
        for (int i = 0; i < n; i++) {
            float* hi = H[i];
            float f = 0.0f;
            for (int j = high; j >= m; j--) {
                f += ort[j] * hi[j];
            }
            f = f / h;
            for (int j = m; j <= high; j++) {
                hi[j] -= f * ort[j];
            }
        }
        // Only the first reflector element has no place left in H, as the new subdiagonal value
        // goes there. It stays in ort[m], scaled to match the rest; later steps write to higher
        // indices only.
        ort[m] = scale * ort[m];
        H[m][m - 1] = scale * g;
    }

    Identity();
    // Running from the last reflector to the first lets each one touch just the block from m to
    // high, the remainder still being the identity.
    for (int m = high - 1; m >= 1; m--) {
        if (H[m][m - 1] == 0.0f) {
            continue;
        }
        for (int i = m + 1; i <= high; i++) {
            ort[i] = H[i][m - 1];
        }
        for (int j = m; j <= high; j++) {
            float g = 0.0f;
            for (int i = m; i <= high; i++) {
                g += ort[i] * data[i * columns + j];
            }
            // The product ort[m] * H[m][m - 1] equals minus half the squared length of the scaled
            // reflector, which is why the correction below is added and not subtracted.
            g = g / (ort[m] * H[m][m - 1]);
            for (int i = m; i <= high; i++) {
                data[i * columns + j] += g * ort[i];
            }
        }
    }
}

void vxMatX::ComplexDivision(float xr, float xi, float yr, float yi, float& cdivr, float& cdivi) {
    DivideComplex(xr, xi, yr, yi, cdivr, cdivi);
}

// Rows n - 1 and n of H hold a converged 2 x 2 block: its eigenvalues go to d and e; a real
// pair is rotated into triangular form in H and V.
static void SplitTrailingPair(vxMatX& H, vxMatX& V, vxVecX& d, vxVecX& e, int n, float exshift) {
    const int nn = H.GetNumRows();
    const float w = H[n][n - 1] * H[n - 1][n];
    // The eigenvalues are H[n][n] + p plus or minus the root of q. Both p and w are unaffected by
    // the accumulated shift, which has to be put back on the diagonal before the eigenvalues are
    // read.
    float p = (H[n - 1][n - 1] - H[n][n]) * 0.5f;
    float q = p * p + w;
    float z = vxMath::Sqrt(std::fabs(q));
    H[n][n] = H[n][n] + exshift;
    H[n - 1][n - 1] = H[n - 1][n - 1] + exshift;
    float x = H[n][n];
    if (q < 0.0f) {
        d[n - 1] = x + p;
        d[n] = x + p;
        // The positive imaginary part must come first: back-substitution takes a negative e as the
        // second row of a pair and handles both columns from there.
        e[n - 1] = z;
        e[n] = -z;
        return;
    }
    // Adding magnitudes gives the larger root offset accurately, and the other follows from the
    // product of the two offsets being -w. For the block 2 1 / 1 2: w = 1, p = 0, z = 1, giving
    // eigenvalues 3 and 1.
    z = (p >= 0.0f) ? p + z : p - z;
    d[n - 1] = x + z;
    d[n] = d[n - 1];
    if (z != 0.0f) {
        d[n] = x - w / z;
    }
    e[n - 1] = 0.0f;
    e[n] = 0.0f;
    x = H[n][n - 1];
    const float s = std::fabs(x) + std::fabs(z);
    p = x / s;
    q = z / s;
    const float r = vxMath::Sqrt(p * p + q * q);
    p = p / r;
    q = q / r;
    // Rows, columns and V all get the same rotation. The row pass runs to the last column, beyond
    // the block, because the eigenvectors are later solved from the whole triangle.
    for (int j = n - 1; j < nn; j++) {
        z = H[n - 1][j];
        H[n - 1][j] = q * z + p * H[n][j];
        H[n][j] = q * H[n][j] - p * z;
    }
    for (int i = 0; i <= n; i++) {
        z = H[i][n - 1];
        H[i][n - 1] = q * z + p * H[i][n];
        H[i][n] = q * H[i][n] - p * z;
    }
    for (int i = 0; i < nn; i++) {
        z = V[i][n - 1];
        V[i][n - 1] = q * z + p * V[i][n];
        V[i][n] = q * V[i][n] - p * z;
    }
}

// The sweep's reflector applied from the right to columns k, k + 1 and, unless it is the last,
// k + 2 of rows [0, end) of m.
static void ReflectColumns(vxMatX& m, int k, int end, bool notlast, float x, float y, float z, float q, float r) {
    for (int i = 0; i < end; i++) {
        float p = x * m[i][k] + y * m[i][k + 1];
        if (notlast) {
            p = p + z * m[i][k + 2];
            m[i][k + 2] = m[i][k + 2] - p * r;
        }
        m[i][k] = m[i][k] - p;
        m[i][k + 1] = m[i][k + 1] - p * q;
    }
}

// One double-shift QR sweep on rows l to n of H, with the exceptional shifts at the 10th and
// 30th sweep of an eigenvalue; the transforms are accumulated into V.
static void ShiftedSweep(vxMatX& H, vxMatX& V, int l, int n, int iter, float& exshift) {
    const int nn = H.GetNumRows();
    float x = H[n][n];
    float y = 0.0f;
    float w = 0.0f;
    float p = 0.0f, q = 0.0f, r = 0.0f, s = 0.0f, z = 0.0f;
    if (l < n) {
        y = H[n - 1][n - 1];
        w = H[n][n - 1] * H[n - 1][n];
    }
    if (iter == 10) {
        // Subtracting the shift from rows 0 to n only is right because rows past n have converged
        // and already had exshift added back. The running total in exshift restores the others
        // when they converge.
        exshift += x;
        for (int i = 0; i <= n; i++) {
            H[i][i] -= x;
        }
        s = std::fabs(H[n][n - 1]) + std::fabs(H[n - 1][n - 2]);
        x = y = 0.75f * s;
        w = -0.4375f * s * s;
    }
    if (iter == 30) {
        s = (y - x) * 0.5f;
        s = s * s + w;
        if (s > 0.0f) {
            s = vxMath::Sqrt(s);
            if (y < x) {
                s = -s;
            }
            s = x - w / ((y - x) * 0.5f + s);
            // Here s is a real eigenvalue of the trailing 2 x 2 block; the step is left out when
            // the block has none. Diagonal and exshift must change by the same amount or the final
            // eigenvalues would be displaced.
            for (int i = 0; i <= n; i++) {
                H[i][i] -= s;
            }
            exshift += s;
            x = y = w = 0.964f;
        }
    }

    // Two consecutive small sub-diagonal elements.
    int m = n - 2;
    for (; m >= l; m--) {
        z = H[m][m];
        // The values p, q and r are proportional to the first column of the doubly shifted matrix,
        // so a complex pair of shifts needs no complex arithmetic. The scan goes upward for a row
        // where the sweep can start without disturbing the rows above, and m == l is tested first
        // so that H[m][m - 1] is read only inside the block.
        r = x - z;
        s = y - z;
        p = (r * s - w) / H[m + 1][m] + H[m][m + 1];
        q = H[m + 1][m + 1] - z - r - s;
        r = H[m + 2][m + 1];
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p = p / s;
        q = q / s;
        r = r / s;
        if (m == l) {
            break;
        }
        if (std::fabs(H[m][m - 1]) * (std::fabs(q) + std::fabs(r)) <
            HQR_EPSILON * (std::fabs(p) * (std::fabs(H[m - 1][m - 1]) + std::fabs(z) + std::fabs(H[m + 1][m + 1])))) {
            break;
        }
    }
    // These positions hold old reflector data or remains of an earlier sweep, since row updates
    // start at column k and do not clear column k - 1. The sweep builds its bulge there and reads
    // it back, so they must start at zero.
    for (int i = m + 2; i <= n; i++) {
        H[i][i - 2] = 0.0f;
        if (i > m + 2) {
            H[i][i - 3] = 0.0f;
        }
    }

    for (int k = m; k <= n - 1; k++) {
        const bool notlast = (k != n - 1);
        if (k != m) {
            p = H[k][k - 1];
            q = H[k + 1][k - 1];
            r = notlast ? H[k + 2][k - 1] : 0.0f;
            x = std::fabs(p) + std::fabs(q) + std::fabs(r);
            if (x == 0.0f) {
                return;
            }
            p = p / x;
            q = q / x;
            r = r / x;
        }
        s = vxMath::Sqrt(p * p + q * q + r * r);
        if (p < 0.0f) {
            s = -s;
        }
        if (s == 0.0f) {
            continue;
        }
        // Here x is still the scale of column k - 1, so this element must be written before x is
        // reused below. When the sweep starts inside the block, the reflection just flips the sign
        // of the element to its left.
        if (k != m) {
            H[k][k - 1] = -s * x;
        } else if (l != m) {
            H[k][k - 1] = -H[k][k - 1];
        }
        // As s has the sign of p, this sum does not cancel. For the column 3, 4, 0 scaled by 7: s
        // = 5/7, x = 1.6, y = 0.8 and q = 0.5, which maps 3, 4 to -5, 0. y and z must be taken
        // before q and r are divided.
        p = p + s;
        x = p / s;
        y = q / s;
        z = r / s;
        q = q / p;
        r = r / p;
        for (int j = k; j < nn; j++) {
            p = H[k][j] + q * H[k + 1][j];
            if (notlast) {
                p = p + r * H[k + 2][j];
                H[k + 2][j] = H[k + 2][j] - p * z;
            }
            H[k][j] = H[k][j] - p * x;
            H[k + 1][j] = H[k + 1][j] - p * y;
        }
        // Rows below k + 3 have nothing in these columns of a Hessenberg matrix, so H stops there,
        // while V is full and needs all its rows.
        ReflectColumns(H, k, std::min(n, k + 3) + 1, notlast, x, y, z, q, r);
        ReflectColumns(V, k, nn, notlast, x, y, z, q, r);
    }
}

// Drives H to real Schur form, the eigenvalues into d and e. False when the sweeps run out.
static bool HessenbergToSchur(vxMatX& H, vxMatX& V, vxVecX& d, vxVecX& e, float norm) {
    const int nn = H.GetNumRows();
    int n = nn - 1;
    float exshift = 0.0f;
    int iter = 0;
    int sweepsLeft = HessenbergMaxSweeps(nn);
    while (n >= 0) {
        int l = n;
        // The scan looks upward for a negligible subdiagonal element, which makes rows l to n an
        // independent block. Size one yields a real eigenvalue, size two a pair, and anything
        // larger gets another sweep. The matrix norm stands in when both diagonal neighbours are
        // zero.
        while (l > 0) {
            float s = std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l]);
            if (s == 0.0f) {
                s = norm;
            }
            if (std::fabs(H[l][l - 1]) < HQR_EPSILON * s) {
                break;
            }
            l--;
        }
        if (l == n) {
            H[n][n] = H[n][n] + exshift;
            d[n] = H[n][n];
            e[n] = 0.0f;
            n--;
            iter = 0;
        } else if (l == n - 1) {
            SplitTrailingPair(H, V, d, e, n, exshift);
            n -= 2;
            iter = 0;
        } else {
            // This budget covers the whole matrix, 300 sweeps for a 4 x 4 one, whereas iter
            // restarts after each deflation. Eigenvalues above index n were already found and keep
            // their values.
            if (--sweepsLeft < 0) {
                // The eigenvalues not found get a defined value rather than what the storage held.
                for (int i = 0; i <= n; i++) {
                    d[i] = 0.0f;
                    e[i] = 0.0f;
                }
                return false;
            }
            ShiftedSweep(H, V, l, n, iter, exshift);
            iter++;
        }
    }
    return true;
}

// The eigenvector of the real eigenvalue d[n] of the triangular Schur form, into column n
// of H.
static void BackSubstituteReal(vxMatX& H, const vxVecX& d, const vxVecX& e, int n, float norm) {
    const float p = d[n];
    float z = 0.0f;
    float s = 0.0f;
    int l = n;
    // The last component is fixed at one and the rest are solved upward. With rows 1 2 / 0 3 and n
    // = 1: p = 3, w = -2, r = 2, so H[0][1] = 1 and the vector is (1, 1).
    H[n][n] = 1.0f;
    for (int i = n - 1; i >= 0; i--) {
        const float w = H[i][i] - p;
        float r = 0.0f;
        for (int j = l; j <= n; j++) {
            r = r + H[i][j] * H[j][n];
        }
        // The lower row of a complex pair cannot be solved alone. Its diagonal and sum are kept
        // for the next pass, which solves both rows; l is left as it is so that neither sum
        // includes the unknowns.
        if (e[i] < 0.0f) {
            z = w;
            s = r;
            continue;
        }
        l = i;
        if (e[i] == 0.0f) {
            // A zero w means a repeated eigenvalue; dividing by a tiny multiple of the norm
            // instead keeps the component finite where r allows it.
            if (w != 0.0f) {
                H[i][n] = -r / w;
            } else {
                H[i][n] = (-HQR_INV_EPSILON / norm) * r;
            }
        } else {
            // The real 2 x 2 system of a complex pair above.
            const float x = H[i][i + 1];
            const float y = H[i + 1][i];
            const float q = (d[i] - p) * (d[i] - p) + e[i] * e[i];
            const float t = (x * s - z * r) / q;
            H[i][n] = t;
            if (std::fabs(x) > std::fabs(z)) {
                H[i + 1][n] = (-r - w * t) / x;
            } else {
                H[i + 1][n] = (-s - y * t) / z;
            }
        }
        const float t = std::fabs(H[i][n]);
        // Once a component passes about 7.1e7, the part of the vector computed so far is scaled
        // down. An eigenvector's length is arbitrary, so this only guards against overflow.
        if (t * t > HQR_INV_EPSILON) {
            for (int j = i; j <= n; j++) {
                H[j][n] = H[j][n] / t;
            }
        }
    }
}

// The eigenvector of the complex eigenvalue d[n] + i e[n] (e[n] < 0, the second of its pair),
// real and imaginary parts into columns n - 1 and n of H.
static void BackSubstituteComplex(vxMatX& H, const vxVecX& d, const vxVecX& e, int n, float norm) {
    const float p = d[n];
    const float q = e[n];
    float z = 0.0f;
    float r = 0.0f;
    float s = 0.0f;
    int l = n - 1;
    // The last component is fixed at i, and the one before it comes from the row with the larger
    // off-diagonal element. For the block 0 -1 / 1 0 the vector is (-1, i), which belongs to p -
    // iq = +i.
    if (std::fabs(H[n][n - 1]) > std::fabs(H[n - 1][n])) {
        H[n - 1][n - 1] = q / H[n][n - 1];
        H[n - 1][n] = -(H[n][n] - p) / H[n][n - 1];
    } else {
        DivideComplex(0.0f, -H[n - 1][n], H[n - 1][n - 1] - p, q, H[n - 1][n - 1], H[n - 1][n]);
    }
    H[n][n - 1] = 0.0f;
    H[n][n] = 1.0f;
    for (int i = n - 2; i >= 0; i--) {
        float ra = 0.0f;
        float sa = 0.0f;
        for (int j = l; j <= n; j++) {
            ra = ra + H[i][j] * H[j][n - 1];
            sa = sa + H[i][j] * H[j][n];
        }
        const float w = H[i][i] - p;
        if (e[i] < 0.0f) {
            z = w;
            r = ra;
            s = sa;
            continue;
        }
        l = i;
        if (e[i] == 0.0f) {
            DivideComplex(-ra, -sa, w, q, H[i][n - 1], H[i][n]);
        } else {
            // The complex 2 x 2 system of another pair above.
            const float x = H[i][i + 1];
            const float y = H[i + 1][i];
            float vr = (d[i] - p) * (d[i] - p) + e[i] * e[i] - q * q;
            const float vi = (d[i] - p) * 2.0f * q;
            // The determinant vanishes when the other pair has the same eigenvalues as this one,
            // so a tiny value relative to the norm replaces it to avoid dividing by zero.
            if (vr == 0.0f && vi == 0.0f) {
                vr = HQR_EPSILON * norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(z));
            }
            DivideComplex(x * r - z * ra + q * sa, x * s - z * sa - q * ra, vr, vi, H[i][n - 1], H[i][n]);
            if (std::fabs(x) > (std::fabs(z) + std::fabs(q))) {
                H[i + 1][n - 1] = (-ra - w * H[i][n - 1] + q * H[i][n]) / x;
                H[i + 1][n] = (-sa - w * H[i][n] - q * H[i][n - 1]) / x;
            } else {
                DivideComplex(-r - y * H[i][n - 1], -s - y * H[i][n], z, q, H[i + 1][n - 1], H[i + 1][n]);
            }
        }
        // Both columns are divided by the same number, since scaling the real and imaginary parts
        // separately would change the vector's direction.
        const float t = std::max(std::fabs(H[i][n - 1]), std::fabs(H[i][n]));
        if (t * t > HQR_INV_EPSILON) {
            for (int j = i; j <= n; j++) {
                H[j][n - 1] = H[j][n - 1] / t;
                H[j][n] = H[j][n] / t;
            }
        }
    }
}

// this holds the Hessenberg transform on entry and the eigenvectors on return.
bool vxMatX::Hessenberg_QR(vxMatX& H, vxVecX& d, vxVecX& e) {
    const int nn = rows;
    if (nn < 1) {
        return false;
    }
    float norm = 0.0f;
    for (int i = 0; i < nn; i++) {
        // Summing starts at the subdiagonal because the elements below it still hold reflector
        // data and are not part of the Hessenberg matrix.
        for (int j = std::max(i - 1, 0); j < nn; j++) {
            norm = norm + std::fabs(H[i][j]);
        }
    }
    if (norm == 0.0f) {
        for (int i = 0; i < nn; i++) {
            d[i] = 0.0f;
            e[i] = 0.0f;
        }
        return false;
    }
    if (!HessenbergToSchur(H, *this, d, e, norm)) {
        return false;
    }

    // Descending order matters: each solve overwrites its own column of H, and smaller n need only
    // the columns to the left. A positive e[n] is skipped because its pair was handled at n + 1.
    for (int n = nn - 1; n >= 0; n--) {
        if (e[n] == 0.0f) {
            BackSubstituteReal(H, d, e, n, norm);
        } else if (e[n] < 0.0f) {
            BackSubstituteComplex(H, d, e, n, norm);
        }
    }

    // Back to the eigenvectors of the original matrix: V = V * H, the upper triangle of H.
    for (int j = nn - 1; j >= 0; j--) {
        for (int i = 0; i < nn; i++) {
            float* vi = data + i * columns;
            float z = 0.0f;
            for (int k = 0; k <= j; k++) {
                z = z + vi[k] * H[k][j];
            }
            vi[j] = z;
        }
    }
    return true;
}

// Selection sort of the first n eigenvalues with their columns; ascending when told so.
static void SortEigen(vxMatX& m, vxVecX& eigenValues, bool ascending) {
    // Each swap moves a value and its whole column together, so the pairing survives. Ascending, 3
    // 1 2 becomes 1 3 2 and then 1 2 3. Imaginary parts are not passed in, so the order of a
    // separate vector of them is left unchanged.
    const int n = m.GetNumRows();
    for (int i = 0; i < n - 1; i++) {
        int a = i;
        for (int j = i + 1; j < n; j++) {
            if (ascending ? (eigenValues[j] < eigenValues[a]) : (eigenValues[j] > eigenValues[a])) {
                a = j;
            }
        }
        if (a == i) {
            continue;
        }
        std::swap(eigenValues[i], eigenValues[a]);
        for (int r = 0; r < m.GetNumRows(); r++) {
            std::swap(m[r][i], m[r][a]);
        }
    }
}

void vxMatX::Eigen_SortAscending(vxVecX& eigenValues) { SortEigen(*this, eigenValues, true); }

void vxMatX::Eigen_SortDescending(vxVecX& eigenValues) { SortEigen(*this, eigenValues, false); }
