// The world entity: gravity and stamina on spawn and on restore, the map's level script with
// its main and call threads, and the world refusing removal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Event.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

// Binary mode keeps the line ends as they are in the data file. A file that can't be opened gives
// an empty string.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WorldSpawnTest : public ScriptRunTest {
protected:
    // The map name, the script file and the class entry for "worldspawn" all have to be in place
    // before a test spawns the world, which uses them to find its class and level script.
    WorldSpawnTest() {
        game.spawnCount = 1;
        game.gameState = GAME_STATE_RUNNING;
        game.isNewFrame = true;
        game.defs["worldspawn"] = Keys({{"spawnclass", "vxWorldspawn"}});
        game.mapFileName = "maps/test.map";
        files.files["maps/test.script"] = ReadData("maps/test.script");
        program->Startup(nullptr);
        g_gravity.SetString("1066");
        pm_stamina.SetString("24");
    }
    ~WorldSpawnTest() override {
        // A test may have removed the world already, so the slot is checked first.
        if (game.entities[ENTITYNUM_WORLD]) {
            game.RemoveEntity(ENTITYNUM_WORLD);
        }
    }
    static vxDict Keys(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        vxDict dict;
        for (const auto& kv : pairs) {
            dict.Set(kv.first, kv.second);
        }
        return dict;
    }
    // The error raised by the spawn, "" when none.
    std::string SpawnWorld(vxDict keys) {
        keys.Set("classname", "worldspawn");
        // Puts the entity in the slot that the tests read as ENTITYNUM_WORLD.
        keys.Set("spawn_entnum", "4094");
        return ErrorOf([&] {
            vxEntity* ent = nullptr;
            // Naming the class in the call turns off virtual dispatch, so this runs the game's own
            // spawn code and not an override in the test's game.
            game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
        });
    }
};

TEST_F(WorldSpawnTest, MainAndTheCallKeysRunInDictionaryOrder) {
    // Stored out of order: the threads still start call, call2, then main first of all.
    ASSERT_EQ(SpawnWorld(Keys({{"call2", "lights"}, {"call", "init"}})), "");
    EXPECT_EQ(game.world, game.entities[ENTITYNUM_WORLD]);
    // Cleared after the spawn, so the text below is what the threads print in their first frame.
    game.printed.clear();
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "main\ninit\nlights\n");
}

TEST_F(WorldSpawnTest, ACallToAMissingFunctionIsAnError) {
    // The error comes during the spawn, before a frame runs. The key "callStart" shows that the
    // match is on the beginning "call", not on the whole key.
    EXPECT_EQ(SpawnWorld(Keys({{"callStart", "nowhere"}})),
              "Function 'nowhere' not found in script for 'callStart' key on worldspawn");
}

TEST_F(WorldSpawnTest, NoLevelScriptStartsNoMain) {
    // The fixture supplies the script, so it is taken away again; a map without one still spawns
    // with no error.
    files.files.erase("maps/test.script");
    ASSERT_EQ(SpawnWorld(vxDict()), "");
    game.printed.clear();
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "");
}

TEST_F(WorldSpawnTest, GravityAndStamina) {
    struct Case {
        vxDict keys;
        float gravity;
        float stamina;
    } cases[] = {
        {vxDict(), 1066.0f, 24.0f},
        {Keys({{"gravity", "800"}}), 800.0f, 24.0f},
        {Keys({{"no_stamina", "0"}}), 1066.0f, 24.0f},
        {Keys({{"no_stamina", "1"}}), 1066.0f, 0.0f},
    };
    // For no_stamina the value decides, not the key's presence: "0" keeps 24 and "1" gives 0.
    for (const Case& c : cases) {
        files.files.erase("maps/test.script");
        // A wrong value on purpose. A world without a gravity key must bring back 1066, so leaving
        // the variable alone would fail the test.
        g_gravity.SetString("5");
        pm_stamina.SetString("24");
        ASSERT_EQ(SpawnWorld(c.keys), "");
        EXPECT_EQ(g_gravity.GetFloat(), c.gravity);
        EXPECT_EQ(pm_stamina.GetFloat(), c.stamina);

        // A loaded game applies them again, from the same keys.
        g_gravity.SetString("5");
        pm_stamina.SetString("24");
        // No save is passed in: gravity and stamina come from the spawn keys the world still
        // holds.
        game.world->Restore(nullptr);
        EXPECT_EQ(g_gravity.GetFloat(), c.gravity);
        EXPECT_EQ(pm_stamina.GetFloat(), c.stamina);
        // Frees the world's slot and clears the game's pointer, so the next case can spawn its own
        // world.
        game.RemoveEntity(ENTITYNUM_WORLD);
        EXPECT_EQ(game.world, nullptr);
    }
}

TEST_F(WorldSpawnTest, RemovingTheWorldFails) {
    files.files.erase("maps/test.script");
    ASSERT_EQ(SpawnWorld(vxDict()), "");
    // Both removal events must raise the error and leave the entity in its slot.
    for (const vxEventDef* ev : {&EV_Remove, &EV_ImmediateRemove}) {
        EXPECT_EQ(ErrorOf([&] { game.world->ProcessEventNow(ev); }), "Tried to remove world");
        EXPECT_NE(game.entities[ENTITYNUM_WORLD], nullptr);
    }
}

TEST_F(WorldSpawnTest, ASecondWorldspawnIsRefusedAndTheFirstStaysTheWorld) {
    ASSERT_EQ(SpawnWorld(vxDict()), "");
    vxEntity* world = game.world;
    // The first world's main is run and its text checked here, so that any output after the second
    // spawn would have to come from that spawn.
    game.printed.clear();
    ASSERT_EQ(Frames(1), "");
    ASSERT_EQ(game.printed, "main\n");
    // Its level script compiled again gave "redeclared" errors that ended the map.
    vxDict keys = Keys({{"classname", "worldspawn"}, {"name", "world_again"}});
    vxEntity* second = nullptr;
    ASSERT_EQ(ErrorOf([&] { game.vxGameLocal::SpawnEntityFromDict(keys, &second, true); }), "");
    ASSERT_NE(second, nullptr);
    // The number is kept because the refused entity is gone after the next frame, when its pointer
    // may no longer be read.
    const int slot = second->entityNumber;
    EXPECT_EQ(game.world, world);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0],
              "entity 'world_again': a second worldspawn is refused; the map's first one stays the world");
    game.printed.clear();
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "");
    // Refusal is not a spawn error: the entity exists at first and has left its slot by the end of
    // the frame.
    EXPECT_EQ(game.entities[slot], nullptr);
    EXPECT_EQ(game.world, world);
}

}  // namespace
