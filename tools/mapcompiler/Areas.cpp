// Areas and inter-area portals.
#include "tools/mapcompiler/Areas.h"

#include <vector>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "renderer/Material.h"

// Numbers the open leaves of an entity's tree into areas and, for the first entity, records which
// area-portal brush sides join two different areas. FloodAreas drives it: every leaf is reset to
// -1, each unnumbered open leaf then starts a flood, the result is checked, and the portals are
// collected. The floods share currentArea and areaLeafCount. Floods and collection both ask
// FindSideForPortal, which only accepts sides with a visibleWinding, so ClipSidesByTree has to run
// first.
vxDmapAreaPortal areaPortalTable[MAX_INTER_AREA_PORTALS];
int areaPortalCount;

namespace {

int currentArea;
int areaLeafCount;

// One level of the flood: a leaf already numbered and the next portal of its list still to be
// tried.
struct areaFrame_t {
    vxDmapNode* node;
    vxDmapPortal* portal;
};

bool IsAreaPortalSide(const vxDmapBrushSide& s) {
    return s.visibleWinding && s.material && (s.material->GetContentFlags() & CONTENTS_AREAPORTAL_BIT);
}

// An area of -1 means not yet visited, so a numbered leaf is never entered twice and the flood
// ends.
bool EntersArea(const vxDmapNode* node) { return node->area == -1 && !node->opaque; }

}  // namespace

// A planeNum of -1 marks a leaf; only leaves get the reset, interior nodes keep whatever area they
// hold.
void ResetLeafAreas_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        ResetLeafAreas_r(node->children[0]);
        ResetLeafAreas_r(node->children[1]);
        return;
    }
    node->area = -1;
}

bool Portal_EntityFlood(const vxDmapPortal* p) {
    // This test comes first, so a portal without a split node returns before its nodes are
    // examined.
    if (!PortalCold(p).splitNode) {
        return false;
    }
    if (p->nodes[0]->planeNum != -1 || p->nodes[1]->planeNum != -1) {
        common->Error("Portal_EntityFlood: not a leaf");
    }
    return !p->nodes[0]->opaque && !p->nodes[1]->opaque;
}

// Returns the area-portal side lying on the portal's split plane, or null. It can also change the
// brush: the visible windings of its other area-portal sides are deleted, so later calls no longer
// accept those sides.
vxDmapBrushSide* FindSideForPortal(const vxDmapPortal* p) {
    const vxDmapNode* split = PortalCold(p).splitNode;
    const int planeNum = split ? split->planeNum : -1;
    for (int i = 0; i < 2; i++) {
        for (const vxDmapBrush* b = p->nodes[i]->brushes; b; b = b->next) {
            if (!(b->contents & CONTENTS_AREAPORTAL_BIT)) {
                continue;
            }
            // The source brush is searched, not the fragment in the leaf, because CutBrushByPlane
            // clears visibleWinding in the pieces it makes.
            vxDmapBrush* source = b->source;
            for (int j = 0; j < source->numSides; j++) {
                vxDmapBrushSide& s = source->sides[j];
                // Masking the low bit ignores which way a plane faces: planes 6 and 7 both become
                // 6 and match.
                if (!IsAreaPortalSide(s) || (s.planeNum & ~1) != (planeNum & ~1)) {
                    continue;
                }
                for (int k = 0; k < source->numSides; k++) {
                    vxDmapBrushSide& extra = source->sides[k];
                    if (k == j || !IsAreaPortalSide(extra)) {
                        continue;
                    }
                    common->Warning("brush has multiple area portal sides at %s",
                                    extra.visibleWinding->GetCenter().ToString(2));
                    delete extra.visibleWinding;
                    extra.visibleWinding = nullptr;
                }
                return &s;
            }
        }
    }
    return nullptr;
}

void FloodAreaFromLeaf_r(vxDmapNode* node) {
    if (!EntersArea(node)) {
        return;
    }
    std::vector<areaFrame_t> stack;
    node->area = currentArea;
    areaLeafCount++;
    stack.push_back({node, node->portals});
    while (!stack.empty()) {
        areaFrame_t& top = stack.back();
        vxDmapPortal* p = top.portal;
        if (!p) {
            stack.pop_back();
            continue;
        }
        // A portal hangs in the lists of both its leaves; s is this leaf's index in nodes and so
        // also picks the right next link.
        const int s = p->nodes[1] == top.node;
        // Advance before anything is pushed: push_back may move the stack's storage, after which
        // top must not be used.
        top.portal = p->next[s];
        if (!Portal_EntityFlood(p) || FindSideForPortal(p)) {
            continue;
        }
        vxDmapNode* other = p->nodes[!s];
        if (EntersArea(other)) {
            other->area = currentArea;
            areaLeafCount++;
            stack.push_back({other, other->portals});
        }
    }
}

// Areas are numbered from 0 in tree order, children[0] first. An open leaf still at -1 here was
// reached by no earlier flood, so it begins a new area.
void NumberAreas_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        NumberAreas_r(node->children[0]);
        NumberAreas_r(node->children[1]);
        return;
    }
    if (node->opaque || node->area != -1) {
        return;
    }
    areaLeafCount = 0;
    FloodAreaFromLeaf_r(node);
    common->Printf("area %i has %i leafs\n", currentArea, areaLeafCount);
    currentArea++;
}

void CheckAreas_r(const vxDmapNode* node) {
    if (node->planeNum != -1) {
        CheckAreas_r(node->children[0]);
        CheckAreas_r(node->children[1]);
        return;
    }
    if (!node->opaque && node->area < 0) {
        common->Error("CheckAreas_r: area = %i", node->area);
    }
}

void CollectAreaPortals_r(const vxDmapNode* node) {
    if (node->planeNum != -1) {
        CollectAreaPortals_r(node->children[0]);
        CollectAreaPortals_r(node->children[1]);
        return;
    }
    if (node->opaque) {
        return;
    }
    for (const vxDmapPortal* p = node->portals; p; p = p->next[p->nodes[1] == node]) {
        const vxDmapNode* other = p->nodes[p->nodes[0] == node];
        // Each portal is met from both leaves. Between areas 2 and 5 it is handled only from the
        // leaf in area 2, and a portal within one area is skipped.
        if (other->opaque || node->area >= other->area) {
            continue;
        }
        vxDmapBrushSide* side = FindSideForPortal(p);
        if (!side) {
            common->Warning("FindSideForPortal failed at %s", PortalCold(p).winding->GetCenter().ToString(2));
            continue;
        }
        if (!side->visibleWinding) {
            continue;
        }
        const int a0 = p->nodes[0]->area, a1 = p->nodes[1]->area;
        // The tree may cut one brush side into several portals, so the same side with the same two
        // areas, in either order, is stored once.
        bool known = false;
        for (int i = 0; i < areaPortalCount && !known; i++) {
            const vxDmapAreaPortal& ap = areaPortalTable[i];
            known = ap.side == side && ((ap.area0 == a0 && ap.area1 == a1) || (ap.area0 == a1 && ap.area1 == a0));
        }
        if (known) {
            continue;
        }
        if (areaPortalCount == MAX_INTER_AREA_PORTALS) {
            common->Error("CollectAreaPortals_r: more than %i inter-area portals", MAX_INTER_AREA_PORTALS);
        }
        vxDmapAreaPortal& ap = areaPortalTable[areaPortalCount++];
        // The side's plane is the split plane or its opposite. With split plane 6, side plane 7
        // and nodes in areas 2 and 5, area0 becomes 5 and area1 becomes 2, so the order follows
        // the side's facing.
        const bool sameFacing = side->planeNum == PortalCold(p).splitNode->planeNum;
        ap.area0 = sameFacing ? a0 : a1;
        ap.area1 = sameFacing ? a1 : a0;
        ap.side = side;
    }
}

void FloodAreas(vxDmapEntity* e) {
    common->Printf("--- FloodAreas ---\n");
    ResetLeafAreas_r(e->tree->headNode);
    currentArea = 0;
    NumberAreas_r(e->tree->headNode);
    common->Printf("%5i areas\n", currentArea);
    e->numAreas = currentArea;
    CheckAreas_r(e->tree->headNode);
    // Only the first entity refills the table; later entities are numbered but leave its portals
    // in place.
    if (e == &dmapGlobals.entities[0]) {
        areaPortalCount = 0;
        CollectAreaPortals_r(e->tree->headNode);
    }
}
