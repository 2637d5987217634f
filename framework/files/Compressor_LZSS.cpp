// The LZSS coders. Each block of 65,535 bytes is coded on its own (references stay inside
// it), but the codes of consecutive blocks follow each other in one bit stream. Matches are
// compared bit by bit, never running into the current position, and the nearest candidate
// wins among equal ones; the coded stream depends on both.
#include "framework/files/Compressor.h"

#include <cassert>
#include <cstring>

void vxCompressor_LZSS::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_BitStream::Init(f, compressing, words);
    offsetBits = 11;
    lengthBits = 5;
    minMatchWords = (16 + words) / words;
    blockSize = 0;
    blockIndex = 0;
    damaged = false;
    chainBase = CHAIN_BASE_LIMIT;  // the first block clears the chain heads
}

void vxCompressor_LZSS_WordAligned::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_LZSS::Init(f, compressing, words);
    offsetBits = 2 * words;
    lengthBits = words;
    minMatchWords = 4;
}

int vxCompressor_LZSS::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    const byte* in = static_cast<const byte*>(inData);
    int done = 0;
    while (done < inLength) {
        int copy = LZSS_BLOCK_SIZE - blockSize;
        if (copy > inLength - done) {
            copy = inLength - done;
        }
        memcpy(block + blockSize, in + done, copy);
        blockSize += copy;
        done += copy;
        if (blockSize == LZSS_BLOCK_SIZE) {
            CompressBlock();
        }
    }
    return inLength;
}

bool vxCompressor_LZSS::FinishCompress() {
    if (!compress) {
        return true;
    }
    if (blockSize > 0) {
        CompressBlock();
    }
    return vxCompressor_BitStream::FinishCompress();
}

int vxCompressor_LZSS::Read(void* outData, int outLength) {
    return ReadDecodedBlocks(outData, outLength, block, blockSize, blockIndex);
}

// Chains are only followed from the table, and each entry is set when its word is added, so
// only the table needs clearing.
void vxCompressor_LZSS::ResetHash() {
    if (wordLength != 8) {
        for (int i = 0; i < HASH_SIZE; i++) {
            hashTable[i] = -1;
        }
        return;
    }
    if (chainBase < CHAIN_BASE_LIMIT) {
        chainBase += LZSS_BLOCK_SIZE;
        return;
    }
    chainBase = 0;
    for (int& head : triHead) {
        head = -1;
    }
    for (int& head : quadHead) {
        head = -1;
    }
    for (int& head : octHead) {
        head = -1;
    }
}

void vxCompressor_LZSS::AddToHash(int index, int hash) {
    if (wordLength == 8) {
        AddByteToChains(index);
        return;
    }
    hashNext[index] = hashTable[hash];
    hashTable[hash] = index;
}

namespace {

uint32_t Bytes4(const byte* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

int TriHash(const byte* p) {
    const uint32_t tri = p[0] | p[1] << 8 | p[2] << 16;
    return static_cast<int>((tri * 2654435761u) >> 16);
}

int QuadHash(const byte* p) { return static_cast<int>((Bytes4(p) * 2654435761u) >> 16); }

// Eight bytes as one number whose bit n is the stream's bit n, on either byte order.
uint64_t Bytes8(const byte* p) {
    uint64_t v;
    memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Equal leading bits of two byte runs, at most 8 * maxBytes: CompareBits for whole bytes,
// eight at a time.
int EqualBits(const byte* a, const byte* b, int maxBytes) {
    int k = 0;
    for (; k + 8 <= maxBytes; k += 8) {
        const uint64_t differ = Bytes8(a + k) ^ Bytes8(b + k);
        if (differ != 0) {
            return 8 * k + __builtin_ctzll(differ);
        }
    }
    for (; k < maxBytes; k++) {
        const int differ = a[k] ^ b[k];
        if (differ != 0) {
            return 8 * k + __builtin_ctz(differ);
        }
    }
    return 8 * maxBytes;
}

int OctHash(const byte* p) { return static_cast<int>((Bytes8(p) * 0x9E3779B97F4A7C15ull) >> 48); }

}  // namespace

// Positions too near the block's end for three (four, eight) bytes can never be referenced
// through that chain: a reference holds more bytes than it has.
void vxCompressor_LZSS::AddByteToChains(int index) {
    if (index + 3 > blockSize) {
        return;
    }
    const int at = chainBase + index;
    const int tri = TriHash(block + index);
    triNext[index] = triHead[tri];
    triHead[tri] = at;
    if (index + 4 > blockSize) {
        return;
    }
    const int quad = QuadHash(block + index);
    quadNext[index] = quadHead[quad];
    quadHead[quad] = at;
    if (index + 8 > blockSize) {
        return;
    }
    const int oct = OctHash(block + index);
    octNext[index] = octHead[oct];
    octHead[oct] = at;
}

int vxCompressor_LZSS::GetWordFromBlock(int wordOffset) const {
    int bitPosition = wordOffset * wordLength;
    int value = 0;
    int valueBits = 0;
    while (valueBits < wordLength && (bitPosition >> 3) < LZSS_BLOCK_SIZE) {
        const int bit = bitPosition & 7;
        int get = 8 - bit;
        if (get > wordLength - valueBits) {
            get = wordLength - valueBits;
        }
        value |= ((block[bitPosition >> 3] >> bit) & ((1 << get) - 1)) << valueBits;
        valueBits += get;
        bitPosition += get;
    }
    return value;
}

bool vxCompressor_LZSS::FindMatch(int startWord, int startValue, int& wordOffset, int& numWords) {
    if (wordLength == 8) {
        return FindByteMatch(startWord, wordOffset, numWords);
    }
    const int maxCount = (1 << lengthBits) + minMatchWords - 1;
    int lowest = startWord - (1 << offsetBits) + 1;
    if (lowest < 0) {
        lowest = 0;
    }
    const int bitsLeft = blockSize * 8 - startWord * wordLength;
    const int startBit = startWord * wordLength;
    int bestOffset = startWord;
    int bestCount = minMatchWords - 1;
    for (int i = hashTable[startValue & (HASH_SIZE - 1)]; i >= lowest; i = hashNext[i]) {
        int maxBits = (startWord - i) * wordLength;
        if (maxBits > bitsLeft) {
            maxBits = bitsLeft;
        }
        // Only a candidate that agrees beyond the best's bits can replace it: look at the first
        // bit past them before comparing all.
        const int needBit = bestCount * wordLength;
        if (maxBits <= needBit || BitAt(i * wordLength + needBit) != BitAt(startBit + needBit)) {
            continue;
        }
        const int equalBits = CompareBits(block, i * wordLength, block, startBit, maxBits);
        if (equalBits > bestCount * wordLength) {
            bestCount = equalBits / wordLength;
            bestOffset = i;
            if (bestCount >= maxCount) {
                bestCount = maxCount - 1;
                break;
            }
        }
    }
    wordOffset = bestOffset;
    numWords = bestCount;
    return bestCount >= minMatchWords;
}

// The same choice as the bit search above, nearest first. A candidate replaces the best
// only if it agrees in more bits than the best's whole words; one that holds fewer than
// minMatchWords whole words is always replaced or left unused, so only candidates that share
// the first minMatchWords bytes (later the first four or eight) need looking at.
bool vxCompressor_LZSS::FindByteMatch(int start, int& wordOffset, int& numWords) const {
    assert(minMatchWords >= 3);
    const int maxCount = (1 << lengthBits) + minMatchWords - 1;
    int lowest = start - (1 << offsetBits) + 1;
    if (lowest < 0) {
        lowest = 0;
    }
    const int bytesLeft = blockSize - start;
    const byte* here = block + start;
    int bestOffset = start;
    int bestCount = minMatchWords - 1;
    if (bytesLeft > bestCount) {
        const int stop = chainBase + lowest;
        const bool quads = minMatchWords >= 4;
        const int* next = quads ? quadNext : triNext;
        int at = quads ? quadHead[QuadHash(here)] : triHead[TriHash(here)];
        while (at >= stop) {
            const int i = at - chainBase;
            at = next[i];
            const int maxBytes = start - i < bytesLeft ? start - i : bytesLeft;
            if (maxBytes <= bestCount) {
                continue;
            }
            // The deciding bit, and the three bytes before it: most candidates fail here.
            const byte* there = block + i;
            if (bestCount >= 3 ? ((Bytes4(there + bestCount - 3) ^ Bytes4(here + bestCount - 3)) & 0x01ffffffu) != 0
                               : ((there[bestCount] ^ here[bestCount]) & 1) != 0) {
                continue;
            }
            const int equalBits = EqualBits(there, here, maxBytes);
            if (equalBits <= bestCount * 8) {
                continue;
            }
            bestCount = equalBits >> 3;
            bestOffset = i;
            if (bestCount >= maxCount) {
                bestCount = maxCount - 1;
                break;
            }
            if (next != octNext && bestCount >= 8) {
                next = octNext;
                at = octNext[i];
            } else if (next == triNext && bestCount >= 4) {
                next = quadNext;
                at = quadNext[i];
            }
        }
    }
    wordOffset = bestOffset;
    numWords = bestCount;
    return bestCount >= minMatchWords;
}

void vxCompressor_LZSS::CompressBlock() {
    InitCompress(block, blockSize);
    ResetHash();
    const int endBit = blockSize * 8;
    int word = 0;
    while (word * wordLength < endBit) {
        const int value = ReadBits(wordLength);
        int offset, numWords;
        if (FindMatch(word, value, offset, numWords)) {
            WriteBits(1, 1);
            WriteBits(word - offset, offsetBits);
            WriteBits(numWords - minMatchWords, lengthBits);
            UnreadBits(wordLength);
            for (int i = 0; i < numWords; i++) {
                AddToHash(word, ReadBits(wordLength) & (HASH_SIZE - 1));
                word++;
            }
        } else {
            WriteBits(0, 1);
            WriteBits(value, wordLength);
            AddToHash(word, value & (HASH_SIZE - 1));
            word++;
        }
    }
    blockSize = 0;
}

void vxCompressor_LZSS_WordAligned::CompressBlock() {
    InitCompress(block, blockSize);
    ResetHash();
    const int endBit = blockSize * 8;
    int word = 0;
    while (word * wordLength < endBit) {
        const int value = ReadBits(wordLength);
        int offset, numWords;
        if (FindMatch(word, value, offset, numWords)) {
            WriteBits(numWords - minMatchWords + 1, lengthBits);
            WriteBits(word - offset, offsetBits);
            UnreadBits(wordLength);
            for (int i = 0; i < numWords; i++) {
                AddToHash(word, ReadBits(wordLength) & (HASH_SIZE - 1));
                word++;
            }
        } else {
            WriteBits(0, lengthBits);
            WriteBits(value, wordLength);
            AddToHash(word, value & (HASH_SIZE - 1));
            word++;
        }
    }
    blockSize = 0;
}

bool vxCompressor_LZSS::CopyWords(int& word, int distance, int numWords) {
    const int from = word - distance;
    if (distance <= 0 || from < 0) {
        return false;
    }
    // Whole bytes at a byte boundary: copy forwards, so a reference may repeat what it writes;
    // bytes past the block are only counted, as WriteBits would.
    if (wordLength == 8 && writeBit == 0) {
        for (int i = 0; i < numWords; i++) {
            if (writeByte < writeLength) {
                writeData[writeByte] = block[from + i];
            }
            writeByte++;
        }
        writeTotalBytes += numWords;
        word += numWords;
        return true;
    }
    for (int i = 0; i < numWords; i++) {
        WriteBits(GetWordFromBlock(from + i), wordLength);
        word++;
    }
    return true;
}

// The data ends where the wrapped file ends, or at a reference to words the block does not
// hold, which the encoder never writes.
void vxCompressor_LZSS::DecompressBlock() {
    InitDecompress(block, LZSS_BLOCK_SIZE);
    int word = 0;
    while (!damaged && readLength > 0 && WriteBitPosition() < LZSS_BLOCK_SIZE * 8) {
        if (ReadBits(1) == 0) {
            const int value = ReadBits(wordLength);
            if (readLength == 0) {
                break;
            }
            WriteBits(value, wordLength);
            word++;
            continue;
        }
        const int distance = ReadBits(offsetBits);
        const int numWords = ReadBits(lengthBits) + minMatchWords;
        if (readLength == 0) {
            break;
        }
        if (!CopyWords(word, distance, numWords)) {
            vxLib::Warning("vxCompressor_LZSS: %s refers to data before its block; its data ends there", GetName());
            damaged = true;
        }
    }
    blockSize = writeByte < LZSS_BLOCK_SIZE ? writeByte : LZSS_BLOCK_SIZE;
    blockIndex = 0;
}

void vxCompressor_LZSS_WordAligned::DecompressBlock() {
    InitDecompress(block, LZSS_BLOCK_SIZE);
    int word = 0;
    while (!damaged && readLength > 0 && WriteBitPosition() < LZSS_BLOCK_SIZE * 8) {
        const int length = ReadBits(lengthBits);
        if (length == 0) {
            const int value = ReadBits(wordLength);
            if (readLength == 0) {
                break;
            }
            WriteBits(value, wordLength);
            word++;
            continue;
        }
        const int distance = ReadBits(offsetBits);
        if (readLength == 0) {
            break;
        }
        if (!CopyWords(word, distance, length + minMatchWords - 1)) {
            vxLib::Warning("vxCompressor_LZSS_WordAligned: %s refers to data before its block; its data ends there",
                           GetName());
            damaged = true;
        }
    }
    blockSize = writeByte < LZSS_BLOCK_SIZE ? writeByte : LZSS_BLOCK_SIZE;
    blockIndex = 0;
}
