// Box-map brushes as the AAS compiler's brushes, for the tests, benchmarks and fuzz targets that
// feed a box map straight to the brush BSP.
#ifndef VX_TESTS_SUPPORT_BOXMAPAASBRUSHES_H
#define VX_TESTS_SUPPORT_BOXMAPAASBRUSHES_H

#include "core/lib/List.h"
#include "tests/support/BoxMap.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushChain.h"

// The brush of the map brush's planes with its side windings built, of the contents; nullptr
// when its planes hold no volume.
inline vxBrush* vxBoxMapAASBrush(const vxBoxMap::brush_t& brush, int contents) {
    vxList<vxBrushFace*> sides;
    for (const vxPlane& p : brush.planes) {
        sides.Append(new vxBrushFace(p, -1));
    }
    vxBrush* b = new vxBrush;
    b->contents = contents;
    if (!b->InitFromSides(sides)) {
        delete b;
        return nullptr;
    }
    return b;
}

// Every entity's brushes that hold a volume, appended to the chain.
inline void vxBoxMapAASBrushes(const vxBoxMap& map, int contents, vxBrushChain& chain) {
    for (const vxBoxMap::entity_t& e : map.entities) {
        for (const vxBoxMap::brush_t& brush : e.brushes) {
            if (vxBrush* b = vxBoxMapAASBrush(brush, contents)) {
                chain.Append(b);
            }
        }
    }
}

#endif
