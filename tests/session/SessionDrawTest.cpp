// The screen update against recording doubles: which of Draw's cases takes the screen, the black
// fill where no game view is drawn, the wipe's length and fade, and the user-command graph.
#include <gtest/gtest.h>

#include <climits>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/DemoFile.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Drives the global sessionLocal through Draw, UpdateScreen, the wipe and DrawCmdGraph with
// doubles in place of the engine's globals, then compares what the doubles recorded. There are two
// records: log holds the named calls of the doubles that share it, in one order, while
// render.calls holds colours, pictures, crops and captures, which log does not show. A test clears
// the record it is about to check before it draws again. Because sessionLocal outlives the
// fixture, both the constructor and the destructor clear it.
class SessionDrawTest : public testing::Test {
protected:
    SessionDrawTest()
        : gameDouble(&log),
          render(&log),
          world(&log),
          consoleDouble(&log),
          usercmds(&log),
          loading("loading", &log),
          menu("menu", &log),
          msg("msg", &log),
          restore("restore", &log),
          notes("notes", &log),
          testGui("test", &log),
          installedGame(game, &gameDouble),
          installedRender(renderSystem, &render),
          installedConsole(console, &consoleDouble),
          installedUsercmds(usercmdGen, &usercmds),
          installedDecls(declManager, &decls) {
        // The pointers are set after Clear, so nothing that Clear resets can undo them.
        sessionLocal.Clear();
        sessionLocal.rw = &world;
        sessionLocal.msgGui = &msg;
        sessionLocal.takeNotesGui = &notes;
        sessionLocal.loadingGui = &loading;
        com_ticNumber = 0;
    }
    ~SessionDrawTest() override {
        // A destructor's body runs before the members are destroyed, so the GUIs still exist while
        // the session lets go of them. Without the null pointers the global session would keep
        // addresses of dead members into the next test.
        sessionLocal.Clear();
        sessionLocal.msgGui = nullptr;
        sessionLocal.takeNotesGui = nullptr;
        sessionLocal.loadingGui = nullptr;
        sessionLocal.testGui = nullptr;
        com_ticNumber = 0;
        // The tests change these settings, and a failed ASSERT leaves a test early. Restoring them
        // here covers that way out too.
        cvarSystem->SetCVarString("com_skipGameDraw", "0");
        cvarSystem->SetCVarString("com_showAngles", "0");
        cvarSystem->SetCVarString("com_wipeSeconds", "1");
    }

    // True when the render calls from `first` on fill the screen black.
    bool FillsBlack(size_t first = 0) const {
        // Looks for a colour call with a picture call right behind it. The bound is written as i +
        // 1 < size because size() - 1 would wrap round to a huge number on an empty list.
        for (size_t i = first; i + 1 < render.calls.size(); i++) {
            const vxRenderCall& colour = render.calls[i];
            const vxRenderCall& picture = render.calls[i + 1];
            // For a colour, v[0] is the first component and v[3] the alpha; for a picture, v[2]
            // and v[3] are width and height. Only a picture of the full 640 by 480 screen counts
            // as a fill.
            if (colour.op == vxRenderCall::COLOR && colour.v[0] == 0.0f && colour.v[3] == 1.0f &&
                picture.op == vxRenderCall::DRAW && picture.v[2] == 640.0f && picture.v[3] == 480.0f) {
                return true;
            }
        }
        return false;
    }

    // Has to stay ahead of the doubles: members are built in the order of declaration, and the
    // doubles take the address of this log.
    vxCallLog log;
    vxLogGame gameDouble;
    vxLogRenderSystem render;
    vxLogRenderWorld world;
    vxLogConsole consoleDouble;
    vxLogUsercmdGen usercmds;
    vxDeclManagerDouble decls;
    vxLogGui loading, menu, msg, restore, notes, testGui;
    vxDemoFile demo;

private:
    // Declared after the doubles and so destroyed before them: these guards are gone before the
    // objects they were given.
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxConsole> installedConsole;
    vxScopedGlobal<vxUsercmdGen> installedUsercmds;
    vxScopedGlobal<vxDeclManager> installedDecls;
};

TEST_F(SessionDrawTest, DrawTakesTheFirstCaseThatApplies) {
    // The flags describe the session's state before Draw; black and expected are what must come
    // out of it. The rows are filled in by position, so a new field needs a value at the same
    // place in each row.
    struct Row {
        const char* what;
        bool mapStart, test, msgActive, restoring, notesActive, menuActive, menuGameDraw, demo, spawned, skip;
        bool black;
        vxCallLog expected;
    };
    // Several rows also set up a case further down, so the log proves which one won: the render
    // demo row has a map spawned, yet no DrawClientView appears. The console gets 1 only in the
    // last row, where nothing else has the screen.
    const Row rows[] = {
        {"map start, message box over it",
         true,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         {"loading Redraw", "msg Redraw", "console Draw 0"}},
        {"GUI test over a menu",
         false,
         true,
         false,
         false,
         false,
         true,
         false,
         false,
         true,
         false,
         true,
         {"test Redraw", "console Draw 0"}},
        {"message box over the GUI it interrupted",
         false,
         false,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         {"restore Redraw", "msg Redraw", "console Draw 0"}},
        {"notes over the game view",
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         false,
         true,
         false,
         false,
         {"game DrawClientView 0", "notes Redraw", "console Draw 0"}},
        {"menu",
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         true,
         false,
         false,
         {"menu Redraw", "console Draw 0"}},
        {"menu drawn by the game",
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         false,
         true,
         false,
         false,
         {"game DrawClientView 0", "console Draw 0"}},
        {"render demo",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         false,
         false,
         {"render DrawDemoPics", "console Draw 0"}},
        {"game view",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         {"game DrawClientView 0", "console Draw 0"}},
        {"game view skipped",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         true,
         {"console Draw 0"}},
        {"no map, no menu",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         {"console Draw 1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        render.Clear();
        sessionLocal.insideMapStart = row.mapStart;
        sessionLocal.testGui = row.test ? &testGui : nullptr;
        sessionLocal.msgRestoreGui = row.restoring ? &restore : nullptr;
        // The session has one active GUI at a time. The message box and the notes are the very
        // objects the constructor put in msgGui and takeNotesGui, while the menu is neither of
        // them.
        sessionLocal.activeGui = row.msgActive ? &msg : row.notesActive ? &notes : row.menuActive ? &menu : nullptr;
        // Written for each row, since the "1" of the row whose menu is drawn by the game would
        // otherwise stay in the GUI's state.
        menu.state.Set("gameDraw", row.menuGameDraw ? "1" : "0");
        sessionLocal.renderDemoIn = row.demo ? &demo : nullptr;
        sessionLocal.mapSpawned = row.spawned;
        cvarSystem->SetCVarString("com_skipGameDraw", row.skip ? "1" : "0");
        sessionLocal.Draw();
        EXPECT_EQ(row.expected, log);
        // The fill leaves no entry in log, so it needs this check of its own.
        EXPECT_EQ(row.black, FillsBlack());
    }
    sessionLocal.renderDemoIn = nullptr;
}

// There are two ways to have no view: the game is asked and answers that it drew nothing, or
// com_skipGameDraw keeps it from being asked. Both must end in black, with the demo's pictures
// written before the console is drawn.
TEST_F(SessionDrawTest, AGameViewNotDrawnIsBlackAndARecordedDemoStillGetsItsPictures) {
    sessionLocal.mapSpawned = true;
    sessionLocal.renderDemoOut = &demo;
    gameDouble.drawsView = false;
    sessionLocal.Draw();
    EXPECT_TRUE(FillsBlack());
    EXPECT_EQ((vxCallLog{"game DrawClientView 0", "render WriteDemoPics", "console Draw 0"}), log);

    // The game double still refuses to draw, but that no longer matters: the expected log has no
    // DrawClientView in it.
    log.clear();
    render.Clear();
    cvarSystem->SetCVarString("com_skipGameDraw", "1");
    sessionLocal.Draw();
    EXPECT_TRUE(FillsBlack());
    EXPECT_EQ((vxCallLog{"render WriteDemoPics", "console Draw 0"}), log);
    sessionLocal.renderDemoOut = nullptr;
}

TEST_F(SessionDrawTest, UpdateScreenWrapsOneFrameAroundDrawAndIgnoresANestedCall) {
    sessionLocal.UpdateScreen(false);
    EXPECT_EQ((vxCallLog{"render BeginFrame", "console Draw 1", "render EndFrame"}), log);
    // The flag must be down again on return, or the next update would be taken for a nested one
    // and draw nothing.
    EXPECT_FALSE(sessionLocal.insideUpdateScreen);

    log.clear();
    // Raising the flag by hand puts the session in the state it has while a screen update is
    // running. The empty log shows that the nested call opens no second frame.
    sessionLocal.insideUpdateScreen = true;
    sessionLocal.UpdateScreen(true);
    EXPECT_TRUE(log.empty());
    sessionLocal.insideUpdateScreen = false;
}

TEST_F(SessionDrawTest, WipeRunsWholeTicsAndFadesByTheTicCounter) {
    // The wipe's alpha is the tics since the start divided by its length, 31 / 62 = 0.5. Without
    // hold it is no longer drawn once the stop tic is reached; with hold it goes on and alpha
    // passes 1, as in 93 / 62 = 1.5.
    struct Row {
        const char* seconds;
        bool hold;
        int tic;  // tics after the start
        int stopAfter;
        bool drawn;
        float alpha;
    };
    // The lengths fit 62.5 tics a second cut down to whole tics: 1 s gives 62, 0.5 s gives 31 and
    // the five-second limit 312. A length of 0 stops on its own start tic, so it is not drawn and
    // nothing is divided by zero.
    const Row rows[] = {
        {"1", false, 0, 62, true, 0.0f},
        {"1", false, 31, 62, true, 0.5f},
        {"1", false, 62, 62, false, 0.0f},
        {"1", true, 93, 62, true, 1.5f},
        {"0.5", false, 15, 31, true, 15.0f / 31.0f},
        {"0", false, 0, 0, false, 0.0f},
        // Out-of-range settings once overflowed the conversion; a huge one then held the next map
        // change for good. A wipe lasts five seconds at most.
        {"nan", false, 0, 0, false, 0.0f},
        {"-1", false, 0, 0, false, 0.0f},
        {"1e30", false, 5, 312, true, 5.0f / 312.0f},
        {"1e30", false, 312, 312, false, 0.0f},
        {"inf", true, 400, 312, true, 400.0f / 312.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.seconds) + " s, tic " + std::to_string(row.tic));
        cvarSystem->SetCVarString("com_wipeSeconds", row.seconds);
        // Starting at 100 instead of 0 shows that start and stop are counted from the current tic.
        com_ticNumber = 100;
        log.clear();
        render.Clear();
        sessionLocal.StartWipe("wipeMaterial", row.hold);
        EXPECT_EQ(100, sessionLocal.wipeStartTic);
        EXPECT_EQ(100 + row.stopAfter, sessionLocal.wipeStopTic);
        // The screen under the wipe becomes the image the wipe materials read.
        ASSERT_GE(render.calls.size(), 3u);
        // Crop comes first, capture next to last and uncrop last, so the picture is taken while
        // the crop still holds. The size check above keeps the index size() - 2 in range.
        EXPECT_EQ(vxRenderCall::CROP, render.calls.front().op);
        EXPECT_EQ(640.0f, render.calls.front().v[0]);
        EXPECT_EQ(vxRenderCall::CAPTURE, render.calls[render.calls.size() - 2].op);
        EXPECT_STREQ("_scratch", render.calls[render.calls.size() - 2].image);
        EXPECT_EQ(vxRenderCall::UNCROP, render.calls.back().op);
        EXPECT_EQ("console Close", log.front());

        render.Clear();
        com_ticNumber = 100 + row.tic;
        sessionLocal.DrawWipeModel();
        // A drawn wipe is two calls, the colour that carries the fade in its alpha and then the
        // picture; a finished one makes none.
        ASSERT_EQ(row.drawn ? 2u : 0u, render.calls.size());
        if (row.drawn) {
            EXPECT_FLOAT_EQ(row.alpha, render.calls[0].v[3]);
            EXPECT_EQ(480.0f, render.calls[1].v[3]);
        }
    }
    // The last row left a held wipe, which would still be drawn, so the empty list below is the
    // work of ClearWipe.
    sessionLocal.ClearWipe();
    render.Clear();
    sessionLocal.DrawWipeModel();
    EXPECT_TRUE(render.calls.empty());
}

// Under fixed tics a frame is com_fixedTic game tics however fast it is drawn: the wipe after a
// map load opens by the frames run, with the asynchronous clock standing still, and so a journal
// shows the same pictures on a fast machine as on a slow one. Without fixed tics the clock times it.
TEST_F(SessionDrawTest, UnderFixedTicsTheWipeOpensByTheFramesRun) {
    // This fixture has no sound double, so Frame runs here with a null soundSystem.
    vxScopedGlobal<vxSoundSystem> noSound(soundSystem, nullptr);
    // Alpha is frames times fixed tic over 62: 15 frames of 2 tics give 30 / 62, and 31 frames
    // reach 62, the stop tic, where the wipe is gone.
    const struct {
        int fixedTic;
        int frames;
        bool drawn;
        float alpha;
    } rows[] = {
        {1, 0, true, 0.0f},
        {1, 31, true, 0.5f},
        {1, 61, true, 61.0f / 62.0f},
        {1, 62, false, 0.0f},
        {2, 15, true, 30.0f / 62.0f},
        {2, 31, false, 0.0f},
        // A fixed tic of -1 runs the frames without waiting, on the clock: the wipe keeps to it.
        {-1, 100, true, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("fixed tic " + std::to_string(row.fixedTic) + ", " + std::to_string(row.frames) + " frames");
        com_fixedTic.SetInteger(row.fixedTic);
        com_ticNumber = 100;
        // Both counters start level with the clock in each row, so there are no tics to catch up
        // from the row before.
        sessionLocal.latchedTic = sessionLocal.lastGameTic = 100;
        sessionLocal.StartWipe("wipe2Material", false);
        for (int i = 0; i < row.frames; i++) {
            sessionLocal.Frame();
        }
        EXPECT_EQ(100, com_ticNumber) << "the clock stood still";
        // Drops what the frames themselves recorded, so that the count below is DrawWipeModel's
        // alone.
        render.Clear();
        sessionLocal.DrawWipeModel();
        ASSERT_EQ(row.drawn ? 2u : 0u, render.calls.size());
        if (row.drawn) {
            EXPECT_FLOAT_EQ(row.alpha, render.calls[0].v[3]);
        }
    }
    com_fixedTic.SetInteger(0);
}

TEST_F(SessionDrawTest, CommandGraphShowsTheLastSixtyTicsYawInABoxAtTheBottomLeft) {
    cvarSystem->SetCVarString("com_showAngles", "1");
    // The graph covers tics 40 to 99, the sixty before the latched one; tic 100 itself is not
    // asked for.
    sessionLocal.latchedTic = 100;
    // A bar's height is the yaw's high byte without its top bit: 0x3000 has the high byte 0x30,
    // which is 48. As 16 bits, -256 is 0xFF00, and 0xFF without the top bit is 127.
    usercmds.yaws[40] = 0x3000;  // 48 pixels high
    usercmds.yaws[99] = -256;    // the top byte's low seven bits: 127
    sessionLocal.DrawCmdGraph();
    // Background colour and box, bar colour, then one bar per tic.
    ASSERT_EQ(3u + 60u, render.calls.size());
    const float box[4] = {0.0f, 352.0f, 192.0f, 128.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(box[i], render.calls[1].v[i]);
    }
    EXPECT_EQ(0.9f, render.calls[2].v[0]);
    // Bars stand on the bottom edge at 480, so a height of 48 starts at y 432 and one of 127 at
    // 353. They are 3 pixels apart, which puts the sixtieth at 59 * 3 = 177.
    const vxRenderCall& first = render.calls[3];
    EXPECT_EQ(0.0f, first.v[0]);
    EXPECT_EQ(432.0f, first.v[1]);
    EXPECT_EQ(48.0f, first.v[3]);
    const vxRenderCall& last = render.calls.back();
    EXPECT_EQ(177.0f, last.v[0]);
    EXPECT_EQ(353.0f, last.v[1]);
    EXPECT_EQ(127.0f, last.v[3]);
    ASSERT_EQ(60u, usercmds.ticsAsked.size());
    EXPECT_EQ(40, usercmds.ticsAsked.front());
    EXPECT_EQ(99, usercmds.ticsAsked.back());
}

}  // namespace
