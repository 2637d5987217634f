// One joint's quaternion and translation as the 3x4 joint matrix, and a joint joined to its
// parent, inline: the SIMD processor converts and joins whole arrays with them, and the
// animator joins each joint to its parent as soon as it is made, so both give the same bits.
#ifndef VX_CORE_MATH_JOINTCONVERT_H
#define VX_CORE_MATH_JOINTCONVERT_H

#include <cstdint>
#include <cstring>

#include "core/math/JointTransform.h"
#include "core/math/Mat3Rows.h"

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
typedef vxRow4 vxJointRow;

// The three rows of a joint matrix.
inline void LoadJointRows(const float* m, vxMat3Rows& rows) {
    memcpy(&rows.r0, m, sizeof(rows.r0));
    memcpy(&rows.r1, m + 4, sizeof(rows.r1));
    memcpy(&rows.r2, m + 8, sizeof(rows.r2));
}

inline void StoreJointRows(float* m, const vxMat3Rows& rows) {
    memcpy(m, &rows.r0, sizeof(rows.r0));
    memcpy(m + 4, &rows.r1, sizeof(rows.r1));
    memcpy(m + 8, &rows.r2, sizeof(rows.r2));
}

// The row with its rotation lanes replaced by zero of the given sign bit, the translation kept.
// Adding -0 or subtracting +0 leaves every value as it is, -0 and NaN included, so a whole-row
// add or subtract changes the translation lane only; without SSE4.1 this is cheaper than a
// blend of two rows.
inline void TranslationLane(vxJointRow& lane, const vxJointRow& row, const uint32_t zeroBits) {
    typedef uint32_t vxJointRowBits __attribute__((vector_size(16)));
    vxJointRowBits bits;
    memcpy(&bits, &row, sizeof(bits));
    const vxJointRowBits keep = {0u, 0u, 0u, 0xFFFFFFFFu};
    const vxJointRowBits zero = {zeroBits, zeroBits, zeroBits, 0u};
    bits = (bits & keep) | zero;
    memcpy(&lane, &bits, sizeof(lane));
}

// out = parent * child as 3x4 joint matrices (the child's translation turned by the parent and
// moved by the parent's). out may be either input: both are read first, which also tells the
// compiler that the stores leave them alone. Each output row is one four-wide sum over the
// child's rows, every element the same left-to-right sum as written out; the parent's
// translation joins the last lane only, as adding +0 to the others could turn -0 into +0.
inline void JoinJointToParent(float* out, const float* parent, const float* child) {
    vxMat3Rows a, b;
    LoadJointRows(parent, a);
    LoadJointRows(child, b);
    vxMat3Rows joined;
    vxJointRow lane;
    RowTimes(joined.r0, a.r0, b);
    TranslationLane(lane, a.r0, 0x80000000u);
    joined.r0 += lane;
    RowTimes(joined.r1, a.r1, b);
    TranslationLane(lane, a.r1, 0x80000000u);
    joined.r1 += lane;
    RowTimes(joined.r2, a.r2, b);
    TranslationLane(lane, a.r2, 0x80000000u);
    joined.r2 += lane;
    StoreJointRows(out, joined);
}

#endif
