// Screenshots on SDL's offscreen driver: the TGA bytes of a frame of known colours, tiled
// shots larger than the window, the automatic numbered names and the refused arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderScreenshot.h"
#include "session/Session.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"

namespace {

// Keeps written files in memory, so that tests can look at the bytes and the base path of a shot,
// and serves them back to code that reads files. Entries placed in the map by a test count as
// existing files.
class ShotFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> basePaths;
    // Refuses, as the file system does, names that climb out of the base folder.
    int WriteFile(const char* name, const void* buffer, int size, const char* basePath) override {
        // Counted before the refusal, so a test can tell a write that was tried and refused from
        // one that was not tried.
        writes++;
        if (strstr(name, "..")) {
            return -1;
        }
        // Copied by size and not as a C string, because TGA data contains zero bytes.
        files[name].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
        basePaths[name] = basePath;
        return size;
    }
    // Returns the length, or -1 for an unknown name. With a null buffer it reports the length
    // alone, and on a miss a given buffer pointer has already been set to null.
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        if (timestamp) {
            *timestamp = 0;
        }
        auto it = files.find(name);
        if (it == files.end()) {
            return -1;
        }
        if (buffer) {
            // One byte more than the file, for a closing zero that the returned length leaves out.
            // The caller owns the copy until it passes it to FreeFile.
            char* copy = new char[it->second.size() + 1];
            memcpy(copy, it->second.data(), it->second.size());
            copy[it->second.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    // Matches the new char[] in ReadFile; the cast is needed because deleting through a void
    // pointer is undefined.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    int writes = 0;
};

// A session whose screen update draws the fixture's picture over the whole virtual screen.
class PictureSession : public vxSessionDouble {
public:
    void DrawScreen() override {
        // Reads the size from glConfig at each call instead of fixing 640 x 480, so the frame
        // follows whatever size is set at that moment.
        tr.BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
        // The virtual screen is 640 x 480 with y pointing down. Red fills the left half and blue
        // the lower right corner. Green at half alpha lies across the middle, over red up to x =
        // 320 and over black beyond it, which gives the tests two blended colours to look for.
        tr.SetColor4(1, 0, 0, 1);
        tr.DrawStretchPic(0, 0, 320, 480, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 0, 1, 1);
        tr.DrawStretchPic(400, 300, 240, 180, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 1, 0, 0.5f);
        tr.DrawStretchPic(160, 200, 320, 80, 0, 0, 1, 1, whiteMaterial);
        tr.EndFrame(nullptr, nullptr);
    }
};

// Runs the screenshot command against a live renderer, with the file system and the session
// replaced by the doubles above.
class ScreenshotTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        // Allocated by hand so that the replacement starts after the base SetUp and ends before
        // the base TearDown, which a plain member could not do.
        installFiles = new vxScopedGlobal<vxFileSystem>(fileSystem, &files);
        installSession = new vxScopedGlobal<vxSession>(session, &picture);
        // The counter outlives a single test, and the expected file names start at shot00001.
        R_ScreenshotCounter() = 0;
    }
    void TearDown() override {
        // Undone in reverse order, so the base TearDown sees the original globals again.
        delete installSession;
        delete installFiles;
        RenderSystemTest::TearDown();
    }
    // Calls the command function directly; the line includes the command word, as its first
    // argument.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        R_Screenshot_f(args);
    }
    // Pixel (x, y) of a TGA file, y counted from the bottom row: blue, green, red.
    static const unsigned char* Texel(const std::string& tga, int x, int y) {
        // The width is stored low byte first. The casts matter where char is signed: 640 is 0x80,
        // 0x02, and 0x80 would otherwise widen to -128 and spoil the result.
        const int width = static_cast<unsigned char>(tga[12]) | static_cast<unsigned char>(tga[13]) << 8;
        // Skips the 18-byte header and assumes three bytes per pixel with no padding between rows.
        // For (639, 479) in a 640-wide file this gives 18 + 307199 * 3, the last pixel of the
        // file.
        return reinterpret_cast<const unsigned char*>(tga.data()) + 18 + (static_cast<size_t>(y) * width + x) * 3;
    }
    // Allows a difference of 2 per channel, since a half-alpha blend may round to 127 or 128.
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
    // The pixel positions below are worked out for this window size, so any other size ends the
    // test here.
    ASSERT_EQ(glConfig.vidWidth, 640);
    ASSERT_EQ(glConfig.vidHeight, 480);
    Run("screenshot pic.tga");
    EXPECT_EQ(picture.updates, 1);
    ASSERT_EQ(files.files.count("pic.tga"), 1u);
    const std::string& tga = files.files["pic.tga"];
    ASSERT_EQ(tga.size(), 18u + 640 * 480 * 3);
    // Bytes 12 and 13 make 0x0280 = 640, and bytes 14 and 15 make 0x01E0 = 480.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 24, 0};
    // The length is passed explicitly, because a string built from the bare pointer would end at
    // the first zero.
    EXPECT_EQ(tga.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
    ExpectBGR(Texel(tga, 0, 0), 0, 0, 255, "bottom left is red");
    ExpectBGR(Texel(tga, 639, 0), 255, 0, 0, "bottom right is blue");
    ExpectBGR(Texel(tga, 639, 479), 0, 0, 0, "top right is black");
    // Row 240 from the bottom is row 239 from the top, inside the green band, which covers 200 to
    // 280.
    ExpectBGR(Texel(tga, 400, 240), 0, 128, 0, "green over black");
    ExpectBGR(Texel(tga, 200, 240), 0, 128, 128, "green over red");
    EXPECT_EQ(files.basePaths["pic.tga"], "fs_savepath");
    EXPECT_NE(testCommon.printed.find("Wrote pic.tga\n"), std::string::npos);
    // The read leaves the pack alignment as it found it.
    GLint alignment = 0;
    qgl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    EXPECT_FALSE(tr.takingScreenshot);
}

// The write fails after the frame has been drawn and read, so this covers the path where the
// command must stay quiet and still clear takingScreenshot. The second shot shows that the failure
// does not block later ones.
TEST_F(ScreenshotTest, RefusedWriteIsNotReportedAsWritten) {
    Run("screenshot ../../escape.tga");
    EXPECT_EQ(files.writes, 1);
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(testCommon.printed.find("Wrote"), std::string::npos) << testCommon.printed;
    EXPECT_FALSE(tr.takingScreenshot);
    Run("screenshot ok.tga");
    EXPECT_NE(testCommon.printed.find("Wrote ok.tga\n"), std::string::npos) << testCommon.printed;
}

// A row of 7 pixels is 21 bytes, which a pack alignment of 4 would stretch to 24. The file must be
// 18 + 105 bytes, and padding would shift the colours from the second row on.
TEST_F(ScreenshotTest, RowsWhoseLengthIsNoMultipleOfFourAreNotPadded) {
    Run("screenshot 7 5");
    const std::string& tga = files.files["screenshots/shot00001.tga"];
    ASSERT_EQ(tga.size(), 18u + 7 * 5 * 3);
    ExpectBGR(Texel(tga, 0, 4), 0, 0, 255, "top left");
    ExpectBGR(Texel(tga, 6, 4), 0, 0, 0, "top right");
    ExpectBGR(Texel(tga, 6, 0), 255, 0, 0, "bottom right");
    // The red edge falls at 3.5 of 7 pixels, so pixel 2 is still red.
    ExpectBGR(Texel(tga, 2, 0), 0, 0, 255, "bottom middle");
    // Blue is 180 of 480 units high, or 1.875 of the 5 rows, so the centre of row 1 at 1.5 still
    // lies in it.
    ExpectBGR(Texel(tga, 6, 1), 255, 0, 0, "second row right");
}

// The file name decides the base path: this one goes to fs_cdpath, while an ordinary name such as
// pic.tga goes to fs_savepath.
TEST_F(ScreenshotTest, ViewnoteShotsGoBelowTheCdPath) {
    Run("screenshot shots/viewnote1.tga");
    EXPECT_EQ(files.basePaths["shots/viewnote1.tga"], "fs_cdpath");
}

TEST_F(ScreenshotTest, LargeShotIsDrawnInWindowSizedTiles) {
    // 4000 x 3000 over 640 x 480: 7 columns (the last 160 wide) by 7 rows (the last 120 high).
    Run("screenshot 4000 3000");
    // One screen update per tile, 7 * 7.
    EXPECT_EQ(picture.updates, 49);
    const std::string& tga = files.files["screenshots/shot00001.tga"];
    ASSERT_EQ(tga.size(), 18u + 4000 * 3000 * 3);
    EXPECT_EQ(static_cast<unsigned char>(tga[12]) | static_cast<unsigned char>(tga[13]) << 8, 4000);
    EXPECT_EQ(static_cast<unsigned char>(tga[14]) | static_cast<unsigned char>(tga[15]) << 8, 3000);
    // The picture is scaled by 6.25, so red ends at x = 2000, blue starts at x = 2500 and is 1125
    // high, and green covers rows 1250 to 1750. The probes sit close to both sides of these edges,
    // so a tile that is misplaced by a few pixels shows up as a wrong colour. Others lie in the
    // narrower last column and the shorter last row.
    struct probe_t {
        int x, y, b, g, r;
        const char* where;
    } probes[] = {
        {0, 0, 0, 0, 255, "bottom left"},
        {1999, 0, 0, 0, 255, "red edge"},
        {2001, 0, 0, 0, 0, "right of red"},
        {3999, 0, 255, 0, 0, "bottom right, last column"},
        {2501, 1124, 255, 0, 0, "top of blue"},
        {2501, 1126, 0, 0, 0, "above blue"},
        {3999, 2999, 0, 0, 0, "top right"},
        {0, 2999, 0, 0, 255, "top left, last row"},
        {1500, 1500, 0, 128, 128, "green over red"},
        {2500, 1500, 0, 128, 0, "green over black"},
        {1500, 1249, 0, 0, 255, "below green"},
        {1500, 1751, 0, 0, 255, "above green"},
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

// Three shots get the numbers 1, 2 and 4, because 3 is already on disk and must keep its content.
TEST_F(ScreenshotTest, AutomaticNamesCountUpAndSkipExistingFiles) {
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
    // The counter is passed by reference and moves with the name. From 99998 it steps to 99999 and
    // stops there although that file exists, and a second call gives the same name again. The
    // search therefore ends even when no number is free.
    int counter = 99998;
    vxStr name;
    R_ScreenshotFileName(counter, "screenshots/shot", name);
    EXPECT_STREQ(name.c_str(), "screenshots/shot99999.tga");
    EXPECT_EQ(counter, 99999);
    R_ScreenshotFileName(counter, "screenshots/shot", name);
    EXPECT_STREQ(name.c_str(), "screenshots/shot99999.tga");
    // The name uses the number after the counter, padded to five digits, behind whatever prefix
    // was given.
    counter = 41;
    R_ScreenshotFileName(counter, "a/b", name);
    EXPECT_STREQ(name.c_str(), "a/b00042.tga");
}

TEST_F(ScreenshotTest, SizesOutsideTheRangeAndWrongCountsPrintTheUsage) {
    // Covers zero, negative, too large and non-numeric sizes. 3000000000 does not fit in a signed
    // 32-bit int, and the last two rows have a zero height beside a valid blend count and one
    // argument too many.
    const char* refused[] = {
        "screenshot 0 480",   "screenshot 640 0",         "screenshot -5 10",   "screenshot 16385 8",
        "screenshot 8 16385", "screenshot 100000 100000", "screenshot abc 480", "screenshot 3000000000 2",
        "screenshot 8 0 4",   "screenshot 1 2 3 4",
    };
    const std::string usage =
        "usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n       screenshot "
        "<width> <height> <blends>\n";
    for (const char* line : refused) {
        testCommon.Reset();
        Run(line);
        EXPECT_EQ(testCommon.printed, usage) << line;
    }
    // Refusal comes before any work: no frame is drawn and no automatic number is used up.
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(picture.updates, 0);
    EXPECT_EQ(R_ScreenshotCounter(), 0);
}

TEST_F(ScreenshotTest, WithoutARunningRendererNothingIsWritten) {
    glConfig.isInitialized = false;
    Run("screenshot 64 64");
    // Set back before the fixture's TearDown runs, because the renderer is in fact still up.
    glConfig.isInitialized = true;
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(picture.updates, 0);
    EXPECT_EQ(files.files.size(), 0u);
    testCommon.Reset();
    // Goes around the command and its argument checks, to show that TakeScreenshot turns down a
    // side of 16385 by itself, with a warning instead of the usage text.
    tr.TakeScreenshot(16385, 4, "big.tga", 1, nullptr);
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(files.files.size(), 0u);
}

// Blend counts are held between 1 and 256, and the number of screen updates shows the count that
// was really used: -5 draws one frame and 1000 draws 256.
TEST_F(ScreenshotTest, BlendCountsAreClampedAndAveraged) {
    struct blendCase_t {
        const char* blends;
        int frames;
    } cases[] = {{"0", 1}, {"-5", 1}, {"3", 3}, {"1000", 256}};
    for (const blendCase_t& c : cases) {
        picture.updates = 0;
        // Emptied for each case, while the counter runs on, so the file name below is built from
        // the counter's current value.
        files.files.clear();
        Run((std::string("screenshot 16 16 ") + c.blends).c_str());
        EXPECT_EQ(picture.updates, c.frames) << c.blends;
        char name[64];
        snprintf(name, sizeof(name), "screenshots/shot%05d.tga", R_ScreenshotCounter());
        const std::string& tga = files.files[name];
        ASSERT_EQ(tga.size(), 18u + 16 * 16 * 3) << c.blends;
        // The same frame averaged any number of times is that frame: no wrapped sums.
        ExpectBGR(Texel(tga, 0, 0), 0, 0, 255, c.blends);
    }
    // Taking blended shots must not leave jitter switched on for ordinary frames.
    EXPECT_FALSE(r_jitter.GetBool());
}

}  // namespace

namespace {

// Adds the environment shot command, which works from tr.primaryView and not from the session's
// screen update.
class EnvshotTest : public ScreenshotTest {
protected:
    void RunEnvshot(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        R_Envshot_f(args);
    }
    // Zeroed, as the tests need a primary view to exist but look at no picture content.
    viewDef_t view = {};
};

TEST_F(EnvshotTest, WritesSixNamedViewsWithClampedBlends) {
    tr.primaryView = &view;
    const int framesBefore = tr.frameCount;
    RunEnvshot("envshot box 4 1000");
    // The view belongs to this fixture while tr is global, so the pointer is cleared before the
    // fixture goes away.
    tr.primaryView = nullptr;
    const char* names[] = {"env/box_px.tga", "env/box_nx.tga", "env/box_py.tga",
                           "env/box_ny.tga", "env/box_pz.tga", "env/box_nz.tga"};
    // A missing or extra face ends the test before the lookups below, which would create empty
    // entries in the map.
    ASSERT_EQ(files.files.size(), 6u);
    for (const char* name : names) {
        const std::string& tga = files.files[name];
        ASSERT_EQ(tga.size(), 18u + 4 * 4 * 3) << name;
        EXPECT_EQ(tga[12], 4) << name;
        EXPECT_EQ(tga[14], 4) << name;
    }
    // One frame per view and blend, the blends held at 256.
    EXPECT_EQ(tr.frameCount - framesBefore, 6 * 256);
    // Compared with the whole output: one line after the last face stands for all six.
    EXPECT_EQ(testCommon.printed, "Wrote env/box_nz.tga, etc\n");
    // The frames were rendered from the view directly, without a session update.
    EXPECT_EQ(picture.updates, 0);
}

// One write attempt out of six shows that the command gives up after the first failure instead of
// trying the other faces.
TEST_F(EnvshotTest, RefusedNameStopsAtTheFirstFaceWithoutWrote) {
    tr.primaryView = &view;
    RunEnvshot("envshot ../../escape 4");
    tr.primaryView = nullptr;
    EXPECT_EQ(files.writes, 1);
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(testCommon.printed.find("Wrote"), std::string::npos) << testCommon.printed;
}

TEST_F(EnvshotTest, DefaultSizeAndTheRefusals) {
    tr.primaryView = &view;
    RunEnvshot("envshot room");
    // With no size given the faces are 256 x 256, so 18 + 196608 bytes.
    EXPECT_EQ(files.files["env/room_pz.tga"].size(), 18u + 256 * 256 * 3);
    // Removes the good shot, so the final check for an empty map covers the refused calls.
    files.files.clear();
    const char* usage[] = {"envshot", "envshot a 1 2 3"};
    for (const char* line : usage) {
        // The primary view is still set here, so the usage text is caused by the argument count
        // and nothing else.
        testCommon.Reset();
        RunEnvshot(line);
        EXPECT_EQ(testCommon.printed, "USAGE: envshot <basename> [size] [blends]\n") << line;
    }
    tr.primaryView = nullptr;
    testCommon.Reset();
    RunEnvshot("envshot box");
    EXPECT_EQ(testCommon.printed, "No primary view.\n");
    EXPECT_TRUE(files.files.empty());
}

}  // namespace

namespace {

// A 32-bit TGA, top row first, every texel the same colour.
std::string FlatTGA(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    std::string tga(18, '\0');
    tga[2] = 2;
    // Writes the low byte of each dimension and leaves the high byte zero, so the helper suits
    // sizes up to 255.
    tga[12] = static_cast<char>(width);
    tga[14] = static_cast<char>(height);
    tga[16] = 32;
    tga[17] = 0x28;
    for (int i = 0; i < width * height; i++) {
        // Blue comes first in the file, although the parameters are in red, green, blue order.
        tga += static_cast<char>(b);
        tga += static_cast<char>(g);
        tga += static_cast<char>(r);
        tga += static_cast<char>(255);
    }
    return tga;
}

TEST(CubeSamplingTest, DirectionsPickTheirFaceAndClampedTexel) {
    // Run before the sampling below so that the cube axes are set up.
    R_FillCubeAxes();
    // Texel (face, row, column) of four 4 x 4 faces holds its own coordinates.
    std::vector<byte> storage(6 * 4 * 4 * 4);
    byte* faces[6];
    for (int f = 0; f < 6; f++) {
        // A face is 4 * 4 texels of 4 bytes, which makes 64.
        faces[f] = &storage[static_cast<size_t>(f) * 64];
        for (int row = 0; row < 4; row++) {
            for (int column = 0; column < 4; column++) {
                byte* t = faces[f] + (row * 4 + column) * 4;
                t[0] = static_cast<byte>(f);
                t[1] = static_cast<byte>(row);
                t[2] = static_cast<byte>(column);
                t[3] = 255;
            }
        }
    }
    // The expected texels match a side range of -1 to 1 spread over 0 to 4. A zero side part lands
    // on 2, and 0.999 lands just inside the first or last texel. For (1, -1, 0) the row would be
    // 4, past the end, and is held at 3; the tie between x and y goes to the x face.
    struct sampleCase_t {
        float dir[3];
        int face, row, column;
    } cases[] = {
        {{1, 0, 0}, 0, 2, 2},      {{0, 0, -1}, 5, 2, 2},      {{-1, 0, 0}, 1, 2, 2}, {{0, 1, 0}, 2, 2, 2},
        {{0, -1, 0}, 3, 2, 2},     {{0, 0, 1}, 4, 2, 2},       {{1, -1, 0}, 0, 3, 2}, {{1, 0.999f, 0}, 0, 0, 2},
        {{1, 0, 0.999f}, 0, 2, 0}, {{1, 0, -0.999f}, 0, 2, 3},
    };
    for (const sampleCase_t& c : cases) {
        byte texel[4];
        R_SampleCubeFaces(c.dir, 4, faces, texel);
        EXPECT_EQ(texel[0], c.face) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
        EXPECT_EQ(texel[1], c.row) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
        EXPECT_EQ(texel[2], c.column) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
    }
}

// Needs no renderer: the command reads six cube faces from the file double and writes its results
// back there.
class AmbientMapTest : public testing::Test {
protected:
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        // Cleared on each run, so the printed text and warnings checked afterwards belong to one
        // command.
        testCommon.Reset();
        R_MakeAmbientMap_f(args);
    }
    // Puts six square faces of one colour in place, replacing those of an earlier call, which a
    // test can use to repair a face it has spoiled.
    void AddFaces(int size) {
        const char* suffixes[] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};
        for (const char* suffix : suffixes) {
            files.files[std::string("env/box") + suffix] = FlatTGA(size, size, 200, 100, 50);
        }
    }
    // Subtracts the six source faces, so it holds only after AddFaces; with fewer files the
    // unsigned result would wrap around.
    size_t Written() const { return files.files.size() - 6; }

    // Declared before the scoped globals because they take its address, and destroyed after them
    // for the same reason.
    ShotFiles files;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    // The command has to work without a session.
    vxScopedGlobal<vxSession> noSession{session, nullptr};
};

TEST_F(AmbientMapTest, WritesAmbientThenSpecularFacesOfTheAverageColour) {
    AddFaces(4);
    Run("makeAmbientMap box 2");
    const char* suffixes[] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};
    std::string expected;
    // All six faces are loaded before anything is written. The log is then built in the order the
    // files should appear, six ambient faces and six specular ones, so the comparison at the end
    // checks the order as well.
    for (const char* suffix : suffixes) {
        expected += std::string("loading env/box") + suffix + "\n";
    }
    for (const char* kind : {"_amb", "_spec"}) {
        for (const char* suffix : suffixes) {
            const std::string name = std::string("env/box") + kind + suffix;
            expected += "writing " + name + "\n";
            ASSERT_EQ(files.files.count(name), 1u) << name;
            const std::string& tga = files.files[name];
            // Four bytes per texel here, where the screenshots have three, so a 2 x 2 face is 34
            // bytes.
            ASSERT_EQ(tga.size(), 18u + 2 * 2 * 4) << name;
            // A cube of one colour samples to that colour (less the truncation).
            const auto* p = reinterpret_cast<const unsigned char*>(tga.data()) + 18;
            EXPECT_NEAR(p[0], 50, 1) << name;
            EXPECT_NEAR(p[1], 100, 1) << name;
            EXPECT_NEAR(p[2], 200, 1) << name;
            EXPECT_EQ(p[3], 255) << name;
        }
    }
    EXPECT_EQ(testCommon.printed, expected);
}

TEST_F(AmbientMapTest, RefusesMissingOrMismatchedFacesAndTooSmallSizes) {
    // No faces exist yet, so loading stops at the first one and the other five are not tried.
    Run("makeAmbientMap box");
    EXPECT_EQ(testCommon.printed, "loading env/box_px.tga\nfailed.\n");
    AddFaces(4);
    // First a square face smaller than the other five, then one that is not square. Either gives a
    // single warning.
    files.files["env/box_nz.tga"] = FlatTGA(2, 2, 1, 2, 3);
    Run("makeAmbientMap box 2");
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    files.files["env/box_nz.tga"] = FlatTGA(4, 2, 1, 2, 3);
    Run("makeAmbientMap box 2");
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    // Restores the spoiled face, so the refusals below are due to the size argument. The test
    // above shows that 2 is accepted, while 1 and less are turned down.
    AddFaces(4);
    for (const char* line : {"makeAmbientMap box 1", "makeAmbientMap box 0", "makeAmbientMap box -3"}) {
        Run(line);
        EXPECT_EQ(testCommon.warnings.size(), 1u) << line;
    }
    // Covers all the refusals so far: the map still holds just the six sources.
    EXPECT_EQ(Written(), 0u);
    for (const char* line : {"makeAmbientMap", "makeAmbientMap a 2 3"}) {
        Run(line);
        EXPECT_EQ(testCommon.printed, "USAGE: ambientshot <basename> [size]\n") << line;
    }
}

}  // namespace
