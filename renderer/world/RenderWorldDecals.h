// Release of the decals and the overlay that projections leave in an entity definition, and
// the dropping of decals that have faded.
#ifndef VX_RENDERER_WORLD_RENDERWORLDDECALS_H
#define VX_RENDERER_WORLD_RENDERWORLDDECALS_H

class vxRenderEntityLocal;

// Frees the whole decal chain of the entity and leaves it null.
void R_FreeEntityDefDecals(vxRenderEntityLocal* def);
// Drops the decals that have faded out by time (milliseconds).
void R_DropFadedDecals(vxRenderEntityLocal* def, int time);
// Frees the entity's overlay and leaves it null.
void R_FreeEntityDefOverlay(vxRenderEntityLocal* def);

#endif
