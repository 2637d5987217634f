// The console's text and input: colours and word wrapping in the scroll-back ring, "clear" and
// "conDump" (against a golden file), the input line's history and scrolling keys, the console
// key, and the history file with its round trip and damaged records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/ConsoleLocal.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Keeps what is written in the string it was given.
class vxStringFile : public vxFile {
public:
    // Opening empties the target, as opening a real file for writing does. The file keeps a
    // reference, so the string must outlive it.
    explicit vxStringFile(std::string& target) : text(target) { text.clear(); }
    int Write(const void* buffer, int len) override {
        text.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }

private:
    // Refers to a value inside the file system's map. A std::map does not move its values when
    // other names are added, so the reference stays good while that entry exists.
    std::string& text;
};

// Files live in a map by name; "readonly/" names cannot be written.
class vxMemoryFileSystem : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    // Names in the order they were asked for, refused ones included.
    std::vector<std::string> written;

    vxFile* OpenFileWrite(const char* relativePath, const char*) override {
        // The name is noted before the "readonly/" check. An empty list therefore proves that the
        // console gave up before it tried to open anything.
        written.push_back(relativePath);
        if (strncmp(relativePath, "readonly/", 9) == 0) {
            return nullptr;
        }
        return new vxStringFile(files[relativePath]);
    }
    int WriteFile(const char* relativePath, const void* buffer, int size, const char*) override {
        written.push_back(relativePath);
        if (strncmp(relativePath, "readonly/", 9) == 0) {
            return -1;
        }
        // The size is passed on because history records hold zero bytes; a plain C string copy
        // would stop at the first one.
        files[relativePath].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
    vxFile* OpenFileReadDefault(const char* relativePath, bool, const char*) override {
        // find() rather than [], since [] would add an empty file under a missing name and the "no
        // file" case could no longer be told apart.
        auto it = files.find(relativePath);
        if (it == files.end()) {
            return nullptr;
        }
        return new vxFile_Memory(relativePath, it->second.c_str(), static_cast<int>(it->second.size()));
    }
};

// Records the registered commands and the buffered text.
class vxRecordingCmdSystem : public vxCmdSystemDouble {
public:
    // Keyed by name, so a test that builds a second console replaces the handlers of the first
    // instead of adding to them.
    std::map<std::string, cmdHandlerFn> handlers;
    std::string buffered;

    void AddCommand(const char* name, cmdHandlerFn handler, int, const char*, argCompletionFn) override {
        handlers[name] = handler;
    }
    void RemoveCommand(const char* name) override { handlers.erase(name); }
    void BufferCommandText(cmdExecution_t exec, const char* text) override {
        // The console must queue what the user typed, not run it on the spot; another mode fails
        // the test.
        EXPECT_EQ(exec, EXEC_APPEND);
        // Joined with no separator, so the "\n" seen after each command in the expected text comes
        // from the console itself.
        buffered += text;
    }

    // Runs a registered command the way the buffer would.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        auto it = handlers.find(args.Argv(0));
        // ASSERT_NE returns from Run alone: an unknown command is reported and its handler is not
        // called, but the calling test goes on.
        ASSERT_NE(it, handlers.end()) << line;
        it->second(args);
    }
};

// Returns the fixture's bytes, or an empty string and a test failure if it cannot be opened.
// ADD_FAILURE is used because the ASSERT macros need a function that returns void.
std::string ReadFixture(const char* name) {
    const std::string path = std::string(VX_TEST_DATA) + "/console/" + name;
    std::string text;
    // Binary mode keeps line endings as they are, so the golden comparison is byte for byte on
    // each platform.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "missing fixture " << path;
        return text;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        text.append(chunk, n);
    }
    fclose(f);
    return text;
}

// A history file record: a 32-bit little-endian length and the characters.
std::string Record(const std::string& text) {
    // Built with shifts, so the bytes do not depend on the host's byte order. Record("ab") gives
    // 02 00 00 00 and then 'a' 'b'.
    const uint32_t n = static_cast<uint32_t>(text.size());
    std::string bytes;
    bytes += static_cast<char>(n & 0xff);
    bytes += static_cast<char>((n >> 8) & 0xff);
    bytes += static_cast<char>((n >> 16) & 0xff);
    bytes += static_cast<char>((n >> 24) & 0xff);
    return bytes + text;
}

// A length with no text behind it, for records that claim more than the file holds. The argument
// is unsigned so that a negative length can be given by its bit pattern.
std::string LengthOnly(uint32_t n) {
    std::string bytes;
    for (int i = 0; i < 4; i++) {
        bytes += static_cast<char>((n >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Sets up a console on top of the doubles. Member order matters: members are destroyed in reverse,
// so the two scoped globals go before the doubles they point at.
class ConsoleTest : public testing::Test {
protected:
    vxMemoryFileSystem files;
    vxRecordingCmdSystem commands;
    std::unique_ptr<vxConsoleLocal> con;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxScopedGlobal<vxCmdSystem> useCommands{cmdSystem, &commands};

    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        vxKeyTable::Init();
        // Not zero, so a time stamped by the console differs from the 0 that ClearNotifyLines
        // leaves.
        frameTime = 1000;
        con.reset(new vxConsoleLocal);
        con->Init();
        // Comes after Init so that anything printed during start-up is not counted in a test's
        // expected output.
        testCommon.Reset();
    }
    void TearDown() override {
        // Must run here, while the command double is still installed: the removal of "clear" and
        // "conDump" is checked on that double just below.
        con->Shutdown();
        EXPECT_EQ(commands.handlers.count("clear"), 0u);
        EXPECT_EQ(commands.handlers.count("conDump"), 0u);
        // The key table is shared by all tests, and several of them end with Ctrl or Shift held
        // down. Releasing both keeps the next test from starting with a modifier.
        vxKeyTable::Key_Event(K_CTRL, false);
        vxKeyTable::Key_Event(K_SHIFT, false);
        vxKeyTable::Shutdown();
        frameTime = 0;
    }

    int Cell(int line, int x) const { return con->textBuffer[(line % CON_TOTAL_LINES) * CON_LINE_WIDTH + x]; }
    std::string LineText(int line) const {
        std::string text;
        for (int x = 0; x < CON_LINE_WIDTH; x++) {
            text += static_cast<char>(Cell(line, x) & 0xff);
        }
        // Cuts trailing blanks but keeps leading ones. On a blank line find_last_not_of returns
        // npos, and npos + 1 wraps to 0, which gives an empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // Sends the event straight to the console with the second argument true, so it is handled
    // although the console was never opened. The key table is not touched: a held Ctrl or Shift
    // has to be set with Key_Event.
    void Key(int key, bool down = true) {
        sysEvent_t event = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        con->ProcessEvent(&event, true);
    }
    void Type(const char* text) {
        for (const char* c = text; *c; c++) {
            // Goes through unsigned char so that a byte above 127 would not become a negative
            // character code.
            sysEvent_t event = {SYSEV_CHAR, static_cast<unsigned char>(*c), 0, 0, nullptr};
            con->ProcessEvent(&event, true);
        }
    }
    void Enter(const char* text) {
        Type(text);
        Key(K_ENTER);
    }
};

TEST_F(ConsoleTest, ColourEscapesSetTheCellColour) {
    con->Print("^1red ^0back ^ x^");
    const char* expected = "red back ^ x^";
    // "red " is 4 cells in colour 1, and ^0 returns to colour 5 for the other 9. A caret before a
    // space or at the end of the text is not an escape and is printed, which makes 13 cells.
    const int colors[] = {1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    for (int x = 0; x < 13; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Cell(0, x), (colors[x] << 8) | expected[x]);
    }
    EXPECT_EQ(con->column, 13);

    // Every call starts in colour 5; other escape characters pick their code AND 15.
    con->Print("a^Bb");
    EXPECT_EQ(Cell(0, 13), (5 << 8) | 'a');
    // 'B' is 0x42, so the colour is 0x42 & 15 = 2. The escape itself takes no cell: 'b' lands
    // directly after 'a'.
    EXPECT_EQ(Cell(0, 14), (('B' & 15) << 8) | 'b');
}

TEST_F(ConsoleTest, WrapsWordsAndTabs) {
    struct Case {
        const char* name;
        std::string before;  // printed first, to reach a column
        std::string text;
        int line;  // where the text's first character lands
        int x;
        int endLine;
        int endColumn;
    };
    const Case cases[] = {
        {"77-character word at column 5 moves down", "abcd ", std::string(77, 'w'), 1, 0, 1, 77},
        {"word that fits stays", "abcd ", std::string(72, 'w'), 0, 5, 0, 77},
        {"word that reaches the end moves down", "abcd ", std::string(73, 'w'), 1, 0, 1, 73},
        {"80-character word is broken at 78", "abcd ", std::string(80, 'w'), 0, 5, 1, 7},
        {"78-character word at column 0", "", std::string(78, 'w'), 0, 0, 1, 0},
        {"tab at column 0", "", "\t", 0, 0, 0, 4},
        {"tab at column 5", "abcde", "\t", 0, 5, 0, 8},
        {"tab at column 77", std::string(77, 'a'), "\t", 0, 77, 1, 0},
        {"carriage return", "abc", "\rX", 0, 0, 0, 1},
        {"new line", "abc", "\nX", 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new console for each case, so that line and column start at 0 again.
        con.reset(new vxConsoleLocal);
        con->Init();
        con->Print(c.before.c_str());
        con->Print(c.text.c_str());
        // A carriage return or new line leaves no cell of its own, so the character after it is
        // the one to look for.
        const int first = c.text[0] == '\r' || c.text[0] == '\n' ? c.text[1] : c.text[0];
        EXPECT_EQ(Cell(c.line, c.x) & 0xff, c.text[0] == '\t' ? ' ' : first);
        EXPECT_EQ(con->currentLine, c.endLine);
        EXPECT_EQ(con->column, c.endColumn);
    }

    // A tab writes blank cells in the current colour.
    con.reset(new vxConsoleLocal);
    con->Init();
    // The escape does not count towards the tab stop: "ab" fills columns 0 and 1, the tab 2 and 3,
    // and 'c' lands in 4.
    con->Print("^2ab\tc");
    EXPECT_EQ(Cell(0, 2), (2 << 8) | ' ');
    EXPECT_EQ(Cell(0, 3), (2 << 8) | ' ');
    EXPECT_EQ(Cell(0, 4), (2 << 8) | 'c');
}

TEST_F(ConsoleTest, OldLinesAreOverwrittenAndPageUpStopsAtTheOldest) {
    for (int i = 0; i < CON_TOTAL_LINES + 10; i++) {
        char text[32];
        snprintf(text, sizeof(text), "line %d\n", i);
        con->Print(text);
    }
    EXPECT_EQ(con->currentLine, CON_TOTAL_LINES + 10);
    EXPECT_EQ(con->displayLine, con->currentLine);
    // Line 10 took the row of line 10 + 2520; line 11 is the oldest one kept.
    EXPECT_EQ(LineText(CON_TOTAL_LINES + 9), "line 2529");
    EXPECT_EQ(LineText(11), "line 11");

    // Each press moves two lines, so 2000 presses ask for 4000, well past the 2519 available. The
    // view must stop at 2530 - 2519 = 11, the oldest line kept.
    for (int i = 0; i < 2000; i++) {
        Key(K_PGUP);
    }
    EXPECT_EQ(con->displayLine, con->currentLine - (CON_TOTAL_LINES - 1));
    EXPECT_NE(con->pageKeyTime, -1);
    Key(K_PGDN);
    EXPECT_EQ(con->displayLine, con->currentLine - (CON_TOTAL_LINES - 1) + 2);
    Key(K_MWHEELUP);
    EXPECT_EQ(con->displayLine, con->currentLine - (CON_TOTAL_LINES - 1));
    for (int i = 0; i < 2000; i++) {
        Key(K_MWHEELDOWN);
    }
    EXPECT_EQ(con->displayLine, con->currentLine);

    vxKeyTable::Key_Event(K_CTRL, true);
    Key(K_HOME);
    EXPECT_EQ(con->displayLine, 0);
    Key(K_END);
    EXPECT_EQ(con->displayLine, con->currentLine);
}

TEST_F(ConsoleTest, ClearBlanksEveryCellAndKeepsCounting) {
    con->Print("one\ntwo\nthr");
    // Scrolls the view away from the newest line, so that the check on displayLine shows "clear"
    // bringing it back.
    Key(K_PGUP);
    commands.Run("clear");
    for (int i = 0; i < CON_TOTAL_LINES * CON_LINE_WIDTH; i++) {
        ASSERT_EQ(con->textBuffer[i], CON_BLANK_CELL) << i;
    }
    EXPECT_EQ(con->currentLine, 2);
    EXPECT_EQ(con->column, 3);
    EXPECT_EQ(con->displayLine, 2);
    con->Print("ee");
    // Printing goes on at column 3, where "thr" ended, so three blanks stand before the new text.
    EXPECT_EQ(LineText(2), "   ee");

    // Ctrl+L does the same.
    con->Print("\nfour");
    vxKeyTable::Key_Event(K_CTRL, true);
    Key('l');
    EXPECT_EQ(LineText(3), "");
}

TEST_F(ConsoleTest, DumpMatchesTheGoldenFile) {
    std::string sentence;
    for (int i = 0; i < 3; i++) {
        sentence += "The quick brown fox jumps over the lazy dog. ";
    }
    // Covers leading empty lines, a colour escape with a tab, a 135-character sentence that must
    // wrap, a word too long for a row, and a last line with no new line after it.
    const std::string texts[] = {
        "\n\n", "first line\n", "^1red ^0back\tx\n", sentence + "\n", std::string(80, 'x') + "\n", "last"};
    for (const std::string& text : texts) {
        con->Print(text.c_str());
    }
    commands.Run("conDump log");
    // con->Print fills the console's own buffer and does not show up here, so the message from the
    // dump is the whole printed text.
    EXPECT_EQ(testCommon.printed, "Dumped console text to log.txt.\n");
    ASSERT_EQ(files.written, std::vector<std::string>{"log.txt"});
    EXPECT_EQ(files.files["log.txt"], ReadFixture("condump.txt"));

    // A name with an extension keeps it.
    commands.Run("conDump out.log");
    EXPECT_EQ(files.written.back(), "out.log");
}

TEST_F(ConsoleTest, DumpRefusesBadArgumentsAndPaths) {
    struct Case {
        const char* line;
        const char* printed;
    };
    // One argument is required, no more and no fewer. The refused paths cover a leading slash, a
    // drive letter, and ".." both at the start and further in.
    const Case cases[] = {
        {"conDump", "usage: conDump <filename>\n"},
        {"conDump a b", "usage: conDump <filename>\n"},
        {"conDump \"/tmp/x\"", "conDump: \"/tmp/x\" may not be an absolute path or contain \"..\"\n"},
        {"conDump \"c:x\"", "conDump: \"c:x\" may not be an absolute path or contain \"..\"\n"},
        {"conDump \"../x\"", "conDump: \"../x\" may not be an absolute path or contain \"..\"\n"},
        {"conDump \"logs/../../x\"", "conDump: \"logs/../../x\" may not be an absolute path or contain \"..\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testCommon.Reset();
        commands.Run(c.line);
        EXPECT_EQ(testCommon.printed, c.printed);
    }
    // Attempts are recorded even when they fail, so this shows that the names were refused before
    // any file was opened.
    EXPECT_TRUE(files.written.empty());

    // A file that cannot be written: a warning, and no claim of success.
    testCommon.Reset();
    commands.Run("conDump \"readonly/x\"");
    EXPECT_EQ(testCommon.printed, "");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("couldn't write readonly/x.txt"), std::string::npos);
}

TEST_F(ConsoleTest, EnterBuffersTheLineAndKeepsHistory) {
    Enter("echo hi");
    EXPECT_EQ(commands.buffered, "echo hi\n");
    EXPECT_EQ(testCommon.printed, "]echo hi\n");
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");
    Enter("echo hi");
    Enter("");
    Enter("");
    Enter("other");
    // Repeats are still run each time; only the history leaves them out.
    EXPECT_EQ(commands.buffered, "echo hi\necho hi\n\n\nother\n");
    // The repeated line and the repeated empty line are stored once.
    EXPECT_EQ(con->nextHistoryLine, 3);

    // The history is "echo hi", "", "other". The fourth press is already at the oldest line and
    // stays there.
    const char* back[] = {"other", "", "echo hi", "echo hi"};
    for (const char* expected : back) {
        Key(K_UPARROW);
        EXPECT_STREQ(con->inputLine.GetBuffer(), expected);
    }
    Key(K_DOWNARROW);
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");
    vxKeyTable::Key_Event(K_CTRL, true);
    Key('n');
    EXPECT_STREQ(con->inputLine.GetBuffer(), "other");
    // One step past the newest entry is the empty line being typed; a further step stays on it.
    Key('n');
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");
    Key('n');
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");
    Key('p');
    EXPECT_STREQ(con->inputLine.GetBuffer(), "other");
}

TEST_F(ConsoleTest, UpArrowStopsSixtyFourLinesBack) {
    // After 100 lines the next one is number 100. With 64 slots the walk back ends at 100 - 64 =
    // 36, and 100 % 64 is also 36, hence the shared slot.
    for (int i = 0; i < 100; i++) {
        Enter(("cmd" + std::to_string(i)).c_str());
    }
    for (int i = 0; i < 70; i++) {
        Key(K_UPARROW);
    }
    // Line 36 shares its slot with the empty newest entry, which took it over.
    EXPECT_EQ(con->historyLine, 36);
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");
    Key(K_DOWNARROW);
    EXPECT_STREQ(con->inputLine.GetBuffer(), "cmd37");
}

TEST_F(ConsoleTest, OtherKeysReachTheInputLine) {
    Type("abc");
    Key(K_LEFTARROW);
    Key(K_BACKSPACE);  // a key press; the character event does the deleting
    // The cursor stands at 2, between 'b' and 'c', so 'b' goes and the cursor moves to 1. Had the
    // key press deleted as well, only "c" would be left.
    Type("\x7f");
    EXPECT_STREQ(con->inputLine.GetBuffer(), "ac");
    vxKeyTable::Key_Event(K_CTRL, true);
    Key(K_HOME);  // Ctrl+HOME scrolls the text, not the line
    EXPECT_EQ(con->inputLine.GetCursor(), 1);
    vxKeyTable::Key_Event(K_CTRL, false);
    Key(K_HOME);
    EXPECT_EQ(con->inputLine.GetCursor(), 0);
    // Releases are swallowed; other event types are not.
    sysEvent_t mouse = {SYSEV_MOUSE, 1, 1, 0, nullptr};
    EXPECT_FALSE(con->ProcessEvent(&mouse, true));
    sysEvent_t release = {SYSEV_KEY, 'a', 0, 0, nullptr};
    EXPECT_TRUE(con->ProcessEvent(&release, true));
}

TEST_F(ConsoleTest, ConsoleKeyOpensAndCloses) {
    // Fixes the keyboard layout so that the console key does not depend on the machine. It is set
    // back to "auto" at the end because the variable outlives this test.
    cvarSystem->SetCVarString("in_kbd", "english");
    const int consoleKey = Sys_GetConsoleKey(false);
    ASSERT_EQ(consoleKey, '`');
    // Built by hand instead of with Key(), which passes true: here the console has to decide from
    // its own open or closed state.
    sysEvent_t press = {SYSEV_KEY, consoleKey, 1, 0, nullptr};
    sysEvent_t release = {SYSEV_KEY, consoleKey, 0, 0, nullptr};
    sysEvent_t typed = {SYSEV_CHAR, consoleKey, 0, 0, nullptr};
    sysEvent_t letter = {SYSEV_KEY, 'a', 1, 0, nullptr};

    // Closed: only the console key is taken.
    EXPECT_FALSE(con->ProcessEvent(&letter, false));
    EXPECT_TRUE(con->ProcessEvent(&press, false));
    EXPECT_TRUE(con->Active());
    EXPECT_FLOAT_EQ(con->targetFraction, 0.5f);
    // The slide starts from the current frame's time; the key press sets the target height, not
    // the height shown.
    EXPECT_EQ(con->fractionTime, frameTime);
    EXPECT_TRUE(cvarSystem->GetCVarBool("ui_chat"));
    EXPECT_TRUE(con->ProcessEvent(&release, false));
    // The toggle character is swallowed, not typed.
    EXPECT_TRUE(con->ProcessEvent(&typed, false));
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");

    EXPECT_TRUE(con->ProcessEvent(&press, false));
    EXPECT_FALSE(con->Active());
    EXPECT_FLOAT_EQ(con->targetFraction, 0.0f);
    EXPECT_FALSE(cvarSystem->GetCVarBool("ui_chat"));

    // With Shift, a smaller console; the shifted character is swallowed too.
    vxKeyTable::Key_Event(K_SHIFT, true);
    EXPECT_TRUE(con->ProcessEvent(&press, false));
    EXPECT_FLOAT_EQ(con->targetFraction, 0.2f);
    sysEvent_t typedShifted = {SYSEV_CHAR, '~', 0, 0, nullptr};
    EXPECT_TRUE(con->ProcessEvent(&typedShifted, false));
    EXPECT_STREQ(con->inputLine.GetBuffer(), "");
    con->Close();
    EXPECT_FALSE(con->Active());
    // Close() takes effect at once: shownFraction is 0 with no frame in between.
    EXPECT_FLOAT_EQ(con->shownFraction, 0.0f);
    cvarSystem->SetCVarString("in_kbd", "auto");
}

TEST_F(ConsoleTest, HistorySavesOldestFirstAndLoadsBack) {
    Enter("first");
    Enter("ab");
    con->SaveHistory();
    ASSERT_EQ(files.files.count("consolehistory.dat"), 1u);
    // 4 + 5 + 4 + 2 = 15 bytes. The size must be given, or the string would end at the first zero
    // byte.
    EXPECT_EQ(files.files["consolehistory.dat"], std::string("\x05\0\0\0first\x02\0\0\0ab", 15));

    // Init is not called on this second console, so the commands registered by the first are left
    // alone.
    std::unique_ptr<vxConsoleLocal> loaded(new vxConsoleLocal);
    loaded->LoadHistory();
    EXPECT_EQ(loaded->nextHistoryLine, 2);
    // Points just past the newest entry, so the first press of the up arrow would show "ab".
    EXPECT_EQ(loaded->historyLine, 2);
    EXPECT_STREQ(loaded->history[0].GetBuffer(), "first");
    EXPECT_STREQ(loaded->history[1].GetBuffer(), "ab");
    EXPECT_TRUE(testCommon.warnings.empty());

    // After wrapping the ring the oldest comes first; the empty newest entry holds a slot, so
    // 63 lines are kept.
    for (int i = 0; i < 70; i++) {
        Enter(("cmd" + std::to_string(i)).c_str());
    }
    con->SaveHistory();
    std::unique_ptr<vxConsoleLocal> wrapped(new vxConsoleLocal);
    wrapped->LoadHistory();
    EXPECT_EQ(wrapped->nextHistoryLine, 63);
    // 2 + 70 = 72 lines were entered. Number 72 is the empty entry and has taken the slot of
    // number 8, so 9 to 71 remain; number 9 is "cmd7".
    EXPECT_STREQ(wrapped->history[0].GetBuffer(), "cmd7");
    EXPECT_STREQ(wrapped->history[62].GetBuffer(), "cmd69");
}

TEST_F(ConsoleTest, HistoryLoadsAtMostSixtyFourAndKeepsLongLinesShort) {
    std::string file;
    for (int i = 0; i < 80; i++) {
        file += Record("line" + std::to_string(i));
    }
    files.files["consolehistory.dat"] = file;
    con->LoadHistory();
    // Reading stops after 64 records and keeps the first ones in the file, so "line64" to "line79"
    // are not loaded.
    EXPECT_EQ(con->nextHistoryLine, 64);
    EXPECT_STREQ(con->history[63].GetBuffer(), "line63");

    // The long line is cut to 255 characters, but all 300 bytes must be read past; otherwise the
    // next length would be taken from the middle of the text.
    files.files["consolehistory.dat"] = Record(std::string(300, 'q')) + Record("next");
    con->LoadHistory();
    // Loading starts again at entry 0 and does not add to the 64 lines already there.
    EXPECT_EQ(con->nextHistoryLine, 2);
    EXPECT_EQ(std::string(con->history[0].GetBuffer()), std::string(255, 'q'));
    EXPECT_STREQ(con->history[1].GetBuffer(), "next");
    EXPECT_TRUE(testCommon.warnings.empty());

    // No file: nothing changes.
    files.files.clear();
    con->LoadHistory();
    EXPECT_EQ(con->nextHistoryLine, 2);
}

TEST_F(ConsoleTest, DamagedHistoryStopsWithAMessage) {
    struct Case {
        const char* name;
        std::string file;
        int kept;
    };
    // Whole records before the damage are kept, and the damaged one is not stored even in part.
    // 0x7fffffff is the largest signed length, and 0xfffffff0 reads as -16 when signed; both must
    // be rejected before they are used as a size.
    const Case cases[] = {
        {"cut inside the length", Record("good") + std::string("\x03\0", 2), 1},
        {"cut inside the text", Record("good") + LengthOnly(10) + "abc", 1},
        {"length beyond the file", LengthOnly(0x7fffffff) + "abc", 0},
        {"negative length", Record("a") + Record("b") + LengthOnly(0xfffffff0u) + "abcd", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testCommon.Reset();
        std::unique_ptr<vxConsoleLocal> loaded(new vxConsoleLocal);
        files.files["consolehistory.dat"] = c.file;
        loaded->LoadHistory();
        EXPECT_EQ(loaded->nextHistoryLine, c.kept);
        if (c.kept > 0) {
            EXPECT_STREQ(loaded->history[0].GetBuffer(), c.kept == 1 ? "good" : "a");
        }
        // Exactly one warning: loading ends at the first bad record and does not try to find the
        // next.
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_NE(testCommon.warnings[0].find("Error reading from console history file consolehistory.dat"),
                  std::string::npos)
            << testCommon.warnings[0];
    }
}

TEST_F(ConsoleTest, NotifyTimesFollowThePrintedLines) {
    frameTime = 5000;
    con->Print("a\nb");
    EXPECT_EQ(con->notifyTimes[0], 5000);
    EXPECT_EQ(con->notifyTimes[1], 5000);
    frameTime = 6000;
    con->Print("");
    // Even an empty string stamps the current line with the new time.
    EXPECT_EQ(con->notifyTimes[1], 6000);
    con->ClearNotifyLines();
    for (int time : con->notifyTimes) {
        EXPECT_EQ(time, 0);
    }
}

}  // namespace
