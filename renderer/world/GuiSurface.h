// GUIs drawn on world surfaces: the 640 x 480 virtual screen mapped onto a surface through its
// texture axes, and the GUI's draw list emitted into the current view.
#ifndef VX_RENDERER_WORLD_GUISURFACE_H
#define VX_RENDERER_WORLD_GUISURFACE_H

#include "core/math/Vector.h"

struct triSurf_t;
struct drawSurf_t;
class vxUserInterface;

// The point of the surface's plane at the floored centre of its texture coordinates, the
// world-space directions in which s and t grow by one, and the unit normal. All zero when the
// first triangle's texture coordinates are collinear.
void R_SurfaceToTextureAxis(const triSurf_t* tri, vxVec3& origin, vxVec3 axis[3]);

// Draws the GUI onto the surface in the current view; nests at most four levels deep.
void R_RenderGuiSurf(vxUserInterface* gui, drawSurf_t* drawSurf);

class vxCmdArgs;
// "reloadGuis": every GUI with the argument "all", otherwise only changed files.
void R_ReloadGuis_f(const vxCmdArgs& args);
// "listGuis".
void R_ListGuis_f(const vxCmdArgs& args);

#endif
