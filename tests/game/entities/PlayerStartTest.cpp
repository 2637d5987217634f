// Player starts (plain, staged and camera teleports), activators and path corners, and the
// registration of the miscellaneous map classes.
#include <gtest/gtest.h>

#include "game/entities/Beam.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/PortalEntities.h"
#include "game/entities/StaticEntity.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Drives player starts through a recording player and a recorded sound fake, so each test compares
// whole lists of calls in order rather than final state alone. Which teleport a start performs
// depends on its keys: visualFx gives the staged one, a visualView that names an entity gives the
// camera one, and everything else here moves the player at once.
class PlayerStartTest : public MapEntityTest {
protected:
    // Runs the handler inside this call instead of queueing it, so the immediate effects can be
    // checked without advancing the clock. Work the handler posts for later still needs Advance.
    void Activate(vxEntity* ent, vxEntity* activator) { ent->ProcessEventNow1(&EV_Activate, activator); }
};

// Follows one activation through the stage counter. A delay of 2 seconds puts the second stage at
// 2000 ms, and its fade of 0.25 seconds puts the third 250 ms after that.
TEST_F(PlayerStartTest, TheStagedTeleportRunsItsThreeStagesOnTheClock) {
    vxRecordingPlayer* player = SpawnPlayer();
    ASSERT_NE(player, nullptr);
    vxPlayerStart* start = Spawn<vxPlayerStart>(
        Keys({{"origin", "100 0 0"}, {"visualFx", "1"}, {"teleportDelay", "2"}, {"mtr_teleportFx", "textures/tele"}}));
    Activate(start, player);
    EXPECT_EQ(player->calls, (Calls{"flash 125", "influence 3", "visuals textures/tele 0"}));
    EXPECT_EQ(sounds.calls, (Calls{"class 0 -20 2"}));
    EXPECT_EQ(start->TeleportStage(), 1);

    // Both logs are emptied so that the next comparisons see only what the later stages add.
    player->calls.clear();
    sounds.calls.clear();
    // 1984 is one 16 ms step short of 2000, so a stage that ran early would show up here.
    Advance(1984);
    EXPECT_TRUE(sounds.calls.empty()) << "the second stage waits the whole delay";
    Advance(16);
    EXPECT_EQ(sounds.calls, (Calls{"class 0 0 0.25"}));
    EXPECT_TRUE(player->calls.empty());

    // 240 ms is still before the 250 ms mark, and the next 16 ms step reaches 256 and crosses it.
    Advance(240);
    EXPECT_TRUE(player->calls.empty());
    Advance(16);
    // The order matters: the visuals are taken off first, the player is moved next, and the
    // influence level is released last. The counter is then back at 0, ready for another
    // activation.
    EXPECT_EQ(player->calls, (Calls{"visuals none 0", "teleport 100 0 0", "influence 0"}));
    EXPECT_EQ(start->TeleportStage(), 0);
}

// The stage event is called directly because activation by a non-player turns to the local player,
// which would keep this entity from reaching the handler. The handler must leave before it
// advances the stage or touches the sound.
TEST_F(PlayerStartTest, AStageForANonPlayerOnlyWarns) {
    vxPlayerStart* start = Spawn<vxPlayerStart>(Keys({{"visualFx", "1"}}));
    vxEntity* other = SpawnTest(Keys({}));
    start->Event_TeleportStage(other);
    EXPECT_EQ(game.warnings, (Calls{"vxPlayerStart::Event_TeleportStage: entity is not an vxPlayer\n"}));
    EXPECT_EQ(start->TeleportStage(), 0);
    EXPECT_TRUE(sounds.calls.empty());
}

TEST_F(PlayerStartTest, TheCameraArrivalPostsExitTeleporterOnlyOffClients) {
    vxEntity* view = SpawnTest(Keys({{"name", "overlook"}}));
    ASSERT_NE(view, nullptr);
    // Each pass spawns its own player and start, so the call list of the second pass holds nothing
    // from the first.
    for (bool client : {false, true}) {
        SCOPED_TRACE(client ? "client" : "server");
        game.isClient = client;
        vxRecordingPlayer* player = SpawnPlayer();
        vxPlayerStart* start = Spawn<vxPlayerStart>(
            Keys({{"origin", "5 6 7"}, {"angle", "90"}, {"visualEffect", "1.5"}, {"visualView", "overlook"}}));
        Activate(start, player);
        EXPECT_EQ(player->calls, (Calls{"teleport 5 6 7", "camera overlook"}));
        // The camera arrival passes zero angles although the start has a yaw of 90. The start
        // itself is handed over as the destination instead, the reverse of the plain teleport,
        // which passes the yaw and no destination.
        EXPECT_EQ(player->teleportAngles, vxAngles(0, 0, 0));
        EXPECT_EQ(player->teleportDestination, start);
        // The 1.5 seconds of visualEffect become 1500 ms on the server. PostedAt gives -1 when the
        // event is not queued, as is expected on a client.
        EXPECT_EQ(PostedAt(player, &EV_Player_ExitTeleporter), client ? -1 : game.time + 1500);
    }
}

// The view name matches no entity, so the start falls back to the plain teleport even though
// visualEffect is set.
TEST_F(PlayerStartTest, APlainTeleportTakesTheStartsAnglesAndPushInMultiplayer) {
    game.isMultiplayer = true;
    vxRecordingPlayer* player = SpawnPlayer();
    // A velocity other than zero is set first, so that the zero at the end proves the push of 0
    // replaced it and did not merely leave it alone.
    player->PhysicsObject()->SetLinearVelocity(vxVec3(9, 9, 9));
    vxPlayerStart* start = Spawn<vxPlayerStart>(
        Keys({{"origin", "1 2 3"}, {"angle", "90"}, {"push", "0"}, {"visualView", "nobody"}, {"visualEffect", "2"}}));
    Activate(start, player);
    EXPECT_EQ(player->calls, (Calls{"teleport 1 2 3"}));
    EXPECT_NEAR(player->teleportAngles.yaw, 90.0f, 1e-4f);
    EXPECT_EQ(player->teleportDestination, nullptr);
    EXPECT_EQ(player->PhysicsObject()->GetLinearVelocity(), vxVec3(0, 0, 0));
}

TEST_F(PlayerStartTest, ActivationByANonPlayerUsesTheLocalPlayer) {
    vxPlayerStart* start = Spawn<vxPlayerStart>(Keys({{"origin", "1 1 1"}}));
    Activate(start, nullptr);  // no local player: nothing
    // The player is spawned after the first activation, so the single teleport recorded below can
    // come only from the second.
    vxRecordingPlayer* player = SpawnPlayer();
    game.localPlayer = player;
    Activate(start, SpawnTest(Keys({})));
    EXPECT_EQ(player->calls, (Calls{"teleport 1 1 1"}));
}

TEST_F(PlayerStartTest, TheClientEventNamesThePlayerInTwelveBits) {
    vxRecordingPlayer* player = SpawnPlayer();
    vxEntity* other = SpawnTest(Keys({}));
    vxPlayerStart* start = Spawn<vxPlayerStart>(Keys({{"origin", "4 4 4"}}));
    // The non-player goes first. Its event must still be reported as handled, yet leave the
    // player's call list empty.
    for (vxEntity* named : {other, static_cast<vxEntity*>(player)}) {
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // The reader must take the same 12 bits, which hold entity numbers from 0 to 4095. Writer
        // and reader have to change together.
        msg.WriteBits(named->entityNumber, 12);
        msg.BeginReading();
        EXPECT_TRUE(start->ClientReceiveEvent(vxPlayerStart::EVENT_TELEPORTPLAYER, game.time, msg));
        // The count is in whole bytes: 12 bits round up to 2.
        EXPECT_EQ(msg.GetReadCount(), 2);
    }
    EXPECT_EQ(player->calls, (Calls{"teleport 4 4 4"})) << "only the player teleports";
    vxBitMsg empty;
    byte none[1];
    // A message of length 0 has no entity number to read. The handler must cope with that and
    // still report the event as handled.
    empty.Init(none, 0);
    EXPECT_TRUE(start->ClientReceiveEvent(vxPlayerStart::EVENT_TELEPORTPLAYER, game.time, empty)) << "a short event";
}

class ActivatorTest : public MapEntityTest {};

TEST_F(ActivatorTest, ItIsAnInvisibleBoxThatBlocksNothing) {
    vxActivator* activator = Spawn<vxActivator>(Keys({{"origin", "0 0 0"}}));
    ASSERT_NE(activator, nullptr);
    EXPECT_EQ(activator->PhysicsObject()->GetContents(), 0);
    EXPECT_EQ(activator->PhysicsObject()->GetBounds(), vxBounds(vxVec3(-4, -4, -4), vxVec3(4, 4, 4)));
    EXPECT_TRUE(activator->thinkFlags & THINK_LOGIC);
}

// The index into on is the number of activations so far. With start_off 1 the states run off, on,
// off.
TEST_F(ActivatorTest, StartOffAndActivationToggleThinking) {
    struct Case {
        const char* startOff;
        bool on[3];  // after spawn, one and two activations
    } cases[] = {{"0", {true, false, true}}, {"1", {false, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startOff);
        vxActivator* activator = Spawn<vxActivator>(Keys({{"start_off", c.startOff}}));
        for (int i = 0; i < 3; i++) {
            if (i) {
                activator->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
            }
            EXPECT_EQ((activator->thinkFlags & THINK_LOGIC) != 0, c.on[i]) << i;
        }
    }
}

// The second activator is spawned with different keys, so equal bytes at the end show that the
// record, and not the copy's own spawn, decides its state.
TEST_F(ActivatorTest, ARestoredActivatorKeepsItsThinkBits) {
    vxActivator* activator = Spawn<vxActivator>(Keys({{"stay_on", "1"}}));
    activator->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));  // switched off
    const std::vector<char> saved = SavedRecord(*activator);
    vxActivator* restored = Spawn<vxActivator>(Keys({{"start_off", "1"}}));
    RestoreRecord(*restored, saved);
    EXPECT_FALSE(restored->thinkFlags & THINK_LOGIC) << "switched off before the save, off after it";
    EXPECT_EQ(SavedRecord(*restored), saved);
}

class PathCornerTest : public MapEntityTest {};

TEST_F(PathCornerTest, RandomPathDrawsOnlyAmongOtherPathCorners) {
    Spawn<vxPathCorner>(Keys({{"name", "a"}}));
    Spawn<vxPathCorner>(Keys({{"name", "b"}}));
    SpawnTest(Keys({{"name", "plain"}}));
    vxPathCorner* ignored = Spawn<vxPathCorner>(Keys({{"name", "c"}}));
    vxPathCorner* source =
        Spawn<vxPathCorner>(Keys({{"target", "a"}, {"target1", "plain"}, {"target2", "b"}, {"target3", "c"}}));
    // The target names are resolved through the event queue, so it has to be serviced before the
    // target list is read.
    vxEvent::ServiceEvents();
    ASSERT_EQ(source->targets.Num(), 4);
    for (int seed : {0, 1, 2, 3, 77}) {
        game.random.SetSeed(seed);
        // A second generator with the same seed predicts the draw. Of the four targets, plain is
        // no path corner and c is ignored, which leaves a at index 0 and b at index 1.
        vxRandom expectedDraw(seed);
        const char* expected = expectedDraw.RandomInt() % 2 ? "b" : "a";
        vxPathCorner* next = vxPathCorner::RandomPath(source, ignored);
        ASSERT_NE(next, nullptr);
        EXPECT_STREQ(next->Name(), expected);
        EXPECT_EQ(game.random.GetSeed(), expectedDraw.GetSeed()) << "one draw";
    }
    // This corner has no targets, so there is nothing to choose from and the result is null.
    EXPECT_EQ(vxPathCorner::RandomPath(ignored, nullptr), nullptr);
}

// The plain entity is there to show that it gets no box, as a single call is expected. The bounds
// stay relative to the corner and the origin is passed separately.
TEST_F(PathCornerTest, DebugBoxesAreRedAroundEachCorner) {
    Spawn<vxPathCorner>(Keys({{"origin", "10 0 0"}}));
    SpawnTest(Keys({}));
    vxPathCorner::DrawDebugInfo();
    EXPECT_EQ(mapWorld.mapCalls, (Calls{"box 1001 -4 -4 -8 4 4 64 at 10 0 0 life 0"}));
}

class MiscClassesTest : public MapEntityTest {};

TEST_F(MiscClassesTest, TheRegisteredClassesHaveTheirSuperclasses) {
    // The super column holds the direct parent, not just some ancestor, so vxFuncSplat lists
    // vxFuncEmitter rather than vxStaticEntity. A new class in the middle of a chain changes the
    // row of its children.
    const struct {
        const vxClassRecord* type;
        const char* super;
    } table[] = {{&vxSpawnableEntity::Type, "vxEntity"},
                 {&vxPlayerStart::Type, "vxEntity"},
                 {&vxActivator::Type, "vxEntity"},
                 {&vxPathCorner::Type, "vxEntity"},
                 {&vxStaticEntity::Type, "vxEntity"},
                 {&vxFuncEmitter::Type, "vxStaticEntity"},
                 {&vxFuncSplat::Type, "vxFuncEmitter"},
                 {&vxFuncSmoke::Type, "vxEntity"},
                 {&vxTextEntity::Type, "vxEntity"},
                 {&vxVacuumSeparatorEntity::Type, "vxEntity"},
                 {&vxLocationSeparatorEntity::Type, "vxEntity"},
                 {&vxVacuumEntity::Type, "vxEntity"},
                 {&vxLocationEntity::Type, "vxEntity"},
                 {&vxBeam::Type, "vxEntity"},
                 {&vxFuncPortal::Type, "vxEntity"},
                 {&vxFuncAASPortal::Type, "vxEntity"},
                 {&vxFuncAASObstacle::Type, "vxEntity"},
                 {&vxPortalSky::Type, "vxEntity"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.type->classname);
        EXPECT_STREQ(row.type->superclass, row.super);
        ASSERT_NE(row.type->super, nullptr);
        EXPECT_TRUE(row.type->IsType(*vxClassRecord::FindByName(row.super)));
        vxEntity* ent = SpawnClass(row.type->classname, Keys({{"name", "probe"}}));
        ASSERT_NE(ent, nullptr);
        // Compares the record itself, so a class that reports its parent's type would fail here
        // even though it spawned.
        EXPECT_EQ(ent->GetType(), row.type);
        // Frees the name probe for the next row.
        game.RemoveEntity(ent->entityNumber);
    }
}

}  // namespace
