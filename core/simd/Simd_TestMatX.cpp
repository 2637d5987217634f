// The self-test of the variable-size matrix operations: matrix-vector and matrix-matrix
// products over small shapes, the triangular solves and the LDLT factorisation. The vectors
// and matrices are zeroed and copied through simdProcessor, never through the two processors
// being compared.
#include "core/lib/Lib.h"
#include "core/lib/Str.h"
#include "core/math/MatX.h"
#include "core/math/VecX.h"
#include "core/simd/Simd_Test.h"

using namespace vxSIMD;

namespace {

typedef void (vxSIMDProcessor::*MatVecOp)(vxVecX&, const vxMatX&, const vxVecX&);
typedef void (vxSIMDProcessor::*MatMatOp)(vxMatX&, const vxMatX&, const vxMatX&);

const float MATRIX_LOWER = -10.0f;
const float MATRIX_UPPER = 10.0f;

void Print(const char* text) { vxLib::Printf("%s", text); }

bool AgreeVecX(const vxVecX& a, const vxVecX& b, int count, float tolerance) {
    return AgreeArrays(a.ToFloatPtr(), b.ToFloatPtr(), count, tolerance);
}

// The vectors of the matrix-vector routines: src holds 1 to 6.
struct MatVecData {
    vxVecX src{6};
    vxVecX dst{6};
    vxVecX tst{6};
    vxMatX mat;

    MatVecData() {
        for (int i = 0; i < 6; i++) {
            src[i] = static_cast<float>(i + 1);
        }
    }
};

// One shape: dst is zeroed before every run, all six elements of dst are compared.
void TestMatVecShape(MatVecData& d, MatVecOp op, int rows, int columns, const char* text) {
    d.mat.SetSize(rows, columns);
    d.mat.Random(static_cast<int>(TEST_SEED), MATRIX_LOWER, MATRIX_UPPER);
    const int refBest = TimedRuns([&] {
        d.dst.Zero();
        (testReference->*op)(d.dst, d.mat, d.src);
    });
    d.tst = d.dst;
    PrintReferenceLine(text, 1, refBest);
    const int best = TimedRuns([&] {
        d.dst.Zero();
        (testUnderTest->*op)(d.dst, d.mat, d.src);
    });
    PrintUnderTestLine(text, 1, best, refBest, AgreeVecX(d.dst, d.tst, d.dst.GetSize(), 1e-5f));
}

// dst = mat * src or dst += mat * src over the shapes N x N, N x 6 and 6 x N.
void TestMultiplyVec(MatVecOp op, const char* name) {
    MatVecData d;
    Print("================= NxN * Nx1 ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatVecShape(d, op, n, n, FormatTempString("%s %dx%d*%dx1", name, n, n, n));
    }
    Print("================= Nx6 * 6x1 ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatVecShape(d, op, n, 6, FormatTempString("%s %dx6*6x1", name, n));
    }
    Print("================= 6xN * Nx1 ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatVecShape(d, op, 6, n, FormatTempString("%s 6x%d*%dx1", name, n, n));
    }
}

// dst = mat^T * src or dst += mat^T * src over the shapes N x 6 and 6 x N.
void TestTransposeMulVec(MatVecOp op, const char* name) {
    MatVecData d;
    Print("================= Nx6 * Nx1 ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatVecShape(d, op, n, 6, FormatTempString("%s %dx6*%dx1", name, n, n));
    }
    Print("================= 6xN * 6x1 ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatVecShape(d, op, 6, n, FormatTempString("%s 6x%d*6x1", name, n));
    }
}

struct MatMatData {
    vxMatX m1;
    vxMatX m2;
    vxMatX dst;
    vxMatX tst;
};

// One shape: dst keeps its contents between runs, rows x columns elements are compared.
void TestMatMatShape(MatMatData& d, MatMatOp op, int r1, int c1, int r2, int c2, int rd, int cd, const char* text) {
    d.m1.SetSize(r1, c1);
    d.m1.Random(static_cast<int>(TEST_SEED), MATRIX_LOWER, MATRIX_UPPER);
    d.m2.SetSize(r2, c2);
    d.m2.Random(static_cast<int>(TEST_SEED), MATRIX_LOWER, MATRIX_UPPER);
    d.dst.SetSize(rd, cd);
    const int refBest = TimedRuns([&] { (testReference->*op)(d.dst, d.m1, d.m2); });
    d.tst = d.dst;
    PrintReferenceLine(text, 1, refBest);
    const int best = TimedRuns([&] { (testUnderTest->*op)(d.dst, d.m1, d.m2); });
    PrintUnderTestLine(text, 1, best, refBest, AgreeArrays(d.dst.ToFloatPtr(), d.tst.ToFloatPtr(), rd * cd, 1e-4f));
}

const char* MULTIPLY_MATX = "MatX_MultiplyMatX";
const char* TRANS_MULTIPLY_MATX = "MatX_TransMultiplyMatX";

// The matrices of the solver routines come from the math library's fill with seed 0 in [-1, 1].
const int SOLVER_SEED = 0;
const float SOLVER_LOWER = -1.0f;
const float SOLVER_UPPER = 1.0f;

typedef void (*SolveRun)(vxSIMDProcessor*, const vxMatX&, vxVecX&, const vxVecX&, int);

// Sizes 1 to 99 of a 100 x 100 unit lower triangle; x is zeroed before each timing loop only.
void TestTriangularSolve(SolveRun solve, const char* name) {
    vxMatX L;
    vxVecX x;
    vxVecX b;
    vxVecX tst;
    L.Random(100, 100, SOLVER_SEED, SOLVER_LOWER, SOLVER_UPPER);
    x.SetSize(100);
    b.Random(100, SOLVER_SEED, SOLVER_LOWER, SOLVER_UPPER);
    Print(TEST_SEPARATOR);
    for (int n = 1; n < 100; n++) {
        const char* text = FormatTempString("%s %dx%d", name, n, n);
        x.Zero(n);
        const int refBest = TimedRuns([&] { solve(testReference, L, x, b, n); });
        tst = x;
        x.Zero(n);
        PrintReferenceLine(text, 1, refBest);
        const int best = TimedRuns([&] { solve(testUnderTest, L, x, b, n); });
        PrintUnderTestLine(text, 1, best, refBest, AgreeVecX(x, tst, n, 1.0f));
    }
}

}  // namespace

void vxSIMD::Test_MatX_MultiplyVecX() { TestMultiplyVec(&vxSIMDProcessor::MatX_MultiplyVecX, "MatX_MultiplyVecX"); }

void vxSIMD::Test_MatX_MultiplyAddVecX() {
    TestMultiplyVec(&vxSIMDProcessor::MatX_MultiplyAddVecX, "MatX_MultiplyAddVecX");
}

void vxSIMD::Test_MatX_TransposeMulVecX() {
    TestTransposeMulVec(&vxSIMDProcessor::MatX_TransposeMulVecX, "MatX_TransposeMulVecX");
}

void vxSIMD::Test_MatX_TransposeMulAddVecX() {
    TestTransposeMulVec(&vxSIMDProcessor::MatX_TransposeMulAddVecX, "MatX_TransposeMulAddVecX");
}

void vxSIMD::Test_MatX_MultiplyMatX() {
    MatMatData d;
    const MatMatOp op = &vxSIMDProcessor::MatX_MultiplyMatX;
    Print("================= NxN * Nx6 ===================\n");
    for (int n = 1; n <= 5; n++) {
        TestMatMatShape(d, op, n, n, n, 6, n, 6, FormatTempString("%s %dx%d*%dx6", MULTIPLY_MATX, n, n, n));
    }
    Print("================= 6xN * Nx6 ===================\n");
    for (int n = 1; n <= 5; n++) {
        TestMatMatShape(d, op, 6, n, n, 6, 6, 6, FormatTempString("%s 6x%d*%dx6", MULTIPLY_MATX, n, n));
    }
    Print("================= Nx6 * 6xN ===================\n");
    for (int n = 1; n <= 5; n++) {
        TestMatMatShape(d, op, n, 6, 6, n, n, n, FormatTempString("%s %dx6*6x%d", MULTIPLY_MATX, n, n));
    }
    Print("================= 6x6 * 6xN ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatMatShape(d, op, 6, 6, 6, n, 6, n, FormatTempString("%s 6x6*6x%d", MULTIPLY_MATX, n));
    }
}

void vxSIMD::Test_MatX_TransMultiplyMatX() {
    MatMatData d;
    const MatMatOp op = &vxSIMDProcessor::MatX_TransMultiplyMatX;
    Print("================= Nx6 * NxN ===================\n");
    for (int n = 1; n <= 5; n++) {
        TestMatMatShape(d, op, n, 6, n, n, 6, n, FormatTempString("%s %dx6*%dx%d", TRANS_MULTIPLY_MATX, n, n, n));
    }
    Print("================= 6xN * 6x6 ===================\n");
    for (int n = 1; n <= 6; n++) {
        TestMatMatShape(d, op, 6, n, 6, 6, n, 6, FormatTempString("%s 6x%d*6x6", TRANS_MULTIPLY_MATX, n));
    }
}

void vxSIMD::Test_MatX_LowerTriangularSolve() {
    TestTriangularSolve([](vxSIMDProcessor* simd, const vxMatX& L, vxVecX& x, const vxVecX& b,
                           int n) { simd->MatX_LowerTriangularSolve(L, x.ToFloatPtr(), b.ToFloatPtr(), n, 0); },
                        "MatX_LowerTriangularSolve");
}

void vxSIMD::Test_MatX_LowerTriangularSolveT() {
    TestTriangularSolve([](vxSIMDProcessor* simd, const vxMatX& L, vxVecX& x, const vxVecX& b,
                           int n) { simd->MatX_LowerTriangularSolveT(L, x.ToFloatPtr(), b.ToFloatPtr(), n); },
                        "MatX_LowerTriangularSolveT");
}

// Each run factors a fresh copy of the 64 x 64 matrix M^T M over its leading n x n block.
void vxSIMD::Test_MatX_LDLTFactor() {
    vxMatX M;
    vxMatX A;
    vxMatX L1;
    vxMatX L2;
    vxVecX d1;
    vxVecX d2;
    M.Random(64, 64, SOLVER_SEED, SOLVER_LOWER, SOLVER_UPPER);
    A.SetSize(64, 64);
    simdProcessor->MatX_TransMultiplyMatX(A, M, M);
    Print(TEST_SEPARATOR);
    for (int n = 1; n < 64; n++) {
        const char* text = FormatTempString("MatX_LDLTFactor %dx%d", n, n);
        const int refBest = TimedRuns([&] {
            L1 = A;
            d1.Zero(64);
            testReference->MatX_LDLTFactor(L1, d1, n);
        });
        PrintReferenceLine(text, 1, refBest);
        const int best = TimedRuns([&] {
            L2 = A;
            d2.Zero(64);
            testUnderTest->MatX_LDLTFactor(L2, d2, n);
        });
        const bool agree = AgreeArrays(L1.ToFloatPtr(), L2.ToFloatPtr(), 64 * 64, 0.1f) && AgreeVecX(d1, d2, 64, 0.1f);
        PrintUnderTestLine(text, 1, best, refBest, agree);
    }
}
