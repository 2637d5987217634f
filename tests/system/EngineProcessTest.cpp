// The engine child process's time limits: scaled by the tree and by VX_TEST_TIME_SCALE, and a
// run a limit ended says so, with what to do about it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// Sets VX_TEST_TIME_SCALE for one test and restores it after.
class EngineProcessTest : public testing::Test {
protected:
    void SetUp() override {
        const char* now = getenv("VX_TEST_TIME_SCALE");
        hadScale = now != nullptr;
        if (hadScale)
            savedScale = now;
        unsetenv("VX_TEST_TIME_SCALE");
        folder = vxTempFolder::Create("vx_engine_process");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(vxMakeEngineBase(folder));
    }
    void TearDown() override {
        if (hadScale)
            setenv("VX_TEST_TIME_SCALE", savedScale.c_str(), 1);
        else
            unsetenv("VX_TEST_TIME_SCALE");
        EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
    }

    // An engine that runs its frames until it is killed.
    std::vector<std::string> RunningEngine() const {
        return {"+set",        "fs_basepath",   ".", "+set", "fs_configpath", folder + "/config", "+set",
                "fs_savepath", folder + "/save"};
    }

    bool hadScale = false;
    std::string savedScale;
    std::string folder;
};

}  // namespace

TEST_F(EngineProcessTest, LimitsScaleWithTheTreeAndTheVariable) {
    const double tree = vxTestTimeScale();
    EXPECT_GE(tree, 1.0);
    EXPECT_EQ(vxScaledMilliseconds(1000), static_cast<int>(1000 * tree));
    setenv("VX_TEST_TIME_SCALE", "2.5", 1);
    EXPECT_EQ(vxScaledMilliseconds(1000), static_cast<int>(2500 * tree));
    // What is not a positive number leaves the tree's own factor.
    for (const char* bad : {"0", "-3", "slow", ""}) {
        setenv("VX_TEST_TIME_SCALE", bad, 1);
        EXPECT_EQ(vxScaledMilliseconds(1000), static_cast<int>(1000 * tree)) << '"' << bad << '"';
    }
    // A limit past what an int holds stays the longest one.
    setenv("VX_TEST_TIME_SCALE", "1e12", 1);
    EXPECT_EQ(vxScaledMilliseconds(60000), 2147483647);
}

TEST_F(EngineProcessTest, ARunTheLimitEndsSaysSoAndHowToGiveItMoreTime) {
    vxEngineOptions options;
    options.folder = folder;
    options.environment = {{"SDL_VIDEODRIVER", "no-such-driver"}};
    options.timeoutMilliseconds = 300;
    vxEngineProcess engine(options);
    ASSERT_TRUE(engine.Start(RunningEngine()));
    const vxEngineRun run = engine.Wait();
    EXPECT_TRUE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, -1);
    const std::string note = "ended after " + std::to_string((vxScaledMilliseconds(300) + 999) / 1000) +
                             " s: raise VX_TEST_TIME_SCALE on a slow machine";
    EXPECT_NE(run.output.find(note), std::string::npos) << run.output;
}

TEST_F(EngineProcessTest, AWaitForOutputThatNeverComesSaysSo) {
    vxEngineOptions options;
    options.folder = folder;
    options.environment = {{"SDL_VIDEODRIVER", "no-such-driver"}};
    vxEngineProcess engine(options);
    ASSERT_TRUE(engine.Start(RunningEngine()));
    EXPECT_FALSE(engine.WaitForOutput("MARK_never", 300));
    EXPECT_NE(engine.Output().find("waited for \"MARK_never\" and gave up after"), std::string::npos)
        << engine.Output();
    EXPECT_NE(engine.Output().find("raise VX_TEST_TIME_SCALE on a slow machine"), std::string::npos);
}
