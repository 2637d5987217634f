// The closed trace-model shapes: the fixed topologies of the box, octahedron, dodecahedron and
// bone, the set-up of every closed shape from bounds or sizes, and the edge normals.
#include "core/geometry/TraceModel.h"

#include <cstring>

#include "core/lib/Lib.h"

namespace {

// Copies a fixed topology: edges from edge 1 as vertex pairs, polygons as signed edge lists
// (each list starts with its length).
void SetTopology(vxTraceModel& trm, const int (*edgeVertices)[2], int numEdges, const int* polygonEdges,
                 int numPolygons) {
    // Edge 0 stays unused because polygons refer to edges by signed number, and 0 could not carry
    // a direction.
    trm.numEdges = numEdges;
    for (int i = 0; i < numEdges; i++) {
        trm.edges[i + 1].vertex[0] = edgeVertices[i][0];
        trm.edges[i + 1].vertex[1] = edgeVertices[i][1];
    }
    trm.numPolygons = numPolygons;
    for (int i = 0; i < numPolygons; i++) {
        // The cursor steps over the length and then over that many entries, so a wrong length
        // would shift all the polygons after it.
        const int count = *polygonEdges++;
        trm.polygons[i].numEdges = count;
        for (int j = 0; j < count; j++) {
            trm.polygons[i].edges[j] = *polygonEdges++;
        }
    }
    trm.convex = true;
}

// Same order as the polygons in InitBox and the distances in SetupBox; all three must change
// together.
const vxVec3 boxNormals[6] = {
    vxVec3(0.0f, 0.0f, -1.0f), vxVec3(0.0f, 0.0f, 1.0f), vxVec3(0.0f, -1.0f, 0.0f),
    vxVec3(1.0f, 0.0f, 0.0f),  vxVec3(0.0f, 1.0f, 0.0f), vxVec3(-1.0f, 0.0f, 0.0f),
};

// Corner x comes from the maximum when bits 0 and 1 differ, y when bit 1 is set, z when bit 2.
vxVec3 BoundsCorner(const vxBounds& b, int i) {
    // The XOR makes corners 0 to 3 go round the bottom instead of crossing it: corner 2 gives 2 ^
    // 1 = 3, so x is the maximum. Corner i + 4 lies straight above corner i, as the box edges
    // expect.
    return vxVec3(b[((i ^ (i >> 1)) & 1)].x, b[(i >> 1) & 1].y, b[(i >> 2) & 1].z);
}

// Centred on the z axis in x and y, while z is given freely so that the cone can hang below the
// origin.
vxBounds BoundsOfSize(float halfX, float halfY, float minZ, float maxZ) {
    vxBounds b;
    b[0].Set(-halfX, -halfY, minZ);
    b[1].Set(halfX, halfY, maxZ);
    return b;
}

// Ring vertex i of n about the z axis through offset, at height z.
vxVec3 RingVertex(int i, int n, const vxVec3& offset, const vxVec3& half, float z) {
    float c = 1.0f;
    float s = 0.0f;
    // Vertex 0 skips the trigonometry and lies exactly at the maximum x.
    if (i > 0) {
        // With n = 4, vertex 1 is at a quarter turn, on the +y side: the ring runs
        // counterclockwise seen from above. Unequal halves make it an ellipse.
        const float angle = vxMath::TwoPi * (1.0f / static_cast<float>(n)) * static_cast<float>(i);
        c = vxMath::Cos(angle);
        s = vxMath::Sin(angle);
    }
    return vxVec3(c * half.x + offset.x, s * half.y + offset.y, z);
}

// Going through %s prints a percent sign in the text as it stands.
void Print(const char* text) { vxLib::Printf("%s", text); }

}  // namespace

// Sets only what does not depend on size: topology, face normals and edge normals. Vertices,
// distances and bounds come from SetupBox.
void vxTraceModel::InitBox() {
    static const int boxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // Seen from outside, each polygon runs counterclockwise. The first takes edges 4 to 1
    // backwards, visiting vertices 0, 3, 2, 1, which faces down.
    static const int boxPolygons[] = {
        4, -4, -3, -2, -1, 4, 5, 6, 7, 8, 4, 1, 10, -5, -9, 4, 2, 11, -6, -10, 4, 3, 12, -7, -11, 4, 4, 9, -8, -12,
    };
    type = TRACEMODEL_BOX;
    numVertices = 8;
    SetTopology(*this, boxEdges, 12, boxPolygons, 6);
    for (int i = 0; i < 6; i++) {
        polygons[i].normal = boxNormals[i];
    }
    // Adjacent box faces are perpendicular, so the edge normals follow from the face normals alone
    // and no vertices are needed yet. That is why SetupBox does not compute them again.
    ComputeEdgeNormals();
}

// Topology only. The face and edge normals depend on the proportions of the bounds, so
// SetupOctahedron computes them on every call.
void vxTraceModel::InitOctahedron() {
    static const int octEdges[12][2] = {{4, 0}, {0, 2}, {2, 4}, {2, 1}, {1, 4}, {1, 3},
                                        {3, 4}, {3, 0}, {5, 2}, {0, 5}, {5, 1}, {5, 3}};
    static const int octPolygons[] = {
        3, 1, 2,  3,  3, -3, 4,  5,  3, -5, 6,  7,   3, -7,  8,  -1,
        3, 9, -2, 10, 3, 11, -4, -9, 3, 12, -6, -11, 3, -10, -8, -12,
    };
    type = TRACEMODEL_OCTAHEDRON;
    numVertices = 6;
    SetTopology(*this, octEdges, 12, octPolygons, 8);
}

// Topology only, with five edges to a polygon; planes and edge normals follow in SetupDodecahedron
// once the vertices are known.
void vxTraceModel::InitDodecahedron() {
    static const int dodEdges[30][2] = {
        {0, 8},  {8, 9},  {9, 4},   {4, 16}, {16, 0}, {16, 17}, {17, 2}, {2, 12}, {12, 0},  {2, 10},
        {10, 3}, {3, 13}, {13, 12}, {9, 5},  {5, 15}, {15, 14}, {14, 4}, {3, 19}, {19, 18}, {18, 1},
        {1, 13}, {7, 11}, {11, 6},  {6, 14}, {15, 7}, {1, 8},   {18, 5}, {6, 17}, {11, 10}, {19, 7},
    };
    static const int dodPolygons[] = {
        5, 1,  2,   3,   4,  5,   5, -5,  6,  7,   8,   9,   5, -8,  10,  11,  12,  13, 5, 14,  15,  16,  17,  -3,
        5, 18, 19,  20,  21, -12, 5, 22,  23, 24,  -16, 25,  5, -9,  -13, -21, 26,  -1, 5, -26, -20, 27,  -14, -2,
        5, -4, -17, -24, 28, -6,  5, -23, 29, -10, -7,  -28, 5, -25, -15, -27, -19, 30, 5, -30, -18, -11, -29, -22,
    };
    type = TRACEMODEL_DODECAHEDRON;
    numVertices = 20;
    SetTopology(*this, dodEdges, 30, dodPolygons, 12);
}

// Vertices 0 and 4 are the two tips and 1 to 3 the triangle between them. Polygons 0 to 2 meet at
// vertex 0, polygons 3 to 5 at vertex 4.
void vxTraceModel::InitBone() {
    static const int boneEdges[9][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}};
    static const int bonePolygons[] = {
        3, 2, -4, -1, 3, 3, -5, -2, 3, 1, -6, -3, 3, 4, 8, -7, 3, 5, 9, -8, 3, 6, 7, -9,
    };
    type = TRACEMODEL_BONE;
    numVertices = 5;
    SetTopology(*this, boneEdges, 9, bonePolygons, 6);
}

// A rotated box keeps its type but not its face normals; a new set-up must not reuse those.
bool vxTraceModel::HasAxialBoxNormals() const {
    // Reads six polygons, so it is meaningful only for a model already known to be a box; SetupBox
    // tests the type first.
    for (int i = 0; i < 6; i++) {
        if (polygons[i].normal != boxNormals[i]) {
            return false;
        }
    }
    return true;
}

void vxTraceModel::SetupBox(const vxBounds& boxBounds) {
    // An unrotated box keeps its topology and normals, so a resize only rewrites the values that
    // depend on the bounds.
    if (type != TRACEMODEL_BOX || !HasAxialBoxNormals()) {
        InitBox();
    }
    offset = (boxBounds[0] + boxBounds[1]) * 0.5f;
    for (int i = 0; i < 8; i++) {
        vertices[i] = BoundsCorner(boxBounds, i);
    }
    // A distance is the normal times a point on the face, so faces with a negative axis normal
    // negate the minimum. With z from -2 to 6, polygon 0 gets 2 and polygon 1 gets 6.
    polygons[0].dist = -boxBounds[0].z;
    polygons[1].dist = boxBounds[1].z;
    polygons[2].dist = -boxBounds[0].y;
    polygons[3].dist = boxBounds[1].x;
    polygons[4].dist = boxBounds[1].y;
    polygons[5].dist = -boxBounds[0].x;
    // Each face starts from the whole box and is then flattened on its own axis: with z from -2 to
    // 6, polygon 0 ends up with z from -2 to -2.
    for (int i = 0; i < 6; i++) {
        polygons[i].bounds = boxBounds;
    }
    polygons[0].bounds[1].z = boxBounds[0].z;
    polygons[1].bounds[0].z = boxBounds[1].z;
    polygons[2].bounds[1].y = boxBounds[0].y;
    polygons[3].bounds[0].x = boxBounds[1].x;
    polygons[4].bounds[0].y = boxBounds[1].y;
    polygons[5].bounds[1].x = boxBounds[0].x;
    // Written last, so that boxBounds may refer to this model's own bounds.
    bounds = boxBounds;
}

void vxTraceModel::SetupBox(float size) {
    const float half = size * 0.5f;
    SetupBox(BoundsOfSize(half, half, -half, half));
}

// Plane from the first two edges' three vertices; bounds from the start vertex and the end
// vertices of the first verticesForBounds - 1 edges.
void vxTraceModel::SetPolygonPlanesFromVertices(int verticesForBounds) {
    // Needs all vertices in place and at least two edges per polygon, with the first three
    // vertices not on one line.
    for (int i = 0; i < numPolygons; i++) {
        vxTraceModelPolygon& poly = polygons[i];
        const vxVec3& a = vertices[StartVertex(poly.edges[0])];
        const vxVec3& b = vertices[EndVertex(poly.edges[0])];
        const vxVec3& c = vertices[EndVertex(poly.edges[1])];
        // Points outward because the polygons run counterclockwise seen from outside.
        poly.normal = (b - a).Cross(c - a);
        poly.normal.Normalize();
        poly.dist = poly.normal * a;
        poly.bounds.Clear();
        poly.bounds.AddPoint(a);
        // For triangles the argument is 3: the start vertex plus the ends of edges 0 and 1 cover
        // all three corners.
        for (int j = 0; j < verticesForBounds - 1; j++) {
            poly.bounds.AddPoint(vertices[EndVertex(poly.edges[j])]);
        }
    }
}

void vxTraceModel::SetupOctahedron(const vxBounds& octBounds) {
    // The type alone decides here, unlike for the box: planes and edge normals are rebuilt below
    // on every call, so a rotated model leaves nothing stale.
    if (type != TRACEMODEL_OCTAHEDRON) {
        InitOctahedron();
    }
    offset = (octBounds[0] + octBounds[1]) * 0.5f;
    const vxVec3& max = octBounds[1];
    vertices[0].Set(max.x, offset.y, offset.z);
    // The opposite vertex is mirrored through the centre. With x from 2 to 10 the centre is 6 and
    // the mirrored x is 12 - 10 = 2.
    vertices[1].Set(2.0f * offset.x - max.x, offset.y, offset.z);
    vertices[2].Set(offset.x, max.y, offset.z);
    vertices[3].Set(offset.x, 2.0f * offset.y - max.y, offset.z);
    vertices[4].Set(offset.x, offset.y, max.z);
    vertices[5].Set(offset.x, offset.y, 2.0f * offset.z - max.z);
    // Has to follow the vertices and come before ComputeEdgeNormals, which reads the face normals.
    SetPolygonPlanesFromVertices(3);
    bounds = octBounds;
    ComputeEdgeNormals();
}

void vxTraceModel::SetupOctahedron(float size) {
    const float half = size * 0.5f;
    SetupOctahedron(BoundsOfSize(half, half, -half, half));
}

void vxTraceModel::SetupDodecahedron(const vxBounds& dodBounds) {
    // Per vertex and axis: 1, 2 or 3 for the a, b or c term, negated for minus, 0 for none.
    static const signed char layout[20][3] = {
        {1, 1, 1},    {1, 1, -1},  {1, -1, 1}, {1, -1, -1}, {-1, 1, 1},  {-1, 1, -1}, {-1, -1, 1},
        {-1, -1, -1}, {2, 3, 0},   {-2, 3, 0}, {2, -3, 0},  {-2, -3, 0}, {3, 0, 2},   {3, 0, -2},
        {-3, 0, 2},   {-3, 0, -2}, {0, 2, 3},  {0, -2, 3},  {0, 2, -3},  {0, -2, -3},
    };
    const float a = 0.57735026f;  // 1 / sqrt(3)
    const float b = 0.3568221f;   // (sqrt(5) - 1) / (2 sqrt(3))
    const float c = 0.93417233f;  // (sqrt(5) + 1) / (2 sqrt(3))
    const float d = 0.53523314f;  // 0.5 / c: c reaches the bounds

    if (type != TRACEMODEL_DODECAHEDRON) {
        InitDodecahedron();
    }
    offset = (dodBounds[0] + dodBounds[1]) * 0.5f;
    float terms[3][3];  // per axis: a, b, c
    for (int axis = 0; axis < 3; axis++) {
        // For an extent of 2, s is about 1.07, giving terms of about 0.618, 0.382 and 1, so the c
        // term reaches exactly half the extent, up to rounding.
        const float s = (dodBounds[1][axis] - dodBounds[0][axis]) * d;
        terms[axis][0] = a * s;
        terms[axis][1] = b * s;
        terms[axis][2] = c * s;
    }
    for (int i = 0; i < 20; i++) {
        for (int axis = 0; axis < 3; axis++) {
            // The sign picks the side of the centre and the size picks the term: -3 subtracts
            // terms[axis][2], while 0 leaves the coordinate at the centre.
            const int term = layout[i][axis];
            vertices[i][axis] = offset[axis];
            if (term > 0) {
                vertices[i][axis] += terms[axis][term - 1];
            } else if (term < 0) {
                vertices[i][axis] -= terms[axis][-term - 1];
            }
        }
    }
    // Scaling the axes separately keeps each pentagon flat, so three vertices still define its
    // plane; all five go into the bounds.
    SetPolygonPlanesFromVertices(5);
    bounds = dodBounds;
    ComputeEdgeNormals();
}

void vxTraceModel::SetupDodecahedron(float size) {
    const float half = size * 0.5f;
    SetupDodecahedron(BoundsOfSize(half, half, -half, half));
}

void vxTraceModel::SetupCylinder(const vxBounds& cylBounds, int numSides) {
    // Fewer than three sides would enclose no volume.
    int n = numSides < 3 ? 3 : numSides;
    if (n * 2 > MAX_TRACE_MODEL_VERTICES) {
        Print("WARNING: vxTraceModel::SetupCylinder: too many vertices\n");
        Print("WARNING: vxTraceModel::SetupCylinder: too many sides\n");
        n = MAX_TRACE_MODEL_EDGES / 3;
    } else if (n * 3 > MAX_TRACE_MODEL_EDGES) {
        Print("WARNING: vxTraceModel::SetupCylinder: too many sides\n");
        n = MAX_TRACE_MODEL_EDGES / 3;
    }

    type = TRACEMODEL_CYLINDER;
    // Two rings of n vertices; each side adds a bottom, a top and a vertical edge, and two caps
    // join the n sides. Eight sides make 16 vertices, 24 edges and 10 polygons.
    numVertices = n * 2;
    numEdges = n * 3;
    numPolygons = n + 2;
    offset = (cylBounds[0] + cylBounds[1]) * 0.5f;
    const vxVec3 half = cylBounds[1] - offset;
    for (int i = 0; i < n; i++) {
        vertices[i] = RingVertex(i, n, offset, half, offset.z - half.z);
        // Copying the bottom vertex gives both rings identical x and y, so the sides are exactly
        // vertical.
        vertices[n + i] = vertices[i];
        vertices[n + i].z = cylBounds[1].z;
    }
    for (int i = 0; i < n; i++) {
        // Edges 1 to n form the bottom ring, n + 1 to 2n the top ring and 2n + 1 to 3n the
        // verticals. The modulo joins the last vertex back to the first.
        const int ii = i + 1;
        edges[ii].vertex[0] = i;
        edges[ii].vertex[1] = ii % n;
        edges[n + ii].vertex[0] = n + i;
        edges[n + ii].vertex[1] = n + ii % n;
        edges[2 * n + ii].vertex[0] = i;
        edges[2 * n + ii].vertex[1] = n + i;
    }
    for (int i = 0; i < n; i++) {
        const int ii = i + 1;
        vxTraceModelPolygon& side = polygons[i];
        side.numEdges = 4;
        side.edges[0] = ii;
        // The walk goes along the bottom, up at the next vertex, back along the top and down at
        // vertex i. For the last side ii % n is 0, which selects vertical edge 2n + 1 at vertex 0.
        side.edges[1] = 2 * n + ii % n + 1;
        side.edges[2] = -(n + ii);
        side.edges[3] = -(2 * n + ii);
        const vxVec3& v0 = vertices[i];
        // Along the ring, then up: with the counterclockwise ring this cross product points
        // outward.
        side.normal = (vertices[ii % n] - v0).Cross(vertices[n + i] - v0);
        side.normal.Normalize();
        side.dist = side.normal * v0;
        side.bounds.Clear();
        side.bounds.AddPoint(v0);
        side.bounds.AddPoint(vertices[ii % n]);
        // Both added points lie on the bottom ring, so the height has to be set separately.
        side.bounds[0].z = offset.z - half.z;
        side.bounds[1].z = offset.z + half.z;
    }
    vxTraceModelPolygon& bottom = polygons[n];
    vxTraceModelPolygon& top = polygons[n + 1];
    bottom.numEdges = n;
    top.numEdges = n;
    for (int i = 0; i < n; i++) {
        // The bottom takes its ring backwards to face down, the top takes its ring forwards to
        // face up. With n = 4 the lists are -4, -3, -2, -1 and 5, 6, 7, 8.
        bottom.edges[i] = -(n - i);
        top.edges[i] = n + i + 1;
    }
    bottom.normal.Set(0.0f, 0.0f, -1.0f);
    bottom.dist = -cylBounds[0].z;
    bottom.bounds = cylBounds;
    bottom.bounds[1].z = cylBounds[0].z;
    top.normal.Set(0.0f, 0.0f, 1.0f);
    top.dist = cylBounds[1].z;
    top.bounds = cylBounds;
    top.bounds[0].z = cylBounds[1].z;
    bounds = cylBounds;
    convex = true;
    // Last, since it reads the polygon normals and edge lists and, at sharp edges, the vertices.
    ComputeEdgeNormals();
}

void vxTraceModel::SetupCylinder(float height, float width, int numSides) {
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    SetupCylinder(BoundsOfSize(halfWidth, halfWidth, -halfHeight, halfHeight), numSides);
}

void vxTraceModel::SetupCone(const vxBounds& coneBounds, int numSides) {
    int n = numSides < 3 ? 3 : numSides;
    // The three limits are applied in turn, and each can only lower n, so a later one never undoes
    // an earlier one.
    if (n + 1 > MAX_TRACE_MODEL_VERTICES) {
        Print("WARNING: vxTraceModel::SetupCone: too many vertices\n");
        n = MAX_TRACE_MODEL_VERTICES - 1;
    }
    if (n * 2 > MAX_TRACE_MODEL_EDGES) {
        Print("WARNING: vxTraceModel::SetupCone: too many edges\n");
        n = MAX_TRACE_MODEL_EDGES / 2;
    }
    if (n + 1 > MAX_TRACE_MODEL_POLYGONS) {
        Print("WARNING: vxTraceModel::SetupCone: too many polygons\n");
        n = MAX_TRACE_MODEL_POLYGONS - 1;
    }

    type = TRACEMODEL_CONE;
    // One ring plus the apex; each side adds a base edge and an edge to the apex. Eight sides make
    // 9 vertices, 16 edges and 9 polygons.
    numVertices = n + 1;
    numEdges = n * 2;
    numPolygons = n + 1;
    offset = (coneBounds[0] + coneBounds[1]) * 0.5f;
    const vxVec3 half = coneBounds[1] - offset;
    // The apex is vertex n, after the ring, centred at the top of the bounds.
    vertices[n].Set(offset.x, offset.y, coneBounds[1].z);
    for (int i = 0; i < n; i++) {
        vertices[i] = RingVertex(i, n, offset, half, offset.z - half.z);
    }
    for (int i = 0; i < n; i++) {
        // Edges 1 to n form the base ring; edge n + 1 + i climbs from ring vertex i to the apex.
        const int ii = i + 1;
        edges[ii].vertex[0] = i;
        edges[ii].vertex[1] = ii % n;
        edges[n + ii].vertex[0] = i;
        edges[n + ii].vertex[1] = n;
    }
    for (int i = 0; i < n; i++) {
        const int ii = i + 1;
        vxTraceModelPolygon& side = polygons[i];
        side.numEdges = 3;
        side.edges[0] = ii;
        // Up from the next ring vertex, then down to vertex i. For the last side the modulo wraps
        // to edge n + 1 at vertex 0.
        side.edges[1] = n + ii % n + 1;
        side.edges[2] = -(n + ii);
        const vxVec3& v0 = vertices[i];
        side.normal = (vertices[ii % n] - v0).Cross(vertices[n] - v0);
        side.normal.Normalize();
        side.dist = side.normal * v0;
        side.bounds.Clear();
        side.bounds.AddPoint(v0);
        side.bounds.AddPoint(vertices[ii % n]);
        side.bounds.AddPoint(vertices[n]);
    }
    vxTraceModelPolygon& base = polygons[n];
    base.numEdges = n;
    for (int i = 0; i < n; i++) {
        // Backwards round the ring, so that the base faces down.
        base.edges[i] = -(n - i);
    }
    base.normal.Set(0.0f, 0.0f, -1.0f);
    base.dist = -coneBounds[0].z;
    base.bounds = coneBounds;
    base.bounds[1].z = coneBounds[0].z;
    bounds = coneBounds;
    convex = true;
    ComputeEdgeNormals();
}

void vxTraceModel::SetupCone(float height, float width, int numSides) {
    const float halfWidth = width * 0.5f;
    // Puts the apex at the origin and the base at -height, unlike the cylinder of the same form,
    // which is centred on the origin.
    SetupCone(BoundsOfSize(halfWidth, halfWidth, -height, 0.0f), numSides);
}

void vxTraceModel::SetupBone(float length, float width) {
    if (type != TRACEMODEL_BONE) {
        InitBone();
    }
    const float l = length * 0.5f;
    const float halfWidth = width * 0.5f;
    const float quarterWidth = width * 0.25f;
    offset.Zero();
    // The tips lie on the z axis and the triangle in the plane z = 0. A width of 4 puts its
    // corners at (0, -2), (2, 1) and (-2, 1), so the bounds in y run from -2 to 1.
    vertices[0].Set(0.0f, 0.0f, -l);
    vertices[1].Set(0.0f, -halfWidth, 0.0f);
    vertices[2].Set(halfWidth, quarterWidth, 0.0f);
    vertices[3].Set(-halfWidth, quarterWidth, 0.0f);
    vertices[4].Set(0.0f, 0.0f, l);
    bounds[0].Set(-halfWidth, -halfWidth, -l);
    bounds[1].Set(halfWidth, quarterWidth, l);

    // The bone is symmetric in x and z: two normals give all six.
    vxVec3 n0 = (vertices[2] - vertices[0]).Cross(vertices[1] - vertices[0]);
    n0.Normalize();
    vxVec3 n1 = (vertices[3] - vertices[0]).Cross(vertices[2] - vertices[0]);
    n1.Normalize();
    polygons[0].normal = n0;
    polygons[1].normal = n1;
    // Polygon 2 mirrors polygon 0 in x. Polygons 3, 4 and 5 mirror 0, 1 and 2 in z. Changing the
    // vertex layout or the polygon order would invalidate these copies.
    polygons[2].normal.Set(-n0.x, n0.y, n0.z);
    polygons[3].normal.Set(n0.x, n0.y, -n0.z);
    polygons[4].normal.Set(n1.x, n1.y, -n1.z);
    polygons[5].normal.Set(-n0.x, n0.y, -n0.z);

    for (int i = 0; i < numPolygons; i++) {
        vxTraceModelPolygon& poly = polygons[i];
        // Both ends of the edge lie in the polygon's plane, so its direction does not matter here.
        const int firstEdge = poly.edges[0] > 0 ? poly.edges[0] : -poly.edges[0];
        poly.dist = poly.normal * vertices[edges[firstEdge].vertex[0]];
        poly.bounds.Clear();
        for (int j = 0; j < poly.numEdges; j++) {
            poly.bounds.AddPoint(vertices[StartVertex(poly.edges[j])]);
        }
    }
    ComputeEdgeNormals();
}

// Merges the normals of the two polygons at each edge and returns how many edges were sharp.
// Polygon normals must be set and of unit length, since dot is used as the cosine of the angle
// between them.
int vxTraceModel::ComputeEdgeNormals() {
    for (int i = 0; i <= numEdges; i++) {
        edges[i].normal.Zero();
    }
    int sharpEdges = 0;
    for (int i = 0; i < numPolygons; i++) {
        const vxTraceModelPolygon& poly = polygons[i];
        for (int j = 0; j < poly.numEdges; j++) {
            const int e = poly.edges[j];
            vxTraceModelEdge& edge = edges[e > 0 ? e : -e];
            // A zero normal means that no polygon has reached this edge yet. The first one stores
            // its normal and the second one combines with it; an edge with a single polygon keeps
            // that polygon's normal.
            if (edge.normal.x == 0.0f && edge.normal.y == 0.0f && edge.normal.z == 0.0f) {
                edge.normal = poly.normal;
                continue;
            }
            const float dot = edge.normal * poly.normal;
            if (dot < -0.7f) {
                // Nearly opposite faces: their sum says little, so point the normal away
                // from the edge within the two planes instead.
                const vxVec3 dir = vertices[EndVertex(e)] - vertices[StartVertex(e)];
                // The second polygon walks the edge along dir and the first one against it, so
                // each cross product lies in its own face plane and points outward past the edge.
                // Swapping a sign would turn one of them inward.
                edge.normal = edge.normal.Cross(dir) + poly.normal.Cross(-dir);
                edge.normal *= 3.3333333f * vxMath::InvSqrt(edge.normal.LengthSqr());  // 0.5 / (0.5 - 0.35)
                sharpEdges++;
            } else {
                // Scaled so that the normal has dot product 1 with both faces.
                edge.normal = (edge.normal + poly.normal) * (1.0f / (1.0f + dot));
            }
        }
    }
    return sharpEdges;
}
