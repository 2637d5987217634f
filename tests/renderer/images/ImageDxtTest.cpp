// DXT block decoding: golden colour and alpha blocks in both of their modes, block order and
// byte order across an image, and edge blocks of images that are not a multiple of 4.
#include <gtest/gtest.h>

#include <vector>

#include "renderer/images/ImageDxt.h"
#include "tests/renderer/images/ImageTestSupport.h"

namespace {

const vxBytes BLUE_OVER_BLACK = {0x00, 0x1F, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // columns use indices 0 to 3
const vxBytes BLACK_UNDER_BLUE = {0x00, 0x00, 0x00, 0x1F, 0xE4, 0xE4, 0xE4, 0xE4};

// An alpha block whose pixel i uses index i mod 8.
vxBytes AlphaBlock(int a0, int a1) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++) {
        bits |= static_cast<uint64_t>(i % 8) << (3 * i);
    }
    vxBytes b = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    for (int i = 0; i < 6; i++) {
        b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return b;
}

// Every pixel takes alpha 0.
vxBytes FlatAlpha(int a) { return {static_cast<uint8_t>(a), static_cast<uint8_t>(a), 0, 0, 0, 0, 0, 0}; }

vxBytes Concat(const vxBytes& a, const vxBytes& b) {
    vxBytes c = a;
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

// Decodes into an output with guard bytes after it, which must stay untouched.
typedef void (*decompress_t)(vxBlockDecoder*, const byte*, byte*, int, int);
std::vector<byte> Decode(decompress_t decompress, const vxBytes& blocks, int width, int height) {
    const size_t size = static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4;
    std::vector<byte> out(size + 64, 0xCD);
    vxBlockDecoder decoder;
    decompress(&decoder, blocks.data(), out.data(), width, height);
    for (size_t i = size; i < out.size(); i++) {
        EXPECT_EQ(out[i], 0xCD) << "written past the image at " << i;
    }
    out.resize(size);
    return out;
}

void ExpectEveryRow(const std::vector<byte>& out, const vxTexel columns[4], const char* what) {
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(TexelAt(out.data(), 4, i % 4, i / 4), columns[i % 4]) << what << " pixel " << i;
    }
}

TEST(ImageDxtTest, ColourBlocksInBothModes) {
    const struct {
        const char* what;
        decompress_t decompress;
        vxBytes blocks;
        vxTexel columns[4];
    } cases[] = {
        {"four colours",
         DecompressImageDXT1,
         BLUE_OVER_BLACK,
         {{0, 0, 255, 255}, {0, 0, 0, 255}, {0, 0, 170, 255}, {0, 0, 85, 255}}},
        {"three colours",
         DecompressImageDXT1,
         BLACK_UNDER_BLUE,
         {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 127, 255}, {0, 0, 0, 0}}},
        // DXT5 always interpolates four colours and keeps the alpha block's alpha.
        {"dxt5 forces four",
         DecompressImageDXT5,
         Concat(FlatAlpha(200), BLACK_UNDER_BLUE),
         {{0, 0, 0, 200}, {0, 0, 255, 200}, {0, 0, 85, 200}, {0, 0, 170, 200}}},
        {"dxt5 exact keeps three",
         DecompressImageDXT5Exact,
         Concat(FlatAlpha(200), BLACK_UNDER_BLUE),
         {{0, 0, 0, 200}, {0, 0, 255, 200}, {0, 0, 127, 200}, {0, 0, 0, 200}}},
        // Endpoints stored most significant byte first: F8 00 is red, 07 E0 green.
        {"byte order",
         DecompressImageDXT1,
         {0xF8, 0x00, 0x07, 0xE0, 0xE4, 0xE4, 0xE4, 0xE4},
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {170, 85, 0, 255}, {85, 170, 0, 255}}},
    };
    for (const auto& c : cases) {
        ExpectEveryRow(Decode(c.decompress, c.blocks, 4, 4), c.columns, c.what);
    }
}

TEST(ImageDxtTest, AlphaBlocksInBothModes) {
    const struct {
        int a0, a1;
        int values[8];
    } cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
    };
    for (const auto& c : cases) {
        const std::vector<byte> out =
            Decode(DecompressImageDXT5, Concat(AlphaBlock(c.a0, c.a1), BLUE_OVER_BLACK), 4, 4);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(out[i * 4 + 3], c.values[i % 8]) << c.a0 << "," << c.a1 << " pixel " << i;
        }
        // The alpha channel decoder writes only its own byte.
        byte block[64];
        memset(block, 7, sizeof(block));
        const vxBytes alpha = AlphaBlock(c.a0, c.a1);
        vxBlockDecoder decoder;
        decoder.inData = alpha.data();
        decoder.DecodeAlphaBlockToRed(block);
        EXPECT_EQ(decoder.inData, alpha.data() + 8);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(block[i * 4], c.values[i % 8]);
            EXPECT_EQ(block[i * 4 + 1], 7);
            EXPECT_EQ(block[i * 4 + 3], 7);
        }
    }
}

// A solid block of the given 5-6-5 colour.
vxBytes SolidBlock(int color) {
    return {static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color), 0, 0, 0, 0, 0, 0};
}

TEST(ImageDxtTest, BlocksRunByRowsAndEdgesAreCut) {
    // Six blocks of distinct colours; block b has red b.
    vxBytes blocks;
    for (int b = 0; b < 6; b++) {
        blocks = Concat(blocks, SolidBlock((b + 1) << 11));
    }
    const struct { int width, height; } sizes[] = {{12, 8}, {9, 5}, {11, 6}, {1, 1}, {4, 7}};
    for (const auto& s : sizes) {
        const int blocksWide = (s.width + 3) / 4;
        const std::vector<byte> out = Decode(DecompressImageDXT1, blocks, s.width, s.height);
        for (int y = 0; y < s.height; y++) {
            for (int x = 0; x < s.width; x++) {
                const int b = (y / 4) * blocksWide + x / 4;
                const uint8_t red = static_cast<uint8_t>(((b + 1) << 3) | ((b + 1) >> 2));
                ASSERT_EQ(TexelAt(out.data(), s.width, x, y), (vxTexel{red, 0, 0, 255}))
                    << s.width << "x" << s.height << " at " << x << "," << y;
            }
        }
    }
    // The read position ends after the blocks the image uses; no size below 1 writes.
    vxBlockDecoder decoder;
    byte out[9 * 5 * 4];
    DecompressImageDXT1(&decoder, blocks.data(), out, 9, 5);
    EXPECT_EQ(decoder.inData, blocks.data() + 6 * DXT1_BLOCK_BYTES);
    EXPECT_EQ(decoder.width, 9);
    EXPECT_EQ(decoder.height, 5);
    EXPECT_EQ(DXT_ImageBytes(9, 5, DXT1_BLOCK_BYTES), 48);
    EXPECT_EQ(DXT_ImageBytes(4, 4, DXT5_BLOCK_BYTES), 16);
    for (int w : {0, -3}) {
        EXPECT_TRUE(Decode(DecompressImageDXT5, blocks, w, 4).empty());
        EXPECT_TRUE(Decode(DecompressImageDXT1, blocks, 4, w).empty());
        EXPECT_EQ(DXT_ImageBytes(w, 4, DXT1_BLOCK_BYTES), -1);
    }
}

TEST(ImageDxtTest, YCoCgAndTwoChannelBlocks) {
    // Colour 0 (red 17, green 40, blue 8): scale (66 >> 3) + 1 = 9 on (140, 162) around 128.
    const int c0 = (17 << 11) | (40 << 5) | 8;
    const std::vector<byte> ycocg = Decode(DecompressImageYCoCgDXT5, Concat(FlatAlpha(30), SolidBlock(c0)), 4, 4);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(TexelAt(ycocg.data(), 4, i % 4, i / 4), (vxTexel{129, 131, 0, 30})) << i;
    }
    // Endpoints (10, 200) and (40, 20); the index word runs 0 to 3 along each row.
    const vxBytes twoChannel = {10, 200, 40, 20, 0xE4, 0xE4, 0xE4, 0xE4};
    const std::vector<byte> xy = Decode(DecompressImageAlphaTwoChannel, Concat(FlatAlpha(77), twoChannel), 4, 4);
    const vxTexel columns[4] = {{10, 200, 0, 77}, {40, 20, 0, 77}, {20, 140, 0, 77}, {30, 80, 0, 77}};
    ExpectEveryRow(xy, columns, "two channel");
}

}  // namespace
