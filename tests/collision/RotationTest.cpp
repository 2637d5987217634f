// Rotation traces against hand-made maps whose first touch can be worked out by hand: a corner
// against a wall, an edge against an edge, a model corner against a face, turns longer than
// half a circle, vertices on the axis and bad handles.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Rotation.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RAD2DEG = 180.0 / PI;

// A brush from outward planes n . x + d = 0.
std::string PlaneBrush(const std::vector<vxPlane>& planes) {
    std::string text = "{\n brushDef3\n {\n";
    char line[256];
    for (const vxPlane& p : planes) {
        snprintf(line, sizeof(line), "  ( %.9g %.9g %.9g %.9g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n",
                 p.a, p.b, p.c, p.d);
        text += line;
    }
    return text + " }\n}\n";
}

vxVec3 Turned(const vxVec3& p, const vxRotation& r) {
    const vxMat3& m = r.ToMat3();
    const vxVec3 v = p - r.GetOrigin();
    return r.GetOrigin() + m[0] * v.x + m[1] * v.y + m[2] * v.z;
}

class RotationTest : public ::testing::Test, public vxCollisionTest {
protected:
    void Load(const std::string& brushes, const char* name = "turn") {
        map = ParseMapText(name, MapText({Entity("\"classname\" \"worldspawn\"", brushes)}));
        ASSERT_TRUE(map);
        collisionModelManager->LoadMap(map.get());
    }
    vxTraceResult Turn(const vxVec3& start, const vxRotation& rotation, const vxTraceModel* trm,
                       vxCollisionModelHandle model = 0) {
        vxTraceResult tr;
        collisionModelManager->Rotation(&tr, start, rotation, trm, mat3Identity, CM_CONTENTS_SOLID, model, zeroVec3,
                                        mat3Identity);
        return tr;
    }
    std::unique_ptr<vxMapFile> map;
    const vxTraceModel cube = BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
};

// The wall's face x = 10 looks at a cube turning about its own vertical axis.
std::string Wall() { return BoxBrush(vxVec3(10, -100, -100), vxVec3(30, 100, 100)); }

TEST_F(RotationTest, NoAngleIsThePositionTest) {
    Load(Wall());
    vxTraceResult tr = Turn(vxVec3(0, 0, 0), vxRotation(zeroVec3, vxVec3(0, 0, 1), 0.0f), &cube);
    EXPECT_EQ(tr.fraction, 1.0f);
    tr = Turn(vxVec3(5, 0, 0), vxRotation(zeroVec3, vxVec3(0, 0, 1), 0.0f), &cube);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.c.contents, CM_CONTENTS_SOLID);
}

TEST_F(RotationTest, ACubeCornerMeetsTheWallWithTheWallsNormal) {
    Load(Wall());
    // The corner at radius 8 sqrt 2 reaches the clip distance in front of x = 10.
    const double hitAngle = 45.0 - std::acos(9.75 / (8.0 * std::sqrt(2.0))) * RAD2DEG;
    const struct {
        float angle;
        double fraction;
    } cases[] = {{90.0f, hitAngle / 90.0}, {-90.0f, hitAngle / 90.0}, {30.0f, hitAngle / 30.0}, {10.0f, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const vxRotation rotation(zeroVec3, vxVec3(0, 0, 1), c.angle);
        const vxTraceResult tr = Turn(zeroVec3, rotation, &cube);
        EXPECT_NEAR(tr.fraction, c.fraction, 1e-3);
        EXPECT_EQ(tr.endpos, zeroVec3);
        const vxMat3 expectAxis = vxRotation(zeroVec3, vxVec3(0, 0, 1), c.angle * tr.fraction).ToMat3();
        EXPECT_TRUE(tr.endAxis.Compare(expectAxis, 1e-4f));
        if (c.fraction < 1.0) {
            EXPECT_EQ(tr.c.type, ContactTraceVertex);
            EXPECT_EQ(tr.c.normal, vxVec3(-1, 0, 0));
            EXPECT_FLOAT_EQ(tr.c.dist, -10.0f);
            EXPECT_NEAR(tr.c.point.x, 9.75f, 1e-2f);
            EXPECT_NEAR(std::fabs(tr.c.point.y), 8.0f * std::sqrt(2.0f) * std::sin(std::acos(9.75f / 11.3137f)), 1e-2f);
            EXPECT_EQ(collisionModelManager->Contents(tr.endpos, &cube, tr.endAxis, -1, 0, zeroVec3, mat3Identity), 0);
        }
    }
}

TEST_F(RotationTest, ACubeEdgeMeetsALedgeEdgeWithAUnitNormalFacingTheStart) {
    // A ledge above the cube whose lower edge runs along x at y = 0, z = 10, longer than the cube,
    // so no corner of the ledge can meet a face. The cube turns about x and its top face rises
    // into the edge.
    Load(BoxBrush(vxVec3(-40, 0, 10), vxVec3(40, 40, 40)));
    const vxTraceResult tr = Turn(zeroVec3, vxRotation(zeroVec3, vxVec3(1, 0, 0), 60.0f), &cube);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.c.type, ContactEdgeEdge);
    EXPECT_NEAR(tr.c.normal.Length(), 1.0f, 1e-3f);
    EXPECT_NEAR(tr.c.normal.x, 0.0f, 1e-4f);
    EXPECT_GT(tr.c.normal * zeroVec3 - tr.c.dist, 0.0f);  // the cube's start lies in front
    vxVec3 a, b;
    ASSERT_TRUE(collisionModelManager->GetModelEdge(0, tr.c.modelFeature, a, b));
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 10.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 10.0f);
    // The point lies on the cube's edge, within the clip band of the ledge's edge.
    EXPECT_NEAR(std::fabs(tr.c.point.x), 8.0f, 1e-2f);
    EXPECT_LT(vxVec3(0, tr.c.point.y, tr.c.point.z - 10.0f).Length(), 0.6f);
    // The face at distance 8 from the axis reaches the edge pushed out to the clip distance from
    // both of its faces.
    const double py = -0.25, pz = 10.0 - 0.25;
    const double hitAngle = (std::acos(8.0 / std::sqrt(py * py + pz * pz)) - std::atan2(-py, pz)) * RAD2DEG;
    EXPECT_NEAR(tr.fraction, hitAngle / 60.0, 2e-3);
    EXPECT_EQ(collisionModelManager->Contents(tr.endpos, &cube, tr.endAxis, -1, 0, zeroVec3, mat3Identity), 0);
}

TEST_F(RotationTest, AModelCornerEntersACubeFace) {
    // A square pyramid with its tip at (-20, 0, 0) pointing at a cube that swings round an axis
    // 200 units away, so its face x = -8 sweeps onto the tip.
    const float s = std::sqrt(0.5f);
    Load(PlaneBrush({vxPlane(s, s, 0, 20 * s), vxPlane(s, -s, 0, 20 * s), vxPlane(s, 0, s, 20 * s),
                     vxPlane(s, 0, -s, 20 * s), vxPlane(-1, 0, 0, -60)}));
    const vxRotation rotation(vxVec3(0, 200, 0), vxVec3(0, 0, 1), 20.0f);
    const vxTraceResult tr = Turn(zeroVec3, rotation, &cube);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.c.type, ContactModelVertex);
    EXPECT_EQ(tr.c.normal, vxVec3(1, 0, 0));
    vxVec3 tip;
    ASSERT_TRUE(collisionModelManager->GetModelVertex(0, tr.c.modelFeature, tip));
    EXPECT_LT((tip - vxVec3(-20, 0, 0)).Length(), 0.02f);  // as the brush's planes place it
    EXPECT_EQ(tr.c.point, tip);
    EXPECT_FLOAT_EQ(tr.c.dist, tip.x);
    // Against the cube the tip turns the other way about the same axis until it is the clip
    // distance in front of the face: -20 cos θ + 200 sin θ = -8.25.
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 60; i++) {
        const double mid = 0.5 * (lo + hi);
        (-20.0 * std::cos(mid) + 200.0 * std::sin(mid) < -8.25 ? lo : hi) = mid;
    }
    EXPECT_NEAR(tr.fraction, lo * RAD2DEG / 20.0, 1e-3);
}

TEST_F(RotationTest, VerticesWithinASixteenthOfTheAxisTakeNoPart) {
    Load(Wall());
    // The cube's corner C circles the axis at A, 0.25 in front of the wall, and would cross
    // the clip distance; its other vertices move away. Only a corner far enough out counts.
    const vxTraceModel box = BoxTrm(vxVec3(-16, -16, -8), vxVec3(0, 0, 8));
    const struct {
        float scale;  // C = A + scale * (-0.03, 0.04)
        bool hits;
    } cases[] = {{1.0f, false}, {10.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const vxVec3 axisPoint(9.75f, 0, 0);
        const vxVec3 corner = axisPoint + vxVec3(-0.03f, 0.04f, 0) * c.scale;
        const vxTraceResult tr = Turn(corner, vxRotation(axisPoint, vxVec3(0, 0, 1), 60.0f), &box);
        if (c.hits) {
            EXPECT_NEAR(tr.fraction, (std::atan2(3.0, 4.0) * RAD2DEG) / 60.0, 1e-2);
            EXPECT_EQ(tr.c.type, ContactTraceVertex);
        } else {
            EXPECT_EQ(tr.fraction, 1.0f);
        }
    }
}

TEST_F(RotationTest, LongTurnsAreTracedInPartsAndFractionsCountTheWholeAngle) {
    // A point at radius 100 about the z axis meets a wall that lies 300 degrees along its way.
    const struct {
        float angle;
        vxVec3 start;
        vxVec3 mins, maxs;
        vxVec3 normal;
        const char* map;
    } cases[] = {
        {400.0f, vxVec3(86.60254f, 50, 0), vxVec3(0, 80, -16), vxVec3(16, 120, 16), vxVec3(-1, 0, 0), "turn1"},
        {-400.0f, vxVec3(-86.60254f, 50, 0), vxVec3(-16, 80, -16), vxVec3(0, 120, 16), vxVec3(1, 0, 0), "turn2"},
    };
    const double hit = 300.0 - std::asin(0.25 / 100.0) * RAD2DEG;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        Load(BoxBrush(c.mins, c.maxs), c.map);
        const vxTraceResult tr = Turn(c.start, vxRotation(zeroVec3, vxVec3(0, 0, 1), c.angle), nullptr);
        EXPECT_NEAR(tr.fraction, hit / 400.0, 1e-4);
        EXPECT_NEAR(tr.fraction, 0.75f, 1e-3f);
        EXPECT_EQ(tr.c.type, ContactTraceVertex);
        EXPECT_EQ(tr.c.normal, c.normal);
        EXPECT_NEAR(tr.endpos.x, 0.25f * c.normal.x, 1e-2f);
        EXPECT_NEAR(tr.endpos.y, 100.0f, 1e-2f);
        EXPECT_EQ(tr.endAxis, mat3Identity);
    }
}

TEST_F(RotationTest, AMissEndsAtTheAngleAskedFor) {
    Load(Wall());
    const vxTraceModel small = BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2));
    const vxVec3 start(-200, 0, 0);
    for (float angle : {100.0f, 200.0f, -270.0f, 400.0f, -500.0f, 1000.0f}) {
        SCOPED_TRACE(angle);
        // The box circles a point 20 units off at the far side of the wall's reach, turning itself.
        const vxRotation rotation(vxVec3(-220, 0, 0), vxVec3(0, 0.6f, 0.8f), angle);
        vxTraceResult tr;
        collisionModelManager->Rotation(&tr, start, rotation, &small, mat3Identity, CM_CONTENTS_SOLID, 0, zeroVec3,
                                        mat3Identity);
        EXPECT_EQ(tr.fraction, 1.0f);
        const vxVec3 expect = Turned(start, rotation);
        EXPECT_NEAR((tr.endpos - expect).Length(), 0.0f, 1e-3f);
        EXPECT_TRUE(tr.endAxis.Compare(rotation.ToMat3(), 1e-5f));
        // A point ends at the same place, unturned.
        collisionModelManager->Rotation(&tr, start, rotation, nullptr, mat3Identity, CM_CONTENTS_SOLID, 0, zeroVec3,
                                        mat3Identity);
        EXPECT_EQ(tr.fraction, 1.0f);
        EXPECT_NEAR((tr.endpos - expect).Length(), 0.0f, 1e-3f);
        EXPECT_EQ(tr.endAxis, mat3Identity);
    }
}

TEST_F(RotationTest, APlacedModelAnswersInWorldSpace) {
    // The wall as an entity's model, placed a quarter turn round and moved: its face x = 10
    // becomes y = 10 in the model's frame and then y = 110 in the world.
    map = ParseMapText(
        "placed", MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-1, -1, -1000), vxVec3(1, 1, -999))),
                           Entity("\"classname\" \"func_static\" \"name\" \"wall\"", Wall())}));
    ASSERT_TRUE(map);
    collisionModelManager->LoadMap(map.get());
    const vxMat3 axis(0, 1, 0, -1, 0, 0, 0, 0, 1);  // model x runs along world y
    const vxVec3 origin(0, 100, 0);
    const vxVec3 start = origin;
    const vxRotation rotation(start, vxVec3(0, 0, 1), 90.0f);
    vxTraceResult tr;
    collisionModelManager->Rotation(&tr, start, rotation, &cube, mat3Identity, CM_CONTENTS_SOLID, 1, origin, axis);
    ASSERT_LT(tr.fraction, 1.0f);
    const double hitAngle = 45.0 - std::acos(9.75 / (8.0 * std::sqrt(2.0))) * RAD2DEG;
    EXPECT_NEAR(tr.fraction, hitAngle / 90.0, 1e-3);
    EXPECT_NEAR(tr.c.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(tr.c.normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(tr.c.dist, -110.0f, 1e-3f);
    EXPECT_NEAR(tr.c.point.y, 109.75f, 1e-2f);
    EXPECT_NEAR(tr.c.normal * tr.c.point - tr.c.dist, 0.25f, 1e-2f);
}

TEST_F(RotationTest, BadHandlesAreRefusedWithTheirMessages) {
    Load(Wall());
    const vxRotation rotation(zeroVec3, vxVec3(0, 0, 1), 45.0f);
    const struct {
        vxCollisionModelHandle handle;
        float angle;
        const char* message;
    } cases[] = {
        {-1, 45.0f, "vxCollisionModelManagerLocal::Rotation180: invalid model handle\n"},
        {2049, 45.0f, "vxCollisionModelManagerLocal::Rotation180: invalid model handle\n"},
        {5, 45.0f, "vxCollisionModelManagerLocal::Rotation180: invalid model\n"},
        {-1, 0.0f, "vxCollisionModelManagerLocal::Rotation: invalid model handle\n"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        vxTraceResult tr;
        tr.fraction = 0.5f;
        collisionModelManager->Rotation(&tr, vxVec3(-100, 0, 0), vxRotation(zeroVec3, vxVec3(0, 0, 1), c.angle), &cube,
                                        mat3Identity, -1, c.handle, zeroVec3, mat3Identity);
        EXPECT_EQ(tr.fraction, 0.0f);
        EXPECT_EQ(testCommon.printed, c.message);
    }
    // Without a map there is no model table at all.
    collisionModelManager->FreeMap();
    testCommon.Reset();
    const vxTraceResult tr = Turn(vxVec3(-100, 0, 0), rotation, &cube);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(testCommon.printed, "vxCollisionModelManagerLocal::Rotation180: invalid model\n");
}

TEST_F(RotationTest, ANonFiniteAngleIsRefusedAndLeavesTheModelWhereItIs) {
    Load(Wall());
    const vxVec3 start(-100, 0, 0);
    for (float angle : {NAN, INFINITY, -INFINITY}) {
        SCOPED_TRACE(angle);
        for (const vxTraceModel* trm : {&cube, static_cast<const vxTraceModel*>(nullptr)}) {
            testCommon.Reset();
            const vxTraceResult tr = Turn(start, vxRotation(zeroVec3, vxVec3(0, 0, 1), angle), trm);
            EXPECT_EQ(tr.fraction, 0.0f);
            EXPECT_EQ(tr.endpos, start);
            EXPECT_EQ(tr.endAxis, mat3Identity);
            ASSERT_EQ(testCommon.warnings.size(), 1u);
            EXPECT_NE(testCommon.warnings[0].find("non-finite angle"), std::string::npos);
        }
    }
}

}  // namespace
