// The front end of one view of an 8 x 8 grid of open rooms under 12 wide lights, with 500, 1,000
// and 2,000 box entities added after the interactions were generated, as a map's items present
// themselves after its start: past the table's spare columns. Beside it, the same frames with no
// interaction table at all, where every pair is found through the chains.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/renderer/BenchStart.h"
#include "bench/renderer/world/GridSceneBench.h"
#include "framework/CVarSystem.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"

namespace {

const int GRID = 8;
const int NUM_LIGHTS = 12;

struct entityScene_t {
    gridSceneDoubles_t doubles;
    vxRenderWorldLocal* world = nullptr;
    bool ok = false;

    entityScene_t(int entities, bool table) {
        doubles.Start(4.0f);
        doubles.files.Add("maps/entities.proc", GridProc(GRID));
        world = static_cast<vxRenderWorldLocal*>(tr.AllocRenderWorld());
        if (!world->InitFromMap("maps/entities")) {
            return;
        }
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> along(8.0f, GRID * 64.0f - 8.0f);
        for (int i = 0; i < NUM_LIGHTS; i++) {
            renderLight_t rl = {};
            rl.pointLight = true;
            rl.axis.Identity();
            rl.origin = vxVec3(along(rng), along(rng), 48.0f);
            rl.lightRadius = vxVec3(160, 160, 160);
            rl.shader = doubles.light->material.get();
            world->AddLightDef(&rl);
        }
        // The generation sees the world's own models and the lights only; the table it makes
        // has the game's spare width.
        const bool savedGL = glConfig.isInitialized;
        const bool savedBackEnd = backEndChosen;
        glConfig.isInitialized = true;
        backEndChosen = true;
        r_useInteractionTable.SetBool(table);
        world->GenerateAllInteractions();
        r_useInteractionTable.SetBool(true);
        glConfig.isInitialized = savedGL;
        backEndChosen = savedBackEnd;
        for (int i = 0; i < entities; i++) {
            renderEntity_t re = {};
            re.hModel = &doubles.box;
            re.axis.Identity();
            re.origin = vxVec3(along(rng), along(rng), 24.0f);
            world->AddEntityDef(&re);
        }
        ok = true;
    }
};

entityScene_t& EntityScene(int entities, bool table) {
    static std::map<std::pair<int, bool>, std::unique_ptr<entityScene_t>> scenes;
    std::unique_ptr<entityScene_t>& scene = scenes[{entities, table}];
    if (!scene) {
        scene.reset(new entityScene_t(entities, table));
    }
    scene->doubles.Use();
    return *scene;
}

void RunFrames(benchmark::State& state, bool table) {
    const vxBenchGlobalsScope scope;
    entityScene_t& scene = EntityScene(static_cast<int>(state.range(0)), table);
    if (!scene.ok) {
        state.SkipWithError("the grid did not load");
        return;
    }
    if (table && !scene.world->interactionTable) {
        state.SkipWithError("the interaction table was dropped");
        return;
    }
    int surfaces = 0;
    for (auto _ : state) {
        viewDef_t* view = MakeGridView(scene.world, vxVec3(4, 4, 32));
        R_RenderOneView(view);
        surfaces = view->numSurfaces;
        benchmark::DoNotOptimize(view->lightChain);
        tr.frameCount++;
        vertexCache.EndFrame();
    }
    state.counters["surfaces"] = surfaces;
    state.counters["tableWidth"] = scene.world->interactionTableWidth;
}

void BM_FrontEndEntities_ours(benchmark::State& state) { RunFrames(state, true); }
void BM_FrontEndEntities_notable(benchmark::State& state) { RunFrames(state, false); }

}  // namespace

BENCHMARK(BM_FrontEndEntities_ours)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontEndEntities_notable)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
