// The scripted mover: move timing and phases, directions and rotations, oscillations, splines,
// portals, saves and snapshots.
#include "game/movers/Mover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/math/Extrapolate.h"
#include "game/entities/MoverEvents.h"
#include "game/movers/BinaryMover.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/movers/BinaryMoverTestSupport.h"

namespace {

// Drives scripted movers in whole frames and reads their state back. The tests call MoveToPos or
// send a script event, then step time through RunMoverFrames, so the durations they expect are
// counts of 16 ms frames.
class MoverTest : public BinaryMoverTest {
protected:
    vxMover* SpawnMover(vxDict keys) { return SpawnBox<vxMover>(keys); }
    // Frames of 16 ms: the events that fall due, then every scripted mover's think.
    void RunMoverFrames(int count) {
        // Time and the due events come before the thinks, so a think sees what this frame's events
        // set. The next list node is read after Think, so a mover has to stay spawned through its
        // own think.
        for (int i = 0; i < count; i++) {
            Advance(16);
            for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
                if (ent->IsOfClass(vxMover::Type)) {
                    ent->Think();
                }
            }
        }
    }
    // Frames until the move or rotation is over; -1 when not within limit.
    int FramesUntilIdle(const vxMover* mover, int limit) {
        // At least one frame runs, even for a mover that is idle already. The count starts at 1,
        // so the result times 16 is the time taken in milliseconds: 52 frames are 832 ms.
        for (int i = 1; i <= limit; i++) {
            RunMoverFrames(1);
            if (mover->LastCommand() == COMMAND_NONE) {
                return i;
            }
        }
        return -1;
    }
    static vxVec3 Origin(const vxMover* mover) { return mover->GetPhysics()->GetOrigin(); }
    static vxAngles Angles(const vxMover* mover) {
        vxAngles angles;
        mover->GetPhysics()->GetLocalAngles(angles);
        return angles;
    }
    // The qualified call binds to vxMover's own Save instead of going through virtual dispatch, so
    // the record holds what that function writes.
    static void WriteMover(vxSaveGame* savefile, vxClass* obj) { static_cast<vxMover*>(obj)->vxMover::Save(savefile); }
    // The restore, then the curve it posts to rebuild.
    static void ReadMover(vxRestoreGame* savefile, vxClass* obj) {
        static_cast<vxMover*>(obj)->vxMover::Restore(savefile);
        // Without this the event posted by the restore would still be pending, and GetSpline would
        // be looked at before the curve is there.
        vxEvent::ServiceEvents();
    }
};

// A ramp covers half the distance of a constant phase of the same length, so the top velocity is
// distance / (accel / 2 + linear + decel / 2). With 100 units and spans 416, 0, 416 that is 100 /
// 0.416 s, about 240.4 units a second.
TEST_F(MoverTest, MoveTimingSplitsThePhasesAndEndsAtTheDestinationInTheLastFrame) {
    struct {
        const char* what;
        const char* moveTime;
        const char* accel;
        const char* decel;
        float speed;  // 0: timed
        float distance;
        int total;
        int accelSpan, linearSpan, decelSpan;
        // The stage names the phase that comes after the running one. With spans 16, 992, 0 the
        // acceleration runs first and the field reads STAGE_LINEAR; with spans 416, 0, 416 the
        // empty constant phase is passed over and it reads STAGE_DECEL.
        int stageAfterStart;
        float velocity;
        // Has to be a multiple of 16, as it is divided into whole frames. For the row with spans
        // 16, 992, 0 the sample at 16 ms is the end of the ramp: 100 units a second over half of
        // 16 ms is 0.8.
        int sampleMs;  // a time into the move and where the mover is then
        float sampleZ;
    } rows[] = {
        // 500 ms ramps snap to 512, the 24 ms they gain lengthen the move to 824, snapped to 832.
        {"ramps longer than the move", "0.8", "0.5", "0.5", 0.0f, 100.0f, 832, 416, 0, 416, STAGE_DECEL,
         100000.0f / 416.0f, 416, 50.0f},
        {"a ramp snapped up", "1", "0.01", "0", 0.0f, 100.0f, 1008, 16, 992, 0, STAGE_LINEAR, 100.0f, 16, 0.8f},
        {"ramps covering the distance", "1", "1", "1", 100.0f, 50.0f, 2016, 1008, 0, 1008, STAGE_DECEL,
         50000.0f / 1008.0f, 1008, 25.0f},
        {"speed without ramps", "1", "0", "0", 100.0f, 300.0f, 3008, 0, 3008, 0, STAGE_DONE, 300000.0f / 3008.0f, 1504,
         150.0f},
        {"no time at all", "0", "0", "0", 0.0f, 32.0f, 16, 0, 16, 0, STAGE_DONE, 2000.0f, 0, 0.0f},
        // Each ramp saturates to 2147483632 ms, snapping the move down to 976 ms; their sum once
        // overflowed the int.
        {"ramps past the int range", "1", "1e30", "1e30", 0.0f, 100.0f, 976, 496, 0, 480, STAGE_DECEL,
         100000.0f / 488.0f, 496, 50.82f},
    };
    for (const auto& r : rows) {
        vxMover* mover = SpawnMover(
            Keys({{"name", "m"}, {"move_time", r.moveTime}, {"accel_time", r.accel}, {"decel_time", r.decel}}));
        if (r.speed > 0.0f) {
            // From here the distance sets the move's length: 300 units at 100 a second are 3000
            // ms, snapped up to 3008.
            mover->ProcessEventNow1(&EV_Mover_Speed, vxEventArg(r.speed));
        }
        // Taken before the move begins and with no frame in between, so the difference at the end
        // is the whole length of the move.
        const int start = game.time;
        mover->MoveToPos(vxVec3(0.0f, 0.0f, r.distance));
        EXPECT_EQ(mover->MoveDuration(), r.total) << r.what;
        EXPECT_EQ(mover->LinearMotion().accelSpan, r.accelSpan) << r.what;
        EXPECT_EQ(mover->LinearMotion().linearSpan, r.linearSpan) << r.what;
        EXPECT_EQ(mover->LinearMotion().decelSpan, r.decelSpan) << r.what;
        EXPECT_EQ(mover->LinearMotion().stage, r.stageAfterStart) << r.what;
        EXPECT_NEAR(mover->LinearMotion().velocity.z, r.velocity, 1e-3f) << r.what;
        EXPECT_EQ(mover->LastCommand(), COMMAND_MOVE) << r.what;

        // A sample time of 0 runs no frame and checks that starting a move leaves the origin where
        // it was.
        RunMoverFrames(r.sampleMs / 16);
        EXPECT_NEAR(Origin(mover).z, r.sampleZ, 0.05f) << r.what << " at " << r.sampleMs << " ms";
        // The limit of 400 frames is 6400 ms, well past the longest row of 3008 ms. The frames run
        // for the sample are not counted here, which is why the length is checked against
        // game.time.
        const int done = FramesUntilIdle(mover, 400);
        ASSERT_NE(done, -1) << r.what;
        EXPECT_EQ(game.time - start, r.total) << r.what << ": done in the move's last frame";
        EXPECT_EQ(mover->DestPosition(), vxVec3(0.0f, 0.0f, r.distance)) << r.what;
        EXPECT_NEAR(Origin(mover).z, r.distance, 1e-3f) << r.what;
        // At rest the physics holds a fixed base value; a leftover extrapolation would go on being
        // evaluated each frame.
        EXPECT_EQ(mover->GetPhysics()->GetLinearExtrapolationType(), EXTRAP_BASE_ONLY) << r.what;
        // Rows reuse the name "m", and RunMoverFrames thinks for every mover in the spawn list, so
        // a mover left behind would run on through the next row.
        game.RemoveEntity(mover->entityNumber);
    }
}

// Times a script saturates make the longest move there is, never a sum past the int range: a
// move time with a ramp snapped up to a frame, and at a speed two ramps longer than the distance.
TEST_F(MoverTest, SaturatedTimesMakeTheLongestMove) {
    const struct {
        const char* moveTime;
        const char* ramp;
        const char* otherRamp;
        float speed;  // 0: timed
    } rows[] = {{"1e30", "0.01", "0", 0.0f}, {"1", "1e30", "1e30", 100.0f}};
    // In the first row a 10 ms ramp snaps to 16 and adds 6 ms to a move time already at the int
    // limit. In the second both ramps are 2147483632 ms, together 4294967264, twice what an int
    // holds.
    for (const auto& r : rows) {
        vxMover* mover = SpawnMover(
            Keys({{"name", "m"}, {"move_time", r.moveTime}, {"accel_time", r.ramp}, {"decel_time", r.otherRamp}}));
        if (r.speed > 0.0f) {
            mover->ProcessEventNow1(&EV_Mover_Speed, vxEventArg(r.speed));
        }
        mover->MoveToPos(vxVec3(0.0f, 0.0f, 50.0f));
        const vxMoverMotion<vxVec3>& motion = mover->LinearMotion();
        // INT_MAX / 16 * 16 is 2147483632, the largest whole number of frames in an int.
        EXPECT_EQ(mover->MoveDuration(), INT_MAX / 16 * 16) << r.moveTime << " " << r.ramp;
        // The spans have to add up to the duration exactly; the sum is itself taken in int, so it
        // depends on the spans having been cut to fit.
        EXPECT_EQ(motion.accelSpan + motion.linearSpan + motion.decelSpan, INT_MAX / 16 * 16) << r.moveTime;
        game.RemoveEntity(mover->entityNumber);
    }
}

// The 250 ms ramps snap to 256 and add 12 ms, so the move is 1012 ms, snapped to 1024: 16 frames
// of acceleration, 32 at constant speed, 16 of deceleration. Channel 3 carries snd_move and
// channel 4 the ramp sounds.
TEST_F(MoverTest, ThePhasesPlayTheirSoundsOnTheMoveAndRampChannels) {
    vxMover* mover = SpawnMover(Keys({{"name", "m"},
                                      {"move_time", "1"},
                                      {"accel_time", "0.25"},
                                      {"decel_time", "0.25"},
                                      {"snd_accel", "a"},
                                      {"snd_move", "m"},
                                      {"snd_decel", "d"}}));
    // Drops whatever the spawn recorded. The list is cleared again before each phase, so an
    // expectation covers the calls of one phase.
    sounds.calls.clear();
    mover->MoveToPos(vxVec3(0, 0, 100));
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"start 4", "start 3"}));
    sounds.calls.clear();
    RunMoverFrames(16);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"start 3"})) << "the constant phase";
    sounds.calls.clear();
    RunMoverFrames(32);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"stop 3", "start 4"})) << "the deceleration";
    sounds.calls.clear();
    RunMoverFrames(16);
    // Counts the stops on the move channel and leaves room for other calls in the last frames.
    EXPECT_EQ(std::count(sounds.calls.begin(), sounds.calls.end(), "stop 3"), 2) << "done, then DoneMoving";
}

// Past the int range a script's yaw saturates (2^31 degrees, 128 round the circle); NaN is yaw 0.
TEST_F(MoverTest, MoveDirectionsFollowTheAngleTable) {
    // 2147483648 is 5965232 full circles of 360 degrees plus 128.
    const vxVec3 saturated = vxAngles(0.0f, 2147483648.0f, 0.0f).ToForward() * 64.0f;
    // Negative values down to -12 pick fixed directions and other angles are a yaw. Fractions are
    // cut off: -2.5 acts as -2, and 180.7 as 180, since at the full 180.7 degrees y would be about
    // -0.78, far outside the tolerance of 0.001.
    struct {
        float angle;
        vxVec3 offset;
    } rows[] = {
        {-1.0f, vxVec3(0, 0, 64)}, {-7.0f, vxVec3(0, 0, 64)},   {-2.5f, vxVec3(0, 0, -64)}, {-8.0f, vxVec3(0, 0, -64)},
        {-3.0f, vxVec3(0, 64, 0)}, {-4.0f, vxVec3(0, -64, 0)},  {-5.0f, vxVec3(64, 0, 0)},  {-6.0f, vxVec3(-64, 0, 0)},
        {-9.0f, vxVec3(0, 64, 0)}, {-10.0f, vxVec3(0, -64, 0)}, {-11.0f, vxVec3(64, 0, 0)}, {-12.0f, vxVec3(-64, 0, 0)},
        {90.0f, vxVec3(0, 64, 0)}, {180.7f, vxVec3(-64, 0, 0)}, {1e30f, saturated},         {NAN, vxVec3(64, 0, 0)},
    };
    for (const auto& r : rows) {
        vxMover* mover = SpawnMover(Keys({{"name", "m"}, {"move_time", "0.5"}}));
        mover->ProcessEventNow2(&EV_Mover_Move, vxEventArg(r.angle), vxEventArg(64.0f));
        // The mover starts at the origin, so its destination equals the offset. It is set by the
        // event itself, and no frame has to run.
        const vxVec3 dest = mover->DestPosition();
        EXPECT_TRUE(dest.Compare(r.offset, 1e-3f)) << r.angle << ": " << dest.x << " " << dest.y << " " << dest.z;
        game.RemoveEntity(mover->entityNumber);
    }
}

TEST_F(MoverTest, RotationsToAnAngleTurnTheShortWayRoundPastTheCurrentAngle) {
    // Going up, a target below the current angle gets a full circle added: from 350 to 10 the
    // destination is 370, a turn of 20 degrees. Going down, a target above it gets one taken off:
    // from 10 to 350 it is -10. From 10 up to 90 nothing is added.
    struct {
        const vxEventDef* event;
        float from, to;
        float dest;
    } rows[] = {
        {&EV_Mover_RotateUpTo, 350.0f, 10.0f, 370.0f},
        {&EV_Mover_RotateDownTo, 10.0f, 350.0f, -10.0f},
        {&EV_Mover_RotateUpTo, 10.0f, 90.0f, 90.0f},
    };
    for (const auto& r : rows) {
        vxMover* mover = SpawnMover(Keys({{"name", "m"}, {"move_time", "0.5"}}));
        // A finished rotation leaves the angles as given, in [0, 360).
        mover->ProcessEventNow1(&EV_Mover_RotateTo, vxEventArg(vxVec3(0.0f, r.from, 0.0f)));
        ASSERT_NE(FramesUntilIdle(mover, 100), -1);
        ASSERT_FLOAT_EQ(Angles(mover).yaw, r.from);
        mover->ProcessEventNow2(r.event, vxEventArg(1), vxEventArg(r.to));
        // The destination stays outside [0, 360) while the mover turns, because normalising 370 to
        // 10 at the start would send it back through 340 degrees.
        EXPECT_FLOAT_EQ(mover->DestAngles().yaw, r.dest) << r.from << " to " << r.to;
        EXPECT_EQ(mover->LastCommand(), COMMAND_ROTATE);
        // 500 ms is 31.25 frames, so the turn is snapped up to 32 frames, 512 ms.
        ASSERT_EQ(FramesUntilIdle(mover, 100), 500 / 16 + 1);
        // fmod keeps the sign of its first argument, so 360 is added first: -10 becomes 350, and
        // 370 becomes 730 and then 10.
        EXPECT_NEAR(Angles(mover).yaw, std::fmod(r.dest + 360.0f, 360.0f), 1e-3f) << "normalised at the end";
        game.RemoveEntity(mover->entityNumber);
    }
    vxMover* mover = SpawnMover(Keys({{"name", "m"}}));
    // Takes the axis below the valid range; the event has to raise an error before the value is
    // used as an index into the angles.
    EXPECT_NE(ErrorOf([&] {
                  mover->ProcessEventNow2(&EV_Mover_RotateUpTo, vxEventArg(-1), vxEventArg(5.0f));
              }).find("Invalid axis"),
              std::string::npos);
}

TEST_F(MoverTest, RotateWithoutDecelerationSpinsUntilStopped) {
    vxMover* mover = SpawnMover(Keys({{"name", "m"}, {"move_time", "1"}}));
    const vxVec3 rate(0, 90, 0);
    mover->ProcessEventNow1(&EV_Mover_Rotate, vxEventArg(rate));
    EXPECT_EQ(mover->GetPhysics()->GetAngularExtrapolationType(), EXTRAP_LINEAR | EXTRAP_UNBOUNDED);
    // 3200 ms is more than three times the move time, so a rotation with an end would be over by
    // now. The yaw reaches about 285.7 degrees, still under a full circle, so the check below
    // needs no wrapping.
    RunMoverFrames(200);
    EXPECT_EQ(mover->LastCommand(), COMMAND_ROTATE) << "no end comes";
    // 90 degrees over the 1000 ms move time, which snaps to 1008.
    EXPECT_NEAR(Angles(mover).yaw, 90000.0f / 1008.0f * 3.2f, 0.01f);
    mover->ProcessEventNow(&EV_Mover_StopRotating);
    EXPECT_EQ(mover->LastCommand(), COMMAND_NONE);
    EXPECT_EQ(mover->GetPhysics()->GetAngularExtrapolationType(), EXTRAP_BASE_ONLY);

    // With a deceleration it stops after the move time, its angles normalised.
    vxMover* braked = SpawnMover(Keys({{"name", "b"}, {"move_time", "1"}, {"decel_time", "0.5"}}));
    braked->ProcessEventNow1(&EV_Mover_Rotate, vxEventArg(vxVec3(0, 720, 0)));
    EXPECT_TRUE(braked->StopsAfterRotation());
    // The 500 ms ramp snaps to 512 and adds its 12 ms to the 1000, and 1012 snaps up to 1024.
    EXPECT_EQ(FramesUntilIdle(braked, 200), 1024 / 16) << "the ramp of 512 lengthens the second to 1024 ms";
    EXPECT_GE(Angles(braked).yaw, 0.0f);
    EXPECT_LT(Angles(braked).yaw, 360.0f);

    // Saturated ramps ("1e30") take half their sum off the move time as any ramps do; the sum once
    // overflowed.
    vxMover* saturated =
        SpawnMover(Keys({{"name", "s"}, {"move_time", "1"}, {"accel_time", "1e30"}, {"decel_time", "1e30"}}));
    saturated->ProcessEventNow1(&EV_Mover_Rotate, vxEventArg(vxVec3(0, 1, 0)));
    // Half the sum of two ramps of INT_MAX is INT_MAX again, so the effective time is 1000 -
    // 2147483647 = -2147482647 ms. At one degree a second that is a yaw of about -2147482.6.
    EXPECT_FLOAT_EQ(saturated->DestAngles().yaw, 0.001f * static_cast<float>(1000LL - INT_MAX));
}

TEST_F(MoverTest, OnlyTheFirstWaitingThreadGetsTheMove) {
    std::unique_ptr<vxScriptProgram> program(new vxScriptProgram);
    program->BeginCompilation();
    game.program = program.get();
    // The event leaves its answer in the script's return slot, read here as a float: 1 when the
    // calling thread has been taken on as the waiter, 0 when it has nothing to wait for.
    auto answer = [&](vxMover* mover) {
        mover->ProcessEventNow(&EV_Thread_SetCallback);
        return *game.program->returnDef->value.floatPtr;
    };
    vxMover* mover = SpawnMover(Keys({{"name", "m"}}));
    EXPECT_EQ(answer(mover), 0.0f) << "nothing moves";
    mover->MoveToPos(vxVec3(0, 0, 50));
    EXPECT_EQ(answer(mover), 1.0f);
    EXPECT_EQ(answer(mover), 0.0f) << "a second thread";
    // The move's wait is already taken, so a 1 after this shows that the rotation keeps a waiter
    // separate from the move's.
    mover->ProcessEventNow1(&EV_Mover_RotateOnce, vxEventArg(vxVec3(0, 45, 0)));
    EXPECT_EQ(answer(mover), 1.0f) << "the rotation is its own wait";
    EXPECT_EQ(answer(mover), 0.0f);
    // The game holds a plain pointer while the program belongs to the unique_ptr above. It is
    // cleared before the program is destroyed at the end of the test, so the teardown finds no
    // dangling pointer.
    game.program = nullptr;
}

TEST_F(MoverTest, BobAndSwayOscillateEndlesslyAndRefuseAZeroSpeedOrDepth) {
    vxMover* mover = SpawnMover(Keys({{"name", "m"}}));
    mover->ProcessEventNow3(&EV_Mover_Bob, vxEventArg(2.0f), vxEventArg(0.5f), vxEventArg(vxVec3(0, 0, 8)));
    // A reference to the live physics state, so the checks after the Sway event read the new
    // motion without fetching it again.
    const vxParametricState& state = mover->GetPhysics()->GetState();
    EXPECT_EQ(state.linearMotion.extrapolationType, EXTRAP_DECEL_SINE | EXTRAP_UNBOUNDED);
    EXPECT_EQ(state.linearMotion.startTime, 1000) << "an absolute start time";
    EXPECT_EQ(state.linearMotion.duration, 1000);
    EXPECT_EQ(state.linearMotion.speed, vxVec3(0, 0, 16));

    mover->ProcessEventNow3(&EV_Mover_Sway, vxEventArg(10.0f), vxEventArg(0.0f), vxEventArg(vxVec3(0, 20, 0)));
    EXPECT_EQ(state.angularMotion.duration, 2000);
    // The depth is divided by the duration in seconds times the square root of one half: 20 /
    // 1.4142 is about 14.14 degrees a second.
    EXPECT_NEAR(state.angularMotion.speed.yaw, 20.0f / (2.0f * 0.70710677f), 1e-3f);

    // Nothing to swing: a warning, and the motion stays as it was.
    const struct {
        const vxEventDef* event;
        float speed;
        vxVec3 depth;
    } bad[] = {
        {&EV_Mover_Bob, 0.0f, vxVec3(0, 0, 8)},
        {&EV_Mover_Bob, 1.0f, vxVec3(0, 0, 0)},
        {&EV_Mover_Sway, 0.0f, vxVec3(0, 20, 0)},
        {&EV_Mover_Sway, 1.0f, vxVec3(0, 0, 0)},
    };
    for (const auto& b : bad) {
        game.warnings.clear();
        // A copy, since state itself changes with the mover and would compare equal to itself.
        const vxParametricState before = state;
        mover->ProcessEventNow3(b.event, vxEventArg(b.speed), vxEventArg(0.0f), vxEventArg(b.depth));
        ASSERT_EQ(game.warnings.size(), 1u);
        // The warning has to name the mover in quotes, so that a mapper can find the entity whose
        // script is wrong.
        EXPECT_NE(game.warnings[0].find("'m'"), std::string::npos) << game.warnings[0];
        EXPECT_EQ(state.linearMotion.duration, before.linearMotion.duration);
        EXPECT_EQ(state.angularMotion.duration, before.angularMotion.duration);
    }
}

TEST_F(MoverTest, ArgumentErrorsLeaveTheFieldsAlone) {
    vxMover* mover = SpawnMover(Keys({{"name", "m"}, {"move_time", "2"}}));
    // Zero is refused for speed and time, whose messages say "less than or equal"; for the ramps
    // zero means no ramp, so their rows use a negative value.
    struct {
        const vxEventDef* event;
        float value;
        const char* error;
    } rows[] = {
        {&EV_Mover_Speed, 0.0f, "Cannot set speed less than or equal to 0."},
        {&EV_Mover_Time, -1.0f, "Cannot set time less than or equal to 0."},
        {&EV_Mover_AccelTime, -0.5f, "Cannot set acceleration time less than 0."},
        {&EV_Mover_DecelTime, -0.5f, "Cannot set deceleration time less than 0."},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ErrorOf([&] { mover->ProcessEventNow1(r.event, vxEventArg(r.value)); }), r.error);
    }
    // Still the two seconds of the move_time key, so the refused time of -1 did not reach the
    // field.
    EXPECT_EQ(mover->MoveDuration(), 2000);
    EXPECT_EQ(ErrorOf([&] { mover->ProcessEventNow2(&EV_Mover_MoveAccelerateTo, vxEventArg(5.0f), vxEventArg(1.0f)); }),
              "vxMover::Event_MoveAccelerateTo: not moving.");
    // The cast gives the argument an entity type, which a bare nullptr lacks. A missing entity is
    // a warning and not a script error, so this call returns normally.
    mover->ProcessEventNow1(&EV_Mover_MoveTo, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"Entity not found"}));
}

// A mover along a rising spiral, early and late in a game (late, a millisecond is a few floats),
// with and without the path's angles and ramps: each frame's origin and axis keep the bits
// they had when every measurement of the path was made one by one.
TEST_F(MoverTest, SplineFramesKeepTheirRecordedBits) {
    // The curve key holds the number of points, then their coordinates in brackets. Here 32 points
    // lie 0.4 radians apart on a circle of radius 200 and rise 8 units each, about two turns up to
    // a height of 248.
    std::string curve = "32 (";
    for (int i = 0; i < 32; i++) {
        curve += " " + std::to_string(200.0 * std::cos(i * 0.4)) + " " + std::to_string(200.0 * std::sin(i * 0.4)) +
                 " " + std::to_string(i * 8.0);
    }
    curve += " )";
    vxSpawnTestEntity* path = SpawnTest(Keys({{"name", "spiral"}, {"curve_CatmullRomSpline", curve.c_str()}}));
    // The start time matters because curve times are floats: near 1100000 neighbouring floats are
    // 0.125 apart, near 30000000 they are 2 apart, so a 16 ms frame is just 8 steps. A change in
    // the order of the arithmetic can show in one row and not in another.
    struct {
        int start;
        const char* ramp;
        bool angles;
        uint32_t expected;
    } rows[] = {{1000, "0", true, 865292147u},
                {1000, "0.5", false, 2997388531u},
                {1100000, "0", true, 2962917936u},
                {30000000, "0.3", true, 481533217u}};
    for (const auto& r : rows) {
        // Set before the spawn and the start of the spline, so every time the mover takes from the
        // clock is based on it.
        game.time = r.start;
        vxMover* mover =
            SpawnMover(Keys({{"name", "shuttle"}, {"move_time", "2"}, {"accel_time", r.ramp}, {"decel_time", r.ramp}}));
        if (!r.angles) {
            mover->ProcessEventNow(&EV_Mover_DisableSplineAngles);
        }
        mover->StartSpline(path);
        uint32_t hash = 2166136261u;
        // 130 frames are 2080 ms, past the 2000 ms move, so the pose at rest goes into the hash as
        // well.
        for (int frame = 0; frame < 130; frame++) {
            RunMoverFrames(1);
            const vxVec3& origin = mover->GetPhysics()->GetOrigin();
            const vxMat3& axis = mover->GetPhysics()->GetAxis();
            const float* parts[] = {origin.ToFloatPtr(), axis.ToFloatPtr()};
            const int sizes[] = {3, 9};
            for (int p = 0; p < 2; p++) {
                for (int k = 0; k < sizes[p]; k++) {
                    uint32_t bits;
                    memcpy(&bits, parts[p] + k, sizeof(bits));
                    // Every value is mixed into the running hash, so a single differing bit in one
                    // frame, or the same values in another order, gives another result. An
                    // intended change to the spline arithmetic therefore needs new expected
                    // values.
                    hash = (hash ^ bits) * 16777619u;
                }
            }
        }
        EXPECT_EQ(mover->LastCommand(), COMMAND_NONE) << r.start;
        EXPECT_EQ(hash, r.expected) << r.start << " ramp " << r.ramp;
        game.RemoveEntity(mover->entityNumber);
    }
}

// The entity index files a moving mover where its model stands each frame, across its cells:
// radius questions find it there and no longer where it was.
TEST_F(MoverTest, RadiusQuestionsFollowAMoverAcrossTheIndexCells) {
    vxMover* mover = SpawnMover(Keys({{"name", "crossing"}, {"origin", "0 0 0"}, {"move_time", "1"}}));
    vxEntity* found[MAX_GENTITIES];
    ASSERT_EQ(game.EntitiesInRadius(vxVec3(0, 0, 16), 8.0f, found, MAX_GENTITIES), 1);
    // The way is about 1221 units in 1008 ms, some 19 units a frame, and ends after 63 of the 70
    // frames.
    mover->MoveToPos(vxVec3(1000, 700, 0));
    // Counts how often the mover got more than 64 units away from the last noted place, about
    // every fourth frame. The check at the end makes sure that the question about the old place
    // was really asked.
    int cellsLeft = 0;
    vxVec3 before = Origin(mover);
    for (int frame = 0; frame < 70; frame++) {
        RunMoverFrames(1);
        const vxBounds& bounds = mover->GetPhysics()->GetAbsBounds();
        const vxBounds* filed = game.entityIndex.FiledBounds(mover->entityNumber);
        ASSERT_NE(filed, nullptr) << frame;
        // Compared byte for byte: the index has to hold the very bounds the physics has after this
        // frame's think, with no rounding and no frame of delay.
        EXPECT_EQ(memcmp(filed, &bounds, sizeof(bounds)), 0) << frame;
        const vxVec3 now = Origin(mover);
        EXPECT_EQ(game.EntitiesInRadius(now + vxVec3(0, 0, 16), 4.0f, found, MAX_GENTITIES), 1) << frame;
        // Nearer than this the mover's box could still touch the sphere around the old place, and
        // finding it there would be right.
        if ((now - before).Length() > 64.0f) {
            EXPECT_EQ(game.EntitiesInRadius(before + vxVec3(0, 0, 16), 4.0f, found, MAX_GENTITIES), 0) << frame;
            before = now;
            cellsLeft++;
        }
    }
    EXPECT_EQ(Origin(mover), vxVec3(1000, 700, 0));
    EXPECT_GT(cellsLeft, 5);
}

// Ramps of a saturated time are halved as any longer than the move: their sum once overflowed.
TEST_F(MoverTest, ASplineIsRetimedEvenlyFromNowAndItsRampsHalved) {
    vxSpawnTestEntity* path =
        SpawnTest(Keys({{"name", "path"}, {"curve_CatmullRomSpline", "5 ( 0 0 0 10 0 0 20 0 0 30 0 0 40 0 0 )"}}));
    // Ramps that together exceed the move time are cut to half of it: 1500 + 1500 ms does not fit
    // in 2000, so both become 1000.
    struct {
        const char* accel;
        int accelAfter, decelAfter;
    } rows[] = {{"0", 0, 0}, {"1.5", 1000, 1000}, {"1e30", 1000, 1000}};
    for (const auto& r : rows) {
        vxMover* mover =
            SpawnMover(Keys({{"name", "m"}, {"move_time", "2"}, {"accel_time", r.accel}, {"decel_time", r.accel}}));
        mover->ProcessEventNow1(&EV_Mover_StartSpline, vxEventArg(static_cast<const vxEntity*>(path)));
        EXPECT_EQ(mover->LastCommand(), COMMAND_SPLINE);
        EXPECT_EQ(mover->AccelDuration(), r.accelAfter);
        EXPECT_EQ(mover->DecelDuration(), r.decelAfter);
        // The spline drives the origin, so no phase of a linear move may be left to begin.
        EXPECT_EQ(mover->LinearMotion().stage, STAGE_DONE);
        const vxCurve_Spline<vxVec3>* spline = mover->GetPhysics()->GetSpline();
        ASSERT_NE(spline, nullptr);
        ASSERT_EQ(spline->NumValues(), 5);
        for (int i = 0; i < 5; i++) {
            // Five points make four intervals, 2000 / 4 = 500 ms each, counted from the current
            // time because no frame has run since the start.
            EXPECT_FLOAT_EQ(spline->TimeAt(i), static_cast<float>(game.time + i * 500)) << i;
        }
        game.RemoveEntity(mover->entityNumber);
    }
    // One point makes no interval, so the move time cannot be divided among them. The curve still
    // has to exist, with its point at the current time.
    vxSpawnTestEntity* point = SpawnTest(Keys({{"name", "point"}, {"curve_CatmullRomSpline", "1 ( 5 5 5 )"}}));
    vxMover* mover = SpawnMover(Keys({{"name", "m"}}));
    mover->StartSpline(point);
    ASSERT_NE(mover->GetPhysics()->GetSpline(), nullptr);
    EXPECT_FLOAT_EQ(mover->GetPhysics()->GetSpline()->TimeAt(0), static_cast<float>(game.time));

    // Without curve keys "activate" only shows the mover.
    vxMover* plain = SpawnMover(Keys({{"name", "plain"}}));
    plain->Hide();
    Activate(plain);
    EXPECT_FALSE(plain->IsHidden());
    EXPECT_EQ(plain->LastCommand(), COMMAND_NONE);
    EXPECT_EQ(plain->GetPhysics()->GetSpline(), nullptr);
}

TEST_F(MoverTest, PortalsAreOneBasedAndNoneTouchedMeansZero) {
    // The second box encloses the origin, where the mover spawns, and the first is 500 units off.
    // The touched portal has index 1 in these arrays and is number 2 for the mover.
    mapWorld.portalBounds = {vxBounds(vxVec3(500, 500, 0), vxVec3(510, 510, 10)),
                             vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 8))};
    mapWorld.portalStates = {0, 0};
    vxMover* mover = SpawnMover(Keys({{"name", "m"}}));
    EXPECT_EQ(mover->Portal(), 2);
    mover->ProcessEventNow(&EV_Mover_ClosePortal);
    EXPECT_EQ(mapWorld.portalStates[1], 7);
    mover->ProcessEventNow(&EV_Mover_OpenPortal);
    EXPECT_EQ(mapWorld.portalStates[1], 0);

    // Its portal number is 0, which stands for none, so closing must not reach the world at all;
    // used as a number it would give index -1.
    vxMover* away = SpawnMover(Keys({{"name", "away"}, {"origin", "-300 0 0"}}));
    EXPECT_EQ(away->Portal(), 0);
    mapWorld.mapCalls.clear();
    away->ProcessEventNow(&EV_Mover_ClosePortal);
    EXPECT_TRUE(mapWorld.mapCalls.empty());
}

TEST_F(MoverTest, SavesRestoreToTheSameBytesAndBoundTheirCounts) {
    // The targets are spawned first, so that the mover can find them by name. The keys guiTarget,
    // guiTarget2 and guiTarget3 share a prefix, and all three have to be picked up.
    SpawnTest(Keys({{"name", "p1"}}));
    SpawnTest(Keys({{"name", "p2"}}));
    SpawnTest(Keys({{"name", "p3"}}));
    vxMover* guis = SpawnMover(
        Keys({{"name", "g"}, {"origin", "300 0 0"}, {"guiTarget", "p1"}, {"guiTarget2", "p2"}, {"guiTarget3", "p3"}}));
    ASSERT_EQ(guis->GuiTargets().Num(), 3);
    vxMover* turning = SpawnMover(
        Keys({{"name", "t"}, {"move_time", "2"}, {"accel_time", "0.5"}, {"decel_time", "0.5"}, {"origin", "0 200 0"}}));
    turning->ProcessEventNow1(&EV_Mover_RotateOnce, vxEventArg(vxVec3(0, 90, 0)));
    turning->MoveToPos(vxVec3(0, 300, 0));
    // 640 ms is past the 512 ms acceleration and before the end, so the record is taken in the
    // constant phase, with a move and a rotation both under way.
    RunMoverFrames(40);
    const std::vector<char> saved = SaveRecords({guis, turning}, WriteMover);
    EXPECT_TRUE(game.warnings.empty());
    EXPECT_EQ(RestoreAndSaveAgain(saved, ReadMover, WriteMover), saved);

    // The GUI mover's record ends with three references and a false spline flag.
    const std::vector<char> alone = SaveRecords({guis}, WriteMover);
    int count;
    // Counted back from the end: one byte for the flag, three references of 4 bytes, then the 4
    // bytes of the count itself. A field added to the end of the record moves this offset.
    memcpy(&count, alone.data() + alone.size() - 1 - 4 * 4, 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(alone.back(), 0);

    struct {
        int value;
        const char* error;
    } cases[] = {{1000000, "bad count 1000000"}, {-1, "bad count -1"}};
    // One count is far above what the list can hold and one is negative. Both have to be refused
    // by value, before the restore reads or stores that many references.
    for (const auto& c : cases) {
        std::vector<char> broken = alone;
        memcpy(broken.data() + broken.size() - 1 - 4 * 4, &c.value, 4);
        const std::string error = ErrorOf([&] { RestoreAndSaveAgain(broken, ReadMover, WriteMover); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(MoverTest, AMidSplineRestoreKeepsItsSchedule) {
    vxSpawnTestEntity* path =
        SpawnTest(Keys({{"name", "path"}, {"curve_CatmullRomSpline", "3 ( 0 0 0 0 50 0 0 100 0 )"}}));
    vxMover* mover = SpawnMover(Keys({{"name", "s"}, {"move_time", "2"}}));
    const int start = game.time;
    mover->StartSpline(path);
    // 320 ms into a 2000 ms move, so the restore happens later than the start, and a schedule
    // rebuilt from the current time would fail the checks on the curve's times.
    RunMoverFrames(20);
    const std::vector<char> saved = SavedRecord(*mover);
    vxMover* copy = SpawnMover(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, saved);
    vxEvent::ServiceEvents();
    const vxCurve_Spline<vxVec3>* spline = copy->GetPhysics()->GetSpline();
    ASSERT_NE(spline, nullptr);
    EXPECT_FLOAT_EQ(spline->TimeAt(0), static_cast<float>(start));
    EXPECT_FLOAT_EQ(spline->TimeAt(2), static_cast<float>(start + 2000));
    // The distance along the curve keeps the original's timing.
    const auto& was = mover->GetPhysics()->GetState().pathDistance;
    const auto& is = copy->GetPhysics()->GetState().pathDistance;
    EXPECT_EQ(is.startTime, was.startTime);
    EXPECT_EQ(is.GetDuration(), was.GetDuration());
    EXPECT_EQ(is.endValue, was.endValue);
    EXPECT_EQ(copy->LinearMotion().stage, STAGE_DONE);

    // The spline entity gone: a warning, no curve.
    vxMover* orphan = SpawnMover(Keys({{"name", "orphan"}}));
    // Removed after the save and before this restore, so the record refers to an entity that is no
    // longer there when the posted event looks for the curve.
    game.RemoveEntity(path->entityNumber);
    game.warnings.clear();
    RestoreRecord(*orphan, saved);
    vxEvent::ServiceEvents();
    EXPECT_EQ(orphan->GetPhysics()->GetSpline(), nullptr);
}

TEST_F(MoverTest, ASplineLongerThanTheSavedTimesHoldSavesItsSpanSaturated) {
    vxSpawnTestEntity* path =
        SpawnTest(Keys({{"name", "path"}, {"curve_CatmullRomSpline", "3 ( 0 0 0 0 50 0 0 100 0 )"}}));
    // A move time past what milliseconds in an int hold: the span saturates at spawn.
    vxMover* mover = SpawnMover(Keys({{"name", "s"}, {"move_time", "1e9"}}));
    mover->StartSpline(path);
    RunMoverFrames(2);
    const std::vector<char> saved = SavedRecord(*mover);
    vxMover* copy = SpawnMover(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, saved);
    vxEvent::ServiceEvents();
    const vxCurve_Spline<vxVec3>* spline = copy->GetPhysics()->GetSpline();
    ASSERT_NE(spline, nullptr);
    // A wrapped span would end the curve before it starts.
    EXPECT_GT(spline->TimeAt(2), spline->TimeAt(0));
    // A bound and not an exact value: floats of this size are 128 apart, so the difference of two
    // times is rounded.
    EXPECT_GE(spline->TimeAt(2) - spline->TimeAt(0), 2.0e9f);
}

// The bits of a snapshot whose linear stage field holds the value.
struct vxStageSnapshot {
    // msg points into this array, so a snapshot must stay where it was built; a copy would go on
    // reading the first object's bytes.
    byte buffer[512] = {};
    vxBitMsg msg;
    vxStageSnapshot(const vxMover& mover, int linearStage) {
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &msg);
        // The fields go out in the order in which ReadFromSnapshot takes them: physics, the linear
        // and angular stages in 3 bits each, the bind, then 8 more bits. A change to the mover's
        // snapshot has to be repeated here.
        mover.GetPhysics()->WriteToSnapshot(writer);
        writer.WriteBits(linearStage, 3);
        writer.WriteBits(mover.AngularMotion().stage, 3);
        mover.WriteBindToSnapshot(writer);
        writer.WriteBits(0, 8);
    }
    void ReadInto(vxMover& mover) {
        // Goes back to the first bit, as the message was left at the end of the writing.
        msg.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &msg);
        mover.ReadFromSnapshot(reader);
    }
};

TEST_F(MoverTest, ASnapshotStageChangePlaysTheSoundsOfThePhaseThatBegan) {
    vxMover* server = SpawnMover(Keys({{"name", "s"}, {"move_time", "1"}, {"decel_time", "0.5"}}));
    server->MoveToPos(vxVec3(0, 0, 100));
    // With no acceleration the constant phase runs at once, so the stage already names the
    // deceleration that follows it.
    ASSERT_EQ(server->LinearMotion().stage, STAGE_DECEL) << "the constant phase began";
    // A client whose constant phase is next.
    vxMover* client = SpawnMover(Keys({{"name", "c"}, {"move_time", "1"}, {"accel_time", "0.5"}, {"snd_move", "m"}}));
    client->MoveToPos(vxVec3(0, 0, 100));
    // The client is still accelerating and has the constant phase ahead. Taking over STAGE_DECEL
    // from the server therefore means that the constant phase has begun, and its snd_move is due.
    ASSERT_EQ(client->LinearMotion().stage, STAGE_LINEAR);

    vxSnapshotBits bits(*server);
    vxStageSnapshot same(*server, STAGE_DECEL);
    // The handmade snapshot has to be as long as the one the mover writes. Otherwise the odd
    // stages below would land in some other field and prove nothing.
    EXPECT_EQ(bits.Bits(), same.msg.GetNumBitsWritten());
    sounds.calls.clear();
    bits.ReadInto(*client);
    EXPECT_EQ(client->LinearMotion().stage, STAGE_DECEL);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"start 3"})) << "snd_move of the phase that began";

    // Three bits hold 0 to 7 and the stages end at 3. A value from 4 to 7 has to leave the
    // client's stage as it is and start no sound.
    for (int unused = 4; unused < 8; unused++) {
        sounds.calls.clear();
        vxStageSnapshot odd(*server, unused);
        odd.ReadInto(*client);
        EXPECT_EQ(client->LinearMotion().stage, STAGE_DECEL) << unused;
        EXPECT_TRUE(sounds.calls.empty()) << unused;
    }
}

}  // namespace
