// The debug graph: the ring of samples and the lines it draws in front of the local player.
#include <gtest/gtest.h>

#include "game/DebugGraph.h"
#include "tests/game/CommandTestSupport.h"

namespace {

using DebugGraphTest = CommandTest;

TEST_F(DebugGraphTest, DrawsTheNewestSamplesOldestFirst) {
    vxDebugGraph graph;
    graph.SetNumSamples(4);
    for (int v = 1; v <= 5; v++) {
        graph.AddValue(static_cast<float>(v));
    }
    // Looking along x: a0 = x, a1 = y (left), a2 = z. n = 4 stands the graph 4 units out,
    // starts it 2 units left, one unit per sample to the right, heights scaled by 10.
    graph.Draw(vxVec4(1.0f, 0.5f, 0.0f, 1.0f), 10.0f);
    EXPECT_EQ(world.lines, (std::vector<std::string>{
                               "1 0.5 0 1: 4 2 20 -> 4 1 30 life 16",
                               "1 0.5 0 1: 4 1 30 -> 4 0 40 life 16",
                               "1 0.5 0 1: 4 0 40 -> 4 -1 50 life 16",
                           }));
    // Facing along y the graph turns with the view.
    world.lines.clear();
    player->viewAngles = vxAngles(0.0f, 90.0f, 0.0f);
    graph.Draw(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    ASSERT_EQ(world.lines.size(), 3u);
    vxVec3 start;
    ASSERT_EQ(sscanf(world.lines[0].c_str(), "1 1 1 1: %f %f %f", &start.x, &start.y, &start.z), 3);
    EXPECT_NEAR(start.x, -2.0f, 1e-5f);
    EXPECT_NEAR(start.y, 4.0f, 1e-5f);
    EXPECT_NEAR(start.z, 2.0f, 1e-5f);
}

TEST_F(DebugGraphTest, FewerThanTwoSamplesOrNoPlayerDrawNothing) {
    vxDebugGraph graph;
    graph.AddValue(3.0f);  // no samples yet: nothing to overwrite
    graph.Draw(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    graph.SetNumSamples(1);
    graph.AddValue(3.0f);
    graph.Draw(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_TRUE(world.lines.empty());
    // A new count starts over at 0 with every sample 0.
    graph.SetNumSamples(2);
    graph.Draw(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(world.lines, std::vector<std::string>{"1 1 1 1: 2 1 0 -> 2 0 0 life 16"});
    world.lines.clear();
    RemovePlayer();
    graph.Draw(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_TRUE(world.lines.empty());
}

}  // namespace
