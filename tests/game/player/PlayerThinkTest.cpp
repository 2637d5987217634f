// The player's tic: the input gates and the button mask, crouching by button 7 after its
// cooldown, the run hold, the forward-change rule, slot impulses with toggle entries, the
// impulse sequence bit, breathing, the movement-type table and the side-view x, and long
// random and replayed runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/ai/AAS.h"
#include "game/ai/AASSettings.h"
#include "tests/game/player/PlayerTicTestSupport.h"
#include "tests/support/CVarSnapshot.h"

namespace {

// These two bits pull against each other in the side view: SideViewX has button 7 take 5 units off
// the x and button 6 add 5, and holding both leaves it where it was.
const int BUTTON6 = 0x40;
const int BUTTON7 = 0x80;

// Answers an area by the side of the room a point lies on, and notes the searches.
class vxFloorAreaAAS : public vxAAS {
public:
    // GetSettings hands out a pointer to this member, so a test can fill in the bounding box
    // before the player asks for it.
    vxAASSettings settings;
    // Mutable because the search that appends to it is a const method of the interface.
    mutable std::vector<std::string> searches;  // "point mins maxs flags"

    bool Init(const char*, unsigned int) override { return false; }
    void Stats() const override {}
    void Test(const vxVec3&) override {}
    const vxAASSettings* GetSettings() const override { return &settings; }
    // The other area look-ups answer 0, so an area of 7 or 9 seen by a test can have come only
    // from PointReachableAreaNum.
    int PointAreaNum(const vxVec3&) const override { return 0; }
    // Area 7 on the -y half of the room, 9 on the other.
    int PointReachableAreaNum(const vxVec3& point, const vxBounds& bounds, int flags) const override {
        std::string search = point.ToString(0);
        search += std::string(" ") + bounds[0].ToString(0);
        search += std::string(" ") + bounds[1].ToString(0);
        searches.push_back(search + " " + std::to_string(flags));
        // A y of exactly 0 belongs to the +y half and gives 9.
        return point.y < 0.0f ? 7 : 9;
    }
    int BoundsReachableAreaNum(const vxBounds&, int) const override { return 0; }
    void PushPointIntoAreaNum(int, vxVec3&) const override {}
    vxVec3 AreaCenter(int) const override { return vxVec3(0.0f, 0.0f, 0.0f); }
    int AreaFlags(int) const override { return 0; }
    int AreaTravelFlags(int) const override { return 0; }
    bool Trace(vxAASTrace&, const vxVec3&, const vxVec3&) const override { return false; }
    const vxPlane& GetPlane(int) const override { return plane; }
    int GetWallEdges(int, const vxBounds&, int, int*, int) const override { return 0; }
    void SortWallEdges(int*, int) const override {}
    // The output array is filled even though there are no edges, so a caller that reads it finds
    // vertex 0 and not uninitialised numbers.
    void GetEdgeVertexNumbers(int, int verts[2]) const override { verts[0] = verts[1] = 0; }
    void GetEdge(int, vxVec3&, vxVec3&) const override {}
    bool SetAreaState(const vxBounds&, const int, bool) override { return false; }
    int AddObstacle(const vxBounds&) override { return -1; }
    void RemoveObstacle(const int) override {}
    void RemoveAllObstacles() override {}
    int TravelTimeToGoalArea(int, const vxVec3&, int, int) const override { return 0; }
    bool RouteToGoalArea(int, const vxVec3, int, int, int&, vxAASReachability**) const override { return false; }
    bool WalkPathToGoal(vxAASPath&, int, const vxVec3&, int, const vxVec3&, int) const override { return false; }
    bool WalkPathValid(int, const vxVec3&, int, const vxVec3&, int, vxVec3&, int&) const override { return false; }
    bool FlyPathToGoal(vxAASPath&, int, const vxVec3&, int, const vxVec3&, int) const override { return false; }
    bool FlyPathValid(int, const vxVec3&, int, const vxVec3&, int, vxVec3&, int&) const override { return false; }
    void ShowWalkPath(const vxVec3&, int, const vxVec3&) const override {}
    void ShowFlyPath(const vxVec3&, int, const vxVec3&) const override {}
    bool FindNearestGoal(vxAASGoal&, int, const vxVec3, const vxVec3&, int, vxAASGoalObstacle*, int,
                         vxAASCallback&) const override {
        return false;
    }
    void Shutdown() override {}

private:
    // GetPlane returns a reference, so the plane has to live as long as the double itself.
    vxPlane plane;
};

class PlayerThinkTest : public PlayerTicTest {};

// Each row runs one tic with a sideways move of 55 and checks what is left of the command. The
// rows also pin which gate wins: a pending realignment zeroes the forward move even in forced
// state 3, which otherwise drives it to 127.
TEST_F(PlayerThinkTest, InputGates) {
    // A forced movement needs its target; this one lies far ahead.
    player->forcedMoveTarget = NewPlayer(1, vxVec3(700, 352, 0.1f));
    struct Case {
        const char* name;
        int blockedFor;  // ms ahead of the tic
        bool realign;
        int forcedState;
        bool groundOnly;
        int forward, expectForward;
        int up, expectUp;
        int buttons, expectButtons;
    } cases[] = {
        {"free", 0, false, 0, false, 90, 90, 40, 40, UCB_ATTACK | UCB_ZOOM, UCB_ATTACK | UCB_ZOOM},
        {"blocked", 100, false, 0, false, 90, 0, 40, 0, UCB_ATTACK | UCB_RUN, 0},
        {"realign", 0, true, 3, false, 90, 0, 40, 0, UCB_ATTACK, UCB_ATTACK},
        {"held at the goal", 0, false, 1, false, 90, 0, 40, 40, UCB_ATTACK, UCB_ATTACK},
        {"stop asked", 0, false, 2, false, -90, 0, 0, 0, 0, 0},
        {"moving to the target", 0, false, 3, false, -90, 127, 40, 40, UCB_ZOOM, UCB_ZOOM},
        {"moving back", 0, false, 4, false, 0, 127, 0, 0, 0, 0},
        {"ground only", 0, false, 3, true, 0, 127, 40, 0, UCB_ATTACK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tic moves the clock on by 16 ms, so a blockedFor of 0 sets the end of the block to the
        // very time of the tic. The "free" row expects its moves to pass, so the block is already
        // over when the clock reaches that time; with 100 it still has 100 ms to run.
        player->inputBlockedUntil = game.time + 16 + c.blockedFor;
        player->facingRealignPending = c.realign;
        player->forcedMoveState = c.forcedState;
        player->forcedMoveGroundOnly = c.groundOnly;
        // The rows share one player, so the mask is cleared here lest a button masked in one row
        // be swallowed in the next.
        player->buttonMask = 0;
        vars[9] = 0;  // in the air: button 7 stays a button
        Tic(Cmd(c.forward, 55, c.up, c.buttons));
        EXPECT_EQ(player->userCmd.forwardMove, c.expectForward);
        // The 55 sent is dropped in every row, the free one included: the player has no sideways
        // move.
        EXPECT_EQ(player->userCmd.rightMove, 0);
        EXPECT_EQ(player->userCmd.upMove, c.expectUp);
        EXPECT_EQ(player->userCmd.buttons, c.expectButtons);
        EXPECT_EQ(player->buttonMask, 0);
    }
}

// A masked button is hidden from the command until a tic arrives without it. In the first tic zoom
// is up and leaves the mask, while attack is still down and stays in it; the second tic releases
// attack, and the third lets it through.
TEST_F(PlayerThinkTest, MaskedButtonsStayIgnoredUntilReleased) {
    player->buttonMask = UCB_ATTACK | UCB_ZOOM;
    Tic(Cmd(0, 0, 0, UCB_ATTACK | UCB_RUN));
    EXPECT_EQ(player->userCmd.buttons, UCB_RUN);
    EXPECT_EQ(player->buttonMask, UCB_ATTACK);
    Tic(Cmd(0, 0, 0, UCB_RUN));
    EXPECT_EQ(player->buttonMask, 0);
    Tic(Cmd(0, 0, 0, UCB_ATTACK));
    EXPECT_EQ(player->userCmd.buttons, UCB_ATTACK);
}

// The block ends 50 ms ahead, so the tics at +16, +32 and +48 are blocked and the one at +64 is
// free. Attack is held down throughout and was masked at the start, yet it passes in the free tic,
// which shows that the blocked tics emptied the mask.
TEST_F(PlayerThinkTest, BlockedInputLeavesNoMaskBehind) {
    player->buttonMask = UCB_ATTACK;
    player->inputBlockedUntil = game.time + 50;
    for (int i = 0; i < 3; i++) {
        Tic(Cmd(100, 0, 0, UCB_ATTACK | UCB_ZOOM));
        EXPECT_EQ(player->userCmd.buttons, 0);
    }
    Tic(Cmd(100, 0, 0, UCB_ATTACK | UCB_ZOOM));
    EXPECT_EQ(player->userCmd.buttons, UCB_ATTACK | UCB_ZOOM);
    EXPECT_EQ(player->userCmd.forwardMove, 100);
}

TEST_F(PlayerThinkTest, ButtonSevenCrouchesOnTheGroundAfterTheCooldown) {
    // The cooldown ends 40 ms after the first tic: tics at +16 and +32 keep the button, +48
    // crouches.
    player->interactCooldownUntil = game.time + 40;
    const int expectUp[] = {0, 0, -127, -127};
    for (int i = 0; i < 4; i++) {
        vars[9] = 1;
        Tic(Cmd(0, 0, 0, BUTTON7));
        EXPECT_EQ(player->userCmd.upMove, expectUp[i]) << "tic " << i;
        // The button turns into the crouch and does not accompany it: once the up move is -127,
        // bit 7 must be gone from the command.
        EXPECT_EQ((player->userCmd.buttons & BUTTON7) != 0, expectUp[i] == 0) << "tic " << i;
    }
    // Walking keeps the button unless mouse look is on.
    for (const char* mouselook : {"0", "1"}) {
        // The cooldown has run out by now and the player is on the ground, so mouse look alone
        // decides between the two results.
        vxScopedPlayerCVar scoped(g_mouselook, mouselook);
        vars[9] = 1;
        Tic(Cmd(60, 0, 0, BUTTON7));
        EXPECT_EQ(player->userCmd.upMove, mouselook[0] == '1' ? -127 : 0) << mouselook;
    }
}

TEST_F(PlayerThinkTest, ButtonSevenInTheAirStaysAButton) {
    vars[9] = 0;
    Tic(Cmd(0, 0, 0, BUTTON7 | BUTTON6));
    EXPECT_EQ(player->userCmd.upMove, 0);
    EXPECT_EQ(player->userCmd.buttons, BUTTON7 | BUTTON6);
}

TEST_F(PlayerThinkTest, RunHoldFollowsTheRunButtonAndKeepsTheFacing) {
    // With mouse look off, the sign of the forward move sets the facing in these steps: 50 gives
    // -20 and -50 gives 20.
    vxScopedPlayerCVar keys(g_mouselook, "0");
    struct Step {
        int forward;
        int buttons;
        int blockedFor;
        bool held;
        float facing;  // screen right -20, screen left 20
    } steps[] = {
        // Run goes down facing right; while it is held the facing stays, whatever the move.
        {50, UCB_RUN, 0, true, -20.0f},
        {-50, UCB_RUN, 0, true, -20.0f},
        // Released, the move decides again.
        {-50, 0, 0, false, 20.0f},
        {-50, UCB_RUN, 0, true, 20.0f},
        // Blocked input reads as a release, and the facing stays where it was.
        {50, UCB_RUN, 50, false, 20.0f},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
        const Step& s = steps[i];
        // The last step sends a forward move of 50, which would turn the facing to -20 if it got
        // through; the expected 20 shows that blocked input leaves the facing alone as well as
        // ending the hold.
        player->inputBlockedUntil = s.blockedFor ? game.time + 16 + s.blockedFor : 0;
        Tic(Cmd(s.forward, 0, 0, s.buttons));
        // The view's facing takes the press in the tic it comes.
        EXPECT_FALSE(player->runPressed) << "step " << i;
        EXPECT_EQ(player->runHeld, s.held) << "step " << i;
        EXPECT_FLOAT_EQ(player->facingInput, s.facing) << "step " << i;
    }
}

// Going from 50 to -50 counts as no change while forwardFlipped is set, because turning round
// reverses the sign without the player changing keys. With the flag cleared, the way back from -50
// to 50 counts, and repeating 50 does not.
TEST_F(PlayerThinkTest, ForwardChangeIgnoresTheFacingFlip) {
    Tic(Cmd(50));
    player->forwardFlipped = true;
    Tic(Cmd(-50));
    EXPECT_FALSE(player->forwardChanged);
    player->forwardFlipped = false;
    Tic(Cmd(50));
    EXPECT_TRUE(player->forwardChanged);
    Tic(Cmd(50));
    EXPECT_FALSE(player->forwardChanged);
}

// The toggle lists three weapons, two more than a plain slot holds, and impulses above 1 shift by
// those two: 2 becomes 4, 3 becomes 5 and 12 becomes 14. Impulses 0 and 1 lie before the shift and
// keep their number.
TEST_F(PlayerThinkTest, SlotImpulsesCountTheToggleEntriesBelowThem) {
    vxWeaponToggle three;
    strcpy(three.name, "weapontoggle1");
    three.toggleList.Append(2);
    three.toggleList.Append(3);
    three.toggleList.Append(4);
    player->weaponToggles.Set("weapontoggle1", three);
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {12, 14}};
    for (const auto& e : expected) {
        EXPECT_EQ(player->WeaponSlotForImpulse(e[0]), e[1]) << "impulse " << e[0];
    }
}

// What triggers the impulse is a difference from the bit of the previous command, not the bit
// being set. The first tic raises it and acts, the second repeats it and does nothing, and the
// third clears it and acts again.
TEST_F(PlayerThinkTest, AnImpulseActsOnceForEachFlipOfTheSequenceBit) {
    player->viewAngles.pitch = 30.0f;
    vxUsercmd cmd = Cmd(0);
    cmd.impulse = 18;  // centre the view
    cmd.flags = UCF_IMPULSE_SEQUENCE;
    Tic(cmd);
    const float started = static_cast<float>(game.time);
    EXPECT_EQ(player->centerView.startTime, started);
    EXPECT_EQ(player->centerView.startValue, 30.0f);
    // The clock has moved on in this tic, so a repeated impulse would show up as a later start
    // time.
    Tic(cmd);
    EXPECT_EQ(player->centerView.startTime, started);
    cmd.flags = 0;
    Tic(cmd);
    EXPECT_EQ(player->centerView.startTime, static_cast<float>(game.time));
}

// Ready, team and spectating flip the local user's settings, only in multiplayer and only for
// the local client's own player.
TEST_F(PlayerThinkTest, TheMultiplayerImpulsesToggleTheLocalUsersSettings) {
    vxCVarSnapshot userSettings({"ui_ready", "ui_team", "ui_spectate"});
    vxPlayer* other = NewPlayer(1, vxVec3(600, 352, 0.1f));
    const struct {
        int impulse;
        vxCVar* setting;
        const char* before;
        const char* after;
    } cases[] = {
        {17, &ui_ready, "Not Ready", "Ready"},  {17, &ui_ready, "Ready", "Not Ready"},
        {20, &ui_team, "Red", "Blue"},          {20, &ui_team, "Blue", "Red"},
        {22, &ui_spectate, "Spectate", "Play"}, {22, &ui_spectate, "Play", "Spectate"},
    };
    game.serverInfo.Set("si_spectators", "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impulse);
        c.setting->SetString(c.before);
        // Both refusals are checked before the accepted call, so the setting still holds its
        // "before" value when the local player's own impulse arrives. PerformImpulse is called
        // directly, which leaves the sequence bit out of the matter.
        game.isMultiplayer = false;
        player->PerformImpulse(c.impulse);
        EXPECT_STREQ(c.setting->GetString(), c.before) << "single player";
        game.isMultiplayer = true;
        other->PerformImpulse(c.impulse);
        EXPECT_STREQ(c.setting->GetString(), c.before) << "another client's player";
        player->PerformImpulse(c.impulse);
        EXPECT_STREQ(c.setting->GetString(), c.after);
    }
    game.isMultiplayer = false;
}

// The player's area in each navigation file: searched at spawn and after each move on the floor
// with the file's box to 32 units high, kept while the player is off the floor.
TEST_F(PlayerThinkTest, ThePlayersNavigationAreaFollowsItOnTheFloorOnly) {
    vxFloorAreaAAS aas;
    aas.settings.boundingBoxes[0] = vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));
    game.aasList.Append(&aas);
    player->physics.SetClipMask(CONTENTS_SOLID);  // the floor search traces what the player stands on
    player->InitAASLocations();
    vxVec3 pos;
    // Starts at a value that the double never answers, so the 9 below must have been written by
    // LocateInAAS.
    int area = -1;
    player->LocateInAAS(&aas, pos, area);
    EXPECT_EQ(area, 9);
    EXPECT_NEAR(pos.z, 0.0f, 0.2f) << "the floor under the player";
    ASSERT_FALSE(aas.searches.empty());
    // The box is not passed on as the file has it. Its bottom drops from 0 to -72, the height of
    // the file's box, and its top is cut from 72 to 32. The point prints as 0 in z because the
    // text carries no decimals.
    EXPECT_EQ(aas.searches.back(), "200 352 0 -16 -16 -72 16 16 32 64");

    // Up in the air the last area stays; back on the floor on the other side it follows.
    player->physics.SetOrigin(vxVec3(200, -300, 150));
    player->UpdateAASLocation();
    // The player now hovers at y -300, where a search would answer 7. Area 9 and the old y of 352
    // show that neither the area nor the stored position was touched.
    player->LocateInAAS(&aas, pos, area);
    EXPECT_EQ(area, 9);
    EXPECT_NEAR(pos.y, 352.0f, 0.1f);
    player->physics.SetOrigin(vxVec3(200, -300, 0.1f));
    player->UpdateAASLocation();
    player->LocateInAAS(&aas, pos, area);
    EXPECT_EQ(area, 7);
    EXPECT_NEAR(pos.y, -300.0f, 0.1f);
    // The list holds a pointer to a local object, so it is emptied before that object goes out of
    // scope and the fixture is torn down.
    game.aasList.Clear();
}

TEST_F(PlayerThinkTest, ScoreboardFollowsTheScoresButton) {
    Tic(Cmd(0, 0, 0, UCB_SCORES));
    EXPECT_TRUE(player->scoreboardOpen);
    Tic(Cmd(0));
    EXPECT_FALSE(player->scoreboardOpen);
    player->forceScoreboard = true;
    Tic(Cmd(0));
    EXPECT_TRUE(player->scoreboardOpen);
}

// The two gates are tried one at a time. An influence level of 1 takes the moves but lets attack
// through, and the last tic shows that the moves return as soon as neither gate holds.
TEST_F(PlayerThinkTest, MovesStopWhileThePdaIsOpenOrAnInfluenceHolds) {
    player->influenceLevel = 1;
    Tic(Cmd(90, 0, 60, UCB_ATTACK));
    EXPECT_EQ(player->userCmd.forwardMove, 0);
    EXPECT_EQ(player->userCmd.upMove, 0);
    EXPECT_EQ(player->userCmd.buttons, UCB_ATTACK);
    player->influenceLevel = 0;
    player->pdaOpen = true;
    Tic(Cmd(90, 0, 60));
    EXPECT_EQ(player->userCmd.forwardMove, 0);
    player->pdaOpen = false;
    Tic(Cmd(90, 0, 60));
    EXPECT_EQ(player->userCmd.forwardMove, 90);
}

// The log takes an entry when the forward move differs from that of the previous tic. Of the moves
// 40, 40 and -20 the first and third do, so currentAccel grows by two; it keeps counting up and is
// reduced by the modulo only when it indexes the ring.
TEST_F(PlayerThinkTest, ForwardChangesGoIntoTheAccelerationLog) {
    const int first = player->currentAccel;
    Tic(Cmd(40));
    Tic(Cmd(40));
    Tic(Cmd(-20));
    ASSERT_EQ(player->currentAccel, first + 2);
    const vxAccelLogEntry& last = player->accelLog[(first + 1) % vxPlayer::NUM_LOGGED_ACCELS];
    EXPECT_EQ(last.time, game.time);
    // The entry stores the difference between the two moves: -20 - 40 = -60.
    EXPECT_EQ(last.dir, vxVec3(-60, 0, 0));
}

// At a rate of 10 a second, 16 ms restore 10 * 0.016 = 0.16 while moving. Standing still
// multiplies that by 1.25, giving 0.2. The last row would reach 23.9 + 0.2 = 24.1 and is held at
// the maximum of 24.
TEST_F(PlayerThinkTest, StaminaRecoversFasterStandingStill) {
    vxScopedPlayerCVar rate(pm_staminarate, "10");
    vxScopedPlayerCVar maxStamina(pm_stamina, "24");
    struct Case {
        int forward;
        float from, expect;
    } cases[] = {{60, 0.0f, 0.16f}, {0, 0.0f, 0.2f}, {0, 23.9f, 24.0f}};
    for (const Case& c : cases) {
        player->stamina = c.from;
        // AdjustSpeed runs here without a tic, so the command it looks at has to be put in place
        // by hand.
        player->userCmd = Cmd(c.forward);
        player->AdjustSpeed();
        EXPECT_NEAR(player->stamina, c.expect, 1e-5f) << c.forward << " " << c.from;
    }
}

// Crouched in the pool the head is under water.
TEST_F(PlayerThinkTest, AirUnderWaterAndOut) {
    player->physics.SetOrigin(vxVec3(352, 352, 0.1f));
    // The lock position moves together with the origin, because a pinned player's x is held to it;
    // with the old value the player would not stay in the pool.
    player->SetXLockPosition(352);
    player->airTics = 35000;
    vars[9] = 0;
    Tic(Cmd(0, 0, -127));
    ASSERT_EQ(player->physics.GetLiquidLevel(), 3);
    EXPECT_TRUE(player->noAir);
    EXPECT_EQ(player->airTics, 34999);
    // The HUD shows a whole percentage, rounded down: 34999 of 35000 is already 99, and 100
    // appears only when the air is full.
    EXPECT_STREQ(hud.state.GetString("player_air"), "99");
    ASSERT_EQ(hud.namedEvents.size(), 1u);
    EXPECT_EQ(hud.namedEvents[0], "noAir");

    player->physics.SetOrigin(vxVec3(200, 352, 0.1f));
    player->SetXLockPosition(200);
    // Out of the water the air returns ten at a time, against a loss of one for a tic below. From
    // 34985 the first tic gives 34995, and the second would give 35005 but stops at 35000.
    player->airTics = 34985;
    Tic(Cmd(0));
    EXPECT_FALSE(player->noAir);
    EXPECT_EQ(player->airTics, 34995);
    Tic(Cmd(0));
    EXPECT_EQ(player->airTics, 35000);
    EXPECT_EQ(hud.namedEvents.back(), "Air");
    EXPECT_STREQ(hud.state.GetString("player_air"), "100");
}

TEST_F(PlayerThinkTest, NoAirRuleWithoutPositiveAir) {
    for (const char* value : {"0", "-5"}) {
        vxScopedPlayerCVar air(pm_air, value);
        player->physics.SetOrigin(vxVec3(352, 352, 0.1f));
        player->SetXLockPosition(352);
        player->airTics = 7;
        // Emptied each round, so the "100" checked below must have been written by this very tic.
        hud.state.Clear();
        Tic(Cmd(0, 0, -127));
        // Proves that the head is under water; otherwise an unchanged airTics would say nothing
        // about the rule.
        ASSERT_EQ(player->physics.GetLiquidLevel(), 3);
        EXPECT_EQ(player->airTics, 7) << value;
        EXPECT_STREQ(hud.state.GetString("player_air"), "100") << value;
    }
}

TEST_F(PlayerThinkTest, MovementTypeTable) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // convert to it.
        void (*setup)(vxPlayer* p);
        int contents, type, clipMask;
    } cases[] = {
        {"normal", [](vxPlayer*) {}, 0x100, PMTYPE_NORMAL, 0x109},
        {"frozen anim move",
         [](vxPlayer* p) {
             p->SetFullBodyAnim(true);
             // The frozen flag outranks the move type: type 1 gives PMTYPE_DELTA by itself, as the
             // next row shows.
             p->animMoveFrozen = true;
             p->animMoveType = 1;
         },
         0x100, PMTYPE_FROZEN, 0x109},
        {"anim move 1",
         [](vxPlayer* p) {
             p->SetFullBodyAnim(true);
             p->animMoveType = 1;
         },
         0x100, PMTYPE_DELTA, 0x109},
        {"anim move 2",
         [](vxPlayer* p) {
             p->SetFullBodyAnim(true);
             p->animMoveType = 2;
         },
         0x100, PMTYPE_DELTA_GROUNDED, 0x109},
        {"anim move 4",
         [](vxPlayer* p) {
             p->SetFullBodyAnim(true);
             p->animMoveType = 4;
         },
         0x100, PMTYPE_NO_INPUT, 0x109},
        {"anim move 3",
         [](vxPlayer* p) {
             p->SetFullBodyAnim(true);
             p->animMoveType = 3;
         },
         0x100, PMTYPE_FROZEN, 0x109},
        {"noclip", [](vxPlayer* p) { p->noClip = true; }, 0, PMTYPE_NOCLIP, 0x109},
        {"spectating", [](vxPlayer* p) { p->spectating = true; }, 0, PMTYPE_SPECTATOR, 9},
        {"dead", [](vxPlayer* p) { p->health = 0; }, 0x410, PMTYPE_DEAD, 9},
        {"influence 2", [](vxPlayer* p) { p->influenceLevel = 2; }, 0x100, PMTYPE_FROZEN, 0x109},
        {"nodamage", [](vxPlayer* p) { p->spawnArgs.Set("nodamage", "1"); }, 0x400, PMTYPE_NORMAL, 9},
        {"waitfordamage 1", [](vxPlayer* p) { p->spawnArgs.Set("waitfordamage", "1"); }, 0x400, PMTYPE_NORMAL, 9},
        {"waitfordamage 2", [](vxPlayer* p) { p->spawnArgs.Set("waitfordamage", "2"); }, 0x100, PMTYPE_NORMAL, 0x109},
    };
    // A clip mask of 9 is 0x109 without the bit 0x100, the one an ordinary player carries as its
    // contents. Note that waitfordamage goes by its value and not by its presence: "1" gives the
    // same result as nodamage, while "2" leaves the player ordinary.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one player, so everything a setup can change is put back first; clearing
        // the spawn arguments removes the damage keys of the row before.
        player->SetFullBodyAnim(false);
        player->animMoveFrozen = false;
        player->animMoveType = 0;
        player->noClip = player->spectating = false;
        player->health = 100;
        player->influenceLevel = 0;
        player->spawnArgs.Clear();
        c.setup(player);
        // Move is called without Tic, so the clock has to be advanced by hand.
        game.time += 16;
        player->Move();
        EXPECT_EQ(player->physics.GetContents(), c.contents);
        EXPECT_EQ(player->physics.GetMoveState().movementType, c.type);
        EXPECT_EQ(player->physics.GetClipMask(), c.clipMask);
    }
}

// The buttons shift the plane only for a pinned noclip player without a forward move, by 5 units a
// tic from 200. The fourth row walks unpinned and the fifth has noclip off; in both, button 7
// leaves the plane at 200.
TEST_F(PlayerThinkTest, SideViewX) {
    struct Case {
        bool noclip, pinned;
        int forward, buttons;
        float expectX;
    } cases[] = {
        {true, true, 0, BUTTON7, 195.0f},           {true, true, 0, BUTTON6, 205.0f},
        {true, true, 0, BUTTON6 | BUTTON7, 200.0f}, {true, false, 50, BUTTON7, 200.0f},
        {false, true, 0, BUTTON7, 200.0f},
    };
    for (const Case& c : cases) {
        player->physics.SetOrigin(vxVec3(200, 352, 0.1f));
        player->SetXLockPosition(200);
        player->SetXLocked(c.pinned);
        player->noClip = c.noclip;
        player->userCmd = Cmd(c.forward, 0, 0, c.buttons);
        game.time += 16;
        player->Move();
        EXPECT_FLOAT_EQ(player->XLockPosition(), c.expectX) << c.noclip << c.buttons;
        if (c.noclip || c.pinned) {
            EXPECT_FLOAT_EQ(player->physics.GetOrigin().x, c.expectX);
        }
    }
    // Unpinned, the plane follows the player.
    player->noClip = false;
    player->SetXLocked(false);
    player->physics.SetOrigin(vxVec3(180, 352, 0.1f));
    player->Move();
    // Compared with the origin and not with 180, so the check holds wherever the move leaves the
    // player.
    EXPECT_FLOAT_EQ(player->XLockPosition(), player->physics.GetOrigin().x);
}

// Each move keeps the share "rate" of the old height and takes the rest from the target. With a
// rate of 0.5 and a target of 68, for example, the height would run 34, 51, 59.5: ever closer,
// without overshooting. Spectating skips the easing and puts the height at 0 in a single move.
TEST_F(PlayerThinkTest, EyeHeightEasesTowardTheTarget) {
    player->SetEyeHeight(0.0f);
    const float rate = pm_crouchrate.GetFloat();
    const float target = pm_normalviewheight.GetFloat();
    float expected = 0.0f;
    for (int i = 0; i < 3; i++) {
        game.time += 16;
        player->Move();
        expected = expected * rate + target * (1.0f - rate);
        EXPECT_NEAR(player->EyeHeight(), expected, 1e-3f) << i;
    }
    player->spectating = true;
    player->Move();
    EXPECT_EQ(player->EyeHeight(), 0.0f);
}

// Global, so it outlives the test that fills it; the test clears it before its first collision.
std::vector<std::string> touchLog;

// Notes the touches a collision hands it.
class vxTouchRecorder : public vxEntity {
public:
    // Null until the test registers the class and stores the record here; GetType depends on it.
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxTouchRecorder; }
    vxClassRecord* GetType() const override { return type; }
    void Event_Touch(vxEntity* other, vxTraceResult*) { touchLog.push_back(std::string("touch ") + other->Name()); }
    void Event_SpectatorTouch(vxEntity* other, vxTraceResult*) {
        touchLog.push_back(std::string("spectator ") + other->Name());
    }
};
vxClassRecord* vxTouchRecorder::type = nullptr;
// The EVENT macro supplies its own trailing comma, which is why none stands between the entries.
// The entry with the null event ends the table.
const vxEventCallback vxTouchRecorder::eventCallbacks[] = {EVENT(EV_Touch, vxTouchRecorder::Event_Touch) EVENT(
    EV_Player_SpectatorTouch, vxTouchRecorder::Event_SpectatorTouch){nullptr, {nullptr, 0}}};

TEST_F(PlayerThinkTest, CollisionsTouchWhatThePlayerHits) {
    vxScopedEntityClass recorderClass("vxTouchRecorder", vxTouchRecorder::eventCallbacks, vxTouchRecorder::Create);
    vxTouchRecorder::type = &recorderClass.Type();
    vxTouchRecorder* other = new vxTouchRecorder;
    // The recorder is put into slot 50 by hand, with its number, table entry and spawn id
    // agreeing, since it does not come through the game's spawn.
    other->entityNumber = 50;
    game.entities[50] = other;
    game.spawnIds[50] = 1;
    vxTraceResult trace;
    memset(static_cast<void*>(&trace), 0, sizeof(trace));
    trace.c.entityNum = 50;
    touchLog.clear();
    // Four of the five collisions are told apart by the log: the plain one gives a touch, the
    // spectator's gives the other event, and neither the client's nor the one with empty slot 51
    // adds a line. Collide answers false throughout.
    EXPECT_FALSE(player->Collide(trace, vxVec3(0, 0, 0)));
    player->spectating = true;
    EXPECT_FALSE(player->Collide(trace, vxVec3(0, 0, 0)));
    game.isClient = true;
    EXPECT_FALSE(player->Collide(trace, vxVec3(0, 0, 0)));
    game.isClient = false;
    trace.c.entityNum = 51;  // nothing there
    EXPECT_FALSE(player->Collide(trace, vxVec3(0, 0, 0)));
    const std::vector<std::string> expected = {"touch player", "spectator player"};
    EXPECT_EQ(touchLog, expected);
    // Removed while recorderClass is still alive. Left to the fixture's destructor, the entity
    // would outlast the class record that its type points to.
    game.RemoveEntity(50);
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Fills the whole command with random bytes, so every field takes values that no keyboard would
// send. Each byte uses one draw, so a command always takes sizeof(cmd) draws and the same seed
// gives the same sequence of commands.
vxUsercmd RandomCmd(std::mt19937& rng) {
    vxUsercmd cmd;
    unsigned char bytes[sizeof(cmd)];
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    memcpy(&cmd, bytes, sizeof(cmd));
    return cmd;
}

// Faults are counted and checked once after the loop, so a broken state gives one failure and not
// thousands. The fixed seed makes a failure repeatable, and the final x shows that no command
// moves the player off its plane.
TEST_F(PlayerThinkTest, RandomCommandsKeepTheStateSound) {
    std::mt19937 rng(71);
    int strafes = 0, nonFinite = 0;
    for (int i = 0; i < 10000; i++) {
        vars[9] = static_cast<int>(rng() & 1);
        Tic(RandomCmd(rng));
        strafes += player->userCmd.rightMove != 0;
        const vxAngles& a = player->viewAngles;
        nonFinite += !Finite(player->physics.GetOrigin()) || !Finite(player->physics.GetLinearVelocity()) ||
                     !Finite(player->firstPersonViewOrigin) || !std::isfinite(a.pitch) || !std::isfinite(a.yaw) ||
                     !std::isfinite(player->EyeHeight()) || !std::isfinite(player->stamina);
    }
    EXPECT_EQ(strafes, 0);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_FLOAT_EQ(player->physics.GetOrigin().x, 200.0f);
}

// FNV-1a over the bytes of the state a tic leaves.
struct vxStateHash {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; i++) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    void Add(const vxVec3& v) { Add(&v, sizeof(v)); }
    // Hashes the bits of the float, so two states match only if they are exactly equal; even 0.0
    // and -0.0 differ.
    void Add(float f) { Add(&f, sizeof(f)); }
    void Add(int i) { Add(&i, sizeof(i)); }
};

uint64_t HashPlayer(const vxPlayer& p) {
    vxStateHash hash;
    hash.Add(p.physics.GetOrigin());
    hash.Add(p.physics.GetLinearVelocity());
    hash.Add(p.viewAngles.pitch);
    hash.Add(p.viewAngles.yaw);
    hash.Add(p.EyeHeight());
    hash.Add(p.stamina);
    hash.Add(&p.userCmd, sizeof(p.userCmd));
    hash.Add(p.buttonMask);
    hash.Add(p.currentAccel);
    // Packs the three flags into bits 0, 1 and 2 of one number: held and changed but not pressed
    // gives 1 | 4 = 5.
    hash.Add(static_cast<int>(p.runHeld) | static_cast<int>(p.runPressed) << 1 |
             static_cast<int>(p.forwardChanged) << 2);
    return hash.h;
}

TEST_F(PlayerThinkTest, SeededReplayGivesTheSameStates) {
    // Players that do not think must not stand in the way: they lose their contents.
    player->physics.SetContents(0);
    std::vector<uint64_t> runs[2];
    for (int run = 0; run < 2; run++) {
        vxPlayer* p = NewPlayer(run + 1, vxVec3(200, 352, 0.1f));
        // Seeded anew inside the loop, so both runs receive the same thousand commands.
        std::mt19937 rng(1000);
        const int start = game.time;
        for (int i = 0; i < 1000; i++) {
            Tic(RandomCmd(rng), p);
            runs[run].push_back(HashPlayer(*p));
        }
        // Turning the clock back makes the second player spawn and think at the same times as the
        // first; otherwise state that depends on the time could differ between the runs.
        game.time = start;
        // The second player starts on the same spot, so the first one must stop being solid before
        // it spawns.
        p->physics.SetContents(0);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Comparing tic by tic, and stopping at the first difference, names the tic where the runs
    // part and not just the fact that they ended differently.
    for (size_t i = 0; i < runs[0].size(); i++) {
        ASSERT_EQ(runs[0][i], runs[1][i]) << "tic " << i;
    }
}

}  // namespace
