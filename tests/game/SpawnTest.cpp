// Spawning from dictionaries: definition lookup with the multiplayer variant, the merge over
// the definition, every refusal with its warning, random classes, the explicit entity number,
// the skill and mode filter, and the game's random generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/Random.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

vxDict Dict(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    vxDict dict;
    for (const auto& kv : pairs) {
        dict.Set(kv.first, kv.second);
    }
    return dict;
}

class SpawnTest : public GameSystemTest {
protected:
    SpawnTest() {
        game.spawnCount = 1;
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        game.defs["box"] = Dict({{"spawnclass", "vxScriptTestEntity"}, {"health", "100"}, {"mass", "5"}});
        game.defs["monster_x"] = Dict({{"spawnclass", "vxScriptTestEntity"}, {"variant", "plain"}});
        game.defs["monster_x_mp"] = Dict({{"spawnclass", "vxScriptTestEntity"}, {"variant", "mp"}});
        game.defs["no_keys"] = Dict({{"health", "1"}});
        game.defs["bad_class"] = Dict({{"spawnclass", "vxNope"}});
        game.defs["non_entity"] = Dict({{"spawnclass", "vxPhysics_Static"}});
        game.defs["bad_func"] = Dict({{"spawnfunc", "missing"}});
        game.defs["random_box"] = Dict({{"random_class", "1"}, {"def_rndlist", "box_list"}});
        game.defs["box_list"] = Dict({{"def1", "box"}, {"def2", "box"}, {"other", "ghost"}});
        game.defs["random_empty"] = Dict({{"random_class", "1"}, {"def_rndlist", "empty_list"}});
        game.defs["empty_list"] = Dict({{"other", "box"}});
        game.defs["random_nolist"] = Dict({{"random_class", "1"}, {"def_rndlist", "none"}});
        game.defs["random_ghost"] = Dict({{"random_class", "1"}, {"def_rndlist", "ghost_list"}});
        game.defs["ghost_list"] = Dict({{"def1", "ghost"}});
        saveSkill = g_skill.GetInteger();
    }
    ~SpawnTest() override { g_skill.SetInteger(saveSkill); }

    // Spawns through the game object's own spawn, not the double's recorder.
    bool Spawn(const vxDict& args, vxEntity** ent = nullptr) {
        return game.vxGameLocal::SpawnEntityFromDict(args, ent, true);
    }

    int saveSkill = 0;
};

TEST_F(SpawnTest, AClassSpawnMergesTheDefinitionAndRegisters) {
    const vxDict args = Dict({{"classname", "box"}, {"name", "crate"}, {"health", "5"}});
    vxEntity* ent = nullptr;
    ASSERT_TRUE(Spawn(args, &ent));
    ASSERT_NE(ent, nullptr);
    EXPECT_TRUE(ent->IsOfClass(vxScriptTestEntity::Type));
    EXPECT_EQ(ent->entityNumber, 32);
    EXPECT_STREQ(ent->spawnArgs.GetString("health"), "5");
    EXPECT_STREQ(ent->spawnArgs.GetString("mass"), "5");
    EXPECT_STREQ(ent->spawnArgs.GetString("spawnclass"), "vxScriptTestEntity");
    EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
    EXPECT_EQ(game.FindEntityByName("crate"), ent);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(SpawnTest, TheMultiplayerVariantIsUsedOnlyInMultiplayer) {
    vxEntity* ent = nullptr;
    ASSERT_TRUE(Spawn(Dict({{"classname", "monster_x"}}), &ent));
    EXPECT_STREQ(ent->spawnArgs.GetString("variant"), "plain");
    game.isMultiplayer = true;
    ASSERT_TRUE(Spawn(Dict({{"classname", "monster_x"}}), &ent));
    EXPECT_STREQ(ent->spawnArgs.GetString("variant"), "mp");
    ASSERT_TRUE(Spawn(Dict({{"classname", "box"}}), &ent));
    game.isMultiplayer = false;
}

struct refusal_t {
    std::vector<std::pair<const char*, const char*>> args;
    const char* warning;
};

TEST_F(SpawnTest, EachRefusalWarnsNamingTheEntityAndChangesNothing) {
    const refusal_t cases[] = {
        {{{"name", "n1"}}, "Could not spawn an entity without a classname on 'n1'."},
        {{{"classname", "nothing"}, {"name", "n1"}}, "Unknown classname 'nothing' on 'n1'."},
        {{{"classname", "nothing"}}, "Unknown classname 'nothing'."},
        {{{"classname", "no_keys"}, {"name", "x"}}, "no_keys doesn't include a spawnfunc or spawnclass on 'x'."},
        {{{"classname", "bad_class"}}, "Could not spawn 'bad_class'.  Class 'vxNope' not found."},
        {{{"classname", "non_entity"}},
         "Could not spawn 'non_entity'.  Class 'vxPhysics_Static' is not an entity class."},
        {{{"classname", "bad_func"}, {"name", "f"}},
         "Could not spawn 'bad_func'.  Script function 'missing' not found on 'f'."},
        {{{"classname", "random_nolist"}, {"name", "r1"}}, "No def_rndlist found on r1."},
        {{{"classname", "random_ghost"}, {"name", "r1"}}, "Unknown classname 'ghost' for r1."},
    };
    for (const refusal_t& c : cases) {
        vxDict args;
        for (const auto& kv : c.args) {
            args.Set(kv.first, kv.second);
        }
        game.warnings.clear();
        vxEntity* ent = reinterpret_cast<vxEntity*>(&args);  // must be reset
        EXPECT_FALSE(Spawn(args, &ent)) << c.warning;
        EXPECT_EQ(ent, nullptr) << c.warning;
        ASSERT_EQ(game.warnings.size(), 1u) << c.warning;
        EXPECT_EQ(game.warnings[0], c.warning);
    }
    EXPECT_EQ(game.spawnCount, 1);
    EXPECT_EQ(game.spawnedEntities.Num(), 0);
}

TEST_F(SpawnTest, AnExplicitNumberMustNameAFreeSlotBelowNoEntity) {
    vxEntity* seven = nullptr;
    ASSERT_TRUE(Spawn(Dict({{"classname", "box"}, {"spawn_entnum", "7"}}), &seven));
    EXPECT_EQ(seven->entityNumber, 7);
    for (const char* entnum : {"-1", "4095", "4096", "70000", "abc", "", "7", "3x"}) {
        game.warnings.clear();
        EXPECT_FALSE(Spawn(Dict({{"classname", "box"}, {"name", "b"}, {"spawn_entnum", entnum}}))) << entnum;
        ASSERT_EQ(game.warnings.size(), 1u) << entnum;
        EXPECT_EQ(game.warnings[0], std::string("Could not spawn 'box'.  spawn_entnum '") + entnum +
                                        "' is not a free entity number on 'b'.");
    }
    EXPECT_EQ(game.entities[7], seven);
    EXPECT_EQ(game.spawnCount, 2);
    vxEntity* world = nullptr;
    ASSERT_TRUE(Spawn(Dict({{"classname", "box"}, {"spawn_entnum", "4094"}}), &world));
    EXPECT_EQ(world->entityNumber, ENTITYNUM_WORLD);
}

TEST_F(SpawnTest, ARandomClassSpawnsAListedDefinitionFromAStrippedCopy) {
    const vxDict args = Dict({{"classname", "random_box"},
                              {"name", "r1"},
                              {"model", "m"},
                              {"anim", "a"},
                              {"size", "1 1 1"},
                              {"scriptobject", "s"},
                              {"random_class", "1"},
                              {"keep", "yes"}});
    game.random.SetSeed(0);
    vxEntity* ent = nullptr;
    ASSERT_TRUE(Spawn(args, &ent));
    EXPECT_NE(game.random.GetSeed(), 0);
    EXPECT_STREQ(ent->spawnArgs.GetString("classname"), "box");
    EXPECT_STREQ(ent->spawnArgs.GetString("keep"), "yes");
    for (const char* gone : {"model", "anim", "size", "scriptobject", "random_class"}) {
        EXPECT_EQ(ent->spawnArgs.FindKey(gone), nullptr) << gone;
    }
    EXPECT_STREQ(args.GetString("classname"), "random_box");
    EXPECT_STREQ(args.GetString("model"), "m");
    EXPECT_NE(game.printed.find("*** vxGameLocal::RandomEntityClass *** \nNew classname is 'box'!\n"),
              std::string::npos);
    EXPECT_NE(game.printed.find("keep = yes\n"), std::string::npos);

    game.printed.clear();
    EXPECT_FALSE(Spawn(Dict({{"classname", "random_empty"}, {"name", "r2"}})));
    EXPECT_NE(game.printed.find("No new classname found for r2!\n"), std::string::npos);
}

TEST_F(SpawnTest, CreateEntityInstanceRefusesNonEntityClasses) {
    EXPECT_EQ(ErrorOf([&] { game.CreateEntityInstance(vxPhysics_Static::Type); }),
              "Attempted to spawn non-entity class 'vxPhysics_Static'");
    const vxDict args = Dict({{"name", "made"}});
    vxEntity* ent = game.CreateEntityInstance(vxScriptTestEntity::Type, &args);
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(game.FindEntityByName("made"), ent);
    EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
}

TEST_F(SpawnTest, SpawnInhibitedBySkillAndMode) {
    const struct {
        bool multiplayer;
        int skill;
        std::vector<std::pair<const char*, const char*>> args;
        bool inhibited;
    } cases[] = {
        {false, 0, {{"not_easy", "1"}}, true},
        {false, 1, {{"not_easy", "1"}}, false},
        {false, 1, {{"not_medium", "1"}}, true},
        {false, 2, {{"not_hard", "1"}}, true},
        {false, 2, {{"not_medium", "1"}}, false},
        {false, 3, {{"classname", "item_medkit"}}, true},
        {false, 3, {{"classname", "ITEM_MEDKIT_SMALL"}}, true},
        {false, 2, {{"classname", "item_medkit"}}, false},
        {false, 1, {{"classname", "weapon_homingcube"}}, false},
        {true, 0, {{"not_easy", "1"}}, false},
        {true, 1, {{"not_multiplayer", "1"}}, true},
        {true, 1, {{"classname", "weapon_homingcube"}, {"not_multiplayer", "0"}}, true},
        {true, 1, {{"classname", "Weapon_BeamBall"}}, true},
        {true, 3, {{"classname", "item_medkit"}}, true},
    };
    for (const auto& c : cases) {
        game.isMultiplayer = c.multiplayer;
        g_skill.SetInteger(c.skill);
        vxDict args;
        for (const auto& kv : c.args) {
            args.Set(kv.first, kv.second);
        }
        EXPECT_EQ(game.SpawnInhibited(args), c.inhibited)
            << c.multiplayer << " " << c.skill << " " << c.args[0].first << "=" << c.args[0].second;
    }
    game.isMultiplayer = false;
}

TEST(RandomTest, GoldenDraws) {
    const struct {
        int seed;
        int draws[5];
    } cases[] = {{0, {1, 3534, 1015, 14284, 2653}}, {12345, {678, 3311, 32356, 18965, 25554}}};
    for (const auto& c : cases) {
        vxRandomGenerator random(c.seed);
        for (int draw : c.draws) {
            EXPECT_EQ(random.RandomInt(), draw) << c.seed;
        }
    }
}

}  // namespace
