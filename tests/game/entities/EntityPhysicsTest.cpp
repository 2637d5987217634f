// The trigger scans: which overlapping triggers are touched or interacted with, the trace the
// touch carries, signal 0 before the event, and handlers that remove the scanner or a trigger.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/TestEntities.h"
#include "tests/game/physics/PhysicsTestSupport.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

// Scans for triggers around a player entity and records what each trigger receives. Handlers
// append to this log, while script handlers and the game's own messages go to game.printed, so the
// two together show who was called and in what order. The fixture loads a small world, compiles
// the script and places the player before each test. Removals go through the entity table, from a
// trigger's hook or from a script that activates the killer, so they happen in the middle of a
// running scan.
std::vector<std::string> triggerLog;

// A trigger volume that records its <touch> and interact events and may run a hook after them.
class vxTriggerTestEntity : public vxEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxTriggerTestEntity; }
    vxClassRecord* GetType() const override { return type; }

    bool interacts = false;
    std::function<void()> afterEvent;

    // Only the lowest bit of the flags counts: 1 and 3 are accepted and 2 is refused, and nothing
    // is accepted until a test sets interacts.
    bool CanInteract(int flags) const override { return interacts && (flags & 1) != 0; }
    void Event_Touch(vxEntity* other, vxTraceResult* trace) {
        triggerLog.push_back(std::string(Name()) + " touch " + (other ? other->Name() : "null") + " c " +
                             std::to_string(trace->c.contents) + " e " + std::to_string(trace->c.entityNum) + " id " +
                             std::to_string(trace->c.id) + " f " + std::to_string(trace->fraction));
        // The entry is written before the hook runs and nothing follows the hook, because the hook
        // may delete entities, including the scanner passed as other.
        Run();
    }
    void Event_Interact(vxEntity* other, int flags) {
        triggerLog.push_back(std::string(Name()) + " interact " + (other ? other->Name() : "null") + " " +
                             std::to_string(flags));
        Run();
    }

private:
    void Run() {
        if (afterEvent) {
            // The hook is called through a local copy, so the callable outlives this entity if the
            // hook deletes it. No member may be read after the call.
            std::function<void()> hook = afterEvent;
            hook();
        }
    }
};

vxClassRecord* vxTriggerTestEntity::type = nullptr;
const vxEventCallback vxTriggerTestEntity::eventCallbacks[] = {EVENT(EV_Touch, vxTriggerTestEntity::Event_Touch) EVENT(
    EV_Interact, vxTriggerTestEntity::Event_Interact){nullptr, {nullptr, 0}}};

// Each function prints one letter, so the printed text shows which handler ran. killOther prints
// before it triggers, so its "k" comes ahead of any message the removal causes.
const char* const kScript =
    "void touched() { sys.print(\"s\"); }\n"
    "void killOther() { sys.print(\"k\"); sys.trigger(sys.getEntity(\"killer\")); }\n";

class EntityTriggersTest : public ScriptRunTest {
protected:
    EntityTriggersTest() {
        // The class record has to be in place before any trigger is created, since GetType returns
        // this pointer. The log is a global shared by the tests and is emptied here for the same
        // reason.
        vxTriggerTestEntity::type = &triggerClass.Type();
        triggerLog.clear();
        LoadFloorWorld();
        EXPECT_EQ(Compile(kScript), "");
        player = Place<vxEntity>(1, "player", vxVec3(0, 0, 0), CONTENTS_SOLID);
        killer = Add<vxAnimTestEntity>(9, "killer");
        // Clearing comes last, so text printed during the setup cannot end up in a test's expected
        // output.
        game.printed.clear();
    }
    ~EntityTriggersTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            // Deleting an entity empties its slot, as the tests check, so one removed during a
            // test is null here and is not deleted twice. The entities go before the clip world
            // that their clip models were linked into.
            delete game.entities[i];
        }
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
        collisionModelManager->FreeMap();
    }

    // The contents tests need a loaded collision map: a floor slab well below the entities.
    void LoadFloorWorld() {
        // The planes satisfy ax + by + cz + d = 0, so the last two put the slab between z = -600
        // and z = -500, and the others bound it at 512 either way. The test boxes reach down only
        // to z = -8.
        files.files["maps/floor.map"] =
            "Version 2\n{\n\"classname\" \"worldspawn\"\n{\n brushDef3\n {\n"
            "  ( 1 0 0 -512 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
            "  ( -1 0 0 -512 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
            "  ( 0 1 0 -512 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
            "  ( 0 -1 0 -512 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
            "  ( 0 0 1 500 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
            "  ( 0 0 -1 -600 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
            " }\n}\n}\n";
        // A failed assertion leaves only this helper, not the constructor that called it, so the
        // fixture goes on being built.
        ASSERT_TRUE(map.Parse("maps/floor.map"));
        collisionModelManager->LoadMap(&map);
        game.clip.Init();
    }

    template <class T>
    T* Add(int number, const char* name) {
        T* ent = new T;
        ent->entityNumber = number;
        // The table owns the entity from here on and the fixture's destructor deletes it. The
        // number must be free, or the earlier entity is lost without being deleted.
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        ent->SetName(name);
        return ent;
    }
    // A 16-unit box at the origin with the contents.
    template <class T>
    T* Place(int number, const char* name, const vxVec3& origin, int contents) {
        T* ent = Add<T>(number, name);
        // The size keys have to be set before the clip model is made from them, and the contents
        // before it is linked for the scans to find.
        ent->spawnArgs.Set("mins", "-8 -8 -8");
        ent->spawnArgs.Set("maxs", "8 8 8");
        ent->InitClipModelFromSpawnArgs(origin, mat3Identity);
        ent->PhysicsObject()->SetContents(contents);
        ent->PhysicsObject()->LinkClip();
        return ent;
    }
    // The default origin overlaps the player: its box covers x from -4 to 12 and the player's from
    // -8 to 8. At x = 100 the box starts at 92 and is out of reach.
    vxTriggerTestEntity* Trigger(int number, const char* name, const vxVec3& origin = vxVec3(4, 0, 0)) {
        return Place<vxTriggerTestEntity>(number, name, origin, CONTENTS_TRIGGER);
    }
    void OnSignal(vxEntity* ent, const char* function) {
        ent->AttachSignalHandler(SIG_TOUCH, new vxThread(), program->FindFunction(function));
    }
    // The killer's activation removes the entity in the slot.
    void KillOnActivate(int number) {
        // The lambda keeps the slot number, not a pointer, and looks the entity up when it runs. A
        // later call replaces the earlier hook.
        killer->onEvent = [this, number](const std::string&) { delete game.entities[number]; };
    }

    vxPhysicsTestMaterials materials;
    // This holds the address of the member above, so it must be declared after it; members are
    // destroyed in reverse order, and the materials outlive their use.
    vxScopedGlobal<vxCollisionMaterials> installedMaterials{collisionMaterials, &materials};
    vxMapFile map;
    vxScopedEntityClass triggerClass{"vxTriggerTestEntity", vxTriggerTestEntity::eventCallbacks,
                                     vxTriggerTestEntity::Create};
    // Tests that delete slot 1 leave this pointer dangling, so afterwards they look at
    // game.entities[1] instead.
    vxEntity* player;
    vxAnimTestEntity* killer;
};

TEST_F(EntityTriggersTest, OnlyTriggersWithAHandlerOrATouchSignalAreTouched) {
    // Overlapping but inert, not a trigger, far away, or touching only its own clip model.
    Place<vxEntity>(2, "inert", vxVec3(4, 0, 0), CONTENTS_TRIGGER);
    Place<vxTriggerTestEntity>(3, "solid", vxVec3(4, 0, 0), CONTENTS_SOLID);
    Trigger(4, "far", vxVec3(100, 0, 0));
    EXPECT_FALSE(player->ContactTriggers());
    EXPECT_TRUE(triggerLog.empty());

    // The one responding trigger gets the trace: fraction 0, the scanner's origin and axis, the
    // trigger's contents, number and id.
    vxTriggerTestEntity* near = Trigger(5, "near");
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(triggerLog, std::vector<std::string>{"near touch player c 4096 e 5 id 0 f 0.000000"});

    // A trigger with a touch signal but no handler counts: its handler runs, the event finds none.
    delete near;
    triggerLog.clear();
    vxEntity* signalled = game.entities[2];
    OnSignal(signalled, "touched");
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(game.printed, "s");
    EXPECT_TRUE(triggerLog.empty());
    // The handler was one-shot: the inert trigger is not touched again.
    EXPECT_FALSE(player->ContactTriggers());
}

TEST_F(EntityTriggersTest, TheSignalRunsBeforeTheTouch) {
    vxTriggerTestEntity* trigger = Trigger(2, "trigger");
    OnSignal(trigger, "touched");
    // The hook reads the printed text while the touch is being handled. Had the signal run after
    // the touch, the entry would be "printed " without the "s".
    trigger->afterEvent = [this] { triggerLog.push_back("printed " + game.printed); };
    EXPECT_TRUE(player->ContactTriggers());
    ASSERT_EQ(triggerLog.size(), 2u);
    EXPECT_EQ(triggerLog[1], "printed s");
}

TEST_F(EntityTriggersTest, ATriggerRemovingTheScannerEndsTheScanOnce) {
    vxTriggerTestEntity* first = Trigger(2, "first");
    vxTriggerTestEntity* second = Trigger(3, "second");
    const auto removePlayer = [this] { delete game.entities[1]; };
    // Both triggers remove the player, so the test does not depend on which one the scan reaches
    // first. A single log entry then shows that the other was not touched.
    first->afterEvent = removePlayer;
    second->afterEvent = removePlayer;
    // The result is still true: a trigger was touched, even though the scan ended early.
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(game.entities[1], nullptr);
    EXPECT_EQ(triggerLog.size(), 1u);
    EXPECT_EQ(game.printed, "entity was removed while touching triggers\n");
}

TEST_F(EntityTriggersTest, TouchSignalHandlersRemovingEitherSide) {
    // The handler removes its trigger: no <touch> goes to it, the other trigger is still touched.
    vxTriggerTestEntity* doomed = Trigger(2, "doomed");
    vxTriggerTestEntity* other = Trigger(3, "other");
    OnSignal(doomed, "killOther");
    KillOnActivate(2);
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(game.entities[2], nullptr);
    EXPECT_EQ(triggerLog, std::vector<std::string>{"other touch player c 4096 e 3 id 0 f 0.000000"});

    // The handler removes the scanner: the scan ends before the touch.
    triggerLog.clear();
    game.printed.clear();
    // The trigger left over from the first half is used again, and the killer now aims at the
    // player's slot.
    OnSignal(other, "killOther");
    KillOnActivate(1);
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(game.entities[1], nullptr);
    EXPECT_TRUE(triggerLog.empty());
    // The leading "k" is the script's output and runs straight into the scan's message, as nothing
    // separates them.
    EXPECT_EQ(game.printed, "kentity was removed while touching triggers\n");
}

TEST_F(EntityTriggersTest, ATriggerRemovingAnotherSkipsIt) {
    vxTriggerTestEntity* a = Trigger(2, "a");
    vxTriggerTestEntity* b = Trigger(3, "b");
    // Each trigger deletes the other, so whichever is reached first leaves one entry, and the scan
    // must pass over the one that is gone. The scanner survives, so no message is printed.
    a->afterEvent = [this] { delete game.entities[3]; };
    b->afterEvent = [this] { delete game.entities[2]; };
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(triggerLog.size(), 1u);
    EXPECT_TRUE(game.printed.empty());
}

TEST_F(EntityTriggersTest, InteractGoesOnlyToTriggersThatAccept) {
    vxTriggerTestEntity* refuses = Trigger(2, "refuses");
    OnSignal(refuses, "touched");  // signals are not consulted
    Place<vxEntity>(3, "inert", vxVec3(4, 0, 0), CONTENTS_TRIGGER);
    OnSignal(game.entities[3], "touched");
    EXPECT_FALSE(player->InteractWithTriggers(1));
    EXPECT_TRUE(triggerLog.empty());
    EXPECT_TRUE(game.printed.empty());

    vxTriggerTestEntity* accepts = Trigger(4, "accepts");
    accepts->interacts = true;
    EXPECT_FALSE(player->InteractWithTriggers(2));
    // The flags 3 pass because their lowest bit is set, and the event receives all of them, hence
    // the 3 in the log. The call with 2 before it leaves no entry.
    EXPECT_TRUE(player->InteractWithTriggers(3));
    EXPECT_EQ(triggerLog, std::vector<std::string>{"accepts interact player 3"});

    accepts->afterEvent = [this] { delete game.entities[1]; };
    EXPECT_TRUE(player->InteractWithTriggers(1));
    EXPECT_EQ(game.entities[1], nullptr);
    EXPECT_EQ(game.printed, "entity was removed while interacting with triggers\n");
}

}  // namespace
