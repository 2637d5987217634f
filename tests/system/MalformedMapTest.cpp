// Malformed compiled maps loaded with "map" in the built engine: the load error stops the
// session while the render world is still reading the file, so the world must be done with it
// before the session frees it. Each file ends with its error, and the engine goes on to load
// the shipped map; under the sanitizer build a use of the freed world ends the child instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

struct malformedMap_t {
    const char* name;
    const char* procText;
    const char* error;
};

const malformedMap_t malformedMaps[] = {
    {"only_id", "mapProcFile003\n", "ERROR: vxRenderWorldLocal::InitFromMap: bad area model lookup"},
    {"only_nodes", "mapProcFile003\nnodes { 1 ( 1 0 0 0 ) -1 -1 }\n",
     "ERROR: vxRenderWorldLocal::InitFromMap: bad area model lookup"},
    {"bad_surfaces", "mapProcFile003\nmodel { \"_area0\" -1 }\n",
     "ERROR: file maps/bad_surfaces.proc, line 2: R_ParseModel: bad numSurfaces"},
};

// A map source with only what the session needs besides the compiled file: a player start.
const char* const playerStartOnly =
    "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n";

TEST(MalformedMapTest, EachLoadEndsWithItsErrorAndTheEngineGoesOn) {
    vxTempFolder folder("vx_bad_maps");
    ASSERT_TRUE(folder.Created());
    // The save folder's base/ is on the search path, in front of the shipped one.
    const std::string maps = folder / "save/base/maps";
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(maps, error)) << error.message();
    std::vector<std::string> args = {"+set", "fs_basepath", VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config",
                                     "+set", "fs_savepath", folder / "save"};
    for (const malformedMap_t& map : malformedMaps) {
        std::ofstream(maps + "/" + map.name + ".proc") << map.procText;
        std::ofstream(maps + "/" + map.name + ".map") << playerStartOnly;
        args.insert(args.end(), {"+map", map.name});
    }
    args.insert(args.end(), {"+map", "two_rooms", "+wait", "2", "+quit"});
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"LP_NUM_THREADS", "2"}};
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    size_t at = 0;
    for (const malformedMap_t& map : malformedMaps) {
        // In the order loaded, each with its own error.
        at = run.output.find(map.error, at);
        EXPECT_NE(at, std::string::npos) << map.name << "\n" << run.output;
        if (at == std::string::npos) {
            return;
        }
    }
    EXPECT_NE(run.output.find("msec to load two_rooms", at), std::string::npos) << run.output;
}

}  // namespace
