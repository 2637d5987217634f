// Polynomial roots against known roots: the closed forms of degrees 1 to 4 with their branches,
// Laguerre's complex roots with deflation (simple, repeated and zero roots, complex pairs),
// the real roots of higher degrees, the storage and text, the start-up self-test and the
// complex operations the root finder relies on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/math/Polynomial.h"
#include "tests/support/TestCommon.h"

namespace {

class PolynomialFixture : public testing::Test {
public:
    static void SetUpTestSuite() { vxMath::Init(); }
};

using PolynomialRealRoots = PolynomialFixture;
using PolynomialComplexRoots = PolynomialFixture;
using PolynomialStorage = PolynomialFixture;
using ComplexOps = PolynomialFixture;

// The monic polynomial with the given roots, multiplied out in double.
vxPolynomial FromRoots(std::initializer_list<double> roots) {
    std::vector<double> c(1, 1.0);
    for (double root : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (size_t i = 0; i < c.size(); i++) {
            next[i + 1] += c[i];
            next[i] -= root * c[i];
        }
        c = next;
    }
    vxPolynomial p(static_cast<int>(c.size()) - 1);
    for (size_t i = 0; i < c.size(); i++) {
        p[static_cast<int>(i)] = static_cast<float>(c[i]);
    }
    return p;
}

std::vector<float> RealRoots(const vxPolynomial& p) {
    float roots[16];
    const int count = p.FindRealRoots(roots);
    return std::vector<float>(roots, roots + count);
}

void ExpectRoots(const std::vector<float>& got, std::initializer_list<float> want, float tolerance) {
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (float w : want) {
        EXPECT_NEAR(got[i], w, tolerance) << "root " << i;
        i++;
    }
}

}  // namespace

// The documented values, in the order each branch writes them.
TEST_F(PolynomialRealRoots, ClosedFormsUpToCubic) {
    ExpectRoots(RealRoots(vxPolynomial(4.0f, -5.0f)), {0.8f}, 0.0f);
    ExpectRoots(RealRoots(vxPolynomial(3.0f, 4.0f, -5.0f)), {0.4f - 0.87177979f, 0.4f + 0.87177979f}, 1e-6f);
    // Three real roots (negative discriminant): sqrt(2) - 1, -1 - sqrt(2), -2.
    ExpectRoots(RealRoots(vxPolynomial(-2.0f, 3.0f, 4.0f, 1.0f)), {0.41421356f, -2.4142136f, -2.0f}, 2e-6f);
    // One real root (positive discriminant).
    ExpectRoots(RealRoots(vxPolynomial(-2.0f, 3.0f, 4.0f, 5.0f)), {0.38097864f}, 1e-6f);
    // Discriminant exactly 0: a double root, written once for degree 2 and twice for degree 3.
    ExpectRoots(RealRoots(vxPolynomial(1.0f, 2.0f, 1.0f)), {-1.0f}, 0.0f);
    ExpectRoots(RealRoots(FromRoots({1, 1, 1})), {1.0f, 1.0f, 1.0f}, 0.0f);
    ExpectRoots(RealRoots(FromRoots({2, -1, -1})), {2.0f, -1.0f, -1.0f}, 1e-6f);
    ExpectRoots(RealRoots(vxPolynomial(1.0f, 0.0f, 1.0f)), {}, 0.0f);
    // Zero roots.
    ExpectRoots(RealRoots(FromRoots({0, 0})), {0.0f}, 0.0f);
    ExpectRoots(RealRoots(FromRoots({0, 1, -1})), {1.0f, -1.0f, 0.0f}, 1e-6f);
}

TEST_F(PolynomialRealRoots, Quartic) {
    ExpectRoots(RealRoots(FromRoots({1, 2, 3, 4})), {4.0f, 3.0f, 2.0f, 1.0f}, 2e-6f);
    // Resolvent root that makes R exactly 0.
    ExpectRoots(RealRoots(vxPolynomial(4.0f, 0.0f, -5.0f, 0.0f, 1.0f)), {2.0f, 1.0f, -1.0f, -2.0f}, 1e-6f);
    ExpectRoots(RealRoots(FromRoots({0, 1, 2, 3})), {3.0f, 2.0f, 1.0f, 0.0f}, 2e-6f);
    ExpectRoots(RealRoots(FromRoots({2, 2, -1, -1})), {2.0f, 2.0f, -1.0f, -1.0f}, 1e-5f);
    ExpectRoots(RealRoots(FromRoots({1, 1, 1, 1})), {1.0f, 1.0f, 1.0f, 1.0f}, 1e-5f);
    // (x^2 + 1)(x - 1)(x - 2): one pair only.
    ExpectRoots(RealRoots(vxPolynomial(2.0f, -3.0f, 3.0f, -3.0f, 1.0f)), {2.0f, 1.0f}, 1e-6f);
    ExpectRoots(RealRoots(vxPolynomial(1.0f, 0.0f, 0.0f, 0.0f, 1.0f)), {}, 0.0f);

    // The self-test's quartic, not monic: each root must zero the polynomial.
    const vxPolynomial p(1.0f, 2.0f, 3.0f, 4.0f, -5.0f);
    const std::vector<float> roots = RealRoots(p);
    ASSERT_EQ(roots.size(), 2u);
    for (float x : roots) {
        const double v = 1.0 + x * (2.0 + x * (3.0 + x * (4.0 - 5.0 * x)));
        EXPECT_NEAR(v, 0.0, 1e-4) << x;
    }
    EXPECT_NEAR(roots[0], 1.4617227f, 1e-5f);
    EXPECT_NEAR(roots[1], -0.48563904f, 1e-5f);
}

TEST_F(PolynomialRealRoots, EmptyAndConstant) {
    float roots[1] = {123.0f};
    EXPECT_EQ(vxPolynomial().FindRealRoots(roots), 0);
    vxPolynomial constant(0);
    constant[0] = 3.0f;
    EXPECT_EQ(constant.FindRealRoots(roots), 0);
    EXPECT_EQ(roots[0], 123.0f);
}

// Above degree 4 the real roots are the complex roots with an imaginary part of exactly 0.
TEST_F(PolynomialRealRoots, HigherDegreesThroughLaguerre) {
    ExpectRoots(RealRoots(FromRoots({5, 4, 3, 2, 1})), {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 1e-4f);
    ExpectRoots(RealRoots(FromRoots({2, 0, 1, 0, 0})), {0.0f, 0.0f, 0.0f, 1.0f, 2.0f}, 1e-5f);
    ExpectRoots(RealRoots(FromRoots({-3, -1, 0.5, 2, 2.5, 4})), {-3.0f, -1.0f, 0.5f, 2.0f, 2.5f, 4.0f}, 1e-5f);
    // A double root: Laguerre is only as good as the square root of the precision there.
    ExpectRoots(RealRoots(FromRoots({1, 1, -2, 3, 4})), {-2.0f, 1.0f, 1.0f, 3.0f, 4.0f}, 1e-3f);
    // x^6 - 1: only the two real sixth roots of unity.
    vxPolynomial sixth(6);
    sixth[0] = -1.0f;
    sixth[6] = 1.0f;
    ExpectRoots(RealRoots(sixth), {-1.0f, 1.0f}, 1e-6f);
}

TEST_F(PolynomialComplexRoots, SortedRealRoots) {
    vxComplex roots[3];
    ASSERT_EQ(vxPolynomial(-2.0f, 3.0f, 4.0f, 1.0f).FindComplexRoots(roots), 3);
    const float want[3] = {-2.4142136f, -2.0f, 0.41421356f};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(roots[i].r, want[i], 2e-6f);
        EXPECT_EQ(roots[i].i, 0.0f);
    }
}

TEST_F(PolynomialComplexRoots, ConjugatePairs) {
    // -2 + 3x + 4x^2 + 5x^3: one real root and a pair.
    vxComplex roots[6];
    ASSERT_EQ(vxPolynomial(-2.0f, 3.0f, 4.0f, 5.0f).FindComplexRoots(roots), 3);
    EXPECT_NEAR(roots[0].r, -0.59048930f, 1e-6f);
    EXPECT_NEAR(roots[1].r, -0.59048930f, 1e-6f);
    EXPECT_NEAR(std::fabs(roots[0].i), 0.83740664f, 1e-6f);
    EXPECT_EQ(roots[0].i, -roots[1].i);
    EXPECT_NEAR(roots[2].r, 0.38097864f, 1e-6f);
    EXPECT_EQ(roots[2].i, 0.0f);

    ASSERT_EQ(vxPolynomial(1.0f, 0.0f, 1.0f).FindComplexRoots(roots), 2);
    EXPECT_NEAR(roots[0].r, 0.0f, 1e-6f);
    EXPECT_NEAR(roots[1].r, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(roots[0].i), 1.0f, 1e-6f);
    EXPECT_NEAR(roots[0].i + roots[1].i, 0.0f, 1e-6f);

    // x^6 - 1: the sixth roots of unity, sorted by real part.
    vxPolynomial sixth(6);
    sixth[0] = -1.0f;
    sixth[6] = 1.0f;
    ASSERT_EQ(sixth.FindComplexRoots(roots), 6);
    const float wantReal[6] = {-1.0f, -0.5f, -0.5f, 0.5f, 0.5f, 1.0f};
    const float wantImag[6] = {0.0f, 0.8660254f, 0.8660254f, 0.8660254f, 0.8660254f, 0.0f};
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(roots[i].r, wantReal[i], 1e-6f) << i;
        EXPECT_NEAR(std::fabs(roots[i].i), wantImag[i], 1e-6f) << i;
        EXPECT_NEAR(roots[i].Abs(), 1.0f, 1e-6f) << i;
    }
    EXPECT_EQ(roots[0].i, 0.0f);
    EXPECT_EQ(roots[5].i, 0.0f);
}

// The search starts at 0, so a zero constant term puts the first estimate exactly on a root.
TEST_F(PolynomialComplexRoots, ZeroRoots) {
    vxComplex roots[5];
    ASSERT_EQ(FromRoots({0, 1, -1}).FindComplexRoots(roots), 3);
    EXPECT_NEAR(roots[0].r, -1.0f, 1e-6f);
    EXPECT_EQ(roots[1].r, 0.0f);
    EXPECT_NEAR(roots[2].r, 1.0f, 1e-6f);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(roots[i].i, 0.0f);
    }

    ASSERT_EQ(FromRoots({0, 0, 0, 0}).FindComplexRoots(roots), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(roots[i].r, 0.0f);
        EXPECT_EQ(roots[i].i, 0.0f);
    }
}

TEST_F(PolynomialComplexRoots, RepeatedRoots) {
    vxComplex roots[4];
    ASSERT_EQ(FromRoots({2, 2, -1, -1}).FindComplexRoots(roots), 4);
    const float want[4] = {-1.0f, -1.0f, 2.0f, 2.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(roots[i].r, want[i], 3e-3f) << i;
        EXPECT_NEAR(roots[i].i, 0.0f, 3e-3f) << i;
    }
}

TEST_F(PolynomialComplexRoots, DegenerateInputs) {
    vxComplex roots[3];
    EXPECT_EQ(vxPolynomial().FindComplexRoots(roots), -1);
    vxPolynomial constant(0);
    constant[0] = 2.0f;
    EXPECT_EQ(constant.FindComplexRoots(roots), 0);

    // A zero leading coefficient gives meaningless roots, but the search still ends.
    vxPolynomial p(-2.0f, 3.0f, 4.0f, 0.0f);
    EXPECT_EQ(p.FindComplexRoots(roots), 3);
}

// One Laguerre run on a real polynomial from a point next to a root.
TEST_F(PolynomialComplexRoots, LaguerreConverges) {
    const vxComplex a[3] = {vxComplex(-2.0f, 0.0f), vxComplex(0.0f, 0.0f), vxComplex(1.0f, 0.0f)};
    vxComplex x(1.0f, 0.0f);
    const int iterations = vxPolynomial::LaguerreRoot(a, 2, x);
    EXPECT_GE(iterations, 1);
    EXPECT_LT(iterations, 81);
    EXPECT_NEAR(x.r, 1.4142135f, 1e-6f);
    EXPECT_EQ(x.i, 0.0f);
}

TEST_F(PolynomialStorage, CopiesAndText) {
    vxPolynomial p(1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
    vxPolynomial q(p);
    q[0] = 9.0f;
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(q.GetDegree(), 4);
    EXPECT_STREQ(q.ToString(2), "9 2 3 4 5");

    // Shrinking and growing through assignment keeps only the new coefficients.
    q = vxPolynomial(4.0f, -5.0f);
    EXPECT_EQ(q.GetDegree(), 1);
    EXPECT_STREQ(q.ToString(1), "4 -5");
    q = FromRoots({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(q.GetDegree(), 8);
    EXPECT_EQ(q[8], 1.0f);
    EXPECT_EQ(q[0], 40320.0f);
    q = p;
    EXPECT_STREQ(q.ToString(2), "1 2 3 4 5");
    q = q;
    EXPECT_STREQ(q.ToString(2), "1 2 3 4 5");

    EXPECT_STREQ(vxPolynomial().ToString(2), "");
    EXPECT_STREQ(vxPolynomial(0.25f, -1.5f, 2.0f).ToString(3), "0.25 -1.5 2");
    EXPECT_STREQ(vxPolynomial(3).ToString(0), "0 0 0 0");
}

TEST_F(PolynomialStorage, DegreeTooLargeIsAnError) {
    testCommon.Reset();
    EXPECT_THROW(vxPolynomial(INT_MAX), vxTestError);
    EXPECT_THROW(vxPolynomial(INT_MAX / 4), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 2u);
}

TEST_F(PolynomialStorage, SelfTestIsSilent) {
    testCommon.Reset();
    vxPolynomial::SelfTest();
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(testCommon.errors.empty());
}

TEST_F(ComplexOps, Arithmetic) {
    const vxComplex a(1.0f, 2.0f);
    const vxComplex b(3.0f, 4.0f);
    EXPECT_EQ(a * b, vxComplex(-5.0f, 10.0f));
    // Both branches of Smith's quotient.
    const vxComplex q = a / b;
    EXPECT_NEAR(q.r, 0.44f, 1e-7f);
    EXPECT_NEAR(q.i, 0.08f, 1e-7f);
    const vxComplex q2 = a / vxComplex(4.0f, 3.0f);
    EXPECT_NEAR(q2.r, 0.4f, 1e-7f);
    EXPECT_NEAR(q2.i, 0.2f, 1e-7f);
    const vxComplex inv = 2.0f / vxComplex(0.0f, 1.0f);
    EXPECT_EQ(inv, vxComplex(0.0f, -2.0f));

    EXPECT_EQ(b.Abs(), 5.0f);
    EXPECT_EQ(vxComplex(0.0f, -2.0f).Abs(), 2.0f);
    EXPECT_EQ(vxComplex(-3.0f, 0.0f).Abs(), 3.0f);
    EXPECT_EQ(vxComplex(0.0f, 0.0f).Abs(), 0.0f);
    // The squares would overflow.
    EXPECT_NEAR(vxComplex(3e30f, 4e30f).Abs(), 5e30f, 1e24f);
}

TEST_F(ComplexOps, PrincipalSquareRoot) {
    struct Case {
        vxComplex z;
        vxComplex root;
    };
    const Case cases[] = {
        {vxComplex(0.0f, 0.0f), vxComplex(0.0f, 0.0f)},    {vxComplex(4.0f, 0.0f), vxComplex(2.0f, 0.0f)},
        {vxComplex(-4.0f, 0.0f), vxComplex(0.0f, 2.0f)},   {vxComplex(3.0f, 4.0f), vxComplex(2.0f, 1.0f)},
        {vxComplex(3.0f, -4.0f), vxComplex(2.0f, -1.0f)},  {vxComplex(-3.0f, 4.0f), vxComplex(1.0f, 2.0f)},
        {vxComplex(-3.0f, -4.0f), vxComplex(1.0f, -2.0f)}, {vxComplex(0.0f, 2.0f), vxComplex(1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        const vxComplex root = c.z.Sqrt();
        EXPECT_NEAR(root.r, c.root.r, 1e-6f) << c.z.r << " " << c.z.i;
        EXPECT_NEAR(root.i, c.root.i, 1e-6f) << c.z.r << " " << c.z.i;
        EXPECT_GE(root.r, 0.0f);
    }
}
