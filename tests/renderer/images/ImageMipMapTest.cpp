// The mip filters, border painting and tinting on small blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/images/ImageProcess.h"
#include "renderer/world/RenderCommon.h"

namespace {

struct Owned {
    byte* data;
    explicit Owned(byte* d) : data(d) {}
    ~Owned() { R_StaticFree(data); }
    int At(int texel, int channel) const { return data[texel * 4 + channel]; }
};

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
    EXPECT_EQ(line.At(0, 0), 15);
    EXPECT_EQ(line.At(1, 0), 150);
    Owned lineBorder(R_MipMap(row.data(), 4, 1, true));
    EXPECT_EQ(lineBorder.At(0, 0), 10);
    EXPECT_EQ(lineBorder.At(1, 0), 10);

    std::vector<byte> square = Grey({0, 1, 2, 3});
    Owned one(R_MipMap(square.data(), 2, 2, false));
    EXPECT_EQ(one.At(0, 0), 1);  // 6 >> 2
    EXPECT_EQ(one.At(0, 3), 255);
}

TEST(ImageMipMapTest, BorderCarriesThroughLevels) {
    std::vector<byte> block = Grey(std::vector<int>(16, 200));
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
    EXPECT_EQ(one.At(0, 0), 30);
    // 5 x 1: the last of two texels takes the leftover third.
    std::vector<byte> row = Grey({10, 20, 30, 60, 90});
    Owned line(R_MipMap(row.data(), 5, 1, false));
    EXPECT_EQ(line.At(0, 0), 15);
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
        EXPECT_EQ(block[t * 4], t == 4 ? 50 : 0) << t;
    }
}

TEST(ImageMipMapTest, MipMap3DAveragesEightAndKeepsSidesOfOne) {
    // 2 x 2 x 2 of values 0..7 in one channel: (0 + ... + 7) >> 3 = 3.
    Owned cube(R_MipMap3D(Grey({0, 1, 2, 3, 4, 5, 6, 7}).data(), 2, 2, 2, false));
    EXPECT_EQ(cube.At(0, 0), 3);
    // 1 x 1 x 4: only the depth shrinks, each result the mean of two slices.
    Owned column(R_MipMap3D(Grey({10, 20, 100, 200}).data(), 1, 1, 4, false));
    EXPECT_EQ(column.At(0, 0), 15);
    EXPECT_EQ(column.At(1, 0), 150);
    // 2 x 1 x 2: four sources for the one result.
    Owned flat(R_MipMap3D(Grey({0, 4, 8, 12}).data(), 2, 1, 2, false));
    EXPECT_EQ(flat.At(0, 0), 6);
    // A depth of 1 is a 2D level.
    Owned plane(R_MipMap3D(Grey({10, 21, 100, 200}).data(), 4, 1, 1, false));
    EXPECT_EQ(plane.At(1, 0), 150);
}

TEST(ImageMipMapTest, MipMap3DBorderPaintsTheOuterFaces) {
    std::vector<byte> block = Grey(std::vector<int>(6 * 6 * 6, 200));
    block[0] = block[1] = block[2] = 9;
    Owned half(R_MipMap3D(block.data(), 6, 6, 6, true));
    // 3 x 3 x 3: all but the centre texel lie on an outer face.
    for (int t = 0; t < 27; t++) {
        EXPECT_EQ(half.At(t, 0), t == 13 ? 200 : 9) << t;
    }
    std::vector<byte> slices = Grey(std::vector<int>(3 * 3 * 3, 50));
    const byte black[4] = {0, 0, 0, 255};
    R_PaintBorderTexels3D(slices.data(), 3, 3, 3, black);
    for (int t = 0; t < 27; t++) {
        EXPECT_EQ(slices[t * 4], t == 13 ? 50 : 0) << t;
    }
}

TEST(ImageMipMapTest, AlphaMinKeepsTheSmallestAlpha) {
    std::vector<byte> block = Grey({10, 20, 30, 40});
    const int alphas[4] = {255, 90, 200, 120};
    for (int t = 0; t < 4; t++) {
        block[t * 4 + 3] = static_cast<byte>(alphas[t]);
    }
    Owned one(R_MipMapWithAlphaMin(block.data(), 2, 2));
    EXPECT_EQ(one.At(0, 0), 25);
    EXPECT_EQ(one.At(0, 3), 90);
    Owned line(R_MipMapWithAlphaMin(block.data(), 4, 1));
    EXPECT_EQ(line.At(0, 0), 15);
    EXPECT_EQ(line.At(0, 3), 90);
    EXPECT_EQ(line.At(1, 3), 120);
}

TEST(ImageMipMapTest, NeighbourCosineAlpha) {
    // A flat 4 x 4 normal map with one texel tilted by 45 degrees about y.
    std::vector<byte> map;
    for (int t = 0; t < 16; t++) {
        map.insert(map.end(), {128, 128, 255, 0});
    }
    map[5 * 4 + 0] = 218;  // (0.709, 0, 0.709) after normalising
    map[5 * 4 + 2] = 218;
    R_NeighbourCosineAlpha(map.data(), 4, 4);
    EXPECT_EQ(map[5 * 4 + 3], 180);   // 255 x cos 45
    EXPECT_EQ(map[0 * 4 + 3], 180);   // a neighbour of the tilted texel
    EXPECT_EQ(map[15 * 4 + 3], 255);  // wraps to (3, 3)'s neighbours, none tilted
    // Opposite normals clamp at 0.
    std::vector<byte> opposite = {128, 128, 255, 0, 128, 128, 1, 0};
    R_NeighbourCosineAlpha(opposite.data(), 2, 1);
    EXPECT_EQ(opposite[3], 0);
}

}  // namespace
