// The map-wide services: the cinematic camera with and without a local player, skipping,
// entities removed for a cinematic, the portal and server-info messages, the game type, the
// music entity and the see distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Event.h"
#include "game/player/Player.h"
#include "tests/game/MapTestSupport.h"
#include "tests/game/player/BarePlayer.h"
#include "tests/support/CmdSystemDouble.h"

namespace {

// Keeps command text in order instead of running it, so a disconnect can be checked without one
// taking place. The execution mode is dropped.
class vxAppendedCommands : public vxCmdSystemDouble {
public:
    std::vector<std::string> buffered;
    void BufferCommandText(cmdExecution_t, const char* text) override { buffered.push_back(text); }
};

class GameWorldTest : public MapGameTest {
protected:
    // The map starts in the body, once the command double is installed, so commands buffered
    // during the start land in it too.
    GameWorldTest() : installedCommands(cmdSystem, &commands) { Start(); }
    vxEntity* MapEntity(const char* name) { return game.FindEntityByName(name); }
    vxPlayer* SpawnLocalPlayer() {
        vxDict args;
        args.Set("classname", "player_vornmarine");
        // The player goes into slot 0 and numClients is raised to 1 to match, as this fixture's
        // LocalPlayer asks the real game rather than a pointer set by the test.
        args.Set("spawn_entnum", "0");
        vxPlayer* player = SpawnBarePlayer(args);
        game.numClients = 1;
        return player;
    }

    vxAppendedCommands commands;
    vxScopedGlobal<vxCmdSystem> installedCommands;
};

TEST_F(GameWorldTest, WithoutALocalPlayerACameraStillStartsAndEnds) {
    // A dedicated server has no local player: the camera runs for its clients.
    ASSERT_EQ(game.LocalPlayer(), nullptr);
    vxEntity* camera = MapEntity("lamp");
    game.time = 500;
    game.SetCamera(camera);
    EXPECT_TRUE(game.inCinematic);
    EXPECT_EQ(game.GetCamera(), camera);
    // Skipping is allowed 2000 ms after the start: 500 + 2000 = 2500.
    EXPECT_EQ(game.cinematicSkipTime, 2500);
    EXPECT_EQ(game.cvars["r_znear"], "1");
    game.SetCamera(nullptr);
    EXPECT_FALSE(game.inCinematic);
    // The stop time lies 16 ms ahead of the clock: 500 + 16 = 516. The next camera's skip delay
    // depends on it.
    EXPECT_EQ(game.cinematicStopTime, 516);
    EXPECT_EQ(game.cvars["r_znear"], "3");
}

TEST_F(GameWorldTest, ADeadLocalPlayerStartsNoCamera) {
    vxPlayer* player = SpawnLocalPlayer();
    player->health = 0;
    game.SetCamera(MapEntity("lamp"));
    EXPECT_FALSE(game.inCinematic);
    EXPECT_EQ(game.GetCamera(), nullptr);
    // Health is the one thing changed before the same call is made again, so it alone decides
    // whether the camera starts.
    player->health = 100;
    game.SetCamera(MapEntity("lamp"));
    EXPECT_TRUE(game.inCinematic);
}

TEST_F(GameWorldTest, ACameraSoonAfterTheLastKeepsTheSkipDelay) {
    game.time = 1000;
    game.SetCamera(MapEntity("lamp"));
    EXPECT_EQ(game.cinematicSkipTime, 3000);
    game.time = 1200;
    game.SetCamera(nullptr);
    game.time = 1216;  // within 16 ms of the stop
    game.SetCamera(MapEntity("spot1"));
    // The stop at 1200 set the stop time to 1216, and a camera starting at exactly that time still
    // counts as a continuation. A fresh delay would have given 3216.
    EXPECT_EQ(game.cinematicSkipTime, 3000);
    game.SetCamera(nullptr);
    game.time = 2000;
    game.SetCamera(MapEntity("spot1"));
    // 2000 is well past the last stop time of 1232, so the delay starts anew: 2000 + 2000 = 4000.
    EXPECT_EQ(game.cinematicSkipTime, 4000);
}

TEST_F(GameWorldTest, DisconnectingAndInstantCamerasAreNotSkippedFrameByFrame) {
    vxEntity* camera = MapEntity("lamp");
    camera->spawnArgs.Set("disconnect", "1");
    game.SetCamera(camera);
    // False means there is nothing to skip frame by frame: the disconnect command has been
    // buffered instead. The camera's key is also turned to "0", so it no longer asks for a
    // disconnect.
    EXPECT_FALSE(game.SkipCinematic());
    EXPECT_STREQ(camera->spawnArgs.GetString("disconnect"), "0");
    EXPECT_EQ(commands.buffered, std::vector<std::string>{"disconnect\n"});
    EXPECT_FALSE(game.skipCinematic);

    vxEntity* instant = MapEntity("spot1");
    instant->spawnArgs.Set("instantSkip", "1");
    game.SetCamera(instant);
    EXPECT_FALSE(game.SkipCinematic());
    EXPECT_FALSE(game.skipCinematic);

    // A camera started while skipping with "disconnect" set disconnects at once.
    vxEntity* plain = MapEntity("spot2");
    game.SetCamera(plain);
    // A plain camera does switch skipping on, and the game stays in that state for the next
    // SetCamera.
    ASSERT_TRUE(game.SkipCinematic());
    // The disconnect of the first camera is still in the list; without clearing it, the check
    // below would see two.
    commands.buffered.clear();
    MapEntity("start")->spawnArgs.Set("disconnect", "1");
    game.SetCamera(MapEntity("start"));
    EXPECT_EQ(commands.buffered, std::vector<std::string>{"disconnect\n"});
    EXPECT_FALSE(game.skipCinematic);
}

TEST_F(GameWorldTest, ACinematicRemovesWhatAsksToGoUnlessEnemiesAreIgnored) {
    MapEntity("spot1")->spawnArgs.Set("cinematic_remove", "1");
    vxEntity* camera = MapEntity("lamp");
    camera->spawnArgs.Set("ignore_enemies", "1");
    game.SetCamera(camera);
    // Removal is carried out through the event queue, so the events have to run before a lookup
    // can show it. Here that proves no removal was queued.
    vxEvent::ServiceEvents();
    EXPECT_NE(MapEntity("spot1"), nullptr);
    camera->spawnArgs.Set("ignore_enemies", "0");
    // The same camera is set again without ending the cinematic, and the removal pass still runs.
    // Only spot1 carries the key, so spot2 stays.
    game.SetCamera(camera);
    vxEvent::ServiceEvents();
    EXPECT_EQ(MapEntity("spot1"), nullptr);
    EXPECT_NE(MapEntity("spot2"), nullptr);
}

TEST_F(GameWorldTest, PortalStatesGoToTheWorldAndFromTheServerToItsClients) {
    game.SetPortalState(1, 3);
    EXPECT_EQ(world.GetPortalState(1), 3);
    ASSERT_EQ(game.sent.size(), 1u);
    vxBitMsg msg;
    msg.Init(game.sent[0].data(), static_cast<int>(game.sent[0].size()));
    // The size must be set before reading, as it tells the message how many of the bytes it was
    // given are valid.
    msg.SetSize(static_cast<int>(game.sent[0].size()));
    msg.BeginReading();
    // The layout is a message byte of 19, the portal as a long and the state in 3 bits, and it has
    // to be read in that order.
    EXPECT_EQ(msg.ReadByte(), 19);
    EXPECT_EQ(msg.ReadLong(), 1);
    EXPECT_EQ(msg.ReadBits(3), 3);
    // A network client changes its own world only.
    game.isClient = true;
    game.SetPortalState(1, 0);
    game.isClient = false;
    EXPECT_EQ(world.GetPortalState(1), 0);
    // Still the one message from the server's call, although the client's call did change the
    // world's portal from 3 to 0.
    EXPECT_EQ(game.sent.size(), 1u);
}

TEST_F(GameWorldTest, GameTypesFromTheServerInfo) {
    // Names match in any letter case but only as a whole: "LAST MAN" gives 4, while "Deathmatch2"
    // falls back to 0 like other unknown types.
    struct typeCase_t {
        const char* type;
        int gameType;
    } cases[] = {{"singleplayer", 0}, {"deathmatch", 1}, {"Tourney", 2}, {"team dm", 3},
                 {"Team DM", 3},      {"LAST MAN", 4},   {"", 0},        {"Deathmatch2", 0}};
    for (const typeCase_t& c : cases) {
        vxDict info;
        info.Set("si_gameType", c.type);
        info.Set("si_warmup", "1");
        info.Set("si_fraglimit", "5");
        game.StoreServerInfo(info);
        EXPECT_EQ(game.gameType, c.gameType) << c.type;
    }
    EXPECT_STREQ(game.serverInfo.GetString("si_fraglimit"), "5") << "Last Man keeps a fraglimit it has";
    ASSERT_FALSE(game.sent.empty());
    EXPECT_EQ(game.sent.back()[0], 12) << "the server info goes to the clients";
}

TEST_F(GameWorldTest, LastManForcesWarmupAndAFraglimitOfOne) {
    // Clears earlier warnings, so the count of two below belongs to this call alone.
    testCommon.Reset();
    vxDict info;
    info.Set("si_gameType", "Last Man");
    // A limit of 0 counts as none and becomes 1. Warmup is left out altogether, so each of the two
    // settings brings its own warning, warmup first.
    info.Set("si_fraglimit", "0");
    game.StoreServerInfo(info);
    EXPECT_EQ(game.gameType, 4);
    EXPECT_STREQ(game.serverInfo.GetString("si_warmup"), "1");
    EXPECT_STREQ(game.serverInfo.GetString("si_fraglimit"), "1");
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_NE(testCommon.warnings[0].find("Last Man Standing - forcing warmup on"), std::string::npos);
    EXPECT_NE(testCommon.warnings[1].find("Last Man Standing - setting fraglimit 1"), std::string::npos);
}

TEST_F(GameWorldTest, MusicAndSeeDistances) {
    game.StopMusic();
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "There's no music to stop!");
    game.SetMusicEntity(MapEntity("lamp"));
    EXPECT_EQ(game.musicEntity.GetEntity(), MapEntity("lamp"));
    game.StopMusic();
    // The count has not moved, so stopping with a music entity set gives no warning.
    EXPECT_EQ(game.warnings.size(), 1u);
    game.SetMusicEntity(nullptr);
    EXPECT_EQ(game.musicEntity.GetSpawnId(), 0);

    // The distance is raised to at least 5 and then 80 is added: 4.9 becomes 5 and gives 85, 5
    // gives 85 and 20 gives 100.
    const float distances[][2] = {{4.9f, 85.0f}, {5.0f, 85.0f}, {20.0f, 100.0f}};
    for (const auto& d : distances) {
        game.UpdateSeeDistances(d[0]);
        EXPECT_FLOAT_EQ(game.seeDistance, d[1]) << d[0];
    }
    // One warning is left from StopMusic above; 4.9 adds the second.
    EXPECT_EQ(game.warnings.size(), 2u) << "only the distance below 5 warns";
}

TEST_F(GameWorldTest, WithoutLocationEntitiesEveryAreaHasNone) {
    ASSERT_NE(game.locationEntities, nullptr);
    // The first point lies in the west room and the second outside both rooms; either way the
    // answer is null, though the table itself exists.
    EXPECT_EQ(game.LocationForPoint(vxVec3(-100, 0, 10)), nullptr);
    EXPECT_EQ(game.LocationForPoint(vxVec3(9999, 0, 10)), nullptr);
}

}  // namespace
