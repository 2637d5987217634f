// Base64: the RFC 4648 vectors both ways, padding and the length its producer sets, skipped
// blanks, characters outside the alphabet, and decoding into strings and files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/lib/Base64.h"
#include "core/lib/Str.h"
#include "framework/files/File.h"
#include "tests/support/TestCommon.h"

#if VX_HAVE_PEERS
#include <openssl/evp.h>
#endif

namespace {

// Checks vxBase64 in both directions, with the vector table as shared expected data. The encoding
// tests pass raw bytes or a string to Encode and compare the stored text and its length. The
// decoding tests build an object from text and mostly go through DecodeToString, which sizes a
// buffer from DecodedLength before calling Decode. A sweep over sizes ties the two directions
// together, and the last tests decode into a string object and a file.
struct Vector {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10, and the three-letter example.
const Vector rfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"Man", "TWFu"},
    {"Ma", "TWE="},
    {"M", "TQ=="},
};

std::string DecodeToString(const vxBase64& b64, int* count = nullptr) {
    // The extra byte keeps the buffer non-empty, so data() is a real pointer even when the decoded
    // length is 0.
    std::vector<byte> out(static_cast<size_t>(b64.DecodedLength()) + 1);
    const int n = b64.Decode(out.data());
    if (count != nullptr) {
        *count = n;
    }
    // Copying by count keeps zero bytes and leaves out the unused tail.
    return std::string(out.begin(), out.begin() + n);
}

TEST(Base64, RfcVectorsEncode) {
    // One object serves every vector, so a shorter result must fully replace a longer one: "TWFu"
    // follows "Zm9vYmFy".
    vxBase64 b64;
    for (const Vector& v : rfcVectors) {
        SCOPED_TRACE(v.plain);
        b64.Encode(reinterpret_cast<const byte*>(v.plain), static_cast<int>(strlen(v.plain)));
        EXPECT_STREQ(b64.c_str(), v.encoded);
        EXPECT_EQ(b64.Length(), static_cast<int>(strlen(v.encoded)) + 1);  // the producer counts the terminator
    }
}

TEST(Base64, RfcVectorsDecode) {
    for (const Vector& v : rfcVectors) {
        SCOPED_TRACE(v.encoded);
        const vxBase64 b64(v.encoded);
        // Built from text, the length leaves out the terminator, unlike the length after Encode.
        EXPECT_EQ(b64.Length(), static_cast<int>(strlen(v.encoded)));
        // Starts at -1 so that the 0 expected for the empty vector must come from Decode.
        int count = -1;
        EXPECT_EQ(DecodeToString(b64, &count), v.plain);
        EXPECT_EQ(count, static_cast<int>(strlen(v.plain)));
    }
}

TEST(Base64, DecodingSkipsBlanksAndStopsAtPadding) {
    EXPECT_EQ(DecodeToString(vxBase64("TW Fu")), "Man");
    EXPECT_EQ(DecodeToString(vxBase64("TW\nF\r\nu")), "Man");
    EXPECT_EQ(DecodeToString(vxBase64("Zm9vY mFy\n\tZm9v")), "foobarfoo");
    EXPECT_EQ(DecodeToString(vxBase64("TWE=TWFu")), "Ma");  // nothing after the first "="
    EXPECT_EQ(DecodeToString(vxBase64("TWFuT")), "Man");    // a lone last character gives no byte
    // Characters outside the alphabet count as 'A' (0).
    EXPECT_EQ(DecodeToString(vxBase64("T*Fu")), DecodeToString(vxBase64("TAFu")));
    EXPECT_EQ(DecodeToString(vxBase64("")), "");
    EXPECT_EQ(vxBase64().Decode(static_cast<byte*>(nullptr)), 0);
}

TEST(Base64, DecodedLengthFollowsTheStoredLength) {
    EXPECT_EQ(vxBase64("TWFuTWFu").DecodedLength(), 6);
    vxBase64 b64;
    b64.Encode(reinterpret_cast<const byte*>("Man"), 3);
    EXPECT_EQ(b64.DecodedLength(), 3);  // len 5
    b64.Encode(nullptr, 0);
    EXPECT_STREQ(b64.c_str(), "");
    EXPECT_EQ(b64.Length(), 1);
    b64.Encode(nullptr, -7);  // a negative size is the empty text too
    EXPECT_STREQ(b64.c_str(), "");
    EXPECT_EQ(b64.Length(), 1);
}

TEST(Base64, AllByteValuesRoundTripAndMatchOpenSsl) {
    std::mt19937 random(99);
    vxBase64 b64;
    for (int size = 0; size < 300; size++) {
        std::vector<byte> data(static_cast<size_t>(size) + 1);
        for (int i = 0; i < size; i++) {
            // Below 256 bytes the data counts up from 0; larger sizes take draws from the fixed
            // seed, so each run sees the same bytes.
            data[static_cast<size_t>(i)] = static_cast<byte>(size < 256 ? i : random());
        }
        b64.Encode(data.data(), size);
#if VX_HAVE_PEERS
        // Each started group of three bytes becomes four characters, plus a terminator: 299 bytes
        // need 401, and this gives 406.
        std::vector<unsigned char> peer(static_cast<size_t>(size) * 4 / 3 + 8);
        EVP_EncodeBlock(peer.data(), data.data(), size);
        ASSERT_STREQ(b64.c_str(), reinterpret_cast<const char*>(peer.data())) << size;
#endif
        std::vector<byte> back(static_cast<size_t>(b64.DecodedLength()) + 1);
        ASSERT_EQ(b64.Decode(back.data()), size);
        ASSERT_TRUE(std::equal(data.begin(), data.begin() + size, back.begin())) << size;
    }
}

TEST(Base64, StringsEncodeAndDecode) {
    vxBase64 b64;
    b64.Encode(vxStr("foobar"));
    EXPECT_STREQ(b64.c_str(), "Zm9vYmFy");
    // Longer than the decoded "foob", so leftover or appended text would show.
    vxStr text("old text");
    vxBase64("Zm9vYg==").Decode(text);
    EXPECT_STREQ(text.c_str(), "foob");
}

// Keeps what is written to it.
class RecordingFile : public vxFile {
public:
    std::string written;
    int Write(const void* buffer, int len) override {
        // The explicit length keeps zero bytes, which would end a C string.
        written.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }
};

TEST(Base64, DecodesIntoAFile) {
    RecordingFile file;
    // The first group gives 0, 1 and 2; "/w==" gives the single byte 0xFF.
    vxBase64("AAEC/w==").Decode(&file);
    // Without the length 4, the leading zero byte would make the expected string empty.
    EXPECT_EQ(file.written, std::string("\x00\x01\x02\xFF", 4));
}

}  // namespace
