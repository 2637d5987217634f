// 2D winding: growth by a box and by a distance, cutting by a line, measures and the point,
// segment and ray tests of the obstacle avoidance.
#include "core/geometry/Winding2D.h"

#include <cmath>

#include "core/geometry/PlaneRange.h"
#include "core/lib/Lib.h"
#include "core/math/Plane.h"

namespace {

// Compared with a squared length, so ExpandByBox passes over edges shorter than 0.1.
const float EDGE_LENGTH_SQR_MIN = 0.01f;
const float BEVEL_COMPONENT_MIN = 0.1f;
// For unit normals the determinant is the squared sine of the angle between the lines, so this is
// an angle of about 0.001 radians.
const float PARALLEL_DET_EPSILON = 1e-6f;
const float TINY_EDGE_LENGTH = 0.2f;
const float WORLD_LIMIT = 131072.0f;
// Applied to cross products that are not divided by the direction's length: with a direction of
// length 10, a point within 0.01 of the line counts as on it.
const float CROSSING_EPSILON = 0.1f;

void WarnOverflow() { vxLib::Printf("WARNING: vxWinding2D -> MAX_POINTS_ON_WINDING_2D overflowed\n"); }

// The line through start whose front is the left side of start -> end.
vxVec3 LineFromPoints(const vxVec2& start, const vxVec2& end, bool normalize) {
    vxVec2 normal(start.y - end.y, end.x - start.x);
    // Without this step LineValue gives the distance times the length of the edge. Its sign and
    // the ratio of two such values still hold, which is enough for the segment and ray tests,
    // while ExpandByBox needs true distances.
    if (normalize) {
        normal.Normalize();
    }
    return vxVec3(normal.x, normal.y, -(normal.x * start.x + normal.y * start.y));
}

inline float LineValue(const vxVec3& line, const vxVec2& p) { return line.x * p.x + line.y * p.y + line.z; }

// Both limits belong to the line: with an epsilon of 0.1, values from -0.1 to 0.1 are on it.
inline int SideOf(float value, float epsilon) {
    if (value > epsilon) {
        return PLANESIDE_FRONT;
    }
    if (value >= -epsilon) {
        return PLANESIDE_ON;
    }
    return PLANESIDE_BACK;
}

// The distance and side of every point, with the first repeated after the last so that edge i
// runs from entry i to entry i + 1; counts gets the number of points on each side.
void ClassifyPoints(const vxVec2* points, int numPoints, const vxVec3& plane, float epsilon, float* dists, int* sides,
                    int counts[3]) {
    counts[0] = counts[1] = counts[2] = 0;
    for (int i = 0; i < numPoints; i++) {
        dists[i] = LineValue(plane, points[i]);
        sides[i] = SideOf(dists[i], epsilon);
        // The side constants double as indices here, so front, back and on must be distinct values
        // from 0 to 2.
        counts[sides[i]]++;
    }
    if (numPoints > 0) {
        dists[numPoints] = dists[0];
        sides[numPoints] = sides[0];
    }
}

// The point where the line crosses the edge, from the front point towards the back one; a
// coordinate whose line component is +-1 is the line's own position on that axis.
vxVec2 LineSplitPoint(const vxVec2& from, const vxVec2& to, float distFrom, float distTo, const vxVec3& line) {
    // The callers pass points on opposite sides, so the divisor cannot be zero. Distances 3 and -1
    // give 3 / 4 = 0.75, three quarters of the way to the second point.
    const float f = distFrom / (distFrom - distTo);
    vxVec2 mid;
    for (int j = 0; j < 2; j++) {
        // Taking the coordinate from an axial line avoids rounding in the interpolation: for the
        // line (1, 0, -26) x is exactly 26.
        if (line[j] == 1.0f) {
            mid[j] = -line.z;
        } else if (line[j] == -1.0f) {
            mid[j] = line.z;
        } else {
            mid[j] = from[j] + f * (to[j] - from[j]);
        }
    }
    return mid;
}

// The two edges a line crosses, given the points' sides of it: the first two whose end lies
// strictly on the other side than their start. False unless points lie on both sides and two
// such edges exist. sides has room for numPoints + 1 entries: the first is repeated after the last.
bool CrossedEdges(int* sides, int numPoints, int edges[2]) {
    bool front = false;
    bool back = false;
    for (int i = 0; i < numPoints; i++) {
        front |= sides[i] == PLANESIDE_FRONT;
        back |= sides[i] == PLANESIDE_BACK;
    }
    if (!front || !back) {
        return false;
    }
    sides[numPoints] = sides[0];
    int found = 0;
    for (int i = 0; i < numPoints && found < 2; i++) {
        // An edge that ends on the line is not counted; the edge leaving that point is. Sides
        // front, on, back, back give edge 1 (on to back) and edge 3 (back to front), so a crossing
        // through a corner counts once.
        if (sides[i + 1] != sides[i] && sides[i + 1] != PLANESIDE_ON) {
            edges[found++] = i;
        }
    }
    return found == 2;
}

}  // namespace

void vxWinding2D::AddPoint(const vxVec2& point) {
    if (numPoints >= MAX_POINTS_ON_WINDING_2D) {
        WarnOverflow();
        return;
    }
    points[numPoints++] = point;
}

// Growth

bool vxWinding2D::AxialBevel(const vxVec3& plane1, const vxVec3& plane2, const vxVec2& point, vxVec3& bevel) {
    // When the normals of two neighbouring edges point to opposite sides in x, the corner between
    // them is an extreme point in y, and a horizontal line through it caps it. Normals (0.7, 0.7)
    // and (-0.7, 0.7) meeting at (3, 5) give the bevel (0, 1, -5). Without the cap, the moved
    // edges of a sharp corner would meet far beyond the box's reach.
    if (std::signbit(plane1.x) != std::signbit(plane2.x) && std::fabs(plane1.x) > BEVEL_COMPONENT_MIN &&
        std::fabs(plane2.x) > BEVEL_COMPONENT_MIN) {
        const float s = std::signbit(plane1.y) ? -1.0f : 1.0f;
        bevel.Set(0.0f, s, -s * point.y);
        return true;
    }
    // The same with the axes swapped: a vertical line through an extreme point in x. It is tried
    // only when the first case fails, so a corner gets at most one bevel.
    if (std::signbit(plane1.y) != std::signbit(plane2.y) && std::fabs(plane1.y) > BEVEL_COMPONENT_MIN &&
        std::fabs(plane2.y) > BEVEL_COMPONENT_MIN) {
        const float s = std::signbit(plane1.x) ? -1.0f : 1.0f;
        bevel.Set(s, 0.0f, -s * point.x);
        return true;
    }
    return false;
}

// Works on lines rather than points: collects the edge lines with their bevels in order round the
// outline, moves each one outwards, then rebuilds the points from the crossings of neighbours.
// Outwards is the left side of an edge, so the points must run clockwise with y up. If no usable
// edge is left, the winding ends up empty.
void vxWinding2D::ExpandByBox(const vxVec2& mins, const vxVec2& maxs) {
    if (numPoints == 0) {
        return;
    }
    vxVec3 lines[MAX_POINTS_ON_WINDING_2D];
    int numLines = 0;
    auto addLine = [&](const vxVec3& line) {
        if (numLines >= MAX_POINTS_ON_WINDING_2D) {
            WarnOverflow();
            return;
        }
        lines[numLines++] = line;
    };
    vxVec3 bevel;
    for (int i = 0; i < numPoints; i++) {
        const vxVec2& p = points[i];
        const vxVec2& q = points[(i + 1) % numPoints];
        if ((q - p).LengthSqr() < EDGE_LENGTH_SQR_MIN) {
            continue;
        }
        const vxVec3 line = LineFromPoints(p, q, true);
        // The bevel has to sit between its two edges, because the corners are later taken from
        // consecutive lines. The last stored line is the previous edge, as a bevel is always
        // followed by its edge.
        if (numLines > 0 && AxialBevel(lines[numLines - 1], line, p, bevel)) {
            addLine(bevel);
        }
        addLine(line);
    }
    // Closes the loop: the corner at the first point lies between the last line and the first,
    // which the loop above could not test.
    if (numLines > 0 && AxialBevel(lines[numLines - 1], lines[0], points[0], bevel)) {
        addLine(bevel);
    }

    // Each line moves out by the box's reach along its normal.
    const vxVec2 box[2] = {mins, maxs};
    for (int i = 0; i < numLines; i++) {
        // A positive normal component picks mins and a negative one maxs. For the line x = 10 with
        // normal (1, 0) and mins.x = -16, z goes from -10 to -26, which is the line x = 26.
        const int sx = std::signbit(lines[i].x) ? 1 : 0;
        const int sy = std::signbit(lines[i].y) ? 1 : 0;
        lines[i].z += box[sx].x * lines[i].x + box[sy].y * lines[i].y;
    }

    // The corners where consecutive lines meet.
    numPoints = 0;
    for (int i = 0; i < numLines; i++) {
        const vxVec3& prev = lines[(i - 1 + numLines) % numLines];
        const vxVec3& line = lines[i];
        const float p = prev.x * prev.x + prev.y * prev.y;
        const float q = line.x * line.x + line.y * line.y;
        const float r = prev.x * line.x + prev.y * line.y;
        const float det = p * q - r * r;
        // Nearly parallel neighbours have no stable crossing, so they yield no corner.
        if (std::fabs(det) < PARALLEL_DET_EPSILON) {
            continue;
        }
        // Solves for the point g * prev + h * line that lies on both lines. For (1, 0, -26) and
        // (0, 1, -8), r is 0 and det is 1, so g = 26, h = 8 and the corner is (26, 8).
        const float g = (r * line.z - q * prev.z) / det;
        const float h = (r * prev.z - p * line.z) / det;
        AddPoint(vxVec2(g * prev.x + h * line.x, g * prev.y + h * line.y));
    }
}

// Not mitred: each point moves by the sum of its two edges' offsets.
void vxWinding2D::Expand(float d) {
    vxVec2 offsets[MAX_POINTS_ON_WINDING_2D];
    for (int i = 0; i < numPoints; i++) {
        const vxVec2& p = points[i];
        const vxVec2& q = points[(i + 1) % numPoints];
        offsets[i].Set(p.y - q.y, q.x - p.x);
        offsets[i].Normalize();
        offsets[i] *= d;
    }
    // A second pass, because the offsets must come from the unmoved points. At a right-angled
    // corner the two offsets add up to the exact corner of the moved edges.
    for (int i = 0; i < numPoints; i++) {
        points[i] += offsets[i] + offsets[(i - 1 + numPoints) % numPoints];
    }
}

// Cutting

int vxWinding2D::Split(const vxVec3& plane, float epsilon, vxWinding2D** front, vxWinding2D** back) const {
    // One entry more than the maximum, for the first point that ClassifyPoints repeats at the end.
    float dists[MAX_POINTS_ON_WINDING_2D + 1];
    int sides[MAX_POINTS_ON_WINDING_2D + 1];
    int counts[3];
    ClassifyPoints(points, numPoints, plane, epsilon, dists, sides, counts);
    *front = *back = nullptr;
    // Tested before the back count, so a winding lying wholly on the line, or an empty one, comes
    // out as a back copy. The caller owns whatever windings are returned.
    if (counts[PLANESIDE_FRONT] == 0) {
        *back = Copy();
        return PLANESIDE_BACK;
    }
    if (counts[PLANESIDE_BACK] == 0) {
        *front = Copy();
        return PLANESIDE_FRONT;
    }

    vxWinding2D* f = new vxWinding2D;
    vxWinding2D* b = new vxWinding2D;
    for (int i = 0; i < numPoints; i++) {
        const vxVec2& p1 = points[i];
        // A point on the line belongs to both parts and serves as the cut itself, so no split
        // point is made beside it.
        if (sides[i] == PLANESIDE_ON) {
            f->AddPoint(p1);
            b->AddPoint(p1);
            continue;
        }
        if (sides[i] == PLANESIDE_FRONT) {
            f->AddPoint(p1);
        } else {
            b->AddPoint(p1);
        }
        if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
            continue;
        }
        const vxVec2& p2 = points[(i + 1) % numPoints];
        // Interpolating from the front point whichever way the edge runs gives two windings that
        // share this edge in opposite directions the same split point, without a rounding gap.
        const vxVec2 mid = sides[i] == PLANESIDE_FRONT ? LineSplitPoint(p1, p2, dists[i], dists[i + 1], plane)
                                                       : LineSplitPoint(p2, p1, dists[i + 1], dists[i], plane);
        f->AddPoint(mid);
        b->AddPoint(mid);
    }
    *front = f;
    *back = b;
    return PLANESIDE_CROSS;
}

bool vxWinding2D::ClipInPlace(const vxVec3& plane, float epsilon, bool keepOn) {
    float dists[MAX_POINTS_ON_WINDING_2D + 1];
    int sides[MAX_POINTS_ON_WINDING_2D + 1];
    int counts[3];
    ClassifyPoints(points, numPoints, plane, epsilon, dists, sides, counts);
    if (counts[PLANESIDE_FRONT] == 0) {
        // With keepOn a winding lying wholly on the line survives unchanged; otherwise it is
        // emptied like one that is wholly behind.
        if (keepOn && counts[PLANESIDE_BACK] == 0) {
            return true;
        }
        numPoints = 0;
        return false;
    }
    if (counts[PLANESIDE_BACK] == 0) {
        return true;
    }

    const int maxPoints = numPoints + 4;
    // The result is built aside because later edges still read the old points, and so that the
    // early returns below leave the winding as it was. The 4 spare entries match maxPoints, which
    // keeps count inside the array.
    vxVec2 newPoints[MAX_POINTS_ON_WINDING_2D + 4];
    int count = 0;
    for (int i = 0; i < numPoints; i++) {
        if (count >= maxPoints) {
            return true;
        }
        const vxVec2& p1 = points[i];
        if (sides[i] == PLANESIDE_ON) {
            newPoints[count++] = p1;
            continue;
        }
        if (sides[i] == PLANESIDE_FRONT) {
            newPoints[count++] = p1;
        }
        if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
            continue;
        }
        if (count >= maxPoints) {
            return true;
        }
        newPoints[count++] = LineSplitPoint(p1, points[(i + 1) % numPoints], dists[i], dists[i + 1], plane);
    }
    // Only a non-convex outline can outgrow the storage; it then stays as it was.
    if (count > MAX_POINTS_ON_WINDING_2D) {
        WarnOverflow();
        return true;
    }
    for (int i = 0; i < count; i++) {
        points[i] = newPoints[i];
    }
    numPoints = count;
    return true;
}

vxWinding2D* vxWinding2D::Copy() const { return new vxWinding2D(*this); }

// Returns a new winding that the caller owns. Reversing the order swaps the left and right of each
// edge, and with them what PointInside and the growth methods take as outside.
vxWinding2D* vxWinding2D::Reverse() const {
    vxWinding2D* w = new vxWinding2D;
    for (int i = 0; i < numPoints; i++) {
        w->points[numPoints - 1 - i] = points[i];
    }
    w->numPoints = numPoints;
    return w;
}

// Measures

float vxWinding2D::GetArea() const {
    if (numPoints < 3) {
        return 0.0f;
    }
    float total = 0.0f;
    // Sums a fan of triangles from the first point. The result is signed: (0, 0), (1, 0), (0, 1)
    // gives 0.5 and the reverse order -0.5.
    for (int i = 1; i < numPoints - 1; i++) {
        const vxVec2 d1 = points[i] - points[0];
        const vxVec2 d2 = points[i + 1] - points[0];
        total += d1.x * d2.y - d1.y * d2.x;
    }
    return total * 0.5f;
}

vxVec2 vxWinding2D::GetCenter() const {
    vxVec2 center(0.0f, 0.0f);
    if (numPoints == 0) {
        return center;
    }
    for (int i = 0; i < numPoints; i++) {
        center += points[i];
    }
    // The mean of the corners, not the centre of area: closely spaced points pull it towards them.
    return center * (1.0f / numPoints);
}

float vxWinding2D::GetRadius(const vxVec2& center) const {
    float radiusSqr = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const float r = (points[i] - center).LengthSqr();
        if (r > radiusSqr) {
            radiusSqr = r;
        }
    }
    return vxMath::Sqrt(radiusSqr);
}

void vxWinding2D::GetBounds(vxVec2 bounds[2]) const {
    if (numPoints == 0) {
        // Inverted bounds for an empty winding, so that taking minimum and maximum with any finite
        // point yields that point.
        bounds[0].Set(vxMath::Infinity, vxMath::Infinity);
        bounds[1].Set(-vxMath::Infinity, -vxMath::Infinity);
        return;
    }
    bounds[0] = bounds[1] = points[0];
    for (int i = 1; i < numPoints; i++) {
        for (int k = 0; k < 2; k++) {
            // Both bounds start at the first point, so a value below the minimum can't also be
            // above the maximum and one test per axis is enough.
            if (points[i][k] < bounds[0][k]) {
                bounds[0][k] = points[i][k];
            } else if (points[i][k] > bounds[1][k]) {
                bounds[1][k] = points[i][k];
            }
        }
    }
}

// Asks for three edges longer than 0.2. A 100 by 0.1 strip has only two, so it is tiny despite its
// length; an empty winding is tiny too.
bool vxWinding2D::IsTiny() const {
    int edges = 0;
    for (int i = 0; i < numPoints; i++) {
        if ((points[(i + 1) % numPoints] - points[i]).Length() > TINY_EDGE_LENGTH) {
            if (++edges == 3) {
                return false;
            }
        }
    }
    return true;
}

bool vxWinding2D::IsHuge() const {
    for (int i = 0; i < numPoints; i++) {
        for (int k = 0; k < 2; k++) {
            if (points[i][k] <= -WORLD_LIMIT || points[i][k] >= WORLD_LIMIT) {
                return true;
            }
        }
    }
    return false;
}

void vxWinding2D::Print() const {
    for (int i = 0; i < numPoints; i++) {
        vxLib::Printf("(%5.1f, %5.1f)\n", points[i].x, points[i].y);
    }
}

// Line tests

float vxWinding2D::PlaneDistance(const vxVec3& plane) const {
    vxPlaneRange range;
    for (int i = 0; i < numPoints; i++) {
        // A true result from Add ends the walk, and Distance then answers from the points added so
        // far.
        if (range.Add(LineValue(plane, points[i]))) {
            break;
        }
    }
    return range.Distance();
}

int vxWinding2D::PlaneSide(const vxVec3& plane, float epsilon) const {
    vxPlaneSides sides;
    for (int i = 0; i < numPoints; i++) {
        if (sides.Add(LineValue(plane, points[i]), epsilon)) {
            break;
        }
    }
    return sides.Side();
}

// Unnormalised edge values, so the tolerance scales with the edge's length.
bool vxWinding2D::PointInside(const vxVec2& point, float epsilon) const {
    // The value is the distance to the left of the edge times the edge's length. With an edge of
    // length 10 and an epsilon of 1, a point may lie 0.1 outside. The points must run clockwise
    // with y up, and an empty winding contains every point.
    for (int i = 0; i < numPoints; i++) {
        const vxVec2& p = points[i];
        const vxVec2& q = points[(i + 1) % numPoints];
        if ((p.y - q.y) * (point.x - p.x) + (q.x - p.x) * (point.y - p.y) > epsilon) {
            return false;
        }
    }
    return true;
}

// First finds the two edges that the endless line through start and end crosses, then checks
// whether the segment reaches between them. A segment of zero length puts every point on the line
// and gives false.
bool vxWinding2D::LineIntersection(const vxVec2& start, const vxVec2& end) const {
    if (numPoints == 0) {
        return false;
    }
    int sides[MAX_POINTS_ON_WINDING_2D + 1];
    for (int i = 0; i < numPoints; i++) {
        const vxVec2& q = points[i];
        const float d = (start.y - end.y) * (q.x - start.x) + (end.x - start.x) * (q.y - start.y);
        sides[i] = SideOf(d, CROSSING_EPSILON);
    }
    int edges[2];
    if (!CrossedEdges(sides, numPoints, edges)) {
        return false;
    }
    for (int k = 0; k < 2; k++) {
        const int i = edges[k];
        const vxVec3 line = LineFromPoints(points[i], points[(i + 1) % numPoints], false);
        // A convex winding is missed when both ends lie outside the same crossed edge. An end
        // exactly on the edge normally counts as outside, while a segment wholly inside passes
        // both checks and counts as a hit.
        if (!std::signbit(LineValue(line, start)) && !std::signbit(LineValue(line, end))) {
            return false;
        }
    }
    return true;
}

bool vxWinding2D::RayIntersection(const vxVec2& start, const vxVec2& dir, float& scale1, float& scale2,
                                  int* edgeNums) const {
    // Set first, so both scales are 0 on every false return; edgeNums is written only on success.
    scale1 = scale2 = 0.0f;
    if (numPoints == 0) {
        return false;
    }
    int sides[MAX_POINTS_ON_WINDING_2D + 1];
    for (int i = 0; i < numPoints; i++) {
        const vxVec2& q = points[i];
        const float d = dir.x * (q.y - start.y) - dir.y * (q.x - start.x);
        sides[i] = SideOf(d, CROSSING_EPSILON);
    }
    int edges[2];
    if (!CrossedEdges(sides, numPoints, edges)) {
        return false;
    }
    float scales[2];
    for (int k = 0; k < 2; k++) {
        const int i = edges[k];
        const vxVec3 line = LineFromPoints(points[i], points[(i + 1) % numPoints], false);
        const float den = line.x * dir.x + line.y * dir.y;
        // The direction runs along this edge, so there is no single crossing to divide out.
        if (den == 0.0f) {
            return false;
        }
        // start + scale * dir lies on the edge's line; the edge length cancels, so the line
        // needn't be normalised. Scales may be negative, as crossings behind start count too.
        scales[k] = -LineValue(line, start) / den;
    }
    scale1 = scales[0];
    scale2 = scales[1];
    // Orders by distance from start, ignoring direction. In the square from (0, 0) to (10, 10),
    // start (7, 5) with dir (1, 0) has crossings at -7 and 3, so scale1 is 3 and scale2 is -7. The
    // edges swap along, so edgeNums[0] stays the edge of scale1.
    if (std::fabs(scale2) < std::fabs(scale1)) {
        scale1 = scales[1];
        scale2 = scales[0];
        const int t = edges[0];
        edges[0] = edges[1];
        edges[1] = t;
    }
    if (edgeNums != nullptr) {
        edgeNums[0] = edges[0];
        edgeNums[1] = edges[1];
    }
    return true;
}
