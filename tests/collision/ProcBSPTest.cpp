// The compiled map's BSP nodes: a good file with skipped sections, and each kind of bad file,
// which warns with the file and line and leaves no partition.
#include <gtest/gtest.h>

#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

class ProcBSPTest : public ::testing::Test, public vxCollisionTest {};

TEST_F(ProcBSPTest, NodesFollowSkippedSectionsAndTheIdIsCaseBlind) {
    collisionModelManagerLocal.LoadProcBSP("maps/floorproc.map");
    EXPECT_TRUE(testCommon.warnings.empty());
    ASSERT_TRUE(collisionModelManagerLocal.HasProcNodes());
    EXPECT_EQ(collisionModelManagerLocal.NumProcNodes(), 1);
    collisionModelManagerLocal.FreeProcNodes();
    EXPECT_FALSE(collisionModelManagerLocal.HasProcNodes());
}

TEST_F(ProcBSPTest, BadFilesWarnAndLeaveNoPartition) {
    // Expected texts are prefixes: the truncated file is held only to its file and line, not to
    // the wording that follows.
    struct Case {
        const char* map;
        const char* warning;
    } cases[] = {
        {"maps/missing.map", "vxCollisionModelManagerLocal::LoadProcBSP: couldn't load maps/missing.proc"},
        {"maps/bad/wrongid.map",
         "vxCollisionModelManagerLocal::LoadProcBSP: bad id 'mapProcFile002' instead of 'mapProcFile003'"},
        {"maps/bad/negativecount.map", "file maps/bad/negativecount.proc, line 3: ParseProcNodes: bad numProcNodes"},
        {"maps/bad/truncated.map", "file maps/bad/truncated.proc, line 5:"},
        {"maps/bad/childrange.map",
         "file maps/bad/childrange.proc, line 5: ParseProcNodes: node 1 child 2 out of range"},
        {"maps/bad/badtoken.map",
         "file maps/bad/badtoken.proc, line 2: vxCollisionModelManagerLocal::LoadProcBSP: bad token \"portals\""},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        collisionModelManagerLocal.LoadProcBSP(c.map);
        // A failure partway through the nodes must drop those already read, or later map loads
        // would walk a partial tree.
        EXPECT_FALSE(collisionModelManagerLocal.HasProcNodes()) << c.map;
        ASSERT_FALSE(testCommon.warnings.empty()) << c.map;
        EXPECT_EQ(testCommon.warnings[0].rfind(c.warning, 0), 0u) << testCommon.warnings[0];
    }
}

// LoadMap picks up the nodes by the map's name, so "bad/loop" selects the looping file. Following
// the front child alone would never leave node 1, and the load would not return. The polygon count
// is a lower bound for the box's six faces.
TEST_F(ProcBSPTest, ALoopOfNodesEndsTheWalk) {
    // Node 1 names itself as its front child: every face must still be built.
    auto map = ParseMapText(
        "bad/loop",
        MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-64, -64, -16), vxVec3(64, 64, 0)))}));
    ASSERT_TRUE(map);
    collisionModelManager->LoadMap(map.get());
    const vxCollisionModel* world = collisionModelManagerLocal.ModelForHandle(0);
    ASSERT_TRUE(world);
    EXPECT_GE(world->numPolygons, 5);
}

}  // namespace
