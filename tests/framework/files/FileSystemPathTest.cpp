// Path conversion and lookups: name comparison, host paths built from relative ones and back,
// folder creation, and how OpenFileRead treats case, separators, leading '/' and "..".
#include "tests/framework/files/FileSystemFixture.h"

namespace {

// Checks how names are compared, how relative names become host paths and back, and which names a
// lookup accepts. The conversion tests mostly call fileSystemLocal without a search list, while
// the lookup tests lay out files, start the file system and ask through Opens whether a name is
// served. Many results hang on fs_caseSensitiveOS and fs_restrict, which tests switch while
// running and the fixture sets again before each test. The developer variable is not among those
// the fixture resets, so TearDown here puts it back before handing over to the fixture.
class FileSystemPathTest : public FileSystemFixture {
protected:
    void TearDown() override {
        cvarSystem->SetCVarString("developer", "0");
        FileSystemFixture::TearDown();
    }
    // Whether OpenFileRead finds the path, and the name the file object was given.
    bool Opens(const char* relativePath, std::string* name = nullptr) {
        vxFile* f = fileSystemLocal.OpenFileRead(relativePath);
        // The name is copied while the file is still open, because f must not be used after
        // CloseFile.
        if (f && name)
            *name = f->GetName();
        // Also runs after a miss, when f is null.
        fileSystemLocal.CloseFile(f);
        return f != nullptr;
    }
};

TEST_F(FileSystemPathTest, FilenameCompareFoldsCaseAndSeparators) {
    struct Case {
        const char* a;
        const char* b;
        bool differ;
    };
    // The result is true when the names differ. Backslash, colon and slash count as the same
    // separator, so "maps:e1.map" equals "maps/e1.map".
    const Case cases[] = {
        {"Textures\\A.TGA", "textures/a.tga", false},
        {"abc", "abcd", true},
        {"Maps\\E1.map", "maps/e1.map", false},
        {"maps:e1.map", "maps/e1.map", false},
        {"maps/e1.map", "maps/e2.map", true},
        {"", "", false},
        {"\xC0", "\xE0", true},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileSystemLocal.FilenameCompare(c.a, c.b), c.differ) << c.a << " vs " << c.b;
    }
}

TEST_F(FileSystemPathTest, BuildOSPathJoinsTrimsAndTurnsSeparators) {
    // With folding on, the folders in "Maps/Game/Foo.MAP" would be lowered, which the next test
    // covers.
    fs_caseSensitiveOS.SetBool(false);
    EXPECT_STREQ(fileSystemLocal.BuildOSPath("/data/", "base", "maps/a.map"), "/data/base/maps/a.map");
    EXPECT_STREQ(fileSystemLocal.BuildOSPath("C:\\x", "base", "a\\b.cfg"), "C:/x/base/a/b.cfg");
    EXPECT_STREQ(fileSystemLocal.BuildOSPath("/d", "base", "Maps/Game/Foo.MAP"), "/d/base/Maps/Game/Foo.MAP");
    // An empty name still leaves the separator after the game folder.
    EXPECT_STREQ(fileSystemLocal.BuildOSPath("/d", "base", ""), "/d/base/");
    const std::string longName(2000, 'x');
    // "/d/base/" and the long name make 2008 characters. The result is cut to 1023, which with the
    // closing zero fills 1024 bytes.
    EXPECT_EQ(strlen(fileSystemLocal.BuildOSPath("/d", "base", longName.c_str())), 1023u);
}

TEST_F(FileSystemPathTest, CaseSensitiveHostsLowerFoldersButKeepTheFileName) {
    fs_caseSensitiveOS.SetBool(true);
    EXPECT_STREQ(fileSystemLocal.BuildOSPath("/d", "base", "Maps/Game/Foo.MAP"), "/d/base/maps/game/Foo.MAP");
    // The note names the game folder and the folders below it, without the base path "/d" and
    // without the file name.
    EXPECT_NE(testCommon.printed.find("Non-portable: path contains uppercase characters: base/Maps/Game\n"),
              std::string::npos);
    EXPECT_NE(testCommon.printed.find("Fixed up to /d/base/maps/game/Foo.MAP\n"), std::string::npos);

    fs_caseSensitiveOS.SetBool(false);
    cvarSystem->SetCVarString("developer", "1");
    // Drops the output of the first half, whose "Fixed up" line would otherwise make the last
    // check fail.
    testCommon.Reset();
    // With folding off the uppercase note still appears while developer is 1, but the path comes
    // back unchanged.
    EXPECT_STREQ(fileSystemLocal.BuildOSPath("/d", "base", "Maps/Game/Foo.MAP"), "/d/base/Maps/Game/Foo.MAP");
    EXPECT_NE(testCommon.printed.find("Non-portable"), std::string::npos);
    EXPECT_EQ(testCommon.printed.find("Fixed up"), std::string::npos);
}

TEST_F(FileSystemPathTest, OSPathToRelativePathFindsTheGameFolder) {
    struct Case {
        const char* osPath;
        const char* relative;
    };
    // The result is what follows a folder named base or like the game, less a pack name, with
    // separators kept as given. The folder must match as a whole, so "database" does not count,
    // and it needs a separator before it, so a path that starts with "base/" fails too.
    const Case cases[] = {
        {"/home/u/base/maps/a.map", "maps/a.map"},
        {"/home/u/base/pak000.pk4/maps/a.map", "maps/a.map"},
        {"C:\\games\\base\\maps\\a.map", "maps\\a.map"},
        {"/home/u/korvath/guis/x.gui", "guis/x.gui"},
        {"/home/u/database/x", ""},
        {"base/maps/a.map", ""},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        EXPECT_STREQ(fileSystemLocal.OSPathToRelativePath(c.osPath), c.relative) << c.osPath;
        // An empty result goes with exactly one warning, a found path with none.
        EXPECT_EQ(testCommon.warnings.size(), c.relative[0] ? 0u : 1u) << c.osPath;
    }
    // Reset runs at the start of each round, so the warnings of the last case are still here. A
    // case added at the end changes this text.
    EXPECT_EQ(testCommon.warnings[0], "vxFileSystem::OSPathToRelativePath failed on base/maps/a.map");
}

TEST_F(FileSystemPathTest, CreateOSPathMakesEveryFolderButTheLast) {
    // The part after the last separator is taken as a file name and is not created.
    fileSystemLocal.CreateOSPath((root + "/a/b/c.txt").c_str());
    EXPECT_TRUE(Exists("a/b"));
    EXPECT_FALSE(Exists("a/b/c.txt"));
    // A path with ".." is refused as a whole: even x, which comes before it, is not made.
    fileSystemLocal.CreateOSPath((root + "/x/../y/z").c_str());
    EXPECT_FALSE(Exists("x"));
    EXPECT_FALSE(Exists("y"));
}

TEST_F(FileSystemPathTest, RelativePathToOSPathUsesTheVariableOrTheSavePath) {
    StartWithDefaults();
    EXPECT_EQ(std::string(fileSystemLocal.RelativePathToOSPath("a.cfg", "fs_configpath")),
              root + "/config/korvath/a.cfg");
    // The fixture sets fs_devpath to an empty string before start-up, and the path then lies in
    // the save folder.
    EXPECT_EQ(std::string(fileSystemLocal.RelativePathToOSPath("a.cfg", "fs_devpath")), root + "/save/korvath/a.cfg");
}

TEST_F(FileSystemPathTest, LookupsFoldCaseAndRefuseEscapes) {
    StartWithDefaults();
    Put("basepath/base/maps/a.map", "a");
    // The file exists, so the miss expected below comes from the ".." in its name and not from its
    // absence.
    Put("basepath/base/a..b.txt", "dots");
    Put("basepath/base/Textures/Wall.TGA", "wall");
    struct Case {
        const char* path;
        bool found;
        const char* name;  // the file object's name when found
    };
    // One leading separator of any of the three kinds is dropped from the name, while a backslash
    // further in stays. The file object carries the name as asked for, not as stored:
    // "textures/wall.tga" opens Textures/Wall.TGA and keeps the lower case.
    const Case cases[] = {
        {"maps/a.map", true, "maps/a.map"},
        {"/maps/a.map", true, "maps/a.map"},
        {"\\maps/a.map", true, "maps/a.map"},
        {":maps/a.map", true, "maps/a.map"},
        {"maps\\a.map", true, "maps\\a.map"},
        {"MAPS/A.MAP", true, "MAPS/A.MAP"},
        {"maps/A.map", true, "maps/A.map"},
        {"textures/wall.tga", true, "textures/wall.tga"},
        {"TEXTURES/WALL.TGA", true, "TEXTURES/WALL.TGA"},
        {"maps/../maps/a.map", false, ""},
        {"../base/maps/a.map", false, ""},
        {"a..b.txt", false, ""},
        {"maps::a.map", false, ""},
        {"/", false, ""},
        {"", false, ""},
        {"maps", false, ""},  // a folder is not a file
        {"maps/b.map", false, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(Opens(c.path, &name), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(name, c.name) << c.path;
        }
    }
    // Refused and missing names alike fail without a warning.
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Case-folded lookups list folders through the directory cache; files the file system writes
// itself empty it, so they are found in any case at once.
TEST_F(FileSystemPathTest, CaseFoldedLookupsSeeFilesJustWritten) {
    Put("basepath/korvath/maps/a.map", "a");
    StartWithDefaults();
    // This lookup and the next make the file system look through maps while it has no b.map. If
    // that listing were kept, the lookups after the write would still miss.
    EXPECT_TRUE(Opens("MAPS/A.MAP"));
    EXPECT_FALSE(Opens("maps/b.map"));
    // With korvath as the game this lands in basepath/korvath/maps, the folder just searched. The
    // stored case differs from both spellings tried below.
    ASSERT_EQ(fileSystemLocal.WriteFile("maps/B.Map", "b", 1, "fs_basepath"), 1);
    EXPECT_TRUE(Opens("maps/b.map"));
    EXPECT_TRUE(Opens("Maps/b.MAP"));
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(FileSystemPathTest, CaseFoldingCanBeSwitchedOff) {
    StartWithDefaults();
    Put("basepath/base/maps/a.map", "a");
    // Switched after start-up, so the variable takes effect on lookups without a restart.
    fs_caseSensitiveOS.SetBool(false);
    EXPECT_TRUE(Opens("maps/a.map"));
    EXPECT_FALSE(Opens("maps/A.map"));
}

TEST_F(FileSystemPathTest, RestrictServesOnlyConfigurationLikeFilesFromFolders) {
    StartWithDefaults();
    Put("basepath/base/textures/x.tga", "x");
    Put("basepath/base/savegames/s.save", "s");
    // A listing names what opening serves: the declaration manager opens every file it lists.
    const auto listed = [](const char* folder, const char* extension) {
        // Each name is followed by a space, so no files give "" and one file gives "s.save ". The
        // list must be freed after the names are copied out.
        vxFileList* files = fileSystemLocal.ListFiles(folder, extension);
        std::string names;
        for (int i = 0; i < files->GetNumFiles(); i++) {
            names += files->GetFile(i);
            names += " ";
        }
        fileSystemLocal.FreeFileList(files);
        return names;
    };
    fs_restrict.SetBool(true);
    EXPECT_TRUE(Opens("default.cfg"));
    EXPECT_TRUE(Opens("savegames/s.save"));
    // The file is there, as the end of the test shows, but is withheld while the restriction is
    // on.
    EXPECT_FALSE(Opens("textures/x.tga"));
    EXPECT_EQ(listed("textures", ".tga"), "");
    EXPECT_EQ(listed("savegames", ".save"), "s.save ");
    // The extension "/" asks for folders. The textures folder is still listed although its .tga
    // file is not.
    EXPECT_NE(listed("", "/").find("textures "), std::string::npos) << listed("", "/");
    fs_restrict.SetBool(false);
    EXPECT_TRUE(Opens("textures/x.tga"));
    EXPECT_EQ(listed("textures", ".tga"), "x.tga ");
}

TEST_F(FileSystemPathTest, GameFolderArgumentRestrictsTheFolders) {
    StartWithDefaults();
    Put("basepath/korvath/only.txt", "k");
    // The last argument limits the search to one game folder. The file lies under korvath, so
    // asking for base misses it.
    EXPECT_EQ(fileSystemLocal.OpenFileRead("only.txt", FS_SEARCH_FOLDERS, nullptr, false, "base"), nullptr);
    vxFile* f = fileSystemLocal.OpenFileRead("only.txt", FS_SEARCH_FOLDERS, nullptr, false, "korvath");
    EXPECT_NE(f, nullptr);
    fileSystemLocal.CloseFile(f);
    // The file exists only in a folder, so a search of archives alone does not find it.
    EXPECT_EQ(fileSystemLocal.OpenFileRead("only.txt", FS_SEARCH_ARCHIVES), nullptr);
    EXPECT_EQ(fileSystemLocal.FindFile("only.txt"), FIND_FOUND);
    EXPECT_EQ(fileSystemLocal.FindFile("nothing.txt"), FIND_NONE);
}

}  // namespace
