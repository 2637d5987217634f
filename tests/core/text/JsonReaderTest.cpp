// The JSON reader: valid texts with the reader's leniencies, invalid texts with their exact
// reports, numbers and their forms against the C library's conversions, JSON escapes, the
// depth limit, texts without a terminator, and reading through a vxLexer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "core/text/Json.h"
#include "core/text/Lexer.h"
#include "tests/support/TestCommon.h"

namespace {

const std::string AT = "file <implicit json file>, line 1: ";

std::string Compact(const vxJSONValue& value) {
    vxStr out;
    vxJSONWriter::Write(out, value, -1);
    return std::string(out.c_str(), static_cast<size_t>(out.Length()));
}

struct Outcome {
    bool ok;
    std::string tree;  // compact text of what was read
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// Reads the text from a heap block of exactly its size, with no terminator after it, so the
// address sanitizer catches any read past the end.
Outcome ReadText(const std::string& text) {
    testCommon.Reset();
    const size_t size = text.size();
    std::unique_ptr<char[]> block(new char[size ? size : 1]);
    memcpy(block.get(), text.data(), size);
    vxJSONValue value;
    bool ok = false;
    try {
        ok = vxJSONParser::ParseText(value, block.get(), static_cast<int>(size));
    } catch (const vxTestError&) {
        EXPECT_TRUE(value.IsNull()) << text;  // the target is untouched by a failed read
    }
    Outcome outcome{ok, ok ? Compact(value) : "", testCommon.errors, testCommon.warnings};
    value.Clear();
    testCommon.Reset();
    return outcome;
}

// Reads through a lexer whose errors return, so every report of the way out is seen.
Outcome ReadWithLexer(const std::string& text, int flags = LEXER_NO_FATAL_ERRORS) {
    testCommon.Reset();
    vxLexer lexer(text.data(), static_cast<int>(text.size()), "t", flags);
    vxJSONValue value;
    bool ok = false;
    try {
        ok = vxJSONParser::Parse(value, lexer);
    } catch (const vxTestError&) {
    }
    Outcome outcome{ok, ok ? Compact(value) : "", testCommon.errors, testCommon.warnings};
    value.Clear();
    testCommon.Reset();
    return outcome;
}

class JsonReaderTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { testCommon.Reset(); }
};

}  // namespace

TEST_F(JsonReaderTest, ValidTextsAndLeniencies) {
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {" \t\r\n[ ]\n", "[]"},
        {"[1,2,]", "[1,2]"},
        {"{\"a\":1,}", "{\"a\":1}"},
        {"[;1]", "[1]"},
        {"[+1, ?2 ,--3]", "[1,2,3]"},  // stray punctuation inside arrays is passed over
        {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
        {"{\"a\":[1,2],\"a\":\"x\"}", "{\"a\":\"x\"}"},
        {"[true,false,null,\"s\",-3,2.5]", "[true,false,null,\"s\",-3,2.5]"},
        {"[\"ab\"  \"cd\", \"e\"\n\"f\"]", "[\"abcd\",\"ef\"]"},
        {"[1, /* two */ 2 // three\n, 3]", "[1,2,3]"},
        {"[1] trailing text [", "[1]"},
        {"{\"a\":{\"b\":{\"c\":[[],{}]}}}", "{\"a\":{\"b\":{\"c\":[[],{}]}}}"},
        {"[\"{\", \"]\", \",\", \":\"]", "[\"{\",\"]\",\",\",\":\"]"},
        {"{\"k\":\",\", \"}\":\"]\"}", "{\"k\":\",\",\"}\":\"]\"}"},
        {"[- 5, -0]", "[-5,0]"},
        {"[007]", "[7]"},
        {"[.5, 5.]", "[0.5,5.0]"},
        // Only the text counts for the root: a string holding the bracket opens it.
        {"\"[\" 1]", "[1]"},
    };
    for (const auto& c : cases) {
        const Outcome o = ReadText(c.text);
        EXPECT_TRUE(o.ok) << c.text << (o.errors.empty() ? "" : o.errors[0]);
        EXPECT_EQ(o.tree, c.tree) << c.text;
        EXPECT_TRUE(o.warnings.empty()) << c.text;
    }
    // A zero byte ends the text like its end.
    EXPECT_EQ(ReadText(std::string("[1]\0[2]", 7)).tree, "[1]");
    EXPECT_EQ(ReadText(std::string("[1,\0 2]", 7)).errors,
              std::vector<std::string>{AT + "Parse JSONArray: Expect value but found ''\n"});

    // Single-quoted keywords are accepted, with the lexer's warning about their length.
    const Outcome literals = ReadText("['true', 'false', 'null']");
    EXPECT_EQ(literals.tree, "[true,false,null]");
    EXPECT_EQ(literals.warnings.size(), 3u);
    EXPECT_EQ(literals.warnings[0], AT + "literal is not one character long");

    // Nothing to read is no error.
    for (const char* empty : {"", "   \n\t ", "// only a comment", "/* open comment"}) {
        const Outcome o = ReadText(empty);
        EXPECT_FALSE(o.ok) << empty;
        EXPECT_TRUE(o.errors.empty()) << empty;
    }
    vxJSONValue v;
    EXPECT_FALSE(vxJSONParser::ParseText(v, nullptr, 10));
}

TEST_F(JsonReaderTest, InvalidTextsReportExactly) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"\"x\"", "Parse JSON: root must be object or array, but found 'x'\n"},
        {"true", "Parse JSON: root must be object or array, but found 'true'\n"},
        {"[1;2]", "Parse JSONArray: Expect ',' or ']' but found '2'\n"},
        {"[1 2]", "Parse JSONArray: Expect ',' or ']' but found '2'\n"},
        {"[1,,2]", "Parse JSONArray: Expect value but found ','\n"},
        {"[,1]", "Parse JSONArray: Expect value but found ','\n"},
        {"[", "Parse JSONArray: Expect value but found ''\n"},
        {"[1", "Parse JSONArray: Expect ',' or ']' but found ''\n"},
        {"[1,", "Parse JSONArray: Expect value but found ''\n"},
        {"[True]", "Parse JSONValue: Unexpect literal token 'True'\n"},
        {"[NULL]", "Parse JSONValue: Unexpect literal token 'NULL'\n"},
        {"['x']", "Parse JSONValue: Unexpect literal token 'x'\n"},
        {"{\"a\":--1}", "Parse JSONValue: Unexpect punctuation token '--'\n"},
        {"{\"a\":}", "Parse JSONValue: Unexpect punctuation token '}'\n"},
        {"{\"a\":", "Parse JSONValue: Except any value\n"},
        {"{\"a\" 1}", "Parse JSONObject: Expect ':' but found '1'\n"},
        {"{\"a\"}", "Parse JSONObject: Expect ':' but found '}'\n"},
        {"{\"a\",}", "Parse JSONObject: Expect ':' but found ','\n"},
        {"{\"a\" \"b\"", "Parse JSONObject: Expect ':' but found ''\n"},
        {"{\"a\"::1}", "Parse JSONObject: Expect ':' but found '::'\n"},
        {"{\"a\":1 \"b\":2}", "Parse JSONObject: Expect ',' or '}' but found 'b'\n"},
        {"{\"a\":1:}", "Parse JSONObject: Expect ',' or '}' but found ':'\n"},
        {"{\"a\":1", "Parse JSONObject: Expect ',' or '}' but found ''\n"},
        {"{1:2}", "Parse JSONObject: Expect name string but found '1'\n"},
        {"{'a':2}", "Parse JSONObject: Expect name string but found 'a'\n"},
        {"{:}", "Parse JSONObject: Expect name string but found ':'\n"},
        {"{,}", "Parse JSONObject: Expect name string but found ','\n"},
        {"{\"a\":1,,}", "Parse JSONObject: Expect name string but found ','\n"},
        {"{", "Parse JSONObject: Expect name string but found ''\n"},
        {"[-]", "Parse JSONNumber: Except number value\n"},
        {"[- -1]", "Parse JSONNumber: Except number value\n"},
        {"[1E]", "Parse JSONNumber: Except E number value\n"},
        {"[1e]", "Parse JSONNumber: Except E number value\n"},
        {"[1E+]", "Parse JSONNumber: Except E number value\n"},
        {"[1E-]", "Parse JSONNumber: Except E number value\n"},
        {"[1E--2]", "Parse JSONNumber: Except E number value\n"},
        {"[1E5E5]", "Parse JSONArray: Expect ',' or ']' but found 'E5'\n"},
        {"[1.5f]", "Parse JSONArray: Expect ',' or ']' but found 'f'\n"},
        {"[0x10]", "Parse JSONArray: Expect ',' or ']' but found 'x10'\n"},
        {"[1.2.3]", "more than one dot in number"},
        {"[\"abc", "missing trailing quote"},
        {"[\"a\nb\"]", "newline inside string"},
        {"[\"\\q\"]", "unknown escape char"},
        {"[\"\\u12G4\"]", "\\u must be followed by four hexadecimal digits"},
        {"[\"\\u12", "\\u must be followed by four hexadecimal digits"},
        {"[@]", "unknown punctuation @"},
    };
    for (const auto& c : cases) {
        const Outcome o = ReadText(c.text);
        EXPECT_FALSE(o.ok) << c.text;
        EXPECT_EQ(o.errors, std::vector<std::string>{AT + c.error}) << c.text;
    }
    // Reports name the line being read.
    EXPECT_EQ(ReadText("{\n\"a\":\n\n[1,\n2 3]}").errors,
              std::vector<std::string>{
                  "file <implicit json file>, line 5: Parse JSONArray: Expect ',' or ']' but found '3'\n"});
}

TEST_F(JsonReaderTest, EnclosingReadersReportOnTheWayOut) {
    // Under a lexer whose errors return, each enclosing reader adds its report.
    const Outcome member = ReadWithLexer("{\"a\":}");
    EXPECT_FALSE(member.ok);
    EXPECT_EQ(member.warnings,
              (std::vector<std::string>{"file t, line 1: Parse JSONValue: Unexpect punctuation token '}'\n",
                                        "file t, line 1: Parse JSONObject: Expect value but found ':'\n"}));
    const Outcome nested = ReadWithLexer("[{\"k\": [1;2]}]");
    EXPECT_EQ(nested.warnings,
              (std::vector<std::string>{"file t, line 1: Parse JSONArray: Expect ',' or ']' but found '2'\n",
                                        "file t, line 1: Parse JSONObject: Expect value but found ':'\n",
                                        "file t, line 1: Parse JSONArray: Expect value but found '{'\n"}));
    const Outcome number = ReadWithLexer("[1, True]");
    EXPECT_EQ(number.warnings,
              (std::vector<std::string>{"file t, line 1: Parse JSONValue: Unexpect literal token 'True'\n",
                                        "file t, line 1: Parse JSONArray: Expect value but found 'True'\n"}));
    const Outcome exponent = ReadWithLexer("[1, 2E]");
    EXPECT_EQ(exponent.warnings,
              (std::vector<std::string>{"file t, line 1: Parse JSONNumber: Except E number value\n",
                                        "file t, line 1: Parse JSONArray: Expect value but found '2'\n"}));
    // Silenced errors still fail the read.
    const Outcome silent = ReadWithLexer("[1;2]", LEXER_NO_ERRORS);
    EXPECT_FALSE(silent.ok);
    EXPECT_TRUE(silent.warnings.empty());
    // With no flags the first report is a drop error.
    const Outcome drop = ReadWithLexer("[1;2]", 0);
    EXPECT_EQ(drop.errors,
              std::vector<std::string>{"file t, line 1: Parse JSONArray: Expect ',' or ']' but found '2'\n"});
}

TEST_F(JsonReaderTest, NumbersTakeTheirFormAndSinglePrecision) {
    const struct {
        const char* text;
        int form;
        float f;
        int i;
    } cases[] = {
        {"-12", JSON_NUMBER_INTEGER, -12.0f, -12},
        {"0", JSON_NUMBER_INTEGER, 0.0f, 0},
        {"2147483647", JSON_NUMBER_INTEGER, 2147483648.0f, 2147483647},
        {"-2147483648", JSON_NUMBER_INTEGER, -2147483648.0f, INT32_MIN},
        {"16777217", JSON_NUMBER_INTEGER, 16777216.0f, 16777217},
        {"2.5", JSON_NUMBER_FRACTION, 2.5f, 2},
        {"-2.75", JSON_NUMBER_FRACTION, -2.75f, -2},
        {"0.1", JSON_NUMBER_FRACTION, 0.1f, 0},
        {"1.5e-3", JSON_NUMBER_EXPONENT, 0.0015f, 0},
        {"1e5", JSON_NUMBER_EXPONENT, 100000.0f, 100000},
        {"1e+5", JSON_NUMBER_EXPONENT, 100000.0f, 100000},
        {"1.5E-3", JSON_NUMBER_EXPONENT, 0.0015f, 0},
        {"1E+5", JSON_NUMBER_EXPONENT, 100000.0f, 100000},
        {"1E5", JSON_NUMBER_EXPONENT, 100000.0f, 100000},
        {"-2.5E2", JSON_NUMBER_EXPONENT, -250.0f, -250},
        {"1E-0", JSON_NUMBER_EXPONENT, 1.0f, 1},
        {"1E0", JSON_NUMBER_EXPONENT, 1.0f, 1},
        {"1E-09", JSON_NUMBER_EXPONENT, 1e-9f, 0},
        {"1.E+00", JSON_NUMBER_EXPONENT, 1.0f, 1},
        {"3.4028235e38", JSON_NUMBER_EXPONENT, 3.4028235e38f, INT32_MAX},
        {"-1e10", JSON_NUMBER_EXPONENT, -1e10f, INT32_MIN},
        {"1e-50", JSON_NUMBER_EXPONENT, 0.0f, 0},
    };
    for (const auto& c : cases) {
        vxJSONValue v;
        const std::string text = std::string("[") + c.text + "]";
        ASSERT_TRUE(vxJSONParser::ParseText(v, text.data(), static_cast<int>(text.size()))) << c.text;
        const vxJSONValue& n = v.At(0);
        EXPECT_EQ(n.GetType(), JSON_NUMBER) << c.text;
        EXPECT_EQ(n.GetNumberForm(), c.form) << c.text;
        EXPECT_EQ(n.GetFloat(), c.f) << c.text;
        EXPECT_EQ(n.GetInt(), c.i) << c.text;
        v.Clear();
    }
    // Out of the float range: infinity, its integer saturated.
    vxJSONValue big;
    ASSERT_TRUE(vxJSONParser::ParseText(big, "[1e39, -1E39]", static_cast<int>(strlen("[1e39, -1E39]"))));
    EXPECT_TRUE(std::isinf(big.At(0).GetFloat()));
    EXPECT_EQ(big.At(0).GetInt(), INT32_MAX);
    EXPECT_EQ(big.At(1).GetInt(), INT32_MIN);
    big.Clear();
}

// A number written with an exponent is read back in that form, so what the writer prints of it
// reads back to the same float, through the text reader and a lexer alike.
TEST_F(JsonReaderTest, ExponentsSurviveAReadWriteRoundTrip) {
    const char* text = "[2.5e-7, -1.25e-30, 3e+38, 7.5E-12]";
    const Outcome viaText = ReadText(text);
    const Outcome viaLexer = ReadWithLexer(text);
    ASSERT_TRUE(viaText.ok);
    EXPECT_EQ(viaText.tree, "[2.5E-07,-1.25E-30,3.E+38,7.5E-12]");
    EXPECT_EQ(viaLexer.tree, viaText.tree);
    EXPECT_EQ(ReadText(viaText.tree).tree, viaText.tree);
}

TEST_F(JsonReaderTest, NumbersConvertAsTheCLibraryDoes) {
    // Texts of every length and exponent, and texts just beside the midpoints between two
    // floats, where a conversion through double could round twice.
    std::vector<std::string> texts = {"0.70710677",
                                      "0.7071067811865476",
                                      "123456789012345678901234567890",
                                      "1.00000005960464477539062",
                                      "0.000000000000000000000000000000000000011754943",
                                      "1.4e-45",
                                      "7e-46",
                                      "16777217.0",
                                      "33554435e-1",
                                      "9007199254740993e-20",
                                      "4294967296",
                                      "99999999999",
                                      "-9223372036854775809",
                                      "00000000001"};
    unsigned int state = 1;
    for (int i = 0; i < 3000; i++) {
        state = state * 1664525u + 1013904223u;
        float f;
        const unsigned int bits = (state & 0x807fffffu) | ((60u + (state >> 24) % 140u) << 23);
        memcpy(&f, &bits, sizeof(f));
        const double next = static_cast<double>(std::nextafterf(f, HUGE_VALF));
        const double mid = (static_cast<double>(f) + next) / 2.0;
        char text[64];
        const char* formats[] = {"%.9g", "%.6e", "%.17g", "%.8E", "%.12f"};
        snprintf(text, sizeof(text), formats[i % 5], i % 3 == 0 ? mid : static_cast<double>(f));
        texts.push_back(text);
        snprintf(text, sizeof(text), "%.17g", std::nextafter(mid, i % 2 ? HUGE_VAL : -HUGE_VAL));
        texts.push_back(text);
    }
    for (const std::string& t : texts) {
        const std::string text = "[" + t + "]";
        vxJSONValue v;
        ASSERT_TRUE(vxJSONParser::ParseText(v, text.data(), static_cast<int>(text.size()))) << t;
        const vxJSONValue& n = v.At(0);
        if (n.GetNumberForm() == JSON_NUMBER_INTEGER) {
            int expected = 0;
            ASSERT_EQ(sscanf(t.c_str(), "%d", &expected), 1);
            EXPECT_EQ(n.GetInt(), expected) << t;
        } else {
            float expected = 0.0f;
            ASSERT_EQ(sscanf(t.c_str(), "%f", &expected), 1);
            EXPECT_EQ(memcmp(&expected, &n.payload.number.floatValue, sizeof(float)), 0)
                << t << " " << expected << " " << n.GetFloat();
        }
        v.Clear();
    }
}

TEST_F(JsonReaderTest, JsonEscapesDecodeToUtf8) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"[\"a\\/b\"]", "a/b"},
        {"[\"\\\"\\\\\\b\\f\\n\\r\\t\"]", "\"\\\b\f\n\r\t"},
        {"[\"\\u0041\\u00e9\\u20AC\"]", "A\xc3\xa9\xe2\x82\xac"},
        {"[\"\\ud83d\\ude00\"]", "\xf0\x9f\x98\x80"},
        {"[\"\\uDBFF\\uDFFF\"]", "\xf4\x8f\xbf\xbf"},
        // A surrogate without its partner becomes U+FFFD; what follows is read on its own.
        {"[\"\\ud83d\"]", "\xef\xbf\xbd"},
        {"[\"\\ud83dx\"]", "\xef\xbf\xbdx"},
        {"[\"\\ud83d\\u0041\"]",
         "\xef\xbf\xbd"
         "A"},
        {"[\"\\ude00\\ud83d\"]", "\xef\xbf\xbd\xef\xbf\xbd"},
        // The lexer's own escapes stay.
        {"[\"\\x41\\66\\'\\?\"]", "AB'?"},
        {"[\"caf\xc3\xa9\"]", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        vxJSONValue v;
        ASSERT_TRUE(vxJSONParser::ParseText(v, c.text, static_cast<int>(strlen(c.text)))) << c.text;
        EXPECT_STREQ(v.At(0).GetString(), c.value) << c.text;
        v.Clear();
        // A caller's lexer takes them too, and gets its own flags back.
        vxLexer lexer(c.text, static_cast<int>(strlen(c.text)), "t", LEXER_NO_FATAL_ERRORS);
        ASSERT_TRUE(vxJSONParser::Parse(v, lexer)) << c.text;
        EXPECT_STREQ(v.At(0).GetString(), c.value) << c.text;
        EXPECT_EQ(lexer.GetFlags(), LEXER_NO_FATAL_ERRORS);
        v.Clear();
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    // Outside the JSON reader the lexer knows neither escape.
    vxLexer plain("\"\\/\\u0041\"", 11, "t", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    ASSERT_TRUE(plain.ReadToken(&token));
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"file t, line 1: unknown escape char", "file t, line 1: unknown escape char"}));
    testCommon.Reset();
    // A bad "\u" through a lexer is reported as the text reader reports it.
    EXPECT_EQ(ReadWithLexer("[\"\\u12\"]").warnings,
              std::vector<std::string>{"file t, line 1: \\u must be followed by four hexadecimal digits"});
    // An escaped zero byte is kept inside the string and written back escaped.
    vxJSONValue zero;
    const char* zeroText = "[\"a\\u0000b\"]";
    ASSERT_TRUE(vxJSONParser::ParseText(zero, zeroText, static_cast<int>(strlen(zeroText))));
    EXPECT_EQ(zero.At(0).Size(), 3);
    EXPECT_EQ(zero.At(0).CharAt(2), 'b');
    EXPECT_EQ(Compact(zero), "[\"a\\u0000b\"]");
    zero.Clear();
    // Keys decode alike.
    vxJSONValue key;
    const char* keyText = "{\"\\u00e9\\/\":1}";
    ASSERT_TRUE(vxJSONParser::ParseText(key, keyText, static_cast<int>(strlen(keyText))));
    EXPECT_EQ(key.Member("\xc3\xa9/").GetInt(), 1);
    key.Clear();
}

TEST_F(JsonReaderTest, NestingDeeperThanTheLimitIsRefused) {
    const int limit = vxJSONParser::MAX_DEPTH;
    const std::string ok = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(ReadText(ok).ok);
    const std::string deep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
    const Outcome o = ReadText(deep);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.errors, std::vector<std::string>{AT + "Parse JSON: nesting deeper than 256 levels\n"});

    std::string objects;
    for (int i = 0; i < 100000; i++) {
        objects += i % 2 ? "[" : "{\"k\":";
    }
    EXPECT_EQ(ReadText(objects).errors, std::vector<std::string>{AT + "Parse JSON: nesting deeper than 256 levels\n"});
    // Through a lexer whose errors return, the read fails without running out of stack.
    EXPECT_FALSE(ReadWithLexer(std::string(200000, '['), LEXER_NO_ERRORS).ok);
}

TEST_F(JsonReaderTest, EveryCutOfADocumentStaysInsideItsBuffer) {
    const std::string text =
        "{\"a\": [1, -2.5E-3, 3e+2, true, false, null], \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\/\" \"joined\", "
        "\"l\": 'true', \"o\": {\"k\": [] , \"m\": {}}, /* c */ \"n\": -0.5 // end\n}";
    EXPECT_TRUE(ReadText(text).ok);
    for (size_t cut = 0; cut < text.size(); cut++) {
        ReadText(text.substr(0, cut));  // each from a block of exactly that size
    }
    // A text that ends inside a number, a name or an escape.
    const char* endings[] = {"[1.5E",  "[1.5E-",        "[-",     "[tru", "[\"\\",
                             "[\"\\u", "[\"\\ud83d\\u", "[\"\\x", "[1 /", "[1 /*"};
    for (const char* e : endings) {
        EXPECT_FALSE(ReadText(e).ok) << e;
    }
}

TEST_F(JsonReaderTest, ReadsThroughALexer) {
    // The lexer splits numbers into several tokens; they are joined again.
    const Outcome numbers = ReadWithLexer("[-12, 2.5, 1.5E-3, 1E+5, 1E5, 1E-0, 1E-09, 1e5, - 4]", 0);
    EXPECT_TRUE(numbers.ok);
    EXPECT_EQ(numbers.tree, "[-12,2.5,1.5E-03,1.E+05,1.E+05,1.E+00,1.E-09,1.E+05,-4]");

    const Outcome leniencies =
        ReadWithLexer("{\"a\":[1,2,],\"a\":['null', true],\"b\":\"x\" \"y\",}", LEXER_NO_WARNINGS);
    EXPECT_TRUE(leniencies.ok);
    EXPECT_EQ(leniencies.tree, "{\"a\":[null,true],\"b\":\"xy\"}");

    // The text after the root is left in the lexer.
    vxLexer lexer("[1] next", 8, "t", 0);
    vxJSONValue v;
    ASSERT_TRUE(vxJSONParser::Parse(v, lexer));
    vxToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "next");
    v.Clear();

    // ParseJSONNumber gives back the token that ended the number.
    vxLexer numberLexer("3, 4", 4, "t", 0);
    vxJSONValue n;
    ASSERT_TRUE(ParseJSONNumber(n, numberLexer));
    EXPECT_EQ(n.GetInt(), 3);
    ASSERT_TRUE(numberLexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), ",");

    // The public entries read the opening bracket themselves.
    vxLexer objectLexer("{\"k\":[1]}", 9, "t", 0);
    vxJSONValue object;
    ASSERT_TRUE(vxJSONParser::ParseObject(object, objectLexer));
    EXPECT_EQ(Compact(object), "{\"k\":[1]}");
    object.Clear();
    vxLexer valueLexer("\"v\"", 3, "t", 0);
    vxJSONValue value;
    ASSERT_TRUE(vxJSONParser::ParseValue(value, valueLexer));
    EXPECT_STREQ(value.GetString(), "v");
    value.Clear();
    vxLexer badLexer("x]", 2, "t", LEXER_NO_FATAL_ERRORS);
    vxJSONValue array;
    EXPECT_TRUE(vxJSONParser::ParseArray(array, badLexer));
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"file t, line 1: expected '[' but found 'x'"});
    array.Clear();
}

// A glTF file may embed its buffers as long strings: JSON read through a lexer takes strings
// longer than the lexer's limit for script tokens, and the lexer's flags are its own again.
TEST_F(JsonReaderTest, LongStringsThroughALexerAreNotCut) {
    const std::string data(static_cast<size_t>(vxLexer::MAX_TOKEN_LENGTH) + 10, 'A');
    const std::string text = "{\"uri\":\"" + data + "\"} " + data;
    vxLexer lexer(text.c_str(), static_cast<int>(text.size()), "t", LEXER_NO_FATAL_ERRORS);
    vxJSONValue v;
    ASSERT_TRUE(vxJSONParser::Parse(v, lexer));
    EXPECT_EQ(strlen(v.Member("uri").GetString()), data.size());
    vxToken token;
    EXPECT_FALSE(lexer.ReadToken(&token));
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    v.Clear();
}

TEST_F(JsonReaderTest, SceneFixtureReadsAlikeInMemoryAndThroughTheLexer) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/json/scene.gltf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    vxJSONValue scene;
    ASSERT_TRUE(vxJSONParser::ParseText(scene, text.data(), static_cast<int>(text.size())));
    EXPECT_STREQ(scene.Member("asset").Member("generator").GetString(),
                 "hand written \xc3\xa9"
                 "dition");
    EXPECT_STREQ(scene.Member("scenes").At(0).Member("name").GetString(), "Caf\xc3\xa9 \xf0\x9f\x98\x80");
    EXPECT_STREQ(scene.Member("buffers").At(0).Member("uri").GetString(), "data/cube.bin");
    EXPECT_STREQ(scene.Member("extras").Member("note").GetString(), "tab\there, quote \" and backslash \\");
    const vxJSONValue& translation = scene.Member("nodes").At(0).Member("translation");
    EXPECT_EQ(translation.At(1).GetFloat(), -22.5f);
    EXPECT_EQ(translation.At(1).GetNumberForm(), JSON_NUMBER_EXPONENT);
    EXPECT_EQ(translation.At(2).GetFloat(), 0.03f);
    EXPECT_EQ(scene.Member("nodes").At(1).Member("rotation").At(1).GetFloat(), 0.70710677f);
    EXPECT_EQ(scene.Member("accessors").At(0).Member("componentType").GetInt(), 5126);
    EXPECT_FALSE(scene.Member("extras").Member("flag").IsTrue());

    testing::internal::CaptureStdout();
    const vxJSONValue* mode = vxJSONValue::FindPath(&scene, "meshes[0].primitives[0].mode", '.');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetInt(), 4);

    // The fixture has no escapes the lexer lacks once "\/" and "\u" are taken out.
    std::string plain;
    vxStr compact;
    vxJSONWriter::Write(compact, scene, -1);
    plain = compact.c_str();
    for (const char* escape : {"\\/", "\\u"}) {
        EXPECT_EQ(plain.find(escape), std::string::npos);
    }
    vxLexer lexer(plain.data(), static_cast<int>(plain.size()), "plain", 0);
    vxJSONValue again;
    ASSERT_TRUE(vxJSONParser::Parse(again, lexer));
    EXPECT_EQ(Compact(again), Compact(scene));
    again.Clear();
    scene.Clear();
}

TEST_F(JsonReaderTest, ParseFileWithoutAFileSystemFails) {
    vxJSONValue v;
    EXPECT_FALSE(vxJSONParser::ParseFile(v, "json/scene.gltf"));
    EXPECT_FALSE(vxJSONParser::ParseFile(v, ""));
    EXPECT_FALSE(vxJSONParser::ParseFile(v, nullptr));
    EXPECT_TRUE(testCommon.errors.empty());
}

namespace {

// The bytes the C allocator hands out now; 0 where that cannot be asked (the sanitizers keep
// their own heap).
int64_t HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && !defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(mallinfo2().uordblks);
#else
    return 0;
#endif
}

std::string Repeated(const char* open, const char* item, int count, const char* close) {
    std::string text = open;
    for (int i = 0; i < count; i++) {
        text += item;
        text += i + 1 < count ? "," : "";
    }
    return text + close;
}

// One object of distinct keys, every second one too long for a string's own buffer.
std::string ManyKeys(int count) {
    std::string text = "{";
    for (int i = 0; i < count; i++) {
        text += (i ? ",\"" : "\"") + std::to_string(i) + (i % 2 ? "_past_the_own_buffer\":0" : "\":0");
    }
    return text + "}";
}

}  // namespace

// Many small containers are what costs most for their text: each shape, a million empty
// objects among them, is read within the bound of its size, and the heap it really takes (as
// the C allocator counts it) stays inside that bound too.
TEST_F(JsonReaderTest, ATreeHoldsABoundedMultipleOfItsText) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a million empty objects", Repeated("[", "{}", 1000000, "]")},
        {"objects of one member", Repeated("[", "{\"a\":0}", 200000, "]")},
        {"arrays of one number", Repeated("[", "[0]", 200000, "]")},
        {"empty arrays", Repeated("[", "[]", 300000, "]")},
        {"empty strings", Repeated("[", "\"\"", 300000, "]")},
        {"numbers", Repeated("[", "0", 300000, "]")},
        {"strings past a string's own buffer", Repeated("[", "\"0123456789012345678901\"", 100000, "]")},
        {"one object of many keys", ManyKeys(200000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t size = static_cast<int64_t>(c.text.size());
        const int64_t before = HeapInUse();
        vxJSONValue value;
        ASSERT_TRUE(vxJSONParser::ParseText(value, c.text.data(), static_cast<int>(size)));
        const int64_t held = HeapInUse() - before;
        EXPECT_LE(held, vxJSONParser::MemoryBound(size)) << held / size << " bytes a text byte";
        value.Clear();

        vxLexer lexer(c.text.data(), static_cast<int>(size), "t", 0);
        ASSERT_TRUE(vxJSONParser::Parse(value, lexer));
        value.Clear();
    }
}

TEST_F(JsonReaderTest, ADocumentPastItsMemoryBoundIsRefused) {
    const std::string text = Repeated("[", "{}", 1000000, "]");
    const int length = static_cast<int>(text.size());
    vxJSONValue value;
    // A tenth of the bound the reader sets for this text is too little for it.
    const int64_t bound = vxJSONParser::MemoryBound(length) / 10;
    EXPECT_THROW(vxJSONParser::ParseTextWithin(value, text.data(), length, bound), vxTestError);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(testCommon.errors, std::vector<std::string>{AT + "Parse JSON: the document needs more than " +
                                                          std::to_string(bound) + " bytes of memory\n"});
    // Members count as they come: the keys of one object pass the bound too.
    testCommon.Reset();
    const std::string keys = ManyKeys(200000);
    const int64_t keysBound = vxJSONParser::MemoryBound(static_cast<int64_t>(keys.size())) / 100;
    EXPECT_THROW(vxJSONParser::ParseTextWithin(value, keys.data(), static_cast<int>(keys.size()), keysBound),
                 vxTestError);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(testCommon.errors.size(), 1u);
}
