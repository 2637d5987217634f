// The singular value decomposition of the variable-size matrix: factor and rebuild at several
// shapes, the known factors of a diagonal matrix, the solve and the inverse that drop tiny
// singular values, and input that cannot be factorised.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/MatX.h"
#include "core/math/Math.h"
#include "tests/core/math/MatXTestSupport.h"

using vxMatXTest::MaxDifference;
using vxMatXTest::MaxIdentityDifference;
using vxMatXTest::Product;
using vxMatXTest::Transposed;

namespace {

// Builds the square matrix with w on its diagonal, so the factors can be multiplied back as u *
// Diagonal(w) * V^T with plain products.
vxMatX Diagonal(const vxVecX& w) {
    vxMatX m;
    m.Diag(w);
    return m;
}

}  // namespace

TEST(MatXSvd, FactorRebuildsAtSeveralShapes) {
    const int shapes[][2] = {{1, 1}, {2, 2}, {6, 6}, {6, 4}, {12, 12}, {32, 32}, {64, 64}, {40, 7}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        SCOPED_TRACE(testing::Message() << m << " x " << n);
        vxMatX a, u, V, product;
        a.Random(m, n, m + n, -1.0f, 1.0f);
        // SVD_Factor overwrites its matrix with the left factor, so a stays behind as the
        // reference for the rebuilt product.
        u = a;
        vxVecX w;
        ASSERT_TRUE(u.SVD_Factor(w, V));
        ASSERT_EQ(w.GetSize(), n);
        ASSERT_EQ(V.GetNumRows(), n);
        for (int i = 0; i < n; i++) {
            EXPECT_GE(w[i], 0.0f);
        }
        // Rounding error grows with the row count, and the bound with it: 2e-6 for one row,
        // 1.28e-4 for 64.
        const float tolerance = 2e-6f * m;
        EXPECT_LT(MaxDifference(Product(Product(u, Diagonal(w)), Transposed(V)), a), tolerance);
        // Only the columns of u are orthonormal when the matrix is tall: for 40 x 7 the product
        // u^T * u is the 7 x 7 identity, while u * u^T could not be one.
        EXPECT_LT(MaxIdentityDifference(Product(Transposed(u), u)), tolerance);
        EXPECT_LT(MaxIdentityDifference(Product(Transposed(V), V)), tolerance);
        u.SVD_MultiplyFactors(product, w, V);
        EXPECT_LT(MaxDifference(product, a), tolerance);
    }
}

TEST(MatXSvd, DiagonalMatrixHasKnownFactors) {
    vxMatX a(3, 3), V;
    a.Zero();
    a[0][0] = 3.0f;
    a[1][1] = -2.0f;
    a[2][2] = 1.0f;
    vxVecX w;
    ASSERT_TRUE(a.SVD_Factor(w, V));
    const float values[] = {3.0f, 2.0f, 1.0f};
    // Singular values are never negative, so signs go into the factors. With -1 on the diagonal of
    // U, the rebuilt elements are -1 * 3 * -1 = 3, -1 * 2 * 1 = -2 and -1 * 1 * -1 = 1.
    const float vSigns[] = {-1.0f, 1.0f, -1.0f};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(w[i], values[i]);
        for (int j = 0; j < 3; j++) {
            EXPECT_FLOAT_EQ(a[i][j], i == j ? -1.0f : 0.0f);
            EXPECT_FLOAT_EQ(V[i][j], i == j ? vSigns[i] : 0.0f);
        }
    }
}

TEST(MatXSvd, WideMatrixIsRefusedUntouched) {
    vxMatX a, before, V(2, 2);
    a.Random(2, 3, 1);
    before = a;
    V.Zero();
    vxVecX w(2);
    w[0] = 5.0f;
    w[1] = 6.0f;
    // Fewer rows than columns is refused before any output is touched: the matrix, w and the size
    // of V all keep what they had.
    EXPECT_FALSE(a.SVD_Factor(w, V));
    EXPECT_TRUE(a == before);
    EXPECT_EQ(w[0], 5.0f);
    EXPECT_EQ(V.GetNumRows(), 2);
}

TEST(MatXSvd, NotANumberEndsWithFailure) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        vxMatX a, V;
        a.Random(6, 6, 2);
        a[2][3] = bad;
        vxVecX w;
        EXPECT_FALSE(a.SVD_Factor(w, V));
    }
}

TEST(MatXSvd, SolveAndInverse) {
    vxMatX a, u, V, inv(6, 6);
    a.Random(6, 6, 3, -1.0f, 1.0f);
    for (int i = 0; i < 6; i++) {
        a[i][i] += 3.0f;
    }
    u = a;
    vxVecX w, b, x(6);
    ASSERT_TRUE(u.SVD_Factor(w, V));
    b.Random(6, 4, -1.0f, 1.0f);
    u.SVD_Solve(x, b, w, V);
    for (int i = 0; i < 6; i++) {
        // The sum runs in double, so the check measures the error of the solve and not that of
        // multiplying back.
        double s = 0.0;
        for (int j = 0; j < 6; j++) {
            s += static_cast<double>(a[i][j]) * x[j];
        }
        EXPECT_NEAR(s, b[i], 1e-5);
    }
    u.SVD_Inverse(inv, w, V);
    EXPECT_LT(MaxIdentityDifference(Product(inv, a)), 1e-5f);
}

// A x b diagonal system: the component whose singular value is below the float epsilon is
// dropped, one equal to it is used.
TEST(MatXSvd, TinySingularValuesAreDropped) {
    vxMatX u, V, inv(2, 2);
    // With U and V both the identity, the solve reduces to x[i] = b[i] / w[i] and the inverse to 1
    // / w[i] on the diagonal.
    u.Identity(2, 2);
    V.Identity(2, 2);
    vxVecX w(2), b(2), x(2);
    b[0] = 1.0f;
    b[1] = 1.0f;
    w[0] = 2.0f;
    w[1] = 1e-8f;
    u.SVD_Solve(x, b, w, V);
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    // The dropped component is exactly 0, where a plain division would give 1 / 1e-8 = 1e8.
    EXPECT_EQ(x[1], 0.0f);
    u.SVD_Inverse(inv, w, V);
    EXPECT_EQ(inv[1][1], 0.0f);

    w[1] = vxMath::FloatEpsilon;
    u.SVD_Solve(x, b, w, V);
    EXPECT_FLOAT_EQ(x[1], 1.0f / vxMath::FloatEpsilon);
    u.SVD_Inverse(inv, w, V);
    EXPECT_FLOAT_EQ(inv[1][1], 1.0f / vxMath::FloatEpsilon);
}
