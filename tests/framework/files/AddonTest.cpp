// Addon archives: the "addon.conf" grammar and its warnings (a table), which addons stay on the
// search list and which dependencies follow, cycles included, the map lookups over the
// declared maps and the addons' maps, splash images, and where the game library is looked for.
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/decls/DeclEntityDef.h"
#include "framework/files/File.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/framework/files/Pk4WriterSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// The record behind a map declaration: only its name is asked for.
class NamedRecord : public vxDeclBase {
public:
    // Keeps its own copy of the name, so callers may pass a temporary string.
    explicit NamedRecord(const std::string& declName) : name(declName) {}
    // The pointer refers to this object's string, so it stays good only while the record lives and
    // is not moved or renamed.
    const char* GetName() const override { return name.c_str(); }
    // This and the overrides below answer as a parsed, valid and unchanging map declaration would.
    int GetType() const override { return DECL_MAPDEF; }
    vxDeclState GetState() const override { return PARSED; }
    bool IsImplicit() const override { return false; }
    bool IsValid() const override { return true; }
    void Invalidate() override {}
    void Reload() override {}
    void EnsureNotPurged() override {}
    int Index() const override { return 0; }
    int GetLineNum() const override { return 0; }
    const char* GetFileName() const override { return ""; }
    // Writes just the terminator, in agreement with the text length of 0.
    void GetText(char* text) const override { text[0] = '\0'; }
    int GetTextLength() const override { return 0; }
    void SetText(const char*) override {}
    bool ReplaceSourceFileText() override { return false; }
    bool SourceFileChanged() const override { return false; }
    void MakeDefault() override {}
    bool EverReferenced() const override { return true; }
    bool SetDefaultText() override { return false; }
    const char* DefaultDefinition() const override { return ""; }
    bool Parse(const char*, int) override { return true; }
    void FreeData() override {}
    size_t Size() const override { return 0; }
    void List() const override {}
    void Print() const override {}

private:
    std::string name;
};

// Declares three "mapDef" entity definitions; index 1 cannot be found when broken is set.
class MapDeclManager : public vxDeclManagerDouble {
public:
    MapDeclManager() {
        // The records are all added before any address is taken. A growing vector moves its
        // elements, so a pointer stored in this loop could be left dangling.
        for (int i = 0; i < 3; i++) {
            records.emplace_back("maps/declared" + std::to_string(i));
        }
        for (int i = 0; i < 3; i++) {
            maps[i].record = &records[i];
            // Sets just "name". The "path" that the tests read comes from the record's name and is
            // added by GetMapDecl.
            maps[i].keyValues.Set("name", ("Declared " + std::to_string(i)).c_str());
        }
        // Shares record 0, so index 0 has the same name whether it answers as an entity definition
        // or as a plain declaration.
        plain.record = &records[0];
    }
    // Other types count as empty, so a caller asking for the wrong type would find no declared
    // maps.
    int GetNumDecls(declType_t type) override {
        asked.push_back(type);
        return type == DECL_MAPDEF ? 3 : 0;
    }
    // With broken set, index 1 gives null while the count stays at 3. That is how a test gets a
    // failed lookup inside the valid range.
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        asked.push_back(type);
        if (type != DECL_MAPDEF || index < 0 || index >= 3 || (broken && index == 1))
            return nullptr;
        if (plainFirst && index == 0)
            return &plain;
        return &maps[index];
    }
    std::vector<NamedRecord> records;
    vxDeclEntityDef maps[3];
    vxDecl plain;  // a declaration that is no entity definition
    // Logs the types passed to both calls, in order, so that a test can see which type was asked
    // for.
    std::vector<declType_t> asked;
    bool broken = false;
    bool plainFirst = false;
};

// Builds addon archives under the test root, and replaces the declaration manager so that the
// declared maps are known. PackOn tells on which list a pack ended up, and Count and Warned look
// through the captured output.
class AddonTest : public FileSystemFixture {
protected:
    // The name is relative to the test root, such as "basepath/korvath/dep.pk4".
    void Pk4(const std::string& name, const Pk4Entries& entries) {
        Put(name, "");
        WritePk4(root + "/" + name, entries);
    }
    // Loads the packs as the start-up does and returns the checksum of the named one.
    int ChecksumOf(const std::string& fileName) const {
        // Goes through the packs already loaded, so the file system must be running. The search
        // list comes first, then the waiting addons; 0 means that neither has the file.
        const vxSearchPath* const lists[] = {fileSystemLocal.GetSearchPaths(), fileSystemLocal.GetAddonPaths()};
        for (const vxSearchPath* list : lists) {
            for (const vxSearchPath* s = list; s; s = s->next) {
                // Entries without a pack get an empty path and are skipped below. If a path has no
                // slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is compared.
                const std::string path = s->pack ? s->pack->pakFilename.c_str() : "";
                if (s->pack && path.substr(path.rfind('/') + 1) == fileName)
                    return s->pack->checksum;
            }
        }
        return 0;
    }
    // Looks at one list alone, so null here together with a hit on the other list shows where a
    // pack is.
    vxPack* PackOn(const vxSearchPath* list, const std::string& fileName) const {
        for (const vxSearchPath* s = list; s; s = s->next) {
            const std::string path = s->pack ? s->pack->pakFilename.c_str() : "";
            if (s->pack && path.substr(path.rfind('/') + 1) == fileName)
                return s->pack;
        }
        return nullptr;
    }
    // Counts the places where the text occurs in everything printed since the last reset.
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = testCommon.printed.find(text); at != std::string::npos;
             at = testCommon.printed.find(text, at + 1))
            n++;
        return n;
    }
    // Matches part of a warning, so expected texts can leave out the file and line prefix.
    bool Warned(const std::string& text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    MapDeclManager decls;
    // Holds the address of decls, so it must be declared after it: members are built in order and
    // destroyed in reverse.
    vxScopedGlobal<vxDeclManager> useDecls{declManager, &decls};
};

TEST_F(AddonTest, AddonConfGrammar) {
    // Text before addonDef is skipped, and checksums are hexadecimal with or without "0x". A map
    // path may be unquoted, but the keys in its block may not. A repeated key warns and the later
    // value wins. Input ending after a complete pair still counts as a map, while input ending
    // after a key, or inside the addonDef block, fails.
    struct Case {
        const char* text;
        bool parsed;
        std::vector<int> depends;
        std::vector<std::string> maps;  // "path name" of each map
        const char* warning;            // expected warning, "" for none
    } cases[] = {
        {"addonDef { }", true, {}, {}, ""},
        {"junk before\naddonDef { \"ABCD\" \"0xabcd\" }", true, {0xABCD, 0xABCD}, {}, ""},
        {"addonDef { } mapDef maps/a { \"name\" \"A\" } mapDef \"maps/b\" { }", true, {}, {"maps/a A", "maps/b "}, ""},
        {"addonDef { } mapDef maps/a { \"name\" \"A\" \"name\" \"B\" }",
         true,
         {},
         {"maps/a B"},
         "file <addon.conf>, line 1: 'name' already defined"},
        {"addonDef { } mapDef maps/cut { \"name\" \"A\"", true, {}, {"maps/cut A"}, ""},
        {"nothing here", false, {}, {}, "ParseAddonDef: no addonDef"},
        {"addonDef", false, {}, {}, "Expected {"},
        {"addonDef {\n\n abc }", false, {}, {}, "file <addon.conf>, line 3: Expected quoted string, but found 'abc'"},
        {"addonDef { \"zz\" }", false, {}, {}, "Could not parse checksum 'zz'"},
        {"addonDef { \"12\"", false, {}, {}, ""},
        {"addonDef { } mapDef", false, {}, {}, "Expected map path"},
        {"addonDef { } mapDef maps/a", false, {}, {}, "Expected {"},
        {"addonDef { } mapDef maps/a { name \"A\" }", false, {}, {}, "Expected quoted string, but found 'name'"},
        {"addonDef { } mapDef maps/a { \"name\"", false, {}, {}, "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        // Each case must be judged by its own warnings.
        testCommon.Reset();
        vxAddonInfo* info = vxFileSystemLocal::ParseAddonDef(c.text, static_cast<int>(strlen(c.text)));
        // Stops the test at the first wrong outcome; past this point, info is null exactly when
        // the case expects a failure.
        ASSERT_EQ(info != nullptr, c.parsed) << c.text;
        if (c.warning[0]) {
            EXPECT_TRUE(Warned(c.warning))
                << c.text << ": " << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        } else {
            // The message reads warnings[0] only if the expectation fails, and then the list has
            // at least one entry.
            EXPECT_TRUE(testCommon.warnings.empty()) << c.text << ": " << testCommon.warnings[0];
        }
        if (!info)
            continue;
        std::vector<int> depends;
        for (int i = 0; i < info->depends.Num(); i++)
            depends.push_back(info->depends[i]);
        EXPECT_EQ(depends, c.depends) << c.text;
        std::vector<std::string> maps;
        for (int i = 0; i < info->mapDecls.Num(); i++) {
            // A map without a "name" key yields an empty string, hence the trailing space in the
            // expected "maps/b ".
            maps.push_back(std::string(info->mapDecls[i]->GetString("path")) + " " +
                           info->mapDecls[i]->GetString("name"));
        }
        EXPECT_EQ(maps, c.maps) << c.text;
        // ParseAddonDef hands its result over to the caller.
        delete info;
    }
}

// Addons wait on the addon list until a restart asks for one; its dependencies come along.
TEST_F(AddonTest, ARestartTakesAnAddonAndItsDependencies) {
    // This first start has one purpose: to learn the checksum of dep.pk4, which the addon.conf of
    // top.pk4 must contain.
    Pk4("basepath/korvath/dep.pk4", {{"addon.conf", "addonDef { }"}, {"maps/dep.map", "dep"}});
    StartWithDefaults();
    const int dep = ChecksumOf("dep.pk4");
    fileSystemLocal.Shutdown(false);
    char conf[128];
    // Names one dependency that exists and one, 0x77, that no pack here has.
    snprintf(conf, sizeof(conf), "addonDef { \"%x\" \"0x77\" }\nmapDef maps/top { \"name\" \"Top\" }", dep);
    // The capitals in "ADDON.CONF" check that the file is found whatever its case.
    Pk4("basepath/korvath/top.pk4", {{"ADDON.CONF", conf}, {"maps/top.map", "top"}});
    Pk4("basepath/korvath/nested.pk4", {{"sub/addon.conf", "addonDef { }"}});
    Pk4("basepath/korvath/bad.pk4", {{"addon.conf", "addonDef { oops }"}});
    testCommon.Reset();
    fileSystemLocal.Init();

    // Nothing has asked for the addon yet, so it is kept off the search list and its map cannot be
    // read below.
    EXPECT_EQ(PackOn(fileSystemLocal.GetSearchPaths(), "top.pk4"), nullptr);
    EXPECT_NE(PackOn(fileSystemLocal.GetSearchPaths(), "nested.pk4"), nullptr) << "addon.conf counts only at the root";
    vxPack* bad = PackOn(fileSystemLocal.GetAddonPaths(), "bad.pk4");
    ASSERT_NE(bad, nullptr);
    // A faulty addon.conf still makes the pack an addon, but leaves it without a record. Code that
    // goes through the addon list must expect a null addon_info.
    EXPECT_EQ(bad->addon_info, nullptr);
    EXPECT_TRUE(Warned("bad.pk4: addon.conf is not read"));
    EXPECT_EQ(ReadText("maps/top.map"), "<missing>");

    const int top = ChecksumOf("top.pk4");
    // The other elements are zero, so top.pk4 is the one checksum asked for. Its dependency is
    // deliberately not listed.
    const int server[MAX_PURE_PAKS] = {top};
    fileSystemLocal.SetRestartChecksums(server);
    testCommon.Reset();
    fileSystemLocal.Restart();
    EXPECT_NE(PackOn(fileSystemLocal.GetSearchPaths(), "top.pk4"), nullptr);
    EXPECT_NE(PackOn(fileSystemLocal.GetSearchPaths(), "dep.pk4"), nullptr);
    // The dependency moves from one list to the other and must not stay on both.
    EXPECT_EQ(PackOn(fileSystemLocal.GetAddonPaths(), "dep.pk4"), nullptr);
    // The number covers the packs asked for by checksum: 1, although dep.pk4 comes along as a
    // second.
    EXPECT_NE(testCommon.printed.find("restarting filesystem with 1 addon pak file(s) to include\n"),
              std::string::npos);
    // Found and unknown dependencies are reported in different words, so each is counted once.
    EXPECT_EQ(Count(" depends on pak "), 1u);
    EXPECT_EQ(Count(" depends on unknown pak 0x77\n"), 1u);
    EXPECT_EQ(ReadText("maps/top.map"), "top");
}

TEST_F(AddonTest, DependencyCyclesMarkEachPackOnce) {
    Pk4("basepath/korvath/a.pk4", {{"addon.conf", "addonDef { }"}, {"maps/a.map", "a"}});
    Pk4("basepath/korvath/b.pk4", {{"addon.conf", "addonDef { }"}, {"maps/b.map", "b"}});
    StartWithDefaults();
    // Dependencies on each other cannot be written into the archives (each checksum covers
    // the other's), so they are set on the loaded records.
    vxPack* a = PackOn(fileSystemLocal.GetAddonPaths(), "a.pk4");
    vxPack* b = PackOn(fileSystemLocal.GetAddonPaths(), "b.pk4");
    // The lines below follow both packs and their records, so a null must end the test here.
    ASSERT_TRUE(a && b && a->addon_info && b->addon_info);
    a->addon_info->depends.Append(b->checksum);
    b->addon_info->depends.Append(a->checksum);
    // The starting pack has to be marked by hand. The walk marks b and follows it back to a, and
    // the mark on a is what ends the cycle.
    a->addon_search = true;
    testCommon.Reset();
    fileSystemLocal.FollowAddonDependencies(a);
    EXPECT_TRUE(b->addon_search);
    // Just the step from a to b is reported; the way back to the marked pack prints nothing.
    EXPECT_EQ(Count(" depends on pak "), 1u) << testCommon.printed;
}

TEST_F(AddonTest, MapsCountDeclaredMapsThenAddonMaps) {
    Pk4("basepath/korvath/maps.pk4",
        {{"addon.conf", "addonDef { } mapDef maps/x { \"name\" \"X\" } mapDef maps/y { }"}});
    StartWithDefaults();
    // Three declared maps plus two from the addon. Indices 0 to 2 are the declared ones, 3 and 4
    // the addon's, and 5 is past the end. The addon counts although it is still waiting on the
    // addon list.
    EXPECT_EQ(fileSystemLocal.GetNumMaps(), 5);
    EXPECT_EQ(decls.asked.front(), DECL_MAPDEF);

    const vxDict* declared = fileSystemLocal.GetMapDecl(2);
    ASSERT_NE(declared, nullptr);
    EXPECT_STREQ(declared->GetString("path"), "maps/declared2");
    EXPECT_STREQ(declared->GetString("name"), "Declared 2");
    // The next call reuses the returned dictionary, so the checks on the declared map had to come
    // first.
    const vxDict* fromAddon = fileSystemLocal.GetMapDecl(3);
    ASSERT_NE(fromAddon, nullptr);
    EXPECT_STREQ(fromAddon->GetString("path"), "maps/x");
    EXPECT_STREQ(fromAddon->GetString("name"), "X");
    EXPECT_STREQ(fileSystemLocal.GetMapDecl(4)->GetString("path"), "maps/y");
    EXPECT_EQ(fileSystemLocal.GetMapDecl(4)->FindKey("name"), nullptr) << "each answer replaces the last";
    EXPECT_EQ(fileSystemLocal.GetMapDecl(5), nullptr);

    decls.plainFirst = true;
    const vxDict* plain = fileSystemLocal.GetMapDecl(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetString("path"), "maps/declared0");
    // A declaration that is no entity definition has no pairs to copy, so "path" stands alone,
    // with no "name" left over from an earlier answer.
    EXPECT_EQ(plain->GetNumKeyVals(), 1);

    // A declared map that cannot be fetched raises a non-fatal error, unlike an index past the
    // end, which gives null.
    decls.broken = true;
    try {
        fileSystemLocal.GetMapDecl(1);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_FALSE(e.fatal);
        EXPECT_STREQ(e.what(), "vxFileSystemLocal::GetMapDecl 1: not found\n");
    }
}

TEST_F(AddonTest, SplashImagesComeFromTheGameOrAreCopiedOutOfAddons) {
    Put("basepath/base/guis/assets/splash/here.tga", "here");
    Pk4("basepath/korvath/splash.pk4", {{"addon.conf", "addonDef { }"}, {"guis/assets/splash/foo.tga", "from addon"}});
    StartWithDefaults();
    char buf[256];
    // The folder and extension of the map name are dropped, and the image is found through the
    // normal search paths.
    fileSystemLocal.FindMapScreenshot("maps/here.map", buf, sizeof(buf));
    EXPECT_STREQ(buf, "guis/assets/splash/here.tga");
    // Without a matching image the answer is a stock picture, named without an extension.
    fileSystemLocal.FindMapScreenshot("maps/none.map", buf, sizeof(buf));
    EXPECT_STREQ(buf, "guis/assets/splash/pdtempa");
    // Just the last part of "maps/game/foo" counts. The image lies in an addon that is not on the
    // search list, so it is copied to the save folder, and the answer names the copy.
    fileSystemLocal.FindMapScreenshot("maps/game/foo", buf, sizeof(buf));
    EXPECT_STREQ(buf, "guis/assets/splash/addon/foo.tga");
    EXPECT_EQ(Get("save/korvath/guis/assets/splash/addon/foo.tga"), "from addon");
}

// Only the executable's folder: game and save folders take downloads.
TEST_F(AddonTest, TheGameLibraryIsLookedForBesideTheExecutableOnly) {
    // The same library name is placed in the game folder and in the save folder; an empty path
    // shows that neither was considered.
    Put("basepath/korvath/plantedgame.so", "planted");
    Put("save/korvath/plantedgame.so", "planted");
    StartWithDefaults();
    char path[MAX_OSPATH];
    fileSystemLocal.FindGameLibrary("plantedgame", path);
    EXPECT_STREQ(path, "");

    char self[1024];
    // readlink writes no terminator, so one byte is held back for the one added below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The process id in the name keeps test runs that share this folder from touching each other's
    // file.
    std::string beside = self;
    beside = beside.substr(0, beside.rfind('/')) + "/vx_fs_test_game_" + std::to_string(getpid());
    { std::ofstream(beside + ".so") << "library"; }
    // The name is passed without ".so", which the lookup adds itself.
    fileSystemLocal.FindGameLibrary(("vx_fs_test_game_" + std::to_string(getpid())).c_str(), path);
    EXPECT_EQ(std::string(path), beside + ".so");

    int checksums[MAX_PURE_PAKS];
    // Gives the pure list a pack to contain. The archive is written while the file system runs, so
    // the restart is needed to load it.
    Pk4("basepath/base/pak000.pk4", {{"maps/m.map", "m"}});
    fileSystemLocal.Restart();
    fileSystemLocal.UpdatePureServerChecksums();
    fileSystemLocal.GetPureServerChecksums(checksums);
    // With an empty list the check below would prove nothing.
    ASSERT_NE(checksums[0], 0);
    // The same call found the library a moment ago, so the pure list is what makes the difference.
    fileSystemLocal.FindGameLibrary(("vx_fs_test_game_" + std::to_string(getpid())).c_str(), path);
    EXPECT_STREQ(path, "") << "no library while a pure list is set";
    // The file lies beside the executable, outside the test root, so the test deletes it itself.
    remove((beside + ".so").c_str());
}

TEST_F(AddonTest, RunningExpansionFollowsTheGameFolders) {
    StartWithDefaults();
    EXPECT_FALSE(fileSystemLocal.RunningExpansion());
    // Either variable is enough, and case does not matter. The first is emptied again before the
    // second is set, so the last check rests on fs_game alone.
    fs_game_base.SetString("VR3XP");
    EXPECT_TRUE(fileSystemLocal.RunningExpansion());
    fs_game_base.SetString("");
    fs_game.SetString("vr3xp");
    EXPECT_TRUE(fileSystemLocal.RunningExpansion());
}

}  // namespace
