// Merging and melting the brush BSP's portals: portals between the same leaves and coplanar
// pieces against solid become one, and the vertices of neighbouring portals are inserted into
// the edges they lie on, so the stored faces share their edges.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/HashIndex.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

vxBrushBSPTreeNode* OtherNode(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* node) {
    return p->nodes[!p->SideOf(node)];
}

bool BoundsMeet(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

vxBrushBSPPortal* NextPortal(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* node) {
    return p->next[p->SideOf(node)];
}

void Unlink(vxBrushBSPPortal* p) {
    vxBrushBSPTreeNode* front = p->nodes[0];
    vxBrushBSPTreeNode* back = p->nodes[1];
    if (front) {
        p->RemoveFromNode(front);
    }
    if (back) {
        p->RemoveFromNode(back);
    }
    delete p;
}

}  // namespace

namespace {

// The portals of one node with many, on a grid by their bounds: a melt pass near one of them
// then looks at the portals near its box, not at all of the node's. Positions are the portals'
// places in the node's list, which a melt does not change.
class vxMeltPortalGrid {
public:
    explicit vxMeltPortalGrid(const vxBrushBSPTreeNode* node) {
        for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
            positions[p] = static_cast<int>(portals.size());
            portals.push_back(p);
        }
        indexed.resize(portals.size());
        for (size_t i = 0; i < portals.size(); i++) {
            Index(static_cast<int>(i));
        }
    }

    // After points went into the portal's winding: listed again where its bounds grew past.
    void Update(const vxBrushBSPPortal* portal) {
        auto it = positions.find(portal);
        if (it == positions.end()) {
            return;
        }
        const int i = it->second;
        vxBounds b;
        portal->winding->GetBounds(b);
        for (int a = 0; a < 3; a++) {
            if (b[0][a] < indexed[i][0][a] || b[1][a] > indexed[i][1][a]) {
                Index(i);
                return;
            }
        }
    }

    // The portals whose bounds may touch the box, in list order.
    void Near(const vxBounds& box, std::vector<vxBrushBSPPortal*>& out) const {
        std::vector<int> found(large);
        int lo[3], hi[3];
        if (!CellRange(box, lo, hi)) {
            found.clear();
            for (size_t i = 0; i < portals.size(); i++) {
                found.push_back(static_cast<int>(i));
            }
        } else {
            for (int z = lo[2]; z <= hi[2]; z++) {
                for (int y = lo[1]; y <= hi[1]; y++) {
                    for (int x = lo[0]; x <= hi[0]; x++) {
                        auto it = cells.find(Key(x, y, z));
                        if (it != cells.end()) {
                            found.insert(found.end(), it->second.begin(), it->second.end());
                        }
                    }
                }
            }
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
        out.clear();
        for (int i : found) {
            if (Touch(indexed[i], box)) {
                out.push_back(portals[i]);
            }
        }
    }

    // Nodes with fewer portals are walked whole.
    static const int MIN_PORTALS = 64;

private:
    static constexpr float CELL_SIZE = 128.0f;
    static const int MAX_PORTAL_CELLS = 64;

    void Index(int i) {
        vxBounds b;
        portals[i]->winding->GetBounds(b);
        // A little room, so that the points a melt inserts seldom need a new entry.
        b[0] -= vxVec3(1, 1, 1);
        b[1] += vxVec3(1, 1, 1);
        indexed[i] = b;
        int lo[3], hi[3];
        if (!CellRange(b, lo, hi)) {
            large.push_back(i);
            return;
        }
        for (int z = lo[2]; z <= hi[2]; z++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int x = lo[0]; x <= hi[0]; x++) {
                    cells[Key(x, y, z)].push_back(i);
                }
            }
        }
    }
    static bool CellRange(const vxBounds& b, int lo[3], int hi[3]) {
        long long count = 1;
        for (int a = 0; a < 3; a++) {
            lo[a] = vxMath::FloatToIntSat(std::floor(b[0][a] / CELL_SIZE));
            hi[a] = vxMath::FloatToIntSat(std::floor(b[1][a] / CELL_SIZE));
            hi[a] = hi[a] < lo[a] ? lo[a] : hi[a];
            count *= static_cast<long long>(hi[a]) - lo[a] + 1;
            if (count > MAX_PORTAL_CELLS) {
                return false;
            }
        }
        return true;
    }
    static bool Touch(const vxBounds& a, const vxBounds& b) {
        for (int i = 0; i < 3; i++) {
            if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
                return false;
            }
        }
        return true;
    }
    static long long Key(int x, int y, int z) {
        return (static_cast<long long>(x) & 0x1fffff) | ((static_cast<long long>(y) & 0x1fffff) << 21) |
               ((static_cast<long long>(z) & 0x1fffff) << 42);
    }

    std::vector<vxBrushBSPPortal*> portals;
    std::unordered_map<const vxBrushBSPPortal*, int> positions;
    std::vector<vxBounds> indexed;
    std::unordered_map<long long, std::vector<int>> cells;
    std::vector<int> large;
};

}  // namespace

bool PointInBox(const vxBounds& box, const vxVec5& v) {
    const vxVec3 p(v.x, v.y, v.z);
    for (int i = 0; i < 3; i++) {
        if (p[i] < box[0][i] || p[i] > box[1][i]) {
            return false;
        }
    }
    return true;
}

// Windings with fewer points are searched point by point.
const int MIN_SORTED_POINTS = 48;

// A long winding's points sorted along the axis it is longest on; points with no place on it
// (not a number) are tried every time, as a plain box test lets them through.
class vxSortedPoints {
public:
    explicit vxSortedPoints(const vxWinding& w) {
        vxBounds b;
        w.GetBounds(b);
        const vxVec3 size = b[1] - b[0];
        axis = size.x >= size.y ? (size.x >= size.z ? 0 : 2) : (size.y >= size.z ? 1 : 2);
        for (int k = 0; k < w.GetNumPoints(); k++) {
            const float c = w[k][axis];
            if (c == c) {
                sorted.push_back({c, k});
            } else {
                unplaced.push_back(k);
            }
        }
        std::sort(sorted.begin(), sorted.end());
    }
    // The places, ascending, of the points in the box.
    void InBox(const vxWinding& w, const vxBounds& box, std::vector<int>& out) const {
        auto first = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(box[0][axis], -1));
        for (auto it = first; it != sorted.end() && it->first <= box[1][axis]; ++it) {
            if (PointInBox(box, w[it->second])) {
                out.push_back(it->second);
            }
        }
        for (const int k : unplaced) {
            if (PointInBox(box, w[k])) {
                out.push_back(k);
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    int axis;
    std::vector<std::pair<float, int>> sorted;
    std::vector<int> unplaced;
};

// The state of one melt: the points near the portal being melted (a list with a hash of 32
// cells per axis of the portal's box), the nodes one collection visited, and the portal grids
// of the nodes with many portals.
class vxMeltVertexSet {
public:
    vxMeltVertexSet() : points(128), keys(128), hash(32768, 128) {}

    // The node's portals that may touch the box, in list order.
    void NearPortals(const vxBrushBSPTreeNode* node, const vxBounds& box, std::vector<vxBrushBSPPortal*>& out) {
        int count = 0;
        for (const vxBrushBSPPortal* p = node->portals; p && count < vxMeltPortalGrid::MIN_PORTALS;
             p = p->next[p->SideOf(node)]) {
            count++;
        }
        if (count < vxMeltPortalGrid::MIN_PORTALS) {
            out.clear();
            for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
                out.push_back(p);
            }
            return;
        }
        std::unique_ptr<vxMeltPortalGrid>& grid = grids[node];
        if (!grid) {
            grid.reset(new vxMeltPortalGrid(node));
        }
        grid->Near(box, out);
    }
    // The places, in winding order, of the points of a portal's winding that lie in the box.
    // A long winding is searched on its points sorted along its longest axis.
    void PointsInBox(const vxBrushBSPPortal* portal, const vxBounds& box, std::vector<int>& out) {
        const vxWinding& w = *portal->winding;
        out.clear();
        if (w.GetNumPoints() < MIN_SORTED_POINTS) {
            for (int k = 0; k < w.GetNumPoints(); k++) {
                if (PointInBox(box, w[k])) {
                    out.push_back(k);
                }
            }
            return;
        }
        std::unique_ptr<vxSortedPoints>& sorted = sortedPoints[portal];
        if (!sorted) {
            sorted.reset(new vxSortedPoints(w));
        }
        sorted->InBox(w, box, out);
    }
    // The portal's winding took points: the grids of both its nodes follow.
    void PortalGrew(const vxBrushBSPPortal* portal) {
        sortedPoints.erase(portal);
        for (const vxBrushBSPTreeNode* node : portal->nodes) {
            auto it = grids.find(node);
            if (it != grids.end()) {
                it->second->Update(portal);
            }
        }
    }

    vxList<vxBrushBSPTreeNode*> visited;

    void Reset(const vxBounds& newBox) {
        // Newest first, each is at the head of its bucket: no sweep of every bucket per portal.
        for (int i = points.Num() - 1; i >= 0; i--) {
            hash.Remove(keys[i], i);
        }
        points.Clear();
        keys.Clear();
        box = newBox;
        for (int a = 0; a < 3; a++) {
            const float size = box[1][a] - box[0][a];
            scale[a] = size > 0.0f ? 32.0f / size : 0.0f;
            shift[a] = size / 64.0f;
        }
    }
    // Appends the point unless one within 0.1 on every axis is there.
    void Add(const vxVec3& p) {
        int base[3];
        for (int a = 0; a < 3; a++) {
            base[a] = Cell((p[a] - box[0][a] - shift[a]) * scale[a]);
        }
        for (int c = 0; c < 8; c++) {
            const int x = base[0] + (c & 1);
            const int y = base[1] + ((c >> 1) & 1);
            const int z = base[2] + ((c >> 2) & 1);
            if (x > 31 || y > 31 || z > 31) {
                continue;
            }
            for (int i = hash.First(Key(x, y, z)); i >= 0; i = hash.Next(i)) {
                const vxVec3& q = points[i];
                if (std::fabs(q.x - p.x) <= 0.1f && std::fabs(q.y - p.y) <= 0.1f && std::fabs(q.z - p.z) <= 0.1f) {
                    return;
                }
            }
        }
        int cell[3];
        for (int a = 0; a < 3; a++) {
            cell[a] = Cell((p[a] - box[0][a]) * scale[a]);
            cell[a] = cell[a] > 31 ? 31 : cell[a];
        }
        const int key = Key(cell[0], cell[1], cell[2]);
        keys.Append(key);
        hash.Add(key, points.Append(p));
    }
    int Num() const { return points.Num(); }
    const vxVec3& operator[](int i) const { return points[i]; }

private:
    static int Cell(float f) { return f < 0.0f ? 0 : vxMath::FloatToIntSat(f); }
    static int Key(int x, int y, int z) { return x + y * 32 + z * 1024; }

    vxList<vxVec3> points;
    vxList<int> keys;  // of each point, for emptying the hash
    vxHashIndex hash;
    std::unordered_map<const vxBrushBSPTreeNode*, std::unique_ptr<vxMeltPortalGrid>> grids;
    std::unordered_map<const vxBrushBSPPortal*, std::unique_ptr<vxSortedPoints>> sortedPoints;
    vxBounds box;
    float scale[3] = {0, 0, 0};
    float shift[3] = {0, 0, 0};
};

void vxBrushBSP::MergePortals(int skipContents) {
    numMergedPortals = 0;
    common->Printf("[Merge Portals]\n");
    // After leaf merging one leaf may hang under many nodes: it is handled once. A second pass
    // over a leaf finds nothing left to join, as its neighbours only join portals of their own.
    handledLeaves.clear();
    NumberPortalPlanes_r(root);
    handledLeaves.clear();
    MergePortals_r(root, skipContents);
    handledLeaves.clear();
    common->Printf("%6d portals merged\n", numMergedPortals);
}

void vxBrushBSP::NumberPortalPlanes_r(vxBrushBSPTreeNode* node) {
    while (node) {
        if (!node->children[0] && !node->children[1] && !handledLeaves.insert(node).second) {
            return;
        }
        for (vxBrushBSPPortal* p = node->portals; p; p = NextPortal(p, node)) {
            if (p->planeNum == -1) {
                p->planeNum = portalPlanes.FindOrAddPlane(p->plane, 0.00001f, 0.01f);
            }
        }
        if (!node->children[0] || !node->children[1]) {
            return;
        }
        NumberPortalPlanes_r(node->children[0]);
        node = node->children[1];
    }
}

void vxBrushBSP::MergePortals_r(vxBrushBSPTreeNode* node, int skipContents) {
    if (!node || (node->contents & skipContents)) {
        return;
    }
    if (!node->children[0] && !node->children[1]) {
        if (handledLeaves.insert(node).second) {
            MergeLeafPortals(node, skipContents);
        }
        return;
    }
    MergePortals_r(node->children[0], skipContents);
    MergePortals_r(node->children[1], skipContents);
}

void vxBrushBSP::MergeLeafPortals(vxBrushBSPTreeNode* leaf, int skipContents) {
    auto absorb = [&](vxBrushBSPPortal* into, vxBrushBSPPortal* q) {
        into->winding->AddToConvexHull(q->winding, into->plane.Normal(), 0.1f);
        Unlink(q);
        numMergedPortals++;
    };
    auto blocked = [&](const vxBrushBSPPortal* p) {
        const vxBrushBSPTreeNode* other = OtherNode(p, leaf);
        return other && (other->contents & skipContents);
    };
    // Each pass works on groups that do not touch each other's windings (the portals to one
    // neighbour, the portals on one plane), so a group is done whole, in list order, with what
    // a walk over every pair would do to it: a leaf with many portals is no longer quadratic.

    // The portals to one neighbour join the first of them, in list order.
    std::unordered_map<const vxBrushBSPTreeNode*, vxBrushBSPPortal*> firstTo;
    for (vxBrushBSPPortal* p = leaf->portals; p;) {
        vxBrushBSPPortal* following = NextPortal(p, leaf);
        auto it = firstTo.find(OtherNode(p, leaf));
        if (it == firstTo.end()) {
            firstTo[OtherNode(p, leaf)] = p;
        } else {
            absorb(it->second, p);
        }
        p = following;
    }
    // The portals on one plane, in list order.
    std::unordered_map<int, std::vector<vxBrushBSPPortal*>> onPlane;
    std::vector<int> planeOrder;
    for (vxBrushBSPPortal* p = leaf->portals; p; p = NextPortal(p, leaf)) {
        std::vector<vxBrushBSPPortal*>& group = onPlane[p->planeNum >> 1];
        if (group.empty()) {
            planeOrder.push_back(p->planeNum >> 1);
        }
        group.push_back(p);
    }
    // A plane whose portals all lead into skipped contents: they join the first.
    for (int plane : planeOrder) {
        std::vector<vxBrushBSPPortal*>& group = onPlane[plane];
        bool allBlocked = group.size() > 1;
        for (size_t i = 0; i < group.size() && allBlocked; i++) {
            allBlocked = blocked(group[i]);
        }
        if (!allBlocked) {
            continue;
        }
        for (size_t i = 1; i < group.size(); i++) {
            absorb(group[0], group[i]);
        }
        group.resize(1);
    }
    // On a plane with open neighbours too, the blocked portals join where their windings merge,
    // the earliest pair first, again and again: a joined winding may now join an earlier one.
    // Windings whose bounds are apart share no edge.
    for (int plane : planeOrder) {
        std::vector<vxBrushBSPPortal*> group;
        std::vector<vxBounds> bounds;
        for (vxBrushBSPPortal* p : onPlane[plane]) {
            if (blocked(p)) {
                group.push_back(p);
                vxBounds b;
                p->winding->GetBounds(b);
                b[0] -= vxVec3(1, 1, 1);
                b[1] += vxVec3(1, 1, 1);
                bounds.push_back(b);
            }
        }
        for (bool changed = group.size() > 1; changed;) {
            changed = false;
            for (size_t i = 0; i < group.size() && !changed; i++) {
                vxBrushBSPPortal* p1 = group[i];
                for (size_t j = i + 1; j < group.size(); j++) {
                    if (!BoundsMeet(bounds[i], bounds[j])) {
                        continue;
                    }
                    vxBrushBSPPortal* p2 = group[j];
                    vxWinding* reversed = p1->planeNum == p2->planeNum ? nullptr : p2->winding->Reverse();
                    vxWinding* merged =
                        p1->winding->TryMerge(reversed ? *reversed : *p2->winding, p1->plane.Normal(), false);
                    delete reversed;
                    if (!merged) {
                        continue;
                    }
                    delete p1->winding;
                    p1->winding = merged;
                    merged->GetBounds(bounds[i]);
                    bounds[i][0] -= vxVec3(1, 1, 1);
                    bounds[i][1] += vxVec3(1, 1, 1);
                    Unlink(p2);
                    group.erase(group.begin() + static_cast<std::ptrdiff_t>(j));
                    bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(j));
                    numMergedPortals++;
                    changed = true;
                    break;
                }
            }
        }
    }
}

void vxBrushBSP::MeltPortals(int skipContents) {
    numInsertedPoints = 0;
    common->Printf("[Melt Portals]\n");
    RemoveColinearPortalPoints_r(root, skipContents);
    vxMeltVertexSet vertices;
    MeltPortals_r(root, skipContents, vertices);
    if (root) {
        root->ClearFlagInSubtree(NODE_MELTED);
    }
    common->Printf("\r%6d points inserted\n", numInsertedPoints);
}

void vxBrushBSP::RemoveColinearPortalPoints_r(vxBrushBSPTreeNode* node, int skipContents) {
    if (!node || (node->contents & skipContents)) {
        return;
    }
    if (node->children[0] || node->children[1]) {
        RemoveColinearPortalPoints_r(node->children[0], skipContents);
        RemoveColinearPortalPoints_r(node->children[1], skipContents);
        return;
    }
    for (vxBrushBSPPortal* p = node->portals; p; p = NextPortal(p, node)) {
        p->winding->RemoveColinearPoints(p->plane.Normal(), 0.1f);
    }
}

void vxBrushBSP::MeltPortals_r(vxBrushBSPTreeNode* node, int skipContents, vxMeltVertexSet& vertices) {
    if (!node || (node->contents & skipContents)) {
        return;
    }
    if (!node->children[0] && !node->children[1]) {
        MeltLeafPortals(node, skipContents, vertices);
        return;
    }
    MeltPortals_r(node->children[0], skipContents, vertices);
    MeltPortals_r(node->children[1], skipContents, vertices);
}

void vxBrushBSP::MeltLeafPortals(vxBrushBSPTreeNode* leaf, int skipContents, vxMeltVertexSet& vertices) {
    if (leaf->flags & NODE_MELTED) {
        return;
    }
    leaf->flags |= NODE_MELTED;
    for (vxBrushBSPPortal* p = leaf->portals; p; p = NextPortal(p, leaf)) {
        const vxBrushBSPTreeNode* other = OtherNode(p, leaf);
        if (other && (other->flags & NODE_MELTED)) {
            continue;  // done from its other side
        }
        vxBounds box;
        p->winding->GetBounds(box);
        box[0] -= vxVec3(6.4f, 6.4f, 6.4f);
        box[1] += vxVec3(6.4f, 6.4f, 6.4f);
        vertices.Reset(box);
        CollectVertices_r(leaf, skipContents, box, vertices);
        // The visited nodes are one connected set around the leaf: clearing them one by one
        // is what clearing through the portals would do.
        for (int i = 0; i < vertices.visited.Num(); i++) {
            vertices.visited[i]->flags &= ~NODE_VISITED;
        }
        bool grew = false;
        for (int i = 0; i < vertices.Num(); i++) {
            if (p->winding->InsertPointIfOnEdge(vertices[i], p->plane, 0.1f)) {
                numInsertedPoints++;
                grew = true;
            }
        }
        if (grew) {
            vertices.PortalGrew(p);
        }
    }
    PrintThrottled("\r%6d", numInsertedPoints);
}

namespace {

bool BoundsTouch(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void vxBrushBSP::CollectVertices_r(vxBrushBSPTreeNode* node, int skipContents, const vxBounds& box,
                                   vxMeltVertexSet& vertices) {
    // The recursion's frames on a stack: each node gathers its points when entered, then walks
    // its portals on into the neighbours in list order. Only the portals that may touch the box
    // are walked: the others hold no point inside it and lead nowhere the walk goes.
    struct frame_t {
        vxBrushBSPTreeNode* node;
        std::vector<vxBrushBSPPortal*> portals;
        size_t at;
    };
    std::vector<frame_t> stack;
    std::vector<int> inBox;
    vertices.visited.Clear();
    auto enter = [&](vxBrushBSPTreeNode* n) {
        n->flags |= NODE_VISITED;
        vertices.visited.Append(n);
        stack.push_back({n, {}, 0});
        std::vector<vxBrushBSPPortal*>& near = stack.back().portals;
        vertices.NearPortals(n, box, near);
        for (const vxBrushBSPPortal* p : near) {
            const vxBrushBSPTreeNode* other = OtherNode(p, n);
            if (other && (other->flags & NODE_VISITED)) {
                continue;
            }
            vertices.PointsInBox(p, box, inBox);
            for (const int k : inBox) {
                const vxVec5& v = (*p->winding)[k];
                vertices.Add(vxVec3(v.x, v.y, v.z));
            }
        }
    };
    enter(node);
    while (!stack.empty()) {
        frame_t& top = stack.back();
        if (top.at >= top.portals.size()) {
            stack.pop_back();
            continue;
        }
        vxBrushBSPPortal* p = top.portals[top.at++];
        vxBrushBSPTreeNode* from = top.node;
        vxBrushBSPTreeNode* other = OtherNode(p, from);
        if (!other || (other->flags & NODE_VISITED) || (other->contents & skipContents)) {
            continue;
        }
        vxBounds bounds;
        p->winding->GetBounds(bounds);
        if (BoundsTouch(bounds, box)) {
            enter(other);
        }
    }
}
