// The lexer's token-reading helpers: expect and check with their messages, moving back over
// a token, skipping, line-bound reading, signed numbers, matrices and braced sections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "core/text/TokenReading.h"
#include "tests/support/TestCommon.h"

namespace {

// A lexer over a text that stays alive with it; errors return as warnings.
struct Source {
    // Has to be declared before lexer: members are initialised in declaration order, and the lexer
    // is given a pointer into this copy.
    std::string text;
    vxLexer lexer;
    explicit Source(const std::string& t, int flags = LEXER_NO_FATAL_ERRORS)
        : text(t), lexer(text.c_str(), static_cast<int>(text.size()), "test", flags) {}
};

// Gives the newest message recorded by testCommon, whichever lexer raised it, or an empty string
// when there is none.
std::string LastMessage() { return testCommon.warnings.empty() ? "" : testCommon.warnings.back(); }

// testCommon is shared by all the tests, so its messages are cleared before and after each one to
// keep them from leaking into the next.
class LexerHelpersTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { testCommon.Reset(); }
};

}  // namespace

TEST_F(LexerHelpersTest, ExpectTokenStringAndType) {
    Source s("{ x 1.5 0x10 ; 7");
    EXPECT_TRUE(s.lexer.ExpectTokenString("{"));
    // A failed expect still uses up its token. That is why every check below meets the next token
    // of the text, up to the 7.
    EXPECT_FALSE(s.lexer.ExpectTokenString("{"));
    EXPECT_EQ(LastMessage(), "file test, line 1: expected '{' but found 'x'");
    vxToken token;
    EXPECT_FALSE(s.lexer.ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &token));
    EXPECT_EQ(LastMessage(), "file test, line 1: expected integer but found '1.5'");
    // All the asked subtype bits must be present: 0x10 is an integer but not a decimal one, and
    // the message names the whole request.
    EXPECT_FALSE(s.lexer.ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER | NUMBER_DECIMAL, &token));
    EXPECT_EQ(LastMessage(), "file test, line 1: expected decimal integer but found '0x10'");
    EXPECT_FALSE(s.lexer.ExpectTokenType(TOKEN_PUNCTUATION, P_COMMA, &token));
    EXPECT_EQ(LastMessage(), "file test, line 1: expected ',' but found ';'");
    EXPECT_FALSE(s.lexer.ExpectTokenType(TOKEN_NAME, 0, &token));
    EXPECT_EQ(LastMessage(), "file test, line 1: expected a name but found '7'");
    // The text is used up by now, so the message speaks of a missing token, not a wrong one.
    // ExpectTokenString words the same case differently and names the string it wanted.
    EXPECT_FALSE(s.lexer.ExpectTokenType(TOKEN_NAME, 0, &token));
    EXPECT_EQ(LastMessage(), "file test, line 1: couldn't read expected token");
    EXPECT_FALSE(s.lexer.ExpectTokenString("}"));
    EXPECT_EQ(LastMessage(), "file test, line 1: couldn't find expected '}'");
    EXPECT_FALSE(s.lexer.ExpectAnyToken(&token));
    EXPECT_EQ(LastMessage(), "file test, line 1: couldn't read expected token");

    const struct {
        int type;
        int subtype;
        const char* text;
        const char* message;
    } words[] = {
        {TOKEN_STRING, 0, "x", "expected a string but found 'x'"},
        {TOKEN_LITERAL, 0, "x", "expected a literal but found 'x'"},
        {TOKEN_PUNCTUATION, 0, "x", "expected a punctuation but found 'x'"},
        {9, 0, "x", "expected a unknown type but found 'x'"},
        {TOKEN_NUMBER, NUMBER_HEX | NUMBER_UNSIGNED | NUMBER_LONG, "5", "expected hex unsigned long but found '5'"},
        {TOKEN_NUMBER, NUMBER_DECIMAL | NUMBER_OCTAL | NUMBER_FLOAT, "5", "expected octal float but found '5'"},
        {TOKEN_PUNCTUATION, -1, ";", "BUG: wrong punctuation subtype"},
        {TOKEN_PUNCTUATION, 99, ";", "expected 'unknown punctuation' but found ';'"},
    };
    // Each row gets its own lexer, because the failed expect uses up the only token. The rows
    // cover the wording: with decimal and octal both asked for, only octal is named, and an
    // unknown type or punctuation number still gives a message.
    for (const auto& w : words) {
        Source one(w.text);
        EXPECT_FALSE(one.lexer.ExpectTokenType(w.type, w.subtype, &token)) << w.message;
        EXPECT_EQ(LastMessage(), std::string("file test, line 1: ") + w.message);
    }
    // Without the flag an error ends the operation.
    Source fatal("x", 0);
    // With flags 0 the error is raised as an exception by the test's common layer instead of
    // coming back as a warning and a false result.
    EXPECT_THROW(fatal.lexer.ExpectTokenString("{"), vxTestError);
}

TEST_F(LexerHelpersTest, CheckAndPeekGiveTheTokenBack) {
    Source s("y\n\"a\"\n  \"b\" 3 z");
    // A mismatch leaves the token unread, so the ReadToken below still gets y.
    EXPECT_FALSE(s.lexer.CheckTokenString("x"));
    vxToken token;
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "y");
    EXPECT_EQ(token.line, 1);
    // A joined string is given back whole, with the lines it crossed.
    EXPECT_TRUE(s.lexer.PeekTokenString("ab"));
    EXPECT_EQ(s.lexer.GetLineNum(), 1);
    EXPECT_TRUE(s.lexer.PeekTokenType(TOKEN_STRING, 0, &token));
    EXPECT_TRUE(s.lexer.CheckTokenString("ab"));
    // The next token is 3, so asking for a name fails without using it up and the number check
    // that follows succeeds.
    EXPECT_FALSE(s.lexer.CheckTokenType(TOKEN_NAME, 0, &token));
    EXPECT_TRUE(s.lexer.CheckTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_STREQ(token.c_str(), "3");
    // Marks the caller's token, to show that a failed peek does not write to it.
    token = "unchanged";
    EXPECT_FALSE(s.lexer.PeekTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_STREQ(token.c_str(), "unchanged");
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "z");
    EXPECT_EQ(token.line, 3);
    // A check or peek that does not match is an ordinary answer, not an error, so it gives no
    // message.
    EXPECT_TRUE(testCommon.warnings.empty());
}

// With parseFirstBrace the section's own opening brace is read first; without it the lexer counts
// as already inside one. For the first row the depth goes 1, 2, 1, 0, and the next token is d.
TEST_F(LexerHelpersTest, Skipping) {
    const struct {
        const char* text;
        bool parseFirstBrace;
        bool result;
        const char* next;
    } cases[] = {
        {"{ a { b } c } d", true, true, "d"},
        {"a { b } c } d", false, true, "d"},
        {"x y", true, true, "y"},
        {"{ a { b }", true, false, ""},
    };
    for (const auto& c : cases) {
        Source s(c.text);
        // In the "x y" row the first token is not a brace, so no section is opened: x is used up
        // and the answer is still true. Only running out of text before the closing brace gives
        // false.
        EXPECT_EQ(s.lexer.SkipBracedSection(c.parseFirstBrace), c.result) << c.text;
        vxToken token;
        // The result is not checked because the last row has nothing left to read; its token must
        // then be empty.
        s.lexer.ReadToken(&token);
        EXPECT_STREQ(token.c_str(), c.next) << c.text;
    }
    Source s("a b\nc d ; e");
    EXPECT_TRUE(s.lexer.SkipRestOfLine());
    vxToken token;
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "c");
    // The string searched for is used up as well, so the next token is e and not the semicolon.
    EXPECT_TRUE(s.lexer.SkipUntilString(";"));
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "e");
    // No second semicolon follows, so the search runs to the end of the text and fails, which
    // leaves nothing for SkipRestOfLine either.
    EXPECT_FALSE(s.lexer.SkipUntilString(";"));
    EXPECT_FALSE(s.lexer.SkipRestOfLine());
}

TEST_F(LexerHelpersTest, LineBoundReading) {
    Source s("a b\nc \"d e\"\nlast");
    vxToken token;
    ASSERT_TRUE(s.lexer.ReadTokenOnLine(&token));  // the first token of the text is on its line
    EXPECT_STREQ(token.c_str(), "a");
    ASSERT_TRUE(s.lexer.ReadTokenOnLine(&token));
    EXPECT_STREQ(token.c_str(), "b");
    EXPECT_FALSE(s.lexer.ReadTokenOnLine(&token));
    EXPECT_STREQ(token.c_str(), "");
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    vxStr text = "dropped";
    // Replaces what the string held and puts in the tokens up to the line end, which is why the
    // quotes around d e are gone.
    EXPECT_STREQ(s.lexer.ParseRestOfLine(text), "d e");
    EXPECT_EQ(s.lexer.GetLineNum(), 2);
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "last");

    // Tabs and the carriage return become blanks, and the whole text is trimmed; the line
    // feed is left for the next read.
    Source raw("x \tab\tc\r  \nnext");
    ASSERT_TRUE(raw.lexer.ReadToken(&token));
    text = "kept";
    // Unlike ParseRestOfLine this adds to what the string held and takes the raw characters. The
    // blank and the tab after x become the two blanks before ab, and the blanks at the end are
    // trimmed.
    EXPECT_STREQ(raw.lexer.ReadRestOfLine(text), "kept  ab c");
    EXPECT_EQ(raw.lexer.GetLineNum(), 1);
    ASSERT_TRUE(raw.lexer.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "next");
    EXPECT_EQ(token.line, 2);
}

TEST_F(LexerHelpersTest, Numbers) {
    Source s("- 5 3.9 x -0x10 1 2 0 true - .5 y");
    // The minus sign is a token of its own, so blanks may stand between it and the number.
    EXPECT_EQ(s.lexer.ParseInt(), -5);
    // A number with a fraction is cut towards zero, not rounded and not refused.
    EXPECT_EQ(s.lexer.ParseInt(), 3);
    // A token that is not a number gives 0 with a message and is used up, so the next call goes on
    // with -0x10.
    EXPECT_EQ(s.lexer.ParseInt(), 0);
    EXPECT_EQ(LastMessage(), "file test, line 1: expected integer value, found 'x'");
    EXPECT_EQ(s.lexer.ParseInt(), -16);
    // Any nonzero number is true, so the 1 and the 2 both count.
    EXPECT_TRUE(s.lexer.ParseBool());
    EXPECT_TRUE(s.lexer.ParseBool());
    EXPECT_FALSE(s.lexer.ParseBool());
    testCommon.Reset();
    // The word true is not accepted as a bool. The failed expect gives one message and ParseBool
    // adds its own, and both are checked in that order.
    EXPECT_FALSE(s.lexer.ParseBool());
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: expected a number but found 'true'",
                                                             "file test, line 1: couldn't read expected boolean"}));
    EXPECT_EQ(s.lexer.ParseFloat(), -0.5f);
    testCommon.Reset();
    bool failed = false;
    // The flag tells a failed read from a real zero, since both return 0.0f. The message is still
    // given when a flag is passed.
    EXPECT_EQ(s.lexer.ParseFloat(&failed), 0.0f);
    EXPECT_TRUE(failed);
    EXPECT_EQ(LastMessage(), "file test, line 1: expected float value, found 'y'");
    // At the end of the text the message differs from the one for a token of the wrong kind.
    EXPECT_EQ(s.lexer.ParseFloat(&failed), 0.0f);
    EXPECT_EQ(LastMessage(), "file test, line 1: couldn't read expected floating point number");
    EXPECT_EQ(s.lexer.ParseInt(), 0);
    EXPECT_EQ(LastMessage(), "file test, line 1: couldn't read expected integer");

    // Values beyond single precision become infinite rather than undefined.
    Source big("1e39 - 1e39");
    // 1e39 is above the largest float, about 3.4e38. The sign is applied to the infinity as to any
    // other value.
    EXPECT_EQ(big.lexer.ParseFloat(), HUGE_VALF);
    EXPECT_EQ(big.lexer.ParseFloat(), -HUGE_VALF);
}

TEST_F(LexerHelpersTest, Matrices) {
    float m[12];
    {
        Source s("( 1 2 3 )");
        EXPECT_TRUE(s.lexer.Parse1DMatrix(3, m));
        EXPECT_EQ(std::vector<float>(m, m + 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    }
    {
        Source s("( 1 x 3 )");
        // A bad element becomes 0 with a message and reading goes on, so a true result only says
        // that the parentheses matched, not that each element was a number.
        EXPECT_TRUE(s.lexer.Parse1DMatrix(3, m));
        EXPECT_EQ(std::vector<float>(m, m + 3), (std::vector<float>{1.0f, 0.0f, 3.0f}));
        EXPECT_EQ(LastMessage(), "file test, line 1: expected float value, found 'x'");
    }
    {
        testCommon.Reset();
        Source s("( 1 2 ) z");
        // With an element too few, the closing parenthesis is taken as the third number and stored
        // as 0. The closing one is then looked for at z, so one mistake gives two messages.
        EXPECT_FALSE(s.lexer.Parse1DMatrix(3, m));
        EXPECT_EQ(m[2], 0.0f);
        EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: expected float value, found ')'",
                                                                 "file test, line 1: expected ')' but found 'z'"}));
    }
    {
        Source s("( ( 1 2 ) ( 3 -4 ) )");
        EXPECT_TRUE(s.lexer.Parse2DMatrix(2, 2, m));
        // Values are stored flat, with the innermost parentheses running fastest: the first row
        // fills m[0] and m[1], the second m[2] and m[3].
        EXPECT_EQ(std::vector<float>(m, m + 4), (std::vector<float>{1.0f, 2.0f, 3.0f, -4.0f}));
    }
    {
        Source s("( ( ( 1 2 ) ( 3 4 ) ) ( ( 5 6 ) ( 7 8 ) ) )");
        EXPECT_TRUE(s.lexer.Parse3DMatrix(2, 2, 2, m));
        EXPECT_EQ(std::vector<float>(m, m + 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
    {
        Source s("1 2 )");
        // Without the opening parenthesis the call fails at once, before reading elements.
        EXPECT_FALSE(s.lexer.Parse1DMatrix(2, m));
        EXPECT_EQ(LastMessage(), "file test, line 1: expected '(' but found '1'");
    }
}

TEST_F(LexerHelpersTest, BracedSections) {
    vxStr out;
    {
        Source s("{ a \"b c\" { d } } after");
        // The section is put together from its tokens, not copied: each token after the opening
        // brace is followed by one blank, strings get their quotes back, and the original spacing
        // is lost.
        EXPECT_STREQ(s.lexer.ParseBracedSection(out), "{a \"b c\" { d } } ");
    }
    {
        Source s("{\n  a\n  b\n}");
        // Line breaks come out as a carriage return and a line feed, and the indents of the source
        // are dropped.
        EXPECT_STREQ(s.lexer.ParseBracedSection(out), "{\r\na \r\nb \r\n} ");
    }
    {
        Source s("{ a");
        // What was collected up to the end of the text is still returned, so only the message
        // tells that the section is incomplete.
        EXPECT_STREQ(s.lexer.ParseBracedSection(out), "{a ");
        EXPECT_EQ(LastMessage(), "file test, line 1: missing closing brace");
    }
    {
        Source s("x");
        // out still holds text from the block before; without an opening brace it has to come back
        // empty.
        EXPECT_STREQ(s.lexer.ParseBracedSection(out), "");
    }
    const std::string block = "{\n    a\n\n    {\n        b\n    }\n}\nnext";
    {
        Source s(block);
        // With a tab count of 0 or more the source's indents are replaced by tabs: one before the
        // inner opening brace and before b, none before either closing brace. The blank line is
        // kept.
        EXPECT_STREQ(s.lexer.ParseBracedSectionExact(out, 0), "{\na\n\n\t{\n\tb\n}\n}");
        EXPECT_EQ(s.lexer.GetLineNum(), 7);
        vxToken token;
        ASSERT_TRUE(s.lexer.ReadToken(&token));
        EXPECT_STREQ(token.c_str(), "next");
        EXPECT_EQ(token.line, 8);
    }
    {
        Source s(block);
        // A negative tab count copies the section unchanged, indents included. The 5 characters
        // cut off are the line feed and the word next.
        EXPECT_STREQ(s.lexer.ParseBracedSectionExact(out, -1), block.substr(0, block.size() - 5).c_str());
    }
}

TEST_F(LexerHelpersTest, LongTextsGrowWithoutCopyingAgainAndAgain) {
    // Two quoted strings that the lexer joins: about a million plain characters, then a single
    // escape. The join has to carry on from a token that is already long.
    std::string text = "\"";
    text.append(1 << 20, 'x');
    text += "\" \"\\t\"";
    Source s(text, 0);
    vxToken token;
    ASSERT_TRUE(s.lexer.ReadToken(&token));
    EXPECT_EQ(token.Length(), (1 << 20) + 1);
    // The escape from the second string lands right behind the last x, at index 1 << 20.
    EXPECT_EQ(token[1 << 20], '\t');
    // Storage grows by doubling, so it stays within twice the text.
    EXPECT_LE(token.Allocated(), 2 * ((1 << 20) + 2) + 64);
}

// Numbers, brackets and checked punctuation read without a token give exactly what the token
// path gives: the same value bits, answers, messages, read position, line and white space, on
// plain and unusual texts alike.
static uint32_t FloatBits(float f) {
    uint32_t bits;
    // Comparing bits is stricter than comparing floats: 0.0f equals -0.0f but the bits differ, and
    // a NaN is unequal to itself though its bits match. Copying the bytes avoids reading a float
    // through an integer pointer.
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Two lexers walk the same text in step, one through its own methods and the other through
// vxTokenReading, and are compared after every step. Kinds 0 and 1 read floats and integers, kind
// 2 expects brackets, and 3 and 4 check strings.
TEST_F(LexerHelpersTest, PlainNumbersBracketsAndPunctuationReadAsTokensWould) {
    // The texts mix plain numbers with ones that are easy to get wrong without a token: values
    // past 32 bits, hex, binary and suffixes, comments between numbers, names starting with
    // digits, and punctuation that begins like a longer one.
    const char* const texts[] = {
        "( 1 2.5 -3 ) ( 0 0.125 1. )",
        "4294967296 99999999999 4294967295 0.1 0.30000001 123456789.123456789",
        "007 0x1F 0b101 12ab .5 3.25e2 1.5f 2l 1.#INF",
        "1/*c*/2 // note\n\t3\r\n(4)5,6;7",
        "{ 8 } [9] 10}11{ 1.2.3 x",
        "12",
        "-",
        "a, b ,{ -> - -= :: : ...,. ,",
        ", /* c */ , // x\n, \"s\" , 'l' , .5 , \\ , _x , @ ,",
        "abc ab abcd x x1 _x MD5Version\n10 ab/c ab.c a\\b ab-c abc",
        "MD5Version 10 commandline \"x\" MD5Version10 md5version ab",
    };
    // Punctuation checked for, long and short, and words.
    const char* const checked[] = {",", "{", "-", "->", "::", "...", "x", "ab", "abc", "MD5Version", ""};
    for (const char* text : texts) {
        // Kinds 3 and 4 check punctuation, 4 where names may hold path characters.
        for (int kind = 0; kind < 5; kind++) {
            testCommon.Reset();
            const int flags =
                LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_NUMBER_NAMES | (kind == 4 ? LEXER_ALLOW_PATH_NAMES : 0);
            Source fast(text, flags);
            Source token(text, flags);
            // The end is asked of the token lexer alone, which is enough because the read
            // positions are asserted equal after each step. The limit of 40 keeps a step that
            // makes no progress from looping forever.
            for (int step = 0; step < 40 && !token.lexer.EndOfFile(); step++) {
                // Both lexers report to the same list, so its size is noted here to pick out the
                // messages of this step.
                const size_t warnings = testCommon.warnings.size();
                if (kind == 0) {
                    // Both flags start as true, so a path that clears its flag on success and one
                    // that leaves it alone would give different answers.
                    bool fastError = true;
                    bool tokenError = true;
                    const float a = fast.lexer.ParseFloat(&fastError);
                    const float b = vxTokenReading<vxLexer>::ParseFloat(token.lexer, &tokenError);
                    EXPECT_EQ(FloatBits(a), FloatBits(b)) << text << " step " << step;
                    EXPECT_EQ(fastError, tokenError) << text << " step " << step;
                } else if (kind == 1) {
                    EXPECT_EQ(fast.lexer.ParseInt(), vxTokenReading<vxLexer>::ParseInt(token.lexer))
                        << text << " step " << step;
                } else if (kind >= 3) {
                    // Every string at each place, a match taking its token; where none matched
                    // the token is read. The fast lexer's whole step first, for the messages.
                    std::string fastFound;
                    std::string tokenFound;
                    vxToken skipped;
                    for (const char* string : checked) {
                        // A match uses up its token, so the strings after it in the list are tried
                        // on the next one. The row of ones and zeros records where each match
                        // fell, not just how many there were.
                        fastFound += fast.lexer.CheckTokenString(string) ? "1" : "0";
                    }
                    // When nothing matched the position has not moved, and the token is read to
                    // get on to the next place.
                    if (fastFound.find('1') == std::string::npos) {
                        fast.lexer.ReadToken(&skipped);
                    }
                    for (const char* string : checked) {
                        tokenFound += vxTokenReading<vxLexer>::CheckTokenString(token.lexer, string) ? "1" : "0";
                    }
                    if (tokenFound.find('1') == std::string::npos) {
                        token.lexer.ReadToken(&skipped);
                    }
                    EXPECT_EQ(fastFound, tokenFound) << text << " step " << step;
                } else {
                    // Alternates the two brackets and reads one more token after each expect, so
                    // mismatches turn up as often as the text gives them, not only at its start.
                    const char* bracket = step % 2 ? ")" : "(";
                    vxToken skipped;
                    const bool expected = fast.lexer.ExpectTokenString(bracket);
                    fast.lexer.ReadToken(&skipped);
                    EXPECT_EQ(expected, vxTokenReading<vxLexer>::ExpectTokenString(token.lexer, bracket))
                        << text << " step " << step;
                    token.lexer.ReadToken(&skipped);
                }
                // The fast path's messages, then the token path's: the same ones (each step
                // runs the fast lexer first).
                const std::vector<std::string> added(testCommon.warnings.begin() + warnings, testCommon.warnings.end());
                // An odd count means one path gave a message the other did not, and the halves
                // could not be paired.
                ASSERT_TRUE(added.size() % 2 == 0) << text << " step " << step;
                const size_t half = added.size() / 2;
                for (size_t i = 0; i < half; i++) {
                    EXPECT_EQ(added[i], added[i + half]) << text << " step " << step;
                }
                // This one has to stop the test: once the positions part, the two lexers read
                // different tokens and every later comparison would only repeat the same failure.
                ASSERT_EQ(fast.lexer.GetFileOffset(), token.lexer.GetFileOffset()) << text << " step " << step;
                EXPECT_EQ(fast.lexer.GetLineNum(), token.lexer.GetLineNum()) << text << " step " << step;
                EXPECT_EQ(fast.lexer.NumLinesCrossed(), token.lexer.NumLinesCrossed()) << text << " step " << step;
                EXPECT_EQ(fast.lexer.GetLastWhiteSpaceStart(), token.lexer.GetLastWhiteSpaceStart()) << text;
                EXPECT_EQ(fast.lexer.GetLastWhiteSpaceEnd(), token.lexer.GetLastWhiteSpaceEnd()) << text;
            }
        }
    }
}

// A token read on the line in place gives the caller exactly what a whole token gave: every
// field (float bits, white space by offset), the answer, messages and positions, and after a
// failed read or at a line end the caller's token as the whole read leaves it.
namespace {

// The token's fields as text; pointers into the source by offset.
std::string TokenFields(vxToken& token, const std::string& text, const vxToken* stale) {
    // The two lexers read separate copies of the text, so the raw pointers always differ; offsets
    // from the start of each copy can be compared.
    const auto offset = [&](const char* p) { return p ? std::to_string(p - text.c_str()) : std::string("null"); };
    double value = token.floatValue;
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    // The raw fields are put into text before the value getters below are called, so anything
    // those getters store in the token cannot hide a difference. The next pointer is given as a
    // word because each side has its own stale token.
    std::string fields = std::string("'") + token.c_str() + "' " + std::to_string(token.type) + " " +
                         std::to_string(token.subtype) + " " + std::to_string(token.line) + " " +
                         std::to_string(token.linesCrossed) + " " + std::to_string(token.flags) + " " +
                         std::to_string(token.intValue) + " " + std::to_string(bits) + " " +
                         offset(token.whiteSpaceStart) + " " + offset(token.whiteSpaceEnd) + " " +
                         (token.next == stale ? "stale"
                          : token.next        ? "other"
                                              : "null");
    // The values computed from the text, after the raw fields.
    const double computed = token.GetFloatValue();
    memcpy(&bits, &computed, sizeof(bits));
    return fields + " = " + std::to_string(token.GetIntValue()) + " " + std::to_string(bits);
}

// A token holding something of everything, as a caller's token reused from an earlier read.
void MakeStale(vxToken& token, const std::string& text, vxToken* stale) {
    // Each field gets a value that a fresh token is unlikely to hold, so a field that one kind of
    // read sets and the other leaves alone shows up in TokenFields.
    token = "stale";
    token.type = TOKEN_NUMBER;
    token.subtype = NUMBER_DECIMAL | NUMBER_INTEGER | NUMBER_VALUES_VALID;
    token.line = 99;
    token.linesCrossed = 7;
    token.flags = 3;
    token.intValue = 77;
    token.floatValue = 1.5;
    token.whiteSpaceStart = text.c_str();
    token.whiteSpaceEnd = text.c_str() + 1;
    token.next = stale;
}

}  // namespace

TEST_F(LexerHelpersTest, TokensOnTheLineReadInPlaceAsWholeTokensWould) {
    const char* const texts[] = {
        "frame 12 footstep\nframe 3 leftfoot x\n",
        "a 1.5 2.25e1 0x1F 007 0b11 .5 12ab 3u 4.5f _n",
        "( 1 , 2 ) -> :: ... { } [ ] ; \\ $ # ->*",
        "a /* c */ b // x\n c \"s t\" 'l' d",
        "1.2.3 x 1.2.3.4:80 y 1.#INF z 1.#QNAN w 5.",
        "a @ b \x80 c",
        "a \"unterminated\nb \"x\" \"y\"\n\"z\" \\ \"w\"",
        "a /* unterminated",
        "models/a.ma -dest models/a.md5mesh .x \\y /z",
        "x\r\n\ty\n\n z\tw",
        "last",
        "",
    };
    // The same texts run under different rules for names, strings and numbers, since the flags
    // decide where a token ends. The last set turns messages off, so there only fields and
    // positions are compared.
    const int flagSets[] = {
        LEXER_NO_FATAL_ERRORS,
        LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_PATH_NAMES | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT,
        LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_NUMBER_NAMES | LEXER_ALLOW_IP_ADDRESSES | LEXER_ALLOW_FLOAT_EXCEPTIONS,
        LEXER_NO_FATAL_ERRORS | LEXER_ONLY_STRINGS | LEXER_ALLOW_MULTI_CHAR_LITERALS,
        LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_NO_STRING_ESCAPES,
    };
    for (const char* text : texts) {
        for (int flags : flagSets) {
            testCommon.Reset();
            Source fast(text, flags);
            Source whole(text, flags);
            vxToken fastStale;
            vxToken wholeStale;
            vxToken fastToken;
            vxToken wholeToken;
            // Each token points into its own lexer's text and at its own stale token, which is
            // what makes the two printouts comparable.
            MakeStale(fastToken, fast.text, &fastStale);
            MakeStale(wholeToken, whole.text, &wholeStale);
            const std::string where = std::string(text) + " flags " + std::to_string(flags);
            for (int step = 0; step < 40 && !whole.lexer.EndOfFile(); step++) {
                const size_t warnings = testCommon.warnings.size();
                // The tokens are reused from step to step, so a read also meets whatever the one
                // before it left behind.
                const bool fastRead = fast.lexer.ReadTokenOnLine(&fastToken);
                const bool wholeRead = vxTokenReading<vxLexer>::ReadTokenOnLineWhole(whole.lexer, &wholeToken);
                EXPECT_EQ(fastRead, wholeRead) << where << " step " << step;
                // Compared after failed reads too: the caller's token must end up the same whether
                // or not a token was found on the line.
                EXPECT_EQ(TokenFields(fastToken, fast.text, &fastStale),
                          TokenFields(wholeToken, whole.text, &wholeStale))
                    << where << " step " << step;
                const std::vector<std::string> added(testCommon.warnings.begin() + warnings, testCommon.warnings.end());
                ASSERT_TRUE(added.size() % 2 == 0) << where << " step " << step;
                for (size_t i = 0; i < added.size() / 2; i++) {
                    EXPECT_EQ(added[i], added[i + added.size() / 2]) << where << " step " << step;
                }
                ASSERT_EQ(fast.lexer.GetFileOffset(), whole.lexer.GetFileOffset()) << where << " step " << step;
                EXPECT_EQ(fast.lexer.GetLineNum(), whole.lexer.GetLineNum()) << where;
                EXPECT_EQ(fast.lexer.NumLinesCrossed(), whole.lexer.NumLinesCrossed()) << where;
                EXPECT_EQ(fast.lexer.GetLastWhiteSpaceStart(), whole.lexer.GetLastWhiteSpaceStart()) << where;
                EXPECT_EQ(fast.lexer.GetLastWhiteSpaceEnd(), whole.lexer.GetLastWhiteSpaceEnd()) << where;
                if (!fastRead) {
                    // Over the line end (or the token that failed) to go on.
                    vxToken skipped;
                    // ReadTokenOnLine does not go past a line end, so without this plain read the
                    // loop would stay at the same place until its step limit.
                    fast.lexer.ReadToken(&skipped);
                    whole.lexer.ReadToken(&skipped);
                    // Only some of the failures refill the tokens. After the others the next read
                    // starts from what the failed one left, so both cases are covered.
                    if (step % 3 == 0) {
                        MakeStale(fastToken, fast.text, &fastStale);
                        MakeStale(wholeToken, whole.text, &wholeStale);
                    }
                }
            }
        }
    }
}

// Words, integers and quoted lines read in place answer what the token the text holds would,
// leaving the same positions; where they refuse, nothing has moved and no message was given.
namespace {

// Puts the whole visible read state in one string, so that one comparison shows that nothing moved
// or that two lexers stand at the same place.
std::string Positions(const vxLexer& lexer) {
    return std::to_string(lexer.GetFileOffset()) + " " + std::to_string(lexer.GetLineNum()) + " " +
           std::to_string(lexer.NumLinesCrossed()) + " " + std::to_string(lexer.GetLastWhiteSpaceStart()) + " " +
           std::to_string(lexer.GetLastWhiteSpaceEnd());
}

// The last name is the number of kinds. It sizes the counters and wraps the rotation in the test
// below, so a new kind has to go before it.
enum InPlaceRead { CHECK_NAME, NAME_ON_LINE, INTEGER_ON_LINE, QUOTED_TEXT, IN_PLACE_READS };

// One in-place read of the kind on fast and the token read it stands for on whole; false when
// the in-place read refused.
bool ReadBothWays(InPlaceRead kind, vxLexer& fast, vxLexer& whole, const std::string& where) {
    const std::string before = Positions(fast);
    vxToken token;
    const bool onLine = kind == NAME_ON_LINE || kind == INTEGER_ON_LINE;
    // The whole token is read first because its text is needed to build the names asked of the
    // other lexer. Its messages therefore come before those of the catching up below.
    const bool wholeRead =
        onLine ? vxTokenReading<vxLexer>::ReadTokenOnLineWhole(whole, &token) : whole.ReadToken(&token);
    const std::string text = token.c_str();
    const char* start = nullptr;
    int length = 0;
    unsigned int value = 0;
    bool read = false;
    std::string got;
    switch (kind) {
        case CHECK_NAME:
            // Neither a longer nor a shorter name may match. For the token frame, framex and fram
            // must both be refused without moving; the size test keeps the shorter one from being
            // empty.
            EXPECT_FALSE(fast.CheckNameInPlace((text + "x").c_str())) << where;
            EXPECT_FALSE(text.size() > 1 && fast.CheckNameInPlace(text.substr(0, text.size() - 1).c_str())) << where;
            EXPECT_EQ(Positions(fast), before) << where;
            read = fast.CheckNameInPlace(text.c_str());
            got = text;
            break;
        case NAME_ON_LINE:
        case QUOTED_TEXT:
            read = kind == NAME_ON_LINE ? fast.ReadNameOnLineInPlace(start, length)
                                        : fast.ReadStringInPlace(start, length);
            // The text is taken as pointer and length into the source, with no terminator to rely
            // on.
            got = read ? std::string(start, static_cast<size_t>(length)) : "";
            break;
        default:
            // Stands for INTEGER_ON_LINE, the one kind without a case of its own.
            read = fast.ReadIntegerOnLineInPlace(value);
            got = std::to_string(value);
            break;
    }
    if (!read) {
        // A refusal must leave the lexer as it was, because the caller is expected to fall back on
        // the token read from the same place.
        EXPECT_EQ(Positions(fast), before) << where;
        vxToken caughtUp;
        if (onLine) {
            // Does that fall-back with the same kind of read that the whole lexer used, which
            // brings both to the same position and makes each give the same messages.
            vxTokenReading<vxLexer>::ReadTokenOnLineWhole(fast, &caughtUp);
        } else {
            fast.ReadToken(&caughtUp);
        }
        EXPECT_EQ(Positions(fast), Positions(whole)) << where;
        return false;
    }
    const int type = kind == INTEGER_ON_LINE ? TOKEN_NUMBER : kind == QUOTED_TEXT ? TOKEN_STRING : TOKEN_NAME;
    // A read that succeeded in place must stand for a token that exists and has the right type. A
    // text the token path fails on may not be accepted here.
    EXPECT_TRUE(wholeRead) << where;
    EXPECT_EQ(token.type, type) << where;
    if (kind == INTEGER_ON_LINE) {
        EXPECT_EQ(token.subtype & NUMBER_FLOAT, 0) << where;
        // This also covers numbers beyond 32 bits, such as 4294967298: the read in place has to
        // refuse them or give the very value the token gives.
        EXPECT_EQ(token.GetIntValue(), value) << where;
    } else {
        // For quoted text this compares the contents without the quotes, so a string with escapes
        // or a joined part may only be accepted if its raw characters equal the finished token.
        EXPECT_EQ(text, got) << where;
    }
    EXPECT_EQ(Positions(fast), Positions(whole)) << where;
    return true;
}

}  // namespace

// Runs each text under each set of flags with the kinds of read taken in turn, and checks that
// after every step both lexers are at the same place, whether the read was done or refused.
TEST_F(LexerHelpersTest, WordsIntegersAndQuotedLinesReadInPlaceAsTokensWould) {
    const char* const texts[] = {
        "frame 12 footstep\nframe 3 leftfoot x\n",
        "frame\n12 x\n 3\n\n4 y\n\"s\"\nz\n5",
        "anim walk1 anims/a.md5anim { frame 1 footstep }",
        "4294967298 99999999999999999999999999999999999999999999999999999999999999999999 0 00 5,6 7) 8; 9}",
        "12ab 3u 0x1F 1.5 2.0 1e0 1.#INF 1.2.3 -4 a1 _b",
        "a /* c */ b // x\n c \"s t\" 'l' d",
        "\"plain\" \"joined\" \"next\" x \"a\" // c\n \"b\" \"c\" \\ \"d\" \"e\"\n",
        "\"a\\\"b\" \"c\\\\\" \"new\nline\" \"unterminated",
        "a @ b \x80 c",
        "models/a.ma -dest models/a.md5mesh .x \\y /z",
        "x\r\n\ty\n\n z\tw",
        "",
    };
    const int flagSets[] = {
        LEXER_NO_FATAL_ERRORS,
        LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_PATH_NAMES | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT |
            LEXER_ALLOW_MULTI_CHAR_LITERALS | LEXER_NO_STRING_ESCAPES,
        LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES,
        LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_NUMBER_NAMES | LEXER_ALLOW_FLOAT_EXCEPTIONS,
        LEXER_NO_FATAL_ERRORS | LEXER_ONLY_STRINGS,
    };
    int taken[IN_PLACE_READS] = {};
    for (const char* text : texts) {
        for (int flags : flagSets) {
            // Starting the rotation at each kind in turn gives every step number each kind once.
            // With first at 2 the order is integer, quoted text, name check, name on the line.
            for (int first = 0; first < IN_PLACE_READS; first++) {
                testCommon.Reset();
                Source fast(text, flags);
                Source whole(text, flags);
                for (int step = 0; step < 40 && !whole.lexer.EndOfFile(); step++) {
                    const InPlaceRead kind = static_cast<InPlaceRead>((first + step) % IN_PLACE_READS);
                    const std::string where = std::string(text) + " flags " + std::to_string(flags) + " step " +
                                              std::to_string(step) + " read " + std::to_string(kind);
                    const size_t warnings = testCommon.warnings.size();
                    if (ReadBothWays(kind, fast.lexer, whole.lexer, where)) {
                        taken[kind]++;
                        // A read that was done in place may not have given a message, from either
                        // lexer.
                        EXPECT_EQ(testCommon.warnings.size(), warnings) << where;
                    } else {
                        // The token path's messages, given once by each lexer.
                        const std::vector<std::string> added(testCommon.warnings.begin() + warnings,
                                                             testCommon.warnings.end());
                        ASSERT_TRUE(added.size() % 2 == 0) << where;
                        for (size_t i = 0; i < added.size() / 2; i++) {
                            EXPECT_EQ(added[i], added[i + added.size() / 2]) << where;
                        }
                    }
                    ASSERT_EQ(fast.lexer.GetFileOffset(), whole.lexer.GetFileOffset()) << where;
                }
            }
        }
    }
    for (int kind = 0; kind < IN_PLACE_READS; kind++) {
        // The checks above would all pass if the reads in place refused everything, so each kind
        // has to succeed more than 10 times over the whole run.
        EXPECT_GT(taken[kind], 10) << "read " << kind << " never reads in place";
    }
}
