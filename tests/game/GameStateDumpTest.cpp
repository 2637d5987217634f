// "writeGameState" over the two-room fixture map: one empty block per occupied slot below the
// table's extent (the world's slot lies beyond it), under the name the command derives, and
// the count on the console.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/files/File.h"
#include "game/TypeInfo.h"
#include "tests/game/MapTestSupport.h"

namespace {

// The map files, and what the game writes kept by name.
class vxDumpFiles : public vxMapFiles {
public:
    std::map<std::string, std::string> saved;
    vxFile* OpenFileWrite(const char* relativePath, const char*) override { return new vxFile_Memory(relativePath); }
    void CloseFile(vxFile* f) override {
        vxFile_Memory* memory = static_cast<vxFile_Memory*>(f);
        std::string text(static_cast<size_t>(memory->Length()), '\0');
        memory->MakeReadOnly();
        memory->Read(&text[0], memory->Length());
        saved[memory->GetName()] = text;
        delete f;
    }
};

class GameStateDumpTest : public MapGameTest {
protected:
    vxDumpFiles dumps;
    vxScopedGlobal<vxFileSystem> dumpsInstalled{fileSystem, &dumps};
    vxScopedGlobal<vxLibFileSystem> dumpsLibInstalled{vxLib::fileSystem, &dumps};
};

TEST_F(GameStateDumpTest, TheTwoRoomsMapDumpsAnEmptyBlockPerEntity) {
    Start();
    game.printed.clear();
    vxCmdArgs args;
    args.TokenizeString("writeGameState", false, false);
    vxGameStateTool::WriteGameStateCommand(args);
    EXPECT_EQ(game.printed, "5 entities written\n");
    std::ifstream golden(VX_TEST_DATA "/game/two_rooms.gameState.txt", std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    ASSERT_EQ(dumps.saved.count("GameState.gameState.txt"), 1u);
    EXPECT_EQ(dumps.saved["GameState.gameState.txt"], expected.str());
}

}  // namespace
