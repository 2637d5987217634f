/*
 * Sets up the doubles and the camera that the scene benchmarks draw with. Start brings up the core
 * and the renderer's memory, points the globals at the doubles through Use, then builds the
 * materials and the box that uses the lit one. MakeGridView takes its view from frame memory, so
 * Start has to run first, and each call toggles the frame data before allocating.
 */
#include "bench/renderer/world/GridSceneBench.h"

#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"

void gridSceneDoubles_t::Start(float boxHalfSize) {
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
    // The materials are parsed with the material doubles, then every name finds the lit one.
    declManager = &materialDecls;
    lit.reset(new vxTestMaterial("bench/lit\n{\n{\nblend diffusemap\nmap textures/a\n}\n}\n", "bench/lit"));
    light.reset(new vxTestMaterial("bench/light\n{\n{\nmap textures/falloff\n}\n}\n", "bench/light"));
    decls.material = lit->material.get();
    declManager = &decls;

    box.name = "box";
    const vxVec3 h(boxHalfSize, boxHalfSize, boxHalfSize);
    box.surfaces.push_back({0, lit->material.get(), BoxTriangles(vxBounds(-h, h))});
    R_CleanupTriSurf(box.surfaces[0].geometry, true, true, false);
}

void gridSceneDoubles_t::Use() {
    fileSystem = &files;
    vxLib::fileSystem = &files;
    renderModelManager = &models;
    declManager = &decls;
    imageManager = &images;
}

viewDef_t* MakeGridView(vxRenderWorldLocal* world, const vxVec3& origin) {
    R_ToggleFrameData();
    viewDef_t* view = static_cast<viewDef_t*>(R_FrameAllocCleared(sizeof(viewDef_t)));
    view->renderView.width = 640;
    view->renderView.height = 480;
    view->renderView.fov_x = 90.0f;
    view->renderView.fov_y = 74.0f;
    view->renderView.viewOrigin = origin;
    // c is the sine and cosine of 45 degrees, so the first two axes are perpendicular and of unit
    // length.
    const float c = 0.70710678f;
    view->renderView.viewAxis[0] = vxVec3(c, c, 0);
    view->renderView.viewAxis[1] = vxVec3(-c, c, 0);
    view->renderView.viewAxis[2] = vxVec3(0, 0, 1);
    // The corners are inclusive: 0 to 639 is 640 pixels, matching the width above.
    view->viewport = {0, 0, 639, 479, 0.0f, 1.0f};
    view->scissor = {0, 0, 639, 479, 0.0f, 1.0f};
    view->areaOrigin = origin;
    view->world = world;
    return view;
}
