// Ledge subdivision: floor edges with a drop deeper than a step beyond them are found and joined
// into ledges, and the leaves whose floor reaches into a ledge's volume are cut so the part
// inside becomes a ledge area.
#include "tools/aascompiler/AASLedge.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"
#include "tools/aascompiler/BrushMap.h"

namespace {

// A leaf's mark during one pass of the stage.
const int NODE_LEDGE_DONE = 1 << 30;

// Normalised, and snapped when it lies on an axis.
vxVec3 AxialNormal(vxVec3 n) {
    n.Normalize();
    if (n.x == 0.0f && n.y == 0.0f) {
        n.z = n.z > 0.0f ? 1.0f : -1.0f;
    } else if (n.x == 0.0f && n.z == 0.0f) {
        n.y = n.y > 0.0f ? 1.0f : -1.0f;
    } else if (n.y == 0.0f && n.z == 0.0f) {
        n.x = n.x > 0.0f ? 1.0f : -1.0f;
    } else if (std::fabs(n.x) == 1.0f) {
        n.y = n.z = 0.0f;
    } else if (std::fabs(n.y) == 1.0f) {
        n.x = n.z = 0.0f;
    } else if (std::fabs(n.z) == 1.0f) {
        n.x = n.y = 0.0f;
    }
    return n;
}

vxPlane PlaneThrough(const vxVec3& normal, const vxVec3& point) { return vxPlane(normal, -(normal * point)); }

bool IsSolidNode(const vxBrushBSPTreeNode* node) { return node && (node->contents & AREACONTENTS_IMPASSABLE); }

vxVec3 PointOf(const vxVec5& v) { return vxVec3(v.x, v.y, v.z); }

// How wide a ledge's strip reaches into its floor: the pushed-out plane 0 to the edge plane.
float StripWidth(const vxAASLedge& ledge) {
    return std::fabs(ledge.planes[0].d + ledge.planes[ledge.grownPlaneCount].d);
}

// The leaf's floor, across the ledge, is no wider than a narrow top: a floor the strip reaches
// beyond a narrow top (a platform at the end of a narrow bridge) is still cut.
bool LeafFloorWithinNarrowTop(const vxBrushBSPTreeNode* leaf, const vxAASLedge& ledge) {
    const vxVec3 across = ledge.planes[ledge.grownPlaneCount].Normal();
    float nearest = 1e30f;
    float farthest = -1e30f;
    for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
        if (!(p->flags & FACE_FLOOR)) {
            continue;
        }
        const vxWinding& w = *p->winding;
        for (int i = 0; i < w.GetNumPoints(); i++) {
            const float along = across * PointOf(w[i]);
            nearest = std::min(nearest, along);
            farthest = std::max(farthest, along);
        }
    }
    return farthest - nearest < 4.0f * StripWidth(ledge) - 0.1f;
}

long long QuantizedKey(const vxVec3& normal, float height) {
    long long key = 0;
    for (int a = 0; a < 3; a++) {
        key = key * 4096 + (vxMath::FloatToIntSat(std::round(normal[a] * 1000.0f)) + 2048);
    }
    return key * 1048576 + (vxMath::FloatToIntSat(std::round(height * 10.0f)) & 0xfffff);
}

// The ledges whose floor is a top between them and an opposite ledge at its height so close that
// the centre the two strips would leave is narrower than the two strips together (a post, a
// small crate, a narrow wall top): every part of such a floor is near a drop, and cut, its
// pieces would never be merged again. Such a ledge marks the leaves it reaches as ledges whole.
std::vector<char> NarrowTopLedges(const vxList<vxAASLedge>& ledges, const vxVec3& gravityDir) {
    const int count = ledges.Num();
    std::vector<char> narrow(static_cast<size_t>(count), 0);
    // Ledges by the direction of their edge plane and their height, in the order of the plane's d.
    std::unordered_map<long long, std::vector<std::pair<float, int>>> buckets;
    for (int i = 0; i < count; i++) {
        const vxPlane& edge = ledges[i].planes[ledges[i].grownPlaneCount];
        buckets[QuantizedKey(edge.Normal(), gravityDir * ledges[i].start)].push_back({edge.d, i});
    }
    for (auto& bucket : buckets) {
        std::sort(bucket.second.begin(), bucket.second.end());
    }
    for (int i = 0; i < count; i++) {
        const vxAASLedge& ledge = ledges[i];
        const vxPlane& edge = ledge.planes[ledge.grownPlaneCount];
        auto it = buckets.find(QuantizedKey(-edge.Normal(), gravityDir * ledge.start));
        if (it == buckets.end()) {
            continue;
        }
        // The opposite edge lies on the floor's side, closer than four strips.
        const float strip = StripWidth(ledge);
        const float farthest = -edge.d - (4.0f * strip - 0.1f);
        const std::vector<std::pair<float, int>>& opposite = it->second;
        vxVec3 along = ledge.end - ledge.start;
        const float length = along.Normalize();
        const float from = along * ledge.start;
        auto at = std::upper_bound(opposite.begin(), opposite.end(), std::make_pair(farthest, count));
        for (; at != opposite.end() && at->first < -edge.d - 0.1f && !narrow[static_cast<size_t>(i)]; ++at) {
            const vxAASLedge& other = ledges[at->second];
            if (std::fabs(gravityDir * other.start - gravityDir * ledge.start) > 0.1f) {
                continue;
            }
            const float a = along * other.start - from;
            const float b = along * other.end - from;
            narrow[static_cast<size_t>(i)] = std::max(a, b) > 0.1f && std::min(a, b) < length - 0.1f;
        }
    }
    return narrow;
}

}  // namespace

vxAASLedge::vxAASLedge()
    : start(0, 0, 0), end(0, 0, 0), node(nullptr), grownPlaneCount(0), splitterPlaneCount(0), planeCount(0) {}

vxAASLedge::vxAASLedge(const vxVec3& s, const vxVec3& e, const vxVec3& gravityDir, vxBrushBSPTreeNode* leaf)
    : start(s), end(e), node(leaf), grownPlaneCount(0), splitterPlaneCount(0), planeCount(4) {
    const vxVec3 along = start - end;
    const vxVec3 n0 = AxialNormal(gravityDir.Cross(along));
    planes[0] = PlaneThrough(n0, start);
    planes[1] = PlaneThrough(AxialNormal(along.Cross(n0)), start);
    planes[2] = PlaneThrough(AxialNormal(along), start);
    planes[3] = PlaneThrough(AxialNormal(end - start), end);
}

void vxAASLedge::StretchToPoint(const vxVec3& point) {
    if (planes[2].Distance(point) > 0.0f) {
        start = point;
        planes[2].FitThroughPoint(point);
    }
    if (planes[3].Distance(point) > 0.0f) {
        end = point;
        planes[3].FitThroughPoint(point);
    }
}

void vxAASLedge::MakeBoundingPlanes(const vxVec3& gravityDir) {
    const vxVec3 d0 = start - end;
    // n0 points away from the floor. The volume lies on the floor's side of the edge: its first
    // plane faces into the floor and grows by the box, so the ground a mover stands on at the
    // drop falls inside it and the edge plane closes it.
    const vxVec3 n0 = AxialNormal(gravityDir.Cross(d0));
    planes[0] = PlaneThrough(-n0, start);
    const int a = std::fabs(d0.y) > std::fabs(d0.x) ? 1 : 0;
    const int b = 1 - a;
    int n = 1;
    for (int axis : {a, b}) {
        if (axis == b && !(std::fabs(d0[b]) > 0.01f)) {
            continue;
        }
        vxVec3 away(0, 0, 0);
        away[axis] = d0[axis] > 0.0f ? 1.0f : -1.0f;
        planes[n++] = PlaneThrough(away, start);
        planes[n++] = PlaneThrough(-away, end);
    }
    grownPlaneCount = n;
    planes[n++] = PlaneThrough(n0, start);
    const vxVec3 down = AxialNormal(d0.Cross(n0));
    planes[n++] = PlaneThrough(down, start);
    planes[n++] = PlaneThrough(-down, start);
    splitterPlaneCount = grownPlaneCount + 1;
    planeCount = n;
}

void vxAASLedge::GrowByBox(const vxBounds& bounds, float stepHeight) {
    for (int i = 0; i < grownPlaneCount; i++) {
        vxPlane& p = planes[i];
        for (int a = 0; a < 3; a++) {
            p.d += p[a] * (p[a] > 0.0f ? bounds[0][a] : bounds[1][a]);
        }
    }
    planes[splitterPlaneCount].d -= stepHeight;
    planes[splitterPlaneCount + 1].d -= 1.0f;
}

vxWinding* vxAASLedge::ClipToLedge(const vxWinding& winding) const {
    vxWinding* w = winding.Copy();
    for (int i = 0; i < planeCount && w; i++) {
        w = w->Clip(-planes[i], 0.1f, true);
    }
    return w;
}

bool vxAASLedge::PointBetweenEnds(const vxVec3& point) const {
    return planes[2].Distance(point) < 0.1f && planes[3].Distance(point) < 0.1f;
}

void vxAASBuild::OpenLedgeMap(const vxStr& fileName, const vxStr& suffix) {
    delete ledgeMap;
    ledgeMap = new vxBrushMapWriter(fileName, suffix);
    ledgeMap->SetMaterial(LEDGEMAP_MATERIAL);
}

void vxAASBuild::LedgeSubdivision(vxBrushBSP& bsp) {
    numLedgeSubdivisions = 0;
    ledgeList.Clear();
    ledgeGrid.Clear();
    common->Printf("[Ledge Subdivision]\n");
    if (bsp.root) {
        bsp.root->ClearFlagInSubtree(NODE_LEDGE_DONE);
        SearchLedges_r(bsp.root, bsp.root);
        bsp.root->ClearFlagInSubtree(NODE_LEDGE_DONE);
    }
    ledgeGrid.Clear();
    common->Printf("\r%6d ledges\n", ledgeList.Num());
    SubdivideAtLedges();
    common->Printf("\r%6d subdivisions\n", numLedgeSubdivisions);
}

void vxAASBuild::SearchLedges_r(vxBrushBSPTreeNode* root, vxBrushBSPTreeNode* node) {
    if (!node || IsSolidNode(node)) {
        return;
    }
    if (node->children[0] || node->children[1]) {
        SearchLedges_r(root, node->children[0]);
        SearchLedges_r(root, node->children[1]);
        return;
    }
    if (!(node->flags & NODE_LEDGE_DONE)) {
        SearchLedges(root, node);
        node->flags |= NODE_LEDGE_DONE;
    }
}

void vxAASBuild::SearchLedges(vxBrushBSPTreeNode* root, vxBrushBSPTreeNode* leaf) {
    const vxVec3 gravity = typeSettings->gravityDir;
    const float step = typeSettings->maxStepHeight;
    for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
        if (!(p->flags & FACE_FLOOR)) {
            continue;
        }
        // The floor plane faces down, out of the leaf, and the winding runs clockwise from above.
        const bool behind = p->SideOf(leaf) == 1;
        const vxPlane floorPlane = behind ? p->plane : -p->plane;
        vxWinding* reversed = behind ? p->winding->Reverse() : nullptr;
        const vxWinding& w = reversed ? *reversed : *p->winding;
        for (int i = 0; i < w.GetNumPoints(); i++) {
            const vxVec3 p1 = PointOf(w[i]);
            const vxVec3 p2 = PointOf(w[(i + 1) % w.GetNumPoints()]);
            vxVec3 e = (p2 - p1).Cross(gravity);
            const float length = e.Length();
            if (length < 0.5f) {
                continue;
            }
            e = e * (1.0f / length);
            // A strip hanging from just beyond the edge.
            vxFixedWinding strip;
            const vxVec3 q1 = p1 + e * 0.05f;
            const vxVec3 q2 = p2 + e * 0.05f;
            strip.AddPoint(q1);
            strip.AddPoint(q2);
            strip.AddPoint(q2 + gravity * (step + 1.0f));
            strip.AddPoint(q1 + gravity * (step + 1.0f));
            vxBounds bounds;
            strip.GetBounds(bounds);
            const vxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
            const float radius = (bounds[1] - bounds[0]).Length() * 0.5f;
            const vxPlane shifted = PlaneThrough(floorPlane.Normal(), p1 + gravity * step);
            if (DropBelowEdge_r(root, strip, shifted, e, center, radius + 0.1f)) {
                RecordLedge(p1, p2, leaf);
            }
        }
        delete reversed;
    }
}

bool vxAASBuild::DropBelowEdge_r(vxBrushBSPTreeNode* node, vxFixedWinding winding, const vxPlane& floorPlane,
                                 const vxVec3& edgeNormal, const vxVec3& center, float radius) const {
    while (node->children[0] && node->children[1]) {
        const float dist = node->plane.Distance(center);
        if (dist > radius) {
            node = node->children[0];
            continue;
        }
        if (dist < -radius) {
            node = node->children[1];
            continue;
        }
        vxFixedWinding back;
        const int side = winding.Split(&back, node->plane, 0.1f);
        if (side == PLANESIDE_FRONT) {
            node = node->children[0];
        } else if (side == PLANESIDE_BACK) {
            node = node->children[1];
        } else if (side == PLANESIDE_ON) {
            node = node->children[node->plane.Normal() * edgeNormal > 0.0f ? 0 : 1];
        } else {
            if (DropBelowEdge_r(node->children[1], back, floorPlane, edgeNormal, center, radius)) {
                return true;
            }
            node = node->children[0];
        }
    }
    if (IsSolidNode(node)) {
        return false;
    }
    for (int k = 0; k < winding.GetNumPoints(); k++) {
        if (floorPlane.Distance(PointOf(winding[k])) > 0.0f) {
            return true;
        }
    }
    return false;
}

void vxAASBuild::RecordLedge(const vxVec3& p1, const vxVec3& p2, vxBrushBSPTreeNode* leaf) {
    if (ledgeGrid.Num() != ledgeList.Num()) {
        ledgeGrid.Clear();
        for (int i = 0; i < ledgeList.Num(); i++) {
            ledgeGrid.Append(ledgeList[i]);
        }
    }
    // Only a ledge near an end of the edge can take it; they are tried in list order.
    ledgeGrid.Near(p1, p2, nearLedges);
    int taken = -1;
    for (const int i : nearLedges) {
        vxAASLedge& ledge = ledgeList[i];
        bool online = true;
        for (int k = 0; k < 2 && online; k++) {
            online = std::fabs(ledge.planes[k].Distance(p1)) < 0.1f && std::fabs(ledge.planes[k].Distance(p2)) < 0.1f;
        }
        if (!online || !(ledge.PointBetweenEnds(p1) || ledge.PointBetweenEnds(p2))) {
            continue;
        }
        if (taken < 0) {
            ledge.StretchToPoint(p1);
            ledge.StretchToPoint(p2);
            ledgeGrid.Grew(i, ledge);
            taken = i;
            continue;
        }
        // The edge joins two ledges: the second goes into the first, and the walk ends before
        // reading the list it just changed.
        const vxVec3 otherStart = ledge.start;
        const vxVec3 otherEnd = ledge.end;
        ledgeList[taken].StretchToPoint(otherStart);
        ledgeList[taken].StretchToPoint(otherEnd);
        ledgeGrid.Grew(taken, ledgeList[taken]);
        ledgeList.RemoveIndex(i);
        ledgeGrid.RemoveIndex(i);
        break;
    }
    if (taken < 0) {
        ledgeList.Append(vxAASLedge(p1, p2, typeSettings->gravityDir, leaf));
        ledgeGrid.Append(ledgeList[ledgeList.Num() - 1]);
    }
}

namespace {

// Cells of the ledge grid, and how far the box of a ledge's stretch of line grows: a point that
// may join a ledge lies within 0.1 of both side planes and at most 0.1 past an end plane, well
// inside one unit of that box.
const float LEDGE_CELL_SIZE = 64.0f;
const float LEDGE_CELL_MARGIN = 1.0f;
const long long MAX_LEDGE_CELLS = 512;

}  // namespace

void vxAASLedgeGrid::Clear() {
    nextSerial = 0;
    serials.clear();
    ranges.clear();
    lines.clear();
    cells.clear();
    large.clear();
}

long long vxAASLedgeGrid::Key(int x, int y, int z) {
    return (static_cast<long long>(x) & 0x1fffff) | ((static_cast<long long>(y) & 0x1fffff) << 21) |
           ((static_cast<long long>(z) & 0x1fffff) << 42);
}

void vxAASLedgeGrid::CellOf(const vxVec3& p, int cell[3]) {
    for (int a = 0; a < 3; a++) {
        cell[a] = vxMath::FloatToIntSat(std::floor(p[a] / LEDGE_CELL_SIZE));
    }
}

vxAASLedgeGrid::cellRange_t vxAASLedgeGrid::RangeOf(const vxAASLedge& ledge, const line_t& line) {
    // The ends projected on the line: a merge may move an end to a point off it.
    const vxVec3 a0 = line.origin + line.along * (line.along * (ledge.start - line.origin));
    const vxVec3 a1 = line.origin + line.along * (line.along * (ledge.end - line.origin));
    vxVec3 mins, maxs;
    for (int a = 0; a < 3; a++) {
        mins[a] = std::min(a0[a], a1[a]) - LEDGE_CELL_MARGIN;
        maxs[a] = std::max(a0[a], a1[a]) + LEDGE_CELL_MARGIN;
    }
    cellRange_t range;
    CellOf(mins, range.lo);
    CellOf(maxs, range.hi);
    // A point off the map's scale (NaN included) or a long slanted ledge: found from anywhere.
    long long count = 1;
    bool finite = true;
    for (int a = 0; a < 3; a++) {
        count *= static_cast<long long>(range.hi[a]) - range.lo[a] + 1;
        finite = finite && std::isfinite(mins[a]) && std::isfinite(maxs[a]) && count <= MAX_LEDGE_CELLS;
    }
    range.large = !finite;
    return range;
}

void vxAASLedgeGrid::Register(int serial, const cellRange_t& range, const cellRange_t* old) {
    if (range.large) {
        if (!old || !old->large) {
            large.push_back(serial);
        }
        return;
    }
    for (int z = range.lo[2]; z <= range.hi[2]; z++) {
        for (int y = range.lo[1]; y <= range.hi[1]; y++) {
            for (int x = range.lo[0]; x <= range.hi[0]; x++) {
                const bool before = old && !old->large && x >= old->lo[0] && x <= old->hi[0] && y >= old->lo[1] &&
                                    y <= old->hi[1] && z >= old->lo[2] && z <= old->hi[2];
                if (!before) {
                    cells[Key(x, y, z)].push_back(serial);
                }
            }
        }
    }
}

void vxAASLedgeGrid::Append(const vxAASLedge& ledge) {
    const int serial = nextSerial++;
    // The point of the line nearest the start; the side planes meet square.
    const vxVec3 origin = ledge.start - ledge.planes[0].Normal() * ledge.planes[0].Distance(ledge.start) -
                          ledge.planes[1].Normal() * ledge.planes[1].Distance(ledge.start);
    const line_t line = {origin, ledge.planes[2].Normal()};
    const cellRange_t range = RangeOf(ledge, line);
    Register(serial, range, nullptr);
    serials.push_back(serial);
    ranges.push_back(range);
    lines.push_back(line);
}

void vxAASLedgeGrid::Grew(int index, const vxAASLedge& ledge) {
    const cellRange_t range = RangeOf(ledge, lines[index]);
    // A ledge only grows, so its old cells stay its own; a large one stays large.
    if (ranges[index].large) {
        return;
    }
    Register(serials[index], range, &ranges[index]);
    ranges[index] = range;
}

void vxAASLedgeGrid::RemoveIndex(int index) {
    // Its cells keep the number, which no longer names a ledge.
    serials.erase(serials.begin() + index);
    ranges.erase(ranges.begin() + index);
    lines.erase(lines.begin() + index);
}

void vxAASLedgeGrid::CollectCell(const vxVec3& p, std::vector<int>& found) const {
    int cell[3];
    CellOf(p, cell);
    auto it = cells.find(Key(cell[0], cell[1], cell[2]));
    if (it != cells.end()) {
        found.insert(found.end(), it->second.begin(), it->second.end());
    }
}

void vxAASLedgeGrid::Near(const vxVec3& p1, const vxVec3& p2, std::vector<int>& out) const {
    out.clear();
    out.insert(out.end(), large.begin(), large.end());
    CollectCell(p1, out);
    CollectCell(p2, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // Numbers to list places; a number a merge removed is dropped.
    size_t kept = 0;
    for (const int serial : out) {
        auto at = std::lower_bound(serials.begin(), serials.end(), serial);
        if (at != serials.end() && *at == serial) {
            out[kept++] = static_cast<int>(at - serials.begin());
        }
    }
    out.resize(kept);
}

void vxAASBuild::SubdivideAtLedges() {
    for (int i = 0; i < ledgeList.Num(); i++) {
        ledgeList[i].MakeBoundingPlanes(typeSettings->gravityDir);
        ledgeList[i].GrowByBox(typeSettings->boundingBoxes[0], typeSettings->maxStepHeight);
    }
    const std::vector<char> narrow = NarrowTopLedges(ledgeList, typeSettings->gravityDir);
    for (int i = 0; i < ledgeList.Num(); i++) {
        vxAASLedge& ledge = ledgeList[i];
        if (ledgeMap) {
            vxList<vxBrushFace*> sides;
            for (int k = 0; k < ledge.planeCount; k++) {
                sides.Append(new vxBrushFace(ledge.planes[k], -1));
            }
            vxBrush brush;
            brush.InitFromSides(sides);
            ledgeMap->AddBrush(&brush);
        }
        LedgeSubdivision_r(ledge.node, ledge, narrow[static_cast<size_t>(i)] != 0);
        ledge.node->ClearFlagInSubtreeAndNeighbours(NODE_LEDGE_DONE);
    }
}

void vxAASBuild::LedgeSubdivision_r(vxBrushBSPTreeNode* node, const vxAASLedge& ledge, bool narrowTop) {
    // A work stack in place of the recursion through the neighbours: each reached leaf's
    // neighbours are handled in their order, each wholly before the next.
    vxList<vxBrushBSPTreeNode*> work(64);
    vxList<vxBrushBSPTreeNode*> reached(16);
    work.Append(node);
    while (work.Num() > 0) {
        vxBrushBSPTreeNode* n = work[work.Num() - 1];
        work.RemoveIndex(work.Num() - 1);
        if (n->children[0] || n->children[1]) {
            work.Append(n->children[1]);
            work.Append(n->children[0]);
            continue;
        }
        reached.Clear();
        LedgeSubdivideLeaf(n, ledge, narrowTop, reached);
        for (int i = reached.Num() - 1; i >= 0; i--) {
            work.Append(reached[i]);
        }
    }
}

void vxAASBuild::LedgeSubdivideLeaf(vxBrushBSPTreeNode* leaf, const vxAASLedge& ledge, bool narrowTop,
                                    vxList<vxBrushBSPTreeNode*>& reached) {
    if (leaf->flags & NODE_LEDGE_DONE) {
        return;
    }
    if (!(leaf->flags & AREA_LEDGE)) {
        if (!leaf->portals) {
            leaf->flags |= NODE_LEDGE_DONE;
            return;
        }
        bool overlaps = false;
        for (const vxBrushBSPPortal* p = leaf->portals; p && !overlaps; p = p->next[p->SideOf(leaf)]) {
            if (p->flags & FACE_FLOOR) {
                vxWinding* inside = ledge.ClipToLedge(*p->winding);
                overlaps = inside != nullptr;
                delete inside;
            }
        }
        if (overlaps) {
            // A narrow top is not cut at the strip's inner side.
            const int first = narrowTop && LeafFloorWithinNarrowTop(leaf, ledge) ? 1 : 0;
            for (int i = first; i < ledge.splitterPlaneCount; i++) {
                if (leaf->SideOfPlane(ledge.planes[i], 0.1f) == PLANESIDE_CROSS &&
                    leaf->SplitLeafByPlane(ledge.planes[i], -1)) {
                    numLedgeSubdivisions++;
                    PrintThrottled("\r%6d", numLedgeSubdivisions);
                    leaf->children[0]->flags |= NODE_LEDGE_DONE;
                    LedgeSubdivideLeaf(leaf->children[1], ledge, narrowTop, reached);
                    return;
                }
            }
            leaf->flags |= AREA_LEDGE;
        }
    }
    leaf->flags |= NODE_LEDGE_DONE;
    for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
        vxBrushBSPTreeNode* other = p->nodes[!p->SideOf(leaf)];
        if (!other || IsSolidNode(other)) {
            continue;
        }
        vxWinding* inside = ledge.ClipToLedge(*p->winding);
        if (inside) {
            reached.Append(other);
        }
        delete inside;
    }
}
