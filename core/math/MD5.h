// MD5 message digest (RFC 1321) and the 32-bit block checksum folded from it, used for the
// checksums of declaration text. The folded value is stored by other subsystems, so it must
// not change.
#ifndef VX_CORE_MATH_MD5_H
#define VX_CORE_MATH_MD5_H

struct MD5Context {
    unsigned int state[4];     // chaining registers A, B, C, D
    unsigned int bitCount[2];  // message length in bits, low word first
    unsigned char buffer[64];  // bytes of the incomplete block
};

// Sets the registers and clears the bit count; the buffer is left as it is.
void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* data, unsigned int length);
// Writes the final registers A, B, C, D as numbers (the RFC digest is these, each stored least
// significant byte first) and zeroes the whole context, which needs MD5_Init before reuse.
void MD5_Final(MD5Context* context, unsigned int digest[4]);

// A XOR B XOR C XOR D of the final registers.
unsigned int MD5_BlockChecksum(const void* data, unsigned int length);

#endif
