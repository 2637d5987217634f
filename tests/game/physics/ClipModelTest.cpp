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
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

class ClipModelTest : public PhysicsTest {
protected:
    std::vector<char> buffer = std::vector<char>(1 << 16);
    vxFile_Memory out{"save", buffer.data(), 1 << 16};
};

TEST_F(ClipModelTest, CacheSharesEqualTraceModelsAndKeepsEntriesAtZero) {
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    std::unique_ptr<vxClipModel> a(new vxClipModel(box));
    std::unique_ptr<vxClipModel> b(new vxClipModel(box));
    ASSERT_EQ(a->traceModelIndex, b->traceModelIndex);
    const int index = a->traceModelIndex;
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 2);
    EXPECT_EQ(vxClipModel::NumCachedTraceModels(), 1);
    EXPECT_EQ(vxClipModel::TraceModelCacheSize(), static_cast<int>(sizeof(vxTraceModel)));

    // A copy takes a reference of its own; destroying it gives it back.
    std::unique_ptr<vxClipModel> copy(new vxClipModel(a.get()));
    EXPECT_EQ(copy->traceModelIndex, index);
    EXPECT_EQ(copy->bounds, box.bounds);
    EXPECT_FALSE(copy->IsLinked());
    EXPECT_EQ(copy->touchCount, -1);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 3);
    copy.reset();
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 2);

    a.reset();
    b.reset();
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 0);
    EXPECT_EQ(vxClipModel::NumCachedTraceModels(), 1);
    std::unique_ptr<vxClipModel> again(new vxClipModel(box));
    EXPECT_EQ(again->traceModelIndex, index);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 1);

    std::unique_ptr<vxClipModel> other(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 5))));
    EXPECT_NE(other->traceModelIndex, index);

    float mass;
    vxVec3 centre;
    vxMat3 inertia;
    again->GetMassProperties(2.0f, mass, centre, inertia);
    EXPECT_FLOAT_EQ(mass, 2.0f * 512.0f);
    EXPECT_NEAR(centre.Length(), 0.0f, 1e-4f);
}

TEST_F(ClipModelTest, HashKeyAndFreeingPastZero) {
    vxTraceModel box = BoxTrm(vxVec3(-4, -2, 1), vxVec3(4, 4, 4));
    const int expected = 0xc0800000 ^ 0xc0000000 ^ 0x3f800000 ^ 6 ^ (8 << 4) ^ (12 << 2) ^ (TRACEMODEL_BOX << 8);
    EXPECT_EQ(vxClipModel::GetTraceModelHashKey(box), expected);

    const int index = vxClipModel::AllocTraceModel(box);
    vxClipModel::FreeTraceModel(index);
    EXPECT_TRUE(game.warnings.empty());
    vxClipModel::FreeTraceModel(index);
    vxClipModel::FreeTraceModel(index + 5);
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_EQ(game.warnings[0], "vxClipModel::FreeTraceModel: tried to free uncached trace model");
    EXPECT_EQ(vxClipModel::TraceModelRefCount(index), 0);
}

TEST_F(ClipModelTest, HandleOfAModelWithoutGeometryWarns) {
    vxClipModel none;
    none.clipNum = 3;
    EXPECT_EQ(none.Handle(), 0);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxClipModel::Handle: clip model 3 is not a collision or trace model");
    none.entity = SpawnEntity(33, "thing");
    none.Handle();
    EXPECT_EQ(game.warnings[1], "vxClipModel::Handle: clip model 3 on 'thing' (21) is not a collision or trace model");

    vxClipModel boxed(BoxTrm(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)));
    EXPECT_EQ(boxed.Handle(), CM_TRACE_MODEL_HANDLE);
}

TEST_F(ClipModelTest, LoadModelByNameAndMissingNames) {
    LoadMap("maps/physics/room.map");
    vxClipModel crate("crate");
    EXPECT_GT(crate.collisionModelHandle, 0);
    EXPECT_EQ(crate.bounds, vxBounds(vxVec3(-32, 256, 0), vxVec3(32, 320, 64)));
    EXPECT_EQ(crate.contents, CONTENTS_SOLID);
    vxClipModel missing("no such model");
    EXPECT_EQ(missing.collisionModelHandle, 0);
    EXPECT_EQ(missing.bounds, bounds_zero);
}

TEST_F(ClipModelTest, SaveWritesTheFieldsInOrder) {
    LoadMap("maps/physics/room.map");
    vxEntity* ent = SpawnEntity(5, "saved");
    vxClipModel cm(BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)));
    cm.contents = CONTENTS_SOLID;
    cm.material = game.Material("textures/floor");
    cm.Link(game.clip, ent, 2, vxVec3(10, 20, 30), mat3Identity);
    // A query's stamp and a render model's handle belong to the running world: the record holds
    // their empty values, so a save after a load does not differ by them.
    cm.touchCount = 77;
    cm.renderModelHandle = 3;
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        savefile.WriteClipModel(&cm);
        savefile.WriteClipModel(nullptr);
    }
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
        .Int(cm.traceModelIndex)
        .Int(-1)
        .Bool(true)
        .Int(-1)
        .Bool(false);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), expected.bytes);
}

TEST_F(ClipModelTest, CacheAndClipModelRoundTrip) {
    LoadMap("maps/physics/room.map");
    vxEntity* ent = SpawnEntity(5, "saved");
    vxMat3 axis = vxAngles(0, 30, 0).ToMat3();
    vxClipModel small(BoxTrm(vxVec3(-2, -2, -2), vxVec3(2, 2, 2)));
    vxClipModel big(BoxTrm(vxVec3(-9, -9, -9), vxVec3(9, 9, 9)));
    vxClipModel bigToo(&big);
    big.Link(game.clip, ent, 4, vxVec3(100, 0, 50), axis);
    big.owner = ent;
    big.enabled = false;
    vxClipModel crate("crate");
    const int bigIndex = big.traceModelIndex;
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
    EXPECT_EQ(out.Tell(), 20 + 4 + 3 * (TRACE_MODEL_SAVE_SIZE + 52) + 2 * fixedFields + 8 + 5);
    const vxTraceModel savedTrm = *big.GetTraceModel();

    vxClipModel::ClearTraceModelCache();
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    EXPECT_EQ(vxClipModel::NumCachedTraceModels(), 3);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(bigIndex), 0);
    EXPECT_TRUE(vxClipModel::GetCachedTraceModel(bigIndex)->Compare(savedTrm));
    vxClipModel* restored = nullptr;
    vxClipModel* restoredCrate = nullptr;
    restore.ReadClipModel(restored);
    restore.ReadClipModel(restoredCrate);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(vxClipModel::TraceModelRefCount(bigIndex), 1);
    EXPECT_FALSE(restored->enabled);
    EXPECT_STREQ(restored->entity->ClassName(), "vxTestEntity");
    EXPECT_EQ(restored->owner, restored->entity);
    EXPECT_EQ(restored->clipNum, 4);
    EXPECT_EQ(restored->origin, vxVec3(100, 0, 50));
    EXPECT_EQ(restored->axis, axis);
    EXPECT_EQ(restored->bounds, big.bounds);
    EXPECT_EQ(restored->absBounds, big.absBounds);
    EXPECT_EQ(restored->traceModelIndex, bigIndex);
    EXPECT_EQ(restored->collisionModelHandle, 0);
    EXPECT_EQ(restored->renderModelHandle, -1);
    EXPECT_EQ(restored->touchCount, -1);
    EXPECT_TRUE(restored->IsLinked());
    EXPECT_EQ(restoredCrate->collisionModelHandle, crate.collisionModelHandle);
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
    const int nameAt = clipStart + 1 + 1 + 4 + 4 + 4 + 12 + 36 + 24 + 24 + 4 + 4;
    const int nameLength = static_cast<int>(strlen("worldMap"));
    const int indexAt = nameAt + 4 + nameLength;
    struct Case {
        int at;
        int value;
        const char* error;
    };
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
        std::vector<char> damaged(buffer.begin(), buffer.begin() + length);
        memcpy(damaged.data() + c.at, &c.value, 4);
        game.errors.clear();
        vxFile_Memory in("save", static_cast<const char*>(damaged.data()), length);
        vxRestoreGame restore(&in);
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
