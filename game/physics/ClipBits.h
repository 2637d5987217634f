// Bit-for-bit comparisons of placements: a NaN matches itself and -0 does not match 0, as a
// sweep or a link may tell them apart. Shared by the clip world's kept sweeps and its links.
#ifndef VX_GAME_PHYSICS_CLIPBITS_H
#define VX_GAME_PHYSICS_CLIPBITS_H

#include <cstdint>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

namespace vxClipBits {

inline uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

inline bool SameBits(const vxVec3& a, const vxVec3& b) {
    return ((FloatBits(a.x) ^ FloatBits(b.x)) | (FloatBits(a.y) ^ FloatBits(b.y)) |
            (FloatBits(a.z) ^ FloatBits(b.z))) == 0;
}

inline bool SameBits(const vxMat3& a, const vxMat3& b) {
    return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]);
}

inline bool SameBits(const vxBounds& a, const vxBounds& b) { return SameBits(a[0], b[0]) && SameBits(a[1], b[1]); }

}  // namespace vxClipBits

#endif
