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
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

const int GRID = 8;
const int NUM_LIGHTS = 12;

// Every material name resolves to the one drawn material.
class vxEntitySceneDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return material; }
    const vxMaterial* material = nullptr;
};

struct entityScene_t {
    vxProcFiles files;
    vxModelManagerDouble models;
    vxEntitySceneDecls decls;
    vxMaterialDeclsDouble materialDecls;
    vxImageManagerDouble images;
    std::unique_ptr<vxTestMaterial> lit, light;
    vxModelDouble box;
    vxRenderWorldLocal* world = nullptr;
    bool ok = false;

    entityScene_t(int entities, bool table) {
        if (!cvarSystem->IsInitialized()) {
            cvarSystem->Init();
            vxCVar::RegisterStaticVars();
        }
        cmdSystem->Init();
        vxSIMD::Init();
        cvarSystem->SetCVarString("r_useVertexBuffers", "0");
        R_InitTriSurfData();
        R_InitFrameData();
        vertexCache.Init();
        Use();
        declManager = &materialDecls;
        lit.reset(new vxTestMaterial("bench/lit\n{\n{\nblend diffusemap\nmap textures/a\n}\n}\n", "bench/lit"));
        light.reset(new vxTestMaterial("bench/light\n{\n{\nmap textures/falloff\n}\n}\n", "bench/light"));
        decls.material = lit->material.get();
        declManager = &decls;

        box.name = "box";
        const vxVec3 h(4, 4, 4);
        box.surfaces.push_back({0, lit->material.get(), BoxTriangles(vxBounds(-h, h))});
        R_CleanupTriSurf(box.surfaces[0].geometry, true, true, false);

        files.Add("maps/entities.proc", GridProc(GRID));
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
            rl.shader = light->material.get();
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
            re.hModel = &box;
            re.axis.Identity();
            re.origin = vxVec3(along(rng), along(rng), 24.0f);
            world->AddEntityDef(&re);
        }
        ok = true;
    }

    // Points the globals at this scene's doubles (the caller's scope puts the real ones back).
    void Use() {
        fileSystem = &files;
        vxLib::fileSystem = &files;
        renderModelManager = &models;
        declManager = &decls;
        imageManager = &images;
    }
};

entityScene_t& EntityScene(int entities, bool table) {
    static std::map<std::pair<int, bool>, std::unique_ptr<entityScene_t>> scenes;
    std::unique_ptr<entityScene_t>& scene = scenes[{entities, table}];
    if (!scene) {
        scene.reset(new entityScene_t(entities, table));
    }
    scene->Use();
    return *scene;
}

// A camera in a corner of the grid looking along its diagonal.
viewDef_t* MakeEntityView(vxRenderWorldLocal* world) {
    R_ToggleFrameData();
    viewDef_t* view = static_cast<viewDef_t*>(R_FrameAllocCleared(sizeof(viewDef_t)));
    view->renderView.width = 640;
    view->renderView.height = 480;
    view->renderView.fov_x = 90.0f;
    view->renderView.fov_y = 74.0f;
    const vxVec3 origin(4, 4, 32);
    view->renderView.viewOrigin = origin;
    const float c = 0.70710678f;
    view->renderView.viewAxis[0] = vxVec3(c, c, 0);
    view->renderView.viewAxis[1] = vxVec3(-c, c, 0);
    view->renderView.viewAxis[2] = vxVec3(0, 0, 1);
    view->viewport = {0, 0, 639, 479, 0.0f, 1.0f};
    view->scissor = {0, 0, 639, 479, 0.0f, 1.0f};
    view->areaOrigin = origin;
    view->world = world;
    return view;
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
        viewDef_t* view = MakeEntityView(scene.world);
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
