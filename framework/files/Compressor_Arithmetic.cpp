// Adaptive arithmetic coding with 16-bit integer precision over a model of the 256 byte
// values. The model restarts every 16,384 bytes; the encoder marks each restart by ending the
// code, padding to a byte and writing FF, which the decoder skips to.
#include "framework/files/Compressor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Every symbol starts with a weight of 1.
    for (int i = 0; i < 33 * 8; i++) {
        inBlock[i] = static_cast<uint16_t>(i & 7);
    }
    for (int b = 0; b < 5 * 8; b++) {
        blockStart[b] = static_cast<uint16_t>(8 * b);
    }
    scale = 256;
    scaleReciprocal = 1.0 / scale;
}

// Symbol s owns the counts from CountBelow(s) up to CountBelow(s + 1); each byte seen adds one
// to its symbol's weight, so one to the counts of every symbol above it: those above it in its
// block, and every later block.
inline void vxCompressor_Arithmetic::UpdateProbabilities(int symbol) {
    const int block = symbol >> 3;
#if defined(__SSE2__)
    // Each lane adds (its index > the symbol's), which the compare gives as -1.
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i* counts = reinterpret_cast<__m128i*>(inBlock + 8 * block);
    _mm_store_si128(counts, _mm_sub_epi16(_mm_load_si128(counts), _mm_cmpgt_epi16(lanes, _mm_set1_epi16(symbol & 7))));
    const __m128i blockIndex = _mm_set1_epi16(static_cast<short>(block));
    for (int v = 0; v < 5; v++) {
        __m128i* at = reinterpret_cast<__m128i*>(blockStart + 8 * v);
        const __m128i index = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(8 * v)));
        _mm_store_si128(at, _mm_sub_epi16(_mm_load_si128(at), _mm_cmpgt_epi16(index, blockIndex)));
    }
#else
    for (int i = symbol + 1; i < 8 * (block + 1); i++) {
        inBlock[i]++;
    }
    for (int b = block + 1; b < 5 * 8; b++) {
        blockStart[b]++;
    }
#endif
    scale++;
    scaleReciprocal = 1.0 / scale;
}

// n / scale for n below 2^31, through the reciprocal: the scale stays below 2^15, so the
// rounded product lies within 2^-21 of the quotient and truncates to it or to one less.
inline unsigned int vxCompressor_Arithmetic::DivideByScale(unsigned int n) const {
    unsigned int quotient = static_cast<unsigned int>(n * scaleReciprocal);
    if ((quotient + 1) * scale <= n) {
        quotient++;
    }
    return quotient;
}

inline void vxCompressor_Arithmetic::Narrow(unsigned int symbolLow, unsigned int symbolHigh) {
    const unsigned int range = high - low + 1;
    high = (low + DivideByScale(range * symbolHigh) - 1) & 0xffff;
    low = (low + DivideByScale(range * symbolLow)) & 0xffff;
}

void vxCompressor_Arithmetic::EncodeSymbol(int symbol) {
    Narrow(CountBelow(symbol), CountBelow(symbol + 1));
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

namespace {

// The low count bits of a 16-bit value in reverse order.
unsigned int ReverseBits(unsigned int value, int count) {
    value = ((value >> 1) & 0x5555) | ((value & 0x5555) << 1);
    value = ((value >> 2) & 0x3333) | ((value & 0x3333) << 2);
    value = ((value >> 4) & 0x0f0f) | ((value & 0x0f0f) << 4);
    value = ((value >> 8) & 0x00ff) | ((value & 0x00ff) << 8);
    return value >> (16 - count);
}

// The leading zero bits of a 16-bit value; 16 for 0.
int LeadingZeros16(unsigned int value) { return value ? __builtin_clz(value) - 16 : 16; }

}  // namespace

inline unsigned int vxCompressor_Arithmetic::ReadCodeBits(int count) {
    return ReverseBits(static_cast<unsigned int>(ReadBits(count)), count);
}

// The encoder's loop mirrored, done in two strides: first every shift whose top bits of low
// and high agree, then every underflow step (low 01..., high 10...). After an underflow step
// the top bits differ, so nothing follows it but further underflow steps. Each stride takes
// its stream bits at once, in the order the bit-by-bit loop takes them.
inline void vxCompressor_Arithmetic::RemoveSymbolFromStream(int symbol) {
    Narrow(CountBelow(symbol), CountBelow(symbol + 1));
    const int equal = LeadingZeros16((low ^ high) & 0xffff);
    if (equal > 0) {
        low = (low << equal) & 0xffff;
        high = ((high << equal) | ((1u << equal) - 1)) & 0xffff;
        code = ((code << equal) | ReadCodeBits(equal)) & 0xffff;
    }
    // Underflow steps run while bit 14 down of low holds a 1 where high holds a 0. Each clears
    // low's top bit, sets high's and flips the code's; only the last flip stays in the code.
    const int underflow = LeadingZeros16(~(low & ~high) & 0x7fff) - 1;
    if (underflow > 0) {
        low = (low << underflow) & 0x7fff;
        high = ((high << underflow) | ((1u << underflow) - 1) | 0x8000) & 0xffff;
        code = (((code << underflow) | ReadCodeBits(underflow)) & 0xffff) ^ 0x8000;
    }
    UpdateProbabilities(symbol);
}

// Damaged data can put the code outside the range; the count is then kept inside the model.
inline int vxCompressor_Arithmetic::GetCurrentCount() const {
    const unsigned int count = ((code - low + 1) * scale - 1) / (high - low + 1);
    return count < scale ? static_cast<int>(count) : static_cast<int>(scale - 1);
}

// The symbol whose counts hold count: the last s with CountBelow(s) <= count, found as its
// block, then its lane. The count is below the scale, so s is below 256.
inline int vxCompressor_Arithmetic::SymbolForCount(int count) const {
#if defined(__SSE2__)
    // The counts grow with the symbol, so the lanes above count come last: the first of them
    // ends the run of lanes at or below it.
    const __m128i c = _mm_set1_epi16(static_cast<short>(count));
    uint64_t above = 0;
    for (int v = 0; v < 4; v++) {
        const __m128i starts = _mm_load_si128(reinterpret_cast<const __m128i*>(blockStart + 8 * v));
        above |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(starts, c))) << (16 * v);
    }
    const int block = (above ? __builtin_ctzll(above) / 2 : 32) - 1;
    const __m128i left = _mm_set1_epi16(static_cast<short>(count - blockStart[block]));
    const __m128i counts = _mm_load_si128(reinterpret_cast<const __m128i*>(inBlock + 8 * block));
    const unsigned int lanesAbove = static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpgt_epi16(counts, left)));
    return 8 * block + (lanesAbove ? __builtin_ctz(lanesAbove) / 2 : 8) - 1;
#else
    int block = 0;
    int end = 32;
    while (end - block > 1) {
        const int mid = (block + end) / 2;
        if (blockStart[mid] <= count) {
            block = mid;
        } else {
            end = mid;
        }
    }
    int symbol = 8 * block;
    while (symbol < 8 * block + 7 && blockStart[block] + inBlock[symbol + 1] <= count) {
        symbol++;
    }
    return symbol;
#endif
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
            code = ReadCodeBits(16);
        }
        const int symbol = SymbolForCount(GetCurrentCount());
        RemoveSymbolFromStream(symbol);
        WriteBits(symbol, 8);
        produced++;
    }
    return produced;
}
