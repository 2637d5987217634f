// The session object and its frame on a fake tic counter: the wait for the next tic, the tics
// each frame runs, the command log, the session commands a game frame returns, and where an
// input event goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "tests/session/SessionDoubles.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/PassRecordingRenderSystem.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// The tests drive the global sessionLocal through Frame, RunGameTic and ProcessEvent while
// recording doubles stand in the engine's global pointers. Time is com_ticNumber, moved here by a
// test adding elapsed tics or by the session calling its waitForTic hook, so results do not depend
// on a real clock. The session's cursors start level with that counter, and a test then reads the
// game's frame count, the waits, the logs and the recorded calls. The session and cvars are
// global, so the fixture puts them into a known state before a test and resets them after it.
int fakeWaits = 0;

// The fake asynchronous tick: each wait on trigger event 1 sees one more tic.
void FakeTick() {
    fakeWaits++;
    // Moving the counter here is what ends a wait: with a minimum of 3 tics and none elapsed,
    // three calls make the frame due.
    com_ticNumber++;
}

// Not zero, so a check such as lastGameTic being START_TIC + 2 cannot be met by a cursor that was
// merely cleared.
const int START_TIC = 1000;

class SessionFrameTest : public testing::Test {
protected:
    vxRecordingGame recordingGame;
    vxTicUsercmdGen ticCmds;
    vxQuietConsole quietConsole;
    // The slots come after the doubles they point at. Members are destroyed in reverse order, so
    // the slots go first and the doubles outlive them.
    vxScopedGlobal<vxGame> gameSlot{game, &recordingGame};
    vxScopedGlobal<vxUsercmdGen> cmdSlot{usercmdGen, &ticCmds};
    vxScopedGlobal<vxConsole> consoleSlot{console, &quietConsole};
    vxScopedGlobal<vxSoundSystem> soundSlot{soundSystem, nullptr};

    // The table test also calls this by hand for each row, so it must assign state afresh and
    // never add to what is there.
    void SetUp() override {
        testCommon.Reset();
        cvarSystem->SetCVarBool("com_asyncInput", true);
        cvarSystem->SetCVarInteger("com_asyncSound", 1);
        // Comes after the cvar writes above, so that no flag they may raise is still pending when
        // a test's frame runs.
        cvarSystem->ClearModifiedFlags(CVF_ALL);
        // Goes before the assignments below so that it cannot undo them.
        sessionLocal.Clear();
        sessionLocal.waitForTic = FakeTick;
        sessionLocal.mapSpawned = true;
        sessionLocal.logIndex = sessionLocal.statIndex = 0;
        sessionLocal.numClients = 1;
        sessionLocal.restartGui = nullptr;
        sessionLocal.testGui = nullptr;
        com_ticNumber = START_TIC;
        // With both cursors level with the counter no tic is due, so a frame has to wait unless
        // the test first adds to com_ticNumber.
        sessionLocal.latchedTic = sessionLocal.lastGameTic = START_TIC;
        fakeWaits = 0;
    }
    void TearDown() override {
        com_fixedTic.SetInteger(0);
        com_minTics.SetInteger(1);
        com_aviDemoTics.SetInteger(2);
        sessionLocal.Clear();
        // The session outlives the test; without this it would keep the fake tick as its wait.
        sessionLocal.waitForTic = nullptr;
    }
};

struct FrameCase {
    const char* what;
    int ticsPassed;  // before the frame
    // Positive time takes whole tics away and negative time adds them: 8 elapsed less the 6 in 100
    // ms leaves 2, and 3 elapsed with -20 ms gives 4.
    int skipMsec;
    // 0 is normal timing, a positive value is the exact number of tics to run, and a negative one
    // drops the wait but still runs what elapsed.
    int fixedTic;
    int minTics;
    bool sync;
    bool menu;
    int expectedTics;
    int expectedWaits;
};

TEST_F(SessionFrameTest, RunsTheTicsThatAreDue) {
    const FrameCase cases[] = {
        {"no tic passed: waits for the next", 0, 0, 0, 1, false, false, 1, 1},
        {"the tics that elapsed", 3, 0, 0, 1, false, false, 3, 0},
        {"a one-second stall catches up 10 tics, not 62", 62, 0, 0, 1, false, false, 10, 0},
        {"100 ms skipped: 6 whole tics fewer", 8, 100, 0, 1, false, false, 2, 0},
        {"-20 ms skipped: one tic more", 3, -20, 0, 1, false, false, 4, 0},
        {"a fixed tic of 3 runs 3 without waiting", 0, 0, 3, 1, false, false, 3, 0},
        {"a fixed tic of 3 replays faster than real time", 1, 0, 3, 1, false, false, 3, 0},
        {"a fixed tic of -1 does not wait", 0, 0, -1, 1, false, false, 0, 0},
        {"a fixed tic of -1 runs what elapsed", 2, 0, -1, 1, false, false, 2, 0},
        {"minimum tics of 3 wait from the last game tic", 0, 0, 0, 3, false, false, 3, 3},
        {"a resync runs exactly one", 5, 0, 0, 1, true, false, 1, 0},
        {"a menu runs none", 5, 0, 0, 1, false, true, 0, 0},
    };
    vxCallLog guiCalls;
    vxLogGui menu("menu", &guiCalls);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest calls SetUp once per test, not per row. Without this call a row would inherit the
        // skipped time and cursors of the row before.
        SetUp();
        com_fixedTic.SetInteger(c.fixedTic);
        com_minTics.SetInteger(c.minTics);
        sessionLocal.AddSkipTime(c.skipMsec);
        sessionLocal.syncNextGameFrame = c.sync;
        sessionLocal.activeGui = c.menu ? &menu : nullptr;
        // Must follow SetUp, which puts the counter back to START_TIC.
        com_ticNumber += c.ticsPassed;
        sessionLocal.Frame();
        EXPECT_EQ(recordingGame.frames, c.expectedTics);
        EXPECT_EQ(fakeWaits, c.expectedWaits);
        if (c.menu) {
            // Menu time is not replayed when the menu closes.
            EXPECT_EQ(sessionLocal.lastGameTic, sessionLocal.latchedTic);
        }
        sessionLocal.activeGui = nullptr;
        // SetUp does not touch the recording game, so its count would otherwise add up over the
        // rows.
        recordingGame.frames = 0;
        TearDown();
    }
}

// While a capture runs each frame is com_aviDemoTics game tics, however many elapsed, and takes
// its image.
class vxShotRecorder : public vxPassRecordingRenderSystem {
public:
    std::vector<std::string> shots;
    void TakeScreenshot(int, int, const char* fileName, int, renderView_t*) override { shots.push_back(fileName); }
};

// Answers that every image the capture asks after was written.
class vxWrittenShots : public vxFileSystemDouble {
public:
    // A positive length with a null buffer tells the caller that the file exists without giving it
    // contents to read or free.
    int ReadFile(const char*, void** buffer, int*) override {
        if (buffer) {
            *buffer = nullptr;
        }
        return 18;
    }
};

// The elapsed tics are varied against the capture's own number: none elapsed still runs 2, and 7
// elapsed runs 2 as well. The session is not reset between rows, so the capture goes on from one
// to the next.
TEST_F(SessionFrameTest, ACaptureRunsItsTicsPerFrameAndTakesAnImage) {
    vxShotRecorder recorder;
    vxScopedGlobal<vxRenderSystem> renderSlot{renderSystem, &recorder};
    vxWrittenShots written;
    vxScopedGlobal<vxFileSystem> filesSlot{fileSystem, &written};
    sessionLocal.aviCapture = true;
    sessionLocal.aviDemoShortName = "walk";
    const struct {
        int ticsPassed;
        int aviTics;
    } cases[] = {{0, 2}, {7, 2}, {1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticsPassed);
        recordingGame.frames = 0;
        com_aviDemoTics.SetInteger(c.aviTics);
        com_ticNumber += c.ticsPassed;
        sessionLocal.Frame();
        EXPECT_EQ(recordingGame.frames, c.aviTics);
    }
    ASSERT_FALSE(recorder.shots.empty());
    EXPECT_EQ(recorder.shots[0], "demos/walk/walk_00000.tga");
    // Ends the capture while the recorder and the file double are still installed.
    sessionLocal.aviCapture = false;
}

// Two due tics are 1000 and 1001. The game's last command is therefore numbered 1001 and lies at
// log index 1, while lastGameTic is already 1002, the next one to run.
TEST_F(SessionFrameTest, EachTicHandsTheGameTheCommandSampledForIt) {
    com_ticNumber += 2;
    sessionLocal.Frame();
    ASSERT_EQ(recordingGame.frames, 2);
    EXPECT_EQ(recordingGame.lastCmd.sequence, START_TIC + 1);
    EXPECT_EQ(sessionLocal.lastGameTic, START_TIC + 2);
    EXPECT_EQ(sessionLocal.logIndex, 2);
    EXPECT_EQ(sessionLocal.loggedCmds[1].cmd.sequence, START_TIC + 1);
}

// Five tics are due, but the first one returns the command that ends the map, so the other four
// must not reach the game.
TEST_F(SessionFrameTest, StopsRunningTicsWhenTheGameEnds) {
    strcpy(recordingGame.next.sessionCommand, "died");
    com_ticNumber += 5;
    sessionLocal.Frame();
    EXPECT_EQ(recordingGame.frames, 1);
    EXPECT_FALSE(sessionLocal.mapSpawned);
    ASSERT_FALSE(recordingGame.calls.empty());
    EXPECT_EQ(recordingGame.calls.back(), "EndMap");
}

TEST_F(SessionFrameTest, WithoutAMapOnlyWaitsAndKeepsTheCursorCurrent) {
    sessionLocal.mapSpawned = false;
    // With asynchronous input off, the frame has to ask the command generator directly, once and
    // not once for each of the 4 elapsed tics.
    cvarSystem->SetCVarBool("com_asyncInput", false);
    com_ticNumber += 4;
    sessionLocal.Frame();
    EXPECT_EQ(recordingGame.frames, 0);
    EXPECT_EQ(ticCmds.directCalls, 1);
}

TEST_F(SessionFrameTest, ChangedUserInfoReachesTheGameBeforeTheTics) {
    cvarSystem->SetModifiedFlags(CVF_USERINFO);
    com_ticNumber += 1;
    sessionLocal.Frame();
    ASSERT_FALSE(recordingGame.calls.empty());
    EXPECT_EQ(recordingGame.calls.front(), "StoreClientUserInfo 0");
    // The flag is cleared by sending, or the same user info would go out again on the next frame.
    EXPECT_EQ(cvarSystem->GetModifiedFlags() & CVF_USERINFO, 0);
}

TEST_F(SessionFrameTest, LogsEveryTicAndStatisticsEveryThirtiethInLow16Bits) {
    // Wider than 16 bits on purpose: 0x12345 keeps its low half, 0x2345, in the statistics.
    recordingGame.next.health = 0x12345;
    recordingGame.next.combat = 98;
    recordingGame.next.consistencyValue = 77;
    for (int i = 0; i < 61; i++) {
        sessionLocal.RunGameTic();
        recordingGame.next.health = 0x12345;
    }
    EXPECT_EQ(sessionLocal.logIndex, 61);
    EXPECT_EQ(sessionLocal.statIndex, 3);  // tics 0, 30 and 60
    EXPECT_EQ(sessionLocal.loggedStats[0].health, 0x2345);
    EXPECT_EQ(sessionLocal.loggedStats[2].combat, 98);
    EXPECT_EQ(sessionLocal.loggedCmds[60].consistencyHash, 77);

    // At the limit the index must stay put, since one more step would write past the end of the
    // log.
    sessionLocal.logIndex = MAX_LOGGED_USERCMDS;
    sessionLocal.RunGameTic();
    EXPECT_EQ(sessionLocal.logIndex, MAX_LOGGED_USERCMDS);
}

// The two logs have separate limits: a full statistics log must not stop the command log.
TEST_F(SessionFrameTest, StatisticsStopAtTheirLimitWhileCommandsGoOn) {
    sessionLocal.statIndex = MAX_LOGGED_STATS;
    sessionLocal.RunGameTic();
    EXPECT_EQ(sessionLocal.statIndex, MAX_LOGGED_STATS);
    EXPECT_EQ(sessionLocal.logIndex, 1);
}

TEST_F(SessionFrameTest, UnknownSessionCommandsChangeNothing) {
    strcpy(recordingGame.next.sessionCommand, "somethingElse now");
    sessionLocal.RunGameTic();
    EXPECT_TRUE(sessionLocal.mapSpawned);
    EXPECT_TRUE(recordingGame.calls.empty());
}

class SessionEventTest : public SessionFrameTest {
protected:
    // Passes on the session's own answer: true means the event was consumed, false leaves it to
    // others.
    bool Send(int key, bool down) {
        sysEvent_t event = {};
        event.type = SYSEV_KEY;
        event.value = key;
        event.value2 = down ? 1 : 0;
        return sessionLocal.ProcessEvent(&event);
    }
};

TEST_F(SessionEventTest, EscapeAsksTheGameWhatToShow) {
    vxCallLog guiCalls;
    vxLogGui gameMenu("gameMenu", &guiCalls);
    vxUserInterface* gui = &gameMenu;
    recordingGame.escapeAnswer = ESC_IGNORE;
    EXPECT_TRUE(Send(K_ESCAPE, true));
    EXPECT_EQ(sessionLocal.activeGui, nullptr);
    EXPECT_EQ(quietConsole.closes, 1);

    recordingGame.escapeAnswer = ESC_GUI;
    recordingGame.escapeGui = gui;
    EXPECT_TRUE(Send(K_ESCAPE, true));
    EXPECT_EQ(sessionLocal.activeGui, gui);
    sessionLocal.activeGui = nullptr;
}

// The test GUI ranks above the active one. It gets the letter first, and its answer is printed
// rather than run; escape then removes it instead of opening the game's menu.
TEST_F(SessionEventTest, EscapeClosesTheTestGui) {
    vxCallLog guiCalls;
    vxLogGui menu("menu", &guiCalls);
    vxLogGui testGui("test", &guiCalls);
    sessionLocal.activeGui = &menu;
    sessionLocal.testGui = &testGui;
    testGui.commands.push_back("clicked");
    EXPECT_TRUE(Send('a', true));
    EXPECT_NE(testCommon.printed.find("testGui event returned: 'clicked'\n"), std::string::npos);
    EXPECT_TRUE(Send(K_ESCAPE, true));
    EXPECT_EQ(sessionLocal.testGui, nullptr);
    // The test GUI had every event; the menu under it none.
    EXPECT_TRUE(menu.events.empty());
    sessionLocal.activeGui = nullptr;
}

// A key release in play is reported as not consumed while a press is. Without a map even the
// release is consumed, because the console is offered it with force.
TEST_F(SessionEventTest, KeyUpsInPlayAreNotConsumedAndWithoutAMapTheConsoleTakesAll) {
    EXPECT_FALSE(Send('w', false));
    EXPECT_TRUE(Send('w', true));
    sessionLocal.mapSpawned = false;
    EXPECT_TRUE(Send('w', false));
    EXPECT_EQ(quietConsole.forced, 1);
}

}  // namespace
