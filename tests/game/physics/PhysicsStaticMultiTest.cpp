// Static multi-body physics: slots growing and shrinking, the -1 forms, clip numbers outside
// the slots, the unsupported sweeps, and the network and save-game forms.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_StaticMulti.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Drives one static multi-body physics object through its slots, where each slot pairs a placement
// with a clip model. The fixture loads the room and names an entity as the owner, then the tests
// fill slots and read them back by index or with -1 for the whole set. The network tests write
// placements into a message buffer and read them into another object with a different slot count.
// The save tests compare raw bytes, make a round trip, and damage single fields to see the restore
// refused.
struct vxMsg {
    byte buffer[2048];
    vxBitMsg msg;
    vxMsg() {
        memset(buffer, 0, sizeof(buffer));
        // The message writes into the buffer beside it, which is why tests can check buffer bytes
        // directly after a write. A copied vxMsg would still point at the first one's buffer, so
        // pass it by reference.
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
};

class PhysicsStaticMultiTest : public PhysicsTest {
protected:
    PhysicsStaticMultiTest() {
        LoadMap("maps/physics/room.map");
        ent = SpawnEntity(14, "rubble");
        // The owner supplies the name that warnings quote, such as 'rubble' when a clip number is
        // refused.
        physics.SetSelf(ent);
    }

    // A cube with sides of 2 * half, centred on its own origin. The caller gets a raw pointer:
    // SetClipModel takes it over when it accepts the slot, so tests delete only a model that was
    // refused or handed back.
    vxClipModel* NewBox(float half) {
        return new vxClipModel(BoxTrm(vxVec3(-half, -half, -half), vxVec3(half, half, half)));
    }

    vxTestEntity* ent;
    // Destroyed before the base fixture's destructor runs, as derived members go first.
    vxPhysics_StaticMulti physics;
};

TEST_F(PhysicsStaticMultiTest, SlotsGrowAndShrink) {
    // A new object already has one slot, holding the shared default clip model.
    EXPECT_EQ(physics.GetNumClipModels(), 1);
    EXPECT_EQ(physics.GetClipModel(0), game.clip.DefaultClipModel());

    vxClipModel* piece = NewBox(2);
    // Setting slot 3 when only slot 0 exists grows the set to 4. Slots 1 and 2 are filled with the
    // default model and a zero, identity placement, and the model's id becomes its slot number.
    physics.SetClipModel(piece, 1.0f, 3);
    ASSERT_EQ(physics.GetNumClipModels(), 4);
    EXPECT_EQ(physics.NumPlacements(), 4);
    EXPECT_EQ(physics.GetClipModel(1), game.clip.DefaultClipModel());
    EXPECT_EQ(physics.GetPlacement(2).origin, zeroVec3);
    EXPECT_EQ(physics.GetPlacement(2).localAxis, mat3Identity);
    EXPECT_EQ(piece->GetId(), 3);
    EXPECT_TRUE(piece->IsLinked());

    // Clearing the last slot also drops the default-model slots below it, so the count goes from 4
    // to 1 and not to 3. Slot 0 stays.
    physics.SetClipModel(nullptr, 1.0f, 3);
    EXPECT_EQ(physics.GetNumClipModels(), 1);
    EXPECT_EQ(physics.NumPlacements(), 1);

    // A negative clip number is refused with a warning, never an index below 0.
    vxClipModel* stray = NewBox(1);
    physics.SetClipModel(stray, 1.0f, -1);
    EXPECT_EQ(physics.GetNumClipModels(), 1);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'rubble'"), std::string::npos);
    // The refused model was never taken over, so it is still the test's to free.
    delete stray;
}

TEST_F(PhysicsStaticMultiTest, MinusOneMovesAndTurnsTheWholeSet) {
    physics.SetClipModel(NewBox(2), 1.0f, 0);
    physics.SetClipModel(NewBox(2), 1.0f, 1);
    physics.SetOrigin(vxVec3(10, 0, 0), 1);
    // With -1 the given origin is where slot 0 lands, and the others keep their offset from it:
    // slot 1 was 10 along x, so it ends at 100 + 10 = 110.
    physics.SetOrigin(vxVec3(100, 100, 20), -1);
    EXPECT_EQ(physics.GetOrigin(0), vxVec3(100, 100, 20));
    EXPECT_EQ(physics.GetOrigin(1), vxVec3(110, 100, 20));
    EXPECT_EQ(physics.GetClipModel(1)->GetOrigin(), vxVec3(110, 100, 20));

    const vxMat3 yaw = vxAngles(0, 90, 0).ToMat3();
    physics.SetAxis(yaw, -1);
    // Compared with a tolerance, since the turn is computed in floats.
    EXPECT_TRUE(physics.GetAxis(0).Compare(yaw, 1e-5f));
    EXPECT_TRUE(physics.GetAxis(1).Compare(yaw, 1e-5f));
    // About slot 0's origin: slot 1 stays 10 units from it, along slot 0's new forward axis.
    EXPECT_NEAR((physics.GetOrigin(1) - (vxVec3(100, 100, 20) + 10.0f * yaw[0])).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(physics.GetOrigin(0), vxVec3(100, 100, 20));

    // Invalid numbers: getters answer slot 0, setters do nothing.
    EXPECT_EQ(physics.GetOrigin(9), physics.GetOrigin(0));
    physics.SetOrigin(vxVec3(1, 1, 1), 9);
    physics.Translate(vxVec3(1, 1, 1), -5);
    EXPECT_EQ(physics.GetOrigin(0), vxVec3(100, 100, 20));
}

TEST_F(PhysicsStaticMultiTest, BoundsAndContentsOfTheSet) {
    vxClipModel* a = NewBox(2);
    vxClipModel* b = NewBox(4);
    a->SetContents(CONTENTS_SOLID);
    b->SetContents(CONTENTS_WATER);
    physics.SetClipModel(a, 1.0f, 0);
    physics.SetClipModel(b, 1.0f, 1);
    physics.SetOrigin(vxVec3(0, 0, 100), 0);
    physics.SetOrigin(vxVec3(20, 0, 100), 1);
    // The joint world bounds (grown by the epsilon), relative to the first model's origin.
    EXPECT_EQ(physics.GetAbsBounds(-1), vxBounds(vxVec3(-3, -5, 95), vxVec3(25, 5, 105)));
    EXPECT_EQ(physics.GetBounds(-1), vxBounds(vxVec3(-3, -5, -5), vxVec3(25, 5, 5)));
    EXPECT_EQ(physics.GetBounds(1), b->GetBounds());
    // Bounds and contents of an invalid slot are empty, unlike GetOrigin, which falls back to slot
    // 0.
    EXPECT_EQ(physics.GetBounds(7), bounds_zero);
    EXPECT_EQ(physics.GetContents(-1), CONTENTS_SOLID | CONTENTS_WATER);
    EXPECT_EQ(physics.GetContents(1), CONTENTS_WATER);
    EXPECT_EQ(physics.GetContents(5), 0);
    // With -1 the contents of each slot are replaced, not added to, so neither solid nor water is
    // left in the union.
    physics.SetContents(CONTENTS_BODY, -1);
    EXPECT_EQ(physics.GetContents(-1), CONTENTS_BODY);
    EXPECT_EQ(physics.ClipContents(nullptr), CONTENTS_BODY);
}

TEST_F(PhysicsStaticMultiTest, EvaluateWhileBoundIsAlwaysTrue) {
    physics.SetClipModel(NewBox(2), 1.0f, 0);
    EXPECT_FALSE(physics.Evaluate(16, 16));
    ent->bound = true;
    physics.SetMaster(ent, true);
    EXPECT_TRUE(physics.Evaluate(16, 16));
    // Nothing moved between the two frames, yet the answer stays true: having a master is enough.
    EXPECT_TRUE(physics.Evaluate(16, 32));
}

TEST_F(PhysicsStaticMultiTest, SweepsAreNotSupportedAndBlock) {
    vxTraceResult tr;
    // The fill makes any byte the sweep leaves untouched show up in the memcmp, which covers the
    // whole struct.
    memset(&tr, 0x55, sizeof(tr));
    EXPECT_TRUE(physics.ClipTranslation(tr, vxVec3(0, 0, 10), nullptr));
    const vxTraceResult zero{};
    EXPECT_EQ(memcmp(&tr, &zero, sizeof(tr)), 0);
    EXPECT_TRUE(physics.ClipRotation(tr, vxRotation(zeroVec3, vxVec3(0, 0, 1), 10), nullptr));
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_EQ(game.warnings[0], "vxPhysics_StaticMulti::ClipTranslation called");
    EXPECT_EQ(game.warnings[1], "vxPhysics_StaticMulti::ClipRotation called");
}

TEST_F(PhysicsStaticMultiTest, RemoveIndexAndTheFormsWithoutSlots) {
    vxClipModel* a = NewBox(2);
    physics.SetClipModel(a, 1.0f, 0);
    physics.SetClipModel(NewBox(3), 1.0f, 1);
    physics.SetOrigin(vxVec3(5, 0, 0), 1);
    // False leaves the clip model with the caller, hence the delete below. Slot 1 moves down to
    // slot 0 and brings its placement along.
    physics.RemoveIndex(0, false);
    ASSERT_EQ(physics.GetNumClipModels(), 1);
    EXPECT_EQ(physics.GetOrigin(0), vxVec3(5, 0, 0));
    delete a;
    physics.RemoveIndex(0);
    EXPECT_EQ(physics.GetNumClipModels(), 0);
    // With no slots left, removals and -1 setters do nothing, and getters answer zero and identity
    // because there is no slot 0 to fall back on.
    physics.RemoveIndex(0);
    physics.RemoveIndex(-1);
    physics.SetOrigin(vxVec3(1, 2, 3), -1);
    physics.SetAxis(mat3Identity, -1);
    EXPECT_EQ(physics.GetOrigin(-1), zeroVec3);
    EXPECT_EQ(physics.GetAxis(0), mat3Identity);
    EXPECT_EQ(physics.ClipContents(nullptr), 0);
}

TEST_F(PhysicsStaticMultiTest, SnapshotCountThenPlacements) {
    physics.SetClipModel(NewBox(1), 1.0f, 1);
    physics.SetOrigin(vxVec3(1, 2, 3), 0);
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    physics.WriteToSnapshot(writer);
    // An 8-bit count, then 198 bits for each of the two placements: 404 bits in all.
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), 8 + 2 * (6 * 32 + 6));
    EXPECT_EQ(delta.buffer[0], 2);
    // Slot 0's origin x, after the count.
    EXPECT_EQ(delta.buffer[1], 0);
    // 1.0f is 0x3f800000, stored low byte first, so bytes 1 to 4 are 00 00 80 3f.
    EXPECT_EQ(delta.buffer[4], 0x3f);
}

// The reader reads as many placements as were sent, whatever it has itself, so what follows in
// the message keeps its bits.
TEST_F(PhysicsStaticMultiTest, ASentCountOtherThanOursKeepsTheMessageInStep) {
    vxPhysics_StaticMulti sender;
    sender.SetClipModel(NewBox(1), 1.0f, 2);
    sender.SetOrigin(vxVec3(1, 0, 0), 0);
    sender.SetOrigin(vxVec3(2, 0, 0), 1);
    sender.SetOrigin(vxVec3(3, 0, 0), 2);
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    sender.WriteToSnapshot(writer);
    // A marker behind three sent placements. The receiver has one slot; if it stopped reading
    // after that one, the marker read would return bits of slot 1's placement.
    writer.WriteBits(0x2b, 8);

    physics.SetOrigin(vxVec3(9, 9, 9), 0);
    delta.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &delta.msg);
    physics.ReadFromSnapshot(reader);
    EXPECT_EQ(physics.GetOrigin(0), vxVec3(1, 0, 0));
    EXPECT_EQ(reader.ReadBits(8), 0x2b);

    // A receiver with more slots than were sent keeps the others.
    vxPhysics_StaticMulti wide;
    // Five slots against one sent: only slot 0 may change.
    wide.SetClipModel(NewBox(1), 1.0f, 4);
    wide.SetOrigin(vxVec3(7, 7, 7), 4);
    vxPhysics_StaticMulti narrow;
    narrow.SetOrigin(vxVec3(5, 0, 0), 0);
    vxMsg delta2;
    writer.InitWriting(nullptr, nullptr, &delta2.msg);
    narrow.WriteToSnapshot(writer);
    delta2.msg.BeginReading();
    reader.InitReading(nullptr, nullptr, &delta2.msg);
    wide.ReadFromSnapshot(reader);
    EXPECT_EQ(wide.GetOrigin(0), vxVec3(5, 0, 0));
    EXPECT_EQ(wide.GetOrigin(4), vxVec3(7, 7, 7));
}

TEST_F(PhysicsStaticMultiTest, ANonFiniteSnapshotKeepsThePlacementWithOneWarning) {
    vxPhysics_StaticMulti sender;
    sender.SetClipModel(NewBox(1), 1.0f, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    sender.SetOrigin(vxVec3(nan, 0, 0), 0);
    sender.SetOrigin(vxVec3(0, nan, 0), 1);
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    sender.WriteToSnapshot(writer);

    // Two slots here, so both bad placements have a slot they could have overwritten.
    physics.SetClipModel(NewBox(1), 1.0f, 1);
    physics.SetOrigin(vxVec3(4, 4, 4), 1);
    delta.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &delta.msg);
    physics.ReadFromSnapshot(reader);
    EXPECT_EQ(physics.GetOrigin(1), vxVec3(4, 4, 4));
    // Two placements were bad, but the warning comes once per snapshot.
    EXPECT_EQ(game.warnings.size(), 1u);
}

TEST_F(PhysicsStaticMultiTest, SaveBytesAndRoundTrip) {
    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), 1 << 16);
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        vxPhysics_StaticMulti fresh;
        fresh.Save(&savefile);
    }
    vxBytes expected;
    // The empty object table. After it come the owner's index (0 for none), the placement count,
    // the placement's world and local forms, the clip model count and three flags.
    expected.Int(0);
    expected.Int(0).Int(1).Vec3(zeroVec3).Mat3(mat3Identity).Vec3(zeroVec3).Mat3(mat3Identity);
    expected.Int(1).Bool(false).Bool(false).Bool(false);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), expected.bytes);

    // Slot 0 empty, slot 1 filled, bound.
    physics.SetClipModel(NewBox(3), 1.0f, 1);
    physics.SetOrigin(vxVec3(0, 0, 50), 1);
    physics.SetAxis(vxAngles(0, 20, 0).ToMat3(), 0);
    ent->bound = true;
    physics.SetMaster(ent, false);
    vxFile_Memory out2("save", buffer.data(), 1 << 16);
    {
        vxSaveGame savefile(&out2);
        // The entity must be in the table before it is written, because the physics saves its
        // owner and master as references into it.
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        physics.Save(&savefile);
    }
    // The buffer is reused, so the length from out2 keeps leftovers of the first save out of
    // reach.
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out2.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    // The stream is read in the order it was written: objects, trace models, then the physics.
    vxClipModel::RestoreTraceModels(&restore);
    vxPhysics_StaticMulti restored;
    restored.Restore(&restore);
    ASSERT_EQ(restored.GetNumClipModels(), 2);
    EXPECT_EQ(restored.GetClipModel(0), game.clip.DefaultClipModel());
    EXPECT_EQ(restored.GetClipModel(1)->GetOrigin(), vxVec3(0, 0, 50));
    EXPECT_TRUE(restored.GetClipModel(1)->IsLinked());
    EXPECT_EQ(restored.GetPlacement(0).axis, physics.GetPlacement(0).axis);
    EXPECT_EQ(restored.GetPlacement(1).localOrigin, physics.GetPlacement(1).localOrigin);
    EXPECT_TRUE(restored.HasMaster());
    // The restored entity goes with the stream's objects: the physics must not ask it then.
    restored.UnlinkClip();
    restored.SetSelf(nullptr);
    restore.DeleteObjects();
}

TEST_F(PhysicsStaticMultiTest, RefusedRestores) {
    std::vector<char> buffer(1 << 12);
    vxFile_Memory out("save", buffer.data(), 1 << 12);
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        physics.Save(&savefile);
    }
    const int length = out.Tell();
    // One damaged field: the byte offset, the int written over it and the error expected.
    struct Case {
        int at;
        int value;
        const char* error;
    };
    // Four bytes of object table count and four of the owner's index come first.
    const int placements = 8;
    // 8 + 4 for the placement count + 96 for one placement, two origins of 12 bytes and two
    // matrices of 36, gives 108.
    const int clipModels = placements + 4 + 96;
    const Case cases[] = {
        {placements, -3, "vxPhysics_StaticMulti::Restore: invalid placement count -3"},
        {placements, 50000, "vxPhysics_StaticMulti::Restore: invalid placement count 50000"},
        {clipModels, 2, "vxPhysics_StaticMulti::Restore: 2 clip models for 1 placements"},
        {4, 7, "vxRestoreGame::ReadObject: invalid object index"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so exactly one field is wrong at a time.
        std::vector<char> damaged(buffer.begin(), buffer.begin() + length);
        memcpy(damaged.data() + c.at, &c.value, 4);
        vxFile_Memory in("save", static_cast<const char*>(damaged.data()), length);
        vxRestoreGame restore(&in);
        vxPhysics_StaticMulti restored;
        EXPECT_EQ(ErrorOf([&] {
                      restore.CreateObjects();
                      restored.Restore(&restore);
                  }),
                  c.error)
            << c.at;
    }
}

}  // namespace
