// The random generator's sequence, and the particles' fast sine, cosine and inverse square
// root against the C library.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Math.h"
#include "core/math/Random.h"

namespace {

TEST(RandomGeneratorTest, SequenceIsFixedBySeed) {
    vxRandomGenerator random(0);
    // seed = 69069 x seed + 1, the low 15 bits.
    EXPECT_EQ(random.RandomInt(), 1);
    EXPECT_EQ(random.RandomInt(), 3534);
    EXPECT_EQ(random.RandomInt(), 1015);
    EXPECT_EQ(random.GetSeed(), 475628535);
    vxRandomGenerator other(-1);
    EXPECT_EQ(other.RandomInt(), static_cast<int>((69069u * 0xFFFFFFFFu + 1u) & 0x7FFF));
    vxRandomGenerator floats(0);
    EXPECT_FLOAT_EQ(floats.RandomFloat(), 1.0f / 32768.0f);
    EXPECT_FLOAT_EQ(floats.CRandomFloat(), 2.0f * (3534.0f / 32768.0f - 0.5f));
}

TEST(FastMathTest, SinCosAndInvSqrtStayClose) {
    vxMath::Init();
    for (float a = -20.0f; a < 20.0f; a += 0.037f) {
        float s, c;
        vxMath::FastSinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 2e-6f) << a;
        EXPECT_NEAR(c, std::cos(a), 2e-6f) << a;
    }
    const float values[] = {1e-6f, 0.25f, 1.0f, 2.0f, 3.0f, 1000.0f, 1e12f};
    for (float x : values) {
        EXPECT_NEAR(vxMath::FastInvSqrt(x) * std::sqrt(x), 1.0f, 1e-6f) << x;
    }
    EXPECT_FLOAT_EQ(0.0f * vxMath::FastInvSqrt(0.0f), 0.0f);
}

}  // namespace
