// The main job's journal as a child process: the shipped walk (scripts/make_journal.py) replayed
// with "com_journal 2" on the two-room map. Its key events move the player from the start through
// the doorway into the east room, where it switches from the pistol to the fists, punches and
// switches back, then fires three pistol shots at the east wall; its console events take five
// screenshots and quit. The replay takes scripts/run.sh's arguments for the walk: a frame runs one
// game tic ("com_fixedTic 1"), and so does the map's wipe, so the walk covers the same ground and
// shows the same pictures on a loaded machine as on an idle one; positions are checked against the
// rooms, not to the unit, and the weapons by their order. One replay serves every check
// (tests/system/JournalWalk.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"
#include "tests/system/JournalWalk.h"

namespace {

// The rooms of two_rooms along Y: the west room beyond the doorway's west face, the east room
// beyond its east face.
const float DOORWAY_WEST_Y = 8.0f;
const float DOORWAY_EAST_Y = -8.0f;
const float PLAYER_START_Y = 224.0f;
// The side camera stands its distance along -X from the player, who walks at x = 0.
const float CAMERA_X = -350.0f;
// The walk's four screenshots, the wall shots', the barrel's and the glass's, then the three of
// the deaths.
const size_t JOURNAL_SCREENSHOTS = 10;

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

// The replay for CTest's fixture: the checks below then read its folder instead of replaying
// the walk each (run by hand without VX_JOURNAL_WALK_FOLDER, they replay it once between them).
TEST(JournalWalkReplay, ReplaysTheShippedWalkForItsChecks) {
    const char* folder = getenv("VX_JOURNAL_WALK_FOLDER");
    if (!folder || !*folder) {
        GTEST_SKIP() << "VX_JOURNAL_WALK_FOLDER names no folder for the checks to read";
    }
    const vxJournalWalk walk = vxReplayJournalWalk(folder);
    ASSERT_TRUE(walk.Replayed()) << walk.failure;
}

TEST(PlayerJournalTest, TheShippedWalkGoesThroughTheDoorwayIntoTheEastRoom) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;
    EXPECT_NE(run.output.find("Replaying journaled events"), std::string::npos);
    // The journal ends with the quit, well before its events run out.
    EXPECT_EQ(run.output.find("Error reading from journal file"), std::string::npos) << run.output;

    std::vector<viewPosition_t> walk;
    std::vector<size_t> shots;
    ReadWalk(run.output, walk, shots);
    ASSERT_GT(walk.size(), 100u) << run.output;
    ASSERT_EQ(shots.size(), JOURNAL_SCREENSHOTS) << run.output;
    // Up to the walk's last screenshot: after it the deaths tilt the view.
    for (size_t i = 0; i < shots[3]; i++) {
        ASSERT_NEAR(walk[i].x, CAMERA_X, 0.5f) << "the player keeps to its plane";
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
    // The east room's shots, the last before the deaths: well into the east room, through the door.
    EXPECT_LT(walk[shots[2] - 1].y, DOORWAY_EAST_Y - 48.0f);
    EXPECT_LT(walk[shots[3] - 1].y, DOORWAY_EAST_Y - 48.0f);
    int written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(replay.save)) {
        written += entry.path().filename().string().rfind("shot", 0) == 0;
    }
    EXPECT_EQ(written, static_cast<int>(JOURNAL_SCREENSHOTS));
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
}

// The walk plays on the configuration its journal recorded, binds "p" and turns the mouse look
// off and on: the player's own file is left byte for byte as it was.
TEST(PlayerJournalTest, TheShippedWalkLeavesThePlayersConfigurationAsItWas) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    std::ifstream file(replay.folder + "/config/korvath/vorn3.cfg", std::ios::binary);
    const std::string config((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(config, vxJournalWalkPlayerConfig);
}

// The pixels of a rectangle of the 640 by 480 virtual screen whose colour passes the test.
int CountPixels(const vxFrame& shot, float x0, float y0, float x1, float y1, bool (*counts)(const unsigned char*)) {
    int count = 0;
    for (int y = static_cast<int>(y0 * shot.height / 480.0f); y < static_cast<int>(y1 * shot.height / 480.0f); y++) {
        for (int x = static_cast<int>(x0 * shot.width / 640.0f); x < static_cast<int>(x1 * shot.width / 640.0f); x++) {
            count += counts(shot.At(x, y));
        }
    }
    return count;
}

// Mostly red: the HUD's health number and bar.
int RedPixels(const vxFrame& shot, float x0, float y0, float x1, float y1) {
    return CountPixels(shot, x0, y0, x1, y1,
                       [](const unsigned char* p) { return p[0] > 150 && p[1] < 120 && p[2] < 120; });
}

// Every screenshot the walk wrote below the save folder, in name order.
std::vector<std::string> ShotFiles(const std::string& save) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(save)) {
        if (entry.path().filename().string().rfind("shot", 0) == 0) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Under fixed tics the map's wipe counts the tics the frames stand for, not the clock's: with the
// clock at a tenth of its speed, as if the frames ran ten times as fast, the walk's first
// screenshot (frame 75, once the wipe has opened the map) still shows the lit west room. On the
// clock the wipe would still be nine tenths black there.
TEST(JournalWipeTest, TheWalksFirstScreenshotIsLitHoweverFastTheFramesRun) {
    vxTempFolder folder("vx_journal_wipe");
    ASSERT_TRUE(folder.Created());
    vxJournalWalkOptions options;
    options.extraArgs = {"+set", "timescale", "0.1"};
    options.quitAfterFrame = 75;
    const vxJournalWalk walk = vxReplayJournalWalk(folder.Path() + "/walk", options);
    ASSERT_TRUE(walk.Replayed()) << walk.failure;
    const std::vector<std::string> files = ShotFiles(walk.save);
    ASSERT_EQ(files.size(), 1u) << walk.run.output;
    vxFrame shot;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[0], shot)) << files[0];
    EXPECT_GT(GoldenFrame_MeanBrightness(shot, shot.height * 410 / 480), 5.0f) << files[0];
}

// After the walk: "kill" ends the first life (the weapon hears of it), the attack after the
// first window brings the player back at the start with its extra life, and the second "kill",
// the last life, fades to black. Our HUD is over the view: its health panel at the bottom left.
TEST(PlayerJournalTest, TheShippedWalkEndsWithTwoDeathsAndARespawnAtTheStart) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

    std::vector<viewPosition_t> walk;
    std::vector<size_t> shots;
    ReadWalk(run.output, walk, shots);
    // The death, the respawn and the fade are the last three.
    ASSERT_EQ(shots.size(), JOURNAL_SCREENSHOTS) << run.output;
    const size_t deathShot = shots.size() - 3;
    const size_t weaponShot = run.output.find("Wrote screenshots/shot00004.tga");
    const size_t died = run.output.find("weapon state : OwnerDied", weaponShot);
    EXPECT_NE(died, std::string::npos) << "the first kill: " << run.output;
    EXPECT_NE(run.output.find("weapon state : OwnerDied", died + 1), std::string::npos) << "the second kill";
    // The dead player stays in the east room; the respawn brings it back to the start.
    EXPECT_LT(walk[shots[deathShot] - 1].y, DOORWAY_EAST_Y - 48.0f);
    EXPECT_NEAR(walk[shots[deathShot + 1] - 1].y, PLAYER_START_Y, 2.0f);
    EXPECT_NEAR(walk[shots[deathShot + 2] - 1].y, PLAYER_START_Y, 2.0f);

    const std::vector<std::string> files = ShotFiles(replay.save);
    ASSERT_EQ(files.size(), JOURNAL_SCREENSHOTS);
    vxFrame withPistol;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[3], withPistol)) << files[3];
    EXPECT_GT(RedPixels(withPistol, 10, 418, 160, 470), 50) << "the HUD's health panel";
    EXPECT_EQ(RedPixels(withPistol, 10, 10, 160, 62), 0) << "and nothing of it at the top";
    // The start and the respawn are in the west room, which its own light shows (about 12 of 255
    // on average over the view above the HUD, the top 410 of the 480 virtual rows, the black
    // beyond the rooms included; under 0.1 without it).
    for (const size_t i : {size_t(0), deathShot + 1}) {
        vxFrame shot;
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[i], shot)) << files[i];
        EXPECT_GT(GoldenFrame_MeanBrightness(shot, shot.height * 410 / 480), 5.0f) << files[i];
    }
}

// After the east room's screenshot: the fists come up, punch, and the pistol comes back up before
// the last screenshot. The weapons' scripts print each raise ("g_debugWeapon" is on).
TEST(PlayerJournalTest, TheShippedWalkSwitchesToTheFistsAndBackInTheEastRoom) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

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
    // Each switch raises one weapon once, until the first death; the respawn raises the pistol again.
    const size_t died = out.find("weapon state : OwnerDied", lastShot);
    EXPECT_EQ(out.find("weapon_fists: raised", fists + 1), std::string::npos) << out;
    EXPECT_GT(out.find("weapon_pistol: raised", pistol + 1), died) << out;
}

// After the last screenshot the console's "give" hands out the demo PDA, whose screen opens and
// closes, then the ammunition and the health: each step echoes its line, in order, with no
// warning (a GUI or declaration that fails to load warns) and no refused gift on the way.
TEST(PlayerJournalTest, TheShippedWalkGivesThePdaAmmunitionAndHealth) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

    const std::string& out = run.output;
    const size_t lastShot = out.find("Wrote screenshots/shot00004.tga");
    ASSERT_NE(lastShot, std::string::npos) << out;
    const size_t given = out.find("journal: pda given", lastShot);
    ASSERT_NE(given, std::string::npos) << out;
    const size_t closing = out.find("journal: pda closing", given);
    ASSERT_NE(closing, std::string::npos) << out;
    const size_t done = out.find("journal: given", closing);
    ASSERT_NE(done, std::string::npos) << out;
    const std::string gifts = out.substr(given, done - given);
    EXPECT_EQ(gifts.find("unknown item"), std::string::npos) << gifts;
    EXPECT_EQ(gifts.find("WARNING"), std::string::npos) << gifts;
}

// After the last screenshot the walker's model goes up as a test model 100 units along the
// levelled view, plays its walk and steps on to the anim after it.
TEST(PlayerJournalTest, TheShippedWalkShowsTheWalkerAsATestModelAndStepsThroughItsAnims) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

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
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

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

// After the fourth screenshot: three pistol shots at the east wall. Each bullet flies to the wall
// and strikes it ("g_debugDamage" names the material hit); the fifth screenshot comes while the
// third is on its way, with the marks of the first two on the wall.
TEST(PlayerJournalTest, TheShippedWalkFiresThreeShotsAtTheEastWall) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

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

// The east room's security camera watches the room from its far wall: once the player has walked
// into its cone and stayed in sight for half a second, its alarm fires its target, which calls the
// level script's cameraAlarm. That happens once, with the player in the east room.
TEST(PlayerJournalTest, TheSecurityCameraRaisesTheAlarmWhenThePlayerWalksIntoItsCone) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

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

// The armour shard on the walk across the west room: the player takes it once, after the trigger
// that calls the doorway notice and before the doorway's screenshot, which shows its pickup
// notice on the HUD.
TEST(PlayerJournalTest, TheShippedWalkTakesTheArmourShardOnTheWayToTheDoorway) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

    const std::string& out = run.output;
    const size_t noticed = out.find("two_rooms: the player nears the doorway");
    ASSERT_NE(noticed, std::string::npos) << out;
    const std::string taken = "two_rooms: the player takes the armour shard";
    const size_t took = out.find(taken);
    ASSERT_NE(took, std::string::npos) << out;
    EXPECT_GT(took, noticed);
    EXPECT_EQ(out.find(taken, took + 1), std::string::npos) << "once";
    const size_t doorwayShot = out.find("Wrote screenshots/shot00002.tga");
    ASSERT_NE(doorwayShot, std::string::npos) << out;
    EXPECT_LT(took, doorwayShot);
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// The camera's y between two echoed lines of the journal; empty when either is missing.
std::vector<float> CameraYBetween(const std::string& output, const std::string& from, const std::string& to) {
    std::vector<float> ys;
    const size_t start = output.find(from);
    const size_t end = start == std::string::npos ? start : output.find(to, start + from.size());
    if (end == std::string::npos) {
        return ys;
    }
    std::vector<viewPosition_t> positions;
    std::vector<size_t> shots;
    ReadWalk(output.substr(start, end - start), positions, shots);
    for (const viewPosition_t& p : positions) {
        ys.push_back(p.y);
    }
    return ys;
}

TEST(PlayerJournalTest, TheShippedPlayerWallJumpsOffTheShutDoor) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;
    // The jump starts at the door, facing away from it.
    const std::vector<float> jump = CameraYBetween(run.output, "journal: jump off the door", "journal: wall jump");
    ASSERT_FALSE(jump.empty()) << run.output;
    EXPECT_GT(jump.front(), DOORWAY_EAST_Y - 24.0f);
    // With no key held the wall jump alone throws the player east, faster than it walks (about
    // 4 units a tic), until something stops it.
    const std::vector<float> thrown = CameraYBetween(run.output, "journal: wall jump", "journal: wall jump done");
    ASSERT_GT(thrown.size(), 4u) << run.output;
    float fastest = 0.0f;
    for (size_t i = 1; i < thrown.size(); i++) {
        fastest = std::max(fastest, thrown[i - 1] - thrown[i]);
    }
    EXPECT_GT(fastest, 6.0f);
    EXPECT_LT(thrown.back(), thrown.front() - 60.0f);
}

}  // namespace

namespace {

// The tip window's deep blue.
int TipBluePixels(const vxFrame& shot, float x0, float y0, float x1, float y1) {
    return CountPixels(shot, x0, y0, x1, y1,
                       [](const unsigned char* p) { return p[2] > 60 && p[2] > 2 * p[1] && p[2] > 3 * p[0]; });
}

// Just inside the east room the walk crosses the entry trigger, whose tip target puts the HUD's
// tip window up at the top of the screen: absent at the start, up in the east room's screenshot.
TEST(PlayerJournalTest, TheEntryTriggerPutsTheTipUpForTheEastRoomsScreenshot) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;

    const std::vector<std::string> files = ShotFiles(replay.save);
    ASSERT_GE(files.size(), 3u);
    vxFrame start, east;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[0], start)) << files[0];
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[2], east)) << files[2];
    // The window's panel, inside its border; its text covers part of it.
    EXPECT_EQ(TipBluePixels(start, 172, 22, 468, 82), 0) << "no tip at the start";
    const int panel = static_cast<int>(296.0f * 60.0f * east.width * east.height / (640.0f * 480.0f));
    EXPECT_GT(TipBluePixels(east, 172, 22, 468, 82), panel / 2) << "the tip in the east room, of " << panel;
}

// The pickup notice's green.
int NoticeGreenPixels(const vxFrame& shot, float x0, float y0, float x1, float y1) {
    return CountPixels(shot, x0, y0, x1, y1,
                       [](const unsigned char* p) { return p[1] > 60 && p[1] > 2 * p[0] && p[1] > 2 * p[2]; });
}

// The armour shard is taken a few hundred milliseconds before the doorway's screenshot, which
// shows its pickup notice on the HUD's first notice line; the start's screenshot has none.
TEST(PlayerJournalTest, TheArmourShardsPickupNoticeShowsInTheDoorwaysScreenshot) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;

    const std::vector<std::string> files = ShotFiles(replay.save);
    ASSERT_GE(files.size(), 2u);
    vxFrame start, doorway;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[0], start)) << files[0];
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(files[1], doorway)) << files[1];
    // The first line's panel, inside its edges; its text covers part of it.
    EXPECT_EQ(NoticeGreenPixels(start, 12, 302, 228, 318), 0) << "no notice at the start";
    const int panel = static_cast<int>(216.0f * 16.0f * doorway.width * doorway.height / (640.0f * 480.0f));
    EXPECT_GT(NoticeGreenPixels(doorway, 12, 302, 228, 318), panel / 2) << "the notice, of " << panel;
}

// After the wall shots the mouse aims down over the crate at the end of the walk at the exploding
// barrel behind it, by the east wall: the shot strikes the barrel (it wears the crate's image),
// which burns for a second and then explodes; its target calls the level script. The crate stands
// between the blast and the player, who still has all its health when the first kill comes, and
// the sixth screenshot shows what is left.
TEST(PlayerJournalTest, TheShippedWalkShootsTheBarrelWhichBurnsThenExplodes) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

    const std::string& out = run.output;
    const size_t wallShot = out.find("Wrote screenshots/shot00005.tga");
    ASSERT_NE(wallShot, std::string::npos) << out;
    const size_t fired = out.find("weapon state : Fire", wallShot);
    ASSERT_NE(fired, std::string::npos) << out;
    const size_t hit = out.find("Collision material:textures/two_rooms/crate", fired);
    ASSERT_NE(hit, std::string::npos) << "the shot strikes the barrel: " << out;
    const std::string exploded = "two_rooms: the barrel explodes";
    const size_t explosion = out.find(exploded, hit);
    ASSERT_NE(explosion, std::string::npos) << out;
    EXPECT_EQ(out.find(exploded, explosion + 1), std::string::npos) << "once";
    // It burns for a second first: the view positions printed in between are a frame each.
    std::vector<viewPosition_t> burning;
    std::vector<size_t> none;
    ReadWalk(out.substr(hit, explosion - hit), burning, none);
    EXPECT_GE(burning.size(), 55u) << out;
    const size_t barrelShot = out.find("Wrote screenshots/shot00006.tga", explosion);
    EXPECT_NE(barrelShot, std::string::npos) << "the sixth screenshot follows the explosion: " << out;
    const size_t killed = out.find("client:0 health:", explosion);
    ASSERT_NE(killed, std::string::npos) << out;
    EXPECT_EQ(out.compare(killed, 20, "client:0 health:100 "), 0) << "the blast spared the player: " << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// After the barrel the cursor rises to the glass pane hanging over the walk's line: the first two
// shots only hole it, the third shatters it (its target calls the level script) before the
// seventh screenshot, and the player keeps all its health.
TEST(PlayerJournalTest, TheShippedWalkHolesThenShattersTheGlassPane) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

    const std::string& out = run.output;
    const size_t barrelShot = out.find("Wrote screenshots/shot00006.tga");
    ASSERT_NE(barrelShot, std::string::npos) << out;
    std::vector<size_t> fired;
    for (size_t at = out.find("weapon state : Fire", barrelShot); at != std::string::npos && fired.size() < 3;
         at = out.find("weapon state : Fire", at + 1)) {
        fired.push_back(at);
    }
    ASSERT_EQ(fired.size(), 3u) << out;
    const std::string shattered = "two_rooms: the glass pane shatters";
    const size_t shatter = out.find(shattered, barrelShot);
    ASSERT_NE(shatter, std::string::npos) << out;
    EXPECT_GT(shatter, fired[2]) << "two shots leave holes, the third shatters it: " << out;
    EXPECT_EQ(out.find(shattered, shatter + 1), std::string::npos) << "once";
    const size_t glassShot = out.find("Wrote screenshots/shot00007.tga", shatter);
    EXPECT_NE(glassShot, std::string::npos) << "the seventh screenshot follows the shatter: " << out;
    const size_t killed = out.find("client:0 health:", shatter);
    ASSERT_NE(killed, std::string::npos) << out;
    EXPECT_EQ(out.compare(killed, 20, "client:0 health:100 "), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// At the start the HUD's two weapon slots hold the starting cycle's weapons, the fists and the
// pistol, as the journal's line names them from the HUD's own state.
TEST(PlayerJournalTest, TheHudSlotsHoldTheFistsAndThePistolFromTheStart) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const std::string& out = replay.run.output;
    const size_t slots = out.find("hud slots: ");
    ASSERT_NE(slots, std::string::npos) << out;
    EXPECT_EQ(out.compare(slots, out.find('\n', slots) - slots, "hud slots: weapon_fists weapon_pistol"), 0)
        << out.substr(slots, 60);
    EXPECT_LT(slots, out.find("Wrote screenshots/shot00002.tga")) << "before the doorway's screenshot";
}

// The demo monster waits just inside the east room: it wakes as the player comes through the
// doorway, walks to meet it, fires a bolt that takes some of the player's health, and falls to the pistol shot the
// journal aims at it before the east room's screenshot.
TEST(PlayerJournalTest, TheDemoMonsterWakesAtTheDoorwayFiresAndFallsToThePistol) {
    const vxJournalWalk& replay = vxShippedJournalWalk();
    ASSERT_TRUE(replay.Replayed()) << replay.failure;
    const vxEngineRun& run = replay.run;

    const std::string& out = run.output;
    const size_t woke = out.find("monster_1: woke, player1 in sight");
    ASSERT_NE(woke, std::string::npos) << out;
    std::vector<viewPosition_t> before;
    std::vector<size_t> none;
    ReadWalk(out.substr(0, woke), before, none);
    ASSERT_FALSE(before.empty()) << out;
    EXPECT_LT(before.back().y, DOORWAY_WEST_Y + 16.0f) << "it wakes as the player comes through the doorway";
    EXPECT_GT(before.back().y, DOORWAY_EAST_Y - 48.0f);

    // Woken, it walks towards the doorway to meet the player, along the walk's line.
    float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
    const size_t walks = out.find("monster_1: walks to meet player1 from ", woke);
    const size_t meets = out.find("monster_1: meets player1 at ", woke);
    ASSERT_NE(walks, std::string::npos) << out;
    ASSERT_NE(meets, std::string::npos) << out;
    ASSERT_EQ(
        sscanf(out.c_str() + walks, "monster_1: walks to meet player1 from %f %f %f", &from[0], &from[1], &from[2]), 3);
    ASSERT_EQ(sscanf(out.c_str() + meets, "monster_1: meets player1 at %f %f %f", &to[0], &to[1], &to[2]), 3);
    EXPECT_GT(to[1] - from[1], 6.0f) << "it walked towards the doorway: " << from[1] << " to " << to[1];
    EXPECT_LT(to[1], DOORWAY_EAST_Y) << "and meets the player in the east room";
    EXPECT_NEAR(to[0], from[0], 0.5f) << "along its plane";

    const size_t fired = out.find("monster_1: fired at player1", woke);
    ASSERT_NE(fired, std::string::npos) << out;
    const std::string healthLine = "monster_1: player1 health ";
    const size_t told = out.find(healthLine, fired);
    ASSERT_NE(told, std::string::npos) << out;
    const int health = std::atoi(out.c_str() + told + healthLine.size());
    EXPECT_GT(health, 0) << "the bolt hurts, never to death";
    EXPECT_LT(health, 100) << out.substr(told, 40);

    const size_t aimed = out.find("journal: aim at the monster", fired);
    ASSERT_NE(aimed, std::string::npos) << out;
    const size_t shot = out.find("weapon state : Fire", aimed);
    const size_t killed = out.find("monster_1: killed", aimed);
    ASSERT_NE(killed, std::string::npos) << out;
    EXPECT_LT(shot, killed) << "the pistol kills it";
    EXPECT_EQ(out.find("monster_1: killed", killed + 1), std::string::npos) << "once";
    const size_t eastShot = out.find("Wrote screenshots/shot00003.tga");
    EXPECT_GT(eastShot, killed) << "it is down before the east room's screenshot";
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

}  // namespace
