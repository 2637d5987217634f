// The image fixtures under tests/data/images/ (made by make_images.py there): the good files
// decode to their pictures, every broken file is refused with a warning (or read whole), and
// every prefix of every good file is either refused or read whole, never read past its end.
#include "tests/renderer/images/ImageTestSupport.h"

namespace {

// The script's pattern(x, y).
vxTexel ScriptPattern(int x, int y) {
    // The channels climb or fall at different rates in x and y, so a swapped channel, a flipped
    // row order or exchanged axes changes the result. Texel (2, 1) is 68, 52, 183, 244. At the
    // sizes used here no channel leaves 0 to 255, so the casts do not wrap.
    return {static_cast<uint8_t>(10 + x * 29), static_cast<uint8_t>(15 + y * 37),
            static_cast<uint8_t>(200 - 7 * x - 3 * y), static_cast<uint8_t>(255 - x * 3 - y * 5)};
}

// Gives a nine-texel row one run of three red texels and six that alternate between two colours,
// so run-length data has both repeats and changes to carry. The run moves with the row: x 0 to 2
// in row 0, 6 to 8 in row 1, 3 to 5 in row 2.
vxTexel ScriptStripes(int x, int y) { return (x / 3 + y) % 3 == 0 ? vxTexel{255, 0, 0, 255} : ScriptPattern(x % 2, y); }

// The truncation test walks this list, while the picture test has its own table. A new good file
// has to be entered in both to get both checks.
const char* const goodFixtures[] = {"plain24.tga", "gray8.tga",   "rle32_top.tga", "rle24.tga",
                                    "pal8.bmp",    "rgb24.bmp",   "topdown32.bmp", "runs.pcx",
                                    "rgba.png",    "palette.png", "grey.jpg"};

class ImageFixturesTest : public ImageTest {
protected:
    // Loads a fixture under a name with its extension, from the given bytes.
    void LoadBytes(const char* fixture, const vxBytes& data) {
        // strrchr keeps the dot, so "plain24.tga" is loaded as "f.tga", which is the name the
        // expected warnings contain. The fixture name must have a dot, since strrchr returns null
        // without one.
        const std::string name = std::string("f") + strrchr(fixture, '.');
        files.Add(name, data);
        Load(name.c_str());
    }
};

TEST_F(ImageFixturesTest, GoodFilesDecodeToTheirPictures) {
    struct goodCase_t {
        const char* fixture;
        int width, height;
        vxTexel (*expected)(int x, int y);
    } cases[] = {
        {"plain24.tga", 7, 5,
         [](int x, int y) {
             // A 24-bit file carries no alpha, so the pattern's own value (255 - 3x - 5y) is
             // replaced by opaque.
             vxTexel t = ScriptPattern(x, y);
             t.a = 255;
             return t;
         }},
        {"gray8.tga", 6, 4,
         [](int x, int) {
             // The row is fixed at 0, so the picture varies along x only: 10 at the left edge, 155
             // at x = 5, with the one stored value repeated in red, green and blue.
             uint8_t r = ScriptPattern(x, 0).r;
             return vxTexel{r, r, r, 255};
         }},
        {"rle32_top.tga", 9, 6, ScriptStripes},
        {"rle24.tga", 9, 6,
         [](int x, int y) {
             vxTexel t = ScriptStripes(x, y);
             t.a = 255;
             return t;
         }},
        {"pal8.bmp", 5, 3,
         [](int x, int y) {
             // Here i is the palette index and the colour is derived from it. Texel (4, 2) has
             // index 66 and becomes 33, 189, 66.
             const int i = x * 16 + y;
             return vxTexel{static_cast<uint8_t>(i / 2), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 255};
         }},
        {"rgb24.bmp", 5, 3,
         [](int x, int y) {
             vxTexel t = ScriptPattern(x, y);
             t.a = 255;
             return t;
         }},
        {"topdown32.bmp", 4, 3, ScriptPattern},
        {"runs.pcx", 10, 4,
         [](int x, int y) {
             // Dividing x by 3 makes runs of three equal indices, with a single texel left over at
             // x = 9. Each row starts five higher, so rows share no index; the last texel of the
             // picture has index 18 and becomes 18, 237, 71.
             const int i = (x / 3 + y * 5) & 255;
             return vxTexel{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55),
                            255};
         }},
        {"rgba.png", 6, 4, ScriptPattern},
        {"palette.png", 4, 2,
         [](int x, int y) {
             static const int index[2][4] = {{0, 1, 2, 1}, {2, 1, 0, 0}};
             // Index 0 is the one half-transparent entry, which checks that alpha is looked up per
             // palette entry. Index 2 gives 70, 80, 90, 255.
             const int i = index[y][x];
             return vxTexel{static_cast<uint8_t>(10 + 30 * i), static_cast<uint8_t>(20 + 30 * i),
                            static_cast<uint8_t>(30 + 30 * i), static_cast<uint8_t>(i == 0 ? 128 : 255)};
         }},
    };
    for (const goodCase_t& c : cases) {
        LoadBytes(c.fixture, ReadDataFile(std::string("images/") + c.fixture));
        // These checks must stop the test: the loop below indexes the picture by the expected
        // size, which is valid only for a picture of that size.
        ASSERT_NE(pic, nullptr) << c.fixture;
        ASSERT_EQ(width, c.width) << c.fixture;
        ASSERT_EQ(height, c.height) << c.fixture;
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                ASSERT_EQ(TexelAt(pic, width, x, y), c.expected(x, y)) << c.fixture << " at " << x << "," << y;
            }
        }
    }
    // The JPG is lossy: a gradient of 40 + 8x + 4y within a few levels.
    LoadBytes("grey.jpg", ReadDataFile("images/grey.jpg"));
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(width, 16);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const vxTexel t = TexelAt(pic, 16, x, y);
            // The brightest expected value is 40 + 120 + 60 = 220, so the gradient stays in range
            // and the tolerance covers compression loss alone.
            EXPECT_NEAR(t.r, 40 + 8 * x + 4 * y, 6) << x << "," << y;
            EXPECT_EQ(t.r, t.g);
            EXPECT_EQ(t.a, 255);
        }
    }
}

TEST_F(ImageFixturesTest, DemoGameTexturesLoad) {
    files.Add("textures/demo/floor.tga", ReadDataFile("../../base/textures/demo/floor.tga"));
    files.Add("textures/demo/wall.png", ReadDataFile("../../base/textures/demo/wall.png"));
    const char* names[] = {"textures/demo/floor", "textures/demo/wall"};
    for (const char* name : names) {
        // The names carry no extension, so the load has to find a .tga for one and a .png for the
        // other, and line up no warning while doing so.
        Load(name, true);
        ASSERT_NE(pic, nullptr) << name;
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 64);
        EXPECT_EQ(TexelAt(pic, 64, 10, 10).a, 255);
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(ImageFixturesTest, BrokenFilesAreRefusedWithAWarning) {
    struct brokenCase_t {
        const char* fixture;
        const char* warning;  // the start of the first warning
    } cases[] = {
        {"rle_overrun.tga", "LoadTGA( f.tga ): incomplete file"},
        {"huge.tga", "LoadTGA( f.tga ): incomplete file"},
        {"short_header.tga", "LoadTGA( f.tga ): incomplete file"},
        {"negative_width.bmp", "LoadBMP: bad image size -5 x 3 (f.bmp)"},
        {"short_rows.bmp", "LoadBMP: incomplete file (f.bmp)"},
        {"huge.bmp", "LoadBMP: bad image size 100000 x 100000 (f.bmp)"},
        {"short.pcx", "PCX file f.pcx was malformed"},
        {"truncated.png", "LoadPNG( f.png ): "},
        {"bad_crc.png", "LoadPNG( f.png ): "},
        {"huge.png", "Image width exceeds user limit in IHDR"},
        {"truncated.jpg", "stb_image was unable to load JPG f.jpg : "},
        {"garbage.jpg", "stb_image was unable to load JPG f.jpg : "},
        {"huffman_overflow.jpg", "stb_image was unable to load JPG f.jpg : bad Huffman table"},
    };
    for (const brokenCase_t& c : cases) {
        // Clears the messages of the previous fixture, so that warnings[0] below belongs to this
        // one.
        testCommon.Reset();
        LoadBytes(c.fixture, ReadDataFile(std::string("images/broken/") + c.fixture));
        EXPECT_EQ(pic, nullptr) << c.fixture;
        ASSERT_FALSE(testCommon.warnings.empty()) << c.fixture;
        // rfind from position 0 can match only at the start, so this is a prefix test. The text
        // after the prefix, such as a decoder's own reason, is left open.
        EXPECT_EQ(testCommon.warnings[0].rfind(c.warning, 0), 0u) << c.fixture << ": " << testCommon.warnings[0];
        EXPECT_TRUE(testCommon.errors.empty()) << c.fixture;
    }
    // A run past the end of the last row is cut at the row's end: the picture is whole.
    LoadBytes("run_overflow.pcx", ReadDataFile("images/broken/run_overflow.pcx"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    // Index 7 through the same palette formula as runs.pcx: 7, 248 and 82.
    EXPECT_EQ(TexelAt(pic, 2, 1, 0), (vxTexel{7, 248, 7 ^ 0x55, 255}));
    Free();
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
}

TEST_F(ImageFixturesTest, EveryTruncationIsRefusedOrReadWhole) {
    for (const char* fixture : goodFixtures) {
        const vxBytes whole = ReadDataFile(std::string("images/") + fixture);
        ASSERT_FALSE(whole.empty()) << fixture;
        int loaded = 0;
        // The bound is inclusive: the first pass loads an empty file and the last the complete
        // one. That last pass is why at least one load must succeed below.
        for (size_t length = 0; length <= whole.size(); length++) {
            testCommon.Reset();
            LoadBytes(fixture, vxBytes(whole.begin(), whole.begin() + static_cast<long>(length)));
            if (!pic) {
                // A refusal has to be reported at every length, including zero.
                EXPECT_FALSE(testCommon.warnings.empty()) << fixture << " cut to " << length;
                continue;
            }
            loaded++;
            ASSERT_GT(width, 0);
            ASSERT_GT(height, 0);
            // Touch the last texel: ASan reports a block smaller than its size.
            EXPECT_LE(TexelAt(pic, width, width - 1, height - 1).a, 255);
        }
        EXPECT_GE(loaded, 1) << fixture;
        // The last picture is still held here, so it must be freed before the count can show that
        // refused and replaced loads kept no memory.
        Free();
        EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart) << fixture;
    }
}

}  // namespace
