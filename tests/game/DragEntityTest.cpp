// The entity dragger with the trace as the test sets it: the world and empty space grab nothing,
// a bound body drags its master, releasing ends the drag in the same frame, the label and the
// selection box, and the ragdoll pins numbered past those in use.
#include <gtest/gtest.h>

#include "core/geometry/Box.h"
#include "game/DragEntity.h"
#include "game/actors/AFEntity.h"
#include "game/entities/WorldSpawn.h"
#include "tests/game/EditTestSupport.h"
#include "tests/game/actors/AFTestAccess.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// Grabs, moves and releases entities through the player's dragger with traces whose results are
// set by hand. Aim() fixes what the next trace reports, Frame() sets the attack button and runs
// one update, and the tests then read the dragger's state, the drawings caught by editWorld and
// the traces logged in game.worldCalls. The aim stays in force until it is changed, so Aim() comes
// before the frame that presses attack, and frames that hold a drag need no new one.
class DragEntityTest : public AnimatedEntityTest {
protected:
    DragEntityTest() {
        // spawn_entnum puts the player in entity slot 0. With the view point at 0 0 64 looking
        // along x, the expected trace and label positions can be worked out by hand.
        player = SpawnBarePlayer<vxEditPlayer>(Keys({{"name", "player1"}, {"spawn_entnum", "0"}}));
        player->health = 100;
        game.localPlayer = player;
        player->viewPoint = vxVec3(0, 0, 64);
        world = static_cast<vxWorldspawn*>(SpawnClass("vxWorldspawn", Keys({})));
        game.world = world;
        animDecls.DefineFigure("ragdoll", TwoBodyRagdollText("ragdoll", "figure"));
        // This console variable outlives the fixture, so it is switched off here and again in the
        // destructor; a test that turns it on must not leave boxes in another test's drawings.
        g_dragShowSelection.SetBool(false);
    }
    ~DragEntityTest() override {
        game.localPlayer = nullptr;
        game.world = nullptr;
        g_dragShowSelection.SetBool(false);
    }

    // The next trace hits the entity's clip model id at the point.
    void Aim(const vxEntity* ent, int id, const vxVec3& point) {
        // Starts from an empty result so that no field survives an earlier aim. A fraction of 1
        // means nothing was hit; 0.25 stands for a hit.
        game.nextTrace = vxTraceResult{};
        game.nextTrace.fraction = ent ? 0.25f : 1.0f;
        game.nextTrace.endpos = point;
        game.nextTrace.c.point = point;
        game.nextTrace.c.entityNum = ent ? ent->entityNumber : ENTITYNUM_NONE;
        game.nextTrace.c.id = id;
    }
    void Frame(bool attack) {
        player->userCmd.buttons = attack ? UCB_ATTACK : 0;
        editWorld.draws.clear();
        drag().Update(player);
    }
    vxEntityDragger& drag() { return player->dragSupport; }

    // A figure entity with its figure running; null when figures cannot load here.
    vxAFEntity_Base* Figure(const char* name) {
        vxAFEntity_Base* ent = static_cast<vxAFEntity_Base*>(SpawnClass(
            "vxAFEntity_Base", Keys({{"name", name}, {"model", "figure"}, {"articulatedFigure", "ragdoll"}})));
        // The order matters, as each check needs the one before: an entity, then a load that
        // raises no error, then a figure that is active.
        if (!ent || !ErrorOf([&] { ent->LoadAF(); }).empty() || !ent->IsActiveAF()) {
            return nullptr;
        }
        return ent;
    }

    vxEditRecordingWorld editWorld;
    vxScopedGlobal<vxRenderWorld> editWorldInstalled{gameRenderWorld, &editWorld};
    vxEditPlayer* player;
    vxWorldspawn* world;
};

TEST_F(DragEntityTest, TheWorldAndEmptySpaceGrabNothing) {
    // Aim() treats null as a miss, so a world that failed to spawn would quietly turn the first
    // half into a second empty-space case.
    ASSERT_NE(world, nullptr);
    Aim(world, 0, vxVec3(100, 0, 64));
    Frame(true);
    EXPECT_EQ(drag().dragEnt.GetEntity(), nullptr);
    EXPECT_EQ(drag().cursor, nullptr);
    ASSERT_EQ(game.worldCalls.size(), 1u);
    EXPECT_EQ(game.worldCalls[0], "point 0 0 64 to 2048 0 64 mask 2305 pass player1");

    Aim(nullptr, 0, vxVec3(2048, 0, 64));
    Frame(true);
    EXPECT_EQ(drag().dragEnt.GetEntity(), nullptr);
    // Released, nothing is traced.
    game.worldCalls.clear();
    Frame(false);
    EXPECT_TRUE(game.worldCalls.empty());
}

TEST_F(DragEntityTest, GrabDragsAndLabelsUntilAttackIsReleased) {
    vxEntity* crate = SpawnClass("vxAnimatedEntity", Keys({{"name", "crate"}, {"origin", "100 0 0"}}));
    ASSERT_NE(crate, nullptr);
    g_dragShowSelection.SetBool(true);
    Aim(crate, 3, vxVec3(100, 0, 64));
    Frame(true);
    ASSERT_EQ(drag().dragEnt.GetEntity(), crate);
    EXPECT_EQ(drag().selected.GetEntity(), crate);
    EXPECT_EQ(drag().id, 3);
    EXPECT_EQ(drag().joint, -1);
    EXPECT_EQ(drag().bodyName, "");
    ASSERT_NE(drag().cursor, nullptr);
    // Hit point minus view point is 100 0 0, and hit point minus the crate's origin is 0 0 64. The
    // first follows the player's view, the second stays with the entity.
    EXPECT_EQ(drag().localPlayerPoint, vxVec3(100, 0, 0));
    EXPECT_EQ(drag().localEntityPoint, vxVec3(0, 0, 64));
    const std::vector<std::string> texts = editWorld.Of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "text 'crate\nvxAnimatedEntity\n' at 100 0 64 scale 0.1 1 1 1 1 align 1 life 0");
    EXPECT_EQ(editWorld.Of("box").size(), 1u);

    // The cursor follows the view.
    player->viewPoint = vxVec3(0, 50, 64);
    // The stored offset is added to the new view point: 0 50 64 plus 100 0 0 gives 100 50 64,
    // although the aim still says 100 0 64.
    Frame(true);
    EXPECT_NE(editWorld.Of("text")[0].find("' at 100 50 64 "), std::string::npos) << editWorld.Of("text")[0];

    // Released: the drag ends at once, and that frame draws no selection box.
    Frame(false);
    EXPECT_EQ(drag().dragEnt.GetEntity(), nullptr);
    EXPECT_TRUE(editWorld.draws.empty());
    // Releasing clears dragEnt but not the selection, so the box is back in the next idle frame.
    Frame(false);
    EXPECT_EQ(editWorld.Of("box").size(), 1u);

    // A removed entity no longer resolves; the selection stops with it.
    Aim(crate, 0, vxVec3(100, 0, 64));
    Frame(true);
    delete crate;
    Frame(true);
    EXPECT_EQ(drag().dragEnt.GetEntity(), nullptr);
    EXPECT_EQ(drag().selected.GetEntity(), nullptr);
}

TEST_F(DragEntityTest, ACursorTheGameDeletedIsMadeAgain) {
    vxEntity* crate = SpawnClass("vxAnimatedEntity", Keys({{"name", "crate"}, {"origin", "100 0 0"}}));
    Aim(crate, 0, vxVec3(100, 0, 64));
    Frame(true);
    ASSERT_NE(drag().cursor, nullptr);
    // As a map restart does with every entity outside the client slots.
    delete drag().cursor;
    // Attack is still held, but the frame that finds its cursor gone drops the drag. A release and
    // a fresh press, with the aim unchanged, grab the crate with a new cursor.
    Frame(true);
    EXPECT_EQ(drag().dragEnt.GetEntity(), nullptr);
    Frame(false);
    Frame(true);
    EXPECT_EQ(drag().dragEnt.GetEntity(), crate);
    EXPECT_NE(drag().cursor, nullptr);
}

TEST_F(DragEntityTest, ThePlayersToolsTakeTheAttackWhileDragging) {
    vxEntity* crate = SpawnClass("vxAnimatedEntity", Keys({{"name", "crate"}, {"origin", "100 0 0"}}));
    Aim(crate, 0, vxVec3(100, 0, 64));
    player->userCmd.buttons = UCB_ATTACK;
    // UpdateEditTools returns whether it took the attack. With g_dragEntity off it declines and
    // grabs nothing.
    EXPECT_FALSE(player->UpdateEditTools());
    EXPECT_EQ(drag().dragEnt.GetEntity(), nullptr);
    g_dragEntity.SetBool(true);
    EXPECT_TRUE(player->UpdateEditTools());
    g_dragEntity.SetBool(false);
    EXPECT_EQ(drag().dragEnt.GetEntity(), crate);
}

TEST_F(DragEntityTest, ABoundEntityDragsItsMaster) {
    vxEntity* master = SpawnClass("vxAnimatedEntity", Keys({{"name", "master"}, {"origin", "100 0 0"}}));
    vxEntity* hanging = SpawnClass("vxAnimatedEntity", Keys({{"name", "lamp"}, {"origin", "100 0 10"}}));
    ASSERT_NE(master, nullptr);
    ASSERT_NE(hanging, nullptr);
    hanging->Bind(master, true);
    ASSERT_TRUE(hanging->IsBound());
    Aim(hanging, 0, vxVec3(100, 0, 10));
    Frame(true);
    EXPECT_EQ(drag().dragEnt.GetEntity(), master);
    // The body id comes from the binding, since the id in the trace belongs to the lamp and not to
    // the master.
    EXPECT_EQ(drag().id, hanging->GetBindBody());
}

TEST_F(DragEntityTest, DeleteSelectedAndSetSelectedEntity) {
    vxEntity* crate = SpawnClass("vxAnimatedEntity", Keys({{"name", "crate"}, {"origin", "100 0 0"}}));
    // No selection: only the drag stops.
    drag().DeleteSelected();
    EXPECT_EQ(game.FindEntityByName("crate"), crate);
    drag().SetSelectedEntity(crate);
    EXPECT_EQ(drag().selected.GetEntity(), crate);
    drag().SetSelectedEntity(nullptr);
    EXPECT_EQ(drag().selected.GetEntity(), nullptr);
    drag().SetSelectedEntity(crate);
    drag().DeleteSelected();
    EXPECT_EQ(game.FindEntityByName("crate"), nullptr);
    EXPECT_EQ(drag().selected.GetEntity(), nullptr);
}

TEST_F(DragEntityTest, RagdollPinsAreNumberedPastThoseInUse) {
    vxAFEntity_Base* body = Figure("body");
    if (!body) {
        GTEST_SKIP() << "the figure does not load yet";
    }
    body->spawnArgs.Set("bindConstraint bind1", "ballAndSocket chest origin");
    body->spawnArgs.Set("bindConstraint bind3", "ballAndSocket PELVIS origin");
    Aim(body, 0, body->GetAFPhysics()->GetOrigin(0));
    Frame(true);
    ASSERT_EQ(drag().dragEnt.GetEntity(), body);
    EXPECT_EQ(drag().bodyName, "pelvis");
    // Body names are compared without case, so the old pelvis pin bind3 is replaced and the chest
    // pin stays. The new one is bind4, one past the highest number in use before the old pin went,
    // not the freed 3 or the gap at 2.
    drag().BindRagdoll();
    EXPECT_EQ(body->spawnArgs.FindKey("bindConstraint bind3"), nullptr);
    EXPECT_STREQ(body->spawnArgs.GetString("bindConstraint bind1"), "ballAndSocket chest origin");
    EXPECT_EQ(std::string(body->spawnArgs.GetString("bindConstraint bind4")).compare(0, 21, "ballAndSocket pelvis "),
              0);
    EXPECT_STREQ(body->spawnArgs.GetString("bind"), "worldspawn");
    // Pinned to the world: the figure holds its bind constraints, with no master to follow.
    EXPECT_TRUE(body->GetAF()->HasBindConstraints());

    // Unbinding takes all the pins, the chest's included, and the bind key with them.
    drag().UnbindRagdoll();
    EXPECT_EQ(body->spawnArgs.MatchPrefix("bindConstraint "), nullptr);
    EXPECT_EQ(body->spawnArgs.FindKey("bind"), nullptr);
}

TEST_F(DragEntityTest, RagdollCommandsNeedAFigure) {
    vxEntity* crate = SpawnClass("vxAnimatedEntity", Keys({{"name", "crate"}, {"origin", "100 0 0"}}));
    crate->spawnArgs.Set("bindConstraint bind1", "ballAndSocket a b");
    Aim(crate, 0, vxVec3(100, 0, 0));
    // The crate is grabbed first, so both commands have a dragged entity and must leave it alone
    // because it is no figure, not because nothing is held.
    Frame(true);
    drag().BindRagdoll();
    drag().UnbindRagdoll();
    EXPECT_EQ(crate->spawnArgs.FindKey("bind"), nullptr);
    EXPECT_NE(crate->spawnArgs.FindKey("bindConstraint bind1"), nullptr);
}

}  // namespace
