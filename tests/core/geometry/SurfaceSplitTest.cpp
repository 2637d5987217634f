// Cutting triangle surfaces by a plane: exact output of a single cut triangle for each lone
// corner, area conservation and matching on-plane edges on meshes, the whole-surface cases and
// the epsilon boundary, non-manifold input, and the clip with and without on-plane triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/geometry/Surface.h"
#include "tests/core/geometry/SurfaceTestSupport.h"

namespace {

// A bumpy n x n grid of points over [0, n-1]^2, two triangles per cell.
vxSurface Grid(int n) {
    std::vector<vxVec3> points;
    std::vector<int> indexes;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            // The heights cycle through 0, 0.25 and 0.5, so neighbouring triangles lie in
            // different planes and the cuts do not all fall at the same height.
            points.push_back(vxVec3(static_cast<float>(x), static_cast<float>(y), 0.25f * ((x * y) % 3)));
        }
    }
    for (int y = 0; y + 1 < n; y++) {
        for (int x = 0; x + 1 < n; x++) {
            const int a = y * n + x;
            // Both triangles of a cell run clockwise seen from above and share the diagonal from a
            // to a + n + 1. A plane x = y therefore passes along edges instead of through
            // triangles.
            indexes.insert(indexes.end(), {a, a + n + 1, a + 1, a, a + n, a + n + 1});
        }
    }
    return MakeSurface(points, indexes);
}

// Half the length of the cross product is the area of a triangle. The squares are summed in double
// so that adding up many triangles costs little precision.
double Area(const vxSurface& s) {
    double area = 0;
    for (int i = 0; i + 2 < s.indexes.Num(); i += 3) {
        const vxVec3& a = s.vertices[s.indexes[i]].position;
        const vxVec3& b = s.vertices[s.indexes[i + 1]].position;
        const vxVec3& c = s.vertices[s.indexes[i + 2]].position;
        const vxVec3 n = (b - a).Cross(c - a);
        area += 0.5 * std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    }
    return area;
}

struct Segment {
    vxVec3 p, q;
};

// The edges named by on-plane offsets: from index k to the next corner of its triangle.
std::vector<Segment> OnPlaneSegments(const vxSurface& s, const vxList<int>& offsets) {
    std::vector<Segment> segments;
    EXPECT_GT(offsets.Num(), 0);
    // The list of offsets ends with -1. The loop below stops before that entry, since it names no
    // edge.
    EXPECT_EQ(offsets[offsets.Num() - 1], -1);
    for (int i = 0; i + 1 < offsets.Num(); i++) {
        const int k = offsets[i];
        // The next corner wraps within the same triangle: k = 4 leads to 5, but k = 5 leads back
        // to 3.
        const int next = k / 3 * 3 + (k % 3 + 1) % 3;
        segments.push_back({s.vertices[s.indexes[k]].position, s.vertices[s.indexes[next]].position});
    }
    return segments;
}

// Every front segment appears reversed among the back ones.
void ExpectHalvesMeet(const std::vector<Segment>& front, std::vector<Segment> back) {
    // Equal counts plus the erasing below make this a one-to-one match, as a back segment can
    // serve just one front segment. The list is passed by value, so erasing leaves the caller's
    // copy alone.
    EXPECT_EQ(front.size(), back.size());
    for (const Segment& f : front) {
        auto match = std::find_if(back.begin(), back.end(),
                                  [&](const Segment& b) { return b.p.Compare(f.q, 1e-5f) && b.q.Compare(f.p, 1e-5f); });
        ASSERT_NE(match, back.end()) << f.p.ToString() << " - " << f.q.ToString();
        back.erase(match);
    }
}

std::vector<int> Indexes(const vxSurface& s) {
    std::vector<int> v;
    for (int i = 0; i < s.indexes.Num(); i++) {
        v.push_back(s.indexes[i]);
    }
    return v;
}

const vxPlane up(0, 0, 1, 0);

}  // namespace

TEST(SurfaceSplit, LoneVertexInFrontForEachCorner) {
    // Triangle (front, back, back) rotated so the lone front vertex is corner a, b, then c.
    const std::vector<vxVec3> points = {vxVec3(0, 0, 1), vxVec3(1, 0, -1), vxVec3(0, 1, -1)};
    const std::vector<std::vector<int>> rotations = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    // Rotating the corners keeps the winding, so the three runs differ just in which corner stands
    // alone. The expected counts and the order of the cut vertices stay the same.
    for (const std::vector<int>& tri : rotations) {
        const vxSurface s = MakeSurface(points, tri);
        vxSurface* front;
        vxSurface* back;
        vxList<int> frontOn, backOn;
        ASSERT_EQ(s.Split(up, 0.1f, &front, &back, &frontOn, &backOn), PLANESIDE_CROSS);
        // Split hands both halves over to the caller. Wrapping them before the next ASSERT makes
        // sure that they are freed when an assertion leaves the test early.
        std::unique_ptr<vxSurface> f(front), b(back);
        // The plane cuts a triangle off the lone corner and leaves a quad behind it. The quad
        // becomes two triangles, hence 3 and 6 indexes.
        ASSERT_EQ(front->indexes.Num(), 3);
        ASSERT_EQ(back->indexes.Num(), 6);
        // The cut vertices are 0 and 1 in both halves, at the same places.
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(front->vertices[k].position, back->vertices[k].position);
            // The corners lie at z = 1 and z = -1, so the cut falls at fraction 0.5, which floats
            // represent exactly.
            EXPECT_EQ(front->vertices[k].position.z, 0.0f);
        }
        EXPECT_EQ(front->vertices.Num(), 3);
        EXPECT_EQ(back->vertices.Num(), 4);
        EXPECT_EQ(front->vertices[2].position, points[0]);
        // One on-plane edge and the closing -1. Offset 0 means that the first edge of the first
        // triangle lies in the plane.
        ASSERT_EQ(frontOn.Num(), 2);
        ASSERT_EQ(backOn.Num(), 2);
        EXPECT_EQ(frontOn[0], 0);
        EXPECT_EQ(backOn[0], 0);
        ExpectHalvesMeet(OnPlaneSegments(*front, frontOn), OnPlaneSegments(*back, backOn));
        EXPECT_NEAR(Area(*front) + Area(*back), Area(s), 1e-6);
        EXPECT_EQ(front->edgeIndexes.Num(), 3);
        EXPECT_EQ(back->edgeIndexes.Num(), 6);
    }

    // Case "ab and ca cut": the exact triangles and vertex order.
    const vxSurface s = MakeSurface(points, {0, 1, 2});
    vxSurface* front;
    vxSurface* back;
    s.Split(up, 0.1f, &front, &back);
    std::unique_ptr<vxSurface> f(front), b(back);
    // Vertex 0 is the cut on ab, vertex 1 the cut on ca and vertex 2 the lone corner. The back
    // half starts with edge 1 to 0, the reverse of the front's edge 0 to 1.
    EXPECT_EQ(Indexes(*front), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Indexes(*back), (std::vector<int>{1, 0, 2, 2, 3, 1}));
    EXPECT_EQ(front->vertices[0].position, vxVec3(0.5f, 0, 0));
    EXPECT_EQ(front->vertices[1].position, vxVec3(0, 0.5f, 0));
    EXPECT_EQ(back->vertices[2].position, points[1]);
    EXPECT_EQ(back->vertices[3].position, points[2]);
}

TEST(SurfaceSplit, MeshConservesAreaAndHalvesMeet) {
    const vxSurface grid = Grid(7);
    struct Case {
        vxPlane plane;
        const char* what;
    };
    // The normal has unit length (0.36 + 0.2304 + 0.4096 = 1), so plane distances are true lengths
    // and can be compared with epsilon.
    vxPlane oblique(0.6f, 0.48f, 0.64f, -3.1f);
    const Case cases[] = {
        {oblique, "oblique"},
        {vxPlane(1, 0, 0, -2), "through a column of vertices"},
        {vxPlane(-1, 0, 0, 2.5f), "between columns, facing -x"},
        {vxPlane(0.70710677f, -0.70710677f, 0, 0), "along the diagonal edges"},
    };
    for (const Case& c : cases) {
        vxSurface* front;
        vxSurface* back;
        vxList<int> frontOn, backOn;
        ASSERT_EQ(grid.Split(c.plane, 0.01f, &front, &back, &frontOn, &backOn), PLANESIDE_CROSS) << c.what;
        std::unique_ptr<vxSurface> f(front), b(back);
        EXPECT_NEAR(Area(*front) + Area(*back), Area(grid), 1e-4) << c.what;
        for (int i = 0; i < front->vertices.Num(); i++) {
            // Points within epsilon count as on the plane and are not moved onto it, so either
            // half may reach past the plane by up to 0.01.
            EXPECT_GE(c.plane.Distance(front->vertices[i].position), -0.01f) << c.what;
        }
        for (int i = 0; i < back->vertices.Num(); i++) {
            EXPECT_LE(c.plane.Distance(back->vertices[i].position), 0.01f) << c.what;
        }
        const std::vector<Segment> frontSegments = OnPlaneSegments(*front, frontOn);
        EXPECT_FALSE(frontSegments.empty()) << c.what;
        for (const Segment& s : frontSegments) {
            EXPECT_NEAR(c.plane.Distance(s.p), 0.0f, 0.01f) << c.what;
            EXPECT_NEAR(c.plane.Distance(s.q), 0.0f, 0.01f) << c.what;
        }
        // This also covers the planes that run along existing edges, where no triangle is cut
        // there but both halves must still report those edges.
        ExpectHalvesMeet(frontSegments, OnPlaneSegments(*back, backOn));
        EXPECT_EQ(front->edgeIndexes.Num(), front->indexes.Num());
        EXPECT_TRUE(front->IsConnected()) << c.what;
        // The input is left as it was.
        EXPECT_EQ(grid.indexes.Num(), 6 * 36);
    }
}

TEST(SurfaceSplit, WholeSurfaceGoesToOneSide) {
    // Clockwise seen from +z: its normal is +z.
    const vxSurface flat = MakeSurface({vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 0, 0)}, {0, 1, 2});
    struct Case {
        vxSurface surface;
        vxPlane plane;
        int side;
    };
    // A surface lying in the plane is sorted by its facing: front when its normal agrees with the
    // plane's, back when it is opposed. Without triangles there is no normal to ask, and the
    // result is front.
    const Case cases[] = {
        {flat, up, PLANESIDE_FRONT},
        {flat, vxPlane(0, 0, -1, 0), PLANESIDE_BACK},
        {flat, vxPlane(0, 0, 1, 5), PLANESIDE_FRONT},
        {flat, vxPlane(0, 0, 1, -5), PLANESIDE_BACK},
        // Vertices but no triangle, all in the plane.
        {MakeSurface({vxVec3(0, 0, 0)}, {}), up, PLANESIDE_FRONT},
    };
    for (const Case& c : cases) {
        vxSurface sentinel;  // both outputs must be overwritten
        vxSurface* front = &sentinel;
        vxSurface* back = &sentinel;
        EXPECT_EQ(c.surface.Split(c.plane, 0.1f, &front, &back), c.side);
        std::unique_ptr<vxSurface> f(front), b(back);
        // The side named by the result receives a full copy of the surface, and the other output
        // is set to null.
        vxSurface* whole = c.side == PLANESIDE_FRONT ? front : back;
        EXPECT_EQ(c.side == PLANESIDE_FRONT ? back : front, nullptr);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->vertices.Num(), c.surface.vertices.Num());
        EXPECT_EQ(whole->indexes.Num(), c.surface.indexes.Num());
        EXPECT_EQ(whole->edges.Num(), c.surface.edges.Num());
    }
}

TEST(SurfaceSplit, VertexAtEpsilonIsOnThePlane) {
    const float epsilon = 0.25f;
    // The next float above epsilon is the smallest height that no longer counts as on the plane.
    // This pins the comparison down to the last bit.
    const float beyond = std::nextafter(epsilon, 1.0f);
    vxSurface* front;
    vxSurface* back;
    const vxSurface on = MakeSurface({vxVec3(0, 0, epsilon), vxVec3(1, 0, -1), vxVec3(0, 1, -1)}, {0, 1, 2});
    // The vertex at exactly epsilon is on the plane and the other two are behind, so nothing is
    // cut. Just the back surface exists and has to be deleted.
    EXPECT_EQ(on.Split(up, epsilon, &front, &back), PLANESIDE_BACK);
    delete back;
    const vxSurface past = MakeSurface({vxVec3(0, 0, beyond), vxVec3(1, 0, -1), vxVec3(0, 1, -1)}, {0, 1, 2});
    EXPECT_EQ(past.Split(up, epsilon, &front, &back), PLANESIDE_CROSS);
    delete front;
    delete back;
}

TEST(SurfaceSplit, CutVertexColoursAreInterpolated) {
    // The cut lies halfway, so 10 and 20 must give 15 in either direction. The falling case
    // matters because the colours are unsigned bytes: a difference of 10 - 20 kept in a byte would
    // be 246 instead of -10.
    for (int reversed = 0; reversed < 2; reversed++) {
        vxSurface s = MakeSurface({vxVec3(0, 0, 1), vxVec3(1, 0, -1), vxVec3(0, 1, -1)}, {0, 1, 2});
        const byte a = reversed ? 20 : 10;
        const byte b = reversed ? 10 : 20;
        for (int k = 0; k < 4; k++) {
            s.vertices[0].color[k] = a;
            s.vertices[1].color[k] = b;
            s.vertices[2].color[k] = b;
        }
        vxSurface* front;
        vxSurface* back;
        s.Split(up, 0.1f, &front, &back);
        EXPECT_EQ(front->vertices[0].color[0], 15);
        EXPECT_EQ(back->vertices[1].color[3], 15);
        delete front;
        delete back;
    }
}

TEST(SurfaceSplit, EdgeSharedByManyTrianglesGrowsTheOutputs) {
    // Forty pages on one spine edge that crosses the plane.
    std::vector<vxVec3> points = {vxVec3(0, 0, -1), vxVec3(0, 0, 1)};
    std::vector<int> indexes;
    for (int k = 0; k < 40; k++) {
        // The last page stands at 39 * 0.15 = 5.85 radians, short of a full turn, so no two pages
        // coincide.
        const float angle = k * 0.15f;
        points.push_back(vxVec3(std::cos(angle), std::sin(angle), 0.5f));
        indexes.insert(indexes.end(), {0, 1, k + 2});
    }
    const vxSurface book = MakeSurface(points, indexes);
    vxSurface* front;
    vxSurface* back;
    vxList<int> frontOn, backOn;
    ASSERT_EQ(book.Split(up, 0.01f, &front, &back, &frontOn, &backOn), PLANESIDE_CROSS);
    std::unique_ptr<vxSurface> f(front), b(back);
    EXPECT_NEAR(Area(*front) + Area(*back), Area(book), 1e-4);
    // Each page adds one on-plane edge to the front, and the closing -1 makes 41.
    EXPECT_EQ(frontOn.Num(), 41);
    // A page has one corner behind the plane and two in front. It is cut into one back triangle
    // and two front ones, which makes 9 indexes per page.
    EXPECT_EQ(front->indexes.Num() + back->indexes.Num(), 40 * 9);

    vxSurface clipped = book;
    EXPECT_TRUE(clipped.ClipInPlace(up, 0.01f, false));
    EXPECT_NEAR(Area(clipped), Area(*front), 1e-5);
}

TEST(SurfaceClip, KeepsWhatSplitGivesTheFront) {
    const vxSurface grid = Grid(7);
    // The planes cover an oblique cut, one through a column of vertices and one between rows that
    // keeps the side y < 3.5.
    const vxPlane planes[] = {vxPlane(0.6f, 0.48f, 0.64f, -3.1f), vxPlane(1, 0, 0, -2), vxPlane(0, -1, 0, 3.5f)};
    for (const vxPlane& plane : planes) {
        vxSurface* front;
        vxSurface* back;
        grid.Split(plane, 0.01f, &front, &back);
        std::unique_ptr<vxSurface> f(front), b(back);
        // ClipInPlace changes the surface it is called on, so each plane starts from a new copy of
        // the grid.
        vxSurface clipped = grid;
        EXPECT_TRUE(clipped.ClipInPlace(plane, 0.01f, false));
        EXPECT_EQ(clipped.indexes.Num(), front->indexes.Num());
        // Equal vertex counts show that clipping does not leave behind points that only the
        // discarded triangles used.
        EXPECT_EQ(clipped.vertices.Num(), front->vertices.Num());
        EXPECT_NEAR(Area(clipped), Area(*front), 1e-5);
        EXPECT_EQ(clipped.edges.Num(), front->edges.Num());
        EXPECT_EQ(clipped.edgeIndexes.Num(), clipped.indexes.Num());
        for (int i = 0; i < clipped.vertices.Num(); i++) {
            EXPECT_GE(plane.Distance(clipped.vertices[i].position), -0.01f);
        }
    }
}

TEST(SurfaceClip, OnPlaneTrianglesAndWholeSurfaces) {
    // A triangle in the plane (facing +z), one in front and one behind.
    const std::vector<vxVec3> points = {vxVec3(0, 0, 0),  vxVec3(0, 1, 0),  vxVec3(1, 0, 0),
                                        vxVec3(0, 0, 1),  vxVec3(0, 1, 2),  vxVec3(1, 0, 2),
                                        vxVec3(0, 0, -1), vxVec3(0, 1, -2), vxVec3(1, 0, -2)};
    struct Case {
        std::vector<int> indexes;
        bool keepOn;
        int triangles;
    };
    // The triangle in front always stays and the one behind always goes. The one in the plane
    // stays only if the flag is set and it faces the same way as the plane, so reversing its
    // corners drops it even with the flag.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 1},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, true, 2},
        {{0, 2, 1, 3, 4, 5, 6, 7, 8}, true, 1},  // the on-plane triangle faces -z
    };
    for (const Case& c : cases) {
        vxSurface s = MakeSurface(points, c.indexes);
        EXPECT_TRUE(s.ClipInPlace(up, 0.1f, c.keepOn));
        EXPECT_EQ(s.indexes.Num(), 3 * c.triangles);
        EXPECT_EQ(s.edgeIndexes.Num(), 3 * c.triangles);
    }

    const vxSurface flatUp = MakeSurface({vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 0, 0)}, {0, 1, 2});
    vxSurface s = flatUp;
    // The return value tells whether anything is left. When it is false, the surface is emptied,
    // including its edges.
    EXPECT_FALSE(s.ClipInPlace(vxPlane(0, 0, 1, -5), 0.1f, false));  // wholly behind
    EXPECT_EQ(s.vertices.Num(), 0);
    EXPECT_EQ(s.edges.Num(), 0);
    s = flatUp;
    EXPECT_TRUE(s.ClipInPlace(vxPlane(0, 0, 1, 5), 0.1f, true));  // wholly in front: untouched
    EXPECT_EQ(s.vertices.Num(), 3);
    EXPECT_EQ(s.indexes.Num(), 3);
    s = flatUp;
    // Facing decides here too: the keep flag is set, yet a surface that lies in the plane and
    // faces away is removed entirely.
    EXPECT_FALSE(s.ClipInPlace(vxPlane(0, 0, -1, 0), 0.1f, true));  // in the plane, facing away
    EXPECT_EQ(s.vertices.Num(), 0);
    EXPECT_EQ(s.indexes.Num(), 0);
    s = flatUp;
    // The flag is off, but a surface that lies wholly in the plane is kept when it faces along it.
    // The flag drops on-plane triangles only from a surface that also has points off the plane, as
    // in the first case above.
    EXPECT_TRUE(s.ClipInPlace(up, 0.1f, false));  // in the plane, facing along: untouched
    EXPECT_EQ(s.indexes.Num(), 3);
}
