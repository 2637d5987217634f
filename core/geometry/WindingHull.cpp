// What reads a winding or reshapes it without a cutting plane: area, radius and bounds; plane,
// point, segment and ray tests; the tiny, huge and validity checks; and the operations that drop
// points, grow the convex hull, merge two windings along a shared edge and insert edge points.
#include "core/geometry/Winding.h"

#include <cmath>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/geometry/PlaneRange.h"
#include "core/lib/Lib.h"
#include "core/math/VecX.h"

namespace {

// IsHuge and Check share this bound through OutsideWorld, and a coordinate exactly on the limit
// already counts as outside.
const float WORLD_LIMIT = 131072.0f;
const float CHECK_EPSILON = 0.1f;
const float CHECK_MIN_AREA = 1.0f;
const float MERGE_MATCH_EPSILON = 0.1f;
// TryMerge splits the offset at each end of a shared edge into three cases with this value: above
// it the union would be concave, below its negative the corner is real, and in between the outline
// runs straight on.
const float MERGE_CONVEX_EPSILON = 0.005f;
const float TINY_EDGE_LENGTH = 0.2f;
const float CONCAVE_EPSILON = 0.2f;
const float PARALLEL_EPSILON = 0.0001f;

// Leaves out the last two components of a winding point, so all the geometry here works on
// position alone.
inline vxVec3 Pos(const vxVec5& v) { return vxVec3(v.x, v.y, v.z); }

inline bool OutsideWorld(float f) { return f >= WORLD_LIMIT || f <= -WORLD_LIMIT; }

// Working arrays of a hull step for up to maxPoints points: the new hull, the outward edge
// directions and the side flags. Small hulls stay in the scratch block, large ones use the heap.
class vxHullScratch {
public:
    // One block is carved into three arrays, with the bools last so that their odd byte count
    // cannot misalign the vectors. The pointers lead into the block and are valid only while this
    // object lives.
    explicit vxHullScratch(int maxPoints)
        : block(maxPoints * static_cast<int>(sizeof(vxVec5) + sizeof(vxVec3) + sizeof(bool))) {
        newHull = reinterpret_cast<vxVec5*>(block.Bytes());
        hullDirs = reinterpret_cast<vxVec3*>(block.Bytes() + maxPoints * sizeof(vxVec5));
        hullSide = reinterpret_cast<bool*>(block.Bytes() + maxPoints * (sizeof(vxVec5) + sizeof(vxVec3)));
    }

    vxVec5* newHull;
    vxVec3* hullDirs;
    bool* hullSide;

private:
    vxScratch16 block;
};

// One hull step: writes the hull of p[0..n) and q into newHull and returns its count, or 0 when q
// lies inside (within epsilon) and the hull stays as it was. hullDirs must hold the outward edge
// directions.
int HullWithPoint(const vxVec5* p, int n, const vxVec5& q, float epsilon, vxHullScratch& scratch) {
    // One edge with the point at least epsilon beyond it makes the point outside. The side flags
    // are looser: an edge whose line passes within epsilon of the point also counts as seen, so a
    // nearly straight corner is replaced rather than kept beside the new point.
    bool outside = false;
    for (int j = 0; j < n; j++) {
        const float d = (Pos(q) - Pos(p[j])) * scratch.hullDirs[j];
        if (d >= epsilon) {
            outside = true;
        }
        scratch.hullSide[j] = d >= -epsilon;
    }
    if (!outside) {
        return 0;
    }
    // The first edge that does not see the point followed by one that does: the hull is reopened
    // after it.
    int j;
    for (j = 0; j < n; j++) {
        if (!scratch.hullSide[j] && scratch.hullSide[(j + 1) % n]) {
            break;
        }
    }
    // The point is outside, so at least one edge sees it; finding no change from unseen to seen
    // means that every edge does. There is then no place to reopen the hull, and it is left alone.
    if (j >= n) {
        return 0;
    }
    int count = 0;
    scratch.newHull[count++] = q;
    const int start = (j + 1) % n;
    // Walks once round the hull from the first seen edge and drops each point that lies between
    // two seen edges. In a square p0 to p3 where q sees only edge 1 (p1 to p2), start is 1 and the
    // result is q, p2, p3, p0, p1. If q sees edges 1 and 2, p2 is dropped and q, p3, p0, p1
    // remains. The count is at most n + 1.
    for (int k = 0; k < n; k++) {
        if (scratch.hullSide[(start + k) % n] && scratch.hullSide[(start + k + 1) % n]) {
            continue;
        }
        scratch.newHull[count++] = p[(start + k + 1) % n];
    }
    return count;
}

}  // namespace

// Measures

float vxWinding::GetArea() const {
    if (numPoints < 3) {
        return 0.0f;
    }
    float total = 0.0f;
    const vxVec3 p0 = Pos(points[0]);
    // Fans the polygon into triangles around point 0. Each cross product's length is twice a
    // triangle's area, hence the half at the end: a 2 by 2 square sums 4 + 4 and gives 4. Lengths
    // have no sign, so the direction of the points does not matter, but the outline must be
    // convex.
    for (int i = 2; i < numPoints; i++) {
        const vxVec3 d1 = Pos(points[i - 1]) - p0;
        const vxVec3 d2 = Pos(points[i]) - p0;
        total += d1.Cross(d2).Length();
    }
    return total * 0.5f;
}

float vxWinding::TriangleArea(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    return 0.5f * (b - a).Cross(c - a).Length();
}

float vxWinding::GetRadius(const vxVec3& center) const {
    // Compares squared lengths and takes a single root at the end; a winding without points gives
    // 0.
    float radiusSqr = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const float r = (Pos(points[i]) - center).LengthSqr();
        if (r > radiusSqr) {
            radiusSqr = r;
        }
    }
    return vxMath::Sqrt(radiusSqr);
}

void vxWinding::GetBounds(vxBounds& bounds) const {
    bounds.Clear();
    for (int i = 0; i < numPoints; i++) {
        bounds.AddPoint(Pos(points[i]));
    }
}

// Plane tests

float vxWinding::PlaneDistance(const vxPlane& plane) const {
    vxPlaneRange range;
    for (int i = 0; i < numPoints; i++) {
        if (range.Add(plane.Distance(Pos(points[i])))) {
            break;
        }
    }
    return range.Distance();
}

int vxWinding::PlaneSide(const vxPlane& plane, float epsilon) const {
    vxPlaneSides sides;
    for (int i = 0; i < numPoints; i++) {
        if (sides.Add(plane.Distance(Pos(points[i])), epsilon)) {
            break;
        }
    }
    return sides.Side();
}

bool vxWinding::PlanesConcave(const vxWinding& w2, const vxVec3& normal1, const vxVec3& normal2, float dist1,
                              float dist2) const {
    // Each winding is tested against the other's plane: this one's points against normal2 and
    // dist2, w2's points against normal1 and dist1. The distances follow normal * p = dist, so
    // they are subtracted. One point more than CONCAVE_EPSILON in front is enough for true.
    for (int i = 0; i < numPoints; i++) {
        if (normal2 * Pos(points[i]) - dist2 > CONCAVE_EPSILON) {
            return true;
        }
    }
    for (int i = 0; i < w2.numPoints; i++) {
        if (normal1 * Pos(w2.points[i]) - dist1 > CONCAVE_EPSILON) {
            return true;
        }
    }
    return false;
}

// Point, segment and ray tests

bool vxWinding::PointInside(const vxVec3& normal, const vxVec3& point, float epsilon) const {
    // Relies on points that run clockwise when seen from the side the normal points to; edge cross
    // normal then leads inward. For an edge going up (0, 1, 0) and a normal (0, 0, 1) it is (1, 0,
    // 0), to the right. The vector keeps the edge's length, so a nonzero epsilon is scaled by that
    // length.
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 a = Pos(points[i]);
        const vxVec3 inward = (Pos(points[(i + 1) % numPoints]) - a).Cross(normal);
        if ((point - a) * inward < -epsilon) {
            return false;
        }
    }
    return true;
}

bool vxWinding::LineIntersection(const vxPlane& windingPlane, const vxVec3& start, const vxVec3& end,
                                 bool backFaceCull) const {
    const float front = windingPlane.Distance(start);
    const float back = windingPlane.Distance(end);
    // Only two ends strictly on the same side are rejected here; an end exactly on the plane goes
    // on to the inside test.
    if ((front < 0.0f && back < 0.0f) || (front > 0.0f && back > 0.0f)) {
        return false;
    }
    if (backFaceCull && front < 0.0f) {
        return false;
    }
    vxVec3 mid;
    // Nearly equal distances that passed the side test mean that both ends lie close to the plane.
    // Dividing by their difference would be unstable, so the end point stands for the crossing.
    // Otherwise the distances give the fraction: front 3 and back -1 cross at 3 / 4 of the way.
    if (std::fabs(front - back) < PARALLEL_EPSILON) {
        mid = end;
    } else {
        mid = start + (end - start) * (front / (front - back));
    }
    return PointInside(windingPlane.Normal(), mid, 0.0f);
}

// Each edge line is passed on the same side by a ray that goes through the polygon; the sign is
// that of the permuted inner product of the two lines' Pluecker coordinates.
bool vxWinding::RayIntersection(const vxPlane& windingPlane, const vxVec3& start, const vxVec3& dir, float& scale,
                                bool backFaceCull) const {
    // Set before any return, so the caller reads 0 after a miss and also when the ray runs
    // parallel to the plane.
    scale = 0.0f;
    bool firstSide = false;
    bool lastSide = false;
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 a = Pos(points[i]) - start;
        const vxVec3 b = Pos(points[(i + 1) % numPoints]) - start;
        // Working relative to the start reduces the line test to one triple product. A product of
        // exactly 0, where the ray meets the edge's line, falls on the false side.
        const bool side = dir * b.Cross(a) > 0.0f;
        if (i == 0) {
            firstSide = side;
        } else if (side != firstSide) {
            return false;
        }
        lastSide = side;
    }
    if (backFaceCull && !lastSide) {
        return false;
    }
    const float d2 = windingPlane.Normal() * dir;
    // Solves for the point start + dir * scale on the plane: a start distance of 6 and a normal *
    // dir of -2 give 3. The edge tests treat the ray as an endless line, so scale is negative when
    // the plane lies behind the start.
    if (d2 != 0.0f) {
        scale = -windingPlane.Distance(start) / d2;
    }
    return true;
}

// Checks

bool vxWinding::IsTiny() const {
    // A polygon needs three edges of real length to enclose a useful area, so the loop ends at the
    // third edge longer than TINY_EDGE_LENGTH. A winding with fewer than three points is tiny.
    int edges = 0;
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 delta = Pos(points[(i + 1) % numPoints]) - Pos(points[i]);
        if (delta.Length() > TINY_EDGE_LENGTH) {
            if (++edges == 3) {
                return false;
            }
        }
    }
    return true;
}

bool vxWinding::IsHuge() const {
    for (int i = 0; i < numPoints; i++) {
        if (OutsideWorld(points[i].x) || OutsideWorld(points[i].y) || OutsideWorld(points[i].z)) {
            return true;
        }
    }
    return false;
}

// Stops at the first defect and prints at most one message. The count and area tests come first
// because the plane taken from the points means little for a degenerate outline.
bool vxWinding::Check(bool print) const {
    if (numPoints < 3) {
        if (print) {
            vxLib::Printf("vxWinding::Check: only %i points.", numPoints);
        }
        return false;
    }
    const float area = GetArea();
    if (area < CHECK_MIN_AREA) {
        if (print) {
            vxLib::Printf("vxWinding::Check: tiny area: %f", area);
        }
        return false;
    }
    vxPlane plane;
    GetPlane(plane);
    const vxVec3 normal = plane.Normal();
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 p1 = Pos(points[i]);
        for (int j = 0; j < 3; j++) {
            if (OutsideWorld(p1[j])) {
                if (print) {
                    vxLib::Printf("vxWinding::Check: point %d outside world %c-axis: %f", i, 'X' + j, p1[j]);
                }
                return false;
            }
        }
        const float d = plane.Distance(p1);
        if (d < -CHECK_EPSILON || d > CHECK_EPSILON) {
            if (print) {
                vxLib::Printf("vxWinding::Check: point %d off plane.", i);
            }
            return false;
        }
        // Normalize changes dir in place and yields its former length, which is why the edge's
        // length is tested before its normal is built.
        vxVec3 dir = Pos(points[(i + 1) % numPoints]) - p1;
        if (dir.Normalize() < CHECK_EPSILON) {
            if (print) {
                vxLib::Printf("vxWinding::Check: edge %d is degenerate.", i);
            }
            return false;
        }
        vxVec3 edgeNormal = normal.Cross(dir);
        edgeNormal.Normalize();
        // The edge normal points outward, so in a convex winding no other point lies beyond this
        // edge. The added CHECK_EPSILON forgives small rounding errors.
        const float edgeDist = edgeNormal * p1 + CHECK_EPSILON;
        for (int k = 0; k < numPoints; k++) {
            if (k != i && edgeNormal * Pos(points[k]) > edgeDist) {
                if (print) {
                    vxLib::Printf("vxWinding::Check: non-convex.");
                }
                return false;
            }
        }
    }
    return true;
}

void vxWinding::Print() const {
    for (int i = 0; i < numPoints; i++) {
        vxLib::Printf("(%5.1f, %5.1f, %5.1f)\n", points[i].x, points[i].y, points[i].z);
    }
}

// Reshaping

void vxWinding::RemoveEqualPoints(float epsilon) {
    // After a removal the next point sits in slot i, so the index moves on only when the point is
    // kept. The point before slot 0 is the last one, which also catches a duplicate across the
    // seam.
    for (int i = 0; i < numPoints;) {
        const vxVec3 previous = Pos(points[(i + numPoints - 1) % numPoints]);
        if ((Pos(points[i]) - previous).LengthSqr() < epsilon * epsilon) {
            removePoint(i);
        } else {
            i++;
        }
    }
}

void vxWinding::RemoveColinearPoints(const vxVec3& normal, float epsilon) {
    if (numPoints <= 3) {
        return;
    }
    for (int i = 0; i < numPoints;) {
        const vxVec3 p = Pos(points[i]);
        const vxVec3 previous = Pos(points[(i + numPoints - 1) % numPoints]);
        const vxVec3 next = Pos(points[(i + 1) % numPoints]);
        // The normal has unit length, so the difference below is the distance of the next point
        // from the line through the previous point and this one. With previous (0, 0), p (4, 0)
        // and next (8, 0.05) it is 0.05, and an epsilon of 0.1 removes p. The index stays put
        // after a removal so that the new neighbours are tested together.
        vxVec3 edgeNormal = (p - previous).Cross(normal);
        edgeNormal.Normalize();
        if (std::fabs(edgeNormal * next - edgeNormal * p) <= epsilon) {
            removePoint(i);
        } else {
            i++;
        }
    }
}

void vxWinding::AddToConvexHull(const vxWinding* winding, const vxVec3& normal, float epsilon) {
    if (winding == nullptr) {
        return;
    }
    // Each added point lengthens the hull by at most one, so this sum bounds every step. Reserving
    // it once lets the loop copy each new hull back without checking the capacity again.
    const int maxPoints = numPoints + winding->numPoints;
    if (!EnsureCapacity(maxPoints, true)) {
        return;
    }
    // An empty winding has no edges to test a point against, so it stays empty.
    if (numPoints == 0) {
        return;
    }
    vxHullScratch scratch(maxPoints);
    for (int i = 0; i < winding->numPoints; i++) {
        // The directions are rebuilt for each added point, because the step before may have
        // replaced the hull's edges. Normal cross edge leads outward for the clockwise order, as
        // HullWithPoint requires.
        for (int j = 0; j < numPoints; j++) {
            vxVec3 dir = Pos(points[(j + 1) % numPoints]) - Pos(points[j]);
            dir.Normalize();
            scratch.hullDirs[j] = normal.Cross(dir);
        }
        const int count = HullWithPoint(points, numPoints, winding->points[i], epsilon, scratch);
        if (count > 0) {
            memcpy(points, scratch.newHull, count * sizeof(vxVec5));
            numPoints = count;
        }
    }
}

void vxWinding::AddPointToConvexHull(const vxVec3& point, const vxVec3& normal, float epsilon) {
    const vxVec5 q(point.x, point.y, point.z, 0.0f, 0.0f);
    // The first three points are stored directly in the array, so room is made here with the old
    // points kept. From three points on, the room is made after the hull step.
    if (numPoints < 3 && !EnsureCapacity(numPoints + 1, true)) {
        return;
    }
    switch (numPoints) {
        case 0:
            points[0] = q;
            numPoints = 1;
            return;
        case 1:
            if (Pos(points[0]).Compare(point, epsilon)) {
                return;
            }
            points[1] = q;
            numPoints = 2;
            return;
        case 2: {
            if (Pos(points[0]).Compare(point, epsilon) || Pos(points[1]).Compare(point, epsilon)) {
                return;
            }
            const vxVec3 c = (point - Pos(points[0])).Cross(Pos(points[1]) - Pos(points[0]));
            if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) {
                return;  // the three lie on a line
            }
            // Picks the order that keeps the triangle clockwise as seen from the normal's side.
            // With points (0, 0) and (0, 1), a normal along +z and a new point (1, 0), c points
            // along +z and the point goes last; a new point (-1, 0) goes between the two.
            if (c * normal > 0.0f) {
                points[2] = q;
            } else {
                points[2] = points[1];
                points[1] = q;
            }
            numPoints = 3;
            return;
        }
        default: break;
    }

    vxHullScratch scratch(numPoints + 1);
    for (int j = 0; j < numPoints; j++) {
        const vxVec3 dir = Pos(points[(j + 1) % numPoints]) - Pos(points[j]);
        scratch.hullDirs[j] = normal.Cross(dir);
    }
    const int count = HullWithPoint(points, numPoints, q, epsilon, scratch);
    // The old points need not survive this call, unlike above: newHull already holds the complete
    // result and is copied in afterwards.
    if (count == 0 || !EnsureCapacity(count)) {
        return;
    }
    memcpy(points, scratch.newHull, count * sizeof(vxVec5));
    numPoints = count;
}

namespace {

bool PointsMatch(const vxVec5& a, const vxVec5& b) {
    for (int k = 0; k < 3; k++) {
        if (std::fabs(a[k] - b[k]) > MERGE_MATCH_EPSILON) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns a new winding that the caller owns, or null when no edge is shared or the union would be
// concave. Neither input is changed.
vxWinding* vxWinding::TryMerge(const vxWinding& w, const vxVec3& planeNormal, bool keep) const {
    const int n = numPoints;
    const int m = w.numPoints;
    int i;
    int j = 0;
    for (i = 0; i < n; i++) {
        const vxVec5& p1 = points[i];
        const vxVec5& p2 = points[(i + 1) % n];
        for (j = 0; j < m; j++) {
            // Two windings with the same facing run along a shared edge in opposite directions, so
            // p1 is matched with the end of w's edge and p2 with its start.
            if (PointsMatch(p1, w.points[(j + 1) % m]) && PointsMatch(p2, w.points[j])) {
                break;
            }
        }
        if (j < m) {
            break;
        }
    }
    if (i >= n) {
        return nullptr;
    }

    // Convexity at both ends of the shared edge; a straight continuation drops the corner.
    const vxVec3 p1 = Pos(points[i]);
    const vxVec3 p2 = Pos(points[(i + 1) % n]);
    // The outward normal of the edge that arrives at p1 is compared with w's first point beyond
    // the shared edge. If that point lies outside, the outline would bend inward at p1.
    vxVec3 normal = planeNormal.Cross(p1 - Pos(points[(i + n - 1) % n]));
    normal.Normalize();
    float dot = (Pos(w.points[(j + 2) % m]) - p1) * normal;
    if (dot > MERGE_CONVEX_EPSILON) {
        return nullptr;
    }
    const bool keep1 = dot < -MERGE_CONVEX_EPSILON;

    normal = planeNormal.Cross(Pos(points[(i + 2) % n]) - p2);
    normal.Normalize();
    // The same test at p2, with the edge that leaves it and w's point before the shared edge;
    // adding m keeps the index from going negative.
    dot = (Pos(w.points[(j + m - 1) % m]) - p2) * normal;
    if (dot > MERGE_CONVEX_EPSILON) {
        return nullptr;
    }
    const bool keep2 = dot < -MERGE_CONVEX_EPSILON;

    vxWinding* merged = new vxWinding(n + m);
    // This loop starts at p2 and leaves out p1; the next one starts at w's copy of p1 and leaves
    // out its copy of p2, so no shared corner appears twice. Two squares side by side give 3 + 3
    // points; both corners are straight there, so without keep only 4 remain.
    for (int k = (i + 1) % n; k != i; k = (k + 1) % n) {
        if (k == (i + 1) % n && !keep && !keep2) {
            continue;
        }
        merged->points[merged->numPoints++] = points[k];
    }
    for (int l = (j + 1) % m; l != j; l = (l + 1) % m) {
        if (l == (j + 1) % m && !keep && !keep1) {
            continue;
        }
        merged->points[merged->numPoints++] = w.points[l];
    }
    return merged;
}

bool vxWinding::InsertPointIfOnEdge(const vxVec3& point, const vxPlane& plane, float epsilon) {
    if (std::fabs(plane.Distance(point)) > epsilon) {
        return false;
    }
    const vxVec3 planeNormal = plane.Normal();
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 p1 = Pos(points[i]);
        const vxVec3 p2 = Pos(points[(i + 1) % numPoints]);
        vxVec3 edgeNormal = (p2 - p1).Cross(planeNormal);
        edgeNormal.Normalize();
        if (std::fabs(edgeNormal * point - edgeNormal * p1) > epsilon) {
            continue;
        }
        // Crossing the plane normal with the edge normal gives back the unit direction from p1 to
        // p2, so dist is the position measured from p1 and dist2 the one measured from p2. On an
        // edge of length 10, a point at 4 has dist 4 and dist2 -6 and is inserted; a point at 12
        // has dist2 2, and the search goes on with the next edge.
        const vxVec3 along = planeNormal.Cross(edgeNormal);
        const float dot = along * point;
        const float dist = dot - along * p1;
        if (std::fabs(dist) < epsilon) {
            return false;  // on the edge's start
        }
        if (dist <= -epsilon) {
            continue;
        }
        const float dist2 = dot - along * p2;
        if (dist2 <= -epsilon) {
            // The new point goes directly after the edge's start. On the closing edge i + 1 equals
            // the count, which appends it.
            insertPoint(point, i + 1);
            return true;
        }
        if (std::fabs(dist2) < epsilon) {
            return false;  // on the edge's end
        }
    }
    return false;
}
