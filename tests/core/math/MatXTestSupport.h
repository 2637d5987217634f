// Helpers shared by the variable-size matrix tests: a product and a transpose computed apart
// from the code under test, element differences, and rows and columns as vectors.
#ifndef VX_TESTS_CORE_MATH_MATXTESTSUPPORT_H
#define VX_TESTS_CORE_MATH_MATXTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/MatX.h"
#include "core/math/VecX.h"

namespace vxMatXTest {

// a * b in double precision, rounded.
inline vxMatX Product(const vxMatX& a, const vxMatX& b) {
    vxMatX m(a.GetNumRows(), b.GetNumColumns());
    for (int i = 0; i < a.GetNumRows(); i++) {
        for (int j = 0; j < b.GetNumColumns(); j++) {
            double s = 0.0;
            for (int k = 0; k < a.GetNumColumns(); k++) {
                s += static_cast<double>(a[i][k]) * b[k][j];
            }
            m[i][j] = static_cast<float>(s);
        }
    }
    return m;
}

inline vxMatX Transposed(const vxMatX& a) {
    vxMatX m(a.GetNumColumns(), a.GetNumRows());
    for (int i = 0; i < a.GetNumRows(); i++) {
        for (int j = 0; j < a.GetNumColumns(); j++) {
            m[j][i] = a[i][j];
        }
    }
    return m;
}

// The largest element difference; the sizes must agree.
inline float MaxDifference(const vxMatX& a, const vxMatX& b) {
    EXPECT_EQ(a.GetNumRows(), b.GetNumRows());
    EXPECT_EQ(a.GetNumColumns(), b.GetNumColumns());
    float d = 0.0f;
    for (int i = 0; i < a.GetNumRows() * a.GetNumColumns(); i++) {
        d = std::fmax(d, std::fabs(a.ToFloatPtr()[i] - b.ToFloatPtr()[i]));
    }
    return d;
}

// The largest element difference from the identity of the same shape.
inline float MaxIdentityDifference(const vxMatX& a) {
    float d = 0.0f;
    for (int i = 0; i < a.GetNumRows(); i++) {
        for (int j = 0; j < a.GetNumColumns(); j++) {
            d = std::fmax(d, std::fabs(a[i][j] - (i == j ? 1.0f : 0.0f)));
        }
    }
    return d;
}

inline vxVecX RowOf(const vxMatX& m, int r) {
    vxVecX v(m.GetNumColumns());
    for (int j = 0; j < m.GetNumColumns(); j++) {
        v[j] = m[r][j];
    }
    return v;
}

inline vxVecX ColumnOf(const vxMatX& m, int c) {
    vxVecX v(m.GetNumRows());
    for (int i = 0; i < m.GetNumRows(); i++) {
        v[i] = m[i][c];
    }
    return v;
}

}  // namespace vxMatXTest

#endif
