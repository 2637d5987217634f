// vxMat3 and vxVec3 products on rows of four floats, lane 3 unused. Each element is the same
// left-to-right sum of products that vxVec3 * vxMat3 and vxMat3 * vxMat3 write out, so the
// results keep their bits, while a row takes one vector step where the operators take three.
// For loops that chain several products per item and would otherwise store and reload each.
#ifndef VX_CORE_MATH_MAT3ROWS_H
#define VX_CORE_MATH_MAT3ROWS_H

#include <cstdint>
#include <cstring>

#include "core/math/Matrix.h"

typedef float vxRow4 __attribute__((vector_size(16)));

// Vectors go in and out through references only: passing them by value is not a stable ABI.
struct vxMat3Rows {
    vxRow4 r0, r1, r2;
};

// std::fabs lane by lane: the sign bits cleared.
inline void AbsRow(vxRow4& row) {
    typedef uint32_t vxRow4Bits __attribute__((vector_size(16)));
    const vxRow4Bits noSign = {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu};
    vxRow4Bits bits;
    memcpy(&bits, &row, sizeof(bits));
    bits &= noSign;
    memcpy(&row, &bits, sizeof(row));
}

inline void RowOf(vxRow4& row, const vxVec3& v) { row = vxRow4{v.x, v.y, v.z, 0.0f}; }

inline vxVec3 Vec3Of(const vxRow4& row) { return vxVec3(row[0], row[1], row[2]); }

// The nine floats are read and written as 16, 16 and 4 bytes, the pieces a copy of a vxMat3
// moves, so that a copy or an element read right after a store is served from that store.
inline void RowsOf(vxMat3Rows& rows, const vxMat3& m) {
    const float* p = m.ToFloatPtr();
    vxRow4 low, high;
    memcpy(&low, p, sizeof(low));
    memcpy(&high, p + 4, sizeof(high));
    const vxRow4 last = {p[8], 0.0f, 0.0f, 0.0f};
    rows.r0 = low;
    rows.r1 = __builtin_shufflevector(low, high, 3, 4, 5, 5);
    rows.r2 = __builtin_shufflevector(high, last, 2, 3, 4, 4);
}

inline void StoreRows(vxMat3& m, const vxMat3Rows& rows) {
    float* p = m.ToFloatPtr();
    const vxRow4 low = __builtin_shufflevector(rows.r0, rows.r1, 0, 1, 2, 4);
    const vxRow4 high = __builtin_shufflevector(rows.r1, rows.r2, 1, 2, 4, 5);
    memcpy(p, &low, sizeof(low));
    memcpy(p + 4, &high, sizeof(high));
    p[8] = rows.r2[2];
}

// out = v * m as vxVec3 * vxMat3: m[0] * v.x + m[1] * v.y + m[2] * v.z. out may be v.
inline void RowTimes(vxRow4& out, const vxRow4& v, const vxMat3Rows& m) {
    out = m.r0 * __builtin_shufflevector(v, v, 0, 0, 0, 0) + m.r1 * __builtin_shufflevector(v, v, 1, 1, 1, 1) +
          m.r2 * __builtin_shufflevector(v, v, 2, 2, 2, 2);
}

// out = a * b as vxMat3 * vxMat3; out may be either.
inline void Product(vxMat3Rows& out, const vxMat3Rows& a, const vxMat3Rows& b) {
    vxMat3Rows p;
    RowTimes(p.r0, a.r0, b);
    RowTimes(p.r1, a.r1, b);
    RowTimes(p.r2, a.r2, b);
    out = p;
}

// out = a.Transpose() * b without the transpose: row i of a^T is lane i of a's rows.
inline void TransposedProduct(vxMat3Rows& out, const vxMat3Rows& a, const vxMat3Rows& b) {
    vxMat3Rows p;
    p.r0 = b.r0 * __builtin_shufflevector(a.r0, a.r0, 0, 0, 0, 0) +
           b.r1 * __builtin_shufflevector(a.r1, a.r1, 0, 0, 0, 0) +
           b.r2 * __builtin_shufflevector(a.r2, a.r2, 0, 0, 0, 0);
    p.r1 = b.r0 * __builtin_shufflevector(a.r0, a.r0, 1, 1, 1, 1) +
           b.r1 * __builtin_shufflevector(a.r1, a.r1, 1, 1, 1, 1) +
           b.r2 * __builtin_shufflevector(a.r2, a.r2, 1, 1, 1, 1);
    p.r2 = b.r0 * __builtin_shufflevector(a.r0, a.r0, 2, 2, 2, 2) +
           b.r1 * __builtin_shufflevector(a.r1, a.r1, 2, 2, 2, 2) +
           b.r2 * __builtin_shufflevector(a.r2, a.r2, 2, 2, 2, 2);
    out = p;
}

// The box boxLo to boxHi turned by axis and moved to origin, as vxBounds::FromTransformedBounds
// places it: the centre placed, the half sizes' turned reach taken off and added on.
inline void PlaceBoxRows(const vxRow4& boxLo, const vxRow4& boxHi, const vxRow4& origin, const vxMat3Rows& axis,
                         vxRow4& lo, vxRow4& hi) {
    const vxRow4 center = (boxLo + boxHi) * 0.5f;
    const vxRow4 extents = boxHi - center;
    vxRow4 p0 = __builtin_shufflevector(extents, extents, 0, 0, 0, 0) * axis.r0;
    vxRow4 p1 = __builtin_shufflevector(extents, extents, 1, 1, 1, 1) * axis.r1;
    vxRow4 p2 = __builtin_shufflevector(extents, extents, 2, 2, 2, 2) * axis.r2;
    AbsRow(p0);
    AbsRow(p1);
    AbsRow(p2);
    const vxRow4 reach = p0 + p1 + p2;
    vxRow4 turned;
    RowTimes(turned, center, axis);
    const vxRow4 placed = origin + turned;
    lo = placed - reach;
    hi = placed + reach;
}

// lo to hi widened to take in addLo to addHi as vxBounds::AddBounds does: a corner moves only
// where the new one is strictly beyond it, so equal corners and NaN keep the old value.
inline void WidenRows(vxRow4& lo, vxRow4& hi, const vxRow4& addLo, const vxRow4& addHi) {
    lo = addLo < lo ? addLo : lo;
    hi = addHi > hi ? addHi : hi;
}

#endif
