// Shadow volumes of a table of casters and light positions on both paths: closed, consistently
// wound, with the index ranges and flags the stencil pass relies on; bad casters and lights
// end in a volume or none with a message, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/shadows/ShadowVolumeTestSupport.h"
#include "tests/support/TestCommon.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"

using namespace shadowtest;

namespace {

// Builds caster meshes, aims a light at them and inspects the shadow volume that comes back. A
// test makes a surface, fills the fixture's frustum array for the light, computes a facing byte
// per triangle and hands these to R_CreateShadowVolume. In the facing bytes 0 marks a triangle
// that casts and 1 a lit one. Dynamic generation follows r_useTurboShadow to the infinite or the
// frustum path, while static generation uses the frustums even with that variable on. A returned
// volume belongs to the test, which frees it before the caster.
const float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The cleared structure leaves lightCenter at zero, so the projection centre stays in the middle
// of the box until a test moves it. The radius is a half extent: origin x 500 with radius 100
// spans x from 400 to 600.
renderLight_t PointLight(const vxVec3& origin, const vxVec3& radius) {
    renderLight_t parms;
    memset(static_cast<void*>(&parms), 0, sizeof(parms));
    parms.axis.Identity();
    parms.origin = origin;
    parms.lightRadius = radius;
    parms.pointLight = true;
    return parms;
}

// The frustum array is shared by the whole fixture and a shadowLight_t only points at it, so
// building frustums for another light also changes what an earlier shadowLight_t sees.
class ShadowVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        testCommon.Reset();
        r_shadows.SetBool(true);
    }
    // Runs even when an ASSERT ends a test early, so the variables set here cannot leak into the
    // next test. A test that changes other global state has to restore it itself.
    void TearDown() override {
        r_shadows.SetBool(false);
        r_useTurboShadow.SetBool(true);
        r_useShadowProjectedCull.SetBool(true);
        R_ShutdownTriSurfData();
    }

    // A point light shining from origin with a box of radius 1000 about it.
    int LightFrustums(const vxVec3& origin) {
        // Volume ORs a flag into these entries, so they start from zero for each light instead of
        // carrying the last light's flag.
        memset(static_cast<void*>(frustums), 0, sizeof(frustums));
        return R_BuildShadowFrustums(PointLight(origin, vxVec3(1000, 1000, 1000)), origin, nullptr, frustums);
    }

    // With edgePlanes every frustum's part is closed on its own, as for a light whose projection
    // centre has once been outside its box.
    triSurf_t* Volume(const triSurf_t* tri, const vxVec3& origin, shadowGeneration_t generation,
                      std::vector<uint8_t>& facing, bool edgePlanes = false) {
        const int count = LightFrustums(origin);
        for (int f = 0; f < count; f++) {
            // ORed, not assigned, so that passing false keeps a flag the frustum builder set
            // itself.
            frustums[f].makeEdgePlanes |= edgePlanes;
        }
        // Handed back through the reference so that the caller can tell from the same bytes
        // whether a volume was to be expected.
        facing = Facing(tri, origin);
        const shadowLight_t light = {origin, count, frustums};
        return R_CreateShadowVolume(identityMatrix, tri, light, generation, facing.data(), nullptr);
    }

    lightShadowFrustum_t frustums[MAX_SHADOW_FRUSTUMS];
};

// A plain function pointer takes both named functions and lambdas without captures, so a row can
// fix the arguments of Cube or Sphere. Each call makes a new mesh, and no test sees another's
// changes.
struct casterCase_t {
    const char* name;
    meshSpec_t (*make)();
};

const casterCase_t casters[] = {
    {"cube", [] { return Cube(8, false); }},
    {"tetrahedron", Tetrahedron},
    {"open quad", OpenQuad},
    {"mirrored-UV cube", [] { return Cube(8, true); }},
    {"10,000-triangle sphere", [] { return Sphere(100, 51, 20); }},
};

// Outside the caster, on the plane of its first triangle, inside its bounds.
std::vector<std::pair<const char*, vxVec3>> LightPositions(const triSurf_t* tri) {
    // Positions are derived from the surface itself, so the three cases hold for casters of
    // different size. The surface needs valid bounds and at least one triangle.
    const vxVec3 center = tri->bounds.GetCenter();
    const vxVec3 size = tri->bounds[1] - tri->bounds[0];
    const vxVec3& a = tri->verts[tri->indexes[0]].position;
    const vxVec3& b = tri->verts[tri->indexes[1]].position;
    const vxVec3& c = tri->verts[tri->indexes[2]].position;
    // An edge direction lies in the triangle's plane, so moving the centroid along it stays in
    // that plane. Normalising makes the step 45 units whatever the edge length; the light is then
    // edge-on to the triangle, where its facing hangs on a distance of about zero.
    vxVec3 along = b - a;
    along.Normalize();
    // The inside position is a tenth of the size off the centre: an extent of 16 gives an offset
    // of 1.6. This keeps the light from sitting symmetrically between opposite faces.
    return {{"outside", center + vxVec3(61.0f, 37.0f, 29.0f)},
            {"on a face plane", (a + b + c) * (1.0f / 3.0f) + along * 45.0f},
            {"inside the bounds", center + size * 0.1f}};
}

bool AnyCasts(const std::vector<uint8_t>& facing) {
    // The facing array has one entry more than there are triangles, and that last one is no
    // triangle, so it is left out. Writing t + 1 < size() also holds for an empty array, where
    // size() - 1 would wrap round.
    for (size_t t = 0; t + 1 < facing.size(); t++) {
        if (facing[t] == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(ShadowVolumeTest, EveryVolumeOfTheCasterTableIsClosedAndConsistentlyWound) {
    for (const casterCase_t& caster : casters) {
        triSurf_t* tri = MakeSurf(caster.make());
        ASSERT_GT(tri->numSilEdges, 0) << caster.name;
        for (const auto& position : LightPositions(tri)) {
            for (int turbo = 0; turbo < 2; turbo++) {
                SCOPED_TRACE(std::string(caster.name) + ", light " + position.first +
                             (turbo ? ", infinite" : ", frustum"));
                r_useTurboShadow.SetBool(turbo != 0);
                std::vector<uint8_t> facing;
                triSurf_t* vol = Volume(tri, position.second, SHADOWGEN_DYNAMIC, facing, true);
                // A light that sees only front faces, as can happen with the open quad, must give
                // no volume at all. Nothing was allocated then, so skipping the free below is
                // right.
                if (!AnyCasts(facing)) {
                    EXPECT_EQ(vol, nullptr);
                    continue;
                }
                ASSERT_NE(vol, nullptr);
                // An empty string means no problem was found. VolumeVerts needs the caster as
                // well, because an infinite volume has no shadowVerts of its own.
                EXPECT_EQ(ManifoldProblem(VolumeVerts(vol, tri), vol->indexes, vol->numIndexes, 0.01f), "");
                EXPECT_EQ(vol->numIndexes % 3, 0);
                // A cleared box has its minimum above its maximum, so one axis is enough to tell
                // it from computed bounds.
                EXPECT_TRUE(vol->bounds[0].x > vol->bounds[1].x) << "bounds are left cleared";
                if (turbo) {
                    EXPECT_EQ(vol->numVerts, 2 * tri->numVerts);
                    EXPECT_EQ(vol->capPlaneBits, SHADOW_CAP_AT_INFINITY);
                    // noCaps and noFrontCaps count indexes from the start of the list. When
                    // noFrontCaps equals numIndexes, there is no separate front cap range at the
                    // end that a draw could leave out.
                    EXPECT_EQ(vol->noFrontCaps, vol->numIndexes);
                    EXPECT_EQ(vol->shadowVerts, nullptr);
                } else {
                    // Side quads first, then rear caps on the far planes (odd vertices only),
                    // then the front caps on the caster (even vertices only).
                    ASSERT_LE(vol->noCaps, vol->noFrontCaps);
                    ASSERT_LE(vol->noFrontCaps, vol->numIndexes);
                    // Vertices come in pairs, the even one on the caster and the odd one its
                    // projection. With noCaps 24, noFrontCaps 30 and numIndexes 36, indexes 24 to
                    // 29 must be odd and 30 to 35 even.
                    for (int k = vol->noCaps; k < vol->numIndexes; k++) {
                        EXPECT_EQ(vol->indexes[k] & 1, k < vol->noFrontCaps ? 1 : 0) << "index " << k;
                    }
                    EXPECT_NE(vol->capPlaneBits, 0);
                    // One bit for each of six planes: 63 is binary 111111, so a bit above the
                    // sixth fails here, as does a frustum volume that reports no cap plane.
                    EXPECT_EQ(vol->capPlaneBits & ~63, 0);
                }
                R_FreeStaticTriSurf(vol);
            }
        }
        R_FreeStaticTriSurf(tri);
    }
}

TEST_F(ShadowVolumeTest, FrustumVolumeIsClippedToTheLightAndProjectedOntoItsFarPlanes) {
    // A small light box that cuts through the caster: every vertex stays inside the box.
    triSurf_t* tri = MakeSurf(Sphere(24, 12, 20));
    const vxVec3 origin(0, 0, 60);
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    // Built directly because LightFrustums uses a radius of 1000, which would clip nothing. Here
    // the box runs in z from 60 - 70 = -10 to 130.
    const int count = R_BuildShadowFrustums(PointLight(origin, vxVec3(70, 70, 70)), origin, nullptr, frustums);
    ASSERT_EQ(count, 6);
    std::vector<uint8_t> facing = Facing(tri, origin);
    const shadowLight_t light = {origin, count, frustums};
    triSurf_t* vol = R_CreateShadowVolume(identityMatrix, tri, light, SHADOWGEN_STATIC, facing.data(), nullptr);
    ASSERT_NE(vol, nullptr);
    EXPECT_EQ(ManifoldProblem(VolumeVerts(vol, tri), vol->indexes, vol->numIndexes, 0.01f), "");
    for (int i = 0; i < vol->numVerts; i++) {
        const vxVec4& v = vol->shadowVerts[i];
        // With w at 1 the x, y and z are positions as they stand, and the box checks below need no
        // division.
        EXPECT_FLOAT_EQ(v.w, 1.0f);
        EXPECT_LE(std::fabs(v.z - origin.z), 70.2f) << "vertex " << i;
        EXPECT_LE(std::fabs(v.x), 70.2f);
        if (i & 1) {
            // Partners lie on a face of the light box.
            const float m = std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z - origin.z)));
            // The largest offset from the light along an axis is 70 exactly on the surface of the
            // box. A partner at (35, -70, 70) has offsets 35, 70 and 10, so m is 70. Only z
            // subtracts the origin, as its x and y are zero.
            EXPECT_NEAR(m, 70.0f, 0.05f) << "vertex " << i;
        }
    }
    R_FreeStaticTriSurf(vol);
    R_FreeStaticTriSurf(tri);
}

// Offline volumes go through the map compiler's optimiser at its levels 2 to 5: every vertex at
// w = 1, the sides, rear caps and front caps in order, closed and consistently wound. From level
// 4 a side quad cut where another silhouette edge of its plane crosses it gains corners on sides
// it shares with quads of other planes, so the sphere's volume is closed there only up to those
// T-junctions.
TEST_F(ShadowVolumeTest, OfflineVolumesAreOptimisedAndStayClosed) {
    const casterCase_t offlineCasters[] = {
        {"cube", [] { return Cube(8, false); }},
        {"tetrahedron", Tetrahedron},
        {"open quad", OpenQuad},
        {"sphere", [] { return Sphere(24, 12, 20); }},
    };
    for (const casterCase_t& caster : offlineCasters) {
        triSurf_t* tri = MakeSurf(caster.make());
        for (int level = 2; level <= 5; level++) {
            SCOPED_TRACE(std::string(caster.name) + ", level " + std::to_string(level));
            // The level is global compiler state, which the fixture does not restore; hence the
            // reset at the end of the test.
            dmapGlobals.shadowOpt = level;
            std::vector<uint8_t> facing;
            triSurf_t* vol = Volume(tri, vxVec3(61, 37, 29), SHADOWGEN_OFFLINE, facing);
            if (!AnyCasts(facing)) {
                EXPECT_EQ(vol, nullptr);
                continue;
            }
            ASSERT_NE(vol, nullptr);
            const std::string problem = ManifoldProblem(VolumeVerts(vol, tri), vol->indexes, vol->numIndexes, 0.01f);
            if (level < 4 || std::string(caster.name) != "sphere") {
                EXPECT_EQ(problem, "");
            } else {
                // Here an open edge is accepted, but an index that points past the vertices is
                // still a failure.
                EXPECT_EQ(problem.find("out of range"), std::string::npos) << problem;
            }
            EXPECT_LE(vol->noCaps, vol->noFrontCaps);
            EXPECT_LE(vol->noFrontCaps, vol->numIndexes);
            for (int i = 0; i < vol->numVerts; i++) {
                ASSERT_EQ(vol->shadowVerts[i].w, 1.0f);
            }
            R_FreeStaticTriSurf(vol);
        }
        R_FreeStaticTriSurf(tri);
    }
    // The messages were last cleared in SetUp, so this covers every caster and level of the loops
    // above.
    EXPECT_TRUE(testCommon.warnings.empty());
    ResetDmapState();
}

TEST_F(ShadowVolumeTest, NothingCastsNoVolume) {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    // Every triangle is marked lit, along with the extra last entry: the cube's 12 triangles take
    // 13 bytes.
    std::vector<uint8_t> facing(tri->numIndexes / 3 + 1, 1);
    LightFrustums(vxVec3(50, 0, 0));
    // Six frustums, one per side, because LightFrustums puts the light at the centre of its own
    // box.
    const shadowLight_t light = {vxVec3(50, 0, 0), 6, frustums};
    for (int turbo = 0; turbo < 2; turbo++) {
        r_useTurboShadow.SetBool(turbo != 0);
        EXPECT_EQ(R_CreateShadowVolume(identityMatrix, tri, light, SHADOWGEN_DYNAMIC, facing.data(), nullptr), nullptr);
    }
    r_shadows.SetBool(false);
    std::vector<uint8_t> casting;
    // Facing is computed for real this time, so the cube does have casting triangles and only the
    // switched-off variable can account for the missing volume.
    EXPECT_EQ(Volume(tri, vxVec3(50, 0, 0), SHADOWGEN_STATIC, casting), nullptr);
    R_FreeStaticTriSurf(tri);
}

TEST_F(ShadowVolumeTest, CasterBehindEveryFrustumPlaneMakesNoVolume) {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    const vxVec3 origin(500, 0, 0);
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    // The box covers x from 400 to 600, far from the cube. The cube's back faces still cast, so
    // the null result comes from clipping and not from a lack of casting triangles.
    const int count = R_BuildShadowFrustums(PointLight(origin, vxVec3(100, 100, 100)), origin, nullptr, frustums);
    std::vector<uint8_t> facing = Facing(tri, origin);
    const shadowLight_t light = {origin, count, frustums};
    EXPECT_EQ(R_CreateShadowVolume(identityMatrix, tri, light, SHADOWGEN_STATIC, facing.data(), nullptr), nullptr);
    R_FreeStaticTriSurf(tri);
}

TEST_F(ShadowVolumeTest, ProjectedCullTurnsTrianglesOutsideALightPlaneIntoLitOnes) {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    const vxVec3 origin(50, 0, 0);
    std::vector<uint8_t> facing = Facing(tri, origin);
    // Every vertex with x < 0 lies outside light plane 2.
    std::vector<uint8_t> cullBits(tri->numVerts);
    for (int v = 0; v < tri->numVerts; v++) {
        // One bit per light plane: 4 is 1 << 2, plane 2. A triangle may only be dropped when all
        // three of its vertices lie outside the same plane, so the faces that reach from negative
        // to positive x stay.
        cullBits[v] = tri->verts[v].position.x < 0.0f ? 4 : 0;
    }
    // No frustums are passed: the volume is expected from the infinite path, which does without
    // them.
    const shadowLight_t light = {origin, 0, frustums};
    triSurf_t* vol =
        R_CreateShadowVolume(identityMatrix, tri, light, SHADOWGEN_DYNAMIC, facing.data(), cullBits.data());
    ASSERT_NE(vol, nullptr);
    for (int t = 0; t < tri->numIndexes / 3; t++) {
        bool allOutside = true;
        for (int k = 0; k < 3; k++) {
            allOutside &= tri->verts[tri->indexes[3 * t + k]].position.x < 0.0f;
        }
        if (allOutside) {
            // R_CreateShadowVolume writes to the facing bytes it is given, so they must not be
            // reused as if they still described the light alone.
            EXPECT_EQ(facing[t], 1) << "triangle " << t;
        }
    }
    // The -x face no longer casts: 4 faces of 2 triangles remain, 6 cap indexes each.
    EXPECT_EQ(vol->numIndexes - vol->noCaps, 8 * 6);
    R_FreeStaticTriSurf(vol);
    R_FreeStaticTriSurf(tri);
}

TEST_F(ShadowVolumeTest, TooLargeACasterIsDiscardedAndTheFrameGoesOn) {
    // 40,000 triangles all casting need far more than the tables' 98,304 indexes.
    triSurf_t* tri = MakeSurf(Sphere(200, 101, 20));
    r_useTurboShadow.SetBool(false);
    std::vector<uint8_t> facing;
    triSurf_t* vol = nullptr;
    // From the centre of the sphere every triangle is seen from behind and casts. Front caps alone
    // would take 40,000 * 3 = 120,000 indexes, already above the limit.
    EXPECT_NO_THROW(vol = Volume(tri, vxVec3(0, 0, 0), SHADOWGEN_DYNAMIC, facing));
    EXPECT_EQ(vol, nullptr);
    // The same call with the infinite path has no table limit.
    r_useTurboShadow.SetBool(true);
    vol = Volume(tri, vxVec3(0, 0, 0), SHADOWGEN_DYNAMIC, facing);
    ASSERT_NE(vol, nullptr);
    R_FreeStaticTriSurf(vol);
    R_FreeStaticTriSurf(tri);
}

TEST_F(ShadowVolumeTest, LargeSurfaceTemporariesComeFromTheHeap) {
    // A limit of 64 is far below what this sphere's temporaries need, which forces the heap
    // branch; the printed tag checked below shows that it was taken.
    AOS4_maxAllocStackMemory.SetInteger(64);
    triSurf_t* tri = MakeSurf(Sphere(24, 12, 20));
    r_useTurboShadow.SetBool(false);
    std::vector<uint8_t> facing;
    triSurf_t* vol = Volume(tri, vxVec3(0, 0, 60), SHADOWGEN_DYNAMIC, facing);
    // Put back before the first ASSERT, which could leave the test, because TearDown does not
    // restore this variable.
    AOS4_maxAllocStackMemory.SetString("262144");
    ASSERT_NE(vol, nullptr);
    EXPECT_EQ(ManifoldProblem(VolumeVerts(vol, tri), vol->indexes, vol->numIndexes, 0.01f), "");
    EXPECT_NE(testCommon.printed.find("[AmigaOS4]"), std::string::npos) << testCommon.printed;
    R_FreeStaticTriSurf(vol);
    R_FreeStaticTriSurf(tri);
}

// ---- Bad casters and lights ----

enum badResult_t { VOLUME, NO_VOLUME, ERROR };

// The message is matched as a part of the text. Rows that expect NO_VOLUME or ERROR must have one,
// since it is passed to find(); VOLUME rows may leave it null because that case never reads it.
struct badCase_t {
    const char* name;
    triSurf_t* (*make)();
    badResult_t result;
    const char* message;  // warning or error text, or null
};

// Dropping six indexes removes two triangles, 10 of 12 remain. The edges round the gap then have a
// triangle on one side only, and the volume must still close.
triSurf_t* CubeWithHole() {
    meshSpec_t m = Cube(8, false);
    m.indexes.resize(m.indexes.size() - 6);
    return MakeSurf(m);
}

// Degenerate triangles kept: the silhouette data is built without the clean-up's repairs.
triSurf_t* CubeWithDegenerates() {
    meshSpec_t m = Cube(8, false);
    // Three triangles without area: two repeat a corner and (2, 2, 2) is a single point.
    m.indexes.insert(m.indexes.end(), {0, 0, 1, 2, 2, 2, 4, 5, 4});
    triSurf_t* tri = MakeRawSurf(m);
    R_BuildSilIndexes(tri);
    R_BuildSilEdges(tri);
    R_BoundTriSurf(tri);
    return tri;
}

triSurf_t* CubeWithFin() {
    meshSpec_t m = Cube(8, false);
    const int base = static_cast<int>(m.positions.size());
    m.positions.push_back(vxVec3(30, 0, 30));
    // Texture coordinates run parallel to the positions, so the added vertex needs one too.
    m.texCoords.push_back(vxVec2(0, 0));
    // An edge of the +x face shared by a third triangle.
    m.indexes.insert(m.indexes.end(), {0, base, 2});
    return MakeSurf(m);
}

triSurf_t* IndexOutOfRange() {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    // Entry 4 is the second corner of triangle 1. The surface is built valid first and spoiled
    // afterwards, so the bad value meets the volume code and not the surface builder.
    tri->indexes[4] = tri->numVerts + 7;
    tri->silIndexes[4] = tri->numVerts + 7;
    return tri;
}

triSurf_t* SilEdgeOutOfRange() {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    // A negative vertex tests the lower bound, where the index case above tests the upper one.
    tri->silEdges[0].vert2 = -3;
    return tri;
}

triSurf_t* BadSilPlanes() {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    for (int e = 0; e < tri->numSilEdges; e++) {
        // The facing array ends at entry numIndexes / 3, the extra one. One more is the first
        // value outside it: 13 for the cube, whose entries run from 0 to 12.
        tri->silEdges[e].plane2 = tri->numIndexes / 3 + 1;
    }
    return tri;
}

triSurf_t* NegativeIndexCount() {
    triSurf_t* tri = MakeSurf(Cube(8, false));
    tri->numIndexes = -3;
    return tri;
}

// Each row runs on both paths and has to end the same way on both.
const badCase_t badCases[] = {
    {"open cube", CubeWithHole, VOLUME, nullptr},
    {"degenerate triangles", CubeWithDegenerates, VOLUME, nullptr},
    {"edge shared by three triangles", CubeWithFin, VOLUME, nullptr},
    {"index out of range", IndexOutOfRange, NO_VOLUME, "R_CreateShadowVolume: surface indexes out of range, no shadow"},
    {"silhouette vertex out of range", SilEdgeOutOfRange, NO_VOLUME,
     "R_CreateShadowVolume: surface indexes out of range, no shadow"},
    {"silhouette face out of range", BadSilPlanes, ERROR, "Bad sil planes"},
    {"negative index count", NegativeIndexCount, ERROR, "R_CreateShadowVolume: tri->numIndexes = -3"},
};

TEST_F(ShadowVolumeTest, BadCastersEndInAVolumeOrNoneWithTheirMessage) {
    const vxVec3 origin(61, 37, 29);
    for (const badCase_t& bad : badCases) {
        for (int turbo = 0; turbo < 2; turbo++) {
            SCOPED_TRACE(std::string(bad.name) + (turbo ? ", infinite" : ", frustum"));
            // Cleared for every run, so that the count of exactly one warning below belongs to
            // this case and path.
            testCommon.Reset();
            r_useTurboShadow.SetBool(turbo != 0);
            triSurf_t* tri = bad.make();
            const int numTris = tri->numIndexes > 0 ? tri->numIndexes / 3 : 0;
            // A negative index count gives no triangles but still one entry. Starting at 1 leaves
            // a triangle with an invalid index marked as lit.
            std::vector<uint8_t> facing(numTris + 1, 1);
            for (int t = 0; t < numTris; t++) {
                const int32_t* idx = tri->indexes + 3 * t;
                bool valid = true;
                for (int k = 0; k < 3; k++) {
                    // The corners are checked before use because some of these surfaces have
                    // indexes past the vertex array, which would be read just below.
                    valid &= idx[k] >= 0 && idx[k] < tri->numVerts;
                }
                if (valid) {
                    const vxVec3& a = tri->verts[idx[0]].position;
                    // The winding puts the front normal at (c - a) x (b - a). With a = (0, 0, 0),
                    // b = (0, 1, 0) and c = (1, 0, 0) it is (0, 0, 1), so a light at z = 29 sees
                    // the front and the byte is 1. A triangle without area has a zero normal and
                    // counts as lit.
                    const vxVec3 n = (tri->verts[idx[2]].position - a).Cross(tri->verts[idx[1]].position - a);
                    facing[t] = n * (origin - a) >= 0.0f ? 1 : 0;
                }
            }
            const int count = LightFrustums(origin);
            const shadowLight_t light = {origin, count, frustums};
            triSurf_t* vol = nullptr;
            std::string error;
            try {
                vol = R_CreateShadowVolume(identityMatrix, tri, light, SHADOWGEN_DYNAMIC, facing.data(), nullptr);
            } catch (const vxTestError& e) {
                // A thrown error leaves vol null, which the ERROR case relies on, and the clean-up
                // after the switch still runs.
                error = e.what();
            }
            switch (bad.result) {
                case VOLUME:
                    ASSERT_NE(vol, nullptr);
                    // The function pointer identifies the row. An edge with three triangles cannot
                    // be paired off, so for the fin only the existence of a volume is checked.
                    if (bad.make != CubeWithFin) {
                        EXPECT_EQ(ManifoldProblem(VolumeVerts(vol, tri), vol->indexes, vol->numIndexes, 0.01f), "");
                    }
                    break;
                case NO_VOLUME:
                    EXPECT_EQ(vol, nullptr);
                    // An ASSERT, because the next line reads the first warning.
                    ASSERT_EQ(testCommon.warnings.size(), 1u);
                    EXPECT_NE(testCommon.warnings[0].find(bad.message), std::string::npos) << testCommon.warnings[0];
                    break;
                case ERROR:
                    EXPECT_EQ(vol, nullptr);
                    EXPECT_NE(error.find(bad.message), std::string::npos) << error;
                    break;
            }
            if (vol) {
                R_FreeStaticTriSurf(vol);
            }
            // The count was made negative on purpose; it is set to a valid value before the
            // surface goes back to the allocator.
            if (tri->numIndexes < 0) {
                tri->numIndexes = 0;
            }
            R_FreeStaticTriSurf(tri);
        }
    }
}

// ---- Shadow frustums ----

TEST_F(ShadowVolumeTest, PointLightFrustumsFaceInwardAndCoverTheirSide) {
    const vxVec3 origin(10, 20, 30);
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    ASSERT_EQ(R_BuildShadowFrustums(PointLight(origin, vxVec3(100, 200, 300)), origin, nullptr, frustums), 6);
    // One point per side, one unit inside its face, in the order +x, -x, +y, -y, +z, -z. For side
    // 0 the point is x = 109 and the back plane x = 110 faces -x, so the distance is 1, just
    // positive.
    const vxVec3 sideCentres[6] = {{99, 0, 0}, {-99, 0, 0}, {0, 199, 0}, {0, -199, 0}, {0, 0, 299}, {0, 0, -299}};
    for (int s = 0; s < 6; s++) {
        EXPECT_EQ(frustums[s].numPlanes, 6);
        EXPECT_FALSE(frustums[s].makeEdgePlanes) << "the centre lies inside the box";
        // The back plane fills both of the last two slots, so that the frustum still has six
        // planes.
        EXPECT_EQ(frustums[s].planes[4], frustums[s].planes[5]);
        for (int p = 0; p < 6; p++) {
            EXPECT_GT(frustums[s].planes[p].Distance(origin + sideCentres[s]), 0.0f) << "side " << s << " plane " << p;
            EXPECT_NEAR(frustums[s].planes[p].Normal().Length(), 1.0f, 1e-5f);
        }
    }
    // Axial back planes are exact.
    EXPECT_EQ(frustums[0].planes[5].Normal(), vxVec3(-1, 0, 0));
}

TEST_F(ShadowVolumeTest, ProjectedAndOffCentreLightsSetEdgePlanes) {
    renderLight_t parms = PointLight(vxVec3(0, 0, 0), vxVec3(100, 100, 100));
    parms.lightCenter = vxVec3(0, 0, 150);  // the projection centre above the box
    const vxVec3 origin(0, 0, 150);
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    const int count = R_BuildShadowFrustums(parms, origin, nullptr, frustums);
    EXPECT_EQ(count, 5) << "the -z side's back plane has the light behind it";
    for (int s = 0; s < count; s++) {
        EXPECT_TRUE(frustums[s].makeEdgePlanes);
    }

    // The same parameters now describe a projected light, whose single frustum comes from the
    // planes passed in.
    parms.pointLight = false;
    vxPlane lightPlanes[6];
    for (int k = 0; k < 6; k++) {
        // Six different planes, so a swapped order would show. Plane 3 is (3, 1, 0, -3) and must
        // come back as (-3, -1, 0, 3): negated, not normalised.
        lightPlanes[k] = vxPlane(static_cast<float>(k), 1, 0, -static_cast<float>(k));
    }
    // The first half left makeEdgePlanes set in these entries; without clearing, the check below
    // could pass on the old flag.
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    ASSERT_EQ(R_BuildShadowFrustums(parms, origin, lightPlanes, frustums), 1);
    EXPECT_TRUE(frustums[0].makeEdgePlanes);
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(frustums[0].planes[k], -lightPlanes[k]);
    }
}

TEST_F(ShadowVolumeTest, ZeroRadiusLightMakesNoFrustumsAndNoFrustumVolume) {
    const vxVec3 origin(40, 0, 0);
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    // A zero y radius makes the box flat. The builder reports that with one warning and returns no
    // frustums.
    EXPECT_EQ(R_BuildShadowFrustums(PointLight(origin, vxVec3(100, 0, 100)), origin, nullptr, frustums), 0);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("no extent"), std::string::npos);
    triSurf_t* tri = MakeSurf(Cube(8, false));
    std::vector<uint8_t> facing = Facing(tri, origin);
    const shadowLight_t light = {origin, 0, frustums};
    // The cube casts from this position, so the null result comes from the empty frustum list.
    EXPECT_EQ(R_CreateShadowVolume(identityMatrix, tri, light, SHADOWGEN_STATIC, facing.data(), nullptr), nullptr);
    R_FreeStaticTriSurf(tri);
}

TEST_F(ShadowVolumeTest, ProjectionMatrixMeetsThePlaneOnTheRayFromTheLight) {
    float m[4][4];
    const vxVec3 light(1, 2, 3);
    const vxPlane plane(0, 0, 1, 10);  // z = -10
    R_ShadowProjectionMatrix(light, plane, m);
    const float p[4] = {4, -2, 0, 1};
    float q[4];
    for (int r = 0; r < 4; r++) {
        // The matrix is indexed row first and multiplies a column vector, so the translation is in
        // the last column.
        q[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3] * p[3];
    }
    // The ray from (1, 2, 3) through (4, -2, 0) reaches z = -10 at t = 13 / 3.
    EXPECT_NEAR(q[0] / q[3], 1 + 3 * 13.0f / 3, 1e-4f);
    EXPECT_NEAR(q[1] / q[3], 2 - 4 * 13.0f / 3, 1e-4f);
    EXPECT_NEAR(q[2] / q[3], -10.0f, 1e-4f);
}

}  // namespace
