// Variable-size float matrix, stored row by row, with the same three kinds of storage as vxVecX
// (owned, borrowed, a block of the matrix temporary ring) and the same 16-byte alignment and
// zero padding. Holds the editing and rank updates the constraint solvers use, the structural
// tests, the triangular and Gauss-Jordan inverses, and the factorisations kept in place
// (LU in MatX_LU.cpp).
#ifndef VX_CORE_MATH_MATX_H
#define VX_CORE_MATH_MATX_H

#include "core/math/VecX.h"

class vxMatX {
public:
    vxMatX() : rows(0), columns(0), allocated(0), data(nullptr) {}
    vxMatX(int numRows, int numColumns);
    vxMatX(int numRows, int numColumns, float* block);  // borrows block, as SetData
    vxMatX(const vxMatX& a);                            // an owned copy, made by assignment
    vxMatX(vxMatX&& a);                                 // takes over a's storage of whatever kind
    ~vxMatX() { Release(); }

    // Copies a's elements; resets the matrix ring index, which frees the temporaries.
    vxMatX& operator=(const vxMatX& a);

    const float* operator[](int row) const { return data + row * columns; }
    float* operator[](int row) { return data + row * columns; }

    // Results are temporaries: consume them before the next matrix (or vector) assignment.
    vxMatX operator*(float a) const;
    vxVecX operator*(const vxVecX& v) const;
    vxMatX operator*(const vxMatX& a) const;
    vxMatX operator+(const vxMatX& a) const;
    vxMatX operator-(const vxMatX& a) const;
    friend vxMatX operator*(float a, const vxMatX& m) { return m * a; }
    friend vxVecX operator*(const vxVecX& v, const vxMatX& m);  // row vector times matrix
    vxMatX& operator*=(float a);
    vxMatX& operator*=(const vxMatX& a);
    vxMatX& operator+=(const vxMatX& a);
    vxMatX& operator-=(const vxMatX& a);

    bool Compare(const vxMatX& a) const;
    // False at the first element that differs by more than epsilon.
    bool Compare(const vxMatX& a, float epsilon) const;
    bool operator==(const vxMatX& a) const { return Compare(a); }
    bool operator!=(const vxMatX& a) const { return !Compare(a); }

    // Resizes without keeping the elements when a new block is needed; never shrinks the block
    // and never replaces borrowed storage.
    void SetSize(int numRows, int numColumns);
    // Resizes keeping the elements of the overlapping rows and columns.
    void ChangeSize(int numRows, int numColumns, bool makeZero = false);
    // Uses the caller's 16-byte aligned block, which must hold the padded count.
    void SetData(int numRows, int numColumns, float* block);
    // Takes a block of the matrix ring (or the heap when the ring cannot give one).
    void SetTempSize(int numRows, int numColumns);
    // Frees owned heap storage; leaves borrowed and ring storage alone. The matrix is then empty.
    void Release();

    void Zero();
    void Zero(int numRows, int numColumns);
    void Identity();
    void Identity(int numRows, int numColumns);
    void Diag(const vxVecX& v);  // square, v on the diagonal
    void Negate();
    // Values in [lower, upper) from the engine's 15-bit generator started at seed.
    void Random(int seed, float lower = 0.0f, float upper = 1.0f);
    void Random(int numRows, int numColumns, int seed, float lower = 0.0f, float upper = 1.0f);

    vxMatX Transpose() const;

    // Products through the SIMD processor. Multiply and TransposeMultiply size dst first; the
    // Add and Sub forms expect it sized.
    void Multiply(vxVecX& dst, const vxVecX& v) const;
    void MultiplyAdd(vxVecX& dst, const vxVecX& v) const;
    void MultiplySub(vxVecX& dst, const vxVecX& v) const;
    void TransposeMultiply(vxVecX& dst, const vxVecX& v) const;
    void TransposeMultiplyAdd(vxVecX& dst, const vxVecX& v) const;
    void TransposeMultiplySub(vxVecX& dst, const vxVecX& v) const;
    void Multiply(vxMatX& dst, const vxMatX& a) const;           // dst = this * a
    void TransposeMultiply(vxMatX& dst, const vxMatX& a) const;  // dst = this^T * a

    // Editing.
    void RemoveRow(int r);
    void RemoveColumn(int r);
    void RemoveRowColumn(int r);
    void SwapRows(int r1, int r2);
    void ClearUpperTriangle();

    // In-place updates of the matrix.
    void Update_RankOne(const vxVecX& v, const vxVecX& w, float alpha);
    void Update_RankOneSymmetric(const vxVecX& v, float alpha);
    void Update_RowColumn(const vxVecX& v, const vxVecX& w, int r);
    void Update_RowColumnSymmetric(const vxVecX& v, int r);
    void Update_Increment(const vxVecX& v, const vxVecX& w);
    void Update_IncrementSymmetric(const vxVecX& v);
    void Update_Decrement(int r);

    // Structural tests: a matrix that is not square fails each, an empty square one passes.
    bool IsSquare() const { return rows == columns; }
    bool IsIdentity(float epsilon) const;
    bool IsSelfInverse(float epsilon) const;
    bool IsSelfInverseStrict(float epsilon) const;
    bool IsPMatrix(float epsilon) const;
    bool IsPositiveDefinite(float epsilon) const;
    bool IsPositiveSemiDefinite(float epsilon) const;
    bool IsSymmetricPositiveSemiDefinite(float epsilon) const;

    // In-place inverses of a square matrix; false on a singular one.
    bool InverseSelf();      // fixed-size inverses for 1 to 6, else through LU
    bool InverseFastSelf();  // as InverseSelf with the partitioned fixed-size inverses
    bool LowerTriangularInverse();
    bool UpperTriangularInverse();
    bool Inverse_GaussJordan();

    // Updates of a matrix holding the inverse of A: afterwards it holds the inverse of A changed
    // as the Update_ operation of the same name changes it.
    bool Inverse_UpdateRankOne(const vxVecX& v, const vxVecX& w, float alpha);
    bool Inverse_UpdateRowColumn(const vxVecX& v, const vxVecX& w, int r);
    bool Inverse_UpdateIncrement(const vxVecX& v, const vxVecX& w);
    bool Inverse_UpdateDecrement(const vxVecX& v, const vxVecX& w, int r);

    // LU factorisation in place: U on and above the diagonal, the unit lower L below it. index,
    // when given, holds a row number per row: P * A = L * U. Every operation accepts its absence.
    bool LU_Factor(int* index, float* det = nullptr);
    bool LU_UpdateRankOne(const vxVecX& v, const vxVecX& w, float alpha, int* index);
    bool LU_UpdateRowColumn(const vxVecX& v, const vxVecX& w, int r, int* index);
    bool LU_UpdateIncrement(const vxVecX& v, const vxVecX& w, int* index);
    bool LU_UpdateDecrement(const vxVecX& v, const vxVecX& w, const vxVecX& u, int r, int* index);
    void LU_Solve(vxVecX& x, const vxVecX& b, const int* index) const;
    void LU_Inverse(vxMatX& inv, const int* index) const;
    void LU_UnpackFactors(vxMatX& L, vxMatX& U) const;
    void LU_MultiplyFactors(vxMatX& m, const int* index) const;
    bool InverseSelf_LU();  // unchanged on failure
    float Determinant_LU() const;

    // QR factorisation by Householder reflections (MatX_QR.cpp). Packed form: R above the
    // diagonal, reflection k in column k from the diagonal down, its scaling in c[k] (0: none)
    // and R's diagonal in d. The updates work on unpacked factors: this holds Q, R the triangle.
    bool QR_Factor(vxVecX& c, vxVecX& d);  // false when singular
    bool QR_UpdateRankOne(vxMatX& R, const vxVecX& v, const vxVecX& w, float alpha);
    bool QR_UpdateRowColumn(vxMatX& R, const vxVecX& v, const vxVecX& w, int r);
    // v and w have the new size; the new corner of the matrix is v[n] + w[n].
    bool QR_UpdateIncrement(vxMatX& R, const vxVecX& v, const vxVecX& w);
    bool QR_UpdateDecrement(vxMatX& R, const vxVecX& v, const vxVecX& w, int r);
    void QR_Solve(vxVecX& x, const vxVecX& b, const vxVecX& c, const vxVecX& d) const;
    void QR_Solve(vxVecX& x, const vxVecX& b, const vxMatX& R) const;  // this is Q
    void QR_Inverse(vxMatX& inv, const vxVecX& c, const vxVecX& d) const;
    void QR_UnpackFactors(vxMatX& Q, vxMatX& R, const vxVecX& c, const vxVecX& d) const;
    void QR_MultiplyFactors(vxMatX& m, const vxVecX& c, const vxVecX& d) const;  // m already sized

    // Cholesky (L on and below the diagonal) and LDL^T (D on the diagonal, unit L below it)
    // in place (MatX_Cholesky.cpp, updates in MatX_Updates.cpp). The strict upper triangle keeps
    // the values of the factorised matrix. The updates return false on an unusable new pivot and
    // leave the factor partly updated.
    bool Cholesky_Factor();
    bool Cholesky_UpdateRankOne(const vxVecX& v, float alpha, int offset = 0);
    bool Cholesky_UpdateRowColumn(const vxVecX& v, int r);
    bool Cholesky_UpdateIncrement(const vxVecX& v);
    bool Cholesky_UpdateDecrement(const vxVecX& v, int r);  // v is row r of the matrix
    void Cholesky_Solve(vxVecX& x, const vxVecX& b) const;
    void Cholesky_Inverse(vxMatX& inv) const;
    void Cholesky_MultiplyFactors(vxMatX& m) const;
    bool IsSymmetricPositiveDefinite(float epsilon) const;

    bool LDLT_Factor();
    bool LDLT_UpdateRankOne(const vxVecX& v, float alpha, int offset = 0);
    bool LDLT_UpdateRowColumn(const vxVecX& v, int r);
    bool LDLT_UpdateIncrement(const vxVecX& v);
    bool LDLT_UpdateDecrement(const vxVecX& v, int r);  // v is row r of the matrix
    void LDLT_Solve(vxVecX& x, const vxVecX& b) const;
    void LDLT_Inverse(vxMatX& inv) const;
    void LDLT_UnpackFactors(vxMatX& L, vxMatX& D) const;
    void LDLT_MultiplyFactors(vxMatX& m) const;

    // Tridiagonal matrices: only the three central diagonals are read.
    void TriDiagonal_ClearTriangles();
    bool TriDiagonal_Solve(vxVecX& x, const vxVecX& b) const;  // false on a zero pivot
    bool TriDiagonal_Inverse(vxMatX& inv) const;               // false, inv zero, on a zero pivot

    // Singular value decomposition (MatX_SVD.cpp): this (m x n, m >= n) becomes U, with
    // A = U * diag(w) * V^T; the singular values are not sorted. The users treat values below
    // the float epsilon as zero.
    bool SVD_Factor(vxVecX& w, vxMatX& V);
    void SVD_Solve(vxVecX& x, const vxVecX& b, const vxVecX& w, const vxMatX& V) const;
    void SVD_Inverse(vxMatX& inv, const vxVecX& w, const vxMatX& V) const;  // inv sized n x n
    void SVD_MultiplyFactors(vxMatX& m, const vxVecX& w, const vxMatX& V) const;

    // Eigen solvers (MatX_Eigen.cpp): this becomes the matrix of eigenvectors, one per column.
    // A complex pair k, k + 1 of Eigen_Solve holds the real and the imaginary part of the
    // eigenvector of real[k] + i * imaginary[k] in columns k and k + 1. False when the
    // iterations do not converge (never for non-finite elements), and from Eigen_Solve for an
    // empty or zero matrix.
    bool Eigen_SolveSymmetricTriDiagonal(vxVecX& eigenValues);
    bool Eigen_SolveSymmetric(vxVecX& eigenValues);
    bool Eigen_Solve(vxVecX& realEigenValues, vxVecX& imaginaryEigenValues);
    void Eigen_SortAscending(vxVecX& eigenValues);
    void Eigen_SortDescending(vxVecX& eigenValues);

    // Checks the factorisations, inverses, updates and eigen solvers against each other
    // (MatX_SelfTest.cpp). Each failed check is a warning; returns the number of them.
    static int Test();

    int GetNumRows() const { return rows; }
    int GetNumColumns() const { return columns; }
    int GetAllocated() const { return allocated; }  // -1 for borrowed storage
    const float* ToFloatPtr() const { return data; }
    float* ToFloatPtr() { return data; }
    const char* ToString(int precision = 2) const;

    // The index of the matrix ring, for checks of the ring's use.
    static int TempRingIndex();

private:
    int rows;
    int columns;
    int allocated;
    float* data;

    void ZeroTail();

    // Steps of the factorisations and solvers above.
    void QR_Rotate(vxMatX& R, int i, float a, float b);
    static double Hypot(double a, double b);
    void SVD_Bidiagonalize(vxVecX& w, vxVecX& rv1, float& anorm);
    void SVD_AccumulateTransforms(vxVecX& w, vxMatX& V, vxVecX& rv1);
    void TriDiagonal_Reduce(vxVecX& diag, vxVecX& subd);
    bool TriDiagonal_QL(vxVecX& diag, vxVecX& subd);
    void Hessenberg_Reduce(vxMatX& H);
    bool Hessenberg_QR(vxMatX& H, vxVecX& realEigenValues, vxVecX& imaginaryEigenValues);
    static void ComplexDivision(float xr, float xi, float yr, float yi, float& cdivr, float& cdivi);
};

// A work matrix of the library: a vxMatX borrowing scratch storage of the calling function.
class vxWorkMatX : public vxMatX {
public:
    vxWorkMatX(int numRows, int numColumns)
        : block(vxPaddedFloatCount(numRows * numColumns) * static_cast<int>(sizeof(float))) {
        SetData(numRows, numColumns, block.Floats());
    }
    using vxMatX::operator=;
    vxWorkMatX& operator=(const vxWorkMatX& a) {
        vxMatX::operator=(a);
        return *this;
    }

private:
    vxScratch16 block;
};

#endif
