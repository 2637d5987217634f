// The variable-size matrix library checked against itself: every inverse, factorisation,
// update and eigen solver on one 6 x 6 symmetric positive definite matrix, each result
// compared with the same result reached another way. A failed check is a warning.
#include <cmath>

#include "core/lib/Lib.h"
#include "core/math/MatX.h"
#include "core/simd/Simd.h"

namespace {

// The checks of one run: reports the failures and counts them.
class vxMatXTestRun {
public:
    // Goes up once for each failed Compare or IsIdentity, as both stop at the first bad element.
    int failures = 0;

    // Element by element in storage order; a difference above tol or not a number fails.
    void Compare(const vxMatX& x, const vxMatX& y, float tol, const char* message) {
        const int count = x.GetNumRows() * x.GetNumColumns();
        const float* a = x.ToFloatPtr();
        const float* b = y.ToFloatPtr();
        for (int i = 0; i < count; i++) {
            // Written as the negation of <= because a comparison with a not-a-number value is
            // false; a plain > tol would let one pass.
            if (!(std::fabs(a[i] - b[i]) <= tol)) {
                Fail(message);
                return;
            }
        }
    }

    void IsIdentity(const vxMatX& x, float tol, const char* message) {
        for (int i = 0; i < x.GetNumRows(); i++) {
            for (int j = 0; j < x.GetNumColumns(); j++) {
                const float target = (i == j) ? 1.0f : 0.0f;
                if (!(std::fabs(x[i][j] - target) <= tol)) {
                    Fail(message);
                    return;
                }
            }
        }
    }

private:
    void Fail(const char* message) {
        vxLib::Warning("%s", message);
        failures++;
    }
};

// The increment checks grow the matrix to SIZE + 1, so index arrays and the c and d of the QR
// checks need one more element there.
const int SIZE = 6;

void CopyColumn(const vxMatX& m, int c, vxVecX& v) {
    // The size is set on each call because callers reuse v, which may still have SIZE + 1 elements
    // from an increment check.
    v.SetSize(m.GetNumRows());
    for (int i = 0; i < m.GetNumRows(); i++) {
        v[i] = m[i][c];
    }
}

void CopyRow(const vxMatX& m, int r, vxVecX& v) {
    v.SetSize(m.GetNumColumns());
    for (int j = 0; j < m.GetNumColumns(); j++) {
        v[j] = m[r][j];
    }
}

void ClearLowerTriangle(vxMatX& m) {
    for (int i = 1; i < m.GetNumRows(); i++) {
        for (int j = 0; j < i && j < m.GetNumColumns(); j++) {
            m[i][j] = 0.0f;
        }
    }
}

// v and w of the row-column checks: w has no element at r, which the column change covers.
void RowColumnVectors(int r, vxVecX& v, vxVecX& w) {
    v.Random(SIZE, 1);
    w.Random(SIZE, 2);
    w[r] = 0.0f;
}

// The increment vectors: a new last column and row with one non-zero element, the first
// values of the seeds 1 and 2.
void IncrementVectors(vxVecX& v, vxVecX& w) {
    // The new corner, the last element of both, is 0. The grown matrix still has an inverse: its
    // determinant is that of A times -v[0] * w[0] * (A^-1)[0][0]. With v[0] about 0.108, w[0]
    // about 0.216 and A positive definite, that factor is not 0.
    v.Zero(SIZE + 1);
    w.Zero(SIZE + 1);
    v[0] = 3534.0f / 32768.0f;
    w[0] = 7067.0f / 32768.0f;
}

// m rebuilt from its LU factors with the rows in their unpermuted order.
void LUProduct(vxMatX& m, const int* index) {
    // Products are compared instead of factors because an updated factorisation and a fresh one
    // may order the rows differently, while both must rebuild the same matrix.
    vxMatX product;
    m.LU_MultiplyFactors(product, index);
    m = product;
}

void QRFactors(const vxMatX& m, vxVecX& c, vxVecX& d, vxMatX& Q, vxMatX& R) {
    // QR_Factor packs the reflections into the matrix it works on, so it gets a copy. c and d need
    // at least as many elements as m has rows; longer ones do as well, since the count comes from
    // the matrix.
    vxMatX packed;
    packed = m;
    packed.QR_Factor(c, d);
    packed.QR_UnpackFactors(Q, R, c, d);
}

// A * V against V * diag(lambda) for the eigenvectors in m1 of the matrix m3.
void CompareEigen(vxMatXTestRun& run, const vxMatX& m3, vxMatX& m1, const vxVecX& lambda, const char* message) {
    vxMatX m2(SIZE, SIZE);
    // m3 is symmetric, so multiplying by its transpose gives A * V. This must come before the
    // loop, which turns m1 into V * diag(lambda) by scaling column j with lambda[j].
    simdProcessor->MatX_TransMultiplyMatX(m2, m3, m1);
    for (int i = 0; i < SIZE; i++) {
        for (int j = 0; j < SIZE; j++) {
            m1[i][j] *= lambda[j];
        }
    }
    run.Compare(m1, m2, 1e-4f, message);
}

void TestInverses(vxMatXTestRun& run, const vxMatX& A) {
    vxMatX m1, m2;
    vxVecX v, w;

    m1 = A;
    m1.ClearUpperTriangle();
    m2 = m1;
    m2.InverseSelf();
    m1.LowerTriangularInverse();
    run.Compare(m1, m2, 1e-4f, "vxMatX::LowerTriangularInverse failed");

    m1 = A;
    ClearLowerTriangle(m1);
    m2 = m1;
    m2.InverseSelf();
    m1.UpperTriangularInverse();
    run.Compare(m1, m2, 1e-4f, "vxMatX::UpperTriangularInverse failed");

    m1 = A;
    m1.Inverse_GaussJordan();
    m1 *= A;
    run.IsIdentity(m1, 1e-4f, "vxMatX::Inverse_GaussJordan failed");

    m1 = A;
    m2 = A;
    w.Random(SIZE, 1);
    v.Random(SIZE, 2);
    // The update checks share this pattern: m1 is inverted first and the inverse updated, m2 is
    // changed first and inverted from scratch, and both routes must give the same matrix.
    m1.Inverse_GaussJordan();
    m2.Update_RankOne(v, w, 1.0f);
    m2.Inverse_GaussJordan();
    m1.Inverse_UpdateRankOne(v, w, 1.0f);
    run.Compare(m1, m2, 1e-4f, "vxMatX::Inverse_UpdateRankOne failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        RowColumnVectors(r, v, w);
        m1.Inverse_GaussJordan();
        m2.Update_RowColumn(v, w, r);
        m2.Inverse_GaussJordan();
        m1.Inverse_UpdateRowColumn(v, w, r);
        run.Compare(m1, m2, 1e-3f, "vxMatX::Inverse_UpdateRowColumn failed");
    }

    m1 = A;
    m2 = A;
    IncrementVectors(v, w);
    m1.Inverse_GaussJordan();
    m2.Update_Increment(v, w);
    m2.Inverse_GaussJordan();
    m1.Inverse_UpdateIncrement(v, w);
    run.Compare(m1, m2, 1e-4f, "vxMatX::Inverse_UpdateIncrement failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        // The row and column to be removed are copied from A, since m1 holds the inverse by the
        // time the decrement needs them.
        CopyColumn(A, r, v);
        CopyRow(A, r, w);
        m1.Inverse_GaussJordan();
        m2.RemoveRowColumn(r);
        m2.Inverse_GaussJordan();
        m1.Inverse_UpdateDecrement(v, w, r);
        run.Compare(m1, m2, 1e-3f, "vxMatX::Inverse_UpdateDecrement failed");
    }
}

void TestLU(vxMatXTestRun& run, const vxMatX& A) {
    vxMatX m1, m2, m3;
    vxVecX v, w, u;
    int index1[SIZE + 1];
    int index2[SIZE + 1];

    m1 = A;
    // Without an index array there is no record of row exchanges, so L * U is compared with A as
    // it stands.
    m1.LU_Factor(nullptr);
    m1.LU_UnpackFactors(m2, m3);
    m1 = m2 * m3;
    run.Compare(A, m1, 1e-4f, "vxMatX::LU_Factor failed");

    m1 = A;
    m2 = A;
    w.Random(SIZE, 1);
    v.Random(SIZE, 2);
    m1.LU_Factor(index1);
    m2.Update_RankOne(v, w, 1.0f);
    m2.LU_Factor(index2);
    LUProduct(m2, index2);
    m1.LU_UpdateRankOne(v, w, 1.0f, index1);
    LUProduct(m1, index1);
    run.Compare(m1, m2, 1e-4f, "vxMatX::LU_UpdateRankOne failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        RowColumnVectors(r, v, w);
        m1.LU_Factor(index1);
        m2.Update_RowColumn(v, w, r);
        m2.LU_Factor(index2);
        LUProduct(m2, index2);
        m1.LU_UpdateRowColumn(v, w, r, index1);
        LUProduct(m1, index1);
        run.Compare(m1, m2, 1e-3f, "vxMatX::LU_UpdateRowColumn failed");
    }

    m1 = A;
    m2 = A;
    IncrementVectors(v, w);
    m1.LU_Factor(index1);
    m2.Update_Increment(v, w);
    m2.LU_Factor(index2);
    LUProduct(m2, index2);
    m1.LU_UpdateIncrement(v, w, index1);
    LUProduct(m1, index1);
    run.Compare(m1, m2, 1e-4f, "vxMatX::LU_UpdateIncrement failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        CopyColumn(A, r, v);
        CopyRow(A, r, w);
        m1.LU_Factor(index1);
        m2.RemoveRowColumn(r);
        m2.LU_Factor(index2);
        LUProduct(m2, index2);
        // u is the row of A that index1 names for place r, so it is looked up before index1 is
        // handed to the update.
        CopyRow(A, index1[r], u);
        m1.LU_UpdateDecrement(v, w, u, r, index1);
        LUProduct(m1, index1);
        run.Compare(m1, m2, 1e-3f, "vxMatX::LU_UpdateDecrement failed");
    }

    m2 = A;
    m2.LU_Factor(nullptr);
    m2.LU_Inverse(m1, nullptr);
    m1 *= A;
    run.IsIdentity(m1, 1e-4f, "vxMatX::LU_Inverse failed");
}

void TestQR(vxMatXTestRun& run, const vxMatX& A) {
    vxMatX m1, m2, Q1, R1, Q2, R2;
    vxVecX v, w, c(SIZE), d(SIZE);

    m1 = A;
    m1.QR_Factor(c, d);
    m1.QR_UnpackFactors(Q1, R1, c, d);
    m1 = Q1 * R1;
    run.Compare(A, m1, 1e-4f, "vxMatX::QR_Factor failed");

    m2 = A;
    w.Random(SIZE, 0);
    v = w;
    QRFactors(A, c, d, Q1, R1);
    m2.Update_RankOne(v, w, 1.0f);
    QRFactors(m2, c, d, Q2, R2);
    m2 = Q2 * R2;
    // Turning the sign of a column of Q and of the same row of R leaves Q * R unchanged, so
    // rotations and fresh reflections may give different factors. Only the products are compared.
    Q1.QR_UpdateRankOne(R1, v, w, 1.0f);
    m1 = Q1 * R1;
    run.Compare(m1, m2, 1e-4f, "vxMatX::QR_UpdateRankOne failed");

    for (int r = 0; r < SIZE; r++) {
        m2 = A;
        RowColumnVectors(r, v, w);
        QRFactors(A, c, d, Q1, R1);
        m2.Update_RowColumn(v, w, r);
        QRFactors(m2, c, d, Q2, R2);
        m2 = Q2 * R2;
        Q1.QR_UpdateRowColumn(R1, v, w, r);
        m1 = Q1 * R1;
        run.Compare(m1, m2, 1e-3f, "vxMatX::QR_UpdateRowColumn failed");
    }

    // QR_Factor writes d up to the last row, so the 7 x 7 matrix below needs 7 elements. The
    // smaller factorisations after it use only the front part.
    c.SetSize(SIZE + 1);
    d.SetSize(SIZE + 1);
    m2 = A;
    IncrementVectors(v, w);
    QRFactors(A, c, d, Q1, R1);
    m2.Update_Increment(v, w);
    QRFactors(m2, c, d, Q2, R2);
    m2 = Q2 * R2;
    Q1.QR_UpdateIncrement(R1, v, w);
    m1 = Q1 * R1;
    run.Compare(m1, m2, 1e-4f, "vxMatX::QR_UpdateIncrement failed");

    for (int r = 0; r < SIZE; r++) {
        m2 = A;
        CopyColumn(A, r, v);
        CopyRow(A, r, w);
        QRFactors(A, c, d, Q1, R1);
        m2.RemoveRowColumn(r);
        QRFactors(m2, c, d, Q2, R2);
        m2 = Q2 * R2;
        Q1.QR_UpdateDecrement(R1, v, w, r);
        m1 = Q1 * R1;
        run.Compare(m1, m2, 1e-3f, "vxMatX::QR_UpdateDecrement failed");
    }

    m2 = A;
    m2.QR_Factor(c, d);
    // c and d must come from the QR_Factor call that packed m2. m1 is still 5 x 5 from the last
    // check and is resized in InverseByUnitColumns.
    m2.QR_Inverse(m1, c, d);
    m1 *= A;
    run.IsIdentity(m1, 1e-4f, "vxMatX::QR_Inverse failed");
}

void TestSVD(vxMatXTestRun& run, const vxMatX& A) {
    vxMatX m1, m2, V;
    vxVecX w;

    m1 = A;
    V.Zero(SIZE, SIZE);
    w.Zero(SIZE);
    m1.SVD_Factor(w, V);
    m2.Diag(w);
    // SVD_Factor leaves U in m1 and V untransposed, so the product needs V^T. V may be overwritten
    // with it because the next SVD_Factor clears V before use.
    V = V.Transpose();
    m1 = m1 * m2 * V;
    run.Compare(A, m1, 1e-4f, "vxMatX::SVD_Factor failed");

    m2 = A;
    m2.SVD_Factor(w, V);
    // SVD_Inverse fills its result without sizing it, unlike QR_Inverse.
    m1.SetSize(SIZE, SIZE);
    m2.SVD_Inverse(m1, w, V);
    m1 *= A;
    run.IsIdentity(m1, 1e-4f, "vxMatX::SVD_Inverse failed");
}

// The leading 6 x 6 block of a 7 x 7 symmetric positive definite matrix in m1, its last row
// in w.
void IncrementSystem(vxMatX& m1, vxVecX& w) {
    // A matrix times its transpose is positive definite if it has an inverse, and so is each
    // leading block, so both the 6 x 6 and the 7 x 7 matrix have Cholesky factors. The zero corner
    // of IncrementVectors would make the determinant negative. w has 7 elements, the last being
    // the corner.
    vxMatX m3;
    m1.Random(SIZE + 1, SIZE + 1, 0);
    m3 = m1 * m1.Transpose();
    m1 = m3;
    m1.ChangeSize(SIZE, SIZE);
    CopyRow(m3, SIZE, w);
}

void TestCholesky(vxMatXTestRun& run, const vxMatX& A) {
    // Seed of w for each r: seed 1 for r = 0 and r = 2, seed 0 for the others. A symmetric
    // row-column change can leave a matrix without a Cholesky factor by making it indefinite; the
    // factor 0.1 below keeps the change small.
    static const int rowColumnSeeds[SIZE] = {1, 0, 1, 0, 0, 0};
    vxMatX m1, m2;
    vxVecX v, w;

    m1 = A;
    m1.Cholesky_Factor();
    m1.Cholesky_MultiplyFactors(m2);
    run.Compare(A, m2, 1e-4f, "vxMatX::Cholesky_Factor failed");

    m1 = A;
    m2 = A;
    w.Random(SIZE, 0);
    m1.Cholesky_Factor();
    // Compare reads every element, so the part above the diagonal is cleared on both sides. The
    // Cholesky factor with a positive diagonal is unique, so L can be compared directly, without
    // multiplying out.
    m1.ClearUpperTriangle();
    m2.Update_RankOneSymmetric(w, 1.0f);
    m2.Cholesky_Factor();
    m2.ClearUpperTriangle();
    m1.Cholesky_UpdateRankOne(w, 1.0f, 0);
    run.Compare(m1, m2, 1e-4f, "vxMatX::Cholesky_UpdateRankOne failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        m1.Cholesky_Factor();
        m1.ClearUpperTriangle();
        w.Random(SIZE, rowColumnSeeds[r]);
        simdProcessor->MulAssign16(w.ToFloatPtr(), 0.1f, SIZE);
        m2.Update_RowColumnSymmetric(w, r);
        m2.Cholesky_Factor();
        m2.ClearUpperTriangle();
        m1.Cholesky_UpdateRowColumn(w, r);
        run.Compare(m1, m2, 1e-3f, "vxMatX::Cholesky_UpdateRowColumn failed");
    }

    IncrementSystem(m1, w);
    m2 = m1;
    m1.Cholesky_Factor();
    m2.Update_IncrementSymmetric(w);
    m2.Cholesky_Factor();
    m1.Cholesky_UpdateIncrement(w);
    m1.ClearUpperTriangle();
    m2.ClearUpperTriangle();
    run.Compare(m1, m2, 1e-4f, "vxMatX::Cholesky_UpdateIncrement failed");

    // The step of SIZE - 1 runs only r = 0 and r = 5, the first and the last row.
    for (int r = 0; r < SIZE; r += SIZE - 1) {
        m1 = A;
        m2 = A;
        CopyColumn(A, r, v);
        m1.Cholesky_Factor();
        m2.RemoveRowColumn(r);
        m2.Cholesky_Factor();
        m1.Cholesky_UpdateDecrement(v, r);
        run.Compare(m1, m2, 1e-3f, "vxMatX::Cholesky_UpdateDecrement failed");
    }

    m2 = A;
    m2.Cholesky_Factor();
    m2.Cholesky_Inverse(m1);
    m1 *= A;
    run.IsIdentity(m1, 1e-4f, "vxMatX::Cholesky_Inverse failed");
}

void TestLDLT(vxMatXTestRun& run, const vxMatX& A) {
    vxMatX m1, m2, m3;
    vxVecX v, w;

    m1 = A;
    m1.LDLT_Factor();
    m1.LDLT_MultiplyFactors(m2);
    run.Compare(A, m2, 1e-4f, "vxMatX::LDLT_Factor failed");

    // Here m2 receives L and m3 the diagonal D, so L * D * L^T checks the unpacking as well.
    m1.LDLT_UnpackFactors(m2, m3);
    m2 = m2 * m3 * m2.Transpose();
    run.Compare(A, m2, 1e-4f, "vxMatX::LDLT_Factor failed");

    m1 = A;
    m2 = A;
    w.Random(SIZE, 0);
    m1.LDLT_Factor();
    m1.ClearUpperTriangle();
    m2.Update_RankOneSymmetric(w, 1.0f);
    m2.LDLT_Factor();
    m2.ClearUpperTriangle();
    m1.LDLT_UpdateRankOne(w, 1.0f, 0);
    run.Compare(m1, m2, 1e-4f, "vxMatX::LDLT_UpdateRankOne failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        m1.LDLT_Factor();
        m1.ClearUpperTriangle();
        // LDL^T takes no square roots and needs non-zero pivots rather than a positive definite
        // matrix; w is used here without the 0.1 of the Cholesky check.
        w.Random(SIZE, 0);
        m2.Update_RowColumnSymmetric(w, r);
        m2.LDLT_Factor();
        m2.ClearUpperTriangle();
        m1.LDLT_UpdateRowColumn(w, r);
        run.Compare(m1, m2, 1e-3f, "vxMatX::LDLT_UpdateRowColumn failed");
    }

    IncrementSystem(m1, w);
    m2 = m1;
    m1.LDLT_Factor();
    m2.Update_IncrementSymmetric(w);
    m2.LDLT_Factor();
    m1.LDLT_UpdateIncrement(w);
    m1.ClearUpperTriangle();
    m2.ClearUpperTriangle();
    run.Compare(m1, m2, 1e-4f, "vxMatX::LDLT_UpdateIncrement failed");

    for (int r = 0; r < SIZE; r++) {
        m1 = A;
        m2 = A;
        CopyColumn(A, r, v);
        m1.LDLT_Factor();
        m2.RemoveRowColumn(r);
        m2.LDLT_Factor();
        m1.LDLT_UpdateDecrement(v, r);
        run.Compare(m1, m2, 1e-3f, "vxMatX::LDLT_UpdateDecrement failed");
    }

    m2 = A;
    m2.LDLT_Factor();
    m2.LDLT_Inverse(m1);
    m1 *= A;
    run.IsIdentity(m1, 1e-4f, "vxMatX::LDLT_Inverse failed");
}

void TestEigen(vxMatXTestRun& run, const vxMatX& A) {
    vxMatX m1, m3;
    vxVecX v, w;

    m3 = A;
    // The solver takes tri-diagonal input, so the rest of A is cleared. m3 keeps that matrix for
    // the comparison, because the solver overwrites m1 with the eigenvectors.
    m3.TriDiagonal_ClearTriangles();
    m1 = m3;
    m1.Eigen_SolveSymmetricTriDiagonal(w);
    CompareEigen(run, m3, m1, w, "vxMatX::Eigen_SolveSymmetricTriDiagonal failed");

    m3 = A;
    m1 = m3;
    m1.Eigen_SolveSymmetric(w);
    CompareEigen(run, m3, m1, w, "vxMatX::Eigen_SolveSymmetric failed");

    m3 = A;
    m1 = m3;
    // A symmetric matrix has real eigenvalues, so only w enters the comparison and v is not read.
    m1.Eigen_Solve(w, v);
    CompareEigen(run, m3, m1, w, "vxMatX::Eigen_Solve failed");
}

}  // namespace

int vxMatX::Test() {
    vxMatX A;
    A.Random(SIZE, SIZE, 0);
    // For M the random matrix, x^T (M M^T) x is the squared length of M^T x, so A is symmetric,
    // and positive definite as long as M has an inverse. The Cholesky checks depend on that.
    A = A * A.Transpose();

    vxMatXTestRun run;
    // Each group gets A as const and works on copies, so the groups do not depend on their order.
    // A result of 0 means that all checks passed.
    TestInverses(run, A);
    TestLU(run, A);
    TestQR(run, A);
    TestSVD(run, A);
    TestCholesky(run, A);
    TestLDLT(run, A);
    TestEigen(run, A);
    return run.failures;
}
