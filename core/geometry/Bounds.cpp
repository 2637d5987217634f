// Out-of-line bounds operations: radii, plane, line and ray tests, transformed bounds and the
// bounds of moving and turning points and boxes.
#include "core/geometry/Bounds.h"

#include <cmath>

#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Rotation.h"
#include "core/simd/Simd.h"

const vxBounds bounds_zero(zeroVec3, zeroVec3);

float vxBounds::GetRadius() const {
    float total = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float b0 = std::fabs(corners[0][i]);
        const float b1 = std::fabs(corners[1][i]);
        const float b = b0 > b1 ? b0 : b1;
        total += b * b;
    }
    return vxMath::Sqrt(total);
}

float vxBounds::GetRadius(const vxVec3& center) const {
    float total = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float b0 = std::fabs(center[i] - corners[0][i]);
        const float b1 = std::fabs(corners[1][i] - center[i]);
        const float b = b0 > b1 ? b0 : b1;
        total += b * b;
    }
    return vxMath::Sqrt(total);
}

float vxBounds::PlaneDistance(const vxPlane& plane) const {
    const vxVec3 center = (corners[0] + corners[1]) * 0.5f;
    const float d1 = plane.Distance(center);
    const float d2 = std::fabs((corners[1].x - center.x) * plane.a) + std::fabs((corners[1].y - center.y) * plane.b) +
                     std::fabs((corners[1].z - center.z) * plane.c);
    if (d1 - d2 > 0.0f) {
        return d1 - d2;
    }
    if (d1 + d2 < 0.0f) {
        return d1 + d2;
    }
    return 0.0f;
}

// Separating axes: the three box axes, then the segment direction crossed with each of them.
bool vxBounds::LineIntersection(const vxVec3& start, const vxVec3& end) const {
    const vxVec3 center = (corners[0] + corners[1]) * 0.5f;
    const vxVec3 extents = corners[1] - center;
    const vxVec3 lineDir = (end - start) * 0.5f;
    const vxVec3 lineCenter = start + lineDir;
    const vxVec3 dir = lineCenter - center;

    const float ld0 = std::fabs(lineDir.x);
    if (std::fabs(dir.x) > extents.x + ld0) {
        return false;
    }
    const float ld1 = std::fabs(lineDir.y);
    if (std::fabs(dir.y) > extents.y + ld1) {
        return false;
    }
    const float ld2 = std::fabs(lineDir.z);
    if (std::fabs(dir.z) > extents.z + ld2) {
        return false;
    }
    const vxVec3 cross = lineDir.Cross(dir);
    if (std::fabs(cross.x) > extents.y * ld2 + extents.z * ld1) {
        return false;
    }
    if (std::fabs(cross.y) > extents.x * ld2 + extents.z * ld0) {
        return false;
    }
    if (std::fabs(cross.z) > extents.x * ld1 + extents.y * ld0) {
        return false;
    }
    return true;
}

// The entry plane is the outside face with the largest parameter; the hit must lie within the
// other two axes' ranges.
bool vxBounds::RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale) const {
    int chosen = -1;
    int inside = 0;
    for (int i = 0; i < 3; i++) {
        int side;
        if (start[i] < corners[0][i]) {
            side = 0;
        } else if (start[i] > corners[1][i]) {
            side = 1;
        } else {
            inside++;
            continue;
        }
        if (dir[i] == 0.0f) {
            continue;
        }
        const float f = start[i] - corners[side][i];
        if (chosen < 0 || std::fabs(f) > std::fabs(scale * dir[i])) {
            scale = -(f / dir[i]);
            chosen = i;
        }
    }
    if (chosen < 0) {
        scale = 0.0f;
        return inside == 3;
    }
    const int a1 = (chosen + 1) % 3;
    const int a2 = (chosen + 2) % 3;
    const float hit1 = start[a1] + scale * dir[a1];
    const float hit2 = start[a2] + scale * dir[a2];
    return hit1 >= corners[0][a1] && hit1 <= corners[1][a1] && hit2 >= corners[0][a2] && hit2 <= corners[1][a2];
}

// The SIMD processor's per-component MinMax: starts from the infinity value, so an empty array
// leaves the bounds cleared.
void vxBounds::FromPoints(const vxVec3* points, int numPoints) {
    simdProcessor->MinMax(corners[0], corners[1], points, numPoints);
}

void vxBounds::FromPointTranslation(const vxVec3& point, const vxVec3& translation) {
    for (int i = 0; i < 3; i++) {
        if (translation[i] < 0.0f) {
            corners[0][i] = point[i] + translation[i];
            corners[1][i] = point[i];
        } else {
            corners[0][i] = point[i];
            corners[1][i] = point[i] + translation[i];
        }
    }
}

void vxBounds::FromBoundsTranslation(const vxBounds& bounds, const vxVec3& origin, const vxMat3& axis,
                                     const vxVec3& translation) {
    if (axis == mat3Identity) {
        corners[0] = bounds[0] + origin;
        corners[1] = bounds[1] + origin;
    } else {
        FromTransformedBounds(bounds, origin, axis);
    }
    for (int i = 0; i < 3; i++) {
        if (translation[i] < 0.0f) {
            corners[0][i] += translation[i];
        } else {
            corners[1][i] += translation[i];
        }
    }
}

namespace {

vxVec3 RotatePoint(const vxVec3& point, const vxRotation& rotation) {
    return (point - rotation.GetOrigin()) * rotation.ToMat3() + rotation.GetOrigin();
}

// The point's circle about the rotation axis reaches sqrt(r2 * (1 - a_i^2)) from its centre
// along axis i; rounding can push the factor just below zero for an axis-aligned rotation.
float CircleReach(float radiusSqr, float axisComponent) {
    const float f = radiusSqr * (1.0f - axisComponent * axisComponent);
    return f > 0.0f ? vxMath::Sqrt(f) : 0.0f;
}

// Bounds of the arc a point sweeps in a rotation of less than half a turn. Along an axis on which
// the motion reverses, the arc passes the circle's extreme on the side its chord bulges to.
vxBounds PointArcBounds(const vxVec3& start, const vxRotation& rotation) {
    const vxVec3& origin = rotation.GetOrigin();
    const vxVec3& axis = rotation.GetVec();
    const vxVec3 end = RotatePoint(start, rotation);
    const vxVec3 center = origin + axis * (axis * (start - origin));
    const float radiusSqr = (start - center).LengthSqr();
    const vxVec3 v1 = (start - center).Cross(axis);
    const vxVec3 v2 = (end - center).Cross(axis);

    vxBounds bounds;
    for (int i = 0; i < 3; i++) {
        const bool reverses = (v1[i] > 0.0f && v2[i] < 0.0f) || (v1[i] < 0.0f && v2[i] > 0.0f);
        if (reverses) {
            const float reach = CircleReach(radiusSqr, axis[i]);
            if (0.5f * (start[i] + end[i]) - center[i] > 0.0f) {
                bounds[0][i] = start[i] < end[i] ? start[i] : end[i];
                bounds[1][i] = center[i] + reach;
            } else {
                bounds[0][i] = center[i] - reach;
                bounds[1][i] = start[i] > end[i] ? start[i] : end[i];
            }
        } else if (start[i] > end[i]) {
            bounds[0][i] = end[i];
            bounds[1][i] = start[i];
        } else {
            bounds[0][i] = start[i];
            bounds[1][i] = end[i];
        }
    }
    return bounds;
}

// Bounds of the whole circle a point travels about the rotation axis through the rotation's
// origin: what a turn of half a revolution or more can pass. The start and end positions are
// added so that rounding of the reach never leaves them out.
vxBounds PointCircleBounds(const vxVec3& start, const vxRotation& rotation) {
    const vxVec3& origin = rotation.GetOrigin();
    const vxVec3& axis = rotation.GetVec();
    const vxVec3 center = origin + axis * (axis * (start - origin));
    const float radiusSqr = (start - center).LengthSqr();
    vxBounds bounds;
    for (int i = 0; i < 3; i++) {
        const float reach = CircleReach(radiusSqr, axis[i]);
        bounds[0][i] = center[i] - reach;
        bounds[1][i] = center[i] + reach;
    }
    bounds.AddPoint(start);
    bounds.AddPoint(RotatePoint(start, rotation));
    return bounds;
}

vxBounds PointRotationBounds(const vxVec3& start, const vxRotation& rotation) {
    if (std::fabs(rotation.GetAngle()) < 180.0f) {
        return PointArcBounds(start, rotation);
    }
    return PointCircleBounds(start, rotation);
}

}  // namespace

void vxBounds::FromPointRotation(const vxVec3& point, const vxRotation& rotation) {
    *this = PointRotationBounds(point, rotation);
}

// Every point of the box is a fixed convex combination of its corners while it turns, so the
// bounds of the corners' paths hold the whole swept volume.
void vxBounds::FromBoundsRotation(const vxBounds& bounds, const vxVec3& origin, const vxMat3& axis,
                                  const vxRotation& rotation) {
    vxVec3 points[8];
    bounds.ToPoints(points);
    *this = PointRotationBounds(points[0] * axis + origin, rotation);
    for (int i = 1; i < 8; i++) {
        AddBounds(PointRotationBounds(points[i] * axis + origin, rotation));
    }
}

void vxBounds::ToPoints(vxVec3 points[8]) const {
    for (int i = 0; i < 8; i++) {
        points[i].x = corners[(i ^ (i >> 1)) & 1].x;
        points[i].y = corners[(i >> 1) & 1].y;
        points[i].z = corners[(i >> 2) & 1].z;
    }
}
