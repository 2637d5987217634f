// Trace models: every shape closed and consistently wound with outward planes, the fixed
// numbering of the closed shapes, the side limits and their messages, edge normals, polygon
// models and their volume, moving, shrinking and comparing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/math/Angles.h"
#include "tests/core/geometry/CommonResetFixture.h"
#include "tests/core/geometry/TraceModelTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

using TraceModelShapes = CommonResetTest;
using TraceModelPolygon = CommonResetTest;
using TraceModelMove = CommonResetTest;
using TraceModelCompare = CommonResetTest;

// Mean of the vertices, used by the checks as a point inside the model: for a solid convex shape
// an average of its corners lies strictly behind each face. It divides by numVertices, so the
// model must have been built first.
vxVec3 Centroid(const vxTraceModel& trm) {
    vxVec3 sum(0, 0, 0);
    for (int i = 0; i < trm.numVertices; i++) {
        sum += trm.vertices[i];
    }
    return sum * (1.0f / trm.numVertices);
}

// Closed loops, every edge used once in each direction, planes through their vertices and
// facing away from the rest of the model, counter-clockwise seen from outside, V - E + F = 2.
// A polygon volume serves mass properties only and has no polygon or model bounds to check.
void ExpectClosedAndWound(const vxTraceModel& trm, const std::string& name) {
    // VolumeFromPolygon leaves the flat polygon's bounds on the volume. For the unit square
    // extruded by 1, bounds stay at z = 0 while the back vertices lie at z = -1, so a bounds check
    // would fail on a correct volume.
    const bool checkBounds = trm.type != TRACEMODEL_POLYGONVOLUME;
    SCOPED_TRACE(name);
    // The ASSERT lines leave this function at once on failure, so the loops below don't run with
    // counts beyond the model's fixed limits. The EXPECT lines report and carry on.
    ASSERT_GE(trm.numVertices, 4);
    ASSERT_LE(trm.numVertices, MAX_TRACE_MODEL_VERTICES);
    ASSERT_LE(trm.numEdges, MAX_TRACE_MODEL_EDGES);
    ASSERT_LE(trm.numPolygons, MAX_TRACE_MODEL_POLYGONS);
    EXPECT_EQ(trm.numVertices - trm.numEdges + trm.numPolygons, 2);

    // Edges are numbered from 1 because the sign of a polygon's edge entry gives the walking
    // direction and 0 has no sign. Slot 0 of both counters therefore stays unused.
    std::vector<int> forward(trm.numEdges + 1, 0);
    std::vector<int> backward(trm.numEdges + 1, 0);
    const vxVec3 centre = Centroid(trm);
    // The extent is measured from the vertices and not taken from trm.bounds, which is itself
    // under test and may differ from what the vertices reach.
    vxBounds extent;
    extent.Clear();
    for (int v = 0; v < trm.numVertices; v++) {
        extent.AddPoint(trm.vertices[v]);
    }
    // The tolerance grows with the model. A cube of side 2 has a diagonal of about 3.46, so eps is
    // about 0.0035; a fixed value would be too strict for large shapes or too loose for small
    // ones.
    const float eps = 1e-3f * (extent[1] - extent[0]).Length();
    for (int p = 0; p < trm.numPolygons; p++) {
        SCOPED_TRACE("polygon " + std::to_string(p));
        const vxTraceModelPolygon& poly = trm.polygons[p];
        ASSERT_GE(poly.numEdges, 3);
        ASSERT_LE(poly.numEdges, MAX_TRACE_MODEL_POLYGON_EDGES);
        vxVec3 newell(0, 0, 0);
        for (int j = 0; j < poly.numEdges; j++) {
            const int e = poly.edges[j];
            // This must come before the counters and the vertex lookups, since they index arrays
            // with this number.
            ASSERT_TRUE(e != 0 && std::abs(e) <= trm.numEdges) << e;
            (e > 0 ? forward : backward)[std::abs(e)]++;
            // The modulo pairs the last edge with the first, so the loop is also checked for
            // closing on itself.
            const int next = poly.edges[(j + 1) % poly.numEdges];
            EXPECT_EQ(EndOf(trm, e), StartOf(trm, next)) << "loop breaks after edge " << e;
            const vxVec3& a = trm.vertices[StartOf(trm, e)];
            const vxVec3& b = trm.vertices[EndOf(trm, e)];
            // Summing these cross products gives twice the area vector of the loop. It points to
            // the side from which the loop runs counter-clockwise, and for a closed loop the
            // choice of reference point cancels out.
            newell += (a - centre).Cross(b - centre);
            // Planes are stored as normal * p = dist. Testing just the start of each edge is
            // enough, because in a closed loop each corner is the start of one edge.
            EXPECT_NEAR(poly.normal * a, poly.dist, eps) << "vertex off its plane";
            for (int axis = 0; checkBounds && axis < 3; axis++) {
                EXPECT_GE(a[axis], poly.bounds[0][axis] - eps);
                EXPECT_LE(a[axis], poly.bounds[1][axis] + eps);
            }
        }
        EXPECT_NEAR(poly.normal.Length(), 1.0f, 1e-4f);
        EXPECT_GT(newell * poly.normal, 0.0f) << "not counter-clockwise seen from outside";
        // The centre has to be behind the plane by more than the tolerance, so a flat model or a
        // flipped normal fails here even if the winding agrees with that normal.
        EXPECT_LT(poly.normal * centre - poly.dist, -eps) << "normal points inwards";
        // With all vertices on or behind each face plane the shape is convex. This also applies to
        // models whose convex flag is false, such as a polygon volume.
        for (int v = 0; v < trm.numVertices; v++) {
            EXPECT_LE(poly.normal * trm.vertices[v] - poly.dist, eps) << "vertex " << v << " in front";
        }
    }
    // One use in each direction means two faces meet at the edge and wind the same way. Two
    // forward uses would mean that one of the faces is flipped.
    for (int e = 1; e <= trm.numEdges; e++) {
        EXPECT_EQ(forward[e], 1) << "edge " << e;
        EXPECT_EQ(backward[e], 1) << "edge " << e;
    }
    for (int v = 0; checkBounds && v < trm.numVertices; v++) {
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_GE(trm.vertices[v][axis], trm.bounds[0][axis] - eps) << "vertex " << v;
            EXPECT_LE(trm.vertices[v][axis], trm.bounds[1][axis] + eps) << "vertex " << v;
        }
    }
}

// The two polygons of every edge, for edge-normal checks.
void EdgePolygons(const vxTraceModel& trm, int edge, int polys[2]) {
    int found = 0;
    for (int p = 0; p < trm.numPolygons; p++) {
        for (int j = 0; j < trm.polygons[p].numEdges; j++) {
            // The sign is dropped because the two faces walk a shared edge in opposite directions.
            // The bound on found protects the two-element result; counting uses per direction is
            // left to ExpectClosedAndWound.
            if (std::abs(trm.polygons[p].edges[j]) == edge && found < 2) {
                polys[found++] = p;
            }
        }
    }
    ASSERT_EQ(found, 2);
}

// Builds the list that both the closedness test and the edge-normal test walk, so a shape added
// here gets both checks. One model is set up again and again, which also runs each setup over the
// remains of the previous shape.
std::vector<NamedShape> ClosedShapes() {
    std::vector<NamedShape> shapes;
    auto add = [&](const std::string& name, const vxTraceModel& trm) { shapes.push_back({name, trm}); };
    vxTraceModel trm;
    // Sides of 8, 3 and 7 around the centre (1, 2.5, 5.5): unequal and away from the origin, so
    // swapped axes or a forgotten centre would show.
    const vxBounds skewed = MakeBounds(-3, 1, 2, 5, 4, 9);
    trm.SetupBox(skewed);
    add("box", trm);
    trm.SetupBox(2.0f);
    add("box size", trm);
    trm.SetupOctahedron(skewed);
    add("octahedron", trm);
    trm.SetupDodecahedron(skewed);
    add("dodecahedron", trm);
    trm.SetupDodecahedron(10.0f);
    add("dodecahedron size", trm);
    // 3 and 10 are the smallest and largest side counts a cylinder is built with;
    // CylinderSideLimits covers requests outside that range.
    for (int sides : {3, 4, 7, 10}) {
        trm.SetupCylinder(skewed, sides);
        add("cylinder " + std::to_string(sides), trm);
    }
    // A cone goes up to 15 sides, more than a cylinder, because each side adds one vertex, two
    // edges and one face instead of two, three and one.
    for (int sides : {3, 5, 8, 15}) {
        trm.SetupCone(skewed, sides);
        add("cone " + std::to_string(sides), trm);
    }
    trm.SetupCone(8.0f, 4.0f, 6);
    add("cone size", trm);
    trm.SetupCylinder(8.0f, 4.0f, 6);
    add("cylinder size", trm);
    trm.SetupBone(4.0f, 2.0f);
    add("bone", trm);
    // Length 0.1 against width 4 makes faces meet almost back to back, which gives
    // EdgeNormalsOfEveryShape sharp edges to test.
    trm.SetupBone(0.1f, 4.0f);
    add("flat bone", trm);

    const vxVec3 pentagon[5] = {vxVec3(0, 0, 1), vxVec3(2, 0, 1), vxVec3(3, 1, 1), vxVec3(1, 3, 1), vxVec3(-1, 1, 1)};
    vxTraceModel polygon;
    polygon.SetupPolygon(pentagon, 5);
    // The source polygon is a separate model because the result is written into the argument. Here
    // trm is overwritten and polygon stays as it was.
    polygon.VolumeFromPolygon(trm, 0.5f);
    add("polygon volume", trm);

    // A turn about several axes leaves no face of the box-like shapes axial, so normals, distances
    // and bounds must really be recomputed for the checks to pass.
    const vxMat3 turn = vxAngles(30.0f, 45.0f, 10.0f).ToMat3();
    trm.SetupDodecahedron(skewed);
    trm.Rotate(turn);
    trm.Translate(vxVec3(10, -20, 30));
    add("moved dodecahedron", trm);
    trm.SetupCylinder(skewed, 7);
    trm.Rotate(turn);
    add("rotated cylinder", trm);
    trm.SetupBone(3.0f, 1.0f);
    trm.Rotate(turn);
    add("rotated bone", trm);
    return shapes;
}

}  // namespace

TEST_F(TraceModelShapes, EveryShapeIsClosedAndConsistentlyWound) {
    for (const NamedShape& shape : ClosedShapes()) {
        ExpectClosedAndWound(shape.trm, shape.name);
    }
    EXPECT_EQ("", testCommon.printed);
}

// Non-sharp edge normals have dot product 1 with both faces; sharp ones point out of the edge
// at length 10/3, perpendicular to it.
TEST_F(TraceModelShapes, EdgeNormalsOfEveryShape) {
    for (const NamedShape& shape : ClosedShapes()) {
        SCOPED_TRACE(shape.name);
        const vxTraceModel& trm = shape.trm;
        const vxVec3 centre = Centroid(trm);
        // Entry 0 is the unused slot of the signed edge numbering, and its normal is expected to
        // be zero.
        EXPECT_TRUE(trm.edges[0].normal == vxVec3(0, 0, 0));
        for (int e = 1; e <= trm.numEdges; e++) {
            int polys[2];
            EdgePolygons(trm, e, polys);
            const vxVec3& n0 = trm.polygons[polys[0]].normal;
            const vxVec3& n1 = trm.polygons[polys[1]].normal;
            const vxVec3& normal = trm.edges[e].normal;
            const vxVec3& a = trm.vertices[trm.edges[e].vertex[0]];
            const vxVec3& b = trm.vertices[trm.edges[e].vertex[1]];
            // For a normal with dot product 1 against both faces the length is sqrt(2 / (1 + n0 *
            // n1)). At 0 that is 1.41, at -0.7 about 2.58, and towards -1 it grows without limit,
            // hence the fixed length for sharper edges.
            if (n0 * n1 >= -0.7f) {
                // Dot product 1 with both faces means that moving an edge point by s along this
                // normal takes it exactly s away from each of the two planes.
                EXPECT_NEAR(normal * n0, 1.0f, 1e-3f) << "edge " << e;
                EXPECT_NEAR(normal * n1, 1.0f, 1e-3f) << "edge " << e;
            } else {
                EXPECT_NEAR(normal.Length(), 3.3333333f, 1e-3f) << "edge " << e;
                vxVec3 dir = b - a;
                dir.Normalize();
                EXPECT_NEAR(normal * dir, 0.0f, 1e-3f) << "edge " << e;
                // Length and perpendicularity alone would also accept the opposite vector;
                // comparing with the direction from the centre to the edge's midpoint settles the
                // sign.
                EXPECT_GT(normal * ((a + b) * 0.5f - centre), 0.0f) << "edge " << e;
            }
        }
    }
}

TEST_F(TraceModelShapes, BoxFromBounds) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(trm.type, TRACEMODEL_BOX);
    EXPECT_TRUE(trm.convex);
    vxVec3 corners[8];
    // Box vertices use the corner order of ToPoints, so code may index either one with the same
    // number. Corner 6 is the maximum corner.
    trm.bounds.ToPoints(corners);
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(trm.vertices[i] == corners[i]) << "corner " << i;
    }
    EXPECT_TRUE(trm.vertices[6] == vxVec3(1, 2, 3));
    // Faces come in the order -z, +z, -y, +x, +y, -x. A distance is measured along the outward
    // normal, so the face at z = -3 has (-1) * (-3) = 3, not -3.
    const float dists[6] = {3, 3, 2, 1, 2, 1};
    const vxVec3 normals[6] = {vxVec3(0, 0, -1), vxVec3(0, 0, 1), vxVec3(0, -1, 0),
                               vxVec3(1, 0, 0),  vxVec3(0, 1, 0), vxVec3(-1, 0, 0)};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(trm.polygons[i].dist, dists[i]) << i;
        EXPECT_TRUE(trm.polygons[i].normal == normals[i]) << i;
    }
    // The +x face is flat, so its own bounds have no thickness in x: both ends are 1.
    EXPECT_EQ(trm.polygons[3].bounds[0].x, 1.0f);
    EXPECT_EQ(trm.polygons[3].bounds[1].x, 1.0f);
    EXPECT_EQ(trm.polygons[3].bounds[0].y, -2.0f);
    // A negative entry is the same edge walked from its second vertex to its first. Edges 2 and 11
    // are walked forwards here, 6 and 10 backwards.
    const int polygon3[4] = {2, 11, -6, -10};
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(trm.polygons[3].edges[j], polygon3[j]);
    }
    // The edge between the -z and -y faces. With perpendicular faces the edge normal is simply the
    // sum of the two: (0, 0, -1) + (0, -1, 0).
    EXPECT_TRUE(trm.edges[1].normal == vxVec3(0, -1, -1)) << trm.edges[1].normal.ToString();
    EXPECT_TRUE(trm.offset == vxVec3(0, 0, 0));
    EXPECT_TRUE(trm.bounds == MakeBounds(-1, -2, -3, 1, 2, 3));
}

TEST_F(TraceModelShapes, OctahedronAndDodecahedronFillTheirBounds) {
    const vxBounds b = MakeBounds(2, 4, 6, 4, 8, 12);
    vxTraceModel oct;
    oct.SetupOctahedron(b);
    // The six vertices sit at the centres of the box faces, in the order +x, -x, +y, -y, +z, -z
    // around the centre (3, 6, 9).
    const vxVec3 faceCentres[6] = {vxVec3(4, 6, 9), vxVec3(2, 6, 9),  vxVec3(3, 8, 9),
                                   vxVec3(3, 4, 9), vxVec3(3, 6, 12), vxVec3(3, 6, 6)};
    for (int i = 0; i < 6; i++) {
        EXPECT_TRUE(oct.vertices[i] == faceCentres[i]) << i << " " << oct.vertices[i].ToString();
    }
    EXPECT_TRUE(oct.offset == vxVec3(3, 6, 9));

    // A dodecahedron of a cube is regular: every vertex at one radius, every edge one length,
    // and it touches each face of the cube.
    vxTraceModel dod;
    dod.SetupDodecahedron(2.0f);
    EXPECT_EQ(dod.type, TRACEMODEL_DODECAHEDRON);
    const float radius = dod.vertices[0].Length();
    vxBounds reached;
    reached.Clear();
    for (int i = 0; i < dod.numVertices; i++) {
        EXPECT_NEAR(dod.vertices[i].Length(), radius, 1e-5f) << i;
        reached.AddPoint(dod.vertices[i]);
    }
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(reached[0][axis], -1.0f, 1e-5f) << axis;
        EXPECT_NEAR(reached[1][axis], 1.0f, 1e-5f) << axis;
    }
    // Edge 1 is the yardstick for the others: the test asks for equal lengths and doesn't fix the
    // length itself.
    const vxVec3 edge1 = dod.vertices[dod.edges[1].vertex[1]] - dod.vertices[dod.edges[1].vertex[0]];
    for (int e = 1; e <= dod.numEdges; e++) {
        const vxVec3 d = dod.vertices[dod.edges[e].vertex[1]] - dod.vertices[dod.edges[e].vertex[0]];
        EXPECT_NEAR(d.Length(), edge1.Length(), 1e-5f) << "edge " << e;
    }
    // Works out to about (0.382, 1, 0), a vertex on the cube's +y face. This ties down the vertex
    // numbering and scale, which the symmetric checks above would not notice changing.
    EXPECT_TRUE(dod.vertices[8] == vxVec3(0.3568221f * 2 * 0.53523314f, 0.93417233f * 2 * 0.53523314f, 0));
}

TEST_F(TraceModelShapes, CylinderSideLimits) {
    struct Case {
        int requested;
        int built;
        const char* printed;
    };
    const char* vertices = "WARNING: vxTraceModel::SetupCylinder: too many vertices\n";
    const char* sides = "WARNING: vxTraceModel::SetupCylinder: too many sides\n";
    // The cases keep pointers into this string, so it must be declared before the table and
    // outlive it. The vertex message comes before the side message.
    const std::string both = std::string(vertices) + sides;
    // A cylinder needs two vertices per side. 16 sides need 32 and draw just the side message, 17
    // need 34 and draw both. Requests below 3, negative ones included, build 3 sides.
    const Case cases[] = {
        {-5, 3, ""},
        {2, 3, ""},
        {3, 3, ""},
        {10, 10, ""},
        {11, 10, sides},
        {16, 10, sides},
        {17, 10, both.c_str()},
        {100, 10, both.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // Messages pile up in testCommon.printed, so without a reset per case a later case would
        // also see the warnings of earlier ones.
        testCommon.Reset();
        vxTraceModel trm;
        trm.SetupCylinder(MakeBounds(-1, -1, -1, 1, 1, 1), c.requested);
        EXPECT_EQ(testCommon.printed, c.printed);
        EXPECT_EQ(trm.type, TRACEMODEL_CYLINDER);
        // A prism with n sides has 2n vertices, 3n edges and n + 2 faces. For 10 sides that is 20
        // - 30 + 12 = 2, as a closed shape requires.
        EXPECT_EQ(trm.numVertices, 2 * c.built);
        EXPECT_EQ(trm.numEdges, 3 * c.built);
        EXPECT_EQ(trm.numPolygons, c.built + 2);
        ExpectClosedAndWound(trm, "cylinder");
    }
}

TEST_F(TraceModelShapes, ConeSideLimits) {
    struct Case {
        int requested;
        int built;
        std::string printed;
    };
    const std::string vertices = "WARNING: vxTraceModel::SetupCone: too many vertices\n";
    const std::string edges = "WARNING: vxTraceModel::SetupCone: too many edges\n";
    const std::string polygons = "WARNING: vxTraceModel::SetupCone: too many polygons\n";
    // A cone needs n + 1 vertices, 2n edges and n + 1 faces. The face limit is hit at 16 sides (17
    // faces), the edge limit at 17 (34 edges) and the vertex limit at 32 (33 vertices), so the
    // messages join one by one.
    const Case cases[] = {
        {0, 3, ""},
        {2, 3, ""},
        {15, 15, ""},
        {16, 15, polygons},
        {17, 15, edges + polygons},
        {31, 15, edges + polygons},
        {32, 15, vertices + edges + polygons},
        {40, 15, vertices + edges + polygons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        testCommon.Reset();
        vxTraceModel trm;
        trm.SetupCone(MakeBounds(-1, -1, -1, 1, 1, 1), c.requested);
        EXPECT_EQ(testCommon.printed, c.printed);
        EXPECT_EQ(trm.numVertices, c.built + 1);
        EXPECT_EQ(trm.numEdges, 2 * c.built);
        EXPECT_EQ(trm.numPolygons, c.built + 1);
        ExpectClosedAndWound(trm, "cone");
    }
}

TEST_F(TraceModelShapes, CylinderAndConeNumbering) {
    vxTraceModel cyl;
    // With four sides, vertices 0 to 3 form the bottom ring and 4 to 7 the top. Edges 1 to 4 run
    // round the bottom, 5 to 8 round the top, and 9 to 12 stand upright.
    cyl.SetupCylinder(MakeBounds(-2, -1, 0, 2, 1, 4), 4);
    EXPECT_TRUE(cyl.vertices[0] == vxVec3(2, 0, 0));
    EXPECT_TRUE(cyl.vertices[4] == vxVec3(2, 0, 4));
    EXPECT_NEAR(cyl.vertices[1].y, 1.0f, 1e-6f);
    const int side3[4] = {4, 9, -8, -12};  // the last side wraps to vertex 0's upright edge
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(cyl.polygons[3].edges[j], side3[j]);
    }
    // The bottom ring is walked backwards so that it is counter-clockwise seen from below, where
    // its normal points. The top uses its ring forwards. The caps follow the sides, as polygons n
    // and n + 1.
    const int bottom[4] = {-4, -3, -2, -1};
    const int top[4] = {5, 6, 7, 8};
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(cyl.polygons[4].edges[j], bottom[j]);
        EXPECT_EQ(cyl.polygons[5].edges[j], top[j]);
    }
    EXPECT_EQ(cyl.polygons[0].bounds[0].z, 0.0f);
    EXPECT_EQ(cyl.polygons[0].bounds[1].z, 4.0f);

    vxTraceModel cone;
    cone.SetupCone(MakeBounds(10, 10, 0, 20, 20, 10), 6);
    EXPECT_EQ(cone.type, TRACEMODEL_CONE);
    // The apex comes after the base ring, as vertex n, centred at the top of the bounds. The
    // offset is the middle of the box, z = 5, not the apex.
    EXPECT_TRUE(cone.vertices[6] == vxVec3(15, 15, 10));
    EXPECT_TRUE(cone.offset == vxVec3(15, 15, 5));
    // The last side again wraps round: base edge 6 leads back to vertex 0, edge 7 climbs from
    // there to the apex, and edge 12 is walked down to vertex 5.
    const int side5[3] = {6, 7, -12};
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(cone.polygons[5].edges[j], side5[j]);
    }

    // The size form puts the apex at the origin and the base 8 below it, unlike the bounds form,
    // where the box decides the position.
    cone.SetupCone(8.0f, 4.0f, 5);
    EXPECT_TRUE(cone.vertices[5] == vxVec3(0, 0, 0));
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(cone.vertices[i].z, -8.0f);
    }
    // The bounds are the box asked for, not what the vertices reach. With five sides the lowest x
    // is 2 * cos(144 degrees), about -1.62, yet the bounds say -2.
    EXPECT_TRUE(cone.bounds == MakeBounds(-2, -2, -8, 2, 2, 0));
}

TEST_F(TraceModelShapes, Bone) {
    vxTraceModel trm;
    trm.SetupBone(4.0f, 2.0f);
    EXPECT_EQ(trm.type, TRACEMODEL_BONE);
    // The first argument is the length along z, the second the width along x. The shape is
    // lopsided in y, from -1 to 0.5.
    EXPECT_TRUE(trm.bounds == MakeBounds(-1, -1, -2, 1, 0.5f, 2));
    // The offset stays at the origin although the middle of these bounds is at y = -0.25, so it
    // can't be derived from the bounds for a bone.
    EXPECT_TRUE(trm.offset == vxVec3(0, 0, 0));
    EXPECT_TRUE(trm.vertices[2] == vxVec3(1, 0.5f, 0));
    // ComputeEdgeNormals returns the number of sharp edges, those that get the fixed-length
    // normal.
    EXPECT_EQ(trm.ComputeEdgeNormals(), 0);
}

TEST_F(TraceModelShapes, SharpEdgeCounts) {
    vxTraceModel trm;
    trm.SetupBox(2.0f);
    EXPECT_EQ(trm.ComputeEdgeNormals(), 0);
    trm.SetupOctahedron(2.0f);
    EXPECT_EQ(trm.ComputeEdgeNormals(), 0);
    trm.SetupDodecahedron(2.0f);
    EXPECT_EQ(trm.ComputeEdgeNormals(), 0);

    // Squashed flat, the bone's middle edges (4, 5, 6) join nearly opposite faces.
    trm.SetupBone(0.1f, 4.0f);
    EXPECT_EQ(trm.ComputeEdgeNormals(), 3);
    for (int e = 4; e <= 6; e++) {
        // The two nearly opposite faces look up and down, so the outward direction of their shared
        // edge lies almost in the horizontal plane.
        EXPECT_NEAR(trm.edges[e].normal.z, 0.0f, 1e-5f) << e;
        EXPECT_NEAR(trm.edges[e].normal.Length(), 3.3333333f, 1e-4f) << e;
    }
    // Half sizes 10, 10 and 0.1 give face normals along (0.1, 0.1, 10). Across the four equator
    // edges their dot product is about -0.9996, far below -0.7; edges between two upper or two
    // lower faces stay close to 1.
    trm.SetupOctahedron(MakeBounds(-10, -10, -0.1f, 10, 10, 0.1f));
    EXPECT_EQ(trm.ComputeEdgeNormals(), 4);
}

TEST_F(TraceModelShapes, RepeatedAndChangedSetups) {
    const vxBounds first = MakeBounds(-1, -1, -1, 1, 1, 1);
    const vxBounds second = MakeBounds(0, 2, 4, 3, 5, 9);
    vxTraceModel fresh;
    vxTraceModel reused;
    fresh.SetupOctahedron(second);
    reused.SetupOctahedron(first);
    // The second setup has the same type but other bounds. Comparing with a model built once shows
    // that nothing of the first size remains in vertices, planes or bounds.
    reused.SetupOctahedron(second);
    for (int i = 0; i < fresh.numVertices; i++) {
        EXPECT_TRUE(fresh.vertices[i] == reused.vertices[i]) << i;
    }
    for (int i = 0; i < fresh.numPolygons; i++) {
        EXPECT_TRUE(fresh.polygons[i].normal == reused.polygons[i].normal) << i;
        EXPECT_EQ(fresh.polygons[i].dist, reused.polygons[i].dist) << i;
        EXPECT_TRUE(fresh.polygons[i].bounds == reused.polygons[i].bounds) << i;
    }
    EXPECT_TRUE(fresh.bounds == reused.bounds);

    // From one type to another and back rebuilds the topology each time.
    reused.SetupCylinder(first, 10);
    reused.SetupDodecahedron(first);
    reused.SetupBone(2.0f, 1.0f);
    reused.SetupBox(second);
    ExpectClosedAndWound(reused, "box after other shapes");
    EXPECT_EQ(reused.numPolygons, 6);
}

TEST_F(TraceModelShapes, BoxSetupAfterRotateRestoresAxialFaces) {
    vxTraceModel trm;
    trm.SetupBox(2.0f);
    // Rotate keeps the type as box, so the type alone doesn't tell a later SetupBox that the face
    // and edge normals are still axial; they have to be written again.
    trm.Rotate(vxAngles(0.0f, 30.0f, 0.0f).ToMat3());
    trm.SetupBox(MakeBounds(0, 0, 0, 1, 2, 3));
    vxTraceModel fresh;
    fresh.SetupBox(MakeBounds(0, 0, 0, 1, 2, 3));
    for (int i = 0; i < 6; i++) {
        EXPECT_TRUE(trm.polygons[i].normal == fresh.polygons[i].normal) << i;
    }
    for (int e = 1; e <= 12; e++) {
        EXPECT_TRUE(trm.edges[e].normal == fresh.edges[e].normal) << e;
    }
    ExpectClosedAndWound(trm, "box");
}

TEST_F(TraceModelShapes, DefaultState) {
    vxTraceModel trm;
    EXPECT_EQ(trm.type, TRACEMODEL_INVALID);
    EXPECT_EQ(trm.numVertices, 0);
    EXPECT_EQ(trm.numEdges, 0);
    EXPECT_EQ(trm.numPolygons, 0);
    EXPECT_TRUE(trm.bounds == bounds_zero);
    // Building first gives Clear something to remove; on a model that is already empty the checks
    // below would prove nothing.
    trm.SetupBox(1.0f);
    trm.Clear();
    EXPECT_EQ(trm.type, TRACEMODEL_INVALID);
    EXPECT_EQ(trm.numPolygons, 0);
}

TEST_F(TraceModelPolygon, Square) {
    const vxVec3 square[4] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)};
    vxTraceModel trm;
    trm.SetupPolygon(square, 4);
    EXPECT_EQ(trm.type, TRACEMODEL_POLYGON);
    // A polygon model is not marked convex, even when its outline is, as here.
    EXPECT_FALSE(trm.convex);
    EXPECT_EQ(trm.numVertices, 4);
    EXPECT_EQ(trm.numEdges, 4);
    // The flat polygon is stored as a front and a back face sharing the same four edges, which
    // still satisfies 4 - 4 + 2 = 2.
    EXPECT_EQ(trm.numPolygons, 2);
    EXPECT_TRUE(trm.polygons[0].normal == vxVec3(0, 0, 1));
    EXPECT_EQ(trm.polygons[0].dist, 0.0f);
    EXPECT_TRUE(trm.polygons[1].normal == vxVec3(0, 0, -1));
    EXPECT_EQ(trm.edges[1].vertex[0], 0);
    EXPECT_EQ(trm.edges[1].vertex[1], 1);
    // Front and back normals are exact opposites, so no vector has dot product 1 with both. The
    // edge normals of a polygon instead lie in its plane, with length 1, pointing out of the
    // outline.
    EXPECT_TRUE(trm.edges[1].normal == vxVec3(0, -1, 0));
    EXPECT_TRUE(trm.edges[2].normal == vxVec3(1, 0, 0));
    // The back face walks the front's edges in reverse order and direction, which turns its
    // winding round to match the opposite normal.
    const int back[4] = {-4, -3, -2, -1};
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(trm.polygons[0].edges[j], j + 1);
        EXPECT_EQ(trm.polygons[1].edges[j], back[j]);
    }
    EXPECT_TRUE(trm.offset == vxVec3(0.5f, 0.5f, 0));
    EXPECT_TRUE(trm.bounds == MakeBounds(0, 0, 0, 1, 1, 0));
    EXPECT_TRUE(trm.polygons[1].bounds == trm.bounds);
    EXPECT_EQ("", testCommon.printed);
}

TEST_F(TraceModelPolygon, PointLimits) {
    vxVec3 points[12];
    for (int i = 0; i < 12; i++) {
        const float angle = vxMath::TwoPi * i / 12.0f;
        points[i].Set(std::cos(angle), std::sin(angle), 2.0f);
    }
    vxTraceModel trm;
    trm.SetupPolygon(points, 12);
    EXPECT_EQ(testCommon.printed, "WARNING: vxTraceModel::SetupPolygon: too many vertices\n");
    EXPECT_EQ(trm.numVertices, 10);
    EXPECT_EQ(trm.polygons[0].numEdges, 10);
    // Surplus points are dropped from the end, so the first ten survive unchanged and edge 10
    // closes the outline from vertex 9 back to vertex 0.
    EXPECT_TRUE(trm.vertices[9] == points[9]);
    EXPECT_EQ(trm.edges[10].vertex[1], 0);

    // Fewer than three points make no plane: reported, and nothing is built.
    testCommon.Reset();
    // The model still holds ten vertices from the setup above, so the zero count below shows that
    // a refused setup also clears the old contents.
    trm.SetupPolygon(points, 2);
    EXPECT_EQ(testCommon.printed, "WARNING: vxTraceModel::SetupPolygon: too few vertices\n");
    EXPECT_EQ(trm.type, TRACEMODEL_INVALID);
    EXPECT_EQ(trm.numVertices, 0);
}

TEST_F(TraceModelPolygon, FromWinding) {
    vxWinding w;
    // The last two numbers of each point are texture coordinates, which a trace model has no place
    // for; just the positions are carried over.
    w.AddPoint(vxVec5(0, 0, 5, 0.25f, 0.5f));
    w.AddPoint(vxVec5(4, 0, 5, 1, 1));
    w.AddPoint(vxVec5(4, 2, 5, 2, 2));
    vxTraceModel trm;
    trm.SetupPolygonFromWinding(w);
    EXPECT_EQ(trm.numVertices, 3);
    EXPECT_TRUE(trm.vertices[1] == vxVec3(4, 0, 5));
    // The three points run counter-clockwise seen from above, so the front normal is +z and the
    // distance equals their height, 5.
    EXPECT_EQ(trm.polygons[0].dist, 5.0f);

    // Far more points than a polygon model holds: no fixed scratch array is overrun.
    vxWinding big;
    for (int i = 0; i < 200; i++) {
        const float angle = vxMath::TwoPi * i / 200.0f;
        big.AddPoint(vxVec3(std::cos(angle), std::sin(angle), 0.0f));
    }
    trm.SetupPolygonFromWinding(big);
    EXPECT_EQ(testCommon.printed, "WARNING: vxTraceModel::SetupPolygon: too many vertices\n");
    EXPECT_EQ(trm.numVertices, 10);
    // Just the leading points are kept, without resampling: the result covers the arc from 0 to
    // 16.2 degrees, not a coarser circle.
    EXPECT_TRUE(trm.vertices[9] == vxVec3(big[9].x, big[9].y, big[9].z));

    testCommon.Reset();
    vxWinding empty;
    trm.SetupPolygonFromWinding(empty);
    EXPECT_EQ(trm.type, TRACEMODEL_INVALID);
    EXPECT_EQ(testCommon.printed, "WARNING: vxTraceModel::SetupPolygon: too few vertices\n");
}

TEST_F(TraceModelPolygon, VolumeOfSquare) {
    const vxVec3 square[4] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)};
    vxTraceModel trm;
    trm.SetupPolygon(square, 4);
    vxTraceModel volume;
    trm.VolumeFromPolygon(volume, 1.0f);
    EXPECT_EQ(volume.type, TRACEMODEL_POLYGONVOLUME);
    EXPECT_EQ(volume.numVertices, 8);
    EXPECT_EQ(volume.numEdges, 12);
    EXPECT_EQ(volume.numPolygons, 6);
    for (int i = 0; i < 4; i++) {
        // The front face keeps the polygon's vertices, and the back ones follow in the same order,
        // moved by the thickness against the front normal.
        EXPECT_TRUE(volume.vertices[4 + i] == square[i] - vxVec3(0, 0, 1)) << i;
    }
    EXPECT_TRUE(volume.polygons[1].normal == vxVec3(0, 0, -1));
    // The back plane lies at z = -1 with normal (0, 0, -1), so its distance is (-1) * (-1) = 1.
    // The side faces start at polygon 2, where the side built on edge 1 faces -y.
    EXPECT_EQ(volume.polygons[1].dist, 1.0f);
    EXPECT_TRUE(volume.polygons[2].normal == vxVec3(0, -1, 0));
    EXPECT_EQ(volume.polygons[2].dist, 0.0f);
    EXPECT_FALSE(volume.convex);
    // Offset and bounds are those of the flat polygon and don't include the thickness, so they
    // must not be used to enclose the volume.
    EXPECT_TRUE(volume.offset == trm.offset);
    EXPECT_TRUE(volume.bounds == trm.bounds);
    // The polygon model itself is unchanged.
    EXPECT_EQ(trm.numVertices, 4);
    EXPECT_EQ(trm.type, TRACEMODEL_POLYGON);

    ExpectClosedAndWound(volume, "square volume");
    EXPECT_EQ("", testCommon.printed);
}

TEST_F(TraceModelPolygon, VolumeOfAClosedShapeIsRefused) {
    vxTraceModel cylinder;
    cylinder.SetupCylinder(MakeBounds(-1, -1, -1, 1, 1, 1), 10);  // 20 vertices: 40 would not fit
    vxTraceModel volume;
    // Filling the target first makes the outcome visible: a refusal has to empty it, so that a
    // caller can't go on with the old box.
    volume.SetupBox(1.0f);
    cylinder.VolumeFromPolygon(volume, 1.0f);
    EXPECT_EQ(testCommon.printed, "WARNING: vxTraceModel::VolumeFromPolygon: not a polygon model\n");
    EXPECT_EQ(volume.type, TRACEMODEL_INVALID);
    EXPECT_EQ(volume.numVertices, 0);
}

TEST_F(TraceModelMove, Translate) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(-1, -1, -1, 1, 1, 1));
    trm.Translate(vxVec3(1, 2, 3));
    // Moving a plane adds normal * translation to its distance: the +x face goes from 1 to 1 + 1 =
    // 2, the -z face from 1 to 1 - 3 = -2. Normals don't change.
    EXPECT_EQ(trm.polygons[3].dist, 2.0f);
    EXPECT_EQ(trm.polygons[0].dist, -2.0f);  // -z face now at z = 2
    EXPECT_TRUE(trm.offset == vxVec3(1, 2, 3));
    EXPECT_TRUE(trm.bounds == MakeBounds(0, 1, 2, 2, 3, 4));
    EXPECT_TRUE(trm.vertices[6] == vxVec3(2, 3, 4));
    EXPECT_TRUE(trm.polygons[3].bounds == MakeBounds(2, 1, 2, 2, 3, 4));
    ExpectClosedAndWound(trm, "translated box");
}

TEST_F(TraceModelMove, RotateTurnsEverythingButTheOffset) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(1, 2, 3, 3, 4, 7));
    const vxVec3 offset = trm.offset;
    // A quarter turn about z as row vectors: x goes to y, y to -x.
    const vxMat3 quarter(0, 1, 0, -1, 0, 0, 0, 0, 1);
    trm.Rotate(quarter);
    EXPECT_TRUE(trm.offset == offset);
    // The turn maps (x, y, z) to (-y, x, z), so corner (1, 2, 3) becomes (-2, 1, 3). In the same
    // way y from 2 to 4 becomes x from -4 to -2.
    EXPECT_TRUE(trm.vertices[0] == vxVec3(-2, 1, 3));
    EXPECT_TRUE(trm.bounds == MakeBounds(-4, 1, 3, -2, 3, 7)) << trm.bounds[0].ToString() << trm.bounds[1].ToString();
    // Faces keep their numbers when turned: polygon 3 was +x and now looks along +y, still at
    // distance 3 because rotation is about the origin.
    EXPECT_TRUE(trm.polygons[3].normal == vxVec3(0, 1, 0));
    EXPECT_EQ(trm.polygons[3].dist, 3.0f);
    // The type survives rotation, so a model of type box need not have axial faces.
    EXPECT_EQ(trm.type, TRACEMODEL_BOX);
    ExpectClosedAndWound(trm, "rotated box");
}

TEST_F(TraceModelMove, ShrinkBox) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(-1, -1, -1, 1, 1, 1));
    trm.Shrink(0.25f);
    for (int i = 0; i < 6; i++) {
        // Each face moves inwards by the margin, from 1 to 0.75, and the vertices follow to the
        // corners where the moved faces meet.
        EXPECT_EQ(trm.polygons[i].dist, 0.75f) << i;
    }
    for (int i = 0; i < 8; i++) {
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_EQ(std::fabs(trm.vertices[i][axis]), 0.75f) << i;
        }
    }
    // Bounds and offset keep describing the unshrunk model, so after Shrink the vertices no longer
    // reach the bounds.
    EXPECT_TRUE(trm.bounds == MakeBounds(-1, -1, -1, 1, 1, 1));
    EXPECT_TRUE(trm.offset == vxVec3(0, 0, 0));
}

TEST_F(TraceModelMove, ShrinkPolygonEdgeByEdge) {
    const vxVec3 square[4] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)};
    vxTraceModel trm;
    trm.SetupPolygon(square, 4);
    trm.Shrink(1.0f);  // every edge shorter than twice the margin
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(trm.vertices[i] == square[i]) << i;
    }

    // Each edge moves the vertices as the earlier edges left them; exactly twice the margin
    // is long enough.
    const vxVec3 frontNormal = trm.polygons[0].normal;
    for (float m : {0.1f, 0.5f}) {
        SCOPED_TRACE(m);
        trm.SetupPolygon(square, 4);
        trm.Shrink(m);
        // An independent double-precision walk over the edges. For margin 0.5, edge 0 pulls its
        // ends together at (0.5, 0); edge 1 is then 1.118 long and moves too; edge 2 has shrunk to
        // about 0.896, under twice the margin, and is skipped.
        double expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int e = 0; e < 4; e++) {
            double* a = expected[e];
            double* b = expected[(e + 1) % 4];
            const double dx = a[0] - b[0];
            const double dy = a[1] - b[1];
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len < 2.0 * m - 1e-9) {
                continue;
            }
            // dx and dy point from b to a, so subtracting moves a towards b and adding moves b
            // towards a, each by m. Both ends must be written back because the next edge starts
            // from b.
            a[0] -= m * dx / len;
            a[1] -= m * dy / len;
            b[0] += m * dx / len;
            b[1] += m * dy / len;
        }
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(trm.vertices[i].x, expected[i][0], 1e-5) << i;
            EXPECT_NEAR(trm.vertices[i].y, expected[i][1], 1e-5) << i;
            EXPECT_EQ(trm.vertices[i].z, 0.0f);
        }
    }
    // The vertices slide along edges within the polygon's plane, so the plane stays as it was, and
    // the bounds again keep their unshrunk size.
    EXPECT_TRUE(trm.polygons[0].normal == frontNormal);
    EXPECT_TRUE(trm.bounds == MakeBounds(0, 0, 0, 1, 1, 0));
}

TEST_F(TraceModelCompare, ClosedShapes) {
    vxTraceModel a;
    vxTraceModel b;
    a.SetupBox(MakeBounds(-1, -2, -3, 1, 2, 3));
    b.SetupBox(MakeBounds(-1, -2, -3, 1, 2, 3));
    EXPECT_TRUE(a.Compare(b));

    vxTraceModel other = a;
    other.SetupBox(MakeBounds(-1, -2, -3, 1, 2, 4));
    EXPECT_FALSE(a.Compare(other));
    // A four-sided cylinder has the same 8 vertices, 12 edges and 6 faces as the box, and here the
    // same bounds, so counts and bounds alone would call them equal.
    other.SetupCylinder(MakeBounds(-1, -2, -3, 1, 2, 3), 4);
    EXPECT_FALSE(a.Compare(other));
    other = a;
    // Position is part of the comparison: the same shape moved elsewhere is a different model.
    other.Translate(vxVec3(0, 0, 1));
    EXPECT_FALSE(a.Compare(other));

    vxTraceModel c8;
    vxTraceModel c9;
    c8.SetupCylinder(MakeBounds(-1, -1, -1, 1, 1, 1), 8);
    c9.SetupCylinder(MakeBounds(-1, -1, -1, 1, 1, 1), 9);
    EXPECT_FALSE(c8.Compare(c9));
    c9.SetupCylinder(MakeBounds(-1, -1, -1, 1, 1, 1), 8);
    EXPECT_TRUE(c8.Compare(c9));
}

// A shrunk model keeps the counts, bounds and offset of the unshrunk one; it must not pass
// for it (a cache would hand out the wrong model).
TEST_F(TraceModelCompare, ShrunkModelsDiffer) {
    // Lambdas without captures convert to plain function pointers, so one array can hold them all.
    // Each call builds a fresh model, which lets the loop compare two separate builds and not just
    // copies.
    vxTraceModel (*const makers[])() = {
        [] {
            vxTraceModel t;
            t.SetupBox(MakeBounds(-1, -2, -3, 1, 2, 3));
            return t;
        },
        [] {
            vxTraceModel t;
            t.SetupOctahedron(4.0f);
            return t;
        },
        [] {
            vxTraceModel t;
            t.SetupDodecahedron(4.0f);
            return t;
        },
        [] {
            vxTraceModel t;
            t.SetupCylinder(4.0f, 2.0f, 8);
            return t;
        },
        [] {
            vxTraceModel t;
            t.SetupCone(4.0f, 2.0f, 8);
            return t;
        },
        [] {
            vxTraceModel t;
            t.SetupBone(4.0f, 2.0f);
            return t;
        },
        [] {
            // Sides of 2 are well over twice the 0.1 margin used below, so the polygon really
            // shrinks; on edges that are too short Shrink would change nothing.
            const vxVec3 square[4] = {vxVec3(0, 0, 0), vxVec3(2, 0, 0), vxVec3(2, 2, 0), vxVec3(0, 2, 0)};
            vxTraceModel t;
            t.SetupPolygon(square, 4);
            return t;
        },
    };
    for (auto make : makers) {
        const vxTraceModel plain = make();
        SCOPED_TRACE(plain.type);
        vxTraceModel shrunk = plain;
        shrunk.Shrink(0.1f);
        // Establishes what makes the case hard: bounds and offset agree, so Compare has to look at
        // the geometry itself.
        EXPECT_TRUE(plain.bounds == shrunk.bounds && plain.offset == shrunk.offset);
        EXPECT_FALSE(plain.Compare(shrunk));
        // Asked both ways round, because the answer must not depend on which of the two models is
        // the shrunk one.
        EXPECT_FALSE(shrunk.Compare(plain));
        vxTraceModel shrunkAgain = plain;
        shrunkAgain.Shrink(0.1f);
        // Shrunk models aren't rejected as such: the same margin applied to the same start gives
        // an equal model.
        EXPECT_TRUE(shrunk.Compare(shrunkAgain));
        EXPECT_TRUE(plain.Compare(make()));
    }
}

TEST_F(TraceModelCompare, PolygonsCompareTheirPoints) {
    const vxVec3 square[4] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)};
    // The same outline starting one corner later. The points match as a set, but vertex 0 is (1,
    // 0, 0) instead of (0, 0, 0), so vertex and edge numbers mean different things in the two
    // models.
    const vxVec3 turned[4] = {square[1], square[2], square[3], square[0]};
    vxTraceModel a;
    vxTraceModel b;
    a.SetupPolygon(square, 4);
    b.SetupPolygon(turned, 4);
    EXPECT_TRUE(a.bounds == b.bounds && a.offset == b.offset);
    EXPECT_FALSE(a.Compare(b));
    b.SetupPolygon(square, 4);
    EXPECT_TRUE(a.Compare(b));
}
