// The constraints on translation and the spring: the slider's five rows and error terms, the
// plane row, and the spring's force laws, damping and one-sided limit rows.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/GameTestSupport.h"

namespace {

const float INV_STEP = 62.5f;

vxVec3 Linear(const vxMatX& J, int row) { return vxVec3(J[row][0], J[row][1], J[row][2]); }
vxVec3 Angular(const vxMatX& J, int row) { return vxVec3(J[row][3], J[row][4], J[row][5]); }
vxVec3 Force(const vxAFBody& b) {
    const vxVec6& f = b.current->externalForce;
    return vxVec3(f[0], f[1], f[2]);
}

class PhysicsAFSliderTest : public GameSystemTest {
protected:
    vxAFBody b1;
    vxAFBody b2;
};

TEST_F(PhysicsAFSliderTest, SliderHoldsOrientationAndOffAxisPosition) {
    b1.current->worldOrigin.Set(5, 0, 0);
    b1.current->worldAxis = vxAngles(0, 30, 0).ToMat3();
    b2.current->worldAxis = vxAngles(0, -20, 10).ToMat3();
    vxAFConstraint_Slider slider(vxStr("piston"), &b1, &b2);
    slider.SetAxis(vxVec3(0, 0, 2));
    EXPECT_EQ(slider.GetType(), AF_CONSTRAINT_SLIDER);
    EXPECT_TRUE(slider.fl.primaryAllowed);
    // Left alone, the rest pose asks for nothing.
    slider.Evaluate(INV_STEP);
    ASSERT_EQ(slider.GetNumRows(), 5);
    // (up to the precision of the axis and angle taken from a near-identity matrix)
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(slider.c1[i], 0.0f, 0.05f) << i;
    }
    // Rows 3 and 4 hold x and y of a z slide; z moves freely.
    b2.current->worldAxis = mat3Identity;
    b1.current->worldAxis = mat3Identity;
    vxAFConstraint_Slider straight(vxStr("rail"), &b1, &b2);
    straight.SetAxis(vxVec3(0, 0, 1));
    straight.Evaluate(INV_STEP);
    EXPECT_TRUE(Linear(straight.J1, 3).Compare(vxVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Linear(straight.J1, 4).Compare(vxVec3(0, 1, 0), 1e-6f));
    EXPECT_TRUE(Linear(straight.J2, 3).Compare(vxVec3(-1, 0, 0), 1e-6f));
    for (int i = 0; i < 3; i++) {
        vxVec3 axis(0, 0, 0);
        axis[i] = 1.0f;
        EXPECT_EQ(Angular(straight.J1, i), axis);
        EXPECT_EQ(Angular(straight.J2, i), -axis);
        EXPECT_EQ(Linear(straight.J1, i), vxVec3(0, 0, 0));
    }
    b1.current->worldOrigin.Set(5, 0, 40);
    straight.Evaluate(INV_STEP);
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(straight.c1[i], 0.0f, 1e-4f);
    }
}

TEST_F(PhysicsAFSliderTest, SliderErrorTermsAndClamp) {
    const struct {
        vxVec3 origin;
        float roll;
        float c1[5];
    } cases[] = {
        // A 10 degree turn about x: 0.5 x 62.5 x 10 pi / 180 on row 0 (the sign takes it back).
        {vxVec3(0, 0, 0), 10.0f, {-5.4541f, 0, 0, 0, 0}},
        {vxVec3(0.5f, 0, 0), 0.0f, {0, 0, 0, 15.625f, 0}},
        {vxVec3(100, 0, 0), 0.0f, {0, 0, 0, 256, 0}},
        {vxVec3(0, -100, 7), 0.0f, {0, 0, 0, 0, -256}},
    };
    for (const auto& c : cases) {
        vxAFBody body;
        vxAFConstraint_Slider slider(vxStr("rail"), &body, nullptr);
        slider.SetAxis(vxVec3(0, 0, 1));
        body.current->worldOrigin = c.origin;
        body.current->worldAxis = vxRotation(vxVec3(0, 0, 0), vxVec3(1, 0, 0), c.roll).ToMat3();
        slider.Evaluate(INV_STEP);
        for (int i = 0; i < 5; i++) {
            EXPECT_NEAR(std::fabs(slider.c1[i]), std::fabs(c.c1[i]), 1e-3f) << i << " " << c.origin.x;
            EXPECT_GE(slider.c1[i] * c.c1[i], 0.0f) << i;
        }
        // A world-bound slider has no body-2 part.
        for (int r = 0; r < 5; r++) {
            EXPECT_EQ(Linear(slider.J2, r), vxVec3(0, 0, 0));
            EXPECT_EQ(Angular(slider.J2, r), vxVec3(0, 0, 0));
        }
        // Its centre is body 1's origin, on the slide line while the slider holds.
        vxVec3 center;
        slider.GetCenter(center);
        EXPECT_EQ(center, c.origin);
    }
}

TEST_F(PhysicsAFSliderTest, SliderRowsMeasureTheAngularAndCrossVelocity) {
    b1.current->spatialVelocity = vxVec6(1, 2, 3, 4, 5, 6);
    vxAFConstraint_Slider slider(vxStr("rail"), &b1, nullptr);
    slider.SetAxis(vxVec3(0, 0, 1));
    slider.Evaluate(INV_STEP);
    const float expected[5] = {4, 5, 6, 1, 2};
    for (int r = 0; r < 5; r++) {
        float value = 0.0f;
        for (int k = 0; k < 6; k++) {
            value += slider.J1[r][k] * b1.current->spatialVelocity[k];
        }
        EXPECT_FLOAT_EQ(value, expected[r]);
    }
    vxAFConstraint_Line line;
    EXPECT_EQ(line.GetNumRows(), 0);
    EXPECT_EQ(line.GetType(), AF_CONSTRAINT_NONE);
}

TEST_F(PhysicsAFSliderTest, PlaneRowBringsThePointBack) {
    b2.current->worldOrigin.Set(0, 0, -5);
    b1.current->worldOrigin.Set(0, 0, 0);
    vxAFConstraint_Plane plane(vxStr("floor"), &b1, &b2);
    plane.SetPlane(vxVec3(0, 0, 1), vxVec3(1, 0, 0));
    plane.Evaluate(INV_STEP);
    EXPECT_EQ(plane.GetNumRows(), 1);
    EXPECT_FLOAT_EQ(plane.c1[0], 0.0f);
    EXPECT_EQ(Linear(plane.J1, 0), vxVec3(0, 0, 1));
    EXPECT_TRUE(Angular(plane.J1, 0).Compare(vxVec3(0, -1, 0), 1e-6f));  // (1, 0, 0) x n
    EXPECT_EQ(Linear(plane.J2, 0), vxVec3(0, 0, -1));
    // Body 1 two units above the plane: the correction has the sign of the error.
    b1.current->worldOrigin.Set(0, 0, 2);
    plane.Evaluate(INV_STEP);
    EXPECT_FLOAT_EQ(plane.c1[0], 0.5f * INV_STEP * 2.0f);
    // A world plane moves with Translate and turns with Rotate.
    vxAFConstraint_Plane world(vxStr("wall"), &b1, nullptr);
    world.SetPlane(vxVec3(1, 0, 0), vxVec3(0, 0, 2));
    world.Translate(vxVec3(-3, 0, 0));
    world.Evaluate(INV_STEP);
    EXPECT_FLOAT_EQ(world.c1[0], 0.5f * INV_STEP * 3.0f);
    world.Rotate(vxRotation(vxVec3(0, 0, 0), vxVec3(0, 0, 1), 90.0f));
    EXPECT_NEAR(std::fabs(world.planeNormal.y), 1.0f, 1e-6f);
    EXPECT_NEAR(world.planeNormal.x, 0.0f, 1e-6f);
}

TEST_F(PhysicsAFSliderTest, SpringForcesAndLimitRows) {
    const struct {
        const char* what;
        float minLength, maxLength;
        float closing;  // speed of the points towards each other along d
        float stretch, compress, damping, rest;
        float force;  // pull on body 1 towards body 2
        int rows;
        float c1;
    } cases[] = {
        {"defaults", 0, 0, 0, 1, 1, 1, 0, 100, 0, 0},
        {"past max", 0, 8, 0, 1, 1, 1, 0, 100, 1, -62.5f},
        {"max 0", 0, 0, 0, 1, 1, 1, 0, 100, 0, 0},
        {"max below 0", 0, -5, 0, 1, 1, 1, 0, 100, 0, 0},
        {"below min", 12, 0, 0, 1, 1, 1, 0, 100, 1, -62.5f},
        {"damped stretch", 0, 0, 3, 1, 1, 2, 0, 100 - 0.6f, 0, 0},
        {"damped stretch apart", 0, 0, -3, 1, 1, 2, 0, 100 - 0.6f, 0, 0},
        {"damped compress", 0, 0, 3, 1, 1, 2, 20, 0.6f - 100, 0, 0},
        {"no stretch", 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {"at rest length", 0, 0, 0, 1, 1, 0, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxAFBody a;
        vxAFBody b;
        a.current->worldOrigin.Set(0, 0, 0);
        b.current->worldOrigin.Set(0, 0, 20);
        vxAFConstraint_Spring spring(vxStr("spring"), &a, &b);
        spring.SetAnchor(vxVec3(0, 0, 5), vxVec3(0, 0, 15));
        spring.SetSpring(c.stretch, c.compress, c.damping, c.rest);
        spring.SetLimit(c.minLength, c.maxLength);
        a.current->spatialVelocity = vxVec6(0, 0, c.closing, 0, 0, 0);
        spring.Evaluate(INV_STEP);
        EXPECT_NEAR(Force(a).z, c.force, 1e-3f);
        EXPECT_NEAR(Force(b).z, -c.force, 1e-3f);
        ASSERT_EQ(spring.GetNumRows(), c.rows);
        if (c.rows) {
            EXPECT_FLOAT_EQ(spring.c1[0], c.c1);
            EXPECT_EQ(spring.lo[0], 0.0f);
            EXPECT_EQ(spring.hi[0], 1e30f);
            const float sign = c.maxLength > 0 ? 1.0f : -1.0f;
            EXPECT_EQ(Linear(spring.J1, 0), vxVec3(0, 0, sign));
            EXPECT_EQ(Linear(spring.J2, 0), vxVec3(0, 0, -sign));
        }
        vxVec3 center;
        spring.GetCenter(center);
        EXPECT_EQ(center, vxVec3(0, 0, 10));
    }
}

TEST_F(PhysicsAFSliderTest, SpringToTheWorldAndCoincidingAnchors) {
    // A world spring without a master: only body 1 is pulled, a limit row has no body-2 part.
    vxAFConstraint_Spring world(vxStr("tether"), &b1, nullptr);
    world.SetAnchor(vxVec3(0, 0, 0), vxVec3(10, 0, 0));
    world.SetLimit(0, 4);
    world.Evaluate(INV_STEP);
    EXPECT_NEAR(Force(b1).x, 100.0f, 1e-3f);
    ASSERT_EQ(world.GetNumRows(), 1);
    EXPECT_EQ(Linear(world.J1, 0), vxVec3(1, 0, 0));
    EXPECT_FLOAT_EQ(world.c1[0], -0.5f * INV_STEP * 6.0f);
    world.Translate(vxVec3(5, 0, 0));
    EXPECT_EQ(world.otherAnchor, vxVec3(15, 0, 0));

    // Anchors on one point give no direction: no force, no row, nothing non-finite.
    vxAFBody a;
    vxAFBody b;
    vxAFConstraint_Spring spring(vxStr("spring"), &a, &b);
    spring.SetAnchor(vxVec3(0, 0, 0), vxVec3(0, 0, 0));
    spring.SetSpring(1, 1, 1, 5);
    spring.SetLimit(2, 0);
    spring.Evaluate(INV_STEP);
    EXPECT_EQ(spring.GetNumRows(), 0);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(a.current->externalForce[i], 0.0f);
        EXPECT_EQ(b.current->externalForce[i], 0.0f);
    }
}

}  // namespace
