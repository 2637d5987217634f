// Convex brushes of the AAS compiler: building the side polygons, boxes and flat patch brushes,
// moving, bevelling and expanding, splitting, subtracting and merging.
#include "tools/aascompiler/Brush.h"

#include <cmath>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "tools/aascompiler/BrushChain.h"
#include "tools/aascompiler/BrushMap.h"

namespace {

vxVec3 PointOf(const vxVec5& v) { return vxVec3(v.x, v.y, v.z); }

vxVec3 AxisVector(int axis, float sign) {
    vxVec3 v(0.0f, 0.0f, 0.0f);
    v[axis] = sign;
    return v;
}

// The polygon of a plane inside the half-spaces of the sides, or null.
vxWinding* ClipBaseWinding(const vxPlane& plane, const vxList<vxBrushFace*>& sides, int skip, bool keepOn) {
    // A brush lies behind its sides, so each side plane is negated to keep the part inside. Clip
    // takes over the winding and hands back what is left; null ends the loop. Where the sides do
    // not close off the plane, the huge starting polygon remains in part, which the callers detect
    // by its size.
    vxWinding* w = new vxWinding;
    w->BaseForPlane(plane.Normal(), -plane.d);
    for (int j = 0; j < sides.Num() && w; j++) {
        if (j != skip) {
            w = w->Clip(-sides[j]->plane, 0.1f, keepOn);
        }
    }
    return w;
}

}  // namespace

vxBrushFace::vxBrushFace() : flags(0), planeNum(-1), plane(0.0f, 0.0f, 0.0f, 0.0f), winding(nullptr) {}

vxBrushFace::vxBrushFace(const vxPlane& p, int number) : flags(0), planeNum(number), plane(p), winding(nullptr) {}

vxBrushFace::~vxBrushFace() { delete winding; }

// The winding is copied because each face deletes its own.
vxBrushFace* vxBrushFace::Clone() const {
    vxBrushFace* face = new vxBrushFace(plane, planeNum);
    face->flags = flags;
    face->winding = winding ? winding->Copy() : nullptr;
    return face;
}

// Needs a face that has a winding. The parts keep the plane, its number and the flags of the
// whole, and the caller owns them.
int vxBrushFace::SplitByPlane(const vxPlane& splitPlane, vxBrushFace** front, vxBrushFace** back) const {
    *front = *back = nullptr;
    vxWinding* frontWinding = nullptr;
    vxWinding* backWinding = nullptr;
    winding->Split(splitPlane, 0.0f, &frontWinding, &backWinding);
    if (frontWinding) {
        *front = new vxBrushFace(plane, planeNum);
        (*front)->flags = flags;
        (*front)->winding = frontWinding;
    }
    if (backWinding) {
        *back = new vxBrushFace(plane, planeNum);
        (*back)->flags = flags;
        (*back)->winding = backWinding;
    }
    if (frontWinding && backWinding) {
        return PLANESIDE_CROSS;
    }
    return frontWinding ? PLANESIDE_FRONT : PLANESIDE_BACK;
}

vxBrush::vxBrush()
    : next(nullptr),
      entityNum(0),
      primitiveNum(0),
      flags(0),
      hasWindings(false),
      contents(0),
      testSide(0),
      bestSide(0),
      sides(16) {
    bounds.Clear();
}

vxBrush::~vxBrush() { DeleteSides(); }

// The brush owns its sides, and each side deletes its winding with it.
void vxBrush::DeleteSides() {
    for (int i = 0; i < sides.Num(); i++) {
        delete sides[i];
    }
    sides.Clear();
}

bool vxBrush::BoundsValid(const vxBounds& b) {
    // Cleared bounds are inside out, so this means no point was ever added. One axis is enough, as
    // adding a point widens all three.
    if (b[0].x > b[1].x) {
        return false;
    }
    for (int a = 0; a < 3; a++) {
        if (!(b[0][a] >= -BRUSH_WORLD_LIMIT && b[0][a] <= BRUSH_WORLD_LIMIT && b[1][a] >= -BRUSH_WORLD_LIMIT &&
              b[1][a] <= BRUSH_WORLD_LIMIT)) {
            return false;
        }
    }
    return true;
}

// Cuts each side's plane by all the other sides and bounds the resulting polygons. A side that the
// others cut away entirely ends up with a null winding but stays in the list;
// DropSidesWithoutWinding removes it. False means that no polygon was left or that the brush
// reaches past the world limit.
bool vxBrush::BuildWindings() {
    bounds.Clear();
    for (int i = 0; i < sides.Num(); i++) {
        vxBrushFace* side = sides[i];
        delete side->winding;
        side->winding = ClipBaseWinding(side->plane, sides, i, true);
        if (side->winding) {
            for (int k = 0; k < side->winding->GetNumPoints(); k++) {
                bounds.AddPoint(PointOf((*side->winding)[k]));
            }
        }
    }
    if (!BoundsValid(bounds)) {
        return false;
    }
    hasWindings = true;
    return true;
}

// The brush takes ownership of the sides. The caller's list is emptied even when the result is
// false, so the caller must not delete them.
bool vxBrush::InitFromSides(vxList<vxBrushFace*>& sideList) {
    for (int i = 0; i < sideList.Num(); i++) {
        sides.Append(sideList[i]);
    }
    sideList.Clear();
    return BuildWindings();
}

bool vxBrush::InitFromBounds(const vxBounds& box) {
    for (int a = 0; a < 3; a++) {
        for (int s = -1; s <= 1; s += 2) {
            const float sign = static_cast<float>(s);
            // Planes satisfy normal * p + d = 0 with the brush behind them. A maximum of 16 on x
            // gives normal 1 and d -16; a minimum of -8 gives normal -1 and d -8.
            const float d = s > 0 ? -(sign * box[1][a]) : -(sign * box[0][a]);
            sides.Append(new vxBrushFace(vxPlane(AxisVector(a, sign), d), -1));
        }
    }
    return BuildWindings();
}

// Builds a brush without thickness: the plane, its opposite, and one side for each edge of the
// polygon. The edge sides run along the main axis nearest to the normal, not along the normal
// itself.
bool vxBrush::InitFromWinding(const vxWinding& polygon, const vxPlane& plane) {
    sides.Append(new vxBrushFace(plane, -1));
    sides.Append(new vxBrushFace(-plane, -1));

    const vxVec3 n = plane.Normal();
    int axis;
    // Z must be strictly the largest to be chosen, and x wins a tie with y. A normal of (0.7, 0,
    // 0.7) therefore takes x.
    if (std::fabs(n.z) > std::fabs(n.x) && std::fabs(n.z) > std::fabs(n.y)) {
        axis = 2;
    } else if (std::fabs(n.x) >= std::fabs(n.y)) {
        axis = 0;
    } else {
        axis = 1;
    }
    const vxVec3 axisVec = AxisVector(axis, n[axis] > 0.0f ? 1.0f : -1.0f);

    const int numPoints = polygon.GetNumPoints();
    for (int i = 0; i < numPoints; i++) {
        const vxVec3 p0 = PointOf(polygon[i]);
        const vxVec3 p1 = PointOf(polygon[(i + 1) % numPoints]);
        vxVec3 normal = (p1 - p0).Cross(axisVec);
        // Before normalizing, the length is that of the edge as seen along the axis. An edge under
        // half a unit gives no reliable direction and is left out.
        if (normal.Length() < 0.5f) {
            continue;
        }
        normal.Normalize();
        sides.Append(new vxBrushFace(vxPlane(normal, -(normal * p1)), -1));
    }
    // Besides the two faces, at least two edge sides must have come out.
    if (sides.Num() <= 3) {
        DeleteSides();
        return false;
    }
    // Just the first side gets a polygon, and the bounds are taken from it alone. BoundBrush gets
    // null as there is no source brush to write out on an error.
    sides[0]->winding = polygon.Copy();
    hasWindings = true;
    BoundBrush(nullptr);
    return true;
}

// Turns the sides about the origin first and then shifts them, because the shift is measured along
// the turned normals. Without any change the windings are left as they are and the result is true.
bool vxBrush::ApplyTransform(const vxVec3& origin, const vxMat3& axis) {
    bool moved = false;
    if (axis != mat3Identity) {
        for (int i = 0; i < sides.Num(); i++) {
            const vxVec3 n = sides[i]->plane.Normal();
            vxVec3 turned;
            for (int j = 0; j < 3; j++) {
                turned[j] = n.x * axis[0][j] + n.y * axis[1][j] + n.z * axis[2][j];
            }
            sides[i]->plane.SetNormal(turned);
        }
        moved = true;
    }
    if (origin.x != 0.0f || origin.y != 0.0f || origin.z != 0.0f) {
        for (int i = 0; i < sides.Num(); i++) {
            // A plane at x = 16 has d -16; moved by 8 along x it gets -24, which is x = 24.
            sides[i]->plane.d -= sides[i]->plane.Normal() * origin;
        }
        moved = true;
    }
    return moved ? BuildWindings() : true;
}

// Adds up the pyramids from one corner of the brush to each of its sides, a third of height times
// area each. For a cube of edge 2, the three sides through the corner give 0 and the others 2 * 4
// each: 24 / 3 = 8. The windings must be up to date, and without any the volume is 0.
float vxBrush::ComputeVolume() const {
    const vxWinding* first = nullptr;
    for (int i = 0; i < sides.Num() && !first; i++) {
        if (sides[i]->winding && sides[i]->winding->GetNumPoints() > 0) {
            first = sides[i]->winding;
        }
    }
    if (!first) {
        return 0.0f;
    }
    const vxVec3 corner = PointOf((*first)[0]);
    float volume = 0.0f;
    for (int i = 0; i < sides.Num(); i++) {
        if (sides[i]->winding) {
            volume += -sides[i]->plane.Distance(corner) * sides[i]->winding->GetArea();
        }
    }
    return volume * 0.33333334f;
}

// The index stays put after a removal, since the next side moves into its place. Four planes are
// the fewest that can close off a volume, so with less the result is false.
bool vxBrush::DropSidesWithoutWinding() {
    for (int i = 0; i < sides.Num();) {
        if (!sides[i]->winding) {
            delete sides[i];
            sides.RemoveIndex(i);
        } else {
            i++;
        }
    }
    return sides.Num() >= 4;
}

// A bevel may touch the brush but not cut it. The plane is refused when a side already has it,
// when a point lies more than 0.1 in front of it, or when a whole polygon lies on it.
bool vxBrush::BevelRefused(const vxVec3& normal, float dist) const {
    for (int i = 0; i < sides.Num(); i++) {
        const vxBrushFace* t = sides[i];
        if (std::fabs(-dist - t->plane.d) <= 0.1f && std::fabs(normal.x - t->plane.a) <= 0.001f &&
            std::fabs(normal.y - t->plane.b) <= 0.001f && std::fabs(normal.z - t->plane.c) <= 0.001f) {
            return true;
        }
        // Bevels added earlier have no winding yet, so just the comparison of planes above applies
        // to them.
        if (!t->winding) {
            continue;
        }
        if (t->winding->GetNumPoints() == 0) {
            return true;
        }
        float minD = 0.0f;
        for (int k = 0; k < t->winding->GetNumPoints(); k++) {
            const float d = normal * PointOf((*t->winding)[k]) - dist;
            if (d > 0.1f) {
                return true;
            }
            if (d < minD) {
                minD = d;
            }
        }
        // No point of this side is 0.1 or more behind the plane, so the side lies on it and
        // already does its work.
        if (minD > -0.1f) {
            return true;
        }
    }
    return false;
}

// Adds planes that touch the brush without changing its shape. Expansion moves planes outward, and
// at a sharp edge the moved planes would meet far beyond the reach of the box; the bevels cut that
// tip off. The bounds and windings must be current, and the new sides have no winding until
// BuildWindings runs.
void vxBrush::AddAxialBoxBevels() {
    for (int a = 0; a < 3; a++) {
        for (int s = -1; s <= 1; s += 2) {
            bool found = false;
            for (int i = 0; i < sides.Num() && !found; i++) {
                const float n = sides[i]->plane.Normal()[a];
                found = s > 0 ? n >= 0.9999f : n <= -0.9999f;
            }
            if (found) {
                continue;
            }
            const float sign = static_cast<float>(s);
            const float d = s > 0 ? -(sign * bounds[1][a]) : -(sign * bounds[0][a]);
            vxBrushFace* bevel = new vxBrushFace(vxPlane(AxisVector(a, sign), d), -1);
            bevel->flags = SIDE_BEVEL;
            sides.Append(bevel);
        }
    }
    // A box has all the planes it needs.
    if (sides.Num() == 6) {
        return;
    }
    // The list grows during this loop, but the added bevels have no winding and are passed over.
    for (int i = 0; i < sides.Num(); i++) {
        const vxWinding* w = sides[i]->winding;
        if (!w || w->GetNumPoints() < 1) {
            continue;
        }
        for (int k = 0; k < w->GetNumPoints(); k++) {
            const vxVec3 pk = PointOf((*w)[k]);
            const vxVec3 pk1 = PointOf((*w)[(k + 1) % w->GetNumPoints()]);
            vxVec3 v = pk - pk1;
            if (v.Length() < 0.5f) {
                continue;
            }
            v.Normalize();
            // An edge along an axis yields only axial normals, and those sides are present by now.
            const bool axial = v.x == 1.0f || v.x == -1.0f || v.y == 1.0f || v.y == -1.0f || v.z == 1.0f ||
                               v.z == -1.0f || (v.x == 0.0f && v.y == 0.0f) || (v.x == 0.0f && v.z == 0.0f) ||
                               (v.y == 0.0f && v.z == 0.0f);
            if (axial) {
                continue;
            }
            for (int a = 0; a < 3; a++) {
                for (int s = -1; s <= 1; s += 2) {
                    vxVec3 normal = v.Cross(AxisVector(a, static_cast<float>(s)));
                    // For a unit edge the length is the sine of its angle to the axis, so axes
                    // within 30 degrees of the edge are skipped.
                    if (normal.Length() < 0.5f) {
                        continue;
                    }
                    normal.Normalize();
                    const float dist = normal * pk;
                    // Both signs of an axis are tried, giving opposite normals; the plane with the
                    // brush in front of it is refused here.
                    if (BevelRefused(normal, dist)) {
                        continue;
                    }
                    vxBrushFace* bevel = new vxBrushFace(vxPlane(normal, -dist), -1);
                    bevel->flags = SIDE_BEVEL;
                    sides.Append(bevel);
                }
            }
        }
    }
}

// Grows the brush so that testing the box's origin as a point against it equals testing the box
// against the old brush. The bevels come first because they must be moved along with the other
// sides.
bool vxBrush::ExpandForAxialBox(const vxBounds& box) {
    AddAxialBoxBevels();
    for (int i = 0; i < sides.Num(); i++) {
        vxPlane& p = sides[i]->plane;
        for (int a = 0; a < 3; a++) {
            // Each plane moves out by the box corner that reaches it first. With a box from 0 to
            // 68 in z, a floor's top stays where it is and a ceiling's underside moves down by 68.
            p.d += p[a] * (p[a] > 0.0f ? box[0][a] : box[1][a]);
        }
    }
    if (!BuildWindings()) {
        common->Error("vxBrush::ExpandForAxialBox: brush %d on entity %d imploded", primitiveNum, entityNum);
    }
    return true;
}

// The sides are copied deeply. The copy is on no list, and its flags, testSide and bestSide start
// at zero.
vxBrush* vxBrush::Clone() const {
    vxBrush* b = new vxBrush;
    b->entityNum = entityNum;
    b->primitiveNum = primitiveNum;
    b->contents = contents;
    b->hasWindings = hasWindings;
    b->bounds = bounds;
    for (int i = 0; i < sides.Num(); i++) {
        b->sides.Append(sides[i]->Clone());
    }
    return b;
}

namespace {

void WriteErrorBrush(const vxBrush* source) {
    if (source) {
        vxBrushMapWriter map("error_brush", "_original");
        map.AddBrush(source);
    }
}

}  // namespace

// Takes the bounds from the windings as they stand, without rebuilding them. Where BuildWindings
// returns false, this raises an error, after writing the source brush, if given, to a map for
// inspection.
void vxBrush::BoundBrush(const vxBrush* source) {
    bounds.Clear();
    for (int i = 0; i < sides.Num(); i++) {
        const vxWinding* w = sides[i]->winding;
        for (int k = 0; w && k < w->GetNumPoints(); k++) {
            bounds.AddPoint(PointOf((*w)[k]));
        }
    }
    if (bounds[0].x > bounds[1].x) {
        WriteErrorBrush(source);
        common->Error("vxBrush::BoundBrush: brush %d on entity %d without windings", primitiveNum, entityNum);
    }
    for (int a = 0; a < 3; a++) {
        // Written so that a NaN counts as outside.
        if (!(bounds[0][a] >= -BRUSH_WORLD_LIMIT) || !(bounds[1][a] <= BRUSH_WORLD_LIMIT)) {
            WriteErrorBrush(source);
            common->Error("vxBrush::BoundBrush: brush %d on entity %d is unbounded", primitiveNum, entityNum);
        }
    }
}

// Leaves this brush as it is and gives new brushes that the caller owns; a brush that is not cut
// comes back as a clone on its side. Either output may be null: a cut is then only reported,
// without making pieces.
int vxBrush::SplitByPlane(const vxPlane& plane, int splitPlaneNum, vxBrush** front, vxBrush** back) const {
    if (front) {
        *front = nullptr;
    }
    if (back) {
        *back = nullptr;
    }
    auto wholeToFront = [&]() {
        if (front) {
            *front = Clone();
        }
        return PLANESIDE_FRONT;
    };
    auto wholeToBack = [&]() {
        if (back) {
            *back = Clone();
        }
        return PLANESIDE_BACK;
    };

    // The box settles most of the brushes far from the plane before any point is measured.
    const int boundsSide = bounds.PlaneSide(plane, -0.1f);
    if (boundsSide == PLANESIDE_FRONT) {
        return wholeToFront();
    }
    if (boundsSide == PLANESIDE_BACK) {
        return wholeToBack();
    }

    // Each side's nearest and farthest point, measured once.
    vxList<float> sideMax(16);
    vxList<float> sideMin(16);
    sideMax.SetNum(sides.Num());
    sideMin.SetNum(sides.Num());
    for (int i = 0; i < sides.Num(); i++) {
        // These starts only need to lie beyond the 0.1 limits. A side 50 units behind the plane
        // keeps -10 as its maximum, which still sorts it to the back.
        sideMax[i] = -10.0f;
        sideMin[i] = 10.0f;
    }
    float maxFront = 0.0f;
    float maxBack = 0.0f;
    for (int i = 0; i < sides.Num(); i++) {
        const vxWinding* w = sides[i]->winding;
        if (!w) {
            continue;
        }
        for (int k = 0; k < w->GetNumPoints(); k++) {
            const float d = plane.Distance(PointOf((*w)[k]));
            sideMax[i] = d > sideMax[i] ? d : sideMax[i];
            sideMin[i] = d < sideMin[i] ? d : sideMin[i];
        }
        maxFront = sideMax[i] > maxFront ? sideMax[i] : maxFront;
        maxBack = sideMin[i] < maxBack ? sideMin[i] : maxBack;
    }
    // A brush that reaches less than 0.1 past the plane is not cut, which avoids slivers. This
    // test comes first, so one that is thin on both sides goes to the back.
    if (maxFront < 0.1f) {
        return wholeToBack();
    }
    if (maxBack > -0.1f) {
        return wholeToFront();
    }

    // The cross-section of the brush at the plane closes both pieces. If it is missing, tiny or
    // huge, no sound cut can be made.
    vxWinding* mid = ClipBaseWinding(plane, sides, -1, false);
    bool keepWhole = !mid || mid->IsTiny();
    if (!keepWhole && mid->IsHuge()) {
        common->Warning(
            "brush %d on entity %d is unbounded( %1.2f %1.2f %1.2f )-( %1.2f %1.2f %1.2f )-( %1.2f %1.2f %1.2f )",
            primitiveNum, entityNum, bounds[0].x, bounds[0].y, bounds[0].z, bounds[1].x, bounds[1].y, bounds[1].z,
            bounds[1].x - bounds[0].x, bounds[1].y - bounds[0].y, bounds[1].z - bounds[0].z);
        keepWhole = true;
    }
    if (keepWhole) {
        delete mid;
        // The side the brush reaches further into gets it whole: 3 units in front against 1 behind
        // means front.
        return maxFront > -maxBack ? wholeToFront() : wholeToBack();
    }
    if (!front || !back) {
        delete mid;
        return PLANESIDE_CROSS;
    }

    vxBrush* pieces[2];
    for (vxBrush*& piece : pieces) {
        piece = new vxBrush;
        piece->contents = contents;
        piece->entityNum = entityNum;
        piece->primitiveNum = primitiveNum;
    }
    for (int i = 0; i < sides.Num(); i++) {
        const vxBrushFace* side = sides[i];
        // A side without a polygon does not bound the brush, so neither piece needs it.
        if (!side->winding) {
            continue;
        }
        // Sides clear of the plane by 0.1 go over whole. One reaching from 0.05 to 20 in front is
        // still handed to the face split.
        if (sideMin[i] >= 0.1f) {
            pieces[0]->sides.Append(side->Clone());
        } else if (sideMax[i] <= -0.1f) {
            pieces[1]->sides.Append(side->Clone());
        } else {
            vxBrushFace* frontSide;
            vxBrushFace* backSide;
            side->SplitByPlane(plane, &frontSide, &backSide);
            if (frontSide) {
                pieces[0]->sides.Append(frontSide);
            }
            if (backSide) {
                pieces[1]->sides.Append(backSide);
            }
        }
    }
    // Sides face outward, so the front piece is closed by the reversed plane and the back piece by
    // the plane itself. Opposite planes have numbers that differ in the lowest bit, such as 6 and
    // 7. The back cap takes over the cross-section.
    vxBrushFace* frontCap = new vxBrushFace(-plane, splitPlaneNum ^ 1);
    frontCap->flags = SIDE_FROM_SPLIT;
    frontCap->winding = mid->Reverse();
    pieces[0]->sides.Append(frontCap);
    vxBrushFace* backCap = new vxBrushFace(plane, splitPlaneNum);
    backCap->flags = SIDE_FROM_SPLIT;
    backCap->winding = mid;
    pieces[1]->sides.Append(backCap);

    *front = pieces[0];
    *back = pieces[1];
    for (vxBrush* piece : pieces) {
        piece->hasWindings = true;
    }
    // If a piece turns out empty or unbounded, the brush before the cut is the one written out.
    pieces[0]->BoundBrush(this);
    pieces[1]->BoundBrush(this);
    return PLANESIDE_CROSS;
}

// Cuts the brush by the other's sides in turn. What falls in front of a side is outside the other
// brush and becomes a piece; what is behind goes on to the next side. The remainder behind them
// all is the overlap and is deleted. The other brush needs at least one side.
bool vxBrush::SubtractBrush(const vxBrush* other, vxBrushChain& pieces) const {
    pieces.Clear();
    vxBrush* front = nullptr;
    vxBrush* back = nullptr;
    SplitByPlane(other->sides[0]->plane, other->sides[0]->planeNum, &front, &back);
    for (int i = 1;; i++) {
        if (front) {
            pieces.Append(front);
        }
        if (i >= other->sides.Num()) {
            break;
        }
        // Nothing is left behind this side, so the brushes do not overlap. The pieces are
        // discarded, and the caller keeps using the uncut brush.
        if (!back) {
            pieces.DeleteAll();
            return false;
        }
        vxBrush* inside = back;
        inside->SplitByPlane(other->sides[i]->plane, other->sides[i]->planeNum, &front, &back);
        // The split has made new brushes even where it did not cut, so the old remainder can go.
        delete inside;
    }
    if (!back) {
        pieces.DeleteAll();
        return false;
    }
    delete back;
    return true;
}

// Boxes more than 0.1 apart on an axis cannot touch, which spares the comparison of sides. The
// bounds of both brushes must be current.
bool vxBrush::MergeWith(const vxBrush* other) {
    for (int a = 0; a < 3; a++) {
        if (bounds[0][a] > other->bounds[1][a] + 0.1f || bounds[1][a] < other->bounds[0][a] - 0.1f) {
            return false;
        }
    }
    return MergeAdjacent(other);
}

namespace {

// Every point of the other brush's sides off the shared pair lies at most 0.1 in front of the
// brush's sides off that pair.
bool StaysConvex(const vxBrush* a, const vxBrush* b, int shared) {
    for (int i = 0; i < a->GetNumSides(); i++) {
        const vxBrushFace* f = a->GetSide(i);
        // The shared planes vanish in a merge, so they do not limit the result.
        if (f->planeNum == shared || f->planeNum == (shared ^ 1)) {
            continue;
        }
        for (int j = 0; j < b->GetNumSides(); j++) {
            const vxBrushFace* g = b->GetSide(j);
            if (g->planeNum == shared || g->planeNum == (shared ^ 1) || !g->winding) {
                continue;
            }
            for (int k = 0; k < g->winding->GetNumPoints(); k++) {
                if (f->plane.Distance(PointOf((*g->winding)[k])) > 0.1f) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

// Joins the other brush into this one when they meet on exactly one pair of opposite planes and
// the union is convex. Sides are matched by plane number, so both brushes must be numbered from
// the same table. The other brush is not changed, and all tests come before the first change, so
// on false this one is not either.
bool vxBrush::MergeAdjacent(const vxBrush* other) {
    int shared = 0;
    int sharedSide = -1;
    for (int i = 0; i < sides.Num(); i++) {
        for (int j = 0; j < other->sides.Num(); j++) {
            if (other->sides[j]->planeNum != (sides[i]->planeNum ^ 1)) {
                continue;
            }
            if (sharedSide >= 0) {
                return false;  // touching on more than one plane
            }
            sharedSide = i;
            shared = sides[i]->planeNum;
            break;
        }
    }
    if (sharedSide < 0) {
        return false;
    }
    // Both directions are needed: each brush must stay behind the sides of the other.
    if (!StaysConvex(this, other, shared) || !StaysConvex(other, this, shared)) {
        return false;
    }
    for (int j = 0; j < other->sides.Num(); j++) {
        const vxBrushFace* g = other->sides[j];
        int same = -1;
        for (int i = 0; i < sides.Num() && same < 0; i++) {
            // The opposite number also counts as a match, which keeps the other brush's shared
            // side from being added.
            if (sides[i]->planeNum == g->planeNum || sides[i]->planeNum == (g->planeNum ^ 1)) {
                same = i;
            }
        }
        if (same >= 0) {
            // A flag survives only if both of the joined sides carry it.
            sides[same]->flags &= g->flags;
        } else {
            sides.Append(g->Clone());
        }
    }
    for (int i = 0; i < sides.Num();) {
        bool facesOther = false;
        for (int j = 0; j < other->sides.Num() && !facesOther; j++) {
            // Drops the shared side, which would otherwise cut the merged brush in two.
            facesOther = (sides[i]->planeNum ^ 1) == other->sides[j]->planeNum;
        }
        if (facesOther) {
            delete sides[i];
            sides.RemoveIndex(i);
        } else {
            i++;
        }
    }
    contents |= other->contents;
    // The old polygons end at the dropped plane and must be cut anew. BoundBrush then raises an
    // error if the result is empty or unbounded.
    BuildWindings();
    BoundBrush(nullptr);
    return true;
}
