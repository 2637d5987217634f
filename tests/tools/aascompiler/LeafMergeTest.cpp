// Merging leaf nodes in a sealed room whose open leaf is cut by planes into pieces with chosen
// flags and contents: which pieces become one, the count, the flags of the result, and the tree
// collapsing behind the merges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "core/geometry/MapFile.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "tests/support/BoxMap.h"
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

bool AnyFlag(const vxBrushBSPTreeNode* node, int flag) {
    if (!node) {
        return false;
    }
    if (node->flags & flag) {
        return true;
    }
    return node->children[0] && (AnyFlag(node->children[0], flag) || AnyFlag(node->children[1], flag));
}

// The open leaves in tree order, each once, with its flags, contents, portal count and the box
// of its portals, folded into one number: another merge order leaves other leaves.
void FoldLeaves(const vxBrushBSPTreeNode* node, unsigned long long& hash, int& leaves,
                std::set<const vxBrushBSPTreeNode*>& seen) {
    if (node->children[0] && node->children[1]) {
        FoldLeaves(node->children[0], hash, leaves, seen);
        FoldLeaves(node->children[1], hash, leaves, seen);
        return;
    }
    if ((node->contents & AREACONTENTS_IMPASSABLE) || !seen.insert(node).second) {
        return;
    }
    int portals = 0;
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        portals++;
    }
    const vxBounds box = node->PortalBounds();
    const int values[3] = {node->flags, node->contents, portals};
    auto fold = [&hash](unsigned int v) {
        for (int i = 0; i < 4; i++) {
            hash = (hash ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
    };
    for (int v : values) {
        fold(static_cast<unsigned int>(v));
    }
    for (int c = 0; c < 2; c++) {
        for (int i = 0; i < 3; i++) {
            fold(static_cast<unsigned int>(std::lround(box[c][i] * 64.0f)));
        }
    }
    leaves++;
}

}  // namespace

class AASLeafMergeTest : public AASTest {
protected:
    void SetUp() override {
        AASTest::SetUp();
        Build();
    }
    // The sealed room (inside 0..256 by 0..256 by 0..128) built, portalized and flooded: its
    // open space is one leaf.
    void Build() {
        const vxBoxMap map = vxBoxMapSealedRoom();
        PutMap("room", map);
        mapFile.reset(new vxMapFile);
        ASSERT_TRUE(mapFile->Parse("maps/room", false, false));
        vxBrushChain chain;
        for (const vxBoxMap::brush_t& brush : map.entities[0].brushes) {
            vxBrush* b = vxBoxMapAASBrush(brush, AREACONTENTS_IMPASSABLE);
            ASSERT_NE(b, nullptr);
            chain.Append(b);
        }
        bsp.reset(new vxBrushBSP);
        bsp->BuildFromBrushes(chain, AREACONTENTS_IMPASSABLE, vxAASBuild::BrushesHaveEqualContents);
        bsp->Portalize();
        vxList<vxStr> classes;
        classes.Append("info_player_start");
        ASSERT_TRUE(bsp->RemoveOutside(mapFile.get(), AREACONTENTS_IMPASSABLE, classes));
        ASSERT_EQ(Leaf(10, 10, 10), Leaf(246, 246, 118));
        build.typeSettings = &settings;
    }

    vxBrushBSPTreeNode* Leaf(float x, float y, float z) const { return bsp->PointLeaf(vxVec3(x, y, z)); }
    // Cuts the leaf holding the point by the plane x (axis 0), y or z = at.
    void Cut(const vxVec3& inside, int axis, float at) {
        vxVec3 normal(0, 0, 0);
        normal[axis] = 1.0f;
        ASSERT_TRUE(bsp->PointLeaf(inside)->SplitLeafByPlane(vxPlane(normal, -at), -1));
    }
    int Merge() {
        testCommon.Reset();
        build.MergeLeafNodes(*bsp);
        return build.numMergedLeafNodes;
    }

    std::unique_ptr<vxMapFile> mapFile;
    std::unique_ptr<vxBrushBSP> bsp;
    vxAASSettings settings;
    vxAASBuild build;
};

TEST_F(AASLeafMergeTest, TwoHalvesOfEqualKindBecomeOne) {
    Cut(vxVec3(128, 128, 64), 0, 128);
    const int interior = CountInterior(bsp->root);
    ASSERT_NE(Leaf(64, 128, 64), Leaf(192, 128, 64));
    EXPECT_EQ(Merge(), 1);
    EXPECT_EQ(Leaf(64, 128, 64), Leaf(192, 128, 64));
    EXPECT_EQ(CountInterior(bsp->root), interior - 1);
    EXPECT_TRUE(Printed("[Merge Leaf Nodes]\n"));
    EXPECT_TRUE(Printed("\r     1 leaf nodes merged\n"));
    EXPECT_FALSE(AnyFlag(bsp->root, static_cast<int>(0x80000000u)));
}

TEST_F(AASLeafMergeTest, PiecesOfDifferentKindStayApart) {
    struct Case {
        const char* name;
        std::function<void(vxBrushBSPTreeNode* west, vxBrushBSPTreeNode* east)> set;
        int merged;
    };
    const Case cases[] = {
        {"a ledge beside a plain leaf", [](vxBrushBSPTreeNode* w, vxBrushBSPTreeNode*) { w->flags |= AREA_LEDGE; }, 0},
        {"two ledges",
         [](vxBrushBSPTreeNode* w, vxBrushBSPTreeNode* e) {
             w->flags |= AREA_LEDGE;
             e->flags |= AREA_LEDGE | AREA_FLOOR;
         },
         1},
        {"water beside air", [](vxBrushBSPTreeNode* w, vxBrushBSPTreeNode*) { w->contents |= AREACONTENTS_WATER; }, 0},
        {"contents compared as whole words", [](vxBrushBSPTreeNode* w, vxBrushBSPTreeNode*) { w->contents |= 1 << 25; },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Cut(vxVec3(128, 128, 64), 0, 128);
        c.set(Leaf(64, 128, 64), Leaf(192, 128, 64));
        EXPECT_EQ(Merge(), c.merged);
        EXPECT_EQ(Leaf(64, 128, 64) == Leaf(192, 128, 64), c.merged == 1);
    }
}

TEST_F(AASLeafMergeTest, AGapLeafJoinsTheFloorLeafItStandsOn) {
    Cut(vxVec3(128, 128, 64), 2, 64);
    Leaf(128, 128, 32)->flags = AREA_FLOOR;
    Leaf(128, 128, 96)->flags = AREA_GAP;
    EXPECT_EQ(Merge(), 1);
    const vxBrushBSPTreeNode* whole = Leaf(128, 128, 32);
    EXPECT_EQ(whole, Leaf(128, 128, 96));
    // A floor leaf, its gap flag gone.
    EXPECT_EQ(whole->flags, AREA_FLOOR);
}

TEST_F(AASLeafMergeTest, AGapLeafOpeningBelowItDoesNotJoinAFloorLeafBesideIt) {
    // Upper half: the gap leaf west, a floor leaf east; lower half: a floor leaf under the gap
    // and water under the floor leaf.
    Cut(vxVec3(128, 128, 64), 2, 64);
    Cut(vxVec3(128, 128, 96), 0, 128);
    Cut(vxVec3(128, 128, 32), 0, 128);
    vxBrushBSPTreeNode* gap = Leaf(64, 128, 96);
    vxBrushBSPTreeNode* besideFloor = Leaf(192, 128, 96);
    Leaf(64, 128, 32)->flags = AREA_FLOOR;
    Leaf(192, 128, 32)->contents |= AREACONTENTS_WATER;
    gap->flags = AREA_GAP;
    besideFloor->flags = AREA_FLOOR;
    EXPECT_EQ(Merge(), 1);
    // The gap leaf went to the leaf under it; the one beside it stays its own.
    EXPECT_EQ(Leaf(64, 128, 96), Leaf(64, 128, 32));
    EXPECT_NE(Leaf(64, 128, 96), Leaf(192, 128, 96));
    EXPECT_EQ(Leaf(64, 128, 96)->flags, AREA_FLOOR);
}

TEST_F(AASLeafMergeTest, ARowOfLeavesCollapsesIntoOne) {
    Cut(vxVec3(128, 128, 64), 0, 128);
    Cut(vxVec3(64, 128, 64), 0, 64);
    Cut(vxVec3(192, 128, 64), 0, 192);
    const int interior = CountInterior(bsp->root);
    EXPECT_EQ(Merge(), 3);
    const vxBrushBSPTreeNode* whole = Leaf(32, 128, 64);
    for (float x : {96.0f, 160.0f, 224.0f}) {
        EXPECT_EQ(Leaf(x, 128, 64), whole);
    }
    EXPECT_EQ(CountInterior(bsp->root), interior - 3);
    EXPECT_TRUE(Printed("\r     3 leaf nodes merged\n"));
    // A second run finds nothing more.
    EXPECT_EQ(Merge(), 0);
}

TEST_F(AASLeafMergeTest, UnionsThatWouldNotBeConvexAreNotMade) {
    // Four quarters, the north-east one water: two of the other three merge into a half, which
    // cannot take the third in without turning a corner.
    Cut(vxVec3(128, 128, 64), 0, 128);
    Cut(vxVec3(64, 128, 64), 1, 128);
    Cut(vxVec3(192, 128, 64), 1, 128);
    Leaf(192, 192, 64)->contents |= AREACONTENTS_WATER;
    EXPECT_EQ(Merge(), 1);
    const vxBrushBSPTreeNode* southWest = Leaf(64, 64, 64);
    const int joined = (Leaf(64, 192, 64) == southWest) + (Leaf(192, 64, 64) == southWest);
    EXPECT_EQ(joined, 1);
    EXPECT_NE(Leaf(192, 192, 64), southWest);
}

TEST_F(AASLeafMergeTest, SlantedPiecesJoinOnlyWhereTheyStayConvex) {
    // A diagonal cut, then the lower triangle cut again upright: the strip by the west wall
    // and the upper triangle would turn a corner together, but the three make the whole room.
    // The boxes of the pieces reach past the diagonal, so only their points can tell.
    const vxVec3 diagonal = vxVec3(1, 1, 0) * (1.0f / std::sqrt(2.0f));
    ASSERT_TRUE(Leaf(128, 128, 64)->SplitLeafByPlane(vxPlane(diagonal, -256.0f / std::sqrt(2.0f)), -1));
    Cut(vxVec3(32, 32, 64), 0, 64);
    ASSERT_NE(Leaf(32, 128, 64), Leaf(128, 32, 64));
    ASSERT_NE(Leaf(32, 128, 64), Leaf(200, 200, 64));
    EXPECT_EQ(Merge(), 2);
    const vxBrushBSPTreeNode* whole = Leaf(32, 128, 64);
    EXPECT_EQ(Leaf(128, 32, 64), whole);
    EXPECT_EQ(Leaf(200, 200, 64), whole);
}

// A field of boxes, subdivided by gravity as the compiler does, merges 92 leaves with floors,
// gaps and unions that would not stay convex among them; the leaves that come out, and so every
// area of the file, are the ones that trying all of a leaf's portals again after each merge
// gives.
TEST_F(AASTest, AFieldOfBoxesMergesIntoTheSameLeavesInTheSameOrder) {
    const vxBoxMap map = vxBoxMapBoxField(36);
    PutMap("field", map);
    vxMapFile mapFile;
    ASSERT_TRUE(mapFile.Parse("maps/field", false, false));
    vxAASSettings settings;
    settings.SetGravity(vxVec3(0, 0, -1066));
    settings.boundingBoxes[0] = vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));
    vxBrushChain chain;
    for (const vxBoxMap::brush_t& brush : map.entities[0].brushes) {
        vxBrush* b = vxBoxMapAASBrush(brush, AREACONTENTS_IMPASSABLE);
        ASSERT_NE(b, nullptr);
        b->ExpandForAxialBox(settings.boundingBoxes[0]);
        chain.Append(b);
    }
    vxBrushBSP bsp;
    bsp.BuildFromBrushes(chain, AREACONTENTS_IMPASSABLE, vxAASBuild::BrushesHaveEqualContents);
    bsp.Portalize();
    vxList<vxStr> classes;
    classes.Append("info_player_start");
    ASSERT_TRUE(bsp.RemoveOutside(&mapFile, AREACONTENTS_IMPASSABLE, classes));
    vxAASBuild build;
    build.typeSettings = &settings;
    build.GravitationalSubdivision(bsp);
    bsp.MergePortals(AREACONTENTS_IMPASSABLE);
    bsp.MeltPortals(AREACONTENTS_IMPASSABLE);
    build.MergeLeafNodes(bsp);
    unsigned long long hash = 14695981039346656037ull;
    int leaves = 0;
    std::set<const vxBrushBSPTreeNode*> seen;
    FoldLeaves(bsp.root, hash, leaves, seen);
    EXPECT_EQ(build.numMergedLeafNodes, 92);
    EXPECT_EQ(leaves, 81);
    EXPECT_EQ(hash, 15338439565479482963ull);
}

// Four by four pieces of the room with water down the diagonal: the open ones form two
// staircases, which fall into convex unions in more than one way. Which way they fall, and so
// every area of the file, follows from the walk of the tree and of each merged leaf's portals
// from the head of its list after every merge.
TEST_F(AASLeafMergeTest, StaircasesOfPiecesMergeInTheOrderOfTheWalk) {
    for (int column = 1; column < 4; column++) {
        Cut(vxVec3(column * 64.0f - 32.0f + 64.0f, 128, 64), 0, column * 64.0f);
    }
    for (int column = 0; column < 4; column++) {
        for (int row = 1; row < 4; row++) {
            Cut(vxVec3(column * 64.0f + 32.0f, row * 64.0f + 32.0f, 64), 1, row * 64.0f);
        }
    }
    for (int i = 0; i < 4; i++) {
        Leaf(i * 64.0f + 32.0f, i * 64.0f + 32.0f, 64)->contents |= AREACONTENTS_WATER;
    }
    unsigned long long before = 14695981039346656037ull;
    int pieces = 0;
    std::set<const vxBrushBSPTreeNode*> seenBefore;
    FoldLeaves(bsp->root, before, pieces, seenBefore);
    ASSERT_EQ(pieces, 16);
    const int merged = Merge();
    unsigned long long hash = 14695981039346656037ull;
    int leaves = 0;
    std::set<const vxBrushBSPTreeNode*> seen;
    FoldLeaves(bsp->root, hash, leaves, seen);
    EXPECT_EQ(merged, 6);
    EXPECT_EQ(leaves, 10);
    EXPECT_EQ(hash, 8312449268065189093ull);
}
