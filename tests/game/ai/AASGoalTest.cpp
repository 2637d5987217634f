// Goal searches with callback doubles, and the wall edges of generated areas with their chains.
#include <algorithm>
#include <set>
#include <vector>

#include "tests/game/ai/AASRuntimeTestSupport.h"

namespace {

// Accepts the listed areas and records what it was asked.
class vxAcceptAreas : public vxAASCallback {
public:
    explicit vxAcceptAreas(std::set<int> accepted) : areas(std::move(accepted)) {}
    bool TestArea(const vxAAS*, int areaNum) override {
        asked.push_back(areaNum);
        return areas.count(areaNum) != 0;
    }
    std::set<int> areas;
    std::vector<int> asked;
};

TEST_F(AASRuntimeTest, GoalSearchesFindTheNearestAcceptedArea) {
    struct Case {
        const char* name;
        int length;
        int ledgeArea;
        int start;
        vxVec3 target;
        std::set<int> accepted;
        bool blockFirstCrossing;
        bool ok;
        int goalArea;
    };
    const Case cases[] = {
        {"the start itself", 3, 0, 2, vxVec3(96, 32, 0), {2, 3}, false, true, 2},
        {"the nearer of two", 5, 0, 1, vxVec3(32, 32, 0), {3, 5}, false, true, 3},
        {"away from the target", 3, 0, 2, vxVec3(180, 32, 0), {1, 3}, false, true, 1},
        {"ledges are passed, never taken", 3, 2, 1, vxVec3(32, 32, 0), {2, 3}, false, true, 3},
        {"an obstacle on the only way out", 3, 0, 1, vxVec3(32, 32, 0), {2, 3}, true, false, 0},
        {"nothing accepted", 3, 0, 1, vxVec3(32, 32, 0), {}, false, false, 0},
    };
    for (const Case& c : cases) {
        vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(c.length, 1, 64, 48));
        if (c.ledgeArea) {
            file->Areas()[c.ledgeArea].flags |= AREA_LEDGE;
        }
        ASSERT_TRUE(LoadGenerated(file)) << c.name;
        const vxVec3 origin((c.start - 1) * 64.0f + 32.0f, 32, 0);
        vxAASGoalObstacle obstacle;
        obstacle.absBounds = vxBounds(vxVec3(64, 28, 0), vxVec3(66, 36, 8));
        vxAcceptAreas callback(c.accepted);
        vxAASGoal goal = {-1, vxVec3(1, 1, 1)};
        EXPECT_EQ(aas.FindNearestGoal(goal, c.start, origin, c.target, WALK_FLAGS, &obstacle,
                                      c.blockFirstCrossing ? 1 : 0, callback),
                  c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(goal.area, c.goalArea) << c.name;
            EXPECT_EQ(goal.origin, c.goalArea == c.start ? origin : Center(c.goalArea)) << c.name;
        } else {
            EXPECT_EQ(goal.area, -1) << c.name;
        }
        if (c.ledgeArea) {
            EXPECT_EQ(std::count(callback.asked.begin(), callback.asked.end(), c.ledgeArea), 0) << c.name;
        }
        if (c.blockFirstCrossing) {
            // The search grew the obstacle by the mover's box.
            EXPECT_EQ(obstacle.expandedBounds[0], vxVec3(48, 12, -72));
            EXPECT_EQ(obstacle.expandedBounds[1], vxVec3(82, 52, 8));
        }
        aas.Shutdown();
    }
}

// Whether the edges run as chains: each edge's end is the next one's start, except where a
// chain ends.
int CountChains(const vxAASLocal& aas, const int* edges, int n) {
    int chains = n > 0 ? 1 : 0;
    for (int i = 0; i + 1 < n; i++) {
        int a[2], b[2];
        aas.GetEdgeVertexNumbers(edges[i], a);
        aas.GetEdgeVertexNumbers(edges[i + 1], b);
        chains += a[1] != b[0];
    }
    return chains;
}

TEST_F(AASRuntimeTest, WallEdgesBorderTheFloorAndSortIntoChains) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(1, 1, 64, 48))));
    int edges[8];
    const vxBounds everywhere(vxVec3(-1000, -1000, -1000), vxVec3(1000, 1000, 1000));
    ASSERT_EQ(aas.GetWallEdges(1, everywhere, WALK_FLAGS, edges, 8), 4);
    EXPECT_EQ(aas.GetWallEdges(1, everywhere, WALK_FLAGS, edges, 1), 1);
    ASSERT_EQ(aas.GetWallEdges(1, everywhere, WALK_FLAGS, edges, 8), 4);
    const int square[4] = {edges[0], edges[1], edges[2], edges[3]};
    int scrambled[4] = {square[2], square[0], square[3], square[1]};
    EXPECT_GT(CountChains(aas, scrambled, 4), 1);
    aas.SortWallEdges(scrambled, 4);
    EXPECT_EQ(CountChains(aas, scrambled, 4), 1);
    std::vector<int> sorted(scrambled, scrambled + 4), original(square, square + 4);
    std::sort(sorted.begin(), sorted.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original);
    aas.Shutdown();

    // Two areas side by side: the crossing edge is no wall; the flood reaches the second area.
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(2, 1, 64, 48))));
    const int n = aas.GetWallEdges(1, everywhere, WALK_FLAGS, edges, 8);
    EXPECT_EQ(n, 6);
    aas.SortWallEdges(edges, n);
    EXPECT_EQ(CountChains(aas, edges, n), 1);  // round both floors
    // Only the first area when the box stays clear of the second.
    const vxBounds firstOnly(vxVec3(0, 0, 0), vxVec3(40, 64, 48));
    EXPECT_EQ(aas.GetWallEdges(1, firstOnly, WALK_FLAGS, edges, 8), 3);
}

}  // namespace
