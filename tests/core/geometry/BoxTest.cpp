// Oriented box: growth, plane, box, line and ray tests, the fit to points and the silhouettes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/Bounds.h"
#include "core/geometry/Box.h"
#include "core/math/Angles.h"
#include "core/math/Plane.h"

namespace {

// Has the same corners as a cube from -1 to 1, with the axes of the frame along x, y and z.
const vxBox unitBox(zeroVec3, vxVec3(1, 1, 1), mat3Identity);

// The point in box space lies within the extents (plus a tolerance).
bool BoxHolds(const vxBox& box, const vxVec3& p, float tolerance) {
    // The offset from the centre is projected on each axis by a dot product. That equals a
    // distance only while the axes have unit length, which is why the tests below check the frame
    // separately.
    const vxVec3 d = p - box.GetCenter();
    for (int k = 0; k < 3; k++) {
        if (std::fabs(d * box.GetAxis()[k]) > box.GetExtents()[k] + tolerance) {
            return false;
        }
    }
    return true;
}

// Small repeatable generator: the state wraps as an unsigned number, and 16 bits taken above the
// lowest 8 are scaled into the range starting at lo. A fixed seed gives the same sequence of
// values on each run.
struct Generator {
    unsigned state;
    float Next(float lo, float hi) {
        state = state * 69069u + 1u;
        return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    }
};

}  // namespace

TEST(BoxTest, AddPoint) {
    vxBox box;
    box.Clear();
    EXPECT_TRUE(box.IsCleared());
    // The first point after Clear becomes the centre, with zero extents and the identity frame.
    EXPECT_TRUE(box.AddPoint(vxVec3(1, 2, 3)));
    EXPECT_EQ(box.GetCenter(), vxVec3(1, 2, 3));
    EXPECT_EQ(box.GetExtents(), zeroVec3);
    EXPECT_EQ(box.GetAxis(), mat3Identity);

    vxBox b = unitBox;
    EXPECT_FALSE(b.AddPoint(vxVec3(0.5f, -1, 1)));  // inside or on: unchanged
    EXPECT_EQ(b.GetExtents(), vxVec3(1, 1, 1));
    // Growth may turn the frame, so the test does not expect a particular centre or axis. It asks
    // only that the new point and the eight old corners are held.
    EXPECT_TRUE(b.AddPoint(vxVec3(3, 0, 0)));
    EXPECT_TRUE(BoxHolds(b, vxVec3(3, 0, 0), 1e-4f));
    vxVec3 corners[8];
    unitBox.ToPoints(corners);
    for (const vxVec3& c : corners) {
        EXPECT_TRUE(BoxHolds(b, c, 1e-4f));
    }
}

// Every sequence of added points, including ones exactly opposite a box axis, keeps all points.
TEST(BoxTest, AddPointSequencesHoldEveryPoint) {
    const std::vector<vxVec3> opposite = {vxVec3(0, 0, 0),  vxVec3(2, 0, 0),   vxVec3(-3, 0, 0),
                                          vxVec3(-3, 0, 4), vxVec3(-3, -5, 4), vxVec3(1, 1, -6)};
    vxBox box;
    box.Clear();
    for (size_t i = 0; i < opposite.size(); i++) {
        box.AddPoint(opposite[i]);
        // Earlier points are tested again after each step, since a later growth that turns the
        // frame could drop one of them.
        for (size_t k = 0; k <= i; k++) {
            EXPECT_TRUE(BoxHolds(box, opposite[k], 1e-3f)) << i << " " << k;
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(box.GetAxis()[k].Length(), 1.0f, 1e-4f) << i;  // the frame never collapses
        }
    }

    Generator gen{777};
    for (int run = 0; run < 20; run++) {
        std::vector<vxVec3> points;
        box.Clear();
        for (int i = 0; i < 30; i++) {
            // The language leaves the order of the three Next calls open, so the checks must hold
            // whichever coordinate receives which value.
            points.push_back(vxVec3(gen.Next(-50, 50), gen.Next(-10, 10), gen.Next(-100, 0)));
            box.AddPoint(points.back());
        }
        // Here the points are checked only after all 30 additions. Rounding can add up over the
        // steps, so the tolerance is ten times that of the short sequence.
        for (const vxVec3& p : points) {
            EXPECT_TRUE(BoxHolds(box, p, 1e-2f)) << run << " " << p.ToString();
        }
        EXPECT_NEAR(box.GetAxis()[0] * box.GetAxis()[1], 0.0f, 1e-4f);
    }
}

TEST(BoxTest, AddBox) {
    vxBox box = unitBox;
    // Turned by 30 degrees, this box reaches 0.2 + 0.5 * (0.866 + 0.5) = 0.883 on x, still inside
    // 1, so nothing changes.
    const vxBox inside(vxVec3(0.2f, 0, 0), vxVec3(0.5f, 0.5f, 0.5f), vxAngles(0, 30, 0).ToMat3());
    EXPECT_FALSE(box.AddBox(inside));
    EXPECT_EQ(box.GetExtents(), vxVec3(1, 1, 1));

    // The unit box reaches about 1.414 along the turned axes and the centres add 0.354, well below
    // 4. The enclosing box is therefore taken over as it is, not merged into a larger one.
    const vxBox enclosing(vxVec3(0.5f, 0, 0), vxVec3(4, 4, 4), vxAngles(0, 45, 0).ToMat3());
    EXPECT_TRUE(box.AddBox(enclosing));
    EXPECT_EQ(box.GetCenter(), enclosing.GetCenter());
    EXPECT_EQ(box.GetExtents(), enclosing.GetExtents());

    vxBox cleared;
    cleared.Clear();
    // A cleared box adds nothing to another, while adding a box to a cleared one copies it and
    // reports a change.
    EXPECT_FALSE(box.AddBox(cleared));
    EXPECT_TRUE(cleared.AddBox(unitBox));
    EXPECT_EQ(cleared.GetExtents(), vxVec3(1, 1, 1));

    // Overlapping boxes, also with coinciding centres: the result holds both.
    const vxBox others[] = {
        vxBox(vxVec3(1.5f, 0.5f, 0), vxVec3(1, 2, 0.5f), vxAngles(10, 20, 30).ToMat3()),
        vxBox(zeroVec3, vxVec3(3, 0.2f, 0.2f), vxAngles(0, 45, 0).ToMat3()),
        vxBox(vxVec3(-4, 0, 0), vxVec3(1, 1, 1), mat3Identity),
    };
    for (const vxBox& o : others) {
        // Each case starts from a fresh copy, so growth from one does not help the next.
        vxBox grown = unitBox;
        EXPECT_TRUE(grown.AddBox(o));
        vxVec3 corners[8];
        o.ToPoints(corners);
        for (const vxVec3& c : corners) {
            EXPECT_TRUE(BoxHolds(grown, c, 1e-4f)) << c.ToString();
        }
        unitBox.ToPoints(corners);
        for (const vxVec3& c : corners) {
            EXPECT_TRUE(BoxHolds(grown, c, 1e-4f)) << c.ToString();
        }
    }
}

TEST(BoxTest, PlaneDistanceAndSide) {
    // Turned by 45 degrees, the box points an edge along x and reaches cos 45 + sin 45 = sqrt(2)
    // that way instead of 1. A plane 5 away is thus about 3.586 from it, and a plane through the
    // box gives 0.
    const vxBox rotated(zeroVec3, vxVec3(1, 1, 1), vxAngles(0, 45, 0).ToMat3());
    EXPECT_NEAR(rotated.PlaneDistance(vxPlane(1, 0, 0, 5)), 5.0f - vxMath::Sqrt2, 1e-5f);
    EXPECT_NEAR(rotated.PlaneDistance(vxPlane(1, 0, 0, -5)), -5.0f + vxMath::Sqrt2, 1e-5f);
    EXPECT_EQ(rotated.PlaneDistance(vxPlane(1, 0, 0, 0)), 0.0f);
    EXPECT_EQ(unitBox.PlaneSide(vxPlane(0, 0, 1, 1.05f), 0.1f), PLANESIDE_CROSS);
    EXPECT_EQ(unitBox.PlaneSide(vxPlane(0, 0, 1, 1.2f), 0.1f), PLANESIDE_FRONT);
    EXPECT_EQ(unitBox.PlaneSide(vxPlane(0, 0, 1, -1.2f), 0.1f), PLANESIDE_BACK);
}

TEST(BoxTest, IntersectsBox) {
    struct Case {
        vxBox other;
        bool hits;
    };
    // Touching counts as a hit. For the turned boxes the edge reaches 1.414 towards the unit box:
    // from 2.3 it gets to 0.886, inside the face at 1, but from 2.5 only to 1.086. The last row
    // lies wholly inside the unit box, with no faces crossing.
    const Case cases[] = {
        {vxBox(vxVec3(2, 0, 0), vxVec3(1, 1, 1), mat3Identity), true},  // faces touch
        {vxBox(vxVec3(2.5f, 0, 0), vxVec3(1, 1, 1), mat3Identity), false},
        {vxBox(vxVec3(2.3f, 0, 0), vxVec3(1, 1, 1), vxAngles(0, 45, 0).ToMat3()), true},  // edge reaches in
        {vxBox(vxVec3(2.5f, 0, 0), vxVec3(1, 1, 1), vxAngles(0, 45, 0).ToMat3()), false},
        {vxBox(vxVec3(1.9f, 1.9f, 0), vxVec3(1, 1, 1), vxAngles(45, 0, 0).ToMat3()), true},  // corners overlap
        {vxBox(vxVec3(0.5f, 0.5f, 0.5f), vxVec3(0.1f, 0.1f, 0.1f), vxAngles(10, 20, 30).ToMat3()), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unitBox.IntersectsBox(c.other), c.hits) << c.other.GetCenter().ToString();
        // The test must not depend on which box is asked, so each case is also run with the roles
        // swapped.
        EXPECT_EQ(c.other.IntersectsBox(unitBox), c.hits) << c.other.GetCenter().ToString();
    }
}

TEST(BoxTest, LineAndRayIntersection) {
    const vxBox rotated(vxVec3(10, 0, 0), vxVec3(1, 1, 1), vxAngles(0, 45, 0).ToMat3());
    // The near edge lies at x = 10 - 1.414 = 8.586. A segment starting at 8.6 just reaches it, one
    // starting at 8.5 does not.
    EXPECT_TRUE(rotated.LineIntersection(vxVec3(10 - 1.4f, 0, 0), vxVec3(0, 0, 0)));  // reaches the tip
    EXPECT_FALSE(rotated.LineIntersection(vxVec3(10 - 1.5f, 0, 0), vxVec3(0, 0, 0)));
    EXPECT_TRUE(rotated.LineIntersection(vxVec3(10, -5, 0.5f), vxVec3(10, 5, 0.5f)));
    EXPECT_FALSE(rotated.LineIntersection(vxVec3(8, -5, 0), vxVec3(8, 5, 0)));

    float s1 = 0.0f;
    float s2 = 0.0f;
    // s1 and s2 are where the line enters and leaves, in multiples of dir: from x = -5 the faces
    // at -1 and 1 are 4 and 6 away.
    EXPECT_TRUE(unitBox.RayIntersection(vxVec3(-5, 0, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_EQ(s1, 4.0f);
    EXPECT_EQ(s2, 6.0f);
    // With a zero direction no face limits the parameter. A start inside is a hit over the whole
    // infinite range, and a start outside, as in the last unitBox call, is a miss.
    EXPECT_TRUE(unitBox.RayIntersection(vxVec3(0, 0, 0), zeroVec3, s1, s2));
    EXPECT_EQ(s1, -vxMath::Infinity);
    EXPECT_EQ(s2, vxMath::Infinity);
    EXPECT_FALSE(unitBox.RayIntersection(vxVec3(-5, 2, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_FALSE(unitBox.RayIntersection(vxVec3(5, 0, 0), zeroVec3, s1, s2));
    EXPECT_TRUE(rotated.RayIntersection(vxVec3(0, 0, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_NEAR(s1, 10 - vxMath::Sqrt2, 1e-5f);
    EXPECT_NEAR(s2, 10 + vxMath::Sqrt2, 1e-5f);
}

TEST(BoxTest, FromPointsHoldsEveryPoint) {
    Generator gen{4242};
    for (int run = 0; run < 10; run++) {
        const vxMat3 frame = vxAngles(gen.Next(-90, 90), gen.Next(0, 360), gen.Next(0, 360)).ToMat3();
        std::vector<vxVec3> points;
        for (int i = 0; i < 100; i++) {
            // The points fill a slab 80 by 10 by 2, turned by a random frame and moved off the
            // coordinate origin, so the fit cannot rely on aligned axes.
            points.push_back(vxVec3(gen.Next(-40, 40), gen.Next(-5, 5), gen.Next(-1, 1)) * frame + vxVec3(7, 8, 9));
        }
        vxBox box;
        box.FromPoints(points.data(), static_cast<int>(points.size()));
        for (const vxVec3& p : points) {
            // Only containment and a sound frame are required here; how closely the box fits is
            // left open.
            EXPECT_TRUE(BoxHolds(box, p, 1e-3f)) << run;
        }
        const vxMat3& axis = box.GetAxis();
        EXPECT_NEAR(axis[0] * axis[1], 0.0f, 1e-4f);
        EXPECT_NEAR(axis[0].Length(), 1.0f, 1e-4f);
    }
    const vxVec3 one(3, 4, 5);
    vxBox single;
    // One point gives no direction at all, yet it must produce a box of zero size at that point.
    single.FromPoints(&one, 1);
    EXPECT_TRUE(single.GetCenter().Compare(one, 1e-5f));
    EXPECT_TRUE(single.GetExtents().Compare(zeroVec3, 1e-5f));
}

TEST(BoxTest, ToPointsAndConstants) {
    vxVec3 corners[8];
    const vxBox b(vxVec3(1, 1, 1), vxVec3(1, 2, 3), mat3Identity);
    b.ToPoints(corners);
    // The corners are the centre plus or minus the extents, the lower face first: 1 - 1, 1 - 2 and
    // 1 - 3 give (0, -1, -2). The silhouette tables below use this numbering.
    EXPECT_EQ(corners[0], vxVec3(0, -1, -2));
    EXPECT_EQ(corners[2], vxVec3(2, 3, -2));
    EXPECT_EQ(corners[6], vxVec3(2, 3, 4));
    EXPECT_EQ(corners[7], vxVec3(0, 3, 4));
    EXPECT_EQ(box_zero.GetCenter(), zeroVec3);
    EXPECT_EQ(box_zero.GetExtents(), zeroVec3);
    EXPECT_EQ(box_zero.GetAxis(), mat3Identity);
}

TEST(BoxTest, Silhouettes) {
    struct Case {
        vxVec3 origin;
        std::vector<int> corners;
    };
    // Rows list the outline as corner numbers, so the starting corner and the direction round it
    // are pinned too. One visible face gives its 4 corners. Three give 6: from (10, 10, 10) the
    // nearest corner 6 and the farthest corner 0 are left out.
    const Case cases[] = {
        {vxVec3(0, 0, -10), {0, 1, 2, 3}},           // below the -z face
        {vxVec3(-10, -10, 10), {3, 7, 6, 5, 1, 0}},  // beyond -x, -y and +z
        {vxVec3(10, 0, 0), {5, 6, 2, 1}},            // +x
        {vxVec3(10, 10, 10), {5, 4, 7, 3, 2, 1}},    // +x +y +z
        {vxVec3(0, 0, 0), {}},                       // inside: no face turns towards it
    };
    vxVec3 points[8];
    unitBox.ToPoints(points);
    for (const Case& c : cases) {
        vxVec3 sil[6];
        const int n = unitBox.GetProjectionSilhouetteVerts(c.origin, sil);
        // The count is asserted first because the loop indexes the expected corners by n.
        ASSERT_EQ(n, static_cast<int>(c.corners.size())) << c.origin.ToString();
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(sil[i], points[c.corners[i]]) << c.origin.ToString() << " " << i;
        }
    }
    vxVec3 sil[6];
    // The argument is the direction of projection, not a position: looking along +z shows the
    // lower face, the same outline as from an origin below the box. A zero direction shows no face
    // and yields no corners.
    ASSERT_EQ(unitBox.GetParallelProjectionSilhouetteVerts(vxVec3(0, 0, 1), sil), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(sil[i], points[i]);
    }
    EXPECT_EQ(unitBox.GetParallelProjectionSilhouetteVerts(zeroVec3, sil), 0);
    // Two visible faces also give 6 corners, as their shared edge lies inside the outline.
    EXPECT_EQ(unitBox.GetParallelProjectionSilhouetteVerts(vxVec3(-1, 1, 0), sil), 6);  // +x -y: 4 5 6 2 1 0
    EXPECT_EQ(sil[0], points[4]);
    EXPECT_EQ(sil[5], points[0]);
}
