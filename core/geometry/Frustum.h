// View frustum: the (truncated) pyramid a view, a light or a shadow looks through. Corner points,
// planes, culling, exact intersection tests, fits to projected volumes and the projection bounds
// (screen rectangle plus depth range) the renderer turns into scissors and depth bounds.
// Local space: x along axis[0] (depth), y along axis[1] (left), z along axis[2] (up), from origin.
// leftDist and upDist are the half extents of the far rectangle; slopes come from invFarDist.
#ifndef VX_CORE_GEOMETRY_FRUSTUM_H
#define VX_CORE_GEOMETRY_FRUSTUM_H

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxBox;
class vxSphere;
class vxWinding;

class vxFrustum {
public:
    vxFrustum() = default;

    void SetOrigin(const vxVec3& point) { origin = point; }
    void SetAxis(const vxMat3& frame) { axis = frame; }
    // Sets the four distances; a zero far distance gives invFarDist 0 rather than infinity.
    void SetSize(float dNear, float dFar, float dLeft, float dUp);

    const vxVec3& GetOrigin() const { return origin; }
    const vxMat3& GetAxis() const { return axis; }
    float GetNearDistance() const { return nearDist; }
    float GetFarDistance() const { return farDist; }
    float GetLeft() const { return leftDist; }
    float GetUp() const { return upDist; }
    float GetInvFarDistance() const { return invFarDist; }
    bool IsValid() const { return farDist > nearDist; }

    // Corners and rays (drawing order, sign order, rays in sign order).
    void ToPoints(vxVec3 points[8]) const;
    void ToPointsAtFractions(const float fractions[4], vxVec3 points[8]) const;
    void ToSignOrderedPoints(vxVec3 points[8]) const;
    void ToSignOrderedPointsAndRays(vxVec3 points[8], vxVec3 rays[4]) const;
    void ProjectPointsOntoAxis(const vxVec3 points[8], const vxVec3 rays[4], const vxVec3& dir, float& min,
                               float& max) const;
    void ProjectOntoAxis(const vxVec3& dir, float& min, float& max) const;
    void ProjectOntoAxes(const vxMat3& m, vxBounds& bounds) const;
    // Planes for points relative to origin, normals pointing out.
    void ToPlanes(vxPlane planes[6]) const;

    float PlaneDistance(const vxPlane& plane) const;
    int PlaneSide(const vxPlane& plane, float epsilon) const;

    bool CullPoint(const vxVec3& point) const;
    bool ContainsPoint(const vxVec3& point) const { return !CullPoint(point); }

    // True when the volume lies wholly outside one of the six planes (conservative).
    bool CullLocalBox(const vxVec3& localCenter, const vxVec3& extents, const vxMat3& localAxis) const;
    bool CullBounds(const vxBounds& bounds) const;
    bool CullBox(const vxBox& box) const;
    bool CullSphere(const vxSphere& sphere) const;
    bool CullLocalFrustum(const vxFrustum& localFrustum, const vxVec3 points[8], const vxVec3 rays[4]) const;
    bool CullFrustum(const vxFrustum& frustum) const;
    bool CullLocalWinding(const vxVec3* points, int numPoints, int* pointCull) const;
    bool CullWinding(const vxWinding& winding) const;
    bool CullLocalFrustumByBounds(const vxBounds& bounds, const vxFrustum& frustum, const vxVec3 points[8],
                                  const vxVec3 rays[4]) const;

    // Exact intersection tests.
    bool LocalLineIntersection(const vxVec3& start, const vxVec3& end) const;
    bool LocalRayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const;
    bool LineIntersection(const vxVec3& start, const vxVec3& end) const;
    bool RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const;
    bool LocalHullEdgesIntersect(const vxVec3 points[8], bool testFirstQuad) const;
    bool HullEdgesIntersectBounds(const vxVec3 points[8], const vxBounds& bounds) const;
    bool IntersectsBounds(const vxBounds& bounds) const;
    bool IntersectsBox(const vxBox& box) const;
    bool IntersectsSphere(const vxSphere& sphere) const;
    bool IntersectsFrustum(const vxFrustum& frustum) const;
    bool IntersectsWinding(const vxWinding& winding) const;

    // Fits to projections; a failed projection fit leaves near, far and invFar at 0.
    bool FromBoxProjection(const vxBox& box, const vxVec3& projectionOrigin, float dFar);
    bool FromBoundsProjection(const vxBounds& bounds, const vxVec3& projectionOrigin, float dFar);
    bool FromSphereProjection(const vxSphere& sphere, const vxVec3& projectionOrigin, float dFar);
    bool FitFarToBounds(const vxBounds& bounds);
    bool FitFarToBox(const vxBox& box);
    bool FitFarToSphere(const vxSphere& sphere);
    bool FitFarToFrustum(const vxFrustum& frustum);

    // Projection bounds: x depth, y and z normalised to [-1, 1] at the side planes.
    bool ProjectionBoundsOfBox(const vxBox& box, vxBounds& projectionBounds) const;
    bool ProjectionBoundsOfBounds(const vxBounds& bounds, vxBounds& projectionBounds) const;
    bool ProjectionBoundsOfSphere(const vxSphere& sphere, vxBounds& projectionBounds) const;
    bool ProjectionBoundsOfWinding(const vxWinding& winding, vxBounds& projectionBounds) const;
    bool ProjectionBoundsOfFrustum(const vxFrustum& frustum, vxBounds& projectionBounds) const;
    // The part of the frustum inside the clip box; always true, an empty result shows as min x > max x.
    bool ClippedProjectionBoundsOfFrustum(const vxFrustum& frustum, const vxBox& clipBox,
                                          vxBounds& projectionBounds) const;
    void AddLocalLineComputeCull(const vxVec3& start, const vxVec3& end, int& startCull, int& endCull,
                                 vxBounds& projectionBounds) const;
    void AddLocalLineKnownCull(const vxVec3& start, const vxVec3& end, int startCull, int endCull,
                               vxBounds& projectionBounds) const;
    void ClipCornerRaysToBox(const vxBox& box, float fractions[4], int faceCodes[4]) const;
    bool ClipEdgeToSides(const vxVec3 localPoints[8], const vxVec3 points[8], int startIndex, int endIndex,
                         vxVec3& start, vxVec3& end, int& startClip, int& endClip) const;

    // This frustum expressed in the space with the given origin and axis rows.
    vxFrustum InSpace(const vxVec3& spaceOrigin, const vxMat3& spaceAxis) const;
    vxVec3 ToLocalPoint(const vxVec3& point) const;
    vxVec3 ToLocalDir(const vxVec3& dir) const;

private:
    void SupportCorners(const vxVec3 rays[4], const vxVec3& dir, int& minIndex, int& maxIndex) const;
    bool MoveFarTo(float dFar);
    void ClippedBoxEdges(const vxFrustum& g, const vxBox& clipBox, const int faceCodes[4], const vxVec3 points[8],
                         const int codes[8], int& allCodes, vxBounds& projectionBounds) const;
    bool AddCrossing(const vxVec3& start, const vxVec3& end, int side, vxBounds& projectionBounds) const;

    vxVec3 origin;
    vxMat3 axis;
    float nearDist;
    float farDist;
    float leftDist;
    float upDist;
    float invFarDist;
};

// Box corners in box corner order: (-,-,-) (+,-,-) (+,+,-) (-,+,-), then the same with +z.
void BoxCornerPoints(const vxVec3& center, const vxVec3& extents, const vxMat3& axis, vxVec3 points[8]);
// Scales along the line start + s * dir where it meets the faces of the bounds (both directions).
void BoundsRayScales(const vxBounds& bounds, const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2);

#endif
