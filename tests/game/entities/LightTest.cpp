// Light keys into render lights, and light entities against a render world that records the
// light calls: levels with counted activation, breaking, fades and the spawn errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "framework/files/File.h"
#include "game/GameEdit.h"
#include "game/SaveGame.h"
#include "game/entities/Light.h"
#include "game/gamesys/Event.h"
#include "sound/SoundWorld.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/support/NullSound.h"

namespace {

// Logs each light call with its handle and keeps the parameters last given for that handle, so a
// test can check both the order of calls and what the renderer would have been told.
class vxLightRecordingWorld : public vxEntityDefRecordingWorld {
public:
    std::vector<std::string> lightCalls;
    std::vector<renderLight_t> lights{renderLight_t()};  // by handle; 0 unused

    int AddLightDef(const renderLight_t* light) override {
        lights.push_back(*light);
        // Slot 0 is filled from the start, so the first light makes the size 2 and gets handle 1.
        const int handle = static_cast<int>(lights.size()) - 1;
        lightCalls.push_back("add " + std::to_string(handle));
        return handle;
    }
    void UpdateLightDef(int handle, const renderLight_t* light) override {
        lights[handle] = *light;
        lightCalls.push_back("update " + std::to_string(handle));
    }
    // The slot stays in place after a free, so handles are not reused and the newest light is
    // always the last element.
    void FreeLightDef(int handle) override { lightCalls.push_back("free " + std::to_string(handle)); }
};

// Emitters that note being freed; the sound world hands them out and owns them.
class vxNotingEmitter : public vxSoundEmitter {
public:
    bool freed = false;
    // Only notes the call. The object stays alive, so a test can still read the flag afterwards.
    void Free(bool) override { freed = true; }
    void UpdateEmitter(const vxVec3&, int, const vxSoundShaderParms*) override {}
    int StartSound(const vxSoundShader*, int, float, int, bool) override { return 0; }
    void ModifySound(int, const vxSoundShaderParms*) override {}
    void StopSound(int) override {}
    void FadeSound(int, float, float) override {}
    bool CurrentlyPlaying() const override { return false; }
    float CurrentAmplitude() override { return 0.0f; }
    int Index() const override { return 1; }
};

class vxEmitterWorld : public vxNullSoundWorld {
public:
    // Holding each emitter by pointer keeps the addresses handed out valid when the vector grows.
    std::vector<std::unique_ptr<vxNotingEmitter>> emitters;
    vxSoundEmitter* AllocSoundEmitter() override {
        emitters.emplace_back(new vxNotingEmitter);
        return emitters.back().get();
    }
};

// Calls the parser directly on the keys with no light entity, so these tests see the parser's own
// defaults.
renderLight_t Parse(const vxDict& keys) {
    renderLight_t light;
    gameEditLocal.ParseLightSpawnArgs(&keys, &light);
    return light;
}

void ExpectRows(const vxMat3& axis, const vxVec3& r0, const vxVec3& r1, const vxVec3& r2) {
    const vxVec3 rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // Rows made from an angle go through sine and cosine, which need not give an exact 0
            // or 1, hence the tolerance.
            EXPECT_NEAR(axis[i][j], rows[i][j], 1e-6f) << "row " << i << " column " << j;
        }
    }
}

class LightKeysTest : public EntityTest {};

TEST_F(LightKeysTest, NoKeysGiveTheDefaultPointLight) {
    const renderLight_t light = Parse(Keys({{"origin", "1 2 3"}}));
    EXPECT_TRUE(light.pointLight);
    EXPECT_EQ(light.origin, vxVec3(1, 2, 3));
    EXPECT_EQ(light.lightRadius, vxVec3(300, 300, 300));
    EXPECT_EQ(light.lightCenter, vxVec3(0, 0, 0));
    ExpectRows(light.axis, vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1));
    EXPECT_EQ(light.shaderParms[0], 1.0f);
    EXPECT_EQ(light.shaderParms[2], 1.0f);
    EXPECT_EQ(light.shaderParms[3], 1.0f);
    // With no key of its own, parm 4 comes out as minus the game time in seconds.
    EXPECT_EQ(light.shaderParms[4], -1.0f);  // game time 1000 ms
    EXPECT_EQ(light.shader, declManager->FindMaterial("lights/squarelight1", false));
}

TEST_F(LightKeysTest, RadiusAngleAndParmKeys) {
    EXPECT_EQ(Parse(Keys({{"light", "150"}})).lightRadius, vxVec3(150, 150, 150));
    // The three-part radius wins over the single "light" value when both are given.
    EXPECT_EQ(Parse(Keys({{"light", "150"}, {"light_radius", "10 20 30"}})).lightRadius, vxVec3(10, 20, 30));
    // An explicit 0 is kept and not mistaken for a missing key, which would give -1 here.
    EXPECT_EQ(Parse(Keys({{"shaderParm4", "0"}})).shaderParms[4], 0.0f);
    EXPECT_EQ(Parse(Keys({{"light_origin", "5 5 5"}, {"origin", "1 1 1"}})).origin, vxVec3(5, 5, 5));

    // 450 is brought back to 90; -90 to 270.
    ExpectRows(Parse(Keys({{"angle", "450"}})).axis, vxVec3(0, 1, 0), vxVec3(-1, 0, 0), vxVec3(0, 0, 1));
    ExpectRows(Parse(Keys({{"angle", "-90"}})).axis, vxVec3(0, -1, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 1));
}

TEST_F(LightKeysTest, AxisRowsSnapOnlyWhenExactlyOnAnAxis) {
    struct Case {
        const char* rotation;
        vxVec3 r0, r1, r2;
    } cases[] = {
        {"0.9999 0 0 0 1 0 0 0 1", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"0.7 0.7 0 0 -0.5 0 0 0 0", {0.7f, 0.7f, 0}, {0, -1, 0}, {0, 0, -1}},
        {"1 0.3 0.2 0.1 1 0.4 0.5 0.6 -1", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        ExpectRows(Parse(Keys({{"rotation", c.rotation}})).axis, c.r0, c.r1, c.r2);
    }
}

TEST_F(LightKeysTest, AProjectedLightNeedsAllThreeVectors) {
    const renderLight_t good =
        Parse(Keys({{"light_target", "0 0 -64"}, {"light_up", "0 32 0"}, {"light_right", "32 0 0"}}));
    EXPECT_FALSE(good.pointLight);
    // No end key is given, so the end is the target itself; the radius is left at 0 because the
    // three vectors describe the volume.
    EXPECT_EQ(good.end, vxVec3(0, 0, -64));
    EXPECT_EQ(good.lightRadius, vxVec3(0, 0, 0));

    game.printed.clear();
    // "light_right" is missing here. The origin was read before the fault was found, as the
    // message shows, but axis, colour and shader come out zeroed.
    const renderLight_t bad = Parse(Keys({{"origin", "1 2 3"}, {"light_target", "0 0 -64"}, {"light_up", "0 32 0"}}));
    EXPECT_EQ(game.printed, "Light at (1.000000,2.000000,3.000000) has bad target info\n");
    EXPECT_EQ(bad.axis[0], vxVec3(0, 0, 0));
    EXPECT_EQ(bad.shaderParms[0], 0.0f);
    EXPECT_EQ(bad.shader, nullptr);
}

class LightTest : public EntityTest {
protected:
    LightTest() : installedLights(gameRenderWorld, &lightWorld) {
        // SpawnLight asks for this definition by name, and its spawnclass is what makes the cast
        // to vxLight there valid.
        game.defs["light"] = Keys({{"spawnclass", "vxLight"}});
    }
    vxLight* SpawnLight(vxDict keys) {
        keys.Set("classname", "light");
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
        return static_cast<vxLight*>(ent);
    }
    // One game frame of the light's own work.
    void Frame(vxLight* light, int ms = 16) {
        // The present time becomes the start of the new frame before it moves on. Only this light
        // thinks: posted events are not run here, so a test that waits for one has to service the
        // events itself.
        game.previousTime = game.time;
        game.time += ms;
        light->Think();
    }
    float Red(const vxLight* light) const { return light->LightParms().shaderParms[0]; }

    // The world is declared before the global that points at it. Members go in reverse order, so
    // installedLights is destroyed while lightWorld still exists. The base class destructor, which
    // removes the remaining entities, runs after both are gone.
    vxLightRecordingWorld lightWorld;
    vxScopedGlobal<vxRenderWorld> installedLights;
};

TEST_F(LightTest, ThePresentedLightFollowsItsPhysicsFrame) {
    vxLight* light = SpawnLight(Keys({{"origin", "10 20 30"}, {"_color", "1 0.5 0.25"}}));
    ASSERT_NE(light, nullptr);
    Frame(light);
    ASSERT_EQ(lightWorld.lightCalls, (std::vector<std::string>{"add 1"}));
    EXPECT_EQ(lightWorld.lights[1].origin, vxVec3(10, 20, 30));
    EXPECT_EQ(lightWorld.lights[1].shaderParms[1], 0.5f);
    EXPECT_EQ(light->LightHandle(), 1);

    light->PlaceAt(vxVec3(0, 0, 0));
    // Asks for the light to be presented again; the next Think carries the new origin out. It has
    // to reach handle 1, since a second add would leave the old origin in that slot.
    light->RefreshVisuals();
    Frame(light);
    EXPECT_EQ(lightWorld.lights[1].origin, vxVec3(0, 0, 0));
}

TEST_F(LightTest, CountedActivationStepsDownTheLevels) {
    vxLight* light = SpawnLight(Keys({{"levels", "3"}, {"count", "2"}, {"_color", "0.9 0.9 0.9"}}));
    ASSERT_NE(light, nullptr);
    // Only every second activation counts: full, 2/3, 1/3, off, full again.
    const float expected[] = {0.9f, 0.9f, 0.6f, 0.6f, 0.3f, 0.3f, 0.0f, 0.0f, 0.9f};
    EXPECT_EQ(light->Level(), 3);
    // The first element is the state after the spawn, so the loop begins at 1. With a count of 2,
    // the second activation gives level 2 and 0.9 * 2/3 = 0.6, the fourth 0.3, the sixth 0, and
    // the eighth wraps round to level 3.
    for (int i = 1; i < 9; i++) {
        light->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
        EXPECT_NEAR(Red(light), expected[i], 1e-6f) << "activation " << i;
    }
    EXPECT_EQ(light->Level(), 3);
}

TEST_F(LightTest, BreakOnActivateBreaksOnceThenToggles) {
    AddModel("models/lamp.lwo", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    AddModel("models/lamp_broken.lwo", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    vxLight* light = SpawnLight(Keys({{"break", "1"}, {"count", "1"}, {"model", "models/lamp.lwo"}, {"health", "5"}}));
    ASSERT_NE(light, nullptr);
    // No "broken" key is given: the name is derived by putting "_broken" before the extension.
    EXPECT_STREQ(light->BrokenModelName(), "models/lamp_broken.lwo");
    light->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(light->LightParms().shaderParms[7], 1.0f);
    EXPECT_EQ(light->GetRenderEntity()->hModel, models.models["models/lamp_broken.lwo"]);
    // The activation that breaks the lamp doesn't also step its level down; the next one does,
    // from 1 to 0.
    EXPECT_EQ(light->Level(), 1);
    light->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(light->Level(), 0);
}

TEST_F(LightTest, BrokenModelNames) {
    AddModel("lamp", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    AddModel("lamp_broken", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    AddModel("models/lamp.lwo", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    // A model name without an extension gets the suffix at its end.
    EXPECT_STREQ(SpawnLight(Keys({{"model", "lamp"}, {"health", "1"}}))->BrokenModelName(), "lamp_broken");
    // A derived name with no model is dropped without a word; the lamp keeps its model.
    vxLight* light = SpawnLight(Keys({{"model", "models/lamp.lwo"}, {"health", "1"}}));
    EXPECT_STREQ(light->BrokenModelName(), "");
    light->Break(nullptr);
    EXPECT_EQ(light->GetRenderEntity()->hModel, models.models["models/lamp.lwo"]);
    EXPECT_TRUE(game.errors.empty());
}

// A level count below 1 and a negative health once ended the map: they take their defaults (one
// level, no health) with a warning.
TEST_F(LightTest, LevelsBelowOneAndANegativeHealthTakeTheirDefaults) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"levels", "0"}, {"levels", "-1"}, {"health", "-1"}};
    int number = 0;
    for (const auto& c : cases) {
        game.errors.clear();
        game.warnings.clear();
        // Lights of earlier rows are still in the game, so each gets a name of its own, which the
        // warning must then quote.
        const std::string name = "l" + std::to_string(++number);
        vxLight* light = SpawnLight(Keys({{"name", name.c_str()}, {c.key, c.value}}));
        ASSERT_NE(light, nullptr) << c.key;
        EXPECT_TRUE(game.errors.empty()) << game.errors[0];
        // Holds for the rows that set "levels" as well, because they give no health and so have
        // the default of 0; at that health the light takes no damage.
        EXPECT_EQ(light->health, 0) << c.key;
        EXPECT_FALSE(light->entityFlags.takedamage) << c.key;
        // Searches the whole list, so other warnings from the spawn don't matter.
        EXPECT_NE(std::find(game.warnings.begin(), game.warnings.end(),
                            "entity '" + name + "': \"" + c.key + "\" \"" + c.value +
                                "\" is out of range; the default is used"),
                  game.warnings.end())
            << c.key << " " << c.value;
    }
}

TEST_F(LightTest, SpawnErrors) {
    struct Case {
        vxDict keys;
        const char* start;
        const char* end;
    } cases[] = {
        {Keys({{"name", "l2"}, {"health", "3"}}), "Breakable light without a model set on entity #", "(l2)"},
        {Keys({{"name", "l3"}, {"health", "3"}, {"model", "lamp"}, {"broken", "gone"}}),
         "Model 'gone' not found for entity ", "(l3)"},
    };
    // Needed before the spawns: the second row must get past its own model to fail on the missing
    // broken one. A broken model named by a key is an error when absent, unlike a derived name,
    // which is dropped.
    AddModel("lamp", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    for (const Case& c : cases) {
        game.errors.clear();
        // The error leaves the spawn as an exception, so SpawnLight returns no light here.
        EXPECT_THROW(SpawnLight(c.keys), vxTestError);
        ASSERT_EQ(game.errors.size(), 1u);
        const std::string& error = game.errors[0];
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The last four characters are the name in brackets; the entity number
        // between them is left out of the check.
        EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
        EXPECT_EQ(error.substr(error.size() - 4), c.end) << error;
    }
}

TEST_F(LightTest, ShaderParmIndexOutsideTheTableIsAnError) {
    vxLight* light = SpawnLight(vxDict());
    // 12 is the first index past the end and -1 the last before the start; 11, set below, is the
    // highest that is accepted.
    for (int bad : {12, -1}) {
        game.errors.clear();
        EXPECT_THROW(light->SetLightParm(bad, 1.0f), vxTestError);
        EXPECT_EQ(game.errors,
                  (std::vector<std::string>{"shader parm index (" + std::to_string(bad) + ") out of range"}));
    }
    light->SetLightParm(11, 0.5f);
    EXPECT_EQ(light->LightParms().shaderParms[11], 0.5f);
}

TEST_F(LightTest, FadeOutReachesBlackAtItsEndAndTurnOnKeepsTheColour) {
    vxLight* light = SpawnLight(vxDict());
    Frame(light);
    const int start = game.time;
    light->FadeOut(2.0f);
    // Half of the 2 second fade has passed, so red goes from 1 to 0.5. The next frame lands
    // exactly on the end, where the colour has to be 0 without a remainder.
    Frame(light, 1000);
    EXPECT_NEAR(Red(light), 0.5f, 1e-6f);
    Frame(light, 1000);
    EXPECT_EQ(game.time, start + 2000);
    EXPECT_EQ(Red(light), 0.0f);
    // A fade to black leaves the fourth parm at 1, and its end clears the logic bit that kept the
    // light thinking about it.
    EXPECT_EQ(light->LightParms().shaderParms[3], 1.0f);
    EXPECT_EQ(light->thinkFlags & THINK_LOGIC, 0);
    EXPECT_EQ(light->BaseColor(), vxVec3(0, 0, 0));
    // Turning on restores the level but not the colour. The fade made black the base colour, and
    // black at full level is still black.
    light->TurnOn();
    EXPECT_EQ(light->Level(), 1);
    EXPECT_EQ(Red(light), 0.0f);
}

TEST_F(LightTest, FadesOfNoTimeApplyAtTheNextThinkAndFadeInUsesTheColourKey) {
    vxLight* light = SpawnLight(vxDict());
    light->FadeTo(vxVec4(0.25f, 0.5f, 0.75f, 1.0f), 0.0f);
    // Even a fade of zero length changes nothing in the call itself; the next Think applies it.
    EXPECT_EQ(Red(light), 1.0f);
    Frame(light);
    EXPECT_EQ(Red(light), 0.25f);
    // Goes back to the colour from the spawn keys, not to the one before the last fade. No
    // "_color" is given, so that is white.
    light->FadeIn(0.0f);
    Frame(light);
    EXPECT_EQ(Red(light), 1.0f);
    EXPECT_EQ(light->LightParms().shaderParms[2], 1.0f);
}

TEST_F(LightTest, StartOffSpawnsDarkAndTurnsOnToFull) {
    vxLight* light = SpawnLight(Keys({{"start_off", "1"}, {"levels", "2"}}));
    EXPECT_EQ(light->Level(), 0);
    EXPECT_EQ(Red(light), 0.0f);
    // A light that starts off still knows its two levels, and turning it on goes straight to the
    // top one, not up by one.
    light->TurnOn();
    EXPECT_EQ(light->Level(), 2);
    EXPECT_EQ(Red(light), 1.0f);
}

TEST_F(LightTest, EditorKeysReparseTheLightAndArePrinted) {
    vxLight* light = SpawnLight(Keys({{"_color", "1 0 0"}}));
    // Drops what the spawn printed, so that only the edited keys are compared below.
    game.printed.clear();
    const vxDict edited = Keys({{"_color", "0 1 0"}, {"light_radius", "64 64 64"}});
    light->ApplyChangeableSpawnArgs(&edited);
    EXPECT_EQ(game.printed, "_color = 0 1 0\nlight_radius = 64 64 64\n");
    EXPECT_EQ(light->LightParms().shaderParms[1], 1.0f);
    EXPECT_EQ(light->LightParms().lightRadius, vxVec3(64, 64, 64));
}

// An editor's keys are the light's: a radius that is not finite once reached the renderer.
TEST_F(LightTest, EditorKeysThatAreNotFiniteTakeTheirDefaultsNamingTheLight) {
    vxLight* light = SpawnLight(Keys({{"name", "lamp_1"}}));
    game.warnings.clear();
    const vxDict edited = Keys({{"light_radius", "nan 64 64"}, {"_color", "inf 1 1"}});
    light->ApplyChangeableSpawnArgs(&edited);
    // One bad part rejects the whole vector: the two good values of 64 are not kept.
    EXPECT_EQ(light->LightParms().lightRadius, vxVec3(300, 300, 300));
    EXPECT_EQ(light->LightParms().shaderParms[0], 1.0f);
    // Each rejected key gives one warning of its own.
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_EQ(game.warnings[0], "entity 'lamp_1': \"light_radius\" \"nan 64 64\" is not a number; the default is used");
}

TEST_F(LightTest, CopyEditableKeysLeavesEditorAndParseKeys) {
    vxLight* light = SpawnLight(Keys({{"editor_usage", "x"}, {"PARSE_x", "y"}, {"_color", "1 0 0"}}));
    vxDict copy;
    light->CopyEditableKeys(copy);
    EXPECT_EQ(copy.FindKey("editor_usage"), nullptr);
    EXPECT_EQ(copy.FindKey("parse_x"), nullptr);
    EXPECT_STREQ(copy.GetString("_color"), "1 0 0");
}

// The light's own record after an empty object table.
std::vector<char> SavedLight(const vxLight& light) {
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        // The inner scope ends the save object before the length is taken, so anything its
        // destructor still writes is counted.
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        light.Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

TEST_F(LightTest, SaveRestoreSaveGivesTheSameBytes) {
    vxLight* light = SpawnLight(Keys({{"levels", "3"}, {"_color", "0.5 0.25 1"}, {"count", "2"}, {"broken", ""}}));
    // With a count of 2 these two activations make one step, from level 3 to level 2.
    light->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    light->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    light->FadeTo(vxVec4(0, 1, 0, 1), 3.0f);
    // Saves 1 second into a 3 second fade, so the record has to hold a fade under way and not just
    // a settled colour.
    Frame(light, 1000);
    const std::vector<char> saved = SavedLight(*light);

    vxLight restored;
    vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
    {
        vxRestoreGame restore(&in);
        // Reads the object table that SavedLight wrote first; Restore then starts at the light's
        // own record.
        restore.CreateObjects();
        restored.Restore(&restore);
    }
    EXPECT_EQ(restored.Level(), 2);
    // The restored light adds a definition of its own, which is the newest in the list, and does
    // not take over the handle of the light that was saved.
    EXPECT_EQ(restored.LightHandle(), static_cast<int>(lightWorld.lights.size()) - 1) << "a new light definition";
    EXPECT_EQ(restored.LightParms().shaderParms[0], light->LightParms().shaderParms[0]);
    // Comparing a second save also covers state that has no accessor to check it by.
    EXPECT_EQ(SavedLight(restored), saved);
}

TEST_F(LightTest, ALostPrelightModelWarnsOnRestore) {
    // The spawn looks for a prelight model under this prefix followed by the light's name, so the
    // model has to exist before the light.
    AddModel("_prelight_lamp", vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    vxLight* light = SpawnLight(Keys({{"name", "lamp"}}));
    ASSERT_NE(light->LightParms().prelightModel, nullptr);
    const std::vector<char> saved = SavedLight(*light);
    // The entity goes before the model it points to. The map entry is erased along with the model,
    // or the fixture's destructor would delete it a second time.
    game.RemoveEntity(light->entityNumber);
    delete models.models["_prelight_lamp"];
    models.models.erase("_prelight_lamp");

    vxLight restored;
    vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    game.warnings.clear();
    restored.Restore(&restore);
    // The warning carries the bare prefix and not "_prelight_lamp", since this object was not
    // spawned under that name.
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"vxLight::Restore: prelightModel '_prelight_' not found"}));
}

TEST_F(LightTest, TargetedLightsShareTheEmitterWhileItsLightLives) {
    vxEmitterWorld sounds;
    vxScopedGlobal<vxSoundWorld> installSounds(gameSoundWorld, &sounds);
    // A running game finds targets at once: the targets come first.
    vxLight* b = SpawnLight(Keys({{"name", "b"}}));
    vxLight* c = SpawnLight(Keys({{"name", "c"}}));
    vxLight* source = SpawnLight(Keys({{"name", "lamp"}, {"target", "b"}, {"target2", "c"}}));
    const vxSoundShader* hum = decls.FindSoundShader("hum", true);
    for (vxLight* light : {b, c, source}) {
        // Gives each light an emitter of its own to begin with, in this order: 0 for b, 1 for c
        // and 2 for the source.
        light->StartSoundShader(hum, 0, 0, false, nullptr);
    }
    ASSERT_EQ(sounds.emitters.size(), 3u);
    vxEvent::ServiceEvents();  // targets, then the sharing at <postspawn>

    vxSoundEmitter* shared = source->GetSoundEmitter();
    for (vxLight* light : {b, c}) {
        // After the sharing, the targets have no emitter of their own but refer to the source
        // light, and their render lights carry its emitter. Their two old emitters are freed, the
        // shared one is not.
        EXPECT_EQ(light->SoundSource(), source);
        EXPECT_EQ(light->GetSoundEmitter(), nullptr);
        Frame(light);
        EXPECT_EQ(lightWorld.lights[light->LightHandle()].referenceSound, shared);
    }
    EXPECT_TRUE(sounds.emitters[0]->freed);
    EXPECT_TRUE(sounds.emitters[1]->freed);
    EXPECT_FALSE(sounds.emitters[2]->freed);

    // Once the source is gone its emitter is never handed out again.
    game.RemoveEntity(source->entityNumber);
    // Without this request the next Think need not present the light again, and the render light
    // could keep the old emitter.
    b->RefreshVisuals();
    Frame(b);
    EXPECT_EQ(b->SoundSource(), nullptr);
    EXPECT_EQ(lightWorld.lights[b->LightHandle()].referenceSound, nullptr);
}

// A snapshot's light fields, read back bit by bit after the physics and bind state.
struct vxLightSnapshot {
    byte buffer[1024] = {};
    // Works on the buffer above, so a copied snapshot would still have its message in the bytes of
    // the original.
    vxBitMsg msg;
    int prefixBits = 0;

    // Writes twice. The first pass puts down only the physics and bind state, to learn how many
    // bits come before the light's own fields; the second starts over and writes the whole
    // snapshot. The light is const and doesn't change between them, so the count holds for both.
    // With no base state given, values go out in full and the widths are fixed.
    explicit vxLightSnapshot(const vxLight& light) {
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &msg);
        light.PhysicsObject()->WriteToSnapshot(writer);
        light.WriteBindToSnapshot(writer);
        prefixBits = msg.GetNumBitsWritten();
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        writer.InitWriting(nullptr, nullptr, &msg);
        light.WriteToSnapshot(writer);
    }
    // The fields after the prefix, as raw bit groups.
    std::vector<uint32_t> Fields() const {
        msg.BeginReading();
        // Skips the prefix in groups of at most 16 bits: 40 bits would go as 16, 16 and 8.
        for (int left = prefixBits; left > 0; left -= 16) {
            msg.ReadBits(left < 16 ? left : 16);
        }
        std::vector<uint32_t> fields;
        // The widths must follow the order in which the light writes its fields, and they add up
        // to the 216 bits that the size check expects after the prefix.
        for (int bits : {8, 32, 16, 16, 16, 32, 16, 32, 16, 32}) {
            fields.push_back(static_cast<uint32_t>(msg.ReadBits(bits)));
        }
        return fields;
    }
};

TEST_F(LightTest, SnapshotFieldsInOrderAndReadBack) {
    vxLight* light = SpawnLight(Keys({{"levels", "2"},
                                      {"_color", "1 0.5 0"},
                                      {"light_radius", "100 200 0.5"},
                                      {"shaderParm3", "0.75"},
                                      {"shaderParm4", "-2.75"},
                                      {"shaderParm7", "-3"}}));
    ASSERT_NE(light, nullptr);
    light->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));  // level 1 of 2
    const vxLightSnapshot snapshot(*light);
    EXPECT_EQ(snapshot.msg.GetNumBitsWritten(), snapshot.prefixBits + 8 + 32 + 3 * 16 + 32 + 16 + 32 + 16 + 32);
    const std::vector<uint32_t> fields = snapshot.Fields();
    EXPECT_EQ(fields[0], 1u) << "level";
    // Red is the higher byte: 1 gives ff, 0.5 * 255 = 127.5 is cut to 7f, and blue gives 00. The
    // level doesn't dim this colour.
    EXPECT_EQ(fields[1], 0x00ff7f00u) << "base colour, full; channels truncate";
    // Radii as 5/10-bit floats; 0.5 keeps its exponent.
    EXPECT_EQ(vxMath::BitsToFloat(static_cast<int>(fields[2]), 5, 10), 100.0f);
    EXPECT_EQ(vxMath::BitsToFloat(static_cast<int>(fields[3]), 5, 10), 200.0f);
    EXPECT_EQ(vxMath::BitsToFloat(static_cast<int>(fields[4]), 5, 10), 0.5f);
    // Level 1 of 2 halves the colour: red 0.5 gives 7f, green 0.25 * 255 = 63.75 gives 3f, blue
    // 00. Parm 3 is not dimmed, and 0.75 * 255 = 191.25 gives bf.
    EXPECT_EQ(fields[5], 0x7f3f00bfu) << "parms 0-3 at half level";
    // Parm 3 is sent a second time as a 16-bit float, because the byte above could give back only
    // 191/255, not 0.75.
    EXPECT_EQ(vxMath::BitsToFloat(static_cast<int>(fields[6]), 5, 10), 0.75f);
    // -2.75 is cut towards zero to -2, which is fffffffe in 32 bits.
    EXPECT_EQ(fields[7], 0xfffffffeu) << "parm 4 truncated";
    EXPECT_EQ(fields[8], 0xfffdu) << "parm 7 as 16 bits";

    // Another light takes it all; its level changed, so it turns on at full and then takes
    // the sent level's colour.
    vxLight* client = SpawnLight(Keys({{"levels", "2"}, {"start_off", "1"}}));
    // Reading starts at the very beginning, since ReadFromSnapshot takes the physics and bind
    // state before the light's fields.
    snapshot.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &snapshot.msg);
    client->ReadFromSnapshot(reader);
    EXPECT_EQ(client->Level(), 2);
    EXPECT_EQ(client->BaseColor().x, 1.0f);
    // The byte 7f comes back as 127/255, about 0.498, so the green of 0.5 is not restored exactly.
    EXPECT_NEAR(client->BaseColor().y, 127.0f / 255.0f, 1e-6f);
    EXPECT_EQ(client->BaseColor().z, 0.0f);
    EXPECT_EQ(client->LightParms().lightRadius, vxVec3(100, 200, 0.5f));
    EXPECT_EQ(client->LightParms().shaderParms[3], 0.75f);
    EXPECT_EQ(client->LightParms().shaderParms[4], -2.0f);
    EXPECT_EQ(client->LightParms().shaderParms[7], -3.0f);
}

TEST_F(LightTest, BreakingOnTheServerIsSentAndClientsBreakOnTheEvent) {
    game.isServer = true;
    vxLight* light = SpawnLight(Keys({{"health", "10"}, {"model", "lamp.lwo"}}));
    ASSERT_NE(light, nullptr);
    // Being killed breaks the light at once on the server, seen in parm 7, and also queues the
    // event for the clients; that event has no parameters.
    light->Killed(nullptr, nullptr, 10, vxVec3(0, 0, 0), 0);
    EXPECT_EQ(light->LightParms().shaderParms[7], 1.0f);
    const vxEntityNetEvent* saved = game.savedEventQueue.Start();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->event, vxLight::EVENT_BECOMEBROKEN);
    EXPECT_EQ(saved->paramsSize, 0);

    // The same game now plays the client's part. Its light has neither health nor a model, so only
    // the event can break it.
    game.isServer = false;
    game.isClient = true;
    vxLight* client = SpawnLight(Keys({}));
    byte buffer[16];
    vxBitMsg empty;
    empty.Init(buffer, sizeof(buffer));
    EXPECT_TRUE(client->ClientReceiveEvent(vxLight::EVENT_BECOMEBROKEN, game.time, empty));
    EXPECT_EQ(client->LightParms().shaderParms[7], 1.0f);
    // An event number that the light has no case for is reported as not handled.
    EXPECT_FALSE(client->ClientReceiveEvent(vxLight::EVENT_MAXEVENTS, game.time, empty));
}

}  // namespace
