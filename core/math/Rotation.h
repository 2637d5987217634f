// A rotation by an angle in degrees about a unit axis through an origin, as movers, physics and
// the editor use it. The rotation matrix is cached and rebuilt only after the axis or the
// angle changed; none of the matrix forms carries the origin.
#ifndef VX_CORE_MATH_ROTATION_H
#define VX_CORE_MATH_ROTATION_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxAngles;
class vxQuat;

class vxRotation {
public:
    vxRotation() = default;
    vxRotation(const vxVec3& rotationOrigin, const vxVec3& rotationVec, float rotationAngle)
        : origin(rotationOrigin), vec(rotationVec), angle(rotationAngle), axisValid(false) {}

    void Set(const vxVec3& rotationOrigin, const vxVec3& rotationVec, float rotationAngle) {
        origin = rotationOrigin;
        vec = rotationVec;
        angle = rotationAngle;
        axisValid = false;
    }
    void SetOrigin(const vxVec3& rotationOrigin) { origin = rotationOrigin; }
    void SetVec(const vxVec3& rotationVec) {
        vec = rotationVec;
        axisValid = false;
    }
    void SetAngle(float rotationAngle) {
        angle = rotationAngle;
        axisValid = false;
    }
    const vxVec3& GetOrigin() const { return origin; }
    const vxVec3& GetVec() const { return vec; }
    float GetAngle() const { return angle; }
    bool IsAxisValid() const { return axisValid; }

    float Normalize180();  // the angle into [-180, 180], stored and returned
    float Normalize360();  // the angle into [0, 360], stored and returned

    vxAngles ToAngles() const;
    vxQuat ToQuat() const;
    const vxMat3& ToMat3() const;  // builds the cached matrix when it is not valid
    vxMat4 ToMat4() const;
    vxVec3 ToAngularVelocity() const;  // the axis times the angle in radians

private:
    friend class vxMat3;  // its conversion keeps the source matrix as the cache
    friend class vxQuat;
    friend class vxCQuat;

    // The rotation of a unit quaternion; a half angle below minHalfAngle, or 0, is no rotation.
    static vxRotation FromQuat(const vxQuat& q, float minHalfAngle);

    vxVec3 origin;
    vxVec3 vec;
    float angle;
    mutable vxMat3 axis;
    mutable bool axisValid = false;
};

#endif
