// Adaptive arithmetic coding with 16-bit integer precision over a model of the 256 byte
// values. The model restarts every 16,384 bytes; the encoder marks each restart by ending the
// code, padding to a byte and writing FF, which the decoder skips to.
#include "framework/files/Compressor.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The decoding loop is also compiled for processors with 256-bit integer vectors, the
// leading-zero count and three-operand shifts, chosen when a run starts: the model's search
// and update take half the steps there, and the chain of dependent steps is shorter.
#include "core/simd/WideLevel.h"

// The model is also set up for a stream that ends before its first byte.
void vxCompressor_Arithmetic::Init(vxFile* f, bool compressing, int words) {
    vxCompressor_BitStream::Init(f, compressing, words);
    codeWindow = 0;
    codeWindowBits = 0;
    InitProbabilities();
}

void vxCompressor_Arithmetic::InitProbabilities() {
    low = 0;
    high = 0xffff;
    code = 0;
    underflowBits = 0;
    // Every symbol starts with a weight of 1.
#if defined(__SSE2__)
    for (int i = 0; i < MODEL_COUNTS; i++) {
        countBelow[i] = static_cast<uint16_t>(i < 256 ? i : 256);
    }
#else
    for (int i = 0; i < 33 * 8; i++) {
        inBlock[i] = static_cast<uint16_t>(i & 7);
    }
    for (int b = 0; b < 5 * 8; b++) {
        blockStart[b] = static_cast<uint16_t>(8 * b);
    }
#endif
    divisor = DivisorFor(256);
}

// With l = ceil(log2 scale), the multiplier floor(2^(31 + l) / scale) + 1 exceeds the exact
// reciprocal by at most 1, so for n below 2^31 the product overshoots n / scale by under
// 2^-l <= 1 / scale: never up to the next integer. It fits 33 bits, the product 64.
vxCompressor_Arithmetic::scaleDivisor_t vxCompressor_Arithmetic::DivisorFor(unsigned int scale) {
    const int log2Ceiling = 32 - __builtin_clz(scale - 1);
    const int shift = 31 + log2Ceiling;
    // The rounded quotient lies within 2^-20 of the exact one, which is a whole number or at
    // least 1 / scale from one, so it truncates to the same.
    const double quotient = static_cast<double>(int64_t(1) << shift) / scale;
    return {scale, shift, static_cast<uint64_t>(static_cast<int64_t>(quotient)) + 1};
}

namespace {

#if defined(__SSE2__)

// Each lane's own index negated, for the model's updates: index > symbol is -symbol > -index,
// a compare that takes the table straight from memory.
struct laneIndices_t {
    alignas(32) int16_t negated[vxCompressor_Arithmetic::MODEL_COUNTS];
    constexpr laneIndices_t() : negated() {
        for (int i = 0; i < vxCompressor_Arithmetic::MODEL_COUNTS; i++) {
            negated[i] = static_cast<int16_t>(-i);
        }
    }
};

constexpr laneIndices_t LANE_INDICES;
#endif

}  // namespace

// Symbol s owns the counts from CountBelow(s) up to CountBelow(s + 1); each byte seen adds one
// to its symbol's weight, so one to the counts of every symbol above it.
inline void vxCompressor_Arithmetic::AddToCounts(int symbol) {
#if defined(__SSE2__)
    // Each lane adds (its index > the symbol's), which the compare gives as -1.
    const __m128i s = _mm_set1_epi16(static_cast<short>(-symbol));
    const __m128i* index = reinterpret_cast<const __m128i*>(LANE_INDICES.negated);
    __m128i* counts = reinterpret_cast<__m128i*>(countBelow);
#pragma GCC unroll 34
    for (int v = 0; v < MODEL_COUNTS / 8; v++) {
        _mm_store_si128(counts + v,
                        _mm_sub_epi16(_mm_load_si128(counts + v), _mm_cmpgt_epi16(s, _mm_load_si128(index + v))));
    }
#else
    const int block = symbol >> 3;
    for (int i = symbol + 1; i < 8 * (block + 1); i++) {
        inBlock[i]++;
    }
    for (int b = block + 1; b < 5 * 8; b++) {
        blockStart[b]++;
    }
#endif
}

#if VX_WIDE_LEVEL
VX_WIDE inline void vxCompressor_Arithmetic::AddToCountsWide(int symbol) {
    const __m256i s = _mm256_set1_epi16(static_cast<short>(-symbol));
    const __m256i* index = reinterpret_cast<const __m256i*>(LANE_INDICES.negated);
    __m256i* counts = reinterpret_cast<__m256i*>(countBelow);
#pragma GCC unroll 17
    for (int v = 0; v < MODEL_COUNTS / 16; v++) {
        _mm256_store_si256(counts + v, _mm256_sub_epi16(_mm256_load_si256(counts + v),
                                                        _mm256_cmpgt_epi16(s, _mm256_load_si256(index + v))));
    }
}

// The symbol's rank among the counts, the same as the narrow search's: the counts grow with the
// symbol, so the last under the bound is one less than the number under it, a compare that
// takes them straight from memory.
VX_WIDE inline int vxCompressor_Arithmetic::SymbolUnderBoundWide(int bound) const {
    const __m256i c = _mm256_set1_epi16(static_cast<short>(bound));
    const __m256i* counts = reinterpret_cast<const __m256i*>(countBelow);
    int atOrBelow[4];
#pragma GCC unroll 4
    for (int v = 0; v < 4; v++) {
        // A pack interleaves two vectors' lanes, which the count does not mind.
        const __m256i* at = counts + 4 * v;
        const __m256i first = _mm256_packs_epi16(_mm256_cmpgt_epi16(c, _mm256_load_si256(at)),
                                                 _mm256_cmpgt_epi16(c, _mm256_load_si256(at + 1)));
        const __m256i second = _mm256_packs_epi16(_mm256_cmpgt_epi16(c, _mm256_load_si256(at + 2)),
                                                  _mm256_cmpgt_epi16(c, _mm256_load_si256(at + 3)));
        const uint64_t lanes = static_cast<uint32_t>(_mm256_movemask_epi8(first)) |
                               static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(second))) << 32;
        atOrBelow[v] = __builtin_popcountll(lanes);
    }
    return (atOrBelow[0] + atOrBelow[1]) + (atOrBelow[2] + atOrBelow[3]) - 1;
}
#endif

inline void vxCompressor_Arithmetic::UpdateProbabilities(int symbol, bool wide) {
    AddToCountsOf(symbol, wide);
    divisor = DivisorFor(divisor.scale + 1);
}

// n / scale for n below 2^31 (a range times a count of the model).
inline unsigned int vxCompressor_Arithmetic::DivideByScale(unsigned int n, const scaleDivisor_t& divisor) {
    return static_cast<unsigned int>((n * divisor.multiplier) >> divisor.shift);
}

inline void vxCompressor_Arithmetic::Narrow(unsigned int& rangeLow, unsigned int& rangeHigh, unsigned int symbolLow,
                                            unsigned int symbolHigh, const scaleDivisor_t& divisor) {
    const unsigned int range = rangeHigh - rangeLow + 1;
    rangeHigh = (rangeLow + DivideByScale(range * symbolHigh, divisor) - 1) & 0xffff;
    rangeLow = (rangeLow + DivideByScale(range * symbolLow, divisor)) & 0xffff;
}

inline void vxCompressor_Arithmetic::EncodeSymbol(int symbol, bool wide) {
    Narrow(low, high, CountBelow(symbol), CountBelow(symbol + 1), divisor);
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
            UpdateProbabilities(symbol, wide);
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

uint64_t ReverseBits64(uint64_t value) {
    value = __builtin_bswap64(value);
    value = ((value >> 4) & 0x0f0f0f0f0f0f0f0full) | ((value & 0x0f0f0f0f0f0f0f0full) << 4);
    value = ((value >> 2) & 0x3333333333333333ull) | ((value & 0x3333333333333333ull) << 2);
    return ((value >> 1) & 0x5555555555555555ull) | ((value & 0x5555555555555555ull) << 1);
}

// The leading zero bits of a 16-bit value; 16 for 0.
int LeadingZeros16(unsigned int value) { return __builtin_clz((value << 16) | 0x8000); }

}  // namespace

inline unsigned int vxCompressor_Arithmetic::ReadCodeBits(int count) {
    return ReverseBits(static_cast<unsigned int>(ReadBits(count)), count);
}

inline bool vxCompressor_Arithmetic::FillCodeWindowFromBlock(decodeState_t& state) {
    const int position = readBit == 0 ? readByte * 8 : (readByte - 1) * 8 + readBit;
    if ((position >> 3) + 8 > readLength) {
        return false;
    }
    // The eight bytes from the position's hold at least 57 of its bits.
    const byte* at = readData + (position >> 3);
    const uint64_t stored = ReadLittleUInt32(at) | static_cast<uint64_t>(ReadLittleUInt32(at + 4)) << 32;
    const int take = 56 - state.windowBits;
    const uint64_t bits = (stored >> (position & 7)) & ((uint64_t(1) << take) - 1);
    state.window |= ReverseBits64(bits) >> state.windowBits;
    state.windowBits += take;
    const int end = position + take;
    const int newByte = (end + 7) >> 3;
    readTotalBytes += newByte - readByte;
    readByte = newByte;
    readBit = end & 7;
    return true;
}

void vxCompressor_Arithmetic::GiveBackCodeWindow() {
    if (codeWindowBits > 0) {
        UnreadBits(codeWindowBits);
    }
    codeWindow = 0;
    codeWindowBits = 0;
}

inline unsigned int vxCompressor_Arithmetic::TakeWindowBits(int count, decodeState_t& state) {
    // Shifted in two steps, so that no bits take a shift by 64.
    const unsigned int bits = static_cast<unsigned int>((state.window >> 1) >> (63 - count));
    state.window <<= count;
    state.windowBits -= count;
    return bits;
}

#if VX_WIDE_LEVEL
namespace {

// The 64 bits of the eight bytes at at, the first byte's lowest bit on top: the bytes turned
// round by one shuffle, the bits of each by two nibble look-ups, all in one vector register.
VX_WIDE inline uint64_t ReversedStoredBits(const byte* at) {
    const __m128i byteOrder = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i lowNibbleUp = _mm_setr_epi8(0x00, -0x80, 0x40, -0x40, 0x20, -0x60, 0x60, -0x20, 0x10, -0x70, 0x50,
                                              -0x30, 0x30, -0x50, 0x70, -0x10);
    const __m128i highNibbleDown = _mm_setr_epi8(0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15);
    const __m128i nibble = _mm_set1_epi8(0x0f);
    const __m128i stored = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), byteOrder);
    const __m128i low = _mm_shuffle_epi8(lowNibbleUp, _mm_and_si128(stored, nibble));
    const __m128i high = _mm_shuffle_epi8(highNibbleDown, _mm_and_si128(_mm_srli_epi16(stored, 4), nibble));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(low, high)));
}

}  // namespace

// The same top-up from the reversed bytes: the bit at the position goes to the top once the
// bits before it are shifted out, and the window keeps its 56 bits.
VX_WIDE inline void vxCompressor_Arithmetic::TopUpCodeWindowWide(int& position, decodeState_t& state) const {
    const uint64_t reversed = ReversedStoredBits(readData + (position >> 3)) << (position & 7);
    state.window |= (reversed >> state.windowBits) & ~uint64_t(0xff);
    position += 56 - state.windowBits;
    state.windowBits = 56;
}
#endif

inline void vxCompressor_Arithmetic::TopUpCodeWindow(int& position, decodeState_t& state) const {
    const byte* at = readData + (position >> 3);
    const uint64_t stored = ReadLittleUInt32(at) | static_cast<uint64_t>(ReadLittleUInt32(at + 4)) << 32;
    const int take = 56 - state.windowBits;
    const uint64_t bits = (stored >> (position & 7)) & ((uint64_t(1) << take) - 1);
    state.window |= ReverseBits64(bits) >> state.windowBits;
    state.windowBits = 56;
    position += take;
}

unsigned int vxCompressor_Arithmetic::TakeCodeBits(int first, int second, decodeState_t& state) {
    const int count = first + second;
    if (state.windowBits < count && !FillCodeWindowFromBlock(state)) {
        codeWindow = state.window;
        codeWindowBits = state.windowBits;
        GiveBackCodeWindow();
        state.window = 0;
        state.windowBits = 0;
        const unsigned int firstBits = ReadCodeBits(first);
        return (firstBits << second) | ReadCodeBits(second);
    }
    return TakeWindowBits(count, state);
}

// The encoder's loop mirrored, done in two strides: first every shift whose top bits of low
// and high agree, then every underflow step (low 01..., high 10...). After an underflow step
// the top bits differ, so nothing follows it but further underflow steps. Each stride takes
// its stream bits in the order the bit-by-bit loop takes them, both strides' bits at once.
// A stride of no steps changes nothing, so both run without a branch.
inline void vxCompressor_Arithmetic::RemoveSymbolFromStream(int symbol, decodeState_t& state, bool windowHolds31,
                                                            bool wide) {
    // The range times the multiplier is taken before the symbol is known; times a count it
    // is the same product as the count's share of the range times the multiplier, under 2^64.
    // The scale's divisor is taken anew: it is ready long before the symbol, and the loop keeps
    // one register less.
    const scaleDivisor_t divisor = DivisorFor(state.scale);
    const uint64_t rangeMultiplier = state.range * divisor.multiplier;
    const int divisorShift = divisor.shift;
    const unsigned int symbolEnd =
        static_cast<unsigned int>((rangeMultiplier * CountBelow(symbol + 1)) >> divisorShift);
    const unsigned int symbolStart = static_cast<unsigned int>((rangeMultiplier * CountBelow(symbol)) >> divisorShift);
    // The code lies in the symbol's share of the range, so neither bound leaves 16 bits.
    const unsigned int l = state.low + symbolStart;
    const unsigned int h = state.low + symbolEnd - 1;
    const unsigned int offset = state.offset - symbolStart;
    const unsigned int width = symbolEnd - symbolStart;
    const int equal = LeadingZeros16(l ^ h);
    // Underflow steps run while, below the shifted-out bits, low holds a 1 where high holds a
    // 0. Each clears low's top bit, sets high's and flips the code's; only the last flip stays
    // in the code. They are the leading ones of low & ~high from the second bit below the
    // equal ones: a 16-bit value shifted by 17 and then equal puts that bit at the top and
    // drops the rest above it. Inverted before the shift, so the count waits on one step less;
    // the ones it brings in below stop the count at the bits shifted in.
    const unsigned int notBelow = ~((l & ~h) << 17) << equal;
    const int underflow = __builtin_clz(notBelow);
    const unsigned int topBit = underflow > 0 ? 0x8000u : 0u;
    const int shift = equal + underflow;
    state.low = (l << shift) & (0xffff ^ topBit);
    // High and the code take the same shift and the same flip of the top bit as low, so their
    // distances from it are the shifted ones, the code's with the new stream bits below.
    state.range = width << shift;
    const unsigned int bits = windowHolds31 ? TakeWindowBits(shift, state) : TakeCodeBits(equal, underflow, state);
    state.offset = (offset << shift) + bits;
    AddToCountsOf(symbol, wide);
    state.scale++;
}

// One more than the count the code points at, (offset + 1) * scale - 1 over the range. The
// code lies inside the range, so the count lies below the scale.
inline int vxCompressor_Arithmetic::GetCountBound(const decodeState_t& state) {
    const unsigned int scale = state.scale;
    return static_cast<int>((state.offset * scale + (scale - 1 + state.range)) / state.range);
}

// The last s with CountBelow(s) < bound, found as its block, then its lane. The bound is at
// most the scale, so s is below 256.
inline int vxCompressor_Arithmetic::SymbolUnderBound(int bound) const {
#if defined(__SSE2__)
    // The counts grow with the symbol, so s is one less than the number under the bound. Each
    // compare gives -1 for such a lane; four sums of them keep the chain short.
    const __m128i c = _mm_set1_epi16(static_cast<short>(bound));
    const __m128i* counts = reinterpret_cast<const __m128i*>(countBelow);
    __m128i sums[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
#pragma GCC unroll 32
    for (int v = 0; v < 256 / 8; v++) {
        sums[v & 3] = _mm_sub_epi16(sums[v & 3], _mm_cmpgt_epi16(c, _mm_load_si128(counts + v)));
    }
    // Each lane is now at most 32: its low byte holds it, and the byte sums add the lanes.
    const __m128i lanes = _mm_add_epi16(_mm_add_epi16(sums[0], sums[1]), _mm_add_epi16(sums[2], sums[3]));
    const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)) - 1;
#else
    const int count = bound - 1;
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

inline __attribute__((always_inline)) void vxCompressor_Arithmetic::EncodeBytes(int inLength, bool wide) {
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
        EncodeSymbol(ReadBits(8), wide);
    }
}

#if VX_WIDE_LEVEL
VX_WIDE_RUN void vxCompressor_Arithmetic::EncodeBytesWide(int inLength) { EncodeBytes(inLength, true); }
#endif

__attribute__((flatten)) int vxCompressor_Arithmetic::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    InitCompress(inData, inLength);
#if VX_WIDE_LEVEL
    if (vxWideLevelSupported()) {
        EncodeBytesWide(inLength);
        return inLength;
    }
#endif
    EncodeBytes(inLength, false);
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

// The code is kept as its offset from low, which it never falls under: the first code lies in
// the whole range, and each symbol read narrows the range to the share holding the code.
inline vxCompressor_Arithmetic::decodeState_t vxCompressor_Arithmetic::DecodeState() const {
    return {low, high - low + 1, code - low, codeWindow, codeWindowBits, divisor.scale};
}

inline void vxCompressor_Arithmetic::KeepDecodeState(const decodeState_t& state) {
    low = state.low;
    high = state.low + state.range - 1;
    code = state.low + state.offset;
    codeWindow = state.window;
    codeWindowBits = state.windowBits;
    divisor = DivisorFor(state.scale);
}

// The symbols go straight into the output, a byte each.
inline __attribute__((always_inline)) int vxCompressor_Arithmetic::DecodeSymbols(byte* out, int count, bool wide) {
    decodeState_t state = DecodeState();
    byte* at = out;
    byte* const end = out + count;
    while (at < end && readLength >= 0) {
        // No symbol takes more than 31 bits. While eight bytes of the block lie ahead, the
        // window is topped up before every symbol, so no branch waits on how full it is, and
        // the loop calls nothing, so its state stays in registers.
        int position = readBit == 0 ? readByte * 8 : (readByte - 1) * 8 + readBit;
        const int positionEnd = (readLength - 7) * 8;
        while (at < end && position < positionEnd) {
#if VX_WIDE_LEVEL
            if (wide) {
                TopUpCodeWindowWide(position, state);
            } else {
                TopUpCodeWindow(position, state);
            }
#else
            TopUpCodeWindow(position, state);
#endif
            const int symbol = SymbolUnderBound(GetCountBound(state), wide);
            RemoveSymbolFromStream(symbol, state, true, wide);
            *at++ = static_cast<byte>(symbol);
        }
        const int newByte = (position + 7) >> 3;
        readTotalBytes += newByte - readByte;
        readByte = newByte;
        readBit = position & 7;
        if (at < end) {
            const int symbol = SymbolUnderBound(GetCountBound(state), wide);
            RemoveSymbolFromStream(symbol, state, false, wide);
            *at++ = static_cast<byte>(symbol);
        }
    }
    const int decoded = static_cast<int>(at - out);
    KeepDecodeState(state);
    writeByte += decoded;
    writeTotalBytes += decoded;
    return decoded;
}

inline void vxCompressor_Arithmetic::AddToCountsOf(int symbol, bool wide) {
#if VX_WIDE_LEVEL
    if (wide) {
        AddToCountsWide(symbol);
        return;
    }
#endif
    (void)wide;
    AddToCounts(symbol);
}

inline int vxCompressor_Arithmetic::SymbolUnderBound(int bound, bool wide) const {
#if VX_WIDE_LEVEL
    if (wide) {
        return SymbolUnderBoundWide(bound);
    }
#endif
    (void)wide;
    return SymbolUnderBound(bound);
}

#if VX_WIDE_LEVEL
VX_WIDE_RUN int vxCompressor_Arithmetic::DecodeRunWide(byte* out, int count) { return DecodeSymbols(out, count, true); }
#endif

__attribute__((flatten)) int vxCompressor_Arithmetic::DecodeRun(byte* out, int count) {
#if VX_WIDE_LEVEL
    if (vxWideLevelSupported()) {
        return DecodeRunWide(out, count);
    }
#endif
    return DecodeSymbols(out, count, false);
}

int vxCompressor_Arithmetic::Read(void* outData, int outLength) {
    if (compress || outLength <= 0) {
        return 0;
    }
    InitDecompress(outData, outLength);
    byte* out = static_cast<byte*>(outData);
    int produced = 0;
    while (produced < outLength && readLength >= 0) {
        const int inModel = writeTotalBytes % RESTART_BYTES;
        if (inModel == 0) {
            if (writeTotalBytes != 0) {
                GiveBackCodeWindow();
                SkipRestartMark();
            }
            InitProbabilities();
            decodeState_t state = DecodeState();
            state.offset = TakeCodeBits(16, 0, state);
            KeepDecodeState(state);
        }
        const int left = outLength - produced;
        const int run = RESTART_BYTES - inModel < left ? RESTART_BYTES - inModel : left;
        produced += DecodeRun(out + produced, run);
    }
    GiveBackCodeWindow();
    return produced;
}
