// The front end of one view of a 32 x 32 grid of rooms with 200 lights and 1,000 box entities,
// all or half of the portals open, beside a brute-force pass that takes every area as visible and tests every
// light against every entity.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "bench/renderer/world/GridSceneBench.h"
#include "core/math/Math.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/ViewDef.h"

namespace {

const int GRID = 32;
const int NUM_LIGHTS = 200;
const int NUM_ENTITIES = 1000;

struct scene_t {
    gridSceneDoubles_t doubles;
    vxRenderWorldLocal* world = nullptr;
    bool ok = false;

    scene_t() {
        doubles.Start(6.0f);
        doubles.files.Add("maps/grid.proc", GridProc(GRID));
        world = static_cast<vxRenderWorldLocal*>(tr.AllocRenderWorld());
        if (!world->InitFromMap("maps/grid")) {
            return;
        }
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> along(8.0f, GRID * 64.0f - 8.0f);
        for (int i = 0; i < NUM_ENTITIES; i++) {
            renderEntity_t re = {};
            re.hModel = &doubles.box;
            re.axis.Identity();
            re.origin = vxVec3(along(rng), along(rng), 24.0f);
            world->AddEntityDef(&re);
        }
        for (int i = 0; i < NUM_LIGHTS; i++) {
            renderLight_t rl = {};
            rl.pointLight = true;
            rl.axis.Identity();
            rl.origin = vxVec3(along(rng), along(rng), 48.0f);
            rl.lightRadius = vxVec3(96, 96, 96);
            rl.shader = doubles.light->material.get();
            world->AddLightDef(&rl);
        }
        ok = true;
    }
};

// Points the globals at the scene's doubles (the caller's scope puts the real ones back) and
// opens the given percentage of the portals, the same ones for both benchmarks.
scene_t& Scene(int openPercent) {
    static scene_t scene;
    scene.doubles.Use();
    if (scene.ok) {
        std::mt19937 rng(5);
        for (int p = 1; p <= scene.world->NumPortals(); p++) {
            const bool open = static_cast<int>(rng() % 100) < openPercent;
            scene.world->SetPortalState(p, open ? PS_BLOCK_NONE : PS_BLOCK_VIEW);
        }
    }
    return scene;
}

// A camera in a corner of the grid, inside the first room.
viewDef_t* MakeView(vxRenderWorldLocal* world) { return MakeGridView(world, vxVec3(40, 40, 32)); }

void BM_RenderScene_ours(benchmark::State& state) {
    const vxBenchGlobalsScope scope;
    scene_t& scene = Scene(static_cast<int>(state.range(0)));
    if (!scene.ok) {
        state.SkipWithError("the grid did not load");
        return;
    }
    int surfaces = 0;
    for (auto _ : state) {
        viewDef_t* view = MakeView(scene.world);
        R_RenderOneView(view);
        surfaces = view->numSurfaces;
        benchmark::DoNotOptimize(view->lightChain);
        // Each iteration is a frame: the frame-temporary vertex memory its surfaces took is
        // given back, as the end of a frame does, instead of overflowing into static blocks.
        tr.frameCount++;
        vertexCache.EndFrame();
    }
    state.counters["surfaces"] = surfaces;
}

// Every area visible: each entity and light is culled to the view on its own and every light
// is tested against every entity.
void BM_RenderScene_brute(benchmark::State& state) {
    const vxBenchGlobalsScope scope;
    scene_t& scene = Scene(static_cast<int>(state.range(0)));
    if (!scene.ok) {
        state.SkipWithError("the grid did not load");
        return;
    }
    vxRenderWorldLocal* world = scene.world;
    int pairs = 0;
    for (auto _ : state) {
        viewDef_t* view = MakeView(world);
        tr.viewDef = view;
        R_BuildViewMatrix(view);
        R_BuildViewFrustum(view);
        R_BuildProjectionMatrix(view);
        std::vector<const vxRenderEntityLocal*> visible;
        for (int i = 0; i < world->entityDefs.Num(); i++) {
            const vxRenderEntityLocal* def = world->entityDefs[i];
            if (def && !R_CullLocalBounds(def->referenceBounds, def->modelMatrix, 5, view->frustumPlanes)) {
                visible.push_back(def);
            }
        }
        pairs = 0;
        for (int l = 0; l < world->lightDefs.Num(); l++) {
            const vxRenderLightLocal* light = world->lightDefs[l];
            if (!light ||
                R_CullLocalBounds(light->frustumTris->bounds, view->worldEntity.modelMatrix, 5, view->frustumPlanes)) {
                continue;
            }
            for (const vxRenderEntityLocal* def : visible) {
                pairs += !R_CullLocalBounds(def->referenceBounds, def->modelMatrix, 6, light->frustum);
            }
        }
        tr.viewDef = nullptr;
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = pairs;
}

}  // namespace

// The argument is the percentage of open portals: an open field, and rooms with half their doors shut.
BENCHMARK(BM_RenderScene_ours)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderScene_brute)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
