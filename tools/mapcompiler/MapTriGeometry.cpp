// Map triangle geometry.
#include "tools/mapcompiler/MapTriGeometry.h"

#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/geometry/Winding.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/LeakFile.h"

// Measures, converts and cuts map triangles. A cut goes through polygons: SplitTriList makes each
// triangle a winding, splits it, and has WindingToTris fan the pieces back into triangles, with
// InterpolateTriVerts filling in their texture coordinates and normals. Lists and windings that
// are returned are new and belong to the caller.
float AreaOfMapTri(const vxMapTri* tri) {
    return vxWinding::TriangleArea(tri->verts[0].position, tri->verts[1].position, tri->verts[2].position);
}

vxMapTri* CopyNonDegenerateTris(const vxMapTri* list) {
    vxMapTri* copies = nullptr;
    for (; list; list = list->next) {
        if (AreaOfMapTri(list) > 0.0f) {
            vxMapTri* copy = DuplicateMapTri(list);
            copy->next = copies;
            copies = copy;
        }
    }
    return copies;
}

// An empty list leaves the bounds cleared.
void BoundsOfTriList(const vxMapTri* list, vxBounds& bounds) {
    bounds.Clear();
    for (; list; list = list->next) {
        for (const vxDrawVert& v : list->verts) {
            bounds.AddPoint(v.position);
        }
    }
}

void DebugDrawTri(const vxMapTri* tri) {
    vxWinding* w = TriToWinding(tri);
    DebugDrawWinding(w);
    delete w;
}

// Swapping the first and last corner turns the triangle over. The tjVerts and optVerts entries are
// swapped as well, so that each still belongs to its corner; planeNum is not touched.
void ReverseTriListFacing(vxMapTri* list) {
    for (; list; list = list->next) {
        const vxDrawVert v = list->verts[0];
        list->verts[0] = list->verts[2];
        list->verts[2] = v;
        void* p = list->tjVerts[0];
        list->tjVerts[0] = list->tjVerts[2];
        list->tjVerts[2] = p;
        p = list->optVerts[0];
        list->optVerts[0] = list->optVerts[2];
        list->optVerts[2] = p;
    }
}

vxWinding* TriToWinding(const vxMapTri* tri) {
    vxWinding* w = new vxWinding;
    for (const vxDrawVert& v : tri->verts) {
        w->AddPoint(v.position);
    }
    return w;
}

void InterpolateTriVerts(vxMapTri* tri, const vxMapTri* original) {
    const vxVec3& o0 = original->verts[0].position;
    const vxVec3& o1 = original->verts[1].position;
    const vxVec3& o2 = original->verts[2].position;
    const float area = vxWinding::TriangleArea(o0, o1, o2);
    // A source triangle without area gives no weights and would divide by zero, so the vertices
    // keep the values they came with.
    if (area == 0.0f) {
        return;
    }
    const float inverse = 1.0f / area;
    for (vxDrawVert& v : tri->verts) {
        // Each corner's weight is the share of the area opposite it. A point halfway between o0
        // and o1 gets 0.5, 0.5 and 0. The positions must be set beforehand and lie within the
        // original, or the weights do not add up to one.
        const float a = vxWinding::TriangleArea(v.position, o1, o2) * inverse;
        const float b = vxWinding::TriangleArea(v.position, o2, o0) * inverse;
        const float c = vxWinding::TriangleArea(v.position, o0, o1) * inverse;
        v.texCoord =
            original->verts[0].texCoord * a + original->verts[1].texCoord * b + original->verts[2].texCoord * c;
        v.normal = original->verts[0].normal * a + original->verts[1].normal * b + original->verts[2].normal * c;
        v.normal.Normalize();
    }
}

// A null winding gives an empty list, which SplitTriList relies on when a side gets no piece. The
// fan needs a convex polygon: four points give (0, 1, 2) and (0, 2, 3), with the second at the
// head.
vxMapTri* WindingToTris(const vxWinding* w, const vxMapTri* original) {
    if (!w) {
        return nullptr;
    }
    vxMapTri* list = nullptr;
    for (int i = 2; i < w->GetNumPoints(); i++) {
        vxMapTri* tri = original ? DuplicateMapTri(original) : NewMapTri();
        tri->verts[0].position = WindingPoint(*w, 0);
        tri->verts[1].position = WindingPoint(*w, i - 1);
        tri->verts[2].position = WindingPoint(*w, i);
        if (original) {
            InterpolateTriVerts(tri, original);
        }
        tri->next = list;
        list = tri;
    }
    return list;
}

void SplitTriList(const vxMapTri* list, const vxPlane& plane, float epsilon, vxMapTri** front, vxMapTri** back) {
    *front = nullptr;
    *back = nullptr;
    // Each tail marks where the next pieces are attached, so both lists follow the order of the
    // input.
    vxMapTri** frontTail = front;
    vxMapTri** backTail = back;
    for (; list; list = list->next) {
        vxWinding* w = TriToWinding(list);
        vxWinding* frontPiece = nullptr;
        vxWinding* backPiece = nullptr;
        w->Split(plane, epsilon, &frontPiece, &backPiece);
        frontTail = AppendTriListAt(frontTail, WindingToTris(frontPiece, list));
        backTail = AppendTriListAt(backTail, WindingToTris(backPiece, list));
        delete frontPiece;
        delete backPiece;
        delete w;
    }
}

void PlaneOfMapTri(const vxMapTri* tri, vxPlane& plane) {
    const vxVec3& p0 = tri->verts[0].position;
    const vxVec3& p1 = tri->verts[1].position;
    const vxVec3& p2 = tri->verts[2].position;
    // The normal points to the side from which the corners run clockwise: (0,0,0), (1,0,0),
    // (0,1,0) gives (0, 0, -1).
    vxVec3 normal = (p0 - p1).Cross(p2 - p1);
    const float length = normal.Normalize();
    // Snap a normal that is exactly or nearly axial.
    for (int i = 0; i < 3; i++) {
        if (normal[i] == 1.0f || normal[i] == -1.0f) {
            normal[(i + 1) % 3] = 0.0f;
            normal[(i + 2) % 3] = 0.0f;
            break;
        }
        if (normal[(i + 1) % 3] == 0.0f && normal[(i + 2) % 3] == 0.0f) {
            normal[i] = normal[i] > 0.0f ? 1.0f : -1.0f;
            break;
        }
    }
    plane.SetNormal(normal);
    // Zero length means the corners lie on one line or coincide and define no plane, so no
    // distance is fitted; callers must not rely on the plane of such a triangle.
    if (length != 0.0f) {
        plane.FitThroughPoint(p1);
    }
}
