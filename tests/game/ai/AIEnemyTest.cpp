// The monster's enemy: the side view's plane and lane rules, taking and losing the enemy, talk
// states, and the cinematic sequence with a missing anim key.
#include <gtest/gtest.h>

#include "game/SysCvar.h"
#include "game/ai/CombatNode.h"
#include "tests/game/ai/AIMoveTestSupport.h"

using A = vxAIMoveTestAccess;

namespace {

TEST_F(AIMoveTest, TheSideViewsPlaneAndLaneRules) {
    // The monster stands at x 0, so otherX is also the gap. Two on screen share a plane up to a
    // gap of 20; 20.5 is too far. A locked monster without lanes shares it even at 200. With lanes
    // followed, an unlocked monster locks onto the enemy's x of 20, a gap of 30 unlocks it, and
    // one already locked at 0 does not move to 15.
    const struct {
        const char* what;
        bool onScreen, otherOnScreen;
        float otherX;
        bool locked, follows, otherFollows;
        bool shares;       // SharesXPlane
        bool lockedAfter;  // after the lane-follow rule
        float lockXAfter;
        bool enemyKept;
    } cases[] = {
        {"same lane", true, true, 20.0f, false, false, false, true, false, 0.0f, true},
        {"just off", true, true, 20.5f, false, false, false, false, false, 0.0f, true},
        {"off screen", true, false, 0.0f, false, false, false, false, false, 0.0f, true},
        {"locked without lanes", true, true, 200.0f, true, false, false, true, true, 0.0f, true},
        {"locked, inhibited", false, true, 200.0f, true, false, false, false, true, 0.0f, false},
        {"follows at 20", true, true, 20.0f, false, true, true, true, true, 20.0f, true},
        {"unlocks at 30", true, true, 30.0f, true, true, true, false, false, 0.0f, true},
        {"locked keeps its own", true, true, 15.0f, true, true, true, true, true, 0.0f, true},
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"name", "m"}, {"origin", "0 0 0"}}));
        vxAI* e = Monster(Keys({{"name", "e"}, {"origin", vxVec3(c.otherX, 100, 0).ToString(2)}}));
        m->SetOnScreen(c.onScreen);
        e->SetOnScreen(c.otherOnScreen);
        m->SetXLocked(c.locked);
        A::SetUpdatesXLock(*m, c.follows);
        A::SetUpdatesXLock(*e, c.otherFollows);
        // Asked before SetEnemy, because taking the enemy runs the lane rule and may change the
        // lock on which the answer depends.
        EXPECT_EQ(m->SharesXPlane(e), c.shares) << c.what;
        m->SetEnemy(e);
        EXPECT_EQ(*m->ScriptBool(AI_VAR_INHIBIT_ATTACK), c.shares ? 0 : 1) << c.what;
        EXPECT_EQ(A::XLockGap(*m), c.otherX) << c.what;
        EXPECT_EQ(m->IsXLocked(), c.lockedAfter) << c.what;
        if (c.lockedAfter) {
            EXPECT_EQ(m->XLockPosition(), c.lockXAfter) << c.what;
        }
        // The enemy is lost in one row, where the monster is locked and its attack inhibited.
        // Inhibition alone, as at 20.5, keeps the enemy.
        EXPECT_EQ(m->GetEnemy() == e, c.enemyKept) << c.what;
        // Both go before the next case, which spawns new ones under the same names and around the
        // same place.
        game.RemoveEntity(m->entityNumber);
        game.RemoveEntity(e->entityNumber);
    }
}

TEST_F(AIMoveTest, TakingAndLosingTheEnemy) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "0 100 0"}}));
    m->UpdateEnemy();
    EXPECT_EQ(Var(m, AI_VAR_INHIBIT_ATTACK), 1) << "no enemy: no attack";

    m->SetEnemy(e);
    ASSERT_EQ(m->GetEnemy(), e);
    EXPECT_EQ(Var(m, AI_VAR_ENEMY_DEAD), 0);
    EXPECT_EQ(A::LastVisibleEnemyPos(*m), e->PhysicsObject()->GetOrigin());
    // The monster links itself into a list headed by its enemy. Clearing the enemy has to unlink
    // it again, which the null Next further down checks.
    EXPECT_EQ(e->EnemyList().Next(), m) << "listed among the enemy's attackers";

    ASSERT_TRUE(m->MoveToPositionDirect(vxVec3(0, 50, 0)));
    // The direct move sets up a real destination, and the command is then overwritten to make it
    // pass for a move to the enemy. ClearEnemy ends that kind of move, since it has lost its goal.
    A::Move(*m).moveCommand = MOVE_TO_ENEMY;
    m->ClearEnemy();
    EXPECT_EQ(m->GetEnemy(), nullptr);
    EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_DEST_NOT_FOUND) << "a move to the enemy ends with it";
    EXPECT_EQ(Var(m, AI_VAR_ENEMY_DEAD), 1);
    EXPECT_EQ(e->EnemyList().Next(), nullptr);

    e->health = 0;
    m->SetEnemy(e);
    EXPECT_EQ(m->GetEnemy(), nullptr) << "a dead enemy is taken and dropped at once";
    EXPECT_EQ(Var(m, AI_VAR_ENEMY_DEAD), 1);
    EXPECT_FALSE(m->EnemyPositionValid());

    *m->ScriptBool(AI_VAR_DEAD) = 1;
    // The enemy is brought back to life so that the monster's own dead flag is the one thing left
    // that can refuse it.
    e->health = 50;
    m->SetEnemy(e);
    EXPECT_EQ(m->GetEnemy(), nullptr) << "the dead take no enemy";
}

TEST_F(AIMoveTest, AnUnseenEnemyIsHeardWithin2048Units) {
    // The limit is exclusive: 2047 units are heard, 2048 are not. The third row is well inside it
    // but has no alert, so distance without an alert tells the monster nothing.
    const struct {
        float distance;
        bool alerted;
        bool heard;
    } cases[] = {{2047.0f, true, true}, {2048.0f, true, false}, {300.0f, false, false}};
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
        vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "0 100 0"}}));
        m->SetEnemy(e);
        e->Hide();  // out of sight
        // The distance is laid out from the physics origin, not from the "origin" key, because the
        // two may differ and the limit is tested to the unit.
        const vxVec3 moved = A::Physics(*m).GetOrigin() + vxVec3(0, c.distance, 0);
        A::Physics(*e).SetOrigin(moved);
        game.lastAlertEntity = c.alerted ? e : nullptr;
        // The alert carries the current time as well as its entity, so that it counts as fresh in
        // this frame.
        game.lastAlertTime = game.time;
        const vxVec3 before = A::LastVisibleEnemyPos(*m);
        m->UpdateEnemy();
        // Hearing moves the last known position but does not make the enemy visible. Of the two
        // checks below, the first shows the position moved to the enemy and the second that it
        // otherwise stayed exactly where it was.
        EXPECT_EQ(Var(m, AI_VAR_ENEMY_VISIBLE), 0);
        EXPECT_EQ(A::LastVisibleEnemyPos(*m) == moved, c.heard) << c.distance;
        EXPECT_EQ(A::LastVisibleEnemyPos(*m) == before, !c.heard) << c.distance;
        game.lastAlertEntity = nullptr;
        game.RemoveEntity(m->entityNumber);
        game.RemoveEntity(e->entityNumber);
    }
}

// The enemy's reachability is asked of the navigation once per frame: a second update in the
// frame shares the answer, and the next frame sees a doorway closed in between.
TEST_F(AIMoveTest, TheEnemyPathIsSharedWithinAFrameAndAskedAgainTheNext) {
    vxAAS* nav = TwoRooms();
    vxAI* m = Monster(Keys({{"origin", "0 -150 0"}, {"use_aas", "aas48"}}));
    vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "0 150 0"}}));
    ASSERT_NE(m->GetAAS(), nullptr);
    m->SetEnemy(e);
    e->Hide();  // unseen: only the reachability test moves the reachable position
    // A marker that is no one's position. It is written back before each update, so a changed
    // value means that this very update found the enemy reachable.
    const vxVec3 unset(5, 5, 5);
    const struct {
        const char* what;
        bool closeDoor;
        int advanceMs;
        bool reached;
    } steps[] = {
        {"open doorway", false, 0, true},
        {"closed in the same frame: the frame's answer", true, 0, true},
        {"the next frame asks again", false, 16, false},
    };
    for (const auto& step : steps) {
        // The door is closed in the second step and stays closed. That step's update must still
        // say reachable, as it falls in the frame of the first; 16 ms later the question is asked
        // afresh and the answer is no.
        if (step.closeDoor) {
            ASSERT_TRUE(
                nav->SetAreaState(vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 8)), AREACONTENTS_CLUSTERPORTAL, true));
        }
        game.time += step.advanceMs;
        A::LastReachableEnemyPos(*m) = unset;
        m->UpdateEnemy();
        EXPECT_EQ(A::LastReachableEnemyPos(*m) != unset, step.reached) << step.what;
    }
}

// The enemy update shares its reachable-area lookups with the position update it runs, by exact
// point: every answer stays what the lookups asked on their own give, also when the enemy or the
// monster moved since the last update, within the frame or across it.
TEST_F(AIMoveTest, TheEnemyUpdatesAreasAreTheDirectLookupsAnswers) {
    TwoRooms();
    vxAI* m = Monster(Keys({{"origin", "0 -150 0"}, {"use_aas", "aas48"}}));
    vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "0 150 0"}}));
    ASSERT_NE(m->GetAAS(), nullptr);
    m->SetEnemy(e);
    // The update moves the destination only for a running move to the enemy, and the checks on
    // toAreaNum and moveDest below need one.
    ASSERT_TRUE(m->MoveToEnemy());
    const struct {
        const char* what;
        vxVec3 enemyAt;
        vxVec3 monsterAt;
        int advanceMs;
    } steps[] = {
        {"enemy on the west floor", vxVec3(0, 150, 0), vxVec3(0, -150, 0), 0},
        {"enemy moved within the frame", vxVec3(40, 100, 0), vxVec3(0, -150, 0), 0},
        {"enemy in the doorway, next frame", vxVec3(0, 0, 0), vxVec3(0, -150, 0), 16},
        {"enemy above the floor", vxVec3(-60, 120, 30), vxVec3(0, -150, 0), 16},
        // Over the doorway's edge: the floor below is the doorway's area, the body the room's.
        {"enemy in the air over the doorway's edge", vxVec3(0, 20, 60), vxVec3(0, -150, 0), 16},
        {"monster moved, same frame", vxVec3(-60, 120, 30), vxVec3(50, -100, 0), 0},
        {"both moved, next frame", vxVec3(20, 200, 0), vxVec3(-50, -200, 0), 16},
        // Nothing moves: the kept traces answer.
        {"nothing moved, same frame", vxVec3(20, 200, 0), vxVec3(-50, -200, 0), 0},
        {"nothing moved, next frame", vxVec3(20, 200, 0), vxVec3(-50, -200, 0), 16},
        {"the enemy rose, next frame", vxVec3(20, 200, 40), vxVec3(-50, -200, 0), 16},
    };
    for (const auto& step : steps) {
        // The origin is set only when it differs, so the rows in which nothing moves leave the
        // physics untouched and really do test the kept answers.
        if (A::Physics(*e).GetOrigin() != step.enemyAt) {
            A::Physics(*e).SetOrigin(step.enemyAt);
        }
        if (A::Physics(*m).GetOrigin() != step.monsterAt) {
            A::Physics(*m).SetOrigin(step.monsterAt);
        }
        game.time += step.advanceMs;
        m->UpdateEnemy();
        ASSERT_EQ(Var(m, AI_VAR_ENEMY_VISIBLE), 1) << step.what;
        EXPECT_TRUE(m->CanSeeEntity(e, false)) << step.what;

        vxVec3 floor;
        // The floor is looked for up to 64 units down, enough for the highest row, whose enemy is
        // 60 units up. The area is asked at the enemy's own point and the position is the floor
        // below it; over the doorway's edge the two belong to different areas, so one cannot stand
        // in for the other.
        ASSERT_TRUE(e->GetFloorPosition(64.0f, floor)) << step.what;
        const int enemyArea = m->PointReachableAreaNum(step.enemyAt, 1.0f);
        ASSERT_NE(enemyArea, 0) << step.what;
        EXPECT_EQ(m->Move().toAreaNum, enemyArea) << step.what;
        EXPECT_EQ(A::LastReachableEnemyPos(*m), floor) << step.what;
        EXPECT_EQ(A::LastVisibleReachableEnemyPos(*m), floor) << step.what;
        EXPECT_EQ(m->Move().moveDest, floor) << step.what;
        EXPECT_EQ(Var(m, AI_VAR_DEST_UNREACHABLE), 0) << step.what;
    }
}

TEST_F(AIMoveTest, TalkStates) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    vxAI* other = Monster(Keys({{"name", "o"}, {"origin", "0 100 0"}}));
    // The reported state and the willingness to talk are separate. A dead monster with TALK_OK
    // reports TALK_DEAD and a hidden one TALK_NEVER, yet both still accept a partner, because
    // TalkToEntity goes by the stored state. A stored TALK_NEVER is reported as such even for the
    // dead.
    const struct {
        int talkState;
        bool dead, hidden;
        int reported;
        bool talks;
    } cases[] = {
        {TALK_OK, false, false, TALK_OK, true},       {TALK_BUSY, false, false, TALK_BUSY, false},
        {TALK_NEVER, true, false, TALK_NEVER, false}, {TALK_OK, true, false, TALK_DEAD, true},
        {TALK_OK, false, true, TALK_NEVER, true},
    };
    for (const auto& c : cases) {
        A::TalkStateRef(*m) = c.talkState;
        *m->ScriptBool(AI_VAR_DEAD) = c.dead;
        if (c.hidden) {
            m->Hide();
        } else {
            m->Show();
        }
        EXPECT_EQ(m->GetTalkState(), c.reported);
        *m->ScriptBool(AI_VAR_TALK) = 0;
        vxAI::TalkTo(m, nullptr);  // the player's hook with no one
        m->TalkToEntity(other);
        EXPECT_EQ(*m->ScriptBool(AI_VAR_TALK), c.talks ? 1 : 0);
        EXPECT_EQ(A::TalkTarget(*m) == other, c.talks);
        // Talking to null ends the conversation and puts the flag back to 0.
        m->TalkToEntity(nullptr);
        EXPECT_EQ(*m->ScriptBool(AI_VAR_TALK), 0);
    }
}

TEST_F(AIMoveTest, ACinematicPlaysItsAnimsInOrderThenHidesAndActivatesItsTargets) {
    const struct {
        const char* noHide;
        bool hidden;
    } cases[] = {{"0", true}, {"1", false}};
    for (const auto& c : cases) {
        // A combat node as the target: activation toggles it.
        vxCombatNode* target = Spawn<vxCombatNode>(Keys({{"name", "t"}, {"origin", "0 200 0"}}));
        ASSERT_NE(target, nullptr);
        // Activation toggles the node, so the state before the sequence is kept and compared,
        // whichever it is.
        const bool disabled = target->IsDisabled();
        vxAI* m = Monster(Keys({{"origin", "0 0 0"},
                                {"anim1", "idle"},
                                {"anim2", "walk"},
                                {"target", "t"},
                                {"cinematic_no_hide", c.noHide}}));
        // The count is set directly, and each PlayCinematic stands for the end of the anim before
        // it. The index goes 1, 2 and then 0: the third call finds no anim left, and it is there
        // that the monster hides, unless told not to, and its targets are activated.
        A::NumCinematics(*m) = 2;
        m->PlayCinematic();
        EXPECT_EQ(A::CurrentCinematic(*m), 1);
        m->PlayCinematic();
        EXPECT_EQ(A::CurrentCinematic(*m), 2);
        EXPECT_EQ(target->IsDisabled(), disabled) << "not before the last anim is over";
        m->PlayCinematic();
        EXPECT_EQ(A::CurrentCinematic(*m), 0);
        EXPECT_EQ(m->IsHidden(), c.hidden);
        EXPECT_NE(target->IsDisabled(), disabled) << "the targets, after the last";
        game.RemoveEntity(m->entityNumber);
        game.RemoveEntity(target->entityNumber);
    }
}

TEST_F(AIMoveTest, AMissingCinematicAnimEndsTheSequence) {
    vxAI* target = Monster(Keys({{"name", "t"}, {"origin", "0 200 0"}}));
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}, {"num_cinematics", "3"}, {"anim1", "idle"}, {"target", "t"}}));
    // Three anims are announced but only "anim1" exists, so the second call meets the gap with the
    // count not yet reached.
    A::NumCinematics(*m) = 3;
    m->PlayCinematic();
    EXPECT_EQ(A::CurrentCinematic(*m), 1);
    // The flag is held while the sequence runs, and the end must release it, also when the end
    // comes from a missing key.
    EXPECT_TRUE(m->entityFlags.neverDormant);
    m->PlayCinematic();  // no "anim2"
    bool warned = false;
    for (const std::string& w : game.warnings) {
        warned |= w.find("missing 'anim2' key on m") != std::string::npos;
    }
    EXPECT_TRUE(warned);
    EXPECT_EQ(A::CurrentCinematic(*m), 0) << "ended, not stuck waiting on an anim that never plays";
    EXPECT_TRUE(m->IsHidden());
    EXPECT_FALSE(m->entityFlags.neverDormant);
    (void)target;
}

}  // namespace
