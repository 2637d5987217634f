// The game's console commands: their table, the listings, the script and diagnostic commands,
// the kill commands, and the anim listing and reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "game/EditCommands.h"
#include "game/GameCommands.h"
#include "game/anim/Anim.h"
#include "game/anim/MD5Anim.h"
#include "game/anim/TestModel.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/items/Projectile.h"
#include "game/movers/Moveable.h"
#include "tests/game/CommandTestSupport.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// The rows of the command table whose handlers exist, in the table's order.
struct Row {
    const char* name;
    int flags;
    const char* description;
    // Null where the command offers no completion of its arguments.
    argCompletionFn completion;
};
// The test compares flags for equality, so a cheat command must carry exactly these two bits, and
// a command open to all just the game bit.
const int G = CMDF_GAME;
const int C = CMDF_GAME | CMDF_CHEAT;
// Written out by hand and compared row by row with what Register adds. A new, moved or reworded
// command has to be changed here at the same position, or the test fails from that index on.
const Row tableRows[] = {
    {"listTypeInfo", G, "list type info", nullptr},
    {"writeGameState", G, "write game state", nullptr},
    {"testSaveGame", C, "test a save game for a level", nullptr},
    {"game_memory", G, "displays game class info", nullptr},
    {"listClasses", G, "lists game classes", nullptr},
    {"listThreads", C, "lists script threads", nullptr},
    {"listEntities", C, "lists game entities", nullptr},
    {"listActiveEntities", C, "lists active game entities", nullptr},
    {"listMonsters", C, "lists monsters", nullptr},
    {"listSpawnArgs", C, "list the spawn args of an entity", vxGameLocal::ArgCompletion_EntityName},
    {"say", G, "text chat", nullptr},
    {"sayTeam", G, "team text chat", nullptr},
    {"addChatLine", G, "internal use - core to game chat lines", nullptr},
    {"gameKick", G, "same as kick, but recognizes player names", nullptr},
    {"give", C, "gives one or more items", nullptr},
    {"centerview", G, "centers the view", nullptr},
    {"god", C, "enables god mode", nullptr},
    {"notarget", C, "disables the player as a target", nullptr},
    {"noclip", C, "disables collision detection for the player", nullptr},
    {"kill", G, "kills the player", nullptr},
    {"where", C, "prints the current view position", nullptr},
    {"getviewpos", C, "prints the current view position", nullptr},
    {"setviewpos", C, "sets the current view position", nullptr},
    {"teleport", C, "teleports the player to an entity location", vxGameLocal::ArgCompletion_EntityName},
    {"trigger", C, "triggers an entity", vxGameLocal::ArgCompletion_EntityName},
    {"spawn", C, "spawns a game entity", vxGameCommands::EntityDefNameCompletion},
    {"damage", C, "apply damage to an entity", vxGameLocal::ArgCompletion_EntityName},
    {"remove", C, "removes an entity", vxGameLocal::ArgCompletion_EntityName},
    {"killMonsters", C, "removes all monsters", nullptr},
    {"killMoveables", C, "removes all moveables", nullptr},
    {"killRagdolls", C, "removes all ragdolls", nullptr},
    {"addline", C, "adds a debug line", nullptr},
    {"addarrow", C, "adds a debug arrow", nullptr},
    {"removeline", C, "removes a debug line", nullptr},
    {"blinkline", C, "blinks a debug line", nullptr},
    {"listLines", C, "lists all debug lines", nullptr},
    {"playerModel", C, "sets the given model on the player", vxGameCommands::ModelDefNameCompletion},
    {"testFx", C, "tests an FX system", vxEditCommands::FxNameCompletion},
    {"testBoneFx", C, "tests an FX system bound to a joint", vxEditCommands::FxNameCompletion},
    {"testLight", C, "tests a light", nullptr},
    {"testPointLight", C, "tests a point light", nullptr},
    {"popLight", C, "removes the last created light", nullptr},
    {"testDeath", C, "tests death", nullptr},
    {"testSave", C, "writes out a test savegame", nullptr},
    {"testModel", C, "tests a model", vxTestModel::ArgCompletion_TestModel},
    {"testSkin", C, "tests a skin on an existing testModel", vxGameCommands::SkinNameCompletion},
    {"testShaderParm", C, "sets a shaderParm on an existing testModel", nullptr},
    {"keepTestModel", C, "keeps the last test model in the game", nullptr},
    {"testAnim", C, "tests an animation", vxTestModel::ArgCompletion_TestAnim},
    {"testParticleStopTime", C, "tests particle stop time on a test model", nullptr},
    {"nextAnim", C, "shows next animation on test model", nullptr},
    {"prevAnim", C, "shows previous animation on test model", nullptr},
    {"nextFrame", C, "shows next animation frame on test model", nullptr},
    {"prevFrame", C, "shows previous animation frame on test model", nullptr},
    {"testBlend", C, "tests animation blending", nullptr},
    {"reloadScript", C, "reloads scripts", nullptr},
    {"script", C, "executes a line of script", nullptr},
    {"listCollisionModels", G, "lists collision models", nullptr},
    {"collisionModelInfo", G, "shows collision model info", nullptr},
    {"reexportmodels", C, "reexports models", vxGameCommands::ExportFileCompletion},
    {"reloadanims", C, "reloads animations", nullptr},
    {"listAnims", G, "lists all animations", nullptr},
    {"aasStats", G, "shows AAS stats", nullptr},
    {"testDamage", C, "tests a damage def", vxGameCommands::EntityDefNameCompletion},
    {"weaponSplat", C, "projects a blood splat on the player weapon", nullptr},
    {"saveSelected", C, "saves the selected entity to the .map file", nullptr},
    {"deleteSelected", C, "deletes selected entity", nullptr},
    {"saveMoveables", C, "save all moveables to the .map file", nullptr},
    {"saveRagdolls", C, "save all ragdoll poses to the .map file", nullptr},
    {"bindRagdoll", C, "binds ragdoll at the current drag position", nullptr},
    {"unbindRagdoll", C, "unbinds the selected ragdoll", nullptr},
    {"saveLights", C, "saves all lights to the .map file", nullptr},
    {"saveParticles", C, "saves all lights to the .map file", nullptr},
    {"clearLights", C, "clears all lights", nullptr},
    {"gameError", C, "causes a game error", nullptr},
    {"disasmScript", C, "disassembles script", nullptr},
    {"recordViewNotes", C, "record the current view position with notes", nullptr},
    {"showViewNotes", C, "show any view notes for the current map, successive calls will cycle to the next note",
     nullptr},
    {"closeViewNotes", C, "close the view showing any notes for this map", nullptr},
    {"exportmodels", C, "exports models", vxGameCommands::ExportFileCompletion},
    {"serverMapRestart", G, "restart the current game", nullptr},
    {"serverNextMap", G, "change to the next map", nullptr},
    {"clientMessageMode", G, "ingame gui message mode", nullptr},
    {"clientVoiceChat", G, "voice chats: clientVoiceChat <sound shader>", nullptr},
    {"clientVoiceChatTeam", G, "team voice chats: clientVoiceChat <sound shader>", nullptr},
    {"clientDropWeapon", G, "drop current weapon", nullptr},
    {"serverForceReady", G, "force all players ready", nullptr},
    {"nextGUI", C, "teleport the player to the next func_static with a gui", nullptr},
    {"testid", C, "output the string for the specified id.", nullptr},
};

TEST(GameCommandsTest, RegistersTheCommandsThatExistInTableOrder) {
    vxCommandRecorder commands;
    // The recorder is declared before the guard that installs it, so it is destroyed after the
    // guard.
    vxScopedGlobal<vxCmdSystem> installed(cmdSystem, &commands);
    vxGameCommands::Register();
    // This must stop the test rather than just fail it: the loop indexes tableRows by the number
    // of added commands and would run past its end if there were more.
    ASSERT_EQ(commands.added.size(), sizeof(tableRows) / sizeof(tableRows[0]));
    for (size_t i = 0; i < commands.added.size(); i++) {
        const vxCommandRecorder::Command& added = commands.added[i];
        EXPECT_EQ(added.name, tableRows[i].name) << i;
        EXPECT_EQ(added.flags, tableRows[i].flags) << added.name;
        EXPECT_EQ(added.description, tableRows[i].description) << added.name;
        EXPECT_EQ(added.completion, tableRows[i].completion) << added.name;
    }
    // Positions 3 and 4 are game_memory and listClasses, whose handlers belong to vxClass and not
    // to vxGameCommands.
    EXPECT_EQ(commands.added[3].handler, &vxClass::GameMemoryCommand);
    EXPECT_EQ(commands.added[4].handler, &vxClass::ListClassesCommand);
    // "addline" and "addarrow" share their handler, as "where" and "getviewpos" do.
    const auto handlerOf = [&](const char* name) {
        for (const vxCommandRecorder::Command& c : commands.added) {
            if (c.name == name) {
                return c.handler;
            }
        }
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type needs; a bare nullptr would not compile.
        return cmdHandlerFn(nullptr);
    };
    EXPECT_EQ(handlerOf("addline"), handlerOf("addarrow"));
    EXPECT_EQ(handlerOf("where"), handlerOf("getviewpos"));

    // Shutdown removes by the game flag alone, so the engine's commands stay.
    vxGameCommands::Unregister();
    EXPECT_EQ(commands.removedFlags, std::vector<int>{CMDF_GAME});
}

// An entity with an animator of its own, for the listing's count.
class vxAnimatedDouble : public vxEntity {
public:
    vxAnimator animator;
    vxAnimator* GetAnimator() override { return &animator; }
};

class AnimCommandsTest : public AnimTest {
protected:
    // The recorder and its guard are members, so they are in place before this body runs and
    // Register reaches the recorder. The handlers are then copied into a map by name for Run.
    AnimCommandsTest() {
        vxGameCommands::Register();
        for (const auto& c : commands.added) {
            handlers[c.name] = c.handler;
        }
    }
    // Splits the text into arguments and calls the handler directly. The printed text is emptied
    // first, so each check sees the output of one command, and an unregistered name throws from
    // at().
    void Run(const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false, false);
        game.printed.clear();
        handlers.at(args.Argv(0))(args);
    }

    // Member order matters: the recorder must exist before the guard is given its address.
    vxCommandRecorder commands;
    vxScopedGlobal<vxCmdSystem> installed{cmdSystem, &commands};
    std::map<std::string, cmdHandlerFn> handlers;
};

TEST_F(AnimCommandsTest, ListAnimsListsTheCacheThenTheEntityAnimators) {
    // Loading one anim gives the cache something to list, and the output is cleared because
    // loading may print as well.
    ASSERT_NE(animCache.GetAnim("anims/walk.md5anim"), nullptr);
    game.printed.clear();
    animCache.ListAnims();
    // The cache's own listing is taken as the expected start, so this test covers the order of the
    // two parts and the closing line, not the listing's format.
    const std::string cacheListing = game.printed;

    vxAnimatedDouble animated;
    // An entity without an animator is in the spawned list too, and the count must still be 1.
    vxEntity plain;
    animated.spawnNode.AddToEnd(game.spawnedEntities);
    plain.spawnNode.AddToEnd(game.spawnedEntities);
    Run("listAnims");
    EXPECT_EQ(game.printed,
              cacheListing + std::to_string(animated.animator.Allocated()) + " memory used in 1 entity animators\n");
    // Both entities are locals, so they leave the spawned list before they go out of scope.
    animated.spawnNode.Remove();
    plain.spawnNode.Remove();

    // With a definition's name: its model's anims, none without a model.
    Run("listAnims monster_none");
    EXPECT_EQ(game.printed, "Entitydef 'monster_none' not found\n");
    // An empty definition exists but names no model. That is not an error: the separator is
    // printed with a count of 0, unlike the unknown name just before.
    game.defs["monster_plain"] = vxDict();
    Run("listAnims monster_plain");
    EXPECT_EQ(game.printed, "----------------\n0 anims\n");
}

TEST_F(AnimCommandsTest, ReloadAnimsReadsTheFilesAgainUnlessCheatsAreRefused) {
    vxMD5Anim* walk = animCache.GetAnim("anims/walk.md5anim");
    ASSERT_NE(walk, nullptr);
    const int walkFrames = walk->NumFrames();
    // The walk file now holds the contents of the still one, but the cached anim keeps its old
    // frames until a reload. The check after it makes sure that the two frame counts differ, since
    // equal counts could not show whether a reload took place.
    files.files["anims/walk.md5anim"] = AnimFixture("still.md5anim");
    ASSERT_NE(animCache.GetAnim("anims/still.md5anim")->NumFrames(), walkFrames);

    // A local player in multiplayer: refused, nothing read.
    vxEntity player;
    game.localPlayer = &player;
    game.isMultiplayer = true;
    Run("reloadanims");
    EXPECT_EQ(game.printed, "Not allowed in multiplayer.\n");
    EXPECT_EQ(walk->NumFrames(), walkFrames);

    game.isMultiplayer = false;
    Run("reloadanims");
    // The pointer fetched at the start is used again, so the reload must refill the same anim
    // object rather than put a new one in the cache.
    EXPECT_EQ(walk->NumFrames(), animCache.GetAnim("anims/still.md5anim")->NumFrames());
    // The player is a local, so the game must not keep its address.
    game.localPlayer = nullptr;
}

}  // namespace

namespace {

// The column heads line up with "%4i: %-20s %-20s %s", the row format that Listed uses.
const char* const listHeader =
    " Num  EntityDef            Class                Name\n"
    "--------------------------------------------------------------------\n";

// A few named entities in chosen slots, registered in the spawned list, with the player in 0.
class ListingCommandsTest : public CommandTest {
protected:
    // The names are picked for the filters and the spare lists: crate and Crate2 differ in case as
    // well as length, and rocket is the start of rocket2. Two entities get spawn args so that the
    // byte total has something to add up.
    ListingCommandsTest() {
        player->SetName("player1");
        player->spawnNode.AddToEnd(game.spawnedEntities);
        Add(new vxEntity, 33, "player_start")->spawnArgs.Set("origin", "0 0 0");
        Add(new vxMoveable, 40, "crate")->spawnArgs.Set("mass", "20");
        Add(new vxMoveable, 41, "Crate2");
        Add(new vxProjectile, 42, "rocket");
        Add(new vxProjectile, 43, "rocket2");
    }
    // Puts the entity in its slot and at the end of the spawned list, so the order of the Add
    // calls is the order in which the kill commands queue removals. Returns the entity so that
    // spawn args can be set in the same statement.
    vxEntity* Add(vxEntity* ent, int number, const char* name) {
        ent->entityNumber = number;
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        ent->SetName(name);
        ent->spawnNode.AddToEnd(game.spawnedEntities);
        return ent;
    }
    // The format must take an int and then three strings: definition name, class and entity name.
    // Text beyond 255 characters would be cut off.
    static std::string Line(const char* fmt, int num, const vxEntity* ent) {
        char text[256];
        snprintf(text, sizeof(text), fmt, num, ent->EntityDefName(), ent->ClassName(), ent->Name());
        return text;
    }
    // Builds the whole expected listing for the given slots, which must be in listing order and
    // occupied. The byte total is summed from the live spawn args, so no allocation size is fixed
    // in the test. No slots at all gives the header and two zero totals.
    std::string Listed(std::initializer_list<int> slots) const {
        std::string text = listHeader;
        size_t bytes = 0;
        for (int slot : slots) {
            text += Line("%4i: %-20s %-20s %s\n", slot, game.entities[slot]);
            bytes += game.entities[slot]->spawnArgs.Allocated();
        }
        return text + "..." + std::to_string(slots.size()) + " entities\n..." + std::to_string(bytes) +
               " bytes of spawnargs\n";
    }
    // The entities with a removal queued, in queue order.
    static std::vector<std::string> QueuedRemovals() {
        std::vector<std::string> names;
        for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
            // Events are told apart by the address of their definition. The cast is unchecked and
            // relies on each object with this event being an entity.
            if (ev->GetDef() == &EV_ImmediateRemove) {
                names.push_back(static_cast<vxEntity*>(ev->GetObject())->Name());
            }
        }
        return names;
    }
};

TEST_F(ListingCommandsTest, ListEntitiesFiltersNamesCaseSensitively) {
    // Checks one row against literal text first, because the later expectations are built with the
    // same helper and could not show a wrong format by themselves.
    EXPECT_EQ(Line("%4i: %-20s %-20s %s\n", 40, game.entities[40]),
              "  40: *unknown*            vxMoveable           crate\n");
    EXPECT_EQ(Run("listEntities"), Listed({0, 33, 40, 41, 42, 43}));
    EXPECT_EQ(Run("listEntities player*"), Listed({0, 33}));
    // The arguments are joined and every blank dropped: "player" "*" is "player*".
    EXPECT_EQ(Run("listEntities player *"), Listed({0, 33}));
    EXPECT_EQ(Run("listEntities \"pla yer*\""), Listed({0, 33}));
    EXPECT_EQ(Run("listEntities crate*"), Listed({40}));
    // The question mark stands for exactly one character, so this finds Crate2 and leaves out
    // crate, which is one short. The pattern crate* before it misses Crate2 on case alone.
    EXPECT_EQ(Run("listEntities [cC]rate?"), Listed({41}));
    EXPECT_EQ(Run("listEntities nothing"), std::string(listHeader) + "...0 entities\n...0 bytes of spawnargs\n");
}

TEST_F(ListingCommandsTest, ListActiveEntitiesMarksTheDormant) {
    EXPECT_EQ(Run("listActiveEntities"), std::string(listHeader) + "...0 active entities\n");
    // Slot 42 is linked before 40, so the expected rows show that the listing follows the active
    // list and not the slot numbers. A dormant entity has a dash where the blank after the colon
    // would be.
    game.entities[42]->activeNode.AddToEnd(game.activeEntities);
    game.entities[40]->activeNode.AddToEnd(game.activeEntities);
    game.entities[40]->entityFlags.isDormant = true;
    EXPECT_EQ(Run("listActiveEntities"), std::string(listHeader) +
                                             "  42: *unknown*            vxProjectile         rocket\n"
                                             "  40:-*unknown*            vxMoveable           crate\n"
                                             "...2 active entities\n");
}

TEST_F(ListingCommandsTest, ListSpawnArgsPrintsThePairsOfTheNamedEntity) {
    // A missing name is answered just like an unknown one.
    EXPECT_EQ(Run("listSpawnArgs"), "entity not found\n");
    EXPECT_EQ(Run("listSpawnArgs nobody"), "entity not found\n");
    game.entities[40]->spawnArgs.Set("model", "crate.lwo");
    EXPECT_EQ(Run("listSpawnArgs crate"), "\"mass\"  ^7\"20\"\n\"model\"  ^7\"crate.lwo\"\n");
    // An entity that exists but has no spawn args prints nothing, which keeps it apart from one
    // that was not found.
    EXPECT_EQ(Run("listSpawnArgs Crate2"), "");
}

TEST_F(ListingCommandsTest, KillCommandsQueueRemovalsAndSpareNamesCaseSensitively) {
    // The name crate2 equals neither crate nor Crate2, so nothing is spared and both are queued.
    Run("killMoveables crate2");
    EXPECT_EQ(QueuedRemovals(), (std::vector<std::string>{"crate", "Crate2"}));
    // Nothing services the queue here, so it is emptied by hand; the next check would otherwise
    // see the old removals as well.
    vxEvent::ClearEventList();
    Run("killMoveables Crate2 crate");
    EXPECT_TRUE(QueuedRemovals().empty());
    // No monster class yet: the projectiles go, but the two spared.
    Run("killMonsters rocket");
    EXPECT_EQ(QueuedRemovals(), std::vector<std::string>{"rocket2"});
    vxEvent::ClearEventList();
    Run("killRagdolls");
    EXPECT_TRUE(QueuedRemovals().empty());
    // The entities stay until the queue is serviced.
    EXPECT_NE(game.entities[43], nullptr);

    // The shared routine by class: subclasses count.
    vxCmdArgs args;
    // The first word is the command itself and the names after it are spared. With the base entity
    // class as the filter, each spawned entity but player1 is queued, in the order they were
    // added.
    args.TokenizeString("kill player1", false, false);
    vxGameCommands::KillEntitiesOfType(args, vxEntity::Type);
    EXPECT_EQ(QueuedRemovals(), (std::vector<std::string>{"player_start", "crate", "Crate2", "rocket", "rocket2"}));
    vxEvent::ClearEventList();

    // Refused once, in multiplayer; nothing without a player at all.
    game.isMultiplayer = true;
    EXPECT_EQ(Run("killMonsters"), "Not allowed in multiplayer.\n");
    EXPECT_EQ(Run("killRagdolls"), "Not allowed in multiplayer.\n");
    game.isMultiplayer = false;
    // The player is unlinked before it is removed. Without one the command ends silently: no
    // refusal is printed and nothing is queued.
    player->spawnNode.Remove();
    RemovePlayer();
    EXPECT_EQ(Run("killMoveables"), "");
    EXPECT_TRUE(QueuedRemovals().empty());
}

TEST_F(ListingCommandsTest, DeadPlayersMayKillButNotListCollisionModels) {
    // With health 0 the kill command still queues both moveables, while the three diagnostic
    // commands print the refusal. The two groups ask for different permissions.
    player->health = 0;
    Run("killMoveables");
    EXPECT_EQ(QueuedRemovals().size(), 2u);
    vxEvent::ClearEventList();
    EXPECT_EQ(Run("listCollisionModels"), "You must be alive to use this command.\n");
    EXPECT_EQ(Run("collisionModelInfo all"), "You must be alive to use this command.\n");
    EXPECT_EQ(Run("aasStats"), "You must be alive to use this command.\n");
}

TEST_F(ListingCommandsTest, DiagnosticsReportMissingNavigationAndTheirUsage) {
    // The fixture's player is alive here, so these commands get past the permission check and
    // report what is really lacking: an argument, or navigation data for index 0.
    EXPECT_EQ(Run("collisionModelInfo"),
              "usage: collisionModelInfo <modelNum>\n"
              "use 'all' instead of the model number for accumulated info\n");
    EXPECT_EQ(Run("aasStats"), "No aas #0 loaded\n");
}

TEST_F(ListingCommandsTest, GameErrorAndReloadScriptEndThroughTheErrorPath) {
    EXPECT_EQ(ErrorOf([&] { Run("gameError"); }), "game error");
    // Reloading scripts ends the map, which frees the entities. The player is unlinked and the
    // fixture's pointer cleared beforehand, so that it is not left naming a freed object.
    player->spawnNode.Remove();
    player = nullptr;  // the map's end frees it
    const std::string error = ErrorOf([&] { Run("reloadScript"); });
    EXPECT_EQ(error, "Exiting map to reload scripts");
    // The shutdown text and the empty slot show that the map was really ended and not just that
    // the error was raised.
    EXPECT_NE(game.printed.find("----- Game Map Shutdown -----\n"), std::string::npos);
    EXPECT_EQ(game.entities[40], nullptr);
    // The map's end freed the player, so this pointer is cleared before the fixture is torn down.
    game.localPlayer = nullptr;
}

}  // namespace

#include "tests/game/script/ScriptRunSupport.h"

namespace {

// "script" over a compiled program, with a living player for the permission check.
class ScriptCommandTest : public ScriptRunTest {
protected:
    // Registers the commands with the recorder, which already exists as a member, and puts a
    // living player in slot 0. The tests lower its health to 0 to be refused.
    ScriptCommandTest() {
        vxGameCommands::Register();
        player = new vxCommandPlayer;
        player->health = 100;
        game.entities[0] = player;
        game.spawnIds[0] = 1;
    }
    // Returns what this one line printed; warnings go to game.warnings and are not part of it.
    std::string Run(const char* line) {
        game.printed.clear();
        commands.Run(line);
        return game.printed;
    }
    // Each accepted script line becomes a function named after a running number, so looking up
    // that name shows whether line n was compiled.
    bool Compiled(int n) const {
        return program->FindFunction(("ConsoleFunction_" + std::to_string(n)).c_str()) != nullptr;
    }

    vxCommandRecorder commands;
    vxScopedGlobal<vxCmdSystem> commandsInstalled{cmdSystem, &commands};
    vxCommandPlayer* player;
};

// One test holds every "script" line of the process: the function counter is never reset.
TEST_F(ScriptCommandTest, EachLineCompilesANewFunctionThatRunsAtOnce) {
    // The numbers run through the whole test: 0 and 1 for the first two lines, 2 for the one that
    // fails to compile, 3 and 4 for the next two, 5 for the empty line and 6 for the quoted one.
    // Inserting a line shifts the numbers after it.
    ASSERT_EQ(Compile(TestEventDeclarations()), "");
    vxScriptTestEntity* crate = AddEntity(40, "crate");
    crate->spawnNode.AddToEnd(game.spawnedEntities);

    // Saving is possible before the first console script, so the refusal near the end comes from
    // the lines run in between.
    EXPECT_TRUE(game.CanSaveGame());
    EXPECT_EQ(Run("script $crate.testInt(2)"), "");
    EXPECT_TRUE(Compiled(0));
    EXPECT_EQ(crate->calls, std::vector<std::string>{"int 2"});
    EXPECT_EQ(Run("script $crate.testInt(3); $crate.testInt(4)"), "");
    EXPECT_TRUE(Compiled(1));
    EXPECT_EQ(crate->calls, (std::vector<std::string>{"int 2", "int 3", "int 4"}));

    // A line that does not compile: the compiler's report, no thread, and the number is used.
    const int threads = vxThread::NumThreads();
    EXPECT_NE(Run("script this is not script"), "");
    EXPECT_EQ(vxThread::NumThreads(), threads);
    EXPECT_EQ(crate->calls.size(), 3u);
    EXPECT_EQ(Run("script $crate.testInt(5)"), "");
    EXPECT_TRUE(Compiled(3));
    EXPECT_EQ(crate->calls.back(), "int 5");

    // The line is compiled as typed: its strings keep their quotes, its lists their commas.
    EXPECT_EQ(Run("script $crate.testEcho(\"hi there\"); $crate.testInt($crate.testAdd(5, 1))"), "");
    EXPECT_TRUE(Compiled(4));
    EXPECT_EQ(crate->calls,
              (std::vector<std::string>{"int 2", "int 3", "int 4", "int 5", "echo hi there", "add", "int 6"}));

    // Refused without a living player: nothing compiled, the counter stays.
    player->health = 0;
    EXPECT_EQ(Run("script $crate.testInt(6)"), "You must be alive to use this command.\n");
    player->health = 100;
    // An empty line is accepted and uses number 5 without calling anything, so the last recorded
    // call is still the earlier one. It follows the refused line, which shows that the refusal
    // used no number.
    EXPECT_EQ(Run("script"), "");
    EXPECT_TRUE(Compiled(5));
    EXPECT_EQ(crate->calls.back(), "int 6");

    // The line typed in quotes, as a console line with blanks is, runs as the bare line does; it
    // once compiled as a string that did nothing.
    game.warnings.clear();
    EXPECT_EQ(Run("script \"$crate.testInt(7); $crate.testInt(8)\""), "");
    EXPECT_TRUE(Compiled(6));
    EXPECT_EQ(crate->calls.back(), "int 8");
    // Seven calls were recorded before, and the quoted line adds int 7 and int 8.
    EXPECT_EQ(crate->calls.size(), 9u);
    // The streamed text is evaluated only when the check fails, and then there is a first warning
    // to show.
    EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];

    // A line that compiles yet does nothing says so, and starts no thread.
    const struct {
        const char* line;
        // The warning quotes the line as it was compiled. One pair of quotes around the whole line
        // is taken off, so a quoted empty line reads the same as a bare one, while two separate
        // strings keep all their quotes.
        const char* warning;
    } idle[] = {
        {"script", "script: \"\" does nothing"},
        {"script \"\"", "script: \"\" does nothing"},
        {"script float unused", "script: \"float unused\" does nothing"},
        {"script \"hi\" \"there\"", "script: \"\"hi\" \"there\"\" does nothing"},
    };
    for (const auto& c : idle) {
        game.warnings.clear();
        // The thread count is taken anew for each line and must be unchanged after it: a line
        // without effect leaves just its warning behind.
        const int before = vxThread::NumThreads();
        Run(c.line);
        EXPECT_EQ(vxThread::NumThreads(), before) << c.line;
        EXPECT_EQ(game.warnings, std::vector<std::string>{c.warning}) << c.line;
    }
    EXPECT_EQ(crate->calls.size(), 9u);

    // A save now could never be loaded, which compiles only the map's files: it is refused, with
    // the reason, until the program starts over with the next map.
    game.printed.clear();
    EXPECT_FALSE(game.CanSaveGame());
    EXPECT_NE(game.printed.find("Can't save after a console \"script\" command"), std::string::npos) << game.printed;
    program->Restart();
    EXPECT_TRUE(game.CanSaveGame());
}

TEST_F(ScriptCommandTest, ReloadScriptStartsTheProgramOverFromTheMainScript) {
    // The main script is put into the in-memory files because the restarted program compiles it
    // from there. A function compiled earlier must be gone afterwards and the main one present,
    // even though the command ends in an error.
    files.files["script/vorn_main.script"] = "void vorn_main() {}\n";
    ASSERT_EQ(Compile("void old_function() {}\n"), "");
    EXPECT_EQ(ErrorOf([&] { Run("reloadScript"); }), "Exiting map to reload scripts");
    EXPECT_EQ(program->FindFunction("old_function"), nullptr);
    EXPECT_NE(program->FindFunction("vorn_main"), nullptr);
}

}  // namespace

#include "game/DebugLines.h"
#include "tests/support/MemoryFiles.h"

namespace {

// Command lines are typed input: every command, with every shape of bad arguments, with and
// without a living player, before any map. Each prints at most its usage or refusal and
// leaves the debug lines, the files and the event queue as they were.
class BadInputTest : public CommandTest {
protected:
    // The same in-memory file system stands behind both the game's and the library's pointer, so a
    // file written through either turns up in one map. It is declared first because both guards
    // take its address.
    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesInstalled{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesInstalled{vxLib::fileSystem, &files};
};

TEST_F(BadInputTest, EveryCommandSurvivesBadArguments) {
    // These end through the error path, run script or spawn for real, each tested on its own.
    const std::vector<std::string> skipped = {"gameError",     "reloadScript", "script",    "serverMapRestart",
                                              "serverNextMap", "testSave",     "testDeath", "testDamage",
                                              "testModel",     "testFx"};
    // Each shape starts with a blank because it is appended straight to the command name; the
    // empty one runs the bare command. Among them are numbers too large for their type, nan and
    // inf, half-written numbers, empty strings, wildcards, a path leading upwards and more
    // arguments than any usage text asks for.
    const char* const argumentShapes[] = {
        "",
        " 1",
        " x",
        " 1 2",
        " nan inf -inf 1e999 -1e999 0x10 +- 7 8 9",
        " \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"",
        " -1",
        " 99999999999999999999",
        " ../../x 1 2",
        " * ? [ ] ;",
        " a b c d e f g h i j k l m n o p q r s t u v w x y z",
    };
    // The round with the player has to come first, since the player is removed and not put back.
    for (int withPlayer = 1; withPlayer >= 0; withPlayer--) {
        if (!withPlayer) {
            RemovePlayer();
        }
        // Walks the registered commands rather than a fixed list, so a newly added command is
        // tried with all shapes unless it is named in skipped.
        for (const vxCommandRecorder::Command& c : commands.added) {
            if (std::find(skipped.begin(), skipped.end(), c.name) != skipped.end()) {
                continue;
            }
            for (const char* shape : argumentShapes) {
                const std::string line = c.name + shape;
                // addline and addarrow add for real: take the line away again.
                const bool adds = c.name == "addline" || c.name == "addarrow";
                Run(line.c_str());
                if (adds) {
                    // The table is empty before each line, so clearing all of it removes just what
                    // this line added.
                    for (int i = 0; i < MAX_DEBUGLINES; i++) {
                        vxDebugLines::Table()[i].used = false;
                    }
                }
                for (int i = 0; i < MAX_DEBUGLINES; i++) {
                    // Stops at the first leftover, because a line still in the table would make
                    // each later command look at fault. The file check below stops for the same
                    // reason.
                    ASSERT_FALSE(vxDebugLines::Table()[i].used) << line;
                }
                ASSERT_TRUE(files.files.empty()) << line;
                EXPECT_EQ(vxEvent::NumQueued(), 0) << line;
            }
        }
    }
}

}  // namespace
