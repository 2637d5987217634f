// The hurt, fade and touch triggers: shared hurt delays and switching, the fade's colour, time
// and late activation, and the touch volume's private copy, its per-frame script threads with
// their limit, and its save.
#include <gtest/gtest.h>

#include <memory>

#include "core/lib/Lib.h"

#include "game/movers/TriggerKinds.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/movers/TriggerTestSupport.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Notes each damage as "def@time" with who inflicted it; the rest of the entity as usual.
class vxDamageRecorder : public vxEntity {
public:
    // Null until the fixture's constructor stores the record of damageClass here. GetType answers
    // with it, so no recorder may be spawned before that.
    static vxClassRecord* type;
    static vxClass* Create() { return new vxDamageRecorder; }
    vxClassRecord* GetType() const override { return type; }

    // One text per Damage call, in call order. Nothing clears the list, so a case that wants an
    // empty one needs a freshly spawned victim.
    std::vector<std::string> damages;

    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName, float scale,
                int location) override {
        // A suffix appears when an argument differs from the plain hurt: no inflictor or attacker,
        // a zero direction, a scale of 1 and a location of -1. An expected text such as
        // damage_painTrigger@1000 therefore checks all six arguments and the game time in one
        // comparison.
        damages.push_back(std::string(damageDefName) + "@" + std::to_string(gameLocal->time) +
                          (inflictor || attacker ? " by someone" : "") + (dir == vxVec3(0, 0, 0) ? "" : " dir") +
                          (scale == 1.0f ? "" : " scaled") + (location == -1 ? "" : " located"));
    }
};
vxClassRecord* vxDamageRecorder::type = nullptr;
// Just the terminating null entry: the recorder adds no event callbacks to those of vxEntity.
const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

// A method, so the thread's entity is the script's self.
const char* const probeScript =
    "object touch_probe { void touched(); };\n"
    "void touch_probe::touched() { self.activate(self); }\n";

// Derives from the script fixture to reach its ShippedDefinitions. Definitions is static, so the
// helper is used without constructing a test.
struct ShippedScript : ScriptTest {
    static std::string Definitions() { return ShippedDefinitions(); }
};

class TriggerHurtTest : public MoverTriggerTest {
protected:
    TriggerHurtTest() { vxDamageRecorder::type = &damageClass.Type(); }
    // Entities go first, while damageClass and the script program still exist: members are
    // destroyed after this body, and the base fixture later still. The game's program pointer is
    // cleared because the program it points at dies with this fixture.
    ~TriggerHurtTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.localPlayer = nullptr;
        game.program = nullptr;
    }

    template <class T>
    T* SpawnTrigger(vxDict keys) {
        // The box is defaulted as a pair on the strength of mins alone, so a caller that gives
        // mins must give maxs too.
        if (!keys.FindKey("mins")) {
            keys.Set("mins", "-64 -64 -64");
            keys.Set("maxs", "64 64 64");
        }
        if (!keys.FindKey("name")) {
            keys.Set("name", "t");
        }
        // A target given by the caller is kept, even an empty one, which is how a test asks for a
        // trigger without targets.
        if (!keys.FindKey("target")) {
            keys.Set("target", "rec");
        }
        T* trigger = Spawn<T>(keys);
        // Runs the events that the spawn queued. The targets are found there, so a trigger handed
        // out earlier would have nothing to fire.
        Service();
        return trigger;
    }
    // Goes through the damage class's record directly, so no spawnclass key is needed. The cast
    // holds because that record's Create function makes a vxDamageRecorder.
    vxDamageRecorder* SpawnVictim(const char* name) {
        const vxDict keys = Keys({{"name", name}});
        return static_cast<vxDamageRecorder*>(game.CreateEntityInstance(damageClass.Type(), &keys));
    }
    // Compiles the text into a program the triggers find their "call" functions in.
    void CompileScript(const char* text) {
        // The definitions must be in place before Startup runs, and both file system globals are
        // redirected to these in-memory files just for this call. Compile before spawning a
        // trigger with a "call" key, because the trigger looks its function up in game.program.
        files.files["script/vorn_defs.script"] = ShippedScript::Definitions();
        vxScopedGlobal<vxFileSystem> filesInstalled(fileSystem, &files);
        vxScopedGlobal<vxLibFileSystem> libFilesInstalled(vxLib::fileSystem, &files);
        program.reset(new vxScriptProgram);
        game.program = program.get();
        program->Startup(nullptr);
        // A fatal assertion leaves this helper but not the test that called it, so after a compile
        // error the test still goes on.
        ASSERT_EQ(ErrorOf([&] { program->CompileText("test.script", text, false); }), "");
    }

    vxScopedEntityClass damageClass{"vxDamageRecorder", noEvents, vxDamageRecorder::Create};
    vxScriptFiles files;
    std::unique_ptr<vxScriptProgram> program;
};

TEST_F(TriggerHurtTest, HurtTimelines) {
    enum { TOUCH_A, TOUCH_B, ACTIVATE, WAIT_MS };
    struct Step {
        int what;
        int ms;
    };
    struct Case {
        const char* what;
        vxDict keys;
        std::vector<Step> steps;
        Texts damagesA, damagesB;
    };
    // In the first row A is hurt at 1000. At 1992 the second is not over and A's touch does
    // nothing; at 2008 it is, B takes the hurt, and A's touch in that same frame is refused
    // because the delay belongs to the trigger, not to the toucher.
    const Case cases[] = {
        {"defaults: once a second, shared by the touchers",
         Keys({}),
         {{TOUCH_A, 0}, {TOUCH_B, 0}, {WAIT_MS, 992}, {TOUCH_A, 0}, {WAIT_MS, 16}, {TOUCH_B, 0}, {TOUCH_A, 0}},
         {"damage_painTrigger@1000"},
         {"damage_painTrigger@2008"}},
        {"activate switches it off and on",
         Keys({}),
         {{ACTIVATE, 0}, {TOUCH_A, 0}, {ACTIVATE, 0}, {TOUCH_A, 0}},
         {"damage_painTrigger@1000"},
         {}},
        {"on 0: harmless until activated",
         Keys({{"on", "0"}}),
         {{TOUCH_A, 0}, {WAIT_MS, 2000}, {TOUCH_A, 0}, {ACTIVATE, 0}, {TOUCH_B, 0}},
         {},
         {"damage_painTrigger@3000"}},
        {"delay 0: every touch, also in one frame",
         Keys({{"delay", "0"}, {"def_damage", "damage_lava"}}),
         {{TOUCH_A, 0}, {TOUCH_A, 0}, {TOUCH_B, 0}},
         {"damage_lava@1000", "damage_lava@1000"},
         {"damage_lava@1000"}},
    };
    vxActivationRecorder* rec = SpawnRecorder("rec");
    int n = 0;
    for (const Case& c : cases) {
        // Each case starts at 1000 again, so the tables can hold plain times. Turning the clock
        // back is harmless here because the trigger and its victims are spawned anew for the case.
        game.time = 1000;
        vxDict keys = c.keys;
        keys.Set("name", ("hurt" + std::to_string(n++)).c_str());
        vxTrigger_Hurt* hurt = SpawnTrigger<vxTrigger_Hurt>(keys);
        EXPECT_EQ(hurt->PhysicsObject()->GetContents(), CONTENTS_TRIGGER);
        vxDamageRecorder* a = SpawnVictim("a");
        vxDamageRecorder* b = SpawnVictim("b");
        // The target outlives the cases, unlike the victims, so its list has to be emptied by hand
        // before the counts are compared.
        rec->activations.clear();
        for (const Step& s : c.steps) {
            if (s.what == TOUCH_A) {
                Touch(hurt, a);
            } else if (s.what == TOUCH_B) {
                Touch(hurt, b);
            } else if (s.what == ACTIVATE) {
                Activate(hurt, nullptr);
            } else {
                Advance(s.ms);
            }
        }
        // Done before the counts are compared, so that a firing without a toucher would show. The
        // delay 0 row matters most, since no running delay can hide such a firing there.
        Touch(hurt, nullptr);  // no toucher: nothing, no crash
        EXPECT_EQ(a->damages, c.damagesA) << c.what;
        EXPECT_EQ(b->damages, c.damagesB) << c.what;
        EXPECT_EQ(rec->activations.size(), c.damagesA.size() + c.damagesB.size()) << c.what << ": one per hurt";
        for (vxEntity* ent : {static_cast<vxEntity*>(hurt), static_cast<vxEntity*>(a), static_cast<vxEntity*>(b)}) {
            ent->PostEventAfterMs(&EV_Remove, 0);
        }
        Service();
    }

    // The hurt moves the next hurt time past the present, which gives the restore a value to bring
    // back. Comparing a second save with the first also covers fields that have no accessor used
    // here, such as the delay.
    vxTrigger_Hurt* saved = SpawnTrigger<vxTrigger_Hurt>(Keys({{"name", "saved"}, {"delay", "2.5"}}));
    Touch(saved, SpawnVictim("c"));
    const std::vector<char> bytes = SavedRecord(*saved);
    vxTrigger_Hurt restored;
    RestoreRecord(restored, bytes);
    EXPECT_TRUE(restored.On());
    EXPECT_EQ(restored.NextHurtTime(), saved->NextHurtTime());
    EXPECT_EQ(SavedRecord(restored), bytes);
}

TEST_F(TriggerHurtTest, FadeColourTimeAndLateTargets) {
    struct Case {
        vxDict keys;
        vxVec4 color;
        int ms;
    };
    // The times are the key's seconds in milliseconds: a fadeTime of 2 becomes 2000, and without
    // the key the fade lasts 500 ms. The default colour is opaque black.
    const Case cases[] = {
        {Keys({}), vxVec4(0, 0, 0, 1), 500},
        {Keys({{"fadeColor", "1 0 0 1"}, {"fadeTime", "2"}}), vxVec4(1, 0, 0, 1), 2000},
    };
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* lever = SpawnTest(Keys({{"name", "lever"}}));
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxTrigger_Fade* lost = SpawnTrigger<vxTrigger_Fade>(Keys({{"name", "lost"}}));
    Activate(lost, lever);
    // Twice the default fade time, so activations that were merely late would have arrived by now.
    Advance(1000);
    EXPECT_TRUE(rec->activations.empty()) << "no local player: no fade, no targets";

    game.localPlayer = player;
    int n = 0;
    for (const Case& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", ("fade" + std::to_string(n++)).c_str());
        vxTrigger_Fade* fade = SpawnTrigger<vxTrigger_Fade>(keys);
        rec->activations.clear();
        // The clock runs on from case to case, so the expected time is counted from here. The fade
        // itself is timed on realClientTime, while the targets wait on game time.
        const int t0 = game.time;
        Activate(fade, lever);
        EXPECT_EQ(player->screenView.fadeToColor, c.color);
        EXPECT_EQ(player->screenView.fadeTime, game.realClientTime + c.ms);
        // Stops one 16 ms frame short, at 484 of 500 ms in the first case, to show that the
        // targets wait for the end of the fade. They then see the lever, so the activator is kept
        // through the wait.
        Advance(c.ms - 16);
        EXPECT_TRUE(rec->activations.empty());
        Advance(16);
        EXPECT_EQ(rec->activations, Texts{"lever@" + std::to_string(t0 + c.ms)});
    }
}

class TriggerTouchTest : public TriggerHurtTest {
protected:
    TriggerTouchTest() { world.Load(); }
    // Removes the entities before the collision world they were placed in is freed, and ends the
    // script threads while their program still exists. The base destructor repeats the entity loop
    // and finds the slots empty.
    ~TriggerTouchTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxThread::Restart();
        world.Free();
    }
    vxActivationRecorder* Box(const char* name, const vxVec3& at) {
        vxActivationRecorder* ent = SpawnRecorder(name);
        PlaceBox(ent, at);
        return ent;
    }

    // One game frame of the trigger: the events due, its think, then the threads it started.
    void Frame(vxEntity* t) {
        // The order gives each activation the time of its own frame: the clock moves first, Think
        // starts the threads, and the last service runs them. With the clock at 1000, the first
        // frame notes 1016.
        Advance(16);
        t->Think();
        Service();
    }

    vxFloorCollisionWorld world;
};

TEST_F(TriggerTouchTest, ItRunsTheScriptForEachEntityInsideItsPrivateVolume) {
    CompileScript(probeScript);
    vxActivationRecorder* inside = Box("inside", vxVec3(20, 0, 0));
    vxActivationRecorder* outside = Box("outside", vxVec3(300, 0, 0));
    vxTrigger_Touch* t =
        SpawnTrigger<vxTrigger_Touch>(Keys({{"start_on", "1"}, {"call", "touch_probe::touched"}, {"target", ""}}));
    ASSERT_NE(t->TouchClipModel(), nullptr);
    // The volume tested in Think is the trigger's private copy. With no clip model left in its
    // physics, ContactTriggers cannot find the trigger, so the activations below come from its own
    // tests alone.
    EXPECT_EQ(t->PhysicsObject()->GetNumClipModels(), 0) << "out of the clip world";
    EXPECT_FALSE(inside->ContactTriggers()) << "no touches reach it";
    for (int i = 0; i < 3; i++) {
        Frame(t);
    }
    EXPECT_EQ(inside->activations, (Texts{"inside@1016", "inside@1032", "inside@1048"}))
        << "every frame, with the entity as self";
    EXPECT_TRUE(outside->activations.empty());

    t->ProcessEventNow(&EV_Disable);
    Frame(t);
    Frame(t);
    EXPECT_EQ(inside->activations.size(), 3u) << "disabled: no tests";
    Activate(t, nullptr);
    Frame(t);
    EXPECT_EQ(inside->activations.size(), 4u) << "activate switches it back on";
    Activate(t, nullptr);
    Frame(t);
    EXPECT_EQ(inside->activations.size(), 4u) << "and off";

    vxTrigger_Touch* silent = SpawnTrigger<vxTrigger_Touch>(Keys({{"name", "silent"}, {"start_on", "1"}}));
    // Called directly, without Think, while the box at x = 20 lies within the default 64 units.
    // There is an entity to start a thread for, so an unchanged count is down to the absent
    // function.
    const int threads = vxThread::NumThreads();
    silent->ActivateTouchingEntities();
    EXPECT_EQ(vxThread::NumThreads(), threads) << "no call function: nothing";
}

TEST_F(TriggerTouchTest, TheVolumeSurvivesASave) {
    CompileScript(probeScript);
    vxActivationRecorder* inside = Box("inside", vxVec3(-40, 30, 0));
    Box("outside", vxVec3(0, 200, 0));
    vxTrigger_Touch* t = SpawnTrigger<vxTrigger_Touch>(Keys({{"origin", "-20 20 0"},
                                                             {"mins", "-32 -32 0"},
                                                             {"maxs", "32 32 32"},
                                                             {"call", "touch_probe::touched"},
                                                             {"target", ""}}));
    const std::vector<char> bytes = SavedRecord(*t);
    t->PostEventAfterMs(&EV_Remove, 0);
    Service();

    vxTrigger_Touch* restored =
        SpawnTrigger<vxTrigger_Touch>(Keys({{"name", "restored"}, {"call", "touch_probe::touched"}}));
    RestoreRecord(*restored, bytes);
    ASSERT_NE(restored->TouchClipModel(), nullptr);
    // The saved volume spans x -52 to 12 and y -12 to 52. The restored trigger was spawned with
    // the default box at another origin, which would also hold the inside entity, so these two
    // checks are what prove that the volume came from the save.
    EXPECT_EQ(restored->TouchClipModel()->GetOrigin(), vxVec3(-20, 20, 0));
    EXPECT_EQ(restored->TouchClipModel()->GetBounds(), vxBounds(vxVec3(-32, -32, 0), vxVec3(32, 32, 32)));
    restored->ActivateTouchingEntities();
    Service();
    EXPECT_EQ(inside->activations, Texts{"inside@1000"});
    EXPECT_EQ(SavedRecord(*restored), bytes);

    std::vector<char> cut(bytes.begin(), bytes.end() - 5);
    EXPECT_NE(ErrorOf([&] { RestoreRecord(*restored, cut); }), "");
}

TEST_F(TriggerTouchTest, WaitingScriptsStopAtSixtyFourThreadsWithOneWarning) {
    CompileScript("void lingers() { sys.wait(100); }\n");
    vxActivationRecorder* rec = SpawnRecorder("rec");
    for (int i = 0; i < 8; i++) {
        Box(("box" + std::to_string(i)).c_str(), vxVec3(-40.0f + 10.0f * i, 0, 0));
    }
    vxTrigger_Touch* t =
        SpawnTrigger<vxTrigger_Touch>(Keys({{"name", "crowd"}, {"start_on", "1"}, {"call", "lingers"}}));
    // Counted relative to the threads already there. Eight boxes ask for eight threads a frame, so
    // the limit of 64 is full after eight frames and the other twelve are refused. The script's
    // wait outlasts the 320 ms that the loop takes.
    const int threads = vxThread::NumThreads();
    game.warnings.clear();
    for (int i = 0; i < 20; i++) {
        Frame(t);
    }
    EXPECT_EQ(vxThread::NumThreads(), threads + vxTrigger_Touch::MAX_LIVE_THREADS);
    EXPECT_EQ(game.warnings,
              Texts{"vxTrigger_Touch 'crowd' has 64 script threads running: no more start until some end"});
    EXPECT_EQ(rec->activations.size(), 8u * 20u) << "the targets still fire for every entity";

    // The last thread in the list was started by this trigger. Killing it frees one place, for
    // which all eight boxes compete in the next frame: one gets it, and the seven refusals add no
    // second warning.
    vxThread::KillThread(vxThread::ThreadByIndex(vxThread::NumThreads() - 1)->GetThreadNum());
    Service();
    Frame(t);
    EXPECT_EQ(vxThread::NumThreads(), threads + vxTrigger_Touch::MAX_LIVE_THREADS) << "room for one more";
    EXPECT_EQ(game.warnings.size(), 1u) << "one warning for the trigger";
}

}  // namespace
