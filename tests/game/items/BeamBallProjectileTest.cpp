// The beam ball on a fake clock: the secondary definition's checks, the secondary shots every
// 250 ms, the sweep without targets, and the error of a definition that makes no projectile.
#include <gtest/gtest.h>

#include <cmath>

#include "game/items/BeamBallProjectile.h"
#include "game/physics/Clip.h"
#include "tests/game/items/ProjectileTestSupport.h"

namespace {

// Launches a beam ball from key/value definitions and checks what it does as the fake clock moves.
// The constructor stores secondary definitions under names that tests hand to Ball, which spawns,
// prepares and launches the ball along x from the origin. A test then advances the clock and calls
// Think, or uses the ball's methods and events directly, and looks at the timers, the warnings,
// the beams or the entities in the game.
class BeamBallProjectileTest : public ProjectileTest {
protected:
    BeamBallProjectileTest() {
        game.defs["def_vxProjectile"] = Keys({{"spawnclass", "vxProjectile"}});
        game.defs["proj_small"] = Keys({{"classname", "def_vxProjectile"},
                                        {"mins", "-1 -1 -1"},
                                        {"maxs", "1 1 1"},
                                        {"mass", "1"},
                                        {"velocity", "100 0 0"}});
        // This definition exists but has no keys, while the next one has a classname with no
        // definition behind it.
        game.defs["proj_empty"] = vxDict();
        game.defs["proj_nothing"] = Keys({{"classname", "no_such_class"}});
    }
    vxBeamBallProjectile* Ball(const char* secondary) {
        vxBeamBallProjectile* ball = Spawn<vxBeamBallProjectile>(Keys({{"mins", "-1 -1 -1"},
                                                                       {"maxs", "1 1 1"},
                                                                       {"mass", "1"},
                                                                       {"velocity", "10 0 0"},
                                                                       {"def_secondary_proj", secondary}}));
        ball->PrepareLaunch(nullptr, vxVec3(0, 0, 0), vxVec3(1, 0, 0));
        ball->Launch(vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);
        return ball;
    }
    int Projectiles() const {
        int n = 0;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            // The ball is a projectile too, so it is left out by its own class and only the shots
            // count.
            if (game.entities[i] && game.entities[i]->IsOfClass(vxProjectile::Type) &&
                !game.entities[i]->IsOfClass(vxBeamBallProjectile::Type)) {
                n++;
            }
        }
        return n;
    }
};

TEST_F(BeamBallProjectileTest, AnEmptySecondaryDefinitionOnlyWarns) {
    vxBeamBallProjectile* ball = Ball("proj_empty");
    EXPECT_EQ(ball->SecondaryDef(), nullptr);
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_EQ(game.warnings.back(), "No projectile defined in 'proj_empty'");
    // The missing secondary does not keep the launch from setting both timers.
    EXPECT_EQ(ball->NextDamageTime(), game.time + 333);
    EXPECT_EQ(ball->NextFireTime(), game.time + 250);
}

TEST_F(BeamBallProjectileTest, WithoutTargetsItSweepsSecondaryShotsEveryQuarterSecond) {
    game.spawnForReal = true;
    vxBeamBallProjectile* ball = Ball("proj_small");
    ASSERT_NE(ball->SecondaryDef(), nullptr);
    EXPECT_EQ(ball->NumBeams(), 0);
    const int launched = game.time;
    int shots = 0;
    // The loop makes 63 steps of 16 ms, 1008 ms in all. With the wait counted anew from each shot,
    // the shots fall at 256, 512 and 768, and the next is due at 1018, after the loop.
    for (int t = 0; t < 1000; t += 16) {
        Advance(16);
        ball->Think();
        shots = Projectiles();
    }
    // Shots after 250, 500, 750 and 1000 ms: the first once the clock passes the fire time.
    EXPECT_EQ(shots, 3);
    EXPECT_GT(ball->NextFireTime(), launched + 750);
    // The ball was launched along x, so an x of zero means the shot goes out sideways.
    const vxVec3 dir = ball->AimAt(nullptr);
    EXPECT_NEAR(dir.x, 0.0f, 1e-5f);
    EXPECT_NEAR(dir.Length(), 1.0f, 1e-5f);
}

TEST_F(BeamBallProjectileTest, ADefinitionThatMakesNoProjectileIsAnError) {
    vxBeamBallProjectile* ball = Ball("proj_nothing");
    ball->SetName("ball");
    EXPECT_EQ(ErrorOf([&] { ball->FireSecondary(vxVec3(1, 0, 0)); }), "'ball' was not able to fire the projectile");
}

TEST_F(BeamBallProjectileTest, ABeamOnAPlayerSetsItsBeamViewUntilTheBeamsGo) {
    game.clip.Init();
    // The player must be in place before Ball is called, as the beam is already chosen when Ball
    // returns.
    vxRecordingPlayer* target = SpawnPlayer(Keys({{"team", "1"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 64"}}));
    target->InitClipModelFromSpawnArgs(vxVec3(50, 0, 0), mat3Identity);
    target->PhysicsObject()->SetContents(CONTENTS_BODY);
    target->PhysicsObject()->LinkClip();
    target->health = 100;
    target->entityFlags.takedamage = true;
    target->SetActivityFlags(THINK_ANIMATE);
    game.localPlayer = target;
    game.nextTrace.fraction = 1.0f;  // nothing between the ball and the player
    vxBeamBallProjectile* ball = Ball("");
    ASSERT_EQ(ball->NumBeams(), 1);
    EXPECT_TRUE(target->beamView) << "set when the beam is chosen";
    // A damage tick without a damage definition hides the beam and clears the flag.
    Advance(400);
    // 400 ms is past the first damage time, 333 ms after the launch.
    ball->Think();
    EXPECT_FALSE(target->beamView);
    // Set again by hand, since the tick has cleared it and the removal would have nothing to show.
    target->beamView = true;
    ball->ProcessEventNow(vxEventDef::FindEvent("<removeBeams>"));
    EXPECT_FALSE(target->beamView) << "cleared on the local player when the beams are removed";
    game.localPlayer = nullptr;
    // Unlinked before the clip system it is linked into shuts down.
    target->PhysicsObject()->UnlinkClip();
    game.clip.Shutdown();
}

}  // namespace
