// QR, Cholesky, LDL^T and tridiagonal factorisations of the variable-size matrix: factor and
// rebuild at several sizes, the solves and inverses, the edge cases of each factor form, and
// the O(n^2) updates against factorising the changed matrix from scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "core/math/MatX.h"
#include "tests/core/math/MatXTestSupport.h"

using vxMatXTest::ColumnOf;
using vxMatXTest::MaxDifference;
using vxMatXTest::MaxIdentityDifference;
using vxMatXTest::Product;
using vxMatXTest::RowOf;
using vxMatXTest::Transposed;

namespace {

// Matrices made from fixed seeds are kept as the reference while a copy is factorised in place, so
// each check can go back to the input. Factors are judged by multiplying them out again, and
// solves by the residual they leave. The update tests make the same change twice, once to the
// factor and once to the plain matrix. QR results are then compared through Q * R, Cholesky and
// LDL^T results element by element with a fresh factor. The packed forms share storage with the
// input: the strict upper triangle of a Cholesky or LDL^T factor still holds the original matrix,
// so it is cleared or copied away before the factor is multiplied.
const int SIZES[] = {1, 2, 5, 6, 12, 32};

// Random elements in [-1, 1) with a dominant diagonal: well conditioned, not symmetric.
void MakeGeneral(vxMatX& m, int n, int seed) {
    m.Random(n, n, seed, -1.0f, 1.0f);
    for (int i = 0; i < n; i++) {
        // The shift grows with n because the random part of a row does too: n = 12 adds 3.2 to
        // each diagonal element, n = 32 adds 5.2.
        m[i][i] += 2.0f + 0.1f * n;
    }
}

// R * R^T + I: symmetric positive definite with its eigenvalues at 1 and above.
void MakeSPD(vxMatX& m, int n, int seed) {
    vxMatX r;
    r.Random(n, n, seed, -1.0f, 1.0f);
    m = Product(r, Transposed(r));
    for (int i = 0; i < n; i++) {
        m[i][i] += 1.0f;
    }
}

// Symmetric and indefinite but far from singular: the sign of the diagonal alternates.
void MakeIndefinite(vxMatX& m, int n, int seed) {
    vxMatX r;
    r.Random(n, n, seed, -0.2f, 0.2f);
    // Float addition commutes, so the sum is symmetric to the bit. Its elements stay within 0.4 of
    // zero, which leaves the sign of the diagonal to the 3 added below.
    m = r + Transposed(r);
    for (int i = 0; i < n; i++) {
        m[i][i] += (i & 1) ? -3.0f : 3.0f;
    }
}

// |A x - b| in the largest element, in double precision.
float Residual(const vxMatX& a, const vxVecX& x, const vxVecX& b) {
    double worst = 0.0;
    for (int i = 0; i < a.GetNumRows(); i++) {
        // Starting from -b[i] makes s the signed residual of row i once the products are added.
        // Doubles keep the rounding of the check itself well under the float error it measures.
        double s = -b[i];
        for (int j = 0; j < a.GetNumColumns(); j++) {
            s += static_cast<double>(a[i][j]) * x[j];
        }
        worst = std::fmax(worst, std::fabs(s));
    }
    return static_cast<float>(worst);
}

// The lower triangle (with the diagonal) of a factor, the upper part cleared.
vxMatX LowerOf(const vxMatX& m) {
    vxMatX l;
    // The clearing works in place, so it is done on a copy and the caller's factor keeps its upper
    // triangle for later checks.
    l = m;
    l.ClearUpperTriangle();
    return l;
}

// Compares bits, so even a zero that changed sign counts as a write. The tests use it to show that
// a factorisation or update left everything above the diagonal alone.
bool StrictUpperEqual(const vxMatX& a, const vxMatX& b) {
    for (int i = 0; i < a.GetNumRows(); i++) {
        for (int j = i + 1; j < a.GetNumColumns(); j++) {
            if (memcmp(&a[i][j], &b[i][j], sizeof(float)) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// QR

TEST(MatXQR, FactorRebuildsAndSolvesAtSeveralSizes) {
    for (int n : SIZES) {
        SCOPED_TRACE(n);
        vxMatX a, packed, Q, R, product;
        MakeGeneral(a, n, 3 + n);
        // QR_Factor overwrites its matrix, so a stays behind as the reference for every check
        // below.
        packed = a;
        vxVecX c(n), d(n);
        // Stops the test on failure, because everything after it reads packed, c and d as a
        // complete factorisation.
        ASSERT_TRUE(packed.QR_Factor(c, d));

        packed.QR_UnpackFactors(Q, R, c, d);
        EXPECT_LT(MaxDifference(Product(Q, R), a), 1e-5f * n);
        EXPECT_LT(MaxIdentityDifference(Product(Transposed(Q), Q)), 1e-5f * n);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < i; j++) {
                // Exact zeros are expected: unpacking has to clear the part below the diagonal,
                // not leave rounding residue or packed data there.
                EXPECT_EQ(R[i][j], 0.0f);
            }
        }
        // The product gets its size before the call here, whereas the Cholesky and LDL^T versions
        // further down are handed an empty matrix.
        product.SetSize(n, n);
        packed.QR_MultiplyFactors(product, c, d);
        EXPECT_LT(MaxDifference(product, a), 1e-5f * n);

        vxVecX b, x(n), y(n);
        b.Random(n, 9, -1.0f, 1.0f);
        packed.QR_Solve(x, b, c, d);
        EXPECT_LT(Residual(a, x, b), 1e-5f * n);
        // The second form of the solve works on the unpacked factors: it is called on Q, takes R
        // as an argument and needs neither c nor d.
        Q.QR_Solve(y, b, R);
        EXPECT_LT(Residual(a, y, b), 1e-5f * n);

        vxMatX inv;
        // inv goes in without a size, so the call has to set it to n x n.
        packed.QR_Inverse(inv, c, d);
        EXPECT_EQ(inv.GetNumRows(), n);
        EXPECT_LT(MaxIdentityDifference(Product(inv, a)), 1e-4f);
    }
}

TEST(MatXQR, FactorEdgeCases) {
    // Four elements cover the largest matrix below. The 1 x 1 and 3 x 3 cases use only the front
    // of the same vectors.
    vxVecX c(4), d(4);
    vxMatX m(1, 1);
    m[0][0] = 5.0f;
    EXPECT_TRUE(m.QR_Factor(c, d));
    // With nothing below the diagonal there is no reflection, so d holds the element itself, sign
    // included.
    EXPECT_EQ(d[0], 5.0f);
    m[0][0] = 0.0f;
    EXPECT_FALSE(m.QR_Factor(c, d));

    // A zero first column is marked and reported; the others are still factorised.
    MakeGeneral(m, 3, 1);
    for (int i = 0; i < 3; i++) {
        m[i][0] = 0.0f;
    }
    // The 7 is a marker: the zeros expected below can only be there if the factorisation wrote
    // them.
    c[0] = d[0] = 7.0f;
    EXPECT_FALSE(m.QR_Factor(c, d));
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(d[0], 0.0f);

    m.Identity(4, 4);
    EXPECT_TRUE(m.QR_Factor(c, d));
    // The last column has nothing below its diagonal and is not reflected, so the loop stops at 3
    // and d[3] is checked on its own as plus 1.
    for (int k = 0; k < 3; k++) {
        // d stores the diagonal of R, which is minus sigma for a reflected column. An identity
        // column has length 1, so sigma is 1, d[k] is -1 and c[k] is 1 * (1 + 1) = 2.
        const float sigma = -d[k];
        EXPECT_NEAR(sigma, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(c[k], sigma * (1.0f + sigma));
    }
    EXPECT_EQ(d[3], 1.0f);
}

TEST(MatXQR, UnpackWithoutReflectionsGivesTheTriangle) {
    vxMatX a, Q, R;
    MakeGeneral(a, 4, 2);
    vxVecX c(4), d(4);
    // A zero in c marks a column without a reflection, as in the zero-column case above, so Q has
    // to come out as the exact identity.
    c.Zero();
    for (int i = 0; i < 4; i++) {
        // Values of 10 to 13 lie well above the diagonal of a, which stays under 3.4, so R can
        // only match if its diagonal is taken from d.
        d[i] = 10.0f + i;
    }
    a.QR_UnpackFactors(Q, R, c, d);
    EXPECT_EQ(MaxIdentityDifference(Q), 0.0f);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // Above the diagonal R copies a, on it d, and below it zero, although a holds nonzero
            // values there.
            const float expected = (j > i) ? a[i][j] : (i == j ? d[i] : 0.0f);
            EXPECT_EQ(R[i][j], expected);
        }
    }
}

// Factors of a, unpacked.
static void QRFactorsOf(const vxMatX& a, vxMatX& Q, vxMatX& R) {
    vxMatX packed;
    packed = a;
    // c and d can go out of scope here because the unpacked Q and R carry the whole factorisation.
    vxVecX c(a.GetNumRows()), d(a.GetNumRows());
    packed.QR_Factor(c, d);
    packed.QR_UnpackFactors(Q, R, c, d);
}

// Q * R reproduces the changed matrix, Q stays orthogonal and R triangular.
static void ExpectQRFactorsOf(const vxMatX& Q, const vxMatX& R, const vxMatX& target, float tolerance) {
    // The factors are not compared directly: negating a column of Q and the matching row of R
    // gives the same product, so an updated pair may differ from a fresh one and still be right.
    EXPECT_LT(MaxDifference(Product(Q, R), target), tolerance);
    EXPECT_LT(MaxIdentityDifference(Product(Transposed(Q), Q)), tolerance);
    for (int i = 0; i < R.GetNumRows(); i++) {
        for (int j = 0; j < i; j++) {
            // An updated R is held to a tolerance, unlike a freshly unpacked one, whose lower part
            // must be exactly zero.
            EXPECT_NEAR(R[i][j], 0.0f, tolerance);
        }
    }
}

TEST(MatXQR, UpdatesMatchTheChangedMatrix) {
    for (int n : {2, 6, 12}) {
        SCOPED_TRACE(n);
        vxMatX a, Q, R, target;
        MakeGeneral(a, n, 7);
        vxVecX v, w;
        v.Random(n, 1, -0.5f, 0.5f);
        w.Random(n, 2, -0.5f, 0.5f);

        // Updates change both Q and R in place, so the pair is rebuilt from a before each one and
        // errors do not carry over from update to update.
        QRFactorsOf(a, Q, R);
        EXPECT_TRUE(Q.QR_UpdateRankOne(R, v, w, 0.5f));
        target = a;
        target.Update_RankOne(v, w, 0.5f);
        ExpectQRFactorsOf(Q, R, target, 1e-4f);

        // Every index is tried, so the first, the last and the inner rows are all covered.
        for (int r = 0; r < n; r++) {
            SCOPED_TRACE(r);
            QRFactorsOf(a, Q, R);
            EXPECT_TRUE(Q.QR_UpdateRowColumn(R, v, w, r));
            target = a;
            target.Update_RowColumn(v, w, r);
            ExpectQRFactorsOf(Q, R, target, 1e-4f);

            QRFactorsOf(a, Q, R);
            // Q and R no longer show the elements of a, so the caller supplies what is being
            // removed: column r first, then row r, both from the original matrix.
            EXPECT_TRUE(Q.QR_UpdateDecrement(R, ColumnOf(a, r), RowOf(a, r), r));
            target = a;
            target.RemoveRowColumn(r);
            ExpectQRFactorsOf(Q, R, target, 1e-4f);
        }

        // The new corner is v[n] + w[n].
        vxVecX v1, w1;
        v1.Random(n + 1, 3, -0.5f, 0.5f);
        w1.Random(n + 1, 4, -0.5f, 0.5f);
        // A corner of 5 is large against the other new elements, which stay within 0.5 of zero.
        v1[n] = 4.0f;
        w1[n] = 1.0f;
        QRFactorsOf(a, Q, R);
        EXPECT_TRUE(Q.QR_UpdateIncrement(R, v1, w1));
        target = a;
        target.Update_Increment(v1, w1);
        // Written out as 4 + 1, so the target does not depend on how Update_Increment fills the
        // corner.
        target[n][n] = 5.0f;
        ExpectQRFactorsOf(Q, R, target, 1e-4f);
    }
}

TEST(MatXQR, RankOneWithZeroAlphaChangesNothing) {
    vxMatX a, Q, R, Q0, R0;
    MakeGeneral(a, 5, 4);
    QRFactorsOf(a, Q, R);
    Q0 = Q;
    R0 = R;
    vxVecX v, w;
    v.Random(5, 1);
    w.Random(5, 2);
    EXPECT_TRUE(Q.QR_UpdateRankOne(R, v, w, 0.0f));
    // Exact equality, not a tolerance: a zero alpha must not send the factors through any
    // rounding.
    EXPECT_TRUE(Q == Q0);
    EXPECT_TRUE(R == R0);
}

// Cholesky

TEST(MatXCholesky, FactorRebuildsSolvesAndInvertsAtSeveralSizes) {
    for (int n : {1, 2, 6, 12, 32, 64}) {
        SCOPED_TRACE(n);
        vxMatX a, f, product, inv;
        // The size also serves as the seed, so each n gets its own random matrix.
        MakeSPD(a, n, n);
        f = a;
        ASSERT_TRUE(f.Cholesky_Factor());
        EXPECT_TRUE(StrictUpperEqual(f, a));

        // The strict upper triangle of f still holds a, so it has to be cleared before L * L^T is
        // formed.
        const vxMatX L = LowerOf(f);
        EXPECT_LT(MaxDifference(Product(L, Transposed(L)), a), 2e-6f * n);
        f.Cholesky_MultiplyFactors(product);
        EXPECT_LT(MaxDifference(product, a), 2e-6f * n);

        vxVecX b, x(n);
        b.Random(n, 5, -1.0f, 1.0f);
        f.Cholesky_Solve(x, b);
        EXPECT_LT(Residual(a, x, b), 1e-5f * n);
        f.Cholesky_Inverse(inv);
        EXPECT_LT(MaxIdentityDifference(Product(inv, a)), 1e-4f);
    }
}

TEST(MatXCholesky, FactorEdgeCases) {
    vxMatX m(1, 1);
    m[0][0] = 4.0f;
    EXPECT_TRUE(m.Cholesky_Factor());
    // The diagonal of the factor holds the square root of the pivot. That is why zero and negative
    // values are both refused below.
    EXPECT_FLOAT_EQ(m[0][0], 2.0f);
    for (float bad : {0.0f, -1.0f}) {
        m[0][0] = bad;
        EXPECT_FALSE(m.Cholesky_Factor());
    }

    // Singular at the second pivot: the first row is factorised, the second has its element
    // before the diagonal, the rows below are untouched.
    const float rows[16] = {4, 2, 1, 3, 2, 1, 5, 6, 1, 5, 9, 7, 3, 6, 7, 9};
    vxMatX singular(4, 4), before;
    memcpy(singular.ToFloatPtr(), rows, sizeof(rows));
    before = singular;
    // The first pivot is sqrt(4) = 2 and the element below it becomes 2 / 2 = 1. The second pivot
    // is then 1 - 1 * 1 = 0, so the factorisation stops and singular[1][1] keeps its input 1.
    EXPECT_FALSE(singular.Cholesky_Factor());
    EXPECT_EQ(singular[0][0], 2.0f);
    EXPECT_EQ(singular[1][0], 1.0f);
    EXPECT_EQ(singular[1][1], 1.0f);
    for (int i = 2; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(singular[i][j], before[i][j]);
        }
    }
    EXPECT_TRUE(StrictUpperEqual(singular, before));
}

TEST(MatXCholesky, SymmetricPositiveDefiniteTestKeepsTheMatrix) {
    vxMatX a, copy;
    MakeSPD(a, 5, 2);
    copy = a;
    // An epsilon of zero asks for exact symmetry. The comparison after it shows that the test does
    // not factorise the caller's matrix in place.
    EXPECT_TRUE(a.IsSymmetricPositiveDefinite(0.0f));
    EXPECT_TRUE(a == copy);

    // A pair that differs by exactly epsilon passes, by more fails.
    a[3][1] = 0.5f;
    a[1][3] = 0.75f;
    EXPECT_TRUE(a.IsSymmetricPositiveDefinite(0.25f));
    EXPECT_FALSE(a.IsSymmetricPositiveDefinite(0.24f));

    vxMatX indefinite;
    MakeIndefinite(indefinite, 4, 1);
    // This matrix is exactly symmetric, so the refusal comes from its negative diagonal elements
    // and not from the symmetry check.
    EXPECT_FALSE(indefinite.IsSymmetricPositiveDefinite(1e-6f));
    vxMatX wide(2, 3);
    wide.Zero();
    // A matrix that is not square gets a plain false.
    EXPECT_FALSE(wide.IsSymmetricPositiveDefinite(1.0f));
}

// LDL^T

TEST(MatXLDLT, FactorRebuildsSolvesAndInvertsAtSeveralSizes) {
    for (int n : {1, 2, 6, 12, 32, 64}) {
        SCOPED_TRACE(n);
        // LDL^T takes no square roots, so the indefinite matrices with negative pivots have to
        // pass the same checks as the definite ones.
        for (bool definite : {true, false}) {
            vxMatX a, f, product, L, D, inv;
            if (definite) {
                MakeSPD(a, n, n);
            } else {
                MakeIndefinite(a, n, n);
            }
            f = a;
            ASSERT_TRUE(f.LDLT_Factor());
            EXPECT_TRUE(StrictUpperEqual(f, a));

            f.LDLT_MultiplyFactors(product);
            EXPECT_LT(MaxDifference(product, a), 2e-6f * n);
            f.LDLT_UnpackFactors(L, D);
            EXPECT_LT(MaxDifference(Product(Product(L, D), Transposed(L)), a), 2e-6f * n);
            for (int i = 0; i < n; i++) {
                // The unit diagonal of L is implied and not stored. The packed diagonal holds D
                // instead, which is why both comparisons can be exact.
                EXPECT_EQ(L[i][i], 1.0f);
                EXPECT_EQ(D[i][i], f[i][i]);
            }

            vxVecX b, x(n);
            b.Random(n, 5, -1.0f, 1.0f);
            f.LDLT_Solve(x, b);
            EXPECT_LT(Residual(a, x, b), 1e-5f * n);
            f.LDLT_Inverse(inv);
            EXPECT_LT(MaxIdentityDifference(Product(inv, a)), 1e-4f);
        }
    }
}

TEST(MatXLDLT, FactorEdgeCases) {
    vxMatX m(1, 1);
    m[0][0] = -3.0f;
    // A negative pivot is accepted here, where Cholesky would refuse it. Only zero fails, since
    // the rows below would be divided by it.
    EXPECT_TRUE(m.LDLT_Factor());
    EXPECT_EQ(m[0][0], -3.0f);
    m[0][0] = 0.0f;
    EXPECT_FALSE(m.LDLT_Factor());

    // No pivoting: a zero leading element fails even for a non-singular matrix.
    vxMatX swap(2, 2);
    swap[0][0] = 0.0f;
    swap[0][1] = 1.0f;
    swap[1][0] = 1.0f;
    swap[1][1] = 0.0f;
    EXPECT_FALSE(swap.LDLT_Factor());

    // A zero second pivot keeps its input value.
    vxMatX singular(2, 2);
    singular[0][0] = 1.0f;
    singular[0][1] = 2.0f;
    singular[1][0] = 2.0f;
    singular[1][1] = 4.0f;
    // The second pivot is 4 - 2 * 2 / 1 = 0. The element before it is 2 both as input and as the
    // multiplier 2 / 1.
    EXPECT_FALSE(singular.LDLT_Factor());
    EXPECT_EQ(singular[1][1], 4.0f);
    EXPECT_EQ(singular[1][0], 2.0f);
}

// Tridiagonal

TEST(MatXTriDiagonal, ClearTrianglesKeepsTheThreeDiagonals) {
    vxMatX m, copy;
    // At these sizes every element lies on one of the three diagonals, so nothing may be cleared.
    for (int n : {1, 2}) {
        m.Random(n, n, 3);
        copy = m;
        m.TriDiagonal_ClearTriangles();
        EXPECT_TRUE(m == copy);
    }
    m.Random(4, 4, 3);
    copy = m;
    m.TriDiagonal_ClearTriangles();
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(m[i][j], std::abs(i - j) <= 1 ? copy[i][j] : 0.0f);
        }
    }
}

TEST(MatXTriDiagonal, SolveAndInverseMatchTheDenseMatrix) {
    for (int n : {1, 3, 12}) {
        SCOPED_TRACE(n);
        vxMatX a, inv;
        MakeGeneral(a, n, 8);
        // The solver works on the three diagonals only, so the rest is cleared to make the dense
        // residual and product describe the same matrix.
        a.TriDiagonal_ClearTriangles();
        vxVecX b, x(n);
        b.Random(n, 1, -1.0f, 1.0f);
        ASSERT_TRUE(a.TriDiagonal_Solve(x, b));
        // The residual and the inverse both read a again, so the solve has to leave the matrix as
        // it was.
        EXPECT_LT(Residual(a, x, b), 1e-5f);
        ASSERT_TRUE(a.TriDiagonal_Inverse(inv));
        EXPECT_LT(MaxIdentityDifference(Product(inv, a)), 1e-5f);
    }
}

TEST(MatXTriDiagonal, ZeroPivotFailsTheSolveAndTheInverse) {
    vxMatX a;
    MakeGeneral(a, 4, 2);
    a.TriDiagonal_ClearTriangles();
    vxVecX b, x(4);
    b.Random(4, 1);
    x.Zero();
    // A marker: the solve has to notice the zero first pivot before it writes to x.
    x[0] = 9.0f;
    a[0][0] = 0.0f;
    EXPECT_FALSE(a.TriDiagonal_Solve(x, b));
    EXPECT_EQ(x[0], 9.0f);

    // A zero pivot further down: the inverse reports it and holds zeros, not a half-made
    // inverse.
    MakeGeneral(a, 4, 2);
    a.TriDiagonal_ClearTriangles();
    // The first two rows start with the same pair (1, 2), so eliminating the first leaves 2 - 1 *
    // 2 = 0 as the second pivot, while the first pivot is a valid 1.
    a[0][0] = 1.0f;
    a[0][1] = 2.0f;
    a[1][0] = 1.0f;
    a[1][1] = 2.0f;
    vxMatX inv;
    // Random contents beforehand mean that the zeros checked below must have been written by the
    // failing call.
    inv.Random(4, 4, 5);
    EXPECT_FALSE(a.TriDiagonal_Solve(x, b));
    EXPECT_FALSE(a.TriDiagonal_Inverse(inv));
    // The size is asserted first because the loop below reads 16 floats straight from the storage.
    ASSERT_EQ(inv.GetNumRows(), 4);
    ASSERT_EQ(inv.GetNumColumns(), 4);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(inv.ToFloatPtr()[i], 0.0f);
    }
}

// Updates of the Cholesky and LDL^T factors, against factorising the changed matrix.

namespace {

// The parameter of the update suite: it decides which of the two parallel sets of methods a test
// calls.
enum class Factor { Cholesky, LDLT };

// Serves both the printed parameter and the suffix of the test names, so the text must stay unique
// for each kind and contain only characters googletest accepts in a name.
const char* FactorName(Factor kind) { return kind == Factor::Cholesky ? "Cholesky" : "LDLT"; }

// Names the parameter in test listings.
void PrintTo(Factor kind, std::ostream* os) { *os << FactorName(kind); }

bool FactorIn(vxMatX& m, Factor kind) { return kind == Factor::Cholesky ? m.Cholesky_Factor() : m.LDLT_Factor(); }

// The factor of a from scratch, its upper triangle cleared.
vxMatX FreshFactor(const vxMatX& a, Factor kind) {
    vxMatX f;
    f = a;
    // A refusal is recorded as a failure of the calling test but does not stop it, and the partial
    // factor is still returned.
    EXPECT_TRUE(FactorIn(f, kind));
    f.ClearUpperTriangle();
    return f;
}

void ExpectSameFactor(const vxMatX& updated, const vxMatX& target, Factor kind, float tolerance) {
    // Both factor forms are unique for a positive definite matrix, given a positive diagonal or a
    // unit L, so elements can be compared directly. Only the lower triangles count, because an
    // updated factor may hold anything above the diagonal.
    EXPECT_LT(MaxDifference(LowerOf(updated), FreshFactor(target, kind)), tolerance);
}

class MatXFactorUpdate : public testing::TestWithParam<Factor> {};

}  // namespace

TEST_P(MatXFactorUpdate, RankOneMatchesRefactoring) {
    const Factor kind = GetParam();
    for (int n : {1, 6, 12}) {
        SCOPED_TRACE(n);
        vxMatX a, f, target;
        MakeSPD(a, n, 11);
        vxVecX v;
        v.Random(n, 3, -1.0f, 1.0f);
        // One positive and one negative alpha, so outer products are both added to and taken from
        // the matrix.
        for (float alpha : {1.0f, -0.2f}) {
            f = a;
            FactorIn(f, kind);
            const bool ok =
                (kind == Factor::Cholesky) ? f.Cholesky_UpdateRankOne(v, alpha, 0) : f.LDLT_UpdateRankOne(v, alpha, 0);
            EXPECT_TRUE(ok);
            // The update has to respect the upper triangle just as the factorisation does.
            EXPECT_TRUE(StrictUpperEqual(f, a));
            target = a;
            target.Update_RankOneSymmetric(v, alpha);
            ExpectSameFactor(f, target, kind, 1e-4f);
        }

        // With v zero before the offset, the rows above it keep their factor.
        const int offset = n / 2;
        vxVecX tail;
        tail = v;
        for (int i = 0; i < offset; i++) {
            tail[i] = 0.0f;
        }
        f = a;
        FactorIn(f, kind);
        // The call gets the full v, not tail: the elements before the offset must be ignored. For
        // n = 6 the offset is 3, and the result has to match a target built with v[0] to v[2] set
        // to zero.
        EXPECT_TRUE(kind == Factor::Cholesky ? f.Cholesky_UpdateRankOne(v, 1.0f, offset)
                                             : f.LDLT_UpdateRankOne(v, 1.0f, offset));
        target = a;
        target.Update_RankOneSymmetric(tail, 1.0f);
        ExpectSameFactor(f, target, kind, 1e-4f);
    }
}

TEST_P(MatXFactorUpdate, RankOneEdgeCases) {
    const Factor kind = GetParam();
    vxMatX a, f, before;
    MakeSPD(a, 5, 2);
    f = a;
    FactorIn(f, kind);
    before = f;
    vxVecX v;
    v.Random(5, 1);
    auto update = [&](float alpha, int offset) {
        return kind == Factor::Cholesky ? f.Cholesky_UpdateRankOne(v, alpha, offset)
                                        : f.LDLT_UpdateRankOne(v, alpha, offset);
    };
    EXPECT_TRUE(update(0.0f, 0));
    // A zero alpha may still run the arithmetic, so the factor is allowed a small rounding
    // difference.
    EXPECT_LT(MaxDifference(f, before), 1e-6f);
    f = before;
    // An offset equal to the size leaves no rows to update, so this time the factor must be
    // exactly unchanged.
    EXPECT_TRUE(update(1.0f, 5));
    EXPECT_TRUE(f == before);

    // A downdate that leaves the matrix indefinite: Cholesky fails at a non-positive pivot.
    if (kind == Factor::Cholesky) {
        f = before;
        EXPECT_FALSE(update(-1000.0f, 0));
    }
}

TEST_P(MatXFactorUpdate, RowColumnMatchesRefactoringForEveryRow) {
    const Factor kind = GetParam();
    for (int n : {1, 2, 6, 12}) {
        SCOPED_TRACE(n);
        vxMatX a, f, target;
        MakeSPD(a, n, 5);
        for (int r = 0; r < n; r++) {
            SCOPED_TRACE(r);
            vxVecX v;
            // The seed follows r, so each row is changed by a different vector.
            v.Random(n, r + 1, -0.3f, 0.3f);
            f = a;
            FactorIn(f, kind);
            // The update reads only the lower triangle of the factor.
            for (int i = 0; i < n; i++) {
                for (int j = i + 1; j < n; j++) {
                    // A value this large would push the result far outside the tolerance if it
                    // entered the arithmetic.
                    f[i][j] = 1e6f;
                }
            }
            const bool ok =
                (kind == Factor::Cholesky) ? f.Cholesky_UpdateRowColumn(v, r) : f.LDLT_UpdateRowColumn(v, r);
            EXPECT_TRUE(ok);
            target = a;
            target.Update_RowColumnSymmetric(v, r);
            ExpectSameFactor(f, target, kind, 1e-4f);
        }
    }
}

TEST_P(MatXFactorUpdate, OneByOneRowColumn) {
    const Factor kind = GetParam();
    vxMatX f(1, 1);
    vxVecX v(1);
    if (kind == Factor::Cholesky) {
        f[0][0] = 3.0f;
        v[0] = 7.0f;
        EXPECT_TRUE(f.Cholesky_UpdateRowColumn(v, 0));
        // The factor 3 stands for the matrix (9), and 9 + 7 = 16 has the root 4. The diagonal
        // element of v is therefore added once, not twice.
        EXPECT_FLOAT_EQ(f[0][0], 4.0f);
        v[0] = -16.0f;
        // 4 * 4 - 16 = 0, which Cholesky refuses as a pivot.
        EXPECT_FALSE(f.Cholesky_UpdateRowColumn(v, 0));
    } else {
        f[0][0] = 2.0f;
        v[0] = -2.0f;
        // 2 - 2 = 0 is stored and reported as success, unlike the Cholesky case above and unlike
        // LDLT_Factor, which returns false for a zero 1 x 1 matrix.
        EXPECT_TRUE(f.LDLT_UpdateRowColumn(v, 0));
        EXPECT_EQ(f[0][0], 0.0f);
    }
}

TEST_P(MatXFactorUpdate, IncrementMatchesRefactoring) {
    const Factor kind = GetParam();
    // Size 0 covers growing an empty factor into a 1 x 1 one.
    for (int n : {0, 1, 6, 12}) {
        SCOPED_TRACE(n);
        vxMatX big, a, f;
        MakeSPD(big, n + 1, 9);
        a = big;
        // Shrinking has to keep the leading n x n block, which is positive definite because the
        // larger matrix is.
        a.ChangeSize(n, n);
        f = a;
        FactorIn(f, kind);
        // The row has n + 1 elements, the last being the new diagonal element.
        const vxVecX v = RowOf(big, n);
        const bool ok = (kind == Factor::Cholesky) ? f.Cholesky_UpdateIncrement(v) : f.LDLT_UpdateIncrement(v);
        EXPECT_TRUE(ok);
        ASSERT_EQ(f.GetNumRows(), n + 1);
        ExpectSameFactor(f, big, kind, 1e-4f);
        // The new column above the diagonal holds the matrix, as the rest of the upper triangle.
        EXPECT_TRUE(StrictUpperEqual(f, big));
    }
}

TEST_P(MatXFactorUpdate, IncrementWithZeroNewPivotFails) {
    const Factor kind = GetParam();
    vxMatX f(1, 1);
    f[0][0] = (kind == Factor::Cholesky) ? 2.0f : 4.0f;  // the factor of (4) either way
    vxVecX v(2);
    v[0] = 2.0f;
    v[1] = 1.0f;  // 1 - 2 * 2 / 4 = 0
    const bool ok = (kind == Factor::Cholesky) ? f.Cholesky_UpdateIncrement(v) : f.LDLT_UpdateIncrement(v);
    EXPECT_FALSE(ok);
    // A failed increment still leaves the matrix grown, so a caller cannot take the old size as
    // the sign of failure.
    EXPECT_EQ(f.GetNumRows(), 2);
    // The new row is in place by the time the pivot fails: Cholesky stores 2 / 2 = 1, LDL^T stores
    // 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(f[1][0], kind == Factor::Cholesky ? 1.0f : 0.5f);
}

TEST_P(MatXFactorUpdate, DecrementMatchesRefactoringForEveryRow) {
    const Factor kind = GetParam();
    // Starting at 2 leaves at least a 1 x 1 factor after the removal.
    for (int n : {2, 6, 12}) {
        SCOPED_TRACE(n);
        vxMatX a, f, target;
        MakeSPD(a, n, 4);
        for (int r = 0; r < n; r++) {
            SCOPED_TRACE(r);
            f = a;
            FactorIn(f, kind);
            // The vector must be row r of the matrix itself, not of its factor, since the update
            // uses it to cancel that row and column.
            const vxVecX v = RowOf(a, r);
            const bool ok =
                (kind == Factor::Cholesky) ? f.Cholesky_UpdateDecrement(v, r) : f.LDLT_UpdateDecrement(v, r);
            EXPECT_TRUE(ok);
            ASSERT_EQ(f.GetNumRows(), n - 1);
            target = a;
            target.RemoveRowColumn(r);
            ExpectSameFactor(f, target, kind, 1e-4f);
        }
    }
}

TEST(MatXCholeskyUpdate, FailedDecrementKeepsTheSize) {
    vxMatX a, f;
    MakeSPD(a, 4, 1);
    f = a;
    f.Cholesky_Factor();
    // Not row 1 of A: the unit row and column it should leave become indefinite.
    vxVecX v = RowOf(a, 1);
    // The diagonal element that should end as 1 becomes a11 - (a11 + 2) + 1 = -1, which no
    // Cholesky factor can represent.
    v[1] += 2.0f;
    EXPECT_FALSE(f.Cholesky_UpdateDecrement(v, 1));
    // Unlike a failed increment, which keeps its new size, a failed decrement removes nothing.
    EXPECT_EQ(f.GetNumRows(), 4);
}

// Runs every TEST_P above once for each kind. Without this the parametrised tests would have no
// instances.
INSTANTIATE_TEST_SUITE_P(MatXUpdates, MatXFactorUpdate, testing::Values(Factor::Cholesky, Factor::LDLT),
                         [](const testing::TestParamInfo<Factor>& info) {
                             // Replaces the default numeric suffix, so a test name ends in
                             // /Cholesky or /LDLT instead of /0 or /1.
                             return std::string(FactorName(info.param));
                         });
