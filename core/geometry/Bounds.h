// Axis-aligned bounding box: the extent record of every geometry type, the collision model, the
// physics and the renderer. Two corners, minimum then maximum; cleared bounds have the minimum
// above the maximum so that the first added point sets both. Plane sides are 0 front, 1 back and
// 3 cross; bounds never report "on".
#ifndef VX_CORE_GEOMETRY_BOUNDS_H
#define VX_CORE_GEOMETRY_BOUNDS_H

#include <cmath>

#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxRotation;

class vxBounds {
public:
    vxBounds() = default;
    constexpr vxBounds(const vxVec3& mins, const vxVec3& maxs) : corners{mins, maxs} {}
    explicit constexpr vxBounds(const vxVec3& point) : corners{point, point} {}

    const vxVec3& operator[](int index) const { return corners[index]; }
    vxVec3& operator[](int index) { return corners[index]; }

    // Moves both corners.
    vxBounds operator+(const vxVec3& t) const { return vxBounds(corners[0] + t, corners[1] + t); }
    vxBounds& operator+=(const vxVec3& t);
    vxBounds& operator+=(const vxBounds& a);

    bool Compare(const vxBounds& a) const {
        return corners[0].Compare(a.corners[0]) && corners[1].Compare(a.corners[1]);
    }
    bool operator==(const vxBounds& a) const { return Compare(a); }
    bool operator!=(const vxBounds& a) const { return !Compare(a); }

    void Clear();
    void Zero();
    bool IsCleared() const { return corners[0].x > corners[1].x; }

    // True when a corner moved.
    bool AddPoint(const vxVec3& v);
    bool AddBounds(const vxBounds& a);

    vxVec3 GetCenter() const { return (corners[0] + corners[1]) * 0.5f; }
    float GetVolume() const;
    // Radius of the smallest sphere about the coordinate origin, or about a centre, holding the bounds.
    float GetRadius() const;
    float GetRadius(const vxVec3& center) const;

    // Signed distance from the plane, 0 when the plane cuts the bounds.
    float PlaneDistance(const vxPlane& plane) const;
    // Inline: culling runs it over every bounds of a scene.
    int PlaneSide(const vxPlane& plane, float epsilon) const;

    // Segment test; touching counts as meeting.
    bool LineIntersection(const vxVec3& start, const vxVec3& end) const;
    // The line start + scale * dir meets the bounds; scale is the entry parameter, which is
    // negative when the bounds lie behind the start. Callers wanting a forward ray test scale >= 0.
    bool RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale) const;

    // Axis-aligned bounds of the bounds turned by axis (row vectors) and moved by origin; inline,
    // as a figure places a box for every body each frame.
    void FromTransformedBounds(const vxBounds& bounds, const vxVec3& origin, const vxMat3& axis);
    void FromPoints(const vxVec3* points, int numPoints);
    // Bounds of everything the point or the placed bounds pass while moving or turning.
    void FromPointTranslation(const vxVec3& point, const vxVec3& translation);
    void FromBoundsTranslation(const vxBounds& bounds, const vxVec3& origin, const vxMat3& axis,
                               const vxVec3& translation);
    void FromPointRotation(const vxVec3& point, const vxRotation& rotation);
    void FromBoundsRotation(const vxBounds& bounds, const vxVec3& origin, const vxMat3& axis,
                            const vxRotation& rotation);

    // The eight corners: x from the maximum when bits 0 and 1 of the index differ, y when bit 1
    // is set, z when bit 2 is set.
    void ToPoints(vxVec3 points[8]) const;

private:
    vxVec3 corners[2];
};

extern const vxBounds bounds_zero;

inline vxBounds& vxBounds::operator+=(const vxVec3& t) {
    corners[0] += t;
    corners[1] += t;
    return *this;
}

inline vxBounds& vxBounds::operator+=(const vxBounds& a) {
    AddBounds(a);
    return *this;
}

inline void vxBounds::Clear() {
    corners[0].Set(vxMath::Infinity, vxMath::Infinity, vxMath::Infinity);
    corners[1].Set(-vxMath::Infinity, -vxMath::Infinity, -vxMath::Infinity);
}

inline void vxBounds::Zero() {
    corners[0].Zero();
    corners[1].Zero();
}

inline bool vxBounds::AddPoint(const vxVec3& v) {
    bool expanded = false;
    for (int i = 0; i < 3; i++) {
        if (v[i] < corners[0][i]) {
            corners[0][i] = v[i];
            expanded = true;
        }
        if (v[i] > corners[1][i]) {
            corners[1][i] = v[i];
            expanded = true;
        }
    }
    return expanded;
}

// Selects rather than branches: which corner widens is unpredictable when many boxes are
// joined. A NaN or an equal corner keeps the old value, as a comparison that fails does.
inline bool vxBounds::AddBounds(const vxBounds& a) {
    bool expanded = false;
    for (int i = 0; i < 3; i++) {
        const bool lower = a.corners[0][i] < corners[0][i];
        const bool higher = a.corners[1][i] > corners[1][i];
        corners[0][i] = lower ? a.corners[0][i] : corners[0][i];
        corners[1][i] = higher ? a.corners[1][i] : corners[1][i];
        expanded |= lower | higher;
    }
    return expanded;
}

inline void vxBounds::FromTransformedBounds(const vxBounds& bounds, const vxVec3& origin, const vxMat3& axis) {
    const vxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
    const vxVec3 extents = bounds[1] - center;
    vxVec3 rotatedExtents;
    for (int i = 0; i < 3; i++) {
        rotatedExtents[i] =
            std::fabs(extents.x * axis[0][i]) + std::fabs(extents.y * axis[1][i]) + std::fabs(extents.z * axis[2][i]);
    }
    const vxVec3 placedCenter = origin + center * axis;
    corners[0] = placedCenter - rotatedExtents;
    corners[1] = placedCenter + rotatedExtents;
}

inline float vxBounds::GetVolume() const {
    if (corners[0].x >= corners[1].x || corners[0].y >= corners[1].y || corners[0].z >= corners[1].z) {
        return 0.0f;
    }
    const vxVec3 size = corners[1] - corners[0];
    return size.x * size.y * size.z;
}

// The centre's distance against the bounds' reach along the normal.
inline int vxBounds::PlaneSide(const vxPlane& plane, float epsilon) const {
    const vxVec3 center = (corners[0] + corners[1]) * 0.5f;
    const float d1 = plane.Distance(center);
    const float d2 = std::fabs((corners[1].x - center.x) * plane.a) + std::fabs((corners[1].y - center.y) * plane.b) +
                     std::fabs((corners[1].z - center.z) * plane.c);
    if (d1 - d2 > epsilon) {
        return PLANESIDE_FRONT;
    }
    if (d1 + d2 < -epsilon) {
        return PLANESIDE_BACK;
    }
    return PLANESIDE_CROSS;
}

#endif
