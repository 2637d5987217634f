// The map compiler in the built engine: "dmap" then "map", and "testmap", compile the shipped
// two rooms (with the lamp's prebuilt shadow) into the save folder, which the engine searches
// first, and play the map from the files just written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BoxMap.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The engine over the folder's configuration and save folders, offscreen and software drawn,
// running the commands and then quitting.
vxEngineRun RunEngineIn(const vxTempFolder& folder, const std::vector<std::string>& commands) {
    std::vector<std::string> args = {"+set", "fs_basepath", VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config",
                                     "+set", "fs_savepath", folder / "save"};
    args.insert(args.end(), commands.begin(), commands.end());
    args.insert(args.end(), {"+wait", "10", "+quit"});
    vxEngineOptions options;
    options.folder = folder.Path();
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"LP_NUM_THREADS", "2"},
                           {"ALSOFT_DRIVERS", "null"}};
    return vxRunEngine(args, options);
}

TEST(MapCompileTest, TheCompiledTwoRoomsArePlayedFromTheSaveFolder) {
    const struct {
        const char* name;
        std::vector<std::string> commands;
        bool quietLoad;  // the developer map start of "testmap" warns as "devmap" does
    } cases[] = {
        {"dmap then map", {"+dmap", "noAAS", "two_rooms", "+map", "two_rooms"}, true},
        {"testmap", {"+testmap", "two_rooms"}, false},
    };
    for (const auto& c : cases) {
        vxTempFolder folder("vx_mapcompile");
        ASSERT_TRUE(folder.Created());
        const vxEngineRun run = RunEngineIn(folder, c.commands);
        ASSERT_FALSE(run.timedOut) << c.name << "\n" << run.output;
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        const char* const signs[] = {"---- dmap ----",
                                     "----- BuildLightShadows -----",
                                     "----- WriteOutputFile -----\nwriting maps/two_rooms.proc\n",
                                     "writing maps/two_rooms.cm",
                                     " seconds to create collision map",
                                     "Map: two_rooms",
                                     "2 areas visible on average",
                                     "msec to load two_rooms"};
        for (const char* sign : signs) {
            EXPECT_NE(run.output.find(sign), std::string::npos) << c.name << ": " << sign << "\n" << run.output;
        }
        // The map was loaded after the compile, from what it wrote.
        EXPECT_LT(run.output.find("writing maps/two_rooms.proc"), run.output.find("Map: two_rooms")) << c.name;
        const std::string written = folder / "save/korvath/maps/";
        const std::string proc = ReadText(written + "two_rooms.proc");
        EXPECT_EQ(proc.rfind("mapProcFile003\n\n", 0), 0u) << c.name;
        EXPECT_NE(proc.find("model { /* name = */ \"_area1\""), std::string::npos) << c.name;
        // The lamp's volume is prebuilt from the divider and the lit box.
        EXPECT_NE(proc.find("shadowModel { /* name = */ \"_prelight_light_1\""), std::string::npos) << c.name;
        EXPECT_EQ(ReadText(written + "two_rooms.cm").rfind("CM ", 0), 0u) << c.name;
        if (c.quietLoad) {
            const size_t load = run.output.find("Map: two_rooms");
            EXPECT_EQ(run.output.find("WARNING", load), std::string::npos) << c.name << "\n" << run.output.substr(load);
        }
    }
}

// A map of a thousand boxes standing in one hull compiles in the engine into one area of one
// surface, with the light's prebuilt shadow, and is played from the files just written.
TEST(MapCompileTest, AThousandBoxMapCompilesIntoOneAreaAndPlays) {
    vxTempFolder folder("vx_mapcompile_boxes");
    ASSERT_TRUE(folder.Created());
    const std::string maps = folder / "save/korvath/maps/";
    std::filesystem::create_directories(maps);
    {
        std::ofstream out(maps + "boxes.map", std::ios::binary);
        out << vxBoxMapBoxField(1000).Text();
    }
    const vxEngineRun run = RunEngineIn(folder, {"+dmap", "noAAS", "boxes", "+map", "boxes"});
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* sign : {" 1006 total world brushes\n", "----- OptimizeAreaGroups Results -----",
                             "writing maps/boxes.proc", "writing maps/boxes.cm", "Map: boxes", "msec to load boxes"}) {
        EXPECT_NE(run.output.find(sign), std::string::npos) << sign << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("leaked"), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("writing maps/boxes.proc"), run.output.find("Map: boxes"));
    const std::string proc = ReadText(maps + "boxes.proc");
    EXPECT_EQ(proc.rfind("mapProcFile003\n\n", 0), 0u);
    // One material: one surface for the area.
    EXPECT_NE(proc.find("model { /* name = */ \"_area0\" /* numSurfaces = */ 1\n"), std::string::npos);
    EXPECT_EQ(proc.find("model { /* name = */ \"_area1\""), std::string::npos) << "one hull, one area";
    EXPECT_EQ(proc.find("interAreaPortals"), std::string::npos) << "a single area has no portals";
    EXPECT_NE(proc.find("shadowModel { /* name = */ \"_prelight_light_1\""), std::string::npos);
    EXPECT_EQ(ReadText(maps + "boxes.cm").rfind("CM ", 0), 0u);
}

// A func_static of a 2,000-character name and model, longer than any line buffer, and a brush
// of a material name of 1,009 characters: the ".proc" holds every name whole and the engine plays
// the map from it.
TEST(MapCompileTest, NamesOfAnyLengthAreWrittenWholeAndLoad) {
    vxTempFolder folder("vx_mapcompile_names");
    ASSERT_TRUE(folder.Created());
    const std::string maps = folder / "save/korvath/maps/";
    std::filesystem::create_directories(maps);
    std::string name = "static_";
    while (name.size() < 2000) {
        name += "abcdefghij";
    }
    name.resize(2000);
    const std::string material = "textures/" + std::string(1009 - 9, 'm');
    vxBoxMap map = vxBoxMapTwoRooms();
    const int e = map.AddEntity({{"classname", "func_static"}, {"name", name}, {"model", name}});
    map.AddBox(e, vxVec3(-16, 96, 0), vxVec3(16, 128, 32), "textures/two_rooms/wall");
    map.AddBox(0, vxVec3(64, 96, 0), vxVec3(96, 128, 32), material.c_str());
    {
        std::ofstream out(maps + "names.map", std::ios::binary);
        out << map.Text();
    }
    const vxEngineRun run = RunEngineIn(folder, {"+dmap", "noAAS", "names", "+map", "names"});
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string proc = ReadText(maps + "names.proc");
    EXPECT_NE(proc.find("model { /* name = */ \"" + name + "\" /* numSurfaces = */ 1\n"), std::string::npos);
    EXPECT_NE(proc.find("{ \"" + material + "\" "), std::string::npos);
    EXPECT_LT(run.output.find("writing maps/names.proc"), run.output.find("Map: names")) << run.output;
    EXPECT_NE(run.output.find("msec to load names"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("expected"), std::string::npos) << run.output;
}

}  // namespace
