// The portal floods: the view flood against a reference that sweeps the angles seen through
// each chain of open portals on generated grids, light floods through closed doors and past
// the two-room doorway, and the reachable areas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

struct ViewFloodTest : RenderDefsFixture {
    viewDef_t view = {};

    void SetUp() override {
        RenderDefsFixture::SetUp();
        R_InitFrameData();
    }
    void TearDown() override {
        tr.viewDef = nullptr;
        R_ShutdownFrameData();
        RenderDefsFixture::TearDown();
    }

    // A level camera at origin looking along yaw degrees, flooded through the world.
    void Flood(const vxVec3& origin, float yawDegrees, float fov = 90.0f) {
        view = {};
        view.renderView.width = 640;
        view.renderView.height = 480;
        view.renderView.fov_x = fov;
        view.renderView.fov_y = fov;
        view.renderView.viewOrigin = origin;
        const float yaw = yawDegrees * vxMath::Pi / 180.0f;
        view.renderView.viewAxis[0] = vxVec3(cosf(yaw), sinf(yaw), 0);
        view.renderView.viewAxis[1] = vxVec3(-sinf(yaw), cosf(yaw), 0);
        view.renderView.viewAxis[2] = vxVec3(0, 0, 1);
        view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
        view.scissor = {0, 0, 639, 479, 0.0f, 1.0f};
        view.areaOrigin = origin;
        view.world = world;
        tr.viewDef = &view;
        R_BuildViewMatrix(&view);
        R_BuildViewFrustum(&view);
        R_BuildProjectionMatrix(&view);
        world->FloodViewThroughPortals();
    }
    std::set<int> Visited() const {
        std::set<int> areas;
        for (int i = 0; i < world->NumAreas(); i++) {
            if (world->worldAreas[i].visitCount == tr.viewCount) {
                areas.insert(i);
            }
        }
        return areas;
    }
};

// The reference: on a grid whose portals span the whole cell height, what a viewer at mid
// height sees is decided in the plane. An area is seen when some direction inside the view's
// horizontal field passes through every portal of a chain of open portals leading to it; the
// directions through a chain are an angle interval, narrowed portal by portal.
struct gridReference_t {
    int n;
    std::vector<int> blocked;  // per portal handle - 1
    vxRenderWorldLocal* world;
    vxVec3 o;
    std::set<int> seen;
    double narrowest = 1e9;  // the thinnest interval that opened a portal, to spot grazing cases

    void Walk(int area, double lo, double hi, std::vector<int>& path) {
        seen.insert(area);
        for (int p = 0; p < world->NumPortalsInArea(area); p++) {
            const portalInfo_t info = world->GetPortal(area, p);
            if (blocked[info.portalHandle - 1] ||
                std::find(path.begin(), path.end(), info.portalHandle) != path.end()) {
                continue;
            }
            // Only portals with the viewer on the near side lead on.
            const vxWinding& w = *info.winding;
            const int target = info.areas[1];
            const vxVec3 w0(w[0].x, w[0].y, w[0].z), w1(w[1].x, w[1].y, w[1].z), w2(w[2].x, w[2].y, w[2].z);
            const vxVec3 normal = (w1 - w0).Cross(w2 - w0);
            const vxVec3 tc(static_cast<float>(target / n) * 64 + 32, static_cast<float>(target % n) * 64 + 32, 32);
            if ((normal * (o - w0)) * (normal * (tc - w0)) >= 0.0f) {
                continue;
            }
            // The portal's horizontal extent seen from the viewer, unwrapped from its first
            // point and then moved next to the interval.
            double a0 = 1e9, a1 = -1e9;
            const double first = atan2(w[0].y - o.y, w[0].x - o.x);
            for (int i = 0; i < w.GetNumPoints(); i++) {
                double a = atan2(w[i].y - o.y, w[i].x - o.x);
                while (a < first - vxMath::Pi)
                    a += 2 * vxMath::Pi;
                while (a > first + vxMath::Pi)
                    a -= 2 * vxMath::Pi;
                a0 = std::min(a0, a);
                a1 = std::max(a1, a);
            }
            const double mid = 0.5 * (lo + hi);
            while (0.5 * (a0 + a1) < mid - vxMath::Pi) {
                a0 += 2 * vxMath::Pi;
                a1 += 2 * vxMath::Pi;
            }
            while (0.5 * (a0 + a1) > mid + vxMath::Pi) {
                a0 -= 2 * vxMath::Pi;
                a1 -= 2 * vxMath::Pi;
            }
            const double nlo = std::max(lo, a0), nhi = std::min(hi, a1);
            if (nhi <= nlo) {
                continue;
            }
            narrowest = std::min(narrowest, nhi - nlo);
            path.push_back(info.portalHandle);
            Walk(target, nlo, nhi, path);
            path.pop_back();
        }
    }
};

TEST_F(ViewFloodTest, GridFloodMatchesTheAngleReferenceUnderRandomPortalStates) {
    const int n = 5;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> inCell(6.0f, 58.0f), yaws(0.0f, 360.0f);
    int compared = 0;
    for (int round = 0; round < 60; round++) {
        gridReference_t ref;
        ref.n = n;
        ref.world = world;
        ref.blocked.resize(static_cast<size_t>(world->NumPortals()));
        for (int p = 0; p < world->NumPortals(); p++) {
            ref.blocked[static_cast<size_t>(p)] = rng() % 3 == 0;
            world->SetPortalState(p + 1, ref.blocked[static_cast<size_t>(p)] ? PS_BLOCK_VIEW : 0);
        }
        const int cell = static_cast<int>(rng() % (n * n));
        ref.o = vxVec3((cell / n) * 64 + inCell(rng), (cell % n) * 64 + inCell(rng), 32);
        const float yaw = yaws(rng);
        Flood(ref.o, yaw);
        ASSERT_EQ(cell, view.viewArea);

        const double y = yaw * vxMath::Pi / 180.0;
        std::vector<int> path;
        ref.Walk(cell, y - vxMath::Pi / 4, y + vxMath::Pi / 4, path);
        if (ref.narrowest < 1e-3) {
            continue;  // a grazing line of sight: either answer is right
        }
        EXPECT_EQ(ref.seen, Visited()) << "round " << round << " from " << ref.o.x << " " << ref.o.y << " yaw " << yaw;
        compared++;
        // Reachability follows open portals whatever the view sees.
        for (int a : Visited()) {
            EXPECT_TRUE(view.areaReachable[a]);
        }
    }
    EXPECT_GT(compared, 40);
}

TEST_F(ViewFloodTest, ClosedDoorHidesTheOtherRoomButNotFromOutside) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(100, 0, 64));
    const int east = world->AddEntityDef(&re);
    Flood(vxVec3(-100, 0, 48), 0);
    EXPECT_EQ((std::set<int>{0, 1}), Visited());
    EXPECT_EQ(tr.viewCount, world->entityDefs[east]->viewCount);
    // The east room is seen through the doorway only: its rectangle lies inside the view.
    EXPECT_FALSE(world->areaViewRects[1].IsEmpty());
    EXPECT_GE(world->areaViewRects[1].x1, 0);
    EXPECT_LE(world->areaViewRects[1].x2, 639);
    EXPECT_LT(world->areaViewRects[1].x2 - world->areaViewRects[1].x1, 600);

    world->SetPortalState(1, PS_BLOCK_VIEW);
    Flood(vxVec3(-100, 0, 48), 0);
    EXPECT_EQ((std::set<int>{0}), Visited());
    EXPECT_FALSE(view.areaReachable[1]);
    EXPECT_NE(tr.viewCount, world->entityDefs[east]->viewCount);

    // Outside every area, everything is seen through the whole view.
    Flood(vxVec3(-1000, 0, 48), 0);
    EXPECT_EQ(-1, view.viewArea);
    EXPECT_EQ((std::set<int>{0, 1}), Visited());
    EXPECT_TRUE(view.areaReachable[1]);
    EXPECT_EQ(639, world->areaViewRects[1].x2);
    EXPECT_EQ(tr.viewCount, world->entityDefs[east]->viewCount);
}

TEST_F(ViewFloodTest, PortalWithinOneUnitPassesUnclipped) {
    // Just west of the portal plane at x = 8, looking away from it: clipping would lose the
    // east room, the 1-unit rule keeps it with the whole rectangle.
    Flood(vxVec3(7.5f, 0, 48), 180);
    EXPECT_EQ((std::set<int>{0, 1}), Visited());
    EXPECT_TRUE(world->areaViewRects[1].Equals(view.scissor));
    Flood(vxVec3(6.0f, 0, 48), 180);
    EXPECT_EQ((std::set<int>{0}), Visited());
}

// A light with a precomputed shadow floods through the portals: beside the doorway it must
// reach both rooms, whatever back end has been chosen.
TEST_F(ViewFloodTest, PrelightLightBesideTheDoorwayReachesBothRooms) {
    vxModelDouble prelight;
    vxMaterial material;
    for (bool chosen : {false, true}) {
        backEndChosen = chosen;
        renderLight_t rl = PointLightAt(vxVec3(-40, 0, 48), 150);
        rl.prelightModel = &prelight;
        rl.shader = &material;
        const int handle = world->AddLightDef(&rl);
        EXPECT_EQ((std::vector<int>{0, 1}), RefAreas(world->lightDefs[handle]->areaRefs)) << chosen;
        // A closed door does not stop the light flood.
        world->SetPortalState(1, PS_BLOCK_VIEW);
        rl.origin.x = -41;
        world->UpdateLightDef(handle, &rl);
        world->FreeLightDef(handle);
        world->SetPortalState(1, 0);
        rl.origin.x = -40;
        const int again = world->AddLightDef(&rl);
        world->SetPortalState(1, PS_BLOCK_VIEW);
        R_FreeLightDefDerivedData(world->lightDefs[again]);
        R_DeriveLightData(world->lightDefs[again]);
        R_CreateLightRefs(world->lightDefs[again]);
        EXPECT_EQ((std::vector<int>{0, 1}), RefAreas(world->lightDefs[again]->areaRefs)) << chosen;
        world->SetPortalState(1, 0);
        world->FreeLightDef(again);
    }
}

TEST_F(ViewFloodTest, LightsInViewAndTheSimpleLightingMode) {
    renderLight_t rl = PointLightAt(vxVec3(100, 0, 64), 50);
    const int handle = world->AddLightDef(&rl);
    Flood(vxVec3(-100, 0, 48), 0);
    ASSERT_NE(nullptr, view.lightChain);
    EXPECT_EQ(world->lightDefs[handle], view.lightChain->light);
    // Seen through the doorway only: its scissor holds the doorway's projection, and no more
    // than the view's rectangle for the east room.
    const vxScreenRect& scissor = view.lightChain->scissor;
    ASSERT_FALSE(scissor.IsEmpty());
    for (const vxVec3& corner : {vxVec3(8, -32, 0), vxVec3(8, 32, 0), vxVec3(8, 32, 96), vxVec3(8, -32, 96)}) {
        vxVec3 ndc;
        R_GlobalToNormalizedDeviceCoords(corner, ndc);
        const float x = (ndc.x + 1.0f) * 0.5f * 639.0f, y = (ndc.y + 1.0f) * 0.5f * 479.0f;
        EXPECT_LE(scissor.x1, x);
        EXPECT_GE(scissor.x2, x);
        EXPECT_LE(scissor.y1, y);
        EXPECT_GE(scissor.y2, y);
    }
    EXPECT_TRUE(scissor.Equals(world->areaViewRects[1]));
    EXPECT_GT(scissor.x1, 100);
    EXPECT_LT(scissor.x2, 540);

    simpleLightingMode = true;
    Flood(vxVec3(-100, 0, 48), 0);
    simpleLightingMode = false;
    EXPECT_EQ(nullptr, view.lightChain);

    // Looking away, the light is outside every plane of the view.
    Flood(vxVec3(-100, 0, 48), 180);
    EXPECT_EQ(nullptr, view.lightChain);
}

TEST_F(ViewFloodTest, RenderSceneChecksTheViewAndFloodsTheWorld) {
    renderView_t rv = {};
    rv.width = 640;
    rv.height = 480;
    rv.fov_x = 0.0f;
    rv.fov_y = 90.0f;
    rv.viewOrigin = vxVec3(-100, 0, 48);
    rv.viewAxis.Identity();
    try {
        world->RenderScene(&rv);
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_EQ("vxRenderWorld::RenderScene: bad FOVs: 0.000000, 90.000000", std::string(e.what()));
    }
    rv.fov_x = 90.0f;
    vxScopedGlobal<vxRenderWorld> primary(tr.primaryWorld, nullptr);
    r_skipFrontEnd.SetBool(true);
    world->RenderScene(&rv);
    r_skipFrontEnd.SetBool(false);
    EXPECT_EQ(nullptr, tr.primaryWorld);

    viewDef_t* savedPrimary = tr.primaryView;
    world->RenderScene(&rv);
    EXPECT_EQ(world, tr.primaryWorld);
    ASSERT_NE(nullptr, tr.primaryView);
    EXPECT_EQ(0, tr.primaryView->viewArea);
    EXPECT_EQ((std::set<int>{0, 1}), Visited());

    // Locked surfaces keep the view the lock saw; the next views leave it alone.
    r_lockSurfaces.SetBool(true);
    world->RenderScene(&rv);
    r_lockSurfaces.SetBool(false);
    EXPECT_EQ(tr.lockedView.renderView.viewOrigin, rv.viewOrigin);
    EXPECT_EQ(tr.lockedView.world, world);
    rv.viewOrigin = vxVec3(-90, 5, 48);
    world->RenderScene(&rv);
    EXPECT_EQ(tr.lockedView.renderView.viewOrigin, vxVec3(-100, 0, 48));
    tr.lockedView = viewDef_t{};
    tr.primaryView = savedPrimary;
}

static bool InLightChain(const viewDef_t& view, const vxRenderLightLocal* light) {
    for (const viewLight_t* v = view.lightChain; v; v = v->next) {
        if (v->light == light) {
            return true;
        }
    }
    return false;
}

TEST_F(ViewFloodTest, LightCullingModesAgainstTheDoorwaysPlanes) {
    // Seen from the west room through the doorway, the east room's visible wedge at x = 100
    // spans about y -59 to 59.
    renderLight_t outside = PointLightAt(vxVec3(100, 110, 48), 15);
    renderLight_t inside = PointLightAt(vxVec3(100, 20, 48), 15);
    const vxRenderLightLocal* out = world->lightDefs[world->AddLightDef(&outside)];
    const vxRenderLightLocal* in = world->lightDefs[world->AddLightDef(&inside)];
    struct case_t {
        int mode;
        bool outsideSeen;
    };
    for (const case_t& c : {case_t{0, true}, case_t{1, false}, case_t{2, false}, case_t{3, false}}) {
        r_useLightCulling.SetInteger(c.mode);
        Flood(vxVec3(-100, 0, 48), 0);
        EXPECT_EQ(c.outsideSeen, InLightChain(view, out)) << c.mode;
        EXPECT_TRUE(InLightChain(view, in)) << c.mode;
    }
    r_useLightCulling.SetInteger(3);
}

TEST_F(ViewFloodTest, ShadowingLightsBehindAClosedDoorAreDroppedUntilABackEndIsChosen) {
    vxMaterial material;
    renderLight_t rl = PointLightAt(vxVec3(100, 0, 64), 300);  // reaches well into the west room
    rl.shader = &material;
    const vxRenderLightLocal* light = world->lightDefs[world->AddLightDef(&rl)];
    world->SetPortalState(1, PS_BLOCK_VIEW);
    struct case_t {
        int mode;
        bool backEnd;
        bool seen;
    };
    for (const case_t& c : {case_t{3, false, false}, case_t{2, false, true}, case_t{3, true, true}}) {
        r_useLightCulling.SetInteger(c.mode);
        backEndChosen = c.backEnd;
        Flood(vxVec3(-100, 0, 48), 0);
        EXPECT_FALSE(view.areaReachable[1]);
        EXPECT_EQ(c.seen, InLightChain(view, light)) << c.mode << " " << c.backEnd;
    }
    r_useLightCulling.SetInteger(3);
}

TEST_F(ViewFloodTest, FogLightsClaimTheirPortalsAndHideThemFarAway) {
    // Without a GL context the stage's image is only recorded.
    glConfig.isInitialized = false;
    vxTestMaterial fog("lights/testFog\n{\nfogLight\n{\nmap _white\n}\n}\n", "lights/testFog");
    glConfig.isInitialized = true;
    ASSERT_TRUE(fog.parsed);
    ASSERT_TRUE(fog->fogLight);
    renderLight_t rl = PointLightAt(vxVec3(0, 0, 48), 100);
    rl.shader = fog.material.get();
    vxRenderLightLocal* light = world->lightDefs[world->AddLightDef(&rl)];
    ASSERT_EQ(&world->portalPairs[0], light->foggedPortals);
    EXPECT_EQ(light, world->portalPairs[0].fogLight);

    world->FreeLightDef(light->index);
    EXPECT_EQ(nullptr, world->portalPairs[0].fogLight);
}

TEST_F(ViewFloodTest, FoggedPortalIsHiddenFromFiveHundredUnitsAway) {
    glConfig.isInitialized = false;
    vxTestMaterial fog("lights/testFog\n{\nfogLight\n{\nmap _white\n}\n}\n", "lights/testFog");
    glConfig.isInitialized = true;
    ASSERT_TRUE(fog.parsed);
    const int n = 10;
    world->FreeWorld();
    ASSERT_EQ("", Load("grid", GridProc(n)));
    // A fog light around the portal between cells (8, 4) and (9, 4), at x = 576.
    renderLight_t rl = PointLightAt(vxVec3(576, 4 * 64 + 32, 32), 40);
    rl.shader = fog.material.get();
    vxRenderLightLocal* light = world->lightDefs[world->AddLightDef(&rl)];
    ASSERT_NE(nullptr, light->foggedPortals);
    EXPECT_EQ(nullptr, light->foggedPortals->nextFoggedPair);
    const int beyond = 9 * n + 4;
    // The alpha register is 1: hidden only when every point is 500 units deep or more.
    Flood(vxVec3(100, 4 * 64 + 32, 32), 0, 30);
    EXPECT_EQ(1u, Visited().count(beyond));
    Flood(vxVec3(20, 4 * 64 + 32, 32), 0, 30);
    EXPECT_EQ(0u, Visited().count(beyond));
    EXPECT_EQ(1u, Visited().count(8 * n + 4));
    world->FreeLightDef(light->index);
    Flood(vxVec3(20, 4 * 64 + 32, 32), 0, 30);
    EXPECT_EQ(1u, Visited().count(beyond));
}
