// Translation traces against hand-made maps: the analytic table, the 4096-unit limit, point
// traces, placed models and bad handles.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Angles.h"
#include "session/Session.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/RecordingRenderWorld.h"
#include "tests/support/TestCommon.h"

namespace {

// A floor 8192 wide whose top is z = 0, and a crate whose top is z = 32 at x in [512, 544].
class TranslationTest : public ::testing::Test, public vxCollisionTest {
protected:
    void SetUp() override {
        map = ParseMapText(
            "floor",
            MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-4096, -4096, -16), vxVec3(4096, 4096, 0))),
                     Entity("\"classname\" \"func_static\" \"name\" \"crate\"",
                            BoxBrush(vxVec3(-16, -16, -16), vxVec3(16, 16, 16)))}));
        ASSERT_TRUE(map);
        collisionModelManager->LoadMap(map.get());
        box = BoxTrm(vxVec3(-8, -8, 0), vxVec3(8, 8, 16));
    }

    vxTraceResult Trace(const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                        vxCollisionModelHandle model = 0, const vxVec3& origin = zeroVec3,
                        const vxMat3& axis = mat3Identity) {
        vxTraceResult tr;
        collisionModelManager->Translation(&tr, start, end, trm, mat3Identity, CM_CONTENTS_SOLID, model, origin, axis);
        return tr;
    }

    std::unique_ptr<vxMapFile> map;
    vxTraceModel box;
};

TEST_F(TranslationTest, BoxAgainstFloorFollowsTheAnalyticTable) {
    struct Case {
        float startZ, endZ, fraction;
    } cases[] = {
        {1.25f, -0.75f, 0.5f},  // stops 0.25 above the floor half way
        {0.25f, -1.75f, 0.0f},  // already at the clip distance
        {10.0f, 5.0f, 1.0f},    // stops short of it
        {1.0f, 50.0f, 1.0f},    // moving away never hits
    };
    for (const Case& c : cases) {
        const vxTraceResult tr = Trace(vxVec3(0, 0, c.startZ), vxVec3(0, 0, c.endZ), &box);
        EXPECT_FLOAT_EQ(tr.fraction, c.fraction) << "start " << c.startZ;
        if (c.fraction < 1.0f) {
            EXPECT_EQ(tr.c.normal, vxVec3(0, 0, 1));
            EXPECT_FLOAT_EQ(tr.c.dist, 0.0f);
            EXPECT_EQ(tr.c.contents, CM_CONTENTS_SOLID);
            EXPECT_NEAR(tr.endpos.z, std::max(c.startZ + (c.endZ - c.startZ) * c.fraction, 0.0f), 1e-4f);
        }
    }
}

// A refused move is drawn as a red arrow in the session's world, when there is one.
TEST_F(TranslationTest, BoxMovesOf4096AreTracedAndLongerOnesRefused) {
    vxRecordingRenderWorld world;
    session->rw = &world;
    vxTraceResult tr = Trace(vxVec3(-2048, 0, 10), vxVec3(2048, 0, 10), &box);
    EXPECT_FLOAT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(testCommon.printed.find("huge translation"), std::string::npos);
    EXPECT_TRUE(world.arrows.empty());
    tr = Trace(vxVec3(-2048, 0, 10), vxVec3(2049, 0, 10), &box);
    session->rw = nullptr;
    EXPECT_FLOAT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.endpos, vxVec3(-2048, 0, 10));
    EXPECT_NE(testCommon.printed.find("vxCollisionModelManagerLocal::Translation: huge translation\n"),
              std::string::npos);
    ASSERT_EQ(world.arrows.size(), 1u);
    EXPECT_EQ(world.arrows[0].color, vxVec4(1, 0, 0, 1));
    EXPECT_EQ(world.arrows[0].start, vxVec3(-2048, 0, 10));
    EXPECT_EQ(world.arrows[0].end, vxVec3(2049, 0, 10));
    EXPECT_EQ(world.arrows[0].size, 1);
    // Without a world the refusal is only printed.
    tr = Trace(vxVec3(-2048, 0, 10), vxVec3(2049, 0, 10), &box);
    EXPECT_FLOAT_EQ(tr.fraction, 0.0f);
}

TEST_F(TranslationTest, LongPointTracesAreTracedAndEndTheClipDistanceAbove) {
    const vxTraceResult tr = Trace(vxVec3(100, 100, 9000), vxVec3(100, 100, -100), nullptr);
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.endpos.z, 0.25f, 1e-2f);
    EXPECT_EQ(tr.c.type, ContactTraceVertex);
    EXPECT_EQ(tr.endAxis, mat3Identity);
    EXPECT_EQ(testCommon.printed.find("huge translation"), std::string::npos);
    // A flat trace model is a point too.
    vxTraceModel flat = BoxTrm(vxVec3(0, 0, 0), vxVec3(0, 0, 0));
    const vxTraceResult tr2 = Trace(vxVec3(0, 0, 10), vxVec3(0, 0, -10), &flat);
    EXPECT_NEAR(tr2.fraction, (10.0f - 0.25f) / 20.0f, 1e-5f);
}

TEST_F(TranslationTest, BoxSlidingAlongTheFloorIsNotStopped) {
    const vxTraceResult tr = Trace(vxVec3(-100, 0, 1), vxVec3(100, 0, 1), &box);
    EXPECT_FLOAT_EQ(tr.fraction, 1.0f);
}

TEST_F(TranslationTest, PlacedModelGivesWorldSpaceContacts) {
    const vxCollisionModelHandle crate = 1;
    ASSERT_STREQ(collisionModelManager->GetModelName(crate), "crate");
    const vxVec3 origin(300, 40, 100);
    const vxMat3 axis = vxAngles(0, 90, 0).ToMat3();
    // Box: its bottom falls from 130 onto the crate's top at 116.
    vxTraceResult tr = Trace(vxVec3(300, 40, 130), vxVec3(300, 40, 100), &box, crate, origin, axis);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.endpos.z, 116.25f, 1e-3f);
    EXPECT_NEAR(tr.c.normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(tr.c.dist, 116.0f, 1e-3f);
    // A vertex contact names its polygon by a number the model can be asked about.
    ASSERT_EQ(tr.c.type, ContactTraceVertex);
    vxFixedWinding w;
    ASSERT_TRUE(collisionModelManager->GetModelPolygon(crate, tr.c.modelFeature, w));
    EXPECT_EQ(w.GetNumPoints(), 4);
    // A vertex contact's point is where the vertex stops, the clip distance in front of the plane.
    EXPECT_NEAR(tr.c.normal * tr.c.point - tr.c.dist, 0.25f, 1e-3f);
    EXPECT_NEAR(tr.c.point.x, 300.0f, 8.01f);
    // A point from the side: the contact lies on the crate's turned face, in world space.
    tr = Trace(vxVec3(400, 45, 100), vxVec3(250, 45, 100), nullptr, crate, origin, axis);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.c.normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(tr.c.dist, 316.0f, 1e-2f);
    EXPECT_NEAR(tr.c.point.x, 316.25f, 1e-2f);
    EXPECT_NEAR(tr.c.point.y, 45.0f, 1e-2f);
    EXPECT_NEAR(tr.c.point.z, 100.0f, 1e-2f);
}

TEST_F(TranslationTest, BoxHitsTheCrateEdgeFirst) {
    // Moving diagonally down onto the crate's top edge: an edge meets an edge or a vertex a face.
    const vxTraceResult tr = Trace(vxVec3(-40, 0, 40), vxVec3(0, 0, 0), &box, 1, vxVec3(0, 0, 0), mat3Identity);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_GT(tr.fraction, 0.0f);
    // The box never ends inside the crate.
    EXPECT_EQ(collisionModelManager->Contents(tr.endpos, &box, mat3Identity, -1, 1, zeroVec3, mat3Identity), 0);
}

TEST_F(TranslationTest, AThinSlantedBoxMeetsTheCrateEdgeWithItsEdge) {
    // A long thin box turned about x so that its leading face is a slanted strip whose long edges
    // cross the crate's edges at x = 16 while no corner of either lies over the other's face.
    const vxTraceModel strip = BoxTrm(vxVec3(-4, -31.6f, -1), vxVec3(4, 31.6f, 1));
    vxMat3 axis;
    axis[0] = vxVec3(1, 0, 0);
    axis[1] = vxVec3(0, 20, -60);
    axis[1].Normalize();
    axis[2] = axis[0].Cross(axis[1]);
    vxTraceResult tr;
    collisionModelManager->Translation(&tr, vxVec3(60, 20, 0), vxVec3(0, 20, 0), &strip, axis, CM_CONTENTS_SOLID, 1,
                                       zeroVec3, mat3Identity);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.c.type, ContactEdgeEdge);
    EXPECT_NEAR(tr.c.normal.x, 1.0f, 1e-5f);
    // The edge is pushed out by the clip distance along its normal, which has 0.25 along x.
    EXPECT_NEAR(tr.endpos.x, 20.25f, 1e-3f);
    vxVec3 a, b;
    ASSERT_TRUE(collisionModelManager->GetModelEdge(1, tr.c.modelFeature, a, b));
    EXPECT_EQ(a.x, 16.0f);
    EXPECT_EQ(b.x, 16.0f);
    EXPECT_NEAR((b - a) * tr.c.normal, 0.0f, 1e-4f);
    EXPECT_NEAR(tr.c.normal * tr.c.point, tr.c.dist, 1e-3f);
    EXPECT_EQ(tr.endAxis, axis);
}

TEST_F(TranslationTest, BadHandlesAreRefusedWithTheirMessages) {
    struct Case {
        vxCollisionModelHandle handle;
        const char* message;
    } cases[] = {
        {-1, "vxCollisionModelManagerLocal::Translation: invalid model handle\n"},
        {2049, "vxCollisionModelManagerLocal::Translation: invalid model handle\n"},
        {5, "vxCollisionModelManagerLocal::Translation: invalid model\n"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        const vxTraceResult tr = Trace(vxVec3(0, 0, 10), vxVec3(0, 0, -10), &box, c.handle);
        EXPECT_EQ(tr.fraction, 0.0f);
        EXPECT_EQ(testCommon.printed, c.message);
    }
    collisionModelManager->FreeMap();
    testCommon.Reset();
    const vxTraceResult tr = Trace(vxVec3(0, 0, 10), vxVec3(0, 0, -10), &box, 0);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(testCommon.printed, "vxCollisionModelManagerLocal::Translation: invalid model\n");
}

TEST_F(TranslationTest, ContactsCollectUpToTheRoomGiven) {
    vxContactInfo contacts[4];
    const vxVec6 down(0, 0, -1, 0, 0, 0);
    // The four lower corners reach the floor within the depth.
    EXPECT_EQ(collisionModelManager->Contacts(contacts, 2, vxVec3(0, 0, 0.1f), down, 2.0f, &box, mat3Identity, -1, 0,
                                              zeroVec3, mat3Identity),
              2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(contacts[i].normal, vxVec3(0, 0, 1));
        EXPECT_NEAR(contacts[i].point.z, 0.1f, 1e-4f);  // already inside the clip distance
        EXPECT_EQ(contacts[i].type, ContactTraceVertex);
    }
    EXPECT_EQ(collisionModelManager->Contacts(contacts, 4, vxVec3(0, 0, 0.1f), down, 2.0f, &box, mat3Identity, -1, 0,
                                              zeroVec3, mat3Identity),
              4);
    EXPECT_EQ(collisionModelManager->Contacts(contacts, 0, vxVec3(0, 0, 0.1f), down, 2.0f, &box, mat3Identity, -1, 0,
                                              zeroVec3, mat3Identity),
              0);
    EXPECT_EQ(collisionModelManager->Contacts(contacts, 4, vxVec3(0, 0, 0.1f), down, 0.0f, &box, mat3Identity, -1, 0,
                                              zeroVec3, mat3Identity),
              0);
}

}  // namespace
