// Joint arithmetic the PSK and SMD builders share: the normalised quaternion product and the
// chaining of a parent-relative joint onto its already object-space parent.
#ifndef VX_TOOLS_CONVERT_CONVERTJOINTS_H
#define VX_TOOLS_CONVERT_CONVERTJOINTS_H

#include <cmath>

#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "renderer/models/MD5Converted.h"

// Divided by its length; a zero quaternion stays as it is.
inline vxQuat NormalizedConvertQuat(const vxQuat& q) {
    const float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) {
        return q;
    }
    const float inverse = 1.0f / length;
    return vxQuat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// a × b, Hamilton's product with a on the left (as rotations: a, then b), normalised.
inline vxQuat ComposeConvertQuat(const vxQuat& a, const vxQuat& b) {
    return NormalizedConvertQuat(
        vxQuat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
               a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
}

// The joint's stored local values made object-space through its parent.
inline void ChainConvertJoint(vxMd5ConvertJoint& joint, const vxMd5ConvertJoint& parent) {
    joint.position = parent.position + joint.position * parent.orientation.ToMat3();
    joint.orientation = ComposeConvertQuat(joint.orientation, parent.orientation);
}

typedef float vxConvertLanes __attribute__((vector_size(16)));

// A joint's bind frame as weights are offset into it: its origin and its axis by columns, so the
// three rows' products with a point are formed side by side, each lane exactly the row's own
// (x * x + y * y) + z * z, as ConvertPointInFrame forms them.
struct vxConvertBindColumns {
    vxConvertLanes origin, x, y, z;

    void Set(const vxVec3& o, const vxMat3& a) {
        origin = vxConvertLanes{o.x, o.y, o.z, 0.0f};
        x = vxConvertLanes{a[0].x, a[1].x, a[2].x, 0.0f};
        y = vxConvertLanes{a[0].y, a[1].y, a[2].y, 0.0f};
        z = vxConvertLanes{a[0].z, a[1].z, a[2].z, 0.0f};
    }
    vxVec3 InFrame(const vxVec3& point) const {
        const vxConvertLanes d = vxConvertLanes{point.x, point.y, point.z, 0.0f} - origin;
        const vxConvertLanes r = x * d[0] + y * d[1] + z * d[2];
        return vxVec3(r[0], r[1], r[2]);
    }
};

// The object-space point in the frame of a joint whose axis and origin are given.
inline vxVec3 ConvertPointInFrame(const vxVec3& point, const vxVec3& origin, const vxMat3& axis) {
    const vxVec3 d = point - origin;
    return vxVec3(axis[0] * d, axis[1] * d, axis[2] * d);
}

#endif
