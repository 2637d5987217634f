// The engine's main job as a child process: "+map two_rooms" from the shipped base/ folder in
// the fixed golden window, a screenshot, a clean quit, the map run through the game; bad map
// names and a map source without its world are reported and the engine goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

class TwoRoomsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Created()); }

    // The engine on the repository's base/ folder, writing only into the temporary folder.
    // A run given its own place starts from no saved configuration, as the first run does. Each
    // frame runs one game tic, so a count of frames is game time whatever the machine's load, and
    // no wipe (timed by the clock) hides the map's first frames.
    vxEngineRun Run(std::vector<std::string> args, const std::string& place = "") {
        std::vector<std::string> all = {"+set", "com_fixedTic",    "1",
                                        "+set", "com_wipeSeconds", "0",
                                        "+set", "fs_basepath",     VX_SOURCE_DIR,
                                        "+set", "fs_configpath",   folder / (place + "config"),
                                        "+set", "fs_savepath",     folder / (place + "save"),
                                        "+set", "r_mode",          "-1",
                                        "+set", "r_customWidth",   std::to_string(goldenFrameWidth),
                                        "+set", "r_customHeight",  std::to_string(goldenFrameHeight),
                                        "+set", "r_multiSamples",  "0",
                                        "+set", "r_fullscreen",    "0"};
        all.insert(all.end(), args.begin(), args.end());
        vxEngineOptions options;
        options.folder = folder.Path();
        options.environment = GoldenFrame_Environment();
        return vxRunEngine(all, options);
    }

    vxTempFolder folder{"vx_two_rooms"};
};

// The words of a command line.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Pixels with a channel above 40: the rooms' lit walls; the HUD alone has fewer than 1,000.
int LitPixels(const vxFrame& frame) { return GoldenFrame_LitPixels(frame, 40); }

// The time of the last render view a line with the prefix reports before the text: with
// "r_showDemo" set, the view a screenshot drew. -1 when there is none.
int LastViewTimeBefore(const std::string& output, const std::string& prefix, const std::string& text) {
    const size_t end = output.find(text);
    const size_t at = end == std::string::npos ? std::string::npos : output.rfind(prefix, end);
    return at == std::string::npos ? -1 : atoi(output.c_str() + at + prefix.size());
}

TEST_F(TwoRoomsTest, TheMapLoadsWithItsLightAndTheScreenshotIsTheWindow) {
    const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "5", "+screenshot", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("msec to load two_rooms"), std::string::npos) << run.output;
    // Every material of the map is found: no default material stands in.
    EXPECT_EQ(run.output.find("textures/two_rooms"), std::string::npos) << run.output;
    vxFrame shot;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / "save/korvath/screenshots/shot00001.tga", shot)) << run.output;
    EXPECT_EQ(shot.width, goldenFrameWidth);
    EXPECT_EQ(shot.height, goldenFrameHeight);
}

// The player's side view from the start: the doorway's door is shut, so the east room is not
// drawn and its warm light does not reach the west room, which only its own dim, cold light shows.
// The HUD is over the view: health and armour, the two weapon slots and the ammunition.
TEST_F(TwoRoomsTest, FromThePlayerStartTheShutDoorKeepsTheEastRoomAndItsLightOut) {
    const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "5", "+screenshot", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    vxFrame shot;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / "save/korvath/screenshots/shot00001.tga", shot)) << run.output;
    EXPECT_TRUE(MatchesGolden(shot, "two_rooms_player_start"));
}

// The render thread starts with the first frame, before the map loads: the map's textures are
// then made on it, and each back end must draw the picture it draws without the thread.
TEST_F(TwoRoomsTest, TheRenderThreadDrawsTheSamePictureAsTheMainThread) {
    const char* const renderers[] = {"arb2", "glsl", "arb"};
    for (const char* renderer : renderers) {
        SCOPED_TRACE(renderer);
        vxFrame shots[2];
        for (int threaded = 0; threaded < 2; threaded++) {
            const std::string place = std::string(renderer) + (threaded ? "_threaded_" : "_");
            // The player walks into the door's trigger, so the east room and its light show once
            // the wipe (62 tics) has opened the map.
            const vxEngineRun run = Run({"+set",
                                         "r_renderer",
                                         renderer,
                                         "+set",
                                         "r_multithread",
                                         threaded ? "1" : "0",
                                         "+map",
                                         "two_rooms",
                                         "+wait",
                                         "2",
                                         "+setviewpos",
                                         "0",
                                         "150",
                                         "68",
                                         "-90",
                                         "+wait",
                                         "80",
                                         "+screenshot",
                                         "+wait",
                                         "2",
                                         "+quit"},
                                        place);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / (place + "save/korvath/screenshots/shot00001.tga"),
                                                   shots[threaded]))
                << run.output;
        }
        ASSERT_GT(LitPixels(shots[0]), 1000) << "the unthreaded shot shows the lit rooms";
        const vxFrameDifference d = GoldenFrame_Compare(shots[1], shots[0], goldenFrameTolerance);
        EXPECT_TRUE(GoldenFrame_Acceptable(d))
            << d.differing << " of " << d.compared << " pixels differ, by up to " << d.maxDelta;
    }
}

// The doorway's door owns its portal: shut, the east room is not drawn from the west room. The
// player stands in the east room and its camera turns about it ("pm_thirdPersonAngle" 180) to
// stand in the west room, looking through the doorway; the door, which nothing has opened, keeps
// the east room out at 3 s. Put in front of the doorway at 3.5 s the player walks into the
// door's trigger: at 5 s the door is open and the east room shows, and it is shut again at 10 s,
// 3 s after the door opened (the player gone back east by then).
TEST_F(TwoRoomsTest, TheDoorwaysDoorKeepsTheEastRoomOutWhileItIsShut) {
    const vxEngineRun run = Run({"+set",        "pm_thirdPersonAngle",
                                 "180",         "+map",
                                 "two_rooms",   "+wait",
                                 "2",           "+setviewpos",
                                 "0",           "-200",
                                 "68",          "-90",
                                 "+wait",       "188",
                                 "+screenshot", "+setviewpos",
                                 "0",           "150",
                                 "68",          "-90",
                                 "+wait",       "8",
                                 "+setviewpos", "0",
                                 "-200",        "68",
                                 "-90",         "+wait",
                                 "80",          "+screenshot",
                                 "+wait",       "300",
                                 "+screenshot", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The west room's light is cold and the east room's warm: warm pixels in the doorway are the
    // east room's.
    const auto warmInDoorway = [](const vxFrame& frame) {
        int warm = 0;
        for (int y = frame.height * 2 / 5; y < frame.height * 3 / 5; y++) {
            for (int x = frame.width * 9 / 20; x < frame.width * 11 / 20; x++) {
                const unsigned char* p = frame.At(x, y);
                warm += std::max({p[0], p[1], p[2]}) > 40 && p[0] > p[2] + 40;
            }
        }
        return warm;
    };
    vxFrame shots[3];
    for (int i = 0; i < 3; i++) {
        const std::string path = folder / ("save/korvath/screenshots/shot0000" + std::to_string(i + 1) + ".tga");
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(path, shots[i])) << run.output;
    }
    const int shut = warmInDoorway(shots[0]);
    EXPECT_GT(warmInDoorway(shots[1]), shut + 150) << "open at 5 s";
    EXPECT_EQ(warmInDoorway(shots[2]), shut) << "shut again at 10 s";
}

// The level script breaks the crate east of the doorway ten seconds in, seen by the side camera
// of the player put in the east room (the eyes at y = -60). At 8 s it stands, its side towards
// the camera lit; at 15 s what stood behind it shows above its broken model, and its burn mark
// darkens the floor in front.
TEST_F(TwoRoomsTest, TheLevelScriptBreaksTheCrateAfterTenSeconds) {
    const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "2", "+setviewpos", "0", "-60", "68", "-90", "+wait",
                                 "498", "+screenshot", "+wait", "440", "+screenshot", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    vxFrame shots[2];
    for (int i = 0; i < 2; i++) {
        const std::string path = folder / ("save/korvath/screenshots/shot0000" + std::to_string(i + 1) + ".tga");
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(path, shots[i])) << run.output;
        ASSERT_EQ(shots[i].width, goldenFrameWidth);
        ASSERT_EQ(shots[i].height, goldenFrameHeight);
    }
    // Pixels of the golden window: the crate's side, and the floor strip before its foot. The
    // light meets the side at a slant: lit by N.L, its pixels reach 28 to 54.
    const int side[4] = {193, 150, 197, 162};
    const int floor[4] = {187, 164, 197, 170};
    const auto litIn = [](const vxFrame& frame, const int* r) {
        int lit = 0;
        for (int y = r[1]; y < r[3]; y++) {
            for (int x = r[0]; x < r[2]; x++) {
                const unsigned char* p = frame.At(x, y);
                lit += std::max({p[0], p[1], p[2]}) > 20;
            }
        }
        return lit;
    };
    const auto brightness = [](const vxFrame& frame, const int* r) {
        long sum = 0;
        for (int y = r[1]; y < r[3]; y++) {
            for (int x = r[0]; x < r[2]; x++) {
                const unsigned char* p = frame.At(x, y);
                sum += p[0] + p[1] + p[2];
            }
        }
        return sum;
    };
    const auto changedIn = [](const vxFrame& a, const vxFrame& b, const int* r) {
        int changed = 0;
        for (int y = r[1]; y < r[3]; y++) {
            for (int x = r[0]; x < r[2]; x++) {
                const unsigned char* p = a.At(x, y);
                const unsigned char* q = b.At(x, y);
                changed += std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])}) > 15;
            }
        }
        return changed;
    };
    EXPECT_EQ(litIn(shots[0], side), 48) << "whole at 8 s";
    EXPECT_GT(changedIn(shots[0], shots[1], side), 36) << "broken at 15 s, of 48 pixels";
    const long before = brightness(shots[0], floor);
    const long after = brightness(shots[1], floor);
    EXPECT_GT(before, 48 * 3 * 40) << "the floor before the crate is lit";
    EXPECT_LT(after * 5, before * 4) << "the burn mark takes a fifth of the light at least: " << after << " of "
                                     << before;
}

// The ragdoll between the crates stands still until the level script pushes it over a second
// and a half in; read back through its joints, its head stands 56 units up at 1 s and lies near
// the floor at 9 s, moved along the push (towards +x, away from the crates) rather than straight
// down. The map pushes at 300 units a second: at 80 the figure slides a few units and stays up.
TEST_F(TwoRoomsTest, TheLevelScriptPushesTheRagdollOver) {
    const std::string head =
        "sys.println(\"ragdoll head: \" + $ragdoll_1.getJointPos($ragdoll_1.getJointHandle(\"head\")));";
    const vxEngineRun run =
        Run({"+map", "two_rooms", "+wait", "60", "+script", head, "+wait", "500", "+script", head, "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    struct point_t {
        float x, y, z;
    };
    std::vector<point_t> heads;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        point_t p;
        if (sscanf(line.c_str(), "ragdoll head: %f %f %f", &p.x, &p.y, &p.z) == 3) {
            heads.push_back(p);
        }
    }
    ASSERT_EQ(heads.size(), 2u) << run.output;
    EXPECT_GT(heads[0].z, 50.0f) << "standing before the push";
    EXPECT_LT(heads[1].z, 20.0f) << "fallen: " << heads[1].x << " " << heads[1].y << " " << heads[1].z;
    EXPECT_GT(heads[1].x, heads[0].x + 20.0f) << "fallen the way it was pushed";
}

// The walker in the east room beside the doorway, read back through the console's
// scripts: about 3 s in it walks on the spot (a foot up, the other planted), at 4.25 s its pain anim
// (chosen by its own damage: the level script jabs it, and "g_debugDamage 1" prints the choice)
// bends it forward, and at 8 s it is hidden and its ragdoll lies on the floor where it stood.
TEST_F(TwoRoomsTest, TheWalkerWalksFlinchesAndFallsAsARagdoll) {
    const std::string pose =
        "sys.println(\"walker: \" + $walker_1.getJointPos($walker_1.getJointHandle(\"head\")) + \" \" + "
        "$walker_1.getJointPos($walker_1.getJointHandle(\"l_foot\")) + \" \" + "
        "$walker_1.getJointPos($walker_1.getJointHandle(\"r_foot\")) + \" \" + $walker_1.isHidden());";
    const std::string corpse = "sys.println(\"corpse: \" + $walker_1_corpse.getWorldOrigin());";
    // Four poses a quarter of the one-second step apart, from 2.7 s on: one of them has a foot up.
    const vxEngineRun run = Run({"+set", "g_debugDamage", "1",   "+map",    "two_rooms", "+wait",   "170",  "+script",
                                 pose,   "+wait",         "16",  "+script", pose,        "+wait",   "16",   "+script",
                                 pose,   "+wait",         "16",  "+script", pose,        "+wait",   "47",   "+script",
                                 pose,   "+wait",         "235", "+script", pose,        "+script", corpse, "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    struct pose_t {
        float head[3], left[3], right[3];
        int hidden;
    };
    std::vector<pose_t> poses;
    std::istringstream lines(run.output);
    std::string line;
    float fallen[3] = {0, 0, 100};
    while (std::getline(lines, line)) {
        pose_t p;
        if (sscanf(line.c_str(), "walker: %f %f %f %f %f %f %f %f %f %d", &p.head[0], &p.head[1], &p.head[2],
                   &p.left[0], &p.left[1], &p.left[2], &p.right[0], &p.right[1], &p.right[2], &p.hidden) == 10) {
            poses.push_back(p);
        }
        sscanf(line.c_str(), "corpse: %f %f %f", &fallen[0], &fallen[1], &fallen[2]);
    }
    ASSERT_EQ(poses.size(), 6u) << run.output;
    float lifted = 0.0f;
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        lifted = std::max(lifted, std::fabs(poses[i].left[2] - poses[i].right[2]));
        EXPECT_LT(std::min(poses[i].left[2], poses[i].right[2]), 0.5f) << "a foot stays on the floor";
        EXPECT_NEAR(poses[i].head[0], -104.0f, 3.0f) << "upright, the head over its origin";
        EXPECT_NEAR(poses[i].head[1], -40.0f, 3.0f);
    }
    EXPECT_GT(lifted, 1.0f) << "walking on the spot";
    const float bend = std::hypot(poses[4].head[0] + 104.0f, poses[4].head[1] + 40.0f);
    EXPECT_GT(bend, 5.0f) << "bent by its pain anim at 4.25 s: " << poses[4].head[0] << " " << poses[4].head[1];
    EXPECT_NE(run.output.find("Damage: joint: '"), std::string::npos) << "the jab runs the actor's own pain";
    EXPECT_EQ(poses[4].hidden, 0);
    EXPECT_EQ(poses[5].hidden, 1) << "dead at 8 s, its ragdoll in its place";
    EXPECT_NEAR(fallen[0], -104.0f, 24.0f);
    EXPECT_NEAR(fallen[1], -40.0f, 24.0f);
    EXPECT_LT(fallen[2], 12.0f) << "the ragdoll's pelvis, 29 units up when standing, lies on the floor";
}

// The demo bot spawned in the east room, with the player there to keep it awake, walks where a
// script sends it along its plane: its walk anim's origin carries it, so "moveToPosition" brings
// it to its goal within four seconds.
TEST_F(TwoRoomsTest, TheDemoBotWalksWhereAScriptSendsIt) {
    const std::string spawn =
        "sys.setSpawnArg(\"name\", \"bot_1\"); sys.setSpawnArg(\"origin\", \"64 -130 0\"); "
        "sys.spawn(\"bot_demo\");";
    const std::string where = "sys.println(\"bot: \" + $bot_1.getWorldOrigin() + \" \" + $bot_1.moveStatus());";
    const vxEngineRun run = Run({"+map",
                                 "two_rooms",
                                 "+wait",
                                 "2",
                                 "+setviewpos",
                                 "-40",
                                 "-200",
                                 "68",
                                 "90",
                                 "+wait",
                                 "10",
                                 "+script",
                                 spawn,
                                 "+wait",
                                 "30",
                                 "+script",
                                 where,
                                 "+script",
                                 "$bot_1.moveToPosition('64 -50 0');",
                                 "+wait",
                                 "250",
                                 "+script",
                                 where,
                                 "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    struct stop_t {
        float x, y, z;
        int status;
    };
    std::vector<stop_t> stops;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        stop_t s;
        if (sscanf(line.c_str(), "bot: %f %f %f %d", &s.x, &s.y, &s.z, &s.status) == 4) {
            stops.push_back(s);
        }
    }
    ASSERT_EQ(stops.size(), 2u) << run.output;
    EXPECT_NEAR(stops[0].y, -130.0f, 1.0f) << "standing where it was spawned";
    EXPECT_GT(stops[1].y, -80.0f) << "walked to its goal";
    EXPECT_NEAR(stops[1].x, 64.0f, 1.0f) << "along its plane";
    EXPECT_EQ(stops[1].status, 0) << "the move is done";
}

// The demo bot spawned in the west room is sent into the east room. While the door is shut its
// doorway is closed to routes (the door takes no touches, so a bot cannot open it) and the move
// fails at once as unreachable. With the player standing in the door's trigger the door stays
// open: the route leaves the bot's plane by a few units where the navigation file splits the
// west room, and it walks through the doorway to its goal all the same, short of the demo
// monster waiting on its line.
TEST_F(TwoRoomsTest, TheDemoBotWalksFromTheWestRoomIntoTheEastRoomThroughTheOpenDoor) {
    const std::string spawn =
        "sys.setSpawnArg(\"name\", \"bot_1\"); sys.setSpawnArg(\"origin\", \"0 150 0\"); "
        "sys.spawn(\"bot_demo\");";
    const std::string where =
        "sys.println(\"bot: \" + $bot_1.getWorldOrigin() + \" \" + $bot_1.moveStatus() + "
        "\" \" + $door_1.isOpen());";
    const std::string send = "$bot_1.moveToPosition('0 -48 0');";
    std::vector<std::string> args = {
        "+map", "two_rooms",   "+wait", "12", "+script", spawn, "+wait", "30", "+script", send, "+wait", "5", "+script",
        where,  "+setviewpos", "-48",   "60", "68",      "-90", "+wait", "5",  "+script", send};
    for (int i = 0; i < 4; i++) {
        args.insert(args.end(), {"+wait", "60", "+script", where});
    }
    args.insert(args.end(), {"+wait", "120", "+script", where, "+quit"});
    const vxEngineRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    struct stop_t {
        float x, y, z;
        int status, doorOpen;
    };
    std::vector<stop_t> stops;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        stop_t s;
        if (sscanf(line.c_str(), "bot: %f %f %f %d %d", &s.x, &s.y, &s.z, &s.status, &s.doorOpen) == 5) {
            stops.push_back(s);
        }
    }
    ASSERT_EQ(stops.size(), 6u) << run.output;
    // MOVE_STATUS_DEST_UNREACHABLE is 4.
    EXPECT_NEAR(stops[0].y, 150.0f, 1.0f) << "standing where it was spawned";
    EXPECT_EQ(stops[0].doorOpen, 0) << run.output;
    EXPECT_EQ(stops[0].status, 4) << "no route through the shut door\n" << run.output;
    for (size_t i = 1; i < stops.size(); i++) {
        EXPECT_EQ(stops[i].doorOpen, 1) << "the player holds the door open\n" << run.output;
        EXPECT_NE(stops[i].status, 4) << "at " << stops[i].x << " " << stops[i].y << "\n" << run.output;
        EXPECT_NEAR(stops[i].x, 0.0f, 1.0f) << "along its plane\n" << run.output;
    }
    const stop_t& last = stops.back();
    EXPECT_LT(last.y, -24.0f) << "wholly in the east room\n" << run.output;
    EXPECT_EQ(last.status, 0) << "the move is done\n" << run.output;
}

// The level script's main prints its start and each step: it fades the east room's light (red
// 1 at full) out over half a second and back in, while the door is shut.
TEST_F(TwoRoomsTest, TheLevelScriptPrintsItsStepsAndFadesTheEastLightOutAndBackIn) {
    const std::string light = "sys.println(\"east light: \" + $light_1.getLightParm(0));";
    const vxEngineRun run =
        Run({"+map", "two_rooms", "+wait", "22", "+script", light, "+wait", "60", "+script", light, "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    const std::string& out = run.output;
    const char* const steps[] = {"two_rooms: the level script starts",
                                 "two_rooms: the level script has started the crate, the figures, the walker and "
                                 "the shuttle",
                                 "two_rooms: the east room's light fades out",
                                 "east light: ",
                                 "two_rooms: the east room's light fades back in",
                                 "two_rooms: the level script is done",
                                 "east light: "};
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = out.find(step, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << step << "\n" << out;
        at = found + 1;
    }
    std::vector<float> red;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        float r;
        if (sscanf(line.c_str(), "east light: %f", &r) == 1) {
            red.push_back(r);
        }
    }
    ASSERT_EQ(red.size(), 2u) << out;
    EXPECT_LT(red[0], 0.3f) << "faded out at about half a second";
    EXPECT_NEAR(red[1], 1.0f, 0.01f) << "back a second later";
}

// The loose crate beside the exploding barrel: a blow sets the barrel burning, it explodes a
// second later, and its blast throws the crate away from it.
TEST_F(TwoRoomsTest, TheBarrelsBlastThrowsTheMoveableCrate) {
    const std::string where = "sys.println(\"crate: \" + $moveable_crate_1.getWorldOrigin());";
    const std::string blow =
        "sys.radiusDamage($barrel_1.getWorldOrigin() + '0 0 16', $world, $world, $world, \"damage_generic\", 1);";
    const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "60", "+script", where, "+script", blow, "+wait", "150",
                                 "+script", where, "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    struct point_t {
        float x, y, z;
    };
    std::vector<point_t> at;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        point_t p;
        if (sscanf(line.c_str(), "crate: %f %f %f", &p.x, &p.y, &p.z) == 3) {
            at.push_back(p);
        }
    }
    ASSERT_EQ(at.size(), 2u) << run.output;
    EXPECT_NEAR(at[0].x, 60.0f, 1.0f) << "resting where the map puts it";
    EXPECT_NEAR(at[0].y, -196.0f, 1.0f);
    const size_t exploded = run.output.find("two_rooms: the barrel explodes");
    ASSERT_NE(exploded, std::string::npos) << run.output;
    // The barrel stands at (0, -240): the crate is thrown away from it.
    const float before = std::hypot(at[0].x, at[0].y + 240.0f);
    const float after = std::hypot(at[1].x, at[1].y + 240.0f);
    EXPECT_GT(after, before + 16.0f) << at[1].x << " " << at[1].y << " " << at[1].z;
}

// What the map puts where, as the running game has it: the door, open, stays under the ceiling
// (z 128) and clear of the walk's line through the doorway (x -16 to 16); the exploding barrel
// stands on the walk's line beside the teleport trigger, its box clear of the trigger's, so the
// player who jumps over the crate lands on the trigger and not on the barrel. The player put in
// the door's trigger opens it.
TEST_F(TwoRoomsTest, TheOpenDoorFitsUnderTheCeilingAndTheBarrelStandsBesideTheTeleportTrigger) {
    const auto box = [](const char* label, const char* entity) {
        return std::string("sys.println(\"") + label + ": \" + ($" + entity + ".getWorldOrigin() + $" + entity +
               ".getMins()) + \" \" + ($" + entity + ".getWorldOrigin() + $" + entity + ".getMaxs()));";
    };
    const vxEngineRun run = Run({"+map",
                                 "two_rooms",
                                 "+wait",
                                 "60",
                                 "+script",
                                 box("shut", "door_1"),
                                 "+script",
                                 box("barrel", "barrel_1"),
                                 "+script",
                                 box("teleport", "teleport_trigger_1"),
                                 "+setviewpos",
                                 "0",
                                 "100",
                                 "68",
                                 "-90",
                                 "+wait",
                                 "40",
                                 "+script",
                                 box("open", "door_1"),
                                 "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    struct box_t {
        float lo[3], hi[3];
    };
    std::map<std::string, box_t> boxes;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        char label[16];
        box_t b;
        if (sscanf(line.c_str(), "%15[a-z]: %f %f %f %f %f %f", label, &b.lo[0], &b.lo[1], &b.lo[2], &b.hi[0], &b.hi[1],
                   &b.hi[2]) == 7) {
            boxes[label] = b;
        }
    }
    ASSERT_EQ(boxes.size(), 4u) << run.output;
    const box_t& shut = boxes["shut"];
    const box_t& open = boxes["open"];
    EXPECT_NEAR(shut.lo[2], 0.0f, 0.5f);
    EXPECT_NEAR(shut.hi[2], 96.0f, 0.5f) << "shut, it fills the doorway";
    EXPECT_LE(open.hi[2], 128.0f) << "open, its top stays under the ceiling";
    EXPECT_GE(open.lo[0], 16.0f) << "open, the walk passes";
    const box_t& barrel = boxes["barrel"];
    const box_t& teleport = boxes["teleport"];
    EXPECT_LT(barrel.lo[0], 0.0f);
    EXPECT_GT(barrel.hi[0], 0.0f) << "on the walk's line, where its shots land";
    bool overlap = true;
    for (int i = 0; i < 3; i++) {
        overlap &= barrel.lo[i] < teleport.hi[i] && teleport.lo[i] < barrel.hi[i];
    }
    EXPECT_FALSE(overlap) << "the barrel stands on the trigger";
    EXPECT_LT(teleport.lo[1] - barrel.hi[1], 8.0f) << "beside it";
}

// The map runs without a warning; the format blocks by the west room's far wall load from
// their own formats, whole, with no model put in their place.
TEST_F(TwoRoomsTest, TheMapRunsThroughTheGameWithoutAWarning) {
    const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "5", "+listModels", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const char* const inOrder[] = {
        "----- Map Initialization -----", "Map: two_rooms",         "----- Game Map Init -----",
        "2 areas visible on average",     "Spawning entities",      "...65 entities spawned, 0 inhibited",
        "==== Processing events ====",    "msec to load two_rooms", "----- Game Map Shutdown -----"};
    size_t at = 0;
    for (const char* line : inOrder) {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Couldn't load model"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("...loaded 'models/formats/dae_block.dae' in "), std::string::npos) << run.output;
    for (const char* block :
         {"models/formats/ase_block.ase", "models/formats/lwo2_block.lwo", "models/formats/lwob_block.lwo",
          "models/formats/dae_block.dae", "models/formats/ma_block.ma"}) {
        const size_t at = run.output.rfind(std::string(" ") + block);  // the listing comes last
        ASSERT_NE(at, std::string::npos) << block << "\n" << run.output;
        const size_t start = run.output.rfind('\n', at) + 1;
        const std::string line = run.output.substr(start, run.output.find('\n', at) - start);
        EXPECT_NE(line.find(" 14 "), std::string::npos) << line;
        EXPECT_EQ(line.find("DEFAULTED"), std::string::npos) << line;
    }
}

// Pixels white in every channel: a frame drawn with the textures of a context that is gone.
int WhitePixels(const vxFrame& frame) {
    int white = 0;
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            const unsigned char* p = frame.At(x, y);
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    }
    return white;
}

// A full video restart in a map (what ALT+ENTER sends) brings the world back as it was: the shot
// taken right after it, at the same game time, is the one taken before, and the world still
// draws once the game has run on. Each back end, with the HDR post-process (on by default) and
// without, the render thread's hand-over and the shadow maps make their GL objects again in the
// new context.
TEST_F(TwoRoomsTest, AFullVideoRestartInAMapDrawsTheWorldAsBefore) {
    const std::vector<std::vector<std::string>> settings = {
        {"+set", "r_renderer", "arb2"},
        {"+set", "r_renderer", "arb2", "+set", "r_HDR_postProcess", "0"},
        {"+set", "r_renderer", "glsl", "+set", "r_useShadowMapping", "1"},
        {"+set", "r_renderer", "glsl", "+set", "r_multithread", "1"},
    };
    for (size_t i = 0; i < settings.size(); i++) {
        const std::string place = "restart" + std::to_string(i) + "_";
        std::vector<std::string> args = settings[i];
        for (const char* word : {"+map", "two_rooms", "+wait", "60", "+screenshot", "+vid_restart", "+screenshot",
                                 "+wait", "200", "+screenshot", "+quit"}) {
            args.push_back(word);
        }
        SCOPED_TRACE(place);
        const vxEngineRun run = Run(args, place);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Regenerated world"), std::string::npos) << run.output;
        vxFrame shots[3];
        for (int s = 0; s < 3; s++) {
            const std::string path =
                folder / (place + "save/korvath/screenshots/shot0000" + std::to_string(s + 1) + ".tga");
            ASSERT_TRUE(GoldenFrame_ReadScreenshot(path, shots[s])) << run.output;
        }
        ASSERT_LT(WhitePixels(shots[0]), 100) << "the view before the restart";
        const vxFrameDifference d = GoldenFrame_Compare(shots[1], shots[0], goldenFrameTolerance);
        EXPECT_TRUE(GoldenFrame_Acceptable(d))
            << d.differing << " of " << d.compared << " pixels differ, by up to " << d.maxDelta;
        EXPECT_LT(WhitePixels(shots[2]), 100) << "200 frames after the restart";
        EXPECT_GT(GoldenFrame_MeanBrightness(shots[2], shots[2].height), 2.0f) << "200 frames after the restart";
    }
}

// The first start applies the machine's quality preset and writes it to vorn3.cfg; the next start
// reads it from there. Both must build the same texture state (the preset's anisotropy among it),
// and so draw the same picture.
TEST_F(TwoRoomsTest, TheFirstAndTheNextStartDrawTheSamePicture) {
    for (int start = 0; start < 2; start++) {
        const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "5", "+screenshot", "+quit"}, "starts_");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("Detected\n") != std::string::npos, start == 0) << run.output;
    }
    std::ifstream config(folder / "starts_config/korvath/vorn3.cfg");
    const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("seta image_anisotropy \"8\""), std::string::npos) << text;
    vxFrame shots[2];
    for (int s = 0; s < 2; s++) {
        const std::string path = folder / ("starts_save/korvath/screenshots/shot0000" + std::to_string(s + 1) + ".tga");
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(path, shots[s]));
    }
    ASSERT_GT(GoldenFrame_MeanBrightness(shots[0], shots[0].height), 2.0f);
    const vxFrameDifference d = GoldenFrame_Compare(shots[1], shots[0], goldenFrameTolerance);
    EXPECT_TRUE(GoldenFrame_Acceptable(d))
        << d.differing << " of " << d.compared << " pixels differ, by up to " << d.maxDelta;
}

// The quick save keeps the player where it stood: after a walk elsewhere the load brings it
// back, its files are in the save folder, and nothing warns (the clip world's own box model
// takes its trace model again from the restored cache).
TEST_F(TwoRoomsTest, TheQuickSaveBringsThePlayerBackWhereItStood) {
    const vxEngineRun run = Run(
        {"+map",      "two_rooms", "+wait", "5", "+setviewpos", "0",    "120", "0", "180", "+wait", "5", "+getviewpos",
         "+saveGame", "quick",     "+wait", "2", "+setviewpos", "0",    "200", "0", "0",   "+wait", "5", "+getviewpos",
         "+loadGame", "quick",     "+wait", "5", "+getviewpos", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> places;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 2 && line[0] == '(' && line.find(") ") != std::string::npos) {
            places.push_back(line.substr(0, line.find(')') + 1));
        }
    }
    ASSERT_EQ(3u, places.size()) << run.output;
    EXPECT_NE(places[0], places[1]) << run.output;
    EXPECT_EQ(places[0], places[2]) << run.output;
    EXPECT_NE(run.output.find("QuickSave"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("----- Game Map Init SaveGame -----"), std::string::npos) << run.output;
    for (const char* extension : {".save", ".tga", ".txt"}) {
        EXPECT_TRUE(std::ifstream(folder / (std::string("save/korvath/savegames/QuickSave") + extension)).good())
            << extension;
    }
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
}

// A command demo written on the map replays tic for tic: the game's consistency hash matches
// every record, and the timing run reports the tics it replayed.
TEST_F(TwoRoomsTest, ACommandDemoReplaysTheGameItRecorded) {
    const vxEngineRun run = Run({"+map", "two_rooms", "+wait", "120", "+writeCmdDemo", "walk", "+wait", "2",
                                 "+timeCmdDemo", "walk", "+wait", "2", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("writing save data to demos/walk.cdemo"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Consistency failure"), std::string::npos) << run.output;
    const size_t completed = run.output.find("Command demo completed at logIndex ");
    ASSERT_NE(completed, std::string::npos) << run.output;
    EXPECT_GE(atoi(run.output.c_str() + completed + strlen("Command demo completed at logIndex ")), 100) << run.output;
    EXPECT_NE(run.output.find(" seconds of game, replayed in "), std::string::npos) << run.output;
}

// A render demo recorded on the map plays back timed and quits with its frame rate; a game
// capture writes its numbered images and the video encoder's parameter file.
TEST_F(TwoRoomsTest, ARenderDemoPlaysBackTimedAndAGameCaptureWritesItsImages) {
    const vxEngineRun run =
        Run({"+map", "two_rooms", "+wait", "30", "+recordDemo", "walk", "+wait", "40", "+stopRecording", "+wait", "2",
             "+aviGame", "+wait", "10", "+aviGame", "+wait", "2", "+timeDemoQuit", "walk"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const char* const inOrder[] = {"recording to demos/walk.demo", "stopped recording demos/walk.demo.",
                                   "captured 9 frames for game000.", "reading a v2 render demo",
                                   "40 frames rendered in "};
    size_t at = 0;
    for (const char* line : inOrder) {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
    }
    std::ifstream params(folder / "save/korvath/demos/game000/game000.roqParam");
    const std::string text((std::istreambuf_iterator<char>(params)), std::istreambuf_iterator<char>());
    EXPECT_EQ(
        "INPUT_DIR demos/game000\nFILENAME demos/game000/game000.RoQ\n\nINPUT\ngame000_*.tga [00000-00008]\n"
        "END_INPUT\n",
        text);
    for (const char* image : {"game000_00000.tga", "game000_00008.tga"}) {
        EXPECT_TRUE(std::ifstream(folder / (std::string("save/korvath/demos/game000/") + image)).good()) << image;
    }
    EXPECT_TRUE(std::ifstream(folder / "save/korvath/demos/game000.game").good()) << "the name is taken";
}

// A demo recorded on the map plays back the frames it recorded: the played frame at a demo time
// is the frame the recording's screenshot took at that time, views, HDR passes and HUD alike,
// and "aviDemo" writes the scene in every image. The player looks through the doorway, where the
// level script moves figures about. Timed and captured playback read one demo frame per engine
// frame, so a count of frames is a demo time.
TEST_F(TwoRoomsTest, ARenderDemoPlaysBackTheFramesItRecorded) {
    // Captured images of the window's size, so they compare with its screenshots.
    const std::string imageSize = "+set com_aviDemoWidth " + std::to_string(goldenFrameWidth) +
                                  " +set com_aviDemoHeight " + std::to_string(goldenFrameHeight);
    const vxEngineRun run = Run(
        Words(imageSize +
              " +map two_rooms +wait 5 +setviewpos 0 150 68 -90 +wait 40 +set r_showDemo 1 +recordDemo d +wait 20"
              " +screenshot recorded.tga +wait 10 +stopRecording +wait 2 +aviDemo d +wait 50 +timeDemoQuit d +wait 20"
              " +screenshot played.tga"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string save = folder / "save/korvath/";
    const int recordedTime = LastViewTimeBefore(run.output, "write DC_RENDERVIEW: ", "Wrote recorded.tga");
    const int playedTime = LastViewTimeBefore(run.output, "\nDC_RENDERVIEW: ", "Wrote played.tga");
    ASSERT_GT(recordedTime, 0) << run.output;
    ASSERT_EQ(playedTime, recordedTime) << "the two screenshots are of one demo time";
    vxFrame recorded, played;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(save + "recorded.tga", recorded)) << run.output;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(save + "played.tga", played)) << run.output;
    ASSERT_GT(LitPixels(recorded), 3000) << "the recording shows the lit rooms";
    // Not bit for bit: the eye adaptation's luminance image follows every drawing of a frame,
    // and a screenshot draws its frame once more, so a few pixels come out a step or two apart.
    const vxFrameDifference d = GoldenFrame_Compare(played, recorded, goldenFrameTolerance);
    EXPECT_TRUE(GoldenFrame_Acceptable(d))
        << d.differing << " of " << d.compared << " pixels differ, by up to " << d.maxDelta;

    const std::string captured = "captured ";
    const size_t at = run.output.find(captured);
    ASSERT_NE(at, std::string::npos) << run.output;
    const int images = atoi(run.output.c_str() + at + captured.size());
    const std::string line = captured + std::to_string(images) + " frames for d.";
    EXPECT_EQ(run.output.compare(at, line.size(), line), 0) << run.output;
    ASSERT_GT(images, 20) << run.output;
    // One image for each of the demo's frames, as many as its timed playback counts.
    const size_t timed = run.output.find(" frames rendered in ");
    ASSERT_NE(timed, std::string::npos) << run.output;
    EXPECT_EQ(images, atoi(run.output.c_str() + run.output.rfind('\n', timed) + 1)) << run.output;
    for (int i = 0; i < images; i++) {
        char name[64];
        snprintf(name, sizeof(name), "demos/d/d_%05i.tga", i);
        vxFrame image;
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(save + name, image)) << name;
        EXPECT_GT(LitPixels(image), 3000) << name << " shows the scene";
    }
}

// A demo shot's one frame stays on the screen while it plays, drawn as the game drew it; its
// capture into a folder that cannot be made writes no image and says that it failed.
TEST_F(TwoRoomsTest, APlayedDemoShotStaysAndItsCaptureIntoARefusingFolderFails) {
    const std::string demos = folder / "save/korvath/demos";
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(demos, error)) << error.message();
    // A file where the capture's folder would go.
    std::ofstream(demos + "/shot_door") << "in the way";
    const vxEngineRun run =
        Run(Words("+map two_rooms +wait 5 +setviewpos 0 150 68 -90 +wait 40 +screenshot live.tga +demoShot door"
                  " +wait 2 +playDemo shot_door +wait 20 +screenshot held.tga +aviDemo shot_door +wait 5 +quit"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    vxFrame live, held;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / "save/korvath/live.tga", live)) << run.output;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / "save/korvath/held.tga", held)) << run.output;
    ASSERT_GT(LitPixels(live), 3000) << "the game shows the lit rooms";
    const vxFrameDifference d = GoldenFrame_Compare(held, live, goldenFrameTolerance);
    EXPECT_TRUE(GoldenFrame_Acceptable(d))
        << d.differing << " of " << d.compared << " pixels differ, by up to " << d.maxDelta;
    EXPECT_NE(run.output.find("the capture of shot_door failed: its images could not be written"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(" frames for shot_door."), std::string::npos) << "no success line";
}

// A demo shot holds one frame, which playback keeps showing; timed, it ends and quits instead
// of waiting for an end it has already reached.
TEST_F(TwoRoomsTest, ATimedDemoShotEndsAndQuits) {
    const vxEngineRun run =
        Run({"+map", "two_rooms", "+wait", "30", "+demoShot", "door", "+wait", "2", "+timeDemoQuit", "shot_door"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stopped recording demos/shot_door.demo."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 frames rendered in "), std::string::npos) << run.output;
}

TEST_F(TwoRoomsTest, AMapSourceWithoutItsWorldIsAGameErrorAndTheEngineGoesOn) {
    // The save folder's base/ is on the search path, in front of the shipped one.
    const std::string maps = folder / "save/base/maps";
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(maps, error)) << error.message();
    std::filesystem::copy_file(std::string(VX_SOURCE_DIR) + "/base/maps/two_rooms.proc", maps + "/no_world.proc",
                               error);
    ASSERT_FALSE(error) << error.message();
    std::ofstream(maps + "/no_world.map")
        << "Version 2\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n";
    const vxEngineRun run = Run({"+map", "no_world", "+map", "two_rooms", "+wait", "2", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t failed = run.output.find("Problem spawning world entity");
    ASSERT_NE(failed, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("----- Game Map Shutdown -----", failed), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("msec to load two_rooms", failed), std::string::npos) << run.output;
}

TEST_F(TwoRoomsTest, BadMapNamesAreReportedAndTheEngineGoesOn) {
    const vxEngineRun run =
        Run({"+map", "../base/maps/two_rooms", "+map", "no_such_map", "+map", "two_rooms", "+wait", "2", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("'../base/maps/two_rooms' is not a map name"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Can't find map maps/no_such_map.map"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("msec to load two_rooms"), std::string::npos) << run.output;
}

// The east room's entry trigger fires once, at the player's touch, and goes; the relay it fires
// with the west light's fade out waits two seconds before fading the light back in, then goes
// too. The timer of the east room's flicker keeps running.
TEST_F(TwoRoomsTest, TheEntryTriggerFiresOnceAndItsRelayBringsTheWestLightBackLater) {
    const vxEngineRun run = Run({"+map",
                                 "two_rooms",
                                 "+wait",
                                 "2",
                                 "+echo",
                                 "probe: untouched",
                                 "+listEntities",
                                 "+setviewpos",
                                 "0",
                                 "-36",
                                 "68",
                                 "-90",
                                 "+wait",
                                 "20",
                                 "+echo",
                                 "probe: touched",
                                 "+listEntities",
                                 "+wait",
                                 "200",
                                 "+echo",
                                 "probe: later",
                                 "+listEntities",
                                 "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    const size_t untouched = run.output.find("probe: untouched");
    const size_t touched = run.output.find("probe: touched");
    const size_t later = run.output.find("probe: later");
    ASSERT_NE(untouched, std::string::npos) << run.output;
    ASSERT_NE(touched, std::string::npos) << run.output;
    ASSERT_NE(later, std::string::npos) << run.output;
    const std::string before = run.output.substr(untouched, touched - untouched);
    const std::string after = run.output.substr(touched, later - touched);
    const std::string last = run.output.substr(later);
    EXPECT_NE(before.find("east_entry_trigger_1"), std::string::npos) << before;
    EXPECT_NE(before.find("west_light_return_1"), std::string::npos) << before;
    EXPECT_EQ(after.find("east_entry_trigger_1"), std::string::npos) << "fired and gone: " << after;
    EXPECT_NE(after.find("west_light_return_1"), std::string::npos) << "still waiting: " << after;
    EXPECT_EQ(last.find("west_light_return_1"), std::string::npos) << "fired after its delay: " << last;
    EXPECT_NE(last.find("west_light_back_1"), std::string::npos) << last;
    EXPECT_NE(last.find("flicker_timer_1"), std::string::npos) << last;
}

}  // namespace
