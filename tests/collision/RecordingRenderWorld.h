// A render world that records the debug arrows and polygons drawn into it and does nothing else.
#ifndef VX_TESTS_COLLISION_RECORDINGRENDERWORLD_H
#define VX_TESTS_COLLISION_RECORDINGRENDERWORLD_H

#include <vector>

#include "core/geometry/Winding.h"
#include "tests/support/RenderWorldDouble.h"

// Keeps a copy of each debug arrow and polygon in the order drawn, so that a test can inspect them
// after the call returns. The lists grow until the test clears them, and the lifetime arguments
// are not recorded.
class vxRecordingRenderWorld : public vxRenderWorldDouble {
public:
    struct Arrow {
        vxVec4 color;
        vxVec3 start, end;
        int size;
    };
    struct Polygon {
        vxVec4 color;
        std::vector<vxVec3> points;
        bool depthTest;
    };
    std::vector<Arrow> arrows;
    std::vector<Polygon> polygons;

    void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size, const int) override {
        arrows.push_back({color, start, end, size});
    }
    void DebugPolygon(const vxVec4& color, const vxWinding& winding, const int, const bool depthTest) override {
        // The points are copied out because the winding belongs to the caller; only the position
        // of each is kept.
        Polygon p{color, {}, depthTest};
        for (int i = 0; i < winding.GetNumPoints(); i++) {
            p.points.push_back(vxVec3(winding[i].x, winding[i].y, winding[i].z));
        }
        polygons.push_back(p);
    }
};

#endif
