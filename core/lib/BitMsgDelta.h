// vxBitMsgDelta writes a state as differences against a base state and reads it back. The
// base is read in step with writing; the new base receives every value in full for the next
// round; the delta message carries a changed bit per value plus the values that differ.
// The bit fields, which make up nearly all of a state, compare and write in one pass over the
// three messages' buffers: a field equal to its base inline, a changed one written inline or
// read out of line; strings, data, dictionaries and counters take the plain paths.
#ifndef VX_CORE_LIB_BITMSGDELTA_H
#define VX_CORE_LIB_BITMSGDELTA_H

#include "core/lib/BitMsg.h"

class vxDict;

class vxBitMsgDelta {
public:
    // A caller that calls Finish after the last field of every state lets the fields store only
    // what differs from the base until then. A state dropped unchanged needs no Finish.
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
    // (written or read) and the end of the delta bits the mirror may use; with callsFinish,
    // whether the new base holds the base's bytes yet.
    const byte* mirrorData;
    int64_t mirrorBit;
    int64_t mirrorEnd;
    int64_t deltaBit;
    int64_t deltaEnd;
    int64_t deltaCleared;
    bool baseCopied;
    // The new base's and the delta's bytes while the mirror holds (the delta's as written or
    // read), and for reading the bit from which a word would pass the delta's buffer.
    byte* mirrorNewData;
    byte* mirrorDeltaOut;
    const byte* mirrorDeltaIn;
    int64_t deltaWordEnd;

    // Sends the changed bit for a value compared with the base; true when the value follows.
    bool WriteChangedBit(bool differs);
    // The changed bit and the value of a field that differs from its base.
    void WriteFlaggedValue(int value, int numBits);
    // The mirror, with callsFinish only: while the base and the new base share their layout, a
    // field at the shared position. The new base receives the base's bytes whole (at the first
    // difference or the end); an unchanged field costs a load of the base and two bit counts,
    // its delta bit a clear one whose bytes are cleared only as a change or the end needs them;
    // a differing field patches the new base in place and stores its bits in the delta. The
    // messages' positions are set only when the mirror ends. Without callsFinish the plain
    // paths serve every field, so that the messages are right after each.
    void StartMirror(bool writing);
    void StartBaseMirror();
    // The written delta's bytes up to byte end cleared (and a piece more); false past its buffer.
    bool ClearDeltaTo(int64_t end);
    // The plain paths take over: the messages' positions set, the new base's copied bits above
    // the mirrored ones cleared.
    void EndMirror();
    void LeaveMirror() {
        if (mirrorEnd != 0) {
            EndMirror();
        }
    }
    void CopyBase();
    // No base and no new base: the delta is a plain message, written and read inline.
    bool IsPlain() const { return base == nullptr && newBase == nullptr; }
    // The field of numBits (signed below 0) at bit of data, read by one word load.
    static int FieldAt(const byte* data, int64_t bit, int numBits);
    // The base's field at the mirrored position, and room for its delta bit; false where the
    // plain paths serve.
    bool MirrorBase(int numBits, int& baseValue) const;
    // The base and the new base past a mirrored field, the delta past its clear bit; the
    // messages' positions follow when the mirror ends.
    void PassMirrored(int numBits);
    void StoreMirrorPositions();
    // A field equal to the base's at the mirrored position, passed; false where the plain paths serve.
    bool PassedMirrored(int value, int numBits);
    // A field that differs from the base at the mirrored position: its bits,
    // deltaCount of them, stored in the delta and the value patched into the new base; false
    // where the plain paths serve.
    bool WroteMirroredChange(int value, int numBits, uint64_t deltaBits, int deltaCount);
    // A WriteDelta field at the mirrored position that differs from the base; false where the
    // plain paths serve.
    bool WroteMirroredDelta(int oldValue, int newValue, int numBits);
    // A value read into the new base at the mirrored position, the delta past deltaCount bits.
    void KeepMirroredChange(int value, int numBits, int deltaCount);
    // The numBits field the read delta holds at bit at; false where it is short or near the
    // buffer's end.
    bool MirroredDeltaField(int64_t at, int numBits, int& value) const;
    int MirroredDeltaBit(int64_t at) const { return (mirrorDeltaIn[at >> 3] >> (at & 7)) & 1; }
    // A read counter at the mirrored position with its delta bit clear, passed; a counter's
    // changed value is for the plain paths.
    bool ReadPassedMirrored(int numBits, int& value);
    // A read field at the mirrored position whose delta bit is set: the value
    // taken from the delta and patched into the new base.
    bool ReadMirroredChange(int numBits, int& value);
    bool ReadMirroredDeltaChange(int oldValue, int numBits, int& value);
    // The field paths past the inline ones; the flag tells a field at the mirrored position that
    // differs from the base (its delta bit set, when read). A written field's mirrored change is
    // inline, so WriteBits has only the plain paths here.
    void WriteBitsOutOfLine(int value, int numBits);
    // A written field at the mirrored position that differs from the base.
    void WriteChangedMirrored(int value, int numBits);
    void WriteDeltaOutOfLine(int oldValue, int newValue, int numBits, bool differsMirrored);
    int ReadBitsOutOfLine(int numBits, bool changedMirrored);
    int ReadDeltaOutOfLine(int oldValue, int numBits, bool changedMirrored);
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

// The fast paths, inline: a field equal to its base at the mirrored position. Everything else
// goes out of line, so that the callers' loops stay small.

inline int vxBitMsgDelta::FieldAt(const byte* data, int64_t bit, int numBits) {
    const int count = numBits < 0 ? -numBits : numBits;
    const uint64_t word = vxBitMsg::LoadWord(data + (bit >> 3));
    uint32_t stored = static_cast<uint32_t>((word >> (bit & 7)) & ((uint64_t(1) << count) - 1));
    if (numBits < 0 && (stored & (1u << (count - 1))) != 0) {
        stored |= ~0u << count;
    }
    return static_cast<int>(stored);
}

inline bool vxBitMsgDelta::MirrorBase(int numBits, int& baseValue) const {
    const int count = numBits < 0 ? -numBits : numBits;
    if (mirrorBit + count > mirrorEnd || deltaBit >= deltaEnd || !vxBitMsg::IsGoodCount(numBits)) {
        return false;
    }
    baseValue = FieldAt(mirrorData, mirrorBit, numBits);
    return true;
}

inline void vxBitMsgDelta::PassMirrored(int numBits) {
    mirrorBit += numBits < 0 ? -numBits : numBits;
    deltaBit++;
}

// The new base's word: its own bits below the field (one byte, so the load is fed by the last
// store; a whole word overlapping two stores would wait for both), the field, and above it the
// base's bits, which the new base's bytes there still copy.
inline void vxBitMsgDelta::KeepMirroredChange(int value, int numBits, int deltaCount) {
    if (!baseCopied) {
        CopyBase();
    }
    const int count = numBits < 0 ? -numBits : numBits;
    const int64_t at = mirrorBit >> 3;
    const int shift = static_cast<int>(mirrorBit & 7);
    byte* out = mirrorNewData + at;
    const uint64_t below = (uint64_t(1) << shift) - 1;
    const uint64_t field = (static_cast<uint32_t>(value) & ((uint64_t(1) << count) - 1)) << shift;
    const uint64_t above = vxBitMsg::LoadWord(mirrorData + at) & ~((uint64_t(1) << (shift + count)) - 1);
    vxBitMsg::StoreWord(out, (out[0] & below) | field | above);
    mirrorBit += count;
    deltaBit += deltaCount;
    changed = true;
}

inline bool vxBitMsgDelta::WroteMirroredChange(int value, int numBits, uint64_t deltaBits, int deltaCount) {
    if (!vxBitMsg::FitsInBits(value, numBits)) {
        return false;
    }
    // A field starting in the delta's byte at needs the 8 bytes from there cleared.
    const int64_t at = deltaBit >> 3;
    if (at + 8 > deltaCleared && !ClearDeltaTo(at + 8)) {
        return false;
    }
    byte* out = mirrorDeltaOut + at;
    vxBitMsg::StoreWord(out, out[0] | (deltaBits << (deltaBit & 7)));
    KeepMirroredChange(value, numBits, deltaCount);
    return true;
}

inline void vxBitMsgDelta::WriteBits(int value, int numBits) {
    int baseValue;
    if (MirrorBase(numBits, baseValue)) {
        if (baseValue == value) {
            PassMirrored(numBits);
            return;
        }
        WriteChangedMirrored(value, numBits);
        return;
    }
    if (IsPlain()) {
        writeDelta->WriteBits(value, numBits);
        changed = true;
        return;
    }
    WriteBitsOutOfLine(value, numBits);
}

inline void vxBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
    int baseValue;
    const bool mirrored = MirrorBase(numBits, baseValue);
    if (mirrored && baseValue == newValue) {
        PassMirrored(numBits);
        return;
    }
    if (IsPlain()) {
        writeDelta->WriteDelta(oldValue, newValue, numBits);
        changed = true;
        return;
    }
    WriteDeltaOutOfLine(oldValue, newValue, numBits, mirrored);
}

inline int vxBitMsgDelta::ReadBits(int numBits) {
    int value;
    const bool mirrored = MirrorBase(numBits, value);
    if (mirrored && MirroredDeltaBit(deltaBit) == 0) {
        PassMirrored(numBits);
        return value;
    }
    if (IsPlain()) {
        changed = true;
        return readDelta->ReadBits(numBits);
    }
    return ReadBitsOutOfLine(numBits, mirrored);
}

inline int vxBitMsgDelta::ReadDelta(int oldValue, int numBits) {
    int value;
    const bool mirrored = MirrorBase(numBits, value);
    if (mirrored && MirroredDeltaBit(deltaBit) == 0) {
        PassMirrored(numBits);
        return value;
    }
    if (IsPlain()) {
        // Past the end of the data the flag reads -1, which keeps the old value.
        changed = true;
        return readDelta->ReadBits(1) == 1 ? readDelta->ReadBits(numBits) : oldValue;
    }
    return ReadDeltaOutOfLine(oldValue, numBits, mirrored);
}

#endif
