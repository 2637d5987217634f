// The player's side view: aim keys, facing and the negated forward move, the aim cursor, the
// side camera and its keys and easing, landings, legs and the aim blend.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/CVarSystem.h"
#include "tests/game/player/PlayerViewTestSupport.h"

namespace {

// Drives one registered player straight through its view methods and compares the fields they
// leave behind, with no full think in between. A test writes the command or the player state,
// calls a method such as UpdateViewAngles, ComputeRenderView or ApplyCameraKeys, then reads the
// angles, cursor, camera or script flags. Two fixtures split the aim code by g_mouselook: off for
// aiming with keys, on for the cursor. Table rows share the same player, so a row either sets the
// state it depends on or deliberately continues from the row before it.
class PlayerViewAnglesTest : public PlayerViewTest {
protected:
    PlayerViewAnglesTest() { cvarSystem->SetCVarBool("g_mouselook", false); }

    // Writes only the buttons and the forward move, so mouse totals and command angles set
    // beforehand survive into the update. The move is cut to a signed byte: -128 is the lowest
    // value a row can pass.
    void Command(int buttons, int forward) {
        player->userCmd.buttons = static_cast<uint8_t>(buttons);
        player->userCmd.forwardMove = static_cast<int8_t>(forward);
        player->UpdateViewAngles();
    }
};

TEST_F(PlayerViewAnglesTest, KeyAimPitchesFollowTheAimKeysAndWhetherThePlayerWalks) {
    struct Case {
        int oldButtons, buttons, forward;
        float pitch;
    };
    // Button 64 aims up and 128 aims down, and negative pitch is up. Any forward move, ahead or
    // back, swaps the steep 89 degrees for 35.
    const Case cases[] = {
        {0, 64, 0, -89.0f},    // aim up standing still
        {0, 64, 10, -35.0f},   // aim up walking
        {0, 128, 0, 89.0f},    // aim down standing still
        {0, 128, -10, 35.0f},  // aim down walking back
        {64, 0, 0, 0.0f},      // releasing the key levels the view
    };
    for (const Case& c : cases) {
        // 12 is none of the expected pitches, so a row that left the pitch alone would fail.
        player->viewAngles.pitch = 12.0f;
        // Set by hand for each row because the pitch reacts to the difference between old and new
        // buttons, not to a held key.
        player->oldButtons = c.oldButtons;
        Command(c.buttons, c.forward);
        EXPECT_EQ(player->viewAngles.pitch, c.pitch) << "buttons " << c.buttons << " forward " << c.forward;
    }
    // No key change and no forward change: the pitch stays once the centring has run out.
    player->viewAngles.pitch = 12.0f;
    // The last row released the key and went from a move of -10 to 0, so both kinds of change are
    // cleared here. With 64 both old and new, the key counts as held, and the pitch must stay at
    // 12 instead of jumping to -89.
    player->oldButtons = 64;
    player->forwardChanged = false;
    Command(64, 0);
    EXPECT_EQ(player->viewAngles.pitch, 12.0f);
}

TEST_F(PlayerViewAnglesTest, FacingLeftNegatesTheForwardMoveAndRunKeepsTheFacing) {
    struct Case {
        bool runHeld;
        float facingInput, facingYaw;
        int forward;
        float yaw;
        int forwardAfter;
        bool flipped;
    };
    // The three moving rows without run start from a facing input of the opposite sign to the
    // facing they expect, so the move itself has to turn the player. Negating -128 gives 128, one
    // more than a signed byte holds, hence 127.
    const Case cases[] = {
        {false, 20.0f, 0.0f, 50, -90.0f, 50, false},      // forward turns screen right
        {false, -20.0f, 0.0f, -50, 90.0f, 50, true},      // back turns screen left, still moving left
        {false, -20.0f, 0.0f, -128, 90.0f, 127, true},    // the most negative move stays in range
        {false, 20.0f, 0.0f, 0, 90.0f, 0, false},         // no move keeps the facing
        {true, -20.0f, -90.0f, -50, -90.0f, -50, false},  // run held: backs away facing right
    };
    for (const Case& c : cases) {
        // The update may change any of these, so each row sets them all again. runPressed stays
        // false: the last row tests a run key already held, not one just pressed.
        player->runHeld = c.runHeld;
        player->runPressed = false;
        player->facingInput = c.facingInput;
        player->facingYaw = c.facingYaw;
        Command(0, c.forward);
        EXPECT_EQ(player->viewAngles.yaw, c.yaw) << "forward " << c.forward << " run " << c.runHeld;
        EXPECT_EQ(player->userCmd.forwardMove, c.forwardAfter) << "forward " << c.forward;
        EXPECT_EQ(player->forwardFlipped, c.flipped) << "forward " << c.forward;
    }
}

TEST_F(PlayerViewAnglesTest, TheBodyRealignsByFourTenthsOfTheDifferenceUntilWithinADegree) {
    player->facingInput = 20.0f;  // view yaw 90
    player->facingRealignPending = true;
    // Starting from 0 with 90 as the goal: 0.4 * 90 = 36, then 36 + 0.4 * 54 = 57.6, then 57.6 +
    // 0.4 * 32.4 = 70.56.
    const float expected[] = {36.0f, 57.6f, 70.56f};
    for (float yaw : expected) {
        Command(0, 0);
        EXPECT_NEAR(player->ViewAxis()[0].ToYaw(), yaw, 0.01f);
    }
    // Each step leaves six tenths of the gap, so the 19.44 degrees still open fall below one after
    // about six more commands; 20 only bounds the loop. The tight 0.001 check afterwards shows
    // that the last degree is closed at once and not eased.
    for (int i = 0; i < 20 && player->facingRealignPending; i++) {
        Command(0, 0);
    }
    EXPECT_FALSE(player->facingRealignPending);
    EXPECT_NEAR(player->ViewAxis()[0].ToYaw(), 90.0f, 0.001f);
}

// Aim up is pressed in every part, since it would otherwise move the pitch to -89. A dead
// first-person view gets pitch -15 and roll 40 and keeps just its yaw. The third-person one starts
// from that result, so its pitch 30 and roll 0 must both be written.
TEST_F(PlayerViewAnglesTest, DeadAndFrozenViews) {
    player->health = 0;
    player->viewAngles = vxAngles(5.0f, 90.0f, 0.0f);
    Command(64, 0);
    EXPECT_EQ(player->viewAngles, vxAngles(-15.0f, 90.0f, 40.0f));
    cvarSystem->SetCVarBool("pm_thirdPersonDeath", true);
    Command(64, 0);
    EXPECT_EQ(player->viewAngles, vxAngles(30.0f, 90.0f, 0.0f));

    player->health = 100;
    player->influenceLevel = 2;
    player->viewAngles = vxAngles(7.0f, -90.0f, 0.0f);
    // The offset is the view minus the command's angles, so a yaw of -90 with a command at 90
    // gives -180. Adding the command back yields the frozen view.
    player->userCmd.angles[1] = 16384;  // 90 degrees
    Command(64, 0);
    EXPECT_EQ(player->viewAngles, vxAngles(7.0f, -90.0f, 0.0f)) << "frozen: the keys do nothing";
    EXPECT_EQ(player->ViewAnglesOffset(), vxAngles(7.0f, -180.0f, 0.0f)) << "the commands keep that view";
}

class PlayerCursorTest : public PlayerViewTest {
protected:
    PlayerCursorTest() { cvarSystem->SetCVarBool("g_mouselook", true); }

    // The values are running totals as 16-bit numbers, not movement per command: the cursor moves
    // by the difference from the previous total.
    void Mouse(int x, int y) {
        player->userCmd.mouseX = static_cast<int16_t>(x);
        player->userCmd.mouseY = static_cast<int16_t>(y);
        player->UpdateViewAngles();
    }
};

TEST_F(PlayerCursorTest, TheCursorWaitsAtItsDefaultSpotUntilTheMouseMoves) {
    // This input faces yaw 90, along +Y, which is screen left; the waiting cursor therefore sits
    // at a negative x.
    player->facingInput = 20.0f;
    Mouse(0, 0);
    EXPECT_TRUE(player->cursorResetPending);
    EXPECT_EQ(player->cursorX, -200);
    EXPECT_EQ(player->cursorY, 50);
    EXPECT_STREQ(cursorGui.state.GetString("cposx"), "-200");
    EXPECT_STREQ(cursorGui.state.GetString("cposy"), "50");
    Mouse(7, 3);
    EXPECT_FALSE(player->cursorResetPending) << "the first move clears the hold";
    EXPECT_EQ(player->cursorX, -200) << "that command still resets";
    // The resetting command still recorded its total of 7, so 17 moves the cursor by 10, from -200
    // to -190. Had the total been dropped, the step would be 17.
    Mouse(17, 3);
    EXPECT_EQ(player->cursorX, -190);
}

TEST_F(PlayerCursorTest, TheCursorNeverLeavesItsBox) {
    // With the hold still pending, the first move would only reset the cursor and the first row
    // would fail.
    player->cursorResetPending = false;
    struct Step {
        int x, y;
        int cursorX, cursorY;
    };
    // The rows form a chain: each starts from the cursor and totals of the one before, so their
    // order matters. From -5000 to -4900 is +100, taking x from -304 to -204; the movement is
    // added to the clamped position, and travel beyond the edge is forgotten.
    const Step steps[] = {
        {1000, 1000, 304, 224},      {-5000, -5000, -304, -224},
        {-4900, -4950, -204, -174},  {32700, -4950, -304, -174},  // 37500 on, taken as 16 bits: 28036 back
        {-32736, -4950, -204, -174},                              // the total wrapped: a step of +100
        {-32736, 20000, -204, 224},
    };
    for (const Step& s : steps) {
        Mouse(s.x, s.y);
        EXPECT_EQ(player->cursorX, s.cursorX) << "mouse " << s.x << " " << s.y;
        EXPECT_EQ(player->cursorY, s.cursorY) << "mouse " << s.x << " " << s.y;
        EXPECT_EQ(cursorGui.state.GetInt("cposx"), s.cursorX);
        EXPECT_EQ(cursorGui.state.GetInt("cposy"), s.cursorY);
    }
}

TEST_F(PlayerCursorTest, ACursorStraightAboveThePlayerAimsAlmostStraightUp) {
    player->ComputeRenderView();
    player->firstPersonViewOrigin = player->EyePoint();
    player->cursorResetPending = false;
    player->cursorX = 0;
    player->cursorY = -100;
    Mouse(0, 0);
    EXPECT_NEAR(player->viewAngles.pitch, -90.0f, 0.05f);
    // The pitch has to stop just short of vertical, so exactly -90 fails too.
    EXPECT_GT(player->viewAngles.pitch, -90.0f);
}

TEST_F(PlayerCursorTest, WithTimeStoppedTheViewIsAtTheEyeAndTheEstimateStaysUnscaled) {
    cvarSystem->SetCVarBool("g_stopTime", true);
    // The Y lock would pull a normal camera aside; here the view must ignore it and stay at the
    // eye.
    player->cameraLockedY = true;
    player->firstPersonViewOrigin = vxVec3(10.0f, 20.0f, 30.0f);
    player->ComputeRenderView();
    player->cursorResetPending = false;
    player->cursorX = 100;
    player->cursorY = 50;
    Mouse(0, 0);
    ASSERT_TRUE(std::isfinite(player->viewAngles.pitch));
    // With the view at the eye there is no camera distance to scale the cursor by, so its offset
    // is used as it is: atan(50 / 100) is 26.565 degrees, positive because a positive cursor y
    // lies below the player.
    EXPECT_NEAR(player->viewAngles.pitch, 26.565f, 0.05f);
}

TEST_F(PlayerViewTest, TheCameraStandsItsDistanceAlongMinusXLookingAlongPlusX) {
    for (float dist : {350.0f, 200.0f}) {
        player->cameraDist = dist;
        // Takes the height at once, so the second distance is not measured while the camera still
        // eases from the first.
        player->cameraSnapZ = true;
        player->cameraPrevPos.Zero();
        player->ComputeRenderView();
        const renderView_t* view = player->GetRenderView();
        ASSERT_NE(view, nullptr);
        const vxVec3 eye = player->EyePoint();
        EXPECT_NEAR(view->viewOrigin.x, eye.x - dist, 0.01f) << dist;
        EXPECT_NEAR(view->viewOrigin.y, eye.y, 0.01f) << dist;
        EXPECT_NEAR(view->viewOrigin.z, eye.z + 8.0f + player->cameraHeight, 0.01f) << dist;
        EXPECT_NEAR(view->viewAxis[0].x, 1.0f, 0.01f) << "looks along +X";
        EXPECT_NEAR(view->viewAxis[1].y, 1.0f, 0.01f) << "+Y is screen left";
        EXPECT_GT(view->fov_y, 0.0f);
    }
}

TEST_F(PlayerViewTest, CameraKeysThatAreNotPositiveNumbersTakeTheDefaults) {
    struct Case {
        const char* dist;
        const char* height;
        float expectedDist, expectedHeight;
    };
    // Zero, negatives, text, nan, and infinities all fall back to 350 and 50. "1e40" is a valid
    // number but too large for a float. The row with 200 and 80 shows that usable keys are kept.
    const Case cases[] = {
        {"0", "-5", 350.0f, 50.0f},   {"-5", "0", 350.0f, 50.0f},     {"abc", "nan", 350.0f, 50.0f},
        {"200", "80", 200.0f, 80.0f}, {"1e40", "inf", 350.0f, 50.0f},
    };
    for (const Case& c : cases) {
        // Neither seed equals a default or a key in the table, so a value left untouched would
        // show.
        player->cameraDist = 123.0f;
        player->cameraHeight = 45.0f;
        vxEntity* trigger = SpawnTest(Keys({{"cameraDist", c.dist}, {"cameraHeight", c.height}}));
        ASSERT_NE(trigger, nullptr);
        player->ApplyCameraKeys(trigger);
        EXPECT_EQ(player->cameraDist, c.expectedDist) << c.dist;
        EXPECT_EQ(player->cameraHeight, c.expectedHeight) << c.height;
        EXPECT_TRUE(player->cameraSnapZ) << "without a height blend the height is taken at once";
    }
}

TEST_F(PlayerViewTest, AYLockEasesTheCameraAndStopsEasingWithinOneUnit) {
    vxEntity* trigger = SpawnTest(Keys({{"cameraLockedY", "1"}, {"cameraLockedYpos", "500"}}));
    player->ApplyCameraKeys(trigger);
    EXPECT_TRUE(player->cameraLockedY);
    EXPECT_TRUE(player->cameraBlendY);
    player->ComputeRenderView();
    // The first frame is the baseline, so each ratio below compares two computed frames.
    float previous = player->GetRenderView()->viewOrigin.y;
    int frames = 0;
    while (player->cameraBlendY && frames < 1000) {
        player->ComputeRenderView();
        const float y = player->GetRenderView()->viewOrigin.y;
        const float before = 500.0f - previous;
        // Each frame must cover at least a fortieth of the remaining way: with 400 units left, 10
        // or more. Closer than one unit the easing may end, so the ratio is not checked there.
        if (vxMath::Fabs(before) >= 1.0f) {
            EXPECT_GE((y - previous) / before, 0.025f - 1e-4f) << "frame " << frames;
        }
        previous = y;
        frames++;
    }
    EXPECT_FALSE(player->cameraBlendY);
    // Even at the slowest rate allowed, 400 units shrink below one in about 237 frames, so 1000 is
    // reached only if the easing stalls.
    EXPECT_LT(frames, 1000);
    EXPECT_LT(vxMath::Fabs(500.0f - previous), 1.05f);
    player->ComputeRenderView();
    EXPECT_EQ(player->GetRenderView()->viewOrigin.y, 500.0f) << "locked without the blend";

    // Unlocking eases back toward the player.
    vxEntity* unlock = SpawnTest(Keys({{"cameraLockedY", "0"}}));
    player->ApplyCameraKeys(unlock);
    EXPECT_FALSE(player->cameraLockedY);
    EXPECT_TRUE(player->cameraBlendY);
}

// A lock position that is no number or lies beyond any map once made the view origin NaN every
// touch; it warns once at the trigger's spawn and the trigger's own origin is used.
TEST_F(PlayerViewTest, AnUnusableLockPositionWarnsAtSpawnAndLocksAtTheTrigger) {
    struct Case {
        const char* lockKey;
        const char* posKey;
        const char* value;
        bool warns;
    } const cases[] = {
        {"cameraLockedY", "cameraLockedYpos", "nan", true},    {"cameraLockedY", "cameraLockedYpos", "1e39", true},
        {"cameraLockedZ", "cameraLockedZpos", "-inf", true},   {"cameraLockedZ", "cameraLockedZpos", "1e30", true},
        {"cameraLockedY", "cameraLockedYpos", "-4000", false}, {"cameraLockedZ", "cameraLockedZpos", "250", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.posKey) + " " + c.value);
        // Warnings add up across rows, and the counts below are for this trigger alone.
        game.warnings.clear();
        vxEntity* trigger =
            SpawnTest(Keys({{"name", "lock"}, {"origin", "10 20 30"}, {c.lockKey, "1"}, {c.posKey, c.value}}));
        ASSERT_NE(trigger, nullptr);
        if (c.warns) {
            ASSERT_EQ(game.warnings.size(), 1u);
            EXPECT_EQ(game.warnings[0], "entity 'lock': \"" + std::string(c.posKey) + "\" \"" + c.value +
                                            "\" is out of range; the entity's origin is used");
        } else {
            EXPECT_TRUE(game.warnings.empty());
        }
        // Otherwise the axis locked by the previous row would still steer the camera in this one.
        player->cameraLockedY = player->cameraLockedZ = false;
        for (int touch = 0; touch < 3; touch++) {
            player->ApplyCameraKeys(trigger);
        }
        EXPECT_EQ(game.warnings.size(), c.warns ? 1u : 0u) << "touches never warn";
        // Index 12 is the axis letter in "cameraLockedYpos" and "cameraLockedZpos".
        const bool y = c.posKey[12] == 'Y';
        const float pos = y ? player->cameraLockedYpos : player->cameraLockedZpos;
        // A rejected value falls back to the matching part of the origin "10 20 30": 20 for Y, 30
        // for Z. "1e30" fits a float and is still refused, so being finite is not enough.
        EXPECT_EQ(pos, c.warns ? (y ? 20.0f : 30.0f) : static_cast<float>(atof(c.value)));
        player->ComputeRenderView();
        const vxVec3& origin = player->GetRenderView()->viewOrigin;
        EXPECT_TRUE(std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z));
        game.RemoveEntity(trigger->entityNumber);
    }
    player->cameraLockedY = player->cameraLockedZ = false;
}

TEST_F(PlayerViewTest, LandingSeveritiesPickTheFlagsAndTheDip) {
    struct Case {
        bool multiplayer;
        float severity;
        int change;
        int soft, hard;
    };
    // Severity 8 is a soft landing with a dip of 8; from there the dips deepen in steps of 8.
    // Multiplayer needs more for the deepest one: 66 gives -32 in single player, while 70 still
    // gives -24 in multiplayer.
    const Case cases[] = {
        {false, 7.0f, 0, 0, 0},    {false, 8.0f, -8, 1, 0},  {false, 31.0f, -16, 0, 1}, {false, 46.0f, -24, 0, 1},
        {false, 66.0f, -32, 0, 1}, {true, 70.0f, -24, 0, 1}, {true, 80.0f, -32, 0, 1},  {false, 0.5f, 0, 0, 0},
    };
    int soft = 0;
    int hard = 0;
    player->aiSoftLanding = &soft;
    player->aiHardLanding = &hard;
    for (const Case& c : cases) {
        game.isMultiplayer = c.multiplayer;
        // A fixed nonzero clock lets landingTime tell a stamped landing, 4000, from an ignored
        // one, 0.
        game.time = 4000;
        player->landingChange = 0;
        player->landingTime = 0;
        soft = hard = 0;
        player->ApplyLandingSeverity(c.severity, false);
        EXPECT_EQ(player->landingChange, c.change) << c.severity;
        EXPECT_EQ(soft, c.soft) << c.severity;
        EXPECT_EQ(hard, c.hard) << c.severity;
        EXPECT_EQ(player->landingTime, c.change ? 4000 : 0) << c.severity;
    }
    game.isMultiplayer = false;
}

TEST_F(PlayerViewTest, AnIdealLegsYawBeyond45DegreesBecomesZeroAndRaisesATurn) {
    struct Case {
        float viewYaw;
        float ideal;
        int turnLeft, turnRight;
        float legsYaw;
    };
    // A view turn of 60 asks the legs for -60 to stay in place. That exceeds 45, so the ideal
    // becomes 0 and a right turn is raised; the legs sit at -60 and ease a tenth of the way back,
    // to -54.
    const Case cases[] = {
        // The settled legs take the turn, then a turn anim replaces it and they ease back.
        {60.0f, 0.0f, 0, 1, -54.0f},
        {-60.0f, 0.0f, 1, 0, 54.0f},
        {30.0f, -30.0f, 0, 0, -30.0f},  // within the limit the legs take it at once when settled
    };
    // The rows never clear these, so the second row's right of 0 after the first row's 1 shows
    // that the update also writes the flag that is not raised.
    int left = 0;
    int right = 0;
    player->aiTurnLeft = &left;
    player->aiTurnRight = &right;
    for (const Case& c : cases) {
        player->legsYaw = 0.0f;
        player->legsIdealYaw = 0.0f;
        player->oldViewYaw = 0.0f;
        player->viewAngles.yaw = c.viewYaw;
        player->userCmd.forwardMove = 0;
        player->userCmd.rightMove = 0;
        player->UpdateLegsYaw(true, false);
        EXPECT_EQ(player->legsIdealYaw, c.ideal) << c.viewYaw;
        EXPECT_EQ(left, c.turnLeft) << c.viewYaw;
        EXPECT_EQ(right, c.turnRight) << c.viewYaw;
        EXPECT_NEAR(player->legsYaw, c.legsYaw, 1e-5f) << c.viewYaw;
        EXPECT_EQ(player->oldViewYaw, c.viewYaw);
    }
    // Walking back the legs ease a tenth of the way toward running backward.
    player->legsYaw = 0.0f;
    // The view yaw has not changed since the last row, so the ideal of 45 comes from the move
    // alone: equal parts back and right. A tenth of 45 is 4.5.
    player->userCmd.forwardMove = -10;
    player->userCmd.rightMove = 10;
    player->UpdateLegsYaw(true, true);
    EXPECT_FALSE(player->legsForward);
    EXPECT_NEAR(player->legsIdealYaw, 45.0f, 1e-4f);
    EXPECT_NEAR(player->legsYaw, 4.5f, 1e-4f);
}

TEST(PlayerAimBlendTest, TheAimWeightMovesToWeightZeroDownAndWeightTwoUp) {
    struct Case {
        float pitch;
        float w0, w1, w2;
    };
    // Pitch is positive downward, and the weights blend linearly over 90 degrees: 45 down gives 45
    // / 90 = 0.5 to weight zero and the rest to the middle. In each row the three add up to 1.
    const Case cases[] = {
        {90.0f, 1.0f, 0.0f, 0.0f},
        {-90.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {45.0f, 0.5f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        float w[3];
        vxPlayer::AimBlendWeights(c.pitch, w);
        EXPECT_EQ(w[0], c.w0) << c.pitch;
        EXPECT_EQ(w[1], c.w1) << c.pitch;
        EXPECT_EQ(w[2], c.w2) << c.pitch;
    }
}

TEST_F(PlayerViewTest, TheFieldOfViewClampsOnlyTheBaseAndZoomValues) {
    cvarSystem->SetCVarFloat("g_fov", 200.0f);
    EXPECT_EQ(player->CalcFov(true), 179.0f);
    player->influenceFov = 250.0f;
    EXPECT_EQ(player->CalcFov(true), 250.0f) << "influence is not clamped";
    // Zero means no influence, so the base value counts again; g_fov is still 200, and multiplayer
    // caps it at 110 instead of 179.
    player->influenceFov = 0.0f;
    game.isMultiplayer = true;
    EXPECT_EQ(player->CalcFov(true), 110.0f);
    EXPECT_EQ(player->BaseFov(), 110.0f);
    game.isMultiplayer = false;
}

}  // namespace
