// The time along a path at a covered length, against the plain search it replaced (every Newton
// step measured afresh): the same bits on a table of curves, start times and lengths, and far
// fewer measurements where float times make the search go round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/geometry/Curve.h"
#include "core/geometry/Curve_BSpline.h"
#include "core/math/Math.h"
#include "game/physics/Physics_Parametric.h"

namespace {

// The search as it was: every step integrates from the pair's start again; the pair lengths
// are kept in a memo as the mover keeps them.
float PlainSpeed(const vxCurve<vxVec3>& path, float time) {
    const float lengthSqr = path.GetCurrentFirstDerivative(time).LengthSqr();
    return lengthSqr * vxMath::FastInvSqrt(lengthSqr);
}

float PlainLength(const vxCurve<vxVec3>& path, float t0, float t1) {
    float r[5][5];
    const float h = t1 - t0;
    r[0][0] = h * 0.5f * (PlainSpeed(path, t0) + PlainSpeed(path, t1));
    float step = h;
    int points = 1;
    for (int n = 1; n < 5; n++) {
        float sum = 0.0f;
        for (int j = 1; j <= points; j++) {
            sum += PlainSpeed(path, t0 + (static_cast<float>(j) - 0.5f) * step);
        }
        r[n][0] = 0.5f * (r[n - 1][0] + step * sum);
        float scale = 4.0f;
        for (int m = 1; m <= n; m++) {
            r[n][m] = (scale * r[n][m - 1] - r[n - 1][m - 1]) / (scale - 1.0f);
            scale *= 4.0f;
        }
        step *= 0.5f;
        points *= 2;
    }
    return r[4][4];
}

float PlainTimeAtLength(const vxCurve<vxVec3>& path, float length, float epsilon, vxList<vxPathPairLength>& memo) {
    const int n = path.NumValues();
    if (n == 0) {
        return 0.0f;
    }
    if (length <= 0.0f) {
        return path.TimeAt(0);
    }
    float covered = 0.0f;
    for (int i = 1; i < n; i++) {
        const float ta = path.TimeAt(i - 1);
        const float tb = path.TimeAt(i);
        vxPathPairLength& kept = memo[i - 1];
        if (kept.t0 != ta || kept.t1 != tb) {
            kept.t0 = ta;
            kept.t1 = tb;
            kept.length = PlainLength(path, ta, tb);
        }
        const float pairLength = kept.length;
        if (covered + pairLength <= length) {
            covered += pairLength;
            continue;
        }
        const float remaining = length - covered;
        float h = (tb - ta) * remaining / pairLength;
        for (int step = 0; step < 32; step++) {
            const float l = PlainLength(path, ta, ta + h);
            if (std::fabs(l - remaining) <= epsilon) {
                return ta + h;
            }
            const float speed = PlainSpeed(path, ta + h);
            if (speed == 0.0f) {
                break;
            }
            h -= (l - remaining) / speed;
        }
        return ta + h;
    }
    return path.TimeAt(n - 1);
}

uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// A Catmull-Rom curve that counts the derivatives asked of it.
class vxCountingSpline : public vxCurve_CatmullRomSpline<vxVec3> {
public:
    vxVec3 GetCurrentFirstDerivative(float time) const override {
        asked++;
        return vxCurve_CatmullRomSpline<vxVec3>::GetCurrentFirstDerivative(time);
    }
    void GetFirstDerivatives(const float* times, int count, vxVec3* derivatives) const override {
        asked += count;
        vxCurve_CatmullRomSpline<vxVec3>::GetFirstDerivatives(times, count, derivatives);
    }
    mutable int asked = 0;
};

enum vxCurveKind {
    KIND_CATMULL_ROM,
    KIND_BSPLINE,
    KIND_NUBS,
    KIND_NURBS,
    KIND_CLOSED_CATMULL_ROM,
    KIND_CLAMPED_CATMULL_ROM
};

vxCurve_Spline<vxVec3>* MakeCurve(vxCurveKind kind) {
    switch (kind) {
        case KIND_BSPLINE: return new vxCurve_BSpline<vxVec3>;
        case KIND_NUBS: return new vxCurve_NonUniformBSpline<vxVec3>;
        case KIND_NURBS: return new vxCurve_NURBS<vxVec3>;
        case KIND_CLOSED_CATMULL_ROM: {
            vxCurve_Spline<vxVec3>* curve = new vxCurve_CatmullRomSpline<vxVec3>;
            curve->SetBoundaryType(BoundaryClosed);
            curve->SetCloseTime(100.0f);
            return curve;
        }
        case KIND_CLAMPED_CATMULL_ROM: {
            vxCurve_Spline<vxVec3>* curve = new vxCurve_CatmullRomSpline<vxVec3>;
            curve->SetBoundaryType(BoundaryClamped);
            return curve;
        }
        default: return new vxCurve_CatmullRomSpline<vxVec3>;
    }
}

// A rising spiral of points knots over duration from start, as a mover retimes a path; a
// repeated knot time at repeatAt (when not -1) copies the time of the knot before it.
void FillSpiral(vxCurve_Spline<vxVec3>& curve, int points, float start, float duration, int repeatAt = -1) {
    const float step = duration / static_cast<float>(points - 1);
    for (int i = 0; i < points; i++) {
        const vxVec3 p(200.0f * std::cos(i * 0.4f), 200.0f * std::sin(i * 0.4f), i * 8.0f);
        curve.AddValue(static_cast<float>(i) * step, p);
    }
    for (int i = 0; i < points; i++) {
        curve.SetTimeAt(i, static_cast<float>(i) * step);
    }
    if (repeatAt > 0) {
        curve.SetTimeAt(repeatAt, curve.TimeAt(repeatAt - 1));
    }
    curve.ShiftTime(start);
}

vxList<vxPathPairLength> EmptyMemo(int pairs) {
    vxList<vxPathPairLength> memo;
    memo.SetNum(pairs);
    for (int i = 0; i < pairs; i++) {
        memo[i] = vxPathPairLength{-1.0f, -1.0f, 0.0f};
    }
    return memo;
}

float TotalLength(const vxCurve<vxVec3>& curve) {
    float total = 0.0f;
    for (int i = 1; i < curve.NumValues(); i++) {
        total += vxPhysics_Parametric::ArcLength(curve, curve.TimeAt(i - 1), curve.TimeAt(i));
    }
    return total;
}

struct vxPathCase {
    vxCurveKind kind;
    int points;
    float start;     // ms; large starts leave few representable times per knot interval
    float duration;  // ms
    int repeatAt;    // a knot that repeats its predecessor's time, or -1
};

TEST(PhysicsParametricPathTest, TimeAtLengthKeepsThePlainSearchsBits) {
    const vxPathCase cases[] = {
        {KIND_CATMULL_ROM, 32, 0.0f, 2000.0f, -1},
        {KIND_CATMULL_ROM, 32, 1000.0f, 2000.0f, -1},
        {KIND_CATMULL_ROM, 32, 1099639.5f, 2000.0f, -1},
        {KIND_CATMULL_ROM, 32, 5.0e6f, 2000.0f, -1},
        {KIND_CATMULL_ROM, 32, 3.0e7f, 8000.0f, -1},
        {KIND_CATMULL_ROM, 6, 2.0e6f, 300.0f, -1},
        {KIND_CLOSED_CATMULL_ROM, 12, 1.5e6f, 1200.0f, -1},
        {KIND_CLAMPED_CATMULL_ROM, 12, 0.0f, 1200.0f, -1},
        {KIND_CLAMPED_CATMULL_ROM, 12, 2.5e6f, 1200.0f, -1},
        {KIND_CLOSED_CATMULL_ROM, 12, 0.0f, 1200.0f, 5},
        {KIND_BSPLINE, 12, 0.0f, 1000.0f, -1},
        {KIND_BSPLINE, 12, 2.0e6f, 1000.0f, -1},
        {KIND_NUBS, 12, 3.0e6f, 1500.0f, -1},
        {KIND_NURBS, 12, 4.0e6f, 1500.0f, -1},
        {KIND_CATMULL_ROM, 12, 0.0f, 1100.0f, 5},
        {KIND_CATMULL_ROM, 12, 2.0e6f, 1100.0f, 5},
        {KIND_NUBS, 12, 2.0e6f, 1100.0f, 7},
    };
    for (const vxPathCase& c : cases) {
        // Twin curves, so each search meets its curve's lookup cache as the other does.
        std::unique_ptr<vxCurve_Spline<vxVec3>> ours(MakeCurve(c.kind));
        std::unique_ptr<vxCurve_Spline<vxVec3>> plain(MakeCurve(c.kind));
        FillSpiral(*ours, c.points, c.start, c.duration, c.repeatAt);
        FillSpiral(*plain, c.points, c.start, c.duration, c.repeatAt);
        const float total = TotalLength(*plain);
        ASSERT_GT(total, 0.0f);
        vxList<vxPathPairLength> memo = EmptyMemo(c.points - 1);
        vxList<vxPathPairLength> plainMemo = EmptyMemo(c.points - 1);
        int mismatches = 0;
        for (int k = -2; k <= 402; k++) {
            const float length = total * static_cast<float>(k) / 400.0f;
            const float expected = PlainTimeAtLength(*plain, length, 0.01f, plainMemo);
            const float got = vxPhysics_Parametric::TimeAtArcLength(*ours, length, 0.01f, &memo);
            // And without a memo, as one-off callers ask.
            EXPECT_EQ(Bits(vxPhysics_Parametric::TimeAtArcLength(*ours, length, 0.01f)), Bits(got));
            if (Bits(got) != Bits(expected)) {
                mismatches++;
                ADD_FAILURE() << "kind " << c.kind << " start " << c.start << " length " << length << ": " << got
                              << " against " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << "kind " << c.kind << " start " << c.start;
    }
}

TEST(PhysicsParametricPathTest, ASearchThatGoesRoundMeasuresEachTimeOnce) {
    // Half an hour into a game a millisecond is a few floats: the plain search spends all its
    // 32 steps between two or three times.
    vxCountingSpline ours;
    vxCountingSpline plain;
    FillSpiral(ours, 32, 1099639.5f, 2000.0f);
    FillSpiral(plain, 32, 1099639.5f, 2000.0f);
    const float total = TotalLength(plain);
    vxList<vxPathPairLength> memo = EmptyMemo(31);
    vxList<vxPathPairLength> plainMemo = EmptyMemo(31);
    // The pairs measured once, as the mover measures them when the path starts.
    vxPhysics_Parametric::TimeAtArcLength(ours, total * 2.0f, 0.01f, &memo);
    PlainTimeAtLength(plain, total * 2.0f, 0.01f, plainMemo);
    int plainAsked = 0;
    int oursAsked = 0;
    for (int k = 1; k < 125; k++) {
        const float length = total * static_cast<float>(k) / 125.0f;
        plain.asked = 0;
        ours.asked = 0;
        const float expected = PlainTimeAtLength(plain, length, 0.01f, plainMemo);
        EXPECT_EQ(Bits(vxPhysics_Parametric::TimeAtArcLength(ours, length, 0.01f, &memo)), Bits(expected)) << k;
        plainAsked += plain.asked;
        oursAsked += ours.asked;
        // At most a start and four measured times of 17 derivatives each.
        EXPECT_LE(ours.asked, 1 + 4 * 17) << k;
    }
    EXPECT_LT(oursAsked * 4, plainAsked);
}

}  // namespace
