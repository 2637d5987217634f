// The shared file operations: typed values as stored bytes, short typed reads, the text
// writers with the floating-point rule and escapes of WriteFloatString and the base class's
// defaults. They need only the core library, so the big-endian build runs them too.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/files/File.h"
#include "tests/framework/files/ErrorOfSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// Appends what is written; reads from the start. Records Seek calls.
class ByteFile : public vxFile {
public:
    // Writing does not move the read position, so a test can write a series of values and read
    // them from the first byte without seeking.
    std::string data;
    // Must not exceed data.size(): Read subtracts the two as unsigned numbers, and a larger
    // position would wrap to a huge count.
    size_t readPos = 0;
    std::vector<std::pair<int, int>> seeks;

    // Returns fewer bytes than asked for near the end and 0 at the end, which is how the tests
    // produce short reads: with 3 bytes left, a request for 4 returns 3.
    int Read(void* buffer, int len) override {
        const size_t n = std::min(static_cast<size_t>(len), data.size() - readPos);
        memcpy(buffer, data.data() + readPos, n);
        readPos += n;
        return static_cast<int>(n);
    }
    int Write(const void* buffer, int len) override {
        data.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }
    // Reports success but leaves readPos alone; tests that need another position set the field
    // directly.
    int Seek(int offset, int origin) override {
        seeks.push_back({offset, origin});
        return 0;
    }
};

// Takes ints because values such as 0xFE do not fit a signed char in a braced list. Building the
// string byte by byte also keeps zero bytes, where a C string would end.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

ByteFile Holding(const std::string& bytes) {
    ByteFile f;
    f.data = bytes;
    return f;
}

// FS_WriteFloatString takes a va_list, which has to come from a variadic function such as this
// one. Float arguments arrive as doubles.
std::string FloatString(const char* fmt, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, fmt);
    const int length = FS_WriteFloatString(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    // The returned length must leave out the terminator and match the text in the buffer.
    EXPECT_EQ(length, static_cast<int>(strlen(buffer)));
    return std::string(buffer, static_cast<size_t>(length));
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
};

// Typed writes

TEST_F(FileTest, TypedWritesStoreLittleEndianBytes) {
    struct Case {
        const char* what;
        int (*write)(vxFile&);
        // The value the write returns, which is not the stored size for strings: "abc" returns 3
        // but stores 7 bytes, because the four length bytes are not counted.
        int result;
        std::string bytes;
    };
    // The low byte comes first: -2 is 0xFFFFFFFE and is stored as FE FF FF FF, and 1.0 is
    // 0x3F800000 and is stored as 00 00 80 3F. Vectors are their floats in order, without a length
    // in front.
    const Case cases[] = {
        {"int 1", [](vxFile& f) { return f.WriteInt(1); }, 4, Bytes({0x01, 0, 0, 0})},
        {"int -2", [](vxFile& f) { return f.WriteInt(-2); }, 4, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"int min", [](vxFile& f) { return f.WriteInt(INT_MIN); }, 4, Bytes({0, 0, 0, 0x80})},
        {"unsigned", [](vxFile& f) { return f.WriteUnsignedInt(0xA1B2C3D4u); }, 4, Bytes({0xD4, 0xC3, 0xB2, 0xA1})},
        {"short -2", [](vxFile& f) { return f.WriteShort(-2); }, 2, Bytes({0xFE, 0xFF})},
        {"ushort", [](vxFile& f) { return f.WriteUnsignedShort(0x1234); }, 2, Bytes({0x34, 0x12})},
        {"char", [](vxFile& f) { return f.WriteChar('A'); }, 1, Bytes({0x41})},
        {"uchar", [](vxFile& f) { return f.WriteUnsignedChar(0xFF); }, 1, Bytes({0xFF})},
        {"float 1", [](vxFile& f) { return f.WriteFloat(1.0f); }, 4, Bytes({0, 0, 0x80, 0x3F})},
        {"float -2.5", [](vxFile& f) { return f.WriteFloat(-2.5f); }, 4, Bytes({0, 0, 0x20, 0xC0})},
        {"bool true", [](vxFile& f) { return f.WriteBool(true); }, 1, Bytes({1})},
        {"bool false", [](vxFile& f) { return f.WriteBool(false); }, 1, Bytes({0})},
        {"string abc", [](vxFile& f) { return f.WriteString("abc"); }, 3, Bytes({3, 0, 0, 0, 'a', 'b', 'c'})},
        {"empty string", [](vxFile& f) { return f.WriteString(""); }, 0, Bytes({0, 0, 0, 0})},
        {"vec2", [](vxFile& f) { return f.WriteVec2(vxVec2(1, -2)); }, 8, Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0})},
        {"vec4", [](vxFile& f) { return f.WriteVec4(vxVec4(0, 1, 0, 2)); }, 16,
         Bytes({0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40})},
        {"vec6", [](vxFile& f) { return f.WriteVec6(vxVec6(1, 1, 1, 1, 1, 0.5f)); }, 24,
         Bytes({0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,  //
                0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0,    0x3F})},
    };
    for (const Case& c : cases) {
        ByteFile f;
        EXPECT_EQ(c.write(f), c.result) << c.what;
        EXPECT_EQ(f.data, c.bytes) << c.what;
    }
}

TEST_F(FileTest, VectorAndMatrixWritesKeepTheCallersValue) {
    ByteFile f;
    const vxVec3 v(1, 2, 3);
    EXPECT_EQ(f.WriteVec3(v), 12);
    EXPECT_EQ(f.data, Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
    // Any byte swapping has to happen on a copy; done in place on a big-endian host, it would
    // change the caller's vector.
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);

    ByteFile m;
    const vxMat3 mat(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.WriteMat3(mat), 36);
    ASSERT_EQ(m.data.size(), 36u);
    // Row after row: the fourth float is row 1, column 0 (4.0 = 0x40800000).
    EXPECT_EQ(m.data.substr(12, 4), Bytes({0, 0, 0x80, 0x40}));
    // The last float, row 2 column 2, starts at byte 8 * 4 = 32; 9.0 is 0x41100000.
    EXPECT_EQ(m.data.substr(32, 4), Bytes({0, 0, 0x10, 0x41}));
    EXPECT_EQ(mat[1][0], 4.0f);
}

// Typed reads

TEST_F(FileTest, TypedReadsDecodeStoredBytes) {
    // Read in order: an int (bytes 0-3), a short (4-5), an unsigned short (6-7), a char (8), a
    // bool (9), a float (10-13) and a bool (14). The two shorts hold the same bytes, so they show
    // the sign handling: FE FF is -2 for one and 65534 for the other.
    ByteFile f = Holding(Bytes({0xD4, 0xC3, 0xB2, 0xA1, 0xFE, 0xFF, 0xFE, 0xFF, 0x80, 0x07, 0, 0, 0x20, 0xC0, 0x00}));
    int i = 0;
    short s = 0;
    unsigned short us = 0;
    char c = 0;
    bool b = false;
    float fl = 0;
    bool b2 = true;
    EXPECT_EQ(f.ReadInt(i), 4);
    EXPECT_EQ(i, static_cast<int>(0xA1B2C3D4u));
    EXPECT_EQ(f.ReadShort(s), 2);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(f.ReadUnsignedShort(us), 2);
    EXPECT_EQ(us, 0xFFFE);
    EXPECT_EQ(f.ReadChar(c), 1);
    // Compared as unsigned because plain char is signed on some hosts, where this byte would be
    // -128.
    EXPECT_EQ(static_cast<unsigned char>(c), 0x80);
    EXPECT_EQ(f.ReadBool(b), 1);
    EXPECT_TRUE(b) << "any non-zero byte is true";
    // The float starts here, after 4 + 2 + 2 + 1 + 1 bytes.
    f.readPos = 10;
    EXPECT_EQ(f.ReadFloat(fl), 4);
    EXPECT_EQ(fl, -2.5f);
    EXPECT_EQ(f.ReadBool(b2), 1);
    EXPECT_FALSE(b2);
}

TEST_F(FileTest, EveryTypeRoundTrips) {
    ByteFile f;
    f.WriteInt(-123456789);
    f.WriteUnsignedInt(4000000000u);
    f.WriteShort(-32768);
    f.WriteUnsignedShort(65535);
    f.WriteChar(-5);
    f.WriteUnsignedChar(200);
    f.WriteFloat(3.1415927f);
    f.WriteBool(true);
    f.WriteString("hello");
    f.WriteVec2(vxVec2(0.5f, -0.5f));
    f.WriteVec3(vxVec3(1e30f, -1e-30f, 0));
    f.WriteVec4(vxVec4(1, 2, 3, 4));
    f.WriteVec6(vxVec6(1, 2, 3, 4, 5, 6));
    f.WriteMat3(vxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    // The 9 is the string: four length bytes and five characters. The sum is 124.
    EXPECT_EQ(f.data.size(), 4u + 4 + 2 + 2 + 1 + 1 + 4 + 1 + 9 + 8 + 12 + 16 + 24 + 36);

    int i;
    unsigned int u;
    short s;
    unsigned short us;
    char c;
    unsigned char uc;
    float fl;
    bool b;
    vxStr text;
    vxVec2 v2;
    vxVec3 v3;
    vxVec4 v4;
    vxVec6 v6;
    vxMat3 m;
    // The stored bytes carry no type marks, so the reads must come in the order of the writes.
    f.ReadInt(i);
    f.ReadUnsignedInt(u);
    f.ReadShort(s);
    f.ReadUnsignedShort(us);
    f.ReadChar(c);
    f.ReadUnsignedChar(uc);
    f.ReadFloat(fl);
    f.ReadBool(b);
    EXPECT_EQ(f.ReadString(text), 5);
    f.ReadVec2(v2);
    f.ReadVec3(v3);
    f.ReadVec4(v4);
    f.ReadVec6(v6);
    EXPECT_EQ(f.ReadMat3(m), 36);
    EXPECT_EQ(i, -123456789);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(us, 65535);
    EXPECT_EQ(static_cast<signed char>(c), -5) << "char is unsigned on some hosts";
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(fl, 3.1415927f);
    EXPECT_TRUE(b);
    EXPECT_STREQ(text.c_str(), "hello");
    EXPECT_EQ(v2.y, -0.5f);
    EXPECT_EQ(v3.x, 1e30f);
    EXPECT_EQ(v3.y, -1e-30f);
    EXPECT_EQ(v4.w, 4.0f);
    EXPECT_EQ(v6.p[5], 6.0f);
    // Row 2, column 1 is the float at index 2 * 3 + 1 = 7, which was written as 8.
    EXPECT_EQ(m[2][1], 8.0f);
    // Every stored byte was used, so no read took more or less than its write had stored.
    EXPECT_EQ(f.readPos, f.data.size());
}

// Vectors and matrices are read as one block of words: each word must land whole in its own
// float, bits and all (a NaN's payload, the sign of zero), on a host of either byte order.
TEST_F(FileTest, VectorAndMatrixReadsDecodeStoredWords) {
    // Three words: 1.0, negative zero and 0x7FA00001, a signalling NaN. Some processors set the
    // quiet bit when such a value passes through a float register, giving 0x7FE00001, so the words
    // have to be handled as integers.
    std::string bytes = Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x80, 0x01, 0x00, 0xA0, 0x7F});
    for (int i = 1; i <= 9; i++) {
        const float value = static_cast<float>(i);
        uint32_t bits;
        // The bytes are cut out of the integer by shifts, so they come out low byte first on any
        // host.
        memcpy(&bits, &value, sizeof(bits));
        bytes += Bytes({static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                        static_cast<int>((bits >> 16) & 0xFF), static_cast<int>(bits >> 24)});
    }
    ByteFile f = Holding(bytes);
    vxVec3 v;
    vxMat3 m;
    EXPECT_EQ(f.ReadVec3(v), 12);
    EXPECT_EQ(f.ReadMat3(m), 36);
    uint32_t bits[3];
    // The bits are compared, not the floats: a NaN is unequal even to itself, and negative zero
    // equals zero.
    memcpy(bits, v.ToFloatPtr(), sizeof(bits));
    EXPECT_EQ(bits[0], 0x3F800000u);
    EXPECT_EQ(bits[1], 0x80000000u) << "negative zero";
    EXPECT_EQ(bits[2], 0x7FA00001u) << "the NaN's payload";
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[1][0], 4.0f) << "row after row";
    EXPECT_EQ(m[2][2], 9.0f);
}

TEST_F(FileTest, ShortTypedReadsReturnTheCountAndStoreZero) {
    // One byte less than an int needs. The count 3 tells the caller, and the value becomes 0
    // instead of staying 77 or turning into a partial number.
    ByteFile f = Holding(Bytes({1, 2, 3}));
    int i = 77;
    EXPECT_EQ(f.ReadInt(i), 3);
    EXPECT_EQ(i, 0);

    // One whole float and one byte of the next. The first could be decoded as 1.0, but the vector
    // is cleared as a whole.
    ByteFile g = Holding(Bytes({0, 0, 0x80, 0x3F, 9}));
    vxVec3 v(5, 5, 5);
    EXPECT_EQ(g.ReadVec3(v), 5);
    EXPECT_EQ(v.x, 0.0f) << "no half-decoded vector";
    EXPECT_EQ(v.z, 0.0f);

    ByteFile empty;
    // The variables start out non-zero, so finding zero afterwards proves that the read stored it.
    bool b = true;
    float fl = 1;
    short s = 1;
    EXPECT_EQ(empty.ReadBool(b), 0);
    EXPECT_FALSE(b);
    EXPECT_EQ(empty.ReadFloat(fl), 0);
    EXPECT_EQ(fl, 0.0f);
    EXPECT_EQ(empty.ReadShort(s), 0);
    EXPECT_EQ(s, 0);
}

TEST_F(FileTest, ReadStringRejectsBadLengthsAndReportsShortText) {
    vxStr text("kept");
    // The length reads as -1 and is refused before the text is touched.
    ByteFile negative = Holding(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}));
    EXPECT_EQ(negative.ReadString(text), 0);
    EXPECT_STREQ(text.c_str(), "kept");

    // The length itself is cut short. ReadInt then stores 0, which would pass for an empty string
    // and clear the text, so ReadString has to look at the count as well.
    ByteFile noLength = Holding(Bytes({5, 0}));
    EXPECT_EQ(noLength.ReadString(text), 0);
    EXPECT_STREQ(text.c_str(), "kept");

    // When the length is good but the characters run out, the part that was read is kept, the
    // result is its size and a warning gives both numbers.
    ByteFile shortText = Holding(Bytes({5, 0, 0, 0, 'a', 'b'}));
    EXPECT_EQ(shortText.ReadString(text), 2);
    EXPECT_STREQ(text.c_str(), "ab");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxFile::ReadString:  ended after 2 of 5 characters");

    // A damaged length must not turn into a gigabyte allocation.
    ByteFile huge = Holding(Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y', 'z'}));
    EXPECT_EQ(huge.ReadString(text), 3);
    EXPECT_STREQ(text.c_str(), "xyz");
    // The length claims 0x7FFFFFFF characters but three follow. Storage must grow with what is
    // really read, so it stays below 65536.
    EXPECT_LT(text.Allocated(), 1 << 16);

    // A stored length of zero is valid and empties the text, unlike the refused lengths above,
    // which leave it as it was.
    ByteFile empty = Holding(Bytes({0, 0, 0, 0}));
    EXPECT_EQ(empty.ReadString(text), 0);
    EXPECT_STREQ(text.c_str(), "");

    // Longer than one internal chunk, with a zero byte inside.
    std::string long_text(10000, 'q');
    long_text[5000] = '\0';
    ByteFile big;
    big.WriteInt(10000);
    // Added as raw bytes behind a length written by hand, because a C string would end at the zero
    // byte.
    big.data += long_text;
    EXPECT_EQ(big.ReadString(text), 10000);
    // The length and the last character are checked directly, since a comparison through c_str()
    // would stop at position 5000.
    EXPECT_EQ(text.Length(), 10000);
    EXPECT_EQ(text[9999], 'q');
}

// Text writers

TEST_F(FileTest, PrintfWritesCarriageReturnLineFeeds) {
    ByteFile f;
    // Each line feed becomes two bytes, and the result counts what was written: four characters
    // turn into six.
    EXPECT_EQ(f.Printf("a\nb\n"), 6);
    EXPECT_EQ(f.data, Bytes({0x61, 0x0D, 0x0A, 0x62, 0x0D, 0x0A}));

    ByteFile g;
    EXPECT_EQ(g.Printf("%d-%s", 42, "x"), 4);
    EXPECT_EQ(g.data, "42-x");
}

TEST_F(FileTest, LongTextIsCutAt4094Characters) {
    const std::string text(5000, 'z');
    ByteFile f;
    EXPECT_EQ(f.Printf("%s", text.c_str()), 4094);
    ByteFile g;
    // WriteFloatString keeps one character more than Printf and VPrintf do.
    EXPECT_EQ(g.WriteFloatString("%s", text.c_str()), 4095);
    EXPECT_EQ(g.data, text.substr(0, 4095));

    ByteFile v;
    struct Helper {
        static int Call(vxFile& file, const char* fmt, ...) {
            va_list args;
            va_start(args, fmt);
            const int result = file.VPrintf(fmt, args);
            va_end(args);
            return result;
        }
    };
    EXPECT_EQ(Helper::Call(v, "%s", text.c_str()), 4094);
    EXPECT_EQ(v.data, text.substr(0, 4094));
    ByteFile w;
    EXPECT_EQ(Helper::Call(w, "a\n%d", 5), 3) << "VPrintf keeps line feeds as they are";
    EXPECT_EQ(w.data, "a\n5");
}

TEST_F(FileTest, WriteFloatStringNumberRule) {
    struct Case {
        std::string got;
        const char* want;
    };
    // A bare %f, %e, %g or %G prints up to ten decimals and drops trailing zeros and a bare point:
    // 1/3 gives 0.3333333333, and 1e-12 rounds to zero and gives "0". Zeros before the point stay,
    // as in 10000000000. A flag, width or precision gives the usual printf result: "%1.2f" keeps
    // "0.50", and 2.25 with one decimal is an exact tie that goes to the even digit, 2.2. %c uses
    // the low byte, so 'A' + 256 is "A".
    const Case cases[] = {
        {FloatString("%f %f", 3.25, 100.0), "3.25 100"},
        {FloatString("%f", 1.5), "1.5"},
        {FloatString("%f", 2.0), "2"},
        {FloatString("%f", 0.0), "0"},
        {FloatString("%f", -0.25), "-0.25"},
        {FloatString("%f", -64.0), "-64"},
        {FloatString("%f", 1e-12), "0"},
        {FloatString("%f", 1.0 / 3.0), "0.3333333333"},
        {FloatString("%f", 1e10), "10000000000"},
        {FloatString("%e", 1500.0), "1500"},
        {FloatString("%g", 0.125), "0.125"},
        {FloatString("%G", 20.0), "20"},
        {FloatString("%1.2f", 0.5), "0.50"},
        {FloatString("%.3e", 1500.0), "1.500e+03"},
        {FloatString("%5.1f|", 2.25), "  2.2|"},
        {FloatString("%-6.1f|", 2.0), "2.0   |"},
        {FloatString("%+.0f", 3.0), "+3"},
        {FloatString("%#.0f", 3.0), "3."},
        {FloatString("%d/%s", 7, "x"), "7/x"},
        {FloatString("%i %5d|%-3d|", -4, 12, 1), "-4    12|1  |"},
        {FloatString("%u %o %x %X", 4000000000u, 8u, 255u, 255u), "4000000000 10 ff FF"},
        {FloatString("%c%c", 'A' + 256, 'b'), "Ab"},
        {FloatString("%s and %5s", "text", "ab"), "text and    ab"},
        {FloatString("100%% sure"), "100% sure"},
        {FloatString("( %f %f %f )", 1.0, -0.5, 1024.0), "( 1 -0.5 1024 )"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST_F(FileTest, WriteFloatStringEscapesAndErrors) {
    // The format text holds real backslashes here: the escapes act at run time.
    EXPECT_EQ(FloatString("a\\tb\\nc\\\\d\\v"), "a\tb\nc\\d\v");
    ByteFile f;
    EXPECT_EQ(f.WriteFloatString("x\\n"), 2);
    EXPECT_EQ(f.data, "x\n") << "no carriage return is added";

    struct Case {
        // A function, not a result, because the call raises an error; ErrorOf runs it and hands
        // back the message.
        void (*action)();
        const char* error;
    };
    // The message repeats the format up to the character that ended the parse: "%ld" is reported
    // as "%l", and a text that stops inside a format shows what was there, as in "%12". An escaped
    // quote is refused like any other unknown escape.
    const Case cases[] = {
        {[] { FloatString("a\\qb"); }, "FS_WriteFloatString: unknown escape character 'q'"},
        {[] { FloatString("\\\"quoted\\\""); }, "FS_WriteFloatString: unknown escape character '\"'"},
        {[] { FloatString("%y", 1); }, "FS_WriteFloatString: invalid format %y"},
        {[] { FloatString("%ld", 1L); }, "FS_WriteFloatString: invalid format %l"},
        {[] { FloatString("%5p", nullptr); }, "FS_WriteFloatString: invalid format %5p"},
        {[] { FloatString("tail %"); }, "FS_WriteFloatString: invalid format %"},
        {[] { FloatString("tail %12"); }, "FS_WriteFloatString: invalid format %12"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        EXPECT_EQ(ErrorOf(c.action), c.error);
        EXPECT_FALSE(lastFatal) << "bad text is a recoverable error";
        ASSERT_EQ(testCommon.errors.size(), 1u);
    }
}

TEST_F(FileTest, WriteFloatStringStaysInsideItsBuffer) {
    char buffer[8];
    // Filled with a visible character, so a missing terminator would show in the string
    // comparisons.
    memset(buffer, 'X', sizeof(buffer));
    struct Helper {
        static int Call(char* out, int size, const char* fmt, ...) {
            va_list args;
            va_start(args, fmt);
            const int result = FS_WriteFloatString(out, size, fmt, args);
            va_end(args);
            return result;
        }
    };
    // The full text would be "12345.5678". Eight bytes leave room for seven characters and the
    // terminator, so the cut falls inside the last argument, and the result is the stored length,
    // not the wanted one.
    EXPECT_EQ(Helper::Call(buffer, 8, "%d%f%s", 1234, 5.5, "678"), 7);
    EXPECT_STREQ(buffer, "12345.5");
    EXPECT_EQ(Helper::Call(buffer, 4, "%f", 1.0 / 3.0), 3);
    EXPECT_STREQ(buffer, "0.3");
    EXPECT_EQ(Helper::Call(buffer, 4, "ab\\ncd"), 3);
    EXPECT_STREQ(buffer, "ab\n");
    // A buffer of one byte holds just the terminator.
    EXPECT_EQ(Helper::Call(buffer, 1, "abc"), 0);
    EXPECT_STREQ(buffer, "");
    // The largest doubles still fit the number's own scratch space.
    EXPECT_EQ(FloatString("%f", 1e308).size(), 309u);
}

// The base class

TEST_F(FileTest, BaseClassDefaults) {
    // The base class can be created by itself: its queries return empty or zero values, Seek fails
    // with -1 and the flushes do nothing, while reading and writing raise errors.
    vxFile f;
    EXPECT_STREQ(f.GetName(), "");
    EXPECT_STREQ(f.GetFullPath(), "");
    EXPECT_EQ(f.Length(), 0);
    EXPECT_EQ(f.Timestamp(), 0);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.Seek(0, SEEK_FROM_START), -1);
    f.Flush();
    f.ForceFlush();
    EXPECT_EQ(ErrorOf([] {
                  vxFile g;
                  char b;
                  g.Read(&b, 1);
              }),
              "vxFile::Read: cannot read from vxFile");
    EXPECT_TRUE(lastFatal);
    // WriteInt ends in the virtual Write, so a class without its own Write fails here with the
    // same message for typed values.
    EXPECT_EQ(ErrorOf([] {
                  vxFile g;
                  g.WriteInt(1);
              }),
              "vxFile::Write: cannot write to vxFile");

    ByteFile b;
    // Rewind is a plain Seek to offset 0 from the start, sent through the virtual call that
    // ByteFile records.
    b.Rewind();
    ASSERT_EQ(b.seeks.size(), 1u);
    EXPECT_EQ(b.seeks[0], std::make_pair(0, static_cast<int>(SEEK_FROM_START)));
}

}  // namespace
