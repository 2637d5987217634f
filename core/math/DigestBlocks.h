// The block buffering and final padding that MD4 and MD5 share: both take 64-byte blocks,
// count the message in bits (low word first) and end it with 0x80, zeros and that count.
#ifndef VX_CORE_MATH_DIGESTBLOCKS_H
#define VX_CORE_MATH_DIGESTBLOCKS_H

// One compression of a 64-byte block into the four registers.
typedef void (*DigestTransform)(unsigned int state[4], const unsigned char block[64]);

// The initial registers both digests start from, and a zero bit count.
void DigestBlocks_Init(unsigned int state[4], unsigned int bitCount[2]);

// Adds length bytes to the bit count and compresses every block they complete; the rest waits
// in buffer.
void DigestBlocks_Update(unsigned int state[4], unsigned int bitCount[2], unsigned char buffer[64], const void* data,
                         unsigned int length, DigestTransform transform);

// Pads the message to 56 bytes past a block boundary and appends the bit count, each word least
// significant byte first, which compresses the last block.
void DigestBlocks_Pad(unsigned int state[4], unsigned int bitCount[2], unsigned char buffer[64],
                      DigestTransform transform);

#endif
