// The brush BSP's records and the small operations every tree stage shares: linking and
// splitting portals, splitting a leaf in place, the side of a plane a leaf lies on, clearing
// flags over regions, and the two tree edits of leaf merging.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"
#include "tools/aascompiler/BrushMap.h"

// A planeNum of -1 marks a plane that has no number yet; NumberPortalPlanes_r looks for that value
// before it assigns one.
vxBrushBSPPortal::vxBrushBSPPortal()
    : plane(0.0f, 0.0f, 0.0f, 0.0f), planeNum(-1), winding(nullptr), nodes{}, next{}, prev{}, flags(0), faceNum(0) {}

// The portal owns its winding but does not unlink itself here, so it has to leave both nodes'
// lists before it is deleted, or those lists would keep a dangling pointer.
vxBrushBSPPortal::~vxBrushBSPPortal() { delete winding; }

// A portal sits in two lists at once, so next and prev are indexed by side: slot 0 belongs to the
// front node's list, slot 1 to the back node's. It becomes the head of both lists. Both nodes must
// be non-null, and the portal must be on neither side of any node yet.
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
            // The old head may have this node on its other side, so its slot is looked up with
            // SideOf and not taken from s.
            node->portals->prev[node->portals->SideOf(node)] = this;
        }
        node->portals = this;
    }
}

// Takes the portal out of one node's list and leaves the other side linked. The side's node
// pointer ends up null, so a caller that still needs the neighbour has to read it before the call.
void vxBrushBSPPortal::RemoveFromNode(vxBrushBSPTreeNode* node) {
    if (nodes[0] != node && nodes[1] != node) {
        common->Error("vxBrushBSPPortal::RemoveFromNode: portal not in node");
    }
    const int s = SideOf(node);
    if (prev[s]) {
        // Neighbours in the list can hold the node on the opposite side from this portal, so each
        // link is patched through that neighbour's own SideOf.
        prev[s]->next[prev[s]->SideOf(node)] = next[s];
    } else if (node->portals == this) {
        // With no previous portal this one must be the head of the list; anything else means the
        // links are broken.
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

// The original stays as it is and stays linked. The pieces come back unlinked, with the same
// plane, plane number and flags, and each owns its part of the winding; a side that receives no
// winding gives null. The caller links or deletes the pieces.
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

// A portal is shared by two nodes, so the first of them to be destroyed only unlinks it and the
// second frees it. Children are not deleted here; DeleteTree walks the tree for that.
vxBrushBSPTreeNode::~vxBrushBSPTreeNode() {
    brushList.DeleteAll();
    delete volume;
    while (portals) {
        vxBrushBSPPortal* p = portals;
        // This moves the list head on to the next portal, which is what ends the loop.
        p->RemoveFromNode(this);
        if (!p->nodes[0] && !p->nodes[1]) {
            delete p;
        }
    }
}

// Turns a leaf into an inner node with two new leaves. The face between them is a large winding on
// the split plane, cut down by the leaf's own portal planes. Then the old portals are split and
// handed to the children, and the new face is linked between the two.
bool vxBrushBSPTreeNode::SplitLeafByPlane(const vxPlane& splitPlane, int splitPlaneNum) {
    vxWinding* w = new vxWinding;
    // A plane's distance is normal times point plus d, so the plane x = 64 holds d = -64;
    // BaseForPlane is given the negated value, 64.
    w->BaseForPlane(splitPlane.Normal(), -splitPlane.d);
    for (vxBrushBSPPortal* p = portals; p && w; p = p->next[p->SideOf(this)]) {
        // Portal planes face nodes[0]. When this leaf is on the back side the plane is turned
        // round, so that the clip keeps the part inside the leaf.
        w = w->Clip(p->nodes[0] == this ? p->plane : -p->plane, 0.1f, false);
    }
    if (!w) {
        // Nothing has been changed up to here, so a plane that leaves no face inside the leaf
        // leaves the leaf as it was.
        return false;
    }
    vxBrushBSPTreeNode* split[2];
    // The children take over flags and contents only. Area number, brush list and volume start out
    // empty in them and stay with this node.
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
        // The split comes before the portal is unlinked and deleted, as the pieces are made from
        // its winding and plane.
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
                // AddToNode needs a node on both sides, so pieces of a portal without a neighbour
                // are dropped.
                delete pieces[i];
            } else if (s == 0) {
                // The piece keeps the side the old portal had, because its plane was copied
                // unturned and must go on facing nodes[0]. Piece 0 lies in front of the split
                // plane and goes to child 0, piece 1 goes to child 1.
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
    // Child 0 is the front of the split plane, the order that PointLeaf and ReplaceLeaf_r rely on
    // when they go down the tree.
    between->AddToNode(split[0], split[1]);
    children[0] = split[0];
    children[1] = split[1];
    plane = splitPlane;
    return true;
}

// Portals are tested in list order and the first clear answer ends the walk: one portal that is on
// the plane or crosses it decides for the whole leaf, and so does a front portal met together with
// a back one. A leaf without portals counts as behind the plane.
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

// The bounds stay cleared when the leaf has no portal with a winding.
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

// Floods from this node through portals into neighbours that still carry the flag. A neighbour
// without it stops the flood there, so flagged nodes beyond it keep their flag.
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
                // The flag goes before the node is stacked, so a node reached through several
                // portals is stacked once.
                other->flags &= ~flag;
                stack.Append(other);
            }
        }
    }
}

// Goes down through children whether or not the flag is set on the way. After leaf merging a
// shared leaf can be met several times, which does no harm as clearing is repeatable.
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

// Goes down the subtree and, from its leaves, floods out through flagged neighbours, so the
// cleared region can reach beyond the subtree. Inner nodes go on to their children without a look
// at portals.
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

// Bits are compared, not values: 0.0 and -0.0 make two different planes. That only costs a second
// entry for the same plane, and it keeps equality in step with planeKeyHash_t, which hashes the
// same bits.
bool SamePlane(const vxPlane& x, const vxPlane& y) { return std::memcmp(&x, &y, sizeof(vxPlane)) == 0; }

struct planeKeyHash_t {
    size_t operator()(const vxPlane& p) const {
        unsigned int bits[4];
        std::memcpy(bits, &p, sizeof(bits));
        size_t h = 0;
        for (unsigned int b : bits) {
            h = h * 1000003u ^ b;
        }
        return h;
    }
};

// Equal keys must hash alike, so this has to stay a bitwise comparison for as long as the hash
// works on bits.
struct planeKeyEqual_t {
    bool operator()(const vxPlane& x, const vxPlane& y) const { return SamePlane(x, y); }
};

// The portal's plane turned so that the leaf lies in front of it; a negative distance then means
// outside the leaf.
vxPlane FacingPlane(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* leaf) {
    return p->nodes[1] == leaf ? -p->plane : p->plane;
}

// The only non-zero component of an axial plane, or -1.
int AxisOf(const vxPlane& plane) {
    for (int i = 0; i < 3; i++) {
        // The comparison is exact. The plane (0, -1, 0, 64) gives axis 1, while a plane that is
        // only nearly axial gives -1 and is checked the general way.
        if (std::fabs(plane[i]) == 1.0f && plane[(i + 1) % 3] == 0.0f && plane[(i + 2) % 3] == 0.0f) {
            return i;
        }
    }
    return -1;
}

// The index of the first point more than 0.1 behind the plane, or -1. MissHolds uses the same 0.1,
// so a remembered point is judged as it was when found.
int PointBehind(const vxBrushBSPPortal* q, const vxPlane& facing) {
    for (int k = 0; k < q->winding->GetNumPoints(); k++) {
        const vxVec5& v = (*q->winding)[k];
        if (facing.Distance(vxVec3(v.x, v.y, v.z)) < -0.1f) {
            return k;
        }
    }
    return -1;
}

// The first point of b's portals away from a that lies more than 0.1 behind the plane.
bool FindPointBehind(const vxBrushBSPTreeNode* b, const vxBrushBSPTreeNode* a, const vxPlane& facing,
                     const vxBrushBSPPortal*& portal, int& point) {
    for (const vxBrushBSPPortal* q = b->portals; q; q = q->next[q->SideOf(b)]) {
        // Portals into the other leaf vanish when the two merge, so their points are no hindrance.
        if (q->nodes[!q->SideOf(b)] == a) {
            continue;
        }
        const int k = PointBehind(q, facing);
        if (k >= 0) {
            portal = q;
            point = k;
            return true;
        }
    }
    return false;
}

// An unlinked portal has null on both sides and so belongs to no leaf; this is how a remembered
// portal that has since died is told apart.
bool Holds(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* leaf) {
    return p->nodes[0] == leaf || p->nodes[1] == leaf;
}

// Every point of b's portals away from a lies at most 0.1 outside a's other portal planes.
// A plane that a box round all of b's points lies in front of passes them: only the planes the
// box reaches behind are checked. Each distinct plane is tested once, and an axial plane is
// settled by the extreme point of b's box, whose distance is the box's own.
bool LeavesStayConvex(const vxBrushBSPTreeNode* a, const vxBrushBSP::leafShape_t& shapeOfA, const vxBrushBSPTreeNode* b,
                      const vxBrushBSP::leafShape_t& shapeOfB, const std::vector<vxBrushBSPPortal*>& portalsBetween,
                      vxBrushBSP::mergeMiss_t& miss) {
    // The planes of a's portals into b, with their counts: a plane only they lie on is no limit.
    std::vector<vxBrushBSP::leafPlane_t> between;
    for (const vxBrushBSPPortal* p : portalsBetween) {
        const vxPlane facing = FacingPlane(p, a);
        bool found = false;
        for (vxBrushBSP::leafPlane_t& known : between) {
            if (SamePlane(known.facing, facing)) {
                known.portals++;
                found = true;
                break;
            }
        }
        if (!found) {
            between.push_back({facing, 1});
        }
    }
    const vxBounds& boxOfB = shapeOfB.bounds;
    for (const vxBrushBSP::leafPlane_t& plane : shapeOfA.planes) {
        const vxPlane& facing = plane.facing;
        // Distance of the box corner that lies deepest behind the plane: on each axis the lower
        // bound where the normal is positive, else the upper one. For the plane (1, 0, 0, -64) and
        // a box from x = 60 to 128 it is 60 - 64 = -4.
        float nearest = facing.d;
        for (int i = 0; i < 3; i++) {
            nearest += facing[i] * (facing[i] > 0.0f ? boxOfB[0][i] : boxOfB[1][i]);
        }
        // The cut-off is -0.1 + 0.05 = -0.05. A box at -0.03 passes here, one at -0.07 is looked
        // at more closely.
        if (nearest >= -0.1f + CONVEX_BOX_MARGIN) {
            continue;
        }
        int intoB = 0;
        for (const vxBrushBSP::leafPlane_t& known : between) {
            if (SamePlane(known.facing, facing)) {
                intoB = known.portals;
            }
        }
        // All of this leaf's portals on the plane lead into the other leaf, so the plane
        // disappears with them. With three portals on it and two leading across, the third keeps
        // the plane as a limit.
        if (intoB == plane.portals) {
            continue;
        }
        const vxBrushBSPPortal* behind = nullptr;
        int point = -1;
        const int axis = AxisOf(facing);
        if (axis >= 0) {
            // On an axial plane the box face is the extreme point itself, so the real limit of
            // -0.1 can be applied: a box at -0.07 passes without a walk over the points.
            if (nearest >= -0.1f) {
                continue;
            }
            // A plane facing up an axis is violated by the lowest coordinates, one facing down by
            // the highest, hence the choice of side.
            const vxBrushBSPPortal* extreme = shapeOfB.extremes[facing[axis] > 0.0f ? 0 : 1][axis];
            // An extreme that belongs to a portal between the leaves proves nothing, since that
            // portal goes away. The point then stays -1 and the walk below searches the portals
            // that remain.
            if (extreme && extreme->nodes[!extreme->SideOf(b)] != a) {
                behind = extreme;
                point = PointBehind(extreme, facing);
            }
        }
        if (point < 0 && !FindPointBehind(b, a, facing, behind, point)) {
            continue;
        }
        // A portal of a on the plane that does not lead into b carries it.
        for (const vxBrushBSPPortal* p = a->portals; p; p = p->next[p->SideOf(a)]) {
            // MissHolds can only reuse a plane whose portal leads somewhere else, so a portal into
            // the other leaf is passed over here.
            if (p->nodes[!p->SideOf(a)] != b && SamePlane(FacingPlane(p, a), facing)) {
                miss.planeOf = p;
                break;
            }
        }
        // The miss is filled in only when the test fails, and it names the leaf whose plane was
        // violated, as either leaf of a pair may be that one.
        miss.planeLeaf = a;
        miss.pointOf = behind;
        miss.point = point;
        return false;
    }
    return true;
}

// A plane of one leaf and a point of the other that kept them apart still do: the plane's
// portal is still the leaf's and leads elsewhere, the point's portal likewise.
bool MissHolds(const vxBrushBSP::mergeMiss_t& miss, const vxBrushBSPTreeNode* a, const vxBrushBSPTreeNode* b) {
    const vxBrushBSPTreeNode* planeLeaf = miss.planeLeaf;
    const vxBrushBSPTreeNode* pointLeaf = planeLeaf == a ? b : a;
    const vxBrushBSPPortal* p = miss.planeOf;
    const vxBrushBSPPortal* q = miss.pointOf;
    // A false result does not mean that the leaves can merge, only that the remembered pair no
    // longer proves anything and the full test has to run.
    if (!p || !q || !Holds(p, planeLeaf) || p->nodes[!p->SideOf(planeLeaf)] == pointLeaf || !Holds(q, pointLeaf) ||
        q->nodes[!q->SideOf(pointLeaf)] == planeLeaf) {
        return false;
    }
    // The point is an index into the winding, so windings must keep their points while misses are
    // remembered.
    const vxVec5& v = (*q->winding)[miss.point];
    return FacingPlane(p, planeLeaf).Distance(vxVec3(v.x, v.y, v.z)) < -0.1f;
}

}  // namespace

// One walk over the leaf's portals gathers its box, the portals that hold the box's six extremes,
// the number of portals, and the distinct planes facing inwards with the number of portals on
// each.
vxBrushBSP::leafShape_t vxBrushBSP::ShapeOf(const vxBrushBSPTreeNode* leaf) {
    leafShape_t shape;
    shape.bounds.Clear();
    shape.portals = 0;
    for (int i = 0; i < 3; i++) {
        shape.extremes[0][i] = shape.extremes[1][i] = nullptr;
    }
    std::unordered_map<vxPlane, size_t, planeKeyHash_t, planeKeyEqual_t> planeIndex;
    for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
        shape.portals++;
        const vxPlane facing = FacingPlane(p, leaf);
        auto it = planeIndex.find(facing);
        if (it == planeIndex.end()) {
            planeIndex.emplace(facing, shape.planes.size());
            shape.planes.push_back({facing, 1});
        } else {
            shape.planes[it->second].portals++;
        }
        // A portal without points still counts for its plane and for the total, but must not touch
        // the box.
        if (p->winding->GetNumPoints() == 0) {
            continue;
        }
        vxBounds b;
        p->winding->GetBounds(b);
        for (int i = 0; i < 3; i++) {
            // Compared before AddBounds widens the box, else no portal could ever lie beyond it.
            // On a tie the portal found first stays the holder.
            if (!shape.extremes[0][i] || b[0][i] < shape.bounds[0][i]) {
                shape.extremes[0][i] = p;
            }
            if (!shape.extremes[1][i] || b[1][i] > shape.bounds[1][i]) {
                shape.extremes[1][i] = p;
            }
        }
        shape.bounds.AddBounds(b);
    }
    return shape;
}

// Works out the shape of the union from the two known shapes without walking the portals that
// remain. It must run before the portals between the leaves are unlinked, as FacingPlane reads
// their nodes. On false the result is half filled and must be thrown away.
bool vxBrushBSP::MergedShape(const vxBrushBSPTreeNode* a, const leafShape_t& shapeOfA, const vxBrushBSPTreeNode* b,
                             const leafShape_t& shapeOfB, const std::vector<vxBrushBSPPortal*>& between,
                             leafShape_t& merged) {
    // Each extreme of the union is one of the two leaves'; when the portal holding it goes with
    // the portals between them, the box is made again from the portals left.
    std::unordered_set<const vxBrushBSPPortal*> removed(between.begin(), between.end());
    merged.bounds.Clear();
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < 3; i++) {
            const vxBrushBSPPortal* fromA = shapeOfA.extremes[side][i];
            const vxBrushBSPPortal* fromB = shapeOfB.extremes[side][i];
            const float valueA = shapeOfA.bounds[side][i];
            const float valueB = shapeOfB.bounds[side][i];
            const vxBrushBSPPortal* best = fromA;
            float value = valueA;
            // For side 0 the smaller value wins, for side 1 the larger; a leaf without a holder
            // leaves the choice to the other one.
            if (!fromA || (fromB && (side == 0 ? valueB < valueA : valueB > valueA))) {
                best = fromB;
                value = valueB;
            } else if (fromB && valueB == valueA && removed.count(fromA)) {
                best = fromB;
            }
            // The box may shrink once this portal is gone, and how far can only be told from the
            // portals left.
            if (best && removed.count(best)) {
                return false;
            }
            merged.extremes[side][i] = best;
            if (best) {
                merged.bounds[side][i] = value;
            }
        }
    }
    // A portal between the two was counted in both leaves: two leaves of 6 portals that share one
    // make 6 + 6 - 2 = 10.
    merged.portals = shapeOfA.portals + shapeOfB.portals - 2 * static_cast<int>(between.size());
    std::unordered_map<vxPlane, size_t, planeKeyHash_t, planeKeyEqual_t> index;
    merged.planes = shapeOfA.planes;
    for (size_t k = 0; k < merged.planes.size(); k++) {
        index.emplace(merged.planes[k].facing, k);
    }
    for (const leafPlane_t& plane : shapeOfB.planes) {
        auto it = index.find(plane.facing);
        if (it == index.end()) {
            index.emplace(plane.facing, merged.planes.size());
            merged.planes.push_back(plane);
        } else {
            merged.planes[it->second].portals += plane.portals;
        }
    }
    // The absorbed leaf's portals keep their sides, so their planes face the same way.
    for (const vxBrushBSPPortal* p : between) {
        // The portal was counted once facing the first leaf and once, turned round, facing the
        // second, so both planes lose one.
        for (const vxPlane& facing : {FacingPlane(p, a), FacingPlane(p, b)}) {
            auto it = index.find(facing);
            if (it == index.end()) {
                return false;
            }
            merged.planes[it->second].portals--;
        }
    }
    std::vector<leafPlane_t> kept;
    kept.reserve(merged.planes.size());
    for (const leafPlane_t& plane : merged.planes) {
        // A plane left with no portals was carried only by portals between the leaves and no
        // longer bounds the union.
        if (plane.portals > 0) {
            kept.push_back(plane);
        }
    }
    merged.planes.swap(kept);
    return true;
}

// With caching on, the reference points into the map and lasts until that leaf's entry is erased;
// adding other leaves does not move it. With caching off it points at the scratch, so two shapes
// needed at once need two scratches.
const vxBrushBSP::leafShape_t& vxBrushBSP::LeafShape(const vxBrushBSPTreeNode* leaf, leafShape_t& scratch) {
    if (!keepLeafBounds) {
        scratch = ShapeOf(leaf);
        return scratch;
    }
    auto it = leafShapes.find(leaf);
    if (it == leafShapes.end()) {
        it = leafShapes.emplace(leaf, ShapeOf(leaf)).first;
    }
    return it->second;
}

// Merges the leaf across the portal into the one on the given side, if the union stays convex. On
// false the tree and its portals are unchanged. On true the other leaf is deleted and the portal
// passed in is unlinked as well, so the caller must not go on walking from it.
bool vxBrushBSP::MergeLeafPair(vxBrushBSPPortal* portal, int side) {
    vxBrushBSPTreeNode* leafA = portal->nodes[side];
    vxBrushBSPTreeNode* leafB = portal->nodes[!side];
    // The last test of the same two leaves may have left a plane and a point that still part them.
    if (keepLeafBounds) {
        auto it = mergeMisses.find(leafB);
        // One miss is kept per absorbed leaf, so it also has to be checked that it was made
        // against this same kept leaf.
        if (it != mergeMisses.end() && it->second.kept == leafA && MissHolds(it->second, leafA, leafB)) {
            return false;
        }
    }
    leafShape_t scratchA;
    leafShape_t scratchB;
    const leafShape_t& shapeA = LeafShape(leafA, scratchA);
    const leafShape_t& shapeB = LeafShape(leafB, scratchB);
    // The portals between the two, found once from the leaf with fewer.
    std::vector<vxBrushBSPPortal*> between;
    vxBrushBSPTreeNode* walked = shapeA.portals <= shapeB.portals ? leafA : leafB;
    vxBrushBSPTreeNode* across = walked == leafA ? leafB : leafA;
    for (vxBrushBSPPortal* p = walked->portals; p; p = p->next[p->SideOf(walked)]) {
        // Two leaves can share several portals, and all of them have to go, not only the one
        // passed in.
        if (p->nodes[!p->SideOf(walked)] == across) {
            between.push_back(p);
        }
    }
    mergeMiss_t miss = {leafA, nullptr, nullptr, nullptr, 0};
    // Both directions are needed. If A spans y from 0 to 128 and B beside it only 0 to 64, B's
    // points satisfy A's planes, but A's points at y = 128 lie 64 behind B's plane at y = 64.
    if (!LeavesStayConvex(leafA, shapeA, leafB, shapeB, between, miss) ||
        !LeavesStayConvex(leafB, shapeB, leafA, shapeA, between, miss)) {
        if (keepLeafBounds) {
            mergeMisses[leafB] = miss;
        }
        return false;
    }
    leafShape_t merged;
    // Both shapes and the portals' links are still whole here; the loops below take them apart.
    const bool mergedKnown = keepLeafBounds && MergedShape(leafA, shapeA, leafB, shapeB, between, merged);
    for (vxBrushBSPPortal* p : between) {
        p->RemoveFromNode(leafA);
        p->RemoveFromNode(leafB);
        // Kept unlinked to the stage's end: a remembered miss may still name it.
        if (keepLeafBounds) {
            deadPortals.push_back(p);
        } else {
            delete p;
        }
    }
    lastMovedPortals = 0;
    while (leafB->portals) {
        lastMovedPortals++;
        vxBrushBSPPortal* p = leafB->portals;
        const int s = p->SideOf(leafB);
        vxBrushBSPTreeNode* other = p->nodes[!s];
        // The portal has to leave both lists before it is linked again, because AddToNode raises
        // an error when either side is still set. The neighbour was read first, as unlinking
        // clears it.
        p->RemoveFromNode(leafB);
        if (other) {
            p->RemoveFromNode(other);
        }
        // The portal keeps its side, so its plane need not be turned.
        if (s == 0) {
            p->AddToNode(leafA, other);
        } else {
            p->AddToNode(other, leafA);
        }
    }
    if (keepLeafBounds) {
        // These entries are out of date, and the key of the absorbed leaf is about to be a freed
        // address. The shape references taken above may end here and are not used again. The kept
        // leaf's entry must go before the new one is added, since emplace does not overwrite.
        leafShapes.erase(leafB);
        leafShapes.erase(leafA);
        mergeMisses.erase(leafB);
        if (mergedKnown) {
            leafShapes.emplace(leafA, std::move(merged));
        }
    }
    // The kept leaf now has the portals of both, so its box also guides the search to the places
    // where the absorbed leaf hangs.
    const vxBounds bounds = LeafShape(leafA, scratchA).bounds;
    // The tree has to stop pointing at the absorbed leaf before that leaf is deleted.
    ReplaceLeaf_r(root, bounds, leafB, leafA);
    delete leafB;
    return true;
}

// Switching either way drops all that was remembered. Dead portals are freed after the misses are
// cleared, as a miss may still point at one.
void vxBrushBSP::KeepLeafBounds(bool keep) {
    keepLeafBounds = keep;
    leafShapes.clear();
    mergeMisses.clear();
    for (vxBrushBSPPortal* p : deadPortals) {
        delete p;
    }
    deadPortals.clear();
}

// Redirects the child pointers to the old leaf. After earlier merges a leaf can hang under many
// nodes, so the walk follows each branch the box reaches instead of stopping at the first hit. The
// new leaf's parent is left alone, so it still names a single node.
void vxBrushBSP::ReplaceLeaf_r(vxBrushBSPTreeNode* node, const vxBounds& bounds, vxBrushBSPTreeNode* oldLeaf,
                               vxBrushBSPTreeNode* newLeaf) {
    while (node && node->children[0] && node->children[1]) {
        for (vxBrushBSPTreeNode*& child : node->children) {
            if (child == oldLeaf) {
                child = newLeaf;
            }
        }
        // A box that is not clearly on one side, within 2 units, is followed into both children,
        // so that no reference near a split plane is passed by.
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

// A node whose two children are the same leaf no longer separates anything and is replaced by that
// leaf. Children are handled first, so a chain of such nodes folds up in one pass. Only children
// are replaced, so the node the call starts at remains.
void vxBrushBSP::CollapseMergedNodes_r(vxBrushBSPTreeNode* node) {
    if (!node || !node->children[0] || !node->children[1]) {
        return;
    }
    CollapseMergedNodes_r(node->children[0]);
    CollapseMergedNodes_r(node->children[1]);
    for (vxBrushBSPTreeNode*& c : node->children) {
        if (c->children[0] && c->children[0] == c->children[1]) {
            vxBrushBSPTreeNode* leaf = c->children[0];
            // DeleteTree reaches a leaf only through its parent, so the parent must not be left
            // naming the node deleted here. A leaf whose parent is another node keeps it.
            if (leaf->parent == c) {
                leaf->parent = node;
            }
            c->children[0] = c->children[1] = nullptr;
            delete c;
            // The loop variable refers to the child slot itself, so this hangs the leaf directly
            // under the node.
            c = leaf;
        }
    }
}

// A point exactly on a split plane goes to the front child. An empty tree gives null.
vxBrushBSPTreeNode* vxBrushBSP::PointLeaf(const vxVec3& point) const {
    vxBrushBSPTreeNode* node = root;
    while (node && node->children[0] && node->children[1]) {
        node = node->children[node->plane.Distance(point) >= 0.0f ? 0 : 1];
    }
    return node;
}

vxBrushBSP::vxBrushBSP()
    : lastMovedPortals(0),
      root(nullptr),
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
    // Dead portals are in no node's list, so deleting the tree would not free them.
    KeepLeafBounds(false);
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
    // The list grows while it is walked, which puts parents ahead of their children.
    for (int i = 0; i < order.Num(); i++) {
        vxBrushBSPTreeNode* node = order[i];
        // The same leaf in both slots would otherwise be listed, and deleted, twice.
        if (node->children[1] == node->children[0]) {
            node->children[1] = nullptr;
        }
        for (vxBrushBSPTreeNode*& child : node->children) {
            if (!child) {
                continue;
            }
            // The leaf is owned by another node and is listed from there; this reference is only
            // cut.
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

// A writer from an earlier call is destroyed before the new one is made; on the first call the
// pointer is null and the delete does nothing.
void vxBrushBSP::OpenBrushMap(const vxStr& fileName, const vxStr& suffix, int contents) {
    delete brushMap;
    brushMap = new vxBrushMapWriter(fileName, suffix);
    brushMapContents = contents;
}
