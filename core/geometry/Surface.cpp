// The edge topology and the queries of the triangle surface.
#include "core/geometry/Surface.h"

#include <cmath>
#include <cstdlib>

#include "core/geometry/PlaneRange.h"
#include "core/math/Math.h"

void vxSurface::Clear() {
    vertices.Clear();
    indexes.Clear();
    edges.Clear();
    edgeIndexes.Clear();
}

// Each vertex heads a chain of the edges whose lower vertex it is, so finding an edge walks
// only the edges of one vertex.
void vxSurface::BuildEdges() {
    const int numIndexes = indexes.Num();
    const int numVerts = vertices.Num();
    vxSurfaceScratch<int> vertexEdges(numVerts);
    // One entry for each possible edge plus the dummy at 0; each entry links to the next edge with
    // the same lower vertex, and -1 ends the chain.
    vxSurfaceScratch<int> edgeChain(numIndexes + 1);
    for (int i = 0; i < numVerts; i++) {
        vertexEdges[i] = -1;
    }

    vxSurfaceSetListNum(edgeIndexes, numIndexes);
    // There are at most numIndexes edges; storage that already holds them is kept.
    if (edges.NumAllocated() < numIndexes + 1) {
        edges.Clear();
        edges.Resize(numIndexes + 1);
    }
    while (edges.Num() > 0) {
        edges.RemoveIndex(edges.Num() - 1);
    }
    // Edge 0 is a dummy: real edges start at 1 so that their numbers can carry a sign. Its
    // triangle slots are 0, not -1, so IsClosed does not take it for an open edge.
    edges.Append(vxSurfaceEdge{{0, 0}, {0, 0}});

    for (int i = 0; i + 2 < numIndexes; i += 3) {
        for (int j = 0; j < 3; j++) {
            int v0 = indexes[i + j];
            int v1 = indexes[i + (j + 1) % 3];
            int side = 0;
            // Storing the lower vertex first lets both running directions share one edge. A
            // triangle 5, 2, 7 runs its first edge from 5 to 2: it is stored as {2, 5}, the
            // triangle goes into slot 1 and its edge index is negative.
            if (v0 > v1) {
                const int swap = v0;
                v0 = v1;
                v1 = swap;
                side = 1;
            }
            int edgeNum = vertexEdges[v0];
            while (edgeNum >= 0 && edges[edgeNum].vertexNum[1] != v1) {
                edgeNum = edgeChain[edgeNum];
            }
            if (edgeNum < 0) {
                edgeNum = edges.Append(vxSurfaceEdge{{v0, v1}, {-1, -1}});
                edgeChain[edgeNum] = vertexEdges[v0];
                vertexEdges[v0] = edgeNum;
            }
            // A third triangle running the edge the same way takes the slot over.
            edges[edgeNum].triFirstIndex[side] = i;
            edgeIndexes[i + j] = side ? -edgeNum : edgeNum;
        }
    }
}

// Scans the whole edge list, since the vertex chains last only as long as BuildEdges. The sign
// tells whether first to second runs with the stored order, and 0, the dummy's number, means no
// such edge.
int vxSurface::FindEdge(int first, int second) const {
    int lo = first;
    int hi = second;
    if (first > second) {
        lo = second;
        hi = first;
    }
    for (int i = 1; i < edges.Num(); i++) {
        if (edges[i].vertexNum[0] == lo && edges[i].vertexNum[1] == hi) {
            return first < second ? i : -i;
        }
    }
    return 0;
}

// Flood fill over shared edges, so BuildEdges must have run for the current indexes. Triangles
// that share only a vertex count as separate, and a surface without triangles is not connected.
bool vxSurface::IsConnected() const {
    const int numTris = indexes.Num() / 3;
    if (numTris == 0) {
        return false;
    }
    vxSurfaceScratch<int> islandNum(numTris);
    vxSurfaceScratch<int> queue(numTris);
    for (int i = 0; i < numTris; i++) {
        islandNum[i] = -1;
    }
    int numIslands = 0;
    for (int start = 0; start < numTris; start++) {
        if (islandNum[start] != -1) {
            continue;
        }
        // Marking a triangle as it is queued, not as it is taken out, lets it enter only once, so
        // numTris entries are enough for the queue.
        islandNum[start] = numIslands;
        int head = 0;
        int tail = 0;
        queue[tail++] = start;
        while (head < tail) {
            const int tri = queue[head++];
            for (int j = 0; j < 3; j++) {
                const int edgeNum = edgeIndexes[tri * 3 + j];
                const vxSurfaceEdge& edge = edges[std::abs(edgeNum)];
                // A positive number means this triangle runs the edge in stored order and belongs
                // to slot 0, so the neighbour is in slot 1; a negative one means the reverse.
                const int other = edgeNum > 0 ? edge.triFirstIndex[1] : edge.triFirstIndex[0];
                if (other == -1) {
                    continue;
                }
                // The slots hold the position of a triangle's first index, so 6 stands for
                // triangle 2.
                const int neighbour = other / 3;
                if (islandNum[neighbour] != -1) {
                    continue;
                }
                islandNum[neighbour] = numIslands;
                queue[tail++] = neighbour;
            }
        }
        numIslands++;
    }
    return numIslands == 1;
}

bool vxSurface::IsClosed() const {
    for (int i = 0; i < edges.Num(); i++) {
        if (edges[i].triFirstIndex[0] < 0 || edges[i].triFirstIndex[1] < 0) {
            return false;
        }
    }
    return true;
}

// Seen from the side the normal points to, a, b, c run clockwise: (1,0,0), (0,0,0), (0,1,0) gives
// +z. The distance is taken after snapping so that the plane still passes through b. False means
// the corners span no area.
bool vxSurface::TrianglePlane(const vxVec3& a, const vxVec3& b, const vxVec3& c, vxVec3& normal, float& dist) {
    normal = (a - b).Cross(c - b);
    const float length = normal.Normalize();
    normal.SnapToAxis();
    dist = normal * b;
    return length != 0.0f;
}

// A closed surface is convex when no vertex lies more than epsilon in front of any triangle's
// plane. One degenerate triangle is enough to fail, and the cost grows with triangles times
// vertices.
bool vxSurface::IsPolytope(float epsilon) const {
    if (!IsClosed()) {
        return false;
    }
    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        vxVec3 normal;
        float dist;
        if (!TrianglePlane(vertices[indexes[i]].position, vertices[indexes[i + 1]].position,
                           vertices[indexes[i + 2]].position, normal, dist)) {
            return false;
        }
        for (int j = 0; j < vertices.Num(); j++) {
            if (normal * vertices[j].position - dist > epsilon) {
                return false;
            }
        }
    }
    return true;
}

// Stopping early is sound because points on both sides fix the result at 0. Without vertices the
// result is Infinity.
float vxSurface::PlaneDistance(const vxPlane& plane) const {
    vxPlaneRange range;
    for (int i = 0; i < vertices.Num(); i++) {
        if (range.Add(plane.Distance(vertices[i].position))) {
            break;
        }
    }
    return range.Distance();
}

int vxSurface::PlaneSide(const vxPlane& plane, float epsilon) const {
    vxPlaneSides sides;
    for (int i = 0; i < vertices.Num(); i++) {
        if (sides.Add(plane.Distance(vertices[i].position), epsilon)) {
            break;
        }
    }
    return sides.Side();
}

// An edge's side bit is the sign of the permuted inner product of the line through it and the
// ray; a triangle whose three edges agree is crossed.
bool vxSurface::RayIntersection(const vxVec3& start, const vxVec3& dir, float& scale, bool backFaceCull) const {
    // LineIntersection relies on this value staying when nothing is hit.
    scale = vxMath::Infinity;
    const int numEdges = edges.Num();
    vxSurfaceScratch<byte> sidedness(numEdges);
    const vxVec3 startCrossDir = start.Cross(dir);
    if (numEdges > 0) {
        // The dummy edge: a point, whose product is +0.
        sidedness[0] = 0;
    }
    for (int i = 1; i < numEdges; i++) {
        const vxVec3& p = vertices[edges[i].vertexNum[0]].position;
        const vxVec3& q = vertices[edges[i].vertexNum[1]].position;
        const float d = dir * p.Cross(q) + startCrossDir * (q - p);
        sidedness[i] = std::signbit(d) ? 1 : 0;
    }

    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        int bits[3];
        for (int j = 0; j < 3; j++) {
            const int edgeNum = edgeIndexes[i + j];
            // The bit was computed for the edge's stored direction; a triangle running it
            // backwards needs the opposite sign.
            bits[j] = sidedness[std::abs(edgeNum)] ^ (edgeNum < 0 ? 1 : 0);
        }
        // All bits set means the ray runs along the normal TrianglePlane gives, all clear means
        // against it; backFaceCull drops the second case. Mixed bits mean the line passes outside
        // the triangle.
        const bool alongNormal = bits[0] & bits[1] & bits[2];
        const bool againstNormal = !(bits[0] | bits[1] | bits[2]);
        if (!alongNormal && !(againstNormal && !backFaceCull)) {
            continue;
        }
        vxVec3 normal;
        float dist;
        if (!TrianglePlane(vertices[indexes[i]].position, vertices[indexes[i + 1]].position,
                           vertices[indexes[i + 2]].position, normal, dist)) {
            // A degenerate triangle has no plane to hit; the others may still be hit.
            continue;
        }
        const float d = normal * dir;
        if (d == 0.0f) {
            continue;
        }
        const float t = (dist - normal * start) / d;
        // Compares magnitudes along the whole line, so hits at -2 and 5 leave scale at -2.
        if (std::fabs(t) < std::fabs(scale)) {
            scale = t;
        }
    }
    return std::fabs(scale) < vxMath::Infinity;
}

bool vxSurface::LineIntersection(const vxVec3& start, const vxVec3& end) const {
    float scale;
    // The return value can be ignored: a miss leaves scale at Infinity, which fails the range test
    // below.
    RayIntersection(start, end - start, scale, false);
    return scale >= 0.0f && scale <= 1.0f;
}

int vxSurface::CoplanarSide(const vxPlane& plane, int firstIndex) const {
    const vxVec3& a = vertices[indexes[firstIndex]].position;
    const vxVec3& b = vertices[indexes[firstIndex + 1]].position;
    const vxVec3& c = vertices[indexes[firstIndex + 2]].position;
    // This cross product points the same way as TrianglePlane's normal. It is not normalised
    // because only its sign against the plane's normal is read.
    const float f = plane.Normal() * (b - a).Cross(a - c);
    return std::signbit(f) ? PLANESIDE_BACK : PLANESIDE_FRONT;
}
