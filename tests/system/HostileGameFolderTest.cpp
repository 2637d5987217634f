// Runs the built engine on game folders an attacker or an unlucky user could hand it: damaged,
// lying and unsafe archives, configurations that exec themselves or are enormous, a save folder
// that cannot be written, a full disk, an unsafe game folder and a link out of the save folder.
// Each run ends with a clear message and exit code 0, and every file it did not mean to change
// is as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/files/Pk4WriterSupport.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

class HostileGameFolderTest : public testing::Test {
public:
    void SetUp() override {
        folder = vxTempFolder::Create("vx_hostile");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(vxMakeEngineBase(folder, "echo MARK_default\n"));
        Put("base/autoexec.cfg", "echo MARK_autoexec\n");
        Put("config/korvath/config.spec", "");
        Put("config/korvath/vorn3.cfg", "// the user's own settings\n" + std::string(2000, '/') + "\necho MARK_user\n");
        Put("outside/victim.txt", "keep");
        Put("outside/autoexec.cfg", "echo MARK_outside\n");
    }
    void TearDown() override { EXPECT_TRUE(vxTempFolder::RemoveTree(folder)); }

    void Put(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        for (size_t at = path.find('/', folder.size() + 1); at != std::string::npos; at = path.find('/', at + 1)) {
            mkdir(path.substr(0, at).c_str(), 0777);
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every file below the folder with its content (links by their target).
    void Snapshot(const std::string& path, std::map<std::string, std::string>& files) const {
        DIR* dir = opendir((folder + "/" + path).c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string relative = path.empty() ? name : path + "/" + name;
            struct stat info;
            if (lstat((folder + "/" + relative).c_str(), &info) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                char target[4096] = {};
                files[relative] =
                    "-> " + std::string(target, readlink((folder + "/" + relative).c_str(), target, 4095));
            } else if (S_ISDIR(info.st_mode)) {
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
        std::vector<std::string> all = {"+set", "fs_basepath",   ".",
                                        "+set", "fs_configpath", folder + "/config",
                                        "+set", "fs_savepath",   folder + "/save"};
        all.insert(all.end(), args.begin(), args.end());
        return vxRunEngine(all, options);
    }

    // A one-entry archive whose entry claims other sizes in both of its headers.
    std::string LyingArchive(const std::string& entry, uint32_t compressed, uint32_t uncompressed) {
        WritePk4(folder + "/scratch.pk4", {{entry, "echo MARK_lie\n"}});
        std::string bytes = Get("scratch.pk4");
        unlink((folder + "/scratch.pk4").c_str());
        for (size_t sizes :
             {bytes.find(std::string("PK\x03\x04", 4)) + 18, bytes.find(std::string("PK\x01\x02", 4)) + 20}) {
            for (int i = 0; i < 4; i++) {
                bytes[sizes + i] = static_cast<char>(compressed >> (8 * i));
                bytes[sizes + 4 + i] = static_cast<char>(uncompressed >> (8 * i));
            }
        }
        return bytes;
    }

    std::string folder;
};

struct Case {
    const char* name;
    std::function<void(HostileGameFolderTest*)> setup;
    std::vector<std::string> args;
    std::vector<std::string> expected;   // in the output, in this order
    std::vector<std::string> forbidden;  // never in the output
    std::vector<std::string> mayChange;  // files the run is meant to write
    rlim_t fileSizeLimit;
};

}  // namespace

TEST_F(HostileGameFolderTest, EachEndsCleanlyAndLosesNoFile) {
    const std::string history = "save/korvath/consolehistory.dat";
    const Case cases[] = {
        {"truncated archive",
         [](HostileGameFolderTest* t) {
             WritePk4(t->folder + "/base/pak001.pk4", {{"maps/a.map", std::string(5000, 'm')}});
             const std::string whole = t->Get("base/pak001.pk4");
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
             for (int i = 0; i < 100000; i++)
                 text += "set huge_value " + std::to_string(i) + "\n";
             t->Put("base/huge.cfg", text + "echo MARK_end_of_huge\n");
         },
         // More than the command buffer holds: refused with a message, and the run goes on.
         {"+exec", "huge.cfg", "+echo", "MARK_after", "+quit"},
         {"huge.cfg", "overflow", "MARK_after"},
         {},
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
            if (found != std::string::npos)
                at = found;
        }
        for (const std::string& text : c.forbidden) {
            EXPECT_EQ(run.output.find(text), std::string::npos) << "'" << text << "'\n" << run.output;
        }
        std::map<std::string, std::string> after;
        Snapshot("", after);
        for (const auto& file : before) {
            bool meant = false;
            for (const std::string& name : c.mayChange)
                meant = meant || name == file.first;
            if (!meant) {
                EXPECT_EQ(after[file.first], file.second) << file.first << " changed\n" << run.output;
            }
        }
        EXPECT_EQ(after.count("outside/victim.txt"), 1u);
    }
}
