// The portable skeleton code of the SIMD processor: joint blending, the conversions between
// quaternion and matrix joints, the parent concatenation and its inverse, and vertex skinning.
// A joint matrix is 12 floats by rows: three rotation elements, then the translation element.
#include "core/simd/Simd_Generic.h"

#include <cstdint>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/math/JointConvert.h"
#include "core/math/JointTransform.h"
#include "core/math/Math.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Private.h"

// Joints are blended eight side by side. Each step of the slerp is a loop over the lanes in
// which both sides of each of the slerp's branches are computed and the lane's own is picked,
// so the compiler can vectorise it while every lane rounds exactly as vxQuat::Slerp does for a
// weight strictly between 0 and 1.
static const int BLEND_LANES = 8;

struct vxSlerpLanes {
    float from[4][BLEND_LANES];
    float to[4][BLEND_LANES];
    float out[4][BLEND_LANES];
};

// c ? a : b by bit masks: with no branch in a loop the compiler moves no work under a
// condition, which would keep it from vectorising the loop.
static inline float Choose(const bool c, const float a, const float b) {
    uint32_t bitsA;
    uint32_t bitsB;
    memcpy(&bitsA, &a, sizeof(bitsA));
    memcpy(&bitsB, &b, sizeof(bitsB));
    const uint32_t mask = c ? 0xFFFFFFFFu : 0u;
    const uint32_t bits = (bitsA & mask) | (bitsB & ~mask);
    float chosen;
    memcpy(&chosen, &bits, sizeof(chosen));
    return chosen;
}

// std::floor through an integer conversion, which the compiler vectorises where it does not
// vectorise floor. Values of 2^23 and more are whole already; a zero may come out with the
// other sign, which the one use below cannot tell from the right one.
static inline float FloorLane(const float x) {
    const bool fraction = std::fabs(x) < 8388608.0f;
    const float truncated = static_cast<float>(static_cast<int32_t>(Choose(fraction, x, 0.0f)));
    const float below = Choose(truncated > x, truncated - 1.0f, truncated);
    return Choose(fraction, below, x);
}

// vxMath::Sin16, its half-turn fold made of choices. The fold is used only where the angle is
// negative or at least a full turn, so it subtracts a whole number of turns from a value that
// is not zero, and the sign of a zero floor changes nothing.
static inline float SinLane(float a) {
    const float wrapped = a - FloorLane(a / vxMath::TwoPi) * vxMath::TwoPi;
    a = Choose((a < 0.0f) | (a >= vxMath::TwoPi), wrapped, a);
    const float mirrored = vxMath::Pi - a;
    const float low = Choose(a > vxMath::HalfPi, mirrored, a);
    const float high = Choose(a > vxMath::Pi + vxMath::HalfPi, a - vxMath::TwoPi, mirrored);
    a = Choose(a < vxMath::Pi, low, high);
    return vxMath::SinPoly(a, a * a);
}

// vxMath::ATan16(y, x), its two sides sharing one quotient; copysign gives the quarter turn the
// quotient's sign bit picks.
static inline float ATanLane(const float y, const float x) {
    const bool steep = std::fabs(y) > std::fabs(x);
    const float q = Choose(steep, x, y) / Choose(steep, y, x);
    const float p = q * vxMath::ATanPoly(q * q);
    return Choose(steep, std::copysign(vxMath::HalfPi, q) - p, p);
}

// One component of the slerp's weighted sum, towards the negated target where the arc is
// shorter that way; equal quaternions give the target itself.
static inline float BlendLane(const float from, const float to, const float scale0, const float scale1,
                              const bool negate, const bool same) {
    const float target = Choose(negate, -to, to);
    return Choose(same, to, scale0 * from + scale1 * target);
}

static void SlerpLanes(vxSlerpLanes& lanes, const float t) {
    float cosom[BLEND_LANES];
    float sinsqr[BLEND_LANES];
    float r[BLEND_LANES];
    float dots[BLEND_LANES];
    for (int i = 0; i < BLEND_LANES; i++) {
        const float dot = lanes.from[0][i] * lanes.to[0][i] + lanes.from[1][i] * lanes.to[1][i] +
                          lanes.from[2][i] * lanes.to[2][i] + lanes.from[3][i] * lanes.to[3][i];
        dots[i] = dot;
        cosom[i] = Choose(dot < 0.0f, -dot, dot);
        sinsqr[i] = 1.0f - cosom[i] * cosom[i];
    }
    // The table seed is a lookup, kept out of the loop that does the rest.
    for (int i = 0; i < BLEND_LANES; i++) {
        r[i] = vxMath::InvSqrt(sinsqr[i]);
    }
    for (int i = 0; i < BLEND_LANES; i++) {
        const float omega = ATanLane(sinsqr[i] * r[i], cosom[i]);
        const bool linear = !(cosom[i] < 0.999999f);
        const float scale0 = Choose(linear, 1.0f - t, SinLane((1.0f - t) * omega) * r[i]);
        const float scale1 = Choose(linear, t, SinLane(t * omega) * r[i]);
        const bool same = (lanes.from[0][i] == lanes.to[0][i]) & (lanes.from[1][i] == lanes.to[1][i]) &
                          (lanes.from[2][i] == lanes.to[2][i]) & (lanes.from[3][i] == lanes.to[3][i]);
        const bool negate = dots[i] < 0.0f;
        lanes.out[0][i] = BlendLane(lanes.from[0][i], lanes.to[0][i], scale0, scale1, negate, same);
        lanes.out[1][i] = BlendLane(lanes.from[1][i], lanes.to[1][i], scale0, scale1, negate, same);
        lanes.out[2][i] = BlendLane(lanes.from[2][i], lanes.to[2][i], scale0, scale1, negate, same);
        lanes.out[3][i] = BlendLane(lanes.from[3][i], lanes.to[3][i], scale0, scale1, negate, same);
    }
}

// A joint listed twice in one batch would be blended once where the list asks for twice.
// Lists usually ascend, which settles it in one pass.
static bool RepeatsJoint(const int* index, const int count) {
    bool ascending = true;
    for (int i = 1; i < count; i++) {
        ascending &= index[i] > index[i - 1];
    }
    if (ascending) {
        return false;
    }
    for (int i = 1; i < count; i++) {
        for (int k = 0; k < i; k++) {
            if (index[i] == index[k]) {
                return true;
            }
        }
    }
    return false;
}

static void BlendLaneBatch(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp, const int* index,
                           const int count) {
    vxSlerpLanes lanes;
    for (int i = 0; i < BLEND_LANES; i++) {
        // Spare lanes repeat the last joint; their results are dropped.
        const int j = index[i < count ? i : count - 1];
        for (int c = 0; c < 4; c++) {
            lanes.from[c][i] = joints[j].q[c];
            lanes.to[c][i] = blendJoints[j].q[c];
        }
    }
    SlerpLanes(lanes, lerp);
    for (int i = 0; i < count; i++) {
        const int j = index[i];
        joints[j].q.Set(lanes.out[0][i], lanes.out[1][i], lanes.out[2][i], lanes.out[3][i]);
        joints[j].t.Lerp(joints[j].t, blendJoints[j].t, lerp);
    }
}

// The slerp's sines and arc tangent and the lerp are fused multiply-adds. A list that names a
// joint twice in one batch, or a weight at or outside the ends, goes joint by joint.
VX_SIMD_FMA_CLONES static void BlendJointList(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp,
                                              const int* index, const int numJoints) {
    int done = 0;
    if (lerp > 0.0f && lerp < 1.0f) {
        while (done < numJoints) {
            const int count = numJoints - done < BLEND_LANES ? numJoints - done : BLEND_LANES;
            if (RepeatsJoint(index + done, count)) {
                break;
            }
            BlendLaneBatch(joints, blendJoints, lerp, index + done, count);
            done += count;
        }
    }
    for (int i = done; i < numJoints; i++) {
        const int j = index[i];
        joints[j].q.Slerp(joints[j].q, blendJoints[j].q, lerp);
        joints[j].t.Lerp(joints[j].t, blendJoints[j].t, lerp);
    }
}

void vxSIMD_Generic::BlendJoints(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp,
                                 const int* index, const int numJoints) {
    BlendJointList(joints, blendJoints, lerp, index, numJoints);
}

void vxSIMD_Generic::ConvertJointQuatsToJointMats(vxJointMat* jointMats, const vxJointQuat* jointQuats,
                                                  const int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        JointQuatToMat(jointQuats[i], jointMats[i].ToFloatPtr());
    }
}

// From the trace when it is positive, otherwise from the axis of the largest diagonal element,
// so the square root is always taken of a value well away from zero.
void vxSIMD_Generic::ConvertJointMatsToJointQuats(vxJointQuat* jointQuats, const vxJointMat* jointMats,
                                                  const int numJoints) {
    static const int next[3] = {1, 2, 0};
    for (int n = 0; n < numJoints; n++) {
        const float* m = jointMats[n].ToFloatPtr();
        vxQuat& q = jointQuats[n].q;
        const auto e = [m](int r, int c) { return m[r * 4 + c]; };

        const float trace = e(0, 0) + e(1, 1) + e(2, 2);
        if (trace > 0.0f) {
            const float T = trace + 1.0f;
            const float s = 0.5f * vxMath::InvSqrt(T);
            q.x = (e(1, 2) - e(2, 1)) * s;
            q.y = (e(2, 0) - e(0, 2)) * s;
            q.z = (e(0, 1) - e(1, 0)) * s;
            q.w = T * s;
        } else {
            int i = 0;
            if (e(1, 1) > e(0, 0)) {
                i = 1;
            }
            if (e(2, 2) > e(i, i)) {
                i = 2;
            }
            const int j = next[i];
            const int k = next[j];
            const float T = ((e(i, i) + 1.0f) - e(j, j)) - e(k, k);
            const float s = 0.5f * vxMath::InvSqrt(T);
            q[i] = T * s;
            q.w = (e(j, k) - e(k, j)) * s;
            q[j] = (e(i, j) + e(j, i)) * s;
            q[k] = (e(i, k) + e(k, i)) * s;
        }
        jointQuats[n].t.Set(m[3], m[7], m[11]);
    }
}

// out = a^-1 * b for a rigid a: its transposed rotation applied to b's rotation and to b's
// translation less a's. Each output row is one four-wide sum over b's rows with the translation
// difference in their last lane: every element is the same left-to-right sum as written out.
static void UnconcatJoint(float* out, const float* parent, const float* child) {
    vxMat3Rows a, b;
    LoadJointRows(parent, a);
    LoadJointRows(child, b);
    // Lanes 0 to 2 of b's rows as they are, their translation less a's in lane 3.
    vxJointRow lane;
    TranslationLane(lane, a.r0, 0u);
    b.r0 -= lane;
    TranslationLane(lane, a.r1, 0u);
    b.r1 -= lane;
    TranslationLane(lane, a.r2, 0u);
    b.r2 -= lane;
    vxMat3Rows apart;
    TransposedProduct(apart, a, b);
    StoreJointRows(out, apart);
}

void vxSIMD_Generic::TransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                                     const int lastJoint) {
    for (int i = firstJoint; i <= lastJoint; i++) {
        JoinJointToParent(jointMats[i].ToFloatPtr(), jointMats[parents[i]].ToFloatPtr(), jointMats[i].ToFloatPtr());
    }
}

void vxSIMD_Generic::UntransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                                       const int lastJoint) {
    for (int i = lastJoint; i >= firstJoint; i--) {
        UnconcatJoint(jointMats[i].ToFloatPtr(), jointMats[parents[i]].ToFloatPtr(), jointMats[i].ToFloatPtr());
    }
}

// The joint of a weight sits at a byte offset from the start of the joint array.
static inline const float* WeightJoint(const vxJointMat* joints, const int byteOffset) {
    return reinterpret_cast<const vxJointMat*>(reinterpret_cast<const byte*>(joints) + byteOffset)->ToFloatPtr();
}

static inline void AddWeight(float* sum, const float* m, const vxVec4& w) {
    for (int r = 0; r < 3; r++) {
        sum[r] += m[r * 4 + 0] * w.x + m[r * 4 + 1] * w.y + m[r * 4 + 2] * w.z + m[r * 4 + 3] * w.w;
    }
}

// The flags of the index stream end each vertex, so numWeights is not needed.
void vxSIMD_Generic::TransformVerts(vxDrawVert* verts, const int numVerts, const vxJointMat* joints,
                                    const vxVec4* weights, const int* index, const int numWeights) {
    (void)numWeights;
    int j = 0;
    for (int i = 0; i < numVerts; i++) {
        const float* m = WeightJoint(joints, index[j * 2]);
        const vxVec4& w = weights[j];
        float sum[3];
        for (int r = 0; r < 3; r++) {
            sum[r] = m[r * 4 + 0] * w.x + m[r * 4 + 1] * w.y + m[r * 4 + 2] * w.z + m[r * 4 + 3] * w.w;
        }
        while (index[j * 2 + 1] == 0) {
            j++;
            AddWeight(sum, WeightJoint(joints, index[j * 2]), weights[j]);
        }
        j++;
        verts[i].position.Set(sum[0], sum[1], sum[2]);
    }
}
