// Frame-temporary vertex data onto llvmpipe: 64 blocks of 16 KiB per frame through the vertex
// cache's AllocFrameTemp against memcpy into a staging copy plus glBufferSubData of the same
// bytes into one buffer object. Both end the frame with glFinish.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "framework/GLimp.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"

namespace {

// One frame moves 64 x 16,384 = 1,048,576 bytes in either benchmark.
const int BLOCK_BYTES = 16 * 1024;
const int BLOCKS = 64;

// Bench_StartGL makes only a bare context, so the two glConfig marks are set by hand before the
// vertex cache starts. The result is kept after the first call, and it is true only if the cache
// then reports its fast path.
bool StartGL() {
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    if (!Bench_StartGL()) {
        return false;
    }
    glConfig.ARBVertexBufferObjectAvailable = true;
    glConfig.isInitialized = true;
    vertexCache.Init();
    started = vertexCache.IsFast() ? 1 : 0;
    return started == 1;
}

std::vector<unsigned char> Source() { return std::vector<unsigned char>(BLOCK_BYTES * BLOCKS, 0x5a); }

void BM_AllocFrameTemp_ours(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with buffer objects");
        return;
    }
    const std::vector<unsigned char> source = Source();
    for (auto _ : state) {
        for (int i = 0; i < BLOCKS; i++) {
            // Keeps the returned value alive for the optimiser, since nothing draws from the
            // block.
            benchmark::DoNotOptimize(vertexCache.AllocFrameTemp(source.data() + i * BLOCK_BYTES, BLOCK_BYTES));
        }
        // Waits for GL to complete the frame's work, so that its cost falls inside the iteration,
        // and only then lets the cache end its frame.
        qgl.Finish();
        vertexCache.EndFrame();
    }
    state.SetBytesProcessed(state.iterations() * BLOCK_BYTES * BLOCKS);
}
BENCHMARK(BM_AllocFrameTemp_ours);

void BM_AllocFrameTemp_raw(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with buffer objects");
        return;
    }
    typedef void(APIENTRY * bind_t)(GLenum, GLuint);
    typedef void(APIENTRY * gen_t)(GLsizei, GLuint*);
    typedef void(APIENTRY * data_t)(GLenum, ptrdiff_t, const void*, GLenum);
    typedef void(APIENTRY * subData_t)(GLenum, ptrdiff_t, ptrdiff_t, const void*);
    auto bind = reinterpret_cast<bind_t>(GLimp_ExtensionPointer("glBindBufferARB"));
    auto gen = reinterpret_cast<gen_t>(GLimp_ExtensionPointer("glGenBuffersARB"));
    auto data = reinterpret_cast<data_t>(GLimp_ExtensionPointer("glBufferDataARB"));
    auto subData = reinterpret_cast<subData_t>(GLimp_ExtensionPointer("glBufferSubDataARB"));
    GLuint buffer = 0;
    gen(1, &buffer);
    bind(0x8892, buffer);
    // Storage is created once, outside the timed loop, with no initial data. Each iteration
    // overwrites the same first 1 MiB, the last block starting at 63 x 16,384 = 1,032,192, so
    // FRAME_BUFFER_BYTES must be at least 1 MiB.
    data(0x8892, vxVertexCache::FRAME_BUFFER_BYTES, nullptr, 0x88E0);
    bind(0x8892, 0);
    const std::vector<unsigned char> source = Source();
    std::vector<unsigned char> staging(BLOCK_BYTES);
    for (auto _ : state) {
        for (int i = 0; i < BLOCKS; i++) {
            // The extra copy through staging memory is part of what is measured.
            memcpy(staging.data(), source.data() + i * BLOCK_BYTES, BLOCK_BYTES);
            bind(0x8892, buffer);
            subData(0x8892, i * BLOCK_BYTES, BLOCK_BYTES, staging.data());
            // Binding and unbinding around each block puts 128 bind calls into every frame's time.
            bind(0x8892, 0);
        }
        qgl.Finish();
    }
    state.SetBytesProcessed(state.iterations() * BLOCK_BYTES * BLOCKS);
}
BENCHMARK(BM_AllocFrameTemp_raw);

}  // namespace
