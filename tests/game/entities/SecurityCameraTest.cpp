// The security camera on a fake clock: its keys, sweeps and their shortest length, the sight test
// (notarget, range, the cone, a wall), the warning, the alarm and the resumed sweep, the spot
// light's vectors, destruction and its saved record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/SysCvar.h"
#include "game/entities/Light.h"
#include "game/entities/SecurityCamera.h"
#include "game/entities/Shaking.h"
#include "game/gamesys/Event.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

// Box trace models for the "box" model; a wall of opaque contents across x = wallX when set.
class vxCameraCollisionWorld : public vxEmptyCollisionWorld {
public:
    bool wall = false;
    float wallX = 50.0f;
    // Resolves the single name "box" and refuses every other one, so a camera with a missing or
    // empty clip model gets no shape. The 8-unit cube it sets up has a volume of 512, which the
    // mass check in the destruction test relies on.
    bool TrmFromModel(const char* name, vxTraceModel& trm) override {
        if (std::string(name) != "box") {
            return false;
        }
        trm.SetupBox(vxBounds(vxVec3(-4, -4, -4), vxVec3(4, 4, 4)));
        return true;
    }
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& axis, int mask, vxCollisionModelHandle model, const vxVec3& origin,
                     const vxMat3& modelAxis) override {
        // The empty world fills in a complete, unobstructed result first. The wall then overwrites
        // just the fraction, end point and contents, so the other fields stay valid.
        vxEmptyCollisionWorld::Translation(results, start, end, trm, axis, mask, model, origin, modelAxis);
        // The product is negative when start and end lie strictly on opposite sides of the wall,
        // which also keeps the division below from having a zero divisor. A trace from x = 0 to x
        // = 100 with the wall at 50 gives -50 * 50 < 0 and a fraction of 50 / 100 = 0.5. A trace
        // that merely touches the plane passes, as does one whose mask lacks bit 2.
        if (wall && model == 0 && (mask & 2) && (start.x - wallX) * (end.x - wallX) < 0.0f) {
            results->fraction = (wallX - start.x) / (end.x - start.x);
            results->endpos = start + (end - start) * results->fraction;
            results->c.contents = 2;
        }
    }
};

class SecurityCameraTest : public MapEntityTest {
protected:
    // The fake collision world is installed by the initializer, before the clip and PVS set-up in
    // the body runs.
    SecurityCameraTest() : installedCollision(collisionModelManager, &collision) {
        game.clip.Init();
        game.pvs.Init();
    }
    // Entities go first, while clip and PVS are still up, and then the two are shut down in the
    // reverse order of their set-up. The members are destroyed after this body, so the fake
    // collision world outlives all of it. The trace model cache is cleared through a static call,
    // so that a later test does not find this test's models there.
    ~SecurityCameraTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.pvs.Shutdown();
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
    }

    // Spawned first, so it holds the lowest slot, which becomes the one client slot.
    vxRecordingPlayer* Player(const char* origin) {
        vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}, {"origin", origin}}));
        // numClients is a count, so the player's slot number plus one makes that slot the last one
        // watched.
        game.numClients = player->entityNumber + 1;
        return player;
    }
    // At the origin looking along +x; a box collision shape.
    vxSecurityCamera* Camera(vxDict keys) {
        // The key is written back with its own value if present and with the default otherwise, so
        // a test can override the name or the clip model. The dictionary is taken by value, which
        // leaves the caller's copy alone. A second camera in the same test passes its own name.
        keys.Set("name", keys.GetString("name", "cam"));
        keys.Set("clipmodel", keys.GetString("clipmodel", "box"));
        keys.Set("size", "8 8 8");
        return Spawn<vxSecurityCamera>(keys);
    }
    static float Yaw(vxEntity* ent) { return ent->PhysicsObject()->GetAxis().ToAngles().yaw; }
    static void MoveTo(vxEntity* ent, const vxVec3& origin) { ent->PhysicsObject()->SetOrigin(origin); }
    // The tests expect this shader parameter to follow the alert mode: 0 while sweeping, 2 at the
    // warning and 3 at the alarm.
    float Parm7(vxSecurityCamera* cam) { return cam->GetRenderEntity()->shaderParms[7]; }

    // Declared before the guard that installs it: members are destroyed in reverse order, so the
    // guard goes while this object still exists.
    vxCameraCollisionWorld collision;
    vxScopedGlobal<vxCollisionModelManager> installedCollision;
};

TEST_F(SecurityCameraTest, KeysAndDefaults) {
    vxSecurityCamera* cam = Camera(Keys({}));
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->NegativeSweep());
    EXPECT_EQ(cam->SweepAngle(), 90.0f);
    // The sweep's length is in milliseconds while "sweepSpeed" is given in seconds: 5 yields this
    // same 5000, and 2 yields 2000 in the next test.
    EXPECT_EQ(cam->SweepEnd() - cam->SweepStart(), 5000.0f);
    EXPECT_TRUE(cam->Sweeping());
    EXPECT_EQ(cam->AlertMode(), 0);
    EXPECT_EQ(Parm7(cam), 0.0f);
    EXPECT_EQ(cam->health, 100);
    EXPECT_TRUE(cam->entityFlags.takedamage);
    EXPECT_STREQ(cam->spawnArgs.GetString("cameraTarget"), "cam") << "its own name";
    EXPECT_EQ(cam->PhysicsObject()->GetContents(), 1) << "a static body keeps no clip mask";
    EXPECT_NE(cam->thinkFlags & THINK_LOGIC, 0);

    // Three keys are checked on one camera: a "modelAxis" of 5 falls back to 0, an "angle" of 90
    // turns the forward vector from +x to +y, and a health of 0 leaves the camera unable to take
    // damage.
    vxSecurityCamera* odd = Camera(Keys({{"name", "odd"}, {"modelAxis", "5"}, {"health", "0"}, {"angle", "90"}}));
    EXPECT_EQ(odd->ModelAxis(), 0) << "outside 0 to 2";
    EXPECT_TRUE(odd->Forward().Compare(vxVec3(0, 1, 0), 1e-5f)) << "the first row of the axis";
    EXPECT_FALSE(odd->entityFlags.takedamage);
    // Axis 2 selects the third row, (0, 0, 1) for an unrotated camera, and "flipAxis" negates it
    // to (0, 0, -1).
    vxSecurityCamera* up = Camera(Keys({{"name", "up"}, {"modelAxis", "2"}, {"flipAxis", "1"}}));
    EXPECT_TRUE(up->Forward().Compare(vxVec3(0, 0, -1), 1e-5f));

    // A NaN sweep once warned every frame; it is reported once and the default is used.
    game.warnings.clear();
    vxSecurityCamera* lost = Camera(Keys({{"name", "lost"}, {"sweepAngle", "nan"}}));
    EXPECT_EQ(lost->SweepAngle(), 90.0f);
    // Comparing the whole list proves both the text and that spawning added no second warning.
    EXPECT_EQ(game.warnings,
              std::vector<std::string>{"entity 'lost': \"sweepAngle\" \"nan\" is not a number; 90 is used"});
}

TEST_F(SecurityCameraTest, SweepsTurnTheYawPauseAndReverse) {
    // "-45": the first sweep turns the yaw up by 45 degrees.
    vxSecurityCamera* cam = Camera(Keys({{"sweepAngle", "-45"}, {"sweepSpeed", "2"}, {"sweepWait", "0.5"}}));
    // The sign of the key is split off into the direction flag, and the angle itself is kept as
    // the positive size 45.
    EXPECT_TRUE(cam->NegativeSweep());
    EXPECT_EQ(cam->SweepAngle(), 45.0f);
    // The pause is posted for the end of the sweep as soon as the camera spawns, two seconds ahead
    // for a speed of 2.
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Pause), game.time + 2000);
    const int start = game.time;
    Frames(cam, 63);  // 1008 ms
    // The yaw follows the share of the sweep that has passed: 1008 of 2000 ms gives 45 * 0.504 =
    // 22.68 degrees.
    EXPECT_NEAR(Yaw(cam), 45.0f * 1008.0f / 2000.0f, 1e-3f);
    Frames(cam, 62);  // 2000 ms: the pause
    EXPECT_EQ(game.time - start, 2000);
    EXPECT_FALSE(cam->Sweeping());
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_ReverseSweep), start + 2500);
    const float top = Yaw(cam);
    // One frame turns the camera by 45 * 16 / 2000 = 0.36 degrees, so a tolerance of 0.5 leaves
    // room for one missing step at the end of the sweep.
    EXPECT_NEAR(top, 45.0f, 0.5f);
    Frames(cam, 33);  // reversed in the frame of 2512, now turning the yaw down from where it stood
    EXPECT_TRUE(cam->Sweeping());
    EXPECT_FALSE(cam->NegativeSweep());
    // The reversal is due at 2500 but runs in the first 16 ms frame at or after it, 157 * 16 =
    // 2512. The new sweep is timed from that frame and not from the due time.
    EXPECT_EQ(cam->SweepStart(), static_cast<float>(start + 2512));
    EXPECT_EQ(cam->SweepEnd(), static_cast<float>(start + 4512));
    // The 33 frames end at 2528, so just one frame, or 0.36 degrees, of the reversed sweep has
    // been turned.
    EXPECT_NEAR(Yaw(cam), top - 45.0f * 16.0f / 2000.0f, 1e-3f);
}

TEST_F(SecurityCameraTest, ASweepOfNoSpeedLastsAFrameAndKeepsItsAnglesFinite) {
    // A speed of 0 would make a sweep of zero length, and the share of it that has passed would be
    // a division by zero. The length is raised to one 16 ms frame instead. With no wait either,
    // the 20 frames below run through several pauses and reversals.
    vxSecurityCamera* cam = Camera(Keys({{"sweepSpeed", "0"}, {"sweepWait", "0"}}));
    EXPECT_EQ(cam->SweepEnd() - cam->SweepStart(), 16.0f);
    for (int i = 0; i < 20; i++) {
        Frames(cam, 1);
        const vxMat3 axis = cam->PhysicsObject()->GetAxis();
        ASSERT_TRUE(std::isfinite(axis[0].x) && std::isfinite(axis[0].y)) << i;
    }
}

TEST_F(SecurityCameraTest, ASightingWarnsThenRaisesTheAlarmAndTheSweepResumesWhereItStopped) {
    vxRecordingPlayer* player = Player("1000 0 0");
    // Spawned inactive, so that finding it active later shows that the alarm fired the camera's
    // targets.
    vxShaking* target = Spawn<vxShaking>(Keys({{"name", "alarm"}, {"start_off", "1"}}));
    vxSecurityCamera* cam = Camera(
        Keys({{"target", "alarm"}, {"sweepAngle", "10"}, {"sightTime", "1"}, {"wait", "2"}, {"scanDist", "200"}}));
    // Sent by hand so that the "target" key is resolved before the clock moves.
    cam->ProcessEventNow(&EV_FindTargets);
    const int start = game.time;
    // The sweep covers 10 degrees in all, so the camera has turned by about 4 and still faces +x
    // closely enough to see the player once it comes into range.
    Frames(cam, 125);  // 2000 ms: 40 % of the sweep, the player far out of range
    EXPECT_EQ(cam->AlertMode(), 0);

    MoveTo(player, vxVec3(100, 0, 0));
    Frames(cam, 1);
    const int seenAt = game.time;
    // The modes these tests meet are 0 for sweeping, 1 for losing interest after a lost sight, 2
    // for the warning and 3 for the alarm.
    EXPECT_EQ(cam->AlertMode(), 2);
    EXPECT_EQ(Parm7(cam), 2.0f);
    EXPECT_FALSE(cam->Sweeping());
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Pause), -1) << "cancelled";
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Alert), seenAt + 1000);
    const float stoppedYaw = Yaw(cam);

    // The player was seen at 2016, so the alarm is due at 3016 and runs in the frame of 3024. The
    // two seconds of "wait" then count from 3024, not from 3016.
    Frames(cam, 63);  // 1008 ms on: the alarm
    EXPECT_EQ(cam->AlertMode(), 3);
    EXPECT_EQ(Parm7(cam), 3.0f);
    EXPECT_TRUE(target->Active()) << "the targets fired";
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_ContinueSweep), start + 3024 + 2000) << "the wait from the alarm's frame";
    EXPECT_EQ(Yaw(cam), stoppedYaw) << "held while alarmed";

    // The player leaves before the wait is over, otherwise the resumed camera would warn again at
    // once and the mode would not be back to 0.
    MoveTo(player, vxVec3(1000, 0, 0));
    Frames(cam, 125);  // past the wait: sweeping again from 40 % (stopped at 2016 of 5000)
    EXPECT_EQ(cam->AlertMode(), 0);
    EXPECT_TRUE(cam->Sweeping());
    const int resumedAt = start + 3024 + 2000;
    // Progress is frozen at the sighting and not at the alarm: 2016 / 5000 = 0.4032. The start is
    // moved back to 5024 - 2016 = 3008, so the sweep goes on from the yaw where it stopped, and
    // the pause comes after the remaining 2984 ms or so.
    const float pct = static_cast<float>(seenAt - start) / 5000.0f;
    EXPECT_FLOAT_EQ(cam->SweepStart(), static_cast<float>(resumedAt) - pct * 5000.0f);
    EXPECT_EQ(cam->SweepEnd() - cam->SweepStart(), 5000.0f) << "a whole sweep's length";
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Pause), resumedAt + static_cast<int>(5000.0f * (1.0f - pct)));
}

TEST_F(SecurityCameraTest, AnInterruptionAtFortyPercentResumesWithThreeSecondsLeft) {
    vxRecordingPlayer* player = Player("1000 0 0");
    vxSecurityCamera* cam = Camera(Keys({{"sweepSpeed", "5"}, {"sightResume", "1.5"}}));
    const int t0 = game.time;
    Advance(1984);
    MoveTo(player, vxVec3(100, 0, 0));
    Frames(cam, 1);  // seen 2000 ms into the sweep
    EXPECT_EQ(cam->AlertMode(), 2);
    // Hiding the player by flag loses the sight without moving anything, and it stays set so that
    // the resumed sweep is not interrupted again.
    player->entityFlags.notarget = true;
    Frames(cam, 1);  // lost at 2016: the sweep resumes 1500 ms later, in the frame of 3520
    Frames(cam, 94);
    EXPECT_EQ(game.time, t0 + 3520);
    EXPECT_EQ(cam->AlertMode(), 0);
    // Resuming at 3520 with 2000 ms already swept puts the start at 1520 and the end at 6520,
    // which is also when the pause is due.
    EXPECT_EQ(cam->SweepStart(), static_cast<float>(t0 + 1520));
    EXPECT_EQ(cam->SweepEnd(), static_cast<float>(t0 + 6520));
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Pause), t0 + 3520 + 3000);
}

TEST_F(SecurityCameraTest, NotargetRangeConeAndWallsHideThePlayer) {
    vxRecordingPlayer* player = Player("100 0 0");
    vxSecurityCamera* cam = Camera(Keys({{"scanFov", "90"}, {"scanDist", "200"}}));
    EXPECT_TRUE(cam->CanSeePlayer());
    player->entityFlags.notarget = true;
    EXPECT_FALSE(cam->CanSeePlayer()) << "notarget";
    player->entityFlags.notarget = false;
    // The default wall at x = 50 stands between the camera at 0 and the player at 100, so the
    // sight trace crosses it.
    collision.wall = true;
    EXPECT_FALSE(cam->CanSeePlayer()) << "behind a wall of opaque contents";
    collision.wall = false;
    struct placeCase_t {
        vxVec3 origin;
        bool seen;
    };
    // Each pair brackets one limit. 199 and 201 lie on either side of the range of 200. At x =
    // 100, a y of 99 is about 44.7 degrees off the view and 101 about 45.3, both some 141 units
    // away and so well within range. The last place is behind the camera.
    const placeCase_t places[] = {
        {vxVec3(199, 0, 0), true},   {vxVec3(201, 0, 0), false},    // range
        {vxVec3(100, 99, 0), true},  {vxVec3(100, 101, 0), false},  // half of 90 degrees
        {vxVec3(-100, 0, 0), false},
    };
    for (const placeCase_t& c : places) {
        MoveTo(player, c.origin);
        EXPECT_EQ(cam->CanSeePlayer(), c.seen) << c.origin.ToString(0);
    }
    game.numClients = 0;
    // This is a place where the player was seen at the start of the test, so the client count
    // alone explains the refusal.
    MoveTo(player, vxVec3(100, 0, 0));
    EXPECT_FALSE(cam->CanSeePlayer()) << "only client slots are watched";
}

TEST_F(SecurityCameraTest, SightLostBrieflyDoesNotRaiseTheAlarmUntilTheSweepResumes) {
    vxRecordingPlayer* player = Player("100 0 0");
    // A sweep of one degree keeps the camera practically still, so the player remains inside the
    // cone for the whole test.
    vxSecurityCamera* cam = Camera(Keys({{"sightTime", "1"}, {"sightResume", "1.5"}, {"sweepAngle", "1"}}));
    Frames(cam, 1);
    EXPECT_EQ(cam->AlertMode(), 2);
    player->entityFlags.notarget = true;
    Frames(cam, 1);
    const int lostAt = game.time;
    EXPECT_EQ(cam->AlertMode(), 1);
    // Losing sight cancels the pending alarm and posts the resumed sweep in its place.
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Alert), -1);
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_ContinueSweep), lostAt + 1500);
    player->entityFlags.notarget = false;
    Frames(cam, 90);  // 1440 ms, seen all along: still losing interest, no alarm
    EXPECT_EQ(cam->AlertMode(), 1);
    Frames(cam, 4);  // the sweep resumes at 1500 and the next sight test warns again
    EXPECT_EQ(cam->AlertMode(), 2);
    // The resume is due 1500 ms after the loss and runs in the frame of 94 * 16 = 1504. The sight
    // test of that same frame already warns again, and the countdown to the alarm starts over with
    // its full second.
    EXPECT_EQ(game.time, lostAt + 1504);
    EXPECT_EQ(PostedAt(cam, &EV_SecurityCam_Alert), game.time + 1000);
}

TEST_F(SecurityCameraTest, NoHealthStopsTheLogicAndDestructionDropsARigidBody) {
    vxSecurityCamera* cam = Camera(Keys({{"health", "0"}}));
    Frames(cam, 1);
    EXPECT_EQ(cam->thinkFlags & THINK_LOGIC, 0) << "stopped for good";

    vxSecurityCamera* hit = Camera(Keys({{"name", "hit"}, {"origin", "0 0 64"}}));
    hit->Killed(nullptr, nullptr, 100, vxVec3(1, 0, 0), 0);
    // Being destroyed swaps the static body for the camera's own rigid body, which must take over
    // the position and contents and gain a clip mask.
    EXPECT_EQ(hit->PhysicsObject(), &hit->RigidBody());
    EXPECT_FALSE(hit->Sweeping());
    EXPECT_EQ(hit->PhysicsObject()->GetContents(), 1);
    EXPECT_EQ(hit->PhysicsObject()->GetClipMask(), 0x521);
    EXPECT_TRUE(hit->PhysicsObject()->GetOrigin().Compare(vxVec3(0, 0, 64)));
    // The box measures 8 * 8 * 8 = 512 units, so the mass comes to 10.24.
    EXPECT_NEAR(hit->PhysicsObject()->GetMass(), 0.02f * 512.0f, 1e-3f) << "density 0.02 of the 8-unit box";
}

TEST_F(SecurityCameraTest, WithoutAnyModelSpawningFailsWithTheCollisionModelError) {
    // Built without the Camera helper, which would fill in a "clipmodel" and let the spawn
    // succeed.
    vxDict keys = Keys({{"name", "blind"}});
    EXPECT_EQ(ErrorOf([&] { Spawn<vxSecurityCamera>(keys); }),
              "vxSecurityCamera 'blind': cannot load collision model ");
    keys.Set("clipmodel", "missing");
    EXPECT_EQ(ErrorOf([&] { Spawn<vxSecurityCamera>(keys); }),
              "vxSecurityCamera 'blind': cannot load collision model missing");
}

TEST_F(SecurityCameraTest, TheSpotLightSpansTheViewCone) {
    vxSecurityCamera* cam =
        Camera(Keys({{"spotLight", "1"}, {"origin", "10 20 30"}, {"lightOffset", "0 0 -4"}, {"scanDist", "200"}}));
    // The light is looked up after one frame of game time, once events due by then have run.
    Advance(16);
    vxLight* light = nullptr;
    for (int i = 0; i < MAX_GENTITIES && !light; i++) {
        if (game.entities[i] && game.entities[i]->IsOfClass(vxLight::Type)) {
            light = static_cast<vxLight*>(game.entities[i]);
        }
    }
    ASSERT_NE(light, nullptr);
    // Forward +x, left +y, down -z; tan(45 degrees) = 1.
    EXPECT_STREQ(light->spawnArgs.GetString("origin"), "10 20 26");
    // Relative to the light's origin, as the renderer reads it; not the camera's world point.
    EXPECT_STREQ(light->spawnArgs.GetString("light_target"), "200 0 0");
    // A point on the rim of the cone lies 200 units out at 45 degrees, that is 141.42 forward and
    // 141.42 down. Less the target at 200 forward, this leaves 141.42 - 200 = -58.58 and -141.42.
    // The next vector is the same sum with y in place of z.
    EXPECT_STREQ(light->spawnArgs.GetString("light_up"), "-58.58 0 -141.42");
    EXPECT_STREQ(light->spawnArgs.GetString("light_right"), "-58.58 141.42 0");
    EXPECT_STREQ(light->spawnArgs.GetString("angle"), "0.000000");
    EXPECT_TRUE(light->IsBoundTo(cam));
}

TEST_F(SecurityCameraTest, TheSeenConeIsDrawnWhileEntityInfoIsOn) {
    vxSecurityCamera* cam = Camera(Keys({{"scanDist", "100"}, {"health", "0"}}));
    g_showEntityInfo.SetBool(true);
    game.worldCalls.clear();
    cam->Think();
    // Switched off again before any check, because the variable is global and a failing ASSERT
    // would leave the test with it still on.
    g_showEntityInfo.SetBool(false);
    int red = 0, blue = 0;
    for (const std::string& call : game.worldCalls) {
        // A search with rfind at position 0 is a test for a prefix, and the resulting bool counts
        // as 0 or 1.
        red += call.rfind("line 1 0 0 1 ", 0) == 0;
        blue += call.rfind("line 0 0 1 1 ", 0) == 0;
    }
    // Eleven steps round the rim: two red and three blue lines each, even with the logic stopped.
    EXPECT_EQ(red, 22);
    EXPECT_EQ(blue, 33);
    ASSERT_FALSE(game.worldCalls.empty());
    // The first rim line starts at angle 0: straight down from the view, 45 degrees off it.
    EXPECT_EQ(game.worldCalls[0].rfind("line 1 0 0 1 70.71 0 -70.71 ", 0), 0u) << game.worldCalls[0];
}

TEST_F(SecurityCameraTest, TheRenderViewLooksAlongTheCamera) {
    vxSecurityCamera* cam = Camera(Keys({{"angle", "90"}, {"scanFov", "60"}, {"viewOffset", "1 2 3"}}));
    const renderView_t* view = cam->GetRenderView();
    EXPECT_EQ(view->fov_x, 60.0f);
    EXPECT_EQ(view->fov_y, 60.0f);
    // The offset is added in world axes: turned by the yaw of 90 it would be (-2, 1, 3).
    EXPECT_TRUE(view->viewOrigin.Compare(vxVec3(1, 2, 3)));
    EXPECT_TRUE(view->viewAxis[0].Compare(vxVec3(0, 1, 0), 1e-5f));
}

TEST_F(SecurityCameraTest, TheRecordRoundTripsAndADamagedOneIsRefused) {
    vxSecurityCamera* cam = Camera(Keys({{"sweepAngle", "-30"}, {"modelAxis", "1"}}));
    const std::vector<char> bytes = SavedRecord(*cam);
    // Restored into an object that was not spawned, so every value checked below must come from
    // the record.
    vxSecurityCamera restored;
    RestoreRecord(restored, bytes);
    EXPECT_TRUE(restored.NegativeSweep());
    EXPECT_EQ(restored.SweepAngle(), 30.0f);
    EXPECT_EQ(restored.ModelAxis(), 1);
    EXPECT_EQ(restored.SweepEnd(), cam->SweepEnd());

    // The view axis follows the yaw and the sweep's size: corrupt it to 7.
    const float size = 30.0f;
    const int axis = 1;
    // The test finds the view axis by searching for the sweep's size and the axis as eight
    // adjacent bytes. If the record's layout changes, the search fails at the ASSERT instead of
    // damaging some other field.
    std::vector<char> pattern(8);
    memcpy(pattern.data(), &size, 4);
    memcpy(pattern.data() + 4, &axis, 4);
    std::vector<char> bad = bytes;
    const auto at = std::search(bad.begin(), bad.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, bad.end());
    // Byte 4 of the match is the low byte of the axis on a little-endian machine, so the stored 1
    // becomes 7 and the other three bytes stay 0.
    at[4] = 7;
    vxSecurityCamera damaged;
    // The quotes in the message are empty because this object has no name.
    EXPECT_EQ(ErrorOf([&] { RestoreRecord(damaged, bad); }), "vxSecurityCamera '': saved view axis 7 is not 0, 1 or 2");
}

}  // namespace
