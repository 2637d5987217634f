// The matrix constants, determinants, the adjugate and partitioned inverses, the larger
// transposes, the inertia-tensor operations and the texts. A failed inversion leaves the
// matrix exactly as it was: every result is built in locals and written only on success.
#include "core/math/Matrix.h"

#include <cstring>

#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"

// Constant-initialised, so other static initialisers may read them.
constexpr vxMat2 mat2Zero(0, 0, 0, 0);
constexpr vxMat2 mat2Identity(1, 0, 0, 1);
constexpr vxMat3 mat3Zero(0, 0, 0, 0, 0, 0, 0, 0, 0);
constexpr vxMat3 mat3Identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
constexpr vxMat4 mat4Zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
constexpr vxMat4 mat4Identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
constexpr vxMat5 mat5Zero(vxVec5(0, 0, 0, 0, 0), vxVec5(0, 0, 0, 0, 0), vxVec5(0, 0, 0, 0, 0), vxVec5(0, 0, 0, 0, 0),
                          vxVec5(0, 0, 0, 0, 0));
constexpr vxMat5 mat5Identity(vxVec5(1, 0, 0, 0, 0), vxVec5(0, 1, 0, 0, 0), vxVec5(0, 0, 1, 0, 0),
                              vxVec5(0, 0, 0, 1, 0), vxVec5(0, 0, 0, 0, 1));
constexpr vxMat6 mat6Zero(vxVec6(0, 0, 0, 0, 0, 0), vxVec6(0, 0, 0, 0, 0, 0), vxVec6(0, 0, 0, 0, 0, 0),
                          vxVec6(0, 0, 0, 0, 0, 0), vxVec6(0, 0, 0, 0, 0, 0), vxVec6(0, 0, 0, 0, 0, 0));
constexpr vxMat6 mat6Identity(vxVec6(1, 0, 0, 0, 0, 0), vxVec6(0, 1, 0, 0, 0, 0), vxVec6(0, 0, 1, 0, 0, 0),
                              vxVec6(0, 0, 0, 1, 0, 0), vxVec6(0, 0, 0, 0, 1, 0), vxVec6(0, 0, 0, 0, 0, 1));

static bool IsSingular(float determinant) {
    return std::fabs(static_cast<double>(determinant)) < VX_MATRIX_INVERSE_EPSILON;
}

// The product rounded back to single precision: cofactor times the double reciprocal.
static float Scaled(float cofactor, double invDet) { return static_cast<float>(cofactor * invDet); }

// A 3x3 minor expanded along one of its rows (elements a, b, c) over the 2x2 minors of the
// other two rows, named by the column pairs they leave: (b, c), (a, c) and (a, b).
static float Expand3(float a, float b, float c, float minorBC, float minorAC, float minorAB) {
    return a * minorBC - b * minorAC + c * minorAB;
}

// ---- element by element, for the 5x5 and 6x6 operators ----

static void AddElements(float* out, const float* a, const float* b, int count) {
    for (int i = 0; i < count; i++) {
        out[i] = a[i] + b[i];
    }
}

static void SubtractElements(float* out, const float* a, const float* b, int count) {
    for (int i = 0; i < count; i++) {
        out[i] = a[i] - b[i];
    }
}

static void ScaleElements(float* out, const float* a, float scale, int count) {
    for (int i = 0; i < count; i++) {
        out[i] = a[i] * scale;
    }
}

static bool CompareElements(const float* a, const float* b, int count) {
    for (int i = 0; i < count; i++) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A difference that is not a number fails too.
static bool CompareElements(const float* a, const float* b, int count, float epsilon) {
    for (int i = 0; i < count; i++) {
        if (!(std::fabs(a[i] - b[i]) <= epsilon)) {
            return false;
        }
    }
    return true;
}

// ---- small blocks of the partitioned inverses ----

// Determinant of a row-major 3x3 block along row 0 and its adjugate (transposed cofactors).
static float Adjugate3(const float* m, float* adj) {
    const float minor0 = m[4] * m[8] - m[5] * m[7];
    const float minor1 = m[3] * m[8] - m[5] * m[6];
    const float minor2 = m[3] * m[7] - m[4] * m[6];
    adj[0] = minor0;
    adj[1] = m[2] * m[7] - m[1] * m[8];
    adj[2] = m[1] * m[5] - m[2] * m[4];
    adj[3] = -minor1;
    adj[4] = m[0] * m[8] - m[2] * m[6];
    adj[5] = m[2] * m[3] - m[0] * m[5];
    adj[6] = minor2;
    adj[7] = m[1] * m[6] - m[0] * m[7];
    adj[8] = m[0] * m[4] - m[1] * m[3];
    return m[0] * minor0 - m[1] * minor1 + m[2] * minor2;
}

// Inverts a 2x2 or 3x3 row-major block in place; every step, the reciprocal too, in single precision.
static bool InvertBlockFast(float* m, int size) {
    if (size == 2) {
        const float det = m[0] * m[3] - m[1] * m[2];
        if (IsSingular(det)) {
            return false;
        }
        const float invDet = 1.0f / det;
        const float m0 = m[0];
        m[0] = m[3] * invDet;
        m[1] = -m[1] * invDet;
        m[2] = -m[2] * invDet;
        m[3] = m0 * invDet;
        return true;
    }
    float adj[9];
    const float det = Adjugate3(m, adj);
    if (IsSingular(det)) {
        return false;
    }
    const float invDet = 1.0f / det;
    for (int i = 0; i < 9; i++) {
        m[i] = adj[i] * invDet;
    }
    return true;
}

// out (rows x cols) = x (rows x inner) * y (inner x cols), all row-major; out is neither input.
static void MultiplyBlocks(float* out, const float* x, const float* y, int rows, int inner, int cols) {
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            float sum = x[r * inner] * y[c];
            for (int k = 1; k < inner; k++) {
                sum += x[r * inner + k] * y[k * cols + c];
            }
            out[r * cols + c] = sum;
        }
    }
}

// Copies the block of rows [row0, row0 + rows) and columns [col0, col0 + cols) of an n x n matrix.
static void GetBlock(float* block, const float* m, int n, int row0, int col0, int rows, int cols) {
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            block[r * cols + c] = m[(row0 + r) * n + col0 + c];
        }
    }
}

static void SetBlock(float* m, const float* block, int n, int row0, int col0, int rows, int cols) {
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            m[(row0 + r) * n + col0 + c] = block[r * cols + c];
        }
    }
}

// The partitioned inverse of an n x n matrix (n = 4 to 6) with a leading a x a block A, B to its
// right, C below and the trailing d x d block D. Fails, leaving m untouched, when A or
// C * A^-1 * B - D is singular, even if the whole matrix is not.
static bool InverseFastPartitioned(float* m, int n, int a) {
    const int d = n - a;
    float r0[9], b[9], c[9], dd[9], r1[9], r2[9], r3[9], t[9];
    GetBlock(r0, m, n, 0, 0, a, a);
    GetBlock(b, m, n, 0, a, a, d);
    GetBlock(c, m, n, a, 0, d, a);
    GetBlock(dd, m, n, a, a, d, d);
    if (!InvertBlockFast(r0, a)) {
        return false;
    }
    MultiplyBlocks(r1, c, r0, d, a, a);  // C * A^-1
    MultiplyBlocks(r2, r0, b, a, a, d);  // A^-1 * B
    MultiplyBlocks(r3, c, r2, d, a, d);
    for (int i = 0; i < d * d; i++) {
        r3[i] -= dd[i];
    }
    if (!InvertBlockFast(r3, d)) {
        return false;
    }
    MultiplyBlocks(t, r3, r1, d, d, a);
    memcpy(r1, t, sizeof(float) * d * a);
    MultiplyBlocks(t, r2, r1, a, d, a);
    for (int i = 0; i < a * a; i++) {
        r0[i] -= t[i];
    }
    MultiplyBlocks(t, r2, r3, a, d, d);
    for (int i = 0; i < d * d; i++) {
        r3[i] = -r3[i];
    }
    SetBlock(m, r0, n, 0, 0, a, a);
    SetBlock(m, t, n, 0, a, a, d);
    SetBlock(m, r1, n, a, 0, d, a);
    SetBlock(m, r3, n, a, a, d, d);
    return true;
}

// ---- minors by column set, for the 5x5 and 6x6 adjugates ----

static int BitCount(int mask) {
    int count = 0;
    for (; mask != 0; mask &= mask - 1) {
        count++;
    }
    return count;
}

// Extends the minors of a block of rows (one per column set, indexed by bit mask) by the row
// just above the block: each new minor of `size` columns is expanded along that top row, the
// columns taken in ascending order with alternating signs. below[0] = 1 stands for no rows.
static void ExtendMinors(float* out, const float* row, const float* below, int n, int size) {
    for (int mask = 1; mask < (1 << n); mask++) {
        if (BitCount(mask) != size) {
            continue;
        }
        float sum = 0.0f;
        int term = 0;
        for (int col = 0; col < n; col++) {
            if ((mask & (1 << col)) == 0) {
                continue;
            }
            const float product = row[col] * below[mask & ~(1 << col)];
            if (term == 0) {
                sum = product;
            } else if (term & 1) {
                sum -= product;
            } else {
                sum += product;
            }
            term++;
        }
        out[mask] = sum;
    }
}

static const int MAX_MINOR_SIZE = 6;

// minors[k] holds the minors of rows k to n - 1, from the bottom row upwards.
static void BottomMinors(float minors[][1 << MAX_MINOR_SIZE], const float* m, int n) {
    minors[n][0] = 1.0f;
    for (int k = n - 1; k >= 0; k--) {
        ExtendMinors(minors[k], m + k * n, minors[k + 1], n, n - k);
    }
}

static float DeterminantByMinors(const float* m, int n) {
    float minors[MAX_MINOR_SIZE + 1][1 << MAX_MINOR_SIZE];
    BottomMinors(minors, m, n);
    return minors[0][(1 << n) - 1];
}

// The adjugate inverse of an n x n matrix (5 or 6) with the determinant computed as
// DeterminantByMinors does; m is untouched when the matrix is singular.
static bool InverseByMinors(float* m, int n) {
    float minors[MAX_MINOR_SIZE + 1][1 << MAX_MINOR_SIZE];
    BottomMinors(minors, m, n);
    const int all = (1 << n) - 1;
    const float det = minors[0][all];
    if (IsSingular(det)) {
        return false;
    }
    const double invDet = 1.0 / det;
    float inverse[MAX_MINOR_SIZE * MAX_MINOR_SIZE];
    float work[2][1 << MAX_MINOR_SIZE];
    for (int skipRow = 0; skipRow < n; skipRow++) {
        // The rows without skipRow: those below it are kept, those above are added one by one.
        const float* rowsMinors = minors[skipRow + 1];
        for (int r = skipRow - 1; r >= 0; r--) {
            float* next = work[r & 1];
            ExtendMinors(next, m + r * n, rowsMinors, n, n - 1 - r);
            rowsMinors = next;
        }
        for (int skipCol = 0; skipCol < n; skipCol++) {
            const float minor = rowsMinors[all & ~(1 << skipCol)];
            const float cofactor = ((skipRow + skipCol) & 1) ? -minor : minor;
            inverse[skipCol * n + skipRow] = Scaled(cofactor, invDet);
        }
    }
    memcpy(m, inverse, sizeof(float) * n * n);
    return true;
}

static void TransposeSquare(float* m, int n) {
    for (int r = 0; r < n; r++) {
        for (int c = r + 1; c < n; c++) {
            const float t = m[r * n + c];
            m[r * n + c] = m[c * n + r];
            m[c * n + r] = t;
        }
    }
}

// ---- vxMat2 ----

bool vxMat2::InverseSelf() {
    const float det = Determinant();
    if (IsSingular(det)) {
        return false;
    }
    const double invDet = 1.0 / det;
    const float first = mat[0].x;
    mat[0].x = Scaled(mat[1].y, invDet);
    mat[0].y = Scaled(-mat[0].y, invDet);
    mat[1].x = Scaled(-mat[1].x, invDet);
    mat[1].y = Scaled(first, invDet);
    return true;
}

const char* vxMat2::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// ---- vxMat3 ----

// Along row 0; the inline InverseSelf expands the same way, so both agree on singularity.
float vxMat3::Determinant() const {
    const float minor0 = mat[1][1] * mat[2][2] - mat[1][2] * mat[2][1];
    const float minor1 = mat[1][0] * mat[2][2] - mat[1][2] * mat[2][0];
    const float minor2 = mat[1][0] * mat[2][1] - mat[1][1] * mat[2][0];
    return mat[0][0] * minor0 - mat[0][1] * minor1 + mat[0][2] * minor2;
}

// Adds mass times the change of the centre-of-mass terms, old position minus new.
vxMat3& vxMat3::TranslateInertiaSelf(float mass, const vxVec3& centerOfMass, const vxVec3& translation) {
    const vxVec3& c = centerOfMass;
    const vxVec3 n = centerOfMass + translation;
    mat[0][0] += mass * ((c.y * c.y + c.z * c.z) - (n.y * n.y + n.z * n.z));
    mat[1][1] += mass * ((c.x * c.x + c.z * c.z) - (n.x * n.x + n.z * n.z));
    mat[2][2] += mass * ((c.x * c.x + c.y * c.y) - (n.x * n.x + n.y * n.y));
    const float s01 = mass * (n.x * n.y - c.x * c.y);
    const float s12 = mass * (n.y * n.z - c.y * c.z);
    const float s02 = mass * (n.x * n.z - c.x * c.z);
    mat[0][1] += s01;
    mat[1][0] += s01;
    mat[1][2] += s12;
    mat[2][1] += s12;
    mat[0][2] += s02;
    mat[2][0] += s02;
    return *this;
}

vxMat3 vxMat3::TranslateInertia(float mass, const vxVec3& centerOfMass, const vxVec3& translation) const {
    vxMat3 moved = *this;
    return moved.TranslateInertiaSelf(mass, centerOfMass, translation);
}

vxMat3 vxMat3::RotateInertia(const vxMat3& rotation) const { return rotation.Transpose() * *this * rotation; }

vxMat3& vxMat3::RotateInertiaSelf(const vxMat3& rotation) { return *this = RotateInertia(rotation); }

vxMat4 vxMat3::ToMat4() const {
    return vxMat4(mat[0].x, mat[1].x, mat[2].x, 0.0f, mat[0].y, mat[1].y, mat[2].y, 0.0f, mat[0].z, mat[1].z, mat[2].z,
                  0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Pitch from row 0's z; when the forward axis is within 2^-10 of vertical, yaw and roll turn
// about the same axis and all of it goes into the yaw. The cosine is compared in double; the
// single-precision cosine of a float angle decides the same way for every float, as no float
// angle has a cosine within its rounding error of 2^-10.
vxAngles vxMat3::ToAngles() const {
    float s = mat[0][2];
    if (s > 1.0f) {
        s = 1.0f;
    } else if (s < -1.0f) {
        s = -1.0f;
    }
    const float theta = -std::asin(s);
    const double c = std::cos(theta);
    vxAngles angles;
    angles.pitch = theta * vxMath::RadToDeg;
    if (c > static_cast<double>(vxMath::FloatEpsilon * 8192.0f)) {
        angles.yaw = std::atan2(mat[0][1], mat[0][0]) * vxMath::RadToDeg;
        angles.roll = std::atan2(mat[1][2], mat[2][2]) * vxMath::RadToDeg;
    } else {
        angles.yaw = -std::atan2(mat[1][0], mat[1][1]) * vxMath::RadToDeg;
        angles.roll = 0.0f;
    }
    return angles;
}

// From the trace when it is positive, else from the largest diagonal element (ties keep the
// lower index), which keeps the square root's argument away from 0.
vxQuat vxMat3::ToQuat() const {
    vxQuat q;
    const float trace = (mat[0][0] + mat[1][1]) + mat[2][2];
    if (trace > 0.0f) {
        const float t = trace + 1.0f;
        const float s = vxMath::InvSqrt(t) * 0.5f;
        q.w = t * s;
        q.x = (mat[2][1] - mat[1][2]) * s;
        q.y = (mat[0][2] - mat[2][0]) * s;
        q.z = (mat[1][0] - mat[0][1]) * s;
        return q;
    }
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (mat[0][0] < mat[1][1]) {
        i = 1;
    }
    if (mat[2][2] > mat[i][i]) {
        i = 2;
    }
    const int j = next[i];
    const int k = next[j];
    const float t = ((1.0f - mat[j][j]) + mat[i][i]) - mat[k][k];
    const float s = vxMath::InvSqrt(t) * 0.5f;
    q[i] = t * s;
    q.w = (mat[k][j] - mat[j][k]) * s;
    q[j] = (mat[i][j] + mat[j][i]) * s;
    q[k] = (mat[i][k] + mat[k][i]) * s;
    return q;
}

vxCQuat vxMat3::ToCQuat() const { return ToQuat().ToCQuat(); }

// The matrix is kept as the rotation's cache, so its axis matrix needs no rebuilding.
vxRotation vxMat3::ToRotation() const {
    vxRotation rotation = vxRotation::FromQuat(ToQuat(), 1e-10f);
    rotation.axis = *this;
    rotation.axisValid = true;
    return rotation;
}

vxVec3 vxMat3::ToAngularVelocity() const {
    const vxRotation rotation = ToRotation();
    return rotation.GetVec() * (rotation.GetAngle() * vxMath::DegToRad);
}

const char* vxMat3::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// ---- vxMat4 ----

// The 2x2 minors of rows 0-1 and the 3x3 minors of rows 0-2 of a 4x4 matrix, named by the
// columns they keep; the determinant expands along row 3 over the 3x3 ones.
namespace {
struct Mat4TopMinors {
    float p01, p02, p03, p12, p13, p23;
    float d012, d013, d023, d123;
    float determinant;
};
}  // namespace

static Mat4TopMinors TopMinors(const vxVec4* m) {
    Mat4TopMinors t;
    t.p01 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    t.p02 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
    t.p03 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
    t.p12 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    t.p13 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
    t.p23 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
    t.d012 = Expand3(m[2][0], m[2][1], m[2][2], t.p12, t.p02, t.p01);
    t.d013 = Expand3(m[2][0], m[2][1], m[2][3], t.p13, t.p03, t.p01);
    t.d023 = Expand3(m[2][0], m[2][2], m[2][3], t.p23, t.p03, t.p02);
    t.d123 = Expand3(m[2][1], m[2][2], m[2][3], t.p23, t.p13, t.p12);
    t.determinant = -m[3][0] * t.d123 + m[3][1] * t.d023 - m[3][2] * t.d013 + m[3][3] * t.d012;
    return t;
}

float vxMat4::Determinant() const { return TopMinors(mat).determinant; }

// Cofactors from two sets of 2x2 minors: of rows 0-1 (p) for the cofactors of rows 2 and 3,
// of rows 2-3 (q) for those of rows 0 and 1.
bool vxMat4::InverseSelf() {
    const vxVec4* m = mat;
    const Mat4TopMinors t = TopMinors(m);
    if (IsSingular(t.determinant)) {
        return false;
    }
    const double invDet = 1.0 / t.determinant;

    const float q01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const float q02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const float q03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const float q12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const float q13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const float q23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];

    // Minors of rows 1-3 (without row 0), rows 0, 2, 3 (without row 1) and rows 0, 1, 3 (without row 2).
    const float minor00 = Expand3(m[1][1], m[1][2], m[1][3], q23, q13, q12);
    const float minor01 = Expand3(m[1][0], m[1][2], m[1][3], q23, q03, q02);
    const float minor02 = Expand3(m[1][0], m[1][1], m[1][3], q13, q03, q01);
    const float minor03 = Expand3(m[1][0], m[1][1], m[1][2], q12, q02, q01);
    const float minor10 = Expand3(m[0][1], m[0][2], m[0][3], q23, q13, q12);
    const float minor11 = Expand3(m[0][0], m[0][2], m[0][3], q23, q03, q02);
    const float minor12 = Expand3(m[0][0], m[0][1], m[0][3], q13, q03, q01);
    const float minor13 = Expand3(m[0][0], m[0][1], m[0][2], q12, q02, q01);
    const float minor20 = Expand3(m[3][1], m[3][2], m[3][3], t.p23, t.p13, t.p12);
    const float minor21 = Expand3(m[3][0], m[3][2], m[3][3], t.p23, t.p03, t.p02);
    const float minor22 = Expand3(m[3][0], m[3][1], m[3][3], t.p13, t.p03, t.p01);
    const float minor23 = Expand3(m[3][0], m[3][1], m[3][2], t.p12, t.p02, t.p01);

    // Element (r, c) is the cofactor of (c, r) over the determinant.
    const float adjugate[16] = {minor00, -minor10, minor20, -t.d123, -minor01, minor11, -minor21, t.d023,
                                minor02, -minor12, minor22, -t.d013, -minor03, minor13, -minor23, t.d012};
    float* out = ToFloatPtr();
    for (int i = 0; i < 16; i++) {
        out[i] = Scaled(adjugate[i], invDet);
    }
    return true;
}

bool vxMat4::InverseFastSelf() { return InverseFastPartitioned(ToFloatPtr(), 4, 2); }

vxMat4 vxMat4::Transpose() const {
    vxMat4 t = *this;
    return t.TransposeSelf();
}

vxMat4& vxMat4::TransposeSelf() {
    TransposeSquare(ToFloatPtr(), 4);
    return *this;
}

const char* vxMat4::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// ---- vxMat5 ----

vxMat5::vxMat5(const float src[5][5]) { memcpy(ToFloatPtr(), src, sizeof(mat)); }

vxMat5 vxMat5::operator+(const vxMat5& a) const {
    vxMat5 r;
    AddElements(r.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr(), 25);
    return r;
}

vxMat5 vxMat5::operator-(const vxMat5& a) const {
    vxMat5 r;
    SubtractElements(r.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr(), 25);
    return r;
}

vxMat5 vxMat5::operator*(float a) const {
    vxMat5 r;
    ScaleElements(r.ToFloatPtr(), ToFloatPtr(), a, 25);
    return r;
}

vxMat5 vxMat5::operator*(const vxMat5& a) const {
    vxMat5 r;
    MultiplyBlocks(r.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr(), 5, 5, 5);
    return r;
}

bool vxMat5::Compare(const vxMat5& a) const { return CompareElements(ToFloatPtr(), a.ToFloatPtr(), 25); }

bool vxMat5::Compare(const vxMat5& a, float epsilon) const {
    return CompareElements(ToFloatPtr(), a.ToFloatPtr(), 25, epsilon);
}

void vxMat5::Zero() { *this = mat5Zero; }

float vxMat5::Determinant() const { return DeterminantByMinors(ToFloatPtr(), 5); }

bool vxMat5::InverseSelf() { return InverseByMinors(ToFloatPtr(), 5); }

bool vxMat5::InverseFastSelf() { return InverseFastPartitioned(ToFloatPtr(), 5, 3); }

vxMat5 vxMat5::Transpose() const {
    vxMat5 t = *this;
    return t.TransposeSelf();
}

vxMat5& vxMat5::TransposeSelf() {
    TransposeSquare(ToFloatPtr(), 5);
    return *this;
}

const char* vxMat5::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

vxVec5 operator*(const vxVec5& v, const vxMat5& m) {
    vxVec5 r;
    MultiplyBlocks(r.ToFloatPtr(), v.ToFloatPtr(), m.ToFloatPtr(), 1, 5, 5);
    return r;
}

// ---- vxMat6 ----

vxMat6::vxMat6(const float src[6][6]) { memcpy(ToFloatPtr(), src, sizeof(mat)); }

vxMat6 vxMat6::operator+(const vxMat6& a) const {
    vxMat6 r;
    AddElements(r.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr(), 36);
    return r;
}

vxMat6 vxMat6::operator-(const vxMat6& a) const {
    vxMat6 r;
    SubtractElements(r.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr(), 36);
    return r;
}

vxMat6 vxMat6::operator*(float a) const {
    vxMat6 r;
    ScaleElements(r.ToFloatPtr(), ToFloatPtr(), a, 36);
    return r;
}

vxMat6 vxMat6::operator*(const vxMat6& a) const {
    vxMat6 r;
    MultiplyBlocks(r.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr(), 6, 6, 6);
    return r;
}

bool vxMat6::Compare(const vxMat6& a) const { return CompareElements(ToFloatPtr(), a.ToFloatPtr(), 36); }

bool vxMat6::Compare(const vxMat6& a, float epsilon) const {
    return CompareElements(ToFloatPtr(), a.ToFloatPtr(), 36, epsilon);
}

void vxMat6::Zero() { *this = mat6Zero; }

float vxMat6::Determinant() const { return DeterminantByMinors(ToFloatPtr(), 6); }

bool vxMat6::InverseSelf() { return InverseByMinors(ToFloatPtr(), 6); }

bool vxMat6::InverseFastSelf() { return InverseFastPartitioned(ToFloatPtr(), 6, 3); }

vxMat6 vxMat6::Transpose() const {
    vxMat6 t = *this;
    return t.TransposeSelf();
}

vxMat6& vxMat6::TransposeSelf() {
    TransposeSquare(ToFloatPtr(), 6);
    return *this;
}

const char* vxMat6::ToString(int precision) const {
    return vxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

vxVec6 operator*(const vxVec6& v, const vxMat6& m) {
    vxVec6 r;
    MultiplyBlocks(r.ToFloatPtr(), v.ToFloatPtr(), m.ToFloatPtr(), 1, 6, 6);
    return r;
}
