// A modder's room with one big light, compiled with the engine's own "dmap noAAS" and played from
// the view that once hung the engine: the side camera sees the player's figure edge-on, and the
// light lookups of its slivers, sampled with anisotropy, never finished on the software driver.
// Each path draws the lit room and quits. In the golden window a room-sized light and a small
// light in a large room look alike on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/BoxMap.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

// Six walls round the room's inside, the player at (0, -400, 0) and one light.
std::string RoomWithOneLight(const vxVec3& mins, const vxVec3& maxs, const char* origin, const char* radius) {
    vxBoxMap map;
    map.AddRoom(0, mins, maxs, 16.0f, "textures/two_rooms/wall");
    map.AddEntity({{"classname", "info_player_start"}, {"name", "info_player_start_1"}, {"origin", "0 -400 0"}});
    const std::string size = std::string(radius) + " " + radius + " " + radius;
    map.AddEntity({{"classname", "light"}, {"name", "light_1"}, {"origin", origin}, {"light_radius", size}});
    return map.Text();
}

// x -256 to 256, y -512 to 768, z 0 to 384; the light in the middle under the ceiling.
std::string BigLightRoom(const char* radius) {
    return RoomWithOneLight(vxVec3(-256, -512, 0), vxVec3(256, 768, 384), "0 0 300", radius);
}

TEST(BigLightRoomTest, TheRoomDrawsFromTheViewThatHungOnEveryPath) {
    const struct {
        const char* renderer;
        const char* radius;
    } cases[] = {{"arb2", "600"}, {"glsl", "600"}, {"glsl", "900"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + ", radius " + c.radius);
        vxTempFolder folder("vx_big_light");
        ASSERT_TRUE(folder.Created());
        const std::string maps = folder / "save/korvath/maps/";
        std::filesystem::create_directories(maps);
        {
            std::ofstream out(maps + "big_light.map", std::ios::binary);
            out << BigLightRoom(c.radius);
        }
        // Each frame one game tic and no wipe, so the side camera passes the same places at the
        // same frames on any machine; anisotropic filtering, as a second start reads it from the
        // configuration, is what made the driver's footprint loop run without end; and the
        // engine's own window, so the slivers fall on its pixels as they did when it hung.
        const std::pair<const char*, std::string> settings[] = {{"com_fixedTic", "1"},
                                                                {"com_wipeSeconds", "0"},
                                                                {"fs_basepath", VX_SOURCE_DIR},
                                                                {"fs_configpath", folder / "config"},
                                                                {"fs_savepath", folder / "save"},
                                                                {"r_renderer", c.renderer},
                                                                {"image_anisotropy", "16"}};
        std::vector<std::string> args;
        for (const auto& setting : settings) {
            args.insert(args.end(), {"+set", setting.first, setting.second});
        }
        // Each start of the map glides the side camera in again: the frames that hung, six times.
        args.insert(args.end(), {"+dmap", "noAAS", "big_light"});
        for (int start = 0; start < 6; start++) {
            args.insert(args.end(), {"+map", "big_light", "+setviewpos", "0", "-400", "68", "0", "+wait", "10"});
        }
        args.insert(args.end(), {"+wait", "20", "+screenshot", "+quit"});
        vxEngineOptions options;
        options.folder = folder.Path();
        options.environment = GoldenFrame_Environment();
        options.environment.push_back({"ALSOFT_DRIVERS", "null"});
        // Six starts take seconds; unbounded, the lookups took from 40 s to minutes a start.
        options.timeoutMilliseconds = 120000;
        const vxEngineRun run = vxRunEngine(args, options);
        ASSERT_FALSE(run.timedOut) << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("msec to load big_light"), std::string::npos) << run.output;
        vxFrame shot;
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / "save/korvath/screenshots/shot00001.tga", shot)) << run.output;
        // The light reaches the walls round the player: far more than the HUD's few bright pixels.
        EXPECT_GT(GoldenFrame_LitPixels(shot, 40), 5000);
    }
}

// The mean of each pixel's brightest channel over the rectangle [x1, x2) x [y1, y2), rows from the top.
int MeanBrightest(const vxFrame& frame, int x1, int y1, int x2, int y2) {
    int sum = 0;
    for (int y = y1; y < y2; y++) {
        for (int x = x1; x < x2; x++) {
            const unsigned char* p = frame.At(x, y);
            sum += std::max(p[0], std::max(p[1], p[2]));
        }
    }
    return sum / ((x2 - x1) * (y2 - y1));
}

// The room lit by a light of radius 600, which reaches every wall, and a light of radius 256 over
// the player in a room four times as wide: each path, and GLSL with shadow maps, draws the frame
// of the interaction equation (with the shipped gamma in the shaders), the same on every path.
TEST(BigLightRoomGoldenTest, ARoomSizedLightAndASmallLightInALargeRoomLookAlikeOnEveryPath) {
    const struct {
        const char* name;
        std::string text;
        const char* golden;
    } maps[] = {{"big_light", BigLightRoom("600"), "big_light_room"},
                {"small_light", RoomWithOneLight(vxVec3(-1024, -1024, 0), vxVec3(1024, 2048, 512), "0 -400 120", "256"),
                 "small_light_large_room"}};
    const struct {
        const char* renderer;
        const char* shadowMapping;
    } paths[] = {{"arb2", "0"}, {"glsl", "0"}, {"glsl", "1"}};
    for (const auto& path : paths) {
        SCOPED_TRACE(std::string(path.renderer) + ", shadow mapping " + path.shadowMapping);
        vxTempFolder folder("vx_big_light_golden");
        ASSERT_TRUE(folder.Created());
        const std::string mapFolder = folder / "save/korvath/maps/";
        std::filesystem::create_directories(mapFolder);
        for (const auto& map : maps) {
            std::ofstream out(mapFolder + map.name + ".map", std::ios::binary);
            out << map.text;
        }
        // One game tic a frame and no wipe, so the side camera stands where it stood for the
        // goldens; the fixed golden window.
        const std::pair<const char*, std::string> settings[] = {{"com_fixedTic", "1"},
                                                                {"com_wipeSeconds", "0"},
                                                                {"fs_basepath", VX_SOURCE_DIR},
                                                                {"fs_configpath", folder / "config"},
                                                                {"fs_savepath", folder / "save"},
                                                                {"r_mode", "-1"},
                                                                {"r_customWidth", std::to_string(goldenFrameWidth)},
                                                                {"r_customHeight", std::to_string(goldenFrameHeight)},
                                                                {"r_multiSamples", "0"},
                                                                {"r_fullscreen", "0"},
                                                                {"r_renderer", path.renderer},
                                                                {"r_useShadowMapping", path.shadowMapping}};
        std::vector<std::string> args;
        for (const auto& setting : settings) {
            args.insert(args.end(), {"+set", setting.first, setting.second});
        }
        for (const auto& map : maps) {
            args.insert(args.end(), {"+dmap", "noAAS", map.name});
        }
        for (const auto& map : maps) {
            args.insert(args.end(),
                        {"+map", map.name, "+setviewpos", "0", "-400", "68", "0", "+wait", "30", "+screenshot"});
        }
        args.push_back("+quit");
        vxEngineOptions options;
        options.folder = folder.Path();
        options.environment = GoldenFrame_Environment();
        options.environment.push_back({"ALSOFT_DRIVERS", "null"});
        const vxEngineRun run = vxRunEngine(args, options);
        ASSERT_FALSE(run.timedOut) << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (size_t i = 0; i < 2; i++) {
            SCOPED_TRACE(maps[i].golden);
            vxFrame shot;
            const std::string file = folder / ("save/korvath/screenshots/shot0000" + std::to_string(i + 1) + ".tga");
            ASSERT_TRUE(GoldenFrame_ReadScreenshot(file, shot)) << run.output;
            EXPECT_TRUE(MatchesGolden(shot, maps[i].golden));
        }
        // The player, 500 units from the big light, shadows the floor behind him on every path:
        // too few pixels for the golden's share to miss.
        vxFrame shot;
        ASSERT_TRUE(GoldenFrame_ReadScreenshot(folder / "save/korvath/screenshots/shot00001.tga", shot));
        EXPECT_LT(MeanBrightest(shot, 175, 174, 200, 177), MeanBrightest(shot, 175, 180, 200, 183) * 2 / 3);
    }
}

}  // namespace
