// One joint's quaternion and translation as the 3x4 joint matrix, and a joint joined to its
// parent, inline: the SIMD processor converts and joins whole arrays with them, and the
// animator joins each joint to its parent as soon as it is made, so both give the same bits.
#ifndef VX_CORE_MATH_JOINTCONVERT_H
#define VX_CORE_MATH_JOINTCONVERT_H

#include <cstring>

#include "core/math/JointTransform.h"

// The quaternion is used as it stands, not normalised.
inline void JointQuatToMat(const vxJointQuat& joint, float* m) {
    const vxQuat& q = joint.q;
    const vxVec3& t = joint.t;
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

// A row of a joint matrix: three rotation elements and the translation element.
typedef float vxJointRow __attribute__((vector_size(16)));

// out = parent * child as 3x4 joint matrices (the child's translation turned by the parent and
// moved by the parent's). out may be either input: both are copied first, which also tells the
// compiler that the stores leave them alone. Each output row is one four-wide sum over the
// child's rows, every element the same left-to-right sum as written out; the parent's
// translation joins the last lane only, as adding zero to the others could turn -0 into +0.
inline void JoinJointToParent(float* out, const float* parent, const float* child) {
    vxJointRow a[3];
    vxJointRow b[3];
    memcpy(a, parent, sizeof(a));
    memcpy(b, child, sizeof(b));
    for (int r = 0; r < 3; r++) {
        const vxJointRow sum = b[0] * a[r][0] + b[1] * a[r][1] + b[2] * a[r][2];
        const vxJointRow row = __builtin_shufflevector(sum, sum + a[r], 0, 1, 2, 7);
        memcpy(out + r * 4, &row, sizeof(row));
    }
}

#endif
