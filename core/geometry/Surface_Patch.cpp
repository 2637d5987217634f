// Sizing, layout and subdivision of the bezier patch surface. The subdivisions work on the
// expanded grid (stride maxWidth) so that columns and rows can be inserted in place.
#include "core/geometry/Surface_Patch.h"

#include <cmath>

#include "core/lib/Lib.h"

// The grid begins as 0 by 0 points while the list already holds storage for the maximum size. The
// product is taken in 64 bits so that vxSurfaceSetListNum sees the true size and can refuse it
// before it is narrowed to int.
vxSurface_Patch::vxSurface_Patch(int maxPatchWidth, int maxPatchHeight)
    : width(0), height(0), maxWidth(maxPatchWidth), maxHeight(maxPatchHeight), expanded(false) {
    vxSurfaceSetListNum(vertices, static_cast<int64_t>(maxWidth) * maxHeight);
}

void vxSurface_Patch::SetSize(int patchWidth, int patchHeight) {
    if (patchWidth < 1 || patchWidth > maxWidth) {
        vxLib::FatalError("vxSurface_Patch::SetSize: invalid patchWidth");
    }
    if (patchHeight < 1 || patchHeight > maxHeight) {
        vxLib::FatalError("vxSurface_Patch::SetSize: invalid patchHeight");
    }
    width = patchWidth;
    height = patchHeight;
    // The list is cut to the collapsed layout, in which rows follow each other with a stride of
    // width. SetSize moves no points, so values from an earlier size do not keep their grid
    // position when the width changes.
    vxSurfaceSetListNum(vertices, static_cast<int64_t>(width) * height);
}

// Switches from stride width to stride maxWidth, in place. The list has to grow first, because the
// last rows land beyond the collapsed end. Calling it twice is fatal: the points would be spread a
// second time from positions they no longer occupy.
void vxSurface_Patch::Expand() {
    if (expanded) {
        vxLib::FatalError("vxSurface_Patch::Expand: patch alread expanded");
    }
    expanded = true;
    vxSurfaceSetListNum(vertices, static_cast<int64_t>(maxWidth) * maxHeight);
    if (width != maxWidth) {
        // A point's new offset is never below its old one, so running from the last point to the
        // first reads each source before it is overwritten. With width 3 and maxWidth 5, point (0,
        // 1) goes from offset 3 to 5, where point (2, 1) lay until it moved to 7.
        for (int j = height - 1; j >= 0; j--) {
            for (int i = width - 1; i >= 0; i--) {
                vertices[j * maxWidth + i] = vertices[j * width + i];
            }
        }
    }
}

void vxSurface_Patch::Collapse() {
    if (!expanded) {
        vxLib::FatalError("vxSurface_Patch::Collapse: patch not expanded");
    }
    expanded = false;
    if (width != maxWidth) {
        // The reverse of Expand: offsets only go down here, so the loops run forwards. The list is
        // shortened only after the move, since the last rows still sit beyond the collapsed size
        // until then.
        for (int j = 0; j < height; j++) {
            for (int i = 0; i < width; i++) {
                vertices[j * width + i] = vertices[j * maxWidth + i];
            }
        }
    }
    vxSurfaceSetListNum(vertices, static_cast<int64_t>(width) * height);
}

// Storage never shrinks in either direction: a smaller dimension would move rows over each other.
void vxSurface_Patch::GrowExpandedStorage(int newHeight, int newWidth) {
    if (newHeight <= maxHeight && newWidth <= maxWidth) {
        return;
    }
    if (newHeight < maxHeight) {
        newHeight = maxHeight;
    }
    if (newWidth < maxWidth) {
        newWidth = maxWidth;
    }
    if (static_cast<int64_t>(newHeight) * newWidth > static_cast<int64_t>(maxHeight) * maxWidth) {
        vxSurfaceSetListNum(vertices, static_cast<int64_t>(newHeight) * newWidth);
    }
    // All stored cells are restrided, including those outside the current width and height. The
    // order is last to first for the same reason as in Expand. maxHeight and maxWidth must keep
    // their old values until the loop ends, because they describe where the sources lie.
    for (int j = maxHeight - 1; j >= 0; j--) {
        for (int i = maxWidth - 1; i >= 0; i--) {
            vertices[j * newWidth + i] = vertices[j * maxWidth + i];
        }
    }
    maxHeight = newHeight;
    maxWidth = newWidth;
}

// Writes only these three fields and leaves the rest of out as it was. The normal is a plain
// average, so it is generally shorter than unit length.
void vxSurface_Patch::MidpointVertex(const vxDrawVert& a, const vxDrawVert& b, vxDrawVert& out) {
    out.position = (a.position + b.position) * 0.5f;
    out.texCoord = (a.texCoord + b.texCoord) * 0.5f;
    out.normal = (a.normal + b.normal) * 0.5f;
}

void vxSurface_Patch::ProjectPointOntoLine(const vxVec3& point, const vxVec3& lineStart, const vxVec3& lineEnd,
                                           vxVec3& out) {
    vxVec3 dir = lineEnd - lineStart;
    dir.Normalize();
    // The product of two vectors is their dot product, here the signed length along the line. It
    // is not clamped, so the result may lie outside the segment.
    out = lineStart + dir * ((point - lineStart) * dir);
}

// (2 * point + (before + after)) * 0.25 over position, texture coordinates and normal.
static void MoveOntoCurve(vxDrawVert& point, const vxDrawVert& before, const vxDrawVert& after) {
    point.position = (point.position * 2.0f + (before.position + after.position)) * 0.25f;
    point.texCoord = (point.texCoord * 2.0f + (before.texCoord + after.texCoord)) * 0.25f;
    point.normal = (point.normal * 2.0f + (before.normal + after.normal)) * 0.25f;
}

// Even columns and rows lie on the curve, while odd ones are control points that get replaced by
// the curve's middle: heights 0, 4, 0 give (2 * 4 + 0 + 0) * 0.25 = 2. The second pass reads the
// results of the first, so a point odd in both directions is blended both ways and lands on the
// patch surface.
void vxSurface_Patch::MoveMidPointsOntoCurve() {
    for (int i = 0; i < width; i++) {
        for (int j = 1; j + 1 < height; j += 2) {
            MoveOntoCurve(Expanded(i, j), Expanded(i, j - 1), Expanded(i, j + 1));
        }
    }
    for (int j = 0; j < height; j++) {
        for (int i = 1; i + 1 < width; i += 2) {
            MoveOntoCurve(Expanded(i, j), Expanded(i - 1, j), Expanded(i + 1, j));
        }
    }
}

static float DistanceSqrFromLine(const vxVec3& point, const vxVec3& lineStart, const vxVec3& lineEnd) {
    vxVec3 projected;
    vxSurface_Patch::ProjectPointOntoLine(point, lineStart, lineEnd, projected);
    return (projected - point).LengthSqr();
}

// Drops each inner column, then each inner row, whose points all lie within 0.2 of the line
// through their two neighbours. The outermost columns and rows always stay. Afterwards odd and
// even positions no longer tell control points from curve points, so anything relying on that must
// run before.
void vxSurface_Patch::RemoveStraightColumnsAndRows() {
    const float straightSqr = 0.2f * 0.2f;
    for (int i = 1; i < width - 1;) {
        float maxDistSqr = 0.0f;
        for (int j = 0; j < height; j++) {
            const float distSqr =
                DistanceSqrFromLine(Expanded(i, j).position, Expanded(i - 1, j).position, Expanded(i + 1, j).position);
            if (distSqr > maxDistSqr) {
                maxDistSqr = distSqr;
            }
        }
        // The worst row decides: one point 0.3 off the line gives 0.09, which is not below 0.04,
        // and the whole column stays. After a removal i is not advanced, because the following
        // column has moved into place i and must now be tested against the same left neighbour.
        if (maxDistSqr < straightSqr) {
            width--;
            for (int j = 0; j < height; j++) {
                // Only width shrinks; the row stride remains maxWidth, so each row closes the gap
                // on its own.
                for (int k = i; k < width; k++) {
                    Expanded(k, j) = Expanded(k + 1, j);
                }
            }
        } else {
            i++;
        }
    }
    for (int i = 1; i < height - 1;) {
        float maxDistSqr = 0.0f;
        for (int j = 0; j < width; j++) {
            const float distSqr =
                DistanceSqrFromLine(Expanded(j, i).position, Expanded(j, i - 1).position, Expanded(j, i + 1).position);
            if (distSqr > maxDistSqr) {
                maxDistSqr = distSqr;
            }
        }
        if (maxDistSqr < straightSqr) {
            height--;
            for (int k = i; k < height; k++) {
                for (int j = 0; j < width; j++) {
                    Expanded(j, k) = Expanded(j, k + 1);
                }
            }
        } else {
            i++;
        }
    }
}

// The plane of the grid's corners when every point lies within 0.1 of it.
bool vxSurface_Patch::IsFlat(vxVec3& normal) const {
    // Offsets here use stride width, so the grid must be collapsed.
    const int last = width * height - 1;
    const vxVec3& origin = vertices[0].position;
    const vxVec3 e0 = vertices[width - 1].position - origin;
    vxVec3 e1 = vertices[last].position - origin;
    normal = e0.Cross(e1);
    // The first choice is the top edge against the diagonal. If those are parallel or one is zero,
    // the other bottom corner replaces the diagonal, and finally the top edge is left out
    // altogether. The operand order keeps the same turning sense in all three, matching the
    // winding from BuildTriangles.
    if (normal.LengthSqr() == 0.0f) {
        e1 = vertices[width * (height - 1)].position - origin;
        normal = e0.Cross(e1);
        if (normal.LengthSqr() == 0.0f) {
            normal = (vertices[last].position - origin).Cross(vertices[width * (height - 1)].position - origin);
        }
    }
    if (normal.Normalize() == 0.0f) {
        return false;
    }
    const float offset = normal * origin;
    for (int i = 1; i <= last; i++) {
        if (std::fabs(normal * vertices[i].position - offset) > 0.1f) {
            return false;
        }
    }
    return true;
}

// The unit direction to the nearest distinct point one to three steps away in (dx, dy).
bool vxSurface_Patch::FindNeighbour(int i, int j, int dx, int dy, bool wrapWidth, bool wrapHeight, vxVec3& dir) {
    for (int dist = 1; dist <= 3; dist++) {
        int x = i + dx * dist;
        int y = j + dy * dist;
        // On a wrapped grid the first and last columns coincide, so the period is width - 1. With
        // width 5, stepping left from column 0 gives -1 + 4 = 3, and stepping right from column 4
        // gives 5 - 4 = 1; both skip the duplicate column. Only one period is added or taken off,
        // and a position still outside fails below.
        if (wrapWidth) {
            if (x < 0) {
                x += width - 1;
            } else if (x >= width) {
                x -= width - 1;
            }
        }
        if (wrapHeight) {
            if (y < 0) {
                y += height - 1;
            } else if (y >= height) {
                y -= height - 1;
            }
        }
        if (x < 0 || x >= width || y < 0 || y >= height) {
            return false;
        }
        dir = Collapsed(x, y).position - Collapsed(i, j).position;
        // A zero length means the point coincides with the start, as where a patch edge is pinched
        // to a point, so the search goes one step further.
        if (dir.Normalize() != 0.0f) {
            return true;
        }
    }
    return false;
}

// Needs the collapsed layout. A flat grid gets one shared normal; otherwise each point averages
// the normals of the wedges between its neighbours.
void vxSurface_Patch::ComputeNormals() {
    if (width < 1 || height < 1) {
        return;
    }
    vxVec3 flatNormal;
    if (IsFlat(flatNormal)) {
        for (int i = 0; i < width * height; i++) {
            vertices[i].normal = flatNormal;
        }
        return;
    }

    // The grid counts as closed in a direction only when every pair of opposite border points is
    // at most 1 unit apart. Normals at the seam then use neighbours from both ends.
    bool wrapWidth = true;
    for (int j = 0; j < height && wrapWidth; j++) {
        wrapWidth = (Collapsed(0, j).position - Collapsed(width - 1, j).position).LengthSqr() <= 1.0f;
    }
    bool wrapHeight = true;
    for (int i = 0; i < width && wrapHeight; i++) {
        wrapHeight = (Collapsed(i, 0).position - Collapsed(i, height - 1).position).LengthSqr() <= 1.0f;
    }

    // The directions go round in a circle, so that entries k and k + 1 always bound one wedge,
    // with 7 and 0 closing the ring.
    static const int neighbours[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (int i = 0; i < width; i++) {
        for (int j = 0; j < height; j++) {
            vxVec3 around[8];
            bool found[8];
            for (int k = 0; k < 8; k++) {
                found[k] = FindNeighbour(i, j, neighbours[k][0], neighbours[k][1], wrapWidth, wrapHeight, around[k]);
            }
            vxVec3 sum(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < 8; k++) {
                const int next = (k + 1) % 8;
                // At an open border the outward directions find nothing, and wedges touching them
                // are left out.
                if (!found[k] || !found[next]) {
                    continue;
                }
                vxVec3 normal = around[next].Cross(around[k]);
                if (normal.Normalize() == 0.0f) {
                    continue;
                }
                // Each wedge normal is made unit before being added, so large cells weigh no more
                // than small ones.
                sum += normal;
            }
            sum.Normalize();
            Collapsed(i, j).normal = sum;
        }
    }
}

void vxSurface_Patch::BuildTriangles() {
    if (width < 2 || height < 2) {
        // A single column or row, or no grid at all, has no cells.
        indexes.Clear();
        // The edge topology must be rebuilt after any change to indexes, emptying included.
        BuildEdges();
        return;
    }
    // Two triangles per cell: a 3 by 3 grid has 4 cells and gets 24 indexes.
    vxSurfaceSetListNum(indexes, static_cast<int64_t>(width - 1) * (height - 1) * 6);
    int n = 0;
    for (int i = 0; i < width - 1; i++) {
        for (int j = 0; j < height - 1; j++) {
            // The vertex numbers assume stride width, so the grid must be collapsed. With width 3,
            // the cell at i = 1, j = 0 has a = 1, b = 2, c = 5, d = 4, and its triangles 1, 5, 2
            // and 1, 4, 5 share the diagonal.
            const int a = j * width + i;
            const int b = a + 1;
            const int c = a + width + 1;
            const int d = a + width;
            indexes[n++] = a;
            indexes[n++] = c;
            indexes[n++] = b;
            indexes[n++] = a;
            indexes[n++] = d;
            indexes[n++] = c;
        }
    }
    BuildEdges();
}

// p0 + t * (2 * (p1 - p0) + t * (p0 - 2 * p1 + p2))
static float QuadraticBezier(float p0, float p1, float p2, float t) {
    // At t = 0 this is p0 and at t = 1 it is p2. For 0, 4, 0 at t = 0.5 it gives 0.5 * (8 - 4) =
    // 2, the value MoveOntoCurve reaches.
    return p0 + t * (2.0f * (p1 - p0) + t * (p0 - 2.0f * p1 + p2));
}

// Position, texture coordinates and normal: the eight floats a patch interpolates.
static float& PatchFloat(vxDrawVert& v, int k) {
    return k < 3 ? v.position[k] : (k < 5 ? v.texCoord[k - 3] : v.normal[k - 5]);
}

static float PatchFloat(const vxDrawVert& v, int k) {
    return k < 3 ? v.position[k] : (k < 5 ? v.texCoord[k - 3] : v.normal[k - 5]);
}

// The first index of ctrl runs with u and the second with v. Each float is reduced along u to
// three values, then along v to one. Other fields of out are not written.
void vxSurface_Patch::EvaluatePatchPoint(const vxDrawVert ctrl[3][3], float u, float v, vxDrawVert& out) {
    for (int k = 0; k < 8; k++) {
        float rows[3];
        for (int l = 0; l < 3; l++) {
            rows[l] =
                QuadraticBezier(PatchFloat(ctrl[0][l], k), PatchFloat(ctrl[1][l], k), PatchFloat(ctrl[2][l], k), u);
        }
        PatchFloat(out, k) = QuadraticBezier(rows[0], rows[1], rows[2], v);
    }
}

void vxSurface_Patch::EvaluatePatchGrid(const vxDrawVert ctrl[3][3], int baseCol, int baseRow, int gridWidth,
                                        int horzSub, int vertSub, vxDrawVert* out) {
    const float uStep = 1.0f / horzSub;
    const float vStep = 1.0f / vertSub;
    // Both ends are included, so adjacent blocks write their common border twice and the later
    // block's values remain.
    for (int i = 0; i <= horzSub; i++) {
        for (int j = 0; j <= vertSub; j++) {
            EvaluatePatchPoint(ctrl, i * uStep, j * vStep, out[(baseRow + j) * gridWidth + baseCol + i]);
        }
    }
}

// The normals of subdivided points are blends of unit normals; generated ones are made unit again.
static void MakeNormalsUnit(vxList<vxDrawVert>& vertices) {
    for (int i = 0; i < vertices.Num(); i++) {
        vertices[i].normal.Normalize();
    }
}

void vxSurface_Patch::SubdivideExplicit(int horzSubdivisions, int vertSubdivisions, bool genNormals,
                                        bool removeLinear) {
    // A block needs at least one step each way; fewer would divide by zero.
    if (horzSubdivisions < 1) {
        horzSubdivisions = 1;
    }
    if (vertSubdivisions < 1) {
        vertSubdivisions = 1;
    }
    // Blocks of three columns share their border columns, so there are (width - 1) / 2 of them:
    // width 5 with 4 subdivisions gives 4 * 2 + 1 = 9 columns. With an even width the last column
    // belongs to no block.
    const int64_t outWidth64 = static_cast<int64_t>(horzSubdivisions) * ((width - 1) / 2) + 1;
    const int64_t outHeight64 = static_cast<int64_t>(vertSubdivisions) * ((height - 1) / 2) + 1;
    vxList<vxDrawVert> grid;
    vxSurfaceSetListNum(grid, outWidth64 * outHeight64);
    const int outWidth = static_cast<int>(outWidth64);
    const int outHeight = static_cast<int>(outHeight64);

    // Normals are made on the control points, because EvaluatePatchPoint interpolates them along
    // with the positions.
    if (genNormals) {
        ComputeNormals();
    }
    for (int i = 0; i + 2 < width; i += 2) {
        for (int j = 0; j + 2 < height; j += 2) {
            vxDrawVert ctrl[3][3];
            for (int k = 0; k < 3; k++) {
                for (int l = 0; l < 3; l++) {
                    ctrl[k][l] = Collapsed(i + k, j + l);
                }
            }
            EvaluatePatchGrid(ctrl, (i / 2) * horzSubdivisions, (j / 2) * vertSubdivisions, outWidth, horzSubdivisions,
                              vertSubdivisions, &grid[0]);
        }
    }

    // The samples were collected in a separate list because the control points were being read
    // throughout. With the maximum set to the new size, the Expand below moves nothing, but it
    // sets the state that Collapse requires.
    vertices = grid;
    width = maxWidth = outWidth;
    height = maxHeight = outHeight;
    expanded = false;

    if (removeLinear) {
        Expand();
        RemoveStraightColumnsAndRows();
        Collapse();
    }
    if (genNormals) {
        MakeNormalsUnit(vertices);
    }
    BuildTriangles();
}

// Whether three points of a block bend more than the error limit or have a segment longer than
// the length limit.
static bool SegmentNeedsWork(const vxVec3& prev, const vxVec3& mid, const vxVec3& next, float errorSqr, float lengthSqr,
                             bool lengthLimit) {
    if (lengthLimit && ((mid - prev).LengthSqr() > lengthSqr || (next - mid).LengthSqr() > lengthSqr)) {
        return true;
    }
    // The middle point is compared with where the curve passes, not with the chord. Heights 0, 4,
    // 0 have a curve middle of 2, a squared error of 4; the first half after halving, 0, 2, 2, has
    // 1.5 and only 0.25.
    const vxVec3 onCurve = (prev + next + mid * 2.0f) * 0.25f;
    return (mid - onCurve).LengthSqr() > errorSqr;
}

// Whether the block of columns i to i + 2 needs halving in some row.
bool vxSurface_Patch::HorizontalBlockNeedsWork(int i, float errorSqr, float lengthSqr, bool lengthLimit) {
    // One failing row is enough, since columns are inserted through the whole grid.
    for (int j = 0; j < height; j++) {
        if (SegmentNeedsWork(Expanded(i, j).position, Expanded(i + 1, j).position, Expanded(i + 2, j).position,
                             errorSqr, lengthSqr, lengthLimit)) {
            return true;
        }
    }
    return false;
}

bool vxSurface_Patch::VerticalBlockNeedsWork(int i, float errorSqr, float lengthSqr, bool lengthLimit) {
    for (int j = 0; j < width; j++) {
        if (SegmentNeedsWork(Expanded(j, i).position, Expanded(j, i + 1).position, Expanded(j, i + 2).position,
                             errorSqr, lengthSqr, lengthLimit)) {
            return true;
        }
    }
    return false;
}

// The three points that halve the block a, b, c: the middles of its two segments and the middle
// between those.
static void HalveBlock(const vxDrawVert& a, const vxDrawVert& b, const vxDrawVert& c, vxDrawVert& left,
                       vxDrawVert& centre, vxDrawVert& right) {
    // The blocks a, left, centre and centre, right, c describe the same curve as a, b, c, so
    // halving refines without changing the shape. The centre comes last because it is built from
    // the other two.
    vxSurface_Patch::MidpointVertex(a, b, left);
    vxSurface_Patch::MidpointVertex(b, c, right);
    vxSurface_Patch::MidpointVertex(left, right, centre);
}

// Halves the block of columns i to i + 2 into prev, L, C, R, next in every row.
void vxSurface_Patch::InsertColumns(int i) {
    if (width + 2 >= maxWidth) {
        GrowExpandedStorage(maxHeight, maxWidth + 4);
    }
    width += 2;
    for (int j = 0; j < height; j++) {
        // Zeroed because MidpointVertex fills only some of the fields, and the whole vertex is
        // copied into the grid.
        vxDrawVert left = {}, right = {}, centre = {};
        HalveBlock(Expanded(i, j), Expanded(i + 1, j), Expanded(i + 2, j), left, centre, right);
        // Shifts the columns from i + 2 on by two places, last first so that none is overwritten
        // unread. For i = 0 and a width grown from 3 to 5, column 2 moves to 4 and columns 1 to 3
        // take the new points. The halving above must precede this, as it reads the old columns.
        for (int k = width - 1; k > i + 3; k--) {
            Expanded(k, j) = Expanded(k - 2, j);
        }
        Expanded(i + 1, j) = left;
        Expanded(i + 2, j) = centre;
        Expanded(i + 3, j) = right;
    }
}

void vxSurface_Patch::InsertRows(int i) {
    if (height + 2 >= maxHeight) {
        GrowExpandedStorage(maxHeight + 4, maxWidth);
    }
    height += 2;
    for (int j = 0; j < width; j++) {
        vxDrawVert left = {}, right = {}, centre = {};
        HalveBlock(Expanded(j, i), Expanded(j, i + 1), Expanded(j, i + 2), left, centre, right);
        // The same shift along a column, with the last row moved first.
        for (int k = height - 1; k > i + 3; k--) {
            Expanded(j, k) = Expanded(j, k - 2);
        }
        Expanded(j, i + 1) = left;
        Expanded(j, i + 2) = centre;
        Expanded(j, i + 3) = right;
    }
}

void vxSurface_Patch::Subdivide(float maxHorizontalError, float maxVerticalError, float maxLength, bool genNormals) {
    // Must come before Expand, since ComputeNormals addresses the collapsed grid.
    if (genNormals) {
        ComputeNormals();
    }
    Expand();

    const float hErrSqr = maxHorizontalError * maxHorizontalError;
    const float vErrSqr = maxVerticalError * maxVerticalError;
    const float lengthSqr = maxLength * maxLength;
    // A maxLength of zero or less turns the length limit off, leaving the curve error as the only
    // test.
    const bool lengthLimit = maxLength > 0.0f;

    // A block is halved until it meets the limits, or until the grid reaches its size limit.
    for (int i = 0; i + 2 < width;) {
        // After an insertion i stays put, so the first half is tested again before the loop moves
        // on to the second.
        if (width + 2 <= MAX_SUBDIVIDED_SIZE && HorizontalBlockNeedsWork(i, hErrSqr, lengthSqr, lengthLimit)) {
            InsertColumns(i);
        } else {
            i += 2;
        }
    }
    // Rows are tested over the widened grid, including the columns just inserted.
    for (int i = 0; i + 2 < height;) {
        if (height + 2 <= MAX_SUBDIVIDED_SIZE && VerticalBlockNeedsWork(i, vErrSqr, lengthSqr, lengthLimit)) {
            InsertRows(i);
        } else {
            i += 2;
        }
    }

    // Up to this point odd columns and rows must remain control points, because the halving
    // depends on them. Moving them onto the curve has to precede the removal, which breaks the
    // alternation.
    MoveMidPointsOntoCurve();
    RemoveStraightColumnsAndRows();
    Collapse();

    // Done after Collapse, when the list holds only points of the final grid.
    if (genNormals) {
        MakeNormalsUnit(vertices);
    }
    BuildTriangles();
}
