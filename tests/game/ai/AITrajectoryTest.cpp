// Ballistic aim: an arc that lands on the target, the lower arc first, no real solution, a
// projectile without speed or gravity aimed straight, a start inside the target, the height cap.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/AITrajectory.h"
#include "tests/game/ai/AIMoveTestSupport.h"

namespace {

// Where a projectile launched along dir at speed s is, horizontally x away, under gravity g.
float HeightAt(const vxVec3& dir, float s, float g, float x) {
    // Needs a direction that is not straight up or down, since the flight time is divided by this
    // speed.
    const float horizontal = std::sqrt(dir.x * dir.x + dir.y * dir.y) * s;
    const float t = x / horizontal;
    // Gravity is signed, so a negative g pulls down. The level shot leaves at about 18.2 degrees:
    // 855 units a second across gives 0.70 s for 600 units, and the rise of 197 is cancelled by a
    // drop of 197.
    return dir.z * s * t + 0.5f * g * t * t;
}

TEST_F(AIMoveTest, BallisticAim) {
    const vxVec3 gravity(0, 0, -800);
    const struct {
        const char* what;
        vxVec3 target;
        float speed;
        vxVec3 gravity;
        float maxHeight;
        // The answer and the aim are checked apart. At speed 300 the reach is 300 * 300 / 800 =
        // 112 units, so the 5000 unit shot fails and aims straight. Under the low ceiling the arc
        // peaks about 49 units up, over the cap of 10: the answer is false, yet the aim is still
        // the arc.
        bool hits;
        bool straight;  // aimed straight at the target
    } cases[] = {
        {"level shot", vxVec3(600, 0, 40), 900, gravity, 1000, true, false},
        {"up a step", vxVec3(0, 400, 140), 700, gravity, 1000, true, false},
        {"out of reach", vxVec3(5000, 0, 40), 300, gravity, 1000, false, true},
        {"no speed", vxVec3(600, 0, 40), 0, gravity, 1000, true, true},
        {"no gravity", vxVec3(600, 0, 40), 900, vxVec3(0, 0, 0), 1000, true, true},
        {"under a low ceiling", vxVec3(600, 0, 40), 900, gravity, 10, false, false},
    };
    const vxVec3 fire(0, 0, 40);
    for (const auto& c : cases) {
        vxVec3 aim;
        const bool hits = vxAIBallistic::PredictTrajectory(fire, c.target, c.speed, c.gravity, nullptr, 1, c.maxHeight,
                                                           nullptr, nullptr, 0, aim);
        EXPECT_EQ(hits, c.hits) << c.what;
        EXPECT_NEAR(aim.Length(), 1.0f, 1e-4f) << c.what;
        const vxVec3 d = c.target - fire;
        if (c.straight) {
            EXPECT_NEAR((aim - d * (1.0f / d.Length())).Length(), 0.0f, 1e-4f) << c.what;
        } else {
            const float x = std::sqrt(d.x * d.x + d.y * d.y);
            EXPECT_NEAR(HeightAt(aim, c.speed, c.gravity.z, x), d.z, 0.5f) << c.what << ": the arc lands on it";
            // d.z over the length is the sine of the straight line's pitch. Gravity bends the path
            // below its launch line, so even the lower arc must start steeper than that.
            EXPECT_GT(aim.z, d.z / d.Length()) << c.what << ": it aims above the target";
        }
    }
}

TEST_F(AIMoveTest, BallisticAimTakesTheLowerArcAndAnswersTheHook) {
    vxVec3 aim;
    // Two arcs reach this target, since sin(2a) = 500 * 800 / (800 * 800) = 0.625 gives about 19.3
    // and 70.7 degrees. The cap of 10000 rules out neither, so the choice is the function's own.
    ASSERT_TRUE(vxAIBallistic::PredictTrajectory(vxVec3(0, 0, 0), vxVec3(500, 0, 0), 800, vxVec3(0, 0, -800), nullptr,
                                                 1, 10000, nullptr, nullptr, 0, aim));
    EXPECT_LT(aim.z, std::sin(45.0f * vxMath::Pi / 180.0f)) << "below 45 degrees: the lower of the two arcs";
    const vxVec3 hooked = vxAI::PredictTrajectory(vxVec3(0, 0, 0), vxVec3(500, 0, 0), 800, vxVec3(0, 0, -800), nullptr,
                                                  1, 10000, nullptr, nullptr, false);
    EXPECT_EQ(hooked, aim);
}

TEST_F(AIMoveTest, BallisticAimFromInsideTheTarget) {
    vxAI* target = Monster(Keys({{"name", "t"}, {"origin", "0 0 0"}}));
    vxVec3 aim;
    // Speed 10 carries a shot only 0.125 units under this gravity, far short of 4000. Only the
    // start inside the target's bounds can make the answer true, and the aim is then the straight
    // line.
    EXPECT_TRUE(vxAIBallistic::PredictTrajectory(vxVec3(0, 0, 30), vxVec3(4000, 0, 30), 10, vxVec3(0, 0, -800), nullptr,
                                                 1, 10, nullptr, target, 0, aim))
        << "a start inside the target's bounds hits it at once";
    EXPECT_EQ(aim, vxVec3(1, 0, 0));
}

}  // namespace
