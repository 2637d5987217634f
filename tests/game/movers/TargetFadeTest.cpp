// The fade targets: an entity colour fade over time, light fades and their complaint about other
// targets, sound-class fades and their return, and the field of view moved and resumed after a
// restore.
#include <gtest/gtest.h>

#include "game/SysCvar.h"
#include "game/entities/Light.h"
#include "tests/game/movers/TargetTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Reads the colour back through the entity, so a test sees what the fade really stored. The
// tolerance of 1e-5 leaves room for float rounding in the interpolation, and a failure names the
// component that is off.
void ExpectColor(const vxEntity* ent, const vxVec4& expected) {
    vxVec4 color;
    ent->GetColorVec4(color);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(color[i], expected[i], 1e-5f) << "component " << i;
    }
}

class TargetFadeTest : public TargetTest {};

TEST_F(TargetFadeTest, FadeEntityStartsFromTheFirstLiveTargetAndStopsAtTheEnd) {
    // The removed target gets its own grey, so a fade that wrongly took its start colour from the
    // first key would show 0.9 in FadeFrom() instead of blue.
    vxTargetRecorder* dead = Recorder("dead");
    dead->SetColorVec4(vxVec4(0.9f, 0.9f, 0.9f, 0.9f));
    vxTargetRecorder* live = Recorder("live");
    live->SetColorVec4(vxVec4(0.0f, 0.0f, 1.0f, 1.0f));
    auto* fade = Target<vxTarget_FadeEntity>(
        Keys({{"name", "f"}, {"target", "dead"}, {"target2", "live"}, {"fadetime", "2"}, {"_color", "1 0.5 0"}}));
    // Removed after the fade target has spawned: the "target" key still names it, and the
    // activation has to pass over the slot and go on to "target2".
    game.RemoveEntity(dead->entityNumber);

    const int start = game.time;
    ActivateBy(fade);
    EXPECT_EQ(fade->FadeFrom(), vxVec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(fade->FadeEnd() - fade->FadeStart(), 2000);
    EXPECT_TRUE(fade->cinematic);
    EXPECT_TRUE(fade->thinkFlags & THINK_LOGIC);

    Advance(1000);
    fade->Think();
    // Half of 2000 ms from (0, 0, 1) to (1, 0.5, 0) gives (0.5, 0.25, 0.5). The three-component
    // "_color" counts as alpha 1, so alpha does not move.
    ExpectColor(live, vxVec4(0.5f, 0.25f, 0.5f, 1.0f));
    // Counted from the saved start rather than from the last step, so the clock lands on the end
    // of the fade whatever time has already passed.
    Advance(start + 2000 - game.time);
    fade->Think();
    ExpectColor(live, vxVec4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_FALSE(fade->thinkFlags & THINK_LOGIC) << "the fade is over";

    // No time: the final colour in the first think.
    live->SetColorVec4(vxVec4(0.0f, 0.0f, 0.0f, 1.0f));
    auto* instant = Target<vxTarget_FadeEntity>(Keys({{"name", "i"}, {"target", "live"}, {"_color", "0 1 0"}}));
    ActivateBy(instant);
    instant->Think();
    ExpectColor(live, vxVec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(instant->thinkFlags & THINK_LOGIC);

    // Without targets nothing starts.
    auto* idle = Target<vxTarget_FadeEntity>(Keys({{"name", "idle"}, {"fadetime", "1"}}));
    ActivateBy(idle);
    EXPECT_FALSE(idle->thinkFlags & THINK_LOGIC);
}

TEST_F(TargetFadeTest, LightFadesGoToTheLightsAndOtherTargetsArePrinted) {
    vxLight* light = Spawn<vxLight>(Keys({{"name", "lamp"}, {"_color", "0.8 0.6 0.4"}}));
    Recorder("box");
    auto* out = Target<vxTarget_LightFadeOut>(
        Keys({{"name", "out"}, {"target", "lamp"}, {"target2", "box"}, {"fadetime", "1"}}));
    // The complaint is compared as the whole printed text, so output from spawning has to go
    // first.
    game.printed.clear();
    ActivateBy(out);
    EXPECT_EQ(game.printed, "'out' targets non-light 'box'\n");
    // 1008 ms is 63 frames of 16 ms, the first frame past the one-second fade. The single think
    // after it must give the final colour, with no steps in between.
    Advance(1008);
    light->Think();
    ExpectColor(light, vxVec4(0.0f, 0.0f, 0.0f, 0.0f));

    auto* in = Target<vxTarget_LightFadeIn>(Keys({{"name", "in"}, {"target", "lamp"}, {"fadetime", "0.5"}}));
    ActivateBy(in);
    Advance(512);
    light->Think();
    // The lamp was black at this point, so the colour to return to has to come from its own
    // "_color" key and not from its current colour.
    ExpectColor(light, vxVec4(0.8f, 0.6f, 0.4f, 1.0f));
}

// One row of the sound test. The keys are added to a bare "name"; both call lists are the whole
// log up to that moment, so afterSixSeconds repeats the call made at activation.
struct SoundCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> keys;
    Texts atActivation;
    Texts afterSixSeconds;
    int warnings;
};

TEST_F(TargetFadeTest, FadeSoundClassFadesItsClassAndBringsItBack) {
    // "fadeDB" is a positive amount that is sent negated unless "fadeIn" is set: 10 becomes -10,
    // while 6 with "fadeIn" stays 6. The return goes to 0 over the same fade time and needs
    // "fadeDuration". A bad class starts nothing and posts no return, even with a duration.
    const SoundCase cases[] = {
        {"no time does nothing", {{"fadeDuration", "5"}, {"fadeDB", "10"}}, {}, {}, 0},
        {"down and back",
         {{"fadeTime", "1"}, {"fadeDB", "10"}, {"fadeClass", "2"}, {"fadeDuration", "5"}},
         {"class 2 -10 1"},
         {"class 2 -10 1", "class 2 0 1"},
         0},
        {"up, kept", {{"fadeTime", "2"}, {"fadeDB", "6"}, {"fadeIn", "1"}}, {"class 0 6 2"}, {"class 0 6 2"}, 0},
        {"a class past the last", {{"fadeTime", "1"}, {"fadeClass", "4"}, {"fadeDuration", "1"}}, {}, {}, 1},
        {"a negative class", {{"fadeTime", "1"}, {"fadeClass", "-1"}}, {}, {}, 1},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        sounds.calls.clear();
        game.warnings.clear();
        vxDict keys = Keys({{"name", "hush"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        auto* fade = Target<vxTarget_FadeSoundClass>(keys);
        ActivateBy(fade);
        EXPECT_EQ(sounds.calls, c.atActivation);
        Advance(6000);
        EXPECT_EQ(sounds.calls, c.afterSixSeconds);
        EXPECT_EQ(static_cast<int>(game.warnings.size()), c.warnings);
        // The next row spawns another target under the same name, so this one has to go first.
        game.RemoveEntity(fade->entityNumber);
    }
    // The warnings are cleared at the top of each pass, so what is left here belongs to the last
    // row, class -1.
    EXPECT_EQ(game.warnings, (Texts{"target 'hush' fades sound class -1; the classes are 0 to 3"}));
}

TEST_F(TargetFadeTest, SetFovMovesTheFieldOfViewAndReturnsIt) {
    vxTargetPlayer* player = Player();
    g_fov.SetFloat(90.0f);
    auto* fov = Target<vxTarget_SetFov>(Keys({{"name", "zoom"}, {"fov", "60.9"}, {"time", "1"}}));
    ActivateBy(fov);
    // Both ends are whole numbers: the "fov" of 60.9 is cut to 60, not rounded to 61.
    EXPECT_EQ(fov->FovSetting().StartValue(), 90);
    EXPECT_EQ(fov->FovSetting().EndValue(), 60);
    Advance(496);
    fov->Think();
    EXPECT_EQ(player->influenceFov, 75.0f) << "90 + (60 - 90) * 0.496, truncated";
    // 496 + 512 = 1008 ms, just past the one-second change. A value of 0 in influenceFov hands the
    // view back to the player.
    Advance(512);
    fov->Think();
    EXPECT_EQ(player->influenceFov, 0.0f) << "the player's own field of view again";
    EXPECT_FALSE(fov->thinkFlags & THINK_LOGIC);

    // Without a player the start is the console's.
    game.localPlayer = nullptr;
    // Differs from the 90 used before, so a start value left over from the first activation would
    // be noticed.
    g_fov.SetFloat(80.0f);
    ActivateBy(fov);
    EXPECT_EQ(fov->FovSetting().StartValue(), 80);
    // The think must also get by without a player to write to.
    fov->Think();
    g_fov.SetFloat(90.0f);
}

TEST_F(TargetFadeTest, ARestoredFovChangeGoesOnFromItsSavedStart) {
    vxTargetPlayer* player = Player();
    g_fov.SetFloat(90.0f);
    auto* fov = Target<vxTarget_SetFov>(Keys({{"name", "zoom"}, {"fov", "50"}, {"time", "2"}}));
    ActivateBy(fov);
    const int start = game.time;
    Advance(1000);
    const std::vector<char> saved = SavedRecord(*fov);
    // Built on the stack and not spawned, so every value checked below can have come from the
    // record alone.
    vxTarget_SetFov restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.FovSetting().StartTime(), static_cast<float>(start));
    EXPECT_EQ(restored.FovSetting().Duration(), 2000.0f);
    EXPECT_EQ(restored.FovSetting().StartValue(), 90);
    EXPECT_EQ(restored.FovSetting().EndValue(), 50);
    // Saving the restored object again must give the same bytes, which also covers fields that
    // have no accessor here.
    EXPECT_EQ(SavedRecord(restored), saved);
    game.localPlayer = player;
    restored.thinkFlags = THINK_LOGIC;
    restored.Think();
    // 1000 of 2000 ms: 90 + (50 - 90) * 0.5 = 70. Had the restore begun the change anew, the value
    // would still be 90.
    EXPECT_EQ(player->influenceFov, 70.0f) << "half way, as before the save";
    restored.thinkFlags = 0;

    // A record cut short is the stream's error.
    std::vector<char> cut(saved.begin(), saved.end() - 2);
    vxTarget_SetFov broken;
    EXPECT_NE(ErrorOf([&] { RestoreRecord(broken, cut); }), "");
}

}  // namespace
