// Texture creation on llvmpipe: level counts, sizes, formats and texels read back from GL, the
// format choice and size reduction, and the bind cache counted through the function table.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProcess.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/images/ImageTestSupport.h"

namespace {

// Reset by the bind test once its uploads are done, since creating an image also binds and would
// add to the count.
int bindCalls = 0;
// Has to hold the driver's entry before the table is pointed at the counting function, which calls
// through it without a null check.
void(APIENTRY* realBindTexture)(GLenum, GLuint) = nullptr;
void APIENTRY CountingBindTexture(GLenum target, GLuint texture) {
    bindCalls++;
    realBindTexture(target, texture);
}

// Returns tightly packed RGBA rows, four bytes a texel, so Solid(3, 4, ...) gives 48 bytes. The
// cast to size_t comes first so that the whole product is computed in the wider type.
std::vector<byte> Solid(int width, int height, byte r, byte g, byte b, byte a) {
    std::vector<byte> block(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < block.size(); i += 4) {
        block[i] = r;
        block[i + 1] = g;
        block[i + 2] = b;
        block[i + 3] = a;
    }
    return block;
}

class ImageUploadTest : public RenderSystemTest {
protected:
    // A skip raised in the base SetUp only returns from the base, so it is checked again here
    // before going on. The four settings pin the uploads to uncompressed, full-size, untinted
    // textures, which the expected formats and sizes in the tests rely on.
    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        cvarSystem->SetCVarString("image_useCompression", "0");
        cvarSystem->SetCVarString("image_useAllFormats", "0");
        cvarSystem->SetCVarString("image_downSize", "0");
        cvarSystem->SetCVarString("image_colorMipLevels", "0");
    }
    // GoogleTest runs this even when SetUp ended in a skip. It sets fixed values rather than saved
    // ones, so a new setting changed in SetUp needs its own line here.
    void TearDown() override {
        cvarSystem->SetCVarString("image_useCompression", "1");
        cvarSystem->SetCVarString("image_useAllFormats", "1");
        cvarSystem->SetCVarString("image_downSize", "0");
        cvarSystem->SetCVarString("image_colorMipLevels", "0");
        RenderSystemTest::TearDown();
    }
    // Asks about whatever 2D texture is bound on the active unit, so it must follow the create
    // call directly, with no other bind between. The -1 stays in place if GL rejects the query,
    // which keeps a failed call distinct from a level of width 0.
    static GLint Level(int level, GLenum what) {
        GLint value = -1;
        qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
        return value;
    }
    // GL reports width 0 for a level that was never specified, which ends the loop; a rejected
    // query leaves -1 and ends it too. A full 256 x 1 chain has widths 256, 128, down to 1 and so
    // counts 9.
    static int LevelCount() {
        int levels = 0;
        while (Level(levels, GL_TEXTURE_WIDTH) > 0) {
            levels++;
        }
        return levels;
    }
};

TEST_F(ImageUploadTest, LevelsSizesAndFormats) {
    // The level count follows the longer uploaded side: 1024 gives 11 levels, and the same picture
    // reduced to 256 x 64 gives 9. The formats cover opaque alpha (no alpha stored), partial alpha
    // (RGBA8), and a bump map, which gets RGBA8 although its alpha is opaque.
    struct Case {
        int width, height;
        vxTextureDepth depth;
        bool allowDownSize, downSize;
        byte alpha;
        int levels, uploadWidth, uploadHeight;
        GLint format;
    } cases[] = {
        {256, 1, DEPTH_HIGH_QUALITY, false, false, 255, 9, 256, 1, GL_RGB8},
        {1, 1, DEPTH_HIGH_QUALITY, false, false, 128, 1, 1, 1, GL_RGBA8},
        {1024, 256, DEPTH_DEFAULT, true, true, 255, 9, 256, 64, GL_RGB8},
        {1024, 256, DEPTH_DEFAULT, false, true, 0, 11, 1024, 256, GL_RGB8},  // all-0 alpha needs none
        {16, 16, DEPTH_BUMP, false, false, 255, 5, 16, 16, GL_RGBA8},
    };
    // With this limit the third case shrinks from 1024 x 256 to 256 x 64, both sides divided by
    // four. The fourth case turns the same setting on but passes allowDownSize as false, and so
    // has to keep its full size.
    cvarSystem->SetCVarString("image_downSizeLimit", "0");
    for (const Case& c : cases) {
        cvarSystem->SetCVarString("image_downSize", c.downSize ? "1" : "0");
        vxImage image;
        std::vector<byte> pic = Solid(c.width, c.height, 10, 20, 30, c.alpha);
        R_CreateImage(&image, pic.data(), c.width, c.height, FILTER_LINEAR, c.allowDownSize, REPEAT_WRAP, c.depth);
        ASSERT_TRUE(image.HasTexture());
        // The image must not keep a pointer to texels in main memory once the upload is done.
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.storedWidth, c.uploadWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image.storedHeight, c.uploadHeight) << c.width << "x" << c.height;
        EXPECT_EQ(LevelCount(), c.levels) << c.width << "x" << c.height;
        // The image's own record of its size was checked above; these queries check that GL was
        // given the same numbers.
        EXPECT_EQ(Level(0, GL_TEXTURE_WIDTH), c.uploadWidth);
        EXPECT_EQ(Level(0, GL_TEXTURE_HEIGHT), c.uploadHeight);
        EXPECT_EQ(Level(0, GL_TEXTURE_INTERNAL_FORMAT), c.format) << c.width << "x" << c.height;
        EXPECT_EQ(image.internalFormat, c.format);
        R_DeleteImageTexture(&image);
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(ImageUploadTest, TexelsOfEachLevel) {
    // 2 x 2 with red 0, 40, 80, 120: level 1 is their mean.
    const byte pic[16] = {0, 9, 9, 255, 40, 9, 9, 255, 80, 9, 9, 255, 120, 9, 9, 255};
    vxImage image;
    R_CreateImage(&image, pic, 2, 2, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
    byte level0[16] = {};
    byte level1[4] = {};
    // A pack alignment of 1 makes GL write rows without padding. The value 4 set after the reads
    // is GL's default, put back so that later reads start from the usual state.
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0);
    qgl.GetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Byte 4 is the red of the second texel and byte 12 the red of the fourth, so both rows are
    // checked to have arrived in order.
    EXPECT_EQ(level0[4], 40);
    EXPECT_EQ(level0[12], 120);
    // Red is (0 + 40 + 80 + 120) / 4 = 60. Green is 9 in all four texels, so averaging must leave
    // it at 9.
    EXPECT_EQ(level1[0], 60);
    EXPECT_EQ(level1[1], 9);
    GLint wrap = 0, minFilter = 0;
    // Despite its name, wrap receives the name of the bound 2D texture. This shows that the create
    // call leaves its texture bound, which the level queries and GetTexImage reads in these tests
    // depend on.
    qgl.GetIntegerv(GL_TEXTURE_BINDING_2D, &wrap);
    EXPECT_EQ(static_cast<GLuint>(wrap), image.glTexture);
    auto getTexParameteriv =
        reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
    getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // Plain GL_NEAREST samples level 0 only, so this filter ignores the smaller levels even though
    // they were uploaded.
    EXPECT_EQ(minFilter, GL_NEAREST);
    R_DeleteImageTexture(&image);
}

// One image is created twice: first with tinted levels, then with the tint off and a zero border,
// so the second half also covers uploading over an existing texture.
TEST_F(ImageUploadTest, ColorMipLevelsAndZeroClampBorder) {
    cvarSystem->SetCVarString("image_colorMipLevels", "1");
    std::vector<byte> pic = Solid(8, 8, 255, 255, 255, 255);
    vxImage image;
    R_CreateImage(&image, pic.data(), 8, 8, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_DIFFUSE);
    // Each level is made from the tinted one above it, so the tints compound.
    const byte want[4][3] = {{255, 255, 255}, {127, 63, 63}, {31, 79, 15}, {7, 19, 67}};
    std::vector<byte> readBack(8 * 8 * 4);
    // An 8 x 8 picture has levels of 8, 4, 2 and 1. The wanted values equal a quarter of the level
    // above, rounded down, plus 64 in the tinted channel: green goes from 63 to 15 + 64 = 79, then
    // to 19. Comparing the first texel is enough because the picture is one colour.
    for (int level = 0; level < 4; level++) {
        qgl.GetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(readBack[c], want[level][c]) << "level " << level << " channel " << c;
        }
    }
    // The tint has to be off before the second upload, or the values read from level 1 would mix
    // the tint with the border.
    cvarSystem->SetCVarString("image_colorMipLevels", "0");
    R_CreateImage(&image, pic.data(), 8, 8, FILTER_NEAREST, false, REPEAT_CLAMP_TO_ZERO, DEPTH_HIGH_QUALITY);
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
    EXPECT_EQ(readBack[0], 0);                  // corner painted black
    EXPECT_EQ(readBack[(3 * 8 + 3) * 4], 255);  // inside untouched
    qgl.GetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
    EXPECT_EQ(readBack[0], 0);  // the border is kept on the smaller levels
    EXPECT_EQ(pic[0], 255);     // painted on a copy: the caller's pixels stay as they were
    R_DeleteImageTexture(&image);
}

// White texels differing only in alpha (the font pages) are stored as alpha alone, a quarter of
// the bytes, sampled white through the texture's swizzle, every level holding the alpha the RGBA8
// texture would; any other colour, or tinted levels, keep the chosen format.
TEST_F(ImageUploadTest, WhiteTexelsWithAlphaAreStoredInAQuarterOfTheBytes) {
    // The red value is written to a single texel, so the second case differs from the first by one
    // step in one channel of one texel, and that alone must keep the texture in RGBA8.
    struct Case {
        const char* what;
        byte red;
        vxTextureDepth depth;
        const char* colorMipLevels;
        GLint stored;
    } cases[] = {
        {"white", 255, DEPTH_DEFAULT, "0", GL_ALPHA8},
        {"one channel short of white", 254, DEPTH_DEFAULT, "0", GL_RGBA8},
        {"white with tinted levels", 255, DEPTH_DIFFUSE, "1", GL_RGBA8},
    };
    const int size = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cvarSystem->SetCVarString("image_colorMipLevels", c.colorMipLevels);
        std::vector<byte> pic = Solid(size, size, 255, 255, 255, 0);
        for (int i = 0; i < size * size; i++) {
            // The shift by 4 gives the row, as rows are 16 texels wide, and the cast wraps the sum
            // to a byte: texel 17 gets 629 + 11 = 640, stored as 128. Neighbours in both
            // directions differ, so a shifted or transposed level would show.
            pic[i * 4 + 3] = static_cast<byte>(i * 37 + (i >> 4) * 11);
        }
        pic[5 * 4] = c.red;
        vxImage image;
        R_CreateImage(&image, pic.data(), size, size, FILTER_DEFAULT, false, REPEAT_CLAMP, c.depth);
        // The image goes on recording the chosen format, RGBA8, in every case; only GL's own
        // answer on the next line tells whether the texels were narrowed to alpha.
        EXPECT_EQ(image.internalFormat, GL_RGBA8);
        EXPECT_EQ(Level(0, GL_TEXTURE_INTERNAL_FORMAT), c.stored);
        // Red, green and blue sample white only where the texels keep alpha alone.
        const GLint white = c.stored == GL_ALPHA8 ? GL_ONE : GL_RED;
        GLint swizzle[4] = {0, 0, 0, 0};
        auto getTexParameteriv =
            reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
        getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        EXPECT_EQ(swizzle[0], white);
        EXPECT_EQ(swizzle[1], white == GL_ONE ? GL_ONE : GL_GREEN);
        EXPECT_EQ(swizzle[2], white == GL_ONE ? GL_ONE : GL_BLUE);
        EXPECT_EQ(swizzle[3], GL_ALPHA);
        // The chain the RGBA8 upload makes: level 0 as given, each next one filtered from it.
        std::vector<byte> want = pic;
        std::vector<byte> got(want.size());
        // The alpha read returns one byte a texel, so a row of the 2 x 2 level is 2 bytes. Under
        // the default alignment of 4 its second row would start at byte 4, and got[t] would be
        // compared with the wrong texel.
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // Runs over widths 16, 8, 4, 2 and 1. At the start of each pass, want holds the RGBA
        // texels expected for that level.
        for (int level = 0, w = size; w >= 1; level++, w /= 2) {
            if (c.stored == GL_ALPHA8) {
                qgl.GetTexImage(GL_TEXTURE_2D, level, GL_ALPHA, GL_UNSIGNED_BYTE, got.data());
                for (int t = 0; t < w * w; t++) {
                    // Checks the reference chain itself: filtering white must give white,
                    // otherwise dropping the colour channels would lose something on the smaller
                    // levels.
                    ASSERT_EQ(want[t * 4], 255) << "level " << level << " texel " << t;
                    ASSERT_EQ(got[t], want[t * 4 + 3]) << "level " << level << " texel " << t;
                }
            }
            if (w > 1) {
                // R_MipMap returns a separate block that the caller must release with
                // R_StaticFree. Its texels are copied over the front of want, which stays at its
                // first size; the entries past the new level are leftovers and are not read. The 1
                // x 1 level is the last, hence the test on w.
                byte* next = R_MipMap(want.data(), w, w, false);
                std::copy(next, next + (w / 2) * (w / 2) * 4, want.begin());
                R_StaticFree(next);
            }
        }
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        R_DeleteImageTexture(&image);
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Cube faces are accepted at a side of 3, while a 2D picture of 3 x 4 is an error in the test
// further down. The chain is 3 then 1, as half of 3 rounds down.
TEST_F(ImageUploadTest, OddCubeFacesUploadEveryLevel) {
    std::vector<byte> face = Solid(3, 3, 50, 60, 70, 255);
    const byte* faces[6] = {face.data(), face.data(), face.data(), face.data(), face.data(), face.data()};
    vxImage image;
    R_CreateCubeImage(&image, faces, 3, FILTER_LINEAR, false, DEPTH_HIGH_QUALITY);
    ASSERT_TRUE(image.HasTexture());
    GLint width = 0;
    // Negative Z is the sixth and last of GL's cube faces, so finding level 1 there shows that the
    // upload got through to the last face.
    qgl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 1, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    byte texel[4] = {};
    qgl.GetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 50);
    EXPECT_EQ(texel[2], 70);
    // Counted at 32 bits a texel: 3 * 3 * 6 * 4 = 216 bytes, and a third more for the smaller
    // levels makes 288. It is an estimate, as the two levels hold 240 bytes at that depth.
    EXPECT_EQ(image.StorageSize(), 3 * 3 * 6 * 32 / 8 * 4 / 3);
    R_DeleteImageTexture(&image);
}

TEST_F(ImageUploadTest, ThreeDImagesUploadEveryLevel) {
    // 4 x 2 x 8: red by slice, green by column, blue by row. The depth outlasts the other sides.
    const int w = 4, h = 2, d = 8;
    std::vector<byte> pic;
    for (int z = 0; z < d; z++) {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                // The nesting puts x fastest, then y, then z, which is the order GL reads a 3D
                // picture in. With one channel for each axis, swapped axes show up as wrong values
                // in a known channel.
                pic.insert(pic.end(),
                           {static_cast<byte>(30 * z), static_cast<byte>(10 * x), static_cast<byte>(100 * y), 255});
            }
        }
    }
    vxImage image;
    R_Create3DImage(&image, pic.data(), w, h, d, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_DEFAULT);
    ASSERT_TRUE(image.HasTexture());
    EXPECT_EQ(image.type, TEXTURE_3D);
    EXPECT_EQ(image.internalFormat, GL_RGB8);
    // Each value is the mean over the block that the texel covers. On level 1 red is (0 + 30) / 2
    // = 15, green (0 + 10) / 2 = 5 and blue (0 + 100) / 2 = 50. On level 3 red averages all eight
    // slices, 0 to 210, giving 105. A side that has reached 1 stays there while the depth goes on
    // halving.
    const struct {
        int width, height, depth;
        byte firstTexel[3];
    } levels[] = {
        {4, 2, 8, {0, 0, 0}},
        {2, 1, 4, {15, 5, 50}},
        {1, 1, 2, {45, 15, 50}},
        {1, 1, 1, {105, 15, 50}},
    };
    std::vector<byte> readBack(pic.size());
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0; level < 4; level++) {
        GLint width = 0, height = 0, depth = 0;
        qgl.GetTexLevelParameteriv(GL_TEXTURE_3D, level, GL_TEXTURE_WIDTH, &width);
        qgl.GetTexLevelParameteriv(GL_TEXTURE_3D, level, GL_TEXTURE_HEIGHT, &height);
        qgl.GetTexLevelParameteriv(GL_TEXTURE_3D, level, GL_TEXTURE_DEPTH, &depth);
        EXPECT_EQ(width, levels[level].width) << "level " << level;
        EXPECT_EQ(height, levels[level].height) << "level " << level;
        EXPECT_EQ(depth, levels[level].depth) << "level " << level;
        qgl.GetTexImage(GL_TEXTURE_3D, level, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(readBack[c], levels[level].firstTexel[c]) << "level " << level << " channel " << c;
        }
    }
    GLint none = -1;
    // Level 4 lies past the end of the chain, so GL must report width 0; the starting -1 would
    // show that the query was rejected instead.
    qgl.GetTexLevelParameteriv(GL_TEXTURE_3D, 4, GL_TEXTURE_WIDTH, &none);
    EXPECT_EQ(none, 0);
    // Also counted at 32 bits a texel, although the format is RGB8: 64 texels make 256 bytes, and
    // 256 * 4 / 3 rounds down to 341.
    EXPECT_EQ(image.StorageSize(), 4 * 2 * 8 * 32 / 8 * 4 / 3);

    // Clamped: the smaller levels keep the first texel on their outer faces, here all of level 1.
    R_Create3DImage(&image, pic.data(), w, h, d, FILTER_NEAREST, false, REPEAT_CLAMP, DEPTH_DEFAULT);
    qgl.GetTexImage(GL_TEXTURE_3D, 1, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
    // Level 1 is 2 x 1 x 4, so index 2 * 3 + 1 is the last texel: slice 3, column 1. Plain
    // averaging would give red 195 and green 25 there; zeros show that the first texel replaced
    // them.
    EXPECT_EQ(readBack[(2 * 3 + 1) * 4 + 0], 0);
    EXPECT_EQ(readBack[(2 * 3 + 1) * 4 + 1], 0);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    GLint wrapR = 0;
    auto getTexParameteriv =
        reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
    getTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrapR);
    EXPECT_EQ(wrapR, GL_CLAMP_TO_EDGE);
    R_DeleteImageTexture(&image);

    try {
        // Only the depth of 6 breaks the rule, so this shows that the third side is checked as
        // well. The image was emptied just before, and the refused call must leave it without a
        // texture.
        R_Create3DImage(&image, pic.data(), 4, 2, 6, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_DEFAULT);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "R_Create3DImage: not a power of 2 image");
    }
    EXPECT_FALSE(image.HasTexture());
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(ImageUploadTest, DebuggingDumpsOfLevelZero) {
    // Must be declared before installFiles: locals are destroyed in reverse order, so the global
    // pointer is put back before the recording file system goes away.
    vxRecordingFileSystem files;
    vxScopedGlobal<vxFileSystem> installFiles(fileSystem, &files);
    cvarSystem->SetCVarString("image_writeTGA", "1");
    const byte pic[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    vxImage image;
    image.name = "textures/base/wall";
    R_CreateImage(&image, pic, 2, 2, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_DEFAULT);
    const vxBytes& tga = files.Written("dds/textures/base/wall.tga");
    // A TGA header is 18 bytes, followed here by 2 x 2 texels of 4 bytes. Bytes 12 and 14 are the
    // low bytes of the width and height.
    ASSERT_EQ(tga.size(), 18u + 16u);
    EXPECT_EQ(tga[12], 2);  // width
    EXPECT_EQ(tga[14], 2);  // height
    EXPECT_EQ(files.basePaths["dds/textures/base/wall.tga"], "fs_savepath");

    // Normal maps follow their own switch; generated images and programs too long for a file
    // name write nothing.
    files.files.clear();
    vxImage bump;
    bump.name = "textures/base/wall_local";
    R_CreateImage(&bump, pic, 2, 2, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_BUMP);
    vxImage generated;
    generated.name = "_generated";
    generated.generator = R_WhiteImage;
    R_CreateImage(&generated, pic, 2, 2, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_DEFAULT);
    vxImage longName;
    longName.name = std::string(300, 'x').c_str();
    testCommon.Reset();
    R_CreateImage(&longName, pic, 2, 2, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_DEFAULT);
    EXPECT_TRUE(files.files.empty());
    cvarSystem->SetCVarString("image_writeTGA", "0");

    cvarSystem->SetCVarString("image_writeNormalTGA", "1");
    R_CreateImage(&bump, pic, 2, 2, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_BUMP);
    // Written before the normal's x moves to alpha.
    const vxBytes& normal = files.Written("dds/textures/base/wall_local.tga");
    ASSERT_EQ(normal.size(), 18u + 16u);
    cvarSystem->SetCVarString("image_writeNormalTGA", "0");

    // The paletted form of a normal map level: one index a texel, rows without padding.
    cvarSystem->SetCVarString("image_writeNormalTGAPalletized", "1");
    // Two texels of 128, 128, 128, the midpoint in each axis, which must come out as palette index
    // 255.
    const byte zero[8] = {128, 128, 128, 255, 128, 128, 128, 255};
    bump.UploadPalettedNormalMap(2, 1, zero, 0);
    bump.UploadPalettedNormalMap(2, 1, zero, 1);  // only level 0 is written
    cvarSystem->SetCVarString("image_writeNormalTGAPalletized", "0");
    const vxBytes& paletted = files.Written("dds/textures/base/wall_local_pal.tga");
    // The header of 18, a palette of 256 entries at 3 bytes, and one index for each of the two
    // texels. Rows padded to 4 bytes would make the file 2 bytes longer.
    ASSERT_EQ(paletted.size(), 18u + 768u + 2u);
    EXPECT_EQ(paletted[paletted.size() - 1], 255);
    EXPECT_EQ(paletted[paletted.size() - 2], 255);
    R_DeleteImageTexture(&image);
    R_DeleteImageTexture(&bump);
    R_DeleteImageTexture(&generated);
    R_DeleteImageTexture(&longName);
}

TEST_F(ImageUploadTest, RepeatedBindIssuesOneGLBind) {
    std::vector<byte> pic = Solid(4, 4, 1, 2, 3, 255);
    vxImage a, b;
    R_CreateImage(&a, pic.data(), 4, 4, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
    R_CreateImage(&b, pic.data(), 4, 4, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
    // The swap comes after both uploads and is undone before the textures are deleted, so only the
    // Bind calls are counted. The checks in between are EXPECT, not ASSERT, because an early
    // return would leave the counting function in the table for later tests.
    realBindTexture = qgl.BindTexture;
    qgl.BindTexture = CountingBindTexture;
    bindCalls = 0;
    // Creating b left b's texture bound, so this first bind has to reach GL; the second finds a
    // already bound and must be answered from the cache.
    EXPECT_TRUE(a.Bind());
    EXPECT_TRUE(a.Bind());
    EXPECT_EQ(bindCalls, 1);
    EXPECT_TRUE(b.Bind());
    EXPECT_TRUE(a.Bind());
    // Going to b and back to a costs two more GL binds, 1 + 2 = 3, so the cache remembers just the
    // latest texture, not each one seen.
    EXPECT_EQ(bindCalls, 3);
    // A purge, even of an image without a texture, makes the next bind go to GL.
    vxImage empty;
    empty.Purge(false);
    EXPECT_TRUE(a.Bind());
    EXPECT_EQ(bindCalls, 4);
    qgl.BindTexture = realBindTexture;
    R_DeleteImageTexture(&a);
    R_DeleteImageTexture(&b);
}

// The height of 4 is a valid power of two, so the width of 3 alone has to be enough for the
// refusal. The error must be the non-fatal kind and must leave no texture behind.
TEST_F(ImageUploadTest, NotAPowerOfTwoIsAnError) {
    std::vector<byte> pic = Solid(3, 4, 0, 0, 0, 255);
    vxImage image;
    try {
        R_CreateImage(&image, pic.data(), 3, 4, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_DEFAULT);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "R_CreateImage: not a power of 2 image");
        EXPECT_FALSE(e.fatal);
    }
    EXPECT_FALSE(image.HasTexture());
}

TEST_F(ImageUploadTest, ReduceUploadSizeFloorsAtOne) {
    vxImage image;
    image.depth = DEPTH_HIGH_QUALITY;
    const int savedMax = glConfig.maxTextureSize;
    // A fixed limit makes the results independent of the driver's real one.
    glConfig.maxTextureSize = 2048;
    struct Case {
        int width, height, wantWidth, wantHeight;
    } cases[] = {{4096, 16, 2048, 8}, {4096, 1, 2048, 1}, {1, 8192, 1, 2048}, {0, 0, 1, 1}};
    // Both sides halve together until each fits: 4096 x 16 becomes 2048 x 8, and 1 x 8192 takes
    // two steps to reach 2048. A side of 1 stays at 1, and even 0 x 0 comes back as 1 x 1. The
    // arguments are changed in place, hence the copies.
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        image.ReduceUploadSize(w, h);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
    }
    glConfig.maxTextureSize = savedMax;
}

// Uses no fixture, so it sets the glConfig flags and cvars that it depends on and puts them back
// itself at the end.
TEST(ImageFormatTest, ChoiceByAlphaAndCompression) {
    const bool savedCompression = glConfig.textureCompressionAvailable;
    glConfig.textureCompressionAvailable = true;
    cvarSystem->SetCVarString("image_useCompression", "1");
    cvarSystem->SetCVarString("image_useAllFormats", "1");
    const byte zeroAlpha[4] = {10, 20, 30, 0};
    const byte halfAlpha[8] = {10, 20, 30, 0, 10, 20, 30, 255};
    const byte greyHalf[8] = {7, 7, 7, 7, 255, 255, 255, 255};
    // Alpha that is 0 in every texel counts as no alpha, hence DXT1. Alpha holding both 0 and 255
    // needs storing, hence DXT3.
    EXPECT_EQ(R_ChooseInternalFormat(zeroAlpha, 1, 1, DEPTH_DEFAULT), GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    EXPECT_EQ(R_ChooseInternalFormat(halfAlpha, 2, 1, DEPTH_DIFFUSE), GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
    // In greyHalf the alpha equals the grey value in both texels, so one intensity channel can
    // hold all four. High quality keeps to that form even with compression available.
    EXPECT_EQ(R_ChooseInternalFormat(greyHalf, 2, 1, DEPTH_HIGH_QUALITY), GL_INTENSITY8);
    EXPECT_EQ(R_ChooseInternalFormat(zeroAlpha, 1, 1, DEPTH_SPECULAR), GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    cvarSystem->SetCVarString("image_useNormalCompression", "1");
    const bool savedPalette = glConfig.sharedTexturePaletteAvailable;
    // The shared palette is turned off so that the bump map reaches the DXT5 choice.
    glConfig.sharedTexturePaletteAvailable = false;
    EXPECT_EQ(R_ChooseInternalFormat(zeroAlpha, 1, 1, DEPTH_BUMP), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    // From here on compression is unavailable, so the same inputs fall back to uncompressed
    // formats: RGBA8 for bump maps and 16-bit RGBA4 for colour with alpha.
    glConfig.textureCompressionAvailable = false;
    EXPECT_EQ(R_ChooseInternalFormat(zeroAlpha, 1, 1, DEPTH_BUMP), GL_RGBA8);
    EXPECT_EQ(R_ChooseInternalFormat(halfAlpha, 2, 1, DEPTH_DIFFUSE), GL_RGBA4);
    // Grey texels with their own alpha, and the texel that decides found in a later row.
    const byte greyAlpha[8] = {9, 9, 9, 0, 9, 9, 9, 255};
    // Only the last texel, 5, 6, 5, is not grey, so a scan that stopped after the first row would
    // choose a grey format. In lateGrey the last texel is still grey, which leaves luminance with
    // alpha.
    const byte lateColour[16] = {5, 5, 5, 255, 5, 5, 5, 255, 5, 5, 5, 0, 5, 6, 5, 255};
    const byte lateGrey[16] = {5, 5, 5, 255, 5, 5, 5, 255, 5, 5, 5, 0, 6, 6, 6, 255};
    EXPECT_EQ(R_ChooseInternalFormat(greyAlpha, 2, 1, DEPTH_DEFAULT), GL_LUMINANCE8_ALPHA8);
    EXPECT_EQ(R_ChooseInternalFormat(greyHalf, 2, 1, DEPTH_DEFAULT), GL_INTENSITY8);
    EXPECT_EQ(R_ChooseInternalFormat(lateColour, 2, 2, DEPTH_DEFAULT), GL_RGBA4);
    EXPECT_EQ(R_ChooseInternalFormat(lateGrey, 2, 2, DEPTH_DEFAULT), GL_LUMINANCE8_ALPHA8);
    const byte* faces[2] = {greyHalf, halfAlpha};
    // All faces share one format: the first alone would get GL_INTENSITY8, but the coloured second
    // face forces GL_RGBA4 for both.
    EXPECT_EQ(R_ChooseInternalFormatForFaces(faces, 2, 2, 1, DEPTH_DEFAULT), GL_RGBA4);
    glConfig.sharedTexturePaletteAvailable = savedPalette;
    glConfig.textureCompressionAvailable = savedCompression;
    cvarSystem->SetCVarString("image_useCompression", "1");
    cvarSystem->SetCVarString("image_useAllFormats", "1");
    cvarSystem->SetCVarString("image_useNormalCompression", "2");
    EXPECT_EQ(R_BitsForInternalFormat(GL_RGB5), 16);
    // An unknown format raises an error instead of returning a default size.
    EXPECT_ANY_THROW(R_BitsForInternalFormat(12345));
}

}  // namespace
