// The mod list (game folders with pk4 files and their descriptions), the check of a pack a
// client asks to download, the names a downloaded pack may have, and host listings through
// the system layer.
#include <string>
#include <vector>

#include "tests/framework/files/FileSystemFixture.h"
#include "tests/framework/files/Pk4WriterSupport.h"

namespace {

// Builds game folders and packs below the fixture's root and checks what the file system tells
// others about them: which mods it offers, which packs a client may download and under what
// relative path, and which names it takes for a downloaded pack. Packs are identified by checksum,
// so the tests first look that up in the search list or the addon list and then pass it to the
// call under test. Path settings are changed after the start in one test, which puts back the two
// it blanked.
class ModListTest : public FileSystemFixture {
protected:
    void Pk4(const std::string& name, const Pk4Entries& entries) {
        Put(name, "");
        WritePk4(root + "/" + name, entries);
    }
    // Compares the part after the last separator, with letter case, and returns the first match.
    // Zero means not found, so callers should check for it before using the result. Addon packs
    // kept off the search list are found only with addons set to true.
    int ChecksumOf(const std::string& fileName, bool addons = false) const {
        const vxSearchPath* list = addons ? fileSystemLocal.GetAddonPaths() : fileSystemLocal.GetSearchPaths();
        for (const vxSearchPath* s = list; s; s = s->next) {
            const std::string path = s->pack ? s->pack->pakFilename.c_str() : "";
            if (s->pack && path.substr(path.rfind('/') + 1) == fileName)
                return s->pack->checksum;
        }
        return 0;
    }
};

TEST_F(ModListTest, ListsGameFoldersWithPacksOnceEachWithTheirDescriptions) {
    // mymod exists in both places and must appear once, with the description from the save folder.
    // Only its first line is kept, including the line break.
    Pk4("save/mymod/a.pk4", {{"x.txt", "1"}});
    Put("save/mymod/description.txt", "Saved mod\nsecond line");
    Pk4("basepath/mymod/b.pk4", {{"x.txt", "2"}});
    Put("basepath/mymod/description.txt", "Base copy");
    Pk4("save/Base/c.pk4", {{"x.txt", "3"}});
    Pk4("basepath/pb/d.pk4", {{"x.txt", "4"}});
    Put("basepath/nopacks/description.txt", "Not a mod");
    Pk4("basepath/vr3xp/e.pk4", {{"x.txt", "5"}});
    Pk4("basepath/alpha/f.pk4", {{"x.txt", "6"}});
    // The case-correcting lookup keeps game folders in lower case; without it Base is a folder
    // of its own.
    fs_caseSensitiveOS.SetBool(false);
    StartWithDefaults();

    vxModList* mods = fileSystemLocal.ListMods();
    std::vector<std::string> names, descriptions;
    for (int i = 0; i < mods->GetNumMods(); i++) {
        names.push_back(mods->GetMod(i));
        descriptions.push_back(mods->GetDescription(i));
    }
    fileSystemLocal.FreeModList(mods);
    fileSystemLocal.FreeModList(nullptr);

    // The order ignores letter case: alpha precedes Base, though plain byte order would put the
    // capital first. The folders pb and nopacks are missing, the latter for want of a pk4 file. A
    // mod without a description file shows its folder name.
    std::vector<std::string> wantNames = {"", "alpha", "Base", "mymod"};
    std::vector<std::string> wantDescriptions = {"Vorn 3", "alpha", "Base", "Saved mod\n"};
    // The expansion folder is expected only when the file system reports the expansion as present,
    // so the test holds in both cases.
    if (fileSystemLocal.HasExpansionPak()) {
        wantNames.push_back("vr3xp");
        wantDescriptions.push_back("vr3xp");
    }
    EXPECT_EQ(names, wantNames);
    EXPECT_EQ(descriptions, wantDescriptions);
}

TEST_F(ModListTest, DownloadablePacksAndTheirRelativePaths) {
    // The contents differ because a checksum follows the data and not the names; equal contents
    // would make the packs indistinguishable to a lookup by checksum.
    Pk4("basepath/korvath/pak002.pk4", {{"a.txt", "1"}});
    Pk4("basepath/korvath/Pak003.pk4", {{"a.txt", "2"}});
    Pk4("basepath/korvath/mypak.pk4", {{"a.txt", "3"}});
    Pk4("basepath/korvath/addon.pk4", {{"addon.conf", "addonDef { }"}, {"a.txt", "4"}});
    StartWithDefaults();
    struct Case {
        const char* pack;
        bool addon;
        const char* path;  // null when refused
    } cases[] = {
        {"pak002.pk4", false, nullptr},
        {"Pak003.pk4", false, "korvath/Pak003.pk4"},
        {"mypak.pk4", false, "korvath/mypak.pk4"},
        {"addon.pk4", true, nullptr},
    };
    for (const Case& c : cases) {
        const int checksum = ChecksumOf(c.pack, c.addon);
        ASSERT_NE(checksum, 0) << c.pack;
        // The marker text shows that a refusal leaves the caller's buffer alone.
        char path[MAX_OSPATH] = "untouched";
        const int length = fileSystemLocal.ValidateDownloadPak(checksum, path);
        if (c.path) {
            EXPECT_GT(length, 0) << c.pack;
            EXPECT_STREQ(path, c.path);
        } else {
            EXPECT_EQ(length, 0) << c.pack;
            EXPECT_STREQ(path, "untouched") << c.pack;
        }
    }
    char path[MAX_OSPATH] = "untouched";
    EXPECT_EQ(fileSystemLocal.ValidateDownloadPak(0x1234, path), 0);

    // The base folder matches in any letter case, but only when a separator follows it.
    const int mine = ChecksumOf("mypak.pk4");
    const std::string base = fs_basepath.GetString();
    std::string upper = base;
    for (char& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    // With these two blank, only fs_cdpath can match the stored path of the pack, which still
    // begins with the original base folder.
    fs_basepath.SetString("");
    fs_savepath.SetString("");
    fs_cdpath.SetString((upper + "/").c_str());
    EXPECT_GT(fileSystemLocal.ValidateDownloadPak(mine, path), 0);
    EXPECT_STREQ(path, "korvath/mypak.pk4");
    // Cutting the four letters of "path" leaves a string that is a prefix of the pack's path, but
    // the next character is 'p' and not a separator, so it must not match.
    fs_cdpath.SetString(base.substr(0, base.size() - 4).c_str());  // ".../base" of ".../basepath"
    testCommon.Reset();
    EXPECT_EQ(fileSystemLocal.ValidateDownloadPak(mine, path), 0);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("failed to extract relative path"), std::string::npos);
    // Puts back the settings that were blanked above, after the last check that needs them empty.
    fs_basepath.SetString(base.c_str());
    fs_savepath.SetString((root + "/save").c_str());
}

// The name of a downloaded pack comes from a server.
TEST_F(ModListTest, ADownloadedPackMustBeAPackInsideAGameFolder) {
    // Several of the refused names below lead to archives that do exist, such as
    // korvath/sub/x.pk4, so the refusal comes from the form of the name and not from a missing
    // file.
    Pk4("save/korvath/dl.pk4", {{"a.txt", "1"}});
    Pk4("save/x.pk4", {{"a.txt", "1"}});
    Pk4("save/korvath/sub/x.pk4", {{"a.txt", "1"}});
    Pk4("save/korvath/.x.pk4", {{"a.txt", "1"}});
    Pk4("save/korvath/x.zip", {{"a.txt", "1"}});
    StartWithDefaults();
    const char* refused[] = {"x.pk4",           "../save/korvath/dl.pk4", "korvath/../korvath/dl.pk4",
                             "/korvath/dl.pk4", "korvath/sub/x.pk4",      "korvath/.x.pk4",
                             ".korvath/dl.pk4", "korvath/x.zip",          "korvath\\dl.pk4",
                             "c:/dl.pk4",       "korvath/dl:x.pk4",       ""};
    for (const char* name : refused) {
        testCommon.Reset();
        EXPECT_EQ(fileSystemLocal.AddZipFile(name), 0) << name;
        EXPECT_EQ(testCommon.warnings.size(), 2u) << name;
    }
    // The same archive that was refused through ../save and through a backslash is accepted under
    // its plain name.
    EXPECT_NE(fileSystemLocal.AddZipFile("korvath/dl.pk4"), 0);
}

TEST_F(ModListTest, HostFoldersAreListedThroughTheSystemLayer) {
    Put("basepath/base/maps/a.map", "a");
    StartWithDefaults();
    fs_debug.SetInteger(1);
    // Drops the messages of the start, so the line searched for below can only come from this
    // listing.
    testCommon.Reset();
    vxFileList* list = fileSystemLocal.ListFiles("maps", ".map");
    // Switched off before the assertion, which would leave the test early on failure and keep the
    // setting on.
    fs_debug.SetInteger(0);
    ASSERT_EQ(list->GetNumFiles(), 1);
    EXPECT_STREQ(list->GetFile(0), "a.map");
    fileSystemLocal.FreeFileList(list);
    EXPECT_NE(testCommon.printed.find("Sys_ListFiles: 1 entries in " + root + "/basepath/base/maps"), std::string::npos)
        << testCommon.printed;
}

}  // namespace
