// Obstacle avoidance in the floor plane: the push out of an outline, the side chosen round a
// crate, a seek point that never enters an outline, and the node blocks reused across calls.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/ai/ObstacleAvoidance.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

// A box outline with its inside on the right of each edge, as the collector makes them.
vxPathObstacle Box(float x0, float y0, float x1, float y1) {
    vxPathObstacle ob;
    ob.winding.AddPoint(vxVec2(x0, y0));
    ob.winding.AddPoint(vxVec2(x0, y1));
    ob.winding.AddPoint(vxVec2(x1, y1));
    ob.winding.AddPoint(vxVec2(x1, y0));
    EXPECT_LT(ob.winding.GetArea(), 0.0f);
    ob.winding.GetBounds(ob.bounds);
    ob.entity = reinterpret_cast<vxEntity*>(&ob);  // any non-null marks an entity's outline
    return ob;
}

const vxVec2 REGION[2] = {vxVec2(-512, -512), vxVec2(512, 512)};

bool SegmentEntersObstacle(const std::vector<vxPathObstacle>& obs, const vxVec2& a, const vxVec2& b) {
    for (int i = 1; i < 64; i++) {
        const vxVec2 p = a + (b - a) * (i / 64.0f);
        for (const vxPathObstacle& ob : obs) {
            if (ob.winding.PointInside(p, -0.05f)) {
                return true;
            }
        }
    }
    return false;
}

class ObstacleAvoidanceTest : public MapEntityTest {};

TEST_F(ObstacleAvoidanceTest, APointInsideIsPushedHalfAUnitPastTheNearestEdge) {
    const vxPathObstacle obs[] = {Box(0, 0, 40, 20)};
    const struct {
        vxVec2 in;
        vxVec2 out;
    } cases[] = {
        {vxVec2(20, 3), vxVec2(20, -0.5f)},  // nearest the bottom edge
        {vxVec2(38, 10), vxVec2(40.5f, 10)},
        {vxVec2(2, 17), vxVec2(-0.5f, 17)},
        {vxVec2(60, 60), vxVec2(60, 60)},  // outside: untouched
    };
    for (const auto& c : cases) {
        vxVec2 p = c.in;
        int obstacle, edge;
        GetPointOutsideObstacles(obs, 1, p, &obstacle, &edge);
        EXPECT_NEAR(p.x, c.out.x, 1e-3f) << c.in.x << " " << c.in.y;
        EXPECT_NEAR(p.y, c.out.y, 1e-3f) << c.in.x << " " << c.in.y;
        EXPECT_EQ(obstacle, c.in.x == c.out.x && c.in.y == c.out.y ? -1 : 0);
    }
}

TEST_F(ObstacleAvoidanceTest, APointPushedIntoANeighbourLandsOutsideBoth) {
    // Two boxes side by side: the nearest edge of the first leads into the second.
    const vxPathObstacle obs[] = {Box(0, 0, 20, 100), Box(20, 0, 60, 100)};
    vxVec2 p(18, 50);
    int obstacle;
    GetPointOutsideObstacles(obs, 2, p, &obstacle, nullptr);
    EXPECT_EQ(ObstacleContaining(obs, 2, p), -1);
    EXPECT_NE(obstacle, -1);
}

TEST_F(ObstacleAvoidanceTest, TheShorterSideOfACrateWinsAndTheVelocityBreaksTies) {
    const struct {
        float y0, y1;     // the crate's extent across the straight line
        vxVec2 velocity;  // the monster's current motion
        bool overTop;     // seek point above the line
    } cases[] = {
        {-40, 20, vxVec2(0, 0), true},     // shorter over the top
        {-20, 40, vxVec2(0, 0), false},    // shorter underneath
        {-30, 30, vxVec2(0, 50), true},    // even: the side it already moves to
        {-30, 30, vxVec2(0, -50), false},  // even, the other way
        {-24, 30, vxVec2(0, 50), true},    // a little shorter below, but turning back costs 100
    };
    for (const auto& c : cases) {
        const std::vector<vxPathObstacle> obs = {Box(-20, c.y0, 20, c.y1)};
        vxAvoidancePath path{};
        const vxVec2 start(-100, 0), goal(100, 0);
        ASSERT_TRUE(FindPathAroundObstacles2D(obs.data(), 1, REGION, start, goal, 7.0f, c.velocity, path));
        EXPECT_EQ(path.seekPos.y > 0.0f, c.overTop) << c.y0 << " " << c.y1 << " seek " << path.seekPos.y;
        EXPECT_EQ(path.seekPos.z, 7.0f);
        EXPECT_FALSE(SegmentEntersObstacle(obs, start, vxVec2(path.seekPos.x, path.seekPos.y)));
        EXPECT_EQ(path.firstObstacle, obs[0].entity);
    }
}

TEST_F(ObstacleAvoidanceTest, SeededBoxesNeverPutTheSeekPointBehindAnOutline) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(-200, 200), size(8, 60);
    int reached = 0;
    for (int run = 0; run < 200; run++) {
        std::vector<vxPathObstacle> obs;
        for (int i = 0; i < 6; i++) {
            const float x = at(rng), y = at(rng);
            obs.push_back(Box(x, y, x + size(rng), y + size(rng)));
        }
        vxVec2 start(-300, at(rng)), goal(300, at(rng));
        vxAvoidancePath path{};
        if (FindPathAroundObstacles2D(obs.data(), static_cast<int>(obs.size()), REGION, start, goal, 0.0f, vxVec2(0, 0),
                                      path)) {
            reached++;
        }
        EXPECT_FALSE(SegmentEntersObstacle(obs, start, vxVec2(path.seekPos.x, path.seekPos.y))) << "run " << run;
    }
    EXPECT_GT(reached, 150) << "scattered boxes leave most goals reachable";
}

TEST_F(ObstacleAvoidanceTest, NodeBlocksAreReusedAcrossCalls) {
    const std::vector<vxPathObstacle> obs = {Box(-20, -30, 20, 30), Box(40, -10, 60, 80), Box(-80, 20, -50, 60)};
    vxAvoidancePath path{};
    FindPathAroundObstacles2D(obs.data(), 3, REGION, vxVec2(-100, 0), vxVec2(100, 0), 0, vxVec2(0, 0), path);
    const int total = pathNodeAllocator.TotalNodes();
    EXPECT_GT(total, 0);
    EXPECT_EQ(pathNodeAllocator.LiveNodes(), 0);
    for (int i = 0; i < 1000; i++) {
        FindPathAroundObstacles2D(obs.data(), 3, REGION, vxVec2(-100, 0), vxVec2(100, 0), 0, vxVec2(0, 0), path);
    }
    EXPECT_EQ(pathNodeAllocator.TotalNodes(), total);
    EXPECT_EQ(pathNodeAllocator.LiveNodes(), 0);
    FreeObstaclePathNodes();
    EXPECT_EQ(pathNodeAllocator.TotalNodes(), 0);
}

}  // namespace
