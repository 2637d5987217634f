// Effect entities on a fake clock with recording render and sound worlds: the timeline's delays,
// random delays, durations, restarts, fades and fading, firing by name, activation spacing, the
// snapshot to a client, save and restore, starting on an entity, and the teleporter.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "framework/decls/DeclFX.h"
#include "game/SysCvar.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "tests/game/items/ProjectileTestSupport.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

// Effect declarations by name and index; everything else as the entity tests' declarations.
class vxFxDecls : public vxEntityDecls {
public:
    // The position in this list is the declaration's index, which is what a snapshot carries; Decl
    // relies on appending in order.
    std::vector<vxDeclFX*> fxs;
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        if (type != DECL_FX) {
            return nullptr;
        }
        for (vxDeclFX* fx : fxs) {
            if (vxStr::CompareNoCase(fx->GetName(), name) == 0) {
                return fx;
            }
        }
        return nullptr;
    }
    int GetNumDecls(declType_t type) override { return type == DECL_FX ? static_cast<int>(fxs.size()) : 0; }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_FX && index >= 0 && index < GetNumDecls(type) ? fxs[index] : nullptr;
    }
};

// Emitters found again by their index, so saved lights keep their reference sound.
class vxIndexedSoundWorld : public vxNamedSoundWorld {
public:
    vxSoundEmitter* EmitterForIndex(int index) override {
        // Index 1 finds the first emitter and any other index finds none, so a test that restores
        // a sound must work with the first emitter alone. Index 0 counts as a slot, hence the one
        // extra in the number of emitters.
        return index == 1 && !emitters.empty() ? emitters.front().get() : nullptr;
    }
    int NumEmitters() const override { return static_cast<int>(emitters.size()) + 1; }
};

// Actions last a second unless a test says otherwise, so the timeline outlives a few frames.
vxFXAction Action(int type, float delay = 0.0f, float duration = 1.0f) {
    vxFXAction a;
    a.type = type;
    a.delay = delay;
    // A duration of 0 means no end: the timeline's light with 0.5 s of delay and no duration is
    // still shown 3 s after the start, and a sound like that counts as endless.
    a.duration = duration;
    a.mediaName = "media";
    return a;
}

class EntityFxTest : public ProjectileTest {
protected:
    EntityFxTest() : installedFx(declManager, &fxDecls), installedSounds(gameSoundWorld, &indexedSounds) {
        indexedSounds.names = &fxDecls.slots;
        g_skipFX.SetBool(false);
    }
    // The entities go before the sound world their emitters belong to.
    ~EntityFxTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        g_skipFX.SetBool(false);
    }

    // A declaration of that name holding the actions.
    vxDeclFX* Decl(const char* name, std::vector<vxFXAction> list) {
        std::unique_ptr<vxDeclFX> fx(new vxDeclFX);
        // The index is the list's size before the append below, so the record has to be made
        // first.
        records.emplace_back(new vxDeclRecordDouble(fx.get(), name, DECL_FX, static_cast<int>(fxDecls.fxs.size())));
        for (const vxFXAction& a : list) {
            fx->actions.Append(a);
        }
        fxDecls.fxs.push_back(fx.get());
        owned.push_back(std::move(fx));
        return owned.back().get();
    }
    vxEntityFx* SpawnFx(std::initializer_list<std::pair<const char*, const char*>> keys) {
        vxDict args;
        for (const auto& kv : keys) {
            args.Set(kv.first, kv.second);
        }
        return Spawn<vxEntityFx>(args);
    }
    // Runs frames until the clock reaches ms, thinking the entity each frame.
    void RunTo(vxEntity* ent, int ms) {
        while (game.time < ms) {
            Frames(ent, 1);
        }
    }
    int Count(const std::vector<std::string>& calls, const std::string& prefix) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    vxFxDecls fxDecls;
    vxScopedGlobal<vxDeclManager> installedFx;
    vxIndexedSoundWorld indexedSounds;
    vxScopedGlobal<vxSoundWorld> installedSounds;
    std::vector<std::unique_ptr<vxDeclFX>> owned;
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
};

TEST_F(EntityFxTest, TimelineRunsEachActionByItsDelayDurationAndRestart) {
    // The range replaces the given delay of 0 with a draw between 1 and 2 s; the restart set below
    // arms the action again after it ends, with a new draw.
    vxFXAction random = Action(FX_MODEL, 0.0f, 1.0f);
    random.randomMin = 1.0f;
    random.randomMax = 2.0f;
    random.restart = 1.0f;
    // A negative delay keeps the action out of the normal run; it waits for the fade.
    vxFXAction fading = Action(FX_MODEL, -1.0f);
    fading.fadeOut = 1.0f;
    vxFXAction once = Action(FX_PARTICLE, 0.0f, 0.5f);
    // The states below are read by position in this list: 0 the light, 1 the random model, 2 the
    // fading model, 3 the particle.
    Decl("fx/timeline", {Action(FX_LIGHT, 0.5f, 0.0f), random, fading, once});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/timeline"}, {"start", "1"}, {"manualRemove", "1"}});
    ASSERT_TRUE(fx && fx->Fx());
    const int start = game.time;

    struct Step {
        int at;            // ms after the start
        bool light;        // the light is presented
        bool fadingModel;  // the negative-delay model is presented
    };
    // The light is due at 500 ms. Frames of 16 ms check it at 400, when it is still off, and at
    // 528, the first frame past 520; at 3008 it is still on.
    const Step steps[] = {{400, false, false}, {520, true, false}, {3000, true, false}};
    const float firstDelay = fx->ActionStates()[1].delay;
    EXPECT_GE(firstDelay, 1.0f);
    EXPECT_LT(firstDelay, 2.0f);
    for (const Step& s : steps) {
        RunTo(fx, start + s.at);
        EXPECT_EQ(s.light, fx->ActionStates()[0].lightDefHandle != -1) << s.at;
        EXPECT_EQ(s.fadingModel, fx->ActionStates()[2].modelDefHandle != -1) << s.at;
    }
    // The random model fired between 1 and 2 s, ended a second later and drew a new delay.
    EXPECT_NE(-1, fx->ActionStates()[1].modelDefHandle);
    // With a first draw of 1.4, for example, the model is shown from about 1.4 to 2.4 s and the
    // next delay is drawn then, so by 3 s the stored delay must differ.
    EXPECT_NE(firstDelay, fx->ActionStates()[1].delay);
    EXPECT_GE(fx->ActionStates()[1].delay, 1.0f);
    EXPECT_NE(-1, fx->ActionStates()[1].start);
    // The particle without restart ended but stays presented until the clean-up.
    EXPECT_EQ(-1, fx->ActionStates()[3].start);
    EXPECT_NE(-1, fx->ActionStates()[3].modelDefHandle);

    // Only the fade runs the negative-delay action, at once.
    fx->FadeOut();
    EXPECT_TRUE(fx->Fading());
    Frames(fx, 1);
    EXPECT_NE(-1, fx->ActionStates()[2].modelDefHandle);
}

TEST_F(EntityFxTest, FadesBringTheLevelUpOrDownOverTheirSeconds) {
    vxFXAction in = Action(FX_MODEL, 0.0f, 5.0f);
    in.fadeIn = 1.0f;
    vxFXAction out = Action(FX_MODEL, 0.0f, 5.0f);
    out.fadeOut = 1.0f;
    vxFXAction light = Action(FX_LIGHT, 0.0f, 5.0f);
    light.fadeIn = 2.0f;
    light.lightTint.Set(1.0f, 0.5f, 0.0f);
    Decl("fx/fades", {in, out, light});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/fades"}, {"start", "1"}});
    Advance(16);
    const int start = fx->ActionStates()[0].start;
    ASSERT_NE(-1, start);
    struct Case {
        int at;
        float in, out, lightRed;
    };
    // Each level is the time since the start over the fade's seconds, kept within 0 and 1. At 250
    // ms that is 0.25 / 1 in, 1 - 0.25 = 0.75 out, and 0.25 / 2 = 0.125 for the light. At 1500 ms
    // the two models have reached 1 and 0 while the light is at 0.75.
    const Case cases[] = {{250, 0.25f, 0.75f, 0.125f}, {500, 0.5f, 0.5f, 0.25f}, {1500, 1.0f, 0.0f, 0.75f}};
    for (const Case& c : cases) {
        // The clock jumps without frames; the durations of 5 s keep the actions running through
        // the last check at 1500 ms.
        game.time = start + c.at;
        fx->Run(game.time);
        const vxFXActionState& a = fx->ActionStates()[0];
        const vxFXActionState& b = fx->ActionStates()[1];
        const vxFXActionState& l = fx->ActionStates()[2];
        EXPECT_NEAR(c.in, world.records[a.modelDefHandle].shaderParms[0], 1e-4f) << c.at;
        EXPECT_NEAR(c.out, world.records[b.modelDefHandle].shaderParms[2], 1e-4f) << c.at;
        // The recording world counts light handles from 1, while model handles index their records
        // directly. The tint (1, 0.5, 0) scales the level, so green is half of red.
        EXPECT_NEAR(c.lightRed, world.lightRecords[l.lightDefHandle - 1].shaderParms[0], 1e-4f) << c.at;
        EXPECT_NEAR(c.lightRed * 0.5f, world.lightRecords[l.lightDefHandle - 1].shaderParms[1], 1e-4f) << c.at;
    }
}

TEST_F(EntityFxTest, FireByNameZeroesOnlyTheNamedActionsDelay) {
    vxFXAction firing = Action(FX_SOUND, 0.0f, 0.0f);
    // Written in capitals to show that the match with "later" ignores case.
    firing.fire = "LATER";
    vxFXAction later = Action(FX_MODEL, 5.0f);
    later.name = "later";
    vxFXAction unnamed = Action(FX_MODEL, 5.0f);  // the declaration names it "<none>"
    Decl("fx/fire", {firing, later, unnamed});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/fire"}, {"start", "1"}});
    // Two frames are 32 ms, far short of the 5 s delay, so the named model can be there by then
    // only because the sound set its delay to 0.
    Frames(fx, 2);
    EXPECT_EQ(0.0f, fx->ActionStates()[1].delay);
    EXPECT_NE(-1, fx->ActionStates()[1].modelDefHandle);
    EXPECT_EQ(5.0f, fx->ActionStates()[2].delay);
    EXPECT_EQ(-1, fx->ActionStates()[2].modelDefHandle);
    EXPECT_TRUE(fx->HasEndlessSound());
}

TEST_F(EntityFxTest, ActivationsWithinTheActionDelayAreIgnored) {
    Decl("fx/short", {Action(FX_MODEL, 0.0f, 1.0f)});
    struct Case {
        const char* actionDelay;
        int lockout;      // ms after the first activation that the next one is taken
        int secondAfter;  // ms after the first activation
        bool restarted;
    };
    // A delay of "for good" holds the trigger at the end of the clock instead of wrapping it
    // into the past, where every later activation would be taken.
    const Case cases[] = {{"0", 1, 0, false},      {"0", 1, 16, true},          {"0.5", 500, 300, false},
                          {"0.5", 500, 520, true}, {"1e30", -1, 600000, false}, {"1e30", -1, 2000000000, false}};
    // The clock is not put back between cases. The jump of 2000000000 comes last and still ends
    // below INT_MAX, 2147483647; a further case after it with such a jump would overflow the time.
    for (const Case& c : cases) {
        vxEntityFx* fx = SpawnFx({{"fx", "fx/short"}, {"triggered", "1"}, {"fxActionDelay", c.actionDelay}});
        fx->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(fx));
        const int first = fx->Started();
        // Even a delay of 0 locks out the same millisecond: the next trigger time is one past the
        // start, so an activation 16 ms later is taken and one at the same time is not.
        EXPECT_EQ(c.lockout < 0 ? INT_MAX : first + c.lockout, fx->NextTriggerTime()) << c.actionDelay;
        game.time += c.secondAfter;
        fx->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(fx));
        EXPECT_EQ(c.restarted, fx->Started() != first) << c.actionDelay << " " << c.secondAfter;
        game.RemoveEntity(fx->entityNumber);
        vxEvent::ClearEventList();
    }
}

TEST_F(EntityFxTest, KillEndsTheTimelineAndRemovesOrWaits) {
    Decl("fx/kill", {Action(FX_LIGHT, 0.0f, 0.5f), Action(FX_MODEL, 0.25f, 0.5f)});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/kill"}, {"start", "1"}});
    Advance(16);
    // The timeline's length: the latest delay plus duration.
    EXPECT_EQ(750, fx->FxLength());
    EXPECT_EQ(game.time + 750, PostedAt(fx, &EV_Fx_KillFx));
    Frames(fx, 49);
    EXPECT_EQ(-1, fx->Started());
    // One free each: the kill must release the light and the model exactly once, even though the
    // light's own time ran out earlier, at 500 ms.
    EXPECT_EQ(1, Count(world.lights, "free"));
    EXPECT_EQ(1, Count(world.calls, "free"));
    EXPECT_NE(-1, PostedAt(fx, &EV_ImmediateRemove));

    vxEntityFx* manual = SpawnFx({{"fx", "fx/kill"}, {"start", "1"}, {"manualRemove", "1"}, {"triggered", "1"}});
    manual->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(manual));
    // manualRemove leaves the end to someone else, so an activation posts no kill.
    EXPECT_EQ(-1, PostedAt(manual, &EV_Fx_KillFx));
}

TEST_F(EntityFxTest, ToggleFadesOutAndTheFadeSchedulesTheKill) {
    vxFXAction faded = Action(FX_MODEL, 0.0f, 1.5f);
    faded.fadeOut = 1.0f;
    vxFXAction longer = Action(FX_MODEL, 0.0f, 3.0f);  // no fade-out: not part of the fade's length
    Decl("fx/toggle", {Action(FX_SOUND, 0.0f, 0.0f), faded, longer});
    // With toggle set, activations alternate: the first starts, the second fades, the third starts
    // again. manualRemove keeps the first from posting a kill, so the one found later comes from
    // the fade.
    vxEntityFx* fx = SpawnFx({{"fx", "fx/toggle"}, {"triggered", "1"}, {"manualRemove", "1"}, {"toggle", "1"}});
    fx->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(fx));
    EXPECT_FALSE(fx->Fading());
    EXPECT_EQ(-1, PostedAt(fx, &EV_Fx_KillFx));
    Frames(fx, 2);
    EXPECT_EQ(1, Count(indexedSounds.calls, "start"));
    fx->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(fx));
    EXPECT_TRUE(fx->Fading());
    EXPECT_EQ(game.time + 1500, PostedAt(fx, &EV_Fx_KillFx));
    // The endless sound fades; a restart while fading stops it and plays it again.
    EXPECT_EQ(1, Count(indexedSounds.calls, "fade"));
    game.time += 16;
    fx->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(fx));
    EXPECT_FALSE(fx->Fading());
    EXPECT_EQ(1, Count(indexedSounds.calls, "stop"));
    fx->Run(game.time);
    EXPECT_EQ(2, Count(indexedSounds.calls, "start"));
}

TEST_F(EntityFxTest, ASiblingOutsideTheActionsIsIgnored) {
    vxFXAction stray = Action(FX_MODEL);
    // The two actions have positions 0 and 1, so 7 and -5 point past either end; each action must
    // then present with its own light or model.
    stray.linkedAction = 7;
    vxFXAction before = Action(FX_LIGHT);
    before.linkedAction = -5;
    Decl("fx/stray", {before, stray});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/stray"}, {"start", "1"}});
    Frames(fx, 2);
    EXPECT_NE(-1, fx->ActionStates()[0].lightDefHandle);
    EXPECT_NE(-1, fx->ActionStates()[1].modelDefHandle);
}

TEST_F(EntityFxTest, SkipFxTurnsEveryPathOff) {
    Decl("fx/any", {Action(FX_MODEL)});
    g_skipFX.SetBool(true);
    vxRecordingPlayer* player = SpawnPlayer();
    EXPECT_EQ(nullptr, vxEntityFx::StartFxOnEntity("fx/any", nullptr, nullptr, player, true, true, -1));
    // The key that starts an effect at spawn must obey the switch as well: no declaration is set
    // and the effect stays unstarted.
    vxEntityFx* fx = SpawnFx({{"fx", "fx/any"}, {"start", "1"}});
    Advance(16);
    fx->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(fx));
    fx->Think();
    EXPECT_EQ(nullptr, fx->Fx());
    EXPECT_EQ(-1, fx->Started());
    g_skipFX.SetBool(false);
    EXPECT_EQ(nullptr, vxEntityFx::StartFxOnEntity("", nullptr, nullptr, player, true, true, -1));
    EXPECT_EQ(nullptr, vxEntityFx::StartFxOnEntity(nullptr, nullptr, nullptr, player, true, true, -1));
}

TEST_F(EntityFxTest, StartOnEntityPlacesBindsAndStarts) {
    Decl("fx/on", {Action(FX_MODEL)});
    vxEntity* host = Plain("host");
    host->PlaceAt(vxVec3(10.0f, 20.0f, 30.0f));
    // Null for origin and axis means the host's own, so the model ends up at (10, 20, 30). The
    // first flag asks for the binding: it is the one that differs in the second start.
    vxEntityFx* fx = vxEntityFx::StartFxOnEntity("fx/on", nullptr, nullptr, host, true, true, -1);
    ASSERT_TRUE(fx);
    EXPECT_EQ(host, fx->GetBindMaster());
    Advance(16);
    Frames(fx, 1);
    ASSERT_NE(-1, fx->ActionStates()[0].modelDefHandle);
    const vxVec3 origin = world.records[fx->ActionStates()[0].modelDefHandle].origin;
    EXPECT_NEAR(10.0f, origin.x, 1e-3f);
    EXPECT_NEAR(30.0f, origin.z, 1e-3f);

    const vxVec3 at(1.0f, 2.0f, 3.0f);
    vxEntityFx* loose = vxEntityFx::StartFxOnEntity("fx/on", &at, nullptr, host, false, true, -1);
    ASSERT_TRUE(loose);
    EXPECT_EQ(nullptr, loose->GetBindMaster());
    EXPECT_NEAR(2.0f, loose->PhysicsObject()->GetOrigin().y, 1e-4f);
}

TEST_F(EntityFxTest, MissingLaunchAndShockwaveDefinitionsOnlyWarn) {
    vxFXAction launch = Action(FX_LAUNCH);
    launch.mediaName = "projectile_none";
    vxFXAction shock = Action(FX_SHOCKWAVE);
    shock.mediaName = "<none>";
    Decl("fx/launch", {launch, shock});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/launch"}, {"start", "1"}});
    Frames(fx, 3);
    const std::vector<std::string> expected = {"projectile 'projectile_none' not found",
                                               "shockwave 'func_shockwave' not found"};
    EXPECT_EQ(expected, game.warnings);
    EXPECT_TRUE(fx->ActionStates()[0].launched);
}

TEST_F(EntityFxTest, SnapshotStartsAClientUnlessLateOrUnknown) {
    // Takes index 0, so that fx/net gets index 1 and a wrong index would show as the wrong
    // declaration.
    Decl("fx/other", {Action(FX_MODEL)});
    Decl("fx/net", {Action(FX_MODEL)});
    vxEntityFx* server = SpawnFx({{"fx", "fx/net"}, {"start", "1"}});
    Advance(16);
    const vxSnapshotBits bits(*server);
    struct Case {
        int clientLag;  // ms the client's clock is past the start
        bool plays;
    };
    // A start up to and including 1000 ms ago is still played; 1500 ms is too late and the client
    // stays without a declaration.
    const Case cases[] = {{500, true}, {1000, true}, {1500, false}};
    const int startTime = server->Started();
    for (const Case& c : cases) {
        game.isClient = true;
        vxEntityFx* client = SpawnFx({});
        game.time = startTime + c.clientLag;
        bits.ReadInto(*client);
        EXPECT_EQ(c.plays, client->Fx() == server->Fx()) << c.clientLag;
        // A late client is left with a start of 0, unlike the -1 of a client that does not know
        // the index.
        EXPECT_EQ(c.plays ? startTime : 0, client->Started()) << c.clientLag;
        game.isClient = false;
        game.time = startTime;
        game.RemoveEntity(client->entityNumber);
    }

    // An index the client lacks: a warning, and the effect stays idle.
    fxDecls.fxs.pop_back();
    game.isClient = true;
    vxEntityFx* client = SpawnFx({});
    // The snapshot names index 1, while the list now ends at 0; owned still holds the dropped
    // declaration, so the server's pointer stays valid.
    bits.ReadInto(*client);
    game.isClient = false;
    EXPECT_EQ(nullptr, client->Fx());
    EXPECT_EQ(-1, client->Started());
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_EQ("FX at index 1 not found", game.warnings.back());
}

TEST_F(EntityFxTest, SaveRestoreSaveGivesTheSameBytesAndReaddsWhatIsPresented) {
    vxFXAction light = Action(FX_LIGHT);
    light.lightTint.Set(1.0f, 1.0f, 1.0f);
    // The last model is 9 s away and must not be presented by the restore, since it was not shown
    // when saved.
    Decl("fx/save", {light, Action(FX_MODEL), Action(FX_SOUND, 0.0f, 2.0f), Action(FX_MODEL, 9.0f)});
    vxEntityFx* fx = SpawnFx({{"fx", "fx/save"}, {"start", "1"}, {"manualRemove", "1"}});
    Frames(fx, 2);
    const std::vector<char> saved = SavedRecord(*fx);
    vxEntityFx* copy = SpawnFx({});
    // Counted after the copy has spawned idle, so the single record added comes from the restore
    // presenting the light again.
    const size_t lightsBefore = world.lightRecords.size();
    RestoreRecord(*copy, saved);
    EXPECT_EQ(saved, SavedRecord(*copy));
    EXPECT_EQ(lightsBefore + 1, world.lightRecords.size());
    EXPECT_NE(-1, copy->ActionStates()[1].modelDefHandle);
    EXPECT_EQ(-1, copy->ActionStates()[3].modelDefHandle);
    EXPECT_TRUE(copy->ManualRemove());

    // A declaration that changed since the save: set up again from it.
    owned[0]->actions.Append(Action(FX_DECAL));
    vxEntityFx* changed = SpawnFx({});
    RestoreRecord(*changed, saved);
    // The record was saved with four actions and the declaration now has five, so the saved states
    // do not fit: the effect takes new ones, with nothing presented until the next run.
    EXPECT_EQ(5, changed->ActionStates().Num());
    EXPECT_EQ(-1, changed->ActionStates()[1].modelDefHandle);
    changed->Run(game.time);
    EXPECT_NE(-1, changed->ActionStates()[1].modelDefHandle);
}

TEST_F(EntityFxTest, TeleporterSendsItsActivatorAndIgnoresNone) {
    Decl("fx/tele", {Action(FX_SOUND, 0.0f, 1.0f)});
    vxRecordingPlayer* player = SpawnPlayer();
    vxDict keys = Keys({{"fx", "fx/tele"}, {"triggered", "1"}, {"angle", "90"}, {"forceChangeXpos", "1"}});
    vxTeleporter* tele = Spawn<vxTeleporter>(keys);
    ASSERT_TRUE(tele);
    tele->PlaceAt(vxVec3(64.0f, 0.0f, 0.0f));
    tele->ProcessEventNow1(&EV_Fx_Action, static_cast<vxEntity*>(nullptr));
    EXPECT_TRUE(player->calls.empty());
    tele->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(player));
    Advance(16);
    ASSERT_FALSE(game.warnings.empty());
    // The warning does not stop the teleport: the checks after it find the player sent to the
    // teleporter's place, facing the yaw of its "angle" key.
    EXPECT_EQ("vxTeleporter with forceChangeXpos = 1 but no targets!", game.warnings.back());
    EXPECT_EQ(tele, player->teleportDestination);
    EXPECT_NEAR(64.0f, player->teleportOrigin.x, 1e-4f);
    EXPECT_NEAR(90.0f, player->teleportAngles.yaw, 1e-4f);
}

// With a target the teleporter also starts the player's forced move towards it: 300 ms of block
// time, not abortable, ground-only only when "totalForce" is set.
TEST_F(EntityFxTest, TeleporterWithATargetStartsTheForcedMoveTowardsIt) {
    Decl("fx/tele", {Action(FX_SOUND, 0.0f, 1.0f)});
    vxRecordingPlayer* player = SpawnPlayer();
    // The move starts from where the player's body stands.
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72)));
    player->physics.SetClipModel(new vxClipModel(trm), 1.0f);
    // Any named entity serves as a target; an effect without a declaration does nothing by itself.
    vxEntity* lane = SpawnFx({{"name", "lane_1"}});
    ASSERT_TRUE(lane);
    vxTeleporter* tele = Spawn<vxTeleporter>(
        Keys({{"fx", "fx/tele"}, {"triggered", "1"}, {"forceChangeXpos", "1"}, {"target", "lane_1"}}));
    ASSERT_TRUE(tele);
    // Called by hand to turn the target name into the entity spawned above; without a target the
    // teleporter would only warn, as in the test before.
    tele->FindTargets();
    tele->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(player));
    Advance(16);
    EXPECT_EQ(tele, player->teleportDestination);
    EXPECT_EQ(lane, player->forcedMoveTarget.GetEntity());
    EXPECT_FALSE(player->forcedMoveAbortable);
    EXPECT_FALSE(player->forcedMoveGroundOnly) << "without \"totalForce\"";
}

}  // namespace
