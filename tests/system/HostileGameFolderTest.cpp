// Runs the built engine on game folders an attacker or an unlucky user could hand it: damaged,
// lying and unsafe archives, configurations that exec themselves or are enormous, a save folder
// that cannot be written, a full disk, an unsafe game folder and a link out of the save folder,
// declarations that recurse or loop, and a command line longer than the engine keeps.
// Each run ends with a clear message and exit code 0, and every file it did not mean to change
// is as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/files/Pk4WriterSupport.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// Builds a small game folder in a temporary directory, lets each case damage it, runs the real
// engine there and compares the output, the exit code and the files. Put, Get and Snapshot work on
// paths relative to that folder, so a case's setup, its list of changeable files and the snapshot
// keys all use the same names. The first test walks a table: fresh folder, setup, snapshot, run,
// output checks, second snapshot, comparison. The second test drives the engine process directly,
// because it must send signals while the engine is still running.
class HostileGameFolderTest : public testing::Test {
public:
    void SetUp() override {
        folder = vxTempFolder::Create("vx_hostile");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(vxMakeEngineBase(folder, "echo MARK_default\n"));
        Put("base/autoexec.cfg", "echo MARK_autoexec\n");
        Put("config/korvath/config.spec", "");
        // The long comment line and the settings give the file content worth losing: a run that
        // rewrites or empties it shows up in the snapshot comparison. MARK_user in the output
        // shows that the commands after the 2000 slashes were still executed.
        Put("config/korvath/vorn3.cfg", "// the user's own settings\n" + std::string(2000, '/') +
                                            "\necho MARK_user\nseta korvath_bind_run_once 1\n");
        Put("outside/victim.txt", "keep");
        // Bait beside the game folders. MARK_outside can only be printed if the engine executes
        // this file, so cases that try to climb out with "../" forbid that text.
        Put("outside/autoexec.cfg", "echo MARK_outside\n");
    }
    void TearDown() override { EXPECT_TRUE(vxTempFolder::RemoveTree(folder)); }

    void Put(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        // Creates each parent folder in turn, starting after the temporary folder itself: for
        // "config/korvath/vorn3.cfg" it makes "config" and then "config/korvath". An existing
        // folder makes mkdir fail, which is ignored. A name without a slash creates no folder,
        // which lets a case put a plain file called "save" where a folder is expected.
        for (size_t at = path.find('/', folder.size() + 1); at != std::string::npos; at = path.find('/', at + 1)) {
            mkdir(path.substr(0, at).c_str(), 0777);
        }
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the next Get, snapshot or engine start. Former content is replaced, which is how
        // the cases override the files of SetUp.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, without an error.
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every file below the folder with its content (links by their target).
    void Snapshot(const std::string& path, std::map<std::string, std::string>& files) const {
        DIR* dir = opendir((folder + "/" + path).c_str());
        // A folder that cannot be opened adds nothing to the map; "save", for instance, may not
        // exist yet when the first snapshot is taken.
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string relative = path.empty() ? name : path + "/" + name;
            struct stat info;
            // lstat describes a link itself instead of what it points to. With stat, a link would
            // be read as its target's content, and a link to a folder would be descended into.
            if (lstat((folder + "/" + relative).c_str(), &info) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                char target[4096] = {};
                files[relative] =
                    "-> " + std::string(target, readlink((folder + "/" + relative).c_str(), target, 4095));
            } else if (S_ISDIR(info.st_mode)) {
                // Recursion passes the relative path on, so keys look like
                // "save/korvath/dump.txt". Folders get no entry of their own; an empty one leaves
                // no trace in the map.
                Snapshot(relative, files);
            } else {
                files[relative] = Get(relative);
            }
        }
        closedir(dir);
    }

    // The engine in the folder, its output through a pipe (a file-size limit stands for a
    // full disk and must not cut the output), ended when it runs past a minute.
    vxEngineRun Start(const std::vector<std::string>& args, rlim_t fileSizeLimit) {
        vxEngineOptions options;
        options.folder = folder;
        options.fileSizeLimit = fileSizeLimit;
        // These three settings come first and take up three of the "+" lines the engine keeps, a
        // number TooManyLines counts on. Changing how many there are means changing its arithmetic
        // too.
        std::vector<std::string> all = {"+set", "fs_basepath",   ".",
                                        "+set", "fs_configpath", folder + "/config",
                                        "+set", "fs_savepath",   folder + "/save"};
        all.insert(all.end(), args.begin(), args.end());
        return vxRunEngine(all, options);
    }

    // A one-entry archive whose entry claims other sizes in both of its headers.
    std::string LyingArchive(const std::string& entry, uint32_t compressed, uint32_t uncompressed) {
        // Starts from a well-formed archive, so that the sizes are the one thing wrong with it.
        // The scratch file is removed again before the case takes its first snapshot.
        WritePk4(folder + "/scratch.pk4", {{entry, "echo MARK_lie\n"}});
        std::string bytes = Get("scratch.pk4");
        unlink((folder + "/scratch.pk4").c_str());
        // In the zip format the compressed size lies 18 bytes into a local file header ("PK", 3,
        // 4) and 20 bytes into a central directory header ("PK", 1, 2), with the uncompressed size
        // in the four bytes after it. Both copies are changed alike, so comparing one header with
        // the other would not reveal the lie.
        for (size_t sizes :
             {bytes.find(std::string("PK\x03\x04", 4)) + 18, bytes.find(std::string("PK\x01\x02", 4)) + 20}) {
            for (int i = 0; i < 4; i++) {
                // Zip numbers are little-endian, so the lowest byte goes first: 0x7fffffff is
                // written as ff ff ff 7f, and a compressed size of 6 as 06 00 00 00.
                bytes[sizes + i] = static_cast<char>(compressed >> (8 * i));
                bytes[sizes + 4 + i] = static_cast<char>(uncompressed >> (8 * i));
            }
        }
        return bytes;
    }

    std::string folder;
};

// One row of the table in the test below. Rows are filled by position, so a new field belongs at
// the end with a default, as check has, or every row must be edited.
struct Case {
    const char* name;
    // Runs on a freshly built folder before the first snapshot, so whatever it writes or damages
    // counts as the state the engine must preserve. It gets the fixture as an argument because a
    // lambda in the table has no fixture of its own.
    std::function<void(HostileGameFolderTest*)> setup;
    std::vector<std::string> args;
    std::vector<std::string> expected;   // in the output, in this order
    std::vector<std::string> forbidden;  // never in the output
    // Full paths relative to the temporary folder, compared whole with the snapshot keys; a folder
    // name here would not cover the files in it.
    std::vector<std::string> mayChange;  // files the run is meant to write
    // Handed to the engine's options by Start. The full disk row gives 256, far less than the 2000
    // slashes in the user's vorn3.cfg, so rewriting that file must fail; the other rows give 0.
    rlim_t fileSizeLimit;
    std::function<void(HostileGameFolderTest*)> check = nullptr;  // what the run must have written, if anything
};

// More "+" lines than the command line keeps: the three of Start, then echoes up to the
// limit's last line, a quit, and two that are dropped.
std::vector<std::string> TooManyLines() {
    std::vector<std::string> args;
    for (int i = 0; i < 32 - 3 - 1; i++) {
        args.insert(args.end(), {"+echo", "kept_" + std::to_string(i)});
    }
    args.insert(args.end(), {"+quit", "+echo", "dropped_one", "+echo", "dropped_two"});
    return args;
}

// 33 lines whose last is "+quit": the engine must still quit, not wait for ever.
std::vector<std::string> TooManyLinesEndingInQuit() {
    std::vector<std::string> args;
    // With the three lines of Start before them, the 32 echoes already pass the limit, so the quit
    // behind them is well beyond it.
    for (int i = 0; i < 32; i++) {
        args.insert(args.end(), {"+echo", "kept_" + std::to_string(i)});
    }
    args.push_back("+quit");
    return args;
}

}  // namespace

// Runs every row in one test, each on a folder of its own. The checks on output and files are
// EXPECTs, so one failing row does not keep the later ones from running, and the trace names the
// row that failed.
TEST_F(HostileGameFolderTest, EachEndsCleanlyAndLosesNoFile) {
    const std::string history = "save/korvath/consolehistory.dat";
    const Case cases[] = {
        {"truncated archive",
         [](HostileGameFolderTest* t) {
             WritePk4(t->folder + "/base/pak001.pk4", {{"maps/a.map", std::string(5000, 'm')}});
             const std::string whole = t->Get("base/pak001.pk4");
             // The end record of a zip file is its last part, so keeping only the first half
             // always cuts it off.
             t->Put("base/pak001.pk4", whole.substr(0, whole.size() / 2));
         },
         {"+quit"},
         {"pak001.pk4", "MARK_autoexec"},
         {},
         {},
         0},
        {"corrupt archive",
         [](HostileGameFolderTest* t) { t->Put("base/pak002.pk4", std::string(300, '\x7f')); },
         {"+quit"},
         {"pak002.pk4", "MARK_autoexec"},
         {},
         {},
         0},
        {"lying archive",
         [](HostileGameFolderTest* t) { t->Put("base/pak003.pk4", t->LyingArchive("lie.cfg", 6, 0x7fffffffu)); },
         {"+exec", "lie.cfg", "+echo", "MARK_after", "+quit"},
         {"entry 'lie.cfg' claims 2147483647 bytes", "couldn't exec lie.cfg", "MARK_after"},
         {"MARK_lie"},
         {},
         0},
        {"unsafe names in an archive",
         [](HostileGameFolderTest* t) {
             // Two ways out of the folder: one by "..", one by an absolute path. MARK_escaped
             // would mean an archive entry was executed under such a name, MARK_outside that the
             // path was followed to the real file on disk, so the row forbids both.
             WritePk4(t->folder + "/base/pak004.pk4", {{"../../outside/autoexec.cfg", "echo MARK_escaped\n"},
                                                       {"/etc/evil.cfg", "echo MARK_escaped\n"}});
         },
         {"+exec", "../../outside/autoexec.cfg", "+exec", "etc/evil.cfg", "+quit"},
         {"skipped the unsafe entry '../../outside/autoexec.cfg'", "skipped the unsafe entry '/etc/evil.cfg'"},
         {"MARK_escaped", "MARK_outside"},
         {},
         0},
        {"self-executing configuration",
         [](HostileGameFolderTest* t) { t->Put("base/loop.cfg", "exec loop.cfg\n"); },
         {"+exec", "loop.cfg", "+echo", "MARK_after", "+quit"},
         {"loop.cfg", "MARK_after"},
         {},
         {},
         0},
        {"enormous configuration",
         [](HostileGameFolderTest* t) {
             std::string text;
             // About 1.2 MB of text, yet 60000 lines stay below the 65536 for one frame that a
             // later row exceeds. The closing echo shows that the last line was reached.
             for (int i = 0; i < 60000; i++)
                 text += "set huge_value " + std::to_string(i) + "\n";
             t->Put("base/huge.cfg", text + "echo MARK_end_of_huge\n");
         },
         // Far more than the command buffer holds at once: it runs in pieces, whole.
         {"+exec", "huge.cfg", "+echo", "MARK_after", "+quit"},
         {"execing huge.cfg", "MARK_end_of_huge", "MARK_after"},
         {"overflow"},
         {},
         0},
        {"user configuration over 64 KB",
         [](HostileGameFolderTest* t) {
             std::string text;
             // Each line has 27 characters plus the digits of its number, about 185,000 bytes in
             // all and so well past 64 KB. MARK_long_user stands on the last line and proves the
             // whole file ran.
             for (int i = 0; i < 6000; i++)
                 text += "seta user_setting_" + std::to_string(i) + " \"value\"\n";
             t->Put("config/korvath/vorn3.cfg",
                    text + "seta korvath_bind_run_once 1\nbind F6 \"echo MARK_bound\"\n" + "echo MARK_long_user\n");
         },
         {"+echo", "MARK_after", "+quit"},
         {"MARK_long_user", "MARK_after"},
         {"overflow"},
         {},
         0},
        {"user configuration that cannot run whole",
         [](HostileGameFolderTest* t) {
             // The middle line alone is longer than 65536 bytes. MARK_user after it must still be
             // printed: just the long line is skipped, not the rest of the file. As vorn3.cfg is
             // missing from the row's changeable files, the snapshots prove it was left alone.
             t->Put("config/korvath/vorn3.cfg",
                    "bind F7 \"echo kept\"\necho " + std::string(70000, 'x') + "\necho MARK_user\n");
         },
         // The change would rewrite the file and lose the line that never ran: the file stays.
         {"+bind", "F5", "echo_hi", "+wait", "3", "+quit"},
         {"a line too long for the command buffer was skipped", "MARK_user",
          "vorn3.cfg did not run whole: it is not written back this session"},
         {},
         {history},
         0},
        {"user configuration past the lines of one frame",
         [](HostileGameFolderTest* t) {
             std::string text = "bind F7 \"echo kept\"\n";
             // 66000 lines put the limit of 65536 inside this run of equal settings, so neither
             // the final value 9 nor MARK_user is reached in that frame.
             for (int i = 0; i < 66000; i++)
                 text += "seta sensitivity 7.5\n";
             t->Put("config/korvath/vorn3.cfg", text + "seta sensitivity 9\necho MARK_user\n");
         },
         // Written back, the file would keep the value of a line that never ran.
         {"+bind", "F5", "echo_hi", "+wait", "3", "+quit"},
         {"More than 65536 command lines in one frame",
          "vorn3.cfg did not run whole: it is not written back this session"},
         {"MARK_user"},
         {history},
         0},
        {"change in the frame that quits",
         [](HostileGameFolderTest*) {},
         {"+bind", "x", "echo hi", "+quit"},
         {"MARK_user"},
         {},
         {history, "config/korvath/vorn3.cfg"},
         0,
         [](HostileGameFolderTest* t) {
             // SetUp's file holds no bind, so finding one shows the change was written on the way
             // out, although the quit followed it without a "+wait" between.
             EXPECT_NE(t->Get("config/korvath/vorn3.cfg").find("bind \"x\" \"echo hi\""), std::string::npos)
                 << t->Get("config/korvath/vorn3.cfg");
         }},
        {"semicolon in a comment",
         [](HostileGameFolderTest* t) { t->Put("base/note.cfg", "// note; echo MARK_INJECTED\necho MARK_after\n"); },
         {"+exec", "note.cfg", "+quit"},
         {"execing note.cfg", "MARK_after"},
         {"MARK_INJECTED", "Unknown command"},
         {},
         0},
        {"more than 32 command-line lines",
         [](HostileGameFolderTest*) {},
         TooManyLines(),
         {"more than 32 \"+\" lines, ignoring \"+echo dropped_one\", \"+echo dropped_two\"", "kept_27"},
         {"dropped_one \n"},
         {},
         0},
        {"a closing quit past 32 command-line lines",
         [](HostileGameFolderTest*) {},
         TooManyLinesEndingInQuit(),
         {"\"+quit\"\n", "still running the closing \"+quit\"", "kept_0"},
         {},
         {},
         0},
        {"entity definitions that inherit each other",
         [](HostileGameFolderTest* t) {
             t->Put("base/def/cycle.def",
                    "entityDef cyc_a { \"inherit\" \"cyc_b\" }\nentityDef cyc_b { \"inherit\" \"cyc_a\" }\n");
         },
         {"+touch", "entityDef", "cyc_a", "+echo", "MARK_after", "+quit"},
         {"entityDef inheritance cycle: cyc_a -> cyc_b -> cyc_a", "MARK_after"},
         {},
         {},
         0},
        {"material expression nested 10,000 deep",
         [](HostileGameFolderTest* t) {
             // The "rgb" expression stands on the fifth line of this text, which is the line
             // number the expected message names.
             t->Put("base/materials/deep.mtr", "deep/parens\n{\n\t{\n\t\tmap _white\n\t\trgb " +
                                                   std::string(10000, '(') + "1" + std::string(10000, ')') +
                                                   "\n\t}\n}\n");
         },
         {"+touch", "material", "deep/parens", "+echo", "MARK_after", "+quit"},
         {"material 'deep/parens' defaulted (materials/deep.mtr, line 5): expression nested too deeply", "MARK_after"},
         {},
         {},
         0},
        {"particle stage living 1e9 seconds",
         [](HostileGameFolderTest* t) {
             t->Put("base/particles/huge.prt", "particle huge_time {\n\t{\n\t\tcount 4\n\t\ttime 1e9\n\t}\n}\n");
         },
         {"+touch", "particle", "huge_time", "+echo", "MARK_after", "+quit"},
         {"particle time 1e+09 clamped to 3600", "MARK_after"},
         {},
         {},
         0},
        {"font export into a save folder that cannot be written",
         [](HostileGameFolderTest* t) {
             std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
             std::stringstream bytes;
             bytes << font.rdbuf();
             // An ASSERT in a lambda leaves only the lambda. Without the font on this machine the
             // row is marked as failed, but the engine still runs.
             ASSERT_FALSE(bytes.str().empty());
             t->Put("base/fonts/mono.ttf", bytes.str());
             // A plain file under this name means no folder can be created below it, which works
             // even for a user whom permissions would not stop.
             t->Put("save", "a file where the save folder should be");
         },
         {"+exportFont", "fonts/mono.ttf", "+echo", "MARK_after", "+quit"},
         {"Export font file failed(font=fonts/mono.ttf", "MARK_after"},
         {"Export font file done"},
         {},
         0},
        {"save folder that cannot be written",
         [](HostileGameFolderTest* t) { t->Put("save", "a file where the save folder should be"); },
         {"+set", "com_journal", "1", "+set", "com_journal", "1", "+conDump", "dump", "+echo", "MARK_after", "+quit"},
         {"Couldn't open journal files", "couldn't write dump.txt", "MARK_after"},
         {"Error writing to journal file", "Dumped console text"},
         {},
         0},
        {"full disk",
         [](HostileGameFolderTest*) {},
         {"+bind", "F5", "echo_hi", "+wait", "3", "+quit"},
         {"MARK_user", "could not write", "vorn3.cfg"},
         {},
         {history},
         256},
        {"game folder outside the game folders",
         [](HostileGameFolderTest*) {},
         {"+set", "fs_game", "../outside", "+quit"},
         {"fs_game '../outside' is not a plain folder name", "MARK_autoexec"},
         {"MARK_outside"},
         {history},
         0},
        {"dump through a link out of the save folder",
         [](HostileGameFolderTest* t) {
             // Put also creates save/korvath, which must exist before symlink can place the link
             // there. The link is recorded by its target and victim.txt by its content, so both
             // replacing the link and writing through it would be noticed.
             t->Put("save/korvath/keep.txt", "keep");
             ASSERT_EQ(
                 symlink((t->folder + "/outside/victim.txt").c_str(), (t->folder + "/save/korvath/dump.txt").c_str()),
                 0);
         },
         {"+conDump", "dump", "+quit"},
         {"symbolic link", "couldn't write dump.txt"},
         {"Dumped console text"},
         {history},
         0},
        {"material with a token longer than the lexer takes",
         [](HostileGameFolderTest* t) {
             t->Put("base/materials/huge.mtr",
                    "textures/huge\n{\n\tqer_editorimage " + std::string(17 << 20, 'x') + "\n}\n");
         },
         {"+echo", "MARK_after", "+quit"},
         {"materials/huge.mtr, line 3: token longer than 16777216 bytes", "MARK_after"},
         {},
         {history},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once before the test body, and calls TearDown
        // once after it. Taking down first keeps the two paired, so no temporary folder is left
        // behind.
        TearDown();
        SetUp();
        c.setup(this);
        std::map<std::string, std::string> before;
        Snapshot("", before);
        const vxEngineRun run = Start(c.args, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        size_t at = 0;
        for (const std::string& text : c.expected) {
            const size_t found = run.output.find(text, at);
            EXPECT_NE(found, std::string::npos) << "'" << text << "' missing\n" << run.output;
            // The next search starts where this text was found, not after it, so neighbouring
            // texts may overlap, but listing the same text twice would match one occurrence. A
            // missing text leaves the position alone, and the later ones are still looked for.
            if (found != std::string::npos)
                at = found;
        }
        for (const std::string& text : c.forbidden) {
            EXPECT_EQ(run.output.find(text), std::string::npos) << "'" << text << "'\n" << run.output;
        }
        std::map<std::string, std::string> after;
        Snapshot("", after);
        // Goes through the files that existed before the run; files the engine newly creates, such
        // as logs or dumps, are not compared.
        for (const auto& file : before) {
            bool meant = false;
            for (const std::string& name : c.mayChange)
                meant = meant || name == file.first;
            if (!meant) {
                EXPECT_EQ(after[file.first], file.second) << file.first << " changed\n" << run.output;
            }
        }
        EXPECT_EQ(after.count("outside/victim.txt"), 1u);
        if (c.check) {
            c.check(this);
        }
    }
}

namespace {

// Whether the process has ended (a zombie not yet reaped), from its state in /proc.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads like "4242 (name) S 1 ...". The name may itself contain spaces or brackets,
    // so the state is looked for after the last closing bracket.
    const size_t close = text.rfind(')');
    // An empty text means that the process has no entry in /proc any more, which counts as ended
    // too.
    return close == std::string::npos || text.compare(close + 1, 3, " Z ") == 0;
}

// Polls every 20 ms and returns as soon as the process has ended, so a generous limit costs time
// only on failure. The limit counts the sleeps alone, so the real wait can be slightly longer.
bool EndsWithin(pid_t pid, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (Ended(pid))
            return true;
        usleep(20000);
    }
    // One more look after the last sleep, for an end that fell within it.
    return Ended(pid);
}

}  // namespace

// A termination signal is honoured by the frame loop when the engine runs; an engine stuck
// outside it (here in a write to an output nobody reads) still ends: at once on a second
// signal, two seconds after the first otherwise.
TEST_F(HostileGameFolderTest, TerminationSignalsEndEvenAStuckEngine) {
    std::string loud;
    // The echoes print more than 1.2 MB, many times the 64 KB a Linux pipe holds by default, so
    // the engine must block when nobody reads.
    for (int i = 0; i < 20000; i++)
        loud += "echo " + std::string(60, 'o') + "\n";
    Put("base/loud.cfg", loud);
    const std::vector<std::string> paths = {"+set", "fs_basepath",   ".",
                                            "+set", "fs_configpath", folder + "/config",
                                            "+set", "fs_savepath",   folder + "/save"};
    vxEngineOptions options;
    options.folder = folder;
    {
        SCOPED_TRACE("running engine");
        vxEngineProcess engine(options);
        std::vector<std::string> args = paths;
        // No "+quit" here: the signal is what ends this run, and exit code 0 shows that it led to
        // a normal quit.
        args.insert(args.end(), {"+echo", "MARK_running"});
        ASSERT_TRUE(engine.Start(args));
        // Waiting for the echo makes sure the engine is executing commands before the signal is
        // sent, not still starting up.
        ASSERT_TRUE(engine.WaitForOutput("MARK_running", 30000)) << engine.Output();
        kill(engine.Pid(), SIGTERM);
        EXPECT_EQ(engine.Wait().exitCode, 0);
    }
    for (int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " signals to a stuck engine");
        vxEngineProcess engine(options);
        std::vector<std::string> args = paths;
        args.insert(args.end(), {"+exec", "loud.cfg", "+quit"});
        ASSERT_TRUE(engine.Start(args));
        // Its output fills the pipe, which is not read again until the end: the engine blocks.
        ASSERT_TRUE(engine.WaitForOutput("execing loud.cfg", 60000)) << engine.Output();
        // Gives the engine half a second to fill the pipe. The check after it confirms that the
        // "+quit" on the command line has not ended the run already.
        usleep(500000);
        ASSERT_FALSE(Ended(engine.Pid()));
        kill(engine.Pid(), SIGTERM);
        if (signals == 2) {
            // Equal signals that are still pending merge into one, so the pause lets the first be
            // delivered before the second is sent.
            usleep(100000);
            kill(engine.Pid(), SIGTERM);
            // At most about 1.1 seconds after the first signal, which is less than the two-second
            // delay, so an end seen here is owed to the second signal.
            EXPECT_TRUE(EndsWithin(engine.Pid(), 1000));
        } else {
            usleep(1000000);
            // One second after a single signal the engine must still be there. The next check
            // allows three more, so the end has to come between one and about four seconds after
            // the signal.
            EXPECT_FALSE(Ended(engine.Pid())) << "ended before the two seconds";
            EXPECT_TRUE(EndsWithin(engine.Pid(), 3000));
        }
        // 128 + 15 gives 143, which tells this forced end from the 0 of a clean quit.
        EXPECT_EQ(engine.Wait().exitCode, 128 + SIGTERM);
    }
}
