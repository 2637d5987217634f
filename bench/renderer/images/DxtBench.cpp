// DXT1 and DXT5 image decoding: ours against libsquish on the same 512 by 512 blocks, handed
// to libsquish in its own byte order (16-bit endpoints and the colour index word
// little-endian). libsquish is optional: without it only ours is measured. It spreads an image
// over OpenMP threads, so the times are wall-clock; OMP_NUM_THREADS=1 compares one thread each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "renderer/images/ImageDxt.h"

#ifdef VX_HAVE_SQUISH
#include <squish.h>
#endif

namespace {

const int EDGE = 512;

// Blocks with endpoints on a gradient (both colour orders, so DXT1 meets both modes) and
// random indices; DXT5 blocks put an alpha block before each colour block.
std::vector<byte> MakeBlocks(int blockBytes) {
    std::mt19937 random(1234);
    const int blocks = (EDGE / 4) * (EDGE / 4);
    std::vector<byte> data;
    data.reserve(static_cast<size_t>(blocks) * blockBytes);
    for (int b = 0; b < blocks; b++) {
        if (blockBytes == DXT5_BLOCK_BYTES) {
            data.push_back(static_cast<byte>(random()));
            data.push_back(static_cast<byte>(random()));
            for (int i = 0; i < 6; i++) {
                data.push_back(static_cast<byte>(random()));
            }
        }
        const int c0 = (b * 37) & 0xFFFF;
        const int c1 = (b & 1) ? (c0 + 2113) & 0xFFFF : (c0 + 0xFFFF - 2113) & 0xFFFF;
        data.insert(data.end(), {static_cast<byte>(c0 >> 8), static_cast<byte>(c0), static_cast<byte>(c1 >> 8),
                                 static_cast<byte>(c1)});
        for (int i = 0; i < 4; i++) {
            data.push_back(static_cast<byte>(random()));
        }
    }
    return data;
}

void BM_DecodeDXT1_ours(benchmark::State& state) {
    const std::vector<byte> blocks = MakeBlocks(DXT1_BLOCK_BYTES);
    std::vector<byte> out(EDGE * EDGE * 4);
    vxBlockDecoder decoder;
    for (auto _ : state) {
        DecompressImageDXT1(&decoder, blocks.data(), out.data(), EDGE, EDGE);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * EDGE * EDGE * 4);
}
BENCHMARK(BM_DecodeDXT1_ours)->UseRealTime();

void BM_DecodeDXT5_ours(benchmark::State& state) {
    const std::vector<byte> blocks = MakeBlocks(DXT5_BLOCK_BYTES);
    std::vector<byte> out(EDGE * EDGE * 4);
    vxBlockDecoder decoder;
    for (auto _ : state) {
        DecompressImageDXT5(&decoder, blocks.data(), out.data(), EDGE, EDGE);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * EDGE * EDGE * 4);
}
BENCHMARK(BM_DecodeDXT5_ours)->UseRealTime();

#ifdef VX_HAVE_SQUISH
// The same blocks with each colour block's multi-byte fields reversed.
std::vector<byte> InSquishOrder(std::vector<byte> blocks, int blockBytes) {
    const int colorAt = blockBytes == DXT5_BLOCK_BYTES ? 8 : 0;
    for (size_t b = 0; b < blocks.size(); b += blockBytes) {
        byte* c = &blocks[b + colorAt];
        std::swap(c[0], c[1]);
        std::swap(c[2], c[3]);
        std::swap(c[4], c[7]);
        std::swap(c[5], c[6]);
    }
    return blocks;
}

void BM_DecodeDXT1_squish(benchmark::State& state) {
    const std::vector<byte> blocks = InSquishOrder(MakeBlocks(DXT1_BLOCK_BYTES), DXT1_BLOCK_BYTES);
    std::vector<byte> out(EDGE * EDGE * 4);
    for (auto _ : state) {
        squish::DecompressImage(out.data(), EDGE, EDGE, blocks.data(), squish::kDxt1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * EDGE * EDGE * 4);
}
BENCHMARK(BM_DecodeDXT1_squish)->UseRealTime();

void BM_DecodeDXT5_squish(benchmark::State& state) {
    const std::vector<byte> blocks = InSquishOrder(MakeBlocks(DXT5_BLOCK_BYTES), DXT5_BLOCK_BYTES);
    std::vector<byte> out(EDGE * EDGE * 4);
    for (auto _ : state) {
        squish::DecompressImage(out.data(), EDGE, EDGE, blocks.data(), squish::kDxt5);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * EDGE * EDGE * 4);
}
BENCHMARK(BM_DecodeDXT5_squish)->UseRealTime();
#endif

}  // namespace
