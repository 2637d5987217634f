// The math constants, the inverse square root table and its users, the fast approximations
// (known values, error bounds against the C library, exact bits that must match on every host)
// and the float packing of snapshots.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/math/Math.h"
#include "tests/support/TestCommon.h"

namespace {

// Comparing these patterns instead of the floats tells -0.0 from 0.0, which == treats as equal,
// and shows a difference of a single ulp. memcpy reads the bytes without breaking the aliasing
// rules.
uint32_t BitsOf(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// Inverse of BitsOf. The table test builds its inputs with it from exponent and fraction fields,
// so 0x3F800000 becomes exactly 1.0.
float FloatOf(uint32_t b) {
    float f;
    memcpy(&f, &b, sizeof(f));
    return f;
}

class MathFixture : public testing::Test {
public:
    // The three aliases below name this one class, but gtest runs this once per suite, so Init
    // runs again for each suite name. That needs a repeated Init to leave the table as it was,
    // which InitAgainGivesTheSameTable checks.
    static void SetUpTestSuite() { vxMath::Init(); }
};

using MathTable = MathFixture;
using MathSqrt = MathFixture;
using MathApprox = MathFixture;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The real IEEE infinity. vxMath::Infinity is something else: a large finite value of about 1e30.
const float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(MathConstants, StoredBits) {
    const struct {
        const char* name;
        float value;
        uint32_t bits;
    } constants[] = {
        {"FloatEpsilon", vxMath::FloatEpsilon, 0x34000000},
        {"Infinity", vxMath::Infinity, 0x7149F2CA},
        {"MsToSec", vxMath::MsToSec, 0x3A83126F},
        {"SecToMs", vxMath::SecToMs, 0x447A0000},
        {"RadToDeg", vxMath::RadToDeg, 0x42652EE0},
        {"DegToRad", vxMath::DegToRad, 0x3C8EFA35},
        {"SqrtThird", vxMath::SqrtThird, 0x3F13CD3A},
        {"SqrtHalf", vxMath::SqrtHalf, 0x3F3504F3},
        {"Sqrt3", vxMath::Sqrt3, 0x3FDDB3D7},
        {"Sqrt2", vxMath::Sqrt2, 0x3FB504F3},
        {"E", vxMath::E, 0x402DF854},
        {"QuarterPi", vxMath::QuarterPi, 0x3F490FDB},
        {"HalfPi", vxMath::HalfPi, 0x3FC90FDB},
        {"TwoPi", vxMath::TwoPi, 0x40C90FDB},
        {"Pi", vxMath::Pi, 0x40490FDB},
    };
    // Bits catch a constant that is off by one ulp. They also show that QuarterPi, HalfPi, Pi and
    // TwoPi share the fraction 0x490FDB and differ only in the exponent, so doubling or halving
    // one gives the next without rounding.
    for (const auto& c : constants) {
        EXPECT_EQ(BitsOf(c.value), c.bits) << c.name;
    }
    EXPECT_TRUE(std::isfinite(vxMath::Infinity));
}

TEST_F(MathTable, KnownEntriesAndOnlyTheEightFractionBits) {
    EXPECT_TRUE(vxMath::initialized);
    // Entry 0 belongs to x = 0.5. 1/sqrt(0.5) is 1.41421, bits 0x3FB504F3, and the top eight of
    // its 23 fraction bits are 0x00350000.
    EXPECT_EQ(vxMath::invSqrtTable[0], 0x00350000u);
    EXPECT_EQ(vxMath::invSqrtTable[255], 0x00000000u);
    // This entry is combined with the exponent bits 0x3F000000. A fraction of 0 would then read as
    // 0.5 instead of 1, while 0x007F8000 gives 0x3F7F8000, about 0.998.
    EXPECT_EQ(vxMath::invSqrtTable[256], 0x007F8000u);  // 1/sqrt(1) would give 0
    EXPECT_EQ(vxMath::invSqrtTable[511], 0x00350000u);
    // An entry is ORed with an exponent, so a stray sign or exponent bit in it would change the
    // size of the seed and not just its precision.
    for (int i = 0; i < 512; i++) {
        EXPECT_EQ(vxMath::invSqrtTable[i] & ~0x007F8000u, 0u) << i;
    }
}

// Each entry with its binade's exponent must seed 1/sqrt within the eight bits it keeps.
TEST_F(MathTable, EverySeedIsWithinItsEightBits) {
    // The low eight bits of the index are the top fraction bits of x and bit 8 is the lowest
    // exponent bit; shifting by 15 puts them in place. i = 128 gives 0x3F400000 = 0.75 and i = 256
    // gives 1.0.
    for (uint32_t i = 0; i < 512; i++) {
        const double x = FloatOf(0x3F000000u | (i << 15));
        const uint32_t exponent = (i < 256) ? 0x3F800000u : 0x3F000000u;  // (1, 2] or (0.5, 1]
        const double seed = FloatOf(exponent | vxMath::invSqrtTable[i]);
        const double exact = 1.0 / std::sqrt(x);
        // One step of the eight kept bits is 1/256 of the low end of the binade, so dropping the
        // bits below them must cost less than that.
        EXPECT_LT(std::fabs(seed - exact) / exact, 1.0 / 256) << i;
    }
}

// The old table is copied because Init writes to the shared array; keeping a pointer would compare
// the array with itself.
TEST_F(MathTable, InitAgainGivesTheSameTable) {
    uint32_t before[512];
    memcpy(before, vxMath::invSqrtTable, sizeof(before));
    vxMath::Init();
    EXPECT_EQ(memcmp(before, vxMath::invSqrtTable, sizeof(before)), 0);
    EXPECT_TRUE(vxMath::initialized);
}

TEST_F(MathSqrt, KnownValues) {
    EXPECT_EQ(vxMath::InvSqrt(1.0f), 1.0f);
    EXPECT_EQ(vxMath::InvSqrt(4.0f), 0.5f);
    EXPECT_EQ(vxMath::InvSqrt(0.25f), 2.0f);
    EXPECT_EQ(vxMath::InvSqrt(9.0f), 0.33333334f);
    // The fraction of 1.001 is below 1/256, so its top eight fraction bits are 0 and it starts
    // from the same special entry as 1.0.
    EXPECT_EQ(vxMath::InvSqrt(1.001f), 0.99950033f);  // entry 256
    // RSqrt is only an estimate, about 0.17% low here. Multiplying the input by 4 moves the
    // exponent by two and keeps the fraction, so the result for 4 is exactly half of the one for
    // 1.
    EXPECT_EQ(vxMath::RSqrt(1.0f), 0.99830717f);
    EXPECT_EQ(vxMath::RSqrt(4.0f), 0.49915358f);
    EXPECT_EQ(vxMath::Sqrt(4.0f), 2.0f);
    EXPECT_EQ(vxMath::Sqrt64(9.0f), 3.0f);
}

// Zero has a large finite inverse, so a zero length needs no test.
TEST_F(MathSqrt, ZeroGivesAFiniteInverseAndRootZero) {
    // An IEEE 1/sqrt(0) would be infinite, and infinity times a zero component is NaN. A finite
    // inverse times zero stays zero.
    const float inv = vxMath::InvSqrt(0.0f);
    EXPECT_TRUE(std::isfinite(inv));
    EXPECT_NEAR(inv, 2.9e19f, 0.1e19f);
    EXPECT_EQ(vxMath::Sqrt(0.0f), 0.0f);
    EXPECT_EQ(vxMath::Sqrt16(0.0f), 0.0f);
    EXPECT_EQ(vxMath::Sqrt64(0.0f), 0.0f);
}

// Over the whole normal range: InvSqrt within one ulp of the C library, the roots within their bounds.
TEST_F(MathSqrt, ErrorBoundsAgainstTheCLibrary) {
    // The worst errors are collected and checked once after the loops, so a missed bound gives one
    // failure instead of one per sample.
    double invError = 0, sqrtError = 0, sqrt16Error = 0, sqrt64Error = 0, rsqrtError = 0;
    // -126 is the smallest normal exponent, so denormals stay out. The step of 3 is odd, so even
    // and odd exponents alternate and both halves of the table are used. The 2048 fractions give
    // eight samples for each of the 256 table steps.
    for (int exponent = -126; exponent <= 127; exponent += 3) {
        for (int step = 0; step < 2048; step++) {
            const float x = std::ldexp(1.0f + step / 2048.0f, exponent);
            if (!std::isfinite(x)) {
                continue;
            }
            const float ours = vxMath::InvSqrt(x);
            const float libm = 1.0f / std::sqrt(x);
            // The reference itself rounds twice, in the root and in the division, so it may differ
            // from a correctly rounded result; hence one ulp of room instead of equality. ASSERT
            // stops at the first bad x.
            ASSERT_LE(std::fabs(ours - libm), std::nextafter(libm, kInf) - libm) << x;
            // These references are computed in double, so their own rounding is far below the
            // bounds and what is measured is the error of the vxMath functions.
            const double inv = 1.0 / std::sqrt(static_cast<double>(x));
            const double root = std::sqrt(static_cast<double>(x));
            invError = std::fmax(invError, std::fabs(ours - inv) / inv);
            rsqrtError = std::fmax(rsqrtError, std::fabs(vxMath::RSqrt(x) - inv) / inv);
            sqrtError = std::fmax(sqrtError, std::fabs(vxMath::Sqrt(x) - root) / root);
            sqrt16Error = std::fmax(sqrt16Error, std::fabs(vxMath::Sqrt16(x) - root) / root);
            sqrt64Error = std::fmax(sqrt64Error, std::fabs(vxMath::Sqrt64(x) - root) / root);
        }
    }
    EXPECT_LE(invError, 6.0e-8);  // about half an ulp: the double steps leave only the final rounding
    EXPECT_LE(sqrtError, 1.2e-7);
    EXPECT_LE(sqrt64Error, 6.0e-8);
    EXPECT_LE(sqrt16Error, 1.2e-5);
    EXPECT_LE(rsqrtError, 1.8e-3);
}

TEST_F(MathApprox, SineAndCosineKnownValuesAndReduction) {
    EXPECT_NEAR(vxMath::Cos16(vxMath::Pi), -1.0f, 1e-6f);
    EXPECT_EQ(vxMath::Sin16(0.0f), 0.0f);
    EXPECT_EQ(vxMath::Cos16(0.0f), 1.0f);
    EXPECT_NEAR(vxMath::Sin16(vxMath::HalfPi), 1.0f, 1e-6f);
    // Angles outside [0, 2pi) give the result of the reduced angle, bit for bit.
    const float outside[] = {7.0f, 10.0f, 12.5f, -1.0f, -4.0f, -6.0f};
    for (float a : outside) {
        // One turn is enough because the listed angles lie less than a turn outside the range:
        // 12.5 becomes about 6.217 and -6 about 0.283. An angle of 4pi or more added to the list
        // would need more than this one subtraction.
        const float reduced = a > 0.0f ? a - vxMath::TwoPi : a + vxMath::TwoPi;
        EXPECT_EQ(BitsOf(vxMath::Sin16(a)), BitsOf(vxMath::Sin16(reduced))) << a;
        EXPECT_EQ(BitsOf(vxMath::Cos16(a)), BitsOf(vxMath::Cos16(reduced))) << a;
    }
}

TEST_F(MathApprox, TangentKnownValues) {
    // The inputs below cover each octave of the half turn: 1.2 lies between pi/4 and pi/2, 2.0
    // between pi/2 and 3pi/4, and 3.0 between 3pi/4 and pi.
    EXPECT_EQ(vxMath::Tan16(0.0f), 0.0f);
    EXPECT_NEAR(vxMath::Tan16(vxMath::QuarterPi), 1.0f, 1e-6f);
    EXPECT_NEAR(vxMath::Tan16(-vxMath::QuarterPi), -1.0f, 1e-6f);
    EXPECT_NEAR(vxMath::Tan16(1.2f), std::tan(1.2f), 2e-6);  // reciprocal branch below pi/2
    EXPECT_NEAR(vxMath::Tan16(2.0f), std::tan(2.0f), 2e-6);  // reciprocal branch above pi/2
    EXPECT_NEAR(vxMath::Tan16(3.0f), std::tan(3.0f), 1e-6);  // direct branch shifted by pi
}

TEST_F(MathApprox, ArcSineAndArcCosineClampAndUseTheSignBit) {
    // Outside [-1, 1] the C library functions return NaN. These return the value at the nearer
    // end, so a dot product that rounds to slightly over 1 still gives an angle.
    EXPECT_EQ(vxMath::ACos16(1.5f), 0.0f);
    EXPECT_EQ(vxMath::ACos16(1.0f), 0.0f);
    EXPECT_EQ(vxMath::ACos16(-2.0f), vxMath::Pi);
    EXPECT_EQ(vxMath::ACos16(-1.0f), vxMath::Pi);
    EXPECT_EQ(vxMath::ASin16(-1.0f), -vxMath::HalfPi);
    EXPECT_EQ(vxMath::ASin16(3.0f), vxMath::HalfPi);
    // -0 takes the negative branch.
    EXPECT_EQ(vxMath::ACos16(0.0f), 1.5707288f);
    // Pi - 1.5707288 is about 1.5708639, so the two zeros give results some 1.35e-4 apart, on
    // either side of pi/2. Each is about 6.75e-5 off, just inside the 7e-5 bound tested further
    // down.
    EXPECT_EQ(vxMath::ACos16(-0.0f), vxMath::Pi - 1.5707288f);

    EXPECT_EQ(vxMath::ASin(-1.5f), -vxMath::HalfPi);
    EXPECT_EQ(vxMath::ASin(1.0f), vxMath::HalfPi);
    EXPECT_EQ(vxMath::ACos(-1.0f), vxMath::Pi);
    EXPECT_EQ(vxMath::ACos(2.0f), 0.0f);
    // Inside the range the functions without the 16 must equal the C library's float results
    // exactly; only the clamping differs.
    EXPECT_EQ(vxMath::ASin(0.5f), std::asin(0.5f));
    EXPECT_EQ(vxMath::ACos(0.5f), std::acos(0.5f));
}

TEST_F(MathApprox, ArcTangentIsNotFourQuadrant) {
    EXPECT_NEAR(vxMath::ATan16(3.0f, 4.0f), std::atan2(3.0f, 4.0f), 2e-7);
    EXPECT_NEAR(vxMath::ATan16(4.0f, 3.0f), std::atan2(4.0f, 3.0f), 2e-7);
    EXPECT_NEAR(vxMath::ATan16(1.0f, -2.0f), std::atan(-0.5f), 2e-7);  // atan2 would give 2.68
    EXPECT_NEAR(vxMath::ATan16(-10.0f), -std::atan(10.0f), 2e-7);
    // ATan does use both signs: (1, -1) gives 3pi/4, about 2.356, where the quotient alone would
    // give -pi/4.
    EXPECT_EQ(vxMath::ATan(1.0f, -1.0f), std::atan2(1.0f, -1.0f));
}

TEST_F(MathApprox, ExponentialAndLogarithm) {
    EXPECT_EQ(vxMath::Exp16(0.0f), 1.0f);
    EXPECT_NEAR(vxMath::Exp16(1.0f), vxMath::E, 1e-6f);
    EXPECT_EQ(vxMath::Pow16(2.0f, 10.0f), 1024.0f);
    EXPECT_NEAR(vxMath::Log16(1.0f), 0.0f, 1e-7f);
    EXPECT_NEAR(vxMath::Log16(vxMath::E), 1.0f, 1e-6f);
    // Beyond the float exponent range the integer split saturates instead of wrapping.
    EXPECT_EQ(vxMath::Exp16(100.0f), kInf);
    EXPECT_EQ(vxMath::Exp16(kInf), kInf);
    // e^-100 is about 3.7e-44, which a float could still hold as a denormal; Exp16 gives plain 0
    // there.
    EXPECT_EQ(vxMath::Exp16(-100.0f), 0.0f);
    EXPECT_EQ(vxMath::Exp16(-kInf), 0.0f);
    EXPECT_TRUE(std::isnan(vxMath::Exp16(kNaN)));
    // e^88 is about 1.65e38, still under the largest float of about 3.4e38, so saturation must not
    // begin this early.
    EXPECT_TRUE(std::isfinite(vxMath::Exp16(88.0f)));
}

// Worst errors over wide ranges; the reduction of large angles is part of the error. The trig
// references are the C library's float functions (under an ulp, far below these bounds): its
// double ones stop with an illegal instruction under the big-endian emulator.
TEST_F(MathApprox, ErrorBoundsAgainstTheCLibrary) {
    double sinError = 0, cosError = 0, tanError = 0, asinError = 0, acosError = 0, atanError = 0;
    double expError = 0, logError = 0, powError = 0;
    const int steps = 20000;
    // f runs from exactly 0 to exactly 1, and each function maps it onto its own range, so the end
    // points, such as -1 and 1 for the arc functions, are tested too.
    for (int i = 0; i <= steps; i++) {
        const float f = static_cast<float>(i) / steps;
        const float angle = -20.0f + 40.0f * f;
        float s, c;
        vxMath::SinCos16(angle, s, c);
        // SinCos16 must match the separate functions bit for bit, so the errors measured on s and
        // c hold for Sin16 and Cos16 as well.
        ASSERT_EQ(BitsOf(s), BitsOf(vxMath::Sin16(angle)));
        ASSERT_EQ(BitsOf(c), BitsOf(vxMath::Cos16(angle)));
        sinError = std::fmax(sinError, std::fabs(s - std::sin(angle)));
        cosError = std::fmax(cosError, std::fabs(c - std::cos(angle)));

        // The range stops at 1.4 to stay clear of the pole at pi/2, about 1.571.
        const float t = -1.4f + 2.8f * f;
        const double tanExact = std::tan(t);
        // The error is absolute while the tangent is below 1 in size and relative above. At t =
        // 1.4 the tangent is about 5.8, so the 5e-6 bound allows about 2.9e-5.
        tanError = std::fmax(tanError, std::fabs(vxMath::Tan16(t) - tanExact) / std::fmax(1.0, std::fabs(tanExact)));

        const float u = -1.0f + 2.0f * f;
        asinError = std::fmax(asinError, std::fabs(vxMath::ASin16(u) - std::asin(static_cast<double>(u))));
        acosError = std::fmax(acosError, std::fabs(vxMath::ACos16(u) - std::acos(static_cast<double>(u))));
        atanError = std::fmax(atanError, std::fabs(vxMath::ATan16(angle) - std::atan(angle)));

        // e^-80 and e^80 are about 1.8e-35 and 5.5e34, both normal floats, so a relative error
        // makes sense over the whole range.
        const float e = -80.0f + 160.0f * f;
        const double expExact = std::exp(static_cast<double>(e));
        expError = std::fmax(expError, std::fabs(vxMath::Exp16(e) - expExact) / expExact);

        // The exponent cycles through -100 to 99 while the fraction creeps upward. The error below
        // is absolute because the logarithm passes through 0 at 1, where a relative one would blow
        // up.
        const float l = std::ldexp(1.0f + f, (i % 200) - 100);
        logError = std::fmax(logError, std::fabs(vxMath::Log16(l) - std::log(static_cast<double>(l))));

        const float base = 0.1f + 10.0f * f;
        // The power cycles through -5 to 5 in 101 steps while the base grows slowly from 0.1 to
        // 10.1, so a base region meets positive and negative powers alike.
        const float power = -5.0f + (i % 101) * 0.1f;
        const double powExact = std::pow(static_cast<double>(base), static_cast<double>(power));
        powError = std::fmax(powError, std::fabs(vxMath::Pow16(base, power) - powExact) / powExact);
    }
    EXPECT_LE(sinError, 1e-6);
    EXPECT_LE(cosError, 1e-6);
    EXPECT_LE(tanError, 5e-6);
    EXPECT_LE(asinError, 7e-5);
    EXPECT_LE(acosError, 7e-5);
    EXPECT_LE(atanError, 3e-7);
    EXPECT_LE(expError, 5e-6);
    EXPECT_LE(logError, 1e-5);
    EXPECT_LE(powError, 5e-6);
}

// Exact results, so every host agrees; the first three differ when the polynomials are not fused.
TEST_F(MathApprox, ExactBitsOnEveryHost) {
    // A fused multiply-add rounds once where a separate multiply and add round twice, which can
    // change the last bit. A tolerance would hide that.
    const struct {
        const char* what;
        float value;
        uint32_t bits;
    } cases[] = {
        {"Sin16(0.45)", vxMath::Sin16(0.45f), 0x3EDEB3CE},
        {"Cos16(0.7)", vxMath::Cos16(0.7f), 0x3F43CCB3},
        {"ATan16(0.37)", vxMath::ATan16(0.37f), 0x3EB57148},
        {"Sin16(10)", vxMath::Sin16(10.0f), 0xBF0B44F4},
        {"Cos16(-2.5)", vxMath::Cos16(-2.5f), 0xBF4D17BF},
        {"Tan16(1.3)", vxMath::Tan16(1.3f), 0x406688D3},
        {"Tan16(2)", vxMath::Tan16(2.0f), 0xC00BD7B3},
        {"ASin16(-0.7)", vxMath::ASin16(-0.7f), 0xBF467FC0},
        {"ACos16(0.9)", vxMath::ACos16(0.9f), 0x3EE6EF21},
        {"ATan16(-3.5)", vxMath::ATan16(-3.5f), 0xBFA57088},
        {"ATan16(4, 3)", vxMath::ATan16(4.0f, 3.0f), 0x3F6D6339},
        {"Exp16(-3.3)", vxMath::Exp16(-3.3f), 0x3D1712CF},
        {"Exp16(20)", vxMath::Exp16(20.0f), 0x4DE75846},
        {"Log16(0.6)", vxMath::Log16(0.6f), 0xBF02C578},
        {"Pow16(3.3, 1.5)", vxMath::Pow16(3.3f, 1.5f), 0x40BFD4F6},
        {"RSqrt(3)", vxMath::RSqrt(3.0f), 0x3F13AC3C},
        {"InvSqrt(3)", vxMath::InvSqrt(3.0f), 0x3F13CD3A},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitsOf(c.value), c.bits) << c.what;
    }
}

TEST(MathConvert, FloatToIntSaturates) {
    // 2147483520 is the largest float below 2^31, so it must convert unchanged, and -2147483648
    // fits exactly. A plain cast of the larger values, the infinities or NaN would be undefined
    // behaviour.
    const struct {
        float in;
        int out;
    } cases[] = {
        {1.9f, 1},       {-1.9f, -1},      {0.0f, 0}, {2147483520.0f, 2147483520}, {3e9f, INT_MAX}, {-3e9f, INT_MIN},
        {kInf, INT_MAX}, {-kInf, INT_MIN}, {kNaN, 0}, {-2147483648.0f, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxMath::FloatToIntSat(c.in), c.out) << c.in;
    }
}

TEST(MathPacking, StoredPatternsOfFiveAndTen) {
    // Bit 15 is the sign, bit 14 the sign of the exponent, bits 13 to 10 its magnitude and bits 9
    // to 0 the fraction. 0.375 is 1.5 * 2^-2, so it packs as 0x4000 + (2 << 10) + 0x200 = 0x4A00.
    // 0x3FFF reads as 2^15 * (2 - 1/1024) = 65504.
    const struct {
        float in;
        int bits;
        float out;
    } cases[] = {
        {1.0f, 0x0000, 1.0f},
        {0.0f, 0x7801, 6.1094761e-05f},  // no zero: the smallest positive value
        {-0.0f, 0x7801, 6.1094761e-05f},
        {1e6f, 0x3FFF, 65504.0f},
        {-1e6f, 0xBFFF, -65504.0f},
        {1.75f, 0x0300, 1.75f},
        {0.1f, 0x5266, 0.099975586f},  // mantissa truncated
        {-3.5f, 0x8700, -3.5f},        // sign, exponent 1, fraction .75
        {0.375f, 0x4A00, 0.375f},      // negative exponent 2 as sign and magnitude
        {kInf, 0x3FFF, 65504.0f},
        {-1e-9f, 0xF801, -6.1094761e-05f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxMath::FloatToBits(c.in, 5, 10), c.bits) << c.in;
        EXPECT_EQ(vxMath::BitsToFloat(c.bits, 5, 10), c.out) << c.in;
    }
    EXPECT_EQ(vxMath::BitsToFloat(0x10300, 5, 10), 1.75f);  // bits above the sign are ignored
    // NaN packs like zero, as the smallest positive value, and so comes back as an ordinary
    // number.
    EXPECT_EQ(vxMath::FloatToBits(kNaN, 5, 10), 0x7801);
}

// With a float's own counts every normal value in range comes back exactly.
TEST(MathPacking, FullCountsRoundTripExactly) {
    const float values[] = {1.0f, -1.0f, 3.1415927f, -12345.678f, 1e-20f, 6.5e30f, 0.1f, -1e-37f};
    for (float f : values) {
        const int bits = vxMath::FloatToBits(f, 8, 23);
        EXPECT_EQ(BitsOf(vxMath::BitsToFloat(bits, 8, 23)), BitsOf(f)) << f;
    }
    // 1 + 8 + 23 bits fill the whole int, so callers must not take a negative result for an error.
    EXPECT_LT(vxMath::FloatToBits(-1.0f, 8, 23), 0);  // the sign lands in bit 31
}

TEST(MathPacking, RoundTripTruncatesToTheMantissaBits) {
    for (int i = 1; i < 4000; i++) {
        const float f = i * 7.3f - 14000.0f;
        if (std::fabs(f) < 0.001f) {
            continue;
        }
        const float back = vxMath::BitsToFloat(vxMath::FloatToBits(f, 5, 10), 5, 10);
        // Going from 23 to 10 fraction bits drops the low 13, which the mask clears. Comparing
        // with the masked input proves truncation toward zero for both signs; rounding to nearest
        // would fail for about half of the values.
        EXPECT_EQ(BitsOf(back), BitsOf(f) & 0xFFFFE000u) << f;
    }
}

TEST(MathPacking, BadBitCountsAreAnError) {
    // testCommon is shared between tests, so it is reset first: errors[0] below must be the
    // message of the first call made here.
    testCommon.Reset();
    // 9 and 24 are one more than the 8 and 23 that the full round trip accepts; the other pairs
    // are too small in one count.
    const int counts[][2] = {{1, 10}, {9, 10}, {5, 0}, {5, 24}, {-1, 10}};
    for (const auto& c : counts) {
        EXPECT_THROW(vxMath::FloatToBits(1.0f, c[0], c[1]), vxTestError) << c[0] << " " << c[1];
        EXPECT_THROW(vxMath::BitsToFloat(0, c[0], c[1]), vxTestError) << c[0] << " " << c[1];
    }
    ASSERT_FALSE(testCommon.errors.empty());
    EXPECT_EQ(testCommon.errors[0], "vxMath::FloatToBits: bad bit counts (1 exponent, 10 mantissa)");
}
