// Trace models: the default state, flat polygon models and their extruded volume, and the
// operations that move, rotate, shrink and compare a finished model.
#include "core/geometry/TraceModel.h"

#include <climits>

#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"
#include "core/lib/Lib.h"

// Builds flat polygon models and edits finished models in place. SetupPolygon makes two opposite
// faces over one ring of edges, and VolumeFromPolygon relies on that numbering to add a second
// ring and the sides. Faces reach their vertices through signed edge numbers, so StartVertex and
// EndVertex must be used to walk them. The editing methods have to keep vertices, planes and
// bounds in step, as each is stored separately.
void vxTraceModel::Clear() {
    type = TRACEMODEL_INVALID;
    numVertices = 0;
    numEdges = 0;
    numPolygons = 0;
    bounds.Zero();
    // Slot 0 holds no edge, but a polygon without edges reads its first vertex.
    edges[0].vertex[0] = 0;
    // StartVertex(0) takes the branch for numbers that are not positive and reads this second
    // entry.
    edges[0].vertex[1] = 0;
    edges[0].normal.Zero();
}

void vxTraceModel::SetupPolygon(const vxVec3* points, int count) {
    // Tested before points is read, so a null pointer is allowed with a count below three.
    if (count < 3) {
        vxLib::Printf("WARNING: vxTraceModel::SetupPolygon: too few vertices\n");
        Clear();
        return;
    }
    int n = count;
    if (n > MAX_TRACE_MODEL_POLYGON_POINTS) {
        vxLib::Printf("WARNING: vxTraceModel::SetupPolygon: too many vertices\n");
        // The limit is 32 / 3 = 10 points. Further points are dropped and the last edge runs from
        // point 9 back to point 0.
        n = MAX_TRACE_MODEL_POLYGON_POINTS;
    }

    type = TRACEMODEL_POLYGON;
    numVertices = n;
    numEdges = n;
    numPolygons = 2;
    vxTraceModelPolygon& front = polygons[0];
    vxTraceModelPolygon& back = polygons[1];
    front.numEdges = n;
    back.numEdges = n;
    // The first three points alone set the plane, so they must not lie on one line, and the other
    // points are expected to lie in the same plane.
    front.normal = (points[1] - points[0]).Cross(points[2] - points[0]);
    front.normal.Normalize();
    front.dist = front.normal * points[0];
    back.normal = -front.normal;
    back.dist = -front.dist;

    front.bounds.Clear();
    vxVec3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; i++) {
        const int j = i + 1 == n ? 0 : i + 1;
        vertices[i] = points[i];
        edges[i + 1].vertex[0] = i;
        edges[i + 1].vertex[1] = j;
        // In the plane, pointing away from the polygon.
        edges[i + 1].normal = front.normal.Cross(points[i] - points[j]);
        edges[i + 1].normal.Normalize();
        front.edges[i] = i + 1;
        // The back face walks the same edges in reverse. With n = 4 the front lists 1, 2, 3, 4 and
        // the back -4, -3, -2, -1.
        back.edges[i] = -(n - i);
        front.bounds.AddPoint(points[i]);
        sum += points[i];
    }
    back.bounds = front.bounds;
    // The average of the corners, which can differ from the centre of the bounds.
    offset = sum * (1.0f / static_cast<float>(n));
    bounds = front.bounds;
    convex = false;
}

void vxTraceModel::SetupPolygonFromWinding(const vxWinding& w) {
    // Windings can be large; the points go through a fixed buffer, the heap only beyond it.
    const int count = w.GetNumPoints();
    if (count < 3) {
        SetupPolygon(nullptr, count);  // reports and clears
        return;
    }
    vxVec3 fixedPoints[MAX_TRACE_MODEL_VERTICES];
    vxVec3* points = fixedPoints;
    if (count > MAX_TRACE_MODEL_VERTICES) {
        const int pointSize = static_cast<int>(sizeof(vxVec3));
        // The size is checked by division first, as count * pointSize could overflow an int. A
        // count too large takes the same path as a failed allocation.
        points = count <= INT_MAX / pointSize ? static_cast<vxVec3*>(Mem_Alloc(count * pointSize)) : nullptr;
        if (points == nullptr) {
            vxLib::Printf("WARNING: vxTraceModel::SetupPolygonFromWinding: out of memory\n");
            Clear();
            return;
        }
    }
    for (int i = 0; i < count; i++) {
        // SetupPolygon needs a packed array of positions, so just x, y and z are taken from each
        // winding point.
        points[i].Set(w[i].x, w[i].y, w[i].z);
    }
    SetupPolygon(points, count);
    // Only a heap buffer may be freed; fixedPoints lives on the stack.
    if (points != fixedPoints) {
        Mem_Free(points);
    }
}

void vxTraceModel::VolumeFromPolygon(vxTraceModel& trm, float thickness) const {
    const int n = numVertices;
    if (type != TRACEMODEL_POLYGON || n < 3 || n > MAX_TRACE_MODEL_POLYGON_POINTS) {
        vxLib::Printf("WARNING: vxTraceModel::VolumeFromPolygon: not a polygon model\n");
        trm.Clear();
        return;
    }

    // The copy brings over the front face, its vertices and edges 1 to n, so the loop adds just
    // the new parts.
    trm = *this;
    trm.type = TRACEMODEL_POLYGONVOLUME;
    trm.numVertices = n * 2;
    trm.numEdges = n * 3;
    trm.numPolygons = n + 2;
    const vxVec3& frontNormal = polygons[0].normal;
    for (int i = 0; i < n; i++) {
        const int next = (i + 1) % n;
        // For n = 4, vertices 4 to 7 form the back ring, edges 5 to 8 join them, and edges 9 to 12
        // run from front to back. The polygon point limit of 10 keeps this within the arrays: 20
        // vertices, 30 edges and 12 polygons.
        trm.vertices[n + i] = trm.vertices[i] - frontNormal * thickness;
        trm.edges[n + i + 1].vertex[0] = n + i;
        trm.edges[n + i + 1].vertex[1] = n + next;
        trm.edges[2 * n + i + 1].vertex[0] = i;
        trm.edges[2 * n + i + 1].vertex[1] = n + i;
        // The back ring is walked backwards from its first vertex, so the loop closes.
        trm.polygons[1].edges[i] = -(2 * n - i);
        vxTraceModelPolygon& side = trm.polygons[2 + i];
        side.numEdges = 4;
        // Each side is a closed loop. With n = 4, side 0 lists -1, 9, 5, -10, which visits
        // vertices 1, 0, 4, 5 and returns to 1. The front edge is walked backwards because the
        // front face walks it forwards.
        side.edges[0] = -(i + 1);
        side.edges[1] = 2 * n + i + 1;
        side.edges[2] = n + i + 1;
        side.edges[3] = -(2 * n + next + 1);
        side.normal = (trm.vertices[next] - trm.vertices[i]).Cross(frontNormal);
        side.normal.Normalize();
        side.dist = side.normal * trm.vertices[i];
    }
    // The copied distance still describes the front plane, so it is taken again from a back
    // vertex; it grows by thickness.
    trm.polygons[1].dist = trm.polygons[1].normal * trm.vertices[n];
    trm.ComputeEdgeNormals();
}

void vxTraceModel::Translate(const vxVec3& translation) {
    for (int i = 0; i < numVertices; i++) {
        vertices[i] += translation;
    }
    for (int i = 0; i < numPolygons; i++) {
        // Moving a plane changes its distance by the part of the move along its normal. A normal
        // of (0,0,1) with dist 8, moved by (5,0,3), gives 11. Edge normals are directions and stay
        // as they are.
        polygons[i].dist += polygons[i].normal * translation;
        polygons[i].bounds[0] += translation;
        polygons[i].bounds[1] += translation;
    }
    offset += translation;
    bounds[0] += translation;
    bounds[1] += translation;
}

void vxTraceModel::Rotate(const vxMat3& rotation) {
    // Vertices turn first, since the bounds and distances below are taken from their new
    // positions.
    for (int i = 0; i < numVertices; i++) {
        vertices[i] *= rotation;
    }
    bounds.Clear();
    for (int i = 0; i < numPolygons; i++) {
        vxTraceModelPolygon& poly = polygons[i];
        // The normal is not normalized again, so the matrix must be a pure rotation without scale.
        poly.normal *= rotation;
        poly.bounds.Clear();
        int edgeNum = 0;
        for (int j = 0; j < poly.numEdges; j++) {
            edgeNum = poly.edges[j];
            poly.bounds.AddPoint(vertices[StartVertex(edgeNum)]);
        }
        // A vertex on the face fixes its plane, so the last edge's start serves. A polygon without
        // edges leaves edgeNum at 0 and reads vertex 0 through the empty slot.
        poly.dist = poly.normal * vertices[StartVertex(edgeNum)];
        bounds.AddBounds(poly.bounds);
    }
    ComputeEdgeNormals();
}

void vxTraceModel::Shrink(float m) {
    if (type == TRACEMODEL_POLYGON) {
        // Pull both ends of every long enough edge towards each other, edge after edge.
        const vxTraceModelPolygon& poly = polygons[0];
        for (int i = 0; i < numEdges; i++) {
            const int e = poly.edges[i];
            vxTraceModelEdge& edge = edges[e > 0 ? e : -e];
            vxVec3 dir = vertices[StartVertex(e)] - vertices[EndVertex(e)];
            // Normalize returns the length from before. An edge shorter than 2 * m is skipped
            // because its ends would pass each other; one of length 10 with m = 1 becomes 8. The
            // next edge starts from the corner just moved, so the order of edges affects the
            // result.
            if (dir.Normalize() < 2.0f * m) {
                continue;
            }
            vertices[edge.vertex[0]] -= dir * m;
            vertices[edge.vertex[1]] += dir * m;
        }
        return;
    }
    for (int i = 0; i < numPolygons; i++) {
        vxTraceModelPolygon& poly = polygons[i];
        // Each face moves inward by m and takes its corners along. A box corner lies on three
        // faces and gets one push from each, so (8,8,8) with m = 1 ends at (7,7,7). Using start
        // vertices alone visits each corner once per face.
        poly.dist -= m;
        for (int j = 0; j < poly.numEdges; j++) {
            vertices[StartVertex(poly.edges[j])] -= poly.normal * m;
        }
    }
}

// Counts, bounds and offset decide quickly; the vertices then tell models apart whose faces
// were moved (a shrunk model keeps the bounds and offset of the unshrunk one).
bool vxTraceModel::Compare(const vxTraceModel& trm) const {
    if (type != trm.type || numVertices != trm.numVertices || numEdges != trm.numEdges ||
        numPolygons != trm.numPolygons) {
        return false;
    }
    if (bounds[0] != trm.bounds[0] || bounds[1] != trm.bounds[1] || offset != trm.offset) {
        return false;
    }
    // Vertices are compared slot by slot, so the same outline listed from a different first point
    // counts as different.
    for (int i = 0; i < trm.numVertices; i++) {
        if (vertices[i] != trm.vertices[i]) {
            return false;
        }
    }
    return true;
}
