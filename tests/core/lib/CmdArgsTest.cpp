// vxCmdArgs: tokenizing with and without keep-as-strings, negative numbers, console-variable
// expansion (and its switch for network text), the 64-argument and 2048-byte limits,
// joining with and without escapes, appending and copying.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "tests/support/CVarSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Answers GetCVarString from a map; the rest of the interface is unused here.
class vxTestCVarSystem : public vxCVarSystemDouble {
public:
    std::map<std::string, std::string> values;
    // GetCVarString is const, so the log of requested names has to be mutable. The names stay in
    // the order they were asked for, repeats included, which lets a test show which names were
    // looked up and that some text caused no lookup.
    mutable std::vector<std::string> asked;

    const char* GetCVarString(const char* name) const override {
        asked.push_back(name);
        auto it = values.find(name);
        // An unknown name answers with an empty string, not null. The pointer for a known name
        // belongs to the map entry and holds only until that entry is changed or removed.
        return it == values.end() ? "" : it->second.c_str();
    }
};

std::vector<std::string> ArgsOf(const vxCmdArgs& args) {
    std::vector<std::string> out;
    for (int i = 0; i < args.Argc(); i++) {
        out.push_back(args.Argv(i));
    }
    return out;
}

// The words are copied into strings before the local vxCmdArgs goes away, so the result does not
// point into its buffer.
std::vector<std::string> Tokenize(const char* text, bool keepAsStrings, bool expand = true) {
    vxCmdArgs args;
    args.TokenizeString(text, keepAsStrings, expand);
    return ArgsOf(args);
}

using Words = std::vector<std::string>;

class CmdArgsTest : public testing::Test {
protected:
    vxTestCVarSystem cvars;
    void SetUp() override {
        testCommon.Reset();
        cvars.values["com_speeds"] = "1";
        cvars.values["spaced"] = "a b";
        // The fixture's own double becomes the global console-variable system for one test.
        // TearDown clears the pointer before this member is destroyed, so nothing is left pointing
        // at it.
        vxLib::cvarSystem = &cvars;
    }
    void TearDown() override { vxLib::cvarSystem = nullptr; }
};

}  // namespace

TEST_F(CmdArgsTest, TokenizeLines) {
    const struct {
        const char* text;
        bool keepAsStrings;
        Words words;
    } cases[] = {
        {"alpha \"beta gamma\" -1", false, {"alpha", "beta gamma", "-1"}},
        {"a-b", false, {"a", "-", "b"}},
        {"- 5", false, {"-5"}},
        {"x -1.5 -0x10", false, {"x", "-1.5", "-0x10"}},
        {"- x", false, {"-", "x"}},
        {"-", false, {"-"}},
        {"connect 192.168.0.42:27666", false, {"connect", "192.168.0.42:27666"}},
        {"map textures/base/wall.tga c:\\dir\\f", false, {"map", "textures/base/wall.tga", "c:\\dir\\f"}},
        {"say \"a\" \"b\"", false, {"say", "a", "b"}},     // quoted strings are not joined
        {"echo \"c:\\new\"", false, {"echo", "c:\\new"}},  // nor escaped
        {"bind x \"+attack; say hi\"", false, {"bind", "x", "+attack; say hi"}},
        {"echo ok @ lost", false, {"echo", "ok"}},  // a bad token ends the line quietly
        {"echo 1.2.3", false, {"echo"}},
        {"", false, {}},
        {"alpha x \"+beta\"", true, {"alpha", "x", "+beta"}},
        {"a-b +c 1.5 {x}", true, {"a-b", "+c", "1.5", "{x", "}"}},
        {"- 5", true, {"-", "5"}},
        {"$com_speeds", true, {"$com_speeds"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokenize(c.text, c.keepAsStrings), c.words) << c.text;
    }
    // One check after the loop covers every row, because the recorded messages are reset only in
    // SetUp. It shows that even the rows with a bad token report nothing.
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(testCommon.errors.empty());

    vxCmdArgs args;
    args.TokenizeString("a b", false);
    // Null text still empties the object: the two arguments of "a b" are gone afterwards.
    args.TokenizeString(nullptr, false);
    EXPECT_EQ(args.Argc(), 0);
}

TEST_F(CmdArgsTest, ConsoleVariableExpansion) {
    EXPECT_EQ(Tokenize("echo $com_speeds", false), (Words{"echo", "1"}));
    EXPECT_EQ(Tokenize("echo $spaced x", false), (Words{"echo", "a b", "x"}));
    EXPECT_EQ(Tokenize("echo $nothing", false), (Words{"echo", ""}));
    EXPECT_EQ(Tokenize("echo $", false), (Words{"echo"}));
    // Kept strings expand a lone "$" too.
    EXPECT_EQ(Tokenize("echo $ com_speeds x-y", true), (Words{"echo", "1", "x-y"}));
    EXPECT_EQ(Tokenize("echo $", true), (Words{"echo"}));
    // Six lines were tokenized with expansion on, but only four names were asked for: a "$" at the
    // end of the line has no name after it and causes no lookup.
    EXPECT_EQ(cvars.asked, (Words{"com_speeds", "spaced", "nothing", "com_speeds"}));

    // Text from the network is never expanded.
    cvars.asked.clear();
    // With expansion off, the "$" becomes a word of its own and the name follows as the next word,
    // so one typed word gives two arguments.
    EXPECT_EQ(Tokenize("say $com_speeds", false, false), (Words{"say", "$", "com_speeds"}));
    EXPECT_EQ(Tokenize("say $", false, false), (Words{"say", "$"}));
    EXPECT_TRUE(cvars.asked.empty());

    // Without a console-variable system the name expands to a fixed text instead of using the null
    // pointer.
    vxLib::cvarSystem = nullptr;
    EXPECT_EQ(Tokenize("echo $com_speeds", false), (Words{"echo", "<unknown>"}));
}

TEST_F(CmdArgsTest, ArgumentAndBufferLimits) {
    std::string seventy;
    for (int i = 0; i < 70; i++) {
        seventy += "w" + std::to_string(i) + " ";
    }
    Words words = Tokenize(seventy.c_str(), false);
    ASSERT_EQ(words.size(), 64u);
    // The words run from w0 to w69. The first 64 are kept, so the last one is w63 and the other
    // six are dropped.
    EXPECT_EQ(words.back(), "w63");

    // Sixteen arguments of 127 characters and their terminators fill the 2048 bytes exactly.
    std::string exact;
    for (int i = 0; i < 16; i++) {
        // Each argument takes 126 letters, a "z" and its terminator: 128 bytes, and 16 x 128 =
        // 2048. The letters run from 'a' to 'p', so the last argument can be recognised. The "x"
        // that follows finds no byte left.
        exact += std::string(126, 'a' + i) + "z ";
    }
    words = Tokenize((exact + "x y").c_str(), false);
    ASSERT_EQ(words.size(), 16u);
    EXPECT_EQ(words.back(), std::string(126, 'p') + "z");

    // An argument that would overflow ends the line, even when later ones would fit.
    words = Tokenize((std::string(2000, 'a') + " " + std::string(100, 'b') + " c").c_str(), false);
    EXPECT_EQ(words, (Words{std::string(2000, 'a')}));
    cvars.values["long"] = std::string(3000, 'v');
    EXPECT_EQ(Tokenize("echo $long tail", false), (Words{"echo"}));
}

TEST_F(CmdArgsTest, ArgsJoinsAndEscapes) {
    vxCmdArgs args;
    args.TokenizeString("set a b", false);
    // Without parameters the join starts at argument 1, leaving out the command itself. The end
    // index is inclusive, -1 means the last argument, an end past the last is held there, and a
    // start beyond the end gives an empty text.
    EXPECT_STREQ(args.Args(), "a b");
    EXPECT_STREQ(args.Args(0, -1), "set a b");
    EXPECT_STREQ(args.Args(0, 1), "set a");
    EXPECT_STREQ(args.Args(1, 99), "a b");
    EXPECT_STREQ(args.Args(2, 1), "");
    EXPECT_STREQ(args.Args(5, -1), "");
    // The escaped form puts its quotes around an empty range too, so the result is two quote
    // characters and not an empty text.
    EXPECT_STREQ(args.Args(2, 1, true), "\"\"");
    EXPECT_STREQ(args.Argv(5), "");
    EXPECT_STREQ(args.Argv(-1), "");

    args.TokenizeString("x a c\\d", false);
    // Each argument gets its own pair of quotes and each backslash is doubled: c\d is written as
    // "c\\d".
    EXPECT_STREQ(args.Args(1, -1, true), "\"a\" \"c\\\\d\"");

    // The joined text is cut at the buffer, never overrun.
    vxCmdArgs wide;
    for (int i = 0; i < 4; i++) {
        // Unescaped, the four arguments need 4 x 501 = 2004 bytes and all fit. Escaped, each grows
        // to 1002 characters, 4011 with the three spaces, so the join stops at 2047 characters and
        // a terminator.
        wide.AppendArg(std::string(500, '\\').c_str());
    }
    ASSERT_EQ(wide.Argc(), 4);
    EXPECT_EQ(strlen(wide.Args(0, -1, true)), 2047u);
}

TEST_F(CmdArgsTest, RawArgsKeepTheLineAsTyped) {
    const struct {
        const char* line;
        const char* raw;
    } cases[] = {
        {"script sys.print(\"hi\")", "sys.print(\"hi\")"},
        {"script   $m.set(5, 1)  \n", "$m.set(5, 1)"},
        {"alone", ""},
        {"  lead \"quoted word\"", "\"quoted word\""},
    };
    for (const auto& c : cases) {
        vxCmdArgs args;
        // The raw text is what follows the first word, with outer white space removed but inner
        // quotes and spacing kept. A copy has to carry it as well, since it cannot be rebuilt from
        // the separate words.
        args.TokenizeString(c.line, false);
        EXPECT_STREQ(args.RawArgs(), c.raw) << c.line;
        vxCmdArgs copy(args);
        EXPECT_STREQ(copy.RawArgs(), c.raw) << c.line;
    }
    // Arguments appended one by one have no typed line: they are joined.
    vxCmdArgs appended;
    appended.AppendArg("script");
    appended.AppendArg("sys.print(\"hi\")");
    EXPECT_STREQ(appended.RawArgs(), "sys.print(\"hi\")");
}

TEST_F(CmdArgsTest, AppendArgAndCopies) {
    vxCmdArgs args;
    args.TokenizeString("one two", false);
    args.AppendArg("three");
    args.AppendArg(nullptr);
    EXPECT_EQ(ArgsOf(args), (Words{"one", "two", "three", ""}));

    // A text longer than the rest of the buffer is cut; a full buffer takes nothing more.
    args.AppendArg(std::string(3000, 'x').c_str());
    ASSERT_EQ(args.Argc(), 5);
    // The earlier arguments take 4 + 4 + 6 + 1 = 15 bytes with their terminators, the null
    // argument being stored as an empty text. One more byte ends the new text, leaving 2032
    // characters.
    EXPECT_EQ(strlen(args.Argv(4)), 2048u - 15u - 1u);
    args.AppendArg("more");
    EXPECT_EQ(args.Argc(), 5);

    vxCmdArgs many;
    for (int i = 0; i < 70; i++) {
        many.AppendArg("w");
    }
    EXPECT_EQ(many.Argc(), 64);

    vxCmdArgs copy;
    copy = args;
    vxCmdArgs constructed(args);
    // The source is tokenized again after both copies were made, so a copy that shared its text
    // would show the change.
    args.TokenizeString("changed", false);
    EXPECT_EQ(copy.Argc(), 5);
    EXPECT_STREQ(copy.Argv(2), "three");
    EXPECT_STREQ(constructed.Argv(0), "one");
    // The argument pointers of a copy must lead into its own buffer. Pointers taken over from the
    // source would follow the source's later changes and dangle after its end.
    const char* inside = copy.Argv(1);
    EXPECT_TRUE(inside >= reinterpret_cast<const char*>(&copy) &&
                inside < reinterpret_cast<const char*>(&copy) + sizeof(copy));

    int count = 0;
    const char** argv = copy.GetArgs(&count);
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(argv[0], "one");
}
