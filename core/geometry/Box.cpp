// Oriented box growth, plane, box, line and ray tests, the fit to points and the silhouettes.
#include "core/geometry/Box.h"

#include <cmath>

#include "core/geometry/Bounds.h"
#include "core/math/MatX.h"
#include "core/math/Plane.h"
#include "core/math/VecX.h"

// Builds, grows and tests a box kept as a centre, three half sizes and three perpendicular unit
// axes. Growth and fitting share one path: content is measured as an interval along each row of a
// candidate frame, the intervals are widened, and FromFrameBounds turns them back into centre,
// extents and axes. The plane, box and line tests compare a projected distance with the box's
// reach in the same direction, while the ray test clips a parameter range face by face.
// Silhouettes number the faces as bits and look up outline corners in a table that relies on the
// corner order of ToPoints. The tests and silhouettes are const and keep no state between calls.
const vxBox box_zero(zeroVec3, zeroVec3, mat3Identity);

namespace {

// Outline corners per face bits (bit 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z): count, then corners.
// Rows with no face, or both faces of one axis, are empty.
struct vxSilhouetteRow {
    int bits;
    signed char verts[7];
};

// Neighbours in a row, last to first included, share a box edge, so a row can be drawn as a closed
// loop. Two faces give their six corners, with the shared edge left inside the outline. Three
// faces drop the corner they share and its opposite: bits 21 (-x, -y, -z) leave out corners 0 and
// 6. Renumbering the corners in ToPoints would invalidate every row.
const vxSilhouetteRow silhouetteRows[] = {
    {1, {4, 7, 4, 0, 3}},        {2, {4, 5, 6, 2, 1}},        {4, {4, 4, 5, 1, 0}},        {5, {6, 3, 7, 4, 5, 1, 0}},
    {6, {6, 4, 5, 6, 2, 1, 0}},  {8, {4, 6, 7, 3, 2}},        {9, {6, 6, 7, 4, 0, 3, 2}},  {10, {6, 5, 6, 7, 3, 2, 1}},
    {16, {4, 0, 1, 2, 3}},       {17, {6, 0, 1, 2, 3, 7, 4}}, {18, {6, 3, 2, 6, 5, 1, 0}}, {20, {6, 1, 2, 3, 0, 4, 5}},
    {21, {6, 1, 2, 3, 7, 4, 5}}, {22, {6, 2, 3, 0, 4, 5, 6}}, {24, {6, 0, 1, 2, 6, 7, 3}}, {25, {6, 0, 1, 2, 6, 7, 4}},
    {26, {6, 0, 1, 5, 6, 7, 3}}, {32, {4, 7, 6, 5, 4}},       {33, {6, 7, 6, 5, 4, 0, 3}}, {34, {6, 5, 4, 7, 6, 2, 1}},
    {36, {6, 4, 7, 6, 5, 1, 0}}, {37, {6, 3, 7, 6, 5, 1, 0}}, {38, {6, 4, 7, 6, 2, 1, 0}}, {40, {6, 6, 5, 4, 7, 3, 2}},
    {41, {6, 6, 5, 4, 0, 3, 2}}, {42, {6, 5, 4, 7, 3, 2, 1}},
};

int CopySilhouette(int bits, const vxVec3 points[8], vxVec3 silVerts[6]) {
    for (const vxSilhouetteRow& row : silhouetteRows) {
        if (row.bits == bits) {
            const int count = row.verts[0];
            for (int i = 0; i < count; i++) {
                silVerts[i] = points[row.verts[i + 1]];
            }
            return count;
        }
    }
    // Bits 0, as for a projection origin strictly inside the box, end here, and silVerts is left
    // unwritten.
    return 0;
}

// A frame whose first axis is dir: the second from the base row with the smallest signed dot
// with dir (the later row on ties), made perpendicular. When that row is parallel to dir (dir
// opposite a base axis) the most perpendicular row serves instead, so the frame never collapses.
vxMat3 FrameAlong(const vxVec3& dir, const vxMat3& base) {
    // dir must have unit length, since the subtraction below removes its share of the row by a
    // plain dot product. With dir (-1, 0, 0) and an identity base the dots are -1, 0, 0, so row 0
    // wins and the remainder is zero; the fallback then takes row 1.
    int best = 0;
    float bestDot = dir * base[0];
    for (int k = 1; k < 3; k++) {
        const float d = dir * base[k];
        if (d <= bestDot) {
            bestDot = d;
            best = k;
        }
    }
    vxVec3 second = base[best] - dir * bestDot;
    // For unit vectors this squared length is 1 - bestDot², so the limit catches rows within about
    // 0.6 degrees of the line of dir, where normalizing would magnify rounding error.
    if (second.LengthSqr() < 1e-4f) {
        best = 0;
        for (int k = 1; k < 3; k++) {
            // Here the absolute dot counts. The smallest of the three is at most 1/sqrt(3), so at
            // least 2/3 of the squared length survives the subtraction.
            if (std::fabs(dir * base[k]) < std::fabs(dir * base[best])) {
                best = k;
            }
        }
        second = base[best] - dir * (dir * base[best]);
    }
    second.Normalize();
    return vxMat3(dir, second, dir.Cross(second));
}

}  // namespace

// Growth

vxBounds vxBox::ProjectOntoAxes(const vxMat3& frame) const {
    vxBounds b;
    for (int k = 0; k < 3; k++) {
        const float c = center * frame[k];
        // The reach along a row sums what each half size contributes, whatever its sign. Extents
        // 1, 1, 1 turned 45 degrees about z reach 0.707 + 0.707 + 0 = 1.414 along x.
        const float r = std::fabs(extents.x * (axis[0] * frame[k])) + std::fabs(extents.y * (axis[1] * frame[k])) +
                        std::fabs(extents.z * (axis[2] * frame[k]));
        b[0][k] = c - r;
        b[1][k] = c + r;
    }
    return b;
}

// The same result as ProjectOntoAxes(axis) without the dot products between axes: the axes are
// perpendicular unit vectors, so each reach is just its own extent.
vxBounds vxBox::BoundsInOwnFrame() const {
    vxBounds b;
    for (int k = 0; k < 3; k++) {
        const float c = center * axis[k];
        b[0][k] = c - extents[k];
        b[1][k] = c + extents[k];
    }
    return b;
}

// The middle of the intervals is a coordinate triple along the frame's rows, and c * frame carries
// it back to world space. An interval from -1 to 3 gives a middle of 1 and an extent of 2.
// AddPoint passes the box's own axis as frame, so axis is assigned only after the centre has been
// computed.
void vxBox::FromFrameBounds(const vxBounds& bounds, const vxMat3& frame) {
    const vxVec3 c = (bounds[0] + bounds[1]) * 0.5f;
    extents = bounds[1] - c;
    center = c * frame;
    axis = frame;
}

bool vxBox::AddPoint(const vxVec3& v) {
    if (IsCleared()) {
        // Zero extents already count as a filled box, because only a negative first extent means
        // cleared.
        extents.Zero();
        center = v;
        axis.Identity();
        return true;
    }
    // Two candidates compete: the present axes, and a frame pointing from the centre to the new
    // point. If the point widens no interval of the present axes it is inside, and the box stays
    // as it was.
    vxBounds bounds1 = BoundsInOwnFrame();
    if (!bounds1.AddPoint(vxVec3(v * axis[0], v * axis[1], v * axis[2]))) {
        return false;
    }
    vxVec3 dir = v - center;
    dir.Normalize();
    const vxMat3 frame2 = FrameAlong(dir, axis);
    vxBounds bounds2 = ProjectOntoAxes(frame2);
    bounds2.AddPoint(vxVec3(v * frame2[0], v * frame2[1], v * frame2[2]));

    // Ties go to the new frame, which matters for flat boxes, whose volume is 0. A box holding
    // just the origin that gains (3, 4, 0) would be 3 by 4 by 0 in its own axes; the new frame
    // makes it a segment of length 5, with extents 2.5, 0, 0.
    if (bounds1.GetVolume() < bounds2.GetVolume()) {
        FromFrameBounds(bounds1, axis);
    } else {
        FromFrameBounds(bounds2, frame2);
    }
    return true;
}

bool vxBox::AddBox(const vxBox& a) {
    if (a.IsCleared()) {
        return false;
    }
    if (IsCleared()) {
        *this = a;
        return true;
    }
    vxMat3 frames[4];
    vxBounds bounds[4];
    int numCandidates = 2;

    frames[0] = axis;
    bounds[0] = BoundsInOwnFrame();
    // No interval widened means that a lies wholly inside this box.
    if (!bounds[0].AddBounds(a.ProjectOntoAxes(axis))) {
        return false;
    }
    frames[1] = a.axis;
    bounds[1] = a.BoundsInOwnFrame();
    // The reverse case: this box adds nothing to a in a's axes, so a alone holds both.
    if (!bounds[1].AddBounds(ProjectOntoAxes(a.axis))) {
        *this = a;
        return true;
    }
    // Frames along the line between the centres; none when the centres coincide.
    vxVec3 dir = a.center - center;
    // A zero vector has no direction to normalize, so concentric boxes choose between the two
    // existing frames.
    if (dir.LengthSqr() > 0.0f) {
        dir.Normalize();
        for (int i = 2; i < 4; i++) {
            frames[i] = FrameAlong(dir, i == 2 ? axis : a.axis);
            bounds[i] = ProjectOntoAxes(frames[i]);
            bounds[i].AddBounds(a.ProjectOntoAxes(frames[i]));
        }
        numCandidates = 4;
    }

    // Candidate 0, the present axes, stands if no volume compares below the starting value. The
    // strict comparison keeps the earlier candidate on a tie, so the present axes also win when
    // the volumes are all 0.
    int best = 0;
    float bestVolume = vxMath::Infinity;
    for (int i = 0; i < numCandidates; i++) {
        const float volume = bounds[i].GetVolume();
        if (volume < bestVolume) {
            bestVolume = volume;
            best = i;
        }
    }
    FromFrameBounds(bounds[best], frames[best]);
    return true;
}

// Plane tests

float vxBox::PlaneDistance(const vxPlane& plane) const {
    // d1 is the centre's signed distance and d2 the box's reach along the normal, so the result is
    // the distance of the nearest corner. With a reach of 1, a centre at 5 gives 4, at -5 gives -4
    // and at 0.5 gives 0.
    const vxVec3 normal = plane.Normal();
    const float d1 = plane.Distance(center);
    const float d2 = std::fabs(extents.x * (normal * axis[0])) + std::fabs(extents.y * (normal * axis[1])) +
                     std::fabs(extents.z * (normal * axis[2]));
    if (d1 - d2 > 0.0f) {
        return d1 - d2;
    }
    if (d1 + d2 < 0.0f) {
        return d1 + d2;
    }
    return 0.0f;
}

int vxBox::PlaneSide(const vxPlane& plane, float epsilon) const {
    const vxVec3 normal = plane.Normal();
    const float d1 = plane.Distance(center);
    const float d2 = std::fabs(extents.x * (normal * axis[0])) + std::fabs(extents.y * (normal * axis[1])) +
                     std::fabs(extents.z * (normal * axis[2]));
    // The whole box must clear the plane by more than epsilon: a centre at 1.05 with reach 1 and
    // epsilon 0.1 is still a crossing.
    if (d1 - d2 > epsilon) {
        return PLANESIDE_FRONT;
    }
    if (d1 + d2 < -epsilon) {
        return PLANESIDE_BACK;
    }
    return PLANESIDE_CROSS;
}

// Box, line and ray tests

bool vxBox::IntersectsBox(const vxBox& a) const {
    // Tries up to 15 directions: the three axes of each box and the nine cross products of one
    // axis from each. One direction in which the centres are further apart than the combined reach
    // proves the boxes apart; if none is found they meet.
    const vxVec3 dir = a.center - center;
    float c[3][3];
    float ac[3][3];
    float axisDir[3];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            c[i][j] = axis[i] * a.axis[j];
            ac[i][j] = std::fabs(c[i][j]);
        }
        axisDir[i] = dir * axis[i];
    }
    for (int i = 0; i < 3; i++) {
        const float r = extents[i] + a.extents.x * ac[i][0] + a.extents.y * ac[i][1] + a.extents.z * ac[i][2];
        if (std::fabs(axisDir[i]) > r) {
            return false;
        }
    }
    for (int j = 0; j < 3; j++) {
        const float r = extents.x * ac[0][j] + extents.y * ac[1][j] + extents.z * ac[2][j] + a.extents[j];
        if (std::fabs(dir * a.axis[j]) > r) {
            return false;
        }
    }
    for (int i = 0; i < 3; i++) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; j++) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // This is dir along axis[i] x a.axis[j], assembled from dots already computed. The
            // cross product isn't normalized, because its length scales both d and r. Neither
            // box's own edge along the crossed axis adds reach, hence only the i1, i2 and j1, j2
            // extents appear.
            const float d = axisDir[i2] * c[i1][j] - axisDir[i1] * c[i2][j];
            const float r = extents[i1] * ac[i2][j] + extents[i2] * ac[i1][j] + a.extents[j1] * ac[i][j2] +
                            a.extents[j2] * ac[i][j1];
            if (std::fabs(d) > r) {
                return false;
            }
        }
    }
    return true;
}

bool vxBox::LineIntersection(const vxVec3& start, const vxVec3& end) const {
    // The segment is handled as a midpoint and a half vector, so it has a reach along each axis
    // just as the box has. A segment of zero length becomes a point-in-box test.
    const vxVec3 lineDir = (end - start) * 0.5f;
    const vxVec3 dir = start + lineDir - center;
    float ld[3];
    for (int k = 0; k < 3; k++) {
        ld[k] = std::fabs(lineDir * axis[k]);
        if (std::fabs(dir * axis[k]) > extents[k] + ld[k]) {
            return false;
        }
    }
    // The remaining directions are the segment crossed with each box axis, and they catch segments
    // passing a corner. For extents 1 at the origin, the segment (0, 3, 0) to (3, 0, 0) passes the
    // loop above, but its z term is 4.5 against a limit of 3, so it misses.
    const vxVec3 cross = lineDir.Cross(dir);
    if (std::fabs(cross * axis[0]) > extents.y * ld[2] + extents.z * ld[1]) {
        return false;
    }
    if (std::fabs(cross * axis[1]) > extents.x * ld[2] + extents.z * ld[0]) {
        return false;
    }
    if (std::fabs(cross * axis[2]) > extents.x * ld[1] + extents.y * ld[0]) {
        return false;
    }
    return true;
}

namespace {

// Narrows [scale1, scale2] by one face; false when the line misses the slab.
bool ClipToFace(float denom, float numer, float& scale1, float& scale2) {
    // A point at parameter s is inside the face when denom * s >= numer. A positive denom
    // therefore raises the entry and a negative one lowers the exit. Comparing products leaves the
    // division for when a limit really moves.
    if (denom > 0.0f) {
        if (numer > denom * scale2) {
            return false;
        }
        if (numer > denom * scale1) {
            scale1 = numer / denom;
        }
        return true;
    }
    if (denom < 0.0f) {
        if (numer > denom * scale1) {
            return false;
        }
        if (numer > denom * scale2) {
            scale2 = numer / denom;
        }
        return true;
    }
    // The line runs parallel to the face, so its start alone decides; lying on the face counts as
    // inside.
    return numer <= 0.0f;
}

}  // namespace

bool vxBox::RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale1, float& scale2) const {
    const vxVec3 localStart = start - center;
    vxVec3 s;
    vxVec3 u;
    for (int k = 0; k < 3; k++) {
        s[k] = localStart * axis[k];
        u[k] = dir * axis[k];
    }
    // The range starts unbounded both ways, so negative parameters behind the start are kept. With
    // extents 1, a start 5 before the centre and a unit dir towards it, the result is 4 and 6;
    // doubling dir gives 2 and 3. After a false return the scales hold a partly clipped range.
    scale1 = -vxMath::Infinity;
    scale2 = vxMath::Infinity;
    for (int k = 0; k < 3; k++) {
        if (!ClipToFace(u[k], -s[k] - extents[k], scale1, scale2) ||
            !ClipToFace(-u[k], s[k] - extents[k], scale1, scale2)) {
            return false;
        }
    }
    return true;
}

// Fitting and corners

void vxBox::FromPoints(const vxVec3* points, int numPoints) {
    if (numPoints < 1) {
        Clear();
        return;
    }
    vxVec3 mean = points[0];
    for (int i = 1; i < numPoints; i++) {
        mean += points[i];
    }
    const float invNum = 1.0f / numPoints;
    mean *= invNum;

    float sumXX = 0.0f, sumXY = 0.0f, sumXZ = 0.0f, sumYY = 0.0f, sumYZ = 0.0f, sumZZ = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 d = points[i] - mean;
        sumXX += d.x * d.x;
        sumXY += d.x * d.y;
        sumXZ += d.x * d.z;
        sumYY += d.y * d.y;
        sumYZ += d.y * d.z;
        sumZZ += d.z * d.z;
    }
    vxWorkMatX covariance(3, 3);
    // The matrix is symmetric, so six sums fill nine entries.
    const float sums[9] = {sumXX, sumXY, sumXZ, sumXY, sumYY, sumYZ, sumXZ, sumYZ, sumZZ};
    for (int i = 0; i < 9; i++) {
        covariance[i / 3][i % 3] = sums[i] * invNum;
    }
    vxWorkVecX eigenValues(3);
    covariance.Eigen_SolveSymmetric(eigenValues);
    covariance.Eigen_SortAscending(eigenValues);

    // The rows of the eigenvector matrix become the axes; the fit below holds every point in
    // whatever frame it gets, even when the solve did not converge.
    vxMat3 frame;
    for (int k = 0; k < 3; k++) {
        frame[k].Set(covariance[k][0], covariance[k][1], covariance[k][2]);
    }
    // The mean served only the covariance; the box centre is the middle of the intervals. Points
    // at 0, 0, 0 and 4 along an axis have mean 1, yet the box is centred at 2 with extent 2. A
    // single point gives zero extents.
    vxBounds bounds;
    bounds.Clear();
    for (int i = 0; i < numPoints; i++) {
        bounds.AddPoint(vxVec3(points[i] * frame[0], points[i] * frame[1], points[i] * frame[2]));
    }
    FromFrameBounds(bounds, frame);
}

// Corners 0 to 3 run round the -z face and 4 to 7 round the +z face in the same order, which makes
// 0 and 6 opposite corners.
void vxBox::ToPoints(vxVec3 points[8]) const {
    const vxVec3 ax0 = extents.x * axis[0];
    const vxVec3 ax1 = extents.y * axis[1];
    const vxVec3 ax2 = extents.z * axis[2];
    const vxVec3 temp0 = center - ax0;
    const vxVec3 temp1 = center + ax0;
    const vxVec3 temp2 = ax1 - ax2;
    const vxVec3 temp3 = ax1 + ax2;
    points[0] = temp0 - temp3;
    points[1] = temp1 - temp3;
    points[2] = temp1 + temp2;
    points[3] = temp0 + temp2;
    points[4] = temp0 - temp2;
    points[5] = temp1 - temp2;
    points[6] = temp1 + temp3;
    points[7] = temp0 + temp3;
}

// Silhouettes

int vxBox::GetProjectionSilhouetteVerts(const vxVec3& projectionOrigin, vxVec3 silVerts[6]) const {
    vxVec3 points[8];
    ToPoints(points);
    // Corner 0 lies on all three minimum faces and corner 6 on all three maximum faces, so these
    // two vectors are enough to place the origin against all six planes.
    const vxVec3 dir1 = points[0] - projectionOrigin;
    const vxVec3 dir2 = points[6] - projectionOrigin;
    int bits = 0;
    for (int k = 0; k < 3; k++) {
        // The minimum face is visible when the origin lies on its outer side, that is, when the
        // vector to it does not point backwards along the axis. The maximum face is the mirror
        // case.
        if (!std::signbit(dir1 * axis[k])) {
            bits |= 1 << (2 * k);
        }
        if (std::signbit(dir2 * axis[k])) {
            bits |= 1 << (2 * k + 1);
        }
    }
    return CopySilhouette(bits, points, silVerts);
}

int vxBox::GetParallelProjectionSilhouetteVerts(const vxVec3& projectionDir, vxVec3 silVerts[6]) const {
    vxVec3 points[8];
    ToPoints(points);
    int bits = 0;
    for (int k = 0; k < 3; k++) {
        const float f = projectionDir * axis[k];
        // Looking along +x shows the -x face. An axis square to the direction sets no bit, as both
        // its faces are edge-on. With identity axes, (1, 0, 0) gives bits 1 and four corners, (1,
        // 1, 0) gives bits 5 and six.
        if (f > 0.0f) {
            bits |= 1 << (2 * k);
        } else if (f < 0.0f) {
            bits |= 1 << (2 * k + 1);
        }
    }
    return CopySilhouette(bits, points, silVerts);
}
