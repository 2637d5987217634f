// The render-bump tools in the built engine: "renderbump" on the quad of tests/data/renderbump/
// bakes the tilted plate's normal into uniform maps in the save folder, and "renderbumpFlat" on
// the shipped crate writes its colour and normal maps and leaves the running game alone: the
// commands docs/modding.md gives, in one run. A high model without normals baked onto a quad of
// one four-cornered face gives its smoothed normals over the whole square.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// The pixels of a 32-bit TGA written top row first, as RGBA.
std::vector<unsigned char> ReadTga(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    width = height = 0;
    std::vector<unsigned char> pixels;
    if (bytes.size() < 18) {
        return pixels;
    }
    width = bytes[12] | (bytes[13] << 8);
    height = bytes[14] | (bytes[15] << 8);
    for (size_t i = 18; i + 3 < bytes.size(); i += 4) {
        pixels.insert(pixels.end(), {bytes[i + 2], bytes[i + 1], bytes[i], bytes[i + 3]});
    }
    return pixels;
}

// The engine on the source tree's game, its configuration and saves in the folder: the commands,
// then the quit.
vxEngineRun RunTools(const vxTempFolder& folder, const std::vector<std::string>& commands) {
    std::vector<std::string> args = {"+set", "fs_basepath", VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config",
                                     "+set", "fs_savepath", folder / "save"};
    args.insert(args.end(), commands.begin(), commands.end());
    args.push_back("+quit");
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    return vxRunEngine(args, options);
}

TEST(RenderBumpToolsTest, BakesTheQuadAndTheCrate) {
    vxTempFolder folder("vx_renderbump");
    ASSERT_TRUE(folder.Created());
    const std::string game = folder / "save/base";
    std::error_code error;
    std::filesystem::create_directories(game + "/models/renderbump", error);
    std::filesystem::create_directories(game + "/materials", error);
    const std::string data = std::string(VX_TEST_DATA) + "/renderbump/";
    for (const char* model : {"quad.obj", "plate.obj"}) {
        std::filesystem::copy_file(data + model, game + "/models/renderbump/" + model, error);
        ASSERT_FALSE(error) << error.message();
    }
    std::filesystem::copy_file(data + "renderbump.mtr", game + "/materials/renderbump.mtr", error);
    ASSERT_FALSE(error) << error.message();

    const vxEngineRun run = RunTools(folder, {"+renderbump", "models/renderbump/quad.obj", "+map", "two_rooms", "+wait",
                                              "5", "+renderbumpFlat", "models/two_rooms/crate.obj", "+listEntities"});
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* sign :
         {"----- Renderbump models/renderbump/quad.obj -----", "surface 0, shader textures/renderbump/quad\n",
          "(rendering)\n", "loading models/renderbump/plate.obj...\n",
          "writing textures/renderbump/quad_local.tga (32,32)\n",
          "writing textures/renderbump/quad_local_global.tga (32,32)\n", "---------- RenderBump Completed ----------\n",
          "Final image size: 256, 256\n", "writing models/two_rooms/crate_local.tga (256,256)\n", "Completed.\n",
          "player1"}) {
        EXPECT_NE(run.output.find(sign), std::string::npos) << sign << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("not part of this build"), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("Completed.\n"), run.output.rfind("player1")) << "the game runs on after renderbumpFlat";

    // The plate's normal (0, -0.196, 0.981) in object space, the same at every texel.
    const std::string written = folder / "save/korvath";
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> global =
        ReadTga(written + "/textures/renderbump/quad_local_global.tga", width, height);
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 32);
    ASSERT_EQ(global.size(), 32u * 32u * 4u);
    const int expected[3] = {128, 103, 252};
    for (size_t i = 0; i < global.size(); i += 4) {
        for (int c = 0; c < 3; c++) {
            ASSERT_LE(std::abs(global[i + c] - expected[c]), 1) << "texel " << i / 4 << " channel " << c;
        }
    }
    const std::vector<unsigned char> local = ReadTga(written + "/textures/renderbump/quad_local.tga", width, height);
    ASSERT_EQ(local.size(), global.size());
    for (size_t i = 4; i < local.size(); i++) {
        ASSERT_EQ(local[i], local[i % 4]) << "the tangent-space map is uniform";
    }
    for (const char* name : {"crate_color.tga", "crate_local.tga"}) {
        ReadTga(written + "/models/two_rooms/" + name, width, height);
        EXPECT_EQ(width, 256) << name;
        EXPECT_EQ(height, 256) << name;
    }
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A high-polygon model that is missing or does not parse ends the bake with a drop error, and
// no map of the default box is written in its place.
TEST(RenderBumpToolsTest, AHighModelThatDoesNotLoadWritesNothing) {
    vxTempFolder folder("vx_renderbump_fail");
    ASSERT_TRUE(folder.Created());
    const std::string game = folder / "save/base";
    std::error_code error;
    std::filesystem::create_directories(game + "/models/renderbump", error);
    std::filesystem::create_directories(game + "/materials", error);
    const std::string quad =
        "v -8 -8 0\nv 8 -8 0\nv 8 8 0\nv -8 8 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
        "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";
    WriteText(game + "/models/renderbump/lost.obj", "usemtl textures/renderbump/lost\n" + quad);
    WriteText(game + "/models/renderbump/broken.obj", "usemtl textures/renderbump/broken\n" + quad);
    WriteText(game + "/models/renderbump/garbage.obj", "v 0 0 0\nf 1 7 9\n");
    WriteText(game + "/materials/faults.mtr",
              "textures/renderbump/lost\n{\n\trenderbump -size 32 32 textures/renderbump/lost_local.tga "
              "models/renderbump/none.obj\n}\n"
              "textures/renderbump/broken\n{\n\trenderbump -size 32 32 textures/renderbump/broken_local.tga "
              "models/renderbump/garbage.obj\n}\n");
    const vxEngineRun run =
        RunTools(folder, {"+renderbump", "models/renderbump/lost.obj", "+renderbump", "models/renderbump/broken.obj"});
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    // A failed tool command, run from the command line, fails the process.
    ASSERT_EQ(run.exitCode, 1) << run.output;
    for (const char* sign :
         {"ERROR: failed to load models/renderbump/none.obj", "ERROR: failed to load models/renderbump/garbage.obj"}) {
        EXPECT_NE(run.output.find(sign), std::string::npos) << sign << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("RenderBump Completed"), std::string::npos) << run.output;
    for (const char* name : {"lost_local.tga", "broken_local.tga"}) {
        EXPECT_FALSE(std::filesystem::exists(folder / ("save/korvath/textures/renderbump/" + std::string(name))))
            << name;
    }
}

// A sculpting tool's high model often has no normals: a dome of 3,200 triangles written without
// "vn" lines, baked onto a quad written as one four-cornered face, gives the dome's normals over
// the whole square.
TEST(RenderBumpToolsTest, BakesAHighModelWithoutNormalsOntoAOneFaceQuad) {
    vxTempFolder folder("vx_renderbump_dome");
    ASSERT_TRUE(folder.Created());
    const std::string game = folder / "save/base";
    std::error_code error;
    std::filesystem::create_directories(game + "/models/renderbump", error);
    std::filesystem::create_directories(game + "/materials", error);
    WriteText(game + "/models/renderbump/dome_quad.obj",
              "usemtl textures/renderbump/dome_quad\nv -8 -8 0\nv 8 -8 0\nv 8 8 0\nv -8 8 0\n"
              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
    // The sphere of radius 13 about the origin above a grid of 40 by 40 squares over +-8.5.
    const int cells = 40;
    const float radius = 13.0f;
    std::string dome = "usemtl textures/renderbump/dome\n";
    for (int j = 0; j <= cells; j++) {
        for (int i = 0; i <= cells; i++) {
            const float x = -8.5f + 17.0f * i / cells;
            const float y = -8.5f + 17.0f * j / cells;
            dome += "v " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(std::sqrt(radius * radius - x * x - y * y)) + "\n";
        }
    }
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            const int a = j * (cells + 1) + i + 1;
            const int b = a + cells + 1;
            dome += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(b + 1) + "\n";
            dome += "f " + std::to_string(a) + " " + std::to_string(b + 1) + " " + std::to_string(b) + "\n";
        }
    }
    WriteText(game + "/models/renderbump/dome.obj", dome);
    WriteText(game + "/materials/dome.mtr",
              "textures/renderbump/dome_quad\n{\n\trenderbump -size 64 64 -trace 1.0 globalMap "
              "textures/renderbump/dome_local.tga models/renderbump/dome.obj\n}\ntextures/renderbump/dome\n{\n}\n");
    const vxEngineRun run = RunTools(folder, {"+renderbump", "models/renderbump/dome_quad.obj"});
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* sign :
         {"models/renderbump/dome.obj: ", " vertexes have no normal, made from the faces around them\n",
          "---------- RenderBump Completed ----------\n"}) {
        EXPECT_NE(run.output.find(sign), std::string::npos) << sign << "\n" << run.output;
    }
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> global =
        ReadTga(folder / "save/korvath/textures/renderbump/dome_local_global.tga", width, height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 64);
    ASSERT_EQ(global.size(), 64u * 64u * 4u);
    // Texel column i is x = -8 + 16 (i + 0.5) / 64 on the quad, and the dome's normal there is
    // (x, y, z) / 13; the rows run along y, in whichever order the file stores them.
    for (int row = 0; row < 64; row++) {
        for (int column = 0; column < 64; column++) {
            const unsigned char* texel = &global[static_cast<size_t>(row * 64 + column) * 4];
            const float x = -8.0f + 16.0f * (column + 0.5f) / 64.0f;
            const float y = -8.0f + 16.0f * (row + 0.5f) / 64.0f;
            const float z = std::sqrt(radius * radius - x * x - y * y);
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
            ASSERT_NEAR(texel[0], 128.0f + 127.0f * x / radius, 6.0f);
            ASSERT_NEAR(std::abs(texel[1] - 128.0f), 127.0f * std::fabs(y) / radius, 6.0f);
            ASSERT_NEAR(texel[2], 128.0f + 127.0f * z / radius, 6.0f);
        }
    }
}

}  // namespace
