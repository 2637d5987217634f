// The smoke model's rebuild beside a plain copy of the same bytes: 10,000 live particles of one
// stage whose writer lays down a bare quad, rebuilt into the renderer's static model, against
// memcpy of the 2.4 MB of vertices that rebuild writes.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/entities/SmokeParticles.h"
#include "renderer/Model.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Times the refill of a static model's vertices from a full smoke pool, then a memcpy of the same
// byte count, so that the two throughput figures can be read side by side. The rebuild run puts a
// stub game and a render world double into the engine globals, hangs a one-quad stage on a
// particle declaration and fills the pool with a single emit call. Its timed loop then only
// advances the view time and updates the same render entity. The saved globals go back once the
// pool is gone, so the order of teardown matters.
const int BENCH_SMOKES = MAX_SMOKE_PARTICLES;
// The cast comes first so that the whole product is computed as size_t: 10,000 particles by 4
// vertices is 40,000 vertices.
const size_t BENCH_BYTES = static_cast<size_t>(BENCH_SMOKES) * 4 * sizeof(vxDrawVert);

class vxSmokeGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
    // The smoke only asks whether there is a local client.
    vxEntity* LocalPlayer() const override { return reinterpret_cast<vxEntity*>(const_cast<vxSmokeGame*>(this)); }
};

// The least a stage can write: one quad at the particle's origin.
class vxBareQuadStage : public vxParticleStage {
public:
    // Must agree with EmitParticle, which fills four vertices and returns that count.
    int QuadsPerParticle() const override { return 1; }
    int EmitParticle(vxParticleGen* g, vxDrawVert* verts) const override {
        static const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; i++) {
            vxDrawVert& v = verts[i];
            v.position = g->origin + vxVec3(corners[i][0], corners[i][1], 0.0f);
            // Maps a corner from -1..1 to 0..1, so corner (-1, 1) gets texture coordinates (0, 1).
            v.texCoord.Set(corners[i][0] * 0.5f + 0.5f, corners[i][1] * 0.5f + 0.5f);
            v.normal.Set(0.0f, 0.0f, 1.0f);
            v.tangents[0].Set(1.0f, 0.0f, 0.0f);
            v.tangents[1].Set(0.0f, 1.0f, 0.0f);
            memset(v.color, 255, sizeof(v.color));
        }
        return 4;
    }
};

void BM_SmokeRebuild_ours(benchmark::State& state) {
    R_InitTriSurfData();
    vxSmokeGame game;
    vxRenderWorldDouble world;
    vxGameLocal* savedGame = gameLocal;
    vxRenderWorld* savedWorld = gameRenderWorld;
    gameLocal = &game;
    gameRenderWorld = &world;
    {
        // The pool is 720 KB: on the heap, as the game keeps it.
        std::unique_ptr<vxSmokeParticles> owned(new vxSmokeParticles);
        vxSmokeParticles& smoke = *owned;
        game.smokeParticles = &smoke;
        game.time = 1000;
        game.isNewFrame = true;
        smoke.CreateSnapshotEntity();

        vxBareQuadStage* stage = new vxBareQuadStage;
        stage->material = reinterpret_cast<const vxMaterial*>(&game);  // never looked into
        stage->cycleTimeMs = 1000;
        stage->bunching = 0.0f;
        stage->particleCount = BENCH_SMOKES;
        stage->lifeTime = 1000.0f;
        vxDeclParticle decl;
        decl.stages.Append(stage);
        vxMat3 axis;
        axis.Identity();
        smoke.EmitSmoke(&decl, game.time, 0.0f, vxVec3(0.0f, 0.0f, 0.0f), axis);
        // The single emit call has to fill the pool, or the loop would time fewer particles than
        // BENCH_BYTES counts.
        if (smoke.NumActiveSmokes() != BENCH_SMOKES) {
            state.SkipWithError("the pool did not fill");
        }

        renderEntity_t entity = smoke.RenderEntity();
        renderView_t view = {};
        for (auto _ : state) {
            // No two updates are asked for the same view time, so none can be answered as a repeat
            // of the one before.
            view.time++;
            smoke.UpdateRenderEntity(&entity, &view);
            benchmark::DoNotOptimize(entity.hModel->Surface(0)->geometry->verts);
        }
        if (entity.hModel->Surface(0)->geometry->numVerts != BENCH_SMOKES * 4) {
            state.SkipWithError("miscounted rebuild");
        }
        // The pool is shut down and freed while gameLocal and gameRenderWorld still point at the
        // doubles. The stage belongs to this function: the list is emptied before the delete, so
        // decl is destroyed holding no pointer to freed memory.
        smoke.Shutdown();
        game.smokeParticles = nullptr;
        decl.stages.Clear();
        delete stage;
    }
    gameLocal = savedGame;
    gameRenderWorld = savedWorld;
    R_ShutdownTriSurfData();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BENCH_BYTES));
}
BENCHMARK(BM_SmokeRebuild_ours)->Unit(benchmark::kMicrosecond);

void BM_SmokeRebuild_memcpy(benchmark::State& state) {
    // Both vectors are filled on construction, so their memory has been touched before the timing
    // starts.
    std::vector<unsigned char> from(BENCH_BYTES, 1);
    std::vector<unsigned char> to(BENCH_BYTES);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), BENCH_BYTES);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BENCH_BYTES));
}
BENCHMARK(BM_SmokeRebuild_memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
