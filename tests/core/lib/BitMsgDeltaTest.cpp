// Delta bit messages: the changed bits and values sent against a base, the full values kept in
// the new base, the changed flag, and reading the same sequence back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "core/lib/Dict.h"
#include "tests/support/TestCommon.h"

namespace {

typedef std::vector<int> Bytes;

// One message over its own buffer.
struct Msg {
    byte buffer[256];
    vxBitMsg msg;
    Msg() {
        memset(buffer, 0xCC, sizeof(buffer));
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
    Bytes Written() const { return Bytes(buffer, buffer + msg.GetSize()); }
};

class BitMsgDelta : public testing::Test {
protected:
    Msg base;
    Msg newBase;
    Msg delta;
    vxBitMsgDelta writer;

    void SetUp() override {
        vxDict::Init();
        testCommon.Reset();
    }
    void Base(std::initializer_list<int> values) {
        for (int v : values) {
            base.msg.WriteBits(v, 8);
        }
    }
};

TEST_F(BitMsgDelta, ChangedValuesCostABitAndTheValue) {
    Base({5, 9});
    writer.InitWriting(&base.msg, &newBase.msg, &delta.msg);
    writer.WriteBits(5, 8);
    writer.WriteBits(7, 8);
    EXPECT_TRUE(writer.HasChanged());
    // 0, then 1 and 7 in 8 bits.
    EXPECT_EQ(delta.Written(), Bytes({0x1E, 0x00}));
    EXPECT_EQ(delta.msg.GetWriteBit(), 2);
    EXPECT_EQ(newBase.Written(), Bytes({5, 7}));

    Msg readBase;
    vxBitMsgDelta reader;
    base.msg.BeginReading();
    reader.InitReading(&base.msg, &readBase.msg, &delta.msg);
    EXPECT_EQ(reader.ReadBits(8), 5);
    EXPECT_EQ(reader.ReadBits(8), 7);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(readBase.Written(), Bytes({5, 7}));
}

TEST_F(BitMsgDelta, EqualValuesCostOneBitAndChangeNothing) {
    Base({5, 7});
    writer.InitWriting(&base.msg, &newBase.msg, &delta.msg);
    writer.WriteBits(5, 8);
    writer.WriteBits(7, 8);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(delta.Written(), Bytes({0x00}));
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), 2);
    EXPECT_EQ(newBase.Written(), Bytes({5, 7}));

    vxBitMsgDelta reader;
    base.msg.BeginReading();
    reader.InitReading(&base.msg, nullptr, &delta.msg);
    EXPECT_EQ(reader.ReadBits(8), 5);
    EXPECT_EQ(reader.ReadBits(8), 7);
    EXPECT_FALSE(reader.HasChanged());
}

TEST_F(BitMsgDelta, WithoutABaseOnlyTheValueTravels) {
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    EXPECT_FALSE(writer.HasChanged());
    writer.WriteBits(0xAB, 8);
    EXPECT_TRUE(writer.HasChanged());
    EXPECT_EQ(delta.Written(), Bytes({0xAB}));

    vxBitMsgDelta reader;
    reader.InitReading(nullptr, &newBase.msg, &delta.msg);
    EXPECT_EQ(reader.ReadBits(8), 0xAB);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(newBase.Written(), Bytes({0xAB}));
}

TEST_F(BitMsgDelta, BaseValuesCompareAsReadBack) {
    base.msg.WriteBits(-1, -8);
    base.msg.WriteBits(255, 8);
    base.msg.WriteBits(255, 8);
    writer.InitWriting(&base.msg, nullptr, &delta.msg);
    writer.WriteBits(-1, -8);  // sign-extended base value: equal
    writer.WriteBits(255, 8);  // zero-extended: equal
    EXPECT_FALSE(writer.HasChanged());
    writer.WriteBits(-1, 8);  // bits outside the count: always a change
    EXPECT_TRUE(writer.HasChanged());
    writer.WriteBits(3, 8);  // the base has run out: -1 differs from anything but -1
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), 2 + 9 + 9);
}

TEST_F(BitMsgDelta, DeltaAgainstBaseAndOld) {
    Base({4, 4, 4});
    writer.InitWriting(&base.msg, &newBase.msg, &delta.msg);
    writer.WriteDelta(3, 3, 8);  // not the base, but old: 1, 0
    EXPECT_TRUE(writer.HasChanged());
    writer.WriteDelta(3, 4, 8);  // the base: 0
    writer.WriteDelta(3, 9, 8);  // neither: 1, 1, 9
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), 2 + 1 + 10);
    EXPECT_EQ(delta.Written(), Bytes({(0x01 | (0x3 << 3) | (9 << 5)) & 0xFF, 9 >> 3}));
    EXPECT_EQ(newBase.Written(), Bytes({3, 4, 9}));

    vxBitMsgDelta reader;
    Msg readBase;
    base.msg.BeginReading();
    reader.InitReading(&base.msg, &readBase.msg, &delta.msg);
    EXPECT_EQ(reader.ReadDelta(3, 8), 3);
    EXPECT_EQ(reader.ReadDelta(3, 8), 4);
    EXPECT_EQ(reader.ReadDelta(3, 8), 9);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(readBase.Written(), Bytes({3, 4, 9}));
}

TEST_F(BitMsgDelta, DeltaWithoutABaseIsThePlainDelta) {
    writer.InitWriting(nullptr, &newBase.msg, &delta.msg);
    writer.WriteDelta(3, 3, 8);
    writer.WriteDelta(3, 5, 8);
    EXPECT_TRUE(writer.HasChanged());
    EXPECT_EQ(delta.Written(), Bytes({0x16, 0x00}));
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &delta.msg);
    EXPECT_EQ(reader.ReadDelta(3, 8), 3);
    EXPECT_EQ(reader.ReadDelta(3, 8), 5);
}

TEST_F(BitMsgDelta, StringsDataCountersAndDictionaries) {
    vxDict dict;
    dict.Set("a", "1");
    dict.Set("b", "2");
    {
        // The base: everything in its plain form.
        vxBitMsgDelta first;
        first.InitWriting(nullptr, &base.msg, &delta.msg);
        first.WriteString("same");
        first.WriteString("old");
        first.WriteData("\x01\x02\x03", 3);
        first.WriteDeltaLongCounter(0, 1000);
        first.WriteDict(dict);
    }
    EXPECT_EQ(base.Written(), Bytes({'s',  'a', 'm', 'e', 0, 'o', 'l', 'd', 0, 1,   2, 3, 0xE8,
                                     0x03, 0,   0,   'a', 0, '1', 0,   'b', 0, '2', 0, 0, 0}));
    delta.msg.BeginWriting();

    vxDict changedDict;
    changedDict.Set("a", "1");
    changedDict.Set("b", "Two");
    writer.InitWriting(&base.msg, &newBase.msg, &delta.msg);
    writer.WriteString("same");
    EXPECT_FALSE(writer.HasChanged());
    writer.WriteString("OLD");  // case counts
    writer.WriteData("\x01\x02\x03", 3);
    writer.WriteDeltaLongCounter(1000, 1001);
    writer.WriteDict(changedDict);
    EXPECT_TRUE(writer.HasChanged());

    Msg readBase;
    vxBitMsgDelta reader;
    base.msg.BeginReading();
    reader.InitReading(&base.msg, &readBase.msg, &delta.msg);
    char text[16];
    EXPECT_EQ(reader.ReadString(text, sizeof(text)), 4);
    EXPECT_STREQ(text, "same");
    EXPECT_EQ(reader.ReadString(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "OLD");
    byte data[3];
    EXPECT_EQ(reader.ReadData(data, 3), 3);
    EXPECT_EQ(Bytes(data, data + 3), Bytes({1, 2, 3}));
    EXPECT_EQ(reader.ReadDeltaLongCounter(1000), 1001);
    vxDict readDict;
    reader.ReadDict(readDict);
    EXPECT_STREQ(readDict.GetString("b"), "Two");
    EXPECT_EQ(readDict.GetNumKeyVals(), 2);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(readBase.Written(), newBase.Written());
}

TEST_F(BitMsgDelta, AnEqualDictionaryKeepsAnEarlierChange) {
    vxDict dict;
    dict.Set("k", "v");
    base.msg.WriteBits(1, 8);
    base.msg.WriteDeltaDict(dict, nullptr);
    writer.InitWriting(&base.msg, nullptr, &delta.msg);
    writer.WriteBits(2, 8);
    writer.WriteDict(dict);
    EXPECT_TRUE(writer.HasChanged());
}

}  // namespace
