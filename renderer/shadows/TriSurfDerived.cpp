// Data derived from a surface's vertices and indexes: silhouette indexes and edges, duplicate
// and mirrored vertices, face planes, tangent space, the topology of deforming models, and the
// repair utilities.
#include <algorithm>
#include <cstring>

#include "core/lib/HashIndex.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfLocal.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

// The performance counter that "tangTris" prints (divided by 3).
static const int PC_TANGENT_INDEXES = 19;

// Working state of one R_BuildSilEdges.
static int numSilEdgesBuilt;
static int silTriangleCount;
static int duplicatedEdgeDirections;
static int tripledEdges;

// Equal positions give equal keys: a negative zero is keyed as zero, as it compares equal.
static int PositionBitsKey(const vxVec3& p) {
    uint32_t key = 0;
    for (int k = 0; k < 3; k++) {
        const float value = p[k] == 0.0f ? 0.0f : p[k];
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        key = (key ^ bits) * 0x9E3779B1u;
        key ^= key >> 16;
    }
    return static_cast<int>(key & 0x7fffffffu);
}

void R_BuildSilIndexes(triSurf_t* tri) {
    if (tri->silIndexes) {
        silIndexArrays.Free(tri->silIndexes);
        tri->silIndexes = nullptr;
    }
    auto* remap = static_cast<int*>(R_StaticAlloc(tri->numVerts * static_cast<int>(sizeof(int))));
    if (!r_useSilRemap.GetBool()) {
        for (int i = 0; i < tri->numVerts; i++) {
            remap[i] = i;
        }
    } else {
        // Buckets grow with the vertices and the key takes every bit of the position, so that
        // many vertices in a small range of whole numbers do not share a few long chains.
        int buckets = 1024;
        while (buckets < tri->numVerts && buckets < (1 << 24)) {
            buckets <<= 1;
        }
        vxHashIndex hash(buckets, tri->numVerts > 0 ? tri->numVerts : 1);
        for (int i = 0; i < tri->numVerts; i++) {
            const vxVec3& p = tri->verts[i].position;
            const int key = PositionBitsKey(p);
            remap[i] = i;
            int j = hash.First(key);
            for (; j >= 0; j = hash.Next(j)) {
                const vxVec3& q = tri->verts[j].position;
                if (q.x == p.x && q.y == p.y && q.z == p.z) {
                    break;
                }
            }
            if (j >= 0) {
                remap[i] = j;
            } else {
                hash.Add(key, i);
            }
        }
    }
    tri->silIndexes = silIndexArrays.Alloc(tri->numIndexes);
    for (int k = 0; k < tri->numIndexes; k++) {
        tri->silIndexes[k] = remap[tri->indexes[k]];
    }
    R_StaticFree(remap);
}

static void R_DefineSilEdge(int a, int b, int triangle) {
    if (a == b) {
        return;
    }
    const int key = (a + b) & (silEdgeHash.GetHashSize() - 1);
    for (int e = silEdgeHash.First(key); e >= 0; e = silEdgeHash.Next(e)) {
        silEdge_t& edge = silEdgeScratch[e];
        if (edge.vert1 == a && edge.vert2 == b) {
            duplicatedEdgeDirections++;
        } else if (edge.vert1 == b && edge.vert2 == a) {
            if (edge.plane2 == silTriangleCount) {
                edge.plane2 = triangle;
                return;
            }
            tripledEdges++;
        }
    }
    if (numSilEdgesBuilt == MAX_SIL_EDGES) {
        common->DeveloperWarning("MAX_SIL_EDGES");
        return;
    }
    silEdgeHash.Add(key, numSilEdgesBuilt);
    silEdge_t& edge = silEdgeScratch[numSilEdgesBuilt++];
    edge.plane1 = triangle;
    edge.plane2 = silTriangleCount;
    edge.vert1 = a;
    edge.vert2 = b;
}

void R_BuildSilEdges(triSurf_t* tri) {
    silEdgeHash.Clear();
    numSilEdgesBuilt = 0;
    silTriangleCount = tri->numIndexes / 3;
    duplicatedEdgeDirections = 0;
    tripledEdges = 0;
    for (int t = 0; t < silTriangleCount; t++) {
        const int* s = tri->silIndexes + t * 3;
        R_DefineSilEdge(s[0], s[1], t);
        R_DefineSilEdge(s[1], s[2], t);
        R_DefineSilEdge(s[2], s[0], t);
    }
    if (duplicatedEdgeDirections || tripledEdges) {
        common->DeveloperWarning("%i duplicated edge directions, %i tripled edges", duplicatedEdgeDirections,
                                 tripledEdges);
    }
    std::sort(silEdgeScratch, silEdgeScratch + numSilEdgesBuilt, [](const silEdge_t& a, const silEdge_t& b) {
        return a.plane1 != b.plane1 ? a.plane1 < b.plane1 : a.plane2 < b.plane2;
    });
    tri->closedHull = true;
    for (int e = 0; e < numSilEdgesBuilt; e++) {
        if (silEdgeScratch[e].plane2 == silTriangleCount) {
            tri->closedHull = false;
            break;
        }
    }
    if (tri->silEdges) {
        silEdgeArrays.Free(tri->silEdges);
    }
    tri->numSilEdges = numSilEdgesBuilt;
    tri->silEdges = silEdgeArrays.Alloc(numSilEdgesBuilt);
    if (numSilEdgesBuilt > 0) {
        memcpy(tri->silEdges, silEdgeScratch, static_cast<size_t>(numSilEdgesBuilt) * sizeof(silEdge_t));
    }
}

void R_BuildDupVerts(triSurf_t* tri) {
    vxTempBuffer remapHolder;
    vxTempBuffer pairHolder;
    auto* remap = static_cast<int*>(Alloca16(remapHolder, tri->numVerts * 4));
    for (int i = 0; i < tri->numVerts; i++) {
        remap[i] = i;
    }
    for (int k = 0; k < tri->numIndexes; k++) {
        remap[tri->indexes[k]] = tri->silIndexes[k];
    }
    auto* pairs = static_cast<int*>(Alloca16(pairHolder, tri->numVerts * 8));
    int numPairs = 0;
    for (int i = 0; i < tri->numVerts; i++) {
        if (remap[i] != i) {
            pairs[numPairs * 2] = i;
            pairs[numPairs * 2 + 1] = remap[i];
            numPairs++;
        }
    }
    if (tri->dupVerts) {
        dupVertArrays.Free(tri->dupVerts);
    }
    tri->numDupVerts = numPairs;
    tri->dupVerts = dupVertArrays.Alloc(numPairs * 2);
    if (numPairs > 0) {
        memcpy(tri->dupVerts, pairs, static_cast<size_t>(numPairs) * 8);
    }
}

// Whether the triangle uses its texture mirrored.
static bool NegativeTextureOrientation(const vxDrawVert* verts, const int* tri) {
    const vxVec2& a = verts[tri[0]].texCoord;
    const vxVec2& b = verts[tri[1]].texCoord;
    const vxVec2& c = verts[tri[2]].texCoord;
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f;
}

void R_SplitMirroredVerts(triSurf_t* tri) {
    struct mirror_t {
        byte negative;
        byte positive;
        byte pad[2];
        int32_t duplicate;
    };
    static_assert(sizeof(mirror_t) == 8, "one mirror record is 8 bytes");
    const int numVerts = tri->numVerts;
    vxTempBuffer holder;
    auto* records = static_cast<mirror_t*>(Alloca16(holder, numVerts * 8));
    memset(records, 0, static_cast<size_t>(numVerts > 0 ? numVerts : 0) * sizeof(mirror_t));
    for (int k = 0; k + 3 <= tri->numIndexes; k += 3) {
        const bool negative = NegativeTextureOrientation(tri->verts, tri->indexes + k);
        for (int c = 0; c < 3; c++) {
            mirror_t& r = records[tri->indexes[k + c]];
            (negative ? r.negative : r.positive) = 1;
        }
    }
    int total = numVerts;
    for (int i = 0; i < numVerts; i++) {
        if (records[i].negative && records[i].positive) {
            records[i].duplicate = total++;
        }
    }
    tri->numMirrorVerts = total - numVerts;
    if (tri->numMirrorVerts == 0) {
        tri->mirrorVerts = nullptr;
        return;
    }
    tri->mirrorVerts = mirrorVertArrays.Alloc(tri->numMirrorVerts);
    R_ResizeStaticTriSurfVerts(tri, total);
    int next = 0;
    for (int i = 0; i < numVerts; i++) {
        if (records[i].duplicate) {
            tri->verts[records[i].duplicate] = tri->verts[i];
            tri->mirrorVerts[next++] = i;
        }
    }
    tri->numVerts = total;
    for (int k = 0; k + 3 <= tri->numIndexes; k += 3) {
        if (!NegativeTextureOrientation(tri->verts, tri->indexes + k)) {
            continue;
        }
        for (int c = 0; c < 3; c++) {
            const int v = tri->indexes[k + c];
            if (v < numVerts && records[v].duplicate) {
                tri->indexes[k + c] = records[v].duplicate;
            }
        }
    }
}

void R_DeriveFacePlanes(triSurf_t* tri) {
    if (!tri->facePlanes) {
        R_AllocStaticTriSurfPlanes(tri, tri->numIndexes);
    }
    if (tri->facePlanes) {
        simdProcessor->DeriveTriPlanes(tri->facePlanes, tri->verts, tri->numVerts, tri->indexes, tri->numIndexes);
    }
    tri->facePlanesDerived = true;
}

void R_DeriveUnsmoothedTangents(triSurf_t* tri) {
    if (tri->tangentsDerived) {
        return;
    }
    simdProcessor->DeriveUnsmoothedTangents(tri->verts, tri->dominantTris, tri->numVerts);
    tri->tangentsDerived = true;
}

void R_DeriveTriSurfTangents(triSurf_t* tri, bool allocFacePlanes) {
    if (tri->dominantTris) {
        R_DeriveUnsmoothedTangents(tri);
        return;
    }
    if (tri->tangentsDerived) {
        return;
    }
    tr.pc[PC_TANGENT_INDEXES] += tri->numIndexes;

    vxTempBuffer holder;
    vxPlane* planes = tri->facePlanes;
    if (!planes && allocFacePlanes) {
        R_AllocStaticTriSurfPlanes(tri, tri->numIndexes);
        planes = tri->facePlanes;
    }
    if (!planes) {
        planes = static_cast<vxPlane*>(Alloca16(holder, tri->numIndexes / 3 * 16));
    }
    simdProcessor->DeriveTangents(planes, tri->verts, tri->numVerts, tri->indexes, tri->numIndexes);

    // Vertices at one position share one normal, so seams in the texture do not show as creases.
    for (int p = 0; p < tri->numDupVerts; p++) {
        const int d = tri->dupVerts[p * 2];
        const int f = tri->dupVerts[p * 2 + 1];
        tri->verts[d].normal += tri->verts[f].normal;
    }
    for (int p = 0; p < tri->numDupVerts; p++) {
        const int d = tri->dupVerts[p * 2];
        const int f = tri->dupVerts[p * 2 + 1];
        tri->verts[f].normal = tri->verts[d].normal;
    }
    simdProcessor->NormalizeTangents(tri->verts, tri->numVerts);
    tri->tangentsDerived = true;
    tri->facePlanesDerived = true;
}

// A zero vector stays zero rather than turning into a division by zero.
static vxVec3 UnitOf(const vxVec3& v) {
    const float lengthSqr = v.LengthSqr();
    return lengthSqr > 0.0f ? v * vxMath::InvSqrt(lengthSqr) : v;
}

static float LengthOf(const vxVec3& v) {
    const float lengthSqr = v.LengthSqr();
    return lengthSqr > 0.0f ? vxMath::Sqrt(lengthSqr) : 0.0f;
}

void R_DeriveTangentsKeepNormals(triSurf_t* tri) {
    struct faceTangents_t {
        vxVec3 tangents[2];
    };
    const int numTris = tri->numIndexes / 3;
    vxTempBuffer holder;
    auto* faces = static_cast<faceTangents_t*>(Alloca16(holder, numTris * static_cast<int>(sizeof(faceTangents_t))));
    for (int t = 0; t < numTris; t++) {
        const vxDrawVert& a = tri->verts[tri->indexes[t * 3]];
        const vxDrawVert& b = tri->verts[tri->indexes[t * 3 + 1]];
        const vxDrawVert& c = tri->verts[tri->indexes[t * 3 + 2]];
        const vxVec3 d0 = b.position - a.position;
        const vxVec3 d1 = c.position - a.position;
        const float d0s = b.texCoord.x - a.texCoord.x;
        const float d0t = b.texCoord.y - a.texCoord.y;
        const float d1s = c.texCoord.x - a.texCoord.x;
        const float d1t = c.texCoord.y - a.texCoord.y;
        const float area = d0s * d1t - d0t * d1s;
        if (vxMath::Fabs(area) < 1e-20f) {
            faces[t].tangents[0].Set(0.0f, 0.0f, 0.0f);
            faces[t].tangents[1].Set(0.0f, 0.0f, 0.0f);
            continue;
        }
        const float sign = area < 0.0f ? -1.0f : 1.0f;
        faces[t].tangents[0] = UnitOf((d0 * d1t - d1 * d0t) * sign);
        faces[t].tangents[1] = UnitOf((d1 * d0s - d0 * d1s) * sign);
    }
    for (int i = 0; i < tri->numVerts; i++) {
        tri->verts[i].tangents[0].Set(0.0f, 0.0f, 0.0f);
        tri->verts[i].tangents[1].Set(0.0f, 0.0f, 0.0f);
    }
    for (int t = 0; t < numTris; t++) {
        for (int c = 0; c < 3; c++) {
            vxDrawVert& v = tri->verts[tri->indexes[t * 3 + c]];
            v.tangents[0] += faces[t].tangents[0];
            v.tangents[1] += faces[t].tangents[1];
        }
    }
    for (int i = 0; i < tri->numVerts; i++) {
        vxDrawVert& v = tri->verts[i];
        for (int k = 0; k < 2; k++) {
            vxVec3 t = v.tangents[k] - v.normal * (v.tangents[k] * v.normal);
            v.tangents[k] = UnitOf(t);
        }
    }
    tri->tangentsDerived = true;
}

void R_DeriveDominantTris(triSurf_t* tri) {
    struct vertTri_t {
        int32_t vert;
        int32_t tri;
    };
    const int numIndexes = tri->numIndexes;
    auto* pairs = static_cast<vertTri_t*>(R_StaticAlloc(numIndexes * static_cast<int>(sizeof(vertTri_t))));
    for (int k = 0; k < numIndexes; k++) {
        pairs[k].vert = tri->indexes[k];
        pairs[k].tri = k / 3;
    }
    std::sort(pairs, pairs + numIndexes, [](const vertTri_t& a, const vertTri_t& b) { return a.vert < b.vert; });

    if (tri->dominantTris) {
        dominantTriArrays.Free(tri->dominantTris);
    }
    tri->dominantTris = dominantTriArrays.Alloc(tri->numVerts);
    if (tri->dominantTris) {
        memset(tri->dominantTris, 0, static_cast<size_t>(tri->numVerts) * sizeof(dominantTri_t));
    }

    float maxArea = 0.0f;
    for (int k = 0; k < numIndexes; k++) {
        const int v = pairs[k].vert;
        if (k == 0 || pairs[k - 1].vert != v) {
            maxArea = 0.0f;
        }
        const int* corners = tri->indexes + pairs[k].tri * 3;
        const int i1 = corners[0];
        const int i2 = corners[1];
        const int i3 = corners[2];
        const vxDrawVert& a = tri->verts[i1];
        const vxDrawVert& b = tri->verts[i2];
        const vxDrawVert& c = tri->verts[i3];
        const vxVec3 d0 = b.position - a.position;
        const vxVec3 d1 = c.position - a.position;
        const float d0s = b.texCoord.x - a.texCoord.x;
        const float d0t = b.texCoord.y - a.texCoord.y;
        const float d1s = c.texCoord.x - a.texCoord.x;
        const float d1t = c.texCoord.y - a.texCoord.y;

        const vxVec3 normal = d0.Cross(d1);
        const float area = LengthOf(normal);
        if (area < maxArea) {
            continue;
        }
        maxArea = area;
        dominantTri_t& dt = tri->dominantTris[v];
        if (v == i1) {
            dt.vert2 = i2;
            dt.vert3 = i3;
        } else if (v == i2) {
            dt.vert2 = i3;
            dt.vert3 = i1;
        } else {
            dt.vert2 = i1;
            dt.vert3 = i2;
        }
        dt.normalScale = 1.0f / (area > 0.001f ? area : 0.001f);
        const vxVec3 tangent = d0 * d1t - d1 * d0t;
        float tangentLength = LengthOf(tangent);
        if (tangentLength < 0.001f) {
            tangentLength = 0.001f;
        }
        const float sign = d0s * d1t - d1s * d0t > 0.0f ? 1.0f : -1.0f;
        dt.tangentScale = sign / tangentLength;
        dt.bitangentScale = sign;
    }
    R_StaticFree(pairs);
}

void R_DeriveVertexNormals(triSurf_t* tri) {
    for (int i = 0; i < tri->numVerts; i++) {
        tri->verts[i].normal.Set(0.0f, 0.0f, 0.0f);
    }
    if (!tri->facePlanes || !tri->facePlanesDerived) {
        R_DeriveFacePlanes(tri);
    }
    if (!tri->silIndexes) {
        R_BuildSilIndexes(tri);
    }
    const int numTris = tri->numIndexes / 3;
    for (int t = 0; t < numTris && tri->facePlanes; t++) {
        const vxVec3 n = tri->facePlanes[t].Normal();
        for (int c = 0; c < 3; c++) {
            tri->verts[tri->silIndexes[t * 3 + c]].normal += n;
        }
    }
    for (int k = 0; k < tri->numIndexes; k++) {
        tri->verts[tri->indexes[k]].normal = UnitOf(tri->verts[tri->silIndexes[k]].normal);
    }
}

// Moves both index lists down by one triangle over position k.
static void RemoveTriangleAt(triSurf_t* tri, int k) {
    const size_t tail = static_cast<size_t>(tri->numIndexes - k - 3) * sizeof(int32_t);
    memmove(tri->indexes + k, tri->indexes + k + 3, tail);
    memmove(tri->silIndexes + k, tri->silIndexes + k + 3, tail);
    tri->numIndexes -= 3;
}

void R_RemoveDegenerateTriangles(triSurf_t* tri) {
    if (!tri->silIndexes) {
        return;
    }
    int removed = 0;
    for (int k = 0; k + 3 <= tri->numIndexes;) {
        const int* s = tri->silIndexes + k;
        if (s[0] == s[1] || s[1] == s[2] || s[0] == s[2]) {
            RemoveTriangleAt(tri, k);
            removed++;
            continue;
        }
        k += 3;
    }
    if (removed) {
        common->Printf("removed %i degenerate triangles\n", removed);
    }
}

void R_RemoveDuplicateTriangles(triSurf_t* tri) {
    if (!tri->silIndexes) {
        return;
    }
    int removed = 0;
    for (int i = 0; i + 3 <= tri->numIndexes; i += 3) {
        for (int r = 0; r < 3; r++) {
            const int a = tri->silIndexes[i + r];
            const int b = tri->silIndexes[i + (r + 1) % 3];
            const int c = tri->silIndexes[i + (r + 2) % 3];
            for (int j = i + 3; j + 3 <= tri->numIndexes;) {
                const int* s = tri->silIndexes + j;
                if (s[0] == a && s[1] == b && s[2] == c) {
                    RemoveTriangleAt(tri, j);
                    removed++;
                    continue;
                }
                j += 3;
            }
        }
    }
    if (removed) {
        common->Printf("removed %i duplicated triangles\n", removed);
    }
}

void R_RemoveUnusedVerts(triSurf_t* tri) {
    auto* mark = static_cast<int*>(R_StaticAlloc(tri->numVerts * static_cast<int>(sizeof(int))));
    memset(mark, 0, static_cast<size_t>(tri->numVerts > 0 ? tri->numVerts : 0) * sizeof(int));
    for (int k = 0; k < tri->numIndexes; k++) {
        const int v = tri->indexes[k];
        const int s = tri->silIndexes ? tri->silIndexes[k] : 0;
        if (v < 0 || v >= tri->numVerts || s < 0 || s >= tri->numVerts) {
            R_StaticFree(mark);
            common->Error("R_RemoveUnusedVerts: bad index");
        }
        mark[v] = 1;
    }
    int used = 0;
    for (int i = 0; i < tri->numVerts; i++) {
        if (mark[i]) {
            mark[i] = ++used;
        }
    }
    if (used != tri->numVerts) {
        for (int k = 0; k < tri->numIndexes; k++) {
            tri->indexes[k] = mark[tri->indexes[k]] - 1;
            if (tri->silIndexes) {
                tri->silIndexes[k] = mark[tri->silIndexes[k]] - 1;
            }
        }
        for (int i = 0; i < tri->numVerts; i++) {
            if (mark[i]) {
                tri->verts[mark[i] - 1] = tri->verts[i];
            }
        }
        tri->numVerts = used;
    }
    R_StaticFree(mark);
}

void R_FlipTriSurf(triSurf_t* tri) {
    for (int i = 0; i < tri->numVerts; i++) {
        tri->verts[i].normal = zeroVec3 - tri->verts[i].normal;
    }
    for (int k = 0; k + 3 <= tri->numIndexes; k += 3) {
        std::swap(tri->indexes[k], tri->indexes[k + 1]);
    }
}

void R_CleanupTriSurf(triSurf_t* tri, bool deriveNormals, bool buildSilEdges, bool unsmoothedTangents) {
    R_RangeCheckIndexes(tri);
    R_BuildSilIndexes(tri);
    R_RemoveDegenerateTriangles(tri);
    if (buildSilEdges) {
        R_BuildSilEdges(tri);
    }
    R_SplitMirroredVerts(tri);
    R_BuildDupVerts(tri);
    R_BoundTriSurf(tri);
    if (unsmoothedTangents) {
        R_DeriveDominantTris(tri);
        R_DeriveUnsmoothedTangents(tri);
    } else if (!deriveNormals) {
        R_DeriveFacePlanes(tri);
        R_DeriveTangentsKeepNormals(tri);
    } else {
        R_DeriveTriSurfTangents(tri, true);
    }
}

namespace {
// The working surface of a deform build; whatever it still owns goes when the build ends,
// also when a bad index stops it.
struct deformWork_t {
    triSurf_t tri;
    deformWork_t() { memset(static_cast<void*>(&tri), 0, sizeof(tri)); }
    ~deformWork_t() {
        // Each only when set: a free of nothing would still count as a free call.
        if (tri.verts) {
            vertexArrays.Free(tri.verts);
        }
        if (tri.indexes) {
            indexArrays.Free(tri.indexes);
        }
        if (tri.silIndexes) {
            silIndexArrays.Free(tri.silIndexes);
        }
        if (tri.silEdges) {
            silEdgeArrays.Free(tri.silEdges);
        }
        if (tri.dominantTris) {
            dominantTriArrays.Free(tri.dominantTris);
        }
        if (tri.mirrorVerts) {
            mirrorVertArrays.Free(tri.mirrorVerts);
        }
        if (tri.dupVerts) {
            dupVertArrays.Free(tri.dupVerts);
        }
        if (tri.facePlanes) {
            planeArrays.Free(tri.facePlanes);
        }
    }
};
}  // namespace

deformInfo_t* R_BuildDeformInfo(int numVerts, const vxDrawVert* verts, int numIndexes, const int32_t* indexes,
                                bool unsmoothedTangents) {
    deformWork_t work;
    triSurf_t& tri = work.tri;
    tri.numVerts = numVerts;
    R_AllocStaticTriSurfVerts(&tri, numVerts);
    if (tri.verts) {
        simdProcessor->Memcpy(tri.verts, verts, numVerts * static_cast<int>(sizeof(vxDrawVert)));
    }
    tri.numIndexes = numIndexes;
    R_AllocStaticTriSurfIndexes(&tri, numIndexes);
    for (int k = 0; k < numIndexes; k++) {
        tri.indexes[k] = indexes[k];
    }
    R_RangeCheckIndexes(&tri);
    R_BuildSilIndexes(&tri);
    R_BuildSilEdges(&tri);
    R_SplitMirroredVerts(&tri);
    R_BuildDupVerts(&tri);
    if (unsmoothedTangents) {
        R_DeriveDominantTris(&tri);
    }

    auto* info = static_cast<deformInfo_t*>(R_StaticAlloc(static_cast<int>(sizeof(deformInfo_t))));
    memset(info, 0, sizeof(*info));
    info->numSourceVerts = numVerts;
    info->numOutputVerts = tri.numVerts;
    info->numIndexes = numIndexes;
    info->indexes = tri.indexes;
    info->silIndexes = tri.silIndexes;
    info->numMirrorVerts = tri.numMirrorVerts;
    info->mirrorVerts = tri.mirrorVerts;
    info->numDupVerts = tri.numDupVerts;
    info->dupVerts = tri.dupVerts;
    info->numSilEdges = tri.numSilEdges;
    info->silEdges = tri.silEdges;
    info->dominantTris = tri.dominantTris;
    // The record owns these now; the work surface keeps only its vertices and planes.
    tri.indexes = nullptr;
    tri.silIndexes = nullptr;
    tri.mirrorVerts = nullptr;
    tri.dupVerts = nullptr;
    tri.silEdges = nullptr;
    tri.dominantTris = nullptr;
    return info;
}

void R_FreeDeformInfo(deformInfo_t* info) {
    if (!info) {
        return;
    }
    if (info->indexes) {
        indexArrays.Free(info->indexes);
    }
    if (info->silIndexes) {
        silIndexArrays.Free(info->silIndexes);
    }
    if (info->silEdges) {
        silEdgeArrays.Free(info->silEdges);
    }
    if (info->dominantTris) {
        dominantTriArrays.Free(info->dominantTris);
    }
    if (info->mirrorVerts) {
        mirrorVertArrays.Free(info->mirrorVerts);
    }
    if (info->dupVerts) {
        dupVertArrays.Free(info->dupVerts);
    }
    R_StaticFree(info);
}

int R_DeformInfoMemory(const deformInfo_t* info) {
    int total = 0;
    if (info->indexes) {
        total += info->numIndexes * 4;
    }
    if (info->silIndexes) {
        total += info->numIndexes * 4;
    }
    if (info->silEdges) {
        total += info->numSilEdges * static_cast<int>(sizeof(silEdge_t));
    }
    if (info->dominantTris) {
        total += info->numSourceVerts * static_cast<int>(sizeof(dominantTri_t));
    }
    if (info->mirrorVerts) {
        total += info->numMirrorVerts * 4;
    }
    if (info->dupVerts) {
        total += info->numDupVerts * 8;
    }
    return total + static_cast<int>(sizeof(deformInfo_t));
}
