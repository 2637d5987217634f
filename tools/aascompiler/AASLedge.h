// vxAASLedge: a floor edge beyond which the ground drops deeper than a step, and the convex
// volume beside it (as wide as the mover's box, from one unit above the edge to a step below)
// whose leaves become ledge areas.
#ifndef VX_TOOLS_AASCOMPILER_AASLEDGE_H
#define VX_TOOLS_AASCOMPILER_AASLEDGE_H

#include "core/geometry/Bounds.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxBrushBSPTreeNode;
class vxWinding;

const int MAX_LEDGE_PLANES = 8;

class vxAASLedge {
public:
    vxAASLedge();
    vxAASLedge(const vxVec3& start, const vxVec3& end, const vxVec3& gravityDir, vxBrushBSPTreeNode* node);

    // Moves an end out to the point when it lies beyond it.
    void StretchToPoint(const vxVec3& point);
    void MakeBoundingPlanes(const vxVec3& gravityDir);
    void GrowByBox(const vxBounds& bounds, float stepHeight);
    // The part of a copy of the winding inside every plane (on-plane parts kept), or null.
    vxWinding* ClipToLedge(const vxWinding& winding) const;
    bool PointBetweenEnds(const vxVec3& point) const;

    vxVec3 start;
    vxVec3 end;
    vxBrushBSPTreeNode* node;
    int grownPlaneCount;
    int splitterPlaneCount;
    int planeCount;
    vxPlane planes[MAX_LEDGE_PLANES];
};

#endif
