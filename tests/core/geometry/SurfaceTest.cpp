// Triangle surfaces: the exact edge numbering of known meshes, edge lookup, connectivity,
// closedness and convexity, plane distance and side, and the ray and segment crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/Surface.h"
#include "tests/core/geometry/SurfaceTestSupport.h"

namespace {

// Corner k of the cube is (x, y, z) with x from bit 0, y from bit 1, z from bit 2.
std::vector<vxVec3> CubePoints() {
    std::vector<vxVec3> points;
    for (int k = 0; k < 8; k++) {
        // For k = 5, binary 101, bits 0 and 2 are set and the corner is (1, -1, 1).
        points.push_back(vxVec3(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f));
    }
    return points;
}

// Faces clockwise seen from outside, each split into (a, b, c) and (a, c, d).
std::vector<int> CubeIndexes() {
    // The faces come in the order +z, -z, +x, -x, +y, -y. CubeNumbering depends on this order and
    // on the first corner of each quad, because edges are numbered as the walk over the indexes
    // first meets them. Reordering a quad changes the expected tables there.
    const int quads[6][4] = {{4, 6, 7, 5}, {0, 1, 3, 2}, {1, 5, 7, 3}, {0, 2, 6, 4}, {2, 3, 7, 6}, {0, 4, 5, 1}};
    std::vector<int> indexes;
    for (const auto& q : quads) {
        // The first quad {4, 6, 7, 5} gives the triangles 4 6 7 and 4 7 5, which walk their shared
        // diagonal 4-7 in opposite directions.
        indexes.insert(indexes.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return indexes;
}

const std::vector<vxVec3> tetraPoints = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)};
// Clockwise seen from outside, like the cube. The slanted face 1 3 2 stands last, so the topology
// test can open the solid by cutting off the final three indexes.
const std::vector<int> tetraIndexes = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};

// One row of the expected edge table. forward is the index-list position where the triangle
// walking v0 to v1 starts, backward the same for the triangle walking v1 to v0. A value of -1
// marks a side without a triangle.
struct ExpectedEdge {
    int v0, v1, forward, backward;
};

// Compares the edge table and the signed edge number of each corner in order, so the right edges
// under other numbers still fail. The size checks are ASSERTs because the loops index the expected
// vectors by the surface's own counts. A failing ASSERT leaves this helper but not the test that
// called it.
void ExpectEdges(const vxSurface& s, const std::vector<ExpectedEdge>& edges, const std::vector<int>& edgeIndexes) {
    ASSERT_EQ(s.edges.Num(), static_cast<int>(edges.size()));
    for (int i = 0; i < s.edges.Num(); i++) {
        EXPECT_EQ(s.edges[i].vertexNum[0], edges[i].v0) << "edge " << i;
        EXPECT_EQ(s.edges[i].vertexNum[1], edges[i].v1) << "edge " << i;
        EXPECT_EQ(s.edges[i].triFirstIndex[0], edges[i].forward) << "edge " << i;
        EXPECT_EQ(s.edges[i].triFirstIndex[1], edges[i].backward) << "edge " << i;
    }
    ASSERT_EQ(s.edgeIndexes.Num(), static_cast<int>(edgeIndexes.size()));
    for (int i = 0; i < s.edgeIndexes.Num(); i++) {
        EXPECT_EQ(s.edgeIndexes[i], edgeIndexes[i]) << "corner " << i;
    }
}

vxSurface Triangle(float z, bool normalUp) {
    // Clockwise seen from +z gives a +z normal.
    if (normalUp) {
        return MakeSurface({vxVec3(0, 0, z), vxVec3(0, 1, z), vxVec3(1, 0, z)}, {0, 1, 2});
    }
    return MakeSurface({vxVec3(0, 0, z), vxVec3(1, 0, z), vxVec3(0, 1, z)}, {0, 1, 2});
}

}  // namespace

// Triangle 0 1 2 creates edges 1 and 2 forward, then walks 2 to 0. That edge is stored with the
// lower vertex first as (0, 2), so the triangle lands in the backward slot and the corner reads
// -3. The next triangle starts with 2 to 1, finds edge 2 again, fills its backward slot with 3 and
// records -2. Entry 0 is a placeholder, since zero could not carry a sign.
TEST(SurfaceEdges, StripNumbering) {
    const vxSurface s = MakeSurface(
        {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(2, 0, 0), vxVec3(2, 1, 0)},
        {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5});
    ExpectEdges(s,
                {{0, 0, 0, 0},
                 {0, 1, 0, -1},
                 {1, 2, 0, 3},
                 {0, 2, -1, 0},
                 {1, 3, 3, -1},
                 {2, 3, 6, 3},
                 {3, 4, 6, 9},
                 {2, 4, -1, 6},
                 {3, 5, 9, -1},
                 {4, 5, -1, 9}},
                {1, 2, -3, -2, 4, -5, 5, 6, -7, -6, 8, -9});
    EXPECT_TRUE(s.IsConnected());
    // Six of the nine real edges have a -1 slot, the outer border of the strip.
    EXPECT_FALSE(s.IsClosed());
}

// Twelve cube edges and six face diagonals make 18 edges, plus the placeholder at 0. No real edge
// has a -1 slot, which is what makes the surface closed.
TEST(SurfaceEdges, CubeNumbering) {
    const vxSurface s = MakeSurface(CubePoints(), CubeIndexes());
    ExpectEdges(s,
                {{0, 0, 0, 0},
                 {4, 6, 0, 21},
                 {6, 7, 0, 27},
                 {4, 7, 3, 0},
                 {5, 7, 12, 3},
                 {4, 5, 30, 3},
                 {0, 1, 6, 33},
                 {1, 3, 6, 15},
                 {0, 3, 9, 6},
                 {2, 3, 24, 9},
                 {0, 2, 18, 9},
                 {1, 5, 12, 33},
                 {1, 7, 15, 12},
                 {3, 7, 24, 15},
                 {2, 6, 18, 27},
                 {0, 6, 21, 18},
                 {0, 4, 30, 21},
                 {2, 7, 27, 24},
                 {0, 5, 33, 30}},
                {1,  2,  -3,  3,  -4, -5,  6, 7,  -8,  8,  -9, -10, 11, 4, -12, 12, -13, -7,
                 10, 14, -15, 15, -1, -16, 9, 13, -17, 17, -2, -14, 16, 5, -18, 18, -11, -6});
    EXPECT_TRUE(s.IsClosed());
    EXPECT_TRUE(s.IsConnected());
    EXPECT_TRUE(s.IsPolytope(0.01f));
}

TEST(SurfaceEdges, ThirdTriangleOnAnEdgeTakesTheSlotAndRebuildStartsAfresh) {
    vxSurface s = MakeSurface({vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, -1, 0), vxVec3(0, 0, 1)},
                              {0, 1, 2, 1, 0, 3, 0, 1, 4});
    // A positive result means the edge is stored in the direction asked for. The ASSERT keeps a
    // zero or negative number from being used as an index.
    const int e = s.FindEdge(0, 1);
    ASSERT_GT(e, 0);
    // Triangles 0 1 2 and 0 1 4 both walk 0 to 1, so the later one, starting at 6, replaces 0 in
    // the forward slot.
    EXPECT_EQ(s.edges[e].triFirstIndex[0], 6);
    EXPECT_EQ(s.edges[e].triFirstIndex[1], 3);
    // Three edges from the first triangle, two new ones from each of the others, and the
    // placeholder.
    EXPECT_EQ(s.edges.Num(), 8);

    // Going from the back, each removal takes the last entry, which leaves the six indexes of the
    // first two triangles untouched.
    s.indexes.RemoveIndex(8);
    s.indexes.RemoveIndex(7);
    s.indexes.RemoveIndex(6);
    s.BuildEdges();
    // Five edges and the placeholder. Entries left over from the earlier build would show up as
    // larger counts or as a forward slot still at 6.
    EXPECT_EQ(s.edges.Num(), 6);
    EXPECT_EQ(s.edgeIndexes.Num(), 6);
    EXPECT_EQ(s.edges[s.FindEdge(0, 1)].triFirstIndex[0], 0);
}

TEST(SurfaceEdges, FindEdgeSignsAndMisses) {
    const vxSurface s = MakeSurface(tetraPoints, tetraIndexes);
    const int e = s.FindEdge(1, 3);
    ASSERT_GT(e, 0);
    EXPECT_EQ(s.edges[e].vertexNum[0], 1);
    EXPECT_EQ(s.edges[e].vertexNum[1], 3);
    // The sign tells the direction: the same edge asked for from 3 to 1 comes back negated.
    EXPECT_EQ(s.FindEdge(3, 1), -e);
    // Zero stands for no edge. It covers equal vertices, a vertex number beyond the four that
    // exist, and a surface with no edges built.
    EXPECT_EQ(s.FindEdge(1, 1), 0);
    EXPECT_EQ(s.FindEdge(0, 7), 0);
    EXPECT_EQ(vxSurface().FindEdge(0, 1), 0);
}

TEST(SurfaceTopology, TetrahedronAndItsDefects) {
    const vxSurface tetra = MakeSurface(tetraPoints, tetraIndexes);
    EXPECT_EQ(tetra.edges.Num(), 7);
    // Starts at 1 to skip the placeholder, whose slots say nothing about triangles.
    for (int i = 1; i < tetra.edges.Num(); i++) {
        EXPECT_GE(tetra.edges[i].triFirstIndex[0], 0);
        EXPECT_GE(tetra.edges[i].triFirstIndex[1], 0);
    }
    EXPECT_TRUE(tetra.IsClosed());
    EXPECT_TRUE(tetra.IsConnected());
    EXPECT_TRUE(tetra.IsPolytope(0.01f));

    // Without the last face, the three edges around it keep one triangle each. The other faces
    // still meet in pairs at vertex 0's edges, so the surface stays connected.
    std::vector<int> open(tetraIndexes.begin(), tetraIndexes.end() - 3);
    const vxSurface opened = MakeSurface(tetraPoints, open);
    EXPECT_FALSE(opened.IsClosed());
    EXPECT_FALSE(opened.IsPolytope(0.01f));
    EXPECT_TRUE(opened.IsConnected());

    const vxSurface apart = MakeSurface(
        {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 0, 0), vxVec3(5, 0, 0), vxVec3(5, 1, 0), vxVec3(6, 0, 0)},
        {0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(apart.IsConnected());
    EXPECT_FALSE(vxSurface().IsConnected());
}

TEST(SurfaceTopology, PolytopeNeedsConvexityAndOutwardFaces) {
    std::vector<vxVec3> dented = CubePoints();
    // Corner 7 moves from (1, 1, 1) halfway to the centre. Closedness depends on the indexes alone
    // and survives, but the face diagonals 4-7, 1-7 and 2-7 now fold inward, so the shape is no
    // longer convex.
    dented[7] = vxVec3(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(MakeSurface(dented, CubeIndexes()).IsClosed());
    EXPECT_FALSE(MakeSurface(dented, CubeIndexes()).IsPolytope(0.01f));

    std::vector<int> inverted = CubeIndexes();
    for (size_t i = 0; i < inverted.size(); i += 3) {
        // Swapping two corners reverses a triangle. The shape is still the convex cube, but its
        // normals point inward.
        std::swap(inverted[i + 1], inverted[i + 2]);
    }
    EXPECT_FALSE(MakeSurface(CubePoints(), inverted).IsPolytope(0.01f));

    // A closed surface with a degenerate triangle is no polytope.
    std::vector<vxVec3> flat = tetraPoints;
    // This point is the midpoint between vertices 1 and 2, so face 1 3 2 has no area. The
    // tolerance of 100 is far larger than the model, so distances to planes cannot be what rejects
    // it.
    flat[3] = vxVec3(0.5f, 0.5f, 0.0f);
    EXPECT_FALSE(MakeSurface(flat, tetraIndexes).IsPolytope(100.0f));
}

TEST(SurfacePlane, DistanceAndSide) {
    // With this plane the distance of a point is its z, so the heights below can be compared
    // exactly.
    const vxPlane up(0, 0, 1, 0);
    struct Case {
        std::vector<float> heights;
        float distance;
        int side;
    };
    // When the vertices lie on one side, the distance is that of the nearest one, with its sign;
    // when they straddle the plane it is 0. The side uses the tolerance of 0.1 instead: heights of
    // 0.05 and -0.05 count as on the plane, while 0.05 with 2 and 3 counts as front.
    const Case cases[] = {
        {{3, 2, 5}, 2, PLANESIDE_FRONT},         {{-3, -2, -5}, -2, PLANESIDE_BACK},
        {{-1, 2, 5}, 0, PLANESIDE_CROSS},        {{0.05f, -0.05f, 0}, 0, PLANESIDE_ON},
        {{0.05f, 2, 3}, 0.05f, PLANESIDE_FRONT},
    };
    for (const Case& c : cases) {
        std::vector<vxVec3> points;
        for (float h : c.heights) {
            points.push_back(vxVec3(1, 2, h));
        }
        const vxSurface s = MakeSurface(points, {0, 1, 2});
        EXPECT_EQ(s.PlaneDistance(up), c.distance);
        EXPECT_EQ(s.PlaneSide(up, 0.1f), c.side);
    }
    EXPECT_EQ(vxSurface().PlaneDistance(up), 1e30f);
    EXPECT_EQ(vxSurface().PlaneSide(up, 0.1f), PLANESIDE_ON);
}

TEST(SurfacePlane, NegativeZeroTouchCountsAsStraddling) {
    // Every term of the distance is -0 for this vertex, so it lies at exactly -0.
    const vxPlane up(0, 0, 1, -0.0f);
    const vxSurface s = MakeSurface({vxVec3(-0.0f, -0.0f, -0.0f), vxVec3(1, 0, 1), vxVec3(0, 1, 2)}, {0, 1, 2});
    // Guards the setup: if the distance came out as +0, the checks below would prove nothing.
    ASSERT_TRUE(std::signbit(up.Distance(s.vertices[0].position)));
    const float d = s.PlaneDistance(up);
    EXPECT_EQ(d, 0.0f);
    // EXPECT_EQ treats 0 and -0 as equal, so the sign bit needs its own check.
    EXPECT_FALSE(std::signbit(d));
}

TEST(SurfaceRay, BackFaceCullingAndNearestCrossing) {
    const vxSurface up = Triangle(0, true);
    float scale;
    // From above, the triangle runs clockwise as seen from the start: it faces the ray.
    EXPECT_TRUE(up.RayIntersection(vxVec3(0.2f, 0.2f, 5), vxVec3(0, 0, -1), scale, false));
    EXPECT_FLOAT_EQ(scale, 5.0f);
    EXPECT_FALSE(up.RayIntersection(vxVec3(0.2f, 0.2f, 5), vxVec3(0, 0, -1), scale, true));
    // A miss still writes scale, replacing the 5 left by the call before.
    EXPECT_EQ(scale, 1e30f);
    // From below it runs counter-clockwise: found even when culling.
    EXPECT_TRUE(up.RayIntersection(vxVec3(0.2f, 0.2f, -5), vxVec3(0, 0, 1), scale, true));
    EXPECT_FLOAT_EQ(scale, 5.0f);
    // Outside the triangle.
    EXPECT_FALSE(up.RayIntersection(vxVec3(0.8f, 0.8f, 5), vxVec3(0, 0, -1), scale, false));
    EXPECT_EQ(scale, 1e30f);

    // Two layers, one facing each way: the smallest |scale| wins, even behind the start.
    vxSurface layers = MakeSurface(
        {vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 10), vxVec3(1, 0, 10), vxVec3(0, 1, 10)},
        {0, 1, 2, 3, 4, 5});
    // The lower layer is met at 3 and the upper one, behind the start, at -7. From height 8 they
    // are at 8 and -2.
    EXPECT_TRUE(layers.RayIntersection(vxVec3(0.2f, 0.2f, 3), vxVec3(0, 0, -1), scale, false));
    EXPECT_FLOAT_EQ(scale, 3.0f);
    EXPECT_TRUE(layers.RayIntersection(vxVec3(0.2f, 0.2f, 8), vxVec3(0, 0, -1), scale, false));
    EXPECT_FLOAT_EQ(scale, -2.0f);
    // Culling drops the lower layer (facing +z, met moving down) but keeps the upper one.
    EXPECT_TRUE(layers.RayIntersection(vxVec3(0.2f, 0.2f, 3), vxVec3(0, 0, -1), scale, true));
    EXPECT_FLOAT_EQ(scale, -7.0f);
}

TEST(SurfaceRay, CubeFromOutsideAndDegenerateFaces) {
    // The rays below pass through (0.1, 0.2), off the diagonals x = y of the top and bottom faces,
    // so each face is crossed inside one triangle.
    const vxSurface cube = MakeSurface(CubePoints(), CubeIndexes());
    float scale;
    EXPECT_TRUE(cube.RayIntersection(vxVec3(0.1f, 0.2f, 10), vxVec3(0, 0, -1), scale, false));
    EXPECT_FLOAT_EQ(scale, 9.0f);
    // Culling keeps only the far face, met from inside.
    EXPECT_TRUE(cube.RayIntersection(vxVec3(0.1f, 0.2f, 10), vxVec3(0, 0, -1), scale, true));
    EXPECT_FLOAT_EQ(scale, 11.0f);

    // A crossed degenerate triangle is no hit, and does not hide the triangles after it.
    const vxSurface sliver = MakeSurface({vxVec3(0, 0, 0), vxVec3(0, 0, 0), vxVec3(0, 0, 0)}, {0, 1, 2});
    EXPECT_FALSE(sliver.RayIntersection(vxVec3(0, 0, 5), vxVec3(0, 0, -1), scale, false));
    const vxSurface sliverThenFace = MakeSurface(
        {vxVec3(0, 0, 0), vxVec3(0, 0, 0), vxVec3(0, 0, 0), vxVec3(-1, -1, -2), vxVec3(-1, 2, -2), vxVec3(2, -1, -2)},
        {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(sliverThenFace.RayIntersection(vxVec3(0, 0, 5), vxVec3(0, 0, -1), scale, false));
    EXPECT_FLOAT_EQ(scale, 7.0f);
    // Edges but no vertices read: a surface without triangles finds nothing.
    EXPECT_FALSE(vxSurface().RayIntersection(vxVec3(0, 0, 5), vxVec3(0, 0, -1), scale, false));
}

TEST(SurfaceRay, SegmentMustReachTheSurface) {
    const vxSurface up = Triangle(0, true);
    EXPECT_FALSE(up.LineIntersection(vxVec3(0.2f, 0.2f, 5), vxVec3(0.2f, 0.2f, 1)));
    EXPECT_TRUE(up.LineIntersection(vxVec3(0.2f, 0.2f, 5), vxVec3(0.2f, 0.2f, -1)));
    EXPECT_TRUE(up.LineIntersection(vxVec3(0.2f, 0.2f, -1), vxVec3(0.2f, 0.2f, 5)));
    // The segment climbs from 5 to 7 while the triangle lies at 0, so its line meets the triangle
    // only behind the start.
    EXPECT_FALSE(Triangle(0, false).LineIntersection(vxVec3(0.2f, 0.2f, 5), vxVec3(0.2f, 0.2f, 7)));
}
