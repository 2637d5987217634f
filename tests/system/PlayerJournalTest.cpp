// The main job's journal as a child process: the shipped walk (scripts/make_journal.py) replayed
// with "com_journal 2" on the two-room map. Its key events move the player from the start through
// the doorway into the east room, where it switches from the pistol to the fists, punches and
// switches back; its console events take four screenshots and quit. Tics follow the host clock,
// so positions are checked against the rooms, not to the unit, and the weapons by their order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

// The rooms of two_rooms along Y: the west room beyond the doorway's west face, the east room
// beyond its east face.
const float DOORWAY_WEST_Y = 8.0f;
const float DOORWAY_EAST_Y = -8.0f;
const float PLAYER_START_Y = 224.0f;
// The side camera stands its distance along -X from the player, who walks at x = 0.
const float CAMERA_X = -350.0f;

struct viewPosition_t {
    float x, y, z;
};

// Every "x y z : pitch yaw roll" line of "g_showviewpos", and for each screenshot written the
// number of view positions printed before it.
void ReadWalk(const std::string& output, std::vector<viewPosition_t>& positions, std::vector<size_t>& shots) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        viewPosition_t p;
        float pitch, yaw, roll;
        if (sscanf(line.c_str(), "%f %f %f : %f %f %f", &p.x, &p.y, &p.z, &pitch, &yaw, &roll) == 6) {
            positions.push_back(p);
        } else if (line.rfind("Wrote screenshots/shot", 0) == 0) {
            shots.push_back(positions.size());
        }
    }
}

TEST(PlayerJournalTest, TheShippedWalkGoesThroughTheDoorwayIntoTheEastRoom) {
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
    // The journal ends with the quit, well before its events run out.
    EXPECT_EQ(run.output.find("Error reading from journal file"), std::string::npos) << run.output;

    std::vector<viewPosition_t> walk;
    std::vector<size_t> shots;
    ReadWalk(run.output, walk, shots);
    ASSERT_GT(walk.size(), 100u) << run.output;
    ASSERT_EQ(shots.size(), 4u) << run.output;
    for (const viewPosition_t& p : walk) {
        ASSERT_NEAR(p.x, CAMERA_X, 0.5f) << "the player keeps to its plane";
    }
    // At the start the player stands where it spawned.
    ASSERT_GT(shots[0], 0u);
    EXPECT_NEAR(walk[shots[0] - 1].y, PLAYER_START_Y, 2.0f);
    // The doorway shot: the player waiting before the doorway for its door. A slow host runs more
    // tics a frame, so the player may be a little further on.
    const float doorway = walk[shots[1] - 1].y;
    EXPECT_LT(doorway, DOORWAY_WEST_Y + 48.0f);
    EXPECT_GT(doorway, DOORWAY_EAST_Y - 96.0f);
    // The trigger on the way calls the level script once.
    const std::string notice = "two_rooms: the player nears the doorway";
    const size_t noticed = run.output.find(notice);
    EXPECT_NE(noticed, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(notice, noticed + 1), std::string::npos) << "once";
    // The last shot and the last position: well into the east room, through the door.
    EXPECT_LT(walk[shots[2] - 1].y, DOORWAY_EAST_Y - 48.0f);
    EXPECT_LT(walk.back().y, DOORWAY_EAST_Y - 48.0f);
    int written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(save)) {
        written += entry.path().filename().string().rfind("shot", 0) == 0;
    }
    EXPECT_EQ(written, 4);
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
}

// After the east room's screenshot: the fists come up, punch, and the pistol comes back up before
// the last screenshot. The weapons' scripts print each raise ("g_debugWeapon" is on).
TEST(PlayerJournalTest, TheShippedWalkSwitchesToTheFistsAndBackInTheEastRoom) {
    vxTempFolder folder{"vx_player_journal_weapons"};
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

    const std::string& out = run.output;
    const size_t eastShot = out.find("Wrote screenshots/shot00003.tga");
    ASSERT_NE(eastShot, std::string::npos) << out;
    // The pistol is up from the spawn: nothing is raised before the switch.
    EXPECT_EQ(out.rfind(": raised", eastShot), std::string::npos) << out;
    const size_t fists = out.find("weapon_fists: raised", eastShot);
    ASSERT_NE(fists, std::string::npos) << out;
    const size_t punch = out.find("weapon state : Fire", fists);
    ASSERT_NE(punch, std::string::npos) << "the fists punch: " << out;
    const size_t pistol = out.find("weapon_pistol: raised", punch);
    ASSERT_NE(pistol, std::string::npos) << out;
    const size_t lastShot = out.find("Wrote screenshots/shot00004.tga", pistol);
    EXPECT_NE(lastShot, std::string::npos) << "the last screenshot shows the pistol back up: " << out;
    // Each switch raises one weapon once.
    EXPECT_EQ(out.find("weapon_fists: raised", fists + 1), std::string::npos) << out;
    EXPECT_EQ(out.find("weapon_pistol: raised", pistol + 1), std::string::npos) << out;
}

// The east room's security camera watches the room from its far wall: once the player has walked
// into its cone and stayed in sight for half a second, its alarm fires its target, which calls the
// level script's cameraAlarm. That happens once, with the player in the east room.
TEST(PlayerJournalTest, TheSecurityCameraRaisesTheAlarmWhenThePlayerWalksIntoItsCone) {
    vxTempFolder folder{"vx_player_journal_camera"};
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

    const std::string alarm = "two_rooms: the security camera raises the alarm";
    const size_t raised = run.output.find(alarm);
    ASSERT_NE(raised, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(alarm, raised + 1), std::string::npos) << "once";
    // Where the player stood when the alarm went off: in the east room, past the doorway.
    std::vector<viewPosition_t> walk;
    std::vector<size_t> shots;
    ReadWalk(run.output.substr(0, raised), walk, shots);
    ASSERT_FALSE(walk.empty()) << run.output;
    EXPECT_LT(walk.back().y, DOORWAY_EAST_Y - 24.0f) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
}

}  // namespace
