// The brush BSP: the grid cells, the cell trees and their merged solid siblings, the node and
// portal operations, portalization, the flood with outside removal and the leak file.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "tests/support/BoxMapAASBrushes.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

int CountInterior(const vxBrushBSPTreeNode* node) {
    if (!node || !node->children[0] || !node->children[1]) {
        return 0;
    }
    return 1 + CountInterior(node->children[0]) + CountInterior(node->children[1]);
}

int CountPortals(const vxBrushBSPTreeNode* node) {
    int n = 0;
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        n++;
    }
    return n;
}

// Every leaf's portals name the leaf on the side their list says.
void ExpectPortalsLinked(const vxBrushBSPTreeNode* node) {
    if (node->children[0] && node->children[1]) {
        EXPECT_EQ(node->portals, nullptr);
        ExpectPortalsLinked(node->children[0]);
        ExpectPortalsLinked(node->children[1]);
        return;
    }
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        ASSERT_TRUE(p->nodes[0] == node || p->nodes[1] == node);
        ASSERT_NE(p->winding, nullptr);
        EXPECT_FALSE(p->winding->IsTiny());
    }
}

void Cubes(vxBrushChain& chain, const std::vector<std::pair<vxVec3, vxVec3>>& boxes) {
    for (const auto& box : boxes) {
        chain.Append(MakeCube(box.first, box.second));
    }
}

void ExpectNear(const vxVec3& a, const vxVec3& b) {
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(a[i], b[i], 0.001f) << i;
    }
}

}  // namespace

class BrushBSPTest : public AASTest {};

TEST_F(BrushBSPTest, GridCellsTable) {
    struct gridCase_t {
        float maxX;
        int cells;
        float rootSplit;  // 0: none
    } cases[] = {
        {64, 1, 0},
        {513, 1, 0},
        {514, 2, 512},
        {2048, 2, 1536},
    };
    for (const gridCase_t& c : cases) {
        SCOPED_TRACE(c.maxX);
        testCommon.Reset();
        vxBrushChain chain;
        Cubes(chain, {{vxVec3(0, 0, 0), vxVec3(8, 8, 8)}, {vxVec3(c.maxX - 8, 0, 0), vxVec3(c.maxX, 8, 8)}});
        vxBrushBSP bsp;
        bsp.BuildFromBrushes(chain, 1, vxAASBuild::BrushesHaveEqualContents);
        EXPECT_EQ(chain.count, 0);  // taken over
        EXPECT_TRUE(Printed("[Brush BSP]\n     2 brushes\n"));
        EXPECT_TRUE(Printed("\r     " + std::to_string(c.cells) + " grid cells\n")) << testCommon.printed;
        EXPECT_TRUE(Printed("\r   100 %\n"));
        if (c.rootSplit > 0) {
            EXPECT_EQ(bsp.root->plane, vxPlane(1, 0, 0, -c.rootSplit));
        }
        EXPECT_EQ(CountInterior(bsp.root), bsp.numSplits);
        EXPECT_TRUE(Printed("\r     " + std::to_string(bsp.numSplits) + " splits\n"));
    }
}

TEST_F(BrushBSPTest, AWideVolumeIsCutAboveItsCentreThenAboveItsMinimum) {
    vxBrushChain chain;
    Cubes(chain, {{vxVec3(0, 0, 0), vxVec3(8, 8, 8)}, {vxVec3(2040, 0, 0), vxVec3(2048, 8, 8)}});
    vxBrushBSP bsp;
    bsp.BuildFromBrushes(chain, 1, nullptr);
    ASSERT_NE(bsp.root->children[1], nullptr);
    EXPECT_EQ(bsp.root->plane.d, -1536.0f);
    const vxBrushBSPTreeNode* below = bsp.root->children[1];
    EXPECT_EQ(below->plane.d, -1024.0f);
    ASSERT_NE(below->children[1], nullptr);
    EXPECT_EQ(below->children[1]->plane.d, -512.0f);
    // 512 to 1024 holds no brush: an empty leaf.
    EXPECT_TRUE(below->children[1]->children[0]->IsLeaf());
    EXPECT_EQ(below->children[1]->children[0]->contents, 0);
}

TEST_F(BrushBSPTest, SolidSiblingsMergeAndTheCountersGoBack) {
    // An L of solid inside one cell: the splits between its parts are undone.
    vxBrushChain chain;
    Cubes(chain, {{vxVec3(0, 0, 0), vxVec3(64, 64, 64)},
                  {vxVec3(64, 0, 0), vxVec3(128, 64, 64)},
                  {vxVec3(0, 64, 0), vxVec3(64, 128, 64)}});
    vxBrushBSP bsp;
    bsp.BuildFromBrushes(chain, 1, nullptr);
    EXPECT_EQ(CountInterior(bsp.root), bsp.numSplits);
    // The open quarter needs two planes to be cut off; everything else is one solid leaf.
    EXPECT_EQ(bsp.numSplits, 2);
    // Without merging every part keeps its leaf.
    vxBrushChain again;
    Cubes(again, {{vxVec3(0, 0, 0), vxVec3(64, 64, 64)},
                  {vxVec3(64, 0, 0), vxVec3(128, 64, 64)},
                  {vxVec3(0, 64, 0), vxVec3(64, 128, 64)}});
    vxBrushBSP unmerged;
    unmerged.BuildFromBrushes(again, 0, nullptr);
    EXPECT_EQ(CountInterior(unmerged.root), unmerged.numSplits);
    EXPECT_GT(unmerged.numSplits, bsp.numSplits);
}

TEST_F(BrushBSPTest, LeafSplitsAndSides) {
    vxBrushBSPTreeNode leaf;
    EXPECT_EQ(leaf.SideOfPlane(vxPlane(1, 0, 0, 0), 0.1f), PLANESIDE_BACK);
    ASSERT_TRUE(leaf.SplitLeafByPlane(vxPlane(1, 0, 0, -32), 4));
    vxBrushBSPTreeNode* front = leaf.children[0];
    vxBrushBSPTreeNode* back = leaf.children[1];
    ASSERT_EQ(CountPortals(front), 1);
    const vxBrushBSPPortal* between = front->portals;
    EXPECT_EQ(between->nodes[0], front);
    EXPECT_EQ(between->nodes[1], back);
    EXPECT_EQ(between->planeNum, 4);
    EXPECT_GT(between->winding->GetArea(), 1e10f);  // the whole base winding
    EXPECT_EQ(front->SideOfPlane(vxPlane(1, 0, 0, -32), 0.1f), PLANESIDE_ON);

    // A plane that only touches the front leaf at its boundary does not split it.
    EXPECT_FALSE(front->SplitLeafByPlane(vxPlane(-1, 0, 0, 32), 5));
    EXPECT_EQ(front->children[0], nullptr);
    // One that cuts it moves the portal to the piece that holds it.
    ASSERT_TRUE(front->SplitLeafByPlane(vxPlane(0, 1, 0, 0), 6));
    EXPECT_EQ(CountPortals(back), 2);
    EXPECT_EQ(CountPortals(front->children[0]), 2);
    EXPECT_EQ(front->portals, nullptr);
    EXPECT_EQ(front->children[0]->SideOfPlane(vxPlane(0, 1, 0, 0), 0.1f), PLANESIDE_ON);
    EXPECT_EQ(back->SideOfPlane(vxPlane(1, 0, 0, -100), 0.1f), PLANESIDE_BACK);
    EXPECT_EQ(back->SideOfPlane(vxPlane(0, 1, 0, 0), 0.1f), PLANESIDE_CROSS);
    // Tear down children before the parent, as the tree does.
    for (vxBrushBSPTreeNode* child : {front->children[0], front->children[1], front, back}) {
        delete child;
    }
    leaf.children[0] = leaf.children[1] = nullptr;
}

TEST_F(BrushBSPTest, PortalErrorsEndTheCommand) {
    vxBrushBSPTreeNode a;
    vxBrushBSPTreeNode b;
    vxBrushBSPPortal* p = new vxBrushBSPPortal;
    p->winding = new vxWinding(vxPlane(1, 0, 0, 0));
    try {
        p->RemoveFromNode(&a);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "vxBrushBSPPortal::RemoveFromNode: portal not in node");
    }
    p->AddToNode(&a, &b);
    try {
        p->AddToNode(&a, &b);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "AddToNode: already included");
    }
    // The nodes' destructors free the portal once neither holds it.
}

// One node's portals in list order, each on the node's side of it.
std::vector<const vxBrushBSPPortal*> ListOf(const vxBrushBSPTreeNode* node) {
    std::vector<const vxBrushBSPPortal*> list;
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        list.push_back(p);
        if (list.size() > 16) {
            ADD_FAILURE() << "the list runs in a circle";
            break;
        }
    }
    return list;
}

// Portals leave a hub node from its head, its middle and its end, in orders where each removal
// relinks neighbours a former removal relinked, while the other nodes' lists stay whole; one
// added again goes to the head.
TEST_F(BrushBSPTest, PortalsLeaveAListFromAnyPlace) {
    vxBrushBSPTreeNode hub;
    vxBrushBSPTreeNode others[5];
    vxBrushBSPPortal* p[5];
    for (int i = 0; i < 5; i++) {
        p[i] = new vxBrushBSPPortal;
        p[i]->winding = new vxWinding(vxPlane(1, 0, 0, static_cast<float>(i)));
        if (i % 2) {
            p[i]->AddToNode(&others[i], &hub);
        } else {
            p[i]->AddToNode(&hub, &others[i]);
        }
    }
    using list_t = std::vector<const vxBrushBSPPortal*>;
    EXPECT_EQ(ListOf(&hub), (list_t{p[4], p[3], p[2], p[1], p[0]}));
    p[2]->RemoveFromNode(&hub);  // the middle
    EXPECT_EQ(ListOf(&hub), (list_t{p[4], p[3], p[1], p[0]}));
    p[3]->RemoveFromNode(&hub);  // the one before the gap
    p[1]->RemoveFromNode(&hub);  // the one after it
    EXPECT_EQ(ListOf(&hub), (list_t{p[4], p[0]}));
    p[0]->RemoveFromNode(&hub);  // the end
    EXPECT_EQ(ListOf(&hub), (list_t{p[4]}));
    p[2]->RemoveFromNode(&others[2]);
    p[2]->AddToNode(&others[2], &hub);
    EXPECT_EQ(ListOf(&hub), (list_t{p[2], p[4]}));
    p[4]->RemoveFromNode(&hub);  // the end again, behind a new head
    p[2]->RemoveFromNode(&hub);  // the head
    EXPECT_EQ(hub.portals, nullptr);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(ListOf(&others[i]), (list_t{p[i]})) << i;
    }
    // The other nodes' destructors free the portals.
}

TEST_F(BrushBSPTest, PortalizeAndFloodASealedRoom) {
    vxBoxMap map = vxBoxMapSealedRoom();
    PutMap("room", map);
    vxMapFile mapFile;
    ASSERT_TRUE(mapFile.Parse("maps/room", false, false));
    vxBrushChain chain;
    for (const vxBoxMap::brush_t& brush : map.entities[0].brushes) {
        vxBrush* b = vxBoxMapAASBrush(brush, 1);
        ASSERT_NE(b, nullptr);
        chain.Append(b);
    }
    const vxBounds bounds = chain.ComputeBounds();
    vxBrushBSP bsp;
    bsp.BuildFromBrushes(chain, 1, vxAASBuild::BrushesHaveEqualContents);
    testCommon.Reset();
    bsp.Portalize();
    EXPECT_TRUE(Printed("[Portalize BSP]\n" + std::string(6 - std::to_string(bsp.numSplits * 2 + 1).size(), ' ') +
                        std::to_string(bsp.numSplits * 2 + 1) + " nodes\n"));
    // The outside node meets the tree in the faces of the box 32 units larger.
    vxBounds outer = bsp.outside->PortalBounds();
    ExpectNear(outer[0], bounds[0] - vxVec3(32, 32, 32));
    ExpectNear(outer[1], bounds[1] + vxVec3(32, 32, 32));
    EXPECT_EQ(CountPortals(bsp.outside) >= 6, true);
    ExpectPortalsLinked(bsp.root);

    vxList<vxStr> classes;
    classes.Append("INFO_PLAYER_START");
    testCommon.Reset();
    ASSERT_TRUE(bsp.RemoveOutside(&mapFile, 1, classes));
    EXPECT_GT(bsp.numInsideLeafNodes, 0);
    EXPECT_TRUE(Printed(" inside leaf nodes\n"));
    // Every open leaf was reached, so nothing outside became solid and no leaf is left open
    // without having been flooded.
    const vxBrushBSPTreeNode* inside = bsp.PointLeaf(vxVec3(128, 128, 33));
    EXPECT_EQ(inside->occupied, 1);
    EXPECT_EQ(inside->contents & 1, 0);
    EXPECT_NE(bsp.PointLeaf(vxVec3(-8, 128, 64))->contents & 1, 0);  // in the wall
}

class BrushBSPFloodTest : public AASTest {
protected:
    // The room's world with or without its -x wall, built and portalized.
    void Build(bool withWestWall, const vxVec3& entityOrigin) {
        vxBoxMap map;
        map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16.0f, "textures/test/wall");
        if (!withWestWall) {
            map.entities[0].brushes.erase(map.entities[0].brushes.begin() + 2);  // the -x wall
        }
        map.AddEntity({{"classname", "info_player_start"},
                       {"origin", std::to_string(entityOrigin.x) + " " + std::to_string(entityOrigin.y) + " " +
                                      std::to_string(entityOrigin.z)}});
        map.AddEntity({{"classname", "info_player_deathmatch"}, {"origin", "200 200 10"}});
        PutMap("flood", map);
        mapFile.reset(new vxMapFile);
        ASSERT_TRUE(mapFile->Parse("maps/flood", false, false));
        vxBrushChain chain;
        for (const vxBoxMap::brush_t& brush : map.entities[0].brushes) {
            vxBrush* b = vxBoxMapAASBrush(brush, 1);
            ASSERT_NE(b, nullptr);
            chain.Append(b);
        }
        bsp.reset(new vxBrushBSP);
        bsp->BuildFromBrushes(chain, 1, nullptr);
        bsp->Portalize();
        classes.Append("info_player_start");
    }
    std::unique_ptr<vxMapFile> mapFile;
    std::unique_ptr<vxBrushBSP> bsp;
    vxList<vxStr> classes;
};

TEST_F(BrushBSPFloodTest, AnEntityInSolidStartsNothing) {
    Build(true, vxVec3(-8, 128, 10));  // inside the west wall
    testCommon.Reset();
    EXPECT_FALSE(bsp->RemoveOutside(mapFile.get(), 1, classes));
    EXPECT_TRUE(Warned("no entities inside"));
    EXPECT_EQ(testCommon.printed, "[Remove Outside]\n");
}

TEST_F(BrushBSPFloodTest, TheSecondEntityInTheSameRoomStartsNothing) {
    Build(true, vxVec3(128, 128, 10));
    classes.Append("info_player_deathmatch");
    ASSERT_TRUE(bsp->RemoveOutside(mapFile.get(), 1, classes));
    EXPECT_EQ(bsp->PointLeaf(vxVec3(128, 128, 11))->occupied, 1);
    EXPECT_EQ(bsp->numOutsideLeafNodes, 0);
}

TEST_F(BrushBSPFloodTest, ALeakWarnsAndWritesTheLeakFile) {
    Build(false, vxVec3(128, 128, 10));
    testCommon.Reset();
    EXPECT_FALSE(bsp->RemoveOutside(mapFile.get(), 1, classes));
    EXPECT_TRUE(Warned("reached outside from entity 1 (info_player_start)"));
    EXPECT_EQ(bsp->leakOrigin, vxVec3(128, 128, 11));
    bsp->WriteLeakFile("maps/flood.map");
    EXPECT_TRUE(Printed("writing maps/flood.lin...\n"));
    ASSERT_EQ(files.written.count("maps/flood.lin"), 1u);
    EXPECT_EQ(files.writeBasePaths["maps/flood.lin"], "fs_devpath");
    const std::string& text = files.written["maps/flood.lin"];
    const std::string last = "128.000000 128.000000 11.000000\n";
    ASSERT_GT(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // A line per portal on the way from the outside down to the start (each step to the nearest
    // neighbour, so at most one per distance), then the start.
    int lines = 0;
    for (char ch : text) {
        lines += ch == '\n';
    }
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, bsp->outside->occupied);
}

TEST_F(BrushBSPFloodTest, FloodDistancesFollowTheDepthFirstOrder) {
    Build(true, vxVec3(128, 128, 10));
    ASSERT_TRUE(bsp->RemoveOutside(mapFile.get(), 1, classes));
    // Every reached leaf but the start has a neighbour one nearer.
    std::vector<const vxBrushBSPTreeNode*> stack{bsp->root};
    while (!stack.empty()) {
        const vxBrushBSPTreeNode* n = stack.back();
        stack.pop_back();
        if (!n->IsLeaf()) {
            stack.push_back(n->children[0]);
            stack.push_back(n->children[1]);
            continue;
        }
        if (n->occupied > 1) {
            bool trail = false;
            for (const vxBrushBSPPortal* p = n->portals; p; p = p->next[p->SideOf(n)]) {
                trail |= p->nodes[!p->SideOf(n)]->occupied == n->occupied - 1;
            }
            EXPECT_TRUE(trail);
        }
    }
}
