// Storage, temporaries, arithmetic, editing, structural tests and the inverses of the
// variable-size matrix. The LU factorisation lives in MatX_LU.cpp.
#include "core/math/MatX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "core/math/MatX_Private.h"
#include "core/math/Matrix.h"
#include "core/simd/Simd.h"

// Static storage, zero before any constructor runs.
static vxTempRing matXTempRing;

// Returns a block to wherever it came from; borrowed blocks are the caller's.
static void FreeBlock(float* block, int allocated) {
    // An empty matrix has no block, and -1 marks a block lent through SetData.
    if (!block || allocated == -1) {
        return;
    }
    // Ring and heap blocks both carry a positive allocated count, so only the address tells them
    // apart. SetTempSize relies on this when it falls back to the heap.
    if (matXTempRing.Contains(block)) {
        matXTempRing.Give(block, allocated);
    } else {
        Mem_Free16(block);
    }
}

// Storage

vxMatX::vxMatX(int numRows, int numColumns) : rows(0), columns(0), allocated(0), data(nullptr) {
    // The members are set to empty first because SetSize reads allocated and may release data.
    SetSize(numRows, numColumns);
}

vxMatX::vxMatX(int numRows, int numColumns, float* block) : rows(0), columns(0), allocated(0), data(nullptr) {
    SetData(numRows, numColumns, block);
}

// A deep copy: starting out empty makes the assignment allocate a block of its own, even when the
// source is borrowed or a temporary.
vxMatX::vxMatX(const vxMatX& a) : rows(0), columns(0), allocated(0), data(nullptr) { *this = a; }

// Takes over the block together with its allocated value, so a borrowed block stays borrowed and a
// ring block is still returned to the ring. The source is left empty, so the block has one holder
// and is not freed twice.
vxMatX::vxMatX(vxMatX&& a) : rows(a.rows), columns(a.columns), allocated(a.allocated), data(a.data) {
    a.rows = 0;
    a.columns = 0;
    a.allocated = 0;
    a.data = nullptr;
}

// Copies the elements into this matrix's own storage and takes over the size. A matrix on a
// borrowed block keeps that block, so the assignment writes into the lender's memory, which must
// have room for the padded count.
vxMatX& vxMatX::operator=(const vxMatX& a) {
    if (this != &a) {
        SetSize(a.rows, a.columns);
        // The padding is copied along with the elements; it is zero on both sides, as ZeroTail
        // leaves it.
        simdProcessor->Copy16(data, a.data, vxPaddedFloatCount(a.rows * a.columns));
    }
    matXTempRing.Reset();
    return *this;
}

// Leaves a 0 by 0 matrix. Resetting allocated also ends a borrowing, so the next SetSize allocates
// again instead of writing to the lent block.
void vxMatX::Release() {
    FreeBlock(data, allocated);
    rows = 0;
    columns = 0;
    allocated = 0;
    data = nullptr;
}

// Keeps the floats between the last element and the padded count at zero, so whole-vector
// operations that run over them meet defined values. Each method that changes the size calls this
// once rows and columns are set.
void vxMatX::ZeroTail() {
    const int count = rows * columns;
    const int padded = vxPaddedFloatCount(count);
    for (int i = count; i < padded; i++) {
        data[i] = 0.0f;
    }
}

// Sets the size without keeping the contents: after a reallocation the elements are uninitialised,
// otherwise the old floats stay but are read with the new row length. Storage grows but does not
// shrink.
void vxMatX::SetSize(int numRows, int numColumns) {
    const int padded = vxPaddedFloatCount(numRows * numColumns);
    // A borrowed block is not replaced, however large the request, so its lender must provide
    // enough room for the padded count.
    if (padded > allocated && allocated != -1) {
        Release();
        data = static_cast<float*>(Mem_Alloc16(padded * static_cast<int>(sizeof(float))));
        allocated = padded;
    }
    rows = numRows;
    columns = numColumns;
    ZeroTail();
}

// Resizes while keeping the elements that exist in both sizes at their row and column. With
// makeZero the new elements are zero; without it the caller must write them before reading.
void vxMatX::ChangeSize(int numRows, int numColumns, bool makeZero) {
    const int padded = vxPaddedFloatCount(numRows * numColumns);
    const int oldColumns = columns;
    const int keptRows = std::min(rows, numRows);
    if (padded > allocated && allocated != -1) {
        float* block = static_cast<float*>(Mem_Alloc16(padded * static_cast<int>(sizeof(float))));
        if (makeZero) {
            memset(block, 0, padded * sizeof(float));
        }
        if (data) {
            const int keptColumns = std::min(oldColumns, numColumns);
            // The row length differs between the blocks, so elements are copied by position. Going
            // from 2 by 2 to 3 by 3, element (1, 0) moves from index 2 to index 3.
            for (int i = 0; i < keptRows; i++) {
                for (int j = 0; j < keptColumns; j++) {
                    block[i * numColumns + j] = data[i * oldColumns + j];
                }
            }
            FreeBlock(data, allocated);
        }
        data = block;
        allocated = padded;
    } else {
        // Narrower rows move towards the start of the block, so going from the first row to the
        // last overwrites only what has already been moved or dropped.
        if (numColumns < oldColumns) {
            for (int i = 0; i < keptRows; i++) {
                memmove(data + i * numColumns, data + i * oldColumns, numColumns * sizeof(float));
            }
        } else if (numColumns > oldColumns) {
            // Spread from the last row back, so no element is overwritten before it moves.
            for (int i = keptRows - 1; i >= 0; i--) {
                // The new columns of row i lie behind the old elements of that row, so clearing
                // them first destroys nothing still to be moved.
                if (makeZero) {
                    for (int j = oldColumns; j < numColumns; j++) {
                        data[i * numColumns + j] = 0.0f;
                    }
                }
                // Last element first, because within a row the destination can overlap elements
                // that have not moved yet.
                for (int j = oldColumns - 1; j >= 0; j--) {
                    data[i * numColumns + j] = data[i * oldColumns + j];
                }
            }
        }
        // The rows before this point were handled above; rows still holds the old count here, so
        // it must not be updated earlier.
        if (makeZero && numRows > rows) {
            memset(data + rows * numColumns, 0, (numRows - rows) * numColumns * sizeof(float));
        }
    }
    rows = numRows;
    columns = numColumns;
    ZeroTail();
}

// Borrows the caller's block, which must outlive its use here and is not freed by this matrix. It
// must hold the padded count and not just the elements, because ZeroTail writes behind the last
// one.
void vxMatX::SetData(int numRows, int numColumns, float* block) {
    Release();
    data = block;
    allocated = -1;
    rows = numRows;
    columns = numColumns;
    ZeroTail();
}

// Gives the matrix a block from the shared ring, meant for results of operators. The elements are
// uninitialised and the caller fills them.
void vxMatX::SetTempSize(int numRows, int numColumns) {
    const int padded = vxPaddedFloatCount(numRows * numColumns);
    Release();
    data = matXTempRing.Take(padded);
    if (!data) {
        // The ring would overwrite a temporary still in use: this one lives on the heap and is
        // freed with its holder.
        data = static_cast<float*>(Mem_Alloc16(padded * static_cast<int>(sizeof(float))));
    }
    // Stored for a heap block too, since FreeBlock needs only the address to choose how to return
    // it.
    allocated = padded;
    rows = numRows;
    columns = numColumns;
    ZeroTail();
}

int vxMatX::TempRingIndex() { return matXTempRing.Index(); }

// Arithmetic

vxMatX vxMatX::operator*(float a) const {
    vxMatX m;
    m.SetTempSize(rows, columns);
    simdProcessor->Mul16(m.data, data, a, rows * columns);
    return m;
}

// The sizes are not checked: v needs as many elements as the matrix has columns, and the result
// has one per row.
vxVecX vxMatX::operator*(const vxVecX& v) const {
    vxVecX dst;
    dst.SetTempSize(rows);
    simdProcessor->MatX_MultiplyVecX(dst, *this, v);
    return dst;
}

vxVecX operator*(const vxVecX& v, const vxMatX& m) {
    vxVecX dst;
    dst.SetTempSize(m.columns);
    simdProcessor->MatX_TransposeMulVecX(dst, m, v);
    return dst;
}

// The number of columns here must equal the number of rows of a. The result is rows by a.columns.
vxMatX vxMatX::operator*(const vxMatX& a) const {
    vxMatX m;
    m.SetTempSize(rows, a.columns);
    simdProcessor->MatX_MultiplyMatX(m, *this, a);
    return m;
}

// Only this matrix's size is used, so a must have the same one.
vxMatX vxMatX::operator+(const vxMatX& a) const {
    vxMatX m;
    m.SetTempSize(rows, columns);
    simdProcessor->Add16(m.data, data, a.data, rows * columns);
    return m;
}

vxMatX vxMatX::operator-(const vxMatX& a) const {
    vxMatX m;
    m.SetTempSize(rows, columns);
    simdProcessor->Sub16(m.data, data, a.data, rows * columns);
    return m;
}

vxMatX& vxMatX::operator*=(float a) {
    simdProcessor->MulAssign16(data, a, rows * columns);
    return *this;
}

// The product goes to a separate matrix first, because each of its elements needs a whole row of
// the old contents. The number of columns becomes that of a.
vxMatX& vxMatX::operator*=(const vxMatX& a) {
    vxMatX product;
    product.SetTempSize(rows, a.columns);
    simdProcessor->MatX_MultiplyMatX(product, *this, a);
    *this = product;
    product.Release();
    return *this;
}

vxMatX& vxMatX::operator+=(const vxMatX& a) {
    simdProcessor->AddAssign16(data, a.data, rows * columns);
    return *this;
}

vxMatX& vxMatX::operator-=(const vxMatX& a) {
    simdProcessor->SubAssign16(data, a.data, rows * columns);
    return *this;
}

// Exact comparison by value: matrices of different size differ, 0 equals -0, and a NaN differs
// even from itself.
bool vxMatX::Compare(const vxMatX& a) const {
    if (rows != a.rows || columns != a.columns) {
        return false;
    }
    const int count = rows * columns;
    for (int i = 0; i < count; i++) {
        if (data[i] != a.data[i]) {
            return false;
        }
    }
    return true;
}

// A difference of exactly epsilon still counts as equal.
bool vxMatX::Compare(const vxMatX& a, float epsilon) const {
    if (rows != a.rows || columns != a.columns) {
        return false;
    }
    const int count = rows * columns;
    for (int i = 0; i < count; i++) {
        if (std::fabs(data[i] - a.data[i]) > epsilon) {
            return false;
        }
    }
    return true;
}

void vxMatX::Zero() { simdProcessor->Zero16(data, vxPaddedFloatCount(rows * columns)); }

void vxMatX::Zero(int numRows, int numColumns) {
    SetSize(numRows, numColumns);
    Zero();
}

// A matrix that is not square gets ones along its shorter side: a 2 by 3 one has them at indices 0
// and 4.
void vxMatX::Identity() {
    Zero();
    const int n = std::min(rows, columns);
    for (int i = 0; i < n; i++) {
        data[i * columns + i] = 1.0f;
    }
}

void vxMatX::Identity(int numRows, int numColumns) {
    SetSize(numRows, numColumns);
    Identity();
}

// Takes its size from v and becomes square, with v on the diagonal and zeros elsewhere.
void vxMatX::Diag(const vxVecX& v) {
    const int n = v.GetSize();
    Zero(n, n);
    for (int i = 0; i < n; i++) {
        data[i * columns + i] = v[i];
    }
}

void vxMatX::Negate() { simdProcessor->Negate16(data, rows * columns); }

// The same seed and size give the same matrix. The low 15 bits of the state pick one of 32768
// steps from lower towards upper: seed 0 with the range 0 to 1 gives 1 / 32768 first, then 3534 /
// 32768.
void vxMatX::Random(int seed, float lower, float upper) {
    uint32_t state = static_cast<uint32_t>(seed);
    const float range = upper - lower;
    const int count = rows * columns;
    for (int i = 0; i < count; i++) {
        state = 69069u * state + 1u;
        data[i] = lower + static_cast<float>(state & 0x7fff) * range / 32768.0f;
    }
}

void vxMatX::Random(int numRows, int numColumns, int seed, float lower, float upper) {
    SetSize(numRows, numColumns);
    Random(seed, lower, upper);
}

vxMatX vxMatX::Transpose() const {
    vxMatX m;
    m.SetTempSize(columns, rows);
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            // The result has as many columns as this matrix has rows, hence rows as its row
            // length.
            m.data[j * rows + i] = data[i * columns + j];
        }
    }
    return m;
}

// Sizes dst itself, while MultiplyAdd and MultiplySub accumulate into dst and so need it to hold
// one element per row already.
void vxMatX::Multiply(vxVecX& dst, const vxVecX& v) const {
    dst.SetSize(rows);
    simdProcessor->MatX_MultiplyVecX(dst, *this, v);
}

void vxMatX::MultiplyAdd(vxVecX& dst, const vxVecX& v) const { simdProcessor->MatX_MultiplyAddVecX(dst, *this, v); }

void vxMatX::MultiplySub(vxVecX& dst, const vxVecX& v) const { simdProcessor->MatX_MultiplySubVecX(dst, *this, v); }

// Here dst gets one element per column and v needs one per row. The Add and Sub forms again leave
// the size of dst to the caller.
void vxMatX::TransposeMultiply(vxVecX& dst, const vxVecX& v) const {
    dst.SetSize(columns);
    simdProcessor->MatX_TransposeMulVecX(dst, *this, v);
}

void vxMatX::TransposeMultiplyAdd(vxVecX& dst, const vxVecX& v) const {
    simdProcessor->MatX_TransposeMulAddVecX(dst, *this, v);
}

void vxMatX::TransposeMultiplySub(vxVecX& dst, const vxVecX& v) const {
    simdProcessor->MatX_TransposeMulSubVecX(dst, *this, v);
}

// dst must be neither this matrix nor a: resizing it can free its block before the factors are
// read.
void vxMatX::Multiply(vxMatX& dst, const vxMatX& a) const {
    dst.SetSize(rows, a.columns);
    simdProcessor->MatX_MultiplyMatX(dst, *this, a);
}

void vxMatX::TransposeMultiply(vxMatX& dst, const vxMatX& a) const {
    dst.SetSize(columns, a.columns);
    simdProcessor->MatX_TransMultiplyMatX(dst, *this, a);
}

const char* vxMatX::ToString(int precision) const { return vxStr::FloatArrayToString(data, rows * columns, precision); }

// Editing

void vxMatX::RemoveRow(int r) {
    memmove(data + r * columns, data + (r + 1) * columns, (rows - r - 1) * columns * sizeof(float));
    rows--;
    ZeroTail();
}

void vxMatX::RemoveColumn(int r) {
    const int c = columns - 1;
    // One pass of overlapping moves: the c elements after (i, r) close the gap of row i.
    for (int i = 0; i < rows - 1; i++) {
        // The c elements are the rest of row i and the first r of row i + 1. Removing column 1 of
        // a 3 by 3 matrix moves indices 2 and 3 to 1 and 2, then 5 and 6 to 3 and 4.
        memmove(data + i * c + r, data + i * columns + r + 1, c * sizeof(float));
    }
    if (rows > 0) {
        const int i = rows - 1;
        // No row follows the last one, so only its own c - r elements move; in the same example
        // index 8 goes to 5.
        memmove(data + i * c + r, data + i * columns + r + 1, (c - r) * sizeof(float));
    }
    columns = c;
    ZeroTail();
}

void vxMatX::RemoveRowColumn(int r) {
    const int c = columns - 1;
    // Every destination lies before its source and before the later rows' sources.
    for (int i = 0; i < rows; i++) {
        if (i == r) {
            continue;
        }
        // Rows behind the removed one land one row earlier. With r = 1 in a 3 by 3 matrix, row 2
        // goes to index 2, and the result holds the old indices 0, 2, 6 and 8.
        float* dst = data + (i < r ? i : i - 1) * c;
        const float* src = data + i * columns;
        memmove(dst, src, r * sizeof(float));
        memmove(dst + r, src + r + 1, (c - r) * sizeof(float));
    }
    rows--;
    columns = c;
    ZeroTail();
}

void vxMatX::SwapRows(int r1, int r2) {
    const int bytes = columns * static_cast<int>(sizeof(float));
    vxScratch16 row(bytes);
    memcpy(row.Floats(), data + r1 * columns, bytes);
    memcpy(data + r1 * columns, data + r2 * columns, bytes);
    memcpy(data + r2 * columns, row.Floats(), bytes);
}

void vxMatX::ClearUpperTriangle() {
    // In a square matrix the last row has nothing to the right of its diagonal, so the loop starts
    // one row above it.
    for (int i = rows - 2; i >= 0; i--) {
        const int count = columns - i - 1;
        // In a tall matrix the lower rows have no such elements, and a negative count would turn
        // into a huge size.
        if (count > 0) {
            memset(data + i * columns + i + 1, 0, count * sizeof(float));
        }
    }
}

// Rank updates

void vxMatX::Update_RankOne(const vxVecX& v, const vxVecX& w, float alpha) {
    for (int i = 0; i < rows; i++) {
        const float s = alpha * v[i];
        float* row = data + i * columns;
        for (int j = 0; j < columns; j++) {
            row[j] += s * w[j];
        }
    }
}

void vxMatX::Update_RankOneSymmetric(const vxVecX& v, float alpha) {
    for (int i = 0; i < rows; i++) {
        const float s = alpha * v[i];
        float* row = data + i * columns;
        for (int j = 0; j < columns; j++) {
            row[j] += s * v[j];
        }
    }
}

// Adds v to column r and w to row r. Element (r, r) lies in both and receives v[r] + w[r].
void vxMatX::Update_RowColumn(const vxVecX& v, const vxVecX& w, int r) {
    for (int i = 0; i < rows; i++) {
        data[i * columns + r] += v[i];
    }
    for (int j = 0; j < columns; j++) {
        data[r * columns + j] += w[j];
    }
}

void vxMatX::Update_RowColumnSymmetric(const vxVecX& v, int r) {
    // The diagonal element receives v[r] once, unlike Update_RowColumn with v passed twice, which
    // would add it twice.
    data[r * columns + r] += v[r];
    for (int i = 0; i < rows; i++) {
        if (i != r) {
            data[i * columns + r] += v[i];
            data[r * columns + i] += v[i];
        }
    }
}

// Adds a column v and a row w at the end. The corner comes from v, and the last element of w is
// not read: a 2 by 2 matrix uses three elements of v and two of w.
void vxMatX::Update_Increment(const vxVecX& v, const vxVecX& w) {
    // The new elements need no zeroing, because the two loops below write every one of them.
    ChangeSize(rows + 1, columns + 1, false);
    const int last = columns - 1;
    for (int i = 0; i < rows; i++) {
        data[i * columns + last] = v[i];
    }
    for (int j = 0; j < last; j++) {
        data[(rows - 1) * columns + j] = w[j];
    }
}

void vxMatX::Update_IncrementSymmetric(const vxVecX& v) {
    ChangeSize(rows + 1, columns + 1, false);
    const int last = columns - 1;
    for (int i = 0; i < rows - 1; i++) {
        data[i * columns + last] = v[i];
    }
    for (int j = 0; j < columns; j++) {
        data[(rows - 1) * columns + j] = v[j];
    }
}

void vxMatX::Update_Decrement(int r) { RemoveRowColumn(r); }

// Structural tests

bool vxMatX::IsIdentity(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            const float target = (i == j) ? 1.0f : 0.0f;
            if (std::fabs(data[i * columns + j] - target) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

// Forms each element of A * A and compares it with the identity.
bool vxMatX::IsSelfInverse(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float s = 0.0f;
            for (int k = 0; k < n; k++) {
                s += data[i * n + k] * data[k * n + j];
            }
            if (i == j) {
                s -= 1.0f;
            }
            if (std::fabs(s) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

// Self-inverse with unit columns as well: a symmetric orthogonal matrix.
bool vxMatX::IsSelfInverseStrict(float epsilon) const {
    if (!IsSelfInverse(epsilon)) {
        return false;
    }
    for (int i = 0; i < columns; i++) {
        float s = data[i] * data[i] - 1.0f;
        for (int k = 1; k < rows; k++) {
            s += data[k * columns + i] * data[k * columns + i];
        }
        if (std::fabs(s) > epsilon) {
            return false;
        }
    }
    return true;
}

// Every principal minor positive: the leading element, then the trailing block and the Schur
// complement of the leading element, each tested the same way.
bool vxMatX::IsPMatrix(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    // An empty matrix has no minors, which also ends the recursion for size zero.
    if (rows == 0) {
        return true;
    }
    if (data[0] <= epsilon) {
        return false;
    }
    if (rows == 1) {
        return true;
    }
    const int n = rows - 1;
    // Each level makes two recursive calls, so the work doubles with each added row: a 4 by 4
    // matrix that passes needs 1 + 2 + 4 + 8 = 15 leading-element tests, one per principal minor.
    vxWorkMatX m(n, n);
    for (int i = 1; i < rows; i++) {
        for (int j = 1; j < columns; j++) {
            m[i - 1][j - 1] = data[i * columns + j];
        }
    }
    if (!m.IsPMatrix(epsilon)) {
        return false;
    }
    for (int i = 1; i < rows; i++) {
        // A minor that includes the first row and column equals data[0] times the matching minor
        // of this complement. For the rows (2, 1) and (3, 4) the complement is 4 - 1.5 * 1 = 2.5,
        // and the determinant is 2 * 2.5 = 5.
        const float ratio = data[i * columns] / data[0];
        for (int j = 1; j < columns; j++) {
            m[i - 1][j - 1] = data[i * columns + j] - ratio * data[j];
        }
    }
    return m.IsPMatrix(epsilon);
}

// Eliminates below pivot i of the square work matrix m.
static void EliminateBelowPivot(vxMatX& m, int i) {
    const int n = m.GetNumRows();
    // The pivot must not be zero; both callers compare it with epsilon first.
    const float d = 1.0f / m[i][i];
    for (int j = i + 1; j < n; j++) {
        const float s = d * m[j][i];
        m[j][i] = 0.0f;
        for (int k = i + 1; k < n; k++) {
            m[j][k] -= s * m[i][k];
        }
    }
}

// m = a + a^T for the square a: the definiteness tests look at the symmetric part only.
static void SetSumWithTranspose(vxMatX& m, const vxMatX& a) {
    const int n = a.GetNumRows();
    // The copy comes first and a is then read while m changes, so the two must be separate
    // matrices.
    m = a;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            m[i][j] += a[j][i];
        }
    }
}

// Runs Gaussian elimination on A + A^T and requires positive pivots. The sum doubles the diagonal,
// so epsilon is compared with twice the value: a single element 3 is tested as 6.
bool vxMatX::IsPositiveDefinite(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    vxWorkMatX m(n, n);
    SetSumWithTranspose(m, *this);
    for (int i = 0; i < n; i++) {
        // Every remaining diagonal element is tested, as a non-positive one already settles the
        // answer. For the rows (1, 2) and (2, 1) the sum has 2 on the diagonal and 4 beside it;
        // elimination leaves 2 - 2 * 4 = -6, so the result is false.
        for (int j = i; j < n; j++) {
            if (m[j][j] <= epsilon) {
                return false;
            }
        }
        EliminateBelowPivot(m, i);
    }
    return true;
}

bool vxMatX::IsPositiveSemiDefinite(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    vxWorkMatX m(n, n);
    SetSumWithTranspose(m, *this);
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            if (m[j][j] < -epsilon) {
                return false;
            }
            // A zero diagonal element is allowed only in a zero row and column.
            if (m[j][j] <= epsilon) {
                for (int k = 0; k < n; k++) {
                    if (std::fabs(m[j][k]) > epsilon || std::fabs(m[k][j]) > epsilon) {
                        return false;
                    }
                }
            }
        }
        // Dividing by a pivot this close to zero would blow up the remaining elements, so that
        // step is left out.
        if (m[i][i] > epsilon) {
            EliminateBelowPivot(m, i);
        }
    }
    return true;
}

bool vxMatX::IsSymmetricPositiveSemiDefinite(float epsilon) const {
    // Symmetry needs its own test, because the elimination works on A + A^T and cannot see an
    // asymmetry.
    if (!IsSquare() || !IsSymmetricWithin(*this, epsilon)) {
        return false;
    }
    return IsPositiveSemiDefinite(epsilon);
}

// Inverses

// Inverts a size-N block in place with the fixed-size matrix of that size.
template <class FixedMatrix>
static bool InvertFixed(float* block, int count, bool fast) {
    FixedMatrix m;
    memcpy(m.ToFloatPtr(), block, count * sizeof(float));
    const bool ok = fast ? m.InverseFastSelf() : m.InverseSelf();
    // Copied back on failure too, so after false the block holds whatever the fixed-size matrix
    // left in it.
    memcpy(block, m.ToFloatPtr(), count * sizeof(float));
    return ok;
}

static bool InvertBySize(vxMatX& m, bool fast) {
    if (!m.IsSquare()) {
        return false;
    }
    float* block = m.ToFloatPtr();
    switch (m.GetNumRows()) {
        case 1:
            // A value this close to zero counts as singular and is left unchanged.
            if (std::fabs(static_cast<double>(block[0])) < VX_MATRIX_INVERSE_EPSILON) {
                return false;
            }
            block[0] = 1.0f / block[0];
            return true;
        case 2: return InvertFixed<vxMat2>(block, 4, fast);
        case 3: return InvertFixed<vxMat3>(block, 9, fast);
        case 4: return InvertFixed<vxMat4>(block, 16, fast);
        case 5: return InvertFixed<vxMat5>(block, 25, fast);
        case 6: return InvertFixed<vxMat6>(block, 36, fast);
        // Larger sizes, and an empty matrix, go to the LU inverse, where the fast flag has no
        // effect.
        default: return m.InverseSelf_LU();
    }
}

bool vxMatX::InverseSelf() { return InvertBySize(*this, false); }

bool vxMatX::InverseFastSelf() { return InvertBySize(*this, true); }

// Works in place from the top row down and touches only the lower triangle. For the rows (2, 0)
// and (1, 4) it gives 0.5, then 0.25 and -(1 * 0.5) * 0.25 = -0.125.
bool vxMatX::LowerTriangularInverse() {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    for (int i = 0; i < n; i++) {
        float* row = data + i * n;
        const float d = row[i];
        // The rows above are already inverted at this point, so after false the matrix is a
        // mixture of both.
        if (d == 0.0f) {
            return false;
        }
        const double invD = 1.0 / d;
        row[i] = static_cast<float>(invD);
        // Row i still holds its own elements from column j on; the rows above are inverted.
        for (int j = 0; j < i; j++) {
            double sum = 0.0;
            for (int k = j; k < i; k++) {
                sum += row[k] * data[k * n + j];
            }
            row[j] = static_cast<float>(invD * -sum);
        }
    }
    return true;
}

bool vxMatX::UpperTriangularInverse() {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    // Mirrors the lower case: row i needs the finished rows below it, so the work goes upwards.
    for (int i = n - 1; i >= 0; i--) {
        float* row = data + i * n;
        const float d = row[i];
        if (d == 0.0f) {
            return false;
        }
        const double invD = 1.0 / d;
        row[i] = static_cast<float>(invD);
        // From the right, because the sum for column j reads the original elements of this row up
        // to j, which must not be overwritten yet.
        for (int j = n - 1; j > i; j--) {
            double sum = 0.0;
            for (int k = i + 1; k <= j; k++) {
                sum += row[k] * data[k * n + j];
            }
            row[j] = static_cast<float>(invD * -sum);
        }
    }
    return true;
}

// Inverts in place by turning one column after another into a column of the inverse. A false
// return leaves the matrix partly reduced.
bool vxMatX::Inverse_GaussJordan() {
    if (!IsSquare()) {
        return false;
    }
    const int n = rows;
    vxScratch16 usedBlock(n);
    vxScratch16 rowBlock(n * static_cast<int>(sizeof(int)));
    vxScratch16 columnBlock(n * static_cast<int>(sizeof(int)));
    byte* used = usedBlock.Bytes();
    int* pivotRow = rowBlock.Ints();
    int* pivotColumn = columnBlock.Ints();
    memset(used, 0, n);

    for (int i = 0; i < n; i++) {
        // Full pivoting: the first largest element among the unused rows and columns.
        float largest = 0.0f;
        int r = 0;
        int c = 0;
        for (int j = 0; j < n; j++) {
            if (used[j]) {
                continue;
            }
            for (int k = 0; k < n; k++) {
                if (!used[k] && std::fabs(data[j * n + k]) > largest) {
                    largest = std::fabs(data[j * n + k]);
                    r = j;
                    c = k;
                }
            }
        }
        // Everything left is zero, so the matrix is singular.
        if (largest == 0.0f) {
            return false;
        }
        // After the exchange the pivot sits at (c, c), so one mark retires both row c and column
        // c.
        used[c] = 1;
        if (r != c) {
            SwapRows(r, c);
        }
        pivotRow[i] = r;
        pivotColumn[i] = c;

        float* pivot = data + c * n;
        const float scale = 1.0f / pivot[c];
        // The pivot's place is reused for the inverse: set to 1 and then scaled, it becomes 1 /
        // pivot. Its old value must be read into scale before that.
        pivot[c] = 1.0f;
        for (int k = 0; k < n; k++) {
            pivot[k] *= scale;
        }
        for (int l = 0; l < n; l++) {
            if (l == c) {
                continue;
            }
            float* row = data + l * n;
            const float x = row[c];
            // The same reuse in the other rows: starting from 0, this place ends up as -x / pivot.
            row[c] = 0.0f;
            for (int k = 0; k < n; k++) {
                row[k] -= pivot[k] * x;
            }
        }
    }
    // Undo the row exchanges as column exchanges, last first.
    for (int i = n - 1; i >= 0; i--) {
        const int a = pivotRow[i];
        const int b = pivotColumn[i];
        if (a != b) {
            // For the rows (0, 1) and (2, 0), the pivot 2 causes a row exchange and the reduction
            // leaves (0.5, 0) and (0, 1). Exchanging the columns gives the inverse, (0, 0.5) and
            // (1, 0).
            for (int k = 0; k < n; k++) {
                std::swap(data[k * n + a], data[k * n + b]);
            }
        }
    }
    return true;
}

// Turns the inverse of A into that of A + alpha * v * w^T with the Sherman-Morrison formula. With
// A = 2 held as 0.5, v = w = 1 and alpha = 2, beta is 2 and the element becomes 0.5 - 0.25 = 0.25,
// which is 1 / 4.
bool vxMatX::Inverse_UpdateRankOne(const vxVecX& v, const vxVecX& w, float alpha) {
    vxWorkVecX y(rows);
    vxWorkVecX z(columns);
    // Both products need the old inverse, so they are complete before the first element is
    // changed.
    simdProcessor->MatX_MultiplyVecX(y, *this, v);
    simdProcessor->MatX_TransposeMulVecX(z, *this, w);

    float even = 0.0f;
    float odd = 0.0f;
    int i = 0;
    // The dot product is kept in two partial sums joined at the end. Float addition depends on the
    // order, so a single running sum could change the last bits of the result.
    for (; i + 1 < rows; i += 2) {
        even += w[i] * y[i];
        odd += w[i + 1] * y[i + 1];
    }
    if (i < rows) {
        even += w[i] * y[i];
    }
    const float beta = 1.0f + alpha * (even + odd);
    // The updated matrix would be singular; nothing has been written yet, so the inverse is
    // unchanged.
    if (beta == 0.0f) {
        return false;
    }
    const float s = alpha / beta;
    for (int r = 0; r < rows; r++) {
        const float sy = s * y[r];
        float* row = data + r * columns;
        for (int c = 0; c < columns; c++) {
            row[c] -= sy * z[c];
        }
    }
    return true;
}

bool vxMatX::Inverse_UpdateRowColumn(const vxVecX& v, const vxVecX& w, int r) {
    // The unit vector stands in for w in the first step and for v in the second, so it has to
    // cover both columns and rows.
    vxWorkVecX e(std::max(rows, columns));
    e.Zero();
    e[r] = 1.0f;
    // Column r is updated first, then row r. Either step can fail: the matrix between them may be
    // singular although the final one is not, and if the second fails the first stays applied.
    if (!Inverse_UpdateRankOne(v, e, 1.0f)) {
        return false;
    }
    return Inverse_UpdateRankOne(e, w, 1.0f);
}

// The inverse of the bordered matrix [[A, v], [w^T, c]], c = v[n] + w[n], from that of A:
// with y = A^-1 v, z^T = w^T A^-1 and the Schur complement s = c - w^T A^-1 v it is
// [[A^-1 + y z^T / s, -y / s], [-z^T / s, 1 / s]]. Two rank-one steps through diag(A, 1) would
// pass through a singular matrix whenever v[n] is 0. False, unchanged, when s is 0.
bool vxMatX::Inverse_UpdateIncrement(const vxVecX& v, const vxVecX& w) {
    const int n = rows;
    vxWorkVecX y(n);
    vxWorkVecX z(n);
    double wy = 0.0;
    for (int i = 0; i < n; i++) {
        double yi = 0.0;
        double zi = 0.0;
        for (int j = 0; j < n; j++) {
            yi += data[i * columns + j] * v[j];
            zi += w[j] * data[j * columns + i];
        }
        y[i] = static_cast<float>(yi);
        z[i] = static_cast<float>(zi);
        wy += w[i] * y[i];
    }
    // The corner is v[n] + w[n], whereas Update_Increment takes it from v alone, so both describe
    // the same matrix when w[n] is 0.
    const double s = static_cast<double>(v[n]) + w[n] - wy;
    if (s == 0.0) {
        return false;
    }
    const double invS = 1.0 / s;
    // Resizing comes after the test so that failure changes nothing. It may move the block and
    // changes columns, so row pointers are taken only afterwards, while n remains the old size.
    ChangeSize(n + 1, n + 1, true);
    for (int i = 0; i < n; i++) {
        float* row = data + i * columns;
        const double yi = y[i] * invS;
        for (int j = 0; j < n; j++) {
            // With A = 2 held as 0.5, v = (1, 3) and w = (1, 0), s is 3 - 0.5 = 2.5. The new rows
            // are (0.6, -0.2) and (-0.2, 0.4), the inverse of (2, 1) and (1, 3).
            row[j] = static_cast<float>(row[j] + yi * z[j]);
        }
        row[n] = static_cast<float>(-yi);
        data[n * columns + i] = static_cast<float>(-z[i] * invS);
    }
    data[n * columns + n] = static_cast<float>(invS);
    return true;
}

// Turns row and column r of A into those of the identity, whose inverse then has them too.
bool vxMatX::Inverse_UpdateDecrement(const vxVecX& v, const vxVecX& w, int r) {
    vxWorkVecX a(v.GetSize());
    vxWorkVecX b(w.GetSize());
    ToIdentityRowColumn(v, w, r, a, b);
    // On failure the size stays as it was, but the column step may already have been applied.
    if (!Inverse_UpdateRowColumn(a, b, r)) {
        return false;
    }
    // Row and column r are now separate from the rest, so what remains after dropping them is the
    // inverse of A without that row and column.
    RemoveRowColumn(r);
    return true;
}
