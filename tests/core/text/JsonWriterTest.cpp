// The JSON writer: number texts by form, string escapes, the indented and compact layouts,
// the same bytes through all three outputs, and trees that read back as they were written.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text/Json.h"
#include "tests/support/TestCommon.h"

namespace {

// The string is built from pointer and length rather than up to the first zero byte, so a raw zero
// in the output would show up in a comparison instead of cutting the text short.
std::string ToText(const vxJSONValue& value, int depth) {
    vxStr out;
    vxJSONWriter::Write(out, value, depth);
    return std::string(out.c_str(), static_cast<size_t>(out.Length()));
}

// Sets type and payload directly, so a test can pair a form with fields that disagree, such as the
// integer form with 2.5f and 7, and see which field the text comes from.
vxJSONValue Number(int form, float f, int i) {
    vxJSONValue v;
    v.type = JSON_NUMBER;
    v.payload.number = vxJSONNumber{form, f, i};
    return v;
}

// A parse failure is recorded with the text but does not stop the test, and the value is returned
// either way. The tests call Clear() on each tree they get from here when done with it.
vxJSONValue Read(const std::string& text) {
    vxJSONValue value;
    EXPECT_TRUE(vxJSONParser::ParseText(value, text.data(), static_cast<int>(text.size()))) << text;
    return value;
}

// Records every piece the output function is handed.
int RecordPiece(void* userData, const char* text, int length) {
    // The piece is copied by its length, as the pointer is only relied on during the call and no
    // terminator is assumed.
    static_cast<std::vector<std::string>*>(userData)->push_back(std::string(text, static_cast<size_t>(length)));
    return 0;
}

const int I = JSON_NUMBER_INTEGER, F = JSON_NUMBER_FRACTION, E = JSON_NUMBER_EXPONENT;

}  // namespace

TEST(JsonWriterTest, NumberTextsByForm) {
    const struct {
        int form;
        float f;
        int i;
        const char* text;
    } cases[] = {
        {I, 7.0f, 7, "7"},
        {I, 2.5f, 7, "7"},  // the integer field, whatever the float says
        {I, 0.0f, INT32_MIN, "-2147483648"},
        {F, 2.5f, 2, "2.5"},
        {F, 100.0f, 100, "100.0"},
        {F, -0.125f, 0, "-0.125"},
        {F, 3.0f, 3, "3.0"},
        {F, 0.1f, 0, "0.1"},
        {F, 0.0f, 0, "0.0"},
        {F, -0.0f, 0, "-0.0"},
        {F, 1e-7f, 0, "0.0"},
        {F, 0.70710677f, 0, "0.707107"},
        {F, 16777216.0f, 0, "16777216.0"},
        {E, 1500.0f, 1500, "1.5E+03"},
        {E, 1.0f, 1, "1.E+00"},
        {E, 1e10f, 0, "1.E+10"},
        {E, 2.5e-7f, 0, "2.5E-07"},
        {E, -0.0015f, 0, "-1.5E-03"},
        {E, 123456.0f, 0, "1.23456E+05"},
        {6, 0.5f, 0, "0.5"},
        {6, 1000000.0f, 0, "1E+06"},
        {6, 100000.0f, 0, "100000"},
        {F | I, 2.5f, 9, "2.5"},  // not exactly one form: "%G"
        {0, 1e-5f, 9, "1E-05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToText(Number(c.form, c.f, c.i), 0), c.text) << c.form << " " << c.f;
    }
    // NaN and the infinities have no JSON text: they are written as null.
    for (int form : {F, E, 6}) {
        // The integer form is left out of this loop because its text comes from the integer field,
        // whatever the float holds.
        EXPECT_EQ(ToText(Number(form, NAN, 0), 0), "null");
        EXPECT_EQ(ToText(Number(form, HUGE_VALF, 0), 0), "null");
        EXPECT_EQ(ToText(Number(form, -HUGE_VALF, 0), 0), "null");
    }
    vxJSONValue odd;
    // A type that matches no known kind still gives valid JSON, the word null.
    odd.type = 9;
    EXPECT_EQ(ToText(odd, 0), "null");
    vxJSONValue b;
    // Any nonzero bool counts as true; the stored 2 must not reach the text.
    b.BoolRef() = 2;
    EXPECT_EQ(ToText(b, -1), "true");
    b.BoolRef() = 0;
    EXPECT_EQ(ToText(b, -1), "false");
}

TEST(JsonWriterTest, StringsAndKeysAreEscaped) {
    vxJSONValue v;
    // s refers to the string inside the tree, so its last use, the comparison after reading back,
    // has to come before v.Clear().
    vxStr& s = v.MemberRef("k\"ey\n").StringRef();
    s = "q\" b\\ n\n t\t r\r f\f b\b 1\x01 1f\x1f 7f\x7f / \xc3\xa9";
    // A zero byte can only get in through Append, because assigning from a C string stops at the
    // first zero.
    v.MemberRef("z").StringRef().Append('\0');
    // Quote, backslash and the control bytes below 0x20 are escaped, with a short escape where one
    // exists and four hex digits otherwise. The slash, 0x7f and the two UTF-8 bytes pass through
    // unchanged.
    EXPECT_EQ(ToText(v, -1),
              "{\"k\\\"ey\\n\":\"q\\\" b\\\\ n\\n t\\t r\\r f\\f b\\b 1\\u0001 1f\\u001f 7f\x7f / \xc3\xa9\","
              "\"z\":\"\\u0000\"}");
    // What is written reads back byte for byte.
    vxJSONValue back = Read(ToText(v, 0));
    EXPECT_STREQ(back.Member("k\"ey\n").GetString(), s.c_str());
    // The size has to be checked here, since a C string comparison would see the lone zero byte as
    // an empty string.
    EXPECT_EQ(back.Member("z").Size(), 1);
    back.Clear();
    v.Clear();
}

TEST(JsonWriterTest, IndentedAndCompactLayouts) {
    vxJSONValue v = Read("{\"a\":1,\"b\":[true,null]}");
    // Each level indents by two spaces, and no blank follows the colon in either layout.
    EXPECT_EQ(ToText(v, 0), "{\n  \"a\":1,\n  \"b\":[\n    true,\n    null\n  ]\n}");
    EXPECT_EQ(ToText(v, -1), "{\"a\":1,\"b\":[true,null]}");
    EXPECT_EQ(ToText(v, -1).size(), 23u);
    // Any negative depth means compact; its size makes no difference.
    EXPECT_EQ(ToText(v, -5), ToText(v, -1));
    v.Clear();

    vxJSONValue empty = Read("{\"o\":{},\"a\":[]}");
    // Empty containers stay on one line at any depth, with no line feed between the brackets.
    EXPECT_EQ(ToText(empty.Member("o"), 0), "{}");
    EXPECT_EQ(ToText(empty.Member("o"), 3), "{}");
    EXPECT_EQ(ToText(empty, 0), "{\n  \"o\":{},\n  \"a\":[]\n}");
    empty.Clear();

    // An array inside an object printed at depth 2: elements four units in, the bracket three.
    vxJSONValue nested = Read("{\"n\":[1,2]}");
    // The opening brace gets no indent, as the caller has already placed it. Depth 2 puts the
    // member at 6 spaces, the array elements at 8, the closing bracket at 6 and the closing brace
    // at 4.
    EXPECT_EQ(ToText(nested, 2), "{\n      \"n\":[\n        1,\n        2\n      ]\n    }");
    vxStr array;
    // Called directly at depth 2 the array is one level shallower than inside the object above:
    // elements at 6 spaces, closing bracket at 4.
    vxJSONWriter::WriteArray(array, nested.Member("n").GetArray(), 2);
    EXPECT_STREQ(array.c_str(), "[\n      1,\n      2\n    ]");
    vxStr object;
    vxJSONWriter::WriteObject(object, nested.GetObject(), -1);
    EXPECT_STREQ(object.c_str(), "{\"n\":[1,2]}");
    vxStr value;
    vxJSONWriter::WriteValue(value, nested.Member("n").At(1), 0);
    EXPECT_STREQ(value.c_str(), "2");
    nested.Clear();
}

TEST(JsonWriterTest, ThreeOutputsGiveTheSameBytes) {
    vxJSONValue v = Read("{\"key\":[\"text\",1.5E+2,{}],\"e\":\"\"}");
    for (int depth : {0, 1, -1}) {
        // The string and the list both start with content, which shows that the writer appends and
        // leaves what was there.
        vxStr str("prefix:");
        vxJSONWriter::Write(str, v, depth);
        vxList<char> bytes(0);
        bytes.Append('>');
        vxJSONWriter::Write(bytes, v, depth);
        std::vector<std::string> pieces;
        vxJSONWriter::Write(RecordPiece, &pieces, v, depth);

        const std::string expected = ToText(v, depth);
        EXPECT_EQ(std::string(str.c_str()), "prefix:" + expected);
        ASSERT_EQ(bytes.Num(), static_cast<int>(expected.size()) + 1);  // no terminator added
        // Starts at index 1 to step over the '>' put in before writing.
        EXPECT_EQ(std::string(&bytes[1], expected.size()), expected);
        std::string joined;
        for (const std::string& p : pieces) {
            joined += p;
        }
        EXPECT_EQ(joined, expected);
    }
    // One piece per bracket, comma, line feed, quote, indent unit, key, contents and scalar.
    std::vector<std::string> pieces;
    vxJSONWriter::Write(RecordPiece, &pieces, v, 0);
    // Indents come one unit per piece, so depth 2 gives two pieces of two blanks. A key's closing
    // quote and colon are one piece, an empty string adds nothing between its quotes, and 1.5E+2
    // is written with a two-digit exponent.
    const std::vector<std::string> expected = {"{",  "\n",   "  ",  "\"", "key", "\":", "[",  "\n",      "  ", "  ",
                                               "\"", "text", "\"",  ",",  "\n",  "  ",  "  ", "1.5E+02", ",",  "\n",
                                               "  ", "  ",   "{",   "}",  "\n",  "  ",  "]",  ",",       "\n", "  ",
                                               "\"", "e",    "\":", "\"", "\"",  "\n",  "}"};
    EXPECT_EQ(pieces, expected);
    v.Clear();
}

TEST(JsonWriterTest, ByteListGrowsToWhatItsStepGives) {
    vxJSONValue v;
    for (int i = 0; i < 3000; i++) {
        // Asking for the index just past the end adds an element, so the loop builds the array in
        // order.
        v.ElementRef(i).IntRef() = i;
    }
    const std::string expected = ToText(v, -1);
    for (int granularity : {16, 100, 0}) {
        vxList<char> bytes(granularity);
        vxJSONWriter::Write(bytes, v, -1);
        ASSERT_EQ(bytes.Num(), static_cast<int>(expected.size()));
        // A granularity of 0 falls back to 16, which GetGranularity() then reports.
        const int step = granularity > 0 ? granularity : 16;
        // The allocation is the size rounded up to a whole step: 101 bytes with step 100 would
        // give (101 + 99) / 100 * 100 = 200.
        EXPECT_EQ(bytes.NumAllocated(), (bytes.Num() + step - 1) / step * step) << granularity;
        EXPECT_EQ(bytes.GetGranularity(), step);
        EXPECT_EQ(std::string(&bytes[0], expected.size()), expected);
    }
    // A small output leaves the list exactly as appending byte by byte would.
    vxList<char> small(16);
    vxJSONWriter::Write(small, Number(I, 0.0f, 12345), 0);
    // The integer form writes the five digits of 12345, which fit in one step of 16.
    EXPECT_EQ(small.Num(), 5);
    EXPECT_EQ(small.NumAllocated(), 16);
    v.Clear();
}

TEST(JsonWriterTest, TreesReadBackAsWritten) {
    // Every byte value in strings and keys, numbers whose text is exact in their form, and
    // containers of every kind, nested.
    vxJSONValue root;
    std::string all;
    // Starts at 1 because the bytes are handed over as a C string, where a zero would end them.
    for (int c = 1; c < 256; c++) {
        all += static_cast<char>(c);
    }
    root.MemberRef("bytes").StringRef() = all.c_str();
    root.MemberRef(all.c_str()).BoolRef() = 1;
    vxJSONValue& numbers = root.MemberRef("numbers");
    const int ints[] = {0, -1, 7, INT32_MAX, INT32_MIN};
    for (int i : ints) {
        vxJSONValue& n = numbers.ElementRef(numbers.Size());
        n.IntRef() = i;
        // Both fields are set, although a float cannot hold INT32_MAX exactly. The exact integer
        // is what the check after reading back asks for.
        n.FloatRef() = static_cast<float>(i);
    }
    const float fractions[] = {0.5f, -2.25f, 1024.0f, 0.125f};
    for (float f : fractions) {
        numbers.ElementRef(numbers.Size()) = Number(F, f, vxJSONValue().GetInt());
    }
    const float exponents[] = {1500.0f, 2.5e-7f, 1e10f, -3.0f};
    for (float f : exponents) {
        numbers.ElementRef(numbers.Size()) = Number(E, f, 0);
    }
    vxJSONValue& deep = root.MemberRef("deep");
    vxJSONValue* at = &deep;
    for (int i = 0; i < 40; i++) {
        // Alternates arrays and objects, 20 of each. Taking index 1 leaves element 0 of each array
        // unset, so unset elements are written and read back too.
        at = (i % 2) ? &at->MemberRef("k") : &at->ElementRef(1);
    }
    at->StringRef() = "bottom";
    // Asking for an object or array without adding to it gives an empty container, and the last
    // member is created without any value.
    root.MemberRef("empty").ObjectRef();
    root.MemberRef("none").ArrayRef();
    root.MemberRef("null");

    for (int depth : {0, -1, 3}) {
        const std::string text = ToText(root, depth);
        vxJSONValue back = Read(text);
        // Writing the tree that was read back must give the same text, so nothing the writer shows
        // is lost or changed on the way.
        EXPECT_EQ(ToText(back, depth), text) << depth;
        EXPECT_STREQ(back.Member("bytes").GetString(), all.c_str());
        EXPECT_EQ(back.Member("numbers").At(3).GetInt(), INT32_MAX);
        // A negative index counts from the end. The list holds 5 integers, 4 fractions and 4
        // exponents, so -3 is index 10, the second exponent.
        EXPECT_EQ(back.Member("numbers").At(-3).GetFloat(), 2.5e-7f);
        back.Clear();
    }
    root.Clear();

    // The fixture: read, written indented, read again, printed compact the same.
    std::ifstream in(std::string(VX_TEST_DATA) + "/json/scene.gltf", std::ios::binary);
    // Stream buffer iterators take every byte, white space included. The extra parentheses keep
    // this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vxJSONValue scene = Read(text);
    vxJSONValue again = Read(ToText(scene, 0));
    // Compares two outputs of the writer, not the file's own text, whose spacing may differ.
    EXPECT_EQ(ToText(again, -1), ToText(scene, -1));
    again.Clear();
    scene.Clear();
}
