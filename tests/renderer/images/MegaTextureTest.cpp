// Mega-textures: which headers a reader accepts, and "MakeMegaTexture" on generated TGA images
// through the real file system: the tiles of every level, the preview, run-length packets
// across rows, and broken sources that end the build without leaving a file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Sys.h"
#include "renderer/images/MegaTexture.h"
#include "tests/framework/files/FileSystemFixture.h"

namespace {

// A texel of the generated source: every channel tells where it came from.
uint8_t SourceTexel(int x, int y, int c) {
    return static_cast<uint8_t>(c == 3 ? 255 - ((x + y) & 0x7F) : (x * (c + 1) + y * (3 - c)) & 0xFF);
}

std::string TgaHeader(int type, int width, int height, int bits, int idLength = 0, int colorMap = 0) {
    std::string h(18, '\0');
    h[0] = static_cast<char>(idLength);
    h[1] = static_cast<char>(colorMap);
    h[2] = static_cast<char>(type);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(bits);
    return h + std::string(static_cast<size_t>(idLength), 'i');
}

// Uncompressed BGR(A), rows in file order.
std::string PlainTga(int width, int height, int bits) {
    std::string t = TgaHeader(2, width, height, bits, 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            t += static_cast<char>(SourceTexel(x, y, 2));
            t += static_cast<char>(SourceTexel(x, y, 1));
            t += static_cast<char>(SourceTexel(x, y, 0));
            if (bits == 32) {
                t += static_cast<char>(SourceTexel(x, y, 3));
            }
        }
    }
    return t;
}

// Packets of 7 texels, alternately runs (each texel the colour of the run's first) and raw
// packets; runs end at the end of their row, raw packets run on into the next row.
std::string RunTga(int width, int height) {
    std::string t = TgaHeader(10, width, height, 32);
    const int total = width * height;
    bool run = true;
    for (int i = 0; i < total; run = !run) {
        const int x = i % width;
        const int count = run ? std::min(7, width - x) : std::min(7, total - i);
        t += static_cast<char>((run ? 0x80 : 0) | (count - 1));
        for (int k = 0; k < (run ? 1 : count); k++) {
            for (int c : {2, 1, 0, 3}) {
                t += static_cast<char>(SourceTexel((i + k) % width, (i + k) / width, c));
            }
        }
        i += count;
    }
    return t;
}
uint8_t RunTexel(int width, int x, int y, int c) {
    // Replays the packets up to the texel.
    bool run = true;
    for (int i = 0;; run = !run) {
        const int count = run ? std::min(7, width - i % width) : 7;
        const int wanted = y * width + x;
        if (wanted < i + count) {
            const int first = run ? i : wanted;
            return SourceTexel(first % width, first / width, c);
        }
        i += count;
    }
}

class MegaTextureTest : public FileSystemFixture {
protected:
    void SetUp() override {
        // The file system's background thread needs the thread layer; another suite of this
        // process may have started it already.
        bool threadsUp = false;
        std::thread([&threadsUp] { threadsUp = !Sys_IsMainThread(); }).join();
        if (!threadsUp) {
            Sys_InitThreads();
        }
        FileSystemFixture::SetUp();
        StartWithDefaults();
        cmdSystem->AddCommand("MakeMegaTexture", vxMegaTexture::MakeMegaTexture_f, CMDF_RENDERER, "");
    }
    void Source(const std::string& name, const std::string& bytes) { Put("basepath/base/megatextures/" + name, bytes); }
    // What the build wrote, under the save folder of the game (names folded to lower case).
    std::string Saved(const std::string& name) const { return Get("save/korvath/megatextures/" + name); }
    bool SavedExists(const std::string& name) const { return Exists("save/korvath/megatextures/" + name); }
    void Make(const char* args) {
        testCommon.Reset();
        try {
            cmdSystem->BufferCommandText(EXEC_NOW, (std::string("MakeMegaTexture ") + args).c_str());
        } catch (const vxTestError& e) {
            error = e.what();
        }
    }
    // Texel (x, y) of tile (tx, ty) of a level starting at block first with w tiles a row.
    static const uint8_t* Texel(const std::string& file, int first, int w, int tx, int ty, int x, int y) {
        const size_t at = (static_cast<size_t>(first) + ty * w + tx) * MEGA_BLOCK_SIZE + (y * 128 + x) * 4;
        return reinterpret_cast<const uint8_t*>(file.data()) + at;
    }
    std::string error;
};

TEST(MegaTextureHeaderTest, OnlyHeadersEveryTileOfWhichCanBeReadAreAccepted) {
    struct headerCase_t {
        int tileSize, wide, high;
        bool valid;
    } cases[] = {
        {128, 4, 4, true},     {128, 1, 1, true},     {64, 4, 4, false},
        {63, 4, 4, false},     {256, 4, 4, false},    {128, 0, 4, false},
        {128, 4, -1, false},   {128, 150, 150, true}, {128, 181, 181, false},  // more blocks than 32-bit offsets reach
        {128, 8192, 1, false},  // more levels than there are fill colours
        {128, 256, 1, true},   {128, 257, 1, false},  {128, 0x7FFFFFFF, 1, false},
    };
    for (const headerCase_t& c : cases) {
        const megaTextureHeader_t h = {c.tileSize, c.wide, c.high};
        EXPECT_EQ(R_MegaHeaderIsValid(h), c.valid) << c.tileSize << " " << c.wide << " x " << c.high;
        uint8_t bytes[MEGA_HEADER_SIZE];
        R_WriteMegaHeader(h, bytes);
        EXPECT_EQ(bytes[3], static_cast<uint8_t>(c.tileSize));  // big-endian on every host
        const megaTextureHeader_t back = R_ReadMegaHeader(bytes);
        EXPECT_EQ(back.tilesWide, c.wide);
        EXPECT_EQ(back.tilesHigh, c.high);
    }
    EXPECT_EQ(R_MegaLevelCount(64, 64, true), 5);
    EXPECT_EQ(R_MegaLevelCount(5, 5, true), 2);
    EXPECT_EQ(R_MegaLevelCount(4, 4, false), 3);
    EXPECT_EQ(R_MegaBlockCount(3, 3), 1 + 9 + 4 + 1);
    for (int n : {0, 1, 2, 3, 600, 1000, 1024, 65535}) {
        const int p = RoundDownToPowerOfTwo(n);
        EXPECT_TRUE(p >= 1 && (p & (p - 1)) == 0 && (n <= 1 ? p == 1 : p <= n && p * 2 > n)) << n;
    }
}

TEST_F(MegaTextureTest, BuildsEveryLevelAndAPreviewFromTheFirstRowsOfTheSource) {
    Source("big.tga", PlainTga(1000, 600, 24));
    Make("big");
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_FALSE(SavedExists("big.mega.tmp"));
    const std::string mega = Saved("big.mega");
    // 4 x 4 tiles of the first 512 x 512 texels, then 2 x 2 and 1 x 1.
    ASSERT_EQ(mega.size(), static_cast<size_t>(1 + 16 + 4 + 1) * MEGA_BLOCK_SIZE);
    const uint8_t* h = reinterpret_cast<const uint8_t*>(mega.data());
    EXPECT_EQ(R_ReadMegaHeader(h).tilesWide, 4);
    EXPECT_EQ(R_ReadMegaHeader(h).tilesHigh, 4);
    EXPECT_EQ(h[3], 128);
    for (int ty : {0, 3}) {
        for (int tx : {0, 2, 3}) {
            for (int y : {0, 77, 127}) {
                for (int x : {0, 5, 127}) {
                    const uint8_t* t = Texel(mega, 1, 4, tx, ty, x, y);
                    for (int c = 0; c < 3; c++) {
                        ASSERT_EQ(t[c], SourceTexel(tx * 128 + x, ty * 128 + y, c)) << tx << "," << ty;
                    }
                    ASSERT_EQ(t[3], 255);
                }
            }
        }
    }
    // Level 1 tile (1, 0), texel (10, 20): the box of level-0 texels (276..277, 40..41).
    const uint8_t* box = Texel(mega, 17, 2, 1, 0, 10, 20);
    for (int c = 0; c < 3; c++) {
        const int sum =
            SourceTexel(276, 40, c) + SourceTexel(277, 40, c) + SourceTexel(276, 41, c) + SourceTexel(277, 41, c);
        EXPECT_EQ(box[c], sum >> 2) << c;
    }
    for (const char* line : {"3 blockRowsRemaining\n", "0 blockRowsRemaining\n", "generating 2 x 2 block mip level\n",
                             "generating 1 x 1 block mip level\n", "Creating megaTextures/big_preview.tga.\n"}) {
        EXPECT_NE(testCommon.printed.find(line), std::string::npos) << line;
    }
    const std::string preview = Saved("big_preview.tga");
    ASSERT_EQ(preview.size(), 18u + 512 * 512 * 4);
    EXPECT_EQ(static_cast<uint8_t>(preview[12]) | (static_cast<uint8_t>(preview[13]) << 8), 512);
}

TEST_F(MegaTextureTest, RawPacketsMayRunAcrossRowsAndRunsEndWithTheirRow) {
    Source("runs.tga", RunTga(300, 130));
    Make("runs.tga");
    ASSERT_TRUE(error.empty()) << error;
    const std::string mega = Saved("runs.mega");
    ASSERT_EQ(mega.size(), static_cast<size_t>(1 + 2 + 1) * MEGA_BLOCK_SIZE);
    for (int tx = 0; tx < 2; tx++) {
        for (int y = 0; y < 128; y += 9) {
            for (int x = 0; x < 128; x += 5) {
                const uint8_t* t = Texel(mega, 1, 2, tx, 0, x, y);
                for (int c = 0; c < 4; c++) {
                    ASSERT_EQ(t[c], RunTexel(300, tx * 128 + x, y, c)) << tx << " " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(MegaTextureTest, BrokenSourcesEndTheBuildAndLeaveNoFile) {
    std::string truncatedRuns = RunTga(256, 128);
    truncatedRuns.resize(truncatedRuns.size() / 2);
    std::string truncatedPlain = PlainTga(256, 128, 32);
    truncatedPlain.resize(truncatedPlain.size() - 1);
    std::string colourMapped = PlainTga(128, 128, 24);
    colourMapped[1] = 1;
    std::string grey16 = TgaHeader(3, 128, 128, 16) + std::string(128 * 128 * 2, '\x40');
    struct brokenCase_t {
        std::string bytes;
        const char* message;
    } cases[] = {
        {TgaHeader(1, 128, 128, 8), "Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported"},
        {colourMapped, "colormaps not supported"},
        {TgaHeader(2, 128, 128, 16), "Only 32 or 24 bit images supported"},
        {truncatedPlain, "incomplete file"},
        {truncatedRuns, "incomplete file"},
        {grey16, "illegal pixel_size '16'"},
        // One raw texel, then a run of 128 that crosses the end of the first row.
        {TgaHeader(10, 128, 128, 24) + std::string("\x00\x10\x20\x30\xFF\x40\x50\x60", 8),
         "TGA had RLE across columns, probably breaks block"},
        {TgaHeader(2, 0xFFFF, 0xFFFF, 32), "incomplete file"},  // the size check counts in 64 bits
    };
    for (const brokenCase_t& c : cases) {
        Source("broken.tga", c.bytes);
        error.clear();
        Make("broken");
        EXPECT_NE(error.find(c.message), std::string::npos) << c.message << ": " << error;
        EXPECT_FALSE(SavedExists("broken.mega")) << c.message;
        EXPECT_FALSE(SavedExists("broken.mega.tmp")) << c.message;
    }
    // A failed build keeps the file of an earlier one.
    Source("broken.tga", PlainTga(128, 128, 32));
    Make("broken");
    ASSERT_TRUE(SavedExists("broken.mega"));
    const std::string good = Saved("broken.mega");
    Source("broken.tga", truncatedRuns);
    Make("broken");
    EXPECT_EQ(Saved("broken.mega"), good);
}

TEST_F(MegaTextureTest, UsageMissingSourcesAndGreySources) {
    Make("");
    EXPECT_EQ(testCommon.printed, "USAGE: makeMegaTexture <filebase>\n");
    Make("a b");
    EXPECT_EQ(testCommon.printed, "USAGE: makeMegaTexture <filebase>\n");
    Make("nothing");
    EXPECT_NE(testCommon.printed.find("Couldn't open megaTextures/nothing.tga\n"), std::string::npos);
    EXPECT_FALSE(SavedExists("nothing.mega"));

    std::string grey = TgaHeader(3, 128, 128, 8);
    for (int i = 0; i < 128 * 128; i++) {
        grey += static_cast<char>(i & 0xFF);
    }
    Source("grey.tga", grey);
    Make("grey");
    ASSERT_TRUE(error.empty()) << error;
    const std::string mega = Saved("grey.mega");
    ASSERT_EQ(mega.size(), 2u * MEGA_BLOCK_SIZE);
    const uint8_t* t = Texel(mega, 1, 1, 0, 0, 3, 1);
    EXPECT_EQ(t[0], 131);
    EXPECT_EQ(t[1], 131);
    EXPECT_EQ(t[2], 131);
    EXPECT_EQ(t[3], 255);
    // Lower than a tile: no tiles, and the preview refuses the header.
    Source("low.tga", PlainTga(200, 100, 24));
    Make("low");
    EXPECT_NE(testCommon.printed.find("vxMegaTexture: bad header on megaTextures/low.mega\n"), std::string::npos);
}

}  // namespace
