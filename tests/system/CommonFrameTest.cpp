// The asynchronous tic: how many tics one call runs by the clock, the catch-up cap and the time
// scale, and the one-tic-per-call mode without precise tics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/CommonLocal.h"

namespace {

struct TicStep {
    int msec;
    int tics;
};

}  // namespace

TEST(CommonFrameTest, TicsFollowTheClockByTheTimeScale) {
    const struct {
        float timescale;
        std::vector<TicStep> steps;
    } cases[] = {
        // 16 ms a tic; after a 2 s stall 10 tics run and the other 115 are skipped, and the
        // clock is followed again from there.
        {1.0f, {{16, 1}, {31, 0}, {32, 1}, {2032, 10}, {2048, 1}, {2063, 0}, {2080, 2}}},
        // Slower time: 32 ms a tic, and a stall runs every missed tic.
        {0.5f, {{32, 1}, {63, 0}, {64, 1}, {2064, 62}, {2080, 1}}},
        // Faster time: 8 ms a tic, 16 / 3 truncated to 5, and never below 1 ms.
        {2.0f, {{8, 1}, {15, 0}, {16, 1}, {2016, 250}}},
        {3.0f, {{5, 1}, {9, 0}, {10, 1}, {30, 4}}},
        {100.0f, {{1, 1}, {6, 5}}},
    };
    for (const auto& c : cases) {
        auto common = std::make_unique<vxCommonLocal>();
        for (const TicStep& step : c.steps) {
            EXPECT_EQ(common->TicsDue(step.msec, c.timescale), step.tics)
                << "timescale " << c.timescale << " at " << step.msec;
        }
    }
}

// Without precise tics every call runs one tic, whatever the clock says.
TEST(CommonFrameTest, WithoutPreciseTicsEveryCallRunsOneTic) {
    auto common = std::make_unique<vxCommonLocal>();
    cvarSystem->SetCVarBool("com_preciseTic", false);
    const int before = com_ticNumber;
    for (int i = 0; i < 5; i++) {
        common->Async();
    }
    EXPECT_EQ(com_ticNumber - before, 5);
    cvarSystem->SetCVarBool("com_preciseTic", true);
}

// The timer waits for tic time when it is ahead of the clock, but never past the clock time at
// which a precise tic is due: at time scale 10 tic time runs ten times ahead of the clock.
TEST(CommonFrameTest, TheTimerNeverWaitsPastTheNextDueTic) {
    const struct {
        float timescale;
        bool precise;
        int ticNumber;
        unsigned int delay;
    } cases[] = {
        {1.0f, true, 61, 16},           // tic time 976, 16 ms ahead of the clock
        {1.0f, true, 10, 16},           // tic time behind the clock: the next tic, not every 1 ms
        {1.0f, true, 0, 16},            // tic time far behind, as after a long start-up
        {10.0f, true, 10000, 1},        // a tic is due every 1 ms of the clock
        {2.0f, true, 1000, 8},          // 8 ms a tic
        {0.1f, true, 10, 160},          // tic time behind: the next tic, 160 ms of the clock
        {1.0f, false, 10, 1},           // one tic a call behind the clock: catch up each 1 ms
        {0.1f, true, 70, 160},          // tic time 1120, and the next tic due then too
        {0.1f, true, 62, 32},           // tic time 992 comes first
        {10.0f, false, 10000, 159040},  // one tic a call: only tic time counts
    };
    for (const auto& c : cases) {
        auto common = std::make_unique<vxCommonLocal>();
        // The last tic ran at clock time 960, on the tic grid of every case.
        common->TicsDue(960, c.timescale);
        EXPECT_EQ(common->TimerDelay(960, c.ticNumber, c.timescale, c.precise), c.delay)
            << "timescale " << c.timescale << ", tic " << c.ticNumber;
    }
}
