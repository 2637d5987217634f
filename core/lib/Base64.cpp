// Base64 text and its conversions to and from bytes, strings and files.
#include "core/lib/Base64.h"

#include <cstdint>
#include <cstring>

#include "core/lib/LibServices.h"
#include "core/lib/Str.h"

static constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet maps to 0, except the ones decoding skips and the ones that
// end it. Built at compile time, so there is no first-use race.
static const byte BASE64_SKIP = 64;
// Both markers lie above the 6-bit values 0 to 63, so a single comparison with BASE64_SKIP in
// Decode tells a plain character from either special kind.
static const byte BASE64_END = 65;
struct vxBase64ReverseTable {
    byte value[256];
    constexpr vxBase64ReverseTable() : value() {
        for (int i = 0; i < 64; i++) {
            // Inverts the alphabet, so 'A' gives 0 and 'B' gives 1. An unknown character keeps the
            // initial 0 and therefore decodes like 'A' instead of stopping the decoder.
            value[static_cast<byte>(base64Alphabet[i])] = static_cast<byte>(i);
        }
        value[static_cast<byte>(' ')] = BASE64_SKIP;
        value[static_cast<byte>('\t')] = BASE64_SKIP;
        value[static_cast<byte>('\n')] = BASE64_SKIP;
        value[static_cast<byte>('\r')] = BASE64_SKIP;
        // The terminator ends decoding just as '=' does, so Decode needs no length.
        value[0] = BASE64_END;
        value[static_cast<byte>('=')] = BASE64_END;
    }
};
static constexpr vxBase64ReverseTable base64Reverse;

vxBase64::vxBase64() : data(nullptr), len(0), capacity(0) {}

vxBase64::vxBase64(const char* text) : data(nullptr), len(0), capacity(0) {
    const size_t length = text != nullptr ? strlen(text) : 0;
    // The limit leaves room for the terminator, because len + 1 must still fit an int.
    if (length >= static_cast<size_t>(INT32_MAX)) {
        vxLib::Error("vxBase64: text too long");
    }
    len = static_cast<int>(length);
    capacity = len + 1;
    data = new char[static_cast<size_t>(capacity)];
    // Null is taken as an empty text, and length + 1 brings the terminator along.
    memcpy(data, text != nullptr ? text : "", length + 1);
}

vxBase64::~vxBase64() { delete[] data; }

// Growing discards the old text, so a caller must write the whole content anew. The buffer never
// shrinks.
void vxBase64::EnsureCapacity(int size) {
    if (size > capacity) {
        delete[] data;
        data = new char[static_cast<size_t>(size)];
        capacity = size;
    }
}

void vxBase64::Encode(const byte* from, int size) {
    // Room for the padded text and its terminator; computed wide so no size can wrap it.
    const int64_t needed = (static_cast<int64_t>(size > 0 ? size : 0) + 3) * 4 / 3 + 2;
    // The estimate is a little generous: 4 bytes give 7 * 4 / 3 + 2 = 11, of which 8 characters
    // and the terminator are used.
    if (needed > INT32_MAX) {
        vxLib::Error("vxBase64::Encode: %i bytes is too large", size);
    }
    EnsureCapacity(static_cast<int>(needed));
    char* out = data;
    int i = 0;
    // Three bytes form 24 bits, which are cut into four 6-bit indices from the top: "Man" gives
    // 19, 22, 5 and 46, that is "TWFu".
    for (; i + 3 <= size; i += 3) {
        const uint32_t w =
            (static_cast<uint32_t>(from[i]) << 16) | (static_cast<uint32_t>(from[i + 1]) << 8) | from[i + 2];
        *out++ = base64Alphabet[(w >> 18) & 63];
        *out++ = base64Alphabet[(w >> 12) & 63];
        *out++ = base64Alphabet[(w >> 6) & 63];
        *out++ = base64Alphabet[w & 63];
    }
    // One or two left-over bytes are padded with zero bits, and '=' fills the group up to four:
    // "M" becomes "TQ==". A negative size leaves nothing here and yields an empty text.
    const int rest = size > i ? size - i : 0;
    if (rest > 0) {
        uint32_t w = static_cast<uint32_t>(from[i]) << 16;
        if (rest == 2) {
            w |= static_cast<uint32_t>(from[i + 1]) << 8;
        }
        *out++ = base64Alphabet[(w >> 18) & 63];
        *out++ = base64Alphabet[(w >> 12) & 63];
        *out++ = rest == 2 ? base64Alphabet[(w >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
    len = static_cast<int>(out - data) + 1;
}

void vxBase64::Encode(const vxStr& src) { Encode(reinterpret_cast<const byte*>(src.c_str()), src.Length()); }

int vxBase64::Decode(byte* to) const {
    if (data == nullptr) {
        return 0;
    }
    const byte* in = reinterpret_cast<const byte*>(data);
    byte* out = to;
    const byte* table = base64Reverse.value;
    uint32_t w = 0;
    int have = 0;
    for (;;) {
        // Whole groups of four plain characters, the common case, go at once. The checks stop
        // at the first special character, so nothing past the terminator is read.
        while (have == 0 && table[in[0]] < BASE64_SKIP && table[in[1]] < BASE64_SKIP && table[in[2]] < BASE64_SKIP &&
               table[in[3]] < BASE64_SKIP) {
            const uint32_t group = (static_cast<uint32_t>(table[in[0]]) << 18) |
                                   (static_cast<uint32_t>(table[in[1]]) << 12) |
                                   (static_cast<uint32_t>(table[in[2]]) << 6) | table[in[3]];
            out[0] = static_cast<byte>(group >> 16);
            out[1] = static_cast<byte>(group >> 8);
            out[2] = static_cast<byte>(group);
            out += 3;
            in += 4;
        }
        // One character at a time, for groups broken up by white space and for the end of the
        // text. Once a group is complete, have is 0 again and the fast loop above can resume.
        const byte v = table[*in++];
        if (v == BASE64_END) {
            break;
        }
        if (v == BASE64_SKIP) {
            continue;
        }
        w = (w << 6) | v;
        if (++have == 4) {
            *out++ = static_cast<byte>(w >> 16);
            *out++ = static_cast<byte>(w >> 8);
            *out++ = static_cast<byte>(w);
            w = 0;
            have = 0;
        }
    }
    // Three characters carry 18 bits, so two bytes come out and the lowest 2 bits are dropped; two
    // carry 12 bits and give one byte. For "TQ" w is 19 * 64 + 16 = 1232, and shifting by 4 gives
    // 77, 'M'. A single left-over character has too few bits and is ignored.
    if (have == 3) {
        *out++ = static_cast<byte>(w >> 10);
        *out++ = static_cast<byte>(w >> 2);
    } else if (have == 2) {
        *out++ = static_cast<byte>(w >> 4);
    }
    return static_cast<int>(out - to);
}

// An upper bound, since white space and padding count too: "TQ==" gives 3 although one byte is
// written. The product is computed wide because len * 3 can exceed an int.
int vxBase64::DecodedLength() const { return static_cast<int>(static_cast<int64_t>(len) * 3 / 4); }

void vxBase64::Decode(vxStr& dest) const {
    byte* buffer = new byte[static_cast<size_t>(DecodedLength()) + 1];
    // Decode returns the byte count, which is where the terminator belongs; the extra byte
    // allocated above makes room for it. The string is assigned without a length, so a zero byte
    // within the data ends it early.
    buffer[Decode(buffer)] = 0;
    dest = reinterpret_cast<const char*>(buffer);
    delete[] buffer;
}

void vxBase64::Decode(vxLibFile* dest) const {
    byte* buffer = new byte[static_cast<size_t>(DecodedLength()) + 1];
    const int length = Decode(buffer);
    // The count is passed along, so zero bytes in binary data reach the file.
    dest->Write(buffer, length);
    delete[] buffer;
}
