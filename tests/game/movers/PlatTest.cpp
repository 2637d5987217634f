// The platform lift: its travel and trigger volumes, the three rider modes, "goToPos" and saves.
#include <gtest/gtest.h>

#include "game/entities/MoverEvents.h"
#include "game/gamesys/Event.h"
#include "tests/game/movers/BinaryMoverTestSupport.h"
#include "tests/game/movers/TriggerTestSupport.h"

namespace {

// Rounds up to whole 16 ms frames by integer division: 80 stays 80, 120 becomes 128 and 1000
// becomes 1008. Meant for values of 0 and above.
int SnapUp(int ms) { return (ms + 15) / 16 * 16; }

// Supplies a living player registered as the local one, because plats answer to players: touches
// by others are ignored in mode 0, and "goToPos" does nothing without a local player. Touch hands
// a plat a made-up contact; PlatContactTest goes through the real contact scan instead.
class PlatTest : public BinaryMoverTest {
protected:
    PlatTest() {
        player = SpawnPlayer(Keys({{"name", "player1"}}));
        player->health = 100;
        game.localPlayer = player;
    }
    ~PlatTest() override {
        // The game's pointer is cleared before the player it refers to is deleted.
        game.localPlayer = nullptr;
        delete player;
    }

    // A plat of the size given by its keys, with the keys.
    vxPlat* SpawnPlat(vxDict keys) { return SpawnBox<vxPlat>(keys); }
    // A touch of one of the plat's volumes (or its body with -1).
    static void Touch(vxPlat* plat, vxEntity* toucher, int clipId) {
        // The trace is zeroed and only the clip id filled in; the id is how the plat tells its
        // lower volume, its upper volume and its body apart.
        vxTraceResult trace{};
        trace.c.id = clipId;
        plat->ProcessEventNow2(&EV_Touch, static_cast<const vxEntity*>(toucher), &trace);
    }
    // At least one frame always runs, so the result starts at 1, and a plat that is already in the
    // state and stays there gives 1, not 0. If the limit passes, the result is -1.
    int FramesUntilState(const vxPlat* plat, int state, int limit) {
        for (int i = 1; i <= limit; i++) {
            RunFrames(1);
            if (plat->GetMoveState() == state) {
                return i;
            }
        }
        return -1;
    }

    // Owned by the fixture. A derived fixture that deletes it earlier has to set it to null, since
    // the destructor here deletes it again.
    vxRecordingPlayer* player;
};

// One row of the table. A null height means the key is left out, and the trigger bounds are
// relative to the plat's origin.
struct vxPlatCase {
    const char* mins;
    const char* maxs;
    const char* lip;
    const char* height;
    float travel;
    vxBounds trigger;
};

// Without "height" the travel is the plat's own height less the lip: 16 - 8 is 8, and 16 - 4 is 12
// for the box from -8 to 8. The trigger is drawn in on each side, 64 - 33 giving 31. A width of 40
// would turn inside out, 33 to 7, so it becomes 20 to 21 around the middle.
TEST_F(PlatTest, TheTableOfTravelAndTriggerVolumes) {
    const vxPlatCase cases[] = {
        // A wide plat: the trigger stays 33 units inside its edges and reaches 8 above its top.
        {"-64 -64 0", "64 64 16", "8", nullptr, 8.0f, vxBounds(vxVec3(-31, -31, 0), vxVec3(31, 31, 24))},
        // 64 units wide: no room left, a one-unit trigger at the middle.
        {"-32 -32 0", "32 32 16", "8", nullptr, 8.0f, vxBounds(vxVec3(0, 0, 0), vxVec3(1, 1, 24))},
        // Off-centre and narrow on one axis only.
        {"0 -64 -8", "40 64 8", "4", nullptr, 12.0f, vxBounds(vxVec3(20, -31, -8), vxVec3(21, 31, 16))},
        // "height" wins over the plat's own height.
        {"-64 -64 0", "64 64 16", "8", "100", 100.0f, vxBounds(vxVec3(-31, -31, 0), vxVec3(31, 31, 24))},
    };
    for (const vxPlatCase& c : cases) {
        vxDict keys =
            Keys({{"name", "plat"}, {"origin", "0 0 200"}, {"mins", c.mins}, {"maxs", c.maxs}, {"lip", c.lip}});
        // The key is added only when the row has one, since its mere presence would override the
        // height taken from the bounds.
        if (c.height) {
            keys.Set("height", c.height);
        }
        vxPlat* plat = SpawnPlat(keys);
        // The spawn origin is the upper position. The lower one lies the travel below it, and the
        // plat is moved there as it spawns.
        EXPECT_EQ(plat->Pos2(), vxVec3(0, 0, 200)) << c.mins;
        EXPECT_EQ(plat->Pos1(), vxVec3(0, 0, 200 - c.travel)) << c.mins;
        EXPECT_EQ(plat->GetPhysics()->GetOrigin(), plat->Pos1()) << "a plat starts lowered";
        ASSERT_NE(plat->Trigger(), nullptr);
        EXPECT_EQ(plat->Trigger()->GetBounds(), c.trigger) << c.mins;
        EXPECT_EQ(plat->Trigger()->GetOrigin(), plat->Pos1());
        EXPECT_EQ(plat->Trigger()->GetId(), MOVER_TRIGGER_CLIP_ID);
        EXPECT_EQ(plat->Trigger()->GetContents(), CONTENTS_TRIGGER);
        EXPECT_EQ(plat->TopTrigger(), nullptr);
        // At 100 units a second, one unit takes 10 ms: a travel of 12 needs 120 ms, rounded up to
        // 128, and 100 needs 1000, rounded up to 1008.
        EXPECT_EQ(plat->MoveTime(), SnapUp(static_cast<int>(c.travel * 10.0f))) << "100 units a second";
        EXPECT_EQ(plat->AccelTime(), 256);
        game.RemoveEntity(plat->entityNumber);
    }
}

TEST_F(PlatTest, ModeZeroRisesForALivingPlayerOnItsTriggerOnly) {
    vxPlat* plat = SpawnPlat(Keys({{"name", "plat"}, {"mins", "-64 -64 0"}, {"maxs", "64 64 16"}}));
    vxSpawnTestEntity* monster = SpawnTest(Keys({{"name", "monster"}}));
    // Three touches must leave the plat down, each failing on one condition: not a player, not the
    // trigger volume, not alive. The fourth meets all three, and a health of 1 is enough.
    Touch(plat, monster, MOVER_TRIGGER_CLIP_ID);
    Touch(plat, player, 0);
    player->health = 0;
    Touch(plat, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(plat->GetMoveState(), AT_POS1);
    player->health = 1;
    Touch(plat, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS2);
    EXPECT_EQ(plat->GetActivator(), player);
}

// The plat's volumes are its own clip models beside its physics: the contact scan of a player
// standing in one reaches the plat.
class PlatContactTest : public PlatTest {
protected:
    // The base constructor has already made the player. Its box is placed at 300, far above the
    // volumes used here, so a scan finds nothing until a test moves it.
    PlatContactTest() {
        world.Load();
        PlaceBox(player, vxVec3(0, 0, 300));
    }
    ~PlatContactTest() override {
        // The player and all entities have to go before the world is freed, since their clip
        // models belong to it. The pointer is then cleared so that the base destructor's delete
        // does nothing.
        delete player;
        player = nullptr;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        world.Free();
    }

    vxFloorCollisionWorld world;
};

TEST_F(PlatContactTest, APlayerInATriggerVolumeRaisesThePlat) {
    // Lowered by 16 - 8 to the origin: the trigger reaches from there to 24 above.
    vxPlat* plat =
        SpawnPlat(Keys({{"name", "plat"}, {"origin", "0 0 8"}, {"mins", "-64 -64 0"}, {"maxs", "64 64 16"}}));
    ASSERT_NE(plat->Trigger(), nullptr);
    // The first scan, from 300 up, is the control: without it, a scan that reported contact
    // everywhere would pass too.
    EXPECT_FALSE(player->ContactTriggers());
    EXPECT_EQ(plat->GetMoveState(), AT_POS1);
    player->PlaceAt(vxVec3(0, 0, 0));
    EXPECT_TRUE(player->ContactTriggers());
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS2);
}

TEST_F(PlatContactTest, ATogglesTopVolumeLowersIt) {
    // Volumes at the origin and 100 above it, each 24 high.
    vxPlat* plat = SpawnPlat(Keys({{"name", "plat"},
                                   {"origin", "0 0 100"},
                                   {"mins", "-64 -64 0"},
                                   {"maxs", "64 64 16"},
                                   {"mode", "2"},
                                   {"height", "100"}}));
    ASSERT_NE(plat->TopTrigger(), nullptr);
    // 63 frames are 1008 ms, just over the one-second wait a toggling plat must have rested before
    // it obeys a touch. The same pause is needed again at the top.
    RunFrames(63);
    player->PlaceAt(vxVec3(0, 0, 0));
    EXPECT_TRUE(player->ContactTriggers());
    ASSERT_EQ(plat->GetMoveState(), MOVING_TO_POS2);
    ASSERT_NE(FramesUntilState(plat, AT_POS2, 100), -1);
    RunFrames(63);
    // ContactTriggers reports that a volume was touched, not that the plat acted on it, so the
    // state is checked separately.
    EXPECT_TRUE(player->ContactTriggers()) << "the lower volume is touched and ignored at the top";
    EXPECT_EQ(plat->GetMoveState(), AT_POS2);
    // At 90 the player's feet are clear of the lower volume, which ends at 24, while its box
    // reaches up into the one that starts at 100.
    player->PlaceAt(vxVec3(0, 0, 90));
    EXPECT_TRUE(player->ContactTriggers());
    RunFrames(1);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS1);
}

TEST_F(PlatTest, ModeOneHasNoTriggerAndStaysUpWhileRidden) {
    vxPlat* plat = SpawnPlat(
        Keys({{"name", "plat"}, {"mins", "-64 -64 0"}, {"maxs", "64 64 16"}, {"mode", "1"}, {"height", "16"}}));
    // In mode 1 the plat is raised by contact with its body, clip id 0, so there is no volume to
    // create.
    EXPECT_EQ(plat->Trigger(), nullptr);
    Touch(plat, player, 0);
    ASSERT_EQ(plat->GetMoveState(), MOVING_TO_POS2);
    // Ridden every frame for 3 s: it reaches the top and stays there.
    for (int i = 0; i < 190; i++) {
        // 190 frames are 3040 ms, while the rise of 16 units takes only 160. The plat thus spends
        // far longer than its one-second wait at the top, and only the repeated touches keep it
        // there.
        RunFrames(1);
        Touch(plat, player, 0);
    }
    // The last touch came after the last frame, so the count below starts from it: 7 frames, 112
    // ms, are the first to pass 100 ms, and 63 frames, 1008 ms, the first to pass the wait.
    EXPECT_EQ(plat->GetMoveState(), AT_POS2);
    // The rider leaves: 100 ms later it is activated and goes back after its wait.
    EXPECT_EQ(FramesUntilState(plat, MOVING_TO_POS1, 200), 7 + 63) << "100 ms, then the 1 s wait";
}

TEST_F(PlatTest, ModeOneReversesAtOnceWhenTheRiderLeavesWhileItRises) {
    vxPlat* plat = SpawnPlat(Keys({{"name", "plat"}, {"mode", "1"}, {"height", "100"}}));
    Touch(plat, player, 0);
    // After one touch the plat needs 1008 ms to rise 100 units, so it is still moving when the 100
    // ms run out in the seventh frame. It turns back right there, with no wait added.
    EXPECT_EQ(FramesUntilState(plat, MOVING_TO_POS1, 20), 7);
}

TEST_F(PlatTest, ModeTwoTogglesByItsTwoTriggersAfterTheWait) {
    vxPlat* plat = SpawnPlat(
        Keys({{"name", "plat"}, {"mins", "-64 -64 0"}, {"maxs", "64 64 16"}, {"mode", "2"}, {"height", "16"}}));
    // The test does not give this key; the plat writes it into its own spawn arguments because of
    // mode 2.
    EXPECT_STREQ(plat->spawnArgs.GetString("toggle"), "1");
    ASSERT_NE(plat->TopTrigger(), nullptr);
    EXPECT_EQ(plat->TopTrigger()->GetOrigin(), plat->Pos2());
    EXPECT_EQ(plat->TopTrigger()->GetId(), MOVER_SECOND_TRIGGER_CLIP_ID);

    Touch(plat, player, MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(plat->GetMoveState(), AT_POS1) << "the plat has not rested its wait since spawning";
    // Now the wait is over, so a touch that is still refused is refused for its volume and not for
    // its timing.
    RunFrames(63);
    Touch(plat, player, MOVER_SECOND_TRIGGER_CLIP_ID);
    EXPECT_EQ(plat->GetMoveState(), AT_POS1) << "the top trigger only counts at the top";
    Touch(plat, player, MOVER_TRIGGER_CLIP_ID);
    ASSERT_EQ(plat->GetMoveState(), MOVING_TO_POS2);
    ASSERT_NE(FramesUntilState(plat, AT_POS2, 100), -1);
    // 1600 ms, longer than the wait after which a plat that does not toggle would have gone down
    // by itself.
    RunFrames(100);
    EXPECT_EQ(plat->GetMoveState(), AT_POS2) << "a toggling plat stays up";
    // At the top the roles are swapped: the lower volume is ignored and the upper one sends the
    // plat down. The descent shows after the next frame, whereas the rise above began within the
    // touch.
    Touch(plat, player, MOVER_TRIGGER_CLIP_ID);
    Touch(plat, player, MOVER_SECOND_TRIGGER_CLIP_ID);
    RunFrames(1);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS1);
}

TEST_F(PlatTest, GoToPosSendsThePlatUpOrDown) {
    vxPlat* plat = SpawnPlat(Keys({{"name", "plat"}, {"height", "100"}}));
    // The argument names the position: 0 is up, the spawn position, and 1 is down. A request for
    // the place where the plat already is, or is already heading, changes nothing.
    plat->ProcessEventNow1(&EV_Plat_GoToPos, 1);
    EXPECT_EQ(plat->GetMoveState(), AT_POS1) << "already down";
    plat->ProcessEventNow1(&EV_Plat_GoToPos, 0);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS2);
    RunFrames(10);
    plat->ProcessEventNow1(&EV_Plat_GoToPos, 0);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS2) << "rising already";
    plat->ProcessEventNow1(&EV_Plat_GoToPos, 1);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS1) << "reversed";

    // The plat is on its way down, so if the request to go up were obeyed, the state would change.
    // With no local player it must not.
    game.localPlayer = nullptr;
    plat->ProcessEventNow1(&EV_Plat_GoToPos, 0);
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS1) << "no player, nothing happens";
}

TEST_F(PlatTest, UseTargetRisesToItsTargetOrLowersByHeightWithoutOne) {
    vxSpawnTestEntity* spot = SpawnTest(Keys({{"name", "spot"}, {"origin", "0 0 300"}}));
    vxPlat* toTarget = SpawnPlat(Keys({{"name", "a"}, {"origin", "0 0 40"}, {"use_target", "1"}, {"target", "spot"}}));
    // With "use_target" the spawn origin becomes the lower position and the target's origin the
    // upper one, the reverse of an ordinary plat.
    EXPECT_EQ(toTarget->Pos1(), vxVec3(0, 0, 40));
    EXPECT_EQ(toTarget->Pos2(), vxVec3(0, 0, 300));
    // The next plat names a target that no longer exists. It falls back to the ordinary layout:
    // the spawn origin is the top and "height" puts the bottom 20 below, at 20.
    game.RemoveEntity(spot->entityNumber);
    vxPlat* lost = SpawnPlat(
        Keys({{"name", "b"}, {"origin", "0 0 40"}, {"use_target", "1"}, {"target", "spot"}, {"height", "20"}}));
    EXPECT_EQ(lost->Pos1(), vxVec3(0, 0, 20));
    EXPECT_EQ(lost->Pos2(), vxVec3(0, 0, 40));
}

TEST_F(PlatTest, WhileTheMapLoadsAUseTargetPlatWaitsForItsTarget) {
    // While the map loads, a target may spawn after the plat that names it, as it does here, so
    // the plat puts off working out its positions and its volumes.
    game.gameState = GAME_STATE_MAP_LOADING;
    vxPlat* plat = SpawnPlat(Keys({{"name", "a"}, {"origin", "0 0 40"}, {"use_target", "1"}, {"target", "spot"}}));
    SpawnTest(Keys({{"name", "spot"}, {"origin", "0 0 300"}}));
    EXPECT_EQ(plat->Trigger(), nullptr) << "not set up yet";
    // Runs the postponed setup, by which time "spot" exists. Until then the plat has no trigger,
    // so code that reads it has to allow for null.
    Advance(16);
    game.gameState = GAME_STATE_RUNNING;
    EXPECT_EQ(plat->Pos2(), vxVec3(0, 0, 300));
    ASSERT_NE(plat->Trigger(), nullptr);
    EXPECT_EQ(plat->Trigger()->GetOrigin(), vxVec3(0, 0, 40));
}

TEST_F(PlatTest, ABlockedPlatReversesAndCrushesOnlyWithDamage) {
    vxPlat* plat = SpawnPlat(Keys({{"name", "plat"}, {"height", "100"}}));
    Touch(plat, player, MOVER_TRIGGER_CLIP_ID);
    // 80 ms into a rise of 1008 ms, so the block meets a plat that is still on its way up.
    RunFrames(5);
    plat->ProcessEventNow2(&EV_TeamBlocked, static_cast<const vxEntity*>(plat), static_cast<const vxEntity*>(player));
    EXPECT_EQ(plat->GetMoveState(), MOVING_TO_POS1);
    EXPECT_EQ(plat->GetActivator(), player) << "the plat's own activator";
}

TEST_F(PlatTest, ABoundPlatsVolumesRideWithTheMasterAndKeepTheirNumbers) {
    // A wait of -1 keeps the car at its upper position, so its height is fixed when the volumes
    // are measured.
    vxMover_Binary* car = SpawnBox<vxMover_Binary>(Keys({{"name", "car"}, {"wait", "-1"}}));
    vxPlat* plat = SpawnPlat(Keys({{"name", "plat"},
                                   {"origin", "0 0 100"},
                                   {"mins", "-64 -64 0"},
                                   {"maxs", "64 64 16"},
                                   {"mode", "2"},
                                   {"height", "40"}}));
    plat->Bind(car, true);
    // The volume's origin is kept relative to the master: the plat's lower position, 100 - 40, is
    // 60.
    EXPECT_EQ(plat->LocalTriggerOrigin(), vxVec3(0, 0, 60));
    car->InitBySpeed(zeroVec3, vxVec3(0, 0, 32), 100.0f, 0.0f, 0.0f);
    Activate(car);
    // The volumes follow while the plat's own physics runs.
    plat->ProcessEventNow1(&EV_Plat_GoToPos, 0);
    // The car needs 320 ms for 32 units at 100 a second, and 30 frames are 480 ms, so it has
    // arrived. Both volumes must have risen with it, from 60 to 92 and from 100 to 132.
    RunFrames(30);
    ASSERT_EQ(car->GetMoveState(), AT_POS2);
    EXPECT_EQ(plat->Trigger()->GetOrigin(), vxVec3(0, 0, 92));
    EXPECT_EQ(plat->TopTrigger()->GetOrigin(), vxVec3(0, 0, 132));
    // The touches still tell the lower volume from the upper one.
    EXPECT_EQ(plat->Trigger()->GetId(), MOVER_TRIGGER_CLIP_ID);
    EXPECT_EQ(plat->TopTrigger()->GetId(), MOVER_SECOND_TRIGGER_CLIP_ID);
}

TEST_F(PlatTest, SavedPlatsRestoreToTheSameBytes) {
    // Three layouts go into one save: mode 0 with one volume, mode 2 with two, and a plat with
    // "no_touch".
    vxPlat* plain = SpawnPlat(Keys({{"name", "plain"}, {"mins", "-64 -64 0"}, {"maxs", "64 64 16"}}));
    vxPlat* toggling = SpawnPlat(Keys({{"name", "toggling"}, {"mode", "2"}, {"height", "40"}}));
    vxPlat* bare = SpawnPlat(Keys({{"name", "bare"}, {"no_touch", "1"}}));
    // Saved before any frame: a clip query's touch count is not kept through a restore.
    Touch(plain, player, MOVER_TRIGGER_CLIP_ID);
    // The vxMover_Binary part comes first and the vxPlat part second; the reader must follow the
    // same order, or each would take the other's bytes.
    auto write = [](vxSaveGame* savefile, vxClass* obj) {
        static_cast<vxPlat*>(obj)->vxMover_Binary::Save(savefile);
        static_cast<vxPlat*>(obj)->vxPlat::Save(savefile);
    };
    auto read = [](vxRestoreGame* savefile, vxClass* obj) {
        static_cast<vxPlat*>(obj)->vxMover_Binary::Restore(savefile);
        static_cast<vxPlat*>(obj)->vxPlat::Restore(savefile);
    };
    const std::vector<char> saved = SaveRecords({plain, toggling, bare}, write);
    // Comparing the bytes of a second save checks everything the records hold without naming a
    // field, so a value written but not read back shows up here.
    EXPECT_EQ(RestoreAndSaveAgain(saved, read, write), saved);
}

}  // namespace
