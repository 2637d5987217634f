// The entity object model: construction, the flag word, the abstract class record, handles,
// destruction with its delete message, and the camera target held as a handle.
#include <gtest/gtest.h>

#include "core/lib/BitMsg.h"
#include "game/gamesys/Event.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

// The entity is a local that never goes through SpawnTest, so the expected values come from
// construction alone. A change to a constructor default has to be matched here.
TEST_F(EntityTest, AFreshEntityHasItsInitialValues) {
    vxSpawnTestEntity ent;
    EXPECT_EQ(ent.entityNumber, ENTITYNUM_NONE);
    EXPECT_EQ(ent.entityDefNumber, -1);
    EXPECT_EQ(ent.snapshotSequence, -1);
    EXPECT_EQ(ent.snapshotBits, 0);
    EXPECT_STREQ(ent.Name(), "");
    EXPECT_EQ(ent.thinkFlags, 0);
    EXPECT_EQ(ent.dormantStart, 0);
    EXPECT_FALSE(ent.cinematic);
    EXPECT_EQ(ent.renderView, nullptr);
    EXPECT_EQ(ent.health, 0);
    // Only neverDormant of the twelve flags.
    EXPECT_EQ(ent.entityFlags.ToWord(), 1u << 23);
    EXPECT_EQ(ent.ModelHandle(), -1);
    EXPECT_EQ(ent.PostHandle(), -1);
    EXPECT_EQ(ent.RawNumAreas(), -1);
    EXPECT_EQ(ent.PhysicsObject(), nullptr);
    EXPECT_EQ(ent.GetBindJoint(), -1);
    EXPECT_EQ(ent.GetBindBody(), -1);
    EXPECT_FALSE(ent.IsActive());
    EXPECT_FALSE(ent.IsBound());
    // With entityDefNumber at -1 there is no declaration to name, and the placeholder text comes
    // back instead of a null or empty string.
    EXPECT_STREQ(ent.EntityDefName(), "*unknown*");
}

// Each row sets one flag through a captureless lambda, which converts to the plain function
// pointer in the table. The position of a flag in the word is fixed: notarget gives 0x80000000 and
// networkSync 0x00100000, so moving or inserting a flag changes the word.
TEST_F(EntityTest, FlagsTakeBits31To20InDeclarationOrder) {
    vxEntity::entityFlags_s flags;
    const struct {
        const char* name;
        int bit;
        void (*set)(vxEntity::entityFlags_s&);
    } cases[] = {
        {"notarget", 31, [](vxEntity::entityFlags_s& f) { f.notarget = true; }},
        {"noknockback", 30, [](vxEntity::entityFlags_s& f) { f.noknockback = true; }},
        {"takedamage", 29, [](vxEntity::entityFlags_s& f) { f.takedamage = true; }},
        {"hidden", 28, [](vxEntity::entityFlags_s& f) { f.hidden = true; }},
        {"bindOrientated", 27, [](vxEntity::entityFlags_s& f) { f.bindOrientated = true; }},
        {"solidForTeam", 26, [](vxEntity::entityFlags_s& f) { f.solidForTeam = true; }},
        {"forcePhysicsUpdate", 25, [](vxEntity::entityFlags_s& f) { f.forcePhysicsUpdate = true; }},
        {"selected", 24, [](vxEntity::entityFlags_s& f) { f.selected = true; }},
        {"neverDormant", 23, [](vxEntity::entityFlags_s& f) { f.neverDormant = true; }},
        {"isDormant", 22, [](vxEntity::entityFlags_s& f) { f.isDormant = true; }},
        {"hasAwakened", 21, [](vxEntity::entityFlags_s& f) { f.hasAwakened = true; }},
        {"networkSync", 20, [](vxEntity::entityFlags_s& f) { f.networkSync = true; }},
    };
    for (const auto& c : cases) {
        // The same flags object serves every row. Without this reset the second row would still
        // hold bit 31 and read 0xc0000000 instead of 0x40000000.
        flags.FromWord(0);
        c.set(flags);
        EXPECT_EQ(flags.ToWord(), 1u << c.bit) << c.name;
        vxEntity::entityFlags_s back;
        // The word is read into a second object and written out again, so FromWord and ToWord must
        // agree on the place of each flag.
        back.FromWord(flags.ToWord());
        EXPECT_EQ(back.ToWord(), flags.ToWord()) << c.name;
    }
    // The low bits carry nothing.
    flags.FromWord(0xffffffffu);
    // Twelve flags fill bits 31 to 20, so a word of all ones comes back with its lower 20 bits
    // cleared.
    EXPECT_EQ(flags.ToWord(), 0xfff00000u);
}

TEST_F(EntityTest, TheBaseClassIsNotCreatedByName) {
    // The message is compared character for character, so any edit to its wording fails here.
    EXPECT_EQ(ErrorOf([] { vxClass::CreateByName("vxEntity"); }), "Cannot instanciate abstract class vxEntity.");
}

TEST_F(EntityTest, AHandleResolvesOnlyWhileTheSpawnCountMatches) {
    vxSpawnTestEntity* ent = SpawnTest(Keys({{"name", "crate"}}));
    ASSERT_NE(ent, nullptr);
    // The number is copied while the entity still exists, because it is needed after the removal
    // below.
    const int number = ent->entityNumber;
    vxEntityPtr<vxEntity> handle;
    handle = ent;
    // The slot number sits in the low 12 bits and the spawn count above it. Slot 5 with count 3
    // would give 5 | 12288 = 12293.
    EXPECT_EQ(handle.GetSpawnId(), number | (game.spawnIds[number] << 12));
    EXPECT_EQ(handle.GetEntity(), ent);

    game.RemoveEntity(number);
    vxSpawnTestEntity* other = SpawnTest(Keys({{"name", "other"}}));
    // This has to hold for the next check to mean anything: in another slot, a null result could
    // come from the old slot being empty rather than from the changed spawn count.
    ASSERT_EQ(other->entityNumber, number);  // the slot is reused
    EXPECT_EQ(handle.GetEntity(), nullptr);
}

// The delete message goes out only for network-synchronised entities past the client slots,
// never from a client or while the map shuts down.
TEST_F(EntityTest, TheDeleteMessageCarriesTypeAndHandle) {
    // Slots 31 and 32 pin the boundary. The three rows at slot 40 each break one other condition:
    // no sync, a client, or map shutdown.
    const struct {
        int slot;
        bool sync;
        bool client;
        vxGameState state;
        bool sent;
    } cases[] = {
        {31, true, false, GAME_STATE_RUNNING, false},      {32, true, false, GAME_STATE_RUNNING, true},
        {40, false, false, GAME_STATE_RUNNING, false},     {40, true, true, GAME_STATE_RUNNING, false},
        {40, true, false, GAME_STATE_MAP_SHUTDOWN, false},
    };
    for (const auto& c : cases) {
        game.reliableMessages.clear();
        game.isClient = c.client;
        const std::string slot = std::to_string(c.slot);
        vxSpawnTestEntity* ent = SpawnTest(Keys({{"spawn_entnum", slot.c_str()}, {"networkSync", c.sync ? "1" : "0"}}));
        ASSERT_NE(ent, nullptr);
        // The handle is taken before the removal, since it depends on the spawn count held for the
        // slot, which removal resets.
        const int handle = game.EntityHandle(ent);
        // The state changes only after the spawn, so just the removal runs under it.
        game.gameState = c.state;
        game.RemoveEntity(c.slot);
        // Both settings are restored before the assertion, which leaves the test body on failure,
        // and before the next row spawns its entity.
        game.gameState = GAME_STATE_RUNNING;
        game.isClient = false;
        ASSERT_EQ(game.reliableMessages.size(), c.sent ? 1u : 0u) << c.slot;
        if (!c.sent) {
            continue;
        }
        const std::vector<unsigned char>& bytes = game.reliableMessages[0].second;
        EXPECT_EQ(game.reliableMessages[0].first, -1);
        // One byte for the message type and four for the handle make the five bytes, read back
        // below in that order.
        ASSERT_EQ(bytes.size(), 5u);
        vxBitMsg msg;
        msg.Init(bytes.data(), static_cast<int>(bytes.size()));
        msg.SetSize(static_cast<int>(bytes.size()));
        EXPECT_EQ(msg.ReadByte(), 3);
        EXPECT_EQ(msg.ReadBits(32), handle);
    }
}

TEST_F(EntityTest, DestructionLeavesTheTableTheNameHashAndTheRenderWorld) {
    AddModel("models/box", vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
    vxSpawnTestEntity* ent = SpawnTest(Keys({{"name", "crate"}, {"model", "models/box"}}));
    ASSERT_NE(ent, nullptr);
    // Presenting gives the entity its render handle, 1 here, which the "free 1" call checked below
    // must match.
    ent->Present();
    ASSERT_EQ(ent->ModelHandle(), 1);
    const int number = ent->entityNumber;
    game.RemoveEntity(number);
    EXPECT_EQ(game.FindEntityByName("crate"), nullptr);
    EXPECT_EQ(game.spawnIds[number], -1);
    EXPECT_EQ(renderWorld.calls.back(), "free 1");
    EXPECT_EQ(game.activeEntities.Next(), nullptr);
}

TEST_F(EntityTest, MembersBoundDirectlyAreRemovedAtTheNextEventService) {
    vxSpawnTestEntity* master = SpawnTest(Keys({{"name", "master"}}));
    vxSpawnTestEntity* rider = SpawnTest(Keys({{"name", "rider"}}));
    vxSpawnTestEntity* passenger = SpawnTest(Keys({{"name", "passenger"}}));
    rider->JoinAfter(master, master);
    // The team order is now master, rider, passenger, with the passenger bound to the rider and
    // not to the master.
    passenger->JoinAfter(master, rider);
    const int riderNumber = rider->entityNumber;
    game.RemoveEntity(master->entityNumber);
    // The rider leaves the team with its passenger, unbound, and goes one service later.
    EXPECT_FALSE(rider->IsBound());
    EXPECT_EQ(rider->GetTeamMaster(), rider);
    EXPECT_EQ(rider->GetNextTeamEntity(), passenger);
    // The rider still occupies its slot here, as its removal waits for the event service.
    ASSERT_EQ(game.entities[riderNumber], rider);
    EXPECT_EQ(game.FindEntityByName("passenger"), passenger);
    // The rider goes, and with it the passenger bound directly to it.
    vxEvent::ServiceEvents();
    EXPECT_EQ(game.entities[riderNumber], nullptr);
    // The passenger is looked up by name, so its old pointer is not dereferenced after the
    // removal.
    EXPECT_EQ(game.FindEntityByName("passenger"), nullptr);
}

// A removed camera target is never followed: the handle stops resolving.
TEST_F(EntityTest, ACameraTargetRemovedIsNoLongerFollowed) {
    AddModel("models/screen", vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
    vxSpawnTestEntity* camera = SpawnTest(Keys({{"name", "cam"}}));
    vxSpawnTestEntity* screen =
        SpawnTest(Keys({{"name", "screen"}, {"model", "models/screen"}, {"cameraTarget", "cam"}}));
    vxEvent::ServiceEvents();
    game.fakeVisibility = true;
    game.entitiesInPVS = true;
    screen->Present();
    EXPECT_NE(screen->Render().remoteRenderView, nullptr);

    game.RemoveEntity(camera->entityNumber);
    // The view left by the first Present is cleared by hand, so a non-null value at the end could
    // only come from the second one.
    screen->Render().remoteRenderView = nullptr;
    screen->SetColor(1, 0, 0);
    screen->Present();
    EXPECT_EQ(screen->Render().remoteRenderView, nullptr);
    EXPECT_EQ(screen->cameraTarget.GetEntity(), nullptr);
}

}  // namespace
