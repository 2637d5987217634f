// The B-spline curves: partition of unity of the basis, uniform against non-uniform, NURBS with
// equal weights against the non-uniform B-spline, derivatives against finite differences,
// clamped and closed boundaries, the weights following the values, and degenerate inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/Curve_BSpline.h"

namespace {

// Opens the basis functions to the tests.
struct BasisProbe : vxCurve_NonUniformBSpline<vxVec3> {
    using vxCurve_BSpline<vxVec3>::BasisAt;
    using vxCurve_BSpline<vxVec3>::BasisRow;
    using vxCurve_BSpline<vxVec3>::BasisRowFirstDerivative;
    using vxCurve_BSpline<vxVec3>::BasisRowSecondDerivative;
};

// Both lists hold six knots and go through the same sample values, so tests can swap one for the
// other. The even one steps by 100. The uneven one has steps of 60, 110, 30, 130 and 70.
const std::vector<float> evenTimes = {0.0f, 100.0f, 200.0f, 300.0f, 400.0f, 500.0f};
const std::vector<float> unevenTimes = {0.0f, 60.0f, 170.0f, 200.0f, 330.0f, 400.0f};

// Knot number k, not its time, decides the value: x is linear in k, y quadratic, z cubic. Knot 2
// gives (20, 1, 5 - 16/7). Neighbouring knots differ by 10 in x, so a lookup that is one index off
// shows up far above the tolerances used here.
vxVec3 SampleValue(int k) {
    const float f = static_cast<float>(k);
    return vxVec3(f * 10.0f, f * f - 3.0f, 5.0f - 2.0f * f * f * f / 7.0f);
}

// A template, so it takes a concrete curve as well as a reference to one of the base classes. On a
// NURBS it goes through plain AddValue, which gives the new knot weight 1.
template <class Curve>
void AddKnots(Curve& curve, const std::vector<float>& times) {
    for (size_t k = 0; k < times.size(); k++) {
        curve.AddValue(times[k], SampleValue(static_cast<int>(k)));
    }
}

// The tolerance is absolute and applies to each component by itself. Callers tighten it for
// derivatives, which are small because they are per unit of time and the knots lie tens to
// hundreds of units apart.
void ExpectNear(const vxVec3& a, const vxVec3& b, float tolerance, const char* what, float t) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what << " at " << t;
    EXPECT_NEAR(a.y, b.y, tolerance) << what << " at " << t;
    EXPECT_NEAR(a.z, b.z, tolerance) << what << " at " << t;
}

bool IsFinite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// These times lie inside both knot lists and hit no knot of either. The closest approach to an
// even knot is 1 unit (1, 99, 201, 399), which leaves room for the step of 0.25 that the finite
// differences take to both sides.
const std::vector<float> probeTimes = {1.0f, 37.0f, 99.0f, 150.0f, 201.0f, 260.0f, 333.0f, 399.0f};

TEST(BSplineBasis, PartitionOfUnity) {
    // Iterating over pointers avoids copying the vectors, and elsewhere the address also tells
    // which list is in use.
    for (const auto* times : {&evenTimes, &unevenTimes}) {
        BasisProbe curve;
        AddKnots(curve, *times);
        for (int order = 1; order <= 6; order++) {
            for (float t : probeTimes) {
                // The index is that of the first knot at or after t, so the interval holding t
                // starts at knot i - 1. For t = 150 on the even knots i is 2 and the row is asked
                // for interval 1, from 100 to 200.
                const int i = curve.IndexForTime(t);
                float b[vxCurve_BSpline<vxVec3>::MaxOrder + 1];
                curve.BasisRow(i - 1, order, t, b);
                float sum = 0.0f;
                for (int j = 0; j < order; j++) {
                    // Basis functions are not negative inside their support. The small margin
                    // admits rounding just below zero.
                    EXPECT_GE(b[j], -1e-6f);
                    sum += b[j];
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f) << "row of order " << order << " at " << t;
                // Of orders 3 and 4 the uniform basis at the indices the evaluation uses sums to 1 too.
                if (order == 3 || order == 4) {
                    float uniform = 0.0f;
                    for (int j = 0; j < order; j++) {
                        // The order functions that cover t start at i - order / 2 - 2, with
                        // integer division. With i = 2, order 4 takes indices -2 to 1 and order 3
                        // takes -1 to 1, so negative indices are normal here and rely on the knots
                        // extended past the ends.
                        uniform += curve.BasisAt(i - order / 2 + j - 2, order, t);
                    }
                    EXPECT_NEAR(uniform, 1.0f, 1e-5f) << "uniform of order " << order << " at " << t;
                }
            }
        }
    }
}

// With even knots the derivative rows are those of a partition of unity: they sum to zero.
TEST(BSplineBasis, DerivativeRowsSumToZero) {
    BasisProbe curve;
    AddKnots(curve, evenTimes);
    // Starts at order 2, because the basis of order 1 is a step function without a slope to check.
    for (int order = 2; order <= 6; order++) {
        for (float t : probeTimes) {
            const int i = curve.IndexForTime(t);
            float b1[vxCurve_BSpline<vxVec3>::MaxOrder + 1];
            float b2[vxCurve_BSpline<vxVec3>::MaxOrder + 1];
            curve.BasisRowFirstDerivative(i - 1, order, t, b1);
            curve.BasisRowSecondDerivative(i - 1, order, t, b2);
            float sum1 = 0.0f, sum2 = 0.0f;
            for (int j = 0; j < order; j++) {
                sum1 += b1[j];
                sum2 += b2[j];
            }
            // Over spans of 100 units a first derivative scales with 1/100 and a second with
            // 1/10000, hence limits much tighter than for the values.
            EXPECT_NEAR(sum1, 0.0f, 1e-7f) << order << " at " << t;
            EXPECT_NEAR(sum2, 0.0f, 1e-9f) << order << " at " << t;
        }
    }
}

// A blend whose weights sum to 1 must return the common value whatever the knots are, so a wrong
// sum on uneven knots shows directly. The order is left at its default.
TEST(BSpline, ConstantValuesGiveConstantCurve) {
    vxCurve_BSpline<vxVec3> uniform;
    vxCurve_NonUniformBSpline<vxVec3> nonUniform;
    for (float t : unevenTimes) {
        uniform.AddValue(t, vxVec3(3, -2, 7));
        nonUniform.AddValue(t, vxVec3(3, -2, 7));
    }
    for (float t : probeTimes) {
        ExpectNear(uniform.GetCurrentValue(t), vxVec3(3, -2, 7), 1e-4f, "uniform", t);
        ExpectNear(nonUniform.GetCurrentValue(t), vxVec3(3, -2, 7), 1e-4f, "non-uniform", t);
    }
}

TEST(BSpline, UniformMatchesNonUniform) {
    for (int order : {3, 4}) {
        for (const auto* times : {&evenTimes, &unevenTimes}) {
            vxCurve_BSpline<vxVec3> uniform;
            vxCurve_NonUniformBSpline<vxVec3> nonUniform;
            uniform.SetOrder(order);
            nonUniform.SetOrder(order);
            AddKnots(uniform, *times);
            AddKnots(nonUniform, *times);
            // Derivatives are compared on even knots only. On uneven ones the two classes are held
            // to the same values, not to the same slopes.
            const bool even = times == &evenTimes;
            for (float t : probeTimes) {
                ExpectNear(uniform.GetCurrentValue(t), nonUniform.GetCurrentValue(t), 1e-3f, "value", t);
                if (even) {
                    ExpectNear(uniform.GetCurrentFirstDerivative(t), nonUniform.GetCurrentFirstDerivative(t), 1e-5f,
                               "first", t);
                    ExpectNear(uniform.GetCurrentSecondDerivative(t), nonUniform.GetCurrentSecondDerivative(t), 1e-7f,
                               "second", t);
                }
            }
        }
    }
}

// Evenly spaced knots: there the derivative divisors are the true basis spans.
template <class Curve>
void ExpectDerivativesMatch(Curve& curve, const char* what) {
    // Central differences over t - 0.25 to t + 0.25 stay within one knot interval, so no
    // polynomial joint falls between the two samples. The step is also not smaller because
    // dividing by 2h = 0.5 doubles the rounding error of the subtraction.
    const float h = 0.25f;
    for (float t : probeTimes) {
        const vxVec3 d = (curve.GetCurrentValue(t + h) - curve.GetCurrentValue(t - h)) / (2.0f * h);
        ExpectNear(curve.GetCurrentFirstDerivative(t), d, 5e-5f, what, t);
        // The second derivative is checked against differences of the first, not of the values.
        // Differencing values twice would drown the result in float rounding, and the first
        // derivative has just been checked at t.
        const vxVec3 dd =
            (curve.GetCurrentFirstDerivative(t + h) - curve.GetCurrentFirstDerivative(t - h)) / (2.0f * h);
        ExpectNear(curve.GetCurrentSecondDerivative(t), dd, 2e-6f, what, t);
    }
}

TEST(BSpline, DerivativesMatchFiniteDifferences) {
    for (int type : {static_cast<int>(BoundaryFree), static_cast<int>(BoundaryClosed)}) {
        vxCurve_BSpline<vxVec3> uniform;
        vxCurve_NonUniformBSpline<vxVec3> nonUniform;
        vxCurve_NURBS<vxVec3> nurbs;
        AddKnots(uniform, evenTimes);
        AddKnots(nonUniform, evenTimes);
        for (size_t k = 0; k < evenTimes.size(); k++) {
            // Weights run from 1.0 to 2.5. They must differ, since with equal weights the
            // denominator is constant and its derivative terms in the quotient rule would go
            // untested.
            nurbs.AddValueWithWeight(evenTimes[k], SampleValue(static_cast<int>(k)), 1.0f + 0.3f * k);
        }
        uniform.SetBoundaryType(type);
        nonUniform.SetBoundaryType(type);
        nurbs.SetBoundaryType(type);
        // A close time equal to the knot step keeps the spacing even across the seam: the period
        // is 500 + 100 = 600, so the knot after the last sits at 600. The free curves ignore it.
        uniform.SetCloseTime(100.0f);
        nonUniform.SetCloseTime(100.0f);
        nurbs.SetCloseTime(100.0f);
        ExpectDerivativesMatch(uniform, "uniform");
        ExpectDerivativesMatch(nonUniform, "non-uniform");
        ExpectDerivativesMatch(nurbs, "nurbs");
    }
}

TEST(NURBS, EqualWeightsMatchNonUniform) {
    for (const auto* times : {&evenTimes, &unevenTimes}) {
        // A weight common to all knots cancels between numerator and denominator, so 2.5 must give
        // the same curve as 1.
        for (float weight : {1.0f, 2.5f}) {
            vxCurve_NonUniformBSpline<vxVec3> reference;
            vxCurve_NURBS<vxVec3> nurbs;
            AddKnots(reference, *times);
            for (size_t k = 0; k < times->size(); k++) {
                nurbs.AddValueWithWeight((*times)[k], SampleValue(static_cast<int>(k)), weight);
            }
            for (float t : probeTimes) {
                ExpectNear(nurbs.GetCurrentValue(t), reference.GetCurrentValue(t), 1e-3f, "value", t);
                if (times == &evenTimes) {
                    ExpectNear(nurbs.GetCurrentFirstDerivative(t), reference.GetCurrentFirstDerivative(t), 1e-5f,
                               "first", t);
                    ExpectNear(nurbs.GetCurrentSecondDerivative(t), reference.GetCurrentSecondDerivative(t), 1e-7f,
                               "second", t);
                }
            }
        }
    }
}

TEST(NURBS, WeightsFollowValues) {
    vxCurve_NURBS<vxVec3> curve;
    curve.AddValueWithWeight(0.0f, vxVec3(0, 0, 0), 2.0f);
    curve.AddValueWithWeight(200.0f, vxVec3(2, 0, 0), 4.0f);
    // Plain AddValue inserts between the two knots with weight 1. The weight 4 has to move up to
    // index 2 together with its value, or weights and values would fall out of step.
    EXPECT_EQ(curve.AddValue(100.0f, vxVec3(1, 0, 0)), 1);
    EXPECT_EQ(curve.KnotWeight(0), 2.0f);
    EXPECT_EQ(curve.KnotWeight(1), 1.0f);
    EXPECT_EQ(curve.KnotWeight(2), 4.0f);
    EXPECT_EQ(curve.KnotWeight(3), 7.0f);  // open: the last step continues
    // The first step is continued backwards: 2 - (1 - 2) = 3. Past the other end it is 4 + (4 - 1)
    // = 7.
    EXPECT_EQ(curve.KnotWeight(-1), 3.0f);
    curve.SetBoundaryType(BoundaryClosed);
    // Closed curves wrap the index modulo the three knots instead: 3 goes to 0, 5 to 2 and -2 to
    // 1.
    EXPECT_EQ(curve.KnotWeight(3), 2.0f);
    EXPECT_EQ(curve.KnotWeight(5), 4.0f);
    EXPECT_EQ(curve.KnotWeight(-2), 1.0f);
    curve.RemoveIndex(1);
    EXPECT_EQ(curve.NumValues(), 2);
    EXPECT_EQ(curve.KnotWeight(1), 4.0f);
    // Two knots are left, so index 2 is out of range and the call must change neither list.
    curve.RemoveIndex(2);
    EXPECT_EQ(curve.NumValues(), 2);
    curve.Clear();
    EXPECT_EQ(curve.NumValues(), 0);
    // The new first knot must get the default weight 1, not the 2 that stood at index 0 before
    // Clear.
    EXPECT_EQ(curve.AddValue(5.0f, vxVec3(1, 1, 1)), 0);
    EXPECT_EQ(curve.KnotWeight(0), 1.0f);
}

TEST(BSpline, ClampedHoldsItsEnds) {
    vxCurve_BSpline<vxVec3> uniform;
    vxCurve_NonUniformBSpline<vxVec3> nonUniform;
    vxCurve_NURBS<vxVec3> nurbs;
    vxCurve_Spline<vxVec3>* curves[] = {&uniform, &nonUniform, &nurbs};
    for (vxCurve_Spline<vxVec3>* curve : curves) {
        AddKnots(*curve, {0.0f, 100.0f, 200.0f, 300.0f});
        curve->SetBoundaryType(BoundaryClamped);
        // The end is compared with the curve's own value there, not with the stored knot value,
        // because a B-spline in general does not pass through its values. Exact equality is asked
        // for.
        EXPECT_EQ(curve->GetCurrentValue(-50.0f), curve->GetCurrentValue(0.0f));
        EXPECT_EQ(curve->GetCurrentValue(400.0f), curve->GetCurrentValue(300.0f));
    }
}

TEST(BSpline, ClosedCurvesWrap) {
    vxCurve_NonUniformBSpline<vxVec3> nonUniform;
    vxCurve_NURBS<vxVec3> nurbs;
    AddKnots(nonUniform, unevenTimes);
    for (size_t k = 0; k < unevenTimes.size(); k++) {
        nurbs.AddValueWithWeight(unevenTimes[k], SampleValue(static_cast<int>(k)), 1.0f + 0.5f * k);
    }
    // The array type works because the NURBS class derives from the non-uniform one. The NURBS
    // carries unequal weights, so its weights must wrap as well as its knots and values.
    vxCurve_NonUniformBSpline<vxVec3>* curves[] = {&nonUniform, &nurbs};
    for (vxCurve_NonUniformBSpline<vxVec3>* curve : curves) {
        curve->SetBoundaryType(BoundaryClosed);
        curve->SetCloseTime(50.0f);
        // The last knot time 400 plus the close time 50. One period on, value and slope must be
        // those at time 0.
        const float period = 450.0f;
        ExpectNear(curve->GetCurrentValue(period), curve->GetCurrentValue(0.0f), 1e-3f, "value", period);
        ExpectNear(curve->GetCurrentFirstDerivative(period), curve->GetCurrentFirstDerivative(0.0f), 1e-4f, "first",
                   period);
        // The closing segment joins the last knot's interval without a jump.
        ExpectNear(curve->GetCurrentValue(400.001f), curve->GetCurrentValue(400.0f), 1e-2f, "join", 400.0f);
    }
}

TEST(BSpline, OneValueAndNoValue) {
    vxCurve_BSpline<vxVec3> uniform;
    vxCurve_NonUniformBSpline<vxVec3> nonUniform;
    vxCurve_NURBS<vxVec3> nurbs;
    vxCurve_Spline<vxVec3>* curves[] = {&uniform, &nonUniform, &nurbs};
    for (vxCurve_Spline<vxVec3>* curve : curves) {
        // With no knots there is nothing to index, so evaluation has to answer zero before any
        // lookup of a value.
        EXPECT_EQ(curve->GetCurrentValue(5.0f), vxVec3(0, 0, 0));
        EXPECT_EQ(curve->GetCurrentSecondDerivative(5.0f), vxVec3(0, 0, 0));
        curve->AddValue(10.0f, vxVec3(1, 2, 3));
        // Before, on and after the single knot: one value makes a constant curve with zero
        // derivatives.
        for (float t : {-5.0f, 10.0f, 50.0f}) {
            EXPECT_EQ(curve->GetCurrentValue(t), vxVec3(1, 2, 3));
            EXPECT_EQ(curve->GetCurrentFirstDerivative(t), vxVec3(0, 0, 0));
            EXPECT_EQ(curve->GetCurrentSecondDerivative(t), vxVec3(0, 0, 0));
        }
    }
}

// Repeated knots, orders outside 1..10 and weights summing to zero give finite results.
TEST(BSpline, DegenerateInputsStayFinite) {
    vxCurve_BSpline<vxVec3> uniform;
    vxCurve_NonUniformBSpline<vxVec3> nonUniform;
    vxCurve_NURBS<vxVec3> nurbs;
    vxCurve_BSpline<vxVec3>* curves[] = {&uniform, &nonUniform, &nurbs};
    for (vxCurve_BSpline<vxVec3>* curve : curves) {
        // Three knots at 100 leave two intervals of zero length, where dividing by a span would
        // give infinity or NaN.
        AddKnots(*curve, {0.0f, 100.0f, 100.0f, 100.0f, 200.0f, 300.0f});
        for (int order : {4, 1, 2, 0, -3, 40}) {
            curve->SetOrder(order);
            // The order is read back exactly as set, even 0, -3 and 40. Out-of-range orders are
            // thus not altered in what GetOrder reports, and evaluation must cope with them.
            EXPECT_EQ(curve->GetOrder(), order);
            for (float t : {-10.0f, 50.0f, 100.0f, 150.0f, 300.0f}) {
                EXPECT_TRUE(IsFinite(curve->GetCurrentValue(t))) << order << " at " << t;
                EXPECT_TRUE(IsFinite(curve->GetCurrentFirstDerivative(t))) << order << " at " << t;
                EXPECT_TRUE(IsFinite(curve->GetCurrentSecondDerivative(t))) << order << " at " << t;
            }
        }
    }
    // With all weights zero the rational form is 0 / 0 at any time. The expected answer is the
    // zero vector for the value and both derivatives, not just something finite.
    vxCurve_NURBS<vxVec3> zero;
    zero.AddValueWithWeight(0.0f, vxVec3(1, 0, 0), 0.0f);
    zero.AddValueWithWeight(100.0f, vxVec3(0, 1, 0), 0.0f);
    zero.AddValueWithWeight(200.0f, vxVec3(0, 0, 1), 0.0f);
    EXPECT_EQ(zero.GetCurrentValue(50.0f), vxVec3(0, 0, 0));
    EXPECT_EQ(zero.GetCurrentFirstDerivative(50.0f), vxVec3(0, 0, 0));
    EXPECT_EQ(zero.GetCurrentSecondDerivative(50.0f), vxVec3(0, 0, 0));
}

}  // namespace
