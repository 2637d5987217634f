// vxSurface_Patch: a grid of quadratic bezier patch control points (3 x 3 blocks starting at
// every even column and row, sharing their borders) held in the base's vertices, and its
// subdivision into a triangle surface, adaptively to error and length limits or in fixed steps.
// Point (column i, row j) is vertices[j * width + i] collapsed, [j * maxWidth + i] expanded.
#ifndef VX_CORE_GEOMETRY_SURFACE_PATCH_H
#define VX_CORE_GEOMETRY_SURFACE_PATCH_H

#include "core/geometry/Surface.h"

class vxSurface_Patch : public vxSurface {
public:
    int width;      // columns in use
    int height;     // rows in use
    int maxWidth;   // columns of storage
    int maxHeight;  // rows of storage
    bool expanded;  // laid out at stride maxWidth

    // Adaptive subdivision stops halving a block once the grid would exceed this many columns
    // (or rows), so a zero or NaN limit cannot grow the grid without end.
    static constexpr int MAX_SUBDIVIDED_SIZE = 1025;

    vxSurface_Patch(int maxPatchWidth, int maxPatchHeight);

    void SetSize(int patchWidth, int patchHeight);
    void Expand();
    void Collapse();

    // Error limits are distances of a block's middle point from its curve; maxLength <= 0 means
    // no length limit.
    void Subdivide(float maxHorizontalError, float maxVerticalError, float maxLength, bool genNormals);
    void SubdivideExplicit(int horzSubdivisions, int vertSubdivisions, bool genNormals, bool removeLinear = false);

    // The steps of the subdivisions.
    void GrowExpandedStorage(int newHeight, int newWidth);
    static void MidpointVertex(const vxDrawVert& a, const vxDrawVert& b, vxDrawVert& out);
    static void ProjectPointOntoLine(const vxVec3& point, const vxVec3& lineStart, const vxVec3& lineEnd, vxVec3& out);
    void MoveMidPointsOntoCurve();
    void RemoveStraightColumnsAndRows();
    void ComputeNormals();
    void BuildTriangles();
    // ctrl[k][l] is the point of column k and row l of the block.
    static void EvaluatePatchPoint(const vxDrawVert ctrl[3][3], float u, float v, vxDrawVert& out);
    static void EvaluatePatchGrid(const vxDrawVert ctrl[3][3], int baseCol, int baseRow, int gridWidth, int horzSub,
                                  int vertSub, vxDrawVert* out);

private:
    vxDrawVert& Expanded(int column, int row) { return vertices[row * maxWidth + column]; }
    vxDrawVert& Collapsed(int column, int row) { return vertices[row * width + column]; }
    bool HorizontalBlockNeedsWork(int i, float errorSqr, float lengthSqr, bool lengthLimit);
    bool VerticalBlockNeedsWork(int i, float errorSqr, float lengthSqr, bool lengthLimit);
    void InsertColumns(int i);
    void InsertRows(int i);
    bool FindNeighbour(int i, int j, int dx, int dy, bool wrapWidth, bool wrapHeight, vxVec3& dir);
    bool IsFlat(vxVec3& normal) const;
};

#endif
