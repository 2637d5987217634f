// Adaptive arithmetic coding with 16-bit integer precision over a model of the 256 byte
// values. The model restarts every 16,384 bytes; the encoder marks each restart by ending the
// code, padding to a byte and writing FF, which the decoder skips to.
#include "framework/files/Compressor.h"

// The model is also set up for a stream that ends before its first byte.
void vxCompressor_Arithmetic::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_BitStream::Init(f, compressing, words);
    InitProbabilities();
}

void vxCompressor_Arithmetic::InitProbabilities() {
    low = 0;
    high = 0xffff;
    code = 0;
    underflowBits = 0;
    // Every symbol starts with a weight of 1: node i of the tree sums the i & -i weights
    // that end at symbol i - 1.
    for (int i = 1; i <= 256; i++) {
        tree[i] = i & -i;
    }
    scale = 256;
}

// Symbol s owns the counts from the weights of the symbols below it up to its own weight
// more; each byte seen adds one to its symbol's weight.
void vxCompressor_Arithmetic::UpdateProbabilities(int symbol) {
    for (int i = symbol + 1; i <= 256; i += i & -i) {
        tree[i]++;
    }
    scale++;
}

unsigned int vxCompressor_Arithmetic::CountBelow(int symbol) const {
    unsigned int sum = 0;
    for (int i = symbol; i > 0; i -= i & -i) {
        sum += tree[i];
    }
    return sum;
}

void vxCompressor_Arithmetic::Narrow(int symbol) {
    const unsigned int range = high - low + 1;
    const unsigned int symbolLow = CountBelow(symbol);
    const unsigned int symbolHigh = CountBelow(symbol + 1);
    high = (low + range * symbolHigh / scale - 1) & 0xffff;
    low = (low + range * symbolLow / scale) & 0xffff;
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

// The symbol whose counts hold count: the tree is walked down from its largest step.
int vxCompressor_Arithmetic::SymbolForCount(int count) const {
    unsigned int left = static_cast<unsigned int>(count);
    int symbol = 0;
    for (int step = 256; step > 0; step >>= 1) {
        if (symbol + step <= 256 && tree[symbol + step] <= left) {
            symbol += step;
            left -= tree[symbol];
        }
    }
    return symbol < 256 ? symbol : 255;
}

void vxCompressor_Arithmetic::WriteOverflowBits() {
    const int bit = (low >> 14) & 1;
    WriteBits(bit, 1);
    for (unsigned int i = 0; i <= underflowBits; i++) {
        WriteBits(bit ^ 1, 1);
    }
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
        // Each byte is the symbol of its own value.
        EncodeSymbol(ReadBits(8));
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
        const int symbol = SymbolForCount(GetCurrentCount());
        RemoveSymbolFromStream(symbol);
        WriteBits(symbol, 8);
        produced++;
    }
    return produced;
}
