// Surface deforms: per-view changes to a draw surface's geometry (sprites, tubes, expansion,
// movement, turbulent texture coordinates, eyeballs) and the particle systems emitted from a
// surface's triangles. The deformed geometry lives in frame memory and the vertex cache's
// frame-temporary blocks; the source geometry is never changed.
#ifndef VX_RENDERER_WORLD_DEFORM_H
#define VX_RENDERER_WORLD_DEFORM_H

struct drawSurf_t;

// Applies the material's deform to the surface in place, after its registers are evaluated.
// The particle kinds add further surfaces to the current view.
void R_DeformSurface(drawSurf_t* drawSurf);

#endif
