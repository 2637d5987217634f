// Planes: the axial types, distance and side, fitting through one, two and more points with the
// degenerate sets, the line where two planes meet, and the text.
#include <gtest/gtest.h>

#include "core/math/Plane.h"

namespace {

class PlaneFixture : public testing::Test {
public:
    static void SetUpTestSuite() { vxMath::Init(); }
};

using PlaneFit = PlaneFixture;
using PlaneIntersect = PlaneFixture;
using PlaneBasics = PlaneFixture;

void ExpectPlane(const vxPlane& p, float a, float b, float c, float d, float tolerance) {
    EXPECT_NEAR(p.a, a, tolerance);
    EXPECT_NEAR(p.b, b, tolerance);
    EXPECT_NEAR(p.c, c, tolerance);
    EXPECT_NEAR(p.d, d, tolerance);
}

}  // namespace

TEST_F(PlaneBasics, Types) {
    struct Case {
        vxVec3 normal;
        int type;
    };
    const Case cases[] = {
        {vxVec3(1, 0, 0), 0},       {vxVec3(0, 1, 0), 1},          {vxVec3(0, 0, 1), 2},
        {vxVec3(-1, 0, 0), 3},      {vxVec3(0, -1, 0), 4},         {vxVec3(0, 0, -1), 5},
        {vxVec3(0, 0, 0), 5},       {vxVec3(0, 0.6f, 0.8f), 6},    {vxVec3(0.6f, 0, -0.8f), 7},
        {vxVec3(0.6f, 0.8f, 0), 8}, {vxVec3(0.5f, 0.5f, 0.7f), 9}, {vxVec3(-0.0f, 0, 1), 2},
        {vxVec3(2, 0, 0), 0},       {vxVec3(0, 1e-30f, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vxPlane(c.normal, 5.0f).Type(), c.type) << c.normal.ToString();
    }
    EXPECT_EQ(PLANETYPE_NEGZ, 5);
    EXPECT_EQ(PLANETYPE_NONAXIAL, 9);
}

TEST_F(PlaneBasics, DistanceAndSide) {
    const vxPlane plane(0.0f, 0.0f, 1.0f, -2.0f);  // z = 2
    EXPECT_EQ(plane.Distance(vxVec3(7, -3, 5)), 3.0f);
    EXPECT_EQ(plane.Distance(vxVec3(0, 0, 0)), -2.0f);
    EXPECT_EQ(plane.Side(vxVec3(0, 0, 2.5f)), PLANESIDE_FRONT);
    EXPECT_EQ(plane.Side(vxVec3(0, 0, 1.5f)), PLANESIDE_BACK);
    EXPECT_EQ(plane.Side(vxVec3(4, 4, 2)), PLANESIDE_ON);
    // The epsilon band is closed: exactly epsilon away is still on the plane.
    EXPECT_EQ(plane.Side(vxVec3(0, 0, 2.5f), 0.5f), PLANESIDE_ON);
    EXPECT_EQ(plane.Side(vxVec3(0, 0, 1.5f), 0.5f), PLANESIDE_ON);
    EXPECT_EQ(plane.Side(vxVec3(0, 0, 1.25f), 0.5f), PLANESIDE_BACK);

    const vxPlane flipped = -plane;
    EXPECT_EQ(flipped, vxPlane(-0.0f, -0.0f, -1.0f, 2.0f));
    EXPECT_EQ(flipped.Side(vxVec3(0, 0, 2.5f)), PLANESIDE_BACK);

    vxPlane moved = plane;
    moved.FitThroughPoint(vxVec3(1, 1, -4));
    EXPECT_EQ(moved.d, 4.0f);
    EXPECT_EQ(moved.Normal(), vxVec3(0, 0, 1));

    EXPECT_EQ(zeroPlane, vxPlane(0, 0, 0, 0));
    static_assert(sizeof(vxPlane) == 4 * sizeof(float), "four floats");
}

TEST_F(PlaneBasics, Text) {
    EXPECT_STREQ(vxPlane(0.0f, 0.6f, 0.8f, -12.5f).ToString(2), "0 0.6 0.8 -12.5");
    EXPECT_STREQ(vxPlane(1.0f, 0.0f, 0.0f, 3.0f).ToString(0), "1 0 0 3");
}

TEST_F(PlaneFit, OnePoint) {
    vxPlane plane;
    const vxVec3 point(1, 2, 3);
    ASSERT_TRUE(plane.FitPoints(&point, 1));
    EXPECT_EQ(plane, vxPlane(0, 0, 1, -3));
}

TEST_F(PlaneFit, TwoPoints) {
    vxPlane plane;
    // A horizontal pair: the plane through them is horizontal.
    const vxVec3 flat[2] = {vxVec3(1, 2, 4), vxVec3(3, -1, 4)};
    ASSERT_TRUE(plane.FitPoints(flat, 2));
    ExpectPlane(plane, 0.0f, 0.0f, 1.0f, -4.0f, 0.0f);

    // Rising along x: the normal leans back against the slope and contains the line.
    const vxVec3 slope[2] = {vxVec3(0, 5, 0), vxVec3(1, 5, 1)};
    ASSERT_TRUE(plane.FitPoints(slope, 2));
    ExpectPlane(plane, -0.70710677f, 0.0f, 0.70710677f, 0.0f, 1e-6f);
    EXPECT_EQ(plane.b, 0.0f);
    EXPECT_NEAR(plane.Distance(slope[1]), 0.0f, 1e-6f);

    // Equal points, and a vertical pair, leave the zero normal, snapped to -z.
    const vxVec3 same[2] = {vxVec3(1, 2, 3), vxVec3(1, 2, 3)};
    ASSERT_TRUE(plane.FitPoints(same, 2));
    EXPECT_EQ(plane.Normal(), vxVec3(0, 0, -1));
    EXPECT_EQ(plane.d, 3.0f);
    const vxVec3 vertical[2] = {vxVec3(1, 2, 3), vxVec3(1, 2, 8)};
    ASSERT_TRUE(plane.FitPoints(vertical, 2));
    EXPECT_EQ(plane.Normal(), vxVec3(0, 0, -1));
}

TEST_F(PlaneFit, ThreeOrMorePoints) {
    vxPlane plane;
    const vxVec3 level[3] = {vxVec3(0, 0, 5), vxVec3(4, 0, 5), vxVec3(0, 3, 5)};
    ASSERT_TRUE(plane.FitPoints(level, 3));
    EXPECT_EQ(plane.Normal(), vxVec3(0, 0, 1));  // snapped exactly
    EXPECT_EQ(plane.d, -5.0f);

    // z = x + 2y + 1 through four points: normal along (-1, -2, 1).
    const vxVec3 tilted[4] = {vxVec3(0, 0, 1), vxVec3(1, 0, 2), vxVec3(0, 1, 3), vxVec3(2, 3, 9)};
    ASSERT_TRUE(plane.FitPoints(tilted, 4));
    const float k = 0.40824829f;  // 1 / sqrt(6)
    ExpectPlane(plane, -k, -2.0f * k, k, -k, 2e-6f);
    for (const vxVec3& p : tilted) {
        EXPECT_NEAR(plane.Distance(p), 0.0f, 2e-6f);
    }

    // Off-plane points: the least-squares plane of z over x and y.
    const vxVec3 noisy[4] = {vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 1, 1)};
    ASSERT_TRUE(plane.FitPoints(noisy, 4));
    ExpectPlane(plane, 0.0f, 0.0f, 1.0f, -0.5f, 0.0f);
}

TEST_F(PlaneFit, DegenerateSetsFail) {
    const vxPlane before(0.1f, 0.2f, 0.3f, 0.4f);
    const vxVec3 collinear[3] = {vxVec3(0, 0, 0), vxVec3(1, 1, 1), vxVec3(2, 2, 2)};
    const vxVec3 vertical[4] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 1), vxVec3(1, 0, 1)};
    const vxVec3 same[3] = {vxVec3(1, 2, 3), vxVec3(1, 2, 3), vxVec3(1, 2, 3)};
    struct Case {
        const vxVec3* points;
        int count;
    };
    const Case cases[] = {{collinear, 3}, {vertical, 4}, {same, 3}, {collinear, 0}, {collinear, -1}};
    for (const Case& c : cases) {
        vxPlane plane = before;
        EXPECT_FALSE(plane.FitPoints(c.points, c.count)) << c.count;
        EXPECT_EQ(plane, before);
    }
}

TEST_F(PlaneIntersect, PerpendicularPlanes) {
    vxVec3 start(9, 9, 9);
    vxVec3 dir(9, 9, 9);
    ASSERT_TRUE(vxPlane(0, 0, 1, 0).IntersectPlane(vxPlane(1, 0, 0, 0), start, dir));
    EXPECT_EQ(start, vxVec3(0, 0, 0));
    EXPECT_EQ(dir, vxVec3(0, 1, 0));

    // z = 3 and y = -2 (plane 0 1 0 2): the line along -x through (0, -2, 3).
    ASSERT_TRUE(vxPlane(0, 0, 1, -3).IntersectPlane(vxPlane(0, 1, 0, 2), start, dir));
    EXPECT_EQ(start, vxVec3(0, -2, 3));
    EXPECT_EQ(dir, vxVec3(-1, 0, 0));
}

// The start point lies on both planes and is the point of the line nearest the origin.
TEST_F(PlaneIntersect, ObliquePlanes) {
    vxPlane first(1, 1, 0, -4);
    vxPlane second(0, 1, 1, 2);
    vxVec3 start;
    vxVec3 dir;
    ASSERT_TRUE(first.IntersectPlane(second, start, dir));
    EXPECT_EQ(dir, vxVec3(1, -1, 1));
    EXPECT_NEAR(first.Distance(start), 0.0f, 1e-6f);
    EXPECT_NEAR(second.Distance(start), 0.0f, 1e-6f);
    EXPECT_NEAR(start * dir, 0.0f, 1e-6f);
}

TEST_F(PlaneIntersect, ParallelPlanesWriteNothing) {
    vxVec3 start(9, 9, 9);
    vxVec3 dir(8, 8, 8);
    EXPECT_FALSE(vxPlane(0, 0, 1, 0).IntersectPlane(vxPlane(0, 0, 1, -5), start, dir));
    EXPECT_FALSE(vxPlane(0, 0, 1, 0).IntersectPlane(vxPlane(0, 0, -2, 1), start, dir));
    // Nearly parallel: det = 1e-6 * 1e-6 scale, below the threshold.
    EXPECT_FALSE(vxPlane(0, 0, 1, 0).IntersectPlane(vxPlane(0, 0.0005f, 1, 0), start, dir));
    EXPECT_FALSE(zeroPlane.IntersectPlane(vxPlane(1, 0, 0, 0), start, dir));
    EXPECT_EQ(start, vxVec3(9, 9, 9));
    EXPECT_EQ(dir, vxVec3(8, 8, 8));
    // Just above the threshold the line is found.
    EXPECT_TRUE(vxPlane(0, 0, 1, 0).IntersectPlane(vxPlane(0, 0.002f, 1, 0), start, dir));
}
