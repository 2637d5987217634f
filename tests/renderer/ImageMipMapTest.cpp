// The mip filters, border painting and tinting on small blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/ImageProcess.h"
#include "renderer/RenderCommon.h"

namespace {

// Feeds blocks of a few RGBA texels to the mip, tint and border functions and compares exact
// bytes. Grey builds the input, R_MipMap returns a new block, and Owned frees that block with
// R_StaticFree when it goes out of scope. Tinting and border painting change the caller's bytes in
// place, so those tests read their own input back.
struct Owned {
    byte* data;
    explicit Owned(byte* d) : data(d) {}
    ~Owned() { R_StaticFree(data); }
    int At(int texel, int channel) const { return data[texel * 4 + channel]; }
};

// Alpha is 255 throughout, so channel 3 shows whether a filter keeps it. Values must lie in 0 to
// 255, since the cast keeps only the low eight bits.
std::vector<byte> Grey(const std::vector<int>& values) {
    std::vector<byte> block;
    for (int v : values) {
        block.insert(block.end(), {static_cast<byte>(v), static_cast<byte>(v), static_cast<byte>(v), 255});
    }
    return block;
}

TEST(ImageMipMapTest, BoxFilterAveragesAndTruncates) {
    // A single row halves pairwise.
    std::vector<byte> row = Grey({10, 21, 100, 200});
    Owned line(R_MipMap(row.data(), 4, 1, false));
    // 31 / 2 drops its half to 15.
    EXPECT_EQ(line.At(0, 0), 15);
    EXPECT_EQ(line.At(1, 0), 150);
    Owned lineBorder(R_MipMap(row.data(), 4, 1, true));
    // In a result one texel high every texel is an edge, so both take the first source texel's 10
    // instead of the averages 15 and 150.
    EXPECT_EQ(lineBorder.At(0, 0), 10);
    EXPECT_EQ(lineBorder.At(1, 0), 10);

    std::vector<byte> square = Grey({0, 1, 2, 3});
    Owned one(R_MipMap(square.data(), 2, 2, false));
    EXPECT_EQ(one.At(0, 0), 1);  // 6 >> 2
    EXPECT_EQ(one.At(0, 3), 255);
}

TEST(ImageMipMapTest, BorderCarriesThroughLevels) {
    std::vector<byte> block = Grey(std::vector<int>(16, 200));
    // Only this corner is black. Plain averaging would give 150 in the first result texel and 200
    // in the others.
    block[0] = block[1] = block[2] = 0;
    Owned half(R_MipMap(block.data(), 4, 4, true));
    for (int t = 0; t < 4; t++) {
        EXPECT_EQ(half.At(t, 0), 0) << t;
        EXPECT_EQ(half.At(t, 3), 255) << t;
    }
}

TEST(ImageMipMapTest, OddSidesTakeEveryTexelAndStayInside) {
    // 3 x 3: the one result texel is the mean of all nine.
    std::vector<byte> block = Grey({0, 0, 0, 0, 0, 0, 90, 90, 90});
    Owned one(R_MipMap(block.data(), 3, 3, false));
    // 270 / 9; a 2 x 2 box would miss the row of 90s.
    EXPECT_EQ(one.At(0, 0), 30);
    // 5 x 1: the last of two texels takes the leftover third.
    std::vector<byte> row = Grey({10, 20, 30, 60, 90});
    Owned line(R_MipMap(row.data(), 5, 1, false));
    EXPECT_EQ(line.At(0, 0), 15);
    // (30 + 60 + 90) / 3; without the leftover texel it would be 45.
    EXPECT_EQ(line.At(1, 0), 60);
    // 6 x 3 halves to 3 x 1 with rows 0..2 in the one result row.
    std::vector<byte> wide = Grey({0, 0, 30, 30, 60, 60, 0, 0, 30, 30, 60, 60, 0, 0, 30, 30, 60, 60});
    Owned down(R_MipMap(wide.data(), 6, 3, false));
    EXPECT_EQ(down.At(0, 0), 0);
    EXPECT_EQ(down.At(1, 0), 30);
    EXPECT_EQ(down.At(2, 0), 60);
}

TEST(ImageMipMapTest, TintDividesBy512AndKeepsAlpha) {
    byte white[4] = {255, 255, 255, 77};
    const byte red[4] = {255, 0, 0, 128};
    R_TintTexels(white, 1, red);
    // The bytes fit (255 * 127 + 255 * 128) >> 9 = 127 here and 255 * 127 >> 9 = 63 below.
    EXPECT_EQ(white[0], 127);
    EXPECT_EQ(white[1], 63);
    EXPECT_EQ(white[2], 63);
    EXPECT_EQ(white[3], 77);
}

TEST(ImageMipMapTest, PaintBorderLeavesTheInside) {
    std::vector<byte> block = Grey(std::vector<int>(9, 50));
    const byte black[4] = {0, 0, 0, 255};
    R_PaintBorderTexels(block.data(), 3, 3, black);
    for (int t = 0; t < 9; t++) {
        // Texel 4 is the centre, the one texel of 3 x 3 that touches no edge.
        EXPECT_EQ(block[t * 4], t == 4 ? 50 : 0) << t;
    }
}

}  // namespace
