// The joint records of skeletal animation: a quaternion with a translation, and the 3x4 matrix
// form whose rotation block is the transpose of the quaternion's matrix (the upper three rows
// of its 4x4 form) with the translation in the fourth column. Arrays of joints are converted
// in bulk by the SIMD processor, so both records are plain consecutive floats.
#ifndef VX_CORE_MATH_JOINTTRANSFORM_H
#define VX_CORE_MATH_JOINTTRANSFORM_H

#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

class vxJointQuat {
public:
    vxQuat q;
    vxVec3 t;

    const float* ToFloatPtr() const { return q.ToFloatPtr(); }
    float* ToFloatPtr() { return q.ToFloatPtr(); }
};

class vxJointMat {
public:
    // Row r of the stored block is (rotation[0][r], rotation[1][r], rotation[2][r], translation[r]).
    void SetRotation(const vxMat3& rotation) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                mat[r * 4 + c] = rotation[c][r];
            }
        }
    }
    void SetTranslation(const vxVec3& translation) {
        mat[3] = translation.x;
        mat[7] = translation.y;
        mat[11] = translation.z;
    }
    vxMat3 ToMat3() const { return vxMat3(mat[0], mat[4], mat[8], mat[1], mat[5], mat[9], mat[2], mat[6], mat[10]); }
    vxVec3 ToVec3() const { return vxVec3(mat[3], mat[7], mat[11]); }

    const float* ToFloatPtr() const { return mat; }
    float* ToFloatPtr() { return mat; }

private:
    float mat[3 * 4];
};

#endif
