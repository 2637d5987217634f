// Triangle optimisation of optimisation groups.
#include "tools/mapcompiler/Optimize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/math/Math.h"
#include "core/math/Plane.h"
#include "framework/Common.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapTriGeometry.h"
#include "tools/mapcompiler/TJunctions.h"

namespace {

// Reused for every group; the counts start again at each group.
vxOptVertex optVerts[MAX_OPT_VERTEXES];
vxOptEdge optEdges[MAX_OPT_EDGES];
int numOptVerts;
int numOptEdges;

struct originalEdge_t {
    vxOptVertex* v1;
    vxOptVertex* v2;
};
std::vector<originalEdge_t> originalEdges;
// Projected positions to vertex numbers: the first vertex made at a position is the only one.
std::unordered_map<uint64_t, int> vertexByPosition;
vxBounds optBounds2D;

float Cross2D(const vxVec3& u, const vxVec3& v) { return u.x * v.y - u.y * v.x; }

vxVec3 NormalizedFast(const vxVec3& v) { return v * vxMath::InvSqrt(v.LengthSqr()); }

float LengthFast(const vxVec3& v) {
    const float squared = v.LengthSqr();
    return squared * vxMath::InvSqrt(squared);
}

// Items (edges, corners, triangles) by the cells of a grid over a group's corners, about two to a
// cell, so that a pair test meets only the items near it. Every query meets an item once.
class vxOptGrid {
public:
    void Reset(const vxBounds& area, int items) {
        origin = area.IsCleared() ? vxVec3(0, 0, 0) : area[0];
        size = 1;
        while (size * size < items / 2 && size < 1024) {
            size *= 2;
        }
        const double width = area.IsCleared() ? 0.0 : static_cast<double>(area[1].x) - area[0].x;
        const double height = area.IsCleared() ? 0.0 : static_cast<double>(area[1].y) - area[0].y;
        scaleX = width > 0.0 && std::isfinite(width) ? size / width : 0.0;
        scaleY = height > 0.0 && std::isfinite(height) ? size / height : 0.0;
        float extent = 0.0f;
        if (!area.IsCleared()) {
            for (int i = 0; i < 2; i++) {
                extent = std::max(extent, std::max(std::fabs(area[i].x), std::fabs(area[i].y)));
            }
        }
        // Wide enough for an edge that the float side tests call crossing though it passes a
        // rounding away.
        margin = 0.05 + 1e-5 * (std::isfinite(extent) ? extent : 0.0f);
        rounding = 1e-4 + 2e-6 * (std::isfinite(extent) ? extent : 0.0f);
        cells.assign(static_cast<size_t>(size * size), std::vector<int>());
        stamps.clear();
        stamp = 0;
    }
    // A corner, or the cells a segment or a triangle passes within the margin of.
    void Insert(int id, const vxVec3* corners, int count) {
        if (static_cast<size_t>(id) >= stamps.size()) {
            stamps.resize(static_cast<size_t>(id) + 1, 0);
        }
        for (int cell : Covered(corners, count)) {
            cells[static_cast<size_t>(cell)].push_back(id);
        }
    }
    // The items in the cells that the corners' segment or triangle covers, rows from the first
    // corner's side, so that an item near the first corner comes early.
    const std::vector<int>& Near(const vxVec3* corners, int count) {
        stamp++;
        found.clear();
        for (int cell : Covered(corners, count)) {
            for (int id : cells[static_cast<size_t>(cell)]) {
                int& seen = stamps[static_cast<size_t>(id)];
                if (seen != stamp) {
                    seen = stamp;
                    found.push_back(id);
                }
            }
        }
        return found;
    }
    double Margin() const { return margin; }
    // How far the side tests may misjudge a corner at the grid's coordinates.
    double Rounding() const { return rounding; }

private:
    int Cell(double v, double start, double scale) const {
        const double c = (v - start) * scale;
        if (!(c > 0.0)) {
            return 0;  // also not a number
        }
        return c >= size - 1 ? size - 1 : static_cast<int>(c);
    }
    // The band of rows' y, open at the grid's two ends.
    double RowStart(int row) const { return row == 0 || scaleY == 0.0 ? -HUGE_VAL : origin.y + row / scaleY - margin; }
    double RowEnd(int row) const {
        return row == size - 1 || scaleY == 0.0 ? HUGE_VAL : origin.y + (row + 1) / scaleY + margin;
    }
    const std::vector<int>& Covered(const vxVec3* corners, int count) {
        covered.clear();
        double minY = HUGE_VAL, maxY = -HUGE_VAL;
        for (int i = 0; i < count; i++) {
            minY = std::min(minY, static_cast<double>(corners[i].y));
            maxY = std::max(maxY, static_cast<double>(corners[i].y));
        }
        if (!(minY <= maxY)) {
            covered.push_back(0);  // corners not numbers: all in the first cell
            return covered;
        }
        const int firstRow = Cell(minY - margin, origin.y, scaleY);
        const int lastRow = Cell(maxY + margin, origin.y, scaleY);
        const bool down = corners[0].y > corners[count - 1].y;
        for (int k = 0; k <= lastRow - firstRow; k++) {
            const int row = down ? lastRow - k : firstRow + k;
            double minX = HUGE_VAL, maxX = -HUGE_VAL;
            const int sides = count == 2 ? 1 : count;
            for (int s = 0; s < sides; s++) {
                ClipToBand(corners[s], corners[(s + 1) % count], RowStart(row), RowEnd(row), minX, maxX);
            }
            if (!(minX <= maxX)) {
                continue;
            }
            const int x0 = Cell(minX - margin, origin.x, scaleX);
            const int x1 = Cell(maxX + margin, origin.x, scaleX);
            for (int x = x0; x <= x1; x++) {
                covered.push_back(row * size + x);
            }
        }
        return covered;
    }
    // Widens [minX, maxX] by the part of segment pq with y in the band.
    static void ClipToBand(const vxVec3& p, const vxVec3& q, double y0, double y1, double& minX, double& maxX) {
        const double dy = static_cast<double>(q.y) - p.y;
        double t0 = 0.0, t1 = 1.0;
        if (dy == 0.0) {
            if (!(p.y >= y0 && p.y <= y1)) {
                return;
            }
        } else {
            double a = (y0 - p.y) / dy, b = (y1 - p.y) / dy;
            if (a > b) {
                std::swap(a, b);
            }
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (!(t0 <= t1)) {
                return;
            }
        }
        const double dx = static_cast<double>(q.x) - p.x;
        for (double t : {t0, t1}) {
            const double x = t == 0.0 ? p.x : (t == 1.0 ? q.x : p.x + dx * t);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }

    vxVec3 origin;
    int size = 1;
    double scaleX = 0.0, scaleY = 0.0, margin = 0.0, rounding = 0.0;
    std::vector<std::vector<int>> cells;
    std::vector<int> stamps;
    int stamp = 0;
    std::vector<int> found, covered;
};

// +1 when p is strictly left of a→b, -1 strictly right, 0 otherwise (measured at every corner).
int StrictSide(const vxVec3& a, const vxVec3& b, const vxVec3& p) {
    const float c0 = Cross2D(b - a, p - a);
    const float c1 = Cross2D(p - b, a - b);
    const float c2 = Cross2D(a - p, b - p);
    if (c0 > 0.0f && c1 > 0.0f && c2 > 0.0f) {
        return 1;
    }
    if (c0 < 0.0f && c1 < 0.0f && c2 < 0.0f) {
        return -1;
    }
    return 0;
}

bool StrictlyCounterClockwise(const vxOptVertex* a, const vxOptVertex* b, const vxOptVertex* c) {
    return Cross2D(b->pv - a->pv, c->pv - a->pv) > 0.0f && Cross2D(c->pv - b->pv, a->pv - b->pv) > 0.0f &&
           Cross2D(a->pv - c->pv, b->pv - c->pv) > 0.0f;
}

// Colinear segments: whether they overlap along the line of a→b.
bool ColinearOverlap(const vxOptVertex* p, const vxOptVertex* q, const vxOptVertex* a, const vxOptVertex* b) {
    const vxVec3 d = b->pv - a->pv;
    const float f[4] = {(p->pv - a->pv) * d, (q->pv - a->pv) * d, (p->pv - b->pv) * d, (q->pv - b->pv) * d};
    const bool allBelow = f[0] <= 0.0f && f[1] <= 0.0f && f[2] <= 0.0f && f[3] <= 0.0f;
    const bool allAbove = f[0] >= 0.0f && f[1] >= 0.0f && f[2] >= 0.0f && f[3] >= 0.0f;
    return !allBelow && !allAbove;
}

bool OnLine(const vxOptVertex* a, const vxOptVertex* b, const vxOptVertex* p) {
    return Cross2D(b->pv - a->pv, p->pv - a->pv) == 0.0f;
}

bool SegmentsCross(const vxOptVertex* p, const vxOptVertex* q, const vxOptVertex* a, const vxOptVertex* b) {
    return OptEdgesCross(p, q, a, b) && OptEdgesCross(a, b, p, q);
}

// p strictly between a and b along their segment.
bool StrictlyInside(const vxOptVertex* p, const vxOptVertex* a, const vxOptVertex* b) {
    return (p->pv - a->pv) * (p->pv - b->pv) < 0.0f;
}

vxOptVertex* OtherEnd(const vxOptEdge* e, const vxOptVertex* v) { return e->vertA == v ? e->vertB : e->vertA; }

// The next edge in v's list after e.
vxOptEdge* NextInVert(const vxOptEdge* e, const vxOptVertex* v) { return e->vertA == v ? e->linkA : e->linkB; }

bool Touches(const vxOptEdge* e, const vxOptVertex* v) { return e->vertA == v || e->vertB == v; }

int EdgeCount(const vxOptVertex* v) {
    int count = 0;
    for (const vxOptEdge* e = v->edges; e; e = NextInVert(e, v)) {
        count++;
    }
    return count;
}

vxOptEdge* NewOptEdge(vxOptVertex* v1, vxOptVertex* v2) {
    if (numOptEdges == MAX_OPT_EDGES) {
        common->Error("MAX_OPT_EDGES");
    }
    vxOptEdge* e = &optEdges[numOptEdges++];
    memset(static_cast<void*>(e), 0, sizeof(*e));
    e->vertA = v1;
    e->vertB = v2;
    e->linkA = v1->edges;
    v1->edges = e;
    e->linkB = v2->edges;
    v2->edges = e;
    return e;
}

void LinkEdgeToVerts(vxOptEdge* e) {
    e->linkA = e->vertA->edges;
    e->vertA->edges = e;
    e->linkB = e->vertB->edges;
    e->vertB->edges = e;
}

void RemoveEdgeFromVert(vxOptEdge* e, vxOptVertex* v) {
    vxOptEdge** link = &v->edges;
    while (*link) {
        vxOptEdge* current = *link;
        if (!Touches(current, v)) {
            common->Error("RemoveEdgeFromVert: vert not found");
        }
        vxOptEdge** next = current->vertA == v ? &current->linkA : &current->linkB;
        if (current == e) {
            *link = *next;
            return;
        }
        link = next;
    }
}

void PushIslandEdge(vxOptEdge* e, vxOptIsland* island) {
    e->islandLink = island->edges;
    e->islandSlot = &island->edges;
    if (island->edges) {
        island->edges->islandSlot = &e->islandLink;
    }
    island->edges = e;
}

// In the time of one edge: the edge knows the link that holds it.
void RemoveEdgeFromIsland(vxOptEdge* e) {
    if (!e->islandSlot || *e->islandSlot != e) {
        common->Error("RemoveEdgeFromIsland: couldn't free edge");
    }
    *e->islandSlot = e->islandLink;
    if (e->islandLink) {
        e->islandLink->islandSlot = e->islandSlot;
    }
    e->islandSlot = nullptr;
    e->islandLink = nullptr;
}

void RemoveEdgeEverywhere(vxOptEdge* e, vxOptIsland*) {
    RemoveEdgeFromVert(e, e->vertA);
    RemoveEdgeFromVert(e, e->vertB);
    RemoveEdgeFromIsland(e);
}

vxOptEdge* FindEdge(const vxOptVertex* a, const vxOptVertex* b) {
    for (vxOptEdge* e = a->edges; e; e = NextInVert(e, a)) {
        if (OtherEnd(e, a) == b) {
            return e;
        }
    }
    return nullptr;
}

int IslandEdgeCount(const vxOptIsland* island) {
    int count = 0;
    for (const vxOptEdge* e = island->edges; e; e = e->islandLink) {
        count++;
    }
    return count;
}

void FreeIslandTris(vxOptIsland* island) {
    while (island->tris) {
        vxOptTri* next = island->tris->next;
        delete island->tris;
        island->tris = next;
    }
}

// Adds the edge a–b unless it exists.
void SplitEdgeByList(vxOptVertex* a, vxOptVertex* b) {
    for (vxOptEdge* e = a->edges; e; e = NextInVert(e, a)) {
        if (!Touches(e, a)) {
            common->Error("SplitEdgeByList: bad edge link");
        }
        if (OtherEnd(e, a) == b) {
            return;
        }
    }
    NewOptEdge(a, b);
}

// The draw vertex at t along a→b: position and texture coordinates linear, the normal renormalised.
vxDrawVert InterpolatedVert(const vxDrawVert& a, const vxDrawVert& b, float t) {
    vxDrawVert v;
    memset(static_cast<void*>(&v), 0, sizeof(v));
    v.position = a.position + (b.position - a.position) * t;
    v.texCoord.x = a.texCoord.x + (b.texCoord.x - a.texCoord.x) * t;
    v.texCoord.y = a.texCoord.y + (b.texCoord.y - a.texCoord.y) * t;
    v.normal = NormalizedFast(a.normal + (b.normal - a.normal) * t);
    return v;
}

void AddUnique(std::vector<vxOptVertex*>& list, vxOptVertex* v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) {
        list.push_back(v);
    }
}

void SplitOriginalEdges(vxOptimizeGroup* group) {
    const int numOriginal = static_cast<int>(originalEdges.size());
    const int vertsBefore = numOptVerts;
    std::vector<std::vector<vxOptVertex*>> splits(originalEdges.size());
    // Only edges whose boxes meet can cross; each edge meets the later ones in their order.
    vxOptGrid grid;
    grid.Reset(optBounds2D, numOriginal);
    for (int i = 0; i < numOriginal; i++) {
        const vxVec3 ends[2] = {originalEdges[static_cast<size_t>(i)].v1->pv,
                                originalEdges[static_cast<size_t>(i)].v2->pv};
        grid.Insert(i, ends, 2);
    }
    std::vector<int> later;
    for (int i = 0; i < numOriginal; i++) {
        const originalEdge_t& ei = originalEdges[static_cast<size_t>(i)];
        const vxVec3 ends[2] = {ei.v1->pv, ei.v2->pv};
        later.clear();
        for (int j : grid.Near(ends, 2)) {
            if (j > i) {
                later.push_back(j);
            }
        }
        std::sort(later.begin(), later.end());
        for (int j : later) {
            const originalEdge_t& ej = originalEdges[static_cast<size_t>(j)];
            if (!SegmentsCross(ei.v1, ei.v2, ej.v1, ej.v2)) {
                continue;
            }
            const vxVec3& d = ej.v1->pv;
            const vxVec3& e = ej.v2->pv;
            const float aC = Cross2D(ei.v1->pv - d, ei.v1->pv - e);
            const float aF = Cross2D(ei.v2->pv - d, ei.v2->pv - e);
            const float denominator = aC - aF;
            if (denominator != 0.0f) {
                const vxDrawVert dv = InterpolatedVert(ei.v1->drawVert, ei.v2->drawVert, aC / denominator);
                vxOptVertex* v = FindOrAddOptVertex(&dv, group);
                if (v != ei.v1 && v != ei.v2) {
                    AddUnique(splits[static_cast<size_t>(i)], v);
                }
                if (v != ej.v1 && v != ej.v2) {
                    AddUnique(splits[static_cast<size_t>(j)], v);
                }
                continue;
            }
            // Colinear: endpoints inside the other edge split it.
            for (vxOptVertex* p : {ej.v1, ej.v2}) {
                if (StrictlyInside(p, ei.v1, ei.v2)) {
                    AddUnique(splits[static_cast<size_t>(i)], p);
                }
            }
            for (vxOptVertex* p : {ei.v1, ei.v2}) {
                if (StrictlyInside(p, ej.v1, ej.v2)) {
                    AddUnique(splits[static_cast<size_t>(j)], p);
                }
            }
        }
    }
    for (int i = 0; i < numOriginal; i++) {
        std::vector<vxOptVertex*> points = {originalEdges[static_cast<size_t>(i)].v1,
                                            originalEdges[static_cast<size_t>(i)].v2};
        const std::vector<vxOptVertex*>& list = splits[static_cast<size_t>(i)];
        points.insert(points.end(), list.rbegin(), list.rend());  // newest first
        for (size_t a = 0; a < points.size(); a++) {
            for (size_t b = a + 1; b < points.size(); b++) {
                if (points[a] == points[b]) {
                    continue;
                }
                bool between = false;
                for (size_t m = 0; m < points.size() && !between; m++) {
                    between = m != a && m != b && StrictlyInside(points[m], points[a], points[b]);
                }
                if (!between) {
                    SplitEdgeByList(points[a], points[b]);
                }
            }
        }
    }
    std::unordered_set<uint64_t> pairs;
    for (int i = 0; i < numOptEdges; i++) {
        const uint64_t lo = static_cast<uint64_t>(std::min(optEdges[i].vertA, optEdges[i].vertB) - optVerts);
        const uint64_t hi = static_cast<uint64_t>(std::max(optEdges[i].vertA, optEdges[i].vertB) - optVerts);
        if (!pairs.insert(lo << 32 | hi).second) {
            common->Printf("duplicated optEdge\n");
        }
    }
    // For the debug drawing only.
    dmapGlobals.optBounds = optBounds2D;
    if (!optBounds2D.IsCleared()) {
        dmapGlobals.optBounds[0] -= vxVec3(2.0f, 2.0f, 0.0f);
        dmapGlobals.optBounds[1] += vxVec3(2.0f, 2.0f, 0.0f);
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i original edges\n", numOriginal);
        common->Printf("%6i edges after splits\n", numOptEdges);
        common->Printf("%6i original vertexes\n", vertsBefore);
        common->Printf("%6i vertexes after splits\n", numOptVerts);
    }
}

struct candidate_t {
    float length;
    int first, second;  // positions in the island order
};

// Only an edge that meets the candidate's box can overlap or cross it; a little margin keeps
// the rules' answers for corners a rounding away from a line.
struct candidateBox_t {
    float minX, maxX, minY, maxY;
};
const float BOX_MARGIN = 0.01f;

candidateBox_t CandidateBox(const vxOptVertex* v1, const vxOptVertex* v2) {
    return {std::min(v1->pv.x, v2->pv.x) - BOX_MARGIN, std::max(v1->pv.x, v2->pv.x) + BOX_MARGIN,
            std::min(v1->pv.y, v2->pv.y) - BOX_MARGIN, std::max(v1->pv.y, v2->pv.y) + BOX_MARGIN};
}

// Whether the edge rules the candidate v1–v2 out: the same pair, a colinear overlap or a crossing.
bool EdgeBlocks(const vxOptEdge* e, const vxOptVertex* v1, const vxOptVertex* v2, const candidateBox_t& box) {
    const vxVec3& a = e->vertA->pv;
    const vxVec3& b = e->vertB->pv;
    if ((a.x < box.minX && b.x < box.minX) || (a.x > box.maxX && b.x > box.maxX) ||
        (a.y < box.minY && b.y < box.minY) || (a.y > box.maxY && b.y > box.maxY)) {
        return false;
    }
    if ((e->vertA == v1 && e->vertB == v2) || (e->vertA == v2 && e->vertB == v1)) {
        return true;
    }
    if (OnLine(v1, v2, e->vertA) && OnLine(v1, v2, e->vertB)) {
        return ColinearOverlap(e->vertA, e->vertB, v1, v2);
    }
    if (Touches(e, v1) || Touches(e, v2)) {
        return false;
    }
    const int s1 = StrictSide(v1->pv, v2->pv, e->vertA->pv);
    if (s1 != 0 && s1 == StrictSide(v1->pv, v2->pv, e->vertB->pv)) {
        return false;
    }
    return OptEdgesCross(v1, v2, e->vertA, e->vertB);
}

vxOptEdge* AddIslandEdge(vxOptVertex* v1, vxOptVertex* v2, vxOptIsland* island) {
    vxOptEdge* e = NewOptEdge(v1, v2);
    e->addedByTry = true;
    PushIslandEdge(e, island);
    return e;
}

void InsertEdge(vxOptGrid& grid, const vxOptEdge* e) {
    const vxVec3 ends[2] = {e->vertA->pv, e->vertB->pv};
    grid.Insert(static_cast<int>(e - optEdges), ends, 2);
}

// The island's edges on a grid, for the interior edges and the straightened outline.
void BuildEdgeGrid(vxOptGrid& grid, const vxOptIsland* island) {
    vxBounds area;
    area.Clear();
    for (const vxOptVertex* v = island->verts; v; v = v->islandLink) {
        area.AddPoint(v->pv);
    }
    int count = 0;
    for (const vxOptEdge* e = island->edges; e; e = e->islandLink) {
        count++;
    }
    grid.Reset(area, count);
    for (const vxOptEdge* e = island->edges; e; e = e->islandLink) {
        InsertEdge(grid, e);
    }
}

// Whether an edge of the island rules the candidate out, as a test of every edge would answer:
// only an edge that passes near the candidate can.
bool GridBlocked(vxOptGrid& grid, const vxOptVertex* v1, const vxOptVertex* v2) {
    const candidateBox_t box = CandidateBox(v1, v2);
    const vxVec3 ends[2] = {v1->pv, v2->pv};
    for (int id : grid.Near(ends, 2)) {
        const vxOptEdge* e = &optEdges[id];
        if (e->islandSlot && EdgeBlocks(e, v1, v2, box)) {
            return true;
        }
    }
    return false;
}

// Set while the outline is straightened, for the joins it tries.
vxOptGrid* outlineGrid;

// Whether no corner but the three lies in or at the edge of the triangle.
bool TriangleEmpty(vxOptGrid& points, const std::vector<vxOptVertex*>& verts, const vxOptVertex* v,
                   const vxOptVertex* a, const vxOptVertex* b) {
    const vxVec3 corners[3] = {v->pv, a->pv, b->pv};
    const float tolerance = static_cast<float>(points.Rounding());
    for (int id : points.Near(corners, 3)) {
        const vxOptVertex* u = verts[static_cast<size_t>(id)];
        if (u == v || u == a || u == b) {
            continue;
        }
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++) {
            const vxVec3 side = corners[(k + 1) % 3] - corners[k];
            inside = Cross2D(side, u->pv - corners[k]) >= -tolerance * LengthFast(side);
        }
        if (inside) {
            return false;
        }
    }
    return true;
}

// Whether no corner can lie in the turn from a to b around v. Less than half a turn: an empty
// triangle closed by an edge. Half a turn or more: a turn that the corners' bounds lie outside.
bool TurnClosed(const vxOptVertex* v, const vxOptVertex* a, const vxOptVertex* b, vxOptGrid& points,
                const std::vector<vxOptVertex*>& verts, const vxBounds& area) {
    if (StrictlyCounterClockwise(v, a, b)) {
        return FindEdge(a, b) && TriangleEmpty(points, verts, v, a, b);
    }
    const vxVec3 da = a->pv - v->pv;
    const vxVec3 db = b->pv - v->pv;
    const float turn = Cross2D(da, db);
    const bool half = turn == 0.0f && da * db < 0.0f;
    if (turn > 0.0f || (turn == 0.0f && !half)) {
        return false;  // too thin to judge, or both edges one way
    }
    for (int i = 0; i < 4; i++) {
        const vxVec3 dc = vxVec3(area[i & 1].x, area[i >> 1].y, 0.0f) - v->pv;
        if (dc.x == 0.0f && dc.y == 0.0f) {
            continue;
        }
        // A bounds corner must lie on the far side of a's line, and for more than half a turn
        // also on the near side of b's.
        if (Cross2D(da, dc) > 0.0f || (!half && Cross2D(db, dc) < 0.0f)) {
            return false;
        }
    }
    return true;
}

// A corner is closed when its edges fan round it through closed turns: every segment from it to
// another corner then crosses the fan's rim or runs along one of its edges, so no candidate from
// it can be added any more.
bool CornerClosed(const vxOptVertex* v, vxOptGrid& points, const std::vector<vxOptVertex*>& verts, const vxBounds& area,
                  std::vector<std::pair<double, vxOptVertex*>>& around) {
    around.clear();
    for (const vxOptEdge* e = v->edges; e; e = NextInVert(e, v)) {
        vxOptVertex* o = OtherEnd(e, v);
        const double angle = std::atan2(static_cast<double>(o->pv.y) - v->pv.y, static_cast<double>(o->pv.x) - v->pv.x);
        around.push_back({angle, o});
    }
    if (around.size() < 2) {
        return false;
    }
    std::sort(around.begin(), around.end(),
              [](const std::pair<double, vxOptVertex*>& p, const std::pair<double, vxOptVertex*>& q) {
                  return p.first < q.first;
              });
    for (size_t k = 0; k < around.size(); k++) {
        if (!TurnClosed(v, around[k].second, around[(k + 1) % around.size()].second, points, verts, area)) {
            return false;
        }
    }
    return true;
}

// A ring holds a few pairs per open corner; a denser one is taken in halves, so that its corners
// can close before the far pairs are made.
const size_t RING_PAIRS_PER_CORNER = 16;
// A group whose corners will not close (a tangle of crossings no map makes) would test every
// pair: past this many tests per corner it is left as it came.
const int TESTS_PER_CORNER = 32;
const int TESTS_BASE = 250000;
// Gathering a ring's pairs visits the corners near each open one; a tangle whose rings never
// part visits them again and again, so the visits have a bound of their own (the groups of a
// field of 10,000 boxes visit about 3.3 for each test the bound above allows).
const int VISITS_PER_TEST = 16;

// The pairs of open corners whose length lies in (inner, outer]; false when there are more than a
// ring may hold.
bool RingCandidates(const std::vector<vxOptVertex*>& verts, vxOptGrid& points, const std::vector<char>& closed,
                    const std::vector<int>& open, double inner, double outer, bool all, size_t limit,
                    std::vector<candidate_t>& candidates, double& visited) {
    candidates.clear();
    auto consider = [&](int i, int j) {
        visited += 1.0;
        const float length = LengthFast(verts[static_cast<size_t>(i)]->pv - verts[static_cast<size_t>(j)]->pv);
        if (length > inner && length <= outer) {
            candidates.push_back({length, i, j});
        }
        return candidates.size() <= limit;
    };
    if (all || open.size() <= 1024) {
        for (size_t a = 0; a < open.size(); a++) {
            for (size_t b = a + 1; b < open.size(); b++) {
                if (!consider(open[a], open[b])) {
                    return false;
                }
            }
        }
        return true;
    }
    const float r = static_cast<float>(outer * 1.01 + points.Margin());
    for (int i : open) {
        const vxVec3& p = verts[static_cast<size_t>(i)]->pv;
        const vxVec3 box[4] = {vxVec3(p.x - r, p.y - r, 0.0f), vxVec3(p.x + r, p.y - r, 0.0f),
                               vxVec3(p.x + r, p.y + r, 0.0f), vxVec3(p.x - r, p.y + r, 0.0f)};
        const auto& near = points.Near(box, 4);
        visited += static_cast<double>(near.size());
        for (int j : near) {
            if (j > i && !closed[static_cast<size_t>(j)] && !consider(i, j)) {
                return false;
            }
        }
    }
    return true;
}

// Every pair of corners joined shortest first where no edge blocks it. The pairs are taken in
// rings of doubling length, each ring in the order of the whole list; a closed corner joins no
// more pairs, so the far pairs of a filled region are never made. False when the group is too
// tangled to finish.
bool AddInteriorOptEdges(vxOptIsland* island) {
    std::vector<vxOptVertex*> verts;
    vxBounds area;
    area.Clear();
    for (vxOptVertex* v = island->verts; v; v = v->islandLink) {
        if (v->edges) {
            verts.push_back(v);
            area.AddPoint(v->pv);
        }
    }
    const int count = static_cast<int>(verts.size());
    vxOptGrid edges;
    BuildEdgeGrid(edges, island);
    vxOptGrid points;
    points.Reset(area, count);
    for (int i = 0; i < count; i++) {
        points.Insert(i, &verts[static_cast<size_t>(i)]->pv, 1);
    }
    // The first ring reaches a few corners' spacing.
    double reach = HUGE_VAL;
    double diagonal = HUGE_VAL;
    if (!area.IsCleared()) {
        const double width = static_cast<double>(area[1].x) - area[0].x;
        const double height = static_cast<double>(area[1].y) - area[0].y;
        diagonal = std::sqrt(width * width + height * height);
        int side = 1;
        while (side * side < count / 2 && side < 1024) {
            side *= 2;
        }
        const double spacing = 2.0 * std::max(width, height) / side;
        if (spacing > 0.0 && std::isfinite(spacing)) {
            reach = spacing;
        }
    }
    std::vector<char> closed(verts.size(), 0);
    std::vector<int> open;
    std::vector<candidate_t> candidates;
    std::vector<std::pair<double, vxOptVertex*>> around;
    double inner = -HUGE_VAL;
    int tested = 0;
    int added = 0;
    double visited = 0.0;
    const double budget = static_cast<double>(TESTS_PER_CORNER) * count + TESTS_BASE;
    for (;;) {
        bool last = !(reach < diagonal * 1.01);
        double outer = last ? HUGE_VAL : reach;
        open.clear();
        for (int i = 0; i < count; i++) {
            if (!closed[static_cast<size_t>(i)]) {
                open.push_back(i);
            }
        }
        // A ring with too many pairs is taken in two halves, the nearer first.
        size_t limit = std::max(RING_PAIRS_PER_CORNER * open.size(), static_cast<size_t>(4096));
        while (!RingCandidates(verts, points, closed, open, inner, outer, last, limit, candidates, visited)) {
            if (visited > static_cast<double>(VISITS_PER_TEST) * budget) {
                return false;
            }
            const double start = std::isfinite(inner) ? inner : 0.0;
            const double end = std::isfinite(outer) ? outer : diagonal;
            const double middle = start + (end - start) * 0.5;
            if (!(middle > start && middle < outer && std::isfinite(middle))) {
                limit = SIZE_MAX;  // lengths too alike to part: the ring whole
                continue;
            }
            outer = middle;
            last = false;
        }
        // Equal lengths in the pairs' order, so every host makes the same triangles.
        std::sort(candidates.begin(), candidates.end(), [](const candidate_t& a, const candidate_t& b) {
            if (a.length != b.length) {
                return a.length < b.length;
            }
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        if (tested + static_cast<double>(candidates.size()) > budget ||
            visited > static_cast<double>(VISITS_PER_TEST) * budget) {
            return false;
        }
        tested += static_cast<int>(candidates.size());
        for (const candidate_t& c : candidates) {
            vxOptVertex* v1 = verts[static_cast<size_t>(c.first)];
            vxOptVertex* v2 = verts[static_cast<size_t>(c.second)];
            if (!GridBlocked(edges, v1, v2)) {
                InsertEdge(edges, AddIslandEdge(v1, v2, island));
                added++;
            }
        }
        if (last) {
            break;
        }
        bool allClosed = true;
        for (int i : open) {
            closed[static_cast<size_t>(i)] = CornerClosed(verts[static_cast<size_t>(i)], points, verts, area, around);
            allClosed &= closed[static_cast<size_t>(i)] != 0;
        }
        if (allClosed) {
            break;
        }
        inner = outer;
        reach = outer * 2.0;
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i tested segments\n", tested);
        common->Printf("%6i added interior edges\n", added);
    }
    return true;
}

void LinkTriToEdge(vxOptTri* tri, vxOptEdge* edge) {
    for (int k = 0; k < 3; k++) {
        const vxOptVertex* from = tri->verts[k];
        const vxOptVertex* to = tri->verts[(k + 1) % 3];
        vxOptTri** slot = nullptr;
        if (edge->vertA == to && edge->vertB == from) {
            slot = &edge->frontTri;
        } else if (edge->vertA == from && edge->vertB == to) {
            slot = &edge->backTri;
        }
        if (slot) {
            if (*slot) {
                common->Printf("Warning: LinkTriToEdge: already in use\n");
                return;
            }
            *slot = tri;
            return;
        }
    }
    common->Error("LinkTriToEdge: edge not found on tri");
}

bool InProjectedTriangle(const vxVec3& p, const vxMapTri* t) {
    const vxOptVertex* v[3] = {static_cast<const vxOptVertex*>(t->optVerts[0]),
                               static_cast<const vxOptVertex*>(t->optVerts[1]),
                               static_cast<const vxOptVertex*>(t->optVerts[2])};
    bool inside = true;
    for (int k = 0; k < 3 && inside; k++) {
        inside = Cross2D(v[(k + 1) % 3]->pv - v[k]->pv, p - v[k]->pv) >= 0.0f;
    }
    return inside;
}

// The group's forward input triangles on a grid, while its triangles are built.
struct inputTris_t {
    vxOptGrid grid;
    std::vector<const vxMapTri*> tris;
};
inputTris_t* inputTris;

void GridInputTriangles(inputTris_t& input, const vxOptimizeGroup* group) {
    input.tris.clear();
    for (const vxMapTri* t = group->tris; t; t = t->next) {
        if (t->optVerts[0]) {
            input.tris.push_back(t);
        }
    }
    input.grid.Reset(optBounds2D, static_cast<int>(input.tris.size()));
    for (size_t i = 0; i < input.tris.size(); i++) {
        const vxMapTri* t = input.tris[i];
        const vxVec3 corners[3] = {static_cast<const vxOptVertex*>(t->optVerts[0])->pv,
                                   static_cast<const vxOptVertex*>(t->optVerts[1])->pv,
                                   static_cast<const vxOptVertex*>(t->optVerts[2])->pv};
        input.grid.Insert(static_cast<int>(i), corners, 3);
    }
}

// Inside or on the boundary of one of the group's input triangles, as projected.
bool InInputTriangle(const vxVec3& p, const vxOptimizeGroup* group) {
    if (inputTris) {
        for (int id : inputTris->grid.Near(&p, 1)) {
            if (InProjectedTriangle(p, inputTris->tris[static_cast<size_t>(id)])) {
                return true;
            }
        }
        return false;
    }
    for (const vxMapTri* t = group->tris; t; t = t->next) {
        if (t->optVerts[0] && InProjectedTriangle(p, t)) {
            return true;  // a backwards one has no corners
        }
    }
    return false;
}

void CreateOptTri(vxOptVertex* first, vxOptEdge* e1, vxOptEdge* e2, vxOptEdge* opposite, vxOptIsland* island) {
    vxOptVertex* second = OtherEnd(e1, first);
    vxOptVertex* third = OtherEnd(e2, first);
    if (!Touches(e1, first) || !Touches(e2, first) || !Touches(opposite, second) || !Touches(opposite, third)) {
        common->Error("CreateOptTri: mislinked edge");
    }
    if (second == third || first == second || first == third) {
        common->Error("CreateOptTri: invalid");
    }
    vxOptTri* tri = new vxOptTri;
    tri->verts[0] = first;
    tri->verts[1] = second;
    tri->verts[2] = third;
    const float oneThird = 1.0f / 3.0f;
    tri->midpoint = vxVec3((first->pv.x + second->pv.x + third->pv.x) * oneThird,
                           (first->pv.y + second->pv.y + third->pv.y) * oneThird,
                           (first->pv.z + second->pv.z + third->pv.z) * oneThird);
    tri->filled = InInputTriangle(tri->midpoint, island->group);
    tri->next = island->tris;
    island->tris = tri;
    LinkTriToEdge(tri, e1);
    LinkTriToEdge(tri, e2);
    LinkTriToEdge(tri, opposite);
}

void BuildOptTriangles(vxOptIsland* island) {
    FreeIslandTris(island);
    for (vxOptVertex* v = island->verts; v; v = v->islandLink) {
        v->emitted = false;
    }
    for (vxOptEdge* e = island->edges; e; e = e->islandLink) {
        e->frontTri = e->backTri = nullptr;
    }
    for (vxOptVertex* v = island->verts; v; v = v->islandLink) {
        for (vxOptEdge* e1 = v->edges; e1; e1 = NextInVert(e1, v)) {
            if (!Touches(e1, v)) {
                common->Error("BuildOptTriangles: mislinked edge");
            }
            vxOptVertex* a = OtherEnd(e1, v);
            if (a->emitted) {
                continue;
            }
            for (vxOptEdge* e2 = v->edges; e2; e2 = NextInVert(e2, v)) {
                if (e2 == e1) {
                    continue;
                }
                vxOptVertex* b = OtherEnd(e2, v);
                if (b->emitted || !StrictlyCounterClockwise(v, a, b)) {
                    continue;
                }
                // No other edge of v inside the wedge between a and b.
                bool wedged = false;
                for (vxOptEdge* e3 = v->edges; e3 && !wedged; e3 = NextInVert(e3, v)) {
                    if (e3 == e1 || e3 == e2) {
                        continue;
                    }
                    vxOptVertex* c = OtherEnd(e3, v);
                    wedged = StrictlyCounterClockwise(v, a, c) && StrictlyCounterClockwise(v, c, b);
                }
                if (wedged) {
                    continue;
                }
                vxOptEdge* opposite = nullptr;
                for (vxOptEdge* e = a->edges; e && !opposite; e = NextInVert(e, a)) {
                    if (e != e1 && OtherEnd(e, a) == b) {
                        opposite = e;
                    }
                }
                if (!opposite) {
                    common->Printf("Warning: BuildOptTriangles: couldn't locate opposite\n");
                    continue;
                }
                CreateOptTri(v, e1, e2, opposite, island);
            }
        }
        v->emitted = true;
    }
}

// A straight-through vertex with two edges is dropped and its neighbours joined.
void RemoveIfColinear(vxOptVertex* v, vxOptIsland* island) {
    while (v) {
        const int count = EdgeCount(v);
        if (count == 1) {
            common->Printf("WARNING: vertex with only one edge\n");
        }
        if (count != 2) {
            return;
        }
        vxOptEdge* e1 = v->edges;
        vxOptEdge* e2 = NextInVert(e1, v);
        if (!Touches(e1, v) || !Touches(e2, v)) {
            common->Error("RemoveIfColinear: mislinked edge");
        }
        vxOptVertex* a = OtherEnd(e1, v);
        vxOptVertex* b = OtherEnd(e2, v);
        if (a == b) {
            common->Error("RemoveIfColinear: mislinked edge");
        }
        if ((a->pv - v->pv) * (b->pv - v->pv) >= 0.0f) {
            return;
        }
        const vxVec3 direction = NormalizedFast(b->drawVert.position - a->drawVert.position);
        const vxVec3 offset = v->drawVert.position - a->drawVert.position;
        if ((offset - direction * (offset * direction)).Length() > 0.1f) {
            return;
        }
        RemoveEdgeEverywhere(e1, island);
        RemoveEdgeEverywhere(e2, island);
        if (v->edges) {
            common->Error("RemoveIfColinear: didn't remove properly");
        }
        vxOptEdge* joined = FindEdge(a, b);
        if (joined) {
            RemoveEdgeEverywhere(joined, island);
        } else if (TryAddOptEdge(a, b, island)) {
            // The straightened outline keeps the region on the side a→v had it.
            vxOptEdge* straight = FindEdge(a, b);
            straight->exterior = true;
            straight->filledOnLeft = e1->vertA == a ? e1->filledOnLeft : !e1->filledOnLeft;
        } else {
            for (vxOptEdge* e : {e1, e2}) {
                PushIslandEdge(e, island);
                LinkEdgeToVerts(e);
            }
            return;
        }
        RemoveIfColinear(a, island);
        v = b;
    }
}

// 1 when the triangle lies on the exterior edge's filled side, 0 on the other, -1 when it is not
// linked to the edge.
int FilledBeside(const vxOptTri* tri, const vxOptEdge* e) {
    if (e->backTri == tri) {
        return e->filledOnLeft ? 1 : 0;
    }
    if (e->frontTri == tri) {
        return e->filledOnLeft ? 0 : 1;
    }
    return -1;
}

vxOptTri* AcrossEdge(const vxOptTri* tri, const vxOptEdge* e) {
    return e->frontTri == tri ? e->backTri : (e->backTri == tri ? e->frontTri : nullptr);
}

// After the colinear removal a midpoint may lie in a sliver of input that the straightened
// outline left out (or took in), and fill a triangle beyond the outline. The outline knows its
// filled side: triangles beside it take that, the others their neighbours' across the edges
// inside; the midpoint's answer stays only where the outline does not settle it.
void FillFromOutline(vxOptIsland* island) {
    std::unordered_set<const vxOptTri*> settled;
    std::vector<vxOptTri*> spreading;
    for (vxOptTri* tri = island->tris; tri; tri = tri->next) {
        int filled = -1;
        bool agree = true;
        for (int k = 0; k < 3; k++) {
            const vxOptEdge* e = FindEdge(tri->verts[k], tri->verts[(k + 1) % 3]);
            const int beside = e && e->exterior ? FilledBeside(tri, e) : -1;
            if (beside >= 0) {
                agree &= filled < 0 || filled == beside;
                filled = beside;
            }
        }
        if (filled < 0) {
            continue;
        }
        settled.insert(tri);
        if (agree) {
            tri->filled = filled == 1;
            spreading.push_back(tri);
        }
    }
    while (!spreading.empty()) {
        const vxOptTri* tri = spreading.back();
        spreading.pop_back();
        for (int k = 0; k < 3; k++) {
            const vxOptEdge* e = FindEdge(tri->verts[k], tri->verts[(k + 1) % 3]);
            vxOptTri* other = e && !e->exterior ? AcrossEdge(tri, e) : nullptr;
            if (other && settled.insert(other).second) {
                other->filled = tri->filled;
                spreading.push_back(other);
            }
        }
    }
}

void ClassifyEdges(vxOptIsland* island) {
    int interior = 0;
    int exterior = 0;
    for (vxOptEdge* e = island->edges; e;) {
        vxOptEdge* next = e->islandLink;
        const bool front = e->frontTri && e->frontTri->filled;
        const bool back = e->backTri && e->backTri->filled;
        if (front == back) {
            RemoveEdgeEverywhere(e, island);
            interior++;
        } else {
            // A triangle is on the left of vertA→vertB when it is the edge's back triangle.
            e->exterior = true;
            e->filledOnLeft = back;
            exterior++;
        }
        e = next;
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i original interior edges\n", interior);
        common->Printf("%6i original exterior edges\n", exterior);
    }
}

void ValidateEdgeCounts(const vxOptIsland* island) {
    for (const vxOptVertex* v = island->verts; v; v = v->islandLink) {
        for (const vxOptEdge* e = v->edges; e; e = NextInVert(e, v)) {
            if (!Touches(e, v)) {
                common->Error("ValidateEdgeCounts: mislinked");
            }
        }
    }
}

void PruneVertexes(vxOptIsland* island) {
    int kept = 0;
    int freed = 0;
    for (vxOptVertex** link = &island->verts; *link;) {
        vxOptVertex* v = *link;
        const int count = EdgeCount(v);
        if (count == 0 || count == 1) {
            if (count == 1) {
                RemoveEdgeEverywhere(v->edges, island);
            }
            *link = v->islandLink;
            freed++;
            continue;
        }
        kept++;
        link = &v->islandLink;
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i verts kept\n", kept);
        common->Printf("%6i verts freed\n", freed);
    }
}

// The projection axes of the group's plane.
void SetGroupAxes(vxOptimizeGroup* group) {
    const vxVec3 n = dmapGlobals.planes[group->planeNum].Normal();
    const float xy = n.x * n.x + n.y * n.y;
    vxVec3 u(1.0f, 0.0f, 0.0f);
    if (xy != 0.0f) {
        const float scale = 1.0f / std::sqrt(xy);
        u = vxVec3(-n.y * scale, n.x * scale, 0.0f);
    }
    group->axis[0] = u;
    group->axis[1] = vxVec3(n.z * u.y, -n.z * u.x, n.y * u.x - n.x * u.y);
}

// The corners as vertexes and the edges of the triangles that face the plane's way.
void CollectOriginalEdges(vxOptimizeGroup* group) {
    numOptVerts = 0;
    numOptEdges = 0;
    originalEdges.clear();
    vertexByPosition.clear();
    optBounds2D.Clear();
    std::unordered_set<uint64_t> pairs;
    for (vxMapTri* t = group->tris; t; t = t->next) {
        vxOptVertex* v[3];
        for (int i = 0; i < 3; i++) {
            v[i] = FindOrAddOptVertex(&t->verts[i], group);
            t->optVerts[i] = v[i];
        }
        if (!StrictlyCounterClockwise(v[0], v[1], v[2])) {
            common->Printf("WARNING: backwards triangle in input!\n");
            // Nor does it fill anything: a triangle collapsed to a point would pass every
            // inside test and fill the whole plane.
            t->optVerts[0] = t->optVerts[1] = t->optVerts[2] = nullptr;
            continue;
        }
        for (int i = 0; i < 3; i++) {
            vxOptVertex* a = v[i];
            vxOptVertex* b = v[(i + 1) % 3];
            if (a == b) {
                continue;
            }
            const uint64_t lo = static_cast<uint64_t>(std::min(a, b) - optVerts);
            const uint64_t hi = static_cast<uint64_t>(std::max(a, b) - optVerts);
            if (pairs.insert(lo << 32 | hi).second) {
                originalEdges.push_back({a, b});
            }
        }
    }
}

void EmitTriangles(vxOptIsland* island) {
    vxOptimizeGroup* group = island->group;
    const vxVec3 normal = dmapGlobals.planes[group->planeNum].Normal();
    int out = 0;
    for (const vxOptTri* tri = island->tris; tri; tri = tri->next) {
        if (!tri->filled) {
            continue;
        }
        vxMapTri* t = NewMapTri();
        t->material = group->material;
        t->mergeKey = group->mergeKey;
        for (int i = 0; i < 3; i++) {
            t->verts[i] = tri->verts[i]->drawVert;
        }
        vxPlane plane;
        PlaneOfMapTri(t, plane);
        if (plane.Normal() * normal > 0.0f) {
            t->next = group->optimizedTris;
            group->optimizedTris = t;
            out++;
        } else {
            common->Printf("WARNING: backwards triangle generated!\n");
            ReleaseMapTri(t);
        }
    }
    FreeIslandTris(island);
    if (dmapGlobals.verbose) {
        common->Printf("%6i tris out\n", out);
    }
}

// The group keeps its input triangles, their T-junctions repaired.
void KeepGroupAsItCame(vxOptIsland* island) {
    common->Warning("OptimizeOptGroup: %i corners too tangled to optimize, triangles kept", numOptVerts);
    FreeIslandTris(island);
    FreeTjHash();
}

void OptimizeOptGroup(vxOptimizeGroup* group) {
    // The group's own T-junctions first, the group cut off from its list.
    vxOptimizeGroup* next = group->next;
    group->next = nullptr;
    FixAreaGroupsTjunctions(group);
    group->next = next;

    SetGroupAxes(group);
    if (dmapGlobals.verbose) {
        common->Printf("----\n");
        common->Printf("%6i original tris\n", TriListLength(group->tris));
    }
    CollectOriginalEdges(group);
    SplitOriginalEdges(group);
    inputTris_t input;
    GridInputTriangles(input, group);
    inputTris = &input;
    // Cleared however the group's optimisation ends.
    struct inputScope_t {
        ~inputScope_t() { inputTris = nullptr; }
    } inputScope;

    vxOptIsland island = {group, nullptr, nullptr, nullptr};
    for (int i = 0; i < numOptVerts; i++) {
        optVerts[i].islandLink = island.verts;
        island.verts = &optVerts[i];
    }
    for (int i = 0; i < numOptEdges; i++) {
        PushIslandEdge(&optEdges[i], &island);
    }
    if (!AddInteriorOptEdges(&island)) {
        KeepGroupAsItCame(&island);
        return;
    }
    BuildOptTriangles(&island);
    ClassifyEdges(&island);
    ValidateEdgeCounts(&island);
    if (dmapGlobals.verbose) {
        common->Printf("%6i original exterior edges\n", IslandEdgeCount(&island));
    }
    {
        vxOptGrid grid;
        BuildEdgeGrid(grid, &island);
        outlineGrid = &grid;
        struct outlineScope_t {
            ~outlineScope_t() { outlineGrid = nullptr; }
        } outlineScope;
        for (vxOptVertex* v = island.verts; v; v = v->islandLink) {
            RemoveIfColinear(v, &island);
        }
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i optimized exterior edges\n", IslandEdgeCount(&island));
    }
    PruneVertexes(&island);
    if (!AddInteriorOptEdges(&island)) {
        KeepGroupAsItCame(&island);
        return;
    }
    BuildOptTriangles(&island);
    FillFromOutline(&island);
    EmitTriangles(&island);

    FreeTjHash();
    ReleaseTriList(group->tris);
    group->tris = group->optimizedTris;
    group->optimizedTris = nullptr;
}

// The position's key, -0 and +0 alike.
uint64_t PositionKey(float x, float y) {
    x += 0.0f;
    y += 0.0f;
    uint32_t bx, by;
    memcpy(&bx, &x, sizeof(bx));
    memcpy(&by, &y, sizeof(by));
    return static_cast<uint64_t>(bx) << 32 | by;
}

}  // namespace

vxOptVertex* FindOrAddOptVertex(const vxDrawVert* v, vxOptimizeGroup* group) {
    const float x = v->position * group->axis[0];
    const float y = v->position * group->axis[1];
    const bool hashable = !std::isnan(x) && !std::isnan(y);
    if (hashable) {
        auto found = vertexByPosition.find(PositionKey(x, y));
        if (found != vertexByPosition.end()) {
            return &optVerts[found->second];
        }
    }
    if (numOptVerts == MAX_OPT_VERTEXES) {
        common->Error("MAX_OPT_VERTEXES");
    }
    vxOptVertex* ov = &optVerts[numOptVerts];
    memset(static_cast<void*>(ov), 0, sizeof(*ov));
    ov->drawVert = *v;
    ov->pv = vxVec3(x, y, 0.0f);
    if (hashable) {
        vertexByPosition[PositionKey(x, y)] = numOptVerts;
    }
    numOptVerts++;
    optBounds2D.AddPoint(vxVec3(x, y, 0.0f));
    return ov;
}

bool OptEdgesCross(const vxOptVertex* p, const vxOptVertex* q, const vxOptVertex* a, const vxOptVertex* b) {
    if (OnLine(a, b, p) && OnLine(a, b, q)) {
        return ColinearOverlap(p, q, a, b);
    }
    if (p == a || p == b || q == a || q == b) {
        return false;
    }
    const int sp = StrictSide(a->pv, b->pv, p->pv);
    const int sq = StrictSide(a->pv, b->pv, q->pv);
    return !(sp != 0 && sp == sq);
}

bool TryAddOptEdge(vxOptVertex* v1, vxOptVertex* v2, vxOptIsland* island) {
    if (outlineGrid) {
        if (GridBlocked(*outlineGrid, v1, v2)) {
            return false;
        }
        InsertEdge(*outlineGrid, AddIslandEdge(v1, v2, island));
        return true;
    }
    const candidateBox_t box = CandidateBox(v1, v2);
    for (const vxOptEdge* e = island->edges; e; e = e->islandLink) {
        if (EdgeBlocks(e, v1, v2, box)) {
            return false;
        }
    }
    AddIslandEdge(v1, v2, island);
    return true;
}

void OptimizeGroups(vxOptimizeGroup* groups) {
    const int in = GroupListTriCount(groups);
    for (vxOptimizeGroup* g = groups; g; g = g->next) {
        OptimizeOptGroup(g);
    }
    const int afterEdges = GroupListTriCount(groups);
    FixAreaGroupsTjunctions(groups);
    FreeTjHash();
    const int afterTjunctions = GroupListTriCount(groups);
    for (vxOptimizeGroup* g = groups; g; g = g->next) {
        for (vxMapTri* t = g->tris; t; t = t->next) {
            t->planeNum = g->planeNum;
        }
    }
    common->Printf("----- OptimizeAreaGroups Results -----\n");
    common->Printf("%6i tris in\n", in);
    common->Printf("%6i tris after edge removal optimization\n", afterEdges);
    common->Printf("%6i tris after final t junction fixing\n", afterTjunctions);
}

void OptimizeEntity(vxDmapEntity* e) {
    common->Printf("----- OptimizeEntity -----\n");
    for (int i = 0; i < e->numAreas; i++) {
        if (e->areas[i].groups) {
            OptimizeGroups(e->areas[i].groups);
        }
    }
}
