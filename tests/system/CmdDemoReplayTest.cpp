// A command demo recorded on the two-room map, with the demo monster, the walker and the level
// script's timed crate in it, replayed in the same run: every replayed tic's consistency value
// matches the recorded one, the replay ends after the recorded tics and the player's view stands
// where it stood when the demo was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

// Server info, 32 pairs of dictionaries and the spawn commands come before the tic records.
const int CMD_DEMO_RECORD_BYTES = 36;

// The rest of the line after each occurrence of the text, in order.
std::vector<std::string> LinesAfter(const std::string& output, const std::string& text) {
    std::vector<std::string> found;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
        const size_t end = output.find('\n', at + text.size());
        found.push_back(output.substr(at + text.size(), end - at - text.size()));
    }
    return found;
}

TEST(CmdDemoReplayTest, ADemoOfTenSecondsOnTheTwoRoomMapReplaysTicForTic) {
    vxTempFolder folder{"vx_cmd_demo_replay"};
    ASSERT_TRUE(folder.Created());
    // A frame runs one tic ("com_fixedTic 1") and no wipe hides the first frames, so 600 frames
    // are ten seconds of game: the level script breaks the crate at the end of them.
    const std::vector<std::string> args = {
        "+set", "com_fixedTic", "1", "+set", "com_wipeSeconds", "0", "+set", "fs_basepath", VX_SOURCE_DIR,
        "+set", "fs_configpath", folder / "config", "+set", "fs_savepath", folder / "save", "+set", "r_mode", "-1",
        "+set", "r_customWidth", "160", "+set", "r_customHeight", "120", "+map", "two_rooms", "+wait", "600",
        "+getviewpos", "+writeCmdDemo", "fight", "+wait", "2", "+playCmdDemo", "fight", "+wait", "660",
        "+getviewpos", "+quit"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    options.timeoutMilliseconds = 240000;
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Consistency failure"), std::string::npos) << run.output;

    const std::string demo = folder / "save/korvath/demos/fight.cdemo";
    std::error_code error;
    const auto bytes = std::filesystem::file_size(demo, error);
    ASSERT_FALSE(error) << demo;
    // The records end the file; the starting state before them is far shorter than ten seconds
    // of them, and with one client a record stands for a tic.
    const std::vector<std::string> completed = LinesAfter(run.output, "Command demo completed at logIndex ");
    ASSERT_EQ(completed.size(), 1u) << run.output;
    const long tics = atol(completed[0].c_str());
    EXPECT_GE(tics, 600) << run.output;
    EXPECT_LT(tics, 700) << run.output;
    const long startingState = static_cast<long>(bytes) - tics * CMD_DEMO_RECORD_BYTES;
    EXPECT_GE(startingState, 32 * 2 * 4 + 1024) << "the file holds exactly the replayed tics";
    EXPECT_LT(startingState, 16384) << "the file holds exactly the replayed tics";

    // The view where the recording left it, to the printed digit: "(x y z) yaw".
    std::vector<std::string> views;
    for (const std::string& line : LinesAfter(run.output, "\n(")) {
        float x, y, z, yaw;
        if (sscanf(line.c_str(), "%f %f %f) %f", &x, &y, &z, &yaw) == 4) {
            views.push_back(line);
        }
    }
    ASSERT_EQ(views.size(), 2u) << run.output;
    EXPECT_EQ(views[0], views[1]);
}

}  // namespace
