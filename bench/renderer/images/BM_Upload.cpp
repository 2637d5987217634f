// Texture creation onto llvmpipe: a 2048 x 2048 RGBA image made with all its mip levels by
// R_CreateImage (format choice, the CPU mip chain and the uploads) against glTexImage2D of the
// same levels computed once beforehand. Both wait for GL with glFinish and delete the texture.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/renderer/BenchStart.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const int SIDE = 2048;

std::vector<byte> Noise(int width, int height) {
    std::vector<byte> block(static_cast<size_t>(width) * height * 4);
    unsigned int seed = 4321;
    for (byte& b : block) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<byte>(seed >> 16);
    }
    return block;
}

// An offscreen window with a context and the entry points the image code calls; false (and the
// benchmark skipped) without a GL driver.
bool StartGL() {
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    if (!Bench_StartGL()) {
        return false;
    }
    qgl.PrioritizeTextures = nullptr;
    GLint maxSize = 0;
    qgl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glConfig.maxTextureSize = maxSize;
    glConfig.maxTextureUnits = 8;
    glConfig.isInitialized = true;
    started = 1;
    return true;
}

void BM_Upload_ours(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<byte> pic = Noise(SIDE, SIDE);
    for (auto _ : state) {
        vxImage image;
        R_CreateImage(&image, pic.data(), SIDE, SIDE, FILTER_LINEAR, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
        qgl.Finish();
        R_DeleteImageTexture(&image);
    }
}
BENCHMARK(BM_Upload_ours)->Unit(benchmark::kMillisecond);

void BM_Upload_gl(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<std::vector<byte>> levels;
    levels.push_back(Noise(SIDE, SIDE));
    for (int side = SIDE; side > 1; side /= 2) {
        byte* next = R_MipMap(levels.back().data(), side, side, false);
        levels.emplace_back(next, next + static_cast<size_t>(side / 2) * (side / 2) * 4);
        R_StaticFree(next);
    }
    for (auto _ : state) {
        GLuint texture = 0;
        qgl.GenTextures(1, &texture);
        qgl.BindTexture(GL_TEXTURE_2D, texture);
        int side = SIDE;
        for (size_t level = 0; level < levels.size(); level++, side /= 2) {
            qgl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           levels[level].data());
        }
        qgl.Finish();
        qgl.DeleteTextures(1, &texture);
    }
}
BENCHMARK(BM_Upload_gl)->Unit(benchmark::kMillisecond);

}  // namespace
