// The SIMD self-test and its command: the generic processor against itself passes every
// check, a processor with one wrong operation is caught where it is wrong, the comparisons'
// tolerance and NaN rules, the timing line's layout, and the command's choice of processor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/lib/CmdArgs.h"
#include "core/math/JointTransform.h"
#include "core/math/VecX.h"
#include "core/simd/Simd.h"
#include "core/simd/Simd_Generic.h"
#include "core/simd/Simd_Test.h"
#include "tests/core/simd/SimdRestartFixture.h"
#include "tests/support/TestCommon.h"

namespace {

// Neither value can be checked with a plain subtraction: NaN compares unequal even to itself, and
// INF - INF is NaN. The comparison cases further down rely on both facts.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// The search resumes one character after the start of the last match, so overlapping matches count
// too: "aa" is found twice in "aaa". A separator row that ends in its line feed still counts once.
int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

// Gives the label as a timing line prints it, filled with blanks to column 48. The label must not
// be longer than 48 characters, since the unsigned subtraction would wrap round to a huge length.
// It must not hold a colour escape either: this counts "^1X" as three characters, while the
// printer counts it as one.
std::string Padded(const std::string& label) { return label + std::string(48 - label.size(), ' '); }

// Every timing line has its counts at the label column, or right after a longer label.
void ExpectCountsInTheLabelColumn(const std::string& out) {
    size_t lineStart = 0;
    while (lineStart < out.size()) {
        const size_t lineEnd = out.find('\n', lineStart);
        // On a last line without a line feed lineEnd is npos; substr then cuts the huge length
        // down to what is left of the text.
        const std::string line = out.substr(lineStart, lineEnd - lineStart);
        const size_t counts = line.find("c = ");
        // Separator rows and messages have no "c = " and are passed over.
        if (counts != std::string::npos) {
            // The column is counted in raw characters. A red line would have its counts at 50,
            // because the two characters of its colour escape take no room in the padding, so this
            // suits output in which everything agrees.
            EXPECT_EQ(counts, 48u) << line;
        }
        // The npos case has to be caught here: npos + 1 wraps to 0 and the loop would start over
        // at the first line without end.
        lineStart = lineEnd == std::string::npos ? out.size() : lineEnd + 1;
    }
}

// A generic processor with one deliberately wrong operation.
enum class Fault {
    AddConstantOffByHalf,
    AddArraysNaN,
    MulAddPastCount,
    MemcpyFlipsAByte,
    MemsetWrongByte,
    LDLTFirstInverse,
    JointQuatTranslation,
    JointQuatRotation,
    TransformRootJoint,
    FlippedNormal,
    ShadowCountShort,
    SixSpeakerStereoShort,
    ClampNaN,
    MinMaxNaN,
};

// Each override runs the generic operation and spoils its result or one of its arguments, but only
// when its own fault was chosen; otherwise it behaves like the generic one. The spoiled elements
// have fixed indexes, so the data a routine passes must reach that far, for example more than 100
// floats for AddConstantOffByHalf. Declaring a name here hides the base class's overloads of that
// name, which is why the using declarations are needed.
class vxFaultySIMD : public vxSIMD_Generic {
public:
    explicit vxFaultySIMD(Fault f) : fault(f) {}

    using vxSIMD_Generic::Add;
    using vxSIMD_Generic::Clamp;
    using vxSIMD_Generic::MinMax;
    using vxSIMD_Generic::MulAdd;

    void Add(float* dst, const float constant, const float* src, const int count) override {
        vxSIMD_Generic::Add(dst, constant, src, count);
        if (fault == Fault::AddConstantOffByHalf)
            dst[100] += 0.5f;
    }
    void Add(float* dst, const float* src0, const float* src1, const int count) override {
        vxSIMD_Generic::Add(dst, src0, src1, count);
        if (fault == Fault::AddArraysNaN)
            dst[7] = NaN;
    }
    void Clamp(float* dst, const float* src, const float min, const float max, const int count) override {
        vxSIMD_Generic::Clamp(dst, src, min, max, count);
        if (fault == Fault::ClampNaN)
            dst[3] = NaN;
    }
    // Only the minimum is spoiled; max keeps the generic result. The other MinMax overloads are
    // not overridden, so their lines stay "ok".
    void MinMax(float& min, float& max, const float* src, const int count) override {
        vxSIMD_Generic::MinMax(min, max, src, count);
        if (fault == Fault::MinMaxNaN)
            min = NaN;
    }
    // One element too many is read from src and written to dst, so both arrays need room for count
    // + 1 elements. With count 0 the operation should leave dst alone, and this changes dst[0].
    void MulAdd(float* dst, const float constant, const float* src, const int count) override {
        vxSIMD_Generic::MulAdd(dst, constant, src, fault == Fault::MulAddPastCount ? count + 1 : count);
    }
    void Memcpy(void* dst, const void* src, const int count) override {
        vxSIMD_Generic::Memcpy(dst, src, count);
        // Exclusive or with 1 changes the byte whatever its value, so the copy is certain to
        // differ from the source. The count has to be above 40.
        if (fault == Fault::MemcpyFlipsAByte)
            static_cast<byte*>(dst)[40] ^= 1;
    }
    void Memset(void* dst, const int val, const int count) override {
        // As a byte -1 is 0xff, so 0xfe differs from it in the lowest bit alone. Other fill values
        // go through unchanged.
        vxSIMD_Generic::Memset(dst, fault == Fault::MemsetWrongByte && val == -1 ? 0xfe : val, count);
    }
    // The factored matrix and the returned flag stay right; only the first inverse pivot is off by
    // one. It exists at every size from 1 x 1 up, so no size can hide the fault.
    bool MatX_LDLTFactor(vxMatX& mat, vxVecX& invDiag, const int n) override {
        const bool ok = vxSIMD_Generic::MatX_LDLTFactor(mat, invDiag, n);
        if (fault == Fault::LDLTFirstInverse)
            invDiag[0] += 1.0f;
        return ok;
    }
    void ConvertJointMatsToJointQuats(vxJointQuat* jointQuats, const vxJointMat* jointMats,
                                      const int numJoints) override {
        vxSIMD_Generic::ConvertJointMatsToJointQuats(jointQuats, jointMats, numJoints);
        // Joint 5 gets the wrong translation and joint 9 the wrong rotation. The expected messages
        // "broken t 5" and "broken q 9" name these indexes, so change them together.
        if (fault == Fault::JointQuatTranslation)
            jointQuats[5].t.y += 1.0f;
        if (fault == Fault::JointQuatRotation)
            jointQuats[9].q.w += 1.0f;
    }
    void TransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                         const int lastJoint) override {
        // The root is changed after the generic call, so no child joint is computed from the
        // altered matrix. The other way round the error would spread down the chain and the
        // routine would no longer report "ok".
        vxSIMD_Generic::TransformJoints(jointMats, parents, firstJoint, lastJoint);
        if (fault == Fault::TransformRootJoint)
            jointMats[0].ToFloatPtr()[3] += 1.0f;
    }
    void DeriveTangents(vxPlane* planes, vxDrawVert* verts, const int numVerts, const int* indexes,
                        const int numIndexes) override {
        vxSIMD_Generic::DeriveTangents(planes, verts, numVerts, indexes, numIndexes);
        // The normal is turned round after the tangents have been derived, so the normal is the
        // one part of the vertex that differs from the reference.
        if (fault == Fault::FlippedNormal)
            verts[3].normal = -verts[3].normal;
    }
    int CreateShadowCache(vxVec4* vertexCache, int* vertRemap, const vxVec3& lightOrigin, const vxDrawVert* verts,
                          const int numVerts) override {
        // The cache and the remap table are filled in correctly; only the returned count is two
        // too low. It is the comparison of the counts that has to notice.
        const int count = vxSIMD_Generic::CreateShadowCache(vertexCache, vertRemap, lightOrigin, verts, numVerts);
        return fault == Fault::ShadowCountShort ? count - 2 : count;
    }
    void MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples, const float lastV[6],
                                  const float currentV[6]) override {
        // The generic mixer is told of one sample fewer, so what the last sample should have added
        // to mixBuffer is missing.
        const int mixed = fault == Fault::SixSpeakerStereoShort ? numSamples - 1 : numSamples;
        vxSIMD_Generic::MixSoundSixSpeakerStereo(mixBuffer, samples, mixed, lastV, currentV);
    }

private:
    Fault fault;
};

// The self-test routines take no arguments: they find their two processors in static pointers of
// vxSIMD, and what they print is gathered in testCommon.printed. This fixture sets the pointers,
// runs routines and checks the text. It keeps two separate generic objects so that the reference
// and the processor under test are never the same object.
class SimdSelfTest : public testing::Test {
protected:
    vxSIMD_Generic reference;
    vxSIMD_Generic generic;

    void SetUp() override { testCommon.Reset(); }

    // Runs routines as the command does, between setting and clearing the two processors.
    std::string Run(std::initializer_list<void (*)()> routines, vxSIMDProcessor* underTest) {
        // Clearing the output first makes the returned text that of this run alone, which lets a
        // test call Run twice and compare the results.
        testCommon.Reset();
        vxSIMD::testReference = &reference;
        vxSIMD::testUnderTest = underTest;
        for (void (*routine)() : routines) {
            routine();
        }
        // The pointers must not outlive the run: underTest may be a local object of the caller, as
        // in ExpectCaught, and would be left dangling.
        vxSIMD::testReference = nullptr;
        vxSIMD::testUnderTest = nullptr;
        // The text is returned by value, so the next Reset does not change what the caller holds.
        return testCommon.printed;
    }

    // Generic against generic: every line of the processor under test says "ok".
    void ExpectAllAgree(std::initializer_list<void (*)()> routines, int underTestLines) {
        const std::string out = Run(routines, &generic);
        EXPECT_EQ(CountOf(out, "^1X"), 0) << out;
        // The number of lines is checked as well as the verdicts. A routine that skipped some of
        // its operations would print no red line and otherwise pass unnoticed.
        EXPECT_EQ(CountOf(out, "   simd->"), underTestLines);
        EXPECT_EQ(CountOf(out, " ok"), underTestLines);
        ExpectCountsInTheLabelColumn(out);
    }
};

// One routine of the self-test and the lines it prints for the processor under test.
struct SelfTestRoutine {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    void (*routine)();
    // Counts the lines that start with "   simd->", not the reference's lines. The values of the
    // whole table add up to the 569 that ExpectFullRun expects, so a routine that gains or loses a
    // line needs both numbers changed.
    int underTestLines;
};

// One test a routine, so that no test runs for long under the emulated build.
const SelfTestRoutine SELF_TEST_ROUTINES[] = {
    {"Add", vxSIMD::Test_Add, 2},
    {"Sub", vxSIMD::Test_Sub, 2},
    {"Mul", vxSIMD::Test_Mul, 2},
    {"Div", vxSIMD::Test_Div, 2},
    {"MulAdd", vxSIMD::Test_MulAdd, 50},
    {"MulSub", vxSIMD::Test_MulSub, 50},
    {"Dot", vxSIMD::Test_Dot, 57},
    {"Cmp", vxSIMD::Test_Cmp, 8},
    {"MinMax", vxSIMD::Test_MinMax, 5},
    {"Clamp", vxSIMD::Test_Clamp, 3},
    {"Memcpy", vxSIMD::Test_Memcpy, 1},
    {"Memset", vxSIMD::Test_Memset, 1},
    {"Negate16", vxSIMD::Test_Negate16, 1},
    {"MatXMultiplyVecX", vxSIMD::Test_MatX_MultiplyVecX, 18},
    {"MatXMultiplyAddVecX", vxSIMD::Test_MatX_MultiplyAddVecX, 18},
    {"MatXTransposeMulVecX", vxSIMD::Test_MatX_TransposeMulVecX, 12},
    {"MatXTransposeMulAddVecX", vxSIMD::Test_MatX_TransposeMulAddVecX, 12},
    {"MatXMultiplyMatX", vxSIMD::Test_MatX_MultiplyMatX, 21},
    {"MatXTransMultiplyMatX", vxSIMD::Test_MatX_TransMultiplyMatX, 11},
    {"MatXLowerTriangularSolve", vxSIMD::Test_MatX_LowerTriangularSolve, 99},
    {"MatXLowerTriangularSolveT", vxSIMD::Test_MatX_LowerTriangularSolveT, 99},
    {"MatXLDLTFactor", vxSIMD::Test_MatX_LDLTFactor, 63},
    {"BlendJoints", vxSIMD::Test_BlendJoints, 1},
    {"ConvertJointQuatsToJointMats", vxSIMD::Test_ConvertJointQuatsToJointMats, 1},
    {"ConvertJointMatsToJointQuats", vxSIMD::Test_ConvertJointMatsToJointQuats, 1},
    {"TransformJoints", vxSIMD::Test_TransformJoints, 1},
    {"UntransformJoints", vxSIMD::Test_UntransformJoints, 1},
    {"TransformVerts", vxSIMD::Test_TransformVerts, 1},
    {"TracePointCull", vxSIMD::Test_TracePointCull, 1},
    {"DecalPointCull", vxSIMD::Test_DecalPointCull, 1},
    {"OverlayPointCull", vxSIMD::Test_OverlayPointCull, 1},
    {"DeriveTriPlanes", vxSIMD::Test_DeriveTriPlanes, 1},
    {"DeriveTangents", vxSIMD::Test_DeriveTangents, 1},
    {"DeriveUnsmoothedTangents", vxSIMD::Test_DeriveUnsmoothedTangents, 1},
    {"NormalizeTangents", vxSIMD::Test_NormalizeTangents, 1},
    {"CreateShadowCache", vxSIMD::Test_CreateShadowCache, 2},
    {"UpSample", vxSIMD::Test_UpSample, 12},
    {"MixSound", vxSIMD::Test_MixSound, 5},
};

// SimdSelfTest is already a testing::Test, so the parameter comes in through WithParamInterface
// rather than TestWithParam, which would bring in a second Test base.
class SimdSelfTestRoutine : public SimdSelfTest, public testing::WithParamInterface<SelfTestRoutine> {};

TEST_P(SimdSelfTestRoutine, AgreesWithGeneric) { ExpectAllAgree({GetParam().routine}, GetParam().underTestLines); }

// The lambda names each test after its table row instead of its index, as in
// EachRoutine/SimdSelfTestRoutine.AgreesWithGeneric/Add.
INSTANTIATE_TEST_SUITE_P(EachRoutine, SimdSelfTestRoutine, testing::ValuesIn(SELF_TEST_ROUTINES),
                         [](const testing::TestParamInfo<SelfTestRoutine>& info) { return info.param.name; });

TEST_F(SimdSelfTest, RoutinesPrintTheSameOnEveryRun) {
    const std::string first = Run({vxSIMD::Test_MathFunctions, vxSIMD::Test_Dot}, &generic);
    // The clock counts are part of the text, so the two runs are equal only if the timings repeat
    // as well as the test data and the verdicts.
    EXPECT_EQ(Run({vxSIMD::Test_MathFunctions, vxSIMD::Test_Dot}, &generic), first);
    EXPECT_EQ(CountOf(first, "testvar = "), 1);
    // Finding the text at position 0 also shows that nothing is printed ahead of the first
    // separator. The label has 23 characters, so 25 blanks follow it.
    EXPECT_EQ(first.find("====================================\n" + Padded("            fabs( tst )") +
                         "c =    1, clcks =     0\n"),
              0u);
}

// A processor with one wrong operation, the routine that must catch it, lines the output must
// hold, a text that must not follow the first line of the processor under test, and the
// number of red verdicts.
struct FaultCase {
    Fault fault;
    void (*routine)();
    // Each text may stand anywhere in the output, and the order among them is not checked.
    std::vector<std::string> expected;
    // An empty string switches this check off.
    std::string absent;
    // The exact number, not a minimum: a fault that also turned a neighbouring line red would fail
    // the test. Zero is used for a change the routine is meant to ignore.
    int failures;
};

class SimdSelfTestFaults : public SimdSelfTest {
protected:
    // Runs one routine with a processor that has the given fault, against the generic reference.
    // The faulty object lives in this function, and Run has cleared the pointer to it before it
    // goes away.
    void ExpectCaught(const FaultCase& c) {
        vxFaultySIMD faulty(c.fault);
        const std::string out = Run({c.routine}, &faulty);
        for (const std::string& line : c.expected) {
            // The fault is shown in failures as its position in the enum, counted from 0, so 4
            // stands for MemsetWrongByte. A scoped enum does not convert to a number by itself.
            EXPECT_NE(out.find(line), std::string::npos) << static_cast<int>(c.fault) << "\n" << out;
        }
        if (!c.absent.empty()) {
            // The search starts at the first "simd->", so earlier text is not looked at. Without
            // any "simd->" nothing would be found and this check would pass; the expected lines,
            // which all contain it, fail in that case.
            EXPECT_EQ(out.find(c.absent, out.find("simd->")), std::string::npos) << static_cast<int>(c.fault);
        }
        EXPECT_EQ(CountOf(out, "^1X"), c.failures) << static_cast<int>(c.fault);
    }
};

// One wrong operation: its own line, and only its line, turns red.
TEST_F(SimdSelfTestFaults, AWrongArrayOrGeometryOperationIsCaughtWhereItIsWrong) {
    const FaultCase cases[] = {
        {Fault::AddConstantOffByHalf,
         vxSIMD::Test_Add,
         {"   simd->Add( float + float[] ) ^1X", "   simd->Add( float[] + float[] ) ok"},
         "",
         1},
        // A NaN difference is not within any tolerance.
        {Fault::AddArraysNaN,
         vxSIMD::Test_Add,
         {"   simd->Add( float + float[] ) ok", "   simd->Add( float[] + float[] ) ^1X"},
         "",
         1},
        // The whole destination is compared, so writing one element too many fails at length 0.
        {Fault::MulAddPastCount, vxSIMD::Test_MulAdd, {"   simd->MulAdd( float * float[ 0] ) ^1X"}, " ok", 50},
        {Fault::MemcpyFlipsAByte,
         vxSIMD::Test_Memcpy,
         {"====================================\n   simd->Memcpy() ^1X\n"},
         "Memcpy() ok",
         1},
        {Fault::MemsetWrongByte, vxSIMD::Test_Memset, {"   simd->Memset() ^1X\n"}, "Memset() ok", 1},
        {Fault::JointQuatTranslation,
         vxSIMD::Test_ConvertJointMatsToJointQuats,
         {"ConvertJointMatsToJointQuats: broken t 5\n   simd->ConvertJointMatsToJointQuats() ^1X"},
         "broken q",
         1},
        {Fault::JointQuatRotation,
         vxSIMD::Test_ConvertJointMatsToJointQuats,
         {"ConvertJointMatsToJointQuats: broken q 9\n   simd->ConvertJointMatsToJointQuats() ^1X"},
         "broken t",
         1},
        // The root of the chain is not transformed and not compared.
        {Fault::TransformRootJoint, vxSIMD::Test_TransformJoints, {"   simd->TransformJoints() ok"}, "^1X", 0},
        // The message's line feed comes after the index; the verdict line follows its end.
        {Fault::FlippedNormal,
         vxSIMD::Test_DeriveTangents,
         {"DeriveTangents: broken at normal 3\n -- expecting -", "   simd->DeriveTangents() ^1X"},
         "tangent0",
         1},
        {Fault::ShadowCountShort,
         vxSIMD::Test_CreateShadowCache,
         {"   simd->CreateShadowCache() ^1X", "   simd->CreateVertexProgramShadowCache() ok"},
         "",
         1},
    };
    // The checks in ExpectCaught are not fatal, so one bad case does not keep the later ones from
    // running.
    for (const FaultCase& c : cases) {
        ExpectCaught(c);
    }
}

// An exact check fails on a NaN even when the reference gives the same NaN.
TEST_F(SimdSelfTestFaults, ExactChecksFailOnNaNFromBothProcessors) {
    // Each routine must print one line that fails and one that passes. The passing line shows that
    // the NaN spoils the operation it was put into and not the whole routine.
    struct Case {
        Fault fault;
        void (*routine)();
        const char* failed;
        const char* passed;
    };
    const Case cases[] = {
        {Fault::ClampNaN, vxSIMD::Test_Clamp, "   simd->Clamp( float[] ) ^1X", "   simd->ClampMin( float[] ) ok"},
        {Fault::MinMaxNaN, vxSIMD::Test_MinMax, "   simd->MinMax( float[] ) ^1X", "   simd->MinMax( vxVec2[] ) ok"},
    };
    for (const Case& c : cases) {
        // Both processors get the same fault, so their results hold a NaN at the same place. A
        // check by tolerance takes two NaNs as agreeing; only an exact one turns the line red. Run
        // cannot be used here because it always installs the generic reference.
        vxFaultySIMD faultyReference(c.fault);
        vxFaultySIMD faulty(c.fault);
        testCommon.Reset();
        vxSIMD::testReference = &faultyReference;
        vxSIMD::testUnderTest = &faulty;
        c.routine();
        // Both objects end with this pass of the loop, so the pointers are cleared before they go.
        vxSIMD::testReference = nullptr;
        vxSIMD::testUnderTest = nullptr;
        // A reference to the live buffer, not a copy; it has to be checked before the next pass
        // resets it.
        const std::string& out = testCommon.printed;
        EXPECT_NE(out.find(c.failed), std::string::npos) << out;
        EXPECT_NE(out.find(c.passed), std::string::npos) << out;
        EXPECT_EQ(CountOf(out, "^1X"), 1) << out;
    }
}

TEST_F(SimdSelfTestFaults, AWrongFactorisationIsCaughtAtEverySize) {
    // The routine prints one line for each size up to 63 x 63. All 63 must be red, and no " ok"
    // may follow the first of them.
    ExpectCaught(
        {Fault::LDLTFirstInverse, vxSIMD::Test_MatX_LDLTFactor, {"   simd->MatX_LDLTFactor 1x1 ^1X"}, " ok", 63});
}

TEST_F(SimdSelfTestFaults, AMixerThatStopsShortIsCaught) {
    // The mixers before and after the faulty one must still pass, so a short mix in one of them
    // does not carry over into the next comparison.
    ExpectCaught({Fault::SixSpeakerStereoShort,
                  vxSIMD::Test_MixSound,
                  {"   simd->MixSoundSixSpeakerMono() ok", "   simd->MixSoundSixSpeakerStereo() ^1X",
                   "   simd->MixedSoundToSamples() ok"},
                  "",
                  1});
}

TEST(SimdSelfTestCompare, ToleranceAndNaNRules) {
    struct Case {
        float a, b, tolerance;
        // agree is the answer expected from Agree, which accepts a difference equal to the
        // tolerance; agreeBelow is that of AgreeBelow, which wants it smaller.
        bool agree, agreeBelow;
    };
    // The rows with tolerance 0 show that equality counts on its own, apart from the difference. 0
    // < 0 is false, yet AgreeBelow accepts -0 and 0, and two equal infinities pass although their
    // difference is NaN.
    const Case cases[] = {
        {0.0f, 1e-4f, 1e-4f, true, false},  // at the tolerance: only the strict form fails
        {0.0f, 5e-5f, 1e-4f, true, true},  {1.0f, 1.5f, 0.25f, false, false},
        {NaN, 1.0f, 10.0f, false, false},  // a NaN difference never passes
        {1.0f, NaN, 10.0f, false, false},  {NaN, NaN, 0.0f, true, true},
        {INF, INF, 0.0f, true, true},      {INF, -INF, 10.0f, false, false},
        {-0.0f, 0.0f, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vxSIMD::Agree(c.a, c.b, c.tolerance), c.agree) << c.a << " " << c.b;
        EXPECT_EQ(vxSIMD::AgreeBelow(c.a, c.b, c.tolerance), c.agreeBelow) << c.a << " " << c.b;
    }
    // Exact checks: only equal values pass, and a NaN equals nothing.
    EXPECT_FALSE(vxSIMD::Same(NaN, NaN));
    EXPECT_FALSE(vxSIMD::Same(NaN, 0.0f));
    // The two zeros have different bits but compare equal, so Same goes by value and could not be
    // replaced by a comparison of memory.
    EXPECT_TRUE(vxSIMD::Same(-0.0f, 0.0f));
    const float nans[2] = {1, NaN};
    // The same array compared with itself gives opposite answers: the exact form refuses the NaN
    // pair, while the form with a tolerance accepts it even at 0.
    EXPECT_FALSE(vxSIMD::SameArrays(nans, nans, 2));
    EXPECT_TRUE(vxSIMD::AgreeArrays(nans, nans, 2, 0.0f));
    // The nearest float above 1 already counts as different, so the exact form has no hidden
    // tolerance.
    EXPECT_FALSE(vxSIMD::Same(1.0f, std::nextafter(1.0f, 2.0f)));

    const float a[3] = {1, 2, 3};
    const float b[3] = {1, 2, NaN};
    // 3 against NaN fails however wide the tolerance is. With a count of 2 the NaN lies outside
    // the compared part, and the equal elements pass at tolerance 0.
    EXPECT_FALSE(vxSIMD::AgreeArrays(a, b, 3, 100.0f));
    EXPECT_TRUE(vxSIMD::AgreeArrays(a, b, 2, 0.0f));
}

TEST(SimdSelfTestTimingLine, PadsToTheLabelColumnAndShowsTheSavedShare) {
    struct Case {
        std::string label;
        // The base count of 1 is taken off both measurements before use. With best 6 and
        // comparison 11 that leaves 5 and 10, so (10 - 5) / 10 gives 50%. With 11 and 6 it leaves
        // 10 and 5, and (5 - 10) / 5 gives -100%. A comparison of 0 prints no share, and neither
        // does a best count equal to the base.
        int dataCount, best, comparison;
        std::string expected;
    };
    // The first label has 31 characters, which leaves 17 blanks up to column 48. A label of 48
    // characters or more gets no blank at all and its counts follow directly.
    const std::string pad17(17, ' ');
    const std::string long48(48, 'a');
    const Case cases[] = {
        {"generic->Add( float + float[] )", 1024, 1, 0,
         "generic->Add( float + float[] )" + pad17 + "c = 1024, clcks =     0\n"},
        {long48, 1, 1, 0, long48 + "c =    1, clcks =     0\n"},
        {long48 + "b", 1, 1, 0, long48 + "bc =    1, clcks =     0\n"},
        // The colour escape takes no room: "^1X" counts as one character.
        {"   simd->Op() ^1X", 1, 1, 0, "   simd->Op() ^1X" + std::string(33, ' ') + "c =    1, clcks =     0\n"},
        {"x", 1, 6, 11, "x" + std::string(47, ' ') + "c =    1, clcks =     5, 50%\n"},
        {"x", 1, 11, 6, "x" + std::string(47, ' ') + "c =    1, clcks =    10, -100%\n"},
        {"x", 7, 6, 0, "x" + std::string(47, ' ') + "c =    7, clcks =     5\n"},
        {"x", 7, 1, 11, "x" + std::string(47, ' ') + "c =    7, clcks =     0\n"},
        // A comparison count equal to the base count divides by zero: the share saturates.
        {"x", 1, 6, 1, "x" + std::string(47, ' ') + "c =    1, clcks =     5, -2147483648%\n"},
    };
    // All clock figures in the table assume a base count of 1. With another value each case would
    // fail for a reason that has nothing to do with the layout, so the test stops here instead.
    ASSERT_EQ(vxSIMD::testBaseCount, 1);
    for (const Case& c : cases) {
        testCommon.Reset();
        vxSIMD::PrintTimingLine(c.label.c_str(), c.dataCount, c.best, c.comparison);
        EXPECT_EQ(testCommon.printed, c.expected);
    }
}

// Builds on the restart fixture because the command looks at the current processor and at the
// processor bits of the system layer. Every test therefore begins with the generic processor
// current and none chosen.
class SimdTestCommand : public SimdRestartTest {
protected:
    void Command(const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false, false);
        // The reset comes right before the command, so anything printed while the processor was
        // being set up is dropped and the checks can ask for text at position 0.
        testCommon.Reset();
        vxSIMD::TestCommand(args);
    }
    void ExpectFullRun() {
        const std::string& out = testCommon.printed;
        EXPECT_EQ(out.find("using generic code for SIMD processing\n===================================="), 0u);
        EXPECT_EQ(CountOf(out, "^1X"), 0);
        // The sum of underTestLines over SELF_TEST_ROUTINES, so the command has to run every
        // routine of that table.
        EXPECT_EQ(CountOf(out, "   simd->"), 569);
        // Counts all timing lines, whichever processor they belong to. The number is 28 more than
        // twice 569, so it is not simply one reference line for each line under test.
        EXPECT_EQ(CountOf(out, "c = "), 1166);
        EXPECT_EQ(CountOf(out, "====================================\n"), 19);
        // The command's own separators: after the solvers and after the geometry routines.
        EXPECT_NE(out.find(Padded("   simd->MatX_LDLTFactor 63x63 ok") +
                           "c =    1, clcks =     0\n====================================\ngeneric->BlendJoints()"),
                  std::string::npos);
        EXPECT_NE(out.find(Padded("   simd->CreateVertexProgramShadowCache() ok") +
                           "c = 1024, clcks =     0\n====================================\ngeneric->UpSamplePCM"),
                  std::string::npos);
        // The command has to clear both pointers itself; one left set could point to a processor
        // object that has since been deleted.
        EXPECT_EQ(vxSIMD::testReference, nullptr);
        EXPECT_EQ(vxSIMD::testUnderTest, nullptr);
    }
};

TEST_F(SimdTestCommand, ArgumentsThatNameNoUsableProcessorPrintOneLine) {
    struct Case {
        const char* command;
        int bits;
        const char* expected;
    };
    // The argument has to match a whole name: "AltiVecX" is refused with the same bits that let
    // "Alti Vec" run in the last test. Upper and lower case are alike, and blanks are dropped, so
    // "sse 2" means SSE2. The message for a missing processor lists its full set of names, not
    // just the part that is lacking.
    const Case cases[] = {
        {"testSIMD AltiVecX", 0x212, "invalid argument, use: MMX, 3DNow, SSE, SSE2, SSE3, AltiVec\n"},
        {"testSIMD generic", 0x2, "invalid argument, use: MMX, 3DNow, SSE, SSE2, SSE3, AltiVec\n"},
        {"testSIMD mmx", 0x2, "CPU does not support MMX\n"},
        {"testSIMD 3dnow", 0x12, "CPU does not support MMX & 3DNow\n"},
        {"testSIMD SSE", 0x12, "CPU does not support MMX & SSE\n"},
        {"testSIMD sse 2", 0x52, "CPU does not support MMX & SSE & SSE2\n"},
        {"testSIMD SSE3", 0xd2, "CPU does not support MMX & SSE & SSE2 & SSE3\n"},
        {"testSIMD Alti Vec", 0xd2, "CPU does not support AltiVec\n"},
    };
    for (const Case& c : cases) {
        // The bits are set anew for each case without a restart, so the command has to read them
        // when it runs.
        recordingSys.processorId = c.bits;
        Command(c.command);
        // The whole output is compared, so a refused argument must not start any routine.
        EXPECT_EQ(testCommon.printed, c.expected) << c.command;
    }
}

// Only ever forced to the generic processor: nothing was chosen, so the generic processor is
// compared with itself.
TEST_F(SimdTestCommand, WithNothingChosenComparesGenericWithItself) {
    vxSIMD::InitProcessor("vorn", true);
    Command("testSIMD");
    ExpectFullRun();
}

// The joined, blank-free argument selects the row; the object made for it is deleted again.
TEST_F(SimdTestCommand, ANamedProcessorIsMadeForTheRun) {
    recordingSys.processorId = 0x212;
    // Remembered so that the check at the end can tell that the command used its own object for
    // the run and left the current processor in place.
    vxSIMDProcessor* const before = simdProcessor;
    Command("testSIMD Alti Vec");
    // The same output is expected as with no argument, including the opening line about generic
    // code.
    ExpectFullRun();
    EXPECT_EQ(simdProcessor, before);
}

}  // namespace
