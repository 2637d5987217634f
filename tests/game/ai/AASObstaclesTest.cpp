// Area states and obstacles: what a box reaches in the tree, which caches go, the block counts
// of overlapping obstacles and the obstacle indices after a removal.
#include "tests/game/ai/AASRuntimeTestSupport.h"

namespace {

int TotalCaches(const vxAASLocal& aas) { return aas.NumCaches(CACHETYPE_AREA) + aas.NumCaches(CACHETYPE_PORTAL); }

TEST_F(AASRuntimeTest, AreaStatesReachAreasOfTheMaskAndFreeOnlyOnChange) {
    vxAASGenSpec spec = vxAASGenGrid(3, 1, 64, 48);
    spec.waterBoxes = {0, 1};
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(spec)));
    // Boxes grow by the mover's box (16 sideways) before the tree walk.
    const vxBounds inFirst(vxVec3(20, 20, 8), vxVec3(30, 30, 16));
    const vxBounds touchingPlane(vxVec3(40, 20, 8), vxVec3(47.95f, 30, 16));  // grown to 63.95
    const vxBounds clearOfPlane(vxVec3(40, 20, 8), vxVec3(47.8f, 30, 16));    // grown to 63.8
    struct Case {
        const char* name;
        vxBounds bounds;
        int mask;
        bool disabled;
        bool result;
        bool cachesFreed;
        bool area1Disabled, area2Disabled;
    };
    const Case cases[] = {
        {"another mask", inFirst, AREACONTENTS_CLUSTERPORTAL, true, false, false, false, false},
        {"disable", inFirst, AREACONTENTS_WATER, true, true, true, true, false},
        {"disable again", inFirst, AREACONTENTS_WATER, true, true, false, true, false},
        {"enable", inFirst, AREACONTENTS_WATER, false, true, true, false, false},
        {"enable again", inFirst, AREACONTENTS_WATER, false, true, false, false, false},
        {"within 0.1 of a plane", touchingPlane, AREACONTENTS_WATER, true, true, true, true, true},
        {"enable both", touchingPlane, AREACONTENTS_WATER, false, true, true, false, false},
        {"clear of the plane", clearOfPlane, AREACONTENTS_WATER, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        int time;
        vxAASReachability* reach;
        aas.RouteToGoalArea(3, Center(3), 2, WALK_FLAGS | TRAVEL_WATER | TRAVEL_SWIM, time, &reach);
        const int caches = TotalCaches(aas);
        ASSERT_GT(caches, 0);
        EXPECT_EQ(aas.SetAreaState(c.bounds, c.mask, c.disabled), c.result) << c.name;
        EXPECT_EQ(TotalCaches(aas) == 0, c.cachesFreed) << c.name;
        EXPECT_EQ((File().GetArea(1).travelFlags & TRAVEL_DISABLED) != 0, c.area1Disabled) << c.name;
        EXPECT_EQ((File().GetArea(2).travelFlags & TRAVEL_DISABLED) != 0, c.area2Disabled) << c.name;
        EXPECT_FALSE(File().GetArea(3).travelFlags & TRAVEL_DISABLED) << c.name;
    }
}

bool Routes(const vxAASLocal& aas, int from, int to) {
    int time;
    vxAASReachability* reach;
    return aas.RouteToGoalArea(from, aas.AreaCenter(from), to, WALK_FLAGS, time, &reach);
}

// The box over the crossing from area n to area n + 1 of a corridor.
vxBounds Crossing(int n) {
    const float x = n * 64.0f;
    return vxBounds(vxVec3(x - 2, 28, 0), vxVec3(x + 2, 36, 8));
}

TEST_F(AASRuntimeTest, ObstaclesBlockWhileAnyOfThemIsThere) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(6, 1, 64, 48))));
    ASSERT_TRUE(Routes(aas, 1, 6));
    // Two obstacles over the same crossing: it opens only when both are gone.
    EXPECT_EQ(aas.AddObstacle(Crossing(3)), 0);
    EXPECT_FALSE(Routes(aas, 1, 6));
    EXPECT_EQ(aas.AddObstacle(Crossing(3)), 1);
    aas.RemoveObstacle(0);
    EXPECT_FALSE(Routes(aas, 1, 6));
    aas.RemoveObstacle(0);
    EXPECT_TRUE(Routes(aas, 1, 6));

    // Three obstacles; after removing the first the others move down one index.
    EXPECT_EQ(aas.AddObstacle(Crossing(1)), 0);
    EXPECT_EQ(aas.AddObstacle(Crossing(3)), 1);
    EXPECT_EQ(aas.AddObstacle(Crossing(5)), 2);
    EXPECT_FALSE(Routes(aas, 1, 2));
    aas.RemoveObstacle(0);
    EXPECT_TRUE(Routes(aas, 1, 2));
    EXPECT_FALSE(Routes(aas, 6, 5));
    aas.RemoveObstacle(1);  // the one at crossing 5
    EXPECT_TRUE(Routes(aas, 6, 5));
    EXPECT_FALSE(Routes(aas, 1, 6));
    aas.RemoveObstacle(1);  // out of the list: nothing
    aas.RemoveObstacle(-1);
    EXPECT_FALSE(Routes(aas, 1, 6));
    aas.RemoveAllObstacles();
    EXPECT_TRUE(Routes(aas, 1, 6));
    for (int i = 1; i < File().GetNumAreas(); i++) {
        for (const vxAASReachability* r = File().GetArea(i).reach; r; r = r->next) {
            EXPECT_EQ(r->disableCount, 0);
            EXPECT_FALSE(r->travelType & TRAVEL_DISABLED);
        }
    }
}

}  // namespace
