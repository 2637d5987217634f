// The channel coder: both directions look at 19 words (57 bits) at once, find the leading run
// of non-zero or zero words with one bit scan, and move the whole run.
#include "session/MsgChannelCoder.h"

#include <cstdint>

namespace {

const int WORD_BITS = 3;
const int WINDOW_WORDS = 19;
const int MAX_ZERO_RUN = 8;
// The lowest bit of each of the window's words.
const uint64_t WORD_LOW_BITS = 0x0049249249249249ull;

uint64_t LoadLittle64(const byte* b) {
    return static_cast<uint64_t>(b[0]) | (static_cast<uint64_t>(b[1]) << 8) | (static_cast<uint64_t>(b[2]) << 16) |
           (static_cast<uint64_t>(b[3]) << 24) | (static_cast<uint64_t>(b[4]) << 32) |
           (static_cast<uint64_t>(b[5]) << 40) | (static_cast<uint64_t>(b[6]) << 48) |
           (static_cast<uint64_t>(b[7]) << 56);
}

void StoreLittle64(byte* b, uint64_t v) {
    for (int i = 0; i < 8; i++) {
        b[i] = static_cast<byte>(v >> (8 * i));
    }
}

// One bit set at the lowest bit of each non-zero word of the window.
uint64_t NonZeroWords(uint64_t window) { return (window | (window >> 1) | (window >> 2)) & WORD_LOW_BITS; }

// Leading words of the window up to the first set flag; the whole window when none is set.
int WordsBefore(uint64_t flags) { return flags != 0 ? __builtin_ctzll(flags) / WORD_BITS : WINDOW_WORDS; }

// 57 bits from bit position on; bytes at and past size read as zero.
uint64_t Window(const byte* data, int size, int64_t position) {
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

}  // namespace

int vxMsgChannelCoder::Encode(const byte* content, int length, byte* out, int capacity, int& consumed) {
    consumed = 0;
    if (length <= 0) {
        return 0;
    }
    vxBitWriter writer(out, capacity);
    // Words are taken while they start at or before the end of the content; past it they read
    // as zero, so the stream always ends with a zero run.
    const int64_t end = static_cast<int64_t>(length) * 8;
    int64_t position = 0;
    while (position <= end) {
        const uint64_t window = Window(content, length + INPUT_PADDING, position);
        const uint64_t nonZero = NonZeroWords(window);
        if (nonZero & 1) {
            const int words = WordsBefore(~nonZero & WORD_LOW_BITS);
            const int bits = words * WORD_BITS;
            writer.Put(window & ((uint64_t(1) << bits) - 1), bits);
            position += bits;
        } else {
            int words = WordsBefore(nonZero);
            words = words < MAX_ZERO_RUN ? words : MAX_ZERO_RUN;
            writer.Put(static_cast<uint64_t>(words - 1) << WORD_BITS, 2 * WORD_BITS);
            position += words * WORD_BITS;
        }
    }
    consumed = BytesReached(position);
    const int64_t size = writer.Finish();
    return size <= capacity ? static_cast<int>(size) : -1;
}

int vxMsgChannelCoder::Decode(const byte* stream, int size, byte* out, int length, int& consumed) {
    consumed = 0;
    if (length <= 0) {
        return 0;
    }
    vxBitWriter writer(out, length);
    // Words are made while they start at or before the end of the output, as they were taken.
    const int64_t end = static_cast<int64_t>(length) * 8;
    int64_t position = 0;
    while (writer.BitPosition() <= end) {
        const uint64_t window = Window(stream, size, position);
        const uint64_t nonZero = NonZeroWords(window);
        if (nonZero & 1) {
            int words = WordsBefore(~nonZero & WORD_LOW_BITS);
            const int64_t room = (end - writer.BitPosition()) / WORD_BITS + 1;
            words = words < room ? words : static_cast<int>(room);
            const int bits = words * WORD_BITS;
            writer.Put(window & ((uint64_t(1) << bits) - 1), bits);
            position += bits;
        } else {
            const int words = static_cast<int>((window >> WORD_BITS) & 7) + 1;
            writer.Put(0, words * WORD_BITS);
            position += 2 * WORD_BITS;
        }
    }
    consumed = BytesReached(position);
    const int reached = BytesReached(writer.BitPosition());
    writer.Finish();
    return reached;
}
