// Helpers shared by the surface tests.
#ifndef VX_TESTS_CORE_GEOMETRY_SURFACETESTSUPPORT_H
#define VX_TESTS_CORE_GEOMETRY_SURFACETESTSUPPORT_H

#include <vector>

#include "core/geometry/Surface.h"

// A surface of the given points and triangles, its edges built.
inline vxSurface MakeSurface(const std::vector<vxVec3>& points, const std::vector<int>& indexes) {
    vxSurface surface;
    for (const vxVec3& p : points) {
        vxDrawVert v = {};
        v.position = p;
        surface.vertices.Append(v);
    }
    for (int i : indexes) {
        surface.indexes.Append(i);
    }
    surface.BuildEdges();
    return surface;
}

#endif
