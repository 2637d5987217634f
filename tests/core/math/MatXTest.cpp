// The variable-size matrix: storage, resizing that keeps elements, row and column editing, the
// rank and size updates, the structural tests, the inverses and their updates, the matrix ring
// with held temporaries, and the LU factorisation with its solves and updates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/math/MatX.h"
#include "core/math/Matrix.h"
#include "tests/core/math/MatXTestSupport.h"

using vxMatXTest::ColumnOf;
using vxMatXTest::Product;
using vxMatXTest::RowOf;

// std::align moves q up to the next multiple of 16 and returns it, so the result equals p only if
// p was already aligned. An address ending in 8 would come back 8 bytes higher. The 64 bytes of
// space are more than the 15 that such a move can need, so the call can't fail for lack of room.
static bool IsAligned16(const void* p) {
    void* q = const_cast<void*>(p);
    size_t space = 64;
    return std::align(16, 1, q, space) == p;
}

// Element [i][j] gets its own flat index, i * columns + j, so a test can tell from a value where
// it was stored before an edit. In a 2 x 3 matrix, [1][2] holds 5.
static void FillCounting(vxMatX& m, int rows, int columns) {
    m.SetSize(rows, columns);
    for (int i = 0; i < rows * columns; i++) {
        m.ToFloatPtr()[i] = static_cast<float>(i);
    }
}

// Well-conditioned test matrices: random elements in [-1, 1) plus a dominant diagonal.
static void FillDominant(vxMatX& m, int n, int seed) {
    m.Random(n, n, seed, -1.0f, 1.0f);
    // Adding n puts the diagonal in [n - 1, n + 1), while the other n - 1 elements of a row add up
    // to at most n - 1 in magnitude. For n = 4 the diagonal is at least 3 against at most 3 beside
    // it, which lets elimination do without row exchanges.
    for (int i = 0; i < n; i++) {
        m[i][i] += static_cast<float>(n);
    }
}

// A 6 x 6 symmetric positive definite matrix.
static void FillSPD(vxMatX& m, int n, int seed) {
    vxMatX r;
    r.Random(n, n, seed);
    // A matrix times its own transpose is symmetric with no negative eigenvalue. Adding 1 to the
    // diagonal lifts every eigenvalue to at least 1, up to rounding, which makes the result
    // positive definite and easy to invert.
    m = r * r.Transpose();
    for (int i = 0; i < n; i++) {
        m[i][i] += 1.0f;
    }
}

// Sizes are compared first, so memcmp reads the same number of floats from both. The comparison is
// on bits: 0.0f and -0.0f count as different, and the padding after the last element is left out.
static bool SameBits(const vxMatX& a, const vxMatX& b) {
    return a.GetNumRows() == b.GetNumRows() && a.GetNumColumns() == b.GetNumColumns() &&
           memcmp(a.ToFloatPtr(), b.ToFloatPtr(), a.GetNumRows() * a.GetNumColumns() * sizeof(float)) == 0;
}

// Storage

TEST(MatX, StorageIsAlignedAndPaddedWithZeros) {
    vxMatX m(3, 3);
    // Nine elements are padded to the next multiple of four, 12 floats, and the three extra ones
    // must read 0.
    EXPECT_EQ(12, m.GetAllocated());
    EXPECT_TRUE(IsAligned16(m.ToFloatPtr()));
    for (int i = 9; i < 12; i++) {
        EXPECT_EQ(0.0f, m.ToFloatPtr()[i]) << i;
    }
    FillCounting(m, 3, 3);
    m.SetSize(2, 3);  // fits: the block stays, the new tail is cleared
    EXPECT_EQ(12, m.GetAllocated());
    // Six elements pad to eight. FillCounting had left 6 and 7 in these two slots, so zeros here
    // prove that SetSize cleared them.
    EXPECT_EQ(0.0f, m.ToFloatPtr()[6]);
    EXPECT_EQ(0.0f, m.ToFloatPtr()[7]);
    m.SetSize(4, 4);
    EXPECT_EQ(16, m.GetAllocated());

    alignas(16) float block[16];
    // The block starts full of 5s, so a zero found later in its padding can only have been written
    // by the matrix.
    for (float& f : block) {
        f = 5.0f;
    }
    vxMatX b;
    b.SetData(2, 3, block);
    // An allocated count of -1 marks storage that the matrix borrows and does not own.
    EXPECT_EQ(-1, b.GetAllocated());
    EXPECT_EQ(0.0f, block[6]);
    EXPECT_EQ(0.0f, block[7]);
    b.SetSize(3, 5);  // never replaced, whatever the size
    EXPECT_EQ(block, b.ToFloatPtr());
    EXPECT_EQ(0.0f, block[15]);
}

TEST(MatX, ChangeSizeKeepsTheOverlap) {
    // Each case runs on owned storage (a new block when it must grow) and on a large borrowed
    // block (always rearranged in place).
    struct Case {
        int r0, c0, r1, c1;
    };
    // The shapes change rows and columns separately and together, up and down. A new column count
    // shifts the flat index of every row after the first, so rows have to move even where the
    // total shrinks. The last case changes nothing and must keep everything.
    const Case cases[] = {{2, 3, 3, 2}, {2, 2, 2, 3}, {3, 3, 2, 2}, {2, 2, 4, 5}, {4, 5, 2, 2}, {3, 2, 3, 2}};
    for (const Case& c : cases) {
        for (int borrowed = 0; borrowed < 2; borrowed++) {
            // The largest shape, 4 x 5, takes 20 floats, so 32 leave room for each case to be
            // rearranged inside the borrowed block.
            alignas(16) float block[32];
            vxMatX m;
            if (borrowed) {
                m.SetData(c.r0, c.c0, block);
            }
            FillCounting(m, c.r0, c.c0);
            m.ChangeSize(c.r1, c.c1, true);
            ASSERT_EQ(c.r1, m.GetNumRows());
            ASSERT_EQ(c.c1, m.GetNumColumns());
            for (int i = 0; i < c.r1; i++) {
                for (int j = 0; j < c.c1; j++) {
                    // An element inside both shapes keeps its old value, found through the old
                    // column count; a new one is 0. Going from 2 x 3 to 3 x 2, [1][1] must still
                    // be 1 * 3 + 1 = 4 although its flat index is now 3, and [2][0] must be 0.
                    const float expected = (i < c.r0 && j < c.c0) ? static_cast<float>(i * c.c0 + j) : 0.0f;
                    EXPECT_EQ(expected, m[i][j]) << c.r0 << "x" << c.c0 << " -> " << c.r1 << "x" << c.c1 << " borrowed "
                                                 << borrowed << " at " << i << "," << j;
                }
            }
            const int count = c.r1 * c.c1;
            for (int i = count; i < vxPaddedFloatCount(count); i++) {
                EXPECT_EQ(0.0f, m.ToFloatPtr()[i]);
            }
        }
    }
}

TEST(MatX, RemovingRowsAndColumns) {
    vxMatX m;
    FillCounting(m, 3, 3);
    m.RemoveRowColumn(1);
    ASSERT_EQ(2, m.GetNumRows());
    ASSERT_EQ(2, m.GetNumColumns());
    const float expected[4] = {0, 2, 6, 8};
    EXPECT_EQ(0, memcmp(expected, m.ToFloatPtr(), sizeof(expected)));
    m.RemoveRow(0);  // 1 x 2: its padding is cleared
    // These two slots held 6 and 8 while the matrix was 2 x 2.
    EXPECT_EQ(0.0f, m.ToFloatPtr()[2]);
    EXPECT_EQ(0.0f, m.ToFloatPtr()[3]);

    // Every index of a non-square matrix, against element-wise removal.
    const int rows = 4;
    const int columns = 5;
    for (int r = 0; r < 4; r++) {
        vxMatX a, b, c, orig;
        FillCounting(orig, rows, columns);
        a = orig;
        a.RemoveRow(r);
        b = orig;
        b.RemoveColumn(r);
        c = orig;
        c.RemoveRowColumn(r);
        for (int i = 0; i < rows - 1; i++) {
            for (int j = 0; j < columns; j++) {
                // Rows before r stay in place and later ones move up by one: with r = 1, row 1 of
                // the result is row 2 of the original. The column checks below shift j in the same
                // way.
                EXPECT_EQ(orig[i < r ? i : i + 1][j], a[i][j]);
            }
        }
        for (int i = 0; i < rows; i++) {
            for (int j = 0; j < columns - 1; j++) {
                EXPECT_EQ(orig[i][j < r ? j : j + 1], b[i][j]);
            }
        }
        for (int i = 0; i < rows - 1; i++) {
            for (int j = 0; j < columns - 1; j++) {
                EXPECT_EQ(orig[i < r ? i : i + 1][j < r ? j : j + 1], c[i][j]);
            }
        }
    }

    FillCounting(m, 3, 3);
    // The rows are now 6 7 8, 3 4 5 and 0 1 2, and clearing above the diagonal leaves 6 0 0, 3 4 0
    // and 0 1 2.
    m.SwapRows(0, 2);
    EXPECT_EQ(6.0f, m[0][0]);
    EXPECT_EQ(2.0f, m[2][2]);
    m.ClearUpperTriangle();
    const float lower[9] = {6, 0, 0, 3, 4, 0, 0, 1, 2};
    EXPECT_EQ(0, memcmp(lower, m.ToFloatPtr(), sizeof(lower)));
}

TEST(MatX, RankAndSizeUpdates) {
    vxMatX m;
    m.SetSize(2, 2);
    m[0][0] = 10;
    m[0][1] = 11;
    m[1][0] = 12;
    m[1][1] = 13;
    vxVecX v(3), w(3);
    for (int i = 0; i < 3; i++) {
        v[i] = static_cast<float>(i + 1);
        w[i] = static_cast<float>(i + 4);
    }
    vxMatX sym;
    sym = m;
    // The vectors are one longer than the old matrix: v becomes the new last column and w the new
    // last row. The corner belongs to both and is taken from v, so it is 3 and w[2] = 6 does not
    // appear.
    m.Update_Increment(v, w);
    const float grown[9] = {10, 11, 1, 12, 13, 2, 4, 5, 3};
    EXPECT_EQ(0, memcmp(grown, m.ToFloatPtr(), sizeof(grown)));
    sym.Update_IncrementSymmetric(v);
    const float grownSym[9] = {10, 11, 1, 12, 13, 2, 1, 2, 3};
    EXPECT_EQ(0, memcmp(grownSym, sym.ToFloatPtr(), sizeof(grownSym)));

    m.Zero(3, 3);
    // v is added to column 1 and w to row 1, so the element where they cross receives both: 2 + 5
    // = 7.
    m.Update_RowColumn(v, w, 1);
    const float rowColumn[9] = {0, 1, 0, 4, 2 + 5, 6, 0, 3, 0};
    EXPECT_EQ(0, memcmp(rowColumn, m.ToFloatPtr(), sizeof(rowColumn)));
    m.Zero(3, 3);
    // In the symmetric form one vector serves as row and column, and the crossing element gets
    // v[2] = 3 once, not twice.
    m.Update_RowColumnSymmetric(v, 2);
    const float rowColumnSym[9] = {0, 0, 1, 0, 0, 2, 1, 2, 3};
    EXPECT_EQ(0, memcmp(rowColumnSym, m.ToFloatPtr(), sizeof(rowColumnSym)));
    m.Zero(3, 3);
    m.Update_RankOne(v, w, 2.0f);
    EXPECT_EQ(2.0f * 3.0f * 5.0f, m[2][1]);
    // This subtracts v[2] * v[1] = 3 * 2 from the 30 already at [2][1], which leaves 24. Removing
    // row and column 0 then moves that element to [1][0].
    m.Update_RankOneSymmetric(v, -1.0f);
    EXPECT_EQ(2.0f * 3.0f * 5.0f - 6.0f, m[2][1]);
    m.Update_Decrement(0);
    EXPECT_EQ(2, m.GetNumRows());
    EXPECT_EQ(2.0f * 3.0f * 5.0f - 6.0f, m[1][0]);
}

// Structural tests

TEST(MatX, StructuralTests) {
    // The principal minors are 1, 1 and 1 * 1 - (-3) * 0 = 1, all positive, so this is a P-matrix.
    // Its symmetric part has -1.5 off the diagonal and a determinant of 1 - 2.25 = -1.25, so it is
    // not positive definite. The two tests must not be confused.
    vxMatX p(2, 2);
    p[0][0] = 1;
    p[0][1] = -3;
    p[1][0] = 0;
    p[1][1] = 1;
    EXPECT_TRUE(p.IsPMatrix(0.0f));
    EXPECT_FALSE(p.IsPositiveDefinite(0.0f));

    vxMatX z;
    z.Zero(3, 3);
    // A zero pivot is acceptable for a semi-definite matrix as long as the rest of its row and
    // column is zero too.
    EXPECT_TRUE(z.IsPositiveSemiDefinite(1e-6f));
    vxVecX d(2);
    d[0] = 1;
    d[1] = -1;
    vxMatX diag;
    diag.Diag(d);
    EXPECT_FALSE(diag.IsPositiveSemiDefinite(1e-6f));
    // A zero diagonal element with a non-zero row beside it.
    vxMatX semi(2, 2);
    // The determinant is 0 * 4 - 1 * 1 = -1, so one eigenvalue is negative even though no diagonal
    // element is.
    semi[0][0] = 0;
    semi[0][1] = 1;
    semi[1][0] = 1;
    semi[1][1] = 4;
    EXPECT_FALSE(semi.IsPositiveSemiDefinite(1e-6f));
    EXPECT_FALSE(semi.IsSymmetricPositiveSemiDefinite(1e-6f));

    vxMatX spd;
    FillSPD(spd, 6, 3);
    EXPECT_TRUE(spd.IsPositiveDefinite(1e-6f));
    EXPECT_TRUE(spd.IsPositiveSemiDefinite(1e-6f));
    EXPECT_TRUE(spd.IsSymmetricPositiveSemiDefinite(1e-5f));
    EXPECT_TRUE(spd.IsPMatrix(1e-6f));
    spd[0][1] += 1.0f;  // no longer symmetric
    EXPECT_FALSE(spd.IsSymmetricPositiveSemiDefinite(1e-5f));

    vxMatX swap(2, 2);
    swap[0][0] = 0;
    swap[0][1] = 1;
    swap[1][0] = 1;
    swap[1][1] = 0;
    EXPECT_TRUE(swap.IsSelfInverse(1e-6f));
    EXPECT_TRUE(swap.IsSelfInverseStrict(1e-6f));
    // A quarter turn applied twice gives minus the identity, so it is not its own inverse,
    // although its elements differ from those of swap only in one sign.
    vxMatX rotation(2, 2);
    rotation[0][0] = 0;
    rotation[0][1] = 1;
    rotation[1][0] = -1;
    rotation[1][1] = 0;
    EXPECT_FALSE(rotation.IsSelfInverse(1e-6f));
    vxMatX one(1, 1);
    one[0][0] = -1.0f;
    EXPECT_TRUE(one.IsSelfInverse(0.0f));

    // Not square fails every test; empty square passes every test.
    vxMatX wide(2, 3);
    wide.Zero();
    vxMatX empty(0, 0);
    // Both matrices go through the same calls. The wide one is all zeros, so it would pass the
    // semi-definite tests on its values; its shape alone has to fail it.
    for (const vxMatX* m : {&wide, &empty}) {
        const bool expected = m == &empty;
        EXPECT_EQ(expected, m->IsSelfInverse(0.1f));
        EXPECT_EQ(expected, m->IsSelfInverseStrict(0.1f));
        EXPECT_EQ(expected, m->IsPMatrix(0.1f));
        EXPECT_EQ(expected, m->IsPositiveDefinite(0.1f));
        EXPECT_EQ(expected, m->IsPositiveSemiDefinite(0.1f));
        EXPECT_EQ(expected, m->IsSymmetricPositiveSemiDefinite(0.1f));
    }

    vxMatX id;
    id.Identity(3, 3);
    EXPECT_TRUE(id.IsIdentity(0.0f));
    id[1][2] = 0.25f;
    EXPECT_TRUE(id.IsIdentity(0.25f));  // a difference equal to epsilon passes
    EXPECT_FALSE(id.IsIdentity(0.2f));
}

// Inverses

TEST(MatX, GaussJordanAndTriangularInverses) {
    // Both diagonal elements are 0, so the inversion works only if it exchanges rows to find a
    // pivot. The matrix is its own inverse, and the result is required to the bit.
    vxMatX swap(2, 2);
    swap[0][0] = 0;
    swap[0][1] = 1;
    swap[1][0] = 1;
    swap[1][1] = 0;
    vxMatX orig;
    orig = swap;
    EXPECT_TRUE(swap.Inverse_GaussJordan());
    EXPECT_TRUE(SameBits(orig, swap));
    vxMatX zero;
    zero.Zero(3, 3);
    EXPECT_FALSE(zero.Inverse_GaussJordan());

    // These matrices are random without a strengthened diagonal and may be poorly conditioned,
    // hence the looser 1e-3 here against 1e-5 for the triangular inverses below.
    for (int n = 1; n <= 9; n++) {
        vxMatX a, inv, product;
        a.Random(n, n, n, -1.0f, 1.0f);
        inv = a;
        ASSERT_TRUE(inv.Inverse_GaussJordan()) << n;
        product = a * inv;
        EXPECT_TRUE(product.IsIdentity(1e-3f)) << n << "\n" << product.ToString(4);

        vxMatX lower, upper;
        FillDominant(lower, n, n + 20);
        upper = lower;
        lower.ClearUpperTriangle();
        // The upper triangle is the transpose of the lower one, so both inverses face the same
        // numbers with the same dominant diagonal.
        upper = lower.Transpose();
        vxMatX lowerInv, upperInv;
        lowerInv = lower;
        upperInv = upper;
        ASSERT_TRUE(lowerInv.LowerTriangularInverse());
        ASSERT_TRUE(upperInv.UpperTriangularInverse());
        product = lower * lowerInv;
        EXPECT_TRUE(product.IsIdentity(1e-5f)) << n;
        product = upper * upperInv;
        EXPECT_TRUE(product.IsIdentity(1e-5f)) << n;
    }

    vxMatX l;
    l.Identity(3, 3);
    // This diagonal matrix counts as both lower and upper triangular. Each inverse has to divide
    // by the diagonal and so must refuse the 0. It is rebuilt before the second call because the
    // first may have written to it.
    l[1][1] = 0.0f;
    EXPECT_FALSE(l.LowerTriangularInverse());
    l.Identity(3, 3);
    l[1][1] = 0.0f;
    EXPECT_FALSE(l.UpperTriangularInverse());
}

TEST(MatX, InverseUpdatesMatchANewInverse) {
    vxMatX single(1, 1);
    single[0][0] = 1.0f;
    vxVecX one(1);
    one[0] = 1.0f;
    // The matrix holds an inverse, here that of 1. The update works on it directly and must give
    // the inverse of 1 + 2 * 1 * 1 = 3.
    EXPECT_TRUE(single.Inverse_UpdateRankOne(one, one, 2.0f));
    EXPECT_FLOAT_EQ(1.0f / 3.0f, single[0][0]);
    // beta exactly 0: false, and nothing changes.
    single[0][0] = 1.0f;
    vxMatX unchanged;
    unchanged = single;
    // The divisor of the update, 1 + alpha * w^T * A^-1 * v, is 1 - 1 = 0 here: the changed matrix
    // would be 0 and has no inverse.
    EXPECT_FALSE(single.Inverse_UpdateRankOne(one, one, -1.0f));
    EXPECT_TRUE(SameBits(unchanged, single));

    const int n = 6;
    vxMatX a;
    FillSPD(a, n, 7);
    vxVecX v, w;
    v.Random(n, 2);
    w.Random(n, 1);

    // Throughout this test m1 is inverted first and then updated, while m2 takes the change first
    // and is inverted afterwards. Both should end as the inverse of the same changed matrix.
    vxMatX m1, m2;
    m1 = a;
    m2 = a;
    m1.Inverse_GaussJordan();
    m2.Update_RankOne(v, w, 1.0f);
    m2.Inverse_GaussJordan();
    ASSERT_TRUE(m1.Inverse_UpdateRankOne(v, w, 1.0f));
    EXPECT_TRUE(m1.Compare(m2, 1e-4f));

    for (int r = 0; r < n; r++) {
        vxVecX wr;
        wr = w;
        // Row r and column r cross at [r][r]. With wr[r] at 0 that element changes by v[r] alone.
        wr[r] = 0.0f;
        m1 = a;
        m2 = a;
        m1.Inverse_GaussJordan();
        m2.Update_RowColumn(v, wr, r);
        m2.Inverse_GaussJordan();
        ASSERT_TRUE(m1.Inverse_UpdateRowColumn(v, wr, r));
        EXPECT_TRUE(m1.Compare(m2, 1e-3f)) << r;

        m1 = a;
        m2 = a;
        m1.Inverse_GaussJordan();
        m2.RemoveRowColumn(r);
        m2.Inverse_GaussJordan();
        // The row and column to remove are passed in from a, because m1 by now holds the inverse
        // and no longer shows them.
        ASSERT_TRUE(m1.Inverse_UpdateDecrement(ColumnOf(a, r), RowOf(a, r), r));
        EXPECT_TRUE(m1.Compare(m2, 1e-3f)) << r;
    }

    vxVecX vi(n + 1), wi(n + 1);
    vi.Zero();
    wi.Zero();
    vi[0] = 3534.0f / 32768.0f;
    wi[0] = 7067.0f / 32768.0f;
    // The last element of vi is the new corner. It keeps the grown matrix far from singular: the
    // new row and column can take at most about 0.108 * 0.216 = 0.023 off the 2, since the inverse
    // of a has no eigenvalue above 1.
    vi[n] = 2.0f;
    m1 = a;
    m2 = a;
    m1.Inverse_GaussJordan();
    m2.Update_Increment(vi, wi);
    m2.Inverse_GaussJordan();
    ASSERT_TRUE(m1.Inverse_UpdateIncrement(vi, wi));
    EXPECT_TRUE(m1.Compare(m2, 1e-4f));
}

// Runs the fixed-size inverse on a plain float block. The block is read and written back whole, so
// it must hold at least sizeof(FixedMatrix) bytes, and it receives the matrix back even when the
// inverse reports failure.
template <class FixedMatrix>
static bool InvertAs(float* block, bool fast) {
    FixedMatrix m;
    memcpy(m.ToFloatPtr(), block, sizeof(m));
    const bool ok = fast ? m.InverseFastSelf() : m.InverseSelf();
    memcpy(block, m.ToFloatPtr(), sizeof(m));
    return ok;
}

// Turns a run-time size into the matching fixed type. Every size not listed is treated as 6, so
// callers have to stay within 2 to 6.
static bool FixedInverse(int n, float* block, bool fast) {
    switch (n) {
        case 2: return InvertAs<vxMat2>(block, fast);
        case 3: return InvertAs<vxMat3>(block, fast);
        case 4: return InvertAs<vxMat4>(block, fast);
        case 5: return InvertAs<vxMat5>(block, fast);
        default: return InvertAs<vxMat6>(block, fast);
    }
}

TEST(MatX, InverseSelfChoosesBySize) {
    vxMatX tiny(1, 1);
    // The reciprocal, 1e15, would fit in a float, but so small an element is still taken as
    // singular, and it must survive both refusals.
    tiny[0][0] = 1e-15f;
    EXPECT_FALSE(tiny.InverseSelf());
    EXPECT_FALSE(tiny.InverseFastSelf());
    EXPECT_EQ(1e-15f, tiny[0][0]);
    tiny[0][0] = 4.0f;
    EXPECT_TRUE(tiny.InverseSelf());
    EXPECT_EQ(0.25f, tiny[0][0]);

    // 2 to 6 give the fixed-size results bit for bit.
    for (int n = 2; n <= 6; n++) {
        vxMatX m;
        // InverseSelf and InverseFastSelf may round differently, so each one has its own copy of
        // the input and its own fixed-size counterpart.
        FillDominant(m, n, n);
        vxMatX viaX, viaXFast;
        viaX = m;
        viaXFast = m;
        ASSERT_TRUE(viaX.InverseSelf());
        ASSERT_TRUE(viaXFast.InverseFastSelf());
        float fixed[36];
        float fixedFast[36];
        memcpy(fixed, m.ToFloatPtr(), n * n * sizeof(float));
        memcpy(fixedFast, m.ToFloatPtr(), n * n * sizeof(float));
        EXPECT_TRUE(FixedInverse(n, fixed, false));
        EXPECT_TRUE(FixedInverse(n, fixedFast, true));
        EXPECT_EQ(0, memcmp(fixed, viaX.ToFloatPtr(), n * n * sizeof(float))) << n;
        EXPECT_EQ(0, memcmp(fixedFast, viaXFast.ToFloatPtr(), n * n * sizeof(float))) << n;
    }

    // 7 and up go through the LU inverse.
    vxMatX seven, viaLU;
    FillDominant(seven, 7, 70);
    viaLU = seven;
    ASSERT_TRUE(seven.InverseSelf());
    ASSERT_TRUE(viaLU.InverseSelf_LU());
    EXPECT_TRUE(SameBits(seven, viaLU));

    vxMatX wide(2, 3);
    // A matrix that is not square gets false back and not an attempt on part of it.
    wide.Zero();
    EXPECT_FALSE(wide.InverseSelf());
}

// A failed inversion leaves the matrix exactly as it was.
TEST(MatX, FailedInverseLeavesTheMatrixUnchanged) {
    for (int n = 2; n <= 12; n++) {
        // Small integers with two equal columns: singular, with exact arithmetic, so the
        // elimination meets an exact zero pivot and the adjugate an exact zero determinant.
        vxMatX m(n, n);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                // The values are whole numbers from -2 to 2. For i = 1 and j = 2 the sum is 7 + 6
                // + 2 = 15, the remainder 0 and the element -2.
                m[i][j] = static_cast<float>((i * 7 + j * 3 + i * j) % 5 - 2);
            }
            m[i][1] = m[i][0];
        }
        vxMatX before;
        before = m;
        EXPECT_FALSE(m.InverseSelf_LU()) << n;
        EXPECT_TRUE(SameBits(before, m)) << n;
        // A singular matrix has a valid determinant, so this returns 0 where the inverse reports
        // failure. The factorisation behind it must not show in m.
        EXPECT_EQ(0.0f, m.Determinant_LU()) << n;
        EXPECT_TRUE(SameBits(before, m)) << n;
        EXPECT_FALSE(m.InverseSelf()) << n;
        EXPECT_TRUE(SameBits(before, m)) << n;
        // The partitioned inverses test other determinants; whenever they fail, nothing changed.
        vxMatX fast;
        fast = m;
        // The fast form may succeed on this input through rounding or its different block
        // determinants, so only the failing case is checked.
        if (!fast.InverseFastSelf()) {
            EXPECT_TRUE(SameBits(before, fast)) << n;
        }
    }
    vxMatX zero;
    // At 9 x 9 the inverse takes the LU route, which meets a zero pivot in the very first column.
    zero.Zero(9, 9);
    vxMatX before;
    before = zero;
    EXPECT_FALSE(zero.InverseSelf());
    EXPECT_TRUE(SameBits(before, zero));
}

// The matrix ring

TEST(MatX, ProductsAndHeldTemporaries) {
    const int n = 24;  // 576 floats: two products do not fit the ring together
    vxMatX a, b, c, d;
    a.Random(n, n, 1, -1.0f, 1.0f);
    b.Random(n, n, 2, -1.0f, 1.0f);
    c.Random(n, n, 3, -1.0f, 1.0f);
    d.Random(n, n, 4, -1.0f, 1.0f);

    vxMatX ab, cd, expected;
    // The reference products go straight into matrices with their own storage, so no ring
    // temporary can affect them.
    a.Multiply(ab, b);
    c.Multiply(cd, d);
    expected = ab;
    expected += cd;

    vxMatX result;
    // Both products are temporaries that live until the end of this statement. The second must not
    // be placed over the first, or the sum would add c * d to a damaged a * b.
    result = (a * b) + (c * d);
    EXPECT_TRUE(SameBits(expected, result));

    vxMatX reset;
    {
        vxMatX kept = a * b;  // a named holder of ring storage
        reset = d;            // resets the ring index
        vxMatX later = c * d;
        // The assignment to reset put the ring index back to its start while kept was still alive.
        // The next temporary must get other storage, and the two bit comparisons prove that
        // neither overwrote the other.
        EXPECT_NE(kept.ToFloatPtr(), later.ToFloatPtr());
        EXPECT_TRUE(SameBits(ab, kept));
        EXPECT_TRUE(SameBits(cd, later));

        vxMatX product;
        product = a;
        product *= b;
        EXPECT_TRUE(SameBits(ab, product));
        EXPECT_TRUE(product.Compare(Product(a, b), 1e-5f));
    }

    // A result larger than the ring lives on the heap.
    vxMatX big, bigT;
    // The transpose has 40 * 30 = 1200 elements. The last element and one from the middle show
    // that rows and columns were exchanged across the whole matrix.
    big.Random(40, 30, 5);
    bigT = big.Transpose();
    EXPECT_EQ(30, bigT.GetNumRows());
    EXPECT_EQ(big[39][29], bigT[29][39]);
    EXPECT_EQ(big[3][7], bigT[7][3]);

    // The ring starts again after every assignment.
    vxMatX small;
    FillCounting(small, 2, 2);
    reset = small;
    const float* start;
    {
        // The inner block ends the life of t before the next assignment. If t still held the start
        // of the ring, the later temporary would have to go elsewhere and the address check would
        // fail.
        vxMatX t = small * 2.0f;
        start = t.ToFloatPtr();
        // The preceding assignment set the index to 0, and a 2 x 2 result takes 4 floats.
        EXPECT_EQ(4, vxMatX::TempRingIndex());
    }
    reset = small;
    vxMatX t2 = small.Transpose();
    EXPECT_EQ(start, t2.ToFloatPtr());
    EXPECT_EQ(2.0f, t2[0][1]);
}

// The products' bits on a table of shapes: the order of every element's sum is part of the
// result, so a faster layout that reorders one shows here. The shapes take the short
// single-precision sums, the panels of eight columns with odd and even row and term counts,
// the columns after the last panel, and terms beyond what a panel holds.
TEST(MatX, ProductsKeepTheirBits) {
    const struct {
        int rows;
        int terms;
        int columns;
        uint32_t hash;
    } shapes[] = {
        {3, 4, 6, 373031899u},     {6, 6, 5, 2422925768u},   {6, 6, 6, 787153612u},     {7, 7, 7, 229555033u},
        {8, 8, 8, 267034273u},     {1, 9, 8, 2476294895u},   {2, 1, 16, 3469358879u},   {5, 3, 13, 3005056550u},
        {16, 16, 16, 2712586172u}, {17, 31, 33, 364887057u}, {32, 32, 32, 13151434u},   {33, 17, 40, 1028569666u},
        {64, 64, 64, 1750192865u}, {4, 129, 8, 1728239419u}, {3, 200, 11, 1452769111u},
    };
    for (const auto& shape : shapes) {
        uint32_t hash = 2166136261u;
        // One hash runs through all three seeds, so a mismatch names the shape but not the seed.
        // The stored values also depend on the sequence of Random: changing the generator changes
        // them even if the product stays the same.
        for (int seed = 1; seed <= 3; seed++) {
            vxMatX a, b, c;
            a.Random(shape.rows, shape.terms, seed, -1.0f, 1.0f);
            b.Random(shape.terms, shape.columns, seed + 100, -1.0f, 1.0f);
            a.Multiply(c, b);
            ASSERT_EQ(shape.rows, c.GetNumRows());
            ASSERT_EQ(shape.columns, c.GetNumColumns());
            for (int i = 0; i < shape.rows * shape.columns; i++) {
                uint32_t bits;
                // The element is hashed by its bit pattern, so a difference in the last bit or in
                // the sign of a zero changes the result. Each step mixes before it multiplies,
                // which makes the order of elements count; the unsigned product wraps by
                // definition.
                memcpy(&bits, c.ToFloatPtr() + i, sizeof(bits));
                hash = (hash ^ bits) * 16777619u;
            }
        }
        EXPECT_EQ(shape.hash, hash) << shape.rows << "x" << shape.terms << " * " << shape.terms << "x" << shape.columns;
    }
}

TEST(MatX, VectorProductsAndText) {
    vxMatX m;
    FillCounting(m, 2, 3);
    vxVecX v(3);
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    vxVecX r;
    r = m * v;
    ASSERT_EQ(2, r.GetSize());
    EXPECT_EQ(0 * 1 + 1 * 2 + 2 * 3, r[0]);
    EXPECT_EQ(3 * 1 + 4 * 2 + 5 * 3, r[1]);
    vxVecX u(2);
    u[0] = 1;
    u[1] = -1;
    // A vector on the left is multiplied as a row: u = (1, -1) subtracts row 1 from row 0, which
    // gives -3 in each column. TransposeMultiply reaches the same numbers through the transposed
    // matrix.
    r = u * m;
    ASSERT_EQ(3, r.GetSize());
    EXPECT_EQ(-3.0f, r[2]);
    m.TransposeMultiply(r, u);
    EXPECT_EQ(3, r.GetSize());
    EXPECT_EQ(-3.0f, r[0]);

    m[0][1] = 1.5f;
    // The precision is an upper limit: trailing zeros are dropped, so 1.5 is not printed as 1.50.
    // Rows are joined by a space like the elements, with no line break.
    EXPECT_EQ(std::string("0 1.5 2 3 4 5"), m.ToString(2));

    vxMatX rnd;
    rnd.Random(2, 2, 1);
    // Pins the first value that seed 1 produces, on which the repeatable inputs of these tests
    // rest.
    EXPECT_EQ(3534.0f / 32768.0f, rnd[0][0]);
}

// LU

TEST(MatX, LUFactorPivotsOnTheLargestBelow) {
    vxMatX swap(2, 2);
    swap[0][0] = 0;
    swap[0][1] = 1;
    swap[1][0] = 1;
    swap[1][1] = 0;
    vxMatX m;
    m = swap;
    int index[2];
    float det = 99.0f;
    // The first column is 0 over 1, so the rows are exchanged. index[i] tells which original row
    // now stands at i, and the single exchange turns the product of the pivots, 1, into a
    // determinant of -1.
    ASSERT_TRUE(m.LU_Factor(index, &det));
    EXPECT_EQ(1, index[0]);
    EXPECT_EQ(0, index[1]);
    EXPECT_EQ(-1.0f, det);
    vxMatX L, U;
    m.LU_UnpackFactors(L, U);
    EXPECT_TRUE(L.IsIdentity(0.0f));
    EXPECT_TRUE(U.IsIdentity(0.0f));
    m = swap;
    det = 99.0f;
    // A null index means no row exchanges, so the same matrix now stops at its zero first pivot.
    EXPECT_FALSE(m.LU_Factor(nullptr, &det));
    EXPECT_EQ(99.0f, det);  // not written on failure

    vxMatX tie(2, 2);
    tie[0][0] = 2;
    tie[0][1] = 1;
    tie[1][0] = 2;
    tie[1][1] = 3;
    // Both candidates for the first pivot are 2, and on a tie the upper row stays.
    ASSERT_TRUE(tie.LU_Factor(index, &det));
    EXPECT_EQ(0, index[0]);
    EXPECT_EQ(1, index[1]);
    // Both factors share the matrix: the multiplier 2 / 2 = 1 sits below the diagonal, and U above
    // and on it, with 3 - 1 * 1 = 2 as the second pivot. The ones on the diagonal of L are not
    // stored. The determinant is 2 * 2 = 4.
    EXPECT_EQ(1.0f, tie[1][0]);
    EXPECT_EQ(2.0f, tie[0][0]);
    EXPECT_EQ(1.0f, tie[0][1]);
    EXPECT_EQ(2.0f, tie[1][1]);
    EXPECT_EQ(4.0f, det);

    // A zero column stops both forms.
    vxMatX singular;
    singular.Random(4, 4, 9);
    for (int i = 0; i < 4; i++) {
        // Elimination only ever subtracts multiples of this column's own zeros, so it stays
        // exactly 0 and no row exchange can supply a pivot.
        singular[i][2] = 0.0f;
    }
    int index4[4];
    vxMatX copy;
    copy = singular;
    EXPECT_FALSE(copy.LU_Factor(index4));
    copy = singular;
    EXPECT_FALSE(copy.LU_Factor(nullptr));
}

// Reference determinant by elimination in double precision with partial pivoting.
static double ReferenceDeterminant(const vxMatX& m) {
    const int n = m.GetNumRows();
    std::vector<double> a(n * n);
    for (int i = 0; i < n * n; i++) {
        a[i] = m.ToFloatPtr()[i];
    }
    double det = 1.0;
    for (int i = 0; i < n; i++) {
        int p = i;
        for (int j = i + 1; j < n; j++) {
            if (std::fabs(a[j * n + i]) > std::fabs(a[p * n + i])) {
                p = j;
            }
        }
        if (p != i) {
            for (int k = 0; k < n; k++) {
                std::swap(a[i * n + k], a[p * n + k]);
            }
            det = -det;
        }
        det *= a[i * n + i];
        for (int j = i + 1; j < n; j++) {
            const double f = a[j * n + i] / a[i * n + i];
            for (int k = i; k < n; k++) {
                a[j * n + k] -= f * a[i * n + k];
            }
        }
    }
    return det;
}

TEST(MatX, LUFactorRebuildsSolvesAndInverts) {
    for (int n = 1; n <= 12; n++) {
        for (int pivoting = 0; pivoting < 2; pivoting++) {
            vxMatX a;
            if (pivoting) {
                a.Random(n, n, 100 + n, -1.0f, 1.0f);  // pivots are needed
            } else {
                FillDominant(a, n, 200 + n);
            }
            int index[12];
            int* idx = pivoting ? index : nullptr;
            vxMatX f;
            f = a;
            float det = 0.0f;
            ASSERT_TRUE(f.LU_Factor(idx, &det)) << n;
            const double refDet = ReferenceDeterminant(a);
            // The bound is mostly relative, because a dominant 12 x 12 matrix has a determinant in
            // the region of 12^12, about 9e12. The fixed 1e-6 covers determinants close to 0.
            EXPECT_NEAR(refDet, det, 1e-4 * std::fabs(refDet) + 1e-6) << n;

            vxMatX rebuilt;
            f.LU_MultiplyFactors(rebuilt, idx);
            EXPECT_TRUE(rebuilt.Compare(a, 1e-5f)) << n << " pivoting " << pivoting;
            // Only without pivoting does L * U equal a itself; with it the product would have its
            // rows in pivot order.
            if (!pivoting) {
                vxMatX L, U;
                f.LU_UnpackFactors(L, U);
                EXPECT_TRUE((L * U).Compare(a, 1e-5f)) << n;
                for (int i = 0; i < n; i++) {
                    EXPECT_EQ(1.0f, L[i][i]);
                    for (int j = i + 1; j < n; j++) {
                        EXPECT_EQ(0.0f, L[i][j]);
                        EXPECT_EQ(0.0f, U[j][i]);
                    }
                }
            }

            vxVecX b, x(n), check;
            b.Random(n, 5, -1.0f, 1.0f);
            f.LU_Solve(x, b, idx);
            // Multiplying x by the original matrix checks the solve without using the factors
            // again.
            a.Multiply(check, x);
            EXPECT_TRUE(check.Compare(b, 1e-4f)) << n << " pivoting " << pivoting;

            vxMatX inv;
            f.LU_Inverse(inv, idx);
            EXPECT_TRUE((a * inv).IsIdentity(1e-4f)) << n;

            if (pivoting) {
                // The same solves on the same factors.
                vxMatX self;
                self = a;
                // InverseSelf_LU does its own pivoting, so it can be compared with the pivoted
                // factors only. Equal steps in equal order must give equal bits, and the
                // determinant is held to the same standard.
                ASSERT_TRUE(self.InverseSelf_LU());
                EXPECT_TRUE(SameBits(inv, self)) << n;
                EXPECT_EQ(det, a.Determinant_LU());
            }
        }
    }
}

// The factors after each update, multiplied back, against a new factorisation of the updated
// matrix multiplied back; with and without pivoting.
TEST(MatX, LUUpdatesMatchANewFactorisation) {
    const int n = 6;
    for (int pivoting = 0; pivoting < 2; pivoting++) {
        vxMatX a;
        if (pivoting) {
            a.Random(n, n, 31, -1.0f, 1.0f);
            for (int i = 0; i < n; i++) {
                // The small shift is too weak to make the diagonal dominant, so this matrix still
                // exercises row exchanges.
                a[i][i] += 0.25f;
            }
        } else {
            FillSPD(a, n, 31);
        }
        // The increment adds a seventh row to the factors and an entry to the index, hence one
        // place more than n.
        int index1[n + 1];
        int index2[n + 1];
        int* idx1 = pivoting ? index1 : nullptr;
        int* idx2 = pivoting ? index2 : nullptr;
        vxVecX v, w;
        w.Random(n, 1);
        v.Random(n, 2);
        vxMatX m1, m2, p1, p2;

        // Rank one; alpha 0 leaves the factors exactly as they were.
        m1 = a;
        m1.LU_Factor(idx1);
        vxMatX factors;
        factors = m1;
        // Each update receives the index of its own factorisation, since v and w refer to the rows
        // of a and not to their order in the factors.
        ASSERT_TRUE(m1.LU_UpdateRankOne(v, w, 0.0f, idx1));
        EXPECT_TRUE(SameBits(factors, m1));
        ASSERT_TRUE(m1.LU_UpdateRankOne(v, w, 1.0f, idx1));
        m2 = a;
        m2.Update_RankOne(v, w, 1.0f);
        p2 = m2;
        m1.LU_MultiplyFactors(p1, idx1);
        EXPECT_TRUE(p1.Compare(p2, 1e-4f)) << "rank one, pivoting " << pivoting;

        int displaced = 0;  // decrements whose row sat elsewhere in the factors
        for (int r = 0; r < n; r++) {
            vxVecX wr;
            wr = w;
            wr[r] = 0.0f;
            m1 = a;
            m1.LU_Factor(idx1);
            ASSERT_TRUE(m1.LU_UpdateRowColumn(v, wr, r, idx1));
            m1.LU_MultiplyFactors(p1, idx1);
            m2 = a;
            m2.Update_RowColumn(v, wr, r);
            EXPECT_TRUE(p1.Compare(m2, 1e-3f)) << "row column " << r << " pivoting " << pivoting;

            m1 = a;
            m1.LU_Factor(idx1);
            vxVecX u;
            // The decrement also needs the original row that pivoting placed at position r. If
            // index1[2] is 4, removing row 2 takes row 4 of a as u; without pivoting u is simply
            // row r.
            u = RowOf(a, pivoting ? index1[r] : r);
            if (pivoting && index1[r] != r) {
                displaced++;
            }
            ASSERT_TRUE(m1.LU_UpdateDecrement(ColumnOf(a, r), RowOf(a, r), u, r, idx1));
            m1.LU_MultiplyFactors(p1, idx1);
            m2 = a;
            m2.RemoveRowColumn(r);
            EXPECT_TRUE(p1.Compare(m2, 1e-3f)) << "decrement " << r << " pivoting " << pivoting << "\n"
                                               << p1.ToString(3) << "\n"
                                               << m2.ToString(3);
        }
        if (pivoting) {
            // Guards the test itself: if no row had been displaced for this matrix, the harder
            // case of the decrement would go unchecked.
            EXPECT_GT(displaced, 0);
        }

        vxVecX vi(n + 1), wi(n + 1);
        vi.Zero();
        wi.Zero();
        vi[0] = 3534.0f / 32768.0f;
        wi[0] = 7067.0f / 32768.0f;
        vi[n] = 2.0f;
        m1 = a;
        m1.LU_Factor(idx1);
        ASSERT_TRUE(m1.LU_UpdateIncrement(vi, wi, idx1));
        m1.LU_MultiplyFactors(p1, idx1);
        m2 = a;
        m2.Update_Increment(vi, wi);
        EXPECT_TRUE(p1.Compare(m2, 1e-4f)) << "increment, pivoting " << pivoting;
        // And the same through a new factorisation.
        m2.LU_Factor(idx2);
        // m1 and m2 may have chosen different pivots, so their factors need not agree. Multiplying
        // back undoes each row order and makes the two comparable.
        m2.LU_MultiplyFactors(p2, idx2);
        EXPECT_TRUE(p1.Compare(p2, 1e-4f));
    }
}

TEST(MatX, LUUpdateFailsOnAZeroDiagonal) {
    // A + v w^T with v w^T = -A at the first element: the new first pivot is exactly 0.
    vxMatX a;
    a.Identity(3, 3);
    a.LU_Factor(nullptr);
    vxVecX v(3), w(3);
    v.Zero();
    w.Zero();
    v[0] = 1.0f;
    w[0] = 1.0f;
    // The identity is its own factorisation. The update turns its first pivot into 1 + (-1) * 1 *
    // 1 = 0, and with a null index no other row can take its place.
    EXPECT_FALSE(a.LU_UpdateRankOne(v, w, -1.0f, nullptr));
}
