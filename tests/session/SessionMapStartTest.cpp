// Map start against recording doubles of the game, the render and sound systems, the
// declarations and the GUIs: the calls of a new map, of the same map again and of a map the
// render world refuses, the "map" command's checks, and the loading bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/EventLoop.h"
#include "framework/files/File.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

class vxLogDecls : public vxDeclManagerDouble {
public:
    explicit vxLogDecls(vxCallLog* callLog) : log(callLog) {}
    vxCallLog* log;
    void BeginLevelLoad() override { log->push_back("decl BeginLevelLoad"); }
    void EndLevelLoad() override { log->push_back("decl EndLevelLoad"); }
};

class vxMapFiles : public vxFileSystemDouble {
public:
    explicit vxMapFiles(vxCallLog* callLog) : log(callLog) {}
    vxCallLog* log;
    std::map<std::string, findFile_t> found;
    int readCount = 0;
    findFile_t FindFile(const char* path, bool) override {
        log->push_back(std::string("file FindFile ") + path);
        auto it = found.find(path);
        return it == found.end() ? FIND_NONE : it->second;
    }
    void ResetReadCount() override { readCount = 0; }
    int GetReadCount() override { return readCount; }
    // "savegames/s.save" holds these bytes; opens and closes are counted.
    std::string save;
    int open = 0;
    vxFile* OpenFileRead(const char* path, int, vxPack**, bool, const char*) override {
        if (strcmp(path, "savegames/s.save") != 0) {
            return nullptr;
        }
        open++;
        return new vxFile_Memory(path, save.data(), static_cast<int>(save.size()));
    }
    void CloseFile(vxFile* f) override {
        open--;
        delete f;
    }
    // Journal files for a recording event queue.
    vxFile* OpenFileWrite(const char* path, const char*) override { return new vxFile_Memory(path); }
};

// Says whether "quit" waits behind the command that runs.
class vxQuitNextCommands : public vxCmdSystemDouble {
public:
    bool quitNext = false;
    bool NextCommandIs(const char* name) const override { return quitNext && strcmp(name, "quit") == 0; }
};

// The loading screen's hold clock: every reading is 10 ms on.
unsigned int loadingNow = 0;
unsigned int LoadingClock() { return loadingNow += 10; }
// The loading GUI's frames wait for tics: each wait is one tic.
void NextTic() { com_ticNumber++; }

class SessionMapStartTest : public testing::Test {
protected:
    SessionMapStartTest()
        : gameDouble(&log),
          render(&log),
          world(&log),
          sound(&log),
          consoleDouble(&log),
          usercmds(&log),
          guis(&log),
          decls(&log),
          files(&log),
          menuWorld("menuWorld", &log),
          gameWorld("gameWorld", &log),
          installedGame(game, &gameDouble),
          installedRender(renderSystem, &render),
          installedSound(soundSystem, &sound),
          installedConsole(console, &consoleDouble),
          installedUsercmds(usercmdGen, &usercmds),
          installedGuis(userInterfaceManager, &guis),
          installedDecls(declManager, &decls),
          installedFiles(fileSystem, &files) {
        sessionLocal.Clear();
        sessionLocal.rw = &world;
        sessionLocal.sw = &gameWorld;
        sessionLocal.menuSoundWorld = &menuWorld;
        guis.files.insert("guis/map/loading.gui");
        com_ticNumber = 0;
        testCommon.Reset();
    }
    ~SessionMapStartTest() override {
        sessionLocal.UnloadMap();
        sessionLocal.Clear();
        sessionLocal.loadingGui = nullptr;
        com_ticNumber = 0;
    }

    void StartMap(const char* name) {
        sessionLocal.mapSpawnData.serverInfo.Set("si_map", name);
        vxSessionStartMap(&sessionLocal, false);
    }

    // The calls whose kinds are listed, in order.
    vxCallLog Calls(std::initializer_list<const char*> kinds) const {
        vxCallLog calls;
        for (const std::string& call : log) {
            for (const char* kind : kinds) {
                const size_t length = strlen(kind);
                if (call.compare(0, length, kind) == 0 && (call.size() == length || call[length] == ' ')) {
                    calls.push_back(call);
                }
            }
        }
        return calls;
    }

    vxCallLog log;
    vxLogGame gameDouble;
    vxLogRenderSystem render;
    vxLogRenderWorld world;
    vxLogSoundSystem sound;
    vxLogConsole consoleDouble;
    vxLogUsercmdGen usercmds;
    vxLogGuiManager guis;
    vxLogDecls decls;
    vxMapFiles files;
    vxLogSoundWorld menuWorld, gameWorld;

private:
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxSoundSystem> installedSound;
    vxScopedGlobal<vxConsole> installedConsole;
    vxScopedGlobal<vxUsercmdGen> installedUsercmds;
    vxScopedGlobal<vxUserInterfaceManager> installedGuis;
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxScopedGlobal<vxFileSystem> installedFiles;
};

TEST_F(SessionMapStartTest, ANewMapLoadsInOrderBehindTheLoadingGui) {
    StartMap("two_rooms");
    const vxCallLog expected = {
        "sound SetMute 1",
        "menuWorld ClearAllSoundEmitters",
        "game EndMap",
        "decl BeginLevelLoad",
        "render BeginLevelLoad",
        "sound BeginLevelLoad",
        "gui BeginLevelLoad",
        "gui Reload 1",
        "game PlayInOwnSoundWorld guis/map/two_rooms.gui",
        "gui FindGui guis/map/loading.gui 101",
        "world InitFromMap maps/two_rooms",
        "game StoreClientUserInfo 0 00",
        "game StoreClientPersistentDict 0",
        "game StoreServerInfo two_rooms",
        "game StartMap maps/two_rooms.map 00",
        "game SpawnPlayer 0",
        "game PrecacheDictMedia none",
        "render EndLevelLoad",
        "sound EndLevelLoad two_rooms",
        "decl EndLevelLoad",
        "gui EndLevelLoad",
        "world GenerateAllInteractions",
        "sound SetPlayingSoundWorld gameWorld",
        "sound SetMute 0",
    };
    EXPECT_EQ(expected, Calls({"sound", "menuWorld", "gameWorld", "decl", "render BeginLevelLoad",
                               "render EndLevelLoad", "gui", "game", "world"}));
    EXPECT_EQ(10, gameDouble.advances);
    EXPECT_TRUE(sessionLocal.mapSpawned);
    EXPECT_FALSE(sessionLocal.insideMapStart);
    EXPECT_EQ("maps/two_rooms", std::string(sessionLocal.currentMapName.c_str()));
    EXPECT_NE(std::string::npos, testCommon.printed.find("----- Map Initialization -----\nMap: two_rooms\n"));
    EXPECT_NE(std::string::npos, testCommon.printed.find(" msec to load two_rooms\n"));
    // The new map fades in: a wipe without hold.
    EXPECT_FALSE(sessionLocal.wipeHold);
    EXPECT_EQ(sessionLocal.wipeStartTic + 62, sessionLocal.wipeStopTic);
}

// A game frame that asks for "map" or "devmap" moves the session on to that map, its devmap key
// following the word.
TEST_F(SessionMapStartTest, AMapCommandFromTheGameMovesToThatMap) {
    StartMap("two_rooms");
    struct Case {
        const char* command;
        const char* devmap;
    } const cases[] = {{"map next_room", ""}, {"devmap other_room", "1"}, {"map next_room", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        log.clear();
        sessionLocal.mapSpawnData.serverInfo.Set("devmap", "1");
        sessionLocal.RunSessionCommand(c.command);
        const std::string name = strchr(c.command, ' ') + 1;
        EXPECT_EQ(Calls({"game StartMap"}), vxCallLog{"game StartMap maps/" + name + ".map 00"});
        EXPECT_EQ("maps/" + name, std::string(sessionLocal.currentMapName.c_str()));
        EXPECT_EQ(name, std::string(sessionLocal.mapSpawnData.serverInfo.GetString("si_map")));
        EXPECT_EQ(std::string(c.devmap), sessionLocal.mapSpawnData.serverInfo.GetString("devmap"));
        EXPECT_TRUE(sessionLocal.mapSpawned);
    }
}

TEST_F(SessionMapStartTest, TheLoadingBarStepsToTheEndOneScreenPerStep) {
    // The same map again: its expected size is known without a mapDef.
    StartMap("two_rooms");
    log.clear();
    StartMap("two_rooms");
    vxCallLog expected;
    for (int step = 0; step < 20; step++) {
        char value[32];
        snprintf(value, sizeof(value), "%.2f", step * 0.05f);
        expected.push_back(std::string("guis/map/loading.gui StateChanged ") + value);
        expected.push_back("render BeginFrame");
    }
    vxCallLog bar;
    for (const std::string& call : Calls({"guis/map/loading.gui", "render BeginFrame"})) {
        if (call.find("StateChanged") != std::string::npos || call == "render BeginFrame") {
            bar.push_back(call);
        }
    }
    // The one frame of the old screen's wipe comes before the load.
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ("render BeginFrame", bar.front());
    bar.erase(bar.begin());
    EXPECT_EQ(expected, bar);
}

// The wipe's capture queues the old map's view; a wipe of no time once left it queued, and the
// next frame drew it after the unload and the level load had freed its surfaces and materials.
TEST_F(SessionMapStartTest, TheOldScreenIsDrawnBeforeTheMapUnloadsEvenWithoutAWipe) {
    // The tick runs until the unload; after it the loading screen's own frames, which wait for
    // tics, are not this test's.
    class vxTickStoppingGame : public vxLogGame {
    public:
        using vxLogGame::vxLogGame;
        void EndMap() override {
            vxLogGame::EndMap();
            com_ticNumber = 0;
        }
    } stopping(&log);
    vxScopedGlobal<vxGame> installed(game, &stopping);
    StartMap("two_rooms");
    for (const char* seconds : {"0", "-1", "nan"}) {
        SCOPED_TRACE(seconds);
        cvarSystem->SetCVarString("com_wipeSeconds", seconds);
        com_ticNumber = 100;
        log.clear();
        StartMap((std::string("wipe_") + seconds).c_str());  // a new map each time: a level load
        const vxCallLog calls = Calls({"render EndFrame", "game EndMap", "decl BeginLevelLoad"});
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ((vxCallLog{"render EndFrame", "game EndMap", "decl BeginLevelLoad"}),
                  vxCallLog(calls.begin(), calls.begin() + 3));
    }
    cvarSystem->SetCVarString("com_wipeSeconds", "1");
}

// Under fixed tics a tic that asks for a new map starts it without waiting on the asynchronous
// tick; the load's settle frames run on the spawn commands, and the frame runs its own fixed tics,
// on either side of the load, and no more.
TEST_F(SessionMapStartTest, AFrameWhoseTicStartsAMapRunsItsFixedTicsBesideTheSettleFrames) {
    class vxMapAskingGame : public vxLogGame {
    public:
        using vxLogGame::vxLogGame;
        bool ask = true;
        int tics = 0;
        int settleFrames = 0;
        vxGameReturn AdvanceFrame(const vxUsercmd* cmds) override {
            vxGameReturn ret = {};
            if (cmds == sessionLocal.mapSpawnData.spawnUsercmds) {
                EXPECT_TRUE(sessionLocal.insideMapStart);
                settleFrames++;
                return ret;
            }
            tics++;
            if (ask) {
                strcpy(ret.sessionCommand, "map two_rooms.map");
                ask = false;
            }
            return ret;
        }
    };
    sessionLocal.waitForTic = NextTic;
    for (const int fixedTic : {1, 9, 10}) {
        SCOPED_TRACE("fixed tic " + std::to_string(fixedTic));
        vxMapAskingGame asking(&log);
        vxScopedGlobal<vxGame> installed(game, &asking);
        com_fixedTic.SetInteger(fixedTic);
        sessionLocal.currentMapName = "maps/first";
        sessionLocal.mapSpawned = true;
        com_ticNumber = 1000;
        sessionLocal.latchedTic = sessionLocal.lastGameTic = com_ticNumber;
        com_ticNumber += 3;
        sessionLocal.Frame();
        EXPECT_EQ("maps/two_rooms", std::string(sessionLocal.currentMapName.c_str()));
        EXPECT_TRUE(sessionLocal.mapSpawned);
        EXPECT_EQ(1003, com_ticNumber);  // nothing waited for a tic
        EXPECT_EQ(fixedTic, asking.tics);
        EXPECT_EQ(10, asking.settleFrames);
        // The next frame on the new map runs its fixed tics again.
        sessionLocal.Frame();
        EXPECT_EQ(2 * fixedTic, asking.tics);
        EXPECT_EQ(10, asking.settleFrames);
        sessionLocal.UnloadMap();
    }
    com_fixedTic.SetInteger(0);
    sessionLocal.waitForTic = nullptr;
}

TEST_F(SessionMapStartTest, TheSameMapAgainSkipsTheLevelLoadAndExpectsThirtyMegabytes) {
    StartMap("two_rooms");
    log.clear();
    StartMap("two_rooms");
    EXPECT_TRUE(
        Calls({"decl", "render BeginLevelLoad", "render EndLevelLoad", "sound BeginLevelLoad", "sound EndLevelLoad"})
            .empty());
    EXPECT_EQ(31457280, sessionLocal.mapLoadBytes);
}

TEST_F(SessionMapStartTest, AMapTheRenderWorldRefusesIsAnErrorAndNothingStarts) {
    world.loads = false;
    EXPECT_THROW(StartMap("broken"), vxTestError);
    ASSERT_FALSE(testCommon.errors.empty());
    EXPECT_EQ("couldn't load maps/broken", testCommon.errors.back());
    EXPECT_FALSE(sessionLocal.insideMapStart);
    EXPECT_FALSE(sessionLocal.mapSpawned);
    EXPECT_TRUE(Calls({"game StartMap", "game SpawnPlayer"}).empty());
    EXPECT_EQ("sound SetMute 0", Calls({"sound SetMute"}).back());

    // Ten starts leave nothing behind.
    world.loads = true;
    for (int i = 0; i < 10; i++) {
        StartMap(i % 2 ? "two_rooms" : "other");
    }
    EXPECT_TRUE(sessionLocal.mapSpawned);
}

// An error in the map start of a load ends the load past its own closes.
TEST_F(SessionMapStartTest, ALoadThatEndsInAnErrorClosesItsSave) {
    vxFile_Memory written("h");
    vxSaveGameHeader header;
    header.gameVersion = SAVEGAME_GAME_VERSION;
    header.version = SAVEGAME_VERSION;
    header.mapName = "broken";
    ASSERT_TRUE(WriteSaveGameHeader(&written, header));
    written.MakeReadOnly();
    files.save.assign(written.Length(), '\0');
    written.Read(&files.save[0], written.Length());

    world.loads = false;
    EXPECT_THROW(sessionLocal.LoadGame("s"), vxTestError);
    EXPECT_EQ(0, files.open) << "the save is closed";
    EXPECT_EQ(nullptr, sessionLocal.saveGameFile);
    EXPECT_FALSE(sessionLocal.loadingSaveGame);

    world.loads = true;
    StartMap("two_rooms");
    EXPECT_TRUE(Calls({"game InitFromSaveGame"}).empty()) << "the next map starts afresh, not from the save";
    EXPECT_EQ(1u, Calls({"game StartMap"}).size());
}

TEST_F(SessionMapStartTest, UnsafeMapNamesNeverReachTheRenderWorld) {
    // A server names the map a client starts: its name is no terminal control either.
    for (const char* name : {"", "../secret", "a/./b", "a//b", "\x1b[2Jmaps\a"}) {
        SCOPED_TRACE(name);
        log.clear();
        testCommon.Reset();
        EXPECT_THROW(StartMap(name), vxTestError);
        EXPECT_TRUE(Calls({"world"}).empty());
        std::string output = testCommon.printed;
        for (const std::string& error : testCommon.errors) {
            output += error;
        }
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
        EXPECT_EQ(output.find('\a'), std::string::npos) << output;
    }
}

TEST_F(SessionMapStartTest, MapCommandChecksTheMapFileFirst) {
    struct Row {
        const char* line;
        findFile_t found;
        const char* lookedFor;  // null: nothing is looked up
        const char* printed;
    };
    const Row rows[] = {
        {"map", FIND_NONE, nullptr, ""},
        {"map \"\"", FIND_NONE, nullptr, ""},
        {"map nowhere.map", FIND_NONE, "maps/nowhere.map", "Can't find map maps/nowhere.map\n"},
        {"devmap extra", FIND_IN_ADDON, "maps/extra.map", "map maps/extra.map is in an addon pak - reloading\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        log.clear();
        testCommon.Reset();
        files.found.clear();
        if (row.lookedFor) {
            files.found[row.lookedFor] = row.found;
        }
        vxCmdArgs args;
        args.TokenizeString(row.line, false);
        if (std::string(args.Argv(0)) == "devmap") {
            Session_DevMap_f(args);
        } else {
            Session_Map_f(args);
        }
        EXPECT_EQ(row.lookedFor ? vxCallLog{std::string("file FindFile ") + row.lookedFor} : vxCallLog{},
                  Calls({"file"}));
        EXPECT_EQ(row.printed, testCommon.printed);
        EXPECT_TRUE(Calls({"world", "game"}).empty());
    }
}

TEST_F(SessionMapStartTest, MapCommandStartsASinglePlayerDevmapGame) {
    files.found["maps/two_rooms.map"] = FIND_FOUND;
    vxCmdArgs args;
    args.TokenizeString("map two_rooms.map", false);
    Session_Map_f(args);
    EXPECT_EQ((vxCallLog{"file FindFile maps/two_rooms.map"}), Calls({"file"}));
    EXPECT_TRUE(sessionLocal.mapSpawned);
    EXPECT_STREQ("two_rooms", sessionLocal.mapSpawnData.serverInfo.GetString("si_map"));
    EXPECT_STREQ("singleplayer", sessionLocal.mapSpawnData.serverInfo.GetString("si_gameType"));
    EXPECT_STREQ("1", sessionLocal.mapSpawnData.serverInfo.GetString("devmap"));
    EXPECT_FALSE(cvarSystem->GetCVarBool("developer"));
    // No menu is left active after the move to the map.
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
}

// The loading GUI is held for a second only for someone watching it; a journal, a demo, a
// dedicated server and a load with "quit" waiting behind it get its ten frames alone.
TEST_F(SessionMapStartTest, TheLoadingScreenIsHeldOnlyForAViewer) {
    enum Run { WATCHED, JOURNAL, CMD_DEMO, TIME_DEMO, DEDICATED, QUIT_NEXT };
    struct Case {
        Run run;
        const char* name;
        bool held;
    } const cases[] = {
        {WATCHED, "watched", true},      {JOURNAL, "journal", false},     {CMD_DEMO, "command demo", false},
        {TIME_DEMO, "time demo", false}, {DEDICATED, "dedicated", false}, {QUIT_NEXT, "quit next", false},
    };
    vxQuitNextCommands commands;
    vxScopedGlobal<vxCmdSystem> installedCommands(cmdSystem, &commands);
    vxEventQueue queue;
    vxScopedGlobal<vxEventQueue> installedQueue(eventLoop, &queue);
    sessionLocal.loadingClock = LoadingClock;
    sessionLocal.waitForTic = NextTic;
    // The wipe before the load waits for the tick, which is the loading frames' here.
    const std::string wipeSeconds = cvarSystem->GetCVarString("com_wipeSeconds");
    cvarSystem->SetCVarString("com_wipeSeconds", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionLocal.currentMapName = "";
        commands.quitNext = c.run == QUIT_NEXT;
        cvarSystem->SetCVarInteger("com_journal", c.run == JOURNAL ? 1 : 0);
        queue.Init();
        cvarSystem->SetCVarInteger("net_serverDedicated", c.run == DEDICATED ? 1 : 0);
        if (c.run == CMD_DEMO) {
            sessionLocal.cmdDemoFile = new vxFile_Memory("demos/d.cdemo");
        }
        sessionLocal.timeDemoMode = c.run == TIME_DEMO ? TIMEDEMO_RUN : TIMEDEMO_NONE;
        com_ticNumber = 1;
        log.clear();
        const unsigned int start = loadingNow;
        StartMap("two_rooms");
        EXPECT_EQ(c.held, loadingNow - start >= 1000) << loadingNow - start << " ms";
        EXPECT_TRUE(sessionLocal.mapSpawned);
        // Ten frames of the loading GUI at least, whoever watches.
        int redraws = 0;
        for (const std::string& call : log) {
            redraws += call == "guis/map/loading.gui Redraw";
        }
        EXPECT_LE(10, redraws);
        queue.Shutdown();
    }
    cvarSystem->SetCVarInteger("com_journal", 0);
    cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    sessionLocal.timeDemoMode = TIMEDEMO_NONE;
    sessionLocal.loadingClock = nullptr;
    sessionLocal.waitForTic = nullptr;
    cvarSystem->SetCVarString("com_wipeSeconds", wipeSeconds.c_str());
}

TEST_F(SessionMapStartTest, AMapWithItsOwnLoadingGuiUsesIt) {
    guis.files.insert("guis/map/two_rooms.gui");
    sessionLocal.LoadLoadingGui("maps/two_rooms.map");
    EXPECT_EQ((vxCallLog{"game PlayInOwnSoundWorld guis/map/two_rooms.gui", "gui FindGui guis/map/two_rooms.gui 101"}),
              log);
    ASSERT_NE(nullptr, sessionLocal.loadingGui);
    EXPECT_STREQ("0.00", sessionLocal.loadingGui->GetStateString("map_loading"));
}

TEST_F(SessionMapStartTest, PacifierRedrawsTheLoadingScreenOnlyDuringAMapStart) {
    sessionLocal.PacifierUpdate();
    EXPECT_TRUE(log.empty());

    sessionLocal.LoadLoadingGui("two_rooms");
    sessionLocal.insideMapStart = true;
    sessionLocal.mapLoadBytes = 1000;
    sessionLocal.lastPacifierTime = -1000;
    files.readCount = 250;
    log.clear();
    sessionLocal.PacifierUpdate();
    EXPECT_EQ((vxCallLog{"guis/map/loading.gui StateChanged 0.25", "render BeginFrame", "guis/map/loading.gui Redraw",
                         "console Draw 0", "render EndFrame"}),
              log);

    // At most ten redraws a second.
    log.clear();
    sessionLocal.PacifierUpdate();
    EXPECT_TRUE(log.empty());
    sessionLocal.insideMapStart = false;
}

}  // namespace
