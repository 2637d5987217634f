// The file system's write side: writing and appending under a base folder, the paths every
// write and removal refuses, short reads, copies that fail half-way, removing folder trees
// (without following symbolic links) and temporary files.
#include "tests/framework/files/FileSystemFixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace {

// Runs the global fileSystemLocal against real folders under a temporary root and judges it by
// what is left on disk. A test lays out files with Put, calls one or more operations, then reads
// the result back with Get, Exists or TemporaryFiles and looks at the warnings gathered in
// testCommon. Names given to the file system are relative: plain writes and removals land in
// save/korvath, appends in basepath/korvath unless another base is named, while the tests' own
// checks use paths below root. A full disk is imitated by lowering the process's file-size limit,
// which has to be put back before other tests write.
class FileSystemWriteTest : public FileSystemFixture {
protected:
    void SetUp() override {
        FileSystemFixture::SetUp();
        StartWithDefaults();
        // Drops whatever the start reported, so that the exact warning counts in the tests cover
        // just their own calls.
        testCommon.Reset();
    }
};

TEST_F(FileSystemWriteTest, WritesCreateFoldersUnderTheSaveGameFolder) {
    vxFile* f = fileSystemLocal.OpenFileWrite("saves/slot1/game.txt");
    ASSERT_NE(f, nullptr);
    // GetName keeps the relative name as it was passed in, while GetFullPath gives the host path
    // with the save base and the game folder put in front.
    EXPECT_STREQ(f->GetName(), "saves/slot1/game.txt");
    EXPECT_EQ(std::string(f->GetFullPath()), root + "/save/korvath/saves/slot1/game.txt");
    f->Write("hello", 5);
    // The close has to come before the check on disk: until then the bytes are in a temporary file
    // and the final name does not exist.
    fileSystemLocal.CloseFile(f);
    EXPECT_EQ(Get("save/korvath/saves/slot1/game.txt"), "hello");
    EXPECT_EQ(ReadText("saves/slot1/game.txt"), "hello");

    EXPECT_EQ(fileSystemLocal.WriteFile("w.txt", "abc", 3), 3);
    EXPECT_EQ(Get("save/korvath/w.txt"), "abc");
}

TEST_F(FileSystemWriteTest, AppendReportsTheExistingLengthAndWritesAfterIt) {
    // The existing file is placed under basepath, not save: without a base argument an append
    // works there, unlike OpenFileWrite.
    Put("basepath/korvath/log.txt", "12345");
    vxFile* f = fileSystemLocal.OpenFileAppend("log.txt");
    ASSERT_NE(f, nullptr);
    // The length is taken before anything is written, so it is the 5 old characters; the 2 new
    // ones then make 7.
    EXPECT_EQ(f->Length(), 5);
    f->Write("67", 2);
    fileSystemLocal.CloseFile(f);
    EXPECT_EQ(Get("basepath/korvath/log.txt"), "1234567");
}

TEST_F(FileSystemWriteTest, EveryWriteAndRemovalRefusesEscapingPaths) {
    // The victims sit where the escapes would land. From save/korvath, "../victim.txt" and
    // "a/../../victim.txt" both lead to save/victim.txt, and "../../victim.txt" leads to
    // victim.txt in the root.
    Put("victim.txt", "keep");
    Put("save/victim.txt", "keep");
    Put("save/korvath/inside.txt", "keep");
    // The rule is stricter than "no parent folder": two dots inside a plain name, a leading slash
    // or backslash, and a colon anywhere in the path are refused as well.
    const char* const unsafe[] = {"../victim.txt", "../../victim.txt", "a/../../victim.txt",
                                  "a..b.txt",      "/tmp/vx_abs.txt",  "\\victim.txt",
                                  "c:victim.txt",  "a/b:c.txt",        ""};
    // Each entry returns true when the call was refused, which the opens show by a null file and
    // WriteFile by -1. The removals have no result checked here, so their entries return true and
    // are judged by the warning and by the files that must survive.
    const std::vector<std::pair<std::string, std::function<bool(const char*)>>> operations = {
        {"OpenFileWrite", [](const char* p) { return fileSystemLocal.OpenFileWrite(p) == nullptr; }},
        {"OpenFileAppend", [](const char* p) { return fileSystemLocal.OpenFileAppend(p) == nullptr; }},
        {"OpenFileByMode", [](const char* p) { return fileSystemLocal.OpenFileByMode(p, FS_WRITE) == nullptr; }},
        {"WriteFile", [](const char* p) { return fileSystemLocal.WriteFile(p, "x", 1) == -1; }},
        {"RemoveFile",
         [](const char* p) {
             fileSystemLocal.RemoveFile(p);
             return true;
         }},
        {"RemoveDir",
         [](const char* p) {
             fileSystemLocal.RemoveDir(p);
             return true;
         }},
        {"RemoveDirTree",
         [](const char* p) {
             fileSystemLocal.RemoveDirTree(p);
             return true;
         }},
    };
    for (const auto& op : operations) {
        for (const char* path : unsafe) {
            // Cleared for each pair of operation and path; otherwise the count would grow from one
            // call to the next and the check for exactly one warning would fail at the second.
            testCommon.Reset();
            EXPECT_TRUE(op.second(path)) << op.first << " " << path;
            // An empty path must be refused too, but the number of warnings for it is left open.
            if (path[0]) {
                EXPECT_EQ(testCommon.warnings.size(), 1u) << op.first << " " << path;
            }
        }
    }
    EXPECT_EQ(Get("victim.txt"), "keep");
    EXPECT_EQ(Get("save/victim.txt"), "keep");
    EXPECT_EQ(Get("save/korvath/inside.txt"), "keep");
    // This name would not leave the game folder, so the victims cannot show whether it was
    // written; its absence has to be checked by itself.
    EXPECT_FALSE(Exists("save/korvath/a..b.txt"));
    struct stat st;
    // The absolute path lies outside the test's root, so stat is asked directly; a non-zero result
    // means that no such file was made.
    EXPECT_NE(stat("/tmp/vx_abs.txt", &st), 0);
}

TEST_F(FileSystemWriteTest, ShortReadIsAFailureNotPaddedData) {
    // sysfs reports a page-sized length for files that hold a few bytes.
    struct stat st;
    // The test needs a file whose reported size (4096) is larger than its content. A host without
    // this one, or with another size for it, skips the test.
    if (stat("/sys/kernel/mm/transparent_hugepage/enabled", &st) != 0 || st.st_size != 4096) {
        GTEST_SKIP() << "no sysfs file with an oversized length";
    }
    // The file system is stopped, pointed elsewhere and started again. Base "/sys/kernel" and game
    // folder "mm" make the relative name below resolve to the sysfs file checked above.
    fileSystemLocal.Shutdown(false);
    fs_cdpath.SetString("/sys/kernel");
    fs_game.SetString("mm");
    fileSystemLocal.Init();
    testCommon.Reset();
    // A non-null marker that must not be followed or freed: the null check below passes only if
    // ReadFile itself stores null on failure.
    void* buffer = reinterpret_cast<void*>(1);
    EXPECT_EQ(fileSystemLocal.ReadFile("transparent_hugepage/enabled", &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    // An assertion, not an expectation, because the next line indexes the first warning and would
    // read past an empty list.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("short read of transparent_hugepage/enabled"), std::string::npos);
}

TEST_F(FileSystemWriteTest, CopyCreatesFoldersAndReplacesTheDestination) {
    Put("src.bin", "payload");
    Put("dest/old.bin", "old");
    // CopyFile takes full host paths, so root is put in front by hand. Neither "new" nor
    // "new/deep" exists yet, and the copy has to create both.
    EXPECT_TRUE(fileSystemLocal.CopyFile((root + "/src.bin").c_str(), (root + "/new/deep/copy.bin").c_str()));
    EXPECT_EQ(Get("new/deep/copy.bin"), "payload");
    EXPECT_TRUE(fileSystemLocal.CopyFile((root + "/src.bin").c_str(), (root + "/dest/old.bin").c_str()));
    EXPECT_EQ(Get("dest/old.bin"), "payload");
    // Nothing with the ".partial" suffix may stay beside the finished copy.
    EXPECT_FALSE(Exists("dest/old.bin.partial"));
}

TEST_F(FileSystemWriteTest, CopyOfAMissingSourcePrintsOnlyTheCopyLine) {
    const std::string from = root + "/absent.bin";
    const std::string to = root + "/never/made.bin";
    EXPECT_FALSE(fileSystemLocal.CopyFile(from.c_str(), to.c_str()));
    // The whole output is compared, so the copy line must appear although the source cannot be
    // opened, and nothing may follow it.
    EXPECT_EQ(testCommon.printed, "copy " + from + " to " + to + "\n");
    // The destination's folder must not be created for a copy that has no source.
    EXPECT_FALSE(Exists("never"));
}

TEST_F(FileSystemWriteTest, FailedCopyWarnsAndLeavesTheOldDestination) {
    Put("big.bin", std::string(64 * 1024, 'b'));
    Put("dest/target.bin", "previous");
    // A file-size limit makes the write stop part-way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit returns an error instead, which is the path under test.
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. An unprivileged process cannot raise a lowered hard limit
    // again, so the restore below would fail. With 16384 bytes allowed, the copy of 65536 bytes
    // stops after a quarter.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked after the restore, because the limit holds for every file the
    // process writes, including any the test framework writes to.
    const bool copied = fileSystemLocal.CopyFile((root + "/big.bin").c_str(), (root + "/dest/target.bin").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(copied);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("short write in vxFileSystemLocal::CopyFile()"), std::string::npos);
    // The old content must be intact, so the failed copy may not have emptied or partly
    // overwritten the destination.
    EXPECT_EQ(Get("dest/target.bin"), "previous");
    EXPECT_FALSE(Exists("dest/target.bin.partial"));
}

TEST_F(FileSystemWriteTest, CopyFromAnOpenFile) {
    Put("basepath/base/data.txt", "from a file");
    // The file lies in "base", not in the game folder "korvath": reads search that folder too.
    vxFile* src = fileSystemLocal.OpenFileRead("data.txt");
    ASSERT_NE(src, nullptr);
    // This overload reads from a file the caller already holds and leaves it open, so the caller
    // still closes it.
    EXPECT_TRUE(fileSystemLocal.CopyFile(src, (root + "/out/data.txt").c_str()));
    fileSystemLocal.CloseFile(src);
    EXPECT_EQ(Get("out/data.txt"), "from a file");
}

TEST_F(FileSystemWriteTest, RemoveDirDeletesTheTreeButNotWhatLinksPointTo) {
    Put("save/korvath/gone/a.txt", "a");
    Put("save/korvath/gone/sub/b.txt", "b");
    Put("outside/keep.txt", "keep");
    Put("outside.txt", "keep");
    // A removal that followed this link would walk into "outside" and delete keep.txt. The link
    // must be unlinked as an entry of its own.
    ASSERT_EQ(symlink((root + "/outside").c_str(), (root + "/save/korvath/gone/sub/folderlink").c_str()), 0);
    ASSERT_EQ(symlink((root + "/outside.txt").c_str(), (root + "/save/korvath/gone/filelink").c_str()), 0);
    fileSystemLocal.RemoveDir("gone");
    // A folder can be removed only once it is empty, so its absence also proves that both links
    // were deleted.
    EXPECT_FALSE(Exists("save/korvath/gone"));
    EXPECT_EQ(Get("outside/keep.txt"), "keep");
    EXPECT_EQ(Get("outside.txt"), "keep");
}

TEST_F(FileSystemWriteTest, RemoveDirTreeRemovesOnlyEmptyFolders) {
    Put("save/korvath/tree/full/f.txt", "f");
    // The parent "tree" already exists, because Put created the folders for f.txt.
    mkdir((root + "/save/korvath/tree/empty").c_str(), 0777);
    // A nested pair: "empty" becomes empty only after "deeper" is gone, so the removal has to work
    // from the bottom up.
    mkdir((root + "/save/korvath/tree/empty/deeper").c_str(), 0777);
    Put("outside/keep.txt", "keep");
    // A link to a folder is neither an empty folder nor a way into one: it has to stay, and so
    // does what it leads to.
    ASSERT_EQ(symlink((root + "/outside").c_str(), (root + "/save/korvath/tree/link").c_str()), 0);
    fileSystemLocal.RemoveDirTree("tree");
    EXPECT_FALSE(Exists("save/korvath/tree/empty"));
    EXPECT_EQ(Get("save/korvath/tree/full/f.txt"), "f");
    EXPECT_TRUE(Exists("save/korvath/tree/link"));
    EXPECT_EQ(Get("outside/keep.txt"), "keep");
}

TEST_F(FileSystemWriteTest, RemoveFileDeletesTheSaveCopyOnly) {
    // The same relative name exists under both bases, so a removal that went on to the base folder
    // would be noticed.
    Put("save/korvath/r.txt", "r");
    Put("basepath/korvath/r.txt", "r");
    fileSystemLocal.RemoveFile("r.txt");
    EXPECT_FALSE(Exists("save/korvath/r.txt"));
    EXPECT_TRUE(Exists("basepath/korvath/r.txt"));
    // Neither of these names leaves anything below the game folder, so carrying them out would
    // remove the folder itself. Both calls must do nothing, and do it without a warning.
    fileSystemLocal.RemoveDir("");
    fileSystemLocal.RemoveDir("/");
    EXPECT_TRUE(Exists("save/korvath"));
    EXPECT_TRUE(testCommon.warnings.empty());
}

// The names ending in ".tmp" in a folder below the root, sorted.
std::vector<std::string> TemporaryFiles(const std::string& root, const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir((root + "/" + folder).c_str());
    // A folder that cannot be opened gives an empty list, the same answer as a folder without
    // temporary files.
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test comes first because size() is unsigned: for the entry "." the
        // subtraction 1 - 4 would wrap and compare would throw. A file named just ".tmp" is left
        // out as well.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            names.push_back(name);
        }
    }
    closedir(dir);
    // readdir promises no order, and callers compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// Limits the size of any file this process writes, as a full disk would; writes beyond it
// fail instead of raising the signal.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, so no write can meet the new limit while the
    // signal still ends the process. The hard limit stays as it was, which lets the destructor
    // raise the soft one again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse: the limit goes back first, while the signal is still
    // ignored. Callers keep the object in a small block so that their checks run without the
    // limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
    }

private:
    struct rlimit saved;
    sighandler_t oldHandler;
};

TEST_F(FileSystemWriteTest, WholeFileWritesKeepTheOldFileWhenTheDiskIsFull) {
    Put("config/korvath/vorn3.cfg", "seta keep 1\n");
    const std::string big(64 * 1024, 'c');
    int written = 0;
    {
        FileSizeLimit limit(16 * 1024);
        // The last argument picks the base folder, here the config one, so the file is
        // config/korvath/vorn3.cfg. The 65536 bytes cannot fit under the limit of 16384.
        written = fileSystemLocal.WriteFile("vorn3.cfg", big.data(), static_cast<int>(big.size()), "fs_configpath");
    }
    EXPECT_EQ(written, -1);
    EXPECT_EQ(Get("config/korvath/vorn3.cfg"), "seta keep 1\n");
    EXPECT_EQ(TemporaryFiles(root, "config/korvath"), std::vector<std::string>());
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find(root + "/config/korvath/vorn3.cfg"), std::string::npos);

    // With room the new content replaces the old whole. A temporary file of another name (another
    // engine's, or one a crash left) is no hindrance and is never removed: it may be in use.
    Put("config/korvath/vorn3.cfg.tmp", "left by a crash");
    EXPECT_EQ(fileSystemLocal.WriteFile("vorn3.cfg", big.data(), static_cast<int>(big.size()), "fs_configpath"),
              static_cast<int>(big.size()));
    EXPECT_EQ(Get("config/korvath/vorn3.cfg"), big);
    EXPECT_EQ(Get("config/korvath/vorn3.cfg.tmp"), "left by a crash");
    // The seeded file is the one entry left, so the writer's own temporary file is gone after the
    // successful replace.
    EXPECT_EQ(TemporaryFiles(root, "config/korvath"), std::vector<std::string>{"vorn3.cfg.tmp"});
}

// A file opened for writing goes to a temporary file: the old file stays readable and whole
// while it is written, is replaced when the file is finished, and is kept when a write failed
// (a full disk here), with the temporary file gone and the failure returned.
TEST_F(FileSystemWriteTest, AFileOpenedForWritingReplacesTheOldOneOnlyWhenWhole) {
    Put("save/korvath/maps/k1.proc", "old proc\n");
    const std::string big(64 * 1024, 'p');
    vxFile* f = fileSystemLocal.OpenFileWrite("maps/k1.proc");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Write(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
    // Pushes the buffered bytes out, so the check below shows that they went to another file and
    // are not merely waiting in memory.
    f->Flush();
    EXPECT_EQ(Get("save/korvath/maps/k1.proc"), "old proc\n") << "a reader meets the old file while it is written";
    // Just the number of temporary files is checked, since their names are not fixed.
    EXPECT_EQ(TemporaryFiles(root, "save/korvath/maps").size(), 1u);
    // Stands in for CloseFile where the caller needs the outcome: it ends the file and returns
    // whether the new content took its place.
    EXPECT_TRUE(fileSystemLocal.FinishFile(f));
    EXPECT_EQ(Get("save/korvath/maps/k1.proc"), big);
    EXPECT_EQ(TemporaryFiles(root, "save/korvath/maps"), std::vector<std::string>());
    EXPECT_TRUE(testCommon.warnings.empty());

    // The disk fills up on the way, in a write and (buffered) only at the close.
    Put("save/korvath/maps/k1.proc", "old proc\n");
    for (const int bytes : {64 * 1024, 1000}) {
        SCOPED_TRACE(bytes);
        testCommon.Reset();
        bool finished = true;
        {
            // Both sizes exceed 512 bytes. The 1000 bytes fit in the C library's buffer, so their
            // write still succeeds and the error appears at the flush in the close; 65536 bytes do
            // not fit and fail earlier.
            FileSizeLimit limit(512);
            f = fileSystemLocal.OpenFileWrite("maps/k1.proc");
            ASSERT_NE(f, nullptr);
            // The result is not looked at because it depends on the size. FinishFile has to return
            // false in both cases, so it must remember a write that failed before it.
            f->Write(big.data(), bytes);
            finished = fileSystemLocal.FinishFile(f);
        }
        EXPECT_FALSE(finished);
        EXPECT_EQ(Get("save/korvath/maps/k1.proc"), "old proc\n");
        EXPECT_EQ(TemporaryFiles(root, "save/korvath/maps"), std::vector<std::string>());
        // The number of warnings is left open, since a failed write may report itself too. The
        // last one must name the target and say what became of the old file.
        ASSERT_FALSE(testCommon.warnings.empty());
        EXPECT_NE(testCommon.warnings.back().find(root + "/save/korvath/maps/k1.proc"), std::string::npos)
            << testCommon.warnings.back();
        EXPECT_NE(testCommon.warnings.back().find("the old file is kept"), std::string::npos);
    }

    // A folder where the file must be is never replaced.
    mkdir((root + "/save/korvath/maps/folder.proc").c_str(), 0777);
    // The refusal comes at the open, before the caller has produced any content.
    EXPECT_EQ(fileSystemLocal.OpenFileWrite("maps/folder.proc"), nullptr);
    EXPECT_EQ(fileSystemLocal.WriteFile("maps/folder.proc", "x", 1), -1);
    struct stat info;
    // Exists alone would not tell a folder from a file that had taken its place.
    EXPECT_TRUE(stat((root + "/save/korvath/maps/folder.proc").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// A writer that reads its file back while it writes (or a journal, wanted after a crash) opens
// it in place: the bytes are there as they are flushed, under the refusals of every write.
TEST_F(FileSystemWriteTest, AFileOpenedInPlaceIsReadableWhileItIsWritten) {
    Put("save/korvath/big.mega.tmp", "older");
    vxFile* f = fileSystemLocal.OpenFileWriteInPlace("big.mega.tmp");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Get("save/korvath/big.mega.tmp"), "") << "emptied at the open";
    f->Write("header", 6);
    // Needed before the file is read back through a second handle, as the six bytes may still be
    // in the writer's buffer.
    f->Flush();
    EXPECT_EQ(ReadText("big.mega.tmp"), "header");
    EXPECT_TRUE(fileSystemLocal.FinishFile(f));
    // The target's own name ends in ".tmp", so it is the single entry expected; a second one would
    // mean that the write had gone through a temporary file.
    EXPECT_EQ(TemporaryFiles(root, "save/korvath"), std::vector<std::string>{"big.mega.tmp"});
    EXPECT_EQ(fileSystemLocal.OpenFileWriteInPlace("../outside.txt"), nullptr);
    EXPECT_FALSE(Exists("save/outside.txt"));
}

// Two processes replacing one file at once, as two engines saving one name: every write
// succeeds, and the file is always one of the two, whole. Their temporary files never meet.
TEST_F(FileSystemWriteTest, TwoProcessesReplacingOneFileBothSucceedAndLeaveOneWholeFile) {
    // Each write waits for the disk; a shared temporary name collided within a few dozen rounds.
    const int rounds = 100;
    // Different letters and different lengths make a mixture or a cut file recognisable, because
    // it equals neither string.
    const std::string contents[2] = {std::string(20000, 'a'), std::string(30000, 'b')};
    pid_t children[2];
    for (int i = 0; i < 2; i++) {
        // The child gets a copy of the started file system, so both children work on the same
        // folder with the same settings and anything derived from them, apart from the process id.
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            int failures = 0;
            for (int r = 0; r < rounds; r++) {
                const int length = static_cast<int>(contents[i].size());
                if (fileSystemLocal.WriteFile("savegames/k.save", contents[i].data(), length) != length) {
                    failures++;
                }
                // Each round replaces a second file through open, write and finish, so both ways
                // of writing are raced.
                vxFile* f = fileSystemLocal.OpenFileWrite("savegames/k.txt");
                if (!f || f->Write(contents[i].data(), length) != length || !fileSystemLocal.FinishFile(f)) {
                    failures++;
                }
            }
            // _exit skips the exit handlers and keeps the child from running on into the parent's
            // checks and the remaining tests. A status holds 8 bits, so the count is capped: 150
            // failures are reported as 100.
            _exit(failures > 100 ? 100 : failures);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        // Both children must have ended before the files are read, or a replace could still be
        // under way.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status, so this is checked before the status is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "writes failed in a child";
    }
    for (const char* name : {"save/korvath/savegames/k.save", "save/korvath/savegames/k.txt"}) {
        const std::string written = Get(name);
        EXPECT_TRUE(written == contents[0] || written == contents[1]) << name << ": " << written.size() << " bytes";
    }
    EXPECT_EQ(TemporaryFiles(root, "save/korvath/savegames"), std::vector<std::string>());
}

TEST_F(FileSystemWriteTest, WriteErrorsFoundAtCloseAreReported) {
    vxFile* f = fileSystemLocal.OpenFileWrite("log/buffered.txt");
    ASSERT_NE(f, nullptr);
    {
        FileSizeLimit limit(100);
        // Buffered by the C library: the write succeeds, the disk refuses at close.
        EXPECT_EQ(f->Write(std::string(1000, 'b').data(), 1000), 1000);
        fileSystemLocal.CloseFile(f);
    }
    // CloseFile is used without a result here, so the warning is what tells that the content was
    // lost.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("buffered.txt"), std::string::npos);
}

// A link inside the save folder to a file or folder elsewhere is never written through.
TEST_F(FileSystemWriteTest, WritesDoNotFollowLinksOutOfTheirFolder) {
    Put("outside/victim.txt", "keep");
    Put("save/korvath/real/inside.txt", "inside");
    ASSERT_EQ(symlink((root + "/outside/victim.txt").c_str(), (root + "/save/korvath/dump.txt").c_str()), 0);
    ASSERT_EQ(symlink((root + "/outside").c_str(), (root + "/save/korvath/dumps").c_str()), 0);
    // Three ways through a link: the file itself is one, its folder is one, and a new folder would
    // have to be made behind one. The last catches code that creates folders before it checks the
    // path.
    const char* const paths[] = {"dump.txt", "dumps/victim.txt", "dumps/new/made.txt"};
    const std::vector<std::pair<std::string, std::function<bool(const char*)>>> operations = {
        {"OpenFileWrite", [](const char* p) { return fileSystemLocal.OpenFileWrite(p) == nullptr; }},
        {"OpenFileAppend",
         [](const char* p) { return fileSystemLocal.OpenFileAppend(p, false, "fs_savepath") == nullptr; }},
        {"WriteFile", [](const char* p) { return fileSystemLocal.WriteFile(p, "x", 1) == -1; }},
    };
    for (const auto& op : operations) {
        for (const char* path : paths) {
            testCommon.Reset();
            EXPECT_TRUE(op.second(path)) << op.first << " " << path;
            EXPECT_FALSE(testCommon.warnings.empty()) << op.first << " " << path;
        }
    }
    // A removal through the folder link would delete the file it leads to.
    testCommon.Reset();
    fileSystemLocal.RemoveFile("dumps/victim.txt");
    EXPECT_FALSE(testCommon.warnings.empty());
    EXPECT_EQ(Get("outside/victim.txt"), "keep");
    // Refusing the file is not enough: no folder may have been created behind the link either.
    EXPECT_FALSE(Exists("outside/new"));
    // The link itself stays, and links that stay inside the folder still work.
    EXPECT_TRUE(Exists("save/korvath/dump.txt"));
    ASSERT_EQ(symlink((root + "/save/korvath/real").c_str(), (root + "/save/korvath/alias").c_str()), 0);
    // The rule is about where a link leads, not about links as such: "alias" ends inside the save
    // folder, so the write goes through to real/inside.txt.
    EXPECT_EQ(fileSystemLocal.WriteFile("alias/inside.txt", "new", 3), 3);
    EXPECT_EQ(Get("save/korvath/real/inside.txt"), "new");
}

// "fs_copyfiles" mirrors files read from the base folder into the save folder: a write too.
TEST_F(FileSystemWriteTest, CopiedFilesDoNotFollowLinksOutOfTheSaveFolder) {
    Put("basepath/korvath/maps/a.txt", "mirrored");
    Put("basepath/korvath/sounds/b.txt", "linked");
    // Creates save/korvath, which must exist before a link can be placed in it.
    Put("save/korvath/keep.txt", "");
    mkdir((root + "/outside").c_str(), 0777);
    ASSERT_EQ(symlink((root + "/outside").c_str(), (root + "/save/korvath/sounds").c_str()), 0);
    fs_copyfiles.SetInteger(3);
    EXPECT_EQ(ReadText("maps/a.txt"), "mirrored");
    // The read itself made this copy; nothing else in the test writes it.
    EXPECT_EQ(Get("save/korvath/maps/a.txt"), "mirrored");
    testCommon.Reset();
    // The read still has to succeed when its mirror copy is refused: just the copy is dropped,
    // with one warning.
    EXPECT_EQ(ReadText("sounds/b.txt"), "linked");
    // The setting is global, so it is switched off again before the checks.
    fs_copyfiles.SetInteger(0);
    EXPECT_FALSE(Exists("outside/b.txt"));
    EXPECT_EQ(testCommon.warnings.size(), 1u);
}

TEST_F(FileSystemWriteTest, RemovingATreeNamesEachFileAndFolderOnce) {
    Put("save/korvath/tree/a.txt", "a");
    Put("save/korvath/tree/sub/b.txt", "b");
    mkdir((root + "/save/korvath/tree/sub/empty").c_str(), 0777);
    testing::internal::CaptureStdout();
    fileSystemLocal.RemoveDir("tree");
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string tree = root + "/save/korvath/tree";
    // The exact text fixes the order as well: contents go before their folder, and "sub" goes
    // before the file a.txt next to it. A name handled twice would show up as an extra line.
    EXPECT_EQ(printed, "Remove dir: " + tree + "/sub/empty\nRemove file: " + tree + "/sub/b.txt\nRemove dir: " + tree +
                           "/sub\nRemove file: " + tree + "/a.txt\nRemove dir: " + tree + "\n");
    EXPECT_FALSE(Exists("save/korvath/tree"));
}

// A file that claims the largest length: the copy's block with its terminator must not wrap.
TEST_F(FileSystemWriteTest, CopyOfAFileClaimingTheLargestLengthFailsCleanly) {
    class HugeFile : public vxFile {
    public:
        const char* GetName() override { return "huge"; }
        int Length() override { return INT_MAX; }
        int Tell() override { return INT_MAX; }
        int Seek(int, int) override { return 0; }
        // Gives no bytes at all, so the claimed length is not backed by data.
        int Read(void*, int) override { return 0; }
    } huge;
    EXPECT_FALSE(fileSystemLocal.CopyFile(&huge, (root + "/out/huge.bin").c_str()));
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_FALSE(Exists("out/huge.bin"));
}

TEST_F(FileSystemWriteTest, TemporaryFileReadsBackWhatWasWritten) {
    vxFile* f = fileSystemLocal.MakeTemporaryFile();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->GetName(), "<tempfile>");
    EXPECT_STREQ(f->GetFullPath(), "<tempfile>");
    EXPECT_EQ(f->Write("temporary", 9), 9);
    // Writing leaves the position behind the text, so it has to go back to the start before the
    // read.
    f->Seek(0, SEEK_FROM_START);
    // Ten zeroed bytes for nine characters: the last one stays zero and ends the string for the
    // comparison.
    char text[10] = {};
    EXPECT_EQ(f->Read(text, 9), 9);
    EXPECT_STREQ(text, "temporary");
    fileSystemLocal.CloseFile(f);
}

TEST_F(FileSystemWriteTest, ExplicitHostFilesAndBadModes) {
    const std::string path = root + "/host/explicit.txt";
    // The explicit calls take a full host path, with no base or game folder added. The folder
    // "host" does not exist yet and is created by the open.
    vxFile* f = fileSystemLocal.OpenExplicitFileWrite(path.c_str());
    ASSERT_NE(f, nullptr);
    f->Write("xyz", 3);
    fileSystemLocal.CloseFile(f);
    f = fileSystemLocal.OpenExplicitFileRead(path.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Length(), 3);
    fileSystemLocal.CloseFile(f);
    EXPECT_EQ(fileSystemLocal.OpenExplicitFileRead((root + "/host").c_str()), nullptr);  // a folder
    // The value 3 is cast in as a mode that does not exist. It must raise an error, unlike a
    // refused path, which gives a null file.
    EXPECT_THROW(fileSystemLocal.OpenFileByMode("x.txt", static_cast<fsMode_t>(3)), vxTestError);
}

}  // namespace
