// Delta bit messages: the changed bits and values sent against a base, the full values kept in
// the new base, the changed flag, and reading the same sequence back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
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

// Read alone (no delta, no new base), a base gives its own fields, and -1 past its end.
TEST_F(BitMsgDelta, ABaseReadAloneGivesItsFields) {
    const int values[] = {5, -3, 0x12345678, 1, 77};
    const int bits[] = {8, -5, 32, 1, 7};
    for (int i = 0; i < 5; i++) {
        base.msg.WriteBits(values[i], bits[i]);
    }
    for (const bool callsFinish : {false, true}) {
        for (const bool cursor : {false, true}) {
            SCOPED_TRACE(std::string(callsFinish ? "finished" : "not finished") + (cursor ? ", by a cursor" : ""));
            base.msg.BeginReading();
            vxBitMsgDelta reader(callsFinish);
            reader.InitReading(&base.msg, nullptr, nullptr);
            if (cursor) {
                vxBitMsgDelta::Cursor fields(reader);
                for (int i = 0; i < 5; i++) {
                    EXPECT_EQ(fields.ReadBits(bits[i]), values[i]);
                }
            } else {
                for (int i = 0; i < 5; i++) {
                    EXPECT_EQ(reader.ReadBits(bits[i]), values[i]);
                }
            }
            EXPECT_EQ(reader.ReadDelta(9, 8), -1);
            if (callsFinish) {
                reader.Finish();
            }
            EXPECT_FALSE(reader.HasChanged());
            EXPECT_EQ(base.msg.GetNumBitsRead(), 8 + 5 + 32 + 1 + 7);
        }
    }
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

// A state written against a base, field by field, beside the same bits put by plain messages:
// the new base holds every value, the delta a clear bit for a value the base reads back equal
// and otherwise a set bit and the value. Reading the delta back gives the values and the same
// new base.
struct DeltaField {
    int base;
    int value;
    int bits;
};

struct DeltaCase {
    const char* name;
    int baseFields;     // how many fields the base holds
    int extraBaseBits;  // set bits the base holds after them
    int room;           // bytes of each state's buffer
    std::vector<DeltaField> fields;
};

struct Expected {
    Bytes newBase;
    int newBaseBits;
    Bytes delta;
    int deltaBits;
};

Expected PlainDelta(const DeltaCase& c, const vxBitMsg& base) {
    byte newBytes[256] = {};
    byte deltaBytes[256] = {};
    vxBitMsg newBase;
    vxBitMsg delta;
    newBase.Init(newBytes, c.room);
    delta.Init(deltaBytes, sizeof(deltaBytes));
    base.BeginReading();
    for (const DeltaField& f : c.fields) {
        newBase.WriteBits(f.value, f.bits);
        const bool same = base.ReadBits(f.bits) == f.value;
        delta.WriteBits(same ? 0 : 1, 1);
        if (!same) {
            delta.WriteBits(f.value, f.bits);
        }
    }
    base.BeginReading();
    return {Bytes(newBytes, newBytes + newBase.GetSize()), newBase.GetNumBitsWritten(),
            Bytes(deltaBytes, deltaBytes + delta.GetSize()), delta.GetNumBitsWritten()};
}

// More equal fields than the delta clears ahead at a time, then one that differs.
std::vector<DeltaField> ManyEqualThenOneDiffers() {
    std::vector<DeltaField> fields;
    for (int i = 0; i < 300; i++) {
        fields.push_back({1, 1, 1});
    }
    fields.push_back({5, 9, 8});
    return fields;
}

// Word fields, changed where every is: the delta passes its cleared bytes, or with every field
// changed also the end of its buffer before the states' end.
std::vector<DeltaField> WordFields(int count, int every) {
    std::vector<DeltaField> fields;
    for (int i = 0; i < count; i++) {
        const int base = 0x01010101 * (i + 1);
        fields.push_back({base, i % every == 0 ? ~base : base, 32});
    }
    return fields;
}

TEST_F(BitMsgDelta, FieldsMatchThePlainMessagesBitForBit) {
    const DeltaCase cases[] = {
        {"all equal",
         6,
         0,
         64,
         {{5, 5, 8}, {-3, -3, -5}, {0x12345678, 0x12345678, 32}, {1, 1, 1}, {-1, -1, 32}, {77, 77, 7}}},
        {"the first differs", 4, 0, 64, {{5, 6, 8}, {9, 9, 4}, {-1, -1, -16}, {3, 3, 32}}},
        {"equal, then one differs, then equal", 5, 0, 64, {{1, 1, 3}, {2, 2, 30}, {-7, 7, -6}, {4, 4, 32}, {9, 9, 9}}},
        {"a signed and a 32-bit change", 3, 0, 64, {{-1, 1, -31}, {0, -1, 32}, {2, 2, 2}}},
        {"the base runs out", 2, 0, 64, {{8, 8, 8}, {31, 31, 5}, {-1, -1, 32}, {4, 4, 8}}},
        {"the new state ends inside the base", 2, 11, 64, {{3, 3, 5}, {6, 6, 5}}},
        {"near the end of a small buffer", 4, 0, 14, {{1, 1, 32}, {2, 2, 32}, {3, 3, 32}, {4, 4, 8}}},
        {"out of range", 3, 0, 64, {{1, 1, 4}, {15, 300, 8}, {2, 2, 4}}},
        {"many equal, then one differs", 301, 0, 64, ManyEqualThenOneDiffers()},
        {"every field differs", 5, 0, 64, {{1, 2, 8}, {3, -4, 32}, {-5, 6, -7}, {0, 1, 1}, {9, 0, 4}}},
        {"changes past the cleared delta bytes", 12, 0, 64, WordFields(12, 2)},
        {"changes to the end of the delta's buffer", 15, 0, 64, WordFields(15, 1)},
        {"changes past several cleared pieces of the delta", 50, 0, 256, WordFields(50, 1)},
    };
    // A delta whose caller finishes each state may leave the new base incomplete until then; a
    // cursor holds the positions itself until it ends.
    for (const bool callsFinish : {false, true}) {
        for (const bool cursor : {false, true}) {
            for (const DeltaCase& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (callsFinish ? ", finished" : "") + (cursor ? ", by a cursor" : ""));
                byte baseBytes[256] = {};
                vxBitMsg base;
                base.Init(baseBytes, c.room);
                for (int i = 0; i < c.baseFields; i++) {
                    base.WriteBits(c.fields[i].base, c.fields[i].bits);
                }
                if (c.extraBaseBits > 0) {
                    base.WriteBits((1 << c.extraBaseBits) - 1, c.extraBaseBits);
                }
                const Expected expected = PlainDelta(c, base);

                byte newBytes[256];
                byte deltaBytes[256];
                memset(newBytes, 0xCC, sizeof(newBytes));
                memset(deltaBytes, 0xCC, sizeof(deltaBytes));
                vxBitMsg newBase;
                vxBitMsg delta;
                newBase.Init(newBytes, c.room);
                // 64 bytes unless the states need more.
                delta.Init(deltaBytes, c.room > 64 ? c.room : 64);
                vxBitMsgDelta out(callsFinish);
                out.InitWriting(&base, &newBase, &delta);
                if (cursor) {
                    vxBitMsgDelta::Cursor fields(out);
                    for (const DeltaField& f : c.fields) {
                        fields.WriteBits(f.value, f.bits);
                    }
                } else {
                    for (const DeltaField& f : c.fields) {
                        out.WriteBits(f.value, f.bits);
                    }
                }
                if (callsFinish) {
                    out.Finish();
                }
                EXPECT_EQ(Bytes(newBytes, newBytes + newBase.GetSize()), expected.newBase);
                EXPECT_EQ(newBase.GetNumBitsWritten(), expected.newBaseBits);
                EXPECT_EQ(Bytes(deltaBytes, deltaBytes + delta.GetSize()), expected.delta);
                EXPECT_EQ(delta.GetNumBitsWritten(), expected.deltaBits);

                byte readBytes[256];
                memset(readBytes, 0xCC, sizeof(readBytes));
                vxBitMsg readBase;
                readBase.Init(readBytes, c.room);
                base.BeginReading();
                vxBitMsgDelta in(callsFinish);
                in.InitReading(&base, &readBase, &delta);
                std::vector<int> values;
                if (cursor) {
                    vxBitMsgDelta::Cursor fields(in);
                    for (const DeltaField& f : c.fields) {
                        values.push_back(fields.ReadBits(f.bits));
                    }
                } else {
                    for (const DeltaField& f : c.fields) {
                        values.push_back(in.ReadBits(f.bits));
                    }
                }
                for (size_t i = 0; i < c.fields.size(); i++) {
                    const int count = c.fields[i].bits < 0 ? -c.fields[i].bits : c.fields[i].bits;
                    const uint32_t fieldMask = count == 32 ? ~0u : (1u << count) - 1;
                    EXPECT_EQ(static_cast<uint32_t>(values[i]) & fieldMask,
                              static_cast<uint32_t>(c.fields[i].value) & fieldMask);
                }
                if (callsFinish) {
                    in.Finish();
                }
                EXPECT_EQ(Bytes(readBytes, readBytes + readBase.GetSize()), expected.newBase);
                EXPECT_EQ(readBase.GetNumBitsWritten(), expected.newBaseBits);
                EXPECT_EQ(delta.GetNumBitsRead(), expected.deltaBits);
            }
        }
    }
}

// WriteDelta and ReadDelta against a base, beside the same bits put by plain messages.
void ExpectDeltaFieldsMatchThePlainMessages(bool callsFinish) {
    Msg base;
    Msg newBase;
    Msg delta;
    for (int v : {4, 4, 4, 4}) {
        base.msg.WriteBits(v, 8);
    }
    const int olds[] = {3, 4, 3, 3, 8};
    const int values[] = {4, 4, 3, 9, 8};  // base, base, old, neither, past the base
    vxBitMsgDelta writer(callsFinish);
    writer.InitWriting(&base.msg, &newBase.msg, &delta.msg);
    for (int i = 0; i < 5; i++) {
        writer.WriteDelta(olds[i], values[i], 8);
    }
    if (callsFinish) {
        writer.Finish();
    }
    Msg plainBase;
    Msg plainDelta;
    base.msg.BeginReading();
    for (int i = 0; i < 5; i++) {
        plainBase.msg.WriteBits(values[i], 8);
        const bool same = base.msg.ReadBits(8) == values[i];
        plainDelta.msg.WriteBits(same ? 0 : 1, 1);
        if (!same) {
            plainDelta.msg.WriteDelta(olds[i], values[i], 8);
        }
    }
    EXPECT_EQ(newBase.Written(), plainBase.Written());
    EXPECT_EQ(delta.Written(), plainDelta.Written());
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), plainDelta.msg.GetNumBitsWritten());

    Msg readBase;
    vxBitMsgDelta reader(callsFinish);
    base.msg.BeginReading();
    reader.InitReading(&base.msg, &readBase.msg, &delta.msg);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(reader.ReadDelta(olds[i], 8), values[i]);
    }
    if (callsFinish) {
        reader.Finish();
    }
    EXPECT_EQ(readBase.Written(), plainBase.Written());
    EXPECT_EQ(delta.msg.GetNumBitsRead(), plainDelta.msg.GetNumBitsWritten());
}

TEST_F(BitMsgDelta, DeltaFieldsMatchThePlainMessages) {
    for (const bool callsFinish : {false, true}) {
        SCOPED_TRACE(callsFinish ? "finished" : "not finished");
        ExpectDeltaFieldsMatchThePlainMessages(callsFinish);
    }
}

// One field of a random state: its kind, width, the base's value and the new one (and the old
// one a delta field sends against).
enum FieldKind { FIELD_BITS, FIELD_FLOAT, FIELD_DELTA, FIELD_BYTE_COUNTER, FIELD_SHORT_COUNTER, FIELD_STRING };

struct RandomField {
    FieldKind kind;
    int bits;
    int base;
    int value;
    int old;
};

struct RandomState {
    std::vector<RandomField> fields;
    int baseFields;     // the base holds the first ones, then its extra bits
    int extraBaseBits;  // set bits after them
    int deltaLead;      // bits the delta holds before the state
    int deltaRoom;      // bytes
    int stateRoom;      // bytes of the base's and the new base's buffers
};

int RandomInWidth(std::mt19937& rng, int bits) {
    const int count = bits < 0 ? -bits : bits;
    const uint32_t raw =
        count == 32 ? static_cast<uint32_t>(rng()) : static_cast<uint32_t>(rng()) & ((1u << count) - 1);
    if (bits > 0 || count == 32) {
        return static_cast<int>(raw);
    }
    // Sign-extended into the signed field's range.
    const uint32_t top = 1u << (count - 1);
    return static_cast<int>((raw ^ top) - top);
}

// Another value in the field's range.
int OtherInWidth(int v, int bits) {
    const int count = bits < 0 ? -bits : bits;
    const uint32_t mask = count == 32 ? ~0u : (1u << count) - 1;
    const uint32_t flipped = (static_cast<uint32_t>(v) ^ 1u) & mask;
    if (bits > 0 || count == 32) {
        return static_cast<int>(flipped);
    }
    const uint32_t top = 1u << (count - 1);
    return static_cast<int>((flipped ^ top) - top);
}

RandomState MakeRandomState(std::mt19937& rng) {
    RandomState st;
    // Sometimes many narrow fields, whose delta bits outnumber the base's most.
    const bool narrow = rng() % 4 == 0;
    const int numFields = 1 + static_cast<int>(rng() % (narrow ? 150 : 30));
    // And sometimes every field of the first half changed, every later one equal: the delta's
    // bits run past the base's, then pass unchanged.
    const bool frontLoaded = narrow && rng() % 2 == 0;
    for (int i = 0; i < numFields; i++) {
        RandomField f = {};
        const uint32_t pick = rng() % 20;
        f.kind = pick < 12   ? FIELD_BITS
                 : pick < 14 ? FIELD_FLOAT
                 : pick < 17 ? FIELD_DELTA
                 : pick < 18 ? FIELD_BYTE_COUNTER
                 : pick < 19 ? FIELD_SHORT_COUNTER
                             : FIELD_STRING;
        if (frontLoaded) {
            // One-bit deltas: three delta bits for each changed base bit.
            f.kind = FIELD_DELTA;
            f.bits = rng() % 2 == 0 ? 1 : -1;
        } else if (f.kind == FIELD_BITS || f.kind == FIELD_DELTA) {
            // Odd widths, whole words, and signed fields down to one bit.
            const int count = 1 + static_cast<int>(rng() % (narrow ? 3 : 32));
            f.bits = (rng() % 3 == 0 && count < 32) ? -count : count;
        } else if (f.kind == FIELD_FLOAT) {
            f.bits = 32;
        } else if (f.kind == FIELD_BYTE_COUNTER) {
            f.bits = 8;
        } else if (f.kind == FIELD_SHORT_COUNTER) {
            f.bits = 16;
        }
        if (f.kind == FIELD_FLOAT) {
            const float base = static_cast<float>(rng() % 1000) * 0.25f - 100.0f;
            const float value = rng() % 2 == 0 ? base : base + 0.5f;
            memcpy(&f.base, &base, sizeof(f.base));
            memcpy(&f.value, &value, sizeof(f.value));
        } else if (f.kind == FIELD_STRING) {
            f.base = static_cast<int>(rng() % 3);
            f.value = rng() % 2 == 0 ? f.base : static_cast<int>(rng() % 3);
        } else {
            f.base = RandomInWidth(rng, f.bits);
            f.value = rng() % 2 == 0 ? f.base : RandomInWidth(rng, f.bits);
            f.old = rng() % 2 == 0 ? f.value : RandomInWidth(rng, f.bits);
            if (frontLoaded) {
                f.value = i < numFields / 2 ? OtherInWidth(f.base, f.bits) : f.base;
                f.old = OtherInWidth(f.value, f.bits);
            }
        }
        st.fields.push_back(f);
    }
    // Mostly a base of the same layout; sometimes one that ends early or holds more.
    const uint32_t shape = rng() % 8;
    st.baseFields = shape == 0 ? static_cast<int>(rng() % (numFields + 1)) : numFields;
    st.extraBaseBits = shape == 1 ? 1 + static_cast<int>(rng() % 20) : 0;
    st.deltaLead = static_cast<int>(rng() % 64);
    // A roomy delta, or one whose room ends inside the state, where it overflows.
    st.deltaRoom = rng() % 4 == 0 ? 16 + static_cast<int>(rng() % 60) : 512;
    st.stateRoom = rng() % 6 == 0 ? 16 + static_cast<int>(rng() % 40) : 256;
    return st;
}

const char* const RANDOM_STRINGS[] = {"", "a", "longer one"};

void WriteRandomField(vxBitMsg& msg, const RandomField& f, bool asBase) {
    const int v = asBase ? f.base : f.value;
    switch (f.kind) {
        case FIELD_STRING: msg.WriteString(RANDOM_STRINGS[v]); break;
        default: msg.WriteBits(v, f.bits); break;
    }
}

void WriteRandomField(vxBitMsgDelta& msg, const RandomField& f) {
    switch (f.kind) {
        case FIELD_DELTA: msg.WriteDelta(f.old, f.value, f.bits); break;
        case FIELD_BYTE_COUNTER: msg.WriteDeltaByteCounter(f.base, f.value); break;
        case FIELD_SHORT_COUNTER: msg.WriteDeltaShortCounter(f.base, f.value); break;
        case FIELD_STRING: msg.WriteString(RANDOM_STRINGS[f.value]); break;
        default: msg.WriteBits(f.value, f.bits); break;
    }
}

// What one writing of a random state leaves in its messages.
struct WrittenState {
    Bytes delta;
    int deltaBits;
    bool deltaOverflowed;
    Bytes newBase;
    int newBaseBits;
    bool changed;
};

// Each run of bit and float fields through a cursor of its own, the other fields through the delta.
void WriteRandomFieldsByCursors(vxBitMsgDelta& msg, const std::vector<RandomField>& fields) {
    size_t i = 0;
    while (i < fields.size()) {
        if (fields[i].kind != FIELD_BITS && fields[i].kind != FIELD_FLOAT) {
            WriteRandomField(msg, fields[i++]);
            continue;
        }
        vxBitMsgDelta::Cursor run(msg);
        for (; i < fields.size() && (fields[i].kind == FIELD_BITS || fields[i].kind == FIELD_FLOAT); i++) {
            run.WriteBits(fields[i].value, fields[i].bits);
        }
    }
}

WrittenState WriteRandomState(const RandomState& st, const vxBitMsg& base, bool callsFinish, bool byCursors = false) {
    byte deltaBytes[512];
    byte newBytes[256];
    memset(deltaBytes, 0xCC, sizeof(deltaBytes));
    memset(newBytes, 0xCC, sizeof(newBytes));
    vxBitMsg delta;
    delta.Init(deltaBytes, st.deltaRoom);
    delta.SetAllowOverflow(true);
    delta.BeginWriting();
    for (int i = 0; i < st.deltaLead; i++) {
        delta.WriteBits(i & 1, 1);
    }
    vxBitMsg newBase;
    newBase.Init(newBytes, st.stateRoom);
    newBase.SetAllowOverflow(true);
    newBase.BeginWriting();
    base.BeginReading();
    vxBitMsgDelta out(callsFinish);
    out.InitWriting(&base, &newBase, &delta);
    if (byCursors) {
        WriteRandomFieldsByCursors(out, st.fields);
    } else {
        for (const RandomField& f : st.fields) {
            WriteRandomField(out, f);
        }
    }
    const bool changed = out.HasChanged();
    if (callsFinish) {
        out.Finish();
    }
    return {Bytes(deltaBytes, deltaBytes + delta.GetSize()), delta.GetNumBitsWritten(),   delta.IsOverflowed(),
            Bytes(newBytes, newBytes + newBase.GetSize()),   newBase.GetNumBitsWritten(), changed};
}

// Writing through the mirror (a caller that finishes each state) puts exactly the bits of the
// plain paths (one that does not) and keeps the same new base, for states of random fields
// against bases equal in places, from any bit of the delta, with the delta's or the states'
// room ending inside the state, with the bit fields through the delta or through cursors; and the
// delta reads back to the same values either way.
TEST_F(BitMsgDelta, MirroredWritingMatchesThePlainPathsOnRandomStates) {
    std::mt19937 rng(157);
    for (int round = 0; round < 3000; round++) {
        const RandomState st = MakeRandomState(rng);
        SCOPED_TRACE("round " + std::to_string(round));
        byte baseBytes[256];
        memset(baseBytes, 0xCC, sizeof(baseBytes));
        vxBitMsg base;
        base.Init(baseBytes, st.stateRoom);
        base.SetAllowOverflow(true);
        base.BeginWriting();
        for (int i = 0; i < st.baseFields; i++) {
            WriteRandomField(base, st.fields[i], true);
        }
        if (st.extraBaseBits > 0) {
            base.WriteBits((1 << st.extraBaseBits) - 1, st.extraBaseBits);
        }
        const WrittenState plain = WriteRandomState(st, base, false);
        for (const bool byCursors : {false, true}) {
            SCOPED_TRACE(byCursors ? "by cursors" : "through the delta");
            const WrittenState mirrored = WriteRandomState(st, base, true, byCursors);
            ASSERT_EQ(mirrored.delta, plain.delta);
            ASSERT_EQ(mirrored.deltaBits, plain.deltaBits);
            ASSERT_EQ(mirrored.deltaOverflowed, plain.deltaOverflowed);
            ASSERT_EQ(mirrored.newBase, plain.newBase);
            ASSERT_EQ(mirrored.newBaseBits, plain.newBaseBits);
            ASSERT_EQ(mirrored.changed, plain.changed);
        }
    }
}

// A comparison may call a state changed that writing finds unchanged (it looks at bit fields
// only), never the other way round: a state it calls unchanged is left out of a snapshot.
TEST_F(BitMsgDelta, ComparingFindsUnchangedOnlyWhatWritingFindsUnchanged) {
    typedef void (*write_t)(vxBitMsgDelta&, int round);
    const struct {
        const char* name;
        write_t write;
        bool compareUnchanged;
    } cases[] = {
        {"equal fields", [](vxBitMsgDelta& d, int) { d.WriteBits(5, 8), d.WriteBits(-3, -6), d.WriteBits(70000, 32); },
         true},
        {"the last field differs",
         [](vxBitMsgDelta& d, int round) { d.WriteBits(5, 8), d.WriteBits(9, 8), d.WriteBits(round, 8); }, false},
        {"a value too wide for its field", [](vxBitMsgDelta& d, int) { d.WriteBits(-1, 8); }, false},
        {"equal deltas and counters",
         [](vxBitMsgDelta& d, int round) { d.WriteDelta(round, 4, 8), d.WriteDeltaByteCounter(round, 3); }, true},
        {"a counter differs", [](vxBitMsgDelta& d, int round) { d.WriteDeltaShortCounter(0, 3 + round); }, false},
        {"a delta differs", [](vxBitMsgDelta& d, int round) { d.WriteDelta(4, 4 + round, 8); }, false},
        {"fewer fields than the base",
         [](vxBitMsgDelta& d, int round) { d.WriteBits(5, 8), round == 0 ? d.WriteBits(6, 8) : void(); }, true},
        {"more fields than the base",
         [](vxBitMsgDelta& d, int round) { d.WriteBits(5, 8), round == 1 ? d.WriteBits(0, 8) : void(); }, false},
        {"an equal string", [](vxBitMsgDelta& d, int) { d.WriteBits(1, 4), d.WriteString("same"), d.WriteBits(2, 4); },
         false},
        {"equal data", [](vxBitMsgDelta& d, int) { d.WriteData("abc", 3); }, false},
    };
    for (const auto& c : cases) {
        Msg first;
        Msg scratch;
        vxBitMsgDelta d(true);
        d.InitWriting(nullptr, &first.msg, &scratch.msg);
        c.write(d, 0);
        d.Finish();

        // A comparison, then writing with the same delta.
        first.msg.BeginReading();
        d.InitComparing(&first.msg);
        c.write(d, 1);
        const bool compareUnchanged = !d.HasChanged();
        EXPECT_EQ(compareUnchanged, c.compareUnchanged) << c.name;
        Msg second;
        Msg out;
        first.msg.BeginReading();
        d.InitWriting(&first.msg, &second.msg, &out.msg);
        c.write(d, 1);
        d.Finish();
        if (compareUnchanged) {
            EXPECT_FALSE(d.HasChanged()) << c.name;
        }

        // Without a base, or with an empty one, everything has changed.
        Msg empty;
        const vxBitMsg* none[] = {nullptr, &empty.msg};
        for (const vxBitMsg* missing : none) {
            d.InitComparing(missing);
            c.write(d, 1);
            EXPECT_TRUE(d.HasChanged()) << c.name;
        }
    }
}

// A run packed and compared in one load finds a state unchanged exactly where comparing its
// fields one by one does, from the base's start or after other fields, and declines to pack
// what its widths cannot hold.
TEST_F(BitMsgDelta, APackedRunComparesAsItsFieldsDo) {
    const struct {
        const char* name;
        int widths[3];
        int values[3];
        bool packs;
    } cases[] = {
        {"unsigned, signed and a whole word", {20, -5, 32}, {0xABCDE, -16, -1}, true},
        {"a signed field at its top", {8, -31, 1}, {255, (1 << 30) - 1, 1}, true},
        {"a value too wide", {8, 8, 8}, {1, 256, 3}, false},
        {"below a signed field's range", {8, -4, 8}, {1, -9, 3}, false},
        {"a one-bit signed field holding -1", {20, 11, -1}, {1, 7, -1}, true},
        {"a negative value in an unsigned field", {8, 8, 8}, {1, -1, 3}, false},
        {"past one word's reach", {32, 26, 1}, {1, 2, 1}, false},
        {"a bad width", {8, 0, 8}, {1, 0, 1}, false},
    };
    const int leads[] = {0, 3, 13};
    for (const auto& c : cases) {
        vxBitMsgDelta::FieldRun run;
        for (int w : c.widths) {
            run.AddField(w);
        }
        uint64_t fields = 0;
        const bool packs = run.Packs() && run.Pack(fields, 0, c.values[0]) && run.Pack(fields, 1, c.values[1]) &&
                           run.Pack(fields, 2, c.values[2]);
        EXPECT_EQ(packs, c.packs) << c.name;
        if (!packs) {
            continue;
        }
        for (const int lead : leads) {
            // Bases equal, differing in one field, or ending inside the run; a 2-bit field follows.
            for (int variant = 0; variant < 5; variant++) {
                SCOPED_TRACE(std::string(c.name) + " lead " + std::to_string(lead) + " variant " +
                             std::to_string(variant));
                Msg baseMsg;
                if (lead > 0) {
                    baseMsg.msg.WriteBits(5, lead);
                }
                const int fieldsInBase = variant == 4 ? 2 : 3;
                for (int i = 0; i < fieldsInBase; i++) {
                    baseMsg.msg.WriteBits(variant == i + 1 ? c.values[i] ^ 1 : c.values[i], c.widths[i]);
                }
                if (variant != 4) {
                    baseMsg.msg.WriteBits(2, 2);
                }
                vxBitMsgDelta one;
                vxBitMsgDelta packed;
                one.InitComparing(&baseMsg.msg);
                packed.InitComparing(&baseMsg.msg);
                if (lead > 0) {
                    one.WriteBits(5, lead);
                    packed.WriteBits(5, lead);
                }
                for (int i = 0; i < 3; i++) {
                    one.WriteBits(c.values[i], c.widths[i]);
                }
                packed.CompareFields(fields, run.Bits());
                EXPECT_EQ(packed.HasChanged(), variant != 0);
                one.WriteBits(2, 2);
                packed.WriteBits(2, 2);
                EXPECT_EQ(packed.HasChanged(), one.HasChanged());
                EXPECT_EQ(packed.HasChanged(), variant != 0);
            }
        }
    }
}

// Writing, a packed run passes only where the base holds its fields at the mirrored position, and
// leaves exactly the bits of writing them one by one; otherwise nothing is written and the fields
// go one by one.
TEST_F(BitMsgDelta, APackedRunPassedWhileWritingLeavesTheFieldsBits) {
    const int widths[3] = {20, -5, 9};
    const int values[3] = {0xABCDE, -16, 300};
    vxBitMsgDelta::FieldRun run;
    uint64_t fields = 0;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(run.AddField(widths[i]));
        ASSERT_TRUE(run.Pack(fields, i, values[i]));
    }
    for (const int lead : {0, 3, 13}) {
        // Equal, one field differing, or a base ending inside the run.
        for (int variant = 0; variant < 5; variant++) {
            SCOPED_TRACE("lead " + std::to_string(lead) + " variant " + std::to_string(variant));
            Msg baseMsg;
            if (lead > 0) {
                baseMsg.msg.WriteBits(5, lead);
            }
            const int fieldsInBase = variant == 4 ? 2 : 3;
            for (int i = 0; i < fieldsInBase; i++) {
                baseMsg.msg.WriteBits(variant == i + 1 ? values[i] ^ 1 : values[i], widths[i]);
            }
            if (variant != 4) {
                baseMsg.msg.WriteBits(2, 2);
            }
            Msg oneBase;
            Msg oneDelta;
            Msg packedBase;
            Msg packedDelta;
            oneDelta.msg.WriteBits(1, 3);
            packedDelta.msg.WriteBits(1, 3);
            vxBitMsgDelta one(true);
            vxBitMsgDelta packed(true);
            baseMsg.msg.BeginReading();
            one.InitWriting(&baseMsg.msg, &oneBase.msg, &oneDelta.msg);
            packed.InitWriting(&baseMsg.msg, &packedBase.msg, &packedDelta.msg);
            if (lead > 0) {
                one.WriteBits(5, lead);
                packed.WriteBits(5, lead);
            }
            for (int i = 0; i < 3; i++) {
                one.WriteBits(values[i], widths[i]);
            }
            const bool passed = packed.PassedFields(fields, run.Bits(), 3);
            EXPECT_EQ(passed, variant == 0);
            if (!passed) {
                for (int i = 0; i < 3; i++) {
                    packed.WriteBits(values[i], widths[i]);
                }
            }
            one.WriteBits(2, 2);
            packed.WriteBits(2, 2);
            EXPECT_EQ(packed.HasChanged(), one.HasChanged());
            one.Finish();
            packed.Finish();
            EXPECT_EQ(packedDelta.Written(), oneDelta.Written());
            EXPECT_EQ(packedDelta.msg.GetNumBitsWritten(), oneDelta.msg.GetNumBitsWritten());
            EXPECT_EQ(packedBase.Written(), oneBase.Written());
            EXPECT_EQ(packedBase.msg.GetNumBitsWritten(), oneBase.msg.GetNumBitsWritten());
        }
    }
}

}  // namespace
