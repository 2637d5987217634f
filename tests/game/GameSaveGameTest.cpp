// The game's part of a save game on the two-room map: the header, save-load-save giving the same
// bytes, the versions a load accepts and the loads that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/MapTestSupport.h"
#include "tests/game/TestEntities.h"

namespace {

class GameSaveGameTest : public MapGameTest {
protected:
    // The game always runs a script program: its threads' records need one.
    GameSaveGameTest() : program(new vxScriptProgram) {
        std::ifstream defs(VX_TEST_DATA "/../../base/script/vorn_defs.script", std::ios::binary);
        std::stringstream text;
        text << defs.rdbuf();
        files.texts["script/vorn_defs.script"] = text.str();
        game.program = program.get();
        program->Startup(nullptr);
    }
    ~GameSaveGameTest() override {
        if (game.GameState() != GAME_STATE_UNINITIALIZED && game.GameState() != GAME_STATE_NO_MAP) {
            game.EndMap();
        }
        game.program = nullptr;
    }

    std::vector<char> Save() {
        std::vector<char> bytes(1 << 20);
        vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
        game.WriteSaveGame(&out);
        bytes.resize(out.Tell());
        return bytes;
    }
    bool Load(const std::vector<char>& bytes, vxRenderWorld* renderWorld = nullptr) {
        vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
        return game.InitFromSaveGame("maps/two_rooms", renderWorld ? renderWorld : &world, nullptr, &in);
    }
    // The header a build-1305 file starts with.
    static std::vector<char> Header(int version) {
        std::vector<char> bytes(256);
        vxFile_Memory out("header", bytes.data(), static_cast<int>(bytes.size()));
        out.WriteInt(1305);
        out.WriteInt(version);
        out.WriteString("amigaos4");
        out.WriteString("ppc");
        out.WriteString("Vorn3 1.5.6");
        out.WriteShort(4);
        out.WriteShort(1234);
        bytes.resize(out.Tell());
        return bytes;
    }

    vxGameReturn Frame() {
        vxUsercmd cmds[MAX_CLIENTS] = {};
        return game.AdvanceFrame(cmds);
    }

    std::unique_ptr<vxScriptProgram> program;
};

TEST_F(GameSaveGameTest, FramesAfterALoadEqualAnUninterruptedRun) {
    Start();
    game.random.SetSeed(12345);
    Frame();
    const std::vector<char> first = Save();
    const std::vector<char> header = Header(1);
    ASSERT_GT(first.size(), header.size());
    EXPECT_EQ(std::vector<char>(first.begin(), first.begin() + header.size()), header);
    EXPECT_TRUE(game.warnings.empty());

    std::vector<std::string> names;
    std::vector<int> ids;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        names.push_back(game.entities[i] ? game.entities[i]->ClassName() : "");
        ids.push_back(game.spawnIds[i]);
    }
    const int spawned = Spawned();
    const int time = game.time;
    Frame();
    Frame();
    const std::vector<char> uninterrupted = Save();

    game.printed.clear();
    ASSERT_TRUE(Load(first));
    EXPECT_NE(game.printed.find("----- Game Map Init SaveGame -----\n"), std::string::npos);
    EXPECT_NE(game.printed.find("Savegame was created by Vorn3 1.5.6 on amigaos4 ppc. BuildNumber was 1305, "
                                "savegameversion 1\n"),
              std::string::npos);
    EXPECT_EQ(game.GameState(), GAME_STATE_RUNNING);
    EXPECT_EQ(game.time, time);
    EXPECT_EQ(Spawned(), spawned);
    for (int i = 0; i < MAX_GENTITIES; i++) {
        EXPECT_EQ(game.entities[i] ? game.entities[i]->ClassName() : "", names[i]) << i;
        EXPECT_EQ(game.spawnIds[i], ids[i]) << i;
        if (game.entities[i]) {
            EXPECT_EQ(game.entities[i]->entityNumber, i);
        }
    }
    Frame();
    Frame();
    const std::vector<char> resumed = Save();
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t i = 0; i < resumed.size(); i++) {
        ASSERT_EQ(resumed[i], uninterrupted[i]) << "first difference at byte " << i;
    }
}

// What a frame leaves behind that no load rebuilds: the hash of the player's freed PVS and the
// render areas an entity had looked up. A save made at once after the load holds the loaded bytes.
TEST_F(GameSaveGameTest, ASaveMadeRightAfterALoadHoldsTheLoadedBytes) {
    Start();
    Frame();
    game.playerPVS.h = 5;
    game.playerConnectedAreas.h = 6;
    vxEntity* looked = nullptr;
    for (int i = 0; i < MAX_GENTITIES && !looked; i++) {
        vxEntity* ent = game.entities[i];
        if (ent && i != ENTITYNUM_WORLD && ent->NumPVSAreas() > 0) {
            looked = ent;
        }
    }
    ASSERT_NE(looked, nullptr) << "an entity in a render area";
    const std::vector<char> saved = Save();
    ASSERT_TRUE(Load(saved));
    const std::vector<char> again = Save();
    ASSERT_EQ(again.size(), saved.size());
    EXPECT_EQ(std::mismatch(saved.begin(), saved.end(), again.begin()).first - saved.begin(),
              static_cast<long>(saved.size()))
        << "the first byte that differs";
}

// The objects' restores may draw from the game's generator: the game still goes on from the
// seed it saved.
TEST_F(GameSaveGameTest, ARestoreThatDrawsFromTheGeneratorLeavesTheSavedSeed) {
    Define("light", "vxRandomRestoreTestEntity");
    Start();
    game.random.SetSeed(777);
    Frame();
    const int saved = game.random.GetSeed();
    const std::vector<char> bytes = Save();
    game.random.SetSeed(1);
    vxRandomRestoreTestEntity::draws = 0;
    ASSERT_TRUE(Load(bytes));
    EXPECT_GT(vxRandomRestoreTestEntity::draws, 0);
    EXPECT_EQ(game.random.GetSeed(), saved);
    EXPECT_EQ(Save(), bytes);
}

TEST_F(GameSaveGameTest, VersionsAndOldBuilds) {
    Start();
    const std::vector<char> saved = Save();
    const std::vector<char> header = Header(1);

    // Version 2 is refused before any object exists.
    std::vector<char> newer = Header(2);
    newer.insert(newer.end(), saved.begin() + header.size(), saved.end());
    game.warnings.clear();
    EXPECT_FALSE(Load(newer));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0],
              "Savegame from newer quolm3 version, don't know how to load! (its version is 2, only up to 1 supported)");
    EXPECT_EQ(Spawned(), 0);

    // Version 0 reads.
    std::vector<char> older = Header(0);
    older.insert(older.end(), saved.begin() + header.size(), saved.end());
    EXPECT_TRUE(Load(older));

    // Build 1304: the object table follows the build number.
    std::vector<char> build1304 = {0x18, 0x05, 0, 0};
    build1304.insert(build1304.end(), saved.begin() + header.size(), saved.end());
    game.printed.clear();
    EXPECT_TRUE(Load(build1304));
    EXPECT_EQ(game.printed.find("Savegame was created by"), std::string::npos);
    EXPECT_EQ(game.GameState(), GAME_STATE_RUNNING);
}

TEST_F(GameSaveGameTest, AnAreaCountThatDiffersEndsTheLoadWithNoObjectLeft) {
    Start();
    const std::vector<char> saved = Save();
    vxPortalWorldDouble threeAreas;
    threeAreas.AddArea(vxBounds(vxVec3(-256, -128, 0), vxVec3(0, 128, 128)));
    threeAreas.AddArea(vxBounds(vxVec3(0, -128, 0), vxVec3(256, 128, 128)));
    threeAreas.AddArea(vxBounds(vxVec3(256, -128, 0), vxVec3(512, 128, 128)));
    const int before = vxClass::GetTrackedObjects();
    EXPECT_EQ(ErrorOf([&] { Load(saved, &threeAreas); }),
              "vxGameLocal::InitFromSaveGame: number of areas in map differs from save game.");
    EXPECT_EQ(Spawned(), 0);
    EXPECT_EQ(game.world, nullptr);
    for (int i = 0; i < MAX_GENTITIES; i++) {
        EXPECT_EQ(game.entities[i], nullptr) << i;
    }
    EXPECT_LE(vxClass::GetTrackedObjects(), before);
    gameRenderWorld = &world;
}

TEST_F(GameSaveGameTest, ASavedEntityWithoutASlotEndsTheLoad) {
    Start();
    std::vector<char> saved = Save();
    // The slots begin with the 32 empty client slots: reference 0, spawn identifier -1.
    std::string empty;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        empty += std::string(4, '\0') + std::string(4, '\xff');
    }
    const size_t slots = std::string(saved.begin(), saved.end()).find(empty);
    ASSERT_NE(slots, std::string::npos);
    const size_t slot32 = slots + empty.size();
    ASSERT_NE(saved[slot32], 0);
    const int index = static_cast<unsigned char>(saved[slot32]);
    saved[slot32] = 0;  // the entity stays in the table, its slot is empty
    EXPECT_EQ(ErrorOf([&] { Load(saved); }), "vxGameLocal::InitFromSaveGame: saved entity " + std::to_string(index) +
                                                 " (vxSpawnTestEntity) has no slot");
    EXPECT_EQ(Spawned(), 0);
    EXPECT_EQ(game.world, nullptr);
}

TEST_F(GameSaveGameTest, EveryCutEndsInAnError) {
    Start();
    const std::vector<char> saved = Save();
    const int before = vxClass::GetTrackedObjects();
    for (size_t cut = 40; cut < saved.size(); cut += saved.size() / 23) {
        const std::vector<char> part(saved.begin(), saved.begin() + cut);
        EXPECT_NE(ErrorOf([&] { Load(part); }), "") << cut;
        EXPECT_EQ(game.world, nullptr) << cut;
    }
    EXPECT_LE(vxClass::GetTrackedObjects(), before);
}

// As in the engine, where the error routine ends the map before the load sees the error: the
// map's end must find no link into the objects the load made, so each is deleted once.
TEST_F(GameSaveGameTest, EveryCutEndsTheMapWithEachObjectDeletedOnce) {
    Start();
    const std::vector<char> saved = Save();
    game.EndMap();
    const int before = vxClass::GetTrackedObjects();
    game.errorsEndTheMap = true;
    for (size_t cut = 40; cut < saved.size(); cut += saved.size() / 23) {
        const std::vector<char> part(saved.begin(), saved.begin() + cut);
        EXPECT_NE(ErrorOf([&] { Load(part); }), "") << cut;
        EXPECT_EQ(game.world, nullptr) << cut;
        EXPECT_EQ(game.frameCommandThread, nullptr) << cut;
        EXPECT_EQ(vxClass::GetTrackedObjects(), before) << cut;
    }
    game.errorsEndTheMap = false;
    EXPECT_TRUE(Load(saved));
}

// Where the entity record stores its bind links: bind master, joint, body, team master, chain.
size_t BindLinksAt(const std::vector<char>& bytes, int bindMaster, int teamMaster, int teamChain) {
    const int links[5] = {bindMaster, -1, -1, teamMaster, teamChain};
    std::vector<char> pattern;
    for (int link : links) {
        for (int i = 0; i < 4; i++) {
            pattern.push_back(static_cast<char>(static_cast<unsigned int>(link) >> (8 * i) & 0xff));
        }
    }
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

void PutInt(std::vector<char>& bytes, size_t at, int value) {
    for (int i = 0; i < 4; i++) {
        bytes[at + i] = static_cast<char>(static_cast<unsigned int>(value) >> (8 * i) & 0xff);
    }
}

// A damaged save that links a bind team, or a chain of bind masters, into a loop is refused:
// every walk of it would never end.
TEST_F(GameSaveGameTest, ABindLoopInADamagedSaveIsRefused) {
    Start();
    vxEntity* lamp = game.FindEntityByName("lamp");
    vxEntity* spot = game.FindEntityByName("spot1");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(spot, nullptr);
    lamp->Bind(spot, true);
    ASSERT_EQ(lamp->GetTeamMaster(), spot);
    const std::vector<char> saved = Save();
    // The team master enters the table just before its member.
    size_t lampLinks = std::string::npos;
    int master = 0;
    for (master = 1; master < 100 && lampLinks == std::string::npos; master++) {
        lampLinks = BindLinksAt(saved, master, master, 0);
    }
    master--;
    ASSERT_NE(lampLinks, std::string::npos);
    const size_t spotLinks = BindLinksAt(saved, 0, master, master + 1);
    ASSERT_NE(spotLinks, std::string::npos);

    std::vector<char> teamLoop = saved;
    PutInt(teamLoop, lampLinks + 16, master);
    EXPECT_EQ(ErrorOf([&] { Load(teamLoop); }), "vxRestoreGame::RestoreObjects: the bind team of 'spot1' is a loop");
    EXPECT_EQ(game.world, nullptr);

    std::vector<char> masterLoop = saved;
    PutInt(masterLoop, spotLinks, master + 1);
    EXPECT_EQ(ErrorOf([&] { Load(masterLoop); }),
              "vxRestoreGame::RestoreObjects: the bind masters of 'spot1' make a loop");

    EXPECT_TRUE(Load(saved));
    EXPECT_EQ(game.FindEntityByName("lamp")->GetBindMaster(), game.FindEntityByName("spot1"));
}

}  // namespace
