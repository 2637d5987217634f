// Named colours, the colour-escape table and colour packing.
#include "core/lib/Color.h"

#include <cmath>

// Defines the shared colour constants and converts between float channels and packed bytes. Both
// pack functions send each channel through ChannelToByte before shifting it into place, and both
// unpack functions read it back through ByteToChannel, so rounding and range rules live in those
// two helpers.
const vxVec4 colorBlack(0.0f, 0.0f, 0.0f, 1.0f);
const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);
const vxVec4 colorRed(1.0f, 0.0f, 0.0f, 1.0f);
const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);
const vxVec4 colorYellow(1.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 colorMagenta(1.0f, 0.0f, 1.0f, 1.0f);
const vxVec4 colorCyan(0.0f, 1.0f, 1.0f, 1.0f);
const vxVec4 colorOrange(1.0f, 0.5f, 0.0f, 1.0f);
const vxVec4 colorPurple(0.6f, 0.0f, 0.6f, 1.0f);
const vxVec4 colorPink(0.73f, 0.4f, 0.48f, 1.0f);
const vxVec4 colorBrown(0.4f, 0.35f, 0.08f, 1.0f);
const vxVec4 colorLightGrey(0.75f, 0.75f, 0.75f, 1.0f);
const vxVec4 colorMediumGrey(0.5f, 0.5f, 0.5f, 1.0f);
const vxVec4 colorDarkGrey(0.25f, 0.25f, 0.25f, 1.0f);

// Position is the lookup key: the character '4' is 0x34, AND 15 gives 4, hence blue. Reordering
// entries recolours existing text.
const vxVec4 colorEscapeTable[COLOR_TABLE_SIZE] = {
    vxVec4(0.0f, 0.0f, 0.0f, 1.0f), vxVec4(1.0f, 0.0f, 0.0f, 1.0f), vxVec4(0.0f, 1.0f, 0.0f, 1.0f),
    vxVec4(1.0f, 1.0f, 0.0f, 1.0f), vxVec4(0.0f, 0.0f, 1.0f, 1.0f), vxVec4(0.0f, 1.0f, 1.0f, 1.0f),
    vxVec4(1.0f, 0.0f, 1.0f, 1.0f), vxVec4(1.0f, 1.0f, 1.0f, 1.0f), vxVec4(0.5f, 0.5f, 0.5f, 1.0f),
    vxVec4(0.0f, 0.0f, 0.0f, 1.0f), vxVec4(0.0f, 0.0f, 0.0f, 1.0f), vxVec4(0.0f, 0.0f, 0.0f, 1.0f),
    vxVec4(0.0f, 0.0f, 0.0f, 1.0f), vxVec4(0.0f, 0.0f, 0.0f, 1.0f), vxVec4(0.0f, 0.0f, 0.0f, 1.0f),
    vxVec4(0.0f, 0.0f, 0.0f, 1.0f),
};

namespace {

const float BYTE_TO_UNIT = 1.0f / 255.0f;

// c x 255 truncated to an unsigned 32-bit integer, low byte kept: 1.5 gives 382, so 126.
// Any value with the sign bit set (-0.0 too) gives 0. Products beyond the 32-bit range
// saturate and NaN gives 0, so the conversion is never undefined.
dword ChannelToByte(float c) {
    if (std::signbit(c)) {
        return 0;
    }
    const float scaled = c * 255.0f;
    // NaN compares false with everything, so the range test below would let it reach the cast.
    if (std::isnan(scaled)) {
        return 0;
    }
    // This is 2^32, the first value a dword cannot hold; infinity stops here too.
    if (scaled >= 4294967296.0f) {
        return 0xFF;
    }
    // The mask keeps an oversized channel from spilling into its neighbour's bits after the shift.
    return static_cast<dword>(scaled) & 0xFF;
}

float ByteToChannel(dword packed, int shift) { return static_cast<float>((packed >> shift) & 0xFF) * BYTE_TO_UNIT; }

}  // namespace

dword PackColor(const vxVec4& color) {
    // Orange (1, 0.5, 0, 1) packs to 0xFF7F00FF, since 127.5 truncates to 127.
    return (ChannelToByte(color.x) << 24) | (ChannelToByte(color.y) << 16) | (ChannelToByte(color.z) << 8) |
           ChannelToByte(color.w);
}

void UnpackColor(dword color, vxVec4& unpacked) {
    // The shifts must mirror PackColor. Truncation is not undone: 0.5 comes back as 127/255, about
    // 0.498.
    unpacked.Set(ByteToChannel(color, 24), ByteToChannel(color, 16), ByteToChannel(color, 8), ByteToChannel(color, 0));
}

dword PackColor3(const vxVec3& color) {
    return (ChannelToByte(color.x) << 16) | (ChannelToByte(color.y) << 8) | ChannelToByte(color.z);
}

// The top byte is ignored, so a PackColor value read here would yield green, blue and alpha as its
// three channels.
void UnpackColor3(dword color, vxVec3& unpacked) {
    unpacked.Set(ByteToChannel(color, 16), ByteToChannel(color, 8), ByteToChannel(color, 0));
}
