// The self-test of the float-array operations: arithmetic, multiply-add, dot products,
// comparisons, bounds, clamps, the block negation and the byte copy and fill.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/lib/Str.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Test.h"

using namespace vxSIMD;

namespace {

const int N = TEST_COUNT;

// The processor's methods are overloaded, so these signatures do the choosing: a static_cast to
// one of them picks the form with a constant, with two arrays, or with a bit number.
typedef void (vxSIMDProcessor::*ConstantArrayOp)(float*, const float, const float*, const int);
typedef void (vxSIMDProcessor::*ArrayArrayOp)(float*, const float*, const float*, const int);
typedef void (vxSIMDProcessor::*CompareOp)(byte*, const float*, const float, const int);
typedef void (vxSIMDProcessor::*CompareBitOp)(byte*, const int, const float*, const float, const int);

// Work arrays live on the heap: together they are too large for a console command's stack.
struct TwoSources {
    // The 16-byte alignment suits the aligned loads and stores of 128-bit vector code. The objects
    // are created with (), which zeroes the arrays, so elements an operation never writes compare
    // equal.
    alignas(16) float src0[N];
    alignas(16) float src1[N];
    alignas(16) float ref[N];
    alignas(16) float sut[N];
};

// Extends TwoSources to reuse its scalar sources and its two result arrays; the vector inputs come
// in the three layouts that Dot accepts.
struct DotData : TwoSources {
    alignas(16) vxVec3 a[N];
    alignas(16) vxVec3 b[N];
    alignas(16) vxPlane planes[N];
    alignas(16) vxDrawVert verts[N];
};

// There are no result arrays here, since a MinMax call gives just two bounds, kept in locals by
// the test.
struct MinMaxData {
    alignas(16) float src[N];
    alignas(16) vxVec2 pairs[N];
    alignas(16) vxVec3 a[N];
    alignas(16) vxDrawVert verts[N];
    alignas(16) int indexes[N];
};

struct CompareData {
    alignas(16) float src[N];
    alignas(16) byte ref[N];
    alignas(16) byte sut[N];
};

// The text goes through "%s" so that a percent sign in it is not read as a format.
void Print(const char* text) { vxLib::Printf("%s", text); }

// One timed comparison: run(processor, k) stores into result slot k, 0 for the reference and 1
// for the processor under test; agree() then judges the two slots.
template <typename Run, typename Agree>
void TimedComparison(const char* text, int dataCount, Run run, Agree agree) {
    // The reference goes first because its best count is the comparison value for the second line.
    // TimedRuns repeats run many times and the last repetition is what gets judged, so run must
    // give the same result each time; an operation that works in place has to rebuild its input
    // inside run.
    const int refBest = TimedRuns([&] { run(testReference, 0); });
    PrintReferenceLine(text, dataCount, refBest);
    const int best = TimedRuns([&] { run(testUnderTest, 1); });
    // agree() is evaluated as an argument here, after both slots have been filled.
    PrintUnderTestLine(text, dataCount, best, refBest, agree());
}

// The same for an operation that writes N floats: run(processor, destination).
template <typename Run>
void FloatArrayComparison(float* ref, float* sut, const char* text, float tolerance, Run run) {
    // Translates the slot number into a destination, so that callers write a single lambda for
    // both processors.
    TimedComparison(
        text, N, [&](vxSIMDProcessor* simd, int k) { run(simd, k == 0 ? ref : sut); },
        [&] { return AgreeArrays(ref, sut, N, tolerance); });
}

// The same, exact: every element equal, so a NaN fails.
template <typename Run>
void ExactFloatArrayComparison(float* ref, float* sut, const char* text, Run run) {
    TimedComparison(
        text, N, [&](vxSIMDProcessor* simd, int k) { run(simd, k == 0 ? ref : sut); },
        [&] { return SameArrays(ref, sut, N); });
}

// The constant form and then the array form of one arithmetic operation.
void TestArithmetic(ConstantArrayOp constantOp, const char* constantText, float constantTolerance, ArrayArrayOp arrayOp,
                    const char* arrayText, float arrayTolerance, bool keepDivisorsAway) {
    // Both forms work on the same random data, from a generator seeded alike in each call, so a
    // failure can be repeated.
    std::unique_ptr<TwoSources> d(new TwoSources());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src0[i] = random.TestFloat();
        // Redraws while the divisor is closer to 0 than 0.1. The sources stay within 10, so
        // quotients stay within about 100 and an absolute tolerance remains meaningful. Without
        // the flag the loop body runs once.
        do {
            d->src1[i] = random.TestFloat();
        } while (keepDivisorsAway && std::fabs(d->src1[i]) < 0.1f);
    }
    Print(TEST_SEPARATOR);

    FloatArrayComparison(d->ref, d->sut, constantText, constantTolerance,
                         [&](vxSIMDProcessor* simd, float* dst) { (simd->*constantOp)(dst, 4.0f, d->src1, N); });
    FloatArrayComparison(d->ref, d->sut, arrayText, arrayTolerance,
                         [&](vxSIMDProcessor* simd, float* dst) { (simd->*arrayOp)(dst, d->src0, d->src1, N); });
}

// dst +=/-= 0.123 * src over lengths 0 to 49; the destination starts from 0, 1, 2, ... each run.
void TestMulAddLengths(ConstantArrayOp op, const char* textFormat) {
    // Stepping through the short lengths exercises the leftovers of vector loops: with groups of
    // four, length 7 is one group and three single elements, and length 0 must change nothing.
    std::unique_ptr<TwoSources> d(new TwoSources());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src0[i] = random.TestFloat();
    }
    Print(TEST_SEPARATOR);

    auto refill = [](float* dst) {
        for (int i = 0; i < N; i++) {
            dst[i] = static_cast<float>(i);
        }
    };
    for (int n = 0; n < 50; n++) {
        // The formatted label must outlive the further FormatTempString calls that both print
        // functions make while it is still in use.
        TimedComparison(
            FormatTempString(textFormat, n), 1,
            [&](vxSIMDProcessor* simd, int k) {
                float* dst = k == 0 ? d->ref : d->sut;
                // The operation updates dst in place, so without a refill the repeated runs would
                // pile up their products.
                refill(dst);
                (simd->*op)(dst, 0.123f, d->src0, n);
            },
            [&] { return AgreeArrays(d->ref, d->sut, N, 1e-5f); });
    }
}

// The bytes must match exactly; two different nonzero values for "true" count as a mismatch.
bool SameBytes(const byte* a, const byte* b, int count) { return memcmp(a, b, static_cast<size_t>(count)) == 0; }

// The threshold is 0 and the sources lie in [-10, 10), so both outcomes are well represented.
void TestCompare(CompareData& d, CompareOp op, const char* text) {
    TimedComparison(
        text, N, [&](vxSIMDProcessor* simd, int k) { (simd->*op)(k == 0 ? d.ref : d.sut, d.src, 0.0f, N); },
        [&] { return SameBytes(d.ref, d.sut, N); });
}

void TestCompareBit(CompareData& d, CompareBitOp op, const char* text) {
    TimedComparison(
        text, N,
        [&](vxSIMDProcessor* simd, int k) {
            byte* dst = k == 0 ? d.ref : d.sut;
            // The same two buffers serve a whole series of comparisons. Starting from zero bytes
            // makes the result depend on this operation alone, whether it replaces a byte or sets
            // one bit in it.
            memset(dst, 0, N);
            (simd->*op)(dst, 2, d.src, 0.0f, N);
        },
        [&] { return SameBytes(d.ref, d.sut, N); });
}

// Exact comparison suits bounds: each component is picked from the input, so there is no rounding
// to forgive.
bool SameVec2(const vxVec2& a, const vxVec2& b) { return Same(a.x, b.x) && Same(a.y, b.y); }
bool SameVec3(const vxVec3& a, const vxVec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

// The byte lengths of the copy and fill checks: 5, 36, 67, ... 8189.
const int MEMORY_BYTES = 8192;
const int MEMORY_FIRST_LENGTH = 5;
// 31 shares no factor with 32, so any 32 lengths in a row leave each possible remainder for blocks
// of 32 bytes, and with that for 16, 8 and 4.
const int MEMORY_LENGTH_STEP = 31;

}  // namespace

void vxSIMD::Test_Add() {
    // The sums stay within 20, where neighbouring floats are at most 1.9e-6 apart, so 1e-5 leaves
    // room for a few rounding steps.
    TestArithmetic(static_cast<ConstantArrayOp>(&vxSIMDProcessor::Add), "Add( float + float[] )", 1e-5f,
                   static_cast<ArrayArrayOp>(&vxSIMDProcessor::Add), "Add( float[] + float[] )", 1e-5f, false);
}

void vxSIMD::Test_Sub() {
    TestArithmetic(static_cast<ConstantArrayOp>(&vxSIMDProcessor::Sub), "Sub( float + float[] )", 1e-5f,
                   static_cast<ArrayArrayOp>(&vxSIMDProcessor::Sub), "Sub( float[] + float[] )", 1e-5f, false);
}

void vxSIMD::Test_Mul() {
    TestArithmetic(static_cast<ConstantArrayOp>(&vxSIMDProcessor::Mul), "Mul( float * float[] )", 1e-5f,
                   static_cast<ArrayArrayOp>(&vxSIMDProcessor::Mul), "Mul( float[] * float[] )", 1e-5f, false);
}

void vxSIMD::Test_Div() {
    // The array form gets the wider tolerance: its quotients reach about 100, where neighbouring
    // floats are 7.6e-6 apart and 1e-5 would allow a single step. The last argument keeps the
    // divisors away from 0.
    TestArithmetic(static_cast<ConstantArrayOp>(&vxSIMDProcessor::Div), "Div( float * float[] )", 1e-5f,
                   static_cast<ArrayArrayOp>(&vxSIMDProcessor::Div), "Div( float[] * float[] )", 1e-3f, true);
}

void vxSIMD::Test_MulAdd() {
    // The format takes one number, the length under test, which TestMulAddLengths fills in.
    TestMulAddLengths(static_cast<ConstantArrayOp>(&vxSIMDProcessor::MulAdd), "MulAdd( float * float[%2d] )");
}

void vxSIMD::Test_MulSub() {
    TestMulAddLengths(static_cast<ConstantArrayOp>(&vxSIMDProcessor::MulSub), "MulSub( float * float[%2d] )");
}

void vxSIMD::Test_Dot() {
    std::unique_ptr<DotData> d(new DotData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src0[i] = random.TestFloat();
        d->src1[i] = random.TestFloat();
        d->a[i].x = random.TestFloat();
        d->a[i].y = random.TestFloat();
        d->a[i].z = random.TestFloat();
        d->b[i].x = random.TestFloat();
        d->b[i].y = random.TestFloat();
        d->b[i].z = random.TestFloat();
        d->planes[i] = vxPlane(d->a[i], random.TestFloat());
        // The positions repeat the vectors in a, so the vxVec3 and vxDrawVert forms see the same
        // values at a different stride.
        d->verts[i].position = d->a[i];
    }
    // Distinct components make a mix-up of x, y and z change the result.
    const vxVec3 v(1.0f, 2.0f, 3.0f);
    const vxPlane p(1.0f, 2.0f, 3.0f, 4.0f);
    Print(TEST_SEPARATOR);

    FloatArrayComparison(d->ref, d->sut, "Dot( vxVec3 * vxVec3[] )", 1e-5f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, v, d->a, N); });
    FloatArrayComparison(d->ref, d->sut, "Dot( vxVec3 * vxPlane[] )", 1e-5f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, v, d->planes, N); });
    FloatArrayComparison(d->ref, d->sut, "Dot( vxVec3 * vxDrawVert[] )", 1e-5f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, v, d->verts, N); });
    FloatArrayComparison(d->ref, d->sut, "Dot( vxPlane * vxVec3[] )", 1e-5f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, p, d->a, N); });
    FloatArrayComparison(d->ref, d->sut, "Dot( vxPlane * vxPlane[] )", 1e-5f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, p, d->planes, N); });
    FloatArrayComparison(d->ref, d->sut, "Dot( vxPlane * vxDrawVert[] )", 1e-5f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, p, d->verts, N); });
    // Two random vectors give products up to 300, against 60 for v, and floats near 300 are 3.1e-5
    // apart; hence the tolerance of 1e-4 here.
    FloatArrayComparison(d->ref, d->sut, "Dot( vxVec3[] * vxVec3[] )", 1e-4f,
                         [&](vxSIMDProcessor* simd, float* dst) { simd->Dot(dst, d->a, d->b, N); });

    Print(TEST_SEPARATOR);
    // One slot per processor, as this form returns a single sum and not an array.
    float dots[2] = {0.0f, 0.0f};
    for (int n = 0; n < 50; n++) {
        TimedComparison(
            FormatTempString("Dot( float[%2d] * float[%2d] )", n, n), 1,
            [&](vxSIMDProcessor* simd, int k) { simd->Dot(dots[k], d->src0, d->src1, n); },
            [&] { return AgreeBelow(dots[0], dots[1], 1e-4f); });
    }
}

void vxSIMD::Test_Cmp() {
    // One data set serves the eight comparisons; they read src and write ref and sut, so none
    // affects the input of the next.
    std::unique_ptr<CompareData> d(new CompareData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src[i] = random.TestFloat();
    }
    Print(TEST_SEPARATOR);

    TestCompare(*d, static_cast<CompareOp>(&vxSIMDProcessor::CmpGT), "CmpGT( float[] >= float )");
    TestCompareBit(*d, static_cast<CompareBitOp>(&vxSIMDProcessor::CmpGT), "CmpGT( 2, float[] >= float )");
    TestCompare(*d, static_cast<CompareOp>(&vxSIMDProcessor::CmpGE), "CmpGE( float[] >= float )");
    TestCompareBit(*d, static_cast<CompareBitOp>(&vxSIMDProcessor::CmpGE), "CmpGE( 2, float[] >= float )");
    TestCompare(*d, static_cast<CompareOp>(&vxSIMDProcessor::CmpLT), "CmpLT( float[] >= float )");
    TestCompareBit(*d, static_cast<CompareBitOp>(&vxSIMDProcessor::CmpLT), "CmpLT( 2, float[] >= float )");
    TestCompare(*d, static_cast<CompareOp>(&vxSIMDProcessor::CmpLE), "CmpLE( float[] >= float )");
    TestCompareBit(*d, static_cast<CompareBitOp>(&vxSIMDProcessor::CmpLE), "CmpLE( 2, float[] >= float )");
}

void vxSIMD::Test_MinMax() {
    std::unique_ptr<MinMaxData> d(new MinMaxData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src[i] = random.TestFloat();
        d->pairs[i].x = random.TestFloat();
        d->pairs[i].y = random.TestFloat();
        d->a[i].x = random.TestFloat();
        d->a[i].y = random.TestFloat();
        d->a[i].z = random.TestFloat();
        d->verts[i].position = d->a[i];
        // The indexes name each vertex once and in order, so the indexed form covers the same
        // points as the plain vertex form.
        d->indexes[i] = i;
    }
    Print(TEST_SEPARATOR);

    // Result slot 0 is the reference's, slot 1 the processor under test's.
    float fmin[2], fmax[2];
    TimedComparison(
        "MinMax( float[] )", N, [&](vxSIMDProcessor* simd, int k) { simd->MinMax(fmin[k], fmax[k], d->src, N); },
        [&] { return Same(fmin[0], fmin[1]) && Same(fmax[0], fmax[1]); });

    vxVec2 min2[2], max2[2];
    TimedComparison(
        "MinMax( vxVec2[] )", N, [&](vxSIMDProcessor* simd, int k) { simd->MinMax(min2[k], max2[k], d->pairs, N); },
        [&] { return SameVec2(min2[0], min2[1]) && SameVec2(max2[0], max2[1]); });

    vxVec3 min3[2], max3[2];
    // Captures the bounds by reference, so each of the three comparisons below judges the values
    // its own runs have just stored.
    const auto sameBounds3 = [&] { return SameVec3(min3[0], min3[1]) && SameVec3(max3[0], max3[1]); };
    TimedComparison(
        "MinMax( vxVec3[] )", N, [&](vxSIMDProcessor* simd, int k) { simd->MinMax(min3[k], max3[k], d->a, N); },
        sameBounds3);
    TimedComparison(
        "MinMax( vxDrawVert[] )", N, [&](vxSIMDProcessor* simd, int k) { simd->MinMax(min3[k], max3[k], d->verts, N); },
        sameBounds3);
    TimedComparison(
        "MinMax( vxDrawVert[], indexes[] )", N,
        [&](vxSIMDProcessor* simd, int k) { simd->MinMax(min3[k], max3[k], d->verts, d->indexes, N); }, sameBounds3);
}

void vxSIMD::Test_Clamp() {
    std::unique_ptr<TwoSources> d(new TwoSources());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src0[i] = random.TestFloat();
    }
    Print(TEST_SEPARATOR);

    // Exact, because a clamp returns either the source value or a bound and computes nothing.
    // About a tenth of the sources lie between -1 and 1; the rest meet a bound.
    ExactFloatArrayComparison(d->ref, d->sut, "Clamp( float[] )",
                              [&](vxSIMDProcessor* simd, float* dst) { simd->Clamp(dst, d->src0, -1.0f, 1.0f, N); });
    ExactFloatArrayComparison(d->ref, d->sut, "ClampMin( float[] )",
                              [&](vxSIMDProcessor* simd, float* dst) { simd->ClampMin(dst, d->src0, -1.0f, N); });
    ExactFloatArrayComparison(d->ref, d->sut, "ClampMax( float[] )",
                              [&](vxSIMDProcessor* simd, float* dst) { simd->ClampMax(dst, d->src0, 1.0f, N); });
}

// Copies the whole buffer at every length; only the freshly filled prefix is checked.
void vxSIMD::Test_Memcpy() {
    // There is no reference run and no timing here: the source itself is the expected result.
    std::unique_ptr<byte[]> src(new byte[MEMORY_BYTES]());
    std::unique_ptr<byte[]> dst(new byte[MEMORY_BYTES]());
    vxSIMDTestRandom random(TEST_SEED);
    Print(TEST_SEPARATOR);
    for (int length = MEMORY_FIRST_LENGTH; length < MEMORY_BYTES; length += MEMORY_LENGTH_STEP) {
        for (int i = 0; i < length; i++) {
            // The generator is not reseeded between lengths, so the prefix gets new bytes each
            // time and a copy that did nothing would not match. The values run from 0 to 254.
            src[i] = static_cast<byte>(random.Bounded(255));
        }
        testUnderTest->Memcpy(dst.get(), src.get(), MEMORY_BYTES);
        if (!SameBytes(dst.get(), src.get(), length)) {
            Print("   simd->Memcpy() ^1X\n");
            // The first mismatch ends the routine, so it prints one verdict, not one per length.
            return;
        }
    }
    Print("   simd->Memcpy() ok\n");
}

void vxSIMD::Test_Memset() {
    std::unique_ptr<byte[]> buffer(new byte[MEMORY_BYTES]());
    // Consecutive fills use different values, also from 1 back to -1 at the next length, so bytes
    // left over from the previous fill are noticed.
    const int values[3] = {-1, 0, 1};
    for (int length = MEMORY_FIRST_LENGTH; length < MEMORY_BYTES; length += MEMORY_LENGTH_STEP) {
        for (int value : values) {
            testUnderTest->Memset(buffer.get(), value, length);
            for (int i = 0; i < length; i++) {
                // The fill value is an int of which the low byte counts, as with the C memset: -1
                // must appear as 255.
                if (buffer[i] != static_cast<byte>(value & 0xff)) {
                    Print("   simd->Memset() ^1X\n");
                    return;
                }
            }
        }
    }
    Print("   simd->Memset() ok\n");
}

void vxSIMD::Test_Negate16() {
    std::unique_ptr<TwoSources> d(new TwoSources());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->src0[i] = random.TestFloat();
    }
    Print(TEST_SEPARATOR);

    TimedComparison(
        "Negate16( float[] )", N,
        [&](vxSIMDProcessor* simd, int k) {
            float* dst = k == 0 ? d->ref : d->sut;
            // Negation works in place, so the source is copied afresh for each run. Without that,
            // an even number of runs such as the default 2048 would cancel out and leave the input
            // unchanged. src0 is an array member, so sizeof gives its full 4096 bytes.
            memcpy(dst, d->src0, sizeof(d->src0));
            simd->Negate16(dst, N);
        },
        [&] { return SameArrays(d->ref, d->sut, N); });
}
