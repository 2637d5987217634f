// Delta bit messages: every value goes in full to the new base and, against the base, as a
// changed bit plus the value when it differs.
#include "core/lib/BitMsgDelta.h"

#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"

static const int DELTA_STRING_SIZE = 1024;

vxBitMsgDelta::vxBitMsgDelta(bool finishes)
    : base(nullptr),
      newBase(nullptr),
      writeDelta(nullptr),
      readDelta(nullptr),
      changed(false),
      callsFinish(finishes),
      mirrorData(nullptr),
      mirrorBit(0),
      mirrorEnd(0),
      deltaBit(0),
      deltaEnd(0) {}

static const int DELTA_CLEAR_AHEAD = 16;

// Both untouched: the new base starts as an empty copy of the base. A mirrored field reads a
// whole word, so it ends 8 bytes short of either buffer, and within what the base holds.
void vxBitMsgDelta::StartMirror(bool writing) {
    mirrorData = nullptr;
    mirrorBit = 0;
    mirrorEnd = 0;
    deltaBit = 0;
    deltaEnd = 0;
    const vxBitMsg* delta = writing ? writeDelta : readDelta;
    if (base == nullptr || newBase == nullptr || delta == nullptr || base->readData == nullptr ||
        newBase->writeData == nullptr || base->GetNumBitsRead() != 0 || newBase->GetNumBitsWritten() != 0) {
        return;
    }
    if (writing ? delta->writeData == nullptr : delta->readData == nullptr) {
        return;
    }
    const int64_t held = static_cast<int64_t>(base->curSize) * 8;
    const int room = base->maxSize < newBase->maxSize ? base->maxSize : newBase->maxSize;
    // A field starting in byte room - 8 or before may end anywhere in its word.
    const int64_t wordEnd = (static_cast<int64_t>(room) - 7) * 8;
    const int64_t end = held < wordEnd ? held : wordEnd;
    if (end <= 0) {
        return;
    }
    if (writing) {
        deltaBit = delta->BitsWritten();
        deltaEnd = deltaBit;
        if (!ClearDeltaAhead()) {
            return;
        }
    } else {
        deltaBit = delta->BitsRead();
        deltaEnd = static_cast<int64_t>(delta->curSize) * 8;
    }
    if (callsFinish) {
        const int copy = base->curSize < newBase->maxSize ? base->curSize : newBase->maxSize;
        memmove(newBase->writeData, base->readData, static_cast<size_t>(copy));
    }
    mirrorData = base->readData;
    mirrorEnd = end;
}

// The bits above the write bit of the delta's last byte are clear already; the bytes after it
// are cleared here, a piece at a time.
bool vxBitMsgDelta::ClearDeltaAhead() {
    const int64_t from = (deltaEnd + 7) >> 3;
    const int64_t room = writeDelta->maxSize - from;
    if (room <= 0) {
        return false;
    }
    const int64_t length = room < DELTA_CLEAR_AHEAD ? room : DELTA_CLEAR_AHEAD;
    memset(writeDelta->writeData + from, 0, static_cast<size_t>(length));
    deltaEnd = (from + length) * 8;
    return true;
}

void vxBitMsgDelta::EndMirror() {
    mirrorEnd = 0;
    StoreMirrorPositions();
    const int bit = static_cast<int>(mirrorBit & 7);
    if (bit != 0) {
        newBase->writeData[mirrorBit >> 3] &= static_cast<byte>((1 << bit) - 1);
    }
}

void vxBitMsgDelta::InitWriting(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, vxBitMsg* delta) {
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = delta;
    readDelta = delta;
    changed = false;
    StartMirror(true);
}

void vxBitMsgDelta::InitReading(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, const vxBitMsg* delta) {
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = nullptr;
    readDelta = delta;
    changed = false;
    StartMirror(false);
}

bool vxBitMsgDelta::WriteChangedBit(bool differs) {
    writeDelta->WriteBits(differs ? 1 : 0, 1);
    return differs;
}

void vxBitMsgDelta::WriteString(const char* s, int maxLength) {
    LeaveMirror();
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
    LeaveMirror();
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
    LeaveMirror();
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
    LeaveMirror();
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
    LeaveMirror();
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
    LeaveMirror();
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
    int value;
    if (ReadMirrored(width, value)) {
        return value;
    }
    value = ReadBaseField(width);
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
    KeepReadField(width, value);
    return value;
}

int vxBitMsgDelta::ReadDeltaByteCounter(int oldValue) { return ReadDeltaCounter(oldValue, 8); }
int vxBitMsgDelta::ReadDeltaShortCounter(int oldValue) { return ReadDeltaCounter(oldValue, 16); }
int vxBitMsgDelta::ReadDeltaLongCounter(int oldValue) { return ReadDeltaCounter(oldValue, 32); }
