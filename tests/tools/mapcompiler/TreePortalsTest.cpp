// Tree portals: the leaf graph of small trees and the portal list errors.
#include "core/geometry/Winding.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

// Builds small leaf trees by hand or with FaceBSP, runs MakeTreePortals on them and reads the
// portal lists back. SplitBox supplies the hand-made tree, and Portals turns a node's linked list
// into a vector that can be counted and searched. An error of the compiler arrives as a thrown
// vxTestError, so a test can compare its text and still release what it made.
class TreePortalsTest : public DmapTest {
protected:
    // A box from -64 to 64 split once on x = 0.
    vxDmapTree* SplitBox() {
        vxDmapTree* tree = NewDmapTree();
        tree->bounds[0] = vxVec3(-64, -64, -64);
        tree->bounds[1] = vxVec3(64, 64, 64);
        vxDmapNode* head = NewDmapNode();
        head->planeNum = FindOrAddMapPlane(vxPlane(1, 0, 0, 0));
        head->bounds = tree->bounds;
        for (int i = 0; i < 2; i++) {
            vxDmapNode* leaf = NewDmapNode();
            // A plane number of -1 marks a leaf. Child 0 is the side in front of the plane, here x
            // > 0.
            leaf->planeNum = -1;
            leaf->parent = head;
            head->children[i] = leaf;
        }
        tree->headNode = head;
        return tree;
    }
    static std::vector<const vxDmapPortal*> Portals(const vxDmapNode* node) {
        std::vector<const vxDmapPortal*> list;
        // A portal hangs in the lists of both its nodes and has one next pointer for each. The
        // comparison picks the side: 1 when this node is nodes[1], otherwise 0. Following the
        // wrong one would carry the walk into the neighbour's list.
        for (const vxDmapPortal* p = node->portals; p; p = p->next[p->nodes[1] == node]) {
            list.push_back(p);
        }
        return list;
    }
};

TEST_F(TreePortalsTest, ASingleLeafGetsNoPortals) {
    vxDmapTree* tree = FaceBSP(nullptr);
    // The comparison of the printed text below is exact, so whatever came out up to here is
    // dropped first.
    testCommon.Reset();
    MakeTreePortals(tree);
    EXPECT_EQ(testCommon.printed, "----- MakeTreePortals -----\n");
    EXPECT_EQ(tree->headNode->portals, nullptr);
    EXPECT_EQ(tree->outsideNode.portals, nullptr);
    EXPECT_TRUE(Warned("node without a volume"));
    ReleaseTree(tree);
}

TEST_F(TreePortalsTest, OneSplitInABox) {
    vxDmapTree* tree = SplitBox();
    MakeTreePortals(tree);
    const vxDmapNode* head = tree->headNode;
    EXPECT_EQ(head->portals, nullptr);
    const vxDmapNode* front = head->children[0];
    const vxDmapNode* back = head->children[1];
    // The split portal, the box face on its side and four halves of the crossing faces.
    ASSERT_EQ(Portals(front).size(), 6u);
    ASSERT_EQ(Portals(back).size(), 6u);
    // Five of the six portals of each leaf face the outside, and 2 * 5 = 10.
    EXPECT_EQ(Portals(&tree->outsideNode).size(), 10u);
    int splits = 0;
    for (const vxDmapPortal* p : Portals(front)) {
        // Portals on the faces of the grown box have no split node, which tells them from the one
        // cut on the node's plane.
        if (PortalCold(p).splitNode) {
            splits++;
            EXPECT_EQ(PortalCold(p).splitNode, head);
            EXPECT_EQ(p->nodes[0], front);
            EXPECT_EQ(p->nodes[1], back);
            // The box of 128 is grown by 8 at both ends, so the split portal measures 128 + 16 =
            // 144 each way.
            EXPECT_NEAR(PortalCold(p).winding->GetArea(), 144.0f * 144.0f, 0.5f);
            EXPECT_EQ(PortalCold(p).plane, vxPlane(1, 0, 0, 0));
        } else {
            EXPECT_EQ(p->nodes[1], &tree->outsideNode);
        }
    }
    EXPECT_EQ(splits, 1);
    // Each leaf's bounds reach the box grown by 8.
    EXPECT_EQ(front->bounds[0], vxVec3(0, -72, -72));
    EXPECT_EQ(front->bounds[1], vxVec3(72, 72, 72));
    EXPECT_TRUE(testCommon.warnings.empty());
    ReleaseTree(tree);
}

TEST_F(TreePortalsTest, ListErrors) {
    vxDmapNode* a = NewDmapNode();
    vxDmapNode* b = NewDmapNode();
    vxDmapNode* c = NewDmapNode();
    vxDmapPortal* p = NewDmapPortal();
    AddPortalToNode(p, a, b);
    EXPECT_EQ(a->portals, p);
    EXPECT_EQ(b->portals, p);
    try {
        AddPortalToNode(p, a, b);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "AddPortalToNode: allready included");
    }
    try {
        RemovePortalFromNode(p, c);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "RemovePortalFromNode: portal not in leaf");
    }
    // A portal in c's list that names neither node.
    vxDmapPortal* stray = NewDmapPortal();
    c->portals = stray;
    try {
        RemovePortalFromNode(p, c);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "RemovePortalFromNode: portal not bounding leaf");
    }
    // Now p is found in the list of c, but its nodes are a and b, so neither side of it belongs to
    // c.
    c->portals = p;
    try {
        RemovePortalFromNode(p, c);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "RemovePortalFromNode: mislinked");
    }
    // The refused calls left p linked to a and b, so it can still be taken out of both lists; each
    // removal clears the node on its side.
    RemovePortalFromNode(p, a);
    RemovePortalFromNode(p, b);
    EXPECT_EQ(a->portals, nullptr);
    EXPECT_EQ(p->nodes[0], nullptr);
    EXPECT_EQ(p->nodes[1], nullptr);
    DeleteDmapPortal(p);
    DeleteDmapPortal(stray);
    for (vxDmapNode* n : {a, b, c}) {
        ReleaseDmapNode(n);
    }
}

TEST_F(TreePortalsTest, ABackwardsTreeVolumeEndsTheCommand) {
    vxDmapTree* tree = SplitBox();
    // Cleared bounds have their minimum above their maximum.
    tree->bounds.Clear();
    try {
        MakeTreePortals(tree);
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "Backwards tree volume");
    }
    ReleaseTree(tree);
}

// Every portal of the compiled room lies between two distinct leaves and is listed by both.
TEST_F(TreePortalsTest, TheRoomsLeafGraphIsConsistent) {
    PutMap("room", vxBoxMapSealedRoom());
    ASSERT_TRUE(LoadDMapFile("maps/room", true));
    vxDmapTree* tree = FaceBSP(BuildStructuralFaceList(dmapGlobals.entities[0].primitives));
    MakeTreePortals(tree);
    std::vector<const vxDmapNode*> stack{tree->headNode};
    int leaves = 0;
    while (!stack.empty()) {
        const vxDmapNode* n = stack.back();
        stack.pop_back();
        if (n->planeNum != -1) {
            // Once a node is split its portals pass to the children, so an inner node ends with an
            // empty list.
            EXPECT_EQ(n->portals, nullptr);
            stack.push_back(n->children[0]);
            stack.push_back(n->children[1]);
            continue;
        }
        leaves++;
        for (const vxDmapPortal* p : Portals(n)) {
            // The comparison gives 1 when n is nodes[0] and 0 otherwise, which is the index of the
            // opposite side.
            const vxDmapNode* other = p->nodes[p->nodes[0] == n];
            ASSERT_NE(other, n);
            // This may be the outside node, which the walk over the tree does not reach but which
            // keeps a list as well.
            const std::vector<const vxDmapPortal*> back = Portals(other);
            EXPECT_NE(std::find(back.begin(), back.end(), p), back.end());
            EXPECT_FALSE(PortalCold(p).winding->IsTiny());
        }
    }
    // A tree of a few leaves would pass the loop with hardly anything compared.
    EXPECT_GT(leaves, 6);
    EXPECT_TRUE(testCommon.warnings.empty());
    ReleaseTree(tree);
}

}  // namespace
