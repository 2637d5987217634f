// The front end of one view of a 32 x 32 grid of rooms with 200 lights and 1,000 box entities,
// all or half of the portals open, beside a brute-force pass that takes every area as visible and tests every
// light against every entity.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

const int GRID = 32;
const int NUM_LIGHTS = 200;
const int NUM_ENTITIES = 1000;

// Every material name resolves to the one drawn material.
class vxSceneDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return material; }
    const vxMaterial* material = nullptr;
};

struct scene_t {
    vxProcFiles files;
    vxModelManagerDouble models;
    vxSceneDecls decls;
    vxMaterialDeclsDouble materialDecls;
    vxImageManagerDouble images;
    std::unique_ptr<vxTestMaterial> lit, light;
    vxModelDouble box;
    vxRenderWorldLocal* world = nullptr;
    bool ok = false;

    scene_t() {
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
        fileSystem = &files;
        vxLib::fileSystem = &files;
        renderModelManager = &models;
        declManager = &materialDecls;
        imageManager = &images;
        lit.reset(new vxTestMaterial("bench/lit\n{\n{\nblend diffusemap\nmap textures/a\n}\n}\n", "bench/lit"));
        light.reset(new vxTestMaterial("bench/light\n{\n{\nmap textures/falloff\n}\n}\n", "bench/light"));
        decls.material = lit->material.get();
        declManager = &decls;

        box.name = "box";
        const vxVec3 h(6, 6, 6);
        box.surfaces.push_back({0, lit->material.get(), BoxTriangles(vxBounds(-h, h))});
        R_CleanupTriSurf(box.surfaces[0].geometry, true, true, false);

        files.Add("maps/grid.proc", GridProc(GRID));
        world = static_cast<vxRenderWorldLocal*>(tr.AllocRenderWorld());
        if (!world->InitFromMap("maps/grid")) {
            return;
        }
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> along(8.0f, GRID * 64.0f - 8.0f);
        for (int i = 0; i < NUM_ENTITIES; i++) {
            renderEntity_t re = {};
            re.hModel = &box;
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
            rl.shader = light->material.get();
            world->AddLightDef(&rl);
        }
        ok = true;
    }
};

// Points the globals at the scene's doubles (the caller's scope puts the real ones back) and
// opens the given percentage of the portals, the same ones for both benchmarks.
scene_t& Scene(int openPercent) {
    static scene_t scene;
    fileSystem = &scene.files;
    vxLib::fileSystem = &scene.files;
    renderModelManager = &scene.models;
    declManager = &scene.decls;
    imageManager = &scene.images;
    if (scene.ok) {
        std::mt19937 rng(5);
        for (int p = 1; p <= scene.world->NumPortals(); p++) {
            const bool open = static_cast<int>(rng() % 100) < openPercent;
            scene.world->SetPortalState(p, open ? PS_BLOCK_NONE : PS_BLOCK_VIEW);
        }
    }
    return scene;
}

// A camera in a corner of the grid looking along its diagonal.
viewDef_t* MakeView(vxRenderWorldLocal* world) {
    R_ToggleFrameData();
    viewDef_t* view = static_cast<viewDef_t*>(R_FrameAllocCleared(sizeof(viewDef_t)));
    view->renderView.width = 640;
    view->renderView.height = 480;
    view->renderView.fov_x = 90.0f;
    view->renderView.fov_y = 74.0f;
    const vxVec3 origin(40, 40, 32);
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
