// The face BSP of one entity: grid cuts first, then the face planes that split fewest faces.
#include "tools/mapcompiler/FaceBsp.h"

#include <cmath>

#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Material.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

// Turns brush sides into loose faces, cuts space with them recursively and later frees the result.
// FaceBSP sizes the root from the faces; BuildFaceTreeNode then asks ChooseSplitPlane for a plane,
// deals the faces out to two children and recurses until an answer of -1 makes a leaf. The faces
// are used up on the way down, and each owns its winding. Child 0 is the front of its parent's
// plane, which LeafForPoint relies on. ReleaseTree drops portals before nodes, because the nodes
// hold the heads of the portal lists.
int faceLeafCount;

bool IsAxial(const vxPlane& p) { return (p.a != 0.0f) + (p.b != 0.0f) + (p.c != 0.0f) == 1; }

vxBspFace* BuildFaceList(const vxDmapPrimitive* list, bool visible) {
    vxBspFace* faces = nullptr;
    for (; list; list = list->next) {
        const vxDmapBrush* b = list->brush;
        // Only opaque and area-portal brushes give faces; a primitive without a brush adds
        // nothing.
        if (!b || !(b->opaque || (b->contents & CONTENTS_AREAPORTAL_BIT))) {
            continue;
        }
        const bool portalBrush = (b->contents & CONTENTS_AREAPORTAL_BIT) != 0;
        for (int i = 0; i < b->numSides; i++) {
            const vxDmapBrushSide& side = b->sides[i];
            const vxWinding* w = visible ? side.visibleWinding : side.winding;
            if (!w) {
                continue;
            }
            const bool portalSide = side.material && (side.material->GetContentFlags() & CONTENTS_AREAPORTAL_BIT);
            // In the structural list an area-portal brush gives only the sides that carry the
            // portal material. The visible list keeps its other sides too, as long as they have a
            // visible winding.
            if (portalBrush && !visible && !portalSide) {
                continue;
            }
            vxBspFace* f = AllocBspFace();
            f->portal = portalSide;
            // FreeBspFace deletes the winding, so the face takes a copy and the brush side keeps
            // its own.
            f->winding = w->Copy();
            // Clearing the low bit gives sides on planes 6 and 7 the one number 6, so
            // ChooseSplitPlane counts them as lying on the same cut.
            f->planeNum = side.planeNum & ~1;
            f->next = faces;
            faces = f;
        }
    }
    return faces;
}

}  // namespace

vxBspFace* AllocBspFace() { return static_cast<vxBspFace*>(Mem_ClearedAlloc(sizeof(vxBspFace))); }

void FreeBspFace(vxBspFace* face) {
    delete face->winding;
    Mem_Free(face);
}

vxBspFace* BuildStructuralFaceList(const vxDmapPrimitive* list) { return BuildFaceList(list, false); }

vxBspFace* BuildVisibleFaceList(const vxDmapPrimitive* list) { return BuildFaceList(list, true); }

// Returns a grid plane if one still crosses the node, else the best scoring face plane, else -1
// for a leaf. The grid test looks only at the node's bounds, so it cuts even where the list is
// empty.
int ChooseSplitPlane(const vxDmapNode* node, vxBspFace* list) {
    for (int axis = 0; axis < 3; axis++) {
        const float lo = node->bounds[0][axis];
        const float hi = node->bounds[1][axis];
        // A wide node is cut near its middle, a narrower one at the first grid line above its low
        // side. From -100 to 3000 the middle is 1450, which gives 2048; from 0 to 1500 the cut is
        // at 1024.
        const float v = hi - lo > 2048.0f ? lo + (hi - lo) * 0.5f : lo;
        const float dist = (std::floor(v / BLOCK_SIZE) + 1.0f) * BLOCK_SIZE;
        // The line must lie more than one unit inside both ends. A child ending exactly at 1024 is
        // therefore not cut there again, which ends the grid stage.
        if (lo + 1.0f < dist && dist < hi - 1.0f) {
            vxPlane plane(0.0f, 0.0f, 0.0f, -dist);
            (&plane.a)[axis] = 1.0f;
            return FindOrAddMapPlane(plane);
        }
    }
    if (!list) {
        return -1;
    }
    // While the list holds a portal face, only portal faces are candidates; the others still count
    // towards the score.
    bool havePortals = false;
    for (vxBspFace* f = list; f; f = f->next) {
        f->tested = false;
        havePortals |= f->portal;
    }
    int bestValue = -999999;
    const vxBspFace* best = nullptr;
    for (vxBspFace* f = list; f; f = f->next) {
        // A face marked as tested shares its plane with an earlier candidate and would score the
        // same.
        if (f->tested || f->portal != havePortals) {
            continue;
        }
        const vxPlane& plane = dmapGlobals.planes[f->planeNum];
        int facing = 0, splits = 0;
        for (vxBspFace* other = list; other; other = other->next) {
            if (other->planeNum == f->planeNum) {
                other->tested = true;
                facing++;
            } else if (other->winding->PlaneSide(plane, 0.1f) == 3) {
                splits++;
            }
        }
        // Three faces on an axial plane that splits one other score 5 * (3 - 1) + 5 = 15. Only a
        // higher score replaces the best, so on a tie the earlier face in the list wins.
        int value = 5 * (facing - splits);
        if (IsAxial(plane)) {
            value += 5;
        }
        if (value > bestValue) {
            bestValue = value;
            best = f;
        }
    }
    return best ? best->planeNum : -1;
}

void BuildFaceTreeNode(vxDmapNode* node, vxBspFace* list) {
    const int splitPlane = ChooseSplitPlane(node, list);
    if (splitPlane == -1) {
        node->planeNum = -1;
        faceLeafCount++;
        return;
    }
    node->planeNum = splitPlane;
    const vxPlane plane = dmapGlobals.planes[splitPlane];
    vxBspFace* lists[2] = {nullptr, nullptr};
    for (vxBspFace* f = list; f;) {
        // The link is read first, because the face is freed or moved to a child's list below.
        vxBspFace* next = f->next;
        if (f->planeNum == splitPlane) {
            FreeBspFace(f);
            f = next;
            continue;
        }
        const int side = f->winding->PlaneSide(plane, 0.1f);
        if (side == 0 || side == 1) {
            f->next = lists[side];
            lists[side] = f;
        } else if (side == 3) {
            vxWinding* pieces[2];
            // The face was classed with 0.1 but is split with 0.2, so either piece may be missing.
            // The pieces go to new faces, and the old face is freed with its winding.
            f->winding->Split(plane, 0.2f, &pieces[0], &pieces[1]);
            for (int s = 0; s < 2; s++) {
                if (!pieces[s]) {
                    continue;
                }
                vxBspFace* piece = AllocBspFace();
                piece->planeNum = f->planeNum;
                piece->winding = pieces[s];
                piece->next = lists[s];
                lists[s] = piece;
            }
            FreeBspFace(f);
        } else {
            // On the split plane under another number: no part in either child.
            FreeBspFace(f);
        }
        f = next;
    }
    for (int i = 0; i < 2; i++) {
        vxDmapNode* child = NewDmapNode();
        child->parent = node;
        child->bounds = node->bounds;
        node->children[i] = child;
    }
    // On an axis where the plane's normal is 1 the boundary is at -d: for (1, 0, 0, -2048) the
    // front child starts at x = 2048 and the back child ends there. Grid cuts depend on this,
    // since a child with unchanged bounds would be given the same cut without end. For other
    // planes both children keep the parent's bounds.
    for (int axis = 0; axis < 3; axis++) {
        if (std::fabs((&plane.a)[axis] - 1.0f) < 0.001f) {
            node->children[0]->bounds[0][axis] = -plane.d;
            node->children[1]->bounds[1][axis] = -plane.d;
            break;
        }
    }
    BuildFaceTreeNode(node->children[0], lists[0]);
    BuildFaceTreeNode(node->children[1], lists[1]);
}

vxDmapTree* FaceBSP(vxBspFace* list) {
    const unsigned int start = Sys_Milliseconds();
    common->Printf("--- FaceBSP ---\n");
    vxDmapTree* tree = NewDmapTree();
    int count = 0;
    // This has to run before the tree is built, which frees the faces. The root bounds gathered
    // here decide where the grid cuts fall.
    for (const vxBspFace* f = list; f; f = f->next) {
        count++;
        for (int i = 0; i < f->winding->GetNumPoints(); i++) {
            tree->bounds.AddPoint(WindingPoint(*f->winding, i));
        }
    }
    common->Printf("%5i faces\n", count);
    tree->headNode = NewDmapNode();
    tree->headNode->bounds = tree->bounds;
    faceLeafCount = 0;
    BuildFaceTreeNode(tree->headNode, list);
    common->Printf("%5i leafs\n", faceLeafCount);
    const unsigned int end = Sys_Milliseconds();
    common->Printf("%5.1f seconds faceBsp\n", static_cast<double>(end - start) * 0.001);
    return tree;
}

namespace {

// A portal still listed by its other node only lets go of this side: that node deletes it when
// its own list is freed. Unlinking it there instead walks that list, and the outside leaf of a
// large map lists thousands.
void FreeNodePortals(vxDmapNode* node) {
    for (vxDmapPortal* p = node->portals; p;) {
        // A portal is in two lists at once; s is this node's side and picks the matching link.
        const int s = p->nodes[1] == node;
        vxDmapPortal* next = p->next[s];
        if (p->nodes[!s]) {
            p->nodes[s] = nullptr;
        } else {
            DeleteDmapPortal(p);
        }
        p = next;
    }
    node->portals = nullptr;
}

void FreeTreePortals_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        FreeTreePortals_r(node->children[0]);
        FreeTreePortals_r(node->children[1]);
    }
    FreeNodePortals(node);
}

void FreeTree_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        FreeTree_r(node->children[0]);
        FreeTree_r(node->children[1]);
    }
    DeleteDmapBrushList(node->brushes);
    ReleaseDmapNode(node);
}

}  // namespace

void ReleaseTree(vxDmapTree* tree) {
    if (!tree) {
        return;
    }
    if (tree->headNode) {
        // Every portal list in the tree is let go before the first node is released. Portals
        // shared with the outside leaf survive this pass with that one side set, until the outside
        // node's own list is freed.
        FreeTreePortals_r(tree->headNode);
        FreeTree_r(tree->headNode);
    }
    // What the tree's leaves shared with the outside leaf goes last, from its list.
    FreeNodePortals(&tree->outsideNode);
    delete tree;
}

vxDmapNode* LeafForPoint(vxDmapNode* node, const vxVec3& origin) {
    while (node->planeNum != -1) {
        const vxPlane& p = dmapGlobals.planes[node->planeNum];
        // A point exactly on the plane goes to the front child.
        node = p.Distance(origin) >= 0.0f ? node->children[0] : node->children[1];
    }
    return node;
}

// Indents two spaces a level. An inner node prints its plane; a leaf prints its brushes' primitive
// indexes, or NULL when it has none.
void DumpTree(const vxDmapNode* node, int depth) {
    for (int i = 0; i < depth; i++) {
        common->Printf("  ");
    }
    if (node->planeNum != -1) {
        const vxPlane& p = dmapGlobals.planes[node->planeNum];
        common->Printf("#%i (%5.2f %5.2f %5.2f %5.2f)\n", node->planeNum, p.a, p.b, p.c, p.d);
        DumpTree(node->children[0], depth + 1);
        DumpTree(node->children[1], depth + 1);
        return;
    }
    if (!node->brushes) {
        common->Printf("NULL\n");
        return;
    }
    for (const vxDmapBrush* b = node->brushes; b; b = b->next) {
        common->Printf("%i ", b->source->primitiveIndex);
    }
    common->Printf("\n");
}
