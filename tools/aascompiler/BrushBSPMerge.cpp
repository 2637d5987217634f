// Merging and melting the brush BSP's portals: portals between the same leaves and coplanar
// pieces against solid become one, and the vertices of neighbouring portals are inserted into
// the edges they lie on, so the stored faces share their edges.
#include <cmath>

#include "core/geometry/Winding.h"
#include "core/lib/HashIndex.h"
#include "framework/Common.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

vxBrushBSPTreeNode* OtherNode(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* node) {
    return p->nodes[!p->SideOf(node)];
}

vxBrushBSPPortal* NextPortal(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* node) {
    return p->next[p->SideOf(node)];
}

bool SamePlane(const vxBrushBSPPortal* a, const vxBrushBSPPortal* b) {
    return (a->planeNum >> 1) == (b->planeNum >> 1);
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

// The points near one portal: a list with a hash of 32 cells per axis of the portal's box.
class vxMeltVertexSet {
public:
    vxMeltVertexSet() : points(128), hash(32768, 128) {}

    void Reset(const vxBounds& newBox) {
        points.Clear();
        hash.Clear();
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
        hash.Add(Key(cell[0], cell[1], cell[2]), points.Append(p));
    }
    int Num() const { return points.Num(); }
    const vxVec3& operator[](int i) const { return points[i]; }

private:
    static int Cell(float f) { return f < 0.0f ? 0 : vxMath::FloatToIntSat(f); }
    static int Key(int x, int y, int z) { return x + y * 32 + z * 1024; }

    vxList<vxVec3> points;
    vxHashIndex hash;
    vxBounds box;
    float scale[3] = {0, 0, 0};
    float shift[3] = {0, 0, 0};
};

void vxBrushBSP::MergePortals(int skipContents) {
    numMergedPortals = 0;
    common->Printf("[Merge Portals]\n");
    NumberPortalPlanes_r(root);
    MergePortals_r(root, skipContents);
    common->Printf("%6d portals merged\n", numMergedPortals);
}

void vxBrushBSP::NumberPortalPlanes_r(vxBrushBSPTreeNode* node) {
    while (node) {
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
        MergeLeafPortals(node, skipContents);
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
    // Each pass starts again at the head after every change.
    for (bool changed = true; changed;) {
        changed = false;
        for (vxBrushBSPPortal* p1 = leaf->portals; p1 && !changed; p1 = NextPortal(p1, leaf)) {
            for (vxBrushBSPPortal* p2 = NextPortal(p1, leaf); p2; p2 = NextPortal(p2, leaf)) {
                if (OtherNode(p2, leaf) == OtherNode(p1, leaf)) {
                    absorb(p1, p2);
                    changed = true;
                    break;
                }
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (vxBrushBSPPortal* p1 = leaf->portals; p1 && !changed; p1 = NextPortal(p1, leaf)) {
            if (!blocked(p1)) {
                continue;
            }
            int onPlane = 0;
            bool allBlocked = true;
            for (vxBrushBSPPortal* p2 = leaf->portals; p2; p2 = NextPortal(p2, leaf)) {
                if (p2 != p1 && SamePlane(p1, p2)) {
                    onPlane++;
                    allBlocked &= blocked(p2);
                }
            }
            if (onPlane == 0 || !allBlocked) {
                continue;
            }
            for (vxBrushBSPPortal* p2 = leaf->portals; p2;) {
                vxBrushBSPPortal* following = NextPortal(p2, leaf);
                if (p2 != p1 && SamePlane(p1, p2)) {
                    absorb(p1, p2);
                }
                p2 = following;
            }
            changed = true;
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (vxBrushBSPPortal* p1 = leaf->portals; p1 && !changed; p1 = NextPortal(p1, leaf)) {
            if (!blocked(p1)) {
                continue;
            }
            for (vxBrushBSPPortal* p2 = NextPortal(p1, leaf); p2; p2 = NextPortal(p2, leaf)) {
                if (!blocked(p2) || !SamePlane(p1, p2)) {
                    continue;
                }
                vxWinding* reversed = p1->planeNum == p2->planeNum ? nullptr : p2->winding->Reverse();
                vxWinding* merged =
                    p1->winding->TryMerge(reversed ? *reversed : *p2->winding, p1->plane.Normal(), false);
                delete reversed;
                if (!merged) {
                    continue;
                }
                delete p1->winding;
                p1->winding = merged;
                Unlink(p2);
                numMergedPortals++;
                changed = true;
                break;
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
        leaf->flags &= ~NODE_VISITED;
        for (vxBrushBSPPortal* q = leaf->portals; q; q = NextPortal(q, leaf)) {
            vxBrushBSPTreeNode* neighbour = OtherNode(q, leaf);
            if (neighbour && (neighbour->flags & NODE_VISITED)) {
                neighbour->ClearFlagThroughPortals(NODE_VISITED);
            }
        }
        for (int i = 0; i < vertices.Num(); i++) {
            if (p->winding->InsertPointIfOnEdge(vertices[i], p->plane, 0.1f)) {
                numInsertedPoints++;
            }
        }
    }
    PrintThrottled("\r%6d", numInsertedPoints);
}

namespace {

bool InsideBox(const vxBounds& box, const vxVec3& p) {
    for (int i = 0; i < 3; i++) {
        if (p[i] < box[0][i] || p[i] > box[1][i]) {
            return false;
        }
    }
    return true;
}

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
    // its portals on into the neighbours in list order.
    struct frame_t {
        vxBrushBSPTreeNode* node;
        vxBrushBSPPortal* portal;
    };
    vxList<frame_t> stack(64);
    auto enter = [&](vxBrushBSPTreeNode* n) {
        n->flags |= NODE_VISITED;
        for (const vxBrushBSPPortal* p = n->portals; p; p = NextPortal(p, n)) {
            const vxBrushBSPTreeNode* other = OtherNode(p, n);
            if (other && (other->flags & NODE_VISITED)) {
                continue;
            }
            for (int k = 0; k < p->winding->GetNumPoints(); k++) {
                const vxVec5& v = (*p->winding)[k];
                const vxVec3 point(v.x, v.y, v.z);
                if (InsideBox(box, point)) {
                    vertices.Add(point);
                }
            }
        }
        stack.Append({n, n->portals});
    };
    enter(node);
    while (stack.Num() > 0) {
        frame_t& top = stack[stack.Num() - 1];
        vxBrushBSPPortal* p = top.portal;
        if (!p) {
            stack.RemoveIndex(stack.Num() - 1);
            continue;
        }
        vxBrushBSPTreeNode* from = top.node;
        top.portal = NextPortal(p, from);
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
