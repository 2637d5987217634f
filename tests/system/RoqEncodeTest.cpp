// The RoQ encoder in the built engine: a game folder holding eight pictures of our own and a
// parameter file naming them; "roq" prints its lines per frame and the total time, writes the
// video and its codebook cache files into the save folder, and "testVideo" plays the video: the
// command docs/modding.md gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// A 64 x 48 uncompressed TGA, top row first, with a gradient that moves with the frame.
void WritePicture(const std::string& path, int frame) {
    std::ofstream out(path, std::ios::binary);
    const int width = 64;
    const int height = 48;
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, width, 0, height, 0, 32, 0x20};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const unsigned char pixel[4] = {static_cast<unsigned char>(40 + y * 3), static_cast<unsigned char>(60 + x),
                                            static_cast<unsigned char>(30 + 2 * x + frame * 4), 255};
            out.write(reinterpret_cast<const char*>(pixel), 4);
        }
    }
}

TEST(RoqEncodeTest, EncodesThePicturesOfAParameterFileAndPlaysTheVideo) {
    vxTempFolder folder("vx_roq");
    ASSERT_TRUE(folder.Created());
    const std::string game = folder / "save/base";
    // What the engine writes goes to the game's own folder below the save folder.
    const std::string written = folder / "save/korvath";
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(game + "/video", error)) << error.message();
    for (int frame = 1; frame <= 8; frame++) {
        WritePicture(game + "/frame000" + std::to_string(frame) + ".tga", frame);
    }
    std::ofstream(game + "/video/gradient.rqp")
        << "filename video/gradient.roq\ninput\nframe*.tga [0001-0008]\nend_input\n";

    const std::vector<std::string> args = {"+set",
                                           "fs_basepath",
                                           VX_SOURCE_DIR,
                                           "+set",
                                           "fs_configpath",
                                           folder / "config",
                                           "+set",
                                           "fs_savepath",
                                           folder / "save",
                                           "+roq",
                                           "video/gradient.rqp",
                                           "+testVideo",
                                           "video/gradient.roq",
                                           "+wait",
                                           "10",
                                           "+quit"};
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* sign : {"initFromFile: video/gradient.rqp", "loadAndDisplayImage: frame0008.tga",
                             "writeFrame: outputting ", "closeRoQFile: closing RoQ file", "total encoding time: "}) {
        EXPECT_NE(run.output.find(sign), std::string::npos) << sign << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("not part of this build"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("64 x 48 images"), std::string::npos) << "the video plays\n" << run.output;
    EXPECT_GT(std::filesystem::file_size(written + "/video/gradient.roq", error), 24u);
    for (int frame = 1; frame <= 8; frame++) {
        // The books and the check of the picture they were trained on.
        EXPECT_EQ(std::filesystem::file_size(written + "/frame000" + std::to_string(frame) + ".tga.cb", error), 2572u)
            << frame;
    }
}

}  // namespace
