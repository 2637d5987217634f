// Derived surface data on small hand-made meshes: silhouette edges and their order, closed
// hulls, duplicate and mirrored vertices, tangent frames, deform topology and the repairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfLocal.h"
#include "renderer/world/RenderCVars.h"
#include "tests/support/TestCommon.h"

namespace {

// Filled by brace lists in the order x, y, z, s, t, so {5, 6, 5, 0.5f, 0.5f} is a position (5, 6,
// 5) with texture coordinates (0.5, 0.5). Normals and tangents have no place here; a test that
// needs them sets them on the surface that Make returns.
struct vertSpec_t {
    float x, y, z, s, t;
};

// Each test starts with newly initialised surface allocators and an empty message record. Tests
// own the surfaces they make and free them with R_FreeStaticTriSurfNow, so a block still in use
// afterwards shows that something was left behind.
class TriSurfDerivedTest : public testing::Test {
protected:
    void SetUp() override {
        // The allocators come up before the message record is cleared, so the warnings and printed
        // text a test compares come from that test alone.
        R_InitTriSurfData();
        testCommon.Reset();
    }
    void TearDown() override {
        // The variable is global and one test ends with it off. Restoring it here also covers a
        // test that returns early from a failed ASSERT.
        r_useSilRemap.SetBool(true);
        R_ShutdownTriSurfData();
    }

    // Builds only vertices and indexes; silhouette indexes, edges, planes and frames are left for
    // the test to derive. Indexes are copied without a check, so a test may pass one that is out
    // of range. The caller frees the result.
    static triSurf_t* Make(const std::vector<vertSpec_t>& verts, const std::vector<int>& indexes) {
        triSurf_t* tri = R_AllocStaticTriSurf();
        tri->numVerts = static_cast<int>(verts.size());
        R_AllocStaticTriSurfVerts(tri, tri->numVerts);
        for (int i = 0; i < tri->numVerts; i++) {
            vxDrawVert& v = tri->verts[i];
            // Clears the whole vertex, not just the two fields set below. Normals and tangents
            // start at zero, and tests that compare vertices with memcmp see defined bytes
            // throughout.
            memset(&v, 0, sizeof(v));
            v.position.Set(verts[i].x, verts[i].y, verts[i].z);
            v.texCoord.Set(verts[i].s, verts[i].t);
        }
        tri->numIndexes = static_cast<int>(indexes.size());
        R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
        for (int k = 0; k < tri->numIndexes; k++) {
            tri->indexes[k] = indexes[k];
        }
        return tri;
    }

    // A cube from -8 to 8: four vertices a face, two triangles a face, wound clockwise seen
    // from outside (the engine's front side).
    static triSurf_t* MakeCube() {
        // Each row goes round its face counterclockwise seen from outside; the index pattern
        // further down reverses that. For +x the first two sides are (0, 16, 0) and (0, 0, 16),
        // whose cross product points along +x.
        static const float corners[6][4][3] = {
            {{8, -8, -8}, {8, 8, -8}, {8, 8, 8}, {8, -8, 8}},      // +x
            {{-8, 8, -8}, {-8, -8, -8}, {-8, -8, 8}, {-8, 8, 8}},  // -x
            {{8, 8, -8}, {-8, 8, -8}, {-8, 8, 8}, {8, 8, 8}},      // +y
            {{-8, -8, -8}, {8, -8, -8}, {8, -8, 8}, {-8, -8, 8}},  // -y
            {{-8, -8, 8}, {8, -8, 8}, {8, 8, 8}, {-8, 8, 8}},      // +z
            {{-8, 8, -8}, {8, 8, -8}, {8, -8, -8}, {-8, -8, -8}},  // -z
        };
        // Every face gets the same square in the same direction, so all twelve triangles have the
        // same texture orientation and the plain cube needs no mirrored copies.
        static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::vector<vertSpec_t> verts;
        std::vector<int> indexes;
        for (int f = 0; f < 6; f++) {
            for (int c = 0; c < 4; c++) {
                verts.push_back({corners[f][c][0], corners[f][c][1], corners[f][c][2], st[c][0], st[c][1]});
            }
            const int b = f * 4;
            // Swapping the last two corners of each triangle turns the counterclockwise rows into
            // clockwise triangles. Face 1 has b = 4 and yields (4, 6, 5) and (4, 7, 6), which
            // share the diagonal between 4 and 6 in opposite directions.
            for (int k : {b, b + 2, b + 1, b, b + 3, b + 2}) {
                indexes.push_back(k);
            }
        }
        return Make(verts, indexes);
    }
};

// The order is ascending by plane1, then by plane2; edges with both planes equal may stand in any
// order. A failed ASSERT here leaves only this helper, and the calling test goes on.
void ExpectEdgesSorted(const triSurf_t* tri) {
    for (int e = 1; e < tri->numSilEdges; e++) {
        const silEdge_t& a = tri->silEdges[e - 1];
        const silEdge_t& b = tri->silEdges[e];
        ASSERT_TRUE(a.plane1 < b.plane1 || (a.plane1 == b.plane1 && a.plane2 <= b.plane2)) << e;
    }
}

// The SIMD processor normalises with the fast reciprocal square root, good to about 2e-3.
const float FAST_UNIT = 4e-3f;

// Both tangents must have unit length and be perpendicular to the normal; the angle between the
// two tangents is not tested. Vertices with zero tangents fail, so this suits only surfaces where
// every vertex lies in a triangle with some texture area.
void ExpectOrthonormalFrames(const triSurf_t* tri) {
    for (int i = 0; i < tri->numVerts; i++) {
        const vxDrawVert& v = tri->verts[i];
        EXPECT_NEAR(v.normal.Length(), 1.0f, FAST_UNIT) << i;
        for (int k = 0; k < 2; k++) {
            EXPECT_NEAR(v.tangents[k].Length(), 1.0f, FAST_UNIT) << i;
            EXPECT_NEAR(v.tangents[k] * v.normal, 0.0f, FAST_UNIT) << i;
        }
    }
}

TEST_F(TriSurfDerivedTest, ACubeIsAClosedHullWithEighteenEdgesAndSharedPositions) {
    triSurf_t* tri = MakeCube();
    R_CleanupTriSurf(tri, true, true, false);
    EXPECT_EQ(tri->numVerts, 24);
    EXPECT_EQ(tri->numIndexes, 36);
    // Twelve triangles have 36 sides and every side is shared by two of them, which leaves 18
    // edges: the 12 of the cube and one diagonal on each of its 6 faces.
    EXPECT_EQ(tri->numSilEdges, 18);
    EXPECT_TRUE(tri->closedHull);
    ExpectEdgesSorted(tri);
    // silIndexes names one vertex for each distinct position, so the 24 vertices come down to the
    // 8 corners.
    std::set<int> positions(tri->silIndexes, tri->silIndexes + 36);
    EXPECT_EQ(positions.size(), 8u);
    for (int e = 0; e < tri->numSilEdges; e++) {
        const silEdge_t& edge = tri->silEdges[e];
        // Planes are numbered like triangles, 0 to 11 here. An edge with no second triangle would
        // carry the triangle count, 12, as plane2, so staying below it means that both sides are
        // present.
        EXPECT_LT(edge.plane1, edge.plane2);
        EXPECT_LT(edge.plane2, 12);
        // Edges are written in the merged vertex numbers, so both ends must occur among the
        // silhouette indexes.
        EXPECT_TRUE(positions.count(edge.vert1) && positions.count(edge.vert2));
    }
    // Of the 24 vertices 8 stand for their positions, and the other 16 are duplicates.
    EXPECT_EQ(tri->numDupVerts, 16);
    for (int p = 0; p < tri->numDupVerts; p++) {
        // dupVerts is a flat list of pairs: the duplicate first, then the vertex that stands for
        // its position, which has the lower number.
        const int d = tri->dupVerts[p * 2];
        const int f = tri->dupVerts[p * 2 + 1];
        EXPECT_LT(f, d);
        EXPECT_TRUE(tri->verts[d].position == tri->verts[f].position);
    }
    EXPECT_EQ(tri->numMirrorVerts, 0);
    EXPECT_TRUE(tri->bounds[0] == vxVec3(-8, -8, -8));
    EXPECT_TRUE(tri->bounds[1] == vxVec3(8, 8, 8));
    EXPECT_TRUE(tri->tangentsDerived);
    EXPECT_TRUE(tri->facePlanesDerived);
    ASSERT_NE(tri->facePlanes, nullptr);
    EXPECT_NEAR(tri->facePlanes[0].Normal().x, 1.0f, FAST_UNIT);  // +x face points out
    ExpectOrthonormalFrames(tri);
    EXPECT_TRUE(testCommon.warnings.empty());
    R_FreeStaticTriSurfNow(tri);
    // The derived arrays belong to the surface, so freeing it must empty their allocators as well.
    EXPECT_EQ(silEdgeArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(dupVertArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(planeArrays.GetNumUsedBlocks(), 0);
}

TEST_F(TriSurfDerivedTest, SilhouetteEdgesOfSmallMeshes) {
    struct edgeCase_t {
        const char* name;
        std::vector<vertSpec_t> verts;
        std::vector<int> indexes;
        // Each entry reads plane1, plane2, vert1, vert2, and the vertices run in the winding
        // direction of plane1. In the open quad, {0, 1, 2, 0} is the diagonal from 2 to 0 in
        // triangle 0, which triangle 1 runs from 0 to 2. An open side has the triangle count as
        // plane2: 1 for the single triangle, 2 for the quad.
        std::vector<silEdge_t> edges;  // sorted
        bool closed;
    };
    const std::vector<vertSpec_t> quad = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    const std::vector<vertSpec_t> tetra = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {0, 0, 1, 1, 1}};
    const edgeCase_t cases[] = {
        {"triangle", quad, {0, 1, 2}, {{0, 1, 0, 1}, {0, 1, 1, 2}, {0, 1, 2, 0}}, false},
        {"open quad",
         quad,
         {0, 1, 2, 0, 2, 3},
         {{0, 1, 2, 0}, {0, 2, 0, 1}, {0, 2, 1, 2}, {1, 2, 2, 3}, {1, 2, 3, 0}},
         false},
        {"tetrahedron",
         tetra,
         {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2},
         {{0, 1, 1, 0}, {0, 2, 2, 1}, {0, 3, 0, 2}, {1, 2, 1, 3}, {1, 3, 3, 0}, {2, 3, 2, 3}},
         true},
    };
    for (const edgeCase_t& c : cases) {
        triSurf_t* tri = Make(c.verts, c.indexes);
        // The edges use the merged vertex numbers, so silIndexes has to be filled first.
        R_BuildSilIndexes(tri);
        R_BuildSilEdges(tri);
        EXPECT_EQ(tri->closedHull, c.closed) << c.name;
        // The loop below reads c.edges at every index up to numSilEdges, so a wrong count has to
        // end the test here.
        ASSERT_EQ(tri->numSilEdges, static_cast<int>(c.edges.size())) << c.name;
        // Edges equal in both keys may come in either order.
        std::multiset<std::vector<int>> got, want;
        // The plane keys are compared place by place, while complete edges are compared as a
        // multiset. The single triangle needs this: its three edges all have the keys (0, 1), so
        // their order among themselves is open.
        for (int e = 0; e < tri->numSilEdges; e++) {
            const silEdge_t& g = tri->silEdges[e];
            got.insert({g.plane1, g.plane2, g.vert1, g.vert2});
            want.insert({c.edges[e].plane1, c.edges[e].plane2, c.edges[e].vert1, c.edges[e].vert2});
            EXPECT_EQ(g.plane1, c.edges[e].plane1) << c.name << " edge " << e;
            EXPECT_EQ(g.plane2, c.edges[e].plane2) << c.name << " edge " << e;
        }
        EXPECT_EQ(got, want) << c.name;
        R_FreeStaticTriSurfNow(tri);
    }
}

TEST_F(TriSurfDerivedTest, InconsistentEdgesAreWarnedAboutAndGetEdgesOfTheirOwn) {
    const std::vector<vertSpec_t> verts = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, -1, 0, 0, 0}, {0, 0, 1, 0, 0}};
    // In the first case both triangles run 0 to 1 in the same direction, so nothing is paired and
    // 3 + 3 sides give 6 edges. In the second, triangle 1 runs 1 to 0 and pairs with triangle 0;
    // triangle 2 is the third on that edge and gets its own, so 9 sides less one pair give 8.
    struct warnCase_t {
        std::vector<int> indexes;
        int edges;
        const char* warning;
    } cases[] = {
        {{0, 1, 2, 0, 1, 3}, 6, "1 duplicated edge directions, 0 tripled edges"},
        {{0, 1, 2, 1, 0, 3, 1, 0, 4}, 8, "0 duplicated edge directions, 1 tripled edges"},
    };
    for (const warnCase_t& c : cases) {
        // Drops the warning of the previous case, so that the count of one below holds for each
        // case by itself.
        testCommon.Reset();
        triSurf_t* tri = Make(verts, c.indexes);
        R_BuildSilIndexes(tri);
        R_BuildSilEdges(tri);
        EXPECT_EQ(tri->numSilEdges, c.edges) << c.warning;
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_EQ(testCommon.warnings[0], c.warning);
        R_FreeStaticTriSurfNow(tri);
    }
}

TEST_F(TriSurfDerivedTest, PositionsMergeOnlyWithTheSilhouetteRemapOn) {
    // Vertices 3 and 4 lie on the positions of 1 and 2 but have other texture coordinates, so a
    // merge here shows that position alone decides.
    const std::vector<vertSpec_t> verts = {{0, 0, 0, 0, 0},       {1, 0, 0, 1, 0},       {0, 1, 0, 0, 1},
                                           {1, 0, 0, 0.5f, 0.5f}, {0, 1, 0, 0.2f, 0.2f}, {1, 1, 0, 0, 0}};
    for (bool remap : {true, false}) {
        r_useSilRemap.SetBool(remap);
        triSurf_t* tri = Make(verts, {0, 1, 2, 4, 3, 5});
        R_BuildSilIndexes(tri);
        R_BuildDupVerts(tri);
        // With the remap on, 4 becomes 2 and 3 becomes 1, the first vertex at each position. With
        // it off, the silhouette indexes simply repeat the indexes.
        const std::vector<int> expected =
            remap ? std::vector<int>{0, 1, 2, 2, 1, 5} : std::vector<int>{0, 1, 2, 4, 3, 5};
        EXPECT_EQ(std::vector<int>(tri->silIndexes, tri->silIndexes + 6), expected);
        if (remap) {
            ASSERT_EQ(tri->numDupVerts, 2);
            // Two pairs: 3 duplicates 1, and 4 duplicates 2.
            EXPECT_EQ(std::vector<int>(tri->dupVerts, tri->dupVerts + 4), (std::vector<int>{3, 1, 4, 2}));
        } else {
            EXPECT_EQ(tri->numDupVerts, 0);
            // Without duplicates there is no array at all, so readers have to go by numDupVerts.
            EXPECT_EQ(tri->dupVerts, nullptr);
        }
        R_FreeStaticTriSurfNow(tri);
    }
}

TEST_F(TriSurfDerivedTest, AVertexUsedInBothTextureOrientationsIsCopiedForTheMirroredTriangle) {
    // Triangle 0 is positive, triangle 1 mirrored; vertices 1 and 2 belong to both.
    triSurf_t* tri = Make({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 0, 0}}, {0, 1, 2, 1, 3, 2});
    // The sign of the texture area decides. Triangle 0 maps to (0,0), (1,0), (0,1) with a signed
    // cross product of +1; triangle 1 maps to (1,0), (0,0), (0,1) with -1. Vertex 3 occurs only in
    // the mirrored triangle and therefore needs no copy.
    R_SplitMirroredVerts(tri);
    EXPECT_EQ(tri->numMirrorVerts, 2);
    EXPECT_EQ(tri->numVerts, 6);
    // mirrorVerts[j] is the source of the j-th appended vertex: 4 copies 1 and 5 copies 2.
    // Triangle 0 keeps the originals, and the mirrored triangle moves to the copies.
    EXPECT_EQ(std::vector<int>(tri->mirrorVerts, tri->mirrorVerts + 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::vector<int>(tri->indexes, tri->indexes + 6), (std::vector<int>{0, 1, 2, 4, 3, 5}));
    EXPECT_EQ(memcmp(&tri->verts[4], &tri->verts[1], sizeof(vxDrawVert)), 0);
    EXPECT_EQ(memcmp(&tri->verts[5], &tri->verts[2], sizeof(vxDrawVert)), 0);
    R_FreeStaticTriSurfNow(tri);
}

TEST_F(TriSurfDerivedTest, AMirroredCubeSplitsItsSharedVerticesAndStaysClosed) {
    // The eight corners shared by all faces, textured by one planar projection: the far side
    // of the cube sees the texture mirrored, and each corner lies on faces of both kinds.
    triSurf_t* tri = MakeCube();
    R_BuildSilIndexes(tri);
    // With the merged numbers as real indexes, every face uses the same vertex at a corner. The
    // other 16 vertices are then unused, and their removal leaves 8.
    memcpy(tri->indexes, tri->silIndexes, static_cast<size_t>(tri->numIndexes) * sizeof(int32_t));
    R_RemoveUnusedVerts(tri);
    ASSERT_EQ(tri->numVerts, 8);
    for (int i = 0; i < tri->numVerts; i++) {
        const vxVec3& p = tri->verts[i].position;
        // The z terms slant the projection. Without them the side faces would collapse to lines in
        // the texture and have no area to take an orientation or tangents from. The corner (8, 8,
        // 8) gets (1.125, 1.25).
        tri->verts[i].texCoord.Set(0.5f + p.x / 16 + p.z / 64, 0.5f + p.y / 16 + p.z / 32);
    }
    R_CleanupTriSurf(tri, true, true, false);
    EXPECT_TRUE(tri->closedHull);
    // The copies lie on the positions of their sources and merge with them for the silhouette, so
    // splitting neither opens the hull nor adds edges.
    EXPECT_EQ(tri->numSilEdges, 18);
    ASSERT_GT(tri->numMirrorVerts, 0);
    EXPECT_EQ(tri->numVerts, 8 + tri->numMirrorVerts);
    // Every copy shares its source's position, so it is a duplicate of it.
    EXPECT_EQ(tri->numDupVerts, tri->numMirrorVerts);
    for (int j = 0; j < tri->numMirrorVerts; j++) {
        EXPECT_TRUE(tri->verts[8 + j].position == tri->verts[tri->mirrorVerts[j]].position);
    }
    // No vertex is left in triangles of both orientations.
    std::vector<int> orientation(tri->numVerts, 0);
    for (int k = 0; k < tri->numIndexes; k += 3) {
        const vxVec2& a = tri->verts[tri->indexes[k]].texCoord;
        const vxVec2& b = tri->verts[tri->indexes[k + 1]].texCoord;
        const vxVec2& c = tri->verts[tri->indexes[k + 2]].texCoord;
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // 0 in the table means not yet seen, so the sign is stored as -1 or 1. The first triangle
        // to use a vertex sets it, and every later one has to agree.
        const int o = area < 0 ? -1 : 1;
        for (int j = 0; j < 3; j++) {
            int& seen = orientation[tri->indexes[k + j]];
            EXPECT_TRUE(seen == 0 || seen == o) << "vertex " << tri->indexes[k + j];
            seen = o;
        }
    }
    ExpectOrthonormalFrames(tri);
    R_FreeStaticTriSurfNow(tri);
}

TEST_F(TriSurfDerivedTest, DuplicateVerticesCombineNormalsPairByPair) {
    // Vertices 0, 5 and 9 share the origin; each is in one triangle, facing +z, +x and +y.
    std::vector<vertSpec_t> verts(10, {0, 0, 0, 0, 0});
    verts[1] = {1, 0, 0, 1, 0};
    verts[2] = {0, 1, 0, 0, 1};
    verts[3] = {0, 1, 0, 1, 0};
    verts[4] = {0, 0, 1, 0, 1};
    verts[6] = {0, 0, 1, 1, 0};
    verts[7] = {1, 0, 0, 0, 1};
    // Vertex 8 is in no triangle. The three triangles share no vertex number, so without the pairs
    // below each origin vertex would keep the plain normal of its own triangle.
    triSurf_t* tri = Make(verts, {0, 2, 1, 5, 4, 3, 9, 7, 6});
    // The pairs are set by hand and name only the origin: (5, 0) and (9, 0). Other vertices
    // coincide too, such as 2 and 3, but are not listed and so are not combined.
    tri->numDupVerts = 2;
    // Taken from the allocator that R_FreeStaticTriSurfNow returns the array to; two pairs need
    // four ints.
    tri->dupVerts = dupVertArrays.Alloc(4);
    const int pairs[4] = {5, 0, 9, 0};
    memcpy(tri->dupVerts, pairs, sizeof(pairs));
    R_DeriveTriSurfTangents(tri, false);
    const float h = std::sqrt(0.5f);
    struct normalCase_t {
        int vertex;
        vxVec3 normal;
    } cases[] = {{5, vxVec3(h, 0, h)}, {9, vxVec3(0, h, h)}, {0, vxVec3(0, h, h)}};
    for (const normalCase_t& c : cases) {
        EXPECT_NEAR(tri->verts[c.vertex].normal.x, c.normal.x, FAST_UNIT) << c.vertex;
        EXPECT_NEAR(tri->verts[c.vertex].normal.y, c.normal.y, FAST_UNIT) << c.vertex;
        EXPECT_NEAR(tri->verts[c.vertex].normal.z, c.normal.z, FAST_UNIT) << c.vertex;
    }
    // Planes had nowhere to go but a temporary.
    EXPECT_EQ(tri->facePlanes, nullptr);
    // The flag may be set while the array is null, so code that reads planes must test the pointer
    // as well.
    EXPECT_TRUE(tri->facePlanesDerived);
    EXPECT_TRUE(tri->tangentsDerived);
    // Derived surfaces are left alone.
    tri->verts[0].normal.Set(5, 5, 5);
    // A second derivation would replace the deliberately odd normal (5, 5, 5). Since the surface
    // counts as derived, the call returns without touching it, and the request for planes does not
    // create any either.
    R_DeriveTriSurfTangents(tri, true);
    EXPECT_TRUE(tri->verts[0].normal == vxVec3(5, 5, 5));
    EXPECT_EQ(tri->facePlanes, nullptr);
    // The missing array is filled here although facePlanesDerived is already set. Plane 1 belongs
    // to triangle 1, which faces +x.
    R_DeriveFacePlanes(tri);
    ASSERT_NE(tri->facePlanes, nullptr);
    EXPECT_NEAR(tri->facePlanes[1].Normal().x, 1.0f, FAST_UNIT);
    R_FreeStaticTriSurfNow(tri);
}

TEST_F(TriSurfDerivedTest, KeptNormalsGetPerpendicularTangentsAndFlatTexturesNone) {
    triSurf_t* tri = Make({{0, 0, 0, 0, 0},
                           {1, 0, 0, 1, 0},
                           {0, 1, 0, 0, 1},
                           {5, 5, 5, 0.5f, 0.5f},
                           {6, 5, 5, 0.5f, 0.5f},
                           {5, 6, 5, 0.5f, 0.5f}},
                          {0, 1, 2, 3, 4, 5});
    for (int i = 0; i < tri->numVerts; i++) {
        // 0.6 and 0.8 make a unit normal that is not the one of either triangle, so a recomputed
        // normal would show.
        tri->verts[i].normal.Set(0, 0.6f, 0.8f);
    }
    // With false as the first flag the normals stay as given and only the tangents are derived
    // from the texture.
    R_CleanupTriSurf(tri, false, true, false);
    for (int i = 0; i < 3; i++) {
        const vxDrawVert& v = tri->verts[i];
        EXPECT_TRUE(v.normal == vxVec3(0, 0.6f, 0.8f));
        EXPECT_NEAR(v.tangents[0].Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(v.tangents[0] * v.normal, 0.0f, 1e-4f);
        EXPECT_NEAR(v.tangents[1] * v.normal, 0.0f, 1e-4f);
        // In this triangle s grows along x, which is already perpendicular to the normal, so
        // making the tangent perpendicular leaves it at (1, 0, 0).
        EXPECT_NEAR(v.tangents[0].x, 1.0f, 1e-4f);  // along increasing s
    }
    // All three corners have the same texture coordinates, so the texture gives no direction and
    // the tangents stay exactly zero.
    for (int i = 3; i < 6; i++) {
        EXPECT_TRUE(tri->verts[i].tangents[0] == vxVec3(0, 0, 0)) << i;
        EXPECT_TRUE(tri->verts[i].tangents[1] == vxVec3(0, 0, 0)) << i;
    }
    R_FreeStaticTriSurfNow(tri);
}

TEST_F(TriSurfDerivedTest, DominantTrianglesTakeTheLargestAreaAndFloorTheScales) {
    // Vertex 0 is in a small triangle and a large one; vertices 4 to 6 only in a flat one.
    triSurf_t* tri = Make({{0, 0, 0, 0, 0},
                           {1, 0, 0, 1, 0},
                           {0, 1, 0, 0, 1},
                           {0, 3, 0, 0, 1},
                           {7, 7, 7, 0, 0},
                           {7, 7, 7, 1, 0},
                           {7, 7, 7, 0, 1}},
                          {0, 1, 2, 0, 1, 3, 4, 5, 6});
    R_DeriveDominantTris(tri);
    ASSERT_NE(tri->dominantTris, nullptr);
    // Triangle (0, 1, 3) has three times the area of (0, 1, 2), so it wins for vertex 0 and
    // supplies the other two corners.
    EXPECT_EQ(tri->dominantTris[0].vert2, 1);
    EXPECT_EQ(tri->dominantTris[0].vert3, 3);
    // The scale is one over the length of the cross product of two sides: (1, 0, 0) and (0, 3, 0)
    // give a length of 3.
    EXPECT_NEAR(tri->dominantTris[0].normalScale, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(tri->dominantTris[2].vert2, 0);  // corners after the vertex, in winding order
    EXPECT_EQ(tri->dominantTris[2].vert3, 1);
    EXPECT_EQ(tri->dominantTris[5].vert2, 6);
    EXPECT_EQ(tri->dominantTris[5].vert3, 4);
    // All corners of this triangle coincide, so the cross product has length 0. The length is held
    // at 0.001 or more, which gives a scale of 1000 instead of a division by zero.
    EXPECT_EQ(tri->dominantTris[5].normalScale, 1.0f / 0.001f);
    EXPECT_EQ(tri->dominantTris[0].bitangentScale, 1.0f);
    R_DeriveUnsmoothedTangents(tri);
    EXPECT_TRUE(tri->tangentsDerived);
    // Triangle (0, 1, 3) runs counterclockwise seen from +z, so its front side faces -z.
    EXPECT_NEAR(tri->verts[0].normal.z, -1.0f, 1e-4f);  // clockwise from the front
    R_FreeStaticTriSurfNow(tri);
    EXPECT_EQ(dominantTriArrays.GetNumUsedBlocks(), 0);
}

TEST_F(TriSurfDerivedTest, DeformInfoKeepsTheTopologyAndFreesAllOfIt) {
    triSurf_t* cube = MakeCube();
    // The cube is used again after the first info is freed, which works only because the info
    // holds arrays of its own.
    for (bool unsmoothed : {false, true}) {
        deformInfo_t* info =
            R_BuildDeformInfo(cube->numVerts, cube->verts, cube->numIndexes, cube->indexes, unsmoothed);
        EXPECT_EQ(info->numSourceVerts, 24);
        EXPECT_EQ(info->numOutputVerts, 24);
        EXPECT_EQ(info->numIndexes, 36);
        EXPECT_EQ(info->numSilEdges, 18);
        EXPECT_EQ(info->numDupVerts, 16);
        EXPECT_EQ(memcmp(info->indexes, cube->indexes, 36 * sizeof(int32_t)), 0);
        EXPECT_EQ(info->dominantTris != nullptr, unsmoothed);
        // Two index arrays of 36 ints take 288 bytes, 18 edges of 16 bytes another 288 and 16
        // pairs of 8 bytes 128, in all 704 plus the record. The unsmoothed form adds 24 dominant
        // triangles of 20 bytes, or 480.
        const int expected =
            36 * 4 * 2 + 18 * 16 + 16 * 8 + (unsmoothed ? 24 * 20 : 0) + static_cast<int>(sizeof(deformInfo_t));
        EXPECT_EQ(R_DeformInfoMemory(info), expected);
        // A surface borrowing the topology leaves it in place when freed.
        triSurf_t* frame = R_AllocStaticTriSurf();
        // With this flag set, freeing the surface leaves indexes and edges to their owner. Without
        // it they would be released here and again by R_FreeDeformInfo.
        frame->topologyBorrowed = true;
        frame->indexes = info->indexes;
        frame->silEdges = info->silEdges;
        R_FreeStaticTriSurfNow(frame);
        // Edges are sorted by plane1 and triangle 0 has edges, so the first entry must still read
        // 0.
        EXPECT_EQ(info->silEdges[0].plane1, 0);
        R_FreeDeformInfo(info);
    }
    R_FreeStaticTriSurfNow(cube);
    // With the cube gone too, every count has to be zero, including that of the vertex arrays,
    // which the build could only have used for its own work.
    EXPECT_EQ(vertexArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(indexArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(silIndexArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(silEdgeArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(dupVertArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(dominantTriArrays.GetNumUsedBlocks(), 0);
}

TEST_F(TriSurfDerivedTest, ABadIndexStopsTheBuildsWithoutLeaking) {
    // With three vertices the valid indexes are 0 to 2, so 3 is the first one past the end.
    triSurf_t* tri = Make({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, {0, 1, 3});
    std::string error;
    try {
        R_BuildDeformInfo(tri->numVerts, tri->verts, tri->numIndexes, tri->indexes, false);
    } catch (const vxTestError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "R_RangeCheckIndexes: index out of range");
    // The one vertex array and one index array belong to tri. Anything the build had allocated
    // must be gone by the time the error reaches the caller.
    EXPECT_EQ(vertexArrays.GetNumUsedBlocks(), 1);
    EXPECT_EQ(indexArrays.GetNumUsedBlocks(), 1);
    // Cleared so that the text of the first error cannot satisfy the second comparison.
    error.clear();
    try {
        R_CleanupTriSurf(tri, true, true, false);
    } catch (const vxTestError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "R_RangeCheckIndexes: index out of range");
    R_FreeStaticTriSurfNow(tri);
}

TEST_F(TriSurfDerivedTest, RepairsRemoveDegenerateAndDuplicateTrianglesAndUnusedVertices) {
    // Vertices 2 and 3 share a position, so in silhouette indexes (0, 2, 3) becomes (0, 2, 2),
    // which has no area although its three indexes differ.
    const std::vector<vertSpec_t> verts = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}};
    triSurf_t* tri = Make(verts, {0, 1, 2, 0, 2, 3, 1, 2, 0, 0, 2, 1});
    R_BuildSilIndexes(tri);
    R_RemoveDegenerateTriangles(tri);  // (0, 2, 3) has two equal positions
    EXPECT_EQ(testCommon.printed, "removed 1 degenerate triangles\n");
    EXPECT_EQ(std::vector<int>(tri->indexes, tri->indexes + tri->numIndexes),
              (std::vector<int>{0, 1, 2, 1, 2, 0, 0, 2, 1}));
    // Forgets the first message, so the comparison below sees only what the next repair prints.
    testCommon.Reset();
    R_RemoveDuplicateTriangles(tri);  // (1, 2, 0) repeats (0, 1, 2); (0, 2, 1) is the back side
    EXPECT_EQ(testCommon.printed, "removed 1 duplicated triangles\n");
    EXPECT_EQ(std::vector<int>(tri->indexes, tri->indexes + tri->numIndexes), (std::vector<int>{0, 1, 2, 0, 2, 1}));
    // Both index arrays have to close up in step, since entry k of one belongs to entry k of the
    // other.
    EXPECT_EQ(std::vector<int>(tri->silIndexes, tri->silIndexes + tri->numIndexes),
              (std::vector<int>{0, 1, 2, 0, 2, 1}));
    R_FreeStaticTriSurfNow(tri);

    // A, unused, B, C: the later vertices move down by one.
    triSurf_t* sparse = Make({{1, 0, 0, 0, 0}, {9, 9, 9, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}, {0, 2, 3});
    R_RemoveUnusedVerts(sparse);
    EXPECT_EQ(sparse->numVerts, 3);
    // Dropping vertex 1 moves 2 to 1 and 3 to 2, and the indexes follow their vertices.
    EXPECT_EQ(std::vector<int>(sparse->indexes, sparse->indexes + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sparse->verts[1].position.x, 2.0f);
    EXPECT_EQ(sparse->verts[2].position.x, 3.0f);
    sparse->indexes[1] = 7;
    std::string error;
    try {
        R_RemoveUnusedVerts(sparse);
    } catch (const vxTestError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "R_RemoveUnusedVerts: bad index");
    // The bad index is found before anything is moved or renumbered, so the surface is the same
    // after the error as before.
    EXPECT_EQ(sparse->numVerts, 3);
    EXPECT_EQ(sparse->indexes[1], 7);
    R_FreeStaticTriSurfNow(sparse);
}

TEST_F(TriSurfDerivedTest, FlippingTurnsNormalsAndWinding) {
    triSurf_t* tri = Make({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}}, {0, 1, 2, 1, 3, 2});
    tri->verts[0].normal.Set(0, 0, 1);
    tri->verts[3].normal.Set(0.6f, 0, -0.8f);
    R_FlipTriSurf(tri);
    EXPECT_TRUE(tri->verts[0].normal == vxVec3(0, 0, -1));
    EXPECT_TRUE(tri->verts[3].normal == vxVec3(-0.6f, 0, 0.8f));
    // The first two corners of each triangle change places: (0, 1, 2) becomes (1, 0, 2) and (1, 3,
    // 2) becomes (3, 1, 2). Normals are negated as well, so both descriptions of the front side
    // stay in agreement.
    EXPECT_EQ(std::vector<int>(tri->indexes, tri->indexes + 6), (std::vector<int>{1, 0, 2, 3, 1, 2}));
    R_FreeStaticTriSurfNow(tri);
}

}  // namespace
