// The image file entry point (reader by extension, the TGA fallback chain, power-of-two
// rounding), the TGA, BMP and PCX layouts, their refusals of bad files, and cube faces.
#include "tests/renderer/images/ImageTestSupport.h"

#include <cstdint>

#include "core/lib/Heap.h"
#include "framework/System.h"
#include "renderer/images/ImageFilesLocal.h"

namespace {

// Every texel of a width by height block against PatternTexel (the writers' picture).
void ExpectPattern(const byte* pic, int width, int height, bool withAlpha = true) {
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            vxTexel expected = PatternTexel(x, y);
            if (!withAlpha) {
                expected.a = 255;
            }
            ASSERT_EQ(TexelAt(pic, width, x, y), expected) << "at " << x << "," << y;
        }
    }
}

class ImageFilesTest : public ImageTest {};

TEST_F(ImageFilesTest, ReaderChainByExtension) {
    struct chainCase_t {
        const char* request;
        std::vector<std::string> present;
        std::string used;  // "" for nothing loaded
    } cases[] = {
        {"Textures/Wall", {"textures/wall.tga"}, "textures/wall.tga"},
        {"Textures/Wall", {"textures/wall.jpg"}, "textures/wall.jpg"},
        {"textures/wall.tga", {"textures/wall.png"}, "textures/wall.png"},
        {"textures/wall", {"textures/wall.tga", "textures/wall.jpg"}, "textures/wall.tga"},
        {"textures/wall.jpg", {"textures/wall.png", "textures/wall.tga"}, ""},
        {"textures/wall.pcx", {"textures/wall.tga"}, ""},
        {"textures/wall.bmp", {"textures/wall.png"}, ""},
        {"textures/wall.png", {"textures/wall.jpg"}, ""},
        {"textures/wall.gif", {"textures/wall.gif", "textures/wall.tga"}, ""},
        {"a", {"a.tga"}, "a.tga"},
        {".tga", {".tga"}, ""},  // shorter than five characters
    };
    // Each kind is told apart by its time stamp; a JPG that stb_image cannot read still counts
    // as found for the time-stamp query.
    for (const chainCase_t& c : cases) {
        files.files.clear();
        int stamp = 1;
        std::map<std::string, int> stamps;
        for (const std::string& name : c.present) {
            files.Add(name, PlainTGA(2, 2, 24, false), ++stamp);
            stamps[name] = stamp;
        }
        int found = 0;
        R_LoadImageFile(c.request, nullptr, nullptr, nullptr, &found, false);
        EXPECT_EQ(found, c.used.empty() ? -1 : stamps[c.used]) << c.request;
    }
}

TEST_F(ImageFilesTest, MissingFileGivesNothing) {
    width = height = 7;
    Load("textures/none");
    EXPECT_EQ(pic, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(timestamp, -1);
    EXPECT_EQ(files.reads, (std::vector<std::string>{"textures/none.tga", "textures/none.jpg", "textures/none.png",
                                                     "generated/images/textures/none#__0400.bimage"}));
}

TEST_F(ImageFilesTest, PowerOfTwoRounding) {
    struct roundCase_t {
        int width, height;
        bool roundDown, neverRoundDown;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {100, 60, false, false, 128, 64},
        {100, 60, true, false, 64, 32},
        {100, 60, true, true, 128, 64},
        {64, 64, true, false, 64, 64},
        {64, 33, true, false, 64, 32},
        {1, 3, false, false, 1, 4},
        // The resampler stops at 4096: the reported size is what it made.
        {4097, 1, true, true, 4096, 1},
    };
    for (const roundCase_t& c : cases) {
        files.Add("r.tga", PlainTGA(c.width, c.height, 32, true));
        image_roundDown.SetBool(c.roundDown);
        Load("r.tga", true, c.neverRoundDown);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
        // The last texel of the block is readable (ASan checks the block's size).
        EXPECT_GE(TexelAt(pic, width, width - 1, height - 1).a, 0);
    }
    // Sizes that are already powers of two keep their texels.
    files.Add("p.tga", PlainTGA(4, 2, 32, true));
    Load("p.tga", true);
    ExpectPattern(pic, 4, 2);
}

TEST_F(ImageFilesTest, TGAOrientationAndChannels) {
    struct tgaCase_t {
        int pixelSize;
        bool topFirst;
    } cases[] = {{24, false}, {24, true}, {32, false}, {32, true}, {8, false}, {8, true}};
    for (const tgaCase_t& c : cases) {
        files.Add("t.tga", PlainTGA(3, 2, c.pixelSize, c.topFirst));
        Load("t.tga");
        ASSERT_NE(pic, nullptr) << c.pixelSize;
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                vxTexel expected = PatternTexel(x, y);
                if (c.pixelSize == 8) {
                    expected = {expected.r, expected.r, expected.r, 255};
                } else if (c.pixelSize == 24) {
                    expected.a = 255;
                }
                EXPECT_EQ(TexelAt(pic, 3, x, y), expected) << c.pixelSize << (c.topFirst ? " top" : " bottom");
            }
        }
    }
}

// A decode as large as a font page is made on pages of the platform's own, read like any
// other, and R_StaticFree gives them back; a small one stays on the heap.
TEST_F(ImageFilesTest, LargeDecodesAreOnPagesThatFreeingGivesBack) {
    static int livePages;
    livePages = 0;
    Mem_SetPageFunctions(
        [](size_t bytes) {
            livePages++;
            return Sys_AllocPages(bytes);
        },
        [](void* block, size_t bytes) {
            livePages--;
            Sys_FreePages(block, bytes);
        });
    const struct {
        int width;
        int height;
        bool pages;
    } cases[] = {{1024, 512, true}, {64, 32, false}};
    for (const auto& c : cases) {
        files.Add("big.tga", PlainTGA(c.width, c.height, 32, false));
        Load("big.tga");
        ASSERT_NE(pic, nullptr);
        ASSERT_EQ(width, c.width);
        EXPECT_EQ(livePages, c.pages ? 1 : 0) << c.width;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pic) % 4096 == 0, c.pages) << c.width;
        ExpectPattern(pic, width, height);
        Free();
        EXPECT_EQ(livePages, 0) << c.width;
        EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
    }
    Mem_SetPageFunctions(nullptr, nullptr);
}

TEST_F(ImageFilesTest, TGARunLengthPacketsCarryAcrossRows) {
    // 3 by 2, stored bottom row first: a run of 4 red texels fills the bottom row and the first
    // texel of the top row; a raw packet of 2 finishes the top row.
    vxBytes b = TGAHeader(10, 3, 2, 24, 0);
    b.insert(b.end(), {0x83, 0, 0, 255});
    b.insert(b.end(), {0x01, 1, 2, 3, 4, 5, 6});
    files.Add("rle.tga", b);
    Load("rle.tga");
    ASSERT_NE(pic, nullptr);
    const vxTexel red = {255, 0, 0, 255};
    EXPECT_EQ(TexelAt(pic, 3, 0, 1), red);
    EXPECT_EQ(TexelAt(pic, 3, 1, 1), red);
    EXPECT_EQ(TexelAt(pic, 3, 2, 1), red);
    EXPECT_EQ(TexelAt(pic, 3, 0, 0), red);
    EXPECT_EQ(TexelAt(pic, 3, 1, 0), (vxTexel{3, 2, 1, 255}));
    EXPECT_EQ(TexelAt(pic, 3, 2, 0), (vxTexel{6, 5, 4, 255}));
}

TEST_F(ImageFilesTest, TGARunLengthEndsWhenTheTopRowIsFull) {
    // A 32-bit run of 128 texels for a 2 by 2 picture stops after four, with bit 5 set.
    vxBytes b = TGAHeader(10, 2, 2, 32, 0x20);
    b.insert(b.end(), {0xFF, 10, 20, 30, 40});
    files.Add("long.tga", b);
    Load("long.tga");
    ASSERT_NE(pic, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(TexelAt(pic, 2, i % 2, i / 2), (vxTexel{30, 20, 10, 40}));
    }
}

struct badFileCase_t {
    const char* name;
    vxBytes data;
    const char* warning;
};

void ExpectRefused(vxMemoryFileSystem& files, const badFileCase_t& c) {
    files.Add(c.name, c.data);
    testCommon.Reset();
    byte* pic = nullptr;
    int width = 0;
    int height = 0;
    R_LoadImageFile(c.name, &pic, &width, &height, nullptr, false);
    EXPECT_EQ(pic, nullptr) << c.warning;
    R_StaticFree(pic);
    ASSERT_FALSE(testCommon.warnings.empty()) << c.warning;
    EXPECT_EQ(testCommon.warnings[0], c.warning);
    EXPECT_TRUE(testCommon.errors.empty());
}

TEST_F(ImageFilesTest, BadTGAWarnsAndGivesNothing) {
    vxBytes truncatedRuns = TGAHeader(10, 2, 2, 24, 0);
    truncatedRuns.insert(truncatedRuns.end(), {0x81, 1, 2, 3, 0x01, 4, 5});
    vxBytes hugeRuns = TGAHeader(10, 8192, 8192, 24, 0);
    hugeRuns.insert(hugeRuns.end(), {0xFF, 1, 2, 3});
    vxBytes tooLarge = TGAHeader(2, 8193, 1, 24, 0);
    tooLarge.resize(tooLarge.size() + 8193 * 3, 7);
    vxBytes incomplete = PlainTGA(4, 4, 24, false);
    incomplete.pop_back();
    const badFileCase_t cases[] = {
        {"a.tga", TGAHeader(1, 2, 2, 8, 0, 1),
         "LoadTGA( a.tga ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n"},
        {"b.tga", TGAHeader(2, 2, 2, 24, 0, 1), "LoadTGA( b.tga ): colormaps not supported\n"},
        {"c.tga", TGAHeader(2, 2, 2, 16, 0), "LoadTGA( c.tga ): Only 32 or 24 bit images supported (no colormaps)\n"},
        {"d.tga", TGAHeader(3, 2, 2, 16, 0), "LoadTGA( d.tga ): illegal pixel_size '16'\n"},
        {"e.tga", incomplete, "LoadTGA( e.tga ): incomplete file\n"},
        {"f.tga", truncatedRuns, "LoadTGA( f.tga ): incomplete file\n"},
        {"g.tga", hugeRuns, "LoadTGA( g.tga ): incomplete file\n"},
        {"h.tga", tooLarge, "LoadTGA( h.tga ): image too large (8193 x 1)\n"},
        {"i.tga", vxBytes{2, 0, 2}, "LoadTGA( i.tga ): incomplete file\n"},
    };
    for (const badFileCase_t& c : cases) {
        ExpectRefused(files, c);
    }
}

TEST_F(ImageFilesTest, BMPRowsKeepTheirPaddingAndHeightSignGivesOrder) {
    struct bmpCase_t {
        int bits;
        bool topDown;
    } cases[] = {{24, false}, {24, true}, {32, false}, {32, true}, {16, false}};
    for (const bmpCase_t& c : cases) {
        // Width 3 gives rows of 9 bytes at 24 bits, padded to 12.
        files.Add("b.bmp", MakeBMP(3, 2, c.bits, c.topDown));
        Load("b.bmp");
        ASSERT_NE(pic, nullptr) << c.bits;
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                vxTexel expected = PatternTexel(x, y);
                if (c.bits == 16) {
                    expected = {static_cast<uint8_t>(expected.r & 0xF8), static_cast<uint8_t>(expected.g & 0xF8),
                                static_cast<uint8_t>(expected.b & 0xF8), 255};
                } else if (c.bits == 24) {
                    expected.a = 255;
                }
                EXPECT_EQ(TexelAt(pic, 3, x, y), expected) << c.bits << (c.topDown ? " top-down" : " bottom-up");
            }
        }
    }
}

TEST_F(ImageFilesTest, BMPPaletteImage) {
    files.Add("p.bmp", MakeBMP(5, 3, 8, false));
    Load("p.bmp");
    ASSERT_NE(pic, nullptr);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) {
            const int index = x * 16 + y;
            EXPECT_EQ(TexelAt(pic, 5, x, y),
                      (vxTexel{static_cast<uint8_t>(index / 2), static_cast<uint8_t>(255 - index),
                               static_cast<uint8_t>(index), 255}));
        }
    }
}

TEST_F(ImageFilesTest, BadBMPWarnsAndGivesNothing) {
    vxBytes notBM = MakeBMP(2, 2, 24, false);
    notBM[0] = 'X';
    vxBytes sizeMismatch = MakeBMP(2, 2, 24, false);
    sizeMismatch.push_back(0);
    vxBytes compressed = MakeBMP(2, 2, 24, false);
    compressed[30] = 1;
    vxBytes fourBit = MakeBMP(2, 2, 24, false);
    fourBit[28] = 4;
    vxBytes twelveBit = MakeBMP(2, 2, 24, false);
    twelveBit[28] = 12;
    // The header claims more rows than the file holds; the size field matches the file.
    vxBytes shortData = MakeBMP(2, 2, 24, false);
    shortData[22] = 3;
    vxBytes hugeWidth = MakeBMP(2, 2, 24, false);
    hugeWidth[18] = 0x01;
    hugeWidth[19] = 0x20;  // 8193
    vxBytes negativeWidth = MakeBMP(2, 2, 24, false);
    negativeWidth[21] = 0xFF;
    const badFileCase_t cases[] = {
        {"a.bmp", notBM, "LoadBMP: only Windows-style BMP files supported (a.bmp)\n"},
        {"b.bmp", sizeMismatch, "LoadBMP: header size does not match file size (70 vs. 71) (b.bmp)\n"},
        {"c.bmp", compressed, "LoadBMP: only uncompressed BMP files supported (c.bmp)\n"},
        {"d.bmp", fourBit, "LoadBMP: monochrome and 4-bit BMP files not supported (d.bmp)\n"},
        {"e.bmp", twelveBit, "LoadBMP: illegal pixel_size '12' in file 'e.bmp'\n"},
        {"f.bmp", shortData, "LoadBMP: incomplete file (f.bmp)\n"},
        {"g.bmp", hugeWidth, "LoadBMP: bad image size 8193 x 2 (g.bmp)\n"},
        {"h.bmp", negativeWidth, "LoadBMP: bad image size -16777214 x 2 (h.bmp)\n"},
        {"i.bmp", vxBytes{'B', 'M', 0}, "LoadBMP: only Windows-style BMP files supported (i.bmp)\n"},
    };
    for (const badFileCase_t& c : cases) {
        ExpectRefused(files, c);
    }
}

TEST_F(ImageFilesTest, PCXRunsAndPalette) {
    // 4 by 2: row 0 is a run of 3 of index 7 and one texel of index 9; row 1 a run of 6 of
    // index 200, cut at the row's end.
    vxBytes b = PCXHeader(4, 2);
    b.insert(b.end(), {0xC3, 7, 9, 0xC6, 200});
    AppendPCXPalette(b);
    files.Add("p.pcx", b);
    Load("p.pcx");
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 2);
    auto entry = [](int i) {
        return vxTexel{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55), 255};
    };
    const int expected[2][4] = {{7, 7, 7, 9}, {200, 200, 200, 200}};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(TexelAt(pic, 4, x, y), entry(expected[y][x])) << x << "," << y;
        }
    }
}

// Image tools write true colour as three planes (red, green, blue lines one after the other in
// every scan line), or four with alpha, each line padded to an even length; a run may cross
// from one plane into the next.
TEST_F(ImageFilesTest, PCXColourPlanesAndPaddedLines) {
    struct planeCase_t {
        const char* name;
        vxBytes file;
        int width, height;
        std::vector<vxTexel> texels;  // row after row
    };
    vxBytes rgb = PCXHeader(3, 2, 3, 4);
    rgb.insert(rgb.end(), {10, 11, 12, 0x55, 20, 21, 22, 0x55, 30, 31, 0xC1, 0xC8, 0x55});
    rgb.insert(rgb.end(), {0xC6, 100, 7, 7, 0xC4, 50});
    vxBytes rgba = PCXHeader(2, 1, 4, 2);
    rgba.insert(rgba.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    // A palette picture of odd width: each line's pad byte is not a texel of the next line.
    vxBytes padded = PCXHeader(3, 2, 1, 4);
    padded.insert(padded.end(), {1, 2, 3, 9, 4, 5, 6, 9});
    AppendPCXPalette(padded);
    auto entry = [](int i) {
        return vxTexel{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55), 255};
    };
    const planeCase_t cases[] = {
        {"rgb.pcx",
         rgb,
         3,
         2,
         {{10, 20, 30, 255},
          {11, 21, 31, 255},
          {12, 22, 0xC8, 255},
          {100, 100, 50, 255},
          {100, 100, 50, 255},
          {100, 7, 50, 255}}},
        {"rgba.pcx", rgba, 2, 1, {{1, 3, 5, 7}, {2, 4, 6, 8}}},
        {"padded.pcx", padded, 3, 2, {entry(1), entry(2), entry(3), entry(4), entry(5), entry(6)}},
    };
    for (const planeCase_t& c : cases) {
        SCOPED_TRACE(c.name);
        files.Add(c.name, c.file);
        testCommon.Reset();
        Load(c.name);
        ASSERT_NE(pic, nullptr);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                EXPECT_EQ(TexelAt(pic, c.width, x, y), c.texels[static_cast<size_t>(y * c.width + x)]) << x << "," << y;
            }
        }
        EXPECT_TRUE(testCommon.warnings.empty());
    }
}

TEST_F(ImageFilesTest, BadPCXWarnsAndGivesNothing) {
    vxBytes version = PCXHeader(4, 2);
    version[1] = 3;
    AppendPCXPalette(version);
    vxBytes wide = PCXHeader(1025, 2);
    AppendPCXPalette(wide);
    // Runs ask for more texels than the data holds before the file ends.
    vxBytes shortRuns = PCXHeader(1000, 1000);
    shortRuns.insert(shortRuns.end(), {0xFF, 1});
    AppendPCXPalette(shortRuns);
    // Three planes of 4 by 2 need 24 bytes: the lines of the second row are missing.
    vxBytes threePlanesShort = PCXHeader(4, 2, 3, 4);
    threePlanesShort.insert(threePlanesShort.end(), 12, 1);
    const badFileCase_t cases[] = {
        {"a.pcx", version, "Bad pcx file a.pcx (4 x 2) (3 x 1)\n"},
        {"b.pcx", wide, "Bad pcx file b.pcx (1025 x 2) (1024 x 1)\n"},
        {"c.pcx", shortRuns, "PCX file c.pcx was malformed"},
        {"d.pcx", PCXHeader(4, 2), "PCX file d.pcx was malformed"},
        {"e.pcx", PCXHeader(4, 2, 2, 4), "PCX file e.pcx has 2 colour planes: only 1, 3 or 4 are read"},
        {"f.pcx", PCXHeader(4, 2, 3, 4), "PCX file f.pcx was malformed"},
        {"g.pcx", threePlanesShort, "PCX file g.pcx was malformed"},
    };
    for (const badFileCase_t& c : cases) {
        ExpectRefused(files, c);
    }
}

// Six 2 by 2 faces, top row first; face f holds texels (f, x, y, 255), stored blue first.
void AddCubeFaces(vxMemoryFileSystem& files, const char* base, const char* const suffixes[6], int badFace = -1) {
    for (int f = 0; f < 6; f++) {
        const int edge = f == badFace ? 4 : 2;
        vxBytes b = TGAHeader(2, edge, edge, 32, 0x20);
        for (int y = 0; y < edge; y++) {
            for (int x = 0; x < edge; x++) {
                b.insert(b.end(), {static_cast<uint8_t>(y), static_cast<uint8_t>(x), static_cast<uint8_t>(f), 255});
            }
        }
        files.Add(std::string(base) + suffixes[f], b, 10 + f);
    }
}

TEST_F(ImageFilesTest, CubeFacesNativeAndCamera) {
    static const char* const native[6] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};
    static const char* const camera[6] = {"_forward.tga", "_back.tga", "_left.tga",
                                          "_right.tga",   "_up.tga",   "_down.tga"};
    AddCubeFaces(files, "env/sky", native);
    AddCubeFaces(files, "env/cam", camera);

    byte* faces[6];
    int size = 0;
    int stamp = 0;
    ASSERT_TRUE(R_LoadCubeFaces("env/sky", CUBE_FILES_NATIVE, faces, &size, &stamp));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(stamp, 15);
    EXPECT_EQ(TexelAt(faces[0], 2, 1, 0), (vxTexel{0, 1, 0, 255}));
    for (byte* face : faces) {
        R_StaticFree(face);
    }

    ASSERT_TRUE(R_LoadCubeFaces("env/cam", CUBE_FILES_CAMERA, faces, &size, &stamp));
    // Each face is turned as the camera layout asks; expected holds the source column and row.
    struct turned_t {
        int face, x, y;
        vxTexel expected;
    } turned[] = {
        {0, 1, 0, {0, 1, 0, 255}},  // transposed: (1,0) came from (0,1)
        {1, 0, 0, {1, 1, 1, 255}},  // transposed, mirrored, flipped: (0,0) came from (1,1)
        {1, 0, 1, {0, 1, 1, 255}},  // (0,1) came from (0,1)
        {2, 0, 0, {0, 1, 2, 255}},  // flipped: (0,0) came from (0,1)
        {3, 0, 0, {1, 0, 3, 255}},  // mirrored: (0,0) came from (1,0)
        {4, 1, 0, {0, 1, 4, 255}},  // transposed
        {5, 0, 1, {1, 0, 5, 255}},  // transposed
    };
    for (const turned_t& t : turned) {
        const vxTexel got = TexelAt(faces[t.face], 2, t.x, t.y);
        // Red holds the face, green the source column, blue the source row.
        EXPECT_EQ(got, (vxTexel{t.expected.b, t.expected.r, t.expected.g, 255}))
            << "face " << t.face << " at " << t.x << "," << t.y;
    }
    for (byte* face : faces) {
        R_StaticFree(face);
    }
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
}

TEST_F(ImageFilesTest, CubeWithMismatchedOrMissingFaceFailsAndFreesFaces) {
    static const char* const native[6] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};
    AddCubeFaces(files, "env/odd", native, 3);
    byte* faces[6];
    int size = 0;
    int stamp = 5;
    EXPECT_FALSE(R_LoadCubeFaces("env/odd", CUBE_FILES_NATIVE, faces, &size, &stamp));
    EXPECT_EQ(stamp, 0);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "Mismatched sizes on cube map 'env/odd'");
    for (byte* face : faces) {
        EXPECT_EQ(face, nullptr);
    }
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);

    files.files.erase("env/odd_nz.tga");
    files.files["env/odd_ny.tga"] = files.files["env/odd_px.tga"];
    stamp = 5;
    EXPECT_FALSE(R_LoadCubeFaces("env/odd", CUBE_FILES_NATIVE, faces, &size, &stamp));
    EXPECT_EQ(stamp, 0);
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
    // Without pixels only the time stamps are asked for; a missing face still fails.
    EXPECT_FALSE(R_LoadCubeFaces("env/odd", CUBE_FILES_NATIVE, nullptr, nullptr, &stamp));
}

}  // namespace
