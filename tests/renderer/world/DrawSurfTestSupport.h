// The draw-surface tests' fixture: the two-room world with every map material resolved to one
// drawn wall material, frame memory and a system-memory vertex cache, parsed test materials,
// a recording game double for time groups, and a camera that renders one view.
#ifndef VX_TESTS_RENDERER_WORLD_DRAWSURFTESTSUPPORT_H
#define VX_TESTS_RENDERER_WORLD_DRAWSURFTESTSUPPORT_H

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "game/Game.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"
#include "tests/support/GameDouble.h"

// Hands every material name the one drawn material the test gives it.
class vxSurfaceDeclsDouble : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return material; }
    const vxMaterial* material = nullptr;
};

// The game's clock per time group and the groups the renderer announced.
class vxGameTimeDouble : public vxGameDouble {
public:
    int GetGameTime(int timeGroup) override {
        timeCalls.push_back(timeGroup);
        return 7000 + timeGroup;
    }
    void RendererViewHook(int timeGroup) override { hooks.push_back(timeGroup); }
    std::vector<int> timeCalls;
    std::vector<int> hooks;
};

struct DrawSurfFixture : RenderWorldFixture {
    vxMaterialDeclsDouble materialDecls;
    vxImageManagerDouble images;
    vxSurfaceDeclsDouble surfaceDecls;
    vxGameTimeDouble gameTime;
    vxGame* savedGame = game;
    bool savedGLInitialized = glConfig.isInitialized;
    bool savedSimpleLighting = simpleLightingMode;
    std::vector<std::unique_ptr<vxTestMaterial>> materials;
    std::vector<std::unique_ptr<vxModelDouble>> entityModels;
    viewDef_t* view = nullptr;

    void SetUp() override {
        RenderWorldFixture::SetUp();
        surfaceDecls.material = Material("textures/test/wall", "{ map textures/wall }");
        declManager = &surfaceDecls;
        game = &gameTime;
        simpleLightingMode = false;
        cvarSystem->SetCVarString("r_useVertexBuffers", "0");
        R_InitFrameData();
        vertexCache.Init();
        ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc")));
        // The model double keeps surfaces as read; the engine's models bound them when finished.
        for (int m = 0; m < world->procModels.Num(); m++) {
            for (int s = 0; s < world->procModels[m]->NumSurfaces(); s++) {
                R_BoundTriSurf(world->procModels[m]->Surface(s)->geometry);
            }
        }
        glConfig.isInitialized = true;
    }
    void TearDown() override {
        world->FreeWorld();
        entityModels.clear();
        vertexCache.Shutdown();
        R_ShutdownFrameData();
        tr.viewDef = nullptr;
        game = savedGame;
        glConfig.isInitialized = savedGLInitialized;
        simpleLightingMode = savedSimpleLighting;
        r_singleSurface.SetInteger(-1);
        cvarSystem->SetCVarString("r_useVertexBuffers", "1");
        materials.clear();
        RenderWorldFixture::TearDown();
    }

    // A material parsed from its body; the fixture keeps it.
    const vxMaterial* Material(const char* name, const std::string& body) {
        vxScopedGlobal<vxDeclManager> installDecls{declManager, &materialDecls};
        vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
        materials.emplace_back(new vxTestMaterial(std::string(name) + "\n{\n" + body + "\n}\n", name));
        EXPECT_TRUE(materials.back()->parsed) << name;
        return materials.back()->material.get();
    }

    // A model of count boxes side by side along y, one surface each, all with one material.
    vxModelDouble* Boxes(int count, const vxMaterial* material, float half = 8.0f) {
        entityModels.emplace_back(new vxModelDouble);
        vxModelDouble* model = entityModels.back().get();
        model->name = "boxes";
        for (int i = 0; i < count; i++) {
            const vxVec3 c(0.0f, (i - 0.5f * (count - 1)) * 3.0f * half, 0.0f);
            const vxVec3 h(half, half, half);
            model->surfaces.push_back({i, material, BoxTriangles(vxBounds(c - h, c + h))});
        }
        return model;
    }

    // A level camera at origin along yaw degrees; the view is rendered into frame memory.
    viewDef_t* Render(const vxVec3& origin, float yawDegrees, bool xray = false) {
        R_ToggleFrameData();
        view = static_cast<viewDef_t*>(R_FrameAllocCleared(sizeof(viewDef_t)));
        view->renderView.width = 640;
        view->renderView.height = 480;
        view->renderView.fov_x = 90.0f;
        view->renderView.fov_y = 90.0f;
        view->renderView.viewOrigin = origin;
        view->renderView.time = 1000;
        const float yaw = yawDegrees * vxMath::Pi / 180.0f;
        view->renderView.viewAxis[0] = vxVec3(cosf(yaw), sinf(yaw), 0);
        view->renderView.viewAxis[1] = vxVec3(-sinf(yaw), cosf(yaw), 0);
        view->renderView.viewAxis[2] = vxVec3(0, 0, 1);
        view->viewport = {0, 0, 639, 479, 0.0f, 1.0f};
        view->scissor = {0, 0, 639, 479, 0.0f, 1.0f};
        view->areaOrigin = origin;
        view->shaderTime = 1.0f;
        view->world = world;
        view->isXray = xray;
        R_RenderOneView(view);
        return view;
    }

    // The view's surfaces drawn from geometry of the given model.
    int SurfacesOf(const vxModelDouble* model) const {
        int n = 0;
        for (int i = 0; i < view->numSurfaces; i++) {
            for (const modelSurface_t& s : model->surfaces) {
                n += view->surfaces[i]->sourceGeometry == s.geometry;
            }
        }
        return n;
    }
};

#endif
