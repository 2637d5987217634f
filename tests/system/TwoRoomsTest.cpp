// The engine's main job as a child process: "+map two_rooms" from the shipped base/ folder in
// the fixed golden window, a screenshot, a clean quit; bad map names through the command line
// are reported and the engine goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

struct runResult_t {
    int exitCode = -1;
    std::string output;
};

class TwoRoomsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Created()); }

    // The engine on the repository's base/ folder, writing only into the temporary folder.
    runResult_t Run(std::vector<std::string> args) {
        std::vector<std::string> all = {VX_ENGINE_PATH,
                                        "+set",
                                        "fs_basepath",
                                        VX_SOURCE_DIR,
                                        "+set",
                                        "fs_configpath",
                                        folder / "config",
                                        "+set",
                                        "fs_savepath",
                                        folder / "save",
                                        "+set",
                                        "r_mode",
                                        "-1",
                                        "+set",
                                        "r_customWidth",
                                        std::to_string(goldenFrameWidth),
                                        "+set",
                                        "r_customHeight",
                                        std::to_string(goldenFrameHeight),
                                        "+set",
                                        "r_multiSamples",
                                        "0",
                                        "+set",
                                        "r_fullscreen",
                                        "0"};
        all.insert(all.end(), args.begin(), args.end());
        const std::string outputPath = folder / "output.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.Path().c_str()) != 0)
                _exit(99);
            const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(fd, 1);
            dup2(fd, 2);
            const int nullInput = open("/dev/null", O_RDONLY);
            dup2(nullInput, 0);
            GoldenFrame_SetEnvironment();
            std::vector<char*> argv;
            for (std::string& arg : all)
                argv.push_back(&arg[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(98);
        }
        runResult_t result;
        int status = 0;
        for (int waited = 0; waited < 60000; waited += 10) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            usleep(10000);
        }
        if (result.exitCode == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::ifstream in(outputPath);
        std::stringstream text;
        text << in.rdbuf();
        result.output = text.str();
        return result;
    }

    // The engine's uncompressed 24-bit screenshot, rows from the top.
    static bool ReadScreenshot(const std::string& path, vxFrame& frame) {
        std::ifstream in(path, std::ios::binary);
        std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (d.size() < 18 || d[2] != 2 || d[16] != 24) {
            return false;
        }
        const auto byteAt = [&d](size_t i) { return static_cast<unsigned char>(d[i]); };
        const int w = byteAt(12) | byteAt(13) << 8;
        const int h = byteAt(14) | byteAt(15) << 8;
        const size_t start = 18 + byteAt(0);
        if (d.size() < start + static_cast<size_t>(w) * h * 3) {
            return false;
        }
        const bool topDown = (byteAt(17) & 0x20) != 0;
        frame = vxFrame(w, h);
        for (int y = 0; y < h; y++) {
            const int row = topDown ? y : h - 1 - y;
            for (int x = 0; x < w; x++) {
                const size_t at = start + (static_cast<size_t>(row) * w + x) * 3;
                unsigned char* p = frame.At(x, y);
                p[0] = byteAt(at + 2);
                p[1] = byteAt(at + 1);
                p[2] = byteAt(at);
                p[3] = 255;
            }
        }
        return true;
    }

    vxTempFolder folder{"vx_two_rooms"};
};

TEST_F(TwoRoomsTest, TheMapLoadsWithItsLightAndTheScreenshotIsTheWindow) {
    const runResult_t run = Run({"+map", "two_rooms", "+wait", "5", "+screenshot", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("map: two_rooms, 1 lights"), std::string::npos) << run.output;
    // Every material of the map is found: no default material stands in.
    EXPECT_EQ(run.output.find("textures/two_rooms"), std::string::npos) << run.output;
    vxFrame shot;
    ASSERT_TRUE(ReadScreenshot(folder / "save/korvath/screenshots/shot00001.tga", shot)) << run.output;
    EXPECT_EQ(shot.width, goldenFrameWidth);
    EXPECT_EQ(shot.height, goldenFrameHeight);
}

// What scripts/run.sh shows: the west room lit through the doorway by the east room's light.
TEST_F(TwoRoomsTest, FromThePlayerStartBothRoomsAreLitThroughTheOpenPortal) {
    const runResult_t run = Run({"+map", "two_rooms", "+wait", "5", "+screenshot", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    vxFrame shot;
    ASSERT_TRUE(ReadScreenshot(folder / "save/korvath/screenshots/shot00001.tga", shot)) << run.output;
    EXPECT_TRUE(MatchesGolden(shot, "two_rooms_player_start"));
}

TEST_F(TwoRoomsTest, BadMapNamesAreReportedAndTheEngineGoesOn) {
    const runResult_t run =
        Run({"+map", "../base/maps/two_rooms", "+map", "no_such_map", "+map", "two_rooms", "+wait", "2", "+quit"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("'../base/maps/two_rooms' is not a map name"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no map 'no_such_map' (maps/no_such_map.proc not found)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("map: two_rooms, 1 lights"), std::string::npos) << run.output;
}

}  // namespace
