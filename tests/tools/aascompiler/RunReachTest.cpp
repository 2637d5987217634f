// runReach on a map's existing navigation file: the links and clusters are built again and the
// file is written back with the map's CRC.
#include <gtest/gtest.h>

#include "core/geometry/MapFile.h"
#include "game/ai/AASFileLocal.h"
#include "tests/support/AASGen.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/ToolCommands.h"

namespace {

class AASRunReachTest : public AASTest {};

TEST_F(AASRunReachTest, RebuildsTheLinksAndClustersOfTheMapsFile) {
    DefineTypes({"aas48"});
    PutMap("test", vxBoxMapTwoRooms());
    vxAASGenSpec spec = vxAASGenTwoRooms();
    spec.clockwise = true;
    std::unique_ptr<vxAASFileLocal> source(vxAASGenBuild(spec));
    source->DeleteReachabilities();
    files.files["maps/test.aas48"] = vxAASGenText(*source, 0);

    EXPECT_EQ(Run(RunReachCommand, "runReach test"), "");
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(Printed("[Reachability]\n"));
    EXPECT_TRUE(Printed("\r     2 portals\n     3 clusters\n"));
    EXPECT_TRUE(Printed(" seconds to calculate reachability\n"));
    ASSERT_EQ(files.written.count("maps/test.aas48"), 1u);

    vxMapFile map;
    ASSERT_TRUE(map.Parse("maps/test.map"));
    files.files["maps/test.aas48"] = files.written["maps/test.aas48"];
    vxAASFileLocal file;
    ASSERT_TRUE(file.Load("maps/test.aas48", map.GetGeometryCRC()));
    // The doorway's portal area is walked into from both rooms and out into both.
    for (int room : {1, 3}) {
        bool in = false, out = false;
        for (const vxAASReachability* r = file.GetArea(room).reach; r; r = r->next) {
            in |= r->toAreaNum == 2 && r->travelType == TRAVEL_WALK && r->travelTime == 0;
        }
        for (const vxAASReachability* r = file.GetArea(2).reach; r; r = r->next) {
            out |= r->toAreaNum == room && r->travelType == TRAVEL_WALK;
        }
        EXPECT_TRUE(in);
        EXPECT_TRUE(out);
    }
    EXPECT_EQ(file.GetNumClusters(), 3);
    EXPECT_EQ(file.GetArea(2).cluster, -1);
}

}  // namespace
