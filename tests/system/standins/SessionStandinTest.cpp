// The session stand-in's "map" command against a recording render system and world: the level
// load brackets the world's load (its lights are the game's entities), interactions come after, the view stands at
// the player start's eyes, and bad names or files are reported without a world left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/files/FileSystem.h"
#include "system/standins/SessionStandin.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GameDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/ui/RecordingRenderSystem.h"

namespace {

class vxTextFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    // Returns the length and, if asked, a copy that the caller gives back through FreeFile. The
    // outputs are set before the lookup, so a missing name gives -1 with a null buffer and a
    // timestamp of -1, not stale values. Either pointer may be null, for example to ask only for
    // the size.
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        if (timestamp) {
            *timestamp = -1;
        }
        auto it = files.find(name);
        if (it == files.end()) {
            return -1;
        }
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            // One byte more than the size holds the closing zero, which the returned length leaves
            // out: for "ab" 3 bytes are allocated and 2 is returned.
            char* copy = new char[it->second.size() + 1];
            memcpy(copy, it->second.c_str(), it->second.size() + 1);
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    // Has to be delete[] to match the new[] in ReadFile; a null buffer does nothing.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

class vxRecordingWorld : public vxRenderWorldDouble {
public:
    // Belongs to the render system, whose constructor sets it. It must be set before a recording
    // method runs, as none of them checks for null.
    std::vector<std::string>* calls = nullptr;
    std::vector<renderLight_t> lights;
    std::vector<renderView_t> views;
    // When false, InitFromMap still records its call and then reports failure.
    bool loads = true;
    bool InitFromMap(const char* name) override {
        calls->push_back(std::string("InitFromMap ") + name);
        return loads;
    }
    // The handle is the index of the stored copy, so the first light gets 0.
    int AddLightDef(const renderLight_t* light) override {
        calls->push_back("AddLightDef");
        lights.push_back(*light);
        return static_cast<int>(lights.size()) - 1;
    }
    void GenerateAllInteractions() override { calls->push_back("GenerateAllInteractions"); }
    // Views go into their own list, so drawing does not disturb the expected order in calls.
    void RenderScene(const renderView_t* view) override { views.push_back(*view); }
};

class vxLevelRenderSystem : public vxRecordingRenderSystem {
public:
    std::vector<std::string> calls;
    vxRecordingWorld world;
    // Allocations minus frees: 1 while a map is loaded, 0 once its world has been given back.
    int liveWorlds = 0;
    vxLevelRenderSystem() { world.calls = &calls; }
    // Hands out the same member object each time, so a second map gets the same address as the
    // first; only the calls and liveWorlds tell the loads apart.
    vxRenderWorld* AllocRenderWorld() override {
        calls.push_back("AllocRenderWorld");
        liveWorlds++;
        return &world;
    }
    // The world is a member and must not be deleted here; freeing it only lowers the count.
    void FreeRenderWorld(vxRenderWorld* w) override {
        EXPECT_EQ(w, &world);
        calls.push_back("FreeRenderWorld");
        liveWorlds--;
    }
    void BeginLevelLoad() override { calls.push_back("BeginLevelLoad"); }
    void EndLevelLoad() override { calls.push_back("EndLevelLoad"); }
};

// Records the game's map calls: the start with its name and world, the player spawn, each frame
// with the first client's user command, and the end.
class vxRecordingGame : public vxGameDouble {
public:
    std::vector<std::string> calls;
    vxRenderWorld* startedWorld = nullptr;
    bool failStart = false;
    // The name gets the suffix " mp" if either network flag is set, so a plain "StartMap maps/box"
    // also proves that both were false.
    void StartMap(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld*, bool isServer, bool isClient,
                  int) override {
        calls.push_back(std::string("StartMap ") + mapName + (isServer || isClient ? " mp" : ""));
        startedWorld = renderWorld;
        // Comes after the recording, so a failed start still leaves its call and its world to
        // check.
        if (failStart) {
            common->Error("Couldn't load %s", mapName);
        }
    }
    void SpawnPlayer(int clientNum) override { calls.push_back("SpawnPlayer " + std::to_string(clientNum)); }
    vxGameReturn AdvanceFrame(const vxUsercmd*) override {
        calls.push_back("AdvanceFrame");
        return vxGameReturn{};
    }
    void EndMap() override { calls.push_back("EndMap"); }
    bool DrawClientView(int clientNum) override {
        calls.push_back("DrawClientView " + std::to_string(clientNum));
        return true;
    }
};

// Swallows what it is given and says it is inactive and handles no event; drawing leaves the one
// trace, a count.
class vxQuietConsole : public vxConsole {
public:
    int draws = 0;
    void Init() override {}
    void Shutdown() override {}
    void LoadGraphics() override {}
    bool ProcessEvent(const sysEvent_t*, bool) override { return false; }
    bool Active() override { return false; }
    void ClearNotifyLines() override {}
    void Close() override {}
    void Draw(bool) override { draws++; }
    void Print(const char*) override {}
    void SaveHistory() override {}
    void LoadHistory() override {}
};

// One player start and two lights. The start's origin and angle give the numbers the view test
// expects, and the lights are there to show that the session adds none itself.
const char* const boxMap =
    "Version 2\n"
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"1 2 3\"\n\"light_radius\" \"100 200 300\"\n"
    "\"_color\" \"0.5 0.25 1\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"10 20 0\"\n\"angle\" \"90\"\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"-5 0 40\"\n}\n";

class SessionStandinTest : public testing::Test {
protected:
    // The member doubles are already installed when this runs, so Init sees them. A good map needs
    // both files: the ".proc" for the world and the ".map" for its entities.
    void SetUp() override {
        files.files["maps/box.proc"] = "mapProcFile003\n";
        files.files["maps/box.map"] = boxMap;
        testCommon.Reset();
        sessionStandin.Init();
    }
    // Shutdown belongs here and not in a destructor, because the doubles are still installed and
    // can record the world being freed.
    void TearDown() override {
        sessionStandin.Shutdown();
        EXPECT_EQ(render.liveWorlds, 0);
    }
    // EXEC_NOW runs the command before returning, so an error thrown by it reaches the calling
    // test.
    void Run(const char* text) { cmdSystem->BufferCommandText(EXEC_NOW, text); }

    // The order of these members matters. They are destroyed in reverse, so each double outlives
    // the scoped global that refers to it.
    vxTextFiles files;
    vxLevelRenderSystem render;
    vxQuietConsole quiet;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxRenderSystem> installRender{renderSystem, &render};
    vxScopedGlobal<vxConsole> installConsole{console, &quiet};
    vxRecordingGame recordingGame;
    vxScopedGlobal<vxGame> installGame{game, &recordingGame};
};

TEST_F(SessionStandinTest, MapLoadsTheWorldInsideTheLevelLoadAndTheGameDrawsThePlayersView) {
    ASSERT_EQ(session, &sessionStandin);
    Run("map box");
    // The message is evaluated only when the check fails, and then the list has an element 0.
    ASSERT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    // The lights are the game's light entities: the session adds none of its own.
    const std::vector<std::string> expected = {"BeginLevelLoad", "AllocRenderWorld", "InitFromMap maps/box",
                                               "EndLevelLoad", "GenerateAllInteractions"};
    EXPECT_EQ(render.calls, expected);
    EXPECT_TRUE(render.world.lights.empty());
    EXPECT_STREQ(session->GetCurrentMapName(), "box");

    // Every screen update has the game draw its local player's view, then the console over it.
    recordingGame.calls.clear();
    session->UpdateScreen(false);
    session->UpdateScreen(false);
    EXPECT_EQ(recordingGame.calls, std::vector<std::string>({"DrawClientView 0", "DrawClientView 0"}));
    EXPECT_TRUE(render.world.views.empty()) << "the stand-in draws no view of its own";
    EXPECT_EQ(quiet.draws, 2);
    // The map's view from the start's eyes stays at hand for tools and tests.
    const renderView_t& view = sessionStandin.view;
    // The start stands at 10 20 0 and the eyes are 68 units above it: 0 + 68 = 68.
    EXPECT_EQ(view.viewOrigin, vxVec3(10, 20, 68));
    EXPECT_NEAR(view.viewAxis[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(view.viewAxis[0].y, 1.0f, 1e-6f);  // "angle" 90 looks along +y
    EXPECT_NEAR(view.viewAxis[2].z, 1.0f, 1e-6f);
    EXPECT_EQ(view.width, 640);
    EXPECT_EQ(view.height, 480);
    EXPECT_FLOAT_EQ(view.fov_x, 90.0f);
    // From the width: 2 * atan(tan(45) * 480 / 640) = 2 * atan(0.75), about 73.74 degrees.
    EXPECT_NEAR(view.fov_y, 73.7398f, 1e-3f) << "90 degrees across a 4:3 window";

    // A second map replaces the first: its world is freed before the new load begins.
    render.calls.clear();
    Run("map box");
    // Asserted, not just expected, because the next lines index the first two calls.
    ASSERT_GE(render.calls.size(), 2u);
    EXPECT_EQ(render.calls[0], "FreeRenderWorld");
    EXPECT_EQ(render.calls[1], "BeginLevelLoad");
}

TEST_F(SessionStandinTest, TheMapRunsThroughTheGameOneFrameATic) {
    // Frames are counted from the tic in which the map starts: with 100 here, tic 103 gives 3
    // frames in one call and tic 104 one more.
    com_ticNumber = 100;
    Run("map box");
    const std::vector<std::string> started = {"StartMap maps/box", "SpawnPlayer 0"};
    EXPECT_EQ(recordingGame.calls, started);
    EXPECT_EQ(recordingGame.startedWorld, sessionStandin.world);
    EXPECT_EQ(session->rw, sessionStandin.world);

    // No frame for the tic the map started in; one for each tic after it.
    sessionStandin.RunGameTics();
    EXPECT_EQ(sessionStandin.gameTics, 0);
    com_ticNumber = 103;
    sessionStandin.RunGameTics();
    EXPECT_EQ(sessionStandin.gameTics, 3);
    com_ticNumber = 104;
    sessionStandin.RunGameTics();
    EXPECT_EQ(sessionStandin.gameTics, 4);
    // The two calls of the start plus four AdvanceFrame calls.
    EXPECT_EQ(recordingGame.calls.size(), 6u);

    // The next map ends the game's map before the world goes; quitting ends it too.
    recordingGame.calls.clear();
    Run("map box");
    const std::vector<std::string> replaced = {"EndMap", "StartMap maps/box", "SpawnPlayer 0"};
    EXPECT_EQ(recordingGame.calls, replaced);
    recordingGame.calls.clear();
    sessionStandin.UnloadMap();
    EXPECT_EQ(recordingGame.calls, std::vector<std::string>{"EndMap"});
    sessionStandin.RunGameTics();
    EXPECT_EQ(recordingGame.calls.size(), 1u) << "no frames without a map";
    // The tic number is global and outlives the fixture, so it is set to 0 for the tests that
    // follow.
    com_ticNumber = 0;
}

TEST_F(SessionStandinTest, AGameErrorAtTheStartStillEndsTheMapBeforeTheWorldGoes) {
    recordingGame.failStart = true;
    EXPECT_THROW(Run("map box"), vxTestError);
    // The error leaves StartMap before SpawnPlayer is reached. The world stays allocated until
    // Stop, which then has to end the map as well as free the world.
    EXPECT_EQ(recordingGame.calls, std::vector<std::string>{"StartMap maps/box"});
    render.calls.clear();
    sessionStandin.Stop();
    const std::vector<std::string> ended = {"StartMap maps/box", "EndMap"};
    EXPECT_EQ(recordingGame.calls, ended);
    EXPECT_EQ(render.calls, std::vector<std::string>{"FreeRenderWorld"});
}

TEST_F(SessionStandinTest, BadNamesAndFilesAreReportedAndLeaveNoWorld) {
    // Each of these maps fails at a different step: nostart parses but has no player start,
    // noentities has no ".map", and the last entity of broken is never closed.
    files.files["maps/nostart.proc"] = "mapProcFile003\n";
    files.files["maps/nostart.map"] = "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n";
    files.files["maps/noentities.proc"] = "mapProcFile003\n";
    files.files["maps/broken.proc"] = "mapProcFile003\n";
    files.files["maps/broken.map"] = "Version 2\n{\n\"classname\" \"info_player_start\"\n";
    struct badCase_t {
        const char* command;
        const char* warning;  // a part of the one warning
    } cases[] = {
        {"map ../etc/passwd", "is not a map name"},
        {"map \"\"", "is not a map name"},
        {"map sub/./box", "is not a map name"},
        {"map /box", "is not a map name"},
        {"map sub//box", "is not a map name"},
        {"map sub\\box", "is not a map name"},
        {"map sub/box", "maps/sub/box.proc not found"},
        {"map missing", "maps/missing.proc not found"},
        {"map noentities", "maps/noentities.map"},
        {"map nostart", "has no info_player_start"},
        {"map broken", "maps/broken.map"},
    };
    for (const badCase_t& c : cases) {
        testCommon.Reset();
        render.calls.clear();
        // Some cases may end in a thrown error instead of a warning. Adding its text to the list
        // lets the same checks cover both, and still demands exactly one report.
        try {
            Run(c.command);
        } catch (const vxTestError& e) {
            testCommon.warnings.push_back(e.what());
        }
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.command << "\n" << testCommon.printed;
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos)
            << c.command << ": " << testCommon.warnings[0];
        // Not even BeginLevelLoad was called, so the files have to be checked before the level
        // load starts.
        EXPECT_TRUE(render.calls.empty()) << c.command << " began a load";
        EXPECT_EQ(sessionStandin.world, nullptr) << c.command;
    }

    // A world that fails to load is freed again and nothing is shown.
    render.world.loads = false;
    testCommon.Reset();
    render.calls.clear();
    Run("map box");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("could not be loaded"), std::string::npos) << testCommon.warnings[0];
    EXPECT_EQ(render.liveWorlds, 0);
    EXPECT_EQ(sessionStandin.world, nullptr);
    // The name must be an empty string, not null: EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(session->GetCurrentMapName(), "");
    session->UpdateScreen(false);
    EXPECT_TRUE(render.world.views.empty());
}

}  // namespace
