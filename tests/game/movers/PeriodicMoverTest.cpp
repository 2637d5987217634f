// The periodic movers over an empty clip world: each law sampled from the extrapolation it hands
// its parametric physics and through the physics in game frames, the pendulum's frequency and
// its error, the riser's hide, blocking damage, and save and snapshot records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/entities/MoverEvents.h"
#include "game/movers/PeriodicMovers.h"
#include "tests/game/movers/BinaryMoverTestSupport.h"

namespace {

// Notes the damage it takes.
class vxCrushRecorder : public vxEntity {
public:
    // One line per hit: inflictor, damage definition, scale and location, such as "mover
    // damage_moverCrush 2 -1". The scale loses its fraction, so tests should use whole damage
    // values.
    std::vector<std::string> hits;
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float scale,
                int location) override {
        hits.push_back(std::string(inflictor ? inflictor->Name() : "null") + " " + damageDefName + " " +
                       std::to_string(static_cast<int>(scale)) + " " + std::to_string(location));
    }
};

// Motion is read in two ways. OriginAt and AnglesAt ask the extrapolation for its value at a
// chosen time without running a frame; Angles gives what the physics has reached, so frames have
// to run first.
class PeriodicMoverTest : public BinaryMoverTest {
protected:
    template <class T>
    T* Periodic(vxDict keys) {
        if (!keys.FindKey("name")) {
            keys.Set("name", "mover");
        }
        // Set after the caller's keys, so it holds for every mover spawned here and dormancy
        // cannot upset the frame counts.
        keys.Set("neverDormant", "1");
        return SpawnBox<T>(keys);
    }
    // The law's value at a game time, from the extrapolation itself.
    static vxVec3 OriginAt(const vxMover_Periodic* mover, int time) {
        // A local copy is evaluated, so sampling any time, past or future, leaves the mover's own
        // state as it was.
        vxMotion::vxExtrapolate<vxVec3> motion = mover->Physics().GetState().linearMotion;
        return motion.GetCurrentValue(static_cast<float>(time));
    }
    static vxAngles AnglesAt(const vxMover_Periodic* mover, int time) {
        vxMotion::vxExtrapolate<vxAngles> motion = mover->Physics().GetState().angularMotion;
        return motion.GetCurrentValue(static_cast<float>(time));
    }
    static vxAngles Angles(const vxMover_Periodic* mover) {
        vxAngles angles;
        mover->Physics().GetAngles(angles);
        return angles;
    }
};

TEST_F(PeriodicMoverTest, RotaterTogglesAndKeepsItsAngle) {
    vxRotater* rotater = Periodic<vxRotater>(Keys({{"speed", "90"}, {"y_axis", "1"}}));
    EXPECT_EQ(rotater, rotater->Activator());
    EXPECT_TRUE(rotater->Physics().IsPusher());
    // Unbounded, so the turn has no end time: the angle goes on growing until the rotater is
    // switched off.
    EXPECT_EQ(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, rotater->Physics().GetAngularExtrapolationType());
    Frames(rotater, 10);
    EXPECT_FLOAT_EQ(0.0f, Angles(rotater).pitch) << "off until activated";

    Activate(rotater);
    // The turn starts at the activation, not at time 0, so the samples are taken relative to this
    // moment: 90 degrees after one second, 180 after two.
    const int start = game.time;
    // The "rotate" key records whether the rotater is on. It is "1" after the first activation and
    // "0" after the second.
    EXPECT_STREQ("1", rotater->spawnArgs.GetString("rotate"));
    EXPECT_NEAR(90.0f, AnglesAt(rotater, start + 1000).pitch, 1e-3f);
    EXPECT_NEAR(180.0f, AnglesAt(rotater, start + 2000).pitch, 1e-3f);
    Frames(rotater, 8);
    // Eight frames of 16 ms are 0.128 s, which at 90 degrees a second gives 11.52 degrees.
    EXPECT_NEAR(90.0f * 0.128f, Angles(rotater).pitch, 1e-3f) << "through the physics";

    Activate(rotater);
    const float stopped = AnglesAt(rotater, game.time).pitch;
    EXPECT_NEAR(90.0f * 0.128f, stopped, 1e-3f);
    // Sampled five seconds later as well, since a rotater that was still turning would pass the
    // first check alone.
    EXPECT_FLOAT_EQ(stopped, AnglesAt(rotater, game.time + 5000).pitch) << "stopped where it stood";
    EXPECT_STREQ("0", rotater->spawnArgs.GetString("rotate"));

    // Started on: turning from the first frame, about z by default.
    vxRotater* fan = Periodic<vxRotater>(Keys({{"name", "fan"}, {"start_on", "1"}}));
    // No "speed" key is given, so this is the default of 100 degrees a second, and without an axis
    // key the turn is a yaw.
    EXPECT_NEAR(100.0f, AnglesAt(fan, game.time + 1000).yaw, 1e-3f);
    vxRotater* roller =
        Periodic<vxRotater>(Keys({{"name", "roller"}, {"start_on", "1"}, {"x_axis", "1"}, {"y_axis", "1"}}));
    EXPECT_NEAR(100.0f, AnglesAt(roller, game.time + 1000).roll, 1e-3f) << "x_axis wins";
}

// A speed that is not a number takes the key's default, with one warning naming the entity.
TEST_F(PeriodicMoverTest, NonFiniteSpeedsTakeTheirDefaults) {
    // "1e39" is a proper number but larger than a float can hold, so it must be refused like "nan"
    // and "inf".
    for (const char* bad : {"nan", "inf", "-inf", "1e39"}) {
        SCOPED_TRACE(bad);
        game.warnings.clear();
        const std::string name = std::string("fan_") + bad;
        vxRotater* fan = Periodic<vxRotater>(Keys({{"name", name.c_str()}, {"start_on", "1"}, {"speed", bad}}));
        EXPECT_NEAR(100.0f, AnglesAt(fan, game.time + 1000).yaw, 1e-3f);
        ASSERT_EQ(game.warnings.size(), 1u);
        EXPECT_EQ(game.warnings[0], "entity '" + name + "': \"speed\" \"" + bad + "\" is not a number; 100 is used");
    }
}

TEST_F(PeriodicMoverTest, BobberSwingsAroundItsOrigin) {
    vxBobber* bobber = Periodic<vxBobber>(Keys({{"origin", "0 0 100"}}));
    // The 32 is the height used without a "height" key. The swing comes to about 90.5 units, so z
    // runs from 9.5 to 190.5 around the origin at 100.
    const float amplitude = 2.0f * 32.0f * 2.0f * 0.70710677f;
    float highest = -1e9f;
    float lowest = 1e9f;
    // The loop covers one full period of 8000 ms in steps of a frame and compares each sample with
    // the one a period later.
    for (int t = 0; t < 8000; t += 16) {
        const vxVec3 at = OriginAt(bobber, t);
        EXPECT_FLOAT_EQ(0.0f, at.x);
        highest = std::max(highest, at.z);
        lowest = std::min(lowest, at.z);
        EXPECT_NEAR(at.z, OriginAt(bobber, t + 8000).z, 1e-2f) << "period 8000 ms at " << t;
    }
    EXPECT_NEAR(100.0f + amplitude, highest, 0.05f);
    EXPECT_NEAR(100.0f - amplitude, lowest, 0.05f);

    vxBobber* late = Periodic<vxBobber>(Keys({{"name", "late"}, {"phase", "1"}, {"origin", "0 0 100"}}));
    for (int t : {1000, 2500, 4000}) {
        // A "phase" of 1 delays the swing by one second: the late bobber is at t + 1000 where the
        // first one was at t.
        EXPECT_NEAR(OriginAt(bobber, t).z, OriginAt(late, t + 1000).z, 1e-3f) << t;
    }
    vxBobber* sideways = Periodic<vxBobber>(Keys({{"name", "side"}, {"x_axis", "1"}, {"height", "10"}}));
    // 2000 ms is a quarter of the period, the first peak. A height of 10 gives about 28.3 units,
    // here along x.
    EXPECT_NEAR(2.0f * 10.0f * 2.0f * 0.70710677f, OriginAt(sideways, 2000).x, 1e-3f);
}

TEST_F(PeriodicMoverTest, PendulumFrequencyFromItsLength) {
    // Bounds 64 below the origin with the default gravity: a quarter swing of 1333 ms.
    vxPendulum* pendulum = Periodic<vxPendulum>(Keys({{"mins", "-8 -8 -64"}, {"maxs", "8 8 0"}}));
    const vxParametricState& state = pendulum->Physics().GetState();
    EXPECT_EQ(EXTRAP_DECEL_SINE | EXTRAP_UNBOUNDED, state.angularMotion.extrapolationType);
    // The duration is 500 / freq in whole milliseconds. A length of 64 gives sqrt(1066 / 192) / 2
    // pi, about 0.375 a second, and 500 / 0.375 is cut to 1333.
    EXPECT_FLOAT_EQ(1333.0f, state.angularMotion.duration);
    EXPECT_FLOAT_EQ(60.0f, state.angularMotion.speed.roll);

    // Only 2 units hang below the origin, but lengths under 8 are taken as 8. The 24 below is 3 *
    // 8, which gives about 1.06 swings a second and a duration of 471 ms.
    vxPendulum* shortOne = Periodic<vxPendulum>(Keys({{"name", "short"}, {"mins", "-8 -8 -2"}, {"maxs", "8 8 0"}}));
    const float freq8 = std::sqrt(1066.0f / 24.0f) / 6.2831855f;
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(500.0f / freq8)),
                    shortOne->Physics().GetState().angularMotion.duration)
        << "at least 8 long";

    // A given "freq" replaces the one worked out from the bounds: 500 / 0.5 is 1000 ms. The
    // "phase" of 2 seconds becomes the start time in milliseconds.
    vxPendulum* given = Periodic<vxPendulum>(Keys({{"name", "given"}, {"freq", "0.5"}, {"phase", "2"}}));
    EXPECT_FLOAT_EQ(1000.0f, given->Physics().GetState().angularMotion.duration);
    EXPECT_FLOAT_EQ(2000.0f, given->Physics().GetState().angularMotion.startTime);

    // A frequency not above 0 once ended the map: the pendulum swings at its length's, warned once.
    for (const char* bad : {"0", "-1", "1e39"}) {
        game.errors.clear();
        game.warnings.clear();
        const std::string name = std::string("bad") + bad;
        vxPendulum* swung = Periodic<vxPendulum>(
            Keys({{"name", name.c_str()}, {"freq", bad}, {"mins", "-8 -8 -64"}, {"maxs", "8 8 0"}}));
        EXPECT_TRUE(game.errors.empty()) << bad;
        EXPECT_FLOAT_EQ(1333.0f, swung->Physics().GetState().angularMotion.duration) << bad;
        ASSERT_EQ(game.warnings.size(), 1u) << bad;
        // rfind with position 0 matches at the start only, so this is a prefix test; the wording
        // after "is " is left open.
        EXPECT_EQ(game.warnings[0].rfind("entity '" + name + "': \"freq\" \"" + bad + "\" is ", 0), 0u)
            << game.warnings[0];
    }
}

TEST_F(PeriodicMoverTest, RiserHidesThenRises) {
    vxRiser* riser = Periodic<vxRiser>(Keys({{"hide", "1"}, {"origin", "0 0 10"}}));
    EXPECT_TRUE(riser->IsHidden()) << "the entity's own key hides it at spawn";
    // Undoes the hiding done at spawn, so that the first activation meets a visible riser and
    // hides it. Only the next one shows it and starts the rise.
    riser->Show();
    Activate(riser);
    EXPECT_TRUE(riser->IsHidden());
    Activate(riser);
    EXPECT_FALSE(riser->IsHidden());
    const int start = game.time;
    // The rise is even, 64 units in 2 s and 128 in 4 s, and unlike the rotater's turn it ends
    // there.
    EXPECT_NEAR(10.0f + 64.0f, OriginAt(riser, start + 2000).z, 1e-3f);
    EXPECT_NEAR(10.0f + 128.0f, OriginAt(riser, start + 4000).z, 1e-3f);
    EXPECT_NEAR(10.0f + 128.0f, OriginAt(riser, start + 9000).z, 1e-3f) << "and stays there";
    // 250 frames are exactly 4000 ms, the full length of the rise: 10 + 128 is 138.
    Frames(riser, 250);
    EXPECT_NEAR(138.0f, riser->Physics().GetOrigin().z, 1e-3f);

    vxRiser* ghost = Periodic<vxRiser>(Keys({{"name", "ghost"}, {"solid", "0"}}));
    EXPECT_EQ(0, ghost->Physics().GetContents());
}

TEST_F(PeriodicMoverTest, BlockedPartsAreCrushedOnlyWithDamage) {
    vxBobber* crusher = Periodic<vxBobber>(Keys({{"damage", "2"}}));
    vxBobber* gentle = Periodic<vxBobber>(Keys({{"name", "gentle"}}));
    // Put into slot 40 by hand, with the number, name and spawn id that spawning would have given
    // it.
    vxCrushRecorder* victim = new vxCrushRecorder;
    victim->entityNumber = 40;
    victim->SetName("victim");
    game.entities[40] = victim;
    game.spawnIds[40] = 1;
    for (vxBobber* mover : {crusher, gentle}) {
        // Each mover gets both events, four in all, yet one hit is expected: the crusher deals
        // damage for just one of its two, and the gentle bobber, which has no "damage" key, for
        // neither.
        mover->ProcessEventNow1(&EV_PartBlocked, vxEventArg(static_cast<const vxEntity*>(victim)));
        mover->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(mover)),
                                vxEventArg(static_cast<const vxEntity*>(victim)));
    }
    EXPECT_EQ((std::vector<std::string>{"mover damage_moverCrush 2 -1"}), victim->hits);
}

TEST_F(PeriodicMoverTest, SaveRestoreSaveAndSnapshots) {
    vxRotater* rotater = Periodic<vxRotater>(Keys({{"start_on", "1"}, {"damage", "3"}}));
    rotater->PhysicsObject()->UnlinkClip();
    const std::vector<char> record = SavedRecord<vxMover_Periodic>(*rotater);
    // The copy is spawned without "damage" or "start_on", so the 3 checked below can only have
    // come from the record.
    vxRotater* copy = Periodic<vxRotater>(Keys({{"name", "copy"}}));
    RestoreRecord<vxMover_Periodic>(*copy, record);
    EXPECT_FLOAT_EQ(3.0f, copy->Damage());
    // After the restore the copy must still use its own physics object and not point at the
    // original's.
    EXPECT_EQ(&copy->Physics(), copy->PhysicsObject());
    EXPECT_EQ(record, SavedRecord<vxMover_Periodic>(*copy));
    // The rotater's own fields form a second record, saved and restored apart from the
    // vxMover_Periodic part.
    const std::vector<char> own = SavedRecord<vxRotater>(*rotater);
    RestoreRecord<vxRotater>(*copy, own);
    EXPECT_EQ(own, SavedRecord<vxRotater>(*copy));

    Frames(rotater, 10);
    vxSnapshotBits bits(*rotater);
    bits.ReadInto(*copy);
    // Only the original ran the ten frames, about 16 degrees at the default speed. The copy's
    // angle has to come out of the snapshot.
    EXPECT_NEAR(Angles(rotater).yaw, Angles(copy).yaw, 0.1f);
}

}  // namespace
