// The player's screen view: damage impulses and blobs, kicks, fades, the overlays that the
// third-person setting suppresses, and the HDR chain's passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "tests/game/player/PlayerViewTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Binds each test to the screen view inside the player that the base fixture provides, with the
// settings and clocks fixed so that end times and recorded draws can be compared exactly.
class PlayerScreenViewTest : public PlayerViewTest {
protected:
    PlayerScreenViewTest() : screen(player->screenView) {
        // Scales of 1 leave the times in the damage dictionaries as plain milliseconds: dv_time
        // 300 at time 1000 ends at 1300.
        cvarSystem->SetCVarString("g_dvTime", "1");
        cvarSystem->SetCVarString("g_blobTime", "1");
        cvarSystem->SetCVarString("g_blobSize", "1");
        cvarSystem->SetCVarString("g_kickTime", "1");
        cvarSystem->SetCVarString("r_HDR_enable", "0");
        // DrawView acts on a change of this variable by switching r_HDR_enable, so a change mark
        // left from setup could add HDR passes to tests that expect none.
        cvarSystem->Find("r_HDR_postProcess")->ClearModified();
        // The effects start from a player made at time 0.
        game.time = 0;
        // Resetting at 0 and then moving to 1000 puts the first impulse of a test well outside the
        // 150 ms in which a repeat is ignored.
        screen.ResetEffects();
        game.time = 1000;
        game.realClientTime = 1000;
    }

    // Moves the game clock only. Fades run on game.realClientTime, which the fade tests set
    // themselves.
    void At(int time) { game.time = time; }

    // Refers into the player, so the base fixture must have made the player before this member is
    // bound.
    vxPlayerScreenView& screen;
};

// An ignored impulse changes nothing, and an accepted one adds its time to the end still running.
// The impulse at 1000 gives 1300, those at 1100 and 1149 are dropped, the one at 1150 is exactly
// 150 ms later and gives 1300 + 300 = 1600, and the one at 1300 gives 1900.
TEST_F(PlayerScreenViewTest, ImpulsesCloserThan150MillisecondsAreIgnored) {
    const vxDict dv = Keys({{"dv_time", "300"}});
    struct Step {
        int time;
        int doubleVisionEnd;
    };
    const Step steps[] = {{1000, 1300}, {1100, 1300}, {1149, 1300}, {1150, 1600}, {1300, 1900}};
    for (const Step& s : steps) {
        At(s.time);
        screen.DamageImpulse(vxVec3(0.0f, 0.0f, 0.0f), &dv);
        EXPECT_EQ(screen.doubleVisionEndTime, s.doubleVisionEnd) << "at " << s.time;
    }
}

// The first impulse ends at 1000 + 4000 = 5000, under its cap of 6000. The second, at 1200, would
// reach 9000 and is cut to 6200. The later two are cut as well, so the last, at 1600, leaves 6600.
TEST_F(PlayerScreenViewTest, DoubleVisionNeverRunsMoreThanFiveSecondsAhead) {
    const vxDict dv = Keys({{"dv_time", "4000"}});
    for (int i = 0; i < 4; i++) {
        At(1000 + i * 200);
        screen.DamageImpulse(vxVec3(0.0f, 0.0f, 0.0f), &dv);
        EXPECT_LE(screen.doubleVisionEndTime, game.time + 5000);
    }
    EXPECT_EQ(screen.doubleVisionEndTime, 1600 + 5000);
}

TEST_F(PlayerScreenViewTest, NineBlobsReuseTheOldestFinishingOneWithThreeDrawsEach) {
    const vxDict blob = Keys({{"blob_time", "2000"},
                              {"blob_x", "100"},
                              {"blob_y", "200"},
                              {"blob_width", "64"},
                              {"blob_height", "32"},
                              {"mtr_blob", "textures/blob"}});
    game.random.SetSeed(1234);
    // A second generator with the same seed predicts the blob's values. This holds only while an
    // impulse draws exactly three numbers, in the order x, y, scale; an extra or reordered draw
    // shifts every later blob.
    vxRandom expected(1234);
    for (int i = 0; i < 9; i++) {
        // 150 ms is the smallest spacing at which no impulse is ignored.
        At(1000 + i * 150);
        screen.DamageImpulse(vxVec3(0.0f, 0.0f, 0.0f), &blob);
        // The ninth impulse comes at 2200, when slot 0 would finish at 3000 and slot 1 at 3150. No
        // slot is free, so the one finishing first is taken over.
        const int slot = i % MAX_SCREEN_BLOBS;
        const vxScreenBlob& b = screen.screenBlobs[slot];
        const float x = 100.0f + static_cast<float>(expected.RandomInt() % 64) - 32.0f;
        const float y = 200.0f + static_cast<float>(expected.RandomInt() % 64) - 32.0f;
        // A remainder of 0 gives 224 / 256 = 0.875 and one of 63 gives about 1.121, so a width of
        // 64 becomes 56 to about 71.7. The one scale serves both sides and keeps the blob's
        // proportions.
        const float scale = static_cast<float>(expected.RandomInt() % 64 + 224) / 256.0f;
        EXPECT_EQ(b.finishTime, game.time + 2000) << "impulse " << i;
        EXPECT_EQ(b.startFadeTime, game.time);
        EXPECT_EQ(b.x, x);
        EXPECT_EQ(b.y, y);
        EXPECT_EQ(b.w, 64.0f * scale);
        EXPECT_EQ(b.h, 32.0f * scale);
        EXPECT_EQ(MaterialName(b.material), "textures/blob");
    }
    EXPECT_EQ(screen.screenBlobs[1].finishTime, 1150 + 2000) << "the ninth took slot 0 only";
}

TEST_F(PlayerScreenViewTest, KicksFadeWithTheSquareOfTheTimeLeftAndStayWithin70Degrees) {
    cvarSystem->SetCVarString("g_kickAmplitude", "0.0001");
    const vxDict kick = Keys({{"kick_time", "100"}, {"kick_amplitude", "2"}});
    screen.DamageImpulse(vxVec3(1.0f, 3.0f, 2.0f), &kick);
    EXPECT_EQ(screen.kickEndTime, 1100);
    // The expected angles fit pitch = x + z, yaw = half of y and roll = y, times the amplitude: (1
    // + 2, 1.5, 3) * 2 = (6, 3, 6).
    EXPECT_EQ(screen.kickAngles, vxAngles(6.0f, 3.0f, 6.0f));
    At(1050);
    const vxAngles half = screen.KickOffset();
    // At 1050 there are 50 ms left, and 50 squared is 2500, so the pitch is 6 * 0.0001 * 2500 =
    // 1.5 degrees.
    EXPECT_NEAR(half.pitch, 6.0f * 0.0001f * 2500.0f, 1e-4f);
    EXPECT_NEAR(half.yaw, 3.0f * 0.0001f * 2500.0f, 1e-4f);
    cvarSystem->SetCVarString("g_kickAmplitude", "1");
    // Unlimited, the same moment would give a pitch of 6 * 2500 = 15000 degrees; each angle is
    // held at 70.
    EXPECT_EQ(screen.KickOffset(), vxAngles(70.0f, 70.0f, 70.0f));
    At(1100);
    EXPECT_EQ(screen.KickOffset(), vxAngles(0.0f, 0.0f, 0.0f));

    // A recoil waits for a running kick to end.
    const vxDict recoil = Keys({{"recoilTime", "40"}});
    // The end time itself still counts as running, although the offset is already zero there. A
    // recoil is therefore refused at 1100 and accepted at 1101, ending at 1101 + 40 = 1141.
    At(1100);
    screen.StartRecoil(&recoil);
    EXPECT_EQ(screen.kickEndTime, 1100) << "the kick still runs at its end time";
    At(1101);
    screen.StartRecoil(&recoil);
    EXPECT_EQ(screen.kickEndTime, 1141);
    EXPECT_EQ(screen.kickAngles, vxAngles(5.0f, 0.0f, 0.0f));
}

// A fadeTime of 0 means that no fade is active. A fade of no length started at time 0 would end at
// 0 and be taken for none, so its end is moved to 1.
TEST_F(PlayerScreenViewTest, AZeroLengthFadeAtTimeZeroStillShows) {
    game.realClientTime = 0;
    screen.Fade(vxVec4(1.0f, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(screen.fadeTime, 1);
    screen.DrawFade();
    EXPECT_EQ(Recorded(), (Lines{"color 1 0 0 1", "draw 0 0 640 480 0 0 1 1 _white"}));
}

// The fade starts at 1000 and ends at 1100, so 1050 shows half the alpha. Past its end an opaque
// fade must keep drawing, while one that has reached clear sets fadeTime to 0 and draws nothing.
TEST_F(PlayerScreenViewTest, FadesToClearEndThemselvesAndOpaqueFadesStay) {
    screen.Fade(vxVec4(0.0f, 0.0f, 0.0f, 1.0f), 100);
    game.realClientTime = 1050;
    screen.DrawFade();
    EXPECT_EQ(Recorded(), (Lines{"color 0 0 0 0.5", "draw 0 0 640 480 0 0 1 1 _white"})) << "half way from clear";
    game.realClientTime = 1200;
    render.Clear();
    screen.DrawFade();
    EXPECT_NE(screen.fadeTime, 0) << "an opaque fade stays on screen";
    EXPECT_EQ(Recorded(), (Lines{"color 0 0 0 1", "draw 0 0 640 480 0 0 1 1 _white"}));

    screen.FadeToClear(100);
    game.realClientTime = 1400;
    render.Clear();
    screen.DrawFade();
    EXPECT_EQ(screen.fadeTime, 0);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(PlayerScreenViewTest, ThirdPersonSuppressesTheOverlaysButNotDoubleVisionOrFades) {
    player->ComputeRenderView();
    player->health = 50;  // the tunnel overlay
    screen.specialVisionOn = true;
    screen.screenBlobs[3].finishTime = 1500;
    // At time 1000 the blob has 500 of its 1000 ms of fading left, hence the alpha of 0.5 in its
    // recorded colour.
    screen.screenBlobs[3].startFadeTime = 500;
    screen.screenBlobs[3].material = game.Material("textures/blob");
    screen.screenBlobs[3].w = 10.0f;
    screen.screenBlobs[3].h = 10.0f;
    screen.screenBlobs[3].s2 = screen.screenBlobs[3].t2 = 1.0f;
    screen.lastImpulseTime = 0.5f;

    cvarSystem->SetCVarBool("pm_thirdPerson", false);
    screen.DrawView(&hudGui);
    // The tunnel's last colour value is the health of 50 over 100, and its first matches the
    // lastImpulseTime set above.
    EXPECT_EQ(Recorded(), (Lines{"scene", "color 1 1 1 0.5", "draw 0 0 10 10 0 0 1 1 textures/blob",
                                 "color 0.5 1 1 0.5", "draw 0 0 640 480 0 1 1 0 textures/decals/tunnel",
                                 "color 1 1 1 1", "draw 0 0 640 480 0 1 1 0 textures/decals/beamballvision"}));

    cvarSystem->SetCVarBool("pm_thirdPerson", true);
    render.Clear();
    screen.doubleVisionEndTime = 1100;
    screen.Fade(vxVec4(0.0f, 0.0f, 0.0f, 1.0f), 0);
    screen.DrawView(&hudGui);
    const Lines lines = Recorded();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "crop 512 256") << "double vision still runs";
    EXPECT_EQ(lines[1], "scene");
    EXPECT_EQ(lines[2], "capture _scratch");
    EXPECT_EQ(lines.back(), "draw 0 0 640 480 0 0 1 1 _white") << "the fade still draws";
    // The blob, tunnel and vision materials set up above share the textures/ prefix, which the
    // captured images and the fade's _white lack, so one search covers the suppressed overlays.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("textures/"), std::string::npos) << line;
    }
}

TEST_F(PlayerScreenViewTest, TheHdrChainDrawsItsPassesInOrder) {
    // The settings are fixed because some reach the recorded colours directly: 0.8 opens the final
    // pass and 0.09 closes the first cooking pass.
    cvarSystem->SetCVarString("r_HDR_bloomIntensity", "0.8");
    cvarSystem->SetCVarString("r_HDR_HaloIntensity", "1");
    cvarSystem->SetCVarString("r_HDR_eyeAdjustmentBias", "0.09");
    cvarSystem->SetCVarString("r_HDR_lumUpdateRate", "11");
    cvarSystem->SetCVarString("r_HDR_enableDebugMode", "0");
    cvarSystem->SetCVarString("r_HDR_debugTextureIndex", "0");
    game.previousTime = 984;
    screen.postProcess.forceCook = true;
    // The counter stands at the update rate of 11, so this frame measures the luminance again and
    // the count restarts, reading 1 afterwards.
    screen.postProcess.lumFrameCounter = 11;
    screen.RunPostProcess();
    // Order matters throughout: a capture has to precede its uncrop, and later passes read the
    // images captured earlier. Several first colour values are one over a crop size, such as 1 /
    // 256 for blurx and 1 / 128 for blury in the 256 by 128 crop.
    const Lines golden = {
        "capture _currentRender",
        "crop 1024 256",
        "color 0.1 1 1 0.09",
        "draw 0 0 640 480 0 1 1 0 postprocess/cookMath_pass1",
        "capture _cookedMath",
        "color 0.1 1.7 5 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/cookMath_pass2",
        "capture _cookedMath",
        "color 0.26 1 0 0",
        "draw 0 0 640 480 0 1 1 0 postprocess/cookMath_pass3",
        "capture _cookedMath",
        "color 0.45 1.6 1.06667 0",
        "draw 0 0 640 480 0 1 1 0 postprocess/cookVignette",
        "capture _cookedMath",
        "uncrop",
        "color 1 1 1 1",
        "crop 128 64",
        "draw 0 0 640 480 0 0.9375 0.625 0 _currentRender",
        "capture _RTtoTextureScaled64x",
        "uncrop",
        "color 0.0078125 1 1 1",
        "crop 64 64",
        "draw 0 0 640 480 0 1 1 0 postprocess/averageLum64",
        "capture _luminanceTexture64x64",
        "uncrop",
        "color 0.0625 1 1 1",
        "crop 4 4",
        "draw 0 0 640 480 0 1 1 0 postprocess/averageLum4",
        "capture _luminanceTexture4x4",
        "uncrop",
        "color 0.00727273 0.22 0.003 1",
        "crop 1 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/adaptLum",
        "capture _adaptedLuminance",
        "uncrop",
        "crop 256 128",
        "color 1 1 1 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/brightPassOptimized",
        "capture _bloomImage",
        "color 0.00390625 1 1 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/blurx",
        "capture _bloomImage",
        "color 0.0078125 1 1 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/blury",
        "capture _bloomImage",
        "uncrop",
        "crop 128 64",
        "color 0.0078125 1 1 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/blurx_halo",
        "capture _haloImage",
        "color 0.015625 1 1 1",
        "draw 0 0 640 480 0 1 1 0 postprocess/blury_halo",
        "capture _haloImage",
        "uncrop",
        "color 0.8 1 0.5 1",
        "draw 0 0 640 480 0 0.9375 0.625 0 postprocess/finalScenePassOptimized",
    };
    EXPECT_EQ(Recorded(), golden);
    EXPECT_FALSE(screen.postProcess.forceCook);
    EXPECT_EQ(screen.postProcess.lumFrameCounter, 1);
    EXPECT_NE(game.printed.find("Forcing an update on cooked math data.\nCooking math data please wait...\n"
                                "Cooking complete.\n"),
              std::string::npos);

    // The next frame only adapts: nothing to cook, the luminance waits for its rate.
    render.Clear();
    // The cooking request is used up and the counter is at 1 of 11, so the adaptation pass
    // directly follows the first capture.
    screen.RunPostProcess();
    const Lines next = Recorded();
    ASSERT_GE(next.size(), 3u);
    EXPECT_EQ(next[0], "capture _currentRender");
    EXPECT_EQ(next[1], "color 0.00727273 0.22 0.003 1");
    EXPECT_EQ(next[2], "crop 1 1");
    EXPECT_EQ(screen.postProcess.lumFrameCounter, 2);
}

TEST_F(PlayerScreenViewTest, TheHdrSwitchFollowsThePostProcessVariable) {
    player->ComputeRenderView();
    cvarSystem->SetCVarBool("r_HDR_postProcess", false);
    // Clearing the mark after setting false leaves the change to true as the one DrawView has to
    // notice.
    cvarSystem->Find("r_HDR_postProcess")->ClearModified();
    cvarSystem->SetCVarBool("r_HDR_postProcess", true);
    screen.DrawView(&hudGui);
    EXPECT_TRUE(cvarSystem->GetCVarBool("r_HDR_enable"));
    EXPECT_EQ(cvarSystem->GetCVarInteger("r_testARBProgram"), 1);
    EXPECT_NE(game.printed.find("HDR enabled.\n"), std::string::npos);
    EXPECT_NE(Recorded().back().find("finalScenePassOptimized"), std::string::npos) << "the chain ran that frame";
    cvarSystem->SetCVarBool("r_HDR_postProcess", false);
    screen.DrawView(&hudGui);
    EXPECT_FALSE(cvarSystem->GetCVarBool("r_HDR_enable"));
    EXPECT_NE(game.printed.find("HDR disabled.\n"), std::string::npos);
}

}  // namespace

namespace {

class PlayerClientViewTest : public EntityTest {
protected:
    PlayerClientViewTest() : installedRender(renderSystem, &render), installedScenes(gameRenderWorld, &scenes) {
        scenes.recorder = &render;
    }
    // The two doubles are declared before the globals that point at them. Members are destroyed in
    // reverse order, so the swaps end while the doubles still exist.
    vxPassRecordingRenderSystem render;
    vxSceneCountingWorld scenes;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxRenderWorld> installedScenes;
};

TEST_F(PlayerClientViewTest, TheClientsPlayerDrawsItsViewAndAnEmptySlotAnswersFalse) {
    EXPECT_FALSE(game.DrawClientView(0));
    game.spawnArgs.Clear();
    // The slot is chosen through the spawn arguments, and DrawClientView(0) finds the player only
    // in slot 0.
    game.spawnArgs.Set("spawn_entnum", "0");
    vxPlayer* player = new vxPlayer;
    game.RegisterEntity(player);
    ASSERT_EQ(player->entityNumber, 0);
    // The player is registered without being spawned, so the test itself supplies the health, the
    // view's owner and a computed view before drawing.
    player->health = 100;
    player->ReplacePhysicsObject(nullptr);
    player->screenView.SetPlayerEntity(player);
    player->ComputeRenderView();
    EXPECT_TRUE(game.DrawClientView(0));
    // A count of one also shows that the earlier call on the empty slot drew no scene.
    ASSERT_EQ(scenes.origins.size(), 1u);
    EXPECT_EQ(scenes.origins[0], player->GetRenderView()->viewOrigin);
    game.isMultiplayer = true;
    EXPECT_TRUE(game.DrawClientView(0)) << "the match draws the same player";
    EXPECT_EQ(scenes.origins.size(), 2u);
    game.isMultiplayer = false;
    delete player;
}

}  // namespace
