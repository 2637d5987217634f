// View frustum projection bounds: the screen rectangle (y, z in [-1, 1] at the side planes) and depth
// range of a box, bounds, sphere, winding or frustum, from edge crossings, visible end points and
// the corner rays of the view a volume covers.
#include <cmath>

#include "core/geometry/Box.h"
#include "core/geometry/Frustum.h"
#include "core/geometry/FrustumLocal.h"
#include "core/geometry/Sphere.h"
#include "core/geometry/Winding.h"
#include "core/math/Math.h"

namespace {

// signbit counts minus zero as negative, which f < 0 would not. Side codes and crossing tests both
// use this, so they agree on which side a zero falls.
inline bool Neg(float f) { return std::signbit(f); }

inline void Grow(vxBounds& b, int k, float v) {
    // The two tests are independent so that the first value put into bounds running from +infinity
    // down to -infinity sets both ends.
    if (v < b[0][k]) {
        b[0][k] = v;
    }
    if (v > b[1][k]) {
        b[1][k] = v;
    }
}

// Normalised screen coordinate; a zero-width frustum maps everything to its centre line.
inline float Project(float farDist, float w, float ext, float x) {
    // The half-width of the view at depth x is ext * x / farDist, and the result is w divided by
    // that. With farDist 100, ext 50, x 20 and w 5 it is 500 / 1000 = 0.5, as the half-width there
    // is 10.
    const float den = ext * x;
    return den != 0.0f ? farDist * w / den : 0.0f;
}

// Callers pass the OR of many points' codes. One bit means points lie beyond a single side only,
// so no corner ray, which is the meeting of two sides, can run through the volume.
inline bool SingleBit(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Corner rays in the order they are tested: right-bottom, right-top, left-bottom, left-top.
struct CornerRay {
    // The two side bits that must both occur among a volume's points before this ray is tried.
    // Bits are 1 left, 2 right, 4 top and 8 bottom, the same as 1 << side where the codes are
    // built.
    int bits;
    float y, z;
};
const CornerRay cornerRays[4] = {
    {2 | 8, -1.0f, -1.0f}, {2 | 4, -1.0f, 1.0f}, {1 | 8, 1.0f, -1.0f}, {1 | 4, 1.0f, 1.0f}};

// Far corners (drawing order) on the left, right, top and bottom sides.
const int sideFarCorners[4][2] = {{0, 3}, {1, 2}, {0, 1}, {2, 3}};

// Only dot products with the rows, without translation. For a point, the caller must subtract the
// origin of the target space first; a direction goes in as it is.
vxVec3 IntoSpace(const vxVec3& v, const vxMat3& rows) { return vxVec3(v * rows[0], v * rows[1], v * rows[2]); }

// The direction from the frustum's origin to the far corner with the given signs of left and up.
vxVec3 FarCornerDir(const vxFrustum& f, float leftSign, float upSign) {
    // The vector is deliberately not normalised: it reaches the far plane at scale 1, so scale s
    // lies at depth s * farDist. A rotation into another space leaves these scales unchanged.
    const vxMat3& axis = f.GetAxis();
    return axis[0] * f.GetFarDistance() + axis[1] * (leftSign * f.GetLeft()) + axis[2] * (upSign * f.GetUp());
}

// Adds the depths where a corner ray enters and leaves a volume, given as scales of the ray.
void AddRaySpan(vxBounds& B, const CornerRay& ray, float s1, float s2, float farDist) {
    B.AddPoint(vxVec3(s1 * farDist, ray.y, ray.z));
    B.AddPoint(vxVec3(s2 * farDist, ray.y, ray.z));
}

// Adds a hull's four long edges (corner i to corner i + 4) and sets the corners' side codes.
void AddLongEdges(const vxFrustum& f, const vxVec3 points[8], int codes[8], vxBounds& B) {
    // This has to run before the quad edges: it fills in all eight codes and adds the visible
    // corners, while AddQuadEdges reads the codes and adds crossings only.
    for (int i = 0; i < 4; i++) {
        f.AddLocalLineComputeCull(points[i], points[i + 4], codes[i], codes[i + 4], B);
    }
}

// Adds the four edges of a hull's first (near) or second (far) quad, their corners' codes known.
void AddQuadEdges(const vxFrustum& f, const vxVec3 points[8], const int codes[8], bool firstQuad, vxBounds& B) {
    const int base = firstQuad ? 0 : 4;
    for (int i = 0; i < 4; i++) {
        // The mask wraps 3 back to 0 and so closes the quad.
        const int j = (i + 1) & 3;
        f.AddLocalLineKnownCull(points[base + i], points[base + j], codes[base + i], codes[base + j], B);
    }
}

// Whether the points' side codes settle the projection on their own: every point outside one
// side (not visible) or none outside any (visible). Sets any to the codes any point has.
bool CodesSettle(const int* codes, int n, int& any, bool& visible) {
    // Starting with all bits set lets the AND keep just the sides that every point is outside.
    // Codes 1, 5 and 9 give all = 1, settled as not visible; codes 1 and 2 give all = 0 and any =
    // 3, which settles nothing. With n = 0 the result is settled and not visible.
    int all = ~0;
    any = 0;
    for (int i = 0; i < n; i++) {
        all &= codes[i];
        any |= codes[i];
    }
    visible = all == 0;
    return all != 0 || any == 0;
}

}  // namespace

void BoundsRayScales(const vxBounds& bounds, const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) {
    // The inverted start doubles as the miss result: if no face is hit, scale1 stays above scale2,
    // which callers detect with s1 <= s2.
    scale1 = vxMath::Infinity;
    scale2 = -vxMath::Infinity;
    const vxVec3 end = start + dir;
    for (int i = 0; i < 6; i++) {
        const int a = i % 3;
        const float face = bounds[i / 3][a];
        // Comparing the end points, not dir with 0, also skips a component too small to change
        // start in float arithmetic, and keeps the division below away from zero.
        if (start[a] == end[a]) {
            continue;
        }
        const float f = (face - start[a]) / dir[a];
        const vxVec3 p = start + dir * f;
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        // A hit on a face's plane counts only within the face, borders included. For bounds of -1
        // to 1, start (-3, 0, 0) and dir (4, 0, 0), the x faces give 0.5 and 1. A start inside the
        // bounds gives a negative scale1.
        if (p[b] >= bounds[0][b] && p[b] <= bounds[1][b] && p[c] >= bounds[0][c] && p[c] <= bounds[1][c]) {
            scale1 = std::fmin(scale1, f);
            scale2 = std::fmax(scale2, f);
        }
    }
}

// Side values (>= 0 inside) of a local point: left, right, top, bottom.
static float SideValue(const vxVec3& p, int side, float farDist, float leftDist, float upDist) {
    // The values are not true distances, as the plane normals are not unit length; use just their
    // sign and the ratio of two values for one side. With farDist 100 and leftDist 50, point (10,
    // 8, 0) gives -300 for left (outside) and 1300 for right (inside).
    switch (side) {
        case 0: return leftDist * p.x - farDist * p.y;
        case 1: return farDist * p.y + leftDist * p.x;
        case 2: return upDist * p.x - farDist * p.z;
        default: return farDist * p.z + upDist * p.x;
    }
}

// Adds the crossing of one side plane, when the segment crosses it within the other two sides.
bool vxFrustum::AddCrossing(const vxVec3& s, const vxVec3& e, int side, vxBounds& B) const {
    const float vs = SideValue(s, side, farDist, leftDist, upDist);
    const float ve = SideValue(e, side, farDist, leftDist, upDist);
    // A start exactly on the plane is not a crossing. Past this test the signs differ and vs is
    // not zero, so vs - ve below cannot be zero.
    if (vs == 0.0f || Neg(vs) == Neg(ve)) {
        return false;
    }
    // The fraction from s to e where the value reaches zero: vs = 3 and ve = -1 give 3 / 4 = 0.75.
    const float f = vs / (vs - ve);
    const float x = s.x + f * (e.x - s.x);
    const int own = side < 2 ? 1 : 2, other = side < 2 ? 2 : 1;
    const float otherExt = side < 2 ? upDist : leftDist;
    const float w = s[other] + f * (e[other] - s[other]);
    // The side planes continue behind the origin as a mirrored pyramid, and x > 0 drops crossings
    // there. The second test keeps the crossing within the other pair of sides.
    if (x > 0.0f && std::fabs(w) <= x * otherExt * invFarDist) {
        Grow(B, 0, x);
        // The coordinate across the crossed side is exactly 1 or -1 by definition, so it is set
        // and not computed. Odd sides are right and bottom, the negative ones.
        Grow(B, own, (side & 1) ? -1.0f : 1.0f);
        Grow(B, other, Project(farDist, w, otherExt, x));
        return true;
    }
    return false;
}

void vxFrustum::AddLocalLineComputeCull(const vxVec3& s, const vxVec3& e, int& startCull, int& endCull,
                                        vxBounds& B) const {
    int sc = 0, ec = 0;
    for (int side = 0; side < 4; side++) {
        if (Neg(SideValue(s, side, farDist, leftDist, upDist)))
            sc |= 1 << side;
        if (Neg(SideValue(e, side, farDist, leftDist, upDist)))
            ec |= 1 << side;
        AddCrossing(s, e, side, B);
    }
    // A point inside all four sides is added as it stands. One at depth 0 has no screen position,
    // so it is left out here.
    if (sc == 0 && s.x > 0.0f) {
        B.AddPoint(vxVec3(s.x, Project(farDist, s.y, leftDist, s.x), Project(farDist, s.z, upDist, s.x)));
    }
    if (ec == 0 && e.x > 0.0f) {
        B.AddPoint(vxVec3(e.x, Project(farDist, e.y, leftDist, e.x), Project(farDist, e.z, upDist, e.x)));
    }
    // Depth floor: the nearest end point bounds the depth range from below, never under 0.
    if (s.x < B[0].x) {
        // This runs for end points outside the sides too, so the minimum depth can be nearer than
        // anything visible on the edge.
        B[0].x = s.x < 0.0f ? 0.0f : s.x;
    }
    if (e.x < B[0].x) {
        B[0].x = e.x < 0.0f ? 0.0f : e.x;
    }
    // Written last, from locals, so both references may name the same int, as happens for a
    // winding with one point.
    startCull = sc;
    endCull = ec;
}

void vxFrustum::AddLocalLineKnownCull(const vxVec3& s, const vxVec3& e, int startCull, int endCull, vxBounds& B) const {
    // Only a side whose bit differs between the ends can be crossed. Visible end points are not
    // added here; an earlier AddLocalLineComputeCull call on an edge sharing them must have done
    // that, and supplied the codes.
    const int diff = startCull ^ endCull;
    for (int side = 0; side < 4; side++) {
        if (diff & (1 << side)) {
            AddCrossing(s, e, side, B);
        }
    }
}

bool vxFrustum::ProjectionBoundsOfBox(const vxBox& box, vxBounds& B) const {
    const vxVec3& c = box.GetCenter();
    const vxVec3& e = box.GetExtents();
    const vxMat3& b = box.GetAxis();
    const vxVec3 o = IntoSpace(origin - c, b);
    // Seen from inside the box, the box covers every direction, so the whole screen is taken and
    // only the depth range is worked out.
    if (std::fabs(o.x) <= e.x && std::fabs(o.y) <= e.y && std::fabs(o.z) <= e.z) {
        const float dc = (c - origin) * axis[0];
        // Half the box's length along the view direction: absolute values pick the farthest corner
        // whatever way the axes point. As the origin is inside, the minimum depth comes out at or
        // below 0 and is not raised to 0.
        const float h =
            std::fabs(e.x * (b[0] * axis[0])) + std::fabs(e.y * (b[1] * axis[0])) + std::fabs(e.z * (b[2] * axis[0]));
        B[0].Set(dc - h, -1.0f, -1.0f);
        B[1].Set(dc + h, 1.0f, 1.0f);
        return true;
    }
    B.Clear();
    const vxMat3 localAxis(ToLocalDir(b[0]), ToLocalDir(b[1]), ToLocalDir(b[2]));
    vxVec3 points[8];
    BoxCornerPoints(ToLocalPoint(c), e, localAxis, points);
    int codes[8];
    AddLongEdges(*this, points, codes, B);
    int any;
    bool visible;
    // Codes cover the four sides but not the near and far planes, so a box beyond farDist still
    // counts as visible and depths are not cut to farDist.
    if (CodesSettle(codes, 8, any, visible)) {
        return visible;
    }
    for (int i = 0; i < 4; i++) {
        const int j = (i + 1) & 3;
        // The other eight box edges, four around each z face; the four edges along z are already
        // done.
        AddLocalLineKnownCull(points[i], points[j], codes[i], codes[j], B);
        AddLocalLineKnownCull(points[4 + i], points[4 + j], codes[4 + i], codes[4 + j], B);
    }
    if (SingleBit(any)) {
        return true;
    }
    // Edges alone miss a screen corner that lies inside the box's outline, for instance when a
    // large box covers the view. The corner rays supply those corners with their depths.
    const vxBounds boxBounds(-e, e);
    for (const CornerRay& ray : cornerRays) {
        if ((any & ray.bits) != ray.bits) {
            continue;
        }
        const vxVec3 dir = FarCornerDir(*this, ray.y, ray.z);
        float s1, s2;
        BoundsRayScales(boxBounds, o, IntoSpace(dir, b), s1, s2);
        // The origin is outside the box here, so both scales have the same sign, and a negative s1
        // means the box lies behind along this ray.
        if (s1 <= s2 && s1 >= 0.0f) {
            AddRaySpan(B, ray, s1, s2, farDist);
        }
    }
    return true;
}

bool vxFrustum::ProjectionBoundsOfBounds(const vxBounds& bounds, vxBounds& B) const {
    const vxVec3 c = bounds.GetCenter();
    return ProjectionBoundsOfBox(vxBox(c, bounds[1] - c, mat3Identity), B);
}

bool vxFrustum::ProjectionBoundsOfSphere(const vxSphere& sphere, vxBounds& B) const {
    B.Clear();
    const vxVec3 p = ToLocalPoint(sphere.GetOrigin());
    const float r = sphere.GetRadius();
    // The distance beyond the nearer of the left and right planes, scaled by the length of the
    // plane normal; fabs folds both sides into one test. Squaring avoids a root but loses the
    // sign, hence gy > 0. With farDist 4, leftDist 3, radius 1 and p = (4, 5, 0), gy is 8 and 64 >
    // 25 rejects the sphere.
    const float gy = farDist * std::fabs(p.y) - leftDist * p.x;
    if (gy > 0.0f && gy * gy > (leftDist * leftDist + farDist * farDist) * r * r) {
        return false;
    }
    const float gz = farDist * std::fabs(p.z) - upDist * p.x;
    if (gz > 0.0f && gz * gz > (upDist * upDist + farDist * farDist) * r * r) {
        return false;
    }
    // A sphere that passes is not measured further: it gets the whole screen and the depths from 0
    // to farDist.
    B[0].Set(0.0f, -1.0f, -1.0f);
    B[1].Set(farDist, 1.0f, 1.0f);
    return true;
}

bool vxFrustum::ProjectionBoundsOfWinding(const vxWinding& winding, vxBounds& B) const {
    B.Clear();
    const int n = winding.GetNumPoints();
    if (n <= 0) {
        return false;
    }
    vxFrustumLocalPoints local(*this, winding);
    const vxVec3* points = local.Points();
    int* codes = local.Codes();
    // Every second edge is enough to reach each point and set its code. With n = 5 these are 0-1,
    // 2-3 and 4-0, where point 0 simply gets the same code again; the later loop does 1-2 and 3-4.
    for (int i = 0; i < n; i += 2) {
        const int j = (i + 1) % n;
        AddLocalLineComputeCull(points[i], points[j], codes[i], codes[j], B);
    }
    int any;
    bool visible;
    if (CodesSettle(codes, n, any, visible)) {
        return visible;
    }
    for (int i = 1; i < n; i += 2) {
        const int j = (i + 1) % n;
        AddLocalLineKnownCull(points[i], points[j], codes[i], codes[j], B);
    }
    if (SingleBit(any)) {
        return true;
    }
    vxPlane plane;
    winding.GetPlane(plane);
    for (const CornerRay& ray : cornerRays) {
        if ((any & ray.bits) != ray.bits) {
            continue;
        }
        const vxVec3 dir = FarCornerDir(*this, ray.y, ray.z);
        float scale;
        // A winding is flat, so a corner ray adds one depth, not an entry and an exit.
        if (winding.RayIntersection(plane, origin, dir, scale, false)) {
            B.AddPoint(vxVec3(scale * farDist, ray.y, ray.z));
        }
    }
    return true;
}

bool vxFrustum::ProjectionBoundsOfFrustum(const vxFrustum& frustum, vxBounds& B) const {
    if (!frustum.CullPoint(origin)) {
        vxVec3 points[8], rays[4];
        frustum.ToSignOrderedPointsAndRays(points, rays);
        float min, max;
        // The depth range is the frustum's extent along this view direction, measured from the
        // world origin, which is why base is subtracted afterwards.
        frustum.ProjectPointsOntoAxis(points, rays, axis[0], min, max);
        const float base = origin * axis[0];
        B[0].Set(min - base, -1.0f, -1.0f);
        B[1].Set(max - base, 1.0f, 1.0f);
        return true;
    }
    B.Clear();
    const vxFrustum g = frustum.InSpace(origin, axis);
    vxVec3 points[8];
    g.ToPoints(points);
    int codes[8];
    AddLongEdges(*this, points, codes, B);
    int any;
    bool visible;
    if (CodesSettle(codes, 8, any, visible)) {
        return visible;
    }
    // With a near distance of 0 the near corners fall together in one point and there are no near
    // edges to cross.
    if (g.nearDist > 0.0f) {
        AddQuadEdges(*this, points, codes, true, B);
    }
    AddQuadEdges(*this, points, codes, false, B);
    if (SingleBit(any)) {
        return true;
    }
    const vxVec3 start = frustum.ToLocalPoint(origin);
    for (const CornerRay& ray : cornerRays) {
        if ((any & ray.bits) != ray.bits) {
            continue;
        }
        const vxVec3 dir = FarCornerDir(*this, ray.y, ray.z);
        float s1, s2;
        // The ray is moved into the other frustum's own space, where its sides are simple slopes.
        // The scales still count in lengths of dir, so they convert to depths of this frustum.
        frustum.LocalRayIntersection(start, frustum.ToLocalDir(dir), s1, s2);
        if (s1 <= s2 && s1 >= 0.0f) {
            AddRaySpan(B, ray, s1, s2, farDist);
        }
    }
    return true;
}

void vxFrustum::ClipCornerRaysToBox(const vxBox& box, float fractions[4], int faceCodes[4]) const {
    const vxMat3& b = box.GetAxis();
    const vxVec3& e = box.GetExtents();
    const vxVec3 o = IntoSpace(origin - box.GetCenter(), b);
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Keeps each clipped corner at least one unit of depth beyond the near plane, so the clipped
    // volume cannot collapse or turn inside out. With nearDist 7 and farDist 200 the lowest
    // fraction is 8 / 200 = 0.04.
    const float minFraction = (nearDist + 1.0f) * invFarDist;
    for (int i = 0; i < 4; i++) {
        const vxVec3 dir = FarCornerDir(*this, signs[i][0], signs[i][1]);
        const vxVec3 r = IntoSpace(dir, b);
        // A ray parallel to a pair of faces never leaves through them, so that axis is skipped.
        float fraction = vxMath::Infinity;
        int code = 0;
        for (int k = 0; k < 3; k++) {
            if (r[k] == 0.0f) {
                continue;
            }
            const bool positive = !Neg(r[k]);
            // Only the face the ray heads towards is tried on each axis, and the smallest fraction
            // is the exit. From the centre of a box with extents of 10, the ray (40, 20, -20)
            // gives 0.25, 0.5 and 0.5, so it leaves through the +x face.
            const float f = ((positive ? e[k] : -e[k]) - o[k]) / r[k];
            // The test for code 0 accepts the first usable axis even if f overflowed to infinity,
            // so a ray with any nonzero component gets a face code.
            if (code == 0 || f < fraction) {
                fraction = f;
                // Each axis has two bits, the lower for the negative face: 1 and 2 for x, 4 and 8
                // for y, 16 and 32 for z. The masks in cornerFaces rely on this layout.
                code = positive ? 2 << (2 * k) : 1 << (2 * k);
            }
        }
        fractions[i] = std::fmax(fraction, minFraction);
        faceCodes[i] = code;
    }
}

bool vxFrustum::ClipEdgeToSides(const vxVec3 L[8], const vxVec3 P[8], int i, int j, vxVec3& start, vxVec3& end,
                                int& startClip, int& endClip) const {
    // L and P hold the same corners in two spaces. Sides are tested in L, this frustum's space,
    // and the results are built from P; fractions along an edge are equal in both.
    const vxVec3& s = L[i];
    const vxVec3& e = L[j];
    startClip = endClip = -1;
    float lo = vxMath::Infinity, hi = -vxMath::Infinity;
    int sc = 0, ec = 0;
    for (int side = 0; side < 4; side++) {
        const float vs = SideValue(s, side, farDist, leftDist, upDist);
        const float ve = SideValue(e, side, farDist, leftDist, upDist);
        if (Neg(vs))
            sc |= 1 << side;
        if (Neg(ve))
            ec |= 1 << side;
        if (vs == 0.0f || Neg(vs) == Neg(ve)) {
            continue;
        }
        const float f = vs / (vs - ve);
        const float x = s.x + f * (e.x - s.x);
        const int other = side < 2 ? 2 : 1;
        const float otherExt = side < 2 ? upDist : leftDist;
        const float w = s[other] + f * (e[other] - s[other]);
        if (x >= 0.0f && std::fabs(w) <= x * otherExt * invFarDist) {
            if (f < lo) {
                lo = f;
                startClip = side;
            }
            if (f > hi) {
                hi = f;
                endClip = side;
            }
        }
    }
    if (sc == 0 && ec == 0) {
        start = P[i];
        end = P[j];
        return true;
    }
    // An end is outside and no valid crossing was found, so the whole edge misses the frustum. The
    // outputs start and end are left unset.
    if (lo > hi) {
        return false;
    }
    if (sc != 0) {
        start = P[i] + (P[j] - P[i]) * lo;
    } else {
        start = P[i];
        // An end that is inside stays where it is, and -1 tells the caller that no side cut it.
        startClip = -1;
    }
    if (ec != 0) {
        end = P[i] + (P[j] - P[i]) * hi;
    } else {
        end = P[j];
        endClip = -1;
    }
    return true;
}

// The box's edges that bound the clipped volume where the corner rays leave the box through different faces.
void vxFrustum::ClippedBoxEdges(const vxFrustum& g, const vxBox& box, const int faceCodes[4], const vxVec3 points[8],
                                const int codes[8], int& allCodes, vxBounds& B) const {
    // For each corner in box corner order, the three faces that meet there: 0x15 is 16 + 4 + 1,
    // the negative z, y and x faces.
    static const int cornerFaces[8] = {0x15, 0x16, 0x1A, 0x19, 0x25, 0x26, 0x2A, 0x29};
    const int faces = faceCodes[0] | faceCodes[1] | faceCodes[2] | faceCodes[3];
    const vxMat3& b = box.GetAxis();
    vxVec3 inG[8], inThis[8];
    BoxCornerPoints(g.ToLocalPoint(box.GetCenter()), box.GetExtents(),
                    vxMat3(g.ToLocalDir(b[0]), g.ToLocalDir(b[1]), g.ToLocalDir(b[2])), inG);
    BoxCornerPoints(ToLocalPoint(box.GetCenter()), box.GetExtents(),
                    vxMat3(ToLocalDir(b[0]), ToLocalDir(b[1]), ToLocalDir(b[2])), inThis);
    int boxCodes[8];
    for (int k = 0; k < 8; k++) {
        const vxVec3& p = inG[k];
        if ((faces & cornerFaces[k]) == 0 || p.x <= 0.0f) {
            // A corner on none of the exit faces, or not in front of g, is marked outside all
            // sides. An edge joining it to another outside corner is then skipped, while one to an
            // inside corner (code 0) is still clipped.
            boxCodes[k] = 15;
            continue;
        }
        int code = 0;
        if (std::fabs(p.y) > p.x * g.leftDist * g.invFarDist) {
            code |= Neg(p.y) ? 2 : 1;
        }
        if (std::fabs(p.z) > p.x * g.upDist * g.invFarDist) {
            code |= Neg(p.z) ? 8 : 4;
        }
        boxCodes[k] = code;
    }
    for (const vxHullEdge& edge : vxHullEdges) {
        vxVec3 start, end;
        int startClip, endClip;
        if ((boxCodes[edge.start] & boxCodes[edge.end]) != 0 ||
            !g.ClipEdgeToSides(inG, inThis, edge.start, edge.end, start, end, startClip, endClip)) {
            continue;
        }
        int startCode, endCode;
        AddLocalLineComputeCull(start, end, startCode, endCode, B);
        if (startClip >= 0) {
            // Where a side of g cuts the box edge, the clipped volume also has outline running
            // from that side's two far corners to the cut point. Those corners were added before,
            // so only crossings are needed.
            for (int c : sideFarCorners[startClip]) {
                AddLocalLineKnownCull(points[4 + c], start, codes[4 + c], startCode, B);
            }
        }
        if (endClip >= 0) {
            for (int c : sideFarCorners[endClip]) {
                AddLocalLineKnownCull(points[4 + c], end, codes[4 + c], endCode, B);
            }
        }
        // The caller picks corner rays from these codes, so the new points must be included.
        allCodes |= startCode | endCode;
    }
}

bool vxFrustum::ClippedProjectionBoundsOfFrustum(const vxFrustum& frustum, const vxBox& box, vxBounds& B) const {
    const vxVec3& c = box.GetCenter();
    const vxVec3& e = box.GetExtents();
    const vxMat3& b = box.GetAxis();
    if (!frustum.CullPoint(origin)) {
        const float center = c * axis[0];
        const float h =
            std::fabs(e.x * (b[0] * axis[0])) + std::fabs(e.y * (b[1] * axis[0])) + std::fabs(e.z * (b[2] * axis[0]));
        vxVec3 points[8], rays[4];
        frustum.ToSignOrderedPointsAndRays(points, rays);
        float min, max;
        frustum.ProjectPointsOntoAxis(points, rays, axis[0], min, max);
        const float base = origin * axis[0];
        // The overlap of two depth ranges: a frustum from 5 to 50 and a box from 10 to 30 with
        // base 4 give 6 to 26.
        B[0].Set(std::fmax(min, center - h) - base, -1.0f, -1.0f);
        B[1].Set(std::fmin(max, center + h) - base, 1.0f, 1.0f);
        return true;
    }
    B.Clear();
    float fractions[4];
    int faceCodes[4];
    // Entry i of both arrays belongs to corner i in drawing order, the order in which the far
    // points and sideFarCorners are indexed.
    frustum.ClipCornerRaysToBox(box, fractions, faceCodes);
    const vxFrustum g = frustum.InSpace(origin, axis);
    vxVec3 points[8];
    g.ToPointsAtFractions(fractions, points);
    int codes[8];
    AddLongEdges(*this, points, codes, B);
    int any = 0, nearAll = ~0, farAll = ~0;
    for (int i = 0; i < 4; i++) {
        any |= codes[i] | codes[i + 4];
        nearAll &= codes[i];
        farAll &= codes[i + 4];
    }
    bool boxEdges = true;
    if (any != 0) {
        // If all near corners are outside one side, no near edge can be visible, so the quad is
        // skipped.
        if (nearAll == 0 && g.nearDist > 0.0f) {
            AddQuadEdges(*this, points, codes, true, B);
        }
        if (farAll == 0) {
            AddQuadEdges(*this, points, codes, false, B);
        } else {
            boxEdges = (nearAll & farAll) != 0;
        }
    }
    // When all four rays leave through one face, the cut end is a single flat quad and no box edge
    // appears in it.
    const bool sameFaces = faceCodes[0] == faceCodes[1] && faceCodes[1] == faceCodes[2] && faceCodes[2] == faceCodes[3];
    if (boxEdges && !sameFaces) {
        ClippedBoxEdges(frustum, box, faceCodes, points, codes, any, B);
    }
    if (any == 0 || SingleBit(any)) {
        return true;
    }
    const vxVec3 startInG = frustum.ToLocalPoint(origin);
    const vxVec3 startInBox = IntoSpace(origin - c, b);
    const vxBounds boxBounds(-e, e);
    for (const CornerRay& ray : cornerRays) {
        if ((any & ray.bits) != ray.bits) {
            continue;
        }
        const vxVec3 dir = FarCornerDir(*this, ray.y, ray.z);
        float s1, s2, b1, b2;
        frustum.LocalRayIntersection(startInG, frustum.ToLocalDir(dir), s1, s2);
        if (!(s1 <= s2 && s1 >= 0.0f)) {
            continue;
        }
        BoundsRayScales(boxBounds, startInBox, IntoSpace(dir, b), b1, b2);
        // The ray must be inside the frustum and the box over a common stretch; the strict
        // comparisons mean that spans which merely touch add nothing.
        if (b1 <= b2 && s1 < b2 && b1 < s2) {
            AddRaySpan(B, ray, s1, s2, farDist);
        }
    }
    return true;
}
