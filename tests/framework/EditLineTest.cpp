// The edit line: typing and the editing keys on a table of cases, the clipboard hand-offs, and
// Tab completion against a fixed set of commands, variables and argument completions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/EditLine.h"
#include "framework/KeyInput.h"
#include "tests/support/CVarSystemDouble.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Commands by name, each with the argument completions it offers (whole lines, as the command
// system hands them out).
class vxCompletionCmdSystem : public vxCmdSystemDouble {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> commands;

    void CommandCompletion(void (*callback)(const char* s)) override {
        for (const auto& command : commands) {
            callback(command.first.c_str());
        }
    }
    void ArgCompletion(const char* cmdString, void (*callback)(const char* s)) override {
        vxCmdArgs args;
        args.TokenizeString(cmdString, false);
        for (const auto& command : commands) {
            if (vxStr::CompareNoCase(command.first.c_str(), args.Argv(0)) == 0) {
                for (const std::string& line : command.second) {
                    callback(line.c_str());
                }
            }
        }
    }
};

// Variables by name in a fixed order, with their values.
class vxCompletionCVarSystem : public vxCVarSystemDouble {
public:
    std::vector<std::pair<std::string, std::string>> variables;

    const char* GetCVarString(const char* name) const override {
        for (const auto& variable : variables) {
            if (variable.first == name) {
                return variable.second.c_str();
            }
        }
        return "";
    }
    void CommandCompletion(void (*callback)(const char* s)) override {
        for (const auto& variable : variables) {
            callback(variable.first.c_str());
        }
    }
};

class EditLineTest : public testing::Test {
protected:
    vxCompletionCmdSystem commands;
    vxCompletionCVarSystem variables;
    vxScopedGlobal<vxCmdSystem> useCommands{cmdSystem, &commands};
    vxScopedGlobal<vxCVarSystem> useVariables{cvarSystem, &variables};

    void SetUp() override {
        vxKeyTable::Init();
        vxKeyTable::SetOverwriteMode(false);
        commands.commands = {
            {"com_cmd", {}}, {"exec", {"exec default.cfg", "exec demo.cfg"}}, {"echo", {}}, {"bind", {}}};
        variables.variables = {{"com_speeds", "0"}, {"com_showFPS", "1"}};
        testCommon.Reset();
    }
    void TearDown() override {
        vxKeyTable::Key_Event(K_CTRL, false);
        vxKeyTable::Key_Event(K_SHIFT, false);
        vxKeyTable::SetOverwriteMode(false);
        vxKeyTable::Shutdown();
    }
};

// One step of a case: a typed character, a key, or a key with Ctrl held.
enum stepKind_t { CH, KEY, CTRL };
struct Step {
    stepKind_t kind;
    int code;
};

void RunSteps(vxEditLine& line, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.kind == CH) {
            line.CharEvent(step.code);
        } else {
            vxKeyTable::Key_Event(K_CTRL, step.kind == CTRL);
            line.KeyDownEvent(step.code);
            vxKeyTable::Key_Event(K_CTRL, false);
        }
    }
}

// What the clipboard stub reports on standard output when it is handed text.
const char* const CLIPBOARD_SET = "TODO: Sys_SetClipboardData\n";

TEST_F(EditLineTest, EditingKeysChangeTextAndCursor) {
    struct Case {
        const char* name;
        const char* text;
        int cursor;
        std::vector<Step> steps;
        const char* expectedText;
        int expectedCursor;
        bool expectClipboard;
    };
    const Case cases[] = {
        {"backspace at 0", "abc", 0, {{CH, 8}}, "abc", 0, false},
        {"backspace (127) mid", "abc", 2, {{CH, 127}}, "ac", 1, false},
        {"delete at end", "abc", 3, {{KEY, K_DEL}}, "abc", 3, false},
        {"delete mid", "abc", 1, {{KEY, K_DEL}}, "ac", 1, false},
        {"insert mid", "ac", 1, {{CH, 'b'}}, "abc", 2, false},
        {"control codes ignored", "abc", 1, {{CH, 7}, {CH, 31}}, "abc", 1, false},
        {"ctrl-a and ctrl-e codes", "abc", 1, {{CH, 1}, {CH, 'x'}, {CH, 5}, {CH, 'y'}}, "xabcy", 5, false},
        {"ctrl-c code empties", "abc", 2, {{CH, 3}}, "", 0, false},
        {"left and right stop at the ends",
         "ab",
         0,
         {{KEY, K_LEFTARROW}, {KEY, K_RIGHTARROW}, {KEY, K_RIGHTARROW}, {KEY, K_RIGHTARROW}},
         "ab",
         2,
         false},
        {"ctrl-left to word start", "set  r_mode", 8, {{CTRL, K_LEFTARROW}}, "set  r_mode", 5, false},
        {"ctrl-left twice to 0", "set  r_mode", 8, {{CTRL, K_LEFTARROW}, {CTRL, K_LEFTARROW}}, "set  r_mode", 0, false},
        {"ctrl-right to next word", "set  r_mode", 1, {{CTRL, K_RIGHTARROW}}, "set  r_mode", 5, false},
        {"ctrl-right to end", "set  r_mode", 5, {{CTRL, K_RIGHTARROW}}, "set  r_mode", 11, false},
        {"home and end", "abc", 1, {{KEY, K_HOME}, {CH, 'x'}, {KEY, K_END}, {CH, 'y'}}, "xabcy", 5, false},
        {"ctrl+a and ctrl+e keys", "abc", 1, {{CTRL, 'a'}, {CH, 'x'}, {CTRL, 'e'}, {CH, 'y'}}, "xabcy", 5, false},
        {"ctrl-w cuts the word", "bind x say hello", 16, {{CTRL, 'w'}}, "bind x say ", 11, true},
        {"ctrl-w then ctrl-u", "bind x say hello", 16, {{CTRL, 'w'}, {CTRL, 'u'}}, "", 0, true},
        {"ctrl-w at 0", "abc", 0, {{CTRL, 'w'}}, "abc", 0, false},
        {"ctrl-u keeps the rest", "abc def", 4, {{CTRL, 'u'}}, "def", 0, true},
        {"ctrl-k cuts to the end", "hello world", 5, {{CTRL, 'k'}}, "hello", 5, true},
        {"ctrl-k at the end", "hello", 5, {{CTRL, 'k'}}, "hello", 5, false},
        {"ctrl-d cuts word and blanks", "one two  three", 4, {{CTRL, 'd'}}, "one three", 4, true},
        {"ctrl-d at the end", "one", 3, {{CTRL, 'd'}}, "one", 3, false},
        {"ctrl-t swaps", "ab", 1, {{CTRL, 't'}}, "ba", 2, false},
        {"ctrl-t at 0", "ab", 0, {{CTRL, 't'}}, "ab", 0, false},
        {"ctrl-t at the end", "ab", 2, {{CTRL, 't'}}, "ab", 2, false},
        {"ctrl-c key copies", "abc", 1, {{CTRL, 'c'}}, "abc", 1, true},
        {"ctrl-x cuts all", "abc", 1, {{CTRL, 'x'}}, "", 0, true},
        {"ctrl-z empties without copying", "abc", 1, {{CTRL, 'z'}}, "", 0, false},
        {"ctrl with an upper-case key", "abc", 1, {{CTRL, 'Z'}}, "", 0, false},
        {"ctrl-q does nothing", "abc", 1, {{CTRL, 'q'}}, "abc", 1, false},
        {"overwrite mode", "abc", 0, {{KEY, K_INS}, {CH, 'x'}, {CH, 'y'}, {KEY, K_INS}, {CH, 'z'}}, "xyzc", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxEditLine line;
        line.SetWidthInChars(78);
        line.SetBuffer(c.text);
        line.SetCursor(c.cursor);
        testing::internal::CaptureStdout();
        RunSteps(line, c.steps);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(line.GetBuffer(), c.expectedText);
        EXPECT_EQ(line.GetCursor(), c.expectedCursor);
        EXPECT_EQ(out.find(CLIPBOARD_SET) != std::string::npos, c.expectClipboard) << out;
        EXPECT_FALSE(vxKeyTable::GetOverwriteMode());
    }
}

TEST_F(EditLineTest, FullLineIgnoresTyping) {
    vxEditLine line;
    line.SetWidthInChars(78);
    for (int i = 0; i < 300; i++) {
        line.CharEvent('a' + i % 26);
    }
    EXPECT_EQ(strlen(line.GetBuffer()), 255u);
    EXPECT_EQ(line.GetCursor(), 255);

    // Overwriting at position 255 is ignored too; inside the line it replaces.
    vxKeyTable::SetOverwriteMode(true);
    line.CharEvent('!');
    EXPECT_EQ(strlen(line.GetBuffer()), 255u);
    line.SetCursor(0);
    line.CharEvent('!');
    EXPECT_EQ(line.GetBuffer()[0], '!');
    EXPECT_EQ(strlen(line.GetBuffer()), 255u);

    line.SetBuffer(std::string(400, 'x').c_str());
    EXPECT_EQ(strlen(line.GetBuffer()), 255u);
    EXPECT_EQ(line.GetCursor(), 255);
}

// A cursor put past the text (or before it) edits at the text's end (or start), never outside it.
TEST_F(EditLineTest, ACursorOutsideTheTextEditsAtItsEnds) {
    vxEditLine line;
    line.SetWidthInChars(78);
    line.SetBuffer("abc");
    line.SetCursor(200);
    line.CharEvent('x');
    EXPECT_STREQ(line.GetBuffer(), "abcx");
    EXPECT_EQ(line.GetCursor(), 4);
    line.SetCursor(50);
    line.CharEvent(8);
    EXPECT_STREQ(line.GetBuffer(), "abc");
    line.SetCursor(-7);
    line.CharEvent('y');
    EXPECT_STREQ(line.GetBuffer(), "yabc");
    line.SetCursor(90);
    line.KeyDownEvent(K_DEL);
    EXPECT_STREQ(line.GetBuffer(), "yabc");
}

TEST_F(EditLineTest, PasteWithAnEmptyClipboardTypesNothing) {
    vxEditLine line;
    line.SetWidthInChars(78);
    line.SetBuffer("abc");
    testing::internal::CaptureStdout();
    line.CharEvent(22);
    vxKeyTable::Key_Event(K_SHIFT, true);
    line.KeyDownEvent(K_INS);
    vxKeyTable::Key_Event(K_SHIFT, false);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(line.GetBuffer(), "abc");
    // Shift+INS pastes; it does not flip the overwrite mode.
    EXPECT_FALSE(vxKeyTable::GetOverwriteMode());
}

// Presses Tab `tabs` times on the text and gives the text after each press.
std::vector<std::string> Tabs(vxEditLine& line, int tabs) {
    std::vector<std::string> shown;
    for (int i = 0; i < tabs; i++) {
        line.AutoComplete();
        shown.push_back(line.GetBuffer());
    }
    return shown;
}

TEST_F(EditLineTest, TabCompletesNamesAndArguments) {
    struct Case {
        const char* text;
        std::vector<std::string> afterEachTab;
        int cursor;  // after the last Tab
    };
    const Case cases[] = {
        // Several names: the common prefix, then the matches one by one, wrapping.
        {"com_", {"com_", "com_speeds", "com_showFPS", "com_cmd", "com_speeds"}, 4},
        {"com_s", {"com_s", "com_showFPS", "com_speeds"}, 5},
        // One name: completed with a blank; the next Tab completes its arguments.
        {"ex", {"exec ", "exec de", "exec demo.cfg", "exec default.cfg"}, 7},
        {"exec dem", {"exec demo.cfg", "exec demo.cfg"}, 13},
        // Case does not matter; what is typed after the name is kept when no argument matches.
        {"COM_SP", {"com_speeds "}, 11},
        {"echo hi there", {"echo hi there"}, 13},
        {"e", {"e"}, 1},
        {"zzz", {"zzz"}, 3},
        {"", {""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vxEditLine line;
        line.SetWidthInChars(78);
        line.SetBuffer(c.text);
        EXPECT_EQ(Tabs(line, static_cast<int>(c.afterEachTab.size())), c.afterEachTab);
        EXPECT_EQ(line.GetCursor(), c.cursor);
    }
}

TEST_F(EditLineTest, TabListsTheCandidates) {
    vxEditLine line;
    line.SetWidthInChars(78);
    line.SetBuffer("com_");
    line.AutoComplete();
    EXPECT_EQ(testCommon.printed,
              "]com_\n"
              "    com_cmd\n"
              "    com_speeds^7 = \"0\"\n"
              "    com_showFPS^7 = \"1\"\n");

    // Cycling prints nothing more.
    testCommon.Reset();
    line.AutoComplete();
    EXPECT_EQ(testCommon.printed, "");

    testCommon.Reset();
    line.SetBuffer("exec ");
    line.AutoComplete();
    EXPECT_EQ(testCommon.printed,
              "]exec de\n"
              "    exec default.cfg\n"
              "    exec demo.cfg\n");

    // Nothing matches or nothing typed: nothing listed.
    testCommon.Reset();
    line.SetBuffer("zzz");
    line.AutoComplete();
    line.SetBuffer("");
    line.AutoComplete();
    EXPECT_EQ(testCommon.printed, "");
}

TEST_F(EditLineTest, EditingAfterCyclingDropsTheUnconfirmedPart) {
    vxEditLine line;
    line.SetWidthInChars(78);
    line.SetBuffer("com_");
    Tabs(line, 2);
    ASSERT_STREQ(line.GetBuffer(), "com_speeds");
    EXPECT_EQ(line.GetAutoCompleteLength(), 4);

    // RIGHTARROW confirms up to the cursor; a later key drops only what lies beyond it.
    line.KeyDownEvent(K_RIGHTARROW);
    line.KeyDownEvent(K_RIGHTARROW);
    EXPECT_EQ(line.GetAutoCompleteLength(), 6);
    line.KeyDownEvent('x');
    EXPECT_STREQ(line.GetBuffer(), "com_sp");
    EXPECT_EQ(line.GetCursor(), 6);
    EXPECT_EQ(line.GetAutoCompleteLength(), 0);

    // DEL with a completion pending only drops the completion.
    line.SetBuffer("com_");
    Tabs(line, 2);
    line.KeyDownEvent(K_DEL);
    EXPECT_STREQ(line.GetBuffer(), "com_");
    EXPECT_EQ(line.GetCursor(), 4);

    // Modifier keys leave the completion alone.
    line.SetBuffer("com_");
    Tabs(line, 2);
    line.KeyDownEvent(K_SHIFT);
    line.KeyDownEvent(K_CAPSLOCK);
    EXPECT_STREQ(line.GetBuffer(), "com_speeds");
}

}  // namespace
