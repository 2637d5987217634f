// Move prediction: frames of a falling move, the frame and total times scripts may pass, and a
// wall that stops or slides the move.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/TraceModel.h"
#include "game/ai/AI.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

// Nothing but a wall of solid across x = 50 when set; any other model is a wall across its
// origin's x less 8, 16 units wide in y.
class vxWallWorld : public vxEmptyCollisionWorld {
public:
    // Concerns the world model alone; the other models block whatever it says.
    bool wall = false;
    // Gives every trace model handle 1, so that Translation can tell it from the world, which is
    // model 0.
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel&, const vxMaterial*) override { return 1; }
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& axis, int mask, vxCollisionModelHandle model, const vxVec3& origin,
                     const vxMat3& modelAxis) override {
        vxEmptyCollisionWorld::Translation(results, start, end, trm, axis, mask, model, origin, modelAxis);
        // A box linked at (60, 0, 0) blocks a sweep along y 0 at x = 60 - 8 = 52. Linked at (60,
        // 200, 0) it is 200 away in y and lets the sweep pass.
        const bool walled = model == 0 ? wall : std::fabs(start.y - origin.y) < 8.0f;
        const float x = model == 0 ? 50.0f : origin.x - 8.0f;
        // The wall stops moves towards greater x only, and end.x > x >= start.x keeps the divisor
        // above zero. From 0 to 100 with the wall at 50 the fraction is 0.5; a sweep that starts
        // on the wall gets 0.
        if (walled && (mask & 1) && start.x <= x && end.x > x) {
            results->fraction = (x - start.x) / (end.x - start.x);
            results->endpos = start + (end - start) * results->fraction;
            results->c.normal = vxVec3(-1, 0, 0);
            results->c.contents = 1;
            results->c.entityNum = ENTITYNUM_WORLD;
        }
    }
};

// The swap is declared after the collision world it points to, so it is undone before that world
// is destroyed. The clip starts and shuts down in the bodies, while the test's world is installed.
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
    // Without gravity the path stays level, so the wall alone can change it. At 10 units a frame
    // in x the move reaches 50 after five frames.
    game.gravity = vxVec3(0, 0, 0);
    vxMovePrediction stopped;
    EXPECT_TRUE(
        vxAI::PredictPath(nullptr, nullptr, vxVec3(0, 0, 0), vxVec3(100, 40, 0), 1000, 100, STOP_BLOCKED, stopped));
    EXPECT_EQ(stopped.endEvent, STOP_BLOCKED);
    EXPECT_NEAR(stopped.endPos.x, 50.0f, 0.01f);

    vxMovePrediction slid;
    // With no stop event asked for, the wall cannot end the prediction: it loses its speed in x
    // and runs the full second. Nearly all of the 40 units in y must remain.
    EXPECT_FALSE(vxAI::PredictPath(nullptr, nullptr, vxVec3(0, 0, 0), vxVec3(100, 40, 0), 1000, 100, 0, slid));
    EXPECT_EQ(slid.endEvent, 0);
    EXPECT_LE(slid.endPos.x, 50.0f);
    EXPECT_GT(slid.endPos.y, 39.0f) << "along the wall";
    EXPECT_NEAR(slid.endVelocity.x, 0.0f, 0.2f);
}

// A prediction that keeps its first sweep answers as one that sweeps anew, and sweeps again
// once a clip model came, moved or went.
TEST_F(AIPredictTest, AKeptFirstSweepAnswersAsANewOne) {
    game.gravity = vxVec3(0, 0, 0);
    // The crate only serves as the owner of the box, which the steps link and unlink by hand.
    vxEntity* crate = SpawnClass("vxCombatNode", vxDict());
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    vxClipModel box(trm);
    box.SetContents(CONTENTS_SOLID);
    // The steps hold plain function pointers, whose lambdas can capture nothing, so what they
    // change is handed to them in this struct.
    struct Scene {
        vxClip* clip;
        vxEntity* crate;
        vxClipModel* box;
    } scene{&game.clip, crate, &box};
    const struct {
        const char* what;
        void (*change)(Scene& s);
        bool reused;
        bool blocked;
    } steps[] = {
        {"a clear way", [](Scene&) {}, false, false},
        {"asked again", [](Scene&) {}, true, false},
        {"a crate in the way", [](Scene& s) { s.box->Link(*s.clip, s.crate, 0, vxVec3(60, 0, 0), mat3Identity); },
         false, true},
        {"asked again, blocked", [](Scene&) {}, true, true},
        {"the crate moved aside", [](Scene& s) { s.box->Link(*s.clip, s.crate, 0, vxVec3(60, 200, 0), mat3Identity); },
         false, false},
        {"the crate gone", [](Scene& s) { s.box->Unlink(); }, false, false},
    };
    // One cache lives through all the steps, and each step starts from the scene the one before it
    // left, so their order matters. Taking away a crate that already stood aside leaves the answer
    // as it was, yet must still cause a new sweep.
    vxClipTraceCache cache;
    for (const auto& step : steps) {
        step.change(scene);
        const auto predict = [this](vxClipTraceCache* kept, vxMovePrediction& p, int& sweeps) {
            const int before = game.clip.numTranslations;
            const bool stopped = vxAI::PredictPath(nullptr, nullptr, vxVec3(0, 0, 0), vxVec3(100, 0, 0), 1000, 1000,
                                                   STOP_BLOCKED, p, kept);
            sweeps = game.clip.numTranslations - before;
            return stopped;
        };
        vxMovePrediction kept;
        vxMovePrediction fresh;
        int keptSweeps = 0;
        int freshSweeps = 0;
        // Each call fills its own prediction and counter, and the fresh one gets no cache, so it
        // does not matter which argument is evaluated first.
        EXPECT_EQ(predict(&cache, kept, keptSweeps), predict(nullptr, fresh, freshSweeps)) << step.what;
        EXPECT_EQ(kept.endPos, fresh.endPos) << step.what;
        EXPECT_EQ(kept.endEvent, fresh.endEvent) << step.what;
        // Checked against the table too, since two predictions that are wrong in the same way
        // would agree with each other.
        EXPECT_EQ(kept.endEvent == STOP_BLOCKED, step.blocked) << step.what;
        EXPECT_EQ(kept.blockingEntity, fresh.blockingEntity) << step.what;
        // Reuse shows as fewer sweeps than the fresh prediction needed. The very first step has
        // nothing kept yet and must save none.
        EXPECT_EQ(keptSweeps < freshSweeps, step.reused) << step.what;
    }
}

}  // namespace
