// Whole-brush geometry and the filtering of brushes into a tree.
#include "core/geometry/Winding.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/Brushes.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"

namespace {

vxDmapBrush* Box(const vxVec3& mins, const vxVec3& maxs) { return MakeBoxBrush(vxBounds(mins, maxs)); }

// A side count is compared when its half exists, so the 0 beside a false flag is never checked.
struct cutCase_t {
    const char* what;
    vxVec3 mins, maxs;
    vxPlane plane;
    bool front, back;  // which halves come back
    int frontSides, backSides;
};

// In the first row the box reaches 0.05 behind the plane and in the second 0.05 to either side,
// too little to cut, so the whole brush goes to one side, and to the back when neither side is
// reached. In the third the plane z = 20 would cut a 0.15 by 0.15 section, so the brush goes whole
// to the front, where it reaches 44 against 20. In the last the plane x = 0.5 leaves 0.5 * 1 * 1 =
// 0.5 of volume behind, and that half is dropped.
TEST_F(DmapTest, CuttingBrushesByPlanes) {
    const cutCase_t cases[] = {
        {"0.1 in front", vxVec3(0, 0, -0.05f), vxVec3(10, 10, 10), vxPlane(0, 0, 1, 0), true, false, 6, 0},
        {"flat brush to the back", vxVec3(0, 0, -0.05f), vxVec3(10, 10, 0.05f), vxPlane(0, 0, 1, 0), false, true, 0, 6},
        {"tiny middle, whole to the far side", vxVec3(0, 0, 0), vxVec3(0.15f, 0.15f, 64), vxPlane(0, 0, 1, -20), true,
         false, 6, 0},
        {"cube halved", vxVec3(-32, -32, -32), vxVec3(32, 32, 32), vxPlane(1, 0, 0, 0), true, true, 6, 6},
        {"a half under 1.0 dropped", vxVec3(0, 0, 0), vxVec3(64, 1, 1), vxPlane(1, 0, 0, -0.5f), true, false, 6, 0},
    };
    for (const cutCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        vxDmapBrush* b = Box(c.mins, c.maxs);
        const int planeNum = FindOrAddMapPlane(c.plane);
        vxDmapBrush* front = nullptr;
        vxDmapBrush* back = nullptr;
        CutBrushByPlane(b, planeNum, &front, &back);
        EXPECT_EQ(front != nullptr, c.front);
        EXPECT_EQ(back != nullptr, c.back);
        if (front) {
            // A halved cube still has six sides: it loses the one wholly beyond the plane and
            // gains one that closes the cut.
            EXPECT_EQ(front->numSides, c.frontSides);
        }
        if (back) {
            EXPECT_EQ(back->numSides, c.backSides);
        }
        EXPECT_EQ(b->numSides, 6);  // the input is untouched
        // What comes back is separate from the input even when nothing was cut, so all three are
        // deleted. A half that was not returned is null, and deleting null must be harmless.
        DeleteDmapBrush(front);
        DeleteDmapBrush(back);
        DeleteDmapBrush(b);
    }
}

TEST_F(DmapTest, AHalvedCubeKeepsTheSideOrderAndClosesLast) {
    vxDmapBrush* cube = Box(vxVec3(-32, -32, -32), vxVec3(32, 32, 32));
    // The cube names itself as its source, which lets the check below see that a half carries the
    // pointer on.
    cube->source = cube;
    const int planeNum = FindOrAddMapPlane(vxPlane(1, 0, 0, 0));
    vxDmapBrush* front;
    vxDmapBrush* back;
    CutBrushByPlane(cube, planeNum, &front, &back);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // The cube's sides are +x, +y, +z, -x, -y, -z: the front half loses -x, the back half +x.
    const int frontOrder[5] = {0, 1, 2, 4, 5};
    const int backOrder[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(front->sides[i].planeNum, cube->sides[frontOrder[i]].planeNum) << i;
        EXPECT_EQ(back->sides[i].planeNum, cube->sides[backOrder[i]].planeNum) << i;
    }
    // Plane numbers come in pairs that differ in the lowest bit and face opposite ways. A side
    // faces out of its brush, so the front half, at x above 0, closes with the flipped plane and
    // the back half with the plane itself.
    EXPECT_EQ(front->sides[5].planeNum, planeNum ^ 1);
    EXPECT_EQ(back->sides[5].planeNum, planeNum);
    // The closing side comes from no face of the map, so it has no material. Code that walks the
    // sides of a cut brush must expect null here.
    EXPECT_EQ(front->sides[5].material, nullptr);
    EXPECT_EQ(front->source, cube);
    EXPECT_NEAR(ComputeBrushVolume(front), 32.0f * 64 * 64, 1.0f);
    // The bounds are worked out again for the half; a copy of the cube's would still start at -32.
    EXPECT_EQ(front->bounds[0].x, 0.0f);
    DeleteDmapBrush(front);
    DeleteDmapBrush(back);
    DeleteDmapBrush(cube);
}

TEST_F(DmapTest, BrushVolumeAndPlaneSide) {
    vxDmapBrush* cube = Box(vxVec3(0, 0, 0), vxVec3(2, 2, 2));
    EXPECT_NEAR(ComputeBrushVolume(cube), 8.0f, 1e-4f);
    EXPECT_EQ(ComputeBrushVolume(nullptr), 0.0f);
    // The side the brush reaches further into wins. The plane x = 0.5 has 1.5 of the cube in front
    // and 0.5 behind, x = 1.5 the reverse, and x = 1 has 1 on both sides, which counts as front.
    EXPECT_EQ(BrushPlaneSide(cube, vxPlane(1, 0, 0, -0.5f)), PSIDE_FRONT);
    EXPECT_EQ(BrushPlaneSide(cube, vxPlane(1, 0, 0, -1.5f)), PSIDE_BACK);
    EXPECT_EQ(BrushPlaneSide(cube, vxPlane(1, 0, 0, -1.0f)), PSIDE_FRONT);  // a tie
    DeleteDmapBrush(cube);
}

TEST_F(DmapTest, FilteringMarksTheLeavesThatOpaqueFragmentsReach) {
    // One leaf: one reference.
    vxDmapEntity entity = {};
    vxDmapPrimitive prim = {};
    prim.brush = Box(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
    prim.brush->opaque = true;
    prim.brush->source = prim.brush;
    entity.primitives = &prim;
    // Without faces the tree is a single leaf, its head node.
    entity.tree = FaceBSP(nullptr);
    FilterBrushesIntoTree(&entity);
    EXPECT_TRUE(Printed("----- FilterBrushesIntoTree -----\n    1 total brushes\n    1 cluster references\n"));
    EXPECT_TRUE(entity.tree->headNode->opaque);
    EXPECT_EQ(CountDmapBrushes(entity.tree->headNode->brushes), 1);
    EXPECT_EQ(prim.brush->next, nullptr);  // the entity's own brush is untouched
    ReleaseTree(entity.tree);

    // A tree split on x = 32: an opaque brush across it marks both leaves, a see-through one none.
    for (bool opaque : {true, false}) {
        testCommon.Reset();
        entity.tree = FaceBSP(nullptr);
        vxDmapNode* head = entity.tree->headNode;
        // Giving the head a plane turns it from a leaf into a split; the children's -1 marks them
        // as leaves. The box spans x from 0 to 64, so the plane x = 32 leaves a fragment in both.
        head->planeNum = FindOrAddMapPlane(vxPlane(1, 0, 0, -32));
        for (vxDmapNode*& child : head->children) {
            child = NewDmapNode();
            child->planeNum = -1;
            child->parent = head;
        }
        // The same brush is filtered again in each round, which works because the tree receives
        // copies.
        prim.brush->opaque = opaque;
        FilterBrushesIntoTree(&entity);
        // See-through fragments are still listed in the leaves they reach, so the count is 2 in
        // both rounds; opacity decides just the leaf's mark.
        EXPECT_TRUE(Printed("    2 cluster references\n"));
        EXPECT_EQ(head->children[0]->opaque, opaque);
        EXPECT_EQ(head->children[1]->opaque, opaque);
        EXPECT_EQ(head->children[0]->brushes->source, prim.brush);
        ReleaseTree(entity.tree);
    }
    // The brush goes last, because the fragments in the trees point back to it as their source.
    DeleteDmapBrush(prim.brush);
}

TEST_F(DmapTest, TheBrushDebugMap) {
    vxDmapBrush* cube = Box(vxVec3(0, 0, 0), vxVec3(8, 8, 8));
    WriteBrushDebugMap("maps/debug.map", cube);
    const std::string& text = files.written["maps/debug.map"];
    // rfind with position 0 can match at the very start and nowhere else, so this tests how the
    // text begins.
    EXPECT_EQ(text.rfind("{\n\"classname\" \"worldspawn\"\n{\n( ", 0), 0u);
    EXPECT_NE(text.find(") notexture 0 0 0 1 1\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "}\n}\n");
    EXPECT_EQ(files.writeBasePaths["maps/debug.map"], "fs_savepath");
    DeleteDmapBrush(cube);
}

}  // namespace
