// vxBitMsgDelta writes a state as differences against a base state and reads it back. The
// base is read in step with writing; the new base receives every value in full for the next
// round; the delta message carries a changed bit per value plus the values that differ.
// The bit fields, which make up nearly all of a state, compare and write inline in one pass
// over the three messages' buffers; strings, data, dictionaries and counters go out of line.
#ifndef VX_CORE_LIB_BITMSGDELTA_H
#define VX_CORE_LIB_BITMSGDELTA_H

#include "core/lib/BitMsg.h"

class vxDict;

class vxBitMsgDelta {
public:
    vxBitMsgDelta();

    // Any message but the delta may be null.
    void InitWriting(const vxBitMsg* base, vxBitMsg* newBase, vxBitMsg* delta);
    void InitReading(const vxBitMsg* base, vxBitMsg* newBase, const vxBitMsg* delta);
    bool HasChanged() const { return changed; }

    void WriteBits(int value, int numBits);
    void WriteDelta(int oldValue, int newValue, int numBits);
    void WriteString(const char* s, int maxLength = -1);
    void WriteData(const void* data, int length);
    void WriteDict(const vxDict& dict);
    void WriteDeltaByteCounter(int oldValue, int newValue);
    void WriteDeltaShortCounter(int oldValue, int newValue);
    void WriteDeltaLongCounter(int oldValue, int newValue);

    int ReadBits(int numBits);
    int ReadDelta(int oldValue, int numBits);
    int ReadString(char* buffer, int bufferSize);
    int ReadData(void* data, int length);
    void ReadDict(vxDict& dict);
    int ReadDeltaByteCounter(int oldValue);
    int ReadDeltaShortCounter(int oldValue);
    int ReadDeltaLongCounter(int oldValue);

private:
    const vxBitMsg* base;
    vxBitMsg* newBase;
    vxBitMsg* writeDelta;
    const vxBitMsg* readDelta;
    bool changed;
    // While mirroring: the bit both the base and the new base are at, and the end no mirrored
    // field may pass (0 once the new base differs or the plain paths served).
    int64_t mirrorBit;
    int64_t mirrorEnd;

    // Sends the changed bit for a value compared with the base; true when the value follows.
    bool WriteChangedBit(bool differs);
    // The changed bit and the value of a field that differs from its base.
    void WriteFlaggedValue(int value, int numBits);
    // While the new base is a copy of the base so far (every field equal, both at the same bit)
    // the two are mirrored: a field's new-base bytes are made from the word just read from the
    // base, so no field waits on the new base's last store. Between Init and the last field only
    // the delta moves the base and the new base, so one position serves both.
    void StartMirror();
    // The base's field at the mirrored position, not yet passed; false where the plain paths serve.
    bool MirrorBase(int numBits, uint64_t& word, int& baseValue) const;
    // Writes the field's value to the new base and moves both past it; a value other than the
    // base's ends the mirror.
    void MirrorNewBase(int numBits, uint64_t word, int value, int baseValue);
    // The new base's copy of a field about to be written, and the base's value of it (0 with no base).
    int PassBaseField(int value, int numBits);
    // The field into the new base and, against the base, its changed bit; true when it is
    // unchanged and nothing more follows.
    bool PassedUnchanged(int value, int numBits);
    // The base's value of a field about to be read, mirrored or by the plain read.
    int ReadBaseField(int numBits, uint64_t& word, bool& mirrored);
    // The read value into the new base, by the mirror or the plain write.
    void KeepReadField(int numBits, uint64_t word, bool mirrored, int value, int baseValue);
    void WriteDeltaCounter(int oldValue, int newValue, int width);
    int ReadDeltaCounter(int oldValue, int width);
};

// The per-field paths, inline: each is the whole of a field's work on the three messages.

inline bool vxBitMsgDelta::MirrorBase(int numBits, uint64_t& word, int& baseValue) const {
    const int count = numBits < 0 ? -numBits : numBits;
    if (mirrorBit + count > mirrorEnd || !vxBitMsg::IsGoodCount(numBits)) {
        return false;
    }
    word = vxBitMsg::LoadWord(base->readData + (mirrorBit >> 3));
    uint32_t stored = static_cast<uint32_t>((word >> (mirrorBit & 7)) & ((uint64_t(1) << count) - 1));
    if (numBits < 0 && (stored & (1u << (count - 1))) != 0) {
        stored |= ~0u << count;
    }
    baseValue = static_cast<int>(stored);
    return true;
}

inline void vxBitMsgDelta::MirrorNewBase(int numBits, uint64_t word, int value, int baseValue) {
    const int count = numBits < 0 ? -numBits : numBits;
    const int bit = static_cast<int>(mirrorBit & 7);
    const bool same = value == baseValue;
    const bool fits = same || vxBitMsg::FitsInBits(value, numBits);
    if (fits) {
        const uint64_t fieldMask = (uint64_t(1) << count) - 1;
        const uint64_t below = word & ((uint64_t(1) << bit) - 1);
        const uint64_t field =
            same ? word & (fieldMask << bit) : (static_cast<uint64_t>(static_cast<uint32_t>(value)) & fieldMask) << bit;
        vxBitMsg::StoreWord(newBase->writeData + (mirrorBit >> 3), below | field);
    }
    mirrorBit += count;
    const int size = static_cast<int>((mirrorBit + 7) >> 3);
    const int nextBit = static_cast<int>(mirrorBit & 7);
    base->readCount = size;
    base->readBit = nextBit;
    if (!fits) {
        newBase->WriteBits(value, numBits);  // warns of the value as the plain path does
    } else {
        newBase->curSize = size;
        newBase->writeBit = nextBit;
    }
    if (!same) {
        mirrorEnd = 0;  // the plain paths take over for good
    }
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
    uint64_t word = 0;
    int baseValue = 0;
    if (MirrorBase(numBits, word, baseValue)) {
        MirrorNewBase(numBits, word, value, baseValue);
        return baseValue;
    }
    mirrorEnd = 0;
    if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
    return base != nullptr ? base->ReadBits(numBits) : 0;
}

inline void vxBitMsgDelta::WriteBits(int value, int numBits) {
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

inline void vxBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
    if (PassedUnchanged(newValue, numBits)) {
        return;
    }
    writeDelta->WriteDelta(oldValue, newValue, numBits);
    changed = true;
}

inline bool vxBitMsgDelta::PassedUnchanged(int value, int numBits) {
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

// The base's value of a read field: from the mirror, or the plain read.
inline int vxBitMsgDelta::ReadBaseField(int numBits, uint64_t& word, bool& mirrored) {
    int baseValue = -1;
    mirrored = MirrorBase(numBits, word, baseValue);
    if (!mirrored) {
        mirrorEnd = 0;
        if (base != nullptr) {
            baseValue = base->ReadBits(numBits);
        }
    }
    return baseValue;
}

inline void vxBitMsgDelta::KeepReadField(int numBits, uint64_t word, bool mirrored, int value, int baseValue) {
    if (mirrored) {
        MirrorNewBase(numBits, word, value, baseValue);
    } else if (newBase != nullptr) {
        newBase->WriteBits(value, numBits);
    }
}

inline int vxBitMsgDelta::ReadBits(int numBits) {
    uint64_t word = 0;
    bool mirrored;
    const int baseValue = ReadBaseField(numBits, word, mirrored);
    int value = baseValue;
    if (base == nullptr || (readDelta != nullptr && readDelta->ReadBits(1) == 1)) {
        value = readDelta->ReadBits(numBits);
        changed = true;
    }
    KeepReadField(numBits, word, mirrored, value, baseValue);
    return value;
}

inline int vxBitMsgDelta::ReadDelta(int oldValue, int numBits) {
    uint64_t word = 0;
    bool mirrored;
    const int baseValue = ReadBaseField(numBits, word, mirrored);
    int value = baseValue;
    if (base == nullptr || (readDelta != nullptr && readDelta->ReadBits(1) == 1)) {
        value = readDelta->ReadBits(1) == 1 ? readDelta->ReadBits(numBits) : oldValue;
        changed = true;
    }
    KeepReadField(numBits, word, mirrored, value, baseValue);
    return value;
}

#endif
