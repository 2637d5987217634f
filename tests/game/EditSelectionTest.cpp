// The edit-mode selection: the classes and colours of the modes, the marker and label regions,
// the axis arrows of selected sounds and emitters, and picking along the view.
#include <gtest/gtest.h>

#include "game/entities/Light.h"
#include "game/entities/Speaker.h"
#include "game/entities/StaticEntity.h"
#include "tests/game/EditTestSupport.h"

namespace {

// Checks what the edit selection reports, draws and picks in a small spawned scene. A test spawns
// entities, sets the mode and calls `Draw`, then reads the selection's own state or the lines that
// `editWorld` recorded. `Draw` is also what fills the selectable classes, so `ColorOf` and
// `PickEntity` depend on an earlier draw in the mode under test.
class EditSelectionTest : public EditTest {
protected:
    // The `texture` key goes to every class, so a light's label is known to be 'lights/round'.
    vxEntity* At(const char* spawnclass, const char* name, const char* origin) {
        const vxDict keys = Keys({{"name", name}, {"origin", origin}, {"texture", "lights/round"}});
        return std::string(spawnclass) == "vxEntity" ? SpawnPlain(keys) : SpawnClass(spawnclass, keys);
    }
    std::string ColorOf(const vxEntity* ent) {
        vxVec4 color(0, 0, 0, 0);
        vxStr key;
        if (!selection().IsSelectable(ent, &color, &key)) {
            return "none";
        }
        return EditColor(color) + " " + key.c_str();
    }
    void DrawMode(int mode) {
        g_editEntityMode.SetInteger(mode);
        editWorld.draws.clear();
        selection().Draw();
    }
    vxEditSelection& selection() { return *game.editSelection; }
};

TEST_F(EditSelectionTest, ColoursFollowTheClassesPlaceInTheMode) {
    vxEntity* light = At("vxLight", "lamp", "100 0 0");
    vxEntity* sound = At("vxSound", "hum", "50 0 0");
    vxEntity* plain = At("vxEntity", "thing", "20 0 0");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(plain, nullptr);
    struct Case {
        int mode;
        const char* light;
        const char* sound;
        const char* plain;
    };
    // Green marks the first class of a mode and yellow the second: the light leads mode 1 but
    // comes after the sound in mode 2. Mode 0 runs right after mode 7, so classes left over from
    // that mode would show up as a colour.
    const Case cases[] = {
        {1, "0 1 0 1 texture", "none", "none"},
        {2, "1 1 0 1 texture", "0 1 0 1 s_shader", "none"},
        {6, "none", "none", "0 1 0 1 name"},
        {7, "none", "none", "0 1 0 1 model"},
        {0, "none", "none", "none"},
        {5, "none", "none", "none"},
    };
    for (const Case& c : cases) {
        DrawMode(c.mode);
        EXPECT_EQ(ColorOf(light), c.light) << c.mode;
        EXPECT_EQ(ColorOf(sound), c.sound) << c.mode;
        EXPECT_EQ(ColorOf(plain), c.plain) << c.mode;
    }
    DrawMode(2);
    selection().Add(light);
    EXPECT_TRUE(light->entityFlags.selected);
    EXPECT_EQ(ColorOf(light), "1 0 0 1 texture");

    // A sound whose shader is defaulted is marked magenta, selected or not.
    vxEntity* broken =
        SpawnClass("vxSound", Keys({{"name", "broken"}, {"origin", "0 40 0"}, {"s_shader", "missing_hum"}}));
    ASSERT_NE(broken, nullptr);
    for (bool selected : {false, true}) {
        if (selected) {
            selection().Add(broken);
        }
        DrawMode(2);
        bool found = false;
        // The light and the first sound leave boxes too, so the broken one is found by its place,
        // 0 40 0. In the second pass it is selected, and magenta still has to win over red.
        for (const std::string& d : editWorld.Of("bounds")) {
            found = found || d == "bounds 1 0 1 1 / -8 -8 -8 / 8 8 8 at 0 40 0 life 0";
        }
        EXPECT_TRUE(found) << selected;
    }
}

TEST_F(EditSelectionTest, MarkersWithin512AndLabelsWithin128OfThePlayer) {
    At("vxLight", "near", "100 0 0");
    At("vxLight", "middle", "0 300 0");
    At("vxLight", "edge", "0 0 512");
    At("vxLight", "far", "600 0 0");
    DrawMode(1);
    // The whole list is compared, so order counts: spawn order, with a box ahead of its label. A
    // light exactly 512 away still gets its box, the one at 600 gets none, and the label sits 12
    // units above the light at 100.
    const std::vector<std::string> expected = {
        "bounds 0 1 0 1 / -8 -8 -8 / 8 8 8 at 100 0 0 life 0",
        "text 'lights/round' at 100 0 12 scale 0.25 1 1 1 1 align 1 life 0",
        "bounds 0 1 0 1 / -8 -8 -8 / 8 8 8 at 0 300 0 life 0",
        "bounds 0 1 0 1 / -8 -8 -8 / 8 8 8 at 0 0 512 life 0",
    };
    EXPECT_EQ(editWorld.draws, expected);

    // Nothing at all without a local player.
    game.localPlayer = nullptr;
    DrawMode(1);
    EXPECT_TRUE(editWorld.draws.empty());
}

TEST_F(EditSelectionTest, SelectedSoundsAndEmittersShowTheAxisArrows) {
    vxEntity* sound = At("vxSound", "hum", "300 0 0");
    vxEntity* light = At("vxLight", "lamp", "0 300 0");
    DrawMode(2);
    selection().Add(sound);
    selection().Add(light);
    DrawMode(2);
    const std::vector<std::string> arrows = editWorld.Of("arrow");
    // Six arrows are one entity's worth, two per axis, so the selected light adds none. Index 3 is
    // the negative y arrow, 20 units long.
    ASSERT_EQ(arrows.size(), 6u);
    EXPECT_EQ(arrows[0], "arrow 1 1 1 1 / 300 0 0 -> 320 0 0 size 2 life 0");
    EXPECT_EQ(arrows[3], "arrow 0 1 0 1 / 300 0 0 -> 300 -20 0 size 2 life 0");
    EXPECT_EQ(arrows[5], "arrow 0 0 1 1 / 300 0 0 -> 300 0 -20 size 2 life 0");
    const std::vector<std::string> texts = editWorld.Of("text");
    // Both entities lie 300 units out, past the reach of labels, so these six texts belong to the
    // arrows. They sit 4 units beyond the tips: 300 - 24 = 276 for 'x-'.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1], "text 'x-' at 276 0 0 scale 0.15 1 1 1 1 align 1 life 0");
    EXPECT_EQ(texts[4], "text 'z+' at 300 0 24 scale 0.15 1 1 1 1 align 1 life 0");
    // The selected light only turns red.
    EXPECT_EQ(editWorld.Of("bounds")[1], "bounds 1 0 0 1 / -8 -8 -8 / 8 8 8 at 0 300 0 life 0");

    vxEntity* emitter = At("vxFuncEmitter", "smoke", "0 0 100");
    ASSERT_NE(emitter, nullptr);
    DrawMode(4);
    selection().Add(emitter);
    DrawMode(4);
    // Six, not twelve: the sound added in mode 2 draws no arrows in mode 4.
    EXPECT_EQ(editWorld.Of("arrow").size(), 6u);
}

TEST_F(EditSelectionTest, PickingSelectsTheNearestAndWaits300Ms) {
    vxEntity* nearLight = At("vxLight", "near", "200 0 0");
    vxEntity* farLight = At("vxLight", "far", "1000 0 0");
    // Closest to the eye at 100 units, but on the wrong side of it, so distance alone must not
    // decide the pick.
    At("vxLight", "behind", "-100 0 0");
    const vxVec3 eye(0, 0, 0);
    const vxVec3 forward(1, 0, 0);

    g_editEntityMode.SetInteger(1);
    // No classes until the first draw fills them.
    EXPECT_FALSE(selection().PickEntity(eye, forward, player));
    selection().Draw();
    game.time = 1000;
    game.printed.clear();
    EXPECT_TRUE(selection().PickEntity(eye, forward, player));
    EXPECT_EQ(game.printed, "entity #" + std::to_string(nearLight->entityNumber) + ": vxLight 'near'\n");
    ASSERT_EQ(selection().NumSelected(), 1);
    EXPECT_EQ(selection().Selected(0), nearLight);
    EXPECT_TRUE(nearLight->entityFlags.selected);

    // Within 300 ms the attack is taken without a pick.
    delete nearLight;
    EXPECT_EQ(selection().NumSelected(), 0);
    game.time = 1299;
    EXPECT_TRUE(selection().PickEntity(eye, forward, player));
    EXPECT_EQ(selection().NumSelected(), 0);
    // The wait ends at exactly 1000 + 300. With the near light deleted the far one is hit at 1000
    // units, well past the 512 where markers stop.
    game.time = 1300;
    EXPECT_TRUE(selection().PickEntity(eye, forward, player));
    ASSERT_EQ(selection().NumSelected(), 1);
    EXPECT_EQ(selection().Selected(0), farLight);

    // Looking at nothing: no pick, the selection stays.
    game.time = 2000;
    EXPECT_FALSE(selection().PickEntity(eye, vxVec3(0, 1, 0), player));
    EXPECT_EQ(selection().NumSelected(), 1);

    // No draw follows this change, so the pick itself has to heed the mode.
    g_editEntityMode.SetInteger(0);
    EXPECT_FALSE(selection().PickEntity(eye, forward, player));
}

TEST_F(EditSelectionTest, APickOfAnUnselectableSubclassStillClearsTheSelection) {
    vxEntity* plain = At("vxEntity", "thing", "500 0 0");
    At("vxLight", "lamp", "200 0 0");
    // `plain` is selectable in mode 6 but stands at 500, behind the light at 200, so the pick
    // meets the light first.
    DrawMode(6);
    selection().Add(plain);
    game.time = 5000;
    // The light is the nearest entity of the class tree, but not exactly a vxEntity.
    EXPECT_FALSE(selection().PickEntity(vxVec3(0, 0, 0), vxVec3(1, 0, 0), player));
    EXPECT_EQ(selection().NumSelected(), 0);
    EXPECT_FALSE(plain->entityFlags.selected);
}

TEST_F(EditSelectionTest, RemoveKeepsTheFlagAndClearResetsIt) {
    vxEntity* a = At("vxEntity", "a", "0 0 0");
    vxEntity* b = At("vxEntity", "b", "0 0 0");
    vxEntity* c = At("vxEntity", "c", "0 0 0");
    selection().Add(a);
    selection().Add(b);
    // Adding `b` again changes nothing: three entries, not four.
    selection().Add(b);
    selection().Add(c);
    ASSERT_EQ(selection().NumSelected(), 3);
    selection().Remove(b);
    ASSERT_EQ(selection().NumSelected(), 2);
    EXPECT_EQ(selection().Selected(0), a);
    EXPECT_EQ(selection().Selected(1), c);
    EXPECT_TRUE(b->entityFlags.selected);
    selection().Clear();
    EXPECT_EQ(selection().NumSelected(), 0);
    EXPECT_FALSE(a->entityFlags.selected);
    EXPECT_FALSE(c->entityFlags.selected);
    // `Clear` resets the flags of entities still listed, and `b` had already left the list.
    EXPECT_TRUE(b->entityFlags.selected);
}

}  // namespace
