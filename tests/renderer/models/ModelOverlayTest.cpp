// Overlays: pieces cut by two texture planes, groups per material with at most 16 pieces,
// and the surfaces (identifiers -1, -2, ...) written onto instantiated models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/models/ModelOverlay.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

class ModelOverlayTest : public vxModelTest {
protected:
    void SetUp() override {
        vxModelTest::SetUp();
        skin = materials.Material("models/skin");
        skin->allowOverlays = true;
        wound = materials.Material("overlays/wound");
        blood = materials.Material("overlays/blood");
        // Allowed, so that only the base-surface rule keeps overlays off overlay surfaces.
        wound->allowOverlays = true;
        blood->allowOverlays = true;
        overlay = vxRenderModelOverlay::Alloc();
        // s = x / 10, t = y / 10: the square 0..10 x 0..10 is the overlay's [0, 1] range.
        planes[0] = vxPlane(0.1f, 0.0f, 0.0f, 0.0f);
        planes[1] = vxPlane(0.0f, 0.1f, 0.0f, 0.0f);
    }
    void TearDown() override {
        vxRenderModelOverlay::Free(overlay);
        vxModelTest::TearDown();
    }
    // A surface of separate triangles over the corner list.
    void AddSurface(vxRenderModelStatic& model, const std::vector<vxVec3>& corners, int id = 0) {
        std::vector<int> indexes;
        for (size_t i = 0; i < corners.size(); i++) {
            indexes.push_back(static_cast<int>(i));
        }
        model.AddSurface(Surface("models/skin", MakeTris(corners, indexes), id));
    }

    vxMaterial* skin;
    vxMaterial* wound;
    vxMaterial* blood;
    vxRenderModelOverlay* overlay;
    vxPlane planes[2];
};

TEST_F(ModelOverlayTest, TrianglesKeptWholeWhenAnyPartIsInside) {
    vxRenderModelStatic model;
    // Triangle 0 inside, 1 with one vertex inside, 2 wholly at s < 0.
    AddSurface(model, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0), vxVec3(5, 5, 0), vxVec3(15, 5, 0),
                       vxVec3(5, 15, 0), vxVec3(-5, 1, 0), vxVec3(-4, 1, 0), vxVec3(-5, 2, 0)});
    overlay->CreateOverlay(&model, planes, wound);
    ASSERT_EQ(1, overlay->materials.Num());
    ASSERT_EQ(1, overlay->materials[0]->surfaces.Num());
    const overlayPiece_t* piece = overlay->materials[0]->surfaces[0];
    EXPECT_EQ(6, piece->numIndexes);
    ASSERT_EQ(6, piece->numVerts);
    EXPECT_EQ(4, piece->verts[4].vertexNum);
    EXPECT_FLOAT_EQ(1.5f, piece->verts[4].st.x);  // outside vertices keep coordinates beyond 1
    EXPECT_FLOAT_EQ(0.5f, piece->verts[4].st.y);

    // A surface wholly at s > 1 gets no piece.
    vxRenderModelStatic far;
    AddSurface(far, {vxVec3(20, 1, 0), vxVec3(21, 1, 0), vxVec3(20, 2, 0)});
    overlay->CreateOverlay(&far, planes, blood);
    EXPECT_EQ(1, overlay->materials.Num());
}

TEST_F(ModelOverlayTest, SeventeenthPieceEvictsTheOldest) {
    vxRenderModelStatic model;
    AddSurface(model, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0)});
    std::vector<const overlayPiece_t*> made;
    for (int i = 0; i < 16; i++) {
        overlay->CreateOverlay(&model, planes, wound);
        made.push_back(overlay->materials[0]->surfaces[i]);
    }
    ASSERT_EQ(16, overlay->materials[0]->surfaces.Num());
    EXPECT_EQ(made[0], overlay->materials[0]->surfaces[0]);
    overlay->CreateOverlay(&model, planes, wound);
    ASSERT_EQ(16, overlay->materials[0]->surfaces.Num());
    EXPECT_EQ(made[1], overlay->materials[0]->surfaces[0]);
    EXPECT_EQ(made[15], overlay->materials[0]->surfaces[14]);
}

TEST_F(ModelOverlayTest, GroupsBecomeNegativeSurfacesFollowingTheModel) {
    vxRenderModelStatic model;
    AddSurface(model, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0)}, 7);
    overlay->CreateOverlay(&model, planes, wound);
    overlay->CreateOverlay(&model, planes, blood);
    overlay->CreateOverlay(&model, planes, wound);

    // The instantiated model has moved its vertices since.
    vxRenderModelStatic instance;
    AddSurface(instance, {vxVec3(1, 1, 5), vxVec3(2, 1, 5), vxVec3(1, 2, 5)}, 7);
    overlay->AddOverlaySurfacesToModel(&instance);
    ASSERT_EQ(3, instance.NumSurfaces());
    EXPECT_EQ(2, instance.overlaysAdded);
    EXPECT_EQ(1, instance.NumBaseSurfaces());
    int woundSurf;
    int bloodSurf;
    ASSERT_TRUE(instance.FindSurfaceById(-1, &woundSurf));
    ASSERT_TRUE(instance.FindSurfaceById(-2, &bloodSurf));
    EXPECT_EQ(wound, instance.Surface(woundSurf)->material);
    EXPECT_EQ(blood, instance.Surface(bloodSurf)->material);
    const triSurf_t* tri = instance.Surface(woundSurf)->geometry;
    ASSERT_EQ(6, tri->numVerts);
    ASSERT_EQ(6, tri->numIndexes);
    EXPECT_EQ(3, tri->indexes[3]);
    EXPECT_FLOAT_EQ(5.0f, tri->verts[4].position.z);
    EXPECT_FLOAT_EQ(0.2f, tri->verts[4].texCoord.x);
    EXPECT_FLOAT_EQ(5.0f, tri->bounds[1].z);

    // Applying again reuses the geometry; projecting does not touch the overlay surfaces.
    overlay->AddOverlaySurfacesToModel(&instance);
    EXPECT_EQ(tri, instance.Surface(woundSurf)->geometry);
    EXPECT_EQ(3, instance.NumSurfaces());
    overlay->CreateOverlay(&instance, planes, wound);
    EXPECT_EQ(7, overlay->materials[0]->surfaces[overlay->materials[0]->surfaces.Num() - 1]->surfaceId);

    vxRenderModelOverlay::RemoveOverlaySurfacesFromModel(&instance);
    EXPECT_EQ(1, instance.NumSurfaces());
    EXPECT_EQ(0, instance.overlaysAdded);
}

TEST_F(ModelOverlayTest, StalePiecesAndChangedModels) {
    vxRenderModelStatic model;
    AddSurface(model, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0)}, 3);
    overlay->CreateOverlay(&model, planes, wound);

    // The surface is gone: its piece is dropped silently.
    vxRenderModelStatic other;
    AddSurface(other, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0)}, 4);
    overlay->AddOverlaySurfacesToModel(&other);
    EXPECT_EQ(0, overlay->materials[0]->surfaces.Num());
    EXPECT_TRUE(testCommon.warnings.empty());

    // Fewer vertices than the piece names: the warning, and the group's surface goes.
    overlay->CreateOverlay(&model, planes, wound);
    vxRenderModelStatic smaller;
    AddSurface(smaller, {vxVec3(1, 1, 0), vxVec3(2, 1, 0)}, 3);
    smaller.surfaces[0].geometry->numIndexes = 0;
    overlay->AddOverlaySurfacesToModel(&smaller);
    ASSERT_EQ(1u, testCommon.warnings.size());
    EXPECT_NE(std::string::npos, testCommon.warnings[0].find("overlay vertex out of range"));
    EXPECT_EQ(1, smaller.NumSurfaces());
    EXPECT_EQ(0, overlay->materials[0]->surfaces.Num());

    // Without groups stale overlay surfaces are removed.
    vxRenderModelOverlay* empty = vxRenderModelOverlay::Alloc();
    vxRenderModelStatic stale;
    AddSurface(stale, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0)}, 0);
    AddSurface(stale, {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0)}, -1);
    empty->AddOverlaySurfacesToModel(&stale);
    EXPECT_EQ(1, stale.NumSurfaces());
    vxRenderModelOverlay::Free(empty);
}

}  // namespace
