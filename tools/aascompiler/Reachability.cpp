// The reachability builder: marks the areas a walker can be in, links neighbours that share a
// face through water or a floor edge, tries every pair of walkable areas for steps, barriers,
// water jumps and drops, and adds fly links when the type flies.
#include "tools/aascompiler/Reachability.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "game/ai/AASFileLocal.h"

namespace {

// An area flag that no stage sets; an area carrying it counts as walkable.
const int AREA_WALKABLE_MARK = 0x0008;

// Entries the drop's landing trace records.
const int MAX_LANDING_AREAS = 10;
// More than the 0.2 an edge may lie off another it meets, and the rounding far from the origin.
const float EDGE_MATCH_MARGIN = 1.0f;

// Face and edge index entries carry a direction in their sign, so the sign has to come off before
// the number can be used to fetch a face or an edge.
int AbsNum(int n) { return n < 0 ? -n : n; }

// Whole travel time units, truncated, within the file's 16 bits.
int TravelTimeOf(float time) {
    // The clamp is what lets AddReachability narrow the result to an unsigned short without
    // wrapping: 70000 becomes 65535 and -3 becomes 0.
    const int t = vxMath::FloatToIntSat(time);
    return t < 0 ? 0 : (t > 65535 ? 65535 : t);
}

// The walkable areas by the cells of an x-y grid that their bounds, widened by 2, cover: the
// pair step's overlap test can pass only for areas that share a cell with the source's bounds.
// Areas whose bounds are not finite or inside out are everybody's candidates, left to the test.
class vxAreaCells {
public:
    // Takes two passes, since the grid's origin and cell size depend on all the areas: the first
    // collects the extents, the second files each area under the cells it covers. It selects by
    // AREA_REACHABLE_WALK, so MarkReachableAreas has to run before it.
    void Build(const vxList<vxAASArea>& areas) {
        world.Clear();
        everywhere.clear();
        std::vector<int> walkable;
        double extent = 0.0;
        for (int i = 1; i < areas.Num(); i++) {
            if (!(areas[i].flags & AREA_REACHABLE_WALK)) {
                continue;
            }
            const vxBounds& b = areas[i].bounds;
            if (!Ordered(b)) {
                everywhere.push_back(i);
                continue;
            }
            walkable.push_back(i);
            world.AddBounds(Widened(b));
            // Sums width plus depth, so dividing by twice the number of areas gives a mean side.
            // Areas of 100 by 60 and 40 by 40 add up to 240, and 240 / 4 gives cells of 60.
            extent += (static_cast<double>(b[1].x) - b[0].x) + (static_cast<double>(b[1].y) - b[0].y);
        }
        cellsX = cellsY = 1;
        size = 1.0;
        if (!walkable.empty()) {
            // Cells about an area across, at most 256 a side.
            const double worldX = static_cast<double>(world[1].x) - world[0].x;
            const double worldY = static_cast<double>(world[1].y) - world[0].y;
            size = std::max(extent / (2.0 * walkable.size()), std::max(worldX, worldY) / 256.0);
            // Keeps the size above zero when every area is flat in x and y, because Cell and the
            // two counts below divide by it.
            size = std::max(size, 1.0);
            cellsX = std::min(256, static_cast<int>(worldX / size) + 1);
            cellsY = std::min(256, static_cast<int>(worldY / size) + 1);
        }
        cells.assign(static_cast<size_t>(cellsX) * cellsY, std::vector<int>());
        // An area goes into every cell its widened bounds touch. Cell never decreases as its
        // coordinate grows, so two ranges that overlap are sure to share at least one cell and the
        // lookup can't miss a pair.
        for (int i : walkable) {
            int x0, y0, x1, y1;
            Range(Widened(areas[i].bounds), x0, y0, x1, y1);
            for (int y = y0; y <= y1; y++) {
                for (int x = x0; x <= x1; x++) {
                    cells[static_cast<size_t>(y) * cellsX + x].push_back(i);
                }
            }
        }
        // Build resets the marks to 0 and Candidates raises the stamp before using it, so a fresh
        // entry never looks already seen.
        seen.assign(areas.Num(), 0);
        stamp = 0;
    }

    // The walkable areas that may overlap the bounds, in area order.
    void Candidates(const vxBounds& bounds, std::vector<int>& out) {
        out.clear();
        // A new stamp voids the marks of the previous query at once, without clearing the whole
        // array for each source area. An area that spans several cells is then added just once.
        stamp++;
        auto add = [&](int areaNum) {
            if (seen[areaNum] != stamp) {
                seen[areaNum] = stamp;
                out.push_back(areaNum);
            }
        };
        for (int areaNum : everywhere) {
            add(areaNum);
        }
        // Starts from the whole grid, which stays in force when the source's own bounds can't be
        // turned into a cell range.
        int x0 = 0, y0 = 0, x1 = cellsX - 1, y1 = cellsY - 1;
        if (Ordered(bounds)) {
            Range(bounds, x0, y0, x1, y1);
        }
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                for (int areaNum : cells[static_cast<size_t>(y) * cellsX + x]) {
                    add(areaNum);
                }
            }
        }
        // Cells are visited row by row and the everywhere list comes first, so the numbers arrive
        // out of order. The order matters: it decides the order in which links are put on the
        // source area's list.
        std::sort(out.begin(), out.end());
    }

private:
    static bool Finite(const vxBounds& b) {
        for (int k = 0; k < 2; k++) {
            if (!std::isfinite(b[k].x) || !std::isfinite(b[k].y)) {
                return false;
            }
        }
        return true;
    }
    // Finite, and not turned inside out once widened.
    static bool Ordered(const vxBounds& b) {
        // Looks at x and y alone, because the grid is flat and height plays no part in choosing a
        // cell.
        const vxBounds w = Widened(b);
        return Finite(b) && w[0].x <= w[1].x && w[0].y <= w[1].y;
    }
    static vxBounds Widened(const vxBounds& b) { return vxBounds(b[0] - vxVec3(2, 2, 0), b[1] + vxVec3(2, 2, 0)); }
    // Clamps while the value is still a double, so a far-off coordinate can't overflow the cast.
    // With an origin of -100 and a size of 50, 30 falls in cell floor(2.6) = 2; anything outside
    // the world lands in a border cell.
    int Cell(double v, double origin, int count) const {
        const double c = std::floor((v - origin) / size);
        return c < 0.0 ? 0 : (c >= count - 1 ? count - 1 : static_cast<int>(c));
    }
    void Range(const vxBounds& b, int& x0, int& y0, int& x1, int& y1) const {
        x0 = Cell(b[0].x, world[0].x, cellsX);
        x1 = Cell(b[1].x, world[0].x, cellsX);
        y0 = Cell(b[0].y, world[0].y, cellsY);
        y1 = Cell(b[1].y, world[0].y, cellsY);
    }

    vxBounds world;
    double size = 1.0;
    int cellsX = 1;
    int cellsY = 1;
    // Row by row: cell (x, y) is at y * cellsX + x.
    std::vector<std::vector<int>> cells;
    std::vector<int> everywhere;
    std::vector<int> seen;
    int stamp = 0;
};

}  // namespace

bool vxAASReachabilityBuilder::MakeReachabilities(const vxMapFile* map, vxAASFileLocal* file) {
    mapFile = map;
    navFile = file;
    numReachabilities = 0;
    common->Printf("[Reachability]\n");

    // AddReachability only adds to the areas' lists, so links left from an earlier run would stay
    // beside the new ones.
    navFile->DeleteReachabilities();
    MarkReachableAreas();

    const vxAASSettings& settings = navFile->GetSettings();
    vxList<vxAASArea>& areas = navFile->Areas();
    const int numAreas = areas.Num();
    for (int i = 1; i < numAreas; i++) {
        if (!(areas[i].flags & AREA_REACHABLE_WALK)) {
            continue;
        }
        // Swim links go before the shared-edge walks. AddSwimReachabilities skips a neighbour that
        // already has a link of any kind, while AddSharedEdgeWalks makes no such test, so the
        // other order would lose swim links between water areas that also share a floor edge.
        if (settings.allowSwimReachabilities) {
            AddSwimReachabilities(i);
        }
        AddSharedEdgeWalks(i);
    }

    // Every ordered pair of walkable areas not linked yet, in area order; a pair made now is
    // never tried again in the same row, so the row's marks stay true while it runs. Only the
    // areas whose widened extents can overlap the row's area are looked at.
    vxAreaCells cells;
    cells.Build(areas);
    std::vector<int> candidates;
    // Each row marks its targets with its own area number, so nothing is cleared between rows.
    // Rows start at 1, which leaves 0 free to mean unmarked.
    reachedFrom.assign(numAreas, 0);
    int lastPercent = -1;
    for (int i = 1; i < numAreas; i++) {
        if (!(areas[i].flags & AREA_REACHABLE_WALK)) {
            continue;
        }
        for (const vxAASReachability* reach = areas[i].reach; reach; reach = reach->next) {
            reachedFrom[reach->toAreaNum] = i;
        }
        cells.Candidates(areas[i].bounds, candidates);
        for (int j : candidates) {
            // The mark covers one direction only: a link from i to j doesn't stop j from being
            // tried against i in its own row.
            if (j == i || reachedFrom[j] == i) {
                continue;
            }
            AddGroundReachability(i, j);
        }
        const int percent = static_cast<int>(static_cast<int64_t>(i) * 100 / numAreas);
        if (percent > lastPercent) {
            common->Printf("\r%6d%%", percent);
            lastPercent = percent;
        }
    }
    reachedFrom.clear();

    // Fly links come after all ground and water links and fill in just the neighbours that have
    // none, so a walk or swim link takes precedence over flying. This loop covers areas without
    // the walk flag too.
    if (settings.allowFlyReachabilities) {
        for (int i = 1; i < numAreas; i++) {
            AddFlyReachabilities(i);
        }
    }
    // AddReachability maintains the forward lists alone, so this waits until the last link has
    // been added.
    navFile->LinkReversedReachability();
    common->Printf("\r%6d reachabilities\n", numReachabilities);
    return true;
}

void vxAASReachabilityBuilder::MarkReachableAreas() {
    const bool fly = navFile->GetSettings().allowFlyReachabilities;
    vxList<vxAASArea>& areas = navFile->Areas();
    for (int i = 1; i < areas.Num(); i++) {
        vxAASArea& area = areas[i];
        // Water counts even without a floor. The swim step and the pair step both skip areas
        // without the walk flag, so deep water would otherwise get no links from them.
        if ((area.flags & (AREA_FLOOR | AREA_WALKABLE_MARK)) || (area.contents & AREACONTENTS_WATER)) {
            area.flags |= AREA_REACHABLE_WALK;
        }
        if (fly) {
            area.flags |= AREA_REACHABLE_FLY;
        }
    }
    // Every real area, whatever its flags.
    common->Printf("%6d reachable areas\n", areas.Num() > 1 ? areas.Num() - 1 : 0);
}

// Checks one direction and accepts any travel type. It walks the source's list, so the cost grows
// with the links that area already has.
bool vxAASReachabilityBuilder::HasReachability(int fromAreaNum, int toAreaNum) const {
    for (const vxAASReachability* reach = navFile->GetArea(fromAreaNum).reach; reach; reach = reach->next) {
        if (reach->toAreaNum == toAreaNum) {
            return true;
        }
    }
    return false;
}

// The sign tells which side of the face the asking area is on: a positive number means it is
// areas[0], so the far side is areas[1]. Callers take a result of 0 to mean that there is no area
// to link to.
int vxAASReachabilityBuilder::FarArea(int signedFaceNum) const {
    const vxAASFace& face = navFile->GetFace(AbsNum(signedFaceNum));
    return signedFaceNum > 0 ? face.areas[1] : face.areas[0];
}

vxVec3 vxAASReachabilityBuilder::NormalOutOf(int signedFaceNum) const {
    // A positive number: the plane faces into the area.
    const vxVec3 normal = navFile->GetPlane(navFile->GetFace(AbsNum(signedFaceNum)).planeNum).Normal();
    return signedFaceNum > 0 ? -normal : normal;
}

// Callers pass the edge without its sign, or 0 when no edge is involved, and a time that fits 16
// bits. The area's list holds the new record from here on.
void vxAASReachabilityBuilder::AddReachability(int travelType, int fromAreaNum, int toAreaNum, const vxVec3& start,
                                               const vxVec3& end, int edgeNum, int travelTime) {
    vxAASReachability* reach = new vxAASReachability;
    reach->travelType = travelType;
    reach->toAreaNum = static_cast<short>(toAreaNum);
    reach->fromAreaNum = static_cast<short>(fromAreaNum);
    reach->start = start;
    reach->end = end;
    reach->edgeNum = edgeNum;
    reach->travelTime = static_cast<unsigned short>(travelTime);
    vxAASArea& from = navFile->Areas()[fromAreaNum];
    // New links go to the head, so an area's list runs from the newest to the oldest.
    reach->next = from.reach;
    from.reach = reach;
    numReachabilities++;
}

void vxAASReachabilityBuilder::AddFaceCrossing(int fromAreaNum, int signedFaceNum, int travelType) {
    const int toAreaNum = FarArea(signedFaceNum);
    const vxVec3 start = navFile->FaceCenter(AbsNum(signedFaceNum));
    // Ends half a unit past the face, so that the end point lies on the neighbour's side rather
    // than on the boundary itself.
    const vxVec3 end = start + 0.5f * NormalOutOf(signedFaceNum);
    AddReachability(travelType, fromAreaNum, toAreaNum, start, end, 0, 1);
}

void vxAASReachabilityBuilder::AddFlyReachabilities(int areaNum) {
    const vxAASArea& area = navFile->GetArea(areaNum);
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = navFile->GetFaceIndex(area.firstFace + i);
        const int toAreaNum = FarArea(faceNum);
        // Where several faces lead to the same neighbour, the first one's link makes this test
        // fail for the rest, so the pair gets a single fly link through the first face.
        if (toAreaNum != 0 && !HasReachability(areaNum, toAreaNum)) {
            AddFaceCrossing(areaNum, faceNum, TRAVEL_FLY);
        }
    }
}

void vxAASReachabilityBuilder::AddSwimReachabilities(int areaNum) {
    const vxAASArea& area = navFile->GetArea(areaNum);
    if (!(area.contents & AREACONTENTS_WATER)) {
        return;
    }
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = navFile->GetFaceIndex(area.firstFace + i);
        const int toAreaNum = FarArea(faceNum);
        if (toAreaNum != 0 && (navFile->GetArea(toAreaNum).contents & AREACONTENTS_WATER) &&
            !HasReachability(areaNum, toAreaNum)) {
            AddFaceCrossing(areaNum, faceNum, TRAVEL_SWIM);
        }
    }
}

// For each face between two floor areas, looks for an edge that a floor face of one has in common
// with a floor face of the other, and links them there as a plain walk. Such a pair then carries a
// mark in MakeReachabilities and skips the costlier edge matching.
void vxAASReachabilityBuilder::AddSharedEdgeWalks(int areaNum) {
    const vxAASArea& area = navFile->GetArea(areaNum);
    if (!(area.flags & AREA_FLOOR)) {
        return;
    }
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = navFile->GetFaceIndex(area.firstFace + i);
        const int toAreaNum = FarArea(faceNum);
        const vxAASArea& to = navFile->GetArea(toAreaNum);
        // Area 0 is fetched above before this test turns it away, so entry 0 of the area list has
        // to exist.
        if (toAreaNum == 0 || !(to.flags & AREA_FLOOR)) {
            continue;
        }
        // 0 means none found yet, and every loop below stops as soon as it changes: the first
        // common edge is used, not the longest.
        int shared = 0;
        for (int fa = 0; fa < area.numFaces && !shared; fa++) {
            const vxAASFace& floorA = navFile->GetFace(AbsNum(navFile->GetFaceIndex(area.firstFace + fa)));
            if (!(floorA.flags & FACE_FLOOR)) {
                continue;
            }
            for (int fb = 0; fb < to.numFaces && !shared; fb++) {
                const vxAASFace& floorB = navFile->GetFace(AbsNum(navFile->GetFaceIndex(to.firstFace + fb)));
                if (!(floorB.flags & FACE_FLOOR)) {
                    continue;
                }
                for (int ea = 0; ea < floorA.numEdges && !shared; ea++) {
                    const int edgeA = AbsNum(navFile->GetEdgeIndex(floorA.firstEdge + ea));
                    for (int eb = 0; eb < floorB.numEdges; eb++) {
                        // Compared without signs, because two floors may run along the same edge
                        // in opposite directions.
                        if (edgeA == AbsNum(navFile->GetEdgeIndex(floorB.firstEdge + eb))) {
                            shared = edgeA;
                            break;
                        }
                    }
                }
            }
        }
        if (shared) {
            const vxVec3 start = navFile->EdgeCenter(shared);
            // Steps out through the face between the areas, not off the floor, so the end point
            // moves into the neighbour.
            const vxVec3 end = start + 0.5f * NormalOutOf(faceNum);
            AddReachability(TRAVEL_WALK, areaNum, toAreaNum, start, end, shared, 1);
        }
    }
}

// isFloor also tells AddGroundReachability which of its two candidates the face's edges feed. A
// face without edges returns before setting it, so the caller has to give it a value first.
bool vxAASReachabilityBuilder::IsGroundSearchFace(int fromAreaNum, int signedFaceNum, bool& isFloor) const {
    const vxAASFace& face = navFile->GetFace(AbsNum(signedFaceNum));
    if (face.numEdges <= 0) {
        return false;
    }
    isFloor = (face.flags & FACE_FLOOR) != 0;
    if (isFloor) {
        return true;
    }
    // The water's surface above the source: a face whose outward side looks up.
    const vxAASSettings& settings = navFile->GetSettings();
    return (navFile->GetArea(fromAreaNum).contents & AREACONTENTS_WATER) &&
           NormalOutOf(signedFaceNum) * settings.invGravityDir >= settings.minFloorCos;
}

// Compares one edge of the source with every floor edge of the target and keeps the best crossing
// in the candidate. The candidate carries over between calls, so after all edges of all faces it
// holds the best for the whole pair.
void vxAASReachabilityBuilder::MatchEdges(int signedFaceNum, int edgeIndexNum, int toAreaNum,
                                          Candidate& candidate) const {
    const vxVec3& up = navFile->GetSettings().invGravityDir;
    const vxAASFace& face = navFile->GetFace(AbsNum(signedFaceNum));
    const bool isFloor = (face.flags & FACE_FLOOR) != 0;
    const int edgeNum = navFile->GetEdgeIndex(face.firstEdge + edgeIndexNum);
    const vxAASEdge& edge = navFile->GetEdge(AbsNum(edgeNum));
    // A negative edge number means the face walks the edge from its second vertex to its first.
    const vxVec3& walkStart = navFile->GetVertex(edge.vertexNum[edgeNum < 0 ? 1 : 0]);
    const vxVec3& walkEnd = navFile->GetVertex(edge.vertexNum[edgeNum < 0 ? 0 : 1]);
    // Walked so that the edge's normal points out of the source's floor.
    const bool along = !isFloor && signedFaceNum > 0;
    const vxVec3 edgeStart = along ? walkStart : walkEnd;
    const vxVec3 edgeEnd = along ? walkEnd : walkStart;
    // A matching edge lies within 0.2 of this one across it and overlaps it along it: under an
    // upright gravity, an area whose box stays a unit clear of the edge's box across the ground
    // has none.
    const vxAASArea& to = navFile->GetArea(toAreaNum);
    for (int axis = 0; axis < 2 && up.x == 0.0f && up.y == 0.0f; axis++) {
        const float lo = std::min(edgeStart[axis], edgeEnd[axis]) - EDGE_MATCH_MARGIN;
        const float hi = std::max(edgeStart[axis], edgeEnd[axis]) + EDGE_MATCH_MARGIN;
        if (to.bounds[0][axis] > hi || to.bounds[1][axis] < lo) {
            return;
        }
    }
    // Crossing with up keeps the normal level even on a sloping edge. With up at (0, 0, 1), an
    // edge walked along +x gives (0, -1, 0), the right-hand side of the walk; swapping the ends
    // would turn it back into the source.
    vxVec3 normal = (edgeEnd - edgeStart).Cross(up);
    if (normal.LengthSqr() <= 0.0f) {
        return;  // an upright or empty edge has no side to step over
    }
    normal.Normalize();
    // The normal and this distance describe an upright plane through the edge. Target edges are
    // measured against it, so their height doesn't affect whether they line up.
    const float planeDist = normal * edgeStart;
    const vxVec3 edgeDir = up.Cross(normal);
    const float alongSqr = edgeDir.LengthSqr();
    if (alongSqr <= 0.0f) {
        return;
    }

    for (int fb = 0; fb < to.numFaces; fb++) {
        const vxAASFace& floor = navFile->GetFace(AbsNum(navFile->GetFaceIndex(to.firstFace + fb)));
        if (!(floor.flags & FACE_FLOOR) || floor.numEdges <= 0) {
            continue;
        }
        for (int eb = 0; eb < floor.numEdges; eb++) {
            const vxAASEdge& other = navFile->GetEdge(AbsNum(navFile->GetEdgeIndex(floor.firstEdge + eb)));
            vxVec3 q1 = navFile->GetVertex(other.vertexNum[0]);
            vxVec3 q2 = navFile->GetVertex(other.vertexNum[1]);
            // Both ends have to be close to the plane; one end alone would let through edges that
            // merely cross it at an angle.
            if (std::fabs(normal * q1 - planeDist) > 0.2f || std::fabs(normal * q2 - planeDist) > 0.2f) {
                continue;
            }
            vxVec3 p1 = edgeStart;
            vxVec3 p2 = edgeEnd;
            float t1 = (p1 * edgeDir) / alongSqr;
            float t2 = (p2 * edgeDir) / alongSqr;
            float s1 = (q1 * edgeDir) / alongSqr;
            float s2 = (q2 * edgeDir) / alongSqr;
            // Puts both edges in rising order along the common direction, so the overlap tests
            // hold whichever way each floor winds its edge.
            if (t2 < t1) {
                std::swap(p1, p2);
                std::swap(t1, t2);
            }
            if (s2 < s1) {
                std::swap(q1, q2);
                std::swap(s1, s2);
            }
            // Strict on both sides, so edges that only touch at a corner are no match: spans 0 to
            // 64 and 64 to 128 fail on 64 < 64.
            if (!(s1 < t2 && t1 < s2)) {
                continue;
            }
            // The heights of the two edges above a point along them.
            auto zOfQ = [&](float t) { return s2 > s1 ? q1.z + (t - s1) * (q2.z - q1.z) / (s2 - s1) : q1.z; };
            auto zOfP = [&](float s) { return t2 > t1 ? p1.z + (s - t1) * (p2.z - p1.z) / (t2 - t1) : p1.z; };
            vxVec3 ps, qs, pe, qe;
            // True when the edges' starts lie less than 0.5 apart and their ends do too, as with 0
            // to 64 against 0.3 to 63.8. The vertices then serve as they are, with no clipping.
            if (!(t1 - 0.5f >= s1 || t2 + 0.5f <= s2 || s1 - 0.5f >= t1 || s2 + 0.5f <= t2)) {
                ps = p1;
                qs = q1;
                pe = p2;
                qe = q2;
            } else {
                // Otherwise both edges are cut to their common stretch, and the missing point is
                // interpolated on the other edge. For p from 0 to 64 and q from 32 to 96, the
                // start is q1 with p's height at 32, and the end is p2 with q's height at 64.
                if (std::fabs(t1 - s1) < 0.1f) {
                    ps = p1;
                    qs = q1;
                } else if (s1 <= t1) {
                    ps = p1;
                    qs = vxVec3(p1.x, p1.y, zOfQ(t1));
                } else {
                    qs = q1;
                    ps = vxVec3(q1.x, q1.y, zOfP(s1));
                }
                if (std::fabs(t2 - s2) < 0.1f) {
                    pe = p2;
                    qe = q2;
                } else if (s2 <= t2) {
                    qe = q2;
                    pe = vxVec3(q2.x, q2.y, zOfP(s2));
                } else {
                    pe = p2;
                    qe = vxVec3(p2.x, p2.y, zOfQ(t2));
                }
            }
            // Rise from the source to the target at each end of the common stretch; negative where
            // the target is lower.
            const float hs = qs.z - ps.z;
            const float he = qe.z - pe.z;
            float height;
            vxVec3 start, end;
            // With nearly equal rises the link crosses in the middle. Otherwise it takes the end
            // with the smaller signed rise: 4 wins over 20 on a climb, but -40 wins over -10 on a
            // descent, which is the deeper end.
            if (std::fabs(hs - he) < 1.0f) {
                start = (ps + pe) * 0.5f;
                end = (qs + qe) * 0.5f;
                height = hs;
            } else if (hs < he) {
                start = ps;
                end = qs;
                height = hs;
            } else {
                start = pe;
                end = qe;
                height = he;
            }
            const float length = (qe - qs).Length();
            // A lower rise wins outright, and one less than a unit higher wins if its stretch is
            // longer. Against a best of 10 with length 8, a rise of 10.6 with length 32 takes
            // over, while 11.2 doesn't at any length.
            if (height < candidate.height || (height < candidate.height + 1.0f && length > candidate.length)) {
                candidate.found = true;
                candidate.height = height;
                candidate.length = length;
                candidate.start = start;
                candidate.end = end;
                candidate.normal = normal;
                // Only a floor edge is recorded, still with its sign; DecideGround removes that
                // before storing it.
                if (isFloor) {
                    candidate.edgeNum = edgeNum;
                }
            }
        }
    }
}

bool vxAASReachabilityBuilder::AddGroundReachability(int fromAreaNum, int toAreaNum) {
    const vxAASArea& from = navFile->GetArea(fromAreaNum);
    const vxAASArea& to = navFile->GetArea(toAreaNum);
    if (!((from.flags & AREA_FLOOR) || (from.contents & AREACONTENTS_WATER)) ||
        !((to.flags & AREA_FLOOR) || (to.contents & AREACONTENTS_WATER))) {
        return false;
    }
    // This margin of 2 is the same as in vxAreaCells::Widened. If it grows here alone, the grid
    // stops offering pairs that this test would accept, and their links go missing without any
    // message.
    for (int axis = 0; axis < 2; axis++) {
        if (to.bounds[1][axis] + 2.0f < from.bounds[0][axis] || from.bounds[1][axis] < to.bounds[0][axis] - 2.0f) {
            return false;
        }
    }
    if (from.numFaces <= 0) {
        return false;
    }

    // Kept apart because their rises start from different levels, the source's floor and its water
    // surface, and DecideGround weighs one against the other.
    Candidate floor, water;
    for (int i = 0; i < from.numFaces; i++) {
        const int faceNum = navFile->GetFaceIndex(from.firstFace + i);
        bool isFloor = false;
        if (!IsGroundSearchFace(fromAreaNum, faceNum, isFloor)) {
            continue;
        }
        const int numEdges = navFile->GetFace(AbsNum(faceNum)).numEdges;
        for (int e = 0; e < numEdges; e++) {
            MatchEdges(faceNum, e, toAreaNum, isFloor ? floor : water);
        }
    }
    return DecideGround(fromAreaNum, toAreaNum, floor, water);
}

// Makes at most one link, from the first rule that fits: step up, water jump, barrier jump, step
// down, then drop. The order matters, since a pair can satisfy several of them.
bool vxAASReachabilityBuilder::DecideGround(int fromAreaNum, int toAreaNum, const Candidate& floor,
                                            const Candidate& water) {
    const vxAASSettings& settings = navFile->GetSettings();
    const vxAASArea& from = navFile->GetArea(fromAreaNum);
    const vxAASArea& to = navFile->GetArea(toAreaNum);
    const bool crouch = ((from.flags | to.flags) & AREA_CROUCH) != 0;
    const int edgeNum = AbsNum(floor.edgeNum);

    if (floor.found && floor.height >= 0.0f && floor.height < settings.maxStepHeight) {
        AddReachability(TRAVEL_WALK, fromAreaNum, toAreaNum, floor.start + 0.1f * floor.normal,
                        floor.end + 0.5f * floor.normal, edgeNum,
                        (to.flags & AREA_CROUCH) ? settings.tt_startCrouching : 0);
        return true;
    }
    // There is no lower limit on the water's rise, so a target floor below the surface passes too,
    // ahead of the step down and drop rules. A crouch area on either side skips the jump but can
    // still reach those later rules.
    if (water.found && (from.flags & AREA_LIQUID) && water.height < settings.maxWaterJumpHeight + 24.0f) {
        if (!crouch) {
            AddReachability(TRAVEL_WATERJUMP, fromAreaNum, toAreaNum, water.start, water.end + 15.0f * water.normal,
                            floor.found ? edgeNum : 0, settings.tt_waterJump);
            return true;
        }
    }
    if (!floor.found) {
        return false;
    }
    const float h = floor.height;
    // Both rises end at the target, so their difference is about the depth of the water at the
    // edge. With h at 40, a water rise of 30 leaves 10 and passes, while 20 leaves 20 and refuses
    // the jump.
    if (h > 0.0f && h < settings.maxBarrierHeight && (!water.found || h - water.height < 16.0f) && !crouch) {
        AddReachability(TRAVEL_BARRIERJUMP, fromAreaNum, toAreaNum, floor.start + 0.1f * floor.normal,
                        floor.end + 0.5f * floor.normal, edgeNum, settings.tt_barrierJump);
        return true;
    }
    // What is left here is too high or was refused a jump; from this point on h is negative.
    if (h >= 0.0f) {
        return false;
    }
    if (h > -settings.maxStepHeight) {
        AddReachability(TRAVEL_WALK, fromAreaNum, toAreaNum, floor.start + 0.1f * floor.normal,
                        floor.end + 0.5f * floor.normal, edgeNum, 1);
        return true;
    }
    // A maxFallHeight of 0 means no limit here; a drop exactly equal to the limit is refused.
    if (settings.maxFallHeight != 0.0f && std::fabs(h) >= settings.maxFallHeight) {
        return false;
    }
    if (!LandingIsClear(toAreaNum, floor)) {
        return false;
    }
    // The fall adds 50 times the height over gravity: 200 units under a gravity of 1000 add 10 to
    // the cost of walking off.
    AddReachability(TRAVEL_WALKOFFLEDGE, fromAreaNum, toAreaNum, floor.start, floor.end + 2.0f * floor.normal, edgeNum,
                    TravelTimeOf(std::fabs(h) * 50.0f / settings.gravityValue + settings.tt_startWalkOffLedge));
    return true;
}

// Traces straight down from the height of the source's edge, 2 units beyond it, to 4 units above
// the landing point. The trace has to run its full length and end in the target, so a ledge or
// another area in between rules the drop out.
bool vxAASReachabilityBuilder::LandingIsClear(int toAreaNum, const Candidate& floor) const {
    const vxVec3 beyond = floor.end + 2.0f * floor.normal;
    const vxVec3 start(beyond.x, beyond.y, floor.start.z);
    const vxVec3 end = beyond + vxVec3(0, 0, 4);
    int passed[MAX_LANDING_AREAS];
    vxAASTrace trace;
    trace.maxAreas = MAX_LANDING_AREAS;
    trace.areas = passed;
    navFile->Trace(trace, start, end);
    if (trace.lastAreaNum == 0 || trace.fraction < 1.0f || trace.lastAreaNum != toAreaNum) {
        return false;
    }
    // The second limit keeps the read inside the array whatever count the trace reports. One
    // cluster portal area among those recorded is enough to refuse the drop.
    for (int i = 0; i < trace.numAreas && i < MAX_LANDING_AREAS; i++) {
        if (navFile->GetArea(passed[i]).contents & AREACONTENTS_CLUSTERPORTAL) {
            return false;
        }
    }
    return true;
}

// Works from the source alone: it traces down from the middle of each floor edge and links to
// whatever area the trace ends in. Unlike MatchEdges, it needs no edge of the landing area to line
// up with the ledge.
void vxAASReachabilityBuilder::AddLedgeDropReachabilities(int areaNum) {
    const vxAASSettings& settings = navFile->GetSettings();
    const vxAASArea& area = navFile->GetArea(areaNum);
    if (!(area.flags & AREA_FLOOR) || (area.contents & AREACONTENTS_WATER)) {
        return;
    }
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = navFile->GetFaceIndex(area.firstFace + i);
        const vxAASFace& face = navFile->GetFace(AbsNum(faceNum));
        if (!(face.flags & FACE_FLOOR)) {
            continue;
        }
        const vxVec3 floorNormal = -NormalOutOf(faceNum);
        for (int e = 0; e < face.numEdges; e++) {
            const int edgeNum = navFile->GetEdgeIndex(face.firstEdge + e);
            const vxAASEdge& edge = navFile->GetEdge(AbsNum(edgeNum));
            const vxVec3& start = navFile->GetVertex(edge.vertexNum[edgeNum < 0 ? 1 : 0]);
            const vxVec3& end = navFile->GetVertex(edge.vertexNum[edgeNum < 0 ? 0 : 1]);
            const vxVec3 mid = (start + end) * 0.5f;
            // Points away from the floor on the same side as the normal in MatchEdges: with the
            // floor facing (0, 0, 1), an edge along +x gives (0, 1, 0).
            vxVec3 out = floorNormal.Cross(end - start);
            if (out.LengthSqr() <= 0.0f) {
                continue;
            }
            out.Normalize();
            int passed[MAX_LANDING_AREAS];
            vxAASTrace trace;
            trace.maxAreas = MAX_LANDING_AREAS;
            trace.areas = passed;
            // The trace drifts only half a unit outwards over the whole fall, so it stays close to
            // the ledge. It goes one unit deeper than the limit, so a floor right at maxFallHeight
            // is still reached, and the drop test below makes the exact cut.
            navFile->Trace(trace, mid, mid + 0.5f * out - vxVec3(0, 0, 1.0f + settings.maxFallHeight));
            const int landing = trace.lastAreaNum;
            const float drop = std::fabs(mid.z - trace.endpos.z);
            if (landing == 0 || landing == areaNum || drop > settings.maxFallHeight) {
                continue;
            }
            const vxAASArea& below = navFile->GetArea(landing);
            // Several edges often hang over the same area; the first that lands there makes the
            // link and the others stop here.
            if (!((below.flags & AREA_FLOOR) || (below.contents & AREACONTENTS_WATER)) ||
                HasReachability(areaNum, landing)) {
                continue;
            }
            bool throughPortal = false;
            for (int k = 0; k < trace.numAreas && k < MAX_LANDING_AREAS; k++) {
                throughPortal |= (navFile->GetArea(passed[k]).contents & AREACONTENTS_CLUSTERPORTAL) != 0;
            }
            if (throughPortal) {
                continue;
            }
            AddReachability(TRAVEL_WALKOFFLEDGE, areaNum, landing, mid, trace.endpos, AbsNum(edgeNum),
                            TravelTimeOf(drop * 50.0f / settings.gravityValue + settings.tt_startWalkOffLedge));
        }
    }
}
