// Square single-precision matrices of sizes 2 to 6, stored row by row. A vector times a matrix
// is a row vector (x * row 0 + y * row 1 + ...); A * B takes A's rows against B's columns; a
// rotation in a vxMat3 keeps its forward, left and up axes as its rows.
#ifndef VX_CORE_MATH_MATRIX_H
#define VX_CORE_MATH_MATRIX_H

#include <cmath>

#include "core/math/Vector.h"

// Gives square matrices of five sizes value semantics over arrays of row vectors, with the short
// arithmetic inline here and the determinants, larger inverses and conversions in Matrix.cpp. The
// copying inverses take a copy and run the in-place Self form on it, so the numerical work lives
// in one place per size; the Self form alone reports failure, through its bool. ToFloatPtr exposes
// the rows as one flat run of floats, which is what the shared block, minor and transpose helpers
// in Matrix.cpp work on. Zero and Identity assign from shared constants that Matrix.cpp defines.
class vxAngles;
class vxQuat;
class vxCQuat;
class vxRotation;
class vxMat4;

// A determinant whose magnitude is below this counts as singular; compared in double.
constexpr double VX_MATRIX_INVERSE_EPSILON = 1e-14;

class vxMat2 {
public:
    // Adds no initialisation of its own: the rows hold whatever the vector's default constructor
    // leaves in them, so don't count on zeros here. Use Zero or Identity for known contents. The
    // other sizes behave alike.
    vxMat2() = default;
    // Must stay constexpr, as Matrix.cpp builds the zero and identity constants through these
    // constructors at compile time.
    constexpr vxMat2(const vxVec2& x, const vxVec2& y) : mat{x, y} {}
    constexpr vxMat2(float xx, float xy, float yx, float yy) : mat{vxVec2(xx, xy), vxVec2(yx, yy)} {}

    // Yields a whole row, so m[r][c] reads row first, then column. The index is not range-checked
    // here.
    const vxVec2& operator[](int index) const { return mat[index]; }
    vxVec2& operator[](int index) { return mat[index]; }

    vxMat2 operator-() const { return vxMat2(-mat[0], -mat[1]); }
    vxMat2 operator+(const vxMat2& a) const { return vxMat2(mat[0] + a.mat[0], mat[1] + a.mat[1]); }
    vxMat2 operator-(const vxMat2& a) const { return vxMat2(mat[0] - a.mat[0], mat[1] - a.mat[1]); }
    vxMat2 operator*(float a) const { return vxMat2(mat[0] * a, mat[1] * a); }
    vxMat2 operator*(const vxMat2& a) const;
    friend vxMat2 operator*(float a, const vxMat2& m) { return m * a; }
    vxMat2& operator+=(const vxMat2& a);
    vxMat2& operator-=(const vxMat2& a);
    vxMat2& operator*=(float a);
    // The product is finished in a temporary before the assignment, so m *= m gives the true
    // square.
    vxMat2& operator*=(const vxMat2& a) { return *this = *this * a; }

    bool Compare(const vxMat2& a) const { return mat[0].Compare(a.mat[0]) && mat[1].Compare(a.mat[1]); }
    bool Compare(const vxMat2& a, float epsilon) const {
        return mat[0].Compare(a.mat[0], epsilon) && mat[1].Compare(a.mat[1], epsilon);
    }
    bool operator==(const vxMat2& a) const { return Compare(a); }
    bool operator!=(const vxMat2& a) const { return !Compare(a); }

    void Zero();
    void Identity();
    bool IsIdentity(float epsilon) const;

    // Rows (1, 2) and (3, 4) give 1 * 4 - 2 * 3 = -2. InverseSelf calls this, so both agree on
    // which matrices are singular.
    float Determinant() const { return mat[0].x * mat[1].y - mat[0].y * mat[1].x; }
    vxMat2 Transpose() const { return vxMat2(mat[0].x, mat[1].x, mat[0].y, mat[1].y); }
    vxMat2& TransposeSelf();
    vxMat2 Inverse() const;  // the matrix itself when singular
    // Swaps the diagonal, negates the other two elements and scales by the reciprocal determinant.
    // Rows (1, 2) and (3, 4) have determinant -2 and become (-2, 1) and (1.5, -0.5). Returns false
    // with the matrix unchanged when singular.
    bool InverseSelf();
    vxMat2 InverseFast() const;
    // There is no separate fast path at this size; the result and the singularity test are those
    // of InverseSelf.
    bool InverseFastSelf() { return InverseSelf(); }

    // The number of floats, not of rows: ToString passes it as the element count for the array
    // behind ToFloatPtr.
    int GetDimension() const { return 4; }
    // Treats the rows as one array, so element (r, c) is at r * 2 + c. This relies on the row type
    // holding nothing but its floats; an extra member or padding there would shift the later rows.
    const float* ToFloatPtr() const { return &mat[0].x; }
    float* ToFloatPtr() { return &mat[0].x; }
    const char* ToString(int precision = 2) const;

private:
    vxVec2 mat[2];
};

class vxMat3 {
public:
    vxMat3() = default;
    constexpr vxMat3(const vxVec3& x, const vxVec3& y, const vxVec3& z) : mat{x, y, z} {}
    constexpr vxMat3(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz)
        : mat{vxVec3(xx, xy, xz), vxVec3(yx, yy, yz), vxVec3(zx, zy, zz)} {}

    const vxVec3& operator[](int index) const { return mat[index]; }
    vxVec3& operator[](int index) { return mat[index]; }

    vxMat3 operator-() const { return vxMat3(-mat[0], -mat[1], -mat[2]); }
    vxMat3 operator+(const vxMat3& a) const { return vxMat3(mat[0] + a.mat[0], mat[1] + a.mat[1], mat[2] + a.mat[2]); }
    vxMat3 operator-(const vxMat3& a) const { return vxMat3(mat[0] - a.mat[0], mat[1] - a.mat[1], mat[2] - a.mat[2]); }
    vxMat3 operator*(float a) const { return vxMat3(mat[0] * a, mat[1] * a, mat[2] * a); }
    vxMat3 operator*(const vxMat3& a) const;
    friend vxMat3 operator*(float a, const vxMat3& m) { return m * a; }
    vxMat3& operator+=(const vxMat3& a);
    vxMat3& operator-=(const vxMat3& a);
    vxMat3& operator*=(float a);
    vxMat3& operator*=(const vxMat3& a) { return *this = *this * a; }

    bool Compare(const vxMat3& a) const {
        return mat[0].Compare(a.mat[0]) && mat[1].Compare(a.mat[1]) && mat[2].Compare(a.mat[2]);
    }
    bool Compare(const vxMat3& a, float epsilon) const {
        return mat[0].Compare(a.mat[0], epsilon) && mat[1].Compare(a.mat[1], epsilon) &&
               mat[2].Compare(a.mat[2], epsilon);
    }
    bool operator==(const vxMat3& a) const { return Compare(a); }
    bool operator!=(const vxMat3& a) const { return !Compare(a); }

    void Zero();
    void Identity();
    bool IsIdentity(float epsilon) const;

    float Determinant() const;
    vxMat3 Transpose() const;
    vxMat3& TransposeSelf();
    vxMat3 Inverse() const;  // the matrix itself when singular
    // Defined inline below. Check the result when singular input is possible, since Inverse and
    // InverseFast drop it and hand back an unchanged copy.
    bool InverseSelf();
    vxMat3 InverseFast() const;
    bool InverseFastSelf() { return InverseSelf(); }

    // Inertia tensors: moved with the body's centre of mass, and rotated (R^T * M * R).
    vxMat3 TranslateInertia(float mass, const vxVec3& centerOfMass, const vxVec3& translation) const;
    // With mass 2, centre (1, 0, 0) and translation (1, 0, 0), the new centre is (2, 0, 0):
    // elements (1, 1) and (2, 2) change by 2 * (1 - 4) = -6 and the rest stay. Off-diagonal terms
    // are added in mirrored pairs, so a symmetric tensor stays symmetric.
    vxMat3& TranslateInertiaSelf(float mass, const vxVec3& centerOfMass, const vxVec3& translation);
    vxMat3 RotateInertia(const vxMat3& rotation) const;
    // The rotated tensor is complete before it is assigned. For a pure rotation the transpose is
    // the inverse, so passing the transposed rotation afterwards undoes the change, up to
    // rounding.
    vxMat3& RotateInertiaSelf(const vxMat3& rotation);

    // Expects a pure rotation and returns degrees. A row 0 of (0, 1, 0) gives yaw atan2(1, 0) =
    // 90. Row 0's z is clamped to [-1, 1] first, because rounding can push it slightly outside and
    // asin would then return NaN.
    vxAngles ToAngles() const;
    // Expects a pure rotation. The identity has trace 3, so t = 4, s = 0.25 and w = 1. The half
    // turn with diagonal (-1, -1, 1) has trace -1; the largest element is at index 2, t is again
    // 4, and the quaternion is z = 1 with the rest 0.
    vxQuat ToQuat() const;
    vxCQuat ToCQuat() const;
    vxRotation ToRotation() const;
    // The result points along the rotation axis and its length is the angle in radians;
    // ToRotation's angle is in degrees and is converted on the way.
    vxVec3 ToAngularVelocity() const;
    // Row 0's y lands in row 1, column 0. The 4x4 therefore does to a column vector on its right
    // what this matrix does to a row vector on its left; multiplying a row vector by the 4x4
    // applies the transpose instead.
    vxMat4 ToMat4() const;  // the transpose in the upper-left block, like every 4x4 form

    int GetDimension() const { return 9; }
    const float* ToFloatPtr() const { return &mat[0].x; }
    float* ToFloatPtr() { return &mat[0].x; }
    const char* ToString(int precision = 2) const;

private:
    vxVec3 mat[3];
};

class vxMat4 {
public:
    vxMat4() = default;
    constexpr vxMat4(const vxVec4& x, const vxVec4& y, const vxVec4& z, const vxVec4& w) : mat{x, y, z, w} {}
    constexpr vxMat4(float xx, float xy, float xz, float xw, float yx, float yy, float yz, float yw, float zx, float zy,
                     float zz, float zw, float wx, float wy, float wz, float ww)
        : mat{vxVec4(xx, xy, xz, xw), vxVec4(yx, yy, yz, yw), vxVec4(zx, zy, zz, zw), vxVec4(wx, wy, wz, ww)} {}

    const vxVec4& operator[](int index) const { return mat[index]; }
    vxVec4& operator[](int index) { return mat[index]; }

    vxMat4 operator-() const { return vxMat4(-mat[0], -mat[1], -mat[2], -mat[3]); }
    vxMat4 operator+(const vxMat4& a) const;
    vxMat4 operator-(const vxMat4& a) const;
    vxMat4 operator*(float a) const { return vxMat4(mat[0] * a, mat[1] * a, mat[2] * a, mat[3] * a); }
    vxMat4 operator*(const vxMat4& a) const;
    friend vxMat4 operator*(float a, const vxMat4& m) { return m * a; }
    // The compound operators of this size go through the binary ones, so a change to operator+ or
    // operator* carries over to them.
    vxMat4& operator+=(const vxMat4& a) { return *this = *this + a; }
    vxMat4& operator-=(const vxMat4& a) { return *this = *this - a; }
    vxMat4& operator*=(float a) { return *this = *this * a; }
    vxMat4& operator*=(const vxMat4& a) { return *this = *this * a; }

    bool Compare(const vxMat4& a) const;
    bool Compare(const vxMat4& a, float epsilon) const;
    bool operator==(const vxMat4& a) const { return Compare(a); }
    bool operator!=(const vxMat4& a) const { return !Compare(a); }

    void Zero();
    void Identity();
    bool IsIdentity(float epsilon) const;

    float Determinant() const;
    vxMat4 Transpose() const;
    vxMat4& TransposeSelf();
    vxMat4 Inverse() const;  // the matrix itself when singular
    // Works from cofactors of the whole matrix, so it succeeds on some matrices that
    // InverseFastSelf rejects.
    bool InverseSelf();
    vxMat4 InverseFast() const;
    // Inverts by 2x2 blocks and so needs an invertible upper-left block. The matrix that swaps
    // rows 0 and 1 with rows 2 and 3 has determinant 1 but a zero block there, so this returns
    // false while InverseSelf succeeds. A failed call leaves the matrix intact, so InverseSelf can
    // be tried next.
    bool InverseFastSelf();

    int GetDimension() const { return 16; }
    const float* ToFloatPtr() const { return &mat[0].x; }
    float* ToFloatPtr() { return &mat[0].x; }
    const char* ToString(int precision = 2) const;

private:
    vxVec4 mat[4];
};

class vxMat5 {
public:
    vxMat5() = default;
    constexpr vxMat5(const vxVec5& v0, const vxVec5& v1, const vxVec5& v2, const vxVec5& v3, const vxVec5& v4)
        : mat{v0, v1, v2, v3, v4} {}
    // Copies sizeof(mat) bytes in row order. An array parameter is really a pointer to rows of
    // five floats, so the compiler does not check that five rows are there; the caller must supply
    // them.
    explicit vxMat5(const float src[5][5]);

    const vxVec5& operator[](int index) const { return mat[index]; }
    vxVec5& operator[](int index) { return mat[index]; }

    vxMat5 operator-() const { return *this * -1.0f; }
    vxMat5 operator+(const vxMat5& a) const;
    vxMat5 operator-(const vxMat5& a) const;
    vxMat5 operator*(float a) const;
    vxMat5 operator*(const vxMat5& a) const;
    friend vxMat5 operator*(float a, const vxMat5& m) { return m * a; }
    vxMat5& operator+=(const vxMat5& a) { return *this = *this + a; }
    vxMat5& operator-=(const vxMat5& a) { return *this = *this - a; }
    vxMat5& operator*=(float a) { return *this = *this * a; }
    // MultiplyBlocks must not write over its inputs. The binary operator fills a local result,
    // which keeps m *= m correct.
    vxMat5& operator*=(const vxMat5& a) { return *this = *this * a; }

    bool Compare(const vxMat5& a) const;
    // The tolerance is absolute and applies to each element; a difference of exactly epsilon
    // passes. Two equal infinities fail, since their difference is NaN, although the exact
    // overload accepts them.
    bool Compare(const vxMat5& a, float epsilon) const;
    // An exact comparison: 0 equals -0, and a matrix holding a NaN is unequal even to itself. Use
    // Compare with an epsilon for computed results.
    bool operator==(const vxMat5& a) const { return Compare(a); }
    bool operator!=(const vxMat5& a) const { return !Compare(a); }

    void Zero();
    void Identity();
    bool IsIdentity(float epsilon) const;

    // Builds minors from the bottom row up, indexed by a bit mask of their columns. For rows 3 and
    // 4, mask 5 (columns 0 and 2) holds m[3][0] * m[4][2] - m[3][2] * m[4][0]; after row 0 is
    // added, mask 31 holds the determinant.
    float Determinant() const;
    vxMat5 Transpose() const;
    vxMat5& TransposeSelf();
    vxMat5 Inverse() const;  // the matrix itself when singular
    // Leaves out one row at a time and reuses the bottom minors. To skip row 2 it starts with the
    // minors of rows 3 and 4, then adds row 1 and row 0, which yields the five 4x4 minors for that
    // row's cofactors.
    bool InverseSelf();
    vxMat5 InverseFast() const;
    // Splits into a leading 3x3 and a trailing 2x2 block and works wholly in single precision,
    // whereas InverseSelf scales by a double reciprocal. It can fail on an invertible matrix whose
    // leading block is singular.
    bool InverseFastSelf();

    int GetDimension() const { return 25; }
    const float* ToFloatPtr() const { return &mat[0].x; }
    float* ToFloatPtr() { return &mat[0].x; }
    const char* ToString(int precision = 2) const;

private:
    vxVec5 mat[5];
};

class vxMat6 {
public:
    vxMat6() = default;
    constexpr vxMat6(const vxVec6& v0, const vxVec6& v1, const vxVec6& v2, const vxVec6& v3, const vxVec6& v4,
                     const vxVec6& v5)
        : mat{v0, v1, v2, v3, v4, v5} {}
    explicit vxMat6(const float src[6][6]);

    const vxVec6& operator[](int index) const { return mat[index]; }
    vxVec6& operator[](int index) { return mat[index]; }

    vxMat6 operator-() const { return *this * -1.0f; }
    vxMat6 operator+(const vxMat6& a) const;
    vxMat6 operator-(const vxMat6& a) const;
    vxMat6 operator*(float a) const;
    vxMat6 operator*(const vxMat6& a) const;
    friend vxMat6 operator*(float a, const vxMat6& m) { return m * a; }
    vxMat6& operator+=(const vxMat6& a) { return *this = *this + a; }
    vxMat6& operator-=(const vxMat6& a) { return *this = *this - a; }
    vxMat6& operator*=(float a) { return *this = *this * a; }
    vxMat6& operator*=(const vxMat6& a) { return *this = *this * a; }

    bool Compare(const vxMat6& a) const;
    bool Compare(const vxMat6& a, float epsilon) const;
    bool operator==(const vxMat6& a) const { return Compare(a); }
    bool operator!=(const vxMat6& a) const { return !Compare(a); }

    void Zero();
    void Identity();
    bool IsIdentity(float epsilon) const;

    float Determinant() const;
    vxMat6 Transpose() const;
    vxMat6& TransposeSelf();
    vxMat6 Inverse() const;  // the matrix itself when singular
    bool InverseSelf();
    vxMat6 InverseFast() const;
    // Uses four 3x3 blocks. Success needs both the leading block and the combination formed from
    // the other three to be invertible, which is stricter than the whole matrix being so.
    bool InverseFastSelf();

    int GetDimension() const { return 36; }
    // Starts at row 0's array, but callers run on through 36 floats, so the six rows must lie back
    // to back.
    const float* ToFloatPtr() const { return mat[0].p; }
    float* ToFloatPtr() { return mat[0].p; }
    const char* ToString(int precision = 2) const;

private:
    vxVec6 mat[6];
};

// Matrix.cpp defines these as constexpr, which implies const and would by itself give them
// internal linkage. Having seen these extern declarations first, the definitions stay visible to
// other translation units.
extern const vxMat2 mat2Zero;
extern const vxMat2 mat2Identity;
extern const vxMat3 mat3Zero;
extern const vxMat3 mat3Identity;
extern const vxMat4 mat4Zero;
extern const vxMat4 mat4Identity;
extern const vxMat5 mat5Zero;
extern const vxMat5 mat5Identity;
extern const vxMat6 mat6Zero;
extern const vxMat6 mat6Identity;

// Row vectors times matrices.
inline vxVec2 operator*(const vxVec2& v, const vxMat2& m);
// Declared ahead of its definition because the inline matrix product and the *= below already call
// it.
inline vxVec3 operator*(const vxVec3& v, const vxMat3& m);
inline vxVec4 operator*(const vxVec4& v, const vxMat4& m);
vxVec5 operator*(const vxVec5& v, const vxMat5& m);
vxVec6 operator*(const vxVec6& v, const vxMat6& m);
inline vxVec2& operator*=(vxVec2& v, const vxMat2& m) { return v = v * m; }
inline vxVec3& operator*=(vxVec3& v, const vxMat3& m) { return v = v * m; }
inline vxVec4& operator*=(vxVec4& v, const vxMat4& m) { return v = v * m; }

// vxMat2

inline vxMat2 vxMat2::operator*(const vxMat2& a) const {
    // With rows (1, 2) and (3, 4) times rows (0, 1) and (1, 0), the result is (2, 1) and (4, 3): a
    // matrix on the right recombines columns.
    return vxMat2(mat[0].x * a.mat[0].x + mat[0].y * a.mat[1].x, mat[0].x * a.mat[0].y + mat[0].y * a.mat[1].y,
                  mat[1].x * a.mat[0].x + mat[1].y * a.mat[1].x, mat[1].x * a.mat[0].y + mat[1].y * a.mat[1].y);
}
inline vxMat2& vxMat2::operator+=(const vxMat2& a) {
    mat[0] += a.mat[0];
    mat[1] += a.mat[1];
    return *this;
}
inline vxMat2& vxMat2::operator-=(const vxMat2& a) {
    mat[0] -= a.mat[0];
    mat[1] -= a.mat[1];
    return *this;
}
inline vxMat2& vxMat2::operator*=(float a) {
    mat[0] *= a;
    mat[1] *= a;
    return *this;
}
inline void vxMat2::Zero() { *this = mat2Zero; }
inline void vxMat2::Identity() { *this = mat2Identity; }
inline bool vxMat2::IsIdentity(float epsilon) const { return Compare(mat2Identity, epsilon); }
inline vxMat2& vxMat2::TransposeSelf() {
    // Saved first, as the next line overwrites it; the diagonal stays in place.
    const float t = mat[0].y;
    mat[0].y = mat[1].x;
    mat[1].x = t;
    return *this;
}
inline vxMat2 vxMat2::Inverse() const {
    vxMat2 inverse = *this;
    // The bool is dropped on purpose of the signature: on failure the copy still equals the
    // source, and that is what gets returned.
    inverse.InverseSelf();
    return inverse;
}
inline vxMat2 vxMat2::InverseFast() const {
    vxMat2 inverse = *this;
    inverse.InverseFastSelf();
    return inverse;
}
inline vxVec2 operator*(const vxVec2& v, const vxMat2& m) {
    return vxVec2(v.x * m[0].x + v.y * m[1].x, v.x * m[0].y + v.y * m[1].y);
}

// vxMat3

// Row i of the product is row i of this matrix taken as a row vector times a.
inline vxMat3 vxMat3::operator*(const vxMat3& a) const { return vxMat3(mat[0] * a, mat[1] * a, mat[2] * a); }
inline vxMat3& vxMat3::operator+=(const vxMat3& a) {
    mat[0] += a.mat[0];
    mat[1] += a.mat[1];
    mat[2] += a.mat[2];
    return *this;
}
inline vxMat3& vxMat3::operator-=(const vxMat3& a) {
    mat[0] -= a.mat[0];
    mat[1] -= a.mat[1];
    mat[2] -= a.mat[2];
    return *this;
}
inline vxMat3& vxMat3::operator*=(float a) {
    mat[0] *= a;
    mat[1] *= a;
    mat[2] *= a;
    return *this;
}
inline void vxMat3::Zero() { *this = mat3Zero; }
inline void vxMat3::Identity() { *this = mat3Identity; }
inline bool vxMat3::IsIdentity(float epsilon) const { return Compare(mat3Identity, epsilon); }
inline vxMat3 vxMat3::Transpose() const {
    return vxMat3(mat[0].x, mat[1].x, mat[2].x, mat[0].y, mat[1].y, mat[2].y, mat[0].z, mat[1].z, mat[2].z);
}
// Transpose reads the whole matrix into a new one before the assignment, so no element is
// overwritten while still needed.
inline vxMat3& vxMat3::TransposeSelf() { return *this = Transpose(); }

// The adjugate over the determinant, with the reciprocal and the scaling in double precision.
// Inline, as the engine's most used inverse; the cofactors of row 0 are the determinant's minors.
inline bool vxMat3::InverseSelf() {
    // An alias of this matrix, not a copy, so the elements must stay unwritten until the last
    // cofactor has been read.
    const vxVec3* m = mat;
    const float minor0 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float minor1 = m[1][0] * m[2][2] - m[1][2] * m[2][0];
    const float minor2 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * minor0 - m[0][1] * minor1 + m[0][2] * minor2;
    // The limit is absolute and takes no account of scale: a uniform scale of 1e-4 has a
    // determinant near 1e-12 and is inverted, while 1e-5 gives about 1e-15 and is refused.
    if (std::fabs(static_cast<double>(det)) < VX_MATRIX_INVERSE_EPSILON) {
        return false;
    }
    const double invDet = 1.0 / det;
    // The numbers are row-major positions in the result, so the transposition is already done. The
    // cofactor's sign is folded into the order of the two products, whereas minor1 is negated at
    // the end.
    const float adj1 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    const float adj2 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    const float adj4 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    const float adj5 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    const float adj7 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    const float adj8 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    *this = vxMat3(
        static_cast<float>(minor0 * invDet), static_cast<float>(adj1 * invDet), static_cast<float>(adj2 * invDet),
        static_cast<float>(-minor1 * invDet), static_cast<float>(adj4 * invDet), static_cast<float>(adj5 * invDet),
        static_cast<float>(minor2 * invDet), static_cast<float>(adj7 * invDet), static_cast<float>(adj8 * invDet));
    return true;
}
inline vxMat3 vxMat3::Inverse() const {
    vxMat3 inverse = *this;
    inverse.InverseSelf();
    return inverse;
}
inline vxMat3 vxMat3::InverseFast() const {
    vxMat3 inverse = *this;
    inverse.InverseFastSelf();
    return inverse;
}
// For a rotation, v's components count along the forward, left and up axes: (1, 0, 0) yields row
// 0, the forward axis itself.
inline vxVec3 operator*(const vxVec3& v, const vxMat3& m) { return m[0] * v.x + m[1] * v.y + m[2] * v.z; }

// vxMat4

inline vxMat4 vxMat4::operator+(const vxMat4& a) const {
    return vxMat4(mat[0] + a.mat[0], mat[1] + a.mat[1], mat[2] + a.mat[2], mat[3] + a.mat[3]);
}
inline vxMat4 vxMat4::operator-(const vxMat4& a) const {
    return vxMat4(mat[0] - a.mat[0], mat[1] - a.mat[1], mat[2] - a.mat[2], mat[3] - a.mat[3]);
}
// Row i of the product is row i of this matrix taken as a row vector times a.
inline vxMat4 vxMat4::operator*(const vxMat4& a) const {
    const vxVec4 a0 = a.mat[0];
    const vxVec4 a1 = a.mat[1];
    const vxVec4 a2 = a.mat[2];
    const vxVec4 a3 = a.mat[3];
    return vxMat4(a0 * mat[0].x + a1 * mat[0].y + a2 * mat[0].z + a3 * mat[0].w,
                  a0 * mat[1].x + a1 * mat[1].y + a2 * mat[1].z + a3 * mat[1].w,
                  a0 * mat[2].x + a1 * mat[2].y + a2 * mat[2].z + a3 * mat[2].w,
                  a0 * mat[3].x + a1 * mat[3].y + a2 * mat[3].z + a3 * mat[3].w);
}
inline bool vxMat4::Compare(const vxMat4& a) const {
    // Stops at the first row that differs.
    return mat[0].Compare(a.mat[0]) && mat[1].Compare(a.mat[1]) && mat[2].Compare(a.mat[2]) && mat[3].Compare(a.mat[3]);
}
inline bool vxMat4::Compare(const vxMat4& a, float epsilon) const {
    return mat[0].Compare(a.mat[0], epsilon) && mat[1].Compare(a.mat[1], epsilon) &&
           mat[2].Compare(a.mat[2], epsilon) && mat[3].Compare(a.mat[3], epsilon);
}
inline void vxMat4::Zero() { *this = mat4Zero; }
inline void vxMat4::Identity() { *this = mat4Identity; }
inline bool vxMat4::IsIdentity(float epsilon) const { return Compare(mat4Identity, epsilon); }
inline vxMat4 vxMat4::Inverse() const {
    vxMat4 inverse = *this;
    inverse.InverseSelf();
    return inverse;
}
inline vxMat4 vxMat4::InverseFast() const {
    vxMat4 inverse = *this;
    // The result is dropped, so a copy that could not be inverted by blocks comes back unchanged,
    // even if Inverse would have managed it.
    inverse.InverseFastSelf();
    return inverse;
}
inline vxVec4 operator*(const vxVec4& v, const vxMat4& m) { return m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w; }

// vxMat5, vxMat6: element loops over the row-major floats.

inline vxMat5 vxMat5::Inverse() const {
    vxMat5 inverse = *this;
    inverse.InverseSelf();
    return inverse;
}
inline vxMat5 vxMat5::InverseFast() const {
    vxMat5 inverse = *this;
    inverse.InverseFastSelf();
    return inverse;
}
inline void vxMat5::Identity() { *this = mat5Identity; }
inline bool vxMat5::IsIdentity(float epsilon) const { return Compare(mat5Identity, epsilon); }

inline vxMat6 vxMat6::Inverse() const {
    vxMat6 inverse = *this;
    inverse.InverseSelf();
    return inverse;
}
inline vxMat6 vxMat6::InverseFast() const {
    vxMat6 inverse = *this;
    inverse.InverseFastSelf();
    return inverse;
}
inline void vxMat6::Identity() { *this = mat6Identity; }
// An epsilon of 0.001 accepts a diagonal element of 1.0005 or an off-diagonal one of -0.0005; a
// NaN anywhere makes it false.
inline bool vxMat6::IsIdentity(float epsilon) const { return Compare(mat6Identity, epsilon); }

#endif
