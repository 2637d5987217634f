// The main menu against recording GUIs, sound worlds and game: the sound world heard after
// StartMenu, SetGUI and ExitMenu, the main menu's state keys, the frame's empty event and where
// DispatchCommand sends a GUI's command text.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Kept at file scope because the handler below is a plain function and has no fixture to write to.
// It outlives each test, so the fixture's constructor empties it.
std::vector<std::string> handled;
// Returning true claims the command: in the routing table below, the row that installs this
// handler expects no in-game step even though it asks for one.
bool HandleAndClaim(const char* command) {
    handled.push_back(command);
    return true;
}

class SessionMenuTest : public testing::Test {
protected:
    // Clear runs before the pointers are filled in, so whatever it resets cannot undo the setup.
    // The language dictionary stays empty, which is why a menu text is later expected as its bare
    // id, "#str_07212".
    SessionMenuTest()
        : gameDouble(&log),
          sound(&log),
          consoleDouble(&log),
          usercmds(&log),
          menuWorld("menuWorld", &log),
          gameWorld("gameWorld", &log),
          mainMenu("mainmenu", &log),
          intro("intro", &log),
          msg("msg", &log),
          restart("restart", &log),
          gameGui("gameGui", &log),
          testGui("test", &log),
          installedGame(game, &gameDouble),
          installedSound(soundSystem, &sound),
          installedConsole(console, &consoleDouble),
          installedUsercmds(usercmdGen, &usercmds),
          installedFiles(fileSystem, &files) {
        sessionLocal.Clear();
        sessionLocal.mainMenuGui = &mainMenu;
        sessionLocal.introGui = &intro;
        sessionLocal.msgGui = &msg;
        sessionLocal.restartGui = &restart;
        sessionLocal.menuSoundWorld = &menuWorld;
        sessionLocal.sw = &gameWorld;
        testCommon.languageDict = &languageDict;
        handled.clear();
    }
    ~SessionMenuTest() override {
        sessionLocal.Clear();
        sessionLocal.mainMenuGui = nullptr;
        sessionLocal.introGui = nullptr;
        sessionLocal.msgGui = nullptr;
        sessionLocal.restartGui = nullptr;
        sessionLocal.sw = nullptr;
        testCommon.languageDict = nullptr;
    }

    // The calls of one kind ("sound", "mainmenu", ...), in order.
    vxCallLog Calls(const std::string& prefix) const {
        vxCallLog calls;
        for (const std::string& call : log) {
            // The space after the prefix keeps similar names apart: with "game", the five
            // characters "gameG" of "gameGui Activate 1" do not equal "game ", while "game
            // HandleMenuCommand close" matches. An entry shorter than the prefix simply compares
            // unequal.
            if (call.compare(0, prefix.size() + 1, prefix + " ") == 0) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // The recorders share this one log, so a test can check the order of calls across different
    // objects. It is declared before them and therefore outlives them.
    vxCallLog log;
    vxLogGame gameDouble;
    vxLogSoundSystem sound;
    vxLogConsole consoleDouble;
    vxLogUsercmdGen usercmds;
    vxFileSystemDouble files;
    vxLangDict languageDict;
    vxLogSoundWorld menuWorld, gameWorld;
    vxLogGui mainMenu, intro, msg, restart, gameGui, testGui;

private:
    // The installers come last so that they are built after the doubles they point to and
    // destroyed before them.
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxSoundSystem> installedSound;
    vxScopedGlobal<vxConsole> installedConsole;
    vxScopedGlobal<vxUsercmdGen> installedUsercmds;
    vxScopedGlobal<vxFileSystem> installedFiles;
};

TEST_F(SessionMenuTest, StartMenuPausesTheGameAndPlaysTheMenuWorldOnce) {
    sessionLocal.StartMenu(true);
    // The game's world must be paused before the menu's world takes over. The extra parentheses
    // are needed because the preprocessor would otherwise split the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ((vxCallLog{"gameWorld Pause", "sound SetPlayingSoundWorld menuWorld"}), (vxCallLog{log[0], log[1]}));
    EXPECT_EQ((vxCallLog{"mainmenu SetKeyBindingNames", "mainmenu HandleEvent 0", "mainmenu Activate 1",
                         "mainmenu HandleNamedEvent playIntro"}),
              Calls("mainmenu"));
    EXPECT_EQ("console Close", log.back());
    EXPECT_EQ(&mainMenu, sessionLocal.GetActiveMenu());
    EXPECT_STREQ("#str_07212", mainMenu.state.GetString("game_list"));

    log.clear();
    sessionLocal.StartMenu(false);
    EXPECT_TRUE(log.empty()) << "the menu was already up";

    sessionLocal.ExitMenu();
    // Leaving mirrors the start: first the game's world is put back, then it is unpaused.
    EXPECT_EQ((vxCallLog{"sound SetPlayingSoundWorld gameWorld", "gameWorld UnPause"}), log);
    EXPECT_EQ(nullptr, sessionLocal.GetActiveMenu());

    log.clear();
    // The argument chooses the closing event, playIntro for true and noIntro for false. The menu
    // had to be left first, since a start with the menu up does nothing.
    sessionLocal.StartMenu(false);
    EXPECT_EQ("mainmenu HandleNamedEvent noIntro", Calls("mainmenu").back());
}

TEST_F(SessionMenuTest, SetGuiLeavesTheSoundWorldsAndAbandonsAnOpenMessageBox) {
    // A non-null restore GUI stands for an open message box. SetGUI drops it instead of returning
    // to it later.
    sessionLocal.msgRestoreGui = &restart;
    sessionLocal.SetGUI(&gameGui, HandleAndClaim);
    EXPECT_EQ(nullptr, sessionLocal.msgRestoreGui);
    // Comparing the whole log also shows that no sound call was made.
    EXPECT_EQ((vxCallLog{"gameGui HandleEvent 0", "gameGui Activate 1"}), log);
    ASSERT_EQ(1u, gameGui.events.size());
    EXPECT_EQ(0, gameGui.events[0].value);

    log.clear();
    // Setting no GUI just forgets the active one: gameGui gets neither an event nor "Activate 0".
    sessionLocal.SetGUI(nullptr, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nullptr, sessionLocal.GetActiveMenu());
    EXPECT_TRUE(Calls("sound").empty());
}

TEST_F(SessionMenuTest, MainMenuStateTellsWhetherAMapRuns) {
    struct Row {
        bool spawned;
        bool expansion;
        const char* inGame;
    };
    for (const Row& row : {Row{false, false, "0"}, Row{true, false, "1"}}) {
        sessionLocal.mapSpawned = row.spawned;
        sessionLocal.activeGui = nullptr;
        sessionLocal.SetGUI(&mainMenu, nullptr);
        EXPECT_STREQ(row.inGame, mainMenu.state.GetString("inGame"));
        EXPECT_STREQ("-1", mainMenu.state.GetString("serverlist_selid_0"));
        // The "unset" default tells a key written as empty text from a key that was not written at
        // all.
        EXPECT_STREQ("", mainMenu.state.GetString("inetGame", "unset"));
        EXPECT_STREQ("guis/assets/splash/pdtempa", mainMenu.state.GetString("browser_levelshot"));
        EXPECT_STREQ("0", mainMenu.state.GetString("driver_prompt"));
        // Read from the message box GUI: making the main menu active writes this key there as
        // well.
        EXPECT_STREQ("0", msg.state.GetString("visible_hasxp"));
    }
}

TEST_F(SessionMenuTest, FrameEventsInhibitInputAndDispatchTheTestGuisCommandsAsTheActiveGuis) {
    sessionLocal.GuiFrameEvents();
    EXPECT_FALSE(usercmds.inhibited);
    EXPECT_TRUE(log.empty());

    consoleDouble.active = true;
    // An active console is enough to inhibit input, with no GUI up.
    sessionLocal.GuiFrameEvents();
    EXPECT_TRUE(usercmds.inhibited);
    consoleDouble.active = false;

    // "close" closes the active GUI, not the test GUI that said it.
    sessionLocal.activeGui = &gameGui;
    sessionLocal.testGui = &testGui;
    testGui.commands.push_back("close");
    sessionLocal.GuiFrameEvents();
    EXPECT_TRUE(usercmds.inhibited);
    // The frame's empty event goes to the test GUI in place of the active one. Its "close" is then
    // dispatched without naming a GUI, so gameGui receives the closing event and the deactivation.
    EXPECT_EQ((vxCallLog{"test HandleEvent 0", "gameGui HandleEvent 0", "gameGui Activate 0"}), log);
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
    sessionLocal.testGui = nullptr;
}

TEST_F(SessionMenuTest, DispatchCommandRoutesByTheGui) {
    struct Row {
        const char* what;
        bool gameDraw;
        bool handler;
        bool doInGame;
        vxCallLog calls;
        size_t handled;
        bool closed;
    };
    // A GUI with gameDraw set has its command sent to the game, and the in-game step still follows
    // if asked for. Otherwise a handler that claims the command ends the routing, and without a
    // handler the in-game step decides alone.
    const Row rows[] = {
        {"the game's menu",
         true,
         false,
         true,
         {"game HandleMenuCommand close", "gameGui HandleEvent 0", "gameGui Activate 0"},
         0,
         true},
        {"the game's menu, no in-game step", true, false, false, {"game HandleMenuCommand close"}, 0, false},
        {"a handler that claims it", false, true, true, {}, 1, false},
        {"no handler: the in-game step", false, false, true, {"gameGui HandleEvent 0", "gameGui Activate 0"}, 0, true},
        {"no handler, no in-game step", false, false, false, {}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        handled.clear();
        // Without this, gameDraw from the first two rows would still be set in the handler rows.
        gameGui.state.Clear();
        if (row.gameDraw) {
            gameGui.state.Set("gameDraw", "1");
        }
        sessionLocal.activeGui = &gameGui;
        sessionLocal.guiCommandHandler = row.handler ? HandleAndClaim : nullptr;
        // A null GUI means the active one, which is set anew for each row because some rows close
        // it.
        sessionLocal.DispatchCommand(nullptr, "close", row.doInGame);
        EXPECT_EQ(row.calls, log);
        EXPECT_EQ(row.handled, handled.size());
        EXPECT_EQ(row.closed, sessionLocal.activeGui == nullptr);
    }
}

TEST_F(SessionMenuTest, TheMainMenusCommandsNeverReachTheInGameStep) {
    sessionLocal.SetGUI(&mainMenu, nullptr);
    log.clear();
    sessionLocal.DispatchCommand(&mainMenu, "close", true);
    // The in-game step was requested, and it would have closed the menu as it closes gameGui in
    // the table above.
    EXPECT_EQ(&mainMenu, sessionLocal.activeGui);
    EXPECT_TRUE(Calls("mainmenu").empty());

    // The intro's commands do.
    sessionLocal.activeGui = &intro;
    sessionLocal.DispatchCommand(&intro, "close", true);
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
}

TEST_F(SessionMenuTest, TheIntrosStartGameGoesIntoTheGameHeard) {
    sessionLocal.SetGUI(&intro, nullptr);
    // Set by hand because this test does not go through StartMenu, which does the pausing.
    gameWorld.paused = true;
    log.clear();
    sessionLocal.DispatchCommand(&intro, "startGame", true);
    // Unlike "close", startGame sends the intro no closing event and no "Activate 0"; the full log
    // holds just the three sound steps.
    EXPECT_EQ(
        (vxCallLog{"menuWorld ClearAllSoundEmitters", "sound SetPlayingSoundWorld gameWorld", "gameWorld UnPause"}),
        log);
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
}

TEST_F(SessionMenuTest, MenuEventsGoToTheActiveGuiWhoseCommandIsDispatched) {
    sessionLocal.activeGui = &gameGui;
    gameGui.commands.push_back("close");
    sysEvent_t key{};
    key.type = SYSEV_KEY;
    key.value = 'a';
    key.value2 = 1;
    // The GUI answers the key with its queued "close", which is dispatched within the same call,
    // so the menu is gone on return.
    sessionLocal.HandleMenuEvent(&key);
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
    // The key, then the empty event of the close.
    ASSERT_EQ(2u, gameGui.events.size());
    EXPECT_EQ('a', gameGui.events[0].value);
    EXPECT_EQ(SYSEV_NONE, gameGui.events[1].type);

    log.clear();
    sessionLocal.HandleMenuEvent(&key);  // no menu: nothing to give it to
    EXPECT_TRUE(log.empty());
}

}  // namespace
