// Gravitational subdivision, portal merging and melting and ledge subdivision, on small trees
// cut by hand inside an outside box and on compiled box maps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASFileLocal.h"
#include "game/ai/AASSettings.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/AASLedge.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

int CountPortals(const vxBrushBSPTreeNode* node) {
    int n = 0;
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        n++;
    }
    return n;
}

const vxBrushBSPPortal* PortalOnPlane(const vxBrushBSPTreeNode* node, const vxPlane& plane) {
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        if (p->winding->PlaneSide(plane, 0.1f) == PLANESIDE_ON) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

class AASSubdivideTest : public AASTest {
protected:
    void SetUp() override {
        AASTest::SetUp();
        DefineTypes({"aas48"});
        settings.FromDict("aas48", &edit.defs["aas48"]);
        build.typeSettings = &settings;
    }
    // One open leaf in an outside box of solid.
    void LeafTree(const vxVec3& mins, const vxVec3& maxs) {
        bsp.reset(new vxBrushBSP);
        bsp->root = new vxBrushBSPTreeNode;
        bsp->treeBounds = vxBounds(mins, maxs);
        bsp->Portalize();
        bsp->outside->contents = AREACONTENTS_IMPASSABLE;
    }
    vxBrushBSPTreeNode* Split(vxBrushBSPTreeNode* leaf, const vxPlane& plane) {
        EXPECT_TRUE(leaf->SplitLeafByPlane(plane, -1));
        return leaf;
    }

    vxAASSettings settings;
    vxAASBuild build;
    std::unique_ptr<vxBrushBSP> bsp;
};

TEST_F(AASSubdivideTest, GravityTable) {
    struct gravityCase_t {
        const char* what;
        float minFloorCos;
        bool drop;  // an open step down under half of the upper leaf
        int subdivisions;
        int upperFlags;
    } cases[] = {
        {"floor only", 0.7f, false, 0, AREA_FLOOR},
        {"exactly at minFloorCos is a wall", 1.0f, false, 0, 0},
        {"a drop splits the upper leaf", 0.7f, true, 1, 0},
    };
    for (const gravityCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        settings.minFloorCos = c.minFloorCos;
        LeafTree(vxVec3(0, 0, 0), vxVec3(128, 64, 64));
        vxBrushBSPTreeNode* root = Split(bsp->root, vxPlane(0, 0, 1, -32));
        vxBrushBSPTreeNode* lower = Split(root->children[1], vxPlane(1, 0, 0, -64));
        // Below the upper leaf: solid on the left; on the right solid too, or open for the drop.
        lower->children[1]->contents = AREACONTENTS_IMPASSABLE;
        lower->children[0]->contents = c.drop ? 0 : AREACONTENTS_IMPASSABLE;
        build.GravitationalSubdivision(*bsp);
        EXPECT_EQ(build.numGravitationalSubdivisions, c.subdivisions);
        EXPECT_TRUE(Printed("\r     " + std::to_string(c.subdivisions) + " subdivisions\n"));
        vxBrushBSPTreeNode* upper = root->children[0];
        if (c.subdivisions == 0) {
            EXPECT_EQ(upper->flags & (AREA_FLOOR | AREA_GAP), c.upperFlags);
        } else {
            ASSERT_NE(upper->children[0], nullptr);
            // The vertical plane through the drop's edge: one floor piece and one gap piece.
            EXPECT_EQ(std::fabs(upper->plane.a), 1.0f);
            EXPECT_EQ(std::fabs(upper->plane.d), 64.0f);
            const int a = upper->children[0]->flags & (AREA_FLOOR | AREA_GAP);
            const int b = upper->children[1]->flags & (AREA_FLOOR | AREA_GAP);
            EXPECT_EQ(a | b, AREA_FLOOR | AREA_GAP);
            EXPECT_NE(a, b);
            EXPECT_EQ(lower->children[0]->flags & AREA_FLOOR, AREA_FLOOR);  // the floor of the drop
        }
        // A second run changes nothing.
        build.GravitationalSubdivision(*bsp);
        EXPECT_EQ(build.numGravitationalSubdivisions, 0);
    }
}

TEST_F(AASSubdivideTest, ALeafInMidAirIsAGap) {
    LeafTree(vxVec3(0, 0, 0), vxVec3(64, 64, 128));
    vxBrushBSPTreeNode* root = Split(bsp->root, vxPlane(0, 0, 1, -64));
    build.GravitationalSubdivision(*bsp);
    EXPECT_EQ(root->children[0]->flags & (AREA_FLOOR | AREA_GAP), AREA_GAP);
    EXPECT_EQ(root->children[1]->flags & (AREA_FLOOR | AREA_GAP), AREA_FLOOR);
    // The floor is marked on the portal to solid, walls and ceiling as blocking (the outside box
    // lies 32 beyond the bounds).
    const vxBrushBSPPortal* floor = PortalOnPlane(root->children[1], vxPlane(0, 0, 1, 32));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->flags, FACE_FLOOR);
    const vxBrushBSPPortal* wall = PortalOnPlane(root->children[1], vxPlane(1, 0, 0, 32));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->flags, FACE_SOLID);
}

TEST_F(AASSubdivideTest, MergingPortalsTable) {
    struct mergeCase_t {
        const char* what;
        bool oneOpen;  // one of the four cells below stays open
        int merged;
        int bottomPortals;
    } cases[] = {
        {"four against solid join into their hull", false, 3, 1},
        {"an open cell keeps the plane apart", true, 1, 3},
    };
    for (const mergeCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        LeafTree(vxVec3(0, 0, 0), vxVec3(128, 128, 64));
        vxBrushBSPTreeNode* root = Split(bsp->root, vxPlane(0, 0, 1, -32));
        vxBrushBSPTreeNode* lower = Split(root->children[1], vxPlane(1, 0, 0, -64));
        Split(lower->children[0], vxPlane(0, 1, 0, -64));
        Split(lower->children[1], vxPlane(0, 1, 0, -64));
        for (vxBrushBSPTreeNode* half : lower->children) {
            for (vxBrushBSPTreeNode* cell : half->children) {
                cell->contents = AREACONTENTS_IMPASSABLE;
            }
        }
        if (c.oneOpen) {
            lower->children[0]->children[0]->contents = 0;
        }
        vxBrushBSPTreeNode* upper = root->children[0];
        const int before = CountPortals(upper);
        testCommon.Reset();
        bsp->MergePortals(AREACONTENTS_IMPASSABLE);
        EXPECT_TRUE(Printed("[Merge Portals]\n"));
        EXPECT_GE(bsp->numMergedPortals, c.merged);
        int bottom = 0;
        for (const vxBrushBSPPortal* p = upper->portals; p; p = p->next[p->SideOf(upper)]) {
            bottom += p->winding->PlaneSide(vxPlane(0, 0, 1, -32), 0.1f) == PLANESIDE_ON ? 1 : 0;
        }
        EXPECT_EQ(bottom, c.bottomPortals);
        EXPECT_LT(CountPortals(upper), before);
        if (!c.oneOpen) {
            const vxBrushBSPPortal* hull = PortalOnPlane(upper, vxPlane(0, 0, 1, -32));
            EXPECT_NEAR(hull->winding->GetArea(), 192.0f * 192.0f, 1.0f);
        }
        // A second run numbers only what is new: every portal has a number already.
        const int planes = bsp->portalPlanes.Num();
        bsp->MergePortals(AREACONTENTS_IMPASSABLE);
        EXPECT_EQ(bsp->portalPlanes.Num(), planes);
    }
}

TEST_F(AASSubdivideTest, TwoPortalsBetweenTheSameLeavesBecomeOne) {
    LeafTree(vxVec3(0, 0, 0), vxVec3(128, 64, 64));
    vxBrushBSPTreeNode* root = Split(bsp->root, vxPlane(1, 0, 0, -64));
    vxBrushBSPPortal* extra = new vxBrushBSPPortal;
    extra->plane = vxPlane(1, 0, 0, -64);
    extra->winding = new vxWinding;
    extra->winding->AddPoint(vxVec3(64, 0, 70));
    extra->winding->AddPoint(vxVec3(64, 64, 70));
    extra->winding->AddPoint(vxVec3(64, 64, 80));
    extra->winding->AddPoint(vxVec3(64, 0, 80));
    extra->AddToNode(root->children[0], root->children[1]);
    auto between = [&]() {
        int n = 0;
        const vxBrushBSPTreeNode* a = root->children[0];
        for (const vxBrushBSPPortal* p = a->portals; p; p = p->next[p->SideOf(a)]) {
            n += p->nodes[!p->SideOf(a)] == root->children[1] ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(between(), 2);
    bsp->MergePortals(AREACONTENTS_IMPASSABLE);
    EXPECT_EQ(between(), 1);
    EXPECT_GE(bsp->numMergedPortals, 1);
}

TEST_F(AASSubdivideTest, MeltingInsertsTheVerticesOfNeighbours) {
    LeafTree(vxVec3(0, 0, 0), vxVec3(128, 64, 64));
    vxBrushBSPTreeNode* root = Split(bsp->root, vxPlane(0, 0, 1, -32));
    Split(root->children[1], vxPlane(1, 0, 0, -64));
    vxBrushBSPTreeNode* upper = root->children[0];
    // The upper leaf's -y side runs past the corner (64, 0, 32) of the two cells below.
    vxBrushBSPPortal* side = const_cast<vxBrushBSPPortal*>(PortalOnPlane(upper, vxPlane(0, 1, 0, 32)));
    ASSERT_NE(side, nullptr);
    const int before = side->winding->GetNumPoints();
    testCommon.Reset();
    bsp->MeltPortals(AREACONTENTS_IMPASSABLE);
    EXPECT_TRUE(Printed("[Melt Portals]\n"));
    const int inserted = bsp->numInsertedPoints;
    EXPECT_GT(inserted, 0);
    EXPECT_EQ(side->winding->GetNumPoints(), before + 1);
    bool found = false;
    for (int k = 0; k < side->winding->GetNumPoints(); k++) {
        const vxVec5& v = (*side->winding)[k];
        found |= std::fabs(v.x - 64) < 0.01f && std::fabs(v.z - 32) < 0.01f && std::fabs(v.y + 32) < 0.01f;
    }
    EXPECT_TRUE(found);
    // The flags are clear afterwards, and a second run removes the points as colinear and
    // inserts them again.
    EXPECT_EQ(upper->flags & (NODE_MELTED | NODE_VISITED), 0);
    bsp->MeltPortals(AREACONTENTS_IMPASSABLE);
    EXPECT_EQ(bsp->numInsertedPoints, inserted);
    EXPECT_EQ(side->winding->GetNumPoints(), before + 1);
}

TEST_F(AASSubdivideTest, LedgeVolumes) {
    const vxVec3 down(0, 0, -1);
    vxAASLedge axial(vxVec3(0, 0, 32), vxVec3(0, 64, 32), down, nullptr);
    axial.MakeBoundingPlanes(down);
    EXPECT_EQ(axial.planeCount, 6);
    EXPECT_EQ(axial.grownPlaneCount, 3);
    EXPECT_EQ(axial.splitterPlaneCount, 4);
    EXPECT_EQ(axial.planes[0].Normal(), vxVec3(1, 0, 0));   // into a floor on the +x side
    EXPECT_EQ(axial.planes[3].Normal(), vxVec3(-1, 0, 0));  // the edge, facing the drop
    axial.GrowByBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72)), 14.0f);
    // From the edge 16 in over the floor, a unit above it and a step below it.
    EXPECT_FLOAT_EQ(axial.planes[0].d, -16.0f);
    EXPECT_FLOAT_EQ(axial.planes[3].d, 0.0f);
    EXPECT_EQ(axial.planes[4].Normal(), vxVec3(0, 0, -1));
    EXPECT_FLOAT_EQ(axial.planes[4].d, 32.0f - 14.0f);
    EXPECT_FLOAT_EQ(axial.planes[5].d, -33.0f);

    vxAASLedge diagonal(vxVec3(0, 0, 0), vxVec3(64, 32, 0), down, nullptr);
    diagonal.MakeBoundingPlanes(down);
    EXPECT_EQ(diagonal.planeCount, 8);
    EXPECT_EQ(diagonal.grownPlaneCount, 5);
    EXPECT_EQ(diagonal.splitterPlaneCount, 6);
}

TEST_F(AASSubdivideTest, RecordingJoinsCollinearEdges) {
    build.RecordLedge(vxVec3(0, 0, 32), vxVec3(0, 32, 32), nullptr);
    build.RecordLedge(vxVec3(0, 32, 32), vxVec3(0, 48, 32), nullptr);  // touching, on the line
    ASSERT_EQ(build.ledgeList.Num(), 1);
    EXPECT_EQ(build.ledgeList[0].end, vxVec3(0, 48, 32));
    build.RecordLedge(vxVec3(0, 100, 32), vxVec3(0, 140, 32), nullptr);  // apart: a second ledge
    build.RecordLedge(vxVec3(0, 200, 40), vxVec3(0, 220, 40), nullptr);  // not on the line
    ASSERT_EQ(build.ledgeList.Num(), 3);
    // An edge that reaches both the first and the second joins them into the first.
    build.RecordLedge(vxVec3(0, 40, 32), vxVec3(0, 110, 32), nullptr);
    ASSERT_EQ(build.ledgeList.Num(), 2);
    EXPECT_EQ(build.ledgeList[0].start, vxVec3(0, 0, 32));
    EXPECT_EQ(build.ledgeList[0].end, vxVec3(0, 140, 32));
}

// Recording by a walk over every ledge in list order: what the grid of ledges must agree with.
void RecordByWalk(vxList<vxAASLedge>& ledges, const vxVec3& p1, const vxVec3& p2, const vxVec3& gravity) {
    int taken = -1;
    for (int i = 0; i < ledges.Num(); i++) {
        vxAASLedge& ledge = ledges[i];
        bool online = true;
        for (int k = 0; k < 2 && online; k++) {
            online = std::fabs(ledge.planes[k].Distance(p1)) < 0.1f && std::fabs(ledge.planes[k].Distance(p2)) < 0.1f;
        }
        if (!online || !(ledge.PointBetweenEnds(p1) || ledge.PointBetweenEnds(p2))) {
            continue;
        }
        if (taken < 0) {
            ledge.StretchToPoint(p1);
            ledge.StretchToPoint(p2);
            taken = i;
            continue;
        }
        const vxVec3 otherStart = ledge.start;
        const vxVec3 otherEnd = ledge.end;
        ledges[taken].StretchToPoint(otherStart);
        ledges[taken].StretchToPoint(otherEnd);
        ledges.RemoveIndex(i);
        break;
    }
    if (taken < 0) {
        ledges.Append(vxAASLedge(p1, p2, gravity, nullptr));
    }
}

// Edges in a shuffled order along lines that cross many cells of the grid: long ledges grown
// from pieces at both ends and joined by bridging pieces, lines a hair apart (within and beyond
// the tolerance), a slanted line, pieces far from the origin and one ledge already recorded
// when the grid is first needed. Every step leaves the same list as the walk over every ledge.
TEST_F(AASSubdivideTest, RecordingFindsTheLedgesAWalkOverAllFinds) {
    struct edge_t {
        vxVec3 p1, p2;
    };
    std::vector<edge_t> edges;
    for (int piece = 0; piece < 40; piece++) {
        const float x = piece * 24.0f - 300.0f;
        edges.push_back({vxVec3(x, 8, 32), vxVec3(x + 24, 8, 32)});                   // one long line
        edges.push_back({vxVec3(x, 8.05f, 32), vxVec3(x + 24, 8.05f, 32)});           // within 0.1 of it
        edges.push_back({vxVec3(x, 8.4f, 32), vxVec3(x + 24, 8.4f, 32)});             // beside it
        edges.push_back({vxVec3(-40, x, 96), vxVec3(-40, x + 24, 96)});               // across it, higher
        edges.push_back({vxVec3(x, 0.5f * x, 0), vxVec3(x + 24, 0.5f * x + 12, 0)});  // slanted
        edges.push_back({vxVec3(9000 + x, 9000, 32), vxVec3(9024 + x, 9000, 32)});    // far out
    }
    // Pieces that overlap two ledges of the long line once its ends have grown apart.
    for (int k = 0; k < 8; k++) {
        const float x = k * 96.0f - 250.0f;
        edges.push_back({vxVec3(x, 8, 32), vxVec3(x + 60, 8, 32)});
    }
    unsigned int seed = 12345;
    for (size_t i = edges.size() - 1; i > 0; i--) {
        seed = seed * 69069u + 1u;
        std::swap(edges[i], edges[(seed >> 8) % (i + 1)]);
    }
    const vxVec3 gravity = settings.gravityDir;
    vxList<vxAASLedge> walked(16);
    // A ledge the list holds before the first recording: the grid is built from the list.
    build.ledgeList.Append(vxAASLedge(vxVec3(-300, 8, 32), vxVec3(-290, 8, 32), gravity, nullptr));
    walked.Append(build.ledgeList[0]);
    int joins = 0;
    for (size_t i = 0; i < edges.size(); i++) {
        const int before = walked.Num();
        RecordByWalk(walked, edges[i].p1, edges[i].p2, gravity);
        joins += walked.Num() < before ? 1 : 0;
        build.RecordLedge(edges[i].p1, edges[i].p2, nullptr);
        ASSERT_EQ(build.ledgeList.Num(), walked.Num()) << "edge " << i;
        for (int k = 0; k < walked.Num(); k++) {
            ASSERT_EQ(build.ledgeList[k].start, walked[k].start) << "edge " << i << " ledge " << k;
            ASSERT_EQ(build.ledgeList[k].end, walked[k].end) << "edge " << i << " ledge " << k;
        }
    }
    EXPECT_GT(joins, 0) << "no edge joined two ledges";
    EXPECT_LT(walked.Num(), 40) << "the pieces did not grow into long ledges";
}

TEST_F(AASSubdivideTest, LedgesTable) {
    struct ledgeCase_t {
        const char* what;
        float leftTop;   // the solid block under the left half
        float rightTop;  // the solid block under the right half
        bool wallAbove;  // the space above the right block is solid
        int ledges;
    } cases[] = {
        {"a drop deeper than a step", 40.0f, 22.0f, false, 1},
        {"a step", 32.0f, 22.0f, false, 0},
        {"a wall above the edge", 40.0f, 22.0f, true, 0},
    };
    for (const ledgeCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        LeafTree(vxVec3(0, 0, 0), vxVec3(128, 64, 64));
        vxBrushBSPTreeNode* root = Split(bsp->root, vxPlane(1, 0, 0, -64));
        vxBrushBSPTreeNode* left = Split(root->children[1], vxPlane(0, 0, 1, -c.leftTop));
        vxBrushBSPTreeNode* right = Split(root->children[0], vxPlane(0, 0, 1, -c.rightTop));
        left->children[1]->contents = AREACONTENTS_IMPASSABLE;
        right->children[1]->contents = AREACONTENTS_IMPASSABLE;
        if (c.wallAbove) {
            right->children[0]->contents = AREACONTENTS_IMPASSABLE;
        }
        build.GravitationalSubdivision(*bsp);
        build.LedgeSubdivision(*bsp);
        EXPECT_EQ(build.ledgeList.Num(), c.ledges);
        EXPECT_TRUE(Printed("[Ledge Subdivision]\n"));
        EXPECT_TRUE(Printed("\r     " + std::to_string(c.ledges) + " ledges\n"));
        EXPECT_TRUE(Printed(" subdivisions\n"));
        if (c.ledges == 1) {
            const vxAASLedge& ledge = build.ledgeList[0];
            EXPECT_FLOAT_EQ(ledge.start.x, 64.0f);
            EXPECT_FLOAT_EQ(ledge.start.z, c.leftTop);
            EXPECT_EQ(ledge.planeCount, 6);
        }
        // The mark of the pass is clear afterwards.
        EXPECT_EQ(left->children[0]->flags & (1 << 30), 0);
    }
    // Without floors nothing is found.
    testCommon.Reset();
    LeafTree(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
    build.LedgeSubdivision(*bsp);
    EXPECT_TRUE(Printed("\r     0 ledges\n\r     0 subdivisions\n"));
}

TEST_F(AASSubdivideTest, ACompiledMapWithABoxHasFloorsAndLedgesAndItsBrushMaps) {
    decls.AddEntityDef("monster_test", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    vxBoxMap map = vxBoxMapSealedRoom();
    map.AddBox(0, vxVec3(64, 64, 0), vxVec3(128, 128, 32), "textures/test/wall");
    map.AddEntity({{"classname", "monster_test"}, {"origin", "200 200 1"}});
    PutMap("boxroom", map);
    settings.writeBrushMap = true;
    settings.noOptimize = true;
    ASSERT_TRUE(build.CompileType("maps/boxroom", &settings));
    EXPECT_TRUE(Printed("[Gravitational Subdivision]\n"));
    EXPECT_TRUE(Printed("[Merge Portals]\n"));
    EXPECT_TRUE(Printed("[Melt Portals]\n"));
    EXPECT_TRUE(Printed("\r     4 ledges\n"));
    const vxAASFileLocal& file = *build.file;
    // Every area with a floor face stands on it.
    int floorAreas = 0;
    for (int a = 1; a < file.GetNumAreas(); a++) {
        const vxAASArea& area = file.GetArea(a);
        bool floorFace = false;
        for (int i = 0; i < area.numFaces; i++) {
            const int f = file.GetFaceIndex(area.firstFace + i);
            floorFace |= (file.GetFace(f > 0 ? f : -f).flags & FACE_FLOOR) != 0;
        }
        if (floorFace) {
            floorAreas++;
            EXPECT_TRUE((area.flags & AREA_FLOOR) || (area.flags & AREA_GAP) == 0) << a;
        }
    }
    EXPECT_GT(floorAreas, 0);
    const int onBox = file.PointAreaNum(vxVec3(96, 96, 33));
    ASSERT_GT(onBox, 0);
    EXPECT_EQ(file.GetArea(onBox).flags & AREA_FLOOR, AREA_FLOOR);

    // Both debug maps are maps.
    for (const char* name : {"maps/boxroom_aas48.map", "maps/boxroom_aas48_ledge.map"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(files.written.count(name), 1u);
        files.files[name] = files.written[name];
        vxMapFile read;
        ASSERT_TRUE(read.Parse(name, false, false));
        EXPECT_GT(read.GetEntity(0)->GetNumPrimitives(), 0);
    }
    EXPECT_NE(files.written["maps/boxroom_aas48_ledge.map"].find("textures/aas/ledgemap"), std::string::npos);
}

// Two steps up, each 24 high, deeper than a step: the floor along the top of each riser is a
// ledge, and the areas there are ledge areas; the floor away from the drops is not.
TEST_F(AASSubdivideTest, TheAreasAtTheDropsOfStepsAreLedgeAreas) {
    decls.AddEntityDef("monster_test", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    vxBoxMap map = vxBoxMapSealedRoom();
    map.AddBox(0, vxVec3(96, 0, 0), vxVec3(256, 256, 24), "textures/test/wall");
    map.AddBox(0, vxVec3(160, 0, 0), vxVec3(256, 256, 48), "textures/test/wall");
    map.AddEntity({{"classname", "monster_test"}, {"origin", "40 128 1"}});
    PutMap("steps", map);
    settings.noOptimize = true;
    ASSERT_TRUE(build.CompileType("maps/steps", &settings));
    const vxAASFileLocal& file = *build.file;
    int ledgeAreas = 0;
    for (int a = 1; a < file.GetNumAreas(); a++) {
        ledgeAreas += (file.GetArea(a).flags & AREA_LEDGE) != 0;
    }
    EXPECT_GE(ledgeAreas, 2) << "one at each riser";
    // The mover's origin stands 16 short of the brushes: the step tops begin at x = 80 and 144.
    struct point_t {
        vxVec3 p;
        bool ledge;
    } points[] = {
        {vxVec3(88, 128, 25), true},   {vxVec3(152, 128, 49), true}, {vxVec3(120, 128, 25), false},
        {vxVec3(210, 128, 49), false}, {vxVec3(30, 128, 1), false},
    };
    for (const point_t& c : points) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.z);
        const int areaNum = file.PointAreaNum(c.p);
        ASSERT_GT(areaNum, 0);
        EXPECT_EQ((file.GetArea(areaNum).flags & AREA_LEDGE) != 0, c.ledge);
    }
}
