// The door: its open position, trigger volumes, touches and activation, locks and their sounds,
// sync locks, portals and navigation areas, spectators, the companion and its saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "game/entities/MoverEvents.h"
#include "game/movers/BinaryMover.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/movers/TriggerTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Spawns doors and drives them through touches, activations, events and frames, then checks the
// states, volumes and the calls recorded by the map world, navigation areas and sound world. A
// door finds its targets, makes its volumes and applies its lock in events after the spawn, so
// SpawnDoor services those before it returns; tests that need the moment before, or a whole team,
// spawn directly and service afterwards. The recorded call lists grow through a test and are
// cleared before the step to be checked. Recorders note activations as name and game time. A
// second fixture adds a collision world, so that volumes are found by contact.
class DoorTest : public MoverTriggerTest {
protected:
    DoorTest() {
        // A doorway portal across the x = 0 plane of the door below.
        mapWorld.portalBounds.push_back(vxBounds(vxVec3(0, -4, 0), vxVec3(0, 4, 96)));
        // The states run parallel to the bounds, so the two lists must grow together; the portal
        // starts open.
        mapWorld.portalStates.push_back(0);
        // The game keeps a bare pointer to this fixture's own member.
        game.aasList.Append(&aas);
    }
    // The member aas is destroyed before the base fixture, so the pointer has to leave the game's
    // list here.
    ~DoorTest() override { game.aasList.Clear(); }

    // A door 126 wide (x), 6 thick (y) and 94 high at its origin, 128 by 8 by 96 with the clip
    // world's padding.
    vxDoor* SpawnDoor(vxDict keys) {
        // Bounds are filled in as a pair: keys that give mins must give maxs as well.
        if (!keys.FindKey("mins")) {
            keys.Set("mins", "-63 -3 1");
            keys.Set("maxs", "63 3 95");
        }
        // Other entities look doors up by name, so a test with several doors names the further
        // ones itself.
        if (!keys.FindKey("name")) {
            keys.Set("name", "door");
        }
        vxDoor* door = Spawn<vxDoor>(keys);
        Service();  // its targets, trigger volumes and lock
        return door;
    }

    vxRecordingAAS aas;
};

TEST_F(DoorTest, TheOpenPositionFollowsTheMoveDirectionAndLip) {
    // The sizes are 126, 6 and 94 and the default lip is 8. Up therefore gives 94 - 8 = 86, angle
    // 0 gives 126 - 8 = 118, and angle 180 with a lip of 16 gives -(126 - 16) = -110. A movedir of
    // -1 means up and -2 down.
    struct Case {
        vxDict keys;
        vxVec3 pos2;
    };
    // The travel is the door's own size less the lip: the padding of its clip bounds is not part of it.
    const Case cases[] = {
        {Keys({{"movedir", "-1"}}), vxVec3(0, 0, 86)},
        {Keys({{"movedir", "-2"}, {"lip", "0"}}), vxVec3(0, 0, -94)},
        {Keys({{"movedir", "0"}}), vxVec3(118, 0, 0)},
        {Keys({{"angle", "180"}, {"lip", "16"}}), vxVec3(-110, 0, 0)},
        {Keys({{"movedir", "90"}, {"lip", "0"}}), vxVec3(0, 6, 0)},
        {Keys({}), vxVec3(118, 0, 0)},  // neither key: angle 0
        {Keys({{"movedir", "-1"}, {"mins", "-64 -4 0"}, {"maxs", "64 4 96"}}), vxVec3(0, 0, 88)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The case is const, so its keys are copied before the name and origin are added.
        vxDict keys = c.keys;
        keys.Set("name", ("d" + std::to_string(n++)).c_str());
        keys.Set("origin", "0 0 0");
        vxDoor* door = SpawnDoor(keys);
        EXPECT_TRUE(door->Pos1().Compare(vxVec3(0, 0, 0))) << n;
        // The tolerance absorbs the rounding of a direction computed from an angle, such as 90 or
        // 180 degrees.
        EXPECT_TRUE(door->Pos2().Compare(c.pos2, 1e-4f)) << n << ": " << door->Pos2().ToString(3);
    }
}

TEST_F(DoorTest, KeysAndDefaults) {
    // Only the fixture's bounds and name are set, so the values below are the door's own defaults.
    vxDoor* door = SpawnDoor(Keys({}));
    EXPECT_EQ(door->Wait(), 3.0f);
    EXPECT_EQ(door->TriggerSize(), 120.0f);
    EXPECT_FALSE(door->IsCrusher());
    EXPECT_FALSE(door->IsNoTouch());
    EXPECT_EQ(door->IsLocked(), 0);
    EXPECT_TRUE(door->IsEnabled());
    EXPECT_TRUE(door->entityFlags.solidForTeam);
    EXPECT_TRUE(door->entityFlags.takedamage) << "the trigger's doors become damageable";
    EXPECT_EQ(door->GetCompanion(), nullptr);
}

// The trigger spans the door and reaches the trigger size (plus "expand_bounds") out of both
// faces of its thinnest axis; ties go to the earlier axis.
TEST_F(DoorTest, TriggerVolumes) {
    struct Case {
        // The volume grows by size plus expand along the thin axis and keeps the door's padded
        // extent on the other two.
        const char *mins, *maxs, *size, *expand;
        int axis;
        vxBounds local;
    };
    // The clip bounds add one unit to each side, so 3 becomes 4 before the growth: 4 + 120 = 124,
    // with 16 more 140. In the fourth row x and y are equally thin and x is taken, 4 + 10 = 14; in
    // the last z is thinnest, 4 + 20 + 4 = 28.
    const Case cases[] = {
        {"-63 -3 1", "63 3 95", "120", "0", 1, vxBounds(vxVec3(-64, -124, 0), vxVec3(64, 124, 96))},
        {"-63 -3 1", "63 3 95", "120", "16", 1, vxBounds(vxVec3(-64, -140, 0), vxVec3(64, 140, 96))},
        {"-3 -63 1", "3 63 95", "60", "0", 0, vxBounds(vxVec3(-64, -64, 0), vxVec3(64, 64, 96))},
        {"-3 -3 1", "3 3 95", "10", "0", 0, vxBounds(vxVec3(-14, -4, 0), vxVec3(14, 4, 96))},
        {"-31 -31 -3", "31 31 3", "20", "4", 2, vxBounds(vxVec3(-32, -32, -28), vxVec3(32, 32, 28))},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The origin is off zero, so the checks can tell that the bounds are local to the door
        // while the volume's own origin is in the world.
        vxDoor* door = SpawnDoor(Keys({{"name", ("d" + std::to_string(n++)).c_str()},
                                       {"origin", "200 -40 16"},
                                       {"mins", c.mins},
                                       {"maxs", c.maxs},
                                       {"triggersize", c.size},
                                       {"expand_bounds", c.expand}}));
        // The checks that follow read through this pointer.
        ASSERT_NE(door->Trigger(), nullptr) << n;
        EXPECT_EQ(door->TriggerAxis(), c.axis) << n;
        EXPECT_TRUE(door->Trigger()->GetBounds().Compare(c.local))
            << n << ": " << door->Trigger()->GetBounds()[0].ToString(0) << " "
            << door->Trigger()->GetBounds()[1].ToString(0);
        EXPECT_EQ(door->Trigger()->GetId(), MOVER_TRIGGER_CLIP_ID);
        EXPECT_EQ(door->Trigger()->GetContents(), CONTENTS_TRIGGER);
        EXPECT_EQ(door->Trigger()->GetEntity(), door);
        EXPECT_TRUE(door->Trigger()->GetOrigin().Compare(vxVec3(200, -40, 16)));
        // An unlocked door has no use for the locked-sound volume.
        EXPECT_EQ(door->SoundTrigger(), nullptr);
    }

    // Only after the spawn's events: the team is complete by then.
    vxDoor* late = Spawn<vxDoor>(Keys({{"name", "late"}, {"mins", "-63 -3 1"}, {"maxs", "63 3 95"}}));
    // The spawn alone makes no volume; it appears once the posted events have run.
    EXPECT_EQ(late->Trigger(), nullptr);
    Service();
    EXPECT_NE(late->Trigger(), nullptr);

    // No volume without touch; a locked door with a locked sound gets the half-size sound volume.
    EXPECT_EQ(SpawnDoor(Keys({{"name", "noTouch"}, {"no_touch", "1"}}))->Trigger(), nullptr);
    vxDoor* locked = SpawnDoor(Keys({{"name", "locked"}, {"locked", "1"}, {"snd_locked", "door_locked"}}));
    // It takes both the lock and the sound key to get this second volume.
    ASSERT_NE(locked->SoundTrigger(), nullptr);
    EXPECT_EQ(locked->SoundTrigger()->GetId(), MOVER_SECOND_TRIGGER_CLIP_ID);
    // Half of the default 120 is 60, and 60 + 4 of padded half thickness gives 64 along y.
    EXPECT_TRUE(locked->SoundTrigger()->GetBounds().Compare(vxBounds(vxVec3(-64, -64, 0), vxVec3(64, 64, 96))));
}

TEST_F(DoorTest, TouchesOfTheTriggerUseTheDoor) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    // The recorder is the door's target, so an entry in it shows that the door was really used.
    vxDoor* door = SpawnDoor(Keys({{"target", "rec"}}));
    Touch(door, player, 0);  // the door's own body
    EXPECT_TRUE(rec->activations.empty());
    Touch(door, player, MOVER_TRIGGER_CLIP_ID);
    // The entry names the toucher, not the door, and the clock still stands at 1000, as servicing
    // events does not advance it.
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});

    // A requirement holds players back, not others; activation ignores it.
    rec->activations.clear();
    vxDoor* keyed =
        SpawnDoor(Keys({{"name", "keyed"}, {"target", "rec"}, {"requires", "key_red"}, {"removeItem", "1"}}));
    // This player has no key_red, so the touch must fire nothing.
    Touch(keyed, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_TRUE(rec->activations.empty());
    Touch(keyed, monster, MOVER_TRIGGER_CLIP_ID);
    Activate(keyed, player);
    // Both entries carry the same time, since no frame runs between the touch and the activation.
    EXPECT_EQ(rec->activations, (Texts{"monster@1000", "player1@1000"}));

    // A disabled door and a door without touch ignore touches.
    rec->activations.clear();
    vxDoor* off = SpawnDoor(Keys({{"name", "off"}, {"target", "rec"}}));
    // Disabled after the spawn's events, so the trigger volume exists and it is the touch itself
    // that is ignored.
    off->Enable(false);
    Touch(off, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_TRUE(rec->activations.empty());
}

// The door's volumes are its own clip models beside its physics: the contact scan of an entity
// standing in one reaches the door.
class DoorContactTest : public DoorTest {
protected:
    DoorContactTest() { world.Load(); }
    // The entities go first, while the collision world is still loaded. The base fixture's
    // destructor runs only after this one and would be too late.
    ~DoorContactTest() override {
        // Goes through the whole table and skips empty slots, as removed entities leave gaps.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        world.Free();
    }

    // A member of this fixture, so it is gone before the base destructors run.
    vxFloorCollisionWorld world;
};

TEST_F(DoorContactTest, AnEntityInTheTriggerVolumeUsesTheDoor) {
    vxActivationRecorder* rec = SpawnRecorder("rec");
    vxDoor* door = SpawnDoor(Keys({{"target", "rec"}}));
    ASSERT_NE(door->Trigger(), nullptr);
    vxSpawnTestEntity* outside = SpawnTest(Keys({{"name", "outside"}}));
    // At y = 300 the box is well beyond the volume, which ends at 124.
    PlaceBox(outside, vxVec3(0, 300, 0));
    EXPECT_FALSE(outside->ContactTriggers());
    EXPECT_TRUE(rec->activations.empty());

    // 60 units in front of the door: inside the trigger, clear of the door's body.
    vxSpawnTestEntity* inside = SpawnTest(Keys({{"name", "inside"}}));
    PlaceBox(inside, vxVec3(0, 60, 0));
    // The volume is found by the entity's own contact scan, not by a touch sent by hand as in the
    // fixture above.
    EXPECT_TRUE(inside->ContactTriggers());
    EXPECT_EQ(rec->activations, Texts{"inside@1000"});
    // The touch starts the door at once, within the same call.
    EXPECT_EQ(door->GetMoveState(), MOVING_TO_POS2);
}

TEST_F(DoorContactTest, ALockedDoorsSoundVolumeIsTouched) {
    vxDoor* door = SpawnDoor(Keys({{"locked", "1"}, {"snd_locked", "door_locked"}}));
    ASSERT_NE(door->SoundTrigger(), nullptr);
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    // The sound volume reaches 64 units out along y, so a box at 40 is inside it.
    PlaceBox(player, vxVec3(0, 40, 0));
    EXPECT_TRUE(player->ContactTriggers());
    // Played at 1000, so the next locked sound is held back for ten seconds from then.
    EXPECT_EQ(door->NextLockedSoundTime(), 1000 + 10000);
    delete player;
}

TEST_F(DoorTest, ASyncLockHoldsTheDoorWhileTheOtherIsOpen) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    // Far along y, so the player's touches concern one door only.
    vxDoor* other = SpawnDoor(Keys({{"name", "other"}, {"origin", "0 500 0"}}));
    vxDoor* door = SpawnDoor(Keys({{"name", "door"}, {"target", "rec"}, {"syncLock", "other"}}));
    // The three states that are not rest at pos1; in each the other door counts as open.
    const int states[] = {MOVING_TO_POS2, AT_POS2, MOVING_TO_POS1};
    for (int state : states) {
        // Sets the state directly, without running a move.
        other->SetMoveState(state, game.time);
        Touch(door, player, MOVER_TRIGGER_CLIP_ID);
        // The sync lock stops activations as well as touches, unlike a required item, which stops
        // only players' touches.
        Activate(door, player);
        EXPECT_TRUE(rec->activations.empty()) << state;
    }
    // Back at pos1 the other door lets go, and the same touch now goes through.
    other->SetMoveState(AT_POS1, game.time);
    Touch(door, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(rec->activations, Texts{"player1@1000"});
}

TEST_F(DoorTest, LockLevels) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* rec = SpawnRecorder("rec");
    SpawnRecorder("buddy");
    struct Case {
        const char* level;
        bool opensOnActivation;
    };
    // Level 2 is the special one: its activation only unlocks. Levels 1 and 7 unlock and open with
    // the same activation.
    const Case cases[] = {{"1", true}, {"2", false}, {"7", true}};
    int n = 0;
    for (const Case& c : cases) {
        rec->activations.clear();
        // The last area call is examined below and must come from this door.
        aas.calls.clear();
        vxDoor* door = SpawnDoor(Keys({{"name", ("d" + std::to_string(n++)).c_str()},
                                       {"target", "rec"},
                                       {"locked", c.level},
                                       {"buddy", "buddy"},
                                       {"snd_unlocked", "door_unlocked"}}));
        EXPECT_EQ(door->IsLocked(), atoi(c.level));
        EXPECT_TRUE(door->AASAreaClosed()) << "a locked closed door closes its areas";
        // The box passed on is the door's padded extent, not its trigger volume.
        EXPECT_EQ(aas.calls.back(), "aas 12 1 -64 -4 0 64 4 96");
        Touch(door, player, MOVER_TRIGGER_CLIP_ID);
        EXPECT_TRUE(rec->activations.empty()) << "a locked door ignores touches";

        // Drops earlier sounds, so the single start left is that of unlocking.
        sounds.calls.clear();
        Activate(door, player);
        // One activation takes the lock from whatever level straight to 0, not down by one.
        EXPECT_EQ(door->IsLocked(), 0);
        // The spawn arguments follow the lock, so code reading the key sees the current level.
        EXPECT_STREQ(door->spawnArgs.GetString("locked"), "0");
        EXPECT_FALSE(door->AASAreaClosed());
        EXPECT_EQ(sounds.calls, Texts{"start 0"}) << "snd_unlocked on the master";
        EXPECT_EQ(rec->activations.size(), c.opensOnActivation ? 1u : 0u) << c.level;
        EXPECT_EQ(game.FindEntityByName("buddy")->GetRenderEntity()->shaderParms[7], 1.0f);
        // The buddy's parameter is set by unlocking, but the door's own only where it also opens,
        // so at level 2 it stays 0.
        EXPECT_EQ(door->GetRenderEntity()->shaderParms[7], c.opensOnActivation ? 1.0f : 0.0f);
    }
    // Locking again through the script event.
    vxDoor* door = static_cast<vxDoor*>(game.FindEntityByName("d0"));
    // This door was unlocked by the loop. Locking it must update the key and close the navigation
    // areas again, just as a lock set at spawn does.
    door->ProcessEventNow1(&EV_Door_Lock, 3);
    EXPECT_STREQ(door->spawnArgs.GetString("locked"), "3");
    EXPECT_TRUE(door->AASAreaClosed());
}

TEST_F(DoorTest, TheLockedSoundPlaysAtMostEveryTenSeconds) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    vxDoor* door = SpawnDoor(Keys({{"locked", "1"}, {"snd_locked", "door_locked"}}));
    ASSERT_NE(door->SoundTrigger(), nullptr);
    struct Step {
        int at;  // ms after the first touch
        vxEntity* who;
        bool plays;
    };
    // A monster's touch neither plays the sound nor starts the interval. The limit is strict:
    // 10000 ms after the sound it is still silent, and the next frame, 10016, plays it.
    const Step steps[] = {{0, monster, false},   {0, player, true},      {16, player, false},
                          {9984, player, false}, {10000, player, false}, {10016, player, true}};
    const int start = game.time;
    for (const Step& s : steps) {
        // Steps are given from the start while Advance takes a difference, so the time already
        // passed is taken off; for two steps at the same time that is 0.
        Advance(start + s.at - game.time);
        sounds.calls.clear();
        Touch(door, s.who, MOVER_SECOND_TRIGGER_CLIP_ID);
        EXPECT_EQ(sounds.calls.size(), s.plays ? 1u : 0u) << s.at;
    }
    // Counted from the last sound that played; the refused touches in between did not push it
    // back.
    EXPECT_EQ(door->NextLockedSoundTime(), start + 10016 + 10000);
}

TEST_F(DoorTest, PortalAndNavigationAreas) {
    // Drops what the setup recorded, so the spawn's own portal call stands alone.
    mapWorld.mapCalls.clear();
    vxDoor* door = SpawnDoor(Keys({{"no_touch", "1"}}));
    // The door finds the portal by its bounds: it stands at the origin, across the portal box the
    // fixture added.
    EXPECT_EQ(door->Portal(), 1);
    // In the recorded calls 7 is the closed portal and 0 the open one.
    EXPECT_EQ(mapWorld.mapCalls, Texts{"portal 1 7"}) << "a closed door closes its portal at spawn";
    EXPECT_EQ(aas.calls, Texts{"aas 12 1 -64 -4 0 64 4 96"}) << "a door without touch blocks the areas";

    mapWorld.mapCalls.clear();
    aas.calls.clear();
    // Opening the portal frees the navigation areas too, though the door itself has not moved.
    door->ProcessEventNow(&EV_Mover_OpenPortal);
    EXPECT_EQ(mapWorld.mapCalls, Texts{"portal 1 0"});
    EXPECT_EQ(aas.calls, Texts{"aas 12 0 -64 -4 0 64 4 96"});

    // Hidden, the doorway is open; shown again at pos1 it is shut.
    door->ProcessEventNow(&EV_Mover_ClosePortal);
    // Cleared after the closing above, so the hide's own call is the only one in the list.
    mapWorld.mapCalls.clear();
    door->Hide();
    EXPECT_EQ(mapWorld.mapCalls, Texts{"portal 1 0"});
    EXPECT_TRUE(door->IsHidden());
    EXPECT_FALSE(door->AASAreaClosed());
    // Asking for a close while hidden must do nothing: the list still holds just the call from the
    // hide.
    door->ProcessEventNow(&EV_Mover_ClosePortal);
    EXPECT_EQ(mapWorld.mapCalls.size(), 1u) << "a hidden door leaves its portal open";
    // Showing the door shuts portal and areas again because it rests at pos1.
    door->Show();
    EXPECT_EQ(mapWorld.mapCalls.back(), "portal 1 7");
    EXPECT_TRUE(door->AASAreaClosed());

    // A door that starts open leaves the portal alone.
    mapWorld.mapCalls.clear();
    SpawnDoor(Keys({{"name", "open"}, {"start_open", "1"}}));
    EXPECT_TRUE(mapWorld.mapCalls.empty());

    // A door touching no portal changes none.
    SpawnDoor(Keys({{"name", "far"}, {"origin", "0 900 0"}}));
    // The only portal box ends at y = 4, hundreds of units short of this door.
    EXPECT_TRUE(mapWorld.mapCalls.empty());
}

TEST_F(DoorTest, HideAndShowSwitchTheTriggerVolumes) {
    // Locked and with a sound, so that both volumes exist.
    vxDoor* door = SpawnDoor(Keys({{"locked", "1"}, {"snd_locked", "door_locked"}}));
    ASSERT_NE(door->Trigger(), nullptr);
    ASSERT_NE(door->SoundTrigger(), nullptr);
    door->Hide();
    // Hiding switches the volumes off but keeps them, so the pointers stay valid and showing can
    // switch them on again.
    EXPECT_FALSE(door->Trigger()->IsEnabled());
    EXPECT_FALSE(door->SoundTrigger()->IsEnabled());
    door->Show();
    EXPECT_TRUE(door->Trigger()->IsEnabled());
    EXPECT_TRUE(door->SoundTrigger()->IsEnabled());
}

TEST_F(DoorTest, ASpectatorIsMovedThroughAClosedDoor) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    player->spectating = true;
    vxDoor* door = SpawnDoor(Keys({}));
    // The positions expected below are laid out along y and hold only for this axis.
    ASSERT_EQ(door->TriggerAxis(), 1);
    const vxBounds& box = door->Trigger()->GetAbsBounds();  // y -125 to 125
    // Sends the touch with a trace ending at the given y; that point tells the door which side the
    // spectator comes from.
    auto touchFrom = [&](float y) {
        vxTraceResult trace;
        // Clears the whole result, since only the end point is filled in. The cast to void* keeps
        // compilers from warning about memset on a class type.
        memset(static_cast<void*>(&trace), 0, sizeof(trace));
        trace.endpos = vxVec3(0, y, 40);
        door->ProcessEventNow2(&EV_Player_SpectatorTouch, vxEventArg(static_cast<const vxEntity*>(player)),
                               vxEventArg(&trace));
    };
    touchFrom(100);
    const vxVec3 centre = box.GetCenter();
    // Coming from y = 100 the spectator lands on the far side, halfway between the door and the
    // volume's edge: -125 * 0.5 = -62.5.
    EXPECT_TRUE(player->PhysicsObject()->GetOrigin().Compare(vxVec3(centre.x, box[0].y * 0.5f, centre.z), 1e-3f))
        << player->PhysicsObject()->GetOrigin().ToString(2);
    // The time is kept with the player and holds the next move back.
    EXPECT_EQ(player->lastSpectateTeleport, game.time);
    // 992 ms is the last whole frame inside the second; one frame more makes 1008 and the touch
    // works again.
    Advance(992);
    touchFrom(-100);
    EXPECT_LT(player->PhysicsObject()->GetOrigin().y, 0.0f) << "not again within a second";
    Advance(16);
    touchFrom(-100);
    // From the negative side the target is the other half, 125 * 0.5 = 62.5.
    EXPECT_TRUE(player->PhysicsObject()->GetOrigin().Compare(vxVec3(centre.x, box[1].y * 0.5f, centre.z), 1e-3f))
        << player->PhysicsObject()->GetOrigin().ToString(2);
}

// The companion is followed by handle: once it is deleted, blocking and hiding go on without it.
TEST_F(DoorTest, TheCompanionIsFollowedByHandle) {
    vxDoor* door = SpawnDoor(Keys({}));
    vxSpawnTestEntity* inner = SpawnTest(Keys({{"name", "inner"}}));
    door->SetCompanion(inner);
    // The event carries the blocked door first and the blocker second; here the companion plays
    // the blocker.
    door->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(door)),
                           vxEventArg(static_cast<const vxEntity*>(inner)));
    EXPECT_EQ(inner->calls.size(), 1u) << "the companion hears of the block";
    // Hiding and showing are passed on to the companion as well.
    door->Hide();
    EXPECT_TRUE(inner->IsHidden());
    door->Show();
    EXPECT_FALSE(inner->IsHidden());

    game.RemoveEntity(inner->entityNumber);
    // The handle no longer resolves once its entity is gone, so the door reads null rather than an
    // old pointer.
    EXPECT_EQ(door->GetCompanion(), nullptr);
    // Neither a companion nor a blocker is left, and the event must cope with both being null.
    door->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(door)),
                           vxEventArg(static_cast<const vxEntity*>(nullptr)));
    door->Hide();
    door->Show();

    // A crusher does not pass the block on.
    vxDoor* crusher = SpawnDoor(Keys({{"name", "crusher"}, {"crusher", "1"}}));
    vxSpawnTestEntity* other = SpawnTest(Keys({{"name", "other"}}));
    crusher->SetCompanion(other);
    crusher->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(crusher)),
                              vxEventArg(static_cast<const vxEntity*>(other)));
    // A crusher keeps pressing, so the companion gets no call.
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(DoorTest, SaveRestoreSaveGivesTheSameBytes) {
    vxSpawnTestEntity* inner = SpawnTest(Keys({{"name", "inner"}}));
    // The keys move the saved fields away from their defaults; a field lost on the way would
    // otherwise go unnoticed.
    vxDoor* door = SpawnDoor(Keys({{"locked", "1"},
                                   {"snd_locked", "door_locked"},
                                   {"buddy", "lamp"},
                                   {"requires", "key_red"},
                                   {"removeItem", "1"},
                                   {"syncLock", "other"},
                                   {"crusher", "1"},
                                   {"triggersize", "60"}}));
    door->SetCompanion(inner);
    std::vector<char> buffer(8192);
    // The table holds the door and its companion; the records are the door's only.
    auto save = [&](vxClass* d, vxClass* companion) {
        // Both saves write into the one shared buffer. The lambda returns a copy of the used part,
        // so the second does not overwrite the first.
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            savefile.AddObject(d);
            savefile.AddObject(companion);
            // The table comes before the record, because the record refers to objects by their
            // index in it.
            savefile.WriteObjectTable();
            // Calls the door's own Save directly, without virtual dispatch.
            static_cast<vxDoor*>(d)->vxDoor::Save(&savefile);
        }
        return std::vector<char>(buffer.begin(), buffer.begin() + out.Tell());
    };
    const std::vector<char> saved = save(door, inner);

    // Leaves only the calls made by the restore to be counted.
    aas.calls.clear();
    vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    // Saved objects are numbered from 1: the door is 1 and the companion 2, which makes three with
    // slot 0.
    ASSERT_EQ(restore.NumObjects(), 3);
    vxDoor& restored = *static_cast<vxDoor*>(restore.GetObject(1));
    restored.vxDoor::Restore(&restore);
    EXPECT_EQ(aas.calls.size(), 1u) << "the restore sends the area state again";
    EXPECT_TRUE(restored.AASAreaClosed());
    EXPECT_EQ(restored.TriggerSize(), 60.0f);
    EXPECT_TRUE(restored.IsCrusher());
    EXPECT_STREQ(restored.BuddyName(), "lamp");
    EXPECT_STREQ(restored.Requires(), "key_red");
    EXPECT_STREQ(restored.SyncLock(), "other");
    EXPECT_EQ(restored.TriggerAxis(), 1);
    ASSERT_NE(restored.Trigger(), nullptr);
    ASSERT_NE(restored.SoundTrigger(), nullptr);
    EXPECT_EQ(restored.Trigger()->GetId(), MOVER_TRIGGER_CLIP_ID);
    // The volumes are made anew by the restore, so they are compared by value with those of the
    // first door.
    EXPECT_TRUE(restored.Trigger()->GetBounds().Compare(door->Trigger()->GetBounds()));
    // The companion's index ends the record; the bare objects of a load are no entities of the
    // game, so a handle to one resolves to nothing.
    const std::vector<char> again = save(&restored, restore.GetObject(2));
    ASSERT_EQ(again.size(), saved.size());
    // The lowest byte of the last word is the companion's index in the table.
    EXPECT_EQ(saved[saved.size() - 4], 2);
    // The last four bytes are left out, as the restored door's companion handle resolves to
    // nothing and cannot give that index again.
    EXPECT_TRUE(std::equal(saved.begin(), saved.end() - 4, again.begin()));
    restore.DeleteObjects();
}

TEST_F(DoorTest, ARestoreRefusesABadTriggerAxisAndTruncation) {
    // No key with text is set: the offset below counts an empty string as its 4-byte length alone,
    // so a buddy or item name would shift the axis.
    vxDoor* door = SpawnDoor(Keys({}));
    const std::vector<char> saved = SavedRecord(*door);
    // An empty table is written just to measure it; its size is where the door's record begins.
    std::vector<char> table(64);
    int tableSize;
    {
        vxFile_Memory out("save", table.data(), static_cast<int>(table.size()));
        {
            vxSaveGame savefile(&out);
            savefile.WriteObjectTable();
        }
        tableSize = out.Tell();
    }
    // float, three bools, an empty string, int, vector, matrix, string, int, string: then the axis.
    const size_t axisAt = static_cast<size_t>(tableSize) + 4 + 3 + 4 + 4 + 12 + 36 + 4 + 4 + 4;
    ASSERT_LT(axisAt + 4, saved.size());
    // Confirms that the offset, 75 bytes past the table, really hits the axis before it is
    // overwritten.
    ASSERT_EQ(saved[axisAt], 1) << "the door's axis is y";
    std::vector<char> bad = saved;
    // An axis is 0, 1 or 2, so 5 is out of range.
    bad[axisAt] = 5;
    vxDoor wrongAxis;
    EXPECT_NE(ErrorOf([&] { RestoreRecord(wrongAxis, bad); }).find("trigger axis 5"), std::string::npos);

    // Truncated anywhere: an error, never a crash.
    for (size_t cut = 0; cut < saved.size(); cut += 5) {
        std::vector<char> part(saved.begin(), saved.begin() + cut);
        // A fresh door each round, destroyed while only partly restored, so its destructor must
        // cope with that state too.
        vxDoor broken;
        EXPECT_NE(ErrorOf([&] { RestoreRecord(broken, part); }), "") << cut;
    }
}

// Bound to a moving master, the volumes follow it and keep their numbers, so a touch still tells
// the door's volume from the locked-sound one.
TEST_F(DoorTest, BoundVolumesFollowTheMaster) {
    vxSpawnTestEntity* lift = SpawnTest(Keys({{"name", "lift"}, {"origin", "0 0 0"}}));
    vxDoor* door = SpawnDoor(Keys({{"origin", "10 0 0"}, {"locked", "1"}, {"snd_locked", "door_locked"}}));
    ASSERT_NE(door->SoundTrigger(), nullptr);
    // Bound with a gap of 10 units along x, which the volumes must keep.
    door->Bind(lift, true);
    // The volumes are carried by this offset in the master's space.
    EXPECT_TRUE(door->LocalTriggerOrigin().Compare(vxVec3(10, 0, 0), 1e-4f)) << door->LocalTriggerOrigin().ToString(2);
    lift->PlaceAt(vxVec3(0, 0, 50));
    // Set by hand so that Think runs the physics, which carries the volumes to the new place even
    // though the door is at rest.
    door->thinkFlags |= THINK_PHYSICS;
    door->Think();
    // The lift's new 0 0 50 plus the offset 10 0 0.
    EXPECT_TRUE(door->Trigger()->GetOrigin().Compare(vxVec3(10, 0, 50), 1e-4f))
        << door->Trigger()->GetOrigin().ToString(2);
    EXPECT_TRUE(door->SoundTrigger()->GetOrigin().Compare(vxVec3(10, 0, 50), 1e-4f));
    EXPECT_EQ(door->Trigger()->GetId(), MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(door->SoundTrigger()->GetId(), MOVER_SECOND_TRIGGER_CLIP_ID);
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    sounds.calls.clear();
    // The number alone decides how the touch is taken; had the volumes been renumbered, no locked
    // sound would play.
    Touch(door, player, MOVER_SECOND_TRIGGER_CLIP_ID);
    EXPECT_EQ(sounds.calls.size(), 1u) << "the locked sound still plays";
}

// A player walks into the trigger: the door slides up, the portal opens, it rests 3 s and closes.
TEST_F(DoorTest, OneRoadThroughTheDoor) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}}));
    vxActivationRecorder* opened = SpawnRecorder("opened");
    vxActivationRecorder* closed = SpawnRecorder("closed");
    // The second target key has a digit at its end, which shows that keys beginning with the name
    // count as well.
    vxDoor* door = SpawnDoor(Keys({{"movedir", "-1"}, {"triggerOpened", "opened"}, {"triggerClosed2", "closed"}}));
    EXPECT_EQ(door->MoveTime(), 224) << "88 units at 400 a second, snapped to frames";
    mapWorld.mapCalls.clear();
    // The times below are counted from this touch.
    const int t = game.time;
    Touch(door, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(door->GetMoveState(), MOVING_TO_POS2);
    EXPECT_EQ(mapWorld.mapCalls, Texts{"portal 1 0"}) << "the doorway opens with the move";
    Touch(door, player, MOVER_TRIGGER_CLIP_ID);  // moving to pos2: ignored
    EXPECT_EQ(door->GetMoveState(), MOVING_TO_POS2);

    // -1 stands for not yet seen and also ends the loop once the door is back.
    int arrived = -1, back = -1;
    // 400 frames are 6400 ms, ample for the roughly 3.5 s of start, opening, wait and closing, and
    // a bound if the door gets stuck.
    for (int i = 0; i < 400 && back < 0; i++) {
        RunFrames(1);
        if (arrived < 0 && door->GetMoveState() == AT_POS2) {
            arrived = game.time;
        }
        // Counts pos1 only after pos2 has been seen, so the resting state before the move is not
        // taken for the return.
        if (arrived >= 0 && door->GetMoveState() == AT_POS1) {
            back = game.time;
        }
    }
    // One tic until the move begins, then the 224 ms of travel.
    EXPECT_EQ(arrived, t + 16 + 224);
    EXPECT_TRUE(door->PhysicsObject()->GetOrigin().Compare(vxVec3(0, 0, 0), 1e-3f))
        << door->PhysicsObject()->GetOrigin().ToString(3);
    // The targets hear of it at the next service.
    EXPECT_EQ(opened->activations, Texts{"player1@" + std::to_string(arrived + 16)});
    // The 3000 ms wait is 187.5 frames, so the door can only arrive on a frame boundary up to one
    // frame later; hence a range instead of one value.
    EXPECT_GE(back, arrived + 3000 + 224);
    EXPECT_LT(back, arrived + 3000 + 224 + 16);
    // The closed targets are told one frame after the arrival, so one more has to run.
    RunFrames(1);
    EXPECT_EQ(closed->activations, Texts{"player1@" + std::to_string(back + 16)});
    EXPECT_EQ(mapWorld.mapCalls.back(), "portal 1 7") << "shut again at pos1";
}

TEST_F(DoorTest, TeamsShareOneTriggerAndAToggleTeamHasNone) {
    // A map spawns every entity before the events run.
    vxDoor* left = Spawn<vxDoor>(
        Keys({{"name", "left"}, {"team", "pair"}, {"origin", "-64 0 0"}, {"mins", "-63 -3 1"}, {"maxs", "63 3 95"}}));
    vxDoor* right = Spawn<vxDoor>(
        Keys({{"name", "right"}, {"team", "pair"}, {"origin", "64 0 0"}, {"mins", "-63 -3 1"}, {"maxs", "63 3 95"}}));
    // Runs once both doors exist, so the volume is made for the complete team.
    Service();
    ASSERT_EQ(right->MoveMaster(), left);
    ASSERT_NE(left->Trigger(), nullptr);
    EXPECT_EQ(right->Trigger(), nullptr) << "only the master makes the volume";
    // Bounds are local to the master at x = -64. Its own span is -64 to 64, the other door lies
    // 128 further on at 64 to 192, and together they give -64 to 192.
    EXPECT_TRUE(left->Trigger()->GetBounds().Compare(vxBounds(vxVec3(-64, -124, 0), vxVec3(192, 124, 96))))
        << left->Trigger()->GetBounds()[0].ToString(0) << " " << left->Trigger()->GetBounds()[1].ToString(0);
    // The member without a volume becomes damageable too.
    EXPECT_TRUE(right->entityFlags.takedamage);

    vxDoor* a = Spawn<vxDoor>(
        Keys({{"name", "a"}, {"team", "gate"}, {"origin", "0 300 0"}, {"mins", "-63 -3 1"}, {"maxs", "63 3 95"}}));
    // Only the second member has the toggle key, so the team must take it over from a door that is
    // not the master.
    vxDoor* b = Spawn<vxDoor>(Keys({{"name", "b"},
                                    {"team", "gate"},
                                    {"origin", "128 300 0"},
                                    {"mins", "-63 -3 1"},
                                    {"maxs", "63 3 95"},
                                    {"toggle", "1"}}));
    Service();
    EXPECT_EQ(a->Trigger(), nullptr);
    EXPECT_EQ(b->Trigger(), nullptr);
    // The key is copied to the master as well, and with a toggling member no volume is made.
    EXPECT_STREQ(a->spawnArgs.GetString("toggle"), "1");
    EXPECT_STREQ(b->spawnArgs.GetString("toggle"), "1");
}

TEST_F(DoorTest, LockingAnOpenDoorClosesIt) {
    vxDoor* door = SpawnDoor(Keys({{"movedir", "-1"}}));
    Activate(door, nullptr);
    // 640 ms: well past the opening of some 240 ms, and well short of the end of the 3 s wait.
    RunFrames(40);
    ASSERT_EQ(door->GetMoveState(), AT_POS2);
    door->ProcessEventNow1(&EV_Door_Lock, 1);
    // The lock starts the way back at once instead of letting the wait run out.
    EXPECT_EQ(door->GetMoveState(), MOVING_TO_POS1);
    RunFrames(40);
    EXPECT_EQ(door->GetMoveState(), AT_POS1);
    // The areas are closed by the lock, though this door can otherwise be opened by touch.
    EXPECT_TRUE(door->AASAreaClosed());
    Activate(door, nullptr);
    EXPECT_EQ(door->IsLocked(), 0);
    EXPECT_EQ(door->GetMoveState(), MOVING_TO_POS2) << "level 1: the activation unlocks and opens";
}

TEST_F(DoorTest, ABlockedDoorReversesUnlessItIsACrusher) {
    vxSpawnTestEntity* blocker = SpawnTest(Keys({{"name", "blocker"}}));
    vxActivationRecorder* alarm = SpawnRecorder("alarm");
    struct Case {
        const char* crusher;
        int after;
    };
    const Case cases[] = {{"0", MOVING_TO_POS2}, {"1", MOVING_TO_POS1}};
    int n = 0;
    for (const Case& c : cases) {
        alarm->activations.clear();
        // The braced list is evaluated from left to right, so the origin already sees the raised
        // n: the doors stand at y = 300 and 600, apart from each other.
        vxDoor* door = SpawnDoor(Keys({{"name", ("d" + std::to_string(n++)).c_str()},
                                       {"origin", ("0 " + std::to_string(300 * n) + " 0").c_str()},
                                       {"movedir", "-1"},
                                       {"crusher", c.crusher},
                                       {"triggerBlocked", "alarm"}}));
        Activate(door, nullptr);
        // Long enough to open fully; the door then rests at pos2 until the close event.
        RunFrames(40);
        door->ProcessEventNow(&EV_Door_Close);
        // 3 frames are well within the 14 of the closing move, so the block comes while the door
        // is on its way.
        RunFrames(3);
        ASSERT_EQ(door->GetMoveState(), MOVING_TO_POS1);
        door->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(door)),
                               vxEventArg(static_cast<const vxEntity*>(blocker)));
        EXPECT_TRUE(door->IsBlocked());
        // An ordinary door turns back to pos2, while a crusher goes on closing.
        EXPECT_EQ(door->GetMoveState(), c.after) << c.crusher;
        // The blocked targets are fired through a posted event, so it has to be serviced first.
        Service();
        EXPECT_EQ(alarm->activations.size(), 1u) << "the blocked targets hear of it";
    }
}

// Bytes as hex, sixteen to a line.
std::string Hex(const std::vector<char>& bytes) {
    std::string text;
    // Two digits and the terminator fit with a byte to spare.
    char pair[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        // Without the cast a byte of 0x80 or more would be sign-extended where char is signed and
        // give eight digits instead of two.
        snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned char>(bytes[i]));
        text += pair;
        // A line ends after 16 bytes and after the last byte, so 17 bytes give two lines, both
        // ended. The committed listing must follow the same layout, final newline included.
        text += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    return text;
}

// The door's own record, row by row, against a committed listing.
TEST_F(DoorTest, TheDoorRecordMatchesTheGoldenListing) {
    vxDoor* door = SpawnDoor(Keys({{"origin", "32 -16 8"},
                                   {"locked", "1"},
                                   {"snd_locked", "door_locked"},
                                   {"buddy", "lamp"},
                                   {"requires", "key_red"},
                                   {"removeItem", "1"},
                                   {"syncLock", "other"},
                                   {"crusher", "1"},
                                   {"triggersize", "60"}}));
    // Compared as text, so a change in the record shows up as differing rows.
    const std::string actual = Hex(SavedRecord(*door));
    std::ifstream file(std::string(VX_TEST_DATA) + "/game/movers/door_record.hex");
    std::stringstream golden;
    // If the listing cannot be opened nothing is copied, and the comparison fails and prints the
    // current record.
    golden << file.rdbuf();
    EXPECT_EQ(actual, golden.str()) << "the record now reads:\n" << actual;
}

}  // namespace
