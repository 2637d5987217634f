// The monster's think: dormancy first, the yaw, the script step and the flags it clears, the
// physics-only think with the X lock, the on-screen test, hide and show with their contents and
// the impulses a monster ignores.
#include <gtest/gtest.h>

#include "game/SysCvar.h"
#include "tests/game/ai/AIFightTestSupport.h"

namespace {

// Runs one monster at a time through Think and checks what the tic left behind. The fixture fakes
// visibility, PVS and areas so that monsters are awake by default. Watcher spawns a monster in
// state_Watch, whose script prints what it notices into game.printed, and Tic moves the clock
// before thinking once. That print buffer is shared by the whole test, so it is cleared before a
// tic whose output is matched exactly. State without a public getter is reached through
// vxAIFightAccess.
class AIThinkTest : public AIFightTest {
protected:
    AIThinkTest() {
        game.fakeVisibility = true;
        game.entitiesInPVS = true;
        game.entitiesInAreas = true;
    }
    // A monster that runs the test state and needs no move step of its own.
    vxAI* Watcher(vxDict keys) {
        // A test that wants its own box must give both keys: with maxs alone, both are replaced by
        // these defaults.
        if (!keys.FindKey("mins")) {
            keys.Set("mins", "-16 -16 0");
            keys.Set("maxs", "16 16 64");
        }
        vxAI* m = Monster(keys);
        vxAIFightAccess::Move(*m).moveType = MOVETYPE_STATIC;
        m->UpdateScript();
        m->SetStateByName("state_Watch");
        return m;
    }
    void Tic(vxAI* m) {
        Advance(16);
        m->Think();
    }
};

TEST_F(AIThinkTest, YawTakesTheViewDeltaAndOnlyTheIdealWraps) {
    vxAI* m = Watcher(vxDict());
    // A move type without a move step, so that no turn follows.
    vxAIFightAccess::Move(*m).moveType = NUM_MOVETYPES;
    vxAIFightAccess::IdealYaw(*m) = 350.0f;
    vxAIFightAccess::CurrentYaw(*m) = 350.0f;
    // Both yaws go from 350 to 370, and only the ideal one is brought back to 10. The pitch of 5
    // would tilt the forward row compared below, so that check also shows that yaw alone is taken
    // over.
    m->deltaViewAngles = vxAngles(5, 20, 3);
    Tic(m);
    EXPECT_FLOAT_EQ(vxAIFightAccess::IdealYaw(*m), 10.0f);
    EXPECT_FLOAT_EQ(vxAIFightAccess::CurrentYaw(*m), 370.0f);
    EXPECT_EQ(m->deltaViewAngles, vxAngles(0, 0, 0));
    EXPECT_TRUE(vxAIFightAccess::ViewAxis(*m)[0].Compare(vxAngles(0, 10, 0).ToMat3()[0], 1e-5f))
        << "370 turns as 10 does";
}

TEST_F(AIThinkTest, TheScriptSeesEventsOnceAndDormancyStopsAll) {
    vxAI* m = Watcher(vxDict());
    game.printed.clear();
    SetVar(m, AI_VAR_PAIN, true);
    SetVar(m, AI_VAR_PUSHED, true);
    SetVar(m, AI_VAR_HIT_ENEMY, true);
    *m->ScriptFloat(AI_VAR_SPECIAL_DAMAGE) = 3.0f;
    Tic(m);
    // The state has a word for pain and for the push but prints none for the hit, so that flag is
    // checked by its value only.
    EXPECT_EQ(game.printed, "pain pushed tic ");
    EXPECT_EQ(*Var(m, AI_VAR_PAIN), 0);
    EXPECT_EQ(*Var(m, AI_VAR_PUSHED), 0);
    EXPECT_EQ(*Var(m, AI_VAR_HIT_ENEMY), 0);
    EXPECT_EQ(*m->ScriptFloat(AI_VAR_SPECIAL_DAMAGE), 0.0f);
    game.printed.clear();
    Tic(m);
    // The flags have to be cleared after the script ran: cleared earlier, the first tic would have
    // printed no events; not cleared, this one would repeat them.
    EXPECT_EQ(game.printed, "tic ");

    // Asleep: not even the flash or the yaw.
    vxAI* sleeper = Watcher(Keys({{"name", "sleeper"}}));
    // This switch holds for the whole game, so it is thrown only after the sleeper has spawned and
    // reached its state.
    game.entitiesInPVS = false;
    game.printed.clear();
    vxAIFightAccess::MuzzleFlashHandle(*sleeper) = 4;
    // The flash is over as of now, so an awake think 16 ms later would find it due. A handle that
    // is still 4 shows that the think stopped before that step.
    vxAIFightAccess::MuzzleFlashEnd(*sleeper) = game.time;
    sleeper->deltaViewAngles = vxAngles(0, 20, 0);
    Tic(sleeper);
    EXPECT_EQ(game.printed, "");
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashHandle(*sleeper), 4);
    EXPECT_EQ(sleeper->deltaViewAngles.yaw, 20.0f);
    // The 4 was made up by the test, so it is taken back before anything can treat it as a real
    // handle.
    vxAIFightAccess::MuzzleFlashHandle(*sleeper) = -1;
}

// The think reads the key every tic through what it kept: each change of the spawn arguments,
// however made, must show at the next read.
TEST_F(AIThinkTest, TouchOfDeathFollowsEveryChangeOfTheKey) {
    vxAI* m = Watcher(Keys({{"touchofdeath", "0"}}));
    EXPECT_FALSE(vxAIFightAccess::TouchOfDeath(*m));
    Tic(m);
    m->spawnArgs.Set("touchofdeath", "1");
    EXPECT_TRUE(vxAIFightAccess::TouchOfDeath(*m)) << "set";
    // A missing key reads as true, so the value must be false before the delete, or the next check
    // would pass on a stale answer.
    m->spawnArgs.Set("touchofdeath", "0");
    EXPECT_FALSE(vxAIFightAccess::TouchOfDeath(*m)) << "set back";
    m->spawnArgs.Delete("touchofdeath");
    EXPECT_TRUE(vxAIFightAccess::TouchOfDeath(*m)) << "deleted: the default";
    vxDict off;
    off.Set("touchofdeath", "0");
    // Assigning the whole dictionary changes the key without a Set on it, and the kept value must
    // notice that as well.
    m->spawnArgs = off;
    EXPECT_FALSE(vxAIFightAccess::TouchOfDeath(*m)) << "assigned";
    m->spawnArgs.Clear();
    EXPECT_TRUE(vxAIFightAccess::TouchOfDeath(*m)) << "cleared";
}

TEST_F(AIThinkTest, PhysicsOnlyKeepsTheXLock) {
    vxAI* m = Watcher(Keys({{"isXlocked", "1"}, {"origin", "32 0 0"}}));
    // Overwrites all the flags, so that physics is the only reason left to think and the script
    // step is skipped.
    m->thinkFlags = THINK_PHYSICS;
    // The lock plane is the spawn origin's x of 32. The monster is put 48 units off it, and y 16
    // must survive to show that x alone is corrected.
    m->PhysicsObject()->SetOrigin(vxVec3(80, 16, 0.25f));
    game.printed.clear();
    Tic(m);
    EXPECT_EQ(game.printed, "") << "no script";
    EXPECT_FLOAT_EQ(m->PhysicsObject()->GetOrigin().x, 32.0f) << "back on its plane the same frame";
    EXPECT_FLOAT_EQ(m->PhysicsObject()->GetOrigin().y, 16.0f);
}

TEST_F(AIThinkTest, OnScreenInTheSideView) {
    vxAI* m = Watcher(Keys({{"origin", "100 0 0"}}));
    vxRecordingPlayer* player = SpawnPlayer();
    renderView_t view{};
    player->renderView = &view;
    const struct {
        const char* name;
        // The monster is at x 100, so its depth is 100 from a camera at x 0 and -50 from one at x
        // 150, which is behind. The sideways limit grows with depth: 100 + 120 = 220 lets 150 in
        // and keeps 250 out.
        vxVec3 camera;
        bool hidden;
        bool onScreen;
    } cases[] = {
        {"in front", vxVec3(0, 150, 0.25f), false, true},  // 100 + 120 >= 150
        {"too far aside", vxVec3(0, 250, 0.25f), false, false}, {"behind", vxVec3(150, 0, 0.25f), false, false},
        {"too high", vxVec3(0, 0, 200), false, false},          {"hidden", vxVec3(0, 150, 0.25f), true, false},
    };
    for (const auto& c : cases) {
        game.localPlayer = player;
        view.viewOrigin = c.camera;
        m->entityFlags.hidden = c.hidden;
        // IsOnScreen returns the answer kept by the last update, so it must be refreshed after
        // each change of camera or flag.
        m->UpdateOnScreen();
        EXPECT_EQ(m->IsOnScreen(), c.onScreen) << c.name;
    }
    m->entityFlags.hidden = false;
    game.localPlayer = nullptr;
    m->UpdateOnScreen();
    EXPECT_FALSE(m->IsOnScreen()) << "no local player";
    // The view is a local of this test, so the player must not keep pointing at it.
    player->renderView = nullptr;
}

TEST_F(AIThinkTest, HideAndShowTheirContents) {
    const struct {
        const char* name;
        vxDict keys;
        // What Show must bring back. Switching off either team key gives 0x100 instead of 0x400,
        // and a big monster has no contents even while shown.
        int contents;
    } cases[] = {
        {"team", vxDict(), 0x400},
        {"solid", Keys({{"team_non_solid", "0"}}), 0x100},
        {"team0", Keys({{"team", "0"}}), 0x100},
        {"big", Keys({{"big_monster", "1"}}), 0},
    };
    for (const auto& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", c.name);
        vxAI* m = Watcher(keys);
        // Read before Hide sets the contents to 0, so that Show is held to the spawn's own choice
        // as well as to the table.
        const int spawned = m->PhysicsObject()->GetContents();
        m->Hide();
        EXPECT_EQ(m->PhysicsObject()->GetContents(), 0) << c.name;
        EXPECT_FALSE(m->entityFlags.takedamage) << c.name;
        EXPECT_EQ(*Var(m, AI_VAR_MOVE_DONE), 1) << c.name;
        m->Show();
        EXPECT_EQ(m->PhysicsObject()->GetContents(), c.contents) << c.name;
        EXPECT_EQ(m->PhysicsObject()->GetContents(), spawned) << c.name << ": as the spawn chose";
        EXPECT_TRUE(m->entityFlags.takedamage) << c.name;
    }
}

TEST_F(AIThinkTest, ImpulsesSomeMonstersIgnore) {
    const struct {
        const char* name;
        // The last row has the same move type as the one that moves, so the key alone accounts for
        // its refusal.
        const char* noMove;
        int moveType;
        bool moves;
    } cases[] = {
        {"anim", "0", MOVETYPE_ANIM, true},
        {"static", "0", MOVETYPE_STATIC, false},
        {"slide", "0", MOVETYPE_SLIDE, false},
        {"nomove", "2", MOVETYPE_ANIM, false},
    };
    for (const auto& c : cases) {
        // A new monster for each row, so no velocity carries over from the row before.
        vxAI* m = Monster(Keys({{"name", c.name}, {"noMove", c.noMove}}));
        vxAIFightAccess::Move(*m).moveType = c.moveType;
        m->ApplyImpulse(nullptr, 0, m->PhysicsObject()->GetOrigin(), vxVec3(0, 5000, 0));
        EXPECT_EQ(m->PhysicsObject()->GetLinearVelocity().y != 0.0f, c.moves) << c.name;
    }
}

}  // namespace
