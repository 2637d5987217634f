// vxStr UTF-8: validation with its encoding report, decoding, length and encoding. Validation
// runs on exactly sized heap buffers without a terminator, so the sanitizer build catches any
// read past the end.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/Str.h"

namespace {

std::string Hex(const std::vector<byte>& bytes) {
    std::string text;
    char part[8];
    for (byte b : bytes) {
        snprintf(part, sizeof(part), "%02X ", b);
        text += part;
    }
    return text;
}

// A heap copy of exactly these bytes, so nothing readable follows them.
std::unique_ptr<byte[]> ExactCopy(const std::vector<byte>& bytes) {
    std::unique_ptr<byte[]> copy(new byte[bytes.size()]);
    for (size_t i = 0; i < bytes.size(); i++) {
        copy[i] = bytes[i];
    }
    return copy;
}

}  // namespace

TEST(StrUtf8, ValidatesAndReportsTheEncoding) {
    const int ascii = vxStr::UTF8_PURE_ASCII;
    const int bom = vxStr::UTF8_ENCODED_BOM;
    const int noBom = vxStr::UTF8_ENCODED_NO_BOM;
    const int invalid = vxStr::UTF8_INVALID;
    const int invalidBom = vxStr::UTF8_INVALID_BOM;
    const struct {
        std::vector<byte> bytes;  // the whole buffer; maxLength never exceeds it
        int maxLength;
        bool valid;
        int encoding;
    } cases[] = {
        {{'a', 'b', 'c'}, 3, true, ascii},
        {{0}, 1, true, ascii},
        {{'a', 'b', 'c'}, 0, true, ascii},
        {{0xC3, 0xA9}, 2, true, noBom},
        {{0xE2, 0x82, 0xAC}, 3, true, noBom},
        {{'a', 0xC3, 0xA9, 'b', 0xE2, 0x82, 0xAC, 0}, 8, true, noBom},
        // The byte-order mark counts only with a maximum length of 4 or more.
        {{0xEF, 0xBB, 0xBF, 'A'}, 4, true, bom},
        {{0xEF, 0xBB, 0xBF, 'A'}, 3, true, noBom},
        {{0xEF, 0xBB, 0xBF}, 3, true, noBom},
        // Overlong forms and surrogates pass: only the form of the bytes is checked.
        {{0xC0, 0x80}, 2, true, noBom},
        {{0xC1, 0xBF}, 2, true, noBom},
        {{0xE0, 0x80, 0x80}, 3, true, noBom},
        {{0xED, 0xA0, 0x80}, 3, true, noBom},
        {{0xED, 0xBF, 0xBF}, 3, true, noBom},
        // Four bytes and more, and stray continuation bytes, are not UTF-8.
        {{0xF0, 0x9F, 0x98, 0x80}, 4, false, invalid},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 5, false, invalid},
        {{0xFF}, 1, false, invalid},
        {{0x80}, 1, false, invalid},
        {{'a', 0xBF, 'b'}, 3, false, invalid},
        {{0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80}, 7, false, invalidBom},
        {{0xEF, 0xBB, 0xBF, 'a', 0x80}, 5, false, invalidBom},
        // A malformed continuation keeps the encoding reached so far.
        {{0xC3, 0x28}, 2, false, ascii},
        {{0xC3, 0xA9, 0xC3, 0x28}, 4, false, noBom},
        {{0xE2, 0x82, 0x28}, 3, false, ascii},
        {{0xE2, 0x28, 0xAC}, 3, false, ascii},
        {{0xEF, 0xBB, 0xBF, 0xC3, 0xC3}, 5, false, bom},
        // A terminator inside a sequence.
        {{0xC3, 0}, 2, false, ascii},
        {{0xE2, 0x82, 0}, 3, false, ascii},
        // A lead byte whose sequence would run past the maximum length.
        {{0xC3}, 1, false, ascii},
        {{0xE2}, 1, false, ascii},
        {{0xE2, 0x82}, 2, false, ascii},
        {{'a', 'b', 0xC3}, 3, false, ascii},
        {{0xC3, 0xA9, 0xE2, 0x82}, 4, false, noBom},
        {{0xEF, 0xBB, 0xBF, 'x', 0xE2, 0x82}, 6, false, bom},
        {{'a', 0xC3, 0xA9}, 2, false, ascii},
        // The scan ends at the maximum length or at the first 0 byte.
        {{'a', 'b', 0xFF}, 2, true, ascii},
        {{'a', 0, 0xFF}, 3, true, ascii},
        {{0xC3, 0xA9, 0, 0x80}, 4, true, noBom},
        // A maximum length near INT_MAX with a terminated text.
        {{'a', 0xC3, 0xA9, 0}, INT_MAX, true, noBom},
        {{0xE2, 0x82, 0}, INT_MAX, false, ascii},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<byte[]> buffer = ExactCopy(c.bytes);
        int encoding = -1;
        EXPECT_EQ(vxStr::IsValidUTF8(buffer.get(), c.maxLength, encoding), c.valid)
            << Hex(c.bytes) << "max " << c.maxLength;
        EXPECT_EQ(encoding, c.encoding) << Hex(c.bytes) << "max " << c.maxLength;
    }

    int encoding = -1;
    EXPECT_TRUE(vxStr::IsValidUTF8("plain", 5, encoding));
    EXPECT_EQ(encoding, ascii);
}

TEST(StrUtf8, DecodesCharactersAndAdvances) {
    const struct {
        std::vector<byte> bytes;
        int index;
        uint32_t codePoint;
        int next;
    } cases[] = {
        {{'A', 0}, 0, 'A', 1},
        {{0}, 0, 0, 1},  // the terminator is returned and stepped over
        {{'a', 'b', 0}, -1, 0, 0},
        {{'a', 'b', 0}, -3, 0, -2},
        {{0xC3, 0xA9, 0}, 0, 0xE9, 2},
        {{'x', 0xC3, 0xA9, 0}, 1, 0xE9, 3},
        {{0xE2, 0x82, 0xAC, 0}, 0, 0x20AC, 3},
        {{0xF0, 0x90, 0x80, 0x80, 0}, 0, 0x10000, 4},
        {{0xF4, 0x8F, 0xBF, 0xBF, 0}, 0, 0x10FFFF, 4},
        {{0xC0, 0x80, 0}, 0, 0, 2},  // overlong decodes too
        {{0xED, 0xA0, 0x80, 0}, 0, 0xD800, 3},
        {{0x85, 0}, 0, 0x05, 1},        // a stray continuation byte
        {{0xC3, 0x28, 0}, 0, 0xE8, 2},  // continuation bytes are not checked
        {{0xF8, 0x88, 0x80, 0x80, 0x80, 0}, 0, 0x200000, 5},
        {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0}, 0, 0x7FFFFFFF, 6},
        // Cut short by the terminator: the index stops on it.
        {{0xC3, 0}, 0, 0x03, 1},
        {{0xE2, 0x82, 0}, 0, 0x82, 2},
        {{0xFC, 0}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<byte[]> buffer = ExactCopy(c.bytes);
        int index = c.index;
        EXPECT_EQ(vxStr::UTF8Char(buffer.get(), index), c.codePoint) << Hex(c.bytes) << "at " << c.index;
        EXPECT_EQ(index, c.next) << Hex(c.bytes) << "at " << c.index;
    }

    // Walking a text character by character.
    const char* text = "a\xC3\xA9\xE2\x82\xAC!";
    const uint32_t expected[] = {'a', 0xE9, 0x20AC, '!', 0};
    int index = 0;
    for (uint32_t codePoint : expected) {
        EXPECT_EQ(vxStr::UTF8Char(text, index), codePoint);
    }
    EXPECT_EQ(index, 8);
}

TEST(StrUtf8, CountsCharacters) {
    const struct {
        std::vector<byte> bytes;
        int length;
    } cases[] = {
        {{0}, 0},
        {{'a', 'b', 0}, 2},
        {{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0}, 3},
        {{0x80, 0x80, 0}, 2},  // stray continuation bytes count one each
        {{0xF8, 0x88, 0x80, 0x80, 0x80, 'x', 0}, 2},
        {{0xE2, 0}, 1},
        {{'a', 0xF0, 0x90, 0}, 2},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<byte[]> buffer = ExactCopy(c.bytes);
        EXPECT_EQ(vxStr::UTF8Length(buffer.get()), c.length) << Hex(c.bytes);
    }
}

TEST(StrUtf8, EncodesCodePoints) {
    const struct {
        uint32_t codePoint;
        std::vector<byte> bytes;
    } cases[] = {
        {'A', {'A'}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0xE9, {0xC3, 0xA9}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xD800, {0xED, 0xA0, 0x80}},  // surrogates are encoded like any value
        {0xDFFF, {0xED, 0xBF, 0xBF}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {0xF4, 0x90, 0x80, 0x80}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, {'?'}},
        {0xFFFFFFFF, {'?'}},
        {0, {}},  // a string holds no 0 byte before its terminator
    };
    for (const auto& c : cases) {
        vxStr s("x");
        s.AppendUTF8(c.codePoint);
        ASSERT_EQ(s.Length(), static_cast<int>(c.bytes.size()) + 1) << std::hex << c.codePoint;
        EXPECT_EQ(s[0], 'x');
        const std::vector<byte> appended(reinterpret_cast<const byte*>(s.c_str()) + 1,
                                         reinterpret_cast<const byte*>(s.c_str()) + s.Length());
        EXPECT_EQ(appended, c.bytes) << std::hex << c.codePoint;

        if (c.codePoint != 0 && c.codePoint < 0x200000) {
            int index = 1;
            EXPECT_EQ(vxStr::UTF8Char(s.c_str(), index), c.codePoint);
            EXPECT_EQ(index, s.Length());
        }
    }

    // What is written as four bytes is not accepted back as UTF-8.
    vxStr s;
    s.AppendUTF8(0x10000);
    int encoding = -1;
    EXPECT_FALSE(vxStr::IsValidUTF8(s.c_str(), s.Length(), encoding));
    EXPECT_EQ(encoding, vxStr::UTF8_INVALID);
    s.MakeEmpty();
    s.AppendUTF8(0xE9);
    s.AppendUTF8(0x20AC);
    EXPECT_TRUE(vxStr::IsValidUTF8(s.c_str(), s.Length(), encoding));
    EXPECT_EQ(encoding, vxStr::UTF8_ENCODED_NO_BOM);
    EXPECT_EQ(vxStr::UTF8Length(reinterpret_cast<const byte*>(s.c_str())), 2);

    // Many appends grow the string and keep its text.
    s.MakeEmpty();
    for (int i = 0; i < 20; i++) {
        s.AppendUTF8(0x20AC);
    }
    EXPECT_EQ(s.Length(), 60);
    EXPECT_EQ(vxStr::UTF8Length(reinterpret_cast<const byte*>(s.c_str())), 20);
}
