// Bit messages: field packing, overflow handling, strings and data, delta values and
// counters, and the direction packing of snapshots.
#include "core/lib/BitMsg.h"

#include <climits>
#include <cstdlib>

#include "core/lib/Dict.h"
#include "core/lib/Lib.h"

void vxBitMsg::BadLength(int length) { vxLib::Error("vxBitMsg::Init: bad length %i", length); }

// The setters keep a partly used byte only where a byte exists, so no position can point
// before the buffer.
void vxBitMsg::SetSize(int size) {
    curSize = size < 0 ? 0 : (size > maxSize ? maxSize : size);
    if (curSize == 0) {
        writeBit = 0;
    }
}

void vxBitMsg::SetWriteBit(int bit) {
    writeBit = curSize > 0 ? bit & 7 : 0;
    if (writeBit != 0 && writeData != nullptr) {
        writeData[curSize - 1] &= static_cast<byte>((1 << writeBit) - 1);
    }
}

void vxBitMsg::SetReadCount(int bytes) const {
    readCount = bytes < 0 ? 0 : (bytes > maxSize ? maxSize : bytes);
    if (readCount == 0) {
        readBit = 0;
    }
}

void vxBitMsg::SetReadBit(int bit) const { readBit = readCount > 0 ? bit & 7 : 0; }

bool vxBitMsg::CheckOverflow(int numBits) { return OverflowBits(numBits); }

// Empties the message when the bits do not fit and overflow is allowed; the value that did
// not fit is dropped, and so is everything written before it.
bool vxBitMsg::OverflowBits(int64_t numBits) {
    const int64_t fullBits = static_cast<int64_t>(maxSize) * 8;
    if (numBits <= fullBits - BitsWritten()) {
        return false;
    }
    if (!allowOverflow) {
        vxLib::FatalError("vxBitMsg: overflow without allowOverflow set");
    }
    if (numBits > fullBits) {
        vxLib::FatalError("vxBitMsg: %lld bits is > full message size", static_cast<long long>(numBits));
    }
    vxLib::Printf("vxBitMsg: overflow\n");
    curSize = 0;
    writeBit = 0;
    overflowed = true;
    return true;
}

byte* vxBitMsg::GetByteSpace(int length) {
    if (writeData == nullptr) {
        vxLib::FatalError("vxBitMsg::GetByteSpace: cannot write to message");
    }
    if (length < 0) {
        vxLib::Error("vxBitMsg::GetByteSpace: bad length %i", length);
    }
    writeBit = 0;
    if (length <= maxSize - curSize) {
        byte* space = writeData + curSize;
        curSize += length;
        return space;
    }
    // Either ends the program or empties the message; the reserved bytes then begin it.
    OverflowBits(static_cast<int64_t>(length) * 8);
    curSize = length;
    return writeData;
}

// The checks of an unusual write, in order; false when an allowed overflow drops the value.
bool vxBitMsg::CheckWrite(int value, int numBits) {
    if (writeData == nullptr) {
        vxLib::Error("vxBitMsg::WriteBits: cannot write to message");
    }
    if (numBits == 0 || numBits < -31 || numBits > 32) {
        vxLib::Error("vxBitMsg::WriteBits: bad numBits %i", numBits);
    }
    if (!FitsInBits(value, numBits)) {
        vxLib::Warning("vxBitMsg::WriteBits: value overflow %d %d", value, numBits);
    }
    return !OverflowBits(numBits < 0 ? -numBits : numBits);
}

void vxBitMsg::WriteBitsChecked(int value, int numBits) {
    const int count = numBits < 0 ? -numBits : numBits;
    const bool routine = writeData != nullptr && IsGoodCount(numBits) && FitsInBits(value, numBits) &&
                         count <= static_cast<int64_t>(maxSize) * 8 - BitsWritten();
    if (!routine && !CheckWrite(value, numBits)) {
        return;
    }
    // Above the used bits of the last byte, then in whole new bytes, least significant first.
    const uint64_t mask = (uint64_t(1) << count) - 1;
    uint64_t bits = (static_cast<uint32_t>(value) & mask) << writeBit;
    byte* dest = writeData + curSize;
    if (writeBit != 0) {
        dest--;
        bits |= *dest;
    }
    const int total = writeBit + count;
    const int length = (total + 7) >> 3;
    for (int i = 0; i < length; i++) {
        dest[i] = static_cast<byte>(bits >> (8 * i));
    }
    curSize = static_cast<int>(dest - writeData) + length;
    writeBit = total & 7;
}

int vxBitMsg::ReadBitsChecked(int numBits) const {
    const int count = numBits < 0 ? -numBits : numBits;
    if (readData == nullptr || !IsGoodCount(numBits)) {
        FailRead(numBits);
    }
    if (BitsLeftToRead() < count) {
        return -1;
    }
    const int index = readBit != 0 ? readCount - 1 : readCount;
    const byte* src = readData + index;
    const int total = readBit + count;
    const int length = (total + 7) >> 3;
    uint64_t bits = 0;
    for (int i = 0; i < length; i++) {
        bits |= static_cast<uint64_t>(src[i]) << (8 * i);
    }
    uint32_t value = static_cast<uint32_t>((bits >> readBit) & ((uint64_t(1) << count) - 1));
    readCount = index + length;
    readBit = total & 7;
    if (numBits < 0 && (value & (1u << (count - 1))) != 0) {
        value |= ~0u << count;
    }
    return static_cast<int>(value);
}

void vxBitMsg::FailRead(int numBits) const {
    if (readData == nullptr) {
        vxLib::FatalError("vxBitMsg::ReadBits: cannot read from message");
    }
    vxLib::FatalError("vxBitMsg::ReadBits: bad numBits %i", numBits);
    abort();  // the fatal error never returns
}

void vxBitMsg::WriteString(const char* s, int maxLength, bool make7Bit) {
    if (s == nullptr) {
        GetByteSpace(1)[0] = 0;
        return;
    }
    const size_t length = strlen(s);
    const size_t limit = static_cast<unsigned int>(maxLength);
    size_t count;
    if (maxLength == 0) {
        count = 0;  // no room for any character, but the string stays terminated
    } else if (limit > length) {
        count = length;
    } else {
        count = limit - 1;
    }
    if (count > static_cast<size_t>(INT_MAX - 1)) {
        count = INT_MAX - 1;  // far beyond any message; GetByteSpace reports it
    }
    byte* dest = GetByteSpace(static_cast<int>(count) + 1);
    const byte* src = reinterpret_cast<const byte*>(s);
    if (make7Bit) {
        for (size_t i = 0; i < count; i++) {
            dest[i] = src[i] >= 0x80 ? '.' : src[i];
        }
    } else {
        memcpy(dest, src, count);
    }
    dest[count] = 0;
}

int vxBitMsg::ReadString(char* buffer, int bufferSize) const {
    if (readData == nullptr) {
        vxLib::FatalError("vxBitMsg::ReadBits: cannot read from message");
    }
    readBit = 0;
    int stored = 0;
    while (readCount < curSize) {
        byte c = readData[readCount++];
        if (c == 0 || c == 255) {
            break;
        }
        if (c == '%') {
            c = '.';  // a received text must never act as a format
        }
        if (stored < bufferSize - 1) {
            buffer[stored++] = static_cast<char>(c);
        }
    }
    if (bufferSize > 0) {
        buffer[stored] = '\0';
    }
    return stored;
}

void vxBitMsg::WriteData(const void* data, int length) {
    byte* dest = GetByteSpace(length);
    if (length > 0) {
        memcpy(dest, data, static_cast<size_t>(length));
    }
}

int vxBitMsg::ReadData(void* data, int length) const {
    if (length < 0) {
        vxLib::Error("vxBitMsg::ReadData: bad length %i", length);
    }
    readBit = 0;
    const int remaining = readData != nullptr ? GetRemainingData() : 0;
    const int count = length < remaining ? length : remaining;
    if (data != nullptr && count > 0) {
        memcpy(data, readData + readCount, static_cast<size_t>(count));
    }
    readCount += count;
    return count;
}

void vxBitMsg::WriteNetAddress(const vxNetAdr& adr) {
    byte* dest = GetByteSpace(4);
    memcpy(dest, adr.ip, 4);
    WriteBits(adr.port, 16);
}

// The address bytes are read from the current bit position: writers place an address at a
// byte boundary.
void vxBitMsg::ReadNetAddress(vxNetAdr& adr) const {
    adr.type = NA_IP;
    for (int i = 0; i < 4; i++) {
        adr.ip[i] = static_cast<uint8_t>(ReadBits(8));
    }
    adr.port = static_cast<uint16_t>(ReadBits(16));
}

static uint32_t LowMask(int bits) { return bits >= 32 ? ~0u : (1u << bits) - 1; }

static int HighestBitPlusOne(uint32_t x) {
    int length = 0;
    while (x != 0) {
        length++;
        x >>= 1;
    }
    return length;
}

// The length of the changed low part, then that part of the new value. A change of the
// counter's top bit has a length (width) that the length field cannot hold; it is sent as the
// largest length followed by an impossible part (one that leaves that part's top bit as it
// was, which a real change of that length never does), and then the whole new counter.
void vxBitMsg::WriteDeltaCounter(int oldValue, int newValue, int width, int lengthBits) {
    const uint32_t widthMask = LowMask(width);
    const uint32_t changed = (static_cast<uint32_t>(oldValue) ^ static_cast<uint32_t>(newValue)) & widthMask;
    const int length = HighestBitPlusOne(changed);
    if (length < width) {
        WriteBits(length, lengthBits);
        if (length > 0) {
            WriteBits(static_cast<int>(static_cast<uint32_t>(newValue) & LowMask(length)), length);
        }
        return;
    }
    const int largest = width - 1;
    WriteBits(largest, lengthBits);
    WriteBits(static_cast<int>(static_cast<uint32_t>(oldValue) & LowMask(largest)), largest);
    WriteBits(static_cast<int>(static_cast<uint32_t>(newValue) & widthMask), width);
}

int vxBitMsg::ReadDeltaCounter(int oldValue, int width, int lengthBits) const {
    const int length = ReadBits(lengthBits);
    if (length == 0) {
        return oldValue;
    }
    const int part = length > 0 ? ReadBits(length) : -1;
    if (part < 0) {
        return -1;  // past the end of the data
    }
    const uint32_t old = static_cast<uint32_t>(oldValue);
    const uint32_t topBit = 1u << (length - 1);
    if (length == width - 1 && ((static_cast<uint32_t>(part) ^ old) & topBit) == 0) {
        const uint32_t whole = static_cast<uint32_t>(ReadBits(width));
        return static_cast<int>((old & ~LowMask(width)) | (whole & LowMask(width)));
    }
    return static_cast<int>((old & ~LowMask(length)) | static_cast<uint32_t>(part));
}

void vxBitMsg::WriteDeltaByteCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 8, 3); }
void vxBitMsg::WriteDeltaShortCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 16, 4); }
void vxBitMsg::WriteDeltaLongCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 32, 5); }
int vxBitMsg::ReadDeltaByteCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 8, 3); }
int vxBitMsg::ReadDeltaShortCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 16, 4); }
int vxBitMsg::ReadDeltaLongCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 32, 5); }

// Values are compared exactly: a change of letter case is a change the peer must see.
bool vxBitMsg::WriteDeltaDict(const vxDict& dict, const vxDict* base) {
    bool changed = false;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        const vxKeyValue* baseKv = base != nullptr ? base->FindKey(kv->GetKey().c_str()) : nullptr;
        if (baseKv == nullptr || vxStr::Compare(baseKv->GetValue().c_str(), kv->GetValue().c_str()) != 0) {
            WriteString(kv->GetKey().c_str());
            WriteString(kv->GetValue().c_str());
            changed = true;
        }
    }
    WriteString("");
    if (base != nullptr) {
        for (int i = 0; i < base->GetNumKeyVals(); i++) {
            const vxKeyValue* baseKv = base->GetKeyVal(i);
            if (dict.FindKey(baseKv->GetKey().c_str()) == nullptr) {
                WriteString(baseKv->GetKey().c_str());
                changed = true;
            }
        }
    }
    WriteString("");
    return changed;
}

bool vxBitMsg::ReadDeltaDict(vxDict& dict, const vxDict* base) const {
    char key[1024];
    char value[1024];
    bool changed = false;
    if (base != nullptr) {
        dict = *base;
    } else {
        dict.Clear();
    }
    while (ReadString(key, sizeof(key)) != 0) {
        ReadString(value, sizeof(value));
        dict.Set(key, value);
        changed = true;
    }
    while (ReadString(key, sizeof(key)) != 0) {
        dict.Delete(key);
        changed = true;
    }
    return changed;
}

static void CheckDirBits(const char* function, int numBits) {
    if (numBits < 6 || numBits > 32) {
        vxLib::Error("%s: bad numBits %i", function, numBits);
    }
}

int vxBitMsg::DirToBits(const vxVec3& dir, int numBits) {
    CheckDirBits("vxBitMsg::DirToBits", numBits);
    const int n = numBits / 3;
    const int max = (1 << (n - 1)) - 1;
    const float bias = 0.5f / static_cast<float>(max);
    uint32_t bits = 0;
    for (int i = 0; i < 3; i++) {
        const float c = dir[i];
        int magnitude = vxMath::FloatToIntSat((std::fabs(c) + bias) * static_cast<float>(max));
        if (magnitude > max) {
            magnitude = max;  // a slightly long vector must not spill into the sign bit
        }
        const uint32_t group = (std::signbit(c) ? 1u << (n - 1) : 0u) | static_cast<uint32_t>(magnitude);
        bits |= group << (n * (2 - i));
    }
    return static_cast<int>(bits);
}

vxVec3 vxBitMsg::BitsToDir(int bits, int numBits) {
    CheckDirBits("vxBitMsg::BitsToDir", numBits);
    const int n = numBits / 3;
    const uint32_t max = (1u << (n - 1)) - 1;
    const float invMax = 1.0f / static_cast<float>(max);
    const uint32_t packed = static_cast<uint32_t>(bits);
    vxVec3 dir;
    for (int i = 0; i < 3; i++) {
        const uint32_t group = packed >> (n * (2 - i));
        const float magnitude = static_cast<float>(group & max);
        dir[i] = ((group >> (n - 1)) & 1u ? -magnitude : magnitude) * invMax;
    }
    // The classic bit-trick inverse square root with one Newton step, as the wire peers use.
    const float lengthSqr = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    uint32_t lengthBits;
    memcpy(&lengthBits, &lengthSqr, sizeof(lengthBits));
    const uint32_t seedBits = 0x5F3759DFu - (lengthBits >> 1);
    float r;
    memcpy(&r, &seedBits, sizeof(r));
    r = r * (1.5f - 0.5f * lengthSqr * r * r);
    dir.x *= r;
    dir.y *= r;
    dir.z *= r;
    return dir;
}
