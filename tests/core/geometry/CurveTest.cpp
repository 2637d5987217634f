// The base curve and the Catmull-Rom spline: the cached interval lookup, insertion and removal,
// knot extension by boundary type, passing through the values, derivatives against finite
// differences, and the degenerate inputs that must stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geometry/Curve.h"

namespace {

// Opens the lookup cache to the tests.
struct ProbeCurve : vxCurve_CatmullRomSpline<vxVec3> {
    using vxCurve<vxVec3>::cachedIndex;
};

// Values depend on the knot's number alone, as (10k, k² - 3, 5 - 2k³/7). Since an equal time is
// inserted in front of its knot, repeated times may leave the values in another order than they
// were added.
template <class Curve>
void AddKnots(Curve& curve, const std::vector<float>& times) {
    for (size_t k = 0; k < times.size(); k++) {
        const float f = static_cast<float>(k);
        curve.AddValue(times[k], vxVec3(f * 10.0f, f * f - 3.0f, 5.0f - 2.0f * f * f * f / 7.0f));
    }
}

void ExpectNear(const vxVec3& a, const vxVec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

bool IsFinite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(CurveLookup, CacheHitsAndSearches) {
    ProbeCurve curve;
    AddKnots(curve, {0.0f, 100.0f, 200.0f});

    // Cached index 1 stands for the interval from 0 to 100. Time 150 lies in the one right after
    // it, the usual case when a curve is played forward, and that step updates the cache.
    curve.cachedIndex = 1;
    EXPECT_EQ(curve.IndexForTime(150.0f), 2);  // the next interval moves the cache on
    EXPECT_EQ(curve.cachedIndex, 2);

    // With -1 no interval is cached and the lookup has to search. The search result is not written
    // to the cache, which the -1 below confirms.
    curve.cachedIndex = -1;
    EXPECT_EQ(curve.IndexForTime(100.0f), 1);  // exact match
    EXPECT_EQ(curve.cachedIndex, -1);

    curve.cachedIndex = 2;
    EXPECT_EQ(curve.IndexForTime(180.0f), 2);  // a hit leaves the cache
    EXPECT_EQ(curve.cachedIndex, 2);

    // The expected index is that of the first knot at or after the time. It is 0 up to the first
    // knot and 3, the number of knots, past the last one.
    struct Case {
        float time;
        int index;
    };
    const Case cases[] = {{-10.0f, 0}, {0.0f, 0}, {50.0f, 1}, {100.0f, 1}, {150.0f, 2}, {200.0f, 2}, {250.0f, 3}};
    // Starts 3 and 4 lie past the last knot index, and -1 before the first. With distinct knots
    // the cache may speed up the lookup but must not change its answer, nor be used to read
    // outside the list.
    for (int start = -1; start <= 4; start++) {
        for (const Case& c : cases) {
            curve.cachedIndex = start;
            EXPECT_EQ(curve.IndexForTime(c.time), c.index) << "time " << c.time << " cache " << start;
        }
    }
}

// Any cache state gives an index with times[i-1] < t <= times[i] (<= with repeated knots).
TEST(CurveLookup, IntervalPropertyWithRepeatedKnots) {
    ProbeCurve curve;
    // Time 10 occurs twice and 40 three times, giving intervals of zero length in the middle.
    AddKnots(curve, {0.0f, 10.0f, 10.0f, 25.0f, 40.0f, 40.0f, 40.0f, 90.0f});
    const int n = curve.NumValues();
    for (int start = -1; start <= n + 1; start++) {
        // Steps of 2.5 are exact in float, so t lands precisely on 0, 10, 25, 40 and 90 as well as
        // between and beyond them.
        for (float t = -5.0f; t <= 95.0f; t += 2.5f) {
            curve.cachedIndex = start;
            const int i = curve.IndexForTime(t);
            // The range is asserted first, as i and i - 1 are used as indices below.
            ASSERT_GE(i, 0);
            ASSERT_LE(i, n);
            // Index 0 has no knot before it and index n none at or after it, so one bound drops
            // out at each end. For t = 10 the indices 1, 2 and 3 all meet both bounds. Which one
            // comes back may depend on the cache.
            if (i > 0) {
                EXPECT_LE(curve.TimeAt(i - 1), t);
            }
            if (i < n) {
                EXPECT_GE(curve.TimeAt(i), t);
            }
        }
    }
}

TEST(CurveLookup, EmptiedCurveIgnoresItsCache) {
    ProbeCurve curve;
    curve.AddValue(5.0f, vxVec3(1, 2, 3));
    EXPECT_EQ(curve.IndexForTime(1.0f), 0);
    curve.RemoveIndex(0);
    // The cache is set by hand to entries that no longer exist, 0 and then 1. With an empty list
    // both must be ignored and the index must be 0. Clear itself resets the cache to -1.
    curve.cachedIndex = 0;
    EXPECT_EQ(curve.IndexForTime(1.0f), 0);
    curve.cachedIndex = 1;
    EXPECT_EQ(curve.IndexForTime(1.0f), 0);
    curve.Clear();
    EXPECT_EQ(curve.cachedIndex, -1);
}

TEST(CurveEdit, AddValueInsertsInOrder) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    // AddValue returns the index at which the new knot ended up, whatever the order in which times
    // arrive.
    EXPECT_EQ(curve.AddValue(100.0f, vxVec3(1, 0, 0)), 0);
    EXPECT_EQ(curve.AddValue(300.0f, vxVec3(3, 0, 0)), 1);  // after the last: appended
    EXPECT_EQ(curve.AddValue(200.0f, vxVec3(2, 0, 0)), 1);
    EXPECT_EQ(curve.AddValue(0.0f, vxVec3(0, 0, 0)), 0);
    EXPECT_EQ(curve.AddValue(200.0f, vxVec3(9, 0, 0)), 2);  // equal time: in front of that knot
    // Each x is its time divided by 100, except the 9 that marks the second knot at 200. The two
    // tables together show that times and values shift in step.
    const float times[] = {0, 100, 200, 200, 300};
    const float xs[] = {0, 1, 9, 2, 3};
    ASSERT_EQ(curve.NumValues(), 5);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(curve.TimeAt(k), times[k]);
        EXPECT_EQ(curve.ValueAt(k).x, xs[k]);
    }
}

// A value taken from the curve itself survives the list growing under it.
TEST(CurveEdit, AddValueOfItsOwnEntry) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    curve.AddValue(0.0f, vxVec3(7, 8, 9));
    // If the argument refers into the curve's own storage, a reallocation during the insertion
    // would invalidate it before it is stored. Repeating this 39 times makes the list grow with
    // such an argument in hand.
    for (int k = 1; k < 40; k++) {
        curve.AddValue(static_cast<float>(k), curve.ValueAt(0));
    }
    for (int k = 0; k < 40; k++) {
        EXPECT_EQ(curve.ValueAt(k), vxVec3(7, 8, 9));
    }
}

TEST(CurveEdit, RemoveIndexAndClear) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    AddKnots(curve, {0.0f, 100.0f, 200.0f});
    // Indices -1 and 3, just outside the three knots, must leave the curve as it is.
    curve.RemoveIndex(-1);
    curve.RemoveIndex(3);
    ASSERT_EQ(curve.NumValues(), 3);
    curve.RemoveIndex(1);
    ASSERT_EQ(curve.NumValues(), 2);
    EXPECT_EQ(curve.TimeAt(1), 200.0f);
    // This is the value made for k = 2, now at index 1, so the value moved down together with its
    // time.
    EXPECT_EQ(curve.ValueAt(1), vxVec3(20, 1, 5.0f - 16.0f / 7.0f));
    curve.Clear();
    EXPECT_EQ(curve.NumValues(), 0);
    EXPECT_EQ(curve.AddValue(50.0f, vxVec3(1, 1, 1)), 0);
}

TEST(CurveSpline, IsDoneAndCloseTime) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    AddKnots(curve, {0.0f, 100.0f, 200.0f});
    curve.SetCloseTime(50.0f);
    // The 7 matches none of the named types. It is stored as given and behaves as an open curve
    // here. The casts give the braced list a single element type.
    for (int type : {static_cast<int>(BoundaryFree), static_cast<int>(BoundaryClamped), 7}) {
        curve.SetBoundaryType(type);
        EXPECT_EQ(curve.GetBoundaryType(), type);
        EXPECT_FALSE(curve.IsDone(199.0f));
        // The end is inclusive: a curve is done at the very time of its last knot.
        EXPECT_TRUE(curve.IsDone(200.0f));
        EXPECT_TRUE(curve.IsDone(1000.0f));
        // The 50 set above is hidden, not lost, while the curve is not closed. It comes back below
        // once the type is closed.
        EXPECT_EQ(curve.GetCloseTime(), 0.0f);
    }
    curve.SetBoundaryType(BoundaryClosed);
    // A closed curve goes round without end, so no time finishes it.
    EXPECT_FALSE(curve.IsDone(1e9f));
    EXPECT_EQ(curve.GetCloseTime(), 50.0f);
}

TEST(CurveSpline, KnotExtension) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    curve.AddValue(0.0f, vxVec3(1, 0, 0));
    curve.AddValue(10.0f, vxVec3(3, 1, 0));
    // Open extension is linear. The first step is 10, so knot -2 is at 0 - 2 * 10 = -20. The last
    // step is 20, so knot 4 is at 30 + 2 * 20 = 70.
    curve.AddValue(30.0f, vxVec3(4, 5, 0));
    // Open: the first and last steps continue.
    EXPECT_EQ(curve.KnotTime(-2), -20.0f);
    EXPECT_EQ(curve.KnotTime(3), 50.0f);
    EXPECT_EQ(curve.KnotTime(4), 70.0f);
    EXPECT_EQ(curve.KnotValue(-1), vxVec3(-1, -1, 0));
    // Values extend the same way: (4, 5, 0) plus twice the last step (1, 4, 0) is (6, 13, 0).
    EXPECT_EQ(curve.KnotValue(4), vxVec3(6, 13, 0));
    // Closed: the period is the last knot time plus the close time.
    curve.SetBoundaryType(BoundaryClosed);
    curve.SetCloseTime(5.0f);
    // The period is 30 + 5 = 35, so knot 3 is knot 0 one period on.
    EXPECT_EQ(curve.KnotTime(3), 35.0f);
    EXPECT_EQ(curve.KnotTime(5), 65.0f);
    EXPECT_EQ(curve.KnotTime(-1), -5.0f);
    // Index -4 is knot 2 two periods back: 30 - 2 * 35 = -40. The division must round down,
    // whereas / and % in C++ round toward zero and would give a remainder of -1.
    EXPECT_EQ(curve.KnotTime(-4), -40.0f);
    EXPECT_EQ(curve.KnotValue(-1), vxVec3(4, 5, 0));
    EXPECT_EQ(curve.KnotValue(-3), vxVec3(1, 0, 0));
    EXPECT_EQ(curve.KnotValue(7), vxVec3(3, 1, 0));
}

TEST(CurveBase, StepFunction) {
    vxCurve<vxVec3> curve;
    EXPECT_EQ(curve.GetCurrentValue(3.0f), vxVec3(0, 0, 0));
    AddKnots(curve, {0.0f, 100.0f, 200.0f});
    EXPECT_EQ(curve.GetCurrentValue(-5.0f), curve.ValueAt(0));
    // The base curve takes the value of the knot that ends the interval, so 50 already gives knot
    // 1. Past the last knot the index 3 is brought back to 2.
    EXPECT_EQ(curve.GetCurrentValue(50.0f), curve.ValueAt(1));
    EXPECT_EQ(curve.GetCurrentValue(100.0f), curve.ValueAt(1));
    EXPECT_EQ(curve.GetCurrentValue(500.0f), curve.ValueAt(2));
    EXPECT_EQ(curve.GetCurrentFirstDerivative(50.0f), vxVec3(0, 0, 0));
    EXPECT_EQ(curve.GetCurrentSecondDerivative(50.0f), vxVec3(0, 0, 0));
}

TEST(CatmullRom, PassesThroughValues) {
    for (int type : {BoundaryFree, BoundaryClamped, BoundaryClosed}) {
        vxCurve_CatmullRomSpline<vxVec3> curve;
        AddKnots(curve, {0.0f, 40.0f, 100.0f, 130.0f, 200.0f});
        curve.SetBoundaryType(type);
        curve.SetCloseTime(60.0f);
        for (int k = 0; k < curve.NumValues(); k++) {
            // A knot's own time falls at the end of its interval, s = 1, where the blend leaves
            // just that knot's value. For k = 0 the interval runs from the extended knot -1, so
            // the extension must work for each boundary type.
            ExpectNear(curve.GetCurrentValue(curve.TimeAt(k)), curve.ValueAt(k), 1e-4f, "at a knot");
        }
    }
}

TEST(CatmullRom, ClampedHoldsItsEnds) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    AddKnots(curve, {0.0f, 100.0f, 200.0f, 300.0f});
    curve.SetBoundaryType(BoundaryClamped);
    // Outside the ends a clamped curve must hold the end value, however far away the time is, and
    // not follow the extrapolated knots.
    for (float t : {-1000.0f, -1.0f, 0.0f}) {
        ExpectNear(curve.GetCurrentValue(t), curve.ValueAt(0), 1e-5f, "before");
    }
    for (float t : {300.0f, 301.0f, 5000.0f}) {
        ExpectNear(curve.GetCurrentValue(t), curve.ValueAt(3), 1e-5f, "after");
    }
}

TEST(CatmullRom, ClosedReturnsToFirstValue) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    AddKnots(curve, {0.0f, 100.0f, 150.0f, 300.0f});
    curve.SetBoundaryType(BoundaryClosed);
    // The period is 300 + 80 = 380, the time at which the first knot comes round again.
    curve.SetCloseTime(80.0f);
    ExpectNear(curve.GetCurrentValue(380.0f), curve.ValueAt(0), 1e-4f, "one period on");
    // The closing segment matches the segment into the first knot of the next period.
    ExpectNear(curve.GetCurrentFirstDerivative(380.0f), curve.GetCurrentFirstDerivative(0.0f), 1e-4f, "slope");
}

// Before its first knot a free curve runs on the extrapolated knots and values.
TEST(CatmullRom, FreeExtrapolatesBeforeFirstKnot) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    curve.AddValue(0.0f, vxVec3(0, 0, 0));
    curve.AddValue(10.0f, vxVec3(1, 2, 0));
    curve.AddValue(20.0f, vxVec3(4, 3, 0));
    // t = -5 lies in knot interval (-10, 0]: s = 0.5 with P0..P3 = knots -2..1.
    const vxVec3 p[4] = {vxVec3(-2, -4, 0), vxVec3(-1, -2, 0), vxVec3(0, 0, 0), vxVec3(1, 2, 0)};
    // The cubic is written out by hand, so the check does not lean on the curve's own code. At s =
    // 0.5 the coefficients are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
    const float s = 0.5f;
    const float c[4] = {0.5f * (-s * s * s + 2 * s * s - s), 0.5f * (3 * s * s * s - 5 * s * s + 2),
                        0.5f * (-3 * s * s * s + 4 * s * s + s), 0.5f * (s * s * s - s * s)};
    // Gives (-0.5, -1, 0), halfway between knots -1 and 0, as the four points are evenly spaced on
    // a line. The third knot plays no part.
    const vxVec3 expected = p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] * c[3];
    ExpectNear(curve.GetCurrentValue(-5.0f), expected, 1e-6f, "extrapolated");
}

TEST(CatmullRom, DerivativesMatchFiniteDifferences) {
    for (int type : {BoundaryFree, BoundaryClamped, BoundaryClosed}) {
        vxCurve_CatmullRomSpline<vxVec3> curve;
        AddKnots(curve, {0.0f, 40.0f, 100.0f, 130.0f, 200.0f});
        curve.SetBoundaryType(type);
        curve.SetCloseTime(60.0f);
        // The probe times keep at least 1 unit from the nearest knot, so t - h and t + h share an
        // interval. That matters for the second derivative, which in a Catmull-Rom spline
        // generally jumps at the knots.
        const float h = 0.25f;
        for (float t : {7.0f, 33.0f, 55.0f, 99.0f, 115.0f, 171.0f}) {
            const vxVec3 d = (curve.GetCurrentValue(t + h) - curve.GetCurrentValue(t - h)) / (2.0f * h);
            ExpectNear(curve.GetCurrentFirstDerivative(t), d, 5e-5f, "first");
            const vxVec3 dd =
                (curve.GetCurrentFirstDerivative(t + h) - curve.GetCurrentFirstDerivative(t - h)) / (2.0f * h);
            ExpectNear(curve.GetCurrentSecondDerivative(t), dd, 2e-6f, "second");
        }
    }
}

TEST(CatmullRom, FewValuesAndRepeatedKnotsStayFinite) {
    vxCurve_CatmullRomSpline<vxVec3> curve;
    EXPECT_EQ(curve.GetCurrentValue(1.0f), vxVec3(0, 0, 0));
    // Without knots a curve counts as done, so a caller waiting for its end does not wait forever.
    EXPECT_TRUE(curve.IsDone(1.0f));
    curve.AddValue(10.0f, vxVec3(1, 2, 3));
    for (float t : {-5.0f, 10.0f, 50.0f}) {
        EXPECT_EQ(curve.GetCurrentValue(t), vxVec3(1, 2, 3));
        EXPECT_EQ(curve.GetCurrentFirstDerivative(t), vxVec3(0, 0, 0));
        EXPECT_EQ(curve.GetCurrentSecondDerivative(t), vxVec3(0, 0, 0));
    }
    // Two values at one time: every interval, and the extension, may have zero length.
    curve.AddValue(10.0f, vxVec3(4, 5, 6));
    // Both knots are at 10, so the open extension has a step of 0 and puts its knots at 10 too.
    // Dividing by an interval length must be guarded within the curve and beyond its ends.
    for (int type : {BoundaryFree, BoundaryClamped, BoundaryClosed}) {
        curve.SetBoundaryType(type);
        for (float t : {0.0f, 10.0f, 20.0f}) {
            EXPECT_TRUE(IsFinite(curve.GetCurrentValue(t)));
            EXPECT_TRUE(IsFinite(curve.GetCurrentFirstDerivative(t)));
            EXPECT_TRUE(IsFinite(curve.GetCurrentSecondDerivative(t)));
        }
    }
}

// Stricter than == in one way, as 0 and -0 differ, and looser in another, as a NaN equals a NaN of
// the same bits. The case with a time that is not a number needs the latter.
bool SameBits(const vxVec3& a, const vxVec3& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

// Derivatives asked together answer as the same times asked one by one, bit for bit, and leave
// the lookup cache where the single calls leave it (with repeated knots its state decides which
// of two intervals a knot's own time falls in).
TEST(CatmullRom, DerivativesTogetherKeepTheSingleCallsBits) {
    struct Case {
        const char* name;
        std::vector<float> knots;
        int boundary;
        std::vector<float> times;
    };
    // The time lists go forward, jump back and repeat, since the cache left by one time affects
    // the next. In the large times case floats are 0.0625 apart, so that offset is the smallest
    // step the times can take.
    const Case cases[] = {
        {"inside one interval", {0, 100, 200, 300}, BoundaryFree, {110, 120.5f, 150, 199.99f, 101}},
        {"across intervals and on knots", {0, 100, 200, 300}, BoundaryFree, {50, 100, 150, 200, 250, 100, 99, 201}},
        {"beyond both ends", {0, 100, 200}, BoundaryFree, {-50, -1, 0, 1, 199, 200, 250, 260}},
        {"clamped ends", {0, 100, 200}, BoundaryClamped, {-50, -10, 5, 190, 250, 300, 150}},
        {"closed", {0, 100, 200}, BoundaryClosed, {-50, 20, 150, 210, 290, 310, 20}},
        {"a knot's own time first", {0, 100, 200, 300}, BoundaryFree, {200, 150, 120}},
        {"repeated knots", {0, 100, 100, 200, 300}, BoundaryFree, {50, 100, 150, 100, 99.5f, 100, 250, 100}},
        {"repeated at an interval's end", {0, 100, 200, 200, 300}, BoundaryFree, {200, 200}},
        {"repeated closed", {0, 100, 100, 200}, BoundaryClosed, {100, 150, 100, 50, 100, 250}},
        {"one knot", {10}, BoundaryFree, {0, 10, 20}},
        {"large times",
         {1.0e6f, 1.0e6f + 64, 1.0e6f + 128},
         BoundaryFree,
         {1.0e6f + 1, 1.0e6f + 1.0625f, 1.0e6f + 63.9375f, 1.0e6f + 64, 1.0e6f + 64.0625f}},
        {"not a number", {0, 100, 200}, BoundaryFree, {50, NAN, 60}},
    };
    for (const Case& c : cases) {
        for (int cacheStart : {-1, 0, 1, 2, 3}) {
            // Two curves with the same knots, so the batch call and the single calls each move a
            // cache of their own.
            ProbeCurve together;
            ProbeCurve single;
            AddKnots(together, c.knots);
            AddKnots(single, c.knots);
            for (ProbeCurve* curve : {&together, &single}) {
                curve->SetBoundaryType(c.boundary);
                curve->SetCloseTime(100.0f);
                // Set last, after the knots are in, so that building the curve cannot disturb the
                // chosen start.
                curve->cachedIndex = cacheStart;
            }
            // The caller provides the room: one result per time, in the order of the times.
            std::vector<vxVec3> got(c.times.size());
            together.GetFirstDerivatives(c.times.data(), static_cast<int>(c.times.size()), got.data());
            // The single calls run in the same order as the batch, because each starts from the
            // cache state the one before it left.
            for (size_t k = 0; k < c.times.size(); k++) {
                EXPECT_TRUE(SameBits(got[k], single.GetCurrentFirstDerivative(c.times[k])))
                    << c.name << ", cache " << cacheStart << ", time " << c.times[k];
            }
            EXPECT_EQ(together.cachedIndex, single.cachedIndex) << c.name << ", cache " << cacheStart;
        }
    }
}

// Runs the template on four components. The period is 200 + 100 = 300, so time 300 must give the
// first value again. An open extension would instead carry w on to 1.5 and x to -2.
TEST(CatmullRom, Vec4Closed) {
    vxCurve_CatmullRomSpline<vxVec4> curve;
    curve.AddValue(0.0f, vxVec4(1, 0, 0, 0));
    curve.AddValue(100.0f, vxVec4(0, 1, 0, 0.5f));
    curve.AddValue(200.0f, vxVec4(-1, 0, 0, 1));
    curve.SetBoundaryType(BoundaryClosed);
    curve.SetCloseTime(100.0f);
    const vxVec4 back = curve.GetCurrentValue(300.0f);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.w, 0.0f, 1e-5f);
}

}  // namespace
