// Subviews: mirrors, x-ray views and remote cameras rendered before the view that shows them,
// each a view definition of its own through the whole view front end.
#ifndef VX_RENDERER_WORLD_SUBVIEW_H
#define VX_RENDERER_WORLD_SUBVIEW_H

class vxBounds;
struct drawSurf_t;
struct viewDef_t;

// Renders the subviews the current view's sorted surfaces need; true when one was rendered.
bool R_GenerateSubViews();
// False when nothing was rendered for the surface (skipped, not visible, recursion).
bool R_GenerateSurfaceSubView(drawSurf_t* drawSurf);
// True when no part of the surface is visible in the current view; otherwise the bounds hold
// the normalised device coordinates of the visible part.
bool R_SurfaceNdcBounds(const drawSurf_t* drawSurf, vxBounds& ndcBounds);
// The surface's mirror view in frame memory; null when its first triangle has no plane.
viewDef_t* R_BuildMirrorView(const drawSurf_t* drawSurf);

#endif
