// The CPU image filters against stb_image_resize: a whole box-filtered mip chain of a 2048 x 2048
// RGBA image down to 1 x 1, and a 1000 x 600 to 1024 x 512 resample.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

#include "renderer/images/ImageProcess.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Times two filter jobs, each done by the renderer's functions and by stb_image_resize on
// identical pixels. Noise fills an RGBA block from a fixed seed, so runs repeat exactly and both
// sides see the same data. The renderer's functions return a new image that the loop must release
// with R_StaticFree, while the stb versions write into vectors allocated before timing starts. The
// mip benchmarks feed each level into the next until both sides are 1.
std::vector<unsigned char> Noise(int width, int height) {
    std::vector<unsigned char> block(static_cast<size_t>(width) * height * 4);
    unsigned int seed = 12345;
    for (unsigned char& b : block) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return block;
}

void BM_MipChain_ours(benchmark::State& state) {
    const std::vector<unsigned char> source = Noise(2048, 2048);
    for (auto _ : state) {
        const byte* level = source.data();
        byte* owned = nullptr;
        int w = 2048, h = 2048;
        while (w > 1 || h > 1) {
            byte* next = R_MipMap(level, w, h, false);
            // Releases the level just read, which is possible only now that next has been made
            // from it. On the first pass owned is null, because the source belongs to the vector.
            R_StaticFree(owned);
            owned = next;
            level = next;
            // A side stops at 1 rather than reaching 0. From 2048 both sides reach 1 after 11
            // passes.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        benchmark::DoNotOptimize(owned[0]);
        R_StaticFree(owned);
    }
}
BENCHMARK(BM_MipChain_ours)->Unit(benchmark::kMillisecond);

void BM_MipChain_stbir(benchmark::State& state) {
    const std::vector<unsigned char> source = Noise(2048, 2048);
    std::vector<unsigned char> a(source), b(1024 * 1024 * 4);
    for (auto _ : state) {
        const unsigned char* in = source.data();
        int w = 2048, h = 2048;
        bool toB = true;
        while (w > 1 || h > 1) {
            const int nw = w > 1 ? w / 2 : 1;
            const int nh = h > 1 ? h / 2 : 1;
            // The two buffers take turns, so input and output never overlap: 1024 goes to b, 512
            // to a, 256 to b. The source itself is never written and serves every iteration.
            unsigned char* out = toB ? b.data() : a.data();
            stbir_resize_uint8_generic(in, w, h, 0, out, nw, nh, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                       STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
            in = out;
            toB = !toB;
            w = nw;
            h = nh;
        }
        benchmark::DoNotOptimize(in[0]);
    }
}
BENCHMARK(BM_MipChain_stbir)->Unit(benchmark::kMillisecond);

void BM_Resample_ours(benchmark::State& state) {
    const std::vector<unsigned char> source = Noise(1000, 600);
    for (auto _ : state) {
        byte* out = R_ResampleImage(source.data(), 1000, 600, 1024, 512);
        benchmark::DoNotOptimize(out[0]);
        R_StaticFree(out);
    }
}
BENCHMARK(BM_Resample_ours)->Unit(benchmark::kMillisecond);

void BM_Resample_stbir(benchmark::State& state) {
    const std::vector<unsigned char> source = Noise(1000, 600);
    std::vector<unsigned char> out(1024 * 512 * 4);
    for (auto _ : state) {
        stbir_resize_uint8_generic(source.data(), 1000, 600, 0, out.data(), 1024, 512, 0, 4, STBIR_ALPHA_CHANNEL_NONE,
                                   0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_Resample_stbir)->Unit(benchmark::kMillisecond);

}  // namespace
