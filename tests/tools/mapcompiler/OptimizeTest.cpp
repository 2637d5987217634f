// Triangle optimisation: regions of unit cells on the z = 0 floor given as triangles, optimised,
// and checked cell by cell: two points of every covered cell lie in exactly one output triangle and
// no uncovered one in any, no output edges cross, every output triangle faces up and every
// output corner is an input corner or lies on two input edges.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/lib/Heap.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/MapTriGeometry.h"
#include "tools/mapcompiler/Optimize.h"
#include "tools/mapcompiler/TJunctions.h"

namespace {

struct rect_t {
    int x0, y0, x1, y1;  // cells x0..x1-1, y0..y1-1
};

// Wound as the map's triangles facing +z are.
vxMapTri* FloorTri(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    vxMapTri* t = NewMapTri();
    const vxVec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        t->verts[i].position = corners[i];
        t->verts[i].texCoord.Set(corners[i].x / 8, corners[i].y / 8);
        t->verts[i].normal = vxVec3(0, 0, 1);
    }
    return t;
}

class OptimizeTest : public DmapTest {
protected:
    void SetUp() override {
        DmapTest::SetUp();
        floorPlane = FindOrAddMapPlane(vxPlane(0, 0, 1, 0));
        group = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
        group->planeNum = floorPlane;
        group->material = decls.FindMaterial("textures/test/floor", true);
    }
    void TearDown() override {
        ReleaseOptimizeGroupList(group);
        DmapTest::TearDown();
    }
    void Add(vxMapTri* t) {
        t->material = group->material;
        t->planeNum = floorPlane;
        t->next = group->tris;
        group->tris = t;
    }
    // A rectangle as two triangles split along its diagonal.
    void AddRect(const rect_t& r) {
        const vxVec3 c0(static_cast<float>(r.x0), static_cast<float>(r.y0), 0);
        const vxVec3 c1(static_cast<float>(r.x0), static_cast<float>(r.y1), 0);
        const vxVec3 c2(static_cast<float>(r.x1), static_cast<float>(r.y1), 0);
        const vxVec3 c3(static_cast<float>(r.x1), static_cast<float>(r.y0), 0);
        Add(FloorTri(c0, c1, c2));
        Add(FloorTri(c0, c2, c3));
        rects.push_back(r);
    }
    bool Covered(int x, int y) const {
        for (const rect_t& r : rects) {
            if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
                return true;
            }
        }
        return false;
    }
    // The input's corners and edges, kept before the optimiser replaces them.
    void Remember() {
        std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> seen;
        for (const vxMapTri* t = group->tris; t; t = t->next) {
            for (int i = 0; i < 3; i++) {
                const vxVec3& a = t->verts[i].position;
                const vxVec3& b = t->verts[(i + 1) % 3].position;
                inputCorners.insert({a.x, a.y});
                // Each edge once, whichever triangle holds it.
                std::pair<float, float> lo(a.x, a.y);
                std::pair<float, float> hi(b.x, b.y);
                if (hi < lo) {
                    std::swap(lo, hi);
                }
                if (seen.insert({lo, hi}).second) {
                    inputEdges.push_back({a, b});
                }
            }
        }
    }
    int Optimize() {
        Remember();
        OptimizeGroups(group);
        return TriListLength(group->tris);
    }
    // A new group for the next case of a table.
    void Restart() {
        TearDown();
        SetUp();
        inputCorners.clear();
        inputEdges.clear();
        rects.clear();
    }
    float OptimizedArea() {
        Optimize();
        float area = 0.0f;
        for (const vxMapTri* t = group->tris; t; t = t->next) {
            area += AreaOfMapTri(t);
        }
        return area;
    }
    void CheckCoverage(int width, int height) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                // Two probes off the lines any triangulation of the cells' corners draws.
                for (const vxVec3& probe : {vxVec3(x + 0.37f, y + 0.61f, 0), vxVec3(x + 0.71f, y + 0.23f, 0)}) {
                    int inside = 0;
                    for (const vxMapTri* t = group->tris; t; t = t->next) {
                        inside += Contains(t, probe);
                    }
                    EXPECT_EQ(inside, Covered(x, y) ? 1 : 0) << "cell " << x << " " << y;
                }
            }
        }
    }
    void CheckTriangles() {
        std::vector<std::pair<vxVec3, vxVec3>> edges;
        for (const vxMapTri* t = group->tris; t; t = t->next) {
            EXPECT_EQ(t->planeNum, floorPlane);
            const vxVec3 up =
                (t->verts[0].position - t->verts[1].position).Cross(t->verts[2].position - t->verts[1].position);
            EXPECT_GT(up.z, 0.0f);
            for (int i = 0; i < 3; i++) {
                const vxVec3& p = t->verts[i].position;
                EXPECT_TRUE(inputCorners.count({p.x, p.y}) || OnInputEdges(p) >= 2) << p.ToString();
                edges.push_back({p, t->verts[(i + 1) % 3].position});
            }
        }
        for (size_t i = 0; i < edges.size(); i++) {
            for (size_t j = i + 1; j < edges.size(); j++) {
                EXPECT_FALSE(ProperlyCross(edges[i], edges[j]))
                    << edges[i].first.ToString() << " " << edges[i].second.ToString() << " / "
                    << edges[j].first.ToString() << " " << edges[j].second.ToString();
            }
        }
    }

    int floorPlane = 0;
    vxOptimizeGroup* group = nullptr;
    std::vector<rect_t> rects;
    std::set<std::pair<float, float>> inputCorners;
    std::vector<std::pair<vxVec3, vxVec3>> inputEdges;

private:
    static float Cross(const vxVec3& a, const vxVec3& b, const vxVec3& p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    // Clockwise seen from above, as the up-facing triangles are.
    static bool Contains(const vxMapTri* t, const vxVec3& p) {
        for (int i = 0; i < 3; i++) {
            if (Cross(t->verts[i].position, t->verts[(i + 1) % 3].position, p) > 0.0f) {
                return false;
            }
        }
        return true;
    }
    int OnInputEdges(const vxVec3& p) const {
        int on = 0;
        for (const auto& e : inputEdges) {
            const vxVec3 d = e.second - e.first;
            const float t = ((p - e.first) * d) / (d * d);
            on += t >= -0.001f && t <= 1.001f && std::fabs(Cross(e.first, e.second, p)) / d.Length() < 0.01f;
        }
        return on;
    }
    static bool ProperlyCross(const std::pair<vxVec3, vxVec3>& a, const std::pair<vxVec3, vxVec3>& b) {
        const float eps = 1e-4f;
        const float d1 = Cross(b.first, b.second, a.first);
        const float d2 = Cross(b.first, b.second, a.second);
        const float d3 = Cross(a.first, a.second, b.first);
        const float d4 = Cross(a.first, a.second, b.second);
        return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) &&
               ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
    }
};

TEST_F(OptimizeTest, RegionsBecomeFewTrianglesOverTheSameCells) {
    const struct {
        const char* name;
        std::vector<rect_t> rects;
        int width, height;
        int triangles;
    } cases[] = {
        {"square", {{0, 0, 1, 1}}, 2, 2, 2},
        {"strip of five quads", {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1}, {4, 0, 5, 1}}, 6, 2, 2},
        {"L shape", {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}}, 3, 3, 4},
        {"ring round a hole",
         {{0, 0, 1, 1},
          {1, 0, 2, 1},
          {2, 0, 3, 1},
          {0, 1, 1, 2},
          {2, 1, 3, 2},
          {0, 2, 1, 3},
          {1, 2, 2, 3},
          {2, 2, 3, 3}},
         4,
         4,
         8},
        {"two overlapping squares", {{0, 0, 2, 2}, {1, 1, 3, 3}}, 4, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        for (const rect_t& r : c.rects) {
            AddRect(r);
        }
        const int out = Optimize();
        if (c.triangles >= 0) {
            EXPECT_EQ(out, c.triangles);
        }
        CheckCoverage(c.width, c.height);
        CheckTriangles();
        EXPECT_TRUE(Printed("----- OptimizeAreaGroups Results -----\n"));
        EXPECT_FALSE(Printed("WARNING"));
    }
}

TEST_F(OptimizeTest, SeededOverlapsKeepTheirCells) {
    for (int seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        Restart();
        std::mt19937 random(static_cast<unsigned>(seed));
        std::uniform_int_distribution<int> cell(0, 7);
        std::uniform_int_distribution<int> size(1, 4);
        const int count = 2 + seed % 5;
        for (int i = 0; i < count; i++) {
            const int x = cell(random);
            const int y = cell(random);
            AddRect({x, y, x + size(random), y + size(random)});
        }
        Optimize();
        CheckCoverage(12, 12);
        CheckTriangles();
    }
}

TEST_F(OptimizeTest, BackwardsInputIsReportedAndAddsNothing) {
    Add(FloorTri(vxVec3(0, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)));
    EXPECT_EQ(Optimize(), 0);
    EXPECT_TRUE(Printed("WARNING: backwards triangle in input!\n"));
}

// Two triangles and a third that must add no area. A backwards triangle fills nothing, not even
// along its own line: with its corners on one line it would count every point of that line as
// inside it, and the triangle joining the two apart pieces, whose midpoint (8, 8) lies on it,
// would be kept. A sliver within 0.1 of its long edge leaves the outline; the wide triangle the
// second pass makes from (1, 0), (2.5, 3) and (15, 0) has its midpoint in that sliver but lies
// outside the region.
TEST_F(OptimizeTest, ATriangleThatAddsNoAreaFillsNothingAcrossIt) {
    const struct {
        const char* name;
        vxVec3 kept[2][3];
        vxVec3 extra[3];
        const char* printed;
    } cases[] = {
        {"backwards along its line",
         {{{7.5f, 6.5f, 0}, {6.5f, 0, 0}, {1, 2, 0}}, {{10.5f, 6.5f, 0}, {15.5f, 15.5f, 0}, {15.5f, 3, 0}}},
         {{15.5f, 15.5f, 0}, {2, 2, 0}, {0, 0, 0}},
         "WARNING: backwards triangle in input!\n"},
        {"sliver left out of the outline",
         {{{1, 0, 0}, {0, 0, 0}, {0, 15, 0}}, {{2, 9.5f, 0}, {15, 0, 0}, {2.5f, 3, 0}}},
         {{1, 2.5f, 0}, {3, 2, 0}, {9.5f, 0, 0}},
         "----- OptimizeAreaGroups Results -----\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        float expected = 0.0f;
        for (const auto& corners : c.kept) {
            vxMapTri* t = FloorTri(corners[0], corners[1], corners[2]);
            expected += AreaOfMapTri(t);
            Add(t);
        }
        Add(FloorTri(c.extra[0], c.extra[1], c.extra[2]));
        EXPECT_NEAR(OptimizedArea(), expected, 0.01f);
        CheckTriangles();
        EXPECT_TRUE(Printed(c.printed));
    }
}

// Corners at one projected position take the texture coordinates of the first one seen.
TEST_F(OptimizeTest, CornersAtOnePositionAreMergedIntoTheFirst) {
    vxMapTri* a = FloorTri(vxVec3(0, 0, 0), vxVec3(0, 1, 0), vxVec3(1, 1, 0));
    vxMapTri* b = FloorTri(vxVec3(0, 0, 0), vxVec3(1, 1, 0), vxVec3(1, 0, 0));
    b->verts[0].texCoord.Set(5, 5);
    Add(b);
    Add(a);  // a is first in the list
    EXPECT_EQ(Optimize(), 2);
    for (const vxMapTri* t = group->tris; t; t = t->next) {
        for (const vxDrawVert& v : t->verts) {
            if (v.position == vxVec3(0, 0, 0)) {
                EXPECT_EQ(v.texCoord, vxVec2(0, 0));
            }
        }
    }
}

// Four crossing triangles, as the fuzz target builds them from its input, last first. The
// optimiser emits a sliver from (9.957, 9.883) to (9.109, 10.873) and (10.403, 9.363) that the
// final T-junction pass snaps flat onto one line; corners just off that line used to cut it into
// pieces facing down, one 0.13 thick.
TEST_F(OptimizeTest, ASliverTheLastSnapFlattensLeavesNoPieceFacingDown) {
    const vxVec3 corners[4][3] = {
        {{6, 14.5f, 0}, {15, 15.5f, 0}, {15, 4, 0}},
        {{10.5f, 9.5f, 0}, {4.5f, 1, 0}, {2, 15.5f, 0}},
        {{15.5f, 15.5f, 0}, {0, 0, 0}, {15, 15.5f, 0}},
        {{15.5f, 15.5f, 0}, {3, 4, 0}, {11, 13, 0}},
    };
    for (const auto& c : corners) {
        Add(FloorTri(c[0], c[1], c[2]));
    }
    EXPECT_GT(Optimize(), 0);
    for (const vxMapTri* t = group->tris; t; t = t->next) {
        vxPlane plane;
        PlaneOfMapTri(t, plane);
        EXPECT_GT(plane.c, 0.0f) << t->verts[0].position.ToString() << " " << t->verts[1].position.ToString() << " "
                                 << t->verts[2].position.ToString();
        EXPECT_EQ(t->planeNum, floorPlane);
    }
}

TEST_F(OptimizeTest, TooManyCornersEndTheCommand) {
    // Slivers with corners all at different places: three new positions a triangle.
    // Spread over a square, so the T-junction repair before it finds few corners per block.
    for (int i = 0; i < MAX_OPT_VERTEXES / 3 + 1; i++) {
        const float x = static_cast<float>(i % 148) * 2.0f;
        const float y = static_cast<float>(i / 148) * 2.0f;
        Add(FloorTri(vxVec3(x, y, 0), vxVec3(x, y + 1, 0), vxVec3(x + 1, y + 1.5f, 0)));
    }
    try {
        OptimizeGroups(group);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& error) {
        EXPECT_STREQ(error.what(), "MAX_OPT_VERTEXES");
    }
    // The error left the corners hashed; the next run starts from an empty hash, so a corner
    // beside an old one at (2, 0, 0) is not welded to it.
    ResetDmapState();
    vxVec3 p(2.03f, 0, 0);
    HashTjVertex(p);
    EXPECT_FLOAT_EQ(p.x, 2.03125f);
    FreeTjHash();
}

TEST_F(OptimizeTest, AnEmptyListPrintsItsResults) {
    OptimizeGroups(nullptr);
    EXPECT_TRUE(
        Printed("----- OptimizeAreaGroups Results -----\n     0 tris in\n"
                "     0 tris after edge removal optimization\n     0 tris after final t junction fixing\n"));
}

}  // namespace
