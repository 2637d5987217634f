// Map triangle geometry: areas, planes and bounds of map triangles, triangles to polygons and
// back (fans that take texture coordinates and normals from the triangle they came from), and
// the split of a triangle list by a plane.
#ifndef VX_TOOLS_MAPCOMPILER_MAPTRIGEOMETRY_H
#define VX_TOOLS_MAPCOMPILER_MAPTRIGEOMETRY_H

class vxBounds;
class vxPlane;
class vxWinding;
struct vxMapTri;

float AreaOfMapTri(const vxMapTri* tri);
// Copies of the triangles of non-zero area, in reverse order.
vxMapTri* CopyNonDegenerateTris(const vxMapTri* list);
void BoundsOfTriList(const vxMapTri* list, vxBounds& bounds);
void DebugDrawTri(const vxMapTri* tri);
void ReverseTriListFacing(vxMapTri* list);
vxWinding* TriToWinding(const vxMapTri* tri);
void InterpolateTriVerts(vxMapTri* tri, const vxMapTri* original);
// n - 2 triangles fanned from point 0, the last fan triangle first.
vxMapTri* WindingToTris(const vxWinding* w, const vxMapTri* original);
void SplitTriList(const vxMapTri* list, const vxPlane& plane, float epsilon, vxMapTri** front, vxMapTri** back);
void PlaneOfMapTri(const vxMapTri* tri, vxPlane& plane);

#endif
