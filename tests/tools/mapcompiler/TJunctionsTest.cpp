// T-junction repair: the weld of snapped corners and the split of edges at hashed corners.
#include <algorithm>

#include "core/lib/Heap.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapTriGeometry.h"
#include "tools/mapcompiler/TJunctions.h"

namespace {

vxMapTri* Tri(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    vxMapTri* t = NewMapTri();
    const vxVec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        t->verts[i].position = corners[i];
        t->verts[i].texCoord.Set(corners[i].x / 64, corners[i].y / 64);
        t->verts[i].normal = vxVec3(0, 0, 1);
    }
    return t;
}

vxOptimizeGroup* Group(vxMapTri* tris, const vxMaterial* material) {
    vxOptimizeGroup* g = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
    g->tris = tris;
    g->material = material;
    return g;
}

class TJunctionsTest : public DmapTest {
protected:
    void TearDown() override {
        FreeTjHash();
        DmapTest::TearDown();
    }
    // A big triangle along y = 0 from x 0 to 64, and small ones with a corner on that edge.
    int SplitCount(const vxVec3& corner) {
        vxMapTri* big = Tri(vxVec3(0, 0, 0), vxVec3(64, 0, 0), vxVec3(0, 64, 0));
        big->next = Tri(corner, corner + vxVec3(0, -8, 0), corner + vxVec3(8, -8, 0));
        vxOptimizeGroup* g = Group(big, nullptr);
        dmapGlobals.noTJunc = false;
        FixAreaGroupsTjunctions(g);
        FreeTjHash();
        const int count = TriListLength(g->tris);
        ReleaseOptimizeGroupList(g);
        return count;
    }
};

TEST_F(TJunctionsTest, CornersWeldWithinAGridStep) {
    HashGroupTriangles(nullptr);
    vxVec3 a(10, 10, 10), b(10.02f, 10, 10), c(10.1f, 10, 10);
    vxTjVertex* va = HashTjVertex(a);
    EXPECT_EQ(HashTjVertex(b), va);
    EXPECT_EQ(b, va->pos);
    EXPECT_NE(HashTjVertex(c), va);
    EXPECT_EQ(c, vxVec3(10.09375f, 10, 10));  // on the 1/32 grid
}

TEST_F(TJunctionsTest, EdgesSplitAtCornersNearTheirLine) {
    // Corners are snapped first: 0.03 off the line lands one grid step (0.03125) off and splits
    // the big triangle in two; 0.07 lands two steps (0.0625) off, beyond 0.05625, and does not.
    EXPECT_EQ(SplitCount(vxVec3(32, 0.03f, 0)), 3);
    EXPECT_EQ(SplitCount(vxVec3(32, 0.07f, 0)), 2);
    EXPECT_EQ(SplitCount(vxVec3(64, 0, 0)), 2);  // at the end of the edge: no split
}

TEST_F(TJunctionsTest, ThreeCornersOnOneEdgeFanFromTheOppositeCorner) {
    vxMapTri* big = Tri(vxVec3(0, 0, 0), vxVec3(64, 0, 0), vxVec3(0, 64, 0));
    vxOptimizeGroup* g = Group(big, nullptr);
    HashGroupTriangles(g);
    for (float x : {16.0f, 32.0f, 48.0f}) {
        vxVec3 p(x, 0, 0);
        HashTjVertex(p);
    }
    vxMapTri* pieces = FixTriAgainstTjHash(big);
    ASSERT_EQ(TriListLength(pieces), 4);
    float area = 0;
    for (const vxMapTri* t = pieces; t; t = t->next) {
        bool hasApex = false;
        for (const vxDrawVert& v : t->verts) {
            hasApex |= v.position == vxVec3(0, 64, 0);
        }
        EXPECT_TRUE(hasApex);
        area += AreaOfMapTri(t);
    }
    EXPECT_NEAR(area, 2048.0f, 0.01f);
    ReleaseTriList(pieces);
    ReleaseOptimizeGroupList(g);
}

TEST_F(TJunctionsTest, DegenerateAndUntouchedCases) {
    // Corners that snap onto one vertex: the triangle disappears.
    vxMapTri* thin = Tri(vxVec3(0, 0, 0), vxVec3(0.01f, 0, 0), vxVec3(0, 64, 0));
    vxOptimizeGroup* g = Group(thin, nullptr);
    FixAreaGroupsTjunctions(g);
    EXPECT_EQ(g->tris, nullptr);
    FreeTjHash();
    ReleaseOptimizeGroupList(g);

    // A deform (or other discrete) material is neither snapped nor split.
    vxMapTri* big = Tri(vxVec3(0, 0, 0.004f), vxVec3(64, 0, 0), vxVec3(0, 64, 0));
    g = Group(big, declManager->FindMaterial("textures/test/discrete"));
    g->next = Group(Tri(vxVec3(32, 0, 0), vxVec3(32, -8, 0), vxVec3(40, -8, 0)), nullptr);
    FixAreaGroupsTjunctions(g);
    EXPECT_EQ(TriListLength(g->tris), 1);
    EXPECT_EQ(g->tris->verts[0].position.z, 0.004f);
    FreeTjHash();
    ReleaseOptimizeGroupList(g);

    // "noTjunc" skips the per-group repair.
    dmapGlobals.noTJunc = true;
    g = Group(Tri(vxVec3(0, 0, 0), vxVec3(0.01f, 0, 0), vxVec3(0, 64, 0)), nullptr);
    FixAreaGroupsTjunctions(g);
    EXPECT_EQ(TriListLength(g->tris), 1);
    ReleaseOptimizeGroupList(g);
}

vxVec3 CornersNormal(const vxMapTri* t) {
    return (t->verts[0].position - t->verts[1].position).Cross(t->verts[2].position - t->verts[1].position);
}

TEST_F(TJunctionsTest, ASliverTheSnapTurnsOverIsDropped) {
    // A sliver along y = 0 whose middle corner lies just off the line through the others; the
    // snap puts that corner on y = 0 and the far one a grid step up. From above the line, the
    // corner ends up below it: the sliver faces away from its plane and must not come out.
    const struct {
        float middleY;
        bool kept;
    } cases[] = {{0.012f, false}, {-0.012f, true}, {0.04f, true}};
    for (const auto& c : cases) {
        vxMapTri* sliver = Tri(vxVec3(0, 0, 0), vxVec3(16, 0.02f, 0), vxVec3(8, c.middleY, 0));
        const vxVec3 facing = CornersNormal(sliver);
        vxOptimizeGroup* g = Group(sliver, nullptr);
        FixAreaGroupsTjunctions(g);
        FreeTjHash();
        EXPECT_EQ(g->tris != nullptr, c.kept) << c.middleY;
        for (const vxMapTri* t = g->tris; t; t = t->next) {
            EXPECT_GT(CornersNormal(t) * facing, 0.0f) << c.middleY;
        }
        ReleaseOptimizeGroupList(g);
    }
}

TEST_F(TJunctionsTest, CornersOutsideTheSearchBoxNeverSplit) {
    // A long thin triangle; the hashed corner lies on the extension of an edge, far away.
    vxMapTri* t = Tri(vxVec3(0, 0, 0), vxVec3(64, 0, 0), vxVec3(0, 8, 0));
    vxOptimizeGroup* g = Group(t, nullptr);
    g->next = Group(Tri(vxVec3(4000, 0, 0), vxVec3(4000, 8, 0), vxVec3(4008, 0, 0)), nullptr);
    HashGroupTriangles(g);
    vxMapTri* pieces = FixTriAgainstTjHash(t);
    EXPECT_EQ(TriListLength(pieces), 1);
    ReleaseTriList(pieces);
    ReleaseOptimizeGroupList(g);
}

// The same pieces in the same order, corner for corner.
void ExpectSamePieces(const vxMapTri* a, const vxMapTri* b) {
    ASSERT_EQ(TriListLength(a), TriListLength(b));
    for (; a && b; a = a->next, b = b->next) {
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(a->verts[i].position, b->verts[i].position);
            EXPECT_EQ(a->verts[i].texCoord, b->verts[i].texCoord);
            EXPECT_EQ(a->tjVerts[i], b->tjVerts[i]);
        }
    }
}

TEST_F(TJunctionsTest, ASplitNeverTurnsThePiecesOver) {
    // A sliver whose third corner lies a grid step off its long edge, and a corner near that
    // edge but past the third one: cut there, both halves would face the other way.
    vxMapTri* sliver = Tri(vxVec3(0, 0, 0), vxVec3(32, 1, 0), vxVec3(16, 0.53125f, 0));
    const vxVec3 facing = CornersNormal(sliver);
    vxOptimizeGroup* g = Group(sliver, nullptr);
    HashGroupTriangles(g);
    vxVec3 past(16.5f, 0.5625f, 0);
    HashTjVertex(past);
    vxMapTri* indexed = FixTriAgainstTjHash(sliver);
    vxMapTri* walked = FixTriAgainstEveryTjVertex(sliver);
    ExpectSamePieces(indexed, walked);
    ASSERT_NE(indexed, nullptr);
    for (const vxMapTri* t = indexed; t; t = t->next) {
        EXPECT_GT(CornersNormal(t) * facing, 0.0f);
    }
    ReleaseTriList(indexed);
    ReleaseTriList(walked);
    ReleaseOptimizeGroupList(g);
}

TEST_F(TJunctionsTest, TheIndexedRepairMatchesTheWalkOfEveryVertex) {
    // A coarse mesh of 16-unit cells over a fine one's corners (4 units, some a grid step off
    // the coarse edges) and scattered corners: many splits, many bins, corners on bin edges.
    vxMapTri* coarse = nullptr;
    for (int x = 0; x < 8; x++) {
        for (int y = 0; y < 8; y++) {
            const vxVec3 o(x * 16.0f, y * 16.0f, 0);
            vxMapTri* t = Tri(o, o + vxVec3(16, 0, 0), o + vxVec3(0, 16, 0));
            t->next = Tri(o + vxVec3(16, 0, 0), o + vxVec3(16, 16, 0), o + vxVec3(0, 16, 0));
            t->next->next = coarse;
            coarse = t;
        }
    }
    vxOptimizeGroup* g = Group(coarse, nullptr);
    HashGroupTriangles(g);
    unsigned seed = 7;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
    };
    for (int i = 0; i <= 32; i++) {
        for (int j = 0; j <= 32; j++) {
            vxVec3 p(i * 4.0f, j * 4.0f + (next(3) - 1) / 32.0f, 0);
            HashTjVertex(p);
        }
    }
    for (int i = 0; i < 400; i++) {
        vxVec3 p(next(128 * 32) / 32.0f, next(128 * 32) / 32.0f, (next(3) - 1) / 32.0f);
        HashTjVertex(p);
    }
    int pieces = 0;
    for (const vxMapTri* t = g->tris; t; t = t->next) {
        vxMapTri* indexed = FixTriAgainstTjHash(t);
        vxMapTri* walked = FixTriAgainstEveryTjVertex(t);
        ExpectSamePieces(indexed, walked);
        pieces += TriListLength(indexed);
        ReleaseTriList(indexed);
        ReleaseTriList(walked);
    }
    EXPECT_GT(pieces, 8 * TriListLength(g->tris));
    ReleaseOptimizeGroupList(g);
}

TEST_F(TJunctionsTest, PiecesThatGrowBeyondTheSearchedBoxMatchTheFullWalk) {
    // Corners one grid step further below each piece's new edge: every split moves the edge
    // down, until the pieces reach corners more than the search margin below the triangle.
    vxMapTri* big = Tri(vxVec3(0, 0, 0), vxVec3(64, 0, 0), vxVec3(0, 64, 0));
    vxOptimizeGroup* g = Group(big, nullptr);
    HashGroupTriangles(g);
    for (int k = 40; k >= 1; k--) {  // the chain of a bin lists the last hashed first
        vxVec3 p(k * 0.5f, -k / 32.0f, 0);
        HashTjVertex(p);
    }
    vxMapTri* indexed = FixTriAgainstTjHash(big);
    vxMapTri* walked = FixTriAgainstEveryTjVertex(big);
    ExpectSamePieces(indexed, walked);
    float lowest = 0;
    for (const vxMapTri* t = indexed; t; t = t->next) {
        for (const vxDrawVert& v : t->verts) {
            lowest = std::min(lowest, v.position.y);
        }
    }
    EXPECT_LT(lowest, -1.0f);
    ReleaseTriList(indexed);
    ReleaseTriList(walked);
    ReleaseOptimizeGroupList(g);
}

TEST_F(DmapTest, TheGlobalRepairAlwaysRuns) {
    PutMap("two", vxBoxMapTwoRooms());
    EXPECT_EQ(Dmap({"noTjunc", "noCM", "two"}), "");
    EXPECT_TRUE(Printed("----- FixGlobalTjunctions -----\n"));
    EXPECT_FALSE(Printed("----- FixAreaGroupsTjunctions -----"));
    testCommon.Reset();
    EXPECT_EQ(Dmap({"v", "noCM", "two"}), "");
    EXPECT_TRUE(Printed("----- FixAreaGroupsTjunctions -----\n"));
}

}  // namespace
