// The map compiler's prebuilt shadow volumes.
#include "renderer/shadows/ShadowOptimize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "renderer/backend/Interaction.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/Optimize.h"
#include "tools/mapcompiler/OutputFile.h"

// Builds one light's volume by flattening its optimised groups into a surface for
// R_CreateShadowVolume, whose offline path calls back into OptimizeShadowOccluders per frustum and
// then runs CleanupOptimizedShadowTris on the assembled result. The optimiser clips the caps
// against one another, welds what remains, finds the silhouette, projects it and emits caps and
// sides. Its steps pass data on through the file-level tables and counters, so they must run in
// that order and one call at a time. FindUniqueVert serves both entry points through uniqued,
// which both set up for themselves and leave null.
triSurf_t* CreateLightShadow(vxOptimizeGroup* groups, const vxRenderLightLocal* light) {
    common->Printf("----- CreateLightShadow %p -----\n", static_cast<const void*>(light));
    OptimizeGroups(groups);
    vxMapTri* list = nullptr;
    for (const vxOptimizeGroup* g = groups; g; g = g->next) {
        // Duplicates are joined, not the groups' own triangles, because the joined list is
        // released below while the groups keep theirs.
        list = AppendTriList(list, DuplicateTriList(g->tris));
    }
    if (!list) {
        return nullptr;
    }
    // The temporaries go however the volume's build ends.
    struct temporaries_t {
        triSurf_t* tri = nullptr;
        srfCullInfo_t cullInfo = {};
        ~temporaries_t() {
            if (tri) {
                R_FreeStaticTriSurf(tri);
            }
            R_ReleaseCullInfo(cullInfo);
        }
    } temporaries;
    temporaries.tri = MapTriListToTriSurface(list);
    triSurf_t* tri = temporaries.tri;
    ReleaseTriList(list);
    R_CleanupTriSurf(tri, false, true, false);

    // Seen from an entity at the origin with the identity axis.
    vxRenderEntityLocal entity;
    for (int i = 0; i < 16; i++) {
        // Multiples of 5 (0, 5, 10 and 15) are the diagonal of the 4x4 matrix.
        entity.modelMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    srfCullInfo_t& cullInfo = temporaries.cullInfo;
    R_ComputeSurfaceFacing(&entity, tri, light, cullInfo);
    R_ComputeLightCullBits(&entity, tri, light, cullInfo);
    shadowLight_t shadowLight;
    shadowLight.globalLightOrigin = light->globalLightOrigin;
    shadowLight.shadowFrustumCount = light->shadowFrustumCount;
    shadowLight.shadowFrustums = light->shadowFrustums;
    // The all-front marker stands in for an array and must not be indexed, so it goes on as null,
    // which the volume code takes as no cull bits.
    const uint8_t* cullBits = cullInfo.cullBits == LIGHT_CULL_ALL_FRONT ? nullptr : cullInfo.cullBits;
    // The exact value 1 picks the static path; 0 goes through the optimiser just as 2 and above
    // do.
    const shadowGeneration_t generation = dmapGlobals.shadowOpt == 1 ? SHADOWGEN_STATIC : SHADOWGEN_OFFLINE;
    triSurf_t* volume =
        R_CreateShadowVolume(entity.modelMatrix, tri, shadowLight, generation, cullInfo.facing, cullBits);
    if (!volume) {
        return nullptr;
    }
    dmapGlobals.shadowTriangleTotal += volume->numIndexes / 3;
    dmapGlobals.shadowVertexTotal += volume->numVerts;
    return volume;
}

namespace {

// One cap triangle, relative to the light origin.
struct shadowOptTri_t {
    // With the light at the origin, a plane through it needs no distance term: the dot product
    // with an edge normal is already the signed distance.
    vxVec3 points[3];
    vxVec3 edgeNormals[3];  // planes through the light and each edge, inside positive
    // Indexes into uniqued, meaningful after the weld in OptimizeShadowOccluders.
    int32_t uniquedIndexes[3];
    vxPlane plane;  // the light on its negative side
    // The key OptimizeOutputTris groups by. Clipped pieces inherit it, since cutting a triangle
    // leaves it in its plane.
    int32_t planeNum;
};

// A silhouette edge as indexes into uniqued. It runs from vertA to vertB in the winding order of
// the triangle it came from, and that direction later decides which way the side faces.
struct shadowSilEdge_t {
    int32_t vertA, vertB;
    shadowSilEdge_t* nextInPlane;
};

// A side quad, or a fragment of one, as indexes into uniqued: the near pair on the silhouette, the
// far pair on the projection. Side A joins nearA to farA, side B nearB to farB.
struct silQuad_t {
    int32_t nearA, nearB, farA, farB;
    silQuad_t* nextQuad;
};

// The silhouette edges lying in one plane through the light. Both lists point into the static
// pools, so clearing silPlanes frees nothing they refer to.
struct shadowSilPlane_t {
    vxVec3 normal;
    shadowSilEdge_t* edges;
    silQuad_t* fragmentedQuads;
};

shadowOptTri_t outputTris[MAX_SHADOW_TRIS];
int numOutputTris;
shadowSilEdge_t shadowSilEdges[MAX_SHADOW_SIL_EDGES];
int numSilEdges;
silQuad_t silQuads[MAX_SIL_QUADS];
int numSilQuads;
std::vector<shadowSilPlane_t> silPlanes;

// Memory from Mem_Alloc inside OptimizeShadowOccluders, but a local vector's storage inside
// CleanupOptimizedShadowTris. It has to be null between calls, because shadowOptArrays_t frees
// whatever it finds here.
vxVec3* uniqued;
int numUniqued;
int maxUniqued;
// Index of the first projected vertex: the far partner of near vertex k is k + firstProjected.
int firstProjected;
shadowOptResult_t ret;
int maxRetIndexes;
int overlapCount;

// Levels of 6 and more act as 4, so the optimisation of the sides is left to exactly 5. Above 1
// the visible caps are re-optimised, 2 also keeps partly hidden caps whole, and from 4 the sides
// are fragmented plane by plane.
int ShadowOptLevel() { return dmapGlobals.shadowOpt >= 6 ? 4 : dmapGlobals.shadowOpt; }

// Released however the scope ends: a drop error may end the compile halfway.
struct groupHolder_t {
    vxOptimizeGroup* list = nullptr;
    ~groupHolder_t() { ReleaseOptimizeGroupList(list); }
};

// Takes the first stored point within 0.1 on each axis, or else appends. The result depends on
// order: with 0 stored, 0.08 returns that entry, while 0.16 is too far from it and gets its own.
int FindUniqueVert(const vxVec3& v) {
    for (int k = 0; k < numUniqued; k++) {
        const vxVec3& u = uniqued[k];
        if (std::fabs(u.x - v.x) < 0.1f && std::fabs(u.y - v.y) < 0.1f && std::fabs(u.z - v.z) < 0.1f) {
            return k;
        }
    }
    if (numUniqued == maxUniqued) {
        common->Error("FindUniqueVert: numUniqued == maxUniqued");
    }
    uniqued[numUniqued] = v;
    return numUniqued++;
}

vxVec3 Unit(const vxVec3& v) {
    vxVec3 n = v;
    n.Normalize();
    return n;
}

// Normal k is the cross product of corner k + 1 with corner k. It depends on the winding set up in
// ClipOccluders and has to be rebuilt whenever the corners change.
void SetEdgeNormals(shadowOptTri_t& t) {
    for (int k = 0; k < 3; k++) {
        t.edgeNormals[k] = Unit(t.points[(k + 1) % 3].Cross(t.points[k]));
    }
}

void AppendOutputTri(const shadowOptTri_t& t) {
    if (numOutputTris == MAX_SHADOW_TRIS) {
        common->Error("numOutputTris == MAX_SHADOW_TRIS");
    }
    outputTris[numOutputTris++] = t;
}

void ClipTriangleByOccluders(const shadowOptTri_t& c, int first, int skip, int end, const shadowOptTri_t* tris);

// The winding's fan as copies of the triangle, each clipped on from the next occluder.
void RecurseWindingFan(const vxWinding& w, const shadowOptTri_t& c, int first, int skip, int end,
                       const shadowOptTri_t* tris) {
    // A winding of n points gives n - 2 pieces: five points give (0,1,2), (0,2,3) and (0,3,4). The
    // copy keeps the plane and planeNum, while the edge normals must follow the new corners.
    for (int k = 2; k < w.GetNumPoints(); k++) {
        shadowOptTri_t piece = c;
        piece.points[0] = WindingPoint(w, 0);
        piece.points[1] = WindingPoint(w, k - 1);
        piece.points[2] = WindingPoint(w, k);
        SetEdgeNormals(piece);
        ClipTriangleByOccluders(piece, first, skip, end, tris);
    }
}

// Whether o can hide any part of c: each triangle reaches into the other's light pyramid, and
// some of c lies behind o.
bool MayOverlap(const shadowOptTri_t& c, const shadowOptTri_t& o) {
    // Six separating tests, three planes of either triangle. If no corner of one gets more than
    // 0.1 inside an edge plane of the other, their light pyramids do not overlap. Passing them is
    // not proof of overlap; the real clipping settles that.
    for (int k = 0; k < 3; k++) {
        bool reached = false;
        for (int j = 0; j < 3 && !reached; j++) {
            reached = o.edgeNormals[k] * c.points[j] > 0.1f;
        }
        if (!reached) {
            return false;
        }
        reached = false;
        for (int j = 0; j < 3 && !reached; j++) {
            reached = c.edgeNormals[k] * o.points[j] > 0.1f;
        }
        if (!reached) {
            return false;
        }
    }
    for (int j = 0; j < 3; j++) {
        if (o.plane.Distance(c.points[j]) > 0.0f) {
            return true;
        }
    }
    return false;
}

// Tests c against occluders first to end - 1. The first that may overlap splits c, the visible
// parts recurse from the following occluder, and this call returns. Earlier occluders need no
// second look, since c already got past them. A triangle that gets past the whole list is output.
void ClipTriangleByOccluders(const shadowOptTri_t& c, int first, int skip, int end, const shadowOptTri_t* tris) {
    for (int i = first; i < end; i++) {
        // A triangle must not be clipped by itself.
        if (i == skip) {
            continue;
        }
        const shadowOptTri_t& o = tris[i];
        if (!MayOverlap(c, o)) {
            continue;
        }
        vxWinding w(3);
        for (const vxVec3& p : c.points) {
            w.AddPoint(p);
        }
        vxWinding* front;
        vxWinding* back;
        w.Split(o.plane, 0.1f, &front, &back);
        // Between the light and o: not hidden by it.
        if (back) {
            RecurseWindingFan(*back, c, i + 1, skip, end, tris);
            delete back;
        }
        for (int k = 0; k < 3 && front; k++) {
            vxWinding* inside;
            vxWinding* outside;
            // What falls outside edge k is visible and goes on, and only the inside part meets the
            // next edge. The visible pieces therefore do not overlap one another, and what is left
            // after three edges lies within o's pyramid.
            front->Split(vxPlane(o.edgeNormals[k], 0.0f), 0.1f, &inside, &outside);
            delete front;
            front = inside;
            if (outside) {
                RecurseWindingFan(*outside, c, i + 1, skip, end, tris);
                delete outside;
            }
        }
        delete front;  // hidden by o
        // Counts occluders that split c, including those met by recursive pieces, so ClipOccluders
        // can tell an untouched triangle from a cut one.
        overlapCount++;
        return;
    }
    AppendOutputTri(c);
}

// Loads the caps relative to the light, then clips each by the others. The whole array must be
// complete before the second loop, because any triangle may hide any other.
void ClipOccluders(const vxVec4* verts, const int32_t* indexes, int numIndexes, const vxVec3& light) {
    const int n = numIndexes / 3;
    // On the heap: a large light's caps would overflow the stack.
    std::vector<shadowOptTri_t> tris(static_cast<size_t>(n));
    common->Printf("ClipOccluders: %i triangles\n", n);
    for (int t = 0; t < n; t++) {
        shadowOptTri_t& tri = tris[static_cast<size_t>(t)];
        for (int k = 0; k < 3; k++) {
            // Reading corners 2, 1, 0 undoes the reversed winding of the caps; triangle 1 reads
            // indexes 5, 4, 3. The plane and edge normals get their documented signs from this
            // order.
            const vxVec4& v = verts[indexes[3 * t + 2 - k]];
            tri.points[k] = vxVec3(v.x, v.y, v.z) - light;
        }
        const vxVec3 normal = Unit((tri.points[2] - tri.points[0]).Cross(tri.points[1] - tri.points[0]));
        tri.plane.SetNormal(normal);
        tri.plane.FitThroughPoint(tri.points[0]);
        tri.planeNum = FindOrAddMapPlane(tri.plane);
        SetEdgeNormals(tri);
        tri.uniquedIndexes[0] = tri.uniquedIndexes[1] = tri.uniquedIndexes[2] = 0;
    }
    int invisible = 0, visible = 0, fragmented = 0;
    for (int t = 0; t < n; t++) {
        overlapCount = 0;
        const int before = numOutputTris;
        ClipTriangleByOccluders(tris[static_cast<size_t>(t)], 0, t, n, tris.data());
        if (numOutputTris == before) {
            invisible++;
        } else if (overlapCount == 0) {
            visible++;
            numOutputTris = before;
            AppendOutputTri(tris[static_cast<size_t>(t)]);
        } else {
            fragmented++;
            // Level 2 gives up the fragments for the whole triangle. With before at 10 and five
            // fragments the count is 15; it drops back to 10 and one append makes it 11.
            if (ShadowOptLevel() == 2) {
                numOutputTris = before;
                AppendOutputTri(tris[static_cast<size_t>(t)]);
            }
        }
    }
    common->Printf("%i triangles completely invisible\n", invisible);
    common->Printf("%i triangles completely visible\n", visible);
    common->Printf("%i triangles fragmented\n", fragmented);
    common->Printf("%i shadowing fragments before optimization\n", numOutputTris);
}

// The visible triangles re-optimised plane by plane.
void OptimizeOutputTris() {
    groupHolder_t holder;
    // A reference to the holder's own list head, so groups pushed here are released even when an
    // error ends the loop.
    vxOptimizeGroup*& groups = holder.list;
    for (int i = 0; i < numOutputTris; i++) {
        const shadowOptTri_t& t = outputTris[i];
        vxOptimizeGroup* g = groups;
        while (g && g->planeNum != t.planeNum) {
            g = g->next;
        }
        if (!g) {
            g = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
            g->planeNum = t.planeNum;
            g->next = groups;
            groups = g;
        }
        vxMapTri* mt = NewMapTri();
        for (int k = 0; k < 3; k++) {
            mt->verts[k].position = t.points[k];
        }
        mt->next = g->tris;
        g->tris = mt;
    }
    OptimizeGroups(groups);
    // The triangles now live in the groups, so the table can be refilled from its start. The bound
    // is tested again, as nothing here limits how many triangles the optimised lists hold.
    numOutputTris = 0;
    for (const vxOptimizeGroup* g = groups; g; g = g->next) {
        for (const vxMapTri* mt = g->tris; mt; mt = mt->next) {
            if (numOutputTris == MAX_SHADOW_TRIS) {
                common->Error("numOutputTris == MAX_SHADOW_TRIS");
            }
            shadowOptTri_t& t = outputTris[numOutputTris++];
            for (int k = 0; k < 3; k++) {
                // Just the positions are renewed. The normals, plane and planeNum in this slot are
                // left over from clipping and must not be read from here on.
                t.points[k] = mt->verts[k].position;
            }
        }
    }
}

// Edges of the visible triangles used once: 64-bit keys of the smaller and larger number and
// the direction, sorted, so an edge used both ways cancels.
void CreateShadowSilEdges() {
    std::vector<uint64_t> keys;
    keys.reserve(static_cast<size_t>(numOutputTris) * 3 + 1);
    for (int i = 0; i < numOutputTris; i++) {
        const int32_t* v = outputTris[i].uniquedIndexes;
        // Welding can collapse a thin triangle. It has no area, so its edges must not reach the
        // silhouette.
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
            continue;
        }
        for (int k = 0; k < 3; k++) {
            const uint64_t a = static_cast<uint64_t>(v[k]);
            const uint64_t b = static_cast<uint64_t>(v[(k + 1) % 3]);
            // The low bit holds the direction: 3 to 7 gives 3<<33 | 7<<1 | 1, and 7 to 3 the same
            // without the final 1. Opposite uses thus sort next to each other and differ in that
            // bit alone.
            keys.push_back(a < b ? (a << 33 | b << 1 | 1) : (b << 33 | a << 1));
        }
    }
    std::sort(keys.begin(), keys.end());
    // An end marker lets the loop compare every real key with a successor. Vertex numbers stay
    // below 2^31, so no real key can cancel against it.
    keys.push_back(~static_cast<uint64_t>(0));
    numSilEdges = 0;
    for (size_t i = 0; i + 1 < keys.size(); i++) {
        // A cancelling pair uses up both keys. Two uses one way and one back leave a single edge:
        // the first key equals its neighbour and is kept, the other two cancel.
        if ((keys[i] ^ keys[i + 1]) == 1) {
            i++;
            continue;
        }
        if (numSilEdges == MAX_SHADOW_SIL_EDGES) {
            common->Error("numSilEdges == MAX_SIL_EDGES");
        }
        const int32_t smaller = static_cast<int32_t>(keys[i] >> 33);
        const int32_t larger = static_cast<int32_t>((keys[i] >> 1) & 0xffffffffu);
        shadowSilEdge_t& e = shadowSilEdges[numSilEdges++];
        e.vertA = (keys[i] & 1) ? smaller : larger;
        e.vertB = (keys[i] & 1) ? larger : smaller;
        e.nextInPlane = nullptr;
    }
}

// Appends a projected copy of each unique vertex, in the same order and without welding, since the
// far partner is found by offset. The points are light-relative, so the light is added before the
// matrix and taken off again afterwards.
void ProjectUniqued(const vxVec3& light, const vxPlane& farPlane) {
    float m[4][4];
    R_ShadowProjectionMatrix(light, farPlane, m);
    firstProjected = numUniqued;
    // Doubling must fit, so at most half of maxUniqued may be near vertices.
    if (numUniqued * 2 > maxUniqued) {
        common->Error("ProjectUniqued: numUniqued * 2 > maxUniqued");
    }
    for (int k = 0; k < firstProjected; k++) {
        const vxVec3 p = uniqued[k] + light;
        float q[4];
        for (int r = 0; r < 4; r++) {
            q[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
        }
        uniqued[k + firstProjected] = vxVec3(q[0] / q[3], q[1] / q[3], q[2] / q[3]) - light;
    }
    numUniqued *= 2;
}

// Puts edges whose ends both lie within 0.1 of an existing plane into that plane's list. The
// absolute value lets edges of opposite direction share a plane, which is what allows their
// fragments to cancel later.
void GroupSilEdgesByPlane() {
    silPlanes.clear();
    silPlanes.reserve(static_cast<size_t>(numSilEdges));
    for (int i = 0; i < numSilEdges; i++) {
        shadowSilEdge_t& e = shadowSilEdges[i];
        if (e.vertA == e.vertB) {
            continue;
        }
        const vxVec3& a = uniqued[e.vertA];
        const vxVec3& b = uniqued[e.vertB];
        shadowSilPlane_t* plane = nullptr;
        for (shadowSilPlane_t& p : silPlanes) {
            if (std::fabs(p.normal * a) < 0.1f && std::fabs(p.normal * b) < 0.1f) {
                plane = &p;
                break;
            }
        }
        if (plane) {
            e.nextInPlane = plane->edges;
            plane->edges = &e;
            continue;
        }
        e.nextInPlane = nullptr;
        silPlanes.push_back({Unit(b.Cross(a)), &e, nullptr});
    }
}

// Copies the fragment into the static pool and links it to its plane, so the caller's quad may be
// a temporary.
void StoreSilQuad(const silQuad_t& q, shadowSilPlane_t& plane) {
    if (numSilQuads == MAX_SIL_QUADS) {
        common->Error("numSilQuads == MAX_SIL_QUADS");
    }
    silQuad_t& stored = silQuads[numSilQuads++];
    stored = q;
    stored.nextQuad = plane.fragmentedQuads;
    plane.fragmentedQuads = &stored;
}

vxVec3 Lerp(int a, int b, float f) { return uniqued[a] * (1.0f - f) + uniqued[b] * f; }

// The quad cut wherever another silhouette edge of the plane ends or runs across it.
void FragmentSilQuad(silQuad_t q, shadowSilPlane_t& plane, shadowSilEdge_t* edges, const shadowSilEdge_t* skip) {
    // A cut that welded onto a corner leaves a quad without width, which is dropped.
    if (q.nearA == q.nearB) {
        return;
    }
    for (shadowSilEdge_t* e = edges; e; e = e->nextInPlane) {
        if (e == skip || e->vertA == e->vertB) {
            continue;
        }
        const int32_t ends[2] = {e->vertA, e->vertB};
        for (int x = 0; x < 2; x++) {
            // m lies in the silhouette plane, perpendicular to the ray from the light through this
            // end of e. An end at the light itself gives no direction and is skipped.
            vxVec3 m = uniqued[ends[x]].Cross(plane.normal);
            m.Normalize();
            if (m.Length() < 0.9f) {
                continue;
            }
            // Turned so that e's other end is on the negative side: whatever is in front of m lies
            // beyond e.
            if (m * uniqued[ends[1 - x]] > 0.0f) {
                m = -m;
            }
            const float dNearA = m * uniqued[q.nearA], dFarA = m * uniqued[q.farA];
            const float dNearB = m * uniqued[q.nearB], dFarB = m * uniqued[q.farB];
            const bool aFront = dNearA > 0.1f && dFarA > 0.1f && dNearB < -0.1f && dFarB < -0.1f;
            const bool bFront = dNearA < -0.1f && dFarA < -0.1f && dNearB > 0.1f && dFarB > 0.1f;
            if (!aFront && !bFront) {
                continue;
            }
            // Distances of 3 at far A and -1 at far B give 0.75, three quarters of the way from A
            // to B. The 0.1 margins above keep the divisor away from zero.
            const float f = dFarA / (dFarA - dFarB);
            if (f <= 0.0001f || f >= 0.9999f) {
                common->Error("Bad silQuad fraction");
            }
            const int32_t cutNear = FindUniqueVert(Lerp(q.nearA, q.nearB, f));
            const int32_t cutFar = FindUniqueVert(Lerp(q.farA, q.farB, f));
            const silQuad_t halfA = {q.nearA, cutNear, q.farA, cutFar, nullptr};
            const silQuad_t halfB = {cutNear, q.nearB, cutFar, q.farB, nullptr};
            // The half beyond e needs no more tests against e and recurses with the edges after
            // it. The other half stays in q for e's second end and its line.
            FragmentSilQuad(aFront ? halfA : halfB, plane, e->nextInPlane, skip);
            q = aFront ? halfB : halfA;
        }
        // Where e's line runs across the quad's sides.
        const vxVec3& a = uniqued[e->vertA];
        const vxVec3& b = uniqued[e->vertB];
        const vxVec3 m2 = Unit((b - a).Cross(plane.normal));
        const float base = m2 * b;
        const float p = m2 * uniqued[q.nearA] - base;
        const float r = m2 * uniqued[q.farA] - base;
        if ((p >= 0.1f || r >= 0.1f) && (p <= -0.1f || r <= -0.1f)) {
            // nearA 2 in front of e's line and farA 6 behind it give t = 0.25, measured from the
            // near corner.
            const float t = p / (m2 * uniqued[q.nearA] - m2 * uniqued[q.farA]);
            const int32_t cutA = FindUniqueVert(Lerp(q.nearA, q.farA, t));
            const float nearB = m2 * uniqued[q.nearB];
            const float u = (nearB - base) / (nearB - m2 * uniqued[q.farB]);
            if (u >= 0.0f && u <= 1.0f) {
                const int32_t cutB = FindUniqueVert(Lerp(q.nearB, q.farB, u));
                FragmentSilQuad({cutA, cutB, q.farA, q.farB, nullptr}, plane, e->nextInPlane, skip);
                // The far part goes on by recursion, and the near part stays in q for the
                // remaining edges.
                q = {q.nearA, q.nearB, cutA, cutB, nullptr};
            }
        }
    }
    StoreSilQuad(q, plane);
}

// Runs after ProjectUniqued, because the far corners are found by adding firstProjected. Each
// edge's quad is cut by the other edges of its plane, with the edge itself passed as the one to
// skip.
void FragmentSilQuads() {
    numSilQuads = 0;
    for (shadowSilPlane_t& plane : silPlanes) {
        for (shadowSilEdge_t* e = plane.edges; e; e = e->nextInPlane) {
            if (e->vertA == e->vertB) {
                common->Error("FragmentSilQuads: degenerate edge");
            }
            FragmentSilQuad({e->vertA, e->vertB, e->vertA + firstProjected, e->vertB + firstProjected, nullptr}, plane,
                            plane.edges, e);
        }
    }
}

void AppendRetIndex(int32_t index) {
    if (ret.indexCount == maxRetIndexes) {
        common->Error("maxRetIndexes exceeded");
    }
    ret.optIndexes[ret.indexCount++] = index;
}

vxMapTri* PositionTri(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    vxMapTri* t = NewMapTri();
    t->verts[0].position = a;
    t->verts[1].position = b;
    t->verts[2].position = c;
    return t;
}

// Each plane's fragments as triangles, opposite pairs cancelled, facing sorted into two groups.
void EmitSilQuadFragments() {
    for (shadowSilPlane_t& plane : silPlanes) {
        groupHolder_t holders[2];
        vxOptimizeGroup* groups[2];
        for (int g = 0; g < 2; g++) {
            groups[g] = holders[g].list = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
            groups[g]->planeNum =
                FindOrAddMapPlane(g == 0 ? vxPlane(plane.normal, 0.0f) : -vxPlane(plane.normal, 0.0f));
        }
        for (const silQuad_t* f = plane.fragmentedQuads; f; f = f->nextQuad) {
            bool cancelled = false;
            for (const silQuad_t* o = plane.fragmentedQuads; o && !cancelled; o = o->nextQuad) {
                // Swapped near corners mean the same fragment seen from the other side. The test
                // is symmetric, so both partners are dropped.
                cancelled = o != f && o->nearA == f->nearB && o->nearB == f->nearA;
            }
            if (cancelled) {
                continue;
            }
            // Together the two triangles read (a, b, c, d, a, c), the layout RemoveOppositeQuads
            // looks for, so first must stay ahead of second in the list.
            vxMapTri* first = PositionTri(uniqued[f->nearA], uniqued[f->nearB], uniqued[f->farB]);
            vxMapTri* second = PositionTri(uniqued[f->farA], uniqued[f->nearA], uniqued[f->farB]);
            const vxVec3& r = first->verts[0].position;
            const vxVec3& s = first->verts[1].position;
            const vxVec3& t = first->verts[2].position;
            vxOptimizeGroup* g = plane.normal * (t - r).Cross(s - r) > 0.0f ? groups[0] : groups[1];
            second->next = g->tris;
            first->next = second;
            g->tris = first;
        }
        for (vxOptimizeGroup* g : groups) {
            if (g->tris && ShadowOptLevel() == 5) {
                OptimizeGroups(g);
            }
            for (const vxMapTri* t = g->tris; t; t = t->next) {
                for (const vxDrawVert& v : t->verts) {
                    // Positions are turned back into indexes here, and optimised sides may add new
                    // vertices.
                    AppendRetIndex(FindUniqueVert(v.position));
                }
            }
        }
    }
    silPlanes.clear();
}

}  // namespace

namespace {

// The call's arrays: the unique list always released, the result's only when the call did not
// finish (a drop error).
struct shadowOptArrays_t {
    bool finished = false;
    ~shadowOptArrays_t() {
        Mem_Free(uniqued);
        uniqued = nullptr;
        if (!finished) {
            Mem_Free(ret.optVerts);
            Mem_Free(ret.optIndexes);
            ret.optVerts = nullptr;
            ret.optIndexes = nullptr;
        }
    }
};

}  // namespace

shadowOptResult_t OptimizeShadowOccluders(const vxVec4* verts, const int32_t* indexes, int numIndexes,
                                          const vxPlane& farPlane, const vxVec3& lightOrigin) {
    // Must come before arrays: if an error ends the call early, its destructor frees the pointers
    // in ret, which would otherwise still be those handed to the previous caller.
    memset(&ret, 0, sizeof(ret));
    shadowOptArrays_t arrays;
    numOutputTris = 0;
    numSilEdges = 0;
    numSilQuads = 0;
    ClipOccluders(verts, indexes, numIndexes, lightOrigin);
    if (ShadowOptLevel() > 1) {
        OptimizeOutputTris();
    }
    maxUniqued = MAX_UNIQUED_SHADOW_VERTS;
    uniqued = static_cast<vxVec3*>(Mem_Alloc(maxUniqued * static_cast<int>(sizeof(vxVec3))));
    numUniqued = 0;
    for (int i = 0; i < numOutputTris; i++) {
        for (int k = 0; k < 3; k++) {
            outputTris[i].uniquedIndexes[k] = FindUniqueVert(outputTris[i].points[k]);
        }
    }
    CreateShadowSilEdges();
    ProjectUniqued(lightOrigin, farPlane);
    int sideBound = 6 * numSilEdges;
    if (ShadowOptLevel() >= 4) {
        GroupSilEdgesByPlane();
        FragmentSilQuads();
        // A fragment needs 6 indexes; twice that leaves room for sides that OptimizeGroups
        // rebuilds at level 5.
        sideBound = 12 * numSilQuads;
    }
    const int f = firstProjected;
    ret.frontCapIndexCount = ret.rearCapIndexCount = 3 * numOutputTris;
    maxRetIndexes = 6 * numOutputTris + sideBound;
    ret.optIndexes = static_cast<int32_t*>(Mem_Alloc((maxRetIndexes > 0 ? maxRetIndexes : 1) * 4));
    for (int i = 0; i < numOutputTris; i++) {
        const int32_t* v = outputTris[i].uniquedIndexes;
        int32_t* front = ret.optIndexes + 3 * i;
        int32_t* rear = ret.optIndexes + 3 * numOutputTris + 3 * i;
        // With corners 4, 5, 6 and f at 40, the front cap is 6, 5, 4, back in the input's winding,
        // and the rear cap is 44, 45, 46, facing the other way.
        front[0] = v[2];
        front[1] = v[1];
        front[2] = v[0];
        rear[0] = v[0] + f;
        rear[1] = v[1] + f;
        rear[2] = v[2] + f;
    }
    ret.indexCount = 6 * numOutputTris;
    if (ShadowOptLevel() >= 4) {
        EmitSilQuadFragments();
    } else {
        for (int i = 0; i < numSilEdges; i++) {
            const int32_t a = shadowSilEdges[i].vertA;
            const int32_t b = shadowSilEdges[i].vertB;
            // For a = 3, b = 7 and f = 40 this is 3, 7, 47, 43, 3, 47.
            const int32_t quad[6] = {a, b, b + f, a + f, a, b + f};
            for (int32_t index : quad) {
                AppendRetIndex(index);
            }
        }
    }
    // Read this late because EmitSilQuadFragments may have appended vertices.
    ret.optVertCount = numUniqued;
    ret.optVerts =
        static_cast<vxVec3*>(Mem_Alloc((numUniqued > 0 ? numUniqued : 1) * static_cast<int>(sizeof(vxVec3))));
    for (int k = 0; k < numUniqued; k++) {
        ret.optVerts[k] = uniqued[k] + lightOrigin;
    }
    ret.silIndexCount = ret.indexCount - ret.frontCapIndexCount - ret.rearCapIndexCount;
    // From here the caller owns both arrays; setting this earlier would leak them on an error.
    arrays.finished = true;
    return ret;
}

namespace {

// Removes count indexes at position at.
void RemoveIndexes(triSurf_t* tri, int at, int count) {
    memmove(tri->indexes + at, tri->indexes + at + count,
            static_cast<size_t>(tri->numIndexes - at - count) * sizeof(tri->indexes[0]));
    tri->numIndexes -= count;
}

// Side quads read (a, b, c, d, a, c); the quad over the same edge the other way reads
// (b, a, ?, c, ?, d). Both go.
void RemoveOppositeQuads(triSurf_t* tri) {
    // Quads are read in steps of six from the sides at the start of the list. After a removal q
    // stays put, because the next quad has moved into its place.
    for (int q = 0; q + 6 <= tri->noCaps;) {
        const int32_t* a = tri->indexes + q;
        int partner = -1;
        for (int p = q + 6; p + 6 <= tri->noCaps && partner < 0; p += 6) {
            const int32_t* b = tri->indexes + p;
            if (b[0] == a[1] && b[1] == a[0] && b[3] == a[2] && b[5] == a[3]) {
                partner = p;
            }
        }
        if (partner < 0) {
            q += 6;
            continue;
        }
        // The partner lies behind q, so it goes first; removing q first would shift it by 6.
        RemoveIndexes(tri, partner, 6);
        RemoveIndexes(tri, q, 6);
        tri->noCaps -= 12;
        // noFrontCaps counts the sides too, so both ends move by the 12 indexes.
        tri->noFrontCaps -= 12;
    }
}

// Drops triangles with a repeated index. One at 12 with noCaps 12 and noFrontCaps 18 is a rear
// cap, so just noFrontCaps falls, to 15. A removal can leave half a quad, so this has to follow
// RemoveOppositeQuads.
void RemoveDegenerateShadowTris(triSurf_t* tri) {
    int removed = 0;
    for (int i = 0; i + 3 <= tri->numIndexes;) {
        const int32_t* t = tri->indexes + i;
        if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) {
            i += 3;
            continue;
        }
        if (i < tri->noCaps) {
            tri->noCaps -= 3;
        }
        if (i < tri->noFrontCaps) {
            tri->noFrontCaps -= 3;
        }
        RemoveIndexes(tri, i, 3);
        removed++;
    }
    if (removed) {
        common->Printf("removed %i degenerate triangles from shadow\n", removed);
    }
}

}  // namespace

void CleanupOptimizedShadowTris(triSurf_t* tri) {
    // On the heap: the volume may be large.
    std::vector<vxVec3> list(static_cast<size_t>(tri->numVerts > 0 ? tri->numVerts : 1));
    std::vector<int32_t> remap(static_cast<size_t>(tri->numVerts > 0 ? tri->numVerts : 1));
    uniqued = list.data();
    // One slot per input vertex is enough, as welding never adds more entries than it is given
    // points.
    maxUniqued = tri->numVerts;
    numUniqued = 0;
    for (int i = 0; i < tri->numIndexes; i++) {
        if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
            // Cleared before the error because the vector behind it goes away with this scope. The
            // check itself protects the remap lookup below.
            uniqued = nullptr;
            common->Error("CleanupOptimizedShadowTris: index out of range");
        }
    }
    for (int k = 0; k < tri->numVerts; k++) {
        const vxVec4& v = tri->shadowVerts[k];
        remap[static_cast<size_t>(k)] = FindUniqueVert(vxVec3(v.x, v.y, v.z));
    }
    tri->numVerts = numUniqued;
    for (int k = 0; k < numUniqued; k++) {
        tri->shadowVerts[k].Set(uniqued[k].x, uniqued[k].y, uniqued[k].z, 1.0f);
    }
    for (int i = 0; i < tri->numIndexes; i++) {
        tri->indexes[i] = remap[static_cast<size_t>(tri->indexes[i])];
    }
    uniqued = nullptr;
    // Frustums bring their own vertices, so quads on a shared edge have matching indexes only
    // after the weld above.
    RemoveOppositeQuads(tri);
    RemoveDegenerateShadowTris(tri);
}
