// The command line's "+" lines, the early "set" lines and the tool words of the common object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"

namespace {

// Joins the lines with " | ", so an emptied line still shows as a gap between two separators and a
// test can tell it from a removed one.
std::string Lines(const vxCommonLocal& c) {
    std::string text;
    for (int i = 0; i < c.GetCommandLineLineCount(); i++) {
        if (i)
            text += " | ";
        text += c.GetCommandLineLine(i).Args(0, -1);
    }
    return text;
}

void Parse(vxCommonLocal& c, const std::vector<const char*>& args) {
    c.ParseCommandLine(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(CommandLineTest, SplitsAtPlusArguments) {
    // Words before the first plus form a line of their own, as "a b" does, and a lone "+" opens a
    // line without words, which is why "+echo", "two words", "+" counts as 2.
    const struct {
        std::vector<const char*> args;
        int count;
        const char* lines;
    } cases[] = {
        {{}, 0, ""},
        {{"a", "b", "+c", "d"}, 2, "a b | c d"},
        {{"+set", "com_machineSpec", "1", "+map", "x"}, 2, "set com_machineSpec 1 | map x"},
        {{"+quit"}, 1, "quit"},
        {{"+echo", "two words", "+"}, 2, "echo two words | "},  // no splitting inside an argument
        {{"+exec", "a;b"}, 1, "exec a;b"},
    };
    // One object serves all the cases: a parse has to replace the lines of the one before, or the
    // counts would add up.
    auto c = std::make_unique<vxCommonLocal>();
    for (const auto& test : cases) {
        Parse(*c, test.args);
        EXPECT_EQ(c->GetCommandLineLineCount(), test.count);
        EXPECT_EQ(Lines(*c), test.lines);
    }
}

TEST(CommandLineTest, KeepsAtMost32Lines) {
    std::vector<const char*> args;
    // The 40 pairs would make 40 lines, 8 more than the limit.
    for (int i = 0; i < 40; i++) {
        args.push_back("+echo");
        args.push_back("word");
    }
    auto c = std::make_unique<vxCommonLocal>();
    Parse(*c, args);
    EXPECT_EQ(c->GetCommandLineLineCount(), MAX_CONSOLE_LINES);
    // The last kept line must be whole and must not have gathered words of the dropped ones.
    EXPECT_STREQ(c->GetCommandLineLine(MAX_CONSOLE_LINES - 1).Args(0, -1), "echo word");
}

// A word that does not fit in its line is not cut: its whole line goes, with a warning, and
// the lines around it stay.
TEST(CommandLineTest, AWordTooLongForItsLineDropsTheLine) {
    const std::string longWord(70000, 'a');
    // Arguments are not split at spaces, so this is a single word of 70005 characters after the
    // plus, and the line already fails at its first word.
    const std::string longPlus = "+echo " + longWord;
    const std::string fits(2047 - 5, 'b');  // "echo", its terminator and the word fill 2048 bytes
    const struct {
        std::vector<const char*> args;
        // Null marks the case in which the word just fits; its second word is then compared
        // directly.
        const char* lines;
        int warnings;
    } cases[] = {
        {{"+echo", longWord.c_str(), "+quit"}, "quit", 1},
        {{"+echo", "a", longWord.c_str(), "b", "+quit", "now"}, "quit now", 1},
        {{longPlus.c_str(), "x", "+quit"}, "quit", 1},
        {{longWord.c_str(), "x", "+quit"}, "quit", 1},
        {{"+echo", fits.c_str(), "+quit"}, nullptr, 0},
    };
    auto c = std::make_unique<vxCommonLocal>();
    for (const auto& test : cases) {
        // The capture has to start before the parse, which prints its warnings while it runs.
        testing::internal::CaptureStdout();
        Parse(*c, test.args);
        const std::string out = testing::internal::GetCapturedStdout();
        size_t count = 0;
        // Searching on from at + 1 steps past the warning just found; from at itself the loop
        // would never end.
        for (size_t at = out.find("WARNING: command line: "); at != std::string::npos;
             at = out.find("WARNING: command line: ", at + 1)) {
            count++;
        }
        EXPECT_EQ(count, static_cast<size_t>(test.warnings)) << out;
        if (test.lines) {
            EXPECT_EQ(Lines(*c), test.lines);
            EXPECT_NE(out.find("characters) does not fit in a command of 2048 bytes, ignoring its line\n"),
                      std::string::npos)
                << out;
        } else {
            ASSERT_EQ(c->GetCommandLineLineCount(), 2);
            EXPECT_EQ(c->GetCommandLineLine(0).Argv(1), fits);
        }
    }
}

TEST(CommandLineTest, UsageNamesTheExampleMap) {
    testing::internal::CaptureStdout();
    vxCommonLocal::PrintUsage();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("+map <map>\n  directly loads the given level, e.g. +map game/depths1\n"), std::string::npos);
}

TEST(CommandLineTest, StartupVariableAppliesOnlyExactSetLines) {
    auto c = std::make_unique<vxCommonLocal>();
    // The last "set" has a name but no value; it still counts among the 5 lines.
    Parse(*c, {"+set", "t_cl_a", "1", "+SET", "t_cl_b", "2", "+seta", "t_cl_c", "3", "+set", "T_CL_D", "4", "+set",
               "t_cl_e"});
    // This call for one variable must come before the null one, which applies the set lines of all
    // variables and would hide a wrongly set t_cl_a.
    c->StartupVariable("t_cl_d", false);
    EXPECT_STREQ(cvarSystem->GetCVarString("T_CL_D"), "4") << "the name matches without case";
    EXPECT_STREQ(cvarSystem->GetCVarString("t_cl_a"), "") << "only the asked-for variable";
    c->StartupVariable(nullptr, false);
    EXPECT_STREQ(cvarSystem->GetCVarString("t_cl_a"), "1");
    EXPECT_STREQ(cvarSystem->GetCVarString("t_cl_b"), "") << "+SET is no set line";
    EXPECT_STREQ(cvarSystem->GetCVarString("t_cl_c"), "") << "+seta is no set line";
    EXPECT_EQ(c->GetCommandLineLineCount(), 5) << "lines are kept without once";
}

TEST(CommandLineTest, StartupVariableOnceRemovesAdjacentMatches) {
    auto c = std::make_unique<vxCommonLocal>();
    // Two neighbouring matches catch a removal loop that steps on after deleting and so skips the
    // second. Both are applied in order, so "2" wins.
    Parse(*c, {"+set", "t_cl_once", "1", "+set", "t_cl_once", "2", "+quit"});
    c->StartupVariable("t_cl_once", true);
    EXPECT_STREQ(cvarSystem->GetCVarString("t_cl_once"), "2");
    EXPECT_EQ(Lines(*c), "quit");
}

TEST(CommandLineTest, SafeModeEmptiesTheFirstSafeLine) {
    auto c = std::make_unique<vxCommonLocal>();
    Parse(*c, {"+echo", "x", "+Safe", "+cvar_restart"});
    EXPECT_TRUE(c->TakeSafeModeLine());
    // The line is emptied in place, not removed, so three lines remain and the later indexes do
    // not shift.
    EXPECT_EQ(Lines(*c), "echo x |  | cvar_restart");
    Parse(*c, {"+echo", "x"});
    EXPECT_FALSE(c->TakeSafeModeLine());
}

TEST(CommandLineTest, OnlyTheFirstToolWordCounts) {
    const struct {
        std::vector<const char*> args;
        int flags;
        bool windowed;
    } cases[] = {
        {{"+dmap", "x", "+guieditor"}, 0, true},
        {{"+editor", "+guieditor"}, EDITOR_RADIANT, true},
        {{"+GUIEditor"}, EDITOR_GUI, true},
        {{"+map", "x"}, 0, false},
    };
    for (const auto& test : cases) {
        auto c = std::make_unique<vxCommonLocal>();
        // Both globals outlive a case, so they are set anew. Fullscreen starts at 1 so that a tool
        // word's switch to a window shows.
        editorFlags = 0;
        cvarSystem->SetCVarString("r_fullscreen", "1");
        Parse(*c, test.args);
        // In the first row dmap ends the search: it switches to a window but leaves the flags at
        // 0, although guieditor follows.
        c->CheckToolMode();
        EXPECT_EQ(editorFlags, test.flags);
        EXPECT_EQ(cvarSystem->GetCVarBool("r_fullscreen"), !test.windowed);
    }
    editorFlags = 0;
}

TEST(CommandLineTest, UsageWordsIgnoreCase) {
    for (const char* word : {"--help", "-h", "-HELP", "-?", "/?"}) {
        EXPECT_TRUE(vxCommonLocal::IsUsageWord(word)) << word;
    }
    for (const char* word : {"-help2", "help", "+h"}) {
        EXPECT_FALSE(vxCommonLocal::IsUsageWord(word)) << word;
    }
}
