// Delta bit messages: every value goes in full to the new base and, against the base, as a
// changed bit plus the value when it differs.
#include "core/lib/BitMsgDelta.h"

#include <cstdint>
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
      comparing(false),
      mirrorData(nullptr),
      mirrorBit(0),
      mirrorEnd(0),
      deltaBit(0),
      deltaEnd(0),
      baseCopied(false),
      mirrorNewData(nullptr),
      mirrorDeltaOut(nullptr),
      mirrorDeltaIn(nullptr),
      deltaWordEnd(0),
      compareEnd(0) {}

// The delta of a base read alone: every field unchanged, for a state of up to 4096 fields.
static const byte NO_DELTA_BITS[512] = {};

// Both untouched and a finishing caller: the new base starts as an empty copy of the base. A
// mirrored field reads a whole word, so it ends 8 bytes short of either buffer, and within what
// the base holds.
void vxBitMsgDelta::StartReadMirror() {
    mirrorData = nullptr;
    mirrorBit = 0;
    mirrorEnd = 0;
    deltaBit = 0;
    deltaEnd = 0;
    if (!callsFinish) {
        return;
    }
    if (newBase == nullptr && readDelta == nullptr) {
        StartBaseMirror();
        return;
    }
    if (base == nullptr || newBase == nullptr || readDelta == nullptr || base->readData == nullptr ||
        newBase->writeData == nullptr || readDelta->readData == nullptr || base->GetNumBitsRead() != 0 ||
        newBase->GetNumBitsWritten() != 0) {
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
    deltaBit = readDelta->BitsRead();
    deltaEnd = static_cast<int64_t>(readDelta->curSize) * 8;
    baseCopied = false;
    mirrorNewData = newBase->writeData;
    mirrorDeltaOut = nullptr;
    mirrorDeltaIn = readDelta->readData;
    // A word from byte maxSize - 8 at the latest.
    deltaWordEnd = (static_cast<int64_t>(readDelta->maxSize) - 7) * 8;
    mirrorData = base->readData;
    mirrorEnd = end;
}

// As for reading, and the delta's room bounds the mirror too: a mirrored field puts at most three
// delta bits for each of its own, and a change stores a word from the delta's byte at its bit.
// Nothing read or written yet is the same as no byte used yet.
void vxBitMsgDelta::StartWriteMirror() {
    if (base->readData == nullptr || newBase->writeData == nullptr || writeDelta->writeData == nullptr ||
        base->readCount != 0 || newBase->curSize != 0) {
        return;
    }
    const int room = base->maxSize < newBase->maxSize ? base->maxSize : newBase->maxSize;
    const int64_t wordEnd = (static_cast<int64_t>(room) - 7) * 8;
    const int64_t held = static_cast<int64_t>(base->curSize) * 8;
    const int64_t at = writeDelta->BitsWritten();
    const int64_t deltaRoom = (static_cast<int64_t>(writeDelta->maxSize) - 8) * 8 - at;
    int64_t end = held < wordEnd ? held : wordEnd;
    // Divided only where the delta's room is the bound, which is rare.
    if (3 * end > deltaRoom) {
        end = deltaRoom / 3;
    }
    if (end <= 0) {
        return;
    }
    deltaBit = at;
    deltaEnd = INT64_MAX;
    mirrorNewData = newBase->writeData;
    mirrorDeltaOut = writeDelta->writeData;
    mirrorData = base->readData;
    mirrorEnd = end;
    PrepareWriteMirror(end);
}

// The base's bytes are copied whole, as a state written through the mirror nearly always
// differs from its base (an unchanged one is found by comparing first). The bytes the mirrored
// changes store words over past these are above every mirrored field, so they need nothing.
void vxBitMsgDelta::PrepareWriteMirror(int64_t end) {
    memcpy(mirrorNewData, mirrorData, static_cast<size_t>((end + 7) >> 3));
    const int64_t written = (deltaBit + 7) >> 3;
    const int64_t reach = ((deltaBit + 3 * end) >> 3) + 1;
    memset(mirrorDeltaOut + written, 0, static_cast<size_t>(reach - written));
    baseCopied = true;
}

// A base read alone, where the caller finishes: its fields pass as the unchanged ones do.
void vxBitMsgDelta::StartBaseMirror() {
    if (base == nullptr || base->readData == nullptr || base->GetNumBitsRead() != 0) {
        return;
    }
    const int64_t end = BaseMirrorEnd(base);
    if (end <= 0) {
        return;
    }
    deltaEnd = static_cast<int64_t>(sizeof(NO_DELTA_BITS)) * 8;
    baseCopied = true;
    mirrorNewData = nullptr;
    mirrorDeltaOut = nullptr;
    mirrorDeltaIn = NO_DELTA_BITS;
    deltaWordEnd = 0;
    mirrorData = base->readData;
    mirrorEnd = end;
}

// A state that stays equal to its base until dropped never pays for the copy.
void vxBitMsgDelta::CopyBase() {
    const int copy = base->curSize < newBase->maxSize ? base->curSize : newBase->maxSize;
    memmove(newBase->writeData, base->readData, static_cast<size_t>(copy));
    baseCopied = true;
}

void vxBitMsgDelta::InitComparingNothing(const vxBitMsg* baseMsg) {
    // An empty base keeps the fields off the plain paths, which would write the missing delta.
    static const vxBitMsg noBase;
    BeginComparing(baseMsg != nullptr ? baseMsg : &noBase, nullptr, 0, true);
}

void vxBitMsgDelta::EndMirror() {
    if (comparing) {
        mirrorEnd = 0;
        compareEnd = 0;
        return;
    }
    if (!baseCopied) {
        CopyBase();
    }
    mirrorEnd = 0;
    const int64_t at = mirrorBit;
    vxBitMsg* const newBaseMsg = newBase;
    StoreMirrorPositions();
    const int bit = static_cast<int>(at & 7);
    if (bit != 0 && newBaseMsg != nullptr) {
        newBaseMsg->writeData[at >> 3] &= static_cast<byte>((1 << bit) - 1);
    }
}

void vxBitMsgDelta::InitWriting(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, vxBitMsg* delta) {
    comparing = false;
    compareEnd = 0;
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = delta;
    readDelta = delta;
    changed = false;
    mirrorData = nullptr;
    mirrorBit = 0;
    mirrorEnd = 0;
    deltaBit = 0;
    deltaEnd = 0;
    if (callsFinish && baseMsg != nullptr && newBaseMsg != nullptr && delta != nullptr) {
        StartWriteMirror();
    }
}

void vxBitMsgDelta::InitReading(const vxBitMsg* baseMsg, vxBitMsg* newBaseMsg, const vxBitMsg* delta) {
    comparing = false;
    compareEnd = 0;
    base = baseMsg;
    newBase = newBaseMsg;
    writeDelta = nullptr;
    readDelta = delta;
    changed = false;
    StartReadMirror();
}

// The messages' pointers and the positions are read ahead of the stores, which could otherwise
// reach them.
inline void vxBitMsgDelta::StoreMirrorPositions() {
    const vxBitMsg* const baseMsg = base;
    vxBitMsg* const newBaseMsg = newBase;
    vxBitMsg* const written = writeDelta;
    const vxBitMsg* const read = readDelta;
    const int64_t at = mirrorBit;
    const int64_t atDelta = deltaBit;
    const int size = static_cast<int>((at + 7) >> 3);
    const int bit = static_cast<int>(at & 7);
    const int deltaSize = static_cast<int>((atDelta + 7) >> 3);
    const int nextDeltaBit = static_cast<int>(atDelta & 7);
    baseMsg->readCount = size;
    baseMsg->readBit = bit;
    if (newBaseMsg != nullptr) {
        newBaseMsg->curSize = size;
        newBaseMsg->writeBit = bit;
    }
    if (written != nullptr) {
        written->curSize = deltaSize;
        written->writeBit = nextDeltaBit;
    } else if (read != nullptr) {
        read->readCount = deltaSize;
        read->readBit = nextDeltaBit;
    }
}

inline bool vxBitMsgDelta::PassedMirrored(int value, int numBits) {
    int baseValue;
    if (!MirrorBase(numBits, baseValue) || baseValue != value) {
        return false;
    }
    PassMirrored(numBits);
    return true;
}

inline bool vxBitMsgDelta::MirroredDeltaField(int64_t at, int numBits, int& value) const {
    const int count = numBits < 0 ? -numBits : numBits;
    if (at + count > deltaEnd || at >= deltaWordEnd) {
        return false;
    }
    value = FieldAt(mirrorDeltaIn, at, numBits);
    return true;
}

// The value after a set delta bit at the mirrored position.
inline bool vxBitMsgDelta::ReadMirroredChange(int numBits, int& value) {
    const int count = numBits < 0 ? -numBits : numBits;
    if (!MirroredDeltaField(deltaBit + 1, numBits, value)) {
        return false;
    }
    KeepMirroredChange(value, numBits, 1 + count);
    return true;
}

// After a set delta bit, a set bit and the value, or a clear bit for the old value.
inline bool vxBitMsgDelta::ReadMirroredDeltaChange(int oldValue, int numBits, int& value) {
    if (deltaBit + 2 > deltaEnd) {
        return false;
    }
    const int count = numBits < 0 ? -numBits : numBits;
    if (MirroredDeltaBit(deltaBit + 1) == 0) {
        if (!vxBitMsg::FitsInBits(oldValue, numBits)) {
            return false;
        }
        value = oldValue;
        KeepMirroredChange(value, numBits, 2);
        return true;
    }
    if (!MirroredDeltaField(deltaBit + 2, numBits, value)) {
        return false;
    }
    KeepMirroredChange(value, numBits, 2 + count);
    return true;
}

inline bool vxBitMsgDelta::ReadPassedMirrored(int numBits, int& value) {
    if (!MirrorBase(numBits, value) || MirroredDeltaBit(deltaBit) != 0) {
        return false;
    }
    PassMirrored(numBits);
    return true;
}

// Flag and value in one store where the message can take it; the same bits either way.
inline void vxBitMsgDelta::WriteFlaggedValue(int value, int numBits) {
    if (writeDelta->WriteFlagged(value, numBits)) {
        return;
    }
    writeDelta->WriteBits(1, 1);
    writeDelta->WriteBits(value, numBits);
}

inline int vxBitMsgDelta::PassBaseField(int value, int numBits) {
    LeaveMirror();
    if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
    return base != nullptr ? base->ReadBits(numBits) : 0;
}

// After the changed bit, a clear bit for the old value or a set one and the value.
inline bool vxBitMsgDelta::WroteMirroredDelta(int oldValue, int newValue, int numBits) {
    if (oldValue == newValue) {
        return WroteMirroredChange(newValue, numBits, 1, 2);
    }
    const int count = numBits < 0 ? -numBits : numBits;
    const uint64_t field = static_cast<uint32_t>(newValue) & ((uint64_t(1) << count) - 1);
    return WroteMirroredChange(newValue, numBits, (field << 2) | 3, 2 + count);
}

inline bool vxBitMsgDelta::PassedUnchanged(int value, int numBits) {
    if (PassedMirrored(value, numBits)) {
        return true;
    }
    const int baseValue = PassBaseField(value, numBits);
    if (base == nullptr) {
        return false;
    }
    if (baseValue == value) {
        writeDelta->WriteZeroBit();
        return true;
    }
    writeDelta->WriteBits(1, 1);
    return false;
}

inline int vxBitMsgDelta::ReadBaseField(int numBits) {
    LeaveMirror();
    return base != nullptr ? base->ReadBits(numBits) : -1;
}

inline void vxBitMsgDelta::KeepReadField(int numBits, int value) {
    if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
}

// The changed bit, then the value.
void vxBitMsgDelta::WriteChangedMirrored(int value, int numBits) {
    if (ComparedChange()) {
        return;
    }
    const int count = numBits < 0 ? -numBits : numBits;
    const uint64_t field = static_cast<uint32_t>(value) & ((uint64_t(1) << count) - 1);
    if (!WroteMirroredChange(value, numBits, (field << 1) | 1, 1 + count)) {
        WriteBitsOutOfLine(value, numBits);
    }
}

void vxBitMsgDelta::WriteBitsOutOfLine(int value, int numBits) {
    if (ComparedChange()) {
        return;
    }
    const int baseValue = PassBaseField(value, numBits);
    if (base == nullptr) {
        writeDelta->WriteBits(value, numBits);
    } else if (baseValue == value) {
        writeDelta->WriteZeroBit();
        return;
    } else {
        WriteFlaggedValue(value, numBits);
    }
    changed = true;
}

void vxBitMsgDelta::WriteDeltaOutOfLine(int oldValue, int newValue, int numBits, bool differsMirrored) {
    if (ComparedChange()) {
        return;
    }
    if (differsMirrored && WroteMirroredDelta(oldValue, newValue, numBits)) {
        return;
    }
    const int baseValue = PassBaseField(newValue, numBits);
    if (base != nullptr) {
        if (baseValue == newValue) {
            writeDelta->WriteZeroBit();
            return;
        }
        writeDelta->WriteBits(1, 1);
    }
    writeDelta->WriteDelta(oldValue, newValue, numBits);
    changed = true;
}

int vxBitMsgDelta::ReadBitsOutOfLine(int numBits, bool changedMirrored) {
    int value;
    if (changedMirrored && ReadMirroredChange(numBits, value)) {
        return value;
    }
    value = ReadBaseField(numBits);
    if (base == nullptr || (readDelta != nullptr && readDelta->ReadBits(1) == 1)) {
        value = readDelta->ReadBits(numBits);
        changed = true;
    }
    KeepReadField(numBits, value);
    return value;
}

int vxBitMsgDelta::ReadDeltaOutOfLine(int oldValue, int numBits, bool changedMirrored) {
    int value;
    if (changedMirrored && ReadMirroredDeltaChange(oldValue, numBits, value)) {
        return value;
    }
    value = ReadBaseField(numBits);
    if (base == nullptr || (readDelta != nullptr && readDelta->ReadBits(1) == 1)) {
        value = readDelta->ReadBits(1) == 1 ? readDelta->ReadBits(numBits) : oldValue;
        changed = true;
    }
    KeepReadField(numBits, value);
    return value;
}

bool vxBitMsgDelta::WriteChangedBit(bool differs) {
    writeDelta->WriteBits(differs ? 1 : 0, 1);
    return differs;
}

void vxBitMsgDelta::WriteString(const char* s, int maxLength) {
    if (ComparedChange()) {
        return;
    }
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
    if (ComparedChange()) {
        return;
    }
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
    if (ComparedChange()) {
        return;
    }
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
    if (comparing) {
        if (!PassedMirrored(newValue, width)) {
            ComparedChange();
        }
        return;
    }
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
    if (ReadPassedMirrored(width, value)) {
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

void vxBitMsgDelta::WriteBitsAt(int64_t at, int64_t atDelta, int value, int numBits) {
    if (mirrorEnd != 0) {
        mirrorBit = at;
        deltaBit = atDelta;
    }
    WriteBits(value, numBits);
}

int vxBitMsgDelta::ReadBitsAt(int64_t at, int64_t atDelta, int numBits) {
    if (mirrorEnd != 0) {
        mirrorBit = at;
        deltaBit = atDelta;
    }
    return ReadBits(numBits);
}
