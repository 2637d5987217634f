// MD4 (RFC 1320). Message words are assembled from bytes, least significant first, so the
// digest does not depend on the host's byte order or on the data's alignment.
#include "core/math/MD4.h"

#include <cstring>

#include "core/lib/Lib.h"
#include "core/math/DigestBlocks.h"

// Computes 128-bit message digests and folds them into 32-bit checksums. A context carries four
// registers, a bit count and a block buffer from MD4_Init through MD4_Update to MD4_Final, in that
// order. The shared DigestBlocks routines work on that state and receive MD4_Transform as the
// compression step for each 64-byte block. MD4_BlockChecksum runs the whole sequence on a local
// context, so it keeps nothing between calls.
static_assert(sizeof(unsigned int) == 4, "MD4 registers are 32-bit");

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the rounds pass 3 to 19. The unsigned type
// makes the right shift fill with zeros.
inline unsigned int RotateLeft(unsigned int x, int n) { return (x << n) | (x >> (32 - n)); }

// Bitwise choice without a branch: where x has a 1 the result takes y's bit, elsewhere z's.
inline unsigned int F(unsigned int x, unsigned int y, unsigned int z) { return z ^ (x & (y ^ z)); }
// Bitwise majority: a result bit is 1 when at least two of the three inputs have it set.
inline unsigned int G(unsigned int x, unsigned int y, unsigned int z) { return (x & y) | (z & (x | y)); }
inline unsigned int H(unsigned int x, unsigned int y, unsigned int z) { return x ^ y ^ z; }

// Only a changes. The calls rotate the register names, so the next step already reads the value
// written here; reordering calls changes the digest.
inline void Round1(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s) {
    a = RotateLeft(a + F(b, c, d) + x, s);
}
inline void Round2(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s) {
    a = RotateLeft(a + G(b, c, d) + x + 0x5A827999u, s);
}
inline void Round3(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, int s) {
    a = RotateLeft(a + H(b, c, d) + x + 0x6ED9EBA1u, s);
}

// One compression of a 64-byte block into the registers.
void MD4_Transform(unsigned int state[4], const unsigned char block[64]) {
    unsigned int x[16];
    for (int i = 0; i < 16; i++) {
        x[i] = ReadLittleUInt32(block + 4 * i);
    }
    unsigned int a = state[0], b = state[1], c = state[2], d = state[3];

    Round1(a, b, c, d, x[0], 3);
    Round1(d, a, b, c, x[1], 7);
    Round1(c, d, a, b, x[2], 11);
    Round1(b, c, d, a, x[3], 19);
    Round1(a, b, c, d, x[4], 3);
    Round1(d, a, b, c, x[5], 7);
    Round1(c, d, a, b, x[6], 11);
    Round1(b, c, d, a, x[7], 19);
    Round1(a, b, c, d, x[8], 3);
    Round1(d, a, b, c, x[9], 7);
    Round1(c, d, a, b, x[10], 11);
    Round1(b, c, d, a, x[11], 19);
    Round1(a, b, c, d, x[12], 3);
    Round1(d, a, b, c, x[13], 7);
    Round1(c, d, a, b, x[14], 11);
    Round1(b, c, d, a, x[15], 19);

    // Words are taken with stride four: 0, 4, 8, 12, then 1, 5, 9, 13 and so on.
    Round2(a, b, c, d, x[0], 3);
    Round2(d, a, b, c, x[4], 5);
    Round2(c, d, a, b, x[8], 9);
    Round2(b, c, d, a, x[12], 13);
    Round2(a, b, c, d, x[1], 3);
    Round2(d, a, b, c, x[5], 5);
    Round2(c, d, a, b, x[9], 9);
    Round2(b, c, d, a, x[13], 13);
    Round2(a, b, c, d, x[2], 3);
    Round2(d, a, b, c, x[6], 5);
    Round2(c, d, a, b, x[10], 9);
    Round2(b, c, d, a, x[14], 13);
    Round2(a, b, c, d, x[3], 3);
    Round2(d, a, b, c, x[7], 5);
    Round2(c, d, a, b, x[11], 9);
    Round2(b, c, d, a, x[15], 13);

    // The word order is the step number with its four bits reversed: step 1 (0001) uses word 8
    // (1000), step 3 (0011) word 12 (1100).
    Round3(a, b, c, d, x[0], 3);
    Round3(d, a, b, c, x[8], 9);
    Round3(c, d, a, b, x[4], 11);
    Round3(b, c, d, a, x[12], 15);
    Round3(a, b, c, d, x[2], 3);
    Round3(d, a, b, c, x[10], 9);
    Round3(c, d, a, b, x[6], 11);
    Round3(b, c, d, a, x[14], 15);
    Round3(a, b, c, d, x[1], 3);
    Round3(d, a, b, c, x[9], 9);
    Round3(c, d, a, b, x[5], 11);
    Round3(b, c, d, a, x[13], 15);
    Round3(a, b, c, d, x[3], 3);
    Round3(d, a, b, c, x[11], 9);
    Round3(c, d, a, b, x[7], 11);
    Round3(b, c, d, a, x[15], 15);

    // Adding the old registers, modulo 2^32, keeps the compression from being undone by running
    // the steps backwards.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD4_Init(MD4Context* context) { DigestBlocks_Init(context->state, context->bitCount); }

void MD4_Update(MD4Context* context, const void* data, unsigned int length) {
    DigestBlocks_Update(context->state, context->bitCount, context->buffer, data, length, MD4_Transform);
}

void MD4_Final(MD4Context* context, unsigned char digest[16]) {
    DigestBlocks_Pad(context->state, context->bitCount, context->buffer, MD4_Transform);
    for (int i = 0; i < 4; i++) {
        WriteLittleUInt32(digest + 4 * i, context->state[i]);
    }
    // The digest is already written out by now. The wipe also clears the registers, so the context
    // needs MD4_Init before another message.
    memset(context, 0, sizeof(*context));
}

unsigned int MD4_BlockChecksum(const void* data, unsigned int length) {
    MD4Context context;
    unsigned char digest[16];
    MD4_Init(&context);
    MD4_Update(&context, data, length);
    MD4_Final(&context, digest);

    unsigned int sum = 0;
    for (int i = 0; i < 16; i += 4) {
        // Bytes are joined most significant first, so 01 02 03 04 gives 0x01020304. The casts keep
        // a byte of 0x80 or more from being shifted into the sign bit of an int.
        sum ^= (static_cast<unsigned int>(digest[i]) << 24) | (static_cast<unsigned int>(digest[i + 1]) << 16) |
               (static_cast<unsigned int>(digest[i + 2]) << 8) | digest[i + 3];
    }
    return sum;
}
