// Bit messages: the stored bytes of every field kind, random fields against a bit-by-bit
// reference writer, strings and data at byte boundaries, overflow modes and their messages,
// bad counts and lengths, delta values and counters, delta dictionaries and direction packing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/Dict.h"
#include "tests/support/TestCommon.h"

namespace {

// Stored bytes are held as ints, so a failed comparison prints numbers and the expected lists can
// mix hex, decimal and computed values without casts.
typedef std::vector<int> Bytes;

// What a call ended with: "" when it returned, else "error: ..." or "fatal: ...".
std::string Failure(const std::function<void()>& call) {
    // Only vxTestError is turned into text; another exception type passes through and fails the
    // test. The prefix comes from the fatal flag, so a check on the returned string pins both the
    // severity and the exact message.
    try {
        call();
    } catch (const vxTestError& e) {
        return std::string(e.fatal ? "fatal: " : "error: ") + e.what();
    }
    return "";
}

// Writing and reading share one message over one buffer, each with its own position, so a test can
// read back what it has just written without a second object. Tests that loop over cases call
// SetUp again by hand, which gives each case an empty message, stale buffer contents and no
// recorded warnings.
class BitMsg : public testing::Test {
protected:
    byte buffer[64];
    vxBitMsg msg;

    void SetUp() override {
        testCommon.Reset();
        memset(buffer, 0xCC, sizeof(buffer));  // stale bytes must never leak into a message
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        msg.BeginReading();
    }

    // GetSize counts a partly filled last byte as a whole one, so the unused high bits of that
    // byte are compared too and must be zero.
    Bytes Written() const { return Bytes(buffer, buffer + msg.GetSize()); }
};

// The expected writeBit is the number of bits used in the last byte, and 0 when the message ends
// on a byte boundary. Together with the byte list it fixes the exact length: two bytes with
// writeBit 1 mean 9 bits.
struct GoldenCase {
    const char* name;
    std::function<void(vxBitMsg&)> write;
    Bytes bytes;
    int writeBit;
};

TEST_F(BitMsg, EachFieldKindStoresItsExactBytes) {
    const vxNetAdr adr = {NA_IP, {192, 168, 1, 5}, 0x1234};
    const std::vector<GoldenCase> cases = {
        {"3 bits of 5, 6 bits of 63",
         [](vxBitMsg& m) {
             // Bits fill a byte from the lowest up. 5 is 101 and takes bits 0 to 2; the low five
             // ones of 63 take bits 3 to 7, giving 0xFD, and the sixth lands in bit 0 of the next
             // byte, giving 0x01.
             m.WriteBits(5, 3);
             m.WriteBits(63, 6);
         },
         {0xFD, 0x01},
         1},
        {"-1 in -16 bits", [](vxBitMsg& m) { m.WriteBits(-1, -16); }, {0xFF, 0xFF}, 0},
        {"bit", [](vxBitMsg& m) { m.WriteBool(true); }, {0x01}, 1},
        {"signed char", [](vxBitMsg& m) { m.WriteChar(-128); }, {0x80}, 0},
        {"byte", [](vxBitMsg& m) { m.WriteByte(0xA5); }, {0xA5}, 0},
        {"short, least significant byte first", [](vxBitMsg& m) { m.WriteShort(-2); }, {0xFE, 0xFF}, 0},
        {"unsigned short", [](vxBitMsg& m) { m.WriteUShort(0xABCD); }, {0xCD, 0xAB}, 0},
        {"long", [](vxBitMsg& m) { m.WriteLong(0x12345678); }, {0x78, 0x56, 0x34, 0x12}, 0},
        {"long across bytes",
         [](vxBitMsg& m) {
             // The single bit shifts the long by one place, so bit 31, the only one set in
             // INT_MIN, moves to bit 32 of the stream, which is bit 0 of the fifth byte.
             m.WriteBits(1, 1);
             m.WriteLong(INT_MIN);
         },
         {0x01, 0x00, 0x00, 0x00, 0x01},
         1},
        {"float as its bits", [](vxBitMsg& m) { m.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}, 0},
        {"negative float", [](vxBitMsg& m) { m.WriteFloat(-2.5f); }, {0x00, 0x00, 0x20, 0xC0}, 0},
        {"string after one bit starts at the next byte",
         [](vxBitMsg& m) {
             m.WriteBits(1, 1);
             m.WriteString("ab");
         },
         {0x01, 0x61, 0x62, 0x00},
         0},
        {"string cut to its maximum", [](vxBitMsg& m) { m.WriteString("abc", 2); }, {0x61, 0x00}, 0},
        {"string shorter than its maximum", [](vxBitMsg& m) { m.WriteString("abc", 4); }, {0x61, 0x62, 0x63, 0x00}, 0},
        {"string with maximum 0 stays terminated", [](vxBitMsg& m) { m.WriteString("abc", 0); }, {0x00}, 0},
        {"7-bit string", [](vxBitMsg& m) { m.WriteString("\xE9t\x80", -1, true); }, {0x2E, 0x74, 0x2E, 0x00}, 0},
        {"8-bit string", [](vxBitMsg& m) { m.WriteString("\xE9t", -1, false); }, {0xE9, 0x74, 0x00}, 0},
        {"no string", [](vxBitMsg& m) { m.WriteString(nullptr); }, {0x00}, 0},
        {"data after four bits",
         [](vxBitMsg& m) {
             // The upper half of the first byte stays zero, because data starts at the next whole
             // byte.
             m.WriteBits(15, 4);
             m.WriteData("\x01\x02", 2);
         },
         {0x0F, 0x01, 0x02},
         0},
        {"bits after data",
         [](vxBitMsg& m) {
             m.WriteData("\x07", 1);
             m.WriteBits(3, 2);
         },
         {0x07, 0x03},
         2},
        {"address: four bytes at a boundary, then the port",
         [&adr](vxBitMsg& m) {
             // The port 0x1234 is stored low byte first, as 0x34, 0x12. The address type is not
             // stored at all, so a reader cannot recover it.
             m.WriteBits(1, 4);
             m.WriteNetAddress(adr);
         },
         {0x01, 192, 168, 1, 5, 0x34, 0x12},
         0},
        {"delta, equal", [](vxBitMsg& m) { m.WriteDelta(5, 5, 8); }, {0x00}, 1},
        {"delta, changed", [](vxBitMsg& m) { m.WriteDelta(5, 7, 8); }, {0x0F, 0x00}, 1},
        {"long counter 96 to 104: length 4, then 4 bits of 8",
         [](vxBitMsg& m) { m.WriteDeltaLongCounter(96, 104); },
         {0x04, 0x01},
         1},
        {"long counter 6 to 7: length 1 and one bit 1", [](vxBitMsg& m) { m.WriteDeltaLongCounter(6, 7); }, {0x21}, 6},
        {"long counter unchanged", [](vxBitMsg& m) { m.WriteDeltaLongCounter(77, 77); }, {0x00}, 5},
        {"byte counter looks only at 8 bits", [](vxBitMsg& m) { m.WriteDeltaByteCounter(0x100, 0x201); }, {0x09}, 4},
        {"short counter", [](vxBitMsg& m) { m.WriteDeltaShortCounter(0x1000, 0x1003); }, {0x32}, 6},
        {"byte counter top-bit change: escape, old low 7 bits, whole value",
         [](vxBitMsg& m) { m.WriteDeltaByteCounter(0x05, 0x85); },
         {0x2F, 0x14, 0x02},
         2},
        {"direction (0, 0, 1) in 24 bits", [](vxBitMsg& m) { m.WriteDir(vxVec3(0, 0, 1), 24); }, {0x7F, 0x00, 0x00}, 0},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer goes back to 0xCC before each case, so a writer that fails to clear the
        // unused bits of a new byte shows up in the comparison.
        SetUp();
        c.write(msg);
        EXPECT_EQ(Written(), c.bytes);
        EXPECT_EQ(msg.GetWriteBit(), c.writeBit);
        EXPECT_TRUE(testCommon.warnings.empty());
    }
}

TEST_F(BitMsg, SignedAndUnsignedReadsOfTheSameBits) {
    // A negative count means a signed field. The stored pattern, sixteen ones, is the same either
    // way; only the count given to the read decides between -1 and 65535.
    msg.WriteBits(-1, -16);
    EXPECT_EQ(msg.ReadBits(-16), -1);
    msg.BeginReading();
    EXPECT_EQ(msg.ReadBits(16), 65535);
    msg.BeginReading();
    // Widths 3, 5 and 8 use up the same sixteen bits, so reads need not follow the boundaries the
    // writer used.
    EXPECT_EQ(msg.ReadBits(-3), -1);
    EXPECT_EQ(msg.ReadBits(5), 31);
    EXPECT_EQ(msg.ReadBits(-8), -1);
    EXPECT_EQ(msg.ReadBits(1), -1);  // nothing left
}

// Writes and reads bit by bit, the plainest form of the layout.
struct ReferenceBits {
    // One entry per started byte, so the size is bitCount divided by 8 and rounded up, the same
    // rule GetSize is held to.
    std::vector<int> bytes;
    int64_t bitCount = 0;
    // Takes the low width bits of value, lowest first, and ignores the rest. Put(5, 3) with 6 bits
    // already stored sets bit 6, leaves bit 7 clear and sets bit 0 of a new byte.
    void Put(uint32_t value, int width) {
        for (int i = 0; i < width; i++, bitCount++) {
            // The zero byte must be added before back() is used: with bitCount 0 the vector is
            // still empty, and at 8 the last byte is already full.
            if (bitCount % 8 == 0) {
                bytes.push_back(0);
            }
            bytes.back() |= static_cast<int>((value >> i) & 1u) << (bitCount % 8);
        }
    }
};

TEST(BitMsgProperty, RandomFieldsMatchABitByBitReferenceAndReadBack) {
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; round++) {
        // 512 bytes hold 4096 bits. The loop below stops once 3000 are reached and adds at most 32
        // at a time, so it ends at 3031 or fewer and the message never overflows.
        std::vector<byte> storage(512);
        vxBitMsg msg;
        msg.Init(storage.data(), static_cast<int>(storage.size()));
        msg.BeginWriting();
        ReferenceBits reference;
        std::vector<std::pair<int, int>> fields;  // width, value as written
        while (reference.bitCount < 3000) {
            const int magnitude = 1 + static_cast<int>(random() % 32);
            // Signed fields stop at 31 bits, because WriteBits rejects a count of -32; a full
            // 32-bit field is written with the positive count.
            const bool isSigned = magnitude < 32 && random() % 2 == 0;
            const int width = isSigned ? -magnitude : magnitude;
            uint32_t raw = static_cast<uint32_t>(random());
            // Shifting a 32-bit one by 32 is undefined, so the full width skips the mask. The
            // value must be cut to its field here, or WriteBits would warn about its range.
            if (magnitude < 32) {
                raw &= (1u << magnitude) - 1;
            }
            int value = static_cast<int>(raw);
            // Extends the sign, so that value is what a signed read must return. For width -3 and
            // raw 5 (101) the top field bit is set, and filling the bits above it with ones gives
            // -3.
            if (isSigned && magnitude < 32 && (raw >> (magnitude - 1)) & 1u) {
                value = static_cast<int>(raw | (~0u << magnitude));
            }
            msg.WriteBits(value, width);
            // The reference takes the unextended pattern, as the sign lies only in how the field
            // is read.
            reference.Put(raw, magnitude);
            fields.emplace_back(width, value);
        }
        ASSERT_TRUE(testCommon.warnings.empty());
        ASSERT_EQ(msg.GetSize(), static_cast<int>(reference.bytes.size()));
        ASSERT_EQ(msg.GetNumBitsWritten(), reference.bitCount);
        ASSERT_EQ(std::vector<int>(storage.begin(), storage.begin() + msg.GetSize()), reference.bytes);
        for (const auto& field : fields) {
            // The fields are read in the order and with the signed widths they were written with,
            // since the stream carries no marks between them.
            ASSERT_EQ(msg.ReadBits(field.first), field.second) << "width " << field.first;
        }
        EXPECT_EQ(msg.GetNumBitsRead(), msg.GetNumBitsWritten());
        // At most seven padding bits follow the last field, so eight more can never be read and
        // the result is -1.
        EXPECT_EQ(msg.ReadBits(8), -1);
    }
}

// Fields that end in the buffer's last bytes, where no whole word fits, store and read the same
// bits as those in the middle; a buffer of exactly the written size is filled to its end.
TEST(BitMsgProperty, FieldsUpToTheBuffersLastByteMatchTheReference) {
    std::mt19937 random(777);
    for (int round = 0; round < 100; round++) {
        std::vector<std::pair<int, uint32_t>> fields;  // width, value
        ReferenceBits reference;
        // Between 1 and 200 bits are asked for, and the last field may run past that by up to 31,
        // so the messages end at many different bit offsets.
        const int wanted = 1 + static_cast<int>(random() % 200);
        while (reference.bitCount < wanted) {
            const int width = 1 + static_cast<int>(random() % 32);
            uint32_t value = static_cast<uint32_t>(random());
            if (width < 32) {
                value &= (1u << width) - 1;
            }
            reference.Put(value, width);
            fields.emplace_back(width, value);
        }
        // Filled with a pattern first: a byte the writer did not fully store shows.
        std::vector<byte> storage(reference.bytes.size(), 0xA5);
        vxBitMsg msg;
        // The buffer has exactly as many bytes as the reference produced, so a store or load of a
        // whole word near the end would reach outside the vector.
        msg.Init(storage.data(), static_cast<int>(storage.size()));
        msg.BeginWriting();
        for (const auto& field : fields) {
            msg.WriteBits(static_cast<int>(field.second), field.first);
        }
        // Filling the buffer to its last byte is not an overflow; only a write that needs more
        // than is left counts as one.
        ASSERT_FALSE(msg.IsOverflowed());
        // Compares the whole buffer, not just GetSize bytes, so the 0xA5 pattern must be gone from
        // the final, perhaps partly used, byte as well.
        ASSERT_EQ(std::vector<int>(storage.begin(), storage.end()), reference.bytes) << "round " << round;
        for (const auto& field : fields) {
            ASSERT_EQ(static_cast<uint32_t>(msg.ReadBits(field.first)), field.second) << "width " << field.first;
        }
        EXPECT_EQ(msg.GetNumBitsRead(), reference.bitCount);
        EXPECT_EQ(msg.ReadBits(8), -1);
    }
}

TEST_F(BitMsg, ShortReadReturnsMinusOneAndKeepsThePosition) {
    // 0x55 is 1010101 in seven bits, and the padding adds a zero on top, so eight bits can be
    // read. After reads of one and two bits, the last five, bits 3 to 7, are 01010, which is 0xA.
    msg.WriteBits(0x55, 7);  // the written size counts the whole last byte
    EXPECT_EQ(msg.ReadBits(1), 1);
    EXPECT_EQ(msg.GetRemainingReadBits(), 7);
    EXPECT_EQ(msg.ReadBits(8), -1);
    // The read count includes the byte being read, so it is 1 as soon as the first bit is taken,
    // and the failed 8-bit read must leave it there.
    EXPECT_EQ(msg.GetReadCount(), 1);
    EXPECT_EQ(msg.GetReadBit(), 1);
    EXPECT_EQ(msg.ReadBits(-2), -2);  // bits 1 and 2: 0, 1
    EXPECT_EQ(msg.ReadBits(6), -1);
    EXPECT_EQ(msg.GetReadCount(), 1);
    EXPECT_EQ(msg.GetReadBit(), 3);
    EXPECT_EQ(msg.ReadBits(5), 0xA);
}

TEST_F(BitMsg, RangeChecksWarnAndKeepTheLowBits) {
    struct Case {
        int value;
        int numBits;
        bool warns;
    };
    // A positive count of n takes 0 to 2^n - 1, a negative one takes -2^(n-1) to 2^(n-1) - 1:
    // seven signed bits hold -64 to 63. With 32 bits there is no range to break, so -1 and INT_MIN
    // pass without a warning.
    const Case cases[] = {
        {255, 8, false},      {256, 8, true},  {-1, 8, true},        {63, -7, false},      {64, -7, true},
        {-64, -7, false},     {-65, -7, true}, {INT_MAX, 31, false}, {-1, 31, true},       {-1, 32, false},
        {INT_MIN, 32, false}, {1, 1, false},   {2, 1, true},         {INT_MIN, -31, true}, {-(1 << 30), -31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.numBits);
        SetUp();
        msg.WriteBits(c.value, c.numBits);
        if (c.warns) {
            ASSERT_EQ(testCommon.warnings.size(), 1u);
            EXPECT_EQ(testCommon.warnings[0], "vxBitMsg::WriteBits: value overflow " + std::to_string(c.value) + " " +
                                                  std::to_string(c.numBits));
        } else {
            EXPECT_TRUE(testCommon.warnings.empty());
        }
        const int magnitude = c.numBits < 0 ? -c.numBits : c.numBits;
        const uint32_t mask = magnitude == 32 ? ~0u : (1u << magnitude) - 1;
        // A value out of range is still written, cut to its low bits: -65 in 7 signed bits ends in
        // 0111111 and reads back unsigned as 63. Both sides are masked because a 32-bit read may
        // return a negative int.
        EXPECT_EQ(static_cast<uint32_t>(msg.ReadBits(magnitude)) & mask, static_cast<uint32_t>(c.value) & mask);
    }
}

TEST_F(BitMsg, StringsReadBackWithTheirRules) {
    // The percent sign is stored unchanged and becomes a dot when read, so the text comes back as
    // "50.".
    msg.WriteString("50%");
    msg.WriteString("0123456789");
    msg.WriteByte(0x42);
    // These five bytes have no terminator. The literal is split after \xFF because c and d are hex
    // digits and would otherwise become part of the escape.
    msg.WriteData(
        "ab\xFF"
        "cd",
        5);
    char text[64];
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "50.");
    char small[4];
    // The result is the number of characters kept, here 3 plus the terminator in 4 bytes, yet the
    // whole ten-character string is consumed. Stopping at the full destination would leave the
    // next read in the middle of the text.
    EXPECT_EQ(msg.ReadString(small, sizeof(small)), 3);
    EXPECT_STREQ(small, "012");
    EXPECT_EQ(msg.ReadByte(), 0x42);                   // the position is after the terminator
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 2);  // 255 ends a string too
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 2);  // the end of the data ends it
    EXPECT_STREQ(text, "cd");
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(BitMsg, StringReadSkipsThePartlyReadByte) {
    msg.WriteBits(3, 2);
    msg.WriteString("hi");
    msg.WriteString("yo");
    // Leaves one written bit unread. The string begins at the next byte, so the read must step
    // over that bit and the padding as the writer did.
    EXPECT_EQ(msg.ReadBits(1), 1);
    char text[8];
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 2);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(msg.ReadString(text, 0), 0);  // no room at all: read and dropped, nothing stored
    // The earlier text is still there, which shows that a size of 0 stores not even a terminator.
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(msg.GetRemainingData(), 0);
}

TEST_F(BitMsg, DataReadsCopySkipAndStopAtTheEnd) {
    msg.WriteData("\x10\x20\x30\x40\x50", 5);
    byte out[8] = {};
    // The low three bits of 0x10 are zero, and the read position is now inside the first byte.
    EXPECT_EQ(msg.ReadBits(3), 0);
    EXPECT_EQ(msg.ReadData(out, 2), 2);  // realigned: the rest of the first byte is skipped
    EXPECT_EQ(out[0], 0x20);
    EXPECT_EQ(out[1], 0x30);
    // With no destination the byte is skipped but still counted in the result; it is the 0x40 that
    // never reaches out.
    EXPECT_EQ(msg.ReadData(nullptr, 1), 1);
    EXPECT_EQ(msg.GetRemainingData(), 1);
    // A request for more than is left returns the number of bytes actually copied, not an error.
    EXPECT_EQ(msg.ReadData(out, 8), 1);
    EXPECT_EQ(out[0], 0x50);
    EXPECT_EQ(msg.GetReadCount(), 5);
    EXPECT_EQ(msg.ReadData(out, 8), 0);
}

TEST_F(BitMsg, NetAddressRoundTripGetsTypeIp) {
    const vxNetAdr adr = {NA_LOOPBACK, {127, 0, 0, 1}, 27666};
    msg.WriteLong(7);
    msg.WriteNetAddress(adr);
    EXPECT_EQ(msg.ReadLong(), 7);
    // Every field starts out different from what is expected, so one that ReadNetAddress does not
    // set would be noticed.
    vxNetAdr back = {NA_BAD, {0, 0, 0, 0}, 0};
    msg.ReadNetAddress(back);
    EXPECT_EQ(back.type, NA_IP);
    EXPECT_EQ(Bytes(back.ip, back.ip + 4), Bytes({127, 0, 0, 1}));
    EXPECT_EQ(back.port, 27666);
}

TEST_F(BitMsg, FloatsTravelAsBitsOrPacked) {
    msg.WriteFloat(-0.0f);
    msg.WriteFloat(3.25f, 5, 10);
    EXPECT_EQ(msg.GetNumBitsWritten(), 32 + 16);
    // The expected bytes come from FloatToBits itself, so this checks how the packed value is
    // placed in the stream, not the packing. One sign, five exponent and ten mantissa bits make
    // 16, and 3.25 (1.101 times 2) fits them exactly.
    const int packed = vxMath::FloatToBits(3.25f, 5, 10);
    EXPECT_EQ(Written(), Bytes({0x00, 0x00, 0x00, 0x80, packed & 0xFF, (packed >> 8) & 0xFF}));
    const float negativeZero = msg.ReadFloat();
    // -0.0f compares equal to 0.0f, so only the sign bit shows that the value survived.
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(msg.ReadFloat(5, 10), 3.25f);
}

TEST_F(BitMsg, RewindingTheWritePositionRemovesLaterBits) {
    msg.WriteBits(5, 3);
    // Size and write bit together are the write position, so both must be saved and restored. Here
    // they are 1 and 3.
    const int size = msg.GetSize();
    const int bit = msg.GetWriteBit();
    msg.WriteBits(0x1F, 5);
    msg.WriteLong(-1);
    msg.SetSize(size);
    msg.SetWriteBit(bit);
    // The five ones written earlier used these same bits. If they were left in place and the new
    // zeros only combined with them, the byte would read 0xFD instead of 0x05.
    msg.WriteBits(0, 5);
    EXPECT_EQ(Written(), Bytes({0x05}));
    // A size beyond the buffer is cut to the maximum, 64 bytes here.
    msg.SetSize(1000);
    EXPECT_EQ(msg.GetSize(), msg.GetMaxSize());
}

TEST_F(BitMsg, AllowedOverflowEmptiesTheMessageAndSaysSo) {
    vxBitMsg small;
    byte storage[8];
    small.Init(storage, sizeof(storage));
    small.BeginWriting();
    small.SetAllowOverflow(true);
    small.WriteBits(0x12345678, 32);
    small.WriteBits(0x0ABCDEF, 28);
    // 32 and 28 bits leave 4 of the 64 free, so this write does not fit. It is lost along with
    // everything before it: the message is empty afterwards and does not hold 0x99.
    small.WriteBits(0x99, 8);
    EXPECT_EQ(testCommon.printed, "vxBitMsg: overflow\n");
    EXPECT_TRUE(small.IsOverflowed());
    EXPECT_EQ(small.GetSize(), 0);
    EXPECT_EQ(small.GetWriteBit(), 0);
    small.WriteBits(3, 2);  // what follows begins the emptied message
    EXPECT_EQ(small.GetSize(), 1);
    EXPECT_EQ(storage[0], 0x03);
    // The flag outlives later writes that fit, so a sender can check once at the end; only
    // BeginWriting clears it here.
    EXPECT_TRUE(small.IsOverflowed());
    small.BeginWriting();
    EXPECT_FALSE(small.IsOverflowed());
}

TEST_F(BitMsg, AllowedOverflowOfByteSpaceStartsTheMessageWithIt) {
    vxBitMsg small;
    byte storage[8];
    small.Init(storage, sizeof(storage));
    small.BeginWriting();
    small.SetAllowOverflow(true);
    small.WriteData("abcdef", 6);
    // Six bytes are used and the string needs four, its terminator included. Unlike a bit field
    // that overflows, the string itself is kept and becomes the start of the emptied message.
    small.WriteString("xyz");
    EXPECT_TRUE(small.IsOverflowed());
    EXPECT_EQ(small.GetSize(), 4);
    EXPECT_EQ(Bytes(storage, storage + 4), Bytes({'x', 'y', 'z', 0}));
}

TEST_F(BitMsg, OverflowFailuresAndTheirMessages) {
    struct Case {
        const char* name;
        bool allowOverflow;
        std::function<void(vxBitMsg&)> write;
        const char* failure;
    };
    // Permission is checked before size: nine bytes can never fit in eight, yet without
    // allowOverflow the message is the one about permission. Lengths must be turned into bits in
    // 64-bit arithmetic, since 0x20000001 times 8 is 4294967304, which wraps to 8 in 32 bits and
    // would seem to fit.
    const std::vector<Case> cases = {
        {"bits without permission", false,
         [](vxBitMsg& m) {
             // Two longs fill the eight bytes exactly and succeed; the single bit after them is
             // what fails.
             m.WriteLong(1);
             m.WriteLong(1);
             m.WriteBits(1, 1);
         },
         "fatal: vxBitMsg: overflow without allowOverflow set"},
        {"data without permission", false, [](vxBitMsg& m) { m.WriteData("123456789", 9); },
         "fatal: vxBitMsg: overflow without allowOverflow set"},
        {"more than the whole message", true, [](vxBitMsg& m) { m.WriteData("123456789", 9); },
         "fatal: vxBitMsg: 72 bits is > full message size"},
        {"a length whose bit count wraps 32 bits", true, [](vxBitMsg& m) { m.GetByteSpace(0x20000001); },
         "fatal: vxBitMsg: 4294967304 bits is > full message size"},
        {"the largest length", true,
         [](vxBitMsg& m) {
             // Two bytes are in use before the huge request, so adding position and length in a
             // 32-bit int would pass INT_MAX.
             m.WriteString("a");
             m.GetByteSpace(INT_MAX);
         },
         "fatal: vxBitMsg: 17179869176 bits is > full message size"},
        {"a wrapping length without permission", false, [](vxBitMsg& m) { m.GetByteSpace(0x20000001); },
         "fatal: vxBitMsg: overflow without allowOverflow set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testCommon.Reset();
        byte storage[8] = {};
        vxBitMsg small;
        small.Init(storage, sizeof(storage));
        small.BeginWriting();
        small.SetAllowOverflow(c.allowOverflow);
        EXPECT_EQ(Failure([&] { c.write(small); }), c.failure);
        // Whether or not the call threw, the size must stay within the buffer.
        EXPECT_LE(small.GetSize(), small.GetMaxSize());
    }
}

TEST_F(BitMsg, BadCountsLengthsAndBuffersAreRejected) {
    vxBitMsg readOnly;
    const byte data[4] = {1, 2, 3, 4};
    // Init with a pointer to const data makes a message that can be read but not written.
    readOnly.Init(data, 4);
    readOnly.SetSize(4);
    vxBitMsg empty;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* failure;
    };
    // Write counts may be 1 to 32 or -1 to -31. A bad count is an error when writing but fatal
    // when reading, and the prefix in each expected text pins that difference. ReadString reports
    // a missing buffer in the name of ReadBits, so that name is expected there as well.
    const std::vector<Case> cases = {
        {"write count 0", [&] { msg.WriteBits(1, 0); }, "error: vxBitMsg::WriteBits: bad numBits 0"},
        {"write count 33", [&] { msg.WriteBits(1, 33); }, "error: vxBitMsg::WriteBits: bad numBits 33"},
        {"write count -32", [&] { msg.WriteBits(1, -32); }, "error: vxBitMsg::WriteBits: bad numBits -32"},
        {"read count 0", [&] { msg.ReadBits(0); }, "fatal: vxBitMsg::ReadBits: bad numBits 0"},
        {"read count -32", [&] { msg.ReadBits(-32); }, "fatal: vxBitMsg::ReadBits: bad numBits -32"},
        {"bits into a read-only message", [&] { readOnly.WriteBits(1, 1); },
         "error: vxBitMsg::WriteBits: cannot write to message"},
        {"string into a read-only message", [&] { readOnly.WriteString("a"); },
         "fatal: vxBitMsg::GetByteSpace: cannot write to message"},
        {"address into a read-only message", [&] { readOnly.WriteNetAddress(vxNetAdr()); },
         "fatal: vxBitMsg::GetByteSpace: cannot write to message"},
        {"reading without a buffer", [&] { empty.ReadBits(1); }, "fatal: vxBitMsg::ReadBits: cannot read from message"},
        {"string without a buffer",
         [&] {
             char s[4];
             empty.ReadString(s, 4);
         },
         "fatal: vxBitMsg::ReadBits: cannot read from message"},
        {"negative data length", [&] { msg.WriteData("x", -1); }, "error: vxBitMsg::GetByteSpace: bad length -1"},
        {"negative byte space", [&] { msg.GetByteSpace(INT_MIN); },
         "error: vxBitMsg::GetByteSpace: bad length -2147483648"},
        {"negative read length",
         [&] {
             byte b[4];
             msg.ReadData(b, -4);
         },
         "error: vxBitMsg::ReadData: bad length -4"},
        {"negative buffer size",
         [&] {
             // Uses a message of its own, so the failing Init cannot disturb the shared one that
             // is compared afterwards.
             vxBitMsg m;
             m.Init(buffer, -1);
         },
         "error: vxBitMsg::Init: bad length -1"},
    };
    // The lambdas hold msg by reference, so this byte is in place when they run and gives the
    // checks after the loop something to find unchanged.
    msg.WriteByte(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Failure(c.call), c.failure);
    }
    // Nothing was changed by the rejected calls.
    EXPECT_EQ(Written(), Bytes({9}));
    EXPECT_EQ(msg.GetReadCount(), 0);
    EXPECT_EQ(readOnly.ReadBits(32), 0x04030201);
}

// A delta is one flag bit, followed by the whole new value only when it differs from the old one.
// From 5 to 7 in 8 bits gives a 1 and then 7, nine bits stored as 0x0F, 0x00. The reader must pass
// the same old value and width, because an unchanged value is taken from there.
TEST_F(BitMsg, DeltaValuesReadBack) {
    msg.WriteDelta(5, 5, 8);
    msg.WriteDelta(5, -3, -8);
    EXPECT_EQ(msg.ReadDelta(5, 8), 5);
    EXPECT_EQ(msg.ReadDelta(5, -8), -3);

    SetUp();
    EXPECT_EQ(msg.ReadDelta(5, 8), -1);  // no flag at all
    msg.WriteBits(1, 1);
    EXPECT_EQ(msg.ReadDelta(5, 8), -1);  // a flag but only 7 bits behind it
}

// A counter stores how many low bits changed, then those bits of the new value: 96 to 104 differ
// up to bit 3, so length 4 and 8 follow. A byte counter has 3 bits for the length, too few for 8.
// A top-bit change is therefore sent as length 7 with the old low 7 bits, then the whole value. A
// real length 7 cannot look like that, since bit 6 would differ.
TEST_F(BitMsg, DeltaCountersReadBackIncludingTopBitChanges) {
    struct Case {
        int width;
        int oldValue;
        int newValue;
    };
    const Case cases[] = {
        {32, 96, 104},   {32, 6, 7},       {32, 0, INT_MAX},    {32, 0, INT_MIN},
        {32, -1, 0},     {32, INT_MIN, 0}, {32, 0x40000000, 0}, {16, 0x12345, 0x12346},
        {16, 0, 0x8000}, {16, 0xFFFF, 0},  {8, 0x1FF, 0x100},   {8, 0x05, 0x85},
        {8, 0x85, 0x05}, {8, 0, 0x7F},     {8, 0x40, 0},        {16, 0x4000, 0x3FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << ": " << c.oldValue << " to " << c.newValue);
        SetUp();
        // The full width is handled apart because a shift by 32 is undefined.
        const uint32_t mask = c.width == 32 ? ~0u : (1u << c.width) - 1;
        // Bits above the counter's width are not sent and come from the old value: 0x1FF to 0x100
        // as a byte counter keeps 0x100 from the old value and takes 00 from the new.
        const int expected =
            static_cast<int>((static_cast<uint32_t>(c.oldValue) & ~mask) | (static_cast<uint32_t>(c.newValue) & mask));
        if (c.width == 8) {
            msg.WriteDeltaByteCounter(c.oldValue, c.newValue);
            EXPECT_EQ(msg.ReadDeltaByteCounter(c.oldValue), expected);
        } else if (c.width == 16) {
            msg.WriteDeltaShortCounter(c.oldValue, c.newValue);
            EXPECT_EQ(msg.ReadDeltaShortCounter(c.oldValue), expected);
        } else {
            msg.WriteDeltaLongCounter(c.oldValue, c.newValue);
            EXPECT_EQ(msg.ReadDeltaLongCounter(c.oldValue), expected);
        }
        // The reader must use exactly the bits the writer produced, escape included, or a field
        // that followed would be read from the wrong place.
        EXPECT_EQ(msg.GetNumBitsRead(), msg.GetNumBitsWritten());
        EXPECT_TRUE(testCommon.warnings.empty());
    }
}

TEST(BitMsgProperty, RandomDeltaCountersReadBack) {
    std::mt19937 random(777);
    byte storage[16];
    vxBitMsg msg;
    msg.Init(storage, sizeof(storage));
    for (int i = 0; i < 20000; i++) {
        // Both positions return to the start in each round, so the 16 bytes need to hold only
        // three counters.
        msg.BeginWriting();
        msg.BeginReading();
        const int oldValue = static_cast<int>(random());
        // Mostly small changes, as game times make, and now and then anything at all.
        const int newValue = i % 4 == 0 ? static_cast<int>(random()) : oldValue + static_cast<int>(random() % 300);
        msg.WriteDeltaLongCounter(oldValue, newValue);
        msg.WriteDeltaShortCounter(oldValue, newValue);
        msg.WriteDeltaByteCounter(oldValue, newValue);
        ASSERT_EQ(msg.ReadDeltaLongCounter(oldValue), newValue);
        // Only the low 16 bits are compared, as the rest comes from the old value. From 0x1FFFF to
        // 0x20000 the short counter reads back as 0x10000, and the byte counter below differs in
        // the same way.
        ASSERT_EQ(msg.ReadDeltaShortCounter(oldValue) & 0xFFFF, newValue & 0xFFFF);
        ASSERT_EQ(msg.ReadDeltaByteCounter(oldValue) & 0xFF, newValue & 0xFF);
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Each component gets a third of the bits, x highest and z lowest, as a sign bit above a
// magnitude. With 24 bits, 1.0 is 127 and the sign is 128; with 9 bits they are 3 and 4, so -1 is
// 7.
TEST(BitMsgDir, PackingOfDirections) {
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(0, 0, 1), 24), 127);
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(0, 0, -1), 24), 255);
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(-0.0f, 0, 1), 24), (128 << 16) | 127);  // -0.0 keeps its sign
    // Magnitudes are rounded, not cut: 0.6 times 127 is 76.2 and becomes 76, while 0.8 times 127
    // is 101.6 and becomes 102.
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(0.6f, 0.8f, 0), 24), (76 << 16) | (102 << 8));
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(1, 0, 0), 9), 3 << 6);
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(0, -1, 0), 9), 7 << 3);
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(0, 0, 1), 25), 127);  // bits beyond 3n are unused
    // A component just above 1 saturates instead of spilling into the sign bit.
    EXPECT_EQ(vxBitMsg::DirToBits(vxVec3(0, 0, 1.02f), 24), 127);

    const vxVec3 down = vxBitMsg::BitsToDir(255, 24);
    EXPECT_NEAR(down.x, 0.0f, 1e-6f);
    EXPECT_NEAR(down.y, 0.0f, 1e-6f);
    EXPECT_NEAR(down.z, -1.0f, 2e-3f);
    const vxVec3 slanted = vxBitMsg::BitsToDir((76 << 16) | (102 << 8), 24);
    EXPECT_NEAR(slanted.x, 0.6f, 0.005f);
    EXPECT_NEAR(slanted.y, 0.8f, 0.005f);
    EXPECT_EQ(slanted.z, 0.0f);
    // Zero bits give the zero vector. The exact comparisons would also fail on NaN, which a
    // division by a zero length would produce.
    const vxVec3 zero = vxBitMsg::BitsToDir(0, 24);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    const vxVec3 coarse = vxBitMsg::BitsToDir(7 << 3, 9);
    EXPECT_NEAR(coarse.y, -1.0f, 2e-3f);
    // Three bits leave one per component, enough for a sign but not for any magnitude.
    EXPECT_EQ(Failure([] { vxBitMsg::DirToBits(vxVec3(0, 0, 1), 3); }), "error: vxBitMsg::DirToBits: bad numBits 3");
}

TEST(BitMsgDir, EveryPacked24BitDirectionRoundTripsWithinTheQuantum) {
    // A sweep of unit vectors: each comes back within about a step per component.
    for (int i = 0; i < 2000; i++) {
        // The first angle makes nearly one full turn over the 2000 steps and the second more than
        // five, so the vectors reach all sign combinations. The three products below have length 1
        // for any pair of angles.
        const float a = static_cast<float>(i) * 0.0031f;
        const float b = static_cast<float>(i) * 0.0177f;
        const vxVec3 dir(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b));
        const int bits = vxBitMsg::DirToBits(dir, 24);
        const vxVec3 back = vxBitMsg::BitsToDir(bits, 24);
        // One step is 1/127, about 0.0079, and rounding loses at most half of it, so 0.012 leaves
        // room for the conversion back.
        ASSERT_NEAR(back.x, dir.x, 0.012f) << i;
        ASSERT_NEAR(back.y, dir.y, 0.012f) << i;
        ASSERT_NEAR(back.z, dir.z, 0.012f) << i;
    }
}

class BitMsgDict : public BitMsg {
protected:
    // The dictionary system is started before the message is prepared. The base SetUp has to be
    // called by name, or msg would have no buffer.
    void SetUp() override {
        vxDict::Init();
        BitMsg::SetUp();
    }
};

// Meant for plain ASCII: where char is signed, a byte above 127 would turn negative here, while
// Written gives 128 to 255.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(BitMsgDict, ChangedPairsThenDeletedKeys) {
    vxDict dict;
    dict.Set("a", "1");
    dict.Set("b", "2");
    vxDict base;
    base.Set("a", "1");
    base.Set("c", "3");
    // Three things happen at once: a is equal in both and is not sent, b is new and goes out as
    // key and value, and c exists only in the base and goes out as a bare key in the second list.
    // An empty string ends each list.
    EXPECT_TRUE(msg.WriteDeltaDict(dict, &base));
    // The explicit length 8 keeps the inner zeros, at which a plain C string would stop. The
    // pieces are separate literals because \0 followed by the digit 2 would be read as one octal
    // escape.
    EXPECT_EQ(Written(), Text(std::string("b\0"
                                          "2\0"
                                          "\0"
                                          "c\0"
                                          "\0",
                                          8)));

    vxDict read;
    // Reading replaces the contents: this pair has to disappear, and a has to come from the base,
    // since it was not in the message.
    read.Set("stale", "x");
    EXPECT_TRUE(msg.ReadDeltaDict(read, &base));
    ASSERT_EQ(read.GetNumKeyVals(), 2);
    EXPECT_STREQ(read.GetString("a"), "1");
    EXPECT_STREQ(read.GetString("b"), "2");
    EXPECT_EQ(read.FindKey("c"), nullptr);
}

TEST_F(BitMsgDict, AChangeOfLetterCaseIsAChange) {
    vxDict dict;
    dict.Set("name", "Player");
    vxDict base;
    base.Set("NAME", "player");
    // Keys are matched without regard to case but values are compared with it, so only the value
    // makes this a change. No deletion follows, because NAME and name count as the same key.
    EXPECT_TRUE(msg.WriteDeltaDict(dict, &base));
    EXPECT_EQ(Written(), Text(std::string("name\0"
                                          "Player\0"
                                          "\0"
                                          "\0",
                                          14)));
    vxDict read;
    EXPECT_TRUE(msg.ReadDeltaDict(read, &base));
    EXPECT_STREQ(read.GetString("name"), "Player");
}

TEST_F(BitMsgDict, WithoutABaseEveryPairTravels) {
    vxDict dict;
    dict.Set("si_name", "50% off");
    // This byte is replaced by a dot already when written, while the percent sign above travels
    // unchanged and is replaced only on reading.
    dict.Set("k", "\xE9");
    EXPECT_TRUE(msg.WriteDeltaDict(dict, nullptr));
    EXPECT_EQ(Written(), Text(std::string("si_name\0"
                                          "50% off\0"
                                          "k\0"
                                          ".\0"
                                          "\0"
                                          "\0",
                                          22)));
    vxDict read;
    EXPECT_TRUE(msg.ReadDeltaDict(read, nullptr));
    EXPECT_STREQ(read.GetString("si_name"), "50. off");  // '%' arrives as '.'
    EXPECT_STREQ(read.GetString("k"), ".");

    SetUp();
    vxDict none;
    // The result tells whether anything changed, but both terminators are written even so, and a
    // reader can always expect two lists.
    EXPECT_FALSE(msg.WriteDeltaDict(none, nullptr));
    EXPECT_EQ(Written(), Bytes({0, 0}));
    // read still holds the two pairs from before and must come back empty, although the call
    // reports no change.
    EXPECT_FALSE(msg.ReadDeltaDict(read, nullptr));
    EXPECT_EQ(read.GetNumKeyVals(), 0);
}

TEST_F(BitMsgDict, EqualDictionariesWriteOnlyTheTerminators) {
    vxDict dict;
    dict.Set("a", "1");
    vxDict base;
    base.Set("A", "1");  // keys are found without case
    EXPECT_FALSE(msg.WriteDeltaDict(dict, &base));
    EXPECT_EQ(Written(), Bytes({0, 0}));
    vxDict read;
    // False means no difference from the base, not an empty result: the pair is still copied from
    // the base.
    EXPECT_FALSE(msg.ReadDeltaDict(read, &base));
    EXPECT_STREQ(read.GetString("a"), "1");
}

TEST_F(BitMsgDict, LongStringsAreCutTo1023Characters) {
    // The fixture's 64 bytes could not hold the long value, so this test uses a message of its
    // own.
    std::vector<byte> storage(4096);
    vxBitMsg big;
    big.Init(storage.data(), static_cast<int>(storage.size()));
    big.BeginWriting();
    const std::string longValue(1500, 'v');
    vxDict dict;
    dict.Set("key", longValue.c_str());
    dict.Set("next", "1");
    big.WriteDeltaDict(dict, nullptr);
    vxDict read;
    big.ReadDeltaDict(read, nullptr);
    EXPECT_EQ(std::string(read.GetString("key")), std::string(1023, 'v'));
    // The second pair shows that cutting the long value leaves the reader at the start of the next
    // key, not inside the rest of the text.
    EXPECT_STREQ(read.GetString("next"), "1");
}

}  // namespace
