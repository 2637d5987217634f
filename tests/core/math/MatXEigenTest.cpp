// The eigen solvers of the variable-size matrix: symmetric, symmetric tridiagonal and general
// matrices with known eigenvalues, the eigenvector relation A v = lambda v (complex pairs
// included), the small and degenerate cases, the sorts, and input that never converges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/math/MatX.h"
#include "tests/core/math/MatXTestSupport.h"

using vxMatXTest::MaxIdentityDifference;
using vxMatXTest::Product;
using vxMatXTest::Transposed;

namespace {

// The reflection I - 2 u u^T / (u^T u) of a fixed u: orthogonal and symmetric.
vxMatX Reflection(int n) {
    vxMatX h(n, n);
    double uu = 0.0;
    std::vector<double> u(n);
    for (int i = 0; i < n; i++) {
        u[i] = 1.0 + 0.37 * i - 0.05 * i * i;
        uu += u[i] * u[i];
    }
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            h[i][j] = static_cast<float>((i == j ? 1.0 : 0.0) - 2.0 * u[i] * u[j] / uu);
        }
    }
    return h;
}

// H * T * H: a matrix similar to T by an orthogonal transform.
vxMatX Similar(const vxMatX& t) {
    const vxMatX h = Reflection(t.GetNumRows());
    return Product(Product(h, t), h);
}

// Largest |A v_k - lambda_k v_k| over the real eigenvalues and the matching complex relation
// over the pairs, relative to the largest eigenvalue size.
float EigenRelationError(const vxMatX& a, const vxMatX& vectors, const vxVecX& re, const vxVecX& im) {
    const int n = a.GetNumRows();
    const vxMatX av = Product(a, vectors);
    double worst = 0.0;
    for (int k = 0; k < n; k++) {
        if (im[k] == 0.0f) {
            for (int i = 0; i < n; i++) {
                worst = std::fmax(worst, std::fabs(av[i][k] - static_cast<double>(re[k]) * vectors[i][k]));
            }
        } else if (im[k] > 0.0f) {
            // A (x + i y) = (a + i b)(x + i y): A x = a x - b y and A y = b x + a y.
            for (int i = 0; i < n; i++) {
                const double x = vectors[i][k];
                const double y = vectors[i][k + 1];
                worst = std::fmax(worst, std::fabs(av[i][k] - (re[k] * x - im[k] * y)));
                worst = std::fmax(worst, std::fabs(av[i][k + 1] - (im[k] * x + re[k] * y)));
            }
        }
    }
    return static_cast<float>(worst);
}

vxVecX Zeros(int n) {
    vxVecX v;
    v.Zero(n);
    return v;
}

// The 2 x 2 matrix with rows (a00 a01) and (a10 a11).
vxMatX Matrix2x2(float a00, float a01, float a10, float a11) {
    vxMatX m(2, 2);
    m[0][0] = a00;
    m[0][1] = a01;
    m[1][0] = a10;
    m[1][1] = a11;
    return m;
}

std::vector<float> Sorted(const vxVecX& v) {
    std::vector<float> s(v.ToFloatPtr(), v.ToFloatPtr() + v.GetSize());
    std::sort(s.begin(), s.end());
    return s;
}

}  // namespace

TEST(MatXEigen, SymmetricSolversFindKnownEigenvalues) {
    for (int n : {2, 6, 12, 32}) {
        SCOPED_TRACE(n);
        vxMatX d(n, n);
        d.Zero();
        std::vector<float> expected(n);
        for (int i = 0; i < n; i++) {
            expected[i] = -3.0f + 0.5f * i + 0.01f * i * i;
            d[i][i] = expected[i];
        }
        std::sort(expected.begin(), expected.end());
        const vxMatX a = Similar(d);

        vxMatX v;
        v = a;
        vxVecX lambda;
        ASSERT_TRUE(v.Eigen_SolveSymmetric(lambda));
        const std::vector<float> found = Sorted(lambda);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(found[i], expected[i], 2e-5f * n);
        }
        EXPECT_LT(EigenRelationError(a, v, lambda, Zeros(n)), 2e-5f * n);
        EXPECT_LT(MaxIdentityDifference(Product(Transposed(v), v)), 2e-5f * n);
    }
}

// The second-difference matrix tridiag(-1, 2, -1): lambda_k = 2 - 2 cos(k pi / (n + 1)).
TEST(MatXEigen, TriDiagonalSolverFindsKnownEigenvalues) {
    for (int n : {1, 5, 16}) {
        SCOPED_TRACE(n);
        vxMatX a(n, n);
        a.Zero();
        for (int i = 0; i < n; i++) {
            a[i][i] = 2.0f;
            if (i > 0) {
                a[i][i - 1] = a[i - 1][i] = -1.0f;
            }
        }
        vxMatX v;
        v = a;
        vxVecX lambda;
        ASSERT_TRUE(v.Eigen_SolveSymmetricTriDiagonal(lambda));
        const std::vector<float> found = Sorted(lambda);
        for (int k = 1; k <= n; k++) {
            const float expected = 2.0f - 2.0f * std::cos(static_cast<float>(k) * 3.14159265f / (n + 1));
            EXPECT_NEAR(found[k - 1], expected, 1e-5f);
        }
        EXPECT_LT(EigenRelationError(a, v, lambda, Zeros(n)), 1e-5f);
    }
}

TEST(MatXEigen, GeneralSolverFindsRealAndComplexEigenvalues) {
    // T: a real upper triangle with a 2 x 2 rotation block, eigenvalues 4, -1, 2 +- 3i, 0.5, ...
    for (int n : {4, 6, 12}) {
        SCOPED_TRACE(n);
        vxMatX t;
        t.Random(n, n, 7, -0.5f, 0.5f);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < i; j++) {
                t[i][j] = 0.0f;
            }
            t[i][i] = 4.0f - 1.3f * i;
        }
        t[2][2] = t[3][3] = 2.0f;
        t[2][3] = 3.0f;
        t[3][2] = -3.0f;
        const vxMatX a = Similar(t);

        vxMatX v;
        v = a;
        vxVecX re, im;
        ASSERT_TRUE(v.Eigen_Solve(re, im));
        int pairs = 0;
        for (int k = 0; k < n; k++) {
            if (im[k] > 0.0f) {
                pairs++;
                EXPECT_NEAR(re[k], 2.0f, 1e-4f);
                EXPECT_NEAR(im[k], 3.0f, 1e-4f);
                EXPECT_EQ(re[k + 1], re[k]);
                EXPECT_EQ(im[k + 1], -im[k]);
            } else if (im[k] == 0.0f) {
                bool known = false;
                for (int i = 0; i < n; i++) {
                    known = known || (i != 2 && i != 3 && std::fabs(re[k] - t[i][i]) < 1e-4f);
                }
                EXPECT_TRUE(known) << re[k];
            }
        }
        EXPECT_EQ(pairs, 1);
        EXPECT_LT(EigenRelationError(a, v, re, im), 1e-4f * n);
    }
}

TEST(MatXEigen, SmallAndDegenerateMatrices) {
    vxMatX m(1, 1);
    vxVecX re, im;
    m[0][0] = -2.5f;
    EXPECT_TRUE(m.Eigen_SolveSymmetric(re));
    EXPECT_EQ(re[0], -2.5f);
    EXPECT_EQ(m[0][0], 1.0f);
    m[0][0] = -2.5f;
    EXPECT_TRUE(m.Eigen_SolveSymmetricTriDiagonal(re));
    EXPECT_EQ(re[0], -2.5f);
    m[0][0] = -2.5f;
    EXPECT_TRUE(m.Eigen_Solve(re, im));
    EXPECT_EQ(re[0], -2.5f);
    EXPECT_EQ(im[0], 0.0f);
    m[0][0] = 0.0f;
    EXPECT_FALSE(m.Eigen_Solve(re, im));
    EXPECT_EQ(re[0], 0.0f);

    // Diagonal: the diagonal in row order and the identity, at once.
    vxMatX d(3, 3);
    for (int pass = 0; pass < 2; pass++) {
        d.Zero();
        d[0][0] = 3.0f;
        d[1][1] = -1.0f;
        d[2][2] = 2.0f;
        EXPECT_TRUE(pass == 0 ? d.Eigen_SolveSymmetric(re) : d.Eigen_SolveSymmetricTriDiagonal(re));
        EXPECT_EQ(re[0], 3.0f);
        EXPECT_EQ(re[1], -1.0f);
        EXPECT_EQ(re[2], 2.0f);
        EXPECT_EQ(MaxIdentityDifference(d), 0.0f);
    }

    // Zero: the symmetric solvers succeed with the identity, the general one fails.
    vxMatX z(4, 4);
    z.Zero();
    EXPECT_TRUE(z.Eigen_SolveSymmetric(re));
    EXPECT_EQ(MaxIdentityDifference(z), 0.0f);
    z.Zero();
    EXPECT_FALSE(z.Eigen_Solve(re, im));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(re[i], 0.0f);
        EXPECT_EQ(im[i], 0.0f);
    }

    // The quarter turn has eigenvalues +-i; a triangle its diagonal.
    vxMatX r = Matrix2x2(0.0f, -1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(r.Eigen_Solve(re, im));
    EXPECT_EQ(re[0], 0.0f);
    EXPECT_EQ(re[1], 0.0f);
    EXPECT_FLOAT_EQ(im[0], 1.0f);
    EXPECT_FLOAT_EQ(im[1], -1.0f);
    r = Matrix2x2(1.0f, 2.0f, 0.0f, 3.0f);
    EXPECT_TRUE(r.Eigen_Solve(re, im));
    EXPECT_FLOAT_EQ(re[0], 1.0f);
    EXPECT_FLOAT_EQ(re[1], 3.0f);
    EXPECT_EQ(im[0], 0.0f);
    EXPECT_EQ(im[1], 0.0f);
}

// Not-a-number or infinite input never converges: every solver stops and reports it.
TEST(MatXEigen, NonFiniteInputEndsWithFailure) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (int n : {3, 8}) {
            vxMatX a;
            a.Random(n, n, 5);
            a[1][0] = a[0][1] = bad;
            vxMatX m;
            vxVecX re, im;
            m = a;
            EXPECT_FALSE(m.Eigen_Solve(re, im));
            m = a;
            EXPECT_FALSE(m.Eigen_SolveSymmetric(re));
            m = a;
            EXPECT_FALSE(m.Eigen_SolveSymmetricTriDiagonal(re));
        }
    }
}

TEST(MatXEigen, SortsMoveTheColumnsWithTheValues) {
    vxMatX m(3, 3);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[i][j] = static_cast<float>(10 * j + i);  // column j is told apart by its tens
        }
    }
    vxVecX values(3);
    values[0] = 3.0f;
    values[1] = 1.0f;
    values[2] = 2.0f;
    m.Eigen_SortAscending(values);
    const int ascendingOrder[] = {1, 2, 0};
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(values[j], static_cast<float>(j + 1));
        EXPECT_EQ(m[0][j], 10.0f * ascendingOrder[j]);
    }
    m.Eigen_SortDescending(values);
    EXPECT_EQ(values[0], 3.0f);
    EXPECT_EQ(values[2], 1.0f);
    EXPECT_EQ(m[0][0], 0.0f);
    EXPECT_EQ(m[0][2], 10.0f);

    // Equal values can change their order: (2, 2, 1) ascending gives columns (2, 1, 0).
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[i][j] = static_cast<float>(10 * j + i);
        }
    }
    values[0] = 2.0f;
    values[1] = 2.0f;
    values[2] = 1.0f;
    m.Eigen_SortAscending(values);
    EXPECT_EQ(m[0][0], 20.0f);
    EXPECT_EQ(m[0][1], 10.0f);
    EXPECT_EQ(m[0][2], 0.0f);

    vxMatX one(1, 1);
    one[0][0] = 5.0f;
    vxVecX single(1);
    single[0] = 9.0f;
    one.Eigen_SortDescending(single);
    EXPECT_EQ(one[0][0], 5.0f);
    EXPECT_EQ(single[0], 9.0f);
}
