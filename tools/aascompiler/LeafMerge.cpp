// Merging leaf nodes: neighbouring open leaves of equal contents and kind become one leaf
// wherever their union stays convex, so that the navigation file gets fewer, larger areas.
#include <climits>

#include "framework/Common.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

// Bit 31 of a node's flags: the leaf has been handled in this stage.
const int LEAF_MERGE_DONE = INT_MIN;

}  // namespace

void vxAASBuild::MergeLeafNodes(vxBrushBSP& bsp) {
    numMergedLeafNodes = 0;
    common->Printf("[Merge Leaf Nodes]\n");
    // Only merges change portals in this stage: a leaf's box holds until it absorbs one.
    bsp.KeepLeafBounds(true);
    MergeLeafNodes_r(bsp, bsp.root);
    neighbourGaps.clear();
    leafGapTargets.clear();
    bsp.KeepLeafBounds(false);
    if (bsp.root) {
        bsp.root->ClearFlagInSubtree(LEAF_MERGE_DONE);
    }
    bsp.CollapseMergedNodes_r(bsp.root);
    common->Printf("\r%6d leaf nodes merged\n", numMergedLeafNodes);
}

void vxAASBuild::MergeLeafNodes_r(vxBrushBSP& bsp, vxBrushBSPTreeNode* node) {
    // Down the front children by calls, along the back ones in this loop. A leaf reached again
    // through a second reference after a merge carries the mark and is passed over.
    while (node && !(node->contents & AREACONTENTS_IMPASSABLE) && !(node->flags & LEAF_MERGE_DONE)) {
        if (node->children[0]) {
            MergeLeafNodes_r(bsp, node->children[0]);
            node = node->children[1];
            continue;
        }
        MergeLeafNode(bsp, node);
        node->flags |= LEAF_MERGE_DONE;
        return;
    }
}

bool vxAASBuild::IsGapPortal(const vxBrushBSPPortal* portal, int side) const {
    const vxBrushBSPTreeNode* other = portal->nodes[!side];
    if (!other || (other->contents & AREACONTENTS_IMPASSABLE)) {
        return false;
    }
    // The plane faces into nodes[0]: seen from the leaf, an opening in its bottom faces up.
    const vxVec3 normal = side ? -portal->plane.Normal() : portal->plane.Normal();
    return normal * typeSettings->invGravityDir > typeSettings->minFloorCos;
}

bool vxAASBuild::AllGapPortalsOfLeafLeadTo(const vxBrushBSPTreeNode* leaf, const vxBrushBSPTreeNode* other) {
    if (!leafGapTargetsKnown) {
        for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
            const int side = p->SideOf(leaf);
            if (IsGapPortal(p, side)) {
                leafGapTargets.insert(p->nodes[!side]);
            }
        }
        leafGapTargetsKnown = true;
    }
    return leafGapTargets.empty() || (leafGapTargets.size() == 1 && *leafGapTargets.begin() == other);
}

bool vxAASBuild::AllGapPortalsOfNeighbourLeadTo(const vxBrushBSPTreeNode* neighbour, const vxBrushBSPTreeNode* leaf) {
    auto it = neighbourGaps.find(neighbour);
    if (it == neighbourGaps.end()) {
        gapCount_t count = {0, 0};
        for (const vxBrushBSPPortal* p = neighbour->portals; p; p = p->next[p->SideOf(neighbour)]) {
            const int side = p->SideOf(neighbour);
            if (IsGapPortal(p, side)) {
                count.all++;
                count.intoLeaf += p->nodes[!side] == leaf ? 1 : 0;
            }
        }
        it = neighbourGaps.emplace(neighbour, count).first;
    }
    return it->second.all == it->second.intoLeaf;
}

void vxAASBuild::CountMovedGapPortals(const vxBrushBSPTreeNode* leaf, const vxBrushBSPTreeNode* absorbed, int moved) {
    // The portals between the two are gone; the absorbed leaf's others are the leaf's now, and a
    // neighbour's gap portals into the absorbed leaf lead into this one.
    neighbourGaps.erase(absorbed);
    leafGapTargets.erase(absorbed);
    const vxBrushBSPPortal* p = leaf->portals;
    for (int i = 0; i < moved && p; i++, p = p->next[p->SideOf(leaf)]) {
        const int side = p->SideOf(leaf);
        auto it = neighbourGaps.find(p->nodes[!side]);
        if (it != neighbourGaps.end() && IsGapPortal(p, !side)) {
            it->second.intoLeaf++;
        }
        if (leafGapTargetsKnown && IsGapPortal(p, side)) {
            leafGapTargets.insert(p->nodes[!side]);
        }
    }
}

bool vxAASBuild::MergeLeafNode(vxBrushBSP& bsp, vxBrushBSPTreeNode* leaf) {
    neighbourGaps.clear();
    leafGapTargets.clear();
    leafGapTargetsKnown = false;
    bool merged = false;
    vxBrushBSPPortal* p = leaf->portals;
    while (p) {
        const int side = p->SideOf(leaf);
        vxBrushBSPPortal* following = p->next[side];
        vxBrushBSPTreeNode* other = p->nodes[!side];
        if (!other || leaf->contents != other->contents ||
            ((leaf->flags & AREA_LEDGE) != 0) != ((other->flags & AREA_LEDGE) != 0)) {
            p = following;
            continue;
        }
        // A gap leaf joins a floor leaf only when it lies wholly on top of it.
        if ((leaf->flags & AREA_FLOOR) && (other->flags & AREA_GAP)) {
            if (!AllGapPortalsOfNeighbourLeadTo(other, leaf)) {
                p = following;
                continue;
            }
        } else if (!(leaf->flags & AREA_FLOOR) && (leaf->flags & AREA_GAP) && (other->flags & AREA_FLOOR)) {
            if (!AllGapPortalsOfLeafLeadTo(leaf, other)) {
                p = following;
                continue;
            }
        }
        const int otherFlags = other->flags;
        if (!bsp.MergeLeafPair(p, side)) {
            p = following;
            continue;
        }
        CountMovedGapPortals(leaf, other, bsp.lastMovedPortals);
        leaf->flags |= otherFlags;
        if (leaf->flags & AREA_FLOOR) {
            leaf->flags &= ~AREA_GAP;
        }
        numMergedLeafNodes++;
        PrintThrottled("\r%6d", numMergedLeafNodes);
        merged = true;
        // The absorbed leaf's portals are the leaf's now: try them all again.
        p = leaf->portals;
    }
    return merged;
}
