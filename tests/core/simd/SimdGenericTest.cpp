// The portable SIMD processor: exact arithmetic, the summation order of the float dot product,
// NaN and -0 in comparisons and clamps, block and sound operations; and the choice of
// processor by feature bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/simd/Simd.h"
#include "core/simd/Simd_Generic.h"
#include "framework/Sys.h"
#include "tests/core/simd/SimdRestartFixture.h"
#include "tests/support/TestCommon.h"

// Fixes the exact results of the portable SIMD processor, down to the bits where NaN, signed zero
// or the order of additions matter. The arithmetic, comparison, memory and sound tests call a
// processor owned by their fixture. The selection tests work on the global simdProcessor instead:
// they put feature bits into recordingSys, call vxSIMD::InitProcessor, and then look at the
// object's class, its cpuid and the text caught by testCommon. The bits must be set before that
// call, and Restart is needed wherever a new choice is to be made.
static const float NaN = std::numeric_limits<float>::quiet_NaN();
static const float INF = std::numeric_limits<float>::infinity();

// Copies the bytes because reading a float through an integer pointer is undefined behaviour.
static uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// Needed where == misleads: 0 == -0 is true although the bits are 0 and 0x80000000, and NaN is
// unequal even to itself.
static bool SameBits(float a, float b) { return Bits(a) == Bits(b); }

class SimdGeneric : public testing::Test {
protected:
    // The framework builds a new fixture object for each test, so no state passes between them.
    vxSIMD_Generic simd;
};

// In the forms with a constant, the constant is the left operand: Sub gives 1 - 10 = -9 and Div
// gives 5 / 10 = 0.5. MulAdd and MulSub work on the old destination: 10 + 2*10 = 30 and 10 -
// 0.5*10 = 5.
TEST_F(SimdGeneric, ElementWiseArithmeticInPlaceAndExactCounts) {
    const float a[5] = {1, 2, 3, 4, 5};
    const float b[5] = {2, 4, 8, 16, 32};
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*run)(vxSIMDProcessor&, float* dst);
        float expected[5];
    };
    // dst starts as {10, 10, 10, 10, 10}; a count of 4 leaves the last element alone.
    const Case cases[] = {
        {"Add c", [](vxSIMDProcessor& s, float* d) { s.Add(d, 0.5f, d, 4); }, {10.5f, 10.5f, 10.5f, 10.5f, 10}},
        {"Sub c", [](vxSIMDProcessor& s, float* d) { s.Sub(d, 1.0f, d, 4); }, {-9, -9, -9, -9, 10}},
        {"Mul c", [](vxSIMDProcessor& s, float* d) { s.Mul(d, 3.0f, d, 4); }, {30, 30, 30, 30, 10}},
        {"Div c", [](vxSIMDProcessor& s, float* d) { s.Div(d, 5.0f, d, 4); }, {0.5f, 0.5f, 0.5f, 0.5f, 10}},
        {"MulAdd c", [](vxSIMDProcessor& s, float* d) { s.MulAdd(d, 2.0f, d, 4); }, {30, 30, 30, 30, 10}},
        {"MulSub c", [](vxSIMDProcessor& s, float* d) { s.MulSub(d, 0.5f, d, 4); }, {5, 5, 5, 5, 10}},
    };
    for (const Case& c : cases) {
        float dst[5] = {10, 10, 10, 10, 10};
        c.run(simd, dst);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(dst[i], c.expected[i]) << c.name << " " << i;
        }
    }

    float dst[5];
    simd.Add(dst, a, b, 5);
    EXPECT_EQ(dst[4], 37.0f);
    simd.Sub(dst, a, b, 5);
    EXPECT_EQ(dst[3], -12.0f);
    simd.Mul(dst, a, b, 5);
    EXPECT_EQ(dst[2], 24.0f);
    simd.Div(dst, b, a, 5);
    EXPECT_EQ(dst[1], 2.0f);
    // The destination is an input of the next two calls, so it needs a known start: 1 + 5*32 =
    // 161, and taking 160 away again leaves 1.
    for (float& v : dst)
        v = 1;
    simd.MulAdd(dst, a, b, 5);
    EXPECT_EQ(dst[4], 161.0f);
    simd.MulSub(dst, a, b, 5);
    EXPECT_EQ(dst[4], 1.0f);

    simd.Add16(dst, a, b, 5);
    EXPECT_EQ(dst[0], 3.0f);
    simd.Sub16(dst, a, b, 5);
    EXPECT_EQ(dst[4], -27.0f);
    // From here each call builds on the last. Element 4 runs 5*4 = 20, + 5 = 25, - 32 = -7, * -2 =
    // 14.
    simd.Mul16(dst, a, 4.0f, 5);
    EXPECT_EQ(dst[4], 20.0f);
    simd.AddAssign16(dst, a, 5);
    EXPECT_EQ(dst[4], 25.0f);
    simd.SubAssign16(dst, b, 5);
    EXPECT_EQ(dst[4], -7.0f);
    simd.MulAssign16(dst, -2.0f, 5);
    EXPECT_EQ(dst[4], 14.0f);
    // Zero and negative counts must do nothing, so element 4 is still 14.
    simd.MulAssign16(dst, 100.0f, 0);
    simd.MulAssign16(dst, 100.0f, -3);
    EXPECT_EQ(dst[4], 14.0f);
}

// Zero divisors get no special treatment: 1/0 and -1/0 give the infinities, and 0/0 gives NaN.
TEST_F(SimdGeneric, DivisionByZeroFollowsIeee) {
    const float num[3] = {1, -1, 0};
    const float den[3] = {0, 0, 0};
    float dst[3];
    simd.Div(dst, num, den, 3);
    EXPECT_EQ(dst[0], INF);
    EXPECT_EQ(dst[1], -INF);
    EXPECT_TRUE(std::isnan(dst[2]));
    simd.Div(dst, 2.0f, den, 1);
    EXPECT_EQ(dst[0], INF);
}

TEST_F(SimdGeneric, DotCountsAndTails) {
    std::vector<float> ones(24, 1.0f);
    // The range covers the short arrays, the start at four elements, and up to two blocks of eight
    // with tails of different lengths.
    for (int n = 0; n <= 24; n++) {
        float dot = -123.0f;
        simd.Dot(dot, ones.data(), ones.data(), n);
        EXPECT_EQ(dot, static_cast<float>(n)) << n;
    }
    float dot = -1.0f;
    // With no elements the result is still written, as 0, and the pointers are not read.
    simd.Dot(dot, nullptr, nullptr, 0);
    EXPECT_EQ(dot, 0.0f);
}

static const float H = 1152921504606846976.0f;  // 2^60: adding 1 to it in double precision is lost
// From here up doubles are 2 apart, so 2^53 + 1 falls back to 2^53 while 2^53 + 2 is exact.
static const float D = 9007199254740992.0f;     // 2^53
static const float T = 16777216.0f;             // 2^24: adding 1 to it in single precision is lost

// Multiplying by one is exact, so the caller chooses the very addends that Dot sums.
static float DotOf(vxSIMDProcessor& simd, const std::vector<float>& products) {
    const std::vector<float> ones(products.size(), 1.0f);
    float dot;
    simd.Dot(dot, products.data(), ones.data(), static_cast<int>(products.size()));
    return dot;
}

// Which of the four running sums element e joins, told apart by three sets of starting
// products that each lose a 1 in some of the sums.
static int SumIndexOf(vxSIMDProcessor& simd, int n, int e) {
    std::vector<float> p(n, 0.0f);
    // The lines below overwrite the first four products, so e must be at least 4.
    p[e] = 1;
    // The sums are joined from s0 to s3. A 1 in s0, s1 or s2 is lost against H or -H; only in s3
    // is it added after H - H has become 0.
    p[0] = H, p[1] = 0, p[2] = -H, p[3] = 0;
    if (DotOf(simd, p) == 1)
        return 3;
    // Now the large values cancel after s1, so a 1 in s2 survives as well. s3 has been ruled out
    // by the first set.
    p[0] = H, p[1] = -H, p[2] = 0, p[3] = 0;
    if (DotOf(simd, p) == 1)
        return 2;
    // Separates the last two. In s0 the 1 joins another: 2 + D - D = 2. In s1, D + 1 rounds to D,
    // then 1 + D rounds to D again, and subtracting D leaves 0.
    p[0] = 1, p[1] = D, p[2] = -D, p[3] = 0;
    const float c = DotOf(simd, p);
    // Any other value means that the additions follow no expected pattern, and -1 matches no sum.
    return c == 2 ? 0 : c == 0 ? 1 : -1;
}

TEST_F(SimdGeneric, DotPutsEachElementInItsSum) {
    // These counts give no, one and two full blocks and each tail length from 0 to 7.
    for (int n = 5; n <= 21; n++) {
        // The first four elements start the sums, and whole blocks of eight follow. For n = 14 the
        // blocks end at 4 + 8 = 12, so elements 12 and 13 form the tail and go to s2 and s1.
        const int blockEnd = 4 + ((n - 4) / 8) * 8;
        for (int e = 4; e < n; e++) {
            // Blocks of eight feed s0..s3 twice over; the tail of up to seven runs
            // j+6 -> s0, j+5 -> s1, j+4 -> s2, j+3 -> s3, j+2 -> s0, j+1 -> s1, j -> s2.
            const int expected = e < blockEnd ? (e - 4) % 4 : (6 - (e - blockEnd)) % 4;
            EXPECT_EQ(SumIndexOf(simd, n, e), expected) << "n " << n << " element " << e;
        }
    }
}

TEST_F(SimdGeneric, DotSummationOrderAndPrecision) {
    struct Case {
        const char* what;
        std::vector<float> products;
        float expected;
    };
    // Each case gives another result if the order changes. Joining in pairs would turn the third
    // from 0 into 1. In the block case s0 runs H - H + 1 = 1; the other way round, H + 1 - H loses
    // the 1. In the tail case element 10 must cancel H before element 6 adds its 1.
    const Case cases[] = {
        {"short arrays sum in single precision", {T, 1, 1}, T},
        {"four and more sum in double precision", {T, 1, 1, 0}, T + 2},
        {"the sums are joined as ((s0 + s1) + s2) + s3", {1, 0, H, -H}, 0},
        {"a block adds index k before k + 4", {H, 0, 0, 0, -H, 0, 0, 0, 1, 0, 0, 0}, 1},
        {"a tail runs down from the top", {H, 0, 0, 0, 0, 0, 1, 0, 0, 0, -H}, 1},
        {"twelve elements run one block", {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DotOf(simd, c.products), c.expected) << c.what;
    }
}

// Several rows against one vector give each row's own Dot, with magnitudes far enough apart
// that a different order of additions would show in the bits.
TEST_F(SimdGeneric, DotRowsGiveEachRowsDot) {
    const int maxCount = 30;
    const int maxRows = 9;
    // Nine rows of 30 values, then a tenth strip that serves as the vector.
    std::vector<float> values(static_cast<size_t>((maxRows + 1) * maxCount));
    uint32_t state = 7;
    for (float& v : values) {
        state = 69069u * state + 1u;
        // The upper 24 bits give a value from -0.5 to just under 0.5, which is then scaled by
        // 2^-20 to 2^19.
        v = std::ldexp(static_cast<float>(state >> 8) / 16777216.0f - 0.5f, static_cast<int>(state % 40) - 20);
    }
    const float* v = values.data() + maxRows * maxCount;
    std::vector<const float*> rows(maxRows);
    for (int r = 0; r < maxRows; r++) {
        rows[r] = values.data() + r * maxCount;
    }
    for (int count = 0; count <= maxCount; count++) {
        for (int numRows = 0; numRows <= maxRows; numRows++) {
            // One slot more than the largest number of rows, so that dots[numRows] always exists
            // and shows any write past the rows asked for.
            std::vector<float> dots(maxRows + 1, -7.0f);
            simd.DotRows(dots.data(), rows.data(), v, count, numRows);
            for (int r = 0; r < numRows; r++) {
                float dot;
                simd.Dot(dot, rows[r], v, count);
                // Compares bits, since nearly equal sums would hide a changed order of additions.
                ASSERT_TRUE(SameBits(dot, dots[r])) << "count " << count << " rows " << numRows << " row " << r;
            }
            ASSERT_EQ(-7.0f, dots[numRows]) << "count " << count << " rows " << numRows;
        }
    }
}

// For NaN, GE and LE yield 1: they act as the negations of LT and GT, not as ordinary comparisons,
// which would be false. -0 counts as equal to 0 in all four.
TEST_F(SimdGeneric, ComparisonsWithNaNAndSignedZero) {
    const float src[6] = {NaN, -0.0f, 0.0f, 1.0f, -1.0f, -INF};
    struct Case {
        const char* name;
        void (*bytes)(vxSIMDProcessor&, byte*, const float*, int);
        // This form takes a bit number and sets that bit without disturbing the others: bit 2 is
        // 4, so a true result turns 0x01 into 0x05 and a false one leaves 0x01.
        void (*bits)(vxSIMDProcessor&, byte*, const float*, int);
        byte expected[6];
    };
    const Case cases[] = {
        {"GT",
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpGT(d, x, 0.0f, n); },
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpGT(d, 2, x, 0.0f, n); },
         {0, 0, 0, 1, 0, 0}},
        {"GE",
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpGE(d, x, 0.0f, n); },
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpGE(d, 2, x, 0.0f, n); },
         {1, 1, 1, 1, 0, 0}},
        {"LT",
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpLT(d, x, 0.0f, n); },
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpLT(d, 2, x, 0.0f, n); },
         {0, 0, 0, 0, 1, 1}},
        {"LE",
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpLE(d, x, 0.0f, n); },
         [](vxSIMDProcessor& s, byte* d, const float* x, int n) { s.CmpLE(d, 2, x, 0.0f, n); },
         {1, 1, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // The seventh byte is a guard behind the six results.
        byte dst[7];
        // A fill that is neither 0 nor 1 shows that false results are written too, not just
        // skipped.
        memset(dst, 0x77, sizeof(dst));
        c.bytes(simd, dst, src, 6);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(dst[i], c.expected[i]) << c.name << " byte " << i;
        }
        EXPECT_EQ(dst[6], 0x77) << c.name;

        memset(dst, 0x01, sizeof(dst));
        c.bits(simd, dst, src, 6);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(dst[i], c.expected[i] ? 0x05 : 0x01) << c.name << " bit " << i;
        }
        EXPECT_EQ(dst[6], 0x01) << c.name;
    }
}

TEST_F(SimdGeneric, MinMaxStartsFromTheInfinityValue) {
    float mn = 0, mx = 0;
    // Without elements the bounds stay crossed, minimum above maximum. Callers can meet this pair
    // and must not take it for a real range.
    simd.MinMax(mn, mx, nullptr, 0);
    EXPECT_EQ(mn, 1e30f);
    EXPECT_EQ(mx, -1e30f);

    const float one[1] = {7.5f};
    // A single element has to set both bounds, so the two tests cannot exclude each other.
    simd.MinMax(mn, mx, one, 1);
    EXPECT_EQ(mn, 7.5f);
    EXPECT_EQ(mx, 7.5f);

    // NaN fails both tests; an equal -0 after 0 changes nothing.
    const float mixed[6] = {NaN, 0.0f, 3.0f, -0.0f, -2.0f, 3.0f};
    simd.MinMax(mn, mx, mixed, 6);
    EXPECT_EQ(mn, -2.0f);
    EXPECT_EQ(mx, 3.0f);
    const float zeros[2] = {0.0f, -0.0f};
    // Only a strictly smaller or larger value replaces a bound, so the first zero keeps its sign.
    simd.MinMax(mn, mx, zeros, 2);
    EXPECT_TRUE(SameBits(mn, 0.0f));
    EXPECT_TRUE(SameBits(mx, 0.0f));
}

TEST_F(SimdGeneric, ClampsWithNaNAndSignedZero) {
    const float src[5] = {NaN, -0.0f, 0.0f, -5.0f, 5.0f};
    float dst[5];

    // NaN fails both tests and passes through. The upper test includes equality, so -0 is replaced
    // by the bound 0 and loses its sign.
    simd.Clamp(dst, src, -1.0f, 0.0f, 5);
    EXPECT_TRUE(std::isnan(dst[0]));
    EXPECT_TRUE(SameBits(dst[1], 0.0f)) << "-0 reaches the upper bound";
    EXPECT_TRUE(SameBits(dst[2], 0.0f));
    EXPECT_EQ(dst[3], -1.0f);
    EXPECT_EQ(dst[4], 0.0f);

    // Unlike Clamp, this replaces NaN by the bound, because an element is kept only if it compares
    // as at least the minimum. -0 does, and keeps its sign.
    simd.ClampMin(dst, src, 0.0f, 5);
    EXPECT_EQ(dst[0], 0.0f);
    EXPECT_TRUE(SameBits(dst[1], -0.0f));
    EXPECT_EQ(dst[3], 0.0f);
    EXPECT_EQ(dst[4], 5.0f);

    // The mirror image: an element is kept if it is at most the maximum, so NaN becomes -0, while
    // 0 equals the bound and stays 0.
    simd.ClampMax(dst, src, -0.0f, 5);
    EXPECT_TRUE(SameBits(dst[0], -0.0f));
    EXPECT_TRUE(SameBits(dst[1], -0.0f));
    EXPECT_TRUE(SameBits(dst[2], 0.0f)) << "0 is not above -0";
    EXPECT_EQ(dst[3], -5.0f);
    EXPECT_TRUE(SameBits(dst[4], -0.0f));

    // With the bounds crossed every element becomes one of them, the lower tested first.
    const float spread[3] = {0.0f, 1.5f, 3.0f};
    // 0 and 1.5 are below 2 and become 2; 3 passes the lower test and is cut to 1.
    simd.Clamp(dst, spread, 2.0f, 1.0f, 3);
    EXPECT_EQ(dst[0], 2.0f);
    EXPECT_EQ(dst[1], 2.0f);
    EXPECT_EQ(dst[2], 1.0f);
}

TEST_F(SimdGeneric, MemoryOperations) {
    byte buf[8];
    // Only the low byte of the value counts: -1 writes 0xff, and 256 further down writes 0.
    simd.Memset(buf, -1, 7);
    simd.Memset(buf + 7, 0x12, 1);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(buf[i], 0xff);
    EXPECT_EQ(buf[7], 0x12);
    simd.Memset(buf, 256, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(buf[i], 0);
    EXPECT_EQ(buf[4], 0xff);
    // A null pointer is fine with a count of 0. A negative count must be caught before it turns
    // into a huge unsigned size.
    simd.Memset(nullptr, 0, 0);
    simd.Memset(buf, 0, -4);
    EXPECT_EQ(buf[4], 0xff);

    const byte src[3] = {1, 2, 3};
    simd.Memcpy(buf, src, 3);
    EXPECT_EQ(buf[2], 3);
    EXPECT_EQ(buf[3], 0);
    simd.Memcpy(nullptr, nullptr, 0);
}

TEST_F(SimdGeneric, BlockOperationsTouchExactlyCountElements) {
    float dst[6] = {1, 2, 3, 4, 5, 6};
    // Rounding the count up to a multiple of four would also clear element 5.
    simd.Zero16(dst, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(SameBits(dst[i], 0.0f));
    EXPECT_EQ(dst[5], 6.0f);

    const float src[6] = {7, 8, 9, 10, 11, 12};
    simd.Copy16(dst, src, 3);
    EXPECT_EQ(dst[2], 9.0f);
    EXPECT_EQ(dst[3], 0.0f);

    float values[5] = {0.0f, -0.0f, INF, NaN, 1.5f};
    // The NaN is remembered by its bits because no comparison of values could recognise it later.
    const uint32_t before = Bits(values[3]);
    // Negation flips the sign bit alone, so NaN keeps its other bits and 0 becomes -0, whereas 0 -
    // x would give +0 for a zero.
    simd.Negate16(values, 5);
    EXPECT_TRUE(SameBits(values[0], -0.0f));
    EXPECT_TRUE(SameBits(values[1], 0.0f));
    EXPECT_EQ(values[2], -INF);
    EXPECT_EQ(Bits(values[3]), before ^ 0x80000000u);
    EXPECT_EQ(values[4], -1.5f);
}

TEST_F(SimdGeneric, UpSamplingTo44kHz) {
    float dest[16];
    const short mono[2] = {1, -2};
    // The count is the number of input samples over all channels, and each is repeated 44100 /
    // rate times: two samples at 22050 give four.
    simd.UpSamplePCMTo44kHz(dest, mono, 2, 22050, 1);
    const float monoExpected[4] = {1, 1, -2, -2};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(dest[i], monoExpected[i]) << i;

    const short stereo[2] = {3, 4};
    // Two samples in stereo are one frame, and the frame is repeated as a whole: 3 4 3 4, not 3 3
    // 4 4.
    simd.UpSamplePCMTo44kHz(dest, stereo, 2, 11025, 2);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(dest[i], (i % 2) ? 4.0f : 3.0f) << i;

    const short pcm44[3] = {5, -6, 7};
    simd.UpSamplePCMTo44kHz(dest, pcm44, 3, 44100, 1);
    EXPECT_EQ(dest[2], 7.0f);

    const float half[1] = {0.5f};
    const float* oggMono[1] = {half};
    // Float input is scaled by 32768 to the 16-bit range: 0.5 becomes 16384.
    simd.UpSampleOGGTo44kHz(dest, oggMono, 1, 44100, 1);
    EXPECT_EQ(dest[0], 16384.0f);

    const float left[2] = {0.25f, -1.0f};
    const float right[2] = {-0.25f, 1.0f};
    const float* oggStereo[2] = {left, right};
    // This input has one array per channel, but the output is interleaved. The count of 4 covers
    // both channels, so two values are read from each array and eight are written.
    simd.UpSampleOGGTo44kHz(dest, oggStereo, 4, 22050, 2);
    const float stereoExpected[8] = {8192, -8192, 8192, -8192, -32768, 32768, -32768, 32768};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(dest[i], stereoExpected[i]) << i;

    for (float& v : dest)
        v = 99;
    // Other rates are ignored without an error, and the destination keeps what it held.
    simd.UpSampleOGGTo44kHz(dest, oggMono, 1, 48000, 1);
    simd.UpSamplePCMTo44kHz(dest, mono, 2, 48000, 1);
    for (float v : dest)
        EXPECT_EQ(v, 99.0f);
}

TEST_F(SimdGeneric, MixingRampsVolumesAcrossTheBlock) {
    const int frames = 8192;
    std::vector<float> samples(frames * 2, 2.0f);
    // Sized for the six-speaker calls; the two-speaker ones use only the first third.
    std::vector<float> mix(frames * 6, 1.0f);

    const float steady[2] = {0.5f, 0.25f};
    // The same volumes as start and end mean no ramp. Mixing adds to the buffer: 1 + 2*0.5 = 2 and
    // 1 + 2*0.25 = 1.5.
    simd.MixSoundTwoSpeakerMono(mix.data(), samples.data(), frames, steady, steady);
    EXPECT_EQ(mix[0], 2.0f);
    EXPECT_EQ(mix[1], 1.5f);
    EXPECT_EQ(mix[2 * (frames - 1)], 2.0f);
    EXPECT_EQ(mix[2 * (frames - 1) + 1], 1.5f);

    // From 0 to 1: the first frame gets 0 and the last 8191/8192.
    const float off[6] = {0, 0, 0, 0, 0, 0};
    const float on[6] = {1, 1, 1, 1, 1, 1};
    // Cleared before each further call, as the mixers would otherwise add to the previous result.
    std::fill(mix.begin(), mix.end(), 0.0f);
    simd.MixSoundTwoSpeakerStereo(mix.data(), samples.data(), frames, off, on);
    EXPECT_EQ(mix[0], 0.0f);
    EXPECT_EQ(mix[2 * (frames - 1)], 2.0f * 8191.0f / 8192.0f);

    std::fill(mix.begin(), mix.end(), 0.0f);
    simd.MixSoundSixSpeakerMono(mix.data(), samples.data(), frames, off, on);
    // Frame 4096 is halfway up the ramp, so speaker 5 gets 2 * 0.5 = 1.
    EXPECT_EQ(mix[6 * 4096 + 5], 1.0f);

    // Stereo into six speakers: left feeds 0, 2, 3, 4; right feeds 1 and 5.
    for (int f = 0; f < frames; f++)
        samples[2 * f + 1] = -4.0f;
    std::fill(mix.begin(), mix.end(), 0.0f);
    simd.MixSoundSixSpeakerStereo(mix.data(), samples.data(), frames, on, on);
    const float frameExpected[6] = {2, -4, 2, 2, 2, -4};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(mix[6 * 100 + k], frameExpected[k]) << k;
}

// A short block mixes only the frames it was handed, never past the caller's buffers.
TEST_F(SimdGeneric, MixingAShortBlockStaysInItsBuffers) {
    std::vector<float> samples(2 * 16, 1.0f);
    std::vector<float> mix(6 * 16, 0.0f);
    const float v[6] = {1, 1, 1, 1, 1, 1};
    simd.MixSoundTwoSpeakerMono(mix.data(), samples.data(), 16, v, v);
    simd.MixSoundTwoSpeakerStereo(mix.data(), samples.data(), 16, v, v);
    simd.MixSoundSixSpeakerMono(mix.data(), samples.data(), 16, v, v);
    simd.MixSoundSixSpeakerStereo(mix.data(), samples.data(), 16, v, v);
    // The last slot belongs to frame 15, speaker 5. The two-speaker calls end at index 31, so just
    // the two six-speaker calls add 1 each.
    EXPECT_EQ(mix[6 * 16 - 1], 2.0f);
}

TEST_F(SimdGeneric, MixedSoundSaturatesAndTruncates) {
    const float mix[8] = {40000, -40000, 2.5f, -1.5f, 32767, -32768, -32767.5f, NaN};
    short out[8];
    // Values outside the 16-bit range stop at its ends, fractions are cut towards zero (-1.5 gives
    // -1, -32767.5 gives -32767), and NaN gives 0.
    simd.MixedSoundToSamples(out, mix, 8);
    const short expected[8] = {32767, -32768, 2, -1, 32767, -32768, -32767, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], expected[i]) << i;
}

using SimdSelection = SimdRestartTest;

TEST_F(SimdSelection, InitMakesTheGenericProcessor) {
    ASSERT_NE(simdProcessor, nullptr);
    // typeid demands the exact class, where a dynamic_cast would also accept a class derived from
    // it.
    EXPECT_TRUE(typeid(*simdProcessor) == typeid(vxSIMD_Generic));
    EXPECT_EQ(simdProcessor->cpuid, PROCESSOR_GENERIC);
    EXPECT_STREQ(simdProcessor->GetName(), "generic code");
}

// With the vector unit the generic processor is of its class, and forcing generic code keeps it.
TEST_F(SimdSelection, VectorUnitFlagMakesTheGenericProcessorOfItsClass) {
    vectorUnitAvailable = true;
    Restart();
    // The flag matters only during Restart and is put back at once, so that it cannot affect a
    // later one.
    vectorUnitAvailable = false;
    vxSIMDProcessor* generic = simdProcessor;
    EXPECT_TRUE(typeid(*generic) == typeid(vxSIMD_AltiVec));
    EXPECT_EQ(generic->cpuid, PROCESSOR_ALTIVEC);
    EXPECT_STREQ(generic->GetName(), "generic code");

    recordingSys.processorId = 0x202;
    vxSIMD::InitProcessor("vorn", false);
    // The chosen processor is a second object, even though it has the same class as the generic
    // one.
    EXPECT_NE(simdProcessor, generic);
    EXPECT_TRUE(typeid(*simdProcessor) == typeid(vxSIMD_AltiVec));
    EXPECT_EQ(testCommon.printed, "vorn using generic code for SIMD processing\n");
    vxSIMD::InitProcessor("vorn", true);
    EXPECT_EQ(simdProcessor, generic);
}

TEST_F(SimdSelection, FeatureBitsChooseTheClass) {
    struct Case {
        int bits;
        // A reference, because type_info objects cannot be copied.
        const std::type_info& type;
    };
    const Case cases[] = {
        {0x212, typeid(vxSIMD_AltiVec)}, {0x1d2, typeid(vxSIMD_SSE3)}, {0xd2, typeid(vxSIMD_SSE2)},
        {0x70, typeid(vxSIMD_SSE)},      {0x52, typeid(vxSIMD_SSE)},   {0x32, typeid(vxSIMD_3DNow)},
        {0x12, typeid(vxSIMD_MMX)},
    };
    for (const Case& c : cases) {
        // A chosen processor is kept once made, so without this every case would see the class of
        // the first.
        Restart();
        recordingSys.processorId = c.bits;
        vxSIMD::InitProcessor("vorn", false);
        EXPECT_TRUE(typeid(*simdProcessor) == c.type) << std::hex << c.bits;
        // The object carries the full bits reported by the system, not a value fixed for its
        // class.
        EXPECT_EQ(simdProcessor->cpuid, c.bits);
        // The classes share this name, so neither it nor the printed text can tell them apart;
        // typeid has to.
        EXPECT_STREQ(simdProcessor->GetName(), "generic code");
        EXPECT_EQ(testCommon.printed, "vorn using generic code for SIMD processing\n");
    }
}

// No class fits: the generic processor is also the chosen one and takes the CPU's bits.
TEST_F(SimdSelection, UnmatchedBitsKeepTheGenericProcessor) {
    for (int bits : {0x2, 0x182}) {
        Restart();
        recordingSys.processorId = bits;
        vxSIMDProcessor* generic = simdProcessor;
        vxSIMD::InitProcessor("vorn", false);
        // The pointer does not change, which is why nothing is printed below, whichever way the
        // flag is set.
        EXPECT_EQ(simdProcessor, generic);
        EXPECT_EQ(generic->cpuid, bits);
        EXPECT_EQ(testCommon.printed, "");
        vxSIMD::InitProcessor("vorn", true);
        EXPECT_EQ(simdProcessor, generic);
        EXPECT_EQ(testCommon.printed, "");
    }
}

TEST_F(SimdSelection, SwitchingPrintsOncePerChange) {
    recordingSys.processorId = 0x12;
    vxSIMDProcessor* generic = simdProcessor;
    vxSIMD::InitProcessor("vorn", false);
    // The second call finds the same processor in place and stays silent, so one message is
    // expected.
    vxSIMD::InitProcessor("vorn", false);
    vxSIMDProcessor* chosen = simdProcessor;
    EXPECT_NE(chosen, generic);
    EXPECT_EQ(testCommon.printed, "vorn using generic code for SIMD processing\n");

    testCommon.Reset();
    // Switching back to the generic processor is a change too and prints once, as does the later
    // return to the chosen one.
    vxSIMD::InitProcessor("vorn", true);
    vxSIMD::InitProcessor("vorn", true);
    EXPECT_EQ(simdProcessor, generic);
    EXPECT_EQ(testCommon.printed, "vorn using generic code for SIMD processing\n");

    // The chosen processor is made once, whatever the bits say later.
    testCommon.Reset();
    recordingSys.processorId = 0x212;
    vxSIMD::InitProcessor("vorn", false);
    EXPECT_EQ(simdProcessor, chosen);
    EXPECT_TRUE(typeid(*simdProcessor) == typeid(vxSIMD_MMX));
    EXPECT_EQ(testCommon.printed, "vorn using generic code for SIMD processing\n");
}

TEST_F(SimdSelection, SSEBitRequestsFlushToZeroOnEveryCall) {
    recordingSys.processorId = 0x52;
    vxSIMD::InitProcessor("vorn", false);
    vxSIMD::InitProcessor("vorn", false);
    vxSIMD::InitProcessor("vorn", true);
    // Each of the three calls asks for both modes, even those that change nothing and the one that
    // forces generic code.
    EXPECT_EQ(recordingSys.fpuCalls, "FTZ DAZ FTZ DAZ FTZ DAZ ");

    recordingSys.fpuCalls.clear();
    recordingSys.processorId = 0x12;
    vxSIMD::InitProcessor("vorn", false);
    // Without the bit there is no request at all; switching the modes off would have logged
    // lower-case words.
    EXPECT_EQ(recordingSys.fpuCalls, "");
}

TEST_F(SimdSelection, ShutdownClearsTheProcessor) {
    vxSIMD::Shutdown();
    // The global pointer is null after shutdown, so it must not be used until a processor is set
    // up again.
    EXPECT_EQ(simdProcessor, nullptr);
}
