// The trail strip's build beside a plain copy of the same bytes: 32 trails of 64 points each
// built into the renderer's static models, against memcpy of the vertices those builds write.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/simd/Simd.h"
#include "game/GameServices.h"
#include "game/items/TrailGenerator.h"
#include "renderer/Model.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Times 32 trail builds per iteration and, beside them, one memcpy of as many bytes. The build
// case puts its own game and render world behind the globals, fills the trails once outside the
// timed loop, then rebuilds their models under an advancing clock. Both cases report BENCH_BYTES
// per iteration, so their byte rates compare directly. The globals go back only after the trail
// manager has been shut down and destroyed.
const int BENCH_TRAILS = 32;
const int BENCH_POINTS = 64;
// A strip of 64 points gives 62 triangles of three vertices each: 186 vertices a trail, 5952 over
// the 32 trails.
const size_t BENCH_BYTES = static_cast<size_t>(BENCH_TRAILS) * 3 * (BENCH_POINTS - 2) * sizeof(vxDrawVert);

class vxTrailGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    // Must not return, as [[noreturn]] promises the compiler, so an error prints its message and
    // ends the whole run.
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
    // Every name yields the same dictionary, so "trails/bench" needs no declaration behind it.
    const vxDict* FindEntityDefDict(const char*, bool) const override { return &def; }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    vxDict def;
};

void BM_TrailBuild_ours(benchmark::State& state) {
    if (simdProcessor == nullptr) {
        vxSIMD::Init();
    }
    R_InitTriSurfData();
    vxTrailGame game;
    vxRenderWorldDouble world;
    vxGameLocal* savedGame = gameLocal;
    vxRenderWorld* savedWorld = gameRenderWorld;
    gameLocal = &game;
    gameRenderWorld = &world;
    game.def.Set("numFrames", "31");
    game.time = 1000;
    {
        vxTrailManagerLocal trails;
        game.trailManager = &trails;
        trails.Reset();
        std::vector<vxTrailGeneratorLocal*> all;
        for (int t = 0; t < BENCH_TRAILS; t++) {
            vxTrailGeneratorLocal* trail = static_cast<vxTrailGeneratorLocal*>(trails.AllocateTrail());
            trail->StartFromDef("trails/bench");
            // Each call adds a pair of points, so 32 calls make the 64. The upper point climbs
            // from 10 to 13.1 along the trail.
            for (int i = 0; i < BENCH_POINTS / 2; i++) {
                const float x = static_cast<float>(i) * 4.0f;
                const float y = static_cast<float>(t) * 8.0f;
                trail->AddPoints(vxVec3(x, y, 0.0f), vxVec3(x, y, 10.0f + 0.1f * static_cast<float>(i)));
            }
            all.push_back(trail);
        }
        renderView_t view = {};
        for (auto _ : state) {
            game.time += 16;
            for (vxTrailGeneratorLocal* trail : all) {
                renderEntity_t re = trail->RenderEntity();
                trail->BuildModel(&re, &view);
                benchmark::DoNotOptimize(re.hModel);
            }
        }
        const vxRenderModel* model = all[0]->RenderEntity().hModel;
        // Checked on the first trail alone: any count but 186 would make the reported byte rate
        // wrong.
        if (model->NumSurfaces() != 1 || model->Surface(0)->geometry->numVerts != 3 * (BENCH_POINTS - 2)) {
            state.SkipWithError("miscounted build");
        }
        trails.Shutdown();
        // The manager is local to this block, so the pointer must not outlast it.
        game.trailManager = nullptr;
    }
    gameLocal = savedGame;
    gameRenderWorld = savedWorld;
    R_ShutdownTriSurfData();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BENCH_BYTES));
}
BENCHMARK(BM_TrailBuild_ours)->Unit(benchmark::kMicrosecond);

void BM_TrailBuild_memcpy(benchmark::State& state) {
    std::vector<unsigned char> from(BENCH_BYTES, 1);
    std::vector<unsigned char> to(BENCH_BYTES);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), BENCH_BYTES);
        // Together with the clobber below, this makes the compiler carry out each copy though
        // nobody reads the result.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BENCH_BYTES));
}
BENCHMARK(BM_TrailBuild_memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
