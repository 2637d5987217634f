// Guided projectiles and the homing cube on a fake clock: the target picked from the owner's
// aim, the turn rate, flying straight without a target, the burst, and the cube's kill rules.
#include <gtest/gtest.h>

#include <cmath>

#include "game/items/GuidedProjectile.h"
#include "tests/game/items/ProjectileTestSupport.h"

namespace {

// Everything is launched from the origin along +x at 100 units, so an expected angle or position
// can be read straight off a target's coordinates. What the owner aims at is faked through
// game.nextTrace: Aim plants the trace and returns the owner, and passing Aim(foe) as an argument
// makes that happen before FireAs launches.
class GuidedProjectileTest : public ProjectileTest {
protected:
    template <class T>
    T* FireAs(vxDict keys, vxEntity* owner) {
        const vxDict base = Keys(
            {{"mins", "-1 -1 -1"}, {"maxs", "1 1 1"}, {"mass", "1"}, {"velocity", "100 0 0"}, {"random", "0 0 0"}});
        // Only missing keys are filled in, so a test's own value wins: {"burstMode", "1"} stays
        // and "velocity" is added beside it. The dict is taken by value, which leaves the caller's
        // copy alone.
        for (int i = 0; i < base.GetNumKeyVals(); i++) {
            if (!keys.FindKey(base.GetKeyVal(i)->GetKey().c_str())) {
                keys.Set(base.GetKeyVal(i)->GetKey().c_str(), base.GetKeyVal(i)->GetValue().c_str());
            }
        }
        T* p = Spawn<T>(keys);
        p->PrepareLaunch(owner, vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 0.0f, 0.0f));
        p->Launch(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f);
        return p;
    }
    // A player owner and another player it aims at through the trace.
    vxRecordingPlayer* Aim(vxRecordingPlayer* target) {
        // A fraction of 0.5 is a hit halfway along the trace, and 1.0 with the world's number is a
        // trace that met nothing. There is one nextTrace, so a later Aim replaces the earlier one.
        // The owner is on team "0", which makes a target on "1" an enemy and one on "0" a
        // team-mate.
        vxTraceResult tr{};
        tr.fraction = target ? 0.5f : 1.0f;
        tr.c.entityNum = target ? target->entityNumber : ENTITYNUM_WORLD;
        game.nextTrace = tr;
        return SpawnPlayer(Keys({{"team", "0"}}));
    }
    vxRecordingPlayer* Target(const char* team, const vxVec3& at) {
        vxRecordingPlayer* target = SpawnPlayer(Keys({{"team", team}}));
        target->PhysicsObject()->SetOrigin(at);
        target->health = 100;
        return target;
    }
};

TEST_F(GuidedProjectileTest, ThePlayersAimPicksAnEnemyButNeverATeamMate) {
    vxRecordingPlayer* foe = Target("1", vxVec3(0, 500, 0));
    vxGuidedProjectile* shot = FireAs<vxGuidedProjectile>(vxDict(), Aim(foe));
    EXPECT_EQ(shot->Enemy(), foe);
    vxRecordingPlayer* friendly = Target("0", vxVec3(0, 500, 0));
    vxGuidedProjectile* second = FireAs<vxGuidedProjectile>(vxDict(), Aim(friendly));
    // The team-mate is passed over for the healthiest visible enemy, of which there is none.
    EXPECT_EQ(second->Enemy(), nullptr);
    EXPECT_FLOAT_EQ(shot->Speed(), 100.0f);
    // Neither the test nor FireAs sets a key for the turn limit, so 3 degrees is the default that
    // the next test counts on.
    EXPECT_FLOAT_EQ(shot->TurnMax(), 3.0f);
}

TEST_F(GuidedProjectileTest, EachAngleTurnsAtMostTurnMaxPerFrame) {
    vxRecordingPlayer* foe = Target("1", vxVec3(0, 500, 0));
    vxGuidedProjectile* shot = FireAs<vxGuidedProjectile>(vxDict(), Aim(foe));
    // The foe stands 90 degrees to the side of the flight path, far more than three frames can
    // turn, so the limit applies in full each time: yaw 3, then 6, then 9.
    for (int frame = 1; frame <= 3; frame++) {
        shot->Think();
        EXPECT_NEAR(shot->FlightAngles().yaw, 3.0f * static_cast<float>(frame), 1e-3f) << frame;
    }
    const vxVec3 v = shot->Body().GetLinearVelocity();
    // Turning must change the direction and keep the speed. At a yaw of 9 degrees the y part of
    // 100 is about 15.6, hence the check for a positive y.
    EXPECT_NEAR(v.Length(), 100.0f, 1e-2f);
    EXPECT_GT(v.y, 0.0f);
}

TEST_F(GuidedProjectileTest, WithoutATargetItFliesStraight) {
    vxGuidedProjectile* shot = FireAs<vxGuidedProjectile>(vxDict(), nullptr);
    EXPECT_EQ(shot->Enemy(), nullptr);
    for (int i = 0; i < 5; i++) {
        shot->Think();
    }
    EXPECT_NEAR(shot->FlightAngles().yaw, 0.0f, 1e-3f);
    EXPECT_NEAR(shot->FlightAngles().pitch, 0.0f, 1e-3f);
}

TEST_F(GuidedProjectileTest, TheBurstFliesOnStraightAndFaster) {
    vxRecordingPlayer* foe = Target("1", vxVec3(30, 0, 0));
    vxGuidedProjectile* shot = FireAs<vxGuidedProjectile>(Keys({{"burstMode", "1"}}), Aim(foe));
    shot->Think();
    EXPECT_TRUE(shot->Unguided());
    // The burst multiplies the launch speed of 100 by 1.25.
    EXPECT_NEAR(shot->Body().GetLinearVelocity().Length(), 125.0f, 0.1f);
    const vxAngles before = shot->FlightAngles();
    // The foe jumps to the side, where a guided shot would turn by up to 3 degrees. The yaw is
    // compared exactly because a burst must leave it untouched.
    foe->PhysicsObject()->SetOrigin(vxVec3(0, 300, 0));
    shot->Think();
    EXPECT_EQ(shot->FlightAngles().yaw, before.yaw);
}

TEST_F(GuidedProjectileTest, TheHomingCubeHealsFromItsVictimUnlessItIsABoss) {
    struct Case {
        const char* boss;
        float pool;
    } cases[] = {{"0", 100.0f}, {"1", 0.0f}};
    for (const Case& c : cases) {
        vxRecordingPlayer* foe = Target("1", vxVec3(0, 500, 0));
        foe->spawnArgs.Set("boss", c.boss);
        vxRecordingPlayer* owner = Aim(foe);
        owner->health = 100;
        // The pool starts at zero and the owner is at 100 of 200 health, so there is room to heal
        // and the figure checked below arises within this round.
        owner->healthPool = 0.0f;
        owner->inventory.maxHealth = 200;
        vxHomingCubeMissile* cube = FireAs<vxHomingCubeMissile>(vxDict(), owner);
        EXPECT_EQ(owner->homingCubeProjectile.GetEntity(), cube) << c.boss;
        EXPECT_EQ(cube->Destination(), vxVec3(0, 0, 0));
        cube->KillTarget(vxVec3(1, 0, 0));
        EXPECT_TRUE(cube->Killing());
        EXPECT_TRUE(cube->Returning());
        EXPECT_FLOAT_EQ(owner->healthPool, c.pool) << c.boss;
        // The victim's figure falls in slow motion.
        EXPECT_FLOAT_EQ(foe->GetAFPhysics()->GetTimeScale(), 0.25f) << c.boss;
    }
}

TEST_F(GuidedProjectileTest, ACubeWithoutAnActorFliesToAFixedPointAndBack) {
    vxRecordingPlayer* owner = Aim(nullptr);
    vxHomingCubeMissile* cube = FireAs<vxHomingCubeMissile>(vxDict(), owner);
    // With nothing hit by the trace, the cube heads for a point 256 units along the launch
    // direction: 0 + 256 * 1 on x.
    EXPECT_EQ(cube->Destination(), vxVec3(256, 0, 0));
    cube->KillTarget(vxVec3(1, 0, 0));
    // There is no victim to kill here, so KillTarget only sends the cube home, and its seek
    // position becomes the owner's eye.
    EXPECT_FALSE(cube->Killing());
    EXPECT_TRUE(cube->Returning());
    vxVec3 seek;
    cube->GetSeekPosition(seek);
    EXPECT_EQ(seek, owner->EyePoint());
}

}  // namespace
