// The binary image cache: files built byte by byte (big-endian on every host) read back in the
// three decoded formats, the refusals of foreign and damaged files, the writer's bytes, the
// extract tool's names and the cache's place at the end of the reader's fall-back chain.
#include "tests/renderer/images/ImageTestSupport.h"

#include "core/lib/CmdArgs.h"
#include "renderer/images/ImageBimage.h"

namespace {

void PutBig(vxBytes& b, uint32_t v) {
    b.insert(b.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v)});
}

struct vxLevel {
    int level, width, height;
    vxBytes data;
};

vxBytes BimageFile(int format, const std::vector<vxLevel>& levels, int type = 2, int color = 0,
                   uint32_t magic = 0x0A4D4942) {
    vxBytes b;
    PutBig(b, 1234);
    PutBig(b, magic);
    PutBig(b, static_cast<uint32_t>(type));
    PutBig(b, static_cast<uint32_t>(format));
    PutBig(b, static_cast<uint32_t>(color));
    PutBig(b, static_cast<uint32_t>(levels.empty() ? 0 : levels[0].width));
    PutBig(b, static_cast<uint32_t>(levels.empty() ? 0 : levels[0].height));
    PutBig(b, static_cast<uint32_t>(type == 3 ? levels.size() / 6 : levels.size()));
    for (const vxLevel& l : levels) {
        PutBig(b, static_cast<uint32_t>(l.level));
        PutBig(b, 1);
        PutBig(b, static_cast<uint32_t>(l.width));
        PutBig(b, static_cast<uint32_t>(l.height));
        PutBig(b, static_cast<uint32_t>(l.data.size()));
        b.insert(b.end(), l.data.begin(), l.data.end());
    }
    return b;
}

// Colour 0 blue, colour 1 black, each row indices 0, 1, 2, 3.
const vxBytes blueBlock = {0x00, 0x1F, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
const vxTexel blueRow[4] = {{0, 0, 255, 255}, {0, 0, 0, 255}, {0, 0, 170, 255}, {0, 0, 85, 255}};

vxBytes Dxt5Block() {
    // Alpha 255 / 0 with every index 1 (alpha 0), then the blue colour block.
    vxBytes b = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    b.insert(b.end(), blueBlock.begin(), blueBlock.end());
    return b;
}

class ImageBimageTest : public ImageTest {
protected:
    void LoadCache(const char* name) {
        Free();
        width = height = 0;
        timestamp = -1;
        LoadBimage(name, &pic, &width, &height, &timestamp);
    }
    bool Warned(const std::string& text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    vxRecordingFileSystem recording;
    vxScopedGlobal<vxFileSystem> installRecording{fileSystem, &recording};
};

TEST_F(ImageBimageTest, NameRule) {
    EXPECT_STREQ(GetBimageName("newfonts/Sans/48.tga").c_str(), "generated/images/newfonts/Sans/48#__0400.bimage");
    EXPECT_STREQ(GetBimageName("textures/wall").c_str(), "generated/images/textures/wall#__0400.bimage");
}

TEST_F(ImageBimageTest, DecodedFormatsReadBack) {
    const char* file = "generated/images/t#__0400.bimage";
    // DXT1: the golden block in every block position of an 8x4 level.
    vxBytes twoBlocks = blueBlock;
    twoBlocks.insert(twoBlocks.end(), blueBlock.begin(), blueBlock.end());
    recording.Add(file, BimageFile(7, {{0, 8, 4, twoBlocks}}), 77);
    LoadCache("t.tga");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(timestamp, 77);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(TexelAt(pic, 8, x, y), blueRow[x % 4]) << x << "," << y;
        }
    }
    // DXT5: the alpha block's alpha under the colours.
    recording.Add(file, BimageFile(8, {{0, 4, 4, Dxt5Block()}}));
    LoadCache("t");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(TexelAt(pic, 4, 2, 1), (vxTexel{0, 0, 170, 0}));
    // 5-6-5: white and black; 2 by 2 pixels are 8 data bytes.
    recording.Add(file, BimageFile(12, {{0, 2, 2, {0xFF, 0xFF, 0x00, 0x00, 0xF8, 0x00, 0x07, 0xE0}}}));
    LoadCache("t");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(TexelAt(pic, 2, 0, 0), (vxTexel{255, 255, 255, 255}));
    EXPECT_EQ(TexelAt(pic, 2, 1, 0), (vxTexel{0, 0, 0, 255}));
    EXPECT_EQ(TexelAt(pic, 2, 0, 1), (vxTexel{255, 0, 0, 255}));
    EXPECT_EQ(TexelAt(pic, 2, 1, 1), (vxTexel{0, 255, 0, 255}));
}

TEST_F(ImageBimageTest, LevelZeroAfterOthersAndGreenAlpha) {
    const char* file = "generated/images/t#__0400.bimage";
    // Level 1 first, with data the reader must pass over; red 10 / green 200 / blue 30 in 5-6-5
    // comes close, so green alone is checked as the new alpha.
    const uint16_t word = (1 << 11) | (49 << 5) | 3;
    const vxBytes one = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    recording.Add(file, BimageFile(12, {{1, 1, 1, {0x12, 0x34}}, {0, 1, 1, one}}, 2, 3));
    LoadCache("t");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 1);
    const int green = (49 * 259 + 33) >> 6;
    EXPECT_EQ(TexelAt(pic, 1, 0, 0), (vxTexel{255, 255, 255, static_cast<uint8_t>(green)}));
    int w = 0, h = 0;
    EXPECT_TRUE(vxBinaryImage::ReadGenerated("t", &w, &h));
    EXPECT_EQ(w, 1);
}

TEST_F(ImageBimageTest, EdgeBlocksCutToTheLevel) {
    // A 5x3 level needs two blocks; every decoded texel stays inside 5 x 3.
    vxBytes twoBlocks = blueBlock;
    twoBlocks.insert(twoBlocks.end(), blueBlock.begin(), blueBlock.end());
    recording.Add("generated/images/e#__0400.bimage", BimageFile(7, {{0, 5, 3, twoBlocks}}));
    LoadCache("e");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(TexelAt(pic, 5, 4, 2), blueRow[0]);
    EXPECT_EQ(TexelAt(pic, 5, 3, 2), blueRow[3]);
}

TEST_F(ImageBimageTest, ForeignAndDamagedFilesGiveNothing) {
    vxBytes swapped = BimageFile(7, {{0, 4, 4, blueBlock}});
    swapped[4] = 0x42;
    swapped[5] = 0x49;
    swapped[6] = 0x4D;
    swapped[7] = 0x0A;
    vxBytes truncated = BimageFile(7, {{0, 4, 4, blueBlock}});
    truncated.resize(truncated.size() - 1);
    std::vector<vxLevel> cube(6, vxLevel{0, 4, 4, blueBlock});
    struct {
        const char* what;
        vxBytes file;
    } cases[] = {
        {"swapped magic", swapped},
        {"cube map", BimageFile(7, cube, 3)},
        {"truncated data", truncated},
        {"too few bytes for the blocks", BimageFile(7, {{0, 8, 8, blueBlock}})},
        {"format 12 short of width x height x 2", BimageFile(12, {{0, 2, 2, {1, 2, 3, 4, 5, 6}}})},
        {"unknown format", BimageFile(5, {{0, 1, 1, {1, 2, 3, 4}}})},
        {"no level 0", BimageFile(7, {{1, 4, 4, blueBlock}})},
        {"header only", vxBytes(swapped.begin(), swapped.begin() + 20)},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        recording.Add("generated/images/bad#__0400.bimage", c.file);
        LoadCache("bad");
        EXPECT_EQ(pic, nullptr) << c.what;
        EXPECT_TRUE(Warned("generated/images/bad#__0400.bimage") || c.file.size() < 32) << c.what;
    }
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
    // The size query refuses the cube and the swapped magic alike.
    recording.Add("generated/images/bad#__0400.bimage", BimageFile(7, cube, 3));
    EXPECT_FALSE(vxBinaryImage::ReadGenerated("bad", nullptr, nullptr));
    recording.Add("generated/images/bad#__0400.bimage", swapped);
    EXPECT_FALSE(vxBinaryImage::ReadGenerated("bad", nullptr, nullptr));
    EXPECT_FALSE(vxBinaryImage::ReadGenerated("missing", nullptr, nullptr));
}

TEST_F(ImageBimageTest, LoadFileReadsCubesAndRawLevels) {
    std::vector<vxLevel> cube;
    for (int level = 0; level < 2; level++) {
        for (int face = 0; face < 6; face++) {
            cube.push_back({level, 4, 4, blueBlock});
        }
    }
    recording.Add("cube.bimage", BimageFile(7, cube, 3));
    vxBinaryImage image;
    ASSERT_TRUE(image.LoadFile("cube.bimage"));
    EXPECT_EQ(image.fileData.numLevels, 2);
    ASSERT_EQ(image.images.Num(), 12);
    EXPECT_EQ(image.images[7].level, 1);
    EXPECT_EQ(0, memcmp(image.images[11].data + 8, "\0\0\xAA\xFF", 4));

    recording.Add("raw.bimage", BimageFile(5, {{0, 1, 1, {9, 8, 7}}}));
    ASSERT_TRUE(image.LoadFile("raw.bimage"));
    ASSERT_EQ(image.images.Num(), 1);
    EXPECT_EQ(0, memcmp(image.images[0].data, "\x09\x08\x07", 3));

    // A level count far beyond what the file holds is refused before anything is allocated.
    vxBytes lying = BimageFile(7, {{0, 4, 4, blueBlock}});
    lying[28] = 0x7F;
    recording.Add("lying.bimage", lying);
    EXPECT_FALSE(image.LoadFile("lying.bimage"));
    EXPECT_EQ(image.images.Num(), 0);
    EXPECT_FALSE(image.LoadFile("missing.bimage"));
}

TEST_F(ImageBimageTest, WriterBytesAreBigEndian) {
    vxBinaryImage image;
    image.fileData = {5, BIMAGE_MAGIC, 2, 12, 0, 1, 1, 1};
    bimageImage_t level;
    level.width = level.height = 1;
    level.destZ = 1;
    level.dataSize = 2;
    level.data = static_cast<byte*>(R_StaticAlloc(2));
    level.data[0] = 0xF8;
    level.data[1] = 0x00;
    image.images.Append(level);
    ASSERT_TRUE(image.WriteGenerated("out.bimage"));
    EXPECT_EQ(recording.basePaths["out.bimage"], "fs_basepath");
    vxBytes expected = BimageFile(12, {{0, 1, 1, {0xF8, 0x00}}});
    expected[0] = expected[1] = expected[2] = 0;  // time stamp 5, most significant byte first
    expected[3] = 5;
    EXPECT_EQ(recording.Written("out.bimage"), expected);
    EXPECT_EQ(0, memcmp(recording.Written("out.bimage").data() + 4, "\x0A\x4D\x49\x42", 4));
    // Read back, the level is decoded.
    vxBinaryImage back;
    ASSERT_TRUE(back.LoadFile("out.bimage"));
    EXPECT_EQ(0, memcmp(back.images[0].data, "\xFF\0\0\xFF", 4));

    recording.refuseWrites = true;
    EXPECT_FALSE(image.WriteGenerated("out2.bimage"));
}

TEST_F(ImageBimageTest, ExtractNamesEveryLevel) {
    recording.Add("generated/images/fonts/Sans#__0400.bimage",
                  BimageFile(12, {{0, 2, 1, {0xFF, 0xFF, 0, 0}}, {1, 1, 1, {0xFF, 0xFF}}}));
    vxCmdArgs args;
    args.TokenizeString("extractBimage \"generated/images/fonts/Sans#__0400.bimage\" out", true);
    ExtractBimage_f(args);
    EXPECT_FALSE(recording.Written("out/fonts/Sans.tga").empty()) << testCommon.printed;
    EXPECT_FALSE(recording.Written("out/fonts/Sans_1.tga").empty());
    // A 2 x 1 TGA whose first texel is the decoded white.
    const vxBytes& tga = recording.Written("out/fonts/Sans.tga");
    ASSERT_EQ(tga.size(), 18u + 8u);
    EXPECT_EQ(tga[12], 2);
    EXPECT_EQ(tga[14], 1);
    EXPECT_EQ(vxBytes(tga.begin() + 18, tga.begin() + 22), (vxBytes{255, 255, 255, 255}));

    // Names from the console stay inside the game folders.
    for (const char* line : {"x /etc/passwd", "x ../up.bimage", "x c:evil.bimage", "x ok.bimage ../out"}) {
        testCommon.Reset();
        recording.files.clear();
        recording.Add("ok.bimage", BimageFile(12, {{0, 1, 1, {0, 0}}}));
        args.TokenizeString(line, true);
        ExtractBimage_f(args);
        EXPECT_FALSE(testCommon.warnings.empty()) << line;
        EXPECT_EQ(recording.files.size(), 1u) << line;
    }
}

TEST_F(ImageBimageTest, LastStepOfTheFallbackChain) {
    recording.Add("generated/images/textures/a#__0400.bimage", BimageFile(7, {{0, 4, 4, blueBlock}}), 9);
    recording.reads.clear();
    Load("textures/a.tga");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(timestamp, 9);
    ASSERT_FALSE(recording.reads.empty());
    EXPECT_EQ(recording.reads.back(), "generated/images/textures/a#__0400.bimage");
    // A TGA that exists wins without the cache being opened.
    recording.Add("textures/a.tga", PlainTGA(2, 2, 32, true));
    Load("textures/a.tga");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 2);
    // A name ending in .bimage goes to the cache by the same rule.
    Load("textures/a.bimage");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 4);
}

}  // namespace
