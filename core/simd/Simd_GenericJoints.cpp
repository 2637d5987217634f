// The portable skeleton code of the SIMD processor: joint blending, the conversions between
// quaternion and matrix joints, the parent concatenation and its inverse, and vertex skinning.
// A joint matrix is 12 floats by rows: three rotation elements, then the translation element.
#include "core/simd/Simd_Generic.h"

#include "core/geometry/DrawVert.h"
#include "core/math/JointTransform.h"
#include "core/math/Math.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Private.h"

// The slerp's sines and arc tangent and the lerp are fused multiply-adds.
VX_SIMD_FMA_CLONES static void BlendJointList(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp,
                                              const int* index, const int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        const int j = index[i];
        joints[j].q.Slerp(joints[j].q, blendJoints[j].q, lerp);
        joints[j].t.Lerp(joints[j].t, blendJoints[j].t, lerp);
    }
}

void vxSIMD_Generic::BlendJoints(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp,
                                 const int* index, const int numJoints) {
    BlendJointList(joints, blendJoints, lerp, index, numJoints);
}

// The quaternion is used as it stands, not normalised.
void vxSIMD_Generic::ConvertJointQuatsToJointMats(vxJointMat* jointMats, const vxJointQuat* jointQuats,
                                                  const int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        const vxQuat& q = jointQuats[i].q;
        const vxVec3& t = jointQuats[i].t;
        float* m = jointMats[i].ToFloatPtr();

        const float x2 = q.x + q.x;
        const float y2 = q.y + q.y;
        const float z2 = q.z + q.z;
        const float xx = q.x * x2;
        const float yy = q.y * y2;
        const float zz = q.z * z2;
        const float xy = q.x * y2;
        const float xz = q.x * z2;
        const float yz = q.y * z2;
        const float wx = q.w * x2;
        const float wy = q.w * y2;
        const float wz = q.w * z2;

        m[0] = 1.0f - (yy + zz);
        m[1] = xy + wz;
        m[2] = xz - wy;
        m[3] = t.x;
        m[4] = xy - wz;
        m[5] = 1.0f - (xx + zz);
        m[6] = yz + wx;
        m[7] = t.y;
        m[8] = xz + wy;
        m[9] = yz - wx;
        m[10] = 1.0f - (xx + yy);
        m[11] = t.z;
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

// out = a * b as 3x4 joint matrices (b's translation turned by a and moved by a's). out may
// be b; a is copied first so a joint that names itself as parent reads a consistent matrix.
static void ConcatJoint(float* out, const float* parent, const float* child) {
    float a[12];
    float b[12];
    for (int k = 0; k < 12; k++) {
        a[k] = parent[k];
        b[k] = child[k];
    }
    for (int r = 0; r < 3; r++) {
        const float* row = a + r * 4;
        for (int c = 0; c < 4; c++) {
            out[r * 4 + c] = row[0] * b[c] + row[1] * b[4 + c] + row[2] * b[8 + c];
        }
        out[r * 4 + 3] += row[3];
    }
}

// out = a^-1 * b for a rigid a: its transposed rotation applied to b's rotation and to b's
// translation less a's.
static void UnconcatJoint(float* out, const float* parent, const float* child) {
    float a[12];
    float b[12];
    for (int k = 0; k < 12; k++) {
        a[k] = parent[k];
        b[k] = child[k];
    }
    const float d[3] = {b[3] - a[3], b[7] - a[7], b[11] - a[11]};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            out[r * 4 + c] = a[r] * b[c] + a[4 + r] * b[4 + c] + a[8 + r] * b[8 + c];
        }
        out[r * 4 + 3] = a[r] * d[0] + a[4 + r] * d[1] + a[8 + r] * d[2];
    }
}

void vxSIMD_Generic::TransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                                     const int lastJoint) {
    for (int i = firstJoint; i <= lastJoint; i++) {
        ConcatJoint(jointMats[i].ToFloatPtr(), jointMats[parents[i]].ToFloatPtr(), jointMats[i].ToFloatPtr());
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
