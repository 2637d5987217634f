// Delta bit messages: every value goes in full to the new base and, against the base, as a
// changed bit plus the value when it differs.
#include "core/lib/BitMsgDelta.h"

#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"

static const int DELTA_STRING_SIZE = 1024;

vxBitMsgDelta::vxBitMsgDelta()
    : base(nullptr), newBase(nullptr), writeDelta(nullptr), readDelta(nullptr), changed(false) {}

void vxBitMsgDelta::InitWriting(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, vxBitMsg* delta) {
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = delta;
    readDelta = delta;
    changed = false;
}

void vxBitMsgDelta::InitReading(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, const vxBitMsg* delta) {
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = nullptr;
    readDelta = delta;
    changed = false;
}

bool vxBitMsgDelta::WriteChangedBit(bool differs) {
    writeDelta->WriteBits(differs ? 1 : 0, 1);
    return differs;
}

// The changed bit and the value, as one field where the value fits its width: the bits are
// the same, flag first, in one write.
static void WriteFlaggedValue(vxBitMsg* msg, int value, int numBits) {
    if (numBits > 0 && numBits < 32 && (static_cast<uint32_t>(value) >> numBits) == 0) {
        msg->WriteBits(static_cast<int>((static_cast<uint32_t>(value) << 1) | 1u), numBits + 1);
        return;
    }
    msg->WriteBits(1, 1);
    msg->WriteBits(value, numBits);
}

void vxBitMsgDelta::WriteBits(int value, int numBits) {
    if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
    if (base == nullptr) {
        writeDelta->WriteBits(value, numBits);
    } else if (base->ReadBits(numBits) == value) {
        writeDelta->WriteBits(0, 1);
        return;
    } else {
        WriteFlaggedValue(writeDelta, value, numBits);
    }
    changed = true;
}

void vxBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
    if (newBase != nullptr) {
        newBase->WriteBits(newValue, numBits);
    }
    if (base != nullptr && !WriteChangedBit(base->ReadBits(numBits) != newValue)) {
        return;
    }
    writeDelta->WriteDelta(oldValue, newValue, numBits);
    changed = true;
}

void vxBitMsgDelta::WriteString(const char* s, int maxLength) {
    if (newBase != nullptr) {
        newBase->WriteString(s);
    }
    if (base != nullptr) {
        char baseString[DELTA_STRING_SIZE];
        base->ReadString(baseString, sizeof(baseString));
        if (!WriteChangedBit(vxStr::Compare(baseString, s != nullptr ? s : "") != 0)) {
            return;
        }
    }
    writeDelta->WriteString(s, maxLength);
    changed = true;
}

// Whether the base's next length bytes differ from data; compared in pieces, so any length
// needs no allocation.
static bool BaseDataDiffers(const vxBitMsg* base, const void* data, int length) {
    const byte* bytes = static_cast<const byte*>(data);
    bool differs = false;
    byte piece[256];
    while (length > 0) {
        const int want = length < static_cast<int>(sizeof(piece)) ? length : static_cast<int>(sizeof(piece));
        const int got = base->ReadData(piece, want);
        if (got != want || memcmp(piece, bytes, static_cast<size_t>(want)) != 0) {
            differs = true;
        }
        bytes += want;
        length -= want;
    }
    return differs;
}

void vxBitMsgDelta::WriteData(const void* data, int length) {
    if (newBase != nullptr) {
        newBase->WriteData(data, length);
    }
    if (base != nullptr && !WriteChangedBit(BaseDataDiffers(base, data, length))) {
        return;
    }
    writeDelta->WriteData(data, length);
    changed = true;
}

void vxBitMsgDelta::WriteDict(const vxDict& dict) {
    if (newBase != nullptr) {
        newBase->WriteDeltaDict(dict, nullptr);
    }
    if (base == nullptr) {
        writeDelta->WriteDeltaDict(dict, nullptr);
        changed = true;
        return;
    }
    vxDict baseDict;
    base->ReadDeltaDict(baseDict, nullptr);
    // Or-ed in, so a dictionary equal to the base does not hide earlier changes.
    if (writeDelta->WriteDeltaDict(dict, &baseDict)) {
        changed = true;
    }
}

void vxBitMsgDelta::WriteDeltaCounter(int oldValue, int newValue, int width) {
    if (newBase != nullptr) {
        newBase->WriteBits(newValue, width);
    }
    if (base != nullptr && !WriteChangedBit(base->ReadBits(width) != newValue)) {
        return;
    }
    if (width == 8) {
        writeDelta->WriteDeltaByteCounter(oldValue, newValue);
    } else if (width == 16) {
        writeDelta->WriteDeltaShortCounter(oldValue, newValue);
    } else {
        writeDelta->WriteDeltaLongCounter(oldValue, newValue);
    }
    changed = true;
}

void vxBitMsgDelta::WriteDeltaByteCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 8); }
void vxBitMsgDelta::WriteDeltaShortCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 16); }
void vxBitMsgDelta::WriteDeltaLongCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 32); }

int vxBitMsgDelta::ReadBits(int numBits) {
    int value;
    if (base != nullptr) {
        value = base->ReadBits(numBits);
        if (readDelta != nullptr && readDelta->ReadBits(1) == 1) {
            value = readDelta->ReadBits(numBits);
            changed = true;
        }
    } else {
        value = readDelta->ReadBits(numBits);
        changed = true;
    }
    if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
    return value;
}

int vxBitMsgDelta::ReadDelta(int oldValue, int numBits) {
    int value;
    if (base != nullptr) {
        value = base->ReadBits(numBits);
        if (readDelta != nullptr && readDelta->ReadBits(1) == 1) {
            value = readDelta->ReadBits(1) == 1 ? readDelta->ReadBits(numBits) : oldValue;
            changed = true;
        }
    } else {
        value = readDelta->ReadBits(1) == 1 ? readDelta->ReadBits(numBits) : oldValue;
        changed = true;
    }
    if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
    return value;
}

int vxBitMsgDelta::ReadString(char* buffer, int bufferSize) {
    int length;
    if (base != nullptr) {
        length = base->ReadString(buffer, bufferSize);
        if (readDelta != nullptr && readDelta->ReadBits(1) == 1) {
            length = readDelta->ReadString(buffer, bufferSize);
            changed = true;
        }
    } else {
        length = readDelta->ReadString(buffer, bufferSize);
        changed = true;
    }
    if (newBase != nullptr) {
        newBase->WriteString(bufferSize > 0 ? buffer : "");
    }
    return length;
}

int vxBitMsgDelta::ReadData(void* data, int length) {
    int count;
    if (base != nullptr) {
        count = base->ReadData(data, length);
        if (readDelta != nullptr && readDelta->ReadBits(1) == 1) {
            count = readDelta->ReadData(data, length);
            changed = true;
        }
    } else {
        count = readDelta->ReadData(data, length);
        changed = true;
    }
    if (newBase != nullptr) {
        // A skipping read has no bytes to keep; the new base keeps its layout with zeros.
        byte* dest = newBase->GetByteSpace(length);
        if (data != nullptr) {
            memcpy(dest, data, static_cast<size_t>(length));
        } else {
            memset(dest, 0, static_cast<size_t>(length));
        }
    }
    return count;
}

void vxBitMsgDelta::ReadDict(vxDict& dict) {
    if (base != nullptr) {
        vxDict baseDict;
        base->ReadDeltaDict(baseDict, nullptr);
        if (readDelta->ReadDeltaDict(dict, &baseDict)) {
            changed = true;
        }
    } else {
        readDelta->ReadDeltaDict(dict, nullptr);
        changed = true;
    }
    if (newBase != nullptr) {
        newBase->WriteDeltaDict(dict, nullptr);
    }
}

int vxBitMsgDelta::ReadDeltaCounter(int oldValue, int width) {
    int value = -1;
    bool fromDelta = true;
    if (base != nullptr) {
        value = base->ReadBits(width);
        fromDelta = readDelta != nullptr && readDelta->ReadBits(1) == 1;
    }
    if (fromDelta) {
        if (width == 8) {
            value = readDelta->ReadDeltaByteCounter(oldValue);
        } else if (width == 16) {
            value = readDelta->ReadDeltaShortCounter(oldValue);
        } else {
            value = readDelta->ReadDeltaLongCounter(oldValue);
        }
        changed = true;
    }
    if (newBase != nullptr) {
        newBase->WriteBits(value, width);
    }
    return value;
}

int vxBitMsgDelta::ReadDeltaByteCounter(int oldValue) { return ReadDeltaCounter(oldValue, 8); }
int vxBitMsgDelta::ReadDeltaShortCounter(int oldValue) { return ReadDeltaCounter(oldValue, 16); }
int vxBitMsgDelta::ReadDeltaLongCounter(int oldValue) { return ReadDeltaCounter(oldValue, 32); }
