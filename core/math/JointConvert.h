// One joint's quaternion and translation as the 3x4 joint matrix, and a joint joined to its
// parent, inline: the SIMD processor converts and joins whole arrays with them, and the
// animator joins each joint to its parent as soon as it is made, so both give the same bits.
#ifndef VX_CORE_MATH_JOINTCONVERT_H
#define VX_CORE_MATH_JOINTCONVERT_H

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

// out = parent * child as 3x4 joint matrices (the child's translation turned by the parent and
// moved by the parent's). out may be either input: both are copied first, which also tells the
// compiler that the stores leave them alone.
inline void JoinJointToParent(float* out, const float* parent, const float* child) {
    float a[12];
    float b[12];
    for (int k = 0; k < 12; k++) {
        a[k] = parent[k];
        b[k] = child[k];
    }
    for (int r = 0; r < 3; r++) {
        const float* row = a + r * 4;
        for (int c = 0; c < 3; c++) {
            out[r * 4 + c] = row[0] * b[c] + row[1] * b[4 + c] + row[2] * b[8 + c];
        }
        // One expression: a sum stored and then added to stalls on its own store.
        out[r * 4 + 3] = (row[0] * b[3] + row[1] * b[7] + row[2] * b[11]) + row[3];
    }
}

#endif
