// Walk and fly paths on generated corridors of 64-unit boxes: straight walks, a jump, a ledge,
// the 500-unit limit with its sampling back towards the last accepted point.
#include "tests/game/ai/AASRuntimeTestSupport.h"

namespace {

// A corridor of boxes along x, area i from (i - 1) * 64 to i * 64; the edit changes the file.
vxAASFileLocal* Corridor(int length, void (*edit)(vxAASFileLocal&) = nullptr) {
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(length, 1, 64, 48));
    if (edit) {
        edit(*file);
    }
    return file;
}

vxAASReachability* ReachTo(vxAASFileLocal& file, int from, int to) {
    for (vxAASReachability* r = file.Areas()[from].reach; r; r = r->next) {
        if (r->toAreaNum == to) {
            return r;
        }
    }
    return nullptr;
}

TEST_F(AASRuntimeTest, WalkPathsFollowTheRouteAsFarAsTheFloorAllows) {
    const int jumpFlags = WALK_FLAGS | TRAVEL_JUMP;
    struct Case {
        const char* name;
        int length;
        void (*edit)(vxAASFileLocal&);
        int goalArea;
        vxVec3 goalOrigin;
        bool ok;
        vxVec3 moveGoal;
        int moveArea;
        int type;
        vxVec3 secondaryGoal;
        int reachFrom;  // the special reachability's area, 0 for none
    };
    const vxVec3 origin(32, 32, 0);
    const Case cases[] = {
        {"straight to the goal", 6, nullptr, 6, vxVec3(352, 32, 0), true, vxVec3(352, 32, 0), 6, PATH_WALK, origin, 0},
        {"a jump on the way", 6, [](vxAASFileLocal& f) { ReachTo(f, 3, 4)->travelType = TRAVEL_JUMP; }, 6,
         vxVec3(352, 32, 0), true, vxVec3(191, 32, 0), 3, PATH_JUMP, vxVec3(193, 32, 0), 3},
        {"a ledge on the way", 6, [](vxAASFileLocal& f) { f.Areas()[4].flags |= AREA_LEDGE; }, 6, vxVec3(352, 32, 0),
         true, vxVec3(191, 32, 0), 3, PATH_WALK, origin, 0},
        {"sampled within 500 units", 12, nullptr, 12, vxVec3(736, 32, 0), true, vxVec3(567.25f, 32, 0), 9, PATH_WALK,
         origin, 0},
        {"no route", 6, [](vxAASFileLocal& f) { ReachTo(f, 3, 4)->travelType = TRAVEL_BARRIERJUMP; }, 6,
         vxVec3(352, 32, 0), false, origin, 1, PATH_WALK, origin, 0},
        {"in the goal area", 6, nullptr, 1, vxVec3(40, 20, 0), true, vxVec3(40, 20, 0), 1, PATH_WALK, origin, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadGenerated(Corridor(c.length, c.edit))) << c.name;
        vxAASPath path;
        EXPECT_EQ(aas.WalkPathToGoal(path, 1, origin, c.goalArea, c.goalOrigin, jumpFlags), c.ok) << c.name;
        EXPECT_EQ(path.moveGoal, c.moveGoal) << c.name << ": " << path.moveGoal.x;
        EXPECT_EQ(path.moveArea, c.moveArea) << c.name;
        EXPECT_EQ(path.type, c.type) << c.name;
        EXPECT_EQ(path.secondaryGoal, c.secondaryGoal) << c.name;
        if (c.reachFrom) {
            ASSERT_NE(path.reachability, nullptr) << c.name;
            EXPECT_EQ(path.reachability->fromAreaNum, c.reachFrom) << c.name;
        } else {
            EXPECT_EQ(path.reachability, nullptr) << c.name;
        }
        aas.Shutdown();
    }
}

TEST_F(AASRuntimeTest, TheWalkTestStopsAtLedgesAndTheFlyTestTraces) {
    ASSERT_TRUE(LoadGenerated(Corridor(6, [](vxAASFileLocal& f) { f.Areas()[4].flags |= AREA_LEDGE; })));
    const vxVec3 origin(32, 32, 0);
    vxVec3 end;
    int endArea = -1;
    EXPECT_TRUE(aas.WalkPathValid(1, origin, 0, vxVec3(180, 32, 0), WALK_FLAGS, end, endArea));
    EXPECT_EQ(endArea, 3);
    // Beyond the ledge area the floor goes on, but the walk may not cross it.
    EXPECT_FALSE(aas.WalkPathValid(1, origin, 0, vxVec3(300, 32, 0), WALK_FLAGS, end, endArea));
    // The walk test also keeps to the allowed area flags.
    EXPECT_FALSE(aas.WalkPathValid(1, origin, 0, vxVec3(100, 32, 0), TRAVEL_WALK, end, endArea));

    EXPECT_TRUE(aas.FlyPathValid(1, vxVec3(32, 32, 8), 0, vxVec3(300, 32, 8), WALK_FLAGS, end, endArea));
    EXPECT_EQ(endArea, 5);
    EXPECT_EQ(end, vxVec3(300, 32, 8));
    EXPECT_FALSE(aas.FlyPathValid(1, vxVec3(32, 32, 8), 0, vxVec3(32, 200, 8), WALK_FLAGS, end, endArea));

    vxAASPath path;
    EXPECT_TRUE(aas.FlyPathToGoal(path, 1, vxVec3(32, 32, 8), 6, vxVec3(352, 32, 8), WALK_FLAGS | TRAVEL_FLY));
    EXPECT_EQ(path.moveGoal, vxVec3(352, 32, 8));
    EXPECT_EQ(path.moveArea, 6);
    EXPECT_EQ(path.type, PATH_WALK);
}

}  // namespace
