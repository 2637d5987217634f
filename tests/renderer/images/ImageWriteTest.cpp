// The image writers: the stored bytes of both TGA layouts, and PNG files read back through the
// engine's own reader, including a picture that does not compress and libpng's refusals.
#include "tests/renderer/images/ImageTestSupport.h"

#include <random>

#include "renderer/images/ImageWrite.h"

namespace {

// Keeps what is written where the readers find it, with the base path asked for.
class vxWritableFileSystem : public vxMemoryFileSystem {
public:
    // Keyed by file name, so writing a name again replaces the base path noted for it.
    std::map<std::string, std::string> basePaths;
    // Reports the full size as written, so the writers see success. basePath must not be null, as
    // it is turned into a std::string.
    int WriteFile(const char* name, const void* buffer, int size, const char* basePath) override {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        Add(name, vxBytes(bytes, bytes + size));
        basePaths[name] = basePath;
        return size;
    }
};

class ImageWriteTest : public ImageTest {
protected:
    // Looks the name up with find, so asking for a file that was not written adds no entry and
    // later checks for an empty list still hold. Such a name gives a shared empty block, static so
    // that the reference outlives the call.
    const vxBytes& Written(const char* name) {
        static const vxBytes none;
        auto it = writable.files.find(name);
        return it == writable.files.end() ? none : it->second.data;
    }
    vxWritableFileSystem writable;
    // Has to stay below writable: members are destroyed in reverse order, so the global file
    // system is put back before this one goes away.
    vxScopedGlobal<vxFileSystem> installWritable{fileSystem, &writable};
};

TEST_F(ImageWriteTest, TGABytes) {
    const byte pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
    for (bool flip : {false, true}) {
        R_WriteTGA("shot.tga", pixels, 2, 1, flip);
        // Type 2 is uncompressed true colour, here 2 x 1 at 32 bits. Texels are stored as blue,
        // green, red, alpha, so red 255, 0, 0, 255 becomes 0, 0, 255, 255. The flag changes only
        // the top-row bit, 0x20, and not the texel data.
        const vxBytes expected = {0, 0, 2,   0,   0,   0, 0, 0,  0,
                                  0, 0, 0,   2,   0,   1, 0, 32, static_cast<uint8_t>(flip ? 0 : 0x20),
                                  0, 0, 255, 255, 255, 0, 0, 128};
        EXPECT_EQ(Written("shot.tga"), expected) << "flip " << flip;
        EXPECT_EQ(writable.basePaths["shot.tga"], "fs_savepath");
    }
    // Rows keep their memory order and the reader agrees on the top-row bit.
    byte tall[2 * 3 * 4];
    for (int i = 0; i < 6; i++) {
        const vxTexel t = PatternTexel(i % 2, i / 2);
        memcpy(tall + i * 4, &t, 4);
    }
    R_WriteTGA("tall.tga", tall, 2, 3);
    Load("tall.tga");
    ASSERT_NE(pic, nullptr);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(TexelAt(pic, 2, i % 2, i / 2), PatternTexel(i % 2, i / 2)) << i;
    }
}

TEST_F(ImageWriteTest, IndexedTGABytes) {
    byte palette[256 * 3];
    // The three channels follow different rules, so a swapped pair shows up: entry 1 is 1, 254,
    // 84.
    for (int i = 0; i < 256; i++) {
        palette[i * 3 + 0] = static_cast<byte>(i);
        palette[i * 3 + 1] = static_cast<byte>(255 - i);
        palette[i * 3 + 2] = static_cast<byte>(i ^ 0x55);
    }
    byte indices[16];
    for (int i = 0; i < 16; i++) {
        indices[i] = static_cast<byte>(i * 17);
    }
    for (bool flip : {false, true}) {
        R_WriteIndexedTGA("normals.tga", indices, palette, 4, 4, flip);
        const vxBytes& file = Written("normals.tga");
        // The header of 18, a palette of 768 and 16 indices make 802, so the indices begin at byte
        // 786.
        ASSERT_EQ(file.size(), 802u);
        // The size of the palette is a 16-bit field with its low byte first, so 256 entries appear
        // as 0, 1.
        const vxBytes header = {0, 1, 1, 0, 0, 0, 1, 24, 0,
                                0, 0, 0, 4, 0, 4, 0, 8,  static_cast<uint8_t>(flip ? 0 : 0x20)};
        EXPECT_EQ(vxBytes(file.begin(), file.begin() + 18), header);
        for (int i = 0; i < 256; i++) {
            ASSERT_EQ(file[18 + i * 3 + 0], i ^ 0x55) << i;  // blue, green, red
            ASSERT_EQ(file[18 + i * 3 + 1], 255 - i) << i;
            ASSERT_EQ(file[18 + i * 3 + 2], i) << i;
        }
        EXPECT_EQ(vxBytes(file.begin() + 786, file.end()), vxBytes(indices, indices + 16));
    }
}

TEST_F(ImageWriteTest, TGARefusesSizesItsHeaderCannotHold) {
    const byte pixel[4] = {1, 2, 3, 4};
    // The header keeps each side in 16 bits, so 0x10000 is the first width that does not fit. Only
    // one pixel is supplied, so the refusal has to come before any pixels are read.
    R_WriteTGA("wide.tga", pixel, 0x10000, 1);
    R_WriteTGA("none.tga", pixel, 0, 1);
    EXPECT_TRUE(writable.files.empty());
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "R_WriteTGA( wide.tga ): bad size 65536 x 1");
}

TEST_F(ImageWriteTest, PNGReadsBackWithTheRowOrderOfTheFlag) {
    // Noise does not compress: the stream comes out larger than the pixels.
    std::mt19937 random(7);
    // Odd sides make rows of 111 bytes at 3 bytes a pixel, so a writer that padded its rows to 4
    // would shift the picture.
    const int w = 37, h = 29;
    for (int bytesPerPixel : {3, 4}) {
        std::vector<byte> pixels(static_cast<size_t>(w) * h * bytesPerPixel);
        for (byte& b : pixels) {
            b = static_cast<byte>(random());
        }
        for (bool flip : {false, true}) {
            R_WritePNG("noise.png", pixels.data(), bytesPerPixel, w, h, flip, "fs_basepath");
            EXPECT_EQ(writable.basePaths["noise.png"], "fs_basepath");
            EXPECT_GT(Written("noise.png").size(), pixels.size());
            Load("noise.png");
            ASSERT_NE(pic, nullptr);
            ASSERT_EQ(width, w);
            ASSERT_EQ(height, h);
            for (int y = 0; y < h; y++) {
                // With flip the first row in memory is the top of the picture; without it the last
                // one is, so y = 0 is compared with row 28.
                const int memoryRow = flip ? y : h - 1 - y;
                for (int x = 0; x < w; x++) {
                    const byte* want = &pixels[(static_cast<size_t>(memoryRow) * w + x) * bytesPerPixel];
                    const vxTexel expected = {want[0], want[1], want[2], bytesPerPixel == 4 ? want[3] : byte(255)};
                    ASSERT_EQ(TexelAt(pic, w, x, y), expected)
                        << bytesPerPixel << " flip " << flip << " " << x << "," << y;
                }
            }
        }
    }
    EXPECT_TRUE(testCommon.warnings.empty());
    // The picture from the last Load is still held, so it is released before the allocation count
    // is compared with the one at the start.
    Free();
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
}

TEST_F(ImageWriteTest, PNGErrorsWarnAndWriteNothing) {
    const byte pixel[4] = {1, 2, 3, 4};
    R_WritePNG("zero.png", pixel, 4, 0, 1);
    EXPECT_TRUE(writable.files.empty());
    ASSERT_FALSE(testCommon.warnings.empty());
    // libpng first warns about the width and then gives up with an error, which the writer passes
    // on as a warning of its own; hence the checks on the first and last entries.
    EXPECT_EQ(testCommon.warnings.front(), "Image width is zero in IHDR");
    EXPECT_EQ(testCommon.warnings.back(), "R_WritePNG( zero.png ): Invalid IHDR data");
    EXPECT_TRUE(testCommon.errors.empty());

    // An unsupported pixel size is raised as an error that throws, unlike libpng's refusals above,
    // which end in warnings.
    EXPECT_ANY_THROW(R_WritePNG("two.png", pixel, 2, 1, 1));
    ASSERT_FALSE(testCommon.errors.empty());
    EXPECT_EQ(testCommon.errors.back(), "R_WritePNG( two.png ): bytesPerPixel = 2 not supported");
    EXPECT_TRUE(writable.files.empty());
}

}  // namespace
