// Map triangle geometry.
#include "core/geometry/Winding.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapTriGeometry.h"

namespace {

// Checks fanning, splitting, copying, measuring and flipping triangle lists on small shapes whose
// results can be worked out by hand. Tri builds the triangle inputs: texture coordinates are
// position / 64 and normals point up, whichever way the corners wind. Triangles are chained
// through next, and each test releases both its own inputs and the lists it gets back, because
// splitting and copying leave the source list with the caller.
vxMapTri* Tri(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    vxMapTri* t = NewMapTri();
    t->verts[0].position = a;
    t->verts[1].position = b;
    t->verts[2].position = c;
    for (int i = 0; i < 3; i++) {
        t->verts[i].texCoord.Set(t->verts[i].position.x / 64.0f, t->verts[i].position.y / 64.0f);
        t->verts[i].normal = vxVec3(0, 0, 1);
    }
    return t;
}

TEST(MapTriGeometry, ASquareFansLastTriangleFirst) {
    vxWinding square;
    square.AddPoint(vxVec3(0, 0, 0));
    square.AddPoint(vxVec3(0, 64, 0));
    square.AddPoint(vxVec3(64, 64, 0));
    square.AddPoint(vxVec3(64, 0, 0));
    vxMapTri* tris = WindingToTris(&square, nullptr);
    // Stops the test here on a wrong count, since the checks below read tris->next.
    ASSERT_EQ(TriListLength(tris), 2);
    EXPECT_EQ(tris->verts[1].position, vxVec3(64, 64, 0));  // (0, 2, 3)
    EXPECT_EQ(tris->verts[2].position, vxVec3(64, 0, 0));
    EXPECT_EQ(tris->next->verts[1].position, vxVec3(0, 64, 0));  // (0, 1, 2)
    EXPECT_EQ(tris->next->verts[2].position, vxVec3(64, 64, 0));
    EXPECT_EQ(WindingToTris(nullptr, nullptr), nullptr);
    ReleaseTriList(tris);
}

TEST(MapTriGeometry, SplittingThroughAVertexInterpolates) {
    vxMapTri* t = Tri(vxVec3(0, 0, 0), vxVec3(64, 0, 0), vxVec3(0, 64, 0));
    t->verts[1].texCoord.Set(1, 0);
    t->verts[2].texCoord.Set(0, 1);
    t->verts[0].texCoord.Set(0, 0);
    // x = y passes through vertex 0 and the middle of the edge from vertex 1 to vertex 2.
    vxMapTri* front;
    vxMapTri* back;
    // Vertex 0 is at distance 0, within the 0.1 epsilon, so it goes to both sides. Vertexes 1 and
    // 2 lie about 45.25 in front and behind, so only their edge is cut, halfway at (32, 32), and
    // each side is one triangle instead of a quad.
    SplitTriList(t, vxPlane(0.70710678f, -0.70710678f, 0, 0), 0.1f, &front, &back);
    ASSERT_EQ(TriListLength(front), 1);
    ASSERT_EQ(TriListLength(back), 1);
    // Without this flag the texture checks could pass by never meeting the cut vertex.
    bool sawMiddle = false;
    for (const vxMapTri* piece : {front, back}) {
        // The whole triangle has area 64 * 64 / 2 = 2048, so each half has 1024.
        EXPECT_NEAR(AreaOfMapTri(piece), 1024.0f, 0.01f);
        for (const vxDrawVert& v : piece->verts) {
            if (std::fabs(v.position.x - 32) < 0.01f && std::fabs(v.position.y - 32) < 0.01f) {
                sawMiddle = true;
                EXPECT_NEAR(v.texCoord.x, 0.5f, 1e-4f);
                EXPECT_NEAR(v.texCoord.y, 0.5f, 1e-4f);
            }
            EXPECT_NEAR(v.normal.z, 1.0f, 1e-5f);
        }
    }
    EXPECT_TRUE(sawMiddle);
    ReleaseTriList(front);
    ReleaseTriList(back);
    ReleaseTriList(t);
}

TEST(MapTriGeometry, DegenerateTrianglesBoundsAndPlanes) {
    vxMapTri* good = Tri(vxVec3(0, 0, 0), vxVec3(0, 8, 0), vxVec3(8, 0, 0));
    vxMapTri* flat = Tri(vxVec3(0, 0, 0), vxVec3(0, 0, 0), vxVec3(8, 0, 0));
    // Puts both in one list, so releasing good at the end frees flat as well.
    good->next = flat;
    vxMapTri* copies = CopyNonDegenerateTris(good);
    EXPECT_EQ(TriListLength(copies), 1);
    // A degenerate source changes nothing.
    vxMapTri* piece = Tri(vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0));
    const vxVec2 before = piece->verts[0].texCoord;
    // flat has two equal corners and so no area to take corner weights from; the texture
    // coordinates must stay as they were.
    InterpolateTriVerts(piece, flat);
    EXPECT_EQ(piece->verts[0].texCoord, before);

    vxBounds bounds;
    BoundsOfTriList(nullptr, bounds);
    // An empty list leaves the bounds inside out, so the first point added would replace both
    // ends.
    EXPECT_EQ(bounds[0].x, 1e30f);
    EXPECT_EQ(bounds[1].x, -1e30f);
    BoundsOfTriList(good, bounds);
    EXPECT_EQ(bounds[1], vxVec3(8, 8, 0));

    vxPlane plane;
    PlaneOfMapTri(good, plane);
    EXPECT_EQ(plane.Normal(), vxVec3(0, 0, 1));  // (p0 - p1) x (p2 - p1), exactly axial
    EXPECT_EQ(plane.d, 0.0f);
    ReverseTriListFacing(good);
    PlaneOfMapTri(good, plane);
    EXPECT_EQ(plane.Normal(), vxVec3(0, 0, -1));
    vxMapTri* tilted = Tri(vxVec3(0, 0, 0), vxVec3(0, 8, 1), vxVec3(8, 0, 0));
    PlaneOfMapTri(tilted, plane);
    EXPECT_NEAR(plane.Normal().Length(), 1.0f, 1e-6f);
    // The cross product is (0, -8, 64), so b is about -0.124: a slight tilt must not be snapped to
    // the axis.
    EXPECT_NE(plane.b, 0.0f);
    ReleaseTriList(tilted);
    ReleaseTriList(copies);
    ReleaseTriList(good);
    ReleaseTriList(piece);
}

}  // namespace
