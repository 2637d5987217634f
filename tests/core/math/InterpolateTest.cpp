// Acceleration/deceleration moves: the phases and their shrinking, values along a move (no jump
// at a phase change, the end value held), phases kept while they last, and switching a move off.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Interpolate.h"

using vxMotion::vxInterpolateAccelDecelLinear;

TEST(Interpolate, PhasesAndPeakSpeed) {
    const struct {
        float duration, accel, decel;
        float accelTime, linearTime, decelTime;
        int firstKind;
    } cases[] = {
        {1000, 300, 300, 300, 400, 300, EXTRAP_ACCEL_LINEAR},
        {400, 300, 300, 200, 0, 200, EXTRAP_ACCEL_LINEAR},  // shrunk in proportion
        {400, 100, 300, 100, 0, 300, EXTRAP_ACCEL_LINEAR},
        {1000, 0, 0, 0, 1000, 0, EXTRAP_LINEAR},
        {1000, 0, 250, 0, 750, 250, EXTRAP_LINEAR},
        {500, 0, 500, 0, 0, 500, EXTRAP_DECEL_LINEAR},
        {300, 0, 600, 0, 0, 300, EXTRAP_DECEL_LINEAR},
    };
    for (const auto& c : cases) {
        vxInterpolateAccelDecelLinear<float> m;
        m.Init(100, c.accel, c.decel, c.duration, 0, 700);
        EXPECT_FLOAT_EQ(m.accelTime, c.accelTime) << c.duration << " " << c.accel;
        EXPECT_FLOAT_EQ(m.linearTime, c.linearTime) << c.duration << " " << c.accel;
        EXPECT_FLOAT_EQ(m.decelTime, c.decelTime) << c.duration << " " << c.accel;
        EXPECT_FLOAT_EQ(m.GetDuration(), c.duration);
        EXPECT_EQ(m.extrapolate.extrapolationType, c.firstKind);
        EXPECT_EQ(m.extrapolate.startTime, 100.0f);
        EXPECT_EQ(m.extrapolate.baseSpeed, 0.0f);
        EXPECT_FLOAT_EQ(m.extrapolate.speed, 700 * 1000 / (c.linearTime + 0.5f * (c.accelTime + c.decelTime)));
    }
}

TEST(Interpolate, ValuesOfAMove) {
    vxInterpolateAccelDecelLinear<vxVec3> m;
    m.Init(0, 300, 300, 1000, vxVec3(0, 0, 0), vxVec3(700, 0, -700));
    EXPECT_EQ(m.linearTime, 400.0f);
    EXPECT_EQ(m.extrapolate.speed, vxVec3(1000, 0, -1000));
    const struct {
        float at, expected;
    } cases[] = {{-50, 0},   {0, 0},        {150, 37.5f}, {300, 150}, {500, 350},
                 {700, 550}, {850, 662.5f}, {1000, 700},  {1500, 700}};
    for (const auto& c : cases) {
        const vxVec3 v = m.GetCurrentValue(c.at);
        EXPECT_NEAR(v.x, c.expected, 1e-3f) << c.at;
        EXPECT_NEAR(v.z, -c.expected, 1e-3f) << c.at;
        EXPECT_EQ(v.y, 0.0f);
    }
    vxInterpolateAccelDecelLinear<vxAngles> a;
    a.Init(0, 300, 300, 1000, vxAngles(0, 90, 0), vxAngles(0, 790, 0));
    EXPECT_NEAR(a.GetCurrentValue(700).yaw, 640, 1e-3f);  // angles are not normalised here
}

// No jump at a phase change, and from the end on exactly the end value.
TEST(Interpolate, ContinuousAndEndsAtTheEndValue) {
    const struct {
        float duration, accel, decel, from, to;
    } cases[] = {{1000, 250, 250, 0, 100}, {1000, 500, 500, -40, 60}, {333, 33, 233, 5, -5}, {1000, 0, 0, 0, 100},
                 {700, 630, 630, 1, 2},    {250, 250, 0, 100, 0},     {250, 0, 250, 100, 0}, {97, 29, 29, 0.5f, 640},
                 {2000, 500, 500, 0, 64},  {1600, 16, 16, 0, 256}};
    for (const auto& c : cases) {
        vxInterpolateAccelDecelLinear<float> m;
        m.Init(1000, c.accel, c.decel, c.duration, c.from, c.to);
        const float peak = std::fabs(m.extrapolate.speed);
        float previous = c.from;
        for (int t = 990; t <= 1000 + static_cast<int>(c.duration) + 20; t++) {
            const float v = m.GetCurrentValue(static_cast<float>(t));
            EXPECT_LE(std::fabs(v - previous), peak * 0.001f * 1.01f + 1e-4f) << c.duration << " at " << t;
            previous = v;
            if (t >= 1000 + c.duration) {
                EXPECT_EQ(v, c.to) << c.duration << " at " << t;
            }
        }
    }
}

TEST(Interpolate, APhaseIsSetUpOnlyWhenItChanges) {
    vxInterpolateAccelDecelLinear<float> m;
    m.Init(0, 300, 300, 1000, 0, 700);
    EXPECT_NEAR(m.GetCurrentValue(100), 1000 * 0.5f * (1.0f / 9) * 0.3f, 1e-3f);
    // A field changed by hand is not seen while the phase lasts...
    m.startValue = 100;
    EXPECT_NEAR(m.GetCurrentValue(200), 1000 * 0.5f * (4.0f / 9) * 0.3f, 1e-3f);
    // ...but the next phase starts from it.
    EXPECT_NEAR(m.GetCurrentValue(500), 100 + 350, 1e-3f);
    EXPECT_EQ(m.extrapolate.extrapolationType, EXTRAP_LINEAR);
    // Invalidating chooses the phase again, from the fields as they are.
    m.SetStartValue(200);
    EXPECT_EQ(m.extrapolate.extrapolationType, EXTRAP_BASE_ONLY);
    EXPECT_EQ(m.extrapolate.speed, 1000.0f);  // the peak speed survives
    EXPECT_NEAR(m.GetCurrentValue(200), 200 + 1000 * 0.5f * (4.0f / 9) * 0.3f, 1e-3f);
    m.SetStartTime(1000);
    EXPECT_EQ(m.GetCurrentValue(1000), 200.0f);
    EXPECT_NEAR(m.GetCurrentValue(1300), 350, 1e-3f);
}

// A zero-duration set-up switches the move off: an earlier constant phase does not stay in force.
TEST(Interpolate, AZeroDurationSwitchesTheMoveOff) {
    for (float duration : {0.0f, -5.0f}) {
        vxInterpolateAccelDecelLinear<vxVec3> m;
        m.Init(0, 0, 0, 1000, vxVec3(0, 0, 0), vxVec3(100, 0, 0));
        m.GetCurrentValue(500);
        m.Init(2000, 0, 0, duration, vxVec3(1, 2, 3), vxVec3(0, 0, 0));
        EXPECT_EQ(m.startTime, 2000.0f);
        EXPECT_EQ(m.startValue, vxVec3(1, 2, 3));
        EXPECT_EQ(m.linearTime, 0.0f);
        EXPECT_EQ(m.GetDuration(), 0.0f);
        EXPECT_EQ(m.extrapolate.extrapolationType, EXTRAP_BASE_ONLY);
    }
}

TEST(Interpolate, DefaultsAreZero) {
    vxInterpolateAccelDecelLinear<float> m;
    EXPECT_EQ(m.GetDuration(), 0.0f);
    EXPECT_EQ(m.startValue, 0.0f);
    EXPECT_EQ(m.extrapolate.extrapolationType, EXTRAP_BASE_ONLY);
    EXPECT_EQ(m.extrapolate.currentTime, -1.0f);
}
