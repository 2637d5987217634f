// Host files over real streams in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tests/framework/files/ErrorOfSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// Drives vxFile_Permanent over real host streams from fopen or tmpfile, attached by hand with a
// name, a path, mode flags, a length and a sync flag. Results are checked through return values,
// through recorded messages, or by opening the same file again with a second stream. Each test
// gets its own temporary folder, removed in TearDown once the test body's file objects are gone.
// Errors are provoked inside lambdas that capture nothing, so those build their own object and
// ErrorOf hands back the message text.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

class PermanentFileTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override {
        testCommon.Reset();
        folder = vxTempFolder::Create("vx_file");
        // A fatal failure here keeps the test body from running. With an empty folder, Path("a")
        // would give "/a", directly under the host's root.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { EXPECT_TRUE(vxTempFolder::RemoveTree(folder)); }
    std::string Path(const char* name) const { return folder + "/" + name; }
    std::string Contents(const char* name) const {
        std::string text;
        FILE* f = fopen(Path(name).c_str(), "rb");
        if (f == nullptr) {
            // Distinguishes a file that cannot be opened from an empty one, which gives "".
            return "(missing)";
        }
        char chunk[256];
        size_t n;
        // Appends by the count read, so zero bytes inside a file are kept and files longer than
        // one chunk come back whole.
        while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
            text.append(chunk, n);
        }
        fclose(f);
        return text;
    }
};

TEST_F(PermanentFileTest, DefaultsBeforeTheFileSystemFillsIt) {
    vxFile_Permanent f;
    EXPECT_STREQ(f.GetName(), "invalid");
    EXPECT_STREQ(f.GetFullPath(), "");
    EXPECT_EQ(f.Length(), 0);
    EXPECT_EQ(f.Seek(0, SEEK_FROM_START), -1);
    // With no mode set, Read raises an error instead of returning a count.
    EXPECT_EQ(ErrorOf([] {
                  vxFile_Permanent g;
                  char b;
                  g.Read(&b, 1);
              }),
              "vxFile_Permanent::Read: invalid not opened in read mode");
    vxFile_Permanent unopened;
    // Both mode flags are set but there is no stream: the calls get past the mode check and return
    // 0 without an error.
    unopened.Attach(nullptr, "x", "/x", FILE_MODE_READ | FILE_MODE_WRITE, 0, false);
    char b;
    EXPECT_EQ(unopened.Read(&b, 1), 0);
    EXPECT_EQ(unopened.Write("a", 1), 0);
}

TEST_F(PermanentFileTest, WritesTypedDataAndReadsItBack) {
    {
        // The inner scope destroys the writer before Contents opens the file. It was attached
        // without sync and is not flushed, so bytes could still sit in the stream's buffer until
        // then.
        vxFile_Permanent f;
        f.Attach(fopen(Path("out.bin").c_str(), "wb"), "out.bin", Path("out.bin").c_str(), FILE_MODE_WRITE, 0, false);
        EXPECT_STREQ(f.GetName(), "out.bin");
        EXPECT_EQ(f.GetFullPath(), Path("out.bin"));
        EXPECT_EQ(f.WriteInt(1), 4);
        EXPECT_EQ(f.WriteFloat(1.0f), 4);
        // Two characters go in and three bytes come out, because Printf turns "\n" into "\r\n".
        EXPECT_EQ(f.Printf("a\n"), 3);
        // The length was attached as 0 and grows with the writes: 4 + 4 + 3 = 11.
        EXPECT_EQ(f.Length(), 11);
        EXPECT_EQ(f.Tell(), 11);
        EXPECT_EQ(ErrorOf([] {
                      vxFile_Permanent g;
                      g.Attach(tmpfile(), "w.txt", "/w.txt", FILE_MODE_WRITE, 0, false);
                      char b;
                      g.Read(&b, 1);
                  }),
                  "vxFile_Permanent::Read: w.txt not opened in read mode");
    }
    // Numbers are stored low byte first: 1 is 01 00 00 00, and 1.0f, whose bits are 0x3F800000, is
    // 00 00 80 3F.
    EXPECT_EQ(Contents("out.bin"), Bytes({1, 0, 0, 0, 0, 0, 0x80, 0x3F, 'a', '\r', '\n'}));

    vxFile_Permanent f;
    f.Attach(fopen(Path("out.bin").c_str(), "rb"), "out.bin", Path("out.bin").c_str(), FILE_MODE_READ, 11, false);
    int i = 0;
    EXPECT_EQ(f.ReadInt(i), 4);
    EXPECT_EQ(i, 1);
    char rest[16];
    // ReadInt took 4 of the 11 bytes, so 7 are left for a request of 16. The read after that finds
    // the end and gives 0, not an error.
    EXPECT_EQ(f.Read(rest, 16), 7) << "a read past the end returns what there was";
    EXPECT_EQ(f.Read(rest, 16), 0);
    EXPECT_EQ(ErrorOf([] {
                  vxFile_Permanent g;
                  g.Attach(tmpfile(), "r.txt", "/r.txt", FILE_MODE_READ, 0, false);
                  g.Write("a", 1);
              }),
              "vxFile_Permanent::Write: r.txt not opened in write mode");
}

TEST_F(PermanentFileTest, SeekHandsTheOffsetToTheHost) {
    FILE* host = fopen(Path("seek.txt").c_str(), "w+b");
    ASSERT_NE(host, nullptr);
    vxFile_Permanent f;
    f.Attach(host, "seek.txt", Path("seek.txt").c_str(), FILE_MODE_READ | FILE_MODE_WRITE, 0, false);
    f.Write("0123456789", 10);
    char c = 0;
    // Ten bytes were written, so three back from the end is offset 7, the digit '7'. The C library
    // also requires a seek or flush between writing and reading on one stream.
    EXPECT_EQ(f.Seek(-3, SEEK_FROM_END), 0) << "a host file counts back from the end with a negative offset";
    f.Read(&c, 1);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(f.Seek(2, SEEK_FROM_START), 0);
    f.Read(&c, 1);
    EXPECT_EQ(c, '2');
    // Reading '2' at offset 2 left the position at 3, and 3 more gives 6.
    EXPECT_EQ(f.Seek(3, SEEK_FROM_CURRENT), 0);
    EXPECT_EQ(f.Tell(), 6);
    f.Rewind();
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.Seek(-1, SEEK_FROM_START), -1);
    EXPECT_EQ(ErrorOf([] {
                  vxFile_Permanent g;
                  g.Attach(tmpfile(), "s.txt", "/s.txt", FILE_MODE_READ, 0, false);
                  g.Seek(0, 3);
              }),
              "vxFile_Permanent::Seek: bad origin for s.txt\n");
    // An unknown origin is a fatal error, while an offset before the start only makes Seek return
    // -1.
    EXPECT_TRUE(lastFatal);
}

TEST_F(PermanentFileTest, SyncAndForceFlushReachTheHostAtOnce) {
    vxFile_Permanent synced;
    synced.Attach(fopen(Path("sync.txt").c_str(), "wb"), "sync.txt", Path("sync.txt").c_str(), FILE_MODE_WRITE, 0,
                  true);
    synced.Write("abc", 3);
    // The writer is still open here, so the second stream sees only what has already left the
    // first one's buffer.
    EXPECT_EQ(Contents("sync.txt"), "abc");

    vxFile_Permanent forced;
    forced.Attach(fopen(Path("force.txt").c_str(), "wb"), "force.txt", Path("force.txt").c_str(), FILE_MODE_WRITE, 0,
                  false);
    forced.Write("x", 1);
    forced.ForceFlush();
    EXPECT_EQ(Contents("force.txt"), "x");
    // No second ForceFlush is needed: the setting stays on for later writes.
    forced.Write("y", 1);
    EXPECT_EQ(Contents("force.txt"), "xy");

    vxFile_Permanent buffered;
    buffered.Attach(fopen(Path("flush.txt").c_str(), "wb"), "flush.txt", Path("flush.txt").c_str(), FILE_MODE_WRITE, 0,
                    false);
    buffered.Write("q", 1);
    // Flush pushes out what has been written so far, on a file attached without sync.
    buffered.Flush();
    EXPECT_EQ(Contents("flush.txt"), "q");
}

TEST_F(PermanentFileTest, TimestampIsTheHostModificationTime) {
    FILE* host = fopen(Path("t.txt").c_str(), "wb");
    vxFile_Permanent f;
    f.Attach(host, "t.txt", Path("t.txt").c_str(), FILE_MODE_WRITE, 0, false);
    struct stat info;
    // Nothing is written after the file is created, so its modification time cannot move between
    // this call and Timestamp.
    ASSERT_EQ(stat(Path("t.txt").c_str(), &info), 0);
    EXPECT_EQ(f.Timestamp(), static_cast<int>(info.st_mtime));
}

TEST_F(PermanentFileTest, AFullDiskReturnsZeroAfterOneRetry) {
    // This device accepts an open but fails writes with "no space left". Hosts without it skip the
    // test.
    FILE* full = fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    vxFile_Permanent f;
    f.Attach(full, "full.txt", "/dev/full", FILE_MODE_WRITE, 0, false);
    // Without this the stream's buffer could take the three bytes and Write would report success,
    // the failure showing up only later.
    f.ForceFlush();
    EXPECT_EQ(f.Write("abc", 3), 0);
    EXPECT_EQ(testCommon.printed, "vxFile_Permanent::Write: 0 bytes written to full.txt\n");
    // A failed write adds nothing to the length.
    EXPECT_EQ(f.Length(), 0);
}

TEST_F(PermanentFileTest, ReadsAreCounted) {
    if (fileSystem == nullptr) {
        GTEST_SKIP() << "no file system object";
    }
    FILE* host = fopen(Path("c.txt").c_str(), "w+b");
    // The content goes in through the raw stream, and rewind both returns to the start and allows
    // the switch from writing to reading.
    fputs("counted", host);
    rewind(host);
    vxFile_Permanent f;
    f.Attach(host, "c.txt", Path("c.txt").c_str(), FILE_MODE_READ, 7, false);
    fileSystem->ResetReadCount();
    char buffer[32];
    EXPECT_EQ(f.Read(buffer, 4), 4);
    EXPECT_EQ(f.Read(buffer, 32), 3);
    // Counts bytes delivered, not bytes asked for: 4 + 3 = 7, where the requests add up to 36.
    EXPECT_EQ(fileSystem->GetReadCount(), 7);
}

}  // namespace
