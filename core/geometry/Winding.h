// Convex polygons in 3D whose points carry texture coordinates: the working polygon of the map
// tools, the collision model, portals, decals and the frustum. vxWinding keeps its points on the
// heap; vxFixedWinding keeps at most MAX_POINTS_ON_WINDING inside the object and never
// allocates. Points run clockwise seen from the side the plane normal points to.
#ifndef VX_CORE_GEOMETRY_WINDING_H
#define VX_CORE_GEOMETRY_WINDING_H

#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxBounds;

constexpr int MAX_POINTS_ON_WINDING = 64;

class vxWinding {
public:
    vxWinding() : numPoints(0), points(nullptr), capacity(0) {}
    explicit vxWinding(int n);  // storage for n points, none valid
    vxWinding(const vxVec3& normal, float dist);
    explicit vxWinding(const vxPlane& plane);
    vxWinding(const vxWinding& winding);
    virtual ~vxWinding();

    vxWinding& operator=(const vxWinding& winding);
    const vxVec5& operator[](int index) const { return points[index]; }
    vxVec5& operator[](int index) { return points[index]; }

    // Appends a point (a position enters with s = t = 0); dropped when the storage cannot grow.
    vxWinding& operator+=(const vxVec3& v) { return AddPoint(v); }
    vxWinding& operator+=(const vxVec5& v) { return AddPoint(v); }
    vxWinding& AddPoint(const vxVec3& v);
    vxWinding& AddPoint(const vxVec5& v);

    int GetNumPoints() const { return numPoints; }
    // Sets the count of valid points after the caller wrote them; grows the storage as needed.
    void SetNumPoints(int n);
    virtual void Clear();

    bool EnsureCapacity(int n, bool keep = false) {
        if (n > capacity) {
            return ReAllocate(n, keep);
        }
        return true;
    }

    // Cutting. Clip keeps the front part and may delete this winding (heap windings only): use
    // the returned pointer. Split leaves this winding unchanged and returns new windings.
    vxWinding* Clip(const vxPlane& plane, float epsilon = 0.1f, bool keepOn = false);
    bool ClipInPlace(const vxPlane& plane, float epsilon = 0.1f, bool keepOn = false);
    int Split(const vxPlane& plane, float epsilon, vxWinding** front, vxWinding** back) const;

    vxWinding* Copy() const;
    vxWinding* Reverse() const;
    void ReverseSelf();
    // Becomes a square of half size 262144 on the plane.
    void BaseForPlane(const vxVec3& normal, float dist);
    void BaseForPlane(const vxPlane& plane) { BaseForPlane(plane.Normal(), -plane.d); }

    vxVec3 GetCenter() const;
    // Plane from the points; the normal is snapped to an axis when it lies on one.
    void GetPlane(vxPlane& plane) const;
    void GetPlaneNormalDist(vxVec3& normal, float& dist) const;

    void insertPoint(const vxVec3& point, int spot);
    void removePoint(int spot);

    // Measures.
    float GetArea() const;
    static float TriangleArea(const vxVec3& a, const vxVec3& b, const vxVec3& c);
    float GetRadius(const vxVec3& center) const;
    void GetBounds(vxBounds& bounds) const;

    // Tests.
    float PlaneDistance(const vxPlane& plane) const;
    int PlaneSide(const vxPlane& plane, float epsilon = 0.1f) const;
    bool PlanesConcave(const vxWinding& w2, const vxVec3& normal1, const vxVec3& normal2, float dist1,
                       float dist2) const;
    bool PointInside(const vxVec3& normal, const vxVec3& point, float epsilon) const;
    bool LineIntersection(const vxPlane& windingPlane, const vxVec3& start, const vxVec3& end,
                          bool backFaceCull = false) const;
    bool RayIntersection(const vxPlane& windingPlane, const vxVec3& start, const vxVec3& dir, float& scale,
                         bool backFaceCull = false) const;
    bool IsTiny() const;
    bool IsHuge() const;
    bool Check(bool print = true) const;
    void Print() const;

    // Reshaping.
    void RemoveEqualPoints(float epsilon = 0.1f);
    void RemoveColinearPoints(const vxVec3& normal, float epsilon = 0.1f);
    void AddToConvexHull(const vxWinding* winding, const vxVec3& normal, float epsilon = 0.1f);
    void AddPointToConvexHull(const vxVec3& point, const vxVec3& normal, float epsilon = 0.1f);
    // A new winding when the two share an edge and their union is convex; else null.
    vxWinding* TryMerge(const vxWinding& w, const vxVec3& planeNormal, bool keep = false) const;
    bool InsertPointIfOnEdge(const vxVec3& point, const vxPlane& plane, float epsilon = 0.1f);

protected:
    int numPoints;
    vxVec5* points;
    int capacity;

    // Storage for n points (raised to a multiple of 4), keeping the old points when asked.
    virtual bool ReAllocate(int n, bool keep = false);
};

class vxFixedWinding : public vxWinding {
public:
    vxFixedWinding();
    explicit vxFixedWinding(int n);
    vxFixedWinding(const vxVec3& normal, float dist);
    explicit vxFixedWinding(const vxPlane& plane);
    vxFixedWinding(const vxWinding& winding);
    vxFixedWinding(const vxFixedWinding& winding);
    ~vxFixedWinding() override;

    vxFixedWinding& operator=(const vxWinding& winding);
    vxFixedWinding& operator=(const vxFixedWinding& winding) {
        return operator=(static_cast<const vxWinding&>(winding));
    }

    void Clear() override;

    using vxWinding::Split;
    // Keeps the front part here and puts the back part into back, which may be a fixed or a
    // heap winding. When either part outgrows its storage, this winding stays whole, back is
    // emptied and the result is front.
    int Split(vxWinding* back, const vxPlane& plane, float epsilon = 0.1f);

protected:
    vxVec5 storage[MAX_POINTS_ON_WINDING];

    bool ReAllocate(int n, bool keep = false) override;

private:
    void UseStorage();
};

#endif
