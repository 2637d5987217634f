// Windings: storage, the fixed winding's limit, clipping, splitting, planes and point edits;
// then the measures, tests, the validity check and the hull, merge and edge-insert operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geometry/Bounds.h"
#include "core/geometry/Winding.h"
#include "tests/core/geometry/CommonResetFixture.h"
#include "tests/support/TestCommon.h"

namespace {

// Expected whenever a vxFixedWinding refuses to go past its 64 points. Tests compare it with all
// collected output, so they call testCommon.Reset() first when an earlier step has printed.
const char* const overflowWarning = "WARNING: vxFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n";

// A regular polygon in the plane z = height, clockwise seen from +z.
void MakePolygon(vxWinding& w, int n, float radius, const vxVec3& center, float phase = 0.3f) {
    // Clearing first lets a test refill the same winding. Points pass through the base class's
    // AddPoint, so a vxFixedWinding given here still applies its own limit.
    w.Clear();
    for (int k = 0; k < n; k++) {
        const float a = phase - vxMath::TwoPi * k / n;
        // The texture coordinates k and -k differ from point to point, so bitwise comparisons also
        // notice coordinates that were lost or attached to the wrong point.
        w.AddPoint(vxVec5(center.x + radius * std::cos(a), center.y + radius * std::sin(a), center.z,
                          static_cast<float>(k), -static_cast<float>(k)));
    }
}

// The square (0,0) (0,s) (s,s) (s,0) on z = 0, clockwise seen from +z.
void MakeSquare(vxWinding& w, float s) {
    // Edge 0 is the left side, 1 the top, 2 the right and 3 the bottom. This order gives the plane
    // normal +z, which the coplanar split cases rely on.
    w.Clear();
    w.AddPoint(vxVec3(0, 0, 0));
    w.AddPoint(vxVec3(0, s, 0));
    w.AddPoint(vxVec3(s, s, 0));
    w.AddPoint(vxVec3(s, 0, 0));
}

// Stricter than comparing floats with ==: even 0.0 and -0.0 count as different. It covers the
// texture coordinates as well as the position.
bool SameBits(const vxVec5& a, const vxVec5& b) { return memcmp(&a, &b, sizeof(vxVec5)) == 0; }

bool HasPointBits(const vxWinding& w, const vxVec5& p) {
    for (int i = 0; i < w.GetNumPoints(); i++) {
        if (SameBits(w[i], p)) {
            return true;
        }
    }
    return false;
}

using WindingTest = CommonResetTest;

}  // namespace

TEST_F(WindingTest, StorageGrowsInStepsOfFour) {
    vxWinding w;
    EXPECT_EQ(w.GetNumPoints(), 0);
    // Reserving room adds no points. The nine points that follow go past the five reserved, so the
    // storage has to grow while keeping what it holds.
    EXPECT_TRUE(w.EnsureCapacity(5));
    for (int i = 0; i < 9; i++) {
        w.AddPoint(vxVec3(static_cast<float>(i), 0, 0));
    }
    ASSERT_EQ(w.GetNumPoints(), 9);
    EXPECT_EQ(w[8].x, 8.0f);
    // A point added as a vxVec3 gets texture coordinates of 0.
    EXPECT_EQ(w[8].s, 0.0f);

    vxWinding copy(w);
    EXPECT_EQ(copy.GetNumPoints(), 9);
    EXPECT_EQ(copy[4].x, 4.0f);
    vxWinding assigned;
    assigned = w;
    EXPECT_EQ(assigned[8].x, 8.0f);
    w.Clear();
    EXPECT_EQ(w.GetNumPoints(), 0);
    // The copy owns its storage, so clearing the source leaves its nine points alone.
    EXPECT_EQ(copy.GetNumPoints(), 9);
}

TEST_F(WindingTest, FixedWindingKeepsItsLimitThroughThePlainInterface) {
    vxFixedWinding fixed;
    // Exactly 64 points fit without a warning; the 65th is the first to be refused.
    MakePolygon(fixed, MAX_POINTS_ON_WINDING, 10, zeroVec3);
    ASSERT_EQ(fixed.GetNumPoints(), 64);
    const vxVec5 last = fixed[63];
    EXPECT_EQ(testCommon.printed, "");

    // The calls below go through a base reference. They must still reach the fixed winding's own
    // limit, or a function taking vxWinding& could write past the inline storage.
    vxWinding& plain = fixed;
    plain.AddPoint(vxVec3(1, 2, 3));
    EXPECT_EQ(testCommon.printed, overflowWarning);
    EXPECT_EQ(fixed.GetNumPoints(), 64);
    EXPECT_TRUE(SameBits(fixed[63], last));
    EXPECT_FALSE(plain.EnsureCapacity(65));

    // Assigning a larger winding empties the fixed one; clearing keeps the inline storage.
    vxWinding big;
    MakePolygon(big, 70, 10, zeroVec3);
    testCommon.Reset();
    // Seventy points can't fit. The result is an empty winding and one warning, not the first 64
    // points, which would be a different polygon.
    fixed = big;
    EXPECT_EQ(fixed.GetNumPoints(), 0);
    EXPECT_EQ(testCommon.printed, overflowWarning);
    plain.Clear();
    plain.AddPoint(vxVec3(4, 5, 6));
    EXPECT_EQ(fixed[0].z, 6.0f);

    vxFixedWinding copy(fixed);
    EXPECT_EQ(copy.GetNumPoints(), 1);
    // Each fixed winding holds its points inside itself, so a copy must point at its own storage
    // and not at the source's.
    EXPECT_NE(&copy[0], &fixed[0]);
}

TEST_F(WindingTest, BaseForPlane) {
    vxWinding w(vxVec3(0, 0, 1), 0.0f);
    ASSERT_EQ(w.GetNumPoints(), 4);
    // The base square reaches 262144 from the origin on each axis of its plane. For the normal +z
    // the corners run clockwise seen from +z, as in MakeSquare.
    const vxVec3 expected[4] = {vxVec3(262144, 262144, 0), vxVec3(262144, -262144, 0), vxVec3(-262144, -262144, 0),
                                vxVec3(-262144, 262144, 0)};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(vxVec3(w[i].x, w[i].y, w[i].z), expected[i]) << i;
        EXPECT_EQ(w[i].s, 0.0f);
    }
    // The square faces along its plane's normal.
    vxVec3 normal(1, 2, -2);
    normal.Normalize();
    vxFixedWinding f(vxPlane(normal, -5.0f));
    vxPlane plane;
    f.GetPlane(plane);
    EXPECT_TRUE(plane.Normal().Compare(normal, 1e-5f));
    // Coordinates in the hundred thousands have a float spacing of up to about 0.03, so the
    // recovered offset can't be held to the normal's tighter tolerance.
    EXPECT_NEAR(plane.d, -5.0f, 0.05f);
}

TEST_F(WindingTest, PlaneCenterAndSnapping) {
    vxWinding w;
    MakeSquare(w, 2);
    EXPECT_EQ(w.GetCenter(), vxVec3(1, 1, 0));
    vxPlane plane;
    w.GetPlane(plane);
    // Clockwise order seen from +z gives a normal towards +z. Reversing the points, as done below,
    // turns it to -z.
    EXPECT_EQ(plane, vxPlane(0, 0, 1, 0));
    vxVec3 normal;
    float dist;
    w.GetPlaneNormalDist(normal, dist);
    EXPECT_EQ(normal, vxVec3(0, 0, 1));
    EXPECT_EQ(dist, 0.0f);

    vxWinding reversed;
    reversed = w;
    reversed.ReverseSelf();
    reversed.GetPlane(plane);
    EXPECT_EQ(plane.Normal(), vxVec3(0, 0, -1));

    vxWinding two;
    two.AddPoint(vxVec3(1, 1, 1));
    two.AddPoint(vxVec3(2, 1, 1));
    two.GetPlane(plane);
    // Two points span no plane, and the result is all zeros instead of a made-up normal. A caller
    // can detect this case by the zero normal.
    EXPECT_EQ(plane, vxPlane(0, 0, 0, 0));
    EXPECT_EQ(vxWinding().GetCenter(), zeroVec3);
}

TEST_F(WindingTest, CopyAndReverse) {
    vxWinding w;
    MakePolygon(w, 5, 3, vxVec3(1, 2, 3));
    vxWinding* copy = w.Copy();
    vxWinding* reverse = w.Reverse();
    ASSERT_EQ(copy->GetNumPoints(), 5);
    ASSERT_EQ(reverse->GetNumPoints(), 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_TRUE(SameBits((*copy)[i], w[i]));
        // Point i moves to 4 - i with its texture coordinates unchanged.
        EXPECT_TRUE(SameBits((*reverse)[4 - i], w[i]));
    }
    delete copy;
    delete reverse;
    vxWinding empty;
    // Reversing an empty winding still returns an object, which the caller has to delete.
    vxWinding* emptyCopy = empty.Reverse();
    EXPECT_EQ(emptyCopy->GetNumPoints(), 0);
    delete emptyCopy;
}

TEST_F(WindingTest, ClipKeepsFrontWithExactAxialSplitPoints) {
    // Clip may delete the winding it is called on, so the winding must come from new and the
    // caller must go on with the returned pointer.
    vxWinding* w = new vxWinding;
    MakeSquare(*w, 2);
    // x = 1 with the normal towards -x: the front half is x < 1.
    w = w->Clip(vxPlane(-1, 0, 0, 1), 0.1f);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetNumPoints(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_LE((*w)[i].x, 1.0f);
    }
    // For an axial plane the coordinate must equal the plane's own value exactly, hence no
    // tolerance here.
    EXPECT_EQ((*w)[2].x, 1.0f);
    EXPECT_EQ((*w)[3].x, 1.0f);
    EXPECT_FLOAT_EQ(w->GetArea(), 2.0f);
    delete w;

    // A non-axial plane interpolates texture coordinates with the position.
    vxWinding* t = new vxWinding;
    // The texture coordinates follow s = x and t = 2 * y at each corner. Linear interpolation
    // keeps that relation at any split point, so the loop below can check it without knowing the
    // points.
    t->AddPoint(vxVec5(0, 0, 0, 0, 0));
    t->AddPoint(vxVec5(0, 4, 0, 0, 8));
    t->AddPoint(vxVec5(4, 4, 0, 4, 8));
    t->AddPoint(vxVec5(4, 0, 0, 4, 0));
    vxVec3 n(1, 1, 0);
    n.Normalize();
    // Only the corner at the origin is in front, so the result is the triangle (0, 0), (0, 3), (3,
    // 0). At (0, 3), for example, s must be 0 and t must be 6.
    t = t->Clip(vxPlane(-n, 3 * n.x), 0.1f);  // keeps x + y < 3
    ASSERT_EQ(t->GetNumPoints(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR((*t)[i].s, (*t)[i].x, 1e-5f);
        EXPECT_NEAR((*t)[i].t, 2 * (*t)[i].y, 1e-5f);
    }
    delete t;
}

TEST_F(WindingTest, ClipWhollyBehindOrOnThePlane) {
    vxWinding* w = new vxWinding;
    MakeSquare(*w, 2);
    // The largest x - 5 is -3, so nothing remains. The winding is gone after this call, and w must
    // be set anew before it is used again.
    EXPECT_EQ(w->Clip(vxPlane(1, 0, 0, -5), 0.1f), nullptr);  // deleted

    w = new vxWinding;
    MakeSquare(*w, 2);
    // All four points lie on the plane, so keepOn decides alone. When it is true the same object
    // comes back, not a copy.
    vxWinding* kept = w->Clip(vxPlane(0, 0, 1, 0), 0.1f, true);
    EXPECT_EQ(kept, w);
    EXPECT_EQ(kept->GetNumPoints(), 4);
    // This call deletes the winding that w and kept both point to, so no delete follows.
    EXPECT_EQ(kept->Clip(vxPlane(0, 0, 1, 0), 0.1f, false), nullptr);

    w = new vxWinding;
    MakeSquare(*w, 2);
    EXPECT_EQ(w->Clip(vxPlane(1, 0, 0, 5), 0.1f), w);  // wholly in front
    EXPECT_EQ(w->GetNumPoints(), 4);
    delete w;

    vxFixedWinding f;
    MakeSquare(f, 2);
    // ClipInPlace can't delete its object. It reports an empty result by returning false and
    // leaving no points, and the winding can be filled again.
    EXPECT_FALSE(f.ClipInPlace(vxPlane(1, 0, 0, -5), 0.1f));
    EXPECT_EQ(f.GetNumPoints(), 0);
    MakeSquare(f, 2);
    EXPECT_TRUE(f.ClipInPlace(vxPlane(0, 0, 1, 0), 0.1f, true));
    EXPECT_EQ(f.GetNumPoints(), 4);
    // Keeps x > 1, half of the 2 by 2 square: two corners and two split points.
    EXPECT_TRUE(f.ClipInPlace(vxPlane(1, 0, 0, -1), 0.1f));
    EXPECT_EQ(f.GetNumPoints(), 4);
    EXPECT_FLOAT_EQ(f.GetArea(), 2.0f);
}

TEST_F(WindingTest, SplitCoplanarAndOneSided) {
    // Each row gives the plane, the number of points to keep from the square, and the side Split
    // should report. The part on that side must hold all the points.
    struct Case {
        const char* name;
        vxPlane plane;
        int points;
        int result;
    };
    const Case cases[] = {
        {"coplanar, same facing", vxPlane(0, 0, 1, 0), 4, PLANESIDE_FRONT},
        {"coplanar, opposite facing", vxPlane(0, 0, -1, 0), 4, PLANESIDE_BACK},
        {"coplanar, two points", vxPlane(0, 0, 1, 0), 2, PLANESIDE_BACK},
        {"wholly behind", vxPlane(1, 0, 0, -5), 4, PLANESIDE_BACK},
        {"wholly in front", vxPlane(1, 0, 0, 5), 4, PLANESIDE_FRONT},
        {"touching", vxPlane(1, 0, 0, 0), 4, PLANESIDE_FRONT},
    };
    for (const Case& c : cases) {
        vxWinding w;
        MakeSquare(w, 2);
        // Cuts the square down to its first two points for one row. These have no normal to
        // compare with the plane, and the expected answer is then back.
        w.SetNumPoints(c.points);
        vxWinding unset;
        // Both outputs start at a dummy address, so a null found afterwards must have been written
        // by Split.
        vxWinding* front = &unset;
        vxWinding* back = &unset;
        EXPECT_EQ(w.Split(c.plane, 0.1f, &front, &back), c.result) << c.name;
        vxWinding* part = c.result == PLANESIDE_FRONT ? front : back;
        EXPECT_EQ(c.result == PLANESIDE_FRONT ? back : front, nullptr) << c.name;
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_EQ(part->GetNumPoints(), c.points) << c.name;
        // The part is a separate winding owned by the caller, even when nothing was cut.
        delete part;
    }
}

// Both halves of a split share bit-identical split points, and the areas add up.
TEST_F(WindingTest, SplitConservesAreaWithIdenticalSplitPoints) {
    // The sizes run from a triangle to 200 points, well past the fixed winding's limit, which
    // doesn't apply to vxWinding.
    const int sizes[] = {3, 8, 17, 40, 64, 200};
    int planeIndex = 0;
    for (int n : sizes) {
        // planeIndex isn't reset per size, so each of the 36 runs has its own polygon phase and
        // plane direction.
        for (int k = 0; k < 6; k++, planeIndex++) {
            vxWinding w;
            MakePolygon(w, n, 50.0f, vxVec3(3, -7, 11), 0.1f * planeIndex);
            const float angle = 0.7f * planeIndex;
            // The length is 1 because 0.8 squared plus 0.6 squared is 1. The z part tilts the
            // plane against the polygon, so the cut isn't axial.
            const vxVec3 normal(std::cos(angle) * 0.8f, std::sin(angle) * 0.8f, 0.6f);
            // The first term puts the plane through the polygon's centre. The second moves it from
            // -22.5 to 22.5 in steps of 9, while a point on the rim can lie up to 0.8 * 50 = 40
            // from the centre plane.
            const vxPlane plane(normal, -(normal * vxVec3(3, -7, 11)) + (k - 2.5f) * 9.0f);
            vxWinding* front;
            vxWinding* back;
            ASSERT_EQ(w.Split(plane, 0.1f, &front, &back), PLANESIDE_CROSS) << n << " " << k;
            EXPECT_NEAR(front->GetArea() + back->GetArea(), w.GetArea(), w.GetArea() * 1e-4f) << n << " " << k;
            // A cut through a convex polygon makes two split points. Both must occur in each part
            // bit for bit; a rounding difference would leave a gap or overlap along the cut.
            int shared = 0;
            for (int i = 0; i < front->GetNumPoints(); i++) {
                if (HasPointBits(*back, (*front)[i])) {
                    shared++;
                }
            }
            EXPECT_EQ(shared, 2) << n << " " << k;
            // At most two points are new, so no part can exceed the source by more than two.
            EXPECT_LE(front->GetNumPoints(), n + 2);
            delete front;
            delete back;
        }
    }
}

// Two windings sharing an edge in opposite directions get the same split point on it.
TEST_F(WindingTest, SplitOfNeighboursMatchesOnTheSharedEdge) {
    // The shared edge is x = 5. This winding runs it from y = 7 to y = 0 and the other from y = 0
    // to y = 7, with equal texture coordinates at both ends.
    vxWinding left;
    left.AddPoint(vxVec5(0, 0, 0, 0.3f, 0.1f));
    left.AddPoint(vxVec5(0, 7, 0, 0.2f, 0.9f));
    left.AddPoint(vxVec5(5, 7, 0.5f, 0.7f, 0.4f));
    left.AddPoint(vxVec5(5, 0, 0.5f, 0.1f, 0.2f));
    vxWinding right;
    right.AddPoint(vxVec5(5, 0, 0.5f, 0.1f, 0.2f));
    right.AddPoint(vxVec5(5, 7, 0.5f, 0.7f, 0.4f));
    right.AddPoint(vxVec5(11, 7, 1, 0.3f, 0.3f));
    right.AddPoint(vxVec5(11, 0, 1.3f, 0.5f, 0.6f));
    vxVec3 normal(0.3f, 1, 0.2f);
    normal.Normalize();
    // On the shared edge the plane is met near y = 1.9, well between the two corners.
    const vxPlane plane(normal, -3.3f);
    vxWinding *lf, *lb, *rf, *rb;
    ASSERT_EQ(left.Split(plane, 0.1f, &lf, &lb), PLANESIDE_CROSS);
    ASSERT_EQ(right.Split(plane, 0.1f, &rf, &rb), PLANESIDE_CROSS);
    int matches = 0;
    for (int i = 0; i < lf->GetNumPoints(); i++) {
        // The corner (5, 7) is also in both front parts but not in the right back part, so this
        // condition leaves just the split point. It must not depend on the direction in which the
        // edge is run, or neighbouring faces would show a crack.
        if ((*lf)[i].x == 5.0f && HasPointBits(*rf, (*lf)[i]) && HasPointBits(*rb, (*lf)[i])) {
            matches++;
        }
    }
    EXPECT_EQ(matches, 1);
    delete lf;
    delete lb;
    delete rf;
    delete rb;
}

TEST_F(WindingTest, SplitBeyondItsEstimateIsFatal) {
    // A zig-zag crossing the plane on every edge gains more points than a convex winding can.
    vxWinding w;
    // The y values alternate between -1 and 1, and the closing edge from point 11 to point 0
    // crosses too. Each part would need 6 corners and 12 split points, 18 in all, where a convex
    // 12-gon gives at most 14.
    for (int i = 0; i < 12; i++) {
        w.AddPoint(vxVec3(static_cast<float>(i), (i & 1) ? 1.0f : -1.0f, 0));
    }
    vxWinding *front, *back;
    // A fatal error arrives here as a vxTestError exception, so Split doesn't return and its
    // outputs are not read.
    try {
        w.Split(vxPlane(0, 1, 0, 0), 0.1f, &front, &back);
        FAIL() << "no fatal error";
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "vxWinding::Split: points exceeded estimate.");
    }
}

TEST_F(WindingTest, FixedSplit) {
    vxFixedWinding w;
    MakePolygon(w, 10, 20, zeroVec3);
    // Copied before the split, because the fixed version overwrites its own winding with the front
    // part.
    vxWinding heap(w);
    vxFixedWinding back;
    const vxPlane plane(vxVec3(0.6f, 0.8f, 0), -3.0f);
    ASSERT_EQ(w.Split(&back, plane, 0.1f), PLANESIDE_CROSS);
    vxWinding *hf, *hb;
    ASSERT_EQ(heap.Split(plane, 0.1f, &hf, &hb), PLANESIDE_CROSS);
    ASSERT_EQ(w.GetNumPoints(), hf->GetNumPoints());
    ASSERT_EQ(back.GetNumPoints(), hb->GetNumPoints());
    // Both versions must give the front points in the same order. Positions are compared with a
    // tolerance, as bitwise equality is asked only between parts of the same kind of split.
    for (int i = 0; i < w.GetNumPoints(); i++) {
        EXPECT_NEAR(w[i].x, (*hf)[i].x, 1e-4f);
        EXPECT_NEAR(w[i].y, (*hf)[i].y, 1e-4f);
    }
    EXPECT_NEAR(w.GetArea() + back.GetArea(), heap.GetArea(), 1e-2f);
    delete hf;
    delete hb;

    // One-sided and coplanar: W stays.
    vxFixedWinding square;
    MakeSquare(square, 2);
    vxWinding other;
    EXPECT_EQ(square.Split(&other, vxPlane(1, 0, 0, 5), 0.1f), PLANESIDE_FRONT);
    EXPECT_EQ(square.Split(&other, vxPlane(1, 0, 0, -5), 0.1f), PLANESIDE_BACK);
    // A coplanar winding reports on here, while the Split with two outputs chooses front or back
    // by the facing.
    EXPECT_EQ(square.Split(&other, vxPlane(0, 0, 1, 0), 0.1f), PLANESIDE_ON);
    EXPECT_EQ(square.GetNumPoints(), 4);
}

// A 64-gon with one corner cut off needs 65 front points: the winding stays whole, the back part
// is emptied (not left half-built) and the split reports front.
TEST_F(WindingTest, FixedSplitOverflowLeavesNoHalfBuiltBack) {
    vxFixedWinding w;
    // Phase 0 puts point 0 at (100, 0).
    MakePolygon(w, 64, 100, zeroVec3, 0.0f);
    const vxVec5 first = w[0];
    vxFixedWinding fixedBack;
    // A leftover point makes it visible whether the back winding is really emptied.
    fixedBack.AddPoint(vxVec3(9, 9, 9));
    // Point 0 is at 99.8 - 100 = -0.2, behind by more than the epsilon of 0.1. Its neighbours at x
    // of about 99.52 are in front by 0.28, so the front needs 63 + 2 = 65 points.
    const vxPlane cutCorner(-1, 0, 0, 99.8f);  // only point 0 at x = 100 lies behind
    EXPECT_EQ(w.Split(&fixedBack, cutCorner, 0.1f), PLANESIDE_FRONT);
    EXPECT_EQ(testCommon.printed, overflowWarning);
    EXPECT_EQ(w.GetNumPoints(), 64);
    EXPECT_TRUE(SameBits(w[0], first));
    EXPECT_EQ(fixedBack.GetNumPoints(), 0);

    // A growing back winding makes no difference, since it is the front part that doesn't fit. The
    // call can be repeated because the first one left w as it was.
    vxWinding heapBack;
    EXPECT_EQ(w.Split(&heapBack, cutCorner, 0.1f), PLANESIDE_FRONT);
    EXPECT_EQ(heapBack.GetNumPoints(), 0);
}

TEST_F(WindingTest, InsertAndRemovePoints) {
    vxWinding w;
    MakeSquare(w, 2);
    // The new point takes index 2 and moves the later ones up, so (2, 2, 0) goes from index 2 to
    // 3.
    w.insertPoint(vxVec3(1, 2, 0), 2);
    ASSERT_EQ(w.GetNumPoints(), 5);
    EXPECT_EQ(w[2].x, 1.0f);
    EXPECT_EQ(w[3].x, 2.0f);
    // A spot equal to the number of points is allowed and appends.
    w.insertPoint(vxVec3(7, 7, 7), 5);
    EXPECT_EQ(w[5].z, 7.0f);
    // The last point goes first. Removing point 0 before it would shift it to index 4 and make 5
    // out of range.
    w.removePoint(5);
    w.removePoint(0);
    ASSERT_EQ(w.GetNumPoints(), 4);
    EXPECT_EQ(w[0].y, 2.0f);

    // The winding has four points here, so spot 4 would be fine for an insert but is out of range
    // for a removal.
    struct Case {
        int spot;
        bool insert;
        const char* message;
    };
    const Case cases[] = {
        {5, true, "vxWinding::insertPoint: spot > numPoints"},
        {-1, true, "vxWinding::insertPoint: spot < 0"},
        {4, false, "vxWinding::removePoint: point out of range"},
        {-1, false, "vxWinding::removePoint: point out of range"},
    };
    for (const Case& c : cases) {
        try {
            if (c.insert) {
                w.insertPoint(vxVec3(0, 0, 0), c.spot);
            } else {
                w.removePoint(c.spot);
            }
            // ADD_FAILURE records the problem and carries on, so the remaining rows still run.
            ADD_FAILURE() << c.message;
        } catch (const vxTestError& e) {
            EXPECT_TRUE(e.fatal);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The refused calls must not have changed the point count.
    EXPECT_EQ(w.GetNumPoints(), 4);
}

// Large windings take their scratch storage from the heap rather than the stack.
TEST_F(WindingTest, LargeWindingsClipAndSplit) {
    vxWinding* w = new vxWinding;
    MakePolygon(*w, 2000, 1000, zeroVec3);
    const float area = w->GetArea();
    // Keeps the half with x > 0.
    w = w->Clip(vxPlane(1, 0, 0, 0), 0.1f);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->GetArea(), area * 0.5f, area * 1e-3f);
    vxWinding *front, *back;
    // Split leaves w itself as it was, so the same half can be clipped again below.
    ASSERT_EQ(w->Split(vxPlane(0, 1, 0, 0), 0.1f, &front, &back), PLANESIDE_CROSS);
    EXPECT_NEAR(front->GetArea() + back->GetArea(), w->GetArea(), area * 1e-3f);
    delete front;
    delete back;
    EXPECT_TRUE(w->ClipInPlace(vxPlane(0, -1, 0, 0), 0.1f));
    // Half of the half that remained. The tolerance is a thousandth of the full polygon's area, as
    // large coordinates and many summed triangles add rounding.
    EXPECT_NEAR(w->GetArea(), area * 0.25f, area * 1e-3f);
    delete w;
}

// Measures, tests and hulls

namespace {

vxWinding MakeWinding(const std::vector<vxVec3>& pts) {
    vxWinding w;
    for (const vxVec3& p : pts) {
        w.AddPoint(p);
    }
    return w;
}

// Points of a winding as a cyclic sequence starting at the given point's position.
std::vector<vxVec3> Cycle(const vxWinding& w, const vxVec3& first) {
    // The result stays empty when no point matches first, and ExpectCycle turns that into a size
    // mismatch. If several points match, the last one becomes the start.
    std::vector<vxVec3> out;
    int start = -1;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        if (vxVec3(w[i].x, w[i].y, w[i].z).Compare(first, 1e-5f)) {
            start = i;
        }
    }
    if (start < 0) {
        return out;
    }
    for (int k = 0; k < w.GetNumPoints(); k++) {
        // The modulo wraps past the last point to index 0, so the order around the winding is kept
        // whatever the start.
        const vxVec5& p = w[(start + k) % w.GetNumPoints()];
        out.push_back(vxVec3(p.x, p.y, p.z));
    }
    return out;
}

// Compares points in order but ignores which one comes first, as hull and merge results may start
// anywhere. The direction still matters: a reversed winding fails. The expected list must not be
// empty, since its first point is read. The assertions leave only this function, so the calling
// test goes on.
void ExpectCycle(const vxWinding& w, const std::vector<vxVec3>& expected, const char* name) {
    ASSERT_EQ(w.GetNumPoints(), static_cast<int>(expected.size())) << name;
    const std::vector<vxVec3> got = Cycle(w, expected[0]);
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_TRUE(got[i].Compare(expected[i], 1e-5f)) << name << " point " << i << " " << got[i].ToString();
    }
}

// Clockwise seen from +z.
const std::vector<vxVec3> square = {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 0), vxVec3(10, 0, 0)};
// The normal of the square above. The side tests and hull functions need it to tell the inside of
// an edge from the outside.
const vxVec3 up(0, 0, 1);
const vxPlane groundPlane(0, 0, 1, 0);

using WindingHullTest = CommonResetTest;

}  // namespace

TEST_F(WindingHullTest, Measures) {
    const vxWinding w = MakeWinding(square);
    // Unlike the 2D winding's area this one has no sign: clockwise points give +100.
    EXPECT_FLOAT_EQ(w.GetArea(), 100.0f);
    EXPECT_FLOAT_EQ(vxWinding::TriangleArea(vxVec3(0, 0, 0), vxVec3(4, 0, 0), vxVec3(0, 3, 0)), 6.0f);
    // The centre is as far from each corner, the square root of 5 * 5 + 5 * 5.
    EXPECT_FLOAT_EQ(w.GetRadius(vxVec3(5, 5, 0)), vxMath::Sqrt(50.0f));
    EXPECT_EQ(vxWinding().GetRadius(zeroVec3), 0.0f);
    EXPECT_EQ(MakeWinding({vxVec3(0, 0, 0), vxVec3(1, 0, 0)}).GetArea(), 0.0f);

    vxBounds b;
    w.GetBounds(b);
    EXPECT_EQ(b, vxBounds(vxVec3(0, 0, 0), vxVec3(10, 10, 0)));
    vxWinding().GetBounds(b);
    // Without points the bounds are left cleared, not as a box at the origin.
    EXPECT_TRUE(b.IsCleared());
}

TEST_F(WindingHullTest, PlaneDistanceAndSide) {
    const vxWinding w = MakeWinding(square);
    // Distance and side are checked from the same rows because they treat small values
    // differently. PlaneDistance takes no epsilon, while PlaneSide ignores points within 0.1 of
    // the plane. In the last row the corners are at 0.05 and -9.95: the distance is 0 because they
    // straddle the plane, yet the side is back.
    struct Case {
        vxPlane plane;
        float distance;
        int side;
    };
    const Case cases[] = {
        {vxPlane(1, 0, 0, -5), 0.0f, PLANESIDE_CROSS},   // straddles x = 5
        {vxPlane(1, 0, 0, 3), 3.0f, PLANESIDE_FRONT},    // nearest point at x = 0
        {vxPlane(1, 0, 0, -13), -3.0f, PLANESIDE_BACK},  // nearest point at x = 10
        {vxPlane(0, 0, 1, 0), 0.0f, PLANESIDE_ON},
        {vxPlane(1, 0, 0, 0.05f), 0.05f, PLANESIDE_FRONT},  // the near edge is on, the far one in front
        {vxPlane(-1, 0, 0, 0.05f), 0.0f, PLANESIDE_BACK},   // the near edge is on, the far one behind
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(w.PlaneDistance(c.plane), c.distance) << c.plane.ToString();
        EXPECT_EQ(w.PlaneSide(c.plane, 0.1f), c.side) << c.plane.ToString();
    }
    EXPECT_EQ(vxWinding().PlaneSide(cases[0].plane, 0.1f), PLANESIDE_ON);
}

TEST_F(WindingHullTest, PlanesConcave) {
    const vxWinding floor = MakeWinding(square);
    // A side face hanging down from the floor's edge x = 10, facing +x: a convex corner.
    const vxWinding wall = MakeWinding({vxVec3(10, 0, 0), vxVec3(10, 10, 0), vxVec3(10, 10, -10), vxVec3(10, 0, -10)});
    // The arguments are the other winding, both normals and both distances. A distance here is the
    // normal times a point on the plane, so x = 10 gives 10 for +x and -10 for -x, the opposite
    // sign of a vxPlane's d. No point of either face lies in front of the other's plane, so the
    // pair isn't concave.
    EXPECT_FALSE(floor.PlanesConcave(wall, up, vxVec3(1, 0, 0), 0.0f, 10.0f));
    // Facing -x the floor lies in front of it: concave.
    EXPECT_TRUE(floor.PlanesConcave(wall, up, vxVec3(-1, 0, 0), 0.0f, -10.0f));
}

TEST_F(WindingHullTest, PointSegmentAndRayTests) {
    const vxWinding w = MakeWinding(square);
    EXPECT_TRUE(w.PointInside(up, vxVec3(5, 5, 0), 0.0f));
    EXPECT_TRUE(w.PointInside(up, vxVec3(0, 5, 0), 0.0f));  // on an edge
    EXPECT_FALSE(w.PointInside(up, vxVec3(-1, 5, 0), 0.0f));
    // An empty winding has no edge that could reject the point, so the answer is true wherever the
    // point is.
    EXPECT_TRUE(vxWinding().PointInside(up, vxVec3(100, 0, 0), 0.0f));

    // The segment must reach through the plane within its two ends. With cull set, one that comes
    // from behind the plane is refused as well.
    struct Case {
        vxVec3 start;
        vxVec3 end;
        bool cull;
        bool hits;
    };
    const Case lines[] = {
        {vxVec3(5, 5, 5), vxVec3(5, 5, -5), false, true},
        {vxVec3(5, 5, -5), vxVec3(5, 5, 5), false, true},
        {vxVec3(5, 5, -5), vxVec3(5, 5, 5), true, false},  // from behind
        {vxVec3(15, 5, 5), vxVec3(15, 5, -5), false, false},
        {vxVec3(5, 5, 5), vxVec3(5, 5, 1), false, false},  // stops short
    };
    for (const Case& c : lines) {
        EXPECT_EQ(w.LineIntersection(groundPlane, c.start, c.end, c.cull), c.hits) << c.start.ToString();
    }

    float scale = -1.0f;
    // From z = -4 the ray climbs 2 per unit of scale, so it meets z = 0 at 2. The scale counts
    // direction vectors, not distance.
    EXPECT_TRUE(w.RayIntersection(groundPlane, vxVec3(5, 5, -4), vxVec3(0, 0, 2), scale, false));
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_TRUE(w.RayIntersection(groundPlane, vxVec3(5, 5, -4), vxVec3(0, 0, 2), scale, true));  // along the normal
    // With the last argument true, a ray against the normal is dropped and one along it is kept.
    // This is the reverse of LineIntersection, whose cull drops segments running along the normal.
    EXPECT_FALSE(w.RayIntersection(groundPlane, vxVec3(5, 5, 4), vxVec3(0, 0, -2), scale, true));
    EXPECT_TRUE(w.RayIntersection(groundPlane, vxVec3(5, 5, 4), vxVec3(0, 0, -2), scale, false));
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_FALSE(w.RayIntersection(groundPlane, vxVec3(15, 5, 4), vxVec3(0, 0, -2), scale, false));
    // A ray in the winding's plane: every side test is 0, so it counts as a hit at scale 0.
    scale = 7.0f;
    EXPECT_TRUE(w.RayIntersection(groundPlane, vxVec3(-5, 5, 0), vxVec3(1, 0, 0), scale, false));
    EXPECT_EQ(scale, 0.0f);
}

TEST_F(WindingHullTest, TinyAndHuge) {
    EXPECT_FALSE(MakeWinding(square).IsTiny());
    EXPECT_TRUE(MakeWinding({vxVec3(0, 0, 0), vxVec3(0, 0.1f, 0), vxVec3(0.1f, 0.1f, 0)}).IsTiny());
    // This strip has two sides of length 5 but the other two are only 0.1, so one long dimension
    // isn't enough.
    EXPECT_TRUE(MakeWinding({vxVec3(0, 0, 0), vxVec3(0, 5, 0), vxVec3(0.1f, 5, 0), vxVec3(0.1f, 0, 0)}).IsTiny());
    EXPECT_TRUE(vxWinding().IsTiny());
    EXPECT_FALSE(MakeWinding(square).IsHuge());
    EXPECT_TRUE(MakeWinding({vxVec3(0, 0, 0), vxVec3(0, 131072, 0), vxVec3(1, 0, 0)}).IsHuge());
    // The limit applies to z and to negative values as well. At 131071, one below it, the winding
    // isn't huge.
    EXPECT_TRUE(MakeWinding({vxVec3(0, 0, -131072), vxVec3(0, 1, 0), vxVec3(1, 0, 0)}).IsHuge());
    EXPECT_FALSE(MakeWinding({vxVec3(0, 0, -131071), vxVec3(0, 131071, 0), vxVec3(1, 0, 0)}).IsHuge());
}

TEST_F(WindingHullTest, CheckMessages) {
    // An empty message marks a valid winding. Otherwise it holds the full text Check prints, index
    // and measured value included, so the rows also fix which problem is reported.
    struct Case {
        std::vector<vxVec3> points;
        std::string message;
    };
    const std::vector<Case> cases = {
        {square, ""},
        {{vxVec3(0, 0, 0), vxVec3(0, 1, 0)}, "vxWinding::Check: only 2 points."},
        {{vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 0, 0)}, "vxWinding::Check: tiny area: 0.500000"},
        {{vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 1), vxVec3(10, 0, 0)},
         "vxWinding::Check: point 2 off plane."},
        {{vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(0, 10.05f, 0), vxVec3(10, 10, 0), vxVec3(10, 0, 0)},
         "vxWinding::Check: edge 1 is degenerate."},
        {{vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(3, 3, 0), vxVec3(10, 0, 0)}, "vxWinding::Check: non-convex."},
        {{vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(140000, 10, 0), vxVec3(140000, 0, 0)},
         "vxWinding::Check: point 2 outside world X-axis: 140000.000000"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        const vxWinding w = MakeWinding(c.points);
        // With false the verdict is returned without output; with true the same verdict also
        // prints the message.
        EXPECT_EQ(w.Check(false), c.message.empty()) << c.message;
        EXPECT_EQ(testCommon.printed, "");
        EXPECT_EQ(w.Check(true), c.message.empty()) << c.message;
        EXPECT_EQ(testCommon.printed, c.message);
    }
}

TEST_F(WindingHullTest, Print) {
    MakeWinding({vxVec3(1, -2.25f, 300), vxVec3(0, 0, 0)}).Print();
    // Each number takes at least five characters with one decimal, and texture coordinates are not
    // shown.
    EXPECT_EQ(testCommon.printed, "(  1.0,  -2.2, 300.0)\n(  0.0,   0.0,   0.0)\n");
}

TEST_F(WindingHullTest, RemoveEqualAndColinearPoints) {
    vxWinding w = MakeWinding({vxVec3(0, 0, 0), vxVec3(0, 0.05f, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 0),
                               vxVec3(10, 0, 0), vxVec3(0.01f, 0, 0)});
    // Neighbours are compared around the end, point 0 with the last point. (0, 0) lies 0.01 from
    // the last point and goes; (0, 0.05) is then about 0.051 away and goes too.
    w.RemoveEqualPoints(0.1f);
    // Point 0 repeats the last point; then the new point 0 repeats it too.
    ExpectCycle(w, {vxVec3(0, 10, 0), vxVec3(10, 10, 0), vxVec3(10, 0, 0), vxVec3(0.01f, 0, 0)}, "equal");

    vxWinding c = MakeWinding(
        {vxVec3(0, 0, 0), vxVec3(0, 5, 0), vxVec3(0, 10, 0), vxVec3(5, 10, 0), vxVec3(10, 10, 0), vxVec3(10, 0, 0)});
    // The points halfway along the left and top sides lie on the line between their neighbours, so
    // dropping them doesn't change the shape.
    c.RemoveColinearPoints(up, 0.1f);
    ExpectCycle(c, square, "colinear");
    vxWinding triangle = MakeWinding({vxVec3(0, 0, 0), vxVec3(0, 5, 0), vxVec3(0, 10, 0)});
    triangle.RemoveColinearPoints(up, 0.1f);
    EXPECT_EQ(triangle.GetNumPoints(), 3);  // three points or fewer are left alone
}

TEST_F(WindingHullTest, AddPointToConvexHull) {
    // Each row lists the whole hull after its point is added, starting from the hull of the row
    // before. Rows can't be reordered or removed without working out the later ones again. When
    // (30, 5) arrives, for example, (20, 5) falls inside and disappears, and (15, -20) later hides
    // (10, 0) in the same way.
    struct Step {
        vxVec3 point;
        std::vector<vxVec3> hull;
    };
    const std::vector<Step> steps = {
        {vxVec3(0, 0, 0), {vxVec3(0, 0, 0)}},
        {vxVec3(0.05f, 0, 0), {vxVec3(0, 0, 0)}},  // equal within epsilon
        {vxVec3(10, 0, 0), {vxVec3(0, 0, 0), vxVec3(10, 0, 0)}},
        {vxVec3(5, 0, 0), {vxVec3(0, 0, 0), vxVec3(10, 0, 0)}},                     // on the line
        {vxVec3(0, 10, 0), {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 0, 0)}},  // clockwise order
        {vxVec3(3, 3, 0), {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 0, 0)}},   // inside
        {vxVec3(10, 10, 0), {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 0), vxVec3(10, 0, 0)}},
        {vxVec3(20, 5, 0), {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 0), vxVec3(20, 5, 0), vxVec3(10, 0, 0)}},
        {vxVec3(30, 5, 0), {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 0), vxVec3(30, 5, 0), vxVec3(10, 0, 0)}},
        {vxVec3(15, -20, 0),
         {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 10, 0), vxVec3(30, 5, 0), vxVec3(15, -20, 0)}},
    };
    vxWinding w;
    for (size_t i = 0; i < steps.size(); i++) {
        w.AddPointToConvexHull(steps[i].point, up, 0.1f);
        ExpectCycle(w, steps[i].hull, ("step " + std::to_string(i)).c_str());
        EXPECT_EQ(w[w.GetNumPoints() - 1].s, 0.0f);
    }
}

TEST_F(WindingHullTest, AddToConvexHull) {
    // The last row shows that the source's own corners are dropped when the other winding
    // surrounds them all.
    struct Case {
        const char* name;
        std::vector<vxVec3> other;
        std::vector<vxVec3> hull;
    };
    const std::vector<Case> cases = {
        {"inside", {vxVec3(2, 2, 0), vxVec3(2, 8, 0), vxVec3(8, 2, 0)}, square},
        {"one corner out",
         {vxVec3(5, 5, 0), vxVec3(5, 15, 0), vxVec3(8, 5, 0)},
         {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(5, 15, 0), vxVec3(10, 10, 0), vxVec3(10, 0, 0)}},
        {"overlapping square",
         {vxVec3(5, 5, 0), vxVec3(5, 15, 0), vxVec3(15, 15, 0), vxVec3(15, 5, 0)},
         {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(5, 15, 0), vxVec3(15, 15, 0), vxVec3(15, 5, 0), vxVec3(10, 0, 0)}},
        {"enclosing",
         {vxVec3(-5, -5, 0), vxVec3(-5, 15, 0), vxVec3(15, 15, 0), vxVec3(15, -5, 0)},
         {vxVec3(-5, -5, 0), vxVec3(-5, 15, 0), vxVec3(15, 15, 0), vxVec3(15, -5, 0)}},
    };
    for (const Case& c : cases) {
        vxWinding w = MakeWinding(square);
        const vxWinding other = MakeWinding(c.other);
        w.AddToConvexHull(&other, up, 0.1f);
        ExpectCycle(w, c.hull, c.name);
    }
    vxWinding w = MakeWinding(square);
    // A null winding adds nothing, and the hull stays as it is.
    w.AddToConvexHull(nullptr, up, 0.1f);
    EXPECT_EQ(w.GetNumPoints(), 4);

    // A fixed winding at its limit keeps its hull.
    vxFixedWinding full;
    for (int i = 0; i < MAX_POINTS_ON_WINDING; i++) {
        const float a = -vxMath::TwoPi * i / MAX_POINTS_ON_WINDING;
        full.AddPoint(vxVec3(100 * std::cos(a), 100 * std::sin(a), 0));
    }
    testCommon.Reset();
    // The point is far outside the circle of radius 100, so it can't be skipped as lying inside
    // the hull.
    const vxWinding far = MakeWinding({vxVec3(500, 0, 0)});
    full.AddToConvexHull(&far, up, 0.1f);
    EXPECT_EQ(full.GetNumPoints(), 64);
    EXPECT_EQ(testCommon.printed, "WARNING: vxFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
}

// Windings a and b share the side x = 1, which a runs downwards and b upwards. A merge needs such
// an edge in opposite directions. With keep set, the corners (1, 1) and (1, 0) stay although they
// now lie on straight sides, giving six points instead of four. In the concave row the outline
// would bend outwards at (1, 1) on its way to (2, 2), so the merge is refused.
TEST_F(WindingHullTest, TryMerge) {
    const vxWinding a = MakeWinding({vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 1, 0), vxVec3(1, 0, 0)});
    const vxWinding b = MakeWinding({vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(2, 0, 0)});
    struct Case {
        const char* name;
        const vxWinding* first;
        vxWinding second;
        bool keep;
        std::vector<vxVec3> merged;  // empty: no merge
    };
    const std::vector<Case> cases = {
        {"squares", &a, b, false, {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(2, 1, 0), vxVec3(2, 0, 0)}},
        {"squares kept",
         &a,
         b,
         true,
         {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(2, 0, 0), vxVec3(1, 0, 0)}},
        {"within tolerance",
         &a,
         MakeWinding({vxVec3(1.05f, 0, 0), vxVec3(1.05f, 1, 0), vxVec3(2, 1, 0), vxVec3(2, 0, 0)}),
         false,
         {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(2, 1, 0), vxVec3(2, 0, 0)}},
        {"triangle keeps the corner",
         &a,
         MakeWinding({vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(2, 0.5f, 0)}),
         false,
         {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 1, 0), vxVec3(2, 0.5f, 0), vxVec3(1, 0, 0)}},
        {"concave", &a, MakeWinding({vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(2, 2, 0), vxVec3(2, 0, 0)}), false, {}},
        {"same direction edge", &a, MakeWinding({vxVec3(1, 1, 0), vxVec3(1, 0, 0), vxVec3(2, 0, 0)}), false, {}},
        {"apart", &a, MakeWinding({vxVec3(3, 0, 0), vxVec3(3, 1, 0), vxVec3(4, 1, 0), vxVec3(4, 0, 0)}), false, {}},
    };
    for (const Case& c : cases) {
        // The result is a new winding or null, and neither source is changed. Deleting it below is
        // fine in both cases, since delete ignores null.
        vxWinding* merged = c.first->TryMerge(c.second, up, c.keep);
        if (c.merged.empty()) {
            EXPECT_EQ(merged, nullptr) << c.name;
        } else {
            ASSERT_NE(merged, nullptr) << c.name;
            ExpectCycle(*merged, c.merged, c.name);
        }
        delete merged;
    }
    EXPECT_EQ(a.GetNumPoints(), 4);
}

TEST_F(WindingHullTest, InsertPointIfOnEdge) {
    struct Case {
        vxVec3 point;
        bool inserted;
        // The index the new point should get, one past the start of its edge. It is read only for
        // rows where the point is inserted.
        int spot;
    };
    const Case cases[] = {
        {vxVec3(0, 5, 0), true, 1},       // middle of edge 0
        {vxVec3(10, 5, 0.05f), true, 3},  // middle of edge 2, within epsilon of the plane
        {vxVec3(0, 0.05f, 0), false, 0},  // at a corner
        {vxVec3(0, 9.95f, 0), false, 0},  // at the other corner
        {vxVec3(0, 5, 1), false, 0},      // off the plane
        {vxVec3(5, 5, 0), false, 0},      // inside
        {vxVec3(0, 15, 0), false, 0},     // beyond the edge
    };
    for (const Case& c : cases) {
        vxWinding w = MakeWinding(square);
        // The winding is rebuilt for each row, so an inserted point can't affect the next one. The
        // corner rows lie 0.05 from a corner, within the epsilon of 0.1, so they count as that
        // corner and add nothing.
        EXPECT_EQ(w.InsertPointIfOnEdge(c.point, groundPlane, 0.1f), c.inserted) << c.point.ToString();
        EXPECT_EQ(w.GetNumPoints(), c.inserted ? 5 : 4);
        if (c.inserted) {
            // The point is stored as given and not moved onto the plane: the second row keeps its
            // z of 0.05.
            EXPECT_EQ(vxVec3(w[c.spot].x, w[c.spot].y, w[c.spot].z), c.point);
        }
    }
}
