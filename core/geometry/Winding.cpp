// Winding storage and construction, clipping and splitting by a plane, reversal, the square made
// on a plane, the centre and plane of a winding, and insertion and removal of points by index.
#include "core/geometry/Winding.h"

#include <cstring>
#include <utility>

#include "core/lib/Lib.h"
#include "core/math/VecX.h"

namespace {

const float BASE_WINDING_HALF_SIZE = 262144.0f;
const int CLASSIFY_EXTRA = 4;  // a convex winding gains at most two points per part; room to spare

// Signed distances and side codes of the points against a plane; entry numPoints repeats entry 0
// so that the closing edge needs no wrap. Counts are indexed by side code.
void ClassifyPoints(const vxVec5* p, int numPoints, const vxPlane& plane, float epsilon, float* dists, byte* sides,
                    int counts[3]) {
    counts[PLANESIDE_FRONT] = counts[PLANESIDE_BACK] = counts[PLANESIDE_ON] = 0;
    for (int i = 0; i < numPoints; i++) {
        const float dist = plane.a * p[i].x + plane.b * p[i].y + plane.c * p[i].z + plane.d;
        dists[i] = dist;
        if (dist > epsilon) {
            sides[i] = PLANESIDE_FRONT;
        } else if (dist < -epsilon) {
            sides[i] = PLANESIDE_BACK;
        } else {
            sides[i] = PLANESIDE_ON;
        }
        counts[sides[i]]++;
    }
    if (numPoints > 0) {
        dists[numPoints] = dists[0];
        sides[numPoints] = sides[0];
    }
}

// The point where the edge from -> to meets the plane. Coordinates on an axis the plane is
// perpendicular to are set to the plane's own position, so neighbours cut by the same axial plane
// share them exactly.
vxVec5 EdgeSplitPoint(const vxVec5& from, const vxVec5& to, float distFrom, float distTo, const vxPlane& plane) {
    const float f = distFrom / (distFrom - distTo);
    vxVec5 mid;
    for (int j = 0; j < 3; j++) {
        if (plane[j] == 1.0f) {
            mid[j] = -plane.d;
        } else if (plane[j] == -1.0f) {
            mid[j] = plane.d;
        } else {
            mid[j] = from[j] + f * (to[j] - from[j]);
        }
    }
    mid.s = from.s + f * (to.s - from.s);
    mid.t = from.t + f * (to.t - from.t);
    return mid;
}

// Working storage of one cut: distances, side codes and new points for numPoints + 4 entries.
// Inside the scratch block up to a few hundred points, on the heap beyond.
class vxCutScratch {
public:
    explicit vxCutScratch(int numPoints)
        : entries(numPoints + CLASSIFY_EXTRA),
          block(entries * static_cast<int>(sizeof(vxVec5) + sizeof(float) + sizeof(byte))) {
        newPoints = reinterpret_cast<vxVec5*>(block.Bytes());
        dists = reinterpret_cast<float*>(block.Bytes() + entries * sizeof(vxVec5));
        sides = block.Bytes() + entries * (sizeof(vxVec5) + sizeof(float));
    }

    int entries;
    vxVec5* newPoints;
    float* dists;
    byte* sides;

private:
    vxScratch16 block;
};

enum class vxClipOutcome { Kept, Emptied, Clipped };

}  // namespace

// Storage and construction

vxWinding::vxWinding(int n) : numPoints(0), points(nullptr), capacity(0) { EnsureCapacity(n); }

vxWinding::vxWinding(const vxVec3& normal, float dist) : numPoints(0), points(nullptr), capacity(0) {
    BaseForPlane(normal, dist);
}

vxWinding::vxWinding(const vxPlane& plane) : numPoints(0), points(nullptr), capacity(0) { BaseForPlane(plane); }

vxWinding::vxWinding(const vxWinding& winding) : numPoints(0), points(nullptr), capacity(0) { *this = winding; }

vxWinding::~vxWinding() { delete[] points; }

vxWinding& vxWinding::operator=(const vxWinding& winding) {
    if (this == &winding) {
        return *this;
    }
    if (!EnsureCapacity(winding.numPoints)) {
        numPoints = 0;
        return *this;
    }
    if (winding.numPoints > 0) {
        memcpy(points, winding.points, winding.numPoints * sizeof(vxVec5));
    }
    numPoints = winding.numPoints;
    return *this;
}

vxWinding& vxWinding::AddPoint(const vxVec3& v) { return AddPoint(vxVec5(v.x, v.y, v.z, 0.0f, 0.0f)); }

vxWinding& vxWinding::AddPoint(const vxVec5& v) {
    if (EnsureCapacity(numPoints + 1, true)) {
        points[numPoints] = v;
        numPoints++;
    }
    return *this;
}

void vxWinding::SetNumPoints(int n) {
    if (n < 0) {
        n = 0;
    }
    if (EnsureCapacity(n, true)) {
        numPoints = n;
    }
}

void vxWinding::Clear() {
    numPoints = 0;
    delete[] points;
    points = nullptr;
    capacity = 0;
}

bool vxWinding::ReAllocate(int n, bool keep) {
    if (n <= 0) {
        return true;
    }
    n = (n + 3) & ~3;
    vxVec5* oldPoints = points;
    points = new vxVec5[n];
    if (keep && oldPoints != nullptr && numPoints > 0) {
        memcpy(points, oldPoints, numPoints * sizeof(vxVec5));
    }
    delete[] oldPoints;
    capacity = n;
    return true;
}

// Clipping

namespace {

// Walks the points of a winding cut by the plane into newPoints, keeping on and front points and
// adding the split point of every crossing edge. Returns the count, or -1 past the estimate.
int ClipPoints(const vxVec5* p, int numPoints, const vxPlane& plane, const vxCutScratch& scratch) {
    const float* dists = scratch.dists;
    const byte* sides = scratch.sides;
    const int maxPoints = scratch.entries;
    int count = 0;
    for (int i = 0; i < numPoints; i++) {
        const vxVec5& p1 = p[i];
        if (sides[i] == PLANESIDE_ON) {
            if (count >= maxPoints) {
                return -1;
            }
            scratch.newPoints[count++] = p1;
            continue;
        }
        if (sides[i] == PLANESIDE_FRONT) {
            if (count >= maxPoints) {
                return -1;
            }
            scratch.newPoints[count++] = p1;
        }
        if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
            continue;
        }
        if (count >= maxPoints) {
            return -1;
        }
        const vxVec5& p2 = p[(i + 1) % numPoints];
        scratch.newPoints[count++] = EdgeSplitPoint(p1, p2, dists[i], dists[i + 1], plane);
    }
    return count;
}

}  // namespace

// The clip itself: Emptied when nothing lies in front (the caller empties the winding).
static vxClipOutcome ClipWinding(vxWinding& w, const vxVec5* p, int numPoints, const vxPlane& plane, float epsilon,
                                 bool keepOn, vxVec5*& newPoints, int& newCount, vxCutScratch& scratch) {
    int counts[3];
    ClassifyPoints(p, numPoints, plane, epsilon, scratch.dists, scratch.sides, counts);
    if (keepOn && counts[PLANESIDE_FRONT] == 0 && counts[PLANESIDE_BACK] == 0) {
        return vxClipOutcome::Kept;
    }
    if (counts[PLANESIDE_FRONT] == 0) {
        return vxClipOutcome::Emptied;
    }
    if (counts[PLANESIDE_BACK] == 0) {
        return vxClipOutcome::Kept;
    }
    newCount = ClipPoints(p, numPoints, plane, scratch);
    if (newCount < 0 || !w.EnsureCapacity(newCount)) {
        return vxClipOutcome::Kept;
    }
    newPoints = scratch.newPoints;
    return vxClipOutcome::Clipped;
}

// The same clip; an emptied winding is deleted instead of kept.
vxWinding* vxWinding::Clip(const vxPlane& plane, float epsilon, bool keepOn) {
    if (!ClipInPlace(plane, epsilon, keepOn)) {
        delete this;
        return nullptr;
    }
    return this;
}

bool vxWinding::ClipInPlace(const vxPlane& plane, float epsilon, bool keepOn) {
    vxCutScratch scratch(numPoints);
    vxVec5* newPoints = nullptr;
    int newCount = 0;
    const vxClipOutcome outcome =
        ClipWinding(*this, points, numPoints, plane, epsilon, keepOn, newPoints, newCount, scratch);
    if (outcome == vxClipOutcome::Emptied) {
        numPoints = 0;
        return false;
    }
    if (outcome == vxClipOutcome::Clipped) {
        memcpy(points, newPoints, newCount * sizeof(vxVec5));
        numPoints = newCount;
    }
    return true;
}

// Splitting

int vxWinding::Split(const vxPlane& plane, float epsilon, vxWinding** front, vxWinding** back) const {
    vxCutScratch scratch(numPoints);
    const float* dists = scratch.dists;
    const byte* sides = scratch.sides;
    int counts[3];
    ClassifyPoints(points, numPoints, plane, epsilon, scratch.dists, scratch.sides, counts);
    *front = *back = nullptr;

    if (counts[PLANESIDE_FRONT] == 0 && counts[PLANESIDE_BACK] == 0) {
        // Coplanar: the side the winding faces decides.
        if (numPoints > 2) {
            vxPlane windingPlane;
            GetPlane(windingPlane);
            if (windingPlane.Normal() * plane.Normal() > 0.0f) {
                *front = Copy();
                return PLANESIDE_FRONT;
            }
        }
        *back = Copy();
        return PLANESIDE_BACK;
    }
    if (counts[PLANESIDE_FRONT] == 0) {
        *back = Copy();
        return PLANESIDE_BACK;
    }
    if (counts[PLANESIDE_BACK] == 0) {
        *front = Copy();
        return PLANESIDE_FRONT;
    }

    // Each part holds its own and the on points plus one point per crossed edge: storage for
    // that many only, since a compile may keep millions of split pieces at once.
    int crossings = 0;
    for (int i = 0; i < numPoints; i++) {
        crossings += sides[i] != PLANESIDE_ON && sides[i + 1] != PLANESIDE_ON && sides[i + 1] != sides[i];
    }
    const int frontPoints = counts[PLANESIDE_FRONT] + counts[PLANESIDE_ON] + crossings;
    const int backPoints = counts[PLANESIDE_BACK] + counts[PLANESIDE_ON] + crossings;
    // More than a convex winding can gain: the winding is bent.
    if (frontPoints > numPoints + CLASSIFY_EXTRA || backPoints > numPoints + CLASSIFY_EXTRA) {
        vxLib::FatalError("vxWinding::Split: points exceeded estimate.");
    }
    vxWinding* f = new vxWinding(frontPoints);
    vxWinding* b = new vxWinding(backPoints);
    // The counts above are exactly what the walk below appends.
    auto append = [&](vxWinding* w, const vxVec5& v) {
        VX_ASSERT(w->numPoints < (w == f ? frontPoints : backPoints));
        w->points[w->numPoints++] = v;
    };

    for (int i = 0; i < numPoints; i++) {
        const vxVec5& p1 = points[i];
        if (sides[i] == PLANESIDE_ON) {
            append(f, p1);
            append(b, p1);
            continue;
        }
        append(sides[i] == PLANESIDE_FRONT ? f : b, p1);
        if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
            continue;
        }
        // Always from the front point, so the same edge walked the other way by a neighbouring
        // winding yields bit-identical points.
        const vxVec5& p2 = points[(i + 1) % numPoints];
        const vxVec5 mid = sides[i] == PLANESIDE_FRONT ? EdgeSplitPoint(p1, p2, dists[i], dists[i + 1], plane)
                                                       : EdgeSplitPoint(p2, p1, dists[i + 1], dists[i], plane);
        append(f, mid);
        append(b, mid);
    }
    *front = f;
    *back = b;
    return PLANESIDE_CROSS;
}

// Copies and reversal

vxWinding* vxWinding::Copy() const { return new vxWinding(*this); }

vxWinding* vxWinding::Reverse() const {
    vxWinding* w = new vxWinding(numPoints);
    for (int i = 0; i < numPoints; i++) {
        w->points[numPoints - 1 - i] = points[i];
    }
    w->numPoints = numPoints;
    return w;
}

void vxWinding::ReverseSelf() {
    for (int i = 0; i < numPoints / 2; i++) {
        std::swap(points[i], points[numPoints - 1 - i]);
    }
}

// Planes and centre

void vxWinding::BaseForPlane(const vxVec3& normal, float dist) {
    const vxVec3 origin = normal * dist;
    vxVec3 up;
    if (normal.x == 0.0f && normal.y == 0.0f) {
        up.Set(1.0f, 0.0f, 0.0f);
    } else {
        const float length = vxMath::Sqrt(normal.x * normal.x + normal.y * normal.y);
        up.Set(-normal.y / length, normal.x / length, 0.0f);
    }
    vxVec3 right = up.Cross(normal);
    up *= BASE_WINDING_HALF_SIZE;
    right *= BASE_WINDING_HALF_SIZE;

    if (!EnsureCapacity(4)) {
        return;
    }
    const vxVec3 corners[4] = {origin - right + up, origin + right + up, origin + right - up, origin - right - up};
    for (int i = 0; i < 4; i++) {
        points[i] = vxVec5(corners[i].x, corners[i].y, corners[i].z, 0.0f, 0.0f);
    }
    numPoints = 4;
}

vxVec3 vxWinding::GetCenter() const {
    vxVec3 center(0.0f, 0.0f, 0.0f);
    if (numPoints == 0) {
        return center;
    }
    for (int i = 0; i < numPoints; i++) {
        center.x += points[i].x;
        center.y += points[i].y;
        center.z += points[i].z;
    }
    return center * (1.0f / numPoints);
}

namespace {

// (p1 - c) x (p0 - c) runs along the normal the clockwise order implies.
vxVec3 WindingNormal(const vxVec5* p, const vxVec3& center) {
    const vxVec3 v1(p[0].x - center.x, p[0].y - center.y, p[0].z - center.z);
    const vxVec3 v2(p[1].x - center.x, p[1].y - center.y, p[1].z - center.z);
    vxVec3 normal = v2.Cross(v1);
    normal.Normalize();
    return normal;
}

}  // namespace

void vxWinding::GetPlane(vxPlane& plane) const {
    if (numPoints < 3) {
        plane.Zero();
        return;
    }
    vxVec3 normal = WindingNormal(points, GetCenter());
    normal.SnapToAxis();
    plane.SetNormal(normal);
    plane.FitThroughPoint(vxVec3(points[0].x, points[0].y, points[0].z));
}

void vxWinding::GetPlaneNormalDist(vxVec3& normal, float& dist) const {
    if (numPoints < 3) {
        normal.Zero();
        dist = 0.0f;
        return;
    }
    normal = WindingNormal(points, GetCenter());
    dist = points[0].x * normal.x + points[0].y * normal.y + points[0].z * normal.z;
}

// Points by index

void vxWinding::insertPoint(const vxVec3& point, int spot) {
    if (spot > numPoints) {
        vxLib::FatalError("vxWinding::insertPoint: spot > numPoints");
    }
    if (spot < 0) {
        vxLib::FatalError("vxWinding::insertPoint: spot < 0");
    }
    if (!EnsureCapacity(numPoints + 1, true)) {
        return;
    }
    for (int i = numPoints; i > spot; i--) {
        points[i] = points[i - 1];
    }
    points[spot] = vxVec5(point.x, point.y, point.z, 0.0f, 0.0f);
    numPoints++;
}

void vxWinding::removePoint(int spot) {
    if (spot < 0 || spot >= numPoints) {
        vxLib::FatalError("vxWinding::removePoint: point out of range");
    }
    for (int i = spot; i < numPoints - 1; i++) {
        points[i] = points[i + 1];
    }
    numPoints--;
}

// vxFixedWinding

vxFixedWinding::vxFixedWinding() { UseStorage(); }

vxFixedWinding::vxFixedWinding(int n) {
    UseStorage();
    EnsureCapacity(n);
}

vxFixedWinding::vxFixedWinding(const vxVec3& normal, float dist) {
    UseStorage();
    BaseForPlane(normal, dist);
}

vxFixedWinding::vxFixedWinding(const vxPlane& plane) {
    UseStorage();
    BaseForPlane(plane);
}

vxFixedWinding::vxFixedWinding(const vxWinding& winding) {
    UseStorage();
    vxWinding::operator=(winding);
}

vxFixedWinding::vxFixedWinding(const vxFixedWinding& winding) : vxWinding() {
    UseStorage();
    vxWinding::operator=(winding);
}

// The storage is part of the object: nothing for the base destructor to free.
vxFixedWinding::~vxFixedWinding() {
    points = nullptr;
    capacity = 0;
}

void vxFixedWinding::UseStorage() {
    numPoints = 0;
    points = storage;
    capacity = MAX_POINTS_ON_WINDING;
}

vxFixedWinding& vxFixedWinding::operator=(const vxWinding& winding) {
    vxWinding::operator=(winding);
    return *this;
}

void vxFixedWinding::Clear() { numPoints = 0; }

bool vxFixedWinding::ReAllocate(int n, bool /*keep*/) {
    if (n > MAX_POINTS_ON_WINDING) {
        vxLib::Printf("WARNING: vxFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
        return false;
    }
    return true;
}

int vxFixedWinding::Split(vxWinding* back, const vxPlane& plane, float epsilon) {
    float dists[MAX_POINTS_ON_WINDING + CLASSIFY_EXTRA];
    byte sides[MAX_POINTS_ON_WINDING + CLASSIFY_EXTRA];
    int counts[3];
    ClassifyPoints(points, numPoints, plane, epsilon, dists, sides, counts);

    if (counts[PLANESIDE_BACK] == 0) {
        return counts[PLANESIDE_FRONT] > 0 ? PLANESIDE_FRONT : PLANESIDE_ON;
    }
    if (counts[PLANESIDE_FRONT] == 0) {
        return PLANESIDE_BACK;
    }

    back->SetNumPoints(0);
    vxFixedWinding front;
    // Both parts must take one more point; when either cannot, this winding stays whole and
    // back is emptied, so the pair still describes the polygon exactly once.
    auto roomForOneMore = [&]() {
        return front.EnsureCapacity(front.numPoints + 1, true) && back->EnsureCapacity(back->GetNumPoints() + 1, true);
    };

    for (int i = 0; i < numPoints; i++) {
        const vxVec5& p1 = points[i];
        if (!roomForOneMore()) {
            back->SetNumPoints(0);
            return PLANESIDE_FRONT;
        }
        if (sides[i] == PLANESIDE_ON) {
            front.storage[front.numPoints++] = p1;
            back->AddPoint(p1);
            continue;
        }
        if (sides[i] == PLANESIDE_FRONT) {
            front.storage[front.numPoints++] = p1;
        } else {
            back->AddPoint(p1);
        }
        if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
            continue;
        }
        if (!roomForOneMore()) {
            back->SetNumPoints(0);
            return PLANESIDE_FRONT;
        }
        const vxVec5& p2 = points[(i + 1) % numPoints];
        const vxVec5 mid = EdgeSplitPoint(p1, p2, dists[i], dists[i + 1], plane);
        front.storage[front.numPoints++] = mid;
        back->AddPoint(mid);
    }

    memcpy(points, front.storage, front.numPoints * sizeof(vxVec5));
    numPoints = front.numPoints;
    return PLANESIDE_CROSS;
}
