// The portable vertex code of the SIMD processor: point culls against planes, triangle planes,
// smoothed and unsmoothed tangent frames and their normalisation, tangent-space light and
// half-angle vectors, and the shadow-volume vertex caches. Every normalisation uses the
// bit-trick RSqrt, whose estimate for 0 is finite, so degenerate input gives zero vectors.
#include "core/simd/Simd_Generic.h"

#include <cstdint>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/math/Math.h"
#include "core/math/Plane.h"
#include "core/math/VecX.h"
#include "core/math/Vector.h"

// 1 when the IEEE sign bit is set: -0 counts as negative, +0 does not.
static inline unsigned SignBit(const float f) {
    uint32_t bits;
    // Copying the bytes is the defined way to see a float's bits; reading it through a uint32_t
    // pointer would break the aliasing rules.
    memcpy(&bits, &f, sizeof(bits));
    return bits >> 31;
}

static inline float Dot3(const vxVec3& a, const vxVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

static inline vxVec3 Scaled(const vxVec3& v, const float s) { return vxVec3(v.x * s, v.y * s, v.z * s); }

static inline vxVec3 Unit(const vxVec3& v) { return Scaled(v, vxMath::RSqrt(Dot3(v, v))); }

// For plane k, bit k says the vertex is not behind -radius and bit k + 4 says it is in front of
// neither the plane nor +radius, so a vertex within the radius of the plane has both. With radius
// 1, a distance of 0.5 gives signs of 1.5 and -0.5 and sets both bits, 3 sets bit k alone, and -3
// sets bit k + 4 alone.
void vxSIMD_Generic::TracePointCull(byte* cullBits, byte& totalOr, const float radius, const vxPlane* planes,
                                    const vxDrawVert* verts, const int numVerts) {
    unsigned all = 0;
    for (int i = 0; i < numVerts; i++) {
        const vxVec3& p = verts[i].position;
        unsigned bits = 0;
        for (int k = 0; k < 4; k++) {
            const float d = planes[k].Distance(p);
            bits |= (SignBit(d + radius) ^ 1u) << k;
            bits |= SignBit(d - radius) << (k + 4);
        }
        cullBits[i] = static_cast<byte>(bits);
        all |= bits;
    }
    // A bit that is clear here is clear for the whole vertex list, so one test can rule out a side
    // of a plane. With no vertices the result is 0.
    totalOr = static_cast<byte>(all);
}

void vxSIMD_Generic::DecalPointCull(byte* cullBits, const vxPlane* planes, const vxDrawVert* verts,
                                    const int numVerts) {
    for (int i = 0; i < numVerts; i++) {
        const vxVec3& p = verts[i].position;
        unsigned bits = 0;
        for (int k = 0; k < 6; k++) {
            // Inverting the sign bit makes 1 mean "on or in front of the plane". Six planes fill
            // bits 0 to 5, so a vertex in front of them all gives 63 and the top two bits stay 0.
            bits |= (SignBit(planes[k].Distance(p)) ^ 1u) << k;
        }
        cullBits[i] = static_cast<byte>(bits);
    }
}

// The distances to the two planes serve directly as texture coordinates, and the cull bits tell on
// which sides the point leaves the unit square; 0 means inside.
void vxSIMD_Generic::OverlayPointCull(byte* cullBits, vxVec2* texCoords, const vxPlane* planes, const vxDrawVert* verts,
                                      const int numVerts) {
    for (int i = 0; i < numVerts; i++) {
        const vxVec3& p = verts[i].position;
        const float s = planes[0].Distance(p);
        const float t = planes[1].Distance(p);
        texCoords[i].Set(s, t);
        // Shifts bind tighter than |, so the four signs land in bits 0 to 3: s below 0, t below 0,
        // s above 1, t above 1. For s = 1.25 and t = -0.5 the value is 4 + 2 = 6. A coordinate of
        // exactly 1 leaves +0 and stays inside.
        cullBits[i] = static_cast<byte>(SignBit(s) | SignBit(t) << 1 | SignBit(1.0f - s) << 2 | SignBit(1.0f - t) << 3);
    }
}

// The plane of the triangle a, b, c with the normal (c - a) x (b - a), made unit.
static vxPlane TrianglePlane(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    const vxVec3 e0(b.x - a.x, b.y - a.y, b.z - a.z);
    const vxVec3 e1(c.x - a.x, c.y - a.y, c.z - a.z);
    // The order of the factors decides which side is the front. For a = (0,0,0), b = (1,0,0), c =
    // (0,1,0) this gives (0,0,-1); swapping the edges would turn every plane around.
    const vxVec3 n(e1.y * e0.z - e1.z * e0.y, e1.z * e0.x - e1.x * e0.z, e1.x * e0.y - e1.y * e0.x);
    const vxVec3 unit = Unit(n);
    // The fourth value makes the plane equation come out as 0 at a, up to rounding.
    return vxPlane(unit, -Dot3(unit, a));
}

// Whole triangles only: a partial one at the end is not read.
void vxSIMD_Generic::DeriveTriPlanes(vxPlane* planes, const vxDrawVert* verts, const int numVerts, const int* indexes,
                                     const int numIndexes) {
    (void)numVerts;
    // One plane is written per triangle, in index order, so planes needs room for numIndexes / 3
    // entries. The indexes are used unchecked and must lie inside verts.
    for (int i = 0; i + 3 <= numIndexes; i += 3) {
        *planes++ =
            TrianglePlane(verts[indexes[i]].position, verts[indexes[i + 1]].position, verts[indexes[i + 2]].position);
    }
}

// The first triangle of a vertex sets its frame, later ones add to it.
static void AccumulateFrame(vxDrawVert& v, byte& used, const vxVec3& n, const vxVec3& t0, const vxVec3& t1) {
    // The flag spares a clearing pass over the vertices: whatever the frame held before is
    // overwritten, not added to. A vertex that no triangle names keeps its old frame.
    if (!used) {
        v.normal = n;
        v.tangents[0] = t0;
        v.tangents[1] = t1;
        used = 1;
        return;
    }
    // The sums are left at whatever length they reach; NormalizeTangents brings them back to unit
    // length.
    v.normal += n;
    v.tangents[0] += t0;
    v.tangents[1] += t1;
}

void vxSIMD_Generic::DeriveTangents(vxPlane* planes, vxDrawVert* verts, const int numVerts, const int* indexes,
                                    const int numIndexes) {
    // With no vertices nothing is written, not even planes. The check also keeps a negative count
    // from turning into a huge size in the memset below.
    if (numVerts <= 0) {
        return;
    }
    vxScratch16 usedBlock(numVerts);
    byte* used = usedBlock.Bytes();
    memset(used, 0, static_cast<size_t>(numVerts));

    for (int i = 0; i + 3 <= numIndexes; i += 3) {
        const int ia = indexes[i];
        const int ib = indexes[i + 1];
        const int ic = indexes[i + 2];
        // These references stay valid as input through the whole loop, because AccumulateFrame
        // changes normals and tangents but never the positions and texture coordinates read here.
        const vxDrawVert& a = verts[ia];
        const vxDrawVert& b = verts[ib];
        const vxDrawVert& c = verts[ic];

        const vxPlane plane = TrianglePlane(a.position, b.position, c.position);
        *planes++ = plane;
        // The normal is already unit length, so a small triangle weighs as much in the vertex sum
        // as a large one.
        const vxVec3 n = plane.Normal();

        const vxVec3 e0 = b.position - a.position;
        const vxVec3 e1 = c.position - a.position;
        const float e0s = b.texCoord.x - a.texCoord.x;
        const float e0t = b.texCoord.y - a.texCoord.y;
        const float e1s = c.texCoord.x - a.texCoord.x;
        const float e1t = c.texCoord.y - a.texCoord.y;

        // Solving e0 = e0s * S + e0t * T and e1 = e1s * S + e1t * T for the texture directions S
        // and T gives these two combinations, each multiplied by the area computed below. Unit
        // removes the size of that factor but not its sign.
        vxVec3 t0 = Unit(vxVec3(e1t * e0.x - e0t * e1.x, e1t * e0.y - e0t * e1.y, e1t * e0.z - e0t * e1.z));
        vxVec3 t1 = Unit(vxVec3(e0s * e1.x - e1s * e0.x, e0s * e1.y - e1s * e0.y, e0s * e1.z - e1s * e0.z));
        // A mirrored texture turns both tangents around.
        const float area = e0s * e1t - e0t * e1s;
        // Take e0 = (1,0,0), e1 = (0,1,0), e0s = -1, e1t = 1 and the other two 0. The raw vectors
        // are (1,0,0) and (0,-1,0) with area -1; turned around, they point along growing s and
        // growing t.
        if (SignBit(area)) {
            t0 = -t0;
            t1 = -t1;
        }

        AccumulateFrame(verts[ia], used[ia], n, t0, t1);
        AccumulateFrame(verts[ib], used[ib], n, t0, t1);
        AccumulateFrame(verts[ic], used[ic], n, t0, t1);
    }
}

// The texture coordinate s plays no part: tangents[1] is derived from the other two vectors.
void vxSIMD_Generic::DeriveUnsmoothedTangents(vxDrawVert* verts, const dominantTri_t* dominantTris,
                                              const int numVerts) {
    // Each vertex takes its frame from one triangle, made of itself and the two vertices its
    // dominantTris entry names, so there is nothing to sum. The stored scales stand in for the
    // normalisation and no square root is needed.
    for (int i = 0; i < numVerts; i++) {
        const dominantTri_t& dt = dominantTris[i];
        const vxDrawVert& a = verts[i];
        const vxDrawVert& b = verts[dt.vert2];
        const vxDrawVert& c = verts[dt.vert3];

        const vxVec3 e0 = b.position - a.position;
        const vxVec3 e1 = c.position - a.position;
        const float e0t = b.texCoord.y - a.texCoord.y;
        const float e1t = c.texCoord.y - a.texCoord.y;

        const vxVec3 n = Scaled(vxVec3(e0.z * e1.y - e0.y * e1.z, e0.x * e1.z - e0.z * e1.x, e0.y * e1.x - e0.x * e1.y),
                                dt.normalScale);
        const vxVec3 t0 =
            Scaled(vxVec3(e0.x * e1t - e1.x * e0t, e0.y * e1t - e1.y * e0t, e0.z * e1t - e1.z * e0t), dt.tangentScale);
        // This is t0 x n. With unit scales, t0 = (1,0,0) and n = (0,0,-1) give (0,1,0).
        const vxVec3 t1 = Scaled(vxVec3(t0.y * n.z - t0.z * n.y, t0.z * n.x - t0.x * n.z, t0.x * n.y - t0.y * n.x),
                                 dt.bitangentScale);

        // Writing in place does not disturb later vertices, which read positions and texture
        // coordinates but no frames.
        verts[i].normal = n;
        verts[i].tangents[0] = t0;
        verts[i].tangents[1] = t1;
    }
}

void vxSIMD_Generic::NormalizeTangents(vxDrawVert* verts, const int numVerts) {
    for (int i = 0; i < numVerts; i++) {
        vxDrawVert& v = verts[i];
        // The normal has to be made unit first: the projection below is right only for a unit
        // normal.
        v.normal = Unit(v.normal);
        for (int k = 0; k < 2; k++) {
            vxVec3& t = v.tangents[k];
            const float d = Dot3(t, v.normal);
            // Takes out the part of the tangent that lies along the normal. With normal (0,0,1),
            // the tangent (3,0,4) has d = 4 and becomes (3,0,0), then about (1,0,0). The two
            // tangents are not made perpendicular to each other.
            t.Set(t.x - d * v.normal.x, t.y - d * v.normal.y, t.z - d * v.normal.z);
            t = Unit(t);
        }
    }
}

namespace {

// The vertices an index list names, flagged in scratch memory.
class UsedVerts {
public:
    UsedVerts(const int numVerts, const int* indexes, const int numIndexes) : block(numVerts) {
        byte* used = block.Bytes();
        // numVerts must not be negative here; both users return early for counts of 0 or less.
        memset(used, 0, static_cast<size_t>(numVerts));
        for (int i = 0; i < numIndexes; i++) {
            // Repeated indexes just set the flag again. An index outside 0 to numVerts - 1 would
            // write outside the block.
            used[indexes[i]] = 1;
        }
    }
    bool operator[](const int i) { return block.Bytes()[i] != 0; }

private:
    vxScratch16 block;
};

}  // namespace

static inline vxVec3 ToTangentSpace(const vxVec3& v, const vxDrawVert& vert) {
    // The dot products are the coordinates of v along the frame's axes; lengths survive only if
    // the frame is orthonormal.
    return vxVec3(Dot3(v, vert.tangents[0]), Dot3(v, vert.tangents[1]), Dot3(v, vert.normal));
}

void vxSIMD_Generic::CreateTextureSpaceLightVectors(vxVec3* lightVectors, const vxVec3& lightOrigin,
                                                    const vxDrawVert* verts, const int numVerts, const int* indexes,
                                                    const int numIndexes) {
    if (numVerts <= 0) {
        return;
    }
    UsedVerts used(numVerts, indexes, numIndexes);
    for (int i = 0; i < numVerts; i++) {
        if (used[i]) {
            // The vector is not normalised, so it still carries the distance to the light. Entries
            // of vertices not in the index list are left untouched.
            lightVectors[i] = ToTangentSpace(lightOrigin - verts[i].position, verts[i]);
        }
    }
}

void vxSIMD_Generic::CreateSpecularTextureCoords(vxVec4* texCoords, const vxVec3& lightOrigin, const vxVec3& viewOrigin,
                                                 const vxDrawVert* verts, const int numVerts, const int* indexes,
                                                 const int numIndexes) {
    if (numVerts <= 0) {
        return;
    }
    UsedVerts used(numVerts, indexes, numIndexes);
    for (int i = 0; i < numVerts; i++) {
        if (!used[i]) {
            continue;
        }
        // Both directions are made unit before they are added; otherwise the longer one would pull
        // the half-angle vector towards itself.
        const vxVec3 toLight = Unit(lightOrigin - verts[i].position);
        const vxVec3 toView = Unit(viewOrigin - verts[i].position);
        // The sum is not made unit again: perpendicular directions give a length near 1.41,
        // opposite ones near 0.
        const vxVec3 h = ToTangentSpace(toLight + toView, verts[i]);
        texCoords[i].Set(h.x, h.y, h.z, 1.0f);
    }
}

// Each needed vertex becomes a pair: itself, and its direction away from the light at
// infinity (w = 0).
int vxSIMD_Generic::CreateShadowCache(vxVec4* vertexCache, int* vertRemap, const vxVec3& lightOrigin,
                                      const vxDrawVert* verts, const int numVerts) {
    int out = 0;
    for (int i = 0; i < numVerts; i++) {
        // On entry 0 marks a vertex as needed, and any other value skips it and is kept. The
        // entries must be set up afresh before each call, since the results overwrite the marks.
        if (vertRemap[i] != 0) {
            continue;
        }
        const vxVec3& p = verts[i].position;
        vertexCache[out].Set(p.x, p.y, p.z, 1.0f);
        vertexCache[out + 1].Set(p.x - lightOrigin.x, p.y - lightOrigin.y, p.z - lightOrigin.z, 0.0f);
        // Stores the index of the pair's first entry. The marks {0, 1, 0} become {0, 1, 2} and the
        // call returns 4, the number of cache entries filled.
        vertRemap[i] = out;
        out += 2;
    }
    return out;
}

// The vertex program does the projection, so both entries hold the position.
int vxSIMD_Generic::CreateVertexProgramShadowCache(vxVec4* vertexCache, const vxDrawVert* verts, const int numVerts) {
    if (numVerts <= 0) {
        return 0;
    }
    // There is no remap table here: vertex i always sits at entries 2i and 2i + 1, so the cache
    // needs room for twice numVerts.
    for (int i = 0; i < numVerts; i++) {
        const vxVec3& p = verts[i].position;
        vertexCache[i * 2].Set(p.x, p.y, p.z, 1.0f);
        // w is the one difference within the pair, and it tells the two copies apart.
        vertexCache[i * 2 + 1].Set(p.x, p.y, p.z, 0.0f);
    }
    return numVerts * 2;
}
