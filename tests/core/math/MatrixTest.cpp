// Fixed-size matrices: row-major storage and the row-vector convention, products against hand
// results, determinants and both inversions against a double-precision elimination, failed
// inversions leaving every bit in place, transposes, inertia tensors, the axis matrix of a
// direction and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/math/Matrix.h"

namespace {

// Deterministic values in [-1, 1] plus n on the diagonal: comfortably invertible, all blocks too.
void FillDominant(float* m, int n, unsigned seed) {
    // The unsigned product wraps modulo 2^32, so the sequence is the same on every host. seed >> 8
    // leaves 24 bits, which a float holds exactly; dividing by 2^23 gives [0, 2) and subtracting 1
    // moves it to [-1, 1).
    for (int i = 0; i < n * n; i++) {
        seed = seed * 1664525u + 1013904223u;
        m[i] = static_cast<float>(seed >> 8) / static_cast<float>(1 << 23) - 1.0f;
    }
    for (int i = 0; i < n; i++) {
        // The diagonal is now at least n - 1 while the other n - 1 elements of a row are at most 1
        // in size. This dominance also holds for the leading blocks that the fast inversion works
        // on.
        m[i * n + i] += static_cast<float>(n);
    }
}

// Determinant by Gaussian elimination with partial pivoting in double.
double ReferenceDeterminant(const float* m, int n) {
    // Room for 6x6, so n must not exceed 6. Elimination destroys its input, so it runs on this
    // copy.
    double a[36];
    for (int i = 0; i < n * n; i++) {
        a[i] = m[i];
    }
    double det = 1.0;
    for (int c = 0; c < n; c++) {
        int pivot = c;
        for (int r = c + 1; r < n; r++) {
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) {
                pivot = r;
            }
        }
        // The pivot is the largest element left in the column, so a zero here means the rest of
        // the column is zero too. The determinant is 0, and returning now avoids dividing by it
        // below.
        if (a[pivot * n + c] == 0.0) {
            return 0.0;
        }
        if (pivot != c) {
            for (int k = 0; k < n; k++) {
                std::swap(a[c * n + k], a[pivot * n + k]);
            }
            // Exchanging two rows flips the sign of a determinant.
            det = -det;
        }
        // After elimination the matrix is triangular, so its determinant is the product of the
        // pivots.
        det *= a[c * n + c];
        for (int r = c + 1; r < n; r++) {
            const double f = a[r * n + c] / a[c * n + c];
            // Columns left of c were cleared in earlier rounds, so the update can start at c.
            for (int k = c; k < n; k++) {
                a[r * n + k] -= f * a[c * n + k];
            }
        }
    }
    return det;
}

// m * inverse is the identity within tol.
void ExpectInverse(const float* m, const float* inverse, int n, float tol) {
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            double sum = 0.0;
            for (int k = 0; k < n; k++) {
                // The sum is kept in double, so tol measures the error of the inverse and not that
                // of this check.
                sum += static_cast<double>(m[r * n + k]) * inverse[k * n + c];
            }
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, tol) << "n " << n << " element " << r << "," << c;
        }
    }
}

// Runs both inversions of one matrix type on a copy and checks the result and the bits on failure.
template <class Mat>
void CheckInversions(const Mat& m, bool expectFull, bool expectFast, float tol) {
    // GetDimension counts all elements, so n is its root: 25 gives 5. The root of a perfect square
    // is exact, so the cast cannot cut 5 down to 4.
    const int n = static_cast<int>(std::sqrt(static_cast<float>(m.GetDimension())));
    // Each method gets its own copy, and m stays as it was for the comparisons below.
    Mat full = m;
    Mat fast = m;
    EXPECT_EQ(full.InverseSelf(), expectFull) << "n " << n;
    EXPECT_EQ(fast.InverseFastSelf(), expectFast) << "n " << n;
    if (expectFull) {
        ExpectInverse(m.ToFloatPtr(), full.ToFloatPtr(), n, tol);
    } else {
        // memcmp is stricter than ==: it would also notice a 0.0 turned into -0.0. It relies on
        // the matrices having no padding, which the layout test asserts.
        EXPECT_EQ(memcmp(&full, &m, sizeof(Mat)), 0) << "n " << n << ": changed by a failed InverseSelf";
    }
    if (expectFast) {
        ExpectInverse(m.ToFloatPtr(), fast.ToFloatPtr(), n, tol);
    } else {
        EXPECT_EQ(memcmp(&fast, &m, sizeof(Mat)), 0) << "n " << n << ": changed by a failed InverseFastSelf";
    }
}

template <class Mat>
Mat Dominant(unsigned seed) {
    Mat m;
    m.Zero();  // FillDominant writes every element, but the compiler cannot see it
    FillDominant(m.ToFloatPtr(), static_cast<int>(std::sqrt(static_cast<float>(m.GetDimension()))), seed);
    return m;
}

}  // namespace

TEST(MatrixLayout, RowMajorPlainFloats) {
    // The tests index ToFloatPtr as r * n + c and compare matrices with memcmp, so padding
    // anywhere in these types would break them. The asserts stop the build instead.
    static_assert(sizeof(vxMat2) == 4 * sizeof(float), "vxMat2");
    static_assert(sizeof(vxMat3) == 9 * sizeof(float), "vxMat3");
    static_assert(sizeof(vxMat4) == 16 * sizeof(float), "vxMat4");
    static_assert(sizeof(vxMat5) == 25 * sizeof(float), "vxMat5");
    static_assert(sizeof(vxMat6) == 36 * sizeof(float), "vxMat6");
    static_assert(std::is_trivially_copyable<vxMat6>::value, "vxMat6");

    vxMat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(m.ToFloatPtr()[i], static_cast<float>(i + 1));
    }
    EXPECT_EQ(m[1][2], 6.0f);  // element (r, c) at r * N + c
    vxMat6 m6 = mat6Zero;
    // Written through the row operator and read back through the flat pointer, at 4 * 6 + 1 = 25,
    // to show that both reach the same storage.
    m6[4][1] = 7.0f;
    EXPECT_EQ(m6.ToFloatPtr()[4 * 6 + 1], 7.0f);
    vxMat5 m5 = mat5Zero;
    m5[3][4] = 2.0f;
    EXPECT_EQ(m5.ToFloatPtr()[3 * 5 + 4], 2.0f);
}

TEST(MatrixLayout, ZeroAndIdentityConstants) {
    const float* zeros[] = {mat2Zero.ToFloatPtr(), mat3Zero.ToFloatPtr(), mat4Zero.ToFloatPtr(), mat5Zero.ToFloatPtr(),
                            mat6Zero.ToFloatPtr()};
    const float* identities[] = {mat2Identity.ToFloatPtr(), mat3Identity.ToFloatPtr(), mat4Identity.ToFloatPtr(),
                                 mat5Identity.ToFloatPtr(), mat6Identity.ToFloatPtr()};
    // The arrays begin with the 2x2 constants, so size n sits at index n - 2.
    for (int n = 2; n <= 6; n++) {
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < n; c++) {
                EXPECT_EQ(zeros[n - 2][r * n + c], 0.0f) << n;
                EXPECT_EQ(identities[n - 2][r * n + c], r == c ? 1.0f : 0.0f) << n;
            }
        }
    }
    vxMat4 m = mat4Zero;
    m.Identity();
    EXPECT_EQ(m, mat4Identity);
    // With a tolerance of 0 the elements must match the identity exactly.
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m.Zero();
    EXPECT_EQ(m, mat4Zero);
}

// A row vector times a matrix is x * row 0 + y * row 1 + ...; A * B is A's rows against B's columns.
TEST(MatrixProduct, RowVectorsAndProductsByHand) {
    const vxMat2 a2(1, 2, 3, 4);
    const vxMat2 b2(5, 6, 7, 8);
    // Top left: 1 * 5 + 2 * 7 = 19. Small integers are exact in float, so the hand results can be
    // compared with ==.
    EXPECT_EQ(a2 * b2, vxMat2(19, 22, 43, 50));
    EXPECT_EQ(vxVec2(1, 10) * a2, vxVec2(31, 42));

    const vxMat3 a3(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const vxMat3 b3(2, 0, 1, 1, 3, 0, 0, 1, 4);
    EXPECT_EQ(a3 * b3, vxMat3(4, 9, 13, 13, 21, 28, 22, 34, 47));
    // The weights 1, 10 and 100 keep the rows apart in the decimal digits: 1 + 40 + 700 = 741.
    // Using columns in place of rows would give 321 for the first component.
    EXPECT_EQ(vxVec3(1, 10, 100) * a3, vxVec3(741, 852, 1063));
    vxVec3 v(0, 1, 0);
    v *= a3;
    EXPECT_EQ(v, a3[1]);  // picks row 1

    const vxMat4 a4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const vxMat4 b4(1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 3, 0, 1, 0, 0, 4);
    // Top left: row (1, 2, 3, 4) against column (1, 0, 0, 1) gives 1 + 4 = 5.
    EXPECT_EQ(a4 * b4, vxMat4(5, 4, 9, 17, 13, 12, 21, 37, 21, 20, 33, 57, 29, 28, 45, 77));
    EXPECT_EQ(vxVec4(1, 0, 0, 2) * a4, vxVec4(27, 30, 33, 36));
    EXPECT_EQ(a4 * mat4Identity, a4);

    float e5[5][5];
    float e6[6][6];
    for (int r = 0; r < 6; r++) {
        for (int c = 0; c < 6; c++) {
            // Each element holds its own flat index, so a wrong row or column in a product shows
            // up in the sum. The condition below keeps the larger loop inside e5.
            e6[r][c] = static_cast<float>(r * 6 + c);
            if (r < 5 && c < 5) {
                e5[r][c] = static_cast<float>(r * 5 + c);
            }
        }
    }
    const vxMat5 a5(e5);
    const vxMat6 a6(e6);
    EXPECT_EQ(a5 * mat5Identity, a5);
    EXPECT_EQ(mat6Identity * a6, a6);
    const vxMat5 square5 = a5 * a5;
    // Row 1 holds 5 to 9 and column 2 holds 2, 7, 12, 17 and 22, which makes 470.
    EXPECT_EQ(square5[1][2], 5.0f * 2 + 6 * 7 + 7 * 12 + 8 * 17 + 9 * 22);
    const vxMat6 square6 = a6 * a6;
    EXPECT_EQ(square6[5][0], 30.0f * 0 + 31 * 6 + 32 * 12 + 33 * 18 + 34 * 24 + 35 * 30);
    const vxVec5 row5 = vxVec5(0, 0, 1, 0, 0) * a5;
    // The vector picks row 2, whose element 3 is 2 * 5 + 3 = 13.
    EXPECT_EQ(row5[3], 13.0f);
    const vxVec6 row6 = vxVec6(1, 0, 0, 0, 0, 1) * a6;
    // Rows 0 and 5 are added: element 2 of each is 2 and 32.
    EXPECT_EQ(row6[2], 2.0f + 32.0f);
}

// A 3x3 product has the bits of its rows as row vectors, (x * b0 + y * b1) + z * b2 element by
// element: magnitudes far apart, so any other order rounds differently, and signed zeros, so a
// zero added where none is written would show.
TEST(MatrixProduct, Mat3ProductsKeepTheBitsOfTheRowVectorSums) {
    const float values[] = {-0.0f, 0.0f, 1.0f, -1.5f, 3e7f, -2e-7f, 0.1f, 7.25f, -0.0f, 1e-30f, -3.3f, 1e20f};
    uint32_t state = 11;
    const auto next = [&]() {
        // The state starts from a fixed number, so a failing trial can be repeated. The index
        // comes from the high bits because the low bits of such a generator repeat after few
        // steps.
        state = state * 69069u + 1u;
        return values[(state >> 16) % (sizeof(values) / sizeof(values[0]))];
    };
    for (int trial = 0; trial < 200; trial++) {
        vxMat3 a;
        vxMat3 b;
        for (int k = 0; k < 9; k++) {
            a.ToFloatPtr()[k] = next();
            b.ToFloatPtr()[k] = next();
        }
        vxMat3 want;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                // The brackets fix the order in which the sums round. Nothing is added to a
                // starting 0.0 either: -0.0 + -0.0 stays -0.0, but 0.0 + -0.0 is 0.0 and would
                // lose the sign.
                want[r][c] = (a[r].x * b[0][c] + a[r].y * b[1][c]) + a[r].z * b[2][c];
            }
        }
        const vxMat3 got = a * b;
        // Compared as bytes, because == would accept 0.0 in place of -0.0.
        ASSERT_EQ(0, memcmp(want.ToFloatPtr(), got.ToFloatPtr(), sizeof(vxMat3))) << "trial " << trial;
        // The in-place product reads the matrix it overwrites, so it must not use an element of a
        // row that it has already replaced.
        vxMat3 inPlace = a;
        inPlace *= b;
        ASSERT_EQ(0, memcmp(want.ToFloatPtr(), inPlace.ToFloatPtr(), sizeof(vxMat3))) << "trial " << trial;
    }
}

TEST(MatrixProduct, SumsScalingAndComparison) {
    const vxMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(a + a, a * 2.0f);
    EXPECT_EQ(a - a, mat3Zero);
    EXPECT_EQ(-a + a, mat3Zero);
    // The diagonals differ by about 0.01 here and 0.05 in the next line, well to either side of
    // the 0.02 tolerance, so rounding cannot decide the result.
    EXPECT_TRUE(a.Compare(a + mat3Identity * 0.01f, 0.02f));
    EXPECT_FALSE(a.Compare(a + mat3Identity * 0.05f, 0.02f));
    vxMat6 b = mat6Identity;
    b += mat6Identity;
    EXPECT_EQ(b, 2.0f * mat6Identity);
    vxMat5 c = mat5Identity * 3.0f;
    c -= mat5Identity;
    EXPECT_EQ(c, mat5Identity * 2.0f);
    // The diagonal differs by 2.001 - 2 = 0.001, inside the tolerance of 0.01.
    EXPECT_TRUE(c.Compare(mat5Identity * 2.001f, 0.01f));
}

TEST(MatrixDeterminant, HandValuesAndReference) {
    EXPECT_EQ(vxMat2(1, 2, 3, 4).Determinant(), -2.0f);
    // 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
    EXPECT_EQ(vxMat3(1, 2, 3, 4, 5, 6, 7, 8, 10).Determinant(), -3.0f);
    EXPECT_EQ(vxMat3(2, 0, 0, 0, 3, 0, 0, 0, 4).Determinant(), 24.0f);
    // Swapping the coordinate pairs is an even permutation.
    const vxMat4 swapPairs(0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(swapPairs.Determinant(), 1.0f);
    // The product of the elements is 2 * 3 * 4 * 5 = 120, and the single exchange of rows 1 and 2
    // makes it negative.
    EXPECT_EQ(vxMat4(2, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0, 0, 5).Determinant(), -120.0f);

    for (unsigned seed = 1; seed <= 4; seed++) {
        const vxMat3 m3 = Dominant<vxMat3>(seed);
        const vxMat4 m4 = Dominant<vxMat4>(seed);
        const vxMat5 m5 = Dominant<vxMat5>(seed);
        const vxMat6 m6 = Dominant<vxMat6>(seed);
        const double d3 = ReferenceDeterminant(m3.ToFloatPtr(), 3);
        const double d4 = ReferenceDeterminant(m4.ToFloatPtr(), 4);
        const double d5 = ReferenceDeterminant(m5.ToFloatPtr(), 5);
        const double d6 = ReferenceDeterminant(m6.ToFloatPtr(), 6);
        // The tolerance is relative because determinants grow with the size: diagonals near n give
        // values in the region of 3^3 = 27 for a 3x3 and 6^6 = 46656 for a 6x6.
        EXPECT_NEAR(m3.Determinant(), d3, std::fabs(d3) * 1e-5);
        EXPECT_NEAR(m4.Determinant(), d4, std::fabs(d4) * 1e-5);
        EXPECT_NEAR(m5.Determinant(), d5, std::fabs(d5) * 1e-5);
        EXPECT_NEAR(m6.Determinant(), d6, std::fabs(d6) * 1e-5);
    }

    // A swap of two rows of a 5x5 and a 6x6 permutation flips the sign.
    vxMat5 p5 = mat5Identity;
    // The rows come from the constant and not from p5, so the exchange needs no temporary.
    p5[0] = mat5Identity[4];
    p5[4] = mat5Identity[0];
    EXPECT_EQ(p5.Determinant(), -1.0f);
    vxMat6 p6 = mat6Identity * 2.0f;
    // Two rows of 2I are replaced by exchanged rows of I. Four factors of 2 remain and the
    // exchange flips the sign: -(2^4) = -16.
    p6[2] = mat6Identity[5];
    p6[5] = mat6Identity[2];
    EXPECT_EQ(p6.Determinant(), -16.0f);
}

TEST(MatrixInverse, IdentitiesInvertToThemselves) {
    vxMat2 m2 = mat2Identity;
    vxMat3 m3 = mat3Identity;
    vxMat4 m4 = mat4Identity;
    vxMat5 m5 = mat5Identity;
    vxMat6 m6 = mat6Identity;
    // The fast method runs on the result of the full one, and only if that succeeded, so the
    // comparisons below cover both in a row.
    EXPECT_TRUE(m2.InverseSelf() && m2.InverseFastSelf());
    EXPECT_TRUE(m3.InverseSelf() && m3.InverseFastSelf());
    EXPECT_TRUE(m4.InverseSelf() && m4.InverseFastSelf());
    EXPECT_TRUE(m5.InverseSelf() && m5.InverseFastSelf());
    EXPECT_TRUE(m6.InverseSelf() && m6.InverseFastSelf());
    EXPECT_EQ(m2, mat2Identity);
    EXPECT_EQ(m3, mat3Identity);
    EXPECT_EQ(m4, mat4Identity);
    EXPECT_EQ(m5, mat5Identity);
    EXPECT_EQ(m6, mat6Identity);
}

TEST(MatrixInverse, ExactInversesByHand) {
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7, -2, 4) / 10.
    EXPECT_EQ(vxMat2(4, 7, 2, 6).Inverse(), vxMat2(0.6f, -0.7f, -0.2f, 0.4f));
    // Powers of two have exact reciprocals, so no rounding can hide an error here.
    EXPECT_EQ(vxMat3(2, 0, 0, 0, 4, 0, 0, 0, 8).Inverse(), vxMat3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));
    EXPECT_EQ(vxMat3(1, 2, 0, 0, 1, 0, 0, 0, 1).Inverse(), vxMat3(1, -2, 0, 0, 1, 0, 0, 0, 1));
    // A translation in the fourth row of a 4x4 inverts to its negation.
    const vxMat4 move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1);
    const vxMat4 back(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 4, -5, 1);
    EXPECT_EQ(move.Inverse(), back);
    EXPECT_EQ(move.InverseFast(), back);
}

TEST(MatrixInverse, BothMethodsInvertGeneralMatrices) {
    for (unsigned seed = 1; seed <= 6; seed++) {
        // tol applies to the elements of m times its inverse, not to the inverse itself. The
        // larger sizes take more steps and get twice the room.
        CheckInversions(Dominant<vxMat2>(seed), true, true, 1e-6f);
        CheckInversions(Dominant<vxMat3>(seed), true, true, 1e-6f);
        CheckInversions(Dominant<vxMat4>(seed), true, true, 2e-6f);
        CheckInversions(Dominant<vxMat5>(seed), true, true, 2e-6f);
        CheckInversions(Dominant<vxMat6>(seed), true, true, 2e-6f);
    }
}

// The threshold is 1e-14 on the determinant: 1e-15 fails, 1e-12 inverts.
TEST(MatrixInverse, TinyDeterminantsAtTheThreshold) {
    const vxMat3 tiny(1e-5f, 0, 0, 0, 1e-5f, 0, 0, 0, 1e-5f);
    // tol is not read when both inversions are expected to fail; only the return values and the
    // unchanged bytes are checked. Hence the 0.0f in such calls.
    CheckInversions(tiny, false, false, 0.0f);

    vxMat3 small(1e-4f, 0, 0, 0, 1e-4f, 0, 0, 0, 1e-4f);
    vxMat3 smallFast = small;
    ASSERT_TRUE(small.InverseSelf());
    ASSERT_TRUE(smallFast.InverseFastSelf());
    for (int i = 0; i < 3; i++) {
        // The tolerance is 0.01 on 10000, a relative error of 1e-6.
        EXPECT_NEAR(small[i][i], 1e4f, 1e4f * 1e-6f);
        // For 3x3 both methods must agree to the last bit, even this near the threshold.
        EXPECT_EQ(smallFast[i][i], small[i][i]);
    }
    EXPECT_EQ(small[0][1], 0.0f);

    // 2x2: 1e-8 * 1e-8 is below the threshold; 1e-6 * 1e-6 is not.
    CheckInversions(vxMat2(1e-8f, 0, 0, 1e-8f), false, false, 0.0f);
    vxMat2 m2(1e-6f, 0, 0, 1e-6f);
    EXPECT_TRUE(m2.InverseSelf());
    EXPECT_NEAR(m2[0][0], 1e6f, 1.0f);
}

template <class Mat>
Mat IdentityEndingIn(const Mat& identity, float last) {
    Mat m = identity;
    const int n = static_cast<int>(std::sqrt(static_cast<float>(m.GetDimension())));
    // The determinant of the identity with its last diagonal element replaced is that element.
    // Multiplying by 1 does not round, so the value reaches the singularity test exactly, at each
    // size.
    m[n - 1][n - 1] = last;
    return m;
}

// The float nearest 1e-14 lies just below it in double: singular. The next float up inverts.
TEST(MatrixInverse, ThresholdIsComparedInDouble) {
    const float below = 1e-14f;
    const float above = std::nextafter(below, 1.0f);
    // The two asserts below check the premise first: the neighbouring floats must lie on either
    // side of the double 1e-14. In float, 1e-14 rounds to the very value of below, so a float
    // comparison could not tell them apart.
    ASSERT_LT(static_cast<double>(below), 1e-14);
    ASSERT_GT(static_cast<double>(above), 1e-14);
    CheckInversions(IdentityEndingIn(mat2Identity, below), false, false, 0.0f);
    CheckInversions(IdentityEndingIn(mat3Identity, below), false, false, 0.0f);
    CheckInversions(IdentityEndingIn(mat4Identity, below), false, false, 0.0f);
    CheckInversions(IdentityEndingIn(mat5Identity, below), false, false, 0.0f);
    CheckInversions(IdentityEndingIn(mat6Identity, below), false, false, 0.0f);

    vxMat2 m2 = IdentityEndingIn(mat2Identity, above);
    vxMat3 m3 = IdentityEndingIn(mat3Identity, above);
    vxMat4 m4 = IdentityEndingIn(mat4Identity, above);
    vxMat5 m5 = IdentityEndingIn(mat5Identity, above);
    vxMat6 m6 = IdentityEndingIn(mat6Identity, above);
    EXPECT_TRUE(m2.InverseSelf());
    EXPECT_TRUE(m3.InverseSelf());
    EXPECT_TRUE(m4.InverseSelf());
    EXPECT_TRUE(m5.InverseSelf());
    EXPECT_TRUE(m6.InverseSelf());
    // The reciprocal is taken in double: 1 / above rounds once.
    const float reciprocal = static_cast<float>(1.0 / above);
    EXPECT_EQ(m2[1][1], reciprocal);
    EXPECT_EQ(m3[2][2], reciprocal);
    EXPECT_EQ(m4[3][3], reciprocal);
    EXPECT_EQ(m5[4][4], reciprocal);
    EXPECT_EQ(m6[5][5], reciprocal);
    // InverseSelf has overwritten these, so they are built again before the fast method is tried.
    m4 = IdentityEndingIn(mat4Identity, above);
    m5 = IdentityEndingIn(mat5Identity, above);
    m6 = IdentityEndingIn(mat6Identity, above);
    EXPECT_TRUE(m4.InverseFastSelf());
    EXPECT_TRUE(m5.InverseFastSelf());
    EXPECT_TRUE(m6.InverseFastSelf());
}

TEST(MatrixInverse, SingularMatricesStayBitForBit) {
    // The second row is twice the first: 1 * 4 - 2 * 2 = 0.
    CheckInversions(vxMat2(1, 2, 2, 4), false, false, 0.0f);
    // Small integers keep every minor exact, so the determinants come out exactly 0.
    CheckInversions(vxMat3(1, 2, 3, 2, 4, 6, 1, 7, -3), false, false, 0.0f);
    CheckInversions(mat3Zero, false, false, 0.0f);
    // Rows 1 and 3 are equal.
    CheckInversions(vxMat4(1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 1, 3, 5, 6, 7, 8), false, false, 0.0f);

    // The leading 3x3 block keeps its dominant diagonal, so the fast method gets past its first
    // test and has to notice the zero column at the second.
    vxMat5 m5 = Dominant<vxMat5>(4);
    for (int r = 0; r < 5; r++) {
        m5[r][4] = 0.0f;  // a zero column in the trailing block
    }
    CheckInversions(m5, false, false, 0.0f);

    vxMat6 m6 = Dominant<vxMat6>(5);
    for (int c = 0; c < 6; c++) {
        // This puts a zero row into the leading block, so the fast method fails at its first test.
        // The byte comparison would catch a -0.0 rewritten as 0.0.
        m6[0][c] = -0.0f;  // negative zeros must survive too
    }
    CheckInversions(m6, false, false, 0.0f);
}

// The partitioned method needs an invertible leading block; the adjugate does not.
TEST(MatrixInverse, FastInverseFailsOnASingularLeadingBlock) {
    const vxMat4 swapPairs(0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0);
    // The leading 2x2 block is all zeros although the whole determinant is 1. A permutation
    // inverts without rounding, hence the tolerance of 0.
    CheckInversions(swapPairs, true, false, 0.0f);
    EXPECT_EQ(swapPairs.Inverse(), swapPairs.Transpose());

    vxMat6 m6 = Dominant<vxMat6>(9);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            // With a zero leading block the determinant is minus the product of the determinants
            // of the two off-diagonal 3x3 blocks. Those are not dominant, so whether the matrix
            // inverts depends on the seed, and the tolerance is looser.
            m6[r][c] = 0.0f;
        }
    }
    CheckInversions(m6, true, false, 1e-5f);
}

// A = I, D = C * B makes C * A^-1 * B - D zero: the second test fails after the first passed.
TEST(MatrixInverse, FastInverseFailsOnASingularSchurComplement) {
    vxMat5 m5 = mat5Identity;
    // B is 3 x 2 and C is 2 x 3. Small integers keep the products exact, so the difference comes
    // out as exactly 0 and not as a small remainder above the threshold.
    const float b5[3][2] = {{1, 2}, {0, 1}, {3, -1}};
    const float c5[2][3] = {{2, 0, 1}, {1, 1, 0}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 2; c++) {
            m5[r][3 + c] = b5[r][c];
            // One pair of loops fills both blocks: c counts the columns of B here and the rows of
            // C.
            m5[3 + c][r] = c5[c][r];
        }
    }
    for (int r = 0; r < 2; r++) {
        for (int c = 0; c < 2; c++) {
            // The top left element is 2 * 1 + 0 * 0 + 1 * 3 = 5, and the whole block is (5, 3, 1,
            // 3).
            m5[3 + r][3 + c] = c5[r][0] * b5[0][c] + c5[r][1] * b5[1][c] + c5[r][2] * b5[2][c];
        }
    }
    CheckInversions(m5, false, false, 0.0f);

    vxMat6 m6 = mat6Identity;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            m6[r][3 + c] = static_cast<float>(r + c);             // B
            m6[3 + r][c] = r == c ? 2.0f : 0.0f;                  // C = 2I
            m6[3 + r][3 + c] = 2.0f * static_cast<float>(r + c);  // D = C * B
        }
    }
    CheckInversions(m6, false, false, 0.0f);
}

TEST(MatrixTranspose, LargerSizesAndTwiceIsIdentity) {
    const vxMat4 a4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const vxMat4 t4 = a4.Transpose();
    const vxMat5 a5 = Dominant<vxMat5>(7);
    const vxMat6 a6 = Dominant<vxMat6>(8);
    const vxMat5 t5 = a5.Transpose();
    const vxMat6 t6 = a6.Transpose();
    // One pair of loops serves the three sizes; the conditions keep the indices inside the smaller
    // matrices.
    for (int r = 0; r < 6; r++) {
        for (int c = 0; c < 6; c++) {
            if (r < 4 && c < 4) {
                EXPECT_EQ(t4[r][c], a4[c][r]);
            }
            if (r < 5 && c < 5) {
                EXPECT_EQ(t5[r][c], a5[c][r]);
            }
            EXPECT_EQ(t6[r][c], a6[c][r]);
        }
    }
    vxMat4 m4 = a4;
    EXPECT_EQ(m4.TransposeSelf(), t4);
    // m4 is already transposed at this point, so the second call must restore a4. If TransposeSelf
    // only returned its result and left m4 alone, this would give t4.
    EXPECT_EQ(m4.TransposeSelf(), a4);
    vxMat5 m5 = a5;
    EXPECT_EQ(m5.TransposeSelf().TransposeSelf(), a5);
    vxMat6 m6 = a6;
    EXPECT_EQ(m6.TransposeSelf().TransposeSelf(), a6);
    EXPECT_EQ(vxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9).Transpose(), vxMat3(1, 4, 7, 2, 5, 8, 3, 6, 9));
    EXPECT_EQ(vxMat2(1, 2, 3, 4).Transpose(), vxMat2(1, 3, 2, 4));
}

TEST(MatrixInertia, TranslateAndRotate) {
    const vxMat3 tensor(4, 0.5f, -1, 0.5f, 3, 0.25f, -1, 0.25f, 2);
    // Without a translation n equals c, so the mass terms cancel and the tensor stays exact
    // whatever the centre of mass.
    EXPECT_EQ(tensor.TranslateInertia(5, vxVec3(1, 2, 3), zeroVec3), tensor);

    // Moving by 1 along z takes mass * 1 * 1 = 2 off the x and y moments, 4 to 2 and 3 to 1. The z
    // moment and the products stay.
    const vxMat3 moved = tensor.TranslateInertia(2, zeroVec3, vxVec3(0, 0, 1));
    EXPECT_EQ(moved, vxMat3(2, 0.5f, -1, 0.5f, 1, 0.25f, -1, 0.25f, 2));

    // Off the axes: S01 = mass (n.x n.y - c.x c.y) and its mirror, with n = c + t.
    vxMat3 self = mat3Zero;
    // Here c = (1, 0, 0) and n = (1, 2, 0). S01 is 1 * 2 - 0 = 2, the x moment changes by 0 - 4,
    // the y moment by 1 - 1 and the z moment by 1 - 5.
    self.TranslateInertiaSelf(1, vxVec3(1, 0, 0), vxVec3(0, 2, 0));
    EXPECT_EQ(self, vxMat3(-4, 2, 0, 2, 0, 0, 0, 0, -4));

    EXPECT_EQ(tensor.RotateInertia(mat3Identity), tensor);
    // A quarter turn about z swaps the x and y moments.
    const vxMat3 quarter(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const vxMat3 diagonal(1, 0, 0, 0, 2, 0, 0, 0, 3);
    EXPECT_EQ(diagonal.RotateInertia(quarter), vxMat3(2, 0, 0, 0, 1, 0, 0, 0, 3));
    vxMat3 rotated = tensor;
    // This fixes the side of the transpose: R^T * I * R. The other order would turn the tensor the
    // opposite way. quarter holds only 0, 1 and -1, so the results can be compared exactly.
    EXPECT_EQ(rotated.RotateInertiaSelf(quarter), quarter.Transpose() * tensor * quarter);
}

TEST(MatrixAxis, AxisMatrixOfADirection) {
    // Row 0 is the direction itself, row 1 the horizontal left (-1, 0, 0), and row 2 their cross
    // product (0, 0, 1).
    const vxMat3 y = vxVec3(0, 1, 0).ToMat3();
    EXPECT_EQ(y, vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    // A vertical direction has no horizontal part to derive a left from, so row 1 is fixed at (1,
    // 0, 0). The length is not normalised: the 2 carries over into row 2, (0, 0, 2) x (1, 0, 0) =
    // (0, 2, 0).
    const vxMat3 up = vxVec3(0, 0, 2).ToMat3();
    EXPECT_EQ(up, vxMat3(0, 0, 2, 1, 0, 0, 0, 2, 0));
    EXPECT_EQ(vxVec3(1, 0, 0).ToMat3(), mat3Identity);

    // A general unit vector: orthonormal rows, row 1 horizontal and to the left, row 2 = row 0 x row 1.
    vxVec3 dir(0.3f, -0.5f, 0.7f);
    // ToMat3 takes the length as it is, so without this the rows would not be orthonormal.
    dir.Normalize();
    const vxMat3 m = dir.ToMat3();
    EXPECT_EQ(m[0], dir);
    EXPECT_EQ(m[1].z, 0.0f);
    EXPECT_TRUE(m[2].Compare(m[0].Cross(m[1]), 1e-6f));
    EXPECT_TRUE((m * m.Transpose()).IsIdentity(1e-6f));
    // Row 2 has to point upward. This decides that row 1 lies to the left, because the opposite
    // row 1 would be horizontal too but turn row 2 downward.
    EXPECT_GT(m[0].Cross(m[1]).z, 0.0f);
    // Orthonormal rows allow +1 or -1; only +1 is a rotation without a mirror image.
    EXPECT_NEAR(m.Determinant(), 1.0f, 1e-6f);
}

TEST(MatrixText, ElementsInStorageOrder) {
    EXPECT_EQ(std::string(mat2Identity.ToString(2)), "1 0 0 1");
    // The argument limits the decimals but does not pad: 1.5 is not written as 1.50, -2 has no
    // point, and 10 keeps its zero.
    EXPECT_EQ(std::string(vxMat3(1.5f, -2, 0.25f, 0, 0, 0, 0, 0, 10).ToString(2)), "1.5 -2 0.25 0 0 0 0 0 10");
    const std::string m4(mat4Identity.ToString(0));
    EXPECT_EQ(m4, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    const std::string m5(mat5Identity.ToString(3));
    // 25 one-digit elements and 24 single spaces between them, none at the end, make 49
    // characters.
    EXPECT_EQ(m5.size(), 25u * 2 - 1);
    const std::string m6(mat6Zero.ToString(1));
    EXPECT_EQ(m6.size(), 36u * 2 - 1);
}
