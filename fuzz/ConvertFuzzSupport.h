// What the model converters' fuzz targets share: the importers' engine core with materials by
// name, and the build options (flags, offset, rotation, scale) one byte of the input picks.
#ifndef VX_FUZZ_CONVERTFUZZSUPPORT_H
#define VX_FUZZ_CONVERTFUZZSUPPORT_H

#include <cstdint>

#include "core/math/Angles.h"
#include "fuzz/ImporterFuzzSupport.h"

struct vxConvertFuzzOptions {
    int flags;
    const vxVec3* offset;
    const vxMat3* rotation;
    float scale;
};

// Bits 0-1 the converter's flags, bit 2 an offset, bit 3 a rotation, bit 4 a scale of 2.
inline vxConvertFuzzOptions ConvertFuzzOptions(uint8_t byte) {
    static const vxVec3 offset(1.0f, -2.0f, 3.0f);
    static const vxMat3 rotation = vxAngles(10.0f, 90.0f, -30.0f).ToMat3();
    return {byte & 3, (byte & 4) ? &offset : nullptr, (byte & 8) ? &rotation : nullptr, (byte & 16) ? 2.0f : -1.0f};
}

#endif
