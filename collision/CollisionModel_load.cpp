// The collision model store: the model table and its handles, map loading and reuse, records
// taken from blocks, model release, lookup by name, the accessors, edge normals, compaction and
// the statistics.
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/lib/Heap.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/Sys.h"

// The single instance is built during static initialisation, before main runs, which is why its
// constructor only sets members to empty values and calls no other engine service. The map and its
// tables come later, through LoadMap.
vxCollisionModelManagerLocal collisionModelManagerLocal;
vxCollisionModelManager* collisionModelManager = &collisionModelManagerLocal;

namespace {

// Gives the number of refs to allocate when a block runs out, based on how many the model already
// links. The first block holds 8, so a tiny model stays small; the ninth ref finds that block
// empty with count at 8 and brings in a block of 256.
int RefBlockSize(int count) { return count < 8 ? 8 : 256; }

}  // namespace

// The comparison is exact, with no epsilon, so an axis that has drifted from identity by one
// rounding step already counts as rotated.
bool CM_IsRotated(const vxMat3& axis) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            if (axis[i][j] != mat3Identity[i][j]) {
                return true;
            }
        }
    }
    return false;
}

// Builds the six Pluecker coordinates of the line from a through b. Swapping a and b negates all
// of them, so direction matters. For a = (1,0,0) and b = (1,2,0), pl[0] and pl[5] are 2 and the
// rest are 0.
void CM_LineFromPoints(vxPluecker& pl, const vxVec3& a, const vxVec3& b) {
    pl[0] = a.x * b.y - b.x * a.y;
    pl[1] = a.x * b.z - b.x * a.z;
    pl[2] = a.x - b.x;
    pl[3] = a.y * b.z - b.y * a.z;
    pl[4] = a.z - b.z;
    pl[5] = b.y - a.y;
}

// Gives the same coordinates as CM_LineFromPoints(pl, p, p + d), with the products of p with
// itself cancelled out. The two functions must keep the same element order and signs, or lines
// made by one could not be compared with lines made by the other.
void CM_LineFromRay(vxPluecker& pl, const vxVec3& p, const vxVec3& d) {
    pl[0] = p.x * d.y - p.y * d.x;
    pl[1] = p.x * d.z - p.z * d.x;
    pl[2] = -d.x;
    pl[3] = p.y * d.z - p.z * d.y;
    pl[4] = -d.z;
    pl[5] = d.y;
}

vxCollisionModelManagerLocal::vxCollisionModelManagerLocal()
    : mapFileTime(0),
      loaded(false),
      visitCounter(0),
      maxModels(0),
      numModels(0),
      models(nullptr),
      tracePolygonRefs{},
      traceBrushRef(nullptr),
      traceMaterial(nullptr),
      numProcNodes(0),
      procNodes(nullptr),
      collectContacts(false),
      contacts(nullptr),
      maxContacts(0),
      numContacts(0),
      cm_vertexHash(nullptr),
      cm_edgeHash(nullptr),
      cm_windingList(nullptr),
      cm_outList(nullptr),
      cm_tmpList(nullptr),
      cm_fullListCuts(0),
      traceWork(nullptr),
      rotationWork(nullptr) {}

// Models are not released here; that is done by FreeMap, which has to run while the table is still
// reachable.
vxCollisionModelManagerLocal::~vxCollisionModelManagerLocal() {
    FreeBuildTables();
    delete traceWork;
    delete rotationWork;
    mapName.FreeData();
}

// Only forgets: no pointer is freed here, so whatever the members own must be released first, as
// FreeMap does. Build tables and the two work buffers are left alone because they have their own
// release calls.
void vxCollisionModelManagerLocal::ResetState() {
    mapName = "";
    mapFileTime = 0;
    loaded = false;
    visitCounter = 0;
    maxModels = 0;
    numModels = 0;
    models = nullptr;
    memset(tracePolygonRefs, 0, sizeof(tracePolygonRefs));
    traceBrushRef = nullptr;
    traceMaterial = nullptr;
    numProcNodes = 0;
    procNodes = nullptr;
    collectContacts = false;
    contacts = nullptr;
    maxContacts = 0;
    numContacts = 0;
}

// ---- records ----

vxCollisionModel* vxCollisionModelManagerLocal::NewModel() {
    vxCollisionModel* model = new vxCollisionModel;
    model->name = "";
    model->bounds.Zero();
    model->contents = 0;
    model->isConvex = false;
    model->maxVertices = model->numVertices = 0;
    model->vertices = nullptr;
    model->maxEdges = model->numEdges = 0;
    model->edges = nullptr;
    model->root = nullptr;
    model->nodeBlocks = nullptr;
    model->polygonRefBlocks = nullptr;
    model->brushRefBlocks = nullptr;
    model->nextPolygonId = 0;
    model->numPolygons = model->polygonMemory = 0;
    model->numBrushes = model->brushMemory = 0;
    model->numNodes = model->numBrushRefs = model->numPolygonRefs = 0;
    model->numInternalEdges = model->numSharpEdges = 0;
    model->numRemovedPolygons = model->numMergedPolygons = 0;
    model->usedMemory = 0;
    return model;
}

// Takes a node from the newest block, allocating another block when that one is used up. Free
// nodes are chained through their parent field, so no extra memory is needed for the list. Nodes
// are not given back one at a time; ReleaseModel frees whole blocks. numNodes is not updated here.
// blockSize must be at least 1.
vxCollisionNode* vxCollisionModelManagerLocal::NewNode(vxCollisionModel* model, int blockSize) {
    if (!model->nodeBlocks || !model->nodeBlocks->nextFree) {
        const int bytes = static_cast<int>(sizeof(vxCollisionNodeBlock) + blockSize * sizeof(vxCollisionNode));
        vxCollisionNodeBlock* block = static_cast<vxCollisionNodeBlock*>(Mem_ClearedAlloc(bytes));
        // The nodes lie directly behind the block header in the same allocation, so one Mem_Free
        // of the block releases both.
        vxCollisionNode* nodes = reinterpret_cast<vxCollisionNode*>(block + 1);
        block->nextFree = nodes;
        // With a blockSize of 4 the chain is 0, 1, 2, 3, null. The first call then returns node 0
        // and leaves nextFree at node 1.
        for (int i = 0; i < blockSize - 1; i++) {
            nodes[i].parent = &nodes[i + 1];
        }
        nodes[blockSize - 1].parent = nullptr;
        // The new block goes to the front because only the front block is ever checked for free
        // nodes. By then the older blocks have none left.
        block->next = model->nodeBlocks;
        model->nodeBlocks = block;
    }
    vxCollisionNode* node = model->nodeBlocks->nextFree;
    model->nodeBlocks->nextFree = node->parent;
    // Until now parent held the free list link. It must be cleared, or the new node would seem to
    // hang below its neighbour in the block.
    node->parent = nullptr;
    return node;
}

// Works like NewNode, but chains free refs through next. blockSize matters only when a new block
// is needed. The ref comes back unlinked and uncounted; LinkPolygonRefToNode does both.
vxCollisionPolygonRef* vxCollisionModelManagerLocal::NewPolygonRef(vxCollisionModel* model, int blockSize) {
    if (!model->polygonRefBlocks || !model->polygonRefBlocks->nextFree) {
        const int bytes =
            static_cast<int>(sizeof(vxCollisionPolygonRefBlock) + blockSize * sizeof(vxCollisionPolygonRef));
        vxCollisionPolygonRefBlock* block = static_cast<vxCollisionPolygonRefBlock*>(Mem_ClearedAlloc(bytes));
        vxCollisionPolygonRef* refs = reinterpret_cast<vxCollisionPolygonRef*>(block + 1);
        block->nextFree = refs;
        for (int i = 0; i < blockSize - 1; i++) {
            refs[i].next = &refs[i + 1];
        }
        refs[blockSize - 1].next = nullptr;
        block->next = model->polygonRefBlocks;
        model->polygonRefBlocks = block;
    }
    vxCollisionPolygonRef* ref = model->polygonRefBlocks->nextFree;
    model->polygonRefBlocks->nextFree = ref->next;
    ref->next = nullptr;
    ref->p = nullptr;
    return ref;
}

vxCollisionBrushRef* vxCollisionModelManagerLocal::NewBrushRef(vxCollisionModel* model, int blockSize) {
    if (!model->brushRefBlocks || !model->brushRefBlocks->nextFree) {
        const int bytes = static_cast<int>(sizeof(vxCollisionBrushRefBlock) + blockSize * sizeof(vxCollisionBrushRef));
        vxCollisionBrushRefBlock* block = static_cast<vxCollisionBrushRefBlock*>(Mem_ClearedAlloc(bytes));
        vxCollisionBrushRef* refs = reinterpret_cast<vxCollisionBrushRef*>(block + 1);
        block->nextFree = refs;
        for (int i = 0; i < blockSize - 1; i++) {
            refs[i].next = &refs[i + 1];
        }
        refs[blockSize - 1].next = nullptr;
        block->next = model->brushRefBlocks;
        model->brushRefBlocks = block;
    }
    vxCollisionBrushRef* ref = model->brushRefBlocks->nextFree;
    model->brushRefBlocks->nextFree = ref->next;
    ref->next = nullptr;
    ref->b = nullptr;
    return ref;
}

// Pushes the ref at the head of the node's list, so the list runs from newest to oldest. The same
// polygon may be linked to several nodes, each with its own ref, while the polygon itself exists
// once.
void vxCollisionModelManagerLocal::LinkPolygonRefToNode(vxCollisionModel* model, vxCollisionNode* node,
                                                        vxCollisionPolygon* p) {
    vxCollisionPolygonRef* ref = NewPolygonRef(model, RefBlockSize(model->numPolygonRefs));
    ref->p = p;
    ref->next = node->polygons;
    node->polygons = ref;
    model->numPolygonRefs++;
}

void vxCollisionModelManagerLocal::LinkBrushRefToNode(vxCollisionModel* model, vxCollisionNode* node,
                                                      vxCollisionBrush* b) {
    vxCollisionBrushRef* ref = NewBrushRef(model, RefBlockSize(model->numBrushRefs));
    ref->b = b;
    ref->next = node->brushes;
    node->brushes = ref;
    model->numBrushRefs++;
}

// Allocates the polygon with its edge numbers in one piece, sized from the start of the edges
// array. Room for at least one edge is kept even when numEdges is zero or less. The caller still
// has to fill in the edges, plane, bounds and contents and link the polygon into the tree.
vxCollisionPolygon* vxCollisionModelManagerLocal::NewPolygon(vxCollisionModel* model, int numEdges) {
    const int bytes =
        static_cast<int>(offsetof(vxCollisionPolygon, edges) + (numEdges > 0 ? numEdges : 1) * sizeof(int));
    vxCollisionPolygon* p = static_cast<vxCollisionPolygon*>(Mem_ClearedAlloc(bytes));
    p->numEdges = numEdges;
    // Ids keep counting up and ReleasePolygon does not hand them back. After a removal an id can
    // therefore be larger than numPolygons, so it must be looked up with FindPolygonById and not
    // used as an index.
    p->id = model->nextPolygonId++;
    model->numPolygons++;
    // The total uses the report size, not the bytes allocated above. ReleasePolygon subtracts the
    // same function of numEdges, so the total only balances if numEdges is unchanged in between.
    model->polygonMemory += PolygonReportSize(numEdges);
    return p;
}

vxCollisionBrush* vxCollisionModelManagerLocal::NewBrush(vxCollisionModel* model, int numPlanes) {
    const int bytes =
        static_cast<int>(offsetof(vxCollisionBrush, planes) + (numPlanes > 0 ? numPlanes : 1) * sizeof(vxPlane));
    vxCollisionBrush* b = static_cast<vxCollisionBrush*>(Mem_ClearedAlloc(bytes));
    b->numPlanes = numPlanes;
    model->numBrushes++;
    model->brushMemory += BrushReportSize(numPlanes);
    return b;
}

// Does not touch the tree. Refs that still point at the polygon must be cleared first with
// UnlinkPolygonEverywhere, or they would dangle.
void vxCollisionModelManagerLocal::ReleasePolygon(vxCollisionModel* model, vxCollisionPolygon* p) {
    model->numPolygons--;
    model->polygonMemory -= PolygonReportSize(p->numEdges);
    Mem_Free(p);
}

void vxCollisionModelManagerLocal::ReleaseBrush(vxCollisionModel* model, vxCollisionBrush* b) {
    model->numBrushes--;
    model->brushMemory -= BrushReportSize(b->numPlanes);
    Mem_Free(b);
}

// Clears the pointer in matching refs but leaves the refs in their lists, which is why tree walks
// in this code test ref->p before using it. The descent follows the polygon's bounds, so these
// must still cover every node the polygon was linked to; a missed ref would later lead to a second
// free.
void vxCollisionModelManagerLocal::UnlinkPolygonEverywhere(vxCollisionNode* node, const vxCollisionPolygon* p) {
    while (node) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p == p) {
                ref->p = nullptr;
            }
        }
        if (node->axis == -1) {
            return;
        }
        // Child 0 is the side above dist and child 1 the side below. With dist 64, bounds from 70
        // to 90 go to child 0 and bounds from 10 to 32 to child 1. Bounds that only touch the
        // plane, such as 64 to 90, are searched on both sides.
        if (node->dist < p->bounds[0][node->axis]) {
            node = node->children[0];
        } else if (node->dist > p->bounds[1][node->axis]) {
            node = node->children[1];
        } else {
            UnlinkPolygonEverywhere(node->children[1], p);
            node = node->children[0];
        }
    }
}

void vxCollisionModelManagerLocal::UnlinkBrushEverywhere(vxCollisionNode* node, const vxCollisionBrush* b) {
    while (node) {
        bool found = false;
        for (vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
            if (ref->b == b) {
                ref->b = nullptr;
                found = true;
            }
        }
        // Unlike the polygon version, the search ends on this branch once a node held the brush.
        // This relies on a brush linked to a node not being linked again further down the same
        // branch.
        if (found || node->axis == -1) {
            return;
        }
        if (node->dist < b->bounds[0][node->axis]) {
            node = node->children[0];
        } else if (node->dist > b->bounds[1][node->axis]) {
            node = node->children[1];
        } else {
            UnlinkBrushEverywhere(node->children[1], b);
            node = node->children[0];
        }
    }
}

// Frees the polygons and brushes at and below node, but not the nodes or refs, whose memory
// belongs to the blocks. root stays the top of the whole tree, because something found here may
// also be referenced from distant branches.
void vxCollisionModelManagerLocal::ReleaseTree(vxCollisionModel* model, vxCollisionNode* root, vxCollisionNode* node) {
    while (node->polygons) {
        vxCollisionPolygonRef* ref = node->polygons;
        node->polygons = ref->next;
        if (ref->p) {
            vxCollisionPolygon* p = ref->p;
            // Clears the other refs to this polygon before it is freed. When the walk reaches
            // those refs later it finds null and skips them, so a polygon linked to five nodes is
            // freed once.
            UnlinkPolygonEverywhere(root, p);
            ReleasePolygon(model, p);
        }
    }
    while (node->brushes) {
        vxCollisionBrushRef* ref = node->brushes;
        node->brushes = ref->next;
        if (ref->b) {
            vxCollisionBrush* b = ref->b;
            UnlinkBrushEverywhere(root, b);
            ReleaseBrush(model, b);
        }
    }
    if (node->axis != -1) {
        for (int i = 0; i < 2; i++) {
            if (node->children[i]) {
                ReleaseTree(model, root, node->children[i]);
                // Later unlink searches start at the root again. Cutting off the finished child
                // keeps them out of a subtree that is already done, and the loops there stop at a
                // null node.
                node->children[i] = nullptr;
            }
        }
    }
}

// The tree goes first because its nodes and refs live inside the blocks freed afterwards. In the
// block loops, next is read before Mem_Free because the link is stored in the block itself.
void vxCollisionModelManagerLocal::ReleaseModel(vxCollisionModel* model) {
    if (model->root) {
        ReleaseTree(model, model->root, model->root);
    }
    for (vxCollisionPolygonRefBlock *b = model->polygonRefBlocks, *next; b; b = next) {
        next = b->next;
        Mem_Free(b);
    }
    for (vxCollisionBrushRefBlock *b = model->brushRefBlocks, *next; b; b = next) {
        next = b->next;
        Mem_Free(b);
    }
    for (vxCollisionNodeBlock *b = model->nodeBlocks, *next; b; b = next) {
        next = b->next;
        Mem_Free(b);
    }
    Mem_Free(model->edges);
    Mem_Free(model->vertices);
    delete model;
}

// Ignores case, skips empty slots and returns the first match, or -1. Only slots below numModels
// are searched.
int vxCollisionModelManagerLocal::FindModelByName(const char* name) const {
    for (int i = 0; i < numModels; i++) {
        if (models[i] && vxStr::CompareNoCase(models[i]->name.c_str(), name) == 0) {
            return i;
        }
    }
    return -1;
}

// Loops down child 0 and recurses only into child 1, which saves a stack frame for each step to
// child 0. A leaf, marked by axis -1, ends the loop. Something referenced from several nodes is
// added repeatedly, which does not change the result.
static void AddNodeBounds(vxBounds& bounds, const vxCollisionNode* node) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p) {
                bounds.AddPoint(ref->p->bounds[0]);
                bounds.AddPoint(ref->p->bounds[1]);
            }
        }
        for (const vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
            if (ref->b) {
                bounds.AddPoint(ref->b->bounds[0]);
                bounds.AddPoint(ref->b->bounds[1]);
            }
        }
        if (node->axis != -1) {
            AddNodeBounds(bounds, node->children[1]);
        }
    }
}

void vxCollisionModelManagerLocal::NodeBounds(vxBounds& bounds, const vxCollisionNode* node) const {
    bounds.Clear();
    AddNodeBounds(bounds, node);
    // A tree without polygons or brushes leaves the bounds in their cleared state. Callers get a
    // zero box at the origin instead, which they can use like any other bounds.
    if (bounds.IsCleared()) {
        bounds.Zero();
    }
}

int vxCollisionModelManagerLocal::NodeContents(const vxCollisionNode* node) const {
    int contents = 0;
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p) {
                contents |= ref->p->contents;
            }
        }
        for (const vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
            if (ref->b) {
                contents |= ref->b->contents;
            }
        }
        if (node->axis != -1) {
            contents |= NodeContents(node->children[1]);
        }
    }
    return contents;
}

// True only if the bounds cross the split plane of every inner node in the subtree, and so reach
// all of its leaves. Touching does not count: with dist 64, bounds from 0 to 64 give false. A leaf
// gives true. Inner nodes must have both children, since neither is tested for null.
bool vxCollisionModelManagerLocal::BoundsStraddleSubtree(const vxCollisionNode* node, const vxBounds& bounds) {
    while (node->axis != -1) {
        if (bounds[0][node->axis] >= node->dist || bounds[1][node->axis] <= node->dist) {
            return false;
        }
        if (!BoundsStraddleSubtree(node->children[1], bounds)) {
            return false;
        }
        node = node->children[0];
    }
    return true;
}

// ---- edge normals and compaction ----

void vxCollisionModelManagerLocal::ComputeEdgeNormals(vxCollisionModel* model, vxCollisionNode* node) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* p = ref->p;
            if (!p || p->visitStamp == visitCounter) {
                continue;
            }
            p->visitStamp = visitCounter;
            const vxVec3 n = p->plane.Normal();
            for (int i = 0; i < p->numEdges; i++) {
                const int e = p->edges[i];
                // A negative edge number means the polygon walks the edge from its second vertex
                // to its first, so a and b are swapped to follow the polygon's own direction. Zero
                // has no sign, which is why the numbering of real edges starts at 1.
                vxCollisionEdge& edge = model->edges[e < 0 ? -e : e];
                const vxVec3& a = model->vertices[edge.vertexIndex[e < 0 ? 1 : 0]].pos;
                const vxVec3& b = model->vertices[edge.vertexIndex[e < 0 ? 0 : 1]].pos;
                if (edge.normal.x == 0.0f && edge.normal.y == 0.0f && edge.normal.z == 0.0f) {
                    // An edge with a single user has no neighbour to blend with, so its normal
                    // lies in the polygon's plane, at right angles to the edge. For n = (0,0,1), a
                    // = (0,0,0) and b = (1,0,0) it is (0,-1,0). A zero-length edge falls back to
                    // n.
                    if (edge.userCount == 1) {
                        vxVec3 dir = n.Cross(a - b);
                        const float len = dir.LengthSqr();
                        edge.normal = len > 0.0f ? dir * vxMath::FastInvSqrt(len) : n;
                    } else {
                        edge.normal = n;
                    }
                } else {
                    const float dot = edge.normal * n;
                    // Near dot -1 the blend below would divide by almost zero. For such sharp
                    // edges the direction comes from the two in-plane perpendiculars instead, with
                    // b - a reversed for the first polygon because a neighbour normally walks the
                    // shared edge the other way. The length is fixed at 0.5 / 0.15, about 3.33,
                    // the factor 1 / (1 + dot) has at -0.7.
                    if (dot < -0.7f) {
                        vxVec3 dir = edge.normal.Cross(b - a) + n.Cross(a - b);
                        const float len = dir.LengthSqr();
                        const float scale = 0.5f / (0.5f + 0.5f * -0.7f);
                        edge.normal = len > 0.0f ? dir * (scale * vxMath::FastInvSqrt(len)) : n;
                        model->numSharpEdges++;
                    } else {
                        // The result is deliberately not unit length: its dot product with either
                        // unit normal is 1. Normals (1,0,0) and (0,1,0) have dot 0 and give
                        // (1,1,0); two equal normals give the same normal back.
                        edge.normal = (edge.normal + n) * (1.0f / (1.0f + dot));
                    }
                }
            }
        }
        if (node->axis != -1) {
            ComputeEdgeNormals(model, node->children[1]);
        }
    }
}

static void RemapPolygonEdges(vxCollisionNode* node, const int* edgeRemap, int visitCounter) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* p = ref->p;
            if (!p || p->visitStamp == visitCounter) {
                continue;
            }
            // The stamp is needed for correctness here, not just speed. A polygon linked to two
            // nodes would otherwise be renumbered twice: edge 5 becomes 3, and then 3 is looked up
            // again and becomes something else.
            p->visitStamp = visitCounter;
            for (int i = 0; i < p->numEdges; i++) {
                const int e = p->edges[i];
                p->edges[i] = e < 0 ? -edgeRemap[-e] : edgeRemap[e];
            }
        }
        if (node->axis != -1) {
            RemapPolygonEdges(node->children[1], edgeRemap, visitCounter);
        }
    }
}

// Drops vertices no edge names and edges no polygon uses, renumbers what refers to them, and
// shrinks both arrays to fit. Vertices are marked before unused edges are dropped, so the vertices
// of a dropped edge are still kept. Pointers into the old arrays are invalid afterwards.
void vxCollisionModelManagerLocal::CompactArrays(vxCollisionModel* model) {
    // One table serves both passes, first for vertices and then for edges, so it takes the larger
    // of the two counts.
    const int mapSize = model->numVertices > model->numEdges ? model->numVertices : model->numEdges;
    int* remap = static_cast<int*>(Mem_ClearedAlloc((mapSize > 0 ? mapSize : 1) * static_cast<int>(sizeof(int))));
    for (int i = 0; i < model->numEdges; i++) {
        remap[model->edges[i].vertexIndex[0]] = 1;
        remap[model->edges[i].vertexIndex[1]] = 1;
    }
    int kept = 0;
    for (int i = 0; i < model->numVertices; i++) {
        if (remap[i]) {
            // Moving in place works because kept is never larger than i. With vertices 0 to 3 and
            // number 1 unused, vertex 2 moves to 1 and vertex 3 to 2, and numVertices becomes 3.
            model->vertices[kept] = model->vertices[i];
            // The entry changes from a used mark to the new index. A new index of 0 does no harm,
            // because the mark for i is not tested again.
            remap[i] = kept++;
        }
    }
    model->numVertices = kept;
    for (int i = 1; i < model->numEdges; i++) {
        model->edges[i].vertexIndex[0] = remap[model->edges[i].vertexIndex[0]];
        model->edges[i].vertexIndex[1] = remap[model->edges[i].vertexIndex[1]];
    }
    memset(remap, 0, mapSize * sizeof(int));
    // Slot 0 stays reserved, since edge 0 could not carry a direction sign, so kept edges are
    // numbered from 1. An edge with no users keeps a table entry of 0; userCount must therefore be
    // correct, or a polygon would end up pointing at slot 0.
    int keptEdges = 1;
    for (int i = 1; i < model->numEdges; i++) {
        if (model->edges[i].userCount) {
            model->edges[keptEdges] = model->edges[i];
            remap[i] = keptEdges++;
        }
    }
    // A new counter value makes all older stamps stale, so RemapPolygonEdges visits every polygon
    // in the tree exactly once.
    visitCounter++;
    RemapPolygonEdges(model->root, remap, visitCounter);
    // An empty edge array must stay at 0; keptEdges starts at 1 and would report an edge that does
    // not exist.
    if (model->numEdges > 0) {
        model->numEdges = keptEdges;
    }
    Mem_Free(remap);

    if (model->vertices) {
        vxCollisionVertex* v = static_cast<vxCollisionVertex*>(Mem_ClearedAlloc(
            (model->numVertices > 0 ? model->numVertices : 1) * static_cast<int>(sizeof(vxCollisionVertex))));
        memcpy(v, model->vertices, model->numVertices * sizeof(vxCollisionVertex));
        Mem_Free(model->vertices);
        model->vertices = v;
    }
    if (model->edges) {
        vxCollisionEdge* e = static_cast<vxCollisionEdge*>(
            Mem_ClearedAlloc((model->numEdges > 0 ? model->numEdges : 1) * static_cast<int>(sizeof(vxCollisionEdge))));
        memcpy(e, model->edges, model->numEdges * sizeof(vxCollisionEdge));
        Mem_Free(model->edges);
        model->edges = e;
    }
    // Capacity now equals the count, so nothing can be appended without allocating a larger array.
    model->maxVertices = model->numVertices;
    model->maxEdges = model->numEdges;
}

// ---- statistics ----

void vxCollisionModelManagerLocal::PrintModelStatistics(const vxCollisionModel* model) const {
    common->Printf("%6i vertices (%zi KB)\n", model->numVertices,
                   static_cast<ptrdiff_t>(model->numVertices) * CM_VERTEX_REPORT_SIZE / 1024);
    common->Printf("%6i edges (%zi KB)\n", model->numEdges,
                   static_cast<ptrdiff_t>(model->numEdges) * CM_EDGE_REPORT_SIZE / 1024);
    common->Printf("%6i polygons (%i KB)\n", model->numPolygons, model->polygonMemory / 1024);
    common->Printf("%6i brushes (%i KB)\n", model->numBrushes, model->brushMemory / 1024);
    common->Printf("%6i nodes (%zi KB)\n", model->numNodes,
                   static_cast<ptrdiff_t>(model->numNodes) * CM_NODE_REPORT_SIZE / 1024);
    common->Printf("%6i polygon refs (%zi KB)\n", model->numPolygonRefs,
                   static_cast<ptrdiff_t>(model->numPolygonRefs) * CM_REF_REPORT_SIZE / 1024);
    common->Printf("%6i brush refs (%zi KB)\n", model->numBrushRefs,
                   static_cast<ptrdiff_t>(model->numBrushRefs) * CM_REF_REPORT_SIZE / 1024);
    common->Printf("%6i internal edges\n", model->numInternalEdges);
    common->Printf("%6i sharp edges\n", model->numSharpEdges);
    common->Printf("%6i contained polygons removed\n", model->numRemovedPolygons);
    common->Printf("%6i polygons merged\n", model->numMergedPolygons);
    common->Printf("%6i KB total memory used\n", model->usedMemory / 1024);
}

// Adds counters only; name, bounds, contents and capacities of sum are left as they were. sum has
// to start at zero, which NewModel provides.
void vxCollisionModelManagerLocal::SumModelStatistics(vxCollisionModel* sum, const vxCollisionModel* model) {
    sum->numVertices += model->numVertices;
    sum->numEdges += model->numEdges;
    sum->numPolygons += model->numPolygons;
    sum->polygonMemory += model->polygonMemory;
    sum->numBrushes += model->numBrushes;
    sum->brushMemory += model->brushMemory;
    sum->numNodes += model->numNodes;
    sum->numBrushRefs += model->numBrushRefs;
    sum->numPolygonRefs += model->numPolygonRefs;
    sum->numInternalEdges += model->numInternalEdges;
    sum->numSharpEdges += model->numSharpEdges;
    sum->numRemovedPolygons += model->numRemovedPolygons;
    sum->numMergedPolygons += model->numMergedPolygons;
    sum->usedMemory += model->usedMemory;
}

// Handle -1 prints the totals of all models. Other negative handles turn into huge values in the
// unsigned comparison and are rejected. Handle CM_MAX_MODELS passes the range test because the
// table has one extra entry; before a map is loaded, handle 0 passes too and is stopped by the
// null test on models.
void vxCollisionModelManagerLocal::ModelInfo(vxCollisionModelHandle model) {
    if (model == -1) {
        vxCollisionModel* sum = NewModel();
        for (int i = 0; i < numModels; i++) {
            SumModelStatistics(sum, models[i]);
        }
        PrintModelStatistics(sum);
        delete sum;
        return;
    }
    if (static_cast<unsigned int>(model) > CM_MAX_MODELS || model > maxModels) {
        common->Printf("vxCollisionModelManagerLocal::ModelInfo: invalid model handle\n");
        return;
    }
    if (!models || !models[model]) {
        common->Printf("vxCollisionModelManagerLocal::ModelInfo: invalid model\n");
        return;
    }
    PrintModelStatistics(models[model]);
}

void vxCollisionModelManagerLocal::ListModels() {
    int totalMemory = 0;
    for (int i = 0; i < numModels; i++) {
        common->Printf("%4d: %5d KB   %s\n", i, models[i]->usedMemory / 1024, models[i]->name.c_str());
        // Bytes are summed and converted once at the end, so the total may exceed the sum of the
        // printed lines: two models of 1536 bytes print as 1 KB each but 3 KB together.
        totalMemory += models[i]->usedMemory;
    }
    common->Printf("%4d KB in %d models\n", totalMemory / 1024, numModels);
}

// ---- map loading ----

void vxCollisionModelManagerLocal::LoadMap(const vxMapFile* mapFile, bool rebuild) {
    if (!mapFile) {
        common->Error("vxCollisionModelManagerLocal::LoadMap: NULL mapFile");
    }
    const unsigned int fileTime = static_cast<unsigned int>(mapFile->GetFileTime());
    if (loaded) {
        const bool sameName = vxStr::CompareNoCase(mapName.c_str(), mapFile->GetName()) == 0;
        if (sameName && mapFileTime == fileTime && !rebuild) {
            common->DeveloperPrintf("Using loaded version\n");
            return;
        }
        if (sameName) {
            common->DeveloperPrintf("Reloading modified map\n");
        }
        FreeMap();
    }
    ResetState();
    maxModels = CM_MAX_MODELS;
    numModels = 0;
    // The trailing parentheses null all entries, which FreeMap relies on to tell filled slots from
    // empty ones. The extra entry lies past the range that map models and FreeMap's loop use.
    models = new vxCollisionModel*[CM_MAX_MODELS + 1]();
    // Loaded from here on, so that a build abandoned by an error is still freed by FreeMap.
    loaded = true;
    AllocBuildTables();
    PrepareTraceModelSlot();
    BuildModels(mapFile, rebuild);
    // Name and time are stored only after the build has finished. If an error cuts the build short
    // they stay empty, so the next LoadMap does not mistake the partial table for a finished map
    // and frees it.
    mapName = mapFile->GetName();
    mapFileTime = fileTime;
    loaded = true;
    FreeBuildTables();
}

// Fills the table from the collision file, or from the map's entities when that file is refused or
// a rebuild is asked for. Models built from entities are then written out in both cases; rebuild
// only decides whether a failed write is reported as a failed command. A map without entities
// returns early and prints no statistics.
void vxCollisionModelManagerLocal::BuildModels(const vxMapFile* mapFile, bool rebuild) {
    const unsigned int startTime = sys ? sys->GetClockTicks() : 0;
    if (rebuild || !LoadCollisionModelFile(mapFile->GetName(), mapFile->GetGeometryCRC())) {
        if (!mapFile->GetNumEntities()) {
            return;
        }
        LoadProcBSP(mapFile->GetName());
        for (int i = 0; i < mapFile->GetNumEntities(); i++) {
            // Testing before each entity keeps numModels from passing CM_MAX_MODELS. The proc
            // nodes are freed first because the error does not return here to reach the normal
            // FreeProcNodes below.
            if (numModels >= CM_MAX_MODELS) {
                FreeProcNodes();
                common->Error("vxCollisionModelManagerLocal::BuildModels: more than %d collision models",
                              CM_MAX_MODELS);
            }
            vxCollisionModel* model = ModelFromMapEntity(mapFile->GetEntity(i));
            // Entities without a model take no slot, so a handle is not an entity number. If
            // entity 1 of 0, 1 and 2 gives null, entity 2 gets handle 1.
            if (model) {
                models[numModels++] = model;
            }
        }
        FreeProcNodes();
        // A rebuild is the map compiler's: a collision file it could not write fails it.
        if (!WriteCollisionModelsToFile(mapFile->GetName(), 0, numModels, mapFile->GetGeometryCRC()) && rebuild) {
            common->ToolCommandFailed();
        }
    }
    const unsigned int endTime = sys ? sys->GetClockTicks() : 0;
    vxCollisionModel* sum = NewModel();
    for (int i = 0; i < numModels; i++) {
        SumModelStatistics(sum, models[i]);
    }
    common->Printf("collision data:\n");
    common->Printf("%6i models\n", numModels);
    PrintModelStatistics(sum);
    delete sum;
    common->Printf("%u msec to load collision data.\n", endTime - startTime);
}

// Also cleans up after a build that was cut short, which is why it walks all maxModels slots and
// tests each one. ResetState must come last among the model steps: it clears maxModels, models and
// procNodes, which the steps above still need.
void vxCollisionModelManagerLocal::FreeMap() {
    if (!loaded) {
        ResetState();
        FreeBuildTables();
        return;
    }
    for (int i = 0; i < maxModels; i++) {
        if (models[i]) {
            ReleaseModel(models[i]);
            models[i] = nullptr;
        }
    }
    ReleaseTraceModelSlot();
    delete[] models;
    models = nullptr;
    FreeProcNodes();
    ResetState();
    FreeBuildTables();
}

// Tries the loaded models, then a collision file, then, unless precache is set, a build from the
// render model. It returns 0 when it finds nothing or when no table exists yet. A model added here
// stays until FreeMap.
vxCollisionModelHandle vxCollisionModelManagerLocal::LoadModel(const char* modelName, bool precache) {
    if (!models) {
        return 0;
    }
    int handle = FindModelByName(modelName);
    if (handle >= 0) {
        return handle;
    }
    if (numModels >= CM_MAX_MODELS) {
        common->Error("vxCollisionModelManagerLocal::LoadModel: no free slots\n");
    }
    if (LoadCollisionModelFile(modelName, 0)) {
        // A collision file brings its own model names, so a successful load does not prove that
        // the wanted model was in it. The name is looked up again before a handle is returned.
        handle = FindModelByName(modelName);
        if (handle >= 0) {
            return handle;
        }
        common->Warning("vxCollisionModelManagerLocal::LoadModel: collision file for '%s' contains different model",
                        modelName);
    }
    if (precache) {
        return 0;
    }
    vxCollisionModel* model = ModelFromRenderModel(modelName);
    if (model) {
        // The slot is filled before numModels grows, and the old count is returned as the handle.
        models[numModels] = model;
        return numModels++;
    }
    return 0;
}

// ---- accessors ----

bool vxCollisionModelManagerLocal::ValidHandle(vxCollisionModelHandle handle) const {
    // The unsigned cast rejects negative handles together with those that are too large. The range
    // tests must stay ahead of models[handle]. Only slots below numModels pass, so the extra entry
    // at the end of the table is not valid here.
    return static_cast<unsigned int>(handle) <= CM_MAX_MODELS && handle < numModels && models && models[handle];
}

// Looser than ValidHandle: it accepts any slot up to and including maxModels, which covers the
// extra entry at the end of the table. The slot may be empty, so callers must handle a null result
// in that case too.
vxCollisionModel* vxCollisionModelManagerLocal::ModelForHandle(vxCollisionModelHandle handle) const {
    if (handle < 0 || handle > CM_MAX_MODELS || handle > maxModels || !models) {
        return nullptr;
    }
    return models[handle];
}

const char* vxCollisionModelManagerLocal::GetModelName(vxCollisionModelHandle model) const {
    if (!ValidHandle(model)) {
        common->Printf("vxCollisionModelManagerLocal::GetModelName: invalid model handle\n");
        return "";
    }
    // The text belongs to the model's own string, so the pointer must not be kept past FreeMap.
    return models[model]->name.c_str();
}

bool vxCollisionModelManagerLocal::GetModelBounds(vxCollisionModelHandle model, vxBounds& bounds) const {
    if (!ValidHandle(model)) {
        common->Printf("vxCollisionModelManagerLocal::GetModelBounds: invalid model handle\n");
        return false;
    }
    bounds = models[model]->bounds;
    return true;
}

bool vxCollisionModelManagerLocal::GetModelContents(vxCollisionModelHandle model, int& contents) const {
    if (!ValidHandle(model)) {
        common->Printf("vxCollisionModelManagerLocal::GetModelContents: invalid model handle\n");
        return false;
    }
    contents = models[model]->contents;
    return true;
}

bool vxCollisionModelManagerLocal::GetModelVertex(vxCollisionModelHandle model, int vertexNum, vxVec3& vertex) const {
    if (!ValidHandle(model)) {
        common->Printf("vxCollisionModelManagerLocal::GetModelVertex: invalid model handle\n");
        return false;
    }
    if (vertexNum < 0 || vertexNum >= models[model]->numVertices) {
        common->Printf("vxCollisionModelManagerLocal::GetModelVertex: invalid vertex number\n");
        return false;
    }
    vertex = models[model]->vertices[vertexNum].pos;
    return true;
}

bool vxCollisionModelManagerLocal::GetModelEdge(vxCollisionModelHandle model, int edgeNum, vxVec3& start,
                                                vxVec3& end) const {
    if (!ValidHandle(model)) {
        common->Printf("vxCollisionModelManagerLocal::GetModelEdge: invalid model handle\n");
        return false;
    }
    const vxCollisionModel* m = models[model];
    // Widened before negating so the most negative int cannot overflow.
    const long long absEdge = edgeNum < 0 ? -static_cast<long long>(edgeNum) : edgeNum;
    // The sign only selects the edge and does not swap the ends: -5 returns the same start and end
    // as 5. Code that needs a polygon's walking direction has to apply the sign itself.
    if (absEdge >= m->numEdges) {
        common->Printf("vxCollisionModelManagerLocal::GetModelEdge: invalid edge number\n");
        return false;
    }
    start = m->vertices[m->edges[absEdge].vertexIndex[0]].pos;
    end = m->vertices[m->edges[absEdge].vertexIndex[1]].pos;
    return true;
}

// Polygons are reachable only through the refs in the tree, so this searches node by node and
// stops at the first match. The cost grows with the number of refs, which makes it unsuited to
// inner loops.
const vxCollisionPolygon* vxCollisionModelManagerLocal::FindPolygonById(const vxCollisionNode* node, int id) const {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p && ref->p->id == id) {
                return ref->p;
            }
        }
        if (node->axis != -1) {
            const vxCollisionPolygon* p = FindPolygonById(node->children[1], id);
            if (p) {
                return p;
            }
        }
    }
    return nullptr;
}

bool vxCollisionModelManagerLocal::GetModelPolygon(vxCollisionModelHandle model, int polygonNum,
                                                   vxFixedWinding& winding) const {
    if (!ValidHandle(model)) {
        common->Printf("vxCollisionModelManagerLocal::GetModelPolygon: invalid model handle\n");
        return false;
    }
    const vxCollisionModel* m = models[model];
    const vxCollisionPolygon* p = FindPolygonById(m->root, polygonNum);
    // Cleared before the result is tested, so an unknown polygon number leaves an empty winding,
    // while an invalid handle leaves the caller's winding untouched.
    winding.Clear();
    if (!p) {
        return false;
    }
    for (int i = 0; i < p->numEdges; i++) {
        // Taking just the start vertex of each edge yields each corner once, because the end of
        // one edge is the start of the next. CM_PolygonStartVertex receives the signed number so
        // that reversed edges can give their other end.
        const vxVec3& v = m->vertices[CM_PolygonStartVertex(m, p->edges[i])].pos;
        winding += vxVec5(v.x, v.y, v.z, 0.0f, 0.0f);
    }
    return true;
}
