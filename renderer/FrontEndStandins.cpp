// Stand-ins for front-end functions whose owners have not landed them yet. Each is weak, so the
// real definition replaces it as soon as it is linked in; the owner deletes the block.
#include "renderer/FrameData.h"
#include "renderer/Material.h"
#include "renderer/RenderSystemLocal.h"

// surfs: R_AddDrawSurface (stand-in: appends the surface with the material's constant registers).
__attribute__((weak)) void R_AddDrawSurface(const triSurf_t* geometry, const viewEntity_t* viewEntity,
                                            const renderEntity_t*, const vxMaterial* material,
                                            const vxScreenRect& scissor) {
    viewDef_t* view = tr.viewDef;
    if (!view || view->numSurfaces >= view->maxSurfaces) {
        return;
    }
    auto* drawSurf = static_cast<drawSurf_t*>(R_FrameAllocCleared(sizeof(drawSurf_t)));
    drawSurf->geometry = geometry;
    drawSurf->sourceGeometry = geometry;
    drawSurf->viewEntity = viewEntity;
    drawSurf->material = material;
    drawSurf->scissor = scissor;
    drawSurf->sort = material->GetSort() + tr.sortOffset;
    drawSurf->registers = material->ConstantRegisters();
    view->surfaces[view->numSurfaces++] = drawSurf;
}
