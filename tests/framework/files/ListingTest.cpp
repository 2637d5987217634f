// File listings over folders and pk4 archives: merging without duplicates, '|'-separated
// extensions, folder entries of archives, tree listings, the ring cache of host listings and
// the "dir" command.
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/framework/files/Pk4WriterSupport.h"

namespace {

// Lays out host files and pk4 archives below the fixture's root, starts the file system over them
// and compares what its listings and console commands report with the expected names. Archives are
// written before the start, which puts them on the search list, while host files added later show
// what the listing cache holds back. Lists come back as allocated objects, so most checks pass
// them through a helper that copies the names and frees the list. Printed text and warnings gather
// in the shared testCommon, which some tests reset to see one command's output alone.
class ListingTest : public FileSystemFixture {
protected:
    // Put comes first because it creates the folders; the empty file it leaves is then replaced by
    // the archive.
    void Pk4(const std::string& name, const Pk4Entries& entries) {
        Put(name, "");
        WritePk4(root + "/" + name, entries);
    }

    // Takes over the list: the names are copied before it is freed, so the caller must not use the
    // pointer again. The list must not be null, even when nothing was found.
    static std::vector<std::string> Names(vxFileList* list) {
        std::vector<std::string> names;
        for (int i = 0; i < list->GetNumFiles(); i++)
            names.push_back(list->GetFile(i));
        fileSystemLocal.FreeFileList(list);
        return names;
    }
    // Passes true for sorting, so expected names are in sorted order whichever folder or pack gave
    // them. Tests of the search order call ListFiles directly.
    static std::vector<std::string> List(const char* folder, const char* extension, bool full = false) {
        return Names(fileSystemLocal.ListFiles(folder, extension, true, full));
    }

    // One search folder only (basepath/base), so each listing takes one cache record.
    void StartWithOneFolder() {
        // With all paths on one folder and no game set, a listing adds a single cache record; the
        // ring test counts on this.
        fs_savepath.SetString(fs_basepath.GetString());
        fs_configpath.SetString(fs_basepath.GetString());
        fs_game.SetString("");
        StartWithDefaults();
    }
};

// The fixture's function already has the name Names. In EXPECT_EQ the braced lists need
// parentheses, since the macro would split them at their commas.
typedef std::vector<std::string> Names_t;

TEST_F(ListingTest, FilesInFoldersAndPacksAreListedOnceInFirstFoundOrder) {
    Pk4("basepath/base/pak000.pk4", {{"maps/both.map", "p0"}, {"maps/p0.map", "p0"}, {"maps/Shared.MAP", "p0"}});
    Pk4("basepath/base/pak001.pk4", {{"maps/both.map", "p1"}, {"maps/shared.map", "p1"}, {"maps/p1.txt", "p1"}});
    Put("basepath/korvath/maps/shared.map", "folder");
    StartWithDefaults();

    // Unsorted, the order is that of the search: shared.map from the game folder, both.map from
    // pak001, then p0.map from pak000. Shared.MAP counts as a duplicate despite its letter case.
    EXPECT_EQ(Names(fileSystemLocal.ListFiles("maps", ".map")), (Names_t{"shared.map", "both.map", "p0.map"}));
    EXPECT_EQ(List("maps", ".txt|.map"), (Names_t{"both.map", "p0.map", "p1.txt", "shared.map"}));
    EXPECT_EQ(List("maps", ".MAP", true), (Names_t{"maps/both.map", "maps/p0.map", "maps/shared.map"}));
    // The empty part after the bar matches every name, so the .map files appear beside p1.txt.
    EXPECT_EQ(List("maps", ".txt|"), (Names_t{"both.map", "p0.map", "p1.txt", "shared.map"}));
    EXPECT_EQ(List("nothing", ".map"), Names_t{});
    // A game folder restricts the folders, never the packs.
    EXPECT_EQ(Names(fileSystemLocal.ListFiles("maps", ".map", true, false, "base")),
              (Names_t{"both.map", "p0.map", "shared.map"}));
}

TEST_F(ListingTest, PackFolderEntriesAndDepth) {
    // mapsother begins with the same letters as maps but lacks the separator after them, so its
    // file must stay out of the maps listings.
    Pk4("basepath/base/pak000.pk4", {{"maps/sub/", ""},
                                     {"maps/sub/deep.map", "x"},
                                     {"maps/top.map", "x"},
                                     {"mapsother/x.map", "x"},
                                     {"top.cfg", "x"}});
    Put("basepath/base/maps/hostdir/h.map", "x");
    StartWithDefaults();
    EXPECT_EQ(List("maps", ".map"), (Names_t{"top.map"}));
    EXPECT_EQ(List("maps", "/"), (Names_t{"hostdir", "sub"}));
    // The host listing of "" holds files only; a pack's folder entries match it.
    EXPECT_EQ(List("maps", ""), (Names_t{"sub", "top.map"}));
    EXPECT_EQ(List("", ".cfg"), (Names_t{"default.cfg", "top.cfg"}));
    // The host has base/maps because of h.map. The folder mapsother exists only as part of a
    // file's path, without an entry of its own, and is not reported.
    EXPECT_EQ(List("", "/"), (Names_t{"maps"}));
}

TEST_F(ListingTest, TreeListsDeepestFirstAndSkipsDotFolders) {
    // The folder b is not on the host, so its own entry in the pack is what lets the tree walk
    // find it and reach deep.tga.
    Pk4("basepath/base/pak000.pk4",
        {{"gfx/a/", ""}, {"gfx/a/b/", ""}, {"gfx/a/b/deep.tga", "x"}, {"gfx/top.tga", "x"}});
    Put("basepath/base/gfx/a/mid.tga", "x");
    Put("basepath/base/gfx/.svn/hidden.tga", "x");
    Put("basepath/base/gfx/a/note.txt", "x");
    StartWithDefaults();
    EXPECT_EQ(Names(fileSystemLocal.ListFilesTree("gfx", ".tga")),
              (Names_t{"gfx/a/b/deep.tga", "gfx/a/mid.tga", "gfx/top.tga"}));
    // Starting from the empty folder gives the same names, without a leading separator.
    EXPECT_EQ(Names(fileSystemLocal.ListFilesTree("", ".tga", true)),
              (Names_t{"gfx/a/b/deep.tga", "gfx/a/mid.tga", "gfx/top.tga"}));
}

TEST_F(ListingTest, HostListingsAreCachedInARingOfSix) {
    Put("basepath/base/a/old.txt", "x");
    StartWithOneFolder();
    // Drops records left from the start, so the .txt listing below takes the first of the six.
    fileSystemLocal.ClearDirCache();

    EXPECT_EQ(List("a", ".txt"), (Names_t{"old.txt"}));
    Put("basepath/base/a/new.txt", "x");
    EXPECT_EQ(List("a", ".TXT"), (Names_t{"old.txt"})) << "served from the cache in any case";
    for (const char* other : {".e1", ".e2", ".e3", ".e4", ".e5"}) {
        List("a", other);
    }
    // This hit does not renew the record. The ring replaces by age of entry, so .e6 still pushes
    // out .txt; replacement by last use would have dropped .e1 instead.
    EXPECT_EQ(List("a", ".txt"), (Names_t{"old.txt"})) << "six records: still cached";
    List("a", ".e6");
    EXPECT_EQ(List("a", ".txt"), (Names_t{"new.txt", "old.txt"})) << "the seventh listing evicted it";

    Put("basepath/base/a/third.txt", "x");
    fileSystemLocal.ClearDirCache();
    EXPECT_EQ(List("a", ".txt"), (Names_t{"new.txt", "old.txt", "third.txt"}));

    fs_caseSensitiveOS.SetBool(false);
    Put("basepath/base/a/fourth.txt", "x");
    EXPECT_EQ(List("a", ".txt").size(), 4u) << "no cache without case correction";
}

TEST_F(ListingTest, DirCommandPrintsTheListing) {
    Put("basepath/base/maps/a.map", "x");
    Pk4("basepath/base/pak000.pk4", {{"maps/b.map", "x"}});
    StartWithOneFolder();
    auto run = [](const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        // Clears the text of the previous command, so the returned string and the warnings belong
        // to this line alone.
        testCommon.Reset();
        vxFileSystemLocal::Dir_f(args);
        return testCommon.printed;
    };
    const std::string plain = run("dir maps .map");
    EXPECT_NE(plain.find("Listing of maps/*.map\n---------------\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("a.map\n"), std::string::npos);
    EXPECT_NE(plain.find("b.map\n"), std::string::npos);
    EXPECT_NE(plain.find("2 files\n"), std::string::npos);
    EXPECT_EQ(run("dir maps/ .map"), plain);
    EXPECT_EQ(run("dir"), "usage: dir <directory> [extension]\n");
    run("dir maps map");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("extension should have a leading dot"), std::string::npos);
}

// Listings refuse the folders that reads refuse, the commands included.
TEST_F(ListingTest, ListingsDoNotLeaveTheGameFolders) {
    // Lies beside basepath, so ../../outside seen from basepath/base would reach it.
    Put("outside/secret.txt", "x");
    Put("basepath/base/maps/a.map", "x");
    StartWithOneFolder();
    for (const char* folder : {"../..", "..", "../../outside", "maps/../..", "a::b"}) {
        SCOPED_TRACE(folder);
        testCommon.Reset();
        // A refusal gives an empty list, not null, as Names reads it at once. The empty extension
        // would let any file through, so only the refusal can keep the result empty.
        EXPECT_TRUE(Names(fileSystemLocal.ListFiles(folder, "")).empty());
        EXPECT_TRUE(Names(fileSystemLocal.ListFilesTree(folder, "")).empty());
        EXPECT_EQ(testCommon.warnings.size(), 2u);
    }
    for (const char* line : {"dir ../..", "dirtree ../../..", "dir ../../outside .txt"}) {
        SCOPED_TRACE(line);
        vxCmdArgs args;
        args.TokenizeString(line, false);
        testCommon.Reset();
        // The character at index 3 is 't' in dirtree and a space after dir, which picks the
        // command function.
        if (line[3] == 't') {
            vxFileSystemLocal::DirTree_f(args);
        } else {
            vxFileSystemLocal::Dir_f(args);
        }
        EXPECT_EQ(testCommon.printed.find("secret"), std::string::npos);
        // The command still runs to its end and reports a count of zero besides the warning.
        EXPECT_NE(testCommon.printed.find("0 files\n"), std::string::npos);
        EXPECT_FALSE(testCommon.warnings.empty());
    }
    EXPECT_EQ(List("maps", ".map"), (Names_t{"a.map"}));
}

TEST_F(ListingTest, TouchFileMarksTheServingPackReferenced) {
    Pk4("basepath/base/pak000.pk4", {{"a.txt", "x"}});
    Put("basepath/base/list.txt", "\"a.txt\"\n\"b.txt\"\n");
    Pk4("basepath/base/pak001.pk4", {{"b.txt", "x"}});
    StartWithOneFolder();
    const vxPack* packs[2] = {};
    for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
        // The search order puts pak001 first, so it lands in slot 0 and pak000 in slot 1. A third
        // pack would overwrite slot 1, so the test must load exactly two.
        if (s->pack)
            packs[packs[0] ? 1 : 0] = s->pack;
    }
    ASSERT_TRUE(packs[0] && packs[1]);
    vxCmdArgs args;
    args.TokenizeString("touchFileList list.txt", false);
    vxFileSystemLocal::TouchFileList_f(args);
    // Each pack holds just one of the two listed files, so both flags are set only if both names
    // were opened.
    EXPECT_TRUE(packs[0]->referenced);
    EXPECT_TRUE(packs[1]->referenced);
    EXPECT_NE(testCommon.printed.find("a.txt\nb.txt\n"), std::string::npos);
}

}  // namespace
