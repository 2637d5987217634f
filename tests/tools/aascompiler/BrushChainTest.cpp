// Brush chains: linking orders and counts, plane numbering, flagging, splitting, chopping
// overlaps, the merge stage with its count lines, the throttled printer and the brush map.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/geometry/MapFile.h"
#include "framework/System.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/aascompiler/BrushChain.h"
#include "tools/aascompiler/BrushMap.h"
#include "tools/mapcompiler/PlaneTable.h"

namespace {

// The walk follows the next links alone, so a test that uses it checks the links themselves. The
// count and tail fields are kept separately and need their own checks.
std::vector<vxBrush*> Order(const vxBrushChain& chain) {
    std::vector<vxBrush*> brushes;
    for (vxBrush* b = chain.head; b; b = b->next) {
        brushes.push_back(b);
    }
    return brushes;
}

// Lets the throttle's half second pass so the next line prints; the clock starts at its first
// reading, so it is read before the wait.
void WaitForThrottle() {
    Sys_Milliseconds();
    // The ten milliseconds beyond the half second keep a clock that reads in whole milliseconds
    // from falling just short.
    std::this_thread::sleep_for(std::chrono::milliseconds(510));
}

}  // namespace

TEST(AASBrushChain, LinkingKeepsOrderAndCounts) {
    vxBrushChain chain;
    vxBrush* a = MakeCube(vxVec3(0, 0, 0), vxVec3(8, 8, 8));
    vxBrush* b = MakeCube(vxVec3(16, 0, 0), vxVec3(24, 8, 8));
    vxBrush* c = MakeCube(vxVec3(32, 0, 0), vxVec3(40, 8, 8));
    vxBrushChain ab;
    ab.Append(a);
    ab.Append(b);
    chain.Append(c);
    // The result is b, a, c and not a, b, c: the prepended chain comes out reversed, as if its
    // brushes were taken from its head and put in front one by one. The brushes move rather than
    // being copied, which leaves ab empty.
    chain.PrependChain(ab);
    EXPECT_EQ(Order(chain), (std::vector<vxBrush*>{b, a, c}));
    EXPECT_EQ(chain.count, 3);
    // The side count is a running sum over the brushes: three cubes of six sides make 18, and 12
    // remain once c is gone.
    EXPECT_EQ(chain.sideCount, 18);
    EXPECT_EQ(ab.head, nullptr);
    EXPECT_EQ(ab.count, 0);
    EXPECT_EQ(chain.tail, c);

    // c is the last brush, so tail has to fall back to the one before it. Unlinking does not
    // delete: c is used again below.
    chain.Unlink(c);
    EXPECT_EQ(chain.tail, a);
    EXPECT_EQ(chain.count, 2);
    EXPECT_EQ(chain.sideCount, 12);
    chain.Unlink(c);  // not in the chain: nothing changes
    EXPECT_EQ(chain.count, 2);
    vxBrushChain other;
    other.Append(c);
    // c is alive in another chain here. If Erase deleted without first looking for the brush in
    // its own chain, other would be left with a dangling head.
    chain.Erase(c);  // not in this chain: neither unlinked nor deleted
    EXPECT_EQ(other.head, c);

    // The clone is a chain on the heap with brushes of its own. It therefore needs both DeleteAll
    // for the brushes and delete for the chain itself.
    vxBrushChain* copy = chain.Clone();
    EXPECT_EQ(copy->count, 2);
    // b is the head of the source chain, so a different pointer here shows that the brushes were
    // copied and not shared.
    EXPECT_NE(copy->head, b);
    const vxBounds copied = copy->ComputeBounds();
    const vxBounds original = chain.ComputeBounds();
    EXPECT_EQ(copied[0], original[0]);
    EXPECT_EQ(copied[1], original[1]);
    // This hands c over to the clone, whose count goes from 2 to 3. From here on c is freed with
    // the clone's brushes, so other gets no DeleteAll of its own.
    copy->AppendChain(other);
    EXPECT_EQ(copy->tail, c);
    EXPECT_EQ(copy->count, 3);
    copy->DeleteAll();
    delete copy;
    chain.DeleteAll();
    EXPECT_EQ(chain.count, 0);
    EXPECT_EQ(chain.sideCount, 0);
}

TEST(AASBrushChain, NumberingGivesOppositePlanesNeighbourNumbers) {
    vxBrushChain chain;
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    chain.Append(MakeCube(vxVec3(64, 0, 0), vxVec3(128, 64, 64)));
    vxPlaneTable planes;
    chain.NumberPlanes(planes);
    EXPECT_EQ(planes.GetGranularity(), 128);
    const int aPlusX = SideWithNormal(chain.head, vxVec3(1, 0, 0))->planeNum;
    const int bMinusX = SideWithNormal(chain.tail, vxVec3(-1, 0, 0))->planeNum;
    // The two sides of a plane differ in the lowest bit of their number, such as 8 and 9, so XOR
    // with 1 turns a number into that of the opposite facing without a table lookup. The cubes
    // meet at x = 64 with opposite normals.
    EXPECT_EQ(aPlusX ^ 1, bMinusX);
    // Both top sides lie on z = 64 and face the same way, so they share one number although they
    // belong to different brushes.
    EXPECT_EQ(SideWithNormal(chain.head, vxVec3(0, 0, 1))->planeNum,
              SideWithNormal(chain.tail, vxVec3(0, 0, 1))->planeNum);
    chain.DeleteAll();
}

TEST(AASBrushChain, FlaggingSidesOnAPlane) {
    vxBrushChain chain;
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    chain.Append(MakeCube(vxVec3(64, 0, 0), vxVec3(128, 64, 64)));
    chain.Append(MakeCube(vxVec3(300, 0, 0), vxVec3(364, 64, 64)));
    // A plane holds the points where normal * p + d is 0, so a d of -64 with normal +x means x =
    // 64, not x = -64.
    chain.FlagSidesOnPlane(vxPlane(1, 0, 0, -64), SIDE_NO_SPLITTER);
    // Both sides on x = 64 are flagged whichever way they face; the far brush is untouched.
    EXPECT_EQ(SideWithNormal(chain.head, vxVec3(1, 0, 0))->flags, SIDE_NO_SPLITTER);
    EXPECT_EQ(SideWithNormal(chain.head->next, vxVec3(-1, 0, 0))->flags, SIDE_NO_SPLITTER);
    // The first cube's other x side lies on x = 0. Flagging goes by side and not by brush, so it
    // stays clear.
    EXPECT_EQ(SideWithNormal(chain.head, vxVec3(-1, 0, 0))->flags, 0);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(chain.tail->GetSide(i)->flags, 0);
    }
    chain.DeleteAll();
}

TEST(AASBrushChain, SplittingByBestSide) {
    struct bestCase_t {
        // The value stored on the brush, which stands in for the geometric test: 5 sends the whole
        // brush to the front, 6 sends it to the back and 3 has it cut.
        int bestSide;
        int front;
        int back;
    } cases[] = {{5, 1, 0}, {6, 0, 1}, {3, 1, 1}};
    for (const bestCase_t& c : cases) {
        vxBrushChain chain;
        chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
        chain.head->bestSide = c.bestSide;
        vxBrushChain front;
        vxBrushChain back;
        // The plane x = 32 runs through the middle of the cube, so geometry alone would give two
        // pieces each time. That 5 and 6 give a single brush shows that the stored value decides
        // when the last argument is true.
        chain.SplitByPlane(vxPlane(1, 0, 0, -32), 0, front, back, true);
        EXPECT_EQ(front.count, c.front) << c.bestSide;
        EXPECT_EQ(back.count, c.back) << c.bestSide;
        // The source chain keeps its brush and the outputs receive brushes of their own, which is
        // why all five chains are freed at the end of the round.
        EXPECT_EQ(chain.count, 1);
        // Without the best side every brush is split.
        vxBrushChain allFront;
        vxBrushChain allBack;
        chain.SplitByPlane(vxPlane(1, 0, 0, -32), 0, allFront, allBack, false);
        EXPECT_EQ(allFront.count + allBack.count, 2);
        for (vxBrushChain* piece : {&front, &back, &allFront, &allBack, &chain}) {
            piece->DeleteAll();
        }
    }
}

TEST(AASBrushChain, ChoppingTable) {
    struct chopCase_t {
        const char* what;
        vxVec3 mins1, maxs1, mins2, maxs2;
        int brushes;  // afterwards
        // Judged by pointer: true when the very object appended second is still in the chain,
        // false when a newly made piece has taken its place.
        bool secondSurvivesWhole;
    } cases[] = {
        {"touching", vxVec3(0, 0, 0), vxVec3(64, 64, 64), vxVec3(64, 0, 0), vxVec3(128, 64, 64), 2, true},
        {"apart", vxVec3(0, 0, 0), vxVec3(64, 64, 64), vxVec3(100, 0, 0), vxVec3(164, 64, 64), 2, true},
        {"inside", vxVec3(16, 16, 16), vxVec3(48, 48, 48), vxVec3(0, 0, 0), vxVec3(64, 64, 64), 1, true},
        {"equal", vxVec3(0, 0, 0), vxVec3(64, 64, 64), vxVec3(0, 0, 0), vxVec3(64, 64, 64), 1, true},
        // Half overlapping along x: b2 minus b1 is one piece, so b2 is cut.
        {"half", vxVec3(0, 0, 0), vxVec3(64, 64, 64), vxVec3(32, 0, 0), vxVec3(96, 64, 64), 2, false},
    };
    for (const chopCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        vxBrushChain chain;
        chain.Append(MakeCube(c.mins1, c.maxs1));
        vxBrush* second = MakeCube(c.mins2, c.maxs2);
        chain.Append(second);
        // In "half" the second cube spans x = 32 to 96 and loses the part inside the first, which
        // leaves a new brush from 64 to 96 beside the untouched first. In "inside" and "equal" the
        // first cube lies within the second and is the one that goes.
        chain.ChopOverlaps(nullptr);
        EXPECT_EQ(chain.count, c.brushes);
        // Looking at the two ends is enough, since no case leaves more than two brushes.
        EXPECT_EQ(chain.tail == second || chain.head == second, c.secondSurvivesWhole);
        vxBounds all = chain.ComputeBounds();
        // Chopping may remove overlap but must not push the outline outwards: for "half" the
        // greatest x stays at 96, give or take the tolerance.
        EXPECT_LE(all[1].x, (c.maxs1.x > c.maxs2.x ? c.maxs1.x : c.maxs2.x) + 0.01f);
        chain.DeleteAll();
    }
}

TEST(AASBrushChain, ATestThatForbidsTheCutKeepsTheOverlap) {
    vxBrushChain chain;
    chain.Append(MakeCube(vxVec3(16, 16, 16), vxVec3(48, 48, 48), 1));
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64), 2));
    // These are the boxes of the "inside" case above, where one brush is left. A test that returns
    // false holds the cut back, so both stay, one within the other.
    chain.ChopOverlaps([](const vxBrush*, const vxBrush*) { return false; });
    EXPECT_EQ(chain.count, 2);
    chain.DeleteAll();
}

TEST(AASBrushChain, MergingThreeCubesInARow) {
    testCommon.Reset();
    vxBrushChain chain;
    vxBrush* first = MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
    chain.Append(first);
    chain.Append(MakeCube(vxVec3(64, 0, 0), vxVec3(128, 64, 64)));
    chain.Append(MakeCube(vxVec3(128, 0, 0), vxVec3(192, 64, 64)));
    // The callback decides which pairs may join at all; the three cubes share the default
    // contents, so shape is what counts. The first grows to x = 128 and then to 192.
    chain.MergeBrushes([](const vxBrush* a, const vxBrush* b) { return a->contents == b->contents; });
    ASSERT_EQ(chain.count, 1);
    EXPECT_EQ(chain.head, first);  // the earlier brush survives
    // The sides facing each other at x = 64 and x = 128 vanish, and the sides that lie on one
    // plane become one, so the row is a plain box again.
    EXPECT_EQ(chain.head->GetNumSides(), 6);
    EXPECT_NEAR(chain.head->bounds[1].x, 192.0f, 0.01f);
    EXPECT_NE(testCommon.printed.find("[Brush Merge]\n     3 original brushes\n"), std::string::npos);
    // The number counts merges and not remaining brushes: three brushes becoming one takes two.
    // The leading carriage return puts the line over the running progress count.
    EXPECT_NE(testCommon.printed.find("\r     2 brushes merged\n"), std::string::npos);
    chain.DeleteAll();
}

// A brush takes in the first brush in chain order it can merge with, wherever that lies: of the
// two neighbours of a cube only one can join it (both would make an L), so the order decides.
// A brush far longer than the others merges with its neighbour as well.
TEST(AASBrushChain, MergeTakesTheFirstMergeableBrushInChainOrder) {
    const struct {
        const char* what;
        bool aboveFirst;  // the cube above comes before the cube beside in the chain
        vxVec3 maxs;      // of the merged brush
    } cases[] = {
        {"above first", true, vxVec3(64, 128, 64)},
        {"beside first", false, vxVec3(128, 64, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxBrushChain chain;
        vxBrush* first = MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64));
        vxBrush* above = MakeCube(vxVec3(0, 64, 0), vxVec3(64, 128, 64));
        vxBrush* beside = MakeCube(vxVec3(64, 0, 0), vxVec3(128, 64, 64));
        chain.Append(first);
        chain.Append(c.aboveFirst ? above : beside);
        chain.Append(c.aboveFirst ? beside : above);
        // Far off, of other contents: they set the grid's size and merge with nothing.
        for (int i = 0; i < 3; i++) {
            // The cubes start at x = 1000, 1200 and 1400 and are 64 wide, so gaps of 136 keep them
            // from merging with each other, while contents 2 keep them from the others.
            chain.Append(MakeCube(vxVec3(1000 + 200 * i, 0, 0), vxVec3(1064 + 200 * i, 64, 64), 2));
        }
        chain.MergeBrushes([](const vxBrush* a, const vxBrush* b) { return a->contents == b->contents; });
        // Six brushes less one merge. The neighbour that came second in the chain stays on its own
        // beside the three far cubes.
        ASSERT_EQ(chain.count, 5);
        EXPECT_EQ(chain.head, first);
        // With the cube above first, the merged box is 64 by 128. The cube beside it covers just
        // half of its +x side, so joining that too would not be convex.
        EXPECT_NEAR(chain.head->bounds[1].x, c.maxs.x, 0.01f);
        EXPECT_NEAR(chain.head->bounds[1].y, c.maxs.y, 0.01f);
        chain.DeleteAll();
    }
    testCommon.Reset();
    vxBrushChain chain;
    for (int i = 0; i < 3; i++) {
        chain.Append(MakeCube(vxVec3(200 * i, 500, 0), vxVec3(200 * i + 64, 564, 64), 2));
    }
    // The short cube goes in before the long one, so it is the short one that takes in a brush
    // 40000 units long and survives as the chain's tail.
    chain.Append(MakeCube(vxVec3(40000, 0, 0), vxVec3(40064, 64, 64)));
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(40000, 64, 64)));
    chain.MergeBrushes([](const vxBrush* a, const vxBrush* b) { return a->contents == b->contents; });
    ASSERT_EQ(chain.count, 4);
    EXPECT_NEAR(chain.tail->bounds[0].x, 0.0f, 0.01f);
    EXPECT_NEAR(chain.tail->bounds[1].x, 40064.0f, 0.01f);
    // One merge turns five brushes into four. The wording stays plural for a count of one.
    EXPECT_NE(testCommon.printed.find("\r     1 brushes merged\n"), std::string::npos);
    chain.DeleteAll();
}

TEST(AASBrushChain, ThrottledPrintsAtMostOnceInHalfASecond) {
    testCommon.Reset();
    // Other tests may have printed through the same throttle just before, so without this wait the
    // first line could be dropped.
    WaitForThrottle();
    PrintThrottled("\r%6d", 1);
    // A line that comes too early is dropped, not kept for later: the 2 does not turn up in the
    // final text either.
    PrintThrottled("\r%6d", 2);
    EXPECT_EQ(testCommon.printed, "\r     1");
    WaitForThrottle();
    PrintThrottled("\r%6d", 3);
    EXPECT_EQ(testCommon.printed, "\r     1\r     3");
}

class AASBrushMapTest : public AASTest {};

TEST_F(AASBrushMapTest, AnEmptyMapHasFourLines) {
    { vxBrushMapWriter writer("maps/foo.map", "_aas48"); }
    // The writer's block has closed by now, so its destructor has run before the text is examined.
    // The suffix goes in front of the extension: maps/foo.map with _aas48 becomes
    // maps/foo_aas48.map.
    EXPECT_TRUE(Printed("writing maps/foo_aas48.map...\n"));
    // This has to stop the test if the file is absent, because the operator[] below would
    // otherwise insert an empty entry and hide the reason.
    ASSERT_EQ(files.written.count("maps/foo_aas48.map"), 1u);
    EXPECT_EQ(files.written["maps/foo_aas48.map"], "Version 2.00\n{\n\"classname\" \"worldspawn\"\n}\n");
    EXPECT_EQ(files.writeBasePaths["maps/foo_aas48.map"], "fs_devpath");
}

TEST_F(AASBrushMapTest, BrushesAreNumberedAndReadBack) {
    vxBrushChain chain;
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    // 0.03125 and 0.5 are exact in binary, so their printed digits are predictable, and the large
    // distance checks that big values are written in full.
    chain.tail->AddSide(new vxBrushFace(vxPlane(0.03125f, 0, 0.5f, -131072), -1));
    WriteChainAsMap(chain, "maps/area/room.map", "_aas32_ledge");
    const std::string& text = files.written["maps/area/room_aas32_ledge.map"];
    EXPECT_NE(text.find("// primitive 0\n{\nbrushDef3\n{\n ( -1 0 0 0 ) ( ( 0.031250 0 0 ) ( 0 0.031250 0 ) ) "
                        "textures/aas/brushmap 0 0 0\n ( 1 0 0 -64 ) "),
              std::string::npos);
    EXPECT_NE(text.find("// primitive 1\n"), std::string::npos);
    EXPECT_NE(text.find(" ( 0.03125 0 0.5 -131072 ) "), std::string::npos);
    // The last six characters are three closing braces with their line ends: one for the side
    // list, one for the primitive and one for the entity.
    EXPECT_EQ(text.substr(text.size() - 6), "}\n}\n}\n");

    // What was written is a map.
    files.files["maps/area/room_aas32_ledge.map"] = text;
    vxMapFile map;
    ASSERT_TRUE(map.Parse("maps/area/room_aas32_ledge.map", false, false));
    ASSERT_EQ(map.GetNumEntities(), 1);
    ASSERT_EQ(map.GetEntity(0)->GetNumPrimitives(), 2);
    // The cast checks nothing at run time. It holds because the chain wrote brushes and no other
    // kind of primitive.
    const vxMapBrush* read = static_cast<const vxMapBrush*>(map.GetEntity(0)->GetPrimitive(1));
    // Six cube sides and the added one. Sides keep their order through the text, so the added side
    // is read back at index 6.
    ASSERT_EQ(read->GetNumSides(), 7);
    EXPECT_FLOAT_EQ(read->GetSide(6)->GetPlane().d, -131072.0f);
    chain.DeleteAll();
}

TEST_F(AASBrushMapTest, AFileThatCannotOpenEndsTheCommand) {
    struct vxRefusingFiles : vxAASTestFiles {
        vxFile* OpenFileWrite(const char*, const char*) override { return nullptr; }
    } none;
    // The refusing file system has to be in place before the writer is made, since the constructor
    // is what opens the file.
    vxScopedGlobal<vxFileSystem> install{fileSystem, &none};
    try {
        // The name comes without an extension here, and the message shows that .map is added after
        // the suffix all the same.
        vxBrushMapWriter writer("maps/foo", "_x");
        // Reached only if the constructor returns. The error arrives as a C++ exception in the
        // tests, which lets them go on after an error that ends the command.
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "Couldn't open maps/foo_x.map\n");
    }
}
