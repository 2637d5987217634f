// The channel coder against a plain word-by-word coder written from the coding rule: the same
// bits, refusals, consumed counts and damaged-stream reads over every shape of content.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "session/MsgChannelCoder.h"

namespace {

using bytes_t = std::vector<uint8_t>;

const int WORD_BITS = 3;
const int MAX_ZERO_RUN = 8;
const uint8_t GUARD = 0xcd;

// The 3-bit word at bit position, least significant bit first; bits past size read as zeros.
int WordAt(const bytes_t& data, int64_t position) {
    int word = 0;
    for (int i = 0; i < WORD_BITS; i++) {
        const int64_t bit = position + i;
        const int64_t at = bit >> 3;
        if (at < static_cast<int64_t>(data.size()) && ((data[at] >> (bit & 7)) & 1)) {
            word |= 1 << i;
        }
    }
    return word;
}

class vxPlainBits {
public:
    void Put(int value, int numBits) {
        for (int i = 0; i < numBits; i++) {
            if (bytes.size() * 8 <= static_cast<size_t>(bits)) {
                bytes.push_back(0);
            }
            bytes[bits >> 3] |= static_cast<uint8_t>(((value >> i) & 1) << (bits & 7));
            bits++;
        }
    }
    bytes_t bytes;
    int64_t bits = 0;
};

struct vxCoded {
    bytes_t stream;
    int consumed = 0;
};

// Words are taken while they start at or before the content's end; a zero word and the count
// after it stand for count + 1 zero words, at most eight.
vxCoded PlainEncode(const bytes_t& content) {
    vxCoded coded;
    if (content.empty()) {
        return coded;
    }
    vxPlainBits out;
    const int64_t end = static_cast<int64_t>(content.size()) * 8;
    int64_t position = 0;
    while (position <= end) {
        const int word = WordAt(content, position);
        if (word != 0) {
            out.Put(word, WORD_BITS);
            position += WORD_BITS;
            continue;
        }
        int run = 1;
        while (run < MAX_ZERO_RUN && WordAt(content, position + run * WORD_BITS) == 0) {
            run++;
        }
        out.Put(0, WORD_BITS);
        out.Put(run - 1, WORD_BITS);
        position += run * WORD_BITS;
    }
    coded.stream = out.bytes;
    coded.consumed = static_cast<int>((position + 7) >> 3);
    return coded;
}

struct vxDecoded {
    bytes_t content;
    int reached = 0;
    int consumed = 0;
};

// Words are made while they start at or before the output's end; only length bytes are kept.
vxDecoded PlainDecode(const bytes_t& stream, int length) {
    vxDecoded decoded;
    if (length <= 0) {
        return decoded;
    }
    vxPlainBits out;
    const int64_t end = static_cast<int64_t>(length) * 8;
    int64_t position = 0;
    while (out.bits <= end) {
        const int word = WordAt(stream, position);
        if (word != 0) {
            out.Put(word, WORD_BITS);
            position += WORD_BITS;
            continue;
        }
        const int run = WordAt(stream, position + WORD_BITS) + 1;
        for (int i = 0; i < run; i++) {
            out.Put(0, WORD_BITS);
        }
        position += 2 * WORD_BITS;
    }
    decoded.reached = static_cast<int>((out.bits + 7) >> 3);
    decoded.consumed = static_cast<int>((position + 7) >> 3);
    decoded.content = out.bytes;
    decoded.content.resize(length, 0);
    return decoded;
}

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Contents of one length in every shape: random at several zero densities, none of its words
// zero, zero runs of any length at any bit offset, all zeros, and the server's snapshot pattern.
std::vector<bytes_t> ContentsOfLength(int length, uint32_t& state) {
    std::vector<bytes_t> contents;
    bytes_t noisy(length);
    bytes_t sparse(length);
    bytes_t noZeroWords(length);
    bytes_t zeroRuns(length, 0xff);
    bytes_t snapshot(length);
    for (int i = 0; i < length; i++) {
        noisy[i] = static_cast<uint8_t>(NextRandom(state));
        sparse[i] = (NextRandom(state) & 7) < 6 ? 0 : static_cast<uint8_t>(NextRandom(state));
        snapshot[i] = static_cast<uint8_t>(7 * i);
    }
    // Non-zero words of every value, laid out bit by bit.
    for (int64_t bit = 0; bit < static_cast<int64_t>(length) * 8; bit += WORD_BITS) {
        const int word = 1 + NextRandom(state) % 7;
        for (int i = 0; i < WORD_BITS && bit + i < static_cast<int64_t>(length) * 8; i++) {
            noZeroWords[(bit + i) >> 3] &= static_cast<uint8_t>(~(((~word >> i) & 1) << ((bit + i) & 7)));
        }
    }
    // Cleared spans of 1 to 80 bits from any bit, so runs start, end and cross word and byte
    // boundaries everywhere.
    for (int64_t bit = NextRandom(state) % 40; bit < static_cast<int64_t>(length) * 8;) {
        const int64_t span = 1 + NextRandom(state) % 80;
        for (int64_t i = bit; i < bit + span && i < static_cast<int64_t>(length) * 8; i++) {
            zeroRuns[i >> 3] &= static_cast<uint8_t>(~(1 << (i & 7)));
        }
        bit += span + 1 + NextRandom(state) % 40;
    }
    contents.push_back(noisy);
    contents.push_back(sparse);
    contents.push_back(noZeroWords);
    contents.push_back(zeroRuns);
    contents.push_back(bytes_t(length, 0));
    contents.push_back(snapshot);
    return contents;
}

std::vector<int> CoderLengths() {
    std::vector<int> lengths;
    for (int length = 0; length <= 72; length++) {
        lengths.push_back(length);
    }
    const int longer[] = {127, 128, 129, 333, 1199, 1200, 1201, 1999, 2000};
    lengths.insert(lengths.end(), std::begin(longer), std::end(longer));
    return lengths;
}

TEST(MsgChannelCoderTest, EncodeMakesThePlainCodersBitsAndRefusesEveryShortCapacity) {
    uint32_t state = 1234;
    for (int length : CoderLengths()) {
        for (const bytes_t& content : ContentsOfLength(length, state)) {
            SCOPED_TRACE(testing::Message() << "length " << length << " first " << (length ? int(content[0]) : -1));
            const vxCoded expected = PlainEncode(content);
            bytes_t padded = content;
            padded.resize(content.size() + vxMsgChannelCoder::INPUT_PADDING, 0);
            const int size = static_cast<int>(expected.stream.size());
            // Every capacity from none to a few past the stream: short ones refuse, the rest make
            // the whole stream, and none stores past its room.
            for (int capacity = 0; capacity <= size + 3; capacity++) {
                bytes_t out(size + 16, GUARD);
                int consumed = -1;
                const int made = vxMsgChannelCoder::Encode(padded.data(), length, out.data(), capacity, consumed);
                ASSERT_EQ(made, capacity < size ? -1 : size) << "capacity " << capacity;
                ASSERT_EQ(consumed, expected.consumed) << "capacity " << capacity;
                ASSERT_EQ(bytes_t(out.begin() + capacity, out.end()), bytes_t(out.size() - capacity, GUARD))
                    << "capacity " << capacity;
                if (made >= 0) {
                    ASSERT_EQ(bytes_t(out.begin(), out.begin() + size), expected.stream);
                }
            }
        }
    }
}

void ExpectPlainDecode(const bytes_t& stream, int length) {
    const vxDecoded expected = PlainDecode(stream, length);
    bytes_t out(length + 8, GUARD);
    int consumed = -1;
    const int reached =
        vxMsgChannelCoder::Decode(stream.data(), static_cast<int>(stream.size()), out.data(), length, consumed);
    ASSERT_EQ(reached, expected.reached);
    ASSERT_EQ(consumed, expected.consumed);
    ASSERT_EQ(bytes_t(out.begin(), out.begin() + length), expected.content);
    ASSERT_EQ(bytes_t(out.begin() + length, out.end()), bytes_t(8, GUARD));
}

TEST(MsgChannelCoderTest, DecodeReadsWholeCutAndDamagedStreamsAsThePlainCoder) {
    uint32_t state = 4321;
    for (int length : CoderLengths()) {
        for (const bytes_t& content : ContentsOfLength(length, state)) {
            SCOPED_TRACE(testing::Message() << "length " << length << " first " << (length ? int(content[0]) : -1));
            const bytes_t stream = PlainEncode(content).stream;
            ExpectPlainDecode(stream, length);
            ASSERT_EQ(PlainDecode(stream, length).content, content);
            // The stream cut at every byte: its missing end reads as zeros.
            for (size_t cut = 0; cut<stream.size(); cut += length> 200 ? 7 : 1) {
                ExpectPlainDecode(bytes_t(stream.begin(), stream.begin() + cut), length);
            }
            // Streams that no encoder made, and a stream read into a longer or shorter output.
            bytes_t damaged = stream;
            for (uint8_t& b : damaged) {
                b = static_cast<uint8_t>(NextRandom(state));
            }
            ExpectPlainDecode(damaged, length);
            ExpectPlainDecode(stream, length / 2);
            ExpectPlainDecode(stream, length + 40);
        }
    }
}

}  // namespace

// A zero run of every length from every word of a content several groups of 32 words long: runs
// that start, end, fill a code and cross a group's edge at each place a step of the encoder has.
TEST(MsgChannelCoderTest, EncodeMakesThePlainCodersBitsForARunAtEveryWord) {
    const int length = 40;
    const int words = length * 8 / WORD_BITS;
    for (int run = 1; run <= 3 * MAX_ZERO_RUN; run++) {
        for (int start = 0; start < words; start++) {
            bytes_t content(length, 0xff);
            for (int64_t bit = start * WORD_BITS; bit < (start + run) * WORD_BITS && bit < length * 8; bit++) {
                content[bit >> 3] &= static_cast<uint8_t>(~(1 << (bit & 7)));
            }
            const vxCoded expected = PlainEncode(content);
            bytes_t padded = content;
            padded.resize(content.size() + vxMsgChannelCoder::INPUT_PADDING, 0);
            bytes_t out(expected.stream.size() + 16, GUARD);
            int consumed = -1;
            const int made =
                vxMsgChannelCoder::Encode(padded.data(), length, out.data(), static_cast<int>(out.size()), consumed);
            ASSERT_EQ(made, static_cast<int>(expected.stream.size())) << "run " << run << " at word " << start;
            ASSERT_EQ(consumed, expected.consumed) << "run " << run << " at word " << start;
            ASSERT_EQ(bytes_t(out.begin(), out.begin() + made), expected.stream)
                << "run " << run << " at word " << start;
        }
    }
}
