// Private to the frustum sources: the edge table of an eight-corner hull and the working copy
// of a winding's points in a frustum's local space.
#ifndef VX_CORE_GEOMETRY_FRUSTUMLOCAL_H
#define VX_CORE_GEOMETRY_FRUSTUMLOCAL_H

#include <vector>

#include "core/geometry/Frustum.h"
#include "core/geometry/Winding.h"

// The twelve edges of a hull whose corners run cyclically around the first (near) quad and then
// the second (far) one: the four long edges, the first quad, the second quad.
struct vxHullEdge {
    int start;
    int end;
    bool firstQuad;
};

const vxHullEdge vxHullEdges[12] = {
    {0, 4, false}, {1, 5, false}, {2, 6, false}, {3, 7, false}, {0, 1, true},  {1, 2, true},
    {2, 3, true},  {3, 0, true},  {4, 5, false}, {5, 6, false}, {6, 7, false}, {7, 4, false},
};

// A winding's points taken into a frustum's local space, with room for a cull code per point:
// on the stack for ordinary counts, on the heap beyond.
class vxFrustumLocalPoints {
public:
    vxFrustumLocalPoints(const vxFrustum& frustum, const vxWinding& winding) : n(winding.GetNumPoints()) {
        if (n > MAX_POINTS_ON_WINDING) {
            heapPoints.resize(n);
            heapCodes.resize(n);
        }
        vxVec3* points = Points();
        for (int i = 0; i < n; i++) {
            points[i] = frustum.ToLocalPoint(vxVec3(winding[i].x, winding[i].y, winding[i].z));
        }
    }

    int Num() const { return n; }
    vxVec3* Points() { return n > MAX_POINTS_ON_WINDING ? heapPoints.data() : stackPoints; }
    int* Codes() { return n > MAX_POINTS_ON_WINDING ? heapCodes.data() : stackCodes; }

private:
    int n;
    vxVec3 stackPoints[MAX_POINTS_ON_WINDING];
    int stackCodes[MAX_POINTS_ON_WINDING];
    std::vector<vxVec3> heapPoints;
    std::vector<int> heapCodes;
};

#endif
