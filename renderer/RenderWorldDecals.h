// Release of the decals and the overlay that projections leave in an entity definition.
#ifndef VX_RENDERER_RENDERWORLDDECALS_H
#define VX_RENDERER_RENDERWORLDDECALS_H

class vxRenderEntityLocal;

// Frees the whole decal chain of the entity and leaves it null.
void R_FreeEntityDefDecals(vxRenderEntityLocal* def);
// Frees the entity's overlay and leaves it null.
void R_FreeEntityDefOverlay(vxRenderEntityLocal* def);

#endif
