// The PNG reader's conversions to RGBA and its recovery from libpng errors, and the JPG reader.
#include "tests/renderer/images/ImageEncoders.h"

namespace {

// Adds nothing to ImageTest. Each test puts bytes in the in-memory `files` under a name, calls
// Load, then reads the results from the fixture's pic, width, height and timestamp and from
// testCommon.warnings. The JPG tests share it.
class ImagePNGTest : public ImageTest {};

TEST_F(ImagePNGTest, EveryColourTypeBecomesRGBA) {
    struct pngCase_t {
        const char* what;
        int colorType, bitDepth;
        // Bytes are packed as PNG stores them, leftmost texel in the high bits: gray1's 0x40
        // starts with bits 01, so black then white, and palette4's 0x21 is index 2 then index 1.
        // 16-bit samples put the high byte first, so {1, 0} is 0x0100 and comes out as 1.
        std::vector<vxBytes> rows;  // two texels a row, two rows
        std::vector<png_color> palette;
        // One alpha per palette entry, counted from the first. Entries past its end are opaque:
        // {128, 255} for three colours leaves index 2 at 255.
        vxBytes transparency;
        vxTexel expected[4];
        bool interlaced;
    } cases[] = {
        {"rgb8",
         PNG_COLOR_TYPE_RGB,
         8,
         {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
         {},
         {},
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}},
         false},
        {"rgba8",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}},
         {},
         {},
         {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
         false},
        {"gray8",
         PNG_COLOR_TYPE_GRAY,
         8,
         {{50, 60}, {70, 80}},
         {},
         {},
         {{50, 50, 50, 255}, {60, 60, 60, 255}, {70, 70, 70, 255}, {80, 80, 80, 255}},
         false},
        {"gray1",
         PNG_COLOR_TYPE_GRAY,
         1,
         {{0x40}, {0x80}},
         {},
         {},
         {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
         false},
        {"grayalpha8",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {{50, 1, 60, 2}, {70, 3, 80, 4}},
         {},
         {},
         {{50, 50, 50, 1}, {60, 60, 60, 2}, {70, 70, 70, 3}, {80, 80, 80, 4}},
         false},
        {"rgb16",
         PNG_COLOR_TYPE_RGB,
         16,
         {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, {7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0}},
         {},
         {},
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}},
         false},
        {"palette4 with transparency",
         PNG_COLOR_TYPE_PALETTE,
         4,
         {{0x01}, {0x21}},
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
         {128, 255},
         {{10, 20, 30, 128}, {40, 50, 60, 255}, {70, 80, 90, 255}, {40, 50, 60, 255}},
         false},
        {"interlaced rgb8",
         PNG_COLOR_TYPE_RGB,
         8,
         {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
         {},
         {},
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}},
         true},
    };
    for (const pngCase_t& c : cases) {
        const vxBytes file =
            vxEncoders::WritePNG(2, 2, c.colorType, c.bitDepth, c.rows, c.palette, c.transparency, c.interlaced);
        // WritePNG returns no bytes when libpng fails, so this tells a fault in the encoder from
        // one in the reader.
        ASSERT_FALSE(file.empty()) << c.what;
        files.Add("p.png", file);
        Load("p.png");
        ASSERT_NE(pic, nullptr) << c.what;
        ASSERT_EQ(width, 2);
        ASSERT_EQ(height, 2);
        // i walks the texels row by row: i = 2 is column 0 of row 1.
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(TexelAt(pic, 2, i % 2, i / 2), c.expected[i]) << c.what << " texel " << i;
        }
        EXPECT_TRUE(testCommon.warnings.empty()) << c.what;
    }
}

TEST_F(ImagePNGTest, LibpngErrorsWarnAndGiveNothing) {
    const vxBytes good = vxEncoders::WritePNG(2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 of the image
    // data chunk, its CRC among them. The file ends in the middle of a chunk.
    vxBytes truncated(good.begin(), good.begin() + static_cast<long>(good.size()) - 20);
    vxBytes badSignature = good;
    // Byte 1 is the 'P' of the eight-byte PNG signature.
    badSignature[1] = 'Q';
    vxBytes badCrc = good;
    badCrc[29] ^= 0xFF;  // inside the header chunk's CRC
    // A header promising 8192 by 8192 texels from a file of a few hundred bytes.
    vxBytes promisesMore =
        vxEncoders::WritePNG(8192, 1, PNG_COLOR_TYPE_RGB, 8, std::vector<vxBytes>(1, vxBytes(8192 * 3, 0)));
    // The claim is 8192 * 8192 * 3, about 201 million bytes, from one compressed row. SetPNGHeight
    // also renews the CRC; with a stale one the file would fail as the "crc" case does and never
    // test the size.
    vxEncoders::SetPNGHeight(promisesMore, 8192);
    vxBytes tooTall = promisesMore;
    // One past the limit. With the case above it pins the boundary: 8192 gets through the header
    // check, 8193 does not.
    vxEncoders::SetPNGHeight(tooTall, 8193);
    const struct {
        const char* what;
        vxBytes file;
        const char* warning;
        const char* libpngWarning;  // printed by libpng before its error, or null
    } cases[] = {
        {"truncated", truncated, "LoadPNG( bad.png ): read past the end of the file", nullptr},
        {"signature", badSignature, "LoadPNG( bad.png ): Not a PNG file", nullptr},
        {"crc", badCrc, "LoadPNG( bad.png ): IHDR: CRC error", nullptr},
        {"more texels than the file holds", promisesMore, "LoadPNG( bad.png ): image larger than its file can hold",
         nullptr},
        {"taller than the limit", tooTall, "LoadPNG( bad.png ): Invalid IHDR data",
         "Image height exceeds user limit in IHDR"},
        {"empty", vxBytes{}, "LoadPNG( bad.png ): read past the end of the file", nullptr},
    };
    for (const auto& c : cases) {
        files.Add("bad.png", c.file);
        // Clears the previous case's warnings, so front() and back() below belong to this file.
        testCommon.Reset();
        Load("bad.png");
        EXPECT_EQ(pic, nullptr) << c.what;
        ASSERT_FALSE(testCommon.warnings.empty()) << c.what;
        // The reader's own message comes last, since libpng may warn before it raises the error,
        // as in the "taller" case.
        EXPECT_EQ(testCommon.warnings.back(), c.warning) << c.what;
        if (c.libpngWarning) {
            EXPECT_EQ(testCommon.warnings.front(), c.libpngWarning);
        }
        EXPECT_TRUE(testCommon.errors.empty());
    }
    // Checked after all the failures, so a pixel block left behind by one of them would show in
    // the count.
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
}

TEST_F(ImagePNGTest, JPGDecodesAndBrokenJPGWarns) {
    for (const bool progressive : {false, true}) {
        // The last argument is the file's time stamp, which Load must hand back.
        files.Add("j.jpg", vxEncoders::WriteJPG(16, 8, 100, progressive), 42);
        testCommon.Reset();
        Load("j.jpg");
        ASSERT_NE(pic, nullptr) << progressive << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);
        EXPECT_EQ(timestamp, 42);
        // Lossy even at quality 100 (chroma is subsampled): close, not equal.
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 16; x++) {
                const vxTexel got = TexelAt(pic, 16, x, y);
                // Over 16 by 8 texels red stays within 20 to 140, green within 30 to 114 and blue
                // within 121 to 143, so no channel wraps or clips.
                const vxTexel want = vxEncoders::SmoothTexel(x, y);
                EXPECT_NEAR(got.r, want.r, 8) << x << "," << y << " " << progressive;
                EXPECT_NEAR(got.g, want.g, 8) << x << "," << y << " " << progressive;
                EXPECT_NEAR(got.b, want.b, 8) << x << "," << y << " " << progressive;
                // JPG carries no alpha, so this value is filled in by the reader and must be
                // exact.
                EXPECT_EQ(got.a, 255);
            }
        }
    }

    vxBytes broken = vxEncoders::WriteJPG(16, 8, 50);
    // Forty bytes end inside the first quantisation table, before the frame header and any scan.
    broken.resize(40);
    files.Add("broken.jpg", broken);
    testCommon.Reset();
    Load("broken.jpg");
    EXPECT_EQ(pic, nullptr);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    // rfind from position 0 compared with 0 is a "starts with" test; the reason that stb_image
    // appends is left open.
    EXPECT_EQ(testCommon.warnings[0].rfind("stb_image was unable to load JPG broken.jpg : ", 0), 0u)
        << testCommon.warnings[0];
}

// A scan that names a table no segment defined would decode with whatever the decoder's state
// held: it is refused before decoding.
TEST_F(ImagePNGTest, AJPGScanWithAnUndefinedTableIsRefused) {
    vxBytes file = vxEncoders::WriteJPG(16, 8, 90);
    size_t scan = 0;
    // Finds the start-of-scan marker, FF DA. Compressed data cannot imitate it, because an FF
    // there is followed by a stuffed 00.
    for (size_t i = 0; i + 1 < file.size(); i++) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    }
    // Offset 0 holds the start-of-image marker, so 0 can only mean that no scan was found. From
    // the scan marker, two marker bytes, two length bytes, the component count and the first
    // component's id come before its selectors at offset 6.
    ASSERT_NE(scan, 0u);
    // The first component's selectors: DC and AC table 3, which the encoder never writes.
    file[scan + 6] = 0x33;
    files.Add("undefined.jpg", file);
    Load("undefined.jpg");
    EXPECT_EQ(pic, nullptr);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    // The reason is part of the prefix here, so a refusal on other grounds does not pass.
    EXPECT_EQ(testCommon.warnings[0].rfind("stb_image was unable to load JPG undefined.jpg : bad Huffman table", 0), 0u)
        << testCommon.warnings[0];
}

}  // namespace
