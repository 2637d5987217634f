// The compiler against committed listings, and its error messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/gamesys/Event.h"
#include "game/script/ScriptCompiler.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

// Feeds short script texts to the compiler and compares the string Compile returns with the
// expected error, an empty string meaning success. Scripts that compile can also be turned into a
// listing, which is compared with a data file of the same name. The table tests run many texts on
// one fixture, so a compile has to work after an earlier one has failed. Tests that need the
// console path or the thrown error go past Compile: they call Startup themselves and then use the
// program or a compiler directly.
class ScriptCompilerTest : public ScriptTest {};

// ---- listings ----

class ScriptListingTest : public ScriptTest, public testing::WithParamInterface<const char*> {};

TEST_P(ScriptListingTest, MatchesCommittedListing) {
    const std::string name = GetParam();
    const std::string source = DataFile(name + ".script");
    // An empty source ends the test here, so a listing is not judged for a script that has no
    // text.
    ASSERT_FALSE(source.empty()) << name;
    ASSERT_EQ(Compile(source), "");
    const std::string listing = Listing();
    // Regenerating: point VX_SCRIPT_LISTING_OUT at a folder outside the tree and review the diff.
    if (const char* out = getenv("VX_SCRIPT_LISTING_OUT")) {
        // Binary mode keeps line ends untranslated, so the bytes written are those compared below.
        // The unnamed stream closes at the end of the statement, and the write comes before the
        // comparison, so a new listing is produced even when the comparison fails.
        std::ofstream(std::string(out) + "/" + name + ".txt", std::ios::binary) << listing;
    }
    EXPECT_EQ(listing, DataFile(name + ".txt"));
}

// Each name stands for a pair of data files, name.script and name.txt. A new entry needs both, and
// adding it at the end keeps the index-based test names of the others.
INSTANTIATE_TEST_SUITE_P(Snippets, ScriptListingTest,
                         testing::Values("operands", "folding", "immediates", "temporaries", "assign", "fields",
                                         "calls", "loops", "chain", "returns"));

}  // namespace

// Engine events that exist only for these tests, with the argument kinds the shipped ones lack.
vxEventDef EV_ScriptTestArgs("scriptTestArgs", "dEsv", 'f');
// The 't' kind is one a scriptEvent declaration may not use. The error table declares this event
// with one float, so the count matches and the refusal comes from the kind of the parameter.
vxEventDef EV_ScriptTestTrace("scriptTestTrace", "t");
// Takes no arguments, so a declaration of it can fail on nothing but the 'b' return kind.
vxEventDef EV_ScriptTestReturn("scriptTestReturn", nullptr, 'b');

namespace {

struct ErrorCase {
    const char* text;
    int line;
    // Holds the bare message; the test adds the file and line before it and the two newlines after
    // it.
    const char* message;
};

// One script per message; the line is that of the token consumed last.
const ErrorCase errorCases[] = {
    {"void f() {\n {\n }\n}\n", 2, "'}' is not a name"},
    {"void f() {\n float x;\n x = 1\n}\n", 3, "expected ';', found '}'"},
    {"float y;\nfoo x;", 1, "\"foo\" is not a type"},
    {"void f() {\n scriptEvent void remove();\n}", 1, "scriptEvents can only defined in the global namespace"},
    {"void f() {\n namespace n { }\n}", 1, "A namespace may only be defined globally, or within another namespace"},
    {"void nope::f() { ; }", 1, "Unknown object name 'nope'"},
    {"void f() {\n object o { };\n}", 2, "Objects cannot be defined within functions or other objects"},
    {"object a { };\nobject a { };", 2, "'a' : redefinition; different basic types"},
    {"object a : float { };", 1, "Objects may only inherit from objects."},
    {"void f() {\n void g() { ; }\n}", 2, "Functions may not be defined within other functions"},
    {"void f() { ; }\nvoid f() { ; }", 2, "f redeclared"},
    {"float x;\nfloat x;", 2, "x redeclared"},
    {"float x;\nstring x;", 2, "Type mismatch on redeclaration of x"},
    {"void f(float a, float a) { ; }", 1, "'a' defined more than once in function parameters"},
    {"void f() {\n float x = \"a\";\n}", 2, "bad initialization for 'x'"},
    {"float x = -\"a\";", 1, "wrong immediate type for '-' on variable 'x'"},
    {"boolean b = 1;", 1, "wrong immediate type for 'b'"},
    {"scriptEvent void nosuch();", 1, "Unknown event 'nosuch'"},
    {"scriptEvent float remove();", 1, "Return type doesn't match internal return type 'void'"},
    {"scriptEvent float scriptTestArgs(float a, entity b);", 1,
     "Too few parameters for event definition.  Internal definition has 4 parameters."},
    {"scriptEvent void activate(entity a, float b);", 1,
     "Too many parameters for event definition.  Internal definition has 1 parameters."},
    {"scriptEvent float scriptTestArgs(float a, float b, string c, vector d);", 1,
     "The type of parm 2 ('float') does not match the internal type 'entity' in definition of 'scriptTestArgs' event."},
    {"scriptEvent void scriptTestTrace(float a);", 1,
     "Invalid parameter 't' in definition of 'scriptTestTrace' event."},
    {"scriptEvent float scriptTestReturn();", 1, "Invalid return type 'b' in definition of 'scriptTestReturn' event."},
    {"vector v = '1 2';", 1, "Couldn't read vector. '1 2' is not in the form of 'x y z'"},
    {"vector v = '1 -a 2';", 1, "expected a number following '-' but found 'a' in vector '1 -a 2'"},
    {"vector v = '1 a 2';", 1, "vector '1 a 2' is not in the form of 'x y z'.  expected float value, found 'a'"},
    {"float x;\nvoid f() {\n x = x ^ x;\n}", 3, "Unknown punctuation '^'"},
    {"void f() { float x;\n x = 10 / 0;\n}", 2, "Divide by zero"},
    {"void f() { float x;\n x = 7 % 0.5;\n}", 2, "Divide by zero"},
    {"void f() {\n 7 %= 0.25;\n}", 2, "Divide by zero"},
    {"void f() { string s;\n s = ~s;\n}", 2, "type mismatch for ~"},
    {"void f() { f = !f;\n}", 1, "Invalid type for !"},
    {"void f() { string s;\n s = -s;\n}", 2, "type mismatch for -"},
    {"void f() { string s;\n s = int(s);\n}", 2, "type mismatch for int()"},
    {"void f() { float a; float b;\n a = int(a * b);\n}", 2, "expected ')', found '*'"},
    {"void f() { float x;\n thread x;\n}", 2, "Invalid thread call"},
    {"object o { float x; };\nvoid f() { o a;\n thread a.x;\n}", 3, "Expecting function call after 'thread'"},
    {"void f() { string s;\n s = s * s;\n}", 2, "type mismatch for '*'"},
    {"void f() { float x;\n x = x();\n}", 2, "'x' is not a function"},
    {"void g(float a) { ; }\nvoid f() {\n g(1, 2);\n}", 3, "too many parameters"},
    {"void g(float a) { ; }\nvoid f() {\n g(\"s\");\n}", 3, "type mismatch on parm 1 of call to 'g'"},
    {"void g(float a) { ; }\nvoid f() {\n g();\n}", 3, "too few parameters for function 'g'"},
    {"void f() {\n $door.activate($x, 1);\n}", 2, "too many parameters"},
    {"void f() {\n thread $door.activate($x);\n}", 2, "Cannot call built-in functions as a thread"},
    {"void g() { ; }\nvoid f() {\n $door.g();\n}", 3, "Function 'g' not found in scope ''"},
    {"void f() {\n entity e; sys.activate(e);\n}", 2, "\"activate\" is not callable as a 'sys' function"},
    {"void g() { ; }\nvoid f() {\n sys.g();\n}", 3, "\"g\" cannot be called with object notation"},
    {"void f() {\n thread remove();\n}", 2, "Built-in functions cannot be called as threads"},
    {"void f() {\n remove();\n}", 2, "Built-in functions cannot be called without an object"},
    {"void f() {\n nothing = 1;\n}", 2, "Unknown value \"nothing\""},
    {"void f() { string s;\n s++;\n}", 2, "Invalid type for ++"},
    {"void f() { string s;\n s--;\n}", 2, "Invalid type for --"},
    {"object o { string s; void f(); };\nvoid o::f() {\n s++;\n}", 3, "Invalid type for ++"},
    {"object o { float x; };\nvoid f() { o a;\n a.y = 1;\n}", 3, "y is not a member of o"},
    {"namespace n { float x; }\nvoid f() {\n n::y = 1;\n}", 3, "Unknown value \"n::y\""},
    {"void f() { float x;\n ++x;\n}", 1, "'++' is not a name"},
    {"float g() {\n return;\n}", 2, "expecting return value"},
    {"void g() {\n return 5;\n}", 2, "type mismatch for return value"},
    {"void f() {\n break;\n}", 2, "cannot break outside of a loop"},
    {"void f() {\n continue;\n}", 2, "cannot contine outside of a loop"},
    {"object o { float x; };\nvoid f() { o a;\n a.x += 1;\n}", 3, "type mismatch for '+='"},
    {"void f() { float i;\n for (i = 0; ; i++) { ; }\n}", 2, "';' is not a name"},
    {"void f() { ;", 1, "Unexpected end of file inside function 'f'.  Missing closing braces."},
    {"object o {\n float x;", 2, "Unexpected end of file inside object 'o'.  Missing closing braces."},
    {"namespace n {\n float x;", 2, "Unexpected end of file inside namespace 'n'.  Missing closing braces."},
};

TEST_F(ScriptCompilerTest, EachErrorScriptGivesItsMessageAndLine) {
    for (const ErrorCase& c : errorCases) {
        const std::string expected =
            "Error: file test.script, line " + std::to_string(c.line) + ": " + c.message + "\n\n";
        EXPECT_EQ(Compile(c.text), expected) << c.text;
    }
}

// Checked once the text has compiled, so the message carries no file and line.
TEST_F(ScriptCompilerTest, DeclaredFunctionsWithoutBodiesFailTheCompile) {
    EXPECT_EQ(Compile("void g();\nvoid f() { ; }"), "function g was not defined\n\n");
    // A prototype followed by its body is accepted, unlike two bodies for one name, which the
    // table expects as "f redeclared".
    EXPECT_EQ(Compile("void g();\nvoid g() { ; }"), "");
}

// The parser refuses a "$" with nothing after it before the compiler sees it.
TEST_F(ScriptCompilerTest, DollarAtTheEndIsAnError) {
    // This message has neither the leading "Error: " nor the two trailing newlines of the
    // compiler's own. The block is left open as well, but the '$' is what gets reported.
    EXPECT_EQ(Compile("void f() { $"), "file test.script, line 1: found '$' without name");
}

TEST_F(ScriptCompilerTest, ConsoleErrorsPrintWithoutFileAndFail) {
    program->Startup(nullptr);
    // The text is that of the first row of errorCases, so the difference in the result comes from
    // compiling it as console text: the call returns false and the message is printed instead of
    // raised.
    EXPECT_FALSE(program->CompileText("console", "void f() {\n {\n }\n}\n", true));
    // Searched for, not compared whole, because the printed text is not cleared after Startup.
    // With the quote directly after "Error: ", a file and line in between would fail the search.
    EXPECT_NE(game.printed.find("Error: '}' is not a name\n\n"), std::string::npos);
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(ScriptCompilerTest, LongMessagesAreCutAt1023Characters) {
    const std::string name(2000, 'q');
    program->Startup(nullptr);
    try {
        vxScriptCompiler compiler;
        // The long name is passed as an argument to "%s", so the limit is tested on the formatted
        // text and not on the format string.
        compiler.Error("%s", name.c_str());
        // Reached only if Error returns, which it must not do: it reports by throwing.
        FAIL();
    } catch (const vxCompileError& err) {
        // strlen leaves out the terminating zero, so this also shows that the cut message is still
        // a terminated string.
        EXPECT_EQ(strlen(err.error), 1023u);
    }
}

// An error inside an included file names that file and its line.
TEST_F(ScriptCompilerTest, ErrorsInIncludedFilesNameThem) {
    files.files["script/inc.script"] = "object o {\n float x;\n";
    EXPECT_EQ(Compile("#include \"script/inc.script\"\nfloat y;"),
              "Error: file script/inc.script, line 2: Unexpected end of file inside object 'o'.  Missing closing "
              "braces.\n\n");
}

// An error at the level script's first token once named the end of the definitions before it.
TEST_F(ScriptCompilerTest, AnErrorAtTheFirstTokenNamesTheFileItIsIn) {
    files.files["script/vorn_defs.script"] = "float a;\n\n\nfloat b;\n";
    files.files["script/inc.script"] = "float c;\nbar z;\n";
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"foo x;", "Error: file test.script, line 1: \"foo\" is not a type\n\n"},
        {"\n\nfoo x;", "Error: file test.script, line 3: \"foo\" is not a type\n\n"},
        {"#include \"script/inc.script\"\nfoo x;", "Error: file script/inc.script, line 1: \"bar\" is not a type\n\n"},
        {"float y;\nfoo x;", "Error: file test.script, line 1: \"foo\" is not a type\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Compile(c.text), c.expected) << c.text;
    }
}

}  // namespace

namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; i++) {
        out += text;
    }
    return out;
}

// Nesting recurses in the compiler; a text nested too deeply is refused, never a stack overflow.
TEST_F(ScriptCompilerTest, DeepNestingIsACompileError) {
    const std::string tooDeep = "Nesting deeper than 512 levels";
    // One text for each way of nesting: parentheses, blocks, unary operators, chained assignments
    // and namespaces. The space in "- " matters, since minuses written together would be read as
    // "--" and not as nested negations.
    const std::string cases[] = {
        "float x;\nvoid f() { x = " + Repeat("(", 5000) + "x" + Repeat(")", 5000) + "; }",
        "void f() " + Repeat("{ ", 5000) + ";" + Repeat(" }", 5000),
        "float x;\nvoid f() { x = " + Repeat("- ", 5000) + "x; }",
        "float x;\nvoid f() { x = " + Repeat("x = ", 5000) + "x; }",
        Repeat("namespace n { ", 5000) + Repeat("} ", 5000),
    };
    for (const std::string& text : cases) {
        // Looks for the message alone, because the file and line before it depend on the text. The
        // label is cut to 40 characters to keep a failure readable.
        EXPECT_NE(Compile(text).find(tooDeep), std::string::npos) << text.substr(0, 40);
    }
    // Nesting well below the limit must still compile, so that the check does not refuse ordinary
    // scripts.
    EXPECT_EQ(Compile("float x;\nvoid f() { x = " + Repeat("(", 40) + "x" + Repeat(")", 40) + "; }"), "");
    // The ';' in the innermost block is needed: an empty inner block fails with "'}' is not a
    // name", as the first row of errorCases shows.
    EXPECT_EQ(Compile("void f() " + Repeat("{ ", 200) + ";" + Repeat(" }", 200)), "");
}

}  // namespace
