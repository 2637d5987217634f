// The liquid's physics in the physics tests' room, whose pool of water is 48 units deep: the
// setters that refuse values, depth and pressure inside and outside, the impact handed to its
// owner, and the save record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/Physics_Liquid.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/physics/PhysicsRigidBodyTestSupport.h"

namespace {

// Notes the collisions it is told of and answers what the test sets.
class vxSplashOwner : public vxTestEntity {
public:
    bool answer = false;
    std::vector<int> contactEntities;
    std::vector<float> speeds;
    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override {
        contactEntities.push_back(collision.c.entityNum);
        speeds.push_back(velocity.z);
        return answer;
    }
};

class vxOpenLiquid : public vxPhysics_Liquid {
public:
    using vxPhysics_Liquid::density;
    using vxPhysics_Liquid::viscosity;
};

class PhysicsLiquidTest : public RigidBodyTest {
protected:
    PhysicsLiquidTest() {
        owner.entityNumber = 80;
        owner.SetName("pool");
        liquid.SetSelf(&owner);
        // The room's pool, x and y 256 to 448, z 0 to 48; its own model is not linked.
        liquid.SetClipModel(new vxClipModel(BoxTrm(vxVec3(-96, -96, -24), vxVec3(96, 96, 24))), 1.0f);
        liquid.SetOrigin(vxVec3(352, 352, 24));
        liquid.SetGravity(vxVec3(0, 0, -1066));
    }
    ~PhysicsLiquidTest() override { liquid.UnlinkClip(); }

    vxSplashOwner owner;
    vxPhysics_Liquid liquid;
};

TEST_F(PhysicsLiquidTest, SettersRefuseWhatNoLiquidHas) {
    EXPECT_FLOAT_EQ(0.001043f, liquid.GetDensity());
    EXPECT_FLOAT_EQ(3.0f, liquid.GetViscosity());
    const struct {
        float density;
        float expectDensity;
        float viscosity;
        float expectViscosity;
    } cases[] = {
        {0.0f, 0.001043f, 0.0f, 0.0f},
        {-1.0f, 0.001043f, -0.5f, 0.0f},
        {0.5f, 0.5f, 2.0f, 2.0f},
    };
    for (const auto& c : cases) {
        liquid.SetDensity(c.density);
        liquid.SetViscosity(c.viscosity);
        EXPECT_FLOAT_EQ(c.expectDensity, liquid.GetDensity()) << c.density;
        EXPECT_FLOAT_EQ(c.expectViscosity, liquid.GetViscosity()) << c.viscosity;
    }
    liquid.SetMinSplashVelocity(vxVec3(1, 2, 3));
    liquid.SetMinWaveVelocity(vxVec3(-4, 5, 6));
    EXPECT_EQ(vxVec3(1, 2, 3), liquid.GetMinSplashVelocity());
    EXPECT_EQ(vxVec3(-4, 5, 6), liquid.GetMinWaveVelocity());
}

TEST_F(PhysicsLiquidTest, DepthAndPressureInsideAndOutside) {
    liquid.SetDensity(2.0f);
    EXPECT_TRUE(liquid.PointInLiquid(vxVec3(352, 352, 8)));
    EXPECT_FALSE(liquid.PointInLiquid(vxVec3(0, 0, 8)));
    EXPECT_EQ(vxVec3(0, 0, 40), liquid.DepthAt(vxVec3(352, 352, 8)));
    EXPECT_EQ(vxVec3(0, 0, 80), liquid.PressureAt(vxVec3(352, 352, 8)));
    // The top corner, not the point's column, sets the depth.
    EXPECT_EQ(vxVec3(0, 0, 47), liquid.DepthAt(vxVec3(260, 440, 1)));
    EXPECT_EQ(vxVec3(-1, -1, -1), liquid.DepthAt(vxVec3(0, 0, 8)));
    EXPECT_EQ(vxVec3(-2, -2, -2), liquid.PressureAt(vxVec3(0, 0, 8)));
    EXPECT_EQ(vxVec3(-1, -1, -1), liquid.DepthAt(vxVec3(352, 352, 60)));
}

TEST_F(PhysicsLiquidTest, ImpactsReachTheOwnerAsTheEnteringEntity) {
    vxTestEntity* diver = SpawnEntity(12, "diver");
    vxImpactInfo impact = {};
    impact.velocity.Set(0, 0, -300);
    vxTraceResult collision = {};
    collision.c.entityNum = 3;
    for (bool answer : {false, true}) {
        owner.answer = answer;
        EXPECT_EQ(answer, liquid.ReportImpact(diver, 99.0f, impact, collision));
        EXPECT_EQ(12, collision.c.entityNum);
        collision.c.entityNum = 3;
    }
    EXPECT_EQ((std::vector<int>{12, 12}), owner.contactEntities);
    EXPECT_EQ((std::vector<float>{-300, -300}), owner.speeds);
}

TEST_F(PhysicsLiquidTest, SaveRestoreSaveIsIdenticalAndRefusesBadDensities) {
    liquid.SetDensity(0.25f);
    liquid.SetViscosity(1.5f);
    liquid.SetMinSplashVelocity(vxVec3(0, 0, 100));
    liquid.SetMinWaveVelocity(vxVec3(0, 0, 50));
    const std::vector<char> bytes = SavedRecord(liquid);
    vxPhysics_Liquid copy;
    RestoreRecord(copy, bytes);
    EXPECT_EQ(bytes, SavedRecord(copy));
    EXPECT_FLOAT_EQ(0.25f, copy.GetDensity());
    EXPECT_EQ(vxVec3(0, 0, 50), copy.GetMinWaveVelocity());

    // A damaged record's refused values keep the defaults.
    vxOpenLiquid damaged;
    damaged.density = -1.0f;
    damaged.viscosity = -2.0f;
    vxPhysics_Liquid fresh;
    RestoreRecord(fresh, SavedRecord(damaged));
    EXPECT_FLOAT_EQ(0.001043f, fresh.GetDensity());
    EXPECT_FLOAT_EQ(3.0f, fresh.GetViscosity());
}

}  // namespace
