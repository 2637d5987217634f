// Move prediction: frames of a falling move, the frame and total times scripts may pass, and a
// wall that stops or slides the move.
#include <gtest/gtest.h>

#include "game/ai/AI.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

// Nothing but a wall of solid across x = 50 when set.
class vxWallWorld : public vxEmptyCollisionWorld {
public:
    bool wall = false;
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& axis, int mask, vxCollisionModelHandle model, const vxVec3& origin,
                     const vxMat3& modelAxis) override {
        vxEmptyCollisionWorld::Translation(results, start, end, trm, axis, mask, model, origin, modelAxis);
        if (wall && model == 0 && (mask & 1) && start.x <= 50.0f && end.x > 50.0f) {
            results->fraction = (50.0f - start.x) / (end.x - start.x);
            results->endpos = start + (end - start) * results->fraction;
            results->c.normal = vxVec3(-1, 0, 0);
            results->c.contents = 1;
            results->c.entityNum = ENTITYNUM_WORLD;
        }
    }
};

class AIPredictTest : public MapEntityTest {
protected:
    AIPredictTest() : installedCollision(collisionModelManager, &collision) {
        game.clip.Init();
        game.gravity = vxVec3(0, 0, -1000);
    }
    ~AIPredictTest() override { game.clip.Shutdown(); }

    vxWallWorld collision;
    vxScopedGlobal<vxCollisionModelManager> installedCollision;
};

TEST_F(AIPredictTest, FramesOfAFallingMove) {
    // Four frames from 1,000 ms at 300: 300, 300, 300 and 100 ms, the velocity gaining gravity
    // after each; the last frame's shorter time moves it less.
    const struct {
        int total;
        int frame;
        vxVec3 endPos;
        vxVec3 endVelocity;
        int endTime;
    } cases[] = {
        {1000, 300, vxVec3(100, 0, -1000 * 0.3f * (0.3f + 0.6f + 0.3f)), vxVec3(100, 0, -1200), 1000},
        {1000, 1000, vxVec3(100, 0, 0), vxVec3(100, 0, -1000), 1000},
        {1000, 0, vxVec3(100, 0, 0), vxVec3(100, 0, -1000), 1000},   // no frame time: one frame
        {1000, -5, vxVec3(100, 0, 0), vxVec3(100, 0, -1000), 1000},  // nor a negative one
        {0, 100, vxVec3(0, 0, 0), vxVec3(100, 0, 0), 0},             // no time: no move
        {-20, 0, vxVec3(0, 0, 0), vxVec3(100, 0, 0), 0},
    };
    for (const auto& c : cases) {
        vxMovePrediction p;
        EXPECT_FALSE(
            vxAI::PredictPath(nullptr, nullptr, vxVec3(0, 0, 0), vxVec3(100, 0, 0), c.total, c.frame, STOP_BLOCKED, p));
        EXPECT_NEAR(p.endPos.x, c.endPos.x, 0.01f) << c.total << " " << c.frame;
        EXPECT_NEAR(p.endPos.z, c.endPos.z, 0.05f) << c.total << " " << c.frame;
        EXPECT_NEAR(p.endVelocity.z, c.endVelocity.z, 0.01f) << c.total << " " << c.frame;
        EXPECT_EQ(p.endTime, c.endTime);
        EXPECT_EQ(p.endEvent, 0);
    }
}

TEST_F(AIPredictTest, AWallStopsOrSlidesTheMove) {
    collision.wall = true;
    game.gravity = vxVec3(0, 0, 0);
    vxMovePrediction stopped;
    EXPECT_TRUE(
        vxAI::PredictPath(nullptr, nullptr, vxVec3(0, 0, 0), vxVec3(100, 40, 0), 1000, 100, STOP_BLOCKED, stopped));
    EXPECT_EQ(stopped.endEvent, STOP_BLOCKED);
    EXPECT_NEAR(stopped.endPos.x, 50.0f, 0.01f);

    vxMovePrediction slid;
    EXPECT_FALSE(vxAI::PredictPath(nullptr, nullptr, vxVec3(0, 0, 0), vxVec3(100, 40, 0), 1000, 100, 0, slid));
    EXPECT_EQ(slid.endEvent, 0);
    EXPECT_LE(slid.endPos.x, 50.0f);
    EXPECT_GT(slid.endPos.y, 39.0f) << "along the wall";
    EXPECT_NEAR(slid.endVelocity.x, 0.0f, 0.2f);
}

}  // namespace
