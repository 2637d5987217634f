// Trace-model queries: polygon areas, silhouette chains from points and along directions, and
// mass properties against closed forms and against an independent tetrahedron sum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "tests/core/geometry/CommonResetFixture.h"
#include "tests/core/geometry/TraceModelTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

using TraceModelArea = CommonResetTest;
using TraceModelSilhouette = CommonResetTest;
using TraceModelMass = CommonResetTest;

// Copies the used part of the output array, so a whole chain can be compared and printed at once.
std::vector<int> Chain(const int* edges, int count) { return std::vector<int>(edges, edges + count); }

// Builds the solids used for comparison in one model, t. Each push_back stores a copy, so the
// order matters: a Rotate or Translate acts on the shape set up last and leaves the entries
// already stored alone.
std::vector<NamedShape> Shapes() {
    std::vector<NamedShape> shapes;
    // Off the origin and with unequal sides of 8, 3 and 7, so errors in the shift to the centre of
    // mass or mixed-up axes change the results.
    const vxBounds b = MakeBounds(-3, 1, 2, 5, 4, 9);
    const vxMat3 turn = vxAngles(30.0f, 45.0f, 10.0f).ToMat3();
    vxTraceModel t;
    t.SetupBox(b);
    shapes.push_back({"box", t});
    t.Rotate(turn);
    shapes.push_back({"rotated box", t});
    t.SetupOctahedron(b);
    shapes.push_back({"octahedron", t});
    t.SetupDodecahedron(b);
    shapes.push_back({"dodecahedron", t});
    t.Rotate(turn);
    t.Translate(vxVec3(4, -5, 6));
    shapes.push_back({"moved dodecahedron", t});
    t.SetupCylinder(b, 7);
    shapes.push_back({"cylinder", t});
    t.SetupCone(b, 9);
    shapes.push_back({"cone", t});
    t.Rotate(turn);
    shapes.push_back({"rotated cone", t});
    t.SetupBone(3.0f, 1.5f);
    shapes.push_back({"bone", t});
    return shapes;
}

// Independent mass properties: fan every polygon into triangles and sum the tetrahedra they make
// with a reference point, in double precision.
void TetrahedronMass(const vxTraceModel& trm, double density, double& mass, double com[3], double inertia[3][3]) {
    // Any reference point gives the same sums for a closed surface, because the signed volumes of
    // the tetrahedra cancel outside the solid. One near the model keeps the terms small.
    const vxVec3 ref = trm.offset;
    double volume = 0.0;
    double first[3] = {0, 0, 0};
    double second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int p = 0; p < trm.numPolygons; p++) {
        const vxTraceModelPolygon& poly = trm.polygons[p];
        const vxVec3& v0 = trm.vertices[StartOf(trm, poly.edges[0])];
        // The first and last edges touch v0 and would give triangles without area, so the fan
        // skips them. A pentagon uses j = 1, 2 and 3 and yields three triangles.
        for (int j = 1; j + 1 < poly.numEdges; j++) {
            const vxVec3& v1 = trm.vertices[StartOf(trm, poly.edges[j])];
            const vxVec3& v2 = trm.vertices[EndOf(trm, poly.edges[j])];
            const double pts[4][3] = {
                {ref.x, ref.y, ref.z}, {v0.x, v0.y, v0.z}, {v1.x, v1.y, v1.z}, {v2.x, v2.y, v2.z}};
            double e[3][3];
            for (int k = 0; k < 3; k++) {
                for (int a = 0; a < 3; a++) {
                    e[k][a] = pts[k + 1][a] - pts[0][a];
                }
            }
            // The determinant of the three edge vectors from the reference point is six times the
            // signed volume. Its sign follows the winding of the face as seen from that point.
            const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                               e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                               e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
            const double v = det / 6.0;
            volume += v;
            double sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; k++) {
                for (int a = 0; a < 3; a++) {
                    sum[a] += pts[k][a];
                }
            }
            for (int a = 0; a < 3; a++) {
                // The centroid of a tetrahedron is the mean of its four corners, so the first
                // moment is the volume times that mean.
                first[a] += v * sum[a] / 4.0;
                for (int c = 0; c < 3; c++) {
                    // The integral of x_a * x_c over a tetrahedron is v / 20 times the product of
                    // the corner sums plus the sum of the corner products. With one corner at 1 on
                    // an axis and the others at 0, this gives v * (1 + 1) / 20 = v / 10.
                    double s = sum[a] * sum[c];
                    for (int k = 0; k < 4; k++) {
                        s += pts[k][a] * pts[k][c];
                    }
                    second[a][c] += v * s / 20.0;
                }
            }
        }
    }
    mass = density * volume;
    for (int a = 0; a < 3; a++) {
        // Needs a volume other than zero, which holds for the solids from Shapes.
        com[a] = first[a] / volume;
    }
    for (int a = 0; a < 3; a++) {
        for (int c = 0; c < 3; c++) {
            // Covariance about the centre of mass, then the inertia tensor from it.
            const double cov = density * (second[a][c] - volume * com[a] * com[c]);
            inertia[a][c] = -cov;
        }
    }
    // The diagonal holds negated covariances, so this is the trace of the covariance. It must be
    // taken before the loop below changes the diagonal. Adding it turns -Cxx into Cyy + Czz, the
    // moment about x.
    const double trace = -(inertia[0][0] + inertia[1][1] + inertia[2][2]);
    for (int a = 0; a < 3; a++) {
        inertia[a][a] += trace;
    }
}

// The silhouette chain: out[0] walked backwards, then every entry from where the last ended,
// back to the start.
void ExpectClosedChain(const vxTraceModel& trm, const int* out, int count) {
    // No closed outline on a polyhedron has fewer than three edges.
    ASSERT_GE(count, 3);
    ASSERT_GT(out[0], 0);
    // Walking out[0] backwards means leaving from vertex[1] and arriving at vertex[0]. The next
    // entry must therefore start at vertex[0], and the last one must end at vertex[1].
    int vertex = trm.edges[out[0]].vertex[0];
    for (int k = 1; k < count; k++) {
        // Edge numbers start at 1, so that their sign can tell the direction; zero names no edge.
        ASSERT_NE(out[k], 0);
        EXPECT_EQ(StartOf(trm, out[k]), vertex) << "entry " << k;
        vertex = EndOf(trm, out[k]);
    }
    EXPECT_EQ(vertex, trm.edges[out[0]].vertex[1]);
}

// True when the point lies in front of the polygon's plane. Any corner of the polygon will do for
// the test. For a top face at z = 1 with normal +z and a point at z = 10, the product is 1 - 10 =
// -9, so the face is seen.
bool Faces(const vxTraceModel& trm, int p, const vxVec3& point) {
    const vxTraceModelPolygon& poly = trm.polygons[p];
    return (trm.vertices[StartOf(trm, poly.edges[0])] - point) * poly.normal < 0.0f;
}

}  // namespace

TEST_F(TraceModelArea, Polygons) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(0, 0, 0, 2, 3, 1));
    // The box measures 2 by 3 by 1: polygon 1 is a 2 by 3 face and polygon 3 a 3 by 1 face.
    // Numbers outside the range give an area of 0.
    EXPECT_FLOAT_EQ(trm.GetPolygonArea(1), 6.0f);
    EXPECT_FLOAT_EQ(trm.GetPolygonArea(3), 3.0f);
    EXPECT_EQ(trm.GetPolygonArea(-1), 0.0f);
    EXPECT_EQ(trm.GetPolygonArea(trm.numPolygons), 0.0f);

    // Regular pentagons of a dodecahedron: sqrt(25 + 10 sqrt 5) / 4 times the squared edge.
    trm.SetupDodecahedron(2.0f);
    const float edge = (trm.vertices[trm.edges[1].vertex[0]] - trm.vertices[trm.edges[1].vertex[1]]).Length();
    const float pentagon = std::sqrt(25.0f + 10.0f * std::sqrt(5.0f)) / 4.0f * edge * edge;
    for (int p = 0; p < trm.numPolygons; p++) {
        EXPECT_NEAR(trm.GetPolygonArea(p), pentagon, 1e-4f) << p;
    }

    const vxVec3 triangle[3] = {vxVec3(0, 0, 0), vxVec3(4, 0, 0), vxVec3(0, 3, 0)};
    trm.SetupPolygon(triangle, 3);
    // A polygon model has a front and a back, both with the triangle's area of 4 * 3 / 2.
    EXPECT_FLOAT_EQ(trm.GetPolygonArea(0), 6.0f);
    EXPECT_FLOAT_EQ(trm.GetPolygonArea(1), 6.0f);
}

TEST_F(TraceModelSilhouette, BoxSeenFromAbove) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(-1, -1, -1, 1, 1, 1));
    int out[MAX_TRACE_MODEL_EDGES];
    ASSERT_EQ(trm.GetProjectionSilhouetteEdges(vxVec3(0, 0, 10), out), 4);
    EXPECT_EQ(Chain(out, 4), (std::vector<int>{5, -8, -7, -6}));
    // The argument is the direction of view, so looking down -z sees the same top face as the eye
    // above, and the chain must match entry for entry.
    ASSERT_EQ(trm.GetParallelProjectionSilhouetteEdges(vxVec3(0, 0, -1), out), 4);
    EXPECT_EQ(Chain(out, 4), (std::vector<int>{5, -8, -7, -6}));

    // Along +x the -x face faces the viewer: the edges around it.
    ASSERT_EQ(trm.GetParallelProjectionSilhouetteEdges(vxVec3(1, 0, 0), out), 4);
    EXPECT_EQ(Chain(out, 4), (std::vector<int>{4, 12, 8, -9}));

    // From inside no face is seen; from a corner's direction three faces are, six edges.
    EXPECT_EQ(trm.GetProjectionSilhouetteEdges(vxVec3(0.5f, 0, 0), out), 0);
    // With nothing seen, the first entry is still written as 0.
    EXPECT_EQ(out[0], 0);
    // Three faces have nine distinct edges between them. The three that meet at the near corner
    // are seen from both sides, which leaves six for the outline.
    ASSERT_EQ(trm.GetProjectionSilhouetteEdges(vxVec3(5, 6, 7), out), 6);
    ExpectClosedChain(trm, out, 6);
}

// Checks the chains by their meaning instead of fixed numbers, so it holds however a shape numbers
// its edges. The eyes lie well outside the shapes, so at least one face is seen each time.
TEST_F(TraceModelSilhouette, ChainsOfEveryShape) {
    const vxVec3 eyes[] = {vxVec3(40, 3, 5), vxVec3(-30, -20, 12), vxVec3(2, 50, -40), vxVec3(1, 2, 60),
                           vxVec3(-25, 31, -17)};
    for (const NamedShape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const vxTraceModel& trm = shape.trm;
        for (const vxVec3& eye : eyes) {
            SCOPED_TRACE(eye.ToString());
            int out[MAX_TRACE_MODEL_EDGES];
            const int count = trm.GetProjectionSilhouetteEdges(eye, out);
            ExpectClosedChain(trm, out, count);
            // Each silhouette edge lies between a face that is seen and one that is not.
            for (int k = 0; k < count; k++) {
                int seen = 0;
                int used = 0;
                for (int p = 0; p < trm.numPolygons; p++) {
                    for (int j = 0; j < trm.polygons[p].numEdges; j++) {
                        // A polygon stores an edge with a sign for its direction, and so does the
                        // chain, so the numbers are compared without it.
                        if (std::abs(trm.polygons[p].edges[j]) == std::abs(out[k])) {
                            used++;
                            seen += Faces(trm, p, eye);
                        }
                    }
                }
                EXPECT_EQ(used, 2);
                EXPECT_EQ(seen, 1) << "edge " << out[k];
            }
            // From the eye toward the model. Parallel rays can see other faces than the eye does,
            // so the chain is checked for closing but not compared with the one above.
            vxVec3 dir = trm.offset - eye;
            const int parallel = trm.GetParallelProjectionSilhouetteEdges(dir, out);
            ExpectClosedChain(trm, out, parallel);
        }
    }
}

TEST_F(TraceModelSilhouette, PolygonOutlineAndBrokenChains) {
    const vxVec3 pentagon[5] = {vxVec3(0, 0, 0), vxVec3(2, 0, 0), vxVec3(3, 1, 0), vxVec3(1, 3, 0), vxVec3(-1, 1, 0)};
    vxTraceModel trm;
    trm.SetupPolygon(pentagon, 5);
    int out[MAX_TRACE_MODEL_EDGES];
    ASSERT_EQ(trm.GetProjectionSilhouetteEdges(vxVec3(1, 1, 5), out), 5);
    // Front and back are the two faces at each edge and one of them is seen, so the whole outline
    // is the silhouette.
    EXPECT_EQ(Chain(out, 5), (std::vector<int>{1, -5, -4, -3, -2}));

    // Flags that form no loop: the unmatched slots read 1.
    vxTraceModel box;
    box.SetupBox(1.0f);
    // One entry more than the maximum, because edges are numbered from 1 and index 0 stays unused.
    int flags[MAX_TRACE_MODEL_EDGES + 1] = {};
    flags[1] = flags[3] = 1;
    // The count is the number of flagged edges, even though no chain connects them.
    ASSERT_EQ(box.GetOrderedSilhouetteEdges(flags, out), 2);
    EXPECT_EQ(Chain(out, 2), (std::vector<int>{1, 1}));

    vxTraceModel empty;
    // The same flags are passed again, but the model has no edges to look them up for.
    EXPECT_EQ(empty.GetOrderedSilhouetteEdges(flags, out), 0);
    EXPECT_EQ(out[0], 0);
}

TEST_F(TraceModelMass, Box) {
    vxTraceModel trm;
    trm.SetupBox(MakeBounds(0, 0, 0, 1, 2, 3));
    float mass;
    vxVec3 com;
    vxMat3 inertia;
    trm.GetMassProperties(2.0f, mass, com, inertia);
    // The volume is 1 * 2 * 3 = 6, at density 2 a mass of 12.
    EXPECT_FLOAT_EQ(mass, 12.0f);
    EXPECT_NEAR(com.x, 0.5f, 1e-5f);
    EXPECT_NEAR(com.y, 1.0f, 1e-5f);
    EXPECT_NEAR(com.z, 1.5f, 1e-5f);
    // A box has moments m / 12 times the sum of its squared sides across the axis: 4 + 9 = 13
    // about x, 1 + 9 = 10 about y and 1 + 4 = 5 about z, as m / 12 is 1.
    const float diagonal[3] = {13.0f, 10.0f, 5.0f};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_NEAR(inertia[i][j], i == j ? diagonal[i] : 0.0f, 1e-4f) << i << j;
        }
    }

    // A quarter turn about z swaps the x and y moments; moving changes nothing but the centre.
    trm.Rotate(vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    trm.Translate(vxVec3(10, 20, 30));
    trm.GetMassProperties(2.0f, mass, com, inertia);
    EXPECT_NEAR(mass, 12.0f, 1e-3f);
    EXPECT_NEAR(com.x, 9.0f, 1e-4f);
    EXPECT_NEAR(com.y, 20.5f, 1e-4f);
    EXPECT_NEAR(com.z, 31.5f, 1e-4f);
    EXPECT_NEAR(inertia[0][0], 10.0f, 1e-2f);
    EXPECT_NEAR(inertia[1][1], 13.0f, 1e-2f);
    EXPECT_NEAR(inertia[2][2], 5.0f, 1e-2f);
    EXPECT_NEAR(inertia[0][1], 0.0f, 1e-2f);
}

// A regular dodecahedron of edge a: volume (15 + 7 sqrt 5) / 4 a^3 and, being as round as a
// sphere to second order, one moment (95 + 39 sqrt 5) / 300 m a^2 about every axis.
TEST_F(TraceModelMass, DodecahedronAgainstClosedForm) {
    vxTraceModel trm;
    trm.SetupDodecahedron(MakeBounds(1, 2, 3, 5, 6, 7));
    // The edges are equally long, so edge 1 gives the length a; entry 0 is not a real edge.
    const vxVec3 d = trm.vertices[trm.edges[1].vertex[1]] - trm.vertices[trm.edges[1].vertex[0]];
    const float a = std::sqrt(d * d);
    const float sqrt5 = std::sqrt(5.0f);
    const float density = 0.5f;
    const float volume = (15.0f + 7.0f * sqrt5) / 4.0f * a * a * a;
    float mass;
    vxVec3 com;
    vxMat3 inertia;
    trm.GetMassProperties(density, mass, com, inertia);
    EXPECT_NEAR(mass, density * volume, 1e-4f * mass);
    // The centre of the bounds from (1, 2, 3) to (5, 6, 7).
    EXPECT_NEAR(com.x, 3.0f, 1e-4f);
    EXPECT_NEAR(com.y, 4.0f, 1e-4f);
    EXPECT_NEAR(com.z, 5.0f, 1e-4f);
    const float moment = (95.0f + 39.0f * sqrt5) / 300.0f * mass * a * a;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // The tolerance scales with the moment, which also bounds the products of inertia that
            // should vanish.
            EXPECT_NEAR(inertia[i][j], i == j ? moment : 0.0f, 1e-3f * moment) << i << j;
        }
    }
}

TEST_F(TraceModelMass, OctahedronAndConeAgainstClosedForms) {
    // Octahedron with vertices h from its centre: volume 4/3 h^3, moment m h^2 / 5.
    vxTraceModel trm;
    // Size 4 puts the vertices at h = 2, hence the h^3 = 8 and h^2 = 4 below.
    trm.SetupOctahedron(4.0f);
    float mass;
    vxVec3 com;
    vxMat3 inertia;
    trm.GetMassProperties(1.0f, mass, com, inertia);
    EXPECT_NEAR(mass, 4.0f / 3.0f * 8.0f, 1e-4f);
    EXPECT_NEAR(com.Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(inertia[0][0], mass * 4.0f / 5.0f, 1e-4f);
    EXPECT_NEAR(inertia[2][2], mass * 4.0f / 5.0f, 1e-4f);

    // Any pyramid: a third of base times height, centre of mass a quarter up from the base.
    const int sides = 8;
    trm.SetupCone(8.0f, 4.0f, sides);
    // The area of a regular polygon is n / 2 * r^2 * sin(2 pi / n). With width 4 the radius is 2,
    // so 8 sides give about 11.31 and a mass of about 30.17.
    const float base = 0.5f * sides * 4.0f * std::sin(vxMath::TwoPi / sides);
    trm.GetMassProperties(1.0f, mass, com, inertia);
    EXPECT_NEAR(mass, base * 8.0f / 3.0f, 1e-4f);
    // The apex is at the origin and the base at z = -8, so a quarter of the height up from the
    // base is -6.
    EXPECT_NEAR(com.z, -6.0f, 1e-4f);
    EXPECT_NEAR(com.x, 0.0f, 1e-5f);
}

TEST_F(TraceModelMass, EveryShapeAgainstTetrahedronSums) {
    for (const NamedShape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        float mass;
        vxVec3 com;
        vxMat3 inertia;
        shape.trm.GetMassProperties(1.5f, mass, com, inertia);
        double refMass;
        double refCom[3];
        double refInertia[3][3];
        TetrahedronMass(shape.trm, 1.5, refMass, refCom, refInertia);
        EXPECT_NEAR(mass, refMass, 1e-4 * refMass);
        double scale = 0.0;
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(com[i], refCom[i], 1e-3) << i;
            // The largest moment sets the tolerance for the whole tensor. Products of inertia can
            // be near zero, where a tolerance relative to their own value would demand more than
            // float precision gives.
            scale = std::fmax(scale, std::fabs(refInertia[i][i]));
        }
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                EXPECT_NEAR(inertia[i][j], refInertia[i][j], 2e-3 * scale) << i << j;
            }
        }
    }
}

TEST_F(TraceModelMass, PolygonsAndEmptyModels) {
    // A polygon weighs as a slab one unit thick behind its front face.
    const vxVec3 square[4] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)};
    vxTraceModel trm;
    trm.SetupPolygon(square, 4);
    float mass;
    vxVec3 com;
    vxMat3 inertia;
    trm.GetMassProperties(3.0f, mass, com, inertia);
    // Unit area, unit thickness and density 3 give a mass of 3. The front faces +z, so the slab
    // reaches down to z = -1 and its centre lies at -0.5.
    EXPECT_FLOAT_EQ(mass, 3.0f);
    EXPECT_NEAR(com.x, 0.5f, 1e-5f);
    EXPECT_NEAR(com.y, 0.5f, 1e-5f);
    EXPECT_NEAR(com.z, -0.5f, 1e-5f);
    EXPECT_NEAR(inertia[0][0], 3.0f * 2.0f / 12.0f, 1e-5f);

    vxTraceModel empty;
    empty.GetMassProperties(5.0f, mass, com, inertia);
    // Without volume there is nothing to divide by, so the results fall back to mass 1, centre at
    // the origin and the identity, whatever the density.
    EXPECT_EQ(mass, 1.0f);
    EXPECT_TRUE(com == vxVec3(0, 0, 0));
    EXPECT_TRUE(inertia == mat3Identity);

    // Collinear points give a zero normal: no volume, and no NaN from lifting a flat face.
    const vxVec3 line[3] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(2, 0, 0)};
    trm.SetupPolygon(line, 3);
    EXPECT_TRUE(trm.polygons[0].normal == vxVec3(0, 0, 0));
    trm.GetMassProperties(3.0f, mass, com, inertia);
    // The same fallback as for the empty model, although this one does have polygons.
    EXPECT_EQ(mass, 1.0f);
    EXPECT_TRUE(com == vxVec3(0, 0, 0));
    EXPECT_TRUE(inertia == mat3Identity);
    // None of these cases, the collinear one included, prints a message.
    EXPECT_EQ("", testCommon.printed);
}
