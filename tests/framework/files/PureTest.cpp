// Pure lists: which archives may join one, a server's list matched against the search order
// (the replies as a table), the 127-archive limit, the restart that puts packs in pure order,
// "binary.conf" game-pak checksums and the content checksums of files inside archives.
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/MD4.h"
#include "framework/files/File.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/framework/files/Pk4WriterSupport.h"

namespace {

// Each test writes archives and loose files below root, starts the file system on them, then sets
// checksum lists and looks at the reply, the search order and the pure list. Archives have to be
// on disk before StartWithDefaults, because the helpers look packs up in the search paths of the
// running file system. Checksums are read from the loaded packs rather than written into the
// tests, and lists passed to the file system end at the first 0.
class PureTest : public FileSystemFixture {
protected:
    void Pk4(const std::string& name, const Pk4Entries& entries) {
        // Put creates the folder as well as an empty file. It has to run first because zipOpen64
        // creates no folders; APPEND_STATUS_CREATE then starts the archive anew over the empty
        // file.
        Put(name, "");
        WritePk4(root + "/" + name, entries);
    }
    // Finds a loaded pack by bare file name and gives null if there is none. The comparison is
    // case-sensitive. Search path entries without a pack are skipped.
    vxPack* Pack(const std::string& fileName) const {
        for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
            if (s->pack) {
                const std::string path = s->pack->pakFilename.c_str();
                // With no slash in the path, rfind gives npos and adding 1 wraps to 0, so the
                // whole string is compared.
                if (path.substr(path.rfind('/') + 1) == fileName)
                    return s->pack;
            }
        }
        return nullptr;
    }
    // Names of the packs in the order they are searched, first searched first, with loose folders
    // left out.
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
    // The same bare names, but taken from the pure list, whose order can differ from the search
    // order.
    std::vector<std::string> PureOrder() const {
        std::vector<std::string> names;
        const vxList<vxPack*>& pure = fileSystemLocal.GetPureList();
        for (int i = 0; i < pure.Num(); i++) {
            const std::string path = pure[i]->pakFilename.c_str();
            names.push_back(path.substr(path.rfind('/') + 1));
        }
        return names;
    }
    // Three packs with different contents: a.pk4 (neutral), pak000.pk4 and pak001.pk4 (always).
    void StartWithThreePacks() {
        // The texts differ so that the three checksums do too. The packs are searched as zz.pk4,
        // pak001.pk4, pak000.pk4, so a server list in search order reads c, b, a.
        Pk4("basepath/base/pak000.pk4", {{"maps/one.map", "one"}});
        Pk4("basepath/base/pak001.pk4", {{"maps/two.map", "two"}});
        Pk4("basepath/base/zz.pk4", {{"maps/three.map", "three"}});
        // A file that is in no pack, used to see whether loose files can be read and to cause a
        // folder load.
        Put("basepath/base/maps/loose.map", "loose");
        StartWithDefaults();
        a = Pack("pak000.pk4")->checksum;
        b = Pack("pak001.pk4")->checksum;
        c = Pack("zz.pk4")->checksum;
    }
    // Checksums of pak000.pk4, pak001.pk4 and zz.pk4 in that order, set by StartWithThreePacks and
    // 0 until then.
    int a = 0, b = 0, c = 0;
};

TEST_F(PureTest, PackStatusFollowsTheExclusionTableBeforeTheName) {
    struct Case {
        const char* name;
        Pk4Entries entries;
        int status;
    } cases[] = {
        {"pak005.pk4", {{"guis/main.gui", "x"}}, PURE_STATE_NEVER},
        {"vo.pk4", {{"sound/VO/a.ogg", "x"}, {"default.cfg", "x"}}, PURE_STATE_NEVER},
        {"vomaps.pk4", {{"sound/vo/a.ogg", "x"}, {"default.cfg", "x"}, {"maps/x.map", "x"}}, PURE_STATE_NEUTRAL},
        {"pak006.pk4", {{"sound/VO/a.ogg", "x"}, {"maps/x.map", "x"}}, PURE_STATE_ALWAYS},
        {"PAK007.pk4", {{"maps/x.map", "x"}}, PURE_STATE_ALWAYS},
        {"fonts.pk4",
         {{"fonts/", ""}, {"fonts/big.tga", "x"}, {"fonts/big.dat", "x"}, {"x.lang", "x"}},
         PURE_STATE_NEVER},
        {"textures.pk4", {{"textures/bigchars.tga", "x"}, {"textures/other.tga", "x"}}, PURE_STATE_NEUTRAL},
        {"voice.pk4", {{"sound/VO/a.mp3", "x"}}, PURE_STATE_NEUTRAL},
    };
    // All the packs go into one folder for a single start, so their names must be distinct. Inside
    // these loops c is the table row and hides the fixture's checksum of the same name.
    for (const Case& c : cases) {
        Pk4(std::string("basepath/base/") + c.name, c.entries);
    }
    StartWithDefaults();
    for (const Case& c : cases) {
        vxPack* pak = Pack(c.name);
        ASSERT_NE(pak, nullptr) << c.name;
        EXPECT_EQ(fileSystemLocal.GetPackStatus(pak), c.status) << c.name;
    }
}

// Local search order is c, b, a, and zz.pk4 (c) is neutral, so the local pure list starts as b, a.
// Putting c in front only adds a pack and needs no restart. In {b, c, a} it would have to come
// after b, which the search order cannot give, so the reply is a restart and the pure list stays
// b, a.
TEST_F(PureTest, ServerListsGetTheirReplies) {
    StartWithThreePacks();
    const int unknown = 0x1234567;
    struct Case {
        const char* what;
        std::vector<int> server;
        bool loadFromFolder;
        fsPureReply_t reply;
        std::vector<int> missing;
        std::vector<std::string> pure;
    } cases[] = {
        {"equal lists", {b, a}, false, PURE_REPLY_OK, {}, {"pak001.pk4", "pak000.pk4"}},
        {"one more in front", {c, b, a}, false, PURE_REPLY_OK, {}, {"zz.pk4", "pak001.pk4", "pak000.pk4"}},
        {"one more after a match", {b, c, a}, false, PURE_REPLY_RESTART, {}, {"pak001.pk4", "pak000.pk4"}},
        {"missing wins over restart",
         {b, unknown, c, a},
         false,
         PURE_REPLY_MISSING,
         {unknown},
         {"pak001.pk4", "pak000.pk4"}},
        {"one left over", {b}, false, PURE_REPLY_RESTART, {}, {"pak001.pk4", "pak000.pk4"}},
        {"empty list leaves pure mode", {}, false, PURE_REPLY_OK, {}, {}},
        // Last: the folder load is remembered until shutdown.
        {"equal after a folder load", {b, a}, true, PURE_REPLY_RESTART, {}, {"pak001.pk4", "pak000.pk4"}},
    };
    for (const Case& k : cases) {
        // Drops what the previous row left, such as zz.pk4 added by the second row, so that each
        // row starts from the packs' own status.
        fileSystemLocal.ClearPureChecksums();
        if (k.loadFromFolder) {
            EXPECT_EQ(ReadText("maps/loose.map"), "loose");
        }
        // Zero-filled, so the list is terminated after the copied values and an empty row becomes
        // a lone 0.
        int server[MAX_PURE_PAKS] = {};
        for (size_t i = 0; i < k.server.size(); i++)
            server[i] = k.server[i];
        int missing[MAX_PURE_PAKS];
        // A nonzero start value, so an empty result passes only if the call itself writes the
        // terminating 0.
        missing[0] = -1;
        EXPECT_EQ(fileSystemLocal.SetPureServerChecksums(server, missing), k.reply) << k.what;
        std::vector<int> got;
        for (int i = 0; missing[i]; i++)
            got.push_back(missing[i]);
        EXPECT_EQ(got, k.missing) << k.what;
        EXPECT_EQ(PureOrder(), k.pure) << k.what;
        int back[MAX_PURE_PAKS];
        fileSystemLocal.GetPureServerChecksums(back);
        // The returned list ends right after one checksum for each pure pack: back[2] is 0 for two
        // packs, and back[0] is 0 once pure mode is left.
        EXPECT_EQ(back[k.pure.size()], 0) << k.what;
    }
}

// A server list that is not terminated is read no further than its array.
TEST_F(PureTest, AnUnterminatedServerListStaysInsideItsArray) {
    StartWithThreePacks();
    int server[MAX_PURE_PAKS];
    // Fills all 128 slots with nonzero values, 0x100 to 0x17f, leaving no 0 to stop at.
    for (int i = 0; i < MAX_PURE_PAKS; i++)
        server[i] = 0x100 + i;
    int missing[MAX_PURE_PAKS];
    EXPECT_EQ(fileSystemLocal.SetPureServerChecksums(server, missing), PURE_REPLY_MISSING);
    // Slot 126 holds 0x17e, the last checksum that fits; slot 127 is kept for the terminator, so
    // 0x17f is not reported.
    EXPECT_EQ(missing[MAX_PURE_PAKS - 2], 0x100 + MAX_PURE_PAKS - 2);
    EXPECT_EQ(missing[MAX_PURE_PAKS - 1], 0);
}

TEST_F(PureTest, APureListHoldsAtMost127Packs) {
    for (int count : {127, 128}) {
        // Each count needs its own set of archives, so the file system is shut down before its
        // folder is deleted and filled again.
        fileSystemLocal.Shutdown(false);
        EXPECT_EQ(system(("rm -rf '" + root + "/basepath'").c_str()), 0);
        for (int i = 0; i < count; i++) {
            char name[64];
            snprintf(name, sizeof(name), "basepath/base/pak%03d.pk4", i);
            // The number goes into the map as text to give each pack a checksum of its own, and
            // the pak name puts every one of them on the pure list.
            Pk4(name, {{"maps/m.map", std::to_string(i)}});
        }
        StartWithDefaults();
        if (count == 127) {
            fileSystemLocal.UpdatePureServerChecksums();
            int back[MAX_PURE_PAKS];
            fileSystemLocal.GetPureServerChecksums(back);
            // 127 checksums fill slots 0 to 126 and the terminator takes the last of the 128
            // slots, which is why a 128th pack cannot be held.
            EXPECT_NE(back[126], 0);
            EXPECT_EQ(back[127], 0);
        } else {
            try {
                fileSystemLocal.UpdatePureServerChecksums();
                ADD_FAILURE() << "128 packs were accepted";
            } catch (const vxTestError& e) {
                EXPECT_TRUE(e.fatal);
                EXPECT_STREQ(e.what(), "MAX_PURE_PAKS ( 128 ) exceeded\n");
            }
        }
    }
}

TEST_F(PureTest, APureRestartMovesPacksIntoTheServersOrder) {
    StartWithThreePacks();
    EXPECT_EQ(PackOrder(), (std::vector<std::string>{"zz.pk4", "pak001.pk4", "pak000.pk4"}));
    // The reverse of the local order b, a, so the restart has to swap two packs. zz.pk4 is not on
    // the list and keeps its place in front.
    const int server[MAX_PURE_PAKS] = {a, b};
    fileSystemLocal.SetRestartChecksums(server);
    // Clears the recorded output after the list is set, so the texts looked for below can only
    // come from the restart.
    testCommon.Reset();
    fileSystemLocal.Restart();
    EXPECT_NE(testCommon.printed.find("restarting in pure mode with 2 pak files\n"), std::string::npos);
    EXPECT_EQ(PackOrder(), (std::vector<std::string>{"zz.pk4", "pak000.pk4", "pak001.pk4"}));
    EXPECT_EQ(PureOrder(), (std::vector<std::string>{"pak000.pk4", "pak001.pk4"}));
    EXPECT_NE(testCommon.printed.find("    on the pure list\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("    not on the pure list\n"), std::string::npos);
}

// With the first wanted pack gone the others could change places for ever; the restart gives
// up, says why, and goes on without pure restrictions instead of ending the engine.
TEST_F(PureTest, APureRestartWhoseFirstPackIsGoneFailsWithoutEnding) {
    StartWithThreePacks();
    const int server[MAX_PURE_PAKS] = {a, b, c};
    fileSystemLocal.SetRestartChecksums(server);
    // The pack is removed only after SetRestartChecksums, which throws for a checksum that no
    // local pack has.
    ASSERT_EQ(remove((root + "/basepath/base/pak000.pk4").c_str()), 0);
    testCommon.Reset();
    fileSystemLocal.Restart();
    EXPECT_STREQ(fileSystemLocal.PureRestartFailure(),
                 "Failed to restart with pure mode restrictions for server connect");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("Failed to restart with pure mode restrictions"), std::string::npos);
    // An empty pure list together with a readable loose file shows that the restrictions are
    // really off.
    EXPECT_TRUE(PureOrder().empty());
    EXPECT_EQ(ReadText("maps/loose.map"), "loose");

    // The next restart has no list left: it succeeds and forgets the failure.
    fileSystemLocal.Restart();
    EXPECT_STREQ(fileSystemLocal.PureRestartFailure(), "");
}

// What the engine writes into the save folder while pure (the models it converts at map start
// from what the pure archives hold) is read back in pure mode; no other loose file is, nor one
// written before the pure lock or kept from an earlier one.
TEST_F(PureTest, FilesWrittenWhilePureAreReadBackAndNoOthers) {
    StartWithThreePacks();
    const auto write = [](const char* name, const char* text) {
        vxFile* f = fileSystemLocal.OpenFileWrite(name);
        ASSERT_NE(f, nullptr);
        f->Write(text, static_cast<int>(strlen(text)));
        fileSystemLocal.CloseFile(f);
    };
    write("models/early.md5mesh", "early");
    // This is the search order, so the lock succeeds without a restart. Nothing has been read from
    // a folder up to here; such a read would turn the reply into PURE_REPLY_RESTART.
    const int server[MAX_PURE_PAKS] = {b, a};
    int missing[MAX_PURE_PAKS];
    ASSERT_EQ(fileSystemLocal.SetPureServerChecksums(server, missing), PURE_REPLY_OK);
    // Put writes to disk without going through the file system, so this file lies in the save
    // folder but does not count as written by the engine.
    Put("save/korvath/models/placed.md5mesh", "placed");
    write("models/made.md5mesh", "made");
    EXPECT_EQ(ReadText("models/made.md5mesh"), "made");
    // The whole-file write the converters use counts as much as a streamed one.
    ASSERT_EQ(fileSystemLocal.WriteFile("models/whole.md5mesh", "whole", 5), 5);
    EXPECT_EQ(ReadText("models/whole.md5mesh"), "whole");
    EXPECT_EQ(ReadText("models/early.md5mesh"), "<missing>");
    EXPECT_EQ(ReadText("models/placed.md5mesh"), "<missing>");
    EXPECT_EQ(ReadText("maps/loose.map"), "<missing>");
    // Reading it back is no folder load: the next game's list needs no restart.
    EXPECT_EQ(fileSystemLocal.SetPureServerChecksums(server, missing), PURE_REPLY_OK);

    // A second lock with the same list starts with no written files remembered, although both are
    // still on disk.
    fileSystemLocal.ClearPureChecksums();
    ASSERT_EQ(fileSystemLocal.SetPureServerChecksums(server, missing), PURE_REPLY_OK);
    EXPECT_EQ(ReadText("models/made.md5mesh"), "<missing>");
    EXPECT_EQ(ReadText("models/whole.md5mesh"), "<missing>");
}

TEST_F(PureTest, RestartChecksumsNeedALocalPack) {
    StartWithThreePacks();
    // The first checksum is local and the second is not, so the check must go past the first
    // entry, and the message names the one that failed.
    const int server[MAX_PURE_PAKS] = {a, 0x777};
    try {
        fileSystemLocal.SetRestartChecksums(server);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "SetRestartChecksums failed: no pak for checksum 0x777\n");
    }
}

// Each number n in binary.conf sets bit n of the mask: "0 2" gives 1 + 4 = 5. Repeats, words and
// numbers out of range such as 9 or 77 add nothing, comments are skipped and quoted numbers count,
// so the fourth row gives 2 + 8 = 10. Several packs are combined, 8 + 16 = 24, and with no
// binary.conf at all the mask is -1.
TEST_F(PureTest, BinaryConfNamesTheGamePaksOfEachSystem) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> packs;  // name, binary.conf or null
        int mask;
    } cases[] = {
        {{{"a.pk4", nullptr}}, -1},
        {{{"a.pk4", "0 2"}}, 5},
        {{{"a.pk4", "2 9 x 2"}}, 4},
        {{{"a.pk4", "// 4\n1 \"3\"\n  6 77"}}, 10},
        {{{"a.pk4", "3"}, {"b.pk4", "3 4"}}, 24},
    };
    for (const Case& k : cases) {
        fileSystemLocal.Shutdown(false);
        EXPECT_EQ(system(("rm -rf '" + root + "/basepath'").c_str()), 0);
        for (const auto& p : k.packs) {
            // The pack's name serves as the map text, so a.pk4 and b.pk4 get different checksums.
            Pk4Entries entries = {{"maps/m.map", p.first}};
            if (p.second)
                entries.push_back({"binary.conf", p.second});
            Pk4(std::string("basepath/base/") + p.first, entries);
        }
        StartWithDefaults();
        testCommon.Reset();
        // The game code is built into the program, so it never matches a pak.
        EXPECT_FALSE(fileSystemLocal.ReadGamePakChecksums());
        EXPECT_EQ(fileSystemLocal.GetOSMask(), k.mask) << k.packs[0].second;
        // Bit 2, value 4, stands for the local system here. The test for a positive mask is needed
        // because -1 has every bit set, including that one, yet means that no system was named.
        const std::string warning = (k.mask > 0 && (k.mask & 4)) ? "The current game code doesn't match pak files"
                                                                 : "No game code pak reference found for the local OS";
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_NE(testCommon.warnings[0].find(warning), std::string::npos) << testCommon.warnings[0];
        EXPECT_EQ(Pack("a.pk4")->binary, k.packs[0].second ? BINARY_YES : BINARY_NO);
    }
    // The first pack in search order names a system: b.pk4 is searched before a.pk4.
    testCommon.Reset();
    // The packs of the last row are still loaded, and both name system 3. Only the checksum of
    // b.pk4 may follow "OS 3", and the closing newline keeps a longer number from matching.
    fileSystemLocal.Path_f(vxCmdArgs());
    EXPECT_NE(testCommon.printed.find("OS 3 - pak 0x" +
                                      [this] {
                                          char hex[16];
                                          snprintf(hex, sizeof(hex), "%x", Pack("b.pk4")->checksum);
                                          return std::string(hex);
                                      }() +
                                      "\n"),
              std::string::npos)
        << testCommon.printed;
}

// A file that cannot be read whole.
class ShortFile : public vxFile {
public:
    int Read(void* buffer, int len) override {
        (void)buffer;
        // At most two bytes come back however many are asked for, so reading all 10 in one call
        // falls short.
        return len > 2 ? 2 : len;
    }
    // Agrees with Seek to the end followed by Tell, so the size is 10 whichever way it is
    // measured.
    int Length() override { return 10; }
    int Tell() override { return at; }
    int Seek(int offset, int origin) override {
        // Every origin other than SEEK_FROM_END is taken as an absolute position.
        at = origin == SEEK_FROM_END ? 10 + offset : offset;
        return 0;
    }
    int at = 0;
};

TEST_F(PureTest, FileChecksumsFindTheirArchive) {
    Pk4("basepath/base/first.pk4", {{"maps/m.map", "first"}});
    Pk4("basepath/base/second.pk4", {{"maps/m.map", "second"}});
    StartWithDefaults();
    // Taken over the six letters without the closing null, just as the file is stored in the
    // archive.
    const int second = static_cast<int>(MD4_BlockChecksum("second", 6));
    vxPack* found = fileSystemLocal.FindArchiveForFileChecksum("maps/m.map", second, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, Pack("second.pk4"));
    EXPECT_TRUE(found->referenced);
    // No file has this checksum, so the search passes through both packs. first.pk4 must remain
    // unreferenced after that, since only a match marks a pack.
    EXPECT_EQ(fileSystemLocal.FindArchiveForFileChecksum("maps/m.map", second + 1, true), nullptr);
    EXPECT_FALSE(Pack("first.pk4")->referenced);

    // A short read is a warning and a checksum that matches nothing, not the end of the program.
    ShortFile shortFile;
    testCommon.Reset();
    EXPECT_EQ(fileSystemLocal.GetFileChecksum(&shortFile), 0);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("Short read in vxFileSystemLocal::GetFileChecksum()"), std::string::npos);
}

}  // namespace
