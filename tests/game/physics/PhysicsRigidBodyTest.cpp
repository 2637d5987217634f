// Rigid bodies in the physics room: mass properties, falling to rest on the floor, the rest test
// on the two slopes, the bounce impulse, buoyancy and rest in a liquid, impulses and the wake
// event, placement, binding and pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "core/math/Rotation.h"
#include "game/SysCvar.h"
#include "game/gamesys/Event.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/Clip.h"
#include "tests/game/physics/PhysicsRigidBodyTestSupport.h"

namespace {

// The moveable's wake event and a stand-in for the moveable that answers it as the real one
// does: impacts are switched back on.
const vxEventDef EV_TestActivatePhysics("<activatePhysics>");

class vxMoveableDouble : public vxEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxMoveableDouble; }
    vxClassRecord* GetType() const override { return type; }

    int wakeUps = 0;
    void Event_ActivatePhysics() {
        wakeUps++;
        static_cast<vxPhysics_RigidBody*>(PhysicsObject())->EnableImpact();
    }
};

vxClassRecord* vxMoveableDouble::type = nullptr;
const vxEventCallback vxMoveableDouble::eventCallbacks[] = {
    EVENT(EV_TestActivatePhysics, vxMoveableDouble::Event_ActivatePhysics){nullptr, {nullptr, 0}}};

// A box lying flat on a slope brush of the room: its bottom face 0.1 above the plane.
struct SlopeCase {
    const char* name;
    vxVec3 normal;
    float dist;  // plane: normal . p + dist = 0
    float y;
    bool rests;
};

class PhysicsRigidBodyTest : public RigidBodyTest {};

TEST_F(PhysicsRigidBodyTest, ClassRecordAndDefaults) {
    EXPECT_STREQ(vxPhysics_RigidBody::Type.superclass, "vxPhysics_Base");
    vxPhysics_RigidBody body;
    EXPECT_EQ(body.GetClipMask(), CONTENTS_SOLID);
    EXPECT_EQ(body.GetState().atRest, -1);
    EXPECT_EQ(body.GetState().lastTimeStep, 16.0f);
    EXPECT_EQ(body.GetState().localAxis, vxMat3(0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(body.GetAxis(), mat3Identity);
    EXPECT_EQ(body.GetMass(), 1.0f);
    EXPECT_EQ(body.GetBouncyness(), 0.6f);
    EXPECT_EQ(body.GetNumClipModels(), 1);
    EXPECT_EQ(body.GetTime(), game.time);

    body.SetFriction(0.5f, 1.5f, 0.0f);
    EXPECT_EQ(body.GetLinearFriction(), 0.6f);
    body.SetFriction(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(body.GetAngularFriction(), 0.2f);
    EXPECT_EQ(body.GetContactFriction(), 0.3f);
    body.SetBouncyness(1.5f);
    EXPECT_EQ(body.GetBouncyness(), 0.6f);
    body.SetBouncyness(0.0f);
    EXPECT_EQ(body.GetBouncyness(), 0.0f);
}

TEST_F(PhysicsRigidBodyTest, MassPropertiesOfTheTraceModel) {
    vxPhysics_RigidBody* crate = Crate(20, "crate", vxVec3(0, -200, 40));
    EXPECT_FLOAT_EQ(crate->GetMass(), 16 * 16 * 16 * 0.01f);
    EXPECT_FLOAT_EQ(crate->GetVolume(), 16 * 16 * 16);
    EXPECT_FLOAT_EQ(crate->GetInverseMass(), 1.0f / crate->GetMass());
    EXPECT_TRUE(crate->GetCenterOfMass().Compare(vxVec3(0, 0, 8), 1e-4f));
    // The inverse tensor carries 1/6.
    const vxMat3 product = crate->GetInertiaTensor() * crate->GetInverseInertiaTensor();
    EXPECT_TRUE(product.Compare(mat3Identity * (1.0f / 6.0f), 1e-5f)) << product.ToString(6);

    // A body spun by w reports w, turned or not.
    crate->SetAngularVelocity(vxVec3(0, 0, 6));
    EXPECT_TRUE(crate->GetAngularVelocity().Compare(vxVec3(0, 0, 6), 1e-4f)) << crate->GetAngularVelocity().ToString();
    crate->SetAxis(vxAngles(30, 45, 10).ToMat3());
    crate->SetAngularVelocity(vxVec3(1, -2, 3));
    EXPECT_TRUE(crate->GetAngularVelocity().Compare(vxVec3(1, -2, 3), 1e-4f)) << crate->GetAngularVelocity().ToString();
    crate->SetAxis(mat3Identity);

    // Mass changes scale the tensor; an invalid mass is refused with a warning.
    const vxMat3 inertia = crate->GetInertiaTensor();
    crate->SetMass(crate->GetMass() * 2);
    EXPECT_TRUE(crate->GetInertiaTensor().Compare(inertia * 2.0f, 1e-3f));
    const float mass = crate->GetMass();
    // A mass of 1e30 is finite, but the inertia it scales has no finite inverse.
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                      1e30f, crate->HeaviestMass() * 2.0f, crate->LightestMass() * 0.5f}) {
        game.warnings.clear();
        crate->SetMass(bad);
        EXPECT_EQ(crate->GetMass(), mass) << bad;
        EXPECT_TRUE(std::isfinite(crate->GetInverseMass()));
        ASSERT_EQ(game.warnings.size(), 1u) << bad;
        EXPECT_NE(game.warnings[0].find("'crate'"), std::string::npos) << game.warnings[0];
    }
    // Masses near the bounds are taken, and what is derived from them stays finite: the body saves.
    for (float bound : {crate->HeaviestMass() * 0.99f, crate->LightestMass() * 1.01f}) {
        game.warnings.clear();
        crate->SetMass(bound);
        EXPECT_EQ(crate->GetMass(), bound);
        EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];
        for (int i = 0; i < 9; i++) {
            EXPECT_TRUE(std::isfinite(crate->GetInverseInertiaTensor().ToFloatPtr()[i])) << bound;
            EXPECT_TRUE(std::isfinite(crate->GetInertiaTensor().ToFloatPtr()[i])) << bound;
        }
        EXPECT_EQ(crate->RestoreRefusal(), "") << bound;
        crate->SetMass(mass);
    }
}

// A save refuses what the body's Restore refuses: a state that is no longer finite.
TEST_F(PhysicsRigidBodyTest, AStateThatIsNotFiniteIsRefusedAsItsRestoreRefusesIt) {
    vxPhysics_RigidBody* crate = Crate(20, "crate", vxVec3(0, -200, 40));
    EXPECT_EQ(crate->RestoreRefusal(), "");
    // At the centre of mass: the pushes add to the linear momentum only.
    const vxVec3 centre = crate->GetOrigin() + crate->GetCenterOfMass();
    crate->ApplyImpulse(0, centre, vxVec3(3e38f, 0, 0));
    EXPECT_EQ(crate->RestoreRefusal(), "");
    crate->ApplyImpulse(0, centre, vxVec3(3e38f, 0, 0));
    EXPECT_EQ(crate->RestoreRefusal(), "vxPhysics_RigidBody::Restore: invalid state for entity 'crate'");
}

TEST_F(PhysicsRigidBodyTest, FlatAndThinTraceModels) {
    // No positive mass: mass 1, identity inertia and the volume of the density.
    vxPhysics_RigidBody* flat = Crate(21, "flat", vxVec3(-300, -300, 40), vxVec3(-8, -8, 0), vxVec3(8, 8, 1), -0.5f);
    EXPECT_EQ(flat->GetMass(), 1.0f);
    EXPECT_EQ(flat->GetInertiaTensor(), mat3Identity);
    EXPECT_EQ(flat->GetCenterOfMass(), vxVec3(0, 0, 0));
    EXPECT_EQ(flat->GetVolume(), -2.0f);
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_EQ(game.warnings.back(),
              "vxPhysics_RigidBody::SetClipModel: invalid mass for entity 'flat' type 'vxTestEntity'");

    // A rod: both large diagonals end at ten times the small one.
    vxPhysics_RigidBody* rod = Crate(22, "rod", vxVec3(300, -300, 40), vxVec3(-64, -2, 0), vxVec3(64, 2, 4), 1.0f);
    const vxMat3& I = rod->GetInertiaTensor();
    EXPECT_FLOAT_EQ(I[1][1], 10.0f * I[0][0]);
    EXPECT_FLOAT_EQ(I[2][2], 10.0f * I[0][0]);
}

TEST_F(PhysicsRigidBodyTest, ADroppedCrateComesToRestOnTheFloor) {
    vxPhysics_RigidBody* crate = Crate(30, "crate", vxVec3(0, -200, 40));
    vxEntity* ent = game.entities[30];
    EXPECT_NE(ent->thinkFlags & THINK_PHYSICS, 0);
    const int frames = RunUntilRest(crate, 500);
    ASSERT_GE(frames, 0) << crate->GetOrigin().ToString();
    // Absolute bounds are one unit wider than the box.
    EXPECT_NEAR(crate->GetAbsBounds()[0].z + 1, 0.0f, 0.5f) << crate->GetOrigin().ToString();
    EXPECT_EQ(crate->GetState().integrated.linearMomentum, vxVec3(0, 0, 0));
    EXPECT_EQ(ent->thinkFlags & THINK_PHYSICS, 0);
    EXPECT_TRUE(crate->IsGroundEntity(ENTITYNUM_WORLD));

    // Resting costs nothing and moves nothing.
    const vxVec3 origin = crate->GetOrigin();
    game.time += 16;
    EXPECT_FALSE(crate->Evaluate(16, game.time));
    EXPECT_EQ(crate->GetOrigin(), origin);
    // A zero step only draws.
    crate->Activate();
    EXPECT_FALSE(crate->Evaluate(0, game.time));
    EXPECT_EQ(crate->GetOrigin(), origin);
}

// A script's velocity that is no number once left the body awake with a NaN spin, and a huge one
// printed two "huge translation" lines a frame: the first is refused, the second cut, each with
// one warning, and the body stays a number in the frames after.
TEST_F(PhysicsRigidBodyTest, AVelocityThatIsNoNumberIsRefusedAndAHugeOneIsCut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool angular;
        vxVec3 given;
        const char* warning;  // "" for none
        vxVec3 kept;
    } const cases[] = {
        {false, vxVec3(nan, 0, 0), "linear velocity (nan 0 0) is not a number; the old one is kept", vxVec3(0, 0, 5)},
        {false, vxVec3(0, -inf, 0), "linear velocity (0 -inf 0) is not a number; the old one is kept", vxVec3(0, 0, 5)},
        {false, vxVec3(0, 0, 1e30f), "linear speed 1e+30 is more than a body takes; 256000 is used",
         vxVec3(0, 0, 256000)},
        {false, vxVec3(0, 0, 256000), "", vxVec3(0, 0, 256000)},
        {true, vxVec3(0, nan, 0), "angular velocity (0 nan 0) is not a number; the old one is kept", vxVec3(0, 0, 1)},
        {true, vxVec3(-1e20f, 0, 0), "angular speed 1e+20 is more than a body takes; 196.35 is used",
         vxVec3(-196.35f, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        vxPhysics_RigidBody* crate = Crate(31, "crate", vxVec3(0, -200, 40));
        crate->SetLinearVelocity(vxVec3(0, 0, 5));
        crate->SetAngularVelocity(vxVec3(0, 0, 1));
        game.warnings.clear();
        if (c.angular) {
            crate->SetAngularVelocity(c.given);
        } else {
            crate->SetLinearVelocity(c.given);
        }
        if (c.warning[0]) {
            ASSERT_EQ(game.warnings.size(), 1u);
            EXPECT_EQ(game.warnings[0], "entity 'crate' type 'vxTestEntity': " + std::string(c.warning));
        } else {
            EXPECT_TRUE(game.warnings.empty());
        }
        const vxVec3 read = c.angular ? crate->GetAngularVelocity() : crate->GetLinearVelocity();
        EXPECT_TRUE(read.Compare(c.kept, 0.05f)) << read.ToString();
        for (int frame = 0; frame < 10; frame++) {
            game.time += 16;
            crate->Evaluate(16, game.time);
        }
        const vxVec3 spin = crate->GetAngularVelocity();
        EXPECT_TRUE(std::isfinite(spin.x) && std::isfinite(spin.y) && std::isfinite(spin.z)) << spin.ToString();
        EXPECT_TRUE(std::isfinite(crate->GetOrigin().x));
        Remove(31);
    }
}

TEST_F(PhysicsRigidBodyTest, DropToFloorFallsInStepsOf128AndRests) {
    vxPhysics_RigidBody* crate = Crate(31, "crate", vxVec3(0, -200, 200));
    crate->DropToFloor();
    game.time += 16;
    EXPECT_TRUE(crate->Evaluate(16, game.time));
    EXPECT_FLOAT_EQ(crate->GetOrigin().z, 200 - 128);
    EXPECT_FALSE(crate->IsAtRest());
    game.time += 16;
    crate->Evaluate(16, game.time);
    EXPECT_NEAR(crate->GetOrigin().z, 0.0f, 0.3f);
    game.time += 16;
    crate->Evaluate(16, game.time);
    EXPECT_TRUE(crate->IsAtRest());
    EXPECT_NEAR(crate->GetOrigin().z, 0.0f, 0.3f);

    // Starting inside the floor: it rests where it is.
    vxPhysics_RigidBody* stuck = Crate(32, "stuck", vxVec3(-300, -200, -4));
    stuck->DropToFloor();
    game.time += 16;
    stuck->Evaluate(16, game.time);
    EXPECT_TRUE(stuck->IsAtRest());
    EXPECT_EQ(stuck->GetOrigin(), vxVec3(-300, -200, -4));
}

TEST_F(PhysicsRigidBodyTest, RestTestOnTheSlopes) {
    const float c45 = 0.7071067812f, c50 = 0.7660444431f, s50 = 0.6427876097f;
    const SlopeCase cases[] = {
        {"45 degrees", vxVec3(c45, 0, c45), 90.5096679919f, 0, true},
        {"50 degrees", vxVec3(c50, 0, s50), 98.0536887168f, 192, false},
    };
    int number = 40;
    for (const SlopeCase& c : cases) {
        const float x = -192;
        const float z = -(c.normal.x * x + c.dist) / c.normal.z;
        const vxVec3 point = vxVec3(x, c.y, z) + c.normal * 0.1f;
        // A flat box whose up axis is the slope normal.
        const vxMat3 axis(vxVec3(c.normal.z, 0, -c.normal.x), vxVec3(0, 1, 0), c.normal);
        vxPhysics_RigidBody* box = Crate(number, c.name, point, vxVec3(-16, -16, 0), vxVec3(16, 16, 8));
        box->SetAxis(axis);
        ASSERT_TRUE(box->EvaluateContacts()) << c.name;
        EXPECT_GE(box->GetNumContacts(), 3) << c.name;
        EXPECT_EQ(box->TestIfAtRest(), c.rests) << c.name;
        box->UnlinkClip();
        number++;
    }
}

TEST_F(PhysicsRigidBodyTest, RestNeedsThreeContactsAroundTheMassCenter) {
    vxPhysics_RigidBody* crate = Crate(45, "crate", vxVec3(0, -200, 0.1f));
    ASSERT_TRUE(crate->EvaluateContacts());
    EXPECT_TRUE(crate->TestIfAtRest());
    // Moving sideways too fast, falling too fast, spinning.
    struct Case {
        vxVec3 linear;
        vxVec3 angular;
        bool rests;
    } cases[] = {
        {vxVec3(9, 0, 0), vxVec3(0, 0, 0), true},     {vxVec3(11, 0, 0), vxVec3(0, 0, 0), false},
        {vxVec3(0, 0, -19), vxVec3(0, 0, 0), true},   {vxVec3(0, 0, -21), vxVec3(0, 0, 0), false},
        {vxVec3(0, 0, 21), vxVec3(0, 0, 0), false},   {vxVec3(0, 0, 0), vxVec3(0, 0, 3), true},
        {vxVec3(0, 0, 0), vxVec3(0, 0, 3.3f), false},
    };
    for (const Case& c : cases) {
        crate->SetLinearVelocity(c.linear);
        crate->SetAngularVelocity(c.angular);
        EXPECT_EQ(crate->TestIfAtRest(), c.rests) << c.linear.ToString() << " " << c.angular.ToString();
    }
    // On the edge of the step the mass centre is off the support.
    vxPhysics_RigidBody* edge = Crate(46, "edge", vxVec3(60, 0, 16.1f));
    edge->EvaluateContacts();
    EXPECT_FALSE(edge->TestIfAtRest());
}

// Friction takes a share of the sliding speed; the motion into the floor is cancelled; a body
// with no sliding speed at all gets no friction impulse rather than one of no direction.
TEST_F(PhysicsRigidBodyTest, ContactFrictionOnTheFloor) {
    vxPhysics_RigidBody* crate = Crate(47, "crate", vxVec3(0, -200, 0.1f));
    crate->SetFriction(0.6f, 0.6f, 0.5f);
    struct Case {
        vxVec3 velocity;
    } cases[] = {{vxVec3(0, 0, -5)}, {vxVec3(0, 0, 0)}, {vxVec3(20, 0, 0)}, {vxVec3(20, 0, -5)}};
    for (const Case& c : cases) {
        crate->SetLinearVelocity(c.velocity);
        crate->SetAngularVelocity(vxVec3(0, 0, 0));
        ASSERT_TRUE(crate->EvaluateContacts());
        crate->ContactFriction(0.016f);
        const vxVec3 v = crate->GetLinearVelocity();
        const vxVec3 w = crate->GetAngularVelocity();
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.velocity.ToString();
        ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << c.velocity.ToString();
        EXPECT_GT(v.z, -0.5f) << c.velocity.ToString();
        if (c.velocity.x > 0) {
            EXPECT_LT(v.x, c.velocity.x * 0.9f) << c.velocity.ToString();
        }
    }
}

TEST_F(PhysicsRigidBodyTest, BounceImpulseTable) {
    struct Case {
        float speed;  // into the surface
        float bouncyness;
        float fraction;
        float numerator;
    } cases[] = {
        {5, 0.6f, 0.5f, 10},       // slow: always 10
        {0, 0.0f, 0.5f, 10},       // resting on it
        {15, 0.6f, 0.5f, 24},      // 1.6 * 15
        {15, 0.0f, 0.5f, 15},      // no bounce
        {100, 1.0f, 0.5f, 200},    // full bounce
        {15, 0.6f, 0.0f, 24},      // already touching: halved afterwards
        {15, 0.6f, 0.00005f, 24},  // still touching
    };
    vxPhysics_RigidBody* crate = Crate(50, "crate", vxVec3(0, -300, 100));
    const float mass = crate->GetMass();
    for (const Case& c : cases) {
        crate->SetBouncyness(c.bouncyness);
        crate->SetLinearVelocity(vxVec3(0, 0, -c.speed));
        crate->SetAngularVelocity(vxVec3(0, 0, 0));
        vxTraceResult collision{};
        collision.fraction = c.fraction;
        collision.c.normal.Set(0, 0, 1);
        collision.c.point = crate->GetOrigin() + crate->GetCenterOfMass();  // at the mass centre
        collision.c.entityNum = ENTITYNUM_WORLD;                            // an empty slot here
        vxVec3 impulse;
        EXPECT_FALSE(crate->CollisionImpulse(collision, impulse));
        EXPECT_NEAR(impulse.z, c.numerator * mass, 1e-3f * mass) << c.speed << " " << c.bouncyness;
        const float halve = c.fraction < 0.0001f ? 0.5f : 1.0f;
        EXPECT_NEAR(crate->GetState().integrated.linearMomentum.z, (-c.speed * mass + impulse.z) * halve, 1e-2f)
            << c.speed << " " << c.fraction;
    }

    // Against another body both inverse masses share the impulse.
    vxPhysics_RigidBody* other = Crate(51, "other", vxVec3(0, -300, 60), vxVec3(-8, -8, 0), vxVec3(8, 8, 16), 0.03f);
    crate->SetBouncyness(0.5f);
    crate->SetLinearVelocity(vxVec3(0, 0, -40));
    vxTraceResult collision{};
    collision.fraction = 0.5f;
    collision.c.normal.Set(0, 0, 1);
    collision.c.point = crate->GetOrigin() + crate->GetCenterOfMass();
    collision.c.entityNum = 51;
    other->SetAxis(mat3Identity);
    other->SetOrigin(collision.c.point - other->GetCenterOfMass());
    vxVec3 impulse;
    crate->CollisionImpulse(collision, impulse);
    EXPECT_NEAR(impulse.z, 1.5f * 40 / (1 / mass + 1 / other->GetMass()), 1e-2f);
}

TEST_F(PhysicsRigidBodyTest, BuoyancyLiftIsCappedAtThreeMasses) {
    struct Case {
        float liquidDensity;  // the crate's is 0.01
        float lift;           // in masses
    } cases[] = {{0.005f, 0.5f}, {0.02f, 2.0f}, {0.1f, 3.0f}};
    vxLiquidDouble water;
    water.depth = vxVec3(0, 0, 1000);  // deep everywhere
    water.viscosity = 0;
    for (const Case& c : cases) {
        vxPhysics_RigidBody* crate = Crate(60, "floater", vxVec3(0, -300, 100));
        water.density = c.liquidDensity;
        crate->SetLiquid(&water);
        game.time += 16;
        crate->Evaluate(16, game.time);
        const float expected = 0.016f * 40.96f * (1 - c.lift) * -1066.0f;
        EXPECT_NEAR(crate->GetState().integrated.linearMomentum.z, expected, 1e-2f) << c.liquidDensity;
        EXPECT_NEAR(crate->GetMass(), 40.96f - 4096 * c.liquidDensity, 1e-2f);
        Remove(60);
    }
}

TEST_F(PhysicsRigidBodyTest, RestInALiquidAfter200SlowMilliseconds) {
    vxLiquidDouble water;
    water.depth = vxVec3(0, 0, 1000);
    vxPhysics_RigidBody* crate = Crate(61, "floater", vxVec3(0, -300, 100));
    crate->SetLiquid(&water);
    // Slow below |momentum|^2 < 300: 0.2 units per second is, 5 is not.
    struct Step {
        int time;
        float speed;
        bool rests;
        int startTime;
    } steps[] = {
        {1000, 0, false, 1000}, {1100, 0, false, 1000},    {1200, 0, false, 1000}, {1201, 5, false, 0},
        {1216, 0, false, 1216}, {1400, 0.2f, false, 1216}, {1416, 0, false, 1216}, {1417, 0, true, 0},
    };
    for (const Step& s : steps) {
        game.time = s.time;
        crate->SetLinearVelocity(vxVec3(s.speed, 0, 0));
        EXPECT_EQ(crate->TestIfAtRest(), s.rests) << s.time;
        EXPECT_EQ(crate->GetLiquidRestStartTime(), s.startTime) << s.time;
    }
}

TEST_F(PhysicsRigidBodyTest, SubmergedFractionAndCentreOfBuoyancy) {
    vxLiquidDouble water;
    vxPhysics_RigidBody* crate = Crate(62, "floater", vxVec3(0, -300, 100));
    EXPECT_EQ(crate->GetSubmergedFraction(vxVec3(0, 0, 0), mat3Identity), 0.0f);
    crate->SetLiquid(&water);
    struct Case {
        float depth;  // of the bottom point
        float fraction;
    } cases[] = {{4, 0.25f}, {8, 0.5f}, {16, 1.0f}, {20, 1.0f}, {0, 0.0f}, {-1, 0.0f}};
    for (const Case& c : cases) {
        // -1 everywhere is the liquid's answer for a bottom outside it.
        water.depth = c.depth < 0 ? vxVec3(-1, -1, -1) : vxVec3(0, 0, c.depth);
        EXPECT_FLOAT_EQ(crate->GetSubmergedFraction(vxVec3(0, 0, 50), mat3Identity), c.fraction) << c.depth;
    }
    // The double's depth is asked at the bottom of the box, half its height below the centre.
    EXPECT_EQ(water.lastPoint, vxVec3(0, 0, 42));

    // Half in the room's pool: the centre of buoyancy lies among the wet vertices, below the mass centre.
    water.depth = vxVec3(0, 0, 8);
    vxVec3 centre;
    float fraction;
    ASSERT_TRUE(crate->TestSubmerged(vxVec3(352, 352, 48), mat3Identity, centre, fraction));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    EXPECT_LT(centre.z, 48.0f);
    EXPECT_FALSE(crate->TestSubmerged(vxVec3(0, -300, 100), mat3Identity, centre, fraction));
    EXPECT_EQ(centre, vxVec3(0, -300, 100));
}

TEST_F(PhysicsRigidBodyTest, EnteringALiquidReportsAndSplashes) {
    vxLiquidDouble* water = Pool(63, vxVec3(-448, -448, 0), vxVec3(-300, -300, 48));
    water->depth = vxVec3(0, 0, 0);
    // So dense that the splash outweighs the momentum: the fall along gravity stops.
    water->density = 1.0f;
    vxPhysics_RigidBody* crate = Crate(64, "diver", vxVec3(-374, -374, 50));
    crate->SetLinearVelocity(vxVec3(0, 0, -200));
    game.time += 16;
    crate->Evaluate(16, game.time);
    EXPECT_EQ(crate->GetLiquid(), water);
    ASSERT_FALSE(water->reports.empty());
    EXPECT_EQ(water->reports[0], "diver");
    EXPECT_FLOAT_EQ(water->lastVolume, crate->GetVolume());
    EXPECT_EQ(crate->GetState().integrated.linearMomentum.z, 0.0f);
}

TEST_F(PhysicsRigidBodyTest, ImpulsesForcesAndTheWakeEvent) {
    vxScopedEntityClass moveableClass{"vxMoveableDouble", vxMoveableDouble::eventCallbacks, vxMoveableDouble::Create};
    vxMoveableDouble::type = &moveableClass.Type();
    vxMoveableDouble* ent = new vxMoveableDouble;
    ent->entityNumber = 70;
    ent->SetName("barrel");
    game.entities[70] = ent;
    game.spawnIds[70] = 1;
    vxPhysics_RigidBody* body = Attach(ent, vxVec3(0, -300, 100), vxVec3(-8, -8, 0), vxVec3(8, 8, 16), 0.01f);

    // At the mass centre only the linear momentum changes.
    const vxVec3 massCenter = body->GetOrigin() + body->GetCenterOfMass();
    body->ApplyImpulse(0, massCenter, vxVec3(10, 0, 0));
    EXPECT_EQ(body->GetState().integrated.linearMomentum, vxVec3(10, 0, 0));
    EXPECT_EQ(body->GetState().integrated.angularMomentum, vxVec3(0, 0, 0));
    body->ApplyImpulse(0, massCenter + vxVec3(0, 0, 4), vxVec3(10, 0, 0));
    EXPECT_EQ(body->GetState().integrated.angularMomentum, vxVec3(0, 40, 0));
    body->AddForce(0, massCenter + vxVec3(0, 2, 0), vxVec3(0, 0, 5));
    EXPECT_EQ(body->GetState().externalForce, vxVec3(0, 0, 5));
    EXPECT_EQ(body->GetState().externalTorque, vxVec3(10, 0, 0));

    // Refused without a pending wake: nothing changes, nothing is posted.
    body->SetLinearVelocity(vxVec3(0, 0, 0));
    body->SetAngularVelocity(vxVec3(0, 0, 0));
    body->DisableImpact();
    EXPECT_FALSE(body->IsPushable());
    body->ApplyImpulse(0, massCenter, vxVec3(10, 0, 0));
    game.time += 1000;
    vxEvent::ServiceEvents();
    EXPECT_EQ(ent->wakeUps, 0);

    // The first refusal posts the wake event 500 ms later, the second nothing.
    body->DisableImpactUntilTouched(500);
    const int start = game.time;
    body->ApplyImpulse(0, massCenter, vxVec3(10, 0, 0));
    body->AddForce(0, massCenter, vxVec3(10, 0, 0));
    EXPECT_EQ(body->GetState().integrated.linearMomentum, vxVec3(0, 0, 0));
    EXPECT_EQ(body->GetState().externalForce, vxVec3(0, 0, 5));
    game.time = start + 499;
    vxEvent::ServiceEvents();
    EXPECT_EQ(ent->wakeUps, 0);
    game.time = start + 500;
    vxEvent::ServiceEvents();
    EXPECT_EQ(ent->wakeUps, 1);
    game.time = start + 2000;
    vxEvent::ServiceEvents();
    EXPECT_EQ(ent->wakeUps, 1);
    body->ApplyImpulse(0, massCenter, vxVec3(10, 0, 0));
    EXPECT_EQ(body->GetState().integrated.linearMomentum, vxVec3(10, 0, 0));

    vxImpactInfo info;
    body->GetImpactInfo(0, massCenter + vxVec3(0, 0, 1), &info);
    EXPECT_EQ(info.invMass, body->GetInverseMass());
    EXPECT_EQ(info.position, vxVec3(0, 0, 1));
    EXPECT_TRUE(info.velocity.Compare(vxVec3(10 * body->GetInverseMass(), 0, 0), 1e-6f));
    Remove(70);
}

TEST_F(PhysicsRigidBodyTest, PlacementBindingAndPushes) {
    vxTestEntity* ent = SpawnEntity(80, "box");
    vxPhysics_RigidBody* body = Attach(ent, vxVec3(0, -300, 100), vxVec3(-8, -8, 0), vxVec3(8, 8, 16), 0.01f);
    EXPECT_EQ(body->GetClipModel(5), body->GetClipModel(0));
    EXPECT_TRUE(body->GetAbsBounds()[0].Compare(vxVec3(-9, -309, 99), 0.01f)) << body->GetAbsBounds()[0].ToString();

    body->Rotate(vxRotation(vxVec3(0, -300, 0), vxVec3(0, 0, 1), 90));
    EXPECT_TRUE(body->GetOrigin().Compare(vxVec3(0, -300, 100), 1e-4f));
    EXPECT_TRUE(body->GetState().localAxis.Compare(body->GetAxis(), 1e-6f));
    body->SetAxis(mat3Identity);

    // SetMaster (null) on an unbound body does not wake it.
    body->PutToRest();
    body->SetMaster(nullptr);
    EXPECT_TRUE(body->IsAtRest());

    ent->bound = true;
    ent->masterOrigin = vxVec3(0, -300, 90);
    ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
    body->SetMaster(ent, true);
    EXPECT_FALSE(body->IsPushable());
    EXPECT_TRUE(body->GetState().localOrigin.Compare(vxVec3(0, 0, 10), 1e-4f));
    // Bound again: the local placement stays.
    ent->masterOrigin = vxVec3(0, -300, 50);
    body->SetMaster(ent, false);
    EXPECT_TRUE(body->GetState().localOrigin.Compare(vxVec3(0, 0, 10), 1e-4f));
    // Following the master reports movement only when it moved, with the master's velocity.
    game.time += 16;
    EXPECT_TRUE(body->Evaluate(16, game.time));
    EXPECT_TRUE(body->GetOrigin().Compare(vxVec3(0, -300, 60), 1e-4f));
    EXPECT_NEAR(body->GetLinearVelocity().z, -40 / 0.016f, 1e-1f);
    game.time += 16;
    EXPECT_FALSE(body->Evaluate(16, game.time));
    // SetOrigin is in the master's frame: x of the local frame is the master's y.
    body->SetOrigin(vxVec3(10, 0, 0));
    EXPECT_TRUE(body->GetOrigin().Compare(vxVec3(0, -290, 50), 1e-4f)) << body->GetOrigin().ToString();
    body->SetMaster(nullptr);
    EXPECT_FALSE(body->IsAtRest());
    EXPECT_TRUE(body->IsPushable());

    // Pushed 2 units in one 16 ms frame.
    body->SaveState();
    body->Translate(vxVec3(2, 0, 0));
    body->SetPushed(16);
    EXPECT_TRUE(body->GetPushedLinearVelocity().Compare(vxVec3(125, 0, 0), 1e-3f));
    EXPECT_EQ(body->GetPushedAngularVelocity(), vxVec3(0, 0, 0));
    body->RestoreState();
    EXPECT_TRUE(body->GetOrigin().Compare(vxVec3(0, -290, 50), 1e-4f));

    // Turned 10 degrees about z in one 16 ms frame: the same push whichever way the body faced.
    float unturned = 0.0f;
    for (float facing : {0.0f, 90.0f, 135.0f}) {
        SCOPED_TRACE(facing);
        body->SetAxis(vxAngles(0, facing, 0).ToMat3());
        body->SaveState();
        body->Rotate(vxRotation(body->GetOrigin(), vxVec3(0, 0, 1), 10));
        body->SetPushed(16);
        const vxVec3 turn = body->GetPushedAngularVelocity();
        EXPECT_NEAR(turn.x, 0.0f, 1e-2f);
        EXPECT_NEAR(turn.y, 0.0f, 1e-2f);
        EXPECT_NEAR(std::fabs(turn.z), 10.0f * vxMath::DegToRad / 0.016f, 1e-1f) << turn.ToString();
        if (facing == 0.0f) {
            unturned = turn.z;
        }
        EXPECT_NEAR(turn.z, unturned, 1e-2f) << turn.ToString();
        body->RestoreState();
    }
}

TEST_F(PhysicsRigidBodyTest, DebugDrawingOfTheRbVariables) {
    vxPhysics_RigidBody* crate = Crate(90, "crate", vxVec3(0, -300, 100));
    crate->SetLinearVelocity(vxVec3(0, 0, 500));
    game.worldCalls.clear();
    rb_showMass.SetBool(true);
    rb_showInertia.SetBool(true);
    rb_showVelocity.SetBool(true);
    crate->DebugDraw();
    rb_showMass.SetBool(false);
    rb_showInertia.SetBool(false);
    rb_showVelocity.SetBool(false);
    ASSERT_GE(game.worldCalls.size(), 3u);
    EXPECT_EQ(game.worldCalls[0].rfind("text \n40.96 at ", 0), 0u) << game.worldCalls[0];
    EXPECT_EQ(game.worldCalls[1].rfind("text \n\n\n( ", 0), 0u) << game.worldCalls[1];
    EXPECT_NE(game.worldCalls[1].find(" align 1 0"), std::string::npos);
    EXPECT_EQ(game.worldCalls[2].rfind("arrow ", 0), 0u) << game.worldCalls[2];
}

}  // namespace
