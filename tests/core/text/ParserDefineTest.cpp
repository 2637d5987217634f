// Defines of the preprocessing parser: parameters, expansion inside arguments, "#" and "##",
// redefinition and removal, the error and warning texts, global and built-in defines, and
// the bounds that stop defines which expand themselves or grow without end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Parser.h"
#include "tests/core/text/TokenStreamSupport.h"
#include "tests/support/TestCommon.h"

namespace {

using vxTokenStream::ErrorOf;
using vxTokenStream::Stream;
using vxTokenStream::StreamOf;

class ParserDefineTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override {
        vxParser::RemoveAllGlobalDefines();
        testCommon.Reset();
    }
};

}  // namespace

TEST_F(ParserDefineTest, Expansion) {
    const struct {
        const char* text;
        const char* stream;
    } cases[] = {
        // A "(" right after the name opens the parameters; after a blank it is body.
        {"#define F(x) [x]\nF(1)", "[ 1 ]"},
        {"#define G (x) x\nG", "( x ) x"},
        // An empty parameter list makes a define without parameters: "()" stays.
        {"#define E()\na E() b", "a ( ) b"},
        {"#define EMPTY\na EMPTY b", "a b"},
        // Defines inside arguments and inside expansions are expanded in turn.
        {"#define ONE 1\n#define F(x) <x>\nF(ONE) F(F(2))", "< 1 > < < 2 > >"},
        {"#define ADD(a, b) a + b\nADD((1, 2), 3)", "( 1 , 2 ) + 3"},
        {"#define S(a) #a\nS(x + y), S( \"q\" )", "\"x+y\" , \"q\""},
        {"#define J(a, b) a ## b\nJ(foo, 12) J(\"a\", \"b\") J(1, 2) J(x, y ## z)", "foo12 \"ab\" 12 xyz"},
        {"#define K(a, b, c) a ## b ## c\nK(p, q, r)", "pqr"},
        // A quoted comma or parenthesis is an argument, not a separator.
        {"#define P(a, b) [a|b]\nP(\",\", \")\")", "[ \",\" | \")\" ]"},
        // A define's own name in its body is not expanded again.
        {"#define A A x\nA", "A x"},
        {"#define X 1\n#undef X\nX", "X"},
        // Merged numbers compute their values from the merged text.
        {"#define D(a) a ## a\n#if D(1) == 11\nyes\n#endif", "yes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreamOf(c.text), c.stream) << c.text;
    }
}

// Names are looked up only when a define begins with the same byte (modulo 64): names beside
// defines that share or miss their first byte, defines made at each point of a text, removed,
// kept across a reload, or given to a loaded parser, against what each name stands for.
TEST_F(ParserDefineTest, EveryDefinedNameExpandsWhateverItsFirstByte) {
    const struct {
        const char* text;
        const char* stream;
    } cases[] = {
        {"mx my Mx\n#define mx 1\nmx my Mx", "mx my Mx 1 my Mx"},
        {"#define _a 1\n#define Z 2\n_a _b Z z", "1 _b 2 z"},
        {"#define a 1\n#undef a\na\n#define a 2\na", "a 2"},
        {"#define F(x) x x\n#define G F\nG(g) F(f)", "g g f f"},
        {"#ifdef q\n#define q 1\n#endif\nq\n#ifndef q\n#define q 2\n#endif\nq", "q 2"},
        {"#define p(x) #x\np(q) pp", "\"q\" pp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreamOf(c.text), c.stream) << c.text;
    }
    ASSERT_TRUE(vxParser::AddGlobalDefine("Glob 7"));
    vxParser parser("Glob glob", 9, "first");
    EXPECT_EQ(Stream(parser), "7 glob");
    vxParser::RemoveAllGlobalDefines();
    // A reload without the kept table starts with none of the old defines.
    parser.FreeSource();
    ASSERT_TRUE(parser.loadMemory("Glob", 4, "second"));
    EXPECT_EQ(Stream(parser), "Glob");
    parser.FreeSource();
    ASSERT_TRUE(parser.loadMemory("local Local", 11, "third"));
    EXPECT_TRUE(parser.AddDefine("local 9"));
    EXPECT_EQ(Stream(parser), "9 Local");
}

TEST_F(ParserDefineTest, WarningsAndTheirResults) {
    const struct {
        const char* text;
        const char* stream;
        const char* warning;
    } cases[] = {
        {"#define A A\nA", "A", "file test, line 1: recursive define (removed recursion)"},
        {"#define X 1\n#define X 2\nX", "2", "file test, line 2: redefinition of 'X'"},
        {"#define J(a, b) a ## b\nJ(, b)", "## b", "file test, line 2: too many comma's"},
        {"#define F(a) a\nF(1, 2, 3)", "1", "file test, line 2: too many define parameters"},
        {"#define F(a, b) a b\nF(1)", "1", "file test, line 2: too few define parameters"},
        {"#define H(a) # b a\nH(1)", "b 1", "file test, line 2: stringizing operator without define parameter"},
        // A directive inside the parameter list cannot remove the define being made.
        {"#define a(#undef a\n) b\na", "b", "file test, line 1: can't undef 'a'"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        EXPECT_EQ(StreamOf(c.text), c.stream) << c.text;
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.text;
        EXPECT_EQ(testCommon.warnings[0], c.warning);
    }
    // The name left unexpanded carries the parser's flag.
    vxParser parser("#define A A\nA", 13, "test");
    vxToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.flags, TOKEN_FLAG_NO_EXPANSION);
}

TEST_F(ParserDefineTest, ErrorTexts) {
    std::string manyArgs = "#define F(a) a\nF(";
    std::string manyParms = "#define F(";
    for (int i = 0; i < vxParser::MAX_DEFINE_PARMS; i++) {
        manyArgs += "1,";
        manyParms += "p" + std::to_string(i) + ",";
    }
    manyArgs += "1)";
    manyParms += "last) x\nF(1)";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"#define", "file test, line 1: #define without name"},
        {"#define 1", "file test, line 1: expected name after #define, found '1'"},
        {"#define F(", "file test, line 1: expected define parameter"},
        {"#define F(1)", "file test, line 1: invalid define parameter"},
        {"#define F(a,a)", "file test, line 1: two the same define parameters"},
        {"#define F(a", "file test, line 1: define parameters not terminated"},
        {"#define F(a b)", "file test, line 1: define not terminated"},
        {"#define M ## a", "file test, line 1: define with misplaced ##"},
        {"#define M a ##", "file test, line 1: define with misplaced ##"},
        {"#undef", "file test, line 1: undef without name"},
        {"#undef 1", "file test, line 1: expected name but found '1'"},
        {"#define F(a) a\nF", "file test, line 2: define 'F' missing parameters"},
        {"#define F(a) a\nF y", "file test, line 2: define 'F' missing parameters"},
        {"#define F(a) a\nF(1", "file test, line 2: define 'F' incomplete"},
        {manyArgs, "file test, line 2: define 'F' with too many parameters"},
        {manyParms, "file test, line 2: define with more than 128 parameters"},
        {"#define J(a, b) a ## b\nJ(1.5, 2.5)", "file test, line 2: can't merge '1.5' with '2.5'"},
        {"#define J(a, b) a ## b\nJ(0x1, 2)", "file test, line 2: can't merge '0x1' with '2'"},
        {"#define J(a, b) a ## b\nJ(\"s\", x)", "file test, line 2: can't merge 's' with 'x'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
    }
    // When the error returns, the token after a use without arguments is read again.
    testCommon.Reset();
    EXPECT_EQ(StreamOf("#define F(a) a\nF y", LEXER_NO_FATAL_ERRORS), "");
    vxParser parser("#define F(a) a\nF y", 18, "test", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    EXPECT_FALSE(parser.ReadToken(&token));
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "y");
}

TEST_F(ParserDefineTest, DefinesThatExpandThemselvesEndWithAnError) {
    EXPECT_EQ(ErrorOf("#define A B\n#define B A\nA"),
              "file test, line 3: define 'A' expands itself or nests deeper than 256 levels");
    // Through arguments, where a define's own name is expanded again.
    EXPECT_EQ(ErrorOf("#define a(x) a(x)\na(a(1))"),
              "file test, line 2: define 'a' expands itself or nests deeper than 256 levels");
    // __FILE__ gives a name, which may itself be a define.
    {
        const std::string text = "#define test __FILE__\ntest";
        vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
        parser.AddBuiltinDefines();
        EXPECT_THROW(Stream(parser), vxTestError);
    }
    // Uses nested inside arguments are bounded: each level is a level of the stack.
    std::string nested = "#define I(x) x\n";
    for (int i = 0; i < vxParser::MAX_ARGUMENT_NESTING; i++) {
        nested += "I(";
    }
    EXPECT_EQ(StreamOf(nested + "1" + std::string(vxParser::MAX_ARGUMENT_NESTING, ')')), "1");
    EXPECT_EQ(ErrorOf(nested + "I(1" + std::string(vxParser::MAX_ARGUMENT_NESTING + 1, ')')),
              "file test, line 2: define 'I' used inside arguments nested deeper than 64");
    // A define that doubles at every level stops before it fills the memory.
    std::string doubling = "#define X0 a a a a a a a a a a a a a a a a\n";
    for (int i = 1; i <= 4; i++) {
        const std::string prev = "X" + std::to_string(i - 1);
        doubling += "#define X" + std::to_string(i);
        for (int j = 0; j < 16; j++) {
            doubling += " " + prev;
        }
        doubling += "\n";
    }
    const std::string error = ErrorOf(doubling + "#define F(x) x\nF(X4)");
    EXPECT_NE(error.find("expands to more than 65536 tokens"), std::string::npos) << error;
    // Uses that stay under the bound one by one share it inside one define's arguments.
    EXPECT_EQ(ErrorOf(doubling + "#define F(x) x\nF(X2) F(X2)"), "");
    std::string manyUses = doubling + "#define F(x) x\nF(";
    for (int i = 0; i < 16; i++) {
        manyUses += " X2";
    }
    const std::string usesError = ErrorOf(manyUses + ")");
    EXPECT_NE(usesError.find("expands to more than 65536 tokens"), std::string::npos) << usesError;
    // One that doubles its text through "#" makes few tokens, but its bytes are bounded too.
    std::string stringizing = "#define S(x) x #x\n";
    for (int i = 0; i < 40; i++) {
        stringizing += "S(";
    }
    const std::string bytesError = ErrorOf(stringizing + "1" + std::string(40, ')'));
    EXPECT_NE(bytesError.find("expands to more than 16777216 bytes"), std::string::npos) << bytesError;
    // The text the fuzzer found that way.
    EXPECT_FALSE(ErrorOf("A\n#defiNe A B\n#define B A\nA\n#2.5)\n#define S(x) e \"a.h\"\nSQ#x#define a(x) "
                         "a(ne a(xpra(x)ineNEJSQ#x#define aa)(x(n e a(x) a(x)\na(a(1))\n")
                     .empty());
}

TEST_F(ParserDefineTest, GlobalDefinesAreCopiedAtLoad) {
    ASSERT_TRUE(vxParser::AddGlobalDefine("ZZ 1"));
    ASSERT_TRUE(vxParser::AddGlobalDefine("AA(x) x x"));
    EXPECT_THROW(vxParser::AddGlobalDefine("\"no name\""), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "file *defineString, line 1: expected name after #define, found 'no name'");
    testCommon.Reset();
    EXPECT_EQ(StreamOf("ZZ AA(2)"), "1 2 2");
    EXPECT_TRUE(vxParser::RemoveGlobalDefine("ZZ"));
    EXPECT_FALSE(vxParser::RemoveGlobalDefine("ZZ"));
    EXPECT_EQ(StreamOf("ZZ AA(3)"), "ZZ 3 3");

    // A table kept by FreeSource(true) is not given the global defines again.
    vxParser parser("x", 1, "first");
    Stream(parser);
    vxParser::RemoveAllGlobalDefines();
    parser.FreeSource(true);
    ASSERT_TRUE(parser.loadMemory("AA(4)", 5, "second"));
    EXPECT_EQ(Stream(parser), "4 4");
    EXPECT_TRUE(parser.AddDefine("LOCAL 9"));
    vxToken name;
    name = "LOCAL";
    name.type = TOKEN_NAME;
    parser.UnreadSourceToken(&name);
    EXPECT_EQ(Stream(parser), "9");

    vxParser unloaded;
    EXPECT_FALSE(unloaded.AddDefine("X 1"));
}

TEST_F(ParserDefineTest, DefineRecords) {
    parserDefine_t* define = vxParser::ParseDefineText("MAX 4");
    ASSERT_NE(define, nullptr);
    vxParser::PrintDefine(define);
    EXPECT_EQ(testCommon.printed, "define->name = MAX\ndefine->flags = 0\ndefine->builtin = 0\ndefine->numparms = 0\n");
    vxParser::FreeDefine(define);

    define = vxParser::ParseDefineText("F(a, b) b a");
    ASSERT_NE(define, nullptr);
    EXPECT_EQ(define->numParms, 2);
    EXPECT_EQ(vxParser::FindDefineParameter(define, "b"), 1);
    EXPECT_EQ(vxParser::FindDefineParameter(define, "c"), -1);
    EXPECT_STREQ(define->tokens->c_str(), "b");
    EXPECT_EQ(define->tokens->whiteSpaceStart, nullptr);
    vxParser parser("x", 1, "test");
    parserDefine_t* copy = parser.CopyDefine(define);
    EXPECT_STREQ(copy->name, "F");
    EXPECT_STREQ(copy->tokens->next->c_str(), "a");
    EXPECT_STREQ(copy->parms->next->c_str(), "b");
    vxParser::FreeDefine(copy);
    vxParser::FreeDefine(define);
    EXPECT_THROW(vxParser::ParseDefineText("## x"), vxTestError);
}

TEST_F(ParserDefineTest, BuiltinDefines) {
    const std::string text = "__LINE__\n__FILE__ __DATE__, __TIME__ __STDC__ end";
    vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
    parser.AddBuiltinDefines();
    vxToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.type, TOKEN_NUMBER);
    EXPECT_STREQ(token.c_str(), "1");
    EXPECT_EQ(token.subtype, NUMBER_INTEGER | NUMBER_DECIMAL | NUMBER_VALUES_VALID);
    EXPECT_EQ(token.intValue, 1u);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.type, TOKEN_NAME);
    EXPECT_STREQ(token.c_str(), "test");
    EXPECT_EQ(token.line, 2);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.type, TOKEN_STRING);
    EXPECT_EQ(token.Length(), 13);  // "Mmm dd yyyy" with its quotes
    EXPECT_EQ(token[0], '"');
    ASSERT_TRUE(parser.ReadToken(&token));
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.Length(), 10);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "end");
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 2: __STDC__ not supported\n"}));

    // Fixed: they cannot be redefined or removed.
    const std::string redefine = "#define __LINE__ 1";
    vxParser fixed(redefine.c_str(), static_cast<int>(redefine.size()), "test");
    fixed.AddBuiltinDefines();
    EXPECT_THROW(Stream(fixed), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "file test, line 1: can't redefine '__LINE__'");
    testCommon.Reset();
    const std::string undef = "#undef __LINE__\n__LINE__";
    vxParser kept(undef.c_str(), static_cast<int>(undef.size()), "test");
    kept.AddBuiltinDefines();
    EXPECT_EQ(Stream(kept), "2");
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: can't undef '__LINE__'"}));

    // A merged number's values come from its merged text, not the cached line number.
    const std::string merged = "#define J(a, b) a ## b\n#if J(__LINE__, 5) == 25\nyes\n#endif";
    vxParser mergedParser(merged.c_str(), static_cast<int>(merged.size()), "test");
    mergedParser.AddBuiltinDefines();
    EXPECT_EQ(Stream(mergedParser), "yes");
}
