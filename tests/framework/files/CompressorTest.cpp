// The stream compressors: each coder's stored bits for small inputs (the formats are shared
// with stored demos and peers), the bit stream's packing, round trips of varied data with
// random Write and Read splits, misuse, damaged streams and wrapped files that refuse bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <new>
#include <set>
#include <utility>

#include "core/math/CRC32.h"
#include "tests/framework/files/CompressorSupport.h"
#include "tests/framework/files/ErrorOfSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Opens the bit machinery to the tests.
class PeekBitStream : public vxCompressor_BitStream {
public:
    using vxCompressor_BitStream::InitCompress;
    using vxCompressor_BitStream::ReadBits;
    using vxCompressor_BitStream::UnreadBits;
    using vxCompressor_BitStream::WriteBits;
    int ReadTotal() const { return readTotalBytes; }
};

class PeekLZSS : public vxCompressor_LZSS {
public:
    int BlockSize() const { return blockSize; }
    // Moves the count of positions the match chains are at, to reach its wrap quickly.
    void SetChainBase(int base) { chainBase = base; }
    static const int BASE_LIMIT = CHAIN_BASE_LIMIT;
};

class CompressorTest : public ::testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
};

bytes_t Repeat(int value, int count) { return bytes_t(static_cast<size_t>(count), static_cast<unsigned char>(value)); }

bytes_t Text(const char* text) { return bytes_t(text, text + strlen(text)); }

TEST_F(CompressorTest, BitStreamPacksLeastSignificantBitFirst) {
    MemoryOut out;
    PeekBitStream bits;
    bits.Init(&out, true, 8);
    bits.InitCompress(nullptr, 0);
    bits.WriteBits(5, 3);
    bits.WriteBits(1, 1);
    EXPECT_TRUE(bits.FinishCompress());
    EXPECT_EQ(Hex(out.Bytes()), "0D");

    // Reading: 9 bits across a byte, then past the input's end as zeros, then back again.
    const bytes_t in = Bytes({0xA5, 0x01});
    bits.Init(&out, true, 8);
    bits.InitCompress(in.data(), 2);
    EXPECT_EQ(bits.ReadBits(9), 0x1A5);
    EXPECT_EQ(bits.ReadBits(12), 0);
    EXPECT_EQ(bits.ReadTotal(), 3);
    bits.UnreadBits(13);
    EXPECT_EQ(bits.ReadBits(2), 1);  // bits 8 and 9: the 1 of the second byte, then a 0
    bits.UnreadBits(1000);
    EXPECT_EQ(bits.ReadBits(8), 0xA5);
}

TEST_F(CompressorTest, CompareBitsCountsEqualLeadingBits) {
    const bytes_t a = Bytes({0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B});
    bytes_t b = a;
    b[9] = 0x6E;  // 0x6A and 0x6E differ first at bit 2
    struct {
        int bit1, bit2, max, equal;
    } cases[] = {
        {0, 0, 88, 74},                  // byte-aligned: nine bytes, then two equal bits
        {0, 0, 40, 40},                  // capped by the maximum
        {0, 0, 73, 73}, {3, 3, 80, 71},  // same offset, not byte-aligned
        {0, 8, 16, 0},                   // 0x61 against 0x62: bit 0 differs
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxCompressor_BitStream::CompareBits(a.data(), c.bit1, b.data(), c.bit2, c.max), c.equal)
            << c.bit1 << " " << c.bit2 << " " << c.max;
    }
    // Shifted copies of one pattern agree wherever they overlap.
    const bytes_t c = Bytes({0xB6, 0x6D, 0xDB, 0xB6, 0x6D, 0xDB});  // 0110 1101 1011 repeating, from bit 1
    EXPECT_EQ(vxCompressor_BitStream::CompareBits(c.data(), 0, c.data(), 3, 40), 40);
    EXPECT_EQ(vxCompressor_BitStream::CompareBits(c.data(), 1, c.data(), 2, 40), 1);
}

struct vector_t {
    const char* name;
    compressorAlloc_t alloc;
    int wordLength;
    bytes_t input;
    const char* stored;
};

void ExpectStored(const vector_t& v) {
    const bytes_t packed = Compress(v.alloc, v.wordLength, v.input);
    EXPECT_EQ(Hex(packed), v.stored) << v.name;
    // One Read of the written length gives the input back, whatever the coder reads beyond.
    std::vector<int> counts;
    EXPECT_EQ(Decompress(v.alloc, v.wordLength, packed, {static_cast<int>(v.input.size())}, &counts), v.input)
        << v.name;
    EXPECT_EQ(counts[0], static_cast<int>(v.input.size())) << v.name;
}

TEST_F(CompressorTest, RunLengthCodersEndEveryWriteWithAZeroRun) {
    const vector_t vectors[] = {
        {"zero-based", vxCompressor::AllocRunLength_ZeroBased, 8, Bytes({0, 0, 0, 7}), "00 02 07 00 FF"},
        {"zero-based 300", vxCompressor::AllocRunLength_ZeroBased, 8, Repeat(0, 300), "00 FF 00 FF"},
        {"zero-based 256", vxCompressor::AllocRunLength_ZeroBased, 8, Repeat(0, 256), "00 FF 00 FF"},
        {"run 3", vxCompressor::AllocRunLength, 8, Repeat(0x41, 3), "41 41 41 FF 00 FF"},
        {"run 4", vxCompressor::AllocRunLength, 8, Repeat(0x41, 4), "FF 41 00 FF 00 FF"},
        {"escape", vxCompressor::AllocRunLength, 8, Bytes({0xFF}), "FF FF 00 FF 00 FF"},
        {"run 259", vxCompressor::AllocRunLength, 8, Repeat(0x41, 259), "FF 41 FF FF 00 FF"},
        {"run 260", vxCompressor::AllocRunLength, 8, Repeat(0x41, 260), "FF 41 FF 41 FF 00 FF"},
        {"escapes 256", vxCompressor::AllocRunLength, 8, Repeat(0xFF, 256), "FF FF FF FF 00 FF"},
        {"escapes 257", vxCompressor::AllocRunLength, 8, Repeat(0xFF, 257), "FF FF FF FF FF 00 FF 00 FF"},
    };
    for (const vector_t& v : vectors) {
        ExpectStored(v);
    }
}

TEST_F(CompressorTest, ZeroBasedThreeBitWordsAsTheMessageChannelUsesThem) {
    // 8 bytes of zeros are 21.33 words: runs of 8, 8, then 5 merged with the end-of-call zeros.
    BitWriter expected;
    for (int i = 0; i < 3; i++) {
        expected.Put(0, 3);
        expected.Put(7, 3);
    }
    EXPECT_EQ(Hex(Compress(vxCompressor::AllocRunLength_ZeroBased, 3, Repeat(0, 8))), Hex(expected.out));

    // A message read with its own length comes back, and the next message follows in step.
    std::mt19937 random(3);
    for (int message = 0; message < 20; message++) {
        bytes_t data(1 + random() % 1400);
        for (auto& b : data) {
            b = random() % 3 == 0 ? static_cast<unsigned char>(random()) : 0;
        }
        const bytes_t packed = Compress(vxCompressor::AllocRunLength_ZeroBased, 3, data);
        EXPECT_EQ(Decompress(vxCompressor::AllocRunLength_ZeroBased, 3, packed, {static_cast<int>(data.size())}), data);
    }
}

// The zero-based coder word by word: a word other than 0 as itself, a run of zeros (at most
// 2^w) as 0 and the count less one, reading zeros past the end while the position is inside it.
void ZeroBasedByWords(BitWriter& out, const bytes_t& data, int w) {
    const int64_t length = static_cast<int64_t>(data.size());
    auto word = [&](int64_t pos) {
        int value = 0;
        for (int i = 0; i < w; i++) {
            const int64_t bit = pos + i;
            if ((bit >> 3) < length && ((data[static_cast<size_t>(bit >> 3)] >> (bit & 7)) & 1)) {
                value |= 1 << i;
            }
        }
        return value;
    };
    int64_t pos = 0;
    while ((pos + 7) / 8 <= length) {
        const int value = word(pos);
        pos += w;
        if (value != 0) {
            out.Put(static_cast<unsigned>(value), w);
            continue;
        }
        int count = 1;
        while (count < (1 << w) && word(pos) == 0) {
            pos += w;
            count++;
        }
        out.Put(0, w);
        out.Put(static_cast<unsigned>(count - 1), w);
    }
}

TEST_F(CompressorTest, ZeroBasedCodesLongInputsAsWordByWord) {
    // Dense and sparse data, zero stretches longer than a run, lengths around the coder's
    // window, and pieces that fill a block; each piece is a Write of its own.
    std::mt19937 random(11);
    for (int w = 1; w <= 4; w++) {
        for (int round = 0; round < 40; round++) {
            const int length = round < 20 ? 1 + round : 1 + static_cast<int>(random() % 3000);
            const int density = static_cast<int>(random() % 4);
            bytes_t data(static_cast<size_t>(length));
            for (auto& b : data) {
                const unsigned r = random();
                b = density == 0 ? static_cast<unsigned char>(r)
                                 : (r % (4u << density) == 0 ? static_cast<unsigned char>(r >> 8) : 0);
            }
            const std::vector<int> pieces = Splits(length, round % 3 == 0 ? 0 : static_cast<unsigned>(round));
            BitWriter expected;
            size_t at = 0;
            for (int piece : pieces) {
                ZeroBasedByWords(expected, bytes_t(data.begin() + at, data.begin() + at + piece), w);
                at += static_cast<size_t>(piece);
            }
            EXPECT_EQ(Hex(Compress(vxCompressor::AllocRunLength_ZeroBased, w, data, pieces)), Hex(expected.out))
                << "words of " << w << ", length " << length << ", density " << density;
        }
    }
    // Enough to fill the 64 KB block several times over: the stream goes on across flushes.
    bytes_t big(200000);
    for (auto& b : big) {
        b = random() % 5 == 0 ? 0 : static_cast<unsigned char>(random());
    }
    BitWriter expected;
    ZeroBasedByWords(expected, big, 3);
    EXPECT_EQ(Compress(vxCompressor::AllocRunLength_ZeroBased, 3, big), expected.out);
}

TEST_F(CompressorTest, LZWCodesAndTheirWidths) {
    // 97, 256 and at the end 97 again: 27 bits.
    EXPECT_EQ(Hex(Compress(vxCompressor::AllocLZW, 8, Repeat(0x61, 4))), "61 00 86 01");
    // An empty stream is its end code alone, which reads back as nothing.
    const bytes_t empty = Compress(vxCompressor::AllocLZW, 8, bytes_t());
    EXPECT_EQ(Hex(empty), "FF 01");
    EXPECT_TRUE(Decompress(vxCompressor::AllocLZW, 8, empty, {4}).empty());
    EXPECT_TRUE(testCommon.warnings.empty());

    // Bytes whose neighbouring pairs never repeat: every byte but the last is written as its
    // own code, the last at the end. Widths: 257 codes of 9 bits, then 10, 11 and 12 bits up
    // to code 3,841, after which the dictionary restarts at 9 bits.
    bytes_t input;
    std::set<std::pair<int, int>> used;
    std::mt19937 random(1);
    input.push_back(0);
    while (input.size() < 5000) {
        int next;
        do {
            next = random() % 256;
        } while (used.count({input.back(), next}));
        used.insert({input.back(), next});
        input.push_back(static_cast<unsigned char>(next));
    }
    BitWriter expected;
    for (size_t n = 1; n <= input.size(); n++) {
        const size_t p = (n - 1) % 3841 + 1;
        expected.Put(input[n - 1], p <= 257 ? 9 : p <= 769 ? 10 : p <= 1793 ? 11 : 12);
    }
    const bytes_t packed = Compress(vxCompressor::AllocLZW, 8, input);
    ASSERT_EQ(packed.size(), expected.out.size());
    EXPECT_TRUE(packed == expected.out);
    EXPECT_EQ(Decompress(vxCompressor::AllocLZW, 8, packed, Splits(static_cast<int>(input.size()), 5)), input);

    // A text followed by its own first byte: the code being defined.
    const bytes_t kwk = Text("abababa");
    EXPECT_EQ(Decompress(vxCompressor::AllocLZW, 8, Compress(vxCompressor::AllocLZW, 8, kwk), {7}), kwk);
}

TEST_F(CompressorTest, LZSSCodes) {
    BitWriter plain;
    for (int c : {0x61, 0x62, 0x63, 0x64}) {
        plain.Put(0, 1);
        plain.Put(c, 8);
    }
    plain.Put(1, 1);
    plain.Put(4, 11);
    plain.Put(1, 5);
    EXPECT_EQ(plain.bits, 53);

    // Three literals, then references that never run into the current position.
    BitWriter abc;
    for (int c : {0x61, 0x62, 0x63}) {
        abc.Put(0, 1);
        abc.Put(c, 8);
    }
    for (int i = 0; i < 2; i++) {
        abc.Put(1, 1);
        abc.Put(3, 11);
        abc.Put(0, 5);
    }
    BitWriter run;
    for (int i = 0; i < 3; i++) {
        run.Put(0, 1);
        run.Put(0x41, 8);
    }
    for (int n : {3, 6, 12, 17}) {
        run.Put(1, 1);
        run.Put(n, 11);
        run.Put(n - 3, 5);
    }
    std::string nineLiterals;
    for (int c : {0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63}) {
        char part[8];
        snprintf(part, sizeof(part), nineLiterals.empty() ? "00 %02X" : " 00 %02X", c);
        nineLiterals += part;
    }
    const std::string plainHex = Hex(plain.out), abcHex = Hex(abc.out), runHex = Hex(run.out);
    const vector_t vectors[] = {
        {"plain", vxCompressor::AllocLZSS, 8, Text("abcdabcd"), plainHex.c_str()},
        {"word-aligned", vxCompressor::AllocLZSS_WordAligned, 8, Text("abcdabcd"), "00 61 00 62 00 63 00 64 01 04 00"},
        {"plain abc", vxCompressor::AllocLZSS, 8, Text("abcabcabc"), abcHex.c_str()},
        {"word-aligned abc", vxCompressor::AllocLZSS_WordAligned, 8, Text("abcabcabc"), nineLiterals.c_str()},
        {"plain run", vxCompressor::AllocLZSS, 8, Repeat(0x41, 41), runHex.c_str()},
    };
    for (const vector_t& v : vectors) {
        ExpectStored(v);
    }
}

TEST_F(CompressorTest, LZSSCompressesABlockTheMomentItIsFull) {
    MemoryOut out;
    std::unique_ptr<PeekLZSS> peek(new PeekLZSS);
    PeekLZSS& lzss = *peek;
    lzss.Init(&out, true, 8);
    const bytes_t data = DemoLikeRecords(vxCompressor_LZSS::LZSS_BLOCK_SIZE + 10, 4);
    lzss.Write(data.data(), vxCompressor_LZSS::LZSS_BLOCK_SIZE - 1);
    EXPECT_EQ(lzss.BlockSize(), vxCompressor_LZSS::LZSS_BLOCK_SIZE - 1);
    lzss.Write(data.data() + vxCompressor_LZSS::LZSS_BLOCK_SIZE - 1, 11);
    EXPECT_EQ(lzss.BlockSize(), 10);
    EXPECT_TRUE(lzss.FinishCompress());
    EXPECT_EQ(Decompress(vxCompressor::AllocLZSS, 8, out.Bytes(), {static_cast<int>(data.size())}), data);
}

// The match chains count positions across blocks; where that count starts again, nothing
// from the blocks before may be found.
TEST_F(CompressorTest, LZSSCodesTheSameWhereItsPositionCountStartsAgain) {
    const int block = vxCompressor_LZSS::LZSS_BLOCK_SIZE;
    const bytes_t data = DemoLikeRecords(static_cast<size_t>(block) * 5, 9);
    const bytes_t expected = Compress(vxCompressor::AllocLZSS, 8, data);

    MemoryOut out;
    std::unique_ptr<PeekLZSS> lzss(new PeekLZSS);
    lzss->Init(&out, true, 8);
    lzss->Write(data.data(), block);
    // The next blocks count from just under the limit, then past it; the fourth starts again.
    lzss->SetChainBase(PeekLZSS::BASE_LIMIT - block - 1);
    lzss->Write(data.data() + block, static_cast<int>(data.size()) - block);
    EXPECT_TRUE(lzss->FinishCompress());
    EXPECT_TRUE(out.Bytes() == expected);
}

TEST_F(CompressorTest, HuffmanStartsFromTheNotYetTransmittedNode) {
    const vector_t vectors[] = {
        {"first byte", vxCompressor::AllocHuffman, 8, Bytes({0x41}), "82"},
        {"second byte, known", vxCompressor::AllocHuffman, 8, Bytes({0x41, 0x41}), "82 01"},
        {"second byte, new", vxCompressor::AllocHuffman, 8, Bytes({0x41, 0x42}), "82 84 00"},
    };
    for (const vector_t& v : vectors) {
        ExpectStored(v);
    }
    // A byte that keeps coming gets the shortest code.
    bytes_t skewed = Text("abcdefghij");
    for (int i = 0; i < 2000; i++) {
        skewed.push_back('a');
    }
    EXPECT_LT(Compress(vxCompressor::AllocHuffman, 8, skewed).size(), 2000u / 8 + 40);
}

TEST_F(CompressorTest, ArithmeticEndsItsCodeWithTheOverflowBits) {
    // Right after the model starts, the overflow bits are 0 and 1.
    EXPECT_EQ(Hex(Compress(vxCompressor::AllocArithmetic, 8, bytes_t())), "02");
    // Also on a compressor that coded a stream before.
    MemoryOut first, second;
    std::unique_ptr<vxCompressor> c(vxCompressor::AllocArithmetic());
    c->Init(&first, true, 8);
    c->Write("some bytes", 10);
    c->FinishCompress();
    c->Init(&second, true, 8);
    c->FinishCompress();
    EXPECT_EQ(Hex(second.Bytes()), "02");
    const bytes_t zeros = Repeat(0, 3);
    EXPECT_EQ(Decompress(vxCompressor::AllocArithmetic, 8, Compress(vxCompressor::AllocArithmetic, 8, zeros), {3}),
              zeros);
}

TEST_F(CompressorTest, ArithmeticMarksEachModelRestart) {
    // The last byte of 16,385 is coded after the mark: a byte-aligned FF behind a run of zero
    // bits. Coding that one byte again after the same mark gives the same tail.
    const bytes_t data = DemoLikeRecords(16385, 7);
    const bytes_t packed = Compress(vxCompressor::AllocArithmetic, 8, data);
    const bytes_t shorter = Compress(vxCompressor::AllocArithmetic, 8, bytes_t(data.begin(), data.end() - 1));
    ASSERT_GT(packed.size(), shorter.size());
    bool marked = false;
    for (size_t at = shorter.size() - 1; at < packed.size(); at++) {
        marked = marked || (packed[at] == 0xFF && packed[at - 1] == 0x00);
    }
    EXPECT_TRUE(marked) << Hex(bytes_t(packed.end() - 8, packed.end()));
}

// Inputs the same on every host (no stored ints or floats): skewed bytes, uniform noise and
// words, with sizes around the arithmetic coder's model restarts.
bytes_t PortableInput(int kind, size_t size) {
    std::mt19937 random(static_cast<unsigned>(size) * 3 + static_cast<unsigned>(kind));
    static const char* words[] = {"weapon_", "monster ", "{ ", "}\n", "0.25 ", "light_", "7"};
    bytes_t out;
    while (out.size() < size) {
        if (kind == 0) {
            // Mostly a few small values, now and then any byte.
            out.push_back(static_cast<unsigned char>(random() % 4 ? random() % 6 : random()));
        } else if (kind == 1) {
            out.push_back(static_cast<unsigned char>(random()));
        } else {
            const char* w = words[random() % 7];
            out.insert(out.end(), w, w + strlen(w));
        }
    }
    out.resize(size);
    return out;
}

struct stored_stream_t {
    const char* coder;
    compressorAlloc_t alloc;
    int kind;
    size_t size;
    size_t packedSize;
    unsigned int packedCrc;
};

// The packed stream's length and checksum, and the input back through several read splits.
void ExpectStoredStream(const stored_stream_t& s, const bytes_t& data) {
    const bytes_t packed = Compress(s.alloc, 8, data);
    const unsigned int crc = CRC32_BlockChecksum(packed.data(), static_cast<int>(packed.size()));
    EXPECT_EQ(packed.size(), s.packedSize) << s.coder << " " << s.kind << " " << s.size;
    EXPECT_EQ(crc, s.packedCrc) << s.coder << " " << s.kind << " " << s.size;
    for (unsigned seed : {0u, 3u, 4u}) {
        const bytes_t back = Decompress(s.alloc, 8, packed, Splits(static_cast<int>(data.size()), seed));
        EXPECT_TRUE(back == data) << s.coder << " " << s.kind << " " << s.size << ", splits " << seed;
    }
}

// The two adaptive coders' streams are stored in demos: their bytes for these inputs are
// fixed, and every split of reads gives the input back.
TEST_F(CompressorTest, AdaptiveCodersKeepTheirStoredStreams) {
    const stored_stream_t streams[] = {
        {"Huffman", vxCompressor::AllocHuffman, 0, 200000, 117710, 0x22ee26af},
        {"Huffman", vxCompressor::AllocHuffman, 1, 90000, 90384, 0xec450904},
        {"Huffman", vxCompressor::AllocHuffman, 2, 150000, 84754, 0x4fcd7e38},
        {"Huffman", vxCompressor::AllocHuffman, 0, 1, 1, 0xa4deae1d},
        {"arithmetic", vxCompressor::AllocArithmetic, 0, 200000, 118680, 0x21105016},
        {"arithmetic", vxCompressor::AllocArithmetic, 1, 90000, 90464, 0x9f0e5001},
        {"arithmetic", vxCompressor::AllocArithmetic, 2, 150000, 86140, 0xc4a2b6b4},
        {"arithmetic", vxCompressor::AllocArithmetic, 0, 16383, 9727, 0x5d513ca4},
        {"arithmetic", vxCompressor::AllocArithmetic, 0, 16384, 9710, 0x457a1820},
        {"arithmetic", vxCompressor::AllocArithmetic, 0, 16385, 9743, 0xea3a8dbf},
        {"arithmetic", vxCompressor::AllocArithmetic, 1, 32769, 32937, 0xa2d43eef},
        {"arithmetic", vxCompressor::AllocArithmetic, 0, 1, 2, 0x5fae3cd6},
    };
    for (const stored_stream_t& s : streams) {
        ExpectStoredStream(s, PortableInput(s.kind, s.size));
    }
}

// Demo-like records written as little-endian words, the same on every host: kinds, a counter,
// floats that drift in small steps (neighbours agree in leading bytes and some bits) and zeros.
bytes_t PortableRecords(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    bytes_t out;
    uint32_t word = 0x3f800000u;
    while (out.size() < size) {
        const uint32_t words[4] = {static_cast<uint32_t>(random() % 4), static_cast<uint32_t>(out.size() / 97),
                                   word += random() % 16 << (random() % 3 * 4), random() % 3 ? 0u : word};
        for (uint32_t w : words) {
            for (int shift = 0; shift < 32; shift += 8) {
                out.push_back(static_cast<unsigned char>(w >> shift));
            }
        }
    }
    out.resize(size);
    return out;
}

// The LZSS streams are stored in demos: which earlier copy a reference names, among equally
// long ones and ones a few bits longer, is part of the stream.
TEST_F(CompressorTest, LZSSKeepsItsStoredStreams) {
    // Kinds 0-2 as PortableInput, 3 records.
    const stored_stream_t streams[] = {
        {"LZSS", vxCompressor::AllocLZSS, 0, 70000, 58835, 0xf1abbae7},
        {"LZSS", vxCompressor::AllocLZSS, 1, 20000, 22498, 0xcf02cd09},
        {"LZSS", vxCompressor::AllocLZSS, 2, 90000, 15060, 0x37afb5d8},
        {"LZSS", vxCompressor::AllocLZSS, 3, 200000, 84445, 0x6a9d38f0},
        {"LZSS", vxCompressor::AllocLZSS, 3, 2, 3, 0xfbcca5a0},
        {"word-aligned", vxCompressor::AllocLZSS_WordAligned, 2, 30000, 5537, 0xfc788ccd},
        {"word-aligned", vxCompressor::AllocLZSS_WordAligned, 3, 40000, 26672, 0xd0b36838},
    };
    for (const stored_stream_t& s : streams) {
        ExpectStoredStream(s, s.kind == 3 ? PortableRecords(s.size, 5) : PortableInput(s.kind, s.size));
    }
}

struct coder_t {
    const char* name;
    compressorAlloc_t alloc;
    int wordLength;
    bool sameSplits;  // the run-length coders read back with the lengths that were written
    bool slow;        // a long match search: one split of each input, none under an emulator
};

void PrintTo(const coder_t& coder, std::ostream* os) { *os << coder.name; }

const coder_t coders[] = {
    {"none", vxCompressor::AllocNone, 8, false, false},
    {"bit stream", vxCompressor::AllocBitStream, 8, false, false},
    {"run-length", vxCompressor::AllocRunLength, 8, true, false},
    {"run-length 3", vxCompressor::AllocRunLength, 3, true, false},
    {"zero-based", vxCompressor::AllocRunLength_ZeroBased, 8, true, false},
    {"zero-based 3", vxCompressor::AllocRunLength_ZeroBased, 3, true, false},
    {"Huffman", vxCompressor::AllocHuffman, 8, false, false},
    {"arithmetic", vxCompressor::AllocArithmetic, 8, false, false},
    {"LZSS", vxCompressor::AllocLZSS, 8, false, false},
    {"LZSS 3", vxCompressor::AllocLZSS, 3, false, true},
    {"LZSS 5", vxCompressor::AllocLZSS, 5, false, true},
    {"LZSS word-aligned", vxCompressor::AllocLZSS_WordAligned, 8, false, true},
    {"LZSS word-aligned 3", vxCompressor::AllocLZSS_WordAligned, 3, false, false},
    {"LZW", vxCompressor::AllocLZW, 8, false, false},
};

std::vector<std::pair<const char*, bytes_t>> RoundTripData() {
    std::vector<std::pair<const char*, bytes_t>> sets;
    std::mt19937 random(11);
    bytes_t noise(100000);
    for (auto& b : noise) {
        b = static_cast<unsigned char>(random());
    }
    bytes_t sparse(70000);
    for (auto& b : sparse) {
        b = random() % 5 == 0 ? static_cast<unsigned char>(random() % 4) : (random() % 50 == 0 ? 0xFF : 0);
    }
    bytes_t text;
    while (text.size() < 100000) {
        const char* words[] = {"the ", "demo ", "records ", "a ", "monster\n", "walks ", "{ ", "}\n"};
        const char* w = words[random() % 8];
        text.insert(text.end(), w, w + strlen(w));
    }
    // Each but the first spans the coders' blocks of 32,767 and 65,535 bytes.
    sets.push_back({"one byte", Bytes({0x5A})});
    sets.push_back({"sparse", sparse});
    sets.push_back({"records", DemoLikeRecords(140000, 2)});
#ifndef VX_EMULATED
    sets.push_back({"noise", noise});
    sets.push_back({"text", text});
    sets.push_back({"zeros", Repeat(0, 131071)});
#endif
    return sets;
}

// One test per coder, so they run side by side.
class CompressorRoundTrip : public ::testing::TestWithParam<coder_t> {
protected:
    void SetUp() override { testCommon.Reset(); }
};

TEST_P(CompressorRoundTrip, WithRandomSplits) {
    const coder_t& coder = GetParam();
#ifdef VX_EMULATED
    if (coder.slow) {
        GTEST_SKIP() << "the match search is too slow under the emulator";
    }
    const std::vector<unsigned> seeds = {1};
#else
    const std::vector<unsigned> seeds = {0, 1, 2};
#endif
    static const auto sets = RoundTripData();
    for (const auto& set : sets) {
        const int size = static_cast<int>(set.second.size());
        for (unsigned seed : seeds) {
            if (coder.slow && (seed != 1 || set.first == std::string("text"))) {
                continue;
            }
            const std::vector<int> writes = Splits(size, seed);
            const std::vector<int> reads = coder.sameSplits ? writes : Splits(size, seed + 100);
            const bytes_t packed = Compress(coder.alloc, coder.wordLength, set.second, writes);
            const bytes_t back = Decompress(coder.alloc, coder.wordLength, packed, reads);
            EXPECT_TRUE(back == set.second) << coder.name << ", " << set.first << ", splits " << seed << ": "
                                            << back.size() << " of " << size << " bytes";
        }
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

std::string CoderName(const ::testing::TestParamInfo<coder_t>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; c++) {
        if (isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Coders, CompressorRoundTrip, ::testing::ValuesIn(coders), CoderName);

TEST_F(CompressorTest, ReadingPastTheEndDeliversWhatWasWritten) {
    const bytes_t data = DemoLikeRecords(70000, 5);
    // (The zero bits that pad Huffman's last byte can decode as one more byte; the demo
    // schemes other than Huffman end exactly.)
    for (compressorAlloc_t alloc : {vxCompressor::AllocNone, vxCompressor::AllocLZW, vxCompressor::AllocLZSS,
                                    vxCompressor::AllocLZSS_WordAligned}) {
        std::vector<int> counts;
        const bytes_t back = Decompress(alloc, 8, Compress(alloc, 8, data), {69990, 40, 4}, &counts);
        EXPECT_EQ(counts, (std::vector<int>{69990, 10, 0}));
        EXPECT_TRUE(back == data);
    }
}

// Decoding runs past the stored bytes before it knows to stop: what it finds there must not
// depend on what the coder's memory held before (a short read leaves the window's rest).
TEST_F(CompressorTest, HuffmanPastTheEndIsTheSameWhateverTheMemoryHeld) {
    const bytes_t packed = Compress(vxCompressor::AllocHuffman, 8, Text("abracadabra"));
    float ratios[2];
    int counts[2];
    for (int fill = 0; fill < 2; fill++) {
        void* memory = operator new(sizeof(vxCompressor_Huffman));
        memset(memory, fill ? 0xFF : 0x00, sizeof(vxCompressor_Huffman));
        vxCompressor_Huffman* c = new (memory) vxCompressor_Huffman;
        vxFile_Memory file("packed", reinterpret_cast<const char*>(packed.data()), static_cast<int>(packed.size()));
        c->Init(&file, false, 8);
        unsigned char out[64];
        counts[fill] = c->Read(out, sizeof(out));
        ratios[fill] = c->GetCompressionRatio();
        c->~vxCompressor_Huffman();
        operator delete(memory);
    }
    EXPECT_GE(counts[0], 11);
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(ratios[0], ratios[1]);
}

// Every value in turn, forty times over, keeps long runs of leaves of one weight, whose
// leader lies far along the list; a skewed tail then moves a few of them to the front.
TEST_F(CompressorTest, HuffmanKeepsItsStreamWhereManyBytesWeighTheSame) {
    bytes_t data;
    for (int round = 0; round < 40; round++) {
        for (int value = 0; value < 256; value++) {
            data.push_back(static_cast<unsigned char>((value * 7 + round) & 255));
        }
    }
    for (int i = 0; i < 3000; i++) {
        data.push_back(static_cast<unsigned char>(i % 3 == 0 ? 200 : (i * 13) % 5));
    }
    ExpectStoredStream({"Huffman", vxCompressor::AllocHuffman, -1, data.size(), 12678, 0x4ec20846}, data);
}

// The most leading bytes of data whose compressed prefix fits in size bytes (the bytes whose
// codes end within them), searched upwards from a count known to fit.
size_t BytesWhoseCodesFit(const bytes_t& data, size_t size, size_t fits) {
    const auto packedSize = [&data](size_t count) {
        return Compress(vxCompressor::AllocHuffman, 8,
                        bytes_t(data.begin(), data.begin() + static_cast<ptrdiff_t>(count)))
            .size();
    };
    size_t over = fits + 1;
    for (size_t step = 1; over <= data.size() && packedSize(over) <= size; step *= 2) {
        fits = over;
        over = fits + step;
    }
    over = over < data.size() + 1 ? over : data.size() + 1;
    while (over - fits > 1) {
        const size_t middle = (fits + over) / 2;
        if (packedSize(middle) <= size) {
            fits = middle;
        } else {
            over = middle;
        }
    }
    return fits;
}

// A stream cut anywhere gives back exactly the bytes whose codes it holds, whole: cuts near
// the start, where the tree is small, and around the end of the decoder's first window of
// 65,536 bytes, where codes are read across the refill.
TEST_F(CompressorTest, HuffmanCutStreamsDeliverTheBytesWhoseCodesTheyHold) {
    const bytes_t data = PortableInput(0, 120000);
    const bytes_t packed = Compress(vxCompressor::AllocHuffman, 8, data);
    ASSERT_GT(packed.size(), 65560u);
    std::vector<size_t> cuts = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
    for (size_t cut = 65526; cut <= 65546; cut += 2) {
        cuts.push_back(cut);
    }
    size_t expected = 0;
    for (size_t cut : cuts) {
        const bytes_t kept(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut));
        expected = BytesWhoseCodesFit(data, cut, expected);
        for (unsigned seed : {0u, 5u}) {
            const bytes_t back =
                Decompress(vxCompressor::AllocHuffman, 8, kept, Splits(static_cast<int>(data.size()), seed));
            EXPECT_EQ(back.size(), expected) << "cut at " << cut << ", splits " << seed;
            EXPECT_TRUE(bytes_t(data.begin(), data.begin() + static_cast<ptrdiff_t>(back.size())) == back)
                << "cut at " << cut << ", splits " << seed;
        }
    }
}

TEST_F(CompressorTest, ArithmeticBytesFirstSeenLateInAModel) {
    // Near the end of a model's 16,384 bytes the total count exceeds the narrowest range.
    for (int tail = 1; tail < 300; tail += 7) {
        bytes_t data(16384 - tail, 'a');
        for (int i = 0; i < tail; i++) {
            data.push_back(static_cast<unsigned char>(i * 37 + tail));
        }
        data.insert(data.end(), 100, 'b');
        const bytes_t back =
            Decompress(vxCompressor::AllocArithmetic, 8, Compress(vxCompressor::AllocArithmetic, 8, data),
                       {static_cast<int>(data.size())});
        EXPECT_TRUE(back == data) << tail;
    }
}

TEST_F(CompressorTest, MisuseAndDefaults) {
    MemoryOut out("wrapped.bin");
    for (const coder_t& coder : coders) {
        std::unique_ptr<vxCompressor> c(coder.alloc());
        EXPECT_STREQ(c->GetName(), "") << coder.name;
        c->Init(&out, false, coder.wordLength);
        EXPECT_STREQ(c->GetName(), "wrapped.bin");
        // Writing to a decompressor, reading from a compressor and empty calls do nothing.
        char byte = 'x';
        EXPECT_EQ(c->Write(&byte, 1), 0) << coder.name;
        c->Init(&out, true, coder.wordLength);
        EXPECT_EQ(c->Read(&byte, 1), 0) << coder.name;
        EXPECT_EQ(c->Write(&byte, 0), 0) << coder.name;
        EXPECT_EQ(c->GetCompressionRatio(), 0.0f) << coder.name;
    }
    EXPECT_EQ(out.Length(), 0);
    static vxCompressor* seeking;
    std::unique_ptr<vxCompressor> c(vxCompressor::AllocLZW());
    seeking = c.get();
    EXPECT_EQ(ErrorOf([] { seeking->Seek(0, SEEK_FROM_START); }), "cannot seek on vxCompressor");
    EXPECT_FALSE(lastFatal);
}

TEST_F(CompressorTest, LZWDecompressorAfterReadsRefusesWrites) {
    // It once wrote into the last caller buffer it had decoded into.
    const bytes_t packed = Compress(vxCompressor::AllocLZW, 8, Text("hello hello hello"));
    vxFile_Memory in("packed", reinterpret_cast<const char*>(packed.data()), static_cast<int>(packed.size()));
    std::unique_ptr<vxCompressor> c(vxCompressor::AllocLZW());
    c->Init(&in, false, 8);
    char text[6] = {};
    ASSERT_EQ(c->Read(text, 5), 5);
    EXPECT_EQ(c->Write("abcdefgh", 8), 0);
    EXPECT_STREQ(text, "hello");
}

TEST_F(CompressorTest, AFullDiskFailsTheStream) {
    std::mt19937 random(9);
    bytes_t data(150000);
    for (auto& b : data) {
        b = static_cast<unsigned char>(random());
    }
    for (const coder_t& coder : coders) {
        FullDiskFile disk(1000);
        std::unique_ptr<vxCompressor> c(coder.alloc());
        c->Init(&disk, true, coder.wordLength);
        int accepted = 0;
        for (size_t at = 0; at < data.size(); at += 1000) {
            accepted += c->Write(data.data() + at, 1000);
        }
        EXPECT_FALSE(c->FinishCompress()) << coder.name;
        EXPECT_LT(accepted, static_cast<int>(data.size())) << coder.name;
        EXPECT_EQ(disk.data.size(), 1000u) << coder.name;

        // A stream that fits reports success.
        FullDiskFile roomy(10000000);
        c->Init(&roomy, true, coder.wordLength);
        EXPECT_EQ(c->Write(data.data(), 5000), 5000);
        EXPECT_TRUE(c->FinishCompress()) << coder.name;
    }
}

TEST_F(CompressorTest, DamagedStreamsEndTheData) {
    // A reference to words before the block's start.
    BitWriter lzss;
    lzss.Put(0, 1);
    lzss.Put('a', 8);
    lzss.Put(1, 1);
    lzss.Put(5, 11);
    lzss.Put(0, 5);
    EXPECT_EQ(Decompress(vxCompressor::AllocLZSS, 8, lzss.out, {100, 100}), Text("a"));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxCompressor_LZSS: packed refers to data before its block; its data ends there");

    // An LZW code beyond the one being defined.
    testCommon.Reset();
    BitWriter lzw;
    lzw.Put('a', 9);
    lzw.Put('b', 9);
    lzw.Put(300, 9);
    lzw.Put('c', 9);
    EXPECT_EQ(Decompress(vxCompressor::AllocLZW, 8, lzw.out, {100, 100}), Text("ab"));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxCompressor_LZW: packed holds an undefined code; its data ends there");

    // Random bytes through every decoder: each ends without reading or writing outside.
    std::mt19937 random(5);
    for (int round = 0; round < 40; round++) {
        bytes_t junk(1 + random() % 3000);
        for (auto& b : junk) {
            b = static_cast<unsigned char>(random());
        }
        for (const coder_t& coder : coders) {
            Decompress(coder.alloc, coder.wordLength, junk, {7, 5000, 1});
        }
    }
}

}  // namespace
