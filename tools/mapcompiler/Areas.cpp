// Areas and inter-area portals.
#include "tools/mapcompiler/Areas.h"

#include <vector>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "renderer/Material.h"

vxDmapAreaPortal areaPortalTable[MAX_INTER_AREA_PORTALS];
int areaPortalCount;

namespace {

int currentArea;
int areaLeafCount;

struct areaFrame_t {
    vxDmapNode* node;
    vxDmapPortal* portal;
};

bool IsAreaPortalSide(const vxDmapBrushSide& s) {
    return s.visibleWinding && s.material && (s.material->GetContentFlags() & CONTENTS_AREAPORTAL_BIT);
}

bool EntersArea(const vxDmapNode* node) { return node->Cold().area == -1 && !node->opaque; }

}  // namespace

void ResetLeafAreas_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        ResetLeafAreas_r(node->Cold().children[0]);
        ResetLeafAreas_r(node->Cold().children[1]);
        return;
    }
    node->Cold().area = -1;
}

bool Portal_EntityFlood(const vxDmapPortal* p) {
    if (!PortalCold(p).splitNode) {
        return false;
    }
    if (PortalNode(p, 0)->planeNum != -1 || PortalNode(p, 1)->planeNum != -1) {
        common->Error("Portal_EntityFlood: not a leaf");
    }
    return !PortalNode(p, 0)->opaque && !PortalNode(p, 1)->opaque;
}

vxDmapBrushSide* FindSideForPortal(const vxDmapPortal* p) {
    const vxDmapNode* split = PortalCold(p).splitNode;
    const int planeNum = split ? split->planeNum : -1;
    for (int i = 0; i < 2; i++) {
        for (const vxDmapBrush* b = PortalNode(p, i)->Cold().brushes; b; b = b->next) {
            if (!(b->contents & CONTENTS_AREAPORTAL_BIT)) {
                continue;
            }
            vxDmapBrush* source = b->source;
            for (int j = 0; j < source->numSides; j++) {
                vxDmapBrushSide& s = source->sides[j];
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
    node->Cold().area = currentArea;
    areaLeafCount++;
    stack.push_back({node, FirstPortal(node)});
    while (!stack.empty()) {
        areaFrame_t& top = stack.back();
        vxDmapPortal* p = top.portal;
        if (!p) {
            stack.pop_back();
            continue;
        }
        const int s = PortalSide(p, top.node);
        top.portal = PortalNext(p, s);
        if (!Portal_EntityFlood(p) || FindSideForPortal(p)) {
            continue;
        }
        vxDmapNode* other = PortalNode(p, !s);
        if (EntersArea(other)) {
            other->Cold().area = currentArea;
            areaLeafCount++;
            stack.push_back({other, FirstPortal(other)});
        }
    }
}

void NumberAreas_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        NumberAreas_r(node->Cold().children[0]);
        NumberAreas_r(node->Cold().children[1]);
        return;
    }
    if (node->opaque || node->Cold().area != -1) {
        return;
    }
    areaLeafCount = 0;
    FloodAreaFromLeaf_r(node);
    common->Printf("area %i has %i leafs\n", currentArea, areaLeafCount);
    currentArea++;
}

void CheckAreas_r(const vxDmapNode* node) {
    if (node->planeNum != -1) {
        CheckAreas_r(node->Cold().children[0]);
        CheckAreas_r(node->Cold().children[1]);
        return;
    }
    if (!node->opaque && node->Cold().area < 0) {
        common->Error("CheckAreas_r: area = %i", node->Cold().area);
    }
}

void CollectAreaPortals_r(const vxDmapNode* node) {
    if (node->planeNum != -1) {
        CollectAreaPortals_r(node->Cold().children[0]);
        CollectAreaPortals_r(node->Cold().children[1]);
        return;
    }
    if (node->opaque) {
        return;
    }
    for (const vxDmapPortal* p = FirstPortal(node); p; p = NextPortal(p, node)) {
        const vxDmapNode* other = PortalNode(p, !PortalSide(p, node));
        if (other->opaque || node->Cold().area >= other->Cold().area) {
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
        const int a0 = PortalNode(p, 0)->Cold().area, a1 = PortalNode(p, 1)->Cold().area;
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
    if (e == &dmapGlobals.entities[0]) {
        areaPortalCount = 0;
        CollectAreaPortals_r(e->tree->headNode);
    }
}
