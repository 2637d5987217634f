// The expression evaluator and the directives around it: priorities, parentheses, integer
// and double values side by side, the error texts, defined results where 32-bit arithmetic
// would trap, the conditional blocks with their non-C "#elif" and "#else", and "#eval",
// "#evalfloat", "$evalint" and "$evalfloat".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/Parser.h"
#include "tests/core/text/TokenStreamSupport.h"
#include "tests/support/TestCommon.h"

namespace {

using vxTokenStream::ErrorOf;

// This file's streams show strings without quotes.
std::string StreamOf(const std::string& source, int flags = 0) {
    // Only ErrorOf is imported by name above, so a plain StreamOf in this file means this wrapper.
    // A string and a name with the same text look alike in its result, so a test that must tell
    // them apart has to read the token type.
    return vxTokenStream::StreamOf(source, flags, vxTokenStream::BARE_STRINGS);
}

// One run of the evaluator: its return value, both results, and the last message it reported,
// which is empty when there was none.
struct Evaluation {
    bool ok;
    int intValue;
    double floatValue;
    std::string error;
};

// Evaluates the tokens of the text as they stand (no define expansion), with a define X.
Evaluation Evaluate(const std::string& expression, bool integer) {
    // The error is taken from the shared warnings list below, so a message left by an earlier run
    // would be credited to this one. The caller's own collected warnings are lost here too.
    testCommon.Reset();
    vxParser parser("#define X", 9, "test", LEXER_NO_FATAL_ERRORS);
    vxToken unused;
    // The define exists only once the directive has been read, so one read is needed before
    // "defined X" can be true. The source holds nothing else, and the result is ignored.
    parser.ReadToken(&unused);
    // A plain lexer splits the expression, so names reach the evaluator unexpanded: X arrives as
    // the name X, not as its empty body.
    vxLexer lexer(expression.c_str(), static_cast<int>(expression.size()), "expression");
    vxParser::TokenList tokens;
    vxToken token;
    while (lexer.ReadToken(&token)) {
        // The loop reads into the same token each time, so every list entry needs its own heap
        // copy.
        tokens.Append(new vxToken(token));
    }
    Evaluation result;
    // Neither -99 is an expected result in these tests, so a 0 after a failure shows that
    // EvaluateTokens wrote it and did not just leave its outputs alone.
    result.intValue = -99;
    result.floatValue = -99.0;
    result.ok = parser.EvaluateTokens(tokens.first, &result.intValue, &result.floatValue, integer);
    result.error = testCommon.warnings.empty() ? "" : testCommon.warnings.back();
    return result;
}

// The recorded messages live in the global testCommon, so they are cleared on both sides of each
// test to keep one test's warnings out of the next.
class ParserEvalTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { testCommon.Reset(); }
};

}  // namespace

// Both results are computed in one pass: "7 / 2" gives 3 and 3.5 from the same tokens. The doubles
// are compared exactly, which works because the expected halves and quarters have exact binary
// forms; a row with 0.1 would not be so simple.
TEST_F(ParserEvalTest, IntegerAndFloatValuesSideBySide) {
    const struct {
        const char* expression;
        int intValue;
        double floatValue;
    } cases[] = {
        {"2 + 3 * 4 == 14", 1, 1.0},
        {"(2 + 3) * 4", 20, 20.0},
        {"10 - 2 - 3", 5, 5.0},
        {"8 / 2 / 2", 2, 2.0},
        {"7 / 2", 3, 3.5},
        {"-7 / 2", -3, -3.5},
        {"2 * (3 + (4 - 1)) * 5", 60, 60.0},
        {"1 < 2 == 1", 1, 1.0},
        {"2 > 1 && 0 || 1", 1, 1.0},
        // In integer mode ":" chooses only the integer value.
        {"1 ? 2 : 3", 2, 2.0},
        {"0 ? 2 : 3", 3, 2.0},
        {"1 ? 2", 2, 2.0},  // a "?" without ":" leaves the value after it
        {"-3 + 5", 2, 2.0},
        {"! 0", 1, 1.0},
        {"! 2.5", 0, 0.0},
        {"1 + ! 0", 2, 2.0},
        {"defined X + defined ( X ) + defined Y", 2, 2.0},
        {"0x10 + 010 + 0b11", 27, 27.0},
        // Number values enter at single precision; the integer keeps every digit.
        {"16777217", 16777217, 16777216.0},
        {"0.5 + 0.25", 0, 0.75},
    };
    for (const auto& c : cases) {
        const Evaluation e = Evaluate(c.expression, true);
        EXPECT_TRUE(e.ok) << c.expression << ": " << e.error;
        EXPECT_EQ(e.intValue, c.intValue) << c.expression;
        EXPECT_EQ(e.floatValue, c.floatValue) << c.expression;
    }
    // The mode decides what the conditional operator tests: 0.5 is 0 as an integer.
    EXPECT_EQ(Evaluate("0.5 ? 2 : 3", true).intValue, 3);
    // In floating point mode 0.5 is not zero, so the same expression picks 2.
    EXPECT_EQ(Evaluate("0.5 ? 2 : 3", false).floatValue, 2.0);
    // Integer-only operators change only the integer value.
    const Evaluation bits = Evaluate("6 & 3 | 8 ^ 1", true);
    // 6 & 3 is 2, 8 ^ 1 is 9, and 2 | 9 is 11. Taking "|" before "^" also gives 11, so this value
    // shows that "&" binds first but not how the other two rank.
    EXPECT_EQ(bits.intValue, 11);
    // The double of the leftmost operand passes through all three operators untouched.
    EXPECT_EQ(bits.floatValue, 6.0);
    EXPECT_EQ(Evaluate("~ 0", true).intValue, -1);
    EXPECT_EQ(Evaluate("7 % 3", true).intValue, 1);
    // The remainder takes the sign of the dividend, as in C++: -7 is -2 * 3 - 1.
    EXPECT_EQ(Evaluate("-7 % 3", true).intValue, -1);
}

TEST_F(ParserEvalTest, ArithmeticThatWouldTrapHasDefinedResults) {
    // The lowest int is spelled -2147483647 - 1 because 2147483648 does not fit an int literal.
    // Sums and products wrap around at 32 bits. A left shift by a negative count or by 32 and more
    // gives 0, while a right shift that far leaves only the sign: -1 for -1, 0 for 5.
    const struct {
        const char* expression;
        int intValue;
    } cases[] = {
        {"2147483647 + 1", -2147483647 - 1},
        {"(-2147483647 - 1) / -1", -2147483647 - 1},
        {"(-2147483647 - 1) % -1", 0},
        {"65536 * 65536", 0},
        {"- 2147483648", -2147483647 - 1},
        {"1 << 31", -2147483647 - 1},
        {"1 << 32", 0},
        {"1 << 40", 0},
        {"1 << -1", 0},
        {"-16 >> 2", -4},
        {"-1 >> 32", -1},
        {"5 >> 33", 0},
        {"-5 << 1", -10},
    };
    for (const auto& c : cases) {
        const Evaluation e = Evaluate(c.expression, true);
        EXPECT_TRUE(e.ok) << c.expression << ": " << e.error;
        EXPECT_EQ(e.intValue, c.intValue) << c.expression;
    }
    // Values beyond single precision become infinite without a trap.
    const Evaluation huge = Evaluate("1e39 * 1e39", false);
    EXPECT_TRUE(huge.ok);
    // 1e39 is above the largest float, about 3.4e38, so each operand is already infinite on entry.
    // Kept as doubles, the product would be a finite 1e78.
    EXPECT_TRUE(std::isinf(huge.floatValue));
    // A negative result comes out as a "-" token followed by its magnitude. For the lowest int
    // that magnitude is 2147483648, one more than an int can hold.
    EXPECT_EQ(StreamOf("$evalfloat(1e39) $evalint(-2147483647 - 1)"), "inf - 2147483648");
}

TEST_F(ParserEvalTest, ErrorTexts) {
    // Starting from one value, the loop adds MAX_EVAL_VALUES more, which is one over the limit.
    std::string values = "1";
    std::string operators = "1";
    for (int i = 0; i < vxParser::MAX_EVAL_VALUES; i++) {
        values += " + 1";
    }
    // The "<=" makes MAX_EVAL_OPERATORS + 1 "!" operators in front of a single value, again one
    // too many.
    for (int i = 0; i <= vxParser::MAX_EVAL_OPERATORS; i++) {
        operators = "! " + operators;
    }
    // The texts are compared byte for byte, so their spelling and the newline that ends some of
    // them are part of what is checked. The integer field matters for "%", "~" and "<<", which are
    // refused only in floating point mode.
    const struct {
        std::string expression;
        bool integer;
        const char* error;
    } cases[] = {
        {"1 2", true, "syntax error in #if/#elif"},
        {"1 defined X", true, "syntax error in #if/#elif"},
        {"name", true, "undefined name 'name' in #if/#elif"},
        {"defined", true, "defined() without name in #if/#elif"},
        {"defined (", true, "defined() without name in #if/#elif"},
        {"defined ( X", true, "defined missing ) in #if/#elif"},
        {"- (1)", true, "misplaced minus sign in #if/#elif"},
        {"- - 1", true, "misplaced minus sign in #if/#elif"},
        {"1)", true, "too many ) in #if/#elsif"},
        {"(1", true, "too many ( in #if/#elif"},
        {"1 % 2", false, "illigal operator '%' on floating point operands\n"},
        {"~ 1", false, "illigal operator '~' on floating point operands\n"},
        {"1 << 2", false, "illigal operator '<<' on floating point operands\n"},
        {"1 ++ 2", true, "++ or -- used in #if/#elif"},
        {"* 1", true, "operator '*' after operator in #if/#elif"},
        {"1 !", true, "! or ~ after value in #if/#elif"},
        {"1 = 2", true, "invalid operator '=' in #if/#elif"},
        {"\"s\"", true, "unknown 's' in #if/#elif"},
        {values, true, "out of value space\n"},
        {operators, true, "out of operator space\n"},
        {"1 +", true, "trailing operator in #if/#elif"},
        {"", true, "trailing operator in #if/#elif"},
        {"1 / 0", true, "divide by zero in #if/#elif\n"},
        {"1 % 0", true, "divide by zero in #if/#elif\n"},
        // The divisor's integer value 0 counts in float mode too.
        {"1 / 0.5", false, "divide by zero in #if/#elif\n"},
        {"1 ? 2 ? 3 : 4 : 5", true, "? after ? in #if/#elif"},
        {"1 : 2", true, ": without ? in #if/#elif"},
    };
    for (const auto& c : cases) {
        const Evaluation e = Evaluate(c.expression, c.integer);
        EXPECT_FALSE(e.ok) << c.expression;
        EXPECT_EQ(e.error, std::string("file test, line 1: ") + c.error) << c.expression;
        // A failed evaluation hands back zeros, not a partial result: "1 2" gives 0 although 1 was
        // already read.
        EXPECT_EQ(e.intValue, 0) << c.expression;
        EXPECT_EQ(e.floatValue, 0.0) << c.expression;
    }
}

TEST_F(ParserEvalTest, ConditionalBlocks) {
    // Each "#elif" sets the skipping state from its own condition alone. In the second row "a" has
    // come out, "#elif 0" then skips "b", and "#else" reverses that last state, so "c" comes out
    // as well.
    const struct {
        const char* text;
        const char* stream;
    } cases[] = {
        {"#if 1\na\n#elif 1\nb\n#endif", "a b"},  // "#elif" does not know the branch before it
        {"#if 1\na\n#elif 0\nb\n#else\nc\n#endif", "a c"},
        {"#if 0\na\n#else\nb\n#endif", "b"},
        {"#if 0\na\n#elif 2 > 1\nb\n#else\nc\n#endif", "b"},
        {"#if 0\n#if 1\nx\n#else\ny\n#endif\n#endif\nz", "z"},
        {"#if 0\n#bogus whatever\n#endif\nok", "ok"},
        {"#ifdef X\na\n#endif\n#ifndef X\nb\n#endif", "b"},
        {"#define X\n#ifdef X\na\n#endif\n#ifndef X\nb\n#endif", "a"},
        {"#define X\n#if defined X && defined(X) && !defined Y\nyes\n#endif", "yes"},
        {"#define TWO 2\n#if TWO * TWO == 4\nyes\n#endif", "yes"},
        {"#if 1 + \\\n 1 == 2\nyes\n#endif", "yes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreamOf(c.text), c.stream) << c.text;
    }
    const struct {
        const char* text;
        const char* error;
    } errors[] = {
        {"#if\nx", "file test, line 2: no value after #if/#elif"},
        {"#if 0\n#if UNDEFINED\n#endif\n#endif", "file test, line 2: can't Evaluate 'UNDEFINED', not defined"},
        {"#if \"s\"", "file test, line 1: can't Evaluate 's'"},
        {"#bogus", "file test, line 1: unknown precompiler directive 'bogus'"},
        {"#if 0\n# 1\n#endif", "file test, line 2: unknown precompiler directive '1'"},
        {"#", "file test, line 1: found '#' without name"},
        {"#else", "file test, line 1: misplaced #else"},
        {"#endif", "file test, line 1: misplaced #endif"},
        {"#elif 1", "file test, line 1: misplaced #elif"},
        {"#if 1\n#else\n#else", "file test, line 3: #else after #else"},
        {"#if 1\n#else\n#elif 1", "file test, line 3: misplaced #elif"},
        {"#ifdef", "file test, line 1: #ifdef without name"},
        {"#ifndef\nx", "file test, line 2: #ifdef without name"},
        {"#ifdef 1", "file test, line 1: expected name after #ifdef, found '1'"},
        {"#line 5", "file test, line 1: #line directive not supported"},
        {"#error", "file test, line 1: #error without string"},
        {"#error x", "file test, line 1: #error without string"},
        {"#error \"bad thing\"", "file test, line 1: #error: bad thing"},
        // A define's own name is expanded again by the collector; the bound ends it.
        {"#define A A\n#if A\n#endif", "file test, line 2: define 'A' expands itself or nests deeper than 256 levels"},
    };
    for (const auto& c : errors) {
        EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
    }
    // Errors that return let the parse go on; warnings never stop it.
    testCommon.Reset();
    // Non-fatal errors and warnings land in the same list in source order, so a single comparison
    // covers all three messages.
    EXPECT_EQ(StreamOf("#error \"e\"\na\n#pragma once\nb\n#warning \"w\"\nc", LEXER_NO_FATAL_ERRORS), "a b c");
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: #error: e",
                                                             "file test, line 3: #pragma directive not supported",
                                                             "file test, line 5: #warning: w"}));
    testCommon.Reset();
    vxParser parser("#warning x\ny", 12, "test");
    vxToken token;
    // A false return does not have to mean the end of the text: here "y" is still unread. No flag
    // is passed, so this also shows that a malformed "#warning" does not throw.
    EXPECT_FALSE(parser.ReadToken(&token));
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: #warning without string"}));
}

// Floating point results are written with two decimals. 16777217 is the first whole number a float
// cannot hold, so it tells the two forms apart: "#evalfloat" loses the 1, "$evalfloat" keeps it.
TEST_F(ParserEvalTest, EvaluatingDirectives) {
    const struct {
        const char* text;
        const char* stream;
    } cases[] = {
        {"#eval 3 - 5", "- 2"},
        {"#eval 2 + 3 * 4\nx", "14 x"},
        {"#evalfloat 7 / 2", "3.50"},
        {"#evalfloat 16777216 + 1", "16777216.00"},  // rounded to single precision first
        {"#evalfloat 0 - 1.25", "- 1.25"},
        {"$evalint(1 + (2 * 3)) x", "7 x"},
        {"$evalint(3 - 5)", "- 2"},
        {"$evalfloat(16777216 + 1)", "16777217.00"},
        {"$evalfloat(7 / 2)", "3.50"},
        {"#define N 4\n$evalint(N * N)", "16"},
        {"$evalint(1 +\n2)", "3"},  // lines do not matter inside the parentheses
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreamOf(c.text), c.stream) << c.text;
    }

    const std::string text = "\n#eval 5\n$evalint(6) $evalfloat(2.5)";
    vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
    vxToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.type, TOKEN_NUMBER);
    EXPECT_EQ(token.subtype, NUMBER_INTEGER | NUMBER_DECIMAL | NUMBER_LONG);
    EXPECT_EQ(token.line, 3);  // the line the lexer had reached
    EXPECT_EQ(token.whiteSpaceStart, nullptr);
    // This token lacks NUMBER_VALUES_VALID, so its value is asked for through GetIntValue. The "$"
    // forms below set the flag, and their value fields can be read directly.
    EXPECT_EQ(token.GetIntValue(), 5u);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.subtype, NUMBER_INTEGER | NUMBER_DECIMAL | NUMBER_LONG | NUMBER_VALUES_VALID);
    EXPECT_EQ(token.intValue, 6u);
    EXPECT_EQ(token.floatValue, 6.0);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "2.50");
    EXPECT_EQ(token.subtype, NUMBER_FLOAT | NUMBER_DECIMAL | NUMBER_LONG | NUMBER_VALUES_VALID);
    // The integer value is the result cut towards zero, 2.5 to 2.
    EXPECT_EQ(token.intValue, 2u);
    EXPECT_EQ(token.floatValue, 2.5);

    // "#eval" reports through the same messages as the conditions, which is why they name
    // "#if/#elif".
    EXPECT_EQ(ErrorOf("#eval"), "file test, line 1: no value after #if/#elif");
    EXPECT_EQ(ErrorOf("#eval 1 / 0"), "file test, line 1: divide by zero in #if/#elif\n");
    EXPECT_EQ(ErrorOf("$evalint"), "file test, line 1: no leading ( after $evalint/$evalfloat");
    EXPECT_EQ(ErrorOf("$evalint("), "file test, line 1: nothing to Evaluate");
    EXPECT_EQ(ErrorOf("$evalint(\"s\")"), "file test, line 1: can't Evaluate 's'");
    EXPECT_EQ(ErrorOf("$"), "file test, line 1: found '$' without name");
    // An undefined name is only a warning there, and the "$" comes through as a token; what
    // was read up to the name is gone.
    testCommon.Reset();
    // "evalint", "(" and "x" have been consumed when the warning comes, so after the "$" the
    // stream goes on at ")".
    EXPECT_EQ(StreamOf("$evalint(x) y"), "$ ) y");
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: can't Evaluate 'x', not defined"}));
    // A failed "#eval" pushes nothing.
    testCommon.Reset();
    vxParser failed("#eval 1 +\nz", 11, "test", LEXER_NO_FATAL_ERRORS);
    EXPECT_FALSE(failed.ReadToken(&token));
    // The next token is "z" from the following line, not a number left over from the unfinished "1
    // +".
    ASSERT_TRUE(failed.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "z");
}
