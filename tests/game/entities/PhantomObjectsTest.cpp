// Phantom objects: the throw schedule and its draws, shaking, throws through the trajectory
// prediction, the next throw, moveables' damage, stopping, and the save with its old form.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Matrix.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/ai/AI.h"
#include "game/entities/PhantomObjects.h"
#include "game/gamesys/Event.h"
#include "game/movers/Moveable.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/movers/MoveableTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// A still body that keeps the velocities it is given.
class vxVelocityPhysics : public vxPhysics_Static {
public:
    vxVec3 linear{0, 0, 0};
    vxVec3 angular{0, 0, 0};
    // The counters tell a velocity set to zero from one that was never set.
    int linearSets = 0;
    int angularSets = 0;
    void SetLinearVelocity(const vxVec3& v, int) override {
        linear = v;
        linearSets++;
    }
    void SetAngularVelocity(const vxVec3& v, int) override {
        angular = v;
        angularSets++;
    }
};

// What the last prediction was asked; it answers straight up.
struct vxPrediction {
    int calls = 0;
    vxVec3 start;
    vxVec3 target;
    float speed = 0.0f;
    float maxHeight = 0.0f;
    const vxEntity* ignore = nullptr;
    const vxEntity* targetEntity = nullptr;
};
// The prediction hook is a plain function pointer and can carry no state, so the record lives at
// file level and the fixture resets it for each test.
vxPrediction prediction;

// The answer is a unit vector, so a throw at speed 1200 should leave the prop with the velocity
// (0, 0, 1200).
vxVec3 PredictUp(const vxVec3& start, const vxVec3& target, float speed, const vxVec3&, const vxClipModel*, int,
                 float maxHeight, const vxEntity* ignore, const vxEntity* targetEntity, bool) {
    prediction.calls++;
    prediction.start = start;
    prediction.target = target;
    prediction.speed = speed;
    prediction.maxHeight = maxHeight;
    prediction.ignore = ignore;
    prediction.targetEntity = targetEntity;
    return vxVec3(0, 0, 1);
}

// Sets up a repeatable scene: fixed random seed, a live player in view and PredictUp in place of
// the real trajectory prediction. Tests add props and a phantom, activate it, step frames, and
// compare the results with values computed from a copy of the game's random generator.
class PhantomObjectsTest : public MapEntityTest {
protected:
    // The old hook is saved in the initializer list, before the body replaces it; the destructor
    // puts it back so that later tests see the real one.
    PhantomObjectsTest() : savedPrediction(vxAI::PredictTrajectory) {
        vxAI::PredictTrajectory = PredictUp;
        prediction = vxPrediction();
        game.random.SetSeed(99);
        game.fakeVisibility = true;
        game.entitiesInPVS = true;
        game.entitiesInAreas = true;
        game.nextTrace.fraction = 1.0f;  // the player is in sight
        player = SpawnPlayer(Keys({{"name", "player"}}));
        player->health = 100;
        game.localPlayer = player;
    }
    // The recording physics belong to this fixture: the entities go first.
    ~PhantomObjectsTest() override {
        // The base destructor has the same loop, but it runs after this class's members, physics
        // among them, are destroyed. Here the bodies that the entities point to still exist.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        // The props are gone: their physics must not look back at them.
        for (vxVelocityPhysics& phys : physics) {
            phys.SetSelf(nullptr);
        }
        vxAI::PredictTrajectory = savedPrediction;
    }
    template <class T = vxSpawnTestEntity>
    T* Prop(const char* name, const vxVec3& origin) {
        T* ent = static_cast<T*>(SpawnClass(T::Type.classname, Keys({{"name", name}})));
        // There are four bodies, so a test may call Prop at most four times. Slots follow call
        // order: physics[0] belongs to the first prop.
        vxVelocityPhysics& phys = physics[numProps++];
        phys.SetSelf(ent);
        phys.SetOrigin(origin);
        ent->ReplacePhysicsObject(&phys);
        return ent;
    }
    vxPhantomObjects* SpawnPhantom(vxDict keys) {
        // A test that spawns a second phantom passes its own name, since the default would repeat.
        if (!keys.FindKey("name")) {
            keys.Set("name", "ghost");
        }
        return Spawn<vxPhantomObjects>(keys);
    }
    void ActivateBy(vxEntity* ent, vxEntity* activator) { ent->ProcessEventNow1(&EV_Activate, activator); }
    // The game time of each throw from the schedule's draws.
    std::vector<int> Schedule(vxRandomGenerator& draws, int n, float throwTime, float shakeTime) const {
        // Throws are first laid out on an unscaled time line, then stretched to throwTime and
        // moved past the shake time. With n = 3 and draws of 0.5 the gaps are 0.85, 0.6 and 0.35,
        // so the throws start at 0, 850 and 1450 ms and t ends at 1.8. For a throwTime of 4 the
        // scale is about 2.22, giving roughly 0, 1889 and 3222 ms. The generator is taken by
        // reference so the caller can compare its seed afterwards.
        std::vector<int> times;
        float t = 0.0f;
        for (int i = 0; i < n; i++) {
            times.push_back(vxMath::FloatToIntSat(t * 1000.0f));
            // The weight falls with i, so later throws tend to come closer together. The gap after
            // the last throw is drawn too: it leads to no throw but counts in t, which keeps the
            // last throw short of the full throwTime.
            t += (1.0f - static_cast<float>(i) / n) * (draws.RandomFloat() + 1.0f) * 0.5f + 0.1f;
        }
        const float scale = throwTime / t;
        for (int& time : times) {
            time = vxMath::FloatToIntSat(time * scale + static_cast<float>(game.time + shakeTime * 1000));
        }
        return times;
    }

    vxVec3 (*savedPrediction)(const vxVec3&, const vxVec3&, float, const vxVec3&, const vxClipModel*, int, float,
                              const vxEntity*, const vxEntity*, bool);
    vxVelocityPhysics physics[4];
    int numProps = 0;
    vxRecordingPlayer* player;
    // Moveables spawn only with a collision model.
    vxBoxModelCollisionWorld boxes;
    // Declared after boxes, so the model world exists before it is installed and is destroyed only
    // after this member.
    vxScopedGlobal<vxCollisionModelManager> installedBoxes{collisionModelManager, &boxes};
};

TEST_F(PhantomObjectsTest, TheScheduleSpreadsTheThrowsWithOneDrawEach) {
    Prop("p1", vxVec3(0, 0, 0));
    Prop("p2", vxVec3(10, 0, 0));
    Prop("p3", vxVec3(20, 0, 0));
    vxPhantomObjects* ghost = SpawnPhantom(Keys({{"target", "p1"}, {"target1", "p2"}, {"target2", "p3"}}));
    EXPECT_TRUE(ghost->IsHidden());
    EXPECT_FALSE(ghost->entityFlags.neverDormant);

    // Copied before the activation, so Schedule repeats the same draws. Equal seeds at the end
    // show that the phantom drew as often as the schedule did, once per object.
    vxRandomGenerator draws = game.random;
    ActivateBy(ghost, nullptr);
    const std::vector<int> expected = Schedule(draws, 3, 4.0f, 1.0f);
    ASSERT_EQ(ghost->TimeOffsets().Num(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ghost->TimeOffsets()[i], expected[i]) << i;
        EXPECT_EQ(ghost->LastTargetPositions()[i], player->EyePoint());
    }
    // The first offset is 0 whatever the draws and the scale, which leaves just the shake time of
    // 1 s.
    EXPECT_EQ(expected[0], game.time + 1000) << "the first throw comes after the shake time";
    EXPECT_LE(expected[2], game.time + 5000);
    EXPECT_EQ(game.random.GetSeed(), draws.GetSeed());
    EXPECT_EQ(ghost->ThrowTargetSpawnId(), game.EntityHandle(player)) << "the player by default";
    EXPECT_TRUE(ghost->thinkFlags & THINK_LOGIC);

    ActivateBy(ghost, nullptr);
    EXPECT_FALSE(ghost->thinkFlags & THINK_LOGIC) << "a second activation stops it";
}

// With a single object the "time" of 20 s has no effect, because its offset of 0 stays 0 when
// scaled. The throw is due after the 0.5 s of shaking alone.
TEST_F(PhantomObjectsTest, OneObjectShakesThenIsThrownOnceWhateverTheTime) {
    vxMoveable* prop = Prop<vxMoveable>("crate", vxVec3(0, 0, 0));
    vxPhantomObjects* ghost =
        SpawnPhantom(Keys({{"target", "crate"}, {"time", "20"}, {"shake_time", "0.5"}, {"shake_ang", "10 20 30"}}));
    ActivateBy(ghost, nullptr);
    const int throwAt = game.time + 500;
    EXPECT_EQ(ghost->TimeOffsets()[0], throwAt);

    const vxVelocityPhysics& phys = physics[0];
    // Stops before the frame that would reach the throw time. A fresh copy of the generator is
    // taken in each round, because the shake draws from it every frame.
    while (game.time + 16 < throwAt) {
        vxRandomGenerator draws = game.random;
        Frames(ghost, 1);
        // The shake grows from nearly 0 to 1 as the throw nears: in the first frame 484 ms remain,
        // giving 1 - 0.484 / 0.5 = 0.032, and with 100 ms left it is 0.8.
        const float fade = 1.0f - (throwAt - game.time) * 0.001f / 0.5f;
        // Three statements fix the order of the draws; as arguments of one constructor call their
        // order would be unspecified.
        const float c1 = draws.CRandomFloat();
        const float c2 = draws.CRandomFloat();
        const float c3 = draws.CRandomFloat();
        EXPECT_EQ(phys.angular, vxVec3(c1 * 10, c2 * 20, c3 * 30) * fade) << game.time;
        EXPECT_EQ(game.random.GetSeed(), draws.GetSeed());
    }
    EXPECT_EQ(phys.linearSets, 0);
    // The loop above ends 496 ms after the activation, so this one runs a single frame, to 512 ms,
    // the first past the throw at 500.
    while (game.time <= throwAt) {
        Frames(ghost, 1);
    }
    EXPECT_EQ(phys.linearSets, 1) << "thrown in the first frame past its time";
    EXPECT_EQ(prediction.calls, 1);
    EXPECT_EQ(prediction.speed, 1200.0f);
    EXPECT_EQ(prediction.maxHeight, 256.0f);
    EXPECT_EQ(prediction.ignore, prop);
    EXPECT_EQ(prediction.targetEntity, player);
    EXPECT_EQ(phys.linear, vxVec3(0, 0, 1200));
    EXPECT_EQ(ghost->TimeOffsets()[0], 0) << "thrown once without \"end_time\"";
    EXPECT_TRUE(prop->DamageEnabled());
    // PostedAt reads the queue without running it, so the 2500 ms are measured from the frame of
    // the throw.
    EXPECT_EQ(PostedAt(prop, &EV_EnableDamage), game.time + 2500) << "and again after the throw";

    // The logic flag is checked after one more frame, in which the phantom has no pending throw
    // left.
    Frames(ghost, 1);
    EXPECT_FALSE(ghost->thinkFlags & THINK_LOGIC) << "nothing left to throw";
    EXPECT_EQ(prediction.calls, 1);
}

TEST_F(PhantomObjectsTest, WithAnEndTimeObjectsAreThrownAgainAfterARandomWait) {
    player->SetEyeHeight(0.0f);  // the eye at the origin, where the trace below ends
    Prop("p1", vxVec3(0, 0, 0));
    vxPhantomObjects* ghost = SpawnPhantom(
        Keys({{"target", "p1"}, {"shake_time", "0"}, {"end_time", "10"}, {"min_wait", "1"}, {"max_wait", "1.5"}}));
    // With no shake time and one object, the throw is due at the current game time.
    ActivateBy(ghost, nullptr);
    EXPECT_EQ(ghost->EndTime(), game.time + 10000);
    game.nextTrace.fraction = 0.5f;  // hidden behind a wall: aim at the last seen point
    ghost->Think();                  // at its throw time exactly: the last shake
    EXPECT_EQ(physics[0].angularSets, 1);
    EXPECT_FALSE(std::isnan(physics[0].angular.x)) << "a shake time of 0 divides by at least 16 ms";
    // Copied after the shake has made its draws, so the next value is the one that sets the wait.
    vxRandomGenerator draws = game.random;
    Frames(ghost, 1);
    EXPECT_EQ(prediction.calls, 1);
    // The blocked trace leaves the position stored at activation in use. The player has not moved,
    // so it still equals the eye point.
    EXPECT_EQ(prediction.target, player->EyePoint());
    ASSERT_FALSE(game.worldCalls.empty());
    EXPECT_EQ(game.worldCalls.back(), "point 0 0 0 to 0 0 0 mask 2 pass p1") << "opaque only";
    // The wait is min_wait plus a draw modulo the difference to max_wait: 1000 + draw % 500, or
    // 1000 to 1499 ms from the throw.
    EXPECT_EQ(ghost->TimeOffsets()[0], game.time + 1000 + draws.RandomInt() % 500);
    EXPECT_EQ(game.random.GetSeed(), draws.GetSeed());

    // Advance moves the clock without calling Think, so the phantom gets its next turn only when
    // the end time has passed.
    Advance(10000);
    Frames(ghost, 1);
    EXPECT_FALSE(ghost->thinkFlags & THINK_LOGIC) << "past the end time";
}

TEST_F(PhantomObjectsTest, ADeadOrMissingTargetStopsTheThrowing) {
    Prop("p1", vxVec3(0, 0, 0));
    vxPhantomObjects* ghost = SpawnPhantom(Keys({{"target", "p1"}}));
    ActivateBy(ghost, nullptr);
    player->health = 0;
    Frames(ghost, 1);
    EXPECT_FALSE(ghost->thinkFlags & THINK_LOGIC);

    player->health = 100;
    // The dead target has already stopped the phantom, so this activation starts it again instead
    // of switching it off.
    ActivateBy(ghost, nullptr);
    game.RemoveEntity(player->entityNumber);
    // Cleared by hand so that the game does not go on pointing at the removed player.
    game.localPlayer = nullptr;
    Frames(ghost, 1);
    EXPECT_FALSE(ghost->thinkFlags & THINK_LOGIC);

    vxPhantomObjects* empty = SpawnPhantom(Keys({{"name", "empty"}}));
    ActivateBy(empty, nullptr);
    EXPECT_FALSE(empty->thinkFlags & THINK_LOGIC) << "no targets, nothing to do";
}

TEST_F(PhantomObjectsTest, SaveRestoreSaveGivesTheSameBytes) {
    Prop("p1", vxVec3(0, 0, 0));
    Prop("p2", vxVec3(5, 0, 0));
    vxPhantomObjects* ghost = SpawnPhantom(Keys({{"target", "p1"}, {"target1", "p2"}, {"end_time", "3"}}));
    ActivateBy(ghost, nullptr);
    const std::vector<char> saved = SavedRecord(*ghost);
    // A bare object that was never spawned: what it holds after the restore comes from its
    // constructor or the record. Comparing the bytes of a second save also covers saved fields
    // that have no accessor.
    vxPhantomObjects restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.TimeOffsets().Num(), 2);
    EXPECT_EQ(restored.ThrowTargetSpawnId(), ghost->ThrowTargetSpawnId());
    EXPECT_EQ(SavedRecord(restored), saved);
}

// The record of a phantom with two objects as the old build stored it: no positions.
std::vector<char> OldRecord(int build, int listLength) {
    std::vector<char> buffer(512);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        // The build number comes first because RestoreWithBuild reads it before the object table.
        // The fields after it must keep the order in which Restore reads them.
        savefile.WriteInt(build);
        savefile.WriteObjectTable();
        savefile.WriteInt(0);
        savefile.WriteFloat(4.0f);
        savefile.WriteFloat(1.0f);
        savefile.WriteVec3(vxVec3(65, 65, 65));
        savefile.WriteFloat(1200.0f);
        savefile.WriteInt(1000);
        savefile.WriteInt(3000);
        savefile.WriteInt(0);
        // The length is written as given, but two entries follow in any case, so a test can claim
        // a length that the data does not back.
        savefile.WriteInt(listLength);
        savefile.WriteInt(1500);
        savefile.WriteInt(2500);
    }
    // Without the trim, the unused zero bytes of the buffer would look like more record data and
    // could pass for the positions.
    buffer.resize(out.Tell());
    return buffer;
}

void RestoreWithBuild(vxPhantomObjects& ent, const std::vector<char>& bytes) {
    vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    restore.ReadBuildNumber();
    restore.CreateObjects();
    // The qualified call restores just this class's own record, the part that OldRecord writes.
    ent.vxPhantomObjects::Restore(&restore);
}

TEST_F(PhantomObjectsTest, TheOldBuildsSaveHasNoPositionsAndListLengthsAreBounded) {
    vxPhantomObjects old;
    // Build 1262 takes the old form: two times are read and the positions, absent from the record,
    // come out as zero vectors.
    RestoreWithBuild(old, OldRecord(1262, 2));
    ASSERT_EQ(old.TimeOffsets().Num(), 2);
    EXPECT_EQ(old.TimeOffsets()[1], 2500);
    EXPECT_EQ(old.LastTargetPositions()[1], vxVec3(0, 0, 0));

    vxPhantomObjects current;
    // The same fields under build 1300 are refused, although a length of 2 fits the times alone.
    // Each case restores into a new object, so a failed restore cannot affect the next one.
    EXPECT_EQ(ErrorOf([&] { RestoreWithBuild(current, OldRecord(1300, 2)); }),
              "vxPhantomObjects::Restore: bad list length 2")
        << "a newer save needs room for the positions too";
    vxPhantomObjects huge;
    // At four bytes an entry, 1 << 30 entries need 2^32 bytes, which wraps to 0 in 32 bits, so
    // this length would slip past a bound computed that way.
    EXPECT_EQ(ErrorOf([&] { RestoreWithBuild(huge, OldRecord(1262, 1 << 30)); }),
              "vxPhantomObjects::Restore: bad list length 1073741824");
    vxPhantomObjects negative;
    EXPECT_EQ(ErrorOf([&] { RestoreWithBuild(negative, OldRecord(1262, -1)); }),
              "vxPhantomObjects::Restore: bad list length -1");
}

}  // namespace
