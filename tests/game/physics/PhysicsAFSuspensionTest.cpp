// The vehicle suspension against a floor in a small clip world: the wheel sweep, the support
// row capped by the spring and damper, the side and drive rows, and a wheel in the air.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

const float INV_STEP = 62.5f;

vxVec3 Linear(const vxMatX& J, int row) { return vxVec3(J[row][0], J[row][1], J[row][2]); }

class PhysicsAFSuspensionTest : public PhysicsTest {
protected:
    PhysicsAFSuspensionTest() {
        // A floor slab whose top is z = 0, and a wheel 8 units tall.
        LoadBoxWorld(vxVec3(-512, -512, -64), vxVec3(512, 512, 0));
        wheel.reset(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4))));
        chassis = new vxAFBody();
        af.bodies.Append(chassis);
    }
    ~PhysicsAFSuspensionTest() override { af_contactFrictionScale.SetFloat(0.0f); }

    // A wheel mounted at the chassis origin with the vehicle defaults; the chassis at height z.
    vxAFConstraint_Suspension* Mount(float z) {
        chassis->current->worldOrigin.Set(0, 0, z);
        vxAFConstraint_Suspension* s = new vxAFConstraint_Suspension();
        s->Setup("wheel_front_left", chassis, vxVec3(0, 0, z), mat3Identity, wheel.get());
        s->SetSuspension(32, 20, 200, 400, 0.8f);
        s->SetPhysics(&af);
        af.constraints.Append(s);
        return s;
    }

    vxPhysics_AF af;
    vxAFBody* chassis;
    std::unique_ptr<vxClipModel> wheel;
};

// The sweep stops with the wheel centre 4.25 units above the floor (its half height and the
// clip world's quarter unit): half way down a 52 unit travel starting 32 units above the mount,
// the mount is 1.75 units below the floor top.
const float HALF_WAY = -1.75f;

TEST_F(PhysicsAFSuspensionTest, SupportCapFromSpringAndDamper) {
    const struct {
        const char* what;
        float stiffness, damping;
        float velocity;  // of the chassis along z
        float cap;       // for the ideal half-way rest
    } cases[] = {
        {"at rest", 200, 400, 0, 135200},
        {"compressing", 200, 400, 0.5f, 135200 - 400 * 13.0f / 677.0f},
        {"extending", 200, 400, -0.5f, 135200 - 400 * 13.0f / 677.0f},
        // Damping beyond the spring would put the upper bound below the lower one.
        {"damping dominates", 1, 400, -100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxAFConstraint_Suspension* s = Mount(HALF_WAY);
        s->SetSuspension(32, 20, c.stiffness, c.damping, 0.8f);
        chassis->current->spatialVelocity = vxVec6(0, 0, c.velocity, 0, 0, 0);
        s->Evaluate(INV_STEP);
        const vxTraceResult& trace = s->GetTrace();
        ASSERT_LT(trace.fraction, 1.0f);
        ASSERT_NEAR(trace.fraction, 0.5f, 0.01f);
        ASSERT_EQ(s->GetNumRows(), 2);

        // The measured travel: h = fraction x 52, compression k = 52 - h.
        const float h = trace.fraction * 52.0f;
        const float k = 52.0f - h;
        const float damped = c.damping * std::fabs((trace.endpos.z - (HALF_WAY + 32.0f)) * c.velocity) / (h * h + 1);
        const float cap = c.stiffness * k * k - damped;
        EXPECT_NEAR(s->hi[0], cap > 0 ? cap : 0.0f, 1e-2f * std::fabs(cap) + 1e-3f);
        EXPECT_NEAR(s->hi[0], c.cap, 0.02f * c.cap + 1e-3f);
        EXPECT_GE(s->hi[0], s->lo[0]);
        EXPECT_EQ(s->lo[0], 0.0f);
        EXPECT_EQ(s->e[0], 1e-4f);
        EXPECT_NEAR(s->c1[0], -k, 1e-4f);
        EXPECT_NEAR(s->c1[0], -26.0f, 0.5f);
        EXPECT_EQ(s->boxIndex[0], -1);
        EXPECT_TRUE(Linear(s->J1, 0).Compare(vxVec3(0, 0, 1), 1e-5f));
        // The wheel sits where the sweep stopped.
        EXPECT_TRUE(s->GetWheelOrigin().Compare(trace.endpos, 1e-4f));
    }
}

TEST_F(PhysicsAFSuspensionTest, DampingDropAtThirteen) {
    // The drop from the damper alone, rest and compressing poses swept alike.
    vxAFConstraint_Suspension* resting = Mount(HALF_WAY);
    resting->Evaluate(INV_STEP);
    const float h = resting->GetTrace().fraction * 52.0f;
    const float delta = resting->GetTrace().endpos.z - (HALF_WAY + 32.0f);
    vxAFConstraint_Suspension* moving = Mount(HALF_WAY);
    chassis->current->spatialVelocity = vxVec6(0, 0, 13.0f / -delta, 0, 0, 0);  // delta . (w2 - w1) = 13
    moving->Evaluate(INV_STEP);
    EXPECT_NEAR(resting->hi[0] - moving->hi[0], 400 * 13.0f / (h * h + 1), 1e-2f);
    EXPECT_NEAR(resting->hi[0] - moving->hi[0], 7.68f, 0.1f);
}

TEST_F(PhysicsAFSuspensionTest, SideAndDriveRows) {
    const struct {
        bool motor;
        float scale;     // af_contactFrictionScale
        float figure;    // the figure's contact friction scale
        float steering;  // degrees
        int rows;
        float mu;
    } cases[] = {
        {false, 0, 0, 0, 2, 0.8f},
        {true, 0, 0, 0, 3, 0.8f},
        {false, 2, 0, 0, 2, 1.6f},
        {false, 2, 0.5f, 90, 2, 0.4f},
    };
    for (const auto& c : cases) {
        af_contactFrictionScale.SetFloat(c.scale);
        af.contactFrictionScale = c.figure;
        vxAFConstraint_Suspension* s = Mount(HALF_WAY);
        s->EnableMotor(c.motor);
        s->SetMotorForce(300);
        s->SetMotorVelocity(-40);
        s->SetSteerAngle(c.steering);
        s->Evaluate(INV_STEP);
        ASSERT_EQ(s->GetNumRows(), c.rows);
        // Side friction across the wheel, bounded by mu times the support multiplier.
        EXPECT_FLOAT_EQ(s->lo[1], -c.mu);
        EXPECT_FLOAT_EQ(s->hi[1], c.mu);
        EXPECT_EQ(s->boxIndex[1], 0);
        EXPECT_EQ(s->boxConstraint, s);
        const vxVec3 side = c.steering == 0 ? vxVec3(0, 1, 0) : vxVec3(1, 0, 0);
        EXPECT_TRUE(Linear(s->J1, 1).Compare(side, 1e-4f)) << Linear(s->J1, 1).x << " " << Linear(s->J1, 1).y;
        if (c.motor) {
            EXPECT_TRUE(Linear(s->J1, 2).Compare(vxVec3(-1, 0, 0), 1e-5f));
            EXPECT_EQ(s->c1[2], -40.0f);
            EXPECT_EQ(s->lo[2], -300.0f);
            EXPECT_EQ(s->hi[2], 300.0f);
            EXPECT_EQ(s->boxIndex[2], -1);
        }
    }
}

TEST_F(PhysicsAFSuspensionTest, WheelInTheAirOrWithoutModel) {
    vxAFConstraint_Suspension* s = Mount(200);
    s->Evaluate(INV_STEP);
    EXPECT_EQ(s->GetNumRows(), 0);
    EXPECT_TRUE(s->GetWheelOrigin().Compare(vxVec3(0, 0, 180), 1e-3f));

    // No wheel model: no rows and one warning naming the entity, however many steps.
    vxEntity* ent = game.Spawn(30, 1, "buggy_1");
    af.SetSelf(ent);
    vxAFConstraint_Suspension* bare = Mount(HALF_WAY);
    bare->wheelModel = nullptr;
    bare->Evaluate(INV_STEP);
    bare->Evaluate(INV_STEP);
    EXPECT_EQ(bare->GetNumRows(), 0);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("buggy_1"), std::string::npos) << game.warnings[0];
    game.RemoveEntity(30);
    af.SetSelf(nullptr);
}

}  // namespace
