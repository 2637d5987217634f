// The entity front end: what the renderer derives from an entity definition (its area
// references, its dynamic model) and how that is freed again.
#ifndef VX_RENDERER_WORLD_ENTITYFRONTEND_H
#define VX_RENDERER_WORLD_ENTITYFRONTEND_H

#include "core/math/Vector.h"
#include "renderer/world/RenderCommands.h"

class vxRenderEntityLocal;
class vxRenderModel;
class vxMaterial;
struct renderEntity_t;
struct triSurf_t;

// The entity's record in the current view, made on first use.
viewEntity_t* R_GetViewEntity(vxRenderEntityLocal* def);

// Computes the reference bounds and links the entity into the areas they reach.
void R_CreateEntityRefs(vxRenderEntityLocal* def);
// Drops interactions, area references and, unless kept, decals and the cached dynamic model.
void R_FreeEntityDefDerivedData(vxRenderEntityLocal* def, bool keepDecals, bool keepCachedDynamicModel);
// Frees the surfaces built for the current dynamic model; the model is made again when needed.
void R_ClearEntityDefDynamicModel(vxRenderEntityLocal* def);
// Runs the entity's callback; true when it changed the entity.
bool R_IssueEntityDefCallback(vxRenderEntityLocal* def);
// The model whose surfaces are drawn this frame: the static model itself, or the instance made
// for this frame; null when the model gives none.
vxRenderModel* R_EntityDefDynamicModel(vxRenderEntityLocal* def);

// The first surface array of a view and the sort bias between two surfaces added in a row.
const int INITIAL_DRAWSURFS = 16384;
const float DRAWSURF_SORT_STEP = 0.000001f;
// Adds one surface to the current view, with its registers evaluated. Not re-entrant: reference
// materials are evaluated into one shared array.
void R_AddDrawSurface(const triSurf_t* geometry, const viewEntity_t* viewEntity, const renderEntity_t* renderEntity,
                      const vxMaterial* material, const vxScreenRect& scissor);
// The ambient surfaces, decals and active interactions of every entity of the current view.
void R_AddEntityDrawSurfaces();
// Drops the stencil shadows of lights that lit nothing and narrows the lights' scissors.
void R_RemoveUnusedViewLights();
vxScreenRect R_EntityScissorRect(const viewEntity_t* vEntity);
// View vectors for sky materials, as a frame-temporary block in surf->texgenCoords.
void R_SkyboxCoords(drawSurf_t* surf, const vxVec3& viewOrigin);
void R_WobbleSkyCoords(drawSurf_t* surf, const vxVec3& viewOrigin);

// The surface's material for this entity (custom material or skin), null to drop the surface.
const vxMaterial* R_EntitySurfaceMaterial(const vxMaterial* material, const class vxDeclSkin* skin,
                                          const vxMaterial* customShader);
// Replaces a drawn material by the view's global material or r_materialOverride; true if it did.
bool R_GlobalMaterialOverride(const vxMaterial*& material);
// Whether the material draws anything: stages, an entity GUI or a GUI of its own.
bool R_MaterialIsDrawn(const vxMaterial* material);

#endif
