// Clip models: the shared trace-model cache (sharing, counts, reuse at 0, copies), the handle
// warning, and the save-game form of the cache and of a clip model with its refused restores.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/physics/Clip.h"
#include "tests/game/physics/ClipModelTestAccess.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Checks clip models against the trace-model cache they share, and the save-game bytes of both.
// Models built from equal boxes hold one counted cache entry, which stays at count 0 for a later
// model to take up again. The save tests write object table, cache and clip models into the
// fixture's memory file, then read them back in that same order, since a restored model finds its
// entity in the table and its trace model in the cache by index. The refusal test damages single
// values of such a save, and the last test follows the global change count through linked and
// unlinked models.
class ClipModelTest : public PhysicsTest {
protected:
    // Declared before out, which takes its pointer: members are initialised in declaration order,
    // so the 65536 bytes exist by then. Resizing this vector would leave out writing to freed
    // memory.
    std::vector<char> buffer = std::vector<char>(1 << 16);
    vxFile_Memory out{"save", buffer.data(), 1 << 16};
};

// Follows one cache entry's count through 2 (a and b), 3 (copy), 2, 0 and back to 1 (again).
TEST_F(ClipModelTest, CacheSharesEqualTraceModelsAndKeepsEntriesAtZero) {
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    std::unique_ptr<vxClipModel> a(new vxClipModel(box));
    std::unique_ptr<vxClipModel> b(new vxClipModel(box));
    ASSERT_EQ(a->GetTraceModelIndex(), b->GetTraceModelIndex());
    const int index = a->GetTraceModelIndex();
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 2);
    EXPECT_EQ(vxClipModel::NumCachedTraceModels(), 1);
    // Two clip models but the size of one vxTraceModel: the shared entry is stored once.
    EXPECT_EQ(vxClipModel::TraceModelCacheSize(), static_cast<int>(sizeof(vxTraceModel)));

    // A copy takes a reference of its own; destroying it gives it back.
    std::unique_ptr<vxClipModel> copy(new vxClipModel(a.get()));
    EXPECT_EQ(copy->GetTraceModelIndex(), index);
    EXPECT_EQ(copy->GetBounds(), box.bounds);
    // What a copy does not take over is its place in the world: it starts unlinked and with the
    // empty query stamp.
    EXPECT_FALSE(copy->IsLinked());
    EXPECT_EQ(vxClipModelTestAccess::TouchCount(*copy), -1);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 3);
    copy.reset();
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 2);

    a.reset();
    b.reset();
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 0);
    // The last reference is gone but the entry is still counted as cached, so the index stays
    // valid and an equal box gets it back below.
    EXPECT_EQ(vxClipModel::NumCachedTraceModels(), 1);
    std::unique_ptr<vxClipModel> again(new vxClipModel(box));
    EXPECT_EQ(again->GetTraceModelIndex(), index);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 1);

    // Only the top differs, 5 instead of 4, which is enough for an entry of its own.
    std::unique_ptr<vxClipModel> other(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 5))));
    EXPECT_NE(other->GetTraceModelIndex(), index);

    float mass;
    vxVec3 centre;
    vxMat3 inertia;
    again->GetMassProperties(2.0f, mass, centre, inertia);
    // The box is 8 units on each side, so its volume is 512 and density 2 gives a mass of 1024. It
    // is symmetric about the origin, hence the centre near zero.
    EXPECT_FLOAT_EQ(mass, 2.0f * 512.0f);
    EXPECT_NEAR(centre.Length(), 0.0f, 1e-4f);
}

TEST_F(ClipModelTest, HashKeyAndFreeingPastZero) {
    vxTraceModel box = BoxTrm(vxVec3(-4, -2, 1), vxVec3(4, 4, 4));
    // The first three words are the float bits of the lower corner: -4, -2 and 1. Then come a
    // box's 6 faces, 8 vertices and 12 edges, and the type. The upper corner takes no part. The
    // three coordinates differ because two equal ones would cancel under xor and go unchecked.
    const int expected = 0xc0800000 ^ 0xc0000000 ^ 0x3f800000 ^ 6 ^ (8 << 4) ^ (12 << 2) ^ (TRACEMODEL_BOX << 8);
    EXPECT_EQ(vxClipModel::GetTraceModelHashKey(box), expected);

    // One reference is taken and given back, which is silent. Freeing again at count 0, and
    // freeing an index this test never got, must each warn.
    const int index = vxClipModel::AllocTraceModel(box);
    vxClipModel::FreeTraceModel(index);
    EXPECT_TRUE(game.warnings.empty());
    vxClipModel::FreeTraceModel(index);
    vxClipModel::FreeTraceModel(index + 5);
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_EQ(game.warnings[0], "vxClipModel::FreeTraceModel: tried to free uncached trace model");
    // The refused free leaves the count at 0, not at -1, which would spoil the count of the next
    // model to share the entry.
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 0);
}

TEST_F(ClipModelTest, HandleOfAModelWithoutGeometryWarns) {
    vxClipModel none;
    none.SetId(3);
    // With neither a collision model nor a trace model the handle is 0 and a warning is given, not
    // an error, so the caller goes on.
    EXPECT_EQ(none.Handle(), 0);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxClipModel::Handle: clip model 3 is not a collision or trace model");
    none.SetEntity(SpawnEntity(33, "thing"));
    none.Handle();
    // The entity's number is printed in hexadecimal: 33 appears as 21. The part naming the entity
    // is present only once the model has one.
    EXPECT_EQ(game.warnings[1], "vxClipModel::Handle: clip model 3 on 'thing' (21) is not a collision or trace model");

    vxClipModel boxed(BoxTrm(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)));
    // A trace model has no handle of its own in the loaded map; Handle() answers with the common
    // trace-model handle instead.
    EXPECT_EQ(boxed.Handle(), CM_TRACE_MODEL_HANDLE);
}

TEST_F(ClipModelTest, LoadModelByNameAndMissingNames) {
    LoadMap("maps/physics/room.map");
    vxClipModel crate("crate");
    EXPECT_GT(crate.GetCollisionModelHandle(), 0);
    EXPECT_EQ(crate.GetBounds(), vxBounds(vxVec3(-32, 256, 0), vxVec3(32, 320, 64)));
    EXPECT_EQ(crate.GetContents(), CONTENTS_SOLID);
    vxClipModel missing("no such model");
    // A name that cannot be loaded leaves an empty model with handle 0 and zero bounds. A restore
    // is stricter: there an unknown name ends the load.
    EXPECT_EQ(missing.GetCollisionModelHandle(), 0);
    EXPECT_EQ(missing.GetBounds(), bounds_zero);
}

TEST_F(ClipModelTest, SaveWritesTheFieldsInOrder) {
    LoadMap("maps/physics/room.map");
    vxEntity* ent = SpawnEntity(5, "saved");
    vxClipModel cm(BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)));
    cm.SetContents(CONTENTS_SOLID);
    cm.SetMaterial(game.Material("textures/floor"));
    cm.Link(game.clip, ent, 2, vxVec3(10, 20, 30), mat3Identity);
    // A query's stamp and a render model's handle belong to the running world: the record holds
    // their empty values, so a save after a load does not differ by them.
    vxClipModelTestAccess::TouchCount(cm) = 77;
    // Both values are set away from -1 on purpose. The two -1 in the expected bytes then prove
    // that the save replaces them, not that they happened to be unset.
    vxClipModelTestAccess::SetRenderModelHandle(cm, 3);
    {
        vxSaveGame savefile(&out);
        // The entity has to be in the table before the table is written, because the clip model's
        // record names it only by its number there, 1; the absent owner is written as 0.
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        savefile.WriteClipModel(&cm);
        savefile.WriteClipModel(nullptr);
    }
    // The expected bytes open with the object table: one object and its class name. The first flag
    // after it says a clip model follows, and the lone false at the end is the null one. The
    // absolute bounds are origin plus bounds, widened by one unit: in x, 10 - 2 - 1 = 7 and 10 + 2
    // + 1 = 13. The box has no collision model of its own, handle 0, and is saved under the name
    // worldMap.
    vxBytes expected;
    expected.Int(1).String("vxTestEntity");
    expected.Bool(true)
        .Bool(true)
        .Int(1)
        .Int(2)
        .Int(0)
        .Vec3(vxVec3(10, 20, 30))
        .Mat3(mat3Identity)
        .Vec3(vxVec3(-2, -2, -2))
        .Vec3(vxVec3(2, 2, 2))
        .Vec3(vxVec3(7, 17, 27))
        .Vec3(vxVec3(13, 23, 33))
        .String("textures/floor")
        .Int(CONTENTS_SOLID)
        .String("worldMap")
        .Int(cm.GetTraceModelIndex())
        .Int(-1)
        .Bool(true)
        .Int(-1)
        .Bool(false);
    // Only the part up to the write position is compared; the rest of the buffer is unused room.
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), expected.bytes);
}

TEST_F(ClipModelTest, CacheAndClipModelRoundTrip) {
    LoadMap("maps/physics/room.map");
    vxEntity* ent = SpawnEntity(5, "saved");
    // A turned axis makes the restored axis and absolute bounds differ from what an identity axis
    // would give.
    vxMat3 axis = vxAngles(0, 30, 0).ToMat3();
    vxClipModel small(BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)));
    vxClipModel big(BoxTrm(vxVec3(-9, -9, -9), vxVec3(9, 9, 9)));
    // Gives the big box a second reference at the time of the save, which must not come back with
    // the cache.
    vxClipModel bigToo(&big);
    big.Link(game.clip, ent, 4, vxVec3(100, 0, 50), axis);
    big.SetOwner(ent);
    big.Disable();
    vxClipModel crate("crate");
    const int bigIndex = big.GetTraceModelIndex();
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        savefile.WriteClipModel(&big);
        savefile.WriteClipModel(&crate);
    }
    // The table, the cache (the default box, small and big), then each model with its name.
    const int fixedFields = 1 + 1 + 4 + 4 + 4 + 12 + 36 + 24 + 24 + 4 + 4 + 4 + 4 + 4 + 1 + 4;
    // The table's 20 bytes are a count, a length and the 12 letters of vxTestEntity. The next 4
    // are the cache's count, and the final 8 and 5 are the letters of worldMap and crate.
    EXPECT_EQ(out.Tell(), 20 + 4 + 3 * (TRACE_MODEL_SAVE_SIZE + 52) + 2 * fixedFields + 8 + 5);
    // Copied by value, so the comparison after the restore does not depend on the cache that is
    // emptied next.
    const vxTraceModel savedTrm = *big.GetTraceModel();

    vxClipModel::ClearTraceModelCache();
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    // Must come after the objects and before any clip model, as written: a model's trace model
    // index is checked against the restored cache.
    vxClipModel::RestoreTraceModels(&restore);
    EXPECT_EQ(vxClipModel::NumCachedTraceModels(), 3);
    // Counts are not carried over. Entries return at 0 and each restored clip model adds its own
    // reference, so the count reads 1 after the big one although two models shared the entry when
    // it was saved.
    EXPECT_EQ(vxClipModel::TraceModelRefCount(bigIndex), 0);
    EXPECT_TRUE(vxClipModel::GetCachedTraceModel(bigIndex)->Compare(savedTrm));
    vxClipModel* restored = nullptr;
    vxClipModel* restoredCrate = nullptr;
    restore.ReadClipModel(restored);
    restore.ReadClipModel(restoredCrate);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(bigIndex), 1);
    EXPECT_FALSE(restored->IsEnabled());
    EXPECT_STREQ(restored->GetEntity()->ClassName(), "vxTestEntity");
    EXPECT_EQ(restored->GetOwner(), restored->GetEntity());
    EXPECT_EQ(restored->GetId(), 4);
    EXPECT_EQ(restored->GetOrigin(), vxVec3(100, 0, 50));
    EXPECT_EQ(restored->GetAxis(), axis);
    EXPECT_EQ(restored->GetBounds(), big.GetBounds());
    EXPECT_EQ(restored->GetAbsBounds(), big.GetAbsBounds());
    EXPECT_EQ(restored->GetTraceModelIndex(), bigIndex);
    EXPECT_EQ(restored->GetCollisionModelHandle(), 0);
    EXPECT_EQ(restored->GetRenderModelHandle(), -1);
    EXPECT_EQ(vxClipModelTestAccess::TouchCount(*restored), -1);
    EXPECT_TRUE(restored->IsLinked());
    // The crate is found again by its name in the map still loaded, so it gets the same handle.
    EXPECT_EQ(restoredCrate->GetCollisionModelHandle(), crate.GetCollisionModelHandle());
    EXPECT_FALSE(restoredCrate->IsLinked());
    // The restored entity is not a spawned one: unlink before the stream's objects go.
    delete restored;
    delete restoredCrate;
    restore.DeleteObjects();
}

// Damaged saves end the load with a clear error, never a read out of range.
TEST_F(ClipModelTest, RefusedRestores) {
    LoadMap("maps/physics/room.map");
    vxClipModel cm(BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)));
    {
        vxSaveGame savefile(&out);
        // No object was added, so the table is only its 4-byte count. That puts the cache's count
        // at offset 4, the first entry's type at 8 and its vertex number at 12.
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        savefile.WriteClipModel(&cm);
    }
    const int length = out.Tell();
    const int cacheCount = 4;
    const int trmType = 8;
    const int firstNumVertices = 12;
    // The cache holds the default clip model's box and this one.
    const int clipStart = 8 + 2 * (TRACE_MODEL_SAVE_SIZE + 52);
    // Offset of the name's length: the fields before it in the record, where the first of the last
    // two 4s is the empty material name and the second the contents. The letters start 4 bytes
    // later and the trace model index follows the 8 letters.
    const int nameAt = clipStart + 1 + 1 + 4 + 4 + 4 + 12 + 36 + 24 + 24 + 4 + 4;
    const int nameLength = static_cast<int>(strlen("worldMap"));
    const int indexAt = nameAt + 4 + nameLength;
    struct Case {
        int at;
        int value;
        const char* error;
    };
    // Each row overwrites four bytes at one offset. Index 2 is the first past the two cached
    // entries. The last value is stored low byte first as the letters x, w, n, o over the first
    // four of worldMap, which gives xwnodMap.
    const Case cases[] = {
        {cacheCount, -1, "vxClipModel::RestoreTraceModels: invalid trace model count -1"},
        {cacheCount, 1000000, "vxClipModel::RestoreTraceModels: invalid trace model count 1000000"},
        {trmType, 77, "vxRestoreGame::ReadTraceModel: invalid trace model type 77"},
        {firstNumVertices, 33, "vxRestoreGame::ReadTraceModel: damaged trace model"},
        {indexAt, 2, "vxClipModel::Restore: trace model index 2 is not in the cache"},
        {indexAt, -2, "vxClipModel::Restore: trace model index -2 is not in the cache"},
        {nameAt + 4, 0x6f6e7778, "vxClipModel::Restore: cannot load collision model 'xwnodMap'"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so a row meets only its own damage.
        std::vector<char> damaged(buffer.begin(), buffer.begin() + length);
        // The offsets into the record are not multiples of 4, so the value is copied bytewise and
        // not stored through an int pointer.
        memcpy(damaged.data() + c.at, &c.value, 4);
        game.errors.clear();
        vxFile_Memory in("save", static_cast<const char*>(damaged.data()), length);
        vxRestoreGame restore(&in);
        // Stays null when the load ends before a clip model is read, as with a damaged cache, and
        // deleting null does nothing.
        vxClipModel* restored = nullptr;
        const std::string error = ErrorOf([&] {
            restore.CreateObjects();
            vxClipModel::RestoreTraceModels(&restore);
            restore.ReadClipModel(restored);
        });
        delete restored;
        EXPECT_EQ(error, c.error) << "at " << c.at;
    }
}

}  // namespace

// Every change a query could see moves the change count, through each path that makes one: a
// kept sweep is only as right as this count.
TEST_F(ClipModelTest, EveryChangeOfALinkedModelMovesTheChangeCount) {
    LoadMap("maps/physics/room.map");
    vxEntity* ent = SpawnEntity(5, "linked");
    vxEntity* other = SpawnEntity(6, "other");
    const vxTraceModel box = BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2));
    const vxTraceModel bigBox = BoxTrm(vxVec3(-3, -3, -3), vxVec3(3, 3, 3));
    // Lambdas without captures convert to plain function pointers, so all rows share one signature
    // and receive what they need as arguments. Some rows set what a new model already has, such as
    // Enable or a null material: the call itself must move the count, even with no difference in
    // value.
    const struct {
        const char* what;
        void (*change)(vxClipModel& cm, vxClip& clip, vxEntity* ent, vxEntity* other, const vxTraceModel& trm);
    } changes[] = {
        {"Disable", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.Disable(); }},
        {"Enable", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.Enable(); }},
        {"SetEnabled",
         [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.SetEnabled(false); }},
        {"SetContents",
         [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.SetContents(CONTENTS_WATER); }},
        {"SetMaterial",
         [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.SetMaterial(nullptr); }},
        {"SetOwner", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity* o, const vxTraceModel&) { cm.SetOwner(o); }},
        {"SetEntity", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity* o, const vxTraceModel&) { cm.SetEntity(o); }},
        {"SetId", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.SetId(9); }},
        {"LoadTraceModel",
         [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel& trm) { cm.LoadTraceModel(trm); }},
        {"LoadModel",
         [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.LoadModel("crate"); }},
        {"LoadRenderModel",
         [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.LoadRenderModel(-1); }},
        {"Link in place", [](vxClipModel& cm, vxClip& clip, vxEntity* e, vxEntity*,
                             const vxTraceModel&) { cm.Link(clip, e, 0, cm.GetOrigin(), cm.GetAxis()); }},
        {"Relink", [](vxClipModel& cm, vxClip& clip, vxEntity*, vxEntity*, const vxTraceModel&) { cm.Relink(clip); }},
        {"Unlink", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*, const vxTraceModel&) { cm.Unlink(); }},
        {"SetPosition", [](vxClipModel& cm, vxClip&, vxEntity*, vxEntity*,
                           const vxTraceModel&) { cm.SetPosition(vxVec3(1, 2, 3), mat3Identity); }},
        {"the clip world shut down",
         [](vxClipModel&, vxClip& clip, vxEntity*, vxEntity*, const vxTraceModel&) { clip.Shutdown(); }},
    };
    for (const auto& c : changes) {
        // Linking needs a running clip world. The shutdown row leaves none behind, so a row added
        // after it would get a new one here.
        if (!game.clip.IsInitialized()) {
            game.clip.Init();
        }
        // A new model for each row, so that no row starts from the disabled or unlinked state an
        // earlier one left.
        auto cm = std::make_unique<vxClipModel>(box);
        cm->Link(game.clip, ent, 0, vxVec3(0, -200, 32), mat3Identity);
        // The setters of an unlinked model leave the count alone, so without this a failed link
        // would look like a missing count.
        ASSERT_TRUE(cm->IsLinked()) << c.what;
        // Read after the link, which moves the count itself and would otherwise hide a change that
        // does not.
        const uint64_t before = vxClipModel::ChangeCount();
        c.change(*cm, game.clip, ent, other, bigBox);
        // Only growth is asked for; a call may move the count by more than one.
        EXPECT_GT(vxClipModel::ChangeCount(), before) << c.what;
    }
    // A restart of the clip world, and a linked model's end.
    {
        uint64_t before = vxClipModel::ChangeCount();
        // The last row shut the clip world down, so this is a start after a shutdown.
        game.clip.Init();
        EXPECT_GT(vxClipModel::ChangeCount(), before) << "the clip world started";
        auto cm = std::make_unique<vxClipModel>(box);
        cm->Link(game.clip, ent, 0, vxVec3(0, -200, 32), mat3Identity);
        // Read again so that the start and the link above are not taken for the effect of the
        // destruction.
        before = vxClipModel::ChangeCount();
        cm.reset();
        EXPECT_GT(vxClipModel::ChangeCount(), before) << "destroyed";
    }
    // An unlinked model is never gathered: its setters leave the count, the link moves it.
    vxClipModel loose(box);
    const uint64_t before = vxClipModel::ChangeCount();
    loose.SetContents(CONTENTS_WATER);
    loose.SetOwner(other);
    loose.Disable();
    loose.Enable();
    EXPECT_EQ(vxClipModel::ChangeCount(), before);
    loose.Link(game.clip, ent, 0, vxVec3(0, -200, 32), mat3Identity);
    EXPECT_GT(vxClipModel::ChangeCount(), before);
    loose.Unlink();

    // A new trace model may take an emptied entry's address; a restore empties the cache so.
    const uint64_t beforeClear = vxClipModel::ChangeCount();
    loose.LoadModel("crate");
    vxClipModel::ClearTraceModelCache();
    game.clip.TraceModelsRestored();
    EXPECT_GT(vxClipModel::ChangeCount(), beforeClear) << "the trace-model cache emptied";
}
