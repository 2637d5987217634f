// The channel coder alone on one server snapshot's content, both ways.
#include <benchmark/benchmark.h>

#include <vector>

#include "session/MsgChannelCoder.h"

namespace {

// Measures encoding and decoding separately: the encode loop rewrites one stream from the same
// content, while the decode loop reads back a stream encoded once before timing starts. Both rates
// count the 1,200 content bytes, not the coded size, so they compare directly.
const int CONTENT_BYTES = 1200;

// The server frame benchmark's snapshot: byte i is 7 i mod 256.
std::vector<byte> SnapshotContent() {
    // The coder is given CONTENT_BYTES as the length; the zeroed padding after it belongs to the
    // buffer but not to the content.
    std::vector<byte> content(CONTENT_BYTES + vxMsgChannelCoder::INPUT_PADDING, 0);
    for (int i = 0; i < CONTENT_BYTES; i++) {
        // The cast wraps: byte 37 is 259 - 256 = 3. As 7 is odd, the pattern runs through all 256
        // values before it repeats.
        content[i] = static_cast<byte>(7 * i);
    }
    return content;
}

void BM_ChannelCoderEncode(benchmark::State& state) {
    const std::vector<byte> content = SnapshotContent();
    std::vector<byte> stream(2 * CONTENT_BYTES + 64);
    int consumed = 0;
    for (auto _ : state) {
        const int size = vxMsgChannelCoder::Encode(content.data(), CONTENT_BYTES, stream.data(),
                                                   static_cast<int>(stream.size()), consumed);
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * CONTENT_BYTES);
}
BENCHMARK(BM_ChannelCoderEncode);

void BM_ChannelCoderDecode(benchmark::State& state) {
    const std::vector<byte> content = SnapshotContent();
    std::vector<byte> stream(2 * CONTENT_BYTES + 64);
    int consumed = 0;
    const int size = vxMsgChannelCoder::Encode(content.data(), CONTENT_BYTES, stream.data(),
                                               static_cast<int>(stream.size()), consumed);
    std::vector<byte> out(CONTENT_BYTES);
    for (auto _ : state) {
        const int reached = vxMsgChannelCoder::Decode(stream.data(), size, out.data(), CONTENT_BYTES, consumed);
        benchmark::DoNotOptimize(reached);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * CONTENT_BYTES);
}
BENCHMARK(BM_ChannelCoderDecode);

}  // namespace
