// The generic processor's variable-size matrix operations: products of every shape against a
// naive loop (to rounding) and against their summation order (to the bit), the exact
// extent of what they write, the triangular solves with their first-row argument, and the
// LDLT factorisation with its zero-pivot failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/math/MatX.h"
#include "core/simd/Simd_Generic.h"

static const float SENTINEL = 12345.0f;

class SimdMatX : public testing::Test {
protected:
    vxSIMD_Generic simd;
};

// A matrix with a row-dependent spread of values, so summation order shows in the low bits.
static void FillMatrix(vxMatX& m, int rows, int columns, int seed) {
    m.Random(rows, columns, seed, -1.0f, 1.0f);
    for (int i = 0; i < rows * columns; i++) {
        m.ToFloatPtr()[i] *= static_cast<float>(1 + i % 7) * 0.37f;
    }
}

static float SequentialSum(const float* a, int aStride, const float* b, int bStride, int count) {
    float s = a[0] * b[0];
    for (int i = 1; i < count; i++) {
        s += a[i * aStride] * b[i * bStride];
    }
    return s;
}

// The matrix-vector sum: left to right for 1 to 6 terms, else even and odd running sums.
static float VectorProductSum(const float* a, int stride, const float* v, int count) {
    if (count >= 1 && count <= 6) {
        return SequentialSum(a, stride, v, 1, count);
    }
    float even = 0.0f;
    float odd = 0.0f;
    for (int i = 0; i < count; i++) {
        (i & 1 ? odd : even) += a[i * stride] * v[i];
    }
    return even + odd;
}

TEST_F(SimdMatX, MatrixVectorProducts) {
    // Every small shape, and blocks of eight rows with a rest over even and odd term counts.
    const int sizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 33};
    for (int rows : sizes) {
        for (int columns : sizes) {
            vxMatX m;
            FillMatrix(m, rows, columns, rows * 10 + columns + 1);
            vxVecX v, vt, start, startT;
            v.Random(columns, 3, -2.0f, 2.0f);
            vt.Random(rows, 4, -2.0f, 2.0f);
            start.Random(rows, 5);
            startT.Random(columns, 6);

            vxVecX d(rows), dAdd, dSub, t(columns), tAdd, tSub;
            dAdd = start;
            dSub = start;
            tAdd = startT;
            tSub = startT;
            simd.MatX_MultiplyVecX(d, m, v);
            simd.MatX_MultiplyAddVecX(dAdd, m, v);
            simd.MatX_MultiplySubVecX(dSub, m, v);
            simd.MatX_TransposeMulVecX(t, m, vt);
            simd.MatX_TransposeMulAddVecX(tAdd, m, vt);
            simd.MatX_TransposeMulSubVecX(tSub, m, vt);

            for (int r = 0; r < rows; r++) {
                const float s = VectorProductSum(m[r], 1, v.ToFloatPtr(), columns);
                ASSERT_EQ(s, d[r]) << rows << "x" << columns;
                ASSERT_EQ(start[r] + s, dAdd[r]);
                ASSERT_EQ(start[r] - s, dSub[r]);
                double exact = 0.0;
                for (int c = 0; c < columns; c++) {
                    exact += static_cast<double>(m[r][c]) * v[c];
                }
                ASSERT_NEAR(exact, d[r], 1e-5);
            }
            for (int c = 0; c < columns; c++) {
                const float s = VectorProductSum(m.ToFloatPtr() + c, columns, vt.ToFloatPtr(), rows);
                ASSERT_EQ(s, t[c]) << rows << "x" << columns;
                ASSERT_EQ(startT[c] + s, tAdd[c]);
                float sub = startT[c];
                if (rows >= 1 && rows <= 6) {
                    // The short subtracting form takes the products off one at a time.
                    for (int r = 0; r < rows; r++) {
                        sub -= m[r][c] * vt[r];
                    }
                } else {
                    sub -= s;
                }
                ASSERT_EQ(sub, tSub[c]) << rows << "x" << columns;
            }
        }
    }
}

// Every element of m1 * m2: short shapes left to right in single precision, the rest in double
// precision over even and odd terms.
static float ProductElement(const vxMatX& m1, const vxMatX& m2, int i, int j, bool shortShape) {
    const int k = m1.GetNumColumns();
    const int columns = m2.GetNumColumns();
    if (shortShape) {
        return SequentialSum(m1[i], 1, m2.ToFloatPtr() + j, columns, k);
    }
    double even = 0.0;
    double odd = 0.0;
    for (int l = 0; l < k; l++) {
        (l & 1 ? odd : even) += static_cast<double>(m1[i][l]) * m2[l][j];
    }
    return static_cast<float>(even + odd);
}

TEST_F(SimdMatX, MatrixProductsWriteExactlyTheResult) {
    struct Shape {
        int rows, k, columns;
        bool shortShape;
    };
    // The last five: panels of eight columns with a rest, odd term counts, none, and more
    // terms than a panel holds.
    const Shape shapes[] = {
        {3, 1, 6, true},   {6, 5, 6, true},    {2, 6, 2, true},    {5, 6, 5, true},     {6, 6, 1, true},
        {6, 6, 6, true},   {4, 6, 5, false},   {7, 6, 6, false},   {6, 7, 6, false},    {3, 4, 5, false},
        {1, 1, 1, false},  {9, 13, 11, false}, {5, 0, 3, false},   {32, 32, 32, false}, {17, 33, 16, false},
        {3, 7, 23, false}, {4, 0, 8, false},   {2, 129, 8, false}, {3, 130, 9, false},
    };
    for (const Shape& s : shapes) {
        vxMatX m1, m2;
        FillMatrix(m1, s.rows, s.k, s.rows + s.k);
        FillMatrix(m2, s.k, s.columns, s.columns + 100);
        const int count = s.rows * s.columns;
        vxScratch16 block((vxPaddedFloatCount(count) + 8) * static_cast<int>(sizeof(float)));
        float* base = block.Floats();
        vxMatX dst;
        dst.SetData(s.rows, s.columns, base);
        for (int i = count; i < vxPaddedFloatCount(count) + 8; i++) {
            base[i] = SENTINEL;
        }
        simd.MatX_MultiplyMatX(dst, m1, m2);
        for (int i = 0; i < s.rows; i++) {
            for (int j = 0; j < s.columns; j++) {
                ASSERT_EQ(ProductElement(m1, m2, i, j, s.shortShape), dst[i][j])
                    << s.rows << "x" << s.k << " * " << s.k << "x" << s.columns << " at " << i << "," << j;
                double exact = 0.0;
                for (int l = 0; l < s.k; l++) {
                    exact += static_cast<double>(m1[i][l]) * m2[l][j];
                }
                ASSERT_NEAR(exact, dst[i][j], 1e-5 * (1 + s.k));
            }
        }
        for (int i = count; i < vxPaddedFloatCount(count) + 8; i++) {
            ASSERT_EQ(SENTINEL, base[i]) << "written past the result at " << i;
        }

        // m1^T * m2 with m1 of k x rows: single precision, left to right, for every shape.
        vxMatX t1;
        FillMatrix(t1, s.k, s.rows, s.rows * 3 + 1);
        dst.SetData(s.rows, s.columns, base);
        for (int i = count; i < vxPaddedFloatCount(count) + 8; i++) {
            base[i] = SENTINEL;
        }
        simd.MatX_TransMultiplyMatX(dst, t1, m2);
        for (int i = 0; i < s.rows; i++) {
            for (int j = 0; j < s.columns; j++) {
                const float expected =
                    s.k > 0 ? SequentialSum(t1.ToFloatPtr() + i, s.rows, m2.ToFloatPtr() + j, s.columns, s.k) : 0.0f;
                ASSERT_EQ(expected, dst[i][j]) << "transposed " << s.rows << "," << s.k << "," << s.columns;
            }
        }
        for (int i = count; i < vxPaddedFloatCount(count) + 8; i++) {
            ASSERT_EQ(SENTINEL, base[i]);
        }
    }

    // No rows: nothing written.
    vxMatX empty(0, 5);
    float untouched[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
    vxVecX out;
    out.SetData(0, untouched);
    untouched[0] = SENTINEL;
    vxVecX in(5);
    in.Zero();
    simd.MatX_MultiplyVecX(out, empty, in);
    EXPECT_EQ(SENTINEL, untouched[0]);
}

// A unit lower triangle with random entries below the diagonal and poison on and above it,
// which the solves must never read.
static void FillLower(vxMatX& L, int n, int seed) {
    L.Random(n, n, seed, -0.5f, 0.5f);
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            L[i][j] = std::numeric_limits<float>::quiet_NaN();
        }
    }
}

TEST_F(SimdMatX, LowerTriangularSolveWithFirstRow) {
    for (int n = 1; n <= 13; n++) {
        vxMatX L;
        FillLower(L, n, n);
        vxVecX b;
        b.Random(n, 50 + n, -1.0f, 1.0f);

        // The full solve satisfies L x = b.
        std::vector<float> x(n, SENTINEL);
        simd.MatX_LowerTriangularSolve(L, x.data(), b.ToFloatPtr(), n);
        for (int i = 0; i < n; i++) {
            double s = x[i];
            for (int j = 0; j < i; j++) {
                s += static_cast<double>(L[i][j]) * x[j];
            }
            ASSERT_NEAR(b[i], s, 1e-5) << n << " row " << i;
            if (n <= 7 || i < 4) {
                // Single precision: b minus the left-to-right sum of the products.
                const float expected = i == 0 ? b[0] : b[i] - SequentialSum(L[i], 1, x.data(), 1, i);
                ASSERT_EQ(expected, x[i]) << n << " row " << i;
            }
        }

        // Starting at every row: the rows before it are read, not written, and the rest match.
        for (int skip = 0; skip <= n; skip++) {
            std::vector<float> y(n + 1, SENTINEL);
            for (int i = 0; i < skip; i++) {
                y[i] = x[i];
            }
            simd.MatX_LowerTriangularSolve(L, y.data(), b.ToFloatPtr(), n, skip);
            for (int i = 0; i < n; i++) {
                ASSERT_EQ(x[i], y[i]) << n << " skip " << skip << " row " << i;
            }
            ASSERT_EQ(SENTINEL, y[n]);
        }
        std::vector<float> untouched(n, SENTINEL);
        simd.MatX_LowerTriangularSolve(L, untouched.data(), b.ToFloatPtr(), n, n);
        for (float f : untouched) {
            ASSERT_EQ(SENTINEL, f);
        }

        // x and b may be the same array.
        vxVecX inPlace;
        inPlace = b;
        simd.MatX_LowerTriangularSolve(L, inPlace.ToFloatPtr(), inPlace.ToFloatPtr(), n);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(x[i], inPlace[i]) << n;
        }
    }

    // The written-out size 7 and the general path at 8 agree on the first seven rows.
    vxMatX L8;
    FillLower(L8, 8, 99);
    vxMatX L7;
    L7 = L8;
    vxVecX b;
    b.Random(8, 7, -1.0f, 1.0f);
    float x7[7];
    float x8[8];
    simd.MatX_LowerTriangularSolve(L8, x8, b.ToFloatPtr(), 8);
    simd.MatX_LowerTriangularSolve(L7, x7, b.ToFloatPtr(), 7);  // same storage stride
    for (int i = 0; i < 7; i++) {
        EXPECT_NEAR(x7[i], x8[i], 1e-6f) << i;
    }
}

TEST_F(SimdMatX, LowerTriangularSolveTransposed) {
    for (int n = 0; n <= 14; n++) {
        vxMatX L;
        FillLower(L, n, n + 30);
        vxVecX b;
        b.Random(n, 70 + n, -1.0f, 1.0f);
        std::vector<float> x(n + 1, SENTINEL);
        simd.MatX_LowerTriangularSolveT(L, x.data(), b.ToFloatPtr(), n);
        for (int i = 0; i < n; i++) {
            double s = x[i];
            for (int j = i + 1; j < n; j++) {
                s += static_cast<double>(L[j][i]) * x[j];
            }
            ASSERT_NEAR(b[i], s, 1e-5) << n << " row " << i;
            if (n <= 7) {
                float expected = b[i];
                if (i < n - 1) {
                    expected = b[i] - SequentialSum(L[i + 1] + i, n, x.data() + i + 1, 1, n - 1 - i);
                }
                ASSERT_EQ(expected, x[i]) << n << " row " << i;
            }
        }
        ASSERT_EQ(SENTINEL, x[n]);

        vxVecX inPlace;
        inPlace = b;
        simd.MatX_LowerTriangularSolveT(L, inPlace.ToFloatPtr(), inPlace.ToFloatPtr(), n);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(x[i], inPlace[i]) << n;
        }
    }
}

// The two solves in one call give each solve's own bits, over both solve paths and a row
// stride wider than the system, and write nothing past n.
TEST_F(SimdMatX, LowerTriangularSolvesSideBySide) {
    for (int n = 0; n <= 41; n++) {
        for (int extra : {0, 3}) {
            vxMatX wide;
            FillLower(wide, n + extra, 90 + n);
            vxMatX L;
            L.SetData(n, n + extra, wide.ToFloatPtr());
            vxVecX bT, b;
            bT.Random(n, 110 + n, -1.0f, 1.0f);
            b.Random(n, 130 + n, -1.0f, 1.0f);
            std::vector<float> xT(n + 1, SENTINEL), x(n + 1, SENTINEL);
            std::vector<float> expectedT(n + 1, SENTINEL), expected(n + 1, SENTINEL);
            simd.MatX_LowerTriangularSolveT(L, expectedT.data(), bT.ToFloatPtr(), n);
            simd.MatX_LowerTriangularSolve(L, expected.data(), b.ToFloatPtr(), n);
            simd.MatX_LowerTriangularSolveTAndSolve(L, xT.data(), bT.ToFloatPtr(), x.data(), b.ToFloatPtr(), n);
            ASSERT_EQ(0, memcmp(expectedT.data(), xT.data(), xT.size() * sizeof(float))) << n << " " << extra;
            ASSERT_EQ(0, memcmp(expected.data(), x.data(), x.size() * sizeof(float))) << n << " " << extra;
        }
    }
}

TEST_F(SimdMatX, LDLTFactor) {
    vxVecX inv(4);
    vxMatX one(1, 1);
    one[0][0] = 4.0f;
    EXPECT_TRUE(simd.MatX_LDLTFactor(one, inv, 1));
    EXPECT_EQ(4.0f, one[0][0]);
    EXPECT_EQ(0.25f, inv[0]);
    one[0][0] = 0.0f;
    EXPECT_FALSE(simd.MatX_LDLTFactor(one, inv, 1));
    EXPECT_TRUE(simd.MatX_LDLTFactor(one, inv, 0));

    // The upper element is never read.
    vxMatX two(2, 2);
    two[0][0] = 4;
    two[0][1] = std::numeric_limits<float>::quiet_NaN();
    two[1][0] = 2;
    two[1][1] = 3;
    ASSERT_TRUE(simd.MatX_LDLTFactor(two, inv, 2));
    EXPECT_EQ(0.5f, two[1][0]);
    EXPECT_EQ(2.0f, two[1][1]);
    EXPECT_EQ(0.25f, inv[0]);
    EXPECT_EQ(0.5f, inv[1]);
    EXPECT_TRUE(std::isnan(two[0][1]));

    // Random symmetric positive definite matrices: L D L^T rebuilds them.
    for (int n = 1; n <= 11; n++) {
        vxMatX r, a, f;
        r.Random(n, n, n, -1.0f, 1.0f);
        a = r * r.Transpose();
        for (int i = 0; i < n; i++) {
            a[i][i] += 1.0f;
        }
        f = a;
        vxVecX invDiag(n);
        ASSERT_TRUE(simd.MatX_LDLTFactor(f, invDiag, n)) << n;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(static_cast<float>(1.0 / f[i][i]), invDiag[i]);
            for (int j = i + 1; j < n; j++) {
                EXPECT_EQ(a[i][j], f[i][j]) << "upper triangle changed";
            }
            for (int j = 0; j <= i; j++) {
                double s = 0.0;
                for (int k = 0; k <= j; k++) {
                    const double lik = k == i ? 1.0 : f[i][k];
                    const double ljk = k == j ? 1.0 : f[j][k];
                    s += lik * f[k][k] * ljk;
                }
                EXPECT_NEAR(a[i][j], s, 1e-4) << n << " at " << i << "," << j;
            }
        }
    }
}

// An exact zero pivot in column 2 of a 5 x 5 matrix: false, with columns 0 and 1 finished.
TEST_F(SimdMatX, LDLTFactorStopsAtAnExactZeroPivot) {
    const int n = 5;
    const float l[n][n] = {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, -1, 1, 0, 0}, {1, 3, 2, 1, 0}, {-2, 1, 1, 1, 1}};
    const float d[n] = {1, 2, 0, 4, 8};
    vxMatX a(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float s = 0.0f;
            for (int k = 0; k < n; k++) {
                s += l[i][k] * d[k] * l[j][k];
            }
            a[i][j] = s;
        }
    }
    vxVecX inv(n);
    inv.Zero();
    ASSERT_FALSE(simd.MatX_LDLTFactor(a, inv, n));
    EXPECT_EQ(1.0f, inv[0]);
    EXPECT_EQ(0.5f, inv[1]);
    EXPECT_EQ(0.0f, inv[2]);
    EXPECT_EQ(1.0f, a[0][0]);
    EXPECT_EQ(2.0f, a[1][1]);
    for (int j = 1; j < n; j++) {
        EXPECT_EQ(l[j][0], a[j][0]) << j;
    }
    for (int j = 2; j < n; j++) {
        EXPECT_EQ(l[j][1], a[j][1]) << j;
    }
}
