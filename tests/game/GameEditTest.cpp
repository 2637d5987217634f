// The game-edit interface's tool slots: the selection, live entities and their spawn keys, the
// local player and the loaded map file, with the null and empty inputs editors may pass.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "game/GameEdit.h"
#include "tests/game/EditTestSupport.h"

namespace {

// Drives the editor interface slot by slot and reads the outcome back from the live entity, the
// selection or the loaded map file. Live entities come from SpawnPlain and are reached by pointer
// or by name. The map slots work on game.mapFile, so a test calls LoadEditMap before it expects
// them to find or change anything. Saved maps land in editFiles, from which one test parses them
// again to compare the contents.
class GameEditTest : public EditTest {
protected:
    // The reference has the interface's type, so the tests can reach only what vxGameEdit itself
    // declares.
    vxGameEdit& edit = gameEditLocal;
};

TEST_F(GameEditTest, NullEntitiesAndNamesAnswerNothing) {
    // The sevens are a marker: v must still be 7 7 7 after the failed origin query, which shows
    // that a false answer leaves the output alone.
    vxVec3 v(7, 7, 7);
    vxMat3 m = mat3Identity;
    const vxDict keys = Keys({{"a", "1"}});
    // Without a map file every map slot answers nothing.
    EXPECT_EQ(edit.FindMapEntity("lamp"), nullptr);
    EXPECT_FALSE(edit.SaveMapFile(nullptr));
    const char* list[4] = {};
    EXPECT_EQ(edit.FindMapEntitiesWithKey("name", list, 4), 0);
    EXPECT_EQ(edit.FindMapSoundGroupEntities("speaker", nullptr, list, 4), 0);
    // These slots return nothing, so for them the test is that the calls come back with no map
    // file loaded.
    edit.AddMapEntity(&keys);
    edit.RemoveMapEntity("lamp");
    edit.TranslateMapEntity("lamp", v);

    EXPECT_FALSE(edit.GetEntityOrigin(nullptr, v));
    EXPECT_FALSE(edit.GetEntityAxis(nullptr, m));
    EXPECT_EQ(v, vxVec3(7, 7, 7));
    EXPECT_EQ(edit.GetEntitySpawnArgs(nullptr), nullptr);
    EXPECT_EQ(edit.FindEntity(nullptr), nullptr);
    EXPECT_EQ(edit.FindEntity(""), nullptr);
    edit.SetEntityOrigin(nullptr, v);
    edit.SetEntityAxis(nullptr, m);
    edit.TranslateEntity(nullptr, v);
    edit.ApplyChangeableSpawnArgs(nullptr, &keys);
    edit.UpdateEntitySpawnArgs(nullptr, &keys);
    edit.RefreshEntityVisuals(nullptr);
    edit.SetEntityModel(nullptr, "box");
    edit.StopEntitySound(nullptr);
    edit.DeleteEntity(nullptr);
    edit.SetEntityColor(nullptr, v);
    edit.AddSelectedEntity(nullptr);
    EXPECT_EQ(edit.GetSelectedEntities(nullptr, 0), 0);
    // Starts as a non-null pointer that is never followed, so the null found afterwards proves
    // that a failed spawn also writes its output.
    vxEntity* spawned = reinterpret_cast<vxEntity*>(&v);
    EXPECT_FALSE(edit.SpawnEntityDef(nullptr, &spawned));
    EXPECT_EQ(spawned, nullptr);

    LoadEditMap();
    // The cast gives all three initializers the type const char*; a bare nullptr has a type of its
    // own, and the element type of the list could not be deduced.
    for (const char* name : {static_cast<const char*>(nullptr), "", "nobody"}) {
        EXPECT_EQ(edit.FindMapEntity(name), nullptr);
        edit.SetMapEntityKey(name, "k", "v");
        edit.CopyKeysToMapEntity(name, &keys);
        edit.TranslateMapEntity(name, v);
        edit.RemoveMapEntity(name);
    }
    // The count shows both directions: setting or copying keys under an unknown name creates no
    // entity, and removing one takes nothing away.
    EXPECT_EQ(game.mapFile->GetNumEntities(), 6);
}

TEST_F(GameEditTest, SelectionIsReadByTheSelectedFlag) {
    vxEntity* a = SpawnPlain(Keys({{"name", "a"}}));
    vxEntity* b = SpawnPlain(Keys({{"name", "b"}}));
    vxEntity* c = SpawnPlain(Keys({{"name", "c"}}));
    edit.AddSelectedEntity(c);
    edit.AddSelectedEntity(a);
    // b gets the flag alone and never passes through AddSelectedEntity, yet it is counted below,
    // so the query goes by the flag and not by the selection's own list.
    b->entityFlags.selected = true;
    vxEntity* list[4] = {};
    ASSERT_EQ(edit.GetSelectedEntities(list, 4), 3);
    // Spawn order, not the order of selection.
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);
    EXPECT_EQ(list[2], c);
    // The answer is the number of entries written, not the number selected: three are selected,
    // but room for two gives 2.
    EXPECT_EQ(edit.GetSelectedEntities(list, 2), 2);
    EXPECT_EQ(edit.GetSelectedEntities(list, 0), 0);
    // Clearing has to reach b's flag as well, although b was never added through the interface,
    // and it empties editSelection too.
    edit.ClearEntitySelection();
    EXPECT_EQ(edit.GetSelectedEntities(list, 4), 0);
    EXPECT_EQ(game.editSelection->NumSelected(), 0);
}

TEST_F(GameEditTest, UniqueNamesTakeTheFirstFreeNumber) {
    SpawnPlain(Keys({{"name", "crate_0"}}));
    SpawnPlain(Keys({{"name", "crate_1"}}));
    // Numbers are tried from 0 upward: crate_0 and crate_1 are taken, so crate_2 is the answer. A
    // base name without any rival still gets a number, as box_0 shows.
    EXPECT_STREQ(edit.MakeUniqueEntityName("crate"), "crate_2");
    EXPECT_STREQ(edit.MakeUniqueEntityName("box"), "box_0");
}

TEST_F(GameEditTest, UniqueNamesAnswer4096WhenAllAreTaken) {
    // Entity slots cannot hold 4096 names at once; a lookup that finds every name stands in.
    struct AllTaken : vxGameLocalDouble {
        // Any non-null entity serves here, since the lookup ignores the name it is asked for.
        vxEntity* found = nullptr;
        vxEntity* FindEntityByName(const char*) const override { return found; }
    };
    std::unique_ptr<AllTaken> all(new AllTaken);
    all->found = player;
    vxScopedGlobal<vxGameLocal> swap(gameLocal, all.get());
    // The search is bounded: it ends at number 4096 even though the lookup reports each name as
    // taken.
    EXPECT_STREQ(edit.MakeUniqueEntityName("crate"), "crate_4096");
}

TEST_F(GameEditTest, SpawnKeysAndPlacementOfLiveEntities) {
    vxEntity* ent = SpawnPlain(Keys({{"name", "thing"}, {"origin", "1 2 3"}, {"gone", "x"}}));
    ASSERT_NE(ent, nullptr);
    vxVec3 origin;
    ASSERT_TRUE(edit.GetEntityOrigin(ent, origin));
    EXPECT_EQ(origin, vxVec3(1, 2, 3));
    edit.SetEntityOrigin(ent, vxVec3(10, 0, 0));
    // The move is relative to the present origin and not to the spawned 1 2 3: 10 0 0 plus 0 5 0
    // gives 10 5 0.
    edit.TranslateEntity(ent, vxVec3(0, 5, 0));
    ASSERT_TRUE(edit.GetEntityOrigin(ent, origin));
    EXPECT_EQ(origin, vxVec3(10, 5, 0));

    // An empty value means removal: "gone" must vanish from the dictionary rather than stay with
    // an empty text. The other two pairs cover a new key and an overwritten one.
    const vxDict changes = Keys({{"gone", ""}, {"added", "yes"}, {"origin", "4 4 4"}});
    edit.UpdateEntitySpawnArgs(ent, &changes);
    EXPECT_EQ(ent->spawnArgs.FindKey("gone"), nullptr);
    EXPECT_STREQ(ent->spawnArgs.GetString("added"), "yes");
    EXPECT_STREQ(ent->spawnArgs.GetString("origin"), "4 4 4");
    // Addresses are compared, so the caller gets the entity's own dictionary and sees later
    // changes through it.
    EXPECT_EQ(edit.GetEntitySpawnArgs(ent), &ent->spawnArgs);
    // The entity was spawned as "thing", so the lookup by name ignores case.
    EXPECT_EQ(edit.FindEntity("THING"), ent);

    EXPECT_TRUE(edit.LocalPlayerExists());
    player->viewAngles = vxAngles(10, 20, 0);
    vxAngles angles;
    edit.LocalPlayerViewAngles(angles);
    EXPECT_EQ(angles, vxAngles(10, 20, 0));
    game.localPlayer = nullptr;
    EXPECT_FALSE(edit.LocalPlayerExists());
    // Clears the 10 20 0 left by the earlier call; without a player the angles must read zero
    // afterwards.
    angles.Zero();
    edit.LocalPlayerViewAngles(angles);
    EXPECT_EQ(angles, vxAngles(0, 0, 0));

    edit.DeleteEntity(ent);
    EXPECT_EQ(edit.FindEntity("thing"), nullptr);
}

TEST_F(GameEditTest, MapEntitiesFoundChangedListedAndMoved) {
    LoadEditMap();
    // This pointer is read again after the edits below, so they have to change the entity's
    // dictionary in place.
    const vxDict* lamp = edit.FindMapEntity("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_STREQ(lamp->GetString("origin"), "128 0 96");

    edit.SetMapEntityKey("lamp", "texture", "lights/round");
    // "texture" already holds lights/round from the line above and must be replaced, while
    // "_color" is new to the entity.
    const vxDict more = Keys({{"_color", "1 0 0"}, {"texture", "lights/square"}});
    edit.CopyKeysToMapEntity("lamp", &more);
    EXPECT_STREQ(lamp->GetString("texture"), "lights/square");
    EXPECT_STREQ(lamp->GetString("_color"), "1 0 0");

    // No origin: the vector itself; trailing zeros are dropped.
    edit.TranslateMapEntity("hum1", vxVec3(0.25f, 0, 0));
    EXPECT_STREQ(edit.FindMapEntity("hum1")->GetString("origin"), "0.25 0 0");
    edit.SetMapEntityKey("hum1", "origin", "0.5 0 0");
    edit.TranslateMapEntity("hum1", vxVec3(0.25f, 0, 0));
    EXPECT_STREQ(edit.FindMapEntity("hum1")->GetString("origin"), "0.75 0 0");

    // The list receives values of the key, not entity names, and values that differ only in case
    // are separate entries.
    const char* list[8] = {};
    ASSERT_EQ(edit.FindMapEntitiesWithKey("soundgroup", list, 8), 2);
    EXPECT_STREQ(list[0], "machines");
    EXPECT_STREQ(list[1], "Machines");
    EXPECT_EQ(edit.FindMapEntitiesWithKey("soundgroup", list, 1), 1);

    struct Group {
        const char* className;
        const char* group;
        int max;
        std::vector<std::string> names;
    };
    // The group is matched without regard to case, and a null or empty group accepts any speaker,
    // so "drip" appears in the second row. The third row has room for two names only and stops
    // before it.
    const Group groups[] = {
        {"speaker", "MACHINES", 8, {"hum1", "hum2"}},
        {"speaker", nullptr, 8, {"hum1", "hum2", "drip"}},
        {"speaker", "", 2, {"hum1", "hum2"}},
        {"speaker", "pipes", 8, {}},
        {"light", nullptr, 8, {"lamp"}},
    };
    for (const Group& g : groups) {
        const int n = edit.FindMapSoundGroupEntities(g.className, g.group, list, g.max);
        // Only the first n entries belong to this query; those behind them may be left from an
        // earlier row.
        std::vector<std::string> names(list, list + n);
        // Streaming a null character pointer is undefined, so the message substitutes a text.
        EXPECT_EQ(names, g.names) << g.className << " " << (g.group ? g.group : "(null)");
    }

    const vxDict added = Keys({{"classname", "info_null"}, {"name", "marker"}});
    edit.AddMapEntity(&added);
    ASSERT_NE(edit.FindMapEntity("marker"), nullptr);
    edit.RemoveMapEntity("marker");
    EXPECT_EQ(edit.FindMapEntity("marker"), nullptr);
}

TEST_F(GameEditTest, SaveMapFileRewritesTheMapUnderItsOwnOrAGivenName) {
    LoadEditMap();
    edit.SetMapEntityKey("lamp", "texture", "lights/round");
    ASSERT_TRUE(edit.SaveMapFile(nullptr));
    vxMapFile back;
    // The written text replaces the map the test files serve, so the parse below reads what was
    // saved and not what was loaded at first.
    editFiles.files["maps/edit_room.map"] = editFiles.Written("maps/edit_room.map");
    ASSERT_TRUE(back.Parse("maps/edit_room.map"));
    ASSERT_NE(back.FindEntity("lamp"), nullptr);
    EXPECT_STREQ(back.FindEntity("lamp")->epairs.GetString("texture"), "lights/round");
    EXPECT_EQ(back.GetNumEntities(), 6);

    // The given name has no extension; the file must appear as maps/copy.map.
    EXPECT_TRUE(edit.SaveMapFile("maps/copy"));
    EXPECT_NE(editFiles.Written("maps/copy.map"), "");
}

}  // namespace
