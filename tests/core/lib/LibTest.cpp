// Error relays, the assertion macro, byte order on stored bytes, six-bit groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "tests/support/TestCommon.h"

// Checks basic library services from the caller's side: message relays, assertions, byte order
// conversions, six-bit packing, and starting and stopping the library. Relay tests read what
// testCommon recorded and catch errors as vxTestError. Byte order tests begin with bytes in
// memory, so the same expectations hold on hosts of either order. The last tests rely on a running
// library, and the one that stops it starts it again before it ends.
TEST(LibRelay, ErrorIsCutTo1023CharactersAndNotReformatted) {
    testCommon.Reset();
    std::string longText(2000, 'x');
    EXPECT_THROW(vxLib::Error("%s", longText.c_str()), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(testCommon.errors[0], std::string(1023, 'x'));

    // The finished text contains %d. If it were used as a format a second time, the relay would
    // look for an argument that does not exist.
    EXPECT_THROW(vxLib::Error("%s", "100%d done"), vxTestError);
    EXPECT_EQ(testCommon.errors[1], "100%d done");
}

TEST(LibRelay, WarningReachesTheCommonObject) {
    testCommon.Reset();
    vxLib::Warning("%s: %d", "vxStr::Append", 7);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxStr::Append: 7");
}

// Every relay keeps percent signs of the finished text and reaches its own operation; all
// but Printf cut at 1023 characters.
TEST(LibRelay, EachRelayReachesItsOperation) {
    testCommon.Reset();
    vxLib::Printf("%s %d%%\n", "printed", 5);
    vxLib::DeveloperPrintf("%s", "dev 100%d\n");
    // Both print relays add to the same text, in call order. The doubled percent sign of the first
    // format becomes one, while the %d that came in as an argument stays as it is.
    EXPECT_EQ(testCommon.printed, "printed 5%\ndev 100%d\n");
    vxLib::DeveloperWarning("%s", std::string(2000, 'w').c_str());
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], std::string(1023, 'w'));
    try {
        vxLib::FatalError("%s", "fatal 50%s");
        // Reached only if the call returns; without this line such a return would pass unnoticed.
        ADD_FAILURE() << "FatalError returned";
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "fatal 50%s");
    }
}

// Checked in the debug tree, where a broken invariant ends the program; compiled out of
// release, where the condition is not even evaluated.
TEST(Assert, ChecksInvariantsInTheDebugBuildOnly) {
    int evaluated = 0;
    // The side effect inside the condition shows whether it was evaluated: the counter ends at 1
    // with assertions and at 0 without them.
    VX_ASSERT(++evaluated == 1);
    vxList<int> list;
    list.Append(1);
    vxStr text("ab");
#if defined(VX_ASSERTS) && VX_ASSERTS
    EXPECT_EQ(evaluated, 1);
    // A death test runs its statement in a child process, so neither the abort nor the writes
    // below touch the objects of this process.
    EXPECT_DEATH(VX_ASSERT(evaluated == 0), "ASSERTION FAILED");
    // With one element the only valid index is 0; index 1 equals num and already fails.
    EXPECT_DEATH(list[1] = 2, "index < num");
    // A string of length 2 may be indexed up to 2, the terminating zero, which the last check
    // reads in both builds. Index 3 is the first to fail.
    EXPECT_DEATH(text[3] = 'c', "index <= length");
#else
    EXPECT_EQ(evaluated, 0);
#endif
    EXPECT_EQ(text[2], '\0');
}

// Copies the bytes instead of casting the pointer, since a byte array need not be aligned for T. T
// must be trivially copyable.
template <typename T>
static T FromBytes(const unsigned char* bytes) {
    T value;
    memcpy(&value, bytes, sizeof(T));
    return value;
}

TEST(ByteOrder, LittleConversionsReadStoredBytes) {
    // The low byte comes first: 00 80 is 0x8000, which as a signed value is -32768, and 00 FF is
    // 0xFF00, or -256.
    const unsigned char int16Bytes[][2] = {{0x80, 0x00}, {0x00, 0x80}, {0x00, 0xFF}, {0xFF, 0x7F}};
    const short int16Expected[] = {128, -32768, -256, 32767};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(LittleInt16(FromBytes<unsigned short>(int16Bytes[i])), int16Expected[i]) << i;
    }

    const unsigned char int32Bytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(LittleInt32(FromBytes<int>(int32Bytes)), 0x12345678);
    EXPECT_EQ(LittleUInt32(FromBytes<unsigned>(int32Bytes)), 0x12345678u);

    const unsigned char floatBytes[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
    EXPECT_EQ(LittleFloat32(FromBytes<float>(floatBytes)), 1.0f);

    // The high byte comes first. A little-endian host loads these bytes as 0x78563412, and the
    // conversion has to swap them.
    const unsigned char bigBytes[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(BigInt32(FromBytes<int>(bigBytes)), 0x12345678);
    EXPECT_EQ(BigToHost(FromBytes<int>(bigBytes)), 0x12345678);
    EXPECT_EQ(BigInt32Indirect(FromBytes<int>(bigBytes)), 0x12345678);
    const unsigned char bigFloat[4] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(BigFloat32(FromBytes<float>(bigFloat)), 1.0f);
}

TEST(ByteOrder, RevBytesTurnsStoredLittleEndianIntoHostValues) {
    unsigned char bytes[8] = {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05};
    // The arguments are element size, then element count: two values of four bytes, converted in
    // place. On a little-endian host the bytes must stay as they are.
    LittleRevBytes(bytes, 4, 2);
    int values[2];
    memcpy(values, bytes, 8);
    EXPECT_EQ(values[0], 0x01020304);
    EXPECT_EQ(values[1], 0x05060708);

    unsigned char pairs[4] = {0x02, 0x01, 0x04, 0x03};
    LittleRevBytes(pairs, 2, 2);
    unsigned short shorts[2];
    memcpy(shorts, pairs, 4);
    EXPECT_EQ(shorts[0], 0x0102);
    EXPECT_EQ(shorts[1], 0x0304);
}

TEST(ByteOrder, BitFieldReversesWholeFieldOnBigEndianOnly) {
    unsigned char field[2] = {0x01, 0x00};
    LittleBitField(field, 2);
    if (IsBigEndian()) {
        // The reversal covers the bits of the whole field, not just its bytes: the lowest bit of
        // the first byte ends up as the highest bit of the last.
        EXPECT_EQ(field[0], 0x00);
        EXPECT_EQ(field[1], 0x80);
    } else {
        EXPECT_EQ(field[0], 0x01);
        EXPECT_EQ(field[1], 0x00);
    }
}

TEST(ByteOrder, ReportsTheHostOrder) {
    const unsigned int one = 1;
    unsigned char first;
    // The byte at the lowest address is 1 on a little-endian host and 0 on a big-endian one.
    memcpy(&first, &one, 1);
    EXPECT_EQ(IsBigEndian(), first == 0);
}

TEST(SixBitGroups, SplitAndJoinRoundTrip) {
    // The step is 4096 + 3, so the low and high groups both change from one value to the next. The
    // loop covers the 24-bit range with 4094 values, from 0 to 16777207.
    for (int v = 0; v < (1 << 24); v += 4099) {
        byte groups[4];
        SplitSixBitGroups(groups, v);
        for (byte g : groups)
            ASSERT_LT(g, 64);
        ASSERT_EQ(JoinSixBitGroups(groups), v);
    }
    byte groups[4];
    // Four groups hold 24 bits, so the top byte 0x7F is lost.
    SplitSixBitGroups(groups, 0x7FABCDEF);
    EXPECT_EQ(JoinSixBitGroups(groups), 0x00ABCDEF);

    // The High pair works on the upper 24 bits instead. The lowest byte is dropped and comes back
    // as zero, as 0x123456FF shows below.
    SplitSixBitGroupsHigh(groups, 0xFFFFFF00u);
    EXPECT_EQ(groups[0], 63);
    EXPECT_EQ(JoinSixBitGroupsHigh(groups), static_cast<int>(0xFFFFFF00u));
    SplitSixBitGroupsHigh(groups, 0x123456FF);
    EXPECT_EQ(JoinSixBitGroupsHigh(groups), 0x12345600);
}

#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "core/simd/Simd.h"

// The test main has run vxLib::Init: every service is up.
TEST(LibStartStop, ServicesAreUpWhileTheLibraryRuns) {
    ASSERT_NE(mem_heapObject, nullptr);
    ASSERT_NE(simdProcessor, nullptr);

    // Starts the counts afresh. The aligned block is not counted, so the one Mem_Alloc and its
    // free give exactly 1 and 1.
    Mem_ClearFrameStats();
    void* block = Mem_Alloc16(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    Mem_Free16(block);
    void* counted = Mem_Alloc(8);
    Mem_Free(counted);
    allocStats_t allocs, frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_EQ(allocs.count, 1);
    EXPECT_EQ(frees.count, 1);

    const vxPoolStr* lower = vxDict::keyPool.AllocString("LibStartStopKey");
    const vxPoolStr* upper = vxDict::keyPool.AllocString("LIBSTARTSTOPKEY");
    EXPECT_EQ(lower, upper);  // keys pool without regard to case
    // Both allocations returned the same pooled string, yet each needs its own free.
    vxDict::keyPool.FreeString(upper);
    vxDict::keyPool.FreeString(lower);
    const vxPoolStr* valueLower = vxDict::valuePool.AllocString("LibStartStopValue");
    const vxPoolStr* valueUpper = vxDict::valuePool.AllocString("LIBSTARTSTOPVALUE");
    EXPECT_NE(valueLower, valueUpper);  // values keep their case
    vxDict::valuePool.FreeString(valueUpper);
    vxDict::valuePool.FreeString(valueLower);
}

TEST(LibStartStop, StopEmptiesThePoolsAndStopsCountingUntilTheNextStart) {
    // Declared before the stop and destroyed after the restart, so the dictionary lives through
    // both.
    vxDict dict;
    dict.Set("name", "held across the stop");

    vxLib::ShutDown();
    EXPECT_EQ(mem_heapObject, nullptr);
    EXPECT_EQ(simdProcessor, nullptr);
    // The pools are empty although the dictionary still refers to its key and value.
    EXPECT_EQ(vxDict::keyPool.Num(), 0);
    EXPECT_EQ(vxDict::valuePool.Num(), 0);
    const int liveBefore = mem_allocTotals.count;
    void* block = Mem_Alloc(8);
    Mem_Free(block);
    EXPECT_EQ(mem_allocTotals.count, liveBefore);

    // Later tests in this process expect running services, so the library has to be up again
    // before this test ends.
    vxLib::Init();
    ASSERT_NE(simdProcessor, nullptr);
    // Emptying the pools must not release strings still in use: the value is readable after the
    // restart.
    EXPECT_STREQ(dict.GetString("name"), "held across the stop");
}
