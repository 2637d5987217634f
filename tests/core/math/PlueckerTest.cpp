// Pluecker lines: the line of two planes with its direction and moments, parallel planes, the
// permuted inner product's side test and the squared distance between lines.
#include <gtest/gtest.h>

#include "core/math/Pluecker.h"

namespace {

// The line through a and b in the convention of the collision traces.
vxPluecker LineThrough(const vxVec3& a, const vxVec3& b) {
    return vxPluecker(a.x * b.y - b.x * a.y, a.x * b.z - b.x * a.z, a.x - b.x, a.y * b.z - b.y * a.z, a.z - b.z,
                      b.y - a.y);
}

vxPluecker LineOf(const vxPlane& a, const vxPlane& b) {
    vxPluecker line;
    EXPECT_TRUE(line.FromPlaneIntersection(a, b));
    return line;
}

void ExpectLine(const vxPluecker& got, const vxPluecker& want, float tolerance) {
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(got[i], want[i], tolerance) << "p" << i;
    }
}

}  // namespace

TEST(Pluecker, FromPlaneIntersection) {
    const vxPlane a(0, 0, 1, -1);  // z = 1
    const vxPlane b(0, 1, 0, 0);   // y = 0
    vxPluecker line;
    ASSERT_TRUE(line.FromPlaneIntersection(a, b));
    EXPECT_EQ(line, vxPluecker(0, -1, -1, 0, 0, 0));
    // The same line as the one through two of its points, running along b's normal crossed
    // with a's: the x axis at z = 1, towards +x.
    ExpectLine(line, LineThrough(vxVec3(0, 0, 1), vxVec3(1, 0, 1)), 0.0f);

    // Oblique planes: the moments place the line through the points both planes share.
    const vxPlane c(1, 2, 3, 4);
    const vxPlane d(-2, 0.5f, 1, -1);
    ASSERT_TRUE(line.FromPlaneIntersection(c, d));
    vxVec3 start;
    vxVec3 dir;
    ASSERT_TRUE(c.IntersectPlane(d, start, dir));
    ExpectLine(line, LineThrough(start, start - dir), 1e-5f);

    // Parallel planes: false, the values still written.
    line = vxPluecker(9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(line.FromPlaneIntersection(vxPlane(0, 0, 1, 0), vxPlane(0, 0, 2, -4)));
    EXPECT_EQ(line, vxPluecker(-4, 0, 0, 0, 0, 0));
    EXPECT_EQ(zeroPluecker, vxPluecker(0, 0, 0, 0, 0, 0));
}

TEST(Pluecker, LineDistanceSqr) {
    const vxPluecker yAxis = LineOf(vxPlane(0, 0, 1, 0), vxPlane(1, 0, 0, 0));
    const vxPluecker xAtZ1 = LineOf(vxPlane(0, 0, 1, -1), vxPlane(0, 1, 0, 0));
    EXPECT_EQ(yAxis.LineDistanceSqr(xAtZ1), 1.0f);
    EXPECT_EQ(xAtZ1.LineDistanceSqr(yAxis), 1.0f);

    // Skew lines: the y axis against the line x = 3, y = 0 along z, and a diagonal at z = -2.
    const vxPluecker zAtX3 = LineOf(vxPlane(1, 0, 0, -3), vxPlane(0, 1, 0, 0));
    EXPECT_NEAR(yAxis.LineDistanceSqr(zAtX3), 9.0f, 1e-5f);
    const vxPluecker diagonal = LineOf(vxPlane(0, 0, 1, 2), vxPlane(1, -1, 0, 0));  // z = -2, x = y
    EXPECT_NEAR(yAxis.LineDistanceSqr(diagonal), 4.0f, 1e-5f);

    // Lines that meet are 0 apart.
    const vxPluecker xAxis = LineOf(vxPlane(0, 0, 1, 0), vxPlane(0, 1, 0, 0));
    EXPECT_EQ(yAxis.LineDistanceSqr(xAxis), 0.0f);

    // Parallel lines, also the same line: -1.
    const vxPluecker yAtZ5 = LineOf(vxPlane(0, 0, 1, -5), vxPlane(1, 0, 0, 0));
    EXPECT_EQ(yAxis.LineDistanceSqr(yAtZ5), -1.0f);
    EXPECT_EQ(yAxis.LineDistanceSqr(yAxis), -1.0f);
}

// The side of one line passing another flips with the direction of either line.
TEST(Pluecker, PermutedInnerProductSide) {
    const vxPluecker yAxis = LineOf(vxPlane(0, 0, 1, 0), vxPlane(1, 0, 0, 0));
    const vxPluecker above = LineOf(vxPlane(0, 0, 1, -1), vxPlane(0, 1, 0, 0));
    const vxPluecker below = LineOf(vxPlane(0, 0, 1, 1), vxPlane(0, 1, 0, 0));
    const float sideAbove = yAxis.PermutedInnerProduct(above);
    const float sideBelow = yAxis.PermutedInnerProduct(below);
    EXPECT_NE(sideAbove, 0.0f);
    EXPECT_EQ(sideAbove, -sideBelow);
    EXPECT_EQ(above.PermutedInnerProduct(yAxis), sideAbove);  // symmetric
    const vxPluecker reversed = LineOf(vxPlane(0, 1, 0, 0), vxPlane(0, 0, 1, -1));
    EXPECT_EQ(yAxis.PermutedInnerProduct(reversed), -sideAbove);
    const vxPluecker xAxis = LineOf(vxPlane(0, 0, 1, 0), vxPlane(0, 1, 0, 0));
    EXPECT_EQ(yAxis.PermutedInnerProduct(xAxis), 0.0f);  // they meet
}

TEST(Pluecker, Text) { EXPECT_STREQ(vxPluecker(0, -1, -1, 0, 0.5f, 2).ToString(1), "0 -1 -1 0 0.5 2"); }
