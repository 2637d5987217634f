// The session's small console commands: the hit-effect switch, the precache file, the
// multi-threading report and the GUI test.
#include <gtest/gtest.h>

#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// The game's hit-effect variables as the game declares them, defaults not 0.
vxCVar test_g_dvTime("g_dvTime", "1", CVF_GAME | CVF_FLOAT, "");
// A default with a fraction, so a reset that went through a whole number would be noticed.
vxCVar test_g_kickTime("g_kickTime", "0.5", CVF_GAME | CVF_FLOAT, "");
vxCVar test_g_knockback("g_knockback", "1000", CVF_GAME | CVF_INTEGER, "");

// Calls the handler directly, so the first word of the line is argument 0 and is not looked up as
// a command. The output is reset first and the result holds this call's text alone; warnings can
// be read from testCommon afterwards.
std::string RunLine(cmdHandlerFn handler, const char* line) {
    vxCmdArgs args;
    args.TokenizeString(line, false);
    testCommon.Reset();
    handler(args);
    return testCommon.printed;
}

// The cases run in order on the same variables, so a "0" line has to bring back what the line
// before it zeroed. A word that is no number, such as "yes", skips the effects like no argument at
// all.
TEST(SessionCommandsTest, SkipHitEffectZeroesOrRestoresTheThreeVariables) {
    struct Case {
        const char* line;
        bool skipped;
    } const cases[] = {
        {"skipHitEffect", true},    {"skipHitEffect 0", false},  {"skipHitEffect 1", true},
        {"skipHitEffect 0", false}, {"skipHitEffect yes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string printed = RunLine(Session_SkipHitEffect_f, c.line);
        if (c.skipped) {
            // The text and the values are both checked, since the text alone would not show that
            // the variables changed.
            EXPECT_EQ(printed, "Skip hit effect\nset g_dvTime 0;set g_kickTime 0;set g_knockback 0\n");
            EXPECT_EQ(test_g_dvTime.GetFloat(), 0.0f);
            EXPECT_EQ(test_g_kickTime.GetFloat(), 0.0f);
            EXPECT_EQ(test_g_knockback.GetInteger(), 0);
        } else {
            EXPECT_EQ(printed, "Recovery hit effect\nreset g_dvTime;reset g_kickTime;reset g_knockback\n");
            EXPECT_EQ(test_g_dvTime.GetFloat(), 1.0f);
            EXPECT_EQ(test_g_kickTime.GetFloat(), 0.5f);
            EXPECT_EQ(test_g_knockback.GetInteger(), 1000);
        }
    }
}

// The name of the command counts as an argument too, so the handler has to want exactly two.
TEST(SessionCommandsTest, WritePrecacheWantsExactlyOneName) {
    EXPECT_EQ(RunLine(Session_WritePrecache_f, "writePrecache"), "USAGE: writePrecache <execFile>\n");
    EXPECT_EQ(RunLine(Session_WritePrecache_f, "writePrecache a b"), "USAGE: writePrecache <execFile>\n");
}

// A precache file that cannot be opened is reported by its name, with ".cfg" added, and nothing
// is asked to write into it.
TEST(SessionCommandsTest, WritePrecacheReportsAFileItCannotOpen) {
    // The plain double opens no file for writing, which is the failure wanted here. It is declared
    // before the scoped global, so it outlives the time the global points to it.
    vxFileSystemDouble refusing;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &refusing};
    // With no declaration manager, going on to write the declarations would use a null pointer, so
    // the command has to return as soon as the open fails.
    vxScopedGlobal<vxDeclManager> noDecls{declManager, nullptr};
    RunLine(Session_WritePrecache_f, "writePrecache precache");
    // Ends the test if there is no warning, because the next line indexes the first one.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "writePrecache: couldn't open precache.cfg for writing");
}

TEST(SessionCommandsTest, MultiThreadReportWithoutARenderThread) {
    // No render thread has been started in this test, so its name prints as <NULL> and both
    // handles as 0.
    EXPECT_EQ(RunLine(Session_MultiThread_f, "r_multithead"),
              "[Brenlow]: Multi-Thread current is disabled.\n"
              "             - Main thread handle is 0.\n"
              "             - Render thread(<NULL>) handle is 0.\n");
}

TEST(SessionCommandsTest, TestGuiWithoutANameClearsIt) {
    vxCallLog calls;
    vxLogGui gui("test", &calls);
    // The GUI lives on this test's stack while the session is global. The command's clearing of
    // the pointer therefore also keeps the session from holding a dead object after the test.
    sessionLocal.testGui = &gui;
    RunLine(Session_TestGUI_f, "testGUI");
    EXPECT_EQ(sessionLocal.testGui, nullptr);
}

}  // namespace
