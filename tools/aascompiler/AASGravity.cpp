// Gravitational subdivision: portals against solid become floor or wall, and every open leaf is
// made one that stands on floor or one that hangs over a gap, split by vertical planes through
// the edges of its openings where it is both.
#include <cmath>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

// A floor portal's mark while one gap portal is worked on.
const int PORTAL_MARKED = static_cast<int>(0x80000000u);

// A null node counts as not solid, so a portal with nothing behind it is treated like one into an
// open leaf.
bool IsSolidNode(const vxBrushBSPTreeNode* node) { return node && (node->contents & AREACONTENTS_IMPASSABLE); }

// The portal's normal points away from its back side, so it is flipped for a leaf on side 1 to
// point into that leaf.
vxVec3 InwardNormal(const vxBrushBSPPortal* p, const vxBrushBSPTreeNode* leaf) {
    return p->SideOf(leaf) == 1 ? -p->plane.Normal() : p->plane.Normal();
}

}  // namespace

void vxAASBuild::GravitationalSubdivision(vxBrushBSP& bsp) {
    numGravitationalSubdivisions = 0;
    common->Printf("[Gravitational Subdivision]\n");
    // Marking has to finish first, because the second walk counts a leaf's floors by the
    // FACE_FLOOR flags set here.
    MarkFloorPortals_r(bsp.root);
    GravitationalSubdivision_r(bsp.root);
    common->Printf("\r%6d subdivisions\n", numGravitationalSubdivisions);
}

void vxAASBuild::MarkFloorPortals_r(vxBrushBSPTreeNode* node) {
    if (!node || IsSolidNode(node)) {
        return;
    }
    if (node->children[0] || node->children[1]) {
        MarkFloorPortals_r(node->children[0]);
        MarkFloorPortals_r(node->children[1]);
        return;
    }
    const vxVec3 up = typeSettings->invGravityDir;
    // A portal hangs in the lists of both its leaves, so the side this leaf is on selects the link
    // to follow.
    for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        if (!IsSolidNode(p->nodes[!p->SideOf(node)])) {
            continue;
        }
        // With a minFloorCos of 0.7, a surface sloped 30 degrees (cosine 0.87) is floor and one
        // sloped 60 degrees (0.5) is only solid.
        p->flags |= InwardNormal(p, node) * up > typeSettings->minFloorCos ? FACE_FLOOR : FACE_SOLID;
    }
}

void vxAASBuild::GravitationalSubdivision_r(vxBrushBSPTreeNode* node) {
    if (!node || IsSolidNode(node)) {
        return;
    }
    if (node->children[0] || node->children[1]) {
        GravitationalSubdivision_r(node->children[0]);
        GravitationalSubdivision_r(node->children[1]);
        return;
    }
    GravitationalSubdivideLeaf(node);
}

// Flags a leaf that has only floors or only gaps; one with both is split and each half is handled
// again by recursion.
void vxAASBuild::GravitationalSubdivideLeaf(vxBrushBSPTreeNode* leaf) {
    if ((leaf->flags & (AREA_FLOOR | AREA_GAP)) || !leaf->portals) {
        return;
    }
    const vxVec3 up = typeSettings->invGravityDir;
    int floors = 0;
    for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
        floors += (p->flags & FACE_FLOOR) ? 1 : 0;
    }
    // Candidate planes in pairs, equal ones found within 0.1 and 0.00001.
    vxPlaneTable candidates(16);
    int gaps = 0;
    for (const vxBrushBSPPortal* gap = leaf->portals; gap; gap = gap->next[gap->SideOf(leaf)]) {
        // A gap is a portal that faces up as steeply as a floor must, but has no solid beneath it.
        if (IsSolidNode(gap->nodes[!gap->SideOf(leaf)]) || InwardNormal(gap, leaf) * up <= typeSettings->minFloorCos) {
            continue;
        }
        gaps++;
        if (floors == 0) {
            leaf->flags |= AREA_GAP;
            return;
        }
        const vxWinding& w = *gap->winding;
        int marked = 0;
        for (int i = 0; i < w.GetNumPoints() && marked < floors; i++) {
            const vxVec3 p1(w[i].x, w[i].y, w[i].z);
            const vxVec5& n = w[(i + 1) % w.GetNumPoints()];
            // The cross product with up gives a horizontal normal, so the plane is vertical. With
            // up (0,0,1), the edge (0,0,0) to (64,0,0) gives (0,-64,0), normalised to (0,-1,0).
            vxVec3 s = (vxVec3(n.x, n.y, n.z) - p1).Cross(up);
            const float length = s.Length();
            // The length is the edge's horizontal extent; a nearly vertical or tiny edge gives no
            // dependable direction.
            if (length < 0.2f) {
                continue;
            }
            s = s * (1.0f / length);
            const vxPlane edgePlane(s, -(s * p1));
            const int gapSide = w.PlaneSide(edgePlane, 0.1f);
            // The whole gap lies within 0.1 of the plane, so it has no side to compare floors
            // with.
            if (gapSide == PLANESIDE_ON) {
                break;
            }
            for (vxBrushBSPPortal* floor = leaf->portals; floor; floor = floor->next[floor->SideOf(leaf)]) {
                if (!(floor->flags & FACE_FLOOR) || (floor->flags & PORTAL_MARKED)) {
                    continue;
                }
                float nearest = 1e30f;
                float farthest = 0.0f;
                bool passed = true;
                for (int k = 0; k < floor->winding->GetNumPoints() && passed; k++) {
                    const vxVec5& v = (*floor->winding)[k];
                    const float d = edgePlane.Distance(vxVec3(v.x, v.y, v.z));
                    // The floor must lie wholly on the other side from the gap, give or take 0.1.
                    // In the example above, a gap over y 0 to 64 is at the back, and a floor over
                    // y -64 to 0 has distances 64 to 0 and passes.
                    passed = gapSide == PLANESIDE_FRONT ? d < 0.1f : d > -0.1f;
                    nearest = std::fabs(d) < nearest ? std::fabs(d) : nearest;
                    farthest = std::fabs(d) > farthest ? std::fabs(d) : farthest;
                }
                if (!passed) {
                    continue;
                }
                // Only a floor that touches the plane and also extends away from it supplies a
                // candidate.
                if (nearest < 0.1f && farthest > 0.1f) {
                    candidates.FindOrAddPlane(edgePlane, 0.00001f, 0.1f);
                }
                // A separated floor is done for this gap even if it gave no candidate, and the
                // edge loop ends once all floors are marked.
                floor->flags |= PORTAL_MARKED;
                marked++;
            }
        }
        // The marks hold for one gap only; left set, they would hide these floors from the next
        // gap.
        for (vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
            p->flags &= ~PORTAL_MARKED;
        }
    }
    if (gaps == 0) {
        if (floors > 0) {
            leaf->flags |= AREA_FLOOR;
        }
        return;
    }
    // Floor and gap are both present but no plane parts them, so the leaf keeps neither flag.
    if (candidates.Num() == 0) {
        return;
    }
    // The first plane of every pair, fewest crossed portals first, creation order on ties.
    vxList<int> order(16);
    vxList<int> scores(16);
    for (int i = 0; i < candidates.Num(); i += 2) {
        int score = 0;
        for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
            score += p->winding->PlaneSide(candidates[i], 0.1f) == PLANESIDE_CROSS ? 1 : 0;
        }
        int at = order.Num();
        // The strict comparison keeps ties in creation order: with scores 0, 1, 2 in place, a new
        // 1 goes in before the 2.
        while (at > 0 && scores[at - 1] > score) {
            at--;
        }
        order.Insert(i, at);
        scores.Insert(score, at);
    }
    for (int k = 0; k < order.Num(); k++) {
        // A plane that fails to split gives way to the next; after the first success the halves
        // collect their own candidates.
        if (leaf->SplitLeafByPlane(candidates[order[k]], -1)) {
            numGravitationalSubdivisions++;
            PrintThrottled("\r%6d", numGravitationalSubdivisions);
            GravitationalSubdivideLeaf(leaf->children[0]);
            GravitationalSubdivideLeaf(leaf->children[1]);
            return;
        }
    }
}
