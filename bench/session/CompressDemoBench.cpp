// "compressDemo"'s cost: a render-demo stream pushed through the demo container's LZSS coder in
// the command's 65535-byte blocks, beside zlib (level 6), LZ4 and zstd (level 3) on the same
// bytes. Each reports its ratio (input over output bytes) as a counter.
//
// The stream is made here with a render demo's layout: each frame a view, 24 entity updates
// (16 of them moving, each at its own pace), a light following one of them and the HUD's GUI
// model, then the frame's end, all as little-endian 32-bit words; 20 MB of it is about 2,300
// frames, 39 seconds of play.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>
#include <zstd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/Compressor.h"
#include "framework/files/File.h"

namespace {

// Builds one synthetic stream and runs four compressors over it. vxStreamWriter turns values into
// bytes, the Write functions lay out a frame's commands with it, and DemoStream repeats frames
// until the size is reached. The stream is built on first use, before a timed loop begins, and is
// shared by the benchmarks, so the coders see identical input. LZSS writes blocks into a memory
// file made anew in each iteration; the others compress the whole stream in one call into a buffer
// allocated beforehand.
const int STREAM_BYTES = 20 * 1024 * 1024;
const int COPY_BLOCK_BYTES = 65535;

class vxStreamWriter {
public:
    std::string bytes;

    void Int(int32_t v) {
        // Unsigned, so the shifts are well defined for negative values; -1 becomes four 0xff
        // bytes. Splitting by shifts gives the same byte order on any host.
        const uint32_t u = static_cast<uint32_t>(v);
        const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 24)};
        bytes.append(b, 4);
    }
    void Float(float f) {
        int32_t v;
        // Copies the bit pattern, not the value: 1.0f is 0x3f800000 and goes out as 00 00 80 3f.
        memcpy(&v, &f, 4);
        Int(v);
    }
    void Command(int command) {
        Int(1);  // the render-stream marker
        Int(command);
    }
};

void WriteAxis(vxStreamWriter& w, float yaw) {
    const float c = cosf(yaw), s = sinf(yaw);
    const float axis[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (float f : axis) {
        w.Float(f);
    }
}

void WriteView(vxStreamWriter& w, int frame) {
    w.Command(1);
    w.Int(0);
    for (int v : {0, 0, 640, 480}) {
        w.Int(v);
    }
    w.Float(90.0f);
    w.Float(73.7f);
    // Play runs at 60 frames a second: at frame 120 t is 2 and the view has moved from x 100 to
    // 180.
    const float t = frame / 60.0f;
    w.Float(100.0f + 40.0f * t);
    w.Float(-32.0f + 3.0f * sinf(t));
    w.Float(64.0f);
    WriteAxis(w, 0.3f * t);
    w.Float(3.0f);  // near clip
    w.Int(frame * 16);
    for (int i = 0; i < 12; i++) {
        w.Float(i == 3 ? 1.0f : 0.0f);
    }
    w.Int(-1);  // no global material
}

void WriteEntity(vxStreamWriter& w, int index, int frame) {
    w.Command(2);
    w.Int(index);
    w.Int(index % 3);  // the model's string-table index
    const bool moving = index < 16;
    // The divisor grows with the index, so moving entities drift out of step: at frame 100 entity
    // 0 has t = 2, entity 15 about 1.54. Still ones keep t = 0 and repeat the same bytes in each
    // frame, which gives the coders long matches.
    const float t = moving ? frame / (50.0f + index) : 0.0f;
    w.Float(256.0f * index + 20.0f * t);
    w.Float(128.0f - 5.0f * t);
    w.Float(16.0f);
    WriteAxis(w, moving ? t : 0.5f * index);
    for (int i = 0; i < 12; i++) {
        w.Float(i < 4 ? 1.0f : 0.0f);
    }
    for (float b : {-16.0f, -16.0f, 0.0f, 16.0f, 16.0f, 72.0f}) {
        w.Float(b);
    }
    // Multiplied first, then wrapped: frame 63 gives 1008 % 1000 = 8.
    w.Int(moving ? frame * 16 % 1000 : 0);  // the animation's time
    w.Int(0);
}

void WriteLight(vxStreamWriter& w, int frame) {
    w.Command(4);
    w.Int(0);
    // The same pace and path as entity 0, 64 units above it.
    const float t = frame / 50.0f;
    w.Float(20.0f * t);
    w.Float(128.0f - 5.0f * t);
    w.Float(80.0f);
    for (float f : {300.0f, 300.0f, 200.0f, 1.0f, 0.8f, 0.6f}) {
        w.Float(f);
    }
    w.Int(2);  // the light material's string-table index
}

// The HUD: 20 quads, the health and ammo digits changing now and then.
void WriteGuiModel(vxStreamWriter& w, int frame) {
    w.Command(14);
    const int quads = 20;
    w.Int(1);
    w.Int(7);  // the font material
    w.Int(quads * 4);
    w.Int(quads * 6);
    for (int q = 0; q < quads; q++) {
        // The first six quads step together every 90 frames: quad 5 starts at 5 and wraps to 0 at
        // frame 450. The rest keep one glyph.
        const int glyph = q < 6 ? (frame / 90 + q) % 10 : q % 40;
        for (int corner = 0; corner < 4; corner++) {
            const float x = 20.0f + 12.0f * q + (corner & 1) * 12.0f;
            const float y = 440.0f + (corner >> 1) * 16.0f;
            w.Float(x);
            w.Float(y);
            w.Float(0.0f);
            w.Float(glyph / 16.0f + (corner & 1) / 16.0f);
            w.Float((corner >> 1) / 16.0f);
            for (float n : {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) {
                w.Float(n);
            }
            w.Int(q < 6 ? static_cast<int32_t>(0xff2020ffu) : -1);
        }
    }
    for (int q = 0; q < quads; q++) {
        // Two triangles that share the edge between corners 1 and 2; quad 1 writes 4 5 6 6 5 7.
        for (int i : {0, 1, 2, 2, 1, 3}) {
            w.Int(q * 4 + i);
        }
    }
}

const std::string& DemoStream() {
    static const std::string stream = [] {
        vxStreamWriter w;
        for (int frame = 0; static_cast<int>(w.bytes.size()) < STREAM_BYTES; frame++) {
            WriteView(w, frame);
            for (int e = 0; e < 24; e++) {
                WriteEntity(w, e, frame);
            }
            WriteLight(w, frame);
            WriteGuiModel(w, frame);
            w.Command(10);
        }
        // One frame takes 8,964 bytes, so the loop ends with the 2,340th, and this cuts that frame
        // short to make the input exactly 20 MB.
        w.bytes.resize(STREAM_BYTES);
        return w.bytes;
    }();
    return stream;
}

void ReportRatio(benchmark::State& state, size_t in, size_t out) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in));
    state.counters["ratio"] = static_cast<double>(in) / static_cast<double>(out);
}

void BM_CompressDemo_lzss_ours(benchmark::State& state) {
    const std::string& in = DemoStream();
    int outBytes = 0;
    for (auto _ : state) {
        vxFile_Memory out("bench.demo");
        // Declared after out, so it is destroyed before the file it writes to.
        std::unique_ptr<vxCompressor> lzss(vxCompressor::AllocLZSS());
        lzss->Init(&out, true, 8);
        for (size_t at = 0; at < in.size(); at += COPY_BLOCK_BYTES) {
            // The last block is short: 20,971,520 bytes make 320 blocks of 65,535 and one of 320.
            const size_t count = in.size() - at < COPY_BLOCK_BYTES ? in.size() - at : COPY_BLOCK_BYTES;
            lzss->Write(in.data() + at, static_cast<int>(count));
        }
        if (!lzss->FinishCompress()) {
            state.SkipWithError("the coder refused bytes");
        }
        outBytes = out.Length();
    }
    ReportRatio(state, in.size(), static_cast<size_t>(outBytes));
}
BENCHMARK(BM_CompressDemo_lzss_ours)->Unit(benchmark::kMillisecond);

void BM_CompressDemo_zlib(benchmark::State& state) {
    const std::string& in = DemoStream();
    std::vector<unsigned char> out(compressBound(in.size()));
    uLongf outBytes = 0;
    for (auto _ : state) {
        // compress2 reads this as the room in out and overwrites it with the compressed size, so
        // it has to be set again in each iteration.
        outBytes = out.size();
        if (compress2(out.data(), &outBytes, reinterpret_cast<const Bytef*>(in.data()), in.size(), 6) != Z_OK) {
            state.SkipWithError("zlib failed");
        }
    }
    ReportRatio(state, in.size(), outBytes);
}
BENCHMARK(BM_CompressDemo_zlib)->Unit(benchmark::kMillisecond);

void BM_CompressDemo_lz4(benchmark::State& state) {
    const std::string& in = DemoStream();
    std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    int outBytes = 0;
    for (auto _ : state) {
        outBytes =
            LZ4_compress_default(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(out.size()));
        if (outBytes <= 0) {
            state.SkipWithError("lz4 failed");
        }
    }
    // LZ4 returns 0 on failure; dividing by 1 instead keeps the ratio finite.
    ReportRatio(state, in.size(), static_cast<size_t>(outBytes > 0 ? outBytes : 1));
}
BENCHMARK(BM_CompressDemo_lz4)->Unit(benchmark::kMillisecond);

void BM_CompressDemo_zstd(benchmark::State& state) {
    const std::string& in = DemoStream();
    std::vector<char> out(ZSTD_compressBound(in.size()));
    size_t outBytes = 1;
    for (auto _ : state) {
        outBytes = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
        // zstd returns errors in the same size_t as the size, so the value has to be tested before
        // use; 1 takes the place of an error code that would otherwise enter the ratio.
        if (ZSTD_isError(outBytes)) {
            state.SkipWithError("zstd failed");
            outBytes = 1;
        }
    }
    ReportRatio(state, in.size(), outBytes);
}
BENCHMARK(BM_CompressDemo_zstd)->Unit(benchmark::kMillisecond);

}  // namespace
