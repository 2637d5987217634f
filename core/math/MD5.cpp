// MD5 (RFC 1321). Message words are assembled from bytes, least significant first, so the
// digest does not depend on the host's byte order or on the data's alignment.
#include "core/math/MD5.h"

#include <cstring>

#include "core/lib/Lib.h"
#include "core/math/DigestBlocks.h"

// Digests a byte stream into four 32-bit registers. A context goes through MD5_Init, then a run of
// MD5_Update calls, then MD5_Final, which pads the message, hands out the registers and wipes the
// context. Block splitting, the bit count and padding are left to the shared DigestBlocks
// routines, which get MD5_Transform as the callback that compresses one 64-byte block into the
// registers. MD5_BlockChecksum runs the whole sequence on a local context and folds the result to
// one number.
static_assert(sizeof(unsigned int) == 4, "MD5 registers are 32-bit");

namespace {

// n must be 1 to 31, because a shift by 32 is undefined; the rounds use 4 to 23. For example,
// 0x80000001 rotated by 4 gives 0x00000018.
inline unsigned int RotateLeft(unsigned int x, int n) { return (x << n) | (x >> (32 - n)); }

// Bitwise choice without a branch: where a bit of x is 1 the result takes y's bit, otherwise z's.
inline unsigned int F(unsigned int x, unsigned int y, unsigned int z) { return z ^ (x & (y ^ z)); }
// The same choice with z as the selector: x's bit where z is 1, y's where it is 0.
inline unsigned int G(unsigned int x, unsigned int y, unsigned int z) { return y ^ (z & (x ^ y)); }
inline unsigned int H(unsigned int x, unsigned int y, unsigned int z) { return x ^ y ^ z; }
inline unsigned int I(unsigned int x, unsigned int y, unsigned int z) { return y ^ (x | ~z); }

// The step shared by the four rounds, here with F: only a changes, and b is added after the
// rotation. The sums are meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
inline void FF(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s, unsigned int t) {
    a = b + RotateLeft(a + F(b, c, d) + x + t, s);
}
inline void GG(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s, unsigned int t) {
    a = b + RotateLeft(a + G(b, c, d) + x + t, s);
}
inline void HH(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s, unsigned int t) {
    a = b + RotateLeft(a + H(b, c, d) + x + t, s);
}
inline void II(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s, unsigned int t) {
    a = b + RotateLeft(a + I(b, c, d) + x + t, s);
}

// One compression of a 64-byte block into the registers; the block is only read.
void MD5_Transform(unsigned int state[4], const unsigned char block[64]) {
    unsigned int x[16];
    for (int i = 0; i < 16; i++) {
        x[i] = ReadLittleUInt32(block + 4 * i);
    }
    unsigned int a = state[0], b = state[1], c = state[2], d = state[3];

    // Round 1 takes the words in order. The register arguments rotate by one place per step
    // instead of the values being moved, so after four steps each register has been updated once.
    FF(a, b, c, d, x[0], 7, 0xD76AA478u);
    FF(d, a, b, c, x[1], 12, 0xE8C7B756u);
    FF(c, d, a, b, x[2], 17, 0x242070DBu);
    FF(b, c, d, a, x[3], 22, 0xC1BDCEEEu);
    FF(a, b, c, d, x[4], 7, 0xF57C0FAFu);
    FF(d, a, b, c, x[5], 12, 0x4787C62Au);
    FF(c, d, a, b, x[6], 17, 0xA8304613u);
    FF(b, c, d, a, x[7], 22, 0xFD469501u);
    FF(a, b, c, d, x[8], 7, 0x698098D8u);
    FF(d, a, b, c, x[9], 12, 0x8B44F7AFu);
    FF(c, d, a, b, x[10], 17, 0xFFFF5BB1u);
    FF(b, c, d, a, x[11], 22, 0x895CD7BEu);
    FF(a, b, c, d, x[12], 7, 0x6B901122u);
    FF(d, a, b, c, x[13], 12, 0xFD987193u);
    FF(c, d, a, b, x[14], 17, 0xA679438Eu);
    FF(b, c, d, a, x[15], 22, 0x49B40821u);

    // Round 2 starts at word 1 and steps by 5 modulo 16: 1, 6, 11, 0 and so on.
    GG(a, b, c, d, x[1], 5, 0xF61E2562u);
    GG(d, a, b, c, x[6], 9, 0xC040B340u);
    GG(c, d, a, b, x[11], 14, 0x265E5A51u);
    GG(b, c, d, a, x[0], 20, 0xE9B6C7AAu);
    GG(a, b, c, d, x[5], 5, 0xD62F105Du);
    GG(d, a, b, c, x[10], 9, 0x02441453u);
    GG(c, d, a, b, x[15], 14, 0xD8A1E681u);
    GG(b, c, d, a, x[4], 20, 0xE7D3FBC8u);
    GG(a, b, c, d, x[9], 5, 0x21E1CDE6u);
    GG(d, a, b, c, x[14], 9, 0xC33707D6u);
    GG(c, d, a, b, x[3], 14, 0xF4D50D87u);
    GG(b, c, d, a, x[8], 20, 0x455A14EDu);
    GG(a, b, c, d, x[13], 5, 0xA9E3E905u);
    GG(d, a, b, c, x[2], 9, 0xFCEFA3F8u);
    GG(c, d, a, b, x[7], 14, 0x676F02D9u);
    GG(b, c, d, a, x[12], 20, 0x8D2A4C8Au);

    // Round 3 starts at word 5 and steps by 3 modulo 16: 5, 8, 11, 14, 1.
    HH(a, b, c, d, x[5], 4, 0xFFFA3942u);
    HH(d, a, b, c, x[8], 11, 0x8771F681u);
    HH(c, d, a, b, x[11], 16, 0x6D9D6122u);
    HH(b, c, d, a, x[14], 23, 0xFDE5380Cu);
    HH(a, b, c, d, x[1], 4, 0xA4BEEA44u);
    HH(d, a, b, c, x[4], 11, 0x4BDECFA9u);
    HH(c, d, a, b, x[7], 16, 0xF6BB4B60u);
    HH(b, c, d, a, x[10], 23, 0xBEBFBC70u);
    HH(a, b, c, d, x[13], 4, 0x289B7EC6u);
    HH(d, a, b, c, x[0], 11, 0xEAA127FAu);
    HH(c, d, a, b, x[3], 16, 0xD4EF3085u);
    HH(b, c, d, a, x[6], 23, 0x04881D05u);
    HH(a, b, c, d, x[9], 4, 0xD9D4D039u);
    HH(d, a, b, c, x[12], 11, 0xE6DB99E5u);
    HH(c, d, a, b, x[15], 16, 0x1FA27CF8u);
    HH(b, c, d, a, x[2], 23, 0xC4AC5665u);

    // Round 4 starts at word 0 and steps by 7 modulo 16: 0, 7, 14, 5.
    II(a, b, c, d, x[0], 6, 0xF4292244u);
    II(d, a, b, c, x[7], 10, 0x432AFF97u);
    II(c, d, a, b, x[14], 15, 0xAB9423A7u);
    II(b, c, d, a, x[5], 21, 0xFC93A039u);
    II(a, b, c, d, x[12], 6, 0x655B59C3u);
    II(d, a, b, c, x[3], 10, 0x8F0CCC92u);
    II(c, d, a, b, x[10], 15, 0xFFEFF47Du);
    II(b, c, d, a, x[1], 21, 0x85845DD1u);
    II(a, b, c, d, x[8], 6, 0x6FA87E4Fu);
    II(d, a, b, c, x[15], 10, 0xFE2CE6E0u);
    II(c, d, a, b, x[6], 15, 0xA3014314u);
    II(b, c, d, a, x[13], 21, 0x4E0811A1u);
    II(a, b, c, d, x[4], 6, 0xF7537E82u);
    II(d, a, b, c, x[11], 10, 0xBD3AF235u);
    II(c, d, a, b, x[2], 15, 0x2AD7D2BBu);
    II(b, c, d, a, x[9], 21, 0xEB86D391u);

    // The rounds work on copies because the values from before the block are still needed here:
    // adding them chains this block to the earlier ones.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5_Init(MD5Context* context) { DigestBlocks_Init(context->state, context->bitCount); }

void MD5_Update(MD5Context* context, const void* data, unsigned int length) {
    DigestBlocks_Update(context->state, context->bitCount, context->buffer, data, length, MD5_Transform);
}

void MD5_Final(MD5Context* context, unsigned int digest[4]) {
    DigestBlocks_Pad(context->state, context->bitCount, context->buffer, MD5_Transform);
    // The registers must be read after padding, which can compress further blocks, and before the
    // context is wiped.
    for (int i = 0; i < 4; i++) {
        digest[i] = context->state[i];
    }
    memset(context, 0, sizeof(*context));
}

unsigned int MD5_BlockChecksum(const void* data, unsigned int length) {
    MD5Context context;
    unsigned int digest[4];
    MD5_Init(&context);
    MD5_Update(&context, data, length);
    MD5_Final(&context, digest);
    return digest[0] ^ digest[1] ^ digest[2] ^ digest[3];
}
