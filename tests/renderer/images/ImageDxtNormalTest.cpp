// The normal-map family of the block decoders: renormalised and derived-z normals, rotated
// blocks, the integer square root and descaling, and the index extractors' reordering.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/images/ImageDxt.h"
#include "tests/renderer/images/ImageTestSupport.h"

namespace {

const vxBytes BLUE_OVER_BLACK = {0x00, 0x1F, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
const vxBytes BLACK_UNDER_BLUE = {0x00, 0x00, 0x00, 0x1F, 0xE4, 0xE4, 0xE4, 0xE4};

vxBytes Concat(const vxBytes& a, const vxBytes& b) {
    vxBytes c = a;
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

vxBytes FlatAlpha(int a) { return {static_cast<uint8_t>(a), static_cast<uint8_t>(a), 0, 0, 0, 0, 0, 0}; }

// A colour block whose every pixel is colour 0.
vxBytes FlatColor(int c0) { return {static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c0), 0, 0, 0, 0, 0, 0}; }

typedef void (*decompress_t)(vxBlockDecoder*, const byte*, byte*, int, int);
std::vector<byte> Decode(decompress_t decompress, const vxBytes& blocks, int width = 4, int height = 4) {
    const size_t size = static_cast<size_t>(width) * height * 4;
    std::vector<byte> out(size + 32, 0xCD);
    vxBlockDecoder decoder;
    decompress(&decoder, blocks.data(), out.data(), width, height);
    for (size_t i = size; i < out.size(); i++) {
        EXPECT_EQ(out[i], 0xCD) << "written past the image at " << i;
    }
    out.resize(size);
    return out;
}

int ByteOf(float unit) { return static_cast<int>((unit + 1.0f) * 127.5f); }

// x and y come back from bytes through c * 2 / 255 - 1 and truncation, which may land one low.
void ExpectNormal(const std::vector<byte>& out, int x, int y, int z, const char* what) {
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(out[i * 4 + 0], x, 1) << what << " pixel " << i;
        EXPECT_NEAR(out[i * 4 + 1], y, 1) << what << " pixel " << i;
        EXPECT_NEAR(out[i * 4 + 2], z, 1) << what << " pixel " << i;
    }
}

TEST(ImageDxtNormalTest, IntegerSquareRootAndDerivedZ) {
    const struct {
        int value, root;
    } roots[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {16383, 127}, {16384, 128}, {65535, 255}};
    for (const auto& r : roots) {
        EXPECT_EQ(IntegerSquareRoot16(r.value), r.root) << r.value;
    }
    byte block[64] = {};
    block[0] = 127;  // x = y = 0: z = 127 + 128
    block[1] = 127;
    block[4] = 255;  // x = 128: 16383 - 16384 wraps to 65535, whose root 255 + 128 wraps to 127
    block[5] = 127;
    DeriveNormalZ16(block);
    EXPECT_EQ(block[2], 255);
    EXPECT_EQ(block[6], 127);
}

TEST(ImageDxtNormalTest, Descaling) {
    byte block[64] = {};
    block[1] = 200;
    block[5] = 0;
    block[9] = 128;
    DescaleChannel(block, 1, 132, 8);  // divisor 2
    EXPECT_EQ(block[1], 164);
    EXPECT_EQ(block[5], 64);
    EXPECT_EQ(block[9], 128);
    DescaleChannel(block, 1, 0, 0);  // 164 - 128 - 4, and 128 - 128 - 4 wraps to 252
    EXPECT_EQ(block[9], 252);

    byte pixels[64] = {};
    pixels[0] = 255;
    pixels[1] = 192;
    float normals[32];
    UnpackScaledNormals(pixels, 132, 8, normals);
    EXPECT_FLOAT_EQ(normals[0], 1.0f);
    EXPECT_NEAR(normals[1], 160.0f * 2.0f / 255.0f - 1.0f, 1e-6);
}

TEST(ImageDxtNormalTest, RenormalisedMaps) {
    // Pure blue is (-1, -1, 1) before renormalising: each component 1/sqrt(3) in size.
    const int low = static_cast<int>((1.0f - 0.57735f) * 127.5f + 0.5f);
    const int high = static_cast<int>((1.0f + 0.57735f) * 127.5f + 0.5f);
    ExpectNormal(Decode(DecompressNormalMapDXT1, FlatColor(0x001F)), low, low, high, "DXT1");
    // DXT5 takes x from the alpha: alpha 255 with green and blue 0 is (1, -1, -1).
    ExpectNormal(Decode(DecompressNormalMapDXT5, Concat(FlatAlpha(255), FlatColor(0x0000))), high, low, low, "DXT5");
}

TEST(ImageDxtNormalTest, DerivedZMaps) {
    // Two alpha blocks: x = y = 191 gives z = sqrt(1 - 2 * 0.498^2).
    const float xy = 191.0f * 2.0f / 255.0f - 1.0f;
    const int z = ByteOf(std::sqrt(1.0f - 2.0f * xy * xy));
    ExpectNormal(Decode(DecompressNormalMapTwoAlpha, Concat(FlatAlpha(191), FlatAlpha(191))), 191, 191, z, "two alpha");
    // x and y with a length above 1 get z = 0.
    ExpectNormal(Decode(DecompressNormalMapTwoAlpha, Concat(FlatAlpha(0), FlatAlpha(0))), 0, 0, 127, "long");

    // Rotated DXT1: blue 255 is a half turn, so red 255 / green 0 become x = -1, y = 1.
    ExpectNormal(Decode(DecompressRotatedNormalMapDXT1, FlatColor(0xF81F)), 0, 255, 127, "rotated DXT1 half turn");
    // Blue 0 is no turn: green 47 expands to 190.
    const float g = 190.0f * 2.0f / 255.0f - 1.0f;
    const float r = 189.0f * 2.0f / 255.0f - 1.0f;  // red 23 expands to 189
    ExpectNormal(Decode(DecompressRotatedNormalMapDXT1, FlatColor((23 << 11) | (47 << 5))), 189, 190,
                 ByteOf(std::sqrt(1.0f - r * r - g * g)), "rotated DXT1 no turn");

    // Rotated DXT5: x from the alpha, y from the green; colour 0's red 0 is no turn and its
    // blue 0 no scale.
    const float a = 191.0f * 2.0f / 255.0f - 1.0f;
    ExpectNormal(Decode(DecompressRotatedNormalMapDXT5, Concat(FlatAlpha(191), FlatColor(47 << 5))), 191, 190,
                 ByteOf(std::sqrt(1.0f - a * a - g * g)), "rotated DXT5");
    // Blue 8 of colour 0 (5-bit 1) halves y's distance from 128: 190 becomes 159.
    const float halved = 159.0f * 2.0f / 255.0f - 1.0f;
    ExpectNormal(Decode(DecompressRotatedNormalMapDXT5, Concat(FlatAlpha(191), FlatColor((47 << 5) | 1))), 191, 159,
                 ByteOf(std::sqrt(1.0f - a * a - halved * halved)), "rotated DXT5 scaled");
}

TEST(ImageDxtNormalTest, GreenBlockLevels) {
    vxBlockDecoder decoder;
    decoder.inData = BLACK_UNDER_BLUE.data();  // green 0 and 0: every level 0
    byte block[64] = {};
    byte red = 1, blue = 1;
    vxBytes greens = {0x07, 0xE0 | 0x1F, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // green 63 and blue 31, then black
    decoder.inData = greens.data();
    decoder.DecodeGreenBlock(block, 1, red, blue);
    EXPECT_EQ(block[1], 255);
    EXPECT_EQ(block[5], 0);
    EXPECT_EQ(block[9], 170);
    EXPECT_EQ(block[13], 85);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(blue, 255);
    EXPECT_EQ(decoder.inData, greens.data() + 8);
}

TEST(ImageDxtNormalTest, ExtractedIndicesAreReordered) {
    vxBlockDecoder decoder;
    byte endpoints[8] = {};
    uint32_t indices[16];
    decoder.inData = BLUE_OVER_BLACK.data();
    decoder.ExtractColorIndices(false, endpoints, indices);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 4), (std::vector<uint32_t>{3, 0, 2, 1}));
    EXPECT_EQ(endpoints[2], 255);
    EXPECT_EQ(endpoints[6], 0);
    decoder.inData = BLACK_UNDER_BLUE.data();
    decoder.ExtractColorIndices(false, endpoints, indices);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 4), (std::vector<uint32_t>{1, 3, 2, 0}));
    decoder.inData = BLACK_UNDER_BLUE.data();
    decoder.ExtractColorIndices(true, endpoints, indices);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 4), (std::vector<uint32_t>{3, 0, 2, 1}));

    // Alpha: pixel i uses index i mod 8.
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++) {
        bits |= static_cast<uint64_t>(i % 8) << (3 * i);
    }
    vxBytes alpha = {255, 0};
    for (int i = 0; i < 6; i++) {
        alpha.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    decoder.inData = alpha.data();
    decoder.ExtractAlphaIndices(endpoints, indices);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 8), (std::vector<uint32_t>{7, 0, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(endpoints[3], 255);
    EXPECT_EQ(endpoints[7], 0);
    alpha[0] = 0;
    alpha[1] = 255;
    decoder.inData = alpha.data();
    decoder.ExtractAlphaIndices(endpoints, indices);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 8), (std::vector<uint32_t>{1, 6, 2, 3, 4, 5, 0, 7}));
}

TEST(ImageDxtNormalTest, ImageExtractorsCutEdgesAndFillPlanes) {
    // A 6 x 2 image: two blocks across, the second cut to 2 columns and 2 rows.
    const vxBytes blocks = Concat(BLUE_OVER_BLACK, BLACK_UNDER_BLUE);
    std::vector<byte> indexPlane(6 * 2 + 8, 0xCD);
    std::vector<byte> ep0(8 + 4, 0xCD), ep1(8 + 4, 0xCD);
    vxBlockDecoder decoder;
    ExtractIndicesDXT1(&decoder, blocks.data(), indexPlane.data(), ep0.data(), ep1.data(), 6, 2);
    EXPECT_EQ(std::vector<byte>(indexPlane.begin(), indexPlane.begin() + 12),
              (std::vector<byte>{3, 0, 2, 1, 1, 3, 3, 0, 2, 1, 1, 3}));
    for (size_t i = 12; i < indexPlane.size(); i++) {
        EXPECT_EQ(indexPlane[i], 0xCD) << i;
    }
    EXPECT_EQ(ep0[2], 255);      // block 0's colour 0 is blue
    EXPECT_EQ(ep1[4 + 2], 255);  // block 1's colour 1 is blue
    EXPECT_EQ(ep0[8], 0xCD);

    const vxBytes dxt5 = Concat(FlatAlpha(9), BLUE_OVER_BLACK);
    ExtractIndicesDXT5(&decoder, dxt5.data(), indexPlane.data(), nullptr, ep0.data(), ep1.data(), 4, 1);
    EXPECT_EQ(std::vector<byte>(ep0.begin(), ep0.begin() + 4), (std::vector<byte>{0, 0, 255, 9}));
    EXPECT_EQ(std::vector<byte>(ep1.begin(), ep1.begin() + 4), (std::vector<byte>{0, 0, 0, 9}));
    EXPECT_EQ(indexPlane[0], 1);  // six-value mode: index 0 is numbered 1
}

}  // namespace
