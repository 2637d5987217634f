// The AAS compiler's convex brushes: a brush is the space behind the planes of its sides, and
// every side keeps the polygon where it touches the brush. Brushes are built from map sides,
// boxes and patch polygons, grown by a mover's box, split by planes, subtracted and merged.
#ifndef VX_TOOLS_AASCOMPILER_BRUSH_H
#define VX_TOOLS_AASCOMPILER_BRUSH_H

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxWinding;
class vxBrushChain;

// Side flags.
const int SIDE_FROM_SPLIT = 1;   // lies on the plane that split its brush
const int SIDE_BEVEL = 2;        // added before box expansion
const int SIDE_NO_SPLITTER = 4;  // no longer a splitter candidate

// Brush flags.
const int BRUSH_NO_SPLITTERS = 1;
const int BRUSH_FROM_PATCH = 0x1000;

// Outside this the world ends.
const float BRUSH_WORLD_LIMIT = 131072.0f;

class vxBrushFace {
public:
    vxBrushFace();
    vxBrushFace(const vxPlane& plane, int planeNum);
    ~vxBrushFace();
    vxBrushFace(const vxBrushFace&) = delete;
    vxBrushFace& operator=(const vxBrushFace&) = delete;

    vxBrushFace* Clone() const;
    // Splits the winding (which must exist) with epsilon 0; the pieces are new sides.
    int SplitByPlane(const vxPlane& splitPlane, vxBrushFace** front, vxBrushFace** back) const;

    int flags;
    int planeNum;   // -1 until a plane table numbers it
    vxPlane plane;  // faces out of the brush
    vxWinding* winding;
};

class vxBrush {
public:
    vxBrush();
    ~vxBrush();
    vxBrush(const vxBrush&) = delete;
    vxBrush& operator=(const vxBrush&) = delete;

    // Clips every side's polygon by the others and bounds the brush; false when invalid.
    bool BuildWindings();
    // Takes the sides over and empties the list.
    bool InitFromSides(vxList<vxBrushFace*>& sideList);
    bool InitFromBounds(const vxBounds& box);
    // A flat brush around a polygon lying on the plane.
    bool InitFromWinding(const vxWinding& polygon, const vxPlane& plane);
    bool ApplyTransform(const vxVec3& origin, const vxMat3& axis);
    float ComputeVolume() const;
    bool DropSidesWithoutWinding();
    void AddAxialBoxBevels();
    bool ExpandForAxialBox(const vxBounds& box);
    vxBrush* Clone() const;
    // Ends the command when the windings are missing or leave the world; the source brush, when
    // given, is written to the error brush map first.
    void BoundBrush(const vxBrush* source = nullptr);
    // Both outputs or neither; with neither the call only classifies.
    int SplitByPlane(const vxPlane& plane, int splitPlaneNum, vxBrush** front, vxBrush** back) const;
    // The parts of this brush outside the other go to pieces; false when they do not overlap.
    bool SubtractBrush(const vxBrush* other, vxBrushChain& pieces) const;
    bool MergeWith(const vxBrush* other);
    // Both brushes numbered in one plane table.
    bool MergeAdjacent(const vxBrush* other);

    int GetNumSides() const { return sides.Num(); }
    vxBrushFace* GetSide(int i) const { return sides[i]; }
    void AddSide(vxBrushFace* side) { sides.Append(side); }

    vxBrush* next;
    int entityNum;
    int primitiveNum;
    int flags;
    bool hasWindings;
    int contents;
    int testSide;
    int bestSide;
    vxBounds bounds;
    vxList<vxBrushFace*> sides;

private:
    void DeleteSides();
    static bool BoundsValid(const vxBounds& b);
    bool BevelRefused(const vxVec3& normal, float dist) const;
};

#endif
