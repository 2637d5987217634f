// vxBitMsg, the bit-packed message of network packets, snapshots, user commands and demos.
// It writes fields of 1 to 32 bits, least significant bit first, into a buffer the caller owns,
// and reads them back in the same order. Strings and raw data start at a byte boundary.
// Reading and writing keep separate positions; reading never changes the written data, so the
// read operations are const and a read-only message can be shared as const.
#ifndef VX_CORE_LIB_BITMSG_H
#define VX_CORE_LIB_BITMSG_H

#include <cstdint>
#include <cstring>

#include "core/lib/Lib.h"
#include "core/lib/NetAdr.h"
#include "core/math/Math.h"
#include "core/math/Vector.h"

class vxDict;

class vxBitMsg {
public:
    // The constructor and the Begin calls are inline: a snapshot makes and starts a message for
    // every entity state it writes.
    vxBitMsg()
        : writeData(nullptr),
          readData(nullptr),
          maxSize(0),
          curSize(0),
          writeBit(0),
          readCount(0),
          readBit(0),
          allowOverflow(false),
          overflowed(false) {}

    // Writing and reading over the same buffer.
    void Init(byte* data, int length) {
        if (length < 0) {
            BadLength(length);
        }
        writeData = data;
        readData = data;
        maxSize = length;
    }
    // A message that is only read; its size is set with SetSize.
    void Init(const byte* data, int length) {
        if (length < 0) {
            BadLength(length);
        }
        writeData = nullptr;
        readData = data;
        maxSize = length;
    }

    byte* GetWriteData() { return writeData; }
    const byte* GetReadData() const { return readData; }
    int GetMaxSize() const { return maxSize; }
    void SetAllowOverflow(bool set) { allowOverflow = set; }
    bool IsOverflowed() const { return overflowed; }

    // Write position. Setting the size and write bit back to earlier values removes what was
    // written since; SetWriteBit clears the bits above it in the last byte so writes can go on.
    int GetSize() const { return curSize; }
    void SetSize(int size);
    int GetWriteBit() const { return writeBit; }
    void SetWriteBit(int bit);
    int GetNumBitsWritten() const { return static_cast<int>(BitsWritten()); }
    int GetRemainingSpace() const { return maxSize - curSize; }
    int GetRemainingWriteBits() const { return static_cast<int>(static_cast<int64_t>(maxSize) * 8 - BitsWritten()); }

    // Read position.
    int GetReadCount() const { return readCount; }
    void SetReadCount(int bytes) const;
    int GetReadBit() const { return readBit; }
    // 0 realigns the reader to the next byte.
    void SetReadBit(int bit) const;
    int GetNumBitsRead() const { return static_cast<int>(BitsRead()); }
    int GetRemainingReadBits() const { return static_cast<int>(BitsLeftToRead()); }
    // Bytes from the read position to the end of the written data.
    int GetRemainingData() const { return curSize > readCount ? curSize - readCount : 0; }

    void BeginWriting() {
        curSize = 0;
        writeBit = 0;
        overflowed = false;
    }
    void BeginReading() const {
        readCount = 0;
        readBit = 0;
    }

    // Whether writing numBits more bits overflowed (and emptied) the message.
    bool CheckOverflow(int numBits);
    // Room for length bytes at the next byte boundary, to be written directly.
    byte* GetByteSpace(int length);

    // numBits 1 to 32 writes unsigned, -1 to -31 signed; out-of-range values warn and keep
    // their low bits.
    void WriteBits(int value, int numBits);
    void WriteBool(bool value) { WriteBits(value ? 1 : 0, 1); }
    void WriteChar(int c) { WriteBits(c, -8); }
    void WriteByte(int c) { WriteBits(c, 8); }
    void WriteShort(int c) { WriteBits(c, -16); }
    void WriteUShort(int c) { WriteBits(c, 16); }
    void WriteLong(int c) { WriteBits(c, 32); }
    void WriteFloat(float f);
    void WriteFloat(float f, int exponentBits, int mantissaBits);
    void WriteDir(const vxVec3& dir, int numBits) { WriteBits(DirToBits(dir, numBits), numBits); }
    // maxLength -1 for no limit; with make7Bit bytes of 0x80 and above travel as '.'.
    void WriteString(const char* s, int maxLength = -1, bool make7Bit = true);
    void WriteData(const void* data, int length);
    void WriteNetAddress(const vxNetAdr& adr);

    void WriteDelta(int oldValue, int newValue, int numBits);
    void WriteDeltaByteCounter(int oldValue, int newValue);
    void WriteDeltaShortCounter(int oldValue, int newValue);
    void WriteDeltaLongCounter(int oldValue, int newValue);
    // Returns whether anything was written beside the two closing empty strings.
    bool WriteDeltaDict(const vxDict& dict, const vxDict* base);

    // Returns -1 when fewer than |numBits| bits are left.
    int ReadBits(int numBits) const;
    bool ReadBool() const { return ReadBits(1) == 1; }
    int ReadChar() const { return ReadBits(-8); }
    int ReadByte() const { return ReadBits(8); }
    int ReadShort() const { return ReadBits(-16); }
    int ReadUShort() const { return ReadBits(16); }
    int ReadLong() const { return ReadBits(32); }
    float ReadFloat() const;
    float ReadFloat(int exponentBits, int mantissaBits) const;
    vxVec3 ReadDir(int numBits) const { return BitsToDir(ReadBits(numBits), numBits); }
    // Stops at a 0 or 255 byte or the end of the data; '%' arrives as '.'. Returns the number
    // of characters stored (at most bufferSize - 1; the rest of a longer string is dropped).
    int ReadString(char* buffer, int bufferSize) const;
    // A null destination only skips. Returns the number of bytes actually read.
    int ReadData(void* data, int length) const;
    void ReadNetAddress(vxNetAdr& adr) const;

    int ReadDelta(int oldValue, int numBits) const;
    int ReadDeltaByteCounter(int oldValue) const;
    int ReadDeltaShortCounter(int oldValue) const;
    int ReadDeltaLongCounter(int oldValue) const;
    // Returns whether any pair was set or deleted.
    bool ReadDeltaDict(vxDict& dict, const vxDict* base) const;

    // A unit direction in numBits / 3 bits per component: sign bit over a rounded magnitude.
    static int DirToBits(const vxVec3& dir, int numBits);
    static vxVec3 BitsToDir(int bits, int numBits);

private:
    friend class vxBitMsgDelta;

    // Init's error, out of line.
    [[noreturn]] static void BadLength(int length);

    byte* writeData;
    const byte* readData;
    int maxSize;
    int curSize;
    int writeBit;
    mutable int readCount;
    mutable int readBit;
    bool allowOverflow;
    bool overflowed;

    // Bit counts in 64 bits so that no buffer size can overflow them.
    int64_t BitsWritten() const { return static_cast<int64_t>(curSize) * 8 - ((8 - writeBit) & 7); }
    int64_t BitsRead() const { return static_cast<int64_t>(readCount) * 8 - ((8 - readBit) & 7); }
    int64_t BitsLeftToRead() const { return static_cast<int64_t>(curSize) * 8 - BitsRead(); }
    bool OverflowBits(int64_t numBits);
    // 1 to 32, or -1 to -31.
    static bool IsGoodCount(int numBits) { return static_cast<unsigned int>(numBits + 31) <= 63u && numBits != 0; }
    // A count of 32 is never range-checked.
    static bool FitsInBits(int value, int numBits) {
        if (numBits > 0) {
            return numBits >= 32 || (static_cast<uint32_t>(value) >> numBits) == 0;
        }
        const int count = -numBits;
        return ((static_cast<uint32_t>(value) + (1u << (count - 1))) >> count) == 0;
    }
    bool CheckWrite(int value, int numBits);
    // The full paths of WriteBits and ReadBits, byte by byte, with every check.
    void WriteBitsChecked(int value, int numBits);
    int ReadBitsChecked(int numBits) const;
    // Eight stored bytes as one little-endian word, on either host order.
    // Written out so that compilers make one load or store of it (byte-reversed where need be).
    static uint64_t LoadWord(const byte* b) {
        return static_cast<uint64_t>(b[0]) | (static_cast<uint64_t>(b[1]) << 8) | (static_cast<uint64_t>(b[2]) << 16) |
               (static_cast<uint64_t>(b[3]) << 24) | (static_cast<uint64_t>(b[4]) << 32) |
               (static_cast<uint64_t>(b[5]) << 40) | (static_cast<uint64_t>(b[6]) << 48) |
               (static_cast<uint64_t>(b[7]) << 56);
    }
    static void StoreWord(byte* b, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // One store: byte by byte, a compiler that knows the top bytes are zero splits it.
        memcpy(b, &v, sizeof(v));
#else
        b[0] = static_cast<byte>(v);
        b[1] = static_cast<byte>(v >> 8);
        b[2] = static_cast<byte>(v >> 16);
        b[3] = static_cast<byte>(v >> 24);
        b[4] = static_cast<byte>(v >> 32);
        b[5] = static_cast<byte>(v >> 40);
        b[6] = static_cast<byte>(v >> 48);
        b[7] = static_cast<byte>(v >> 56);
#endif
    }
    // Whether the inline write of a field serves: a buffer, a good count, a value in range, and a
    // whole word of room from the field's first byte.
    bool CanWriteInline(int value, int numBits) const {
        const int at = writeBit != 0 ? curSize - 1 : curSize;
        return writeData != nullptr && IsGoodCount(numBits) && FitsInBits(value, numBits) && at <= maxSize - 8;
    }
    // A field of up to 33 bits, already masked, by one word store.
    void StoreField(uint64_t bits, int count);
    // A set bit and then the value in numBits, in one store where the inline write serves;
    // false where the caller must write the two fields.
    bool WriteFlagged(int value, int numBits);
    // A single 0 bit. The bits above the write bit of the last byte are always zero (every write
    // and SetWriteBit keep them so), so within that byte nothing needs storing.
    void WriteZeroBit();
    [[noreturn]] void FailRead(int numBits) const;
    void WriteDeltaCounter(int oldValue, int newValue, int width, int lengthBits);
    int ReadDeltaCounter(int oldValue, int width, int lengthBits) const;
};

// The usual field is written and read inline with one word store or load; anything else (no
// buffer, a bad count, a value out of range, the last bytes of the buffer) goes out of line.
inline void vxBitMsg::WriteBits(int value, int numBits) {
    if (!CanWriteInline(value, numBits)) {
        WriteBitsChecked(value, numBits);
        return;
    }
    const int count = numBits < 0 ? -numBits : numBits;
    StoreField(static_cast<uint32_t>(value) & ((uint64_t(1) << count) - 1), count);
}

inline bool vxBitMsg::WriteFlagged(int value, int numBits) {
    if (!CanWriteInline(value, numBits)) {
        return false;
    }
    const int count = numBits < 0 ? -numBits : numBits;
    const uint64_t field = static_cast<uint32_t>(value) & ((uint64_t(1) << count) - 1);
    StoreField((field << 1) | 1u, count + 1);
    return true;
}

// The value lands above the used bits of the last byte. The bytes past the field are beyond the
// written size and become zero; loading them first would wait on the last store.
inline void vxBitMsg::StoreField(uint64_t bits, int count) {
    const int at = writeBit != 0 ? curSize - 1 : curSize;
    bits <<= writeBit;
    if (writeBit != 0) {
        bits |= writeData[at];
    }
    StoreWord(writeData + at, bits);
    const int total = writeBit + count;
    curSize = at + ((total + 7) >> 3);
    writeBit = total & 7;
}

inline void vxBitMsg::WriteZeroBit() {
    if (writeData == nullptr || (writeBit == 0 && curSize >= maxSize)) {
        WriteBitsChecked(0, 1);
        return;
    }
    if (writeBit == 0) {
        writeData[curSize++] = 0;
    }
    writeBit = (writeBit + 1) & 7;
}

inline int vxBitMsg::ReadBits(int numBits) const {
    const int index = readBit != 0 ? readCount - 1 : readCount;
    const int count = numBits < 0 ? -numBits : numBits;
    if (readData == nullptr || !IsGoodCount(numBits) || index > maxSize - 8 || BitsLeftToRead() < count) {
        return ReadBitsChecked(numBits);
    }
    // The mask drops the bytes of the word past the field.
    const int total = readBit + count;
    uint32_t value = static_cast<uint32_t>((LoadWord(readData + index) >> readBit) & ((uint64_t(1) << count) - 1));
    readCount = index + ((total + 7) >> 3);
    readBit = total & 7;
    if (numBits < 0 && (value & (1u << (count - 1))) != 0) {
        value |= ~0u << count;
    }
    return static_cast<int>(value);
}

// A change is the set bit and the value; no change, a clear bit.
inline void vxBitMsg::WriteDelta(int oldValue, int newValue, int numBits) {
    if (oldValue == newValue) {
        WriteZeroBit();
    } else if (!WriteFlagged(newValue, numBits)) {
        WriteBits(1, 1);
        WriteBits(newValue, numBits);
    }
}

inline int vxBitMsg::ReadDelta(int oldValue, int numBits) const {
    // Out of data the flag reads as -1, and the value then reads as -1 too.
    if (ReadBits(1) != 0) {
        return ReadBits(numBits);
    }
    return oldValue;
}

inline void vxBitMsg::WriteFloat(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    WriteBits(bits, 32);
}

inline void vxBitMsg::WriteFloat(float f, int exponentBits, int mantissaBits) {
    WriteBits(vxMath::FloatToBits(f, exponentBits, mantissaBits), 1 + exponentBits + mantissaBits);
}

inline float vxBitMsg::ReadFloat() const {
    const int bits = ReadBits(32);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

inline float vxBitMsg::ReadFloat(int exponentBits, int mantissaBits) const {
    return vxMath::BitsToFloat(ReadBits(1 + exponentBits + mantissaBits), exponentBits, mantissaBits);
}

#endif
