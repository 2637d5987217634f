// The frame of the SIMD self-test: its module state, the timing line, the comparisons and the
// order in which "testSIMD" runs the routines.
#include "core/simd/Simd_Test.h"

#include <cmath>

#include "core/lib/LibServices.h"
#include "core/lib/Str.h"

const char* const vxSIMD::TEST_SEPARATOR = "====================================\n";

vxSIMDProcessor* vxSIMD::testReference = nullptr;
vxSIMDProcessor* vxSIMD::testUnderTest = nullptr;
int vxSIMD::testBaseCount = 1;

// Truncates toward zero; a quotient that is not a number or does not fit saturates.
static int TruncatePercent(double p) {
    // Tested first because a NaN fails both range checks below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(p)) {
        return 0;
    }
    // Both limits are exact as doubles, so what passes the two checks fits an int after
    // truncation.
    if (p >= 2147483647.0) {
        return INT32_MAX;
    }
    if (p <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int>(p);
}

// The percentage needs a comparison count and a clock count other than 0. With a base of 1, a
// comparison count of 101 and a best count of 51, the line shows 50 clocks and 50 * 100 / 100 =
// 50%.
void vxSIMD::PrintTimingLine(const char* label, int dataCount, int bestCount, int comparisonCount) {
    vxLib::Printf("%s", label);
    // A label at or past the column gets no blanks, and the counts follow it directly.
    for (int width = vxStr::LengthWithoutColors(label); width < TEST_LABEL_COLUMN; width++) {
        vxLib::Printf(" ");
    }
    const int clocks = bestCount - testBaseCount;
    if (comparisonCount != 0 && clocks != 0) {
        // The divisor is 0 when the comparison count equals the base. The 100.0 makes this a
        // double division, which then yields an infinity that TruncatePercent saturates.
        const double saved = static_cast<float>(comparisonCount - bestCount) * 100.0 /
                             static_cast<float>(comparisonCount - testBaseCount);
        vxLib::Printf("c = %4d, clcks = %5d, %d%%\n", dataCount, clocks, TruncatePercent(saved));
    } else {
        vxLib::Printf("c = %4d, clcks = %5d\n", dataCount, clocks);
    }
}

void vxSIMD::PrintReferenceLine(const char* operation, int dataCount, int bestCount) {
    // The 0 is the comparison count and keeps the percentage off the reference's own line.
    PrintTimingLine(FormatTempString("generic->%s", operation), dataCount, bestCount, 0);
}

void vxSIMD::PrintUnderTestLine(const char* operation, int dataCount, int bestCount, int referenceBest, bool agree) {
    PrintTimingLine(FormatTempString("   simd->%s %s", operation, agree ? "ok" : "^1X"), dataCount, bestCount,
                    referenceBest);
}

// The equality test also settles equal infinities, whose difference is NaN and would fail a
// tolerance check.
static bool EqualOrBothNaN(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool vxSIMD::Agree(float a, float b, float tolerance) {
    if (EqualOrBothNaN(a, b)) {
        return true;
    }
    // The tolerance is absolute, so it gets stricter in relative terms as the values grow.
    return std::fabs(a - b) <= tolerance;
}

bool vxSIMD::AgreeBelow(float a, float b, float tolerance) {
    if (EqualOrBothNaN(a, b)) {
        return true;
    }
    return std::fabs(a - b) < tolerance;
}

// Compares values, not bits: +0 and -0 pass as the same.
bool vxSIMD::Same(float a, float b) { return a == b; }

// Stops at the first mismatch; a count of 0 agrees.
bool vxSIMD::AgreeArrays(const float* a, const float* b, int count, float tolerance) {
    for (int i = 0; i < count; i++) {
        if (!Agree(a[i], b[i], tolerance)) {
            return false;
        }
    }
    return true;
}

bool vxSIMD::SameArrays(const float* a, const float* b, int count) {
    for (int i = 0; i < count; i++) {
        if (!Same(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// Holds the two processors for the routines and the screen refresh for the length of a run;
// an error that unwinds through the self-test leaves neither behind.
class vxSIMDTestRun {
public:
    vxSIMDTestRun(vxSIMDProcessor* reference, vxSIMDProcessor* underTest) {
        vxSIMD::testReference = reference;
        vxSIMD::testUnderTest = underTest;
        vxLib::common->SetRefreshOnPrint(true);
    }
    ~vxSIMDTestRun() {
        vxLib::common->SetRefreshOnPrint(false);
        vxSIMD::testReference = nullptr;
        vxSIMD::testUnderTest = nullptr;
    }
    // A copy's destructor would clear the shared pointers while the run is still going.
    vxSIMDTestRun(const vxSIMDTestRun&) = delete;
    vxSIMDTestRun& operator=(const vxSIMDTestRun&) = delete;
};

}  // namespace

void vxSIMD::TestProcessor(vxSIMDProcessor* reference, vxSIMDProcessor* underTest) {
    // Has to be a named local ahead of the routines: they use the shared pointers without a null
    // check, and a temporary would clear them again at the end of this statement.
    vxSIMDTestRun run(reference, underTest);
    vxLib::Printf("using %s for SIMD processing\n", underTest->GetName());
    // Set before the first routine, because PrintTimingLine subtracts it from each count it
    // prints.
    testBaseCount = 1;

    Test_MathFunctions();

    Test_Add();
    Test_Sub();
    Test_Mul();
    Test_Div();
    Test_MulAdd();
    Test_MulSub();
    Test_Dot();
    Test_Cmp();
    Test_MinMax();
    Test_Clamp();
    Test_Memcpy();
    Test_Memset();
    Test_Negate16();

    Test_MatX_MultiplyVecX();
    Test_MatX_MultiplyAddVecX();
    Test_MatX_TransposeMulVecX();
    Test_MatX_TransposeMulAddVecX();
    Test_MatX_MultiplyMatX();
    Test_MatX_TransMultiplyMatX();
    Test_MatX_LowerTriangularSolve();
    Test_MatX_LowerTriangularSolveT();
    Test_MatX_LDLTFactor();

    vxLib::Printf("%s", TEST_SEPARATOR);

    Test_BlendJoints();
    Test_ConvertJointQuatsToJointMats();
    Test_ConvertJointMatsToJointQuats();
    Test_TransformJoints();
    Test_UntransformJoints();
    Test_TransformVerts();
    Test_TracePointCull();
    Test_DecalPointCull();
    Test_OverlayPointCull();
    Test_DeriveTriPlanes();
    Test_DeriveTangents();
    Test_DeriveUnsmoothedTangents();
    Test_NormalizeTangents();
    Test_CreateShadowCache();

    vxLib::Printf("%s", TEST_SEPARATOR);

    Test_UpSample();
    Test_MixSound();
}
