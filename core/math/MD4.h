// MD4 message digest (RFC 1320) and the 32-bit block checksum folded from it, used for file
// and archive checksums. The folded value is stored by other subsystems, so it must not change.
#ifndef VX_CORE_MATH_MD4_H
#define VX_CORE_MATH_MD4_H

struct MD4Context {
    unsigned int state[4];     // chaining registers A, B, C, D
    unsigned int bitCount[2];  // message length in bits, low word first
    unsigned char buffer[64];  // bytes of the incomplete block
};

// Sets the registers and clears the bit count; the buffer is left as it is.
void MD4_Init(MD4Context* context);
void MD4_Update(MD4Context* context, const void* data, unsigned int length);
// Writes the RFC 1320 digest and zeroes the whole context, which needs MD4_Init before reuse.
void MD4_Final(MD4Context* context, unsigned char digest[16]);

// XOR of the digest's four 4-byte groups, each read most significant byte first.
unsigned int MD4_BlockChecksum(const void* data, unsigned int length);

#endif
