// CRC-32, MD4 and MD5: published vectors, the 32-bit folds that stored checksums depend on,
// incremental use over split buffers, and (in the native build) zlib and OpenSSL as peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/math/CRC32.h"
#include "core/math/MD4.h"
#include "core/math/MD5.h"

#if VX_HAVE_PEERS
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <zlib.h>
#endif

namespace {

// The standard fixes the mt19937 sequence for a given seed, so a failing offset or split can be
// reproduced on any platform. Each byte is the top eight bits of one 32-bit draw.
std::vector<unsigned char> RandomBytes(size_t count, unsigned int seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(random() >> 24);
    }
    return bytes;
}

std::string Hex(const unsigned char* bytes, size_t count) {
    std::string text;
    // Room for two digits and the terminator. The bytes are unsigned, so none can sign-extend and
    // print more than two digits.
    char pair[3];
    for (size_t i = 0; i < count; i++) {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The RFC 1321 byte string of MD5_Final's registers.
std::string MD5Hex(const unsigned int digest[4]) {
    unsigned char bytes[16];
    for (int i = 0; i < 4; i++) {
        // Writing the low byte first gives the RFC order on a big-endian host too; copying the
        // registers' memory would not.
        WriteLittleUInt32(bytes + 4 * i, digest[i]);
    }
    return Hex(bytes, 16);
}

// MD4_Final writes the sixteen digest bytes itself, so they go straight to Hex. MD5Of below needs
// MD5Hex in between, because MD5_Final gives four numbers.
std::string MD4Of(const void* data, unsigned int length) {
    MD4Context context;
    unsigned char digest[16];
    MD4_Init(&context);
    MD4_Update(&context, data, length);
    MD4_Final(&context, digest);
    return Hex(digest, 16);
}

std::string MD5Of(const void* data, unsigned int length) {
    MD5Context context;
    unsigned int digest[4];
    MD5_Init(&context);
    MD5_Update(&context, data, length);
    MD5_Final(&context, digest);
    return MD5Hex(digest);
}

// Bit at a time, straight from the polynomial: independent of the tables.
unsigned int BitwiseCRC32(const unsigned char* data, size_t length) {
    unsigned int crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) {
        // The polynomial is in its bit-reversed form, so each byte enters at the low end and the
        // register shifts right.
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++) {
            // 0u - (crc & 1) is all ones when the bit shifted out is 1 and zero otherwise, so the
            // polynomial is applied only for a 1 bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    // With no data the loop is skipped and the complement of all ones gives 0, the same answer
    // that CRC32_BlockChecksum must give for an empty block.
    return ~crc;
}

struct DigestCase {
    std::string message;
    const char* md4;
    // The digest's four words, read high byte first, XORed together. For the empty message:
    // 31d6cfe0 ^ d16ae931 ^ b73c59d7 ^ e0c089c0 = b740f6c6.
    unsigned int md4Fold;
    const char* md5;
    // Here the words are read low byte first, unlike the MD4 fold. For the empty message: d98c1dd4
    // ^ 04b2008f ^ 980980e9 ^ 7e42f8ec = 3b75655e. Using one byte order for both folds would
    // change stored checksums.
    unsigned int md5Fold;
};

// RFC 1320 / RFC 1321 test suites, then runs of 'a' around the padding boundaries (56 bytes
// leaves no room for the bit count; 64 and 128 fill whole blocks).
const DigestCase digestCases[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0", 0xB740F6C6, "d41d8cd98f00b204e9800998ecf8427e", 0x3B75655E},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24", 0x5F8EEC2A, "0cc175b9c0f1b6a831c399e269772661", 0x927C8494},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d", 0x2E0EA15D, "900150983cd24fb0d6963f7d28e17f72", 0x275FA452},
    {"message digest", "d9130a8164549fe818874806e1c7014b", 0x4407DC24, "f96b697d7cb7938d525a2f31aaf161d0", 0x11B4777D},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9", 0x6CD26737, "c3fcd3d76192e4007dfb496cca67e13b",
     0x809FF215},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4", 0xB97F89B2,
     "d174ab98d277d9f5a5611c2c9f419d9f", 0xDEF32339},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536", 0xACF1C1E5, "57edf4a22be3c955ac49da2e2107b67a", 0xA35140F1},
    {std::string(55, 'a'), "c889c81dd86c4d2e025778944ea02881", 0x5C12D526, "ef1772b6dff9a122358552954ad0df65",
     0x645EBB4F},
    {std::string(56, 'a'), "d5f9a9e9257077a5f08b0b92f348b0ad", 0xF34A6573, "3b0c8ac703f828b04c6c197006d17218",
     0x1FC94972},
    {std::string(63, 'a'), "7ea3da77432d44c323671097d1348fc8", 0xCFDD01EB, "b06521f39153d618550606be297466d5",
     0x8097445D},
    {std::string(64, 'a'), "52f5076fabd22680234a3fa9f9dc5732", 0x23B14974, "014842d480b571495a4a0363793f7367",
     0x994388A2},
    {std::string(65, 'a'), "330e377bf231f3cacfecc2c182fe7e5b", 0x8C2D782B, "c743a45e0d2e6a95cb859adae0248435",
     0x24D0CCE1},
    {std::string(119, 'a'), "e65dd227ccef97fa1d34d70189120f76", 0xBE949DAA, "8a7bd0732ed6a28ce75f6dabc90e1613",
     0x4709FC8A},
    {std::string(120, 'a'), "b03ddbd470b47c013e0c7ab2ddd763db", 0x2352BEBC, "5f61c0ccad4cac44c75ff505e1f1e537",
     0xBA7C83D4},
    {std::string(128, 'a'), "cb4a20a561558e29460190c91dced59f", 0xF1D0EBDA, "e510683b3f5ffe4093d021808bc6ff70",
     0x8B4859C2},
};

}  // namespace

TEST(ChecksumCRC32, KnownValues) {
    // The 64-byte run is a whole number of sixteen-byte steps; the 65-byte run leaves one byte for
    // the tail.
    struct {
        std::string text;
        unsigned int crc;
    } cases[] = {
        {"123456789", 0xCBF43926},
        {"abc", 0x352441C2},
        {"a", 0xE8B7BE43},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(64, 'a'), 0x89B46555},
        {std::string(65, 'a'), 0xF33FAF5D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRC32_BlockChecksum(c.text.data(), static_cast<int>(c.text.size())), c.crc) << c.text;
    }
    // An empty block is 0 and its pointer is never read.
    EXPECT_EQ(CRC32_BlockChecksum(nullptr, 0), 0u);
}

// The running value is the complement of the checksum until CRC32_FinishChecksum flips it. Init
// must come first and Finish last, and feeding single bytes must reach the same value as a block
// call.
TEST(ChecksumCRC32, StepsOfTheRunningValue) {
    unsigned int crc = 0;
    CRC32_InitChecksum(crc);
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    CRC32_UpdateChecksum(crc, nullptr, 0);
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    for (char ch : std::string("123456789")) {
        CRC32_UpdateByte(crc, static_cast<byte>(ch));
    }
    // ~0xCBF43926 is 0x340BC6D9, the value still waiting for the final complement.
    EXPECT_EQ(crc, ~0xCBF43926u);
    CRC32_FinishChecksum(crc);
    EXPECT_EQ(crc, 0xCBF43926u);
}

// Every length and starting offset of the sixteen-byte main loop and its tail, including bytes
// above 0x7F, against the bit-at-a-time definition (this also runs on the big-endian build).
TEST(ChecksumCRC32, MatchesBitwiseDefinition) {
    std::vector<unsigned char> data = RandomBytes(300, 1);
    for (size_t offset = 0; offset < 16; offset++) {
        // The step grows with the length: 0 to 16 one by one, then 18, 20 and so on to 32, then
        // 35. The condition keeps offset plus length inside the 300 bytes.
        for (size_t length = 0; offset + length <= data.size(); length += 1 + length / 16) {
            EXPECT_EQ(CRC32_BlockChecksum(data.data() + offset, static_cast<int>(length)),
                      BitwiseCRC32(data.data() + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST(ChecksumCRC32, SplitAnywhereMatchesBlock) {
    std::vector<unsigned char> data = RandomBytes(1000, 2);
    const int size = static_cast<int>(data.size());
    const unsigned int whole = CRC32_BlockChecksum(data.data(), size);
    // The two end values of split make one of the updates empty, so an empty first or last piece
    // is covered as well.
    for (int split = 0; split <= size; split++) {
        unsigned int crc;
        CRC32_InitChecksum(crc);
        CRC32_UpdateChecksum(crc, data.data(), split);
        CRC32_UpdateChecksum(crc, data.data() + split, size - split);
        CRC32_FinishChecksum(crc);
        // ASSERT stops at the first bad split, where EXPECT could report a thousand failures with
        // one cause.
        ASSERT_EQ(crc, whole) << "split at " << split;
    }
    // One generator serves all the trials, so each trial cuts the data differently while the whole
    // run stays repeatable.
    std::mt19937 random(3);
    for (int trial = 0; trial < 200; trial++) {
        unsigned int crc;
        CRC32_InitChecksum(crc);
        int done = 0;
        while (done < size) {
            // A piece is 0 to 39 bytes long, so some updates are empty and others span two
            // sixteen-byte steps. The min keeps the last piece inside the data.
            int piece = std::min(static_cast<int>(random() % 40), size - done);
            CRC32_UpdateChecksum(crc, data.data() + done, piece);
            done += piece;
        }
        CRC32_FinishChecksum(crc);
        ASSERT_EQ(crc, whole) << "trial " << trial;
    }
}

TEST(ChecksumMD4, DigestVectorsAndFold) {
    for (const DigestCase& c : digestCases) {
        const unsigned int length = static_cast<unsigned int>(c.message.size());
        // MD4Of returns a std::string, so EXPECT_EQ compares the text and not two pointers. The
        // digest goes through Init, Update and Final, while the fold on the next line comes from
        // the one-call function; both must hold for each message.
        EXPECT_EQ(MD4Of(c.message.data(), length), c.md4) << c.message;
        EXPECT_EQ(MD4_BlockChecksum(c.message.data(), length), c.md4Fold) << c.message;
    }
}

TEST(ChecksumMD5, DigestVectorsAndFold) {
    for (const DigestCase& c : digestCases) {
        const unsigned int length = static_cast<unsigned int>(c.message.size());
        // The same messages serve both digests, because MD5 pads like MD4: 64-byte blocks with the
        // last eight bytes kept for the bit count.
        EXPECT_EQ(MD5Of(c.message.data(), length), c.md5) << c.message;
        EXPECT_EQ(MD5_BlockChecksum(c.message.data(), length), c.md5Fold) << c.message;
    }
}

// MD5_Final hands out the registers as numbers, not as the RFC byte string.
TEST(ChecksumMD5, FinalGivesRegistersAsNumbers) {
    MD5Context context;
    unsigned int digest[4];
    MD5_Init(&context);
    MD5_Update(&context, "abc", 3);
    MD5_Final(&context, digest);
    // The digest string of "abc" begins 90015098, which read low byte first is 0x98500190. The
    // four registers XOR to 0x275FA452, the md5Fold of "abc" in digestCases.
    EXPECT_EQ(digest[0], 0x98500190u);
    EXPECT_EQ(digest[1], 0xB04FD23Cu);
    EXPECT_EQ(digest[2], 0x7D3F96D6u);
    EXPECT_EQ(digest[3], 0x727FE128u);
}

TEST(ChecksumMD4, SplitUpdatesMatchBlock) {
    std::vector<unsigned char> data = RandomBytes(300, 4);
    const unsigned int size = static_cast<unsigned int>(data.size());
    const std::string whole = MD4Of(data.data(), size);
    // 300 bytes are four whole blocks and 44 bytes over, so the splits fall inside blocks, exactly
    // on their boundaries and at both ends of the data.
    for (unsigned int split = 0; split <= size; split++) {
        MD4Context context;
        unsigned char digest[16];
        MD4_Init(&context);
        MD4_Update(&context, data.data(), split);
        MD4_Update(&context, data.data() + split, size - split);
        MD4_Final(&context, digest);
        ASSERT_EQ(Hex(digest, 16), whole) << "split at " << split;
    }
    std::mt19937 random(5);
    for (int trial = 0; trial < 100; trial++) {
        MD4Context context;
        unsigned char digest[16];
        MD4_Init(&context);
        for (unsigned int done = 0, piece; done < size; done += piece) {
            // Pieces run from 0 to 149 bytes. The longer ones exceed two blocks, so one update may
            // have to complete a partly filled block, hash whole ones and keep a remainder.
            piece = std::min(static_cast<unsigned int>(random() % 150), size - done);
            MD4_Update(&context, data.data() + done, piece);
        }
        MD4_Final(&context, digest);
        ASSERT_EQ(Hex(digest, 16), whole) << "trial " << trial;
    }
}

// The registers are compared through MD5Hex, so a mismatch prints in the same form as the digest
// table.
TEST(ChecksumMD5, SplitUpdatesMatchBlock) {
    std::vector<unsigned char> data = RandomBytes(300, 6);
    const unsigned int size = static_cast<unsigned int>(data.size());
    const std::string whole = MD5Of(data.data(), size);
    for (unsigned int split = 0; split <= size; split++) {
        MD5Context context;
        unsigned int digest[4];
        MD5_Init(&context);
        MD5_Update(&context, data.data(), split);
        MD5_Update(&context, data.data() + split, size - split);
        MD5_Final(&context, digest);
        ASSERT_EQ(MD5Hex(digest), whole) << "split at " << split;
    }
    std::mt19937 random(7);
    for (int trial = 0; trial < 100; trial++) {
        MD5Context context;
        unsigned int digest[4];
        MD5_Init(&context);
        // piece is set in the body before the loop's step adds it to done; a piece of 0 just draws
        // again.
        for (unsigned int done = 0, piece; done < size; done += piece) {
            piece = std::min(static_cast<unsigned int>(random() % 150), size - done);
            MD5_Update(&context, data.data() + done, piece);
        }
        MD5_Final(&context, digest);
        ASSERT_EQ(MD5Hex(digest), whole) << "trial " << trial;
    }
}

// An empty update leaves every byte of the context alone; Final leaves nothing behind.
TEST(ChecksumMD4, EmptyUpdateAndFinalClearsContext) {
    MD4Context context;
    // The fill gives known contents to any byte that Init and the first update do not write, such
    // as the unused end of the block buffer, so the memcmp below does not depend on stack
    // leftovers.
    memset(&context, 0x5A, sizeof(context));
    MD4_Init(&context);
    // Seven bytes leave a partly filled block, so the empty update has pending data it could
    // disturb.
    MD4_Update(&context, "partial", 7);
    MD4Context before = context;
    MD4_Update(&context, nullptr, 0);
    EXPECT_EQ(memcmp(&before, &context, sizeof(context)), 0);

    unsigned char digest[16];
    MD4_Final(&context, digest);
    const MD4Context zero = {};
    // The whole structure must be zero, the buffered message included. Zero registers are not the
    // starting state of MD4, so a context needs MD4_Init again before it is reused.
    EXPECT_EQ(memcmp(&context, &zero, sizeof(context)), 0);
}

TEST(ChecksumMD5, EmptyUpdateAndFinalClearsContext) {
    MD5Context context;
    memset(&context, 0x5A, sizeof(context));
    MD5_Init(&context);
    // As in the MD4 test, seven pending bytes make the snapshot sensitive to a stray write by the
    // empty update.
    MD5_Update(&context, "partial", 7);
    MD5Context before = context;
    MD5_Update(&context, nullptr, 0);
    EXPECT_EQ(memcmp(&before, &context, sizeof(context)), 0);

    unsigned int digest[4];
    MD5_Final(&context, digest);
    const MD5Context zero = {};
    EXPECT_EQ(memcmp(&context, &zero, sizeof(context)), 0);
}

// The bit count is 64 bits wide: the low word wraps into the high one.
TEST(ChecksumDigest, BitCountCarriesIntoHighWord) {
    unsigned char block[64] = {};
    MD4Context md4;
    MD4_Init(&md4);
    // Setting the count by hand saves hashing nearly 512 MiB. The next block adds 512 bits:
    // 0xFFFFFE00 + 0x200 = 0x100000000, which leaves 0 in the low word and carries 1 into the high
    // one.
    md4.bitCount[0] = 0xFFFFFE00u;  // a whole number of blocks, 512 bits short of 2^32
    MD4_Update(&md4, block, 64);
    EXPECT_EQ(md4.bitCount[0], 0u);
    EXPECT_EQ(md4.bitCount[1], 1u);

    MD5Context md5;
    MD5_Init(&md5);
    // The same starting count as for MD4, set after MD5_Init because Init would overwrite it.
    md5.bitCount[0] = 0xFFFFFE00u;
    MD5_Update(&md5, block, 64);
    EXPECT_EQ(md5.bitCount[0], 0u);
    EXPECT_EQ(md5.bitCount[1], 1u);
}

#if VX_HAVE_PEERS

// Lengths around every block boundary up to a few blocks, then larger random ones.
static std::vector<size_t> PeerLengths() {
    std::vector<size_t> lengths;
    // Up to 200 the lengths cross the block ends at 64, 128 and 192 and the padding limits at 56,
    // 120 and 184.
    for (size_t n = 0; n <= 200; n++) {
        lengths.push_back(n);
    }
    std::mt19937 random(8);
    for (int i = 0; i < 50; i++) {
        lengths.push_back(random() % 70000);
    }
    // 1 MiB is the longest length, and the peer tests size their buffers from it; raising it here
    // means raising it there.
    lengths.push_back(1 << 20);
    return lengths;
}

TEST(ChecksumPeers, CRC32MatchesZlib) {
    // The eight spare bytes leave room for the start offset, which is at most 7.
    std::vector<unsigned char> data = RandomBytes((1 << 20) + 8, 9);
    for (size_t length : PeerLengths()) {
        // The start moves with the length, so different alignments are tried: a length of 13
        // starts at byte 5.
        const unsigned char* p = data.data() + length % 8;
        // The inner call with Z_NULL returns zlib's starting value. zlib complements inside each
        // call, so the result is already finished and needs no final flip.
        uLong expected = crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(length));
        EXPECT_EQ(CRC32_BlockChecksum(p, static_cast<int>(length)), static_cast<unsigned int>(expected))
            << "length " << length;
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TEST(ChecksumPeers, MD4MatchesOpenSSL) {
    std::vector<unsigned char> data = RandomBytes((1 << 20) + 8, 10);
    for (size_t length : PeerLengths()) {
        const unsigned char* p = data.data() + length % 8;
        unsigned char expected[MD4_DIGEST_LENGTH];
        MD4(p, length, expected);
        unsigned int fold = 0;
        for (int i = 0; i < 16; i += 4) {
            // The first byte is cast before the shift because a byte of 0x80 or more shifted left
            // by 24 does not fit in an int; the smaller shifts do fit. This is the high-byte-first
            // fold of the MD4 column in digestCases.
            fold ^= (static_cast<unsigned int>(expected[i]) << 24) | (expected[i + 1] << 16) | (expected[i + 2] << 8) |
                    expected[i + 3];
        }
        const unsigned int length32 = static_cast<unsigned int>(length);
        EXPECT_EQ(MD4Of(p, length32), Hex(expected, 16)) << "length " << length;
        EXPECT_EQ(MD4_BlockChecksum(p, length32), fold) << "length " << length;
    }
}

TEST(ChecksumPeers, MD5MatchesOpenSSL) {
    std::vector<unsigned char> data = RandomBytes((1 << 20) + 8, 11);
    for (size_t length : PeerLengths()) {
        const unsigned char* p = data.data() + length % 8;
        unsigned char expected[MD5_DIGEST_LENGTH];
        MD5(p, length, expected);
        unsigned int fold = 0;
        for (int i = 0; i < 16; i += 4) {
            // The low-byte-first counterpart of the MD4 fold above, built from OpenSSL's bytes, so
            // it checks MD5_BlockChecksum without using MD5_Final's registers.
            fold ^= ReadLittleUInt32(expected + i);
        }
        const unsigned int length32 = static_cast<unsigned int>(length);
        EXPECT_EQ(MD5Of(p, length32), Hex(expected, 16)) << "length " << length;
        EXPECT_EQ(MD5_BlockChecksum(p, length32), fold) << "length " << length;
    }
}

#pragma GCC diagnostic pop

#endif
