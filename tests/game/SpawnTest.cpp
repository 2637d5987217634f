// Spawning from dictionaries: definition lookup with the multiplayer variant, the merge over
// the definition, every refusal with its warning, random classes, the explicit entity number,
// spawn functions, the skill and mode filter, the clients' players, the spots they first enter
// at, and the game's random generator.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Random.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_Static.h"
#include "game/player/Player.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/script/ScriptRunSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

// Pairs are set one after another, so the dictionary keeps the order in which they are written.
// The tests that compare whole key lists depend on that.
vxDict Dict(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    vxDict dict;
    for (const auto& kv : pairs) {
        dict.Set(kv.first, kv.second);
    }
    return dict;
}

// The create function of a class whose instances cannot be made, as on an allocation failure.
vxClass* CreateNothing() { return nullptr; }

// Holds the game with a small table of definitions, one for each path a spawn can take: plain,
// with a multiplayer variant, random, and broken in various ways. Most tests go through Spawn(),
// which reaches the real spawning code with a dictionary built by Dict().
class SpawnTest : public GameSystemTest {
protected:
    SpawnTest() {
        // The tests compare against this start value: refused spawns must leave it at 1, and a
        // single successful one moves it to 2.
        game.spawnCount = 1;
        // The slots below MAX_CLIENTS belong to clients, so the search for a free slot starts past
        // them and the first spawn without a spawn_entnum gets number 32.
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        game.defs["box"] = Dict({{"spawnclass", "vxScriptTestEntity"}, {"health", "100"}, {"mass", "5"}});
        game.defs["monster_x"] = Dict({{"spawnclass", "vxScriptTestEntity"}, {"variant", "plain"}});
        // The variant is found by the asked name plus "_mp". The two entries differ in "variant",
        // so a test can tell from the spawned entity's keys which definition was used.
        game.defs["monster_x_mp"] = Dict({{"spawnclass", "vxScriptTestEntity"}, {"variant", "mp"}});
        game.defs["no_keys"] = Dict({{"health", "1"}});
        game.defs["bad_class"] = Dict({{"spawnclass", "vxNope"}});
        game.defs["non_entity"] = Dict({{"spawnclass", "vxPhysics_Static"}});
        game.defs["bad_func"] = Dict({{"spawnfunc", "missing"}});
        game.defs["failing"] = Dict({{"spawnclass", "vxFailingEntity"}});
        // The "def_rndlist" key names a second definition whose keys starting with "def" are the
        // candidates. In box_list both candidates are "box", so the outcome is the same whatever
        // is drawn, while "other" lacks the prefix and its "ghost" must not be picked.
        game.defs["random_box"] = Dict({{"random_class", "1"}, {"def_rndlist", "box_list"}});
        game.defs["box_list"] = Dict({{"def1", "box"}, {"def2", "box"}, {"other", "ghost"}});
        game.defs["random_empty"] = Dict({{"random_class", "1"}, {"def_rndlist", "empty_list"}});
        // It has a key, but none with the "def" prefix, so the list exists and yet offers no
        // candidate. That differs from random_nolist, whose list definition is absent.
        game.defs["empty_list"] = Dict({{"other", "box"}});
        game.defs["random_nolist"] = Dict({{"random_class", "1"}, {"def_rndlist", "none"}});
        game.defs["random_ghost"] = Dict({{"random_class", "1"}, {"def_rndlist", "ghost_list"}});
        game.defs["ghost_list"] = Dict({{"def1", "ghost"}});
        // The skill is a global variable that outlives the fixture. It is saved here and put back
        // in the destructor, so a test that changes it does not affect the next one.
        saveSkill = g_skill.GetInteger();
    }
    ~SpawnTest() override { g_skill.SetInteger(saveSkill); }

    // Spawns through the game object's own spawn, not the double's recorder.
    bool Spawn(const vxDict& args, vxEntity** ent = nullptr) {
        return game.vxGameLocal::SpawnEntityFromDict(args, ent, true);
    }

    int saveSkill = 0;
    // Makes the class name known while the fixture lives. The lookup of "vxFailingEntity" then
    // succeeds and the spawn gets as far as creating the instance, where CreateNothing returns
    // null.
    vxScopedEntityClass failing{"vxFailingEntity", vxEntity::eventCallbacks, CreateNothing};
};

// The spawner's keys win over the definition's: health is 5 and not the definition's 100, while
// mass, which the spawner does not give, comes from the definition.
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
    // The merged keys end up in the entity, and the game's working dictionary must be empty again,
    // or they would leak into the next entity registered.
    EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
    EXPECT_EQ(game.FindEntityByName("crate"), ent);
    EXPECT_TRUE(game.warnings.empty());
}

// Lists the pairs by index rather than by lookup, so that comparing two results also compares the
// order of the keys and the case in which they are stored.
static std::vector<std::string> Pairs(const vxDict& dict) {
    std::vector<std::string> pairs;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        pairs.push_back(std::string(dict.GetKeyVal(i)->GetKey().c_str()) + "=" + dict.GetKeyVal(i)->GetValue().c_str());
    }
    return pairs;
}

// An entity's storage goes to the next spawn when it is removed: each spawn's entity holds its
// own keys, then the definition's missing ones, in that order, and the game's spawn arguments
// are left empty, from spawns into fresh storage, reused storage and after a grown table.
TEST_F(SpawnTest, EachSpawnHoldsItsKeysThenTheDefinitionsInOrder) {
    // With 201 keys this dictionary is far larger than the others, so an entity spawned from it
    // leaves grown storage behind for the next spawn to reuse.
    vxDict big;
    big.Set("spawnclass", "vxScriptTestEntity");
    for (int i = 0; i < 200; i++) {
        big.Set(("k" + std::to_string(i)).c_str(), "v");
    }
    game.defs["big"] = big;
    const vxDict args = Dict({{"classname", "box"}, {"Name", "crate"}, {"health", "5"}, {"zeta", "z"}});
    // The four given keys come first, in their own order. Of the definition's keys, spawnclass and
    // mass are appended, and its health of 100 is dropped because health=5 is already there.
    const std::vector<std::string> expected = {
        "classname=box", "Name=crate", "health=5", "zeta=z", "spawnclass=vxScriptTestEntity", "mass=5"};
    // The empty string means that no entity was made and removed beforehand. The later rounds
    // first spawn and delete an entity of the named definition, twice a small one and then the big
    // one.
    for (const char* before : {"", "box", "box", "big"}) {
        SCOPED_TRACE(before);
        if (before[0]) {
            vxEntity* gone = nullptr;
            ASSERT_TRUE(Spawn(Dict({{"classname", before}}), &gone));
            EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
            // Deleting gives the storage back, and neither that nor the spawn before it may leave
            // keys in the game's spawn arguments.
            delete gone;
            EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
            EXPECT_EQ(game.spawnArgs.FindKey("classname"), nullptr);
        }
        vxEntity* ent = nullptr;
        ASSERT_TRUE(Spawn(args, &ent));
        EXPECT_EQ(Pairs(ent->spawnArgs), expected);
        // Keys are found whatever their case: the entity stores "Name" and "mass", and the lookups
        // for "NAME" and "MASS" must still hit them after the storage has been reused.
        EXPECT_STREQ(ent->spawnArgs.GetString("NAME"), "crate");
        EXPECT_STREQ(ent->spawnArgs.GetString("MASS"), "5");
        // k0 belongs to the big definition. Finding it here would mean that keys of the removed
        // entity had survived in the reused storage.
        EXPECT_EQ(ent->spawnArgs.FindKey("k0"), nullptr);
        EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
        EXPECT_EQ(game.FindEntityByName("crate"), ent);
        // The name "crate" is used again in the next round, so this entity has to go first, or the
        // lookup by name could find the wrong one.
        delete ent;
    }
    // The game's own spawn arguments spawned from, as a caller may hand them.
    game.spawnArgs.Set("classname", "box");
    game.spawnArgs.Set("label", "own");
    vxEntity* own = nullptr;
    // Source and working dictionary are the same object here. A spawn that cleared its spawn
    // arguments before reading the source would lose classname and label, which the expected list
    // shows must both survive.
    ASSERT_TRUE(Spawn(game.spawnArgs, &own));
    EXPECT_EQ(Pairs(own->spawnArgs),
              (std::vector<std::string>{"classname=box", "label=own", "spawnclass=vxScriptTestEntity", "health=100",
                                        "mass=5"}));
    EXPECT_TRUE(game.warnings.empty());
}

// A spawn that raises deletes its half-built entity, unless the error has ended the map, which
// deletes it with the others: a script's spawn of a figure whose file is bad ends the map so.
TEST_F(SpawnTest, ASpawnThatRaisesDeletesItsEntityOnce) {
    // Both ways of cleaning up are run, because each has a different owner for the half-built
    // entity: the spawn itself, or the end of the map.
    for (const bool endsTheMap : {false, true}) {
        SCOPED_TRACE(endsTheMap ? "the error ends the map" : "the error ends the spawn");
        game.errorsEndTheMap = endsTheMap;
        // The count has to match again after the error. An entity left behind would raise it, and
        // one deleted twice would lower it.
        const int objects = vxClass::GetTrackedObjects();
        const std::string error = ErrorOf([&] {
            // The size has a negative component, -1.5, which is refused only once the entity has
            // been made, so there is something to clean up.
            Spawn(Dict({{"classname", "box"}, {"name", "bad"}, {"size", "32 -1.5 64"}}));
        });
        EXPECT_EQ(error, "Invalid size '32 -1.5 64' on entity 'bad'");
        EXPECT_EQ(vxClass::GetTrackedObjects(), objects) << "made once, deleted once";
        EXPECT_EQ(game.FindEntityByName("bad"), nullptr);
        // Neither the name table nor any slot may still point to the deleted entity, since a
        // leftover pointer would be followed by whatever walks the table next.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            ASSERT_EQ(game.entities[i], nullptr) << i;
        }
    }
    game.errorsEndTheMap = false;
}

TEST_F(SpawnTest, TheMultiplayerVariantIsUsedOnlyInMultiplayer) {
    vxEntity* ent = nullptr;
    ASSERT_TRUE(Spawn(Dict({{"classname", "monster_x"}}), &ent));
    EXPECT_STREQ(ent->spawnArgs.GetString("variant"), "plain");
    game.isMultiplayer = true;
    ASSERT_TRUE(Spawn(Dict({{"classname", "monster_x"}}), &ent));
    EXPECT_STREQ(ent->spawnArgs.GetString("variant"), "mp");
    // There is no "box_mp", so a multiplayer game has to fall back to the plain definition instead
    // of refusing the spawn.
    ASSERT_TRUE(Spawn(Dict({{"classname", "box"}}), &ent));
    game.isMultiplayer = false;
}

// One refused spawn: the keys handed in, and the exact text of the single warning expected.
struct refusal_t {
    std::vector<std::pair<const char*, const char*>> args;
    const char* warning;
};

TEST_F(SpawnTest, EachRefusalWarnsNamingTheEntityAndChangesNothing) {
    // A warning ends in " on '<name>'" only when the spawner has a name: the unknown classname
    // "nothing" appears both with and without "n1". The two random-class rows name the entity in
    // wording of their own.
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
        {{{"classname", "failing"}, {"name", "q"}}, "Could not spawn 'failing'. Instance could not be created on 'q'."},
        {{{"classname", "random_nolist"}, {"name", "r1"}}, "No def_rndlist found on r1."},
        {{{"classname", "random_ghost"}, {"name", "r1"}}, "Unknown classname 'ghost' for r1."},
    };
    for (const refusal_t& c : cases) {
        vxDict args;
        for (const auto& kv : c.args) {
            args.Set(kv.first, kv.second);
        }
        game.warnings.clear();
        // A pointer that is not null and not an entity, so that a refusal which forgets to write
        // its result is noticed. It is only compared, not followed.
        vxEntity* ent = reinterpret_cast<vxEntity*>(&args);  // must be reset
        EXPECT_FALSE(Spawn(args, &ent)) << c.warning;
        EXPECT_EQ(ent, nullptr) << c.warning;
        ASSERT_EQ(game.warnings.size(), 1u) << c.warning;
        EXPECT_EQ(game.warnings[0], c.warning);
    }
    // Ten refusals have run by now, and the count still has its start value, so a refused spawn
    // uses up no spawn number and leaves nothing in the list of spawned entities.
    EXPECT_EQ(game.spawnCount, 1);
    EXPECT_EQ(game.spawnedEntities.Num(), 0);
}

TEST_F(SpawnTest, AnExplicitNumberMustNameAFreeSlotBelowNoEntity) {
    vxEntity* seven = nullptr;
    ASSERT_TRUE(Spawn(Dict({{"classname", "box"}, {"spawn_entnum", "7"}}), &seven));
    EXPECT_EQ(seven->entityNumber, 7);
    // These are numbers outside the range on both sides, text that is not a number, a number with
    // trailing text, and 7, which is taken. An empty value counts as given too: it is refused and
    // does not fall back to the search for a free slot. 4095 is already too high, as 4094 is the
    // last number accepted below.
    for (const char* entnum : {"-1", "4095", "4096", "70000", "abc", "", "7", "3x"}) {
        game.warnings.clear();
        EXPECT_FALSE(Spawn(Dict({{"classname", "box"}, {"name", "b"}, {"spawn_entnum", entnum}}))) << entnum;
        ASSERT_EQ(game.warnings.size(), 1u) << entnum;
        EXPECT_EQ(game.warnings[0], std::string("Could not spawn 'box'.  spawn_entnum '") + entnum +
                                        "' is not a free entity number on 'b'.");
    }
    EXPECT_EQ(game.entities[7], seven);
    // One spawn has succeeded and eight were refused, so the count went from 1 to 2.
    EXPECT_EQ(game.spawnCount, 2);
    vxEntity* world = nullptr;
    ASSERT_TRUE(Spawn(Dict({{"classname", "box"}, {"spawn_entnum", "4094"}}), &world));
    EXPECT_EQ(world->entityNumber, ENTITYNUM_WORLD);
}

// The entity is spawned from a copy of the arguments with the classname replaced by the one drawn.
// Keys that describe the look or behaviour of the first class are taken out of the copy, and
// others, such as "keep", are passed on.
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
    // A changed seed shows that the choice came from the game's own generator, even though both
    // candidates have the same name.
    EXPECT_NE(game.random.GetSeed(), 0);
    EXPECT_STREQ(ent->spawnArgs.GetString("classname"), "box");
    EXPECT_STREQ(ent->spawnArgs.GetString("keep"), "yes");
    for (const char* gone : {"model", "anim", "size", "scriptobject", "random_class"}) {
        EXPECT_EQ(ent->spawnArgs.FindKey(gone), nullptr) << gone;
    }
    // The caller's dictionary must still hold its own classname and model, since the stripping is
    // done on the copy.
    EXPECT_STREQ(args.GetString("classname"), "random_box");
    EXPECT_STREQ(args.GetString("model"), "m");
    EXPECT_NE(game.printed.find("*** vxGameLocal::RandomEntityClass *** \nNew classname is 'box'!\n"),
              std::string::npos);
    EXPECT_NE(game.printed.find("keep = yes\n"), std::string::npos);

    game.printed.clear();
    // A list without candidates makes the spawn fail, and the reason is looked for in the printed
    // text.
    EXPECT_FALSE(Spawn(Dict({{"classname", "random_empty"}, {"name", "r2"}})));
    EXPECT_NE(game.printed.find("No new classname found for r2!\n"), std::string::npos);
}

// Asking for a class directly raises an error when it is no entity class, where a spawn from a
// dictionary warns and returns false. The optional arguments go to the new entity, which is
// registered under their name, and the game's spawn arguments are empty afterwards.
TEST_F(SpawnTest, CreateEntityInstanceRefusesNonEntityClasses) {
    EXPECT_EQ(ErrorOf([&] { game.CreateEntityInstance(vxPhysics_Static::Type); }),
              "Attempted to spawn non-entity class 'vxPhysics_Static'");
    const vxDict args = Dict({{"name", "made"}});
    vxEntity* ent = game.CreateEntityInstance(vxScriptTestEntity::Type, &args);
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(game.FindEntityByName("made"), ent);
    EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
}

// In single player, not_easy counts at skill 0, not_medium at 1 and not_hard at 2, and skill 3
// also removes the medkits. In multiplayer not_easy is ignored even at skill 0, not_multiplayer
// counts, and the two weapons listed are removed even when not_multiplayer is "0". Class names
// match whatever their case.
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

// Registers a fresh entity of class T without spawning it from a definition.
template <class T>
T* RegisterNew(vxGameLocal& game, const char* entnum = nullptr) {
    T* ent = new T;
    // RegisterEntity reads the wanted number from the game's spawn arguments. A spawn_entnum left
    // from an earlier call would send this entity to the wrong slot, so they are cleared first,
    // and without entnum the entity gets the next free one.
    game.spawnArgs.Clear();
    if (entnum) {
        game.spawnArgs.Set("spawn_entnum", entnum);
    }
    game.RegisterEntity(ent);
    return ent;
}

// Adds what SpawnPlayer needs: spawns that really happen, and the character setting saved and
// restored, as it is global like the skill.
class PlayerSpawnTest : public SpawnTest {
protected:
    PlayerSpawnTest() {
        // SpawnPlayer spawns through the game object, whose double would otherwise just record the
        // request and leave the client's slot empty.
        game.spawnForReal = true;
        saveCharacter = pm_character.GetBool();
    }
    ~PlayerSpawnTest() override {
        pm_character.SetBool(saveCharacter);
        game.isMultiplayer = false;
    }
    // Deletes what is in the table; empty slots hold null, for which delete does nothing. The
    // slots are not nulled here: a later case can use slot 0 again because a deleted entity leaves
    // the table. The client count does not follow and is reset by hand.
    void ClearTable() {
        for (vxEntity*& ent : game.entities) {
            delete ent;
        }
        game.numClients = 0;
    }
    bool saveCharacter = false;
};

// The name is the client number plus one, and the client count is the highest client used plus
// one: clients 0, 2 and 31 give 1, 3 and 32, and client 4 afterwards leaves it at 32. The
// character setting picks the definition in single player, while both multiplayer rows get the
// "_mp" variant.
TEST_F(PlayerSpawnTest, PlayersTakeTheirClientsSlotAndName) {
    game.barePlayers = true;
    game.defs["player_vornmarine"] = Dict({{"spawnclass", "vxPlayer"}, {"variant", "marine"}});
    game.defs["player_kestrel"] = Dict({{"spawnclass", "vxPlayer"}, {"variant", "kestrel"}});
    game.defs["player_vornmarine_mp"] = Dict({{"spawnclass", "vxPlayer"}, {"variant", "mp"}});
    const struct {
        bool multiplayer;
        bool character;
        int client;
        const char* name;
        const char* variant;
        int numClients;
    } cases[] = {
        {false, false, 0, "player1", "marine", 1},
        {false, true, 2, "player3", "kestrel", 3},
        {true, true, 31, "player32", "mp", 32},
        {true, false, 4, "player5", "mp", 32},  // a lower client leaves the count alone
    };
    for (const auto& c : cases) {
        game.isMultiplayer = c.multiplayer;
        pm_character.SetBool(c.character);
        game.printed.clear();
        game.SpawnPlayer(c.client);
        vxEntity* ent = game.entities[c.client];
        ASSERT_NE(ent, nullptr) << c.name;
        EXPECT_TRUE(ent->IsOfClass(vxPlayer::Type)) << c.name;
        EXPECT_STREQ(ent->Name(), c.name);
        EXPECT_EQ(game.FindEntityByName(c.name), ent);
        EXPECT_STREQ(ent->spawnArgs.GetString("variant"), c.variant) << c.name;
        EXPECT_STREQ(ent->spawnArgs.GetString("spawn_entnum"), std::to_string(c.client).c_str());
        EXPECT_EQ(game.numClients, c.numClients) << c.name;
        EXPECT_EQ(game.printed, "SpawnPlayer: " + std::to_string(c.client) + "\n");
    }
    // Client slots are given explicitly: the search for normal slots has not moved.
    EXPECT_EQ(game.firstFreeEntityIndex, MAX_CLIENTS);
    EXPECT_TRUE(game.warnings.empty());
}

// SpawnPlayer raises an error where an ordinary spawn would only warn. In the first three cases
// the spawn itself fails, so its warning comes before the error. In the last the spawn succeeds
// without a warning, and the player is refused for not being a vxPlayer.
TEST_F(PlayerSpawnTest, EveryPlayerSpawnFailureIsAGameError) {
    const struct {
        const char* spawnclass;  // null: no definition at all
        bool slotTaken;
        const char* warning;  // "" for none
        const char* error;
    } cases[] = {
        {nullptr, false, "Unknown classname 'player_vornmarine' on 'player1'.",
         "Failed to spawn player as 'player_vornmarine'"},
        {"", false, "player_vornmarine doesn't include a spawnfunc or spawnclass on 'player1'.",
         "Failed to spawn player as 'player_vornmarine'"},
        {"vxPlayer", true,
         "Could not spawn 'player_vornmarine'.  spawn_entnum '0' is not a free entity number on 'player1'.",
         "Failed to spawn player as 'player_vornmarine'"},
        {"vxScriptTestEntity", false, "",
         "'player_vornmarine' spawned the player as a 'vxScriptTestEntity'.  Player spawnclass must be a subclass of "
         "vxPlayer."},
    };
    for (const auto& c : cases) {
        // The definition of the case before must not survive, above all for a case with a null
        // spawnclass, which needs the name to be unknown. An empty spawnclass gives a definition
        // that exists but lacks the key.
        game.defs.erase("player_vornmarine");
        if (c.spawnclass) {
            game.defs["player_vornmarine"] =
                c.spawnclass[0] ? Dict({{"spawnclass", c.spawnclass}}) : Dict({{"health", "100"}});
        }
        // Takes slot 0 before the player asks for it. The entity must still be there after the
        // failed spawn.
        vxEntity* squatter = c.slotTaken ? RegisterNew<vxEntity>(game, "0") : nullptr;
        game.warnings.clear();
        EXPECT_EQ(ErrorOf([&] { game.SpawnPlayer(0); }), c.error) << c.error;
        EXPECT_EQ(game.warnings, c.warning[0] ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        // A failed player must not be counted as a client, in any of the four cases.
        EXPECT_EQ(game.numClients, 0);
        if (c.slotTaken) {
            EXPECT_EQ(game.entities[0], squatter);
        }
        ClearTable();
    }
}

// A declaration manager that knows entity definitions by index, for the definition names of
// entities.
class vxIndexedDefs : public vxDeclManagerDouble {
public:
    // The index of a definition of that name, made on first use.
    int IndexOf(const char* name) {
        // The comparison is exact, so "Info_Player_Start" and "info_player_start" get an index
        // each. That lets a test give entities definition names that differ only in case.
        for (size_t i = 0; i < records.size(); i++) {
            if (records[i]->GetName() == std::string(name)) {
                return static_cast<int>(i);
            }
        }
        records.emplace_back(new vxDeclRecordDouble(nullptr, name, DECL_ENTITYDEF, 0, "def/test.def"));
        decls.emplace_back(new vxDecl);
        // The declaration keeps a plain pointer to its record. It stays valid while the vectors
        // grow, because the records are held by unique_ptr and do not move themselves.
        decls.back()->record = records.back().get();
        return static_cast<int>(records.size()) - 1;
    }
    // Another declaration type, a negative index or one past the end gives null instead of reading
    // outside the vector.
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_ENTITYDEF && index >= 0 && index < static_cast<int>(decls.size()) ? decls[index].get()
                                                                                              : nullptr;
    }

private:
    // The two vectors run in parallel: entry i of one belongs to entry i of the other, so they may
    // only grow together, as in IndexOf.
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
    std::vector<std::unique_ptr<vxDecl>> decls;
};

// Puts entities, spots and players at chosen places, with definition names the game can look up,
// so that the choice of a spawn point can be worked out by hand.
class SpawnPointTest : public PlayerSpawnTest {
protected:
    SpawnPointTest() : declsInstalled(declManager, &decls) {}
    ~SpawnPointTest() override { ClearTable(); }  // before the physics the entities use goes

    // A registered entity of the definition at the origin.
    template <class T>
    T* Place(const char* defName, const vxVec3& origin, const char* entnum = nullptr) {
        T* ent = RegisterNew<T>(game, entnum);
        // The game learns an entity's definition name through this index, which the installed
        // declaration manager resolves. No spawn from a definition takes place.
        ent->entityDefNumber = decls.IndexOf(defName);
        physics.emplace_back(new vxPhysics_Static);
        physics.back()->SetOrigin(origin);
        // The entity gets a plain pointer and the fixture keeps ownership, so the entities must be
        // deleted before the physics vector is.
        ent->ReplacePhysicsObject(physics.back().get());
        return ent;
    }
    vxEntity* Spot(const vxVec3& origin) {
        vxEntity* spot = Place<vxEntity>("info_player_deathmatch", origin);
        // The distance starts at 0 and is filled in when a spawn point is chosen with others in
        // play.
        game.spawnSpots.Append(vxSpawnSpot{spot, 0});
        return spot;
    }
    vxPlayer* Player(int client, const vxVec3& origin) {
        return Place<vxPlayer>("player_vornmarine_mp", origin, std::to_string(client).c_str());
    }

    // Declared before the object that installs it, so it is made earlier and destroyed later, and
    // the global pointer does not outlive its target.
    vxIndexedDefs decls;
    vxScopedGlobal<vxDeclManager> declsInstalled;
    std::vector<std::unique_ptr<vxPhysics_Static>> physics;
};

// A deathmatch spot does not help in single player. Of the two starts the one registered first is
// taken, although its name is written in another case. Multiplayer without any spots falls back to
// the same start.
TEST_F(SpawnPointTest, SinglePlayerEntersAtTheFirstPlayerStart) {
    vxPlayer* player = Player(0, vxVec3(0, 0, 0));
    EXPECT_EQ(ErrorOf([&] { game.SelectInitialSpawnPoint(player); }), "No info_player_start on map.\n");
    Spot(vxVec3(0, 0, 0));
    vxEntity* first = Place<vxEntity>("Info_Player_Start", vxVec3(1, 0, 0));
    Place<vxEntity>("info_player_start", vxVec3(2, 0, 0));
    game.random.SetSeed(5);
    // The deathmatch spots count only in multiplayer, and only when there are any.
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), first);
    game.isMultiplayer = true;
    game.spawnSpots.Clear();
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), first);
    // Taking a player start uses no random number, so the seed is still the one set above.
    EXPECT_EQ(game.random.GetSeed(), 5);
}

TEST_F(SpawnPointTest, SpectatorsAndLonePlayersDrawAnySpotAndInitialSpotsGoInOrder) {
    game.isMultiplayer = true;
    vxEntity* spots[3] = {Spot(vxVec3(0, 0, 0)), Spot(vxVec3(100, 0, 0)), Spot(vxVec3(200, 0, 0))};
    vxPlayer* player = Player(0, vxVec3(0, 0, 0));
    // A second generator with the same seed foretells each draw: the spot is the next random
    // number modulo 3. It has to be advanced exactly once for every draw the game makes, or the
    // two run apart.
    vxRandom expected(77);
    game.random.SetSeed(77);
    player->spectating = true;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(game.SelectInitialSpawnPoint(player), spots[expected.RandomInt() % 3]) << i;
    }
    player->spectating = false;
    player->useInitialSpawns = true;
    game.initialSpots.Append(spots[2]);
    game.initialSpots.Append(spots[0]);
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), spots[2]);
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), spots[0]);
    EXPECT_EQ(game.currentInitialSpot, 2);
    // The seeds still agree, although two spots were handed out in between, so the initial spots
    // are taken in list order without a draw.
    EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());
    // Used up, or not taken by this player: alone on the map, any spot.
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), spots[expected.RandomInt() % 3]);
    // Rewound so that the list has spots to offer again. What keeps the player from them now is
    // its own useInitialSpawns.
    game.currentInitialSpot = 0;
    player->useInitialSpawns = false;
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), spots[expected.RandomInt() % 3]);
    EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());
}

// Each spot gets its squared distance to the players in play, the spots are sorted farthest first,
// and the draw is among the first half. The player being placed stands at 0 itself and is left
// out, or the near spot's distance would be 0 and not 12.
TEST_F(SpawnPointTest, OthersInPlayPushTheChoiceToTheFartherHalf) {
    game.isMultiplayer = true;
    vxEntity* nearSpot = Spot(vxVec3(0, 0, 0));
    vxEntity* farSpot = Spot(vxVec3(1000, 0, 0));
    vxPlayer* player = Player(0, vxVec3(0, 0, 0));
    player->useInitialSpawns = false;
    Player(1, vxVec3(3.5f, 0, 0));
    // A spectator is not in play, however close it stands.
    Player(2, vxVec3(999, 0, 0))->spectating = true;
    for (int seed : {0, 1, 2, 12345}) {
        game.random.SetSeed(seed);
        EXPECT_EQ(game.SelectInitialSpawnPoint(player), farSpot) << seed;
        EXPECT_NE(game.random.GetSeed(), seed);  // half of two spots is one: still a draw
    }
    ASSERT_EQ(game.spawnSpots[1].ent, nearSpot);
    EXPECT_EQ(game.spawnSpots[1].dist, 12);  // 3.5 squared, truncated
    // The other player stands at 3.5, so the far spot is 996.5 away, which squared is 993012.25
    // and is truncated like the near one.
    EXPECT_EQ(game.spawnSpots[0].dist, 993012);

    // Four spots: one of the two farthest, as the draw says.
    vxEntity* mid = Spot(vxVec3(500, 0, 0));
    vxEntity* near2 = Spot(vxVec3(-10, 0, 0));
    (void)near2;
    vxRandom expected(9);
    game.random.SetSeed(9);
    // The order matters, since the draw is an index into the sorted spots. Measured from 3.5, the
    // squares are 993012 for farSpot, 246512 for mid, 182 for near2 and 12 for nearSpot, so draw 0
    // means farSpot and draw 1 means mid.
    vxEntity* farther[2] = {farSpot, mid};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(game.SelectInitialSpawnPoint(player), farther[expected.RandomInt() % 2]) << i;
    }
}

TEST_F(SpawnPointTest, ASingleSpotIsTakenWithoutADraw) {
    game.isMultiplayer = true;
    vxEntity* only = Spot(vxVec3(0, 0, 0));
    vxPlayer* player = Player(0, vxVec3(0, 0, 0));
    player->useInitialSpawns = false;
    Player(1, vxVec3(50, 0, 0));
    game.random.SetSeed(3);
    EXPECT_EQ(game.SelectInitialSpawnPoint(player), only);
    EXPECT_EQ(game.random.GetSeed(), 3);
    // The distance is worked out even though there is nothing to choose: 50 squared is 2500.
    EXPECT_EQ(game.spawnSpots[0].dist, 2500);
}

// The comparison looks at the distance alone, with the largest possible int as the extreme case.
// The two spots with 9 compare as equal, so nothing may rely on their order among themselves.
TEST(SpawnSpotOrderTest, LargerDistancesSortFirst) {
    vxSpawnSpot spots[] = {{nullptr, 5}, {nullptr, 9}, {nullptr, 1}, {nullptr, 0x7fffffff}, {nullptr, 9}};
    qsort(spots, 5, sizeof(vxSpawnSpot), CompareSpawnSpotDistance);
    const int sorted[] = {0x7fffffff, 9, 9, 5, 1};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(spots[i].dist, sorted[i]) << i;
    }
    EXPECT_EQ(CompareSpawnSpotDistance(&spots[1], &spots[2]), 0);
}

class SpawnFunctionTest : public ScriptRunTest {};

// A definition with a spawnfunc counts as a successful spawn but yields no entity, so callers must
// expect true together with a null pointer. The script thread is only set up by the call, and its
// output appears after the next frame.
TEST_F(SpawnFunctionTest, ASpawnFunctionRunsAtTheNextThreadServiceAndMakesNoEntity) {
    game.spawnForReal = true;
    game.defs["scripted"] = Dict({{"spawnfunc", "spawner"}, {"extra", "1"}});
    ASSERT_EQ(Compile("void spawner() { sys.print(\"spawned\"); }"), "");
    game.printed.clear();
    vxEntity* ent = reinterpret_cast<vxEntity*>(&game);  // must be reset
    EXPECT_TRUE(game.SpawnEntityFromDict(Dict({{"classname", "scripted"}, {"name", "s1"}}), &ent, true));
    EXPECT_EQ(ent, nullptr);
    EXPECT_EQ(game.printed, "");
    EXPECT_EQ(game.spawnedEntities.Num(), 0);
    // No entity took the arguments: they stay until the next spawn.
    EXPECT_STREQ(game.spawnArgs.GetString("extra"), "1");
    EXPECT_STREQ(game.spawnArgs.GetString("name"), "s1");
    EXPECT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "spawned");
    EXPECT_TRUE(game.warnings.empty());
}

// Pins the sequence, as a changed generator would alter every seeded choice. The draws fit a seed
// multiplied by 69069 plus 1, of which the low 15 bits are returned: seed 0 gives 1, then 69070,
// whose low 15 bits are 3534.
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
