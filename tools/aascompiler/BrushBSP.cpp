// Building the brush BSP: the 512-unit grid cells, each cut as it is reached by the planes of its
// own brush sides, the best scoring plane first; solid siblings are merged back.
#include "tools/aascompiler/BrushBSP.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushMap.h"

namespace {

// Builds the tree in two stages: the root's volume is halved along grid lines, then each non-empty
// cell is cut by planes of its own brushes. The brushes and the volume travel down together;
// SplitNode hands both to the children and frees the parent's, and MakeLeaf reduces what arrives
// to a contents mask. In a cell, ChooseSplitPlane leaves its verdict on each brush in bestSide,
// which MarkUsedSplitSides and the split then rely on, so these must run in that order.
// PruneSplits later folds leaves of a finished tree and moves their portals up to the parent.
const float GRID_SIZE = 512.0f;
// Every grid cell keeps its nodes and, once portalized, about three portals: some 1 KB a cell, so
// a full grid of this many stays near 130 MB. It holds 64 x 64 x 32 cells, a world of 32,000 x
// 32,000 x 16,000 units.
const long long MAX_GRID_CELLS = 1 << 17;

// The cells the grid cuts the bounds into: one more on an axis for each grid line more than a
// unit inside.
long long GridCellCount(const vxBounds& b, int cells[3]) {
    long long total = 1;
    for (int a = 0; a < 3; a++) {
        // First and last are indices of grid lines. Bounds from 0 to 1024 give first = 1 and last
        // = 1, so one line at 512 and two cells; the lines at 0 and 1024 lie on the border and do
        // not count. Bounds with no line inside, inverted ones included, still count as one cell.
        const double first = std::floor((static_cast<double>(b[0][a]) + 1.0) / GRID_SIZE) + 1.0;
        const double last = std::ceil((static_cast<double>(b[1][a]) - 1.0) / GRID_SIZE) - 1.0;
        const double lines = last >= first ? last - first + 1.0 : 0.0;
        // The cap keeps the conversion to int in range, and the product of three capped axes,
        // 1e18, still fits in a long long.
        cells[a] = static_cast<int>(lines < 1e6 ? lines + 1.0 : 1e6);
        total *= cells[a];
    }
    return total;
}

// Tallies for one candidate plane over a node's brushes. A brush adds at most one to front, back,
// facing and tinySplits, but splits grows by one for every side polygon that is cut.
struct splitCounts_t {
    int front;
    int back;
    int splits;
    int facing;
    int tinySplits;
};

// Where a brush lies against a candidate plane: 1 in front, 2 behind, 3 both, plus 4 when a side
// lies in the plane.
int ClassifyBrush(const vxBrush* brush, int planeNum, const vxPlaneTable& planes, const vxList<unsigned char>& tested,
                  splitCounts_t& counts) {
    const vxPlane& plane = planes[planeNum];
    const int boundsSide = brush->bounds.PlaneSide(plane, 0.1f);
    if (boundsSide == PLANESIDE_FRONT) {
        counts.front++;
        return 1;
    }
    if (boundsSide == PLANESIDE_BACK) {
        counts.back++;
        return 2;
    }
    if (brush->GetNumSides() == 0) {
        return 3;
    }
    for (int i = 0; i < brush->GetNumSides(); i++) {
        const int sidePlane = brush->GetSide(i)->planeNum;
        // Side planes face out of the brush, so a side with the candidate's own number puts the
        // brush behind it: 2 + 4 = 6. The opposite plane has the number with the lowest bit
        // flipped, and puts the brush in front: 1 + 4 = 5.
        if (sidePlane == planeNum) {
            counts.back++;
            counts.facing++;
            return 6;
        }
        if (sidePlane == (planeNum ^ 1)) {
            counts.front++;
            counts.facing++;
            return 5;
        }
    }
    const int splitsBefore = counts.splits;
    float maxFront = 0.0f;
    float minBack = 0.0f;
    for (int i = 0; i < brush->GetNumSides(); i++) {
        const vxBrushFace* side = brush->GetSide(i);
        // Sides that are no longer candidates, or whose plane was already tried in this
        // ChooseSplitPlane call, do not count as cut. The check for a negative number must come
        // before the lookups in tested.
        if ((side->flags & (SIDE_FROM_SPLIT | SIDE_NO_SPLITTER)) || !side->winding || side->planeNum < 0 ||
            tested[side->planeNum] || tested[side->planeNum ^ 1]) {
            continue;
        }
        float dFront = 0.0f;
        float dBack = 0.0f;
        for (int k = 0; k < side->winding->GetNumPoints(); k++) {
            const vxVec5& v = (*side->winding)[k];
            const float d = plane.Distance(vxVec3(v.x, v.y, v.z));
            dFront = d > dFront ? d : dFront;
            dBack = d < dBack ? d : dBack;
        }
        if (dFront > 0.1f && dBack < -0.1f) {
            counts.splits++;
        }
        if (dFront > maxFront) {
            maxFront = dFront;
        } else if (dBack < minBack) {
            minBack = dBack;
        }
    }
    // Counted once per brush, however many of its sides are cut. In the score one such brush
    // weighs as much as a hundred cut sides.
    if (counts.splits > splitsBefore && (maxFront < 1.0f || minBack > -1.0f)) {
        counts.tinySplits++;
    }
    return 3;
}

}  // namespace

void vxBrushBSP::BuildFromBrushes(vxBrushChain& brushes, int mergeContents, vxBrushTest chopAllowed) {
    common->Printf("[Brush BSP]\n");
    common->Printf("%6d brushes\n", brushes.count);
    brushChopAllowed = chopAllowed;
    // The bounds and the cell count are taken while the chain still holds the brushes, and before
    // any node is allocated.
    treeBounds = brushes.ComputeBounds();
    int perAxis[3];
    const long long gridCellCount = GridCellCount(treeBounds, perAxis);
    if (gridCellCount > MAX_GRID_CELLS) {
        const vxVec3 size = treeBounds[1] - treeBounds[0];
        common->Error(
            "the world is %.0f x %.0f x %.0f units, too large for the AAS compiler: %d x %d x %d cells of "
            "its %.0f-unit grid, at most %lld",
            size.x, size.y, size.z, perAxis[0], perAxis[1], perAxis[2], GRID_SIZE, MAX_GRID_CELLS);
    }

    root = new vxBrushBSPTreeNode;
    root->brushList.AppendChain(brushes);
    root->volume = new vxBrush;
    root->volume->InitFromBounds(treeBounds);

    gridCells = {0, gridCellCount, mergeContents};
    common->Printf("\r%6d %%", 0);
    SplitIntoGridCells(root);
    common->Printf("\r%6d %%\n", 100);
    common->Printf("\r%6d grid cells\n", static_cast<int>(gridCells.built));
    common->Printf("\r%6d splits\n", numSplits);
    // MakeLeaf writes to the brush map during the build, so it can only be closed once the last
    // cell is done. Leaves made by a later build go to a map only if one is opened again.
    delete brushMap;
    brushMap = nullptr;
}

void vxBrushBSP::SplitNode(vxBrushBSPTreeNode* node, const vxPlane& splitPlane, bool useBestSide) {
    vxBrushBSPTreeNode* front = new vxBrushBSPTreeNode;
    vxBrushBSPTreeNode* back = new vxBrushBSPTreeNode;
    front->parent = back->parent = node;
    node->children[0] = front;
    node->children[1] = back;
    // The volume must exist here; both callers check it first. A child may still come out without
    // one, and is then closed as a leaf further down.
    node->volume->SplitByPlane(splitPlane, -1, &front->volume, &back->volume);
    node->brushList.SplitByPlane(splitPlane, -1, front->brushList, back->brushList, useBestSide);
    node->brushList.DeleteAll();
    delete node->volume;
    node->volume = nullptr;
}

// Each cell's tree is built as soon as the grid reaches the cell, so that only one cell's brush
// pieces and volume are held at a time: all of them at once cost kilobytes a cell.
void vxBrushBSP::SplitIntoGridCells(vxBrushBSPTreeNode* node) {
    while (node) {
        // A cell without brushes becomes a leaf here without going through MakeLeaf, so it is
        // neither counted as built nor written to the brush map.
        if (node->brushList.count == 0 || !node->volume) {
            delete node->volume;
            node->volume = nullptr;
            node->brushList.DeleteAll();
            return;
        }
        // This refers into the volume that SplitNode deletes, so it must not be read after the
        // split below.
        const vxBounds& b = node->volume->bounds;
        int axis = -1;
        float g = 0.0f;
        // Takes the first axis with a usable grid line; the loop stops there, so g still belongs
        // to that axis. Long axes are cut near the middle to keep the tree balanced: from 0 to
        // 2048 the reference is 1024 and the cut falls on 1536. From 0 to 1024 the reference is 0
        // and the cut falls on 512.
        for (int a = 0; a < 3 && axis < 0; a++) {
            const float size = b[1][a] - b[0][a];
            const float reference = size > 1024.0f ? b[0][a] + size * 0.5f : b[0][a];
            g = (std::floor(reference * 0.001953125f) + 1.0f) * GRID_SIZE;
            if (b[0][a] + 1.0f < g && b[1][a] - 1.0f > g) {
                axis = a;
            }
        }
        if (axis < 0) {
            // The grid's count bounds the built ones, the empty cells left out.
            const long long percent = gridCells.built * 100 / gridCells.most;
            // Held at 99 so that 100 appears only when BuildFromBrushes has finished.
            PrintThrottled("\r%6d", static_cast<int>(percent < 100 ? percent : 99));
            gridCells.built++;
            BuildCellTree(node, gridCells.mergeContents);
            return;
        }
        numSplits++;
        vxVec3 normal(0.0f, 0.0f, 0.0f);
        normal[axis] = 1.0f;
        // Grid lines lie on whole units.
        node->plane = vxPlane(normal, -static_cast<float>(static_cast<int>(g)));
        SplitNode(node, node->plane, false);
        // The child volumes end at the grid plane, so sides lying on it cannot divide them and
        // need not be tried.
        for (vxBrushBSPTreeNode* child : node->children) {
            child->brushList.FlagSidesOnPlane(node->plane, SIDE_NO_SPLITTER);
        }
        // Only the front half recurses; the back half continues in the loop, which saves stack
        // depth.
        SplitIntoGridCells(node->children[0]);
        node = node->children[1];
    }
}

void vxBrushBSP::BuildCellTree(vxBrushBSPTreeNode* cell, int mergeContents) {
    numGridCellSplits = 0;
    // Chopping changes the set of sides, so it comes before the numbering. Plane numbers are valid
    // only within this cell, as the table goes away with it.
    cell->brushList.ChopOverlaps(brushChopAllowed);
    vxPlaneTable planes(16);
    cell->brushList.NumberPlanes(planes);
    vxList<unsigned char> tested(1024);
    // One byte per plane number, shared by the whole recursion; that works because
    // ChooseSplitPlane clears it on entry and no caller reads it afterwards.
    tested.SetNum(planes.Num());
    BuildSubtree(cell, planes, tested, mergeContents);
}

void vxBrushBSP::MakeLeaf(vxBrushBSPTreeNode* node) {
    node->contents = 0;
    for (const vxBrush* b = node->brushList.head; b; b = b->next) {
        node->contents |= b->contents;
    }
    // The volume is written out before it is freed below, and may be missing when the split gave
    // this side none.
    if (brushMap && (node->contents & brushMapContents) && node->volume) {
        brushMap->AddBrush(node->volume);
    }
    node->brushList.DeleteAll();
    delete node->volume;
    node->volume = nullptr;
    node->children[0] = node->children[1] = nullptr;
}

vxBrushBSPTreeNode* vxBrushBSP::BuildSubtree(vxBrushBSPTreeNode* node, vxPlaneTable& planes,
                                             vxList<unsigned char>& tested, int mergeContents) {
    const int planeNum = ChooseSplitPlane(node, planes, tested);
    if (planeNum < 0) {
        MakeLeaf(node);
        return node;
    }
    numSplits++;
    numGridCellSplits++;
    // Must come before SplitNode, which empties this node's brush list.
    MarkUsedSplitSides(node, planeNum);
    node->plane = planes[planeNum];
    SplitNode(node, node->plane, true);
    node->children[0] = BuildSubtree(node->children[0], planes, tested, mergeContents);
    node->children[1] = BuildSubtree(node->children[1], planes, tested, mergeContents);
    // Checked after both subtrees are done, so a merged node can merge again with its own sibling.
    // With a mask of 1, contents 1 and 3 share bit 1 and merge into 3. The split is taken off the
    // counters again, leaving only those that survive.
    if (node->children[0]->contents & node->children[1]->contents & mergeContents) {
        node->contents = node->children[0]->contents | node->children[1]->contents;
        delete node->children[0];
        delete node->children[1];
        node->children[0] = node->children[1] = nullptr;
        numSplits--;
        numGridCellSplits--;
    }
    return node;
}

int vxBrushBSP::ChooseSplitPlane(vxBrushBSPTreeNode* node, const vxPlaneTable& planes, vxList<unsigned char>& tested) {
    if (tested.Num() > 0) {
        memset(&tested[0], 0, static_cast<size_t>(tested.Num()));
    }
    if (!node->volume) {
        return -1;
    }
    int bestValue = -99999999;
    int best = -1;
    for (const vxBrush* b = node->brushList.head; b; b = b->next) {
        if (b->flags & BRUSH_NO_SPLITTERS) {
            continue;
        }
        for (int i = 0; i < b->GetNumSides(); i++) {
            const vxBrushFace* side = b->GetSide(i);
            const int planeNum = side->planeNum;
            if ((side->flags & (SIDE_FROM_SPLIT | SIDE_NO_SPLITTER)) || planeNum < 0 || tested[planeNum] ||
                tested[planeNum ^ 1]) {
                continue;
            }
            // A plane and its opposite make the same cut, so both are marked and the pair is
            // scored once per call.
            tested[planeNum] = tested[planeNum ^ 1] = 1;
            const vxPlane& plane = planes[planeNum];
            // A plane that does not cross the volume would leave one child with nothing.
            if (node->volume->SplitByPlane(plane, planeNum, nullptr, nullptr) != PLANESIDE_CROSS) {
                continue;
            }
            const int factor = plane.Type() < PLANETYPE_ZEROX ? 20 : 15;
            splitCounts_t counts = {0, 0, 0, 0, 0};
            int remaining = node->brushList.sideCount;
            bool dropped = false;
            for (vxBrush* other = node->brushList.head; other; other = other->next) {
                other->testSide =
                    (other->flags & BRUSH_NO_SPLITTERS) ? 3 : ClassifyBrush(other, planeNum, planes, tested, counts);
                remaining -= other->GetNumSides();
                // The best this plane can still reach.
                if ((counts.facing + remaining) * factor - 10 * counts.splits - 1000 * counts.tinySplits < bestValue) {
                    dropped = true;
                    break;
                }
            }
            if (dropped) {
                continue;
            }
            // With two facing brushes, one cut side, three brushes in front and one behind, a
            // factor of 20 gives 40 - 10 - 2 = 28, and a factor of 15 gives 18. On a tie the
            // earlier plane stays.
            const int value = factor * counts.facing - 10 * counts.splits - std::abs(counts.front - counts.back) -
                              1000 * counts.tinySplits;
            if (value > bestValue) {
                bestValue = value;
                best = planeNum;
                // testSide is overwritten by the next candidate, so the winner's classification is
                // copied. Dropped planes do not get here, since they classified only some of the
                // brushes.
                for (vxBrush* other = node->brushList.head; other; other = other->next) {
                    other->bestSide = other->testSide;
                }
            }
        }
    }
    return best;
}

void vxBrushBSP::MarkUsedSplitSides(vxBrushBSPTreeNode* node, int planeNum) {
    for (vxBrush* b = node->brushList.head; b; b = b->next) {
        // Bit 4 comes from ClassifyBrush and means that a side lies in the chosen plane; other
        // brushes have nothing to mark.
        if (!(b->bestSide & 4)) {
            continue;
        }
        bool splitterLeft = false;
        for (int i = 0; i < b->GetNumSides(); i++) {
            vxBrushFace* side = b->GetSide(i);
            if (side->planeNum == planeNum || side->planeNum == (planeNum ^ 1)) {
                side->flags |= SIDE_NO_SPLITTER;
            }
            if (!(side->flags & (SIDE_FROM_SPLIT | SIDE_NO_SPLITTER))) {
                splitterLeft = true;
            }
        }
        // The brush stays in the list for its contents, but offers no more planes and is no longer
        // classified or scored.
        if (!splitterLeft) {
            b->flags |= BRUSH_NO_SPLITTERS;
        }
    }
}

void vxBrushBSP::PruneSplits(int contents) {
    numPrunedSplits = 0;
    common->Printf("[Prune BSP]\n");
    PruneSplits_r(root, contents);
    common->Printf("%6d splits pruned\n", numPrunedSplits);
}

void vxBrushBSP::PruneSplits_r(vxBrushBSPTreeNode* node, int contents) {
    if (!node || !node->children[0] || !node->children[1]) {
        return;
    }
    // Children first, so that a pair folded below can let this node fold as well.
    PruneSplits_r(node->children[0], contents);
    PruneSplits_r(node->children[1], contents);
    vxBrushBSPTreeNode* c0 = node->children[0];
    vxBrushBSPTreeNode* c1 = node->children[1];
    if (!(c0->contents & c1->contents & contents)) {
        return;
    }
    node->contents = c0->contents | c1->contents;
    for (int c = 0; c < 2; c++) {
        vxBrushBSPTreeNode* child = node->children[c];
        while (child->portals) {
            vxBrushBSPPortal* p = child->portals;
            // The side and the neighbour are read before unlinking. The portal must leave both
            // lists before it is linked again, because AddToNode reports an error for one still
            // linked.
            const int s = p->SideOf(child);
            vxBrushBSPTreeNode* other = p->nodes[!s];
            p->RemoveFromNode(child);
            if (other) {
                p->RemoveFromNode(other);
            }
            // A portal between the two children would now lie inside the merged leaf, and one
            // without a neighbour leads nowhere.
            if (!other || other == c0 || other == c1) {
                delete p;
            } else if (s == 0) {
                p->AddToNode(node, other);
            } else {
                p->AddToNode(other, node);
            }
        }
    }
    delete c0;
    delete c1;
    node->children[0] = node->children[1] = nullptr;
    numPrunedSplits++;
}
