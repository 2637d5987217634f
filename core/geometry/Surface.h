// vxSurface: an indexed triangle mesh of draw vertices with its edge topology (the unique edges
// and, per triangle corner, the signed number of the edge leaving it), the mesh queries and the
// cuts by a plane. The base of the bezier patch and swept spline surfaces.
// Triangles run clockwise seen from the side their normal points to.
#ifndef VX_CORE_GEOMETRY_SURFACE_H
#define VX_CORE_GEOMETRY_SURFACE_H

#include <cstdint>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/lib/List.h"
#include "core/math/Plane.h"
#include "core/math/VecX.h"
#include "core/math/Vector.h"

// An edge keyed by its vertex pair, lower number first. Edge 0 of a surface is a dummy of zeros
// so that every real edge number can carry a sign.
struct vxSurfaceEdge {
    int vertexNum[2];
    // Offset in indexes (3t) of the triangle running the edge forwards [0] and backwards [1]; -1 none.
    int triFirstIndex[2];
};

// Sets the count of a list as the surfaces need it: n <= 0 frees it, new entries are
// value-initialised, and a size beyond 32-bit bytes is an error.
template <class T>
void vxSurfaceSetListNum(vxList<T>& list, int64_t n) {
    if (n <= 0) {
        list.Clear();
        return;
    }
    if (n > INT32_MAX / static_cast<int64_t>(sizeof(T))) {
        vxLib::Error("vxSurface: %lld elements are too many", static_cast<long long>(n));
    }
    list.SetNum(static_cast<int>(n));
}

// Call-sized scratch of plain values: a small fixed buffer on the stack, the heap beyond it.
template <class T>
class vxSurfaceScratch {
public:
    explicit vxSurfaceScratch(int count) : block(count * static_cast<int>(sizeof(T))) {}
    T& operator[](int index) { return reinterpret_cast<T*>(block.Bytes())[index]; }

private:
    vxScratch16 block;
};

class vxSurface {
public:
    vxList<vxDrawVert> vertices;
    vxList<int> indexes;          // three per triangle
    vxList<vxSurfaceEdge> edges;  // entry 0 is the dummy
    vxList<int> edgeIndexes;      // per entry of indexes: +e runs edge e lower to higher, -e back

    vxSurface() = default;

    void Clear();

    // Everything below except PlaneDistance and PlaneSide needs BuildEdges since indexes last
    // changed. Indexes must name existing vertices.
    void BuildEdges();
    int FindEdge(int first, int second) const;

    bool IsConnected() const;
    bool IsClosed() const;
    bool IsPolytope(float epsilon) const;

    float PlaneDistance(const vxPlane& plane) const;
    int PlaneSide(const vxPlane& plane, float epsilon) const;

    // The crossing nearest to start in absolute scale along start + scale * dir.
    bool RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale, bool backFaceCull) const;
    bool LineIntersection(const vxVec3& start, const vxVec3& end) const;

    // Cuts by the plane into two new surfaces owned by the caller (null where none). The on-plane
    // lists, when given, receive the index offsets of the output edges lying in the plane, then -1.
    // Returns PLANESIDE_FRONT or PLANESIDE_BACK when the whole surface went to one side, else
    // PLANESIDE_CROSS.
    int Split(const vxPlane& plane, float epsilon, vxSurface** front, vxSurface** back,
              vxList<int>* frontOnPlaneEdges = nullptr, vxList<int>* backOnPlaneEdges = nullptr) const;
    // Keeps the part in front of the plane; false when nothing remains.
    bool ClipInPlace(const vxPlane& plane, float epsilon, bool keepOn);

protected:
    // Unit normal of triangle a, b, c snapped to an axis when exact; false when degenerate.
    static bool TrianglePlane(const vxVec3& a, const vxVec3& b, const vxVec3& c, vxVec3& normal, float& dist);
    // Side of the plane that a triangle lying in it faces: 1 (back) when its normal opposes it.
    int CoplanarSide(const vxPlane& plane, int firstIndex) const;
};

#endif
