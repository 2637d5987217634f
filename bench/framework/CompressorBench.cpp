// Stream compressors against zlib on the same data: the demo schemes' decoders against
// inflate and their encoders against deflate at level 1, on 16 MB of demo-like records read
// and written in 64 KiB pieces; the zero-based run-length coder with the message channel's
// 3-bit words against deflate's run-length strategy on 1,400-byte messages.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "framework/files/Compressor.h"

namespace {

typedef std::vector<unsigned char> bytes_t;

// Divides the 16 MB of records exactly (16,777,216 / 65,536 = 256), so the loops below can pass a
// full piece each time without handling a shorter last one.
const int PIECE = 64 * 1024;

// Records of a demo: kinds, small ints, floats that drift, and names.
const bytes_t& DemoRecords() {
    // Filled on the first call and shared afterwards. The fixed seed gives ours and zlib identical
    // input, also from one run of the program to the next.
    static bytes_t data;
    if (data.empty()) {
        std::mt19937 random(1);
        static const char* names[] = {"player1", "monster_imp", "weapon_shotgun", "func_door", "light_42"};
        // Carried on from record to record, so neighbouring floats stay close and share many of
        // their bytes.
        float x = 0.0f;
        while (data.size() < 16u << 20) {
            const int kind = random() % 4;
            // Two ints and six floats make 32 bytes; kind 3 adds a name without its terminator, so
            // "player1" makes a record of 39 bytes.
            const int header[2] = {kind, static_cast<int>(random() % 64)};
            data.insert(data.end(), reinterpret_cast<const unsigned char*>(header),
                        reinterpret_cast<const unsigned char*>(header + 2));
            for (int i = 0; i < 6; i++) {
                // Each step adds between 0 and 1.875 in multiples of 0.125.
                x += static_cast<float>(random() % 16) * 0.125f;
                const unsigned char* p = reinterpret_cast<const unsigned char*>(&x);
                data.insert(data.end(), p, p + 4);
            }
            if (kind == 3) {
                const char* name = names[random() % 5];
                data.insert(data.end(), name, name + strlen(name));
            }
        }
        // The last record may overshoot; cutting it keeps the size a multiple of PIECE, which
        // CompressOurs and the decoding loop rely on.
        data.resize(16u << 20);
    }
    return data;
}

// Appends into storage reserved up front, so growth costs nothing in the timing.
class Sink : public vxFile {
public:
    explicit Sink(size_t reserve) { data.reserve(reserve); }
    // Accepts everything and reports the full length, so the compressor never sees a short write.
    int Write(const void* buffer, int len) override {
        data.insert(data.end(), static_cast<const unsigned char*>(buffer),
                    static_cast<const unsigned char*>(buffer) + len);
        return len;
    }
    bytes_t data;
};

// Reads stored bytes.
class Source : public vxFile {
public:
    // Keeps a reference only: the vector must outlive this object and must not change while it is
    // being read.
    explicit Source(const bytes_t& bytes) : bytes(bytes) {}
    // Near the end it returns what is left, and then 0. With 10 bytes left a request for 64 copies
    // 10, and the next one copies none.
    int Read(void* buffer, int len) override {
        const size_t left = bytes.size() - at;
        const size_t take = static_cast<size_t>(len) < left ? static_cast<size_t>(len) : left;
        memcpy(buffer, bytes.data() + at, take);
        at += take;
        return static_cast<int>(take);
    }
    const bytes_t& bytes;
    size_t at = 0;
};

typedef vxCompressor* (*compressorAlloc_t)();
// The benchmark argument is an index into this table: 0 is LZW, 1 LZSS, 2 Huffman and 3
// arithmetic. A change of order changes what the reported rows mean, and DenseRange(0, 3) must
// match its length.
const compressorAlloc_t CODERS[] = {vxCompressor::AllocLZW, vxCompressor::AllocLZSS, vxCompressor::AllocHuffman,
                                    vxCompressor::AllocArithmetic};

// The input size must be a multiple of PIECE, since the loop writes full pieces. The sink is
// declared before the compressor, so it is still alive when the compressor that was given its
// address is destroyed.
bytes_t CompressOurs(compressorAlloc_t alloc, const bytes_t& data) {
    // Reserves a quarter more than the input, as a coder can make its data larger.
    Sink sink(data.size() + data.size() / 4);
    std::unique_ptr<vxCompressor> c(alloc());
    c->Init(&sink, true, 8);
    for (size_t at = 0; at < data.size(); at += PIECE) {
        c->Write(data.data() + at, PIECE);
    }
    // Ends the stream before the sink's bytes are copied out; taking them earlier could miss
    // output the coder still holds.
    c->FinishCompress();
    return sink.data;
}

// Compresses the whole input in one call. The output buffer gets its size from compressBound, so
// Z_FINISH can complete without a loop that supplies more room.
bytes_t Deflate(const bytes_t& data, int level, int strategy) {
    bytes_t out(compressBound(data.size()));
    z_stream z = {};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out is read while the stream is still open, and trims the buffer from its upper bound
    // to the bytes really produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bar for the adaptive Huffman (2) and arithmetic (3) decoders: within 6x of inflate at the
// same argument (ambitious 4x).
void BM_Decompress_ours(benchmark::State& state) {
    const bytes_t& data = DemoRecords();
    const compressorAlloc_t alloc = CODERS[state.range(0)];
    // Packing happens before the timed loop, so only decoding is measured.
    const bytes_t packed = CompressOurs(alloc, data);
    bytes_t out(PIECE);
    for (auto _ : state) {
        // Source and decoder are made anew in each iteration, so decoding starts at the first byte
        // with fresh state; their creation is part of the time.
        Source source(packed);
        std::unique_ptr<vxCompressor> c(alloc());
        c->Init(&source, false, 8);
        // Every piece is decoded over the one before it, so the loop needs no 16 MB output buffer.
        // It stops by the known original size, not by an end mark in the stream.
        for (size_t at = 0; at < data.size(); at += PIECE) {
            c->Read(out.data(), PIECE);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    // Packed size as a share of the original: 4 MB from 16 MB would show as 25, and lower is
    // better.
    state.counters["ratio%"] = 100.0 * packed.size() / data.size();
}
BENCHMARK(BM_Decompress_ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The argument only pairs the rows with ours.
void BM_Decompress_zlib(benchmark::State& state) {
    const bytes_t& data = DemoRecords();
    const bytes_t packed = Deflate(data, 1, Z_DEFAULT_STRATEGY);
    bytes_t out(PIECE);
    for (auto _ : state) {
        z_stream z = {};
        inflateInit(&z);
        // The cast is needed because zlib declares next_in without const by default; inflate does
        // not write to its input.
        z.next_in = const_cast<unsigned char*>(packed.data());
        z.avail_in = static_cast<uInt>(packed.size());
        int result = Z_OK;
        // inflate returns Z_OK while there is more to deliver, so the same piece is offered again.
        // Z_STREAM_END ends the loop, and so does an error.
        while (result == Z_OK) {
            z.next_out = out.data();
            z.avail_out = PIECE;
            result = inflate(&z, Z_NO_FLUSH);
        }
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio%"] = 100.0 * packed.size() / data.size();
}
BENCHMARK(BM_Decompress_zlib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Compress_ours(benchmark::State& state) {
    const bytes_t& data = DemoRecords();
    const compressorAlloc_t alloc = CODERS[state.range(0)];
    // Input and coder are the same in each iteration, so the size from the last one serves for the
    // ratio.
    size_t size = 0;
    for (auto _ : state) {
        size = CompressOurs(alloc, data).size();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio%"] = 100.0 * size / data.size();
}
BENCHMARK(BM_Compress_ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Compress_zlib(benchmark::State& state) {
    const bytes_t& data = DemoRecords();
    size_t size = 0;
    for (auto _ : state) {
        // The output buffer is allocated inside the timed call, as the sink is on our side.
        size = Deflate(data, 1, Z_DEFAULT_STRATEGY).size();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio%"] = 100.0 * size / data.size();
}
BENCHMARK(BM_Compress_zlib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Delta-coded game state: mostly zeros, a few small values.
const std::vector<bytes_t>& Messages() {
    // Made once from a fixed seed, so the four message benchmarks work on the same 64 messages.
    static std::vector<bytes_t> messages;
    if (messages.empty()) {
        std::mt19937 random(2);
        for (int m = 0; m < 64; m++) {
            bytes_t message(1400);
            for (auto& b : message) {
                // About one byte in six is drawn from 0 to 7 and the rest are zero. Values below 8
                // fit the 3-bit words the coder is set up with.
                b = random() % 6 == 0 ? static_cast<unsigned char>(random() % 8) : 0;
            }
            messages.push_back(message);
        }
    }
    return messages;
}

void BM_MessageCompress_ours(benchmark::State& state) {
    std::unique_ptr<vxCompressor> c(vxCompressor::AllocRunLength_ZeroBased());
    Sink sink(4096);
    for (auto _ : state) {
        for (const bytes_t& message : Messages()) {
            // Clearing drops the previous message but keeps the vector's storage, so allocation
            // does not enter the timing.
            sink.data.clear();
            // One coder serves all messages; Init starts a new stream for each, matching
            // deflateReset on the zlib side.
            c->Init(&sink, true, 3);
            c->Write(message.data(), static_cast<int>(message.size()));
            c->FinishCompress();
            benchmark::DoNotOptimize(sink.data.data());
        }
    }
    // One iteration handles all 64 messages of 1,400 bytes, 89,600 bytes in total.
    state.SetBytesProcessed(state.iterations() * 64 * 1400);
}
BENCHMARK(BM_MessageCompress_ours);

void BM_MessageCompress_zlib(benchmark::State& state) {
    z_stream z = {};
    // Z_RLE restricts matches to distance one, that is to runs of the same byte, which makes it
    // the closest counterpart to a run-length coder.
    deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE);
    unsigned char out[4096];
    for (auto _ : state) {
        for (const bytes_t& message : Messages()) {
            // Begins a new stream with the same settings while keeping zlib's allocated state, so
            // set-up is paid once, outside the loop.
            deflateReset(&z);
            z.next_in = const_cast<unsigned char*>(message.data());
            z.avail_in = static_cast<uInt>(message.size());
            z.next_out = out;
            z.avail_out = sizeof(out);
            deflate(&z, Z_FINISH);
            benchmark::DoNotOptimize(out);
        }
    }
    deflateEnd(&z);
    state.SetBytesProcessed(state.iterations() * 64 * 1400);
}
BENCHMARK(BM_MessageCompress_zlib);

void BM_MessageDecompress_ours(benchmark::State& state) {
    std::vector<bytes_t> packed;
    for (const bytes_t& message : Messages()) {
        Sink sink(4096);
        std::unique_ptr<vxCompressor> c(vxCompressor::AllocRunLength_ZeroBased());
        c->Init(&sink, true, 3);
        c->Write(message.data(), static_cast<int>(message.size()));
        c->FinishCompress();
        // Copies the bytes out, since the sink ends with this turn of the loop.
        packed.push_back(sink.data);
    }
    std::unique_ptr<vxCompressor> c(vxCompressor::AllocRunLength_ZeroBased());
    unsigned char out[1400];
    for (auto _ : state) {
        for (const bytes_t& message : packed) {
            Source source(message);
            // Points the reused decoder at the next message's source. It must come before Read, as
            // the previous source has already been destroyed.
            c->Init(&source, false, 3);
            // out has the size of one message, so a single read decodes it completely.
            c->Read(out, sizeof(out));
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1400);
}
BENCHMARK(BM_MessageDecompress_ours);

void BM_MessageDecompress_zlib(benchmark::State& state) {
    std::vector<bytes_t> packed;
    for (const bytes_t& message : Messages()) {
        packed.push_back(Deflate(message, 1, Z_RLE));
    }
    z_stream z = {};
    inflateInit(&z);
    unsigned char out[1400];
    for (auto _ : state) {
        for (const bytes_t& message : packed) {
            inflateReset(&z);
            z.next_in = const_cast<unsigned char*>(message.data());
            z.avail_in = static_cast<uInt>(message.size());
            z.next_out = out;
            z.avail_out = sizeof(out);
            // The output space equals the message length, so one call with Z_FINISH can decode the
            // message without a loop.
            inflate(&z, Z_FINISH);
            benchmark::DoNotOptimize(out);
        }
    }
    inflateEnd(&z);
    state.SetBytesProcessed(state.iterations() * 64 * 1400);
}
BENCHMARK(BM_MessageDecompress_zlib);

}  // namespace
