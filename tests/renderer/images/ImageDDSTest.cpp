// Precompressed images: file names, the header written for each format, the checks a DDS file
// passes before upload (the broken fixtures under tests/data/images/dds/), and on llvmpipe with
// texture compression switched on, a texture written as DDS and read back level for level.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "renderer/backend/RenderGL.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/images/ImageTestSupport.h"

// Checks precompressed images in two stages: naming, header writing and parsing are called as
// plain functions on byte buffers, and a fixture then runs whole uploads on a live GL texture. The
// global testCommon collects warnings and printed text, so tests reset it before the call whose
// messages they count. In the GL tests the global fileSystem points at a recording one in memory,
// which keeps what the writer produces and serves what a test adds. GL level queries act on the
// bound texture, so an image has to be bound before its levels are read back.
void R_SetTestTextureCompression(bool allow);

namespace {

// Reads four bytes, lowest first, at a byte offset from the file's start, magic included. No
// bounds are checked, so offset + 4 must lie within b.
uint32_t At32(const vxBytes& b, size_t offset) { return ReadLittleUInt32(b.data() + offset); }

// The table pins the mapping character by character. An opening bracket or a backslash acts as a
// separator like a slash, closing brackets vanish, and dots, colons, pipes, angle brackets and
// quotes become underscores. Of a comma and the blank after it, one blank remains. The addnormals
// text has exactly four separators (two brackets, two slashes), so all of them stay slashes.
TEST(ImageDDSNameTest, NamesFollowTheImageText) {
    const struct {
        const char* image;
        const char* dds;
    } cases[] = {
        {"textures/base/wall.tga", "dds/textures/base/wall_tga.dds"},
        {"addnormals( textures/a.tga, heightmap( textures/b.tga, 4))",
         "dds/addnormals/textures/a_tga heightmap/textures/b_tga 4.dds"},
        {"a\\b\\c", "dds/a/b/c.dds"},
        {"a/b/c/d/e/f", "dds/a/b/c/d/e f.dds"},  // from the fifth separator on, blanks
        {"../x:y|z<w>\"", "dds/__/x_y_z_w__.dds"},
        {" lead", "dds/lead.dds"},
    };
    for (const auto& c : cases) {
        // Drops messages of the previous name, so that the check for no warnings speaks of this
        // one alone.
        testCommon.Reset();
        EXPECT_STREQ(GetDDSName(c.image).c_str(), c.dds) << c.image;
        EXPECT_TRUE(testCommon.warnings.empty()) << c.image;
    }
}

TEST(ImageDDSNameTest, NameThatDoesNotFitGetsNoFile) {
    // "dds/" + name + ".dds" must fit 255 characters: 247 name characters do, 248 do not.
    const std::string fits(247, 'a');
    // 4 + 248 + 4 = 256, one past the limit.
    const std::string tooLong(248, 'a');
    testCommon.Reset();
    EXPECT_EQ(GetDDSName(fits.c_str()).Length(), 255);
    EXPECT_TRUE(testCommon.warnings.empty());
    // Refusal shows as an empty name rather than a shortened one, since two long names cut at the
    // same length could end up sharing one file.
    EXPECT_EQ(GetDDSName(tooLong.c_str()).Length(), 0);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("too long"), std::string::npos);
    // Blanks that are dropped do not count against the limit.
    const std::string dropped = "x(" + std::string(300, ' ') + fits.substr(2);
    testCommon.Reset();
    // The 300 blanks vanish, leaving x, a slash for the bracket and 245 letters: 247 characters
    // again, the longest that fits.
    EXPECT_EQ(GetDDSName(dropped.c_str()).Length(), 255);
}

// The flags differ in two ways. Compressed formats set 0x80000 and give the bytes of the whole of
// level 0 as pitch, while plain ones set 0x8 and give the bytes of one row, rounded up to a
// multiple of 4: three RGB8 texels take 9 bytes and give 12. More than one level adds 0x20000 and
// the larger caps value; a single level is written as a count of 0, not 1.
TEST(ImageDDSHeaderTest, FlagsPitchAndLevelsByFormat) {
    const struct {
        int format, width, height, levels;
        uint32_t flags, pitch, mipCount, pixelFlags, fourCC, bits, alphaMask, caps;
    } cases[] = {
        // 256 x 64 DXT1: nine levels, level 0 of 64 x 16 blocks of 8 bytes.
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 256, 64, 9, 0xA1007, 64 * 16 * 8, 9, 0x4, 0x31545844, 0, 0, 0x401008},
        {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 1, 0x81007, 8, 0, 0x5, 0x31545844, 0, 0, 0x1000},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 5, 3, 1, 0x81007, 2 * 1 * 16, 0, 0x4, 0x35545844, 0, 0, 0x1000},
        {GL_RGBA8, 64, 1, 7, 0x2100F, 256, 7, 0x41, 0, 32, 0xFF000000u, 0x401008},
        {GL_RGB8, 3, 1, 1, 0x100F, 12, 0, 0x40, 0, 24, 0, 0x1000},
        {GL_RGB8, 1, 1, 1, 0x100F, 4, 0, 0x40, 0, 24, 0, 0x1000},
        {GL_ALPHA8, 5, 5, 1, 0x100F, 8, 0, 0x1, 0, 8, 0xFF000000u, 0x1000},
    };
    for (const auto& c : cases) {
        // Filled with a value other than zero, so that a field the header writer skips shows up
        // instead of passing for a zero it wrote.
        vxBytes h(DDS_HEADER_BYTES, 0xEE);
        R_MakeDDSHeader(c.format, c.width, c.height, c.levels, h.data());
        const std::string what = std::to_string(c.format) + " " + std::to_string(c.width);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "DDS ") << what;
        // The size leaves out the four magic bytes: 4 + 124 = 128.
        EXPECT_EQ(At32(h, 4), 124u) << what;
        EXPECT_EQ(At32(h, 8), c.flags) << what;
        EXPECT_EQ(At32(h, 12), static_cast<uint32_t>(c.height)) << what;
        EXPECT_EQ(At32(h, 16), static_cast<uint32_t>(c.width)) << what;
        EXPECT_EQ(At32(h, 20), c.pitch) << what;
        EXPECT_EQ(At32(h, 28), c.mipCount) << what;
        EXPECT_EQ(At32(h, 76), 32u) << what;
        EXPECT_EQ(At32(h, 80), c.pixelFlags) << what;
        EXPECT_EQ(At32(h, 84), c.fourCC) << what;
        EXPECT_EQ(At32(h, 88), c.bits) << what;
        EXPECT_EQ(At32(h, 104), c.alphaMask) << what;
        EXPECT_EQ(At32(h, 108), c.caps) << what;
        // Red mask: with 24 or 32 bits a texel, red is the third byte, so the file holds blue,
        // green, red. Alpha-only and compressed formats have no colour masks.
        EXPECT_EQ(At32(h, 92), c.bits >= 24 ? 0x00FF0000u : 0u) << what;
        // The tail after the caps must have been cleared, since the buffer started out as 0xEE.
        for (size_t i = 112; i < 128; i++) {
            ASSERT_EQ(h[i], 0) << what << " byte " << i;
        }
    }
}

// Each broken fixture is refused with one warning; RXGB reads as DXT5.
TEST(ImageDDSParseTest, BrokenFixturesAreRefusedWithOneWarning) {
    const struct {
        const char* file;
        const char* warning;
    } cases[] = {
        {"len123.dds", "shorter than a header"},   {"len124.dds", "shorter than a header"},
        {"len128.dds", "levels need 184 bytes"},   {"badfourcc.dds", "Invalid compressed internal format"},
        {"cutlevel.dds", "levels need 184 bytes"}, {"levels15.dds", "bad level count 15"},
        {"headersize.dds", "header size 100"},
    };
    for (const auto& c : cases) {
        const vxBytes file = ReadDataFile(std::string("images/dds/") + c.file);
        // An empty buffer must stop here, as its refusal by the parser would say nothing about the
        // fixture.
        ASSERT_FALSE(file.empty()) << c.file;
        testCommon.Reset();
        vxDDSInfo info;
        EXPECT_FALSE(R_ParseDDS(file.data(), static_cast<int>(file.size()), c.file, info)) << c.file;
        // Fatal, because the next line indexes the first warning. The 184 bytes in two of the
        // texts are the 128 of the header plus DXT1 levels of 32, 8, 8 and 8 for an 8 x 8 image.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.file;
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos) << testCommon.warnings[0];
    }
    vxBytes good = ReadDataFile("images/dds/good.dds");
    vxDDSInfo info;
    testCommon.Reset();
    ASSERT_TRUE(R_ParseDDS(good.data(), static_cast<int>(good.size()), "good", info));
    EXPECT_EQ(info.internalFormat, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.levels, 4);
    // RXGB is DXT5, whose blocks take 16 bytes: four blocks and three.
    memcpy(good.data() + 84, "RXGB", 4);
    // Seven blocks for the four levels, 4 + 1 + 1 + 1. With the DXT1 length of 56 bytes the
    // patched file would be too short for its levels.
    good.resize(128 + 7 * 16);
    ASSERT_TRUE(R_ParseDDS(good.data(), static_cast<int>(good.size()), "good", info));
    EXPECT_EQ(info.internalFormat, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    // The last reset came before the first parse, so this covers both.
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Brings up the renderer with texture compression allowed and sets the image cvars these tests
// start from. A test that changes one for a special case sets it back itself or leaves it to
// TearDown.
class ImageDDSGLTest : public RenderSystemTest {
protected:
    void SetUp() override {
        R_SetTestTextureCompression(true);
        RenderSystemTest::SetUp();
        // Switched off again ahead of the returns below, so that a skipped test does not leave it
        // on for other fixtures.
        R_SetTestTextureCompression(false);
        // A skip inside the base SetUp returns from that function alone, so it has to be asked for
        // here.
        if (IsSkipped()) {
            return;
        }
        if (!glConfig.textureCompressionAvailable) {
            GTEST_SKIP() << "no S3TC on this GL";
        }
        cvarSystem->SetCVarString("image_useCompression", "1");
        cvarSystem->SetCVarString("image_useAllFormats", "1");
        cvarSystem->SetCVarString("image_downSize", "0");
        image_writePrecompressedTextures.SetBool(true);
        image_usePrecompressedTextures.SetBool(true);
        image_useOfflineCompression.SetBool(false);
    }
    // Runs after a skip or a failed assertion too, so the downsizing one test turns on cannot
    // reach the next.
    void TearDown() override {
        image_writePrecompressedTextures.SetBool(false);
        cvarSystem->SetCVarString("image_downSize", "0");
        cvarSystem->SetCVarString("image_downSizeLimit", "0");
        RenderSystemTest::TearDown();
    }
    // Returns the stored bytes of one level of the bound 2D texture. The buffer is sized from GL's
    // own answer, because the copy takes no length; size starts at 0 so that a failed query gives
    // an empty result.
    static vxBytes CompressedLevel(int level) {
        GLint size = 0;
        qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
        vxBytes bytes(static_cast<size_t>(size > 0 ? size : 0));
        reinterpret_cast<void(APIENTRY*)(GLenum, GLint, void*)>(qgl.getCompressedTexImageARB)(GL_TEXTURE_2D, level,
                                                                                              bytes.data());
        return bytes;
    }
    // Starts at -1, which matches no real width, so a failed query cannot pass a check.
    static GLint LevelWidth(int level) {
        GLint value = -1;
        qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &value);
        return value;
    }

    // Must stay declared before installFiles, which holds its address: members are destroyed in
    // reverse order, so the file system outlives the object pointing at it.
    vxRecordingFileSystem files;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
};

TEST_F(ImageDDSGLTest, WrittenFileReadsBackByteForByte) {
    // Half-transparent texels: DXT3 on the GPU.
    std::vector<byte> pic(16 * 8 * 4);
    for (size_t i = 0; i < pic.size(); i++) {
        pic[i] = static_cast<byte>(i % 4 == 3 ? 128 : i * 7);
    }
    vxImage source;
    source.name = "textures/base/wall.tga";
    R_CreateImage(&source, pic.data(), 16, 8, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_DIFFUSE);
    // The sizes below count 16 bytes a block, so another format must stop the test here.
    ASSERT_EQ(source.internalFormat, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
    testCommon.Reset();
    R_WritePrecompressedImage(&source);
    EXPECT_NE(testCommon.printed.find("Writing precompressed image: dds/textures/base/wall_tga.dds\n"),
              std::string::npos);
    EXPECT_EQ(files.basePaths["dds/textures/base/wall_tga.dds"], "fs_savepath");
    const vxBytes file = files.Written("dds/textures/base/wall_tga.dds");
    // Five levels: 16x8 (4x2 blocks), 8x4, 4x2, 2x1 and 1x1 (one block each), 16 bytes a block.
    ASSERT_EQ(file.size(), 128u + 16 * (8 + 2 + 1 + 1 + 1));
    EXPECT_EQ(At32(file, 8), 0xA1007u);
    EXPECT_EQ(At32(file, 28), 5u);
    EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), "DXT3");

    source.Bind();
    vxBytes original;
    for (int level = 0; level < 5; level++) {
        const vxBytes bytes = CompressedLevel(level);
        original.insert(original.end(), bytes.begin(), bytes.end());
    }
    // Compared with what GL holds, not with pic: DXT3 is lossy, so the source texels would not
    // match.
    EXPECT_EQ(vxBytes(file.begin() + 128, file.end()), original);

    vxImage copy;
    copy.name = "copy";
    ASSERT_TRUE(copy.UploadPrecompressed(file.data(), static_cast<int>(file.size())));
    EXPECT_EQ(copy.internalFormat, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
    EXPECT_TRUE(copy.precompressed);
    copy.Bind();
    vxBytes readBack;
    for (int level = 0; level < 5; level++) {
        const vxBytes bytes = CompressedLevel(level);
        readBack.insert(readBack.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(readBack, original);
    // The streamed message is evaluated only when the check fails, so warnings[0] is not read from
    // an empty list.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

// White texels with alpha are kept in half the bytes; the written file still holds them as the
// RGBA8 texture does, white in blue, green and red.
TEST_F(ImageDDSGLTest, WhiteTexelsKeptInFewerBytesAreWrittenWhite) {
    // Off while the image is created, so that it becomes RGBA8 and not a DXT format; put back on
    // after the write.
    cvarSystem->SetCVarString("image_useCompression", "0");
    std::vector<byte> pic(8 * 8 * 4, 255);
    for (int i = 0; i < 8 * 8; i++) {
        // Alpha runs 0, 4, 8 up to 252, different for each texel, so a shifted or flipped row
        // would be caught.
        pic[i * 4 + 3] = static_cast<byte>(i * 4);
    }
    vxImage source;
    source.name = "fonts/english/page.tga";
    R_CreateImage(&source, pic.data(), 8, 8, FILTER_DEFAULT, false, REPEAT_CLAMP, DEPTH_DEFAULT);
    ASSERT_EQ(source.internalFormat, GL_RGBA8);
    R_WritePrecompressedImage(&source);
    cvarSystem->SetCVarString("image_useCompression", "1");
    const vxBytes file = files.Written("dds/fonts/english/page_tga.dds");
    // Four levels of BGRA: 8x8, 4x4, 2x2 and 1x1.
    ASSERT_EQ(file.size(), 128u + 4 * (64 + 16 + 4 + 1));
    for (int i = 0; i < 8 * 8; i++) {
        const byte* texel = &file[128 + i * 4];
        // The AND of three bytes is 255 only if each of them is.
        ASSERT_EQ(texel[0] & texel[1] & texel[2], 255) << "texel " << i;
        ASSERT_EQ(texel[3], pic[i * 4 + 3]) << "texel " << i;
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

TEST_F(ImageDDSGLTest, DownSizeSkipsTheLargerLevels) {
    const vxBytes good = ReadDataFile("images/dds/good.dds");
    // With the limit at 2, the 8 x 8 file has to start at its third level, leaving 2 x 2 and 1 x
    // 1.
    cvarSystem->SetCVarString("image_downSize", "1");
    cvarSystem->SetCVarString("image_downSizeLimit", "2");
    vxImage image;
    image.name = "small";
    image.allowDownSize = true;
    ASSERT_TRUE(image.UploadPrecompressed(good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(image.storedWidth, 2);
    image.Bind();
    EXPECT_EQ(LevelWidth(0), 2);
    EXPECT_EQ(LevelWidth(1), 1);
    // Level 0 is the file's 2x2 level: one block after 32 + 8 bytes of larger levels.
    EXPECT_EQ(CompressedLevel(0), vxBytes(good.begin() + 128 + 40, good.begin() + 128 + 48));

    // A one-level file has nothing at the reduced size: refused, the image left as it was.
    vxBytes oneLevel(DDS_HEADER_BYTES, 0);
    R_MakeDDSHeader(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 8, 1, oneLevel.data());
    // The four blocks of 8 x 8 DXT1 make the file complete, so the refusal comes from the missing
    // small level and not from its length.
    oneLevel.resize(128 + 32, 0);
    testCommon.Reset();
    EXPECT_FALSE(image.UploadPrecompressed(oneLevel.data(), static_cast<int>(oneLevel.size())));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("has no level of 2 x 2"), std::string::npos);
    EXPECT_EQ(image.storedWidth, 2);
    EXPECT_TRUE(image.HasTexture());
}

TEST_F(ImageDDSGLTest, BrokenFilesFallBackToTheSource) {
    // 4 x 4, against 8 in the DDS header, so that the stored width tells which of the two was
    // loaded.
    files.Add("textures/src.tga", PlainTGA(4, 4, 32, false));
    for (const char* fixture : {"len123.dds", "len124.dds", "len128.dds", "badfourcc.dds", "cutlevel.dds",
                                "levels15.dds", "headersize.dds"}) {
        files.Add("dds/textures/src.dds", ReadDataFile(std::string("images/dds/") + fixture), 200);
        image_writePrecompressedTextures.SetBool(false);
        vxImage image;
        image.name = "textures/src";
        testCommon.Reset();
        image.LoadTexture(true, false, false);
        EXPECT_EQ(testCommon.warnings.size(), 1u) << fixture;
        EXPECT_TRUE(image.HasTexture()) << fixture;
        // Needed beside HasTexture, which also holds for the default pattern.
        EXPECT_FALSE(image.defaulted) << fixture;
        EXPECT_FALSE(image.precompressed) << fixture;
        EXPECT_EQ(image.storedWidth, 4) << fixture;  // the source's size, not the file's 8
    }
    // The good file is used as it stands.
    files.Add("dds/textures/src.dds", ReadDataFile("images/dds/good.dds"), 200);
    vxImage image;
    image.name = "textures/src";
    testCommon.Reset();
    image.LoadTexture(true, false, false);
    EXPECT_TRUE(image.precompressed);
    EXPECT_EQ(image.storedWidth, 8);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(ImageDDSGLTest, PartialImagesComeFromTheFileOnly) {
    files.Add("textures/src.tga", PlainTGA(4, 4, 32, false));
    files.Add("dds/textures/src.dds", ReadDataFile("images/dds/good.dds"), 200);
    image_usePrecompressedTextures.SetBool(false);  // asked of full images only
    vxImage partial;
    partial.name = "textures/src";
    partial.isPartial = true;
    partial.LoadTexture(true, false, false);
    EXPECT_TRUE(partial.precompressed);
    EXPECT_FALSE(partial.defaulted);
    EXPECT_EQ(partial.storedWidth, 8);
    // No Bind comes before this query; it relies on the load leaving the texture bound.
    EXPECT_EQ(LevelWidth(0), 8);
    image_usePrecompressedTextures.SetBool(true);

    // Without a usable file the stand-in is the default pattern, never the source.
    for (const char* fixture : {"", "badfourcc.dds"}) {
        // Erased first, so that a round that adds no fixture finds no DDS from an earlier one.
        files.files.erase("dds/textures/src.dds");
        if (fixture[0]) {
            files.Add("dds/textures/src.dds", ReadDataFile(std::string("images/dds/") + fixture), 200);
        }
        vxImage broken;
        broken.name = "textures/src";
        broken.isPartial = true;
        // Cleared just before the load, so the count below covers this load alone.
        files.reads.clear();
        broken.LoadTexture(true, false, false);
        EXPECT_TRUE(broken.defaulted) << fixture;
        EXPECT_TRUE(broken.HasTexture()) << fixture;
        // The source exists and is valid, so a count of 0 shows that it was not even tried.
        EXPECT_EQ(std::count(files.reads.begin(), files.reads.end(), "textures/src.tga"), 0) << fixture;
    }
}

}  // namespace
