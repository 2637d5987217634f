// Extrapolations: every kind's value over a window, bounded and unbounded, against the formulas
// in double; the cache; the speeds; and where the GUI's rules differ from the game's.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Extrapolate.h"

using vxMotion::vxExtrapolate;

namespace {

const int KINDS[] = {EXTRAP_BASE_ONLY,    EXTRAP_LINEAR,     EXTRAP_ACCEL_LINEAR,
                     EXTRAP_DECEL_LINEAR, EXTRAP_ACCEL_SINE, EXTRAP_DECEL_SINE};

// The value of a motion at a time, in double.
double Reference(int type, double t, double start, double duration, double value, double base, double speed) {
    if (t < start) {
        return value;
    }
    if (!(type & EXTRAP_UNBOUNDED) && t > start + duration) {
        t = start + duration;
    }
    const double d = t - start;
    const double s = d / duration;
    const double sqrtHalf = std::sqrt(0.5);
    // The sine and cosine in float, well inside the tolerance: the C library's double ones use
    // an instruction the big-endian job's emulator rejects.
    const float quarter = static_cast<float>(s * M_PI / 2);
    switch (type & ~EXTRAP_UNBOUNDED) {
        case EXTRAP_BASE_ONLY: return value + d * 0.001 * base;
        case EXTRAP_LINEAR: return value + d * 0.001 * (base + speed);
        case EXTRAP_ACCEL_LINEAR: return value + s * base + 0.5 * s * s * duration * 0.001 * speed;
        case EXTRAP_DECEL_LINEAR: return value + s * base + (s - 0.5 * s * s) * duration * 0.001 * speed;
        case EXTRAP_ACCEL_SINE: return value + s * base + sqrtHalf * 0.001 * duration * (1 - std::cos(quarter)) * speed;
        default: return value + s * base + sqrtHalf * 0.001 * duration * std::sin(quarter) * speed;
    }
}

}  // namespace

TEST(Extrapolate, ValueTableOfKindsAndTimes) {
    const float start = 1000, duration = 800, value = 10, base = 2, speed = 100;
    const float times[] = {0, 999, 1000, 1001, 1200, 1400, 1799, 1800, 1801, 2600, 5000};
    for (int bounded = 0; bounded < 2; bounded++) {
        for (int kind : KINDS) {
            const int type = bounded ? kind : kind | EXTRAP_UNBOUNDED;
            for (float t : times) {
                vxExtrapolate<float> e;
                e.Init(start, duration, value, base, speed, type);
                const double expected = Reference(type, t, start, duration, value, base, speed);
                EXPECT_NEAR(e.GetCurrentValue(t), expected, 1e-5 * std::fabs(expected) + 1e-5)
                    << "type " << type << " at " << t;
                // Component-wise in the vector and angle instances.
                vxExtrapolate<vxVec3> v;
                v.Init(start, duration, vxVec3(0, value, -value), vxVec3(0, base, -base), vxVec3(0, speed, -speed),
                       type);
                const vxVec3 got = v.GetCurrentValue(t);
                EXPECT_EQ(got.x, 0.0f);
                EXPECT_EQ(got.y, e.currentValue) << "type " << type << " at " << t;
                EXPECT_EQ(got.z, -e.currentValue) << "type " << type << " at " << t;
                vxExtrapolate<vxAngles> a;
                a.Init(start, duration, vxAngles(value, 0, 0), vxAngles(base, 0, 0), vxAngles(speed, 0, 0), type);
                EXPECT_EQ(a.GetCurrentValue(t).pitch, e.currentValue) << "type " << type << " at " << t;
            }
        }
    }
}

TEST(Extrapolate, TheWindowsEndValues) {
    const struct {
        int type;
        float at, expected;
    } cases[] = {
        {EXTRAP_LINEAR, 500, 50},
        {EXTRAP_LINEAR, 2000, 100},  // clamped to the window
        {EXTRAP_LINEAR | EXTRAP_UNBOUNDED, 2000, 200},
        {EXTRAP_ACCEL_LINEAR, 500, 12.5f},
        {EXTRAP_ACCEL_LINEAR, 1000, 50},
        {EXTRAP_DECEL_LINEAR, 500, 37.5f},
        {EXTRAP_DECEL_LINEAR, 1000, 50},
        // Both sine kinds cover sqrt(1/2) of the linear distance, not 2/pi of it.
        {EXTRAP_ACCEL_SINE, 1000, 0.70710677f * 100},
        {EXTRAP_DECEL_SINE, 1000, 0.70710677f * 100},
        {EXTRAP_BASE_ONLY, 1000, 0},  // no base speed: the profiled speed is ignored
    };
    for (const auto& c : cases) {
        vxExtrapolate<vxVec3> e;
        e.Init(0, 1000, vxVec3(0, 0, 0), vxVec3(0, 0, 0), vxVec3(100, 0, 0), c.type);
        EXPECT_NEAR(e.GetCurrentValue(c.at).x, c.expected, 1e-4f) << c.type << " at " << c.at;
    }
}

TEST(Extrapolate, AWindowOfZeroLength) {
    for (int kind : KINDS) {
        vxExtrapolate<float> e;
        e.Init(100, 0, 7, 0, 50, kind);
        EXPECT_EQ(e.GetCurrentValue(600), 7.0f) << kind;  // clamped to the start
        EXPECT_EQ(e.GetCurrentSpeed(600), 0.0f) << kind;
    }
    // Unbounded, the linear kinds go on moving.
    vxExtrapolate<float> e;
    e.Init(100, 0, 7, 0, 50, EXTRAP_LINEAR | EXTRAP_UNBOUNDED);
    EXPECT_FLOAT_EQ(e.GetCurrentValue(600), 7 + 25);
}

TEST(Extrapolate, TheCache) {
    vxExtrapolate<float> e;
    e.Init(0, 1000, 0, 0, 1000, EXTRAP_LINEAR);
    EXPECT_EQ(e.currentTime, -1.0f);
    EXPECT_EQ(e.currentValue, 0.0f);
    EXPECT_EQ(e.GetCurrentValue(250), 250.0f);
    // The cached time answers from the cache, whatever changed meanwhile.
    e.speed = 0;
    EXPECT_EQ(e.GetCurrentValue(250), 250.0f);
    EXPECT_EQ(e.GetCurrentValue(300), 0.0f);
    e.speed = 1000;
    EXPECT_EQ(e.GetCurrentValue(300), 0.0f);
    e.SetStartValue(5);
    EXPECT_EQ(e.GetCurrentValue(300), 305.0f);
    e.SetStartTime(100);
    EXPECT_EQ(e.GetCurrentValue(300), 205.0f);
    // Before the start the value is the start value, and it is cached.
    EXPECT_EQ(e.GetCurrentValue(50), 5.0f);
    EXPECT_EQ(e.currentValue, 5.0f);
    EXPECT_EQ(e.currentTime, 50.0f);
    // An unknown kind holds the cached value.
    for (int type : {0, 3, 128, static_cast<int>(EXTRAP_UNBOUNDED), -1}) {
        vxExtrapolate<float> u;
        u.Init(0, 1000, 3, 1, 1, type);
        EXPECT_EQ(u.GetCurrentValue(500), 3.0f) << type;
        u.currentValue = 9;
        EXPECT_EQ(u.GetCurrentValue(600), 9.0f) << type;
    }
}

// The GUI's transitions keep their cache before the start and know only the four linear kinds.
TEST(Extrapolate, TheGuiRules) {
    vxExtrapolate<float, MOTION_RULES_GUI> g;
    g.Init(100, 1000, 5, 0, 1000, EXTRAP_LINEAR);
    g.currentValue = 42;
    EXPECT_EQ(g.GetCurrentValue(50), 5.0f);
    EXPECT_EQ(g.currentValue, 42.0f);
    EXPECT_EQ(g.currentTime, 50.0f);
    EXPECT_EQ(g.GetCurrentValue(50), 42.0f);  // the cache answers
    for (int kind : {EXTRAP_ACCEL_SINE, EXTRAP_DECEL_SINE}) {
        vxExtrapolate<float, MOTION_RULES_GUI> s;
        s.Init(0, 1000, 5, 0, 100, kind);
        s.currentValue = 0;
        EXPECT_EQ(s.GetCurrentValue(500), 0.0f) << kind;
    }
    vxExtrapolate<float, MOTION_RULES_GUI> a;
    a.Init(0, 1000, 0, 0, 100, EXTRAP_ACCEL_LINEAR);
    EXPECT_FLOAT_EQ(a.GetCurrentValue(500), 12.5f);
}

TEST(Extrapolate, SpeedsAreTheValuesRateOfChange) {
    // With a window of one second the ramps' base-speed term is seconds times the base speed,
    // so every kind's speed is the slope of its value; but the sine kinds' values scale their
    // profile by sqrt(1/2) where a true integral of their speed has 2/pi.
    for (int bounded = 0; bounded < 2; bounded++) {
        for (int kind : KINDS) {
            const int type = bounded ? kind : kind | EXTRAP_UNBOUNDED;
            const bool sine = kind == EXTRAP_ACCEL_SINE || kind == EXTRAP_DECEL_SINE;
            const float profileScale = sine ? vxMath::SqrtHalf * vxMath::HalfPi : 1.0f;
            for (float t : {1100.0f, 1250.0f, 1500.0f, 1900.0f}) {
                vxExtrapolate<float> e;
                e.Init(1000, 1000, 10, 20, 300, type);
                const float h = 1.0f;
                const float slope = (e.GetCurrentValue(t + h) - e.GetCurrentValue(t - h)) / (2 * h) * 1000;
                const float speed = 20 + (e.GetCurrentSpeed(t) - 20) * profileScale;
                EXPECT_NEAR(speed, slope, 0.05f) << "type " << type << " at " << t;
            }
        }
    }
}

TEST(Extrapolate, SpeedTable) {
    const float halfSine = std::sin(0.25f * vxMath::HalfPi * 2);  // sin(pi/4)
    const struct {
        int type;
        float duration, at, expected;
    } cases[] = {
        {EXTRAP_LINEAR, 1000, -1, 0},      // before the start
        {EXTRAP_LINEAR, 1000, 0, 102},     // the start
        {EXTRAP_LINEAR, 1000, 1000, 102},  // the end of the window
        {EXTRAP_LINEAR, 1000, 1001, 0},    // after it
        {EXTRAP_LINEAR | EXTRAP_UNBOUNDED, 1000, 5000, 102},
        {EXTRAP_BASE_ONLY, 1000, 500, 2},
        {EXTRAP_ACCEL_LINEAR, 1000, 250, 2 + 25},
        {EXTRAP_DECEL_LINEAR, 1000, 250, 2 + 75},
        {EXTRAP_ACCEL_SINE, 1000, 500, 2 + 100 * halfSine},
        {EXTRAP_DECEL_SINE, 1000, 500, 2 + 100 * halfSine},
        {EXTRAP_ACCEL_LINEAR, 0, 500, 0},
        {EXTRAP_LINEAR, 0, 500, 0},  // bounded without a window: the value stands still
        // Unbounded without a window: the value moves with the speed, and so says the speed.
        {EXTRAP_LINEAR | EXTRAP_UNBOUNDED, 0, 500, 102},
        {EXTRAP_BASE_ONLY | EXTRAP_UNBOUNDED, 0, 500, 2},
        {EXTRAP_ACCEL_LINEAR | EXTRAP_UNBOUNDED, 0, 500, 0},
        {3, 1000, 500, 2},  // an unknown kind: the base speed
    };
    for (const auto& c : cases) {
        vxExtrapolate<vxVec3> e;
        e.Init(0, c.duration, vxVec3(0, 0, 0), vxVec3(2, 0, 0), vxVec3(100, 0, 0), c.type);
        const vxVec3 v = e.GetCurrentSpeed(c.at);
        EXPECT_NEAR(v.x, c.expected, 1e-4f) << c.type << " over " << c.duration << " at " << c.at;
        EXPECT_EQ(v.y, 0.0f);
    }
}
