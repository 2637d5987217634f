// The pivoting driver shared by the LCP solvers: ordering of the variables, classification,
// driving one variable at a time and the step search, on a working copy of the caller's matrix.
#include "core/math/Lcp.h"

#include <cmath>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"

// "lcp_showFailures", declared by the engine core; read only when there is something to report.
static bool ShowFailures() { return vxLib::cvarSystem && vxLib::cvarSystem->GetCVarBool("lcp_showFailures"); }

// A bound within this of zero counts as at or beyond zero.
static const float LCP_BOUND_EPSILON = 1e-5f;
// A residual within this of zero counts as zero when a variable is classified.
static const float LCP_RESIDUAL_EPSILON = 1e-5f;
// Changes of x or w no larger than this do not limit a step.
static const float LCP_DELTA_EPSILON = 1e-9f;

// Vectors of n floats per solve: x, w, rhs, lower, upper, dx, dw, pivotInverse, the three
// symmetric caches and four scratch vectors.
static const int LCP_VECTOR_COUNT = 15;

vxLCP* vxLCP::AllocSquare() { return new vxLCP_Square(); }

vxLCP* vxLCP::AllocSymmetric() { return new vxLCP_Symmetric(); }

// vxLCPStorage

vxLCPStorage::vxLCPStorage(int byteCount, byte* kept) : block(byteCount <= LOCAL_BYTES ? local : kept), used(0) {}

int vxLCPStorage::PointerBytes(int count) { return (count * static_cast<int>(sizeof(float*)) + 15) & ~15; }

void* vxLCPStorage::Take(int bytes) {
    void* p = block + used;
    used += (bytes + 15) & ~15;
    return p;
}

float* vxLCPStorage::Floats(int count) {
    float* p = static_cast<float*>(Take(FloatBytes(count)));
    for (int i = count; i < vxPaddedFloatCount(count); i++) {
        p[i] = 0.0f;
    }
    return p;
}

int* vxLCPStorage::Ints(int count) { return static_cast<int*>(Take(count * static_cast<int>(sizeof(int)))); }

float** vxLCPStorage::Pointers(int count) { return static_cast<float**>(Take(PointerBytes(count))); }

// vxLCP_Pivoting

vxLCP_Pivoting::vxLCP_Pivoting(const char* className_, bool reportsIgnored_)
    : className(className_),
      reportsIgnored(reportsIgnored_),
      unboundedCount(0),
      clampedCount(0),
      rows(nullptr),
      boxIndex(nullptr),
      boundSide(nullptr),
      permutation(nullptr),
      scratch(nullptr),
      scratchStride(0),
      keptBlock(nullptr),
      keptBytes(0) {}

vxLCP_Pivoting::~vxLCP_Pivoting() { Mem_Free16(keptBlock); }

byte* vxLCP_Pivoting::KeptBlock(int bytes) {
    if (bytes > keptBytes) {
        Mem_Free16(keptBlock);
        keptBlock = static_cast<byte*>(Mem_Alloc16(bytes));
        keptBytes = bytes;
    }
    return keptBlock;
}

int vxLCP_Pivoting::StorageBytes(int n, int numColumns) {
    const int intBytes = 3 * vxLCPStorage::FloatBytes(n);  // box indexes, sides, permutation
    // The working copy of the matrix and the clamped factors.
    return LCP_VECTOR_COUNT * vxLCPStorage::FloatBytes(n) + 2 * vxLCPStorage::FloatBytes(n * numColumns) + intBytes +
           vxLCPStorage::PointerBytes(n);
}

void vxLCP_Pivoting::PointWorkingStorage(vxLCPStorage& storage, vxMatX& o_m, const vxVecX& o_x, const vxVecX& o_b,
                                         const vxVecX& o_lo, const vxVecX& o_hi, const int* o_boxIndex) {
    const int n = o_m.GetNumRows();
    x.SetData(n, storage.Floats(n));
    w.SetData(n, storage.Floats(n));
    rhs.SetData(n, storage.Floats(n));
    lower.SetData(n, storage.Floats(n));
    upper.SetData(n, storage.Floats(n));

    boxIndex = nullptr;
    if (o_boxIndex) {
        // As many entries as result holds; any beyond that have no box.
        boxIndex = storage.Ints(n);
        const int copied = o_x.GetSize() < n ? o_x.GetSize() : n;
        for (int i = 0; i < n; i++) {
            boxIndex[i] = i < copied ? o_boxIndex[i] : -1;
        }
    }

    // Columns are swapped in a copy: one block copy in, and the caller's matrix is never written,
    // where putting its columns back in place afterwards would cost a move per element.
    const int numColumns = o_m.GetNumColumns();
    matrix.SetData(n, numColumns, storage.Floats(n * numColumns));
    simdProcessor->Memcpy(matrix.ToFloatPtr(), o_m.ToFloatPtr(), n * numColumns * static_cast<int>(sizeof(float)));

    simdProcessor->Zero16(x.ToFloatPtr(), n);
    simdProcessor->Zero16(w.ToFloatPtr(), n);
    simdProcessor->Copy16(rhs.ToFloatPtr(), o_b.ToFloatPtr(), n);
    simdProcessor->Copy16(lower.ToFloatPtr(), o_lo.ToFloatPtr(), n);
    simdProcessor->Copy16(upper.ToFloatPtr(), o_hi.ToFloatPtr(), n);

    rows = storage.Pointers(n);
    boundSide = storage.Ints(n);
    permutation = storage.Ints(n);
    for (int r = 0; r < n; r++) {
        rows[r] = matrix[r];
        boundSide[r] = 0;
        permutation[r] = r;
    }
}

void vxLCP_Pivoting::PointFactorStorage(vxLCPStorage& storage, int n, int numColumns) {
    clampedFactors.SetData(n, numColumns, storage.Floats(n * numColumns));
    pivotInverse.SetData(n, storage.Floats(n));
    // Zeroed so that a factor an update failed to write is 0, not stale stack contents.
    simdProcessor->Zero16(clampedFactors.ToFloatPtr(), n * numColumns);
    simdProcessor->Zero16(pivotInverse.ToFloatPtr(), n);
    scratchStride = vxPaddedFloatCount(n);
    scratch = storage.Floats(4 * scratchStride);
}

void vxLCP_Pivoting::SwapVariables(int i, int j) {
    if (i == j) {
        return;
    }
    float* const rowI = rows[i];
    rows[i] = rows[j];
    rows[j] = rowI;

    // Locals, so that the stores, which may alias any member, do not reload them.
    const int n = matrix.GetNumRows();
    const int stride = matrix.GetNumColumns();
    float* colI = matrix.ToFloatPtr() + i;
    float* colJ = matrix.ToFloatPtr() + j;
    for (int r = 0; r < n; r++) {
        const float t = colI[r * stride];
        colI[r * stride] = colJ[r * stride];
        colJ[r * stride] = t;
    }

    vxVecX* const vectors[] = {&rhs, &lower, &upper, &w, &x};
    for (vxVecX* v : vectors) {
        const float t = (*v)[i];
        (*v)[i] = (*v)[j];
        (*v)[j] = t;
    }
    int* const arrays[] = {boxIndex, boundSide, permutation};
    for (int* a : arrays) {
        if (a) {
            const int t = a[i];
            a[i] = a[j];
            a[j] = t;
        }
    }
}

void vxLCP_Pivoting::MoveUnboundedToFront() {
    const int n = matrix.GetNumRows();
    unboundedCount = 0;
    for (int i = 0; i < n; i++) {
        if (lower[i] == -vxMath::Infinity && upper[i] == vxMath::Infinity) {
            SwapVariables(unboundedCount, i);
            unboundedCount++;
        }
    }
}

// Returns the first position of the boxed group.
int vxLCP_Pivoting::MoveBoxedToBack() {
    const int n = matrix.GetNumRows();
    int boxStart = n;
    if (boxIndex) {
        for (int i = n - 1; i >= unboundedCount; i--) {
            if (boxIndex[i] >= 0 && (lower[i] != -vxMath::Infinity || upper[i] != vxMath::Infinity)) {
                boxStart--;
                SwapVariables(boxStart, i);
            }
        }
    }
    return boxStart;
}

// The solutions without a box go to result first, so the boxes can read them there.
void vxLCP_Pivoting::ScaleBoxedBounds(vxVecX& result, int boxStart) {
    const int n = matrix.GetNumRows();
    for (int j = 0; j < boxStart; j++) {
        result[permutation[j]] = x[j];
    }
    for (int j = boxStart; j < n; j++) {
        const float s = result[boxIndex[j]];
        if (lower[j] != -vxMath::Infinity) {
            lower[j] = -std::fabs(lower[j] * s);
        }
        if (upper[j] != vxMath::Infinity) {
            upper[j] = std::fabs(upper[j] * s);
        }
    }
}

void vxLCP_Pivoting::ComputeDw(int d) {
    const int c = clampedCount;
    simdProcessor->DotRows(dw.ToFloatPtr() + c, rows + c, dx.ToFloatPtr(), c, d - c + 1);
    for (int j = c; j <= d; j++) {
        dw[j] += rows[j][d] * dx[d];
    }
}

// Every comparison is strict: on a tie the candidate found first wins, in the order own
// bound, clamped variables, unclamped processed variables, lower positions first. The search
// runs on locals and writes its answer once: a store through the reference in the loop would
// make every later load wait on it, as any float store may alias the vectors here.
void vxLCP_Pivoting::FindMaxStep(int d, float dir, float& o_step, int& o_limit, int& o_limitSide) const {
    const float* const xs = x.ToFloatPtr();
    const float* const ws = w.ToFloatPtr();
    const float* const dxs = dx.ToFloatPtr();
    const float* const dws = dw.ToFloatPtr();
    const float* const lo = lower.ToFloatPtr();
    const float* const hi = upper.ToFloatPtr();
    const int* const sides = boundSide;

    float step = (std::fabs(dws[d]) > LCP_DELTA_EPSILON) ? -ws[d] / dws[d] : 0.0f;
    int limit = d;
    int limitSide = 0;

    if (dir < 0.0f) {
        if (lo[d] != -vxMath::Infinity) {
            const float s = (lo[d] - xs[d]) / dir;
            if (s < step) {
                step = s;
                limitSide = -1;
            }
        }
    } else if (hi[d] != vxMath::Infinity) {
        const float s = (hi[d] - xs[d]) / dir;
        if (s < step) {
            step = s;
            limitSide = 1;
        }
    }

    const int clamped = clampedCount;
    for (int j = unboundedCount; j < clamped; j++) {
        float s;
        int side;
        if (dxs[j] < -LCP_DELTA_EPSILON && lo[j] != -vxMath::Infinity) {
            s = (lo[j] - xs[j]) / dxs[j];
            side = -1;
        } else if (dxs[j] > LCP_DELTA_EPSILON && hi[j] != vxMath::Infinity) {
            s = (hi[j] - xs[j]) / dxs[j];
            side = 1;
        } else {
            continue;
        }
        if (s < step) {
            step = s;
            limit = j;
            limitSide = side;
        }
    }

    for (int j = clamped; j < d; j++) {
        if (sides[j] == -1) {
            if (dws[j] >= -LCP_DELTA_EPSILON) {
                continue;
            }
        } else if (sides[j] == 1) {
            if (dws[j] <= LCP_DELTA_EPSILON) {
                continue;
            }
        } else {
            continue;
        }
        // Bounds this close to zero leave the variable no room to take a value.
        if (lo[j] >= -LCP_BOUND_EPSILON && hi[j] <= LCP_BOUND_EPSILON) {
            continue;
        }
        const float s = -ws[j] / dws[j];
        if (s < step) {
            step = s;
            limit = j;
            limitSide = 0;
        }
    }
    o_step = step;
    o_limit = limit;
    o_limitSide = limitSide;
}

vxLCP_Pivoting::Outcome vxLCP_Pivoting::ProcessVariable(int i, int& ignored) {
    float dot;
    simdProcessor->Dot(dot, rows[i], x.ToFloatPtr(), i);
    w[i] = dot - rhs[i];

    if (lower[i] >= -LCP_BOUND_EPSILON && w[i] >= -LCP_RESIDUAL_EPSILON) {
        boundSide[i] = -1;
        return VARIABLE_DONE;
    }
    if (upper[i] <= LCP_BOUND_EPSILON && w[i] <= LCP_RESIDUAL_EPSILON) {
        boundSide[i] = 1;
        return VARIABLE_DONE;
    }
    if (std::fabs(w[i]) <= LCP_RESIDUAL_EPSILON) {
        boundSide[i] = 0;
        return AddClamped(i, false) ? VARIABLE_DONE : FACTORS_FAILED;
    }
    return DriveVariable(i, ignored);
}

// Pivot steps along the direction that keeps the clamped variables at w = 0 until variable i
// itself reaches a valid state.
vxLCP_Pivoting::Outcome vxLCP_Pivoting::DriveVariable(int i, int& ignored) {
    for (int iteration = 0; iteration < maxIterations; iteration++) {
        const float dir = (w[i] <= 0.0f) ? 1.0f : -1.0f;
        ComputeDx(i, dir);
        ComputeDw(i);
        float step;
        int limit;
        int limitSide;
        FindMaxStep(i, dir, step, limit, limitSide);

        if (!(step > 0.0f)) {
            // The variable cannot move: it is left out of the solution.
            lower[i] = 0.0f;
            upper[i] = 0.0f;
            x[i] = 0.0f;
            boundSide[i] = -1;
            ignored++;
            return VARIABLE_DONE;
        }

        const int c = clampedCount;
        simdProcessor->MulAdd(x.ToFloatPtr(), step, dx.ToFloatPtr(), c);
        x[i] += step * dx[i];
        simdProcessor->MulAdd(w.ToFloatPtr() + c, step, dw.ToFloatPtr() + c, i - c + 1);

        boundSide[limit] = limitSide;
        if (limitSide == 0) {
            w[limit] = 0.0f;
            if (!AddClamped(limit, limit == i)) {
                return FACTORS_FAILED;
            }
        } else {
            x[limit] = (limitSide < 0) ? lower[limit] : upper[limit];
            if (limit != i && !RemoveClamped(limit)) {
                return FACTORS_FAILED;
            }
        }
        if (limit == i) {
            return VARIABLE_DONE;
        }
    }
    return OUT_OF_ITERATIONS;
}

bool vxLCP_Pivoting::Solve(vxMatX& o_m, vxVecX& o_x, const vxVecX& o_b, const vxVecX& o_lo, const vxVecX& o_hi,
                           const int* o_boxIndex) {
    const int n = o_m.GetNumRows();
    const int numColumns = o_m.GetNumColumns();
    const int bytes = StorageBytes(n, numColumns);
    vxLCPStorage storage(bytes, bytes > vxLCPStorage::LOCAL_BYTES ? KeptBlock(bytes) : nullptr);

    PointWorkingStorage(storage, o_m, o_x, o_b, o_lo, o_hi, o_boxIndex);
    MoveUnboundedToFront();
    const int boxStart = MoveBoxedToBack();
    PointFactorStorage(storage, n, numColumns);

    clampedCount = unboundedCount;
    if (unboundedCount > 0) {
        if (!FactorClamped()) {
            if (reportFailures) {
                vxLib::Printf("%s::Solve: unbounded factorization failed\n", className);
            }
            return false;
        }
        SolveClamped(x.ToFloatPtr(), rhs.ToFloatPtr());
        if (unboundedCount == n) {
            o_x = x;
            return true;
        }
    }

    dx.SetData(n, storage.Floats(n));
    dw.SetData(n, storage.Floats(n));
    int ignored = 0;
    const char* failure = nullptr;

    int i = unboundedCount;
    for (; i < n; i++) {
        BeginVariable();
        if (i == boxStart) {
            ScaleBoxedBounds(o_x, boxStart);
        }
        const Outcome outcome = ProcessVariable(i, ignored);
        if (outcome == FACTORS_FAILED) {
            // The factors no longer describe the clamped set: nothing after this is a solution.
            return false;
        }
        if (outcome == OUT_OF_ITERATIONS) {
            failure = FormatTempString("max iterations %d", maxIterations);
            break;
        }
    }

    if (reportsIgnored && ignored > 0 && ShowFailures()) {
        vxLib::Printf("%s::Solve: %d of %d bounded variables ignored\n", className, ignored, n - unboundedCount);
    }
    if (failure) {
        if (ShowFailures()) {
            vxLib::Printf("%s::Solve: %s (%d of %d bounded variables ignored)\n", className, failure, n - i,
                          n - unboundedCount);
        }
        for (int j = i; j < n; j++) {
            x[j] = 0.0f;
        }
    }

    for (int j = 0; j < n; j++) {
        o_x[permutation[j]] = x[j];
    }
    return true;
}
