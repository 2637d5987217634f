// The brush BSP's records and the small operations every tree stage shares: linking and
// splitting portals, splitting a leaf in place, the side of a plane a leaf lies on, clearing
// flags over regions, and the two tree edits of leaf merging.
#include <cmath>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"
#include "tools/aascompiler/BrushMap.h"

vxBrushBSPPortal::vxBrushBSPPortal()
    : plane(0.0f, 0.0f, 0.0f, 0.0f), planeNum(-1), winding(nullptr), nodes{}, next{}, prev{}, flags(0), faceNum(0) {}

vxBrushBSPPortal::~vxBrushBSPPortal() { delete winding; }

void vxBrushBSPPortal::AddToNode(vxBrushBSPTreeNode* front, vxBrushBSPTreeNode* back) {
    if (nodes[0] || nodes[1]) {
        common->Error("AddToNode: already included");
    }
    vxBrushBSPTreeNode* sides[2] = {front, back};
    for (int s = 0; s < 2; s++) {
        vxBrushBSPTreeNode* node = sides[s];
        nodes[s] = node;
        prev[s] = nullptr;
        next[s] = node->portals;
        if (node->portals) {
            node->portals->prev[node->portals->SideOf(node)] = this;
        }
        node->portals = this;
    }
}

void vxBrushBSPPortal::RemoveFromNode(vxBrushBSPTreeNode* node) {
    if (nodes[0] != node && nodes[1] != node) {
        common->Error("vxBrushBSPPortal::RemoveFromNode: portal not in node");
    }
    const int s = SideOf(node);
    if (prev[s]) {
        prev[s]->next[prev[s]->SideOf(node)] = next[s];
    } else if (node->portals == this) {
        node->portals = next[s];
    } else {
        common->Error("vxBrushBSPPortal::RemoveFromNode: mislinked portal");
    }
    if (next[s]) {
        next[s]->prev[next[s]->SideOf(node)] = prev[s];
    }
    next[s] = nullptr;
    prev[s] = nullptr;
    nodes[s] = nullptr;
}

void vxBrushBSPPortal::SplitByPlane(const vxPlane& splitPlane, vxBrushBSPPortal** front,
                                    vxBrushBSPPortal** back) const {
    vxWinding* frontWinding = nullptr;
    vxWinding* backWinding = nullptr;
    winding->Split(splitPlane, 0.1f, &frontWinding, &backWinding);
    vxWinding* parts[2] = {frontWinding, backWinding};
    vxBrushBSPPortal** out[2] = {front, back};
    for (int i = 0; i < 2; i++) {
        *out[i] = nullptr;
        if (!parts[i]) {
            continue;
        }
        vxBrushBSPPortal* piece = new vxBrushBSPPortal;
        piece->plane = plane;
        piece->planeNum = planeNum;
        piece->flags = flags;
        piece->winding = parts[i];
        *out[i] = piece;
    }
}

vxBrushBSPTreeNode::vxBrushBSPTreeNode()
    : plane(0.0f, 0.0f, 0.0f, 0.0f),
      volume(nullptr),
      contents(0),
      parent(nullptr),
      children{},
      portals(nullptr),
      flags(0),
      areaNum(0),
      occupied(0) {}

vxBrushBSPTreeNode::~vxBrushBSPTreeNode() {
    brushList.DeleteAll();
    delete volume;
    while (portals) {
        vxBrushBSPPortal* p = portals;
        p->RemoveFromNode(this);
        if (!p->nodes[0] && !p->nodes[1]) {
            delete p;
        }
    }
}

bool vxBrushBSPTreeNode::SplitLeafByPlane(const vxPlane& splitPlane, int splitPlaneNum) {
    vxWinding* w = new vxWinding;
    w->BaseForPlane(splitPlane.Normal(), -splitPlane.d);
    for (vxBrushBSPPortal* p = portals; p && w; p = p->next[p->SideOf(this)]) {
        w = w->Clip(p->nodes[0] == this ? p->plane : -p->plane, 0.1f, false);
    }
    if (!w) {
        return false;
    }
    vxBrushBSPTreeNode* split[2];
    for (vxBrushBSPTreeNode*& child : split) {
        child = new vxBrushBSPTreeNode;
        child->parent = this;
        child->flags = flags;
        child->contents = contents;
    }
    while (portals) {
        vxBrushBSPPortal* p = portals;
        const int s = p->SideOf(this);
        vxBrushBSPTreeNode* other = p->nodes[!s];
        vxBrushBSPPortal* pieces[2];
        p->SplitByPlane(splitPlane, &pieces[0], &pieces[1]);
        p->RemoveFromNode(this);
        if (other) {
            p->RemoveFromNode(other);
        }
        delete p;
        for (int i = 0; i < 2; i++) {
            if (!pieces[i]) {
                continue;
            }
            if (!other) {
                delete pieces[i];
            } else if (s == 0) {
                pieces[i]->AddToNode(split[i], other);
            } else {
                pieces[i]->AddToNode(other, split[i]);
            }
        }
    }
    vxBrushBSPPortal* between = new vxBrushBSPPortal;
    between->plane = splitPlane;
    between->planeNum = splitPlaneNum;
    between->winding = w;
    between->AddToNode(split[0], split[1]);
    children[0] = split[0];
    children[1] = split[1];
    plane = splitPlane;
    return true;
}

int vxBrushBSPTreeNode::SideOfPlane(const vxPlane& p, float epsilon) const {
    if (!portals) {
        return PLANESIDE_BACK;
    }
    bool front = false;
    bool back = false;
    for (const vxBrushBSPPortal* portal = portals; portal; portal = portal->next[portal->SideOf(this)]) {
        const int side = portal->winding->PlaneSide(p, epsilon);
        if (side == PLANESIDE_ON || side == PLANESIDE_CROSS) {
            return side;
        }
        if (side == PLANESIDE_FRONT) {
            if (back) {
                return PLANESIDE_CROSS;
            }
            front = true;
        } else {
            if (front) {
                return PLANESIDE_CROSS;
            }
            back = true;
        }
    }
    return front ? PLANESIDE_FRONT : PLANESIDE_BACK;
}

vxBounds vxBrushBSPTreeNode::PortalBounds() const {
    vxBounds bounds;
    bounds.Clear();
    for (const vxBrushBSPPortal* p = portals; p; p = p->next[p->SideOf(this)]) {
        for (int k = 0; p->winding && k < p->winding->GetNumPoints(); k++) {
            const vxVec5& v = (*p->winding)[k];
            bounds.AddPoint(vxVec3(v.x, v.y, v.z));
        }
    }
    return bounds;
}

void vxBrushBSPTreeNode::ClearFlagThroughPortals(int flag) {
    // A stack instead of a recursion per leaf of the path; portals go in list order.
    vxList<vxBrushBSPTreeNode*> stack(256);
    flags &= ~flag;
    stack.Append(this);
    while (stack.Num() > 0) {
        vxBrushBSPTreeNode* node = stack[stack.Num() - 1];
        stack.RemoveIndex(stack.Num() - 1);
        for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
            vxBrushBSPTreeNode* other = p->nodes[!p->SideOf(node)];
            if (other && (other->flags & flag)) {
                other->flags &= ~flag;
                stack.Append(other);
            }
        }
    }
}

void vxBrushBSPTreeNode::ClearFlagInSubtree(int flag) {
    vxList<vxBrushBSPTreeNode*> stack(64);
    stack.Append(this);
    while (stack.Num() > 0) {
        vxBrushBSPTreeNode* node = stack[stack.Num() - 1];
        stack.RemoveIndex(stack.Num() - 1);
        node->flags &= ~flag;
        for (vxBrushBSPTreeNode* child : node->children) {
            if (child) {
                stack.Append(child);
            }
        }
    }
}

void vxBrushBSPTreeNode::ClearFlagInSubtreeAndNeighbours(int flag) {
    vxList<vxBrushBSPTreeNode*> stack(64);
    stack.Append(this);
    while (stack.Num() > 0) {
        vxBrushBSPTreeNode* node = stack[stack.Num() - 1];
        stack.RemoveIndex(stack.Num() - 1);
        node->flags &= ~flag;
        if (node->children[0] || node->children[1]) {
            for (vxBrushBSPTreeNode* child : node->children) {
                if (child) {
                    stack.Append(child);
                }
            }
            continue;
        }
        for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
            vxBrushBSPTreeNode* other = p->nodes[!p->SideOf(node)];
            if (other && (other->flags & flag)) {
                other->ClearFlagThroughPortals(flag);
            }
        }
    }
}

namespace {

// How far inside the tolerance a box of b's points must lie for a plane to pass without a look
// at each point: room for the rounding of a distance far from the origin.
const float CONVEX_BOX_MARGIN = 0.05f;

// Every point of b's portals away from a lies at most 0.1 outside a's other portal planes.
// A plane that a box round all of b's points lies in front of passes them: only the planes the
// box reaches behind are checked point by point.
bool LeavesStayConvex(const vxBrushBSPTreeNode* a, const vxBrushBSPTreeNode* b, const vxBounds& boxOfB) {
    for (const vxBrushBSPPortal* p = a->portals; p; p = p->next[p->SideOf(a)]) {
        if (p->nodes[!p->SideOf(a)] == b) {
            continue;
        }
        const vxPlane facing = p->nodes[1] == a ? -p->plane : p->plane;
        float nearest = facing.d;
        for (int i = 0; i < 3; i++) {
            nearest += facing[i] * (facing[i] > 0.0f ? boxOfB[0][i] : boxOfB[1][i]);
        }
        if (nearest >= -0.1f + CONVEX_BOX_MARGIN) {
            continue;
        }
        for (const vxBrushBSPPortal* q = b->portals; q; q = q->next[q->SideOf(b)]) {
            if (q->nodes[!q->SideOf(b)] == a) {
                continue;
            }
            for (int k = 0; k < q->winding->GetNumPoints(); k++) {
                const vxVec5& v = (*q->winding)[k];
                if (facing.Distance(vxVec3(v.x, v.y, v.z)) < -0.1f) {
                    return false;
                }
            }
        }
    }
    return true;
}

vxBounds PortalPointBounds(const vxBrushBSPTreeNode* leaf) {
    vxBounds bounds;
    bounds.Clear();
    for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
        vxBounds b;
        p->winding->GetBounds(b);
        bounds.AddBounds(b);
    }
    return bounds;
}

}  // namespace

bool vxBrushBSP::MergeLeafPair(vxBrushBSPPortal* portal, int side) {
    vxBrushBSPTreeNode* leafA = portal->nodes[side];
    vxBrushBSPTreeNode* leafB = portal->nodes[!side];
    if (!LeavesStayConvex(leafA, leafB, LeafPointBounds(leafB)) ||
        !LeavesStayConvex(leafB, leafA, LeafPointBounds(leafA))) {
        return false;
    }
    for (vxBrushBSPPortal* p = leafA->portals; p;) {
        const int s = p->SideOf(leafA);
        vxBrushBSPPortal* following = p->next[s];
        if (p->nodes[!s] == leafB) {
            p->RemoveFromNode(leafA);
            p->RemoveFromNode(leafB);
            delete p;
        }
        p = following;
    }
    while (leafB->portals) {
        vxBrushBSPPortal* p = leafB->portals;
        const int s = p->SideOf(leafB);
        vxBrushBSPTreeNode* other = p->nodes[!s];
        p->RemoveFromNode(leafB);
        if (other) {
            p->RemoveFromNode(other);
        }
        if (s == 0) {
            p->AddToNode(leafA, other);
        } else {
            p->AddToNode(other, leafA);
        }
    }
    const vxBounds bounds = PortalPointBounds(leafA);
    if (keepLeafBounds) {
        leafBounds.erase(leafB);
        leafBounds[leafA] = bounds;
    }
    ReplaceLeaf_r(root, bounds, leafB, leafA);
    delete leafB;
    return true;
}

void vxBrushBSP::KeepLeafBounds(bool keep) {
    keepLeafBounds = keep;
    leafBounds.clear();
}

vxBounds vxBrushBSP::LeafPointBounds(const vxBrushBSPTreeNode* leaf) {
    if (!keepLeafBounds) {
        return PortalPointBounds(leaf);
    }
    auto it = leafBounds.find(leaf);
    if (it == leafBounds.end()) {
        it = leafBounds.emplace(leaf, PortalPointBounds(leaf)).first;
    }
    return it->second;
}

void vxBrushBSP::ReplaceLeaf_r(vxBrushBSPTreeNode* node, const vxBounds& bounds, vxBrushBSPTreeNode* oldLeaf,
                               vxBrushBSPTreeNode* newLeaf) {
    while (node && node->children[0] && node->children[1]) {
        for (vxBrushBSPTreeNode*& child : node->children) {
            if (child == oldLeaf) {
                child = newLeaf;
            }
        }
        const int side = bounds.PlaneSide(node->plane, 2.0f);
        if (side == PLANESIDE_FRONT) {
            node = node->children[0];
        } else if (side == PLANESIDE_BACK) {
            node = node->children[1];
        } else {
            ReplaceLeaf_r(node->children[0], bounds, oldLeaf, newLeaf);
            node = node->children[1];
        }
    }
}

void vxBrushBSP::CollapseMergedNodes_r(vxBrushBSPTreeNode* node) {
    if (!node || !node->children[0] || !node->children[1]) {
        return;
    }
    CollapseMergedNodes_r(node->children[0]);
    CollapseMergedNodes_r(node->children[1]);
    for (vxBrushBSPTreeNode*& c : node->children) {
        if (c->children[0] && c->children[0] == c->children[1]) {
            vxBrushBSPTreeNode* leaf = c->children[0];
            if (leaf->parent == c) {
                leaf->parent = node;
            }
            c->children[0] = c->children[1] = nullptr;
            delete c;
            c = leaf;
        }
    }
}

vxBrushBSPTreeNode* vxBrushBSP::PointLeaf(const vxVec3& point) const {
    vxBrushBSPTreeNode* node = root;
    while (node && node->children[0] && node->children[1]) {
        node = node->children[node->plane.Distance(point) >= 0.0f ? 0 : 1];
    }
    return node;
}

vxBrushBSP::vxBrushBSP()
    : root(nullptr),
      outside(nullptr),
      portalPlanes(16),
      numSplits(0),
      numGridCellSplits(0),
      numPrunedSplits(0),
      numPortalizedNodes(0),
      numSolidLeafNodes(0),
      numOutsideLeafNodes(0),
      numInsideLeafNodes(0),
      numMergedPortals(0),
      numInsertedPoints(0),
      leakOrigin(0.0f, 0.0f, 0.0f),
      brushMapContents(0),
      brushMap(nullptr),
      brushChopAllowed(nullptr),
      keepLeafBounds(false),
      gridCells{0, 1, 0} {
    treeBounds.Clear();
}

vxBrushBSP::~vxBrushBSP() {
    DeleteTree();
    delete outside;
    delete brushMap;
    portalPlanes.Clear();
}

void vxBrushBSP::DeleteTree() {
    if (!root) {
        return;
    }
    // Leaves shared after merging are reached through one parent only.
    vxList<vxBrushBSPTreeNode*> order(256);
    order.Append(root);
    for (int i = 0; i < order.Num(); i++) {
        vxBrushBSPTreeNode* node = order[i];
        if (node->children[1] == node->children[0]) {
            node->children[1] = nullptr;
        }
        for (vxBrushBSPTreeNode*& child : node->children) {
            if (!child) {
                continue;
            }
            if (child->parent != node) {
                child = nullptr;
            } else {
                order.Append(child);
            }
        }
    }
    // Children before their parents.
    for (int i = order.Num() - 1; i >= 0; i--) {
        delete order[i];
    }
    root = nullptr;
}

void vxBrushBSP::OpenBrushMap(const vxStr& fileName, const vxStr& suffix, int contents) {
    delete brushMap;
    brushMap = new vxBrushMapWriter(fileName, suffix);
    brushMapContents = contents;
}
