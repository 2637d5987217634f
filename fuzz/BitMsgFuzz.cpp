// libFuzzer target for the bit-message readers: the input is split into a base message and a
// message; the message chooses its own reads (bits of every width, deltas, counters, floats,
// directions, strings, data, dictionaries with and without a base) and is also read as a delta
// against the base. A read past the end or with a bad width is the engine's error path and is
// caught; anything else is a finding.
#include <cstddef>
#include <cstdint>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/Dict.h"
#include "core/lib/Lib.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;

namespace {

void ReadMessage(const vxBitMsg& msg, const vxDict& baseDict) {
    char text[256];
    byte data[64];
    vxNetAdr adr;
    vxDict dict;
    for (int step = 0; step < 512 && msg.GetRemainingReadBits() > 4; step++) {
        switch (msg.ReadBits(4)) {
            case 0: msg.ReadBits(1 + msg.ReadBits(5)); break;
            case 1: msg.ReadBits(-(1 + msg.ReadBits(5))); break;
            case 2: msg.ReadDelta(msg.ReadLong(), 1 + msg.ReadBits(5)); break;
            case 3: msg.ReadDeltaByteCounter(msg.ReadByte()); break;
            case 4: msg.ReadDeltaShortCounter(msg.ReadShort()); break;
            case 5: msg.ReadDeltaLongCounter(msg.ReadLong()); break;
            case 6: msg.ReadFloat(); break;
            case 7: msg.ReadFloat(1 + msg.ReadBits(3), 1 + msg.ReadBits(4)); break;
            case 8: msg.ReadString(text, 1 + msg.ReadByte()); break;
            case 9: msg.ReadData(data, msg.ReadBits(6)); break;
            case 10: msg.ReadNetAddress(adr); break;
            case 11: msg.ReadDeltaDict(dict, nullptr); break;
            case 12: msg.ReadDeltaDict(dict, &baseDict); break;
            case 13: vxBitMsg::BitsToDir(msg.ReadLong(), 6 + msg.ReadBits(5) % 27); break;
            case 14: msg.SetReadBit(msg.ReadBits(3)); break;
            default: msg.ReadData(nullptr, msg.ReadBits(4)); break;
        }
    }
}

void ReadAsDelta(const vxBitMsg& base, const vxBitMsg& delta) {
    byte newBaseData[1024];
    vxBitMsg newBase;
    newBase.Init(newBaseData, sizeof(newBaseData));
    vxBitMsgDelta reader;
    reader.InitReading(&base, &newBase, &delta);
    char text[128];
    byte data[32];
    vxDict dict;
    for (int step = 0; step < 64 && delta.GetRemainingReadBits() > 3; step++) {
        switch (delta.ReadBits(3)) {
            case 0: reader.ReadBits(1 + step % 32); break;
            case 1: reader.ReadDelta(step, 1 + step % 32); break;
            case 2: reader.ReadString(text, sizeof(text)); break;
            case 3: reader.ReadData(data, step % 32); break;
            case 4: reader.ReadDict(dict); break;
            case 5: reader.ReadDeltaByteCounter(step); break;
            case 6: reader.ReadDeltaShortCounter(step); break;
            default: reader.ReadDeltaLongCounter(step); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxLib::common = &testCommon;
    vxLib::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t baseSize = (data[0] * (size - 1)) / 255;
    vxBitMsg base;
    base.Init(data + 1, static_cast<int>(baseSize));
    base.SetSize(static_cast<int>(baseSize));
    vxBitMsg msg;
    msg.Init(data + 1 + baseSize, static_cast<int>(size - 1 - baseSize));
    msg.SetSize(static_cast<int>(size - 1 - baseSize));
    vxDict baseDict;
    baseDict.Set("name", "player");
    baseDict.Set("model", "marine");
    try {
        msg.BeginReading();
        ReadMessage(msg, baseDict);
    } catch (const vxTestError&) {
    }
    try {
        base.BeginReading();
        msg.BeginReading();
        ReadAsDelta(base, msg);
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    return 0;
}
