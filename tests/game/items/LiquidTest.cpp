// The liquid entity: its splash choice as one table, and the strict speed thresholds.
#include <gtest/gtest.h>

#include "game/items/Liquid.h"
#include "tests/game/ai/AIFightTestSupport.h"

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

}  // namespace
