// The navigation runtime's interface: the neutral answers without a file, loading, keeping and
// failing to load a file, the statistics and the edge queries.
#include <functional>
#include <memory>

#include "tests/game/ai/AASRuntimeTestSupport.h"

namespace {

// Drives the navigation runtime through its public interface, first with no file loaded and then
// with generated files or the demo map's own. Without a file each operation must still give a
// harmless fixed answer, which a table of small checks verifies against the fixture's shared
// runtime. The loading tests follow one runtime through keeping, reloading and failing, using the
// recorded console text to tell these apart, so they reset that record between steps. The
// remaining tests fill the routing caches before printing statistics, read edges in both
// directions and route between two rooms.
class vxAcceptAll : public vxAASCallback {
public:
    bool TestArea(const vxAAS*, int) override { return true; }
};

TEST_F(AASRuntimeTest, EveryOperationAnswersNeutrallyWithoutAFile) {
    const vxVec3 origin(1, 2, 3);
    const vxVec3 goalOrigin(7, 8, 9);
    const vxBounds box(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    struct Case {
        const char* operation;
        // Returns true when the operation gave its neutral answer. The checks run in table order
        // on one runtime and one console record, so text printed by an early case would also fail
        // the later ones that expect silence.
        std::function<bool()> neutral;
    };
    const Case cases[] = {
        {"GetSettings", [&] { return aas.GetSettings() == nullptr; }},
        {"PointAreaNum", [&] { return aas.PointAreaNum(origin) == 0; }},
        {"PointReachableAreaNum", [&] { return aas.PointReachableAreaNum(origin, box, AREA_REACHABLE_WALK) == 0; }},
        {"BoundsReachableAreaNum", [&] { return aas.BoundsReachableAreaNum(box, AREA_REACHABLE_WALK) == 0; }},
        {"PushPointIntoAreaNum",
         [&] {
             vxVec3 p = origin;
             aas.PushPointIntoAreaNum(3, p);
             return p == origin;
         }},
        {"AreaCenter", [&] { return aas.AreaCenter(3) == vxVec3(0, 0, 0); }},
        {"AreaFlags", [&] { return aas.AreaFlags(3) == 0; }},
        {"AreaTravelFlags", [&] { return aas.AreaTravelFlags(3) == 0; }},
        {"Trace",
         [&] {
             vxAASTrace trace;
             // The outputs start with values that are not neutral, so the zeros afterwards prove
             // that Trace wrote them. Its true result means the line was stopped, here at the very
             // start.
             trace.fraction = 0.5f;
             trace.lastAreaNum = 4;
             trace.numAreas = 2;
             return aas.Trace(trace, origin, goalOrigin) && trace.fraction == 0.0f && trace.lastAreaNum == 0 &&
                    trace.numAreas == 0;
         }},
        {"GetPlane",
         [&] {
             const vxPlane& p = aas.GetPlane(5);
             // With a zero normal, the distance of the origin is the plane's offset alone, so this
             // checks all four numbers of the plane.
             return p.Normal() == vxVec3(0, 0, 0) && p.Distance(vxVec3(0, 0, 0)) == 0.0f;
         }},
        {"GetWallEdges",
         [&] {
             int edges[4] = {9, 9, 9, 9};
             // The untouched 9 shows that nothing was written to the buffer when the count is 0.
             return aas.GetWallEdges(1, box, WALK_FLAGS, edges, 4) == 0 && edges[0] == 9;
         }},
        {"SortWallEdges",
         [&] {
             int edges[2] = {3, 4};
             aas.SortWallEdges(edges, 2);  // every edge is vertex 0 to vertex 0: one chain
             // Sorting still happens without a file: {3, 4} comes back as {4, 3}, not as it was
             // passed.
             return edges[0] == 4 && edges[1] == 3;
         }},
        {"GetEdgeVertexNumbers",
         [&] {
             int verts[2] = {5, 5};
             // A negative number must be accepted here too, and must not be used as an index into
             // edges that do not exist.
             aas.GetEdgeVertexNumbers(-5, verts);
             return verts[0] == 0 && verts[1] == 0;
         }},
        {"GetEdge",
         [&] {
             vxVec3 a = origin, b = origin;
             aas.GetEdge(2, a, b);
             return a == vxVec3(0, 0, 0) && b == vxVec3(0, 0, 0);
         }},
        {"SetAreaState", [&] { return !aas.SetAreaState(box, AREACONTENTS_CLUSTERPORTAL, true); }},
        {"AddObstacle", [&] { return aas.AddObstacle(box) == -1; }},
        {"RemoveObstacle",
         [&] {
             // There is no result to compare, so returning at all is the check; handle 0 was never
             // given out.
             aas.RemoveObstacle(0);
             return true;
         }},
        {"RemoveAllObstacles",
         [&] {
             aas.RemoveAllObstacles();
             return true;
         }},
        {"TravelTimeToGoalArea", [&] { return aas.TravelTimeToGoalArea(1, origin, 2, WALK_FLAGS) == 0; }},
        {"RouteToGoalArea",
         [&] {
             // Both outputs start out set, time to 5 and reach to a non-null pointer that is only
             // compared, so the 0 and the null must come from RouteToGoalArea.
             int time = 5;
             vxAASReachability* reach = reinterpret_cast<vxAASReachability*>(&time);
             return !aas.RouteToGoalArea(1, origin, 2, WALK_FLAGS, time, &reach) && time == 0 && !reach;
         }},
        {"WalkPathToGoal",
         [&] {
             vxAASPath path;
             // Unlike the route query, the path query succeeds without a file and sends the mover
             // straight to the goal, with no reachability to follow.
             return aas.WalkPathToGoal(path, 1, origin, 2, goalOrigin, WALK_FLAGS) && path.moveGoal == goalOrigin &&
                    path.type == PATH_WALK && !path.reachability;
         }},
        {"WalkPathValid",
         [&] {
             vxVec3 end;
             // Starts at 7 so that the 0 for the end area is seen to be written.
             int endArea = 7;
             return aas.WalkPathValid(1, origin, 2, goalOrigin, WALK_FLAGS, end, endArea) && end == goalOrigin &&
                    endArea == 0;
         }},
        {"FlyPathToGoal",
         [&] {
             vxAASPath path;
             return aas.FlyPathToGoal(path, 1, origin, 2, goalOrigin, WALK_FLAGS) && path.moveGoal == goalOrigin;
         }},
        {"FlyPathValid",
         [&] {
             vxVec3 end;
             int endArea = 7;
             return aas.FlyPathValid(1, origin, 2, goalOrigin, WALK_FLAGS, end, endArea) && end == goalOrigin &&
                    endArea == 0;
         }},
        {"FindNearestGoal",
         [&] {
             vxAASGoal goal = {9, vxVec3(0, 0, 0)};
             vxAcceptAll all;
             // The callback accepts every area, so the false answer cannot come from a refusal.
             // The goal is still overwritten, from area 9 to the start area 3 and the start's
             // origin.
             return !aas.FindNearestGoal(goal, 3, origin, goalOrigin, WALK_FLAGS, nullptr, 0, all) && goal.area == 3 &&
                    goal.origin == origin;
         }},
        {"Stats",
         [&] {
             aas.Stats();
             return testCommon.printed.empty();
         }},
        {"Test, ShowWalkPath, ShowFlyPath",
         [&] {
             aas.Test(origin);
             aas.ShowWalkPath(origin, 2, goalOrigin);
             aas.ShowFlyPath(origin, 2, goalOrigin);
             // Shutting down with nothing loaded must be as quiet as the drawing calls before it.
             aas.Shutdown();
             return testCommon.printed.empty() && testCommon.warnings.empty();
         }},
    };
    for (const Case& c : cases) {
        // An expectation, not an assertion, so one wrong answer does not hide the operations after
        // it.
        EXPECT_TRUE(c.neutral()) << c.operation;
    }
}

TEST_F(AASRuntimeTest, TheProgramAllocatesRealNavigation) {
    std::unique_ptr<vxAAS> made(vxAAS::Alloc());
    ASSERT_TRUE(made);
    // The generator hands over ownership of the file it builds. The temporary pointer frees it at
    // the end of this statement, after the text has been made.
    files.files["maps/a.aas48"] = vxAASGenText(*std::unique_ptr<vxAASFileLocal>(vxAASGenBuild(vxAASGenTwoRooms())), 0);
    EXPECT_TRUE(made->Init("maps/a.aas48", 0));
    // The origin lies in the doorway, area 2, between rooms 1 and 3.
    EXPECT_EQ(made->PointAreaNum(vxVec3(0, 0, 8)), 2);
}

TEST_F(AASRuntimeTest, InitLoadsKeepsAndReloads) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenTwoRooms()), "maps/two_rooms.aas48", 77));
    EXPECT_EQ(Printed("[Load AAS]\n"), 1);
    EXPECT_EQ(Printed("loading maps/two_rooms.aas48\n"), 1);
    EXPECT_EQ(Printed("done.\n"), 1);
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
    // Remembered to tell a kept file from one loaded again: keeping must leave the same object in
    // place.
    const vxAASFile* loaded = aas.File();

    // The same name in other letters and the same map: kept, its obstacles gone.
    EXPECT_EQ(aas.AddObstacle(vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 8))), 0);
    // The second handle is 1, so getting 0 again after the next Init shows that the obstacles were
    // cleared.
    EXPECT_EQ(aas.AddObstacle(vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 8))), 1);
    testCommon.Reset();
    EXPECT_TRUE(aas.Init("MAPS/Two_Rooms.aas48", 77));
    // The name printed is the one the file was loaded under, not the spelling just asked for.
    // Comparing the whole text also rules out a second load.
    EXPECT_EQ(testCommon.printed, "Keeping maps/two_rooms.aas48\n");
    EXPECT_EQ(aas.File(), loaded);
    EXPECT_EQ(aas.AddObstacle(vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 8))), 0);

    // Another map's CRC loads the file again.
    testCommon.Reset();
    EXPECT_FALSE(aas.Init("maps/two_rooms.aas48", 78));  // the file was built for map 77
    EXPECT_EQ(Printed("Keeping"), 0);
    // A failed Init does not fall back to the file held before; the queries below return to their
    // answers without a file.
    EXPECT_EQ(aas.File(), nullptr);
    EXPECT_TRUE(Warned("Couldn't load AAS file: 'maps/two_rooms.aas48'")) << AllWarnings();
    EXPECT_EQ(aas.GetSettings(), nullptr);
    EXPECT_EQ(aas.PointAreaNum(vxVec3(0, 0, 8)), 0);

    testCommon.Reset();
    EXPECT_TRUE(aas.Init("maps/two_rooms.aas48", 77));
    // The same name and CRC as the first load, but nothing is held after the failure, so the file
    // is read again instead of kept.
    EXPECT_EQ(Printed("loading maps/two_rooms.aas48\n"), 1);
    EXPECT_TRUE(aas.Init("maps/missing.aas48", 0) == false);
    EXPECT_TRUE(Warned("Couldn't load AAS file: 'maps/missing.aas48'"));
    EXPECT_EQ(aas.File(), nullptr);
}

TEST_F(AASRuntimeTest, StatsPrintTheFileAndTheCaches) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenTwoRooms()), "maps/two_rooms.aas48"));
    int time;
    vxAASReachability* reach;
    // Caches are filled only by routing, so without this query from room to room the counts below
    // would have nothing to show.
    ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1), 3, WALK_FLAGS, time, &reach));
    // Drops the loading messages, so that the file's name can be expected at position 0.
    testCommon.Reset();
    aas.Stats();
    const std::string& out = testCommon.printed;
    EXPECT_EQ(out.find("[maps/two_rooms.aas48]\n"), 0u) << out;
    // Two rooms, the doorway and the unused area 0 make 4.
    EXPECT_NE(out.find("     4 areas\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" KB max routing cache\n"), std::string::npos) << out;
    // Two rooms and the doorway between: an area cache in each room's cluster and one portal cache.
    const int areaCaches = aas.NumCaches(CACHETYPE_AREA);
    const int portalCaches = aas.NumCaches(CACHETYPE_PORTAL);
    EXPECT_EQ(portalCaches, 1);
    EXPECT_GE(areaCaches, 2);
    char expected[256];
    // The area cache count is taken from the runtime, since only its minimum is fixed above; the
    // line for the total must be the sum of the two.
    snprintf(expected, sizeof(expected), "%6d area cache (0 KB)\n%6d portal cache (0 KB)\n%6d total cache (0 KB)\n",
             areaCaches, portalCaches, areaCaches + portalCaches);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    // Rows: each room has 1 outgoing and 1 incoming, the doorway 2 and 2.
    EXPECT_NE(out.find("     6 area travel times (0 KB)\n"), std::string::npos) << out;
    // The 6 travel times above are incoming times outgoing for each area: 1 * 1 for either room
    // and 2 * 2 for the doorway.
    EXPECT_NE(out.find("     4 area cache entries (0 KB)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("     4 portal cache entries (0 KB)\n"), std::string::npos) << out;
}

TEST_F(AASRuntimeTest, EdgesReadBackwardsFromANegativeNumber) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(2, 1, 64, 48))));
    // Makes sure that edge 5 exists before it is read.
    ASSERT_GT(File().GetNumEdges(), 5);
    const vxAASEdge& edge = File().GetEdge(5);
    int forward[2], backward[2];
    aas.GetEdgeVertexNumbers(5, forward);
    aas.GetEdgeVertexNumbers(-5, backward);
    EXPECT_EQ(forward[0], edge.vertexNum[0]);
    EXPECT_EQ(forward[1], edge.vertexNum[1]);
    EXPECT_EQ(backward[0], edge.vertexNum[1]);
    EXPECT_EQ(backward[1], edge.vertexNum[0]);
    vxVec3 start, end;
    // The positions must swap just as the vertex numbers do, so the start is the edge's second
    // vertex.
    aas.GetEdge(-5, start, end);
    EXPECT_EQ(start, File().GetVertex(edge.vertexNum[1]));
    EXPECT_EQ(end, File().GetVertex(edge.vertexNum[0]));
}

}  // namespace

namespace {

TEST_F(AASRuntimeTest, TheDemoMapsFileLoadsAndRoutesBetweenItsRooms) {
    // Points the fixture at the source tree, so this test reads the map's real file and not
    // generated text. The macro must be a string literal to join with the folder.
    files.hostFolder = VX_SOURCE_DIR "/base";
    ASSERT_TRUE(aas.Init("maps/two_rooms.aas48", 0)) << AllWarnings();
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
    EXPECT_EQ(testCommon.printed, "[Load AAS]\nloading maps/two_rooms.aas48\ndone.\n");
    // The rooms lie along Y: the west room beyond y = 8, the east room beyond y = -8.
    const vxVec3 west(0, 128, 1);
    const vxVec3 east(0, -128, 1);
    // The search box is the first bounding box in the file's own settings, which can be read only
    // because Init succeeded.
    const int from = aas.PointReachableAreaNum(west, aas.GetSettings()->boundingBoxes[0], AREA_REACHABLE_WALK);
    const int to = aas.PointReachableAreaNum(east, aas.GetSettings()->boundingBoxes[0], AREA_REACHABLE_WALK);
    // Area 0 means that none was found, and routing from or to it would tell nothing.
    ASSERT_GT(from, 0);
    ASSERT_GT(to, 0);
    // This is the check that proves a route: without a file the time is 0, while WalkPathToGoal
    // below would still return true with PATH_WALK.
    EXPECT_GT(aas.TravelTimeToGoalArea(from, west, to, WALK_FLAGS), 0);
    vxAASPath path;
    EXPECT_TRUE(aas.WalkPathToGoal(path, from, west, to, east, WALK_FLAGS));
    EXPECT_EQ(path.type, PATH_WALK);
}

}  // namespace
