// The actor's script events: the table's definitions against the engine's and the script
// declarations, in order, and the handlers of the walking IK, the stop of sounds, the head,
// the flags and pain. The actor's own spawn is not in yet: the tests set the head and the legs
// as the spawn would.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptTypes.h"
#include "tests/game/ScriptDeclarationsSupport.h"
#include "tests/game/actors/IKTestSupport.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// ---- the definitions ----

struct DefinitionCase {
    // The key that ties the three sources together: the engine's definition is looked up by it,
    // the handler row must carry it and the script declaration must spell it.
    const char* name;
    // One letter for each argument, in order; an empty string means the event takes none.
    const char* args;
    // The letter of the return type, or 0 for an event that returns nothing.
    char returns;
};

// The table in its order; the last is the entity's own definition.
const DefinitionCase definitions[] = {
    {"enableEyeFocus", "", 0},   {"disableEyeFocus", "", 0},
    {"footstep", "", 0},         {"leftFoot", "", 0},
    {"rightFoot", "", 0},        {"EnableWalkIK", "", 0},
    {"DisableWalkIK", "", 0},    {"EnableLegIK", "d", 0},
    {"DisableLegIK", "d", 0},    {"stopAnim", "dd", 0},
    {"playAnim", "ds", 'd'},     {"playCycle", "ds", 'd'},
    {"idleAnim", "ds", 'd'},     {"setSyncedAnimWeight", "ddf", 0},
    {"setBlendFrames", "dd", 0}, {"getBlendFrames", "d", 'd'},
    {"animState", "dsd", 0},     {"getAnimState", "d", 's'},
    {"inAnimState", "ds", 'd'},  {"finishAction", "s", 0},
    {"animDone", "dd", 'd'},     {"overrideAnim", "d", 0},
    {"enableAnim", "dd", 0},     {"preventPain", "f", 0},
    {"disablePain", "", 0},      {"enablePain", "", 0},
    {"getPainAnim", "", 's'},    {"setAnimPrefix", "s", 0},
    {"hasAnim", "ds", 'f'},      {"checkAnim", "ds", 0},
    {"chooseAnim", "ds", 's'},   {"animLength", "ds", 'f'},
    {"animDistance", "ds", 'f'}, {"hasEnemies", "", 'd'},
    {"nextEnemy", "E", 'e'},     {"closestEnemyToPoint", "v", 'e'},
    {"setNextState", "s", 0},    {"setState", "s", 0},
    {"getState", "", 's'},       {"getHead", "", 'e'},
    {"isOnScreen", "", 'd'},     {"isXlocked", "", 'd'},
    {"stopSound", "dd", 0},
};
const size_t NUM_DEFINITIONS = sizeof(definitions) / sizeof(definitions[0]);
// The last row, "stopSound", is left out because it isn't declared in the actors' section of the
// script definitions: 43 rows give 42 own ones.
const size_t NUM_OWN_DEFINITIONS = NUM_DEFINITIONS - 1;

class ActorEventDefinitionsTest : public GameSystemTest {};

TEST_F(ActorEventDefinitionsTest, TheTableInOrderWithItsLettersAgainstTheEngineAndTheScripts) {
    const std::vector<std::string> declared = SectionOfTheDefinitionsFile("actors");
    // Fatal on a mismatch, because the loop below indexes the declarations by row and a shorter
    // list would be read past its end.
    ASSERT_EQ(declared.size(), NUM_OWN_DEFINITIONS);
    int rows = 0;
    // The callback table has no stored length; a row with a null event ends it. The rows are
    // counted before the loop below indexes the table.
    for (const vxEventCallback* cb = vxActor::eventCallbacks; cb->event; cb++) {
        rows++;
    }
    ASSERT_EQ(rows, static_cast<int>(NUM_DEFINITIONS));

    for (size_t i = 0; i < NUM_DEFINITIONS; i++) {
        const DefinitionCase& c = definitions[i];
        SCOPED_TRACE(c.name);
        // Looked up by name alone, so a missing definition stops the test here, before the pointer
        // is used.
        const vxEventDef* ev = vxEventDef::FindEvent(c.name);
        ASSERT_NE(ev, nullptr);
        EXPECT_STREQ(ev->GetArgFormat(), c.args);
        EXPECT_EQ(ev->GetReturnType(), c.returns);
        EXPECT_STREQ(vxActor::eventCallbacks[i].event->GetName(), c.name) << "row " << i + 1;
        // The row and the name lookup must lead to the same event number, not merely to two
        // definitions with equal names.
        EXPECT_EQ(vxActor::eventCallbacks[i].event->GetEventNum(), ev->GetEventNum());
        EXPECT_TRUE(vxActor::Type.RespondsTo(*ev));
        if (i < NUM_OWN_DEFINITIONS) {
            EXPECT_FALSE(vxEntity::Type.RespondsTo(*ev)) << "only actors answer it";
            // The declaration is rebuilt from the letters: for "ds" the type of 'd', then ", ",
            // then the type of 's'. The comma is skipped only at the first letter, so an event
            // without arguments ends as "name()".
            std::string expected = std::string(ScriptType(c.returns)) + " " + c.name + "(";
            for (const char* a = c.args; *a; a++) {
                expected += std::string(a == c.args ? "" : ", ") + ScriptType(*a);
            }
            EXPECT_EQ(declared[i], expected + ")") << "declaration " << i + 1;
        }
    }
    // The three foot events share a handler; the actor answers "stopSound" with its own.
    const vxEventDef* stopSound = vxEventDef::FindEvent("stopSound");
    // The entity answers this event as well, so the actor's override shows only in the two types
    // having different handlers.
    EXPECT_NE(vxActor::Type.Handler(*stopSound), vxEntity::Type.Handler(*stopSound));
    EXPECT_EQ(vxActor::Type.Handler(AI_Footstep), vxActor::Type.Handler(AI_LeftFoot));
    EXPECT_EQ(vxActor::Type.Handler(AI_Footstep), vxActor::Type.Handler(AI_RightFoot));
    // The entity's and the figure's events stay available.
    EXPECT_TRUE(vxActor::Type.RespondsTo(*vxEventDef::FindEvent("getName")));
    EXPECT_TRUE(vxActor::Type.RespondsTo(EV_Gib));
    EXPECT_EQ(vxEventDef::DefinitionError(), nullptr);
}

// ---- the handlers ----

const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

// An actor whose head and legs the test sets up.
class vxEventTestActor : public vxActor {
public:
    void SetHead(vxAFAttachment* ent) { head = ent; }
    // Safe to call again: legs that are initialized already are left as they are. The animation
    // named here has to be one that the fixture's "legs" model declares.
    void InitLegs() {
        if (!walkIK.IsInitialized()) {
            walkIK.Init(this, "ik_pose", vxVec3(0, 0, 0));
        }
    }
    const vxIK_Walk& Legs() const { return walkIK; }
    void SetPainAnim(const char* name) { painAnim = name; }
    int PainTime() const { return painTime; }
};

// The record below calls this to make instances. It has to create the test's own class, or the
// cast in SpawnActor would be invalid.
vxClass* NewEventTestActor() { return new vxEventTestActor; }

// Registers the test actor as a class for as long as the object lives. Its spawn, save and restore
// functions are those of vxActor and it adds no events, so whatever it answers comes from the
// parent's table.
class vxScopedActorClass {
public:
    vxScopedActorClass() {
        // The class system is down while the record is added, then started again so that its setup
        // takes the new type in.
        vxClass::ShutdownClasses();
        record.reset(new vxClassRecord(
            "vxEventTestActor", "vxActor", noEvents, NewEventTestActor, static_cast<classSpawnFunc_t>(&vxActor::Spawn),
            static_cast<classSaveFunc_t>(&vxActor::Save), static_cast<classRestoreFunc_t>(&vxActor::Restore)));
        vxClass::InitClasses();
    }
    ~vxScopedActorClass() {
        vxClass::ShutdownClasses();
        // The record goes between shutdown and restart, so the restarted class system holds no
        // pointer to it.
        record.reset();
        vxClass::InitClasses();
    }
    vxClassRecord& Type() { return *record; }

private:
    // Held by pointer because its lifetime must begin and end inside the bodies above. A plain
    // member would be built before the shutdown and destroyed after the restart.
    std::unique_ptr<vxClassRecord> record;
};

class ActorEventsTest : public AnimatedEntityTest {
protected:
    ActorEventsTest() {
        files.files["anims/legs.md5anim"] = LegsAnimText();
        models.models["models/legs.md5mesh"] = MakeLegs();
        animDecls.Define("legs", "{\n    mesh models/legs.md5mesh\n    anim ik_pose anims/legs.md5anim\n}\n");
        game.program = &program;
        program.Startup(nullptr);
    }
    ~ActorEventsTest() override {
        // Entities go first, while the class record and the script program still exist: both are
        // members, destroyed only after this body has run.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        // The game belongs to the base fixture and outlives the program, so its pointer is cleared
        // here.
        game.program = nullptr;
    }

    // The keys are taken by value, since the model and the leg keys are added to them before the
    // spawn.
    vxEventTestActor* SpawnActor(vxDict keys) {
        keys.Set("model", "legs");
        AddLegKeys(keys);
        return static_cast<vxEventTestActor*>(game.CreateEntityInstance(actorClass.Type(), &keys));
    }
    // What the last event returned, as the script would read it.
    float ReturnedFloat() const { return *program.returnDef->value.floatPtr; }
    // Gives -1 where the reference leads to no entity.
    int ReturnedEntityNum() const {
        const vxEntity* ent = vxInterpreter::EntityFromReference(*program.returnDef->value.intPtr);
        return ent ? ent->entityNumber : -1;
    }
    std::string ReturnedString() const { return program.returnStringDef->value.stringPtr; }

    vxScopedActorClass actorClass;
    vxScriptProgram program;
};

// The steps run on one actor and each starts from the legs that the step before left enabled, so
// their order matters.
TEST_F(ActorEventsTest, LegIKEventsSetTheLegsAndNumbersOutsideTheLegsOnlyWarn) {
    vxEventTestActor* ent = SpawnActor(Keys({{"name", "walker"}}));
    ent->InitLegs();
    ASSERT_EQ(ent->Legs().NumLegs(), 2);
    const struct {
        const vxEventDef* ev;
        int leg;  // -2: no argument
        // The enabled legs as a bit mask, leg n being bit n. Enabling leg 1 after all are off
        // gives 2, enabling walking IK gives 3 for both legs, and disabling leg 0 leaves 2.
        int legs;
        bool warns;
    } steps[] = {
        {&AI_DisableWalkIK, -2, 0, false}, {&AI_EnableLegIK, 1, 2, false},      {&AI_EnableLegIK, 2, 2, true},
        {&AI_EnableLegIK, -1, 2, true},    {&AI_EnableLegIK, 1 << 30, 2, true}, {&AI_EnableWalkIK, -2, 3, false},
        {&AI_DisableLegIK, 0, 2, false},   {&AI_DisableLegIK, 5, 2, true},      {&AI_DisableLegIK, -7, 2, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.ev->GetName()) + " " + std::to_string(s.leg));
        // Cleared at each step, so the count below belongs to that event alone.
        game.warnings.clear();
        if (s.leg == -2) {
            ent->ProcessEventNow(s.ev);
        } else {
            ent->ProcessEventNow1(s.ev, s.leg);
        }
        EXPECT_EQ(ent->Legs().EnabledLegs(), s.legs);
        EXPECT_EQ(game.warnings.size(), s.warns ? 1u : 0u);
    }
}

TEST_F(ActorEventsTest, StopSoundOnTheVoiceSilencesTheHeadToo) {
    vxEventTestActor* ent = SpawnActor(Keys({{"name", "talker"}, {"snd_talk", "talk"}}));
    vxDict headKeys = Keys({{"name", "talker_head"}, {"snd_talk", "talk"}});
    vxAFAttachment* head = static_cast<vxAFAttachment*>(game.CreateEntityInstance(vxAFAttachment::Type, &headKeys));
    ent->SetHead(head);
    ent->PlaySoundByKey("snd_talk", 1, 0, false, nullptr);
    head->PlaySoundByKey("snd_talk", 1, 0, false, nullptr);
    const struct {
        int channel;
        // Stop calls expected on that channel: on channel 1 one from the actor and one from the
        // head, elsewhere the actor's only.
        int stops;
    } cases[] = {{1, 2}, {2, 1}, {0, 1}, {3, 1}};
    for (const auto& c : cases) {
        // The sounds aren't started again between cases. What is counted is the stop calls made,
        // not the sounds that were still playing.
        sounds.calls.clear();
        ent->ProcessEventNow2(vxEventDef::FindEvent("stopSound"), c.channel, 0);
        int stops = 0;
        for (const std::string& call : sounds.calls) {
            // The comparison adds 1 for a stop on exactly this channel, so other recorded calls
            // don't count.
            stops += call == "stop " + std::to_string(c.channel);
        }
        EXPECT_EQ(stops, c.stops) << c.channel;
    }
}

TEST_F(ActorEventsTest, TheHeadFlagsAndPainAnimAsScriptsReadThem) {
    vxEventTestActor* ent = SpawnActor(Keys({{"name", "watcher"}}));
    ent->ProcessEventNow(&AI_GetHead);
    EXPECT_EQ(ReturnedEntityNum(), -1) << "no head";

    vxDict headKeys = Keys({{"name", "watcher_head"}});
    vxAFAttachment* head = static_cast<vxAFAttachment*>(game.CreateEntityInstance(vxAFAttachment::Type, &headKeys));
    ent->SetHead(head);
    ent->ProcessEventNow(&AI_GetHead);
    EXPECT_EQ(ReturnedEntityNum(), head->entityNumber);
    // The actor isn't told to drop its head; its own reference must notice the removal.
    game.RemoveEntity(head->entityNumber);
    ent->ProcessEventNow(&AI_GetHead);
    EXPECT_EQ(ReturnedEntityNum(), -1) << "a removed head is the null entity";

    for (bool on : {false, true}) {
        ent->SetOnScreen(on);
        // Set opposite to the on-screen flag, so a handler that read the wrong one of the two
        // would fail.
        ent->SetXLocked(!on);
        ent->ProcessEventNow(&AI_IsOnScreen);
        EXPECT_EQ(ReturnedFloat(), on ? 1.0f : 0.0f);
        ent->ProcessEventNow(&AI_IsXlocked);
        EXPECT_EQ(ReturnedFloat(), on ? 0.0f : 1.0f);
    }

    ent->ProcessEventNow(&AI_GetPainAnim);
    // With no pain animation set, the event falls back to this name.
    EXPECT_EQ(ReturnedString(), "pain") << "none chosen yet";
    ent->SetPainAnim("pain_chest");
    ent->ProcessEventNow(&AI_GetPainAnim);
    EXPECT_EQ(ReturnedString(), "pain_chest");

    game.time = 3000;
    // The argument is in seconds and the clock in milliseconds: 3000 + 1.25 * 1000 = 4250.
    ent->ProcessEventNow1(&AI_PreventPain, 1.25f);
    EXPECT_EQ(ent->PainTime(), 4250);
    // 1.9 ms becomes 1, giving 3001. The earlier 4250 is replaced, so a shorter pause also
    // overrides a longer one.
    ent->ProcessEventNow1(&AI_PreventPain, 0.0019f);
    EXPECT_EQ(ent->PainTime(), 3001) << "truncated";
    // Beyond the clock's range the pause lasts for ever rather than wrapping into the past.
    ent->ProcessEventNow1(&AI_PreventPain, 1e30f);
    EXPECT_EQ(ent->PainTime(), INT_MAX);
    ent->ProcessEventNow1(&AI_PreventPain, -1e30f);
    // The negative span is limited to INT_MIN before the time is added, and adding 3000 to that
    // can't overflow.
    EXPECT_EQ(ent->PainTime(), 3000 + INT_MIN) << "long past";
}

}  // namespace
