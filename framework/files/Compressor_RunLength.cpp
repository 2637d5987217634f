// The two run-length coders. Both encoders keep reading after the last input word: the reads
// past the end give zero words, so every Write ends with a zero run, which peers expect. The
// decoders decode until their output passes the requested length, so a stream stays in step
// when each Read asks for what the matching Write wrote.
#include "framework/files/Compressor.h"

#include <cstdint>

//
// vxCompressor_RunLength
//

void vxCompressor_RunLength::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_BitStream::Init(f, compressing, words);
    runLengthCode = (1 << words) - 1;
}

int vxCompressor_RunLength::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
    const int maxCount = 1 << wordLength;
    while (readByte <= readLength) {
        const int bits = ReadBits(wordLength);
        int count = 1;
        bool differs = false;
        for (;;) {
            if (ReadBits(wordLength) != bits) {
                differs = true;
                break;
            }
            count++;
            if (count >= maxCount && (count >= maxCount + 3 || bits == runLengthCode)) {
                break;
            }
        }
        if (differs) {
            UnreadBits(wordLength);
        }
        if (count > 3 || bits == runLengthCode) {
            WriteBits(runLengthCode, wordLength);
            WriteBits(bits, wordLength);
            WriteBits(bits == runLengthCode ? count - 1 : count - 4, wordLength);
        } else {
            while (count-- > 0) {
                WriteBits(bits, wordLength);
            }
        }
    }
    return inLength;
}

int vxCompressor_RunLength::Read(void* outData, int outLength) {
    if (compress || outLength <= 0) {
        return 0;
    }
    InitDecompress(outData, outLength);
    while (writeByte <= writeLength && readLength >= 0) {
        const int bits = ReadBits(wordLength);
        if (bits == runLengthCode) {
            const int value = ReadBits(wordLength);
            int count = ReadBits(wordLength) + (value == runLengthCode ? 1 : 4);
            if (value == 0) {
                WriteZeroBits(count * wordLength);
            } else {
                while (count-- > 0) {
                    WriteBits(value, wordLength);
                }
            }
        } else {
            WriteBits(bits, wordLength);
        }
    }
    // The decoder runs past the request; only what fits was delivered.
    return writeByte < writeLength ? writeByte : writeLength;
}

//
// vxCompressor_RunLength_ZeroBased
//

namespace {

uint64_t LoadLittle64(const byte* p) {
    return static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[1]) << 8) | (static_cast<uint64_t>(p[2]) << 16) |
           (static_cast<uint64_t>(p[3]) << 24) | (static_cast<uint64_t>(p[4]) << 32) |
           (static_cast<uint64_t>(p[5]) << 40) | (static_cast<uint64_t>(p[6]) << 48) |
           (static_cast<uint64_t>(p[7]) << 56);
}

void StoreLittle64(byte* p, uint64_t value) {
    p[0] = static_cast<byte>(value);
    p[1] = static_cast<byte>(value >> 8);
    p[2] = static_cast<byte>(value >> 16);
    p[3] = static_cast<byte>(value >> 24);
    p[4] = static_cast<byte>(value >> 32);
    p[5] = static_cast<byte>(value >> 40);
    p[6] = static_cast<byte>(value >> 48);
    p[7] = static_cast<byte>(value >> 56);
}

// Bits gathered into a word and stored 32 at a time.
struct vxBitGather {
    byte* out;
    uint64_t pending;
    int count;
    void Put(uint64_t bits, int numBits) {
        pending |= bits << count;
        count += numBits;
        if (count >= 32) {
            StoreLittle64(out, pending);
            out += 4;
            pending >>= 32;
            count -= 32;
        }
    }
};

}  // namespace

void vxCompressor_RunLength_ZeroBased::WriteBulk() {
    const int w = wordLength;
    if (w < 1 || w > 3 || writeData != buffer) {
        return;
    }
    // A window of 57 bits or more holds 19 words of 3 bits: a whole run of at most 8 zero
    // words, and the word after it, always fit. A stretch of other words goes at most 30 bits
    // at a time, so that 31 gathered bits and it fit the gathering word.
    const int maxCount = 1 << w;
    const int windowWords = 57 / w;
    const int stretchBits = (32 / w) * w;
    const int wordInverse = (256 + w - 1) / w;
    uint64_t starts = 0;
    for (int i = 0; i < windowWords; i++) {
        starts |= uint64_t(1) << (i * w);
    }
    int64_t pos = readBit == 0 ? int64_t(readByte) * 8 : int64_t(readByte - 1) * 8 + readBit;
    const int64_t startWrite = WriteBitPosition();
    vxBitGather gather;
    gather.out = writeData + (startWrite >> 3);
    gather.count = static_cast<int>(startWrite & 7);
    gather.pending = gather.out[0] & ((1u << gather.count) - 1);
    // A window of input puts at most twice its 57 bits (a lone zero word takes two), and the
    // last store writes 8 bytes.
    const int windowBits = windowWords * w;
    while ((pos >> 3) + 8 <= readLength && gather.out + 32 <= writeData + writeLength) {
        const uint64_t x = LoadLittle64(readData + (pos >> 3)) >> (pos & 7);
        const uint64_t fold = x | (w > 1 ? x >> 1 : 0) | (w > 2 ? x >> 2 : 0);
        const uint64_t zero = ~fold & starts;
        const uint64_t nonzero = fold & starts;
        int at = 0;
        while (at < windowBits) {
            // Words other than 0 stand for themselves, whatever follows the window.
            const uint64_t zeroAhead = zero >> at;
            const int stretch = zeroAhead != 0 ? __builtin_ctzll(zeroAhead) : windowBits - at;
            if (stretch > 0) {
                const int bits = stretch < stretchBits ? stretch : stretchBits;
                gather.Put((x >> at) & ((uint64_t(1) << bits) - 1), bits);
                at += bits;
                continue;
            }
            // A run needs the word after it inside the window, or its full length.
            const uint64_t nonzeroAhead = nonzero >> at;
            int run = nonzeroAhead != 0 ? (__builtin_ctzll(nonzeroAhead) * wordInverse) >> 8
                                        : ((windowBits - at) * wordInverse) >> 8;
            if (nonzeroAhead == 0 && run < maxCount) {
                break;
            }
            run = run < maxCount ? run : maxCount;
            gather.Put(0, w);
            gather.Put(static_cast<uint64_t>(run - 1), w);
            at += run * w;
        }
        pos += at;
    }
    StoreLittle64(gather.out, gather.pending);
    const int64_t endWrite = int64_t(gather.out - writeData) * 8 + gather.count;
    const int newWriteByte = static_cast<int>((endWrite + 7) >> 3);
    writeTotalBytes += newWriteByte - writeByte;
    writeByte = newWriteByte;
    writeBit = static_cast<int>(endWrite & 7);
    const int newReadByte = static_cast<int>((pos + 7) >> 3);
    readTotalBytes += newReadByte - readByte;
    readByte = newReadByte;
    readBit = static_cast<int>(pos & 7);
}

int vxCompressor_RunLength_ZeroBased::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
    WriteBulk();
    const int maxCount = 1 << wordLength;
    while (readByte <= readLength) {
        const int bits = ReadBits(wordLength);
        if (bits != 0) {
            WriteBits(bits, wordLength);
            continue;
        }
        int count = 1;
        while (ReadBits(wordLength) == 0 && count < maxCount) {
            count++;
        }
        WriteBits(0, wordLength);
        WriteBits(count - 1, wordLength);
        UnreadBits(wordLength);
    }
    return inLength;
}

int vxCompressor_RunLength_ZeroBased::Read(void* outData, int outLength) {
    if (compress || outLength <= 0) {
        return 0;
    }
    InitDecompress(outData, outLength);
    while (writeByte <= writeLength && readLength >= 0) {
        const int bits = ReadBits(wordLength);
        if (bits == 0) {
            WriteZeroBits((ReadBits(wordLength) + 1) * wordLength);
        } else {
            WriteBits(bits, wordLength);
        }
    }
    return writeByte < writeLength ? writeByte : writeLength;
}
