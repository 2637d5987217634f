// The game's console commands: their table, and the anim listing and reload.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "game/GameCommands.h"
#include "game/anim/Anim.h"
#include "game/anim/MD5Anim.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

class vxRecordingCmdSystem : public vxCmdSystemDouble {
public:
    struct Command {
        std::string name;
        cmdHandlerFn handler;
        int flags;
        std::string description;
    };
    std::vector<Command> added;
    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn) override {
        added.push_back({name, handler, flags, description});
    }
};

TEST(GameCommandsTest, RegistersTheCommandsThatExistInTableOrder) {
    vxRecordingCmdSystem commands;
    vxScopedGlobal<vxCmdSystem> installed(cmdSystem, &commands);
    vxGameCommands::Register();
    ASSERT_EQ(commands.added.size(), 8u);
    EXPECT_EQ(commands.added[0].name, "game_memory");
    EXPECT_EQ(commands.added[0].handler, &vxClass::GameMemoryCommand);
    EXPECT_EQ(commands.added[0].description, "displays game class info");
    EXPECT_EQ(commands.added[1].name, "listClasses");
    EXPECT_EQ(commands.added[1].handler, &vxClass::ListClassesCommand);
    EXPECT_EQ(commands.added[1].description, "lists game classes");
    EXPECT_EQ(commands.added[0].flags, CMDF_GAME);
    EXPECT_EQ(commands.added[1].flags, CMDF_GAME);
    EXPECT_EQ(commands.added[2].name, "listThreads");
    EXPECT_EQ(commands.added[2].description, "lists script threads");
    EXPECT_EQ(commands.added[2].flags, CMDF_GAME | CMDF_CHEAT);
    EXPECT_EQ(commands.added[3].name, "testSave");
    EXPECT_EQ(commands.added[3].description, "writes out a test savegame");
    EXPECT_EQ(commands.added[3].flags, CMDF_GAME | CMDF_CHEAT);
    EXPECT_EQ(commands.added[4].name, "reloadanims");
    EXPECT_EQ(commands.added[4].description, "reloads animations");
    EXPECT_EQ(commands.added[4].flags, CMDF_GAME | CMDF_CHEAT);
    EXPECT_EQ(commands.added[5].name, "listAnims");
    EXPECT_EQ(commands.added[5].description, "lists all animations");
    EXPECT_EQ(commands.added[5].flags, CMDF_GAME);
    EXPECT_EQ(commands.added[6].name, "serverMapRestart");
    EXPECT_EQ(commands.added[6].description, "restart the current game");
    EXPECT_EQ(commands.added[6].flags, CMDF_GAME);
    EXPECT_EQ(commands.added[7].name, "serverNextMap");
    EXPECT_EQ(commands.added[7].description, "change to the next map");
    EXPECT_EQ(commands.added[7].flags, CMDF_GAME);
}

// An entity with an animator of its own, for the listing's count.
class vxAnimatedDouble : public vxEntity {
public:
    vxAnimator animator;
    vxAnimator* GetAnimator() override { return &animator; }
};

class AnimCommandsTest : public AnimTest {
protected:
    AnimCommandsTest() {
        vxGameCommands::Register();
        for (const auto& c : commands.added) {
            handlers[c.name] = c.handler;
        }
    }
    void Run(const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false, false);
        game.printed.clear();
        handlers.at(args.Argv(0))(args);
    }

    vxRecordingCmdSystem commands;
    vxScopedGlobal<vxCmdSystem> installed{cmdSystem, &commands};
    std::map<std::string, cmdHandlerFn> handlers;
};

TEST_F(AnimCommandsTest, ListAnimsListsTheCacheThenTheEntityAnimators) {
    ASSERT_NE(animCache.GetAnim("anims/walk.md5anim"), nullptr);
    game.printed.clear();
    animCache.ListAnims();
    const std::string cacheListing = game.printed;

    vxAnimatedDouble animated;
    vxEntity plain;
    animated.spawnNode.AddToEnd(game.spawnedEntities);
    plain.spawnNode.AddToEnd(game.spawnedEntities);
    Run("listAnims");
    EXPECT_EQ(game.printed,
              cacheListing + std::to_string(animated.animator.Allocated()) + " memory used in 1 entity animators\n");
    animated.spawnNode.Remove();
    plain.spawnNode.Remove();

    // With a definition's name: its model's anims, none without a model.
    Run("listAnims monster_none");
    EXPECT_EQ(game.printed, "Entitydef 'monster_none' not found\n");
    game.defs["monster_plain"] = vxDict();
    Run("listAnims monster_plain");
    EXPECT_EQ(game.printed, "----------------\n0 anims\n");
}

TEST_F(AnimCommandsTest, ReloadAnimsReadsTheFilesAgainUnlessCheatsAreRefused) {
    vxMD5Anim* walk = animCache.GetAnim("anims/walk.md5anim");
    ASSERT_NE(walk, nullptr);
    const int walkFrames = walk->NumFrames();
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
    EXPECT_EQ(walk->NumFrames(), animCache.GetAnim("anims/still.md5anim")->NumFrames());
    game.localPlayer = nullptr;
}

}  // namespace
