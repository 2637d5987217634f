// The self-test of the vertex operations: the point culls, triangle planes, smoothed and
// unsmoothed tangents, their normalisation and the shadow-volume vertex caches.
#include <cstring>
#include <memory>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Test.h"

using namespace vxSIMD;

namespace {

// One count sizes the arrays and is passed to both processors, so outputs line up index by index.
// It must be at least 3, or the wrapped corners of a triangle would coincide.
const int N = TEST_COUNT;
// One triangle for each vertex, so N also serves as the number of triangle planes.
const int NUM_INDEXES = 3 * N;

// Both processors read the same verts but write to their own output arrays, so neither result can
// overwrite the other before the comparison.
struct CullData {
    vxDrawVert verts[N];
    byte ref[N];
    byte sut[N];
    vxVec2 refCoords[N];
    vxVec2 sutCoords[N];
};

// Positions of three test floats, the same for every cull routine.
std::unique_ptr<CullData> MakeCullData() {
    // The parentheses zero the byte arrays, so a byte that one processor leaves unwritten reads as
    // 0 in the comparison, not as leftover memory.
    std::unique_ptr<CullData> d(new CullData());
    // The generator starts from the same seed on each call. The values depend on the order of the
    // draws, so reordering the x, y and z lines changes the test data.
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->verts[i].position.x = random.TestFloat();
        d->verts[i].position.y = random.TestFloat();
        d->verts[i].position.z = random.TestFloat();
    }
    return d;
}

// Exact, without a tolerance: one differing byte fails. The count must not be negative, since the
// cast would turn it into a huge size.
bool SameBytes(const byte* a, const byte* b, int count) { return memcmp(a, b, static_cast<size_t>(count)) == 0; }

bool AgreeVec3(const vxVec3& a, const vxVec3& b, float tolerance) {
    return AgreeArrays(a.ToFloatPtr(), b.ToFloatPtr(), 3, tolerance);
}

// Takes the vector by value, so the caller's stored result keeps the length the processor gave it.
vxVec3 Normalized(vxVec3 v) {
    v.Normalize();
    return v;
}

// Plane distance first, then the normal.
bool AgreePlane(const vxPlane& a, const vxPlane& b, float tolerance) {
    return Agree(a.d, b.d, tolerance) && Agree(a.a, b.a, tolerance) && Agree(a.b, b.b, tolerance) &&
           Agree(a.c, b.c, tolerance);
}

// The vertices are input and output at once, because the tangent routines write into the array
// they read. Hence ref and sut each hold a full copy. The dominantTris are used by the unsmoothed
// test alone, which in turn leaves the planes and indexes alone.
struct TangentData {
    vxDrawVert source[N];
    vxDrawVert ref[N];
    vxDrawVert sut[N];
    vxPlane refPlanes[N];
    vxPlane sutPlanes[N];
    int indexes[NUM_INDEXES];
    dominantTri_t dominantTris[N];
};

// Positions of test floats and texture coordinates of signed values, one array per processor;
// triangle i runs through vertices i, i + 1 and i + 2.
std::unique_ptr<TangentData> MakeTriangleData() {
    std::unique_ptr<TangentData> d(new TangentData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        vxDrawVert& v = d->source[i];
        v.position.x = random.TestFloat();
        v.position.y = random.TestFloat();
        v.position.z = random.TestFloat();
        v.texCoord.x = random.Signed();
        v.texCoord.y = random.Signed();
    }
    // Both copies are taken after source is complete, so the two sides start from identical bytes.
    // The raw copy requires vxDrawVert to remain a type that may be copied bytewise.
    memcpy(d->ref, d->source, sizeof(d->ref));
    memcpy(d->sut, d->source, sizeof(d->sut));
    for (int i = 0; i < N; i++) {
        d->indexes[i * 3 + 0] = i;
        // The wrap keeps the last two triangles inside the array: triangle N - 2 uses N - 2, N - 1
        // and 0, and triangle N - 1 uses N - 1, 0 and 1. It also puts each vertex in three
        // triangles, so smoothing has several contributions to combine everywhere.
        d->indexes[i * 3 + 1] = (i + 1) % N;
        d->indexes[i * 3 + 2] = (i + 2) % N;
    }
    return d;
}

// Normal, tangent 0 and tangent 1 of every vertex, each made unit on both sides first.
bool AgreeUnitFrames(const vxDrawVert* a, const vxDrawVert* b, float tolerance) {
    for (int i = 0; i < N; i++) {
        // Only direction counts here: normals (0, 0, 2) and (0, 0, 1) both become (0, 0, 1) and
        // agree. Positions and texture coordinates are not looked at.
        if (!AgreeVec3(Normalized(a[i].normal), Normalized(b[i].normal), tolerance) ||
            !AgreeVec3(Normalized(a[i].tangents[0]), Normalized(b[i].tangents[0]), tolerance) ||
            !AgreeVec3(Normalized(a[i].tangents[1]), Normalized(b[i].tangents[1]), tolerance)) {
            return false;
        }
    }
    return true;
}

// Two entries for each vertex: the pair of vertex i in a full cache sits at 2 * i and 2 * i + 1.
const int SHADOW_CACHE = 2 * N;

// CreateShadowCache changes the remap array it is given, so initialRemap is kept untouched as the
// starting state for both sides.
struct ShadowData {
    vxDrawVert verts[N];
    int initialRemap[N];
    int refRemap[N];
    int sutRemap[N];
    vxVec4 refCache[SHADOW_CACHE];
    vxVec4 sutCache[SHADOW_CACHE];
};

bool AgreeVec4(const vxVec4& a, const vxVec4& b, float tolerance) {
    return AgreeArrays(a.ToFloatPtr(), b.ToFloatPtr(), 4, tolerance);
}

}  // namespace

void vxSIMD::Test_TracePointCull() {
    std::unique_ptr<CullData> d = MakeCullData();
    // The planes come in opposite pairs. With a * x + b * y + c * z + d, a point at x = 6 gives
    // 0.7 for the first and -0.7 for the second, so points off the plane fall on different sides
    // of the two.
    const vxPlane planes[4] = {vxPlane(1, 0, 0, -5.3f), vxPlane(-1, 0, 0, 5.3f), vxPlane(0, 1, 0, -3.4f),
                               vxPlane(0, -1, 0, 3.4f)};
    // The lambdas capture the totals by reference, and the values left by the last run are
    // compared along with the bytes.
    byte refTotal = 0;
    byte sutTotal = 0;
    const char* text = "TracePointCull()";
    // The reference goes first because its best time is also needed for the line of the processor
    // under test.
    const int refBest = TimedRuns([&] { testReference->TracePointCull(d->ref, refTotal, 0.0f, planes, d->verts, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->TracePointCull(d->sut, sutTotal, 0.0f, planes, d->verts, N); });
    PrintUnderTestLine(text, N, best, refBest, SameBytes(d->ref, d->sut, N) && refTotal == sutTotal);
}

void vxSIMD::Test_DecalPointCull() {
    std::unique_ptr<CullData> d = MakeCullData();
    // Three opposite pairs, one for each axis, crossing at x = 5.3, y = 4.4 and z = 3.5.
    const vxPlane planes[6] = {vxPlane(1, 0, 0, -5.3f), vxPlane(-1, 0, 0, 5.3f), vxPlane(0, 1, 0, -4.4f),
                               vxPlane(0, -1, 0, 4.4f), vxPlane(0, 0, 1, -3.5f), vxPlane(0, 0, -1, 3.5f)};
    const char* text = "DecalPointCull()";
    const int refBest = TimedRuns([&] { testReference->DecalPointCull(d->ref, planes, d->verts, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->DecalPointCull(d->sut, planes, d->verts, N); });
    PrintUnderTestLine(text, N, best, refBest, SameBytes(d->ref, d->sut, N));
}

void vxSIMD::Test_OverlayPointCull() {
    std::unique_ptr<CullData> d = MakeCullData();
    // Slanted planes, so all three coordinates affect each distance. The normals are not quite
    // unit: 0.09 + 0.04 + 0.81 = 0.94.
    const vxPlane planes[2] = {vxPlane(0.3f, 0.2f, 0.9f, -5.3f), vxPlane(0.9f, 0.2f, 0.3f, -4.3f)};
    const char* text = "OverlayPointCull()";
    const int refBest = TimedRuns([&] { testReference->OverlayPointCull(d->ref, d->refCoords, planes, d->verts, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->OverlayPointCull(d->sut, d->sutCoords, planes, d->verts, N); });
    bool agree = true;
    for (int i = 0; i < N && agree; i++) {
        // The cull byte must match exactly, while the computed coordinates may differ slightly.
        agree = d->ref[i] == d->sut[i] && Agree(d->refCoords[i].x, d->sutCoords[i].x, 1e-4f) &&
                Agree(d->refCoords[i].y, d->sutCoords[i].y, 1e-4f);
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}

void vxSIMD::Test_DeriveTriPlanes() {
    std::unique_ptr<TangentData> d = MakeTriangleData();
    const char* text = "DeriveTriPlanes()";
    const int refBest =
        TimedRuns([&] { testReference->DeriveTriPlanes(d->refPlanes, d->ref, N, d->indexes, NUM_INDEXES); });
    PrintReferenceLine(text, N, refBest);
    const int best =
        TimedRuns([&] { testUnderTest->DeriveTriPlanes(d->sutPlanes, d->sut, N, d->indexes, NUM_INDEXES); });
    bool agree = true;
    // Here i counts triangles, not vertices; the limit is N because there is one triangle for each
    // vertex.
    for (int i = 0; i < N && agree; i++) {
        agree = AgreePlane(d->refPlanes[i], d->sutPlanes[i], 0.1f);
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}

// Names the first vertex whose unit normal or tangents disagree.
void vxSIMD::Test_DeriveTangents() {
    std::unique_ptr<TangentData> d = MakeTriangleData();
    const char* text = "DeriveTangents()";
    const int refBest =
        TimedRuns([&] { testReference->DeriveTangents(d->refPlanes, d->ref, N, d->indexes, NUM_INDEXES); });
    PrintReferenceLine(text, N, refBest);
    const int best =
        TimedRuns([&] { testUnderTest->DeriveTangents(d->sutPlanes, d->sut, N, d->indexes, NUM_INDEXES); });

    bool agree = true;
    // The loop ends at the first disagreement, so at most one message is printed before the
    // verdict.
    for (int i = 0; i < N && agree; i++) {
        const vxVec3 refNormal = Normalized(d->ref[i].normal);
        const vxVec3 sutNormal = Normalized(d->sut[i].normal);
        const vxVec3 refTangent0 = Normalized(d->ref[i].tangents[0]);
        const vxVec3 sutTangent0 = Normalized(d->sut[i].tangents[0]);
        const vxVec3 refTangent1 = Normalized(d->ref[i].tangents[1]);
        const vxVec3 sutTangent1 = Normalized(d->sut[i].tangents[1]);
        if (!AgreeVec3(refNormal, sutNormal, 0.1f)) {
            // The line feed comes after the index: the verdict line follows this message.
            vxLib::Printf("DeriveTangents: broken at normal %i\n -- expecting %s got %s", i, refNormal.ToString(2),
                          sutNormal.ToString(2));
            agree = false;
        } else if (!AgreeVec3(refTangent0, sutTangent0, 0.1f)) {
            vxLib::Printf("DeriveTangents: broken at tangent0 %i -- expecting %s got %s\n", i, refTangent0.ToString(2),
                          sutTangent0.ToString(2));
            agree = false;
        } else if (!AgreeVec3(refTangent1, sutTangent1, 0.1f)) {
            vxLib::Printf("DeriveTangents: broken at tangent1 %i -- expecting %s got %s\n", i, refTangent1.ToString(2),
                          sutTangent1.ToString(2));
            agree = false;
        } else {
            // Reached only when the whole frame of vertex i agrees. The plane belongs to triangle
            // i, and a mismatch fails the test without a message of its own.
            agree = AgreePlane(d->refPlanes[i], d->sutPlanes[i], 0.1f);
        }
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}

void vxSIMD::Test_DeriveUnsmoothedTangents() {
    std::unique_ptr<TangentData> d(new TangentData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        vxDrawVert& v = d->ref[i];
        v.position.x = random.TestFloat();
        v.position.y = random.TestFloat();
        v.position.z = random.TestFloat();
        v.texCoord.x = random.Signed();
        v.texCoord.y = random.Signed();
        // Copied once the five vertex fields are set; the draws below fill only the dominant
        // triangle, which both processors share.
        d->sut[i] = v;
        dominantTri_t& tri = d->dominantTris[i];
        // The bases 1 and 9 keep the two corners apart: draws of 0 to 7 give i + 1 to i + 8 here
        // and i + 9 to i + 16 below. The remainder wraps at the end, so i = N - 1 with a draw of 0
        // gives vertex 0.
        tri.vert2 = (i + 1 + random.Bounded(8)) % N;
        tri.vert3 = (i + 9 + random.Bounded(8)) % N;
        tri.tangentScale = random.Signed();
        tri.bitangentScale = random.Signed();
        tri.normalScale = random.Signed();
    }
    const char* text = "DeriveUnsmoothedTangents()";
    const int refBest = TimedRuns([&] { testReference->DeriveUnsmoothedTangents(d->ref, d->dominantTris, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->DeriveUnsmoothedTangents(d->sut, d->dominantTris, N); });
    PrintUnderTestLine(text, N, best, refBest, AgreeUnitFrames(d->ref, d->sut, 0.1f));
}

// Every run normalises the same vertices again, so what is compared is the normalisation of
// frames that are already unit.
void vxSIMD::Test_NormalizeTangents() {
    std::unique_ptr<TangentData> d(new TangentData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        vxDrawVert& v = d->ref[i];
        for (int j = 0; j < 3; j++) {
            v.normal[j] = random.TestFloat();
            v.tangents[0][j] = random.TestFloat();
            v.tangents[1][j] = random.TestFloat();
        }
    }
    // The copy has to precede the reference runs, which normalise in place; taken later, it would
    // hand over vectors that are already unit.
    memcpy(d->sut, d->ref, sizeof(d->sut));
    const char* text = "NormalizeTangents()";
    const int refBest = TimedRuns([&] { testReference->NormalizeTangents(d->ref, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->NormalizeTangents(d->sut, N); });
    bool agree = true;
    for (int i = 0; i < N && agree; i++) {
        const vxDrawVert& a = d->ref[i];
        const vxDrawVert& b = d->sut[i];
        // Compared without Normalized, since length is the very thing under test: (1.1, 0, 0)
        // against (1, 0, 0) would pass after normalising. Positions are included to catch a write
        // outside the frame.
        agree = AgreeVec3(a.normal, b.normal, 0.01f) && AgreeVec3(a.tangents[0], b.tangents[0], 0.01f) &&
                AgreeVec3(a.tangents[1], b.tangents[1], 0.01f) && AgreeVec3(a.position, b.position, 0.01f);
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}

// A processor that writes a different number of cache entries fails even when every compared
// entry agrees; entries past the reference's count are not compared.
void vxSIMD::Test_CreateShadowCache() {
    std::unique_ptr<ShadowData> d(new ShadowData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        vxDrawVert& v = d->verts[i];
        // Spreads the points around the origin: a draw of 0 gives -100, 0.5 gives 0 and 0.75 gives
        // 50.
        v.position.x = (random.Unit() - 0.5f) * 200.0f;
        v.position.y = (random.Unit() - 0.5f) * 200.0f;
        v.position.z = (random.Unit() - 0.5f) * 200.0f;
        // Mixes both starting values through the array; a draw of exactly 0 gives 0.
        d->initialRemap[i] = random.Signed() > 0.0f ? -1 : 0;
    }
    vxVec3 lightOrigin;
    lightOrigin.x = (random.Unit() - 0.5f) * 200.0f;
    lightOrigin.y = (random.Unit() - 0.5f) * 200.0f;
    lightOrigin.z = (random.Unit() - 0.5f) * 200.0f;

    const char* text = "CreateShadowCache()";
    int refCount = 0;
    int sutCount = 0;
    const int refBest = TimedRuns([&] {
        // Restored inside the timed run, or the second run would start from the remap the first
        // one left. Both sides pay for the same copy, so the times stay comparable.
        memcpy(d->refRemap, d->initialRemap, sizeof(d->refRemap));
        refCount = testReference->CreateShadowCache(d->refCache, d->refRemap, lightOrigin, d->verts, N);
    });
    PrintReferenceLine(text, N, refBest);
    int best = TimedRuns([&] {
        memcpy(d->sutRemap, d->initialRemap, sizeof(d->sutRemap));
        sutCount = testUnderTest->CreateShadowCache(d->sutCache, d->sutRemap, lightOrigin, d->verts, N);
    });
    bool agree = true;
    for (int i = 0; i < N && agree; i++) {
        // The count is in entries and they are compared in pairs: a count of 6 covers i = 0, 1 and
        // 2, entries 0 to 5. The remap below is checked for all N vertices regardless.
        if (i < refCount / 2) {
            agree = AgreeVec4(d->refCache[i * 2], d->sutCache[i * 2], 0.01f) &&
                    AgreeVec4(d->refCache[i * 2 + 1], d->sutCache[i * 2 + 1], 0.01f);
        }
        // Keeping the earlier result in the condition stops a matching remap from hiding a cache
        // mismatch.
        agree = agree && d->refRemap[i] == d->sutRemap[i];
    }
    agree = agree && refCount == sutCount;
    PrintUnderTestLine(text, N, best, refBest, agree);

    const char* programText = "CreateVertexProgramShadowCache()";
    // Reuses the cache arrays of the first half, so this must stay after their comparison. This
    // routine takes neither a remap nor a light, so nothing needs restoring between runs.
    const int programRefBest =
        TimedRuns([&] { testReference->CreateVertexProgramShadowCache(d->refCache, d->verts, N); });
    PrintReferenceLine(programText, N, programRefBest);
    best = TimedRuns([&] { testUnderTest->CreateVertexProgramShadowCache(d->sutCache, d->verts, N); });
    agree = true;
    // No count is taken from this routine, so the full two entries for each vertex are compared.
    for (int i = 0; i < SHADOW_CACHE && agree; i++) {
        agree = AgreeVec4(d->refCache[i], d->sutCache[i], 0.01f);
    }
    PrintUnderTestLine(programText, N, best, programRefBest, agree);
}
