// The map life cycle on the two-room fixture: start, the population and its counts, the same
// map again, the end, the restart in place, the deathmatch spots, bad map sources and the two
// server commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/entities/WorldSpawn.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "tests/game/MapTestSupport.h"
#include "tests/game/player/BarePlayer.h"
#include "tests/game/player/PlayerTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

// Records what the game registers and queues instead of running it, so a test can call a command's
// handler itself and compare the queued text exactly. Names and handlers are parallel vectors:
// entry i of one belongs to entry i of the other.
class vxBufferedCommands : public vxCmdSystemDouble {
public:
    std::vector<std::string> buffered;
    std::vector<cmdHandlerFn> handlers;
    std::vector<std::string> names;
    // Both pushes must stay together, since Handler() pairs the two vectors by index. The flags,
    // description and completion function are dropped.
    void AddCommand(const char* name, cmdHandlerFn handler, int, const char*, argCompletionFn) override {
        names.push_back(name);
        handlers.push_back(handler);
    }
    void BufferCommandText(cmdExecution_t, const char* text) override { buffered.push_back(text); }
    // A linear search in which the first registration of a name wins. An unknown name gives
    // nullptr, so callers assert on the result before calling through it.
    cmdHandlerFn Handler(const std::string& name) const {
        for (size_t i = 0; i < names.size(); i++) {
            if (names[i] == name) {
                return handlers[i];
            }
        }
        return nullptr;
    }
};

class GameMapTest : public MapGameTest {
protected:
    // A server's map start preloads the match's skins: they are found among none.
    vxDeclManagerDouble decls;
    // Declared after the double it points to: members are destroyed in reverse order, so the
    // installation ends while the double still exists. The GUI pair below relies on the same
    // order.
    vxScopedGlobal<vxDeclManager> installedDecls{declManager, &decls};

    // A server's map start loads the match's GUIs: recording ones, so the start neither warns of
    // missing files nor keeps the real manager's GUIs.
    playertest::vxGuiManagerDouble guis;
    vxScopedGlobal<vxUserInterfaceManager> installedGuis{userInterfaceManager, &guis};

    // The printed lines from the first that starts with the text on.
    std::string PrintedFrom(const char* text) const {
        const size_t at = game.printed.find(text);
        // Text that was not printed gives an empty string, which the caller has to check. Passing
        // npos on to substr would throw.
        return at == std::string::npos ? "" : game.printed.substr(at);
    }
    // Collects the spawn ids in slot order, leaving out the client slots and skipping empty ones.
    // Two results are equal only if the same ids come in the same order, but a gap between slots
    // does not show.
    std::vector<int> SpawnIdsOfMapEntities() const {
        std::vector<int> ids;
        for (int i = MAX_CLIENTS; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                ids.push_back(game.spawnIds[i]);
            }
        }
        return ids;
    }
};

TEST_F(GameMapTest, StartPopulatesTheMapInOrderAndRuns) {
    // The fixture's crate is filtered out at skill 3, so the full count of 6 spawned and 0
    // inhibited needs a lower skill.
    g_skill.SetInteger(1);
    Start();
    EXPECT_EQ(game.GameState(), GAME_STATE_RUNNING);
    EXPECT_EQ(gameRenderWorld, &world);
    EXPECT_STREQ(game.GetMapName(), "maps/two_rooms");
    ASSERT_NE(game.entities[ENTITYNUM_WORLD], nullptr);
    EXPECT_TRUE(game.entities[ENTITYNUM_WORLD]->IsOfClass(vxWorldspawn::Type));
    EXPECT_EQ(game.world, game.entities[ENTITYNUM_WORLD]);
    EXPECT_EQ(game.spawnIds[ENTITYNUM_WORLD], 1) << "the world spawns first";
    // The client slots stay free; the map's entities follow them in file order.
    EXPECT_EQ(game.entities[0], nullptr);
    ASSERT_NE(game.entities[MAX_CLIENTS], nullptr);
    EXPECT_STREQ(game.entities[MAX_CLIENTS]->Name(), "start");
    // Only six entities exist, yet this is at least MAX_CLIENTS: numEntities is not a count of
    // live entities, as the free client slots are covered by it too.
    EXPECT_GE(game.numEntities, MAX_CLIENTS);
    EXPECT_EQ(Spawned(), 6);
    EXPECT_EQ(game.mapSpawnCount, game.spawnCount + 31);
    // The streamed message is evaluated only when the check fails, so warnings[0] is read only
    // when there is a warning.
    EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];

    const std::string printed = PrintedFrom("----- Game Map Init -----\n");
    ASSERT_FALSE(printed.empty()) << game.printed;
    const char* const inOrder[] = {"areas visible on average", "Spawning entities\n",
                                   "...6 entities spawned, 0 inhibited\n\n", "==== Processing events ====\n"};
    // Each search starts where the previous text was found, so a line printed too early counts as
    // missing. A missing line leaves the position alone, and the lines after it are still checked
    // from the last hit.
    size_t at = 0;
    for (const char* line : inOrder) {
        const size_t found = printed.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << printed;
        at = found == std::string::npos ? at : found;
    }
    // The seed and time start over with every map.
    EXPECT_EQ(game.time, 0);
    EXPECT_EQ(game.vacuumAreaNum, -1);
    // g_gravity holds a magnitude. The vector points down, hence the minus sign on z.
    EXPECT_EQ(game.gravity, vxVec3(0, 0, -g_gravity.GetFloat()));
}

TEST_F(GameMapTest, SkillAndModeFiltersCountInhibitedEntities) {
    g_skill.SetInteger(7);
    Start();
    // The clamped value is written back to the variable itself: 7 becomes 3 there, not just inside
    // the filter.
    EXPECT_EQ(g_skill.GetInteger(), 3) << "clamped to 0..3";
    // The inhibited entity leaves the spawned count: 5 + 1 accounts for the same six entities that
    // all spawn at skill 1.
    EXPECT_NE(game.printed.find("...5 entities spawned, 1 inhibited\n"), std::string::npos) << game.printed;
    EXPECT_EQ(game.FindEntityByName("crate"), nullptr);
    // The variable is not part of the fixture, so the 3 left by the clamp is replaced here. The
    // checks above do not return on failure, so this line is reached even when one of them fails.
    g_skill.SetInteger(1);
}

TEST_F(GameMapTest, TheSameMapKeepsItsSourceUnlessTheFileChanged) {
    Start();
    const vxMapFile* first = game.mapFile;
    // The pointer alone could match by chance if a new source were allocated at the old address.
    // The read count shows that the file was not opened again.
    const int reads = files.reads;
    game.EndMap();
    EXPECT_EQ(game.mapFile, first) << "the source outlives the end";
    Start();
    EXPECT_EQ(game.mapFile, first);
    EXPECT_EQ(files.reads, reads);
    files.fileTime = 2;
    Start();
    EXPECT_NE(files.reads, reads) << "a newer file is parsed again";
    EXPECT_EQ(Spawned(), 6);
}

TEST_F(GameMapTest, StartingWhileAMapRunsEndsItFirst) {
    Start();
    // Without this the search for the init heading would find the one from the first start, which
    // stands before any shutdown.
    game.printed.clear();
    Start();
    const size_t end = game.printed.find("----- Game Map Shutdown -----\n");
    const size_t init = game.printed.find("----- Game Map Init -----\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end, init);
    EXPECT_EQ(Spawned(), 6) << "the first map's entities are gone";
}

TEST_F(GameMapTest, EndFreesEveryEntityAndForgetsTheWorlds) {
    Start();
    game.EndMap();
    EXPECT_EQ(game.GameState(), GAME_STATE_NO_MAP);
    EXPECT_EQ(Spawned(), 0);
    // An empty slot is a null entity together with spawn id -1. ASSERT stops at the first bad slot
    // instead of reporting every one after it.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        ASSERT_EQ(game.entities[i], nullptr) << i;
        ASSERT_EQ(game.spawnIds[i], -1) << i;
    }
    EXPECT_EQ(gameRenderWorld, nullptr);
    EXPECT_EQ(gameSoundWorld, nullptr);
    EXPECT_STREQ(game.GetMapName(), "");
    EXPECT_EQ(game.FindEntityByName("start"), nullptr);
    EXPECT_EQ(game.locationEntities, nullptr);
    EXPECT_NE(game.printed.find("----- Game Map Shutdown -----\n"), std::string::npos);
    // Ending no map (the game's shutdown after the session's) says nothing.
    game.printed.clear();
    game.EndMap();
    EXPECT_EQ(game.printed.find("Game Map Shutdown"), std::string::npos);
}

TEST_F(GameMapTest, TenCyclesLeaveNothingBehind) {
    for (int cycle = 0; cycle < 10; cycle++) {
        Start();
        ASSERT_EQ(Spawned(), 6) << cycle;
        game.EndMap();
        ASSERT_EQ(Spawned(), 0) << cycle;
        // Events still queued for deleted entities would show up here, even when all the entity
        // slots are empty.
        ASSERT_EQ(game.eventQueue.TotalCount(), 0) << cycle;
    }
    EXPECT_EQ(vxThread::NumThreads(), 0);
}

TEST_F(GameMapTest, BadSourcesAreGameErrorsAndLeaveNoEntities) {
    struct badMap_t {
        const char* name;
        const char* error;
    } cases[] = {
        {"maps/missing", "Couldn't load maps/missing"},
        {"maps/no_entities", "...no entities"},
        {"maps/no_world", "Problem spawning world entity"},
    };
    for (const badMap_t& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Start(c.name); }), c.error) << c.name;
        // A failed start is still followed by EndMap, which clears whatever was set up before the
        // error and lets the next case begin without a map.
        game.EndMap();
        EXPECT_EQ(Spawned(), 0) << c.name;
        EXPECT_EQ(game.entities[ENTITYNUM_WORLD], nullptr) << c.name;
    }
    // A parse error is the engine's own error naming the file; no source stays behind.
    EXPECT_NE(ErrorOf([&] { Start("maps/truncated"); }), "");
    // Checked before EndMap: the failed parse itself leaves no source, whereas a source that
    // parsed well is kept even after the map's end.
    EXPECT_EQ(game.mapFile, nullptr);
    game.EndMap();
    EXPECT_EQ(ErrorOf([&] { Start("maps/missing"); }), "Couldn't load maps/missing");
    EXPECT_EQ(game.mapFile, nullptr);
}

TEST_F(GameMapTest, OtherBadEntitiesWarnAndCountAsSpawned) {
    files.texts["maps/odd.map"] =
        "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"nothing_known\"\n}\n{\n\"origin\" \"0 0 "
        "0\"\n}\n";
    Start("maps/odd");
    EXPECT_EQ(game.GameState(), GAME_STATE_RUNNING);
    // One warning for the unknown class and one for the entity without a classname. Both still
    // count as spawned, so the line says 3 while only the world exists.
    EXPECT_EQ(game.warnings.size(), 2u);
    EXPECT_NE(game.printed.find("...3 entities spawned, 0 inhibited\n"), std::string::npos) << game.printed;
    EXPECT_EQ(Spawned(), 1);
}

// What stands in a client slot survives the restart (a player's own restart has its test with
// the player's definitions).
TEST_F(GameMapTest, RestartGivesTheMapsEntitiesTheirSpawnIdsAgainAndKeepsTheClientSlots) {
    Start();
    Define("client_stand_in", "vxSpawnTestEntity");
    vxDict playerArgs;
    playerArgs.Set("classname", "client_stand_in");
    playerArgs.Set("spawn_entnum", "0");
    playerArgs.Set("name", "player1");
    vxEntity* player = nullptr;
    ASSERT_TRUE(game.vxGameLocal::SpawnEntityFromDict(playerArgs, &player, true));
    const int playerId = game.spawnIds[0];
    const std::vector<int> before = SpawnIdsOfMapEntities();
    const int spawnCount = game.spawnCount;

    game.RestartCurrentMap();
    EXPECT_EQ(game.GameState(), GAME_STATE_RUNNING);
    EXPECT_EQ(SpawnIdsOfMapEntities(), before);
    EXPECT_EQ(game.entities[0], player);
    EXPECT_EQ(game.spawnIds[0], playerId);
    EXPECT_EQ(game.FindEntityByName("player1"), player) << "the survivors' names are entered again";
    EXPECT_EQ(game.spawnCount, spawnCount) << "the count goes on from where the map had it";
    EXPECT_NE(game.printed.find("----- Game Map Restart -----\n"), std::string::npos);
}

TEST_F(GameMapTest, DeathmatchSpotsWithOneInitialSpotOnAServer) {
    Start("maps/two_rooms", true);
    ASSERT_EQ(game.spawnSpots.Num(), 2);
    // Only the spot marked initial enters this list, while spawnSpots holds both. The asserted
    // sizes also guard the index used below.
    ASSERT_EQ(game.initialSpots.Num(), 1);
    EXPECT_STREQ(game.initialSpots[0]->Name(), "spot2");
    EXPECT_NE(game.printed.find("2 spawns (1 initials)\n"), std::string::npos);
    EXPECT_EQ(game.currentInitialSpot, 0);
}

TEST_F(GameMapTest, WithoutInitialSpotsEverySpotIsUsedInShuffledOrder) {
    files.texts["maps/spots.map"] =
        "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"INFO_PLAYER_DEATHMATCH\"\n\"name\" \"a\"\n}\n"
        "{\n\"classname\" \"info_player_deathmatch\"\n\"name\" \"b\"\n}\n"
        "{\n\"classname\" \"info_player_deathmatch\"\n\"name\" \"c\"\n}\n";
    game.defs["INFO_PLAYER_DEATHMATCH"].Set("spawnclass", "vxSpawnTestEntity");
    testCommon.Reset();
    Start("maps/spots", true);
    // Spot "a" spells its class name in capitals, so three spots here also show that the class is
    // matched without regard to case.
    ASSERT_EQ(game.initialSpots.Num(), 3);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("no info_player_deathmatch entities marked initial in map"),
              std::string::npos);
    // The same draws as the shuffle takes: for each position a swap with draw % count.
    vxRandom random;
    // The expected order depends on drawing the same sequence as the map start, so the seed must
    // be the one the game starts a map with.
    random.SetSeed(0);
    std::vector<std::string> order = {"a", "b", "c"};
    for (int i = 0; i < 3; i++) {
        // The partner is picked from all three positions, not just the remaining ones. For
        // example, a draw of 5 at i = 0 gives 5 % 3 = 2 and turns a, b, c into c, b, a. A draw
        // that picks i itself changes nothing.
        std::swap(order[i], order[random.RandomInt() % 3]);
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(game.initialSpots[i]->Name(), order[i].c_str()) << i;
    }
}

TEST_F(GameMapTest, NoDeathmatchSpotIsAWarningAndSinglePlayerLooksForNone) {
    testCommon.Reset();
    files.texts["maps/bare.map"] = "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n";
    Start("maps/bare", true);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("no info_player_deathmatch in map"), std::string::npos);
    game.EndMap();
    testCommon.Reset();
    // This map does have deathmatch spots, as the server start on it finds two, so an empty list
    // means that single player did not look.
    Start("maps/two_rooms", false);
    EXPECT_EQ(game.spawnSpots.Num(), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST(SpawnSpotOrderTest, TheLargerDistanceSortsFirst) {
    vxSpawnSpot spots[3] = {{nullptr, 5}, {nullptr, 9}, {nullptr, 1}};
    // qsort orders ascending by the comparator, so the comparator has to report the larger
    // distance as the smaller element: 5, 9, 1 becomes 9, 5, 1. Equal distances must compare as 0.
    qsort(spots, 3, sizeof(spots[0]), CompareSpawnSpotDistance);
    EXPECT_EQ(spots[0].dist, 9);
    EXPECT_EQ(spots[1].dist, 5);
    EXPECT_EQ(spots[2].dist, 1);
    EXPECT_EQ(CompareSpawnSpotDistance(&spots[0], &spots[0]), 0);
}

TEST_F(GameMapTest, ServerCommandsOutsideAServerExplainAndQueueTheServerStart) {
    vxBufferedCommands commands;
    vxScopedGlobal<vxCmdSystem> installedCommands(cmdSystem, &commands);
    // Has to follow the installation above, because the commands are registered with whatever
    // cmdSystem points to at that moment.
    vxGameLocal::RegisterMapCommands();
    ASSERT_NE(commands.Handler("serverMapRestart"), nullptr);
    ASSERT_NE(commands.Handler("serverNextMap"), nullptr);
    Start();
    game.printed.clear();
    commands.Handler("serverMapRestart")(vxCmdArgs());
    EXPECT_EQ(game.printed, "server is not running - use spawnServer\n");
    EXPECT_EQ(commands.buffered, std::vector<std::string>{"spawnServer\n"});
    game.printed.clear();
    commands.Handler("serverNextMap")(vxCmdArgs());
    EXPECT_EQ(game.printed, "server is not running\n");
}

TEST_F(GameMapTest, AServerRestartInPlaceSendsTheServerInfoFirst) {
    vxBufferedCommands commands;
    vxScopedGlobal<vxCmdSystem> installedCommands(cmdSystem, &commands);
    Start("maps/two_rooms", true);
    game.serverInfo.Set("si_map", "maps/two_rooms");
    // The engine's server-info variables are copied into the info the game already holds.
    const vxDict* vars = cvarSystem->MoveCVarsToDict(CVF_SERVERINFO);
    // The restart stays in place only if the game already holds every server-info key. The loop
    // tests vars first, so a null dictionary copies nothing.
    for (int i = 0; vars && i < vars->GetNumKeyVals(); i++) {
        game.serverInfo.Set(vars->GetKeyVal(i)->GetKey().c_str(), vars->GetKeyVal(i)->GetValue().c_str());
    }
    game.RestartMap();
    ASSERT_EQ(game.sent.size(), 1u);
    EXPECT_EQ(game.sent[0][0], 11) << "the restart message";
    // Only the lowest bit of the second byte is compared; the other bits are left out of the
    // check.
    EXPECT_EQ(game.sent[0][1] & 1, 1) << "followed by one set bit";
    EXPECT_EQ(commands.buffered, std::vector<std::string>{"rescanSI"});
    EXPECT_NE(game.printed.find("----- Game Map Restart -----\n"), std::string::npos);

    // A server-info key the game does not hold yet needs the next map instead.
    game.serverInfo.Clear();
    commands.buffered.clear();
    game.sent.clear();
    game.RestartMap();
    // With no server-info variables there is no key the game could lack, so the switch to the next
    // map is expected only when at least one exists. In that case no restart message is sent, and
    // the rescan is queued ahead of the map change.
    if (vars && vars->GetNumKeyVals() > 0) {
        EXPECT_TRUE(game.sent.empty());
        const std::vector<std::string> expected = {"rescanSI", "nextMap\n"};
        EXPECT_EQ(commands.buffered, expected);
    }
}

}  // namespace
