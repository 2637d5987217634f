// CRC-32, table driven. Sixteen tables let the main loop take sixteen bytes per step; the
// bytes are assembled into words explicitly, so the result is the same on either byte order.
#include "core/math/CRC32.h"

namespace {

const unsigned int CRC32_POLYNOMIAL = 0xEDB88320u;

struct CRC32Tables {
    // table[k][b]: the CRC register contribution of byte b followed by k zero bytes.
    unsigned int table[16][256];
};

constexpr CRC32Tables MakeCRC32Tables() {
    CRC32Tables tables{};
    for (unsigned int b = 0; b < 256; b++) {
        unsigned int c = b;
        for (int bit = 0; bit < 8; bit++) {
            c = (c & 1) ? (c >> 1) ^ CRC32_POLYNOMIAL : c >> 1;
        }
        tables.table[0][b] = c;
    }
    for (int k = 1; k < 16; k++) {
        for (int b = 0; b < 256; b++) {
            unsigned int prev = tables.table[k - 1][b];
            tables.table[k][b] = (prev >> 8) ^ tables.table[0][prev & 0xFF];
        }
    }
    return tables;
}

constexpr CRC32Tables crc32Tables = MakeCRC32Tables();

// The step's lookups must be inlined into the loop; a call per sixteen bytes costs a third.
#if defined(__GNUC__)
#define CRC32_STEP_INLINE inline __attribute__((always_inline))
#else
#define CRC32_STEP_INLINE inline
#endif

// The part of a sixteen-byte step that does not depend on the register: bytes 4 to 15.
CRC32_STEP_INLINE unsigned int LookupBytes4To15(const byte* p) {
    const unsigned int(*t)[256] = crc32Tables.table;
    unsigned int w1 = ReadLittleUInt32(p + 4);
    unsigned int w2 = ReadLittleUInt32(p + 8);
    unsigned int w3 = ReadLittleUInt32(p + 12);
    return t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^ t[7][w2 & 0xFF] ^
           t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^ t[3][w3 & 0xFF] ^
           t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
}

// The part that does: bytes 0 to 3 with the register folded in. The register is little-endian
// with respect to the message, so it folds into the first word directly.
CRC32_STEP_INLINE unsigned int LookupBytes0To3(unsigned int crc, const byte* p) {
    const unsigned int(*t)[256] = crc32Tables.table;
    unsigned int w0 = crc ^ ReadLittleUInt32(p);
    return t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24];
}

}  // namespace

void CRC32_InitChecksum(unsigned int& crcvalue) { crcvalue = 0xFFFFFFFFu; }

void CRC32_UpdateByte(unsigned int& crcvalue, byte data) {
    crcvalue = (crcvalue >> 8) ^ crc32Tables.table[0][(crcvalue ^ data) & 0xFF];
}

void CRC32_UpdateChecksum(unsigned int& crcvalue, const void* data, int length) {
    const byte* p = static_cast<const byte*>(data);
    unsigned int crc = crcvalue;
    if (length >= 16) {
        // The register-free lookups are done one step ahead: left in the same expression, the
        // compiler chains all sixteen reads behind the register and the loop is far slower.
        unsigned int ahead = LookupBytes4To15(p);
        while (length >= 32) {
            unsigned int next = LookupBytes4To15(p + 16);
            crc = ahead ^ LookupBytes0To3(crc, p);
            ahead = next;
            p += 16;
            length -= 16;
        }
        crc = ahead ^ LookupBytes0To3(crc, p);
        p += 16;
        length -= 16;
    }
    while (length > 0) {
        crc = (crc >> 8) ^ crc32Tables.table[0][(crc ^ *p) & 0xFF];
        p++;
        length--;
    }
    crcvalue = crc;
}

void CRC32_FinishChecksum(unsigned int& crcvalue) { crcvalue ^= 0xFFFFFFFFu; }

unsigned int CRC32_BlockChecksum(const void* data, int length) {
    if (length <= 0) {
        return 0;
    }
    unsigned int crc;
    CRC32_InitChecksum(crc);
    CRC32_UpdateChecksum(crc, data, length);
    CRC32_FinishChecksum(crc);
    return crc;
}
