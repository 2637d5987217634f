// The file system's start-up: the search-list order of game folders, which copy of a file
// wins, the default paths from the environment, the "default.cfg" check and the calls made
// without a search list.
#include "tests/framework/files/FileSystemFixture.h"

#include "framework/EventLoop.h"
#include "tests/framework/files/Pk4WriterSupport.h"

#include <utime.h>

#include <functional>
#include <vector>

namespace {

// Starts the file system under different settings and checks which folders it searches, in what
// order, and which copy of a file it serves. SearchOrder turns the live search list into short
// names that can be compared with a plain list. The variables that shape the list must be set
// before Init or Restart, since it is built there. The later tests look at reading itself: the
// journal, the read counter, time stamps and partial reads. Tests that need a fresh start between
// cases call Shutdown themselves, and the fixture does so at the end.
class FileSystemTest : public FileSystemFixture {
protected:
    // The folder entries of the search list as "base path/game folder", relative to the root.
    std::vector<std::string> SearchOrder() const {
        std::vector<std::string> order;
        for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
            // Entries without a folder are passed over, so packs do not show up in the order.
            if (s->dir) {
                std::string path = s->dir->path.c_str();
                // Cuts the temporary root and the slash after it, so root/save with game folder
                // korvath becomes "save/korvath". A path outside the root stays whole and would
                // stand out in a failed comparison.
                if (path.compare(0, root.size(), root) == 0)
                    path = path.substr(root.size() + 1);
                order.push_back(path + "/" + s->dir->gamedir.c_str());
            }
        }
        return order;
    }
};

TEST_F(FileSystemTest, DefaultSearchOrderPutsTheGameBeforeBaseAndConfigFirst) {
    StartWithDefaults();
    // The game folder outranks the path: the three korvath entries come before the three base
    // ones, each group in the order config, save, basepath.
    const std::vector<std::string> expected = {"config/korvath", "save/korvath", "basepath/korvath",
                                               "config/base",    "save/base",    "basepath/base"};
    EXPECT_EQ(SearchOrder(), expected);
    EXPECT_NE(testCommon.printed.find("file system initialized.\n"), std::string::npos);
    EXPECT_TRUE(fileSystemLocal.IsInitialized());
}

TEST_F(FileSystemTest, TheFirstFolderInSearchOrderWins) {
    // Listed in search order, so the winner of each case is its lowest index. For {2, 4},
    // basepath/korvath beats save/base.
    const std::vector<std::string> folders = {"config/korvath", "save/korvath", "basepath/korvath",
                                              "config/base",    "save/base",    "basepath/base"};
    struct Case {
        std::vector<int> holders;  // indices into folders that hold the file
        int winner;
    };
    const Case cases[] = {
        {{5}, 5}, {{4, 5}, 4}, {{3, 4, 5}, 3}, {{2, 3}, 2}, {{1, 5}, 1}, {{0, 1, 2, 3, 4, 5}, 0}, {{2, 4}, 2},
    };
    StartWithDefaults();
    for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); c++) {
        // A name of its own for each case keeps copies from earlier cases out of the lookup.
        const std::string name = "winner" + std::to_string(c) + ".txt";
        for (int holder : cases[c].holders) {
            // The text of each copy is the name of its folder, so what is read back tells which
            // one was served.
            Put(folders[holder] + "/" + name, folders[holder]);
        }
        EXPECT_EQ(ReadText(name.c_str()), folders[cases[c].winner]) << "case " << c;
    }
}

TEST_F(FileSystemTest, EmptySaveAndConfigPathsComeFromTheXdgFolders) {
    const char* oldConfig = getenv("XDG_CONFIG_HOME");
    const char* oldData = getenv("XDG_DATA_HOME");
    // The values are copied because the setenv calls below may invalidate the pointers that getenv
    // returned.
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_CONFIG_HOME", (root + "/xdgconfig").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/xdgdata").c_str(), 1);
    // SetUp has filled both paths. Only when they are empty does start-up take them from the
    // environment.
    fs_savepath.SetString("");
    fs_configpath.SetString("");
    StartWithDefaults();
    EXPECT_EQ(std::string(fs_configpath.GetString()), root + "/xdgconfig/quolm3");
    EXPECT_EQ(std::string(fs_savepath.GetString()), root + "/xdgdata/quolm3");
    // fs_devpath was empty as well and ends up equal to the save path.
    EXPECT_EQ(std::string(fs_devpath.GetString()), root + "/xdgdata/quolm3");
    // The old pointer is only tested for null here, and the value comes from the copy. A variable
    // that was not set before is removed rather than left as an empty one.
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST_F(FileSystemTest, RepeatedPathsAndGameNamesAddTheirFolderOnce) {
    fs_configpath.SetString(fs_savepath.GetString());
    // Matches "base" without regard to case, so the game adds no folder name of its own. With two
    // paths also equal, the usual six entries shrink to two.
    fs_game.SetString("BASE");
    StartWithDefaults();
    const std::vector<std::string> expected = {"save/base", "basepath/base"};
    EXPECT_EQ(SearchOrder(), expected);
}

TEST_F(FileSystemTest, AlternateGameIsSearchedBetweenTheGameAndBase) {
    fs_game_base.SetString("alt");
    // Making the three paths the same leaves one entry for each game folder, so only the order of
    // the names is tested.
    fs_savepath.SetString(fs_basepath.GetString());
    fs_configpath.SetString(fs_basepath.GetString());
    StartWithDefaults();
    const std::vector<std::string> expected = {"basepath/korvath", "basepath/alt", "basepath/base"};
    EXPECT_EQ(SearchOrder(), expected);
}

TEST_F(FileSystemTest, WritesGoToTheLastGameFolderAdded) {
    StartWithDefaults();
    // The variable picks the path and the file system adds the game folder, here korvath and not
    // base. The result is the number of bytes written.
    EXPECT_EQ(fileSystemLocal.WriteFile("note.txt", "hi", 2, "fs_configpath"), 2);
    EXPECT_EQ(Get("config/korvath/note.txt"), "hi");
}

TEST_F(FileSystemTest, MissingDefaultCfgIsFatalForAMod) {
    try {
        // No default.cfg has been put anywhere. With fs_game set to korvath the failure is fatal
        // at once, without a second try.
        fileSystemLocal.Init();
        FAIL() << "Init returned";
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "Couldn't load default.cfg");
    }
}

TEST_F(FileSystemTest, MissingDefaultCfgRetriesWithTheDemoFolder) {
    // With no game set, start-up may try the demo folder, the only place that holds a default.cfg
    // here.
    fs_game.SetString("");
    Put("basepath/demo/default.cfg", "// demo\n");
    fileSystemLocal.Init();
    // Stops the test if there is no warning, since the next line reads the first element.
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "Couldn't find default.cfg in base/, trying again with demo/\n");
    // The retry changes fs_game itself, not just the search list.
    EXPECT_STREQ(fs_game.GetString(), "demo");
    EXPECT_EQ(ReadText("default.cfg"), "// demo\n");
    fs_game.SetString("korvath");
}

TEST_F(FileSystemTest, CallsWithoutASearchListAreFatal) {
    auto expectFatal = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no fatal error";
        } catch (const vxTestError& e) {
            EXPECT_TRUE(e.fatal);
            EXPECT_STREQ(e.what(), "Filesystem call made without initialization\n");
        }
    };
    // A null buffer asks only for the length, yet even that needs a search list.
    expectFatal([] { fileSystemLocal.ReadFile("default.cfg", nullptr); });
    expectFatal([] { fileSystemLocal.OpenFileRead("default.cfg"); });
    expectFatal([] { fileSystemLocal.OpenFileWrite("x.txt"); });
    StartWithDefaults();
    // Shutdown takes the file system back to the state before Init, so the same call is fatal
    // again.
    fileSystemLocal.Shutdown(false);
    EXPECT_FALSE(fileSystemLocal.IsInitialized());
    expectFatal([] { fileSystemLocal.ReadFile("default.cfg", nullptr); });
}

TEST_F(FileSystemTest, RestartBuildsTheSameSearchList) {
    StartWithDefaults();
    // Holds copies of the names, so it stays valid when Restart replaces the list.
    const std::vector<std::string> before = SearchOrder();
    fileSystemLocal.Restart();
    EXPECT_EQ(SearchOrder(), before);
    EXPECT_EQ(ReadText("default.cfg"), "// defaults\n");
}

// A game folder is joined to every base folder: only one plain name may stand there. A server
// sets it later and restarts the file system, which checks again.
TEST_F(FileSystemTest, GameFoldersThatAreNotPlainNamesAreRefused) {
    // Joined to the base folder, "../outside" would lead to this file. Its text differs from the
    // one in korvath, so the wrong copy would be noticed.
    Put("outside/default.cfg", "// outside\n");
    Put("basepath/korvath/default.cfg", "// korvath\n");
    // Covers each separator ('/', '\\' and ':'), names that begin with a dot, and an absolute
    // path.
    const char* const unsafe[] = {"../../outside", "..", "../outside", "a/b", "a\\b", "c:x", ".hidden", "/abs"};
    for (const char* value : unsafe) {
        SCOPED_TRACE(value);
        // The previous round left the file system running. Each value has to go through a full
        // start-up.
        fileSystemLocal.Shutdown(false);
        fs_game.SetString(value);
        fs_game_base.SetString(value);
        testCommon.Reset();
        StartWithDefaults();
        // A refused game falls back to korvath and a refused alternate game to none. Both
        // variables hold the bad value, which gives the two warnings counted below.
        EXPECT_STREQ(fs_game.GetString(), "korvath");
        EXPECT_STREQ(fs_game_base.GetString(), "");
        EXPECT_EQ(testCommon.warnings.size(), 2u);
        EXPECT_EQ(ReadText("default.cfg"), "// korvath\n");
        // Looks at the list itself as well, since a wrong entry further down would not change
        // which default.cfg is read.
        for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
            if (s->dir) {
                EXPECT_TRUE(s->dir->gamedir == "base" || s->dir->gamedir == "korvath") << s->dir->gamedir.c_str();
            }
        }
    }
    fs_game.SetString("../../outside");
    testCommon.Reset();
    // The same check has to run on Restart. Only fs_game is bad this time, so there is one
    // warning.
    fileSystemLocal.Restart();
    EXPECT_STREQ(fs_game.GetString(), "korvath");
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    // Plain names are kept.
    Put("basepath/my_mod-2/default.cfg", "// mod\n");
    // Letters, digits, an underscore and a hyphen in the middle are accepted.
    fs_game.SetString("my_mod-2");
    fileSystemLocal.Restart();
    EXPECT_EQ(ReadText("default.cfg"), "// mod\n");
}

// Only a name whose first ".cfg" ends it is a configuration file for the journal.
TEST_F(FileSystemTest, OnlyConfigurationFilesAreJournaled) {
    StartWithDefaults();
    // Only a.cfg qualifies. In b.cfg.cfg and c.cfg.bak the first ".cfg" is not at the end, and
    // d.scfg has no ".cfg" at all. Each file holds its own name as text.
    for (const char* name : {"a.cfg", "b.cfg.cfg", "c.cfg.bak", "d.scfg"}) {
        Put(std::string("basepath/base/") + name, name);
    }
    // Set before the event loop's Init, which takes its journal level from it.
    cvarSystem->SetCVarInteger("com_journal", 1);
    eventLoop->Init();
    ASSERT_EQ(eventLoop->JournalLevel(), 1);
    for (const char* name : {"a.cfg", "b.cfg.cfg", "c.cfg.bak", "d.scfg"}) {
        // The four files read normally, so the rule affects only what is recorded.
        EXPECT_EQ(ReadText(name), name);
    }
    // The journal is ended before its data file is read back.
    eventLoop->Shutdown();
    cvarSystem->SetCVarInteger("com_journal", 0);
    // One record: the length 5 in four bytes, low byte first, then the five bytes of a.cfg. The
    // count 9 is needed because the zeros would otherwise end the string early.
    EXPECT_EQ(Get("save/korvath/journaldata.dat"), std::string("\x05\0\0\0a.cfg", 9));
}

TEST_F(FileSystemTest, ReadFileCountsBuffersAndReadBytes) {
    StartWithDefaults();
    Put("basepath/base/ten.txt", "0123456789");
    fileSystemLocal.ResetReadCount();
    int timestamp = 0;
    // With no buffer, ReadFile returns the length and fills in the time stamp without reading any
    // content, so the counter stays at 0.
    EXPECT_EQ(fileSystemLocal.ReadFile("ten.txt", nullptr, &timestamp), 10);
    EXPECT_GT(timestamp, 0);
    EXPECT_EQ(fileSystemLocal.GetReadCount(), 0);
    EXPECT_EQ(ReadText("ten.txt"), "0123456789");
    EXPECT_EQ(fileSystemLocal.GetReadCount(), 10);
    EXPECT_EQ(fileSystemLocal.ReadFile("absent.txt", nullptr, &timestamp), -1);
    // A missing file overwrites the time stamp with -1, so the value from the earlier call does
    // not linger.
    EXPECT_EQ(timestamp, -1);
}

// A length and time stamp query answers what opening the file for reading would: the same copy
// along the search list, folders that cannot serve it skipped, names found without case, files
// in packs, and the same debug lines.
TEST_F(FileSystemTest, LengthAndTimeQueryAnswersWhatOpeningWould) {
    Put("basepath/base/default.cfg", "// defaults\n");
    Put("basepath/base/ten.txt", "0123456789");
    Put("basepath/base/shadowed.txt", "base copy");
    Put("basepath/korvath/shadowed.txt", "game");
    Put("basepath/base/under.txt", "the file");
    // A folder that bears the file's name sits in korvath, which is searched first. It must be
    // passed over for the 8-byte file in base.
    ASSERT_EQ(mkdir((root + "/basepath/korvath/under.txt").c_str(), 0777), 0);
    Put("basepath/base/Mixed.txt", "cased");
    Put("basepath/base/locked.txt", "readable copy");
    Put("basepath/korvath/locked.txt", "locked");
    // Takes away every permission. An ordinary user then gets the 13-byte copy in base, while root
    // still gets the 6-byte one, so the table leaves this length open.
    ASSERT_EQ(chmod((root + "/basepath/korvath/locked.txt").c_str(), 0), 0);
    // The pack's ten.txt is 15 bytes long against 10 in the folder, so the length alone tells
    // which copy answered.
    WritePk4(root + "/basepath/base/pak000.pk4", {{"packed.txt", "in the pack"}, {"ten.txt", "ten in the pack"}});
    // The access time comes first and the modification time second. The second is the one expected
    // at the end.
    struct utimbuf times = {1000000000, 1234567890};
    ASSERT_EQ(utime((root + "/basepath/base/ten.txt").c_str(), &times), 0);

    struct Case {
        const char* name;
        bool restricted;
        bool caseSensitiveOS;
        int length;  // -1: none; -2: either
    };
    // With the restriction on, ten.txt comes from the pack (15 instead of 10) and shadowed.txt,
    // which is in no pack, is not found. mixed.TXT finds the 5 bytes of Mixed.txt only while case
    // folding is on.
    const Case cases[] = {
        {"ten.txt", false, true, 10},    {"/ten.txt", false, true, 10},    {"shadowed.txt", false, true, 4},
        {"under.txt", false, true, 8},   {"mixed.TXT", false, true, 5},    {"mixed.TXT", false, false, -1},
        {"packed.txt", false, true, 11}, {"absent.txt", false, true, -1},  {"../ten.txt", false, true, -1},
        {"ten.txt", true, true, 15},     {"shadowed.txt", true, true, -1}, {"packed.txt", true, true, 11},
        {"locked.txt", false, true, -2},
    };
    for (const Case& c : cases) {
        fs_restrict.SetBool(c.restricted);
        fs_caseSensitiveOS.SetBool(c.caseSensitiveOS);
        fs_debug.SetInteger(1);
        // Each on a fresh file system: the first file served from a folder or a pack says so.
        fileSystemLocal.Init();
        // Discards what start-up printed, so only the lines of the lookup are compared.
        testCommon.Reset();
        vxFile* f = fileSystemLocal.OpenFileRead(c.name, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, false);
        const std::string openPrinted = testCommon.printed;
        const int openLength = f ? f->Length() : -1;
        const int openTime = f ? f->Timestamp() : -1;
        if (f)
            fileSystemLocal.CloseFile(f);
        // The query must begin from the same state as the open did, or its debug lines could
        // differ for that reason alone.
        fileSystemLocal.Shutdown(false);
        fileSystemLocal.Init();
        testCommon.Reset();
        int time = 0;
        const int length = fileSystemLocal.ReadFile(c.name, nullptr, &time);
        EXPECT_EQ(testCommon.printed, openPrinted) << c.name;
        fs_debug.SetInteger(0);
        EXPECT_EQ(length, openLength) << c.name;
        EXPECT_EQ(time, openTime) << c.name;
        // A file its owner may not read is read by root all the same.
        if (c.length != -2) {
            EXPECT_EQ(length, c.length) << c.name;
        }
        // Leaving out the time stamp as well must not change the length.
        EXPECT_EQ(fileSystemLocal.ReadFile(c.name, nullptr, nullptr), openLength) << c.name;
        fileSystemLocal.Shutdown(false);
    }
    fs_restrict.SetBool(false);
    fs_caseSensitiveOS.SetBool(true);
    fileSystemLocal.Init();
    fs_restrict.SetBool(false);
    fs_caseSensitiveOS.SetBool(true);
    fileSystemLocal.ResetReadCount();
    int time = 0;
    EXPECT_EQ(fileSystemLocal.ReadFile("ten.txt", nullptr, &time), 10);
    EXPECT_EQ(time, 1234567890);
    // Neither the length nor the time stamp query counts as reading.
    EXPECT_EQ(fileSystemLocal.GetReadCount(), 0);
}

// The first bytes of a file are the first bytes ReadFile gives, with the same time stamp, for
// files of folders and packs, shorter and longer than asked, and none at all; a configuration
// file goes through the journal whole. Only the bytes asked for are read.
TEST_F(FileSystemTest, ReadFileStartGivesTheFirstBytesOfWhatReadFileReads) {
    Put("basepath/base/default.cfg", "// defaults\n");
    Put("basepath/base/ten.txt", "0123456789");
    Put("basepath/base/empty.txt", "");
    Put("basepath/base/large.txt", std::string(200000, 'x'));
    // The text is 43 bytes long, the count expected when 100 are asked for.
    WritePk4(root + "/basepath/base/pak000.pk4", {{"packed.txt", "in the pack, inflated no further than asked"}});
    struct utimbuf times = {1000000000, 1234567890};
    ASSERT_EQ(utime((root + "/basepath/base/ten.txt").c_str(), &times), 0);
    fileSystemLocal.Init();
    struct Case {
        const char* name;
        int size;
        int count;  // -1: none
    } cases[] = {
        {"ten.txt", 4, 4},     {"ten.txt", 10, 10},     {"ten.txt", 64, 10},   {"ten.txt", 0, 0},
        {"empty.txt", 8, 0},   {"large.txt", 100, 100}, {"packed.txt", 6, 6},  {"packed.txt", 100, 43},
        {"absent.txt", 8, -1}, {"../ten.txt", 8, -1},   {"default.cfg", 5, 5},
    };
    for (const Case& c : cases) {
        const std::string whole = ReadText(c.name);
        int wholeTime = 0;
        fileSystemLocal.ReadFile(c.name, nullptr, &wholeTime);
        char start[128];
        // The filler shows where writing stopped. The largest count in the table is 100, so
        // start[count] stays inside the 128 bytes.
        memset(start, '#', sizeof(start));
        int time = 0;
        // Comes after the whole-file read, so the counter covers only ReadFileStart.
        fileSystemLocal.ResetReadCount();
        const int count = fileSystemLocal.ReadFileStart(c.name, start, c.size, &time);
        EXPECT_EQ(count, c.count) << c.name << " " << c.size;
        // Holds for misses too: both calls must then report the same time.
        EXPECT_EQ(time, wholeTime) << c.name;
        if (count >= 0) {
            // Built with an explicit length, because the buffer gets no closing zero. For a miss,
            // whole is "<missing>" and the comparison is skipped.
            EXPECT_EQ(std::string(start, static_cast<size_t>(count)), whole.substr(0, static_cast<size_t>(count)))
                << c.name;
            EXPECT_EQ(start[count], '#') << c.name << ": nothing is written past the bytes read";
        }
        if (strcmp(c.name, "large.txt") == 0) {
            // Only 100 of the 200000 bytes may be read, which shows that the file is not loaded
            // whole and then cut.
            EXPECT_EQ(fileSystemLocal.GetReadCount(), 100);
        }
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

}  // namespace
