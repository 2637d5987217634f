// The channel coder: both directions look at 18 words (54 bits) at once, find each run of
// non-zero or zero words with one bit scan, and move a run and the zero code after it with one
// store. Where the processor has vectors and bit extraction, the encoder codes the body of the
// content 32 words a step without a branch on it, the mispredicted branches being most of a
// window's cost.
#include "session/MsgChannelCoder.h"

#include <cstdint>
#include <cstring>

#include "core/simd/WideLevel.h"

#if VX_WIDE_LEVEL
#include <immintrin.h>
#endif

namespace {

const int WORD_BITS = 3;
const int WINDOW_WORDS = 18;
const int WINDOW_BITS = WINDOW_WORDS * WORD_BITS;
const int MAX_ZERO_RUN = 8;
// A flag past the window's last word, where the searches for the next run stop.
const uint64_t WINDOW_END = uint64_t(1) << WINDOW_BITS;
// Nine zero codes, the most a window holds, of eight words each.
const int MOST_WINDOW_OUTPUT = (WINDOW_BITS / (2 * WORD_BITS)) * MAX_ZERO_RUN * WORD_BITS + WINDOW_BITS;
// The lowest bit of each of the window's words.
const uint64_t WORD_LOW_BITS = 0x0009249249249249ull;
// The most bits one unchecked put takes: with the bits still pending, one word.
const int MOST_PUT_BITS = 56;
// Bytes of output room one window's codes need at most, with the word a put stores.
const int WINDOW_ROOM = (MOST_WINDOW_OUTPUT + 7) / 8 + 8;

// One load or store of eight stored bytes as a little-endian word, on either host order.
uint64_t LoadLittle64(const byte* b) {
    uint64_t v;
    memcpy(&v, b, sizeof(v));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

void StoreLittle64(byte* b, uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    memcpy(b, &v, sizeof(v));
}

// One bit set at the lowest bit of each non-zero word of the window.
uint64_t NonZeroWords(uint64_t window) { return (window | (window >> 1) | (window >> 2)) & WORD_LOW_BITS; }

// Leading words of the window up to the first set flag; the whole window when none is set.
int WordsBefore(uint64_t flags) { return flags != 0 ? __builtin_ctzll(flags) / WORD_BITS : WINDOW_WORDS; }

// 57 bits from bit position on; bytes at and past size read as zero.
inline uint64_t Window(const byte* data, int size, int64_t position) {
    const int64_t at = position >> 3;
    uint64_t word = 0;
    if (at + 8 <= size) {
        word = LoadLittle64(data + at);
    } else {
        for (int64_t i = at; i < size && i < at + 8; i++) {
            word |= static_cast<uint64_t>(data[i]) << (8 * (i - at));
        }
    }
    return word >> (position & 7);
}

// Bits packed least significant first into out; bytes past capacity are counted, never stored.
class vxBitWriter {
public:
    vxBitWriter(byte* out, int capacity) : out(out), capacity(capacity) {}

    // numBits at most 57.
    void Put(uint64_t bits, int numBits) {
        pending |= bits << pendingBits;
        pendingBits += numBits;
        const int bytes = pendingBits >> 3;
        if (bytes == 0) {
            return;
        }
        if (size + 8 <= capacity) {
            StoreLittle64(out + size, pending);
        } else {
            for (int i = 0; i < bytes; i++) {
                if (size + i < capacity) {
                    out[size + i] = static_cast<byte>(pending >> (8 * i));
                }
            }
        }
        size += bytes;
        pending = bytes == 8 ? 0 : pending >> (8 * bytes);
        pendingBits &= 7;
    }
    // numBits at most MOST_PUT_BITS, with room for a word at the write position.
    void PutUnchecked(uint64_t bits, int numBits) {
        pending |= bits << pendingBits;
        pendingBits += numBits;
        StoreLittle64(out + size, pending);
        size += pendingBits >> 3;
        pending >>= pendingBits & ~7;
        pendingBits &= 7;
    }
    bool HasRoom(int bytes) const { return size + bytes <= capacity; }
    // The last part byte; the size in bytes.
    int64_t Finish() {
        if (pendingBits != 0) {
            if (size < capacity) {
                out[size] = static_cast<byte>(pending);
            }
            size++;
            pendingBits = 0;
        }
        return size;
    }
    int64_t BitPosition() const { return size * 8 + pendingBits; }

private:
    byte* out;
    int capacity;
    int64_t size = 0;
    uint64_t pending = 0;
    int pendingBits = 0;
};

int BytesReached(int64_t bits) { return static_cast<int>((bits + 7) >> 3); }

// The flag bits at and after bit from; the sentinel at the window's end is always among them.
int NextFlag(uint64_t flags, int from) { return __builtin_ctzll(flags & (~uint64_t(0) << from)); }

// The words of one zero run of up to eight words, from its length in bits (3 to 24).
int ZeroRunWords(int bits) { return (bits * 11) >> 5; }

// One code from position: the run of non-zero words or of zero words there.
int64_t EncodeCode(const byte* content, int size, int64_t position, vxBitWriter& writer) {
    const uint64_t window = Window(content, size, position);
    const uint64_t nonZero = NonZeroWords(window);
    if (nonZero & 1) {
        const int bits = WordsBefore(~nonZero & WORD_LOW_BITS) * WORD_BITS;
        writer.Put(window & ((uint64_t(1) << bits) - 1), bits);
        return position + bits;
    }
    int words = WordsBefore(nonZero);
    words = words < MAX_ZERO_RUN ? words : MAX_ZERO_RUN;
    writer.Put(static_cast<uint64_t>(words - 1) << WORD_BITS, 2 * WORD_BITS);
    return position + words * WORD_BITS;
}

// The codes of one window that start within it, each code reading only the window's bits; the
// bits of the window used. A zero run that reaches the window's end is left to the next.
int EncodeWindow(uint64_t window, vxBitWriter& writer) {
    const uint64_t nonZero = NonZeroWords(window);
    const uint64_t zeroAt = (~nonZero & WORD_LOW_BITS) | WINDOW_END;
    const uint64_t nonZeroAt = nonZero | WINDOW_END;
    int used = 0;
    for (;;) {
        const int zeroRun = NextFlag(zeroAt, used);
        const int copied = zeroRun - used;
        const uint64_t verbatim = (window >> used) & ((uint64_t(1) << copied) - 1);
        if (zeroRun == WINDOW_BITS) {
            writer.PutUnchecked(verbatim, copied);
            return WINDOW_BITS;
        }
        const int nonZeroRun = NextFlag(nonZeroAt, zeroRun);
        int zeroBits = nonZeroRun - zeroRun;
        if (zeroBits < MAX_ZERO_RUN * WORD_BITS && nonZeroRun == WINDOW_BITS) {
            writer.PutUnchecked(verbatim, copied);
            return zeroRun;
        }
        zeroBits = zeroBits < MAX_ZERO_RUN * WORD_BITS ? zeroBits : MAX_ZERO_RUN * WORD_BITS;
        const uint64_t code = static_cast<uint64_t>(ZeroRunWords(zeroBits) - 1) << WORD_BITS;
        if (copied + 2 * WORD_BITS > MOST_PUT_BITS) {
            writer.PutUnchecked(verbatim, copied);
            writer.PutUnchecked(code, 2 * WORD_BITS);
        } else {
            writer.PutUnchecked(verbatim | (code << copied), copied + 2 * WORD_BITS);
        }
        used = zeroRun + zeroBits;
    }
}

// One code from position, making no word past end.
int64_t DecodeCode(const byte* stream, int size, int64_t position, int64_t end, vxBitWriter& writer) {
    const uint64_t window = Window(stream, size, position);
    const uint64_t nonZero = NonZeroWords(window);
    if (nonZero & 1) {
        int words = WordsBefore(~nonZero & WORD_LOW_BITS);
        const int64_t room = (end - writer.BitPosition()) / WORD_BITS + 1;
        words = words < room ? words : static_cast<int>(room);
        const int bits = words * WORD_BITS;
        writer.Put(window & ((uint64_t(1) << bits) - 1), bits);
        return position + bits;
    }
    const int words = static_cast<int>((window >> WORD_BITS) & 7) + 1;
    writer.Put(0, words * WORD_BITS);
    return position + 2 * WORD_BITS;
}

// The codes that lie whole within one window; the bits of the window used.
int DecodeWindow(uint64_t window, vxBitWriter& writer) {
    const uint64_t zeroAt = (~NonZeroWords(window) & WORD_LOW_BITS) | WINDOW_END;
    int used = 0;
    for (;;) {
        const int zeroRun = NextFlag(zeroAt, used);
        const int copied = zeroRun - used;
        const uint64_t verbatim = (window >> used) & ((uint64_t(1) << copied) - 1);
        if (zeroRun + 2 * WORD_BITS > WINDOW_BITS) {
            writer.PutUnchecked(verbatim, copied);
            return zeroRun;
        }
        const int zeros = static_cast<int>((window >> (zeroRun + WORD_BITS)) & 7) * WORD_BITS + WORD_BITS;
        if (copied + zeros > MOST_PUT_BITS) {
            writer.PutUnchecked(verbatim, copied);
            writer.PutUnchecked(0, zeros);
        } else {
            writer.PutUnchecked(verbatim, copied + zeros);
        }
        used = zeroRun + 2 * WORD_BITS;
    }
}

#define VX_CODER_INLINE inline __attribute__((always_inline))

// From a code boundary on: whole windows while they lie before the end of the content and the
// output has room, then code by code. Words are taken while they start at or before the end of
// the content; past it they read as zero, so the stream always ends with a zero run. A window
// wholly before the end lies within the content and its padding: a plain load.
VX_CODER_INLINE int FinishEncode(const byte* content, int length, int64_t position, vxBitWriter& writer, int capacity,
                                 int& consumed) {
    const int size = length + vxMsgChannelCoder::INPUT_PADDING;
    const int64_t end = static_cast<int64_t>(length) * 8;
    while (position + WINDOW_BITS <= end && writer.HasRoom(WINDOW_ROOM)) {
        position += EncodeWindow(LoadLittle64(content + (position >> 3)) >> (position & 7), writer);
    }
    while (position <= end) {
        position = EncodeCode(content, size, position, writer);
    }
    consumed = BytesReached(position);
    const int64_t written = writer.Finish();
    return written <= capacity ? static_cast<int>(written) : -1;
}

VX_CODER_INLINE int EncodeContent(const byte* content, int length, byte* out, int capacity, int& consumed) {
    consumed = 0;
    if (length <= 0) {
        return 0;
    }
    vxBitWriter writer(out, capacity);
    return FinishEncode(content, length, 0, writer, capacity, consumed);
}

VX_CODER_INLINE int DecodeContent(const byte* stream, int size, byte* out, int length, int& consumed) {
    consumed = 0;
    if (length <= 0) {
        return 0;
    }
    vxBitWriter writer(out, length);
    // Words are made while they start at or before the end of the output, as they were taken.
    // One window's codes make at most MOST_WINDOW_OUTPUT bits: far from the end they go at once.
    const int64_t end = static_cast<int64_t>(length) * 8;
    int64_t position = 0;
    while (writer.BitPosition() + MOST_WINDOW_OUTPUT <= end && writer.HasRoom(WINDOW_ROOM)) {
        position += DecodeWindow(Window(stream, size, position), writer);
    }
    while (writer.BitPosition() <= end) {
        position = DecodeCode(stream, size, position, end, writer);
    }
    consumed = BytesReached(position);
    const int reached = BytesReached(writer.BitPosition());
    writer.Finish();
    return reached;
}

// The same code built for processors with the newer bit instructions (shifts by any register,
// bit extraction, trailing zero counts): fewer instructions a window, and the encoder takes the
// content's body in groups first.
#if VX_WIDE_LEVEL
// Thirty-two words (96 bits, so every group starts on a byte) a step, without a branch on the
// content: each word's part of the stream is found at once. A non-zero word stands for itself;
// a zero word is the first of its code (a zero word), the last (the count), both, or neither, from
// its place in its run modulo eight. Those parts, one to a byte, are packed with one bit
// extraction per eight words.
const int GROUP_WORDS = 32;
const int GROUP_BITS = GROUP_WORDS * WORD_BITS;
// Thirty-two codes of a single zero word, and the word a put stores.
const int GROUP_ROOM = GROUP_WORDS * 2 * WORD_BITS / 8 + 8;

// Eight words from the low 24 bits, one to a byte.
VX_WIDE VX_CODER_INLINE int64_t WordBytes(uint64_t bits) {
    return static_cast<int64_t>(_pdep_u64(bits, 0x0707070707070707ull));
}

// The parts of eight words, one to a byte, and the bits kept of each, into the stream.
VX_WIDE VX_CODER_INLINE void PutParts(uint64_t parts, uint64_t kept, vxBitWriter& writer) {
    writer.PutUnchecked(_pext_u64(parts, kept), static_cast<int>(_mm_popcnt_u64(kept)));
}

// The groups that lie wholly before the end of the content, while the output has room; the
// position reached, a code boundary.
VX_WIDE VX_CODER_INLINE int64_t EncodeGroups(const byte* content, int length, vxBitWriter& writer) {
    // Lane i holds i + 8, so that a lane number is never 0, the "no non-zero word" of the max.
    const __m256i laneNumber = _mm256_setr_epi8(8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                                26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39);
    const __m256i laneBefore = _mm256_sub_epi8(laneNumber, _mm256_set1_epi8(1));
    const __m256i seven = _mm256_set1_epi8(7);
    const __m256i none = _mm256_setzero_si256();
    const __m256i codeBits = _mm256_set1_epi8(0x38);
    const __m256i lastOfLow = _mm256_set1_epi8(15);
    const int64_t end = static_cast<int64_t>(length) * 8;
    // The last non-zero word's lane number before the group, modulo eight: where the zero run
    // that enters the group stands. 7 is the lane just before the group's first.
    int lastNonZero = 7;
    int64_t position = 0;
    while (position + GROUP_BITS <= end && writer.HasRoom(GROUP_ROOM)) {
        const byte* at = content + (position >> 3);
        const uint64_t low = LoadLittle64(at);
        const uint64_t high = LoadLittle64(at + GROUP_BITS / 16);
        const __m256i words =
            _mm256_set_epi64x(WordBytes(high >> 24), WordBytes(high), WordBytes(low >> 24), WordBytes(low));
        const __m256i zero = _mm256_cmpeq_epi8(words, none);
        // For each lane the lane number of the last non-zero word at or before it: within each
        // half, then the low half's last carried into the high half.
        __m256i last = _mm256_andnot_si256(zero, laneNumber);
        last = _mm256_max_epu8(last, _mm256_slli_si256(last, 1));
        last = _mm256_max_epu8(last, _mm256_slli_si256(last, 2));
        last = _mm256_max_epu8(last, _mm256_slli_si256(last, 4));
        last = _mm256_max_epu8(last, _mm256_slli_si256(last, 8));
        const __m256i lowHalf = _mm256_permute2x128_si256(last, last, 0x08);
        last = _mm256_max_epu8(last, _mm256_shuffle_epi8(lowHalf, lastOfLow));
        last = _mm256_max_epu8(last, _mm256_set1_epi8(static_cast<char>(lastNonZero)));
        const __m256i place = _mm256_and_si256(_mm256_sub_epi8(laneBefore, last), seven);
        // The word after each: the next group's first for the last lane.
        const __m256i nextWord =
            _mm256_zextsi128_si256(_mm_cvtsi32_si128(((high >> (GROUP_BITS / 2)) & 7) == 0 ? 0xff : 0));
        const __m256i nextZero = _mm256_alignr_epi8(_mm256_permute2x128_si256(zero, nextWord, 0x21), zero, 1);
        const __m256i first = _mm256_and_si256(zero, _mm256_cmpeq_epi8(place, none));
        const __m256i continues = _mm256_andnot_si256(_mm256_cmpeq_epi8(place, seven), nextZero);
        const __m256i counted = _mm256_andnot_si256(continues, zero);
        const __m256i value = _mm256_or_si256(words, _mm256_and_si256(counted, place));
        // Three bits of a non-zero word, of a zero code's first or last word; six of a lone zero.
        const __m256i coded = _mm256_and_si256(_mm256_or_si256(first, counted), seven);
        const __m256i kept = _mm256_or_si256(_mm256_or_si256(coded, _mm256_andnot_si256(zero, seven)),
                                             _mm256_and_si256(_mm256_and_si256(first, counted), codeBits));
        const __m128i valueLow = _mm256_castsi256_si128(value);
        const __m128i valueHigh = _mm256_extracti128_si256(value, 1);
        const __m128i keptLow = _mm256_castsi256_si128(kept);
        const __m128i keptHigh = _mm256_extracti128_si256(kept, 1);
        PutParts(_mm_cvtsi128_si64(valueLow), _mm_cvtsi128_si64(keptLow), writer);
        PutParts(_mm_extract_epi64(valueLow, 1), _mm_extract_epi64(keptLow, 1), writer);
        PutParts(_mm_cvtsi128_si64(valueHigh), _mm_cvtsi128_si64(keptHigh), writer);
        PutParts(_mm_extract_epi64(valueHigh, 1), _mm_extract_epi64(keptHigh, 1), writer);
        const uint32_t nonZero = ~static_cast<uint32_t>(_mm256_movemask_epi8(zero));
        if (nonZero != 0) {
            lastNonZero = (31 - __builtin_clz(nonZero)) & 7;
        }
        position += GROUP_BITS;
    }
    // A zero code still open at the boundary: its zero word went, its count follows once the
    // run ends or fills the code.
    const int held = (7 - lastNonZero) & 7;
    if (held == 0) {
        return position;
    }
    const uint64_t window = Window(content, length + vxMsgChannelCoder::INPUT_PADDING, position);
    int more = WordsBefore(NonZeroWords(window));
    more = more < MAX_ZERO_RUN - held ? more : MAX_ZERO_RUN - held;
    if (more == 0) {
        return position;  // the run ended with the group and its count went with it
    }
    writer.Put(static_cast<uint64_t>(held + more - 1), WORD_BITS);
    return position + more * WORD_BITS;
}

VX_WIDE_RUN int EncodeWide(const byte* content, int length, byte* out, int capacity, int& consumed) {
    consumed = 0;
    if (length <= 0) {
        return 0;
    }
    vxBitWriter writer(out, capacity);
    const int64_t position = EncodeGroups(content, length, writer);
    return FinishEncode(content, length, position, writer, capacity, consumed);
}

VX_WIDE_RUN int DecodeWide(const byte* stream, int size, byte* out, int length, int& consumed) {
    return DecodeContent(stream, size, out, length, consumed);
}

#endif

}  // namespace

int vxMsgChannelCoder::Encode(const byte* content, int length, byte* out, int capacity, int& consumed) {
#if VX_WIDE_LEVEL
    if (vxWideLevelSupported()) {
        return EncodeWide(content, length, out, capacity, consumed);
    }
#endif
    return EncodeContent(content, length, out, capacity, consumed);
}

int vxMsgChannelCoder::Decode(const byte* stream, int size, byte* out, int length, int& consumed) {
#if VX_WIDE_LEVEL
    if (vxWideLevelSupported()) {
        return DecodeWide(stream, size, out, length, consumed);
    }
#endif
    return DecodeContent(stream, size, out, length, consumed);
}
