// CRC-32 of byte blocks: the reflected CRC of polynomial 0xEDB88320 (zlib, PNG, zip), kept
// incrementally in a caller-owned value or computed over a whole block at once.
#ifndef VX_CORE_MATH_CRC32_H
#define VX_CORE_MATH_CRC32_H

#include "core/lib/Lib.h"

void CRC32_InitChecksum(unsigned int& crcvalue);
void CRC32_UpdateByte(unsigned int& crcvalue, byte data);
// A length of 0 (or less) leaves the value unchanged.
void CRC32_UpdateChecksum(unsigned int& crcvalue, const void* data, int length);
void CRC32_FinishChecksum(unsigned int& crcvalue);
// 0 for an empty block, without reading the data.
unsigned int CRC32_BlockChecksum(const void* data, int length);

#endif
