// Archive entries: reading stored and deflated entries from a pk4 the test builds with
// minizip, seeking inside a deflated entry by reopening and skipping, and damaged entries
// (a wrong CRC, flipped compressed bytes, an entry shorter than its recorded size), which
// must fail rather than hand over bad data as good.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "framework/files/ZipReaderPool.h"
#include "tests/framework/files/ErrorOfSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// Large enough that the compressed entry alone fills more than three skip buffers, which the seek
// test asserts before it relies on it.
const int BIG_SIZE = 200000;

// Bytes that deflate to well over one skip buffer, so seeks cross many compressed blocks.
std::string PatternData(int size) {
    std::string data(static_cast<size_t>(size), '\0');
    // A fixed seed gives the same bytes on each run, so a failing offset can be reproduced.
    uint32_t seed = 12345;
    for (int i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 19 of the state pick one of 16 letters, 'a' to 'p'. That is about four bits
        // of information per byte, so deflate gets 200,000 bytes down to roughly 100,000 and
        // hardly lower, just above the 98,304 bytes of three skip buffers.
        data[static_cast<size_t>(i)] = static_cast<char>('a' + ((seed >> 16) & 15));
    }
    return data;
}

// Yields the bare deflate stream that a zip entry holds: the negative window bits leave out the
// zlib header and checksum, since the archive keeps the CRC and sizes in its own records.
std::string RawDeflate(const std::string& data) {
    z_stream stream = {};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has room to
    // end the stream; a smaller buffer could return Z_OK with output still pending.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Drops the unused rest of the worst-case buffer, which would otherwise be written into the
    // entry as compressed data.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The same CRC-32 a zip archive records for the uncompressed bytes. Tests pass it on unchanged, or
// with one bit flipped to build a mismatch.
uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// One entry of the test archive. Raw entries are stored as given, with the recorded size and
// CRC given here, so that damage can be built in.
struct Entry {
    std::string name;
    std::string data;
    int method;  // 0 stored, Z_DEFLATED
    // Three-value initialisers leave this false, which makes an ordinary entry: minizip works out
    // its size and CRC, and the two fields below are ignored.
    bool raw = false;
    uint32_t recordedSize = 0;
    uint32_t recordedCrc = 0;
};

// Returns void because the ASSERT macros leave the function with a plain return. A failed step
// ends only this function; the calling test carries on with the failure recorded.
void WriteArchive(const std::string& path, const std::vector<Entry>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo info = {};
        if (e.raw) {
            // The closing 1 asks for raw mode: minizip writes the bytes untouched, so data for a
            // deflated entry must arrive already compressed.
            ASSERT_EQ(zipOpenNewFileInZip2(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method, 6, 1),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
            // In raw mode minizip has not seen the uncompressed data, so it records the size and
            // CRC it is handed without comparing them with the entry.
            ASSERT_EQ(zipCloseFileInZipRaw(zf, e.recordedSize, e.recordedCrc), ZIP_OK);
        } else {
            ASSERT_EQ(zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                            e.method ? 6 : 0, 0),
                      ZIP_OK);
            // An empty entry skips the write but is still opened and closed, so it gets a
            // directory record with size 0.
            if (!e.data.empty()) {
                ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
            }
            ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
        }
    }
    // Writes the central directory, without which a reader finds no entries.
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Where an entry's directory record and its compressed bytes lie.
struct Located {
    // OpenEntry takes this offset. Damage goes in at dataOffset instead, so a damaged entry can
    // still be found and opened.
    uint64_t position = 0;
    uint64_t dataOffset = 0;
    uint64_t compressedSize = 0;
};

// Works through a reader of its own and closes it before returning, so the file object under test
// is not involved.
Located Locate(const std::string& archive, const char* name) {
    Located where;
    unzFile uf = unzOpen64(archive.c_str());
    EXPECT_NE(uf, nullptr);
    EXPECT_EQ(unzLocateFile(uf, name, 1), UNZ_OK) << name;
    where.position = unzGetOffset64(uf);
    unz_file_info64 info;
    unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    where.compressedSize = info.compressed_size;
    // The local header in front of the data has a variable length, so the data offset is known
    // only once the entry is open. Before the first read, the stream position is that of the first
    // compressed byte.
    unzOpenCurrentFile(uf);
    where.dataOffset = unzGetCurrentFileZStreamPos64(uf);
    unzCloseCurrentFile(uf);
    unzClose(uf);
    return where;
}

// XOR with a non-zero mask is bound to change the byte, whatever it held.
void FlipByte(const std::string& path, uint64_t offset) {
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, static_cast<long>(offset), SEEK_SET);
    const int c = fgetc(f);
    // Steps back over the byte just read. C also requires a reposition between reading and writing
    // on a stream opened for update.
    fseek(f, static_cast<long>(offset), SEEK_SET);
    fputc(c ^ 0x5A, f);
    fclose(f);
}

class FileInZipTest : public ::testing::Test {
protected:
    std::string folder;
    std::string archive;
    std::string big = PatternData(BIG_SIZE);

    void SetUp() override {
        testCommon.Reset();
        folder = vxTempFolder::Create("vx_zip");
        ASSERT_FALSE(folder.empty());
        archive = folder + "/pak000.pk4";
    }
    // Runs after the test body has returned, so file objects local to the test are already
    // destroyed when the folder goes.
    void TearDown() override { EXPECT_TRUE(vxTempFolder::RemoveTree(folder)); }

    void WriteGoodArchive() {
        WriteArchive(
            archive,
            {{"small.txt", "stored text", 0}, {"maps/big.bin", big, Z_DEFLATED}, {"empty.txt", "", Z_DEFLATED}});
    }

    // Opens an entry the way the file system does: a reader of its own, then the entry.
    bool Open(vxFile_InZip& f, const char* name) {
        const Located where = Locate(archive, name);
        const std::string fullPath = archive + "/" + name;
        return f.OpenArchive(archive.c_str()) && f.OpenEntry(where.position, name, fullPath.c_str());
    }

    // Opens an entry with a reader lent by a pool.
    bool OpenPooled(vxFile_InZip& f, vxZipReaderPool* pool, const char* name) {
        // The position is an offset within the archive, so it holds for whichever reader the pool
        // lends.
        const Located where = Locate(archive, name);
        const std::string fullPath = archive + "/" + name;
        return f.OpenArchive(pool) && f.OpenEntry(where.position, name, fullPath.c_str());
    }

    // Reads from the current position and returns what arrived. A negative result becomes an empty
    // string, because casting it straight to size_t would ask for an enormous resize.
    std::string ReadPart(vxFile& f, int count) {
        std::string out(static_cast<size_t>(count), '\0');
        const int got = f.Read(&out[0], count);
        EXPECT_EQ(got, count);
        out.resize(static_cast<size_t>(got > 0 ? got : 0));
        return out;
    }
};

TEST_F(FileInZipTest, DefaultsBeforeOpening) {
    vxFile_InZip f;
    EXPECT_STREQ(f.GetName(), "invalid");
    EXPECT_STREQ(f.GetFullPath(), "");
    EXPECT_EQ(f.Length(), 0);
    // The value is minizip's UNZ_PARAMERROR, passed through in place of a position.
    EXPECT_EQ(f.Tell(), -102) << "the zip reader's answer when no entry is open";
    char c;
    EXPECT_LT(f.Read(&c, 1), 0);
    EXPECT_FALSE(f.OpenArchive((folder + "/missing.pk4").c_str()));
    // On an open entry this seek succeeds by reopening it; here there is nothing to reopen.
    EXPECT_EQ(f.Seek(0, SEEK_FROM_START), -1);
}

TEST_F(FileInZipTest, ReadsStoredDeflatedAndEmptyEntries) {
    WriteGoodArchive();
    vxFile_InZip small;
    ASSERT_TRUE(Open(small, "small.txt"));
    EXPECT_STREQ(small.GetName(), "small.txt");
    EXPECT_EQ(std::string(small.GetFullPath()), archive + "/small.txt");
    EXPECT_EQ(small.Length(), 11);
    EXPECT_EQ(ReadPart(small, 11), "stored text");
    EXPECT_EQ(small.Tell(), 11);
    char c;
    // At the end of an intact entry a read returns 0; negative results mean an error.
    EXPECT_EQ(small.Read(&c, 1), 0);

    vxFile_InZip whole;
    ASSERT_TRUE(Open(whole, "maps/big.bin"));
    EXPECT_EQ(whole.Length(), BIG_SIZE);
    // Compared through EXPECT_TRUE so that a mismatch does not print two strings of 200,000
    // characters.
    EXPECT_TRUE(ReadPart(whole, BIG_SIZE) == big);

    vxFile_InZip empty;
    ASSERT_TRUE(Open(empty, "empty.txt"));
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Read(&c, 1), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(FileInZipTest, EntriesOfOneArchiveReadSideBySide) {
    WriteGoodArchive();
    vxFile_InZip a;
    vxFile_InZip b;
    ASSERT_TRUE(Open(a, "maps/big.bin"));
    ASSERT_TRUE(Open(b, "maps/big.bin"));
    EXPECT_EQ(ReadPart(a, 1000), big.substr(0, 1000));
    EXPECT_EQ(ReadPart(b, 5000), big.substr(0, 5000));
    // The other file has read 5,000 bytes in between, yet this one goes on at 1,000. A shared
    // reader would lose the place, as a minizip handle has a single current entry.
    EXPECT_EQ(ReadPart(a, 1000), big.substr(1000, 1000));
}

TEST_F(FileInZipTest, SeeksInsideADeflatedEntry) {
    WriteGoodArchive();
    vxFile_InZip f;
    ASSERT_TRUE(Open(f, "maps/big.bin"));
    ASSERT_GT(Locate(archive, "maps/big.bin").compressedSize, 3u * vxFile_InZip::SKIP_BUFFER_SIZE);

    // Three whole skip buffers, then the remaining 1,696 bytes.
    EXPECT_EQ(f.Seek(100000, SEEK_FROM_START), 0);
    EXPECT_EQ(f.Tell(), 100000);
    EXPECT_EQ(ReadPart(f, 100), big.substr(100000, 100));

    // The last read ended at 100,100, so this lands on 150,100.
    EXPECT_EQ(f.Seek(50000, SEEK_FROM_CURRENT), 0);
    EXPECT_EQ(ReadPart(f, 10), big.substr(150100, 10));

    // From 150,110 back by 150,000 gives 110. Deflate data cannot be unpacked backwards, hence the
    // restart from the entry's first byte.
    EXPECT_EQ(f.Seek(-150000, SEEK_FROM_CURRENT), 0) << "backwards reopens and skips forward";
    EXPECT_EQ(f.Tell(), 110);
    EXPECT_EQ(ReadPart(f, 10), big.substr(110, 10));

    // The offset is positive although the move is backwards: 200,000 - 16 = 199,984.
    EXPECT_EQ(f.Seek(16, SEEK_FROM_END), 0) << "an archive file counts back from the end";
    EXPECT_EQ(ReadPart(f, 16), big.substr(BIG_SIZE - 16, 16));

    // Exactly one skip buffer, leaving no remainder; the next seek, to 65,538, takes two buffers
    // and 2 bytes more.
    EXPECT_EQ(f.Seek(32768, SEEK_FROM_START), 0);
    EXPECT_EQ(ReadPart(f, 4), big.substr(32768, 4));
    EXPECT_EQ(f.Seek(32769 * 2, SEEK_FROM_START), 0);
    EXPECT_EQ(ReadPart(f, 4), big.substr(32769 * 2, 4));

    f.Rewind();
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(ReadPart(f, 3), big.substr(0, 3));
    EXPECT_EQ(f.Seek(0, SEEK_FROM_CURRENT), 0);
    EXPECT_EQ(f.Seek(-2, SEEK_FROM_START), 0) << "a start offset of 0 or less only reopens";
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(FileInZipTest, SeeksPastTheEndOrBeforeTheStartFail) {
    WriteGoodArchive();
    vxFile_InZip f;
    ASSERT_TRUE(Open(f, "maps/big.bin"));
    // One byte past the end fails, while BIG_SIZE itself, tried further down, is a valid position
    // where reads return 0.
    EXPECT_EQ(f.Seek(BIG_SIZE + 1, SEEK_FROM_START), -1);
    EXPECT_EQ(f.Seek(10, SEEK_FROM_START), 0);
    EXPECT_EQ(f.Seek(BIG_SIZE, SEEK_FROM_CURRENT), -1);
    // A seek from the start reopens the entry, so the failed seek before it has no lasting effect.
    EXPECT_EQ(f.Seek(5, SEEK_FROM_START), 0);
    EXPECT_EQ(f.Seek(-6, SEEK_FROM_CURRENT), -1) << "nothing lies before the start";
    EXPECT_EQ(f.Tell(), 5) << "and the position stays";
    // The smallest int, written as a subtraction because its magnitude does not fit an int
    // literal. Negating it would overflow too, so a count back from the end must cope with it.
    EXPECT_EQ(f.Seek(-2147483647 - 1, SEEK_FROM_END), -1);
    EXPECT_EQ(f.Seek(BIG_SIZE, SEEK_FROM_START), 0);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0);
    // ErrorOf takes a plain function pointer, so the lambda cannot capture anything and makes its
    // own file.
    EXPECT_EQ(ErrorOf([] {
                  vxFile_InZip g;
                  g.Seek(0, 7);
              }),
              "vxFile_InZip::Seek: bad origin for invalid\n");
}

TEST_F(FileInZipTest, WritingAndFlushingAreErrors) {
    EXPECT_EQ(ErrorOf([] {
                  vxFile_InZip f;
                  f.Write("x", 1);
              }),
              "vxFile_InZip::Write: cannot write to the zipped file invalid");
    // lastFatal holds the kind of the latest caught error only, so it is checked before the next
    // ErrorOf call.
    EXPECT_TRUE(lastFatal);
    EXPECT_EQ(ErrorOf([] {
                  vxFile_InZip f;
                  f.Flush();
              }),
              "vxFile_InZip::Flush: cannot flush the zipped file invalid");
    EXPECT_EQ(ErrorOf([] {
                  vxFile_InZip f;
                  f.ForceFlush();
              }),
              "vxFile_InZip::ForceFlush: cannot flush the zipped file invalid");
    // A typed write ends in Write, so it raises Write's message and needs no check of its own.
    EXPECT_EQ(ErrorOf([] {
                  vxFile_InZip f;
                  f.WriteInt(1);
              }),
              "vxFile_InZip::Write: cannot write to the zipped file invalid");
}

TEST_F(FileInZipTest, AWrongCrcFailsTheReadThatCompletesTheEntry) {
    const std::string text = "this text does not match its CRC";
    // Stored bytes and a true size leave the CRC, off by its lowest bit, as the one thing wrong
    // with this entry.
    WriteArchive(archive, {{"bad.txt", text, 0, true, static_cast<uint32_t>(text.size()), Crc(text) ^ 1u}});
    {
        // The inner scope destroys the file before the warnings are counted again below.
        vxFile_InZip f;
        ASSERT_TRUE(Open(f, "bad.txt"));
        char buffer[64];
        // Asks for exactly the entry's 32 bytes, so the mismatch must show in the read that
        // reaches the end, not in a later one.
        EXPECT_LT(f.Read(buffer, static_cast<int>(text.size())), 0);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_EQ(testCommon.warnings[0], "vxFile_InZip::Read: CRC error in " + archive + "/bad.txt");
    }
    EXPECT_EQ(testCommon.warnings.size(), 1u) << "closing the entry does not report it again";

    // Read in pieces: the pieces before the end arrive, the last one fails.
    testCommon.Reset();
    vxFile_InZip f;
    ASSERT_TRUE(Open(f, "bad.txt"));
    char buffer[64];
    EXPECT_EQ(f.Read(buffer, 10), 10);
    // 22 bytes are left, but the call returns an error and not 22, so the caller does not take
    // them as good.
    EXPECT_LT(f.Read(buffer, 64), 0);
    EXPECT_LT(f.Read(buffer, 1), 0) << "a damaged entry stays failed";
    EXPECT_EQ(testCommon.warnings.size(), 1u);

    // A seek that runs through the end fails too; a reopen starts over.
    EXPECT_EQ(f.Seek(static_cast<int>(text.size()), SEEK_FROM_START), -1);
    EXPECT_EQ(f.Seek(0, SEEK_FROM_START), 0);
    // Four bytes stop short of the end, so the CRC has not been compared yet.
    EXPECT_EQ(f.Read(buffer, 4), 4);
}

TEST_F(FileInZipTest, FlippedCompressedBytesAreDetected) {
    WriteGoodArchive();
    // Taken before the rename; the copies made below are identical to this archive, so the offset
    // holds for them too.
    const Located where = Locate(archive, "maps/big.bin");
    const std::string good = archive + ".good";
    ASSERT_EQ(rename(archive.c_str(), good.c_str()), 0);
    const uint64_t offsets[] = {
        0, 1, where.compressedSize / 3, where.compressedSize / 2, where.compressedSize - 2, where.compressedSize - 1};
    int detected = 0;
    for (uint64_t offset : offsets) {
        // A new copy in each round keeps the damage to one byte at a time.
        const std::string copy = "cp '" + good + "' '" + archive + "'";
        ASSERT_EQ(system(copy.c_str()), 0);
        FlipByte(archive, where.dataOffset + offset);
        testCommon.Reset();

        vxFile_InZip f;
        // Opening still works, because the flips touch neither the directory record nor the local
        // header.
        ASSERT_TRUE(Open(f, "maps/big.bin"));
        std::string out(BIG_SIZE, '\0');
        const int got = f.Read(&out[0], BIG_SIZE);
        if (got == BIG_SIZE) {
            // A flip in the bits after the last byte the entry needs changes nothing it holds.
            EXPECT_TRUE(out == big) << "bad data handed over as good, flipped byte at " << offset;
            EXPECT_TRUE(testCommon.warnings.empty());
        } else {
            EXPECT_EQ(testCommon.warnings.size(), 1u) << "flipped byte at " << offset;
        }
        detected += got != BIG_SIZE ? 1 : 0;
    }
    // Two of the six flips may go unnoticed, because those in the last bytes can fall on bits that
    // decoding does not use.
    EXPECT_GE(detected, 4);
}

TEST_F(FileInZipTest, AnEntryShorterThanItsRecordedSizeIsReported) {
    const std::string text(100, 't');
    WriteArchive(archive, {{"stored.txt", text, 0, true, 200, Crc(text)},
                           {"deflated.txt", RawDeflate(text), Z_DEFLATED, true, 200, Crc(text)}});
    for (const char* name : {"stored.txt", "deflated.txt"}) {
        testCommon.Reset();
        vxFile_InZip f;
        ASSERT_TRUE(Open(f, name));
        EXPECT_EQ(f.Length(), 200);
        char buffer[256];
        const int got = f.Read(buffer, 200);
        // A short count and a negative result are both accepted here; what matters is that 200 is
        // not claimed.
        EXPECT_LT(got, 200) << name;
        ASSERT_EQ(testCommon.warnings.size(), 1u) << name;
        EXPECT_NE(testCommon.warnings[0].find(name), std::string::npos);
        EXPECT_LT(f.Read(buffer, 1), 0) << name;
        // Position 150 lies within the recorded 200 bytes but beyond the 100 that exist.
        EXPECT_EQ(f.Seek(150, SEEK_FROM_START), -1) << name;
    }
}

TEST_F(FileInZipTest, AnEntryLongerThanItsRecordedSizeFailsItsCrc) {
    const std::string text(100, 'u');
    // Reading stops at the recorded 60 bytes, and their CRC differs from the one recorded for the
    // full 100.
    WriteArchive(archive, {{"cut.txt", RawDeflate(text), Z_DEFLATED, true, 60, Crc(text)}});
    vxFile_InZip f;
    ASSERT_TRUE(Open(f, "cut.txt"));
    char buffer[128];
    EXPECT_LT(f.Read(buffer, 128), 0);
    EXPECT_EQ(testCommon.warnings.size(), 1u);
}

TEST_F(FileInZipTest, ABadEntryPositionIsRefused) {
    WriteGoodArchive();
    vxFile_InZip f;
    ASSERT_TRUE(f.OpenArchive(archive.c_str()));
    // Offset 3 falls inside the signature that opens the archive, so no directory record starts
    // there.
    EXPECT_FALSE(f.OpenEntry(3, "nowhere", "nowhere"));
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    char c;
    EXPECT_LT(f.Read(&c, 1), 0);
}

TEST_F(FileInZipTest, PooledReadersComeBackCleanAndStayApartWhileLent) {
    const std::string text = "this text does not match its CRC";
    WriteArchive(archive, {{"bad.txt", text, 0, true, static_cast<uint32_t>(text.size()), Crc(text) ^ 1u},
                           {"small.txt", "stored text", 0},
                           {"maps/big.bin", big, Z_DEFLATED}});
    // The test lets go of the pool through Detach and does not delete it.
    vxZipReaderPool* pool = new vxZipReaderPool(archive.c_str());
    {
        vxFile_InZip bad;
        ASSERT_TRUE(OpenPooled(bad, pool, "bad.txt"));
        char buffer[64];
        EXPECT_LT(bad.Read(buffer, 64), 0);
        // The reader stays lent after the failure, until the file object is destroyed.
        EXPECT_EQ(pool->LentCount(), 1);
    }
    EXPECT_EQ(pool->IdleCount(), 1) << "a failed entry still gives its reader back";
    {
        vxFile_InZip small;
        ASSERT_TRUE(OpenPooled(small, pool, "small.txt"));
        // Zero idle shows that the reader returned by the damaged entry was lent again, and the
        // read below that it works on another entry.
        EXPECT_EQ(pool->IdleCount(), 0);
        EXPECT_EQ(ReadPart(small, 11), "stored text");
    }
    {
        vxFile_InZip a;
        vxFile_InZip b;
        ASSERT_TRUE(OpenPooled(a, pool, "maps/big.bin"));
        ASSERT_TRUE(OpenPooled(b, pool, "maps/big.bin"));
        EXPECT_EQ(pool->LentCount(), 2);
        EXPECT_EQ(ReadPart(a, 70000), big.substr(0, 70000));
        // Moves one file between two reads of the other, which must still continue at 70,000.
        EXPECT_EQ(b.Seek(100000, SEEK_FROM_START), 0);
        EXPECT_EQ(ReadPart(a, 10), big.substr(70000, 10));
        EXPECT_EQ(ReadPart(b, 10), big.substr(100000, 10));
    }
    EXPECT_EQ(pool->IdleCount(), 2);

    // More entries open at once than the pool keeps: the extra readers close on return.
    {
        vxFile_InZip many[vxZipReaderPool::MAX_IDLE_READERS + 2];
        for (vxFile_InZip& f : many) {
            ASSERT_TRUE(OpenPooled(f, pool, "small.txt"));
        }
        // Index 5 requires MAX_IDLE_READERS to be at least 4.
        EXPECT_EQ(ReadPart(many[5], 6), "stored");
    }
    EXPECT_EQ(pool->IdleCount(), vxZipReaderPool::MAX_IDLE_READERS);
    EXPECT_EQ(pool->LentCount(), 0);
    pool->Detach();

    // Creating a pool on an absent archive raises nothing; the failure appears when a file asks it
    // for a reader.
    vxZipReaderPool* missing = new vxZipReaderPool((folder + "/missing.pk4").c_str());
    vxFile_InZip f;
    EXPECT_FALSE(f.OpenArchive(missing));
    missing->Detach();
    EXPECT_EQ(testCommon.warnings.size(), 1u) << "only the CRC error";
}

TEST_F(FileInZipTest, ReadsAreCounted) {
    if (fileSystem == nullptr) {
        GTEST_SKIP() << "no file system object";
    }
    WriteGoodArchive();
    vxFile_InZip f;
    ASSERT_TRUE(Open(f, "small.txt"));
    // Reset after opening, so only the reads below are counted.
    fileSystem->ResetReadCount();
    char buffer[32];
    EXPECT_EQ(f.Read(buffer, 32), 11);
    // Reopens the entry and unpacks 5 bytes to get there; counting those would make the total 16.
    EXPECT_EQ(f.Seek(5, SEEK_FROM_START), 0);
    EXPECT_EQ(fileSystem->GetReadCount(), 11) << "skipped bytes are not reads";
}

}  // namespace
