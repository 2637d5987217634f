// Oriented bounding box: a centre, half sizes along three unit axes (the rows of axis) and the
// tests the frustum, the renderer's debug drawing and the AI's obstacle outlines use. A box whose
// first extent is negative is cleared. Plane sides are 0 front, 1 back and 3 cross.
#ifndef VX_CORE_GEOMETRY_BOX_H
#define VX_CORE_GEOMETRY_BOX_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxBounds;
class vxPlane;

class vxBox {
public:
    vxBox() = default;
    constexpr vxBox(const vxVec3& boxCenter, const vxVec3& boxExtents, const vxMat3& boxAxis)
        : center(boxCenter), extents(boxExtents), axis(boxAxis) {}

    const vxVec3& GetCenter() const { return center; }
    const vxVec3& GetExtents() const { return extents; }
    const vxMat3& GetAxis() const { return axis; }

    void Clear() {
        center.Zero();
        extents.Set(-vxMath::Infinity, -vxMath::Infinity, -vxMath::Infinity);
        axis.Identity();
    }
    bool IsCleared() const { return extents.x < 0.0f; }

    // Grow to hold the point or the box, choosing the smaller of a few candidate frames; false
    // when the content already lies inside.
    bool AddPoint(const vxVec3& v);
    bool AddBox(const vxBox& a);

    float PlaneDistance(const vxPlane& plane) const;
    int PlaneSide(const vxPlane& plane, float epsilon) const;

    // Separating axes; boxes that only touch intersect.
    bool IntersectsBox(const vxBox& a) const;
    bool LineIntersection(const vxVec3& start, const vxVec3& end) const;
    // Entry and exit parameters of the line start + s * dir; +-1e30 along unbounded directions.
    bool RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const;

    // Fits the box to at least one point in the frame of the points' covariance.
    void FromPoints(const vxVec3* points, int numPoints);
    void ToPoints(vxVec3 points[8]) const;

    // Outline corners of the box seen from a point, or along a direction: 0, 4 or 6.
    int GetProjectionSilhouetteVerts(const vxVec3& projectionOrigin, vxVec3 silVerts[6]) const;
    int GetParallelProjectionSilhouetteVerts(const vxVec3& projectionDir, vxVec3 silVerts[6]) const;

private:
    vxVec3 center;
    vxVec3 extents;
    vxMat3 axis;

    vxBounds ProjectOntoAxes(const vxMat3& frame) const;
    vxBounds BoundsInOwnFrame() const;
    void FromFrameBounds(const vxBounds& bounds, const vxMat3& frame);
};

extern const vxBox box_zero;

#endif
