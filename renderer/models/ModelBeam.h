// The beam model: a flat strip from the entity's origin to an end point given in the entity's
// shader parameters, turned about its length towards the viewer.
#ifndef VX_RENDERER_MODELS_MODELBEAM_H
#define VX_RENDERER_MODELS_MODELBEAM_H

#include "renderer/models/ModelLocal.h"

class vxRenderModelBeam : public vxRenderModelStatic {
public:
    bool IsLoaded() override { return true; }
    dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
    vxBounds Bounds(const renderEntity_t* ent = nullptr) const override;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;
};

// Shader parameters 0..3 as vertex colour bytes: truncated, low 8 bits kept, never clamped.
void R_ShaderParmsToColor(const float shaderParms[4], unsigned char color[4]);

#endif
