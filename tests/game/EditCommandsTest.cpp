// The map makers' commands: test lights and their names, popLight and clearLights, the bone
// effect's usage, the map saves read back from the written files, and the model exports.
#include <gtest/gtest.h>

#include "game/EditCommands.h"
#include "game/anim/ModelExport.h"
#include "game/entities/Light.h"
#include "game/items/EntityFx.h"
#include "game/movers/Moveable.h"
#include "tests/game/EditTestSupport.h"
#include "tests/game/movers/MoveableTestSupport.h"

namespace {

// A moveable that may still be rolling.
class vxRollingMoveable : public vxMoveable {
public:
    // At rest unless a test says otherwise, so the physics plays no part in whether a save goes
    // ahead.
    bool rolling = false;
    bool IsAtRest() const override { return !rolling; }
};

// Spawns real lights and moveables over a game double, runs the commands on them and checks three
// places: the spawned entities, the loaded map's entities, and the saved text parsed back. A test
// that saves calls LoadEditMap() first.
class EditCommandsTest : public EditTest {
protected:
    EditCommandsTest() {
        game.spawnForReal = true;
        game.defs["light"] = Keys({{"spawnclass", "vxLight"}});
        renderView_t* view = player->GetRenderView();
        // testLight builds its keys from this view, so position, axes and field of view are fixed
        // to values that give whole numbers.
        view->viewOrigin = vxVec3(10, 20, 30);
        view->viewAxis = mat3Identity;
        view->fov_x = 90.0f;
        testCommon.warnings.clear();
    }
    // Looks the name up afresh and gives null for a missing entity or one of another class, so it
    // can also be used to check that a light is gone.
    vxLight* Light(const char* name) {
        vxEntity* ent = game.FindEntityByName(name);
        return ent && ent->IsOfClass(vxLight::Type) ? static_cast<vxLight*>(ent) : nullptr;
    }
    // The lights of the fixture map spawned as the map would spawn them.
    vxLight* SpawnMapLamp() {
        vxEntity* ent = nullptr;
        // The qualified name calls vxGameLocal's own spawning even if the test's game overrides
        // it. The name lamp is also that of an entity in the fixture map, which lets a test see
        // whether the two are removed together or apart.
        game.vxGameLocal::SpawnEntityFromDict(
            Keys({{"classname", "light"}, {"name", "lamp"}, {"origin", "128 0 96"}, {"light_radius", "300 300 300"}}),
            &ent, true);
        return static_cast<vxLight*>(ent);
    }
    vxRollingMoveable* SpawnMoveable(const char* name, const char* origin) {
        // The spawn reads its keys from the game's shared spawnArgs, so they are set before the
        // object is made and cleared after, or a later spawn could start with them. The class name
        // matters too: saves name the entity after it, as in moveable_crate_0.
        game.spawnArgs = Keys({{"name", name}, {"origin", origin}, {"classname", "moveable_crate"}});
        vxRollingMoveable* ent = new vxRollingMoveable;
        vxMoveable::Type.RunSpawnChain(ent);
        game.spawnArgs.Clear();
        return ent;
    }
    // Parses a written map file back.
    std::unique_ptr<vxMapFile> ReadBack(const char* name) {
        const std::string text = editFiles.Written(std::string(name) + ".map");
        if (text.empty()) {
            return nullptr;
        }
        // Copied under readback/ so that parsing sees the saved text without replacing the
        // fixture's own file under maps/.
        editFiles.files[std::string("readback/") + name + ".map"] = text;
        std::unique_ptr<vxMapFile> map(new vxMapFile);
        if (!map->Parse((std::string("readback/") + name + ".map").c_str())) {
            return nullptr;
        }
        return map;
    }
    // Moveables spawn only with a collision model.
    vxBoxModelCollisionWorld boxes;
    // Must come after boxes: members are destroyed in reverse order, so this override ends while
    // boxes still exists.
    vxScopedGlobal<vxCollisionModelManager> installedBoxes{collisionModelManager, &boxes};
};

TEST_F(EditCommandsTest, TestLightKeysFromTheViewAndFreeNames) {
    EXPECT_EQ(Run("testLight lights/round"), "Created new light\n");
    vxLight* first = Light("spawned_light_0");
    ASSERT_NE(first, nullptr);
    const vxDict& keys = first->spawnArgs;
    // A 90 degree view: t = tan(45) = 1.
    EXPECT_STREQ(keys.GetString("rotation"), "1 0 0 0 1 0 0 0 1");
    EXPECT_STREQ(keys.GetString("origin"), "10 20 30");
    EXPECT_STREQ(keys.GetString("light_target"), "1 0 0");
    // Right is the left axis 0 1 0 negated, which turns its zeros into negative zeros, printed as
    // -0.
    EXPECT_STREQ(keys.GetString("light_right"), "-0 -1 -0");
    EXPECT_STREQ(keys.GetString("light_up"), "0 0 1");
    EXPECT_STREQ(keys.GetString("light_start"), "16 0 0");
    EXPECT_STREQ(keys.GetString("light_end"), "1000 0 0");
    EXPECT_STREQ(keys.GetString("texture"), "lights/round.tga");
    EXPECT_STREQ(keys.GetString("classname"), "light");

    Run("testLight lights/square.tga _color");
    vxLight* second = Light("spawned_light_1");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->spawnArgs.GetString("texture"), "lights/square.tga");
    ASSERT_NE(second->spawnArgs.FindKey("_color"), nullptr);
    // A last key without a value is kept, with an empty value.
    EXPECT_STREQ(second->spawnArgs.GetString("_color"), "");

    delete first;
    Run("testLight");
    // The lowest free number is taken, so 0 comes back although 1 is still in use.
    vxLight* reused = Light("spawned_light_0");
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->spawnArgs.FindKey("texture"), nullptr);
}

TEST_F(EditCommandsTest, TestPointLightTakesPairsAfterItsRadius) {
    EXPECT_EQ(Run("testPointLight"), "Created new point light\n");
    ASSERT_NE(Light("light_0"), nullptr);
    EXPECT_STREQ(Light("light_0")->spawnArgs.GetString("light"), "300");
    EXPECT_EQ(Light("light_0")->spawnArgs.FindKey("light_target"), nullptr);

    // The first argument is the radius, the rest are key and value in turn: radius = 1, then 2 =
    // 3.
    Run("testPointLight 200 radius 1 2 3");
    vxLight* light = Light("light_1");
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->spawnArgs.GetString("light"), "200");
    EXPECT_STREQ(light->spawnArgs.GetString("radius"), "1");
    EXPECT_STREQ(light->spawnArgs.GetString("2"), "3");
    // "name" is set last, so a pair cannot rename the light.
    Run("testPointLight 300 name mine");
    EXPECT_NE(Light("light_2"), nullptr);
    EXPECT_EQ(Light("mine"), nullptr);
}

TEST_F(EditCommandsTest, PopLightTakesTheNewestAndClearLightsTheRest) {
    EXPECT_EQ(Run("popLight"), "No lights to clear.\n");
    Run("testLight");
    Run("testPointLight");
    const std::string removed = Run("popLight");
    EXPECT_EQ(removed.compare(0, 15, "Removing light "), 0) << removed;
    EXPECT_EQ(Light("light_0"), nullptr);
    EXPECT_NE(Light("spawned_light_0"), nullptr);

    // With an argument the map's own entity goes too.
    LoadEditMap();
    SpawnMapLamp();
    Run("popLight");
    EXPECT_EQ(Light("lamp"), nullptr);
    ASSERT_NE(MapEntity("lamp"), nullptr);
    // Spawned again, because the lamp has to be the newest light for the next popLight.
    SpawnMapLamp();
    Run("popLight 1");
    EXPECT_EQ(MapEntity("lamp"), nullptr);

    // The lamp spawns from keys written out in the fixture, so it can return although its map
    // entity is gone. clearLights then has to remove both this lamp and the light made by
    // testLight at the start.
    SpawnMapLamp();
    EXPECT_EQ(Run("clearLights"), "Clearing all lights.\n");
    EXPECT_EQ(Light("lamp"), nullptr);
    EXPECT_EQ(Light("spawned_light_0"), nullptr);
}

TEST_F(EditCommandsTest, ClearLightsWithAnArgumentRemovesTheMapEntities) {
    LoadEditMap();
    SpawnMapLamp();
    Run("clearLights all");
    EXPECT_EQ(Light("lamp"), nullptr);
    EXPECT_EQ(MapEntity("lamp"), nullptr);
    EXPECT_NE(MapEntity("smoke"), nullptr);
}

TEST_F(EditCommandsTest, EffectCommandsCheckTheirArguments) {
    EXPECT_EQ(Run("testBoneFx fx/sparks"), "usage: testBoneFx <fxName> <boneName>\n");
    EXPECT_EQ(Run("testBoneFx"), "usage: testBoneFx <fxName> <boneName>\n");
    EXPECT_EQ(Run("testBoneFx fx/sparks nobone"), "Cannot find bone nobone\n");
    EXPECT_EQ(Run("testFx"), "");
    EXPECT_TRUE(game.warnings.empty());
}

// "testFx NAME" places an effect entity 100 units along the player's view; the next "testFx"
// removes it.
TEST_F(EditCommandsTest, TestFxPlacesAnEffectInFrontOfThePlayer) {
    Run("testFx fx/demo/flash");
    ASSERT_NE(game.testFx, nullptr);
    EXPECT_STREQ(game.testFx->spawnArgs.GetString("fx"), "fx/demo/flash");
    EXPECT_STREQ(game.testFx->spawnArgs.GetString("test"), "1");
    vxPlayer* player = static_cast<vxPlayer*>(game.entities[0]);
    // The expected position goes through the same rounding to two decimals, because the origin is
    // stored as text.
    const vxVec3 expected = player->PhysicsObject()->GetOrigin() + player->viewAngles.ToForward() * 100.0f;
    EXPECT_STREQ(game.testFx->spawnArgs.GetString("origin"), expected.ToString(2));
    Run("testFx");
    EXPECT_EQ(game.testFx, nullptr);
}

TEST_F(EditCommandsTest, SaveLightsTwiceWritesTheSameFile) {
    LoadEditMap();
    SpawnMapLamp()->spawnArgs.Set("editor_var", "dropped");
    Light("lamp")->spawnArgs.Set("_color", "1 0.5 0");
    Run("saveLights");
    const std::string first = editFiles.Written("maps/edit_room.map");
    // Without this, two saves that wrote nothing would compare equal.
    ASSERT_FALSE(first.empty());
    Run("saveLights");
    EXPECT_EQ(editFiles.Written("maps/edit_room.map"), first);
    editFiles.AddFixture("maps/edit_room_lights.map");
    // The whole text is compared, so a change in key order, spacing or number format fails here
    // too.
    EXPECT_EQ(first, editFiles.files["maps/edit_room_lights.map"]);

    std::unique_ptr<vxMapFile> back = ReadBack("maps/edit_room");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->FindEntity("lamp"), nullptr);
    EXPECT_STREQ(back->FindEntity("lamp")->epairs.GetString("_color"), "1 0.5 0");
    EXPECT_EQ(back->FindEntity("lamp")->epairs.FindKey("editor_var"), nullptr);
}

TEST_F(EditCommandsTest, ASavedTestLightGetsAMapEntityAndIsFoundByItsNewName) {
    LoadEditMap();
    Run("testLight");
    vxLight* light = Light("spawned_light_0");
    ASSERT_NE(light, nullptr);
    // The argument names the output, maps/lit. A light without a map entity gets one appended and
    // takes a new name made of its class name and a free number, here light_0.
    Run("saveLights lit");
    EXPECT_STREQ(light->Name(), "light_0");
    // Renamed through the name lookup: found by the new name, no longer by the old.
    EXPECT_EQ(game.FindEntityByName("light_0"), light);
    EXPECT_EQ(game.FindEntityByName("spawned_light_0"), nullptr);

    std::unique_ptr<vxMapFile> back = ReadBack("maps/lit");
    ASSERT_NE(back, nullptr);
    // The fixture map has six entities, so the added one is the seventh, at index 6.
    EXPECT_EQ(back->GetNumEntities(), 7);
    const vxMapEntity* added = back->GetEntity(6);
    EXPECT_STREQ(added->epairs.GetString("classname"), "light");
    // The light's own keys came with it; the map keeps the name the entity answers to.
    EXPECT_STREQ(added->epairs.GetString("name"), "light_0");
    EXPECT_STREQ(added->epairs.GetString("light_end"), "1000 0 0");

    // Saved again: the same entity is written over, no second light of any name.
    Run("saveLights lit");
    back = ReadBack("maps/lit");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetNumEntities(), 7);
    int named = 0;
    for (int i = 0; i < back->GetNumEntities(); i++) {
        named += vxStr::Compare(back->GetEntity(i)->epairs.GetString("name"), "light_0") == 0;
    }
    EXPECT_EQ(named, 1);
}

TEST_F(EditCommandsTest, SaveSelectedWritesThePlacementOfAMoveable) {
    LoadEditMap();
    EXPECT_EQ(Run("saveSelected"), "no entity selected, set g_dragShowSelection 1 to show the current selection\n");
    EXPECT_EQ(editFiles.Written("maps/edit_room.map"), "");

    vxRollingMoveable* crate = SpawnMoveable("crate", "1.5 2 3");
    player->dragSupport.SetSelectedEntity(crate);
    Run("saveSelected");
    std::unique_ptr<vxMapFile> own = ReadBack("maps/edit_room");
    ASSERT_NE(own, nullptr);
    // The crate had no map entity, so it is saved under its class name and a number instead of as
    // crate.
    const vxMapEntity* saved = own->FindEntity("moveable_crate_0");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->epairs.GetString("classname"), "moveable_crate");
    EXPECT_STREQ(saved->epairs.GetString("origin"), "1.5 2 3");
    EXPECT_STREQ(saved->epairs.GetString("rotation"), "1 0 0 0 1 0 0 0 1");

    Run("saveSelected mine");
    EXPECT_NE(ReadBack("maps/mine"), nullptr);

    // Any other class: only the name and class of a new map entity.
    vxEntity* plain = SpawnPlain(Keys({{"name", "thing"}, {"classname", "func_thing"}}));
    player->dragSupport.SetSelectedEntity(plain);
    Run("saveSelected plain");
    std::unique_ptr<vxMapFile> plainMap = ReadBack("maps/plain");
    ASSERT_NE(plainMap, nullptr);
    const vxMapEntity* bare = plainMap->FindEntity("func_thing_0");
    ASSERT_NE(bare, nullptr);
    // Exactly name and classname: no origin or rotation is written, unlike for the crate above.
    EXPECT_EQ(bare->epairs.GetNumKeyVals(), 2);
}

TEST_F(EditCommandsTest, SaveMoveablesRefusesWhileOneRolls) {
    LoadEditMap();
    vxRollingMoveable* a = SpawnMoveable("a", "0 0 0");
    vxRollingMoveable* b = SpawnMoveable("b", "10 0 0");
    b->rolling = true;
    Run("saveMoveables");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "map not saved because the moveable entity b is not at rest");
    EXPECT_EQ(editFiles.Written("maps/edit_room.map"), "");
    // a was spawned first and is at rest, so a check made one entity at a time while saving could
    // have renamed it already. Its old name shows that a refused save leaves the resting moveables
    // untouched as well.
    EXPECT_STREQ(a->Name(), "a");

    b->rolling = false;
    Run("saveMoveables");
    std::unique_ptr<vxMapFile> back = ReadBack("maps/edit_room");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetNumEntities(), 8);
    ASSERT_NE(back->FindEntity("moveable_crate_1"), nullptr);
    EXPECT_STREQ(back->FindEntity("moveable_crate_1")->epairs.GetString("origin"), "10 0 0");
}

TEST_F(EditCommandsTest, SaveParticlesMovesOnlyMapEmittersOfParticleModels) {
    LoadEditMap();
    // The third decimal is there to show the rounding: 5.126 is saved as 5.13.
    SpawnPlain(Keys({{"name", "smoke"}, {"model", "smoke.prt"}, {"origin", "5.126 64 0"}}));
    // A bare .prt has an extension but no name before it, so it does not count as a particle model
    // and hum1 keeps its map entity without an origin.
    SpawnPlain(Keys({{"name", "hum1"}, {"model", ".prt"}, {"origin", "1 1 1"}}));
    // Has no map entity, and unlike a light it is not given one: the count stays at six.
    SpawnPlain(Keys({{"name", "unmapped"}, {"model", "fire.prt"}, {"origin", "2 2 2"}}));
    Run("saveParticles");
    std::unique_ptr<vxMapFile> back = ReadBack("maps/edit_room");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetNumEntities(), 6);
    EXPECT_STREQ(back->FindEntity("smoke")->epairs.GetString("origin"), "5.13 64 0");
    EXPECT_EQ(back->FindEntity("hum1")->epairs.FindKey("origin"), nullptr);
    EXPECT_EQ(back->FindEntity("unmapped"), nullptr);
}

TEST_F(EditCommandsTest, UnsafeOutputNamesWriteNothingAndWarn) {
    LoadEditMap();
    SpawnMapLamp();
    // saveSelected needs a selection to get as far as the output name.
    player->dragSupport.SetSelectedEntity(Light("lamp"));
    for (const char* line :
         {"saveLights ../../escape", "saveSelected sub/../../evil", "saveParticles c:evil", "saveMoveables ../x"}) {
        // The names climb out with .. or carry a colon; each must give one warning, counted from
        // zero for its own command.
        testCommon.warnings.clear();
        Run(line);
        EXPECT_EQ(testCommon.warnings.size(), 1u) << line;
    }
    EXPECT_EQ(editFiles.Written("escape.map"), "");
    EXPECT_EQ(editFiles.Written("maps/edit_room.map"), "");
}

// An exporter that notes its calls and the force option at each.
class vxRecordingExporter : public vxModelExporter {
public:
    std::vector<std::string> calls;
    // Reads the force flag at the moment of the call. It is back to false once the command
    // returns, so looking at it afterwards would miss it.
    int ExportModels() override {
        calls.push_back(std::string("all") + (forceExport ? " forced" : ""));
        return 0;
    }
    int ExportModelsFromFile(const char* fileName) override {
        calls.push_back(std::string(fileName) + (forceExport ? " forced" : ""));
        return 0;
    }
    void Shutdown() override {}
};

TEST_F(EditCommandsTest, ExportsNameTheDefFileAndForceOnlyWhileReexporting) {
    vxRecordingExporter exporter;
    vxScopedGlobal<vxModelExporter> installed(modelExporter, &exporter);
    Run("exportmodels");
    Run("exportmodels monsters");
    // A name without an extension gets .def, one with an extension keeps it, and both go under
    // def/.
    Run("exportmodels monsters.txt");
    Run("reexportmodels monsters");
    Run("reexportmodels");
    // Run once more after the forced exports to show that the flag does not carry over.
    Run("exportmodels monsters");
    const std::vector<std::string> expected = {
        "all", "def/monsters.def", "def/monsters.txt", "def/monsters.def forced", "all forced", "def/monsters.def"};
    EXPECT_EQ(exporter.calls, expected);
    EXPECT_FALSE(vxModelExporter::forceExport);

    // In the main menu, without a player, no permission is asked.
    game.localPlayer = nullptr;
    Run("exportmodels weapons");
    EXPECT_EQ(exporter.calls.back(), "def/weapons.def");
}

}  // namespace
