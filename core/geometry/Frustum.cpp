// View frustum: corners, planes, culling, exact intersection tests and fits to projections.
#include "core/geometry/Frustum.h"

#include <cmath>
#include <utility>

#include "core/geometry/Box.h"
#include "core/geometry/FrustumLocal.h"
#include "core/geometry/Sphere.h"
#include "core/geometry/Winding.h"
#include "core/math/Math.h"

namespace {

// "Negative" throughout the frustum code is the float's sign bit: -0 counts as negative.
inline bool Neg(float f) { return std::signbit(f); }

// A plane value pair crosses when the start is not on the plane and the signs differ.
inline bool Crosses(float d1, float d2) { return d1 != 0.0f && Neg(d1) != Neg(d2); }

// A far distance of zero yields a zero inverse, so the slopes built from it collapse to zero
// instead of becoming infinite.
inline float SafeInverse(float f) { return f != 0.0f ? 1.0f / f : 0.0f; }

// Whether a local point on the plane x = depth lies within the side planes.
inline bool WithinSidesAtDepth(const vxFrustum& f, float depth, const vxVec3& p) {
    // The half-width grows linearly from the origin: with far 100 and left 50, a depth of 10
    // allows |y| up to 5. Points exactly on the border count as within.
    return std::fabs(p.y) <= depth * f.GetLeft() * f.GetInvFarDistance() &&
           std::fabs(p.z) <= depth * f.GetUp() * f.GetInvFarDistance();
}

// A local point's value against side plane side (left, right, top, bottom); the sign tells the side.
inline float SidePlaneValue(const vxFrustum& f, int side, const vxVec3& v) {
    // Sides 0 and 2 read negative inside the frustum, sides 1 and 3 positive. With far 100 and
    // left 50, the local point (10, 2, 0) gives -300 for left and 700 for right. The values are
    // scaled by the plane normal's length, so they serve for signs and ratios, not as distances.
    const int k = side < 2 ? 1 : 2;
    const float ext = side < 2 ? f.GetLeft() : f.GetUp();
    const float sign = (side & 1) ? 1.0f : -1.0f;
    return f.GetFarDistance() * v[k] + sign * ext * v.x;
}

// Whether a local point on side plane side lies between the near and far planes and within the
// other pair of sides.
inline bool WithinSideFace(const vxFrustum& f, int side, const vxVec3& p) {
    // The point already lies on its own side plane up to rounding, so testing that pair again
    // could reject a true hit.
    const int other = side < 2 ? 2 : 1;
    const float otherExt = side < 2 ? f.GetUp() : f.GetLeft();
    return p.x >= f.GetNearDistance() && p.x <= f.GetFarDistance() &&
           std::fabs(p[other]) <= p.x * otherExt * f.GetInvFarDistance();
}

// Whether a line's start lies inside, given its four side plane values.
inline bool StartsInside(const vxFrustum& f, const vxVec3& s, const float sideValues[4]) {
    // Without a positive near distance there is no near face, and the side planes meeting at the
    // origin bound the volume there.
    return (f.GetNearDistance() <= 0.0f || s.x > f.GetNearDistance()) && s.x < f.GetFarDistance() &&
           Neg(sideValues[0]) && Neg(sideValues[2]) && !Neg(sideValues[1]) && !Neg(sideValues[3]);
}

}  // namespace

// Left and up are half extents measured at the far plane, not at unit depth. The inverse of the
// far distance is cached, so code that changes farDist must refresh it too.
void vxFrustum::SetSize(float dNear, float dFar, float dLeft, float dUp) {
    nearDist = dNear;
    farDist = dFar;
    leftDist = dLeft;
    upDist = dUp;
    invFarDist = SafeInverse(dFar);
}

// Local coordinates are depth along axis[0], left along axis[1] and up along axis[2]. Dot products
// invert the rotation only while the axes are orthonormal.
vxVec3 vxFrustum::ToLocalPoint(const vxVec3& point) const { return ToLocalDir(point - origin); }

vxVec3 vxFrustum::ToLocalDir(const vxVec3& dir) const { return vxVec3(dir * axis[0], dir * axis[1], dir * axis[2]); }

// Origin and axes are re-expressed in the given space and the four distances are kept, which is
// right for a rotation and shift without scale.
vxFrustum vxFrustum::InSpace(const vxVec3& spaceOrigin, const vxMat3& spaceAxis) const {
    vxFrustum f = *this;
    const vxVec3 d = origin - spaceOrigin;
    f.origin.Set(d * spaceAxis[0], d * spaceAxis[1], d * spaceAxis[2]);
    for (int k = 0; k < 3; k++) {
        f.axis[k].Set(axis[k] * spaceAxis[0], axis[k] * spaceAxis[1], axis[k] * spaceAxis[2]);
    }
    return f;
}

// Corners run around the lower quad and then around the upper one in the same order, so corner i +
// 4 lies above corner i. This cyclic order is the one the edge tests are given.
void BoxCornerPoints(const vxVec3& center, const vxVec3& extents, const vxMat3& boxAxis, vxVec3 points[8]) {
    const vxVec3 ax = boxAxis[0] * extents.x;
    const vxVec3 ay = boxAxis[1] * extents.y;
    const vxVec3 az = boxAxis[2] * extents.z;
    const vxVec3 lo = center - az;
    const vxVec3 hi = center + az;
    points[0] = lo - ax - ay;
    points[1] = lo + ax - ay;
    points[2] = lo + ax + ay;
    points[3] = lo - ax + ay;
    points[4] = hi - ax - ay;
    points[5] = hi + ax - ay;
    points[6] = hi + ax + ay;
    points[7] = hi - ax + ay;
}

void vxFrustum::ToPoints(vxVec3 points[8]) const {
    // The near quad is the far quad scaled by near / far: near 10, far 100 and left 50 give a
    // half-width of 5.
    const float W = nearDist * leftDist * invFarDist, H = nearDist * upDist * invFarDist;
    const vxVec3 nearCenter = origin + axis[0] * nearDist;
    const vxVec3 farCenter = origin + axis[0] * farDist;
    const vxVec3 nl = axis[1] * W, nu = axis[2] * H;
    const vxVec3 fl = axis[1] * leftDist, fu = axis[2] * upDist;
    points[0] = nearCenter + nl + nu;
    points[1] = nearCenter - nl + nu;
    points[2] = nearCenter - nl - nu;
    points[3] = nearCenter + nl - nu;
    points[4] = farCenter + fl + fu;
    points[5] = farCenter - fl + fu;
    points[6] = farCenter - fl - fu;
    points[7] = farCenter + fl - fu;
}

void vxFrustum::ToPointsAtFractions(const float fractions[4], vxVec3 points[8]) const {
    ToPoints(points);
    const vxVec3 f = axis[0] * farDist, l = axis[1] * leftDist, u = axis[2] * upDist;
    const vxVec3 rays[4] = {f + l + u, f - l + u, f - l - u, f + l - u};
    for (int i = 0; i < 4; i++) {
        // Replaces a far corner by a point on its own ray from the origin: fraction 1 gives the
        // far corner and 0 the origin. The near corners stay as ToPoints left them.
        points[4 + i] = origin + rays[i] * fractions[i];
    }
}

// The drawing-order corners rearranged: sign order runs (-left, -up), (-left, +up), (+left, -up),
// (+left, +up) on each quad.
void vxFrustum::ToSignOrderedPoints(vxVec3 points[8]) const {
    // In sign order, bit 1 of the index means +left and bit 0 means +up. SupportCorners relies on
    // this to compute a corner's index from two signs.
    static const int drawingIndex[4] = {2, 1, 3, 0};
    vxVec3 drawn[8];
    ToPoints(drawn);
    for (int i = 0; i < 4; i++) {
        points[i] = drawn[drawingIndex[i]];
        points[4 + i] = drawn[4 + drawingIndex[i]];
    }
}

void vxFrustum::ToSignOrderedPointsAndRays(vxVec3 points[8], vxVec3 rays[4]) const {
    const float W = nearDist * leftDist * invFarDist, H = nearDist * upDist * invFarDist;
    const vxVec3 nearCenter = origin + axis[0] * nearDist;
    const vxVec3 nl = axis[1] * W, nu = axis[2] * H;
    const vxVec3 f = axis[0] * farDist, fl = axis[1] * leftDist, fu = axis[2] * upDist;
    // A ray leads from the origin to a far corner, and the near corner of the same index lies on
    // it. That pairing lets SupportCorners choose between near and far by one sign.
    rays[0] = f - fl - fu;
    rays[1] = f - fl + fu;
    rays[2] = f + fl - fu;
    rays[3] = f + fl + fu;
    points[0] = nearCenter - nl - nu;
    points[1] = nearCenter - nl + nu;
    points[2] = nearCenter + nl - nu;
    points[3] = nearCenter + nl + nu;
    for (int i = 0; i < 4; i++) {
        points[4 + i] = origin + rays[i];
    }
}

// Indices (sign order) of the corners with the least and greatest dir · corner, without visiting all.
void vxFrustum::SupportCorners(const vxVec3 rays[4], const vxVec3& dir, int& minIndex, int& maxIndex) const {
    // The least corner lies against dir on both side axes, so a negative component selects the +
    // side. Along that corner's ray the far end is lower when dir · ray is negative. For dir =
    // axis[1] this gives index 4, on the far right.
    const int i = (Neg(dir * axis[1]) ? 2 : 0) + (Neg(dir * axis[2]) ? 1 : 0);
    minIndex = Neg(dir * rays[i]) ? i + 4 : i;
    // Inverting both sign bits gives the opposite edge of the frustum, where the maximum lies: 3 -
    // 0 = 3 for the same dir, and its ray points along dir, so corner 7.
    const int j = 3 - i;
    maxIndex = (dir * rays[j]) > 0.0f ? j + 4 : j;
}

// Two dot products replace eight, provided points and rays are in sign order, come from this
// frustum and share a space with dir and its axes.
void vxFrustum::ProjectPointsOntoAxis(const vxVec3 points[8], const vxVec3 rays[4], const vxVec3& dir, float& min,
                                      float& max) const {
    int lo, hi;
    SupportCorners(rays, dir, lo, hi);
    min = dir * points[lo];
    max = dir * points[hi];
}

void vxFrustum::ProjectOntoAxis(const vxVec3& dir, float& min, float& max) const {
    vxVec3 points[8], rays[4];
    ToSignOrderedPointsAndRays(points, rays);
    ProjectPointsOntoAxis(points, rays, dir, min, max);
}

void vxFrustum::ProjectOntoAxes(const vxMat3& m, vxBounds& bounds) const {
    vxVec3 points[8], rays[4];
    ToSignOrderedPointsAndRays(points, rays);
    // Corners and rays are computed once and shared by the three axes. The results are plain dot
    // products with the rows of m, so they are measured from the coordinate origin and not from
    // the frustum's.
    for (int k = 0; k < 3; k++) {
        ProjectPointsOntoAxis(points, rays, m[k], bounds[0][k], bounds[1][k]);
    }
}

void vxFrustum::ToPlanes(vxPlane planes[6]) const {
    planes[0] = vxPlane(-axis[0].x, -axis[0].y, -axis[0].z, nearDist);
    planes[1] = vxPlane(axis[0].x, axis[0].y, axis[0].z, -farDist);
    // Rays to the far corners in drawing order; side plane k holds rays k and k + 1.
    const vxVec3 f = axis[0] * farDist, l = axis[1] * leftDist, u = axis[2] * upDist;
    const vxVec3 rays[4] = {f + l + u, f - l + u, f - l - u, f + l - u};
    for (int i = 0; i < 4; i++) {
        // The next ray crossed with the current one points outwards, like the normals of the two
        // caps. The four sides come out as top, right, bottom, left.
        vxVec3 n = rays[(i + 1) & 3].Cross(rays[i]);
        n *= vxMath::InvSqrt(n.LengthSqr());
        for (int k = 0; k < 3; k++) {
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            // Rounding can leave a normal that should be axial slightly off. A component of
            // exactly one clears the other two, and a component whose partners are both zero
            // becomes exactly one: (0, 0.9999999, 0) turns into (0, 1, 0).
            if (n[k] == 1.0f || n[k] == -1.0f) {
                n[a] = n[b] = 0.0f;
                break;
            }
            if (n[a] == 0.0f && n[b] == 0.0f) {
                n[k] = Neg(n[k]) ? -1.0f : 1.0f;
                break;
            }
        }
        planes[2 + i] = vxPlane(n.x, n.y, n.z, -(n * rays[i]));
    }
}

float vxFrustum::PlaneDistance(const vxPlane& plane) const {
    float min, max;
    ProjectOntoAxis(plane.Normal(), min, max);
    // The result is signed: the gap to the nearest corner in front, the negative gap behind, and 0
    // when the plane cuts the frustum. For projections 3 to 8, d = -1 gives 2, d = -10 gives -2
    // and d = -5 gives 0.
    if (min + plane.d > 0.0f) {
        return min + plane.d;
    }
    if (max + plane.d <= 0.0f) {
        return max + plane.d;
    }
    return 0.0f;
}

int vxFrustum::PlaneSide(const vxPlane& plane, float epsilon) const {
    float min, max;
    ProjectOntoAxis(plane.Normal(), min, max);
    if (min + plane.d > epsilon) {
        return PLANESIDE_FRONT;
    }
    if (max + plane.d < epsilon) {
        return PLANESIDE_BACK;
    }
    return PLANESIDE_CROSS;
}

bool vxFrustum::CullPoint(const vxVec3& point) const {
    const vxVec3 p = ToLocalPoint(point);
    // The comparisons are strict, so a point exactly on a face is kept.
    return p.x < nearDist || p.x > farDist || std::fabs(p.y) > p.x * invFarDist * leftDist ||
           std::fabs(p.z) > p.x * invFarDist * upDist;
}

namespace {

// Half the depth of a box along a local axis, given that axis's components on the box axes.
inline float BoxSpan(const vxVec3& e, const vxVec3& row) {
    // The absolute values pick, for each box axis, the direction that reaches furthest, so the sum
    // is the reach of the furthest corner from the centre.
    return std::fabs(e.x * row.x) + std::fabs(e.y * row.y) + std::fabs(e.z * row.z);
}

inline bool DepthCulls(float nearDist, float farDist, float cx, float halfDepth) {
    return nearDist - cx - halfDepth > 0.0f || cx - farDist - halfDepth > 0.0f;
}

// Only the side plane toward which the centre lies is tested; mirror to make it the + side.
// ck and rowK are the centre and box axes along local axis k, cx and rowX along the depth.
inline bool SideCulls(float farDist, float ext, float ck, float cx, const vxVec3& rowK, const vxVec3& rowX,
                      const vxVec3& e) {
    // The outward side normal is (-ext, s * far), left unnormalised because centre value and
    // spread carry the same factor. With far 100, ext 50, centre depth 10, offset 20 and an
    // aligned box of half size 2, the value is 2000 - 500 = 1500 and the spread 300, so the box is
    // culled.
    const float s = Neg(ck) ? -1.0f : 1.0f;
    const float spread = BoxSpan(e, rowK * (farDist * s) - rowX * ext);
    return farDist * s * ck - ext * cx - spread > 0.0f;
}

inline vxVec3 Column(const vxMat3& a, int k) { return vxVec3(a[0][k], a[1][k], a[2][k]); }

}  // namespace

bool vxFrustum::CullLocalBox(const vxVec3& c, const vxVec3& e, const vxMat3& a) const {
    // Rows of a are the box axes in local coordinates; a column therefore holds one local axis
    // expressed on the box axes, the form BoxSpan needs.
    const vxVec3 rowX = Column(a, 0);
    // Planes of the frustum alone are tried, so true proves separation while false proves nothing.
    // The exact tests go on from there.
    return DepthCulls(nearDist, farDist, c.x, BoxSpan(e, rowX)) ||
           SideCulls(farDist, leftDist, c.y, c.x, Column(a, 1), rowX, e) ||
           SideCulls(farDist, upDist, c.z, c.x, Column(a, 2), rowX, e);
}

bool vxFrustum::CullBounds(const vxBounds& bounds) const {
    const vxVec3 c = ToLocalPoint(bounds.GetCenter());
    const vxVec3 e = bounds[1] - bounds.GetCenter();
    // The box axes are the world axes here, and their local components are the rows of the
    // transposed frustum axes.
    return CullLocalBox(c, e, axis.Transpose());
}

// The same test as CullLocalBox, with the box taken into the frustum's frame one axis at a
// time: the depth test, which rejects most boxes of a scene, needs only the first.
bool vxFrustum::CullBox(const vxBox& box) const {
    const vxMat3& b = box.GetAxis();
    const vxVec3& e = box.GetExtents();
    const vxVec3 d = box.GetCenter() - origin;
    const vxVec3 rowX(b[0] * axis[0], b[1] * axis[0], b[2] * axis[0]);
    const float cx = d * axis[0];
    if (DepthCulls(nearDist, farDist, cx, BoxSpan(e, rowX))) {
        return true;
    }
    const float extent[2] = {leftDist, upDist};
    // The two side pairs run through one loop, with extent[k - 1] belonging to local axis k. Depth
    // and rowX are reused from the first test.
    for (int k = 1; k <= 2; k++) {
        const vxVec3 rowK(b[0] * axis[k], b[1] * axis[k], b[2] * axis[k]);
        if (SideCulls(farDist, extent[k - 1], d * axis[k], cx, rowK, rowX, e)) {
            return true;
        }
    }
    return false;
}

bool vxFrustum::CullSphere(const vxSphere& sphere) const {
    const vxVec3 p = ToLocalPoint(sphere.GetOrigin());
    const float r = sphere.GetRadius();
    // Compares the radius with the distance beyond the near or far plane. A sphere that just
    // touches is not culled.
    if (r < nearDist - p.x || r < p.x - farDist) {
        return true;
    }
    const float gy = farDist * std::fabs(p.y) - leftDist * p.x;
    // The value is the distance times the normal's length, so squaring both sides avoids a root;
    // the sign test must come first because squaring loses it. With far 4, left 3 and centre (4,
    // 8, 0), the value is 32 - 12 = 20, and radius 3 is culled as 400 > 25 * 9.
    if (gy > 0.0f && gy * gy > (leftDist * leftDist + farDist * farDist) * r * r) {
        return true;
    }
    const float gz = farDist * std::fabs(p.z) - upDist * p.x;
    return gz > 0.0f && gz * gz > (upDist * upDist + farDist * farDist) * r * r;
}

bool vxFrustum::CullLocalFrustum(const vxFrustum& g, const vxVec3 points[8], const vxVec3 rays[4]) const {
    int lo, hi;
    // Asks for the corners of g with the least and greatest depth, so the whole of g is judged by
    // two points.
    g.SupportCorners(rays, vxVec3(1.0f, 0.0f, 0.0f), lo, hi);
    if (nearDist > points[hi].x || farDist < points[lo].x) {
        return true;
    }
    // The direction is the inward normal of the left plane, so points[hi] is the corner of g that
    // lies deepest inside it. If even that corner is outside, so is all of g. The three tests
    // below do the same for the other sides.
    g.SupportCorners(rays, vxVec3(leftDist, -farDist, 0.0f), lo, hi);
    if (points[hi].y > points[hi].x * leftDist * invFarDist) {
        return true;
    }
    g.SupportCorners(rays, vxVec3(leftDist, farDist, 0.0f), lo, hi);
    if (points[hi].y < -points[hi].x * leftDist * invFarDist) {
        return true;
    }
    g.SupportCorners(rays, vxVec3(upDist, 0.0f, -farDist), lo, hi);
    if (points[hi].z > points[hi].x * upDist * invFarDist) {
        return true;
    }
    g.SupportCorners(rays, vxVec3(upDist, 0.0f, farDist), lo, hi);
    return points[hi].z < -points[hi].x * upDist * invFarDist;
}

bool vxFrustum::CullFrustum(const vxFrustum& frustum) const {
    // Moving the other frustum into this one's space lets the tests compare plain coordinates; its
    // rays must be computed after the move.
    const vxFrustum g = frustum.InSpace(origin, axis);
    vxVec3 points[8], rays[4];
    g.ToSignOrderedPointsAndRays(points, rays);
    return CullLocalFrustum(g, points, rays);
}

bool vxFrustum::CullLocalWinding(const vxVec3* points, int numPoints, int* pointCull) const {
    // Starting from all bits set, the running AND keeps the planes that every point lies beyond.
    // Codes 4 and 20 leave 4, so the winding is culled; with no points the bits stay set and the
    // result is true.
    int all = ~0;
    for (int i = 0; i < numPoints; i++) {
        const vxVec3& p = points[i];
        int code = 0;
        if (p.x < nearDist) {
            code = 1;
        } else if (p.x > farDist) {
            code = 2;
        }
        // Left and right, like top and bottom, have separate bits, since points on opposite sides
        // can have the frustum between them. The codes are left in pointCull for IntersectsWinding
        // to skip edges.
        if (std::fabs(p.y) > p.x * leftDist * invFarDist) {
            code |= Neg(p.y) ? 8 : 4;
        }
        if (std::fabs(p.z) > p.x * upDist * invFarDist) {
            code |= Neg(p.z) ? 32 : 16;
        }
        pointCull[i] = code;
        all &= code;
    }
    return all != 0;
}

bool vxFrustum::CullWinding(const vxWinding& winding) const {
    vxFrustumLocalPoints local(*this, winding);
    return CullLocalWinding(local.Points(), local.Num(), local.Codes());
}

bool vxFrustum::CullLocalFrustumByBounds(const vxBounds& bounds, const vxFrustum& g, const vxVec3 points[8],
                                         const vxVec3 rays[4]) const {
    // The separating test the other way round: the box's face directions against the extent of g.
    // Here g, points and rays must be in the space where the box is axis-aligned, with points
    // still in sign order.
    for (int k = 0; k < 3; k++) {
        vxVec3 dir(0.0f, 0.0f, 0.0f);
        dir[k] = 1.0f;
        int lo, hi;
        g.SupportCorners(rays, dir, lo, hi);
        if (bounds[0][k] > points[hi][k] || bounds[1][k] < points[lo][k]) {
            return true;
        }
    }
    return false;
}

// ---- exact intersection tests ----

bool vxFrustum::LocalLineIntersection(const vxVec3& s, const vxVec3& e) const {
    float d1, d2;
    if (nearDist > 0.0f) {
        // The sign change puts the plane between the two ends, and the fraction finds where: near
        // 10 with depths 5 and 25 gives 5 / 20 = 0.25, which is depth 10. The divisor cannot be
        // zero once Crosses holds.
        d1 = nearDist - s.x;
        d2 = nearDist - e.x;
        if (Crosses(d1, d2)) {
            const float f = d1 / (e.x - s.x);
            if (WithinSidesAtDepth(*this, nearDist, s + (e - s) * f)) {
                return true;
            }
        }
    }
    d1 = s.x - farDist;
    d2 = e.x - farDist;
    if (Crosses(d1, d2)) {
        const float f = d1 / (s.x - e.x);
        if (WithinSidesAtDepth(*this, farDist, s + (e - s) * f)) {
            return true;
        }
    }
    // Sides: left, right (check z), top, bottom (check y).
    float startValues[4];
    for (int side = 0; side < 4; side++) {
        d1 = SidePlaneValue(*this, side, s);
        d2 = SidePlaneValue(*this, side, e);
        // Kept for the inside test at the end, which needs the start's value against each of the
        // four sides.
        startValues[side] = d1;
        if (!Crosses(d1, d2)) {
            continue;
        }
        // Plane values change linearly along the segment, so their ratio gives the crossing
        // fraction without normalising the plane.
        const float f = d1 / (d1 - d2);
        if (WithinSideFace(*this, side, s + (e - s) * f)) {
            return true;
        }
    }
    // A segment wholly inside crosses no face, so it is recognised here by its start.
    return StartsInside(*this, s, startValues);
}

bool vxFrustum::LocalRayIntersection(const vxVec3& s, const vxVec3& dir, float& scale1, float& scale2) const {
    const vxVec3 e = s + dir;
    // The scales start inverted, so that a line without a hit leaves scale1 greater than scale2.
    // RayIntersection reads the absence of hits from that.
    scale1 = vxMath::Infinity;
    scale2 = -vxMath::Infinity;
    auto hit = [&](float f) {
        if (f < scale1) {
            scale1 = f;
        }
        if (f > scale2) {
            scale2 = f;
        }
    };
    float d1, d2;
    if (nearDist > 0.0f) {
        d1 = nearDist - s.x;
        d2 = nearDist - e.x;
        // Unlike the segment test, this needs no sign change: a hit counts at whatever multiple of
        // dir it lies, behind the start included. Only a line parallel to the plane is skipped, as
        // it would divide by zero.
        if (d1 != d2) {
            const float f = d1 / (e.x - s.x);
            if (WithinSidesAtDepth(*this, nearDist, s + dir * f)) {
                hit(f);
            }
        }
    }
    d1 = s.x - farDist;
    d2 = e.x - farDist;
    if (d1 != d2) {
        const float f = d1 / (s.x - e.x);
        if (WithinSidesAtDepth(*this, farDist, s + dir * f)) {
            hit(f);
        }
    }
    float startValues[4];
    for (int side = 0; side < 4; side++) {
        d1 = SidePlaneValue(*this, side, s);
        d2 = SidePlaneValue(*this, side, e);
        startValues[side] = d1;
        if (d1 == d2) {
            continue;
        }
        const float f = d1 / (d1 - d2);
        if (WithinSideFace(*this, side, s + dir * f)) {
            hit(f);
        }
    }
    return StartsInside(*this, s, startValues);
}

bool vxFrustum::LineIntersection(const vxVec3& start, const vxVec3& end) const {
    return LocalLineIntersection(ToLocalPoint(start), ToLocalPoint(end));
}

bool vxFrustum::RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const {
    // With near 10, far 100, a start at the frustum's origin and dir of length 10 along axis[0],
    // the hits are at scales 1 and 10. The start is not inside, so the answer comes from comparing
    // the scales.
    if (LocalRayIntersection(ToLocalPoint(start), ToLocalDir(dir), scale1, scale2)) {
        return true;
    }
    return scale1 <= scale2;
}

bool vxFrustum::LocalHullEdgesIntersect(const vxVec3 points[8], bool testFirstQuad) const {
    for (const vxHullEdge& edge : vxHullEdges) {
        // The first quad is skipped when the caller's near distance is not positive, as its four
        // corners then do not form a near face. The points must be local to this frustum and in
        // cyclic order.
        if ((testFirstQuad || !edge.firstQuad) && LocalLineIntersection(points[edge.start], points[edge.end])) {
            return true;
        }
    }
    return false;
}

bool vxFrustum::HullEdgesIntersectBounds(const vxVec3 points[8], const vxBounds& bounds) const {
    for (const vxHullEdge& edge : vxHullEdges) {
        // The reverse of LocalHullEdgesIntersect: these are this frustum's own edges, given in the
        // space of the bounds.
        if ((nearDist > 0.0f || !edge.firstQuad) && bounds.LineIntersection(points[edge.start], points[edge.end])) {
            return true;
        }
    }
    return false;
}

namespace {

void SignToCyclic(vxVec3 points[8]) {
    // Sign order zigzags across a quad; exchanging its last two corners makes it run around the
    // border, so that consecutive corners share an edge. Afterwards the points no longer suit
    // SupportCorners.
    std::swap(points[2], points[3]);
    std::swap(points[6], points[7]);
}

// What a box test leaves once the box lies across the frustum's planes: the box's own faces,
// then the edges of each against the other. g is f in the space where the box is the bounds;
// c, e and localAxis give the box in f's local space.
bool BoxAndFrustumMeet(const vxFrustum& f, const vxFrustum& g, const vxBounds& bounds, const vxVec3& c, const vxVec3& e,
                       const vxMat3& localAxis) {
    vxVec3 points[8], rays[4];
    g.ToSignOrderedPointsAndRays(points, rays);
    // This must come before SignToCyclic, because it selects corners by their sign index.
    if (f.CullLocalFrustumByBounds(bounds, g, points, rays)) {
        return false;
    }
    SignToCyclic(points);
    if (f.HullEdgesIntersectBounds(points, bounds)) {
        return true;
    }
    // The buffer is reused: from here it holds the box corners in f's local space, no longer the
    // frustum's corners in the box's space. A box has a real first quad, hence the true below.
    BoxCornerPoints(c, e, localAxis, points);
    return f.LocalHullEdgesIntersect(points, true);
}

}  // namespace

bool vxFrustum::IntersectsBounds(const vxBounds& bounds) const {
    const vxVec3 c = ToLocalPoint(bounds.GetCenter());
    const vxVec3 e = bounds[1] - bounds.GetCenter();
    const vxMat3 localAxis = axis.Transpose();
    if (CullLocalBox(c, e, localAxis)) {
        return false;
    }
    // Bounds live in world space, where this frustum is already expressed, so it serves as its own
    // g.
    return BoxAndFrustumMeet(*this, *this, bounds, c, e, localAxis);
}

bool vxFrustum::IntersectsBox(const vxBox& box) const {
    const vxMat3& b = box.GetAxis();
    const vxVec3& e = box.GetExtents();
    const vxVec3 c = ToLocalPoint(box.GetCenter());
    const vxMat3 localAxis(ToLocalDir(b[0]), ToLocalDir(b[1]), ToLocalDir(b[2]));
    if (CullLocalBox(c, e, localAxis)) {
        return false;
    }
    // In the box's own space the box is centred on zero, so its bounds run from -e to e and the
    // frustum is moved there instead.
    return BoxAndFrustumMeet(*this, InSpace(box.GetCenter(), b), vxBounds(-e, e), c, e, localAxis);
}

bool vxFrustum::IntersectsFrustum(const vxFrustum& frustum) const {
    const vxFrustum g = frustum.InSpace(origin, axis);
    vxVec3 gPoints[8], gRays[4];
    g.ToSignOrderedPointsAndRays(gPoints, gRays);
    if (CullLocalFrustum(g, gPoints, gRays)) {
        return false;
    }
    // The cull test is repeated with the roles swapped, since the face planes of either frustum
    // can separate the pair. gPoints stay in this frustum's space and points in the other's.
    const vxFrustum self = InSpace(frustum.origin, frustum.axis);
    vxVec3 points[8], rays[4];
    self.ToSignOrderedPointsAndRays(points, rays);
    if (frustum.CullLocalFrustum(self, points, rays)) {
        return false;
    }
    SignToCyclic(gPoints);
    // Each call takes the near distance of the frustum whose edges are tested, not of the one they
    // are tested against.
    if (LocalHullEdgesIntersect(gPoints, frustum.nearDist > 0.0f)) {
        return true;
    }
    SignToCyclic(points);
    return frustum.LocalHullEdgesIntersect(points, nearDist > 0.0f);
}

bool vxFrustum::IntersectsWinding(const vxWinding& winding) const {
    vxFrustumLocalPoints local(*this, winding);
    const int n = local.Num();
    const vxVec3* points = local.Points();
    int* codes = local.Codes();
    // Also fills codes for the edge loop, and ends the test for a winding without points before
    // its plane is asked for.
    if (CullLocalWinding(points, n, codes)) {
        return false;
    }
    vxPlane plane;
    winding.GetPlane(plane);
    vxVec3 corners[8], rays[4];
    ToSignOrderedPointsAndRays(corners, rays);
    float min, max;
    // Corners and plane are both in world space here, while the local points serve the culling and
    // the edge loop. A frustum wholly on one side of the plane cannot touch the winding.
    ProjectPointsOntoAxis(corners, rays, plane.Normal(), min, max);
    if (plane.d + min > 0.0f || plane.d + max < 0.0f) {
        return false;
    }
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        // Two ends beyond the same plane cannot have the frustum between them, so a shared bit
        // saves the full segment test.
        if ((codes[i] & codes[j]) == 0 && LocalLineIntersection(points[i], points[j])) {
            return true;
        }
    }
    // Needed after the projection and before the edge walk. The walk finds a frustum that pierces
    // the middle of the winding without touching its border.
    SignToCyclic(corners);
    for (const vxHullEdge& edge : vxHullEdges) {
        if ((nearDist > 0.0f || !edge.firstQuad) &&
            winding.LineIntersection(plane, corners[edge.start], corners[edge.end])) {
            return true;
        }
    }
    return false;
}

// Exact: after the separating tests the sphere meets the frustum when its centre is inside, when a
// face lies within the radius at a point inside that face, or when an edge passes through it.
bool vxFrustum::IntersectsSphere(const vxSphere& sphere) const {
    if (CullSphere(sphere)) {
        return false;
    }
    const vxVec3 p = ToLocalPoint(sphere.GetOrigin());
    const float r = sphere.GetRadius();
    const float ls = leftDist * invFarDist, us = upDist * invFarDist;
    // Checked first because the face tests below handle centres outside the frustum.
    if (p.x >= nearDist && p.x <= farDist && std::fabs(p.y) <= p.x * ls && std::fabs(p.z) <= p.x * us) {
        return true;
    }
    // Caps.
    if (nearDist > 0.0f && p.x < nearDist && std::fabs(p.y) <= nearDist * ls && std::fabs(p.z) <= nearDist * us) {
        return true;  // within the radius by the first test
    }
    if (p.x > farDist && std::fabs(p.y) <= leftDist && std::fabs(p.z) <= upDist) {
        return true;
    }
    // Side faces: the foot of the perpendicular must lie on the face. g is the centre's distance
    // beyond the nearer side plane of the pair times the length of its normal, len that length squared.
    const float extents[2] = {leftDist, upDist};
    for (int k = 1; k <= 2; k++) {
        const float g = farDist * std::fabs(p[k]) - extents[k - 1] * p.x;
        const float len = extents[k - 1] * extents[k - 1] + farDist * farDist;
        // Skips a centre on the inner side of this plane or further away than the radius, and
        // keeps the division below from using a zero length.
        if (g <= 0.0f || g * g > len * r * r || len <= 0.0f) {
            continue;
        }
        const float s = Neg(p[k]) ? -1.0f : 1.0f;
        // Outward normal (-ext, s * far) scaled by 1 / len, times the distance g.
        const float t = g / len;
        // Drops the centre onto the side plane. With far 4, extent 3 and a centre at depth 2,
        // offset 4, g is 10 and len 25, so t = 0.4 and the foot is at depth 3.2, offset 2.4, which
        // is the plane's slope of 3 / 4.
        vxVec3 q = p;
        q.x += extents[k - 1] * t;
        q[k] -= s * farDist * t;
        const int other = 3 - k;
        const float otherSlope = other == 1 ? ls : us;
        // The foot lies on the plane by construction; what remains is whether it falls on the
        // bounded face, by depth and by the other pair of sides.
        if (q.x >= nearDist && q.x <= farDist && std::fabs(q[other]) <= q.x * otherSlope) {
            return true;
        }
    }
    // Edges, in local space.
    vxFrustum local = *this;
    // Resetting origin and axes makes ToPoints return corners in the local space of p, so the
    // sphere needs no conversion back.
    local.origin.Zero();
    local.axis.Identity();
    vxVec3 corners[8];
    local.ToPoints(corners);
    const vxSphere localSphere(p, r);
    for (const vxHullEdge& edge : vxHullEdges) {
        if ((nearDist > 0.0f || !edge.firstQuad) &&
            localSphere.LineIntersection(corners[edge.start], corners[edge.end])) {
            return true;
        }
    }
    return false;
}

// ---- fits to projections ----

// Moves the far plane to the depth, keeping the side slopes, or just beyond the near plane when
// the depth does not reach past it. Without a positive far distance there are no slopes to
// keep (a failed projection fit), so nothing changes.
bool vxFrustum::MoveFarTo(float dFar) {
    // Written as a negation so that a NaN far distance is refused as well.
    if (!(farDist > 0.0f)) {
        return false;
    }
    // Decided before dFar is replaced, because the answer concerns the requested depth. A false
    // result can still have moved the far plane.
    const bool reaches = nearDist < dFar;
    if (!reaches) {
        dFar = nearDist + 1.0f;
    }
    // Scaling both half extents with the far distance keeps the slopes: far 100, left 50 moved to
    // 40 gives left 20.
    const float scale = dFar / farDist;
    leftDist *= scale;
    upDist *= scale;
    farDist = dFar;
    invFarDist = SafeInverse(dFar);
    return reaches;
}

namespace {

// Box corners in the frame (P, axis) and the extreme corners of the projection; false when a corner is too close.
struct ProjectionExtremes {
    // Indices into the eight corners: the nearest by depth, and the extremes by slope y / x and z
    // / x, not by y and z. Zero is a valid start because corner 0 is the first candidate for each.
    int minX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};

bool MeasureBox(const vxBox& box, const vxVec3& P, const vxMat3& axis, vxVec3 points[8], ProjectionExtremes& ex) {
    const vxVec3 d = box.GetCenter() - P;
    const vxMat3& b = box.GetAxis();
    const vxVec3 c(d * axis[0], d * axis[1], d * axis[2]);
    const vxMat3 local(vxVec3(b[0] * axis[0], b[0] * axis[1], b[0] * axis[2]),
                       vxVec3(b[1] * axis[0], b[1] * axis[1], b[1] * axis[2]),
                       vxVec3(b[2] * axis[0], b[2] * axis[1], b[2] * axis[2]));
    BoxCornerPoints(c, box.GetExtents(), local, points);
    ex = ProjectionExtremes();
    for (int i = 0; i < 8; i++) {
        const vxVec3& q = points[i];
        // Rejects corners at or behind depth 1. It also ensures positive depths, without which the
        // cross-multiplied comparisons below would turn around.
        if (q.x <= 1.0f) {
            return false;
        }
        if (i == 0) {
            continue;
        }
        if (q.x < points[ex.minX].x)
            ex.minX = i;
        // Compares slopes without dividing: y 1 at depth 4 against y 1 at depth 2 becomes 2 < 4,
        // so 0.25 is found to be the smaller slope.
        if (q.y * points[ex.minY].x < points[ex.minY].y * q.x)
            ex.minY = i;
        if (q.y * points[ex.maxY].x > points[ex.maxY].y * q.x)
            ex.maxY = i;
        if (q.z * points[ex.minZ].x < points[ex.minZ].z * q.x)
            ex.minZ = i;
        if (q.z * points[ex.maxZ].x > points[ex.maxZ].z * q.x)
            ex.maxZ = i;
    }
    return true;
}

}  // namespace

bool vxFrustum::FromBoxProjection(const vxBox& box, const vxVec3& projectionOrigin, float dFar) {
    // Cleared first so that every failing return leaves a frustum with zero far distance, which
    // MoveFarTo refuses. The axes may already have been overwritten by then.
    nearDist = farDist = invFarDist = 0.0f;
    vxVec3 dir = box.GetCenter() - projectionOrigin;
    const float lenSqr = dir.LengthSqr();
    if (lenSqr * vxMath::InvSqrt(lenSqr) == 0.0f) {
        return false;
    }
    dir *= vxMath::InvSqrt(lenSqr);
    const vxMat3& b = box.GetAxis();
    const vxVec3& e = box.GetExtents();
    const float e2[3] = {e.x * e.x, e.y * e.y, e.z * e.z};
    int k = 0;
    // Picks the box axis with the greatest squared extent relative to its component along dir,
    // that is, long and seen broadside. Cross-multiplying avoids dividing by zero when an axis is
    // perpendicular to dir. Extents 1 and 3 with components 0.6 and 0.5 compare 0.5 < 5.4 and
    // choose the second.
    if (e2[0] * std::fabs(b[1] * dir) < e2[1] * std::fabs(b[0] * dir)) {
        k = 1;
    }
    if (e2[k] * std::fabs(b[2] * dir) < e2[2] * std::fabs(b[k] * dir)) {
        k = 2;
    }
    vxVec3 points[8];
    ProjectionExtremes ex;
    // The first pass looks at the box centre and measures how far the corners spread; the second
    // measures again along the corrected direction, and its axes and extremes are the ones kept.
    for (int pass = 0; pass < 2; pass++) {
        axis[0] = dir;
        // Removing the part along dir and normalising turns the chosen box axis into a side axis
        // perpendicular to the view.
        axis[1] = b[k] - dir * (b[k] * dir);
        axis[1] *= vxMath::InvSqrt(axis[1].LengthSqr());
        axis[2] = axis[0].Cross(axis[1]);
        if (!MeasureBox(box, projectionOrigin, axis, points, ex)) {
            return false;
        }
        if (pass == 0) {
            const float ay1 = vxMath::ATan16(points[ex.minY].y, points[ex.minY].x);
            const float ay2 = vxMath::ATan16(points[ex.maxY].y, points[ex.maxY].x);
            // Averages angles, not slopes, to aim at the middle of the visible spread: extremes at
            // -10 and 30 degrees turn the view by 10 degrees towards +y.
            const float tanY = vxMath::Tan16((ay1 + ay2) * 0.5f);
            const float az1 = vxMath::ATan16(points[ex.minZ].z, points[ex.minZ].x);
            const float az2 = vxMath::ATan16(points[ex.maxZ].z, points[ex.maxZ].x);
            const float tanZ = vxMath::Tan16((az1 + az2) * 0.5f);
            dir = dir + axis[1] * tanY + axis[2] * tanZ;
            dir *= vxMath::InvSqrt(dir.LengthSqr());
        }
    }
    origin = projectionOrigin;
    nearDist = points[ex.minX].x;
    farDist = dFar;
    // The frustum is symmetric about its axis, so the steeper of the two extremes sets the half
    // extent for both sides.
    const float slopeY =
        std::fmax(std::fabs(points[ex.minY].y / points[ex.minY].x), std::fabs(points[ex.maxY].y / points[ex.maxY].x));
    const float slopeZ =
        std::fmax(std::fabs(points[ex.minZ].z / points[ex.minZ].x), std::fabs(points[ex.maxZ].z / points[ex.maxZ].x));
    leftDist = dFar * slopeY;
    upDist = dFar * slopeZ;
    invFarDist = SafeInverse(dFar);
    return true;
}

bool vxFrustum::FromBoundsProjection(const vxBounds& bounds, const vxVec3& projectionOrigin, float dFar) {
    const vxVec3 c = bounds.GetCenter();
    return FromBoxProjection(vxBox(c, bounds[1] - c, mat3Identity), projectionOrigin, dFar);
}

bool vxFrustum::FromSphereProjection(const vxSphere& sphere, const vxVec3& projectionOrigin, float dFar) {
    vxVec3 dir = sphere.GetOrigin() - projectionOrigin;
    const float d2 = dir.LengthSqr();
    const float d = d2 * vxMath::InvSqrt(d2);
    const float r = sphere.GetRadius();
    // The origin must be more than one unit outside the surface, which also keeps the near
    // distance above 1 and s2 positive.
    if (r + 1.0f < d) {
        dir *= vxMath::InvSqrt(d2);
        origin = projectionOrigin;
        axis = dir.ToMat3();
        const float s2 = d2 - r * r;
        const float s = s2 * vxMath::InvSqrt(s2);
        // s is the length of a tangent from the origin, t the tangent point's offset from the axis
        // and u its depth, so t / u is the slope that just encloses the sphere. Distance 5 and
        // radius 3 give s = 4, t = 2.4, u = 3.2 and slope 0.75.
        const float t = (r / d) * s;
        const float u2 = s2 - t * t;
        const float u = u2 * vxMath::InvSqrt(u2);
        nearDist = d - r;
        farDist = dFar;
        leftDist = upDist = u > 0.0f ? (t / u) * dFar : 0.0f;
        invFarDist = SafeInverse(dFar);
        return true;
    }
    nearDist = farDist = invFarDist = 0.0f;
    return false;
}

namespace {

float BoxDepth(const vxVec3& center, const vxVec3& extents, const vxMat3& b, const vxVec3& origin,
               const vxVec3& forward) {
    // Depth of the centre plus the box's greatest reach along forward, which is the depth of its
    // furthest corner.
    return (center - origin) * forward + std::fabs(extents.x * (b[0] * forward)) +
           std::fabs(extents.y * (b[1] * forward)) + std::fabs(extents.z * (b[2] * forward));
}

}  // namespace

bool vxFrustum::FitFarToBounds(const vxBounds& bounds) {
    const vxVec3 c = bounds.GetCenter();
    const float v = BoxDepth(c, bounds[1] - c, mat3Identity, origin, axis[0]);
    return MoveFarTo(v);
}

bool vxFrustum::FitFarToBox(const vxBox& box) {
    const float v = BoxDepth(box.GetCenter(), box.GetExtents(), box.GetAxis(), origin, axis[0]);
    return MoveFarTo(v);
}

bool vxFrustum::FitFarToSphere(const vxSphere& sphere) {
    // The deepest point of a sphere lies one radius beyond its centre, whatever the direction.
    const float v = (sphere.GetOrigin() - origin) * axis[0] + sphere.GetRadius();
    return MoveFarTo(v);
}

bool vxFrustum::FitFarToFrustum(const vxFrustum& frustum) {
    vxVec3 points[8], rays[4];
    frustum.ToSignOrderedPointsAndRays(points, rays);
    int lo, hi;
    // Asked of the other frustum, whose rays these are, with this one's forward axis; lo is not
    // needed.
    frustum.SupportCorners(rays, axis[0], lo, hi);
    // The corner is in world space, so this origin is subtracted to get the depth along axis[0].
    const float v = (points[hi] - origin) * axis[0];
    return MoveFarTo(v);
}
