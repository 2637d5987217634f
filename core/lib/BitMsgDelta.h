// vxBitMsgDelta writes a state as differences against a base state and reads it back. The
// base is read in step with writing; the new base receives every value in full for the next
// round; the delta message carries a changed bit per value plus the values that differ.
// The bit fields, which make up nearly all of a state, compare and write in one pass over the
// three messages' buffers: a field equal to its base inline, a changed one written inline or
// read out of line; strings, data, dictionaries and counters take the plain paths.
#ifndef VX_CORE_LIB_BITMSGDELTA_H
#define VX_CORE_LIB_BITMSGDELTA_H

#include <cassert>
#include <cstdint>

#include "core/lib/BitMsg.h"

class vxDict;

// A cursor's field must inline into its caller's code: called out of line, the cursor's address
// escapes and its positions go back to memory.
#if defined(__GNUC__)
#define VX_CURSOR_INLINE inline __attribute__((always_inline))
#else
#define VX_CURSOR_INLINE inline
#endif
// The same for the delta's own bit fields: a state of many fields would otherwise call them out
// of line, where a field's width is no longer a constant.
#define VX_FIELD_INLINE VX_CURSOR_INLINE

class vxBitMsgDelta {
public:
    // A caller that calls Finish after the last field of every state lets the fields store only
    // what differs from the base until then. A state dropped unchanged needs no Finish.
    explicit vxBitMsgDelta(bool callsFinish = false);

    // Any message but the delta may be null.
    void InitWriting(const vxBitMsg* base, vxBitMsg* newBase, vxBitMsg* delta);
    void InitReading(const vxBitMsg* base, vxBitMsg* newBase, const vxBitMsg* delta);
    // Only whether a state written next equals the base, nothing written anywhere: a field equal
    // to the base's at its place passes as an unchanged one does, and at anything else (a field
    // that differs, a string, data, a dictionary, a field past the base's end) the state counts
    // as changed, so that the caller writes it properly. A state found unchanged here is
    // unchanged for InitWriting too. It needs no Finish.
    void InitComparing(const vxBitMsg* base);
    bool HasChanged() const { return changed; }
    // Comparing only: a run of bit fields packed by a FieldRun, compared with the base in one
    // load, with the outcome of writing each in turn.
    void CompareFields(uint64_t fields, int count);
    // Writing: a run of numFields bit fields packed by a FieldRun (count bits), passed in one
    // load when the base holds them all at the mirrored position, each with its clear delta bit;
    // false where they must be written one by one, nothing written.
    bool PassedFields(uint64_t fields, int count, int numFields);

    // The layout of a few bit fields that a caller compares as one run, laid out once and packed
    // for each state. A field its width cannot hold declines to pack; the caller then writes the
    // fields one by one, which finds the change.
    class FieldRun {
    public:
        // False for a bad width and for a run past one word load's reach; the run then never packs.
        bool AddField(int numBits);
        bool Pack(uint64_t& fields, int index, int value) const;
        bool Packs() const { return good; }
        int Bits() const { return bits; }

    private:
        static const int MAX_FIELDS = 4;
        uint32_t mask[MAX_FIELDS] = {};
        uint32_t outside[MAX_FIELDS] = {};  // the bits above the width, the mask's complement
        uint32_t bias[MAX_FIELDS] = {};     // moves a signed field's range to the unsigned one
        int shift[MAX_FIELDS] = {};
        int count = 0;
        int bits = 0;
        bool good = true;
    };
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

    // A run of bit fields with the mirror's positions held in locals: an unchanged field costs
    // no store, where through the delta each field's positions go back to memory. While a cursor
    // lives, the state's fields go through it alone; it hands the positions back when it ends.
    class Cursor {
    public:
        explicit Cursor(vxBitMsgDelta& msg);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        void WriteBits(int value, int numBits);
        int ReadBits(int numBits);

    private:
        // The cursor's own address never leaves it, so its members stay in registers; the plain
        // paths go through the delta with the positions stored first and loaded after.
        void Load();
        void Store() const;
        bool Mirrors(int numBits) const;
        // The mirror's changed fields as the delta's, on the cursor's positions; a written change
        // is the delta's own.
        bool ReadChange(int numBits, int& value);
        void KeepChange(int value, int count, int deltaCount);

        // Only what every field needs, so that a loop of them keeps all in registers; a change
        // takes the rest from the delta.
        vxBitMsgDelta& delta;
        const byte* data;
        const byte* deltaIn;
        int64_t bit;
        int64_t end;
        int64_t deltaBit;
        int64_t deltaEnd;
    };

private:
    const vxBitMsg* base;
    vxBitMsg* newBase;
    vxBitMsg* writeDelta;
    const vxBitMsg* readDelta;
    bool changed;
    bool callsFinish;
    bool comparing;
    // The mirror (see StartReadMirror): the base's bytes, the bit both the base and the new base are
    // at, and the end no mirrored field may pass (0 once the plain paths serve); the delta's bit
    // (written or read) and the end of the delta bits the mirror may use; reading, whether the
    // new base holds the base's bytes yet.
    const byte* mirrorData;
    int64_t mirrorBit;
    int64_t mirrorEnd;
    int64_t deltaBit;
    int64_t deltaEnd;
    bool baseCopied;
    // The new base's and the delta's bytes while the mirror holds (the delta's as written or
    // read), and for reading the bit from which a word would pass the delta's buffer.
    byte* mirrorNewData;
    byte* mirrorDeltaOut;
    const byte* mirrorDeltaIn;
    int64_t deltaWordEnd;
    // While comparing and nothing has differed, the mirror's end; 0 otherwise, so that writing
    // passes its check at the cost of one compare.
    int64_t compareEnd;

    // Sends the changed bit for a value compared with the base; true when the value follows.
    bool WriteChangedBit(bool differs);
    // The changed bit and the value of a field that differs from its base.
    void WriteFlaggedValue(int value, int numBits);
    // The mirror, with callsFinish only: while the base and the new base share their layout, a
    // field at the shared position. The new base receives the base's bytes whole (writing, at
    // the start; reading, at the first difference or the end); an unchanged field costs a load
    // of the base and two bit counts, its delta bit a clear one in bytes cleared ahead; a
    // differing field writes the new base's word at it and stores its bits in the delta. The
    // messages' positions are set only when the mirror ends. Without callsFinish the plain
    // paths serve every field, so that the messages are right after each.
    void StartReadMirror();
    void StartWriteMirror();
    void StartBaseMirror();
    // Writing, at the mirror's start: every byte a mirrored field can reach made ready at once,
    // so that no field checks its room or fills a gap. The new base holds the base's bytes up to
    // the mirror's end, and the delta's bytes past its written ones up to the most the mirrored
    // fields can put are clear.
    void PrepareWriteMirror(int64_t end);
    // The plain paths take over: the messages' positions set, the new base's copied bits above
    // the mirrored ones cleared.
    void EndMirror();
    void LeaveMirror() {
        if (mirrorEnd != 0) {
            EndMirror();
        }
    }
    void CopyBase();
    // InitComparing without a base, or with one that holds nothing: changed from the start.
    void InitComparingNothing(const vxBitMsg* base);
    // The fields both comparing set-ups give; the mirror ends at end bits of data.
    void BeginComparing(const vxBitMsg* baseMsg, const byte* data, int64_t end, bool changedAlready);
    // The end no mirrored field of a base read from its start may pass: the bits it holds,
    // short of the last word a field's one load reads; 0 or less when it holds none.
    static int64_t BaseMirrorEnd(const vxBitMsg* base) {
        const int64_t held = static_cast<int64_t>(base->curSize) * 8;
        const int64_t wordEnd = (static_cast<int64_t>(base->maxSize) - 7) * 8;
        return held < wordEnd ? held : wordEnd;
    }
    // A comparison meets something other than an unchanged field: changed, and the fields after
    // it pass without a look.
    bool ComparedChange() {
        if (!comparing) {
            return false;
        }
        changed = true;
        mirrorEnd = 0;
        compareEnd = 0;
        return true;
    }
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
    // A field that differs from the base at the mirrored position: its bits, deltaCount of
    // them, stored in the delta and the value written into the new base; false where the plain
    // paths serve.
    bool WroteMirroredChange(int value, int numBits, uint64_t deltaBits, int deltaCount);
    // A change at the mirrored positions: the delta's bits stored over its byte at its bit, and
    // the new base's word at the field written whole from the base's word there with the field's
    // differing bits flipped.
    void StoreMirroredChange(uint64_t baseWord, uint64_t diff, int count, uint64_t deltaBits, int deltaCount);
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
    // A cursor's field past its inline paths, with the positions it holds.
    void WriteBitsAt(int64_t at, int64_t atDelta, int value, int numBits);
    int ReadBitsAt(int64_t at, int64_t atDelta, int numBits);
    static void PatchNewBase(byte* newData, const byte* baseData, int64_t bit, int value, int count);
};

// Every entity of a snapshot is compared first, so the set-up is inline.
inline void vxBitMsgDelta::InitComparing(const vxBitMsg* baseMsg) {
    const int64_t end = baseMsg != nullptr && baseMsg->readData != nullptr ? BaseMirrorEnd(baseMsg) : 0;
    if (end <= 0) {
        InitComparingNothing(baseMsg);
        return;
    }
    BeginComparing(baseMsg, baseMsg->readData, end, false);
}

inline void vxBitMsgDelta::BeginComparing(const vxBitMsg* baseMsg, const byte* data, int64_t end, bool changedAlready) {
    base = baseMsg;
    newBase = nullptr;
    writeDelta = nullptr;
    readDelta = nullptr;
    changed = changedAlready;
    comparing = true;
    mirrorData = data;
    mirrorBit = 0;
    mirrorEnd = end;
    compareEnd = end;
    deltaBit = 0;
    // No delta: its bit only counts fields, and never reaches this end. The mirror's other
    // messages are never looked at while comparing.
    deltaEnd = INT64_MAX;
}

// Low field first, as the message stores them; at most 57 bits, so that the run sits in one
// word load from any bit of its first byte.
inline bool vxBitMsgDelta::FieldRun::AddField(int numBits) {
    const int width = numBits < 0 ? -numBits : numBits;
    if (!good || count == MAX_FIELDS || !vxBitMsg::IsGoodCount(numBits) || bits + width > 57) {
        good = false;
        return false;
    }
    mask[count] = static_cast<uint32_t>((uint64_t(1) << width) - 1);
    outside[count] = ~mask[count];
    bias[count] = numBits < 0 ? 1u << (width - 1) : 0u;
    shift[count] = bits;
    count++;
    bits += width;
    return true;
}

// The range of vxBitMsg's fields: a value fits when, moved into the unsigned range, it has no
// bits above the width.
inline bool vxBitMsgDelta::FieldRun::Pack(uint64_t& fields, int index, int value) const {
    const uint32_t v = static_cast<uint32_t>(value);
    if (((v + bias[index]) & outside[index]) != 0) {
        return false;
    }
    fields |= static_cast<uint64_t>(v & mask[index]) << shift[index];
    return true;
}

inline void vxBitMsgDelta::CompareFields(uint64_t fields, int count) {
    assert(comparing && count >= 0 && count <= 57);
    // Once changed, the end is 0 and the fields after pass without a look.
    if (mirrorBit + count > mirrorEnd) {
        ComparedChange();
        return;
    }
    const uint64_t stored = vxBitMsg::LoadWord(mirrorData + (mirrorBit >> 3)) >> (mirrorBit & 7);
    if (((stored ^ fields) & ((uint64_t(1) << count) - 1)) != 0) {
        ComparedChange();
        return;
    }
    mirrorBit += count;
}

inline bool vxBitMsgDelta::PassedFields(uint64_t fields, int count, int numFields) {
    VX_ASSERT(!comparing && count >= numFields && count <= 57);
    if (mirrorBit + count > mirrorEnd) {
        return false;
    }
    const uint64_t stored = vxBitMsg::LoadWord(mirrorData + (mirrorBit >> 3)) >> (mirrorBit & 7);
    if (((stored ^ fields) & ((uint64_t(1) << count) - 1)) != 0) {
        return false;
    }
    mirrorBit += count;
    deltaBit += numFields;
    return true;
}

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
inline void vxBitMsgDelta::PatchNewBase(byte* newData, const byte* baseData, int64_t bit, int value, int count) {
    const int64_t at = bit >> 3;
    const int shift = static_cast<int>(bit & 7);
    byte* out = newData + at;
    const uint64_t below = (uint64_t(1) << shift) - 1;
    const uint64_t field = (static_cast<uint32_t>(value) & ((uint64_t(1) << count) - 1)) << shift;
    const uint64_t above = vxBitMsg::LoadWord(baseData + at) & ~((uint64_t(1) << (shift + count)) - 1);
    vxBitMsg::StoreWord(out, (out[0] & below) | field | above);
}

inline void vxBitMsgDelta::KeepMirroredChange(int value, int numBits, int deltaCount) {
    if (!baseCopied) {
        CopyBase();
    }
    const int count = numBits < 0 ? -numBits : numBits;
    PatchNewBase(mirrorNewData, mirrorData, mirrorBit, value, count);
    mirrorBit += count;
    deltaBit += deltaCount;
    changed = true;
}

// The new base holds the base's bits but where fields before this one changed, so its first byte
// at the field (whose low bits an earlier change may have written) and the base's word past that
// byte make the word the field's bits are flipped in. The bytes past the delta's bits are clear.
// Positions are read once, ahead of the byte stores.
VX_FIELD_INLINE void vxBitMsgDelta::StoreMirroredChange(uint64_t baseWord, uint64_t diff, int count, uint64_t deltaBits,
                                                        int deltaCount) {
    const int64_t bit = mirrorBit;
    const int64_t at = deltaBit;
    byte* newOut = mirrorNewData + (bit >> 3);
    byte* deltaOut = mirrorDeltaOut + (at >> 3);
    mirrorBit = bit + count;
    deltaBit = at + deltaCount;
    changed = true;
    const uint64_t word = ((baseWord & ~uint64_t(0xFF)) | newOut[0]) ^ (diff << (bit & 7));
    const uint64_t deltaWord = deltaOut[0] | (deltaBits << (at & 7));
    vxBitMsg::StoreWord(newOut, word);
    vxBitMsg::StoreWord(deltaOut, deltaWord);
}

inline bool vxBitMsgDelta::WroteMirroredChange(int value, int numBits, uint64_t deltaBits, int deltaCount) {
    if (!vxBitMsg::FitsInBits(value, numBits)) {
        return false;
    }
    const int count = numBits < 0 ? -numBits : numBits;
    const uint64_t word = vxBitMsg::LoadWord(mirrorData + (mirrorBit >> 3));
    const uint64_t diff = ((word >> (mirrorBit & 7)) ^ static_cast<uint32_t>(value)) & ((uint64_t(1) << count) - 1);
    StoreMirroredChange(word, diff, count, deltaBits, deltaCount);
    return true;
}

// Comparing, a field equal to the base's at the mirrored position passes in one bound check; a
// difference goes out of line. Writing, the same check against the mirror's end (the delta's
// room is within it) passes an equal field or stores a changed one inline.
VX_FIELD_INLINE void vxBitMsgDelta::WriteBits(int value, int numBits) {
    const int count = numBits < 0 ? -numBits : numBits;
    const int64_t end = mirrorBit + count;
    if (end <= compareEnd && vxBitMsg::IsGoodCount(numBits)) {
        if (FieldAt(mirrorData, mirrorBit, numBits) == value) {
            mirrorBit = end;
            return;
        }
        WriteChangedMirrored(value, numBits);
        return;
    }
    if (end <= mirrorEnd && vxBitMsg::IsGoodCount(numBits)) {
        const uint64_t word = vxBitMsg::LoadWord(mirrorData + (mirrorBit >> 3));
        const int baseValue = FieldAt(mirrorData, mirrorBit, numBits);
        if (baseValue == value) {
            PassMirrored(numBits);
            return;
        }
        // A changed field is common enough to stay inline: the set bit and the value into the
        // delta, the value into the new base. Comparing never comes here: its mirror's end is
        // the comparison's.
        VX_ASSERT(!comparing);
        if (vxBitMsg::FitsInBits(value, numBits)) {
            const uint64_t mask = (uint64_t(1) << count) - 1;
            const uint64_t field = static_cast<uint32_t>(value) & mask;
            const uint64_t diff = static_cast<uint32_t>(value ^ baseValue) & mask;
            StoreMirroredChange(word, diff, count, (field << 1) | 1, 1 + count);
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

VX_FIELD_INLINE void vxBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
    // The base holds every value in full.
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

VX_CURSOR_INLINE void vxBitMsgDelta::Cursor::Load() {
    data = delta.mirrorData;
    deltaIn = delta.mirrorDeltaIn;
    bit = delta.mirrorBit;
    end = delta.mirrorEnd;
    deltaBit = delta.deltaBit;
    deltaEnd = delta.deltaEnd;
}

VX_CURSOR_INLINE vxBitMsgDelta::Cursor::Cursor(vxBitMsgDelta& msg) : delta(msg) { Load(); }

VX_CURSOR_INLINE vxBitMsgDelta::Cursor::~Cursor() { Store(); }

// Once the plain paths serve, the positions are the messages' own and the mirror's stay unused.
VX_CURSOR_INLINE void vxBitMsgDelta::Cursor::Store() const {
    if (end != 0) {
        delta.mirrorBit = bit;
        delta.deltaBit = deltaBit;
    }
}

// MirrorBase on the cursor's positions.
VX_CURSOR_INLINE bool vxBitMsgDelta::Cursor::Mirrors(int numBits) const {
    const int count = numBits < 0 ? -numBits : numBits;
    return bit + count <= end && deltaBit < deltaEnd && vxBitMsg::IsGoodCount(numBits);
}

VX_CURSOR_INLINE void vxBitMsgDelta::Cursor::KeepChange(int value, int count, int deltaCount) {
    PatchNewBase(delta.mirrorNewData, data, bit, value, count);
    bit += count;
    deltaBit += deltaCount;
    delta.changed = true;
}

// ReadMirroredChange: the value after a set delta bit.
VX_CURSOR_INLINE bool vxBitMsgDelta::Cursor::ReadChange(int numBits, int& value) {
    const int count = numBits < 0 ? -numBits : numBits;
    const int64_t at = deltaBit + 1;
    if (at + count > deltaEnd || at >= delta.deltaWordEnd || !delta.baseCopied) {
        return false;
    }
    value = FieldAt(deltaIn, at, numBits);
    KeepChange(value, count, 1 + count);
    return true;
}

VX_CURSOR_INLINE void vxBitMsgDelta::Cursor::WriteBits(int value, int numBits) {
    if (Mirrors(numBits)) {
        if (FieldAt(data, bit, numBits) == value) {
            bit += numBits < 0 ? -numBits : numBits;
            deltaBit++;
            return;
        }
    }
    delta.WriteBitsAt(bit, deltaBit, value, numBits);
    Load();
}

VX_CURSOR_INLINE int vxBitMsgDelta::Cursor::ReadBits(int numBits) {
    int value;
    if (Mirrors(numBits)) {
        if (((deltaIn[deltaBit >> 3] >> (deltaBit & 7)) & 1) == 0) {
            value = FieldAt(data, bit, numBits);
            bit += numBits < 0 ? -numBits : numBits;
            deltaBit++;
            return value;
        }
        if (ReadChange(numBits, value)) {
            return value;
        }
    }
    value = delta.ReadBitsAt(bit, deltaBit, numBits);
    Load();
    return value;
}

#endif
