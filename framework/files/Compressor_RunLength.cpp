// The two run-length coders. Both encoders keep reading after the last input word: the reads
// past the end give zero words, so every Write ends with a zero run, which peers expect. The
// decoders decode until their output passes the requested length, so a stream stays in step
// when each Read asks for what the matching Write wrote.
#include "framework/files/Compressor.h"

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

int vxCompressor_RunLength_ZeroBased::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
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
