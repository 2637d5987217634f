// The interaction triggers and the triggers that steer the player: offers, acceptance, firing
// and lockouts; the lane changer's sides; check points, forced movements (through a recording
// double of the player's movement) and their aborts.
#include <gtest/gtest.h>

#include "core/geometry/TraceModel.h"
#include "game/movers/TriggerKinds.h"
#include "game/player/Player.h"
#include "tests/game/movers/TriggerTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Notes each start and abort; starts succeed while `accept` is set.
class vxRecordingForcedMoves : public vxForcedMoves {
public:
    Texts calls;
    // Read at the end of StartForcedMove, after the call is noted, so refused starts appear in
    // calls as well.
    bool accept = true;

    // Builds texts such as "start player1 to east 0 fixed mode 0 @1000": destination, duration,
    // whether the player may abort, start mode, then "forced" if set, and the time. One string
    // comparison thus checks the whole argument list.
    bool StartForcedMove(vxPlayer* player, vxEntity* destination, int duration, bool abortable, int startMode,
                         bool force) override {
        calls.push_back(std::string("start ") + player->Name() + " to " + destination->Name() + " " +
                        std::to_string(duration) + (abortable ? " abortable" : " fixed") + " mode " +
                        std::to_string(startMode) + (force ? " forced" : "") + " @" + std::to_string(gameLocal->time));
        return accept;
    }
    void AbortForcedMove(vxPlayer* player) override { calls.push_back(std::string("abort ") + player->Name()); }
};

class TriggerInteractTest : public MoverTriggerTest {
protected:
    // The global is pointed at moves for the life of the fixture. Members are built in declaration
    // order, so moves exists before installedMoves refers to it and is destroyed after it.
    TriggerInteractTest() : installedMoves(forcedMoves, &moves) {
        player = SpawnPlayer(Keys({{"name", "player1"}}));
        // A player moves on its own physics, whose origin is its clip model's.
        player->physics.SetSelf(player);
        // A box 32 units wide and 74 high with its base at the origin. The player needs a clip
        // model because its origin is read from there, and the check point and X position tests
        // depend on that origin.
        vxTraceModel box;
        box.SetupBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
        player->physics.SetClipModel(new vxClipModel(box), 1.0f);
        player->ReplacePhysicsObject(&player->physics);
    }
    // Takes the player off its own physics member before the base fixture is torn down.
    ~TriggerInteractTest() override { player->ReplacePhysicsObject(nullptr); }

    template <class T>
    T* SpawnTrigger(vxDict keys) {
        // The 16-unit box replaces whatever the caller gave, and no target is filled in: a test
        // names its own or gets a trigger without one.
        keys.Set("mins", "-8 -8 -8");
        keys.Set("maxs", "8 8 8");
        if (!keys.FindKey("name")) {
            keys.Set("name", "t");
        }
        T* trigger = Spawn<T>(keys);
        Service();  // finds the targets
        return trigger;
    }
    // Delivers the choice at once instead of queueing it. The cast to a const entity pointer
    // selects the event argument's entity form, which also carries a null.
    void Interact(vxEntity* t, vxEntity* who, int kind) {
        t->ProcessEventNow2(&EV_Interact, vxEventArg(static_cast<const vxEntity*>(who)), vxEventArg(kind));
    }
    // The entity is gone when this returns, so the caller's pointer must not be used afterwards.
    // Its name and slot can then be taken again.
    void Remove(vxEntity* ent) {
        ent->PostEventAfterMs(&EV_Remove, 0);
        Service();
    }

    vxRecordingForcedMoves moves;
    vxScopedGlobal<vxForcedMoves> installedMoves;
    vxRecordingPlayer* player;
};

TEST_F(TriggerInteractTest, OffersAndChoices) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    // The mode is gathered from the keys that begin with interactMode, whatever their case: 1 and
    // 4 make 5, and the text "junk" contributes 0.
    vxTrigger_Interact* t = SpawnTrigger<vxTrigger_Interact>(
        Keys({{"target", "rec"}, {"interactMode", "1"}, {"InteractMode_side", "4"}, {"interactModeX", "junk"}}));
    EXPECT_EQ(t->InteractMode(), 5);
    player->interactionMask = 0;
    Touch(t, monster);
    EXPECT_EQ(player->interactionMask, 0);
    Touch(t, player);
    EXPECT_EQ(player->interactionMask, 5);

    struct Row {
        int kind;
        bool accepted;
    };
    // A kind is accepted if it shares a bit with the mode. With mode 5, kind 2 shares none, while
    // 6 shares the 4 and passes although its 2 is not offered.
    for (const Row& r : {Row{1, true}, Row{2, false}, Row{4, true}, Row{6, true}}) {
        EXPECT_EQ(t->CanInteract(r.kind), r.accepted) << r.kind;
    }
    Interact(t, monster, 1);
    Interact(t, nullptr, 1);
    EXPECT_TRUE(rec->activations.empty()) << "only a player chooses";
    Interact(t, player, 1);
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});
    EXPECT_EQ(t->NextFireTime(), 1500);
    EXPECT_FALSE(t->CanInteract(1)) << "locked for the wait";
    // The default wait of half a second runs from 1000 to 1500. At 1496 the trigger is still
    // locked, and at exactly 1500 it accepts again.
    Advance(496);
    EXPECT_FALSE(t->CanInteract(1));
    Advance(4);
    EXPECT_TRUE(t->CanInteract(1));

    // Without a mode key there is no bit to share, so even kind 7, with three bits set, is
    // refused.
    vxTrigger_Interact* none = SpawnTrigger<vxTrigger_Interact>(Keys({{"name", "none"}}));
    EXPECT_EQ(none->InteractMode(), 0);
    EXPECT_FALSE(none->CanInteract(7));
}

TEST_F(TriggerInteractTest, LatchInfoTextAndANegativeWait) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxTrigger_Interact* t = SpawnTrigger<vxTrigger_Interact>(Keys(
        {{"target", "rec"}, {"interactMode", "1"}, {"triggerFirst", "1"}, {"wait", "-1"}, {"infoText", "Pulled"}}));
    // Kept because the trigger is removed by the last service, after which its pointer can no
    // longer be read.
    const int number = t->entityNumber;
    player->interactionMask = 0;
    Touch(t, player);
    EXPECT_EQ(player->interactionMask, 0) << "nothing offered while latched";
    EXPECT_FALSE(t->CanInteract(1));
    // Clears the latch without firing and without starting the wait, since the choice made in the
    // same frame below succeeds.
    Activate(t, player);
    EXPECT_TRUE(rec->activations.empty()) << "the activation only arms it";
    EXPECT_TRUE(t->CanInteract(1));
    Interact(t, player, 1);
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});
    EXPECT_EQ(PostedAt(player, &EV_Player_HideInfo), 1000 + 6000) << "the text stays 6 seconds";
    Service();
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(TriggerInteractTest, TheLaneChangersSides) {
    SpawnTest(Keys({{"name", "east"}, {"origin", "64 0 0"}}));
    SpawnTest(Keys({{"name", "west"}, {"origin", "-64 0 0"}}));
    SpawnTest(Keys({{"name", "near"}, {"origin", "5 0 0"}}));
    struct Case {
        vxDict keys;
        int mode;
        Texts warnings;
    };
    // Seen from a lane changer at x = 0, a target at 64 offers 2 and one at -64 offers 4, so both
    // make 6. A target just 5 units away offers neither side. The result replaces the key's own
    // mode: 1 becomes 4, and 3 without targets becomes 0 with a warning.
    const Case cases[] = {
        {Keys({{"target", "east"}, {"target2", "west"}}), 6, {}},
        {Keys({{"target", "near"}}), 0, {}},
        {Keys({{"target", "west"}, {"interactMode", "1"}}), 4, {}},
        {Keys({{"interactMode", "3"}}), 0, {"lane has no targets!"}},
    };
    for (const Case& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", "lane");
        game.warnings.clear();
        vxTrigger_Interact_ChangeXpos* lane = SpawnTrigger<vxTrigger_Interact_ChangeXpos>(keys);
        EXPECT_EQ(lane->InteractMode(), c.mode) << c.mode;
        EXPECT_EQ(game.warnings, c.warnings);
        Remove(lane);
    }

    // While the map loads the targets are looked at once they exist.
    game.gameState = GAME_STATE_MAP_LOADING;
    // Spawned without the helper, whose service would already run the check. Until EV_CheckTargets
    // runs, the mode is still the key's 1; afterwards the east target makes it 2.
    vxTrigger_Interact_ChangeXpos* loading =
        Spawn<vxTrigger_Interact_ChangeXpos>(Keys({{"name", "loading"}, {"target", "east"}, {"interactMode", "1"}}));
    EXPECT_EQ(loading->InteractMode(), 1);
    EXPECT_EQ(PostedAt(loading, &EV_CheckTargets), game.time);
    Service();
    EXPECT_EQ(loading->InteractMode(), 2);
    game.gameState = GAME_STATE_RUNNING;
}

TEST_F(TriggerInteractTest, TheLaneChangersChoices) {
    vxSpawnTestEntity* east = SpawnTest(Keys({{"name", "east"}, {"origin", "64 0 0"}}));
    SpawnTest(Keys({{"name", "west"}, {"origin", "-64 0 0"}}));
    vxTrigger_Interact_ChangeXpos* lane = SpawnTrigger<vxTrigger_Interact_ChangeXpos>(
        Keys({{"target", "east"}, {"target2", "west"}, {"canAbort", "0"}, {"wait", "2"}}));
    ASSERT_EQ(lane->InteractMode(), 6);
    // Kind 2 picks the east side. The wait of 2 seconds locks the whole trigger until 3000, so the
    // west side is refused as well, although it was not the one chosen.
    Interact(lane, player, 2);
    EXPECT_EQ(moves.calls, Texts{"start player1 to east 0 fixed mode 0 @1000"});
    EXPECT_EQ(lane->NextFireTime(), 3000);
    EXPECT_FALSE(lane->CanInteract(4)) << "a second choice inside the wait";

    // The east target goes: that side is no longer offered.
    Remove(east);
    // Set by hand to the exact end of the lockout, so the choice is accepted and gets as far as
    // looking for its target. The missing target costs the mode its 2, from 6 to 4, yet the wait
    // still runs, to 5000.
    game.time = 3000;
    game.warnings.clear();
    Interact(lane, player, 2);
    EXPECT_EQ(game.warnings, Texts{"vxTrigger_Interact_ChangeXpos::failed to find the target\n"});
    EXPECT_EQ(lane->InteractMode(), 4);
    EXPECT_EQ(lane->NextFireTime(), 5000);

    // A refused movement, and a wait of 0: a 1 ms lockout; a lane changer never goes.
    vxTrigger_Interact_ChangeXpos* quick =
        SpawnTrigger<vxTrigger_Interact_ChangeXpos>(Keys({{"name", "quick"}, {"target", "west"}, {"wait", "0"}}));
    // The start is refused but the lockout is set all the same. Without a canAbort key the
    // movement is noted as abortable, unlike the lane above.
    moves.accept = false;
    moves.calls.clear();
    Interact(quick, player, 4);
    EXPECT_EQ(moves.calls, Texts{"start player1 to west 0 abortable mode 0 @3000"});
    EXPECT_EQ(quick->NextFireTime(), 3001);
    // For other triggers here a wait of -1 means one firing and then removal. The lane changer
    // treats it like 0, so it keeps its slot and is locked until 3001.
    vxTrigger_Interact_ChangeXpos* never =
        SpawnTrigger<vxTrigger_Interact_ChangeXpos>(Keys({{"name", "never"}, {"target", "west"}, {"wait", "-1"}}));
    const int number = never->entityNumber;
    Interact(never, player, 4);
    Service();
    EXPECT_EQ(game.entities[number], never);
    EXPECT_EQ(never->NextFireTime(), 3001);
}

TEST_F(TriggerInteractTest, CheckPoints) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    // Kept well away from the check point at x = 100, so the recorded origin tells whether the
    // player's position or the trigger's was taken.
    player->PhysicsObject()->SetOrigin(vxVec3(5, 6, 7));
    vxTrigger_CheckPoint* cp = SpawnTrigger<vxTrigger_CheckPoint>(
        Keys({{"target", "rec"}, {"origin", "100 0 0"}, {"wait", "-1"}, {"triggerWithSelf", "1"}}));
    const int number = cp->entityNumber;
    player->checkpointNumber = -1;
    Touch(cp, player);
    EXPECT_EQ(rec->activations, Texts{"t@1000"}) << "the targets see the trigger";
    EXPECT_EQ(player->checkpointNumber, number) << "the check point is the player's";
    EXPECT_EQ(player->checkpointOrigin, vxVec3(5, 6, 7));
    Service();
    EXPECT_EQ(game.entities[number], nullptr);

    rec->activations.clear();
    vxTrigger_CheckPoint* mine = SpawnTrigger<vxTrigger_CheckPoint>(
        Keys({{"name", "mine"}, {"target", "rec"}, {"origin", "100 0 0"}, {"useMyOrigin", "1"}, {"anyTouch", "1"}}));
    player->checkpointNumber = -1;  // the player knows check points by slot, and cp's is free again
    Touch(mine, player);
    EXPECT_EQ(player->checkpointOrigin, vxVec3(100, 0, 0));
    // Wiped so that a second recording would show. The touch at 1500 still fires the targets but
    // leaves the origin at zero.
    player->checkpointOrigin = vxVec3(0, 0, 0);
    Advance(500);
    Touch(mine, player);
    EXPECT_EQ(player->checkpointOrigin, vxVec3(0, 0, 0)) << "the same check point is recorded once";
    Advance(500);
    Touch(mine, monster);
    // Falls in the same frame as the monster's touch, inside the lockout to 2500, and so adds
    // nothing. The same activation 500 ms later fires and brings the count to four.
    Activate(mine, nullptr);
    EXPECT_EQ(rec->activations, (Texts{"player1@1000", "player1@1500", "monster@2000"}));
    Advance(500);
    Activate(mine, nullptr);
    EXPECT_EQ(rec->activations.size(), 4u) << "no activator: the multi trigger's firing only";
}

TEST_F(TriggerInteractTest, ForcedMovementsToTheTarget) {
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    SpawnTest(Keys({{"name", "goal"}, {"origin", "300 0 0"}}));
    vxTrigger_ForceMov* force =
        SpawnTrigger<vxTrigger_ForceMov>(Keys({{"target", "goal"}, {"wait", "1"}, {"anyTouch", "1"}}));
    // An activator that is no player draws a warning and does not start the one second wait: the
    // attempt 16 ms later warns again, and the player's touch at 1032 still reaches the movement.
    Touch(force, monster);
    Advance(16);
    Activate(force, nullptr);
    EXPECT_EQ(game.warnings, (Texts{"activator is not an vxPlayer", "activator is not an vxPlayer"}));
    EXPECT_TRUE(moves.calls.empty());
    Advance(16);

    // A refusal locks the trigger just until 1033, so the touch in the next frame, at 1048, asks
    // again. Once accepted, the full wait counts from there, to 2048.
    moves.accept = false;
    Touch(force, player);
    EXPECT_EQ(force->NextFireTime(), game.time + 1) << "refused: tries again next frame";
    Advance(16);
    moves.accept = true;
    Touch(force, player);
    EXPECT_EQ(moves.calls,
              (Texts{"start player1 to goal 0 fixed mode 1 @1032", "start player1 to goal 0 fixed mode 1 @1048"}));
    EXPECT_EQ(force->NextFireTime(), 1048 + 1000);

    vxTrigger_ForceMov* forced = SpawnTrigger<vxTrigger_ForceMov>(
        Keys({{"name", "forced"}, {"target", "goal"}, {"forceStart", "1"}, {"wait", "-1"}}));
    const int number = forced->entityNumber;
    moves.calls.clear();
    Touch(forced, player);
    EXPECT_EQ(moves.calls, Texts{"start player1 to goal 0 fixed mode 1 forced @1048"});
    Service();
    EXPECT_EQ(game.entities[number], nullptr);

    vxTrigger_ForceMov* lost = SpawnTrigger<vxTrigger_ForceMov>(Keys({{"name", "lost"}}));
    game.warnings.clear();
    Touch(lost, player);
    EXPECT_EQ(game.warnings, Texts{"lost has no valid targets!"});
    EXPECT_EQ(lost->NextFireTime(), game.time + 1);
}

TEST_F(TriggerInteractTest, ForcedMovementsOntoTheTriggersX) {
    struct Case {
        float playerX;
        bool walks;
        float xAfter;  // the X lock position
    };
    // The trigger stands at x = 100. An offset of 0.4 truncates to 0 and changes nothing; 6 units
    // to either side just move the X lock position to 100; 12.5 units start a forced walk to the
    // trigger itself and lock X.
    const Case cases[] = {
        {100.4f, false, -7.0f},  // under 1 after truncation: nothing changes
        {106.0f, false, 100.0f},
        {94.0f, false, 100.0f},
        {112.5f, true, -7.0f},
    };
    for (const Case& c : cases) {
        vxTrigger_ForceMov* safe =
            SpawnTrigger<vxTrigger_ForceMov>(Keys({{"name", "safe"}, {"origin", "100 0 0"}, {"safeXpos", "1"}}));
        player->PhysicsObject()->SetOrigin(vxVec3(c.playerX, 0, 0));
        // A marker that no case would set by itself, so finding -7 afterwards means the lock
        // position was left alone.
        player->SetXLockPosition(-7.0f);
        player->SetXLocked(false);
        moves.calls.clear();
        Touch(safe, player);
        EXPECT_EQ(moves.calls.size(), c.walks ? 1u : 0u) << c.playerX;
        if (c.walks) {
            EXPECT_EQ(moves.calls[0], "start player1 to safe 0 fixed mode 1 forced @1000");
        }
        EXPECT_EQ(player->XLockPosition(), c.xAfter) << c.playerX;
        EXPECT_EQ(player->IsXLocked(), c.walks) << c.playerX;
        EXPECT_EQ(safe->NextFireTime(), 1500) << c.playerX << ": fired";
        Remove(safe);
    }
}

TEST_F(TriggerInteractTest, BlockedMovementsAbortOnEveryTouch) {
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    vxTrigger_BlockMov* block = SpawnTrigger<vxTrigger_BlockMov>(Keys({{"wait", "5"}, {"anyTouch", "1"}}));
    // The lockout ends at 1001 in spite of the 5 second wait, so the touch in the next frame
    // aborts again. The monster and the activation without a player add no abort to the two
    // expected.
    Touch(block, player);
    EXPECT_EQ(block->NextFireTime(), 1001) << "wait is ignored";
    Advance(16);
    Touch(block, player);
    Touch(block, monster);
    Advance(16);
    Activate(block, nullptr);
    EXPECT_EQ(block->NextFireTime(), 1033);
    EXPECT_EQ(moves.calls, (Texts{"abort player1", "abort player1"}));

    // Without the player's movement nothing starts and nothing fails.
    forcedMoves = nullptr;
    Advance(16);
    Touch(block, player);
    vxTrigger_ForceMov* force = SpawnTrigger<vxTrigger_ForceMov>(Keys({{"name", "force"}, {"target", "monster"}}));
    Touch(force, player);
    EXPECT_EQ(force->NextFireTime(), game.time + 1);
}

}  // namespace
