// Linking brushes into chains and the passes over whole chains: numbering, flagging, splitting,
// chopping overlaps and merging.
#include "tools/aascompiler/BrushChain.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "core/geometry/Winding.h"
#include "core/lib/HashIndex.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "tools/aascompiler/Brush.h"
#include "tools/mapcompiler/PlaneTable.h"

void vxBrushChain::Append(vxBrush* brush) {
    brush->next = nullptr;
    if (tail) {
        tail->next = brush;
    } else {
        head = brush;
    }
    tail = brush;
    count++;
    sideCount += brush->GetNumSides();
}

void vxBrushChain::AppendChain(vxBrushChain& other) {
    vxBrush* b = other.head;
    while (b) {
        vxBrush* following = b->next;
        Append(b);
        b = following;
    }
    other.Clear();
}

void vxBrushChain::Prepend(vxBrush* brush) {
    brush->next = head;
    head = brush;
    if (!tail) {
        tail = brush;
    }
    count++;
    sideCount += brush->GetNumSides();
}

void vxBrushChain::PrependChain(vxBrushChain& other) {
    vxBrush* b = other.head;
    while (b) {
        vxBrush* following = b->next;
        Prepend(b);
        b = following;
    }
    other.Clear();
}

bool vxBrushChain::Contains(const vxBrush* brush) const {
    for (const vxBrush* b = head; b; b = b->next) {
        if (b == brush) {
            return true;
        }
    }
    return false;
}

void vxBrushChain::Unlink(vxBrush* brush) {
    vxBrush* previous = nullptr;
    for (vxBrush* b = head; b; previous = b, b = b->next) {
        if (b != brush) {
            continue;
        }
        if (previous) {
            previous->next = b->next;
        } else {
            head = b->next;
        }
        if (tail == b) {
            tail = previous;
        }
        b->next = nullptr;
        count--;
        sideCount -= b->GetNumSides();
        return;
    }
}

void vxBrushChain::Erase(vxBrush* brush) {
    if (Contains(brush)) {
        Unlink(brush);
        delete brush;
    }
}

vxBrushChain* vxBrushChain::Clone() const {
    vxBrushChain* copy = new vxBrushChain;
    for (const vxBrush* b = head; b; b = b->next) {
        copy->Append(b->Clone());
    }
    return copy;
}

void vxBrushChain::DeleteAll() {
    vxBrush* b = head;
    while (b) {
        vxBrush* following = b->next;
        delete b;
        b = following;
    }
    Clear();
}

vxBounds vxBrushChain::ComputeBounds() const {
    vxBounds bounds;
    bounds.Clear();
    for (const vxBrush* b = head; b; b = b->next) {
        bounds.AddPoint(b->bounds[0]);
        bounds.AddPoint(b->bounds[1]);
    }
    return bounds;
}

void vxBrushChain::FlagSidesOnPlane(const vxPlane& plane, int flag) {
    for (vxBrush* b = head; b; b = b->next) {
        if (std::fabs(b->bounds.PlaneDistance(plane)) > 0.1f) {
            continue;
        }
        for (int i = 0; i < b->GetNumSides(); i++) {
            vxBrushFace* side = b->GetSide(i);
            bool on;
            if (side->winding) {
                on = side->winding->PlaneSide(plane, 0.1f) == PLANESIDE_ON;
            } else {
                const vxPlane& p = side->plane;
                on = std::fabs(p.d - plane.d) <= 0.01f && std::fabs(p.a - plane.a) <= 0.00001f &&
                     std::fabs(p.b - plane.b) <= 0.00001f && std::fabs(p.c - plane.c) <= 0.00001f;
            }
            if (on) {
                side->flags |= flag;
            }
        }
    }
}

void vxBrushChain::NumberPlanes(vxPlaneTable& planes) {
    planes.SetGranularity(128);
    for (vxBrush* b = head; b; b = b->next) {
        for (int i = 0; i < b->GetNumSides(); i++) {
            vxBrushFace* side = b->GetSide(i);
            side->planeNum = planes.FindOrAddPlane(side->plane, 0.00001f, 0.01f);
        }
    }
}

void vxBrushChain::SplitByPlane(const vxPlane& plane, int planeNum, vxBrushChain& front, vxBrushChain& back,
                                bool useBestSide) const {
    front.Clear();
    back.Clear();
    for (const vxBrush* b = head; b; b = b->next) {
        if (useBestSide && (b->bestSide & 3) != 3) {
            // The splitter search's bits: 1 in front, 2 behind.
            if (b->bestSide & 1) {
                front.Append(b->Clone());
            } else {
                back.Append(b->Clone());
            }
            continue;
        }
        vxBrush* frontPiece;
        vxBrush* backPiece;
        b->SplitByPlane(plane, planeNum, &frontPiece, &backPiece);
        if (frontPiece) {
            front.Append(frontPiece);
        }
        if (backPiece) {
            back.Append(backPiece);
        }
    }
}

namespace {

bool BoundsOverlap(const vxBrush* b1, const vxBrush* b2) {
    for (int a = 0; a < 3; a++) {
        if (!(b2->bounds[1][a] > b1->bounds[0][a] && b1->bounds[1][a] > b2->bounds[0][a])) {
            return false;
        }
    }
    return true;
}

// A side of each on opposite planes: the brushes touch there and do not overlap.
bool TouchOnOppositePlanes(const vxBrush* b1, const vxBrush* b2) {
    for (int i = 0; i < b1->GetNumSides(); i++) {
        for (int j = 0; j < b2->GetNumSides(); j++) {
            if ((b1->GetSide(i)->planeNum ^ 1) == b2->GetSide(j)->planeNum) {
                return true;
            }
        }
    }
    return false;
}

const int NOT_CUT = 999999;

}  // namespace

void vxBrushChain::ChopOverlaps(vxBrushTest test) {
    vxPlaneTable planes(16);
    NumberPlanes(planes);
    vxBrushChain keep;

    vxBrush* b1 = head;
    while (b1) {
        bool replaced = false;
        vxBrush* b2 = b1->next;
        while (b2) {
            vxBrush* following = b2->next;
            if (!BoundsOverlap(b1, b2) || TouchOnOppositePlanes(b1, b2)) {
                b2 = following;
                continue;
            }
            vxBrushChain pieces1;
            vxBrushChain pieces2;
            int c1 = NOT_CUT;
            if (!test || test(b2, b1)) {
                if (!b1->SubtractBrush(b2, pieces1)) {
                    b2 = following;
                    continue;
                }
                c1 = pieces1.count;
                if (c1 == 0) {  // b1 lies inside b2
                    Erase(b1);
                    replaced = true;
                    break;
                }
            }
            bool takeFirst;
            if (test && !test(b1, b2)) {
                if (c1 == NOT_CUT || c1 > 2) {
                    pieces1.DeleteAll();
                    b2 = following;
                    continue;
                }
                takeFirst = true;
            } else {
                if (!b2->SubtractBrush(b1, pieces2)) {
                    pieces1.DeleteAll();
                    b2 = following;
                    continue;
                }
                const int c2 = pieces2.count;
                if (c2 == 0) {  // b2 lies inside b1
                    pieces1.DeleteAll();
                    Erase(b2);
                    b2 = following;
                    continue;
                }
                if (c1 <= 2) {
                    takeFirst = c2 > c1;
                } else if (c2 <= 2) {
                    takeFirst = false;
                } else {
                    pieces1.DeleteAll();
                    pieces2.DeleteAll();
                    b2 = following;
                    continue;
                }
            }
            if (takeFirst) {
                pieces2.DeleteAll();
                AppendChain(pieces1);
                Erase(b1);
                replaced = true;
                break;
            }
            pieces1.DeleteAll();
            AppendChain(pieces2);
            Erase(b2);
            b2 = following;
        }
        if (!replaced) {
            Unlink(b1);
            keep.Append(b1);
        }
        b1 = head;
    }
    head = keep.head;
    tail = keep.tail;
    count = keep.count;
    sideCount = keep.sideCount;
}

namespace {

// The brushes of a merge on a uniform grid: each brush is listed in the cells its bounds touch,
// so a brush meets only the brushes near it. Brushes that would fill too many cells are kept
// apart and meet every brush.
class vxMergeGrid {
public:
    explicit vxMergeGrid(const vxList<vxBrush*>& brushes)
        : brushes(brushes), hash(65536, 4096), entries(4096), large(16), seen(brushes.Num() > 0 ? brushes.Num() : 1) {
        // A cell about as large as a typical brush: half of them fit in one or two cells a side.
        vxList<float> extents(brushes.Num() > 0 ? brushes.Num() : 1);
        for (int i = 0; i < brushes.Num(); i++) {
            const vxBounds& b = brushes[i]->bounds;
            float e = 0.0f;
            for (int a = 0; a < 3; a++) {
                e = b[1][a] - b[0][a] > e ? b[1][a] - b[0][a] : e;
            }
            extents.Append(e);
        }
        float median = 0.0f;
        if (extents.Num() > 0) {
            std::nth_element(&extents[0], &extents[0] + extents.Num() / 2, &extents[0] + extents.Num());
            median = extents[extents.Num() / 2];
        }
        cellSize = 16.0f;
        while (cellSize < median && cellSize < 65536.0f) {
            cellSize *= 2.0f;
        }
        for (int i = 0; i < brushes.Num(); i++) {
            seen.Append(0);
            Insert(i, brushes[i]->bounds);
        }
    }

    // Lists the brush in the cells of its bounds.
    void Insert(int index, const vxBounds& bounds) {
        int lo[3], hi[3];
        if (!CellRange(bounds, 0.0f, lo, hi)) {
            large.Append(index);
            return;
        }
        for (int z = lo[2]; z <= hi[2]; z++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int x = lo[0]; x <= hi[0]; x++) {
                    hash.Add(Key(x, y, z), entries.Append({x, y, z, index}));
                }
            }
        }
    }

    // A brush that took in another: listed in the cells its new bounds add to its old ones. A
    // brush that grows along a row of merges is listed in each cell once, not once a merge.
    void Grow(int index, const vxBounds& oldBounds, const vxBounds& newBounds) {
        int oldLo[3], oldHi[3];
        if (!CellRange(oldBounds, 0.0f, oldLo, oldHi)) {
            return;  // kept apart already, and meeting every brush
        }
        int lo[3], hi[3];
        if (!CellRange(newBounds, 0.0f, lo, hi)) {
            large.Append(index);
            return;
        }
        for (int z = lo[2]; z <= hi[2]; z++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int x = lo[0]; x <= hi[0]; x++) {
                    const bool listed = x >= oldLo[0] && x <= oldHi[0] && y >= oldLo[1] && y <= oldHi[1] &&
                                        z >= oldLo[2] && z <= oldHi[2];
                    if (!listed) {
                        hash.Add(Key(x, y, z), entries.Append({x, y, z, index}));
                    }
                }
            }
        }
    }

    // The brushes left that may merge with brush `self`: those whose bounds come within the merge
    // test's 0.1 of its bounds, in chain order, each once. Any other one fails the merge test's
    // own bounds check, so leaving it out changes no merge.
    void Near(int self, vxList<int>& out) {
        out.Clear();
        const vxBounds& bounds = brushes[self]->bounds;
        if (++query == 0) {
            for (int i = 0; i < seen.Num(); i++) {
                seen[i] = 0;
            }
            query = 1;
        }
        seen[self] = query;
        int lo[3], hi[3];
        if (!CellRange(bounds, 0.2f, lo, hi)) {
            // A query as large as that meets every brush.
            for (int i = 0; i < brushes.Num(); i++) {
                Consider(i, bounds, out);
            }
            return;
        }
        for (int i = 0; i < large.Num(); i++) {
            Consider(large[i], bounds, out);
        }
        for (int z = lo[2]; z <= hi[2]; z++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int x = lo[0]; x <= hi[0]; x++) {
                    for (int i = hash.First(Key(x, y, z)); i >= 0; i = hash.Next(i)) {
                        const entry_t& e = entries[i];
                        if (e.x == x && e.y == y && e.z == z) {
                            Consider(e.brush, bounds, out);
                        }
                    }
                }
            }
        }
        if (out.Num() > 1) {
            std::sort(&out[0], &out[0] + out.Num());
        }
    }

private:
    struct entry_t {
        int x, y, z;
        int brush;
    };
    // More cells than this for one brush and it is kept apart.
    static const int MAX_BRUSH_CELLS = 512;

    // Adds a brush met for the first time in this query when it is still there and its bounds
    // pass the merge test's check.
    void Consider(int index, const vxBounds& bounds, vxList<int>& out) {
        if (seen[index] == query) {
            return;
        }
        seen[index] = query;
        const vxBrush* other = brushes[index];
        if (!other) {
            return;
        }
        for (int a = 0; a < 3; a++) {
            if (bounds[0][a] > other->bounds[1][a] + 0.1f || bounds[1][a] < other->bounds[0][a] - 0.1f) {
                return;
            }
        }
        out.Append(index);
    }

    bool CellRange(const vxBounds& bounds, float grow, int lo[3], int hi[3]) const {
        long long cells = 1;
        for (int a = 0; a < 3; a++) {
            lo[a] = vxMath::FloatToIntSat(std::floor((bounds[0][a] - grow) / cellSize));
            hi[a] = vxMath::FloatToIntSat(std::floor((bounds[1][a] + grow) / cellSize));
            if (hi[a] < lo[a]) {
                hi[a] = lo[a];
            }
            cells *= static_cast<long long>(hi[a]) - lo[a] + 1;
            if (cells > MAX_BRUSH_CELLS) {
                return false;
            }
        }
        return true;
    }
    static int Key(int x, int y, int z) {
        return static_cast<int>(static_cast<unsigned int>(x) * 73856093u ^ static_cast<unsigned int>(y) * 19349663u ^
                                static_cast<unsigned int>(z) * 83492791u);
    }

    const vxList<vxBrush*>& brushes;  // the merge's, erased ones null
    float cellSize;
    vxHashIndex hash;
    vxList<entry_t> entries;
    vxList<int> large;
    // The query that last met each brush, so a brush listed in several cells is taken once.
    vxList<unsigned int> seen;
    unsigned int query = 0;
};

}  // namespace

void vxBrushChain::MergeBrushes(vxBrushTest test) {
    common->Printf("[Brush Merge]\n");
    common->Printf("%6d original brushes\n", count);
    vxPlaneTable planes(16);
    NumberPlanes(planes);
    // Each brush takes in, one at a time, the first brush in chain order it merges with, until
    // none is left; only brushes whose bounds come within 0.1 of it can merge, so only those
    // near it on the grid are tried. Erased brushes leave the order of the others as it was.
    vxList<vxBrush*> brushes(count > 0 ? count : 16);
    for (vxBrush* b = head; b; b = b->next) {
        brushes.Append(b);
    }
    vxMergeGrid grid(brushes);
    vxList<int> near(64);
    int merged = 0;
    for (int i = 0; i < brushes.Num(); i++) {
        vxBrush* b1 = brushes[i];
        if (!b1) {
            continue;
        }
        for (bool grew = true; grew;) {
            grew = false;
            grid.Near(i, near);
            for (int k = 0; k < near.Num(); k++) {
                const int j = near[k];
                vxBrush* b2 = brushes[j];
                const vxBounds before = b1->bounds;
                if ((!test || test(b1, b2)) && b1->MergeWith(b2)) {
                    delete b2;
                    brushes[j] = nullptr;
                    merged++;
                    grid.Grow(i, before, b1->bounds);
                    grew = true;
                    break;
                }
            }
        }
        PrintThrottled("\r%6d %3d%%", merged, (i + 1) * 100 / brushes.Num());
    }
    Clear();
    for (int i = 0; i < brushes.Num(); i++) {
        if (brushes[i]) {
            Append(brushes[i]);
        }
    }
    common->Printf("\r%6d brushes merged\n", merged);
}

namespace {

unsigned int lastThrottledPrint = 0;

}  // namespace

void PrintThrottled(const char* fmt, ...) {
    const unsigned int now = Sys_Milliseconds();
    if (now <= lastThrottledPrint + 500) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->Printf("%s", text);
    lastThrottledPrint = now;
}
