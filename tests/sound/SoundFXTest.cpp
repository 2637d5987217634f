// The low-pass filter: its coefficients at the quarter-rate cutoff, unity gain at 0 Hz, the
// fused evaluation order, and a new filter starting from silence.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/SoundFX.h"

TEST(SoundFXTest, QuarterRateCutoffGivesTheClosedFormCoefficients) {
    SoundFX_LowpassFast filter;
    // At a quarter of 44,100 Hz the tangent term is 1, so the denominator is 1 + 1.2 + 1 = 3.2 and
    // b2 is (1 - 1.2 + 1) / 3.2.
    filter.SetCutoff(11025.0f, 1.2f, 99.0f);
    EXPECT_FLOAT_EQ(filter.a1, 1.0f / 3.2f);
    EXPECT_FLOAT_EQ(filter.a2, 2.0f / 3.2f);
    EXPECT_FLOAT_EQ(filter.a3, 1.0f / 3.2f);
    EXPECT_NEAR(filter.b1, 0.0f, 1e-6f);  // tan(pi / 4) is 1 only to float precision
    EXPECT_FLOAT_EQ(filter.b2, 0.8f / 3.2f);
    EXPECT_EQ(filter.frequency, 11025.0f);
    EXPECT_EQ(filter.resonance, 1.2f);
}

TEST(SoundFXTest, FilterSampleIsFusedInItsOrderAndHasUnityGainAtZeroHz) {
    SoundFX_LowpassFast filter;
    filter.SetCutoff(2000.0f, 2.0f, 0.0f);
    const float in[3] = {0.25f, -1.5f, 3.0f};
    float out[3] = {0.125f, -0.75f, 0.0f};
    // The pointers are to the current sample; the filter reads the two before each, so both arrays
    // need two earlier entries.
    filter.FilterSample(in + 2, out + 2);
    float expected = filter.a2 * in[1];
    expected = std::fmaf(filter.a1, in[2], expected);
    expected = std::fmaf(filter.a3, in[0], expected);
    expected = std::fmaf(-filter.b1, out[1], expected);
    expected = std::fmaf(-filter.b2, out[0], expected);
    // Compared exactly: each fmaf rounds once, so another order could change the last bit.
    EXPECT_EQ(out[2], expected);

    const float ones[3] = {1.0f, 1.0f, 1.0f};
    float settled[3] = {1.0f, 1.0f, 0.0f};
    // With constant input and history, the output stays at 1 when a1 + a2 + a3 equals 1 + b1 + b2.
    filter.FilterSample(ones + 2, settled + 2);
    EXPECT_NEAR(settled[2], 1.0f, 1e-5f);
}

TEST(SoundFXTest, NewFilterStartsFromSilence) {
    SoundFX_LowpassFast filter;
    for (float c : filter.continuity) {
        EXPECT_EQ(c, 0.0f);
    }
    EXPECT_EQ(filter.buffer, nullptr);
    EXPECT_FALSE(filter.initialized);
}
