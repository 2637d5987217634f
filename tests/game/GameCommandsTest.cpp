// The game's console commands reach the class listings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameCommands.h"
#include "game/gamesys/Class.h"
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
    ASSERT_EQ(commands.added.size(), 6u);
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
    EXPECT_EQ(commands.added[4].name, "serverMapRestart");
    EXPECT_EQ(commands.added[4].description, "restart the current game");
    EXPECT_EQ(commands.added[4].flags, CMDF_GAME);
    EXPECT_EQ(commands.added[5].name, "serverNextMap");
    EXPECT_EQ(commands.added[5].description, "change to the next map");
    EXPECT_EQ(commands.added[5].flags, CMDF_GAME);
}

}  // namespace
