// The particle model: a particle declaration on a render entity. Nothing is simulated; every
// view evaluates each particle from the view's time, the entity's parameters and a seed per
// cycle, so the same time always gives the same picture.
#ifndef VX_RENDERER_MODELS_MODELPARTICLE_H
#define VX_RENDERER_MODELS_MODELPARTICLE_H

#include "core/lib/List.h"
#include "renderer/models/ModelLocal.h"

class vxDeclParticle;
class vxParticleStage;

class vxRenderModelPrt : public vxRenderModelStatic {
public:
    vxRenderModelPrt();

    void InitFromFile(const char* fileName) override;
    void TouchData() override;
    int Memory() const override;
    dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
    vxBounds Bounds(const renderEntity_t* ent = nullptr) const override;
    float DepthHack() const override;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;

    const vxDeclParticle* particleDecl;
};

// The per-view model of a particle model. It remembers how many vertices each stage surface
// has room for, so that a reloaded declaration with more particles never writes past arrays
// sized for the old one.
class vxRenderModelPrtSnapshot : public vxRenderModelStatic {
public:
    // Room in vertices of the surface with identifier (stage) i; 0 when it has none.
    vxList<int> vertexRoom;
};

#endif
