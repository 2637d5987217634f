// Library pointers, error relays and byte order.
#include "core/lib/Lib.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "core/lib/LibServices.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "core/math/Polynomial.h"
#include "core/simd/Simd.h"

// Holds the engine pointers, relays the core library's messages to common, and converts and packs
// integers and bytes. The pointers start null and the relays use common unchecked, so it must be
// set before the first message; only AssertFailed copes with a missing sys. The Little and Big
// conversions read a value's own bytes in the named order, which leaves it unchanged on a host of
// that order and swaps it on the other. BigInt32Indirect alone goes through a function pointer,
// chosen once from the host's byte order.
vxLibCommon* vxLib::common = nullptr;
vxLibSys* vxLib::sys = nullptr;
vxLibFileSystem* vxLib::fileSystem = nullptr;
vxLibCVarSystem* vxLib::cvarSystem = nullptr;

// Null until InitByteOrder runs; BigInt32Indirect fills it on demand, so it also works before
// Init.
static int (*bigInt32Convert)(int) = nullptr;

static bool HostIsBigEndian() {
    // The value 1 is stored as 01 00 on a little-endian host and 00 01 on a big-endian one, so a
    // first byte of 0 means big-endian.
    const uint16_t probe = 1;
    byte first;
    memcpy(&first, &probe, 1);
    return first == 0;
}

static int IdentityInt32(int value) { return value; }
static int SwapInt32(int value) {
    // Unsigned shifts bring in zeros, where a negative int would spread its sign bit. 0x11223344
    // becomes 0x44332211.
    uint32_t v = static_cast<uint32_t>(value);
    return static_cast<int>((v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24));
}

static void InitByteOrder() { bigInt32Convert = HostIsBigEndian() ? IdentityInt32 : SwapInt32; }

// The library's start, in its fixed order: later steps allocate through the earlier ones.
void vxLib::Init() {
    InitByteOrder();
    Mem_Init();
    vxStr::InitMemory();
    vxSIMD::Init();
    vxMath::Init();
    vxPolynomial::SelfTest();
    vxDict::Init();
}

// The heap goes down last, so the steps before it can still release what they allocated.
void vxLib::ShutDown() {
    vxDict::Shutdown();
    vxStr::ShutdownMemory();
    vxSIMD::Shutdown();
    Mem_Shutdown();
}

// The relays' bounded buffer: a longer message is cut there, always terminated.
static const int RELAY_TEXT_SIZE = 1024;

// Passes the arguments straight on, so the relay buffer's limit does not apply here.
void vxLib::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    common->VPrintf(fmt, args);
    va_end(args);
}

void vxLib::DeveloperPrintf(const char* fmt, ...) {
    char text[RELAY_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->DeveloperPrintf("%s", text);
}

void vxLib::Warning(const char* fmt, ...) {
    char text[RELAY_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->Warning("%s", text);
}

void vxLib::DeveloperWarning(const char* fmt, ...) {
    char text[RELAY_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->DeveloperWarning("%s", text);
}

void vxLib::Error(const char* fmt, ...) {
    char text[RELAY_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    // The arguments are closed before the relay because Error leaves by unwinding and nothing
    // after that call runs.
    va_end(args);
    common->Error("%s", text);
    abort();  // Error unwinds; never fall back into a caller that assumed it could not return
}

void vxLib::FatalError(const char* fmt, ...) {
    char text[RELAY_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->FatalError("%s", text);
    // Backs the promise that FatalError does not return, even if common's version did.
    abort();
}

void AssertFailed(const char* file, int line, const char* expression) {
    // An assertion can fail before the engine has set sys, and then the text goes to stderr.
    if (vxLib::sys) {
        vxLib::sys->DebugPrintf("\n\nASSERTION FAILED!\n%s(%d): '%s'\n", file, line, expression);
    } else {
        fprintf(stderr, "\n\nASSERTION FAILED!\n%s(%d): '%s'\n", file, line, expression);
    }
    abort();
}

bool IsBigEndian() { return HostIsBigEndian(); }

// Only the low 16 bits are used: 0x12345678 gives 0x5678 on a little-endian host and 0x7856 on a
// big-endian one. Results above 0x7fff come back negative.
short LittleInt16(int value) {
    const uint16_t host = static_cast<uint16_t>(value);
    byte b[2];
    memcpy(b, &host, 2);
    return static_cast<short>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int LittleInt32(int value) { return static_cast<int>(ReadLittleUInt32(&value)); }

unsigned int LittleUInt32(unsigned int value) { return ReadLittleUInt32(&value); }

float LittleFloat32(float value) {
    // The bytes are reordered as an integer and copied back with memcpy, so the bit pattern moves
    // without any numeric conversion.
    uint32_t bits = ReadLittleUInt32(&value);
    float result;
    memcpy(&result, &bits, 4);
    return result;
}

// Swaps from both ends inwards; the middle byte of an odd size stays, and sizes 0 and 1 change
// nothing.
static void ReverseBytes(byte* p, int size) {
    for (int i = 0, j = size - 1; i < j; i++, j--) {
        byte t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// Works in place, and only on a big-endian host. Each element is reversed by itself: with
// elementSize 2, the bytes 01 02 03 04 become 02 01 04 03.
void LittleRevBytes(void* data, int elementSize, int elementCount) {
    if (!HostIsBigEndian() || elementSize <= 1) {
        return;
    }
    byte* p = static_cast<byte*>(data);
    for (int i = 0; i < elementCount; i++, p += elementSize) {
        ReverseBytes(p, elementSize);
    }
}

static byte ReverseBits(byte b) {
    byte r = 0;
    for (int i = 0; i < 8; i++) {
        // Bit 0 is taken first and pushed up to bit 7 by the later shifts, so 0x16 becomes 0x68.
        r = static_cast<byte>((r << 1) | ((b >> i) & 1));
    }
    return r;
}

void LittleBitField(void* data, int size) {
    if (!HostIsBigEndian()) {
        return;
    }
    byte* p = static_cast<byte*>(data);
    // Reversing the bytes and then the bits in each mirrors the whole field: bit k moves to bit 8
    // * size - 1 - k. With size 2, bit 0 of the first byte ends as bit 7 of the second.
    ReverseBytes(p, size);
    for (int i = 0; i < size; i++) {
        p[i] = ReverseBits(p[i]);
    }
}

static uint32_t ReadBigUInt32(const void* data) {
    const byte* b = static_cast<const byte*>(data);
    // The casts come before the shifts because a byte promotes to signed int, and 0x80 or more
    // shifted by 24 would not fit.
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}

short BigInt16(int value) {
    const uint16_t host = static_cast<uint16_t>(value);
    byte b[2];
    memcpy(b, &host, 2);
    return static_cast<short>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

int BigInt32(int value) { return static_cast<int>(ReadBigUInt32(&value)); }

// Swapping is its own inverse, so one conversion serves both directions.
int BigToHost(int value) { return BigInt32(value); }

float BigFloat32(float value) {
    uint32_t bits = ReadBigUInt32(&value);
    float result;
    memcpy(&result, &bits, 4);
    return result;
}

void BigRevBytes(void* data, int elementSize, int elementCount) {
    if (HostIsBigEndian() || elementSize <= 1) {
        return;
    }
    byte* p = static_cast<byte*>(data);
    for (int i = 0; i < elementCount; i++, p += elementSize) {
        ReverseBytes(p, elementSize);
    }
}

int BigInt32Indirect(int value) {
    if (!bigInt32Convert) {
        InitByteOrder();
    }
    return bigInt32Convert(value);
}

// The lowest group comes first and bits 24 to 31 are dropped: 66051 gives 3, 8, 16, 0, which
// JoinSixBitGroups turns back into 66051.
void SplitSixBitGroups(byte out[4], int value) {
    const uint32_t v = static_cast<uint32_t>(value);
    out[0] = static_cast<byte>(v & 63);
    out[1] = static_cast<byte>((v >> 6) & 63);
    out[2] = static_cast<byte>((v >> 12) & 63);
    out[3] = static_cast<byte>((v >> 18) & 63);
}

// The bytes are not masked here, so each must be 0 to 63 or it spills into the next group.
int JoinSixBitGroups(const byte in[4]) {
    return static_cast<int>(static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 6) |
                            (static_cast<uint32_t>(in[2]) << 12) | (static_cast<uint32_t>(in[3]) << 18));
}

// Takes the upper 24 bits, highest group first, and drops the low eight: 0x12345678 gives 4, 35,
// 17, 22.
void SplitSixBitGroupsHigh(byte out[4], int value) {
    const uint32_t v = static_cast<uint32_t>(value);
    out[0] = static_cast<byte>((v >> 26) & 63);
    out[1] = static_cast<byte>((v >> 20) & 63);
    out[2] = static_cast<byte>((v >> 14) & 63);
    out[3] = static_cast<byte>((v >> 8) & 63);
}

// The low eight bits of the result are zero, so 4, 35, 17, 22 gives 0x12345600. A first group of
// 32 or more sets the sign bit.
int JoinSixBitGroupsHigh(const byte in[4]) {
    return static_cast<int>((static_cast<uint32_t>(in[0] & 63) << 26) | (static_cast<uint32_t>(in[1] & 63) << 20) |
                            (static_cast<uint32_t>(in[2] & 63) << 14) | (static_cast<uint32_t>(in[3] & 63) << 8));
}
