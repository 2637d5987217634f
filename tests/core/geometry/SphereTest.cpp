// Bounding sphere: plane sides, segment and ray tests and the fit to points.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/Sphere.h"
#include "core/math/Plane.h"

TEST(SphereTest, PlaneDistanceAndSide) {
    const vxSphere s(vxVec3(0, 0, 0), 2.0f);
    // The plane value at the sphere's centre is the signed distance, and the radius is taken off
    // towards zero: -5 becomes -3 and 5 becomes 3. At 1 the plane cuts the sphere of radius 2, so
    // the result is 0.
    EXPECT_EQ(s.PlaneDistance(vxPlane(1, 0, 0, -5)), -3.0f);
    EXPECT_EQ(s.PlaneDistance(vxPlane(1, 0, 0, 5)), 3.0f);
    EXPECT_EQ(s.PlaneDistance(vxPlane(1, 0, 0, 1)), 0.0f);
    struct Case {
        float d;
        int side;
    };
    // Radius 2 plus epsilon 0.25 gives the limit 2.25, which floats hold exactly. A centre at that
    // very distance still counts as crossing, on both sides.
    const Case cases[] = {
        {2.5f, PLANESIDE_FRONT},   {2.25f, PLANESIDE_CROSS},  // exactly radius + epsilon
        {-2.25f, PLANESIDE_CROSS}, {-2.5f, PLANESIDE_BACK},  {0.0f, PLANESIDE_CROSS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.PlaneSide(vxPlane(0, 0, 1, c.d), 0.25f), c.side) << c.d;
    }
    EXPECT_EQ(sphere_zero.GetRadius(), 0.0f);
    EXPECT_EQ(sphere_zero.GetOrigin(), zeroVec3);
}

TEST(SphereTest, LineIntersection) {
    const vxSphere s(vxVec3(1, 1, 1), 1.0f);
    struct Case {
        vxVec3 start;
        vxVec3 end;
        bool hits;
    };
    const Case cases[] = {
        {vxVec3(-5, 1, 1), vxVec3(5, 1, 1), true},    // through the centre
        {vxVec3(-5, 2, 1), vxVec3(5, 2, 1), false},   // tangent
        {vxVec3(1, 1, 1.5f), vxVec3(9, 9, 9), true},  // starts inside
        {vxVec3(9, 9, 9), vxVec3(1.5f, 1, 1), true},  // ends inside
        {vxVec3(3, 1, 1), vxVec3(9, 1, 1), false},    // points away
        {vxVec3(-5, 1, 1), vxVec3(-1, 1, 1), false},  // stops short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.LineIntersection(c.start, c.end), c.hits) << c.start.ToString() << " " << c.end.ToString();
    }
}

TEST(SphereTest, RayIntersection) {
    const vxSphere s(vxVec3(0, 0, 0), 2.0f);
    float s1 = 0.0f;
    float s2 = 0.0f;
    // The scales are multiples of the direction: s1 belongs to the far hit and s2 to the near one,
    // which is negative when it lies behind the start.
    EXPECT_TRUE(s.RayIntersection(vxVec3(0, 0, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_EQ(s1, 2.0f);
    EXPECT_EQ(s2, -2.0f);
    // The hits lie 12 and 8 units from the start. The direction has length 2, so the scales are 6
    // and 4.
    EXPECT_TRUE(s.RayIntersection(vxVec3(-10, 0, 0), vxVec3(2, 0, 0), s1, s2));
    EXPECT_FLOAT_EQ(s1, 6.0f);
    EXPECT_FLOAT_EQ(s2, 4.0f);
    EXPECT_FALSE(s.RayIntersection(vxVec3(-10, 3, 0), vxVec3(1, 0, 0), s1, s2));

    // A zero direction: whether the start lies in or on the sphere, with finite scales.
    EXPECT_TRUE(s.RayIntersection(vxVec3(1, 0, 0), zeroVec3, s1, s2));
    EXPECT_EQ(s1, 0.0f);
    EXPECT_EQ(s2, 0.0f);
    EXPECT_TRUE(s.RayIntersection(vxVec3(0, 2, 0), zeroVec3, s1, s2));
    EXPECT_FALSE(s.RayIntersection(vxVec3(5, 0, 0), zeroVec3, s1, s2));
    EXPECT_TRUE(std::isfinite(s1) && std::isfinite(s2));
}

TEST(SphereTest, FromPointsHoldsEveryPoint) {
    vxVec3 points[200];
    // The fixed seed makes the points the same on each run. Unsigned arithmetic wraps by
    // definition, and next() returns 16 middle bits scaled into [0, 1).
    unsigned state = 12345;
    auto next = [&state]() {
        state = state * 69069u + 1u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    };
    for (vxVec3& p : points) {
        // The box is long and away from the origin: x in [-100, 200), y in [5, 25), z in [-40,
        // -32).
        p.Set(next() * 300 - 100, next() * 20 + 5, next() * 8 - 40);
    }
    vxSphere s;
    s.FromPoints(points, 200);
    for (const vxVec3& p : points) {
        // The relative slack covers rounding for points that define the radius.
        EXPECT_LE((p - s.GetOrigin()).Length(), s.GetRadius() * (1.0f + 1e-6f));
    }
    s.FromPoints(points, 1);
    EXPECT_EQ(s.GetOrigin(), points[0]);
    EXPECT_EQ(s.GetRadius(), 0.0f);
    s.FromPoints(points, 0);
    EXPECT_EQ(s.GetRadius(), 0.0f);
}
