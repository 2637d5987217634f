// The local triangle-surface trace: front-side entry only, the nearest hit with ties kept,
// inclusive edges, the radius around edges and corners, and agreement with a trace that
// tests every triangle on random segments over generated meshes.
#include <gtest/gtest.h>

#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfTrace.h"
#include "tests/renderer/shadows/TriSurfTraceTestSupport.h"

namespace {

// Runs R_LocalTriSurfTrace on hand-made and generated surfaces and checks the fraction, point,
// normal and vertex indexes it reports. The hand-made cases state their results as numbers, while
// the last test compares with tracetest::BruteTrace on the same surface, so that both traces read
// the same face planes. Surfaces come from the tracetest builders and go through Keep, which
// records them for TearDown to free. A surface must therefore be made after SetUp and must not be
// freed by the test itself.
class TriSurfTraceTest : public testing::Test {
protected:
    void SetUp() override { R_InitTriSurfData(); }
    void TearDown() override {
        // The surfaces go back first and the surface data is shut down after them, the reverse of
        // the order in which they came up.
        for (triSurf_t* tri : surfs) {
            R_FreeStaticTriSurfNow(tri);
        }
        R_ShutdownTriSurfData();
    }
    triSurf_t* Keep(triSurf_t* tri) {
        surfs.push_back(tri);
        return tri;
    }
    // One triangle in z = 0 with corners (0,0), (0,10), (10,0), facing +z.
    triSurf_t* Triangle() {
        // Seen from +z these corners run clockwise, which is what makes +z the front. Swapping two
        // indexes would turn the triangle over, and the downward segments would then miss.
        return Keep(tracetest::MakeSurf({vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 0, 0)}, {0, 1, 2}));
    }
    std::vector<triSurf_t*> surfs;
};

TEST_F(TriSurfTraceTest, SegmentCasesAgainstOneTriangle) {
    struct traceCase_t {
        const char* what;
        vxVec3 start, end;
        float radius;
        float fraction;  // 1: a miss
    };
    // The slanted segment falls from z = 4 to -4 and meets the plane halfway, at (2,2,0), hence
    // 0.5. The corner cases measure straight to the corner: (-0.3,-0.3) is about 0.42 away and
    // inside a radius of 0.5, (-0.4,-0.4) is about 0.57 away and outside it.
    const traceCase_t cases[] = {
        {"straight down through the middle", {2, 2, 10}, {2, 2, -10}, 0, 0.5f},
        {"slanted, entering the front", {0, 0, 4}, {4, 4, -4}, 0, 0.5f},
        {"up through the back", {2, 2, -10}, {2, 2, 10}, 0, 1},
        {"starting behind", {2, 2, -1}, {2, 2, -10}, 0, 1},
        {"lying in the plane", {-5, 2, 0}, {20, 2, 0}, 0, 1},
        {"ending short in front", {2, 2, 10}, {2, 2, 1}, 0, 1},
        {"ending exactly on the face", {2, 2, 10}, {2, 2, 0}, 0, 1},
        {"starting exactly on the face", {2, 2, 0}, {2, 2, -10}, 0, 0},
        {"exactly on an edge line", {5, 5, 10}, {5, 5, -10}, 0, 0.5f},
        {"just outside that edge", {5.01f, 5.01f, 10}, {5.01f, 5.01f, -10}, 0, 1},
        {"just outside an edge", {-0.01f, 5, 10}, {-0.01f, 5, -10}, 0, 1},
        {"outside an edge, within the radius", {-0.4f, 5, 10}, {-0.4f, 5, -10}, 0.5f, 0.5f},
        {"outside an edge, beyond the radius", {-0.6f, 5, 10}, {-0.6f, 5, -10}, 0.5f, 1},
        {"beyond a corner, within the radius", {-0.3f, -0.3f, 10}, {-0.3f, -0.3f, -10}, 0.5f, 0.5f},
        {"beyond a corner, beyond the radius", {-0.4f, -0.4f, 10}, {-0.4f, -0.4f, -10}, 0.5f, 1},
        {"past the far corner, within the radius", {10.3f, -0.1f, 10}, {10.3f, -0.1f, -10}, 0.5f, 0.5f},
        {"far to the side, with a radius", {30, 30, 10}, {30, 30, -10}, 2, 1},
    };
    for (const traceCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh triangle for each case, so that face planes derived by one trace are not there
        // for the next.
        triSurf_t* tri = Triangle();
        const triSurfHit_t hit = R_LocalTriSurfTrace(c.start, c.end, tri, c.radius);
        EXPECT_FLOAT_EQ(hit.fraction, c.fraction);
        // Point, normal and indexes are read for a hit alone; on a miss the fraction of 1 is the
        // whole answer.
        if (c.fraction < 1.0f) {
            const vxVec3 expected = c.start + c.fraction * (c.end - c.start);
            EXPECT_NEAR(hit.point.x, expected.x, 1e-5f);
            EXPECT_NEAR(hit.point.y, expected.y, 1e-5f);
            EXPECT_NEAR(hit.point.z, expected.z, 1e-5f);
            EXPECT_NEAR(hit.normal.z, 1.0f, 0.01f);  // face planes use the fast estimate
            EXPECT_EQ(hit.indexes[0], 0);
            EXPECT_EQ(hit.indexes[1], 1);
            EXPECT_EQ(hit.indexes[2], 2);
        }
    }
}

TEST_F(TriSurfTraceTest, NearerTriangleWinsAndAnEqualOneKeepsTheFirst) {
    // Triangle 0 at z = 0, triangle 1 the same at z = 5, triangle 2 a copy of 1 in other order.
    triSurf_t* tri = Keep(tracetest::MakeSurf(
        {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 0, 0), vxVec3(0, 0, 5), vxVec3(0, 10, 5), vxVec3(10, 0, 5)},
        {0, 1, 2, 3, 4, 5, 4, 5, 3}));
    // The segment is 20 long, so z = 5 is reached at 5/20 = 0.25 and z = 0 at 0.5. Triangle 0
    // comes first in the index list, so stopping at the first hit would give 0.5. Triangle 2 ties
    // with triangle 1, and its rotated indexes would show if it had replaced it.
    const triSurfHit_t hit = R_LocalTriSurfTrace(vxVec3(2, 2, 10), vxVec3(2, 2, -10), tri, 0);
    EXPECT_FLOAT_EQ(hit.fraction, 0.25f);
    EXPECT_EQ(hit.indexes[0], 3);
    EXPECT_EQ(hit.indexes[1], 4);
    EXPECT_EQ(hit.indexes[2], 5);
}

TEST_F(TriSurfTraceTest, FacePlanesAreDerivedOnlyWhenTheSurfaceIsInReach) {
    triSurf_t* tri = Triangle();
    // The surface must start without planes, or the null check after the distant trace would prove
    // nothing.
    ASSERT_EQ(tri->facePlanes, nullptr);
    R_LocalTriSurfTrace(vxVec3(50, 50, 10), vxVec3(50, 50, -10), tri, 1);
    EXPECT_EQ(tri->facePlanes, nullptr);
    const vxVec3 before = tri->verts[1].position;
    R_LocalTriSurfTrace(vxVec3(2, 2, 10), vxVec3(2, 2, -10), tri, 0);
    ASSERT_NE(tri->facePlanes, nullptr);
    EXPECT_TRUE(tri->facePlanesDerived);
    EXPECT_EQ(tri->verts[1].position, before);
}

TEST_F(TriSurfTraceTest, DegenerateSurfacesAndSegmentsHitNothing) {
    triSurf_t* flat = Keep(tracetest::MakeSurf({vxVec3(0, 0, 0), vxVec3(5, 0, 0), vxVec3(10, 0, 0)}, {0, 1, 2}));
    // The three corners lie on one line, and the segment passes right through it at (5,0,0), well
    // within the radius. Having no area is the reason for the miss, not distance.
    EXPECT_EQ(R_LocalTriSurfTrace(vxVec3(5, 1, 10), vxVec3(5, -1, -10), flat, 1).fraction, 1.0f);
    triSurf_t* tri = Triangle();
    // Start and end are the same point on the face, so there is no direction in which the front
    // could be entered, with or without a radius.
    EXPECT_EQ(R_LocalTriSurfTrace(vxVec3(2, 2, 0), vxVec3(2, 2, 0), tri, 0).fraction, 1.0f);
    EXPECT_EQ(R_LocalTriSurfTrace(vxVec3(2, 2, 0), vxVec3(2, 2, 0), tri, 1).fraction, 1.0f);
    triSurf_t* empty = Keep(tracetest::MakeSurf({}, {}));
    EXPECT_EQ(R_LocalTriSurfTrace(vxVec3(0, 0, 1), vxVec3(0, 0, -1), empty, 0).fraction, 1.0f);
}

// Random segments of every direction (straight down and sideways included) over a rough
// terrain and a soup of facing-every-way triangles: culling must never lose the nearest hit.
TEST_F(TriSurfTraceTest, RandomSegmentsAgreeWithTestingEveryTriangle) {
    struct meshCase_t {
        const char* what;
        triSurf_t* tri;
        float extent;
    };
    const meshCase_t meshes[] = {
        {"terrain", Keep(tracetest::Terrain(24, 3.0f, 7)), 24.0f},
        {"soup", Keep(tracetest::Soup(600, 10.0f, 2.0f, 11)), 10.0f},
    };
    const float radii[] = {0.0f, 0.25f, 1.5f};
    tracetest::rng_t rng(3);
    for (const meshCase_t& mesh : meshes) {
        SCOPED_TRACE(mesh.what);
        int hits = 0;
        for (int i = 0; i < 1500; i++) {
            const float e = mesh.extent;
            vxVec3 start(rng.Range(-2, e + 2), rng.Range(-2, e + 2), rng.Range(-e, e + 8));
            vxVec3 end(rng.Range(-2, e + 2), rng.Range(-2, e + 2), rng.Range(-e, e + 8));
            // The random ends are drawn before they are overwritten, so forcing a vertical or
            // level segment does not shift the numbers that later segments get.
            if (i % 5 == 0) {
                end.x = start.x;
                end.y = start.y;
            } else if (i % 7 == 0) {
                end.z = start.z;
            }
            // The radius changes with i % 3, which shares no factor with 5 or 7, so vertical and
            // level segments meet all three radii.
            const float radius = radii[i % 3];
            const triSurfHit_t ours = R_LocalTriSurfTrace(start, end, mesh.tri, radius);
            const triSurfHit_t brute = tracetest::BruteTrace(start, end, mesh.tri, radius);
            // Compared exactly, without a tolerance. R_LocalTriSurfTrace therefore has to compute
            // fraction and point with the same arithmetic as BruteTrace; a reordered formula could
            // fail here by a rounding step.
            ASSERT_EQ(ours.fraction, brute.fraction) << "segment " << i;
            if (brute.fraction < 1.0f) {
                hits++;
                ASSERT_EQ(ours.indexes[0], brute.indexes[0]) << "segment " << i;
                ASSERT_EQ(ours.indexes[1], brute.indexes[1]);
                ASSERT_EQ(ours.indexes[2], brute.indexes[2]);
                ASSERT_EQ(ours.point, brute.point);
                ASSERT_EQ(ours.normal, brute.normal);
            }
        }
        EXPECT_GT(hits, 200);  // the sample must exercise hits, not only misses
    }
}

}  // namespace
