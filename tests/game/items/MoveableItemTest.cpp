// Moveable items over a floor of the real collision models: the body and its clamps, the
// trigger that follows it, pickup and a respawn that can be picked up again, the missing
// collision model, gib, save and snapshot, and the drop service's moveable branch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/Lib.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/items/ItemKinds.h"
#include "game/items/MoveableItem.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "tests/game/TestEntities.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Taken before any fixture replaces it; the address is set at constant initialisation.
vxCollisionModelManager* const realCollision = collisionModelManager;

// A box brush: each face plane written as normal and distance, normals pointing out.
std::string Brush(int x0, int x1, int y0, int y1, int z0, int z1) {
    // A row a b c d is the plane a*x + b*y + c*z + d = 0, negative inside the brush. For the
    // crate, x0 is -4 and x1 is 4: row one, 1 0 0 -4, is the face x = 4, and row two, -1 0 0 -4,
    // the face x = -4. The upper bounds are negated and the lower ones are not because the lower
    // faces' normals already point the other way.
    const int planes[6][4] = {{1, 0, 0, -x1}, {-1, 0, 0, x0}, {0, 1, 0, -y1},
                              {0, -1, 0, y0}, {0, 0, 1, -z1}, {0, 0, -1, z0}};
    std::string text = "{\n brushDef3\n {\n";
    for (const auto& p : planes) {
        text += "  ( " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
                std::to_string(p[3]) + " ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n";
    }
    return text + " }\n}\n";
}

// The real collision models over a floor whose top is at z -500, with the 8-unit crate model.
class vxCrateCollisionWorld {
public:
    // The scoped globals hold pointers to the materials and files. Those are declared first, so
    // they are destroyed last and the globals never outlive what they point to.
    vxCrateCollisionWorld()
        : installedCollision(collisionModelManager, realCollision),
          installedMaterials(collisionMaterials, &materials),
          installedFiles(fileSystem, &files),
          installedLibFiles(vxLib::fileSystem, &files) {}
    // Kept apart from the constructor because ASSERT_TRUE returns from the function it is in,
    // which needs a void one. A map that does not parse therefore never reaches the collision
    // models.
    void Load() {
        // The first entity is the floor, 2048 units wide and 100 thick. The second exists for its
        // "model" key: that is the name the spawned items ask for, and its brush is the 8-unit box
        // they collide with.
        files.files["maps/crate.map"] =
            "Version 2\n{\n\"classname\" \"worldspawn\"\n" + Brush(-1024, 1024, -1024, 1024, -600, -500) + "}\n" +
            "{\n\"classname\" \"func_static\"\n\"model\" \"models/crate\"\n" + Brush(-4, 4, -4, 4, -4, 4) + "}\n";
        ASSERT_TRUE(map.Parse("maps/crate.map"));
        // The models are loaded before the clip world is set up, and Free takes the two down in
        // the reverse order.
        collisionModelManager->LoadMap(&map);
        gameLocal->clip.Init();
    }
    // Call this only when no entity is left, since entities own clip models that belong to the
    // clip world shut down here.
    void Free() {
        gameLocal->clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
        collisionModelManager->FreeMap();
    }

private:
    vxPhysicsTestMaterials materials;
    vxPhysicsTestFiles files;
    vxMapFile map;
    vxScopedGlobal<vxCollisionModelManager> installedCollision;
    vxScopedGlobal<vxCollisionMaterials> installedMaterials;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxLibFileSystem> installedLibFiles;
};

class MoveableItemTest : public MapEntityTest {
protected:
    MoveableItemTest() {
        // The world comes first, so whatever spawns after it finds the floor and the crate's
        // collision model loaded.
        world.Load();
        game.gravity.Set(0, 0, -1066);
        game.spawnForReal = true;
        // The same 8-unit box as the crate's brush in the map, so the drawn and the solid model
        // agree.
        AddModel("models/crate", vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
        player = SpawnPlayer();
        player->health = 100;
    }
    // This body runs before any member or the base is destroyed, so the entities, the player among
    // them, go while the clip world and the installed globals are still there. Only then are the
    // leftover events dropped and the world freed.
    ~MoveableItemTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        world.Free();
    }
    // The given keys are set over the defaults, so a test can replace the model or the carry flag.
    // The cast is unchecked: spawnclass must name vxMoveableItem or a class derived from it.
    vxMoveableItem* SpawnMoveable(std::initializer_list<std::pair<const char*, const char*>> keys,
                                  const char* spawnclass = "vxMoveableItem") {
        vxDict args = Keys({{"model", "models/crate"}, {"inv_carry", "1"}, {"inv_name", "Crate"}});
        for (const auto& kv : keys) {
            args.Set(kv.first, kv.second);
        }
        return static_cast<vxMoveableItem*>(SpawnClass(spawnclass, args));
    }
    // Runs the touch handler at once and without a trace, so a test can check the result on its
    // next line.
    void Touch(vxEntity* item) {
        item->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(player)),
                               vxEventArg(static_cast<vxTraceResult*>(nullptr)));
    }
    // Whether a trigger of the item is found around the point, as a walking player finds it.
    bool TriggerAt(const vxMoveableItem* item, const vxVec3& point) {
        vxClipModel* found[16];
        // A box of 2 units around the point. The search asks for trigger contents only, so a
        // trigger whose contents were cleared by a pickup is not found even where it still stands.
        const vxBounds around(point - vxVec3(1, 1, 1), point + vxVec3(1, 1, 1));
        const int n = game.clip.ClipModelsTouchingBounds(around, CONTENTS_TRIGGER, found, 16);
        for (int i = 0; i < n; i++) {
            if (found[i]->GetEntity() == item) {
                return true;
            }
        }
        return false;
    }

    vxCrateCollisionWorld world;
    vxRecordingPlayer* player = nullptr;
};

TEST_F(MoveableItemTest, TheBodyTakesTheKeysClampedAndTheTriggerIsABox) {
    // Row one keeps its values. In row two density 0 is raised to 0.001, which is 0.002 of the
    // default 0.5; in row three 5000 is cut to 1000, which is 2000 times the default. Friction and
    // bounce are held between 0 and 1.
    const struct {
        const char* density;
        const char* friction;
        const char* bouncyness;
        float wantFriction;
        float wantBounce;
        float wantMassFactor;  // mass over the default density's mass
    } cases[] = {
        {"0.5", "0.05", "0.6", 0.05f, 0.6f, 1.0f},
        {"0", "2", "-1", 1.0f, 0.0f, 0.002f},
        {"5000", "-3", "7", 0.0f, 1.0f, 2000.0f},
    };
    // The crate's volume is the same for each item, so dividing by this mass leaves the ratio of
    // the densities alone.
    const float defaultMass = SpawnMoveable({{"origin", "0 0 0"}})->Body().GetMass();
    ASSERT_GT(defaultMass, 0.0f);
    for (const auto& c : cases) {
        vxMoveableItem* item = SpawnMoveable(
            {{"density", c.density}, {"friction", c.friction}, {"bouncyness", c.bouncyness}, {"origin", "0 0 0"}});
        ASSERT_NE(item, nullptr) << c.density;
        const vxPhysics_RigidBody& body = item->Body();
        EXPECT_EQ(item->PhysicsObject(), &body);
        EXPECT_FLOAT_EQ(body.GetContactFriction(), c.wantFriction) << c.friction;
        // The "friction" key sets the contact friction only; these two stay at 0.6 whatever the
        // row says.
        EXPECT_FLOAT_EQ(body.GetLinearFriction(), 0.6f);
        EXPECT_FLOAT_EQ(body.GetAngularFriction(), 0.6f);
        EXPECT_FLOAT_EQ(body.GetBouncyness(), c.wantBounce) << c.bouncyness;
        // The tolerance is a thousandth of the expected factor, so 0.002 and 2000 are checked
        // equally closely.
        EXPECT_NEAR(body.GetMass() / defaultMass, c.wantMassFactor, c.wantMassFactor * 1e-3f) << c.density;
        EXPECT_EQ(body.GetContents(), CONTENTS_RENDERMODEL);
        EXPECT_EQ(body.GetClipMask(), 0x21);
    }
    // A trigger size of 20 reaches 20 units each way, here from x 80 to 120. The probe at 119
    // covers 118 to 120 and meets it; the one at 125 starts at 124 and misses, with room for
    // bounds that are slightly widened.
    vxMoveableItem* big = SpawnMoveable({{"triggersize", "20"}, {"origin", "100 0 0"}});
    ASSERT_NE(big->PickupTrigger(), nullptr);
    EXPECT_EQ(big->PickupTrigger()->GetContents(), CONTENTS_TRIGGER);
    EXPECT_EQ(big->PickupTrigger()->GetAbsBounds()[1].x - big->PickupTrigger()->GetAbsBounds()[0].x >= 40.0f, true);
    EXPECT_TRUE(TriggerAt(big, vxVec3(119, 0, 0)));
    EXPECT_FALSE(TriggerAt(big, vxVec3(125, 0, 0)));
}

TEST_F(MoveableItemTest, AMissingCollisionModelRaisesTheError) {
    for (const char* model : {"", "models/nothing"}) {
        // Cleared in each round, so that the count of one below belongs to this model alone.
        game.errors.clear();
        EXPECT_ANY_THROW(SpawnMoveable({{"model", model}})) << model;
        ASSERT_EQ(game.errors.size(), 1u) << model;
        EXPECT_NE(game.errors[0].find("cannot load collision model " + std::string(model)), std::string::npos)
            << game.errors[0];
        EXPECT_NE(game.errors[0].find("vxMoveableItem '"), std::string::npos);
    }
}

TEST_F(MoveableItemTest, ItFallsTheTriggerFollowsUnturnedAndARespawnCanBePickedUpAgain) {
    vxMoveableItem* item = SpawnMoveable({{"origin", "0 0 -400"}, {"respawn", "2"}});
    // The crate's centre falls from -400 to -496, 4 units above the floor's top. In free fall at
    // 1066 that takes about 0.4 seconds, and the other frames let the body settle.
    Frames(item, 250);
    const vxVec3 rest = item->PhysicsObject()->GetOrigin();
    EXPECT_NEAR(rest.z, -496.0f, 1.0f) << "on the floor";
    EXPECT_LT((item->PickupTrigger()->GetOrigin() - rest).Length(), 0.5f) << "linked while it moved";
    // The crate's top is only 4 units above its centre, so a find 12 units up is the larger
    // trigger and not the body's own box.
    EXPECT_TRUE(TriggerAt(item, rest + vxVec3(0, 0, 12)));

    Touch(item);
    EXPECT_TRUE(item->IsHidden());
    // The trigger is switched off by its contents, which is what stops a second pickup while the
    // item is hidden.
    EXPECT_EQ(item->PickupTrigger()->GetContents(), 0);
    EXPECT_FALSE(TriggerAt(item, rest));
    EXPECT_EQ(player->inventory.items.Num(), 1);

    // The respawn is due after 2000 ms; the extra 16 ms carry the clock past it so that the event
    // has run.
    Advance(2016);
    EXPECT_FALSE(item->IsHidden());
    EXPECT_EQ(item->PickupTrigger()->GetContents(), CONTENTS_TRIGGER);
    EXPECT_EQ(item->Body().GetContents(), CONTENTS_RENDERMODEL);
    EXPECT_TRUE(TriggerAt(item, item->PhysicsObject()->GetOrigin()));
    Touch(item);
    EXPECT_TRUE(item->IsHidden()) << "picked up again";
    // The second pickup adds an entry of its own; it is not merged with the first "Crate".
    EXPECT_EQ(player->inventory.items.Num(), 2);
}

TEST_F(MoveableItemTest, DropToFloorDoesNothingAndGibRemoves) {
    vxMoveableItem* item = SpawnMoveable({{"origin", "0 0 -100"}, {"dropToFloor", "1"}});
    // Time for a drop posted at spawn to run. The floor is 400 units below, so any drop would show
    // in the origin.
    Advance(16);
    EXPECT_EQ(item->PhysicsObject()->GetOrigin(), vxVec3(0, 0, -100));
    // Read now, because the item itself is gone by the time the slot is checked.
    const int number = item->entityNumber;
    item->ProcessEventNow1(&EV_Gib, vxEventArg("damage_gib"));
    // Gib only posts the removal. The entity is still valid here and goes when the next advance
    // runs its events.
    EXPECT_EQ(PostedAt(item, &EV_ImmediateRemove), game.time);
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr);
}

std::vector<char> Saved(const vxMoveableItem& item) {
    std::vector<char> buffer(16384);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        // The qualified calls bypass virtual dispatch and write one class's part each. The order,
        // object table, vxItem, vxMoveableItem, is the one the restore below must follow.
        item.vxItem::Save(&savefile);
        item.vxMoveableItem::Save(&savefile);
    }
    // Taken after the inner block, so whatever the save object writes as it is destroyed is
    // counted too.
    buffer.resize(out.Tell());
    return buffer;
}

TEST_F(MoveableItemTest, SaveRestoreSaveGivesTheSameBytesAndTheSnapshotCarriesTheBody) {
    vxMoveableItem* item = SpawnMoveable({{"origin", "0 0 -300"}, {"smoke_trail", "smoke"}});
    Frames(item, 10);
    // The record stands alone, without the object table that would name the entity the body's
    // clip model links for: that one comes back unlinked, so the saved one is unlinked too. The
    // trigger is linked again for its own item whatever the file names.
    item->PhysicsObject()->UnlinkClip();
    const std::vector<char> first = Saved(*item);

    // Spawned elsewhere and without the smoke trail, so a match with the first item can only come
    // from the restore.
    vxMoveableItem* copy = SpawnMoveable({{"origin", "50 50 -200"}});
    vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    copy->vxItem::Restore(&restore);
    copy->vxMoveableItem::Restore(&restore);
    restore.DeleteObjects();
    // The physics pointer must lead to the copy's own body and not to that of the saved item.
    EXPECT_EQ(copy->PhysicsObject(), &copy->Body());
    EXPECT_EQ(copy->PhysicsObject()->GetOrigin(), item->PhysicsObject()->GetOrigin());
    ASSERT_NE(copy->PickupTrigger(), nullptr);
    EXPECT_EQ(copy->PickupTrigger()->GetContents(), CONTENTS_TRIGGER);
    EXPECT_EQ(copy->SmokeTrailStartTime(), item->SmokeTrailStartTime());
    EXPECT_TRUE(copy->PickupTrigger()->IsLinked());
    EXPECT_EQ(copy->PickupTrigger()->GetEntity(), copy);
    // Comparing the whole record also covers the fields that have no getter.
    EXPECT_EQ(Saved(*copy), first);

    // The snapshot is the body's alone: a hidden item sends no hidden bit.
    vxMoveableItem* client = SpawnMoveable({{"origin", "-50 0 -200"}});
    item->Hide();
    vxSnapshotBits bits(*item);
    bits.ReadInto(*client);
    EXPECT_EQ(client->PhysicsObject()->GetOrigin(), item->PhysicsObject()->GetOrigin());
    EXPECT_FALSE(client->IsHidden());
}

TEST_F(MoveableItemTest, ADroppedMoveableItemTakesTheAxisAndVelocityAndGoesAfterFiveMinutes) {
    game.defs["moveable_crate"] = Keys({{"spawnclass", "vxMoveableItem"}, {"model", "models/crate"}});
    const vxMat3 turned = vxAngles(0, 90, 0).ToMat3();
    vxEntity* ent =
        vxItem::SpawnDroppedItem("moveable_crate", vxVec3(1, 2, -300), turned, vxVec3(0, 0, 50), 200, 0, true);
    ASSERT_NE(ent, nullptr);
    ASSERT_TRUE(ent->IsOfClass(vxMoveableItem::Type));
    // A yaw of 90 degrees turns the first axis row from x to y; the tolerance is for the rounding
    // of sine and cosine.
    EXPECT_NEAR(ent->PhysicsObject()->GetAxis()[0].y, 1.0f, 1e-5f);
    EXPECT_EQ(ent->PhysicsObject()->GetLinearVelocity(), vxVec3(0, 0, 50));
    // 300000 ms are the five minutes. Pickup starts switched off, with the activation due after
    // the 200 ms given to the call.
    EXPECT_EQ(PostedAt(ent, &EV_ImmediateRemove), game.time + 300000);
    EXPECT_FALSE(static_cast<vxItem*>(ent)->PickupEnabled());
    EXPECT_EQ(PostedAt(ent, &EV_Activate), game.time + 200);
}

TEST_F(MoveableItemTest, TheKindsGiveAPDAAndOfferTheInteraction) {
    vxMoveableItem* pda = SpawnMoveable({{"inv_carry", "0"}, {"pda_name", "pda_one"}}, "vxMoveablePDAItem");
    ASSERT_NE(pda, nullptr);
    EXPECT_TRUE(pda->GiveToPlayer(player));
    vxMoveableItem* interact = SpawnMoveable({}, "vxMoveableItemInteract");
    ASSERT_NE(interact, nullptr);
    // Zeroed, so that the 1 checked below can only come from this touch.
    player->interactionMask = 0;
    Touch(interact);
    EXPECT_FALSE(interact->IsHidden()) << "a touch only offers";
    EXPECT_EQ(player->interactionMask, 1);
    EXPECT_TRUE(interact->CanInteract(1));
    interact->ProcessEventNow2(&EV_Interact, vxEventArg(static_cast<const vxEntity*>(player)), vxEventArg(1));
    EXPECT_TRUE(interact->IsHidden());
    EXPECT_EQ(interact->PickupTrigger()->GetContents(), 0);
}

}  // namespace
