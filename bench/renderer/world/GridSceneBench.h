// The doubles and start-up the front-end scene benchmarks share: one lit material on every
// surface, a box model, a falloff light material, and a camera in a corner of a grid of rooms
// looking along its diagonal.
#ifndef VX_BENCH_RENDERER_WORLD_GRIDSCENEBENCH_H
#define VX_BENCH_RENDERER_WORLD_GRIDSCENEBENCH_H

#include <memory>

#include "renderer/world/ViewDef.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

// Every material name resolves to the one drawn material.
class vxGridSceneDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return material; }
    const vxMaterial* material = nullptr;
};

struct gridSceneDoubles_t {
    vxProcFiles files;
    vxModelManagerDouble models;
    vxGridSceneDecls decls;
    vxMaterialDeclsDouble materialDecls;
    vxImageManagerDouble images;
    std::unique_ptr<vxTestMaterial> lit, light;
    vxModelDouble box;

    // The core, the frame and vertex memory, the globals on these doubles, both materials and a
    // box of the given half size.
    void Start(float boxHalfSize);
    // Points the globals at these doubles (the caller's scope puts the real ones back).
    void Use();
};

// A frame's view of the world from the given corner, looking along the grid's diagonal.
viewDef_t* MakeGridView(vxRenderWorldLocal* world, const vxVec3& origin);

#endif
