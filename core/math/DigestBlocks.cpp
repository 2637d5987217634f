// The 64-byte block buffering and padding shared by MD4 and MD5 (RFC 1320, RFC 1321).
#include "core/math/DigestBlocks.h"

#include <cstring>

#include "core/lib/Lib.h"

static const unsigned char digestPadding[64] = {0x80};

void DigestBlocks_Init(unsigned int state[4], unsigned int bitCount[2]) {
    state[0] = 0x67452301u;
    state[1] = 0xEFCDAB89u;
    state[2] = 0x98BADCFEu;
    state[3] = 0x10325476u;
    bitCount[0] = 0;
    bitCount[1] = 0;
}

void DigestBlocks_Update(unsigned int state[4], unsigned int bitCount[2], unsigned char buffer[64], const void* data,
                         unsigned int length, DigestTransform transform) {
    if (length == 0) {
        return;
    }
    const unsigned char* input = static_cast<const unsigned char*>(data);
    // The bit count is the only record of how full buffer is: 520 bits are 65 bytes, so k is 1.
    unsigned int k = (bitCount[0] >> 3) & 63;

    unsigned int oldLow = bitCount[0];
    bitCount[0] += length << 3;
    // A sum below the old value means the low word wrapped, so one is carried.
    if (bitCount[0] < oldLow) {
        bitCount[1]++;
    }
    // These are the top three bits of length, which the shift by 3 dropped.
    bitCount[1] += length >> 29;

    unsigned int used = 0;
    if (k + length >= 64) {
        used = 64 - k;
        memcpy(buffer + k, input, used);
        transform(state, buffer);
        for (; length - used >= 64; used += 64) {
            transform(state, input + used);
        }
        k = 0;
    }
    memcpy(buffer + k, input + used, length - used);
}

void DigestBlocks_Pad(unsigned int state[4], unsigned int bitCount[2], unsigned char buffer[64],
                      DigestTransform transform) {
    // The count is saved first because the padding updates below advance bitCount too.
    unsigned char bits[8];
    WriteLittleUInt32(bits, bitCount[0]);
    WriteLittleUInt32(bits + 4, bitCount[1]);

    unsigned int k = (bitCount[0] >> 3) & 63;
    // With k = 55 this adds 1 byte, with k = 56 it adds 64, so the 0x80 byte always goes in.
    DigestBlocks_Update(state, bitCount, buffer, digestPadding, k < 56 ? 56 - k : 120 - k, transform);
    DigestBlocks_Update(state, bitCount, buffer, bits, 8, transform);
}
