// Adaptive arithmetic coding with 16-bit integer precision over a model of the 256 byte
// values. The model restarts every 16,384 bytes; the encoder marks each restart by ending the
// code, padding to a byte and writing FF, which the decoder skips to.
#include "framework/files/Compressor.h"

void vxCompressor_Arithmetic::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_BitStream::Init(f, compressing, words);
    symbolBuffer = 0;
    symbolBit = 0;
}

void vxCompressor_Arithmetic::InitProbabilities() {
    low = 0;
    high = 0xffff;
    code = 0;
    underflowBits = 0;
    for (int i = 0; i < 256; i++) {
        probabilities[i].low = i;
        probabilities[i].high = i + 1;
    }
    scale = 256;
}

void vxCompressor_Arithmetic::UpdateProbabilities(int symbol) {
    probabilities[symbol].high++;
    for (int i = symbol + 1; i < 256; i++) {
        probabilities[i].low++;
        probabilities[i].high++;
    }
    scale++;
}

void vxCompressor_Arithmetic::Narrow(int symbol) {
    const unsigned int range = high - low + 1;
    high = (low + range * probabilities[symbol].high / scale - 1) & 0xffff;
    low = (low + range * probabilities[symbol].low / scale) & 0xffff;
}

void vxCompressor_Arithmetic::EncodeSymbol(int symbol) {
    Narrow(symbol);
    for (;;) {
        if ((high & 0x8000) == (low & 0x8000)) {
            const int bit = (high >> 15) & 1;
            WriteBits(bit, 1);
            for (; underflowBits > 0; underflowBits--) {
                WriteBits(bit ^ 1, 1);
            }
        } else if ((low & 0x4000) && !(high & 0x4000)) {
            underflowBits++;
            low &= ~0x4000u;
            high |= 0x4000;
        } else {
            UpdateProbabilities(symbol);
            return;
        }
        low = (low << 1) & 0xffff;
        high = ((high << 1) | 1) & 0xffff;
    }
}

void vxCompressor_Arithmetic::RemoveSymbolFromStream(int symbol) {
    Narrow(symbol);
    for (;;) {
        if ((high & 0x8000) == (low & 0x8000)) {
        } else if ((low & 0x4000) && !(high & 0x4000)) {
            code ^= 0x4000;
            low &= ~0x4000u;
            high |= 0x4000;
        } else {
            UpdateProbabilities(symbol);
            return;
        }
        low = (low << 1) & 0xffff;
        high = ((high << 1) | 1) & 0xffff;
        code = ((code << 1) | ReadBits(1)) & 0xffff;
    }
}

// Damaged data can put the code outside the range; the count is then kept inside the model.
int vxCompressor_Arithmetic::GetCurrentCount() const {
    const unsigned int count = ((code - low + 1) * scale - 1) / (high - low + 1);
    return count < scale ? static_cast<int>(count) : static_cast<int>(scale - 1);
}

int vxCompressor_Arithmetic::SymbolForCount(int count) const {
    int first = 0;
    int last = 255;
    while (first < last) {
        const int middle = (first + last) >> 1;
        if (static_cast<unsigned int>(count) >= probabilities[middle].high) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    return first;
}

void vxCompressor_Arithmetic::WriteOverflowBits() {
    const int bit = (low >> 14) & 1;
    WriteBits(bit, 1);
    for (unsigned int i = 0; i <= underflowBits; i++) {
        WriteBits(bit ^ 1, 1);
    }
}

void vxCompressor_Arithmetic::PutBit(int bit) {
    symbolBuffer |= (bit & 1) << symbolBit;
    if (++symbolBit == 8) {
        EncodeSymbol(symbolBuffer);
        symbolBuffer = 0;
        symbolBit = 0;
    }
}

int vxCompressor_Arithmetic::GetBit() {
    if (symbolBit == 0) {
        const int symbol = SymbolForCount(GetCurrentCount());
        RemoveSymbolFromStream(symbol);
        symbolBuffer = symbol;
        symbolBit = 8;
    }
    const int bit = symbolBuffer & 1;
    symbolBuffer >>= 1;
    symbolBit--;
    return bit;
}

int vxCompressor_Arithmetic::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
    for (int i = 0; i < inLength; i++) {
        if (readTotalBytes % RESTART_BYTES == 0) {
            if (readTotalBytes != 0) {
                WriteOverflowBits();
                WriteBits(0, 15);
                WriteBits(0, (8 - writeBit) & 7);
                WriteBits(0xff, 8);
            }
            InitProbabilities();
        }
        for (int j = 0; j < 8; j++) {
            PutBit(ReadBits(1));
        }
    }
    return inLength;
}

bool vxCompressor_Arithmetic::FinishCompress() {
    if (!compress) {
        return true;
    }
    OpenWriteBlock();
    WriteOverflowBits();
    return vxCompressor_BitStream::FinishCompress();
}

// Skips the rest of the ended code up to the FF behind it.
void vxCompressor_Arithmetic::SkipRestartMark() {
    while (readBit != 0) {
        ReadBits(1);
    }
    while (ReadBits(8) == 0 && readLength > 0) {
    }
}

int vxCompressor_Arithmetic::Read(void* outData, int outLength) {
    if (compress || outLength <= 0) {
        return 0;
    }
    InitDecompress(outData, outLength);
    int produced = 0;
    while (produced < outLength && readLength >= 0) {
        if (writeTotalBytes % RESTART_BYTES == 0) {
            if (writeTotalBytes != 0) {
                SkipRestartMark();
            }
            InitProbabilities();
            for (int i = 0; i < 16; i++) {
                code = ((code << 1) | ReadBits(1)) & 0xffff;
            }
        }
        for (int j = 0; j < 8; j++) {
            WriteBits(GetBit(), 1);
        }
        produced++;
    }
    return produced;
}
