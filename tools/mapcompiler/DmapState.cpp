// The map compiler's records: allocation, copying and release of triangles, brushes, trees
// and nodes, and the windings and bounds of brushes.
#include "tools/mapcompiler/DmapState.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"

// Heap records here have matching release calls: map triangles, optimize groups and brushes go
// back through Mem_Free, while nodes and portals return to their own pools. Brush sides own their
// windings as separate objects, so a brush is released through DeleteDmapBrush rather than freed
// directly. A brush takes its shape from plane numbers looked up in dmapGlobals.planes, so the
// table must hold those planes before BuildBrushWindings runs.
vxDmapState dmapGlobals;

vxDmapState::vxDmapState() : planes(16), lights(16) {
    mapBaseName[0] = '\0';
    mapSource = nullptr;
    numEntities = 0;
    entities = nullptr;
    currentEntity = 0;
    verbose = glview = noOptimize = verboseEntities = noCurves = false;
    fragmentSurfaces = noModels = noTJunc = noFlood = noClipSides = noLightCarve = false;
    shadowOpt = 0;
    optBounds.Clear();
    drawFlag = false;
    shadowTriangleTotal = shadowVertexTotal = 0;
}

vxMapTri* NewMapTri() { return static_cast<vxMapTri*>(Mem_ClearedAlloc(sizeof(vxMapTri))); }

void ReleaseMapTri(vxMapTri* tri) { Mem_Free(tri); }

void ReleaseTriList(vxMapTri* list) {
    while (list) {
        vxMapTri* next = list->next;
        ReleaseMapTri(list);
        list = next;
    }
}

vxMapTri* AppendTriList(vxMapTri* a, vxMapTri* b) {
    if (!a) {
        return b;
    }
    vxMapTri* last = a;
    while (last->next) {
        last = last->next;
    }
    last->next = b;
    return a;
}

// Whatever hung at the tail link is overwritten, so it must be the list's end. An empty list
// returns the same link; otherwise the result points into the last triangle and is valid only
// while that triangle lives.
vxMapTri** AppendTriListAt(vxMapTri** tail, vxMapTri* list) {
    *tail = list;
    while (*tail) {
        tail = &(*tail)->next;
    }
    return tail;
}

vxMapTri* DuplicateTriList(const vxMapTri* list) {
    vxMapTri* copies = nullptr;
    for (; list; list = list->next) {
        vxMapTri* copy = DuplicateMapTri(list);
        // Replaces the copied link, which still points into the source list; pushing at the head
        // turns A, B, C into C, B, A.
        copy->next = copies;
        copies = copy;
    }
    return copies;
}

int TriListLength(const vxMapTri* list) {
    int count = 0;
    for (; list; list = list->next) {
        count++;
    }
    return count;
}

vxMapTri* DuplicateMapTri(const vxMapTri* tri) {
    vxMapTri* copy = static_cast<vxMapTri*>(Mem_Alloc(sizeof(vxMapTri)));
    memcpy(static_cast<void*>(copy), tri, sizeof(vxMapTri));
    return copy;
}

void ReleaseOptimizeGroupList(vxOptimizeGroup* groups) {
    while (groups) {
        vxOptimizeGroup* next = groups->next;
        ReleaseTriList(groups->tris);
        Mem_Free(groups);
        groups = next;
    }
}

// The struct already contains one side, so 6 sides add 5, and 0 or 1 add none.
int DmapBrushSize(int numSides) {
    const int extra = numSides > 1 ? numSides - 1 : 0;
    return static_cast<int>(sizeof(vxDmapBrush) + sizeof(vxDmapBrushSide) * static_cast<size_t>(extra));
}

// The side count only sizes the memory: numSides stays 0 until the caller sets it, and release and
// copying rely on it.
vxDmapBrush* NewDmapBrush(int numSides) { return static_cast<vxDmapBrush*>(Mem_ClearedAlloc(DmapBrushSize(numSides))); }

void DeleteDmapBrush(vxDmapBrush* brush) {
    if (!brush) {
        return;
    }
    for (int i = 0; i < brush->numSides; i++) {
        delete brush->sides[i].winding;
        delete brush->sides[i].visibleWinding;
    }
    Mem_Free(brush);
}

void DeleteDmapBrushList(vxDmapBrush* brushes) {
    while (brushes) {
        vxDmapBrush* next = brushes->next;
        DeleteDmapBrush(brushes);
        brushes = next;
    }
}

int CountDmapBrushes(const vxDmapBrush* brushes) {
    int count = 0;
    for (; brushes; brushes = brushes->next) {
        count++;
    }
    return count;
}

vxDmapBrush* DuplicateDmapBrush(const vxDmapBrush* brush) {
    const int size = DmapBrushSize(brush->numSides);
    vxDmapBrush* copy = static_cast<vxDmapBrush*>(Mem_Alloc(size));
    memcpy(static_cast<void*>(copy), brush, static_cast<size_t>(size));
    for (int i = 0; i < copy->numSides; i++) {
        vxDmapBrushSide& side = copy->sides[i];
        // After the memcpy both brushes point at the same windings; without a copy of its own,
        // each would delete them. The next link is still the source's.
        side.winding = side.winding ? side.winding->Copy() : nullptr;
        side.visibleWinding = nullptr;
    }
    return copy;
}

vxDmapTree* NewDmapTree() {
    // Value-initialised: the pointers and the outside leaf start zero.
    vxDmapTree* tree = new vxDmapTree();
    tree->bounds.Clear();
    return tree;
}

namespace {

static_assert(offsetof(vxDmapNode, portals) + sizeof(vxDmapPortal*) <= 32, "the flood's fields share a line");
// 96 bytes fill three 32-byte pool slots exactly, with no rounding.
static_assert(sizeof(vxDmapNode) == 96, "the leaf number takes what was padding");

vxDmapPool& NodePool() {
    static vxDmapPool pool(sizeof(vxDmapNode));
    return pool;
}

}  // namespace

vxDmapNode* NewDmapNode() {
    vxDmapNode* node = new (NodePool().Alloc()) vxDmapNode();
    // Pool memory may hold an old record. Zero is not a leaf mark: the caller must set planeNum to
    // -1 for a leaf.
    memset(static_cast<void*>(node), 0, sizeof(*node));
    return node;
}

void ReleaseDmapNode(vxDmapNode* node) {
    if (node) {
        node->~vxDmapNode();
        NodePool().Free(node);
    }
}

vxDmapPool& DmapPortalPool() {
    static vxDmapPool pool(sizeof(vxDmapPortal), sizeof(vxDmapPortalCold));
    return pool;
}

// Each pool is judged alone: one live portal keeps all portal blocks but not the node blocks.
void ReleaseUnusedTreeRecords() {
    NodePool().ReleaseIfUnused();
    DmapPortalPool().ReleaseIfUnused();
}

bool ComputeBrushBounds(vxDmapBrush* brush) {
    brush->bounds.Clear();
    for (int i = 0; i < brush->numSides; i++) {
        const vxWinding* w = brush->sides[i].winding;
        if (!w) {
            continue;
        }
        for (int j = 0; j < w->GetNumPoints(); j++) {
            brush->bounds.AddPoint(WindingPoint(*w, j));
        }
    }
    for (int axis = 0; axis < 3; axis++) {
        const float lo = brush->bounds[0][axis];
        const float hi = brush->bounds[1][axis];
        // Negating the whole test also rejects NaN bounds; equal bounds fail as flat.
        if (!(lo >= -MAX_WORLD_COORD && hi <= MAX_WORLD_COORD && lo < hi)) {
            return false;
        }
    }
    return true;
}

bool BuildBrushWindings(vxDmapBrush* brush) {
    for (int i = 0; i < brush->numSides; i++) {
        vxDmapBrushSide& side = brush->sides[i];
        vxWinding* w = new vxWinding;
        w->BaseForPlane(dmapGlobals.planes[side.planeNum]);
        for (int j = 0; j < brush->numSides && w; j++) {
            const int other = brush->sides[j].planeNum;
            // Planes pair by their lowest bit, as 6 with 7. For side 6, clipping by side 7 would
            // use plane 6, on which the winding itself lies.
            if (j == i || other == (side.planeNum ^ 1)) {
                continue;
            }
            // Keeps the part behind the other side's plane by clipping with its opposite. When
            // nothing is left the result is null, which ends the loop and leaves the side without
            // a winding.
            w = w->Clip(dmapGlobals.planes[other ^ 1], 0.0f, false);
        }
        delete side.winding;
        side.winding = w;
    }
    return ComputeBrushBounds(brush);
}
