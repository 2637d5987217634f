// The compressor factories, the pass-through compressor and the bit stream the word coders
// share, with its plain copier.
#include "framework/files/Compressor.h"

#include <cstring>

// Creates the compressors and moves data between a caller's memory and a file, either unchanged or
// through the bit stream that other coders build on. Init must come first and sets the direction.
// When compressing, the bit stream reads from the caller's data and collects output in buffer;
// when decompressing, buffer is refilled from the file and the output goes to the caller. A failed
// write is remembered in writeFailed, stops later ones and is reported by FinishCompress, which
// also writes the last partial block.
vxCompressor* vxCompressor::AllocNone() { return new vxCompressor_None; }
vxCompressor* vxCompressor::AllocBitStream() { return new vxCompressor_BitStream; }
vxCompressor* vxCompressor::AllocRunLength() { return new vxCompressor_RunLength; }
vxCompressor* vxCompressor::AllocRunLength_ZeroBased() { return new vxCompressor_RunLength_ZeroBased; }
vxCompressor* vxCompressor::AllocHuffman() { return new vxCompressor_Huffman; }
vxCompressor* vxCompressor::AllocArithmetic() { return new vxCompressor_Arithmetic; }
vxCompressor* vxCompressor::AllocLZSS() { return new vxCompressor_LZSS; }
vxCompressor* vxCompressor::AllocLZSS_WordAligned() { return new vxCompressor_LZSS_WordAligned; }
vxCompressor* vxCompressor::AllocLZW() { return new vxCompressor_LZW; }

//
// vxCompressor_None
//

vxCompressor_None::vxCompressor_None() : file(nullptr), compress(true), writeFailed(false) {}

void vxCompressor_None::Init(vxFile* f, bool compressing, int) {
    file = f;
    compress = compressing;
    writeFailed = false;
}

bool vxCompressor_None::FinishCompress() { return !writeFailed; }

const char* vxCompressor_None::GetName() { return file ? file->GetName() : ""; }
const char* vxCompressor_None::GetFullPath() { return file ? file->GetFullPath() : ""; }
int vxCompressor_None::Length() { return file ? file->Length() : 0; }
int vxCompressor_None::Timestamp() { return file ? file->Timestamp() : 0; }
int vxCompressor_None::Tell() { return file ? file->Tell() : 0; }

void vxCompressor_None::ForceFlush() {
    if (file) {
        file->ForceFlush();
    }
}

void vxCompressor_None::Flush() {
    if (file) {
        file->ForceFlush();
    }
}

int vxCompressor_None::Seek(int, int) { vxLib::Error("cannot seek on vxCompressor"); }

int vxCompressor_None::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed || !file) {
        return 0;
    }
    const int written = file->Write(inData, inLength);
    // A short write counts as failure and blocks later writes until Init, so no data follows a
    // gap.
    if (written < inLength) {
        writeFailed = true;
    }
    return written > 0 ? written : 0;
}

int vxCompressor_None::Read(void* outData, int outLength) {
    if (compress || outLength <= 0 || !file) {
        return 0;
    }
    const int got = file->Read(outData, outLength);
    return got > 0 ? got : 0;
}

// Returns nothing: a missing file or short write is kept in writeFailed for FinishCompress to
// report.
void vxCompressor_None::WriteToFile(const void* data, int length) {
    if (writeFailed || length <= 0) {
        return;
    }
    if (!file || file->Write(data, length) != length) {
        writeFailed = true;
    }
}

//
// vxCompressor_BitStream
//

void vxCompressor_BitStream::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_None::Init(f, compressing, words);
    wordLength = words;
    readTotalBytes = 0;
    // A length of 0 marks that no block is loaded or open, which InitDecompress and OpenWriteBlock
    // test.
    readLength = 0;
    readByte = 0;
    readBit = 0;
    readData = nullptr;
    writeTotalBytes = 0;
    writeLength = 0;
    writeByte = 0;
    writeBit = 0;
    writeData = nullptr;
}

// Just the reading side starts over on the new data; the write block stays open, so bits of
// successive calls join without padding.
void vxCompressor_BitStream::InitCompress(const void* inData, int inLength) {
    readLength = inLength;
    readByte = 0;
    readBit = 0;
    readData = static_cast<const byte*>(inData);
    OpenWriteBlock();
}

void vxCompressor_BitStream::OpenWriteBlock() {
    // A block still open from an earlier Write goes on filling.
    if (writeLength == 0) {
        writeLength = BLOCK_SIZE;
        writeByte = 0;
        writeBit = 0;
        writeData = buffer;
    }
}

// The output side starts over, while input left in buffer from the previous call is kept and read
// on.
void vxCompressor_BitStream::InitDecompress(void* outData, int outLength) {
    if (readLength == 0) {
        RefillBlock();
    }
    writeLength = outLength;
    writeByte = 0;
    writeBit = 0;
    writeData = static_cast<byte*>(outData);
}

void vxCompressor_BitStream::RefillBlock() {
    readData = buffer;
    readLength = file ? file->Read(buffer, BLOCK_SIZE) : 0;
    readByte = 0;
    readBit = 0;
}

// Fills bytes from the lowest bit up. Writing 5 in 3 bits at writeBit 6 puts its low bits 01 at
// the top of this byte and the remaining 1 at bit 0 of the next.
void vxCompressor_BitStream::WriteBitsSlow(int value, int numBits) {
    while (numBits > 0) {
        // A writeBit of 0 means the next byte has not been started; writeByte counts started
        // bytes, so the current one is writeByte - 1.
        if (writeBit == 0) {
            if (writeByte >= writeLength && writeData == buffer) {
                WriteToFile(buffer, writeByte);
                writeByte = 0;
            }
            if (writeByte < writeLength) {
                // Bits are ORed in below, so stale contents must go first. Past the end of the
                // caller's memory bytes are counted but not stored.
                writeData[writeByte] = 0;
            }
            writeByte++;
            writeTotalBytes++;
        }
        const int put = numBits < 8 - writeBit ? numBits : 8 - writeBit;
        if (writeByte <= writeLength) {
            writeData[writeByte - 1] |= static_cast<byte>((value & ((1 << put) - 1)) << writeBit);
        }
        writeBit = (writeBit + put) & 7;
        value >>= put;
        numBits -= put;
    }
}

int vxCompressor_BitStream::ReadBitsSlow(int numBits) {
    int value = 0;
    int valueBits = 0;
    while (valueBits < numBits) {
        if (readBit == 0) {
            // Only buffer is refilled; past the end of the caller's data the missing bits stay 0.
            if (readByte >= readLength && readData == buffer) {
                RefillBlock();
            }
            readByte++;
            readTotalBytes++;
        }
        const int get = numBits - valueBits < 8 - readBit ? numBits - valueBits : 8 - readBit;
        if (readByte <= readLength || readData == buffer) {
            const int fraction = (readData[readByte - 1] >> readBit) & ((1 << get) - 1);
            value |= fraction << valueBits;
        }
        valueBits += get;
        readBit = (readBit + get) & 7;
    }
    return value;
}

void vxCompressor_BitStream::UnreadBits(int numBits) {
    // With readByte 3 and readBit 2 the position is 18; unreading 5 gives 13, which is readByte 2
    // and readBit 5. Stepping back stops at the start of the block.
    const int position = readBit == 0 ? readByte * 8 : (readByte - 1) * 8 + readBit;
    const int back = numBits < position ? position - numBits : 0;
    const int newByte = (back + 7) >> 3;
    readTotalBytes -= readByte - newByte;
    readByte = newByte;
    readBit = back & 7;
}

// Returns how many leading bits agree, at most maxBits. Bits count from the lowest up, so the
// trailing zeros of the XOR are the equal bits before the first difference: 12 against 4 gives 8,
// so 3.
int vxCompressor_BitStream::CompareBits(const byte* src1, int bitPtr1, const byte* src2, int bitPtr2, int maxBits) {
    int equal = 0;
    // Both at one bit offset: whole bytes first, eight at a time while they agree.
    if ((bitPtr1 & 7) == 0 && (bitPtr2 & 7) == 0) {
        const byte* a = src1 + (bitPtr1 >> 3);
        const byte* b = src2 + (bitPtr2 >> 3);
        const int bytes = maxBits >> 3;
        int i = 0;
        while (i + 8 <= bytes) {
            uint64_t x, y;
            memcpy(&x, a + i, 8);
            memcpy(&y, b + i, 8);
            if (x != y) {
                break;
            }
            i += 8;
        }
        while (i < bytes && a[i] == b[i]) {
            i++;
        }
        equal = i * 8;
        // A stop before the end means a[i] and b[i] differ, so the XOR is not 0, for which
        // __builtin_ctz is undefined.
        if (i < bytes) {
            return equal + __builtin_ctz(a[i] ^ b[i]);
        }
        bitPtr1 += equal;
        bitPtr2 += equal;
    }
    while (equal < maxBits) {
        const int get1 = 8 - (bitPtr1 & 7);
        const int get2 = 8 - (bitPtr2 & 7);
        int get = get1 < get2 ? get1 : get2;
        if (get > maxBits - equal) {
            get = maxBits - equal;
        }
        const int mask = (1 << get) - 1;
        const int bits1 = (src1[bitPtr1 >> 3] >> (bitPtr1 & 7)) & mask;
        const int bits2 = (src2[bitPtr2 >> 3] >> (bitPtr2 & 7)) & mask;
        if (bits1 != bits2) {
            return equal + __builtin_ctz(bits1 ^ bits2);
        }
        equal += get;
        bitPtr1 += get;
        bitPtr2 += get;
    }
    return maxBits;
}

bool vxCompressor_BitStream::FinishCompress() {
    if (!compress) {
        return true;
    }
    if (writeByte != 0 && writeData == buffer) {
        WriteToFile(buffer, writeByte);
    }
    // Closing the block lets the next Write open a fresh one at bit 0.
    writeLength = 0;
    writeByte = 0;
    writeBit = 0;
    return !writeFailed;
}

float vxCompressor_BitStream::GetCompressionRatio() const {
    if (compress) {
        // The share saved in percent: 1000 bytes in and 250 out give 75, and growth gives a
        // negative number.
        return readTotalBytes > 0 ? (readTotalBytes - writeTotalBytes) * 100.0f / readTotalBytes : 0.0f;
    }
    return writeTotalBytes > 0 ? (writeTotalBytes - readTotalBytes) * 100.0f / writeTotalBytes : 0.0f;
}

int vxCompressor_BitStream::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
    for (int i = 0; i < inLength; i++) {
        WriteBits(ReadBits(8), 8);
    }
    return inLength;
}

int vxCompressor_BitStream::Read(void* outData, int outLength) {
    if (compress || outLength <= 0) {
        return 0;
    }
    InitDecompress(outData, outLength);
    int i = 0;
    while (i < outLength && readLength >= 0) {
        WriteBits(ReadBits(8), 8);
        i++;
    }
    return i;
}

// blockSize and blockIndex are references because DecompressBlock changes the block between
// copies; a blockSize of 0 ends the data and the count so far is returned.
int vxCompressor_BitStream::ReadDecodedBlocks(void* outData, int outLength, const byte* block, const int& blockSize,
                                              int& blockIndex) {
    if (compress || outLength <= 0) {
        return 0;
    }
    byte* out = static_cast<byte*>(outData);
    if (blockSize == 0) {
        DecompressBlock();
    }
    int delivered = 0;
    while (delivered < outLength) {
        if (blockSize == 0) {
            return delivered;
        }
        const int want = outLength - delivered;
        const int left = blockSize - blockIndex;
        // An exact fit falls through: 40 wanted and 40 left copies them and decodes the next block
        // at once, ready for the next call.
        if (want < left) {
            memcpy(out + delivered, block + blockIndex, want);
            blockIndex += want;
            return outLength;
        }
        memcpy(out + delivered, block + blockIndex, left);
        delivered += left;
        DecompressBlock();
    }
    return delivered;
}
