// Number values of tokens, computed from the token's text by the engine's own accumulation
// (not the C library's conversion), so every host gets the same bits.
#include "core/text/Token.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/text/TextScanning.h"

namespace {

// Exponent digits beyond this cannot change the result (10^400 is already infinite) and
// would only overflow the count.
const int EXPONENT_DIGITS_LIMIT = 100000;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Value of c as a digit of the base, or -1.
int DigitValue(int c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

double FloatFromBits(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Truncation toward zero that saturates: NaN and negatives give 0, 2^32 and above all bits.
unsigned int FloatToUnsignedSat(float f) {
    if (!(f > 0.0f)) {
        return 0;
    }
    if (f >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<unsigned int>(f);
}

// Decimal digits are most numbers of most texts; a loop of their own, without the base test.
unsigned int ParseDecimal(const char* p) {
    unsigned int value = 0;
    for (; IsDigit(*p); p++) {
        value = value * 10u + static_cast<unsigned int>(*p - '0');  // wraps
    }
    return value;
}

unsigned int ParseUnsigned(const char* p, int base) {
    unsigned int value = 0;
    for (int digit; (digit = DigitValue(static_cast<unsigned char>(*p), base)) >= 0; p++) {
        value = value * static_cast<unsigned int>(base) + static_cast<unsigned int>(digit);  // wraps
    }
    return value;
}

// Digits, an optional fraction and an optional exponent, all in double precision.
double ParseFloatText(const char* p) {
    const char* start = p;
    uint64_t digits = 0;
    while (IsDigit(*p)) {
        digits = digits * 10u + static_cast<unsigned int>(*p - '0');
        p++;
    }
    double value = vxTextScan::AccumulateWholeDigits(start, p, digits);
    if (*p == '.') {
        p++;
        double weight = 0.1;
        while (IsDigit(*p)) {
            value += (*p - '0') * weight;
            weight *= 0.1;
            p++;
        }
    }
    if (*p == 'e') {
        p++;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') {
            p++;
        }
        int count = 0;
        while (IsDigit(*p)) {
            count = count * 10 + (*p - '0');
            if (count > EXPONENT_DIGITS_LIMIT) {
                count = EXPONENT_DIGITS_LIMIT;
            }
            p++;
        }
        // Repeated multiplication keeps the exact bits of small exponents; once the power is
        // infinite, more steps change nothing.
        double power = 1.0;
        for (int i = 0; i < count && !std::isinf(power); i++) {
            power *= 10.0;
        }
        // Zero stays zero: zero times an infinite power would be NaN.
        if (value != 0.0) {
            value = negative ? value / power : value * power;
        }
    }
    return value;
}

// Every group of an address is filled out to three decimal places.
unsigned int ParseAddress(const char* p) {
    static const unsigned int fill[4] = {1000, 100, 10, 1};
    unsigned int value = 0;
    int groupDigits = 0;
    for (;; p++) {
        if (IsDigit(*p)) {
            value = value * 10 + static_cast<unsigned int>(*p - '0');  // wraps
            groupDigits++;
            continue;
        }
        value *= groupDigits <= 3 ? fill[groupDigits] : 1000;
        groupDigits = 0;
        if (*p != '.') {
            return value;  // ':' before a port, or the end
        }
    }
}

}  // namespace

void vxToken::NumberValue() {
    intValue = 0;
    floatValue = 0.0;
    const char* text = c_str();
    if (subtype & NUMBER_FLOAT) {
        if (subtype & NUMBER_INFINITE) {
            floatValue = HUGE_VAL;
            intValue = 0xFFFFFFFFu;
        } else if (subtype & NUMBER_INDEFINITE) {
            floatValue = FloatFromBits(0xFFC00000u);
        } else if (subtype & NUMBER_NAN) {
            floatValue = FloatFromBits(0x7FC00000u);
        } else {
            floatValue = ParseFloatText(text);
            // From 2^32 up the answer is all bits; below that, narrowing to single precision is in range.
            intValue = floatValue >= 4294967296.0 ? 0xFFFFFFFFu : FloatToUnsignedSat(static_cast<float>(floatValue));
        }
    } else if (subtype & NUMBER_DECIMAL) {
        intValue = ParseDecimal(text);
        floatValue = intValue;
    } else if (subtype & NUMBER_IP_ADDRESS) {
        intValue = ParseAddress(text);
        floatValue = intValue;
    } else if (subtype & NUMBER_OCTAL) {
        intValue = ParseUnsigned(text + (Length() > 0 ? 1 : 0), 8);
        floatValue = intValue;
    } else if (subtype & NUMBER_HEX) {
        intValue = ParseUnsigned(text + (Length() > 1 ? 2 : Length()), 16);
        floatValue = intValue;
    } else if (subtype & NUMBER_BINARY) {
        intValue = ParseUnsigned(text + (Length() > 1 ? 2 : Length()), 2);
        floatValue = intValue;
    }
    subtype |= NUMBER_VALUES_VALID;
}

void vxToken::ClearTokenWhiteSpace() {
    whiteSpaceStart = nullptr;
    whiteSpaceEnd = nullptr;
    linesCrossed = 0;
}
