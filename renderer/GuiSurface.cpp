// GUIs drawn on world surfaces.
#include "renderer/GuiSurface.h"

#include "renderer/RenderCommands.h"
#include "renderer/TriSurf.h"

// Every surface gets a zero origin and zero axes whatever its geometry, and GUI drawing does
// nothing.
void R_SurfaceToTextureAxis(const triSurf_t*, vxVec3& origin, vxVec3 axis[3]) {
    origin.Zero();
    axis[0].Zero();
    axis[1].Zero();
    axis[2].Zero();
}

void R_RenderGuiSurf(vxUserInterface*, drawSurf_t*) {}
