// Flips, the square transpose and the box resampler.
#include "tests/renderer/images/ImageTestSupport.h"

#include "renderer/images/ImageProcess.h"

namespace {

// Fills rows from the top, left to right, four bytes to a texel. A texel's value depends only on
// its x and y, so a test can name what it expects by the position the texel came from.
std::vector<byte> PatternBlock(int width, int height) {
    std::vector<byte> block(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const vxTexel t = PatternTexel(x, y);
            memcpy(&block[(static_cast<size_t>(y) * width + x) * 4], &t, 4);
        }
    }
    return block;
}

TEST(ImageProcessTest, FlipsAndTranspose) {
    // With three rows, row y trades places with row 2 - y and the middle row must stay put: (2, 0)
    // ends up with what was at (2, 2).
    std::vector<byte> block = PatternBlock(3, 3);
    R_VerticalFlip(block.data(), 3, 3);
    EXPECT_EQ(TexelAt(block.data(), 3, 2, 0), PatternTexel(2, 2));
    EXPECT_EQ(TexelAt(block.data(), 3, 1, 1), PatternTexel(1, 1));
    EXPECT_EQ(TexelAt(block.data(), 3, 0, 2), PatternTexel(0, 0));

    // Rows of three mirror about column 1: (0, 1) takes the texel of (2, 1) and (1, 1) keeps its
    // own.
    block = PatternBlock(3, 2);
    R_HorizontalFlip(block.data(), 3, 2);
    EXPECT_EQ(TexelAt(block.data(), 3, 0, 1), PatternTexel(2, 1));
    EXPECT_EQ(TexelAt(block.data(), 3, 1, 1), PatternTexel(1, 1));

    block = PatternBlock(3, 3);
    R_TransposeSquare(block.data(), 3);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 3; x++) {
            EXPECT_EQ(TexelAt(block.data(), 3, x, y), PatternTexel(y, x));
        }
    }

    // One row: nothing moves.
    block = PatternBlock(4, 1);
    const std::vector<byte> before = block;
    R_VerticalFlip(block.data(), 4, 1);
    EXPECT_EQ(block, before);
}

TEST(ImageProcessTest, ResampleAveragesFourTexels) {
    // 4 by 2 halved: each output texel averages a 2 by 2 square, truncating.
    std::vector<byte> block(4 * 2 * 4, 0);
    // Only red is set. The left square sums to 6, and 6 / 4 = 1.5 must give 1, which tells
    // truncation from rounding.
    const int red[2][4] = {{0, 1, 10, 20}, {2, 3, 30, 41}};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            block[(y * 4 + x) * 4] = static_cast<byte>(red[y][x]);
        }
    }
    byte* half = R_ResampleImage(block.data(), 4, 2, 2, 1);
    EXPECT_EQ(half[0], 1);   // (0 + 1 + 2 + 3) >> 2
    EXPECT_EQ(half[4], 25);  // (10 + 20 + 30 + 41) >> 2
    R_StaticFree(half);

    // Doubling picks the nearest quarter positions: each source texel four times.
    std::vector<byte> pattern = PatternBlock(2, 2);
    byte* doubled = R_ResampleImage(pattern.data(), 2, 2, 4, 4);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            // Four samples of one source texel average to exactly that texel, so equality holds in
            // every channel.
            EXPECT_EQ(TexelAt(doubled, 4, x, y), PatternTexel(x / 2, y / 2)) << x << "," << y;
        }
    }
    R_StaticFree(doubled);
}

}  // namespace
