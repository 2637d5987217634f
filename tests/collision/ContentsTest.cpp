// Contents at a position and the position test: points, boxes, masks, convex stops, polygon
// overlaps of each kind and handles.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// The world: a solid block [0,64]^3 and a water block overlapping it at [32,96] x [0,64] x [0,64].
// Model 1: a flat patch 256 wide at z = 0 (polygons only, no brush).
class ContentsTest : public ::testing::Test, public vxCollisionTest {
protected:
    void SetUp() override {
        const std::string patch =
            "{\n patchDef2\n {\n  \"textures/solid\"\n  ( 3 3 0 0 0 )\n  (\n"
            "   ( ( -128 -128 0 0 0 ) ( -128 0 0 0 0 ) ( -128 128 0 0 0 ) )\n"
            "   ( ( 0 -128 0 0 0 ) ( 0 0 0 0 0 ) ( 0 128 0 0 0 ) )\n"
            "   ( ( 128 -128 0 0 0 ) ( 128 0 0 0 0 ) ( 128 128 0 0 0 ) )\n  )\n }\n}\n";
        map = ParseMapText("contents",
                           MapText({Entity("\"classname\" \"worldspawn\"",
                                           BoxBrush(vxVec3(0, 0, 0), vxVec3(64, 64, 64)) +
                                               BoxBrush(vxVec3(32, 0, 0), vxVec3(96, 64, 64), "textures/water")),
                                    Entity("\"classname\" \"func_static\" \"name\" \"sheet\"", patch)}));
        ASSERT_TRUE(map);
        collisionModelManager->LoadMap(map.get());
    }

    int Contents(const vxVec3& p, const vxTraceModel* trm, int mask, vxCollisionModelHandle model = 0,
                 const vxVec3& origin = zeroVec3, const vxMat3& axis = mat3Identity) {
        return collisionModelManager->Contents(p, trm, mat3Identity, mask, model, origin, axis);
    }

    std::unique_ptr<vxMapFile> map;
};

TEST_F(ContentsTest, PointContents) {
    struct Case {
        vxVec3 p;
        int mask;
        int contents;
    } cases[] = {
        {vxVec3(16, 16, 16), -1, 1},  {vxVec3(80, 16, 16), -1, 4}, {vxVec3(64.5f, 16, 16), -1, 4},
        {vxVec3(100, 16, 16), -1, 0}, {vxVec3(16, 16, 64), -1, 0},  // on the top plane is outside
        {vxVec3(0, 16, 16), -1, 0},                                 // on a side plane too
        {vxVec3(16, 16, 16), 4, 1},                                 // a point ignores the mask
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Contents(c.p, nullptr, c.mask), c.contents) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST_F(ContentsTest, BoxContentsTakeTheFirstBrushFoundAndHonourTheMask) {
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    const int both = Contents(vxVec3(48, 32, 32), &box, -1);
    EXPECT_TRUE(both == 1 || both == 4) << both;
    EXPECT_EQ(Contents(vxVec3(16, 32, 32), &box, 1), 1);
    EXPECT_EQ(Contents(vxVec3(16, 32, 32), &box, 4), 0);
    EXPECT_EQ(Contents(vxVec3(16, 32, 80), &box, -1), 0);
    // Overlapping by a little: a box corner inside the block.
    EXPECT_EQ(Contents(vxVec3(-3, 32, 32), &box, 1), 1);
    EXPECT_EQ(Contents(vxVec3(-4.5f, 32, 32), &box, 1), 0);
}

TEST_F(ContentsTest, ZeroLengthMovesAreThePositionTest) {
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    const vxMat3 axis = vxAngles(0, 30, 0).ToMat3();
    vxTraceResult tr;
    collisionModelManager->Translation(&tr, vxVec3(16, 32, 32), vxVec3(16, 32, 32), &box, axis, 1, 0, zeroVec3,
                                       mat3Identity);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.c.contents, 1);
    EXPECT_EQ(tr.c.type, ContactTraceVertex);
    EXPECT_EQ(tr.endpos, vxVec3(16, 32, 32));
    EXPECT_EQ(tr.endAxis, axis);
    collisionModelManager->Translation(&tr, vxVec3(16, 32, 80), vxVec3(16, 32, 80), &box, axis, 1, 0, zeroVec3,
                                       mat3Identity);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.c.contents, 0);
}

TEST_F(ContentsTest, PositionTestContactOfAPlacedModelIsInWorldSpace) {
    // The world block placed at (1000, 0, 0): a box whose corner pokes into its top face.
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    vxTraceResult tr;
    const vxVec3 origin(1000, 0, 0);
    const vxVec3 start(1016, 16, 67);
    collisionModelManager->Translation(&tr, start, start, &box, mat3Identity, 1, 0, origin, mat3Identity);
    ASSERT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.c.type, ContactTraceVertex);
    EXPECT_NEAR(tr.c.point.x, 1016.0f, 4.01f);
    EXPECT_NEAR(tr.c.point.z, 63.0f, 1e-4f);
    EXPECT_EQ(tr.c.normal, vxVec3(0, 0, 1));
    EXPECT_NEAR(tr.c.dist, 64.0f, 1e-4f);
}

TEST_F(ContentsTest, PolygonOverlapsOfEachKind) {
    // A polygon wholly inside a convex box is found through its vertices.
    const vxTraceModel big = BoxTrm(vxVec3(-200, -200, -10), vxVec3(200, 200, 10));
    vxTraceResult tr;
    collisionModelManager->Translation(&tr, zeroVec3, zeroVec3, &big, mat3Identity, 1, 1, zeroVec3, mat3Identity);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.c.type, ContactModelVertex);
    EXPECT_EQ(tr.c.trmFeature, 0);
    // The same box when not convex finds nothing.
    vxTraceModel concave = big;
    concave.convex = false;
    collisionModelManager->Translation(&tr, zeroVec3, zeroVec3, &concave, mat3Identity, 1, 1, zeroVec3, mat3Identity);
    EXPECT_EQ(tr.fraction, 1.0f);
    // A thin box piercing the sheet: a box edge through the polygon, the point its end below.
    const vxTraceModel needle = BoxTrm(vxVec3(-1, -1, -20), vxVec3(1, 1, 20));
    collisionModelManager->Translation(&tr, vxVec3(10, 10, 0), vxVec3(10, 10, 0), &needle, mat3Identity, 1, 1, zeroVec3,
                                       mat3Identity);
    ASSERT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.c.type, ContactEdgeEdge);
    EXPECT_NEAR(tr.c.point.z, -20.0f, 1e-4f);
    vxFixedWinding w;
    EXPECT_TRUE(collisionModelManager->GetModelPolygon(1, tr.c.modelFeature, w));
    EXPECT_GE(w.GetNumPoints(), 3);
    // A box above the sheet overlaps nothing.
    collisionModelManager->Translation(&tr, vxVec3(10, 10, 30), vxVec3(10, 10, 30), &needle, mat3Identity, 1, 1,
                                       zeroVec3, mat3Identity);
    EXPECT_EQ(tr.fraction, 1.0f);
}

TEST_F(ContentsTest, BadHandles) {
    struct Case {
        vxCollisionModelHandle handle;
        const char* message;
    } cases[] = {
        {-1, "vxCollisionModelManagerLocal::Contents: invalid model handle\n"},
        {2049, "vxCollisionModelManagerLocal::Contents: invalid model handle\n"},
        {7, "vxCollisionModelManagerLocal::Contents: invalid model\n"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        EXPECT_EQ(Contents(vxVec3(16, 16, 16), nullptr, -1, c.handle), 0);
        EXPECT_EQ(testCommon.printed, c.message);
    }
}

}  // namespace
