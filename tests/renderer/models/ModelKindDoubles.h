// Model doubles for the world traces and decals: one whose dynamic kind a test chooses, and one
// whose instance is its own surfaces moved along x.
#ifndef VX_TESTS_RENDERER_MODELS_MODELKINDDOUBLES_H
#define VX_TESTS_RENDERER_MODELS_MODELKINDDOUBLES_H

#include "renderer/shadows/TriSurf.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

// A model double whose kind a test chooses.
class vxKindModelDouble : public vxModelDouble {
public:
    dynamicModel_t kind = DM_STATIC;
    dynamicModel_t IsDynamicModel() const override { return kind; }
};

// A dynamic model whose instance is its own surfaces moved along x by shift.
class vxInstancingModelDouble : public vxKindModelDouble {
public:
    float shift = 0.0f;
    int instances = 0;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t*, const viewDef_t*, vxRenderModel* cached) override {
        if (cached) {
            return cached;
        }
        instances++;
        vxKindModelDouble* instance = new vxKindModelDouble;
        instance->name = name;
        for (const modelSurface_t& surf : surfaces) {
            triSurf_t* copy = R_CopyStaticTriSurf(surf.geometry);
            for (int i = 0; i < copy->numVerts; i++) {
                copy->verts[i].position.x += shift;
            }
            R_BoundTriSurf(copy);
            instance->surfaces.push_back({surf.identifier, surf.material, copy});
        }
        return instance;
    }
};

#endif
