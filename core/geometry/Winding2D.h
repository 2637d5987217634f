// A small convex polygon in the plane, at most MAX_POINTS_ON_WINDING_2D points held inside the
// object: the obstacle outline of the AI's obstacle avoidance. Points run clockwise (x right,
// y up), so each edge's left normal points out and the inside is where every edge line is
// negative. A line is a vxVec3 (a, b, c) for a * x + b * y + c = 0.
#ifndef VX_CORE_GEOMETRY_WINDING2D_H
#define VX_CORE_GEOMETRY_WINDING2D_H

#include "core/math/Vector.h"

constexpr int MAX_POINTS_ON_WINDING_2D = 16;

class vxWinding2D {
public:
    vxWinding2D() : numPoints(0) {}

    const vxVec2& operator[](int index) const { return points[index]; }
    vxVec2& operator[](int index) { return points[index]; }

    void Clear() { numPoints = 0; }
    // Appends a point; beyond the limit the point is dropped with a warning.
    void AddPoint(const vxVec2& point);
    int GetNumPoints() const { return numPoints; }

    // Grows the outline by the box: the positions of the box's origin at which it touches.
    void ExpandByBox(const vxVec2& mins, const vxVec2& maxs);
    // A line through the corner that cuts off the corner where two edge normals swing across an
    // axis.
    static bool AxialBevel(const vxVec3& plane1, const vxVec3& plane2, const vxVec2& point, vxVec3& bevel);
    // Moves every point along the normals of its two edges by d.
    void Expand(float d);

    int Split(const vxVec3& plane, float epsilon, vxWinding2D** front, vxWinding2D** back) const;
    bool ClipInPlace(const vxVec3& plane, float epsilon = 0.1f, bool keepOn = false);

    vxWinding2D* Copy() const;
    vxWinding2D* Reverse() const;

    float GetArea() const;  // signed: negative for the clockwise windings of this class
    vxVec2 GetCenter() const;
    float GetRadius(const vxVec2& center) const;
    void GetBounds(vxVec2 bounds[2]) const;

    bool IsTiny() const;
    bool IsHuge() const;
    void Print() const;

    float PlaneDistance(const vxVec3& plane) const;
    int PlaneSide(const vxVec3& plane, float epsilon = 0.1f) const;

    bool PointInside(const vxVec2& point, float epsilon) const;
    bool LineIntersection(const vxVec2& start, const vxVec2& end) const;
    // The two edges the ray's line crosses: scale1 the crossing nearer the start in absolute
    // terms; edgeNums (may be null) receives their numbers.
    bool RayIntersection(const vxVec2& start, const vxVec2& dir, float& scale1, float& scale2,
                         int* edgeNums = nullptr) const;

private:
    int numPoints;
    vxVec2 points[MAX_POINTS_ON_WINDING_2D];
};

#endif
