// pk4 archives on the search list: which copy of a file wins among folders and archives, the
// archive checksum (entry order and CRCs, never names), the name table with its hash, and
// damaged or hostile archives, which are skipped with a warning naming them.
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/math/MD4.h"
#include "framework/files/File.h"
#include "framework/files/ZipReaderPool.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/framework/files/Pk4WriterSupport.h"

namespace {

class Pk4Test : public FileSystemFixture {
protected:
    // Writes an archive below the temporary root, creating its folders.
    void Pk4(const std::string& name, const Pk4Entries& entries) {
        Put(name, "");
        WritePk4(root + "/" + name, entries);
    }

    // The loaded packs in search order, by file name without the folder.
    std::vector<std::string> PackOrder() const {
        std::vector<std::string> names;
        for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
            if (s->pack) {
                const std::string path = s->pack->pakFilename.c_str();
                names.push_back(path.substr(path.rfind('/') + 1));
            }
        }
        return names;
    }

    const vxPack* FindPack(const std::string& fileName) const {
        for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
            if (s->pack) {
                const std::string path = s->pack->pakFilename.c_str();
                if (path.substr(path.rfind('/') + 1) == fileName)
                    return s->pack;
            }
        }
        return nullptr;
    }

    bool WarnedAbout(const std::string& text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The archive checksum built from first principles: MD4 over the little-endian CRCs of the
// non-empty entries, the digest's words read least significant byte first and XORed.
int ReferenceChecksum(const std::vector<std::string>& contents) {
    std::vector<unsigned char> bytes;
    for (const std::string& c : contents) {
        if (c.empty())
            continue;
        const uint32_t crc = Crc(c);
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    }
    MD4Context context;
    MD4_Init(&context);
    MD4_Update(&context, bytes.data(), static_cast<unsigned int>(bytes.size()));
    unsigned char digest[16];
    MD4_Final(&context, digest);
    uint32_t folded = 0;
    for (int w = 0; w < 4; w++) {
        folded ^= static_cast<uint32_t>(digest[4 * w]) | (static_cast<uint32_t>(digest[4 * w + 1]) << 8) |
                  (static_cast<uint32_t>(digest[4 * w + 2]) << 16) | (static_cast<uint32_t>(digest[4 * w + 3]) << 24);
    }
    return static_cast<int>(folded);
}

TEST_F(Pk4Test, SearchOrderPutsFoldersBeforeTheirPacksAndLaterPakNamesFirst) {
    Pk4("basepath/base/pak000.pk4",
        {{"a.txt", "base pak000"}, {"b.txt", "base pak000"}, {"c.txt", "base pak000"}, {"d.txt", "base pak000"}});
    Pk4("basepath/base/pak001.pk4", {{"a.txt", "base pak001"}, {"b.txt", "base pak001"}});
    Pk4("basepath/base/Zz.pk4", {{"a.txt", "base Zz"}});
    Pk4("basepath/korvath/pak000.pk4", {{"e.txt", "korvath pak000"}});
    Put("basepath/base/c.txt", "base folder");
    Put("basepath/base/e.txt", "base folder");
    Put("basepath/korvath/d.txt", "korvath folder");
    StartWithDefaults();

    EXPECT_EQ(PackOrder(), (std::vector<std::string>{"pak000.pk4", "Zz.pk4", "pak001.pk4", "pak000.pk4"}));
    const struct {
        const char* path;
        const char* winner;
    } cases[] = {
        {"a.txt", "base Zz"},         // the last sorted name is searched first
        {"b.txt", "base pak001"},     // pak001 overrides pak000
        {"c.txt", "base folder"},     // a folder before its own packs
        {"d.txt", "korvath folder"},  // the game before base
        {"e.txt", "korvath pak000"},  // the game's packs before the base folder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadText(c.path), c.winner) << c.path;
    }
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("b.txt"));
    EXPECT_FALSE(fileSystemLocal.FileIsInPAK("default.cfg"));
}

TEST_F(Pk4Test, ChecksumFollowsCrcsAndOrderNotNames) {
    Pk4("basepath/base/one.pk4", {{"x.txt", "first"}, {"maps/", ""}, {"y.txt", "second"}});
    Pk4("basepath/base/renamed.pk4", {{"other/p.dat", "first"}, {"Q.DAT", "second"}});
    Pk4("basepath/base/swapped.pk4", {{"y.txt", "second"}, {"x.txt", "first"}});
    Pk4("basepath/base/folders.pk4", {{"maps/", ""}, {"textures/", ""}});
    StartWithDefaults();

    const vxPack* one = FindPack("one.pk4");
    const vxPack* renamed = FindPack("renamed.pk4");
    const vxPack* swapped = FindPack("swapped.pk4");
    const vxPack* folders = FindPack("folders.pk4");
    ASSERT_TRUE(one && renamed && swapped && folders);
    EXPECT_EQ(one->checksum, ReferenceChecksum({"first", "second"}));
    EXPECT_EQ(renamed->checksum, one->checksum);
    EXPECT_NE(swapped->checksum, one->checksum);
    EXPECT_EQ(swapped->checksum, ReferenceChecksum({"second", "first"}));
    // MD4 of no bytes, 31d6cfe0 d16ae931 b73c59d7 e0c089c0, folded little-endian.
    EXPECT_EQ(static_cast<uint32_t>(folders->checksum), 0xc6f640b7u);
    EXPECT_EQ(one->numfiles, 3);
}

TEST_F(Pk4Test, NamesAreStoredLowerCaseAndFoundWithoutCaseOrBackslashes) {
    Pk4("basepath/base/pak000.pk4",
        {{"Textures/Wall.TGA", "wall"}, {"maps\\A.b.c", "abc"}, {"maps/a.zzz", "azzz"}, {"\xC9T\xC9.txt", "latin"}});
    StartWithDefaults();
    const vxPack* pak = FindPack("pak000.pk4");
    ASSERT_NE(pak, nullptr);
    EXPECT_STREQ(pak->buildBuffer[0].name.c_str(), "textures/wall.tga");
    EXPECT_STREQ(pak->buildBuffer[1].name.c_str(), "maps/a.b.c");
    EXPECT_STREQ(pak->buildBuffer[3].name.c_str(), "\xE9t\xE9.txt");

    EXPECT_EQ(vxFileSystemLocal::HashFileName("Textures/Wall.TGA"),
              vxFileSystemLocal::HashFileName("textures/wall.tga"));
    EXPECT_EQ(vxFileSystemLocal::HashFileName("maps/a.b.c"), vxFileSystemLocal::HashFileName("maps/a.zzz"));
    EXPECT_EQ(vxFileSystemLocal::HashFileName("maps\\a"), vxFileSystemLocal::HashFileName("maps/a"));
    EXPECT_EQ(vxFileSystemLocal::HashFileName(""), 0);
    EXPECT_EQ(vxFileSystemLocal::HashFileName("textures/wall.tga"), vxStr("textures/wall").FileNameHash());

    const struct {
        const char* path;
        const char* text;
    } lookups[] = {
        {"textures/wall.tga", "wall"}, {"TEXTURES\\WALL.tga", "wall"}, {"/Textures/Wall.TGA", "wall"},
        {"maps/a.b.c", "abc"},         {"MAPS\\a.ZZZ", "azzz"},        {"maps/a.b", "<missing>"},
    };
    for (const auto& l : lookups) {
        EXPECT_EQ(ReadText(l.path), l.text) << l.path;
    }
    vxPack* foundIn = nullptr;
    vxFile* f = fileSystemLocal.OpenFileRead("textures/wall.tga", FS_SEARCH_ARCHIVES, &foundIn);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(foundIn, pak);
    EXPECT_TRUE(pak->referenced);
    EXPECT_EQ(std::string(f->GetFullPath()), std::string(pak->pakFilename.c_str()) + "/textures/wall.tga");
    fileSystemLocal.CloseFile(f);
}

TEST_F(Pk4Test, UnsafeEntryNamesAreSkippedWithAWarning) {
    Pk4("basepath/base/pak000.pk4", {{"../escape.txt", "x"},
                                     {"/absolute.txt", "x"},
                                     {"\\back.txt", "x"},
                                     {"c:/drive.txt", "x"},
                                     {"maps/..hidden", "x"},
                                     {"good.txt", "good"}});
    StartWithDefaults();
    const vxPack* pak = FindPack("pak000.pk4");
    ASSERT_NE(pak, nullptr);
    for (const char* bad : {"../escape.txt", "/absolute.txt", "\\back.txt", "c:/drive.txt", "maps/..hidden"}) {
        EXPECT_TRUE(WarnedAbout(bad)) << bad;
    }
    EXPECT_EQ(ReadText("good.txt"), "good");
    EXPECT_FALSE(fileSystemLocal.FileIsInPAK("absolute.txt"));
    EXPECT_FALSE(fileSystemLocal.FileIsInPAK("back.txt"));
    vxFileList* all = fileSystemLocal.ListFiles("", "");
    EXPECT_EQ(all->GetNumFiles(), 3);  // good.txt, and default.cfg and pak000.pk4 of the folder
    fileSystemLocal.FreeFileList(all);
    // The checksum still covers every entry, as other hosts compute it.
    EXPECT_EQ(pak->checksum, ReferenceChecksum({"x", "x", "x", "x", "x", "good"}));
}

// Damaged archives are built by cutting or patching a good one.
class HostilePk4Test : public Pk4Test {
protected:
    std::string GoodArchiveBytes() {
        Pk4("scratch/good.pk4", {{"a.txt", "alpha"}, {"b.txt", "bravo"}, {"c.txt", "charlie"}});
        return Get("scratch/good.pk4");
    }
    // Offset of the end-of-central-directory record.
    static size_t EndRecord(const std::string& bytes) { return bytes.rfind(std::string("PK\x05\x06", 4)); }
    static size_t FirstCentralRecord(const std::string& bytes) { return bytes.find(std::string("PK\x01\x02", 4)); }
    static void Patch16(std::string& bytes, size_t at, unsigned value) {
        bytes[at] = static_cast<char>(value & 0xff);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
};

TEST_F(HostilePk4Test, DamagedArchivesAreSkippedWithAWarningNamingThem) {
    const std::string good = GoodArchiveBytes();
    const size_t end = EndRecord(good);
    const size_t central = FirstCentralRecord(good);
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(central, std::string::npos);

    std::string hugeCount = good;  // 65535 entries claimed in a few hundred bytes
    Patch16(hugeCount, end + 8, 0xffff);
    Patch16(hugeCount, end + 10, 0xffff);
    std::string moreEntries = good;  // one more entry than the directory holds
    Patch16(moreEntries, end + 8, 4);
    Patch16(moreEntries, end + 10, 4);
    std::string brokenRecord = good;  // the second central record's signature destroyed
    brokenRecord[good.find(std::string("PK\x01\x02", 4), central + 4)] = 'X';
    std::string hugeName = good;  // first entry's name length runs past the directory
    Patch16(hugeName, central + 28, 0xfff0);

    Put("basepath/base/pak_empty.pk4", "");
    Put("basepath/base/pak_text.pk4", "this is not a zip archive at all");
    Put("basepath/base/pak_truncated.pk4", good.substr(0, good.size() / 2));
    Put("basepath/base/pak_nocentral.pk4", good.substr(0, central) + good.substr(end));
    Put("basepath/base/pak_huge.pk4", hugeCount);
    Put("basepath/base/pak_more.pk4", moreEntries);
    Put("basepath/base/pak_broken.pk4", brokenRecord);
    Put("basepath/base/pak_name.pk4", hugeName);
    Put("basepath/base/pak_zz.pk4", good);
    StartWithDefaults();

    // A damaged record ends the indexing: the entries read before it stay.
    EXPECT_EQ(PackOrder(), (std::vector<std::string>{"pak_zz.pk4", "pak_name.pk4", "pak_more.pk4", "pak_broken.pk4"}));
    for (const char* name : {"pak_empty.pk4", "pak_text.pk4", "pak_truncated.pk4", "pak_nocentral.pk4", "pak_huge.pk4",
                             "pak_more.pk4", "pak_broken.pk4", "pak_name.pk4"}) {
        EXPECT_TRUE(WarnedAbout(name)) << name;
    }
    EXPECT_TRUE(WarnedAbout("pak_more.pk4 is damaged after 3 of 4 entries"));
    EXPECT_TRUE(WarnedAbout("pak_broken.pk4 is damaged after 1 of 3 entries"));
    const vxPack* broken = FindPack("pak_broken.pk4");
    ASSERT_NE(broken, nullptr);
    EXPECT_STREQ(broken->buildBuffer[0].name.c_str(), "a.txt");
    EXPECT_STREQ(broken->buildBuffer[1].name.c_str(), "");
    EXPECT_EQ(broken->checksum, ReferenceChecksum({"alpha"}));
    EXPECT_EQ(ReadText("c.txt"), "charlie");
}

// Sizes patched into both headers of the only entry, as a hostile archive would claim them.
TEST_F(HostilePk4Test, EntriesClaimingSizesTheArchiveCannotHoldAreRefused) {
    Pk4("scratch/one.pk4", {{"big.txt", "tiny"}});
    const std::string good = Get("scratch/one.pk4");
    const size_t local = good.find(std::string("PK\x03\x04", 4));
    const size_t central = FirstCentralRecord(good);
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    auto patched = [&](uint32_t compressed, uint32_t uncompressed) {
        std::string bytes = good;
        for (size_t sizes : {local + 18, central + 20}) {
            for (int i = 0; i < 4; i++) {
                bytes[sizes + i] = static_cast<char>(compressed >> (8 * i));
                bytes[sizes + 4 + i] = static_cast<char>(uncompressed >> (8 * i));
            }
        }
        return bytes;
    };
    const struct {
        const char* name;
        uint32_t compressed;
        uint32_t uncompressed;
    } cases[] = {
        {"pakhuge.pk4", 6, 0x7fffffffu},    // far more than deflate makes of the archive
        {"pakstored.pk4", 0x10000000u, 4},  // stored bytes beyond the archive's end
        {"pakmax.pk4", 0xffffffffu, 0xffffffffu},
    };
    StartWithDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(std::string("basepath/korvath/") + c.name, patched(c.compressed, c.uncompressed));
        fileSystemLocal.Restart();
        testCommon.Reset();
        void* buffer = reinterpret_cast<void*>(1);
        EXPECT_EQ(fileSystemLocal.ReadFile("big.txt", &buffer), -1);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_TRUE(WarnedAbout(c.name));
        EXPECT_TRUE(WarnedAbout("entry 'big.txt' claims"));
        vxFile* f = fileSystemLocal.OpenFileRead("big.txt");
        EXPECT_EQ(f, nullptr);
        fileSystemLocal.CloseFile(f);
        remove((root + "/basepath/korvath/" + c.name).c_str());
    }
}

// The first archive's copy has a damaged local header: the next copy down the search list
// serves, after a warning.
TEST_F(HostilePk4Test, ADamagedEntryDoesNotHideAGoodCopyFurtherDown) {
    Pk4("basepath/korvath/pak000.pk4", {{"shared.txt", "damaged copy"}});
    std::string bytes = Get("basepath/korvath/pak000.pk4");
    bytes[bytes.find(std::string("PK\x03\x04", 4))] = 'X';
    Put("basepath/korvath/pak000.pk4", bytes);
    Pk4("basepath/base/pak000.pk4", {{"shared.txt", "good copy"}});
    fs_searchAddons.SetBool(false);
    StartWithDefaults();
    testCommon.Reset();
    EXPECT_EQ(ReadText("shared.txt"), "good copy");
    EXPECT_TRUE(WarnedAbout("shared.txt"));
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("shared.txt"));
}

// Every byte of the central directory and end record damaged in turn: each archive is either
// skipped with a warning or loaded, and whatever it lists can be read (or fails) without harm.
TEST_F(HostilePk4Test, EveryDamagedDirectoryByteIsSurvived) {
    const std::string good = GoodArchiveBytes();
    const size_t central = FirstCentralRecord(good);
    ASSERT_NE(central, std::string::npos);
    StartWithDefaults();
    int loaded = 0;
    for (size_t at = central; at < good.size(); at++) {
        for (unsigned flip : {0xffu, 0x80u}) {
            std::string damaged = good;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            Put("basepath/korvath/f.pk4", damaged);
            testCommon.Reset();
            fileSystemLocal.Restart();
            const vxPack* pak = FindPack("f.pk4");
            if (!pak) {
                EXPECT_TRUE(WarnedAbout("f.pk4")) << "byte " << at;
                continue;
            }
            loaded++;
            for (int i = 0; i < pak->numfiles; i++) {
                const std::string entry = pak->buildBuffer[i].name.c_str();
                if (!entry.empty())
                    ReadText(entry.c_str());
            }
        }
    }
    EXPECT_GT(loaded, 0);  // damage to names or CRCs alone still loads
}

TEST_F(Pk4Test, AddZipFileAppendsADownloadBehindEverything) {
    Put("basepath/base/a.txt", "folder");
    StartWithDefaults();
    const std::vector<std::string> before = PackOrder();
    EXPECT_EQ(fileSystemLocal.AddZipFile("korvath/missing.pk4"), 0);
    EXPECT_TRUE(WarnedAbout("AddZipFile korvath/missing.pk4 failed"));
    EXPECT_EQ(PackOrder(), before);

    Pk4("save/korvath/dl.pk4", {{"a.txt", "download"}, {"new.txt", "new"}});
    const int checksum = fileSystemLocal.AddZipFile("korvath/dl.pk4");
    EXPECT_EQ(checksum, ReferenceChecksum({"download", "new"}));
    const vxSearchPath* last = fileSystemLocal.GetSearchPaths();
    while (last->next)
        last = last->next;
    ASSERT_NE(last->pack, nullptr);
    EXPECT_TRUE(last->pack->isNew);
    EXPECT_EQ(ReadText("a.txt"), "folder");
    EXPECT_EQ(ReadText("new.txt"), "new");
    // The copy a read opens says where it came from: the game's folder shadows the download.
    EXPECT_FALSE(fileSystemLocal.FileIsInDownloadedPak("a.txt"));
    EXPECT_TRUE(fileSystemLocal.FileIsInDownloadedPak("new.txt"));
    EXPECT_FALSE(fileSystemLocal.FileIsInDownloadedPak("absent.txt"));
}

// A server names where its download goes: only a .pk4 directly in a folder the search list
// reads, never another folder of the save folder.
TEST_F(Pk4Test, ADownloadNameIsAPackDirectlyInAGameFolder) {
    StartWithDefaults();
    cvarSystem->SetCVarString("fs_game_base", "mybase");
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"korvath/dl.pk4", true}, {"base/dl.PK4", true},        {"mybase/dl.pk4", true},
        {"config/x.pk4", false},  {"screenshots/x.pk4", false}, {"korvath/sub/x.pk4", false},
        {"korvath/x.cfg", false}, {"../korvath/x.pk4", false},  {"korvath/..pk4", false},
        {"x.pk4", false},         {"/korvath/x.pk4", false},    {"korvath/.pk4", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(FS_IsDownloadPakName(test.name), test.accepted) << test.name;
    }
    cvarSystem->SetCVarString("fs_game_base", "");
    EXPECT_FALSE(FS_IsDownloadPakName("mybase/dl.pk4"));
}

// What a download is checked and moved with: the checksum AddZipFile would give, the search
// list untouched; a rename that never replaces a file; a removal of a host file.
TEST_F(Pk4Test, ADownloadIsCheckedWithoutBeingSearchedAndMovedWithoutReplacing) {
    StartWithDefaults();
    const std::vector<std::string> before = PackOrder();
    Pk4("save/korvath/dl.pk4.part", {{"new.txt", "new"}});
    const std::string part = root + "/save/korvath/dl.pk4.part";
    const std::string target = root + "/save/korvath/dl.pk4";
    EXPECT_EQ(fileSystemLocal.PakChecksum(part.c_str()), ReferenceChecksum({"new"}));
    EXPECT_EQ(PackOrder(), before);
    EXPECT_EQ(ReadText("new.txt"), "<missing>");
    Put("save/korvath/text.pk4", "not a zip");
    EXPECT_EQ(fileSystemLocal.PakChecksum((root + "/save/korvath/text.pk4").c_str()), 0);
    EXPECT_EQ(fileSystemLocal.PakChecksum((root + "/save/korvath/absent.pk4").c_str()), 0);

    Put("save/korvath/dl.pk4", "there first");
    EXPECT_FALSE(fileSystemLocal.RenameFile(part.c_str(), target.c_str()));
    EXPECT_EQ(Get("save/korvath/dl.pk4"), "there first");
    EXPECT_TRUE(Exists("save/korvath/dl.pk4.part"));
    fileSystemLocal.RemoveExplicitFile(target.c_str());
    EXPECT_FALSE(Exists("save/korvath/dl.pk4"));
    EXPECT_TRUE(fileSystemLocal.RenameFile(part.c_str(), target.c_str()));
    EXPECT_FALSE(Exists("save/korvath/dl.pk4.part"));
    EXPECT_EQ(fileSystemLocal.AddZipFile("korvath/dl.pk4"), ReferenceChecksum({"new"}));
    EXPECT_EQ(ReadText("new.txt"), "new");
}

TEST_F(Pk4Test, AddonConfAtTheRootInAnyCaseMarksAnAddon) {
    fs_searchAddons.SetBool(true);
    Pk4("basepath/base/pak_addon.pk4", {{"ADDON.Conf", "addon { }"}});
    Pk4("basepath/base/pak_deep.pk4", {{"sub/addon.conf", "addon { }"}});
    StartWithDefaults();
    fs_searchAddons.SetBool(false);
    ASSERT_NE(FindPack("pak_addon.pk4"), nullptr);
    ASSERT_NE(FindPack("pak_deep.pk4"), nullptr);
    EXPECT_TRUE(FindPack("pak_addon.pk4")->addon);
    EXPECT_FALSE(FindPack("pak_deep.pk4")->addon);
}

// Text that deflates to many blocks, different for every seed.
std::string EntryText(int size, unsigned seed) {
    std::string text(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        text[static_cast<size_t>(i)] = static_cast<char>('a' + ((seed >> 16) % 20));
    }
    return text;
}

std::string ReadSome(vxFile* f, int count) {
    std::string out(static_cast<size_t>(count), '\0');
    const int got = f->Read(&out[0], count);
    out.resize(static_cast<size_t>(got > 0 ? got : 0));
    return out;
}

TEST_F(Pk4Test, EntriesOfOnePackReadInterleavedAndSeekWithReadersReused) {
    const std::string first = EntryText(150000, 1);
    const std::string second = EntryText(120000, 2);
    Pk4("basepath/base/pak000.pk4", {{"sound/one.wav", first}, {"sound/two.wav", second}, {"small.txt", "small"}});
    StartWithDefaults();
    const vxPack* pak = FindPack("pak000.pk4");
    ASSERT_NE(pak, nullptr);

    vxFile* a = fileSystemLocal.OpenFileRead("sound/one.wav");
    vxFile* b = fileSystemLocal.OpenFileRead("sound/two.wav");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pak->readers->LentCount(), 2);
    for (int at = 0; at < 100000; at += 25000) {
        EXPECT_EQ(ReadSome(a, 25000), first.substr(at, 25000)) << at;
        EXPECT_EQ(ReadSome(b, 20000), second.substr(at / 25000 * 20000, 20000)) << at;
    }
    // Seeks inside one deflated entry leave the other where it was.
    EXPECT_EQ(a->Seek(140000, SEEK_FROM_START), 0);
    EXPECT_EQ(ReadSome(a, 100), first.substr(140000, 100));
    EXPECT_EQ(b->Seek(-30000, SEEK_FROM_CURRENT), 0);
    EXPECT_EQ(b->Tell(), 50000);
    EXPECT_EQ(a->Seek(-5000, SEEK_FROM_CURRENT), 0);
    EXPECT_EQ(ReadSome(b, 10), second.substr(50000, 10));
    EXPECT_EQ(ReadSome(a, 10), first.substr(135100, 10));
    EXPECT_EQ(ReadSome(a, 20000), first.substr(135110, 14890)) << "the end of the entry";
    EXPECT_EQ(a->Tell(), 150000);
    fileSystemLocal.CloseFile(a);
    fileSystemLocal.CloseFile(b);
    EXPECT_EQ(pak->readers->LentCount(), 0);
    EXPECT_EQ(pak->readers->IdleCount(), 2);

    // Sequential reads take an idle reader and give it back.
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(ReadText("small.txt"), "small");
        EXPECT_EQ(ReadText("sound/two.wav"), second);
    }
    EXPECT_EQ(pak->readers->IdleCount(), 2);
    EXPECT_EQ(pak->readers->LentCount(), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(Pk4Test, AnEntryOpenAcrossShutdownStillReadsAndCloses) {
    const std::string text = EntryText(80000, 3);
    Pk4("basepath/base/pak000.pk4", {{"maps/a.map", text}});
    StartWithDefaults();
    vxFile* f = fileSystemLocal.OpenFileRead("maps/a.map");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadSome(f, 1000), text.substr(0, 1000));
    fileSystemLocal.Shutdown(false);
    EXPECT_EQ(ReadSome(f, 79000), text.substr(1000));
    delete f;  // its reader outlived the pack's pool and is closed now
}

TEST_F(Pk4Test, FileIsInPAKFollowsPacksAppendedAndReloaded) {
    Pk4("basepath/base/pak000.pk4", {{"old.txt", "old"}});
    StartWithDefaults();
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("old.txt"));
    EXPECT_FALSE(fileSystemLocal.FileIsInPAK("new.txt"));

    Pk4("save/korvath/dl.pk4", {{"New.TXT", "new"}});
    ASSERT_NE(fileSystemLocal.AddZipFile("korvath/dl.pk4"), 0);
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("new.txt"));
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("old.txt"));

    // A restart frees every pack and loads the archives again, wherever the new packs land in
    // memory: the replaced archive holds other names, the download is a pack of the save folder.
    Pk4("basepath/base/pak000.pk4", {{"other.txt", "other"}});
    fileSystemLocal.Restart();
    EXPECT_FALSE(fileSystemLocal.FileIsInPAK("old.txt"));
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("OTHER.txt"));
    EXPECT_TRUE(fileSystemLocal.FileIsInPAK("new.txt"));
}

// Lookups over packs larger than the 1024 buckets of the name hash, so that an index of its
// own size splits the buckets: case, backslashes, names sharing a bucket, search order.
TEST_F(Pk4Test, LookupsInLargePacksKeepCaseFoldingAndSearchOrder) {
    Pk4Entries low;
    Pk4Entries high;
    for (int i = 0; i < 3000; i++) {
        const std::string name = "models/m" + std::to_string(i) + ".md5mesh";
        low.push_back({name, "low " + std::to_string(i)});
        if (i % 2 == 0)
            high.push_back({name, "high " + std::to_string(i)});
    }
    low.push_back({"Maps/Same.Stem.A", "stem a"});
    low.push_back({"maps/same.stem.b", "stem b"});
    low.push_back({"dup.txt", "first dup"});
    low.push_back({"DUP.TXT", "second dup"});
    high.push_back({"binary.conf", "1"});
    Pk4("basepath/base/pak000.pk4", low);
    Pk4("basepath/base/pak001.pk4", high);
    Put("basepath/base/models/m7.md5mesh", "folder 7");
    StartWithDefaults();
    ASSERT_GT(FindPack("pak000.pk4")->hashIndex.GetHashSize(), FILE_HASH_SIZE);

    const struct {
        const char* path;
        const char* text;
        bool inPak;
    } lookups[] = {
        {"models/m10.md5mesh", "high 10", true},       // the later pak first
        {"models/m11.md5mesh", "low 11", true},        // only in the earlier pak
        {"MODELS\\M2999.MD5MESH", "low 2999", true},   // case and backslashes folded
        {"/models/m2998.md5mesh", "high 2998", true},  // one leading separator skipped
        {"models/m7.md5mesh", "folder 7", true},       // the folder before its packs
        {"maps/same.stem.a", "stem a", true},          // same bucket, told apart by name
        {"MAPS/SAME.STEM.B", "stem b", true},
        {"maps/same.stem", "<missing>", false},
        {"dup.txt", "second dup", true},  // equal names: the later directory entry wins
        {"models/m3000.md5mesh", "<missing>", false},
        {"models/../models/m10.md5mesh", "<missing>", false},
        {"default.cfg", "// defaults\n", false},
    };
    for (const auto& l : lookups) {
        EXPECT_EQ(ReadText(l.path), l.text) << l.path;
        EXPECT_EQ(fileSystemLocal.FileIsInPAK(l.path), l.inPak) << l.path;
    }

    // Only packs with a binary.conf serve FS_BINARY_ONLY, and each pack keeps its answer.
    vxPack* foundIn = nullptr;
    vxFile* f = fileSystemLocal.OpenFileRead("models/m11.md5mesh", FS_SEARCH_ARCHIVES | FS_BINARY_ONLY, &foundIn);
    EXPECT_EQ(f, nullptr);
    f = fileSystemLocal.OpenFileRead("models/m12.md5mesh", FS_SEARCH_ARCHIVES | FS_BINARY_ONLY, &foundIn);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(foundIn, FindPack("pak001.pk4"));
    fileSystemLocal.CloseFile(f);
    EXPECT_EQ(FindPack("pak000.pk4")->binary, BINARY_NO);
    EXPECT_EQ(FindPack("pak001.pk4")->binary, BINARY_YES);
}

}  // namespace
