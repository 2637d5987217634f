// Shadow volume construction into reused module tables, then copied into a new surface.
// One volume is built at a time, on the front-end thread.
#include "renderer/shadows/ShadowVolume.h"

#include <cmath>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/ShadowOptimize.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

// Turns the triangles of a surface that face away from a light into a closed shadow volume.
// R_CreateShadowVolume either builds the infinite form directly or, per light frustum from
// R_BuildShadowFrustums, classifies vertices, clips the caps, adds sides and projects onto the far
// plane. Frustums append to the shared tables, which are reset once per volume, and
// AssembleFrustumVolume regroups their ranges into the final surface. Outside the optimiser, table
// vertices come in pairs, the near point and then its projection, so index + 1 is the far partner.
// An overflow at any step discards the whole volume.
const int MAX_CLIP_POLYGON_POINTS = 20;
const int PC_CREATE_SHADOW_VOLUMES = 7;
// Bits 6 to 11 of a vertex's frustum bits, one per plane, set when the vertex is not behind it.
// With all six set the vertex counts as inside. Bits 0 to 5 say that it is near or behind the same
// planes.
const int INSIDE_BITS = 0xfc0;

// Offsets into shadowIndexTable for one frustum. The three parts follow each other without gaps,
// so each ends where the next starts.
struct frustumIndexRange {
    int frontCapFirst;
    int rearCapFirst;
    int silFirst;
    int rangeEnd;
};

struct clipPolygon {
    int numVerts;
    vxVec3 verts[MAX_CLIP_POLYGON_POINTS];
    // Flag k belongs to the edge from vertex k to the next one, and is nonzero when that edge was
    // made by, or lies along, a clipping plane.
    int edgeFlags[MAX_CLIP_POLYGON_POINTS];
};

alignas(16) vxVec4 shadowVertTable[MAX_SHADOW_TABLE];
int32_t shadowIndexTable[MAX_SHADOW_TABLE];
int shadowVertCount;
int shadowIndexCount;
// Once set, the tables hold an incomplete volume, and R_CreateShadowVolume returns null.
bool shadowOverflow;
// Pairs of near slots, collected for the current frustum and turned into sides when makeEdgePlanes
// asks for it.
int frustumEdges[MAX_FRUSTUM_EDGES][2];
int frustumEdgeCount;
frustumIndexRange frustumRanges[MAX_SHADOW_FRUSTUMS];
int frustumRangeCount;

// Per-call state of one volume.
struct volumeBuild_t {
    const triSurf_t* tri;
    int numTris;
    // Nonzero for a triangle that faces the light and so casts nothing.
    const uint8_t* facing;
    // Near slot of each source vertex in the table, or -1. Reset for every frustum, which writes
    // its own copies.
    int32_t* remap;
    // One entry more than there are triangles: silhouette edges with no second triangle refer to
    // entry numTris.
    uint8_t* castsShadow;
    uint16_t* pointFrustumBits;
    bool useOptimizer;  // offline volumes: each frustum's caps through the shadow optimiser
};

// Writes without reserving: the caller checks the room and advances shadowVertCount.
void WriteShadowVert(int slot, const vxVec3& p) { shadowVertTable[slot].Set(p.x, p.y, p.z, 1.0f); }

// A weighted sum of the position, so (1, 2, 3) gives 1 + 254 + 3069 = 3324 whichever slot holds
// it.
float EdgeKey(int vert) {
    const vxVec4& v = shadowVertTable[vert];
    return v.x + 127.0f * v.y + 1023.0f * v.z;
}

// Side quad of even vertices i and j with their far partners; the diagonal depends only on the
// positions so that neighbouring volumes split a shared edge alike.
void AddQuad(int i, int j, bool mirrored) {
    // The caller has made sure of six free indexes. The diagonal joins the near point with the
    // larger key to the far point of the other, so swapping i and j keeps it. mirrored reverses
    // the winding but not the diagonal.
    int32_t* out = shadowIndexTable + shadowIndexCount;
    const bool iFirst = EdgeKey(i) < EdgeKey(j);
    if (!mirrored) {
        if (iFirst) {
            out[0] = i, out[1] = j, out[2] = i + 1, out[3] = j, out[4] = j + 1, out[5] = i + 1;
        } else {
            out[0] = i, out[1] = j, out[2] = j + 1, out[3] = i, out[4] = j + 1, out[5] = i + 1;
        }
    } else {
        if (iFirst) {
            out[0] = i, out[1] = i + 1, out[2] = j, out[3] = j, out[4] = i + 1, out[5] = j + 1;
        } else {
            out[0] = i, out[1] = j + 1, out[2] = j, out[3] = i, out[4] = i + 1, out[5] = j + 1;
        }
    }
    shadowIndexCount += 6;
}

// Fills pointFrustumBits and clears remap. Planes that the surface's bounds clear entirely are
// settled for all vertices at once, and just the remaining planes are measured vertex by vertex.
void CullPointsToShadowFrustum(const volumeBuild_t& b, const vxPlane planes[6]) {
    const triSurf_t* tri = b.tri;
    for (int i = 0; i < tri->numVerts; i++) {
        b.remap[i] = -1;
    }
    int mask = 0;
    for (int i = 0; i < 6; i++) {
        if (tri->bounds.PlaneDistance(planes[i]) >= SHADOW_CLIP_EPSILON) {
            mask |= 1 << (6 + i);
        }
    }
    for (int v = 0; v < tri->numVerts; v++) {
        b.pointFrustumBits[v] = static_cast<uint16_t>(mask);
    }
    if (mask == INSIDE_BITS) {
        return;
    }
    for (int i = 0; i < 6; i++) {
        if (mask & (1 << (6 + i))) {
            continue;
        }
        const vxPlane& plane = planes[i];
        const uint16_t near = static_cast<uint16_t>(1 << i);
        const uint16_t notBehind = static_cast<uint16_t>(1 << (6 + i));
        for (int v = 0; v < tri->numVerts; v++) {
            const float d = plane.Distance(tri->verts[v].position);
            // Within the epsilon of a plane a vertex gets both bits. If the bounds clear planes 0
            // to 4 and a vertex is 3 units behind plane 5, it ends as 0x7c0 | 0x20 = 0x7e0, which
            // is not inside.
            uint16_t bits = 0;
            if (d < SHADOW_CLIP_EPSILON) {
                bits |= near;
            }
            if (d > -SHADOW_CLIP_EPSILON) {
                bits |= notBehind;
            }
            b.pointFrustumBits[v] |= bits;
        }
    }
}

// Clips a partly outside triangle by the planes in planeBits, appends the fan and records the
// polygon edges that lie along a frustum plane.
bool ClipTriangleToShadowFrustum(const vxVec3& a, const vxVec3& b, const vxVec3& c, int planeBits,
                                 const vxPlane planes[6]) {
    // Two polygons take turns as input and output. A plane that cuts nothing leaves cur alone.
    clipPolygon pingPong[2];
    int cur = 0;
    pingPong[0].numVerts = 3;
    pingPong[0].verts[0] = a;
    pingPong[0].verts[1] = b;
    pingPong[0].verts[2] = c;
    pingPong[0].edgeFlags[0] = pingPong[0].edgeFlags[1] = pingPong[0].edgeFlags[2] = 0;

    for (int p = 0; p < 6; p++) {
        if (!(planeBits & (1 << p))) {
            continue;
        }
        const clipPolygon& in = pingPong[cur];
        float dists[MAX_CLIP_POLYGON_POINTS + 1];
        int sides[MAX_CLIP_POLYGON_POINTS + 1];
        bool anyFront = false, anyBack = false;
        for (int k = 0; k < in.numVerts; k++) {
            dists[k] = planes[p].Distance(in.verts[k]);
            // 0 is in front, 1 behind, 2 on the plane.
            sides[k] = dists[k] > SHADOW_CLIP_EPSILON ? 0 : (dists[k] < -SHADOW_CLIP_EPSILON ? 1 : 2);
            anyFront |= sides[k] == 0;
            anyBack |= sides[k] == 1;
        }
        // Nothing lies clearly in front of this plane, so the triangle leaves no area in the
        // frustum.
        if (!anyFront) {
            return false;
        }
        if (!anyBack) {
            continue;
        }
        // The first entry is repeated at the end so that k + 1 also works for the last edge.
        dists[in.numVerts] = dists[0];
        sides[in.numVerts] = sides[0];
        clipPolygon& out = pingPong[cur ^ 1];
        out.numVerts = 0;
        for (int k = 0; k < in.numVerts; k++) {
            // A convex cut of a triangle by six planes has at most nine points.
            if (out.numVerts + 2 > MAX_CLIP_POLYGON_POINTS) {
                return false;
            }
            const vxVec3& next = in.verts[(k + 1) % in.numVerts];
            if (sides[k] != 1) {
                out.verts[out.numVerts] = in.verts[k];
                // An on-plane vertex followed by one behind starts the new edge along the plane.
                // Otherwise the vertex keeps the flag of its old edge.
                out.edgeFlags[out.numVerts] = (sides[k] == 2 && sides[k + 1] == 1) ? 1 : in.edgeFlags[k];
                out.numVerts++;
            }
            if ((sides[k] == 0 && sides[k + 1] == 1) || (sides[k] == 1 && sides[k + 1] == 0)) {
                const float t = dists[k] / (dists[k] - dists[k + 1]);
                out.verts[out.numVerts] = in.verts[k] + (next - in.verts[k]) * t;
                // Leaving the frustum, the cut point starts the edge along the plane. Coming back
                // in, it starts the rest of an old edge, whose flag it takes.
                out.edgeFlags[out.numVerts] = sides[k] == 0 ? 1 : in.edgeFlags[k];
                out.numVerts++;
            }
        }
        if (out.numVerts == 0) {
            return false;
        }
        cur ^= 1;
    }

    const clipPolygon& poly = pingPong[cur];
    // Every polygon vertex takes two slots, the odd one being reserved for ProjectToFarPlane.
    if (shadowVertCount + 2 * poly.numVerts > MAX_SHADOW_TABLE) {
        shadowOverflow = true;
        return false;
    }
    const int base = shadowVertCount;
    for (int k = 0; k < poly.numVerts; k++) {
        WriteShadowVert(base + 2 * k, poly.verts[k]);
    }
    shadowVertCount += 2 * poly.numVerts;
    const int numFan = poly.numVerts > 2 ? poly.numVerts - 2 : 0;
    if (shadowIndexCount + 3 * numFan > MAX_SHADOW_TABLE) {
        shadowOverflow = true;
        return false;
    }
    for (int k = 1; k <= numFan; k++) {
        // The fan is written in reverse, like the unclipped caps. Four points at base 10 sit in
        // slots 10, 12, 14 and 16 and give (14, 12, 10) and (16, 14, 10).
        shadowIndexTable[shadowIndexCount++] = base + 2 * (k + 1);
        shadowIndexTable[shadowIndexCount++] = base + 2 * k;
        shadowIndexTable[shadowIndexCount++] = base;
    }
    for (int k = 0; k < poly.numVerts && frustumEdgeCount < MAX_FRUSTUM_EDGES; k++) {
        if (poly.edgeFlags[k]) {
            frustumEdges[frustumEdgeCount][0] = base + 2 * k;
            frustumEdges[frustumEdgeCount][1] = base + 2 * ((k + 1) % poly.numVerts);
            frustumEdgeCount++;
        }
    }
    return true;
}

// Returns false when the edge is clipped away.
bool ClipEdgeToShadowFrustum(vxVec4& p1, vxVec4& p2, const vxPlane planes[6]) {
    // Clips in place, so later planes see the endpoint already moved by earlier ones.
    for (int i = 0; i < 6; i++) {
        const vxVec3 a(p1.x, p1.y, p1.z), b(p2.x, p2.y, p2.z);
        const float d1 = planes[i].Distance(a);
        const float d2 = planes[i].Distance(b);
        if (d1 > -SHADOW_CLIP_EPSILON && d2 > -SHADOW_CLIP_EPSILON) {
            continue;
        }
        // One end behind and the other no more than the epsilon in front leaves nothing worth
        // keeping. Past this test the ends lie on opposite sides by at least the epsilon, so the
        // division below cannot be by zero.
        if ((d1 <= -SHADOW_CLIP_EPSILON && d2 < SHADOW_CLIP_EPSILON) ||
            (d2 <= -SHADOW_CLIP_EPSILON && d1 < SHADOW_CLIP_EPSILON)) {
            return false;
        }
        const float t = d1 / (d1 - d2);
        const vxVec3 cross = a + (b - a) * t;
        // Only the end behind the plane is moved; the other must stay exactly where it is.
        vxVec4& moved = d1 < 0.0f ? p1 : p2;
        moved.Set(cross.x, cross.y, cross.z, 1.0f);
    }
    return true;
}

// Adds a side wherever exactly one of an edge's two triangles casts. It relies on the cap pass
// having filled castsShadow and remap for this frustum, and must run before the projection because
// it may add near points.
void AddSilEdges(const volumeBuild_t& b, const vxPlane planes[6]) {
    const triSurf_t* tri = b.tri;
    for (int e = 0; e < tri->numSilEdges; e++) {
        const silEdge_t& edge = tri->silEdges[e];
        // numTris itself is allowed: it is the missing neighbour of a dangling edge.
        if (edge.plane1 < 0 || edge.plane1 > b.numTris || edge.plane2 < 0 || edge.plane2 > b.numTris) {
            common->Error("Bad sil planes");
        }
        if (b.castsShadow[edge.plane1] == b.castsShadow[edge.plane2]) {
            continue;
        }
        const int bits1 = b.pointFrustumBits[edge.vert1];
        const int bits2 = b.pointFrustumBits[edge.vert2];
        // A bit absent from both ends means that both are behind the same plane, so the edge is
        // outside.
        if (((bits1 | bits2) & INSIDE_BITS) != INSIDE_BITS) {
            continue;
        }
        int i, j;
        // With both ends inside, the cap's own slots are reused, so cap and side share vertices. A
        // missing slot would mean that no casting triangle had registered the vertex.
        if (((bits1 & bits2) & INSIDE_BITS) == INSIDE_BITS) {
            i = b.remap[edge.vert1];
            j = b.remap[edge.vert2];
            if (i < 0 || j < 0) {
                common->Error("R_AddSilEdges: bad remap[]");
            }
        } else {
            if (shadowVertCount + 4 > MAX_SHADOW_TABLE) {
                shadowOverflow = true;
                return;
            }
            i = shadowVertCount;
            j = shadowVertCount + 2;
            WriteShadowVert(i, tri->verts[edge.vert1].position);
            WriteShadowVert(j, tri->verts[edge.vert2].position);
            if (!ClipEdgeToShadowFrustum(shadowVertTable[i], shadowVertTable[j], planes)) {
                // The count has not moved yet, so the slots of a rejected edge are simply used
                // again.
                continue;
            }
            shadowVertCount += 4;
        }
        if (shadowIndexCount + 6 > MAX_SHADOW_TABLE) {
            shadowOverflow = true;
            return;
        }
        // When the caster is the triangle on plane2, the edge runs the other way round it and the
        // quad's winding is flipped.
        AddQuad(i, j, b.castsShadow[edge.plane2] != 0);
    }
}

void ProjectToFarPlane(int firstVert, const vxVec3& lightOrigin, const vxPlane& farPlane) {
    float m[4][4];
    R_ShadowProjectionMatrix(lightOrigin, farPlane, m);
    // Steps through the near slots from firstVert and fills the slot after each, which makes index
    // + 1 valid for rear caps and sides.
    for (int v = firstVert; v < shadowVertCount; v += 2) {
        vxVec4& in = shadowVertTable[v];
        in.w = 1.0f;
        const float w = m[3][0] * in.x + m[3][1] * in.y + m[3][2] * in.z + m[3][3];
        vxVec4& out = shadowVertTable[v + 1];
        // The point is level with the light relative to the far plane, so its ray never meets that
        // plane. The near position is repeated instead of dividing by zero.
        if (w == 0.0f) {
            out = in;
            continue;
        }
        const float inv = 1.0f / w;
        out.x = (m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z + m[0][3]) * inv;
        out.y = (m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z + m[1][3]) * inv;
        out.z = (m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z + m[2][3]) * inv;
        out.w = 1.0f;
    }
}

// The frustum's caps replaced by the optimiser's volume, written over them in the tables.
void AddOptimizedFrustumVolume(int firstIndex, int firstVert, int capCount, const vxVec3& lightOrigin,
                               const vxPlane& farPlane) {
    const shadowOptResult_t opt =
        OptimizeShadowOccluders(shadowVertTable, shadowIndexTable + firstIndex, capCount, farPlane, lightOrigin);
    // The result sits in arrays of its own, so the counters can go back to the frustum's start and
    // the caps be overwritten.
    shadowIndexCount = firstIndex;
    shadowVertCount = firstVert;
    // Checked before any write. These vertices are not near and far pairs, so the + 1 rule does
    // not hold for this range.
    if (firstIndex + opt.indexCount <= MAX_SHADOW_TABLE && firstVert + opt.optVertCount <= MAX_SHADOW_TABLE) {
        for (int k = 0; k < opt.optVertCount; k++) {
            WriteShadowVert(firstVert + k, opt.optVerts[k]);
        }
        for (int i = 0; i < opt.indexCount; i++) {
            const int index = opt.optIndexes[i];
            if (index < 0 || index >= opt.optVertCount) {
                // Freed by hand because the error leaves this function before the calls at its
                // end.
                Mem_Free(opt.optVerts);
                Mem_Free(opt.optIndexes);
                common->Error("optimized shadow index out of range");
            }
            // The optimiser numbers its vertices from 0; with firstVert at 200, its index 7
            // becomes 207.
            shadowIndexTable[firstIndex + i] = firstVert + index;
        }
        frustumIndexRange& range = frustumRanges[frustumRangeCount++];
        range.frontCapFirst = firstIndex;
        range.rearCapFirst = firstIndex + opt.frontCapIndexCount;
        range.silFirst = firstIndex + opt.frontCapIndexCount + opt.rearCapIndexCount;
        range.rangeEnd = firstIndex + opt.indexCount;
        shadowIndexCount += opt.indexCount;
        shadowVertCount += opt.optVertCount;
    } else {
        shadowOverflow = true;
        common->Printf("WARNING: overflowed MAX_SHADOW tables, shadow discarded\n");
    }
    Mem_Free(opt.optVerts);
    Mem_Free(opt.optIndexes);
}

void CreateShadowVolumeInFrustum(const volumeBuild_t& b, const vxVec3& lightOrigin, const vxPlane planes[6],
                                 const vxPlane& farPlane, bool makeEdgePlanes) {
    // Caps come first, since they fill castsShadow and remap for the sides. A return on overflow
    // leaves a partial table, which the caller throws away.
    const triSurf_t* tri = b.tri;
    CullPointsToShadowFrustum(b, planes);
    frustumEdgeCount = 0;
    const int firstIndex = shadowIndexCount;
    const int firstVert = shadowVertCount;
    // remap is filled through these indexes and looked up through the vertex numbers of the
    // silhouette edges, so both must number shared corners alike.
    const int32_t* indexes = tri->silIndexes ? tri->silIndexes : tri->indexes;

    for (int t = 0; t < b.numTris; t++) {
        b.castsShadow[t] = 0;
        if (b.facing[t]) {
            continue;
        }
        const int va = indexes[3 * t], vb = indexes[3 * t + 1], vc = indexes[3 * t + 2];
        const int ba = b.pointFrustumBits[va], bb = b.pointFrustumBits[vb], bc = b.pointFrustumBits[vc];
        // All three corners are near or behind one common plane, so the triangle has nothing
        // useful inside the frustum.
        if (ba & bb & bc & 0x3f) {
            continue;
        }
        // Room for three new pairs, the most that the corner loop can add.
        if (shadowVertCount + 6 > MAX_SHADOW_TABLE) {
            shadowOverflow = true;
            return;
        }
        const int corners[3] = {va, vb, vc};
        for (int v : corners) {
            // Inside vertices are entered once and shared by the triangles that follow. The odd
            // slot stays unwritten until the projection.
            if ((b.pointFrustumBits[v] & INSIDE_BITS) == INSIDE_BITS && b.remap[v] == -1) {
                b.remap[v] = shadowVertCount;
                WriteShadowVert(shadowVertCount, tri->verts[v].position);
                shadowVertCount += 2;
            }
        }
        const int all = ba & bb & bc;
        if ((all & INSIDE_BITS) == INSIDE_BITS) {
            if (shadowIndexCount + 3 > MAX_SHADOW_TABLE) {
                shadowOverflow = true;
                return;
            }
            if (b.remap[va] < 0 || b.remap[vb] < 0 || b.remap[vc] < 0) {
                common->Error("R_CreateShadowVolumeInFrustum: bad remap[]");
            }
            // Reversed winding: the source triangle faces away from the light, so its cap faces
            // the light.
            shadowIndexTable[shadowIndexCount++] = b.remap[vc];
            shadowIndexTable[shadowIndexCount++] = b.remap[vb];
            shadowIndexTable[shadowIndexCount++] = b.remap[va];
            b.castsShadow[t] = 1;
            continue;
        }
        // Selects the planes that some corner is behind. Combined bits of 0x7c0 give 0x20, so the
        // triangle is cut by plane 5 alone.
        const int clipBits = (~(ba & bb & bc) >> 6) & 0x3f;
        if (ClipTriangleToShadowFrustum(tri->verts[va].position, tri->verts[vb].position, tri->verts[vc].position,
                                        clipBits, planes)) {
            b.castsShadow[t] = 1;
        }
        // The clipper returns false both for a triangle cut away entirely, which is fine, and for
        // a full table, which ends the build.
        if (shadowOverflow) {
            return;
        }
    }

    const int capCount = shadowIndexCount - firstIndex;
    if (capCount == 0) {
        return;
    }
    // Branches off before rear caps and sides exist, because the optimiser makes its own from the
    // front caps.
    if (b.useOptimizer) {
        AddOptimizedFrustumVolume(firstIndex, firstVert, capCount, lightOrigin, farPlane);
        return;
    }
    if (shadowIndexCount + capCount > MAX_SHADOW_TABLE) {
        shadowOverflow = true;
        return;
    }
    b.castsShadow[b.numTris] = 0;  // the face of dangling edges never casts
    for (int k = firstIndex; k < firstIndex + capCount; k += 3) {
        const int i0 = shadowIndexTable[k], i1 = shadowIndexTable[k + 1], i2 = shadowIndexTable[k + 2];
        // Far partners in opposite order, so the rear cap faces away from the front one: (14, 12,
        // 10) gives (11, 13, 15).
        shadowIndexTable[shadowIndexCount++] = i2 + 1;
        shadowIndexTable[shadowIndexCount++] = i1 + 1;
        shadowIndexTable[shadowIndexCount++] = i0 + 1;
    }
    const int silFirst = shadowIndexCount;

    // Caps cut at a frustum plane are open there, and these sides close them.
    if (makeEdgePlanes) {
        if (shadowIndexCount + 6 * frustumEdgeCount > MAX_SHADOW_TABLE) {
            shadowOverflow = true;
        } else {
            for (int e = 0; e < frustumEdgeCount; e++) {
                AddQuad(frustumEdges[e][0], frustumEdges[e][1], false);
            }
        }
    }
    AddSilEdges(b, planes);
    // Last of the geometry steps, when the clipped silhouette points are in the table as well.
    // AddQuad could run earlier because it reads near positions only.
    ProjectToFarPlane(firstVert, lightOrigin, farPlane);

    frustumIndexRange& range = frustumRanges[frustumRangeCount++];
    range.frontCapFirst = firstIndex;
    range.rearCapFirst = firstIndex + capCount;
    range.silFirst = silFirst;
    range.rangeEnd = shadowIndexCount;
}

// Bad index data must not reach the tables: it would read or write past the surface's arrays.
bool ShadowSourceInRange(const triSurf_t* tri) {
    const int32_t* lists[2] = {tri->indexes, tri->silIndexes};
    for (const int32_t* list : lists) {
        if (!list) {
            continue;
        }
        for (int k = 0; k < tri->numIndexes; k++) {
            // As unsigned, a negative index becomes a huge one, so a single comparison covers both
            // ends of the range.
            if (static_cast<uint32_t>(list[k]) >= static_cast<uint32_t>(tri->numVerts)) {
                return false;
            }
        }
    }
    for (int e = 0; e < tri->numSilEdges; e++) {
        const silEdge_t& edge = tri->silEdges[e];
        if (static_cast<uint32_t>(edge.vert1) >= static_cast<uint32_t>(tri->numVerts) ||
            static_cast<uint32_t>(edge.vert2) >= static_cast<uint32_t>(tri->numVerts)) {
            return false;
        }
    }
    return true;
}

// Needs no clipping: source vertex v becomes 2v for the near point and 2v + 1 for its extruded
// partner, and just indexes are produced. facing must hold 0 or 1, with one extra entry for
// dangling edges.
triSurf_t* CreateInfiniteShadowVolume(const triSurf_t* tri, uint8_t* facing, const uint8_t* cullBits) {
    const int numTris = tri->numIndexes / 3;
    int numCasting = 0;
    if (r_useShadowProjectedCull.GetBool() && cullBits) {
        for (int t = 0; t < numTris; t++) {
            if (facing[t]) {
                continue;
            }
            const int32_t* idx = tri->indexes + 3 * t;
            // The corners share a cull bit, so the triangle is wholly outside one light plane.
            // Marking it as facing the light drops its caps and moves the silhouette to its
            // border; the caller's array is changed.
            if (cullBits[idx[0]] & cullBits[idx[1]] & cullBits[idx[2]]) {
                facing[t] = 1;
            } else {
                numCasting++;
            }
        }
    } else {
        for (int t = 0; t < numTris; t++) {
            numCasting += facing[t] == 0;
        }
    }
    if (numCasting == 0) {
        return nullptr;
    }

    triSurf_t* vol = R_AllocStaticTriSurf();
    vol->numVerts = 2 * tri->numVerts;
    // Sized for the worst case, every edge on the silhouette, and trimmed once the real count is
    // known.
    R_AllocStaticTriSurfIndexes(vol, 6 * (numCasting + tri->numSilEdges));
    int32_t* out = vol->indexes;
    int n = 0;
    for (int e = 0; e < tri->numSilEdges; e++) {
        const silEdge_t& edge = tri->silEdges[e];
        if (edge.plane1 < 0 || edge.plane1 > numTris || edge.plane2 < 0 || edge.plane2 > numTris) {
            R_FreeStaticTriSurf(vol);
            common->Error("Bad sil planes");
        }
        const int f = facing[edge.plane1];
        const int g = facing[edge.plane2];
        if (f == g) {
            continue;
        }
        const int i = edge.vert1 << 1;
        const int j = edge.vert2 << 1;
        out[n + 0] = i;
        // f and g differ, so exactly one xor selects the far vertex and the winding follows the
        // casting side. Vertices 3 and 5 give 6, 10, 11, 7, 6, 11 when plane1's triangle casts,
        // and 6, 11, 10, 6, 7, 11 when plane2's does.
        out[n + 1] = j ^ f;
        out[n + 2] = j ^ g;
        out[n + 3] = i ^ g;
        out[n + 4] = i ^ f;
        out[n + 5] = j + 1;
        n += 6;
    }
    vol->noCaps = n;
    vol->capPlaneBits = SHADOW_CAP_AT_INFINITY;
    // Front and rear caps alternate triangle by triangle, so the front caps cannot be left off on
    // their own and noFrontCaps covers everything.
    vol->noFrontCaps = vol->numIndexes = n + 6 * numCasting;
    R_ResizeStaticTriSurfIndexes(vol, vol->numIndexes);
    // Read again because the resize may have moved the array.
    out = vol->indexes;
    for (int t = 0; t < numTris; t++) {
        if (facing[t]) {
            continue;
        }
        const int a = tri->indexes[3 * t] << 1, b = tri->indexes[3 * t + 1] << 1, c = tri->indexes[3 * t + 2] << 1;
        out[n + 0] = c;
        out[n + 1] = b;
        out[n + 2] = a;
        out[n + 3] = a + 1;
        out[n + 4] = b + 1;
        out[n + 5] = c + 1;
        n += 6;
    }
    vol->bounds.Clear();
    return vol;
}

// Reorders the ranges into all sides, all rear caps, all front caps, so that a prefix of the list
// can be drawn without caps. Two frustums with 12 side, 3 rear and 3 front indexes each give
// noCaps 24, noFrontCaps 30 and 36 in total.
triSurf_t* AssembleFrustumVolume(int capPlaneBits) {
    triSurf_t* vol = R_AllocStaticTriSurf();
    vol->numVerts = shadowVertCount;
    vol->bounds.Clear();
    R_AllocStaticTriSurfShadowVerts(vol, shadowVertCount);
    memcpy(vol->shadowVerts, shadowVertTable, static_cast<size_t>(shadowVertCount) * sizeof(vxVec4));
    R_AllocStaticTriSurfIndexes(vol, shadowIndexCount);
    vol->numIndexes = shadowIndexCount;
    vol->capPlaneBits = capPlaneBits;
    int n = 0;
    for (int r = 0; r < frustumRangeCount; r++) {
        const frustumIndexRange& range = frustumRanges[r];
        const int count = range.rangeEnd - range.silFirst;
        memcpy(vol->indexes + n, shadowIndexTable + range.silFirst, static_cast<size_t>(count) * sizeof(int32_t));
        n += count;
    }
    vol->noCaps = n;
    for (int r = 0; r < frustumRangeCount; r++) {
        const frustumIndexRange& range = frustumRanges[r];
        const int count = range.silFirst - range.rearCapFirst;
        memcpy(vol->indexes + n, shadowIndexTable + range.rearCapFirst, static_cast<size_t>(count) * sizeof(int32_t));
        n += count;
    }
    vol->noFrontCaps = n;
    for (int r = 0; r < frustumRangeCount; r++) {
        const frustumIndexRange& range = frustumRanges[r];
        const int count = range.rearCapFirst - range.frontCapFirst;
        memcpy(vol->indexes + n, shadowIndexTable + range.frontCapFirst, static_cast<size_t>(count) * sizeof(int32_t));
        n += count;
    }
    return vol;
}

}  // namespace

// Projects from origin onto plane; the caller divides by w, which is zero for points level with
// the origin. With the origin at 0 and the plane z + 8 = 0, s is 8, and (1, 0, -4) has w = 4 and
// lands on (2, 0, -8).
void R_ShadowProjectionMatrix(const vxVec3& origin, const vxPlane& plane, float matrix[4][4]) {
    const float l[4] = {origin.x, origin.y, origin.z, 1.0f};
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    const float s = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            matrix[r][c] = (r == c ? s : 0.0f) - l[r] * p[c];
        }
    }
}

// Returns null when shadows are off, nothing casts, the input is unusable or the tables overflow.
// facing needs an entry per triangle plus one for dangling edges when the infinite form is built,
// and that form may change it. The volume belongs to the caller.
triSurf_t* R_CreateShadowVolume(const float modelMatrix[16], const triSurf_t* tri, const shadowLight_t& light,
                                shadowGeneration_t generation, uint8_t* facing, const uint8_t* cullBits) {
    if (!r_shadows.GetBool()) {
        return nullptr;
    }
    if (tri->numSilEdges == 0 || tri->numIndexes == 0 || tri->numVerts == 0) {
        return nullptr;
    }
    if (tri->numIndexes < 0) {
        common->Error("R_CreateShadowVolume: tri->numIndexes = %i", tri->numIndexes);
    }
    if (tri->numVerts < 0) {
        common->Error("R_CreateShadowVolume: tri->numVerts = %i", tri->numVerts);
    }
    if (!tri->verts || !tri->indexes || !tri->silEdges || !facing || !ShadowSourceInRange(tri)) {
        common->Warning("R_CreateShadowVolume: surface indexes out of range, no shadow");
        return nullptr;
    }
    tr.pc[PC_CREATE_SHADOW_VOLUMES]++;

    if (generation == SHADOWGEN_DYNAMIC && r_useTurboShadow.GetBool()) {
        return CreateInfiniteShadowVolume(tri, facing, cullBits);
    }
    if (tri->numIndexes < 3) {
        return nullptr;
    }
    const int numTris = tri->numIndexes / 3;
    int numFacing = 0;
    for (int t = 0; t < numTris; t++) {
        numFacing += facing[t] & 1;
    }
    // Every triangle faces the light, so there are no caps to extrude.
    if (numFacing == numTris) {
        return nullptr;
    }

    // Large surfaces take their temporaries from the heap; the holders free them on any exit.
    vxTempBuffer castsHolder, remapHolder, bitsHolder;
    volumeBuild_t b;
    b.tri = tri;
    b.numTris = numTris;
    b.facing = facing;
    // The extra entry is the missing triangle of dangling edges and stays 0.
    b.castsShadow = static_cast<uint8_t*>(TempAlloca16(castsHolder, numTris + 1));
    b.remap = static_cast<int32_t*>(TempAlloca16(remapHolder, tri->numVerts * 4));
    b.pointFrustumBits = static_cast<uint16_t*>(TempAlloca16(bitsHolder, tri->numVerts * 2));
    b.useOptimizer = generation == SHADOWGEN_OFFLINE;
    memset(b.castsShadow, 0, static_cast<size_t>(numTris) + 1);

    frustumRangeCount = 0;
    shadowIndexCount = 0;
    shadowOverflow = false;
    shadowVertCount = 0;

    vxVec3 localLight;
    // Light and planes are brought into the surface's space, so its vertices and bounds can be
    // used as they are.
    R_GlobalPointToLocal(modelMatrix, light.globalLightOrigin, localLight);

    int capPlaneBits = 0;
    for (int f = 0; f < light.shadowFrustumCount; f++) {
        const lightShadowFrustum_t& frustum = light.shadowFrustums[f];
        vxPlane planes[6];
        bool culled = false;
        for (int p = 0; p < frustum.numPlanes && p < 6; p++) {
            R_GlobalPlaneToLocal(modelMatrix, frustum.planes[p], planes[p]);
            if (tri->bounds.PlaneDistance(planes[p]) < -SHADOW_CLIP_EPSILON) {
                culled = true;
                break;
            }
        }
        if (culled) {
            continue;
        }
        const int rangesBefore = frustumRangeCount;
        // Plane 5 doubles as the far plane that the volume is projected onto, so the frustum's
        // plane order matters.
        CreateShadowVolumeInFrustum(b, localLight, planes, planes[5], frustum.makeEdgePlanes);
        if (shadowOverflow) {
            return nullptr;
        }
        // A bit is set for frustums that really added geometry: 0 and 2 give 5.
        if (frustumRangeCount != rangesBefore) {
            capPlaneBits |= 1 << f;
        }
    }
    if (shadowIndexCount == 0) {
        return nullptr;
    }
    // The per-step checks keep the tables in bounds; a volume that still does not fit loses
    // only its own shadow, never the frame.
    if (shadowVertCount > MAX_SHADOW_TABLE || shadowIndexCount > MAX_SHADOW_TABLE) {
        common->Printf("WARNING: overflowed MAX_SHADOW tables, shadow discarded\n");
        return nullptr;
    }
    triSurf_t* volume = AssembleFrustumVolume(capPlaneBits);
    // Done on the assembled volume, since sides shared by two frustums can cancel only once both
    // are present.
    if (generation == SHADOWGEN_OFFLINE) {
        CleanupOptimizedShadowTris(volume);
    }
    return volume;
}

// ---- Shadow frustums of a light ----

namespace {

// Plane through three points, exact when axial; false when the points do not span a plane.
bool ShadowPlaneFromPoints(const vxVec3& p, const vxVec3& q, const vxVec3& r, vxPlane& plane) {
    vxVec3 n = (p - q).Cross(r - q);
    if (n.Normalize() == 0.0f) {
        return false;
    }
    for (int k = 0; k < 3; k++) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        // Rounding can leave an axial normal slightly off unit length or with tiny side
        // components. (0, 0, 0.9999999) becomes (0, 0, 1), and a component of exactly 1 or -1
        // clears the other two.
        if (n[a] == 0.0f && n[b] == 0.0f) {
            n[k] = n[k] > 0.0f ? 1.0f : -1.0f;
        } else if (n[k] == 1.0f || n[k] == -1.0f) {
            n[a] = n[b] = 0.0f;
        }
    }
    plane = vxPlane(n, -(n * q));
    return true;
}

// Bit j of a corner number picks the positive end of axis j. Row 0 (7, 5, 1, 3) has bit 0 set
// throughout and is the positive face of axis 0; the corner order turns its plane into the box
// when the axes are right-handed.
const int faceCorners[6][4] = {{7, 5, 1, 3}, {4, 6, 2, 0}, {6, 7, 3, 2}, {5, 4, 0, 1}, {6, 4, 5, 7}, {3, 1, 0, 2}};
// For each face edge, a third corner on the adjoining face. Edge 7-5 of row 0 with corner 4 spans
// the positive face of axis 2.
const int edgeNeighbours[6][4] = {{4, 4, 2, 2}, {7, 7, 1, 1}, {5, 5, 0, 0}, {6, 6, 3, 3}, {0, 0, 3, 3}, {5, 5, 6, 6}};

}  // namespace

int R_BuildShadowFrustums(const renderLight_t& parms, const vxVec3& globalLightOrigin, const vxPlane frustumPlanes[6],
                          lightShadowFrustum_t shadowFrustums[MAX_SHADOW_FRUSTUMS]) {
    // A projected light has a single frustum. Its planes are negated because the shadow code wants
    // the inside positive.
    if (!parms.pointLight) {
        lightShadowFrustum_t& frustum = shadowFrustums[0];
        frustum.numPlanes = 6;
        for (int k = 0; k < 6; k++) {
            frustum.planes[k] = -frustumPlanes[k];
        }
        frustum.makeEdgePlanes = true;
        return 1;
    }

    bool centerOutside = false;
    for (int j = 0; j < 3; j++) {
        // Compared per axis in the light's own frame: a centre of 50 against a radius of 40 lies
        // outside the box.
        if (std::fabs(parms.lightCenter[j]) > parms.lightRadius[j]) {
            centerOutside = true;
        }
    }
    vxVec3 corners[8];
    for (int i = 0; i < 8; i++) {
        corners[i] = parms.origin;
        for (int j = 0; j < 3; j++) {
            // Corner 5 is binary 101: plus on axes 0 and 2, minus on axis 1.
            const float s = (i & (1 << j)) ? 1.0f : -1.0f;
            corners[i] += parms.axis[j] * (s * parms.lightRadius[j]);
        }
    }

    int count = 0;
    for (int side = 0; side < 6; side++) {
        const int* face = faceCorners[side];
        vxPlane back;
        if (!ShadowPlaneFromPoints(corners[face[0]], corners[face[1]], corners[face[2]], back)) {
            common->Warning("R_BuildShadowFrustums: light has no extent on an axis, it casts no shadows");
            return 0;
        }
        // The light is beyond this face, outside the box, so nothing is projected onto it.
        if (back.Distance(globalLightOrigin) < 0.0f) {
            continue;
        }
        lightShadowFrustum_t& frustum = shadowFrustums[count];
        frustum.numPlanes = 6;
        // There are five distinct planes. The back plane fills slot 4 as well, so that six are
        // valid and slot 5 is the far plane.
        frustum.planes[4] = back;
        frustum.planes[5] = back;
        for (int e = 0; e < 4; e++) {
            const vxVec3& a = corners[face[(e + 1) % 4]];
            const vxVec3& b = corners[face[e]];
            if (!ShadowPlaneFromPoints(a, b, globalLightOrigin, frustum.planes[e])) {
                // The light origin lies on the box edge: the side plane closes the frustum.
                ShadowPlaneFromPoints(a, b, corners[edgeNeighbours[side][e]], frustum.planes[e]);
            }
            if (centerOutside) {
                vxPlane sidePlane;
                // With the light past the adjoining face, a plane through the light would reach
                // outside the box, so the box side bounds the frustum instead.
                if (ShadowPlaneFromPoints(a, b, corners[edgeNeighbours[side][e]], sidePlane) &&
                    sidePlane.Distance(globalLightOrigin) < 0.0f) {
                    frustum.planes[e] = sidePlane;
                }
                frustum.makeEdgePlanes = true;
            }
        }
        count++;
    }
    return count;
}
