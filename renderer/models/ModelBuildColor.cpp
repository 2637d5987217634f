// Colour conversion shared by the builders.
#include "core/math/Math.h"
#include "renderer/models/ModelBuild.h"

// Out-of-range components saturate rather than wrap: 1.5 is white, not a dark grey.
uint8_t ColorFloatToByte(float f) {
    int value = vxMath::FloatToIntSat(f * 255.0f);
    if (value < 0) {
        return 0;
    }
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}
