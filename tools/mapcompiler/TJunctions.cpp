// T-junction repair.
#include "tools/mapcompiler/TJunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geometry/Bounds.h"
#include "core/geometry/MapFile.h"
#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"

namespace {

const int HASH_BINS = 16;
const float SPLIT_DISTANCE = 0.05625f;
// The index finds the vertexes within this of a triangle's box, as the bins' search does.
const float SEARCH_MARGIN = 1.0f;
// A piece whose corners stay this close to the triangle's box cannot be split by a vertex the
// index left out: the rest of the margin is far beyond the split distance.
const float PIECE_MARGIN = 0.75f;

struct tjHash_t {
    vxTjVertex* buckets[HASH_BINS][HASH_BINS][HASH_BINS];
    int chainLengths[HASH_BINS][HASH_BINS][HASH_BINS];
    vxBounds bounds;
    vxVec3 blockSize;
    int gridMins[3];
    int gridBlockSize[3];
    int hashedCorners;
    int vertexes;
};

tjHash_t tjHash;

// A grid over the hashed vertexes with about one cell per vertex, built when a triangle is
// first repaired after vertexes were added. The bins stay what decides the weld and the order
// of the splits (a large map puts thousands of vertexes in one bin); this grid only finds the
// few vertexes near a triangle.
struct tjIndex_t {
    bool stale = true;
    vxVec3 origin;
    vxVec3 cellsPerUnit;
    int dims[3];
    std::vector<int> cellStart;  // per cell, the first of its vertexes; one more at the end
    std::vector<vxTjVertex*> vertexes;
    std::vector<vxTjVertex*> near;  // the current triangle's, reused
};

tjIndex_t tjIndex;

bool GroupIsRepaired(const vxOptimizeGroup* g) { return !g->material || !MaterialIsDiscrete(g->material); }

int ClampBin(int b) { return b < 0 ? 0 : (b > HASH_BINS - 1 ? HASH_BINS - 1 : b); }

vxBounds Grown(const vxBounds& b, float margin) {
    const vxVec3 m(margin, margin, margin);
    return vxBounds(b[0] - m, b[1] + m);
}

bool InBox(const vxBounds& b, const vxVec3& p) {
    return p.x >= b[0].x && p.x <= b[1].x && p.y >= b[0].y && p.y <= b[1].y && p.z >= b[0].z && p.z <= b[1].z;
}

int IndexCell(const vxVec3& p, int axis) {
    const float f = (p[axis] - tjIndex.origin[axis]) * tjIndex.cellsPerUnit[axis];
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= static_cast<float>(tjIndex.dims[axis] - 1) ? tjIndex.dims[axis] - 1 : static_cast<int>(f);
}

int IndexCellNumber(const int cell[3]) { return (cell[0] * tjIndex.dims[1] + cell[1]) * tjIndex.dims[2] + cell[2]; }

void SizeIndex() {
    vxBounds bounds;
    bounds.Clear();
    for (const vxTjVertex* v : tjIndex.vertexes) {
        bounds.AddPoint(v->pos);
    }
    if (tjIndex.vertexes.empty()) {
        bounds.Zero();
    }
    float extent[3];
    for (int i = 0; i < 3; i++) {
        extent[i] = std::max(bounds[1][i] - bounds[0][i], 1.0f);
    }
    // About as many cells as vertexes, none smaller than a point's search box; an axis
    // thinner than a cell (a flat floor) gets one cell and the others share the count.
    const double count = static_cast<double>(std::max<size_t>(tjIndex.vertexes.size(), 1));
    bool thin[3] = {false, false, false};
    double side = 2.0 * SEARCH_MARGIN;
    for (int pass = 0; pass < 3; pass++) {
        double spread = 1.0;
        int axes = 0;
        for (int i = 0; i < 3; i++) {
            if (!thin[i]) {
                spread *= extent[i];
                axes++;
            }
        }
        if (axes == 0) {
            break;
        }
        side = std::max(std::pow(spread / count, 1.0 / axes), 2.0 * SEARCH_MARGIN);
        bool changed = false;
        for (int i = 0; i < 3; i++) {
            if (!thin[i] && extent[i] < side) {
                thin[i] = changed = true;
            }
        }
        if (!changed) {
            break;
        }
    }
    for (int i = 0; i < 3; i++) {
        tjIndex.origin[i] = bounds[0][i];
        tjIndex.dims[i] = thin[i] ? 1 : std::min(static_cast<int>(extent[i] / side) + 1, 1024);
        tjIndex.cellsPerUnit[i] = static_cast<float>(tjIndex.dims[i]) / extent[i];
    }
}

void BuildIndex() {
    tjIndex.vertexes.clear();
    for (auto& plane : tjHash.buckets) {
        for (auto& row : plane) {
            for (vxTjVertex* chain : row) {
                for (vxTjVertex* v = chain; v; v = v->next) {
                    tjIndex.vertexes.push_back(v);
                }
            }
        }
    }
    SizeIndex();
    const size_t cells = static_cast<size_t>(tjIndex.dims[0]) * tjIndex.dims[1] * tjIndex.dims[2];
    tjIndex.cellStart.assign(cells + 1, 0);
    std::vector<int> cellOf(tjIndex.vertexes.size());
    for (size_t i = 0; i < tjIndex.vertexes.size(); i++) {
        const vxVec3& p = tjIndex.vertexes[i]->pos;
        const int cell[3] = {IndexCell(p, 0), IndexCell(p, 1), IndexCell(p, 2)};
        cellOf[i] = IndexCellNumber(cell);
        tjIndex.cellStart[static_cast<size_t>(cellOf[i]) + 1]++;
    }
    for (size_t c = 0; c < cells; c++) {
        tjIndex.cellStart[c + 1] += tjIndex.cellStart[c];
    }
    std::vector<int> fill(tjIndex.cellStart.begin(), tjIndex.cellStart.end() - 1);
    std::vector<vxTjVertex*> sorted(tjIndex.vertexes.size());
    for (size_t i = 0; i < tjIndex.vertexes.size(); i++) {
        sorted[static_cast<size_t>(fill[static_cast<size_t>(cellOf[i])]++)] = tjIndex.vertexes[i];
    }
    tjIndex.vertexes.swap(sorted);
    tjIndex.stale = false;
}

// The hashed vertexes in bins lo..hi that lie in the box, in the order the bins' walk meets
// them: bin by bin, the newest of a bin first.
void FindNearVertexes(const vxBounds& box, const int lo[3], const int hi[3]) {
    if (tjIndex.stale) {
        BuildIndex();
    }
    tjIndex.near.clear();
    int from[3], to[3];
    for (int i = 0; i < 3; i++) {
        from[i] = IndexCell(box[0], i);
        to[i] = IndexCell(box[1], i);
    }
    for (int x = from[0]; x <= to[0]; x++) {
        for (int y = from[1]; y <= to[1]; y++) {
            const int row[3] = {x, y, 0};
            const int first = IndexCellNumber(row);
            const int begin = tjIndex.cellStart[static_cast<size_t>(first + from[2])];
            const int end = tjIndex.cellStart[static_cast<size_t>(first + to[2]) + 1];
            for (int i = begin; i < end; i++) {
                vxTjVertex* v = tjIndex.vertexes[static_cast<size_t>(i)];
                const int bin[3] = {v->bin >> 8, (v->bin >> 4) & 15, v->bin & 15};
                if (bin[0] < lo[0] || bin[0] > hi[0] || bin[1] < lo[1] || bin[1] > hi[1] || bin[2] < lo[2] ||
                    bin[2] > hi[2] || !InBox(box, v->pos)) {
                    continue;
                }
                tjIndex.near.push_back(v);
            }
        }
    }
    std::sort(tjIndex.near.begin(), tjIndex.near.end(), [](const vxTjVertex* a, const vxTjVertex* b) {
        return a->bin != b->bin ? a->bin < b->bin : a->chainIndex > b->chainIndex;
    });
}

void ClearHashBounds() {
    tjHash.hashedCorners = 0;
    tjHash.vertexes = 0;
    tjHash.bounds.Clear();
}

void AddGroupBounds(const vxOptimizeGroup* groups) {
    for (const vxOptimizeGroup* g = groups; g; g = g->next) {
        for (const vxMapTri* t = g->tris; t; t = t->next) {
            for (const vxDrawVert& v : t->verts) {
                tjHash.bounds.AddPoint(v.position);
            }
        }
    }
}

void FinishHashBounds() {
    for (int i = 0; i < 3; i++) {
        tjHash.bounds[0][i] = std::floor(tjHash.bounds[0][i] - 1.0f);
        tjHash.bounds[1][i] = std::ceil(tjHash.bounds[1][i] + 1.0f);
        tjHash.blockSize[i] = (tjHash.bounds[1][i] - tjHash.bounds[0][i]) * 0.0625f;
        tjHash.gridMins[i] = vxMath::FloatToIntSat(tjHash.bounds[0][i] * 32.0f);
        const int size = vxMath::FloatToIntSat(tjHash.blockSize[i] * 32.0f);
        tjHash.gridBlockSize[i] = size < 1 ? 1 : size;
    }
}

vxVec3 CornersNormal(const vxMapTri* t) {
    return (t->verts[0].position - t->verts[1].position).Cross(t->verts[2].position - t->verts[1].position);
}

// Snaps every corner onto its hashed vertex. A sliver the snap turned over or flattened is
// dropped: it covers nothing its way, and the pieces that corners near its edges cut from it
// face away from its plane, some of them wide. A triangle flat before the snap is left to the
// optimiser, which reports it.
void HashGroupCorners(vxOptimizeGroup* groups) {
    for (vxOptimizeGroup* g = groups; g; g = g->next) {
        if (!GroupIsRepaired(g)) {
            continue;
        }
        for (vxMapTri** link = &g->tris; *link;) {
            vxMapTri* t = *link;
            const vxVec3 before = CornersNormal(t);
            for (int i = 0; i < 3; i++) {
                t->tjVerts[i] = HashTjVertex(t->verts[i].position);
            }
            if (before.LengthSqr() > 0.0f && !(CornersNormal(t) * before > 0.0f)) {
                *link = t->next;
                ReleaseMapTri(t);
                continue;
            }
            link = &t->next;
        }
    }
}

// Replaces each repaired group's triangles by their repaired pieces, in the old order.
void FixGroupsAgainstHash(vxOptimizeGroup* groups) {
    for (vxOptimizeGroup* g = groups; g; g = g->next) {
        if (!GroupIsRepaired(g)) {
            continue;
        }
        vxMapTri* fixed = nullptr;
        vxMapTri** tail = &fixed;
        for (const vxMapTri* t = g->tris; t; t = t->next) {
            tail = AppendTriListAt(tail, FixTriAgainstTjHash(t));
        }
        ReleaseTriList(g->tris);
        g->tris = fixed;
    }
}

// The face normal of the corners' hashed positions, snapped like a map triangle's plane.
vxVec3 HashedNormal(const vxMapTri* t) {
    const vxVec3& r0 = static_cast<const vxTjVertex*>(t->tjVerts[0])->pos;
    const vxVec3& r1 = static_cast<const vxTjVertex*>(t->tjVerts[1])->pos;
    const vxVec3& r2 = static_cast<const vxTjVertex*>(t->tjVerts[2])->pos;
    vxVec3 n = (r0 - r1).Cross(r2 - r1);
    n.Normalize();
    for (int i = 0; i < 3; i++) {
        if (n[i] == 1.0f || n[i] == -1.0f) {
            n[(i + 1) % 3] = 0.0f;
            n[(i + 2) % 3] = 0.0f;
            return n;
        }
    }
    for (int i = 0; i < 3; i++) {
        if (n[(i + 1) % 3] == 0.0f && n[(i + 2) % 3] == 0.0f) {
            n[i] = n[i] > 0.0f ? 1.0f : -1.0f;
            break;
        }
    }
    return n;
}

// Tries the edges of t against h; the two halves (B then A) or null.
vxMapTri* SplitAtVertex(const vxMapTri* t, vxTjVertex* h) {
    for (int k = 0; k < 3; k++) {
        const int k1 = (k + 1) % 3;
        const vxDrawVert& a = t->verts[k];
        const vxDrawVert& b = t->verts[k1];
        const vxVec3 d = b.position - a.position;
        const float lengthSquared = d.LengthSqr();
        const float length = lengthSquared * vxMath::InvSqrt(lengthSquared);
        if (!(length > 0.0f)) {
            continue;
        }
        const vxVec3 u = d * (1.0f / length);
        const float s = (h->pos - a.position) * u;
        if (!(s > 0.0f && s < length)) {
            continue;
        }
        const vxVec3 offLine = h->pos - (a.position + u * s);
        if (!(offLine.Length() < SPLIT_DISTANCE)) {
            continue;
        }
        const float f = s / length;
        vxDrawVert corner;
        memset(static_cast<void*>(&corner), 0, sizeof(corner));
        corner.position = h->pos;
        corner.texCoord = a.texCoord + (b.texCoord - a.texCoord) * f;
        corner.normal = a.normal + (b.normal - a.normal) * f;
        corner.normal.Normalize();
        vxMapTri* halfA = DuplicateMapTri(t);
        halfA->verts[k1] = corner;
        halfA->tjVerts[k1] = h;
        halfA->next = nullptr;
        vxMapTri* halfB = DuplicateMapTri(t);
        halfB->verts[k] = corner;
        halfB->tjVerts[k] = h;
        halfB->next = halfA;
        // The halves must face alike, and not against t: a corner just off a thin triangle's
        // edge can lie past its third corner and turn both halves over.
        const vxVec3 facing = HashedNormal(halfA);
        if (facing * HashedNormal(halfB) > 0.0f && !(facing * HashedNormal(t) < 0.0f)) {
            return halfB;
        }
        ReleaseTriList(halfB);
    }
    return nullptr;
}

}  // namespace

vxTjVertex* HashTjVertex(vxVec3& p) {
    tjHash.hashedCorners++;
    int g[3];
    int block[3];
    for (int i = 0; i < 3; i++) {
        g[i] = vxMath::FloatToIntSat(std::floor((p[i] + 1.0f / 64.0f) * 32.0f));
        block[i] = ClampBin((g[i] - tjHash.gridMins[i]) / tjHash.gridBlockSize[i]);
    }
    vxTjVertex*& chain = tjHash.buckets[block[0]][block[1]][block[2]];
    int& chainLength = tjHash.chainLengths[block[0]][block[1]][block[2]];
    for (vxTjVertex* v = chain; v; v = v->next) {
        if (std::abs(v->grid[0] - g[0]) <= 1 && std::abs(v->grid[1] - g[1]) <= 1 && std::abs(v->grid[2] - g[2]) <= 1) {
            p = v->pos;
            return v;
        }
    }
    vxTjVertex* v = static_cast<vxTjVertex*>(Mem_ClearedAlloc(sizeof(vxTjVertex)));
    for (int i = 0; i < 3; i++) {
        v->grid[i] = g[i];
        v->pos[i] = static_cast<float>(g[i]) / 32.0f;
    }
    v->bin = block[0] * 256 + block[1] * 16 + block[2];
    v->chainIndex = chainLength++;
    v->next = chain;
    chain = v;
    tjHash.vertexes++;
    tjIndex.stale = true;
    p = v->pos;
    return v;
}

namespace {

vxMapTri* ReverseTriList(vxMapTri* list) {
    vxMapTri* reversed = nullptr;
    while (list) {
        vxMapTri* next = list->next;
        list->next = reversed;
        reversed = list;
        list = next;
    }
    return reversed;
}

// Every piece split at h where it can be. The new list is built at its front: its order turns
// with every vertex, split or not.
vxMapTri* SplitListAtVertex(vxMapTri* list, vxTjVertex* h, bool* split) {
    vxMapTri* rebuilt = nullptr;
    for (vxMapTri* t = list; t;) {
        vxMapTri* next = t->next;
        vxMapTri* halves =
            (t->tjVerts[0] == h || t->tjVerts[1] == h || t->tjVerts[2] == h) ? nullptr : SplitAtVertex(t, h);
        if (halves) {
            halves->next->next = rebuilt;  // A after B
            rebuilt = halves;
            ReleaseMapTri(t);
            *split = true;
        } else {
            t->next = rebuilt;
            rebuilt = t;
        }
        t = next;
    }
    return rebuilt;
}

bool IsDegenerateOnHash(const vxMapTri* tri) {
    return tri->tjVerts[0] == tri->tjVerts[1] || tri->tjVerts[0] == tri->tjVerts[2] ||
           tri->tjVerts[1] == tri->tjVerts[2];
}

vxBounds TriBounds(const vxMapTri* tri) {
    vxBounds bounds;
    bounds.Clear();
    for (const vxDrawVert& v : tri->verts) {
        bounds.AddPoint(v.position);
    }
    return bounds;
}

// The bins the triangle's box, grown by the search margin, touches.
void SearchBins(const vxBounds& bounds, int lo[3], int hi[3]) {
    const double margin = SEARCH_MARGIN;  // in double, as the bins have always been chosen
    for (int i = 0; i < 3; i++) {
        const double origin = tjHash.bounds[0][i];
        const double size = tjHash.blockSize[i];
        lo[i] = ClampBin(static_cast<int>(std::fmax(std::fmin((bounds[0][i] - margin - origin) / size, 1e6), -1e6)));
        hi[i] = ClampBin(static_cast<int>(std::fmax(std::fmin((bounds[1][i] + margin - origin) / size, 1e6), -1e6)));
    }
}

}  // namespace

vxMapTri* FixTriAgainstEveryTjVertex(const vxMapTri* tri) {
    if (IsDegenerateOnHash(tri)) {
        return nullptr;
    }
    vxMapTri* list = DuplicateMapTri(tri);
    list->next = nullptr;
    int lo[3], hi[3];
    SearchBins(TriBounds(tri), lo, hi);
    bool split = false;
    for (int x = lo[0]; x <= hi[0]; x++) {
        for (int y = lo[1]; y <= hi[1]; y++) {
            for (int z = lo[2]; z <= hi[2]; z++) {
                for (vxTjVertex* h = tjHash.buckets[x][y][z]; h; h = h->next) {
                    list = SplitListAtVertex(list, h, &split);
                }
            }
        }
    }
    return list;
}

// Only the vertexes near the triangle are tried; every other vertex of its bins would only
// have turned the list, so the list turns once for an odd count of them in between.
vxMapTri* FixTriAgainstTjHash(const vxMapTri* tri) {
    if (IsDegenerateOnHash(tri)) {
        return nullptr;
    }
    const vxBounds bounds = TriBounds(tri);
    int lo[3], hi[3];
    SearchBins(bounds, lo, hi);
    FindNearVertexes(Grown(bounds, SEARCH_MARGIN), lo, hi);
    const vxBounds kept = Grown(bounds, PIECE_MARGIN);

    vxMapTri* list = DuplicateMapTri(tri);
    list->next = nullptr;
    long long walked = 0;     // vertexes of the bins before the current one, in the walk's order
    long long turnedAt = -1;  // the walk position of the last vertex applied
    size_t n = 0;
    for (int x = lo[0]; x <= hi[0]; x++) {
        for (int y = lo[1]; y <= hi[1]; y++) {
            for (int z = lo[2]; z <= hi[2]; z++) {
                const int bin = x * 256 + y * 16 + z;
                const int length = tjHash.chainLengths[x][y][z];
                for (; n < tjIndex.near.size() && tjIndex.near[n]->bin == bin; n++) {
                    vxTjVertex* h = tjIndex.near[n];
                    const long long at = walked + (length - 1 - h->chainIndex);
                    if ((at - turnedAt - 1) & 1) {
                        list = ReverseTriList(list);
                    }
                    bool split = false;
                    list = SplitListAtVertex(list, h, &split);
                    turnedAt = at;
                    if (split && !InBox(kept, h->pos)) {
                        // The pieces grew out of the box the index searched: walk every vertex.
                        ReleaseTriList(list);
                        return FixTriAgainstEveryTjVertex(tri);
                    }
                }
                walked += length;
            }
        }
    }
    VX_ASSERT(n == tjIndex.near.size());
    if ((walked - turnedAt - 1) & 1) {
        list = ReverseTriList(list);
    }
    return list;
}

void FreeTjHash() {
    for (auto& plane : tjHash.buckets) {
        for (auto& row : plane) {
            for (vxTjVertex*& chain : row) {
                while (chain) {
                    vxTjVertex* next = chain->next;
                    Mem_Free(chain);
                    chain = next;
                }
            }
        }
    }
    memset(tjHash.chainLengths, 0, sizeof(tjHash.chainLengths));
    tjIndex.stale = true;
    // The index's memory goes with the hash, not kept for the next compile.
    std::vector<int>().swap(tjIndex.cellStart);
    std::vector<vxTjVertex*>().swap(tjIndex.vertexes);
    std::vector<vxTjVertex*>().swap(tjIndex.near);
}

int GroupListTriCount(const vxOptimizeGroup* groups) {
    int count = 0;
    for (; groups; groups = groups->next) {
        count += TriListLength(groups->tris);
    }
    return count;
}

void HashGroupTriangles(vxOptimizeGroup* groups) {
    ClearHashBounds();
    AddGroupBounds(groups);
    FinishHashBounds();
    HashGroupCorners(groups);
}

void FixAreaGroupsTjunctions(vxOptimizeGroup* groups) {
    if (dmapGlobals.noTJunc || !groups) {
        return;
    }
    const int in = GroupListTriCount(groups);
    if (dmapGlobals.verbose) {
        common->Printf("----- FixAreaGroupsTjunctions -----\n");
        common->Printf("%6i triangles in\n", in);
    }
    HashGroupTriangles(groups);
    FixGroupsAgainstHash(groups);
    if (dmapGlobals.verbose) {
        common->Printf("%6i triangles out\n", GroupListTriCount(groups));
    }
}

void RepairEntityTjunctions(vxDmapEntity* e) {
    for (int i = 0; i < e->numAreas; i++) {
        if (e->areas && e->areas[i].groups) {
            FixAreaGroupsTjunctions(e->areas[i].groups);
            FreeTjHash();
        }
    }
}

namespace {

// The vertexes of the world's static mesh models go into the hash, so the world's triangles
// are split where the models touch them.
void HashStaticModelVertexes() {
    for (int i = 1; i < dmapGlobals.numEntities; i++) {
        const vxDict& keys = dmapGlobals.entities[i].mapEntity->epairs;
        if (vxStr::CompareNoCase(keys.GetString("classname", ""), "func_static") != 0) {
            continue;
        }
        const char* modelName = keys.GetString("model", "");
        if (!keys.FindKey("model") ||
            !(strstr(modelName, ".lwo") || strstr(modelName, ".ase") || strstr(modelName, ".ma"))) {
            continue;
        }
        vxRenderModel* model = renderModelManager->FindModel(modelName);
        vxMat3 axis;
        if (keys.FindKey("rotation")) {
            keys.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis);
        } else {
            const float angle = keys.GetFloat("angle", "0");
            axis = angle == 0.0f ? vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1) : vxAngles(0.0f, angle, 0.0f).ToMat3();
        }
        vxVec3 origin;
        keys.GetVector("origin", "0 0 0", origin);
        for (int s = 0; model && s < model->NumSurfaces(); s++) {
            const triSurf_t* geometry = model->Surface(s)->geometry;
            for (int v = 0; geometry && v < geometry->numVerts; v++) {
                const vxVec3& p = geometry->verts[v].position;
                vxVec3 placed = axis[0] * p.x + axis[1] * p.y + axis[2] * p.z + origin;
                HashTjVertex(placed);
            }
        }
    }
}

}  // namespace

void FixGlobalTjunctions(vxDmapEntity* e) {
    common->Printf("----- FixGlobalTjunctions -----\n");
    FreeTjHash();
    ClearHashBounds();
    for (int i = 0; e->areas && i < e->numAreas; i++) {
        AddGroupBounds(e->areas[i].groups);
    }
    FinishHashBounds();
    for (int i = 0; e->areas && i < e->numAreas; i++) {
        HashGroupCorners(e->areas[i].groups);
    }
    if (dmapGlobals.currentEntity == 0 && dmapGlobals.numEntities > 1) {
        HashStaticModelVertexes();
    }
    for (int i = 0; e->areas && i < e->numAreas; i++) {
        FixGroupsAgainstHash(e->areas[i].groups);
    }
    FreeTjHash();
}
