// Bodies, joints and contacts of the articulated figures: mass properties and their warnings,
// the joints' rows and error terms, and the contact row with its bounce and friction forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Exercises bodies, joints and contacts directly, without running the figure's solver, and
// compares their fields with values worked out by hand. Joints are evaluated and then read through
// their Jacobian rows (J1, J2) and right-hand side (c1). Contacts are set up from a body's pose
// and velocity, so those are written first, and friction is applied only after that. Cases that
// read the recorded warnings or change console variables use the fixture; the others are plain
// tests.
class PhysicsAFBodyTest : public PhysicsTest {
protected:
    // The variables are global, and a failed ASSERT leaves the test body early. Resetting them
    // here rather than at the end of a test keeps one failure from spreading to later tests.
    ~PhysicsAFBodyTest() override {
        af_contactFrictionScale.SetFloat(0.0f);
        af_useImpulseFriction.SetBool(false);
    }
    static vxClipModel* Box(const vxVec3& mins, const vxVec3& maxs) { return new vxClipModel(BoxTrm(mins, maxs)); }
};

// A density that gives no usable mass leaves the body with mass 1 and the identity inertia tensor,
// plus one warning. An off-centre shape is only warned about and keeps its computed mass.
TEST_F(PhysicsAFBodyTest, SetDensityChecksAndFallbacks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        vxVec3 mins;
        vxVec3 maxs;
        float density;
        const char* warning;  // "" for none
        float mass;           // < 0: the box's own
    } cases[] = {
        {"centred box", vxVec3(-1, -1, -1), vxVec3(1, 1, 1), 0.5f, "", -1.0f},
        {"density 0", vxVec3(-1, -1, -1), vxVec3(1, 1, 1), 0.0f, "vxAFBody::SetDensity: invalid mass for body 'b'",
         1.0f},
        {"NaN density", vxVec3(-1, -1, -1), vxVec3(1, 1, 1), nan, "vxAFBody::SetDensity: invalid mass for body 'b'",
         1.0f},
        {"negative density", vxVec3(-1, -1, -1), vxVec3(1, 1, 1), -2.0f,
         "vxAFBody::SetDensity: invalid mass for body 'b'", 1.0f},
        {"off-origin box", vxVec3(0, -1, -1), vxVec3(2, 1, 1), 0.5f,
         "vxAFBody::SetDentity: center of mass not at origin for body 'b'", -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row counts its own warnings, so those of the row before must go.
        game.warnings.clear();
        vxAFBody body(vxStr("b"), Box(c.mins, c.maxs), c.density);
        if (*c.warning) {
            ASSERT_EQ(game.warnings.size(), 1u);
            EXPECT_EQ(game.warnings[0], c.warning);
        } else {
            EXPECT_TRUE(game.warnings.empty());
        }
        if (c.mass > 0.0f) {
            EXPECT_EQ(body.mass, c.mass);
            EXPECT_EQ(body.inertiaTensor, mat3Identity);
        } else {
            // Both boxes are 2 units a side, volume 8, so density 0.5 gives mass 4.
            EXPECT_FLOAT_EQ(body.mass, 8.0f * c.density);
        }
        // Exact comparison works because the masses here are 4 and 1, whose inverses are exact in
        // floating point.
        EXPECT_EQ(body.invMass * body.mass, 1.0f);
        // Holds for the off-origin box too, although its geometric centre is (1, 0, 0).
        EXPECT_EQ(body.centerOfMass, vxVec3(0, 0, 0));
        EXPECT_TRUE(std::isfinite(body.volume));
        EXPECT_EQ(body.liquidMass, body.mass);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(body.inverseInertiaTensor[i][i] * body.inertiaTensor[i][i], 1.0f);
        }
    }
}

// A centred cube has a diagonal inertia tensor, so the off-diagonal term can come only from the
// scale. Inverting just the diagonal would then fail the identity check.
TEST_F(PhysicsAFBodyTest, InertiaScaleAndFullInverse) {
    vxAFBody body(vxStr("b"), Box(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)), 1.0f);
    const vxMat3 scale(1, 0.5f, 0, 0.5f, 1, 0, 0, 0, 1);  // couples x and y
    body.SetDensity(1.0f, scale);
    EXPECT_NE(body.inertiaTensor[0][1], 0.0f);
    EXPECT_TRUE((body.inertiaTensor * body.inverseInertiaTensor).IsIdentity(1e-5f));
}

// Linear friction of 1.2 is refused while contact friction of 7 is accepted, so the upper limit
// differs between them. A call with one bad value changes none of the three: the second call's
// contact value of 0.5 is valid, yet 7 stays.
TEST_F(PhysicsAFBodyTest, FrictionAndBounceRanges) {
    vxAFBody body;
    body.SetFriction(0.5f, 0.5f, 7.0f);
    EXPECT_EQ(body.contactFriction, 7.0f);
    body.SetFriction(1.2f, 0.5f, 0.5f);
    body.SetFriction(0.5f, 0.5f, -0.1f);
    body.SetFriction(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f);
    EXPECT_EQ(body.linearFriction, 0.5f);
    EXPECT_EQ(body.contactFriction, 7.0f);
    ASSERT_EQ(game.warnings.size(), 3u);
    EXPECT_EQ(game.warnings[0],
              "vxAFBody::SetFriction: friction out of range, linear = 1.2, angular = 0.5, contact = 0.5");
    body.SetBouncyness(1.0f);
    body.SetBouncyness(-0.01f);
    EXPECT_EQ(body.bouncyness, 1.0f);
    // The message prints one decimal, so -0.01 appears as -0.0.
    EXPECT_EQ(game.warnings.back(), "vxAFBody::SetBouncyness: bouncyness out of range, bounce = -0.0");
}

TEST_F(PhysicsAFBodyTest, FrictionDirectionTurnsWithTheBody) {
    vxAFBody body;
    vxVec3 dir;
    EXPECT_FALSE(body.GetFrictionDirection(dir));
    // Given while the body is still unturned, so the direction is x in body space as well. The
    // quarter turn then carries it to the first row of the new axis, (0, 1, 0).
    body.SetFrictionDirection(vxVec3(1, 0, 0));
    body.current->worldAxis = vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);  // a quarter turn about z
    ASSERT_TRUE(body.GetFrictionDirection(dir));
    EXPECT_TRUE(dir.Compare(vxVec3(0, 1, 0), 1e-6f));
}

// In each row up equals v cross left, which fixes the handedness as well as the right angles. For
// (0.6, 0, 0.8) and (0.8, 0, -0.6) that product is (0, 0.64 + 0.36, 0).
TEST(PhysicsAFConstraint, PerpendicularBasis) {
    const struct {
        vxVec3 v, left, up;
    } cases[] = {
        {vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0)},
        {vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)},
        {vxVec3(0.6f, 0, 0.8f), vxVec3(0.8f, 0, -0.6f), vxVec3(0, 1, 0)},
    };
    for (const auto& c : cases) {
        vxVec3 left, up;
        PerpendicularBasis(c.v, left, up);
        EXPECT_TRUE(left.Compare(c.left, 1e-5f)) << left.ToString(4);
        EXPECT_TRUE(up.Compare(c.up, 1e-5f)) << up.ToString(4);
    }
}

TEST(PhysicsAFConstraint, BaseDefaults) {
    vxAFConstraint c;
    c.InitSize(3);
    // A size of 3 still gives six entries in the bounds.
    EXPECT_EQ(c.lo.GetSize(), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(c.lo[i], -1e30f);
        EXPECT_EQ(c.hi[i], 1e30f);
        EXPECT_EQ(c.e[i], 1e-7f);
        EXPECT_EQ(c.boxIndex[i], -1);
    }
    // Starts non-zero to show that the base class writes the centre rather than leaving the
    // argument alone.
    vxVec3 center(1, 1, 1);
    c.GetCenter(center);
    EXPECT_EQ(center, vxVec3(0, 0, 0));
    vxPhysics_AF af;
    vxAFBody a;
    c.SetPhysics(&af);
    // Cleared after SetPhysics, so that the flag reports on SetBody1 alone. Setting the body
    // already held, here null, must not mark the figure as changed.
    af.changedAF = false;
    c.SetBody1(nullptr);
    EXPECT_FALSE(af.changedAF);
    c.SetBody1(&a);
    EXPECT_TRUE(af.changedAF);
}

TEST(PhysicsAFConstraint, FixedJointErrorAndRotation) {
    vxAFBody a;
    // With no second body the weld is to the world. The pose at construction is the reference, so
    // the first evaluation finds no error.
    vxAFConstraint_Fixed fixed(vxStr("weld"), &a, nullptr);
    const float invStep = 62.5f;
    fixed.Evaluate(invStep);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(fixed.c1[i], 0.0f);
    }
    a.current->worldOrigin.Set(1, 0, 0);
    fixed.Evaluate(invStep);
    // Half the error is to be corrected per step: 0.5 * 1 * 62.5 = 31.25.
    EXPECT_FLOAT_EQ(fixed.c1[0], 0.5f * invStep);
    for (int i = 1; i < 6; i++) {
        EXPECT_EQ(fixed.c1[i], 0.0f);
    }
    // A turn about z leaves an angular error about z.
    a.current->worldOrigin.Zero();
    a.current->worldAxis = vxAngles(0, 10, 0).ToMat3();
    fixed.Evaluate(invStep);
    EXPECT_NEAR(std::fabs(fixed.c1[5]), 0.5f * invStep * 10.0f * vxMath::DegToRad, 1e-3f);
    // Far away: each entry at most 256.
    a.current->worldOrigin.Set(1000, -1000, 0);
    // Unclamped, the entries would be 31250 and -31250. Each is limited separately and keeps its
    // sign; at this step rate the limit is reached at 8.192 units.
    fixed.Evaluate(invStep);
    EXPECT_EQ(fixed.c1[0], 256.0f);
    EXPECT_EQ(fixed.c1[1], -256.0f);
}

TEST(PhysicsAFConstraint, BallAndSocketRowsMeasureTheAnchorVelocity) {
    vxAFBody a;
    vxAFBody b;
    a.current->worldOrigin.Set(0, 0, 10);
    b.current->worldOrigin.Set(0, 0, -10);
    vxAFConstraint_BallAndSocketJoint joint(vxStr("ball"), &a, &b);
    // The bodies are placed before this call because the joint keeps the anchor relative to each
    // of them. Moving a body later then opens a gap.
    joint.SetAnchor(vxVec3(0, 0, 0));
    EXPECT_EQ(joint.GetAnchor(), vxVec3(0, 0, 0));
    a.current->spatialVelocity = vxVec6(1, 0, 0, 0, 0.5f, 0);  // anchor point moves at (1 - 5, 0, 0)
    b.current->spatialVelocity = vxVec6(0, 2, 0, 0, 0, 0);
    joint.Evaluate(62.5f);
    for (int i = 0; i < 3; i++) {
        float value = 0.0f;
        for (int k = 0; k < 6; k++) {
            // The two row sets together give body 1's anchor velocity minus body 2's: (-4, 0, 0) -
            // (0, 2, 0) = (-4, -2, 0).
            value += joint.J1[i][k] * a.current->spatialVelocity[k] + joint.J2[i][k] * b.current->spatialVelocity[k];
        }
        const float expected[3] = {-4.0f, -2.0f, 0.0f};
        EXPECT_FLOAT_EQ(value, expected[i]);
    }
    // Bodies 1 unit apart along the anchor line; the clamp for a large gap.
    a.current->worldOrigin.Set(0, 0, 11);
    joint.Evaluate(62.5f);
    EXPECT_FLOAT_EQ(joint.c1[2], 0.5f * 62.5f);
    a.current->worldOrigin.Set(0, 0, 100);
    joint.Evaluate(62.5f);
    // The gap is now 90 units, which would give 2812.5 without the limit.
    EXPECT_EQ(joint.c1[2], 256.0f);
}

// Value-initialised, so fields other than the point and the upward normal are zero.
vxContactInfo FloorContact(const vxVec3& point) {
    vxContactInfo info{};
    info.point = point;
    info.normal.Set(0, 0, 1);
    return info;
}

// An approach at 3 with bounciness 0.5 asks for 0.5 * -3 = -1.5, while an approach at 1.5 is too
// slow to bounce and gives 0. The lower bound of 0 lets the contact push but never pull.
TEST(PhysicsAFContact, FloorRowAndBounce) {
    const struct {
        float bounce, approach, c1;
    } cases[] = {{0.5f, -3.0f, -1.5f}, {0.5f, -1.5f, 0.0f}, {0.0f, -3.0f, 0.0f}};
    for (const auto& c : cases) {
        vxAFBody body;
        body.bouncyness = c.bounce;
        body.current->worldOrigin.Set(0, 0, 1);
        body.current->spatialVelocity = vxVec6(0, 0, c.approach, 0, 0, 0);
        vxAFConstraint_Contact contact;
        // Setup works out the bounce from the body's velocity and bounciness, so both are set
        // beforehand.
        contact.Setup(&body, nullptr, FloorContact(vxVec3(1, 0, 0)));
        EXPECT_EQ(contact.c1[0], c.c1) << c.approach;
        EXPECT_EQ(contact.lo[0], 0.0f);
        EXPECT_EQ(contact.hi[0], 1e30f);
        EXPECT_EQ(contact.e[0], 1e-6f);
        // [n, r x n] with r = (1, 0, -1).
        const float row[6] = {0, 0, 1, 0, -1, 0};
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(contact.J1[0][k], row[k]);
        }
    }
}

TEST_F(PhysicsAFBodyTest, ContactFrictionFormsAndMotor) {
    vxPhysics_AF af;
    vxAFBody* a = new vxAFBody();
    vxAFBody* b = new vxAFBody();
    af.bodies.Append(a);
    af.bodies.Append(b);
    a->contactFriction = 0.8f;
    b->contactFriction = 0.3f;
    vxAFConstraint_Contact* contact = new vxAFConstraint_Contact();
    af.contactConstraints.Append(contact);
    contact->SetPhysics(&af);
    contact->Setup(a, b, FloorContact(vxVec3(0, 0, 0)));

    // With body 2 both forms take the smaller friction; scaled by 2 they differ.
    contact->ApplyFriction(62.5f);
    vxAFConstraint_ContactFriction* friction = contact->GetFrictionConstraint();
    ASSERT_NE(friction, nullptr);
    EXPECT_EQ(friction->GetNumRows(), 2);
    EXPECT_FLOAT_EQ(friction->hi[0], 0.3f);
    EXPECT_EQ(friction->boxConstraint, contact);
    // The tangent rows are tied to row 0 of the contact, its normal row, so their bounds are
    // friction coefficients and not forces.
    EXPECT_EQ(friction->boxIndex[1], 0);
    EXPECT_TRUE(vxVec3(friction->J1[1][0], friction->J1[1][1], friction->J1[1][2]).Compare(vxVec3(0, -1, 0)));
    ASSERT_EQ(af.frameConstraints.Num(), 1);

    af_contactFrictionScale.SetFloat(2.0f);
    friction->Add(&af, 62.5f);
    // The bound stays at 0.3 with the scale at 2; it does not become 0.6.
    EXPECT_FLOAT_EQ(friction->hi[0], 0.3f);
    af_contactFrictionScale.SetFloat(0.0f);

    // A motor row after the two tangents, only with a force.
    a->SetContactMotorDirection(vxVec3(1, 0, 0));
    friction->Add(&af, 62.5f);
    EXPECT_EQ(friction->GetNumRows(), 2);
    a->SetContactMotorForce(100.0f);
    a->SetContactMotorVelocity(50.0f);
    friction->Add(&af, 62.5f);
    ASSERT_EQ(friction->GetNumRows(), 3);
    EXPECT_EQ(friction->lo[2], -100.0f);
    EXPECT_EQ(friction->hi[2], 100.0f);
    EXPECT_EQ(friction->c1[2], 50.0f);
    // Tied to no other row, so the motor's limits of -100 and 100 are plain forces that do not
    // depend on how hard the contact presses.
    EXPECT_EQ(friction->boxIndex[2], -1);
}

TEST_F(PhysicsAFBodyTest, ImpulseFrictionStopsSlidingWithoutFrictionRows) {
    af_useImpulseFriction.SetBool(true);
    vxPhysics_AF af;
    vxAFBody* a = new vxAFBody();
    af.bodies.Append(a);
    a->contactFriction = 0.5f;
    a->current->worldOrigin.Set(0, 0, 1);
    a->current->spatialVelocity = vxVec6(4, 0, 0, 0, 0, 0);
    af.EvaluateBodies();
    vxAFConstraint_Contact* contact = new vxAFConstraint_Contact();
    af.contactConstraints.Append(contact);
    contact->SetPhysics(&af);
    contact->Setup(a, nullptr, FloorContact(vxVec3(0, 0, 0)));
    contact->ApplyFriction(62.5f);
    // This form changes the body's velocity at once inside ApplyFriction, so no constraint object
    // is made.
    EXPECT_EQ(contact->GetFrictionConstraint(), nullptr);
    // Unit mass and inertia, arm 1: k = 2, impulse 0.5 * 4 / 2 = 1 against the sliding.
    EXPECT_FLOAT_EQ(a->current->spatialVelocity[0], 3.0f);
    // The impulse (-1, 0, 0) at arm (0, 0, -1) gives a spin of (0, 1, 0). The contact point then
    // slides at 3 - 1 = 2, half its former speed of 4.
    EXPECT_FLOAT_EQ(a->current->spatialVelocity[4], 1.0f);
}

}  // namespace
