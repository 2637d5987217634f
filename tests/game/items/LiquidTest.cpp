// The liquid entity: its splash choice as one table, and the strict speed thresholds.
#include <gtest/gtest.h>

#include <string>

#include "framework/decls/DeclParticle.h"
#include "game/items/Liquid.h"
#include "tests/game/ai/AIFightTestSupport.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

TEST(LiquidSplashTest, WaterSizeFirstThenMass) {
    const struct {
        int waterSize;
        float mass;
        vxLiquid::vxSplash splash;
    } cases[] = {
        {-1, 24.9f, vxLiquid::SPLASH_SMALL},   {-1, 25.0f, vxLiquid::SPLASH_MEDIUM},
        {-1, 999.9f, vxLiquid::SPLASH_MEDIUM}, {-1, 1000.0f, vxLiquid::SPLASH_LARGE},
        {0, 5000.0f, vxLiquid::SPLASH_SMALL},  {1, 1.0f, vxLiquid::SPLASH_MEDIUM},
        {1, 5000.0f, vxLiquid::SPLASH_MEDIUM}, {2, 1.0f, vxLiquid::SPLASH_LARGE},
        {3, 10.0f, vxLiquid::SPLASH_SMALL},    {3, 2000.0f, vxLiquid::SPLASH_LARGE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxLiquid::SplashFor(c.waterSize, c.mass), c.splash)
            << "water_size " << c.waterSize << " mass " << c.mass;
    }
}

class LiquidTest : public AIFightTest {};

TEST_F(LiquidTest, SplashesOnlyAboveTheThresholdsLengthAndDrawsOnceWhenItDoes) {
    vxLiquid* water =
        Spawn<vxLiquid>(Keys({{"name", "pool"}, {"minSplashVelocity", "100 0 0"}, {"minWaveVelocity", "50 0 0"}}));
    ASSERT_NE(water, nullptr);
    vxAI* diver = Monster(Keys({{"name", "diver"}}));
    vxTraceResult tr{};
    tr.c.entityNum = diver->entityNumber;
    const struct {
        vxVec3 velocity;
        int draws;  // the diversity is drawn only when something is emitted
    } cases[] = {
        {vxVec3(0, 50, 0), 0},      // at the wave threshold: nothing
        {vxVec3(0, 0, 51), 1},      // waves, in any direction
        {vxVec3(0, 100, 0), 1},     // at the splash threshold: still waves
        {vxVec3(0, 100.5f, 0), 1},  // a splash
    };
    for (const auto& c : cases) {
        vxRandom probe(game.random.GetSeed());
        for (int i = 0; i < c.draws; i++) {
            probe.RandomInt();
        }
        EXPECT_TRUE(water->Collide(tr, c.velocity));
        EXPECT_EQ(game.random.GetSeed(), probe.GetSeed()) << c.velocity.ToString(1);
        game.random.SetSeed(probe.GetSeed());
    }
}

// The splash size is remembered between touches, yet every change to the key shows at once,
// also for colliders that share a memo slot and for a key spelled in capitals.
TEST_F(LiquidTest, WaterSizeFollowsTheColliderKeyAcrossTouches) {
    vxLiquid* water = Spawn<vxLiquid>(Keys({{"name", "pool"}}));
    ASSERT_NE(water, nullptr);
    vxAI* diver = Monster(Keys({{"name", "diver"}, {"water_size", "2"}}));
    vxAI* other = Monster(Keys(
        {{"name", "other"}, {"spawn_entnum", std::to_string(diver->entityNumber + 32).c_str()}, {"water_size", "1"}}));
    ASSERT_EQ(other->entityNumber, diver->entityNumber + 32);
    const struct {
        const char* key;  // set on the diver, or deleted when value is null
        const char* value;
        int diverSize;
    } steps[] = {
        {nullptr, "", 2},             // as spawned
        {"water_size", "0", 0},       // the value changes
        {"water_size", "0", 0},       // the same again
        {"health", "5", 0},           // another key is added
        {"water_size", nullptr, -1},  // the key goes
        {"WATER_SIZE", "1", 1},       // back, in capitals
        {"WATER_SIZE", "12", 12},     // longer
    };
    for (const auto& step : steps) {
        if (step.key && step.value) {
            diver->spawnArgs.Set(step.key, step.value);
        } else if (step.key) {
            diver->spawnArgs.Delete(step.key);
        }
        EXPECT_EQ(water->WaterSizeOf(diver), step.diverSize) << (step.key ? step.key : "") << " " << step.value;
        EXPECT_EQ(water->WaterSizeOf(other), 1) << "the collider in the same slot";
    }
}

// The shipped pool (base/def/water.def) spawns as a liquid with its keys: the volume's physics
// answers with its density, viscosity and thresholds, and its four particles are the named ones.
TEST_F(LiquidTest, TheShippedSmallPoolSpawnsFromItsDefinition) {
    const char* const particles[] = {"water_splash_small", "water_splash_medium", "water_splash_large", "water_waves"};
    for (const char* particle : particles) {
        fightDecls.AddDecl(DECL_PARTICLE, particle);
    }
    const auto defs = weapontest::DefsOfText(weapontest::SourceText("base/def/water.def"), "def/water.def");
    ASSERT_EQ(defs.count("liquid_water_small"), 1u);
    vxDict keys = defs.at("liquid_water_small");
    EXPECT_STREQ(keys.GetString("spawnclass"), "vxLiquid");
    keys.Set("name", "pool");
    keys.Set("origin", "0 0 64");
    vxLiquid* pool = Spawn<vxLiquid>(keys);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(game.warnings.empty()) << game.warnings.front();

    const vxPhysics* phys = pool->PhysicsObject();
    ASSERT_TRUE(phys->IsOfClass(vxPhysics_Liquid::Type));
    const vxPhysics_Liquid* liquid = static_cast<const vxPhysics_Liquid*>(phys);
    EXPECT_FLOAT_EQ(liquid->GetDensity(), 0.01043f);
    EXPECT_FLOAT_EQ(liquid->GetViscosity(), 3.0f);
    EXPECT_EQ(liquid->GetMinSplashVelocity(), vxVec3(100, 100, 100));
    EXPECT_EQ(liquid->GetMinWaveVelocity(), vxVec3(60, 60, 60));
    const vxBounds volume = liquid->GetBounds();
    EXPECT_EQ(volume[0], vxVec3(-64, -64, -32));
    EXPECT_EQ(volume[1], vxVec3(64, 64, 0));
    EXPECT_EQ(liquid->GetOrigin(), vxVec3(0, 0, 64));

    for (int i = 0; i < 4; i++) {
        ASSERT_NE(pool->Particle(i), nullptr) << particles[i];
        EXPECT_STREQ(pool->Particle(i)->GetName(), particles[i]);
    }
}

}  // namespace
