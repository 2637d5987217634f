// The offline shadow optimiser: caps hidden by other caps from a light at the origin, the
// levels' treatment of partly hidden caps, silhouette edges, cancelling opposite side quads,
// and the clean-up of a finished volume.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/lib/Heap.h"
#include "renderer/shadows/ShadowOptimize.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/TestCommon.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"

namespace {

// Caps from the light's side: each triangle (p0, p1, p2) faces away from the light at the
// origin, given to the optimiser as the cap (p2, p1, p0).
class ShadowOptimizeTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        ResetDmapState();
        R_InitTriSurfData();
    }
    void TearDown() override { ResetDmapState(); }
    // A right triangle at depth z (below the light), corner at (x, y), legs of the size.
    void AddCap(float x, float y, float z, float size) {
        const vxVec3 p[3] = {vxVec3(x, y, z), vxVec3(x + size, y, z), vxVec3(x, y + size, z)};
        for (int k = 2; k >= 0; k--) {
            indexes.push_back(static_cast<int32_t>(verts.size()));
            verts.push_back(vxVec4(p[k].x, p[k].y, p[k].z, 1.0f));
        }
    }
    void AddCapCorners(const vxVec3& p0, const vxVec3& p1, const vxVec3& p2) {
        for (const vxVec3& p : {p2, p1, p0}) {
            indexes.push_back(static_cast<int32_t>(verts.size()));
            verts.push_back(vxVec4(p.x, p.y, p.z, 1.0f));
        }
    }
    shadowOptResult_t Optimize(int level) {
        dmapGlobals.shadowOpt = level;
        return OptimizeShadowOccluders(verts.data(), indexes.data(), static_cast<int>(indexes.size()),
                                       vxPlane(0, 0, 1, 1000), vxVec3(0, 0, 0));
    }
    // Area of the front caps lying at depth z.
    static float FrontCapArea(const shadowOptResult_t& r, float z) {
        float area = 0.0f;
        for (int i = 0; i < r.frontCapIndexCount; i += 3) {
            const vxVec3& a = r.optVerts[r.optIndexes[i]];
            const vxVec3& b = r.optVerts[r.optIndexes[i + 1]];
            const vxVec3& c = r.optVerts[r.optIndexes[i + 2]];
            if (std::fabs(a.z - z) < 0.01f && std::fabs(b.z - z) < 0.01f && std::fabs(c.z - z) < 0.01f) {
                area += (b - a).Cross(c - a).Length() * 0.5f;
            }
        }
        return area;
    }
    static void Release(shadowOptResult_t& r) {
        Mem_Free(r.optVerts);
        Mem_Free(r.optIndexes);
    }
    static void CheckResult(const shadowOptResult_t& r) {
        EXPECT_EQ(r.frontCapIndexCount, r.rearCapIndexCount);
        EXPECT_EQ(r.indexCount, r.frontCapIndexCount + r.rearCapIndexCount + r.silIndexCount);
        EXPECT_EQ(r.indexCount % 3, 0);
        for (int i = 0; i < r.indexCount; i++) {
            ASSERT_GE(r.optIndexes[i], 0);
            ASSERT_LT(r.optIndexes[i], r.optVertCount);
        }
    }

    std::vector<vxVec4> verts;
    std::vector<int32_t> indexes;
};

TEST_F(ShadowOptimizeTest, CapsHiddenByNearerCapsAreRemoved) {
    const struct {
        const char* name;
        float x, y, size;  // the far cap at depth -20, below the near one (-100, -100, 200 at -10)
        int level;
        int outputTris;
        float farArea;  // of the far cap's visible part
    } cases[] = {
        {"wholly hidden", -20, -20, 20, 3, 1, 0.0f},
        {"beside the near cap", 1000, 0, 20, 3, 2, 200.0f},
        // The near cap's pyramid ends at x + y = 0: a quarter of this one lies inside it.
        {"partly hidden, level 2 keeps it whole", -10, -10, 40, 2, 2, 800.0f},
        {"partly hidden, level 3 keeps the visible part", -10, -10, 40, 3, -1, 600.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        verts.clear();
        indexes.clear();
        AddCap(-100, -100, -10, 200);
        AddCap(c.x, c.y, -20, c.size);
        shadowOptResult_t r = Optimize(c.level);
        CheckResult(r);
        if (c.outputTris >= 0) {
            EXPECT_EQ(r.frontCapIndexCount / 3, c.outputTris);
        }
        EXPECT_NEAR(FrontCapArea(r, -10), 20000.0f, 1.0f);
        EXPECT_NEAR(FrontCapArea(r, -20), c.farArea, 1.0f);
        Release(r);
    }
    EXPECT_TRUE(testCommon.printed.find("1 triangles completely invisible\n") != std::string::npos);
    EXPECT_TRUE(testCommon.printed.find("1 triangles fragmented\n") != std::string::npos);
}

TEST_F(ShadowOptimizeTest, SilhouetteEdgesCancelOnlyWhenUsedBothWays) {
    // A square of two caps: the diagonal is used both ways, four edges remain.
    AddCapCorners(vxVec3(0, 0, -10), vxVec3(10, 0, -10), vxVec3(0, 10, -10));
    AddCapCorners(vxVec3(10, 0, -10), vxVec3(10, 10, -10), vxVec3(0, 10, -10));
    shadowOptResult_t r = Optimize(1);
    CheckResult(r);
    EXPECT_EQ(r.silIndexCount, 4 * 6);
    Release(r);
    // The same cap twice: each edge used twice the same way gives two edges.
    verts.clear();
    indexes.clear();
    AddCap(0, 0, -10, 10);
    AddCap(0, 0, -10, 10);
    r = Optimize(1);
    CheckResult(r);
    EXPECT_EQ(r.silIndexCount, 6 * 6);
    Release(r);
}

// Two caps on either side of the plane x = 0 through the light, with edges on it running
// opposite ways: from level 4 the far one's side quad cancels the part of the near one's quad
// it coincides with.
TEST_F(ShadowOptimizeTest, OppositeQuadsOfOneSilhouettePlaneCancel) {
    int sides[2] = {0, 0};
    const int levels[2] = {3, 4};
    for (int k = 0; k < 2; k++) {
        verts.clear();
        indexes.clear();
        AddCapCorners(vxVec3(0, -50, -10), vxVec3(0, 50, -10), vxVec3(-50, 0, -10));
        AddCapCorners(vxVec3(0, 100, -20), vxVec3(0, -100, -20), vxVec3(100, 0, -20));
        shadowOptResult_t r = Optimize(levels[k]);
        CheckResult(r);
        sides[k] = r.silIndexCount;
        Release(r);
    }
    EXPECT_GT(sides[0], 0);
    EXPECT_LT(sides[1], sides[0]);
}

// A volume by hand: a side quad and its opposite partner, vertices within 0.1 of each other, a
// degenerate rear cap and a front cap.
TEST_F(ShadowOptimizeTest, TheCleanUpWeldsAndDropsOppositeQuadsAndDegenerateTriangles) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    const vxVec3 positions[] = {vxVec3(0, 0, 0),  vxVec3(10, 0, 0),    vxVec3(10, 0, -50), vxVec3(0, 0, -50),
                                vxVec3(0, 10, 0), vxVec3(0.05f, 0, 0), vxVec3(0, 10, -50)};
    const int numVerts = 7;
    R_AllocStaticTriSurfShadowVerts(tri, numVerts);
    for (int k = 0; k < numVerts; k++) {
        tri->shadowVerts[k] = vxVec4(positions[k].x, positions[k].y, positions[k].z, 0.5f);
    }
    tri->numVerts = numVerts;
    // Sides: quad (a, b, c, d, a, c) = (0, 1, 2, 3, 0, 2), its partner (1, 0, x, 2, x, 3), and a
    // quad over another edge. Then a rear cap with vertex 5 welded onto 0, a front cap.
    const int32_t idx[] = {0, 1, 2, 3, 0, 2, 1, 0, 3, 2, 1, 3, 0, 4, 6, 3, 0, 6, 0, 5, 4, 0, 1, 4};
    const int numIndexes = static_cast<int>(sizeof(idx) / sizeof(idx[0]));
    R_AllocStaticTriSurfIndexes(tri, numIndexes);
    for (int i = 0; i < numIndexes; i++) {
        tri->indexes[i] = idx[i];
    }
    tri->numIndexes = numIndexes;
    tri->noCaps = 18;
    tri->noFrontCaps = 21;
    CleanupOptimizedShadowTris(tri);
    EXPECT_EQ(tri->numVerts, 6);
    for (int k = 0; k < tri->numVerts; k++) {
        EXPECT_EQ(tri->shadowVerts[k].w, 1.0f);
    }
    EXPECT_EQ(tri->noCaps, 6);
    EXPECT_EQ(tri->noFrontCaps, 6);
    EXPECT_EQ(tri->numIndexes, 9);
    for (int i = 0; i < tri->numIndexes; i += 3) {
        EXPECT_NE(tri->indexes[i], tri->indexes[i + 1]);
        EXPECT_NE(tri->indexes[i + 1], tri->indexes[i + 2]);
        EXPECT_NE(tri->indexes[i], tri->indexes[i + 2]);
    }
    EXPECT_NE(testCommon.printed.find("removed 1 degenerate triangles from shadow\n"), std::string::npos);
    R_FreeStaticTriSurf(tri);
}

TEST_F(ShadowOptimizeTest, AnIndexOutsideTheVolumeIsAnError) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfShadowVerts(tri, 3);
    tri->numVerts = 3;
    R_AllocStaticTriSurfIndexes(tri, 3);
    tri->indexes[0] = 0;
    tri->indexes[1] = 1;
    tri->indexes[2] = 3;
    tri->numIndexes = 3;
    try {
        CleanupOptimizedShadowTris(tri);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& error) {
        EXPECT_STREQ(error.what(), "CleanupOptimizedShadowTris: index out of range");
    }
    R_FreeStaticTriSurf(tri);
}

}  // namespace
