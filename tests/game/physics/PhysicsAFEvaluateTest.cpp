// The figure's time step: the step length with its scales and ramp, the friction dents, the
// velocity clamps, the rest decision, a pendulum's period, a chain's joint errors, a ragdoll
// dropped on the floor, a master that moves, the world bounds and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "game/items/Physics_Liquid.h"
#include "tests/game/physics/PhysicsAFTestSupport.h"

namespace {

// A pool whose surface is at z 32; it records the bodies that enter it.
class vxRecordingLiquid : public vxPhysics_Liquid {
public:
    std::vector<std::pair<vxEntity*, float>> impacts;
    bool ReportImpact(vxEntity* ent, float volume, const vxImpactInfo&, vxTraceResult&) override {
        impacts.push_back({ent, volume});
        return false;
    }
    vxVec3 DepthAt(const vxVec3& point) const override {
        return point.z < 32.0f ? vxVec3(0, 0, 32.0f - point.z) : vxVec3(-1, -1, -1);
    }
};

class PhysicsAFEvaluateTest : public PhysicsAFFigureTest {
protected:
    // One body high in the air, without friction, moving at velocity.
    vxAFBody* Flying(const vxVec3& velocity) {
        vxAFBody* b = Box("flyer", vxVec3(0, 0, 60), vxVec3(2, 2, 2));
        b->SetFriction(0, 0, 0);
        af->AddBody(b);
        af->SetLinearVelocity(velocity, 0);
        return b;
    }

    // 15 boxes joined by ball-and-socket joints lying along x just above the floor.
    void Ragdoll(float z) {
        AddChain(15, z);
        Wake();
    }

    // The lowest point of a body's own box, without the clip world's padding.
    static float Bottom(const vxAFBody* body) {
        vxBounds b;
        b.FromTransformedBounds(body->GetClipModel()->GetBounds(), body->GetWorldOrigin(), body->GetWorldAxis());
        return b[0].z;
    }

    float LowestBottom() const {
        float lowest = 1e30f;
        for (int i = 0; i < af->bodies.Num(); i++) {
            const vxBounds& b = af->bodies[i]->GetClipModel()->GetAbsBounds();
            lowest = std::min(lowest, b[0].z);
        }
        return lowest;
    }
};

TEST_F(PhysicsAFEvaluateTest, StepLengthFromScalesAndRamp) {
    struct Case {
        const char* what;
        float cvarScale;
        float figureScale;
        float rampStart;
        float rampEnd;
        int endTime;
        float expected;
    } cases[] = {
        {"normal", 1.0f, 1.0f, 0, 0, 3000, 0.016f},
        {"cvar halves and wins", 0.5f, 3.0f, 0, 0, 3000, 0.008f},
        {"figure scale", 1.0f, 2.0f, 0, 0, 3000, 0.032f},
        {"ramp middle", 1.0f, 2.0f, 2, 4, 3000, 0.008f},
        {"ramp start excluded", 1.0f, 1.0f, 2, 4, 2000, 0.016f},
        {"ramp end excluded", 0.5f, 1.0f, 2, 4, 4000, 0.008f},
    };
    Flying(vxVec3(100, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        af_timeScale.SetFloat(c.cvarScale);
        af->timeScale = c.figureScale;
        af->SetTimeScaleRamp(c.rampStart, c.rampEnd);
        af->Activate();
        EXPECT_TRUE(af->Evaluate(AF_STEP_MSEC, c.endTime));
        EXPECT_NEAR(af->GetCurrentState().lastTimeStep, c.expected, 1e-6f);
    }

    af_timeScale.SetFloat(1.0f);
    af->timeScale = 0.0f;
    af->SetTimeScaleRamp(0, 0);
    af->Activate();
    const vxVec3 before = af->GetOrigin(0);
    EXPECT_FALSE(af->Evaluate(AF_STEP_MSEC, 5000));
    EXPECT_EQ(af->GetOrigin(0), before);
}

TEST_F(PhysicsAFEvaluateTest, FrictionDentFallsToItsDepthHalfwayAndFallsBack) {
    Flying(vxVec3(100, 0, 0));
    af->comeToRest = false;
    af->SetJointFrictionDent(0.2f, 10.0f, 12.0f);
    struct Case {
        int endTime;
        float dent;
    } cases[] = {
        {10016, 0.984f + 0.016f * 0.2f}, {11000, 0.2f}, {11984, 0.984f + 0.016f * 0.2f}, {12000, 0.0f}, {9000, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endTime);
        ASSERT_TRUE(af->Evaluate(AF_STEP_MSEC, c.endTime));
        EXPECT_NEAR(af->jointFrictionDentScale, c.dent, 1e-4f);
    }
    EXPECT_EQ(af->GetJointFrictionScale(), 1.0f);
    af_jointFrictionScale.SetFloat(0.7f);
    EXPECT_FLOAT_EQ(af->GetJointFrictionScale(), 0.7f);
    af->jointFrictionScale = 0.3f;
    EXPECT_FLOAT_EQ(af->GetJointFrictionScale(), 0.3f);
}

TEST_F(PhysicsAFEvaluateTest, LinearSpeedIsCutToTheDistanceBound) {
    vxAFBody* b = Flying(vxVec3(20000, 0, 0));
    af->enableCollision = false;
    Run(1);
    EXPECT_NEAR(b->GetLinearVelocity().x, 8000.0f, 0.01f);
    EXPECT_EQ(b->GetLinearVelocity().y, 0.0f);
    af_maxLinearVelocity.SetFloat(0.0f);
    b->current->spatialVelocity[0] = 20000.0f;
    Run(1);
    EXPECT_GT(b->GetLinearVelocity().x, 19000.0f);
}

// Out of a liquid the squared speed is compared with the threshold itself.
TEST_F(PhysicsAFEvaluateTest, RestTestComparesSquaredSpeedsWithUnsquaredThresholds) {
    struct Case {
        float speed;
        bool rests;
    } cases[] = {{3.0f, true}, {3.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        NewFigure();
        af->enableCollision = false;
        Flying(vxVec3(c.speed, 0, 0));
        Run(1);
        EXPECT_EQ(af->IsAtRest(), c.rests);
    }
}

TEST_F(PhysicsAFEvaluateTest, RestDecisionHonoursComeToRestAndTheMoveTimes) {
    af->SetGravity(vxVec3(0, 0, 0));
    Flying(vxVec3(1, 0, 0));
    af->enableCollision = false;
    af->comeToRest = false;
    Run(5);
    EXPECT_FALSE(af->IsAtRest());

    af->comeToRest = true;
    af->SetSuspendTime(1.0f, -1.0f);
    af->bodies[0]->current->spatialVelocity[0] = 1.0f;
    af->Activate();
    Run(62);  // 0.992 s
    EXPECT_FALSE(af->IsAtRest());
    Run(1);
    EXPECT_TRUE(af->IsAtRest());
    EXPECT_EQ(af->GetRestStartTime(), game.time);
    EXPECT_EQ(af->bodies[0]->GetLinearVelocity(), vxVec3(0, 0, 0));

    af->SetSuspendTime(-1.0f, 0.5f);
    af->bodies[0]->SetFriction(0, 0, 0);
    af->SetLinearVelocity(vxVec3(50, 0, 0), 0);
    Run(31);
    EXPECT_FALSE(af->IsAtRest());
    Run(2);
    EXPECT_TRUE(af->IsAtRest());
}

// Coming to rest clears the forces for good: the wake-up adds one step's gravity, not two.
TEST_F(PhysicsAFEvaluateTest, WakingFromRestAddsGravityOnce) {
    vxAFBody* b = Flying(vxVec3(1, 0, 0));
    af->enableCollision = false;
    Run(1);
    ASSERT_TRUE(af->IsAtRest());
    EXPECT_EQ(b->current->externalForce[2], 0.0f);
    af->Activate();
    EXPECT_FLOAT_EQ(b->current->externalForce[2], -1066.0f * b->mass);
}

// A small box on a world-bound joint swings with the period of a simple pendulum.
TEST_F(PhysicsAFEvaluateTest, PendulumSwingsWithItsPeriod) {
    const float length = 100.0f;
    const vxVec3 anchor(0, 0, 150);
    vxAFBody* bob = Box("bob", anchor + vxVec3(0, 0, -length), vxVec3(0.5f, 0.5f, 0.5f));
    bob->SetFriction(0, 0, 0);
    af->AddBody(bob);
    AddBall("pivot", bob, nullptr, anchor);
    af->comeToRest = false;
    af->SetLinearVelocity(vxVec3(20, 0, 0), 0);
    // The first step adds no gravity; count from the second.
    Run(1);
    std::vector<float> crossings;
    float previous = bob->GetLinearVelocity().x;
    for (int i = 0; i < 600 && crossings.size() < 5; i++) {
        Run(1);
        const float v = bob->GetLinearVelocity().x;
        if ((previous > 0.0f) != (v > 0.0f)) {
            // Interpolate the turning point inside the step.
            crossings.push_back(game.time * 0.001f - 0.016f * v / (v - previous));
        }
        previous = v;
    }
    ASSERT_EQ(crossings.size(), 5u);
    const float period = (crossings[4] - crossings[0]) / 2.0f;
    const float expected = 2.0f * vxMath::Pi * std::sqrt(length / game.GetGravity().Length());
    EXPECT_NEAR(period, expected, expected * 0.02f);
    EXPECT_NEAR((bob->GetWorldOrigin() - anchor).Length(), length, 1.0f);
}

// Three links hanging from the world, the lowest one pushed sideways.
TEST_F(PhysicsAFEvaluateTest, ChainJointsHoldTogether) {
    vxAFBody* previous = nullptr;
    for (int i = 0; i < 3; i++) {
        vxAFBody* b = AddBox(("link" + std::to_string(i)).c_str(), vxVec3(0, 0, 120 - 8.0f * i), vxVec3(2, 2, 4));
        AddBall(("joint" + std::to_string(i)).c_str(), b, previous, vxVec3(0, 0, 124 - 8.0f * i));
        previous = b;
    }
    af->comeToRest = false;
    af->SetLinearVelocity(vxVec3(40, 0, 0), 2);
    for (int step = 0; step < 300; step++) {
        Run(1);
        for (int i = 0; i < af->GetNumConstraints(); i++) {
            const vxAFConstraint_BallAndSocketJoint* j =
                static_cast<const vxAFConstraint_BallAndSocketJoint*>(af->GetConstraint(i));
            const vxVec3 p1 = j->GetBody1()->GetWorldOrigin() + j->anchor1 * j->GetBody1()->GetWorldAxis();
            ASSERT_LT((p1 - j->GetAnchor()).Length(), 0.1f) << "step " << step << " joint " << i;
        }
    }
    EXPECT_NE(af->bodies[2]->GetWorldOrigin().x, 0.0f);
}

TEST_F(PhysicsAFEvaluateTest, RagdollDroppedOnTheFloorComesToRest) {
    Ragdoll(20);
    af->bodies[7]->current->spatialVelocity[3] = 1.0f;
    bool rested = false;
    float lowest = 1e30f;
    for (int i = 0; i < 625 && !rested; i++) {
        Run(1);
        rested = af->IsAtRest();
        lowest = std::min(lowest, LowestBottom());
    }
    EXPECT_TRUE(rested);
    EXPECT_GT(lowest, -1.0f);
    EXPECT_LT(game.time, 10000);
    // Lying on the floor: the clip world's padding of 1 below the box and the resting gap.
    EXPECT_LT(LowestBottom(), CONTACT_EPSILON + CM_CLIP_EPSILON - 1.0f);
    EXPECT_TRUE(af->GetNumContacts() > 0);
}

// A figure dropped on the floor rests on it, no further above than the contact epsilon and the
// clip world's own gap: a flat box, a box turned on its edge, and the chain.
TEST_F(PhysicsAFEvaluateTest, DroppedFiguresRestOnTheFloor) {
    const float restingGap = CONTACT_EPSILON + CM_CLIP_EPSILON;
    struct Case {
        const char* what;
        float pitch;  // of a single box; 0 with links
        int links;
    } cases[] = {{"flat box", 0.0f, 0}, {"turned box", 30.0f, 0}, {"chain", 0.0f, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFigure();
        game.time = 0;
        if (c.links) {
            AddChain(c.links, 20);
        } else {
            AddBox("box", vxVec3(0, 0, 20), vxVec3(8, 8, 4));
            af->SetAxis(vxAngles(c.pitch, 0, 0).ToMat3(), 0);
        }
        Wake();
        for (int i = 0; i < 625 && !af->IsAtRest(); i++) {
            Run(1);
        }
        ASSERT_TRUE(af->IsAtRest());
        for (int i = 0; i < af->bodies.Num(); i++) {
            SCOPED_TRACE(af->bodies[i]->GetName().c_str());
            const float bottom = Bottom(af->bodies[i]);
            EXPECT_GE(bottom, 0.0f);
            EXPECT_LE(bottom, restingGap);
        }
    }
}

TEST_F(PhysicsAFEvaluateTest, RagdollWithoutComeToRestNeverRests) {
    Ragdoll(20);
    af->comeToRest = false;
    for (int i = 0; i < 625; i++) {
        Run(1);
        ASSERT_FALSE(af->IsAtRest()) << i;
    }
}

TEST_F(PhysicsAFEvaluateTest, TheSameDropTwiceGivesTheSameBits) {
    std::vector<float> runs[2];
    for (std::vector<float>& bits : runs) {
        NewFigure();
        game.time = 0;
        Ragdoll(20);
        af->bodies[3]->current->spatialVelocity[4] = 2.0f;
        Run(200);
        for (int i = 0; i < af->bodies.Num(); i++) {
            const vxAFBodyState& s = *af->bodies[i]->current;
            for (int k = 0; k < 3; k++) {
                bits.push_back(s.worldOrigin[k]);
                bits.push_back(s.worldAxis[k][0]);
            }
            for (int k = 0; k < 6; k++) {
                bits.push_back(s.spatialVelocity[k]);
            }
        }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

TEST_F(PhysicsAFEvaluateTest, RestingBoundFigureWakesWhenItsMasterMoves) {
    Flying(vxVec3(0, 0, 0));
    vxTestEntity* master = SpawnEntity(51, "crane");
    ent->bound = true;
    ent->masterOrigin.Set(0, 0, 100);
    af->SetMaster(master);
    af->enableCollision = false;
    af->PutToRest();
    EXPECT_FALSE(af->Evaluate(AF_STEP_MSEC, 16));
    EXPECT_TRUE(af->IsAtRest());
    ent->masterOrigin.z += 0.01f;
    EXPECT_TRUE(af->Evaluate(AF_STEP_MSEC, 32));
    EXPECT_FALSE(af->IsAtRest());
    EXPECT_EQ(af->GetMasterBody()->GetWorldOrigin(), ent->masterOrigin);
}

// A body whose state went non-finite counts as outside the world: the figure warns and rests.
TEST_F(PhysicsAFEvaluateTest, OutsideTheWorldOrNonFiniteWarnsAndRests) {
    struct Case {
        const char* what;
        float z;
    } cases[] = {{"far below", -5000.0f}, {"not a number", std::numeric_limits<float>::quiet_NaN()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFigure();
        vxAFBody* b = Flying(vxVec3(10, 0, 0));
        b->current->worldOrigin.z = c.z;
        game.warnings.clear();
        Run(1);
        EXPECT_TRUE(af->IsAtRest());
        ASSERT_FALSE(game.warnings.empty());
        EXPECT_NE(game.warnings.back().find("articulated figure moved outside world bounds for entity 'ragdoll_1' "
                                            "type 'vxTestEntity' at ("),
                  std::string::npos);
    }
}

// A body falling into a pool tells the liquid once with the figure's entity and its volume,
// and from then on the figure is in that liquid.
TEST_F(PhysicsAFEvaluateTest, EnteringALiquidSplashesAndFloats) {
    vxEntity* pool = SpawnEntity(70, "pool");
    vxRecordingLiquid water;
    water.SetSelf(pool);
    water.SetClipModel(new vxClipModel(BoxTrm(vxVec3(-32, -32, 0), vxVec3(32, 32, 32))), 1.0f);
    water.SetOrigin(vxVec3(-200, -200, 0));
    water.SetContents(CONTENTS_WATER);
    pool->ReplacePhysicsObject(&water);

    vxAFBody* b = AddBox("box", vxVec3(-200, -200, 36), vxVec3(2, 2, 2));
    af->SetLinearVelocity(vxVec3(0, 0, -200), 0);
    Run(1);
    ASSERT_EQ(water.impacts.size(), 1u);
    EXPECT_EQ(water.impacts[0].first, ent);
    EXPECT_EQ(water.impacts[0].second, b->volume);
    EXPECT_EQ(af->GetLiquid(), &water);
    Run(2);
    EXPECT_GT(b->waterLevel, 0.0f);
    EXPECT_EQ(af->GetMass(-1), b->liquidMass);
    pool->ReplacePhysicsObject(nullptr);
    water.SetSelf(nullptr);
}

// Contacts of one body pair closer than 2 units merge, and at most three nearly parallel ones
// stay: the corners of a box bottom 1.4 apart give one contact, 2.5 apart three of four.
TEST_F(PhysicsAFEvaluateTest, ContactPruningByDistanceAndNormal) {
    struct Case {
        float half;
        int contacts;
    } cases[] = {{0.7f, 1}, {1.25f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half);
        NewFigure();
        AddBox("box", vxVec3(0, 0, 1.2f), vxVec3(c.half, c.half, 1));
        af->SetLinearVelocity(vxVec3(0, 0, -20), 0);
        Run(1);
        EXPECT_EQ(af->GetNumContacts(), c.contacts);
    }
}

// A door on a world-bound vertical hinge with a 90 degree cone limit swings no further than 45.
TEST_F(PhysicsAFEvaluateTest, DoorStopsAtItsLimit) {
    vxAFBody* door = AddBox("door", vxVec3(16, 0, 40), vxVec3(16, 1, 16));
    vxAFConstraint_Hinge* hinge = new vxAFConstraint_Hinge(vxStr("hinge"), door, nullptr);
    hinge->SetAnchor(vxVec3(0, 0, 40));
    hinge->SetAxis(vxVec3(0, 0, 1));
    hinge->SetLimit(vxVec3(1, 0, 0), vxVec3(1, 0, 0), 90);
    af->AddConstraint(hinge);
    af->SetGravity(vxVec3(0, 0, 0));
    af->comeToRest = false;
    af->SetAngularVelocity(vxVec3(0, 0, 3), 0);
    float largest = 0.0f;
    for (int i = 0; i < 120; i++) {
        Run(1);
        largest = std::max(largest, std::fabs(hinge->GetAngle()));
    }
    EXPECT_GT(largest, 40.0f);
    EXPECT_LT(largest, 48.0f);
}

// The same pendulum with and without joint friction: friction takes most of the swing.
TEST_F(PhysicsAFEvaluateTest, JointFrictionDampsAPendulum) {
    float speeds[2];
    for (int withFriction = 0; withFriction < 2; withFriction++) {
        NewFigure();
        vxAFBody* bob = Box("bob", vxVec3(0, 0, 100), vxVec3(1, 1, 1));
        bob->SetFriction(0, 0, 0);
        af->AddBody(bob);
        vxAFConstraint_BallAndSocketJoint* pivot = AddBall("pivot", bob, nullptr, vxVec3(0, 0, 150));
        pivot->SetFriction(withFriction ? 5.0f : 0.0f);
        af->comeToRest = false;
        af->SetLinearVelocity(vxVec3(100, 0, 0), 0);
        float largest = 0.0f;
        Run(120);
        for (int i = 0; i < 60; i++) {
            Run(1);
            largest = std::max(largest, bob->GetLinearVelocity().Length());
        }
        speeds[withFriction] = largest;
    }
    EXPECT_GT(speeds[0], 60.0f);
    EXPECT_LT(speeds[1], speeds[0] * 0.5f);
}

// A chassis on four sprung wheels settles on them above the floor. Each wheel's sweep starts
// inside the chassis, so a chassis that bottoms out on landing still finds the floor under them.
TEST_F(PhysicsAFEvaluateTest, VehicleRestsOnItsWheels) {
    vxAFBody* chassis = AddBox("chassis", vxVec3(0, 0, 14), vxVec3(16, 8, 4));
    std::vector<std::unique_ptr<vxClipModel>> wheels;
    const vxVec3 mounts[4] = {vxVec3(12, 8, 10), vxVec3(12, -8, 10), vxVec3(-12, 8, 10), vxVec3(-12, -8, 10)};
    for (int i = 0; i < 4; i++) {
        wheels.emplace_back(new vxClipModel(BoxTrm(vxVec3(-4, -2, -4), vxVec3(4, 2, 4))));
        vxAFConstraint_Suspension* s = new vxAFConstraint_Suspension();
        s->Setup(("wheel" + std::to_string(i)).c_str(), chassis, mounts[i], mat3Identity, wheels.back().get());
        s->SetSuspension(6.0f, 6.0f, 400.0f, 40.0f, 2.0f);
        af->AddConstraint(s);
    }
    Wake();
    Run(300);
    EXPECT_GT(LowestBottom(), 0.5f);
    // The wheels carry it: the chassis touches nothing itself and stands above the wheels' reach.
    EXPECT_EQ(af->GetNumContacts(), 0);
    EXPECT_GT(Bottom(chassis), 2.0f);
    EXPECT_LT(std::fabs(chassis->GetLinearVelocity().z), 1.0f);
    EXPECT_GT(chassis->GetWorldAxis()[2].z, 0.99f);
}

}  // namespace
