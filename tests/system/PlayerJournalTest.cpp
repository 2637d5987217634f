// The main job's journal as a child process: the shipped walk (scripts/make_journal.py) replayed
// with "com_journal 2" on the two-room map. Its key events move the player from the start through
// the doorway into the east room, where it switches from the pistol to the fists, punches and
// switches back, then fires three pistol shots at the east wall; its console events take five
// screenshots and quit. A frame runs one game tic ("com_fixedTic 1", with no wipe, which the clock
// times), so the walk covers the same ground on a loaded machine; positions are checked against the rooms, not to the unit, and the weapons by their order.
#include <gtest/gtest.h>

#include <cmath>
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
        "+set", "fs_basepath",  VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath",  save,          "+set", "com_journal",   "2",
        "+set", "com_fixedTic", "1",           "+map", "two_rooms"};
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
    ASSERT_EQ(shots.size(), 5u) << run.output;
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
    EXPECT_EQ(written, 5);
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
        "+set", "fs_basepath",  VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath",  save,          "+set", "com_journal",   "2",
        "+set", "com_fixedTic", "1",           "+map", "two_rooms"};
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

// After the last screenshot the walker's model goes up as a test model 100 units along the
// levelled view, plays its walk and steps on to the anim after it.
TEST(PlayerJournalTest, TheShippedWalkShowsTheWalkerAsATestModelAndStepsThroughItsAnims) {
    vxTempFolder folder{"vx_player_journal_testmodel"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const std::string script = std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py";
    const std::string command = "python3 '" + script + "' '" + save + "/base' '" + VX_SOURCE_DIR + "/base' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> args = {
        "+set", "fs_basepath",  VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath",  save,          "+set", "com_journal",   "2",
        "+set", "com_fixedTic", "1",           "+map", "two_rooms"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string& out = run.output;
    const size_t lastShot = out.find("Wrote screenshots/shot00004.tga");
    ASSERT_NE(lastShot, std::string::npos) << out;
    const std::string added = "Added testmodel at origin = '";
    const size_t spawned = out.find(added, lastShot);
    ASSERT_NE(spawned, std::string::npos) << out;
    viewPosition_t model;
    float pitch, yaw, roll;
    ASSERT_EQ(sscanf(out.c_str() + spawned, "Added testmodel at origin = '%f %f %f',  angles = '%f %f %f'", &model.x,
                     &model.y, &model.z, &pitch, &yaw, &roll),
              6)
        << out.substr(spawned, 120);
    // The view follows the player along y; the model stands on the player's plane, a hundred
    // units along the level view, and faces back along it.
    std::vector<viewPosition_t> walk;
    std::vector<size_t> shots;
    ReadWalk(out.substr(0, spawned), walk, shots);
    ASSERT_FALSE(walk.empty()) << out;
    EXPECT_NEAR(model.x, 0.0f, 0.5f);
    EXPECT_NEAR(std::fabs(model.y - walk.back().y), 100.0f, 1.0f);
    EXPECT_LT(model.z, 8.0f);
    EXPECT_NEAR(std::fabs(yaw), 90.0f, 0.5f);
    EXPECT_EQ(out.find(added, spawned + 1), std::string::npos) << "one test model";

    const size_t walkAnim = out.find("anim 'walk', ", spawned);
    ASSERT_NE(walkAnim, std::string::npos) << out;
    const size_t next = out.find("anim '", walkAnim + 1);
    ASSERT_NE(next, std::string::npos) << "nextAnim: " << out;
    EXPECT_NE(out.compare(next, 13, "anim 'walk', "), 0) << out.substr(next, 60);
    EXPECT_EQ(out.find("No testModel active."), std::string::npos) << out;
}

// The level script's shuttle in the east room slides to its far stop, turns about and slides back
// before the quit (the script prints each arrival); it sets off after the map has started, so
// it is still on its way when the doorway shot is taken.
TEST(PlayerJournalTest, TheLevelScriptSlidesTheShuttleOutTurnsItAndBringsItBack) {
    vxTempFolder folder{"vx_player_journal_shuttle"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const std::string script = std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py";
    const std::string command = "python3 '" + script + "' '" + save + "/base' '" + VX_SOURCE_DIR + "/base' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> args = {
        "+set", "fs_basepath",  VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath",  save,          "+set", "com_journal",   "2",
        "+set", "com_fixedTic", "1",           "+map", "two_rooms"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string& out = run.output;
    const size_t doorwayShot = out.find("Wrote screenshots/shot00002.tga");
    ASSERT_NE(doorwayShot, std::string::npos) << out;
    const size_t far = out.find("two_rooms: the shuttle reaches its far stop");
    ASSERT_NE(far, std::string::npos) << out;
    EXPECT_GT(far, doorwayShot) << "the slide takes its time";
    const size_t turned = out.find("two_rooms: the shuttle has turned", far);
    ASSERT_NE(turned, std::string::npos) << out;
    const size_t back = out.find("two_rooms: the shuttle is back at its first stop", turned);
    ASSERT_NE(back, std::string::npos) << out;
    EXPECT_EQ(out.rfind("two_rooms: the shuttle has turned", turned - 1), std::string::npos) << "one turn before";
}

}  // namespace

// After the fourth screenshot: three pistol shots at the east wall. Each bullet flies to the wall
// and strikes it ("g_debugDamage" names the material hit); the fifth screenshot comes while the
// third is on its way, with the marks of the first two on the wall.
TEST(PlayerJournalTest, TheShippedWalkFiresThreeShotsAtTheEastWall) {
    vxTempFolder folder{"vx_player_journal_shots"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const std::string script = std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py";
    const std::string command = "python3 '" + script + "' '" + save + "/base' '" + VX_SOURCE_DIR + "/base' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> args = {
        "+set", "fs_basepath",  VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath",  save,          "+set", "com_journal",   "2",
        "+set", "com_fixedTic", "1",           "+map", "two_rooms"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string& out = run.output;
    EXPECT_EQ(out.find("No projectile defined"), std::string::npos) << out;
    const size_t pistolShot = out.find("Wrote screenshots/shot00004.tga");
    ASSERT_NE(pistolShot, std::string::npos) << out;
    const std::string wall = "Collision material: textures/two_rooms/wall";
    std::vector<size_t> hits;
    for (size_t at = out.find(wall, pistolShot); at != std::string::npos; at = out.find(wall, at + 1)) {
        hits.push_back(at);
    }
    ASSERT_EQ(hits.size(), 3u) << "three bullets strike the wall: " << out;
    size_t fired = pistolShot;
    for (size_t hit : hits) {
        fired = out.find("weapon state : Fire", fired + 1);
        ASSERT_LT(fired, hit) << "each strike follows its shot: " << out;
    }
    const size_t wallShot = out.find("Wrote screenshots/shot00005.tga", pistolShot);
    ASSERT_NE(wallShot, std::string::npos) << out;
    EXPECT_GT(wallShot, hits[0]) << "the fifth screenshot shows the first mark: " << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}
