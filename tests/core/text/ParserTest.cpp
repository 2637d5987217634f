// The preprocessing parser's sources and token flow: golden token streams through includes,
// file and line in error texts across includes, recursive and missing includes, loading and
// freeing, pending tokens, string gluing, "$", the text marker, the bounds on nesting and
// the parser's token-reading helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/Parser.h"
#include "framework/files/FileSystem.h"
#include "tests/core/text/TokenStreamSupport.h"
#include "tests/support/TestCommon.h"

namespace {

using vxTokenStream::ErrorOf;
using vxTokenStream::Stream;
using vxTokenStream::StreamOf;

class ParserTest : public testing::Test {
protected:
    // Files carry time 0; the buffers left are checked at the end.
    vxTokenStream::vxDataFolderFileSystem files{0, false};
    void SetUp() override {
        testCommon.Reset();
        vxLib::fileSystem = &files;
    }
    void TearDown() override {
        vxLib::fileSystem = nullptr;
        EXPECT_TRUE(files.live.empty());
        testCommon.Reset();
    }
};

}  // namespace

TEST_F(ParserTest, GoldenStreamThroughIncludes) {
    vxParser parser("parser/main.txt");
    ASSERT_TRUE(parser.IsLoaded());
    std::vector<int> lines;
    EXPECT_EQ(Stream(parser, &lines), "start ( ( 3 ) * ( 3 ) ) \"names\" body deep ( ( 2 ) * ( 2 ) ) after end 1");
    // Body tokens carry the line of the use, argument tokens their own line.
    const std::vector<int> expected = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 4, 5, 5};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(testCommon.warnings.empty());
    // Reading past the end keeps returning false; the source stays loaded.
    vxToken token;
    EXPECT_FALSE(parser.ReadToken(&token));
    EXPECT_TRUE(parser.IsLoaded());
}

TEST_F(ParserTest, ErrorsNameTheFileAndLineOfTheTextBeingRead) {
    vxParser parser("parser/errors.txt", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    std::vector<std::string> read;
    for (int failures = 0; failures < 3;) {
        if (parser.ReadToken(&token)) {
            read.push_back(token.c_str());
        } else {
            failures++;
        }
    }
    EXPECT_EQ(read, (std::vector<std::string>{"first", "inside", "more", "second", "third"}));
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"file parser/inc/broken.txt, line 3: unknown precompiler directive 'bogus'",
                                        "file parser/errors.txt, line 5: #error: after the include"}));

    // Without the flag the first error ends the parse as a drop error.
    testCommon.Reset();
    vxParser fatal("parser/errors.txt");
    try {
        Stream(fatal);
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_FALSE(e.fatal);
        EXPECT_STREQ(e.what(), "file parser/inc/broken.txt, line 3: unknown precompiler directive 'bogus'");
    }
}

TEST_F(ParserTest, IncludesRecursiveMissingAndInAngleBrackets) {
    {
        vxParser parser("parser/self.txt");
        EXPECT_EQ(Stream(parser), "once");
        EXPECT_EQ(testCommon.warnings,
                  (std::vector<std::string>{"file parser/self.txt, line 1: 'parser/self.txt' recursively included"}));
    }
    files.asked.clear();
    EXPECT_EQ(ErrorOf("#include \"nothere.txt\""), "file test, line 1: file 'nothere.txt' not found");
    // Beside the including file ("test" has no folder), as it stands, under the include path.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"/nothere.txt", "nothere.txt", "nothere.txt"}));

    const std::string angle = "#include <defs.h>\nSQUARE(a)";
    vxParser parser(angle.c_str(), static_cast<int>(angle.size()), "test");
    parser.SetIncludePath("parser/inc");
    EXPECT_EQ(Stream(parser), "( ( a ) * ( a ) )");
    // The tokens inside the brackets join without separators; the include path comes first.
    files.asked.clear();
    EXPECT_EQ(ErrorOf("#include <a / b . txt>"), "file test, line 1: file 'a/b.txt' not found");
    EXPECT_EQ(files.asked, (std::vector<std::string>{"a/b.txt"}));
    EXPECT_EQ(StreamOf("#include <x.txt>\nok", LEXER_NO_BASE_INCLUDES), "ok");

    EXPECT_EQ(ErrorOf("#include <\nx>"), "file test, line 2: #include without file name between < >");
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 2: #include missing trailing >"}));
    // The name on the next line is consumed.
    const std::string text = "#include\n\"x\" y";
    vxParser nextLine(text.c_str(), static_cast<int>(text.size()), "test", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    EXPECT_FALSE(nextLine.ReadToken(&token));
    EXPECT_TRUE(nextLine.ReadToken(&token));
    EXPECT_STREQ(token.c_str(), "y");
    EXPECT_EQ(testCommon.warnings.back(), "file test, line 2: #include without file name");
}

TEST_F(ParserTest, AnAngleNameCutByTheEndOfItsFileIncludesNothing) {
    // tail.txt ends inside "#include <tail.txt": the name runs past the end of the file, which
    // is then gone from the stack and could include itself for ever.
    const std::string text = "#include \"parser/inc/tail.txt\"";
    vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
    parser.SetIncludePath("parser/inc");
    vxToken token;
    std::vector<std::string> read;
    for (int i = 0; i < 10 && parser.ReadToken(&token); i++) {
        read.push_back(token.c_str());
    }
    EXPECT_EQ(read, (std::vector<std::string>{"y"}));
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"file test, line 1: #include missing trailing >"}));
}

TEST_F(ParserTest, ConditionalsAreClosedAtTheEndOfTheirOwnFile) {
    vxParser parser("parser/include-unclosed.txt", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    std::vector<std::string> read;
    for (int failures = 0; failures < 2;) {
        if (parser.ReadToken(&token)) {
            read.push_back(token.c_str());
        } else {
            failures++;
        }
    }
    EXPECT_EQ(read, (std::vector<std::string>{"open", "tail"}));
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"file parser/unclosed.txt, line 3: missing #endif",
                                        "file parser/include-unclosed.txt, line 2: misplaced #endif"}));
}

TEST_F(ParserTest, EndOfAnIncludedFileEndsTheLogicalLine) {
    // The first token after the included text counts as lying on a new line.
    vxParser parser("parser/inc/body.txt");
    vxToken token;
    std::vector<int> crossed;
    while (parser.ReadToken(&token)) {
        crossed.push_back(token.linesCrossed);
    }
    // "after" lies one line below the last token its file gave, and defs.h ended before it.
    ASSERT_FALSE(crossed.empty());
    EXPECT_EQ(crossed.back(), 2);
}

TEST_F(ParserTest, LoadingFreeingAndKeepingDefines) {
    vxParser parser;
    EXPECT_FALSE(parser.loadFile("parser/missing.txt"));
    EXPECT_FALSE(parser.IsLoaded());
    ASSERT_TRUE(parser.loadMemory("#define KEPT 7", 14, "first"));
    EXPECT_THROW(parser.loadMemory("x", 1, "second"), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxParser::loadMemory: another source already loaded");
    EXPECT_THROW(parser.loadFile("parser/main.txt"), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxParser::loadFile: another source already loaded");
    Stream(parser);

    parser.FreeSource(true);
    ASSERT_TRUE(parser.loadMemory("KEPT", 4, "second"));
    EXPECT_EQ(Stream(parser), "7");
    parser.FreeSource(false);
    ASSERT_TRUE(parser.loadMemory("KEPT", 4, "third"));
    EXPECT_EQ(Stream(parser), "KEPT");

    vxParser unloaded;
    vxToken token;
    EXPECT_THROW(unloaded.ReadSourceToken(&token), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxParser::ReadSourceToken: not loaded");
}

TEST_F(ParserTest, PendingTokensComeFirstInReverseOrderOfPushing) {
    vxParser parser("c", 1, "test");
    vxToken a, b;
    a = "a";
    a.type = TOKEN_NAME;
    b = "b";
    b.type = TOKEN_NAME;
    parser.UnreadSourceToken(&b);
    parser.UnreadSourceToken(&a);
    EXPECT_EQ(Stream(parser), "a b c");
}

TEST_F(ParserTest, StringsGlueAcrossLinesUnlessConcatenationIsOff) {
    EXPECT_EQ(StreamOf("\"ab\"\n\"cd\" x"), "\"abcd\" x");
    EXPECT_EQ(StreamOf("\"ab\"\n\"cd\" x", LEXER_NO_STRING_CONCAT), "\"ab\" \"cd\" x");
    // Gluing reads through directives and defines.
    EXPECT_EQ(StreamOf("#define S \"s\"\nx \"a\" S\n#define T 1\n\"b\" T"), "x \"asb\" 1");
    // A long run of strings is one loop, not one level of recursion per string.
    std::string many = "#define S \"x\"\nbegin \"\"";
    for (int i = 0; i < 200000; i++) {
        many += " S";
    }
    vxParser parser(many.c_str(), static_cast<int>(many.size()), "test");
    vxToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.Length(), 200000);
}

TEST_F(ParserTest, DollarWithAnotherNameIsAToken) {
    EXPECT_EQ(StreamOf("$other x"), "$ other x");
    EXPECT_EQ(StreamOf("$evalint(2)", LEXER_NO_DOLLAR_PRECOMPILE), "$ evalint ( 2 )");
    EXPECT_EQ(ErrorOf("$\nevalint(1)"), "file test, line 2: found '$' at end of line");
    EXPECT_EQ(ErrorOf("#\ndefine X"), "file test, line 2: found '#' at end of line");
}

TEST_F(ParserTest, TextFromMarker) {
    const std::string text = "one /* c */ two\nthree";
    vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
    vxToken token;
    parser.ReadToken(&token);
    parser.ResetMarker();
    parser.ReadToken(&token);
    vxStr out;
    parser.GetTextFromMarker(out, false);
    EXPECT_STREQ(out.c_str(), "two");
    parser.ReadToken(&token);
    parser.GetTextFromMarker(out, false);
    EXPECT_STREQ(out.c_str(), "two\nthree");
    out = "x";
    parser.GetTextFromMarker(out, true);
    EXPECT_STREQ(out.c_str(), "xtwothree");

    // A marker left in an included file that has ended is not used across texts.
    vxParser included("parser/inc/body.txt");
    included.ReadToken(&token);
    included.ReadToken(&token);  // "deep", in nested.txt
    included.ResetMarker();
    included.ReadToken(&token);
    while (included.ReadToken(&token) && token != "after") {
    }
    // The marker went with nested.txt; it starts again at the next token of body.txt.
    included.GetTextFromMarker(out, false);
    EXPECT_STREQ(out.c_str(), "#include \"defs.h\"\nafter");
}

TEST_F(ParserTest, NestingIsBounded) {
    // An include chain whose names never repeat (parser/./chain.txt, parser/././chain.txt ...)
    // stops at the bound.
    {
        vxParser parser("parser/chain.txt");
        try {
            Stream(parser);
            FAIL() << "no error";
        } catch (const vxTestError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("/./././chain.txt, line 1: #include nested deeper than 64 files"), std::string::npos)
                << text;
        }
    }
    std::string ifs;
    for (int i = 0; i < vxParser::MAX_CONDITIONAL_DEPTH + 1; i++) {
        ifs += "#if 1\n";
    }
    ifs += "x";
    EXPECT_EQ(ErrorOf(ifs), "file test, line 258: conditional blocks nested deeper than 256");
    // A directive inside a "#define" parameter list, inside another one ...
    std::string defines;
    for (int i = 0; i < vxParser::MAX_DIRECTIVE_NESTING + 1; i++) {
        defines += "#define a" + std::to_string(i) + "(";
    }
    EXPECT_EQ(ErrorOf(defines), "file test, line 1: directives nested deeper than 16");
}

TEST_F(ParserTest, Helpers) {
    {
        vxParser parser("{ x", 3, "test", LEXER_NO_FATAL_ERRORS);
        EXPECT_TRUE(parser.ExpectTokenString("{"));
        EXPECT_FALSE(parser.ExpectTokenString("{"));
        EXPECT_EQ(testCommon.warnings.back(), "file test, line 1: expected '{' but found 'x'");
        EXPECT_FALSE(parser.ExpectTokenString("{"));
        EXPECT_EQ(testCommon.warnings.back(), "file test, line 1: couldn't find expected '{'");
    }
    {
        // Given back tokens are pushed back and read again through the pipeline.
        const std::string text = "#define Y z\nY w\nnext";
        vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
        EXPECT_FALSE(parser.CheckTokenString("w"));
        EXPECT_TRUE(parser.PeekTokenString("z"));
        EXPECT_TRUE(parser.CheckTokenString("z"));
        vxToken token;
        EXPECT_TRUE(parser.ReadTokenOnLine(&token));
        EXPECT_STREQ(token.c_str(), "w");
        token = "kept";
        EXPECT_FALSE(parser.ReadTokenOnLine(&token));
        EXPECT_STREQ(token.c_str(), "kept");
        EXPECT_TRUE(parser.ExpectTokenType(TOKEN_NAME, 0, &token));
        EXPECT_STREQ(token.c_str(), "next");
    }
    {
        const std::string text = "- 5 3.9 -2.5 ( 1 2 3 ) ( ( 1 2 ) ( 3 4 ) ) 1 0 a b c\nd { a { b } } e";
        vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
        EXPECT_EQ(parser.ParseInt(), -5);
        EXPECT_EQ(parser.ParseInt(), 3);
        EXPECT_FLOAT_EQ(parser.ParseFloat(), -2.5f);
        float v[3];
        EXPECT_TRUE(parser.Parse1DMatrix(3, v));
        EXPECT_EQ(v[2], 3.0f);
        float m[4];
        EXPECT_TRUE(parser.Parse2DMatrix(2, 2, m));
        EXPECT_EQ(m[3], 4.0f);
        EXPECT_TRUE(parser.ParseBool());
        EXPECT_FALSE(parser.ParseBool());
        vxStr rest;
        EXPECT_STREQ(parser.ParseRestOfLine(rest), "a b c");
        EXPECT_TRUE(parser.SkipUntilString("d"));
        EXPECT_TRUE(parser.SkipBracedSection());
        vxToken token;
        EXPECT_TRUE(parser.ReadToken(&token));
        EXPECT_STREQ(token.c_str(), "e");
    }
    {
        const std::string text = "{\n\tx \"s\"\n\t{\n\t\ty\n\t}\n}";
        vxParser parser(text.c_str(), static_cast<int>(text.size()), "test");
        vxStr out;
        EXPECT_STREQ(parser.ParseBracedSection(out, 0), "{\r\nx \"s\" \r\n{ \r\n\ty \r\n} \r\n} ");
    }
}

// A token given back and read again is the token that was read, field for field, whatever the
// storage of the pending tokens held before: long and short texts, define bodies and strings.
TEST_F(ParserTest, TokensGivenBackReadAgainFieldForField) {
    struct Read {
        std::string text;
        int type, subtype, line, linesCrossed, flags;
        bool operator==(const Read& o) const {
            return text == o.text && type == o.type && subtype == o.subtype && line == o.line &&
                   linesCrossed == o.linesCrossed && flags == o.flags;
        }
    };
    auto record = [](const vxToken& t) { return Read{t.c_str(), t.type, t.subtype, t.line, t.linesCrossed, t.flags}; };
    const char* const texts[] = {
        "a quite_long_name_that_needs_a_block_of_its_own b\n\"a string\" 12 0x1f\n( ) x",
        "#define PAIR left right\nPAIR mid PAIR\nend",
        "mesh models/m1.ma -dest models/m1.md5mesh\nmesh models/m2.ma\n}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<Read> plain;
        {
            vxParser parser(text, static_cast<int>(strlen(text)), "plain", LEXER_ALLOW_PATH_NAMES);
            vxToken token;
            while (parser.ReadToken(&token)) {
                plain.push_back(record(token));
            }
        }
        std::vector<Read> givenBack;
        vxParser parser(text, static_cast<int>(strlen(text)), "plain", LEXER_ALLOW_PATH_NAMES);
        vxToken token;
        vxToken other;
        for (int i = 0; parser.ReadToken(&token); i++) {
            // Every token once through the pending list; every third with the next one pending too.
            const bool pair = i % 3 == 2 && parser.ReadToken(&other);
            if (pair) {
                parser.UnreadSourceToken(&other);
            }
            parser.UnreadSourceToken(&token);
            ASSERT_TRUE(parser.ReadToken(&token));
            givenBack.push_back(record(token));
            if (pair) {
                ASSERT_TRUE(parser.ReadToken(&other));
                givenBack.push_back(record(other));
            }
        }
        EXPECT_TRUE(plain == givenBack);
        EXPECT_EQ(plain.size(), givenBack.size());
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Numbers read by ParseInt and ParseFloat, mostly without a token, give what the token would,
// and the text after them reads the same: every number form, line ends, and the cases where a
// token stands in the way (given back, skipped, made by a define).
TEST_F(ParserTest, NumbersParsedAsTheirTokensRead) {
    struct Next {
        std::string text;
        int line, linesCrossed;
        std::string marked;
    };
    auto readNext = [](vxParser& parser) {
        vxToken token;
        Next next{"", 0, 0, ""};
        if (parser.ReadToken(&token)) {
            next = Next{token.c_str(), token.line, token.linesCrossed, ""};
        }
        vxStr marked;
        parser.GetTextFromMarker(marked, false);
        next.marked = marked.c_str();
        return next;
    };
    const char* const numbers[] = {"7",
                                   "0",
                                   "00",
                                   "012",
                                   "12.5",
                                   "0.8",
                                   "4294967297",
                                   "1e3",
                                   "1.5f",
                                   "0x1F",
                                   "2.5",
                                   "3;",
                                   "16777217.5",
                                   "99999999999.5",
                                   "5)",
                                   "6u",
                                   "\n\n\t 42\n",
                                   "1.#INF",
                                   "- 3",
                                   "-2.25",
                                   "07 8",
                                   "9abc",
                                   "0b101",
                                   "999999999999999.5",
                                   "9999999999999999.5",
                                   "123456789012345678.5",
                                   "123456789012345678"};
    for (const char* number : numbers) {
        for (const bool integer : {true, false}) {
            SCOPED_TRACE(std::string(number) + (integer ? " as integer" : " as float"));
            const std::string text = std::string("  ") + number + " next\nlast";
            const int length = static_cast<int>(text.size());
            vxParser byToken(text.c_str(), length, "t", LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
            vxParser parsed(text.c_str(), length, "t", LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
            vxToken token;
            ASSERT_TRUE(byToken.ReadToken(&token));
            bool negative = token == "-";
            if (negative) {
                ASSERT_TRUE(byToken.ReadToken(&token));
            }
            if (integer) {
                const unsigned int value = token.GetIntValue();
                EXPECT_EQ(parsed.ParseInt(), static_cast<int>(negative ? 0u - value : value));
            } else {
                const float value = TokenFloatToSingle(token.GetFloatValue());
                EXPECT_EQ(parsed.ParseFloat(), negative ? -value : value);
            }
            const Next expected = readNext(byToken);
            const Next got = readNext(parsed);
            EXPECT_EQ(got.text, expected.text);
            EXPECT_EQ(got.line, expected.line);
            EXPECT_EQ(got.linesCrossed, expected.linesCrossed);
            EXPECT_EQ(got.marked, expected.marked);
        }
    }

    const struct {
        const char* text;
        int first, second;
    } inTheWay[] = {
        {"#if 0\n5\n#endif\n7 8", 7, 8},
        {"#define N 9\nN 4", 9, 4},
        {"#define TWO 2 3\nTWO", 2, 3},
    };
    for (const auto& c : inTheWay) {
        SCOPED_TRACE(c.text);
        vxParser parser(c.text, static_cast<int>(strlen(c.text)), "t");
        EXPECT_EQ(parser.ParseInt(), c.first);
        EXPECT_EQ(parser.ParseFloat(), static_cast<float>(c.second));
    }
    const char* text = "4 8";
    vxParser parser(text, 3, "t");
    vxToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    parser.UnreadToken(&token);
    EXPECT_EQ(parser.ParseInt(), 4);
    EXPECT_EQ(parser.ParseInt(), 8);
    EXPECT_TRUE(testCommon.warnings.empty());
}
