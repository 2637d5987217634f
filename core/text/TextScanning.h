// Scanning script text byte by byte, shared by the lexer and the JSON reader's own scanner
// (private to core/text): character classes, white space with comments, and escapes. A text
// ends at its end pointer or at a zero byte, whichever comes first.
#ifndef VX_CORE_TEXT_TEXTSCANNING_H
#define VX_CORE_TEXT_TEXTSCANNING_H

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vxTextScan {

inline bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

inline int HexDigitValue(int c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// The double that multiplying by ten and adding each digit from start to stop gives, where
// digits holds their value (wrapped in 64 bits). Up to 15 digits every step is exact, so the
// integer converted once is that double, without a chain of dependent multiplications.
inline double AccumulateWholeDigits(const char* start, const char* stop, uint64_t digits) {
    const int EXACT_DIGITS = 15;
    if (stop - start <= EXACT_DIGITS) {
        return static_cast<double>(digits);
    }
    double value = 0.0;
    for (const char* p = start; p < stop; p++) {
        value = value * 10.0 + (*p - '0');
    }
    return value;
}

// The byte at p as 0..255, or 0 at and beyond the end: a text given with a length needs no
// terminator.
inline int ByteAt(const char* p, const char* end) { return p < end ? static_cast<unsigned char>(*p) : 0; }

// At "/*". The "*" of the opening counts as the byte before a closing "/", so "/*/" is a
// whole comment. False when the text ends inside the comment.
template <class Reporter>
bool SkipBlockComment(const char*& pos, const char* end, int& line, Reporter& reporter) {
    for (const char* p = pos + 2;; p++) {
        const int c = ByteAt(p, end);
        if (c == 0) {
            pos = p;
            return false;
        }
        if (c == '\n') {
            line++;
        } else if (c == '/') {
            if (p[-1] == '*') {
                pos = p + 1;
                return true;
            }
            if (ByteAt(p + 1, end) == '*') {
                reporter.Warning("nested comment");
            }
        }
    }
}

// Steps over white space (every byte from 1 to 32) and comments, counting the line feeds in
// line; the reporter's Warning hears of a nested comment while line is that of the comment.
// False at the end of the text.
template <class Reporter>
bool SkipWhiteSpace(const char*& pos, const char* end, int& line, Reporter& reporter) {
    for (;;) {
        int c;
        while ((c = ByteAt(pos, end)) >= 1 && c <= ' ') {
            if (c == '\n') {
                line++;
            }
            pos++;
        }
        if (c == 0) {
            return false;
        }
        if (c != '/') {
            return true;
        }
        const int c2 = ByteAt(pos + 1, end);
        if (c2 == '/') {
            pos += 2;
            while ((c = ByteAt(pos, end)) != '\n') {
                if (c == 0) {
                    return false;
                }
                pos++;
            }
            pos++;
            line++;
        } else if (c2 == '*') {
            if (!SkipBlockComment(pos, end, line, reporter)) {
                return false;
            }
        } else {
            return true;
        }
    }
}

// The high bit of every byte of word that is 0, and perhaps of bytes above such a byte: the
// word holds a zero byte exactly when the result is not 0.
inline uint64_t ZeroBytes(uint64_t word) { return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull; }

// Steps over the whole groups of sixteen bytes that hold none of the stop bytes: 0, the line
// feed and the two given ones. The group that holds one is left for a byte-wise look.
inline const char* SkipPlainGroups(const char* p, const char* end, unsigned char stop1, unsigned char stop2) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i first = _mm_set1_epi8(static_cast<char>(stop1));
    const __m128i second = _mm_set1_epi8(static_cast<char>(stop2));
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, lineFeeds)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)));
        if (_mm_movemask_epi8(hits) != 0) {
            break;
        }
        p += 16;
    }
#else
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t lineFeeds = ones * '\n';
    const uint64_t first = ones * stop1;
    const uint64_t second = ones * stop2;
    while (end - p >= 16) {
        uint64_t a, b;
        memcpy(&a, p, sizeof(a));
        memcpy(&b, p + 8, sizeof(b));
        const uint64_t hitsA = ZeroBytes(a) | ZeroBytes(a ^ lineFeeds) | ZeroBytes(a ^ first) | ZeroBytes(a ^ second);
        const uint64_t hitsB = ZeroBytes(b) | ZeroBytes(b ^ lineFeeds) | ZeroBytes(b ^ first) | ZeroBytes(b ^ second);
        if ((hitsA | hitsB) != 0) {
            break;
        }
        p += 16;
    }
#endif
    return p;
}

// Inside quotes: steps over the bytes that are plain text, up to the quote, a line feed, the
// end of the text or, when escapes count, a backslash. Returns the byte it stopped at (0 at
// the end).
inline int SkipQuotedRun(const char*& pos, const char* end, int quote, bool escapes) {
    const unsigned char q = static_cast<unsigned char>(quote);
    const char* p = SkipPlainGroups(pos, end, q, escapes ? '\\' : q);
    int c;
    while ((c = ByteAt(p, end)) != quote && c != 0 && c != '\n' && !(c == '\\' && escapes)) {
        p++;
    }
    pos = p;
    return c;
}

// At the "x" or the first digit of a numeric escape: hexadecimal after an x, otherwise
// decimal; pos ends after the digits. The value saturates just above a byte, at 256, so any
// run of digits is merely too large.
inline int ScanNumericEscape(const char*& pos, const char* end) {
    const int base = ByteAt(pos, end) == 'x' ? 16 : 10;
    if (base == 16) {
        pos++;
    }
    int value = 0;
    for (;; pos++) {
        const int d = ByteAt(pos, end);
        if (base == 16 ? !IsHexDigit(d) : !IsDigit(d)) {
            break;
        }
        value = value * base + HexDigitValue(d);
        value = value > 255 ? 256 : value;
    }
    return value;
}

// Four hexadecimal digits at p, or -1.
inline int ScanHex4(const char* p, const char* end) {
    int value = 0;
    for (int i = 0; i < 4; i++) {
        const int d = ByteAt(p + i, end);
        if (!IsHexDigit(d)) {
            return -1;
        }
        value = value * 16 + HexDigitValue(d);
    }
    return value;
}

// At the "u" of JSON's "\uXXXX": the code point, a surrogate pair joined into one; pos ends
// after the escape. A surrogate without its partner is U+FFFD, and whatever follows it is read
// on its own. -1, with pos unmoved, when four hexadecimal digits do not follow the "u".
inline int ScanUnicodeEscape(const char*& pos, const char* end) {
    const int unit = ScanHex4(pos + 1, end);
    if (unit < 0) {
        return -1;
    }
    pos += 5;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return 0xFFFD;
    }
    if (unit < 0xD800 || unit > 0xDBFF) {
        return unit;
    }
    const bool pair = ByteAt(pos, end) == '\\' && ByteAt(pos + 1, end) == 'u';
    const int low = pair ? ScanHex4(pos + 2, end) : -1;
    if (low < 0xDC00 || low > 0xDFFF) {
        return 0xFFFD;
    }
    pos += 6;
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

// The UTF-8 bytes of a code point below 0x110000; returns their count.
inline int EncodeUTF8(unsigned int codePoint, char out[4]) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// The byte a one-letter escape stands for, or -1 for a letter that is none.
inline int NamedEscapeValue(int c) {
    switch (c) {
        case '\\':
        case '\'':
        case '"':
        case '?': return c;
        case 'a': return 7;
        case 'b': return 8;
        case 'f': return 12;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        case 'v': return 11;
        default: return -1;
    }
}

}  // namespace vxTextScan

#endif
