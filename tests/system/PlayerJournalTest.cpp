// The main job's journal as a child process: the shipped walk replayed with "com_journal 2" on
// the two-room map, three screenshots, a clean quit, and the walk's end in the east room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

// The doorway's plane: the east room lies beyond it along +X.
const float DOORWAY_X = 16.0f;
const float CAMERA_DISTANCE = 350.0f;

TEST(PlayerJournalTest, DISABLED_TheShippedWalkEndsInTheEastRoom) {
    vxTempFolder folder{"vx_player_journal"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const std::string script = std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py";
    const std::string command = "python3 '" + script + "' '" + save + "/base' '" + VX_SOURCE_DIR + "/base' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<std::string> args = {
        "+set", "fs_basepath", VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
        save,   "+set",        "com_journal", "2",    "+map",          "two_rooms"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Replaying journaled events"), std::string::npos);

    int shots = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(save)) {
        shots += entry.path().filename().string().rfind("shot", 0) == 0;
    }
    EXPECT_EQ(shots, 3);

    // The last view position printed: "x y z : pitch yaw roll"; the camera stands its distance
    // behind the player along -X.
    const size_t at = run.output.rfind(" : ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t lineStart = run.output.rfind('\n', at) + 1;
    std::istringstream line(run.output.substr(lineStart, at - lineStart));
    float x = 0.0f;
    ASSERT_TRUE(line >> x) << run.output.substr(lineStart, at - lineStart);
    EXPECT_GT(x + CAMERA_DISTANCE, DOORWAY_X) << "the player ends in the east room";
}

}  // namespace
