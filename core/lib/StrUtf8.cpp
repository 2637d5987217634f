// vxStr's UTF-8 operations: validation, lengths, decoding and appending code points.
#include <cstring>

#include "core/lib/Str.h"

namespace {

// Trail bytes after the lead bytes 192 to 255; 248 and up are the obsolete five- and six-byte forms.
const byte utf8TrailCounts[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};
// Value bits of a lead byte, by its trail count.
const uint32_t utf8LeadMasks[6] = {0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

inline bool IsContinuation(byte c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Two- and three-byte sequences are accepted by their form alone (overlong forms and
// surrogates pass); four bytes and more count as not UTF-8. A sequence that would run past
// the maximum length is rejected without reading beyond it.
bool vxStr::IsValidUTF8(const byte* bytes, int maxLength, int& encoding) {
    encoding = UTF8_PURE_ASCII;
    // A text shorter than four bytes is never taken to have the mark.
    const bool bom = maxLength >= 4 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const int multiByteEncoding = bom ? UTF8_ENCODED_BOM : UTF8_ENCODED_NO_BOM;
    if (maxLength < 1 || bytes[0] == 0) {
        return true;
    }
    int i = 0;
    while (i < maxLength && bytes[i] != 0) {
        const byte c = bytes[i];
        if (c < 0x80) {
            i++;
            continue;
        }
        int trail;
        if ((c & 0xE0) == 0xC0) {
            trail = 1;
        } else if ((c & 0xF0) == 0xE0) {
            trail = 2;
        } else {
            encoding = bom ? UTF8_INVALID_BOM : UTF8_INVALID;
            return false;
        }
        for (int k = 1; k <= trail; k++) {
            // Compared as a difference so a maximum length near INT_MAX cannot overflow.
            if (k >= maxLength - i || bytes[i + k] == 0 || !IsContinuation(bytes[i + k])) {
                return false;
            }
        }
        encoding = multiByteEncoding;
        i += trail + 1;
    }
    return true;
}

int vxStr::UTF8Length(const byte* bytes) {
    int count = 0;
    int i = 0;
    while (bytes[i] != 0) {
        int step = bytes[i] >= 192 ? 1 + utf8TrailCounts[bytes[i] - 192] : 1;
        i++;
        // A sequence cut short by the terminator ends at it.
        for (step--; step > 0 && bytes[i] != 0; step--) {
            i++;
        }
        count++;
    }
    return count;
}

// Continuation bytes are not checked. A sequence cut short by the terminator gives the bits
// read so far and leaves the index on the terminator.
uint32_t vxStr::UTF8Char(const byte* bytes, int& index) {
    if (index < 0) {
        index++;
        return 0;
    }
    const byte c = bytes[index];
    if (c < 0x80) {
        index++;  // the terminator too is returned and stepped over
        return c;
    }
    if (c < 0xC0) {
        index++;  // a stray continuation byte
        return c & 0x7F;
    }
    const int trail = utf8TrailCounts[c - 192];
    uint32_t value = c & utf8LeadMasks[trail];
    int i = index + 1;
    for (int k = 0; k < trail && bytes[i] != 0; k++, i++) {
        value = value * 64 + (bytes[i] & 0x3F);
    }
    index = i;
    return value;
}

// Code points are not checked for the Unicode range or surrogates. The code point 0 appends
// nothing: a string never holds a 0 byte before its terminator.
void vxStr::AppendUTF8(uint32_t c) {
    if (c == 0) {
        return;
    }
    if (c < 0x80) {
        Append(static_cast<char>(c));
    } else if (c < 0x800) {
        Append(static_cast<char>(0xC0 | (c >> 6)));
        Append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        Append(static_cast<char>(0xE0 | (c >> 12)));
        Append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        Append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x200000) {
        Append(static_cast<char>(0xF0 | (c >> 18)));
        Append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        Append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        Append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        Append('?');
    }
}
