// The inverse square root table and the float packing of network snapshots.
#include "core/math/Math.h"

#include "core/lib/Lib.h"

uint32_t vxMath::invSqrtTable[512];
bool vxMath::initialized = false;

void vxMath::Init() {
    for (uint32_t i = 0; i < 512; i++) {
        const float x = FromBits(0x3F000000u | (i << 15));
        const float y = 1.0f / std::sqrt(x);
        invSqrtTable[i] = (Bits(y) + 0x2000u) & 0x007F8000u;
    }
    // 1/sqrt(1) is exactly 1 and falls into the next binade; the seed pairs this entry with
    // the exponent of [0.5, 1), where all-ones is the right fraction.
    invSqrtTable[256] = 0x007F8000u;
    initialized = true;
}

// The layouts need a sign, a negative-exponent flag, at least one exponent magnitude bit and
// at least one mantissa bit, all within a 32-bit integer and a float's own fields.
static void CheckPackingCounts(const char* caller, int exponentBits, int mantissaBits) {
    if (exponentBits < 2 || exponentBits > 8 || mantissaBits < 1 || mantissaBits > 23) {
        vxLib::Error("%s: bad bit counts (%i exponent, %i mantissa)", caller, exponentBits, mantissaBits);
    }
}

int vxMath::FloatToBits(float f, int exponentBits, int mantissaBits) {
    CheckPackingCounts("vxMath::FloatToBits", exponentBits, mantissaBits);
    const uint32_t m = static_cast<uint32_t>(mantissaBits);
    const uint32_t e = static_cast<uint32_t>(exponentBits);
    const uint32_t signBit = 1u << (m + e);
    const uint32_t largest = (((1u << (e - 1)) - 1) << m) | ((1u << m) - 1);
    const uint32_t smallest = (((1u << e) - 2) << m) | 1u;
    const float largestValue = BitsToFloat(static_cast<int>(largest), exponentBits, mantissaBits);
    const float smallestValue = BitsToFloat(static_cast<int>(smallest), exponentBits, mantissaBits);

    if (std::isnan(f)) {
        return static_cast<int>(smallest);  // NaN packs like 0
    }
    if (f >= 0.0f) {
        if (f >= largestValue) {
            return static_cast<int>(largest);
        }
        if (f <= smallestValue) {
            return static_cast<int>(smallest);
        }
    } else {
        if (f <= -largestValue) {
            return static_cast<int>(largest | signBit);
        }
        if (-smallestValue <= f) {
            return static_cast<int>(smallest | signBit);
        }
    }

    const uint32_t b = Bits(f);
    const int exponent = static_cast<int>((b >> 23) & 0xFFu) - 127;
    const uint32_t magnitude = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent);
    uint32_t packed = (magnitude & ((1u << (e - 1)) - 1)) << m;
    if (exponent < 0) {
        packed |= 1u << (m + e - 1);
    }
    packed |= (b & 0x007FFFFFu) >> (23 - m);
    if (b & 0x80000000u) {
        packed |= signBit;
    }
    return static_cast<int>(packed);
}

float vxMath::BitsToFloat(int packed, int exponentBits, int mantissaBits) {
    CheckPackingCounts("vxMath::BitsToFloat", exponentBits, mantissaBits);
    const uint32_t m = static_cast<uint32_t>(mantissaBits);
    const uint32_t e = static_cast<uint32_t>(exponentBits);
    const uint32_t p = static_cast<uint32_t>(packed);
    const uint32_t magnitude = (p >> m) & ((1u << (e - 1)) - 1);
    const int exponent = (p & (1u << (m + e - 1))) ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
    const uint32_t fraction = (p & ((1u << m) - 1)) << (23 - m);
    uint32_t b = (static_cast<uint32_t>(exponent + 127) << 23) | fraction;
    if (p & (1u << (m + e))) {
        b |= 0x80000000u;
    }
    return FromBits(b);
}
