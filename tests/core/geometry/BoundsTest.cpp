// Bounds: radii, plane sides, segment and ray tests, transformed and swept bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Rotation.h"
#include "core/simd/Simd.h"
#include "core/simd/Simd_Generic.h"

namespace {

// Cube from -1 to 1 on each axis, so in the tables below a face lies 1 from the centre and an
// expected number is the centre's distance less 1.
const vxBounds unitBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));

// Closed test on each axis: a point exactly on a face counts as inside, and the tolerance widens
// the bounds on both sides to absorb rounding in rotated points.
bool Contains(const vxBounds& b, const vxVec3& p, float tolerance) {
    for (int i = 0; i < 3; i++) {
        if (p[i] < b[0][i] - tolerance || p[i] > b[1][i] + tolerance) {
            return false;
        }
    }
    return true;
}

// Reference rotation for the arc tests. ToMat3 yields only the 3x3 turn, so the origin is
// subtracted before and added back after it. Vectors are rows here and multiply the matrix from
// the left.
vxVec3 Rotated(const vxVec3& p, const vxVec3& origin, const vxVec3& axis, float angle) {
    vxRotation r(origin, axis, angle);
    return (p - origin) * r.ToMat3() + origin;
}

}  // namespace

TEST(BoundsTest, ClearAddAndVolume) {
    vxBounds b;
    b.Clear();
    EXPECT_TRUE(b.IsCleared());
    // Cleared bounds report no volume, although no point has given them a size yet.
    EXPECT_EQ(b.GetVolume(), 0.0f);
    // AddPoint returns whether the bounds changed. The first point after Clear becomes both
    // corners, and adding it again changes nothing.
    EXPECT_TRUE(b.AddPoint(vxVec3(1, 2, 3)));
    EXPECT_EQ(b[0], vxVec3(1, 2, 3));
    EXPECT_EQ(b[1], vxVec3(1, 2, 3));
    EXPECT_EQ(b.GetVolume(), 0.0f);  // a point is empty
    EXPECT_FALSE(b.AddPoint(vxVec3(1, 2, 3)));
    EXPECT_TRUE(b.AddPoint(vxVec3(3, 5, 7)));
    EXPECT_EQ(b.GetVolume(), 2.0f * 3.0f * 4.0f);
    // These bounds share the upper corner (3, 5, 7) and lie inside otherwise, so touching a face
    // is not growth.
    EXPECT_FALSE(b.AddBounds(vxBounds(vxVec3(2, 3, 4), vxVec3(3, 5, 7))));
    // The two += operators differ: with bounds it forms the union, here (0, 0, 0) to (3, 5, 7),
    // and with a vector it moves both corners, giving (1, 1, 1) to (4, 6, 8).
    b += vxBounds(vxVec3(0, 0, 0), vxVec3(1, 1, 1));
    EXPECT_EQ(b[0], vxVec3(0, 0, 0));
    b += vxVec3(1, 1, 1);
    EXPECT_EQ(b[0], vxVec3(1, 1, 1));
    EXPECT_EQ(b[1], vxVec3(4, 6, 8));
    b.Zero();
    EXPECT_EQ(b, bounds_zero);
    EXPECT_EQ(bounds_zero[0], zeroVec3);
    EXPECT_EQ(bounds_zero[1], zeroVec3);
}

TEST(BoundsTest, Radius) {
    const vxBounds b(vxVec3(-1, -2, -3), vxVec3(4, 1, 2));
    // The radius reaches the farthest corner, picked per axis by magnitude: 4 from x, -2 from y
    // and -3 from z, which makes the square root of 29.
    EXPECT_EQ(b.GetRadius(), vxMath::Sqrt(16.0f + 4.0f + 9.0f));
    EXPECT_EQ(b.GetRadius(zeroVec3), b.GetRadius());
    // Measured from the corner (4, 1, 2), the far sides are 5, 3 and 5 away, hence 25 + 9 + 25.
    EXPECT_EQ(b.GetRadius(vxVec3(4, 1, 2)), vxMath::Sqrt(25.0f + 9.0f + 25.0f));
}

TEST(BoundsTest, PlaneDistanceAndSide) {
    struct Case {
        vxPlane plane;
        float distance;
        int side;  // epsilon 0.1
    };
    // A plane holds a, b, c, d with ax + by + cz + d = 0, so (1, 0, 0, 3) is x = -3. The cube's
    // centre is 3 in front of it and the cube reaches 1 towards it, leaving 2. Planes that cut the
    // cube give 0, and a side is reported only when the distance exceeds epsilon.
    const Case cases[] = {
        {vxPlane(1, 0, 0, 0), 0.0f, PLANESIDE_CROSS},          // cuts through the middle
        {vxPlane(1, 0, 0, 3), 2.0f, PLANESIDE_FRONT},          // x = -3: bounds in front by 2
        {vxPlane(1, 0, 0, -3), -2.0f, PLANESIDE_BACK},         // x = 3: behind by 2
        {vxPlane(0, 0, -1, -1.05f), -0.05f, PLANESIDE_CROSS},  // 0.05 behind is within epsilon
        {vxPlane(0, 0, 1, 1.05f), 0.05f, PLANESIDE_CROSS},     // 0.05 in front is still "cross"
        {vxPlane(0, 0, 1, 1.5f), 0.5f, PLANESIDE_FRONT},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(unitBounds.PlaneDistance(c.plane), c.distance, 1e-6f) << c.plane.ToString();
        EXPECT_EQ(unitBounds.PlaneSide(c.plane, 0.1f), c.side) << c.plane.ToString();
    }
    // A diagonal plane: the nearest corner decides.
    const vxPlane diagonal(vxVec3(1, 1, 1) * vxMath::SqrtThird, 3.0f);
    // Along the diagonal normal the cube reaches 3 times 1/sqrt(3), which is sqrt(3), so the
    // distance is about 3 - 1.732 = 1.268.
    EXPECT_NEAR(unitBounds.PlaneDistance(diagonal), 3.0f - vxMath::Sqrt3, 1e-5f);
}

TEST(BoundsTest, LineIntersection) {
    struct Case {
        vxVec3 start;
        vxVec3 end;
        bool hits;
    };
    // Contact counts as a hit, and a segment of zero length is tested as a point. In the row from
    // (-3, 0, 0) to (0, 3, 0) the segment overlaps the cube on x, y and z taken separately, yet at
    // x = -1 it is already at y = 2. Only an axis perpendicular to the segment separates them. The
    // last row passes exactly through (-1, 1) and touches.
    const Case cases[] = {
        {vxVec3(-5, 0, 0), vxVec3(5, 0, 0), true},        // straight through
        {vxVec3(-5, 0, 0), vxVec3(-1, 0, 0), true},       // ends exactly on a face
        {vxVec3(-5, 1, 1), vxVec3(5, 1, 1), true},        // runs along an edge
        {vxVec3(-5, 0, 0), vxVec3(-1.01f, 0, 0), false},  // stops short
        {vxVec3(0, 0, 0), vxVec3(0, 0, 0), true},         // a point inside
        {vxVec3(1, 1, 1), vxVec3(1, 1, 1), true},         // a point on a corner
        {vxVec3(2, 0, 0), vxVec3(2, 0, 0), false},        // a point outside
        {vxVec3(-3, 0, 0), vxVec3(0, 3, 0), false},       // passes the corner diagonally (cross axis)
        {vxVec3(-2, 0, 0), vxVec3(0, 2, 0), true},        // touches the edge x = -1, y = 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unitBounds.LineIntersection(c.start, c.end), c.hits) << c.start.ToString() << " " << c.end.ToString();
    }
}

// Scale is a parameter along dir, not a distance: from x = -5 the face at x = -1 is 4 away, which
// is 4 for dir (1, 0, 0) but 2 for dir (2, 0, 0). The line is not cut off at the start, so bounds
// behind it are hit with a negative scale: -10 + (-9)(-1) = -1. When several axes need a parameter
// the largest counts: from (-5, -3, 0) x needs 4 and y needs 2, and at 4 the point is (-1, 1, 0),
// on an edge.
TEST(BoundsTest, RayIntersection) {
    struct Case {
        vxVec3 start;
        vxVec3 dir;
        bool hits;
        float scale;
    };
    const Case cases[] = {
        {vxVec3(0, 0, 0), vxVec3(1, 0, 0), true, 0.0f},  // inside
        {vxVec3(-5, 0, 0), vxVec3(1, 0, 0), true, 4.0f},    {vxVec3(-5, 0, 0), vxVec3(2, 0, 0), true, 2.0f},
        {vxVec3(-10, 0, 0), vxVec3(-1, 0, 0), true, -9.0f},  // bounds behind the start
        {vxVec3(-5, 0, 0), vxVec3(0, 1, 0), false, 0.0f},    // outside on x with no x motion
        {vxVec3(-5, 5, 0), vxVec3(1, 0, 0), false, 4.0f},    // misses above
        {vxVec3(-5, -5, 0), vxVec3(1, 1, 0), true, 4.0f},    // enters through the edge
        {vxVec3(-5, -3, 0), vxVec3(1, 1, 0), true, 4.0f},    // x has the larger parameter
    };
    for (const Case& c : cases) {
        // The odd starting value shows that scale is written on every row, misses included: the
        // ray passing above the cube still reports 4.
        float scale = 123.0f;
        EXPECT_EQ(unitBounds.RayIntersection(c.start, c.dir, scale), c.hits) << c.start.ToString();
        EXPECT_EQ(scale, c.scale) << c.start.ToString();
    }
}

TEST(BoundsTest, TransformedAndTranslated) {
    const vxBounds b(vxVec3(0, 0, 0), vxVec3(2, 1, 1));
    vxBounds t;
    // A yaw of 90 turns x into y and y into -x. The size 2 by 1 by 1 becomes x from -1 to 0 and y
    // from 0 to 2, and the origin then moves x to 9 to 10.
    t.FromTransformedBounds(b, vxVec3(10, 0, 0), vxAngles(0, 90, 0).ToMat3());
    EXPECT_TRUE(t[0].Compare(vxVec3(9, 0, 0), 1e-5f)) << t[0].ToString();
    EXPECT_TRUE(t[1].Compare(vxVec3(10, 2, 1), 1e-5f)) << t[1].ToString();

    // Any rotation: the corners of the placed bounds lie inside.
    const vxMat3 axis = vxAngles(30, 47, -12).ToMat3();
    t.FromTransformedBounds(b, vxVec3(1, 2, 3), axis);
    vxVec3 corners[8];
    b.ToPoints(corners);
    for (const vxVec3& c : corners) {
        EXPECT_TRUE(Contains(t, c * axis + vxVec3(1, 2, 3), 1e-5f));
    }

    t.FromBoundsTranslation(b, vxVec3(1, 2, 3), mat3Identity, zeroVec3);
    EXPECT_EQ(t, vxBounds(vxVec3(1, 2, 3), vxVec3(3, 3, 4)));
    // A sweep stretches only the side it moves towards: -1 on x lowers the minimum from 1 to 0,
    // and +2 on y raises the maximum from 3 to 5. The opposite sides stay where the start position
    // put them.
    t.FromBoundsTranslation(b, vxVec3(1, 2, 3), mat3Identity, vxVec3(-1, 2, 0));
    EXPECT_EQ(t, vxBounds(vxVec3(0, 2, 3), vxVec3(3, 5, 4)));

    // The second argument is a translation, not an end point: the path runs from (1, 1, 1) to (-1,
    // 4, 1).
    t.FromPointTranslation(vxVec3(1, 1, 1), vxVec3(-2, 3, 0));
    EXPECT_EQ(t, vxBounds(vxVec3(-1, 1, 1), vxVec3(1, 4, 1)));
}

// Placed boxes and their union pinned to the bit on a table of boxes, rotations and origins:
// signed zeros, far-apart magnitudes, an empty box and boxes that do not widen the union.
TEST(BoundsTest, PlacedBoxesAndTheirUnionKeepTheirBits) {
    struct Case {
        vxBounds box;
        vxAngles turn;
        vxVec3 origin;
    };
    // The order of the rows matters, because the union is hashed after each one. The first five
    // widen it; the last two lie near the coordinate origin, inside what the earlier boxes already
    // cover.
    const Case cases[] = {
        {vxBounds(vxVec3(-1, -1, -0.5f), vxVec3(1, 1, 0.5f)), vxAngles(0, 0, 0), vxVec3(0, 0, 0)},
        {vxBounds(vxVec3(0, 0, 0), vxVec3(2, 1, 1)), vxAngles(0, 90, 0), vxVec3(10, 0, 0)},
        {vxBounds(vxVec3(-0.0f, -3, 2), vxVec3(0.0f, 5, 2)), vxAngles(30, 47, -12), vxVec3(-0.0f, 1, -1)},
        {vxBounds(vxVec3(-1e-3f, -2e4f, 7), vxVec3(3e-3f, 1e4f, 9)), vxAngles(-89, 181, 33), vxVec3(1e5f, -2e5f, 3)},
        {vxBounds(vxVec3(-0.25f, -0.5f, -0.75f), vxVec3(0.25f, 0.5f, 0.75f)), vxAngles(12.5f, -200, 90),
         vxVec3(-7.5f, 3, 0.125f)},
        {vxBounds(vxVec3(1, 1, 1), vxVec3(1, 1, 1)), vxAngles(45, 45, 45), vxVec3(-0.0f, -0.0f, -0.0f)},
        {vxBounds(vxVec3(-0.1f, -0.1f, -0.1f), vxVec3(0.1f, 0.1f, 0.1f)), vxAngles(1, 2, 3), vxVec3(0.5f, 0.5f, 0.5f)},
    };
    uint32_t placed = 2166136261u;
    uint32_t unions = 2166136261u;
    // Feeds the minimum corner and then the maximum corner into the hash, one whole 32-bit float
    // at a time. The bits are copied with memcpy because a comparison of values would treat -0 and
    // +0 as equal. Each step depends on the previous hash, so order counts as well.
    const auto add = [](uint32_t& hash, const vxBounds& b) {
        for (int i = 0; i < 6; i++) {
            const float value = b[i / 3][i % 3];
            uint32_t bits;
            memcpy(&bits, &value, sizeof(bits));
            hash = (hash ^ bits) * 16777619u;
        }
    };
    vxBounds total;
    total.Clear();
    int widened = 0;
    for (const Case& c : cases) {
        vxBounds t;
        t.FromTransformedBounds(c.box, c.origin, c.turn.ToMat3());
        add(placed, t);
        widened += total.AddBounds(t) ? 1 : 0;
        add(unions, total);
    }
    // These sums change with the last bit of any corner, so even reordering float operations in
    // the transform or the union can fail here while the tolerance tests above still pass.
    EXPECT_EQ(placed, 1138187021u);
    EXPECT_EQ(unions, 1119706129u);
    EXPECT_EQ(widened, 5);
}

TEST(BoundsTest, FromPointsAndToPoints) {
    const vxVec3 points[] = {vxVec3(1, -2, 3), vxVec3(-4, 5, 0), vxVec3(2, 2, -7)};
    vxBounds b;
    b.FromPoints(points, 3);
    EXPECT_EQ(b, vxBounds(vxVec3(-4, -2, -7), vxVec3(2, 5, 3)));
    // No points leave the bounds cleared rather than at zero, so points added later are not joined
    // with the coordinate origin.
    b.FromPoints(points, 0);
    EXPECT_TRUE(b.IsCleared());

    vxVec3 corners[8];
    vxBounds(vxVec3(0, 0, 0), vxVec3(1, 1, 1)).ToPoints(corners);
    // Corners 0 to 3 go round the lower face and 4 to 7 round the upper one in the same order, so
    // corner i + 4 lies above corner i.
    const vxVec3 expected[8] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0),
                                vxVec3(0, 0, 1), vxVec3(1, 0, 1), vxVec3(1, 1, 1), vxVec3(0, 1, 1)};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(corners[i], expected[i]) << i;
    }
}

// The bounds of a point array are the SIMD processor's work, so a faster processor serves them.
TEST(BoundsTest, FromPointsGoesThroughTheSimdProcessor) {
    // Overriding one MinMax would hide any overloads of that name in the base class; the using
    // declaration keeps them visible.
    struct CountingSimd : vxSIMD_Generic {
        using vxSIMD_Generic::MinMax;
        int calls = 0;
        void MinMax(vxVec3& min, vxVec3& max, const vxVec3* src, const int count) override {
            calls++;
            vxSIMD_Generic::MinMax(min, max, src, count);
        }
    } counting;
    // The processor is a global pointer and the counting one lives on this stack frame. It is put
    // back before the checks so that no later test can reach a destroyed object.
    vxSIMDProcessor* saved = simdProcessor;
    simdProcessor = &counting;
    const vxVec3 points[] = {vxVec3(1, -2, 3), vxVec3(-4, 5, 0)};
    vxBounds b;
    b.FromPoints(points, 2);
    simdProcessor = saved;
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(b, vxBounds(vxVec3(-4, -2, 0), vxVec3(1, 5, 3)));
}

// The arc lies on a circle of radius 5 and crosses the positive x axis in the middle, so x peaks
// at 5 although the end points have only 3 and 4. Bounds of the two ends alone would miss it. On y
// the ends themselves are the extremes, -4 and 3.
TEST(BoundsTest, PointArcBounds) {
    // A quarter turn about z through the origin from (3, -4, 0) to (4, 3, 0) passes x = 5.
    const vxRotation quarter(zeroVec3, vxVec3(0, 0, 1), -90.0f);
    // Pins the sense of the angle first: -90 about +z takes (3, -4, 0) to (4, 3, 0). With the
    // other sense the expected extremes would belong to a different arc.
    ASSERT_TRUE(Rotated(vxVec3(3, -4, 0), zeroVec3, vxVec3(0, 0, 1), -90.0f).Compare(vxVec3(4, 3, 0), 1e-5f));
    vxBounds b;
    b.FromPointRotation(vxVec3(3, -4, 0), quarter);
    EXPECT_NEAR(b[0].x, 3.0f, 1e-5f);
    EXPECT_NEAR(b[1].x, 5.0f, 1e-5f);
    EXPECT_NEAR(b[0].y, -4.0f, 1e-5f);
    EXPECT_NEAR(b[1].y, 3.0f, 1e-5f);
    EXPECT_EQ(b[0].z, 0.0f);
    EXPECT_EQ(b[1].z, 0.0f);

    // A point on the rotation axis does not move.
    b.FromPointRotation(vxVec3(0, 0, 7), quarter);
    EXPECT_TRUE(b[0].Compare(vxVec3(0, 0, 7), 1e-6f));
    EXPECT_TRUE(b[1].Compare(vxVec3(0, 0, 7), 1e-6f));
}

// The bounds must hold every position passed during the rotation, about the rotation's own
// origin, for small and large angles alike.
TEST(BoundsTest, RotationBoundsHoldSampledPath) {
    struct Case {
        vxVec3 origin;
        vxVec3 axis;
        float angle;
    };
    vxVec3 tilted(1, 2, 3);
    tilted.Normalize();
    // The angles run from an eighth of a turn to two full turns, in both directions, with origins
    // far from the point and axes both aligned and tilted.
    const Case cases[] = {
        {zeroVec3, vxVec3(0, 0, 1), 45.0f},      {vxVec3(100, -50, 20), vxVec3(0, 0, 1), 170.0f},
        {vxVec3(5, 5, 5), tilted, -120.0f},      {vxVec3(1000, 0, 0), vxVec3(0, 1, 0), 180.0f},
        {vxVec3(-300, 40, 7), tilted, 270.0f},   {vxVec3(64, 64, 0), vxVec3(1, 0, 0), -360.0f},
        {vxVec3(2000, 2000, 0), tilted, 720.0f},
    };
    const vxVec3 point(130, -20, 45);
    const vxBounds box(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));
    const vxVec3 boxOrigin(120, 10, -30);
    const vxMat3 boxAxis = vxAngles(0, 30, 0).ToMat3();
    for (const Case& c : cases) {
        const vxRotation rotation(c.origin, c.axis, c.angle);
        vxBounds pointBounds;
        pointBounds.FromPointRotation(point, rotation);
        vxBounds boxBounds;
        // The box is first placed by boxAxis and boxOrigin and then turned about the rotation's
        // origin; the samples below repeat these steps in the same order.
        boxBounds.FromBoundsRotation(box, boxOrigin, boxAxis, rotation);
        vxVec3 corners[8];
        box.ToPoints(corners);
        const float tolerance = 1e-3f;
        const int steps = 72;
        for (int s = 0; s <= steps; s++) {
            // Samples 0 and 72 are the two ends. A step is 10 degrees for the 720 case and 0.625
            // for the 45 case. The loop proves that nothing sticks out, not that the bounds are
            // tight.
            const float angle = c.angle * s / steps;
            EXPECT_TRUE(Contains(pointBounds, Rotated(point, c.origin, c.axis, angle), tolerance))
                << c.angle << " step " << s;
            for (int k = 0; k < 8; k++) {
                const vxVec3 placed = corners[k] * boxAxis + boxOrigin;
                EXPECT_TRUE(Contains(boxBounds, Rotated(placed, c.origin, c.axis, angle), tolerance))
                    << c.angle << " step " << s << " corner " << k;
            }
            // This point lies inside the box, so it is a mix of the corners and must stay within
            // the bounds too.
            const vxVec3 inner = vxVec3(3, -7, 50) * boxAxis + boxOrigin;
            EXPECT_TRUE(Contains(boxBounds, Rotated(inner, c.origin, c.axis, angle), tolerance));
        }
    }
}

TEST(BoundsTest, FullTurnBoundsStayNearTheRotationOrigin) {
    // Far from the coordinate origin the bounds of a full turn are the point's circle there.
    const vxRotation turn(vxVec3(5000, 5000, 0), vxVec3(0, 0, 1), 360.0f);
    vxBounds b;
    b.FromPointRotation(vxVec3(5010, 5000, 3), turn);
    EXPECT_TRUE(b[0].Compare(vxVec3(4990, 4990, 3), 1e-2f)) << b[0].ToString();
    EXPECT_TRUE(b[1].Compare(vxVec3(5010, 5010, 3), 1e-2f)) << b[1].ToString();
}
