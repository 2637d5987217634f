// LZW with codes of 9 to 12 bits. The encoder tests the width after writing each code and
// before adding that step's entry; the decoder adds each entry one code later, so both widen,
// and restart after 4,095, at the same code.
#include "framework/files/Compressor.h"

#include <cstring>

vxCompressor_LZW::vxCompressor_LZW() : index(1024, 1024) {
    for (int i = 0; i < LZW_DICT_SIZE; i++) {
        dictionary[i].k = 0;
        dictionary[i].w = -1;
        lengths[i] = 1;
    }
}

void vxCompressor_LZW::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_BitStream::Init(f, compressing, words);
    for (int i = 0; i < LZW_FIRST_CODE; i++) {
        dictionary[i].k = i;
        dictionary[i].w = -1;
    }
    index.Clear();
    nextCode = LZW_FIRST_CODE;
    codeBits = LZW_START_BITS;
    blockSize = 0;
    blockIndex = 0;
    w = -1;
    oldCode = -1;
    ended = false;
    anyCode = false;
    damaged = false;
}

int vxCompressor_LZW::Lookup(int prefix, int k) const {
    if (prefix == -1) {
        return k;
    }
    for (int i = index.First(prefix ^ k); i != -1; i = index.Next(i)) {
        if (dictionary[i].k == k && dictionary[i].w == prefix) {
            return i;
        }
    }
    return -1;
}

int vxCompressor_LZW::AddToDictionary(int prefix, int k) {
    dictionary[nextCode].k = k;
    dictionary[nextCode].w = prefix;
    const int length = (prefix == -1 ? 0 : lengths[prefix]) + 1;
    lengths[nextCode] = length < LZW_DICT_SIZE ? length : LZW_DICT_SIZE;
    // Only the encoder looks pairs up.
    if (compress) {
        index.Add(prefix ^ k, nextCode);
    }
    return nextCode++;
}

bool vxCompressor_LZW::GrowCodeWidth() {
    if (nextCode != (1 << codeBits)) {
        return false;
    }
    codeBits++;
    if (codeBits > LZW_MAX_BITS) {
        nextCode = LZW_FIRST_CODE;
        codeBits = LZW_START_BITS;
        index.Clear();
        return true;
    }
    return false;
}

// The LZW encoder of old wrote on a decompressor into the last caller buffer it had been
// given; a wrong-direction Write is refused like every other coder's.
int vxCompressor_LZW::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
    for (int i = 0; i < inLength; i++) {
        const int k = ReadBits(8);
        const int code = Lookup(w, k);
        if (code != -1) {
            w = code;
            continue;
        }
        WriteBits(w, codeBits);
        if (!GrowCodeWidth()) {
            AddToDictionary(w, k);
        }
        w = k;
    }
    return inLength;
}

bool vxCompressor_LZW::FinishCompress() {
    if (!compress) {
        return true;
    }
    // An empty stream still ends with its code of all ones.
    OpenWriteBlock();
    WriteBits(w, codeBits);
    return vxCompressor_BitStream::FinishCompress();
}

// Writes the code's text to the block and returns its first byte. The decoder writes whole
// bytes only, so the text goes straight into the block, from its last byte back. The walk is
// bounded by the text's length, at most the dictionary's size, which fits the block's reserve.
int vxCompressor_LZW::OutputChain(int code) {
    const int length = lengths[code];
    byte* out = writeData + writeByte;
    int at = length - 1;
    for (int c = code; c != -1 && at >= 0; c = dictionary[c].w) {
        out[at--] = static_cast<byte>(dictionary[c].k);
    }
    writeByte += length;
    writeTotalBytes += length;
    return out[0];
}

void vxCompressor_LZW::DecompressBlock() {
    InitDecompress(block, LZW_BLOCK_SIZE);
    while (!ended && readLength > 0 && writeByte < LZW_BLOCK_SIZE - LZW_DICT_SIZE) {
        const int code = ReadBits(codeBits);
        if (readLength == 0) {
            break;
        }
        // A code not yet defined ends the data: a first code stands for one byte, a later one
        // is at most the code being defined.
        if ((oldCode == -1 && code >= LZW_FIRST_CODE) || code > nextCode) {
            // An empty stream is its end code alone.
            if (anyCode || code != (1 << LZW_START_BITS) - 1) {
                vxLib::Warning("vxCompressor_LZW: %s holds an undefined code; its data ends there", GetName());
                damaged = true;
            }
            ended = true;
            break;
        }
        anyCode = true;
        if (oldCode == -1) {
            WriteBits(code, 8);
            oldCode = code;
            continue;
        }
        int first;
        if (code < nextCode) {
            first = OutputChain(code);
        } else {
            first = OutputChain(oldCode);
            WriteBits(first, 8);
        }
        AddToDictionary(oldCode, first);
        oldCode = GrowCodeWidth() ? -1 : code;
    }
    blockSize = writeByte < LZW_BLOCK_SIZE ? writeByte : LZW_BLOCK_SIZE;
    blockIndex = 0;
}

int vxCompressor_LZW::Read(void* outData, int outLength) {
    return ReadDecodedBlocks(outData, outLength, block, blockSize, blockIndex);
}
