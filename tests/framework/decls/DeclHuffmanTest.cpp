// The declaration texts' prefix code: the code lengths the built-in table must give, the
// stored bit order (the same bytes a bit message writes), round trips of every byte value,
// the buffer bound, the totals and the frequency listing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "framework/decls/DeclHuffman.h"
#include "tests/support/TestCommon.h"

namespace {

// Checks the prefix code that packs declaration texts, by comparing code lengths, stored bits and
// sizes with known values and by decoding what was encoded. The codes come from a tree, so it is
// built before and freed after every test. Compress and Decompress wrap the raw calls with buffers
// sized for them. The running totals are globals that grow with compression, so the test that
// reads them zeroes them first.
class DeclHuffmanTest : public testing::Test {
protected:
    void SetUp() override { BuildDeclHuffmanTree(); }
    void TearDown() override { FreeDeclHuffmanTree(); }

    std::vector<byte> Compress(const std::string& text) {
        // The extra byte keeps the buffer from being empty when the text is.
        std::vector<byte> out(static_cast<size_t>(DeclCompressionBound(static_cast<int>(text.size()))) + 1);
        const int size =
            CompressDeclText(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
        out.resize(static_cast<size_t>(size));
        return out;
    }
    std::string Decompress(const std::vector<byte>& compressed, int length, int* read = nullptr) {
        // Filling with 'x' gives the check for the closing zero its meaning: it passes only if the
        // decoder wrote one.
        std::string text(static_cast<size_t>(length) + 1, 'x');
        const int used = DecompressDeclText(&text[0], length, compressed.data(), static_cast<int>(compressed.size()));
        if (read)
            *read = used;
        EXPECT_EQ(text[static_cast<size_t>(length)], '\0');
        text.resize(static_cast<size_t>(length));
        return text;
    }
};

TEST_F(DeclHuffmanTest, TableGivesTheRequiredCodeLengths) {
    long long sum = 0;
    int ones = 0;
    for (int i = 0; i < 256; i++) {
        ASSERT_GE(huffmanFrequencies[i], 1) << i;
        if (i != '\t') {
            EXPECT_LT(huffmanFrequencies[i], huffmanFrequencies[int('\t')]) << i;
        }
        sum += huffmanFrequencies[i];
        // A count of 1 is the lowest the table holds, so these bytes get the longest codes, 22
        // bits.
        if (huffmanFrequencies[i] == 1) {
            ones++;
            EXPECT_EQ(DeclHuffmanCode(i).numBits, 22) << i;
        }
    }
    EXPECT_EQ(sum, 5455267);
    EXPECT_EQ(ones, 160);
    EXPECT_EQ(DeclHuffmanCode('\t').numBits, 3);
    EXPECT_EQ(DeclHuffmanCode('e').numBits, 4);
    EXPECT_EQ(DeclHuffmanCode(' ').numBits, 4);
    EXPECT_EQ(DeclHuffmanCode('{').numBits, 8);
    EXPECT_EQ(DeclHuffmanCode('}').numBits, 8);
    EXPECT_EQ(longestCodeBits, 22);

    double bits = 0;
    for (int i = 0; i < 256; i++) {
        // Weighting a code length by its count gives the cost of an average character of the
        // counted text, about 5.1 bits instead of 8.
        bits += static_cast<double>(huffmanFrequencies[i]) * DeclHuffmanCode(i).numBits;
        EXPECT_LE(DeclHuffmanCode(i).numBits, 22);
    }
    EXPECT_NEAR(bits / static_cast<double>(sum), 5.1, 0.05);
}

// The stream is the codes one after the other as a bit message writes them.
TEST_F(DeclHuffmanTest, StoredBitsAreThoseOfABitMessage) {
    std::string text = "material textures/base/wall\n{\n\tdiffusemap\t\"x.tga\"\n}\n";
    for (int i = 0; i < 256; i++) {
        text += static_cast<char>(i);
    }
    // A code has at most 22 bits, so three bytes a character are enough; the other 8 are spare.
    std::vector<byte> expected(text.size() * 3 + 8);
    vxBitMsg msg;
    msg.Init(expected.data(), static_cast<int>(expected.size()));
    for (unsigned char c : text) {
        const vxDeclHuffmanCode& code = DeclHuffmanCode(c);
        // Codes are kept in 32-bit words. A code of 22 bits skips this loop and goes out below in
        // one piece, masked to its low 22 bits; the remainder test avoids a write of zero bits.
        for (int w = 0; w < code.numBits / 32; w++) {
            msg.WriteBits(static_cast<int>(code.bits[w]), 32);
        }
        if (code.numBits % 32) {
            msg.WriteBits(static_cast<int>(code.bits[code.numBits / 32] & ((1u << (code.numBits % 32)) - 1)),
                          code.numBits % 32);
        }
    }
    expected.resize(static_cast<size_t>(msg.GetSize()));
    EXPECT_EQ(Compress(text), expected);

    // The first bit in the stream is bit 0 of the first code.
    const std::vector<byte> tab = Compress("\t");
    ASSERT_EQ(tab.size(), 1u);
    // A tab takes 3 bits, so this also requires the other 5 bits of the byte to be zero.
    EXPECT_EQ(tab[0], DeclHuffmanCode('\t').bits[0]);
}

TEST_F(DeclHuffmanTest, EveryByteSequenceRoundTrips) {
    std::vector<std::string> texts = {"", "{", "\t\t\t", "material a { map b }\r\n"};
    std::string all;
    for (int i = 0; i < 256; i++) {
        all += static_cast<char>(i);
    }
    texts.push_back(all);
    texts.push_back(std::string(all.rbegin(), all.rend()) + all + all);
    unsigned int seed = 1;
    std::string noise;
    for (int i = 0; i < 5000; i++) {
        // The multiplication wraps in unsigned arithmetic and the start is fixed, so each run gets
        // the same 5000 bytes, taken from the top 8 bits.
        seed = seed * 69069 + 1;
        noise += static_cast<char>(seed >> 24);
    }
    texts.push_back(noise);
    for (const std::string& text : texts) {
        const std::vector<byte> compressed = Compress(text);
        int read = 0;
        EXPECT_EQ(Decompress(compressed, static_cast<int>(text.size()), &read), text);
        // The decoder must end in the last byte, neither short of it nor beyond.
        EXPECT_EQ(read, static_cast<int>(compressed.size()));
    }
}

TEST_F(DeclHuffmanTest, RareBytesFitTheBufferBound) {
    EXPECT_EQ(DeclCompressionBound(1000), 3000);
    const std::string zeros(1000, '\0');
    const std::vector<byte> compressed = Compress(zeros);
    // 1000 codes make 22000 bits, or 2750 bytes, within the bound of 3000.
    EXPECT_EQ(compressed.size(), 2750u);  // 22 bits each
    EXPECT_EQ(Decompress(compressed, 1000), zeros);

    std::vector<byte> small(10);
    // Too small a buffer must raise an error, seen here as an exception.
    EXPECT_THROW(CompressDeclText(zeros.data(), 1000, small.data(), 10), vxTestError);
}

TEST_F(DeclHuffmanTest, TotalsCountEveryCompression) {
    totalTextLength = 0;
    totalCompressedLength = 0;
    testCommon.Reset();
    vxCmdArgs args;
    ListHuffmanFrequencies_f(args);
    // With both totals at zero the ratio reads 100%.
    EXPECT_EQ(testCommon.printed.rfind("// compression ratio = 100%\nstatic int huffmanFrequencies[] = {\n", 0), 0u);
    // Eight counts go on a line, so the second line opens with byte 8, followed by the tab, byte
    // 9, with the highest count.
    EXPECT_NE(testCommon.printed.find("{\n\t0x00000001, 0x00000001, 0x00000001, 0x00000001, 0x00000001, 0x00000001, "
                                      "0x00000001, 0x00000001,\n\t0x00000001, 0x00078fb6, "),
              std::string::npos);
    EXPECT_EQ(testCommon.printed.substr(testCommon.printed.size() - 4), ",\n}\n");

    byte out[4];
    EXPECT_EQ(CompressDeclText("", 0, out, 0), 0);
    EXPECT_EQ(totalCompressedLength, 0);
    Compress(std::string(100, '\t'));  // 300 bits
    EXPECT_EQ(totalTextLength, 100);
    // 300 bits fill 37.5 bytes, counted as 38, and 38 of 100 gives the 38% printed below.
    EXPECT_EQ(totalCompressedLength, 38);
    testCommon.Reset();
    ListHuffmanFrequencies_f(args);
    EXPECT_EQ(testCommon.printed.rfind("// compression ratio = 38%\n", 0), 0u);
}

}  // namespace
