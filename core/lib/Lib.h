// The core library's services: the engine pointers it reports through, the print, warning and
// error relays, the assertion macro, byte-order conversion and the six-bit group packing used
// by network data.
#ifndef VX_CORE_LIB_LIB_H
#define VX_CORE_LIB_LIB_H

#include <cstddef>
#include <cstdint>

// The core library's views of the engine's objects (core/lib/LibServices.h).
class vxLibCommon;
class vxLibSys;
class vxLibFileSystem;
class vxLibCVarSystem;

#if defined(__GNUC__)
#define VX_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VX_PRINTF_LIKE(fmt, args)
#endif

typedef unsigned char byte;
typedef unsigned short word;
typedef unsigned int dword;

class vxLib {
public:
    // Set by the engine before Init, and again by the game's entry with the same values.
    static vxLibCommon* common;
    static vxLibSys* sys;
    static vxLibFileSystem* fileSystem;
    static vxLibCVarSystem* cvarSystem;

    static void Init();
    static void ShutDown();

    // The core library's messages, relayed to common. All but Printf format into a bounded
    // buffer and pass it on as "%s", so percent signs survive.
    static void Printf(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
    static void DeveloperPrintf(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
    static void Warning(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
    static void DeveloperWarning(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
    [[noreturn]] static void Error(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
    [[noreturn]] static void FatalError(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
};

[[noreturn]] void AssertFailed(const char* file, int line, const char* expression);

// Internal invariants, checked where the build defines VX_ASSERTS (the Debug tree) and
// compiled out elsewhere. Bad input is never an assertion: it keeps its warning or error.
#if defined(VX_ASSERTS) && VX_ASSERTS
#define VX_ASSERT(cond) ((cond) ? (void)0 : AssertFailed(__FILE__, __LINE__, #cond))
#else
#define VX_ASSERT(cond) ((void)0)
#endif

// Byte order. Data in files and archives is little-endian; the conversions read bytes, so
// they are right on either host order.
bool IsBigEndian();

short LittleInt16(int value);
int LittleInt32(int value);
unsigned int LittleUInt32(unsigned int value);
float LittleFloat32(float value);
void LittleRevBytes(void* data, int elementSize, int elementCount);
void LittleBitField(void* data, int size);

short BigInt16(int value);
int BigInt32(int value);
int BigToHost(int value);
float BigFloat32(float value);
void BigRevBytes(void* data, int elementSize, int elementCount);
int BigInt32Indirect(int value);

// Reading and writing little-endian values straight from stored bytes.
inline uint16_t ReadLittleUInt16(const void* p) {
    const byte* b = static_cast<const byte*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t ReadLittleUInt32(const void* p) {
    const byte* b = static_cast<const byte*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}
inline void WriteLittleUInt16(void* p, uint16_t v) {
    byte* b = static_cast<byte*>(p);
    b[0] = static_cast<byte>(v);
    b[1] = static_cast<byte>(v >> 8);
}
inline void WriteLittleUInt32(void* p, uint32_t v) {
    byte* b = static_cast<byte*>(p);
    b[0] = static_cast<byte>(v);
    b[1] = static_cast<byte>(v >> 8);
    b[2] = static_cast<byte>(v >> 16);
    b[3] = static_cast<byte>(v >> 24);
}

// A 24-bit quantity as four bytes of six bits each.
void SplitSixBitGroups(byte out[4], int value);
int JoinSixBitGroups(const byte in[4]);
void SplitSixBitGroupsHigh(byte out[4], int value);
int JoinSixBitGroupsHigh(const byte in[4]);

#endif
