// Subviews: mirrors, x-ray views and remote cameras.
#include "renderer/Subview.h"

#include "core/geometry/Bounds.h"
#include "renderer/RenderCommands.h"

// Yields no subview: both generators answer false, the mirror view is null, and the bounds come
// back cleared with a true result.
bool R_GenerateSubViews() { return false; }

bool R_GenerateSurfaceSubView(drawSurf_t*) { return false; }

bool R_SurfaceNdcBounds(const drawSurf_t*, vxBounds& ndcBounds) {
    ndcBounds.Clear();
    return true;
}

viewDef_t* R_BuildMirrorView(const drawSurf_t*) { return nullptr; }
