// The game's time arithmetic: the saturating seconds-to-milliseconds conversion, times after now
// that hold at the int range, and the one-frame floor of a repeating period.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "game/gamesys/GameTime.h"

namespace {

TEST(GameTimeTest, SecondsSaturateAtTheIntRangeAndNaNIsNoTime) {
    const struct {
        float seconds;
        int ms;
    } cases[] = {
        {1.5f, 1500},        {0.0004f, 0},         {-0.25f, -250}, {1e30f, INT_MAX},         {-1e30f, INT_MIN},
        {INFINITY, INT_MAX}, {-INFINITY, INT_MIN}, {NAN, 0},       {2147483.5f, 2147483520},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxGameTime::SecondsToMs(c.seconds), c.ms) << c.seconds;
    }
}

TEST(GameTimeTest, ATimeAfterNowHoldsAtTheIntRange) {
    EXPECT_EQ(vxGameTime::TimeAfter(5000, 2.0f), 7000);
    // A wait of 1e30 seconds lies in the far future, never in the past it once wrapped into.
    EXPECT_EQ(vxGameTime::TimeAfter(5000, 1e30f), INT_MAX);
    EXPECT_EQ(vxGameTime::TimeAfterMs(INT_MAX - 1, 1), INT_MAX);
    EXPECT_EQ(vxGameTime::TimeAfterMs(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(vxGameTime::TimeAfterMs(-5, INT_MIN), INT_MIN);
    EXPECT_EQ(vxGameTime::TimeAfter(5000, NAN), 5000);
}

TEST(GameTimeTest, APeriodIsAtLeastOneFrame) {
    const struct {
        float seconds;
        int ms;
    } cases[] = {
        {0.0f, 16},   {0.0001f, 16}, {-3.0f, 16},  {NAN, 16},        {-INFINITY, 16},
        {0.016f, 16}, {0.017f, 17},  {2.0f, 2000}, {1e30f, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxGameTime::PeriodMs(c.seconds), c.ms) << c.seconds;
    }
}

}  // namespace
