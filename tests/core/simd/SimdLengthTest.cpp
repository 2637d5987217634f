// The array operations over the lengths where a vectorised processor splits its work (empty,
// one element, less than a group, several groups with a tail, a long odd length), on data
// salted with NaN and -0: every element below the count equals the plain expression bit for
// bit, and the element at the count is never touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/simd/Simd_Generic.h"

namespace {

// Every input vector built here carries this NaN, which is why results are compared by bit
// pattern: a NaN never equals itself under ==.
const float NaN = std::numeric_limits<float>::quiet_NaN();
// Against groups of four, 5 leaves a tail of one, 12 leaves none and 8189 leaves one; against
// groups of eight the last two leave four and five.
const int LENGTHS[] = {0, 1, 5, 12, 8189};
// Has to be at least the largest entry of LENGTHS, because the input buffers are sized from it.
const int MAX_LENGTH = 8189;
const float SENTINEL = 12345.0f;

// Tells -0 from +0 and lets a NaN match an identical NaN, neither of which == can do.
uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// Mostly ordinary values, with NaN, -0 and +0 at fixed places.
std::vector<float> Salted(int n, float scale) {
    std::vector<float> v(n);
    for (int i = 0; i < n; i++) {
        // The remainder runs through all of 0 to 100, so at scale 1 the values span -6.25 to 6.25:
        // i = 0 gives -50 / 8 = -6.25, i = 1 gives (37 - 50) / 8 = -1.625.
        v[i] = scale * static_cast<float>((i * 37) % 101 - 50) / 8.0f;
        // The odd periods move the special values through different positions of a group: NaN
        // falls at 3, 100, 197, which are lanes 3, 0 and 1 of four. Indices 2, 3 and 4 hold +0,
        // NaN and -0, so a length of 5 already meets all three. Where two periods coincide the
        // later test wins.
        if (i % 97 == 3)
            v[i] = NaN;
        if (i % 89 == 4)
            v[i] = -0.0f;
        if (i % 83 == 2)
            v[i] = 0.0f;
    }
    return v;
}

// Pairs a processor call with the scalar expression it must reproduce. The lambdas must capture
// nothing, since they are stored as plain function pointers.
struct FloatCase {
    const char* name;
    void (*run)(vxSIMDProcessor&, float* dst, const float* a, const float* b, int n);
    // Here dst is the element's value before the call, which the in-place operations need. A null
    // pointer selects ClampExpected.
    float (*expect)(float dst, float a, float b);
};

// A constant appears twice in an entry, once in the call and once in the expression, and both must
// change together.
const FloatCase floatCases[] = {
    {"Add c", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.Add(d, 1.5f, a, n); },
     [](float, float a, float) { return 1.5f + a; }},
    {"Add", [](vxSIMDProcessor& s, float* d, const float* a, const float* b, int n) { s.Add(d, a, b, n); },
     [](float, float a, float b) { return a + b; }},
    {"Sub c", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.Sub(d, 1.5f, a, n); },
     [](float, float a, float) { return 1.5f - a; }},
    {"Mul", [](vxSIMDProcessor& s, float* d, const float* a, const float* b, int n) { s.Mul(d, a, b, n); },
     [](float, float a, float b) { return a * b; }},
    {"Div c", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.Div(d, 2.0f, a, n); },
     [](float, float a, float) { return 2.0f / a; }},
    {"MulAdd c", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.MulAdd(d, 0.25f, a, n); },
     [](float d, float a, float) { return d + 0.25f * a; }},
    {"MulSub", [](vxSIMDProcessor& s, float* d, const float* a, const float* b, int n) { s.MulSub(d, a, b, n); },
     [](float d, float a, float b) { return d - a * b; }},
    {"Clamp", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.Clamp(d, a, -1, 1, n); },
     nullptr},
    {"Zero16", [](vxSIMDProcessor& s, float* d, const float*, const float*, int n) { s.Zero16(d, n); },
     [](float, float, float) { return 0.0f; }},
    {"Negate16", [](vxSIMDProcessor& s, float* d, const float*, const float*, int n) { s.Negate16(d, n); },
     [](float d, float, float) { return -d; }},
    {"Copy16", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.Copy16(d, a, n); },
     [](float, float a, float) { return a; }},
    {"Add16", [](vxSIMDProcessor& s, float* d, const float* a, const float* b, int n) { s.Add16(d, a, b, n); },
     [](float, float a, float b) { return a + b; }},
    {"Mul16", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.Mul16(d, a, -3.0f, n); },
     [](float, float a, float) { return a * -3.0f; }},
    {"SubAssign16", [](vxSIMDProcessor& s, float* d, const float* a, const float*, int n) { s.SubAssign16(d, a, n); },
     [](float d, float a, float) { return d - a; }},
    {"MulAssign16", [](vxSIMDProcessor& s, float* d, const float*, const float*, int n) { s.MulAssign16(d, 0.5f, n); },
     [](float d, float, float) { return d * 0.5f; }},
};

// NaN fails both bound tests, so Clamp passes it through.
float ClampExpected(float, float a, float) { return a < -1.0f ? -1.0f : (a >= 1.0f ? 1.0f : a); }

}  // namespace

TEST(SimdLengths, FloatOperationsMatchThePlainExpressionAtEveryLength) {
    vxSIMD_Generic simd;
    const std::vector<float> a = Salted(MAX_LENGTH, 1.0f);
    const std::vector<float> b = Salted(MAX_LENGTH, -0.5f);
    // One element longer than the inputs, so that dst[n] exists even at the greatest length.
    const std::vector<float> start = Salted(MAX_LENGTH + 1, 2.0f);
    for (const FloatCase& c : floatCases) {
        for (int n : LENGTHS) {
            // Each run starts from a fresh copy, because operations such as MulAdd accumulate into
            // dst and would otherwise build on the previous result.
            std::vector<float> dst(start.begin(), start.end());
            dst[n] = SENTINEL;
            c.run(simd, dst.data(), a.data(), b.data(), n);
            for (int i = 0; i < n; i++) {
                // The old value comes from start, as dst[i] has already been overwritten by the
                // call.
                const float want = c.expect ? c.expect(start[i], a[i], b[i]) : ClampExpected(start[i], a[i], b[i]);
                ASSERT_EQ(Bits(dst[i]), Bits(want)) << c.name << " n " << n << " at " << i;
            }
            // A call that rounded 5 up to 8 would overwrite the sentinel at index 5.
            ASSERT_EQ(dst[n], SENTINEL) << c.name << " n " << n;
        }
    }
}

TEST(SimdLengths, ByteAndComparisonOperationsStopAtTheCount) {
    vxSIMD_Generic simd;
    const std::vector<float> a = Salted(MAX_LENGTH, 1.0f);
    std::vector<byte> src(MAX_LENGTH);
    // The cast keeps the low eight bits, so the pattern wraps: i = 36 gives 253 and i = 37 gives
    // 260, stored as 4.
    for (int i = 0; i < MAX_LENGTH; i++)
        src[i] = static_cast<byte>(i * 7 + 1);
    for (int n : LENGTHS) {
        std::vector<byte> dst(MAX_LENGTH + 1, 0xAA);
        simd.Memcpy(dst.data(), src.data(), n);
        EXPECT_EQ(memcmp(dst.data(), src.data(), static_cast<size_t>(n)), 0) << n;
        EXPECT_EQ(dst[n], 0xAA) << n;

        dst.assign(MAX_LENGTH + 1, 0xAA);
        // Only the low byte of the value is expected in the buffer, 0x34 out of 0x1234.
        simd.Memset(dst.data(), 0x1234, n);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(dst[i], 0x34) << n;
        EXPECT_EQ(dst[n], 0xAA) << n;

        // GE is the negation of LT, so a NaN passes it; -0 equals +0.
        dst.assign(MAX_LENGTH + 1, 0xAA);
        simd.CmpGE(dst.data(), a.data(), 0.0f, n);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(dst[i], a[i] < 0.0f ? 0 : 1) << n << " at " << i;
        EXPECT_EQ(dst[n], 0xAA) << n;

        // Bit 0 is set beforehand to show that this form of CmpLT adds its bit to what is already
        // there.
        dst.assign(MAX_LENGTH + 1, 0x01);
        // Bit number 3 has the value 8, so a negative element turns 0x01 into 0x09, while NaN and
        // both zeros fail the test and leave 0x01.
        simd.CmpLT(dst.data(), 3, a.data(), 0.0f, n);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(dst[i], a[i] < 0.0f ? 0x09 : 0x01) << n << " at " << i;
        EXPECT_EQ(dst[n], 0x01) << n;
    }
}
