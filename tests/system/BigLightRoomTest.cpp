// A modder's room with one big light, compiled with the engine's own "dmap noAAS" and played from
// the view that once hung the engine: the side camera sees the player's figure edge-on, and the
// light lookups of its slivers, sampled with anisotropy, never finished on the software driver.
// Each path draws the lit room and quits.
#include <gtest/gtest.h>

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

// Six walls round x -256 to 256, y -512 to 768, z 0 to 384; the player at (0, -400, 0) and one
// light in the middle under the ceiling.
std::string BigLightRoom(const char* radius) {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(-256, -512, 0), vxVec3(256, 768, 384), 16.0f, "textures/two_rooms/wall");
    map.AddEntity({{"classname", "info_player_start"}, {"name", "info_player_start_1"}, {"origin", "0 -400 0"}});
    const std::string size = std::string(radius) + " " + radius + " " + radius;
    map.AddEntity({{"classname", "light"}, {"name", "light_1"}, {"origin", "0 0 300"}, {"light_radius", size}});
    return map.Text();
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

}  // namespace
