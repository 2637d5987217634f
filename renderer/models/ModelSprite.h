// The sprite model: a rectangle in the entity's YZ plane, facing +X, sized by shader
// parameters 8 (width) and 9 (height).
#ifndef VX_RENDERER_MODELS_MODELSPRITE_H
#define VX_RENDERER_MODELS_MODELSPRITE_H

#include "renderer/models/ModelLocal.h"

class vxRenderModelSprite : public vxRenderModelStatic {
public:
    bool IsLoaded() override { return true; }
    dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
    vxBounds Bounds(const renderEntity_t* ent = nullptr) const override;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;
};

#endif
