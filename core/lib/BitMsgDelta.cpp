// Delta bit messages: every value goes in full to the new base and, against the base, as a
// changed bit plus the value when it differs.
#include "core/lib/BitMsgDelta.h"

#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"

static const int DELTA_STRING_SIZE = 1024;

vxBitMsgDelta::vxBitMsgDelta()
    : base(nullptr),
      newBase(nullptr),
      writeDelta(nullptr),
      readDelta(nullptr),
      changed(false),
      mirrorBit(0),
      mirrorEnd(0) {}

// Both untouched: the new base starts as an empty copy of the base. A mirrored field reads and
// writes a whole word, so it ends 8 bytes short of either buffer, and within what the base holds.
void vxBitMsgDelta::StartMirror() {
    mirrorBit = 0;
    mirrorEnd = 0;
    if (base == nullptr || newBase == nullptr || base->readData == nullptr || newBase->writeData == nullptr ||
        base->GetNumBitsRead() != 0 || newBase->GetNumBitsWritten() != 0) {
        return;
    }
    const int64_t held = static_cast<int64_t>(base->curSize) * 8;
    const int room = base->maxSize < newBase->maxSize ? base->maxSize : newBase->maxSize;
    // A field starting in byte room - 8 or before may end anywhere in its word.
    const int64_t wordEnd = (static_cast<int64_t>(room) - 7) * 8;
    mirrorEnd = held < wordEnd ? held : wordEnd;
}

void vxBitMsgDelta::InitWriting(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, vxBitMsg* delta) {
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = delta;
    readDelta = delta;
    changed = false;
    StartMirror();
}

void vxBitMsgDelta::InitReading(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, const vxBitMsg* delta) {
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = nullptr;
    readDelta = delta;
    changed = false;
    StartMirror();
}

bool vxBitMsgDelta::WriteChangedBit(bool differs) {
    writeDelta->WriteBits(differs ? 1 : 0, 1);
    return differs;
}

void vxBitMsgDelta::WriteString(const char* s, int maxLength) {
    mirrorEnd = 0;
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
    mirrorEnd = 0;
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
    mirrorEnd = 0;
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
    if (PassedUnchanged(newValue, width)) {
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

int vxBitMsgDelta::ReadString(char* buffer, int bufferSize) {
    mirrorEnd = 0;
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
    mirrorEnd = 0;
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
    mirrorEnd = 0;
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
    uint64_t word = 0;
    bool mirrored;
    const int baseValue = ReadBaseField(width, word, mirrored);
    int value = baseValue;
    if (base == nullptr || (readDelta != nullptr && readDelta->ReadBits(1) == 1)) {
        if (width == 8) {
            value = readDelta->ReadDeltaByteCounter(oldValue);
        } else if (width == 16) {
            value = readDelta->ReadDeltaShortCounter(oldValue);
        } else {
            value = readDelta->ReadDeltaLongCounter(oldValue);
        }
        changed = true;
    }
    KeepReadField(width, word, mirrored, value, baseValue);
    return value;
}

int vxBitMsgDelta::ReadDeltaByteCounter(int oldValue) { return ReadDeltaCounter(oldValue, 8); }
int vxBitMsgDelta::ReadDeltaShortCounter(int oldValue) { return ReadDeltaCounter(oldValue, 16); }
int vxBitMsgDelta::ReadDeltaLongCounter(int oldValue) { return ReadDeltaCounter(oldValue, 32); }
