// Screenshots on SDL's offscreen driver: the TGA bytes of a frame of known colours, tiled
// shots larger than the window, the automatic numbered names and the refused arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderGL.h"
#include "renderer/RenderScreenshot.h"
#include "session/Session.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Runs the screenshot and envshot commands and checks the bytes, names, messages and frame counts
// they leave. ScreenshotTest puts ShotFiles in as the file system and PictureSession in as the
// session, on top of the OpenGL fixture. The screenshot command has the session draw its known
// picture once per tile or blend, and the finished TGA reaches ShotFiles through WriteFile, where
// Texel picks out pixels. EnvshotTest shares that set-up, but its command draws from the
// renderer's primary view and not through the session.
class ShotFiles : public vxFileSystemDouble {
public:
    // Holds file contents by name; tests also plant entries here to make a name count as taken.
    std::map<std::string, std::string> files;
    // The base path argument passed with each write, by file name.
    std::map<std::string, std::string> basePaths;
    int WriteFile(const char* name, const void* buffer, int size, const char* basePath) override {
        files[name].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
        basePaths[name] = basePath;
        return size;
    }
    // Answers only whether a file exists and how long it is: the size, or -1 if absent. The buffer
    // is set to null and no data is handed out.
    int ReadFile(const char* name, void** buffer, int*) override {
        if (buffer) {
            *buffer = nullptr;
        }
        auto it = files.find(name);
        return it == files.end() ? -1 : static_cast<int>(it->second.size());
    }
};

// A session whose screen update draws the fixture's picture over the whole virtual screen.
class PictureSession : public vxSession {
public:
    int updates = 0;
    void Init() override {}
    void Shutdown() override {}
    void Stop() override {}
    void UpdateScreen(bool) override {
        updates++;
        // The frame size is read anew on each update, while the rectangles stay in 640 x 480
        // virtual coordinates, so the picture scales to the size of the shot.
        tr.BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
        tr.SetColor4(1, 0, 0, 1);
        tr.DrawStretchPic(0, 0, 320, 480, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 0, 1, 1);
        // Virtual y runs downwards, so 300 to 480 is the bottom of the screen and the first 180
        // rows of a 480-row TGA.
        tr.DrawStretchPic(400, 300, 240, 180, 0, 0, 1, 1, whiteMaterial);
        // Half alpha leaves about 128 of green and halves the red beneath it.
        tr.SetColor4(0, 1, 0, 0.5f);
        tr.DrawStretchPic(160, 200, 320, 80, 0, 0, 1, 1, whiteMaterial);
        tr.EndFrame(nullptr, nullptr);
    }
    void PacifierUpdate() override {}
    void Frame() override {}
    bool IsMultiplayer() override { return false; }
    bool ProcessEvent(const sysEvent_t*) override { return false; }
    void StartMenu(bool) override {}
    void GuiFrameEvents() override {}
    const char* GetCurrentMapName() override { return ""; }
    vxUserInterface* GetActiveMenu() override { return nullptr; }
    void SetPlayingSoundWorld() override {}
};

class ScreenshotTest : public RenderSystemTest {
protected:
    // The doubles go in after the base set-up, so OpenGL and the images start with the file system
    // that was there before. The counter is global and would otherwise carry numbers over from an
    // earlier test.
    void SetUp() override {
        RenderSystemTest::SetUp();
        installFiles = new vxScopedGlobal<vxFileSystem>(fileSystem, &files);
        installSession = new vxScopedGlobal<vxSession>(session, &picture);
        R_ScreenshotCounter() = 0;
    }
    // Goes back in reverse order, before the base tear-down stops OpenGL.
    void TearDown() override {
        delete installSession;
        delete installFiles;
        RenderSystemTest::TearDown();
    }
    // Calls the command function directly, with the command name as the first token of the line.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        R_Screenshot_f(args);
    }
    // Pixel (x, y) of a TGA file, y counted from the bottom row: blue, green, red.
    static const unsigned char* Texel(const std::string& tga, int x, int y) {
        // The width is stored low byte first: 0xA0, 0x0F is 160 + 15 * 256 = 4000. Pixels follow
        // the 18 header bytes at three bytes each, with no padding between rows.
        const int width = static_cast<unsigned char>(tga[12]) | static_cast<unsigned char>(tga[13]) << 8;
        return reinterpret_cast<const unsigned char*>(tga.data()) + 18 + (static_cast<size_t>(y) * width + x) * 3;
    }
    // The tolerance of 2 lets a half blend come out as 127 or 128.
    static void ExpectBGR(const unsigned char* p, int b, int g, int r, const char* where) {
        EXPECT_NEAR(p[0], b, 2) << where;
        EXPECT_NEAR(p[1], g, 2) << where;
        EXPECT_NEAR(p[2], r, 2) << where;
    }

    ShotFiles files;
    PictureSession picture;
    vxScopedGlobal<vxFileSystem>* installFiles = nullptr;
    vxScopedGlobal<vxSession>* installSession = nullptr;
};

TEST_F(ScreenshotTest, WritesHeaderAndBlueGreenRedRowsBottomFirst) {
    // The pixel positions below hold only for a window of this size.
    ASSERT_EQ(glConfig.vidWidth, 640);
    ASSERT_EQ(glConfig.vidHeight, 480);
    Run("screenshot pic.tga");
    EXPECT_EQ(picture.updates, 1);
    ASSERT_EQ(files.files.count("pic.tga"), 1u);
    const std::string& tga = files.files["pic.tga"];
    ASSERT_EQ(tga.size(), 18u + 640 * 480 * 3);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 24, 0};
    EXPECT_EQ(tga.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
    ExpectBGR(Texel(tga, 0, 0), 0, 0, 255, "bottom left is red");
    ExpectBGR(Texel(tga, 639, 0), 255, 0, 0, "bottom right is blue");
    ExpectBGR(Texel(tga, 639, 479), 0, 0, 0, "top right is black");
    // Green spans x 160 to 480 and red ends at 320, so x = 400 has black beneath the green and x =
    // 200 has red.
    ExpectBGR(Texel(tga, 400, 240), 0, 128, 0, "green over black");
    ExpectBGR(Texel(tga, 200, 240), 0, 128, 128, "green over red");
    EXPECT_EQ(files.basePaths["pic.tga"], "fs_savepath");
    EXPECT_NE(testCommon.printed.find("Wrote pic.tga\n"), std::string::npos);
    // The read leaves the pack alignment as it found it.
    GLint alignment = 0;
    qgl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // 4 is OpenGL's default; a changed value left behind would alter the row layout of later
    // reads.
    EXPECT_EQ(alignment, 4);
    EXPECT_FALSE(tr.takingScreenshot);
}

TEST_F(ScreenshotTest, RowsWhoseLengthIsNoMultipleOfFourAreNotPadded) {
    Run("screenshot 7 5");
    const std::string& tga = files.files["screenshots/shot00001.tga"];
    // A row is 7 * 3 = 21 bytes. Padded to 24, the five rows would take 120 bytes instead of 105.
    ASSERT_EQ(tga.size(), 18u + 7 * 5 * 3);
    ExpectBGR(Texel(tga, 0, 4), 0, 0, 255, "top left");
    ExpectBGR(Texel(tga, 6, 4), 0, 0, 0, "top right");
    ExpectBGR(Texel(tga, 6, 0), 255, 0, 0, "bottom right");
    ExpectBGR(Texel(tga, 2, 0), 0, 0, 255, "bottom middle");
    // Blue reaches 180 / 480 * 5 = 1.875 rows up, which covers the middle of the second row.
    ExpectBGR(Texel(tga, 6, 1), 255, 0, 0, "second row right");
}

TEST_F(ScreenshotTest, ViewnoteShotsGoBelowTheCdPath) {
    Run("screenshot shots/viewnote1.tga");
    // The same command with the name pic.tga writes below fs_savepath; here the name alone changes
    // the base path.
    EXPECT_EQ(files.basePaths["shots/viewnote1.tga"], "fs_cdpath");
}

TEST_F(ScreenshotTest, LargeShotIsDrawnInWindowSizedTiles) {
    // 4000 x 3000 over 640 x 480: 7 columns (the last 160 wide) by 7 rows (the last 120 high).
    Run("screenshot 4000 3000");
    // One update per tile, 7 * 7.
    EXPECT_EQ(picture.updates, 49);
    const std::string& tga = files.files["screenshots/shot00001.tga"];
    ASSERT_EQ(tga.size(), 18u + 4000 * 3000 * 3);
    EXPECT_EQ(static_cast<unsigned char>(tga[12]) | static_cast<unsigned char>(tga[13]) << 8, 4000);
    EXPECT_EQ(static_cast<unsigned char>(tga[14]) | static_cast<unsigned char>(tga[15]) << 8, 3000);
    // The picture is scaled by 6.25, so red ends at x = 2000, blue starts at x = 2500 and ends at
    // row 1125, and green fills rows 1250 to 1750. Probes sit on either side of these edges, and
    // others in the narrow last column and the low last row, where a misplaced tile would show.
    struct probe_t {
        int x, y, b, g, r;
        const char* where;
    } probes[] = {
        {0, 0, 0, 0, 255, "bottom left"},        {1999, 0, 0, 0, 255, "red edge"},
        {2001, 0, 0, 0, 0, "right of red"},      {3999, 0, 255, 0, 0, "bottom right, last column"},
        {2501, 1124, 255, 0, 0, "top of blue"},  {2501, 1126, 0, 0, 0, "above blue"},
        {3999, 2999, 0, 0, 0, "top right"},      {0, 2999, 0, 0, 255, "top left, last row"},
        {1500, 1500, 0, 128, 128, "green over red"}, {2500, 1500, 0, 128, 0, "green over black"},
        {1500, 1249, 0, 0, 255, "below green"},  {1500, 1751, 0, 0, 255, "above green"},
    };
    for (const probe_t& p : probes) {
        ExpectBGR(Texel(tga, p.x, p.y), p.b, p.g, p.r, p.where);
    }
    // The window size and the untiled viewport are back.
    EXPECT_EQ(glConfig.vidWidth, 640);
    EXPECT_EQ(glConfig.vidHeight, 480);
    EXPECT_EQ(tr.tiledViewport[0], 0);
    EXPECT_EQ(tr.viewportOffset[0], 0);
}

TEST_F(ScreenshotTest, AutomaticNamesCountUpAndSkipExistingFiles) {
    // Number 3 is taken, so three shots get 1, 2 and 4 and the planted file keeps its contents.
    files.files["screenshots/shot00003.tga"] = "taken";
    Run("screenshot 8 8");
    Run("screenshot 8 8");
    Run("screenshot 8 8");
    EXPECT_EQ(files.files["screenshots/shot00001.tga"].size(), 18u + 8 * 8 * 3);
    EXPECT_EQ(files.files["screenshots/shot00002.tga"].size(), 18u + 8 * 8 * 3);
    EXPECT_EQ(files.files["screenshots/shot00003.tga"], "taken");
    EXPECT_EQ(files.files["screenshots/shot00004.tga"].size(), 18u + 8 * 8 * 3);
    EXPECT_NE(testCommon.printed.find("Wrote screenshots/shot00004.tga\n"), std::string::npos);

    // Numbers stop at 99999, taken or not.
    files.files["screenshots/shot99999.tga"] = "taken";
    // The counter is raised before it is used, so 99998 gives 99999. The next call stays there and
    // returns the same name, although that file exists.
    int counter = 99998;
    vxStr name;
    R_ScreenshotFileName(counter, "screenshots/shot", name);
    EXPECT_STREQ(name.c_str(), "screenshots/shot99999.tga");
    EXPECT_EQ(counter, 99999);
    R_ScreenshotFileName(counter, "screenshots/shot", name);
    EXPECT_STREQ(name.c_str(), "screenshots/shot99999.tga");
    // The prefix is used as it stands and the number is padded to five digits.
    counter = 41;
    R_ScreenshotFileName(counter, "a/b", name);
    EXPECT_STREQ(name.c_str(), "a/b00042.tga");
}

TEST_F(ScreenshotTest, SizesOutsideTheRangeAndWrongCountsPrintTheUsage) {
    // Covers zero, negative and too large sizes on either side, a word in place of a number, a
    // value beyond the range of a 32-bit int, a bad height given along with a blend count, and one
    // argument too many.
    const char* refused[] = {
        "screenshot 0 480",         "screenshot 640 0",      "screenshot -5 10",         "screenshot 16385 8",
        "screenshot 8 16385",       "screenshot 100000 100000", "screenshot abc 480",   "screenshot 3000000000 2",
        "screenshot 8 0 4",         "screenshot 1 2 3 4",
    };
    const std::string usage =
        "usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n       screenshot "
        "<width> <height> <blends>\n";
    for (const char* line : refused) {
        // The whole printed text is compared, so each line needs an empty log.
        testCommon.Reset();
        Run(line);
        EXPECT_EQ(testCommon.printed, usage) << line;
    }
    // A refusal comes before any work: nothing is written or drawn, and no number is used up.
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(picture.updates, 0);
    EXPECT_EQ(R_ScreenshotCounter(), 0);
}

TEST_F(ScreenshotTest, BlendCountsAreClampedAndAveraged) {
    struct blendCase_t {
        const char* blends;
        // The updates expected: counts below 1 are raised to 1 and 1000 is cut to 256.
        int frames;
    } cases[] = {{"0", 1}, {"-5", 1}, {"3", 3}, {"1000", 256}};
    for (const blendCase_t& c : cases) {
        picture.updates = 0;
        files.files.clear();
        Run((std::string("screenshot 16 16 ") + c.blends).c_str());
        EXPECT_EQ(picture.updates, c.frames) << c.blends;
        char name[64];
        // The counter is not reset between cases, so each run writes under a new number and the
        // name has to be built from it.
        snprintf(name, sizeof(name), "screenshots/shot%05d.tga", R_ScreenshotCounter());
        const std::string& tga = files.files[name];
        ASSERT_EQ(tga.size(), 18u + 16 * 16 * 3) << c.blends;
        // The same frame averaged any number of times is that frame: no wrapped sums.
        ExpectBGR(Texel(tga, 0, 0), 0, 0, 255, c.blends);
    }
    // Blended shots must leave the jitter setting off for the frames that follow.
    EXPECT_FALSE(r_jitter.GetBool());
}

}  // namespace

namespace {

class EnvshotTest : public ScreenshotTest {
protected:
    void RunEnvshot(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        R_Envshot_f(args);
    }
    // A zero-filled view is enough here: the command needs a primary view to be set, and the tests
    // look at sizes and counts, not at colours.
    viewDef_t view = {};
};

TEST_F(EnvshotTest, WritesSixNamedViewsWithClampedBlends) {
    tr.primaryView = &view;
    const int framesBefore = tr.frameCount;
    RunEnvshot("envshot box 4 1000");
    // The view belongs to the fixture, so the global pointer must not outlive the test.
    tr.primaryView = nullptr;
    const char* names[] = {"env/box_px.tga", "env/box_nx.tga", "env/box_py.tga",
                           "env/box_ny.tga", "env/box_pz.tga", "env/box_nz.tga"};
    ASSERT_EQ(files.files.size(), 6u);
    for (const char* name : names) {
        const std::string& tga = files.files[name];
        ASSERT_EQ(tga.size(), 18u + 4 * 4 * 3) << name;
        // Sizes this small fit in the low byte of the width and height fields.
        EXPECT_EQ(tga[12], 4) << name;
        EXPECT_EQ(tga[14], 4) << name;
    }
    // One frame per view and blend, the blends held at 256.
    EXPECT_EQ(tr.frameCount - framesBefore, 6 * 256);
    // One message for the whole set, naming the last view written.
    EXPECT_EQ(testCommon.printed, "Wrote env/box_nz.tga, etc\n");
    EXPECT_EQ(picture.updates, 0);
}

TEST_F(EnvshotTest, DefaultSizeAndTheRefusals) {
    tr.primaryView = &view;
    RunEnvshot("envshot room");
    // Without a size argument each view is 256 x 256.
    EXPECT_EQ(files.files["env/room_pz.tga"].size(), 18u + 256 * 256 * 3);
    files.files.clear();
    // One line lacks the base name and the other has an argument too many.
    const char* usage[] = {"envshot", "envshot a 1 2 3"};
    for (const char* line : usage) {
        testCommon.Reset();
        RunEnvshot(line);
        EXPECT_EQ(testCommon.printed, "USAGE: envshot <basename> [size] [blends]\n") << line;
    }
    tr.primaryView = nullptr;
    testCommon.Reset();
    // The arguments are valid this time, so the refusal comes from the missing view alone.
    RunEnvshot("envshot box");
    EXPECT_EQ(testCommon.printed, "No primary view.\n");
    // The map was emptied after the good shot, so this covers all three refusals.
    EXPECT_TRUE(files.files.empty());
}

}  // namespace
