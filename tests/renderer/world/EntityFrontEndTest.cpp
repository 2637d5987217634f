// The entity front end in a rendered view of the two-room map: the world's floors and the
// entities' surfaces become draw surfaces with vertex-cache copies, r_singleSurface, x-ray
// views, callbacks that leave no model, and the sorted result.
#include <gtest/gtest.h>

#include <vector>

#include "tests/renderer/world/DrawSurfTestSupport.h"

namespace {

using EntityFrontEndTest = DrawSurfFixture;

// How many of the view's surfaces come from each area's model.
std::vector<int> SurfacesPerArea(const vxRenderWorldLocal* world, const viewDef_t* view) {
    std::vector<int> counts(world->NumAreas(), 0);
    for (int i = 0; i < view->numSurfaces; i++) {
        for (int a = 0; a < world->NumAreas(); a++) {
            const vxRenderModel* model = world->procModels[a];
            for (int s = 0; s < model->NumSurfaces(); s++) {
                counts[a] += view->surfaces[i]->sourceGeometry == model->Surface(s)->geometry;
            }
        }
    }
    return counts;
}

TEST_F(EntityFrontEndTest, AViewOfTwoRoomsDrawsBothRoomsSortedWithTheirCacheCopies) {
    // From the west room looking east through the doorway.
    Render(vxVec3(-200, 0, 48), 0.0f);
    ASSERT_GT(view->numSurfaces, 0);
    std::vector<int> perArea = SurfacesPerArea(world, view);
    EXPECT_GT(perArea[0], 0);
    EXPECT_GT(perArea[1], 0);
    EXPECT_EQ(view->numSurfaces, perArea[0] + perArea[1]);
    for (int i = 0; i < view->numSurfaces; i++) {
        const drawSurf_t* surf = view->surfaces[i];
        EXPECT_EQ(surfaceDecls.material, surf->material);
        ASSERT_NE(nullptr, surf->geometry->ambientCache);
        EXPECT_EQ(tr.viewCount, surf->geometry->ambientViewStamp);
        if (i > 0) {
            EXPECT_LE(view->surfaces[i - 1]->sort, surf->sort);
        }
    }

    // Looking back west, the east room lies behind the camera.
    Render(vxVec3(-200, 0, 48), 180.0f);
    perArea = SurfacesPerArea(world, view);
    EXPECT_GT(perArea[0], 0);
    EXPECT_EQ(0, perArea[1]);
}

TEST_F(EntityFrontEndTest, SingleSurfaceKeepsOnlyThatSurfaceOfEachEntity) {
    vxModelDouble* model = Boxes(3, surfaceDecls.material);
    renderEntity_t re = EntityAt(model, vxVec3(-128, 0, 48));
    world->AddEntityDef(&re);
    const struct {
        int single;
        int expected;
    } cases[] = {{-1, 3}, {2, 1}, {0, 1}, {5, 0}};
    for (const auto& c : cases) {
        r_singleSurface.SetInteger(c.single);
        Render(vxVec3(-240, 0, 48), 0.0f);
        EXPECT_EQ(c.expected, SurfacesOf(model)) << c.single;
        if (c.single == 2 && SurfacesOf(model) == 1) {
            bool found = false;
            for (int i = 0; i < view->numSurfaces; i++) {
                found = found || view->surfaces[i]->sourceGeometry == model->surfaces[2].geometry;
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(EntityFrontEndTest, XrayViewsSkipIndexOneAndOtherViewsSkipIndexTwo) {
    vxModelDouble* model = Boxes(1, surfaceDecls.material);
    const struct {
        bool xray;
        int xrayIndex;
        int expected;
    } cases[] = {{false, 0, 1}, {false, 1, 1}, {false, 2, 0}, {true, 0, 1}, {true, 1, 0}, {true, 2, 1}};
    for (const auto& c : cases) {
        renderEntity_t re = EntityAt(model, vxVec3(-128, 0, 48));
        re.xrayIndex = c.xrayIndex;
        const int handle = world->AddEntityDef(&re);
        Render(vxVec3(-240, 0, 48), 0.0f, c.xray);
        EXPECT_EQ(c.expected, SurfacesOf(model)) << c.xray << " " << c.xrayIndex;
        world->FreeEntityDef(handle);
    }
}

bool LeaveNoModel(renderEntity_t* re, const renderView_t*) {
    re->hModel = nullptr;
    return true;
}

TEST_F(EntityFrontEndTest, ACallbackThatLeavesNoModelRaisesTheErrorAndDrawsNothing) {
    vxModelDouble* model = Boxes(1, surfaceDecls.material);
    renderEntity_t re = EntityAt(model, vxVec3(-128, 0, 48));
    re.callback = LeaveNoModel;
    re.bounds = vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
    world->AddEntityDef(&re);
    try {
        Render(vxVec3(-240, 0, 48), 0.0f);
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ("R_IssueEntityDefCallback: dynamic entity callback didn't set model", e.what());
    }
    tr.viewDef = nullptr;
    EXPECT_EQ(0, SurfacesOf(model));
}

TEST_F(EntityFrontEndTest, AnEntityOutsideTheViewAddsNoSurfacesAndSurfacesCulledByTheFrustumAreSkipped) {
    vxModelDouble* model = Boxes(1, surfaceDecls.material);
    renderEntity_t re = EntityAt(model, vxVec3(128, 0, 48));
    world->AddEntityDef(&re);
    // The east room seen through the doorway, then from a spot where the doorway is out of sight.
    Render(vxVec3(-200, 0, 48), 0.0f);
    EXPECT_EQ(1, SurfacesOf(model));
    Render(vxVec3(-200, 100, 48), 90.0f);
    EXPECT_EQ(0, SurfacesOf(model));
}

TEST_F(EntityFrontEndTest, TheFarPlaneReachesTheFarthestEntityWhereverItsModelIsCentred) {
    // A big model reaching past the east wall: the rooms end 496 units ahead, the box 540.
    vxModelDouble* model = Boxes(1, surfaceDecls.material, 100.0f);
    renderEntity_t re = EntityAt(model, vxVec3(200, 0, 32));
    world->AddEntityDef(&re);
    Render(vxVec3(-240, 0, 48), 0.0f);
    ASSERT_EQ(1, SurfacesOf(model));
    // Its model-space bounds alone would say 100.
    EXPECT_GE(view->frustum.GetFarDistance(), 540.0f);
    EXPECT_LT(view->frustum.GetFarDistance(), VIEW_FRUSTUM_FAR);
}

}  // namespace
