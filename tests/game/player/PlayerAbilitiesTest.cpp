// The side view's abilities over whole tics: forced movement as a state table (refusals,
// arrival, a held goal, a stop that cannot be aborted, a target removed mid-move and the lock
// held until the end), the charge refill, interaction offers on the HUD, and a teleport whose
// exit applies a pending telefrag.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/player/PlayerTicTestSupport.h"

namespace {

// Runs a player through whole tics with hand-made commands and checks what the side view's
// abilities leave behind in its fields, on the HUD and in the warnings. The movement tests start a
// move with StartForcedMove, step it with Tic and read forcedMoveState: 3 while moving, 1 when
// held at the goal, 2 when stopped and 0 when no move is on. The player begins at x 200, so a
// target at 203 is reached within one tic and one at 700 is not. Fields are often set by hand
// between steps to reach a state directly.
const int BUTTON6 = 0x40;
const int BUTTON7 = 0x80;

class PlayerAbilitiesTest : public PlayerTicTest {
protected:
    // A target standing at x; another player serves, as anything with an origin would.
    vxPlayer* Target(float x, int slot = 1) { return NewPlayer(slot, vxVec3(x, 352, 0.1f)); }

    // Looks for part of a message among all warnings gathered so far, so a test that cares when a
    // warning came must clear the list first.
    bool HasWarning(const std::string& text) const {
        for (const std::string& w : game.warnings) {
            if (w.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PlayerAbilitiesTest, ForcedMovementRefusesUnlessForced) {
    // Rows three and four differ only in groundOnly: forward input of 90 is accepted with it and
    // refused without it. Of the vertical inputs, 40 refuses the move and -40 does not.
    struct Case {
        const char* name;
        bool onGround;
        int forward, up;
        bool groundOnly, force, expected;
    } cases[] = {
        {"ground only in the air", false, 0, 0, true, false, false},
        {"ground only in the air, forced", false, 0, 0, true, true, true},
        {"ground only on the ground", true, 90, 0, true, false, true},
        {"forward input", true, 90, 0, false, false, false},
        {"jumping", true, 0, 40, false, false, false},
        {"crouching", true, 0, -40, false, false, true},
        {"forward input, forced", true, 90, 0, false, true, true},
    };
    vxPlayer* target = Target(600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A move started by the previous row would make this one refuse, since only one can run at
        // a time.
        player->forcedMoveState = 0;
        vars[9] = c.onGround;
        player->userCmd = Cmd(c.forward, 0, c.up);
        EXPECT_EQ(player->StartForcedMove(target, 0, true, c.groundOnly, c.force), c.expected);
        EXPECT_EQ(player->forcedMoveState, c.expected ? 3 : 0);
        // The 100 ms cooldown is set even when the move is refused.
        EXPECT_EQ(player->interactCooldownUntil, game.time + 100);
    }
    player->forcedMoveState = 0;
    player->SetXLocked(true);
    // Force does not help without a target, and the failed call must leave the lock on, because
    // the next start is expected to save it.
    EXPECT_FALSE(player->StartForcedMove(nullptr, 0, true, false, true));
    ASSERT_TRUE(player->StartForcedMove(target, 250, true, false, true));
    EXPECT_FALSE(player->StartForcedMove(target, 0, true, false, true)) << "one at a time";
    EXPECT_TRUE(player->forcedMovePositive);
    // Target 600 minus start 200.
    EXPECT_EQ(player->forcedMoveDelta.x, 400.0f);
    EXPECT_EQ(player->inputBlockedUntil, game.time + 250);
    EXPECT_TRUE(player->forcedMoveSavedPin);
    EXPECT_FALSE(player->IsXLocked()) << "the move needs x free";
}

TEST_F(PlayerAbilitiesTest, ArrivalEndsTheMoveAtTheTargetAndTurnsTheFacing) {
    vxPlayer* target = Target(203.0f);
    vars[9] = 1;
    ASSERT_TRUE(player->StartForcedMove(target, 0, true, true, false));
    // During a move, a lock request only changes the saved value, which is applied when the move
    // ends.
    player->SetXPositionLock(false);
    EXPECT_TRUE(player->IsXLocked() == false && player->forcedMoveSavedPin == false) << "held until the end";
    player->SetXPositionLock(true);
    Tic(Cmd(60));
    EXPECT_EQ(player->forcedMoveState, 0);
    EXPECT_TRUE(player->IsXLocked()) << "the lock asked during the move takes effect";
    // Pinned at the target's own x, wherever the tic's movement stopped.
    EXPECT_EQ(player->XLockPosition(), 203.0f);
    EXPECT_EQ(player->facingInput, -20.0f);
    EXPECT_TRUE(player->facingRealignPending);
    EXPECT_TRUE(player->forcedMoveTarget.GetEntity() == nullptr);
}

TEST_F(PlayerAbilitiesTest, AGoalWithoutLockHoldsThePlayerUntilAButtonChooses) {
    vxPlayer* target = Target(203.0f);
    // This key on the target makes arrival lead to state 1 instead of ending the move.
    target->spawnArgs.Set("allowLock", "0");
    vars[9] = 1;
    ASSERT_TRUE(player->StartForcedMove(target, 0, true, false, false));
    Tic(Cmd(0));
    EXPECT_EQ(player->forcedMoveState, 1);
    // The facing must settle before the buttons count.
    player->facingRealignPending = true;
    Tic(Cmd(0, 0, 0, BUTTON7));
    EXPECT_EQ(player->forcedMoveState, 1);
    player->facingRealignPending = false;
    // Button 6 points at the target (+x): back to it and held again.
    Tic(Cmd(0, 0, 0, BUTTON6));
    // The target is 3 units away at most, so the player arrives again within the same tic. Arrival
    // asks for a new facing turn, which is why the flag is cleared again before the next buttons.
    EXPECT_EQ(player->forcedMoveState, 1);
    // Both buttons: 7 wins, towards -x, the start, where the player stands.
    player->facingRealignPending = false;
    Tic(Cmd(0, 0, 0, BUTTON6 | BUTTON7));
    EXPECT_EQ(player->forcedMoveState, 0);
    EXPECT_EQ(player->XLockPosition(), 200.0f) << "pinned at the start it went back to";
}

TEST_F(PlayerAbilitiesTest, AStopThatCannotBeAbortedWarnsAndStays) {
    vxPlayer* target = Target(700.0f);
    vars[9] = 1;
    // The third argument is false, so the abort below leads to state 2 and not to 0.
    ASSERT_TRUE(player->StartForcedMove(target, 0, false, false, false));
    player->AbortForcedMove();
    EXPECT_EQ(player->forcedMoveState, 2);
    EXPECT_TRUE(HasWarning("BlockForcedMov but cannot be aborted! trapped!"));
    player->facingRealignPending = false;
    for (int buttons : {BUTTON6, BUTTON7, 0}) {
        Tic(Cmd(0, 0, 0, buttons));
        EXPECT_EQ(player->forcedMoveState, 2);
        // The commands carry no forward input, so this shows that the stop adds none of its own.
        EXPECT_EQ(player->userCmd.forwardMove, 0);
    }
    // An abortable stop leaves only by the button pointing away from the target.
    player->forcedMoveAbortable = true;
    Tic(Cmd(0, 0, 0, BUTTON6));
    EXPECT_EQ(player->forcedMoveState, 2);
    Tic(Cmd(0, 0, 0, BUTTON7));
    EXPECT_NE(player->forcedMoveState, 2);
    // Noclip ends any forced movement.
    player->noClip = true;
    Tic(Cmd(0));
    EXPECT_EQ(player->forcedMoveState, 0);
}

TEST_F(PlayerAbilitiesTest, ATargetRemovedMidMoveEndsTheMoveWithAWarning) {
    vxPlayer* target = Target(700.0f);
    vars[9] = 1;
    ASSERT_TRUE(player->StartForcedMove(target, 0, true, false, false));
    Tic(Cmd(0));
    EXPECT_EQ(player->forcedMoveState, 3);
    game.spawnIds[target->entityNumber]++;  // the entity is gone
    // With the real start of 200, a wrong return to the start could lie too close to the reached
    // position to be noticed; 100 makes the two clearly different.
    player->forcedMoveStart.x = 100.0f;     // it began elsewhere
    const float reached = player->physics.GetOrigin().x;
    EXPECT_NO_THROW(Tic(Cmd(0)));
    EXPECT_NEAR(player->XLockPosition(), reached, 1.0f) << "pinned where it got to, not sent back";
    EXPECT_EQ(player->forcedMoveState, 0);
    EXPECT_TRUE(HasWarning("Forced movement but no forcedMovTarget!"));
    EXPECT_TRUE(player->IsXLocked());
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(PlayerAbilitiesTest, ChargesRefillOneEveryFourSecondsUpToTwo) {
    player->chargeCount = 0;
    player->chargeTime = game.time;
    const int start = game.time;
    Tic(Cmd(0));
    EXPECT_STREQ(player->spawnArgs.GetString("charge_amount", ""), "");
    // A tic adds 16 ms, so the next one lands exactly 4000 ms after the start.
    game.time = start + 4000 - 16;
    Tic(Cmd(0));  // exactly 4000 ms: not yet
    EXPECT_STREQ(player->spawnArgs.GetString("charge_amount", ""), "");
    // At 4016 ms the wait is longer than 4000, and the refill happens.
    Tic(Cmd(0));
    EXPECT_STREQ(player->spawnArgs.GetString("charge_amount", ""), "1");
    // The timer restarts from the tic that refilled, not from the moment the 4000 ms were up.
    EXPECT_EQ(player->chargeTime, game.time);
    // The refill is read from the charge_amount key, so the count is set by hand for the next
    // step.
    player->chargeCount = 1;
    game.time += 4000;
    Tic(Cmd(0));
    EXPECT_STREQ(player->spawnArgs.GetString("charge_amount", ""), "2");
    player->chargeCount = 2;
    player->spawnArgs.Set("charge_amount", "2");
    // Far more than one refill period, yet a full count of two must not grow.
    game.time += 10000;
    Tic(Cmd(0));
    EXPECT_STREQ(player->spawnArgs.GetString("charge_amount", ""), "2");
}

TEST_F(PlayerAbilitiesTest, InteractionOffersReachTheHudOnceAFrame) {
    player->interactionWeapon = -1;
    player->AddAvailableInteraction(4);
    player->AddAvailableInteractionWithWeapon(1, 7);
    player->AddAvailableInteractionWithWeapon(1, 9);
    // The offers are combined as bits, 4 | 1 = 5, and repeating the offer of 1 changes nothing.
    EXPECT_EQ(player->interactionMask, 5);
    EXPECT_EQ(player->interactionWeapon, 7) << "the first offer keeps its weapon";
    hud.namedEvents.clear();
    Tic(Cmd(0));
    std::string events;
    for (const std::string& e : hud.namedEvents) {
        // Keeps only events whose first eight letters are "interact", as a tic may send others to
        // the HUD.
        if (e.compare(0, 8, "interact") == 0) {
            events += e + " ";
        }
    }
    EXPECT_EQ(events, "interactImpulse interactDown interactWeapon ");
    EXPECT_EQ(hud.GetStateInt("weapon_interactNum", "0"), 7);
    // Both fields are reset once shown, so an offer must be made again for the next frame.
    EXPECT_EQ(player->interactionMask, 0);
    EXPECT_EQ(player->interactionWeapon, -1);
}

TEST_F(PlayerAbilitiesTest, ATeleportExitAppliesThePendingTelefrag) {
    vxPlayer* destination = Target(500.0f);
    destination->spawnArgs.Set("push", "300");
    // Slot 2, because the destination already has slot 1.
    vxPlayer* killer = Target(520.0f, 2);
    player->forcedMoveState = 0;
    player->entityFlags.takedamage = true;
    player->Teleport(vxVec3(500, 100, 0), vxAngles(0, 90, 0), destination);
    EXPECT_EQ(player->teleportEntity.GetEntity(), destination);
    EXPECT_EQ(player->inputBlockedUntil, game.time + 500);
    EXPECT_EQ(player->XLockPosition(), 500.0f);
    EXPECT_EQ(player->facingInput, 20.0f);
    EXPECT_TRUE(player->cameraSnapZ);

    // Only stored here; the kill waits for the exit event below.
    player->SetPendingTelefrag(killer->entityNumber);
    // Cleared so that the telefrag warning can only come from the exit.
    game.warnings.clear();
    player->ProcessEventNow(&EV_Player_ExitTeleporter);
    EXPECT_EQ(player->teleportKiller, -1);
    EXPECT_TRUE(player->teleportEntity.GetEntity() == nullptr);
    EXPECT_TRUE(HasWarning("damage_telefrag")) << "the kill went through the player's damage";
    // The exit speed equals the destination's push value of 300.
    EXPECT_FLOAT_EQ(player->physics.GetLinearVelocity().Length(), 300.0f);

    // Without a teleport the exit does nothing.
    player->physics.SetLinearVelocity(vxVec3(0, 0, 0));
    // The first exit cleared teleportEntity, so neither a push nor a kill is left to apply, and
    // the zeroed velocity would reveal a second push.
    player->ProcessEventNow(&EV_Player_ExitTeleporter);
    EXPECT_EQ(player->physics.GetLinearVelocity().Length(), 0.0f);
}

}  // namespace
