// The influence target: what it gathers, the order of its activation (the trigger toggle, the
// delay, the world-sound fade, flashes, the camera, the field of view, the alternative settings
// of lights, speakers, GUIs and models), its restore, and its record.
#include <gtest/gtest.h>

#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Light.h"
#include "game/entities/Speaker.h"
#include "game/entities/StaticEntity.h"
#include "tests/game/movers/TargetTestSupport.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Materials the game double knows by name, so a light's material can be read back.
class vxNamedMaterialDecls : public vxEntityDecls {
public:
    // Passes the name on to the game double, so the pointer a light stores is one that
    // LightMaterial can turn back into a name through the same double.
    const vxMaterial* FindMaterial(const char* name, bool) override { return gameLocal->FindMaterial(name); }
};

// Replaces the declaration manager and the GUI manager for the length of a test. The two doubles
// are declared before the scoped globals that point to them: members are built in that order and
// destroyed in reverse, so the doubles outlive their installation. Keep the order when adding
// members.
class TargetInfluenceTest : public TargetTest {
protected:
    TargetInfluenceTest() : installedDecls(declManager, &materials), installedGuis(userInterfaceManager, &guis) {
        // The console variable is global to the program, so each test sets its own starting point
        // instead of relying on what an earlier one left.
        g_fov.SetFloat(90.0f);
    }

    // An influence target; its gathering runs at the next service.
    vxTarget_SetInfluence* Influence(vxDict keys) {
        // A name given by the caller wins; "inf" is the fallback. The dictionary is taken by
        // value, so the caller's copy stays as it was. A test with two influence targets has to
        // name the second.
        keys.Set("name", keys.GetString("name", "inf"));
        return Target<vxTarget_SetInfluence>(keys);
    }
    const char* LightMaterial(const vxLight* light) { return game.MaterialName(light->LightParms().shader); }

    vxNamedMaterialDecls materials;
    playertest::vxGuiManagerDouble guis;

private:
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxScopedGlobal<vxUserInterfaceManager> installedGuis;
};

// Five targets, four lists: the lamp goes to the lights, the hum to the sounds, the panel to the
// GUIs and the crate to the models. The plain lamp has no alternative setting and ends in none,
// which is why the light count is 1 and not 2.
TEST_F(TargetInfluenceTest, EachCandidateJoinsTheFirstListItFits) {
    Spawn<vxLight>(Keys({{"name", "lamp"}, {"color_alt", "1 0 0"}}));
    Spawn<vxLight>(Keys({{"name", "plain_lamp"}}));
    Spawn<vxSound>(Keys({{"name", "hum"}, {"snd_alt", "whisper"}}));
    Spawn<vxStaticEntity>(Keys({{"name", "crate"}, {"color_alt", "0.5 0 0"}}));
    vxTargetRecorder* panel = Recorder("panel");
    vxGuiDouble screen;
    // The panel needs both a live GUI in its render entity and the "gui_alt" key to count as a GUI
    // candidate.
    panel->GetRenderEntity()->gui[0] = &screen;
    panel->spawnArgs.Set("gui_alt", "guis/alt.gui");
    Recorder("cam");
    const vxDict targets = Keys({{"target", "lamp"},
                                 {"target2", "plain_lamp"},
                                 {"target3", "hum"},
                                 {"target4", "crate"},
                                 {"target5", "panel"},
                                 {"targetsOnly", "1"},
                                 {"switchToView", "cam"}});

    // Each influence target works on its own copy of the common keys, so "effect_all" does not
    // leak into the second one.
    vxDict all = targets;
    all.Set("effect_all", "1");
    vxTarget_SetInfluence* everything = Influence(all);
    EXPECT_EQ(everything->LightList().Num(), 1);
    EXPECT_EQ(everything->SoundList().Num(), 1);
    EXPECT_EQ(everything->GuiList().Num(), 1);
    EXPECT_EQ(everything->ModelList().Num(), 1);
    ASSERT_NE(everything->SwitchToCamera(), nullptr);
    EXPECT_STREQ(everything->SwitchToCamera()->Name(), "cam");

    vxDict lightsOnly = targets;
    lightsOnly.Set("name", "inf2");
    lightsOnly.Set("effect_lights", "1");
    vxTarget_SetInfluence* some = Influence(lightsOnly);
    EXPECT_EQ(some->LightList().Num(), 1);
    EXPECT_EQ(some->SoundList().Num(), 0);
    EXPECT_EQ(some->GuiList().Num(), 0);
    // With sounds and GUIs switched off, the hum and the panel do not fall through to the models;
    // the crate alone has a colour there.
    EXPECT_EQ(some->ModelList().Num(), 1) << "models need no effect key";
    // Gathering can run more than once, so it must start from empty lists; appending would give 2
    // here.
    some->ProcessEventNow(&EV_GatherEntities);
    EXPECT_EQ(some->ModelList().Num(), 1) << "gathered again, listed once";
    // Keys changed since: a gathering reads what the entities hold now.
    vxEntity* crate = game.FindEntityByName("crate");
    // Deleting another key shifts the entries of the dictionary. A gathering that remembered the
    // old position of "color_alt" would miss it.
    crate->spawnArgs.Delete("name");
    some->ProcessEventNow(&EV_GatherEntities);
    EXPECT_EQ(some->ModelList().Num(), 1) << "its key moved";
    crate->spawnArgs.Delete("color_alt");
    some->ProcessEventNow(&EV_GatherEntities);
    EXPECT_EQ(some->ModelList().Num(), 0) << "its key gone";
    // The GUI double lives in this function while the panel belongs to the fixture, so the pointer
    // must be gone before the double is.
    panel->GetRenderEntity()->gui[0] = nullptr;
}

// Without "targetsOnly" the candidates come from the space around the target. The far crate stands
// 40 units away, beyond the radius of 30, and is still gathered: what counts is the reach of its
// box, not its origin.
TEST_F(TargetInfluenceTest, ARadiusOfZeroGathersOnlyWhatContainsTheOrigin) {
    Spawn<vxStaticEntity>(Keys({{"name", "near"}, {"origin", "0 0 0"}, {"color_alt", "1 0 0"}}));
    vxStaticEntity* far = Spawn<vxStaticEntity>(Keys({{"name", "far"}, {"origin", "40 0 0"}, {"color_alt", "1 0 0"}}));
    PlaceBox(game.FindEntityByName("near"), vxVec3(0, 0, -8));
    PlaceBox(far, vxVec3(40, 0, -8));
    vxTarget_SetInfluence* point = Influence(Keys({{"origin", "0 0 0"}}));
    ASSERT_EQ(point->ModelList().Num(), 1);
    EXPECT_STREQ(game.entities[point->ModelList()[0]]->Name(), "near");
    vxTarget_SetInfluence* wide = Influence(Keys({{"name", "wide"}, {"origin", "0 0 0"}, {"radius", "30"}}));
    EXPECT_EQ(wide->ModelList().Num(), 2);
}

// With "triggerActivate" the flag behind RestoreOnTrigger() decides what an activation does: act
// and set it, then restore and clear it, then act again. No timed restore may be posted in this
// mode, or it would undo the influence before the second trigger.
TEST_F(TargetInfluenceTest, TriggerActivateAlternatesBetweenActingAndRestoring) {
    vxTargetPlayer* player = Player();
    vxTarget_SetInfluence* inf = Influence(Keys({{"triggerActivate", "1"}, {"influenceLevel", "2"}}));
    ActivateBy(inf);
    EXPECT_EQ(player->calls, (Texts{"influence 2"}));
    EXPECT_TRUE(inf->RestoreOnTrigger());
    EXPECT_EQ(PostedAt(inf, &EV_RestoreInfluence), -1) << "the next activation restores";
    ActivateBy(inf);
    EXPECT_EQ(player->calls, (Texts{"influence 2", "influence 0", "visuals none 0"}));
    EXPECT_FALSE(inf->RestoreOnTrigger());
    ActivateBy(inf);
    EXPECT_EQ(player->calls.back(), "influence 2");
    EXPECT_TRUE(inf->RestoreOnTrigger());

    // Without "time" the restore comes at the next service.
    player->calls.clear();
    vxTarget_SetInfluence* timed = Influence(Keys({{"name", "timed"}, {"influenceLevel", "1"}}));
    ActivateBy(timed);
    // A missing "time" counts as a delay of zero, yet the restore is still posted as an event and
    // does not run inside the activation.
    EXPECT_EQ(PostedAt(timed, &EV_RestoreInfluence), game.time);
    Service();
    EXPECT_EQ(player->calls, (Texts{"influence 1", "influence 0", "visuals none 0"}));
}

TEST_F(TargetInfluenceTest, TheFieldOfViewMovesOnlyWithFovAndStaysWithLeaveFov) {
    vxTargetPlayer* player = Player();
    vxTarget_SetInfluence* none = Influence(Keys({{"time", "5"}}));
    ActivateBy(none);
    EXPECT_FALSE(none->thinkFlags & THINK_LOGIC) << "fov 0: no change, no think";

    vxTarget_SetInfluence* kept =
        Influence(Keys({{"name", "kept"}, {"time", "5"}, {"fov", "60"}, {"fovTime", "1"}, {"leaveFOV", "1"}}));
    ActivateBy(kept);
    EXPECT_TRUE(kept->thinkFlags & THINK_LOGIC);
    Frames(kept, 32);
    // 32 frames of 16 ms are 512 ms, so 90 - 30 * 0.512 = 74.64. Unlike the plain field-of-view
    // target, this one keeps the fraction.
    EXPECT_EQ(player->influenceFov, 90.0f - 30.0f * 0.512f);
    // 31 more frames make 1008 ms, just past "fovTime".
    Frames(kept, 31);
    EXPECT_EQ(player->influenceFov, 60.0f) << "kept after the change";
    EXPECT_FALSE(kept->thinkFlags & THINK_LOGIC);

    vxTarget_SetInfluence* back = Influence(Keys({{"name", "back"}, {"time", "5"}, {"fov", "60"}, {"fovTime", "0.5"}}));
    ActivateBy(back);
    Frames(back, 32);
    // 512 ms have passed, well short of the five seconds of "time": the view goes back when its
    // own change ends, not when the influence is restored.
    EXPECT_EQ(player->influenceFov, 0.0f) << "the player's own again";
}

// Three lights for three ways back. The first has neither "texture" nor "mat_alt", so its material
// stays during the influence and becomes the default at the restore. The second has both and
// returns to its "texture". The third keeps the alternative because of "leave_alt_mat".
TEST_F(TargetInfluenceTest, ALightWithoutAnAlternativeMaterialKeepsItsOwnThenGetsOurDefault) {
    Player();
    vxLight* lamp = Spawn<vxLight>(Keys({{"name", "lamp"}, {"_color", "1 1 1"}, {"color_alt", "0 0 1"}}));
    vxLight* named = Spawn<vxLight>(
        Keys({{"name", "named"}, {"texture", "lights/own"}, {"color_alt", "0 1 0"}, {"mat_alt", "lights/other"}}));
    vxLight* left = Spawn<vxLight>(
        Keys({{"name", "left"}, {"color_alt", "0 1 0"}, {"mat_alt", "lights/other"}, {"leave_alt_mat", "1"}}));
    // Set after spawning, so the material the lamp wears differs from the default it gets at the
    // restore, and the two checks can tell them apart.
    lamp->SetShader("lights/start");
    vxTarget_SetInfluence* inf = Influence(Keys({{"target", "lamp"},
                                                 {"target2", "named"},
                                                 {"target3", "left"},
                                                 {"targetsOnly", "1"},
                                                 {"effect_lights", "1"},
                                                 {"fade_time", "0.5"},
                                                 {"time", "2"}}));
    ASSERT_EQ(inf->LightList().Num(), 3);
    ActivateBy(inf);
    EXPECT_STREQ(LightMaterial(lamp), "lights/start");
    EXPECT_STREQ(LightMaterial(named), "lights/other");
    // Materials change at the activation itself, while colours need the 0.5 s of "fade_time"; 32
    // frames are 512 ms.
    Frames(lamp, 32);
    vxVec4 color;
    lamp->GetColorVec4(color);
    EXPECT_EQ(color, vxVec4(0, 0, 1, 1));

    // With the 512 ms already run, this passes the two seconds of "time", so the restore has
    // happened.
    Advance(2000);
    EXPECT_STREQ(LightMaterial(lamp), vxTarget_SetInfluence::DEFAULT_LIGHT_MATERIAL);
    EXPECT_STREQ(LightMaterial(named), "lights/own");
    EXPECT_STREQ(LightMaterial(left), "lights/other") << "leave_alt_mat keeps the alternative";
    // The way back is faded as well, so the lamp needs thinks again before its "_color" of white
    // is reached.
    Frames(lamp, 32);
    lamp->GetColorVec4(color);
    EXPECT_EQ(color, vxVec4(1, 1, 1, 1));
}

TEST_F(TargetInfluenceTest, AnOverlaySpeakerKeepsItsSoundAndEveryChannelStopsAtRestore) {
    Player();
    vxSound* hum =
        Spawn<vxSound>(Keys({{"name", "hum"}, {"s_shader", "hum"}, {"snd_alt", "whisper"}, {"overlayAlt", "1"}}));
    vxTarget_SetInfluence* inf =
        Influence(Keys({{"target", "hum"}, {"targetsOnly", "1"}, {"effect_sounds", "1"}, {"time", "1"}}));
    ASSERT_EQ(inf->SoundList().Num(), 1);
    sounds.calls.clear();
    ActivateBy(inf);
    // The whole log is a single start on channel 10, with no stop before it: "overlayAlt" plays
    // the whisper over the hum instead of replacing it.
    EXPECT_EQ(sounds.calls, (Texts{"start 10"}));
    sounds.calls.clear();
    Advance(1008);
    ASSERT_FALSE(sounds.calls.empty());
    // The order matters: a stop that came after the new start would silence the speaker's own
    // sound as well. Calls in between are left open.
    EXPECT_EQ(sounds.calls.front(), "stop 0");
    EXPECT_EQ(sounds.calls.back(), "start 0") << "s_shader again";
    (void)hum;
}

// Two activations make one influence here. The first fades the world sounds, sets the delay to 0
// and posts the second; the second finds no delay left and does the rest. The restore is then due
// three seconds after the second activation, not the first.
TEST_F(TargetInfluenceTest, FlashesCameraAndTheDelayedWorldSoundFadeComeInOrder) {
    vxTargetPlayer* player = Player();
    Recorder("cam");
    vxTarget_SetInfluence* inf = Influence(Keys({{"flashIn", "0.5"},
                                                 {"flashOut", "0.25"},
                                                 {"switchToView", "cam"},
                                                 {"delay", "1"},
                                                 {"fadeWorldSounds", "2"},
                                                 {"time", "3"}}));
    sounds.calls.clear();
    const int start = game.time;
    ActivateBy(inf);
    EXPECT_EQ(sounds.calls, (Texts{"class 0 -40 2"}));
    EXPECT_TRUE(inf->SoundFaded());
    EXPECT_EQ(inf->Delay(), 0.0f);
    EXPECT_EQ(PostedAt(inf, &EV_Activate), start + 1000);
    EXPECT_EQ(PostedAt(inf, &EV_Flash), -1) << "nothing else yet";

    Advance(1008);
    const int acted = game.time;  // the first frame at or past the delay
    // The second activation passes the fade again; SoundFaded() is what keeps it from sending the
    // class down twice.
    EXPECT_EQ(sounds.calls.size(), 1u) << "faded once";
    EXPECT_EQ(player->screenView.fadeToColor, vxVec4(1, 1, 1, 1)) << "the flash runs at the next service";
    // 0.5 s of "flashIn" and 50 ms make 550 ms, so the switch to the camera comes after the flash
    // colour has been cleared.
    EXPECT_EQ(PostedAt(game.FindEntityByName("cam"), &EV_Activate), acted + 550) << "the flash time and 50 ms";
    Advance(560);
    EXPECT_EQ(player->screenView.fadeToColor, vxVec4(0, 0, 0, 0)) << "cleared after the flash time";
    EXPECT_EQ(log, (Texts{"activate cam by inf"}));

    // Together with the 560 ms above this is 3000 ms after the influence acted, which is when the
    // restore is due.
    Advance(3000 - 560);
    EXPECT_EQ(sounds.calls.back(), "class 0 0 1") << "back at half the fade time";
    // The restore activates the camera a second time to leave its view.
    EXPECT_EQ(log, (Texts{"activate cam by inf", "activate cam by inf"}));
    EXPECT_TRUE(inf->SoundFaded()) << "never cleared";
}

TEST_F(TargetInfluenceTest, ASaveMidInfluenceRestoresTheListsTheRestoreThenUses) {
    vxTargetPlayer* player = Player();
    vxStaticEntity* crate = Spawn<vxStaticEntity>(Keys({{"name", "crate"}, {"color_alt", "1 0 0"}}));
    vxTarget_SetInfluence* inf = Influence(Keys({{"target", "crate"},
                                                 {"targetsOnly", "1"},
                                                 {"time", "1"},
                                                 {"fov", "70"},
                                                 {"fovTime", "2"},
                                                 {"fade_time", "0"}}));
    ActivateBy(inf);
    // Inside the influence: the restore is due at 1000 ms, and the field of view has run for about
    // a quarter of its two seconds.
    Advance(496);
    const std::vector<char> saved = SavedRecord(*inf);

    vxTarget_SetInfluence copy;
    RestoreRecord(copy, saved);
    EXPECT_EQ(copy.ModelList().Num(), 1);
    EXPECT_EQ(copy.FovSetting().EndValue(), 70.0f);
    EXPECT_EQ(SavedRecord(copy), saved);

    // The target itself read back after its lists were lost: the pending restore still finds the
    // crate.
    const vxTarget_SetInfluence empty;
    // Reading the record of a fresh object empties the lists but leaves the posted restore in
    // place, since it sits with the game's events. The saved record must then be back before that
    // event runs, or it would find nothing to restore.
    RestoreRecord(*inf, SavedRecord(empty));
    ASSERT_EQ(inf->ModelList().Num(), 0);
    RestoreRecord(*inf, saved);
    // 496 + 512 = 1008 ms, past the one second of "time". With "fade_time" 0, one think of the
    // crate is enough to show the final colour.
    Advance(512);
    crate->Think();
    vxVec4 color;
    crate->GetColorVec4(color);
    EXPECT_EQ(color, vxVec4(1, 1, 1, 1)) << "restored to white";
    EXPECT_EQ(player->calls.back(), "visuals none 0");

    // A list longer than the bytes left is damage, reported, not allocated.
    std::vector<char> huge = saved;
    // The light list's count follows the empty object table's count.
    huge[4] = static_cast<char>(0xff);
    huge[5] = static_cast<char>(0xff);
    huge[6] = static_cast<char>(0xff);
    huge[7] = 0x7f;
    // The count now reads, low byte first, as 0x7fffffff, or 2147483647. It is positive, so a test
    // for negative counts would let it through; it has to be compared with the bytes that remain.
    vxTarget_SetInfluence broken;
    EXPECT_NE(ErrorOf([&] { RestoreRecord(broken, huge); }), "");
}

}  // namespace
