// The timer, counter and entity-name triggers on the fake clock: spawn clamps and warnings, the
// timer's spread and switching, the counter's goals, the entity-name filter, and their saves.
#include <gtest/gtest.h>

#include "game/movers/TriggerKinds.h"
#include "tests/game/movers/TriggerTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

class TriggerTimerTest : public MoverTriggerTest {
protected:
    // Takes the keys by value, so the defaults go into a copy. The box is always overwritten,
    // while name and target are filled in only when missing. The default target is why the tests
    // first spawn a recorder named "rec".
    template <class T>
    T* SpawnTrigger(vxDict keys) {
        keys.Set("mins", "-8 -8 -8");
        keys.Set("maxs", "8 8 8");
        if (!keys.FindKey("name")) {
            keys.Set("name", "t");
        }
        if (!keys.FindKey("target")) {
            keys.Set("target", "rec");
        }
        T* trigger = Spawn<T>(keys);
        return trigger;
    }
    // Jumps the clock to the timer's pending tick and services it; the gap in ms, -1 for none.
    int NextTick(vxEntity* timer) {
        // PostedAt gives an absolute game time, so the gap has to be taken before the clock moves.
        // A gap of 0 is a valid tick, due now; only a negative time means that nothing is posted,
        // and then the clock stays put.
        const int at = PostedAt(timer, &EV_Timer);
        if (at < 0) {
            return -1;
        }
        const int gap = at - game.time;
        game.time = at;
        Service();
        return gap;
    }
    vxSpawnTestEntity* Named(const char* name) { return SpawnTest(Keys({{"name", name}})); }
};

// With neither wait nor random set, both are 1 second. A spread must stay below the wait, so it is
// cut to 0.999 and the period runs from 1 ms to just under 1999 ms before the one-frame minimum of
// 16 ms applies.
TEST_F(TriggerTimerTest, DefaultsClampTheSpreadAndTickFromOneFrameToUnderTwoSeconds) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxTrigger_Timer* timer = SpawnTrigger<vxTrigger_Timer>(Keys({{"start_on", "1"}, {"origin", "8.4 0 -3"}}));
    // The message prints the origin in whole units, so 8.4 shows as 8.
    EXPECT_EQ(game.warnings, Texts{"vxTrigger_Timer 't' at (8 0 -3) has random >= wait"});
    EXPECT_EQ(timer->Random(), static_cast<float>(1.0 - 0.001));
    EXPECT_TRUE(timer->Running());
    Service();
    EXPECT_EQ(rec->activations, Texts{"t@1000"}) << "at the next service, the timer as activator";

    // About one draw in forty falls within 50 ms of either end of the range, so a thousand draws
    // are practically certain to come near both. The lower checks prove the 16 ms floor, the upper
    // ones that the spread really reaches almost twice the wait.
    int shortest = 1 << 30, longest = 0;
    for (int i = 0; i < 1000; i++) {
        const int gap = NextTick(timer);
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // One activation came from the service before the loop and one from each of the 1000 ticks; a
    // tick that posted itself again within the same service would raise the count.
    EXPECT_EQ(rec->activations.size(), 1001u);
    EXPECT_GE(shortest, 16);
    EXPECT_LT(shortest, 50);
    EXPECT_LT(longest, 1999);
    EXPECT_GT(longest, 1950);
}

TEST_F(TriggerTimerTest, TimerTimelines) {
    struct Case {
        const char* what;
        vxDict keys;
        int first;   // ms after spawn of the first tick, -1 none
        int minGap;  // of the following ticks; -1 none follow
        int maxGap;
        Texts warnings;
    };
    // The gaps are wait minus and plus random in ms: wait 3 with the default spread of 1 gives
    // 2000 to 4000. Wait 0 with random 0 still warns, because equal counts as too large, whereas
    // 0.0001 against 0.0004 passes and only the period is raised to 16 ms. The names t4 and t5 in
    // the warnings come from the row's position, so a row inserted earlier shifts them.
    const Case cases[] = {
        {"delay 5, wait 2 +- 0.5",
         Keys({{"wait", "2"}, {"random", "0.5"}, {"start_on", "1"}, {"delay", "5"}}),
         5000,
         1500,
         2500,
         {}},
        {"negative wait ticks once", Keys({{"wait", "-1"}, {"random", "0"}, {"start_on", "1"}}), 0, -1, -1, {}},
        {"off at spawn", Keys({{"wait", "1"}, {"random", "0"}}), -1, -1, -1, {}},
        {"a set spread below wait", Keys({{"wait", "3"}, {"random", "0"}, {"start_on", "1"}}), 0, 3000, 3000, {}},
        // A period under a frame once posted itself again within the same service: "Event overflow".
        {"wait 0 ticks once a frame",
         Keys({{"wait", "0"}, {"random", "0"}, {"start_on", "1"}, {"origin", "1 2 3"}}),
         0,
         16,
         16,
         {"vxTrigger_Timer 't4' at (1 2 3) has random >= wait"}},
        // A NaN spread made every period NaN, and the timer tick every frame: it takes its default.
        {"a NaN spread is the default",
         Keys({{"wait", "3"}, {"random", "nan"}, {"start_on", "1"}}),
         0,
         2000,
         4000,
         {"entity 't5': \"random\" \"nan\" is not a number; 1 is used"}},
        {"wait 0.0004 ticks once a frame",
         Keys({{"wait", "0.0004"}, {"random", "0.0001"}, {"start_on", "1"}}),
         0,
         16,
         16,
         {}},
    };
    vxActivationRecorder* rec = SpawnRecorder("rec");
    int n = 0;
    for (const Case& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", ("t" + std::to_string(n++)).c_str());
        game.warnings.clear();
        rec->activations.clear();
        // The clock runs on from case to case, so the first tick is measured from this spawn and
        // not from a fixed time.
        const int spawned = game.time;
        vxTrigger_Timer* timer = SpawnTrigger<vxTrigger_Timer>(keys);
        EXPECT_EQ(game.warnings, c.warnings) << c.what;
        const int first = NextTick(timer);
        EXPECT_EQ(first, c.first) << c.what;
        if (c.first >= 0) {
            EXPECT_EQ(rec->activations.size(), 1u) << c.what;
            EXPECT_EQ(game.time - spawned, c.first) << c.what;
        }
        // The spread is random, hence twenty samples of the gap. Where no tick may follow, one
        // probe settles it.
        for (int i = 0; i < 20; i++) {
            const int gap = NextTick(timer);
            if (c.minGap < 0) {
                EXPECT_EQ(gap, -1) << c.what;
                break;
            }
            EXPECT_GE(gap, c.minGap) << c.what;
            EXPECT_LE(gap, c.maxGap) << c.what;
        }
        // The condition on first leaves out the timer that was off from the start; what remains is
        // the negative wait, which ends the ticking but does not switch the timer off.
        if (c.minGap < 0 && c.first >= 0) {
            EXPECT_TRUE(timer->Running()) << c.what << ": stays on without a tick";
        }
        // A timer left alive would keep its tick posted, and a later case's service would add its
        // activations to the shared recorder.
        timer->PostEventAfterMs(&EV_Remove, 0);
        Service();
    }
}

// Activation toggles the timer: onName limits who may switch it on, offName who may switch it off,
// and a name that is not set lets anyone through.
TEST_F(TriggerTimerTest, SwitchingByNameByEventsAndWithoutAnActivator) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* lever = Named("Lever");
    vxSpawnTestEntity* other = Named("other");
    vxTrigger_Timer* timer =
        SpawnTrigger<vxTrigger_Timer>(Keys({{"wait", "1"}, {"random", "0"}, {"delay", "2"}, {"onName", "lever"}}));
    Activate(timer, other);
    Activate(timer, nullptr);  // no name: not the one asked for, and no crash
    EXPECT_FALSE(timer->Running());
    Activate(timer, lever);
    EXPECT_TRUE(timer->Running()) << "the name compares without case";
    EXPECT_EQ(PostedAt(timer, &EV_Timer), game.time + 2000);
    Activate(timer, nullptr);
    EXPECT_FALSE(timer->Running()) << "no offName: anyone switches it off";
    EXPECT_EQ(PostedAt(timer, &EV_Timer), -1);

    // Enable and disable carry no activator, so the onName filter does not apply to them.
    timer->ProcessEventNow(&EV_Enable);
    EXPECT_EQ(PostedAt(timer, &EV_Timer), game.time + 2000) << "enable restarts with the delay";
    // The delayed tick falls exactly at the end of this step and the next one is due a second
    // later, so one activation is expected.
    Advance(2000);
    EXPECT_EQ(rec->activations.size(), 1u);
    timer->ProcessEventNow(&EV_Disable);
    EXPECT_FALSE(timer->Running());
    EXPECT_EQ(PostedAt(timer, &EV_Timer), -1) << "disable stops at once";
    // Five seconds would hold several ticks at a wait of 1, so an unchanged count shows that the
    // pending one was really dropped.
    Advance(5000);
    EXPECT_EQ(rec->activations.size(), 1u);

    // The mirror case: this timer starts running, and only the lever, again matched without case,
    // may stop it.
    vxTrigger_Timer* guarded = SpawnTrigger<vxTrigger_Timer>(
        Keys({{"name", "guarded"}, {"start_on", "1"}, {"wait", "1"}, {"random", "0"}, {"offName", "LEVER"}}));
    Activate(guarded, other);
    Activate(guarded, nullptr);
    EXPECT_TRUE(guarded->Running());
    Activate(guarded, lever);
    EXPECT_FALSE(guarded->Running());
}

TEST_F(TriggerTimerTest, CounterGoals) {
    struct Case {
        const char* what;
        vxDict keys;
        int activations;
        Texts fired;  // times of the recorder's activations
        bool removed;
    };
    // The clock never moves here, so each firing is stamped 1000. With repeat, ten activations
    // fire at the third, sixth and ninth, and the tenth only starts a new count. A count of 0 is
    // met by the first activation, while a negative one is never met.
    const Case cases[] = {
        {"count 3", Keys({{"count", "3"}}), 4, {"c@1000"}, true},
        {"count 3 repeat", Keys({{"count", "3"}, {"repeat", "1"}}), 10, {"c@1000", "c@1000", "c@1000"}, false},
        {"count 0", Keys({{"count", "0"}}), 1, {"c@1000"}, true},
        {"negative count", Keys({{"count", "-2"}}), 5, {}, false},
        {"default count 1", Keys({}), 1, {"c@1000"}, true},
    };
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* c = Named("c");
    for (const Case& row : cases) {
        vxDict keys = row.keys;
        keys.Set("name", "counter");
        rec->activations.clear();
        vxTrigger_Count* counter = SpawnTrigger<vxTrigger_Count>(keys);
        // The slot number is kept because the pointer may no longer be dereferenced once the
        // counter has removed itself; from then on it is only compared with what the slot holds.
        const int number = counter->entityNumber;
        for (int i = 0; i < row.activations; i++) {
            // A counter that reached its goal without "repeat" is gone after the service.
            if (game.entities[number] != counter) {
                break;
            }
            Activate(counter, c);
            // Only the first pass is really checked, since i > 0 makes the rest true. It matters
            // for counts 0 and 1, where that one activation already reaches the goal.
            EXPECT_TRUE(rec->activations.empty() || i > 0) << row.what << ": the firing waits for a service";
            Service();
        }
        EXPECT_EQ(rec->activations, row.fired) << row.what;
        // One more service lets a removal posted during the previous one take place before the
        // slot is read.
        Service();
        EXPECT_EQ(game.entities[number] == nullptr, row.removed) << row.what;
        if (!row.removed) {
            // Each row uses the name "counter" again, so a survivor has to go before the next one
            // spawns.
            counter->PostEventAfterMs(&EV_Remove, 0);
            Service();
        }
    }
}

TEST_F(TriggerTimerTest, CounterDelayAndTheActivationAfterTheGoal) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* c = Named("c");
    vxTrigger_Count* counter = SpawnTrigger<vxTrigger_Count>(Keys({{"count", "3"}, {"delay", "1.5"}}));
    const int number = counter->entityNumber;
    Activate(counter, c);
    Activate(counter, c);
    EXPECT_EQ(counter->CurrentCount(), 2);
    Activate(counter, c);
    // The goal is marked as reached at the third activation itself, not when the delayed firing
    // comes; -1 is the mark that makes the next activation do nothing.
    EXPECT_EQ(counter->RequiredCount(), -1);
    Activate(counter, c);  // finished: ignored
    EXPECT_EQ(counter->CurrentCount(), 3);
    // The delay of 1.5 seconds from 1000 ends at 2500. This stops at 2496, and the 4 ms after it
    // land exactly on the firing.
    Advance(1496);
    EXPECT_TRUE(rec->activations.empty());
    Advance(4);
    EXPECT_EQ(rec->activations, Texts{"c@2500"});
    Service();
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(TriggerTimerTest, EntityNameSpawnChecks) {
    struct Case {
        vxDict keys;
        float random, randomDelay;
        Texts warnings;
    };
    // The default wait is 0.5 seconds, so a random of 0.5 is already too large. A value that fails
    // the check becomes its limit minus one: 0.5 - 1 = -0.5 for random, 1 - 1 = 0 for
    // random_delay. A negative wait or delay skips the check, so 4 and 3 stay as set.
    const Case cases[] = {
        {Keys({{"random", "0.5"}}), -0.5f, 0.0f, {"vxTrigger_EntityName 'e' at (0 0 0) has random >= wait"}},
        {Keys({{"delay", "1"}, {"random_delay", "2"}}),
         0.0f,
         0.0f,
         {"vxTrigger_EntityName 'e' at (0 0 0) has random_delay >= delay"}},
        {Keys({{"wait", "-1"}, {"random", "4"}, {"delay", "-1"}, {"random_delay", "3"}}), 4.0f, 3.0f, {}},
    };
    for (const Case& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", "e");
        keys.Set("entityname", "crate");
        game.warnings.clear();
        vxTrigger_EntityName* t = SpawnTrigger<vxTrigger_EntityName>(keys);
        EXPECT_EQ(t->Random(), c.random);
        EXPECT_EQ(t->RandomDelay(), c.randomDelay);
        EXPECT_EQ(game.warnings, c.warnings);
        t->PostEventAfterMs(&EV_Remove, 0);
        Service();
    }
    // The null entry stands for leaving the key out altogether. The casts give both entries one
    // type, which the braced list needs.
    for (const char* missing : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        vxDict keys = Keys({{"name", "nameless"}, {"origin", "1 2 3"}});
        if (missing) {
            keys.Set("entityname", missing);
        }
        // Each pass expects exactly one recorded error, so those of the pass before are dropped.
        game.errors.clear();
        EXPECT_THROW(SpawnTrigger<vxTrigger_EntityName>(keys), vxTestError);
        EXPECT_EQ(game.errors,
                  Texts{"vxTrigger_EntityName 'nameless' at (1 2 3) doesn't have 'entityname' key specified"});
    }
}

// Unlike the timer's onName and offName, the entity name compares with case, so "CRATE" does not
// pass for "crate". The activation passed on names the entity that set the trigger off, not the
// trigger.
TEST_F(TriggerTimerTest, EntityNameFiresOnlyForItsEntity) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* crate = Named("crate");
    vxSpawnTestEntity* shouting = Named("CRATE");
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxTrigger_EntityName* t = SpawnTrigger<vxTrigger_EntityName>(Keys({{"entityname", "crate"}}));
    Touch(t, shouting);
    Touch(t, player);
    Touch(t, nullptr);
    Activate(t, nullptr);
    EXPECT_TRUE(rec->activations.empty());
    Touch(t, crate);
    EXPECT_EQ(rec->activations, Texts{"crate@1000"});
    EXPECT_EQ(t->NextFireTime(), 1500);
    // The firing at 1000 locks the trigger until 1500. At 1496 a touch is still refused, and at
    // exactly 1500 the trigger is open again.
    Advance(496);
    Touch(t, crate);
    EXPECT_EQ(rec->activations.size(), 1u) << "locked for the wait";
    Advance(4);
    Activate(t, crate);
    EXPECT_EQ(rec->activations.size(), 2u);

    // The latch: touches wait; the named entity's activation arms without firing.
    rec->activations.clear();
    vxTrigger_EntityName* latched = SpawnTrigger<vxTrigger_EntityName>(
        Keys({{"name", "latched"}, {"entityname", "crate"}, {"triggerFirst", "1"}, {"delay", "2"}, {"wait", "-1"}}));
    const int number = latched->entityNumber;
    Touch(latched, crate);
    Activate(latched, shouting);
    EXPECT_TRUE(latched->TriggerFirst());
    Activate(latched, crate);
    EXPECT_FALSE(latched->TriggerFirst());
    EXPECT_TRUE(rec->activations.empty());
    const int t0 = game.time;
    Touch(latched, crate);
    // The lock outlasts the delayed firing by 1 ms: with t0 at 1500 the firing comes at 3500 and
    // the lock ends at 3501, so a touch in the same millisecond as the firing is refused.
    EXPECT_EQ(latched->NextFireTime(), t0 + 1 + 2000);
    Advance(2000);
    EXPECT_EQ(rec->activations, Texts{"crate@" + std::to_string(t0 + 2000)});
    Service();
    EXPECT_EQ(game.entities[number], nullptr) << "a negative wait removes it";
}

// Each record is restored into a fresh object that was never spawned and then saved again. Equal
// bytes also cover saved fields that are not read back here, such as the timer's two names.
TEST_F(TriggerTimerTest, SavesRestoreTheirRecords) {
    SpawnRecorder("rec");
    vxTrigger_Timer* timer = SpawnTrigger<vxTrigger_Timer>(
        Keys({{"name", "tm"}, {"wait", "4"}, {"random", "1"}, {"delay", "2"}, {"onName", "a"}, {"offName", "b"}}));
    const std::vector<char> timerBytes = SavedRecord(*timer);
    vxTrigger_Timer timer2;
    RestoreRecord(timer2, timerBytes);
    EXPECT_EQ(timer2.Wait(), 4.0f);
    EXPECT_EQ(timer2.Random(), 1.0f);
    EXPECT_EQ(timer2.Delay(), 2.0f);
    EXPECT_EQ(SavedRecord(timer2), timerBytes);

    vxTrigger_Count* counter = SpawnTrigger<vxTrigger_Count>(Keys({{"name", "cn"}, {"count", "5"}}));
    // Moves the current count off zero, so that the restored 1 can only have come from the record.
    Activate(counter, nullptr);
    const std::vector<char> countBytes = SavedRecord(*counter);
    vxTrigger_Count counter2;
    RestoreRecord(counter2, countBytes);
    EXPECT_EQ(counter2.RequiredCount(), 5);
    EXPECT_EQ(counter2.CurrentCount(), 1);
    EXPECT_EQ(SavedRecord(counter2), countBytes);

    vxTrigger_EntityName* named =
        SpawnTrigger<vxTrigger_EntityName>(Keys({{"name", "en"}, {"entityname", "x"}, {"triggerFirst", "1"}}));
    const std::vector<char> nameBytes = SavedRecord(*named);
    vxTrigger_EntityName named2;
    RestoreRecord(named2, nameBytes);
    EXPECT_TRUE(named2.TriggerFirst());
    EXPECT_EQ(SavedRecord(named2), nameBytes);
    // A record two bytes short must raise an error rather than restore in part without notice.
    std::vector<char> cut(nameBytes.begin(), nameBytes.end() - 2);
    vxTrigger_EntityName broken;
    EXPECT_NE(ErrorOf([&] { RestoreRecord(broken, cut); }), "");
}

}  // namespace
