// Demo files: the stored header and scheme, the string table, dictionaries, reading past the
// end, files without the header, damaged tables and counts, logs and a full disk. Files live
// in a file system double that keeps them in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/lib/Dict.h"
#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "tests/framework/files/CompressorSupport.h"
#include "tests/framework/files/ErrorOfSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Files by name; a file opened for writing is stored when it is closed. Writes past room
// bytes are refused, as on a full disk.
class MemoryFileSystem : public vxFileSystemDouble {
public:
    std::map<std::string, bytes_t> files;
    // Keyed by the open handle and filled only by OpenFileWrite, so CloseFile can tell a file
    // being written from one being read.
    std::map<vxFile*, std::string> writing;
    int room = 1 << 30;
    // Goes up on each successful open and down on each close of a real handle. TearDown expects it
    // back at zero, which catches a demo or log left open.
    int opened = 0;

    class Out : public MemoryOut {
    public:
        Out(const char* name, int& room) : MemoryOut(name), room(room) {}
        int Write(const void* buffer, int len) override {
            // A write that only partly fits stores the part that does: with 20 bytes of room, a
            // 34-byte write returns 20 and the next one returns 0.
            const int take = len < room ? len : room;
            room -= take;
            return take > 0 ? MemoryOut::Write(buffer, take) : 0;
        }
        // A reference to the file system's own counter, so all files being written, logs included,
        // use up the same space.
        int& room;
    };

    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        auto found = files.find(name);
        // A missing name returns before the count goes up, since the caller gets no handle to
        // close.
        if (found == files.end()) {
            return nullptr;
        }
        opened++;
        return new vxFile_Memory(name, reinterpret_cast<const char*>(found->second.data()),
                                 static_cast<int>(found->second.size()));
    }
    vxFile* OpenFileWrite(const char* name, const char* basePath) override {
        // Logs are opened through here as well as demos, so this holds both to the save path.
        EXPECT_STREQ(basePath, "fs_savepath");
        opened++;
        Out* f = new Out(name, room);
        writing[f] = name;
        return f;
    }
    void CloseFile(vxFile* f) override {
        if (!f) {
            return;
        }
        opened--;
        auto found = writing.find(f);
        if (found != writing.end()) {
            // The cast is sound because only Out objects are put into writing. The bytes must be
            // taken before the delete below, and they replace whatever an earlier file of that
            // name held.
            files[found->second] = static_cast<Out*>(f)->Bytes();
            writing.erase(found);
        }
        delete f;
    }
};

// The length is given because the zero at the end belongs to the header. With the four-byte scheme
// after it, records start at byte 38, the offset used throughout these tests.
const std::string HEADER("Vorn3 1.5.6 MesaGL AmigaOS4 RDEMO\0", 34);

class DemoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        // The variables are global and tests change them, so each test starts again from scheme 1,
        // preloading on and logs off.
        com_compressDemos.SetInteger(1);
        com_preloadDemos.SetBool(true);
        com_logDemos.SetBool(false);
        testCommon.Reset();
    }
    // Runs after the test body has returned, so demos local to the test are already destroyed and
    // have had their chance to close their files.
    void TearDown() override { EXPECT_EQ(fs.opened, 0); }

    std::string Stored(const char* name) {
        // A name that was never stored gives an empty string and leaves an empty entry behind.
        // Call this only after the demo is closed, as nothing is stored before that.
        const bytes_t& b = fs.files[name];
        return std::string(b.begin(), b.end());
    }
    void Put(const char* name, const std::string& bytes) { fs.files[name] = bytes_t(bytes.begin(), bytes.end()); }

    MemoryFileSystem fs;
    // Declared after fs so that it is destroyed first, while the file system it points to still
    // exists.
    vxScopedGlobal<vxFileSystem> useFs{fileSystem, &fs};
};

TEST_F(DemoFileTest, SchemeZeroStoresTheHeaderAndPlainRecords) {
    com_compressDemos.SetInteger(0);
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForWriting("a.demo"));
    demo.WriteInt(7);
    demo.WriteFloat(1.0f);
    demo.Close();
    // Four bytes of scheme, then 7 with its low byte first, then 1.0f, which is 0x3f800000 and so
    // ends in 80 3f. The zeros inside make the explicit length of 12 necessary.
    EXPECT_EQ(Stored("a.demo"), HEADER + std::string("\0\0\0\0\x07\0\0\0\0\0\x80\x3f", 12));
}

TEST_F(DemoFileTest, TheStoredSchemeChoosesTheCompressor) {
    const std::string records = "records records records records";
    struct {
        int scheme;
        compressorAlloc_t alloc;
    } schemes[] = {
        {1, vxCompressor::AllocLZW},
        {2, vxCompressor::AllocLZSS},
        {3, vxCompressor::AllocHuffman},
        {5, vxCompressor::AllocLZW},
    };
    for (const auto& s : schemes) {
        com_compressDemos.SetInteger(s.scheme);
        vxDemoFile demo;
        ASSERT_TRUE(demo.OpenForWriting("s.demo"));
        demo.Write(records.data(), static_cast<int>(records.size()));
        demo.Close();
        const bytes_t packed = Compress(s.alloc, 8, bytes_t(records.begin(), records.end()));
        const char scheme[4] = {static_cast<char>(s.scheme), 0, 0, 0};
        EXPECT_EQ(Stored("s.demo"), HEADER + std::string(scheme, 4) + std::string(packed.begin(), packed.end()))
            << s.scheme;

        // Read back with the scheme that was stored, whatever the variable says now.
        com_compressDemos.SetInteger(0);
        for (bool preload : {true, false}) {
            com_preloadDemos.SetBool(preload);
            ASSERT_TRUE(demo.OpenForReading("s.demo"));
            std::string back(records.size(), ' ');
            EXPECT_EQ(demo.Read(&back[0], static_cast<int>(back.size())), static_cast<int>(records.size()));
            EXPECT_EQ(back, records) << s.scheme;
            // The name shows which path was taken, so this also proves that the preload setting
            // had an effect.
            EXPECT_STREQ(demo.GetName(), preload ? "preloaded(s.demo)" : "s.demo");
            demo.Close();
        }
    }
}

TEST_F(DemoFileTest, StringsAreStoredOnceThenByIndex) {
    com_compressDemos.SetInteger(0);
    {
        vxDemoFile demo;
        ASSERT_TRUE(demo.OpenForWriting("t.demo"));
        demo.WriteHashString("a");
        demo.WriteHashString("b");
        // There is no Close here: leaving the block destroys the demo, and that must store the
        // file before it is compared.
        demo.WriteHashString("a");
    }
    // A new string is written as -1, its length and its characters without a closing zero, 9 bytes
    // for "a". The second "a" is only its index 0 in 4 bytes, which makes 9 + 9 + 4 = 22.
    EXPECT_EQ(Stored("t.demo").substr(38),
              std::string("\xff\xff\xff\xff\x01\0\0\0a\xff\xff\xff\xff\x01\0\0\0b\0\0\0\0", 22));
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForReading("t.demo"));
    EXPECT_STREQ(demo.ReadHashString(), "a");
    EXPECT_STREQ(demo.ReadHashString(), "b");
    // Only an index is stored here, so the reader must have built its table in the same order as
    // the writer.
    EXPECT_STREQ(demo.ReadHashString(), "a");
}

TEST_F(DemoFileTest, DictionariesGoThroughTheTable) {
    vxDict first, second;
    first.Set("classname", "monster_imp");
    first.Set("name", "imp_1");
    second.Set("classname", "monster_imp");
    second.Set("target", "imp_1");
    {
        vxDemoFile demo;
        ASSERT_TRUE(demo.OpenForWriting("d.demo"));
        demo.WriteDict(first);
        demo.WriteDict(second);
        // A marker after the dictionaries: it reads back as 99 only if ReadDict consumed exactly
        // what WriteDict wrote.
        demo.WriteInt(99);
    }
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForReading("d.demo"));
    vxDict back;
    // ReadDict must empty the dictionary first, so this key may not survive.
    back.Set("stale", "1");
    demo.ReadDict(back);
    EXPECT_EQ(back.GetNumKeyVals(), 2);
    EXPECT_STREQ(back.GetString("name"), "imp_1");
    EXPECT_STREQ(back.GetString("stale"), "");
    demo.ReadDict(back);
    EXPECT_STREQ(back.GetString("classname"), "monster_imp");
    EXPECT_STREQ(back.GetString("target"), "imp_1");
    int last = 0;
    demo.ReadInt(last);
    EXPECT_EQ(last, 99);
}

TEST_F(DemoFileTest, ReadingPastTheEndGivesZero) {
    for (int scheme : {0, 1, 2, 3}) {
        com_compressDemos.SetInteger(scheme);
        vxDemoFile demo;
        ASSERT_TRUE(demo.OpenForWriting("e.demo"));
        demo.WriteInt(5);
        demo.Close();
        ASSERT_TRUE(demo.OpenForReading("e.demo"));
        int kind = -1;
        EXPECT_EQ(demo.ReadInt(kind), 4);
        EXPECT_EQ(kind, 5);
        if (scheme == 3) {
            continue;  // its padding bits may decode as one more byte
        }
        // Starts as something other than zero, so a read that left the buffer untouched would be
        // noticed.
        int record = 1234;
        EXPECT_EQ(demo.Read(&record, 4), 0) << scheme;
        EXPECT_EQ(record, 0) << scheme;
    }
}

// A compressed stream that breaks ends the data as the end of a demo would, but says so: a
// reader tells a damaged demo from one that ended. Read to its end, a whole one is no damage.
TEST_F(DemoFileTest, ABrokenCompressedStreamIsDamageNotAnEnd) {
    std::string records;
    for (int i = 0; i < 200; i++) {
        records += "record " + std::to_string(i) + " ";
    }
    com_compressDemos.SetInteger(1);
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForWriting("w.demo"));
    demo.Write(records.data(), static_cast<int>(records.size()));
    demo.Close();
    const std::string whole = Stored("w.demo");
    // Makes sure the bytes changed below, 58 and 59, lie inside the file with more of the stream
    // after them.
    ASSERT_GT(whole.size(), 38u + 40u);
    // Nine bits of ones early in the stream: a code long before the dictionary holds it.
    std::string broken = whole;
    // Two bytes give sixteen ones in a row, so a nine-bit code starting at any of the first eight
    // bits is all ones.
    broken[38 + 20] = '\xff';
    broken[38 + 21] = '\xff';
    Put("b.demo", broken);
    const struct {
        const char* name;
        bool damaged;
    } cases[] = {{"w.demo", false}, {"b.demo", true}};
    for (const auto& c : cases) {
        for (const bool preload : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (preload ? " preloaded" : ""));
            com_preloadDemos.SetBool(preload);
            testCommon.Reset();
            ASSERT_TRUE(demo.OpenForReading(c.name));
            // The text is 2090 bytes long; asking for 16 more makes the read run into the end of
            // the whole file too, which must not count as damage.
            std::string back(records.size() + 16, ' ');
            const int got = demo.Read(&back[0], static_cast<int>(back.size()));
            EXPECT_EQ(c.damaged, demo.StreamDamaged());
            EXPECT_EQ(c.damaged, got < static_cast<int>(records.size())) << got;
            EXPECT_EQ(c.damaged, !testCommon.warnings.empty());
            demo.Close();
        }
    }
}

TEST_F(DemoFileTest, AFileWithoutTheHeaderIsReadFromItsFirstByte) {
    // Shorter than the header, so the check for one comes up short, and the bytes it looked at
    // must still be delivered. Scheme 1 is set, but the data is not unpacked.
    Put("raw.demo", "0123456789");
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForReading("raw.demo"));
    char text[11] = {};
    EXPECT_EQ(demo.Read(text, 10), 10);
    EXPECT_STREQ(text, "0123456789");
    // The demo still has raw.demo open here. A failed open leaves it closed and nameless, and
    // reading from it gives 0 bytes.
    EXPECT_FALSE(demo.OpenForReading("missing.demo"));
    EXPECT_STREQ(demo.GetName(), "");
    EXPECT_EQ(demo.Read(text, 4), 0);
}

TEST_F(DemoFileTest, ADamagedTableOrCountEndsTheDemo) {
    // Index 1 of a table of one string.
    Put("bad.demo", HEADER + std::string("\0\0\0\0\xff\xff\xff\xff\x01\0\0\0a\x01\0\0\0", 17));
    // Static so that the lambdas below can use it without capturing anything.
    static vxDemoFile* demo;
    vxDemoFile file;
    demo = &file;
    ASSERT_TRUE(file.OpenForReading("bad.demo"));
    EXPECT_STREQ(file.ReadHashString(), "a");
    EXPECT_EQ(ErrorOf([] { demo->ReadHashString(); }), "demo hash index out of range");
    EXPECT_STREQ(file.GetName(), "");  // closed
    // The index is -2. Only -1 announces a new string, so other negative values must be refused
    // like those past the end of the table.
    Put("neg.demo", HEADER + std::string("\0\0\0\0\xfe\xff\xff\xff", 8));
    ASSERT_TRUE(file.OpenForReading("neg.demo"));
    EXPECT_EQ(ErrorOf([] { demo->ReadHashString(); }), "demo hash index out of range");

    // A dictionary that claims two billion pairs stops where the data does.
    Put("count.demo", HEADER + std::string("\0\0\0\0\xff\xff\xff\x7f\xff\xff\xff\xff\x01\0\0\0k\0\0\0\0", 21));
    ASSERT_TRUE(file.OpenForReading("count.demo"));
    vxDict dict;
    file.ReadDict(dict);
    EXPECT_EQ(dict.GetNumKeyVals(), 1);
    EXPECT_STREQ(dict.GetString("k"), "k");
    file.Close();
    // Closing a closed demo must do nothing; TearDown still expects the count of open files to be
    // zero.
    file.Close();
}

TEST_F(DemoFileTest, LogsGoToTheSaveFolder) {
    com_logDemos.SetBool(true);
    {
        vxDemoFile demo;
        ASSERT_TRUE(demo.OpenForWriting("l.demo"));
        demo.SetLog(true, "entity 3");
        demo.WriteHashString("x");
        demo.SetLog(true, nullptr);
        // Log adds the text as it is: the empty string leaves no trace, and "free text" gets
        // neither prefix nor line break.
        demo.Log("");
        demo.Log("free text");
        demo.SetLog(false, "off");
        // With the log switched off this string still goes to the demo but adds no line to the
        // log.
        demo.WriteHashString("y");
    }
    EXPECT_EQ(Stored("demowrite.log"), "entity 3 > Writing hash string\nfree text");
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForReading("l.demo"));
    demo.SetLog(true, "p");
    demo.ReadHashString();
    demo.Close();
    EXPECT_EQ(Stored("demoread.log"), "p > Reading hash string\n");
}

TEST_F(DemoFileTest, AFullDiskFailsTheDemo) {
    // Not even the header fits.
    fs.room = 20;
    vxDemoFile demo;
    EXPECT_FALSE(demo.OpenForWriting("full.demo"));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxDemoFile: could not write the header of full.demo");

    // The disk fills while recording: the writes that do not reach it report so, once.
    for (int scheme : {0, 1, 2, 3}) {
        testCommon.Reset();
        com_compressDemos.SetInteger(scheme);
        // Set again for each scheme because the last pass used it up. The integers come to 200000
        // bytes, and random values hardly compress, so every scheme runs out of room. Stored
        // plainly, 9990 whole integers fit after the first 38 bytes.
        fs.room = 40000;
        ASSERT_TRUE(demo.OpenForWriting("full.demo"));
        std::mt19937 random(scheme);
        int shortWrites = 0;
        for (int i = 0; i < 50000; i++) {
            shortWrites += demo.WriteInt(static_cast<int>(random())) != 4;
        }
        demo.Close();
        EXPECT_GT(shortWrites, 0) << scheme;
        // Checked after Close, so neither the many failed writes nor closing may add a second
        // warning.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << scheme;
        EXPECT_EQ(testCommon.warnings[0], "vxDemoFile: writing full.demo failed; the demo ends there");
    }
}

}  // namespace
