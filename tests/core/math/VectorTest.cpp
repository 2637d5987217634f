// Vector layout and static vectors, lengths and normalisation (the zero vector), the angles of
// a direction in the world frame (x forward, y left, z up), the interpolations, sphere
// projection, axis snapping and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "core/math/Vector.h"

namespace {

// Pins down the vector classes by example: memory layout, arithmetic, lengths, direction angles,
// interpolation, projection, snapping and text. Suites that use the fixture run vxMath::Init
// before their first test; the layout, arithmetic, snap and text suites are plain tests and run
// without asking for it. Results are compared exactly where the inputs allow it, and within a few
// rounding steps where roots or angles come in. Most of the angle and snap checks walk a table of
// cases and print the input vector on failure.
class VectorFixture : public testing::Test {
public:
    // The test framework calls this once for each suite name, and the four aliases below are
    // separate suites, so Init has to bear repeated calls in one process.
    static void SetUpTestSuite() { vxMath::Init(); }
};

using VectorLength = VectorFixture;
using VectorAngles = VectorFixture;
using VectorInterpolate = VectorFixture;
using VectorSphere = VectorFixture;

// Compares each component exactly, so a failure names the one that differs. 0 and -0 count as
// equal here.
void ExpectVec3(const vxVec3& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

}  // namespace

// Arrays of vectors are arrays of floats.
TEST(VectorLayout, PlainConsecutiveFloats) {
    static_assert(sizeof(vxVec2) == 2 * sizeof(float), "vxVec2");
    static_assert(sizeof(vxVec3) == 3 * sizeof(float), "vxVec3");
    static_assert(sizeof(vxVec4) == 4 * sizeof(float), "vxVec4");
    static_assert(sizeof(vxVec5) == 5 * sizeof(float), "vxVec5");
    static_assert(sizeof(vxVec6) == 6 * sizeof(float), "vxVec6");
    static_assert(sizeof(vxPolar3) == 3 * sizeof(float), "vxPolar3");
    // Trivial copying is what permits the memcpy below.
    static_assert(std::is_trivially_copyable<vxVec3>::value && std::is_standard_layout<vxVec3>::value, "vxVec3");

    vxVec3 points[2] = {vxVec3(1, 2, 3), vxVec3(4, 5, 6)};
    float flat[6];
    memcpy(flat, points, sizeof(points));
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(flat[i], static_cast<float>(i + 1));
    }
    // Element 2 of the second point is float 3 + 2 = 5 of the flat array, which holds 6.
    EXPECT_EQ(points[1][2], 6.0f);
    const vxVec5 winding(1, 2, 3, 4, 5);
    EXPECT_EQ(winding.ToFloatPtr()[3], winding.s);
}

TEST(VectorLayout, StaticVectors) {
    EXPECT_EQ(zeroVec2, vxVec2(0, 0));
    EXPECT_EQ(zeroVec3, vxVec3(0, 0, 0));
    EXPECT_EQ(zeroVec4, vxVec4(0, 0, 0, 0));
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(zeroVec5[i], 0.0f);
    }
    EXPECT_EQ(zeroVec6, vxVec6(0, 0, 0, 0, 0, 0));
    for (int i = 0; i < 6; i++) {
        // The bound is a large finite number, not the IEEE infinity, so arithmetic on it stays
        // finite longer than a glance at the name suggests.
        EXPECT_EQ(infinityVec6[i], 1e30f);
    }
}

TEST(VectorArithmetic, DotCrossAndScaling) {
    const vxVec3 a(1, 2, 3);
    const vxVec3 b(-2, 0.5f, 4);
    // The product of two vectors is their dot product: -2 + 1 + 12 = 11.
    EXPECT_EQ(a * b, 11.0f);
    // By components: 2*4 - 3*0.5 = 6.5, 3*(-2) - 1*4 = -10, 1*0.5 - 2*(-2) = 4.5.
    ExpectVec3(a.Cross(b), 6.5f, -10.0f, 4.5f);
    ExpectVec3(vxVec3(1, 0, 0).Cross(vxVec3(0, 1, 0)), 0, 0, 1);  // forward x left = up
    ExpectVec3(2.0f * a - b / 2.0f, 3.0f, 3.75f, 4.0f);
    // The tolerance applies to each component: differences of 0.05 pass at 0.1, while a single 0.2
    // below fails.
    EXPECT_TRUE(a.Compare(vxVec3(1.05f, 1.95f, 3.0f), 0.1f));
    EXPECT_FALSE(a.Compare(vxVec3(1.2f, 2, 3), 0.1f));
    EXPECT_EQ(vxVec6(1, 2, 3, 4, 5, 6) * vxVec6(1, 1, 1, 1, 1, 1), 21.0f);
}

// Normalize scales in place and returns the old length. The squared lengths 25, 4, 4 and 81 have
// whole roots, so the lengths are checked exactly; 0.6 and 0.8 have no exact float form and need a
// tolerance.
TEST_F(VectorLength, LengthAndNormaliseWithTheTableRoot) {
    vxVec3 v(3, 4, 0);
    EXPECT_EQ(v.Length(), 5.0f);
    EXPECT_EQ(v.Normalize(), 5.0f);  // the length before
    EXPECT_NEAR(v.x, 0.6f, 1e-7f);
    EXPECT_NEAR(v.y, 0.8f, 1e-7f);
    EXPECT_EQ(v.z, 0.0f);
    // The tolerance is about one float step above 1.
    EXPECT_NEAR(v.Length(), 1.0f, 1.2e-7f);

    vxVec2 v2(0, -2);
    EXPECT_EQ(v2.Normalize(), 2.0f);
    EXPECT_EQ(v2, vxVec2(0, -1));
    vxVec4 v4(1, 1, 1, 1);
    EXPECT_EQ(v4.Normalize(), 2.0f);
    EXPECT_EQ(v4, vxVec4(0.5f, 0.5f, 0.5f, 0.5f));
    vxVec6 v6(0, 0, 0, 0, 0, 9);
    EXPECT_EQ(v6.Normalize(), 9.0f);
    EXPECT_EQ(v6[5], 1.0f);
}

// A zero length must not reach a division: 0/0 would turn every component into NaN instead of
// leaving the vector at zero.
TEST_F(VectorLength, ZeroVectorHasLengthZeroAndStaysZero) {
    vxVec3 v = zeroVec3;
    EXPECT_EQ(v.Length(), 0.0f);
    EXPECT_EQ(v.Normalize(), 0.0f);
    ExpectVec3(v, 0, 0, 0);
    vxVec2 v2 = zeroVec2;
    v2.Normalize();
    EXPECT_EQ(v2, zeroVec2);
    vxVec4 v4 = zeroVec4;
    EXPECT_EQ(v4.Normalize(), 0.0f);
    EXPECT_EQ(v4, zeroVec4);
    vxVec6 v6 = zeroVec6;
    EXPECT_EQ(v6.Normalize(), 0.0f);
    EXPECT_EQ(v6, zeroVec6);
}

// Yaw is in degrees and wraps to stay non-negative, so a turn of -90 reads 270. It ignores z, and
// a vector with no horizontal part has yaw 0.
TEST_F(VectorAngles, YawTurnsFromForwardTowardsLeft) {
    const struct {
        vxVec3 v;
        float yaw;
    } cases[] = {
        {vxVec3(1, 0, 0), 0},    {vxVec3(0, 1, 0), 90}, {vxVec3(1, 1, 0), 45}, {vxVec3(0, -1, 0), 270},
        {vxVec3(-1, 0, 0), 180}, {vxVec3(0, 0, 5), 0},  {vxVec3(0, 0, 0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.ToYaw(), c.yaw) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

// Looking down wraps as well: -45 reads 315. The zero vector falls on the side of straight down
// and gives 270, not 0.
TEST_F(VectorAngles, PitchIsPositiveUpwardsInItsOwnRange) {
    const struct {
        vxVec3 v;
        float pitch;
    } cases[] = {
        {vxVec3(1, 0, 1), 45},  {vxVec3(1, 0, -1), 315}, {vxVec3(0, 0, 1), 90},
        {vxVec3(0, 0, 0), 270}, {vxVec3(0, 0, -3), 270}, {vxVec3(0, -2, 0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.v.ToPitch(), c.pitch) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

// The polar pitch has the angle records' sign: positive looks down.
TEST_F(VectorAngles, PolarPitchLooksDownWhenPositive) {
    // The pitch is the negated ToPitch value and is not wrapped again: a direction 45 degrees down
    // has ToPitch 315 and so -315 here, equal to 45 only modulo 360. In the last case the
    // horizontal length is 3 and z is 4, so the radius is 5 and the angle atan(4/3).
    const struct {
        vxVec3 v;
        float radius, yaw, pitch;
    } cases[] = {
        {vxVec3(0, 0, 2), 2, 0, -90},
        {vxVec3(0, 0, -2), 2, 0, -270},
        {vxVec3(0, 0, 0), 0, 0, -270},
        {vxVec3(1, 0, 1), 1.4142135f, 0, -45},
        {vxVec3(1, 0, -1), 1.4142135f, 0, -315},
        {vxVec3(0, -3, 4), 5, 270, -53.130104f},
    };
    for (const auto& c : cases) {
        const vxPolar3 p = c.v.ToPolar();
        EXPECT_FLOAT_EQ(p.radius, c.radius) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_FLOAT_EQ(p.yaw, c.yaw) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_FLOAT_EQ(p.pitch, c.pitch) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

// A vector snaps only if two components are zero or one is exactly 1 or -1; (0.6, 0.8, 0) has a
// single zero and stays. With x and y zero the sign of z decides, and z = 0 counts as negative. In
// (0.1, 1, -1) y wins over z.
TEST(VectorSnap, ExactAxesOnly) {
    const struct {
        vxVec3 in, out;
    } cases[] = {
        {vxVec3(0, 0, 0), vxVec3(0, 0, -1)},
        {vxVec3(0, 0, 0.5f), vxVec3(0, 0, 1)},
        {vxVec3(0, -0.3f, 0), vxVec3(0, -1, 0)},
        {vxVec3(0.2f, 0, 0), vxVec3(1, 0, 0)},
        {vxVec3(-1, 0.1f, 0.2f), vxVec3(-1, 0, 0)},
        {vxVec3(0.1f, 1, -1), vxVec3(0, 1, 0)},
        {vxVec3(0.6f, 0.8f, 0), vxVec3(0.6f, 0.8f, 0)},
        {vxVec3(0.3f, 0.3f, 0.9f), vxVec3(0.3f, 0.3f, 0.9f)},
    };
    for (const auto& c : cases) {
        vxVec3 v = c.in;
        v.SnapToAxis();
        EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST_F(VectorInterpolate, LerpEndsExactAndFusesBetween) {
    const vxVec3 a(0.1f, -7.3f, 0.5f);
    const vxVec3 b(2.9f, 4.4f, -0.45f);  // z differs when the step is not fused
    vxVec3 v;
    v.Lerp(a, b, -0.5f);
    EXPECT_EQ(v, a);
    v.Lerp(a, b, 1.0f);
    EXPECT_EQ(v, b);
    v.Lerp(a, b, 7.0f);
    EXPECT_EQ(v, b);
    // Comparisons with NaN are false, so the start test must be one that NaN cannot slip past;
    // otherwise the fraction would reach the arithmetic and spoil all components.
    v.Lerp(a, b, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(v, a);

    const float l = 0.3f;
    v.Lerp(a, b, l);
    // A fused step rounds once, so the expected values need fmaf too; a separate multiply and add
    // can differ in the last bit.
    ExpectVec3(v, std::fmaf(l, b.x - a.x, a.x), std::fmaf(l, b.y - a.y, a.y), std::fmaf(l, b.z - a.z, a.z));
    vxVec3 same = a;
    same.Lerp(same, b, l);  // the result may be a
    EXPECT_EQ(same, v);

    vxVec5 w;
    w.Lerp(vxVec5(0, 0, 0, 0, 0), vxVec5(2, 4, 6, 8, 10), 0.5f);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(w[i], i + 1.0f);
    }
    vxVec2 v2;
    // 1 + 0.25*2 = 1.5 and 1 + 0.25*4 = 2.
    v2.Lerp(vxVec2(1, 1), vxVec2(3, 5), 0.25f);
    EXPECT_EQ(v2, vxVec2(1.5f, 2));
    vxVec4 v4;
    v4.Lerp(vxVec4(0, 0, 0, 0), vxVec4(4, 4, 4, 4), 0.75f);
    EXPECT_EQ(v4, vxVec4(3, 3, 3, 3));
}

TEST_F(VectorInterpolate, SLerpFollowsTheArc) {
    const vxVec3 forward(1, 0, 0);
    const vxVec3 left(0, 1, 0);
    vxVec3 v;
    v.SLerp(forward, left, 0.0f);
    EXPECT_EQ(v, forward);
    v.SLerp(forward, left, 1.0f);
    EXPECT_EQ(v, left);
    // A straight blend would give (0.5, 0.5, 0), which is shorter than 1.
    v.SLerp(forward, left, 0.5f);
    EXPECT_NEAR(v.x, vxMath::SqrtHalf, 1e-6f);
    EXPECT_NEAR(v.y, vxMath::SqrtHalf, 1e-6f);
    EXPECT_EQ(v.z, 0.0f);
    v.SLerp(forward, left, 1.0f / 3.0f);
    // A third of the 90 degree arc is 30 degrees; a straight blend would point at about 26.6.
    EXPECT_NEAR(v.ToYaw(), 30.0f, 1e-4f);
    EXPECT_NEAR(v.Length(), 1.0f, 1e-6f);

    // Nearly equal vectors keep the linear weights.
    const vxVec3 near(0.99999994f, 0.0003f, 0);
    // near.x is the largest float below 1, and the angle is about 0.0003 radians, whose tiny sine
    // would be the divisor in the arc formula.
    v.SLerp(forward, near, 0.25f);
    ExpectVec3(v, 0.75f * forward.x + 0.25f * near.x, 0.75f * forward.y + 0.25f * near.y, 0.0f);
}

TEST_F(VectorSphere, ProjectionChangesOnlyZ) {
    vxVec3 inside(1, 0, 0);
    // The length 1 is below 2*2/2 = 2, so z lies on the sphere: sqrt(4 - 1).
    inside.ProjectOntoSphere(2.0f);  // half the squared radius exceeds the length
    ExpectVec3(inside, 1, 0, std::sqrt(3.0f));

    vxVec3 outside(3, 0, 0);
    // The length 3 is beyond 2, so z comes from the falling curve that continues the sphere,
    // (2*2/2) / sqrt(3).
    outside.ProjectOntoSphere(2.0f);
    ExpectVec3(outside, 3, 0, 2.0f / std::sqrt(3.0f));

    vxVec3 raised(0, 1, 3);  // z counts in the length
    // With z the length is sqrt(10), about 3.16, which selects the outer curve; x and y alone
    // would give 1 and the sphere.
    raised.ProjectOntoSphere(2.0f);
    const float len = vxVec3(0, 1, 3).Length();
    ExpectVec3(raised, 0, 1, 2.0f / std::sqrt(len));
}

// The argument is the largest number of decimals, and trailing zeros are dropped. Zeros before the
// decimal point must survive, hence the tens with 0 and 3 decimals. A small negative rounded to
// zero keeps its sign: -0.001 prints as -0.
TEST(VectorText, CountsAndPrecision) {
    EXPECT_EQ(std::string(vxVec3(1, 0.25f, -3).ToString(2)), "1 0.25 -3");
    EXPECT_EQ(std::string(vxVec2(1.5f, 2).ToString(2)), "1.5 2");
    EXPECT_EQ(std::string(vxVec4(10, -0.001f, 0, 1).ToString(2)), "10 -0 0 1");
    EXPECT_EQ(std::string(vxVec5(1, 2, 3, 4, 5).ToString(0)), "1 2 3 4 5");
    EXPECT_EQ(std::string(vxVec6(1, 2, 3, 4, 5, 6.5f).ToString(1)), "1 2 3 4 5 6.5");
    EXPECT_EQ(std::string(vxVec2(10, 10).ToString(0)), "10 10");
    EXPECT_EQ(std::string(vxVec2(10, 10).ToString(3)), "10 10");
}

// The texts live in four buffers used in turn and shared by vxVec2 and vxVec3. A caller can hold
// four results at once, and must copy any text it needs beyond that.
TEST(VectorText, TheFifthTextReusesTheFirstBuffer) {
    const char* first = vxVec2(1, 1).ToString();
    vxVec2(2, 2).ToString();
    vxVec2(3, 3).ToString();
    const char* fourth = vxVec3(4, 4, 4).ToString();
    EXPECT_EQ(std::string(first), "1 1");
    EXPECT_EQ(std::string(fourth), "4 4 4");
    const char* fifth = vxVec3(5, 5, 5).ToString();
    // This compares addresses; the next line shows that the text behind the old pointer has
    // changed.
    EXPECT_EQ(fifth, first);
    EXPECT_EQ(std::string(first), "5 5 5");
}
