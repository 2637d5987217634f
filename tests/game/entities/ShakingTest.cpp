// Shaking entities (the swing's arguments, freezing and restarting, the shortest swing) and
// earthquakes (their schedules, triggers, the push phase and the two chains of a re-enabled quake).
#include <gtest/gtest.h>

#include "core/math/Vector.h"
#include "game/entities/Shaking.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics.h"
#include "tests/game/TestEntities.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// The draws after those already made.
struct vxDraws {
    // A copy, so drawing from it predicts the game's next numbers without using them up. It has to
    // be taken just before the action under test and then drawn from in the same order as the
    // game. Equal seeds afterwards prove that the game made exactly the predicted number of draws.
    vxRandomGenerator copy;
    explicit vxDraws(const vxRandomGenerator& game) : copy(game) {}
    int Int() { return copy.RandomInt(); }
    // The sound's start draws its diversity before the repeat.
    void Sound() { copy.RandomInt(); }
    float CFloat() { return copy.CRandomFloat(); }
};

// Turns seconds into whole milliseconds, so 0.5 becomes 500. The random delays are fractional, and
// the expected times must be rounded the way the posted ones are.
int Ms(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }

// Walks the whole event queue and counts the entries that match both the object and the event.
// PostedAt yields a single time, which cannot tell one pending repeat from two.
int QueuedCount(const vxClass* obj, const vxEventDef* def) {
    int count = 0;
    for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
        count += ev->GetObject() == obj && ev->GetDef() == def;
    }
    return count;
}

class ShakingTest : public MapEntityTest {
protected:
    // A fixed seed makes each run draw the same phases and delays.
    ShakingTest() { game.random.SetSeed(1234); }
    vxShaking* SpawnShaking(vxDict keys) {
        keys.Set("size", "8 8 8");
        return Spawn<vxShaking>(keys);
    }
    // The cast gives the null argument its entity pointer type: an activation without an
    // activator.
    void Activate(vxEntity* ent) { ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }
    static const vxMotion::vxExtrapolate<vxAngles>& Swing(const vxShaking* ent) {
        return ent->ShakePhysics().GetState().angularMotion;
    }
};

TEST_F(ShakingTest, SwingsFromARandomPhaseAndFreezesOnActivation) {
    // Taken before the spawn, because spawning already draws the random phase.
    vxDraws draws(game.random);
    vxShaking* ent = SpawnShaking(Keys({{"period", "0.2"}, {"shake", "1 2 3"}, {"angle", "90"}}));
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(ent->PhysicsObject(), &ent->ShakePhysics());
    EXPECT_EQ(ent->PhysicsObject()->GetClipMask(), 1);
    // The size key of 8 8 8 gives a box centred in x and y that stands on z = 0.
    EXPECT_EQ(ent->PhysicsObject()->GetBounds(), vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 8))) << "the copied box";
    EXPECT_TRUE(ent->Active());
    EXPECT_EQ(Swing(ent).extrapolationType, 0x60);
    // The phase is the draw's remainder by 1000, so it stays below one second.
    EXPECT_EQ(Swing(ent).startTime, static_cast<float>(draws.Int() % 1000)) << "not added to the game time";
    // The duration is a quarter of the period: 0.2 s is 200 ms, and a quarter of that is 50.
    EXPECT_EQ(Swing(ent).duration, 50.0f);
    EXPECT_EQ(Swing(ent).speed, vxAngles(1, 2, 3));
    EXPECT_EQ(Swing(ent).startValue, vxAngles(0, 90, 0));
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed());

    // Activation toggles: the first one freezes a running swing, and the second starts it again
    // with a newly drawn phase.
    Activate(ent);
    EXPECT_FALSE(ent->Active());
    EXPECT_EQ(Swing(ent).extrapolationType, 1);
    EXPECT_EQ(Swing(ent).speed, vxAngles(0, 0, 0));
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed()) << "stopping draws nothing";

    Activate(ent);
    EXPECT_TRUE(ent->Active());
    EXPECT_EQ(Swing(ent).startTime, static_cast<float>(draws.Int() % 1000)) << "a new phase";
}

// A swing that is no number once warned every frame; it warns once at spawn, and every restart
// swings by the default.
TEST_F(ShakingTest, ANonFiniteSwingWarnsOnceAndTakesTheDefault) {
    // The third string holds no written nan or inf, but 1e39 is beyond the largest float of about
    // 3.4e38. One bad component discards the whole vector, so "1 2 1e39" yields 0.5 in all three
    // places and keeps neither the 1 nor the 2.
    for (const char* shake : {"nan 1 1", "1 inf 1", "1 2 1e39"}) {
        SCOPED_TRACE(shake);
        game.warnings.clear();
        vxShaking* ent = SpawnShaking(Keys({{"name", "quake"}, {"shake", shake}}));
        ASSERT_NE(ent, nullptr);
        ASSERT_EQ(game.warnings.size(), 1u);
        EXPECT_EQ(game.warnings[0],
                  "entity 'quake': \"shake\" \"" + std::string(shake) + "\" is out of range; 0.5 0.5 0.5 is used");
        EXPECT_EQ(Swing(ent).speed, vxAngles(0.5f, 0.5f, 0.5f));
        // The first activation freezes the swing and the second restarts it. The restart must use
        // the default again without adding another warning.
        Activate(ent);
        Activate(ent);
        EXPECT_TRUE(ent->Active());
        EXPECT_EQ(Swing(ent).speed, vxAngles(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(game.warnings.size(), 1u);
        // Removed so that the next pass can spawn its entity under the same name.
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(ShakingTest, StartOffWaitsAndEveryPeriodGivesAWholeSwing) {
    vxDraws draws(game.random);
    vxShaking* off = SpawnShaking(Keys({{"name", "off"}, {"start_off", "1"}}));
    EXPECT_FALSE(off->Active());
    // A swing that waits draws no phase, so the generator is untouched until it is activated.
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed());

    // The quarter period is cut to whole milliseconds: 50 / 4 gives 12, 4 / 4 gives 1 and 3 / 4
    // gives 0. The last two cases both reach 0 and are raised to 16, since a swing of zero length
    // would divide by zero and turn the angles into NaN.
    const struct {
        const char* period;
        float duration;
    } cases[] = {{"0.05", 12.0f}, {"0.004", 1.0f}, {"0.003", 16.0f}, {"0", 16.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        vxShaking* ent = SpawnShaking(Keys({{"name", c.period}, {"period", c.period}}));
        EXPECT_EQ(Swing(ent).duration, c.duration) << "a zero duration becomes 16 ms";
        Frames(ent, 3);
        const vxAngles angles = ent->PhysicsObject()->GetAxis().ToAngles();
        EXPECT_FALSE(std::isnan(angles.pitch) || std::isnan(angles.yaw) || std::isnan(angles.roll));
    }
}

TEST_F(ShakingTest, SaveRestoreSaveGivesTheSameBytes) {
    vxShaking* ent = SpawnShaking(Keys({{"period", "0.2"}}));
    Frames(ent, 2);
    const std::vector<char> saved = SavedRecord(*ent);
    vxShaking restored;
    RestoreRecord(restored, saved);
    EXPECT_TRUE(restored.Active());
    // The restored entity must point at its own physics object, not at that of the entity that was
    // saved.
    EXPECT_EQ(restored.PhysicsObject(), &restored.ShakePhysics());
    EXPECT_EQ(Swing(&restored).extrapolationType, 0x60);
    // Saving again and comparing bytes covers each field of the record, including those without an
    // accessor here.
    EXPECT_EQ(SavedRecord(restored), saved);
}

// An emitter that also notes the shader flags of each start.
class vxFlagEmitter : public vxRecordingEmitter {
public:
    // Must be set before the first sound starts, since StartSound writes through it unchecked.
    // AllocSoundEmitter below does so.
    std::vector<int>* flags = nullptr;
    int StartSound(const vxSoundShader* shader, int channel, float diversity, int shaderFlags, bool slow) override {
        flags->push_back(shaderFlags);
        return vxRecordingEmitter::StartSound(shader, channel, diversity, shaderFlags, slow);
    }
};

// A sound world whose quake shakes at half strength; it notes when it was asked.
class vxShakingSoundWorld : public vxRecordingSoundWorld {
public:
    std::vector<int> asked;
    std::vector<int> flags;
    // The answer is the same for every position, and the noted times show in which frames a quake
    // asked.
    float CurrentShakeAmplitudeForPosition(int time, const vxVec3&) override {
        asked.push_back(time);
        return 0.5f;
    }
    vxSoundEmitter* AllocSoundEmitter() override {
        vxFlagEmitter* emitter = new vxFlagEmitter;
        emitter->log = &calls;
        emitter->flags = &flags;
        // The container takes the emitter over, so the pointer returned is for use and not for
        // deletion.
        emitters.emplace_back(emitter);
        return emitter;
    }
};

class EarthQuakeTest : public ShakingTest {
protected:
    EarthQuakeTest() : installedQuakeSounds(gameSoundWorld, &quakeSounds) {
        // The quake tests need a local player: without one a quake does nothing when it fires, as
        // a later test shows.
        player = SpawnPlayer(Keys({{"name", "player"}}));
        game.localPlayer = player;
        // The lamp logs its activations, which is how the tests count the times a quake fired its
        // targets.
        target = Spawn<vxAnimTestEntity>(Keys({{"name", "lamp"}}));
    }
    // The emitters belong to this fixture's sound world: the entities go first.
    ~EarthQuakeTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
    }
    vxEarthQuake* SpawnQuake(vxDict keys) {
        keys.Set("name", "quake");
        keys.Set("target", "lamp");
        keys.Set("snd_quake", "rumble");
        return Spawn<vxEarthQuake>(keys);
    }
    // Naming an activator sets an outside trigger apart from the event a quake posts to itself.
    // For a self-repeating quake it acts as a switch.
    void ActivateBy(vxEntity* ent, vxEntity* activator) { ent->ProcessEventNow1(&EV_Activate, activator); }
    int TargetActivations() const {
        int count = 0;
        for (const std::string& line : target->events) {
            count += line.compare(0, 8, "activate") == 0;
        }
        return count;
    }

    // Declared before the guard that installs it, so that it is destroyed after it.
    vxShakingSoundWorld quakeSounds;
    vxScopedGlobal<vxSoundWorld> installedQuakeSounds;
    vxRecordingPlayer* player;
    vxAnimTestEntity* target;
};

TEST_F(EarthQuakeTest, ASelfRepeatingQuakeFiresAtOnceThenEveryWaitGiveOrTakeRandom) {
    vxEarthQuake* quake = SpawnQuake(Keys({}));
    EXPECT_EQ(PostedAt(quake, &EV_Activate), game.time) << "the first comes after a \"wait\" of 0";
    EXPECT_FALSE(quake->thinkFlags & THINK_LOGIC);

    vxDraws draws(game.random);
    Advance(16);
    const int fired = game.time;
    EXPECT_EQ(quakeSounds.calls, (Calls{"start 0"})) << "on the quake itself";
    EXPECT_EQ(quakeSounds.flags, (std::vector<int>{8})) << "as a global sound";
    // The order matters: the sound's draw comes before the repeat's, and swapping them would
    // predict a different delay.
    draws.Sound();
    EXPECT_EQ(quake->GetSoundEmitter() != nullptr, true);
    // The default wait is 15 seconds and the default spread 5, so with a draw between -1 and 1 the
    // next quake follows 10 to 20 seconds after this one.
    EXPECT_EQ(PostedAt(quake, &EV_Activate), fired + Ms(15.0f + 5.0f * draws.CFloat()));
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed());
    EXPECT_EQ(QueuedCount(quake, &EV_Activate), 1);
    EXPECT_FALSE(quake->thinkFlags & THINK_LOGIC) << "no push phase without \"shakeTime\"";
}

TEST_F(EarthQuakeTest, AQuakeWithoutWaitPushesForItsShakeTimeThenRemovesItself) {
    vxEarthQuake* quake = SpawnQuake(Keys({{"wait", "0"}, {"shakeTime", "3"}, {"playerOriented", "1"}}));
    // Kept so that the loop below can check that the slot still holds the quake before calling it.
    const int number = quake->entityNumber;
    vxDraws draws(game.random);
    Advance(16);
    const int fired = game.time;
    draws.Sound();
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed()) << "no repeat is drawn";
    EXPECT_NE(player->GetSoundEmitter(), nullptr) << "played on the player";
    EXPECT_EQ(quake->GetSoundEmitter(), nullptr);
    // The push phase is measured from the frame in which the quake fired, three seconds for a
    // "shakeTime" of 3.
    EXPECT_EQ(quake->ShakeStopTime(), fired + 3000);
    EXPECT_EQ(TargetActivations(), 1);
    ASSERT_TRUE(quake->thinkFlags & THINK_LOGIC);

    quake->Think();
    EXPECT_EQ(quakeSounds.asked, (std::vector<int>{fired})) << "each push frame reads the shake";
    // The loop runs until one frame lies beyond the stop time. As 3000 is not a multiple of 16,
    // that is frame 188, at 3008 ms. The Think call of that frame ends the push phase.
    while (game.time <= quake->ShakeStopTime()) {
        Advance(16);
        ASSERT_EQ(game.entities[number], quake);
        quake->Think();
    }
    EXPECT_FALSE(quake->thinkFlags & THINK_LOGIC);
    // The removal is posted and has not run yet, so the quake can still be inspected here.
    EXPECT_EQ(PostedAt(quake, &EV_ImmediateRemove), game.time);
}

TEST_F(EarthQuakeTest, AQuakeWithoutWaitOrShakeTimeIsRemovedAtOnce) {
    // Just the number is kept, because the pointer would dangle once the quake is gone.
    const int number = SpawnQuake(Keys({{"wait", "0"}}))->entityNumber;
    Advance(16);
    EXPECT_EQ(TargetActivations(), 1);
    // The first frame fires the targets, and the removal has taken effect after this second one.
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(EarthQuakeTest, ATriggeredQuakeIgnoresTriggersWithinWait) {
    vxEarthQuake* quake = SpawnQuake(Keys({{"triggered", "1"}, {"wait", "10"}}));
    // A triggered quake posts nothing for itself and waits for an activation from outside.
    EXPECT_EQ(PostedAt(quake, &EV_Activate), -1);
    vxDraws draws(game.random);
    ActivateBy(quake, player);
    draws.Sound();
    // The same sum as for a repeat, used here as a lockout: with a wait of 10 and a spread of 5,
    // triggers are ignored for 5 to 15 seconds.
    const int next = game.time + Ms(10.0f + 5.0f * draws.CFloat());
    EXPECT_EQ(quake->NextTriggerTime(), next);
    EXPECT_EQ(TargetActivations(), 1);

    // Stops 16 ms short of the next trigger time, so the trigger here is refused and the one a
    // frame later, exactly on that time, is accepted.
    Advance(next - game.time - 16);
    ActivateBy(quake, player);
    EXPECT_EQ(TargetActivations(), 1) << "still before the next trigger time";
    Advance(16);
    ActivateBy(quake, player);
    EXPECT_EQ(TargetActivations(), 2);
    draws.Sound();
    EXPECT_EQ(quake->NextTriggerTime(), game.time + Ms(10.0f + 5.0f * draws.CFloat()));
    // Equal seeds show that the refused trigger drew neither a sound nor a delay.
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed());
}

TEST_F(EarthQuakeTest, WithoutALocalPlayerNothingHappens) {
    game.localPlayer = nullptr;
    vxEarthQuake* quake = SpawnQuake(Keys({}));
    vxDraws draws(game.random);
    Advance(16);
    EXPECT_EQ(TargetActivations(), 0);
    EXPECT_TRUE(quakeSounds.calls.empty());
    // The repeat is posted as part of firing, so a quake that could not fire is not heard from
    // again unless it is activated.
    EXPECT_EQ(PostedAt(quake, &EV_Activate), -1) << "the chain ends";
    EXPECT_EQ(game.random.GetSeed(), draws.copy.GetSeed());
}

// The re-enabling activation posts a repeat and so does the quake it sets off: two chains run
// from then on, each drawing its own delays.
TEST_F(EarthQuakeTest, AnOutsideSwitchDisablesAndReEnablingKeepsTwoChains) {
    // A spread of 0 makes each delay exactly 20 seconds, so the tests below can step from one
    // firing to the next.
    vxEarthQuake* quake = SpawnQuake(Keys({{"wait", "20"}, {"random", "0"}}));
    ActivateBy(quake, player);
    EXPECT_TRUE(quake->Disabled());
    EXPECT_EQ(TargetActivations(), 0);
    Advance(20000);
    EXPECT_EQ(TargetActivations(), 0) << "the own chain is ignored while disabled";
    // The event posted at spawn has been used up, and a disabled quake posts no successor.
    EXPECT_EQ(QueuedCount(quake, &EV_Activate), 0);

    ActivateBy(quake, player);
    EXPECT_FALSE(quake->Disabled());
    EXPECT_EQ(TargetActivations(), 1);
    EXPECT_EQ(QueuedCount(quake, &EV_Activate), 2);
    Advance(20000);
    // Both chains come due at the same time and each fires the targets once, which takes the count
    // from 1 to 3. Each then posts its own successor, so the queue again holds two.
    EXPECT_EQ(TargetActivations(), 3);
    EXPECT_EQ(QueuedCount(quake, &EV_Activate), 2);
}

TEST_F(EarthQuakeTest, SaveRestoreSaveGivesTheSameBytesAndResumesThePush) {
    vxEarthQuake* quake = SpawnQuake(Keys({{"triggered", "1"}, {"shakeTime", "2"}, {"playerOriented", "1"}}));
    ActivateBy(quake, player);
    // Saved in the frame of the trigger, with the whole two-second push phase still ahead.
    const std::vector<char> saved = SavedRecord(*quake);
    vxEarthQuake restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.NextTriggerTime(), quake->NextTriggerTime());
    EXPECT_TRUE(restored.thinkFlags & THINK_LOGIC) << "the push phase is not over";
    EXPECT_EQ(SavedRecord(restored), saved);

    // 2016 ms is the first whole frame past the push phase of 2000. The same record restored now
    // must not start the logic again, because the saved stop time is compared with the current
    // game time.
    Advance(2016);
    vxEarthQuake later;
    RestoreRecord(later, saved);
    EXPECT_FALSE(later.thinkFlags & THINK_LOGIC);
}

}  // namespace
