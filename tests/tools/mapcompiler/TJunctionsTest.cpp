// T-junction repair: the weld of snapped corners and the split of edges at hashed corners.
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
