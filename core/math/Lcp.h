// The LCP solvers of the physics: bounded mixed linear complementarity problems solved by
// incremental pivoting. Variables are added one at a time and driven to a valid state; the
// factors of the clamped sub-matrix are updated per pivot instead of recomputed.
// vxLCP is the interface; vxLCP_Square takes any square matrix (LU without pivoting),
// vxLCP_Symmetric a symmetric one (LDL^T, with the forward substitution of the current
// direction cached between pivots). Both share the pivoting driver of vxLCP_Pivoting.
#ifndef VX_CORE_MATH_LCP_H
#define VX_CORE_MATH_LCP_H

#include "core/math/MatX.h"

class vxLCP {
public:
    // New heap objects; the caller owns them and deletes them through the virtual destructor.
    static vxLCP* AllocSquare();
    static vxLCP* AllocSymmetric();

    virtual ~vxLCP() {}

    // Finds x such that, with w = A x - b, every variable is at its lower bound with w >= 0, at
    // its upper bound with w <= 0, or strictly between with w = 0. A bound of -/+vxMath::Infinity
    // is absent. boxIndex (n entries, may be null) names per variable the variable whose
    // solution scales its bounds; < 0 for none. The matrix is only read. False when the problem
    // could not be factorised; result is then not a solution.
    virtual bool Solve(vxMatX& matrix, vxVecX& result, const vxVecX& rhs, const vxVecX& lower, const vxVecX& upper,
                       const int* boxIndex = nullptr) = 0;
    virtual void SetMaxIterations(int max) { maxIterations = max; }
    virtual int GetMaxIterations() { return maxIterations; }
    // Whether the next solves print their failures; a caller solving every step turns them off
    // between its own reports.
    void SetReportFailures(bool report) { reportFailures = report; }

protected:
    vxLCP() : maxIterations(32), reportFailures(true) {}

    int maxIterations;  // pivot steps allowed per variable
    bool reportFailures;
};

// Call-local storage of one solve: a 16-byte aligned block carved into the working arrays.
// It lies in the solve's stack frame up to LOCAL_BYTES (n of about 58) and above that in the
// solver's kept block, so a large problem cannot overflow the stack and a solver that solves
// every step allocates only when its problem grows.
class vxLCPStorage {
public:
    // kept: at least byteCount bytes, 16-byte aligned; used when the stack block is too small.
    vxLCPStorage(int byteCount, byte* kept);

    // count floats, padded with zeros to a whole group of four.
    float* Floats(int count);
    int* Ints(int count);
    float** Pointers(int count);

    static int FloatBytes(int count) { return vxPaddedFloatCount(count) * static_cast<int>(sizeof(float)); }
    static int PointerBytes(int count);

    static const int LOCAL_BYTES = 32768;

private:
    alignas(16) byte local[LOCAL_BYTES];
    byte* block;
    int used;

    void* Take(int bytes);

    vxLCPStorage(const vxLCPStorage&) = delete;
    vxLCPStorage& operator=(const vxLCPStorage&) = delete;
};

// The pivoting method shared by both solvers. Positions below are permuted positions; every
// array and vector points into storage of the running Solve and is meaningless between calls.
class vxLCP_Pivoting : public vxLCP {
public:
    bool Solve(vxMatX& matrix, vxVecX& result, const vxVecX& rhs, const vxVecX& lower, const vxVecX& upper,
               const int* boxIndex = nullptr) override;

protected:
    // className prefixes the messages; reportsIgnored adds the ignored-count line.
    vxLCP_Pivoting(const char* className, bool reportsIgnored);

    // The clamped factorisation of an implementation. The updates return false when the
    // factors became unusable and the solve must fail.
    virtual void PointFactorStorage(vxLCPStorage& storage, int n, int numColumns);
    virtual bool FactorClamped() = 0;
    // Solves the clamped system for the first clampedCount entries of out.
    virtual void SolveClamped(float* out, const float* b) = 0;
    // Makes variable r the last clamped one; useCache: the last clamped solve had r's row.
    virtual bool AddClamped(int r, bool useCache) = 0;
    virtual bool RemoveClamped(int r) = 0;
    virtual void ComputeDx(int d, float dir) = 0;
    // Called before each bounded variable is processed.
    virtual void BeginVariable() {}

    void SwapVariables(int i, int j);
    void ComputeDw(int d);
    // The longest step along the direction that keeps every other variable valid, the
    // variable that limits it and the side it reaches (0: w becomes 0).
    void FindMaxStep(int d, float dir, float& step, int& limit, int& limitSide) const;
    // Scratch vector k (0 to 3) of n floats for the factor updates.
    float* Scratch(int k) { return scratch + k * scratchStride; }

    const char* className;
    bool reportsIgnored;

    vxMatX matrix;  // the working copy of the caller's matrix, columns in position order
    vxVecX rhs;
    vxVecX lower;
    vxVecX upper;
    vxVecX x;
    vxVecX w;
    vxVecX dx;
    vxVecX dw;
    vxMatX clampedFactors;  // leading dimension: the caller's row length
    vxVecX pivotInverse;
    int unboundedCount;  // unbounded variables, at the first positions
    int clampedCount;    // clamped variables, at positions 0 to clampedCount - 1
    float** rows;        // rows[r]: row r of the permuted matrix
    int* boxIndex;       // null when the caller gave none; values are caller variable numbers
    int* boundSide;      // -1 at the lower bound, 1 at the upper, 0 clamped
    int* permutation;    // the caller's variable number of each position
    float* scratch;
    int scratchStride;

public:
    ~vxLCP_Pivoting() override;

private:
    byte* keptBlock;  // owned; the heap storage of solves too large for the stack
    int keptBytes;

    // The kept block, grown to at least bytes when the stack block is too small.
    byte* KeptBlock(int bytes);
    vxLCP_Pivoting(const vxLCP_Pivoting&) = delete;
    vxLCP_Pivoting& operator=(const vxLCP_Pivoting&) = delete;

    enum Outcome { VARIABLE_DONE, OUT_OF_ITERATIONS, FACTORS_FAILED };

    static int StorageBytes(int n, int numColumns);
    void PointWorkingStorage(vxLCPStorage& storage, vxMatX& o_m, const vxVecX& o_x, const vxVecX& o_b,
                             const vxVecX& o_lo, const vxVecX& o_hi, const int* o_boxIndex);
    void MoveUnboundedToFront();
    int MoveBoxedToBack();
    void ScaleBoxedBounds(vxVecX& result, int boxStart);
    Outcome ProcessVariable(int i, int& ignored);
    Outcome DriveVariable(int i, int& ignored);
};

// Any square matrix: the clamped sub-matrix as L U without pivoting, the unit L strictly below
// the diagonal of clampedFactors and U on and above it; pivotInverse holds 1 / U(i, i).
class vxLCP_Square : public vxLCP_Pivoting {
public:
    vxLCP_Square();

protected:
    bool FactorClamped() override;
    void SolveClamped(float* out, const float* b) override;
    bool AddClamped(int r, bool useCache) override;
    bool RemoveClamped(int r) override;
    void ComputeDx(int d, float dir) override;

private:
    bool UpdateTrailingFactors(int r, int m, float* y0, float* y1, float* z0, float* z1);
};

// A symmetric matrix: the clamped sub-matrix as L D L^T, L strictly below the diagonal of
// clampedFactors and D on it; pivotInverse holds 1 / D(i).
class vxLCP_Symmetric : public vxLCP_Pivoting {
public:
    vxLCP_Symmetric();

protected:
    void PointFactorStorage(vxLCPStorage& storage, int n, int numColumns) override;
    bool FactorClamped() override;
    void SolveClamped(float* out, const float* b) override;
    bool AddClamped(int r, bool useCache) override;
    bool RemoveClamped(int r) override;
    void ComputeDx(int d, float dir) override;
    void BeginVariable() override { firstChangedRow = 0; }
    void PrintUpdateFailed(const char* operation) const;

    vxVecX forwardCache;  // y = L^-1 b of the last clamped solve
    vxVecX scaledCache;   // D^-1 y of the last clamped solve
    int firstChangedRow;  // the next forward substitution starts here

    // The forward substitution of the next variable's row, made beside the last transposed
    // solve: rows below nextForwardRows hold what that variable's first solve would compute.
    vxVecX nextForward;
    int nextForwardVariable;  // its position; -1: none
    int nextForwardRows;
    int nextForwardCount;  // the clamped count it was made with
    int drivenVariable;    // the variable of the current direction

private:
    void TakeNextForward(int d);
    void UpdateRemovedRow(int r, int m);
    void RankOneUpdateDowndate(int r, int m, float* a);
};

#endif
