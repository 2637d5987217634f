// The entity front end: what the renderer derives from an entity definition (its area
// references, its dynamic model) and how that is freed again.
#ifndef VX_RENDERER_ENTITYFRONTEND_H
#define VX_RENDERER_ENTITYFRONTEND_H

class vxRenderEntityLocal;
struct viewEntity_t;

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

#endif
