// The render thread's start, stop and frame hand-off, with a recording back end in place of
// the renderer's: each published frame must run exactly once, on the render thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "framework/System.h"
#include "framework/Threads.h"
#include "renderer/RenderBackend.h"
#include "tests/support/TestCommon.h"

namespace {
// Set by the front end for each published frame, taken by the back end.
std::atomic<bool> frameInFlight{false};
// The front end's own note that it has a frame to wait for.
bool framePending = false;
std::atomic<int> framesRun{0};
std::atomic<int> framesOnRenderThread{0};
// What the thread's start and stop last told the back end.
std::atomic<bool> toldRunning{false};
}  // namespace

// The recording back end: takes the published frame (event 6) and reports it done (event 7).
// A wake-up without a frame, as at stop, reports nothing.
void R_BackEndThreadStep() {
    Sys_WaitForEvent(6);
    if (!frameInFlight.exchange(false)) {
        return;
    }
    framesRun++;
    if (Sys_IsRenderThread() && strcmp(Sys_GetThreadName(), "render_thread") == 0) {
        framesOnRenderThread++;
    }
    Sys_TriggerEvent(7);
}

void R_WaitForBackEnd() {
    if (framePending) {
        Sys_WaitForEvent(7);
        framePending = false;
    }
}

void R_SetRenderThreadRunning(bool running) { toldRunning = running; }

namespace {

class RenderThreadTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        framesRun = 0;
        framesOnRenderThread = 0;
        toldRunning = false;
        savedMultithread = multithreadActive;
    }
    void TearDown() override {
        Sys_StopRenderThread();
        multithreadActive = savedMultithread;
    }

    static void PublishFrame() {
        framePending = true;
        frameInFlight = true;
        Sys_TriggerEvent(6);
        R_WaitForBackEnd();
    }

    static int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            count++;
        return count;
    }

    bool savedMultithread = false;
};

TEST_F(RenderThreadTest, NothingHappensWithoutMultithreadingOrThread) {
    multithreadActive = false;
    Sys_StartRenderThread();
    EXPECT_EQ(Sys_GetRenderThreadInfo().threadHandle, nullptr);
    Sys_StopRenderThread();
    multithreadActive = true;
    Sys_StopRenderThread();
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_FALSE(toldRunning);
    EXPECT_FALSE(Sys_IsRenderThread());
    EXPECT_EQ(Sys_GetMainThreadHandle(), nullptr);
}

TEST_F(RenderThreadTest, FramesRunOnTheRenderThreadUntilStop) {
    multithreadActive = true;
    const int threadsBefore = Sys_GetThreadCount();
    Sys_StartRenderThread();
    Sys_StartRenderThread();  // already running: ignored
    ASSERT_NE(Sys_GetRenderThreadInfo().threadHandle, nullptr);
    EXPECT_EQ(Sys_GetThreadCount(), threadsBefore + 1);
    EXPECT_EQ(Count(testCommon.printed, "(render_thread)\n"), 1) << testCommon.printed;
    EXPECT_NE(testCommon.printed.find("[Brenlow]: Render thread start -> "), std::string::npos);
    EXPECT_FALSE(Sys_IsRenderThread());
    // Texture work the main thread triggers from now on must be queued for the render thread.
    EXPECT_TRUE(toldRunning);

    for (int i = 0; i < 200; i++) {
        PublishFrame();
    }
    EXPECT_EQ(framesRun, 200);
    EXPECT_EQ(framesOnRenderThread, 200);

    // A frame still in flight at stop is finished first.
    framePending = true;
    frameInFlight = true;
    Sys_TriggerEvent(6);
    Sys_StopRenderThread();
    EXPECT_EQ(Sys_GetRenderThreadInfo().threadHandle, nullptr);
    EXPECT_EQ(Sys_GetThreadCount(), threadsBefore);
    EXPECT_FALSE(toldRunning);
    EXPECT_NE(testCommon.printed.find("[Brenlow]: Render thread shutdown -> render_thread\n"), std::string::npos);
    EXPECT_EQ(framesRun, 201);
}

TEST_F(RenderThreadTest, RestartsAfterStop) {
    multithreadActive = true;
    for (int round = 0; round < 5; round++) {
        Sys_StartRenderThread();
        PublishFrame();
        PublishFrame();
        Sys_StopRenderThread();
    }
    EXPECT_EQ(framesRun, 10);
    EXPECT_EQ(framesOnRenderThread, 10);
    EXPECT_EQ(Count(testCommon.printed, "Render thread shutdown"), 5);
}

}  // namespace
