// Joint friction: the effective coefficient and its scales, impulse friction on the angular
// velocities, and the bounded rows of each joint kind, also through a solver step.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Sets up joints on a small hand-built figure and calls ApplyFriction on them directly, so each
// result can be worked out on paper. ApplyFriction reads the joint's lambda as the load of the
// last step, then either queues a friction constraint in the figure's frameConstraints or, with an
// impulse switch on, changes the bodies' angular velocities at once. Tests therefore write lambda,
// velocities and console variables before the call and look at the rows or velocities after it.
// The last test carries the queued rows through the solver. The value 62.5 is 1 / 0.016, the
// inverse of the step length given to that solver; change the two together.
const float INV_STEP = 62.5f;

// A Jacobian row has six columns per body, the linear part in 0 to 2 and the angular part in 3 to
// 5, the same layout as spatialVelocity.
vxVec3 Linear(const vxMatX& J, int row) { return vxVec3(J[row][0], J[row][1], J[row][2]); }
vxVec3 Angular(const vxMatX& J, int row) { return vxVec3(J[row][3], J[row][4], J[row][5]); }

class PhysicsAFFrictionTest : public GameSystemTest {
protected:
    // The bodies go straight into the figure's list. Body 2 sits 10 below body 1, and the tests
    // rely on the indices: body 1 is 0, body 2 is 1.
    PhysicsAFFrictionTest() {
        b1 = new vxAFBody();
        b2 = new vxAFBody();
        b2->current->worldOrigin.Set(0, 0, -10);
        af.bodies.Append(b1);
        af.bodies.Append(b2);
    }
    // Console variables are global and outlive a test. Resetting them here rather than at the end
    // of a test also covers one that a failed ASSERT leaves early.
    ~PhysicsAFFrictionTest() override {
        af_forceFriction.SetFloat(-1.0f);
        af_jointFrictionScale.SetFloat(0.0f);
        af_useImpulseFriction.SetBool(false);
        af_useJointImpulseFriction.SetBool(false);
    }

    // Joins a constraint to the figure without its usual setup. The physics pointer has to be set
    // before ApplyFriction, which works on the figure's scales and its frameConstraints.
    template <class T>
    T* Add(T* c) {
        c->SetPhysics(&af);
        af.constraints.Append(c);
        return c;
    }

    vxPhysics_AF af;
    vxAFBody* b1;
    vxAFBody* b2;
};

TEST_F(PhysicsAFFrictionTest, EffectiveFrictionScales) {
    vxAFConstraint_Hinge* hinge = Add(new vxAFConstraint_Hinge(vxStr("knee"), b1, b2));
    vxAFConstraint_BallAndSocketJoint* ball = Add(new vxAFConstraint_BallAndSocketJoint(vxStr("hip"), b1, b2));
    vxAFConstraint_UniversalJoint* universal = Add(new vxAFConstraint_UniversalJoint(vxStr("waist"), b1, b2));
    // A scale of 0 counts as not set. The scales replace each other instead of multiplying: with
    // 2, 3 and 5 all set the result is 0.2 x 5 = 1.0, not 0.2 x 30 = 6.
    const struct {
        float force, cvarScale, scale, dent, expected;
    } cases[] = {
        {-1, 0, 0, 0, 0.2f},    // the coefficient itself
        {-1, 2, 0, 0, 0.4f},    // the console's scale
        {-1, 2, 3, 0, 0.6f},    // the figure's scale first
        {-1, 2, 3, 5, 1.0f},    // the dent factor before both
        {0.5f, 2, 3, 5, 0.5f},  // forced: no scale applies
        {0.0f, 0, 0, 0, 0.2f},  // forcing needs a value above 0
    };
    for (const auto& c : cases) {
        af_forceFriction.SetFloat(c.force);
        af_jointFrictionScale.SetFloat(c.cvarScale);
        af.jointFrictionScale = c.scale;
        af.jointFrictionDentScale = c.dent;
        hinge->SetFriction(0.2f);
        ball->SetFriction(0.2f);
        universal->SetFriction(0.2f);
        EXPECT_FLOAT_EQ(hinge->GetFriction(), c.expected);
        EXPECT_FLOAT_EQ(ball->GetFriction(), c.expected);
        EXPECT_FLOAT_EQ(universal->GetFriction(), c.expected);
    }
}

TEST_F(PhysicsAFFrictionTest, NoLoadOrNoFrictionAddsNothing) {
    vxAFConstraint_Hinge* hinge = Add(new vxAFConstraint_Hinge(vxStr("knee"), b1, b2));
    vxAFConstraint_BallAndSocketJoint* ball = Add(new vxAFConstraint_BallAndSocketJoint(vxStr("hip"), b1, b2));
    vxAFConstraint_UniversalJoint* universal = Add(new vxAFConstraint_UniversalJoint(vxStr("waist"), b1, b2));
    vxAFConstraint* joints[3] = {hinge, ball, universal};
    // Friction but no load in the last step.
    hinge->SetFriction(1.0f);
    ball->SetFriction(1.0f);
    universal->SetFriction(1.0f);
    for (vxAFConstraint* j : joints) {
        // A new joint's lambda is still zero, so the bound would be 1.0 x 0 and no row is queued.
        j->ApplyFriction(INV_STEP);
    }
    EXPECT_EQ(af.frameConstraints.Num(), 0);
    // Load but no friction.
    hinge->SetFriction(0.0f);
    ball->SetFriction(0.0f);
    universal->SetFriction(0.0f);
    for (vxAFConstraint* j : joints) {
        // One loaded row is enough to rule out the missing load as the reason for the empty list.
        j->lambda[0] = 10.0f;
        j->ApplyFriction(INV_STEP);
    }
    EXPECT_EQ(af.frameConstraints.Num(), 0);
}

TEST_F(PhysicsAFFrictionTest, RowsOfEachKindBoundedByTheLoad) {
    // Forcing the coefficient gives all three kinds 0.5 without a SetFriction call, so each bound
    // below is half the length of the lambda set by hand.
    af_forceFriction.SetFloat(0.5f);
    // The turn exposes rows left in body coordinates: the world's x axis is (0, -1, 0) as seen
    // from this body. The rows expected below are in world space.
    b1->current->worldAxis = vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);  // turned a quarter about z

    vxAFConstraint_BallAndSocketJoint* ball = Add(new vxAFConstraint_BallAndSocketJoint(vxStr("hip"), b1, b2));
    ball->lambda[0] = 3.0f;
    ball->lambda[1] = 4.0f;
    ball->ApplyFriction(INV_STEP);
    ASSERT_NE(ball->frictionConstraint, nullptr);
    const vxAFConstraint* bf = ball->frictionConstraint;
    EXPECT_EQ(bf->GetType(), AF_CONSTRAINT_FRICTION);
    EXPECT_STREQ(bf->GetName().c_str(), "ballAndSocketJointFriction");
    for (int r = 0; r < 3; r++) {
        vxVec3 axis(0, 0, 0);
        axis[r] = 1.0f;
        EXPECT_EQ(Angular(bf->J1, r), axis);
        // Opposite signs make the row measure the relative angular velocity, so bodies that turn
        // together feel no friction.
        EXPECT_EQ(Angular(bf->J2, r), -axis);
        EXPECT_EQ(Linear(bf->J1, r), vxVec3(0, 0, 0));
        EXPECT_NEAR(bf->hi[r], 2.5f, 1e-5f);  // 0.5 x |(3, 4, 0)|
        EXPECT_NEAR(bf->lo[r], -2.5f, 1e-5f);
        // A zero right-hand side asks for no relative rotation along the row; lo and hi limit how
        // hard the solver may push for it.
        EXPECT_EQ(bf->c1[r], 0.0f);
    }

    // The universal joint's rows run across its body-1 shaft.
    const struct {
        vxVec3 shaft;  // world
        vxVec3 row0;
        vxVec3 row1;
    } shafts[] = {
        {vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, -1, 0)},
        {vxVec3(0, 0, -1), vxVec3(1, 0, 0), vxVec3(0, 1, 0)},
        {vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, -1)},
    };
    for (const auto& c : shafts) {
        // Each pass adds a fresh joint, so three universal friction constraints end up in the
        // frame list.
        vxAFConstraint_UniversalJoint* universal = Add(new vxAFConstraint_UniversalJoint(vxStr("waist"), b1, nullptr));
        universal->SetShafts(c.shaft, -c.shaft);
        // The load may sit in any row. Here it is the last one, giving 0.5 x 2 = 1.
        universal->lambda[3] = 2.0f;
        universal->ApplyFriction(INV_STEP);
        const vxAFConstraint* uf = universal->frictionConstraint;
        ASSERT_NE(uf, nullptr);
        EXPECT_EQ(uf->GetNumRows(), 2);
        EXPECT_TRUE(Angular(uf->J1, 0).Compare(c.row0, 1e-5f)) << c.shaft.x << " " << c.shaft.z;
        EXPECT_TRUE(Angular(uf->J1, 1).Compare(c.row1, 1e-5f)) << c.shaft.x << " " << c.shaft.z;
        // Without a second body the joint hangs on the world, and the body-2 side of the row stays
        // zero.
        EXPECT_EQ(Angular(uf->J2, 0), vxVec3(0, 0, 0));
        EXPECT_NEAR(uf->hi[1], 1.0f, 1e-5f);
    }

    // The hinge's row is its axis on each side.
    vxAFConstraint_Hinge* hinge = Add(new vxAFConstraint_Hinge(vxStr("knee"), b1, b2));
    hinge->SetAxis(vxVec3(1, 0, 0));
    // The bound comes from the magnitude, so a negative load still gives 0.5 x 8 = 4.
    hinge->lambda[4] = -8.0f;
    hinge->ApplyFriction(INV_STEP);
    ASSERT_NE(hinge->frictionConstraint, nullptr);
    const vxAFConstraint* hf = hinge->frictionConstraint;
    EXPECT_STREQ(hf->GetName().c_str(), "hingeFriction");
    EXPECT_TRUE(Angular(hf->J1, 0).Compare(vxVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Angular(hf->J2, 0).Compare(vxVec3(-1, 0, 0), 1e-6f));
    EXPECT_NEAR(hf->hi[0], 4.0f, 1e-5f);
    // One for the ball joint, three for the universal joints and one for the hinge.
    EXPECT_EQ(af.frameConstraints.Num(), 5);
}

TEST_F(PhysicsAFFrictionTest, ImpulseFrictionPullsAngularVelocitiesTogether) {
    for (int which = 0; which < 2; which++) {
        // Either switch alone must be enough, so each pass turns the other one off.
        af_useImpulseFriction.SetBool(which == 0);
        af_useJointImpulseFriction.SetBool(which == 1);
        b1->invMass = b2->invMass = 0.5f;
        b1->current->spatialVelocity = vxVec6(7, 0, 0, 1, 2, 3);
        b2->current->spatialVelocity = vxVec6(0, 0, 0, -1, 0, 1);
        vxAFConstraint_Hinge* hinge = Add(new vxAFConstraint_Hinge(vxStr("knee"), b1, b2));
        hinge->SetFriction(0.4f);
        hinge->ApplyFriction(INV_STEP);
        // Equal inverse masses: each side moves by f / 2 of the relative angular velocity.
        const vxVec3 relative(2, 2, 2);
        // With f = 0.4, body 1 goes from (1, 2, 3) to (0.6, 1.6, 2.6) and body 2 from (-1, 0, 1)
        // to (-0.6, 0.4, 1.4). The difference shrinks from 2 to 1.2, which is 1 - f of it.
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(b1->current->spatialVelocity[3 + i], vxVec3(1, 2, 3)[i] - 0.2f * relative[i]);
            EXPECT_FLOAT_EQ(b2->current->spatialVelocity[3 + i], vxVec3(-1, 0, 1)[i] + 0.2f * relative[i]);
        }
        // Linear velocity is left alone, and no rows are queued, so friction isn't applied a
        // second time in the solve.
        EXPECT_EQ(b1->current->spatialVelocity[0], 7.0f);
        EXPECT_EQ(hinge->frictionConstraint, nullptr);
        EXPECT_EQ(af.frameConstraints.Num(), 0);
    }
    // Against the world only body 1 changes, by f / m1 times its mass share.
    b1->current->spatialVelocity = vxVec6(0, 0, 0, 0, 0, 2);
    vxAFConstraint_BallAndSocketJoint* ball = Add(new vxAFConstraint_BallAndSocketJoint(vxStr("hip"), b1, nullptr));
    ball->SetFriction(0.25f);
    ball->ApplyFriction(INV_STEP);
    // The switch from the loop's second pass is still on. Body 1 takes the whole change: 2 - 0.25
    // x 2 = 1.5.
    EXPECT_FLOAT_EQ(b1->current->spatialVelocity[5], 1.5f);
}

TEST_F(PhysicsAFFrictionTest, FrictionRowsResistTheSwingInASolve) {
    // A pendulum hanging from the world on a ball joint, swinging about x: the friction rows
    // solved with the step's auxiliary constraints give a moment against the swing.
    af.bodies.RemoveIndex(1);
    // RemoveIndex takes the pointer out of the list but leaves the body to the test. It must leave
    // the list first, or the figure would go on to evaluate a deleted body.
    delete b2;
    b1->current->worldOrigin.Set(0, 0, -10);
    b1->current->spatialVelocity = vxVec6(0, 0, 0, 2, 0, 0);
    vxAFConstraint_BallAndSocketJoint* joint = Add(new vxAFConstraint_BallAndSocketJoint(vxStr("pivot"), b1, nullptr));
    joint->SetAnchor(vxVec3(0, 0, 0));
    joint->SetFriction(1.0f);
    joint->lambda[2] = 50.0f;  // the load of the step before
    // The solver calls below work on primary constraints and trees, so the joint is made the
    // body's primary constraint and the body gets a tree of its own.
    b1->primaryConstraint = joint;
    joint->fl.primary = true;
    af.primaryConstraints.Append(joint);
    vxAFTree* tree = new vxAFTree();
    tree->sortedBodies.Append(b1);
    b1->tree = tree;
    af.trees.Append(tree);

    // Order matters here: the bodies and joints are evaluated first, friction then queues its
    // rows, AddFrameConstraints brings them into the solve, and the primary system is factored and
    // solved before the auxiliary one that holds the friction.
    af.EvaluateBodies();
    af.EvaluateConstraints(0.016f);
    for (int i = 0; i < af.primaryConstraints.Num(); i++) {
        af.primaryConstraints[i]->ApplyFriction(INV_STEP);
    }
    ASSERT_EQ(af.frameConstraints.Num(), 1);
    af.AddFrameConstraints();
    af.PrimaryFactor();
    af.PrimaryForces(0.016f);
    af.AuxiliaryForces(0.016f);
    const vxAFConstraint* friction = joint->frictionConstraint;
    // This ends the constraint's part in the frame but does not free it; its lambda is read below.
    af.RemoveFrameConstraints();
    ASSERT_EQ(friction->lambda.GetSize(), 3);
    // The swing is +2 about x and row 0 is the x axis, so resisting it takes a negative lambda.
    // Its limit is 1.0 x 50, the load set above.
    EXPECT_LT(friction->lambda[0], 0.0f);
    EXPECT_GE(friction->lambda[0], -50.0f - 1e-3f);
    EXPECT_LT(b1->auxForce[3], 0.0f);
    // Nothing turns about y, so that row has nothing to resist.
    EXPECT_NEAR(friction->lambda[1], 0.0f, 1e-3f);
}

}  // namespace
