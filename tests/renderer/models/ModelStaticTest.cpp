// The static model: names and bounds after construction and InitEmpty, surfaces added and
// removed by identifier, purging, the default cube, memory and the refused instantiation.
#include <memory>
#include <vector>

#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// Adds nothing of its own: it gives these tests a suite name while they keep the set-up and
// tear-down of vxModelTest.
class ModelStaticTest : public vxModelTest {};

TEST_F(ModelStaticTest, ConstructionAndInitEmptyBounds) {
    vxRenderModelStatic model;
    EXPECT_STREQ(model.Name(), "<undefined>");
    EXPECT_TRUE(model.IsReloadable());
    EXPECT_TRUE(model.Bounds().IsCleared());
    // Cleared bounds are inside out, the minimum above the maximum, so the first point added
    // replaces both. InitEmpty puts a real box of zero size at the origin in their place.
    EXPECT_FLOAT_EQ(model.Bounds()[0].x, 1e30f);
    EXPECT_FLOAT_EQ(model.Bounds()[1].x, -1e30f);

    model.InitEmpty("_area0");
    EXPECT_FALSE(model.IsReloadable());
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(0, 0, 0), vxVec3(0, 0, 0)));
}

TEST_F(ModelStaticTest, StaticWorldModelNames) {
    // The test is a case-sensitive match of the five characters "_area" at the very start of the
    // name. Nothing needs to follow them, "_are" is too short, and a folder in front spoils the
    // match.
    const struct {
        const char* name;
        bool world;
    } cases[] = {{"_area12", true}, {"_area", true}, {"_AREA12", false},
                 {"area12", false}, {"_are", false}, {"models/_area1", false}};
    for (const auto& c : cases) {
        vxRenderModelStatic model;
        model.InitEmpty(c.name);
        EXPECT_EQ(model.IsStaticWorldModel(), c.world) << c.name;
        EXPECT_STREQ(model.Name(), c.name);
    }
}

TEST_F(ModelStaticTest, AddSurfaceWidensBoundsOnlyWithGeometry) {
    vxRenderModelStatic model;
    model.InitEmpty("_area0");
    // A surface without geometry still counts as a surface but has no extent to add.
    model.AddSurface(Surface("a", nullptr));
    EXPECT_EQ(model.NumSurfaces(), 1);
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(0, 0, 0), vxVec3(0, 0, 0)));

    model.AddSurface(Surface("a", MakeTriangle(vxVec3(2, 3, 4), vxVec3(5, 6, 4))));
    model.AddSurface(Surface("b", MakeTriangle(vxVec3(-1, 1, 1), vxVec3(1, 2, 1))));
    // The box grows from the origin point that InitEmpty left. That is why the minimum y and z
    // stay 0 although both triangles start at 1 or above, while x falls to -1 with the second
    // triangle.
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(-1, 0, 0), vxVec3(5, 6, 4)));
}

// A callback's model is emptied and filled again every frame: its surface list is the same
// storage each time, even when the heap hands the memory a freed list held to someone else.
TEST_F(ModelStaticTest, RefillingAnEmptiedModelKeepsItsSurfaceStorage) {
    vxRenderModelStatic model;
    model.InitEmpty("_trail");
    model.AddSurface(Surface("a", nullptr));
    const modelSurface_t* first = model.Surface(0);
    for (int frame = 0; frame < 3; frame++) {
        model.InitEmpty("_trail");
        EXPECT_EQ(model.NumSurfaces(), 0);
        // These blocks take up any memory of about the size of a 16-surface list that InitEmpty
        // might have freed. Without them a new list could get the old address by luck and the
        // pointer check would pass. They must live until that check, so they are released only at
        // the end of each round.
        std::vector<std::unique_ptr<char[]>> heldElsewhere;
        const size_t listBytes = 16 * sizeof(modelSurface_t);
        for (size_t bytes = listBytes - 32; bytes <= listBytes + 32; bytes += 8) {
            heldElsewhere.emplace_back(new char[bytes]);
        }
        model.AddSurface(Surface("a", MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0))));
        ASSERT_EQ(model.NumSurfaces(), 1);
        EXPECT_EQ(model.Surface(0), first) << "frame " << frame;
    }
}

TEST_F(ModelStaticTest, SurfacesByIdentifier) {
    vxRenderModelStatic model;
    model.InitEmpty("_area0");
    // Identifier 7 appears twice, and an overlay surface stands between the two, so the order of
    // search and removal can be seen.
    const int ids[] = {0, 7, -1, 7, -2};
    for (int id : ids) {
        model.AddSurface(Surface("m", MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0)), id));
    }
    model.overlaysAdded = 2;
    EXPECT_EQ(model.NumBaseSurfaces(), 3);

    int index = -1;
    ASSERT_TRUE(model.FindSurfaceById(7, &index));
    // The first match wins: index 1, not 3.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(model.FindSurfaceById(3, &index));

    EXPECT_FALSE(model.RemoveSurfaceById(3));
    EXPECT_EQ(model.NumSurfaces(), 5);
    // Only the first 7 goes. The later surfaces move down in order, leaving 0, -1, 7, -2.
    EXPECT_TRUE(model.RemoveSurfaceById(7));
    ASSERT_EQ(model.NumSurfaces(), 4);
    EXPECT_EQ(model.Surface(1)->identifier, -1);
    EXPECT_EQ(model.Surface(2)->identifier, 7);

    // Every surface with a negative identifier goes, wherever it stands in the list.
    model.RemoveOverlaySurfaces();
    ASSERT_EQ(model.NumSurfaces(), 2);
    EXPECT_EQ(model.Surface(0)->identifier, 0);
    EXPECT_EQ(model.Surface(1)->identifier, 7);
    // The counter is not touched here, so code that relies on it must reset it separately.
    EXPECT_EQ(model.overlaysAdded, 2);
}

TEST_F(ModelStaticTest, PurgeTwiceIsHarmless) {
    vxRenderModelStatic model;
    model.InitEmpty("_area0");
    model.AddSurface(Surface("m", MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0))));
    // The second purge finds nothing left to free. The name survives, and InitEmpty makes the
    // model usable again.
    model.PurgeModel();
    model.PurgeModel();
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_EQ(model.NumSurfaces(), 0);
    EXPECT_STREQ(model.Name(), "_area0");
    model.InitEmpty("_area0");
    EXPECT_TRUE(model.IsLoaded());
}

TEST_F(ModelStaticTest, DefaultCube) {
    vxRenderModelStatic model;
    model.InitEmpty("models/missing.ase");
    model.MakeDefaultModel();
    EXPECT_TRUE(model.IsDefaultModel());
    ASSERT_EQ(model.NumSurfaces(), 1);
    const modelSurface_t* surf = model.Surface(0);
    EXPECT_EQ(surf->material, tr.defaultMaterial);
    // A negative identifier would mark the cube as an overlay surface, and RemoveOverlaySurfaces
    // would take it away.
    EXPECT_GE(surf->identifier, 0);
    ASSERT_NE(surf->geometry, nullptr);
    // Six faces with four corners each: faces don't share vertices. Two triangles per face make
    // the 36 indexes.
    EXPECT_EQ(surf->geometry->numVerts, 24);
    EXPECT_EQ(surf->geometry->numIndexes, 36);
    EXPECT_TRUE(surf->geometry->deriveNormals);
    EXPECT_EQ(model.Bounds(), vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    // Every corner lies on the cube and every face is two triangles of its own four corners.
    for (int i = 0; i < 24; i++) {
        const vxVec3& p = surf->geometry->verts[i].position;
        EXPECT_FLOAT_EQ(std::fabs(p.x), 8.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.y), 8.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.z), 8.0f);
    }
    for (int i = 0; i < 36; i++) {
        // Dividing a vertex number by 4 gives its face, as does dividing an index's place by 6.
        // Place 13 belongs to face 2, so it must name one of the vertices 8 to 11.
        EXPECT_EQ(surf->geometry->indexes[i] / 4, i / 6);
    }
}

TEST_F(ModelStaticTest, MemoryCountsLongNamesOnly) {
    vxRenderModelStatic shortName;
    shortName.InitEmpty("_area1");
    // A short name fits inside the string object and costs nothing extra. A long one has its own
    // allocation, which must exceed the name's length because it also holds the closing zero.
    EXPECT_EQ(shortName.Memory(), static_cast<int>(sizeof(vxRenderModelStatic)));

    vxRenderModelStatic longName;
    longName.InitEmpty("models/mapobjects/a_rather_long_model_name.ase");
    EXPECT_GT(longName.Memory(), static_cast<int>(sizeof(vxRenderModelStatic)) + longName.name.Length());

    shortName.AddSurface(Surface("m", MakeTriangle(vxVec3(0, 0, 0), vxVec3(1, 1, 0))));
    EXPECT_EQ(shortName.Memory(), static_cast<int>(sizeof(vxRenderModelStatic) + sizeof(modelSurface_t)) +
                                      R_TriSurfMemory(shortName.Surface(0)->geometry));
}

TEST_F(ModelStaticTest, InstantiateDeletesTheCachedModelAndRaises) {
    // Static because a local struct's destructor can't use the function's ordinary local
    // variables.
    static int deleted = 0;
    struct Counted : vxRenderModelStatic {
        ~Counted() override { deleted++; }
    };
    vxRenderModelStatic model;
    model.InitEmpty("_area5");
    // The call takes ownership of the cached model and must delete it before raising the error, as
    // the throw skips whatever follows. The test therefore passes a heap object and never deletes
    // it.
    EXPECT_THROW(model.InstantiateDynamicModel(nullptr, nullptr, new Counted), vxTestError);
    EXPECT_EQ(deleted, 1);
    // Stops the test here if no error was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(testCommon.errors.empty());
    EXPECT_EQ(testCommon.errors.back(), "InstantiateDynamicModel called on static model '_area5'");
}

}  // namespace
