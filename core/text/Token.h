// vxToken, one token of script text as the lexer reads it: its characters (the vxStr base),
// its kind, where it stands in the text, and for numbers the lazily computed values.
#ifndef VX_CORE_TEXT_TOKEN_H
#define VX_CORE_TEXT_TOKEN_H

#include "core/lib/Str.h"

// Token types.
enum {
    TOKEN_STRING = 1,   // double quotes
    TOKEN_LITERAL = 2,  // single quotes
    TOKEN_NUMBER = 3,
    TOKEN_NAME = 4,
    TOKEN_PUNCTUATION = 5
};

// Subtype bits of number tokens.
enum {
    NUMBER_INTEGER = 0x1,
    NUMBER_DECIMAL = 0x2,
    NUMBER_HEX = 0x4,
    NUMBER_OCTAL = 0x8,
    NUMBER_BINARY = 0x10,
    NUMBER_LONG = 0x20,
    NUMBER_UNSIGNED = 0x40,
    NUMBER_FLOAT = 0x80,
    NUMBER_SINGLE = 0x100,
    NUMBER_DOUBLE = 0x200,
    NUMBER_EXTENDED = 0x400,
    NUMBER_INFINITE = 0x800,     // 1.#INF
    NUMBER_INDEFINITE = 0x1000,  // 1.#IND
    NUMBER_NAN = 0x2000,         // 1.#NAN, 1.#QNAN, 1.#SNAN
    NUMBER_IP_ADDRESS = 0x4000,
    NUMBER_IP_PORT = 0x8000,
    NUMBER_VALUES_VALID = 0x10000
};

class vxToken : public vxStr {
public:
    vxToken() = default;
    vxToken& operator=(const char* text) {
        Assign(text);
        return *this;
    }

    // 0 for tokens that are not numbers; otherwise the cached values, computed on first use.
    unsigned int GetIntValue();
    double GetFloatValue();

    // Computes intValue and floatValue from the text and the number bits, and marks them valid.
    void NumberValue();
    // For tokens made by code rather than read from a text.
    void ClearTokenWhiteSpace();

    int type = 0;
    int subtype = 0;       // number bits; punctuation id; string or name length; literal's first byte
    int line = 0;          // line on which the token begins
    int linesCrossed = 0;  // line ends in the white space before the token
    int flags = 0;         // 0 from the lexer; the preprocessing parser keeps its own bits here
    unsigned int intValue = 0;
    double floatValue = 0.0;
    const char* whiteSpaceStart = nullptr;  // white space before the token, in the script text
    const char* whiteSpaceEnd = nullptr;
    vxToken* next = nullptr;  // link of the preprocessing parser's token lists
};

inline unsigned int vxToken::GetIntValue() {
    if (type != TOKEN_NUMBER) {
        return 0;
    }
    if (!(subtype & NUMBER_VALUES_VALID)) {
        NumberValue();
    }
    return intValue;
}

inline double vxToken::GetFloatValue() {
    if (type != TOKEN_NUMBER) {
        return 0.0;
    }
    if (!(subtype & NUMBER_VALUES_VALID)) {
        NumberValue();
    }
    return floatValue;
}

#endif
