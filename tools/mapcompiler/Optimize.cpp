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

void RemoveEdgeFromIsland(vxOptEdge* e, vxOptIsland* island) {
    for (vxOptEdge** link = &island->edges; *link; link = &(*link)->islandLink) {
        if (*link == e) {
            *link = e->islandLink;
            return;
        }
    }
    common->Error("RemoveEdgeFromIsland: couldn't free edge");
}

void RemoveEdgeEverywhere(vxOptEdge* e, vxOptIsland* island) {
    RemoveEdgeFromVert(e, e->vertA);
    RemoveEdgeFromVert(e, e->vertB);
    RemoveEdgeFromIsland(e, island);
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
    for (int i = 0; i < numOriginal; i++) {
        for (int j = i + 1; j < numOriginal; j++) {
            const originalEdge_t& ei = originalEdges[static_cast<size_t>(i)];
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
    e->islandLink = island->edges;
    island->edges = e;
    return e;
}

// The island's edges by the cells of a grid over its corners that their boxes cover, so a
// candidate is tested only against the edges near it; the answer is the full scan's.
class vxOptEdgeGrid {
public:
    explicit vxOptEdgeGrid(const vxOptIsland* island) {
        bounds.Clear();
        int count = 0;
        for (const vxOptVertex* v = island->verts; v; v = v->islandLink) {
            bounds.AddPoint(v->pv);
        }
        for (const vxOptEdge* e = island->edges; e; e = e->islandLink) {
            count++;
        }
        size = 1;
        while (size * size < count / 2 && size < 128) {
            size *= 2;
        }
        const float width = bounds[1].x - bounds[0].x, height = bounds[1].y - bounds[0].y;
        scaleX = width > 0.0f ? size / width : 0.0f;
        scaleY = height > 0.0f ? size / height : 0.0f;
        cells.resize(static_cast<size_t>(size * size));
        stamps.assign(static_cast<size_t>(numOptEdges), 0);
        for (vxOptEdge* e = island->edges; e; e = e->islandLink) {
            Insert(e);
        }
    }
    void Insert(vxOptEdge* e) {
        const size_t index = static_cast<size_t>(e - optEdges);
        if (index >= stamps.size()) {
            stamps.resize(index + 1, 0);
        }
        int x0, x1, y0, y1;
        Cells(CandidateBox(e->vertA, e->vertB), x0, x1, y0, y1);
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                cells[static_cast<size_t>(y * size + x)].push_back(e);
            }
        }
    }
    bool Blocked(const vxOptVertex* v1, const vxOptVertex* v2) {
        const candidateBox_t box = CandidateBox(v1, v2);
        int x0, x1, y0, y1;
        Cells(box, x0, x1, y0, y1);
        stamp++;
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                for (const vxOptEdge* e : cells[static_cast<size_t>(y * size + x)]) {
                    int& seen = stamps[static_cast<size_t>(e - optEdges)];
                    if (seen == stamp) {
                        continue;
                    }
                    seen = stamp;
                    if (EdgeBlocks(e, v1, v2, box)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    int Cell(float v, float origin, float scale) const {
        const float c = (v - origin) * scale;
        return c <= 0.0f ? 0 : (c >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(c));
    }
    void Cells(const candidateBox_t& box, int& x0, int& x1, int& y0, int& y1) const {
        x0 = Cell(box.minX, bounds[0].x, scaleX);
        x1 = Cell(box.maxX, bounds[0].x, scaleX);
        y0 = Cell(box.minY, bounds[0].y, scaleY);
        y1 = Cell(box.maxY, bounds[0].y, scaleY);
    }

    vxBounds bounds;
    int size;
    float scaleX, scaleY;
    std::vector<std::vector<const vxOptEdge*>> cells;
    std::vector<int> stamps;
    int stamp = 0;
};

void AddInteriorOptEdges(vxOptIsland* island) {
    std::vector<vxOptVertex*> verts;
    for (vxOptVertex* v = island->verts; v; v = v->islandLink) {
        if (v->edges) {
            verts.push_back(v);
        }
    }
    std::vector<candidate_t> candidates;
    candidates.reserve(verts.size() * (verts.size() > 0 ? verts.size() - 1 : 0) / 2);
    for (int i = 0; i < static_cast<int>(verts.size()); i++) {
        for (int j = i + 1; j < static_cast<int>(verts.size()); j++) {
            candidates.push_back(
                {LengthFast(verts[static_cast<size_t>(i)]->pv - verts[static_cast<size_t>(j)]->pv), i, j});
        }
    }
    // Equal lengths in the pairs' order, so every host makes the same triangles.
    std::sort(candidates.begin(), candidates.end(), [](const candidate_t& a, const candidate_t& b) {
        if (a.length != b.length) {
            return a.length < b.length;
        }
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    int added = 0;
    vxOptEdgeGrid grid(island);
    for (const candidate_t& c : candidates) {
        vxOptVertex* v1 = verts[static_cast<size_t>(c.first)];
        vxOptVertex* v2 = verts[static_cast<size_t>(c.second)];
        if (!grid.Blocked(v1, v2)) {
            grid.Insert(AddIslandEdge(v1, v2, island));
            added++;
        }
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i tested segments\n", static_cast<int>(candidates.size()));
        common->Printf("%6i added interior edges\n", added);
    }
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

// Inside or on the boundary of one of the group's input triangles, as projected.
bool InInputTriangle(const vxVec3& p, const vxOptimizeGroup* group) {
    for (const vxMapTri* t = group->tris; t; t = t->next) {
        if (!t->optVerts[0]) {
            continue;  // backwards
        }
        const vxOptVertex* v[3] = {static_cast<const vxOptVertex*>(t->optVerts[0]),
                                   static_cast<const vxOptVertex*>(t->optVerts[1]),
                                   static_cast<const vxOptVertex*>(t->optVerts[2])};
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++) {
            inside = Cross2D(v[(k + 1) % 3]->pv - v[k]->pv, p - v[k]->pv) >= 0.0f;
        }
        if (inside) {
            return true;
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
                e->islandLink = island->edges;
                island->edges = e;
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

    vxOptIsland island = {group, nullptr, nullptr, nullptr};
    for (int i = 0; i < numOptVerts; i++) {
        optVerts[i].islandLink = island.verts;
        island.verts = &optVerts[i];
    }
    for (int i = 0; i < numOptEdges; i++) {
        optEdges[i].islandLink = island.edges;
        island.edges = &optEdges[i];
    }
    AddInteriorOptEdges(&island);
    BuildOptTriangles(&island);
    ClassifyEdges(&island);
    ValidateEdgeCounts(&island);
    if (dmapGlobals.verbose) {
        common->Printf("%6i original exterior edges\n", IslandEdgeCount(&island));
    }
    for (vxOptVertex* v = island.verts; v; v = v->islandLink) {
        RemoveIfColinear(v, &island);
    }
    if (dmapGlobals.verbose) {
        common->Printf("%6i optimized exterior edges\n", IslandEdgeCount(&island));
    }
    PruneVertexes(&island);
    AddInteriorOptEdges(&island);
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
