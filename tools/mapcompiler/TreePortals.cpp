// Tree portals: every node's plane, cut to the node's volume, becomes a portal between its
// children, and the portals a node carries are split down to the leaves.
#include "tools/mapcompiler/TreePortals.h"

#include <cstring>
#include <new>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "tools/mapcompiler/DmapPool.h"
#include "tools/mapcompiler/DmapState.h"

namespace {

// The links of the tree whose portals MakeTreePortals is making.
vxDmapLeafLinks* linksBeingMade = nullptr;

// Clears the links being made when portal making ends, an error among the ways.
struct linkRecording_t {
    explicit linkRecording_t(vxDmapLeafLinks* links) { linksBeingMade = links; }
    ~linkRecording_t() { linksBeingMade = nullptr; }
};

// A leaf's number in the links, given when it is first linked. The number stored in the leaf is
// trusted only where the links name the leaf back, so a leaf needs no reset before.
int LinkedLeafNumber(vxDmapLeafLinks& links, vxDmapNode* leaf) {
    const int n = leaf->leafNumber;
    // The range test comes before the lookup because the stored number may be left over: with 3
    // leaves listed, a stored 5 fails it and the leaf becomes number 3, its index in the list.
    if (n >= 0 && static_cast<size_t>(n) < links.leaves.size() && links.leaves[static_cast<size_t>(n)] == leaf) {
        return n;
    }
    leaf->leafNumber = static_cast<int>(links.leaves.size());
    links.leaves.push_back(leaf);
    return leaf->leafNumber;
}

// A portal between two leaves is finished: only the portals of nodes are split, so it stays in
// both lists, in the place it is linked at now.
void RecordFinishedPortal(vxDmapNode* front, vxDmapNode* back) {
    if (!linksBeingMade || front->planeNum != -1 || back->planeNum != -1) {
        return;
    }
    // Each link takes two entries, front leaf then back leaf, so link k sits at 2k and 2k + 1.
    linksBeingMade->links.push_back(LinkedLeafNumber(*linksBeingMade, front));
    linksBeingMade->links.push_back(LinkedLeafNumber(*linksBeingMade, back));
}

}  // namespace

vxDmapPortal* NewDmapPortal() {
    // Later calls build on the zeroing: AddPortalToNode takes null nodes to mean unlinked, and
    // DeleteDmapPortal can delete a null winding as it is.
    vxDmapPortal* p = new (DmapPortalPool().Alloc()) vxDmapPortal();
    memset(static_cast<void*>(p), 0, sizeof(*p));
    vxDmapPortalCold* cold = new (&PortalCold(p)) vxDmapPortalCold();
    memset(static_cast<void*>(cold), 0, sizeof(*cold));
    return p;
}

// The portal owns its winding, which goes with it. No node's list is touched here, so both sides
// have to be unlinked first or a list would point into a freed pool slot.
void DeleteDmapPortal(vxDmapPortal* portal) {
    if (!portal) {
        return;
    }
    delete PortalCold(portal).winding;
    PortalCold(portal).~vxDmapPortalCold();
    portal->~vxDmapPortal();
    DmapPortalPool().Free(portal);
}

// A portal sits in two singly linked lists at once: next[0] continues the list of nodes[0],
// next[1] that of nodes[1]. It is pushed at the head of both. The portal's plane has to face
// front, since CreateNodePortal decides from the node's index whether to negate it.
void AddPortalToNode(vxDmapPortal* p, vxDmapNode* front, vxDmapNode* back) {
    if (p->nodes[0] || p->nodes[1]) {
        common->Error("AddPortalToNode: allready included");
    }
    p->nodes[0] = front;
    p->next[0] = front->portals;
    front->portals = p;
    p->nodes[1] = back;
    p->next[1] = back->portals;
    back->portals = p;
    RecordFinishedPortal(front, back);
}

void RemovePortalFromNode(vxDmapPortal* p, vxDmapNode* node) {
    // Holding the address of the link rather than the portal makes unlinking the first entry the
    // same store as unlinking a later one. At each portal the walk follows the side that belongs
    // to this node, since the other leads into the neighbour's list.
    vxDmapPortal** link = &node->portals;
    for (;;) {
        vxDmapPortal* t = *link;
        if (!t) {
            common->Error("RemovePortalFromNode: portal not in leaf");
        }
        if (t == p) {
            break;
        }
        if (t->nodes[0] == node) {
            link = &t->next[0];
        } else if (t->nodes[1] == node) {
            link = &t->next[1];
        } else {
            common->Error("RemovePortalFromNode: portal not bounding leaf");
        }
    }
    if (p->nodes[0] == node) {
        *link = p->next[0];
        p->nodes[0] = nullptr;
    } else if (p->nodes[1] == node) {
        *link = p->next[1];
        p->nodes[1] = nullptr;
    } else {
        common->Error("RemovePortalFromNode: mislinked");
    }
}

void PrintDmapPortal(const vxDmapPortal* p) {
    const vxWinding& w = *PortalCold(p).winding;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        common->Printf("(%5.0f,%5.0f,%5.0f)\n", w[i].x, w[i].y, w[i].z);
    }
}

// Starts from the plane's base polygon and climbs to the root, keeping at each ancestor the side
// the path came from: its plane for children[0], the negated plane for children[1]. A null from
// Clip means nothing is left and ends the climb. The caller owns the result.
vxWinding* NodeBaseWinding(const vxDmapNode* node) {
    vxWinding* w = new vxWinding;
    w->BaseForPlane(dmapGlobals.planes[node->planeNum]);
    const vxDmapNode* n = node;
    for (const vxDmapNode* a = n->parent; a && w; n = a, a = n->parent) {
        const vxPlane& plane = dmapGlobals.planes[a->planeNum];
        w = w->Clip(a->children[0] == n ? plane : -plane, 0.001f, false);
    }
    return w;
}

// The box comes from the linked portals alone, so it has to be taken before SplitNodePortals
// empties the node's list.
void ComputeNodeBounds(vxDmapNode* node) {
    node->bounds.Clear();
    for (vxDmapPortal* p = node->portals; p;) {
        const int s = p->nodes[1] == node;
        const vxWinding* w = PortalCold(p).winding;
        for (int i = 0; w && i < w->GetNumPoints(); i++) {
            node->bounds.AddPoint(WindingPoint(*w, i));
        }
        p = p->next[s];
    }
}

namespace {

// The winding, already cut by the ancestors, is cut again by the planes of the portals around the
// node, each turned to face it. What is left separates the two children; if that is nothing or
// tiny, they get no portal here. This has to run before SplitNodePortals, which empties the list
// read here.
void CreateNodePortal(vxDmapNode* node) {
    vxWinding* w = NodeBaseWinding(node);
    for (vxDmapPortal* p = node->portals; p && w;) {
        int s = 0;
        if (p->nodes[0] == node) {
            s = 0;
            w = w->Clip(PortalCold(p).plane, 0.1f, false);
        } else if (p->nodes[1] == node) {
            s = 1;
            w = w->Clip(-PortalCold(p).plane, 0.1f, false);
        } else {
            delete w;
            common->Error("CutNodePortals_r: mislinked portal");
        }
        p = p->next[s];
    }
    if (!w) {
        return;
    }
    if (w->IsTiny()) {
        delete w;
        return;
    }
    vxDmapPortal* portal = NewDmapPortal();
    vxDmapPortalCold& cold = PortalCold(portal);
    cold.plane = dmapGlobals.planes[node->planeNum];
    cold.splitNode = node;
    cold.winding = w;
    AddPortalToNode(portal, node->children[0], node->children[1]);
}

// A tiny piece counts as none.
void DropTiny(vxWinding*& w) {
    if (w && w->IsTiny()) {
        delete w;
        w = nullptr;
    }
}

void SplitNodePortals(vxDmapNode* node) {
    const vxPlane& plane = dmapGlobals.planes[node->planeNum];
    vxDmapNode* f = node->children[0];
    vxDmapNode* b = node->children[1];
    vxDmapPortal* next = nullptr;
    for (vxDmapPortal* p = node->portals; p; p = next) {
        int s = 0;
        if (p->nodes[0] == node) {
            s = 0;
        } else if (p->nodes[1] == node) {
            s = 1;
        } else {
            common->Error("SplitNodePortals: mislinked portal");
        }
        // The successor and the neighbour are read first, because unlinking clears nodes and
        // relinking overwrites next.
        next = p->next[s];
        vxDmapNode* other = p->nodes[!s];
        RemovePortalFromNode(p, p->nodes[0]);
        RemovePortalFromNode(p, p->nodes[1]);

        vxDmapPortalCold& cold = PortalCold(p);
        vxWinding* frontPiece = nullptr;
        vxWinding* backPiece = nullptr;
        if (cold.winding) {
            cold.winding->Split(plane, 0.001f, &frontPiece, &backPiece);
        }
        DropTiny(frontPiece);
        DropTiny(backPiece);
        if (!frontPiece && !backPiece) {
            // Linked nowhere any more, so nothing else would release it.
            DeleteDmapPortal(p);
            continue;
        }
        // With one piece left the portal keeps its whole winding and moves to that child, so a
        // tiny sliver on the other side is not cut away. The piece itself is not needed and is
        // deleted.
        if (!frontPiece || !backPiece) {
            delete frontPiece;
            delete backPiece;
            vxDmapNode* child = frontPiece ? f : b;
            if (s == 0) {
                AddPortalToNode(p, child, other);
            } else {
                AddPortalToNode(p, other, child);
            }
            continue;
        }
        // The portal itself becomes the front piece and a copy the back one. Copying after both
        // sides were unlinked gives the copy null nodes, which AddPortalToNode demands, and its
        // shared winding pointer is replaced before the old winding is deleted.
        vxDmapPortal* newPortal = NewDmapPortal();
        *newPortal = *p;
        PortalCold(newPortal) = cold;
        PortalCold(newPortal).winding = backPiece;
        delete cold.winding;
        cold.winding = frontPiece;
        // The neighbour keeps its index in nodes, so the unchanged plane still faces nodes[0].
        if (s == 0) {
            AddPortalToNode(p, f, other);
            AddPortalToNode(newPortal, b, other);
        } else {
            AddPortalToNode(p, other, f);
            AddPortalToNode(newPortal, other, b);
        }
    }
    node->portals = nullptr;
}

void MakeOuterBoxPortals(vxDmapTree* tree) {
    vxDmapNode* head = tree->headNode;
    vxDmapNode* outside = &tree->outsideNode;
    vxBounds box;
    for (int i = 0; i < 3; i++) {
        box[0][i] = tree->bounds[0][i] - 8.0f;
        box[1][i] = tree->bounds[1][i] + 8.0f;
        if (!(box[0][i] < box[1][i])) {
            common->Error("Backwards tree volume");
        }
    }
    vxDmapPortal* portals[6];
    vxPlane planes[6];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 2; j++) {
            // Slots 0 to 2 hold the low sides and 3 to 5 the high ones, all facing inwards. With x
            // bounds of -100 to 200 the box runs from -108 to 208: slot 0 is x + 108 and slot 3 is
            // -x + 208, both positive inside.
            const int n = j * 3 + i;
            vxPlane& plane = planes[n];
            plane = vxPlane(0.0f, 0.0f, 0.0f, 0.0f);
            if (j == 0) {
                (&plane.a)[i] = 1.0f;
                plane.d = -box[0][i];
            } else {
                (&plane.a)[i] = -1.0f;
                plane.d = box[1][i];
            }
            vxDmapPortal* p = NewDmapPortal();
            vxDmapPortalCold& cold = PortalCold(p);
            cold.plane = plane;
            cold.winding = new vxWinding;
            cold.winding->BaseForPlane(plane);
            AddPortalToNode(p, head, outside);
            portals[n] = p;
        }
    }
    for (int i = 0; i < 6; i++) {
        vxWinding*& w = PortalCold(portals[i]).winding;
        for (int j = 0; j < 6 && w; j++) {
            if (j != i) {
                w = w->Clip(planes[j], 0.1f, false);
            }
        }
    }
}

}  // namespace

// Recurses into the front child and loops on the back one, so only front branches deepen the
// stack. A node is split before its children are visited, because they get their portals, and from
// those their bounds, from that split.
void CutNodePortals_r(vxDmapNode* node) {
    for (;;) {
        ComputeNodeBounds(node);
        if (!(node->bounds[0][0] < node->bounds[1][0])) {
            common->Warning("node without a volume");
        }
        for (int i = 0; i < 3; i++) {
            if (node->bounds[0][i] < -MAX_WORLD_COORD || node->bounds[1][i] > MAX_WORLD_COORD) {
                common->Warning("node with unbounded volume");
                break;
            }
        }
        if (node->planeNum == -1) {
            return;
        }
        CreateNodePortal(node);
        SplitNodePortals(node);
        CutNodePortals_r(node->children[0]);
        node = node->children[1];
    }
}

void MakeTreePortals(vxDmapTree* tree) {
    common->Printf("----- MakeTreePortals -----\n");
    vxDmapNode* outside = &tree->outsideNode;
    // The outside node must count as a leaf before the box portals are linked, or
    // RecordFinishedPortal would leave out the links to it.
    outside->planeNum = -1;
    outside->brushes = nullptr;
    outside->portals = nullptr;
    outside->opaque = false;
    vxDmapLeafLinks& links = tree->leafLinks;
    // Set again only at the very end, so an error on the way leaves the links marked as
    // incomplete.
    links.complete = false;
    links.leaves.clear();
    links.links.clear();
    const linkRecording_t recording(&links);
    if (tree->headNode->planeNum != -1) {
        MakeOuterBoxPortals(tree);
    }
    CutNodePortals_r(tree->headNode);
    links.complete = true;
}
