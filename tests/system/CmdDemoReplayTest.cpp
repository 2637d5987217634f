// A command demo recorded on the two-room map while the shipped journal walks the player from
// its start through the doorway into the east room, where the demo monster stands, then played
// back in a second run: the replay ends after the recorded tics, every replayed tic's
// consistency value matches the recorded one and the player's view ends where it stood when the
// demo was written. A timed replay of two minutes of tics reports each minute and the game time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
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

// "(x y z) yaw" lines of "getviewpos".
std::vector<std::string> Views(const std::string& output) {
    std::vector<std::string> views;
    for (const std::string& line : LinesAfter(output, "\n(")) {
        float x, y, z, yaw;
        if (sscanf(line.c_str(), "%f %f %f) %f", &x, &y, &z, &yaw) == 4) {
            views.push_back(line);
        }
    }
    return views;
}

// A frame runs one tic ("com_fixedTic 1") and no wipe hides the first frames, so a count of
// frames is game time whatever the machine's load.
vxEngineRun RunEngine(const vxTempFolder& folder, std::vector<std::string> args) {
    std::vector<std::string> all = {
        "+set",         "com_fixedTic", "1",    "+set",          "com_wipeSeconds", "0",    "+set",
        "fs_basepath",  VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
        folder / "save"};
    all.insert(all.end(), args.begin(), args.end());
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    return vxRunEngine(all, options);
}

TEST(CmdDemoReplayTest, TheJournalsWalkRecordedAsACommandDemoReplaysToTheSameView) {
    vxTempFolder folder{"vx_cmd_demo_replay"};
    ASSERT_TRUE(folder.Created());
    const std::string journal = "python3 '" + std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py' '" +
                                (folder / "save/base") + "' '" + VX_SOURCE_DIR + "/base' > /dev/null";
    ASSERT_EQ(std::system(journal.c_str()), 0) << journal;

    // The journal's own console events quit after its walk.
    const vxEngineRun recorded = RunEngine(folder, {"+set", "com_journal", "2", "+map", "two_rooms", "+getviewpos",
                                                    "+wait", "645", "+getviewpos", "+writeCmdDemo", "fight"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    ASSERT_NE(recorded.output.find("writing save data to demos/fight.cdemo"), std::string::npos) << recorded.output;
    const std::vector<std::string> views = Views(recorded.output);
    ASSERT_EQ(views.size(), 2u) << recorded.output;
    EXPECT_NE(views[0], views[1]) << "the walk did not move the player";
    const std::string atWrite = views[1];

    const vxEngineRun replayed = RunEngine(folder, {"+playCmdDemo", "fight", "+wait", "720", "+getviewpos", "+quit"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(replayed.output.find("Consistency failure"), std::string::npos) << replayed.output;
    const std::vector<std::string> completed = LinesAfter(replayed.output, "Command demo completed at logIndex ");
    ASSERT_EQ(completed.size(), 1u) << replayed.output;
    const long tics = atol(completed[0].c_str());
    EXPECT_GE(tics, 580) << replayed.output;

    // With one client a record stands for a tic, and the records end the file.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(folder / "save/korvath/demos/fight.cdemo", error);
    ASSERT_FALSE(error);
    const long startingState = static_cast<long>(bytes) - tics * CMD_DEMO_RECORD_BYTES;
    EXPECT_GE(startingState, 32 * 2 * 4 + 1024) << "the replay did not read every record";
    EXPECT_LT(startingState, 16384) << "the replay did not read every record";

    const std::vector<std::string> atEnd = Views(replayed.output);
    ASSERT_EQ(atEnd.size(), 1u) << replayed.output;
    EXPECT_EQ(atWrite, atEnd[0]);
}

// The starting state's length: 65 dictionaries (a count, then NUL-ended keys and values) and
// the 1024 bytes of spawn commands; 0 when the bytes end before it.
size_t StartingStateLength(const std::string& demo) {
    size_t at = 0;
    for (int dict = 0; dict < 65; dict++) {
        if (at + 4 > demo.size()) {
            return 0;
        }
        const unsigned char* b = reinterpret_cast<const unsigned char*>(demo.data()) + at;
        const int keys = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
        at += 4;
        for (int text = 0; text < 2 * keys; text++) {
            at = demo.find('\0', at);
            if (at == std::string::npos) {
                return 0;
            }
            at++;
        }
    }
    return at + 1024 <= demo.size() ? at + 1024 : 0;
}

// The map's starting state followed by two minutes of idle tics.
TEST(CmdDemoReplayTest, ATimedReplayOfTwoMinutesReportsEachMinute) {
    vxTempFolder folder{"vx_cmd_demo_time"};
    ASSERT_TRUE(folder.Created());
    const vxEngineRun written =
        RunEngine(folder, {"+map", "two_rooms", "+wait", "3", "+writeCmdDemo", "start", "+quit"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    std::ifstream in(folder / "save/korvath/demos/start.cdemo", std::ios::binary);
    const std::string start((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t length = StartingStateLength(start);
    ASSERT_GT(length, 0u) << start.size();
    std::ofstream(folder / "save/korvath/demos/long.cdemo", std::ios::binary)
        << start.substr(0, length) << std::string(7200 * CMD_DEMO_RECORD_BYTES, '\0');

    const vxEngineRun timed = RunEngine(folder, {"+timeCmdDemo", "long", "+quit"});
    ASSERT_EQ(timed.exitCode, 0) << timed.output;
    EXPECT_EQ(timed.output.find("Consistency failure"), std::string::npos) << timed.output;
    EXPECT_EQ(LinesAfter(timed.output, "minute ").size(), 2u) << timed.output;
    EXPECT_NE(timed.output.find("minute 2 took "), std::string::npos) << timed.output;
    EXPECT_NE(timed.output.find("Command demo completed at logIndex 7200\n"), std::string::npos) << timed.output;
    EXPECT_NE(timed.output.find("120 seconds of game, replayed in "), std::string::npos) << timed.output;
}

}  // namespace
