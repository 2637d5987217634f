// libFuzzer target for one stream decoder, chosen at build time by VX_FUZZ_CODER (the factory
// of the coder; VX_FUZZ_SAME_SPLITS for the run-length coders). The first byte picks the mode and word length, the next
// four seed the Write and Read splits:
// - decode: the rest is a compressed stream, read into a bounded buffer in pieces; nothing
//   may read or write outside a buffer, hang, or allocate without bound;
// - round trip: the rest is data, compressed in pieces, read back in other pieces (the same
//   ones for the run-length coders, which need them) and compared.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/files/Compressor.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;

namespace {

bool Start() {
    vxLib::common = &testCommon;
    vxLib::Init();
    return true;
}

// A small generator for the piece lengths.
struct Pieces {
    uint32_t state;
    int Next(int left) {
        state = state * 1664525u + 1013904223u;
        const int size = (state >> 24) % 8 == 0 ? 1 + static_cast<int>((state >> 8) % 70000)
                                                : 1 + static_cast<int>((state >> 8) % 600);
        return size < left ? size : left;
    }
};

class Sink : public vxFile_Memory {
public:
    Sink() : vxFile_Memory("fuzz") {}
    const char* Data() const { return filePtr; }
};

// Enough to cross the coders' blocks; past the end of their input some decoders go on with
// stale data, so the reads also stop one piece after the input is used up.
const int MAX_DECODED = 200000;

void Decode(const uint8_t* data, size_t size, int wordLength, Pieces pieces) {
    vxFile_Memory in("fuzz", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxCompressor* c = VX_FUZZ_CODER();
    c->Init(&in, false, wordLength);
    std::vector<uint8_t> out(70000 + 1);
    int total = 0;
    while (total < MAX_DECODED) {
        const int want = pieces.Next(MAX_DECODED - total);
        const int got = c->Read(out.data(), want < 70000 ? want : 70000);
        if (got < 0 || got > want) {
            abort();
        }
        if (got == 0 || in.Tell() == in.Length()) {
            break;
        }
        total += got;
    }
    delete c;
}

void RoundTrip(const uint8_t* data, size_t size, int wordLength, Pieces pieces, bool sameSplits) {
    Sink packed;
    vxCompressor* c = VX_FUZZ_CODER();
    c->Init(&packed, true, wordLength);
    std::vector<int> writes;
    for (int at = 0; at < static_cast<int>(size);) {
        const int piece = pieces.Next(static_cast<int>(size) - at);
        writes.push_back(piece);
        if (c->Write(data + at, piece) != piece) {
            abort();
        }
        at += piece;
    }
    if (!c->FinishCompress()) {
        abort();
    }
    delete c;

    vxFile_Memory in("fuzz", packed.Data(), packed.Length());
    c = VX_FUZZ_CODER();
    c->Init(&in, false, wordLength);
    std::vector<uint8_t> back(size + 1);
    size_t done = 0;
    for (size_t i = 0; done < size; i++) {
        const int piece = sameSplits ? writes[i] : pieces.Next(static_cast<int>(size - done));
        if (c->Read(back.data() + done, piece) != piece) {
            abort();
        }
        done += piece;
    }
    if (memcmp(back.data(), data, size) != 0) {
        abort();
    }
    delete c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    if (size < 5) {
        return 0;
    }
    testCommon.Reset();
    const bool roundTrip = data[0] & 1;
    const int wordLength = (data[0] & 2) ? 3 : 8;
    Pieces pieces{static_cast<uint32_t>(data[1] | (data[2] << 8) | (data[3] << 16)) ^
                  (static_cast<uint32_t>(data[4]) << 24)};
    if (roundTrip) {
        RoundTrip(data + 5, size - 5, wordLength, pieces, VX_FUZZ_SAME_SPLITS != 0);
    } else {
        Decode(data + 5, size - 5, wordLength, pieces);
    }
    return 0;
}
