// Memory files (growth in whole steps, caller buffers, seeking and clamping, the switch to
// reading, clearing) and bit-message files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/lib/BitMsg.h"
#include "framework/files/File.h"
#include "tests/framework/files/ErrorOfSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Shows the storage fields the tests check.
class PeekMemory : public vxFile_Memory {
public:
    using vxFile_Memory::vxFile_Memory;
    int Allocated() const { return allocated; }
    // Growth may move the buffer and Clear(true) sets this to null, so tests fetch it anew after
    // each change.
    const char* Data() const { return filePtr; }
};

// Needs a file in read mode standing at its start: it asks for the full Length, and from further
// on it would return just the remainder.
std::string ReadAll(vxFile& f) {
    std::string text(static_cast<size_t>(f.Length()), '\0');
    const int got = f.Read(&text[0], f.Length());
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

class FileMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
};

TEST_F(FileMemoryTest, DefaultsAndNames) {
    vxFile_Memory unnamed;
    EXPECT_STREQ(unnamed.GetName(), "*unknown*");
    EXPECT_STREQ(unnamed.GetFullPath(), "*unknown*");
    EXPECT_EQ(unnamed.Length(), 0);
    EXPECT_EQ(unnamed.Tell(), 0);
    vxFile_Memory named("decl/text.txt");
    EXPECT_STREQ(named.GetName(), "decl/text.txt");
    EXPECT_STREQ(named.GetFullPath(), "decl/text.txt");
    EXPECT_EQ(named.Timestamp(), 0);
}

TEST_F(FileMemoryTest, GrowsInWholeStepsWithRoomForTheTerminator) {
    PeekMemory f;
    const std::string ten(10, 'a');
    // 10 bytes and a terminator need 11, which one step of 16,384 covers.
    EXPECT_EQ(f.Write(ten.data(), 10), 10);
    EXPECT_EQ(f.Allocated(), 16384);
    EXPECT_EQ(f.Length(), 10);
    EXPECT_EQ(f.Data()[10], '\0');

    // Brings the data to 10 + 16,374 = 16,384 bytes, a full step with no room left for the
    // terminator.
    const std::string more(16374, 'b');
    EXPECT_EQ(f.Write(more.data(), 16374), 16374);
    EXPECT_EQ(f.Length(), 16384);
    EXPECT_EQ(f.Allocated(), 32768) << "16,384 bytes of data need a 16,385th for the terminator";
    EXPECT_EQ(f.Data()[16384], '\0');
    EXPECT_EQ(f.Data()[9], 'a') << "the old bytes move with the buffer";
    EXPECT_EQ(f.Data()[10], 'b');

    // A shortfall of exactly one step takes two.
    PeekMemory g;
    // With the terminator this needs 16,384 bytes, exactly one step, and still gets two. One byte
    // less, as in the next file, stays at one step.
    const std::string step(16383, 'c');
    g.Write(step.data(), 16383);
    EXPECT_EQ(g.Allocated(), 32768);
    PeekMemory h;
    h.Write(step.data(), 16382);
    EXPECT_EQ(h.Allocated(), 16384);

    PeekMemory big;
    // 40,001 bytes with the terminator go beyond two steps (32,768), so three are taken: 49,152.
    const std::string large(40000, 'e');
    big.Write(large.data(), 40000);
    EXPECT_EQ(big.Allocated(), 49152);
    EXPECT_EQ(big.Tell(), 40000);
}

// A large file written in small pieces: every byte arrives in order, the buffer grows in whole
// base steps with room for the terminator, and it grows a few times rather than once per step.
TEST_F(FileMemoryTest, ManySmallWritesHoldTheExactBytes) {
    PeekMemory f;
    std::string expected;
    int growths = 0;
    int lastAllocated = 0;
    for (int i = 0; i < 60000; i++) {
        // The largest value, 59,999 * 7,919 = 475,132,081, has nine digits, so 24 bytes leave
        // ample room for the comma and the terminator.
        char piece[24];
        const int length = snprintf(piece, sizeof(piece), "%d,", i * 7919);
        ASSERT_EQ(f.Write(piece, length), length);
        expected.append(piece, static_cast<size_t>(length));
        if (f.Allocated() != lastAllocated) {
            growths++;
            lastAllocated = f.Allocated();
            ASSERT_EQ(lastAllocated % vxFile_Memory::GROWTH_STEP, 0);
        }
        // Strictly greater, because the terminator needs a byte beyond the data.
        ASSERT_GT(f.Allocated(), f.Length());
    }
    ASSERT_EQ(f.Length(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(f.Data(), expected.size()), expected);
    EXPECT_EQ(f.Data()[expected.size()], '\0');
    // The text comes to about 586,000 bytes, more than 35 steps, so growth by one step at a time
    // would break this limit.
    EXPECT_LT(growths, 20) << expected.size() / vxFile_Memory::GROWTH_STEP << " steps of data";

    // Overwriting after a seek back keeps the length; reading gives the bytes back.
    ASSERT_EQ(f.Seek(5, SEEK_FROM_START), 0);
    f.Write("xx", 2);
    expected.replace(5, 2, "xx");
    EXPECT_EQ(f.Length(), static_cast<int>(expected.size()));
    // Also returns to the start, which ReadAll depends on.
    f.MakeReadOnly();
    EXPECT_EQ(ReadAll(f), expected);

    PeekMemory g;
    // 200,001 bytes with the terminator need 13 steps: 13 * 16,384 = 212,992.
    const std::string big(200000, 'g');
    g.Write(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(g.Allocated(), 212992) << "one write takes whole base steps";
}

TEST_F(FileMemoryTest, CallerBufferKeepsItsCapacity) {
    // Static, so that the lambda can use it without a capture and it is still there for the checks
    // that follow.
    static char buffer[100];
    // The filler makes it visible which bytes the file has written, its terminator included.
    memset(buffer, 'X', sizeof(buffer));
    EXPECT_EQ(ErrorOf([] {
                  vxFile_Memory f("fixed", buffer, 100);
                  const std::string data(99, 'y');
                  // 99 bytes and the terminator fill the 100 exactly, so even a single further
                  // byte is refused.
                  EXPECT_EQ(f.Write(data.data(), 99), 99);
                  EXPECT_EQ(buffer[99], '\0');
                  f.Write("z", 1);
              }),
              "vxFile_Memory::Write: exceeded maximum size 100");
    EXPECT_FALSE(lastFatal) << "a full buffer is a recoverable error";
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(buffer[98], 'y');
    EXPECT_EQ(buffer[99], '\0') << "nothing of the refused write was stored";

    // The caller's buffer takes typed values as they are stored.
    char golden[16] = {};
    vxFile_Memory g("golden", golden, sizeof(golden));
    // Values are stored low byte first: 0x01020304 becomes 04 03 02 01, and -2, which is 0xFFFE,
    // becomes FE FF.
    g.WriteInt(0x01020304);
    g.WriteShort(-2);
    EXPECT_EQ(std::string(golden, 6), std::string("\x04\x03\x02\x01\xFE\xFF", 6));
}

TEST_F(FileMemoryTest, SeekClampsAndReports) {
    struct Case {
        int start;
        int offset;
        int origin;
        int result;
        int position;
    };
    // A target outside 0 to 50 returns -1 and leaves the position at the nearer end. Offsets from
    // the end count backwards, so 10 gives 40, -1 stops at 50 and 51 stops at 0. In the last two
    // rows, plain int arithmetic on the offset would overflow.
    const Case cases[] = {
        {0, 60, SEEK_FROM_START, -1, 50},
        {0, 20, SEEK_FROM_START, 0, 20},
        {0, -5, SEEK_FROM_START, -1, 0},
        {0, 10, SEEK_FROM_END, 0, 40},
        {0, 0, SEEK_FROM_END, 0, 50},
        {0, -1, SEEK_FROM_END, -1, 50},
        {0, 51, SEEK_FROM_END, -1, 0},
        {40, 5, SEEK_FROM_CURRENT, 0, 45},
        {40, -40, SEEK_FROM_CURRENT, 0, 0},
        {40, -41, SEEK_FROM_CURRENT, -1, 0},
        {40, 11, SEEK_FROM_CURRENT, -1, 50},
        {40, 2147483647, SEEK_FROM_CURRENT, -1, 50},
        {10, -2147483647 - 1, SEEK_FROM_END, -1, 50},
    };
    const std::string fifty(50, 'f');
    for (const Case& c : cases) {
        // A new file for each case, so a clamped position does not carry over.
        vxFile_Memory f;
        f.Write(fifty.data(), 50);
        f.Seek(c.start, SEEK_FROM_START);
        EXPECT_EQ(f.Seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(f.Tell(), c.position) << c.offset << " from " << c.origin;
    }
    EXPECT_EQ(ErrorOf([] {
                  vxFile_Memory f("mem");
                  f.Seek(0, 3);
              }),
              "vxFile_Memory::Seek: bad origin for mem\n");
    EXPECT_TRUE(lastFatal);
}

TEST_F(FileMemoryTest, MakeReadOnlyReadsFromTheStart) {
    vxFile_Memory f("text");
    // Printf expands the line feed to "\r\n", so five characters are stored as six bytes.
    f.Printf("line\n");
    f.WriteInt(7);
    f.MakeReadOnly();
    EXPECT_EQ(f.Tell(), 0);
    char line[6];
    EXPECT_EQ(f.Read(line, 6), 6);
    EXPECT_EQ(std::string(line, 6), "line\r\n");
    int value = 0;
    // Starts right behind the six text bytes, as text and typed values share one position.
    EXPECT_EQ(f.ReadInt(value), 4);
    EXPECT_EQ(value, 7);
    char more[8];
    EXPECT_EQ(f.Read(more, 8), 0);

    EXPECT_EQ(ErrorOf([] {
                  vxFile_Memory g("text");
                  g.Write("a", 1);
                  g.MakeReadOnly();
                  g.Write("b", 1);
              }),
              "vxFile_Memory::Write: text not opened in write mode");
    EXPECT_TRUE(lastFatal);
    EXPECT_EQ(ErrorOf([] {
                  // A file made without data starts in write mode, so reading is an error until
                  // MakeReadOnly is called.
                  vxFile_Memory g("w");
                  char c;
                  g.Read(&c, 1);
              }),
              "vxFile_Memory::Read: w not opened in read mode");
}

TEST_F(FileMemoryTest, ReadsAreCutToWhatIsLeft) {
    const char data[] = "abcdefgh";
    // Passing const data selects the constructor that opens for reading. The length 8 leaves out
    // the literal's terminator.
    vxFile_Memory f("data", data, 8);
    EXPECT_EQ(f.Length(), 8);
    f.Seek(5, SEEK_FROM_START);
    char out[8];
    EXPECT_EQ(f.Read(out, 8), 3);
    EXPECT_EQ(std::string(out, 3), "fgh");
    EXPECT_EQ(f.Read(out, 8), 0);
    // A negative count reads nothing and is not an error.
    EXPECT_EQ(f.Read(out, -4), 0);
    EXPECT_EQ(ErrorOf([] {
                  static const char fixed[] = "ro";
                  vxFile_Memory g("ro", fixed, 2);
                  g.Write("x", 1);
              }),
              "vxFile_Memory::Write: ro not opened in write mode");
}

TEST_F(FileMemoryTest, SetReadDataSwitchesAnOwnedFileToCallerData) {
    vxFile_Memory f("kept name");
    // Makes the file allocate a buffer of its own, which SetReadData then has to release.
    f.Write("grown", 5);
    static const char other[] = "other data";
    f.SetReadData(other, 10);
    EXPECT_STREQ(f.GetName(), "kept name");
    // Works without MakeReadOnly, so SetReadData has switched the file to reading and put it at
    // the start.
    EXPECT_EQ(ReadAll(f), "other data");
    // The sanitizer build reports the grown buffer if it leaked, and a free of `other`.
}

TEST_F(FileMemoryTest, WritingAfterASeekBackOverwrites) {
    PeekMemory f;
    f.Write("abcdef", 6);
    f.Seek(2, SEEK_FROM_START);
    // Replaces bytes 2 and 3. A terminator written right behind them would cut the text to "abXY",
    // which the comparison of Data() as a C string would show.
    f.Write("XY", 2);
    EXPECT_EQ(f.Length(), 6) << "the data still ends at its furthest byte";
    EXPECT_EQ(std::string(f.Data()), "abXYef");
    f.Seek(4, SEEK_FROM_START);
    // Starting at 4, the first two bytes overwrite "ef" and the other two extend the data to 8.
    f.Write("1234", 4);
    EXPECT_EQ(f.Length(), 8);
    EXPECT_EQ(std::string(f.Data()), "abXY1234");
    f.MakeReadOnly();
    EXPECT_EQ(ReadAll(f), "abXY1234");
}

TEST_F(FileMemoryTest, ClearEmptiesAndOptionallyReleases) {
    PeekMemory f;
    f.Write("0123456789", 10);
    f.Clear(false);
    EXPECT_EQ(f.Length(), 0);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.Allocated(), 16384);
    f.Write("ab", 2);
    // Reading "ab" and not "ab23456789" shows that the terminator is placed again after the
    // shorter data.
    EXPECT_EQ(std::string(f.Data()), "ab");
    f.Clear(true);
    EXPECT_EQ(f.Allocated(), 0);
    EXPECT_EQ(f.Data(), nullptr);
    // A released file can be written again and allocates as a new one does.
    f.Write("cd", 2);
    EXPECT_EQ(f.Allocated(), 16384);
    EXPECT_EQ(std::string(f.Data()), "cd");

    // Clearing a caller's buffer never releases it.
    static char buffer[32];
    PeekMemory fixed("fixed", buffer, 32);
    fixed.Write("xyz", 3);
    // The release flag has no effect on memory the file does not own; length and position still go
    // back to 0, so the next write starts at the first byte.
    fixed.Clear(true);
    EXPECT_EQ(fixed.Data(), buffer);
    fixed.Write("w", 1);
    EXPECT_EQ(std::string(buffer), "w");
}

// Bit messages

TEST_F(FileMemoryTest, BitMsgFileWritesIntoTheMessage) {
    byte data[64] = {};
    vxBitMsg msg;
    msg.Init(data, sizeof(data));
    // Three bits leave the message inside byte 0, so the int takes bytes 1 to 4 and "ab" bytes 5
    // and 6, seven in total.
    msg.WriteBits(1, 3);
    vxFile_BitMsg f(msg);
    EXPECT_STREQ(f.GetName(), "*unknown*");
    EXPECT_EQ(f.WriteInt(0x11223344), 4);
    EXPECT_EQ(f.Write("ab", 2), 2);
    EXPECT_EQ(msg.GetSize(), 7) << "raw data starts at the next whole byte";
    EXPECT_EQ(f.Length(), 7);
    EXPECT_EQ(f.Tell(), 7);
    // The low byte comes first, so 0x44 sits at index 1 and 0x11 at index 4.
    EXPECT_EQ(data[1], 0x44);
    EXPECT_EQ(data[4], 0x11);
    EXPECT_EQ(data[5], 'a');
    EXPECT_EQ(ErrorOf([] {
                  byte buffer[8];
                  vxBitMsg m;
                  m.Init(buffer, sizeof(buffer));
                  vxFile_BitMsg g(m);
                  char c;
                  g.Read(&c, 1);
              }),
              "vxFile_BitMsg::Read: *unknown* not opened in read mode");
}

TEST_F(FileMemoryTest, BitMsgFileReadsAndSkips) {
    // A string is a four-byte length, low byte first, followed by its characters without a
    // terminator: 5 and "hello" take 9 bytes, and two single bytes make 11.
    byte data[16] = {0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o', 0x01, 0x02};
    vxBitMsg msg;
    msg.Init(data, sizeof(data));
    msg.SetSize(11);
    // The const reference selects the constructor that reads; the non-const message in the test
    // above selects the one that writes.
    const vxBitMsg& readOnly = msg;
    vxFile_BitMsg f(readOnly);
    EXPECT_EQ(f.Length(), 11);
    // Tell reports the size of the message, so it is 11 before anything has been read.
    EXPECT_EQ(f.Tell(), 11);
    vxStr text;
    EXPECT_EQ(f.ReadString(text), 5);
    EXPECT_STREQ(text.c_str(), "hello");
    EXPECT_EQ(f.Read(nullptr, 1), 1) << "a read without a buffer skips";
    char rest[4];
    // 4 + 5 + 1 bytes are used up, so one of the 11 remains.
    EXPECT_EQ(f.Read(rest, 4), 1);
    EXPECT_EQ(rest[0], 0x02);
    EXPECT_EQ(ErrorOf([] {
                  static const byte bytes[4] = {};
                  vxBitMsg m;
                  m.Init(bytes, 4);
                  const vxBitMsg& constant = m;
                  vxFile_BitMsg g(constant);
                  g.Write("x", 1);
              }),
              "vxFile_BitMsg::Write: *unknown* not opened in write mode");
}

}  // namespace

namespace {

// The same typed values, then a plain write, a seek back and an overwrite, through a file that
// lends its memory and through one that takes a call per value.
std::string WriteMixed(vxFile_Memory& f, bool lend) {
    if (lend) {
        f.BeginValueWindow();
    }
    std::string tells;
    f.WriteInt(0x01020304);
    f.WriteShort(-2);
    f.WriteBool(true);
    f.WriteFloat(1.5f);
    // 4 + 2 + 1 + 4 bytes give 11.
    tells += std::to_string(f.Tell()) + " " + std::to_string(f.Length()) + ";";
    f.WriteString("abc");
    f.Write("!", 1);
    f.WriteUnsignedChar(0xee);
    tells += std::to_string(f.Tell()) + ";";
    // Goes back over the short -2, stored at bytes 4 and 5. The new value leaves the position at 6
    // and the length at 20.
    f.Seek(4, SEEK_FROM_START);
    f.WriteShort(0x7788);
    tells += std::to_string(f.Tell()) + " " + std::to_string(f.Length()) + ";";
    f.Seek(0, SEEK_FROM_END);
    // Past the first growth step, in values too small to be a step each.
    for (int i = 0; i < 10000; i++) {
        // 10,000 ints add 40,000 bytes to the 20 already there, which makes the buffer grow while
        // the window is open.
        f.WriteInt(i);
    }
    tells += std::to_string(f.Tell()) + " " + std::to_string(f.Length());
    if (lend) {
        f.EndValueWindow();
    }
    return tells;
}

}  // namespace

TEST_F(FileMemoryTest, ALentWindowStoresTheBytesAndCountsThemAsCallsWould) {
    PeekMemory lent("lent");
    PeekMemory called("called");
    const std::string lentTells = WriteMixed(lent, true);
    // Both files run the same steps, so a difference in the recorded positions can only come from
    // the window.
    EXPECT_EQ(lentTells, WriteMixed(called, false));
    EXPECT_EQ(lentTells, "11 11;20;6 20;40020 40020");
    ASSERT_EQ(lent.Length(), called.Length());
    EXPECT_EQ(std::string(lent.Data(), 24), std::string(called.Data(), 24));
    // Bytes 4 and 5 hold the overwritten 0x7788, byte 6 the bool, the next four 1.5f (0x3FC00000),
    // and the final 03 is the low byte of the string's length.
    EXPECT_EQ(std::string(lent.Data(), 12), std::string("\x04\x03\x02\x01\x88\x77\x01\x00\x00\xc0\x3f\x03", 12));
    EXPECT_EQ(memcmp(lent.Data(), called.Data(), 40020), 0);
    EXPECT_EQ(lent.Data()[40020], '\0') << "the data ends with its terminator, as a Write leaves it";

    // Read back through a window: values, the plain Read between them, Tell, and a value cut
    // by the end of the data, which stores 0 and counts what it got.
    lent.MakeReadOnly();
    lent.BeginValueWindow();
    int i = 0;
    short s = 0;
    bool b = false;
    float f = 0.0f;
    EXPECT_EQ(lent.ReadInt(i), 4);
    EXPECT_EQ(lent.ReadShort(s), 2);
    EXPECT_EQ(lent.ReadBool(b), 1);
    EXPECT_EQ(lent.ReadFloat(f), 4);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(s, 0x7788);
    EXPECT_TRUE(b);
    EXPECT_EQ(f, 1.5f);
    vxStr text;
    EXPECT_EQ(lent.ReadString(text), 3);
    EXPECT_STREQ(text.c_str(), "abc");
    char bang = 0;
    EXPECT_EQ(lent.Read(&bang, 1), 1);
    EXPECT_EQ(bang, '!');
    // The 11 bytes of numbers, 7 of string (length and text) and 1 of plain read add up to 19.
    EXPECT_EQ(lent.Tell(), 19);
    // A damaged length read as a count of raw bytes takes nothing, as a Read does.
    EXPECT_EQ(lent.ReadValueBytes(&bang, -1), 0);
    EXPECT_EQ(lent.Tell(), 19);
    EXPECT_EQ(lent.Seek(2, SEEK_FROM_END), 0);
    // Two of the four bytes exist: the result is 2, the value becomes 0 and not half an int, and
    // the position ends at 40,020.
    EXPECT_EQ(lent.ReadInt(i), 2);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(lent.Tell(), 40020);
}

TEST_F(FileMemoryTest, ALentWindowStopsAtTheCallerBuffersCapacity) {
    static char buffer[16];
    memset(buffer, 'X', sizeof(buffer));
    EXPECT_EQ(ErrorOf([] {
                  vxFile_Memory f("fixed", buffer, 16);
                  f.BeginValueWindow();
                  for (int i = 0; i < 3; i++) {
                      // Adding i changes only the lowest byte, stored first, so the ints appear as
                      // "AAAA", "BAAA" and "CAAA".
                      f.WriteInt(0x41414141 + i);
                  }
                  EXPECT_EQ(f.Tell(), 12);
                  f.WriteShort(0x4242);
                  EXPECT_EQ(f.Tell(), 14);
                  EXPECT_EQ(buffer[14], '\0');
                  // At 14 of 16 bytes, four more would end at 18, so the value is refused whole
                  // and not cut to fit.
                  f.WriteInt(0x43434343);
              }),
              "vxFile_Memory::Write: exceeded maximum size 16");
    // The explicit length of 15 takes in the terminator at index 14, which must still be there
    // after the refused write.
    EXPECT_EQ(std::string(buffer, 15), std::string("AAAABAAACAAABB\0", 15))
        << "nothing of the refused value was stored";
}
