// Small LightWave objects made by the tests: a layer of points and triangles, surfaces and maps.
#ifndef VX_TESTS_RENDERER_MODELS_MODELBUILDLWOTESTSUPPORT_H
#define VX_TESTS_RENDERER_MODELS_MODELBUILDLWOTESTSUPPORT_H

#include <initializer_list>

#include "renderer/models/ModelScene.h"

inline vxLwoSurface* AddLwoSurface(vxLwoObject* object, const char* name, float r, float g, float b) {
    vxLwoSurface* surface = new vxLwoSurface;
    surface->name = name;
    surface->color[0] = r;
    surface->color[1] = g;
    surface->color[2] = b;
    object->surfaces.Append(surface);
    return surface;
}

inline int AddLwoPoint(vxLwoObject* object, float x, float y, float z) {
    if (!object->layer) {
        object->layer = new vxLwoLayer;
    }
    vxLwoPoint point;
    point.pos[0] = x;
    point.pos[1] = y;
    point.pos[2] = z;
    return object->layer->points.Append(point);
}

inline vxLwoVMap* AddLwoVMap(vxLwoObject* object, uint32_t type, int dim, std::initializer_list<float> values) {
    if (!object->layer) {
        object->layer = new vxLwoLayer;
    }
    vxLwoVMap* vmap = new vxLwoVMap;
    vmap->type = type;
    vmap->dim = dim;
    for (float v : values) {
        vmap->values.Append(v);
    }
    vmap->nverts = dim > 0 ? vmap->values.Num() / dim : 0;
    vmap->converterBase = 0;
    object->layer->vmaps.Append(vmap);
    return vmap;
}

// A polygon with one corner per point number, all normals (nx, ny, nz).
inline vxLwoPolygon& AddLwoPolygon(vxLwoObject* object, vxLwoSurface* surface, std::initializer_list<int> points,
                                   float nx = 0, float ny = 0, float nz = 1) {
    if (!object->layer) {
        object->layer = new vxLwoLayer;
    }
    vxLwoPolygon polygon;
    polygon.surf = surface;
    // The tags and type no test sets: zero, so that a copy never reads leftovers.
    polygon.surfaceTag = 0;
    polygon.part = 0;
    polygon.smoothingGroup = 0;
    polygon.flags = 0;
    polygon.type = 0;
    polygon.norm[0] = nx;
    polygon.norm[1] = ny;
    polygon.norm[2] = nz;
    for (int p : points) {
        vxLwoPolygonVertex corner;
        corner.index = p;
        corner.norm[0] = nx;
        corner.norm[1] = ny;
        corner.norm[2] = nz;
        polygon.verts.Append(corner);
    }
    int i = object->layer->polygons.Append(polygon);
    return object->layer->polygons[i];
}

#endif
