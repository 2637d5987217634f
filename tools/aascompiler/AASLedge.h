// vxAASLedge: a floor edge beyond which the ground drops deeper than a step, and the convex
// volume beside it (as wide as the mover's box, from one unit above the edge to a step below)
// whose leaves become ledge areas.
#ifndef VX_TOOLS_AASCOMPILER_AASLEDGE_H
#define VX_TOOLS_AASCOMPILER_AASLEDGE_H

#include <unordered_map>
#include <vector>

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

// The recorded ledges on a grid of cells by the box of their segment, so that recording an edge
// looks at the ledges near its ends instead of at every ledge. It follows the ledge list index
// by index; a ledge keeps its number for life, and the list keeps them in the order they came.
class vxAASLedgeGrid {
public:
    vxAASLedgeGrid() : nextSerial(0) {}

    void Clear();
    int Num() const { return static_cast<int>(serials.size()); }
    // The ledge just appended to the list.
    void Append(const vxAASLedge& ledge);
    // The ledge at the index moved an end out.
    void Grew(int index, const vxAASLedge& ledge);
    void RemoveIndex(int index);
    // In ascending order, the indices of the ledges that may hold a point within 0.1 of either point.
    void Near(const vxVec3& p1, const vxVec3& p2, std::vector<int>& out) const;

private:
    struct cellRange_t {
        int lo[3];
        int hi[3];
        bool large;  // on no cell: in every answer
    };
    // A ledge's line, fixed when it is made: where its side planes meet, and its direction.
    struct line_t {
        vxVec3 origin;
        vxVec3 along;
    };
    static cellRange_t RangeOf(const vxAASLedge& ledge, const line_t& line);
    static long long Key(int x, int y, int z);
    static void CellOf(const vxVec3& p, int cell[3]);
    void Register(int serial, const cellRange_t& range, const cellRange_t* old);
    void CollectCell(const vxVec3& p, std::vector<int>& found) const;

    int nextSerial;
    std::vector<int> serials;  // of the list's ledges, ascending
    std::vector<cellRange_t> ranges;
    std::vector<line_t> lines;
    std::unordered_map<long long, std::vector<int>> cells;
    std::vector<int> large;
};

#endif
