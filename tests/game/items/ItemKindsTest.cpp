// The item kinds: the powerup's duration and the spectator, the remover's match, the interact
// items' offers, the objective's picture, window and walk-away, and the objective completion's
// gate and walk-away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/items/ItemKinds.h"
#include "game/player/Player.h"
#include "tests/game/TestEntities.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/PassRecordingRenderSystem.h"
#include "tests/support/ScopedGlobal.h"
#include "ui/UserInterface.h"

namespace {

// Records the files the camera's picture is written to.
class vxShotRecordingRenderSystem : public vxPassRecordingRenderSystem {
public:
    std::vector<std::string> files;
    // The capture goes into the common call list as well as into files, so a test can check that
    // it falls between the crop and the uncrop.
    void CaptureRenderToFile(const char* fileName, bool) override {
        files.push_back(fileName);
        Add(vxRenderCall::CAPTURE, nullptr, 0, nullptr, "file");
    }
};

// Counts the scenes rendered, with their view sizes.
class vxSceneRecordingWorld : public vxMapRecordingWorld {
public:
    std::vector<renderView_t> scenes;
    // The view is copied, so it can still be read after the caller's own view is gone.
    void RenderScene(const renderView_t* view) override { scenes.push_back(*view); }
};

// Each test gets a living local player with a recording hud. Tests drive the items by sending
// events directly or by advancing the fake clock, then read the results from the inventory, the
// hud state and the event queue.
class ItemKindsTest : public MapEntityTest {
protected:
    ItemKindsTest() {
        game.spawnForReal = true;
        player = SpawnPlayer();
        player->health = 100;
        player->hud = &hud;
        game.localPlayer = player;
    }
    ~ItemKindsTest() override {
        // The hud is a member of the fixture, not the player's property, so the pointers are
        // cleared before the entities go and nothing run by their removal can reach it through the
        // player. The event list is emptied last, so that no pending event is carried into the
        // next test.
        player->hud = nullptr;
        game.localPlayer = nullptr;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
    }
    void AddItem(const char* name) {
        // The inventory holds this raw pointer from here on, and the fixture does not delete it.
        // Items keep the order in which they are added, which the remover test depends on.
        vxDict* item = new vxDict;
        item->Set("inv_name", name);
        player->inventory.items.Append(item);
    }
    // The event is handled at once instead of waiting for the clock. The activator may be null, as
    // the objective's activation test shows.
    static void Activate(vxEntity* ent, vxEntity* activator) {
        ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(activator)));
    }

    vxGuiDouble hud;
    vxRecordingPlayer* player = nullptr;
};

TEST_F(ItemKindsTest, PowerupGivesSecondsAsMillisecondsAndNothingToASpectator) {
    vxItemPowerup* powerup = Spawn<vxItemPowerup>(Keys({{"time", "15"}, {"type", "1"}}));
    ASSERT_NE(powerup, nullptr);
    EXPECT_EQ(powerup->PowerupTime(), 15);
    // The spectator tries first, while the item is still there to be taken. The later pickup by
    // the same player shows that the refusal did not use it up.
    player->spectating = true;
    EXPECT_FALSE(powerup->Pickup(player));
    EXPECT_FALSE(powerup->IsHidden()) << "it stays in the world";
    player->spectating = false;
    EXPECT_TRUE(powerup->Pickup(player));
    // The "type" key is the index into the end times, and 15 seconds become 15 * 1000 ms on top of
    // the current time.
    EXPECT_EQ(player->inventory.powerUpEndTime[1], game.time + 15000);
    vxItemPowerup* plain = Spawn<vxItemPowerup>(vxDict());
    EXPECT_EQ(plain->PowerupTime(), 30);
}

TEST_F(ItemKindsTest, RemoverTakesTheFirstItemOfThatNameFromAPlayerOnly) {
    AddItem("Red Key");
    AddItem("blue key");
    AddItem("Blue Key");
    vxItemRemover* remover = Spawn<vxItemRemover>(Keys({{"remove", "BLUE KEY"}}));
    vxEntity* other = Spawn<vxSpawnTestEntity>(vxDict());
    Activate(remover, other);
    EXPECT_EQ(player->inventory.items.Num(), 3) << "a non-player removes nothing";
    // "BLUE KEY" matches both blue keys when case is ignored, but one activation takes one item.
    // The entry at index 1 goes and "Blue Key" moves down from index 2 to 1.
    Activate(remover, player);
    ASSERT_EQ(player->inventory.items.Num(), 2);
    EXPECT_STREQ(player->inventory.items[0]->GetString("inv_name"), "Red Key");
    EXPECT_STREQ(player->inventory.items[1]->GetString("inv_name"), "Blue Key");
    // A remover with no "remove" key must match nothing, not whatever item comes first.
    vxItemRemover* empty = Spawn<vxItemRemover>(vxDict());
    Activate(empty, player);
    EXPECT_EQ(player->inventory.items.Num(), 2);
}

TEST_F(ItemKindsTest, CompletionWaitsForItsObjectiveThenClosesOnceThePlayerWalksAway) {
    AddItem("Disc");
    vxObjectiveComplete* done = Spawn<vxObjectiveComplete>(
        Keys({{"remove", "disc"}, {"inv_objective", "1"}, {"objectivetitle", "Find it"}, {"objEnabled", "1"}}));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->IsHidden());
    // The key was spawned as "1" and this activation still does nothing, so spawning resets it.
    // Only a value set afterwards, as an objective does when it is activated, opens the gate.
    Activate(done, player);
    EXPECT_EQ(player->inventory.items.Num(), 1) << "not yet enabled: nothing at all";

    done->spawnArgs.Set("objEnabled", "1");
    Activate(done, player);
    EXPECT_EQ(player->inventory.items.Num(), 0);
    // The hud tells the two windows apart by this value: "2" for a completion, "1" for a new
    // objective.
    EXPECT_STREQ(hud.State().GetString("objective"), "2");
    EXPECT_STREQ(hud.State().GetString("objectivetitle"), "Find it");
    player->PhysicsObject()->SetOrigin(vxVec3(0, 0, 0));
    // The player's position is taken 2 seconds after activation, and the walk-away distance is
    // measured from there. The player must therefore stand at the origin until this has passed.
    Advance(2000);
    Advance(16);
    player->PhysicsObject()->SetOrigin(vxVec3(64, 0, 0));
    Advance(1000);
    EXPECT_NE(PostedAt(done, &EV_HideObjective), -1) << "exactly 64 keeps it open";
    // The number is noted while the entity exists, because the pointer must not be used once the
    // entity has been removed.
    const int number = done->entityNumber;
    player->PhysicsObject()->SetOrigin(vxVec3(64.5f, 0, 0));
    Advance(112);
    ASSERT_FALSE(hud.namedEvents.empty());
    EXPECT_EQ(hud.namedEvents.back(), "closeObjective");
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr) << "removed once the window closed";
}

// Adds a recording renderer and world in place of the global ones, and a camera whose target
// "lens" marks where the picture is taken from. The base destructor, which removes the entities,
// runs after this class's members are destroyed, so entity removal must not count on these two
// doubles.
class ObjectiveTest : public ItemKindsTest {
protected:
    ObjectiveTest() : installedRender(renderSystem, &render), installedWorld(gameRenderWorld, &world) {
        game.mapFileName = "maps/test.map";
        game.warnings.clear();
        target = Spawn<vxSpawnTestEntity>(Keys({{"name", "lens"}, {"origin", "5 6 7"}}));
        camera = Spawn<vxSpawnTestEntity>(Keys({{"name", "cam"}}));
        camera->cameraTarget = target;
    }
    ~ObjectiveTest() override { game.mapFileName.Clear(); }
    vxObjective* SpawnObjective(std::initializer_list<std::pair<const char*, const char*>> keys) {
        vxDict args = Keys({{"inv_objective", "1"},
                            {"objectivetitle", "Find It"},
                            {"objectivetext", "Somewhere"},
                            {"screenshot", "pic"},
                            {"camShot", "cam"}});
        // The given keys are set after the defaults and replace them, so {"camShot", "nobody"}
        // overrides "cam". A key can be changed this way but not left out.
        for (const auto& kv : keys) {
            args.Set(kv.first, kv.second);
        }
        return Spawn<vxObjective>(args);
    }

    vxShotRecordingRenderSystem render;
    vxSceneRecordingWorld world;
    // The scoped globals are declared after the doubles they point to. Members are destroyed in
    // reverse order, so the globals let go of render and world before those two are destroyed.
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxEntity* target = nullptr;
    vxEntity* camera = nullptr;
};

TEST_F(ObjectiveTest, ThePictureIsTakenAQuarterSecondInFromTheCamerasTarget) {
    vxObjective* objective = SpawnObjective({});
    ASSERT_NE(objective, nullptr);
    EXPECT_TRUE(objective->IsHidden());
    EXPECT_EQ(PostedAt(objective, &EV_CamShot), game.time + 250);
    // The picture is due at 250 ms: 240 is just short of it, and 16 more makes 256, just past it.
    Advance(240);
    EXPECT_TRUE(render.files.empty());
    Advance(16);
    ASSERT_EQ(render.files.size(), 1u);
    EXPECT_EQ(render.files[0], "maps/test/pic.tga");
    ASSERT_EQ(render.calls.size(), 3u);
    EXPECT_EQ(render.calls[0].op, vxRenderCall::CROP);
    EXPECT_EQ(render.calls[0].v[0], 256.0f);
    EXPECT_EQ(render.calls[0].v[1], 256.0f);
    EXPECT_EQ(render.calls[1].op, vxRenderCall::CAPTURE);
    EXPECT_EQ(render.calls[2].op, vxRenderCall::UNCROP);
    ASSERT_EQ(world.scenes.size(), 1u);
    // The view keeps the full 640 by 480 size although the crop around it is 256 by 256.
    EXPECT_EQ(world.scenes[0].width, 640);
    EXPECT_EQ(world.scenes[0].height, 480);
    EXPECT_EQ(world.scenes[0].viewOrigin, vxVec3(5, 6, 7));

    // Without a camera, or a camera without a target, nothing is drawn.
    render.Clear();
    world.scenes.clear();
    SpawnObjective({{"camShot", "nobody"}});
    vxEntity* blind = Spawn<vxSpawnTestEntity>(Keys({{"name", "blind"}}));
    ASSERT_NE(blind, nullptr);
    SpawnObjective({{"camShot", "blind"}});
    // Here the camShot key is missing altogether. The dict is built by hand because SpawnObjective
    // would put "cam" in.
    vxDict noCamera = Keys({{"screenshot", "pic"}});
    Spawn<vxObjective>(noCamera);
    Advance(256);
    EXPECT_TRUE(render.calls.empty());
    EXPECT_TRUE(world.scenes.empty());
}

// Only the part after the last slash of either kind counts, its extension gives way to .tga, and
// the result goes under the map's own folder. "..\\..\\boot" becomes "boot", while "up/.." leaves
// ".." and "trailing/" leaves nothing, and both are refused.
TEST_F(ObjectiveTest, TheScreenshotNameStaysInsideTheMapsFolder) {
    const struct {
        const char* name;
        const char* path;  // "" when the picture is skipped with a warning
    } cases[] = {
        {"pic", "maps/test/pic.tga"},
        {"pic.jpg", "maps/test/pic.tga"},
        {"../../../etc/passwd", "maps/test/passwd.tga"},
        {"..\\..\\boot", "maps/test/boot.tga"},
        {"/abs/olute", "maps/test/olute.tga"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"up/..", ""},
        {"trailing/", ""},
    };
    for (const auto& c : cases) {
        render.files.clear();
        game.warnings.clear();
        // The objective is named so that the warning can be checked for saying which entity it
        // concerns.
        vxObjective* objective = SpawnObjective({{"screenshot", c.name}, {"name", "goal"}});
        Advance(256);
        vxStr shot;
        EXPECT_EQ(objective->ScreenshotPath(shot), c.path[0] != 0) << c.name;
        EXPECT_STREQ(shot.c_str(), c.path) << c.name;
        if (c.path[0]) {
            ASSERT_EQ(render.files.size(), 1u) << c.name;
            EXPECT_EQ(render.files[0], c.path) << c.name;
            EXPECT_TRUE(game.warnings.empty()) << c.name;
        } else {
            EXPECT_TRUE(render.files.empty()) << c.name;
            // The count covers the picture event and the direct ScreenshotPath call together, so
            // between them they may warn just once.
            ASSERT_EQ(game.warnings.size(), 1u) << c.name;
            EXPECT_NE(game.warnings[0].find("'goal'"), std::string::npos) << game.warnings[0];
        }
        // The objective is removed before the next row, so each round's files and warnings come
        // from a single objective.
        objective->PostEventAfterMs(&EV_ImmediateRemove, 0);
        Advance(16);
    }
}

TEST_F(ObjectiveTest, ActivationOpensTheWindowEnablesTheFirstCompletionAndClosesOnWalkingAway) {
    vxObjective* objective = SpawnObjective({});
    vxObjectiveComplete* first = Spawn<vxObjectiveComplete>(Keys({{"objectivetitle", "FIND IT"}}));
    vxObjectiveComplete* second = Spawn<vxObjectiveComplete>(Keys({{"objectivetitle", "find it"}}));
    vxObjectiveComplete* other = Spawn<vxObjectiveComplete>(Keys({{"objectivetitle", "Other"}}));
    ASSERT_TRUE(first && second && other);
    // Two completions carry the same title apart from case, and the one with the lower entity
    // number must win. This makes sure that the spawn order really gives that order.
    ASSERT_LT(first->entityNumber, second->entityNumber);
    Advance(256);

    // No activator is passed, yet the window opens and the objective is recorded for the local
    // player.
    Activate(objective, nullptr);
    EXPECT_STREQ(hud.State().GetString("screenshot"), "maps/test/pic.tga");
    EXPECT_STREQ(hud.State().GetString("objective"), "1");
    EXPECT_STREQ(hud.State().GetString("objectivetitle"), "Find It");
    EXPECT_STREQ(hud.State().GetString("objectivetext"), "Somewhere");
    ASSERT_EQ(player->inventory.objectives.Num(), 1);
    EXPECT_STREQ(player->inventory.objectives[0].screenshot.c_str(), "maps/test/pic.tga");
    EXPECT_TRUE(player->objectiveUp);
    EXPECT_STREQ(first->spawnArgs.GetString("objEnabled"), "1") << "titles compare without case";
    EXPECT_STREQ(second->spawnArgs.GetString("objEnabled"), "0") << "only the first in entity order";
    EXPECT_STREQ(other->spawnArgs.GetString("objEnabled"), "0");

    player->PhysicsObject()->SetOrigin(vxVec3(0, 0, 0));
    // 1984 ms is just short of the 2 seconds, so the walk-away check has not been posted yet. The
    // next 32 bring it to 2016, by which time the position (0, 0, 0) is stored.
    Advance(1984);
    EXPECT_EQ(PostedAt(objective, &EV_HideObjective), -1) << "the position is taken after 2 s";
    Advance(32);
    player->PhysicsObject()->SetOrigin(vxVec3(0, 64, 0));
    // Half a second leaves time for repeated checks at a distance of exactly 64. The window closes
    // only beyond that, as at 65 below.
    Advance(500);
    EXPECT_TRUE(player->objectiveUp) << "exactly 64 keeps it open";
    const int number = objective->entityNumber;
    player->PhysicsObject()->SetOrigin(vxVec3(0, 65, 0));
    Advance(112);
    EXPECT_FALSE(player->objectiveUp);
    ASSERT_FALSE(hud.namedEvents.empty());
    EXPECT_EQ(hud.namedEvents.back(), "closeObjective");
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(ObjectiveTest, WithoutTheObjectiveKeyOrAHudActivationDoesNothing) {
    vxObjective* plain = Spawn<vxObjective>(Keys({{"objectivetitle", "Find It"}}));
    Activate(plain, player);
    EXPECT_EQ(player->inventory.objectives.Num(), 0);
    // With no position event posted, the walk-away check never starts either.
    EXPECT_EQ(PostedAt(plain, &EV_GetPlayerPos), -1);
    vxObjective* objective = SpawnObjective({});
    // An activation without a hud must leave the objective unspent, so that the same entity still
    // works once the hud is back.
    player->hud = nullptr;
    Activate(objective, player);
    EXPECT_EQ(player->inventory.objectives.Num(), 0);
    player->hud = &hud;
    Activate(objective, player);
    EXPECT_EQ(player->inventory.objectives.Num(), 1) << "it can be activated again";
}

std::vector<char> SavedObjective(const vxObjective& objective) {
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        // The save object lives in its own scope so that anything it writes on destruction is in
        // the stream before Tell measures it. The item's part is written before the objective's,
        // and the restore below has to read them in the same order.
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        objective.vxItem::Save(&savefile);
        objective.vxObjective::Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

TEST_F(ObjectiveTest, RestoreTakesThePictureAgainAndSavesTheSameBytes) {
    vxObjective* objective = SpawnObjective({});
    Activate(objective, player);
    // A position other than zero, so that a restored value cannot be mistaken for an unset one.
    // The 2016 ms that follow are enough for it to be taken.
    player->PhysicsObject()->SetOrigin(vxVec3(3, 4, 5));
    Advance(2016);
    EXPECT_EQ(objective->PlayerPosition(), vxVec3(3, 4, 5));
    const std::vector<char> saved = SavedObjective(*objective);

    vxObjective* copy = SpawnObjective({});
    // Spawning has already queued a picture for the copy. Cancelling it means that the event found
    // after the restore was posted by the restore itself.
    copy->CancelEvents();
    vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    copy->vxItem::Restore(&restore);
    copy->vxObjective::Restore(&restore);
    restore.DeleteObjects();
    EXPECT_EQ(copy->PlayerPosition(), vxVec3(3, 4, 5));
    EXPECT_EQ(PostedAt(copy, &EV_CamShot), game.time + 250);
    // Comparing the whole stream also covers saved fields that the test does not check by name.
    EXPECT_EQ(SavedObjective(*copy), saved);
}

// The player's def_weapon2 key gives the wrench weapon index 2, the number expected below. A mask
// of 0 and a weapon of -1 mean that nothing is on offer.
class InteractItemTest : public ItemKindsTest {
protected:
    InteractItemTest() {
        player->spawnArgs.Set("def_weapon2", "weapon_wrench");
        player->interactionMask = 0;
        player->interactionWeapon = -1;
    }
    void Touch(vxEntity* item) {
        // The cast gives the null trace a type, since a bare nullptr would not tell vxEventArg
        // which kind of argument it is.
        item->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(player)),
                               vxEventArg(static_cast<vxTraceResult*>(nullptr)));
    }
    void Interact(vxEntity* item, vxEntity* user) {
        item->ProcessEventNow2(&EV_Interact, vxEventArg(static_cast<const vxEntity*>(user)), vxEventArg(1));
    }
};

TEST_F(InteractItemTest, TouchOffersTheInteractionOrTakesTheItemWhenItsWeaponIsInASlot) {
    const struct {
        const char* name;
        const char* weapon;  // "" none
        bool inSlot;
        bool taken;
        int mask;
        int subject;
    } cases[] = {
        {"no weapon: offered", "", false, false, 1, -1},
        {"weapon not held: offered with it", "weapon_wrench", false, false, 1, 2},
        {"weapon held in a slot: taken", "weapon_wrench", true, true, 0, -1},
    };
    for (const auto& c : cases) {
        // Both fields are reset for each row. The second row leaves a mask of 1 and weapon 2,
        // which would otherwise still be there when the third row expects 0 and -1.
        player->interactionMask = 0;
        player->interactionWeapon = -1;
        // 2 is the wrench's weapon index and -1 means no weapon. The last row leaves the wrench in
        // the slot, so it is taken out again after the loop.
        player->inventory.SetSlotWeapon(c.inSlot ? 2 : -1, 0);
        vxDict args = Keys({{"inv_carry", "1"}, {"inv_name", "Wrench"}});
        if (c.weapon[0]) {
            args.Set("inv_weapon", c.weapon);
        }
        vxItemInteract* item = Spawn<vxItemInteract>(args);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->WeaponIndex(), c.weapon[0] ? 2 : -1) << c.name;
        Touch(item);
        EXPECT_EQ(item->IsHidden(), c.taken) << c.name;
        EXPECT_EQ(player->interactionMask, c.mask) << c.name;
        EXPECT_EQ(player->interactionWeapon, c.subject) << c.name;
    }
    player->inventory.SetSlotWeapon(-1, 0);
}

TEST_F(InteractItemTest, InteractTakesItForAPlayerOnlyWhileEnabled) {
    vxItemInteract* item = Spawn<vxItemInteract>(Keys({{"inv_carry", "1"}, {"triggerFirst", "1"}}));
    vxEntity* other = Spawn<vxSpawnTestEntity>(vxDict());
    EXPECT_FALSE(item->CanInteract(1)) << "not armed yet";
    Interact(item, player);
    EXPECT_FALSE(item->IsHidden());
    // Any entity can arm a "triggerFirst" item, as this non-player does, but arming does not let
    // it take the item: its own Interact below leaves the item in place.
    Activate(item, other);
    EXPECT_TRUE(item->CanInteract(1));
    // Interaction 1 is the only one of the two tried that the item accepts, and it is the number
    // Interact sends.
    EXPECT_FALSE(item->CanInteract(2));
    Interact(item, other);
    EXPECT_FALSE(item->IsHidden());
    Interact(item, player);
    EXPECT_TRUE(item->IsHidden());
}

}  // namespace
