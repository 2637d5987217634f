// Row-major render matrices: products, inverse, frame and light matrices and the screen extent
// of a box.
#include "renderer/backend/RenderMatrix.h"

#include <cfloat>
#include <cmath>

#include "core/math/Math.h"
#include "renderer/world/RenderWorldLocal.h"

// Builds camera, frame and light transforms, and measures how much of the screen and depth range a
// box covers through a combined matrix. The builders write all 16 elements, so their results can
// feed R_MatrixMultiply, whose product can serve as the mvp of the two box functions. The corner
// version divides eight points and gives up tightness once one is at or behind the eye. The
// clipped version first cuts six faces in homogeneous space, and uses R_MatrixInverse to notice a
// viewpoint within the box.
const float RENDER_MATRIX_DIVIDE_GUARD = FLT_MIN;
// Large but finite, so the mapping (v + 1) / 2 of an unset or unlimited bound stays finite and
// then clamps to 0 or 1.
static const float RENDER_MATRIX_INFINITY = 1e30f;
// An absolute limit, not one relative to the matrix's scale: a diagonal matrix of four 1e-5
// entries has determinant 1e-20 and counts as singular.
static const float RENDER_MATRIX_INVERSE_EPSILON = 1e-16f;

const vxBounds renderMatrixUnitCube(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 1.0f, 1.0f));

const float renderMatrixWindowToClip[16] = {2.0f, 0.0f, 0.0f, -1.0f, 0.0f, 2.0f, 0.0f, -1.0f,
                                            0.0f, 0.0f, 2.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

void R_TransposeMatrix(const float in[16], float out[16]) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // Writes land on elements still to be read if both arrays are the same, which is why
            // they must differ.
            out[c * 4 + r] = in[r * 4 + c];
        }
    }
}

// Fused multiply-adds keep the product exact to one rounding per term. Without hardware FMA,
// std::fmaf is a library call, so x86-64 builds carry an FMA clone picked at load time; both
// clones round identically. ThreadSanitizer builds go without: the load-time resolver runs
// before its runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VX_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define VX_FMA_CLONES
#endif

VX_FMA_CLONES void R_MatrixMultiply(const float* __restrict a, const float* __restrict b, float* __restrict out) {
    // Row r of the product is the rows of b weighted by row r of a: four-wide over columns.
    for (int r = 0; r < 4; r++) {
        // Row r of a is read before row r of out is written, but b is read again for every row, so
        // an out sharing b's storage would spoil the later rows.
        const float a0 = a[r * 4 + 0], a1 = a[r * 4 + 1], a2 = a[r * 4 + 2], a3 = a[r * 4 + 3];
        float sum[4];
        for (int c = 0; c < 4; c++) {
            sum[c] = a0 * b[0 * 4 + c];
        }
        for (int c = 0; c < 4; c++) {
            sum[c] = std::fmaf(a1, b[1 * 4 + c], sum[c]);
        }
        for (int c = 0; c < 4; c++) {
            sum[c] = std::fmaf(a2, b[2 * 4 + c], sum[c]);
        }
        for (int c = 0; c < 4; c++) {
            out[r * 4 + c] = std::fmaf(a3, b[3 * 4 + c], sum[c]);
        }
    }
}

// Inverts by cofactors built from shared 2x2 minors, with no pivoting. All 16 inputs are copied to
// locals first, which is what lets out be the same array as src.
bool R_MatrixInverse(const float src[16], float out[16]) {
    const float a00 = src[0], a01 = src[1], a02 = src[2], a03 = src[3];
    const float a10 = src[4], a11 = src[5], a12 = src[6], a13 = src[7];
    const float a20 = src[8], a21 = src[9], a22 = src[10], a23 = src[11];
    const float a30 = src[12], a31 = src[13], a32 = src[14], a33 = src[15];

    // 2x2 minors of the top two rows and of the bottom two rows.
    const float s0 = a00 * a11 - a10 * a01;
    const float s1 = a00 * a12 - a10 * a02;
    const float s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02;
    const float s4 = a01 * a13 - a11 * a03;
    const float s5 = a02 * a13 - a12 * a03;
    const float c0 = a20 * a31 - a30 * a21;
    const float c1 = a20 * a32 - a30 * a22;
    const float c2 = a20 * a33 - a30 * a23;
    const float c3 = a21 * a32 - a31 * a22;
    const float c4 = a21 * a33 - a31 * a23;
    const float c5 = a22 * a33 - a32 * a23;

    // Expansion along the top two rows: each of their minors times the complementary minor of the
    // bottom two, with alternating cofactor signs.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (std::fabs(det) < RENDER_MATRIX_INVERSE_EPSILON) {
        return false;
    }
    const float s = 1.0f / det;

    out[0] = (a11 * c5 - a12 * c4 + a13 * c3) * s;
    out[1] = (-a01 * c5 + a02 * c4 - a03 * c3) * s;
    out[2] = (a31 * s5 - a32 * s4 + a33 * s3) * s;
    out[3] = (-a21 * s5 + a22 * s4 - a23 * s3) * s;
    out[4] = (-a10 * c5 + a12 * c2 - a13 * c1) * s;
    out[5] = (a00 * c5 - a02 * c2 + a03 * c1) * s;
    out[6] = (-a30 * s5 + a32 * s2 - a33 * s1) * s;
    out[7] = (a20 * s5 - a22 * s2 + a23 * s1) * s;
    out[8] = (a10 * c4 - a11 * c2 + a13 * c0) * s;
    out[9] = (-a00 * c4 + a01 * c2 - a03 * c0) * s;
    out[10] = (a30 * s4 - a31 * s2 + a33 * s0) * s;
    out[11] = (-a20 * s4 + a21 * s2 - a23 * s0) * s;
    out[12] = (-a10 * c3 + a11 * c1 - a12 * c0) * s;
    out[13] = (a00 * c3 - a01 * c1 + a02 * c0) * s;
    out[14] = (-a30 * s3 + a31 * s1 - a32 * s0) * s;
    out[15] = (a20 * s3 - a21 * s1 + a22 * s0) * s;
    return true;
}

// The axis rows become columns, so local (1, 0, 0) lands at origin + axis[0]. Points are taken in
// forward, left, up order.
void R_MatrixFromOriginAxis(const vxVec3& origin, const vxMat3& axis, float out[16]) {
    for (int r = 0; r < 3; r++) {
        out[r * 4 + 0] = axis[0][r];
        out[r * 4 + 1] = axis[1][r];
        out[r * 4 + 2] = axis[2][r];
        out[r * 4 + 3] = origin[r];
    }
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

// The rows are right (minus left), up and backward (minus forward), and each translation is minus
// that row's dot product with origin. Negating a row flips its sign, hence the plus for left and
// forward. With forward (1, 0, 0) and origin (10, 0, 0), a point at x = 15 gets eye z = -15 + 10 =
// -5.
void R_ViewMatrixFromOriginAxis(const vxVec3& origin, const vxMat3& axis, float out[16]) {
    const vxVec3& forward = axis[0];
    const vxVec3& left = axis[1];
    const vxVec3& up = axis[2];
    out[0] = -left.x;
    out[1] = -left.y;
    out[2] = -left.z;
    out[3] = left * origin;
    out[4] = up.x;
    out[5] = up.y;
    out[6] = up.z;
    out[7] = -(up * origin);
    out[8] = -forward.x;
    out[9] = -forward.y;
    out[10] = -forward.z;
    out[11] = forward * origin;
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

// Maps a light-relative position from [-radius, radius] to [0, 1] on each axis; with radius 100, x
// = -100, 0 and 100 give 0, 0.5 and 1. w stays 1, so there is no perspective. Every radius
// component must be non-zero.
void R_PointLightProjection(const vxRenderLightLocal* light, float out[16]) {
    const vxVec3& radius = light->parms.lightRadius;
    for (int i = 0; i < 16; i++) {
        out[i] = 0.0f;
    }
    out[0 * 4 + 0] = 0.5f / radius.x;
    out[1 * 4 + 1] = 0.5f / radius.y;
    out[2 * 4 + 2] = 0.5f / radius.z;
    out[0 * 4 + 3] = 0.5f;
    out[1 * 4 + 3] = 0.5f;
    out[2 * 4 + 3] = 0.5f;
    out[3 * 4 + 3] = 1.0f;
}

void R_ParallelLightProjection(const vxRenderLightLocal* light, float out[16]) { R_PointLightProjection(light, out); }

// Projects light-relative points with w equal to their distance along the target direction. With
// right and up perpendicular to target, target + right lands at s = 1 and target + up at t = 0,
// because kt is negative.
void R_SpotLightProjection(const vxRenderLightLocal* light, float out[16]) {
    const renderLight_t& p = light->parms;
    const vxVec3 n = p.target * vxMath::InvSqrt(p.target.LengthSqr());
    const float targetLength = p.target.Length();
    const float ks = 0.5f * targetLength / p.right.LengthSqr();
    const float kt = -0.5f * targetLength / p.up.LengthSqr();

    // Distances are measured along the target direction. The minimums of 8 and 16 keep both planes
    // in front of the light and the division by zFar valid.
    float zNear = p.start * n;
    if (zNear < 8.0f) {
        zNear = 8.0f;
    }
    float zFar = p.end * n;
    if (zFar < 16.0f) {
        zFar = 16.0f;
    }

    const float nDotTarget = n * p.target;
    vxVec3 s = p.right * ks;
    // Adding a multiple of n adds a constant after the divide by w = n . p. The multiple is chosen
    // so that the target itself lands at exactly 0.5, even when right is not perpendicular to it.
    s += n * (0.5f - (s * p.target) / nDotTarget);
    vxVec3 t = p.up * kt;
    t += n * (0.5f - (t * p.target) / nDotTarget);
    // Depth is b * (d - zNear) / d at distance d: 0 at zNear and 1 at zFar + zNear, slightly
    // beyond zFar. With planes 8 and 16, b is 1.5, so d = 16 gives 0.75 and d = 24 gives 1.
    const float b = (zFar + zNear) / zFar;

    const float rows[16] = {s.x,     s.y,     s.z,     0.0f,        //
                            t.x,     t.y,     t.z,     0.0f,        //
                            b * n.x, b * n.y, b * n.z, -b * zNear,  //
                            n.x,     n.y,     n.z,     0.0f};
    for (int i = 0; i < 16; i++) {
        out[i] = rows[i];
    }
}

// A normalised device value in window space: (v + 1) / 2, clamped to [0, 1].
static float WindowSpace(float v) {
    const float w = (v + 1.0f) * 0.5f;
    return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}

// Inverted bounds stay inverted: a minimum of 1e30 becomes 1 and a maximum of -1e30 becomes 0.
static void BoundsToWindowSpace(vxBounds& b) {
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 3; j++) {
            b[i][j] = WindowSpace(b[i][j]);
        }
    }
}

// Leaves the divide to the caller, since w may be zero or negative and clipping must come before
// it.
static vxVec4 TransformHomogeneous(const float m[16], float x, float y, float z) {
    return vxVec4(m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                  m[8] * x + m[9] * y + m[10] * z + m[11], m[12] * x + m[13] * y + m[14] * z + m[15]);
}

// The two tests are independent, not else-if, because the first point added to inverted bounds
// must set both ends.
static void WidenBounds(vxBounds& b, float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int j = 0; j < 3; j++) {
        if (v[j] < b[0][j]) {
            b[0][j] = v[j];
        }
        if (v[j] > b[1][j]) {
            b[1][j] = v[j];
        }
    }
}

void R_ProjectBoundsCorners(vxBounds& result, const float mvp[16], const vxBounds& box, bool windowSpace) {
    const float inf = RENDER_MATRIX_INFINITY;
    result[0].Set(inf, inf, inf);
    result[1].Set(-inf, -inf, -inf);
    for (int i = 0; i < 8; i++) {
        // The bits of i pick minimum or maximum for x, y and z: i = 5 (binary 101) is maximum x,
        // minimum y, maximum z.
        const vxVec4 p = TransformHomogeneous(mvp, box[i & 1].x, box[(i >> 1) & 1].y, box[(i >> 2) & 1].z);
        if (p.w <= RENDER_MATRIX_DIVIDE_GUARD) {
            // At or behind the eye: the box may reach any part of the screen and the near plane.
            result[0].Set(-inf, -inf, -inf);
            result[1].x = inf;
            result[1].y = inf;
            // Later corners can only widen the bounds, so the unlimited sides survive them. The
            // maximum z is left to the corners in front; with none, it stays at -1e30.
            continue;
        }
        const float invW = 1.0f / p.w;
        WidenBounds(result, p.x * invW, p.y * invW, p.z * invW);
    }
    if (windowSpace) {
        BoundsToWindowSpace(result);
    }
}

// Point a + t (b - a) where the signed distances da and db change sign.
static vxVec4 ClipEdge(const vxVec4& a, const vxVec4& b, float da, float db) {
    // With da = 3 and db = -1, t is 3 / 4, so the new point lies three quarters of the way to b.
    // Interpolating all four components before the divide keeps the cut on the true edge.
    const float diff = da - db;
    float t = 1.0f;
    if (std::fabs(diff) > RENDER_MATRIX_DIVIDE_GUARD) {
        t = da / diff;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    return a + (b - a) * t;
}

// Walks the edges in order, keeping inside vertices and adding a point at each crossing. An edge
// can emit two vertices while later ones are still unread, so dest must not overlap src.
int R_ClipPolygonToClipPlane(vxVec4* dest, const vxVec4* src, int numVerts, int axis, float side) {
    if (numVerts < 1) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < numVerts; i++) {
        const vxVec4& a = src[i];
        const vxVec4& b = src[(i + 1) % numVerts];
        const float da = a.w - side * a[axis];
        const float db = b.w - side * b[axis];
        // A vertex exactly on the plane counts as outside, but an edge from it to an inside vertex
        // adds it back: da = 0 makes t = 0.
        const bool inA = da > 0.0f;
        const bool inB = db > 0.0f;
        if (inA) {
            dest[count++] = a;
        }
        if (inA != inB) {
            dest[count++] = ClipEdge(a, b, da, db);
        }
    }
    return count;
}

int R_ClipQuadToClipVolume(vxVec4* verts) {
    // Each pass can add at most one vertex; a quad ends with at most 10.
    vxVec4 work[20];
    int count = 0;
    for (int i = 0; i < 4; i++) {
        const vxVec4& a = verts[i];
        const vxVec4& b = verts[(i + 1) & 3];
        // This first pass keeps z > -w, reading from verts and writing to work, so verts is free
        // to receive the last pass.
        const float da = a.z + a.w;
        const float db = b.z + b.w;
        if (da > 0.0f) {
            work[count++] = a;
        }
        if ((da > 0.0f) != (db > 0.0f)) {
            work[count++] = ClipEdge(a, b, da, db);
        }
    }
    vxVec4 other[20];
    // Keeps z < w; together with the pass before, this leaves no vertex with negative w, rounding
    // aside. The remaining passes cut y and then x, alternating the two buffers because no pass
    // may write over its input.
    count = R_ClipPolygonToClipPlane(other, work, count, 2, 1.0f);
    count = R_ClipPolygonToClipPlane(work, other, count, 1, -1.0f);
    count = R_ClipPolygonToClipPlane(other, work, count, 1, 1.0f);
    count = R_ClipPolygonToClipPlane(work, other, count, 0, -1.0f);
    count = R_ClipPolygonToClipPlane(verts, work, count, 0, 1.0f);
    return count;
}

void R_ProjectBoundsClipped(vxBounds& result, const float mvp[16], const vxBounds& box, bool windowSpace) {
    // Indexes follow the corner order set below: 0 to 3 go round the minimum z face and 4 to 7
    // repeat it at maximum z. This is not the bit order of R_ProjectBoundsCorners.
    static const int faces[6][4] = {{0, 3, 7, 4}, {0, 1, 5, 4}, {0, 1, 2, 3}, {1, 2, 6, 5}, {2, 3, 7, 6}, {4, 5, 6, 7}};
    vxVec4 corners[8];
    for (int i = 0; i < 8; i++) {
        const bool maxX = i == 1 || i == 2 || i == 5 || i == 6;
        const bool maxY = i == 2 || i == 3 || i == 6 || i == 7;
        const bool maxZ = i >= 4;
        corners[i] = TransformHomogeneous(mvp, box[maxX].x, box[maxY].y, box[maxZ].z);
    }
    // Six faces of at most 10 clipped vertices each; the last face needs room for the full 10.
    vxVec4 verts[6 * 10 + 10];
    int numVerts = 0;
    for (int f = 0; f < 6; f++) {
        // Each face is clipped where the previous survivors end, so a face clipped away entirely
        // leaves its slots to the next.
        vxVec4* quad = verts + numVerts;
        for (int k = 0; k < 4; k++) {
            quad[k] = corners[faces[f][k]];
        }
        numVerts += R_ClipQuadToClipVolume(quad);
    }

    const float inf = RENDER_MATRIX_INFINITY;
    bool eyeInside = false;
    float inv[16];
    // A singular matrix has no eye point: treat the eye as outside.
    if (R_MatrixInverse(mvp, inv)) {
        // Column 3 minus column 2 of the inverse is the clip point (0, 0, -1, 1), the centre of
        // the near plane, carried back into the box's space; this is its w.
        const float w = inv[15] - inv[14];
        if (std::fabs(w) > RENDER_MATRIX_DIVIDE_GUARD) {
            const vxVec3 eye((inv[3] - inv[2]) / w, (inv[7] - inv[6]) / w, (inv[11] - inv[10]) / w);
            eyeInside = true;
            for (int j = 0; j < 3; j++) {
                // A margin of 0.1 units also counts a viewpoint just outside a face as inside.
                if (eye[j] < box[0][j] - 0.1f || eye[j] > box[1][j] + 0.1f) {
                    eyeInside = false;
                }
            }
        }
    }
    // From inside the box, the faces alone give only the depth of the surrounding walls, so the
    // minimum z starts at the near plane instead. If no vertex survives, x and y stay inverted,
    // which marks the box as not visible.
    result[0].Set(inf, inf, eyeInside ? -1.0f : inf);
    result[1].Set(-inf, -inf, -inf);
    for (int i = 0; i < numVerts; i++) {
        const vxVec4& v = verts[i];
        if (v.w == 0.0f) {
            continue;  // on the eye plane: no finite projection
        }
        const float invW = 1.0f / v.w;
        WidenBounds(result, v.x * invW, v.y * invW, v.z * invW);
    }
    if (windowSpace) {
        BoundsToWindowSpace(result);
    }
}
