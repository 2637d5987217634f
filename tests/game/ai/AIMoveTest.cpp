// The monster's move commands and steering: the commands' endings and script flags, the reached
// tests, the X-locked path rule, the wander directions, turning and the blocked fail-safe.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "tests/game/ai/AIMoveTestSupport.h"
#include "tests/support/AASGen.h"

using A = vxAIMoveTestAccess;

namespace {

// Gives monsters single move commands and steering calls, then checks the move record, the script
// flags and the physics they leave behind. A command fills in the move's destination, status and
// command, and the flags mirror the outcome for scripts; the turning, reaching and wander
// functions then work from that state. Tests that need a route install navigation first, because a
// monster finds it by its use_aas key when it spawns. Where a table drives a test, a case usually
// gets a monster of its own, which is removed afterwards so that it does not stand in the way of
// the next.
TEST_F(AIMoveTest, CommandsWithoutTheirTargetEndTheMoveAndReportFalse) {
    vxAI* m = Monster(Keys({{"origin", "0 -150 0"}}));
    ASSERT_NE(m, nullptr);
    // The status tells the two kinds of failure apart: no target gives not found, no navigation
    // gives unreachable. The last three rows pass the monster itself as the entity, so that the
    // missing navigation is what stops them and not a null pointer.
    const struct {
        const char* what;
        bool (*command)(vxAI*);
        int status;
    } cases[] = {
        {"FaceEnemy", [](vxAI* a) { return a->FaceEnemy(); }, MOVE_STATUS_DEST_NOT_FOUND},
        {"FaceEntity", [](vxAI* a) { return a->FaceEntity(nullptr); }, MOVE_STATUS_DEST_NOT_FOUND},
        {"MoveToEnemyHeight", [](vxAI* a) { return a->MoveToEnemyHeight(); }, MOVE_STATUS_DEST_NOT_FOUND},
        {"MoveToEnemy", [](vxAI* a) { return a->MoveToEnemy(); }, MOVE_STATUS_DEST_NOT_FOUND},
        {"MoveToEntity", [](vxAI* a) { return a->MoveToEntity(nullptr); }, MOVE_STATUS_DEST_NOT_FOUND},
        {"MoveOutOfRange, no navigation", [](vxAI* a) { return a->MoveOutOfRange(a, 100); },
         MOVE_STATUS_DEST_UNREACHABLE},
        {"MoveToAttackPosition, no navigation", [](vxAI* a) { return a->MoveToAttackPosition(a, 0); },
         MOVE_STATUS_DEST_UNREACHABLE},
        {"MoveToCover, no navigation", [](vxAI* a) { return a->MoveToCover(a, vxVec3(0, 0, 0)); },
         MOVE_STATUS_DEST_UNREACHABLE},
    };
    for (const auto& c : cases) {
        // A running move is set up first, so MOVE_NONE afterwards proves that the failed command
        // ended it and did not just leave an idle monster idle.
        ASSERT_TRUE(m->MoveToPositionDirect(vxVec3(0, 100, 0)));
        EXPECT_FALSE(c.command(m)) << c.what;
        EXPECT_EQ(m->Move().moveCommand, MOVE_NONE) << c.what;
        EXPECT_EQ(m->Move().moveStatus, c.status) << c.what;
        EXPECT_EQ(Var(m, AI_VAR_MOVE_DONE), 1) << c.what;
    }
}

TEST_F(AIMoveTest, MovingDisabledMarksTheMoveDoneButKeepsIt) {
    // The done flag and the move record part ways here: a disabled monster tells its script that
    // it is done, yet its command stays and its status remains moving. The command itself sets a
    // velocity for a flyer and leaves that of an animated walker at 0.
    const struct {
        bool disabled;
        int moveType;
        int moveDone, forward;
        float speedAlongX;  // of the physics after the command
    } cases[] = {
        {false, MOVETYPE_ANIM, 0, 1, 0.0f},
        {true, MOVETYPE_ANIM, 1, 0, 0.0f},
        {true, MOVETYPE_FLY, 1, 0, 100.0f},  // a flyer gets its velocity even so
        {false, MOVETYPE_FLY, 0, 1, 100.0f},
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
        A::SetMovingDisabled(*m, c.disabled);
        A::SetMoveType(*m, c.moveType);
        ASSERT_TRUE(m->MoveToPositionDirect(vxVec3(200, 0, 0)));
        EXPECT_EQ(m->Move().moveCommand, MOVE_TO_POSITION_DIRECT);
        EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_MOVING);
        EXPECT_EQ(m->Move().moveDest, vxVec3(200, 0, 0));
        EXPECT_EQ(Var(m, AI_VAR_MOVE_DONE), c.moveDone);
        EXPECT_EQ(Var(m, AI_VAR_FORWARD), c.forward);
        EXPECT_NEAR(A::Physics(*m).GetLinearVelocity().x, c.speedAlongX, 0.01f);
        game.RemoveEntity(m->entityNumber);
    }
}

TEST_F(AIMoveTest, SlideToTimesAndVelocity) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    ASSERT_TRUE(m->SlideTo(vxVec3(112, 0, 50), 0.0f));
    EXPECT_EQ(m->Move().moveCommand, MOVE_SLIDE_TO_POSITION);
    EXPECT_EQ(m->Move().duration, 0);
    EXPECT_EQ(m->Move().moveDir, vxVec3(0, 0, 0)) << "no time: the zero values of the stop";
    EXPECT_EQ(m->Move().speed, 0.0f);

    // 100 ms is 6.25 tics of 16 ms, so the slide takes 7 tics or 112 ms. The 112 units along x in
    // 0.112 seconds give a speed of 1000. The height of 50 in the goal is dropped for a walker.
    ASSERT_TRUE(m->SlideTo(vxVec3(112, 0, 50), 0.1f));
    EXPECT_EQ(m->Move().duration, 112) << "100 ms rounded up to whole tics";
    EXPECT_NEAR(m->Move().moveDir.x, 1000.0f, 0.01f);
    EXPECT_EQ(m->Move().moveDir.z, 0.0f) << "a walker slides level";
    EXPECT_NEAR(m->Move().speed, 1000.0f, 0.01f);
    EXPECT_EQ(Var(m, AI_VAR_MOVE_DONE), 0);
    EXPECT_EQ(Var(m, AI_VAR_FORWARD), 0);
}

TEST_F(AIMoveTest, ASlideLongerThanTheClockKeepsGoingInBothSteps) {
    // Seconds past the clock's range: the end is past the last tic, never a wrapped past time.
    for (int moveType : {MOVETYPE_ANIM, MOVETYPE_SLIDE}) {
        SCOPED_TRACE(moveType);
        vxAI* m = Monster(Keys({{"origin", "0 0 0"}, {"fly_speed", "200"}}));
        A::SetMoveType(*m, moveType);
        // With the clock at 5000 or more, adding the largest int as a duration would pass the int
        // range. The end time has to cope with that sum, or the slide would look finished on its
        // first tic.
        Advance(5000);
        ASSERT_TRUE(m->SlideTo(vxVec3(112, 0, 0), 1e30f));
        // 1e30 seconds cannot be held as milliseconds in an int, so the duration stops at the
        // largest value, 2147483647. Spread over that time, 112 units come to about 0.00005 a
        // second.
        EXPECT_EQ(m->Move().duration, 0x7fffffff);
        for (int tic = 0; tic < 3; tic++) {
            Advance(16);
            if (moveType == MOVETYPE_ANIM) {
                m->AnimMove();
            } else {
                m->SlideMove();
            }
        }
        EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_MOVING) << "still sliding";
        EXPECT_EQ(Var(m, AI_VAR_MOVE_DONE), 0);
        EXPECT_LT(m->PhysicsObject()->GetOrigin().x, 1.0f) << "a slide of that length barely moves";
        game.RemoveEntity(m->entityNumber);
    }
}

TEST_F(AIMoveTest, MoveToEnemyHeightKeepsTheOldXAndY) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "300 0 0"}}));
    A::SetEnemyDirect(*m, e);
    // The remembered position is 40 high while the enemy itself stands at 0, which shows that the
    // height comes from where the enemy was last seen. The 7 set below as the old height is
    // replaced, and the 5 and 6 beside it stay.
    A::LastVisibleEnemyPos(*m) = vxVec3(300, 0, 40);
    EXPECT_FALSE(m->MoveToEnemyHeight()) << "only a flyer";
    A::SetMoveType(*m, MOVETYPE_FLY);
    A::Move(*m).moveDest = vxVec3(5, 6, 7);
    ASSERT_TRUE(m->MoveToEnemyHeight());
    EXPECT_EQ(m->Move().moveDest.x, 5.0f);
    EXPECT_EQ(m->Move().moveDest.y, 6.0f);
    EXPECT_EQ(m->Move().moveDest.z, 40.0f + e->EyeOffset().z + m->spawnArgs.GetInt("fly_offset", "0"));
    EXPECT_EQ(m->Move().moveCommand, MOVE_TO_ENEMYHEIGHT);
}

TEST_F(AIMoveTest, ReachedPositionBoxes) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    const vxBounds b = A::Physics(*m).GetAbsBounds();
    const vxVec3 o = A::Physics(*m).GetOrigin();
    // The points are offsets from the monster's origin. For a position an animated walker accepts
    // 16 to the side but not 16.5, while a slider accepts 4 and refuses 5. For an enemy or entity
    // the monster's own bounds count, grown by 8: an offset of 8 past the side still touches and
    // 8.5 does not. The last two rows use one point, 8 above the top of the bounds, to show that
    // the command picks the box.
    const struct {
        int moveType;
        int command;
        vxVec3 point;
        bool reached;
    } cases[] = {
        {MOVETYPE_ANIM, MOVE_TO_POSITION, vxVec3(16, -16, 64), true},  // the origin box, edges included
        {MOVETYPE_ANIM, MOVE_TO_POSITION, vxVec3(16.5f, 0, 0), false},
        {MOVETYPE_ANIM, MOVE_TO_POSITION, vxVec3(0, 0, -8.5f), false},
        {MOVETYPE_SLIDE, MOVE_TO_POSITION, vxVec3(4, 4, -8), true},
        {MOVETYPE_SLIDE, MOVE_TO_POSITION, vxVec3(5, 0, 0), false},
        {MOVETYPE_ANIM, MOVE_TO_ENEMY, vxVec3(b[1].x - o.x + 8, 0, 0), true},  // the bounds grown by 8
        {MOVETYPE_ANIM, MOVE_TO_ENTITY, vxVec3(b[1].x - o.x + 8.5f, 0, 0), false},
        {MOVETYPE_ANIM, MOVE_TO_ENTITY, vxVec3(0, 0, b[1].z - o.z + 8), true},
        {MOVETYPE_ANIM, MOVE_TO_POSITION, vxVec3(0, 0, b[1].z - o.z + 8), false},
    };
    for (const auto& c : cases) {
        A::SetMoveType(*m, c.moveType);
        EXPECT_EQ(m->ReachedPosition(o + c.point, c.command), c.reached)
            << c.moveType << " " << c.command << " " << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F(AIMoveTest, PathsThroughTheNavigationAndTheXLock) {
    TwoRooms();
    // The locked monster stands on the plane x = 0. A goal at x = 40 is refused even though the
    // other room can be reached, while the goal at y = -100 shares both the plane and the room.
    const struct {
        const char* xLocked;
        const char* followsLanes;
        vxVec3 goal;
        bool moves;
    } cases[] = {
        {"0", "0", vxVec3(0, 150, 0), true},    // east room to west room
        {"1", "0", vxVec3(40, 150, 0), false},  // off the lock plane
        {"1", "0", vxVec3(0, -100, 0), true},   // on it, same room
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys(
            {{"origin", "0 -150 0"}, {"use_aas", "aas48"}, {"isXlocked", c.xLocked}, {"updXlock", c.followsLanes}}));
        ASSERT_NE(m->GetAAS(), nullptr);
        EXPECT_EQ(m->MoveToPosition(c.goal), c.moves) << c.xLocked << " " << c.goal.x;
        if (c.moves) {
            EXPECT_EQ(m->Move().moveCommand, MOVE_TO_POSITION);
            EXPECT_NE(m->Move().toAreaNum, 0);
            EXPECT_EQ(Var(m, AI_VAR_DEST_UNREACHABLE), 0);
        } else {
            EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_DEST_UNREACHABLE);
            EXPECT_EQ(Var(m, AI_VAR_DEST_UNREACHABLE), 1);
            vxAI* off = Monster(Keys({{"name", "off"}, {"origin", "40 150 0"}}));
            EXPECT_FALSE(m->MoveToEntity(off)) << "an entity off the plane is as unreachable";
            EXPECT_EQ(Var(m, AI_VAR_DEST_UNREACHABLE), 1);
            game.RemoveEntity(off->entityNumber);
        }
        EXPECT_GE(m->TravelDistance(m->PhysicsObject()->GetOrigin(), vxVec3(0, 150, 0)), 0.0f);
        // A point in no reachable area gives -1, so a caller has to test for a negative result
        // before using the distance.
        EXPECT_EQ(m->TravelDistance(m->PhysicsObject()->GetOrigin(), vxVec3(2000, 0, 0)), -1.0f);
        game.RemoveEntity(m->entityNumber);
    }
}

// A monster held on the plane x = 0 walks from the west room to the east one through a narrow
// doorway off its plane: the first link starts at the doorway's middle, which it takes while that
// lies within the plane's gap of its plane.
TEST_F(AIMoveTest, AnXLockedMonsterTakesALinkStartingWithinThePlanesGap) {
    // The gap counts as inside on both sides of the plane, and one unit more is already too far.
    // The rows use the constant itself, so they follow it when it changes, but 12 has to stay
    // within it and 28 beyond it.
    const struct {
        float doorX;  // the middle of the doorway, where its links start
        bool moves;
    } cases[] = {
        {12.0f, true}, {SAME_PLANE_GAP, true}, {-SAME_PLANE_GAP, true}, {SAME_PLANE_GAP + 1.0f, false}, {-28.0f, false},
    };
    // Owns the navigation objects, while the game's list holds plain pointers to them. Because
    // each object is allocated on its own, growth of the vector does not move it and the pointers
    // stay good.
    std::vector<std::unique_ptr<vxAASLocal>> installed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doorX);
        vxAASGenSpec spec = vxAASGenTwoRooms();
        // Box 1 is the doorway, made 8 units wide around doorX: for 12 it runs from 8 to 16 and so
        // misses the plane x = 0 altogether.
        spec.boxes[1][0].x = c.doorX - 4.0f;
        spec.boxes[1][1].x = c.doorX + 4.0f;
        const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(spec));
        // The count is taken before the new object is added, so the names run door0, door1 and so
        // on. A name of its own lets each monster pick the navigation of its case through use_aas,
        // although the earlier ones are still listed.
        const std::string name = "door" + std::to_string(installed.size());
        files.files["maps/test." + name] = vxAASGenText(*built, 0);
        installed.emplace_back(new vxAASLocal);
        ASSERT_TRUE(installed.back()->Init(("maps/test." + name).c_str(), 0));
        game.aasList.Append(installed.back().get());
        game.aasNames.Append(name.c_str());

        vxAI* m =
            Monster(Keys({{"origin", "0 150 0"}, {"use_aas", name.c_str()}, {"isXlocked", "1"}, {"updXlock", "0"}}));
        EXPECT_EQ(m->GetAAS(), installed.back().get());
        EXPECT_EQ(m->MoveToPosition(vxVec3(0, -150, 0)), c.moves);
        EXPECT_EQ(Var(m, AI_VAR_DEST_UNREACHABLE), c.moves ? 0 : 1);
        // Held on no plane it goes through every doorway.
        m->SetXLocked(false);
        EXPECT_TRUE(m->MoveToPosition(vxVec3(0, -150, 0)));
        game.RemoveEntity(m->entityNumber);
    }
    // The lists must be emptied before installed goes out of scope, or the game would keep
    // pointers to destroyed navigation.
    game.aasList.Clear();
    game.aasNames.Clear();
}

TEST_F(AIMoveTest, GoalSearchCommands) {
    TwoRooms();
    vxAI* m = Monster(Keys({{"origin", "0 -150 0"}, {"use_aas", "aas48"}}));
    vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "0 -220 0"}}));  // behind it: the way out is free
    EXPECT_FALSE(m->MoveOutOfRange(nullptr, 100)) << "no entity";
    EXPECT_EQ(Var(m, AI_VAR_DEST_UNREACHABLE), 1);
    // The monster at y = -150 is 70 away from the entity at -220, so it has to move. A range of
    // 150 puts the goal beyond y = -70, and the test measures along y because the way out leads
    // towards the doorway.
    ASSERT_TRUE(m->MoveOutOfRange(e, 150));
    EXPECT_EQ(m->Move().moveCommand, MOVE_OUT_OF_RANGE);
    EXPECT_EQ(m->Move().range, 150.0f);
    EXPECT_EQ(m->Move().goalEntity.GetEntity(), e);
    EXPECT_GT(m->Move().moveDest.y - e->PhysicsObject()->GetOrigin().y, 150.0f) << "out of its range";
    EXPECT_EQ(Var(m, AI_VAR_FORWARD), 1);
    EXPECT_FALSE(m->MoveOutOfRange(e, 5000)) << "nowhere that far";
    EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_DEST_UNREACHABLE);
    EXPECT_FALSE(m->MoveToAttackPosition(e, 7)) << "an anim without launch offset is read safely";
}

TEST_F(AIMoveTest, WanderDirections) {
    // Without the lock the yaws lie on a grid of 45 degrees: a current yaw of 100 counts as 90,
    // and a goal at (100, 100) gives the diagonal 45. With the lock, movement along the plane
    // leaves just 90 and 270, and the destination equals the origin, so the current yaw decides
    // the order in which they are tried.
    const struct {
        const char* xLocked;
        float currentYaw;
        vxVec3 toDest;
        float wanderYaw;
    } cases[] = {
        {"1", 0, vxVec3(0, 0, 0), 90},  // along the plane, 90 first from 0 or 180
        {"1", 180, vxVec3(0, 0, 0), 90},
        {"1", 45, vxVec3(0, 0, 0), 270},  // and 270 from between them
        {"1", -90, vxVec3(0, 0, 0), 90},
        {"0", 100, vxVec3(5, -5, 0), 90},     // within 10 on both axes: the old direction
        {"0", 10, vxVec3(100, 100, 0), 45},   // the diagonal first
        {"0", 10, vxVec3(100, 0, 0), 0},      // one axis direction
        {"0", 200, vxVec3(0, -100, 0), 270},  // the other
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"origin", "0 0 0"}, {"isXlocked", c.xLocked}}));
        A::CurrentYaw(*m) = c.currentYaw;
        ASSERT_TRUE(m->ChooseWanderDirection(m->PhysicsObject()->GetOrigin() + c.toDest)) << c.currentYaw;
        EXPECT_EQ(m->Move().wanderYaw, c.wanderYaw) << c.xLocked << " " << c.currentYaw;
        // For an unlocked monster the next choice is due 500 to 999 ms later.
        if (c.xLocked[0] == '0') {
            EXPECT_GE(m->Move().nextWanderTime, game.time + 500);
            EXPECT_LT(m->Move().nextWanderTime, game.time + 1000);
        }
        game.RemoveEntity(m->entityNumber);
    }
}

TEST_F(AIMoveTest, GetMovePosKeepsTheWanderDirectionWhileItHolds) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    ASSERT_TRUE(m->Wander());
    const float yaw = m->Move().wanderYaw;
    const int next = m->Move().nextWanderTime;
    vxVec3 seek;
    // Ten tics are 160 ms, less than the shortest wander time of 500 ms, so neither the yaw nor
    // the time of the next choice may change.
    for (int i = 0; i < 10; i++) {
        Advance(16);
        ASSERT_TRUE(m->GetMovePos(seek));
    }
    EXPECT_EQ(m->Move().wanderYaw, yaw);
    EXPECT_EQ(m->Move().nextWanderTime, next) << "no new choice before its time";
    const vxVec3 dir = vxAngles(0, yaw, 0).ToForward();
    // The dot product with the unit forward vector is the distance ahead: the seek point lies 2048
    // units along the wander yaw from the monster's present origin, not from where it began.
    EXPECT_NEAR((seek - m->PhysicsObject()->GetOrigin()) * dir, 2048.0f, 0.5f);
}

TEST_F(AIMoveTest, TurningAndFacing) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    A::CurrentYaw(*m) = 0;
    A::TurnRate(*m) = 0;
    EXPECT_TRUE(m->TurnTo(90)) << "a monster that cannot turn always faces its ideal";
    m->UpdateTurn();
    EXPECT_EQ(A::CurrentYaw(*m), 0.0f);

    A::TurnRate(*m) = 360;
    EXPECT_FALSE(m->TurnTo(450)) << "normalised to 90";
    EXPECT_EQ(A::IdealYaw(*m), 90.0f);
    // At 360 degrees a second a 16 ms tic turns at most 5.76 degrees, so 90 degrees need at least
    // 16 tics. The check inside the loop catches an overshoot, and the exact 90 at the end shows
    // that the last step is cut to fit.
    int tics = 0;
    for (; tics < 100 && A::CurrentYaw(*m) != 90.0f; tics++) {
        m->UpdateTurn();
        EXPECT_LE(A::CurrentYaw(*m), 90.0f);
    }
    EXPECT_EQ(A::CurrentYaw(*m), 90.0f);
    EXPECT_GT(tics, 10) << "at most 360 degrees a second";
    EXPECT_TRUE(m->FacingIdeal());
    EXPECT_NEAR(m->ViewAxis()[0].y, 1.0f, 1e-5f);

    // The monster faces 90, so a point straight down the y axis sets an ideal yaw of -90 and the
    // answer is false until it has turned.
    EXPECT_FALSE(m->TurnToPos(m->PhysicsObject()->GetOrigin() + vxVec3(0, -50, 0)));
    EXPECT_EQ(A::IdealYaw(*m), -90.0f);
    m->TurnToPos(m->PhysicsObject()->GetOrigin() + vxVec3(0.05f, 0, 0));
    EXPECT_EQ(A::IdealYaw(*m), -90.0f) << "a point under the monster leaves the ideal yaw";
}

TEST_F(AIMoveTest, KicksReachPushableMoveablesAndTheOneAlwaysKicked) {
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    vxAI* other = Monster(Keys({{"name", "o"}, {"origin", "40 0 0"}}));
    const vxVec3 before = A::Physics(*other).GetLinearVelocity();
    m->KickObstacles(vxVec3(1, 0, 0), 100.0f, nullptr);
    EXPECT_EQ(A::Physics(*other).GetLinearVelocity(), before) << "a monster is no moveable";
    m->KickObstacles(vxVec3(1, 0, 0), 100.0f, other);
    const vxVec3 kicked = A::Physics(*other).GetLinearVelocity();
    EXPECT_NE(kicked, before) << "the one always kicked is kicked anyway";
    EXPECT_GT(kicked.x, 0.0f) << "away from the kicker";

    // With both origins equal the direction from kicker to target has no length. Scaling it to
    // unit length without a guard would put NaN into the velocity.
    A::Physics(*other).SetOrigin(A::Physics(*m).GetOrigin());
    m->KickObstacles(vxVec3(1, 0, 0), 100.0f, other);
    const vxVec3& v = A::Physics(*other).GetLinearVelocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "an entity on the origin";
}

TEST_F(AIMoveTest, BlockedFailSafe) {
    ai_blockedFailSafe.SetBool(true);
    vxAI* m = Monster(Keys({{"origin", "0 0 0"}}));
    vxAI* e = Monster(Keys({{"name", "e"}, {"origin", "300 0 0"}}));
    A::SetEnemyDirect(*m, e);
    // A few physics tics let the monster settle first, and the assert makes standing on the ground
    // a precondition of the cases below.
    for (int i = 0; i < 5; i++) {
        Advance(16);
        m->RunAnimMovePhysics();
    }
    ASSERT_TRUE(A::Physics(*m).OnGround());
    const struct {
        float radius;
        bool blocked;
    } cases[] = {{-1.0f, false}, {10.0f, true}};  // -1: the spawn default, never
    for (const auto& c : cases) {
        A::BlockedRadius(*m) = c.radius;
        A::BlockedMoveTime(*m) = 500;
        A::LastAttackTime(*m) = 0;
        m->StopMove(MOVE_STATUS_DONE);
        bool blocked = false;
        // 60 tics are 960 ms, well past the blocked time of 500 ms. The monster stands still, so
        // it stays within the radius of 10 and must be reported. The flag is gathered over the
        // tics, so that one raised for a moment still counts.
        for (int i = 0; i < 60; i++) {
            Advance(16);
            m->BlockedFailSafe();
            blocked |= Var(m, AI_VAR_BLOCKED) != 0;
        }
        EXPECT_EQ(blocked, c.blocked) << c.radius;
    }
    // The setting is global and would otherwise carry over into the tests that run after this one.
    ai_blockedFailSafe.SetBool(false);
}

}  // namespace
