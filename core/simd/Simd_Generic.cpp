// The portable code of the SIMD processor. Plain loops: the results are defined element by
// element, and the compiler is free to vectorise them without changing a bit.
#include "core/simd/Simd_Generic.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/math/MatX.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Private.h"

// Generic vectors of the compiler for the loops whose lanes are independent running sums: the
// operations are the same IEEE ones per lane (plain scalars where the target has no vectors).
typedef float vxFloat4 __attribute__((vector_size(16)));
typedef double vxDouble4 __attribute__((vector_size(32)));
typedef float vxFloat8 __attribute__((vector_size(32)));

// Vectors are only loaded through references: passing them by value is not a stable ABI.
static inline void LoadFloat4(vxFloat4& v, const float* p) { memcpy(&v, p, sizeof(v)); }

// Four floats widened to double (exact). Written element by element: the compiler turns this
// into one wide conversion, where a vector conversion becomes two halves and an insert.
static inline __attribute__((always_inline)) void Widen(vxDouble4& out, const vxFloat4& v) {
    out = vxDouble4{v[0], v[1], v[2], v[3]};
}

// The math library's "no bound yet" value.
static const float MINMAX_START = 1e30f;

// The sound world mixes blocks of this many frames; the volume ramps span one block.
static const int MIX_BLOCK_FRAMES = 8192;
static const float MIX_RAMP_STEP = 1.0f / MIX_BLOCK_FRAMES;

const char* vxSIMD_Generic::GetName() const { return "generic code"; }

// The array sums and differences, shared by the plain and the 16-byte forms. Like the other
// block operations below, plain loops that the build lets GCC vectorise behind its run-time
// overlap check: a destination that overlaps a source still gets the element-by-element result.
static void AddBlock(float* dst, const float* src1, const float* src2, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src1[i] + src2[i];
    }
}

static void SubBlock(float* dst, const float* src1, const float* src2, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src1[i] - src2[i];
    }
}

void vxSIMD_Generic::Add(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant + src[i];
    }
}

void vxSIMD_Generic::Add(float* dst, const float* src0, const float* src1, const int count) {
    AddBlock(dst, src0, src1, count);
}

void vxSIMD_Generic::Sub(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant - src[i];
    }
}

void vxSIMD_Generic::Sub(float* dst, const float* src0, const float* src1, const int count) {
    SubBlock(dst, src0, src1, count);
}

void vxSIMD_Generic::Mul(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant * src[i];
    }
}

void vxSIMD_Generic::Mul(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] * src1[i];
    }
}

void vxSIMD_Generic::Div(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant / src[i];
    }
}

void vxSIMD_Generic::Div(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] / src1[i];
    }
}

void vxSIMD_Generic::MulAdd(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] += constant * src[i];
    }
}

void vxSIMD_Generic::MulAdd(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] += src0[i] * src1[i];
    }
}

void vxSIMD_Generic::MulSub(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] -= constant * src[i];
    }
}

void vxSIMD_Generic::MulSub(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] -= src0[i] * src1[i];
    }
}

// The three products are summed left to right and a distance term is added last, so each
// form equals the plain expression written out per element.
static inline float Dot3(const vxVec3& a, const vxVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

static inline float PlaneDistance(const vxPlane& p, const vxVec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

void vxSIMD_Generic::Dot(float* dst, const vxVec3& constant, const vxVec3* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = Dot3(constant, src[i]);
    }
}

void vxSIMD_Generic::Dot(float* dst, const vxVec3& constant, const vxPlane* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant.x * src[i].a + constant.y * src[i].b + constant.z * src[i].c + src[i].d;
    }
}

void vxSIMD_Generic::Dot(float* dst, const vxVec3& constant, const vxDrawVert* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = Dot3(constant, src[i].position);
    }
}

void vxSIMD_Generic::Dot(float* dst, const vxPlane& constant, const vxVec3* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = PlaneDistance(constant, src[i]);
    }
}

void vxSIMD_Generic::Dot(float* dst, const vxPlane& constant, const vxPlane* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant.a * src[i].a + constant.b * src[i].b + constant.c * src[i].c + constant.d * src[i].d;
    }
}

void vxSIMD_Generic::Dot(float* dst, const vxPlane& constant, const vxDrawVert* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = PlaneDistance(constant, src[i].position);
    }
}

void vxSIMD_Generic::Dot(float* dst, const vxVec3* src0, const vxVec3* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = Dot3(src0[i], src1[i]);
    }
}

// A product rounded to single precision before it joins a double sum.
static inline double Product(const float* a, const float* b, const int i) {
    const float p = a[i] * b[i];
    return p;
}

// Four running sums in double precision over single-precision products, so the result does
// not depend on how a vector unit would split the work: lane t starts with product t and takes
// products t + 4, t + 8, ... in order while eight or more remain; the tail goes from the
// highest index down. count is at least 4.
static inline __attribute__((always_inline)) void StartRunningSums(vxDouble4& lanes, const float* src1,
                                                                   const float* src2) {
    vxFloat4 a, b;
    LoadFloat4(a, src1);
    LoadFloat4(b, src2);
    Widen(lanes, a * b);
}

static inline __attribute__((always_inline)) void AddRunningSums(vxDouble4& lanes, const float* src1,
                                                                 const vxFloat4& b0, const vxFloat4& b1) {
    vxFloat4 a;
    LoadFloat4(a, src1);
    vxDouble4 wide;
    Widen(wide, a * b0);
    lanes += wide;
    LoadFloat4(a, src1 + 4);
    Widen(wide, a * b1);
    lanes += wide;
}

// The tail from term i on and the four lanes added left to right.
static inline __attribute__((always_inline)) float FinishRunningSums(const vxDouble4& lanes, const float* src1,
                                                                     const float* src2, const int i, const int count) {
    double s0 = lanes[0];
    double s1 = lanes[1];
    double s2 = lanes[2];
    double s3 = lanes[3];
    switch (count - i) {
        case 7: s0 += Product(src1, src2, i + 6); [[fallthrough]];
        case 6: s1 += Product(src1, src2, i + 5); [[fallthrough]];
        case 5: s2 += Product(src1, src2, i + 4); [[fallthrough]];
        case 4: s3 += Product(src1, src2, i + 3); [[fallthrough]];
        case 3: s0 += Product(src1, src2, i + 2); [[fallthrough]];
        case 2: s1 += Product(src1, src2, i + 1); [[fallthrough]];
        case 1: s2 += Product(src1, src2, i + 0); [[fallthrough]];
        default: break;
    }
    return static_cast<float>(((s0 + s1) + s2) + s3);
}

VX_SIMD_CLONES static float DotRunningSums(const float* src1, const float* src2, const int count) {
    vxDouble4 lanes;
    StartRunningSums(lanes, src1, src2);
    int i = 4;
    for (; count - i >= 8; i += 8) {
        vxFloat4 b0, b1;
        LoadFloat4(b0, src2 + i);
        LoadFloat4(b1, src2 + i + 4);
        AddRunningSums(lanes, src1 + i, b0, b1);
    }
    return FinishRunningSums(lanes, src1, src2, i, count);
}

// Four rows' sums of the same form side by side, sharing the loads of src2.
VX_SIMD_CLONES static void DotRunningSums4(float* dst, const float* const* rows, const float* src2, const int count) {
    vxDouble4 lanes0, lanes1, lanes2, lanes3;
    StartRunningSums(lanes0, rows[0], src2);
    StartRunningSums(lanes1, rows[1], src2);
    StartRunningSums(lanes2, rows[2], src2);
    StartRunningSums(lanes3, rows[3], src2);
    int i = 4;
    for (; count - i >= 8; i += 8) {
        vxFloat4 b0, b1;
        LoadFloat4(b0, src2 + i);
        LoadFloat4(b1, src2 + i + 4);
        AddRunningSums(lanes0, rows[0] + i, b0, b1);
        AddRunningSums(lanes1, rows[1] + i, b0, b1);
        AddRunningSums(lanes2, rows[2] + i, b0, b1);
        AddRunningSums(lanes3, rows[3] + i, b0, b1);
    }
    dst[0] = FinishRunningSums(lanes0, rows[0], src2, i, count);
    dst[1] = FinishRunningSums(lanes1, rows[1], src2, i, count);
    dst[2] = FinishRunningSums(lanes2, rows[2], src2, i, count);
    dst[3] = FinishRunningSums(lanes3, rows[3], src2, i, count);
}

void vxSIMD_Generic::Dot(float& dot, const float* src1, const float* src2, const int count) {
    if (count <= 0) {
        dot = 0.0f;
        return;
    }
    if (count < 4) {
        float sum = src1[0] * src2[0];
        for (int i = 1; i < count; i++) {
            sum += src1[i] * src2[i];
        }
        dot = sum;
        return;
    }
    dot = DotRunningSums(src1, src2, count);
}

void vxSIMD_Generic::DotRows(float* dst, const float* const* rows, const float* src, const int count,
                             const int numRows) {
    int r = 0;
    if (count >= 4) {
        for (; r + 4 <= numRows; r += 4) {
            DotRunningSums4(dst + r, rows + r, src, count);
        }
    }
    for (; r < numRows; r++) {
        Dot(dst[r], rows[r], src, count);
    }
}

// GE and LE are the negations of LT and GT, so a NaN passes them and fails the other two.
static inline bool TestGT(float a, float b) { return a > b; }
static inline bool TestGE(float a, float b) { return !(a < b); }
static inline bool TestLT(float a, float b) { return a < b; }
static inline bool TestLE(float a, float b) { return !(a > b); }

template <bool (*test)(float, float)>
static void CompareBytes(byte* dst, const float* src0, const float constant, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = test(src0[i], constant) ? 1 : 0;
    }
}

template <bool (*test)(float, float)>
static void CompareBits(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    const byte bit = static_cast<byte>(1u << bitNum);
    for (int i = 0; i < count; i++) {
        if (test(src0[i], constant)) {
            dst[i] |= bit;
        }
    }
}

void vxSIMD_Generic::CmpGT(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestGT>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpGT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestGT>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::CmpGE(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestGE>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpGE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestGE>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::CmpLT(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestLT>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpLT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestLT>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::CmpLE(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestLE>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpLE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestLE>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::MinMax(float& min, float& max, const float* src, const int count) {
    min = MINMAX_START;
    max = -MINMAX_START;
    for (int i = 0; i < count; i++) {
        if (src[i] < min) {
            min = src[i];
        }
        if (src[i] > max) {
            max = src[i];
        }
    }
}

// Two independent tests per component, as for the float form; an empty array leaves the
// start values.
static inline void ExtendBounds(float* min, float* max, const float* v, const int dims) {
    for (int k = 0; k < dims; k++) {
        if (v[k] < min[k]) {
            min[k] = v[k];
        }
        if (v[k] > max[k]) {
            max[k] = v[k];
        }
    }
}

// The bounds are kept in locals and stored once at the end: writing them through the output
// references at every element would tie the loop to memory.
void vxSIMD_Generic::MinMax(vxVec2& min, vxVec2& max, const vxVec2* src, const int count) {
    float lo[2] = {MINMAX_START, MINMAX_START};
    float hi[2] = {-MINMAX_START, -MINMAX_START};
    for (int i = 0; i < count; i++) {
        ExtendBounds(lo, hi, src[i].ToFloatPtr(), 2);
    }
    min.Set(lo[0], lo[1]);
    max.Set(hi[0], hi[1]);
}

namespace {
// The running bounds of the three-component forms.
struct Bounds3 {
    float lo[3] = {MINMAX_START, MINMAX_START, MINMAX_START};
    float hi[3] = {-MINMAX_START, -MINMAX_START, -MINMAX_START};

    void Add(const vxVec3& v) { ExtendBounds(lo, hi, v.ToFloatPtr(), 3); }
    void Store(vxVec3& min, vxVec3& max) const {
        min.Set(lo[0], lo[1], lo[2]);
        max.Set(hi[0], hi[1], hi[2]);
    }
};
}  // namespace

void vxSIMD_Generic::MinMax(vxVec3& min, vxVec3& max, const vxVec3* src, const int count) {
    Bounds3 bounds;
    for (int i = 0; i < count; i++) {
        bounds.Add(src[i]);
    }
    bounds.Store(min, max);
}

void vxSIMD_Generic::MinMax(vxVec3& min, vxVec3& max, const vxDrawVert* src, const int count) {
    Bounds3 bounds;
    for (int i = 0; i < count; i++) {
        bounds.Add(src[i].position);
    }
    bounds.Store(min, max);
}

void vxSIMD_Generic::MinMax(vxVec3& min, vxVec3& max, const vxDrawVert* src, const int* indexes, const int count) {
    Bounds3 bounds;
    for (int i = 0; i < count; i++) {
        bounds.Add(src[indexes[i]].position);
    }
    bounds.Store(min, max);
}

// The lower bound is tested first and the upper one with >=, so a -0 against a bound of 0
// becomes the bound and a NaN passes through.
void vxSIMD_Generic::Clamp(float* dst, const float* src, const float min, const float max, const int count) {
    for (int i = 0; i < count; i++) {
        const float v = src[i];
        dst[i] = v < min ? min : (v >= max ? max : v);
    }
}

// A NaN fails the test and becomes the bound.
void vxSIMD_Generic::ClampMin(float* dst, const float* src, const float min, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src[i] >= min ? src[i] : min;
    }
}

void vxSIMD_Generic::ClampMax(float* dst, const float* src, const float max, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src[i] <= max ? src[i] : max;
    }
}

void vxSIMD_Generic::Memcpy(void* dst, const void* src, const int count) {
    if (count > 0) {
        memcpy(dst, src, static_cast<size_t>(count));
    }
}

void vxSIMD_Generic::Memset(void* dst, const int val, const int count) {
    if (count > 0) {
        memset(dst, val, static_cast<size_t>(count));
    }
}

void vxSIMD_Generic::Zero16(float* dst, const int count) {
    if (count > 0) {
        memset(dst, 0, static_cast<size_t>(count) * sizeof(float));
    }
}

// The block operations are plain loops that the build lets GCC vectorise behind its run-time
// overlap check: a destination that overlaps a source still gets exactly the element-by-element
// result. Nothing in them can be contracted into a fused multiply-add.
// On the bit pattern, so zeros, infinities and NaNs flip too.
static void NegateBlock(float* dst, const int count) {
    for (int i = 0; i < count; i++) {
        uint32_t bits;
        memcpy(&bits, &dst[i], sizeof(bits));
        bits ^= 0x80000000u;
        memcpy(&dst[i], &bits, sizeof(bits));
    }
}

static void MulBlock(float* dst, const float* src1, const float constant, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src1[i] * constant;
    }
}

static void AddAssignBlock(float* dst, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] += src[i];
    }
}

static void SubAssignBlock(float* dst, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] -= src[i];
    }
}

static void MulAssignBlock(float* dst, const float constant, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] *= constant;
    }
}

void vxSIMD_Generic::Negate16(float* dst, const int count) { NegateBlock(dst, count); }

// memmove: the copy is exact also when the arrays overlap.
void vxSIMD_Generic::Copy16(float* dst, const float* src, const int count) {
    if (count > 0) {
        memmove(dst, src, static_cast<size_t>(count) * sizeof(float));
    }
}

void vxSIMD_Generic::Add16(float* dst, const float* src1, const float* src2, const int count) {
    AddBlock(dst, src1, src2, count);
}

void vxSIMD_Generic::Sub16(float* dst, const float* src1, const float* src2, const int count) {
    SubBlock(dst, src1, src2, count);
}

void vxSIMD_Generic::Mul16(float* dst, const float* src1, const float constant, const int count) {
    MulBlock(dst, src1, constant, count);
}

void vxSIMD_Generic::AddAssign16(float* dst, const float* src, const int count) { AddAssignBlock(dst, src, count); }

void vxSIMD_Generic::SubAssign16(float* dst, const float* src, const int count) { SubAssignBlock(dst, src, count); }

void vxSIMD_Generic::MulAssign16(float* dst, const float constant, const int count) {
    MulAssignBlock(dst, constant, count);
}

// Variable-size matrices. The short sums of the shapes the constraint solvers use most are
// formed left to right in single precision; the other shapes use the running sums described at
// each operation, so the two paths agree up to rounding. Four results are formed side by side
// wherever that keeps each one's own order of additions: the independent sums hide the adder's
// latency.

// Four sums at once: sum t is over count products m[t * laneStride + i * termStride] * v[i],
// in single precision, left to right for 1 to 6 terms, otherwise in two running sums (even and
// odd terms) added at the end.
static void MatXDots4(const float* m, const int laneStride, const int termStride, const float* v, const int count,
                      float out[4]) {
    const float* m0 = m;
    const float* m1 = m + laneStride;
    const float* m2 = m + 2 * laneStride;
    const float* m3 = m + 3 * laneStride;
    if (count >= 1 && count <= 6) {
        float s0 = m0[0] * v[0];
        float s1 = m1[0] * v[0];
        float s2 = m2[0] * v[0];
        float s3 = m3[0] * v[0];
        for (int i = 1; i < count; i++) {
            const int at = i * termStride;
            s0 += m0[at] * v[i];
            s1 += m1[at] * v[i];
            s2 += m2[at] * v[i];
            s3 += m3[at] * v[i];
        }
        out[0] = s0;
        out[1] = s1;
        out[2] = s2;
        out[3] = s3;
        return;
    }
    float e0 = 0.0f, e1 = 0.0f, e2 = 0.0f, e3 = 0.0f;
    float o0 = 0.0f, o1 = 0.0f, o2 = 0.0f, o3 = 0.0f;
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const int at = i * termStride;
        const int next = at + termStride;
        e0 += m0[at] * v[i];
        e1 += m1[at] * v[i];
        e2 += m2[at] * v[i];
        e3 += m3[at] * v[i];
        o0 += m0[next] * v[i + 1];
        o1 += m1[next] * v[i + 1];
        o2 += m2[next] * v[i + 1];
        o3 += m3[next] * v[i + 1];
    }
    if (i < count) {
        const int at = i * termStride;
        e0 += m0[at] * v[i];
        e1 += m1[at] * v[i];
        e2 += m2[at] * v[i];
        e3 += m3[at] * v[i];
    }
    out[0] = e0 + o0;
    out[1] = e1 + o1;
    out[2] = e2 + o2;
    out[3] = e3 + o3;
}

// One sum of the same form.
static float MatXDot(const float* m, const int termStride, const float* v, const int count) {
    if (count >= 1 && count <= 6) {
        float s = m[0] * v[0];
        for (int i = 1; i < count; i++) {
            s += m[i * termStride] * v[i];
        }
        return s;
    }
    float even = 0.0f;
    float odd = 0.0f;
    int i = 0;
    for (; i + 1 < count; i += 2) {
        even += m[i * termStride] * v[i];
        odd += m[(i + 1) * termStride] * v[i + 1];
    }
    if (i < count) {
        even += m[i * termStride] * v[i];
    }
    return even + odd;
}

// Four rows' pairs of terms i, i + 1 (first) and i + 2, i + 3 (second) from quartets of terms
// of rows 0 and 2 (in a) and rows 1 and 3 (in b): rows 0 and 1 side by side in the low half,
// rows 2 and 3 in the high half, each row's even term before its odd one.
static inline __attribute__((always_inline)) void SplitQuartets(vxFloat8& first, vxFloat8& second, const vxFloat8& a,
                                                                const vxFloat8& b) {
    first = __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
    second = __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Quartets of terms from two rows, in the halves of one vector.
static inline __attribute__((always_inline)) void LoadQuartets(vxFloat8& v, const float* low, const float* high) {
    vxFloat4 lowHalf, highHalf;
    LoadFloat4(lowHalf, low);
    LoadFloat4(highHalf, high);
    v = __builtin_shufflevector(lowHalf, highHalf, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Two terms of each of four rows, i to i + 3, into their lanes of acc; row t starts at
// g + t * stride. Offsets from one pointer per group keep the rows' addresses in few registers.
static inline __attribute__((always_inline)) void AddQuartets(vxFloat8& acc, const float* g, const int stride,
                                                              const vxFloat8& v0, const vxFloat8& v1) {
    vxFloat8 a, b, first, second;
    LoadQuartets(a, g, g + 2 * stride);
    LoadQuartets(b, g + stride, g + 3 * stride);
    SplitQuartets(first, second, a, b);
    acc += first * v0;
    acc += second * v1;
}

// The sums of MatXDots4's form for groups of four rows whose terms lie side by side, for more
// than 6 terms: every lane of acc[g] is the even or the odd running sum of one row of group
// g, so each vector multiply and add takes two terms of four rows, and each lane adds its own
// terms in the scalar order. Several groups run side by side, so that the sums' chains of
// additions overlap.
static inline __attribute__((always_inline)) void FinishRowDots(vxFloat8* acc, const int groups, const float* const* r,
                                                                const float* v, int i, const int count, float* out) {
    if (i == count) {
        // No terms left: each row's even sum plus its odd one, four rows at once.
        for (int g = 0; g < groups; g++) {
            const vxFloat4 even = __builtin_shufflevector(acc[g], acc[g], 0, 2, 4, 6);
            const vxFloat4 odd = __builtin_shufflevector(acc[g], acc[g], 1, 3, 5, 7);
            const vxFloat4 sum = even + odd;
            memcpy(out + 4 * g, &sum, sizeof(sum));
        }
        return;
    }
    float sums[32];
    for (int g = 0; g < groups; g++) {
        memcpy(sums + 8 * g, &acc[g], sizeof(acc[g]));
    }
    const int rows = groups * 4;
    for (; i + 1 < count; i += 2) {
        for (int t = 0; t < rows; t++) {
            sums[2 * t] += r[t][i] * v[i];
            sums[2 * t + 1] += r[t][i + 1] * v[i + 1];
        }
    }
    // Every term is read before out is written, so a destination over v reads no result.
    float results[16];
    for (int t = 0; t < rows; t++) {
        float even = sums[2 * t];
        if (i < count) {
            even += r[t][i] * v[i];
        }
        results[t] = even + sums[2 * t + 1];
    }
    memcpy(out, results, rows * sizeof(float));
}

// The pair of terms i, i + 1 of v in every pair of lanes, loaded at once.
// Moved as one 64-bit unit, never as a number, so the bits stay the floats'.
static inline __attribute__((always_inline)) void LoadPairs(vxFloat8& pairs, const float* v) {
    double pair;
    memcpy(&pair, v, sizeof(pair));
    const vxDouble4 units = {pair, pair, pair, pair};
    memcpy(&pairs, &units, sizeof(pairs));
}

// Each row's even sum plus its odd one, for the four rows of acc, into out.
static inline __attribute__((always_inline)) void StoreRowSums(float* out, const vxFloat8& acc) {
    const vxFloat4 low = __builtin_shufflevector(acc, acc, 0, 1, 2, 3);
    const vxFloat4 high = __builtin_shufflevector(acc, acc, 4, 5, 6, 7);
    const vxFloat4 even = __builtin_shufflevector(low, high, 0, 2, 4, 6);
    const vxFloat4 odd = __builtin_shufflevector(low, high, 1, 3, 5, 7);
    const vxFloat4 sum = even + odd;
    memcpy(out, &sum, sizeof(sum));
}

// The sums of groups of four rows whose terms lie side by side, for more than 6 terms, four
// terms of every row at a time: whole quartets are loaded and split into pairs.
static inline __attribute__((always_inline)) void MatXRowDots16(const float* m, const int rowStride, const float* v,
                                                                const int count, float out[16]) {
    vxFloat8 acc0 = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    vxFloat8 acc1 = acc0;
    vxFloat8 acc2 = acc0;
    vxFloat8 acc3 = acc0;
    int i = 0;
    for (; i + 3 < count; i += 4) {
        vxFloat8 v0, v1;
        LoadPairs(v0, v + i);
        LoadPairs(v1, v + i + 2);
        const float* g = m + i;
        AddQuartets(acc0, g, rowStride, v0, v1);
        AddQuartets(acc1, g + 4 * rowStride, rowStride, v0, v1);
        AddQuartets(acc2, g + 8 * rowStride, rowStride, v0, v1);
        AddQuartets(acc3, g + 12 * rowStride, rowStride, v0, v1);
    }
    if (i == count) {
        StoreRowSums(out, acc0);
        StoreRowSums(out + 4, acc1);
        StoreRowSums(out + 8, acc2);
        StoreRowSums(out + 12, acc3);
        return;
    }
    const float* r[16];
    for (int t = 0; t < 16; t++) {
        r[t] = m + t * rowStride;
    }
    vxFloat8 acc[4] = {acc0, acc1, acc2, acc3};
    FinishRowDots(acc, 4, r, v, i, count, out);
}

static inline __attribute__((always_inline)) void MatXRowDots8(const float* m, const int rowStride, const float* v,
                                                               const int count, float out[8]) {
    vxFloat8 acc0 = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    vxFloat8 acc1 = acc0;
    int i = 0;
    for (; i + 3 < count; i += 4) {
        vxFloat8 v0, v1;
        LoadPairs(v0, v + i);
        LoadPairs(v1, v + i + 2);
        const float* g = m + i;
        AddQuartets(acc0, g, rowStride, v0, v1);
        AddQuartets(acc1, g + 4 * rowStride, rowStride, v0, v1);
    }
    if (i == count) {
        StoreRowSums(out, acc0);
        StoreRowSums(out + 4, acc1);
        return;
    }
    const float* r[8];
    for (int t = 0; t < 8; t++) {
        r[t] = m + t * rowStride;
    }
    vxFloat8 acc[2] = {acc0, acc1};
    FinishRowDots(acc, 2, r, v, i, count, out);
}

namespace {
enum class Accumulate { Set, Add, Sub };
}  // namespace

// dst[k] = / += / -= the k-th sum, for count sums whose lanes lie laneStride apart.
VX_SIMD_CLONES static void MatXDotsInto(float* dst, const Accumulate mode, const float* m, const int count,
                                        const int laneStride, const int termStride, const float* v, const int terms) {
    int k = 0;
    if (termStride == 1 && terms > 6) {
        for (; k + 16 <= count; k += 16) {
            if (mode == Accumulate::Set) {
                MatXRowDots16(m + k * laneStride, laneStride, v, terms, dst + k);
                continue;
            }
            float sums[16];
            MatXRowDots16(m + k * laneStride, laneStride, v, terms, sums);
            for (int t = 0; t < 16; t++) {
                if (mode == Accumulate::Set) {
                    dst[k + t] = sums[t];
                } else if (mode == Accumulate::Add) {
                    dst[k + t] += sums[t];
                } else {
                    dst[k + t] -= sums[t];
                }
            }
        }
        for (; k + 8 <= count; k += 8) {
            if (mode == Accumulate::Set) {
                MatXRowDots8(m + k * laneStride, laneStride, v, terms, dst + k);
                continue;
            }
            float sums[8];
            MatXRowDots8(m + k * laneStride, laneStride, v, terms, sums);
            for (int t = 0; t < 8; t++) {
                if (mode == Accumulate::Set) {
                    dst[k + t] = sums[t];
                } else if (mode == Accumulate::Add) {
                    dst[k + t] += sums[t];
                } else {
                    dst[k + t] -= sums[t];
                }
            }
        }
    }
    for (; k + 4 <= count; k += 4) {
        float sums[4];
        MatXDots4(m + k * laneStride, laneStride, termStride, v, terms, sums);
        for (int t = 0; t < 4; t++) {
            if (mode == Accumulate::Set) {
                dst[k + t] = sums[t];
            } else if (mode == Accumulate::Add) {
                dst[k + t] += sums[t];
            } else {
                dst[k + t] -= sums[t];
            }
        }
    }
    for (; k < count; k++) {
        const float s = MatXDot(m + k * laneStride, termStride, v, terms);
        if (mode == Accumulate::Set) {
            dst[k] = s;
        } else if (mode == Accumulate::Add) {
            dst[k] += s;
        } else {
            dst[k] -= s;
        }
    }
}

void vxSIMD_Generic::MatX_MultiplyVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) {
    const int numColumns = mat.GetNumColumns();
    MatXDotsInto(dst.ToFloatPtr(), Accumulate::Set, mat.ToFloatPtr(), mat.GetNumRows(), numColumns, 1, vec.ToFloatPtr(),
                 numColumns);
}

void vxSIMD_Generic::MatX_MultiplyAddVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) {
    const int numColumns = mat.GetNumColumns();
    MatXDotsInto(dst.ToFloatPtr(), Accumulate::Add, mat.ToFloatPtr(), mat.GetNumRows(), numColumns, 1, vec.ToFloatPtr(),
                 numColumns);
}

void vxSIMD_Generic::MatX_MultiplySubVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) {
    const int numColumns = mat.GetNumColumns();
    MatXDotsInto(dst.ToFloatPtr(), Accumulate::Sub, mat.ToFloatPtr(), mat.GetNumRows(), numColumns, 1, vec.ToFloatPtr(),
                 numColumns);
}

void vxSIMD_Generic::MatX_TransposeMulVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) {
    const int numColumns = mat.GetNumColumns();
    MatXDotsInto(dst.ToFloatPtr(), Accumulate::Set, mat.ToFloatPtr(), numColumns, 1, numColumns, vec.ToFloatPtr(),
                 mat.GetNumRows());
}

void vxSIMD_Generic::MatX_TransposeMulAddVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) {
    const int numColumns = mat.GetNumColumns();
    MatXDotsInto(dst.ToFloatPtr(), Accumulate::Add, mat.ToFloatPtr(), numColumns, 1, numColumns, vec.ToFloatPtr(),
                 mat.GetNumRows());
}

void vxSIMD_Generic::MatX_TransposeMulSubVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) {
    const int numRows = mat.GetNumRows();
    const int numColumns = mat.GetNumColumns();
    const float* m = mat.ToFloatPtr();
    const float* v = vec.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    if (numRows >= 1 && numRows <= 6) {
        // The short forms take the products off one at a time.
        for (int c = 0; c < numColumns; c++) {
            float s = d[c];
            for (int r = 0; r < numRows; r++) {
                s -= m[r * numColumns + c] * v[r];
            }
            d[c] = s;
        }
        return;
    }
    MatXDotsInto(d, Accumulate::Sub, m, numColumns, 1, numColumns, v, numRows);
}

// The shapes of m1 * m2 whose elements are short single-precision sums.
static bool IsShortProductShape(const int numRows, const int k, const int numColumns) {
    if (k >= 1 && k <= 5) {
        return numColumns == 6;
    }
    if (k == 6) {
        return (numRows == numColumns && numRows >= 1 && numRows <= 5) ||
               (numRows == 6 && numColumns >= 1 && numColumns <= 6);
    }
    return false;
}

// One row of m1 * m2 in double precision from column firstColumn on: each element sums its even
// and its odd terms in running sums, added and rounded once. Four elements are formed side by
// side.
static void ProductRowDouble(float* drow, const float* arow, const float* b, const int k, const int numColumns,
                             const int firstColumn) {
    int j = firstColumn;
    for (; j + 4 <= numColumns; j += 4) {
        double e0 = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0;
        double o0 = 0.0, o1 = 0.0, o2 = 0.0, o3 = 0.0;
        int l = 0;
        for (; l + 1 < k; l += 2) {
            const float* b0 = b + l * numColumns + j;
            const float* b1 = b0 + numColumns;
            const double x0 = arow[l];
            const double x1 = arow[l + 1];
            e0 += x0 * b0[0];
            e1 += x0 * b0[1];
            e2 += x0 * b0[2];
            e3 += x0 * b0[3];
            o0 += x1 * b1[0];
            o1 += x1 * b1[1];
            o2 += x1 * b1[2];
            o3 += x1 * b1[3];
        }
        if (l < k) {
            const float* b0 = b + l * numColumns + j;
            const double x0 = arow[l];
            e0 += x0 * b0[0];
            e1 += x0 * b0[1];
            e2 += x0 * b0[2];
            e3 += x0 * b0[3];
        }
        drow[j + 0] = static_cast<float>(e0 + o0);
        drow[j + 1] = static_cast<float>(e1 + o1);
        drow[j + 2] = static_cast<float>(e2 + o2);
        drow[j + 3] = static_cast<float>(e3 + o3);
    }
    for (; j < numColumns; j++) {
        double even = 0.0;
        double odd = 0.0;
        int l = 0;
        for (; l + 1 < k; l += 2) {
            even += static_cast<double>(arow[l]) * b[l * numColumns + j];
            odd += static_cast<double>(arow[l + 1]) * b[(l + 1) * numColumns + j];
        }
        if (l < k) {
            even += static_cast<double>(arow[l]) * b[l * numColumns + j];
        }
        drow[j] = static_cast<float>(even + odd);
    }
}

// Element (i, j) of a product whose terms are a[l * aStride] * b[l * bStride + j], summed left
// to right in single precision; four elements of a row side by side. k must be at least 1.
static void ProductRowSingle(float* drow, const float* a, const int aStride, const float* b, const int bStride,
                             const int k, const int numColumns) {
    int j = 0;
    for (; j + 4 <= numColumns; j += 4) {
        const float x = a[0];
        float s0 = x * b[j + 0];
        float s1 = x * b[j + 1];
        float s2 = x * b[j + 2];
        float s3 = x * b[j + 3];
        for (int l = 1; l < k; l++) {
            const float y = a[l * aStride];
            const float* bl = b + l * bStride + j;
            s0 += y * bl[0];
            s1 += y * bl[1];
            s2 += y * bl[2];
            s3 += y * bl[3];
        }
        drow[j + 0] = s0;
        drow[j + 1] = s1;
        drow[j + 2] = s2;
        drow[j + 3] = s3;
    }
    for (; j < numColumns; j++) {
        float s = a[0] * b[j];
        for (int l = 1; l < k; l++) {
            s += a[l * aStride] * b[l * bStride + j];
        }
        drow[j] = s;
    }
}

// The products of the double-precision path, a panel of eight columns at a time, for columns
// 0 to the returned column: the panel is converted to double once for every row, and a row's
// eight even and eight odd running sums are held in vectors of four (the compiler's generic
// vectors: AVX where the processor has it, two SSE2 halves or plain scalars elsewhere). Each
// sum keeps ProductRowDouble's order of additions, and vector and scalar double operations
// round alike, so the bits are the same.
static const int PANEL_COLUMNS = 8;
static const int MAX_PANEL_TERMS = 128;

VX_SIMD_CLONES static int ProductPanelsDouble(float* d, const float* a, const float* b, const int numRows, const int k,
                                              const int numColumns) {
    if (k > MAX_PANEL_TERMS) {
        return 0;
    }
    alignas(32) double panel[MAX_PANEL_TERMS * PANEL_COLUMNS];
    const vxDouble4* rows = reinterpret_cast<const vxDouble4*>(panel);
    int j0 = 0;
    for (; j0 + PANEL_COLUMNS <= numColumns; j0 += PANEL_COLUMNS) {
        for (int l = 0; l < k; l++) {
            for (int c = 0; c < PANEL_COLUMNS; c++) {
                panel[l * PANEL_COLUMNS + c] = b[l * numColumns + j0 + c];
            }
        }
        int i = 0;
        // Two rows at a time: each panel load serves both, and eight running sums instead of
        // four keep the adds from waiting on one another. Every sum keeps its own order.
        for (; i + 2 <= numRows; i += 2) {
            const float* arow0 = a + i * k;
            const float* arow1 = arow0 + k;
            vxDouble4 even00 = {0.0, 0.0, 0.0, 0.0};
            vxDouble4 even01 = even00;
            vxDouble4 odd00 = even00;
            vxDouble4 odd01 = even00;
            vxDouble4 even10 = even00;
            vxDouble4 even11 = even00;
            vxDouble4 odd10 = even00;
            vxDouble4 odd11 = even00;
            int l = 0;
            for (; l + 1 < k; l += 2) {
                const vxDouble4* p = rows + l * 2;
                const double x00 = arow0[l];
                const double x01 = arow0[l + 1];
                const double x10 = arow1[l];
                const double x11 = arow1[l + 1];
                const vxDouble4 x00s = {x00, x00, x00, x00};
                const vxDouble4 x01s = {x01, x01, x01, x01};
                const vxDouble4 x10s = {x10, x10, x10, x10};
                const vxDouble4 x11s = {x11, x11, x11, x11};
                even00 += x00s * p[0];
                even01 += x00s * p[1];
                odd00 += x01s * p[2];
                odd01 += x01s * p[3];
                even10 += x10s * p[0];
                even11 += x10s * p[1];
                odd10 += x11s * p[2];
                odd11 += x11s * p[3];
            }
            if (l < k) {
                const vxDouble4* p = rows + l * 2;
                const double x00 = arow0[l];
                const double x10 = arow1[l];
                const vxDouble4 x00s = {x00, x00, x00, x00};
                const vxDouble4 x10s = {x10, x10, x10, x10};
                even00 += x00s * p[0];
                even01 += x00s * p[1];
                even10 += x10s * p[0];
                even11 += x10s * p[1];
            }
            const vxDouble4 sum00 = even00 + odd00;
            const vxDouble4 sum01 = even01 + odd01;
            const vxDouble4 sum10 = even10 + odd10;
            const vxDouble4 sum11 = even11 + odd11;
            float* drow0 = d + i * numColumns + j0;
            float* drow1 = drow0 + numColumns;
            for (int c = 0; c < 4; c++) {
                drow0[c] = static_cast<float>(sum00[c]);
                drow0[c + 4] = static_cast<float>(sum01[c]);
                drow1[c] = static_cast<float>(sum10[c]);
                drow1[c + 4] = static_cast<float>(sum11[c]);
            }
        }
        for (; i < numRows; i++) {
            const float* arow = a + i * k;
            vxDouble4 even0 = {0.0, 0.0, 0.0, 0.0};
            vxDouble4 even1 = even0;
            vxDouble4 odd0 = even0;
            vxDouble4 odd1 = even0;
            int l = 0;
            for (; l + 1 < k; l += 2) {
                const double x0 = arow[l];
                const double x1 = arow[l + 1];
                const vxDouble4 x0s = {x0, x0, x0, x0};
                const vxDouble4 x1s = {x1, x1, x1, x1};
                const vxDouble4* p = rows + l * 2;
                even0 += x0s * p[0];
                even1 += x0s * p[1];
                odd0 += x1s * p[2];
                odd1 += x1s * p[3];
            }
            if (l < k) {
                const double x0 = arow[l];
                const vxDouble4 x0s = {x0, x0, x0, x0};
                const vxDouble4* p = rows + l * 2;
                even0 += x0s * p[0];
                even1 += x0s * p[1];
            }
            const vxDouble4 sum0 = even0 + odd0;
            const vxDouble4 sum1 = even1 + odd1;
            float* drow = d + i * numColumns + j0;
            for (int c = 0; c < 4; c++) {
                drow[c] = static_cast<float>(sum0[c]);
                drow[c + 4] = static_cast<float>(sum1[c]);
            }
        }
    }
    return j0;
}

void vxSIMD_Generic::MatX_MultiplyMatX(vxMatX& dst, const vxMatX& m1, const vxMatX& m2) {
    const int numRows = m1.GetNumRows();
    const int k = m1.GetNumColumns();
    const int numColumns = m2.GetNumColumns();
    if (numRows <= 0 || numColumns <= 0) {
        return;
    }
    const float* a = m1.ToFloatPtr();
    const float* b = m2.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    if (IsShortProductShape(numRows, k, numColumns)) {
        for (int i = 0; i < numRows; i++) {
            ProductRowSingle(d + i * numColumns, a + i * k, 1, b, numColumns, k, numColumns);
        }
        return;
    }
    const int done = ProductPanelsDouble(d, a, b, numRows, k, numColumns);
    if (done < numColumns) {
        for (int i = 0; i < numRows; i++) {
            ProductRowDouble(d + i * numColumns, a + i * k, b, k, numColumns, done);
        }
    }
}

void vxSIMD_Generic::MatX_TransMultiplyMatX(vxMatX& dst, const vxMatX& m1, const vxMatX& m2) {
    const int k = m1.GetNumRows();
    const int numRows = m1.GetNumColumns();
    const int numColumns = m2.GetNumColumns();
    if (numRows <= 0 || numColumns <= 0) {
        return;
    }
    const float* a = m1.ToFloatPtr();
    const float* b = m2.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    // Every shape sums left to right in single precision.
    for (int i = 0; i < numRows; i++) {
        float* drow = d + i * numColumns;
        if (k <= 0) {
            for (int j = 0; j < numColumns; j++) {
                drow[j] = 0.0f;
            }
            continue;
        }
        ProductRowSingle(drow, a + i, numRows, b, numColumns, k, numColumns);
    }
}

// Left-to-right single-precision sum of row[j] * x[j] for j < count.
static float ShortRowSum(const float* row, const float* x, const int count) {
    if (count <= 0) {
        return 0.0f;
    }
    float s = row[0] * x[0];
    for (int j = 1; j < count; j++) {
        s += row[j] * x[j];
    }
    return s;
}

// The forward substitution in double precision. Row i is b[i] less the sum of row[j] * x[j]
// for j < i over four running sums, term j in sum j mod 4, each in order of j, the four added
// left to right. The last four to seven terms are scalars: the solve has just stored those x,
// and a vector load over fresh scalar stores waits for them to reach the cache. The last x
// comes in lastX, as the solve keeps it in a register: loading it back would wait for its
// store. The solved x are kept in double as well (exact), so that no term converts its x.
// A row is solved whole, or advanced four terms at a time between the steps of a transposed
// solve: both are chains of dependent operations in a fixed order, each far from what the
// processor could issue; taken in small pieces, the two chains stay within its reach together,
// where a whole row would wait behind the transposed solve's waiting steps.
namespace {
// Where a forward substitution stands: the row being solved and its running sums so far. Small,
// so that the compiler keeps it in registers across the steps of the solve beside it.
struct vxForwardState {
    vxDouble4 sums;
    double lastX;
    int next;  // the row being solved
    int term;  // its next vector term
    int vectorTerms;
};

struct vxForwardRows {
    const float* lm;
    int nc;
    float* x;
    double* xd;  // x in double
    const float* b;
    int n;

    vxForwardRows(const float* lm_, const int nc_, float* x_, double* xd_, const float* b_, const int n_)
        : lm(lm_), nc(nc_), x(x_), xd(xd_), b(b_), n(n_) {}

    // Rows first to n - 1; x and xd hold the rows above first.
    void Start(vxForwardState& f, const int first) const {
        f.next = first;
        f.lastX = xd[first - 1];
        StartRow(f);
    }
    static inline __attribute__((always_inline)) void StartRow(vxForwardState& f) {
        f.sums = vxDouble4{0.0, 0.0, 0.0, 0.0};
        f.term = 0;
        f.vectorTerms = (f.next - 4) & ~3;
    }
    // Terms term to term + 3 into the four sums; widening to double is exact.
    inline __attribute__((always_inline)) void AddTerms(vxForwardState& f, const float* row) const {
        vxFloat4 r;
        vxDouble4 v;
        LoadFloat4(r, row + f.term);
        memcpy(&v, xd + f.term, sizeof(v));
        vxDouble4 wide;
        Widen(wide, r);
        f.sums += wide * v;
        f.term += 4;
    }
    // The scalar terms from term on, the four sums joined, and the row's x. The term of the
    // row solved last is fused (exact, see SubtractSolvedFused).
    inline __attribute__((always_inline)) void FinishRow(vxForwardState& f, const float* row) const {
        const int j = f.term;
        const double lastX = f.lastX;
        double s0 = f.sums[0] + static_cast<double>(row[j]) * xd[j];
        double s1 = f.sums[1] + static_cast<double>(row[j + 1]) * xd[j + 1];
        double s2 = f.sums[2] + static_cast<double>(row[j + 2]) * xd[j + 2];
        double s3;
        switch (f.next - j - 4) {
            case 0: s3 = std::fma(static_cast<double>(row[j + 3]), lastX, f.sums[3]); break;
            case 3:
                s3 = f.sums[3] + static_cast<double>(row[j + 3]) * xd[j + 3];
                s0 += static_cast<double>(row[j + 4]) * xd[j + 4];
                s1 += static_cast<double>(row[j + 5]) * xd[j + 5];
                s2 = std::fma(static_cast<double>(row[j + 6]), lastX, s2);
                break;
            case 2:
                s3 = f.sums[3] + static_cast<double>(row[j + 3]) * xd[j + 3];
                s0 += static_cast<double>(row[j + 4]) * xd[j + 4];
                s1 = std::fma(static_cast<double>(row[j + 5]), lastX, s1);
                break;
            default:
                s3 = f.sums[3] + static_cast<double>(row[j + 3]) * xd[j + 3];
                s0 = std::fma(static_cast<double>(row[j + 4]), lastX, s0);
                break;
        }
        const float xi = static_cast<float>(b[f.next] - (((s0 + s1) + s2) + s3));
        x[f.next] = xi;
        f.lastX = xi;
        xd[f.next] = f.lastX;
        f.next++;
        StartRow(f);
    }
    inline __attribute__((always_inline)) void SolveRow(vxForwardState& f) const {
        const float* row = lm + f.next * nc;
        while (f.term < f.vectorTerms) {
            AddTerms(f, row);
        }
        FinishRow(f, row);
    }
    // Four more terms of the row, or, when its vector terms are in, the row itself.
    inline __attribute__((always_inline)) void Advance(vxForwardState& f) const {
        if (f.next >= n) {
            return;
        }
        const float* row = lm + f.next * nc;
        if (f.term < f.vectorTerms) {
            AddTerms(f, row);
        } else {
            FinishRow(f, row);
        }
    }
};
}  // namespace

// Rows first to n - 1 of the forward substitution in double precision.
VX_SIMD_FMA_CLONES static void RotatedRowsSolve(const float* lm, const int nc, float* x, const float* b,
                                                const int first, const int n) {
    vxScratch16 xdBlock(n * static_cast<int>(sizeof(double)));
    double* xd = reinterpret_cast<double*>(xdBlock.Bytes());
    for (int i = 0; i < first; i++) {
        xd[i] = x[i];
    }
    const vxForwardRows forward(lm, nc, x, xd, b, n);
    vxForwardState state;
    forward.Start(state, first);
    while (state.next < n) {
        forward.SolveRow(state);
    }
}

// The rows of the forward substitution in single precision: every row of a short system, the
// first four of a longer one.
static int ShortForwardRows(const int n) { return (n <= vxSIMDProcessor::SHORT_SOLVE_ROWS) ? n : 4; }

static void ShortRowsSolve(const float* lm, const int nc, float* x, const float* b, const int first, const int n) {
    for (int i = first; i < ShortForwardRows(n); i++) {
        x[i] = b[i] - ShortRowSum(lm + i * nc, x, i);
    }
}

void vxSIMD_Generic::MatX_LowerTriangularSolve(const vxMatX& L, float* x, const float* b, const int n, int skip) {
    if (skip >= n) {
        return;
    }
    const float* lm = L.ToFloatPtr();
    const int nc = L.GetNumColumns();
    ShortRowsSolve(lm, nc, x, b, skip, n);
    const int first = skip > ShortForwardRows(n) ? skip : ShortForwardRows(n);
    if (first < n) {
        RotatedRowsSolve(lm, nc, x, b, first, n);
    }
}

// The x of the block below, in double.
struct vxSolvedBlock {
    double x0, x1, x2, x3;
};

// The product of a row's four floats from column i with one solved x, taken from the sums.
static inline __attribute__((always_inline)) void SubtractSolved(vxDouble4& s, const float* row, const double xj) {
    vxFloat4 r;
    LoadFloat4(r, row);
    const vxDouble4 xs = {xj, xj, xj, xj};
    vxDouble4 wide;
    Widen(wide, r);
    s -= wide * xs;
}

// A float times a float-valued double is exact in double, so a fused multiply-add rounds once
// exactly as the written product and sum do. Used where the x was solved just before, the
// multiply leaves the chain of dependent steps; std::fma is one instruction in the variant
// built for processors that have it.
static inline __attribute__((always_inline)) void SubtractSolvedFused(vxDouble4& s, const float* row, const double xj) {
    vxFloat4 r;
    LoadFloat4(r, row);
    vxDouble4 wide;
    Widen(wide, r);
    s[0] = std::fma(-wide[0], xj, s[0]);
    s[1] = std::fma(-wide[1], xj, s[1]);
    s[2] = std::fma(-wide[2], xj, s[2]);
    s[3] = std::fma(-wide[3], xj, s[3]);
}

// The transposed solve for more than seven rows: blocks of four rows from the bottom, first
// the products with the rows solved below the block (the four rows' sums side by side in one
// vector), then the 4 x 4 triangle inside it from its last row up. solved holds the block
// below in registers for the first four products: loading them back would wait for their
// stores; it receives this block. xd keeps x in double (exact), so that no product converts
// its x. A forward substitution, when given, advances beside every step.

static inline __attribute__((always_inline)) void SolveTBlock(const float* lm, const int nc, float* x, double* xd,
                                                              const float* b, const int n, const int i,
                                                              vxSolvedBlock& solved, const vxForwardRows* forward,
                                                              vxForwardState& state) {
    vxDouble4 s = {b[i + 0], b[i + 1], b[i + 2], b[i + 3]};
    int j = i + 4;
    if (j < n) {
        // One statement per x, so that the four stay in registers.
        SubtractSolvedFused(s, lm + (j + 0) * nc + i, solved.x0);
        SubtractSolved(s, lm + (j + 1) * nc + i, solved.x1);
        SubtractSolved(s, lm + (j + 2) * nc + i, solved.x2);
        SubtractSolved(s, lm + (j + 3) * nc + i, solved.x3);
        j += 4;
    }
    for (; j < n; j++) {
        SubtractSolved(s, lm + j * nc + i, xd[j]);
        if (forward) {
            forward->Advance(state);
        }
    }
    double s0 = s[0];
    double s1 = s[1];
    double s2 = s[2];
    const double s3 = s[3];
    const float* r1 = lm + (i + 1) * nc + i;
    const float* r2 = lm + (i + 2) * nc + i;
    const float* r3 = lm + (i + 3) * nc + i;
    const float x3 = static_cast<float>(s3);
    // Each x's first product fused (exact, see SubtractSolvedFused).
    if (forward) {
        forward->Advance(state);
    }
    s2 = std::fma(-static_cast<double>(r3[2]), static_cast<double>(x3), s2);
    const float x2 = static_cast<float>(s2);
    if (forward) {
        forward->Advance(state);
    }
    s1 = std::fma(-static_cast<double>(r2[1]), static_cast<double>(x2), s1);
    s1 -= r3[1] * static_cast<double>(x3);
    const float x1 = static_cast<float>(s1);
    if (forward) {
        forward->Advance(state);
    }
    s0 = std::fma(-static_cast<double>(r1[0]), static_cast<double>(x1), s0);
    s0 -= r2[0] * static_cast<double>(x2);
    s0 -= r3[0] * static_cast<double>(x3);
    const float x0 = static_cast<float>(s0);
    if (forward) {
        forward->Advance(state);
    }
    x[i] = x0;
    x[i + 1] = x1;
    x[i + 2] = x2;
    x[i + 3] = x3;
    solved.x0 = x0;
    solved.x1 = x1;
    solved.x2 = x2;
    solved.x3 = x3;
    xd[i] = solved.x0;
    xd[i + 1] = solved.x1;
    xd[i + 2] = solved.x2;
    xd[i + 3] = solved.x3;
}

// The n mod 4 rows at the top of the transposed solve. lastX: the x of the row below, solved
// just before; its product comes first and is fused (exact; 0 + p and the fused step agree on
// -0 too), from a register rather than from its store.
static inline __attribute__((always_inline)) void SolveTTopRows(const float* lm, const int nc, float* x, double* xd,
                                                                const float* b, const int n, double lastX,
                                                                const vxForwardRows* forward, vxForwardState& state) {
    for (int r = (n & 3) - 1; r >= 0; r--) {
        double sum = std::fma(static_cast<double>(lm[(r + 1) * nc + r]), lastX, 0.0);
        if (forward) {
            forward->Advance(state);
        }
        for (int j = r + 2; j < n; j++) {
            sum += static_cast<double>(lm[j * nc + r]) * xd[j];
            if (forward) {
                forward->Advance(state);
            }
        }
        const float xr = static_cast<float>(b[r] - sum);
        x[r] = xr;
        lastX = xr;
        xd[r] = lastX;
    }
}

VX_SIMD_FMA_CLONES static void BlockedSolveT(const float* lm, const int nc, float* x, const float* b, const int n) {
    vxScratch16 xdBlock(n * static_cast<int>(sizeof(double)));
    double* xd = reinterpret_cast<double*>(xdBlock.Bytes());
    vxForwardState unused;
    vxSolvedBlock solved = {0.0, 0.0, 0.0, 0.0};
    for (int i = n - 4; i >= 0; i -= 4) {
        SolveTBlock(lm, nc, x, xd, b, n, i, solved, nullptr, unused);
    }
    SolveTTopRows(lm, nc, x, xd, b, n, solved.x0, nullptr, unused);
}

VX_SIMD_FMA_CLONES static void BlockedSolveTWithForward(const float* lm, const int nc, float* xT, const float* bT,
                                                        float* xF, const float* bF, const int n) {
    vxScratch16 xdBlock(2 * n * static_cast<int>(sizeof(double)));
    double* xdT = reinterpret_cast<double*>(xdBlock.Bytes());
    double* xdF = xdT + n;
    ShortRowsSolve(lm, nc, xF, bF, 0, n);
    const int first = ShortForwardRows(n);
    for (int k = 0; k < first; k++) {
        xdF[k] = xF[k];
    }
    const vxForwardRows forward(lm, nc, xF, xdF, bF, n);
    vxForwardState state;
    forward.Start(state, first);
    vxSolvedBlock solved = {0.0, 0.0, 0.0, 0.0};
    for (int i = n - 4; i >= 0; i -= 4) {
        SolveTBlock(lm, nc, xT, xdT, bT, n, i, solved, &forward, state);
    }
    SolveTTopRows(lm, nc, xT, xdT, bT, n, solved.x0, &forward, state);
    while (state.next < n) {
        forward.Advance(state);
    }
}

void vxSIMD_Generic::MatX_LowerTriangularSolveT(const vxMatX& L, float* x, const float* b, const int n) {
    const float* lm = L.ToFloatPtr();
    const int nc = L.GetNumColumns();
    if (n <= 7) {
        for (int i = n - 1; i >= 0; i--) {
            float s = 0.0f;
            bool any = false;
            for (int j = i + 1; j < n; j++) {
                const float p = lm[j * nc + i] * x[j];
                s = any ? s + p : p;
                any = true;
            }
            x[i] = any ? b[i] - s : b[i];
        }
        return;
    }
    BlockedSolveT(lm, nc, x, b, n);
}

void vxSIMD_Generic::MatX_LowerTriangularSolveTAndSolve(const vxMatX& L, float* xT, const float* bT, float* x,
                                                        const float* b, const int n) {
    if (n <= vxSIMDProcessor::SHORT_SOLVE_ROWS) {
        MatX_LowerTriangularSolveT(L, xT, bT, n);
        MatX_LowerTriangularSolve(L, x, b, n);
        return;
    }
    BlockedSolveTWithForward(L.ToFloatPtr(), L.GetNumColumns(), xT, bT, x, b, n);
}

// Single-precision sum of v[k] * row[k] for k < count: left to right for the first four
// columns of the factorisation, four interleaved running sums from column 4 on.
static float LDLTRowSum(const float* v, const float* row, const int count) {
    if (count < 4) {
        return ShortRowSum(row, v, count);
    }
    float s0 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        s0 += v[k + 0] * row[k + 0];
        s1 += v[k + 1] * row[k + 1];
        s2 += v[k + 2] * row[k + 2];
        s3 += v[k + 3] * row[k + 3];
    }
    float* sums[4] = {&s0, &s1, &s2, &s3};
    for (int t = 0; k < count; k++, t++) {
        *sums[t] += v[k] * row[k];
    }
    return s0 + s1 + s2 + s3;
}

bool vxSIMD_Generic::MatX_LDLTFactor(vxMatX& mat, vxVecX& invDiag, const int n) {
    if (n < 1) {
        return true;
    }
    vxScratch16 diagBlock(n * static_cast<int>(sizeof(float)));
    vxScratch16 vBlock(n * static_cast<int>(sizeof(float)));
    float* diag = diagBlock.Floats();
    float* v = vBlock.Floats();
    float* a = mat.ToFloatPtr();
    const int nc = mat.GetNumColumns();
    float* inv = invDiag.ToFloatPtr();

    for (int i = 0; i < n; i++) {
        float* rowI = a + i * nc;
        for (int k = 0; k < i; k++) {
            v[k] = diag[k] * rowI[k];
        }
        const float d = rowI[i] - LDLTRowSum(v, rowI, i);
        if (d == 0.0f) {
            return false;
        }
        rowI[i] = d;
        diag[i] = d;
        inv[i] = static_cast<float>(1.0 / d);
        const float invD = inv[i];
        for (int j = i + 1; j < n; j++) {
            float* rowJ = a + j * nc;
            rowJ[i] = (rowJ[i] - LDLTRowSum(v, rowJ, i)) * invD;
        }
    }
    return true;
}

// Repeats each value (mono) or each frame (stereo) enough times to reach 44100 Hz; an unknown
// rate writes nothing. Shared by the PCM and the decoded float paths, which differ only in
// where a value comes from.
static int RepeatsFor44kHz(const int kHz) {
    switch (kHz) {
        case 11025: return 4;
        case 22050: return 2;
        case 44100: return 1;
        default: return 0;
    }
}

static void RepeatMono(float* dest, const float value, const int repeats) {
    for (int r = 0; r < repeats; r++) {
        dest[r] = value;
    }
}

static void RepeatFrame(float* dest, const float left, const float right, const int repeats) {
    for (int r = 0; r < repeats; r++) {
        dest[2 * r + 0] = left;
        dest[2 * r + 1] = right;
    }
}

// A stereo count is read as whole frames, so an odd count never reads past the input.
void vxSIMD_Generic::UpSamplePCMTo44kHz(float* dest, const short* pcm, const int numSamples, const int kHz,
                                        const int numChannels) {
    const int repeats = RepeatsFor44kHz(kHz);
    if (repeats == 0) {
        return;
    }
    if (numChannels == 1) {
        for (int i = 0; i < numSamples; i++) {
            RepeatMono(dest + i * repeats, pcm[i], repeats);
        }
    } else {
        for (int f = 0; f < numSamples / 2; f++) {
            RepeatFrame(dest + f * 2 * repeats, pcm[2 * f], pcm[2 * f + 1], repeats);
        }
    }
}

void vxSIMD_Generic::UpSampleOGGTo44kHz(float* dest, const float* const* ogg, const int numSamples, const int kHz,
                                        const int numChannels) {
    const int repeats = RepeatsFor44kHz(kHz);
    if (repeats == 0) {
        return;
    }
    if (numChannels == 1) {
        for (int i = 0; i < numSamples; i++) {
            RepeatMono(dest + i * repeats, ogg[0][i] * 32768.0f, repeats);
        }
    } else {
        for (int f = 0; f < numSamples / 2; f++) {
            RepeatFrame(dest + f * 2 * repeats, ogg[0][f] * 32768.0f, ogg[1][f] * 32768.0f, repeats);
        }
    }
}

// The ramp is fixed to one block; a shorter count mixes only the frames it was given.
static int MixFrames(const int numSamples) { return numSamples < MIX_BLOCK_FRAMES ? numSamples : MIX_BLOCK_FRAMES; }

static void StartRamp(float* v, float* inc, const float* lastV, const float* currentV, const int speakers) {
    for (int k = 0; k < speakers; k++) {
        v[k] = lastV[k];
        inc[k] = (currentV[k] - lastV[k]) * MIX_RAMP_STEP;
    }
}

static void StepRamp(float* v, const float* inc, const int speakers) {
    for (int k = 0; k < speakers; k++) {
        v[k] += inc[k];
    }
}

void vxSIMD_Generic::MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, const int numSamples,
                                            const float lastV[2], const float currentV[2]) {
    float v[2], inc[2];
    StartRamp(v, inc, lastV, currentV, 2);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        mixBuffer[2 * f + 0] += samples[f] * v[0];
        mixBuffer[2 * f + 1] += samples[f] * v[1];
        StepRamp(v, inc, 2);
    }
}

void vxSIMD_Generic::MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples,
                                              const float lastV[2], const float currentV[2]) {
    float v[2], inc[2];
    StartRamp(v, inc, lastV, currentV, 2);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        mixBuffer[2 * f + 0] += samples[2 * f + 0] * v[0];
        mixBuffer[2 * f + 1] += samples[2 * f + 1] * v[1];
        StepRamp(v, inc, 2);
    }
}

void vxSIMD_Generic::MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, const int numSamples,
                                            const float lastV[6], const float currentV[6]) {
    float v[6], inc[6];
    StartRamp(v, inc, lastV, currentV, 6);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        for (int k = 0; k < 6; k++) {
            mixBuffer[6 * f + k] += samples[f] * v[k];
        }
        StepRamp(v, inc, 6);
    }
}

// Left feeds the left, centre, low-frequency and back-left speakers; right the other two.
void vxSIMD_Generic::MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples,
                                              const float lastV[6], const float currentV[6]) {
    float v[6], inc[6];
    StartRamp(v, inc, lastV, currentV, 6);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        const float left = samples[2 * f + 0];
        const float right = samples[2 * f + 1];
        mixBuffer[6 * f + 0] += left * v[0];
        mixBuffer[6 * f + 1] += right * v[1];
        mixBuffer[6 * f + 2] += left * v[2];
        mixBuffer[6 * f + 3] += left * v[3];
        mixBuffer[6 * f + 4] += left * v[4];
        mixBuffer[6 * f + 5] += right * v[5];
        StepRamp(v, inc, 6);
    }
}

// Saturates to 16 bits and truncates toward zero; a NaN gives 0 rather than an undefined
// conversion.
void vxSIMD_Generic::MixedSoundToSamples(short* samples, const float* mixBuffer, const int numSamples) {
    for (int i = 0; i < numSamples; i++) {
        const float v = mixBuffer[i];
        if (v <= -32768.0f) {
            samples[i] = -32768;
        } else if (v >= 32767.0f) {
            samples[i] = 32767;
        } else if (v != v) {
            samples[i] = 0;
        } else {
            samples[i] = static_cast<short>(v);
        }
    }
}
