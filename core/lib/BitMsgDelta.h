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
    // A caller that calls Finish after the last field of every state lets the unchanged fields
    // store nothing in the three messages until then.
    explicit vxBitMsgDelta(bool callsFinish = false);

    // Any message but the delta may be null.
    void InitWriting(const vxBitMsg* base, vxBitMsg* newBase, vxBitMsg* delta);
    void InitReading(const vxBitMsg* base, vxBitMsg* newBase, const vxBitMsg* delta);
    bool HasChanged() const { return changed; }
    // After the last field of a state; with callsFinish the messages' positions and the new
    // base's last byte are right only then.
    void Finish() { LeaveMirror(); }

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
    bool callsFinish;
    // The mirror (see StartMirror): the base's bytes, the bit both the base and the new base are
    // at, and the end no mirrored field may pass (0 once the plain paths serve); the delta's bit
    // (written or read) and the end of the delta bits the mirror may use.
    const byte* mirrorData;
    int64_t mirrorBit;
    int64_t mirrorEnd;
    int64_t deltaBit;
    int64_t deltaEnd;

    // Sends the changed bit for a value compared with the base; true when the value follows.
    bool WriteChangedBit(bool differs);
    // The changed bit and the value of a field that differs from its base.
    void WriteFlaggedValue(int value, int numBits);
    // While every field so far equals the base's, each delta bit is a clear one (its bytes are
    // cleared ahead), and with callsFinish the new base is the base's bytes (copied whole at
    // Init): an unchanged field then costs a load of the base and two bit counts of the
    // delta's own, no store into a message. Without callsFinish each field also stores the new
    // base's word and the three messages' positions. Between Init and the last field only the
    // delta moves the three messages.
    void StartMirror(bool writing);
    // More cleared delta bytes for the mirror; false at the end of the delta's buffer.
    bool ClearDeltaAhead();
    // The plain paths take over: the messages' positions set, the new base's copied bits above
    // the mirrored ones cleared.
    void EndMirror();
    void LeaveMirror() {
        if (mirrorEnd != 0) {
            EndMirror();
        }
    }
    // The base's field at the mirrored position, and room for its delta bit; false where the
    // plain paths serve.
    bool MirrorBase(int numBits, int& baseValue) const;
    // The base and the new base past a mirrored field, the delta past its clear bit; with
    // callsFinish the messages' positions follow when the mirror ends.
    void PassMirrored(int numBits);
    void StoreMirrorPositions();
    // A field equal to the base's at the mirrored position, passed; false where the plain paths serve.
    bool PassedMirrored(int value, int numBits);
    // A read field whose delta bit is clear at the mirrored position, passed with the base's value.
    bool ReadMirrored(int numBits, int& value);
    // The new base's copy of a field about to be written, and the base's value of it (0 with no base).
    int PassBaseField(int value, int numBits);
    // The field into the new base and, against the base, its changed bit; true when it is
    // unchanged and nothing more follows.
    bool PassedUnchanged(int value, int numBits);
    // The base's value of a field about to be read by the plain paths (-1 with no base).
    int ReadBaseField(int numBits);
    // The read value into the new base by the plain write.
    void KeepReadField(int numBits, int value);
    void WriteDeltaCounter(int oldValue, int newValue, int width);
    int ReadDeltaCounter(int oldValue, int width);
};

// The per-field paths, inline: each is the whole of a field's work on the three messages.

inline bool vxBitMsgDelta::MirrorBase(int numBits, int& baseValue) const {
    const int count = numBits < 0 ? -numBits : numBits;
    if (mirrorBit + count > mirrorEnd || deltaBit >= deltaEnd || !vxBitMsg::IsGoodCount(numBits)) {
        return false;
    }
    const uint64_t word = vxBitMsg::LoadWord(mirrorData + (mirrorBit >> 3));
    uint32_t stored = static_cast<uint32_t>((word >> (mirrorBit & 7)) & ((uint64_t(1) << count) - 1));
    if (numBits < 0 && (stored & (1u << (count - 1))) != 0) {
        stored |= ~0u << count;
    }
    baseValue = static_cast<int>(stored);
    return true;
}

inline void vxBitMsgDelta::PassMirrored(int numBits) {
    const int64_t at = mirrorBit >> 3;
    mirrorBit += numBits < 0 ? -numBits : numBits;
    deltaBit++;
    if (!callsFinish) {
        // The new base's bytes up to the field's end as the base holds them, nothing above.
        const uint64_t kept = (uint64_t(1) << (mirrorBit - at * 8)) - 1;
        vxBitMsg::StoreWord(newBase->writeData + at, vxBitMsg::LoadWord(mirrorData + at) & kept);
        StoreMirrorPositions();
    }
}

inline void vxBitMsgDelta::StoreMirrorPositions() {
    const int size = static_cast<int>((mirrorBit + 7) >> 3);
    const int bit = static_cast<int>(mirrorBit & 7);
    base->readCount = size;
    base->readBit = bit;
    newBase->curSize = size;
    newBase->writeBit = bit;
    const int deltaSize = static_cast<int>((deltaBit + 7) >> 3);
    const int nextDeltaBit = static_cast<int>(deltaBit & 7);
    if (writeDelta != nullptr) {
        writeDelta->curSize = deltaSize;
        writeDelta->writeBit = nextDeltaBit;
    } else {
        readDelta->readCount = deltaSize;
        readDelta->readBit = nextDeltaBit;
    }
}

inline bool vxBitMsgDelta::PassedMirrored(int value, int numBits) {
    int baseValue;
    if (!MirrorBase(numBits, baseValue)) {
        const bool moreDelta = mirrorEnd != 0 && deltaBit >= deltaEnd && ClearDeltaAhead();
        if (!moreDelta || !MirrorBase(numBits, baseValue)) {
            return false;
        }
    }
    if (baseValue != value) {
        return false;
    }
    PassMirrored(numBits);
    return true;
}

inline bool vxBitMsgDelta::ReadMirrored(int numBits, int& value) {
    if (!MirrorBase(numBits, value) || ((readDelta->readData[deltaBit >> 3] >> (deltaBit & 7)) & 1) != 0) {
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

inline void vxBitMsgDelta::WriteBits(int value, int numBits) {
    if (PassedMirrored(value, numBits)) {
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

inline void vxBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
    if (PassedUnchanged(newValue, numBits)) {
        return;
    }
    writeDelta->WriteDelta(oldValue, newValue, numBits);
    changed = true;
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

inline int vxBitMsgDelta::ReadBits(int numBits) {
    int value;
    if (ReadMirrored(numBits, value)) {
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

inline int vxBitMsgDelta::ReadDelta(int oldValue, int numBits) {
    int value;
    if (ReadMirrored(numBits, value)) {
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

#endif
