// The joints with limits: cone and pyramid limits and the joints that own them, the hinge with
// its angle and steering, and the universal joint's cardan row.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/GameTestSupport.h"

namespace {

const float INV_STEP = 62.5f;

vxVec3 Linear(const vxMatX& J, int row) { return vxVec3(J[row][0], J[row][1], J[row][2]); }
vxVec3 Angular(const vxMatX& J, int row) { return vxVec3(J[row][3], J[row][4], J[row][5]); }

// A unit vector in the xz plane, degrees from +z towards +x.
vxVec3 FromZ(float degrees) {
    const float a = degrees * vxMath::DegToRad;
    return vxVec3(std::sin(a), 0.0f, std::cos(a));
}

bool AllFinite(const vxAFConstraint& c) {
    for (int r = 0; r < c.J1.GetNumRows(); r++) {
        for (int k = 0; k < 6; k++) {
            if (!std::isfinite(c.J1[r][k])) {
                return false;
            }
        }
        if (!std::isfinite(c.c1[r])) {
            return false;
        }
    }
    for (int r = 0; r < c.lambda.GetSize(); r++) {
        if (!std::isfinite(c.lambda[r])) {
            return false;
        }
    }
    return true;
}

class PhysicsAFJointsTest : public GameSystemTest {
protected:
    ~PhysicsAFJointsTest() override { af_skipLimits.SetBool(false); }

    // Body 1 whose +z axis is turned to the given world direction, 10 units above the apex.
    void PointBody(const vxVec3& dir) {
        // ToMat3 puts the direction in row 0: turn the rows so that body z is the direction.
        const vxMat3 m = dir.ToMat3();
        body.current->worldAxis = vxMat3(m[1], m[2], m[0]);
    }

    vxPhysics_AF af;
    vxAFBody body;
};

TEST_F(PhysicsAFJointsTest, ConeLimitInsideAndBeyond) {
    vxAFConstraint_ConeLimit cone;
    cone.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 2), vxVec3(0, 0, 1), 90.0f);
    EXPECT_FLOAT_EQ(cone.cosLimit, std::cos(45.0f * vxMath::DegToRad));
    EXPECT_EQ(cone.coneAxis, vxVec3(0, 0, 1));

    const struct {
        float degrees;
        bool violated;
    } cases[] = {{0.0f, false}, {44.0f, false}, {46.0f, true}, {80.0f, true}, {170.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        af.frameConstraints.Clear();
        PointBody(FromZ(c.degrees));
        cone.lambda[0] = 7.0f;
        EXPECT_EQ(cone.Add(&af, INV_STEP), c.violated);
        EXPECT_EQ(af.frameConstraints.Num(), c.violated ? 1 : 0);
        if (!c.violated) {
            EXPECT_EQ(cone.lambda[0], 0.0f);
            continue;
        }
        EXPECT_EQ(cone.lo[0], 0.0f);
        EXPECT_EQ(cone.hi[0], 1e30f);
        EXPECT_EQ(cone.e[0], 1e-4f);
        // The row pushes back across the 45 degree boundary on the body axis's side, at a point
        // 32 units out along it.
        const vxVec3 d = Linear(cone.J1, 0);
        EXPECT_TRUE(d.Compare(vxVec3(-std::sqrt(0.5f), 0, std::sqrt(0.5f)), 1e-5f)) << d.x << " " << d.z;
        const vxVec3 p = FromZ(45.0f) * 32.0f;
        EXPECT_TRUE(Angular(cone.J1, 0).Compare(p.Cross(d), 1e-3f));
        const vxVec3 a1 = FromZ(c.degrees);
        EXPECT_LT(d * a1, 0.0f);
        EXPECT_FLOAT_EQ(cone.c1[0], INV_STEP * 9.6f * (d * a1));
    }
}

TEST_F(PhysicsAFJointsTest, ConeLimitCorrectionFactor) {
    // |d . a1| = 0.1 at a 16 ms step asks for 60 (back towards the axis).
    vxAFConstraint_ConeLimit cone;
    cone.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(0, 0, 1), 90.0f);
    const float past = 45.0f + std::asin(0.1f) * vxMath::RadToDeg;  // d . a1 = sin(45 - angle)
    PointBody(FromZ(past));
    af.frameConstraints.Clear();
    ASSERT_TRUE(cone.Add(&af, INV_STEP));
    EXPECT_NEAR(cone.c1[0], -60.0f, 1e-3f);
}

TEST_F(PhysicsAFJointsTest, SkippedLimitsAddNothingAndZeroTheirMultipliers) {
    af_skipLimits.SetBool(true);
    vxAFConstraint_ConeLimit cone;
    cone.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(0, 0, 1), 10.0f);
    vxAFConstraint_PyramidLimit pyramid;
    pyramid.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 0, 1), 10.0f, 10.0f);
    PointBody(FromZ(90.0f));
    cone.lambda[0] = 3.0f;
    pyramid.lambda[0] = 3.0f;
    EXPECT_FALSE(cone.Add(&af, INV_STEP));
    EXPECT_FALSE(pyramid.Add(&af, INV_STEP));
    EXPECT_EQ(cone.lambda[0], 0.0f);
    EXPECT_EQ(pyramid.lambda[0], 0.0f);
    EXPECT_EQ(af.frameConstraints.Num(), 0);
}

TEST_F(PhysicsAFJointsTest, PyramidLimitTurnsFromTheUnturnedAxis) {
    vxAFConstraint_PyramidLimit pyramid;
    pyramid.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 3), vxVec3(1, 0, 1), vxVec3(0, 0, 1), 60.0f, 90.0f);
    EXPECT_TRUE(pyramid.pyramidFrame[0].Compare(vxVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(pyramid.pyramidFrame[1].Compare(vxVec3(0, -1, 0), 1e-6f));
    EXPECT_TRUE(pyramid.pyramidFrame[2].Compare(vxVec3(0, 0, 1), 1e-6f));

    const struct {
        vxVec3 axis;
        bool violated;
        vxVec3 d;  // the row direction when violated
    } cases[] = {
        {FromZ(25.0f), false, {}},
        {FromZ(35.0f), true, FromZ(-60.0f)},                     // past 30 in the f0 plane
        {vxVec3(0, std::sin(0.7f), std::cos(0.7f)), false, {}},  // 40 of 45 in the f1 plane
        {vxVec3(0, std::sin(0.9f), std::cos(0.9f)), true, vxVec3(0, -0.70710677f, 0.70710677f)},
    };
    for (const auto& c : cases) {
        af.frameConstraints.Clear();
        PointBody(c.axis);
        EXPECT_EQ(pyramid.Add(&af, INV_STEP), c.violated) << c.axis.x << " " << c.axis.y;
        if (c.violated) {
            EXPECT_TRUE(Linear(pyramid.J1, 0).Compare(c.d, 1e-5f)) << Linear(pyramid.J1, 0).x;
            EXPECT_LT(Linear(pyramid.J1, 0) * c.axis, 0.0f);
        }
    }

    // Past both: the boundary direction is turned about both axes measured from f2.
    PointBody(vxVec3(1, 1, 0.5f) * (1.0f / 1.5f));
    af.frameConstraints.Clear();
    ASSERT_TRUE(pyramid.Add(&af, INV_STEP));
    EXPECT_LT(Linear(pyramid.J1, 0) * vxVec3(1, 1, 0.5f), 0.0f);
}

TEST_F(PhysicsAFJointsTest, PyramidAngleZeroCountsAsReachedEverywhere) {
    vxAFConstraint_PyramidLimit pyramid;
    pyramid.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 0, 1), 0.0f, 90.0f);
    EXPECT_EQ(pyramid.cosLimit[0], 1.0f);
    // Limit 0 alone is reached but its turn is none: the boundary is the axis and gives no
    // direction, so there is no row and nothing turns into NaN.
    PointBody(FromZ(10.0f));
    pyramid.lambda[0] = 2.0f;
    EXPECT_FALSE(pyramid.Add(&af, INV_STEP));
    EXPECT_EQ(pyramid.lambda[0], 0.0f);
    EXPECT_TRUE(AllFinite(pyramid));
    // With limit 1 also reached the row comes from the second turn.
    const vxVec3 axis = vxVec3(0.1f, 0.9f, 0.4f) * (1.0f / std::sqrt(0.98f));
    PointBody(axis);
    ASSERT_TRUE(pyramid.Add(&af, INV_STEP));
    EXPECT_TRUE(Linear(pyramid.J1, 0).Compare(vxVec3(0, -0.70710677f, 0.70710677f), 1e-5f));
}

TEST_F(PhysicsAFJointsTest, ZeroRotationAxisGivesNoRow) {
    // A zero-angle cone with the body axis on its axis, and a body axis turned right round.
    const struct {
        float angle;
        vxVec3 axis;
    } cases[] = {{0.0f, vxVec3(0, 0, 1)}, {90.0f, vxVec3(0, 0, -1)}};
    for (const auto& c : cases) {
        vxAFConstraint_ConeLimit cone;
        cone.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(0, 0, 1), c.angle);
        body.current->worldAxis = c.axis.z > 0 ? mat3Identity : vxMat3(1, 0, 0, 0, -1, 0, 0, 0, -1);
        cone.lambda[0] = 5.0f;
        af.frameConstraints.Clear();
        EXPECT_FALSE(cone.Add(&af, INV_STEP)) << c.angle;
        EXPECT_EQ(cone.lambda[0], 0.0f);
        EXPECT_EQ(af.frameConstraints.Num(), 0);
        EXPECT_TRUE(AllFinite(cone));
    }
    // A body axis turned right round against a pyramid: neither projection gives a turn axis.
    vxAFConstraint_PyramidLimit pyramid;
    pyramid.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 0, 1), 30.0f, 30.0f);
    body.current->worldAxis = vxMat3(1, 0, 0, 0, -1, 0, 0, 0, -1);
    pyramid.lambda[0] = 5.0f;
    af.frameConstraints.Clear();
    EXPECT_FALSE(pyramid.Add(&af, INV_STEP));
    EXPECT_EQ(pyramid.lambda[0], 0.0f);
    EXPECT_EQ(af.frameConstraints.Num(), 0);
    EXPECT_TRUE(AllFinite(pyramid));
}

TEST_F(PhysicsAFJointsTest, WorldLimitFollowsTheMasterBody) {
    af.masterBody = new vxAFBody();
    vxAFBody* master = af.masterBody;
    vxAFConstraint_ConeLimit cone;
    cone.Setup(&body, nullptr, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(0, 0, 1), 60.0f);
    body.current->worldAxis = mat3Identity;
    EXPECT_FALSE(cone.Add(&af, INV_STEP));
    // The master turned on its side carries the cone axis to world x, and its origin the apex.
    master->current->worldAxis = vxAngles(90, 0, 0).ToMat3();
    master->current->worldOrigin.Set(0, 0, 50);
    const vxVec3 axisWorld = vxVec3(0, 0, 1) * master->current->worldAxis;
    ASSERT_LT(std::fabs(axisWorld.z), 0.5f);
    EXPECT_TRUE(cone.Add(&af, INV_STEP));
    body.current->worldAxis = vxMat3(master->current->worldAxis);
    af.frameConstraints.Clear();
    EXPECT_FALSE(cone.Add(&af, INV_STEP));
    // Just past the limit the row's point lies 32 units from the master-space apex.
    const vxVec3 apex = master->current->worldOrigin;
    const vxRotation turn(vxVec3(0, 0, 0), master->current->worldAxis[1], 31.0f);
    body.current->worldAxis = master->current->worldAxis * turn.ToMat3();
    ASSERT_TRUE(cone.Add(&af, INV_STEP));
    const vxVec3 d = Linear(cone.J1, 0);
    const vxVec3 m = Angular(cone.J1, 0);
    // m = (p - o1) x d with o1 at the world origin: p is on the line apex + 32 v.
    const vxVec3 rel = m - apex.Cross(d);
    EXPECT_NEAR(rel.Length(), 32.0f, 1e-2f);
}

TEST_F(PhysicsAFJointsTest, BallAndSocketOwnsOneLimitKind) {
    vxAFBody other;
    other.current->worldOrigin.Set(0, 0, -10);
    vxAFConstraint_BallAndSocketJoint joint(vxStr("neck"), &body, nullptr);
    joint.SetPhysics(&af);
    joint.SetAnchor(vxVec3(0, 0, 5));
    joint.SetPyramidLimit(vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 0, 1), 30.0f, 30.0f);
    ASSERT_NE(joint.pyramidLimit, nullptr);
    EXPECT_EQ(joint.pyramidLimit->apex, vxVec3(0, 0, 5));
    joint.SetConeLimit(vxVec3(0, 0, 1), vxVec3(0, 0, 1), 30.0f);
    EXPECT_EQ(joint.pyramidLimit, nullptr);
    ASSERT_NE(joint.coneLimit, nullptr);
    // The apex follows the anchor and, without body 2, a translation.
    joint.SetAnchor(vxVec3(0, 0, 6));
    EXPECT_EQ(joint.coneLimit->apex, vxVec3(0, 0, 6));
    joint.Translate(vxVec3(1, 0, 0));
    EXPECT_EQ(joint.coneLimit->apex, vxVec3(1, 0, 6));
    EXPECT_EQ(joint.GetAnchor(), vxVec3(1, 0, 6));

    // Evaluating the joint tests its limit and adds it for the step once reached.
    PointBody(FromZ(40.0f));
    joint.Evaluate(INV_STEP);
    ASSERT_EQ(af.frameConstraints.Num(), 1);
    EXPECT_EQ(af.frameConstraints[0], joint.coneLimit);
    joint.SetNoLimit();
    EXPECT_EQ(joint.coneLimit, nullptr);

    // With body 2 the cone axis is kept in body 2's frame.
    vxAFConstraint_BallAndSocketJoint bound(vxStr("hip"), &body, &other);
    other.current->worldAxis = vxAngles(0, 90, 0).ToMat3();
    bound.SetAnchor(vxVec3(0, 0, 0));
    bound.SetConeLimit(vxVec3(1, 0, 0), vxVec3(0, 0, 1), 30.0f);
    EXPECT_TRUE((bound.coneLimit->coneAxis * other.current->worldAxis).Compare(vxVec3(1, 0, 0), 1e-5f));
    EXPECT_EQ(bound.coneLimit->apex, bound.anchor2);
}

//===============================================================================================
// Hinge
//===============================================================================================

TEST_F(PhysicsAFJointsTest, HingeRowsLockTheRotationAcrossItsAxis) {
    const struct {
        vxVec3 axis;
        vxVec3 left;
        vxVec3 up;
    } cases[] = {
        {vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0)},
        {vxVec3(0.6f, 0, 0.8f), vxVec3(0.8f, 0, -0.6f), vxVec3(0, 1, 0)},
    };
    for (const auto& c : cases) {
        vxAFBody b1;
        vxAFBody b2;
        vxAFConstraint_Hinge hinge(vxStr("knee"), &b1, &b2);
        hinge.SetAnchor(vxVec3(0, 0, 0));
        hinge.SetAxis(c.axis);
        hinge.Evaluate(INV_STEP);
        EXPECT_TRUE(Angular(hinge.J1, 3).Compare(c.left, 1e-5f));
        EXPECT_TRUE(Angular(hinge.J1, 4).Compare(c.up, 1e-5f));
        EXPECT_TRUE(Linear(hinge.J1, 3).Compare(vxVec3(0, 0, 0)));
        EXPECT_TRUE(Angular(hinge.J2, 3).Compare(-c.left, 1e-5f));
        EXPECT_TRUE(Angular(hinge.J2, 4).Compare(-c.up, 1e-5f));
        EXPECT_NEAR(Angular(hinge.J1, 3) * c.axis, 0.0f, 1e-6f);

        // Turning about the hinge axis asks for nothing; tilting the axis does.
        b1.current->worldAxis = vxRotation(vxVec3(0, 0, 0), c.axis, 40.0f).ToMat3();
        hinge.Evaluate(INV_STEP);
        EXPECT_NEAR(hinge.c1[3], 0.0f, 1e-4f);
        EXPECT_NEAR(hinge.c1[4], 0.0f, 1e-4f);
        b1.current->worldAxis = vxRotation(vxVec3(0, 0, 0), c.up, 5.0f).ToMat3();
        hinge.Evaluate(INV_STEP);
        EXPECT_GT(std::fabs(hinge.c1[4]), 0.1f);
        b1.current->worldAxis = vxRotation(vxVec3(0, 0, 0), c.left, 5.0f).ToMat3();
        hinge.Evaluate(INV_STEP);
        EXPECT_GT(std::fabs(hinge.c1[3]), 0.1f);
    }
}

TEST_F(PhysicsAFJointsTest, HingeAngleAgainstBodyTwoTheMasterOrTheWorld) {
    vxAFBody b2;
    b2.current->worldAxis = vxAngles(0, 20, 0).ToMat3();
    af.masterBody = new vxAFBody();
    af.masterBody->current->worldAxis = vxAngles(0, -50, 0).ToMat3();
    // The zero is body 1 aligned with body 2 as built; without body 2, with the master (the
    // placement at construction taken relative to it), else the world.
    const struct {
        const char* name;
        vxAFBody* body2;
        vxPhysics_AF* figure;
        const vxMat3* reference;
    } cases[] = {
        {"body 2", &b2, nullptr, &b2.current->worldAxis},
        {"world", nullptr, nullptr, &mat3Identity},
        {"master", nullptr, &af, &af.masterBody->current->worldAxis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxAFBody b1;
        b1.current->worldAxis = c.body2 ? *c.reference : mat3Identity;
        vxAFConstraint_Hinge hinge(vxStr("elbow"), &b1, c.body2);
        hinge.SetPhysics(c.figure);
        hinge.SetAxis(vxVec3(0, 0, 1));
        b1.current->worldAxis = *c.reference;
        EXPECT_NEAR(hinge.GetAngle(), 0.0f, 0.1f);
        for (float turn : {30.0f, -30.0f}) {
            b1.current->worldAxis = *c.reference * vxRotation(vxVec3(0, 0, 0), vxVec3(0, 0, 1), turn).ToMat3();
            EXPECT_NEAR(std::fabs(hinge.GetAngle()), 30.0f, 1e-2f) << turn;
        }
        b1.current->worldAxis = *c.reference * vxRotation(vxVec3(0, 0, 0), vxVec3(0, 0, 1), 30.0f).ToMat3();
        const float plus = hinge.GetAngle();
        b1.current->worldAxis = *c.reference * vxRotation(vxVec3(0, 0, 0), vxVec3(0, 0, 1), -30.0f).ToMat3();
        EXPECT_NEAR(hinge.GetAngle(), -plus, 1e-2f);
        EXPECT_TRUE(std::isfinite(plus));
    }
}

TEST_F(PhysicsAFJointsTest, HingeSteeringRowAndLimitRemoval) {
    vxAFBody b2;
    vxAFConstraint_Hinge hinge(vxStr("wheel"), &body, &b2);
    hinge.SetPhysics(&af);
    hinge.SetAnchor(vxVec3(0, 0, 0));
    hinge.SetAxis(vxVec3(0, 0, 1));
    hinge.SetSteerSpeed(5.0f);  // before any steering: lost
    hinge.SetLimit(vxVec3(1, 0, 0), vxVec3(1, 0, 0), 90.0f);
    ASSERT_NE(hinge.coneLimit, nullptr);
    hinge.SetSteerAngle(30.0f);
    EXPECT_EQ(hinge.coneLimit, nullptr);
    ASSERT_NE(hinge.steering, nullptr);
    EXPECT_EQ(hinge.steering->steerSpeed, 0.0f);
    EXPECT_EQ(hinge.steering->GetType(), AF_CONSTRAINT_HINGESTEERING);
    EXPECT_STREQ(hinge.steering->GetName().c_str(), "hingeFriction");

    const struct {
        float speed;
        float degrees;
    } cases[] = {{5.0f, 5.0f}, {0.0f, 30.0f}, {40.0f, 30.0f}};
    for (const auto& c : cases) {
        af.frameConstraints.Clear();
        hinge.SetSteerSpeed(c.speed);
        hinge.Evaluate(INV_STEP);
        ASSERT_EQ(af.frameConstraints.Num(), 1);
        EXPECT_EQ(af.frameConstraints[0], hinge.steering);
        EXPECT_FLOAT_EQ(hinge.steering->c1[0], INV_STEP * c.degrees * vxMath::DegToRad) << c.speed;
        EXPECT_TRUE(Angular(hinge.steering->J1, 0).Compare(vxVec3(0, 0, 1)));
        EXPECT_TRUE(Angular(hinge.steering->J2, 0).Compare(vxVec3(0, 0, -1)));
        EXPECT_EQ(hinge.steering->lo[0], -1e30f);
    }
    // A later limit exists but is not evaluated while the steering does: body 1 far past it.
    hinge.SetLimit(vxVec3(1, 0, 0), vxVec3(0, 1, 0), 10.0f);
    ASSERT_NE(hinge.coneLimit, nullptr);
    af.frameConstraints.Clear();
    hinge.Evaluate(INV_STEP);
    ASSERT_EQ(af.frameConstraints.Num(), 1);
    EXPECT_EQ(af.frameConstraints[0], hinge.steering);
}

TEST_F(PhysicsAFJointsTest, HingeLimitStopsAWorldBoundDoor) {
    // A door about z hinged to the world, its x axis held within 45 degrees of world x.
    vxAFConstraint_Hinge door(vxStr("door"), &body, nullptr);
    door.SetPhysics(&af);
    door.SetAnchor(vxVec3(0, 0, 0));
    door.SetAxis(vxVec3(0, 0, 1));
    door.SetLimit(vxVec3(1, 0, 0), vxVec3(1, 0, 0), 90.0f);
    for (float yaw : {0.0f, 40.0f, -40.0f}) {
        body.current->worldAxis = vxAngles(0, yaw, 0).ToMat3();
        af.frameConstraints.Clear();
        door.Evaluate(INV_STEP);
        EXPECT_EQ(af.frameConstraints.Num(), 0) << yaw;
    }
    // Past the stop the limit's row opposes further opening.
    for (float yaw : {50.0f, -50.0f}) {
        body.current->worldAxis = vxAngles(0, yaw, 0).ToMat3();
        af.frameConstraints.Clear();
        door.Evaluate(INV_STEP);
        ASSERT_EQ(af.frameConstraints.Num(), 1) << yaw;
        const vxAFConstraint* limit = af.frameConstraints[0];
        // The row's value for a spin about +z opening further is negative: the force (>= 0)
        // pushes the spin back.
        const float opening = yaw > 0 ? 1.0f : -1.0f;
        EXPECT_LT(Angular(limit->J1, 0).z * opening, 0.0f) << yaw;
        EXPECT_LT(limit->c1[0], 0.0f);
    }
    // Moving the world-bound door moves its limit's apex with it.
    door.Translate(vxVec3(0, 10, 0));
    EXPECT_EQ(door.coneLimit->apex, vxVec3(0, 10, 0));
}

//===============================================================================================
// Universal joint
//===============================================================================================

TEST_F(PhysicsAFJointsTest, UniversalShaftsAndCardanAxis) {
    const struct {
        vxVec3 s1;
        vxVec3 s2;
        vxVec3 axis;
    } cases[] = {
        {vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)},
        {vxVec3(0, 0, 1), vxVec3(0, 0, 1), vxVec3(1, 0, 0)},
        {vxVec3(0, 0, 1), vxVec3(0, 0, -1), vxVec3(1, 0, 0)},
        {vxVec3(0, 0, 3), vxVec3(0, 2, 0), vxVec3(-1, 0, 0)},
    };
    for (const auto& c : cases) {
        vxAFBody b1;
        vxAFBody b2;
        b2.current->worldOrigin.Set(0, 0, -10);
        vxAFConstraint_UniversalJoint joint(vxStr("waist"), &b1, &b2);
        joint.SetAnchor(vxVec3(0, 0, -5));
        joint.SetShafts(c.s1, c.s2);
        EXPECT_TRUE(joint.axis1.Compare(c.axis, 1e-5f)) << joint.axis1.x << " " << joint.axis1.y;
        EXPECT_TRUE(joint.axis2.Compare(c.axis, 1e-5f));
        EXPECT_NEAR(joint.shaft1.Length(), 1.0f, 1e-5f);
        // Unmoved bodies: no twist error.
        joint.Evaluate(INV_STEP);
        EXPECT_NEAR(joint.c1[3], 0.0f, 1e-4f);
    }
}

TEST_F(PhysicsAFJointsTest, UniversalTwistErrorAndRow) {
    vxAFBody b2;
    vxAFConstraint_UniversalJoint joint(vxStr("waist"), &body, &b2);
    joint.SetAnchor(vxVec3(0, 0, 0));
    joint.SetShafts(vxVec3(0, 0, 1), vxVec3(0, 0, -1));
    for (float theta : {10.0f, -25.0f, 60.0f}) {
        b2.current->worldAxis = vxAngles(0, theta, 0).ToMat3();
        ASSERT_TRUE(b2.current->worldAxis[0].Compare(
            FromZ(90.0f) * std::cos(theta * vxMath::DegToRad) + vxVec3(0, std::sin(theta * vxMath::DegToRad), 0),
            1e-5f));
        joint.Evaluate(INV_STEP);
        EXPECT_NEAR(joint.c1[3], -0.5f * INV_STEP * std::sin(theta * vxMath::DegToRad), 1e-3f) << theta;
        EXPECT_TRUE(Angular(joint.J1, 3).Compare(vxVec3(0, 0, 1), 1e-6f));
        EXPECT_TRUE(Angular(joint.J2, 3).Compare(vxVec3(0, 0, -1), 1e-6f));
    }
    // Bent shafts carry the body-2 cardan axis across: a pure bend is no twist.
    b2.current->worldAxis = vxRotation(vxVec3(0, 0, 0), vxVec3(1, 0, 0), 35.0f).ToMat3();
    joint.Evaluate(INV_STEP);
    EXPECT_NEAR(joint.c1[3], 0.0f, 1e-3f);

    // Without body 2 the shaft row has no body-2 part.
    vxAFConstraint_UniversalJoint world(vxStr("pole"), &body, nullptr);
    world.SetAnchor(vxVec3(0, 0, 0));
    world.SetShafts(vxVec3(0, 0, 1), vxVec3(0, 0, -1));
    world.Evaluate(INV_STEP);
    for (int r = 0; r < 4; r++) {
        EXPECT_TRUE(Angular(world.J2, r).Compare(vxVec3(0, 0, 0)));
    }
}

TEST_F(PhysicsAFJointsTest, UniversalLimitTakesShaftOneAsBodyAxis) {
    vxAFBody b2;
    vxAFConstraint_UniversalJoint joint(vxStr("waist"), &body, &b2);
    joint.SetAnchor(vxVec3(0, 0, 0));
    joint.SetShafts(vxVec3(0, 0, 1), vxVec3(0, 0, -1));
    joint.SetConeLimit(vxVec3(0, 0, 1), 45.0f);
    ASSERT_NE(joint.coneLimit, nullptr);
    EXPECT_EQ(joint.coneLimit->bodyAxis, joint.shaft1);
    joint.SetShafts(vxVec3(1, 0, 0), vxVec3(-1, 0, 0));
    EXPECT_TRUE(joint.coneLimit->bodyAxis.Compare(vxVec3(1, 0, 0), 1e-6f));
    joint.SetPyramidLimit(vxVec3(0, 0, 1), vxVec3(1, 0, 0), 30.0f, 40.0f);
    EXPECT_EQ(joint.coneLimit, nullptr);
    ASSERT_NE(joint.pyramidLimit, nullptr);
    EXPECT_EQ(joint.pyramidLimit->bodyAxis, joint.shaft1);

    vxAFConstraint_CylindricalJoint cylinder;
    EXPECT_EQ(cylinder.GetType(), AF_CONSTRAINT_NONE);
    EXPECT_EQ(cylinder.GetNumRows(), 0);
}

}  // namespace

namespace {

int CountLines(const std::vector<std::string>& calls, const char* color) {
    int n = 0;
    for (const std::string& call : calls) {
        n += call.rfind(std::string("line ") + color, 0) == 0 ? 1 : 0;
    }
    return n;
}

TEST_F(PhysicsAFJointsTest, JointDrawingShowsLimitsOnRequest) {
    const char* blue = "0 0 1 1 ";
    const char* green = "0 1 0 1 ";
    const char* magenta = "1 0 1 1 ";
    vxAFConstraint_BallAndSocketJoint joint(vxStr("neck"), &body, nullptr);
    joint.SetAnchor(vxVec3(0, 0, 5));
    joint.SetConeLimit(vxVec3(0, 0, 1), vxVec3(0, 0, 1), 60.0f);
    const struct {
        bool show;
        bool pyramid;
        int green, magenta;
    } cases[] = {{false, false, 0, 0}, {true, false, 1, 16}, {true, true, 1, 8}};
    for (const auto& c : cases) {
        if (c.pyramid) {
            joint.SetPyramidLimit(vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 0, 1), 30.0f, 50.0f);
        }
        af_showLimits.SetBool(c.show);
        game.worldCalls.clear();
        joint.DebugDraw();
        EXPECT_EQ(CountLines(game.worldCalls, blue), 3);
        EXPECT_EQ(CountLines(game.worldCalls, green), c.green);
        EXPECT_EQ(CountLines(game.worldCalls, magenta), c.magenta);
        EXPECT_EQ(static_cast<int>(game.worldCalls.size()), 3 + c.green + c.magenta);
    }
    af_showLimits.SetBool(false);
}

}  // namespace
