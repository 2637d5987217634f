// Bounding sphere tests and the fit to points.
#include "core/geometry/Sphere.h"

#include "core/geometry/Bounds.h"
#include "core/math/Plane.h"

const vxSphere sphere_zero(zeroVec3, 0.0f);

// The radius is taken off the centre's distance, towards 0: with radius 2, a centre at 5 gives 3,
// one at -5 gives -3, and anything from -2 to 2 gives 0.
float vxSphere::PlaneDistance(const vxPlane& plane) const {
    const float d = plane.Distance(origin);
    if (d > radius) {
        return d - radius;
    }
    if (d < -radius) {
        return d + radius;
    }
    return 0.0f;
}

int vxSphere::PlaneSide(const vxPlane& plane, float epsilon) const {
    const float d = plane.Distance(origin);
    if (d > radius + epsilon) {
        return PLANESIDE_FRONT;
    }
    if (d < -radius - epsilon) {
        return PLANESIDE_BACK;
    }
    // A sphere that only touches the plane, or clears it by no more than epsilon, also ends here;
    // PLANESIDE_ON is never returned.
    return PLANESIDE_CROSS;
}

// The nearest point of the segment to the centre, compared strictly with the radius.
bool vxSphere::LineIntersection(const vxVec3& start, const vxVec3& end) const {
    const vxVec3 s = start - origin;
    const vxVec3 e = end - origin;
    const vxVec3 w = e - s;
    const float a = -(s * w);
    const float r2 = radius * radius;
    // a is the nearest point's parameter times w * w, so both ends are settled without dividing. A
    // zero-length segment leaves here too, which keeps ww above 0 in the division below.
    if (a <= 0.0f) {
        return s * s < r2;
    }
    const float ww = w * w;
    if (a >= ww) {
        return e * e < r2;
    }
    const vxVec3 p = s + w * (a / ww);
    return p * p < r2;
}

bool vxSphere::RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const {
    const vxVec3 p = start - origin;
    const float a = dir * dir;
    const float b = dir * p;
    const float c = p * p - radius * radius;
    if (a == 0.0f) {
        // No line to follow: the ray is its start point.
        scale1 = scale2 = 0.0f;
        return c <= 0.0f;
    }
    const double discriminant = static_cast<double>(b) * b - static_cast<double>(c) * a;
    if (discriminant < 0.0) {
        // Both scales are left unset on a miss.
        return false;
    }
    const float q = vxMath::Sqrt(static_cast<float>(discriminant));
    // For a unit dir aimed at the centre from 5 units away and radius 1, a is 1, b is -5 and c is
    // 24, so the scales are 6 and 4. Negative scales lie behind the start and still count as a
    // hit.
    scale1 = (q - b) / a;
    scale2 = -(b + q) / a;
    return true;
}

void vxSphere::FromPoints(const vxVec3* points, int numPoints) {
    vxBounds bounds;
    bounds.FromPoints(points, numPoints);
    origin = bounds.GetCenter();
    float radiusSqr = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const float d = (points[i] - origin).LengthSqr();
        if (d > radiusSqr) {
            radiusSqr = d;
        }
    }
    radius = vxMath::Sqrt(radiusSqr);
}
