// Bounding sphere: an origin and a radius, beside the axis-aligned bounds and the oriented box.
// Plane sides are 0 front, 1 back and 3 cross.
#ifndef VX_CORE_GEOMETRY_SPHERE_H
#define VX_CORE_GEOMETRY_SPHERE_H

#include "core/math/Vector.h"

class vxPlane;

class vxSphere {
public:
    vxSphere() = default;
    constexpr vxSphere(const vxVec3& point, float r) : origin(point), radius(r) {}
    explicit constexpr vxSphere(const vxVec3& point) : origin(point), radius(0.0f) {}

    const vxVec3& GetOrigin() const { return origin; }
    float GetRadius() const { return radius; }
    void SetOrigin(const vxVec3& point) { origin = point; }
    void SetRadius(float r) { radius = r; }

    // Signed distance from the plane, 0 when the plane cuts the sphere.
    float PlaneDistance(const vxPlane& plane) const;
    int PlaneSide(const vxPlane& plane, float epsilon) const;

    // The segment passes strictly inside; a tangent segment does not count.
    bool LineIntersection(const vxVec3& start, const vxVec3& end) const;
    // The line start + s * dir meets the sphere at s = scale1 and s = scale2 (scale1 the larger
    // for a non-zero dir). A zero dir answers whether the start lies in or on the sphere.
    bool RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const;

    // About the midpoint of the points' bounds.
    void FromPoints(const vxVec3* points, int numPoints);

private:
    vxVec3 origin;
    float radius;
};

extern const vxSphere sphere_zero;

#endif
