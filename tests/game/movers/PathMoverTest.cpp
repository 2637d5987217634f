// The path mover: legs from target to target, per-leg timing, teleports, activation, restarts,
// teams, arrival triggers and saves; the spline placeholder.
#include "game/movers/PathMover.h"

#include <gtest/gtest.h>

#include "tests/game/movers/BinaryMoverTestSupport.h"

namespace {

// Each test lays out corners, spawns a mover and then drives the clock by hand. The corners have
// to exist before the mover, because the tests read CurrentTarget() right after its spawn, with no
// frame run in between.
class PathMoverTest : public BinaryMoverTest {
protected:
    // Three corners along x, spawned last first so each finds its target: c1 (100), c2 (200), c3 (300).
    void SpawnCorners(const vxDict& c2Keys = vxDict(), const vxDict& c1Keys = vxDict()) {
        // c3 gets no target of its own, so the path ends there and CurrentTarget() turns null on
        // arrival.
        SpawnTest(Keys({{"name", "c3"}, {"origin", "300 0 0"}}));
        // The caller's keys are copied first and the fixed ones set over them: a test can add
        // "move_time" or "teleport" to a corner but cannot rename it, shift it or break the chain.
        vxDict two = c2Keys;
        two.Set("name", "c2");
        two.Set("origin", "200 0 0");
        two.Set("target", "c3");
        SpawnTest(two);
        vxDict one = c1Keys;
        one.Set("name", "c1");
        one.Set("origin", "100 0 0");
        one.Set("target", "c2");
        SpawnTest(one);
    }
    // The dictionary is taken by value, so the defaults go into a copy. Only absent keys are
    // filled in; a test that needs a mover without a target has to call SpawnBox itself.
    vxPathMover* SpawnPathMover(vxDict keys) {
        if (!keys.FindKey("target")) {
            keys.Set("target", "c1");
        }
        if (!keys.FindKey("name")) {
            keys.Set("name", "pm");
        }
        return SpawnBox<vxPathMover>(keys);
    }
    void RunMoverFrames(int count) {
        for (int i = 0; i < count; i++) {
            // Time moves first, then the movers think at the new time. One frame is 16 ms, which
            // is why the expected frame counts are durations divided by 16.
            Advance(16);
            for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
                if (ent->IsOfClass(vxMover::Type)) {
                    ent->Think();
                }
            }
        }
    }
    // Frames until the mover heads for another target (or stops heading anywhere).
    int FramesUntilTargetChanges(const vxPathMover* mover, int limit) {
        // Pointers are compared, so a change to null at the end of the path counts as well. The
        // count starts at 1 for the first frame run, and -1 means the limit passed with no change.
        const vxEntity* target = mover->CurrentTarget();
        for (int i = 1; i <= limit; i++) {
            RunMoverFrames(1);
            if (mover->CurrentTarget() != target) {
                return i;
            }
        }
        return -1;
    }
    static float X(const vxMover* mover) { return mover->GetPhysics()->GetOrigin().x; }
};

TEST_F(PathMoverTest, LegsTakeTheTargetsTimingAndRestoreTheMoversOwnAfterwards) {
    SpawnCorners(Keys({{"move_time", "2"}}));
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "1"}}));
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c1"));
    // One second is 62.5 frames, so the duration is rounded up to 63 frames, 1008 ms. Two seconds
    // are exactly 125 frames and stay 2000.
    EXPECT_EQ(mover->MoveDuration(), 1008);
    EXPECT_EQ(FramesUntilTargetChanges(mover, 200), 1008 / 16);
    EXPECT_NEAR(X(mover), 100.0f, 1e-3f);
    // The leg to c2 takes its 2 s.
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c2"));
    EXPECT_EQ(mover->MoveDuration(), 2000);
    // The 2 s are borrowed from c2 for one leg. The flag makes the arrival put the mover's own
    // time back, which shows on the leg to c3, a corner with no timing.
    EXPECT_TRUE(mover->RestoresAfterLeg());
    EXPECT_EQ(FramesUntilTargetChanges(mover, 200), 2000 / 16);
    EXPECT_EQ(mover->MoveDuration(), 1008) << "its own time again, snapped by the leg";
    EXPECT_EQ(FramesUntilTargetChanges(mover, 200), 1008 / 16);
    EXPECT_EQ(mover->CurrentTarget(), nullptr) << "the end of the path";
    EXPECT_NEAR(X(mover), 300.0f, 1e-3f);
}

// A corner's timing is read as the corner's keys: one that is not a number is absent, warned.
TEST_F(PathMoverTest, ATargetsTimingThatIsNotANumberKeepsTheMoversOwn) {
    SpawnCorners(Keys({{"move_time", "nan"}}));
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "1"}}));
    // Emptied after the spawns, so the count below covers only what is raised while the mover runs
    // to c1 and turns to c2.
    game.warnings.clear();
    EXPECT_EQ(FramesUntilTargetChanges(mover, 200), 1008 / 16);
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c2"));
    EXPECT_EQ(mover->MoveDuration(), 1008);
    ASSERT_EQ(game.warnings.size(), 1u);
    // The -1 in the message stands for "no timing given" and is not used as a duration: the mover
    // has kept its 1008 ms.
    EXPECT_EQ(game.warnings[0], "entity 'c2': \"move_time\" \"nan\" is not a number; -1 is used");
}

// c1 asks for the same second the mover already has, so there is nothing to put back after the
// leg.
TEST_F(PathMoverTest, ATargetRepeatingTheMoversValuesClearsTheRestoreFlag) {
    SpawnCorners(vxDict(), Keys({{"move_time", "1"}}));
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "1"}}));
    EXPECT_FALSE(mover->RestoresAfterLeg());
}

TEST_F(PathMoverTest, TeleportingTargetsJumpAndMoveOnAfterTheNextEventService) {
    SpawnCorners(vxDict(), Keys({{"teleport", "1"}}));
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "1"}}));
    // No frame has run yet: the jump to c1 happens during the spawn, while c1 remains the current
    // target.
    EXPECT_NEAR(X(mover), 100.0f, 1e-3f);
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c1"));
    // Only the clock and its events advance here, no mover thinks. The step on to c2 therefore
    // comes from an event and not from finishing a move.
    Advance(16);
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c2"));
    EXPECT_EQ(mover->LastCommand(), COMMAND_MOVE);
}

TEST_F(PathMoverTest, NextOnTriggerWaitsAtEveryTarget) {
    SpawnCorners(vxDict(), Keys({{"teleport", "1"}}));
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "0.5"}, {"nextOnTrigger", "1"}}));
    // The same 16 ms that carried the mover on to c2 in the test above leave it at c1 here,
    // because it waits for an activation.
    Advance(16);
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c1")) << "waits at the teleport target";
    Activate(mover);
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c1")) << "the same target, continued";
    // Ten frames are 160 ms, well short of a half-second leg, so -1 shows only that the activation
    // does not skip ahead to c2 at once.
    EXPECT_EQ(FramesUntilTargetChanges(mover, 10), -1);
}

TEST_F(PathMoverTest, ActivationAtTheEndRestartsOnlyWhenAllowed) {
    SpawnCorners();
    // With "0" the activation is ignored, with "1" the path begins again from where the mover
    // stands, and with "2" the mover first returns to its spawn origin at -50.
    struct {
        const char* allowRestart;
        bool restarts;
        float xAfter;  // where the restart begins
    } rows[] = {{"0", false, 300.0f}, {"1", true, 300.0f}, {"2", true, -50.0f}};
    for (const auto& r : rows) {
        vxPathMover* mover =
            SpawnPathMover(Keys({{"move_time", "0.25"}, {"origin", "-50 0 0"}, {"allowRestart", r.allowRestart}}));
        // This comes to 54 frames, 864 ms, which leaves room for three legs of a quarter second
        // each, rounding included.
        RunMoverFrames(3 * 272 / 16 + 3);
        ASSERT_EQ(mover->CurrentTarget(), nullptr) << r.allowRestart;
        Activate(mover);
        EXPECT_EQ(mover->CurrentTarget() != nullptr, r.restarts) << r.allowRestart;
        EXPECT_NEAR(X(mover), r.xAfter, 1e-3f) << r.allowRestart;
        // Every row spawns its mover under the name "pm", and RunMoverFrames would go on running a
        // leftover one.
        game.RemoveEntity(mover->entityNumber);
    }
}

TEST_F(PathMoverTest, ToggleOnTriggerStopsAndResumes) {
    SpawnCorners();
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "1"}, {"toggleOnTrigger", "1"}}));
    // 160 ms into a leg of 1008 ms, so the mover is stopped between two points.
    RunMoverFrames(10);
    Activate(mover);
    EXPECT_EQ(mover->LastCommand(), COMMAND_NONE);
    const float stopped = X(mover);
    RunMoverFrames(10);
    EXPECT_NEAR(X(mover), stopped, 1e-3f);
    // Stopping clears the command but keeps the target; the second activation needs it to resume
    // the leg.
    EXPECT_EQ(mover->CurrentTarget()->Name(), std::string("c1"));
    Activate(mover);
    EXPECT_EQ(mover->LastCommand(), COMMAND_MOVE);
}

TEST_F(PathMoverTest, WarningsNameTheMover) {
    // Spawned directly, since SpawnPathMover would fill in "c1" as the target.
    vxPathMover* lone = SpawnBox<vxPathMover>(Keys({{"name", "lone"}}));
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"lone has no targets!"}));
    game.warnings.clear();
    lone->ContinuePath();
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"lone : no current Target in ContinuePath"}));

    SpawnCorners();
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "1"}}));
    // The target disappears while the mover is heading for it. AdvanceTarget has to notice that,
    // warn and return false instead of following the lost entity.
    game.RemoveEntity(mover->CurrentTarget()->entityNumber);
    game.warnings.clear();
    EXPECT_FALSE(mover->AdvanceTarget());
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"pm : did someone removed the current target?"}));
}

TEST_F(PathMoverTest, APathRoundOnePointStopsInsteadOfRecursing) {
    // Both points share one origin, so neither leg between them covers any distance and no move
    // would ever interrupt the walk from a to b and back.
    SpawnTest(Keys({{"name", "a"}, {"origin", "0 0 0"}, {"target", "b"}}));
    SpawnTest(Keys({{"name", "b"}, {"origin", "0 0 0"}, {"target", "a"}}));
    // a targets b before b exists: b's target closes the loop, a's is found again here.
    game.FindEntityByName("a")->FindTargets();
    game.warnings.clear();
    SpawnPathMover(Keys({{"target", "a"}}));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("goes round without moving"), std::string::npos);
}

TEST_F(PathMoverTest, ArrivalTriggersOnlyEntitiesThatAnswerActivate) {
    vxMover* lamp = SpawnBox<vxMover>(Keys({{"name", "lamp"}, {"origin", "0 500 0"}}));
    lamp->Hide();
    SpawnCorners(vxDict(), Keys({{"triggerEnt", "lamp"}}));
    vxPathMover* mover = SpawnPathMover(Keys({{"move_time", "0.5"}}));
    // Two frames are 32 ms of a half-second leg: the lamp must still be hidden before c1 is
    // reached.
    RunMoverFrames(2);
    EXPECT_TRUE(lamp->IsHidden());
    // The count is not needed; the call just runs frames until the mover has arrived at c1 and
    // turned to c2.
    FramesUntilTargetChanges(mover, 100);
    EXPECT_FALSE(lamp->IsHidden()) << "activate shows a mover";
}

TEST_F(PathMoverTest, TeamsShareOneBindTeamAndSavesRestoreToTheSameBytes) {
    SpawnCorners();
    // The team names differ only in case and must still give one team with one master.
    vxPathMover* first = SpawnPathMover(Keys({{"name", "one"}, {"team", "Lift"}, {"move_time", "1"}}));
    vxPathMover* second = SpawnPathMover(Keys({{"name", "two"}, {"team", "lift"}, {"origin", "0 64 0"}}));
    EXPECT_EQ(second->GetTeamMaster(), first->GetTeamMaster());
    RunMoverFrames(5);
    // The qualified calls bypass virtual dispatch and write the vxMover part before the
    // vxPathMover part. The reader below has to take them in the same order.
    auto write = [](vxSaveGame* savefile, vxClass* obj) {
        static_cast<vxPathMover*>(obj)->vxMover::Save(savefile);
        static_cast<vxPathMover*>(obj)->vxPathMover::Save(savefile);
    };
    auto read = [](vxRestoreGame* savefile, vxClass* obj) {
        static_cast<vxPathMover*>(obj)->vxMover::Restore(savefile);
        static_cast<vxPathMover*>(obj)->vxPathMover::Restore(savefile);
    };
    const std::vector<char> saved = SaveRecords({first}, write);
    EXPECT_EQ(RestoreAndSaveAgain(saved, read, write), saved);
}

TEST_F(PathMoverTest, ASplinePathOnlyCarriesCurveKeys) {
    // The value is a count followed by the points: 2, then (0 0 0) and (0 0 64). That count is
    // what NumValues() returns below.
    vxSplinePath* path = Spawn<vxSplinePath>(Keys({{"name", "sp"}, {"curve_CatmullRomSpline", "2 ( 0 0 0 0 0 64 )"}}));
    vxMover* mover = SpawnBox<vxMover>(Keys({{"name", "m"}}));
    mover->StartSpline(path);
    ASSERT_NE(mover->GetPhysics()->GetSpline(), nullptr);
    EXPECT_EQ(mover->GetPhysics()->GetSpline()->NumValues(), 2);
}

}  // namespace
