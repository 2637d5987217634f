// The item base on recording worlds: pickup by touch and activation, what a pickup leaves behind
// (respawn, removal, hidden), the spin and bob, the shell and its pulse, drop to floor, save and
// snapshot, the client events, and the drop services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/items/Item.h"
#include "game/items/MoveableItem.h"
#include "tests/game/TestEntities.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/movers/TriggerTestSupport.h"

namespace {

// Each test spawns items into a recording world, drives them by events, direct calls or frames of
// time, and then reads their state or the recorded calls and warnings. The player and the floor
// are set up anew for each test.
class ItemTest : public MapEntityTest {
protected:
    ItemTest() {
        player = SpawnPlayer();
        player->health = 100;
        game.spawnForReal = true;
        floor.Load();
    }
    // Entities are removed while the floor is still loaded, then the event list is emptied, and
    // only then is the floor freed. Keep that order when adding to the teardown.
    ~ItemTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        floor.Free();
        // The pickup table ends on a multiplayer row, so the flag is still set when that test
        // finishes.
        game.isMultiplayer = false;
    }
    // The given keys are set after the defaults and replace them on a clash. With no keys the
    // result is a carried item named Thing in a box 8 units wide.
    vxItem* SpawnItem(std::initializer_list<std::pair<const char*, const char*>> keys) {
        vxDict args = Keys({{"inv_carry", "1"}, {"inv_name", "Thing"}, {"mins", "-4 -4 -4"}, {"maxs", "4 4 4"}});
        for (const auto& kv : keys) {
            args.Set(kv.first, kv.second);
        }
        return Spawn<vxItem>(args);
    }
    // The event runs at once rather than being queued, so callers can check the item on the next
    // line. The trace is null, as there is no real collision behind the touch.
    void Touch(vxItem* item, vxEntity* other) {
        item->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(other)),
                               vxEventArg(static_cast<vxTraceResult*>(nullptr)));
    }
    // A null activator stands for an activation by no one, which the triggerFirst steps use to arm
    // an item.
    void Activate(vxItem* item, vxEntity* activator) {
        item->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(activator)));
    }
    // Being hidden counts as taken. That only holds for an item that was visible to begin with;
    // one spawned with start_off is hidden without a pickup.
    bool Taken(const vxItem* item) const { return item->IsHidden(); }

    vxFloorCollisionWorld floor;
    vxRecordingPlayer* player = nullptr;
};

TEST_F(ItemTest, TouchAndActivationTable) {
    // Steps: 't' player touch, 'o' touch by a non-player, 'a' player activation, 'n' activation by no one.
    const struct {
        const char* name;
        const char* key;
        const char* steps;
        // Must have as many letters as steps, because the loop runs to the end of steps and
        // indexes both. For "tnt" and "001" the first touch is refused, the activation arms the
        // item, and the second touch takes it.
        const char* takenAfter;  // one letter per step: 0 still waiting, 1 taken
    } cases[] = {
        {"plain touch", "", "t", "1"},
        {"a non-player touches", "", "o", "0"},
        {"plain activation", "", "a", "1"},
        {"triggerFirst: touch, arm, touch", "triggerFirst", "tnt", "001"},
        {"triggerFirst: first player activation only arms", "triggerFirst", "aa", "01"},
        {"no_touch: touch never", "no_touch", "tt", "00"},
        {"no_touch: activation at once", "no_touch", "a", "1"},
    };
    vxEntity* other = Spawn<vxSpawnTestEntity>(vxDict());
    for (const auto& c : cases) {
        // A row's key is set to "1"; an empty key gives the plain item.
        vxItem* item = c.key[0] ? SpawnItem({{c.key, "1"}}) : SpawnItem({});
        ASSERT_NE(item, nullptr) << c.name;
        for (int i = 0; c.steps[i]; i++) {
            switch (c.steps[i]) {
                case 't': Touch(item, player); break;
                case 'o': Touch(item, other); break;
                case 'a': Activate(item, player); break;
                // Every letter other than t, o and a ends up here, so a new kind of step needs its
                // own case above.
                default: Activate(item, nullptr); break;
            }
            EXPECT_EQ(Taken(item), c.takenAfter[i] == '1') << c.name << " step " << i;
        }
    }
}

TEST_F(ItemTest, WhatAPickupLeavesBehindTable) {
    const struct {
        const char* name;
        bool multiplayer;
        // Laid over the same defaults as in SpawnItem, so a row is a carried item unless it sets
        // inv_carry to 0.
        std::vector<std::pair<const char*, const char*>> keys;
        int respawnAt;  // ms after the pickup, -1 none
        // The effect comes 500 ms ahead of the respawn: with respawn 10 the item returns at 10000
        // and the effect plays at 9500. Without an fxRespawn key none is posted, as in the
        // multiplayer default row.
        int fxAt;
        // Just the plain row that is not carried is removed. Being carried or being an objective
        // keeps the hidden entity in the world.
        int removedAt;
    } cases[] = {
        {"single player, plain", false, {{"inv_carry", "0"}, {"inv_takeme", "1"}}, -1, -1, 5000},
        {"single player, carried", false, {}, -1, -1, -1},
        {"single player, objective",
         false,
         {{"inv_carry", "0"}, {"inv_takeme", "1"}, {"inv_objective", "1"}},
         -1,
         -1,
         -1},
        {"single player, no_respawn", false, {{"no_respawn", "1"}, {"respawn", "3"}}, -1, -1, -1},
        {"respawn 10 with fx", false, {{"respawn", "10"}, {"fxRespawn", "fx/glow"}}, 10000, 9500, -1},
        {"multiplayer default", true, {}, 20000, -1, -1},
        {"multiplayer, dropped", true, {{"dropped", "1"}}, -1, -1, -1},
    };
    for (const auto& c : cases) {
        // Has to be set before the spawn: no row has a spin key, yet the item is expected to spin
        // exactly when the game is multiplayer.
        game.isMultiplayer = c.multiplayer;
        // SpawnItem takes an initializer list and the rows hold vectors, so the defaults are
        // repeated here.
        vxDict args = Keys({{"inv_carry", "1"}, {"inv_name", "Thing"}, {"mins", "-4 -4 -4"}, {"maxs", "4 4 4"}});
        for (const auto& kv : c.keys) {
            args.Set(kv.first, kv.second);
        }
        vxItem* item = Spawn<vxItem>(args);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->Spins(), c.multiplayer) << c.name;
        const int now = game.time;
        ASSERT_TRUE(item->Pickup(player)) << c.name;
        EXPECT_TRUE(item->IsHidden()) << c.name;
        EXPECT_EQ(item->PhysicsObject()->GetContents(0), 0) << c.name;
        EXPECT_EQ(item->thinkFlags & THINK_LOGIC, 0) << c.name;
        const int respawn = PostedAt(item, &EV_RespawnItem);
        const int fx = PostedAt(item, &EV_RespawnFx);
        const int removed = PostedAt(item, &EV_ImmediateRemove);
        // PostedAt gives a negative value when nothing is posted. That is tested before
        // subtracting, since -1 minus the current time would no longer compare equal to -1.
        EXPECT_EQ(respawn < 0 ? -1 : respawn - now, c.respawnAt) << c.name;
        EXPECT_EQ(fx < 0 ? -1 : fx - now, c.fxAt) << c.name;
        EXPECT_EQ(removed < 0 ? -1 : removed - now, c.removedAt) << c.name;
        item->CancelEvents();
    }
}

TEST_F(ItemTest, RespawnShowsTheItemAtRestWithTriggerContentsAndCancelsFurtherRespawns) {
    vxItem* item = SpawnItem({{"respawn", "1"}, {"origin", "10 20 30"}});
    ASSERT_TRUE(item->Pickup(player));
    // Moved off its spawn point so that the origin check below can only pass if the respawn puts
    // the item back.
    item->PlaceAt(vxVec3(0, 0, 0));
    // A second respawn, due well after the first at 1000 ms. It must be gone once the first has
    // run.
    item->PostEventAfterMs(&EV_RespawnItem, 5000);
    Advance(1008);
    EXPECT_FALSE(item->IsHidden());
    EXPECT_EQ(item->PhysicsObject()->GetContents(0), CONTENTS_TRIGGER);
    EXPECT_EQ(item->PhysicsObject()->GetOrigin(), vxVec3(10, 20, 30));
    EXPECT_EQ(item->PulseStartTime(), -1000);
    EXPECT_EQ(PostedAt(item, &EV_RespawnItem), -1);
    EXPECT_NE(item->thinkFlags & THINK_LOGIC, 0);
}

TEST_F(ItemTest, SpinTurnsOnceEvery4096MsAndBobsUpToEightUnits) {
    vxItem* item = SpawnItem({{"spin", "1"}, {"origin", "0 0 100"}});
    // The last two times lie beyond one full turn: 5000 wraps to 904 and 6144 to 2048, while the
    // bob keeps using the unwrapped time.
    for (int t : {0, 1024, 5000, 4096 + 2048}) {
        game.time = t;
        item->Think();
        // The factor is 360 / 4096 degrees per ms, turning backwards: 1024 gives -90 degrees and
        // 2048 gives -180.
        const float yaw = static_cast<float>(t & 4095) * -0.087890625f;
        // The cosine plus one runs from 0 to 2, so the height stays between 100 and 108 and never
        // drops below the spawn origin.
        const float z = 100.0f + 4.0f * (std::cos(static_cast<float>(t + 2000) * 0.005f) + 1.0f);
        EXPECT_NEAR(item->PhysicsObject()->GetOrigin().z, z, 1e-3f) << t;
        // Axis components are compared instead of angles, because -180 and 180 degrees are the
        // same turn but different numbers.
        const vxMat3 expected = vxAngles(0, yaw, 0).ToMat3();
        EXPECT_NEAR(item->PhysicsObject()->GetAxis()[0].x, expected[0].x, 1e-4f) << t;
        EXPECT_NEAR(item->PhysicsObject()->GetAxis()[0].y, expected[0].y, 1e-4f) << t;
    }
}

TEST_F(ItemTest, PulseValuesAndOneCallbackPerViewTime) {
    const struct {
        float frac;
        float value;
    } pulses[] = {{0.05f, 0.5f}, {0.15f, 1.0f}, {0.25f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.95f, 0.0f}};
    for (const auto& p : pulses) {
        EXPECT_NEAR(ItemShellPulse(p.frac), p.value, 1e-5f) << p.frac;
    }

    vxItem* item = SpawnItem({});
    item->Present();
    ASSERT_NE(item->ShellHandle(), -1);
    // A copy of the recorded entity. The callback writes its shader parameter here, so the test
    // can read and overwrite it without touching the world's record.
    renderEntity_t shell = mapWorld.records[item->ShellHandle()];
    EXPECT_EQ(shell.callback, &vxItem::ModelCallback);
    EXPECT_EQ(shell.entityNum, item->entityNumber);
    EXPECT_EQ(shell.customShader, item->ShellMaterial());
    renderView_t view = {};
    // The first sight starts a cycle at the view time.
    view.time = 7000;
    EXPECT_TRUE(vxItem::ModelCallback(&shell, &view));
    EXPECT_EQ(shell.shaderParms[SHADERPARM_TIMEOFFSET], 0.0f);
    EXPECT_EQ(item->PulseStartTime(), 7000);
    view.time = 7000 + 300;  // 0.15 of the cycle
    EXPECT_TRUE(vxItem::ModelCallback(&shell, &view));
    EXPECT_NEAR(shell.shaderParms[SHADERPARM_TIMEOFFSET], 1.0f, 1e-5f);
    // A marker no pulse can produce. If it survives the next call, the callback left the parameter
    // alone for a repeated view time.
    shell.shaderParms[SHADERPARM_TIMEOFFSET] = 42.0f;
    EXPECT_FALSE(vxItem::ModelCallback(&shell, &view)) << "same view time";
    EXPECT_EQ(shell.shaderParms[SHADERPARM_TIMEOFFSET], 42.0f);
    view.time = 7000 + 2000 + 100;  // 0.05 of the next cycle
    EXPECT_TRUE(vxItem::ModelCallback(&shell, &view));
    EXPECT_NEAR(shell.shaderParms[SHADERPARM_TIMEOFFSET], 0.5f, 1e-4f);
    EXPECT_FALSE(vxItem::ModelCallback(&shell, nullptr));
}

TEST_F(ItemTest, CallbackForAGoneEntityWarnsInsteadOfRaising) {
    renderEntity_t shell = {};
    // A high slot that this test leaves empty, so the callback finds no entity behind the number.
    shell.entityNum = MAX_GENTITIES - 3;
    renderView_t view = {};
    view.time = 100;
    game.warnings.clear();
    EXPECT_FALSE(vxItem::ModelCallback(&shell, &view));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("vxItem::ModelCallback: callback with NULL game entity"), std::string::npos);
}

TEST_F(ItemTest, ThePickupFreesTheShellAndHiddenItemsDrawNone) {
    vxItem* item = SpawnItem({});
    item->Present();
    // Saved before the pickup, because the item's own handle is -1 afterwards and the free call is
    // checked by number.
    const int handle = item->ShellHandle();
    ASSERT_NE(handle, -1);
    ASSERT_TRUE(item->Pickup(player));
    EXPECT_EQ(item->ShellHandle(), -1);
    EXPECT_EQ(mapWorld.calls.back(), "free " + std::to_string(handle));
    // Presenting a hidden item must not bring the shell back.
    item->Present();
    EXPECT_EQ(item->ShellHandle(), -1);
    vxItem* dull = SpawnItem({{"nopulse", "1"}});
    dull->Present();
    EXPECT_EQ(dull->ShellHandle(), -1);
}

TEST_F(ItemTest, StartOffAndOwnerAndTriggerSize) {
    vxItem* off = SpawnItem({{"start_off", "1"}});
    EXPECT_TRUE(off->IsHidden());
    EXPECT_EQ(off->PhysicsObject()->GetContents(0), 0);
    vxItem* on = SpawnItem({});
    EXPECT_EQ(on->PhysicsObject()->GetContents(0), CONTENTS_TRIGGER);

    // The unknown owner raises an error during the spawn, and ErrorOf hands back its text.
    EXPECT_NE(ErrorOf([&] {
                  SpawnItem({{"owner", "nobody"}});
              }).find("Item couldn't find owner 'nobody'"),
              std::string::npos);

    // The owner is looked up by name, so the player needs its name before the item spawns.
    player->SetName("hero");
    vxItem* owned = SpawnItem({{"owner", "hero"}});
    ASSERT_NE(owned, nullptr);
    // The spawn itself does not hand the item over; that takes the frame run below.
    EXPECT_FALSE(owned->IsHidden());
    Advance(16);
    EXPECT_TRUE(owned->IsHidden()) << "the owner receives it as a touch";

    // The size is a half width: 8 gives a box from -8 to 8, in place of the -4 to 4 from mins and
    // maxs.
    vxItem* sized = SpawnItem({{"triggersize", "8"}});
    const vxBounds& b = sized->PhysicsObject()->GetBounds(0);
    EXPECT_EQ(b[0], vxVec3(-8, -8, -8));
    EXPECT_EQ(b[1], vxVec3(8, 8, 8));

    // An infinite size takes the default with one warning instead of a box without end.
    game.warnings.clear();
    vxItem* endless = SpawnItem({{"name", "endless"}, {"triggersize", "inf"}});
    const vxBounds& e = endless->PhysicsObject()->GetBounds(0);
    // The 0 replaces the box from mins and maxs too, so the trigger shrinks to a point.
    EXPECT_EQ(e[0], vxVec3(0, 0, 0));
    EXPECT_EQ(e[1], vxVec3(0, 0, 0));
    EXPECT_EQ(game.warnings,
              std::vector<std::string>{"entity 'endless': \"triggersize\" \"inf\" is not a number; 0 is used"});
}

TEST_F(ItemTest, DropToFloorTable) {
    // The floor's top is at z -500; without a model the trace is a point, stopping just above it.
    const struct {
        const char* name;
        const char* spin;
        const char* origin;
        // Height after the drop. A spinning item looks at most 64 units down: from 500 with no
        // floor in reach it ends at 436.
        float end;
        // Height of the rest origin. A spinning item rests 32 above where the drop ended, so
        // -499.75 gives -467.75; a still one keeps its spawn height of -470.
        float rest;
    } cases[] = {
        {"spinning, floor within reach", "1", "0 0 -470", -499.75f, -467.75f},
        {"spinning, no floor within 64", "1", "0 0 500", 436.0f, 468.0f},
        {"still, floor within reach", "0", "0 0 -470", -499.75f, -470.0f},
    };
    for (const auto& c : cases) {
        vxItem* item = SpawnItem({{"spin", c.spin}, {"dropToFloor", "1"}, {"origin", c.origin}});
        // The spawn only posts the drop, due at the current time; the frame below carries it out.
        EXPECT_EQ(PostedAt(item, &EV_DropToFloor), game.time) << c.name;
        Advance(16);
        EXPECT_NEAR(item->PhysicsObject()->GetOrigin().z, c.end, 0.1f) << c.name;
        EXPECT_NEAR(item->RestOrigin().z, c.rest, 0.1f) << c.name;
    }
}

// Returns the bytes of one item's save, preceded by the object table. The buffer is fixed at 4096
// bytes and trimmed to what was written, so a record has to fit in that.
std::vector<char> Record(const vxItem& item) {
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        // The inner scope ends the save object before the length is read, so whatever it writes up
        // to its end is counted.
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        // The qualified name calls vxItem's own Save, even for an item of a derived class.
        item.vxItem::Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

TEST_F(ItemTest, SaveRestoreSaveGivesTheSameBytesAndTheShellComesBack) {
    vxItem* item = SpawnItem({{"spin", "1"}, {"triggerFirst", "1"}, {"origin", "1 2 3"}});
    item->Present();
    renderEntity_t shell = mapWorld.records[item->ShellHandle()];
    renderView_t view = {};
    view.time = 3000;
    // Starts the pulse at 3000, which gives the record a start time that a fresh item would not
    // have.
    vxItem::ModelCallback(&shell, &view);
    const std::vector<char> first = Record(*item);

    // Spawned without the spin and triggerFirst keys, so those states can only come from the
    // record.
    vxItem* again = SpawnItem({});
    // Gives the second item a shell of its own, to show that the restore leaves it without a
    // handle until the next Present.
    again->Present();
    vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
    vxRestoreGame restore(&in);
    // Record writes the object table ahead of the item, and reading follows the same order.
    restore.CreateObjects();
    again->vxItem::Restore(&restore);
    EXPECT_EQ(again->ShellHandle(), -1);
    EXPECT_TRUE(again->Spins());
    EXPECT_FALSE(again->PickupEnabled());
    EXPECT_EQ(again->PulseStartTime(), 3000);
    EXPECT_EQ(Record(*again), first);
    again->Present();
    EXPECT_NE(again->ShellHandle(), -1);
    restore.DeleteObjects();
}

TEST_F(ItemTest, SnapshotCarriesTheHiddenBitAndClientEventsReplayThePickup) {
    vxItem* item = SpawnItem({});
    vxItem* copy = SpawnItem({});
    item->Hide();
    vxSnapshotBits hidden(*item);
    // The whole snapshot of a plain item is one bit, its hidden state.
    EXPECT_EQ(hidden.Bits(), 1);
    hidden.ReadInto(*copy);
    EXPECT_TRUE(copy->IsHidden());
    item->Show();
    vxSnapshotBits shown(*item);
    shown.ReadInto(*copy);
    EXPECT_FALSE(copy->IsHidden());

    // None of the three events reads a payload, so one empty message serves them all.
    vxBitMsg empty;
    // The copy needs a shell first, or the handle check after the pickup event would prove
    // nothing.
    copy->Present();
    EXPECT_TRUE(copy->ClientReceiveEvent(vxItem::EVENT_PICKUP, game.time, empty));
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->ShellHandle(), -1);
    EXPECT_TRUE(copy->ClientReceiveEvent(vxItem::EVENT_RESPAWN, game.time, empty));
    EXPECT_FALSE(copy->IsHidden());
    EXPECT_EQ(copy->PhysicsObject()->GetContents(0), CONTENTS_TRIGGER);
    EXPECT_TRUE(copy->ClientReceiveEvent(vxItem::EVENT_RESPAWNFX, game.time, empty));
}

TEST_F(ItemTest, AttributesAreTheInvKeysWithoutThePrefix) {
    vxItem* item = SpawnItem({{"inv_health", "25"}, {"INV_odd", "x"}, {"invisible", "1"}});
    vxDict attributes;
    item->GetAttributes(attributes);
    EXPECT_STREQ(attributes.GetString("health"), "25");
    EXPECT_STREQ(attributes.GetString("carry"), "1");
    EXPECT_FALSE(attributes.FindKey("odd")) << "the prefix is compared with case";
    // Cutting just "inv" from "invisible" would leave this name, so the check shows that the
    // underscore belongs to the prefix.
    EXPECT_FALSE(attributes.FindKey("isible"));
}

TEST_F(ItemTest, ADroppedPlainItemKeepsItsAxisAndIsNeverRemoved) {
    game.defs["item_thing"] = Keys({{"spawnclass", "vxItem"}, {"inv_carry", "1"}});
    const vxMat3 turned = vxAngles(0, 90, 0).ToMat3();
    // The 500 after the velocity is the activation delay in ms, seen below as an activation posted
    // 500 ms ahead.
    vxEntity* ent = vxItem::SpawnDroppedItem("item_thing", vxVec3(1, 2, 3), turned, vxVec3(0, 0, 500), 500, 0, false);
    ASSERT_NE(ent, nullptr);
    vxItem* item = static_cast<vxItem*>(ent);
    EXPECT_STREQ(item->spawnArgs.GetString("dropped"), "1");
    EXPECT_STREQ(item->spawnArgs.GetString("nodrop"), "1");
    EXPECT_EQ(item->PhysicsObject()->GetOrigin(), vxVec3(1, 2, 3));
    // A turn of 90 degrees brings this component to about 0, while an unturned axis has 1.
    EXPECT_NE(item->PhysicsObject()->GetAxis()[0].x, turned[0].x) << "the axis is not applied";
    EXPECT_EQ(PostedAt(item, &EV_ImmediateRemove), -1);
    EXPECT_FALSE(item->PickupEnabled());
    EXPECT_EQ(PostedAt(item, &EV_Activate), game.time + 500);
    // Runs just past the 500 ms delay.
    Advance(512);
    EXPECT_TRUE(item->PickupEnabled()) << "the delayed activation arms it";
    EXPECT_EQ(vxItem::SpawnDroppedItem("no_such_class", vxVec3(0, 0, 0), turned, vxVec3(0, 0, 0), 0, 0, false),
              nullptr);
}

TEST_F(ItemTest, DropKeysUseOffsetsAndRotationsAndAnInvalidJointWarns) {
    game.defs["item_thing"] = Keys({{"spawnclass", "vxSpawnTestEntity"}});
    vxEntity* source = Spawn<vxSpawnTestEntity>(Keys({{"name", "crate"},
                                                      {"origin", "100 0 0"},
                                                      {"def_dropDeathItem", "item_thing"},
                                                      {"dropDeathItemJoint", "hand"},
                                                      {"dropDeathItemRotation", "0 90 0"},
                                                      {"dropDeathItemOffset", "0 0 16"}}));
    ASSERT_NE(source, nullptr);
    game.warnings.clear();
    vxList<vxEntity*> dropped;
    vxItem::DropItemsByPrefix(source, "Death", &dropped);
    ASSERT_EQ(dropped.Num(), 1) << "the Joint and Rotation keys drop nothing";
    // The offset is added to the source's origin: 100 0 0 and 0 0 16 make 100 0 16. The invalid
    // joint costs a warning but not the drop.
    EXPECT_EQ(dropped[0]->PhysicsObject()->GetOrigin(), vxVec3(100, 0, 16));
    // The rotation key's yaw of 90 turns the forward axis onto y.
    EXPECT_NEAR(dropped[0]->PhysicsObject()->GetAxis()[0].y, 1.0f, 1e-5f);
    // A drop made by key is removed after 300000 ms, which is five minutes.
    EXPECT_EQ(PostedAt(dropped[0], &EV_ImmediateRemove), game.time + 300000);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("dropDeathItemJoint refers to invalid joint 'hand' on entity 'crate'"),
              std::string::npos);

    g_dropItemRotation.SetString("0 180 0");
    dropped.Clear();
    // The prefix is in lower case this time and still finds def_dropDeathItem, so its case does
    // not matter.
    vxItem::DropItemsByPrefix(source, "death", &dropped);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and the
    // setting would carry over to later tests.
    g_dropItemRotation.SetString("");
    ASSERT_EQ(dropped.Num(), 1);
    // A yaw of 180 gives -1 here, where the 90 from the entity's key would give 0.
    EXPECT_NEAR(dropped[0]->PhysicsObject()->GetAxis()[0].x, -1.0f, 1e-5f) << "the console variable wins";
}

}  // namespace
