// Decals and overlays in the world on the two-room map: which entities a projection reaches,
// pieces that stay inside the projection volume, custom materials forcing every surface, the
// release through RemoveDecals, and bad handles that leave the world as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/Winding.h"
#include "renderer/Material.h"
#include "renderer/models/ModelDecal.h"
#include "renderer/models/ModelOverlay.h"
#include "renderer/world/RenderWorldDecals.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/models/ModelKindDoubles.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

// The materials and models live in the fixture because the tests pass them around as raw pointers.
// Each is held through a unique_ptr, so a pointer handed out stays valid while the vectors grow.
// Members are destroyed in reverse order, so the records go before the materials they were built
// with.
struct RenderWorldDecalsTest : RenderDefsFixture {
    std::vector<std::unique_ptr<vxMaterial>> materials;
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
    std::vector<std::unique_ptr<vxKindModelDouble>> ownModels;
    vxMaterial* blood = nullptr;
    vxMaterial* stone = nullptr;

    void SetUp() override {
        RenderDefsFixture::SetUp();
        blood = Material("decals/blood", true);
        blood->decalInfo = {1000, 500, {1, 1, 1, 1}, {0, 0, 0, 0}};
        stone = Material("stone", true);
    }
    void TearDown() override {
        world->FreeWorld();  // frees the decals with their definitions
        // The definitions refer to these models by raw pointer, so the models may go once
        // FreeWorld has released the definitions, not before.
        ownModels.clear();
        RenderDefsFixture::TearDown();
    }
    // The name goes into the declaration record, not into the material, so both are kept for as
    // long as the fixture lives. With allowOverlays false the material stands for a "noOverlays"
    // one.
    vxMaterial* Material(const char* name, bool allowOverlays) {
        materials.push_back(std::make_unique<vxMaterial>());
        vxMaterial* m = materials.back().get();
        records.push_back(std::make_unique<vxDeclRecordDouble>(m, name, DECL_MATERIAL, 1));
        m->stages = new materialStage_t[1];
        m->numStages = 1;
        m->coverage = COVERAGE_OPAQUE;
        m->allowOverlays = allowOverlays;
        return m;
    }
    // Builds a one-surface cube around the model's own origin; the entity's origin then places it.
    // With half 8 and an entity at z = 40 the top face lies at z = 48.
    vxKindModelDouble* Box(const vxMaterial* material, float half = 8.0f, dynamicModel_t kind = DM_STATIC) {
        ownModels.push_back(std::make_unique<vxKindModelDouble>());
        vxKindModelDouble* model = ownModels.back().get();
        model->name = "box";
        model->kind = kind;
        const vxVec3 h(half, half, half);
        model->surfaces.push_back({0, material, BoxTriangles(vxBounds(-h, h))});
        return model;
    }
    // The handle returned is an index into world->entityDefs, which is how Def finds the
    // definition again.
    int Add(vxRenderModel* model, const vxVec3& origin) {
        renderEntity_t re = EntityAt(model, origin);
        return world->AddEntityDef(&re);
    }
    vxRenderEntityLocal* Def(int handle) { return world->entityDefs[handle]; }

    // A square of half size 4 about (120, 0) at z = 40, projected down from z = 56: its volume
    // takes in the top face (z = 48) of a box of half size 8 at (120, 0, 40).
    static vxWinding Square() {
        // The last two numbers of each point are texture coordinates: the first runs from 0 to 1
        // along x, the second from 0 to 1 along y. Four points are required, or no projection is
        // made.
        vxWinding w(4);
        w.AddPoint(vxVec5(116, -4, 40, 0, 0));
        w.AddPoint(vxVec5(116, 4, 40, 0, 1));
        w.AddPoint(vxVec5(124, 4, 40, 1, 1));
        w.AddPoint(vxVec5(124, -4, 40, 1, 0));
        return w;
    }
    const vxVec3 origin = vxVec3(120, 0, 56);
    // Goes through the world, which picks the entities itself. ProjectOnto names one entity and
    // passes the same winding, origin, material and start time, so results of the two can be
    // compared.
    void ProjectOntoWorld() { world->ProjectDecalOntoWorld(Square(), origin, true, 4.0f, blood, 100); }
    void ProjectOnto(int handle) { world->ProjectDecal(handle, Square(), origin, true, 4.0f, blood, 100); }

    // Sums over the whole chain and gives 0 for a null one. A chain can exist and still hold no
    // triangles, so tests that care about the difference check the pointer as well.
    static int CountTris(const vxRenderModelDecal* chain) {
        int n = 0;
        for (; chain; chain = chain->Next()) {
            n += chain->tri.numIndexes / 3;
        }
        return n;
    }
};

TEST_F(RenderWorldDecalsTest, WorldDecalLandsInsideItsVolumeOnlyOnEntitiesItReaches) {
    const int target = Add(Box(stone), vxVec3(120, 0, 40));
    // Spans x 212 to 228, well clear of the square, which ends at x = 124.
    const int far = Add(Box(stone), vxVec3(220, 0, 40));
    const int touching = Add(Box(stone), vxVec3(92, 0, 40));  // x 84 to 100: meets the volume's bounds
    const int apart = Add(Box(stone), vxVec3(91.9f, 0, 40));  // ends just short of them
    ProjectOntoWorld();

    ASSERT_NE(Def(target)->decals, nullptr);
    EXPECT_GT(CountTris(Def(target)->decals), 0);
    // Reach is decided by bounds, not by the square itself: this box ends at x = 100, 16 units
    // short of the square's edge at 116, and still gets a chain. Its neighbour ends at 99.9 and
    // gets none. No triangle count is checked here, because a chain may be empty.
    EXPECT_NE(Def(touching)->decals, nullptr);
    EXPECT_EQ(Def(far)->decals, nullptr);
    EXPECT_EQ(Def(apart)->decals, nullptr);

    decalProjection_t info;
    // Takes the same arguments as ProjectOntoWorld, so these clip planes bound the very volume the
    // decal was cut to.
    ASSERT_TRUE(vxRenderModelDecal::CreateProjectionInfo(info, Square(), origin, true, 4.0f, blood, 100));
    const renderEntity_t& parms = Def(target)->parms;
    for (const vxRenderModelDecal* d = Def(target)->decals; d; d = d->Next()) {
        EXPECT_EQ(d->material, blood);
        for (int i = 0; i < d->tri.numVerts; i++) {
            // Decal vertices are stored in the model's space; the entity's axis and origin bring
            // them into the world, where the clip planes are.
            const vxVec3 p = parms.origin + d->tri.verts[i].position * parms.axis;
            // 40 + 8 = 48 is the top face. The sides at x = 112 and 128 lie outside the square's
            // 116 to 124, so a vertex at another height would mean a wrong surface was taken.
            EXPECT_NEAR(p.z, 48.0f, 1e-3f);
            for (const vxPlane& plane : info.clipPlanes) {
                // The planes face outwards, so a point inside has a distance of zero or less; the
                // small margin allows for rounding in the clipping.
                EXPECT_LE(plane.Distance(p), 1e-3f);
            }
        }
    }
}

// On a 4 x 4 grid of 64-unit areas a volume over 12 of them reaches only the first 10 listed.
TEST_F(RenderWorldDecalsTest, WorldDecalReachesTheEntitiesOfTenAreasAtMost) {
    ASSERT_EQ("", Load("grid", GridProc(4)));
    // From x 40 to 216 the winding crosses all four columns of 64 units, and from y 40 to 152 the
    // first three rows, which makes 4 * 3 = 12 areas.
    vxWinding w(4);
    w.AddPoint(vxVec5(40, 40, 24, 0, 0));
    w.AddPoint(vxVec5(40, 152, 24, 0, 1));
    w.AddPoint(vxVec5(216, 152, 24, 1, 1));
    w.AddPoint(vxVec5(216, 40, 24, 1, 0));
    const vxVec3 above(128, 96, 32);
    decalProjection_t info;
    ASSERT_TRUE(vxRenderModelDecal::CreateProjectionInfo(info, w, above, true, 4.0f, blood, 100));
    int areas[16];
    // The array has room for the whole grid, so this query does not cut the list short. The order
    // of the list matters too: the check at the end relies on it to tell which ten areas are
    // served.
    ASSERT_EQ(world->BoundsInAreas(info.bounds, areas, 16), 12);

    std::vector<int> handles(16, -1);  // by area
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++) {
            // Areas are numbered by column, then row: i = 2, j = 1 is area 9, with its box at
            // (160, 96). A box of half size 4 at a room's centre stays within that room, so it
            // can't receive the decal by way of a neighbouring area.
            handles[i * 4 + j] = Add(Box(stone, 4), vxVec3(i * 64 + 32.0f, j * 64 + 32.0f, 28));
        }
    }
    world->ProjectDecalOntoWorld(w, above, true, 4.0f, blood, 100);
    for (int k = 0; k < 12; k++) {
        SCOPED_TRACE(areas[k]);
        // The fourth row keeps -1, so an unexpected area in the list stops the test here instead
        // of indexing entityDefs with -1.
        ASSERT_NE(handles[areas[k]], -1);
        // k is the position in the list, not the area number: positions 0 to 9 get decals, 10 and
        // 11 are left out.
        EXPECT_EQ(Def(handles[areas[k]])->decals != nullptr, k < 10);
    }
}

TEST_F(RenderWorldDecalsTest, OnlyStaticModelsWithoutCallbacksTakeDecals) {
    // All three entities stand where a plain static box does take the decal in the other tests, so
    // a missing decal comes from the kind of model or the callback, not from distance.
    const int cached = Add(Box(stone, 8, DM_CACHED), vxVec3(120, 0, 40));
    const int continuous = Add(Box(stone, 8, DM_CONTINUOUS), vxVec3(120, 0, 40));
    renderEntity_t re = EntityAt(Box(stone), vxVec3(120, 0, 40));
    // The model here is static, which leaves the callback as the one reason to refuse the decal.
    re.callback = [](renderEntity_t*, const renderView_t*) { return false; };
    const int withCallback = world->AddEntityDef(&re);
    for (int handle : {cached, continuous, withCallback}) {
        ProjectOnto(handle);
    }
    ProjectOntoWorld();
    for (int handle : {cached, continuous, withCallback}) {
        EXPECT_EQ(Def(handle)->decals, nullptr) << handle;
    }
}

// A custom material decides for the whole model: "noOverlays" on it keeps world decals off,
// and one that allows overlays puts entity decals on every surface, even on "noOverlays" ones.
TEST_F(RenderWorldDecalsTest, CustomMaterialDecidesWhichSurfacesTakeTheDecal) {
    const vxMaterial* noOverlays = Material("glass", false);
    const vxMaterial* custom = Material("custom", true);
    const vxMaterial* customNoOverlays = Material("customNo", false);

    const int plain = Add(Box(noOverlays), vxVec3(120, 0, 40));
    renderEntity_t re = EntityAt(Box(noOverlays), vxVec3(120, 0, 40));
    re.customShader = custom;
    const int forced = world->AddEntityDef(&re);
    re.customShader = customNoOverlays;
    const int refused = world->AddEntityDef(&re);

    ProjectOntoWorld();
    ASSERT_NE(Def(plain)->decals, nullptr);
    // The entity itself was accepted, hence the chain, but its single surface refuses overlays, so
    // nothing was added. The refused entity below is passed over before a chain is made.
    EXPECT_EQ(CountTris(Def(plain)->decals), 0);
    EXPECT_GT(CountTris(Def(forced)->decals), 0);
    EXPECT_EQ(Def(refused)->decals, nullptr);

    // Naming the entity directly gets past the custom material's refusal, which holds for world
    // projections; its presence then forces the box's "noOverlays" surface to take the decal.
    ProjectOnto(refused);
    EXPECT_GT(CountTris(Def(refused)->decals), 0);
}

TEST_F(RenderWorldDecalsTest, OverlaysGoOnCachedDynamicModelsAndGrowWithEachProjection) {
    // Each plane turns a position into a texture coordinate: x / 16 + 0.5 and z / 16 + 0.5. Over
    // the box's -8 to 8 that gives 0 to 1, so the overlay covers it exactly once.
    const vxPlane axes[2] = {vxPlane(1.0f / 16, 0, 0, 0.5f), vxPlane(0, 0, 1.0f / 16, 0.5f)};
    const vxMaterial* scar = Material("overlays/scar", true);
    int handles[2];
    const dynamicModel_t kinds[2] = {DM_CACHED, DM_CONTINUOUS};
    for (int k = 0; k < 2; k++) {
        vxInstancingModelDouble* model = new vxInstancingModelDouble;
        ownModels.emplace_back(model);
        model->kind = kinds[k];
        model->surfaces.push_back({0, stone, BoxTriangles(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)))});
        handles[k] = Add(model, vxVec3(120, 0, 40));
    }
    world->ProjectOverlay(handles[1], axes, blood);
    EXPECT_EQ(Def(handles[1])->overlay, nullptr);

    world->ProjectOverlay(handles[0], axes, blood);
    const vxRenderModelOverlay* first = Def(handles[0])->overlay;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->materials.Num(), 1);
    EXPECT_GT(first->materials[0]->surfaces.Num(), 0);
    world->ProjectOverlay(handles[0], axes, scar);
    // A second material joins the overlay already there instead of replacing it: the pointer is
    // unchanged and the materials go from 1 to 2.
    EXPECT_EQ(Def(handles[0])->overlay, first);
    EXPECT_EQ(first->materials.Num(), 2);

    // Releases the overlay as well as decals, so first must not be used from here on.
    world->RemoveDecals(handles[0]);
    EXPECT_EQ(Def(handles[0])->overlay, nullptr);
    world->ProjectOverlay(handles[0], axes, scar);
    EXPECT_NE(Def(handles[0])->overlay, nullptr);  // freed with the definition
}

TEST_F(RenderWorldDecalsTest, RemoveDecalsFreesThemAndProjectionsStartAgain) {
    const int target = Add(Box(stone), vxVec3(120, 0, 40));
    const int bare = Add(Box(stone), vxVec3(220, 0, 40));
    ProjectOnto(target);
    ProjectOntoWorld();
    // The same decal has now landed twice, once by handle and once through the world, and both
    // landings add their triangles to the one chain.
    const int twice = CountTris(Def(target)->decals);
    EXPECT_GT(twice, 0);
    world->RemoveDecals(target);
    EXPECT_EQ(Def(target)->decals, nullptr);
    EXPECT_EQ(Def(target)->overlay, nullptr);
    // Removing from an entity that never had decals must be harmless.
    world->RemoveDecals(bare);
    EXPECT_EQ(Def(bare)->decals, nullptr);
    ProjectOnto(target);
    // One projection after the removal gives exactly half of the earlier total. Leftovers from
    // before would push the doubled count above it.
    EXPECT_EQ(CountTris(Def(target)->decals) * 2, twice);
}

// Decals stay through an update that keeps the model and go with another model or the
// definition itself (ASan reports what a free would miss).
TEST_F(RenderWorldDecalsTest, DecalsFollowTheDefinitionsModel) {
    vxKindModelDouble* box = Box(stone);
    const int target = Add(box, vxVec3(120, 0, 40));
    ProjectOnto(target);
    renderEntity_t re = EntityAt(box, vxVec3(120, 0, 40));
    world->UpdateEntityDef(target, &re);
    EXPECT_GT(CountTris(Def(target)->decals), 0);
    // The new box has the same size and material as the old one, so the change of model alone
    // makes the decals go.
    re.hModel = Box(stone);
    world->UpdateEntityDef(target, &re);
    EXPECT_EQ(Def(target)->decals, nullptr);
    ProjectOnto(target);
    // Makes sure there is a decal to release, otherwise freeing the definition below would prove
    // nothing.
    ASSERT_NE(Def(target)->decals, nullptr);
    world->FreeEntityDef(target);
}

// The decal material stays 1000 ms and fades over 500 ms after the start time of 100.
TEST_F(RenderWorldDecalsTest, FadedDecalsAreDropped) {
    const int target = Add(Box(stone), vxVec3(120, 0, 40));
    ProjectOnto(target);
    const int tris = CountTris(Def(target)->decals);
    ASSERT_GT(tris, 0);
    // The decal is gone at 100 + 1000 + 500 = 1600. At 1500 it is already fading, since that began
    // at 1100, but keeps every triangle; 1700 is past the end.
    R_DropFadedDecals(Def(target), 1500);
    EXPECT_EQ(CountTris(Def(target)->decals), tris);
    R_DropFadedDecals(Def(target), 1700);
    EXPECT_EQ(CountTris(Def(target)->decals), 0);
}

TEST_F(RenderWorldDecalsTest, BadHandlesRaiseTheErrorAndLeaveTheWorldAsItWas) {
    const int target = Add(Box(stone), vxVec3(120, 0, 40));
    ProjectOnto(target);
    const int freed = Add(Box(stone), vxVec3(120, 0, 40));
    world->FreeEntityDef(freed);
    const int tris = CountTris(Def(target)->decals);
    // Counted after the free: the emptied slot still belongs to the list, so its handle is in
    // range and the calls on it are ignored, while count itself is the first index that raises the
    // error.
    const int count = world->entityDefs.Num();
    const vxPlane axes[2] = {vxPlane(1, 0, 0, 0), vxPlane(0, 1, 0, 0)};

    struct badCall_t {
        const char* what;
        // The lambdas capture by reference and run further down in this same test, while the
        // handles, count and axes they use are still alive.
        std::function<void()> call;
        std::string error;  // "" when the call is silently ignored
    };
    const std::vector<badCall_t> cases = {
        {"decal -1", [&] { ProjectOnto(-1); }, "vxRenderWorld::ProjectDecal: index = -1"},
        {"decal past the end", [&] { ProjectOnto(count); },
         "vxRenderWorld::ProjectDecal: index = " + std::to_string(count)},
        {"decal on a freed slot", [&] { ProjectOnto(freed); }, ""},
        {"overlay -1", [&] { world->ProjectOverlay(-1, axes, blood); }, "vxRenderWorld::ProjectOverlay: index = -1"},
        {"overlay past the end", [&] { world->ProjectOverlay(count, axes, blood); },
         "vxRenderWorld::ProjectOverlay: index = " + std::to_string(count)},
        {"overlay on a freed slot", [&] { world->ProjectOverlay(freed, axes, blood); }, ""},
        {"overlay on a static model", [&] { world->ProjectOverlay(target, axes, blood); }, ""},
        {"remove -1", [&] { world->RemoveDecals(-1); }, "vxRenderWorld::RemoveDecals: index = -1"},
        {"remove past the end", [&] { world->RemoveDecals(count); },
         "vxRenderWorld::RemoveDecals: index = " + std::to_string(count)},
        {"remove on a freed slot", [&] { world->RemoveDecals(freed); }, ""},
    };
    for (const badCall_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the output before each call, so what is found in printed belongs to this case
        // alone.
        testCommon.Reset();
        // Stays empty when nothing is thrown, which is what the silently ignored cases expect.
        std::string error;
        try {
            c.call();
        } catch (const vxTestError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(testCommon.printed, "");
        EXPECT_EQ(world->entityDefs.Num(), count);
        EXPECT_EQ(CountTris(Def(target)->decals), tris);
        // Also covers the overlay on a static model, which raises no error and must leave no
        // overlay behind.
        EXPECT_EQ(Def(target)->overlay, nullptr);
    }
}

TEST_F(RenderWorldDecalsTest, WindingWithoutFourPointsProjectsNothing) {
    const int target = Add(Box(stone), vxVec3(120, 0, 40));
    // These are the first three corners of Square, so the number of points is all that is wrong.
    vxWinding three(3);
    three.AddPoint(vxVec5(116, -4, 40, 0, 0));
    three.AddPoint(vxVec5(116, 4, 40, 0, 1));
    three.AddPoint(vxVec5(124, 4, 40, 1, 1));
    testCommon.Reset();
    world->ProjectDecalOntoWorld(three, origin, true, 4.0f, blood, 100);
    world->ProjectDecal(target, three, origin, true, 4.0f, blood, 100);
    EXPECT_EQ(Def(target)->decals, nullptr);
    // The exact text shows that each of the two calls printed the message once, which is why the
    // output is reset just before them.
    EXPECT_EQ(testCommon.printed,
              "vxRenderModelDecal::CreateProjectionInfo: winding must have 4 points\n"
              "vxRenderModelDecal::CreateProjectionInfo: winding must have 4 points\n");
}

}  // namespace
