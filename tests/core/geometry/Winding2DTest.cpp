// 2D winding: growth by a box and a distance, cutting, measures, tests and the 16-point limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/Winding2D.h"
#include "core/math/Plane.h"
#include "tests/core/geometry/CommonResetFixture.h"
#include "tests/support/TestCommon.h"

namespace {

// Compared with everything testCommon.printed has collected, so the text must match to the last
// character, newline included. An equality check also shows that the warning came out exactly
// once.
const char* const overflowWarning = "WARNING: vxWinding2D -> MAX_POINTS_ON_WINDING_2D overflowed\n";

// Points go in through AddPoint in list order, so a list past the limit would lose its tail and
// print the warning.
vxWinding2D Make(const std::vector<vxVec2>& pts) {
    vxWinding2D w;
    for (const vxVec2& p : pts) {
        w.AddPoint(p);
    }
    return w;
}

// A regular polygon, clockwise (x right, y up).
vxWinding2D Regular(int n, float radius, float phase = 0.1f) {
    vxWinding2D w;
    for (int k = 0; k < n; k++) {
        // The falling angle makes the order clockwise. With 16 points the step is 22.5 degrees, so
        // the default phase of 0.1 radians keeps corners off the axes, while a phase of 0 puts
        // point 0 at (radius, 0).
        const float a = phase - vxMath::TwoPi * k / n;
        w.AddPoint(vxVec2(radius * std::cos(a), radius * std::sin(a)));
    }
    return w;
}

// Clockwise from the origin, so edge 0 is the left side, 1 the top, 2 the right and 3 the bottom.
// The edge numbers and area signs expected below depend on this order.
const std::vector<vxVec2> unitSquare = {vxVec2(0, 0), vxVec2(0, 1), vxVec2(1, 1), vxVec2(1, 0)};

// Searches every position, so a check doesn't depend on which corner a result starts at. An
// epsilon of 0 asks for exact coordinates.
bool HasPoint(const vxWinding2D& w, const vxVec2& p, float epsilon) {
    for (int i = 0; i < w.GetNumPoints(); i++) {
        if (w[i].Compare(p, epsilon)) {
            return true;
        }
    }
    return false;
}

using Winding2DTest = CommonResetTest;

}  // namespace

TEST_F(Winding2DTest, SquareMeasuresAndInside) {
    const vxWinding2D w = Make(unitSquare);
    // The area is signed: clockwise order gives a negative value, and CopyAndReverse gets +1 for
    // the same square reversed.
    EXPECT_EQ(w.GetArea(), -1.0f);
    EXPECT_EQ(w.GetCenter(), vxVec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(w.GetRadius(vxVec2(0.5f, 0.5f)), vxMath::Sqrt(0.5f));
    vxVec2 bounds[2];
    w.GetBounds(bounds);
    EXPECT_EQ(bounds[0], vxVec2(0, 0));
    EXPECT_EQ(bounds[1], vxVec2(1, 1));
    // Without points the bounds come out inverted, minimum at +infinity and maximum at -infinity,
    // rather than as a box at the origin.
    vxWinding2D().GetBounds(bounds);
    EXPECT_EQ(bounds[0].x, vxMath::Infinity);
    EXPECT_EQ(bounds[1].x, -vxMath::Infinity);

    EXPECT_TRUE(w.PointInside(vxVec2(0.5f, 0.5f), 0.0f));
    EXPECT_FALSE(w.PointInside(vxVec2(1.5f, 0.5f), 0.0f));
    EXPECT_TRUE(w.PointInside(vxVec2(1.0f, 0.5f), 0.0f));   // on an edge
    EXPECT_TRUE(w.PointInside(vxVec2(1.05f, 0.5f), 0.1f));  // within the tolerance
    EXPECT_FALSE(w.IsTiny());
    EXPECT_TRUE(Make({vxVec2(0, 0), vxVec2(0, 0.1f), vxVec2(0.1f, 0.1f)}).IsTiny());
}

TEST_F(Winding2DTest, IsHuge) {
    // A coordinate of exactly 131072 already counts as huge, on either side of zero. Floats hold
    // these whole numbers exactly, so rounding can't blur the limit.
    const float xs[] = {131072.0f, -131072.0f, 131071.0f, -131071.0f};
    const bool huge[] = {true, true, false, false};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Make({vxVec2(0, 0), vxVec2(xs[i], 1), vxVec2(1, 0)}).IsHuge(), huge[i]) << xs[i];
    }
}

TEST_F(Winding2DTest, ExpandByBox) {
    vxWinding2D w = Make(unitSquare);
    w.ExpandByBox(vxVec2(-0.5f, -0.5f), vxVec2(0.5f, 0.5f));
    ASSERT_EQ(w.GetNumPoints(), 4);
    for (const vxVec2& p : {vxVec2(-0.5f, -0.5f), vxVec2(-0.5f, 1.5f), vxVec2(1.5f, 1.5f), vxVec2(1.5f, -0.5f)}) {
        EXPECT_TRUE(HasPoint(w, p, 1e-5f)) << p.ToString();
    }

    // A diamond gains an axial bevel at each tip.
    vxWinding2D diamond = Make({vxVec2(0, 1), vxVec2(1, 0), vxVec2(0, -1), vxVec2(-1, 0)});
    // The edge x + y = 1 moves out to x + y = 3, because the box corner (1, 1) reaches furthest
    // along its normal. Alone, the moved edges would meet at (0, 3); the bevel y = 2 cuts that tip
    // off at (-1, 2) and (1, 2).
    diamond.ExpandByBox(vxVec2(-1, -1), vxVec2(1, 1));
    ASSERT_EQ(diamond.GetNumPoints(), 8);
    for (const vxVec2& p : {vxVec2(-1, 2), vxVec2(1, 2), vxVec2(2, 1), vxVec2(2, -1)}) {
        EXPECT_TRUE(HasPoint(diamond, p, 1e-4f)) << p.ToString();
    }
    EXPECT_TRUE(diamond.PointInside(vxVec2(1.9f, 0), 0.0f));
    EXPECT_FALSE(diamond.PointInside(vxVec2(1.8f, 1.8f), 0.0f));

    vxWinding2D empty;
    empty.ExpandByBox(vxVec2(-1, -1), vxVec2(1, 1));
    EXPECT_EQ(empty.GetNumPoints(), 0);
    EXPECT_EQ(testCommon.printed, "");
}

TEST_F(Winding2DTest, AxialBevel) {
    vxVec3 bevel;
    // Normals swinging across the y axis: the corner is extreme in y.
    EXPECT_TRUE(vxWinding2D::AxialBevel(vxVec3(0.6f, 0.8f, 0), vxVec3(-0.6f, 0.8f, 0), vxVec2(0, 3), bevel));
    EXPECT_EQ(bevel, vxVec3(0, 1, -3));
    EXPECT_TRUE(vxWinding2D::AxialBevel(vxVec3(0.8f, 0.6f, 0), vxVec3(0.8f, -0.6f, 0), vxVec2(2, 0), bevel));
    EXPECT_EQ(bevel, vxVec3(1, 0, -2));
    // Neither component changes sign between these normals, so no bevel is due. In the next case x
    // does change sign, but at 0.05 both normals are too near the axis for one.
    EXPECT_FALSE(vxWinding2D::AxialBevel(vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec2(0, 0), bevel));
    EXPECT_FALSE(vxWinding2D::AxialBevel(vxVec3(0.05f, 1, 0), vxVec3(-0.05f, 1, 0), vxVec2(0, 0), bevel));
}

TEST_F(Winding2DTest, Expand) {
    vxWinding2D w = Make(unitSquare);
    w.Expand(1.0f);
    // Each edge moves by 1, so a corner shifts by 1 in both x and y, not by 1 along its diagonal.
    EXPECT_EQ(w[0], vxVec2(-1, -1));
    EXPECT_EQ(w[2], vxVec2(2, 2));
}

TEST_F(Winding2DTest, SplitAndClip) {
    const vxWinding2D w = Make(unitSquare);
    vxWinding2D* front;
    vxWinding2D* back;
    // Front is x > 0.5. Split allocates the parts it hands out, and the caller deletes them.
    ASSERT_EQ(w.Split(vxVec3(1, 0, -0.5f), 0.1f, &front, &back), PLANESIDE_CROSS);
    ASSERT_EQ(front->GetNumPoints(), 4);
    ASSERT_EQ(back->GetNumPoints(), 4);
    int exact = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_GE((*front)[i].x, 0.5f);
        EXPECT_LE((*back)[i].x, 0.5f);
        // Counts points exactly on the line: an axial cut must set the coordinate itself, without
        // interpolation error.
        exact += (*front)[i].x == 0.5f;
    }
    EXPECT_EQ(exact, 2);
    EXPECT_FLOAT_EQ(front->GetArea() + back->GetArea(), -1.0f);
    delete front;
    delete back;

    // Lying on the line: back for Split, kept by ClipInPlace only with keepOn.
    const vxWinding2D flat = Make({vxVec2(0, 0), vxVec2(0, 1), vxVec2(0, 2)});
    EXPECT_EQ(flat.Split(vxVec3(1, 0, 0), 0.1f, &front, &back), PLANESIDE_BACK);
    EXPECT_EQ(front, nullptr);
    EXPECT_EQ(back->GetNumPoints(), 3);
    delete back;
    vxWinding2D clip = flat;
    EXPECT_TRUE(clip.ClipInPlace(vxVec3(1, 0, 0), 0.1f, true));
    EXPECT_EQ(clip.GetNumPoints(), 3);
    // Without keepOn the same winding is emptied and the call returns false.
    EXPECT_FALSE(clip.ClipInPlace(vxVec3(1, 0, 0), 0.1f, false));
    EXPECT_EQ(clip.GetNumPoints(), 0);

    clip = w;
    EXPECT_TRUE(clip.ClipInPlace(vxVec3(-1, 0, 0.25f), 0.1f));  // keeps x < 0.25
    ASSERT_EQ(clip.GetNumPoints(), 4);
    EXPECT_FLOAT_EQ(clip.GetArea(), -0.25f);
    EXPECT_TRUE(HasPoint(clip, vxVec2(0.25f, 1), 0.0f));
    EXPECT_TRUE(clip.ClipInPlace(vxVec3(1, 0, 5), 0.1f));  // wholly in front
    EXPECT_EQ(clip.GetNumPoints(), 4);
}

TEST_F(Winding2DTest, CopyAndReverse) {
    const vxWinding2D w = Make(unitSquare);
    vxWinding2D* copy = w.Copy();
    vxWinding2D* reverse = w.Reverse();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ((*copy)[i], w[i]);
        EXPECT_EQ((*reverse)[3 - i], w[i]);
    }
    EXPECT_EQ(reverse->GetArea(), 1.0f);
    delete copy;
    delete reverse;
}

TEST_F(Winding2DTest, PlaneDistanceAndSide) {
    const vxWinding2D w = Make(unitSquare);
    // The result is the signed distance of the nearest point, or 0 when the line passes between
    // points. Here x - 2 is -2 and -1 at the corners, giving -1.
    EXPECT_EQ(w.PlaneDistance(vxVec3(1, 0, -2)), -1.0f);
    EXPECT_EQ(w.PlaneDistance(vxVec3(1, 0, -0.5f)), 0.0f);
    EXPECT_EQ(w.PlaneDistance(vxVec3(1, 0, 3)), 3.0f);
    EXPECT_EQ(vxWinding2D().PlaneDistance(vxVec3(1, 0, 0)), vxMath::Infinity);
    EXPECT_EQ(w.PlaneSide(vxVec3(1, 0, -0.5f), 0.1f), PLANESIDE_CROSS);
    EXPECT_EQ(w.PlaneSide(vxVec3(1, 0, -2), 0.1f), PLANESIDE_BACK);
    EXPECT_EQ(w.PlaneSide(vxVec3(1, 0, 2), 0.1f), PLANESIDE_FRONT);
    // Points within epsilon take no side, so the left edge on the line leaves the decision to the
    // right edge at distance 1.
    EXPECT_EQ(w.PlaneSide(vxVec3(1, 0, 0), 0.1f), PLANESIDE_FRONT);
    EXPECT_EQ(vxWinding2D().PlaneSide(vxVec3(1, 0, 0), 0.1f), PLANESIDE_ON);
}

TEST_F(Winding2DTest, LineAndRayIntersection) {
    const vxWinding2D w = Make(unitSquare);
    EXPECT_TRUE(w.LineIntersection(vxVec2(-1, 0.5f), vxVec2(2, 0.5f)));
    EXPECT_TRUE(w.LineIntersection(vxVec2(-1, 0.5f), vxVec2(0.5f, 0.5f)));  // ends inside
    EXPECT_FALSE(w.LineIntersection(vxVec2(-2, 0.5f), vxVec2(-1, 0.5f)));   // stops short
    EXPECT_FALSE(w.LineIntersection(vxVec2(-1, 2), vxVec2(2, 2)));          // passes above

    float s1 = -1.0f;
    float s2 = -1.0f;
    int edges[2] = {-1, -1};
    // The ray starts at x = -1 with unit speed, so it enters at x = 0 after 1 and leaves at x = 1
    // after 2.
    ASSERT_TRUE(w.RayIntersection(vxVec2(-1, 0.5f), vxVec2(1, 0), s1, s2, edges));
    EXPECT_EQ(s1, 1.0f);
    EXPECT_EQ(s2, 2.0f);
    EXPECT_EQ(edges[0], 0);  // the left edge (0,0)-(0,1)
    EXPECT_EQ(edges[1], 2);  // the right edge (1,1)-(1,0)
    ASSERT_TRUE(w.RayIntersection(vxVec2(3, 0.5f), vxVec2(-1, 0), s1, s2, nullptr));
    EXPECT_EQ(s1, 2.0f);
    EXPECT_EQ(s2, 3.0f);
    // A miss also resets both scales to 0, overwriting the 2 and 3 of the previous hit.
    EXPECT_FALSE(w.RayIntersection(vxVec2(-1, 3), vxVec2(1, 0), s1, s2, edges));
    EXPECT_EQ(s1, 0.0f);
    EXPECT_EQ(s2, 0.0f);
}

TEST_F(Winding2DTest, Print) {
    Make({vxVec2(1, -2.25f), vxVec2(100, 0)}).Print();
    // A float holds -2.25 exactly, so one decimal is a tie and rounds to the even digit, -2.2.
    EXPECT_EQ(testCommon.printed, "(  1.0,  -2.2)\n(100.0,   0.0)\n");
}

// Past 16 points every operation stops at the limit with a warning instead of writing beyond.
TEST_F(Winding2DTest, SixteenPointLimit) {
    vxWinding2D w = Regular(16, 10);
    ASSERT_EQ(w.GetNumPoints(), 16);
    EXPECT_EQ(testCommon.printed, "");
    w.AddPoint(vxVec2(50, 50));
    EXPECT_EQ(w.GetNumPoints(), 16);
    EXPECT_EQ(testCommon.printed, overflowWarning);

    // Cutting a sliver off one corner of a 16-gon leaves a 17-point front part.
    testCommon.Reset();
    const vxVec2 corner = w[0];
    vxVec2 dir = corner;
    dir.Normalize();
    // Point 0 lies 10 along dir, so its value is 9.99 - 10 = -0.01, behind by more than the
    // epsilon of 0.001. Its neighbours lie at 10 * cos(22.5 degrees), about 9.24, and stay in
    // front.
    const vxVec3 line(-dir.x, -dir.y, 9.99f);  // front is everything but the tip at point 0
    vxWinding2D* front;
    vxWinding2D* back;
    ASSERT_EQ(w.Split(line, 0.001f, &front, &back), PLANESIDE_CROSS);
    EXPECT_EQ(front->GetNumPoints(), 16);
    // The back part is the tip plus the two split points. The front needs 15 + 2 = 17 and loses
    // one.
    EXPECT_EQ(back->GetNumPoints(), 3);
    EXPECT_EQ(testCommon.printed, overflowWarning);
    delete front;
    delete back;

    // ClipInPlace: a result of exactly 16 points is taken; 17 keeps the winding as it was.
    testCommon.Reset();
    vxWinding2D clip = w;
    EXPECT_TRUE(clip.ClipInPlace(line, 0.001f));
    EXPECT_EQ(clip.GetNumPoints(), 16);
    EXPECT_EQ(clip[0], corner);
    EXPECT_EQ(testCommon.printed, overflowWarning);
    vxWinding2D fifteen = Regular(15, 10);
    vxVec2 d15 = fifteen[0];
    d15.Normalize();
    // Here 15 - 1 + 2 = 16 points just fit.
    EXPECT_TRUE(fifteen.ClipInPlace(vxVec3(-d15.x, -d15.y, 9.99f), 0.001f));
    EXPECT_EQ(fifteen.GetNumPoints(), 16);

    // Growing a 16-gon by a box needs its 16 edge lines plus 4 bevels where the normals cross
    // the axes: at most 16 lines are kept.
    testCommon.Reset();
    // Phase 0 puts corners on the axes, so the edge normals pass each axis at 11.25 degrees to
    // either side and none is axial already.
    vxWinding2D grown = Regular(16, 10, 0.0f);
    grown.ExpandByBox(vxVec2(-1, -1), vxVec2(1, 1));
    EXPECT_LE(grown.GetNumPoints(), 16);
    EXPECT_NE(testCommon.printed.find(overflowWarning), std::string::npos);
}
