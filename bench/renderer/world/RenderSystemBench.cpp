// 2D drawing and frame memory: 10,000 DrawStretchPic calls into the GUI surface list against
// the same vertices and indexes written into a preallocated array, and frame allocations
// against a bare bump allocator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "renderer/world/FrameData.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// Gives the draw calls a non-null material pointer without loading a material. This file only
// passes the address on and reads nothing through it.
const vxMaterial* const material = reinterpret_cast<const vxMaterial*>(&glConfig);
const int PICS = 10000;

void BM_GuiStretchPic_ours(benchmark::State& state) {
    glConfig.isInitialized = true;
    tr.defaultMaterial = material;
    vxGuiSurfaceList list;
    list.Init();
    list.Clear();
    for (auto _ : state) {
        // Emptied each iteration, so every round starts from no surfaces and the list does not
        // grow with the iteration count.
        list.Clear();
        for (int i = 0; i < PICS; i++) {
            list.DrawStretchPic(static_cast<float>(i % 600), static_cast<float>(i % 400), 16, 16, 0, 0, 1, 1, material);
        }
        benchmark::DoNotOptimize(list.Verts().Num());
    }
    glConfig.isInitialized = false;
}
BENCHMARK(BM_GuiStretchPic_ours);

void BM_GuiStretchPic_copy(benchmark::State& state) {
    std::vector<vxDrawVert> verts(PICS * 4);
    std::vector<int> indexes(PICS * 6);
    for (auto _ : state) {
        for (int i = 0; i < PICS; i++) {
            const float x = static_cast<float>(i % 600), y = static_cast<float>(i % 400);
            vxDrawVert* v = &verts[i * 4];
            const float corners[4][4] = {{x, y, 0, 0}, {x + 16, y, 1, 0}, {x + 16, y + 16, 1, 1}, {x, y + 16, 0, 1}};
            for (int c = 0; c < 4; c++) {
                v[c].position.Set(corners[c][0], corners[c][1], 0.0f);
                v[c].texCoord.Set(corners[c][2], corners[c][3]);
                v[c].normal.Set(0.0f, 0.0f, 1.0f);
                v[c].tangents[0].Set(1.0f, 0.0f, 0.0f);
                v[c].tangents[1].Set(0.0f, 1.0f, 0.0f);
            }
            // Two triangles that share the edge from corner 0 to corner 2. The pic's first vertex
            // is added to each entry, so pic 2, starting at vertex 8, gets 11 8 10 and 10 8 9.
            static const int quad[6] = {3, 0, 2, 2, 0, 1};
            for (int k = 0; k < 6; k++) {
                indexes[i * 6 + k] = i * 4 + quad[k];
            }
        }
        benchmark::DoNotOptimize(verts.data());
        benchmark::DoNotOptimize(indexes.data());
    }
}
BENCHMARK(BM_GuiStretchPic_copy);

const int ALLOCS = 10000;

void BM_FrameAlloc_ours(benchmark::State& state) {
    R_InitFrameData();
    for (auto _ : state) {
        // One toggle per iteration makes each round of allocations a frame of its own.
        R_ToggleFrameData();
        for (int i = 0; i < ALLOCS; i++) {
            // Sizes run from 48 to 111 bytes and repeat every 64 allocations; the bump loop uses
            // the same ones.
            benchmark::DoNotOptimize(R_FrameAlloc(48 + (i & 63)));
        }
    }
    R_ShutdownFrameData();
}
BENCHMARK(BM_FrameAlloc_ours);

void BM_FrameAlloc_bump(benchmark::State& state) {
    std::vector<unsigned char> block(2 * MEMORY_BLOCK_SIZE);
    for (auto _ : state) {
        size_t used = 0;
        for (int i = 0; i < ALLOCS; i++) {
            // Moves to the next multiple of 16 strictly above the size, so 48 takes 64 bytes, 64
            // takes 80 and 111 takes 112. One round adds up to 879,616 bytes, and only addresses
            // are formed: the block is not written.
            const size_t size = (static_cast<size_t>(48 + (i & 63)) + 16) & ~static_cast<size_t>(15);
            benchmark::DoNotOptimize(block.data() + used);
            used += size;
        }
    }
}
BENCHMARK(BM_FrameAlloc_bump);

}  // namespace
