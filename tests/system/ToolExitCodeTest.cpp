// The offline tools run from the command line, as scripts run them: a tool command that ends in
// an error makes the process exit with 1, in the windowed engine (offscreen here) as in the
// dedicated one, and a tool that succeeds leaves the exit code 0; a model conversion that writes
// less than it was asked to counts as failed, and so does a timed demo that does not open. The
// navigation compiler refuses a world too large for its grid with an error naming the size, well
// within the time limit, and compiles one that fills it within its memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BoxMap.h"
#include "tests/support/DedicatedServer.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

struct exitCase_t {
    const char* what;
    std::vector<std::string> commands;
    int exitCode;
    const char* printed;  // a sign of the tool's own message
};

// A demo monster and a player start inside one brush 200,000 units wide: inside the world's
// limit, far beyond what the navigation grid may hold.
std::string HugeBrushMap() {
    vxBoxMap map;
    map.AddBox(0, vxVec3(-100000, -100000, -100000), vxVec3(100000, 100000, 100000), "textures/two_rooms/wall");
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "0 0 0"}});
    map.AddEntity({{"classname", "monster_demo"}, {"origin", "64 0 0"}});
    return map.Text();
}

// A room without its -x wall, the player start and a demo monster inside.
std::string LeakingMap() {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16.0f, "textures/two_rooms/wall");
    map.entities[0].brushes.erase(map.entities[0].brushes.begin() + 2);
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "128 128 32"}});
    map.AddEntity({{"classname", "monster_demo"}, {"origin", "160 128 1"}});
    return map.Text();
}

TEST(ToolExitCodeTest, AFailedToolCommandExitsWithOneInEitherEngine) {
    const exitCase_t cases[] = {
        {"dmap of a missing map", {"+dmap", "no_such_map"}, 1, "Couldn't load map file: 'maps/no_such_map'"},
        {"roq of a missing parameter file", {"+roq", "no_such.rqp"}, 1, "can't open param file no_such.rqp"},
        {"roq of a bad parameter file", {"+roq", "bad.rqp"}, 1, "ERROR:"},
        // Grown by the mover's box.
        {"runAAS of a world too large",
         {"+runAAS", "huge"},
         1,
         "the world is 200032 x 200032 x 200072 units, too large"},
        {"dmap of a map that leaks", {"+dmap", "leak"}, 1, "leaked"},
        {"dmap of an empty map", {"+dmap", "empty"}, 1, "maps/empty.map has no entities"},
        {"runAAS of a map that leaks", {"+runAAS", "leak"}, 1, "maps/leak.map has no outside\n"},
        {"a failure then a tool that succeeds", {"+dmap", "no_such_map", "+runAAS"}, 1, "runAAS [options]"},
        {"a tool that succeeds", {"+runAAS"}, 0, "runAAS [options] <mapfile>"},
        {"a conversion of a missing mesh", {"+pskPsaToMd5", "no_such.psk", "no_such.psa"}, 1, "no_such.psk"},
        {"a conversion that writes the mesh but misses an animation",
         {"+smdToMd5", "models/sources/semaphore.smd", "no_such.smd", "-savePath", "out"},
         1,
         "smdToMd5: 1 of 2 files converted from models/sources/semaphore.smd"},
        {"an OBJ of a missing model", {"+gltfToObj", "no_such.glb"}, 1, "no_such.glb"},
        {"a conversion definition that is missing", {"+convertMd5Def", "no_such"}, 1, "'md5convert/no_such' not found"},
        {"a conversion that succeeds",
         {"+iqmToMd5", "models/sources/semaphore.iqm", "-savePath", "out", "+iqmToObj", "models/sources/semaphore.iqm"},
         0,
         "Convert obj successful"},
    };
    for (const bool dedicated : {false, true}) {
        for (const exitCase_t& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (dedicated ? ", dedicated" : ", offscreen"));
            vxTempFolder folder("vx_toolexit");
            ASSERT_TRUE(folder.Created());
            const std::string maps = folder / "save/korvath/maps";
            std::filesystem::create_directories(maps);
            std::ofstream(maps + "/huge.map") << HugeBrushMap();
            std::ofstream(maps + "/leak.map") << LeakingMap();
            std::ofstream(maps + "/empty.map").flush();
            std::ofstream(folder / "save/korvath/bad.rqp") << "output bad.roq\ninput\nframe*.tga [0001-0002\n";
            std::vector<std::string> args = {"+set", "fs_basepath",   VX_SOURCE_DIR,
                                             "+set", "fs_configpath", folder / "config",
                                             "+set", "fs_savepath",   folder / "save"};
            if (dedicated) {
                // A port of its own: the default ones may be held by another server on this machine.
                args.insert(args.end(),
                            {"+set", "net_serverDedicated", "1", "+set", "net_port", std::to_string(FreeUdpPort())});
            }
            args.insert(args.end(), c.commands.begin(), c.commands.end());
            args.push_back("+quit");
            const vxEngineOptions options = NetworkEngineOptions(folder);
            const vxEngineRun run = vxRunEngine(args, options);
            ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
            // A map that fails to compile leaves no compiled files behind.
            EXPECT_FALSE(std::filesystem::exists(maps + "/empty.proc"));
            EXPECT_FALSE(std::filesystem::exists(maps + "/empty.cm"));
        }
    }
}

// A navigation type whose gravity has no length compiled "0 reachabilities" and wrote "nan" into
// the file: runAAS is refused, naming the definition and key, and writes no navigation file.
TEST(ToolExitCodeTest, ANavigationTypeWithoutGravityIsRefusedByName) {
    vxTempFolder folder("vx_toolexit_gravity");
    ASSERT_TRUE(folder.Created());
    std::filesystem::create_directories(folder / "save/korvath/def");
    std::ifstream shipped(std::string(VX_SOURCE_DIR) + "/base/def/aas.def", std::ios::binary);
    std::string def((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    const std::string gravity = "\"gravity\"\t\t\t\t\t\"0 0 -1066\"";
    const size_t at = def.find(gravity);
    ASSERT_NE(at, std::string::npos);
    def.replace(at, gravity.size(), "\"gravity\" \"0 0 0\"");
    std::ofstream(folder / "save/korvath/def/aas.def", std::ios::binary) << def;
    const std::vector<std::string> args = {"+set",          "fs_basepath",     VX_SOURCE_DIR, "+set",
                                           "fs_configpath", folder / "config", "+set",        "fs_savepath",
                                           folder / "save", "+runAAS",         "two_rooms",   "+quit"};
    const vxEngineRun run = vxRunEngine(args, NetworkEngineOptions(folder));
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("entityDef 'aas48': 'gravity' is '0 0 0'"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "save/korvath/maps/two_rooms.aas48"));
}

// A room inside walls so thick that the world fills the navigation grid: 64 x 64 x 32 cells, the
// most it holds, all of them solid but the room's. Thicker floors take a 33rd layer of cells.
std::string ThickWalledMap(float floorThickness) {
    const float wall = 15740.0f;
    const char* material = "textures/two_rooms/wall";
    vxBoxMap map;
    map.AddBox(0, vxVec3(-256 - wall, -256 - wall, -floorThickness), vxVec3(256 + wall, 256 + wall, 0), material);
    map.AddBox(0, vxVec3(-256 - wall, -256 - wall, 256), vxVec3(256 + wall, 256 + wall, 256 + 7800), material);
    map.AddBox(0, vxVec3(-256 - wall, -256 - wall, 0), vxVec3(-256, 256 + wall, 256), material);
    map.AddBox(0, vxVec3(256, -256 - wall, 0), vxVec3(256 + wall, 256 + wall, 256), material);
    map.AddBox(0, vxVec3(-256, -256 - wall, 0), vxVec3(256, -256, 256), material);
    map.AddBox(0, vxVec3(-256, 256, 0), vxVec3(256, 256 + wall, 256), material);
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "0 0 32"}});
    map.AddEntity({{"classname", "monster_demo"}, {"origin", "64 0 1"}});
    return map.Text();
}

// The navigation compiler holds one grid cell's brushes at a time, so a world that fills the grid
// compiles in a few seconds within the memory promised for any map it accepts; one layer more is
// refused, naming its size.
TEST(ToolExitCodeTest, AWorldThatFillsTheNavigationGridCompilesWithinItsMemory) {
    const struct {
        const char* what;
        float floorThickness;
        int exitCode;
        const char* printed;
    } cases[] = {
        {"the largest world", 7800.0f, 0, "131072 grid cells\n"},
        {"a layer more", 8400.0f, 1, "64 x 64 x 33 cells of its 512-unit grid, at most 131072"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxTempFolder folder("vx_toolexit");
        ASSERT_TRUE(folder.Created());
        const std::string maps = folder / "save/korvath/maps";
        std::filesystem::create_directories(maps);
        std::ofstream(maps + "/thick.map") << ThickWalledMap(c.floorThickness);
        const std::vector<std::string> args = {"+set",          "fs_basepath",     VX_SOURCE_DIR, "+set",
                                               "fs_configpath", folder / "config", "+set",        "fs_savepath",
                                               folder / "save", "+runAAS",         "thick",       "+quit"};
        const vxEngineOptions options = NetworkEngineOptions(folder);
        const vxEngineRun run = vxRunEngine(args, options);
        ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
        EXPECT_EQ(std::filesystem::exists(maps + "/thick.aas48"), c.exitCode == 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The whole engine, some 140 MB of it before the compile starts.
        EXPECT_LT(run.peakKilobytes, 300 * 1024) << run.output;
        EXPECT_GT(run.peakKilobytes, 0);
#endif
    }
}

// "timeDemoQuit" of the demo in a fresh engine whose files are the folder's.
vxEngineRun RunTimedDemo(const vxTempFolder& folder, const char* demo) {
    const std::vector<std::string> args = {"+set",          "fs_basepath",     VX_SOURCE_DIR, "+set",
                                           "fs_configpath", folder / "config", "+set",        "fs_savepath",
                                           folder / "save", "+timeDemoQuit",   demo};
    vxEngineOptions options = NetworkEngineOptions(folder);
    options.timeoutMilliseconds = 60000;  // the run scales it to the tree
    return vxRunEngine(args, options);
}

// "timeDemoQuit" of a demo that does not open quits all the same, as a failure: nothing else
// would end a scripted timing run.
TEST(ToolExitCodeTest, ATimedDemoThatDoesNotOpenQuitsWithOne) {
    vxTempFolder folder("vx_toolexit");
    ASSERT_TRUE(folder.Created());
    const vxEngineRun run = RunTimedDemo(folder, "no_such");
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("couldn't open demos/no_such.demo"), std::string::npos) << run.output;
}

// A timed demo that ends in an error quits all the same, as a failure: the damaged demo's first
// record is of no kind a demo holds.
TEST(ToolExitCodeTest, ATimedDemoThatEndsInAnErrorQuitsWithOne) {
    vxTempFolder folder("vx_toolexit");
    ASSERT_TRUE(folder.Created());
    std::filesystem::create_directories(folder / "save/korvath/demos");
    const char damaged[] = {7, 0, 0, 0, 1, 0, 0, 0};
    std::ofstream(folder / "save/korvath/demos/damaged.demo", std::ios::binary).write(damaged, sizeof(damaged));
    const vxEngineRun run = RunTimedDemo(folder, "damaged");
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Bad render demo token"), std::string::npos) << run.output;
}

// A render demo whose compressed stream breaks is damaged, not over: the timed run quits with 1
// as for any other damaged demo. Its first LZW code (300, nine bits, lowest bit first) stands for
// nothing yet.
TEST(ToolExitCodeTest, ATimedDemoWhoseCompressedStreamBreaksQuitsWithOne) {
    vxTempFolder folder("vx_toolexit");
    ASSERT_TRUE(folder.Created());
    std::filesystem::create_directories(folder / "save/korvath/demos");
    const std::string header("Vorn3 1.5.6 MesaGL AmigaOS4 RDEMO\0", 34);
    const std::string lzw = std::string("\x01\0\0\0", 4) + "\x2c\x01";
    std::ofstream(folder / "save/korvath/demos/broken.demo", std::ios::binary) << header << lzw;
    const vxEngineRun run = RunTimedDemo(folder, "broken");
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("holds an undefined code"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("broken.demo) is damaged: its compressed data breaks off"), std::string::npos)
        << run.output;
}

// A room of the navigation compiler's size with a player start and a demo monster.
std::string SmallRoomMap() {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(512, 512, 256), 16.0f, "textures/two_rooms/wall");
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "128 128 32"}});
    map.AddEntity({{"classname", "monster_demo"}, {"origin", "300 300 1"}});
    map.AddEntity(
        {{"classname", "light"}, {"name", "light_1"}, {"origin", "256 256 128"}, {"light_radius", "300 300 300"}});
    return map.Text();
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The compilers on a disk that fills up (a file-size limit of 256 bytes stands for it): each output
// is written whole or not at all, the earlier files stay as they were, nothing half-written is
// left beside them, and the command fails the run. With room the same run writes them all.
TEST(ToolExitCodeTest, CompilersOnAFullDiskKeepTheEarlierFilesAndExitWithOne) {
    vxTempFolder folder("vx_toolexit");
    ASSERT_TRUE(folder.Created());
    const std::string maps = folder / "save/korvath/maps";
    std::filesystem::create_directories(maps);
    std::ofstream(maps + "/k1.map") << SmallRoomMap();
    const char* const outputs[] = {"k1.proc", "k1.cm", "k1.aas48"};
    const std::vector<std::string> paths = {"+set", "fs_basepath",   VX_SOURCE_DIR,
                                            "+set", "fs_configpath", folder / "config",
                                            "+set", "fs_savepath",   folder / "save"};
    const struct {
        const char* command;
        const char* fails;  // the first output it cannot write
    } cases[] = {{"dmap", "k1.proc"}, {"runAAS", "k1.aas48"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        for (const char* name : outputs) {
            std::ofstream(maps + "/" + name) << "earlier " << name << "\n";
        }
        std::vector<std::string> args = paths;
        args.insert(args.end(), {std::string("+") + c.command, "k1", "+quit"});
        vxEngineOptions options = NetworkEngineOptions(folder);
        options.fileSizeLimit = 256;
        const vxEngineRun run = vxRunEngine(args, options);
        ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("could not write ") + maps + "/" + c.fails), std::string::npos)
            << run.output;
        for (const char* name : outputs) {
            EXPECT_EQ(FileText(maps + "/" + name), std::string("earlier ") + name + "\n") << name;
        }
        for (const auto& entry : std::filesystem::directory_iterator(maps)) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
    }
    // With room the compile replaces every earlier file.
    std::vector<std::string> args = paths;
    args.insert(args.end(), {"+dmap", "k1", "+quit"});
    const vxEngineRun run = vxRunEngine(args, NetworkEngineOptions(folder));
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FileText(maps + "/k1.proc").rfind("mapProcFile003", 0), 0u);
    EXPECT_EQ(FileText(maps + "/k1.cm").rfind("CM \"", 0), 0u) << FileText(maps + "/k1.cm").substr(0, 40);
    EXPECT_GT(FileText(maps + "/k1.proc").size(), 256u);
    EXPECT_GT(FileText(maps + "/k1.aas48").size(), 256u);
}

}  // namespace
