// The lexer: every token kind with its subtype and line, the flags, error and warning texts
// by channel, escapes, string joining, texts without a terminator, push-back, punctuation
// tables and loading files through the file system.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "framework/files/FileSystem.h"
#include "tests/core/text/TokenStreamSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// A snapshot of the four token fields the tests compare. It is copied out of the vxToken, which
// the read loops reuse for the next token. The meaning of subtype depends on type: the length for
// strings and names, the table id for punctuation, the first character for literals and a set of
// bits for numbers.
struct Read {
    int type;
    int subtype;
    std::string text;
    int line;
};

// EXPECT_EQ on two vectors of Read needs this. It must stay in the namespace of Read, because the
// vector comparison finds it by argument-dependent lookup.
bool operator==(const Read& a, const Read& b) {
    return a.type == b.type && a.subtype == b.subtype && a.text == b.text && a.line == b.line;
}

// gtest finds this by name lookup and prints it when a comparison fails. The subtype is in hex
// because number subtypes are bit sets, so a punctuation id of 26 shows as 0x1a. std::dec must
// follow, or the line number would come out in hex as well.
void PrintTo(const Read& r, std::ostream* os) {
    *os << "{" << r.type << ", 0x" << std::hex << r.subtype << std::dec << ", \"" << r.text << "\", " << r.line << "}";
}

// The length is passed explicitly so that zero bytes inside a token survive. The escape "\x" gives
// a one-byte token holding a zero, which would look empty if the text were taken as a C string.
std::string TextOf(const vxToken& token) { return std::string(token.c_str(), static_cast<size_t>(token.Length())); }

// Reads every token of the text; errors and warnings land in testCommon.
std::vector<Read> ReadAll(const std::string& text, int flags, bool* hadError = nullptr) {
    // The size comes from the string object, not from strlen, so texts with a zero byte in the
    // middle reach the lexer whole. The name "test" is what the expected messages quote as "file
    // test".
    vxLexer lexer(text.c_str(), static_cast<int>(text.size()), "test", flags);
    std::vector<Read> tokens;
    vxToken token;
    // ReadToken returns false both at the end of the text and on an error that gives no token, so
    // the token list alone can't tell the two apart. Callers that care pass hadError.
    while (lexer.ReadToken(&token)) {
        tokens.push_back({token.type, token.subtype, TextOf(token), token.line});
    }
    // Not reached when an error throws out of ReadToken; the caller's variable then keeps its old
    // value.
    if (hadError) {
        *hadError = lexer.HadError();
    }
    return tokens;
}

// Short names keep the expected token tables readable.
const int S = TOKEN_STRING, L = TOKEN_LITERAL, N = TOKEN_NUMBER, W = TOKEN_NAME, P = TOKEN_PUNCTUATION;
const int DEC_INT = NUMBER_DECIMAL | NUMBER_INTEGER;
// A float without a suffix counts as double. The suffix f puts NUMBER_SINGLE in place of
// NUMBER_DOUBLE, and L puts NUMBER_EXTENDED there, so those rows spell out their bits instead of
// using this constant.
const int DEC_FLOAT = NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_DOUBLE;

// testCommon outlives a single test and collects the reported messages, so it is cleared on both
// sides of each test. Otherwise a count of warnings would include those of an earlier test.
class LexerTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { testCommon.Reset(); }
};

}  // namespace

TEST_F(LexerTest, TokenKindsSubtypesAndLines) {
    // Punctuation takes the longest match at each position: ">>>=" has no entry starting with
    // ">>>", so it reads ">>" (21) and then ">=" (7). Numbers stop at the first character that
    // doesn't fit: "09" gives octal "0" and then decimal "9", and "1E5" gives "1" and the name
    // "E5", since only a small e starts an exponent.
    const struct {
        const char* text;
        int flags;
        std::vector<Read> tokens;
    } cases[] = {
        {"a>>=b", 0, {{W, 1, "a", 1}, {P, 1, ">>=", 1}, {W, 1, "b", 1}}},
        {"a->b", 0, {{W, 1, "a", 1}, {P, 23, "->", 1}, {W, 1, "b", 1}}},
        {"a - > b", 0, {{W, 1, "a", 1}, {P, 30, "-", 1}, {P, 37, ">", 1}, {W, 1, "b", 1}}},
        {">>>=", 0, {{P, 21, ">>", 1}, {P, 7, ">=", 1}}},
        {"x /* c */ y", 0, {{W, 1, "x", 1}, {W, 1, "y", 1}}},
        {"/*/ z", 0, {{W, 1, "z", 1}}},
        {"a // rest\n/* two\nlines */ b\n\nc", 0, {{W, 1, "a", 1}, {W, 1, "b", 3}, {W, 1, "c", 5}}},
        {"x // no line feed", 0, {{W, 1, "x", 1}}},
        {"x /* open", 0, {{W, 1, "x", 1}}},
        {"_under score9", 0, {{W, 6, "_under", 1}, {W, 6, "score9", 1}}},
        {"\"ab\"  \n \"cd\" x", 0, {{S, 4, "abcd", 1}, {W, 1, "x", 2}}},
        {"\"ab\" \"cd\"", LEXER_NO_STRING_CONCAT, {{S, 2, "ab", 1}, {S, 2, "cd", 1}}},
        {"\"\"", 0, {{S, 0, "", 1}}},
        {"'a' 'ab'", LEXER_ALLOW_MULTI_CHAR_LITERALS | LEXER_NO_STRING_CONCAT, {{L, 'a', "a", 1}, {L, 'a', "ab", 1}}},
        {"''", LEXER_ALLOW_MULTI_CHAR_LITERALS, {{L, 0, "", 1}}},
        {"'a' 'b'", LEXER_ALLOW_MULTI_CHAR_LITERALS, {{L, 'a', "ab", 1}}},  // literals join like strings
        {"\"a\" 'b'", 0, {{S, 1, "a", 1}, {L, 'b', "b", 1}}},
        {"0x1F 017 0b101 0 09",
         0,
         {{N, NUMBER_HEX | NUMBER_INTEGER, "0x1F", 1},
          {N, NUMBER_OCTAL | NUMBER_INTEGER, "017", 1},
          {N, NUMBER_BINARY | NUMBER_INTEGER, "0b101", 1},
          {N, NUMBER_OCTAL | NUMBER_INTEGER, "0", 1},
          {N, NUMBER_OCTAL | NUMBER_INTEGER, "0", 1},
          {N, DEC_INT, "9", 1}}},
        {"10ul 10LU 7uu 1.5f 2.5L 1.5x",
         0,
         {{N, DEC_INT | NUMBER_LONG | NUMBER_UNSIGNED, "10", 1},
          {N, DEC_INT | NUMBER_LONG | NUMBER_UNSIGNED, "10", 1},
          {N, DEC_INT | NUMBER_UNSIGNED, "7", 1},
          {N, NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_SINGLE, "1.5", 1},
          {N, NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_EXTENDED, "2.5", 1},
          {N, DEC_FLOAT, "1.5", 1},
          {W, 1, "x", 1}}},
        {"1e5 2.5e-1 1E5 .5 5. 1e",
         0,
         {{N, DEC_FLOAT, "1e5", 1},
          {N, DEC_FLOAT, "2.5e-1", 1},
          {N, DEC_INT, "1", 1},
          {W, 2, "E5", 1},
          {N, DEC_FLOAT, ".5", 1},
          {N, DEC_FLOAT, "5.", 1},
          {N, DEC_FLOAT, "1e", 1}}},
        {"0.5", 0, {{N, DEC_FLOAT, "0.5", 1}}},
        {"123abc", 0, {{N, DEC_INT, "123", 1}, {W, 3, "abc", 1}}},
        {"123abc 4_", LEXER_ALLOW_NUMBER_NAMES, {{W, 6, "123abc", 1}, {W, 2, "4_", 1}}},
        {"1.2.3.4:80 1.2.3.4",
         LEXER_ALLOW_IP_ADDRESSES,
         {{N, NUMBER_IP_ADDRESS | NUMBER_IP_PORT, "1.2.3.4:80", 1}, {N, NUMBER_IP_ADDRESS, "1.2.3.4", 1}}},
        {"1.#INF 1.#QNAN 1.#IND 1.#NAN 1.#SNAN",
         LEXER_ALLOW_FLOAT_EXCEPTIONS,
         {{N, DEC_FLOAT | NUMBER_INFINITE, "1.#INF", 1},
          {N, DEC_FLOAT | NUMBER_NAN, "1.#QNAN", 1},
          {N, DEC_FLOAT | NUMBER_INDEFINITE, "1.#IND", 1},
          {N, DEC_FLOAT | NUMBER_NAN, "1.#NAN", 1},
          {N, DEC_FLOAT | NUMBER_NAN, "1.#SNAN", 1}}},
        {"1.#INF00f 1.#ABCDE",
         LEXER_ALLOW_FLOAT_EXCEPTIONS,
         {{N, NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_INFINITE | NUMBER_SINGLE, "1.#INF00", 1},
          {N, DEC_FLOAT, "1.#ABC", 1},
          {W, 2, "DE", 1}}},
        {"1.#IN", LEXER_ALLOW_FLOAT_EXCEPTIONS, {{N, DEC_FLOAT, "1.#IN", 1}}},
        {"textures/base/wall.tga c:\\dir\\f.txt",
         LEXER_ALLOW_PATH_NAMES,
         {{W, 22, "textures/base/wall.tga", 1}, {W, 12, "c:\\dir\\f.txt", 1}}},
        {"a/b.c", 0, {{W, 1, "a", 1}, {P, 27, "/", 1}, {W, 1, "b", 1}, {P, 39, ".", 1}, {W, 1, "c", 1}}},
        {"a /= b ... .* \\",
         LEXER_ALLOW_PATH_NAMES,
         {{W, 1, "a", 1},
          {W, 1, "/", 1},
          {P, 31, "=", 1},
          {W, 1, "b", 1},
          {W, 3, "...", 1},
          {W, 1, ".", 1},
          {P, 26, "*", 1},
          {W, 1, "\\", 1}}},
        {"a-b { 1.5 \"q r\" -x",
         LEXER_ONLY_STRINGS,
         {{W, 3, "a-b", 1}, {W, 1, "{", 1}, {W, 1, "1", 1}, {W, 2, ".5", 1}, {S, 3, "q r", 1}, {W, 2, "-x", 1}}},
        {"\"a\"\n\"b\"\nc", LEXER_NO_STRING_CONCAT, {{S, 1, "a", 1}, {S, 1, "b", 2}, {W, 1, "c", 3}}},
        {"\"a\" \\\n \"b\" \"c\"",
         LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT,
         {{S, 2, "ab", 1}, {S, 1, "c", 2}}},
        {"'a' \\ 'b'",
         LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT,
         {{L, 'a', "a", 1}, {P, 50, "\\", 1}, {L, 'b', "b", 1}}},
        {"\"a\\nb\"", LEXER_NO_STRING_ESCAPES, {{S, 4, "a\\nb", 1}}},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        // Most rows leave errors at full strength, so an unexpected error shows up as an exception
        // here and not as a wrong token list.
        EXPECT_EQ(ReadAll(c.text, c.flags), c.tokens) << c.text;
        // The streamed text is evaluated only when the check fails, and then the list has at least
        // one entry, so front() is valid.
        EXPECT_TRUE(testCommon.warnings.empty()) << c.text << ": " << testCommon.warnings.front();
    }
}

TEST_F(LexerTest, DefaultPunctuationTable) {
    // The order matters: an entry's position, counted from one, is its id. ">>=" is 1 and "$" is
    // 52. Other tests in this file use the same ids as plain numbers, such as 21 for ">>" and 26
    // for "*", so moving an entry in the default table breaks them too.
    const char* texts[] = {">>=", "<<=", "...", "##", "&&", "||", ">=", "<=", "==", "!=", "*=", "/=", "%=",
                           "+=",  "-=",  "++",  "--", "&=", "|=", "^=", ">>", "<<", "->", "::", ".*", "*",
                           "/",   "%",   "+",   "-",  "=",  "&",  "|",  "^",  "~",  "!",  ">",  "<",  ".",
                           ",",   ";",   ":",   "?",  "(",  ")",  "{",  "}",  "[",  "]",  "\\", "#",  "$"};
    // Guards the fixed 52 used as the loop bound below.
    ASSERT_EQ(sizeof(texts) / sizeof(texts[0]), 52u);
    std::string all;
    for (const char* t : texts) {
        all += t;
        // The space keeps neighbours apart. Without it "=" and "&" would still split, but "-"
        // followed by "=" would be read as one "-=".
        all += ' ';
    }
    std::vector<Read> tokens = ReadAll(all, 0);
    // Must be an ASSERT, because the loop indexes tokens up to 51.
    ASSERT_EQ(tokens.size(), 52u);
    // Nothing is loaded into this lexer: the lookups between id and text work on the table alone.
    vxLexer lexer;
    for (int i = 0; i < 52; i++) {
        EXPECT_EQ(tokens[i], (Read{P, i + 1, texts[i], 1}));
        EXPECT_STREQ(lexer.GetPunctuationFromId(i + 1), texts[i]);
        EXPECT_EQ(lexer.GetPunctuationId(texts[i]), i + 1);
    }
    // 53 is the first id past the table. An unknown id yields a fixed text and an unknown text
    // yields 0, so 0 can't serve as the id of a real entry.
    EXPECT_STREQ(lexer.GetPunctuationFromId(53), "unknown punctuation");
    EXPECT_EQ(lexer.GetPunctuationId("@"), 0);
}

// Each row is read under several flag sets. With LEXER_NO_FATAL_ERRORS an error arrives as a
// warning and the read returns; without it the same message is thrown; with LEXER_NO_ERRORS
// nothing is reported, but HadError still tells. Rows with hadError false are plain warnings,
// which LEXER_NO_WARNINGS silences.
TEST_F(LexerTest, ErrorsAndWarningsNameFileAndLine) {
    const int quiet = LEXER_NO_FATAL_ERRORS;
    const struct {
        const char* text;
        int flags;
        const char* message;  // the one report, through the warning channel
        bool hadError;
        // An error usually costs the token it occurs in, but not in each row: "\q" is reported and
        // still yields two bytes, a zero and the q. Values too large for a byte are only warned
        // about and clamped: \x100 is 256 and becomes 255, the byte 0xff.
        std::vector<Read> tokens;  // read before reading stopped
    } cases[] = {
        {"x\n\"abc", quiet, "file test, line 2: missing trailing quote", true, {{W, 1, "x", 1}}},
        {"\"ab\ncd\"", quiet, "file test, line 1: newline inside string", true, {}},
        {"a\n @", quiet, "file test, line 2: unknown punctuation @", true, {{W, 1, "a", 1}}},
        {"1.2.3", quiet, "file test, line 1: more than one dot in number", true, {}},
        {"1.2.3.4", quiet, "file test, line 1: more than one dot in number", true, {}},
        {"1.2.3", quiet | LEXER_ALLOW_IP_ADDRESSES, "file test, line 1: ip address should have three dots", true, {}},
        {"1.2.3.4.5",
         quiet | LEXER_ALLOW_IP_ADDRESSES,
         "file test, line 1: ip address should have three dots",
         true,
         {}},
        {"\"a\" \\ x",
         quiet | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT,
         "file test, line 1: expecting string after '' terminated line",
         true,
         {}},
        {"\"a\" \\",
         quiet | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT,
         "file test, line 1: expecting string after '' terminated line",
         true,
         {}},
        // An error that returns still gives the number, which then takes its suffix.
        {"1.#INFf",
         quiet,
         "file test, line 1: parsed 1.#INF",
         true,
         {{N, NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_INFINITE | NUMBER_SINGLE, "1.#INF", 1}}},
        {"\"\\q\"", quiet, "file test, line 1: unknown escape char", true, {{S, 2, std::string("\0q", 2), 1}}},
        {"a /* b /* c */ d", quiet, "file test, line 1: nested comment", false, {{W, 1, "a", 1}, {W, 1, "d", 1}}},
        {"\n'ab'", quiet, "file test, line 2: literal is not one character long", false, {{L, 'a', "ab", 2}}},
        {"\"\\x100\"", quiet, "file test, line 1: too large value in escape character", false, {{S, 1, "\xff", 1}}},
        {"\"\\99999999999999999999\"",
         quiet,
         "file test, line 1: too large value in escape character",
         false,
         {{S, 1, "\xff", 1}}},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        bool hadError = false;
        EXPECT_EQ(ReadAll(c.text, c.flags, &hadError), c.tokens) << c.text;
        EXPECT_EQ(hadError, c.hadError) << c.text;
        // An ASSERT, since the next line reads entry 0.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.text;
        EXPECT_EQ(testCommon.warnings[0], c.message);
        EXPECT_TRUE(testCommon.errors.empty()) << c.text;

        // Without flags an error is a drop error; with LEXER_NO_ERRORS it is only recorded.
        testCommon.Reset();
        // Only the one bit is removed. The others, such as LEXER_ALLOW_IP_ADDRESSES, decide which
        // message a row produces and must stay.
        const int loud = c.flags & ~LEXER_NO_FATAL_ERRORS;
        if (c.hadError) {
            // The exception leaves ReadAll before it returns, so there are no tokens to compare in
            // this pass.
            EXPECT_THROW(ReadAll(c.text, loud), vxTestError) << c.text;
            ASSERT_EQ(testCommon.errors.size(), 1u) << c.text;
            EXPECT_EQ(testCommon.errors[0], c.message);
            testCommon.Reset();
            // Silencing the report must not change the result: the same tokens come back as in the
            // quiet pass.
            EXPECT_EQ(ReadAll(c.text, loud | LEXER_NO_ERRORS, &hadError), c.tokens) << c.text;
            EXPECT_TRUE(hadError);
            EXPECT_TRUE(testCommon.warnings.empty()) << c.text;
        } else {
            // The tokens were compared in the first pass; here only the silence counts, and that a
            // warning doesn't set the error state.
            ReadAll(c.text, loud | LEXER_NO_WARNINGS, &hadError);
            EXPECT_FALSE(hadError);
            EXPECT_TRUE(testCommon.warnings.empty()) << c.text;
            EXPECT_TRUE(testCommon.errors.empty()) << c.text;
        }
    }
}

TEST_F(LexerTest, UnknownPunctuationIsNotConsumed) {
    const char text[] = "@";
    vxLexer lexer(text, 1, "test", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    EXPECT_FALSE(lexer.ReadToken(&token));
    // The second read meets the same character and reports it again, hence two warnings. A failed
    // read of this kind makes no progress, so a loop that goes on until EndOfFile would not end
    // here.
    EXPECT_FALSE(lexer.ReadToken(&token));
    EXPECT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_FALSE(lexer.EndOfFile());
}

TEST_F(LexerTest, EscapeSequences) {
    // A backslash followed by digits is decimal: \65 is 'A', where octal 65 would be '5'. In
    // "\101x" the number is 101, the letter e, and the x is plain text. \x without a hex digit
    // gives a zero byte and leaves the next character alone, so "\xg" is a zero and then g.
    const struct {
        const char* text;
        // A std::string built with a length, because two of the values contain a zero byte.
        std::string value;
    } cases[] = {
        {"\"\\x41\"", "A"},
        {"\"\\65\"", "A"},  // decimal, not octal
        {"\"\\101x\"", "ex"},
        {"\"\\x\"", std::string("\0", 1)},
        {"\"\\xg\"", std::string("\0g", 2)},
        {"\"a\\n\\t\\r\\a\\b\\f\\v\"", "a\n\t\r\a\b\f\v"},
        {"\"\\\\ \\' \\\" \\?\"", "\\ ' \" ?"},
        {"'\\''", "'"},
    };
    for (const auto& c : cases) {
        std::vector<Read> tokens = ReadAll(c.text, 0);
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].text, c.value) << c.text;
    }
    // The loop doesn't reset testCommon, so this one check covers all rows.
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Quoted text is scanned in groups of bytes: every stop (the closing quote, an escape, a line
// feed, a zero byte, the end of the text) must be found at every position within a group and
// across groups, with the same token and line as anywhere else.
TEST_F(LexerTest, QuotedTextStopsAtEveryPosition) {
    // The stop comes right after the run, so raising its length from 0 to 39 moves the stop
    // through 40 successive offsets.
    for (int before = 0; before < 40; before++) {
        const std::string run(static_cast<size_t>(before), 'a');
        // The tail has 0 to 18 bytes and changes along with the run, so the closing quote also
        // moves in relation to the escape. At 20 the run is 20 letters and the tail is a single z.
        const std::string tail(static_cast<size_t>(before % 19), 'z');
        const struct {
            // Must be a std::string: one row puts a zero byte in the middle, and a C string would
            // end there.
            std::string text;
            int flags;
            // An escape shrinks to one byte, so the length is run + 1 + tail; with
            // LEXER_NO_STRING_ESCAPES the backslash stays and it is run + 2 + tail. For 20 that is
            // 22 against 23. The subtype of a literal is its first character, which is the double
            // quote itself when the run is empty.
            std::vector<Read> tokens;
            // True for the rows where the string never closes properly: a line feed, a zero byte
            // or the end of the text comes first. These rows start with x on a line of its own, to
            // show that the token before the bad string is still delivered.
            bool hadError;
        } cases[] = {
            {"\"" + run + "\" x", 0, {{S, before, run, 1}, {W, 1, "x", 1}}, false},
            {"\"" + run + "\\n" + tail + "\"", 0, {{S, before + 1 + (before % 19), run + "\n" + tail, 1}}, false},
            {"\"" + run + "\\\"" + tail + "\"", 0, {{S, before + 1 + (before % 19), run + "\"" + tail, 1}}, false},
            {"\"" + run + "\\x41" + tail + "\"", 0, {{S, before + 1 + (before % 19), run + "A" + tail, 1}}, false},
            {"\"" + run + "\\n" + tail + "\"",
             LEXER_NO_STRING_ESCAPES,
             {{S, before + 2 + (before % 19), run + "\\n" + tail, 1}},
             false},
            {"'" + run + "\"" + tail + "'",
             LEXER_ALLOW_MULTI_CHAR_LITERALS,
             {{L, before ? 'a' : '"', run + "\"" + tail, 1}},
             false},
            {"\"" + run + "'" + tail + "\"", 0, {{S, before + 1 + (before % 19), run + "'" + tail, 1}}, false},
            {"x\n\"" + run + "\n" + tail + "\"", LEXER_NO_ERRORS, {{W, 1, "x", 1}}, true},
            {"x\n\"" + run, LEXER_NO_ERRORS, {{W, 1, "x", 1}}, true},
            {"x\n\"" + run + std::string(1, '\0') + tail + "\"", LEXER_NO_ERRORS, {{W, 1, "x", 1}}, true},
            {"\"" + run + "\" \n \"" + tail + "\" y",
             0,
             {{S, before + (before % 19), run + tail, 1}, {W, 1, "y", 2}},
             false},
        };
        for (const auto& c : cases) {
            testCommon.Reset();
            bool hadError = false;
            EXPECT_EQ(ReadAll(c.text, c.flags, &hadError), c.tokens) << before << ": " << c.text;
            EXPECT_EQ(hadError, c.hadError) << before << ": " << c.text;
            EXPECT_TRUE(testCommon.warnings.empty()) << c.text;
        }
    }
}

// A token longer than the cap is an error naming file and line; reading goes on after the
// whole token, so one huge token neither keeps its bytes nor loses the text behind it.
TEST_F(LexerTest, TokensLongerThanTheCap) {
    // The texts are built from this constant, but the expected message spells the number out, so
    // changing the cap means changing the message as well.
    const int cap = vxLexer::MAX_TOKEN_LENGTH;
    // Exactly as long as allowed, so a single further byte is what tips a token over the limit.
    const std::string full(static_cast<size_t>(cap), 'a');
    // Two halves fill the cap exactly; the b in the joined row is the byte too many. This shows
    // that the limit applies to the joined string and not to each part.
    const std::string half(static_cast<size_t>(cap / 2), 'a');
    const char* message = "file test, line 2: token longer than 16777216 bytes";
    const struct {
        const char* what;
        std::string text;
        int flags;
    } cases[] = {
        {"name", "x\n" + full + "b next", 0},
        {"path name", "x\n" + full + "/b next", LEXER_ALLOW_PATH_NAMES},
        {"number", "x\n1" + std::string(static_cast<size_t>(cap), '0') + " next", 0},
        {"number name", "x\n1" + full + " next", LEXER_ALLOW_NUMBER_NAMES},
        {"string", "x\n\"" + full + "b\" next", 0},
        // Escapes past the cap are stepped over: an escaped quote does not end the string.
        {"escapes", "x\n\"" + full + "\\\"b\\\\\" next", 0},
        {"unescaped", "x\n\"" + full + "\\\" next", LEXER_NO_STRING_ESCAPES},
        {"joined", "x\n\"" + half + "\" \"" + half + "b\" next", 0},
        // Each escape adds a byte: the token passes the cap between two runs of plain text.
        {"escapes only", "x\n\"" + std::string(2 * static_cast<size_t>(cap) + 2, '\\') + "\" next", 0},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        vxLexer lexer(c.text.c_str(), static_cast<int>(c.text.size()), "test", c.flags | LEXER_NO_FATAL_ERRORS);
        std::vector<Read> tokens;
        vxToken token;
        // ReadAll can't be used, because it stops at the first failed read and would miss "next".
        // Three reads are expected: x, the failure and next. The bound of 4 keeps the loop finite
        // should the lexer stop moving forward.
        for (int reads = 0; reads < 4 && !lexer.EndOfFile(); reads++) {
            if (lexer.ReadToken(&token)) {
                tokens.push_back({token.type, token.subtype, TextOf(token), token.line});
            }
        }
        const std::vector<Read> expected = {{W, 1, "x", 1}, {W, 4, "next", 2}};
        EXPECT_EQ(tokens, expected) << c.what;
        // The error state stays set although the read of "next" after it succeeded.
        EXPECT_TRUE(lexer.HadError()) << c.what;
        // Exactly one report: the rest of the long token is stepped over without a message of its
        // own.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.what;
        EXPECT_EQ(testCommon.warnings[0], message) << c.what;

        // Without the flag it is a drop error.
        testCommon.Reset();
        EXPECT_THROW(ReadAll(c.text, c.flags), vxTestError) << c.what;
        ASSERT_EQ(testCommon.errors.size(), 1u) << c.what;
        EXPECT_EQ(testCommon.errors[0], message) << c.what;
    }

    // The cap itself is allowed.
    testCommon.Reset();
    // One name and one string, both exactly at the limit. For both kinds the subtype is the
    // length, so it must equal the cap.
    const std::vector<Read> tokens = ReadAll(full + " \"" + full + "\"", 0);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].subtype, cap);
    EXPECT_EQ(tokens[1].subtype, cap);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(LexerTest, JoinedStringsCountLinesAndLeaveWhiteSpace) {
    const char text[] = "\"a\" \n \"b\"  x";
    vxLexer lexer(text, static_cast<int>(strlen(text)), "test");
    vxToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(TextOf(token), "ab");
    EXPECT_EQ(lexer.GetLineNum(), 2);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(TextOf(token), "x");
    vxStr ws;
    // The reader has to look past the two spaces to learn that no third string follows. They must
    // still be reported as white space of x, so that search may not use them up.
    EXPECT_EQ(lexer.GetLastWhiteSpace(ws), 2);
    EXPECT_STREQ(ws.c_str(), "  ");

    // Without joining the white space after the first string belongs to the second.
    vxLexer apart(text, static_cast<int>(strlen(text)), "test", LEXER_NO_STRING_CONCAT);
    ASSERT_TRUE(apart.ReadToken(&token));
    EXPECT_EQ(apart.GetLineNum(), 1);
    ASSERT_TRUE(apart.ReadToken(&token));
    EXPECT_EQ(token.line, 2);
    EXPECT_EQ(token.linesCrossed, 1);
    EXPECT_EQ(apart.GetLastWhiteSpace(ws), 3);
    EXPECT_STREQ(ws.c_str(), " \n ");
    // Offsets into the text, with the end exclusive: the first string takes 0 to 2, the white
    // space 3 to 5, and the second string opens at 6. The difference is the 3 returned above.
    EXPECT_EQ(apart.GetLastWhiteSpaceStart(), 3);
    EXPECT_EQ(apart.GetLastWhiteSpaceEnd(), 6);
}

TEST_F(LexerTest, ManyJoinedStringsDoNotNest) {
    std::string text;
    // Large enough that a reader calling itself once for each joined part would use a great deal
    // of stack; joining has to be a loop.
    const int count = 200000;
    for (int i = 0; i < count; i++) {
        text += "\"x\" ";
    }
    std::vector<Read> tokens = ReadAll(text, 0);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, std::string(count, 'x'));
    EXPECT_EQ(tokens[0].subtype, count);
}

// The text lies in a block of exactly its length, so a read past the end is caught by the
// address sanitizer; every reader must stop at the length.
TEST_F(LexerTest, StopsAtTheLengthWithoutTerminator) {
    const struct {
        const char* text;
        int flags;
        std::vector<Read> tokens;
        bool hadError;
    } cases[] = {
        {"abc", 0, {{W, 3, "abc", 1}}, false},
        {"a/b", LEXER_ALLOW_PATH_NAMES, {{W, 3, "a/b", 1}}, false},
        {"123", 0, {{N, DEC_INT, "123", 1}}, false},
        {"10u", 0, {{N, DEC_INT | NUMBER_UNSIGNED, "10", 1}}, false},
        {"0x1F", 0, {{N, NUMBER_HEX | NUMBER_INTEGER, "0x1F", 1}}, false},
        {"0b1", 0, {{N, NUMBER_BINARY | NUMBER_INTEGER, "0b1", 1}}, false},
        {"07", 0, {{N, NUMBER_OCTAL | NUMBER_INTEGER, "07", 1}}, false},
        {"1.5", 0, {{N, DEC_FLOAT, "1.5", 1}}, false},
        {"1e-", 0, {{N, DEC_FLOAT, "1e-", 1}}, false},
        {"1.#IN", LEXER_ALLOW_FLOAT_EXCEPTIONS, {{N, DEC_FLOAT, "1.#IN", 1}}, false},
        {"1.#", LEXER_ALLOW_FLOAT_EXCEPTIONS, {{N, DEC_FLOAT, "1.#", 1}}, false},
        {"1.2.3.4:", LEXER_ALLOW_IP_ADDRESSES, {{N, NUMBER_IP_ADDRESS | NUMBER_IP_PORT, "1.2.3.4:", 1}}, false},
        {">>", 0, {{P, 21, ">>", 1}}, false},
        {"'a'", 0, {{L, 'a', "a", 1}}, false},
        {"\"a\" ", 0, {{S, 1, "a", 1}}, false},
        {"\"a\" \\", LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT | LEXER_NO_ERRORS, {}, true},
        {"\"abc", LEXER_NO_ERRORS, {}, true},
        {"\"a\\", LEXER_NO_ERRORS, {}, true},
        {"\"\\x4", LEXER_NO_ERRORS, {}, true},
        {"\"\\12", LEXER_NO_ERRORS, {}, true},
        {"x // c", 0, {{W, 1, "x", 1}}, false},
        {"x /* c *", 0, {{W, 1, "x", 1}}, false},
        {"x /", 0, {{W, 1, "x", 1}, {P, 27, "/", 1}}, false},
        {"x\n\n", 0, {{W, 1, "x", 1}}, false},
    };
    // ReadAll isn't used here, since the std::string it takes keeps a terminator behind the text,
    // and that would hide a read one byte too far.
    for (const auto& c : cases) {
        const size_t size = strlen(c.text);
        std::unique_ptr<char[]> exact(new char[size]);
        memcpy(exact.get(), c.text, size);
        vxLexer lexer(exact.get(), static_cast<int>(size), "test", c.flags);
        std::vector<Read> tokens;
        vxToken token;
        while (lexer.ReadToken(&token)) {
            tokens.push_back({token.type, token.subtype, TextOf(token), token.line});
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(lexer.HadError(), c.hadError) << c.text;
        // Reading again after the end, or after the error that ended the loop, must fail as well.
        EXPECT_FALSE(lexer.ReadToken(&token)) << c.text;
    }
}

TEST_F(LexerTest, StopsAtAZeroByteInsideTheLength) {
    const char text[] = "a\0b";
    // The explicit 3 keeps the zero and the b. Without it the string would hold only "a" and the
    // test would show nothing. With no flags set an error would throw, so this also shows that a
    // zero byte between tokens is a normal end.
    std::vector<Read> tokens = ReadAll(std::string(text, 3), 0);
    EXPECT_EQ(tokens, (std::vector<Read>{{W, 1, "a", 1}}));
}

TEST_F(LexerTest, StartLineResetAndEnd) {
    const char text[] = "a\nb";
    vxLexer lexer;
    EXPECT_EQ(lexer.GetLineNum(), 0);
    ASSERT_TRUE(lexer.LoadMemory(text, 3, "mem", 10));
    vxToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.line, 10);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.line, 11);
    EXPECT_EQ(lexer.NumLinesCrossed(), 1);
    // True as soon as the last token ends at the end of the text, before any read has failed.
    EXPECT_TRUE(lexer.EndOfFile());
    EXPECT_FALSE(lexer.ReadToken(&token));
    EXPECT_FALSE(lexer.ReadToken(&token));

    lexer.Reset();
    EXPECT_FALSE(lexer.EndOfFile());
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(TextOf(token), "a");
    EXPECT_EQ(token.line, 1);
}

TEST_F(LexerTest, PushBackOneToken) {
    const char text[] = "a b";
    vxLexer lexer(text, 3, "test");
    vxToken a, b, again;
    ASSERT_TRUE(lexer.ReadToken(&a));
    ASSERT_TRUE(lexer.ReadToken(&b));
    // The token handed in is what comes back, not the one read last. The position in the text
    // doesn't move back: after a is read again the text is at its end, and b isn't delivered a
    // second time.
    lexer.unreadToken(&a);
    ASSERT_TRUE(lexer.ReadToken(&again));
    EXPECT_EQ(TextOf(again), "a");
    EXPECT_EQ(again.whiteSpaceEnd, a.whiteSpaceEnd);
    EXPECT_FALSE(lexer.ReadToken(&again));

    // Fills the single slot again; a read must empty it before the next push-back.
    lexer.unreadToken(&a);
    try {
        lexer.unreadToken(&b);
        FAIL() << "a second push-back must end the program";
    } catch (const vxTestError& e) {
        // Unlike the drop errors in the other tests, this one is marked fatal.
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "vxLexer::unreadToken, unread token twice\n");
    }
}

TEST_F(LexerTest, LoadingStateErrors) {
    vxLexer lexer;
    vxToken token;
    EXPECT_FALSE(lexer.IsLoaded());
    EXPECT_THROW(lexer.ReadToken(&token), vxTestError);
    // There is no file yet, so the message carries no file name or line.
    EXPECT_EQ(testCommon.errors.back(), "vxLexer::ReadToken: no file loaded");

    ASSERT_TRUE(lexer.LoadMemory("x", 1, "first"));
    EXPECT_THROW(lexer.LoadMemory("y", 1, "second"), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxLexer::LoadMemory: another script already loaded");
    // The refused LoadMemory left the first text loaded, so loading a file is refused too.
    EXPECT_THROW(lexer.LoadFile("wall.mtr"), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxLexer::LoadFile: another script already loaded");

    // The lexer holds one source at a time, and FreeSource is the required step before it can take
    // another.
    lexer.FreeSource();
    EXPECT_FALSE(lexer.IsLoaded());
    ASSERT_TRUE(lexer.LoadMemory("y", 1, "second"));
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(TextOf(token), "y");
    EXPECT_STREQ(lexer.GetFileName(), "second");
}

TEST_F(LexerTest, OwnPunctuationTable) {
    // The order of entries doesn't decide a match: "<" comes first, yet "<<><=>@" splits into "<",
    // "<>", "<=>" and "@". Ids needn't follow the order either. The entry with an empty text
    // matches nothing, and the null entry ends the table.
    static const vxPunctuation table[] = {{"<", 2}, {"<>", 1}, {"<=>", 3}, {"", 9}, {"@", 4}, {nullptr, 0}};
    const char text[] = "<<><=>@ <=";
    vxLexer lexer(LEXER_NO_FATAL_ERRORS);
    lexer.SetPunctuations(table);
    const std::vector<Read> expected = {
        {P, 2, "<", 1}, {P, 1, "<>", 1}, {P, 3, "<=>", 1}, {P, 4, "@", 1}, {P, 2, "<", 1}};
    for (int pass = 0; pass < 2; pass++) {
        // FreeSource releases the lookup tables; loading again rebuilds them.
        ASSERT_TRUE(lexer.LoadMemory(text, static_cast<int>(strlen(text)), "own"));
        std::vector<Read> tokens;
        vxToken token;
        while (lexer.ReadToken(&token)) {
            tokens.push_back({token.type, token.subtype, TextOf(token), token.line});
        }
        EXPECT_EQ(tokens, expected);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        // The text ends in "<=", which is too short for "<=>". So "<" is taken alone and "=",
        // which has no entry of its own, is reported.
        EXPECT_EQ(testCommon.warnings[0], "file own, line 1: unknown punctuation =");
        // Clears the warning so that the second pass can again expect exactly one.
        testCommon.Reset();
        EXPECT_EQ(lexer.GetPunctuationId("<=>"), 3);
        EXPECT_STREQ(lexer.GetPunctuationFromId(1), "<>");
        lexer.FreeSource();
    }
    // Null brings the default table back: ">>=" has id 1 again, and "<=" is read as one token with
    // id 8, where the table above would give "<".
    lexer.SetPunctuations(nullptr);
    EXPECT_EQ(lexer.GetPunctuationId(">>="), 1);
    EXPECT_TRUE(lexer.LoadMemory("<=", 2, "default"));
    vxToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.subtype, 8);
}

namespace {

// Puts a file system into the global pointer the lexer loads through, and clears both that pointer
// and the lexer's base folder afterwards.
class LexerFileTest : public LexerTest {
protected:
    // Files carry time 1234; every free must be of a buffer handed out.
    vxTokenStream::vxDataFolderFileSystem files{1234, true};
    void SetUp() override {
        LexerTest::SetUp();
        vxLib::fileSystem = &files;
    }
    void TearDown() override {
        // The file system is a member of the fixture and goes away with it, so the global pointer
        // must be cleared first.
        vxLib::fileSystem = nullptr;
        // The base folder is static and shared by all lexers. Left set, it would be put in front
        // of file names in later tests.
        vxLexer::SetBaseFolder("");
        LexerTest::TearDown();
    }
};

}  // namespace

TEST_F(LexerFileTest, LoadsThroughTheFileSystemAndFreesTheBuffer) {
    {
        // This constructor loads the file itself, so success has to be checked through IsLoaded.
        // LEXER_ALLOW_PATH_NAMES lets the unquoted "textures/test/wall" come back as one name.
        vxLexer lexer("text/wall.mtr", LEXER_ALLOW_PATH_NAMES);
        ASSERT_TRUE(lexer.IsLoaded());
        EXPECT_STREQ(lexer.GetFileName(), "text/wall.mtr");
        EXPECT_EQ(lexer.GetFileTime(), 1234);
        // One buffer from the file system is outstanding while the source is loaded.
        EXPECT_EQ(files.live.size(), 1u);
        std::vector<Read> tokens;
        vxToken token;
        while (lexer.ReadToken(&token)) {
            tokens.push_back({token.type, token.subtype, TextOf(token), token.line});
        }
        const std::vector<Read> expected = {{W, 8, "material", 2},
                                            {W, 18, "textures/test/wall", 2},
                                            {P, 46, "{", 3},
                                            {W, 15, "qer_editorimage", 4},
                                            {S, 22, "textures/test/wall.tga", 4},
                                            {W, 3, "rgb", 5},
                                            {N, DEC_FLOAT, "0.5", 5},
                                            {P, 26, "*", 5},
                                            {N, DEC_INT, "2", 5},
                                            {P, 47, "}", 6}};
        EXPECT_EQ(tokens, expected);
        lexer.FreeSource();
        // FreeSource gives the buffer back at once, without waiting for the destructor.
        EXPECT_TRUE(files.live.empty());
        EXPECT_FALSE(lexer.IsLoaded());

        // Loaded again after FreeSource; the destructor frees it.
        ASSERT_TRUE(lexer.LoadFile("text/wall.mtr"));
        EXPECT_EQ(files.live.size(), 1u);
    }
    // Checked after the inner block on purpose: the lexer has been destroyed there with the file
    // still loaded.
    EXPECT_TRUE(files.live.empty());
}

TEST_F(LexerFileTest, BaseFolderMissingFilesAndHostPaths) {
    vxLexer::SetBaseFolder("text");
    vxLexer lexer;
    EXPECT_TRUE(lexer.LoadFile("wall.mtr"));
    // The name reported is the joined one, base folder included, and not the name passed in.
    EXPECT_STREQ(lexer.GetFileName(), "text/wall.mtr");
    lexer.FreeSource();
    // A host path ignores the base folder.
    EXPECT_TRUE(lexer.LoadFile("text/wall.mtr", true));
    lexer.FreeSource();
    // Both calls reach the file system with the same path: the first by joining "text" and
    // "wall.mtr", the second unchanged. Had the base folder been applied there too, the path would
    // begin with "text/" twice.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"text/wall.mtr", "text/wall.mtr"}));

    // A missing file is reported by the return value alone. Callers must check it, as there is
    // neither a warning nor an error.
    EXPECT_FALSE(lexer.LoadFile("missing.mtr"));
    EXPECT_FALSE(lexer.IsLoaded());
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(testCommon.errors.empty());

    vxLib::fileSystem = nullptr;
    // The file exists, as the first load showed, so the failure comes from the missing file
    // system. It too is a plain false.
    EXPECT_FALSE(lexer.LoadFile("wall.mtr"));
}
