// T-junction repair.
#include "tools/mapcompiler/TJunctions.h"

#include <cmath>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/geometry/MapFile.h"
#include "core/lib/Heap.h"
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

struct tjHash_t {
    vxTjVertex* buckets[HASH_BINS][HASH_BINS][HASH_BINS];
    vxBounds bounds;
    vxVec3 blockSize;
    int gridMins[3];
    int gridBlockSize[3];
    int hashedCorners;
    int vertexes;
};

tjHash_t tjHash;

bool GroupIsRepaired(const vxOptimizeGroup* g) { return !g->material || !MaterialIsDiscrete(g->material); }

int ClampBin(int b) { return b < 0 ? 0 : (b > HASH_BINS - 1 ? HASH_BINS - 1 : b); }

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

void HashGroupCorners(vxOptimizeGroup* groups) {
    for (vxOptimizeGroup* g = groups; g; g = g->next) {
        if (!GroupIsRepaired(g)) {
            continue;
        }
        for (vxMapTri* t = g->tris; t; t = t->next) {
            for (int i = 0; i < 3; i++) {
                t->tjVerts[i] = HashTjVertex(t->verts[i].position);
            }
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
        if (HashedNormal(halfA) * HashedNormal(halfB) > 0.0f) {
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
    v->next = chain;
    chain = v;
    tjHash.vertexes++;
    p = v->pos;
    return v;
}

vxMapTri* FixTriAgainstTjHash(const vxMapTri* tri) {
    if (tri->tjVerts[0] == tri->tjVerts[1] || tri->tjVerts[0] == tri->tjVerts[2] ||
        tri->tjVerts[1] == tri->tjVerts[2]) {
        return nullptr;
    }
    vxMapTri* list = DuplicateMapTri(tri);
    list->next = nullptr;
    vxBounds bounds;
    bounds.Clear();
    for (const vxDrawVert& v : tri->verts) {
        bounds.AddPoint(v.position);
    }
    int lo[3], hi[3];
    for (int i = 0; i < 3; i++) {
        const double origin = tjHash.bounds[0][i];
        const double size = tjHash.blockSize[i];
        lo[i] = ClampBin(static_cast<int>(std::fmax(std::fmin((bounds[0][i] - 1.0 - origin) / size, 1e6), -1e6)));
        hi[i] = ClampBin(static_cast<int>(std::fmax(std::fmin((bounds[1][i] + 1.0 - origin) / size, 1e6), -1e6)));
    }
    for (int x = lo[0]; x <= hi[0]; x++) {
        for (int y = lo[1]; y <= hi[1]; y++) {
            for (int z = lo[2]; z <= hi[2]; z++) {
                for (vxTjVertex* h = tjHash.buckets[x][y][z]; h; h = h->next) {
                    // The new list is built at its front: its order turns with every vertex.
                    vxMapTri* rebuilt = nullptr;
                    for (vxMapTri* t = list; t;) {
                        vxMapTri* next = t->next;
                        vxMapTri* halves = (t->tjVerts[0] == h || t->tjVerts[1] == h || t->tjVerts[2] == h)
                                               ? nullptr
                                               : SplitAtVertex(t, h);
                        if (halves) {
                            halves->next->next = rebuilt;  // A after B
                            rebuilt = halves;
                            ReleaseMapTri(t);
                        } else {
                            t->next = rebuilt;
                            rebuilt = t;
                        }
                        t = next;
                    }
                    list = rebuilt;
                }
            }
        }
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
