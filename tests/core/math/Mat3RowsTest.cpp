// Products and placed boxes on four-wide rows against the vxMat3, vxVec3 and vxBounds operators
// they stand in for, bit for bit, on values where another order or a stray zero would show:
// signed zeros, magnitudes far apart, and boxes whose corners tie or hold NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/geometry/Bounds.h"
#include "core/math/Mat3Rows.h"
#include "core/math/Matrix.h"

namespace {

const float VALUES[] = {-0.0f, 0.0f, 1.0f, -1.5f, 3e7f, -2e-7f, 0.1f, 7.25f, -0.0f, 1e-30f, -3.3f, 0.0f, 0.7071f};

struct ValueStream {
    uint32_t state;
    float Next() {
        state = state * 69069u + 1u;
        return VALUES[(state >> 16) % (sizeof(VALUES) / sizeof(VALUES[0]))];
    }
    vxVec3 NextVec3() {
        const float x = Next();
        const float y = Next();
        return vxVec3(x, y, Next());
    }
    vxMat3 NextMat3() {
        const vxVec3 a = NextVec3();
        const vxVec3 b = NextVec3();
        return vxMat3(a, b, NextVec3());
    }
};

bool SameBits(const vxVec3& a, const vxVec3& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
bool SameBits(const vxMat3& a, const vxMat3& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

vxMat3 Stored(const vxMat3Rows& rows) {
    vxMat3 m;
    StoreRows(m, rows);
    return m;
}

TEST(Mat3Rows, ProductsKeepTheBitsOfTheOperators) {
    ValueStream values = {11};
    for (int trial = 0; trial < 200; trial++) {
        const vxMat3 a = values.NextMat3();
        const vxMat3 b = values.NextMat3();
        const vxVec3 v = values.NextVec3();
        vxMat3Rows rowsA, rowsB, product;
        RowsOf(rowsA, a);
        RowsOf(rowsB, b);
        vxRow4 row;
        RowOf(row, v);
        RowTimes(row, row, rowsA);
        EXPECT_TRUE(SameBits(v * a, Vec3Of(row))) << trial;
        Product(product, rowsA, rowsB);
        EXPECT_TRUE(SameBits(a * b, Stored(product))) << trial;
        TransposedProduct(product, rowsA, rowsB);
        EXPECT_TRUE(SameBits(a.Transpose() * b, Stored(product))) << trial;
    }
}

// The rows are read and written through the nine floats of the matrix and no further.
TEST(Mat3Rows, RowsTouchOnlyTheNineFloats) {
    struct Guarded {
        float before;
        vxMat3 m;
        float after;
    };
    Guarded g = {-1.0f, vxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9), -2.0f};
    vxMat3Rows rows;
    RowsOf(rows, g.m);
    g.m.Zero();
    StoreRows(g.m, rows);
    EXPECT_TRUE(SameBits(g.m, vxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9)));
    EXPECT_EQ(-1.0f, g.before);
    EXPECT_EQ(-2.0f, g.after);
}

// Placing and gathering boxes as the figure's bounds do, against vxBounds: a -0 corner tied by
// a +0 one stays (the first two boxes), and a NaN corner never replaces one.
TEST(Mat3Rows, PlacedBoxesGatherAsTheBoundsDo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        vxBounds box;
        vxVec3 origin;
    };
    const Case cases[] = {
        {vxBounds(vxVec3(-0.0f, -0.0f, -0.0f), vxVec3(-0.0f, -0.0f, -0.0f)), vxVec3(-0.0f, -0.0f, -0.0f)},
        {vxBounds(vxVec3(0, 0, 0), vxVec3(0, 0, 0)), vxVec3(0, 0, 0)},
        {vxBounds(vxVec3(0, -0.0f, 0), vxVec3(-0.0f, 0, -0.0f)), vxVec3(0, -0.0f, -0.0f)},
        {vxBounds(vxVec3(-1, -1, -0.5f), vxVec3(1, 1, 0.5f)), vxVec3(0, 0, 0)},
        {vxBounds(vxVec3(-3e7f, 1e-30f, 2), vxVec3(3e7f, 2e-30f, 5)), vxVec3(100, -2e-7f, 7.25f)},
        {vxBounds(vxVec3(nan, -1, 0), vxVec3(1, nan, 0)), vxVec3(1, 2, 3)},
        {vxBounds(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)), vxVec3(-0.0f, -0.0f, -0.0f)},
    };
    const vxMat3 axes[] = {mat3Identity, vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1), vxMat3(-0.0f, 0, 1, 0, 1, -0.0f, -1, 0, 0),
                           vxMat3(0.7071f, 0.7071f, 0, -0.7071f, 0.7071f, 0, 0, 0, 1)};
    for (const vxMat3& axis : axes) {
        vxBounds expected;
        expected.Clear();
        vxRow4 lo, hi;
        RowOf(lo, expected[0]);
        RowOf(hi, expected[1]);
        int k = 0;
        for (const Case& c : cases) {
            vxBounds placed;
            placed.FromTransformedBounds(c.box, c.origin, axis);
            vxRow4 placedLo, placedHi;
            vxRow4 boxLo, boxHi, origin;
            RowOf(boxLo, c.box[0]);
            RowOf(boxHi, c.box[1]);
            RowOf(origin, c.origin);
            vxMat3Rows axisRows;
            RowsOf(axisRows, axis);
            PlaceBoxRows(boxLo, boxHi, origin, axisRows, placedLo, placedHi);
            EXPECT_TRUE(SameBits(placed[0], Vec3Of(placedLo))) << k;
            EXPECT_TRUE(SameBits(placed[1], Vec3Of(placedHi))) << k;
            expected.AddBounds(placed);
            WidenRows(lo, hi, placedLo, placedHi);
            EXPECT_TRUE(SameBits(expected[0], Vec3Of(lo))) << k;
            EXPECT_TRUE(SameBits(expected[1], Vec3Of(hi))) << k;
            k++;
        }
    }
}

}  // namespace
