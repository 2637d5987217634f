// Surface deforms.
#include "renderer/Deform.h"

#include "renderer/RenderCommands.h"

// The call does nothing: a surface passes through with its geometry unchanged.
void R_DeformSurface(drawSurf_t*) {}
