// The command system: registration and the command list, the buffer's line splitting, order and
// overflow rules, wait, the built-in commands, the multiplayer refusal, the tokenized-argument
// queue, loop protection, completion and the engine-reload hand-off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/files/FileSystem.h"
#include "tests/support/CVarSystemDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// The capacity the overflow tests calculate against. Appended text may bring the buffer to 65,535
// bytes at most, while an insertion, counting the line feed put behind it, may use all 65,536.
const int BUFFER_SIZE = 65536;

// What the "rec" command was run with: its arguments after the command word, joined by blanks.
std::vector<std::string> ran;
// Args(1, -1) joins from the word after the command to the last one. A run without arguments still
// adds an empty string, so the number of entries equals the number of runs.
void Rec_f(const vxCmdArgs& args) { ran.push_back(args.Args(1, -1)); }
// The "other " prefix shows which handler ran when two commands have names that differ only in
// letter case. Without arguments the entry is "other " with its trailing blank.
void Other_f(const vxCmdArgs& args) { ran.push_back(std::string("other ") + args.Args(1, -1)); }
void Nothing_f(const vxCmdArgs&) {}
// SetUp does not reset this counter, so a test that registers Count_f must set it to 0 before it
// runs anything.
int counted;
void Count_f(const vxCmdArgs&) { counted++; }

std::vector<std::string> completions;
// Completion reports its matches through a plain function pointer that carries no context, so the
// matches have to land in a global.
void Collect(const char* s) { completions.push_back(s); }

bool testMultiplayer;
// The command system asks this function only after a test has passed it to SetMultiplayerQuery.
// The flag can then be switched during the test without registering again.
bool IsTestMultiplayer() { return testMultiplayer; }

// Reads files from the fixture folder and answers listings from a table.
class vxFakeFileSystem : public vxFileSystemDouble {
public:
    // Holds the paths in the order they were asked for, after exec has decided on the extension.
    // Files that turn out not to exist are listed as well.
    std::vector<std::string> reads;
    // Goes up with a successful ReadFile and down with FreeFile. TearDown expects 0, so a file
    // text that is never given back fails the test that read it.
    int openBuffers = 0;
    // The key is the folder exactly as requested, a bar and the extension. "/" as the extension
    // asks for subfolders, so "maps|/" holds the folders below maps.
    std::map<std::string, std::vector<std::string>> listings;  // "path|extension" -> names
    std::map<std::string, std::string> madeFiles;              // files a test builds, by name
    // Lets a completion test tell a cached answer from a fresh one: the matches are the same, but
    // the count stays where it was.
    int listCalls = 0;

    // Looks in madeFiles first and then in the fixture folder, so a test can replace a fixture by
    // giving its own text the same name. A file found in neither place gives -1 and a null buffer.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        (void)timestamp;
        reads.push_back(relativePath);
        *buffer = nullptr;
        std::string text;
        // Asks with count() because operator[] would create an empty entry, and the missing file
        // would then be found as an empty one on the next read.
        if (madeFiles.count(relativePath)) {
            text = madeFiles[relativePath];
        } else if (!ReadFixture(relativePath, text)) {
            return -1;
        }
        // The extra byte holds the terminating zero. The returned size leaves it out, so a text of
        // 10 characters takes 11 bytes and returns 10.
        char* data = new char[text.size() + 1];
        memcpy(data, text.c_str(), text.size() + 1);
        *buffer = data;
        openBuffers++;
        return static_cast<int>(text.size());
    }
    // Must stay the counterpart of the new[] in ReadFile, as a buffer released in another way
    // would be undefined behaviour and would leave the count too high.
    void FreeFile(void* buffer) override {
        delete[] static_cast<char*>(buffer);
        openBuffers--;
    }
    static bool ReadFixture(const char* relativePath, std::string& text) {
        const std::string path = std::string(VX_TEST_DATA) + "/cfg/" + relativePath;
        // Binary mode hands over carriage returns and line feeds as they are in the fixture, so
        // line splitting sees the same bytes on each platform.
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) {
            return false;
        }
        char chunk[4096];
        size_t n;
        // fread returns 0 both at the end of the file and on an error, so a read error would end
        // the text early instead of failing the read.
        while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
            text.append(chunk, n);
        }
        fclose(f);
        return true;
    }
    vxFileList* ListFiles(const char* relativePath, const char* extension, bool sort, bool fullRelativePath,
                          const char* gameDir) override {
        // These checks run inside the double, so a completion that asks for an unsorted list, for
        // bare names or for one game folder fails the running test, whatever matches it reports.
        EXPECT_TRUE(sort);
        EXPECT_TRUE(fullRelativePath);
        EXPECT_EQ(gameDir, nullptr);
        listCalls++;
        vxFileList* list = new vxFileList;
        list->basePath = relativePath;
        // operator[] makes an empty entry for a key the test did not set up, so an unknown folder
        // gives an empty list and not a failure.
        for (const std::string& name : listings[std::string(relativePath) + "|" + extension]) {
            list->list.Append(vxStr(name.c_str()));
        }
        return list;
    }
};

// Variables are plain texts; a typed name is "run" when the variable exists.
class vxFakeCVarSystem : public vxCVarSystemDouble {
public:
    std::map<std::string, std::string> values;
    std::vector<std::string> typed;

    // The flags argument is ignored in all four setters, and a name that does not exist yet is
    // created.
    void SetCVarString(const char* name, const char* value, int) override { values[name] = value; }
    void SetCVarBool(const char* name, bool value, int) override { values[name] = value ? "1" : "0"; }
    void SetCVarInteger(const char* name, int value, int) override { values[name] = std::to_string(value); }
    void SetCVarFloat(const char* name, float value, int) override { values[name] = std::to_string(value); }
    // The pointer refers to the text inside the map and holds only until that variable is changed
    // or removed. An unknown name reads as an empty text.
    const char* GetCVarString(const char* name) const override {
        auto it = values.find(name);
        return it == values.end() ? "" : it->second.c_str();
    }
    // The three typed getters all go through the text. An unknown variable is therefore 0 and
    // false, which is how net_allowCheats reads before a test sets it.
    bool GetCVarBool(const char* name) const override { return GetCVarInteger(name) != 0; }
    int GetCVarInteger(const char* name) const override { return atoi(GetCVarString(name)); }
    float GetCVarFloat(const char* name) const override { return static_cast<float>(atof(GetCVarString(name))); }
    // Returning false tells the command system that no variable has this name, which leads to its
    // "Unknown command" message. The lookup is exact in letter case. A match is only recorded, and
    // the stored value stays as it was.
    bool Command(const vxCmdArgs& args) override {
        if (values.find(args.Argv(0)) == values.end()) {
            return false;
        }
        typed.push_back(args.Args(0, -1));
        return true;
    }
};

// All tests work on the one global cmdSystem, so each must begin with Init and end with Shutdown.
// The file and variable systems behind it are replaced by doubles that belong to the single test.
class CmdSystemTest : public testing::Test {
protected:
    vxFakeFileSystem files;
    vxFakeCVarSystem cvars;
    // The four overrides are declared after the two doubles. Members are destroyed in reverse
    // order, so the overrides go first, while the objects they point to still exist.
    vxScopedGlobal<vxCVarSystem> useCVars{cvarSystem, &cvars};
    vxScopedGlobal<vxLibCVarSystem> useLibCVars{vxLib::cvarSystem, &cvars};
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> useLibFiles{vxLib::fileSystem, &files};

    // gtest calls this after the members are built, so the globals already point to the doubles
    // when Init runs. "rec" has to be added after Init because a start begins with a fresh command
    // list.
    void SetUp() override {
        cmdSystem->Init();
        cmdSystem->AddCommand("rec", Rec_f, CMDF_GAME, "records its arguments");
        testMultiplayer = false;
        ran.clear();
        completions.clear();
        testCommon.Reset();
    }
    // The query is taken out first so that the function of this test is not asked in the next one.
    // The buffer count is checked last, when Shutdown has had its chance to free what was still
    // held.
    void TearDown() override {
        cmdSystem->SetMultiplayerQuery(nullptr);
        cmdSystem->Shutdown();
        EXPECT_EQ(files.openBuffers, 0);
    }

    // Buffers the text only. Nothing runs before the next Run, which lets a test arrange several
    // appended and inserted texts first.
    static void Append(const char* text) { cmdSystem->BufferCommandText(EXEC_APPEND, text); }
    static void Insert(const char* text) { cmdSystem->BufferCommandText(EXEC_INSERT, text); }
    static void Run() { cmdSystem->ExecuteCommandBuffer(); }
    // Makes one pass over the buffer, as one frame does. Lines held back by a wait stay buffered
    // and need further calls of Run.
    static void RunText(const char* text) {
        Append(text);
        Run();
    }
    // Gives the command names from the head of the list to its tail. It shares the completions
    // vector with Collect, so matches gathered before the call are lost.
    static std::vector<std::string> ListOrder() {
        completions.clear();
        cmdSystem->CommandCompletion(Collect);
        return completions;
    }
    // Quotes group words and are then dropped: the text rec map "game/one" becomes the three
    // arguments rec, map and game/one.
    static vxCmdArgs Tokenized(const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false);
        return args;
    }
};

// Besides being shorter, the name lets a list stand inside an EXPECT macro. The parentheses of
// Lines({...}) protect its commas, where a bare brace list would be split into several macro
// arguments.
typedef std::vector<std::string> Lines;

// ---------------------------------------------------------------------------------------------
// Splitting

TEST_F(CmdSystemTest, SplitsLinesAtLineBreaksAndSemicolonsOutsideQuotes) {
    struct Case {
        const char* text;
        Lines expected;
    };
    // Empty lines run nothing, so "\r\n" acts as one break although both characters end a line. In
    // the case of the open quote the argument itself is lost: rec runs with an empty argument, and
    // the next line is split off normally.
    const Case cases[] = {
        {"rec a;rec b\n", {"a", "b"}},
        {"rec \"a;b\" c\n", {"a;b c"}},
        {"rec \"x\" ; rec y", {"x", "y"}},
        {"rec a\rrec b\n", {"a", "b"}},
        {"rec a\r\nrec b", {"a", "b"}},
        {"\n\n;;rec a;;\r\n", {"a"}},
        {"rec a // comment;rec b\n", {"a"}},              // a comment runs to the line's end
        {"rec a // \"quote;rec b\nrec c\n", {"a", "c"}},  // a quote in a comment does not count
        {"rec \"x//y;z\";rec w\n", {"x//y;z", "w"}},      // no comment inside quotes
        {"rec a/b;rec c\n", {"a/b", "c"}},
        {"rec \"a\nrec b\n", {"", "b"}},  // a line feed ends even an open quote
        {"rec a b   c\t d\n", {"a b c d"}},
        {"rec one", {"one"}},  // the last line needs no end
    };
    for (const Case& c : cases) {
        ran.clear();
        RunText(c.text);
        EXPECT_EQ(ran, c.expected) << c.text;
    }
}

// echo prints a blank after each argument, which is why the expected lines end in one. Two printed
// lines prove two commands, as a missed split would print the semicolon and the second echo as
// words.
TEST_F(CmdSystemTest, EchoSplitsAtSemicolonButNotInsideQuotes) {
    RunText("echo one;echo two\n");
    EXPECT_EQ(testCommon.printed, "one \ntwo \n");
    testCommon.Reset();
    RunText("echo \"a;b\" c\n");
    EXPECT_EQ(testCommon.printed, "a;b c \n");
}

TEST_F(CmdSystemTest, NowExecutesTheWholeTextAsOneLine) {
    // Without line splitting the semicolon is just a token of its own and the line feed is white
    // space. One command therefore runs with the arguments a, ;, rec, b and c.
    cmdSystem->BufferCommandText(EXEC_NOW, "rec a;rec b\nc");
    EXPECT_EQ(ran, Lines({"a ; rec b c"}));
    Run();
    EXPECT_EQ(ran.size(), 1u);  // nothing was buffered
}

TEST_F(CmdSystemTest, UnpairedQuoteIsReportedAndStaysWithinItsLine) {
    // The open quote takes the semicolon and "rec hidden" with it, so that command must not run.
    // The line feed ends the damage, and "rec next" runs as usual.
    RunText("rec \"open;rec hidden\nrec next\n");
    EXPECT_EQ(ran, Lines({"", "next"}));
    EXPECT_NE(testCommon.printed.find("Unpaired quote in command line: rec \"open;rec hidden\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Order of buffered text

TEST_F(CmdSystemTest, InsertGoesInFrontAndAppendBehind) {
    // The order grows in four steps: 1, then 0 1, then 0 1 2, then -1 -0.5 0 1 2. The inserted
    // texts have no line end, so the insertion has to add one, or "rec 0" and "rec 1" would become
    // one line.
    Append("rec 1\n");
    Insert("rec 0");
    Append("rec 2\n");
    Insert("rec -1;rec -0.5");
    Run();
    EXPECT_EQ(ran, Lines({"-1", "-0.5", "0", "1", "2"}));
}

// exec inserts the file's text in front of what still waits. It works the same at each depth:
// nested_b runs between a1 and a2 of nested_a, and "rec last" waits for both files. The messages
// show the name as typed, the reads show it with its extension.
TEST_F(CmdSystemTest, ExecRunsTheFileBeforeTheLinesThatFollowIt) {
    RunText("rec first;exec nested_a;rec last\n");
    EXPECT_EQ(ran, Lines({"first", "a1", "b1", "b2", "a2", "last"}));
    EXPECT_EQ(files.reads, Lines({"nested_a.cfg", "nested_b.cfg"}));
    EXPECT_EQ(testCommon.printed, "execing nested_a\nexecing nested_b\n");
}

TEST_F(CmdSystemTest, ExecAddsTheExtensionOnlyToNamesWithoutAnyDot) {
    // The dot in the folder name is enough to suppress the extension, so the path is read exactly
    // as typed.
    RunText("exec sub.d/plain\n");
    EXPECT_EQ(files.reads, Lines({"sub.d/plain"}));
    EXPECT_EQ(ran, Lines({"plain"}));

    testCommon.Reset();
    RunText("exec missing\nexec missing.txt\nexec\nexec a b\n");
    EXPECT_EQ(testCommon.printed,
              "couldn't exec missing\n"
              "couldn't exec missing.txt\n"
              "exec <filename> : execute a script file\n"
              "exec <filename> : execute a script file\n");
    // reads still holds the path from the first half of the test. Neither the bare "exec" nor the
    // one with two names adds to it, as both stop at the usage text.
    EXPECT_EQ(files.reads, Lines({"sub.d/plain", "missing.cfg", "missing.txt"}));
}

TEST_F(CmdSystemTest, ExecWithoutFileSystemCannotExec) {
    // Only the framework's pointer is cleared. vxLib::fileSystem still points to the double, so
    // the test shows which of the two exec depends on.
    fileSystem = nullptr;
    RunText("exec nested_b\n");
    EXPECT_EQ(testCommon.printed, "couldn't exec nested_b\n");
}

TEST_F(CmdSystemTest, VstrAppendsTheValueBehindTheWaitingLines) {
    // Unlike exec, vstr puts the text at the end of the buffer. "rec after" is already waiting
    // there and runs first, followed by the two commands from the variable.
    cvars.values["greeting"] = "rec hi;rec there";
    RunText("vstr greeting;rec after\n");
    EXPECT_EQ(ran, Lines({"after", "hi", "there"}));

    testCommon.Reset();
    // A variable that does not exist has an empty value and is run silently as nothing. The single
    // usage text comes from the second line, where the name is missing.
    RunText("vstr nosuchvar\nvstr\n");
    EXPECT_EQ(testCommon.printed, "vstr <variablename> : execute a variable command\n");
}

// ---------------------------------------------------------------------------------------------
// Overflow

TEST_F(CmdSystemTest, AppendOverflowsAtTheBufferSize) {
    Append("rec x\n");  // 6 bytes
    // 6 waiting bytes and 65,530 new ones make 65,536, one more than an append allows. The text is
    // refused as a whole and not shortened, and "rec x" stays in the buffer.
    const std::string tooLong(BUFFER_SIZE - 6, ';');
    Append(tooLong.c_str());
    EXPECT_EQ(testCommon.printed, "vxCmdSystemLocal::AppendText: buffer overflow\n");

    testCommon.Reset();
    // 65,524 semicolons and the 5 bytes of "rec y" are 65,529, and with the 6 waiting bytes
    // 65,535, exactly the limit. After that not even a single byte can be appended.
    const std::string fits = std::string(BUFFER_SIZE - 6 - 6, ';') + "rec y";
    Append(fits.c_str());
    EXPECT_EQ(testCommon.printed, "");
    Append("r");
    EXPECT_EQ(testCommon.printed, "vxCmdSystemLocal::AppendText: buffer overflow\n");
    Run();
    EXPECT_EQ(ran, Lines({"x", "y"}));
}

TEST_F(CmdSystemTest, InsertMayFillTheWholeBuffer) {
    // The last line ends with the buffer itself: its terminator lies past the 65,536 bytes.
    Append("rec z");
    // The text has 5 + 65,526 = 65,531 bytes. With the added line feed and the 5 bytes of "rec z"
    // that would be 65,537, one too many.
    const std::string tooLong = "rec y" + std::string(BUFFER_SIZE - 5 - 5, ';');
    Insert(tooLong.c_str());
    EXPECT_EQ(testCommon.printed, "vxCmdSystemLocal::InsertText: buffer overflow\n");

    testCommon.Reset();
    // One semicolon fewer gives 65,530 + 1 + 5 = 65,536, which is accepted.
    const std::string fits = "rec y" + std::string(BUFFER_SIZE - 5 - 5 - 1, ';');
    Insert(fits.c_str());
    EXPECT_EQ(testCommon.printed, "");
    // Even an empty insertion needs room for its line feed, so the full buffer refuses it.
    Insert("");
    EXPECT_EQ(testCommon.printed, "vxCmdSystemLocal::InsertText: buffer overflow\n");
    Run();
    EXPECT_EQ(ran, Lines({"y", "z"}));
}

TEST_F(CmdSystemTest, OverlongLinesAreRefusedAndExecutionGoesOn) {
    // 4 + 70,000 + 1 = 70,005 bytes, more than the buffer holds. Appending and inserting report an
    // overflow, while EXEC_NOW goes past the buffer and meets the limit of a single line.
    const std::string huge = "rec " + std::string(70000, 'a') + "\n";
    Append(huge.c_str());
    Insert(huge.c_str());
    EXPECT_EQ(testCommon.printed,
              "vxCmdSystemLocal::AppendText: buffer overflow\n"
              "vxCmdSystemLocal::InsertText: buffer overflow\n");

    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, huge.c_str());
    EXPECT_EQ(testCommon.printed.find("Command line of 70005 bytes is too long (at most 2047), skipped: rec aaa"), 0u);

    // Longer than the argument buffer holds, but it fits the command buffer.
    testCommon.Reset();
    // The line counts 4 + 3,000 = 3,004 bytes, as the line break that ended it is no longer part
    // of it. It is skipped as a whole, and "rec after" must still run.
    const std::string longLine = "rec " + std::string(3000, 'b') + "\nrec after\n";
    RunText(longLine.c_str());
    EXPECT_EQ(ran, Lines({"after"}));
    EXPECT_EQ(testCommon.printed.find("Command line of 3004 bytes is too long"), 0u);

    ran.clear();
    // 4 + 2,043 = 2,047 bytes, the greatest length allowed, and the argument must arrive complete.
    const std::string longest = "rec " + std::string(2043, 'c');  // 2047 bytes: still fits
    RunText(longest.c_str());
    EXPECT_EQ(ran, Lines({std::string(2043, 'c')}));
}

// The buffer's limit is per insertion: a longer file runs in pieces cut after a line, each
// put in front of the lines behind the file when the one before has run.
TEST_F(CmdSystemTest, ConfigurationLargerThanTheBufferRunsInPieces) {
    Lines expected;
    std::string inner;
    // 6,000 lines come to 88,890 bytes, so inner.cfg does not fit the buffer either. It has to be
    // run in pieces while big.cfg still has pieces to come.
    for (int i = 0; i < 6000; i++) {
        inner += "rec inner_" + std::to_string(i) + "\n";
        expected.push_back("inner_" + std::to_string(i));
    }
    files.madeFiles["inner.cfg"] = inner;
    std::string big = "rec start\n";
    Lines order = {"start"};
    for (int i = 0; i < 8000; i++) {
        big += "rec line_" + std::to_string(i) + "\n";
        order.push_back("line_" + std::to_string(i));
        // The nested file starts in the middle of a piece. All lines of inner.cfg must come
        // directly after line_4000 and before line_4001, which would fail if the next piece of
        // big.cfg were fetched too early.
        if (i == 4000) {
            big += "exec inner\n";
            order.insert(order.end(), expected.begin(), expected.end());
        }
    }
    // This line can never fit, not even into an empty buffer. It is skipped with one warning, and
    // "rec end", the last line and without a line break, must still run.
    big += "rec " + std::string(70000, 'a') + "\nrec end";
    files.madeFiles["big.cfg"] = big;
    order.insert(order.end(), {"end", "next"});
    RunText("exec big\nrec next\n");
    EXPECT_EQ(ran, order);
    EXPECT_EQ(testCommon.printed.find("overflow"), std::string::npos);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "exec big.cfg: a line too long for the command buffer was skipped");
    // The skipped line counts as text left unrun, so big.cfg is marked although all its other
    // lines ran. The mark belongs to the file concerned and does not reach inner.cfg.
    EXPECT_TRUE(cmdSystem->ExecLeftTextUnrun("big.cfg"));
    EXPECT_FALSE(cmdSystem->ExecLeftTextUnrun("inner.cfg"));

    // A wait inside a piece holds the rest of the file for the next pass.
    ran.clear();
    // One wait stands between two equal halves. The first pass runs the first 6,000 lines, the
    // second pass the other 6,000 and then "rec next", which must not overtake the held pieces.
    files.madeFiles["waits.cfg"] = inner + "wait\n" + inner;
    RunText("exec waits\nrec next\n");
    EXPECT_EQ(ran, expected);
    ran.clear();
    cmdSystem->ExecuteCommandBuffer();
    expected.push_back("next");
    EXPECT_EQ(ran, expected);
    EXPECT_FALSE(cmdSystem->ExecLeftTextUnrun("waits.cfg"));
}

// More lines than one frame runs drop the rest of the buffer: each file whose text was still
// to run, in the buffer or in pieces to come, did not run whole; one that had run all its lines
// before did.
TEST_F(CmdSystemTest, FilesCutByTheFramesLineLimitDidNotRunWhole) {
    std::string many;
    // 70,000 lines are more than the 65,536 that one frame runs. They also take 420,000 bytes, so
    // the file is still partly outside the buffer when the limit is reached.
    for (int i = 0; i < 70000; i++) {
        many += "rec x\n";
    }
    files.madeFiles["first.cfg"] = "rec first\n";
    files.madeFiles["many.cfg"] = many + "rec last\n";
    files.madeFiles["small.cfg"] = "rec small\nrec small2\n";
    // small.cfg is whole in the buffer when the limit is reached inside it.
    // With its own "exec" line, fills.cfg runs the 65536 lines the frame allows up to "exec small".
    files.madeFiles["fills.cfg"] = many.substr(0, 6 * 65534) + "exec small\n";
    RunText("exec first\nexec many\nrec next\n");
    EXPECT_NE(testCommon.printed.find("More than 65536 command lines in one frame"), std::string::npos);
    // The limit counts lines of any command. "exec first" and "exec many" use two of the 65,536,
    // which leaves 65,534 entries in ran: one from first.cfg and 65,533 times x.
    ASSERT_EQ(ran.size(), 65536u - 2u) << "the two exec lines run too";
    EXPECT_EQ(ran.back(), "x");
    EXPECT_FALSE(cmdSystem->ExecLeftTextUnrun("first.cfg"));
    EXPECT_TRUE(cmdSystem->ExecLeftTextUnrun("many.cfg"));

    ran.clear();
    // "exec fills", 65,534 lines of rec and "exec small" make exactly 65,536. small.cfg is thus
    // loaded but not one of its lines runs, and it has to be marked.
    RunText("exec fills\n");
    EXPECT_EQ(ran.size(), 65534u);
    EXPECT_TRUE(cmdSystem->ExecLeftTextUnrun("small.cfg"));

    // Run again within the limit, a file is whole again.
    files.madeFiles["many.cfg"] = "rec last\n";
    ran.clear();
    // The mark describes the latest run of a file, so a run that gets through clears what the
    // earlier one left.
    RunText("exec many\n");
    EXPECT_EQ(ran, Lines({"last"}));
    EXPECT_FALSE(cmdSystem->ExecLeftTextUnrun("many.cfg"));
}

// A long file that execs itself is dropped with its pieces still to come.
TEST_F(CmdSystemTest, LongSelfExecutingFileDropsItsLaterPieces) {
    // The 8,000 lines take over 110,000 bytes, so parts of the file are still outside the buffer
    // when its second line runs it again. Those parts must go too, while "rec next" behind the
    // file stays.
    std::string text = "rec once\nexec loop\n";
    for (int i = 0; i < 8000; i++) {
        text += "rec line_" + std::to_string(i) + "\n";
    }
    files.madeFiles["loop.cfg"] = text;
    RunText("exec loop\nrec next\n");
    EXPECT_EQ(ran, Lines({"once", "next"}));
    EXPECT_NE(testCommon.printed.find("exec loop: the file runs itself again"), std::string::npos);
}

TEST_F(CmdSystemTest, BrokenConfigurationReportsItsMistakesAndRunsTheRest) {
    // An unpaired quote is reported but does not stop its line: bind is still looked up and then
    // reported as unknown. Neither mistake keeps the later lines of the file or the one behind it
    // from running.
    RunText("exec broken\nrec done\n");
    EXPECT_EQ(ran, Lines({"before", "quoted;text", "after", "last", "done"}));
    EXPECT_EQ(testCommon.printed,
              "execing broken\n"
              "Unpaired quote in command line: bind x \"say hello\n"
              "Unknown command 'bind'\n"
              "Unknown command 'nosuchcommand'\n");
}

// ---------------------------------------------------------------------------------------------
// Wait

TEST_F(CmdSystemTest, WaitDelaysTheRestOfTheBuffer) {
    struct Case {
        const char* text;
        int callsBeforeRun;  // calls after the one that ran the wait
    };
    // A wait without a number, or with more than one argument, counts as one call. Zero, negative
    // numbers and words that are no number do not delay, so the rest runs in the same pass.
    const Case cases[] = {
        {"wait 3;rec go\n", 3},  {"wait;rec go\n", 1},     {"wait 1;rec go\n", 1},   {"wait 0;rec go\n", 0},
        {"wait -5;rec go\n", 0}, {"wait abc;rec go\n", 0}, {"wait 1 2;rec go\n", 1},
    };
    for (const Case& c : cases) {
        ran.clear();
        RunText(c.text);
        // Before each further call nothing may have run yet. For "wait 3" the line stays back in
        // the pass with the wait and in the next two, and runs in the third.
        for (int call = 1; call <= c.callsBeforeRun; call++) {
            EXPECT_TRUE(ran.empty()) << c.text << " call " << call;
            Run();
        }
        EXPECT_EQ(ran, Lines({"go"})) << c.text;
    }
}

// A new start forgets a wait the last run left pending, so no test sees another's count.
TEST_F(CmdSystemTest, InitDropsAPendingWait) {
    RunText("wait 5\n");
    cmdSystem->Shutdown();
    cmdSystem->Init();
    // Registered again because the restart dropped what SetUp had added. If the count of 5 were
    // kept, "rec go" would still be waiting at the end of the test.
    cmdSystem->AddCommand("rec", Rec_f, CMDF_GAME, "records its arguments");
    RunText("rec go\n");
    EXPECT_EQ(ran, Lines({"go"}));
}

TEST_F(CmdSystemTest, WaitIsNotUsedUpWhileTheBufferIsEmpty) {
    // The two empty passes leave the count at 2. The pass in RunText and the next Run use it up,
    // and only the third pass after "rec late" was added runs it.
    RunText("wait 2\n");
    Run();
    Run();
    RunText("rec late\n");
    EXPECT_TRUE(ran.empty());
    Run();
    EXPECT_TRUE(ran.empty());
    Run();
    EXPECT_EQ(ran, Lines({"late"}));
}

// ---------------------------------------------------------------------------------------------
// Commands and the list

TEST_F(CmdSystemTest, ExecutedCommandMovesToTheHeadOfTheList) {
    // A new command is put at the head, so the last one added is listed first. ListOrder then
    // gives cmdB, cmdA, rec.
    cmdSystem->AddCommand("cmdA", Nothing_f, 0, "");
    cmdSystem->AddCommand("cmdB", Nothing_f, 0, "");
    Lines order = ListOrder();
    // Stops the test if the list is too short, as begin() + 3 would otherwise point past its end.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(Lines(order.begin(), order.begin() + 3), Lines({"cmdB", "cmdA", "rec"}));

    // The search ignores letter case, but the list keeps the name as registered, so cmdA and not
    // CMDA moves to the front.
    RunText("CMDA\n");
    order = ListOrder();
    EXPECT_EQ(Lines(order.begin(), order.begin() + 3), Lines({"cmdA", "cmdB", "rec"}));
}

TEST_F(CmdSystemTest, AddCommandKeepsTheFirstOfOneName) {
    // The same name with the same handler is accepted silently. With another handler a message is
    // printed, and the first handler stays in place.
    cmdSystem->AddCommand("rec", Rec_f, 0, "again");
    EXPECT_EQ(testCommon.printed, "");
    cmdSystem->AddCommand("rec", Other_f, 0, "another");
    EXPECT_EQ(testCommon.printed, "vxCmdSystemLocal::AddCommand: rec already defined\n");
    RunText("rec 1\n");
    EXPECT_EQ(ran, Lines({"1"}));

    // Another letter case is another command; the one nearer the head runs.
    cmdSystem->AddCommand("REC", Other_f, 0, "");
    RunText("Rec 2\n");
    EXPECT_EQ(ran, Lines({"1", "other 2"}));
    // Commands are run without regard to letter case but removed by their exact name. "Rec"
    // therefore removes neither rec nor REC, and once REC is gone "Rec 3" reaches the first
    // handler again.
    cmdSystem->RemoveCommand("Rec");  // no exact match: nothing goes
    cmdSystem->RemoveCommand("REC");
    RunText("Rec 3\n");
    EXPECT_EQ(ran, Lines({"1", "other 2", "3"}));
}

TEST_F(CmdSystemTest, RemoveFlaggedCommandsRemovesEveryCommandSharingABit) {
    cmdSystem->AddCommand("r1", Nothing_f, CMDF_RENDERER, "");
    // This command also has a bit that is not asked for. One common bit is enough to remove it, so
    // flags are not compared as a whole.
    cmdSystem->AddCommand("s1", Nothing_f, CMDF_SOUND | CMDF_CHEAT, "");
    cmdSystem->AddCommand("t1", Nothing_f, CMDF_TOOL, "");
    cmdSystem->RemoveFlaggedCommands(CMDF_RENDERER | CMDF_SOUND);
    const Lines order = ListOrder();
    EXPECT_EQ(Lines(order.begin(), order.begin() + 2), Lines({"t1", "rec"}));
    for (const std::string& name : order) {
        EXPECT_NE(name, "r1");
        EXPECT_NE(name, "s1");
    }
}

TEST_F(CmdSystemTest, UnknownWordsGoToTheVariablesThenAreReported) {
    cvars.values["com_thing"] = "1";
    // The command list is searched first, then the variables. Only a word that neither knows is
    // reported, and the lines after it go on running.
    RunText("com_thing 5\nnosuch a b\nrec still\n");
    EXPECT_EQ(cvars.typed, Lines({"com_thing 5"}));
    EXPECT_EQ(testCommon.printed, "Unknown command 'nosuch'\n");
    EXPECT_EQ(ran, Lines({"still"}));

    // A command without a handler is offered to the variables too.
    testCommon.Reset();
    // The message repeats the word as typed, HOLLOW, and not the registered name.
    cmdSystem->AddCommand("hollow", nullptr, 0, "");
    RunText("HOLLOW\n");
    EXPECT_EQ(testCommon.printed, "Unknown command 'HOLLOW'\n");
}

TEST_F(CmdSystemTest, CheatAndToolCommandsAreRefusedInMultiplayer) {
    cmdSystem->AddCommand("god", Rec_f, CMDF_CHEAT | CMDF_GAME, "");
    cmdSystem->AddCommand("editor", Rec_f, CMDF_TOOL, "");
    cvars.values["g_cheaty"] = "0";
    cmdSystem->SetMultiplayerQuery(IsTestMultiplayer);

    RunText("god 1\neditor 1\n");
    EXPECT_EQ(ran, Lines({"1", "1"}));  // single player

    testMultiplayer = true;
    ran.clear();
    // The refusal names the command as registered, god, although GOD was typed. rec has neither
    // the cheat nor the tool flag and still runs.
    RunText("GOD 2\neditor 2\ng_cheaty 1\nrec 2\n");
    EXPECT_EQ(testCommon.printed,
              "Command 'god' not valid in multiplayer mode.\n"
              "Command 'editor' not valid in multiplayer mode.\n");
    EXPECT_EQ(ran, Lines({"2"}));
    EXPECT_EQ(cvars.typed, Lines({"g_cheaty 1"}));  // variables are the variable system's business

    // This one variable lifts the refusal for cheat commands and tool commands alike, and takes
    // effect on the next line that runs.
    cvars.values["net_allowCheats"] = "1";
    ran.clear();
    RunText("god 3\neditor 3\n");
    EXPECT_EQ(ran, Lines({"3", "3"}));

    // Arguments executed at once obey the same rule.
    cvars.values["net_allowCheats"] = "0";
    ran.clear();
    // These arguments never pass through the text buffer, so the check has to sit where a command
    // is run and not where lines are split.
    cmdSystem->BufferCommandArgs(EXEC_NOW, Tokenized("god 4"));
    EXPECT_TRUE(ran.empty());
}

TEST_F(CmdSystemTest, BadExecutionModesAreFatal) {
    // FAIL is reached only if the call returns without throwing. The double of the common system
    // turns a fatal error into vxTestError, so the test can go on after it.
    try {
        cmdSystem->BufferCommandText(static_cast<cmdExecution_t>(7), "rec x\n");
        FAIL();
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "vxCmdSystemLocal::BufferCommandText: bad exec type");
    }
    try {
        // Queued arguments can be run at once or appended. Inserting them in front is not
        // supported and is an error, although the same mode is valid for text.
        cmdSystem->BufferCommandArgs(EXEC_INSERT, Tokenized("rec x"));
        FAIL();
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "vxCmdSystemLocal::BufferCommandArgs: bad exec type");
    }
}

// ---------------------------------------------------------------------------------------------
// Tokenized arguments

TEST_F(CmdSystemTest, QueuedArgumentsRunWhereTheirMarkerStands) {
    // The arguments are kept apart from the text, and a marker line in the buffer holds their
    // place. They are not split into words again, so the semicolon and the quotes inside the
    // second one arrive unchanged.
    vxCmdArgs args;
    args.AppendArg("rec");
    args.AppendArg("a;b \"c\"");  // would split or lose its quotes as text
    Append("rec before\n");
    cmdSystem->BufferCommandArgs(EXEC_APPEND, args);
    Append("rec after\n");
    Insert("rec first");
    Run();
    EXPECT_EQ(ran, Lines({"first", "before", "a;b \"c\"", "after"}));
}

TEST_F(CmdSystemTest, TypedMarkerLineNeverReachesQueuedArguments) {
    // Nothing queued.
    RunText("_execTokenized\n");
    EXPECT_EQ(testCommon.printed, "Unknown command '_execTokenized'\n");

    // Typed in front of a real marker, appended or inserted: the queued arguments run once, at
    // their own place.
    testCommon.Reset();
    // Four marker lines meet one queued command. The three typed ones, run at once, inserted and
    // appended, must each be reported as unknown. If one of them took the arguments, "queued"
    // would come before "between".
    Append("_execTokenized\nrec between\n");
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec queued"));
    Insert("_execTokenized");
    cmdSystem->BufferCommandText(EXEC_NOW, "_execTokenized");
    Run();
    EXPECT_EQ(ran, Lines({"between", "queued"}));
    EXPECT_EQ(testCommon.printed,
              "Unknown command '_execTokenized'\n"
              "Unknown command '_execTokenized'\n"
              "Unknown command '_execTokenized'\n");

    // A configuration file cannot reach them either.
    ran.clear();
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec mine"));
    Insert("_execTokenized;_execTokenized");
    Run();
    EXPECT_EQ(ran, Lines({"mine"}));
}

// A map load asks whether "quit" waits next: typed, queued from the command line or behind
// empty lines it counts; a later one, a longer word or an argument does not.
TEST_F(CmdSystemTest, NextCommandIsLooksAtTheFirstWaitingCommandOnly) {
    struct Case {
        const char* text;  // appended as text; "@" appends "quit" as queued arguments
        bool quitNext;
    };
    // The comparison ignores letter case, skips empty lines and comments, and looks at the first
    // word only. A quoted word counts, as does one with arguments behind it. For queued arguments
    // the marker is followed to the command it stands for.
    const Case cases[] = {
        {"", false},
        {"quit\n", true},
        {"QUIT", true},
        {" ;\n\n; quit", true},
        {"@", true},
        {"rec a\n@", false},
        {"rec quit;quit", false},
        {"quitter", false},
        {"// quit\nquit", true},
        {"\"quit\" now", true},
        {"_execTokenized", false},  // typed, the marker stands for nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (strcmp(c.text, "@") == 0) {
            cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("quit"));
        } else if (strcmp(c.text, "rec a\n@") == 0) {
            Append("rec a\n");
            cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("quit"));
        } else {
            Append(c.text);
        }
        // "quit" is not registered yet at this point, so the answer rests on the waiting text or
        // arguments and not on the command list.
        EXPECT_EQ(c.quitNext, cmdSystem->NextCommandIs("quit"));
        // Asking consumed nothing: the waiting "quit" still runs.
        cmdSystem->AddCommand("quit", Count_f, CMDF_GAME, "counts");
        counted = 0;
        Run();
        cmdSystem->RemoveCommand("quit");
        // Checked only where quit comes next, because in cases such as "rec quit;quit" it runs as
        // well, just not first.
        if (c.quitNext) {
            EXPECT_EQ(1, counted);
        }
    }
}

TEST_F(CmdSystemTest, MarkerSwallowedByAnUnendedLineDropsOnlyItsArguments) {
    // The buffer then reads as one line, "rec glued_execTokenized", followed by the second marker.
    // The first arguments have lost their marker and are dropped. The second marker must still
    // find its own arguments and not the ones before them.
    Append("rec glued");  // no line end: the marker joins this line
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec lost"));
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec kept"));
    Run();
    EXPECT_EQ(ran, Lines({"glued_execTokenized", "kept"}));
}

TEST_F(CmdSystemTest, MarkerThatDoesNotFitQueuesNothing) {
    // The marker with its line feed takes 15 bytes. 65,520 + 15 = 65,535 still fits, while the
    // 65,521 bytes used further down lead to 65,536 and are refused.
    const std::string fill(BUFFER_SIZE - 16, ';');  // 65,520 bytes: the marker still fits
    Append(fill.c_str());
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec fits"));
    EXPECT_EQ(testCommon.printed, "");
    Run();
    EXPECT_EQ(ran, Lines({"fits"}));

    const std::string over(BUFFER_SIZE - 15, ';');
    Append(over.c_str());
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec over"));
    // When the marker is refused its arguments must not stay queued, or the next marker would run
    // them in place of its own.
    EXPECT_EQ(testCommon.printed, "vxCmdSystemLocal::AppendText: buffer overflow\n");
    Run();
    RunText("_execTokenized\n");  // nothing was queued for it
    EXPECT_EQ(ran, Lines({"fits"}));
}

TEST_F(CmdSystemTest, ReloadHandOffQueuesTheCommandOnce) {
    // Registered with Other_f, so that running it shows up in ran as "other ". The entry proves
    // that SetupReloadEngine buffers this command without arguments.
    cmdSystem->AddCommand("reloadEngine", Other_f, CMDF_SYSTEM, "");
    EXPECT_FALSE(cmdSystem->PostReloadEngine());
    cmdSystem->SetupReloadEngine(Tokenized("rec map \"game/one\""));
    Run();
    EXPECT_EQ(ran, Lines({"other "}));
    // The kept command is buffered by the first call only. Before the setup and after the hand-off
    // there is nothing to pass on, and the answer is false.
    EXPECT_TRUE(cmdSystem->PostReloadEngine());
    EXPECT_FALSE(cmdSystem->PostReloadEngine());
    Run();
    EXPECT_EQ(ran, Lines({"other ", "map game/one"}));
}

// The commands behind a reload wait while it runs its own: queued arguments keep their place.
TEST_F(CmdSystemTest, HeldCommandsRunAfterTheReloadsOwn) {
    Append("rec behind\n");
    cmdSystem->BufferCommandArgs(EXEC_APPEND, Tokenized("rec queued \"two words\""));
    Append("rec last\n");
    // Sets aside the waiting text together with its queued arguments. The buffer is empty
    // afterwards, and "rec reload" runs alone.
    cmdSystem->HoldBufferedCommands();
    RunText("rec reload\n");
    EXPECT_EQ(ran, Lines({"reload"}));
    Append("rec leftover\n");
    // The held text goes behind what is in the buffer by now, so "leftover" runs first. The marker
    // comes back with its arguments, which keeps "queued two words" between "behind" and "last".
    cmdSystem->ReleaseHeldCommands();
    Run();
    EXPECT_EQ(ran, Lines({"reload", "leftover", "behind", "queued two words", "last"}));
    cmdSystem->ReleaseHeldCommands();  // nothing held: nothing happens
    Run();
    EXPECT_EQ(ran.size(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Loops

// A file that execs itself, on its last line, on its only line or through another file, is
// stopped the moment it does: what is left of its text goes, nothing overflows, and the lines
// queued behind it run.
TEST_F(CmdSystemTest, FileThatExecsItselfIsCut) {
    files.madeFiles["oneline.cfg"] = "exec oneline\n";
    // first and second run each other. When second asks for first again, the rest of both files
    // goes, so neither firstAgain nor secondAgain may appear.
    files.madeFiles["first.cfg"] = "rec first\nexec second\nrec firstAgain\n";
    files.madeFiles["second.cfg"] = "rec second\nexec first\nrec secondAgain\n";
    // Only the inner file runs itself. The cut must end with its text, so that "rec outer" in the
    // calling file still runs.
    files.madeFiles["outer.cfg"] = "exec oneline\nrec outer\n";
    const struct {
        const char* text;
        // The file that is about to run a second time and is therefore named in the message. It
        // need not be the one that was typed: "exec outer" reports oneline.
        const char* file;
        std::vector<std::string> ran;
    } cases[] = {
        {"exec selfexec\nrec behind\n", "selfexec", {"loop", "behind"}},
        {"exec oneline\nrec behind\n", "oneline", {"behind"}},
        {"exec first\nrec behind\n", "first", {"first", "second", "behind"}},
        {"exec outer\nrec behind\n", "oneline", {"outer", "behind"}},
    };
    for (const auto& c : cases) {
        ran.clear();
        testCommon.Reset();
        RunText(c.text);
        EXPECT_EQ(ran, c.ran) << c.text;
        const std::string cut = std::string("exec ") + c.file +
                                ": the file runs itself again, probably a command loop: the rest of it was dropped\n";
        EXPECT_NE(testCommon.printed.find(cut), std::string::npos) << testCommon.printed;
        EXPECT_EQ(testCommon.printed.find("overflow"), std::string::npos) << testCommon.printed;
    }

    // The buffer works again afterwards.
    ran.clear();
    testCommon.Reset();
    RunText("rec fine\n");
    EXPECT_EQ(ran, Lines({"fine"}));
    EXPECT_EQ(testCommon.printed, "");
}

// Running a file again once its text is done is no loop, nor is a file that waits a frame
// before it runs itself again.
TEST_F(CmdSystemTest, FileRunAgainAfterItsTextOrAWaitIsNoLoop) {
    // The same file is run three times in one pass, but the earlier text is always used up before
    // the next exec. Counting how often a name appears would wrongly call this a loop.
    files.madeFiles["twice.cfg"] = "exec once\nexec once\n";
    files.madeFiles["once.cfg"] = "rec once\n";
    RunText("exec twice\nexec once\n");
    EXPECT_EQ(ran, Lines({"once", "once", "once"}));

    ran.clear();
    testCommon.Reset();
    files.madeFiles["tick.cfg"] = "rec tick;wait;exec tick\n";
    RunText("exec tick\n");
    // One run from RunText and one from each of the four passes make the five entries.
    for (int frame = 0; frame < 4; frame++) {
        Run();
    }
    EXPECT_EQ(ran.size(), 5u);
    EXPECT_EQ(testCommon.printed.find("loop"), std::string::npos) << testCommon.printed;
    cmdSystem->Init();
}

TEST_F(CmdSystemTest, VariableThatRunsItselfIsCut) {
    // Each round appends its successor, so the buffer never grows and never gets empty. Only a
    // limit within the pass can end this, and it has to remove the waiting round as well, or the
    // next Run would start the loop again.
    cvars.values["loop"] = "rec spin;vstr loop";
    RunText("vstr loop\n");
    EXPECT_NE(testCommon.printed.find("probably a command loop"), std::string::npos);
    ran.clear();
    Run();
    EXPECT_TRUE(ran.empty());

    // A loop that waits a frame each round is a script, not a runaway.
    testCommon.Reset();
    // The wait ends the pass in each round. The first call and five more passes give six entries,
    // without a message.
    cvars.values["loop"] = "rec tick;wait;vstr loop";
    RunText("vstr loop\n");
    for (int frame = 0; frame < 5; frame++) {
        Run();
    }
    EXPECT_EQ(ran.size(), 6u);
    EXPECT_EQ(testCommon.printed, "");
    // The vstr still waiting now finds an empty value and appends nothing, which ends the script.
    cvars.values["loop"] = "";
    Run();
    Run();
}

TEST_F(CmdSystemTest, FullBufferOfShortLinesIsNotMistakenForALoop) {
    cmdSystem->AddCommand("r", Count_f, 0, "");
    counted = 0;
    std::string text;
    // The loop stops at 65,534 bytes with 32,767 commands. The last "r" makes 32,768, half the
    // buffer size and the greatest number of commands that one append can hold. The guard against
    // loops must let them all through.
    while (text.size() + 2 < BUFFER_SIZE) {
        text += "r;";
    }
    text += "r";  // 65,535 bytes: the most an append can hold
    Append(text.c_str());
    Run();
    EXPECT_EQ(counted, BUFFER_SIZE / 2);
    EXPECT_EQ(testCommon.printed, "");
}

// ---------------------------------------------------------------------------------------------
// Built-in output

TEST_F(CmdSystemTest, EchoAndParsePrintTheirArguments) {
    // echo without arguments prints just the line end. parse numbers the words from 0, the command
    // word included, and shows that the quoted text is one word and -5 is not split at its sign.
    RunText("echo a \"b c\"  d\necho\nparse x \"y z\" -5\n");
    EXPECT_EQ(testCommon.printed,
              "a b c d \n"
              "\n"
              "0: parse\n1: x\n2: y z\n3: -5\n");
}

TEST_F(CmdSystemTest, ListsAreSortedFilteredAndCounted) {
    cmdSystem->AddCommand("zeta", Nothing_f, CMDF_GAME, "last game command");
    cmdSystem->AddCommand("Alpha", Nothing_f, CMDF_GAME | CMDF_CHEAT, "first game command");
    cmdSystem->AddCommand("snd_x", Nothing_f, CMDF_SOUND, "a sound command");
    cmdSystem->AddCommand("plain", Nothing_f, 0, "");

    // The rows are sorted without regard to letter case, as Alpha stands before rec and zeta. The
    // third command in the count is the "rec" from SetUp.
    RunText("listGameCmds\n");
    EXPECT_EQ(testCommon.printed,
              "  Alpha                 first game command\n"
              "  rec                   records its arguments\n"
              "  zeta                  last game command\n"
              "3 commands\n");

    struct Case {
        const char* line;
        const char* expected;
    };
    // A filter must match from the start of the name: "ec" finds echo but neither rec nor exec.
    // Several words are joined without blanks, so "E X" looks for "ex". Letter case is ignored,
    // and *, ? and ranges such as [a-r] work as patterns, where a range tests one letter.
    const Case cases[] = {
        {"listSoundCmds\n", "  snd_x                 a sound command\n1 commands\n"},
        {"listRendererCmds\n", "0 commands\n"},
        {"listToolCmds\n", "0 commands\n"},
        {"listCmds ec\n", "  echo                  prints text\n1 commands\n"},
        {"listCmds E X\n", "  exec                  executes a config file\n1 commands\n"},
        {"listCmds pl*\n", "  plain                 \n1 commands\n"},
        {"listCmds list?ys*\n", "  listSystemCmds        lists system commands\n1 commands\n"},
        {"listGameCmds [a-r]\n",
         "  Alpha                 first game command\n  rec                   records its "
         "arguments\n2 commands\n"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        RunText(c.line);
        EXPECT_EQ(testCommon.printed, c.expected) << c.line;
    }

    testCommon.Reset();
    RunText("listSystemCmds\n");
    EXPECT_EQ(testCommon.printed,
              "  echo                  prints text\n"
              "  exec                  executes a config file\n"
              "  listCmds              lists commands\n"
              "  listGameCmds          lists game commands\n"
              "  listRendererCmds      lists renderer commands\n"
              "  listSoundCmds         lists sound commands\n"
              "  listSystemCmds        lists system commands\n"
              "  listToolCmds          lists tool commands\n"
              "  parse                 prints tokenized string\n"
              "  vstr                  inserts the current value of a cvar as command text\n"
              "  wait                  delays remaining buffered commands one or more frames\n"
              "11 commands\n");

    testCommon.Reset();
    RunText("listCmds\n");
    EXPECT_NE(testCommon.printed.find("  plain                 \n"), std::string::npos);  // flags 0 too
    // The 11 system commands, the four added here and "rec" make 16. The line feed in front makes
    // sure the number is complete and not the end of a longer one.
    EXPECT_NE(testCommon.printed.find("\n16 commands\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Completion

TEST_F(CmdSystemTest, ExecCompletesFoldersAndConfigFiles) {
    // The empty folder name stands for the root. Folders are offered before files and get a slash
    // at the end, so the user can go on typing into them.
    files.listings["|/"] = {"cfg", "maps"};
    files.listings["|.cfg"] = {"autoexec.cfg", "default.cfg"};
    files.listings["/cfg|/"] = {"/cfg/sub"};
    files.listings["/cfg|.cfg"] = {"/cfg/a.cfg"};

    cmdSystem->ArgCompletion("exec ", Collect);
    EXPECT_EQ(completions, Lines({"exec cfg/", "exec maps/", "exec autoexec.cfg", "exec default.cfg"}));
    // A fresh completion takes two listings, one for folders and one for .cfg files.
    EXPECT_EQ(files.listCalls, 2);

    completions.clear();
    // Only the folder part of the typed word selects the listing. The "x" behind it does not
    // narrow the matches, so both entries of cfg are reported.
    cmdSystem->ArgCompletion("EXEC cfg/x", Collect);
    EXPECT_EQ(completions, Lines({"EXEC cfg/sub/", "EXEC cfg/a.cfg"}));
    EXPECT_EQ(files.listCalls, 4);

    // The same partial line in another case reads the cache.
    completions.clear();
    cmdSystem->ArgCompletion("exec CFG/X", Collect);
    // The cached matches keep the spelling of the line that filled the cache, so they begin with
    // EXEC cfg although exec CFG was typed.
    EXPECT_EQ(completions, Lines({"EXEC cfg/sub/", "EXEC cfg/a.cfg"}));
    EXPECT_EQ(files.listCalls, 4);
}

TEST_F(CmdSystemTest, FolderCompletionWithoutStrippingKeepsTheTypedFolder) {
    files.listings["maps|/"] = {"maps/game"};
    files.listings["maps|.map"] = {"maps/one.map"};
    files.listings["maps|.reg"] = {"maps/one.reg"};
    files.listings["maps/game|/"] = {};
    files.listings["maps/game|.map"] = {"maps/game/two.map"};

    // With false for stripping, the matches keep the "maps/" in front. The extensions are searched
    // in the order given, after the folders, and the list of them must end with a null pointer. A
    // line without an argument starts in the given folder.
    cmdSystem->ArgCompletion_FolderExtension(Tokenized("map"), Collect, "maps/", false, ".map", ".reg", nullptr);
    EXPECT_EQ(completions, Lines({"map maps/game/", "map maps/one.map", "map maps/one.reg"}));

    completions.clear();
    // The folder typed so far replaces the starting folder, so only maps/game is listed.
    cmdSystem->ArgCompletion_FolderExtension(Tokenized("map maps/game/t"), Collect, "maps/", false, ".map", nullptr);
    EXPECT_EQ(completions, Lines({"map maps/game/two.map"}));
}

TEST_F(CmdSystemTest, ArgCompletionNeedsACommandWithACompletion) {
    // Set up so that a completion started by mistake would report a.cfg, and an empty result means
    // that none was started. echo has no completion, nosuch is no command, and the last line has
    // no word at all.
    files.listings["|.cfg"] = {"a.cfg"};
    cmdSystem->ArgCompletion("echo ", Collect);
    cmdSystem->ArgCompletion("nosuch ", Collect);
    cmdSystem->ArgCompletion("", Collect);
    EXPECT_TRUE(completions.empty());
    cmdSystem->ArgCompletion_DeclName(Tokenized("material "), Collect, 0);
    EXPECT_TRUE(completions.empty());  // no declaration manager
}

}  // namespace
