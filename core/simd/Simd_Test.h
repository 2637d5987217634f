// The SIMD self-test behind "testSIMD": what its routines share (the two processors, the timing
// loop, the timing line, the test random generator, the comparisons) and the routines, which
// print their findings through the common object.
#ifndef VX_CORE_SIMD_SIMD_TEST_H
#define VX_CORE_SIMD_SIMD_TEST_H

#include <cstdint>

#include "core/simd/Simd.h"

namespace vxSIMD {

// The stamps below read no clock, so the runs of a timing change nothing but its cost: the slow
// trees (sanitizers, an emulator) run each timed operation fewer times.
#ifndef VX_SIMD_TEST_RUNS
#define VX_SIMD_TEST_RUNS 2048
#endif
const int TEST_RUNS = VX_SIMD_TEST_RUNS;
const int TEST_COUNT = 1024;
const uint32_t TEST_SEED = 1013904223u;
const int TEST_LABEL_COLUMN = 48;
extern const char* const TEST_SEPARATOR;

// The stamps around one run. They are constants: no clock is read, so every best count is 1.
const int TEST_START_STAMP = 0;
const int TEST_STOP_STAMP = 1;

// The processor whose results count as right, and the one compared with it. Both are set only
// while the self-test runs; the routines read them.
extern vxSIMDProcessor* testReference;
extern vxSIMDProcessor* testUnderTest;
// The count an empty measurement yields.
extern int testBaseCount;

// Runs the operation TEST_RUNS times and returns the smallest stop - start.
template <typename Run>
int TimedRuns(Run run) {
    int best = INT32_MAX;
    for (int i = 0; i < TEST_RUNS; i++) {
        const int start = TEST_START_STAMP;
        run();
        const int stop = TEST_STOP_STAMP;
        if (stop - start < best) {
            best = stop - start;
        }
    }
    return best;
}

// The test data generator; every routine owns one and seeds it itself.
class vxSIMDTestRandom {
public:
    explicit vxSIMDTestRandom(uint32_t seed) : state(seed) {}

    int Draw() {
        state = state * 69069u + 1u;
        return static_cast<int>(state & 0x7fff);
    }
    float Unit() { return static_cast<float>(Draw()) / 32768.0f; }  // [0, 1)
    float Signed() { return 2.0f * (Unit() - 0.5f); }               // [-1, 1)
    float TestFloat() { return (Unit() - 0.5f) * 20.0f; }           // [-10, 10)
    float Angle() { return (Unit() - 0.5f) * 360.0f; }              // degrees
    float Small() { return (Unit() - 0.5f) * 4.0f; }                // [-2, 2)
    int Bounded(int n) { return Draw() % n; }

private:
    uint32_t state;
};

// Label, blanks up to the label column (colour escapes take no room), then the counts; with a
// comparison count the share of the reference's time saved, in per cent.
void PrintTimingLine(const char* label, int dataCount, int bestCount, int comparisonCount);
// "generic->" + operation.
void PrintReferenceLine(const char* operation, int dataCount, int bestCount);
// "   simd->" + operation + the verdict "ok" or "^1X".
void PrintUnderTestLine(const char* operation, int dataCount, int bestCount, int referenceBest, bool agree);

// Two results agree when equal, when both are NaN, or when they differ by at most the
// tolerance; a NaN difference never passes.
bool Agree(float a, float b, float tolerance);
// The same with a difference strictly below the tolerance.
bool AgreeBelow(float a, float b, float tolerance);
// Equal values: a NaN is equal to nothing, so an exact check fails on it.
bool Same(float a, float b);
bool AgreeArrays(const float* a, const float* b, int count, float tolerance);
bool SameArrays(const float* a, const float* b, int count);

// The self-test of one processor against the reference: banner, the 41 steps, with screen
// refresh on every line. Both pointers are cleared afterwards, also when an error unwinds.
void TestProcessor(vxSIMDProcessor* reference, vxSIMDProcessor* underTest);

void Test_MathFunctions();

void Test_Add();
void Test_Sub();
void Test_Mul();
void Test_Div();
void Test_MulAdd();
void Test_MulSub();
void Test_Dot();
void Test_Cmp();
void Test_MinMax();
void Test_Clamp();
void Test_Memcpy();
void Test_Memset();
void Test_Negate16();

void Test_MatX_MultiplyVecX();
void Test_MatX_MultiplyAddVecX();
void Test_MatX_TransposeMulVecX();
void Test_MatX_TransposeMulAddVecX();
void Test_MatX_MultiplyMatX();
void Test_MatX_TransMultiplyMatX();
void Test_MatX_LowerTriangularSolve();
void Test_MatX_LowerTriangularSolveT();
void Test_MatX_LDLTFactor();

void Test_BlendJoints();
void Test_ConvertJointQuatsToJointMats();
void Test_ConvertJointMatsToJointQuats();
void Test_TransformJoints();
void Test_UntransformJoints();
void Test_TransformVerts();

void Test_TracePointCull();
void Test_DecalPointCull();
void Test_OverlayPointCull();
void Test_DeriveTriPlanes();
void Test_DeriveTangents();
void Test_DeriveUnsmoothedTangents();
void Test_NormalizeTangents();
void Test_CreateShadowCache();

void Test_UpSample();
void Test_MixSound();

}  // namespace vxSIMD

#endif
