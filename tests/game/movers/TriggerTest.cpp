// The trigger base and the multi trigger: spawn keys, touch and activation acceptance, the
// lockout timelines, contents, the script call, saves and the overlay.
#include <gtest/gtest.h>

#include <climits>

#include "game/movers/Trigger.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/movers/TriggerTestSupport.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// The shipped script definitions, which every compiled text starts from.
struct ShippedScript : ScriptTest {
    static std::string Definitions() { return ShippedDefinitions(); }
};

class TriggerTest : public MoverTriggerTest {
protected:
    TriggerTest() { game.defs["test_ent"] = Keys({{"spawnclass", "vxSpawnTestEntity"}}); }

    // A 16-unit multi trigger at the origin that targets "rec".
    vxTrigger_Multi* SpawnMulti(vxDict keys) {
        // Replaces a box given by the caller. The target is filled in when the key is absent, so
        // an explicit empty target gives a trigger that fires nothing.
        keys.Set("mins", "-8 -8 -8");
        keys.Set("maxs", "8 8 8");
        if (!keys.FindKey("name")) {
            keys.Set("name", "trig");
        }
        if (!keys.FindKey("target")) {
            keys.Set("target", "rec");
        }
        vxTrigger_Multi* trigger = Spawn<vxTrigger_Multi>(keys);
        Service();  // finds the targets
        return trigger;
    }
};

TEST_F(TriggerTest, SpawnKeysAndTheTouchFilter) {
    struct Case {
        vxDict keys;
        bool players, others;
    };
    // The keys rank in this order: anyTouch beats noTouch and noClient, and noTouch beats
    // noClient. The text "true" reads as the integer 0, so the last row behaves like the defaults.
    const Case cases[] = {
        {Keys({}), true, false},
        {Keys({{"anyTouch", "1"}, {"noTouch", "1"}, {"noClient", "1"}}), true, true},
        {Keys({{"noTouch", "1"}, {"noClient", "1"}}), false, false},
        {Keys({{"noClient", "1"}}), false, true},
        {Keys({{"anyTouch", "true"}}), true, false},  // a boolean reads an integer
    };
    int n = 0;
    for (const Case& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", ("t" + std::to_string(n++)).c_str());
        vxTrigger_Multi* t = SpawnMulti(keys);
        // The counter has already moved on, so a failure prints the row's index plus one.
        EXPECT_EQ(t->TouchPlayers(), c.players) << n;
        EXPECT_EQ(t->TouchOthers(), c.others) << n;
    }
    vxTrigger_Multi* t = SpawnMulti(Keys({{"name", "plain"}}));
    EXPECT_EQ(t->Wait(), 0.5f);
    EXPECT_EQ(t->Random(), 0.0f);
    EXPECT_EQ(t->Delay(), 0.0f);
    EXPECT_EQ(t->RandomDelay(), 0.0f);
    EXPECT_EQ(t->NextFireTime(), 0);
    EXPECT_STREQ(t->Requires(), "");
    EXPECT_FALSE(t->TriggerFirst());
    EXPECT_EQ(t->PhysicsObject()->GetContents(), CONTENTS_TRIGGER);
    EXPECT_EQ(t->ScriptFunction(), nullptr);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(TriggerTest, RandomSpreadsReachingTheirBaseAreClamped) {
    struct Case {
        const char *wait, *random, *delay, *randomDelay;
        float random2, randomDelay2;
        Texts warnings;
    };
    // A spread that reaches its base is replaced by the base less 1, whatever it was: a wait of
    // 0.5 gives -0.5 for a random of both 1 and 0.5, and a delay of 2 gives 1. Equality is enough
    // to clamp, and a spread below its base, such as 1.5 under 2, stays as given.
    const Case cases[] = {
        {"0.5", "1", "0", "0", -0.5f, 0.0f, {"vxTrigger_Multi 'c' at (16 -32 8) has random >= wait"}},
        {"0.5",
         "0.5",
         "2",
         "2",
         -0.5f,
         1.0f,
         {"vxTrigger_Multi 'c' at (16 -32 8) has random >= wait",
          "vxTrigger_Multi 'c' at (16 -32 8) has random_delay >= delay"}},
        {"-1", "3", "-1", "3", 3.0f, 3.0f, {}},  // negative bases clamp nothing
        {"2", "1.5", "1", "0.5", 1.5f, 0.5f, {}},
        // A NaN spread made every lockout NaN, which converts to 0: the trigger fired every frame.
        {"1",
         "nan",
         "1",
         "-inf",
         0.0f,
         0.0f,
         {"entity 'c': \"random\" \"nan\" is not a number; 0 is used",
          "entity 'c': \"random_delay\" \"-inf\" is not a number; 0 is used"}},
    };
    for (const Case& c : cases) {
        game.warnings.clear();
        // The fractions of the origin show that warnings print it in whole units: 16.2 and 7.6
        // become 16 and 8.
        vxTrigger_Multi* t = SpawnMulti(Keys({{"name", "c"},
                                              {"origin", "16.2 -32 7.6"},
                                              {"wait", c.wait},
                                              {"random", c.random},
                                              {"delay", c.delay},
                                              {"random_delay", c.randomDelay}}));
        EXPECT_EQ(t->Random(), c.random2) << c.wait << " " << c.random;
        EXPECT_EQ(t->RandomDelay(), c.randomDelay2) << c.delay << " " << c.randomDelay;
        EXPECT_EQ(game.warnings, c.warnings);
        // Each row spawns its trigger under the same name, which the warnings quote, so the old
        // one has to go first.
        t->PostEventAfterMs(&EV_Remove, 0);
        Service();
    }
}

// Who fires a trigger by touch, and what an activation does, one row per case.
TEST_F(TriggerTest, TheAcceptanceMatrix) {
    enum Who { PLAYER, MONSTER, SPECTATOR, NOBODY };
    enum How { TOUCH, ACTIVATE };
    struct Case {
        const char* what;
        vxDict keys;
        Who who;
        How how;
        float yaw;
        bool fires;
    };
    // The trigger faces yaw 0, so the yaw column is the angle off its direction. The default limit
    // lets 30 pass and stops 31 to both sides. Facing and required items are tested on players
    // alone: a monster, or no activator, passes both. The player carries no item, so a row with
    // "requires" refuses it by touch and by activation.
    const Case cases[] = {
        {"default player", Keys({}), PLAYER, TOUCH, 0, true},
        {"default monster", Keys({}), MONSTER, TOUCH, 0, false},
        {"default spectator", Keys({}), SPECTATOR, TOUCH, 0, false},
        {"anyTouch player", Keys({{"anyTouch", "1"}}), PLAYER, TOUCH, 0, true},
        {"anyTouch monster", Keys({{"anyTouch", "1"}}), MONSTER, TOUCH, 0, true},
        {"anyTouch spectator", Keys({{"anyTouch", "1"}}), SPECTATOR, TOUCH, 0, false},
        {"noTouch player", Keys({{"noTouch", "1"}}), PLAYER, TOUCH, 0, false},
        {"noTouch monster", Keys({{"noTouch", "1"}}), MONSTER, TOUCH, 0, false},
        {"noTouch activation", Keys({{"noTouch", "1"}}), PLAYER, ACTIVATE, 0, true},
        {"noClient player", Keys({{"noClient", "1"}}), PLAYER, TOUCH, 0, false},
        {"noClient monster", Keys({{"noClient", "1"}}), MONSTER, TOUCH, 0, true},
        {"noClient spectator", Keys({{"noClient", "1"}}), SPECTATOR, TOUCH, 0, false},
        {"triggerFirst touch", Keys({{"triggerFirst", "1"}}), PLAYER, TOUCH, 0, false},
        {"triggerFirst activation arms only", Keys({{"triggerFirst", "1"}}), PLAYER, ACTIVATE, 0, false},
        {"facing 30", Keys({{"facing", "1"}}), PLAYER, TOUCH, 30, true},
        {"facing 31", Keys({{"facing", "1"}}), PLAYER, TOUCH, 31, false},
        {"facing -31", Keys({{"facing", "1"}}), PLAYER, TOUCH, -31, false},
        {"facing 31 with limit 40", Keys({{"facing", "1"}, {"angleLimit", "40"}}), PLAYER, TOUCH, 31, true},
        {"facing monster", Keys({{"facing", "1"}, {"anyTouch", "1"}}), MONSTER, TOUCH, 90, true},
        {"facing activation", Keys({{"facing", "1"}}), PLAYER, ACTIVATE, 31, false},
        {"requires player without", Keys({{"requires", "key_red"}, {"removeItem", "1"}}), PLAYER, TOUCH, 0, false},
        {"requires monster", Keys({{"requires", "key_red"}, {"removeItem", "1"}, {"noClient", "1"}}), MONSTER, TOUCH, 0,
         true},
        {"requires activation by player", Keys({{"requires", "key_red"}}), PLAYER, ACTIVATE, 0, false},
        {"requires and facing, no activator", Keys({{"requires", "key_red"}, {"facing", "1"}}), NOBODY, ACTIVATE, 0,
         true},
        {"flashlight volume still answers touches", Keys({{"flashlight_trigger", "1"}}), PLAYER, TOUCH, 0, true},
    };
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    int n = 0;
    for (const Case& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", ("t" + std::to_string(n++)).c_str());
        vxTrigger_Multi* t = SpawnMulti(keys);
        // Both are set for each row, so a spectator or a turned view does not carry over into the
        // next one.
        player->spectating = c.who == SPECTATOR;
        player->viewAngles = vxAngles(0, c.yaw, 0);
        // The casts give the branches the common type that the conditional operator needs.
        vxEntity* who = c.who == MONSTER  ? static_cast<vxEntity*>(monster)
                        : c.who == NOBODY ? nullptr
                                          : static_cast<vxEntity*>(player);
        rec->activations.clear();
        if (c.how == TOUCH) {
            Touch(t, who);
        } else {
            Activate(t, who);
        }
        EXPECT_EQ(rec->activations.size(), c.fires ? 1u : 0u) << c.what;
        if (c.fires) {
            // The clock stays at 1000 for the whole matrix. Each row has its own trigger, so no
            // lockout from an earlier row interferes.
            EXPECT_EQ(rec->activations[0], std::string(who ? who->Name() : "null") + "@1000") << c.what;
        }
        t->PostEventAfterMs(&EV_Remove, 0);
        Service();
    }
}

TEST_F(TriggerTest, TheLatchArmsAndToggles) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxTrigger_Multi* first = SpawnMulti(Keys({{"name", "first"}, {"triggerFirst", "1"}}));
    // A touch refused by the latch starts no lockout, and neither does the activation that clears
    // it. That is why the third call, still in the same frame, can fire.
    Touch(first, player);
    Activate(first, player);  // arms only
    EXPECT_TRUE(rec->activations.empty());
    EXPECT_FALSE(first->TriggerFirst());
    Touch(first, player);
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});

    rec->activations.clear();
    vxTrigger_Multi* toggle = SpawnMulti(Keys({{"name", "toggle"}, {"toggleTriggerFirst", "1"}}));
    Touch(toggle, player);
    EXPECT_TRUE(toggle->TriggerFirst()) << "re-armed by the touch that fired";
    // Well past the 500 ms lockout, so it must be the latch that refuses the next touch.
    Advance(1000);
    Touch(toggle, player);
    EXPECT_EQ(rec->activations.size(), 1u);
    // Clears the latch without firing, and the touch after it fires at 2000. The two expected
    // activations are therefore both touches.
    Activate(toggle, player);
    Touch(toggle, player);
    EXPECT_EQ(rec->activations, (Texts{"player1@1000", "player1@2000"}));
}

// The keys of the acceptance are read at each touch: a change between touches counts at once.
TEST_F(TriggerTest, KeysChangedBetweenTouchesCountAtTheNextTouch) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxTrigger_Multi* t = SpawnMulti(Keys({{"name", "changing"}}));
    // One degree beyond the default limit of 30, which does not matter until the facing key is
    // set.
    player->viewAngles = vxAngles(0, 31, 0);
    Touch(t, player);
    EXPECT_EQ(rec->activations.size(), 1u) << "no facing test yet";
    // Lets the first firing's lockout run out, so that a refusal can be put down to the new key.
    Advance(1000);
    t->spawnArgs.Set("facing", "1");
    Touch(t, player);
    EXPECT_EQ(rec->activations.size(), 1u) << "31 degrees off with the default limit";
    // Set in the same frame as the refused touch. The next touch fires, which also shows that a
    // refusal for facing starts no lockout.
    t->spawnArgs.Set("angleLimit", "40");
    Touch(t, player);
    EXPECT_EQ(rec->activations.size(), 2u) << "within the new limit";
    EXPECT_FALSE(t->TriggerFirst());
    Advance(1000);
    t->spawnArgs.Set("toggleTriggerFirst", "1");
    Touch(t, player);
    EXPECT_EQ(rec->activations.size(), 3u);
    EXPECT_TRUE(t->TriggerFirst()) << "re-armed by the new key";
}

TEST_F(TriggerTest, Timelines) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");

    // Defaults: fires at once, then 500 ms of lockout.
    vxTrigger_Multi* plain = SpawnMulti(Keys({{"name", "plain"}}));
    Touch(plain, player);
    EXPECT_EQ(plain->NextFireTime(), 1500);
    Touch(plain, player);
    // Reaches 1496, 4 ms inside the lockout. The touch at exactly 1500 is accepted: the trigger is
    // free from its next fire time on, not just after it.
    Advance(496);
    Touch(plain, player);
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});
    Advance(4);
    Touch(plain, player);
    EXPECT_EQ(rec->activations, (Texts{"player1@1000", "player1@1500"}));

    // The random spread: one draw per firing, after the targets.
    rec->activations.clear();
    // A random of 1 over a wait of 0.5 is clamped to -0.5 at the spawn, so the lockout ranges over
    // 0.5 plus or minus 0.5 seconds.
    vxTrigger_Multi* spread = SpawnMulti(Keys({{"name", "spread"}, {"wait", "0.5"}, {"random", "1"}}));
    ASSERT_EQ(spread->Random(), -0.5f);
    // A second generator started from the game's seed predicts each draw. Equal seeds at the end
    // prove that the four firings took one draw apiece and nothing else drew.
    vxRandomGenerator expected(game.random.GetSeed());
    for (int i = 0; i < 4; i++) {
        Touch(spread, player);
        const int lockout = static_cast<int>((0.5f - 0.5f * expected.CRandomFloat()) * 1000.0f);
        EXPECT_EQ(spread->NextFireTime(), game.time + lockout) << i;
        EXPECT_GT(lockout, 0);
        EXPECT_LE(lockout, 1000);
        // Moves to the next multiple of 16 beyond the lockout: 500 gives 512, and 512 gives 528.
        // The next touch is therefore never refused.
        Advance(lockout + 16 - lockout % 16);
    }
    EXPECT_EQ(game.random.GetSeed(), expected.GetSeed()) << "one draw per firing";

    // Delay 2: the event at T + 2000, the lockout to T + 2001, then the wait from the firing.
    rec->activations.clear();
    vxTrigger_Multi* delayed = SpawnMulti(Keys({{"name", "delayed"}, {"delay", "2"}}));
    const int t = game.time;
    const int seed = game.random.GetSeed();
    Touch(delayed, player);
    EXPECT_EQ(PostedAt(delayed, &EV_TriggerAction), t + 2000);
    // One millisecond past the queued event, so touches made while it is pending cannot post
    // another.
    EXPECT_EQ(delayed->NextFireTime(), t + 2001);
    EXPECT_NE(game.random.GetSeed(), seed) << "the spread is drawn even when it is 0";
    Advance(1984);
    EXPECT_TRUE(rec->activations.empty());
    Advance(16);
    EXPECT_EQ(rec->activations, Texts{"player1@" + std::to_string(t + 2000)});
    // The wait starts anew when the delayed action runs: 2000 for the delay plus 500 for the
    // default wait, in place of the earlier 2001.
    EXPECT_EQ(delayed->NextFireTime(), t + 2500);

    // The delay's spread lengthens the lockout, never the firing.
    vxTrigger_Multi* spreadDelay =
        SpawnMulti(Keys({{"name", "spreadDelay"}, {"delay", "1"}, {"random_delay", "0.5"}, {"target", ""}}));
    // Brings the predicting generator level with the game again, since the delayed trigger above
    // has drawn in the meantime.
    expected.SetSeed(game.random.GetSeed());
    Touch(spreadDelay, player);
    EXPECT_EQ(PostedAt(spreadDelay, &EV_TriggerAction), game.time + 1000);
    EXPECT_EQ(spreadDelay->NextFireTime(),
              game.time + 1 + static_cast<int>((1.0f + 0.5f * expected.CRandomFloat()) * 1000.0f));
}

// A touch sent now and one posted and serviced at once reach the trigger alike: on every scene
// the same activations at the same times after the start, and the same draws. The scenes'
// second target goes away and comes back as a new entity under its name, which the trigger
// never found.
TEST_F(TriggerTest, TouchesNowAndPostedAgreeOnEveryScene) {
    struct Scene {
        const char* name;
        vxDict keys;
    };
    const Scene scenes[] = {
        {"plain", Keys({})},
        {"waiting", Keys({{"wait", "1"}, {"random", "0.5"}})},
        {"delayed", Keys({{"delay", "0.1"}, {"random_delay", "0.05"}})},
        {"latched", Keys({{"toggleTriggerFirst", "1"}})},
        {"once", Keys({{"wait", "-1"}})},
        {"others", Keys({{"noClient", "1"}})},
    };
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxTraceResult trace;
    // No real contact lies behind these touches, so the trace that is passed along is cleared to
    // defined bytes.
    memset(static_cast<void*>(&trace), 0, sizeof(trace));
    // "name@ms after the start" per activation of both targets, then the generator's seed.
    auto run = [&](const Scene& scene, bool posted) {
        // Scene and mode go into the entity names, so the posted run cannot find the targets left
        // by the direct one. The log holds the activator's name, which is the player in both, and
        // so stays comparable.
        const std::string tag = std::string(scene.name) + (posted ? "_posted" : "_now");
        const std::string first = "a_" + tag;
        const std::string second = "b_" + tag;
        vxActivationRecorder* a = SpawnRecorder(first.c_str());
        // An entity pointer reads null once its entity is gone. The trigger needs one as well,
        // because the "once" scene removes it in the middle of the run.
        vxEntityPtr<vxEntity> b;
        b = SpawnRecorder(second.c_str());
        vxDict keys = scene.keys;
        keys.Set("name", ("t_" + tag).c_str());
        keys.Set("target", first.c_str());
        keys.Set("target1", second.c_str());
        vxEntityPtr<vxEntity> trigger;
        trigger = SpawnMulti(keys);
        // Both runs start from the same seed, and the log ends with the final one, so a difference
        // in the number of draws shows even where the activations agree.
        game.random.SetSeed(77);
        const int start = game.time;
        Texts log;
        // Turns "player1@1320" into "player1@320" for a run that started at 1000. The clock is not
        // reset between runs, so just these relative times can be compared.
        auto note = [&](const vxActivationRecorder* rec) {
            for (const std::string& text : rec->activations) {
                const size_t at = text.find('@');
                log.push_back(text.substr(0, at) + "@" + std::to_string(std::stoi(text.substr(at + 1)) - start));
            }
        };
        vxActivationRecorder* reborn = nullptr;
        for (int frame = 0; frame < 80; frame++) {
            if (frame == 20) {
                // The recorder's list dies with it, so it has to be copied into the log before the
                // entity is removed.
                note(static_cast<vxActivationRecorder*>(b.GetEntity()));
                game.RemoveEntity(b.GetEntity()->entityNumber);
            } else if (frame == 24) {
                reborn = SpawnRecorder(second.c_str());
            } else if (frame == 40 && trigger.GetEntity()) {
                // Clears the latch of the "latched" scene, and is the one thing that fires in
                // "others", where the player's touches do not count. In "once" the trigger is
                // already gone, hence the test for null.
                Activate(trigger.GetEntity(), player);
            }
            vxEntity* t = trigger.GetEntity();
            if (t && posted) {
                // Posted with no delay, the touch is delivered by the service below, before the
                // clock moves. Both modes thus reach the trigger at the same game time.
                t->PostEventAfterMs2(&EV_Touch, 0, vxEventArg(static_cast<const vxEntity*>(player)),
                                     vxEventArg(&trace));
            } else if (t) {
                Touch(t, player);
            }
            Service();
            Advance(16);
        }
        note(a);
        note(reborn);
        log.push_back("seed " + std::to_string(game.random.GetSeed()));
        return log;
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const Texts now = run(scene, false);
        // The seed line is always there, so more than one line means that the scene had at least
        // one activation and the comparison is not between two empty runs.
        EXPECT_GT(now.size(), 1u);
        EXPECT_EQ(run(scene, true), now);
    }
}

TEST_F(TriggerTest, HugeWaitsAndDelaysLockTheTriggerForGood) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    // A plain cast of 1e33 ms wrapped into the past: the trigger fired every frame, and each
    // touch of the delayed one posted another event until the pool ran out.
    vxTrigger_Multi* waiting = SpawnMulti(Keys({{"name", "waiting"}, {"wait", "1e30"}}));
    vxTrigger_Multi* delayed = SpawnMulti(Keys({{"name", "delayed"}, {"delay", "1e30"}, {"target", ""}}));
    for (int i = 0; i < 50; i++) {
        Touch(waiting, player);
        Touch(delayed, player);
        Advance(16);
    }
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});
    EXPECT_EQ(waiting->NextFireTime(), INT_MAX);
    EXPECT_EQ(delayed->NextFireTime(), INT_MAX);
    // Walks the whole event queue and counts the actions pending for the delayed trigger. The
    // fifty touches must have left a single one.
    int posted = 0;
    for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
        posted += ev->GetObject() == delayed && ev->GetDef() == &EV_TriggerAction;
    }
    EXPECT_EQ(posted, 1);
}

TEST_F(TriggerTest, ANegativeWaitFiresOnceAndRemovesTheTrigger) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxTrigger_Multi* once = SpawnMulti(Keys({{"name", "once"}, {"wait", "-1"}}));
    // Used for the lookups in the entity table, since the trigger's own pointer is stale once the
    // service has removed it.
    const int number = once->entityNumber;
    const int seed = game.random.GetSeed();
    Touch(once, player);
    Touch(once, player);
    // Locked for good: a player spawned inside touches it again in the next frame, before the
    // event service that removes it.
    EXPECT_EQ(once->NextFireTime(), TRIGGER_SPENT);
    // Moves the clock by hand. Advance would also run the queued events, and with them the
    // removal, so the touch in between could not be made.
    game.time += 16;
    Touch(once, player);
    EXPECT_EQ(game.random.GetSeed(), seed) << "no spread is drawn";
    // The removal is posted, not done on the spot, so the trigger still exists when its own touch
    // handling returns.
    EXPECT_EQ(game.entities[number], once) << "not inside the touch";
    Service();
    EXPECT_EQ(game.entities[number], nullptr);
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});
}

TEST_F(TriggerTest, TriggerWithSelfPassesTheTrigger) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    // With this key the targets get the trigger as activator in place of the player, so the
    // recorder notes the trigger's name.
    vxTrigger_Multi* self = SpawnMulti(Keys({{"name", "selfish"}, {"triggerWithSelf", "1"}}));
    Touch(self, player);
    EXPECT_EQ(rec->activations, Texts{"selfish@1000"});
}

TEST_F(TriggerTest, ContentsEnableAndDisable) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxTrigger_Multi* beam = SpawnMulti(Keys({{"name", "beam"}, {"flashlight_trigger", "1"}}));
    // The flashlight bit replaces the ordinary trigger bit; it is not added to it.
    EXPECT_EQ(beam->PhysicsObject()->GetContents(), CONTENTS_FLASHLIGHT_TRIGGER);
    // Disabling clears the contents and switches the clip model off as well. Neither plays a part
    // in an activation, which still fires the targets.
    beam->ProcessEventNow(&EV_Disable);
    EXPECT_EQ(beam->PhysicsObject()->GetContents(), 0);
    EXPECT_FALSE(beam->PhysicsObject()->GetClipModel()->IsEnabled());
    Activate(beam, player);
    EXPECT_EQ(rec->activations.size(), 1u) << "a disabled trigger still answers activation";
    beam->ProcessEventNow(&EV_Enable);
    EXPECT_EQ(beam->PhysicsObject()->GetContents(), CONTENTS_TRIGGER) << "enable always sets the trigger bit";
    EXPECT_TRUE(beam->PhysicsObject()->GetClipModel()->IsEnabled());
}

TEST_F(TriggerTest, TheCallKeyStartsAThreadAtTheNextService) {
    vxScriptFiles files;
    files.files["script/vorn_defs.script"] = ShippedScript::Definitions();
    // Installed until the end of the test, so the definitions can be read from memory when Startup
    // runs.
    vxScopedGlobal<vxFileSystem> filesInstalled(fileSystem, &files);
    vxScopedGlobal<vxLibFileSystem> libFilesInstalled(vxLib::fileSystem, &files);
    std::unique_ptr<vxScriptProgram> program(new vxScriptProgram);
    game.program = program.get();
    program->Startup(nullptr);
    ASSERT_EQ(ErrorOf([&] { program->CompileText("test.script", "void opened() {}\n", false); }), "");
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxTrigger_Multi* calls = SpawnMulti(Keys({{"name", "calls"}, {"call", "opened"}, {"target", ""}}));
    ASSERT_NE(calls->ScriptFunction(), nullptr);
    EXPECT_STREQ(calls->ScriptFunction()->Name(), "opened");
    const int threads = vxThread::NumThreads();
    Touch(calls, player);
    // The touch just creates the thread. The function's body runs at the service after it, and
    // since it returns at once, the count then drops back.
    EXPECT_EQ(vxThread::NumThreads(), threads + 1);
    Service();
    EXPECT_EQ(vxThread::NumThreads(), threads) << "ran and ended";

    vxTrigger_Multi* lost = SpawnMulti(Keys({{"name", "lost"}, {"origin", "1 2 3"}, {"call", "missing"}}));
    EXPECT_EQ(lost->ScriptFunction(), nullptr);
    EXPECT_EQ(game.warnings, Texts{"trigger 'lost' at (1 2 3) calls unknown function 'missing'"});

    // A save names the function; a restore that cannot find it warns and fires without it.
    const std::vector<char> saved = SavedRecord(static_cast<const vxTrigger&>(*calls));
    // Without a program the saved name cannot be turned into a function. The restore still
    // succeeds, leaving the function null.
    game.program = nullptr;
    vxTrigger restored;
    // The name is set by hand because the warning quotes it, and this trigger was constructed
    // without being spawned.
    restored.SetName("calls");
    game.warnings.clear();
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.ScriptFunction(), nullptr);
    ASSERT_EQ(game.warnings.size(), 1u);
    // Just the text before and after the position is compared, so the test does not depend on the
    // origin that the restored trigger reports.
    EXPECT_EQ(game.warnings[0].find("vxTrigger_Multi 'calls' at ("), 0u);
    EXPECT_NE(game.warnings[0].find(") calls unknown function 'opened'"), std::string::npos);
    game.program = program.get();
    // The same bytes are read a second time with the program back, so the different outcome comes
    // from the lookup and not from the save.
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.ScriptFunction(), calls->ScriptFunction());
    // The program is a local and dies at the end of this test, before the fixture is torn down, so
    // the game must let go of it here.
    game.program = nullptr;
}

TEST_F(TriggerTest, SaveRestoreSaveGivesTheSameBytes) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    // Almost each key differs from its default, so a field that the restore skipped would stand
    // out. The numbers have exact float forms, which is why they can be compared for equality.
    vxTrigger_Multi* t = SpawnMulti(Keys({{"name", "saved"},
                                          {"wait", "2"},
                                          {"random", "1"},
                                          {"delay", "3"},
                                          {"random_delay", "0.25"},
                                          {"requires", "key_blue"},
                                          {"removeItem", "1"},
                                          {"noClient", "1"},
                                          {"triggerWithSelf", "1"}}));
    Activate(t, player);
    const std::vector<char> saved = SavedRecord(*t);
    // Constructed but not spawned: it has read no keys, so what the checks below find came from
    // the record.
    vxTrigger_Multi restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.Wait(), 2.0f);
    EXPECT_EQ(restored.Random(), 1.0f);
    EXPECT_EQ(restored.Delay(), 3.0f);
    EXPECT_EQ(restored.RandomDelay(), 0.25f);
    EXPECT_EQ(restored.NextFireTime(), t->NextFireTime());
    EXPECT_STREQ(restored.Requires(), "key_blue");
    EXPECT_EQ(restored.RemoveItem(), 1);
    EXPECT_FALSE(restored.TouchPlayers());
    EXPECT_TRUE(restored.TouchOthers());
    EXPECT_TRUE(restored.TriggerWithSelf());
    EXPECT_EQ(SavedRecord(restored), saved);
    // The record closes the save, its fields in their stored order, little-endian, whatever
    // their order in memory: wait, random, delay, random_delay, nextFireTime, requires,
    // removeItem, then touchPlayers, touchOthers, triggerFirst, triggerWithSelf.
    const unsigned int next = static_cast<unsigned int>(t->NextFireTime());
    const unsigned char record[] = {0,
                                    0,
                                    0,
                                    0x40,
                                    0,
                                    0,
                                    0x80,
                                    0x3f,
                                    0,
                                    0,
                                    0x40,
                                    0x40,
                                    0,
                                    0,
                                    0x80,
                                    0x3e,
                                    static_cast<unsigned char>(next),
                                    static_cast<unsigned char>(next >> 8),
                                    static_cast<unsigned char>(next >> 16),
                                    static_cast<unsigned char>(next >> 24),
                                    8,
                                    0,
                                    0,
                                    0,
                                    'k',
                                    'e',
                                    'y',
                                    '_',
                                    'b',
                                    'l',
                                    'u',
                                    'e',
                                    1,
                                    0,
                                    0,
                                    0,
                                    0,
                                    1,
                                    0,
                                    1};
    // Fatal, because with a shorter save the iterator below would start before the beginning of
    // the buffer. Comparing just the tail leaves the earlier part of the save, which belongs to
    // the base classes, out of this test.
    ASSERT_GE(saved.size(), sizeof(record));
    EXPECT_EQ(std::vector<unsigned char>(saved.end() - sizeof(record), saved.end()),
              std::vector<unsigned char>(record, record + sizeof(record)));

    // A truncated record is the stream's error, not a crash.
    std::vector<char> cut(saved.begin(), saved.end() - 3);
    vxTrigger_Multi broken;
    EXPECT_NE(ErrorOf([&] { RestoreRecord(broken, cut); }), "");
}

TEST_F(TriggerTest, TheOverlayDrawsLiveVolumesNearThePlayerOrItsTargets) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    game.localPlayer = player;
    SpawnRecorder("rec", "100 0 0");
    SpawnRecorder("farRec", "5000 0 0");
    // Within reach of the player at the origin, so it is drawn for itself. "aimed" at x = 4000 is
    // drawn because its target at 100 is near. "far" and "farAway" have neither, and "off" is
    // close by but disabled.
    vxTrigger_Multi* near = SpawnMulti(Keys({{"name", "near"}, {"origin", "64 0 0"}}));
    SpawnMulti(Keys({{"name", "far"}, {"origin", "3000 0 0"}, {"target", "farRec"}}));
    vxTrigger_Multi* farButAimed = SpawnMulti(Keys({{"name", "aimed"}, {"origin", "4000 0 0"}}));
    SpawnMulti(Keys({{"name", "farAway"}, {"origin", "6000 0 0"}, {"target", "farRec"}}));
    SpawnMulti(Keys({{"name", "off"}, {"origin", "32 0 0"}}))->ProcessEventNow(&EV_Disable);
    // Fatal, because without found targets the overlay would leave "aimed" out and draw no target
    // boxes.
    ASSERT_EQ(near->targets.Num(), 1);
    ASSERT_EQ(farButAimed->targets.Num(), 1);

    mapWorld.mapCalls.clear();
    vxTrigger::DrawTriggers();
    // Volumes are drawn one unit larger on all sides: 8 units around x = 64 become 55 to 73. Both
    // drawn triggers share a target, so its box at 100 appears twice, each time after the volume
    // it belongs to.
    const Texts expected = {"box 10.501 55 -9 -9 73 9 9 at 0 0 0 life 0", "box 0101 -4 -4 -4 4 4 4 at 100 0 0 life 0",
                            "box 10.501 3991 -9 -9 4009 9 9 at 0 0 0 life 0",
                            "box 0101 -4 -4 -4 4 4 4 at 100 0 0 life 0"};
    EXPECT_EQ(mapWorld.mapCalls, expected);
    // The game must not keep a pointer to the player when the fixture is torn down.
    game.localPlayer = nullptr;
}

}  // namespace
