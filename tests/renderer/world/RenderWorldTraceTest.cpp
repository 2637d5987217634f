// World traces on the two-room map: model traces on one entity and on every entity in reach
// against a brute-force trace of the same triangles moved into the world, the surface filters
// (collision, coverage, skipped names), GUI points on a surface's texture axes, and the walk
// through the area tree into solid space.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/models/ModelKindDoubles.h"
#include "tests/renderer/shadows/TriSurfTraceTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

// Builds entities from hand-made boxes and quads, traces rays through the world that holds them,
// and compares the results with positions worked out by hand or with a brute-force pass. A test
// creates materials and models through the fixture's helpers, fills the models with surfaces, and
// places them with Add, which returns the handle the traces and checks use. The fixture owns
// materials and models, while surfaces and entities refer to them by raw pointer. The world must
// therefore be emptied before the models go.
struct RenderWorldTraceTest : RenderDefsFixture {
    // Members are destroyed in reverse order, so the records go before the materials they were
    // built on. Both outlive TearDown, which clears only the models. Holding each object by
    // unique_ptr keeps the raw pointers given to tests valid when the vector grows.
    std::vector<std::unique_ptr<vxMaterial>> materials;
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
    std::vector<std::unique_ptr<vxKindModelDouble>> ownModels;

    void TearDown() override {
        // Entities keep a pointer to their model, so they have to be gone before ownModels is
        // cleared. The base TearDown comes last because it closes what this one still uses.
        world->FreeWorld();
        ownModels.clear();
        RenderDefsFixture::TearDown();
    }

    vxMaterial* Material(const char* name, materialCoverage_t coverage, int surfaceFlags = 0) {
        materials.push_back(std::make_unique<vxMaterial>());
        vxMaterial* m = materials.back().get();
        // The record is what carries the material's name, which the skip test for muzzlesmokepuff
        // depends on.
        records.push_back(std::make_unique<vxDeclRecordDouble>(m, name, DECL_MATERIAL, 1));
        m->stages = new materialStage_t[1];
        m->numStages = 1;
        m->coverage = coverage;
        m->surfaceFlags = surfaceFlags;
        return m;
    }
    // Names need not be unique: the nearest-entity test makes twelve models called crate. The
    // returned pointer stays owned by the fixture and is valid until TearDown.
    vxKindModelDouble* Model(const char* name) {
        ownModels.push_back(std::make_unique<vxKindModelDouble>());
        ownModels.back()->name = name;
        return ownModels.back().get();
    }
    // A box of half size half about centre (model space), faces outward.
    static void AddBox(vxModelDouble* model, const vxMaterial* material, const vxVec3& centre, float half) {
        const vxVec3 h(half, half, half);
        model->surfaces.push_back({0, material, BoxTriangles(vxBounds(centre - h, centre + h))});
    }
    // A square facing +x at the given x, texture coordinates 0..1 along y and z.
    static void AddGuiQuad(vxModelDouble* model, const vxMaterial* material, float x, float size) {
        // Both triangles run clockwise as seen from +x, for example lower left, upper right, lower
        // right, and that makes +x the front. Reversing the index order would turn the quad away
        // from the GUI rays, which come from +x.
        triSurf_t* tri = tracetest::MakeSurf(
            {vxVec3(x, -size, -size), vxVec3(x, size, -size), vxVec3(x, size, size), vxVec3(x, -size, size)},
            {0, 2, 1, 0, 3, 2});
        // The first coordinate grows with y and the second falls with z, so the picture is upright
        // when seen from +x. With size 16, the local point y 8, z 0 gives (8 + 16) / 32 = 0.75 and
        // (16 - 0) / 32 = 0.5.
        const float st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 4; i++) {
            tri->verts[i].texCoord = vxVec2(st[i][0], st[i][1]);
        }
        model->surfaces.push_back({0, material, tri});
    }
    int Add(vxRenderModel* model, const vxVec3& origin, float yawDegrees = 0.0f) {
        renderEntity_t re = EntityAt(model, origin);
        const float a = yawDegrees * vxMath::Pi / 180.0f;
        // Each row is the world direction of one local axis. At 90 degrees the first row is (0, 1,
        // 0), so local +x points to world +y; at 0 the matrix is the identity.
        re.axis = vxMat3(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1);
        return world->AddEntityDef(&re);
    }

    // Every listed entity's surfaces moved into the world, traced triangle by triangle.
    struct bruteHit_t {
        float fraction = 1.0f;
        vxVec3 normal;
        int entity = -1;
    };
    // Handles must name live entities, since each one is dereferenced unchecked. Materials are
    // ignored, so the result matches a filtered trace only when all surfaces would pass its
    // filter. The entity's own model is read, not an instance made from it, so dynamic models do
    // not belong here. A miss leaves fraction 1 and entity -1.
    bruteHit_t Brute(const std::vector<int>& handles, const vxVec3& start, const vxVec3& end, float radius) {
        bruteHit_t best;
        for (int handle : handles) {
            const renderEntity_t* re = world->GetRenderEntity(handle);
            const vxRenderModel* model = re->hModel;
            for (int s = 0; s < model->NumSurfaces(); s++) {
                const triSurf_t* local = model->Surface(s)->geometry;
                std::vector<vxVec3> positions;
                for (int v = 0; v < local->numVerts; v++) {
                    const vxVec3& p = local->verts[v].position;
                    // Moving the triangles rather than the ray makes this independent of any
                    // transform into model space. A local point (10, 0, 0) on an entity at (120,
                    // 20, 40) turned by 90 degrees lands at (120, 30, 40).
                    positions.push_back(re->origin + p.x * re->axis[0] + p.y * re->axis[1] + p.z * re->axis[2]);
                }
                std::vector<int> indexes(local->indexes, local->indexes + local->numIndexes);
                triSurf_t* moved = tracetest::MakeSurf(positions, indexes);
                const triSurfHit_t hit = tracetest::BruteTrace(start, end, moved, radius);
                // Strictly less, so on a tie the entity listed first is kept.
                if (hit.fraction < best.fraction) {
                    best.fraction = hit.fraction;
                    best.normal = hit.normal;
                    best.entity = handle;
                }
                // Each surface gets a fresh world-space copy, which is released here once its hit
                // has been copied out; the model's own geometry is left alone.
                R_FreeStaticTriSurfNow(moved);
            }
        }
        return best;
    }
};

struct rayCase_t {
    const char* what;
    vxVec3 start, end;
    float radius;
};

void ExpectNear(const vxVec3& a, const vxVec3& b, float eps) {
    // Checking per component makes a failure name the axis that is off, and EXPECT lets the other
    // two still be reported.
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(RenderWorldTraceTest, ModelTraceOfATurnedEntityAgreesWithTheTrianglesMovedIntoTheWorld) {
    const vxMaterial* stone = Material("stone", COVERAGE_OPAQUE);
    vxKindModelDouble* model = Model("crate");
    AddBox(model, stone, vxVec3(10, 0, 0), 8);  // off the origin, so the turn shows
    // The box spans 2 to 18 on local x, so turned it covers x 112 to 128, y 22 to 38 and z 32 to
    // 48. Unturned it would cover y 12 to 28, and the ray from the west at y 30 would miss it.
    const int crate = Add(model, vxVec3(120, 20, 40), 90.0f);
    // The ray with a radius runs at x 111.5, half a unit outside the face at 112, so only its
    // radius of 1 makes it hit. The one ending short stops at x 100, 12 units before the box.
    const rayCase_t rays[] = {
        {"from the west", {60, 30, 40}, {200, 30, 40}, 0},
        {"from above", {118, 28, 100}, {118, 28, 0}, 0},
        {"slanted from the north-east", {160, 80, 90}, {100, 10, 30}, 0},
        {"grazing a corner with a radius", {111.5f, -10, 40}, {111.5f, 60, 40}, 1},
        {"passing beside", {60, -30, 40}, {200, -30, 40}, 0},
        {"ending short", {60, 30, 40}, {100, 30, 40}, 0},
    };
    for (const rayCase_t& ray : rays) {
        SCOPED_TRACE(ray.what);
        modelTrace_t trace = {};
        const bool hit = world->ModelTrace(trace, crate, ray.start, ray.end, ray.radius);
        const bruteHit_t expected = Brute({crate}, ray.start, ray.end, ray.radius);
        EXPECT_EQ(hit, expected.fraction < 1.0f);
        // Compared on misses too, where both sides must be exactly the full length, 1.
        EXPECT_NEAR(trace.fraction, expected.fraction, 1e-4f);
        if (hit) {
            ExpectNear(trace.point, ray.start + trace.fraction * (ray.end - ray.start), 1e-3f);
            ExpectNear(trace.normal, expected.normal, 1e-2f);
            EXPECT_EQ(trace.material, stone);
            EXPECT_EQ(trace.entity, world->GetRenderEntity(crate));
            EXPECT_EQ(trace.jointNumber, INVALID_JOINT);
        }
    }
    // The local +x face of the turned box faces world +y.
    modelTrace_t trace = {};
    // Asserted because the checks below mean nothing after a miss. The ray comes down the y axis
    // from 60 and meets the face at 20 + 18 = 38.
    ASSERT_TRUE(world->ModelTrace(trace, crate, vxVec3(120, 60, 40), vxVec3(120, 0, 40), 0));
    ExpectNear(trace.normal, vxVec3(0, 1, 0), 1e-2f);
    EXPECT_NEAR(trace.point.y, 38.0f, 1e-3f);
}

TEST_F(RenderWorldTraceTest, ModelTraceOnBadHandlesLeavesTheCallersFields) {
    vxKindModelDouble* model = Model("crate");
    AddBox(model, Material("stone", COVERAGE_OPAQUE), vxVec3(0, 0, 0), 8);
    const int freed = Add(model, vxVec3(120, 0, 40));
    // The handle stays within range but its slot is now empty, a different case from -1 and from
    // Num(), the first index past the end.
    world->FreeEntityDef(freed);
    // Drops whatever the setup printed, so the final check sees only output from the traces.
    // Unlike GuiTrace, ModelTrace stays silent on a bad handle.
    testCommon.Reset();
    const int handles[] = {-1, freed, world->entityDefs.Num()};
    for (int handle : handles) {
        SCOPED_TRACE(handle);
        modelTrace_t trace = {};
        // Values a caller might have left behind: the fraction has to be reset to 1 even on a bad
        // handle, while the point and joint number must come back as they were.
        trace.fraction = 0.25f;
        trace.point = vxVec3(1, 2, 3);
        trace.jointNumber = 77;
        EXPECT_FALSE(world->ModelTrace(trace, handle, vxVec3(60, 0, 40), vxVec3(200, 0, 40), 0));
        EXPECT_EQ(trace.fraction, 1.0f);
        EXPECT_EQ(trace.point, vxVec3(1, 2, 3));
        EXPECT_EQ(trace.jointNumber, 77);
        EXPECT_EQ(trace.material, nullptr);
    }
    EXPECT_TRUE(testCommon.printed.empty());
}

// Near box translucent, middle box opaque, far box a collision surface.
TEST_F(RenderWorldTraceTest, ModelTraceHonoursCollisionSurfacesAndCoverageWhereTraceAllDoesNot) {
    const vxMaterial* glass = Material("glass", COVERAGE_TRANSLUCENT);
    const vxMaterial* stone = Material("stone", COVERAGE_OPAQUE);
    const vxMaterial* clip = Material("clip", COVERAGE_UNSET, SURF_COLLISION);
    vxKindModelDouble* plain = Model("plain");
    AddBox(plain, glass, vxVec3(-40, 0, 0), 4);
    AddBox(plain, stone, vxVec3(0, 0, 0), 4);
    vxKindModelDouble* clipped = Model("clipped");
    AddBox(clipped, glass, vxVec3(-40, 0, 0), 4);
    AddBox(clipped, stone, vxVec3(0, 0, 0), 4);
    AddBox(clipped, clip, vxVec3(40, 0, 0), 4);
    // The two entities stand 120 units apart on y, so a ray along one row cannot touch the other
    // entity.
    const int a = Add(plain, vxVec3(120, -60, 40));
    const int b = Add(clipped, vxVec3(120, 60, 40));

    modelTrace_t trace = {};
    // The ray passes the glass box, whose near face is at x 76, and stops at the opaque one at 120
    // - 4 = 116.
    ASSERT_TRUE(world->ModelTrace(trace, a, vxVec3(20, -60, 40), vxVec3(240, -60, 40), 0));
    EXPECT_EQ(trace.material, stone);
    EXPECT_NEAR(trace.point.x, 116.0f, 1e-3f);
    // Once a model has a collision surface, ModelTrace tests that kind alone: the ray goes through
    // glass and stone and stops at 160 - 4 = 156.
    ASSERT_TRUE(world->ModelTrace(trace, b, vxVec3(20, 60, 40), vxVec3(240, 60, 40), 0));
    EXPECT_EQ(trace.material, clip);
    EXPECT_NEAR(trace.point.x, 156.0f, 1e-3f);

    ASSERT_TRUE(world->TraceAll(trace, vxVec3(20, -60, 40), vxVec3(240, -60, 40), false, false, 0));
    EXPECT_EQ(trace.material, glass);
    EXPECT_NEAR(trace.point.x, 76.0f, 1e-3f);
    EXPECT_EQ(trace.entity, world->GetRenderEntity(a));
}

TEST_F(RenderWorldTraceTest, TraceAllFindsTheNearestEntityOfBothRooms) {
    const vxMaterial* stone = Material("stone", COVERAGE_OPAQUE);
    std::vector<int> handles;
    // A fixed seed, so every run traces the same kind of scene and a failing ray number can be
    // looked up again.
    tracetest::rng_t rng(21);
    for (int i = 0; i < 12; i++) {
        vxKindModelDouble* model = Model("crate");
        AddBox(model, stone, vxVec3(0, 0, 0), rng.Range(4, 16));
        // Inside either room, clear of the walls, so that every box is linked into an area.
        const float side = (i % 2) ? 1.0f : -1.0f;
        // A box of half size 16 turned by 45 degrees reaches 16 x 1.414 = 22.6 along x, so the
        // outermost one ends at 230 + 22.6 = 252.6, inside the wall at 256.
        const vxVec3 origin(side * rng.Range(40, 230), rng.Range(-100, 100), rng.Range(20, 100));
        handles.push_back(Add(model, origin, rng.Range(0, 360)));
    }
    int hits = 0;
    for (int i = 0; i < 200; i++) {
        const vxVec3 start(rng.Range(-250, 250), rng.Range(-120, 120), rng.Range(4, 124));
        const vxVec3 end(rng.Range(-250, 250), rng.Range(-120, 120), rng.Range(4, 124));
        modelTrace_t trace = {};
        const bool hit = world->TraceAll(trace, start, end, false, false, 0.0f);
        // The brute pass knows only the boxes, so agreement also means that walls between the
        // rooms do not stop TraceAll.
        const bruteHit_t expected = Brute(handles, start, end, 0.0f);
        ASSERT_EQ(hit, expected.fraction < 1.0f) << "ray " << i;
        ASSERT_NEAR(trace.fraction, expected.fraction, 1e-4f) << "ray " << i;
        if (hit) {
            hits++;
            ASSERT_EQ(trace.entity, world->GetRenderEntity(expected.entity)) << "ray " << i;
        } else {
            // On a miss the point is the end of the ray, not a leftover or zero.
            ASSERT_EQ(trace.point, end);
        }
    }
    // Guards against an empty comparison: if nearly all rays missed, the checks above would pass
    // without testing which entity is nearest.
    EXPECT_GT(hits, 20);
}

TEST_F(RenderWorldTraceTest, TraceAllSkipsDynamicModelsAndTheListedNames) {
    const vxMaterial* stone = Material("stone", COVERAGE_OPAQUE);
    const vxMaterial* smoke = Material("muzzlesmokepuff", COVERAGE_TRANSLUCENT);
    const vxMaterial* smokeCase = Material("MuzzleSmokePuff", COVERAGE_TRANSLUCENT);
    vxKindModelDouble* player = Model("models/md5/characters/player/vr3xp_spplayer.md5mesh");
    // Makes the player count as dynamic, so it can be skipped in two ways: by skipDynamic for its
    // kind and by skipListed for its model name.
    player->kind = DM_CACHED;
    AddBox(player, stone, vxVec3(0, 0, 0), 4);
    vxKindModelDouble* puff = Model("puff");
    AddBox(puff, smoke, vxVec3(0, 0, 0), 4);
    vxKindModelDouble* puffCase = Model("puffcase");
    AddBox(puffCase, smokeCase, vxVec3(0, 0, 0), 4);
    vxKindModelDouble* wall = Model("wall");
    AddBox(wall, stone, vxVec3(0, 0, 0), 4);
    const int playerHandle = Add(player, vxVec3(60, 0, 40));
    const int puffHandle = Add(puff, vxVec3(80, 0, 40));
    const int puffCaseHandle = Add(puffCase, vxVec3(100, 0, 40));
    const int wallHandle = Add(wall, vxVec3(120, 0, 40));
    (void)playerHandle;

    struct skipCase_t {
        bool skipDynamic, skipListed;
        int expected;
    };
    // The first case skips only the player, so the translucent puff at x 80 is hit. The last
    // allows dynamic models, so there the player is passed over by name alone.
    const skipCase_t cases[] = {
        {true, false, puffHandle},
        {true, true, puffCaseHandle},  // names compare case-sensitively
        {false, true, puffCaseHandle},
    };
    for (const skipCase_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.skipDynamic) + std::to_string(c.skipListed));
        modelTrace_t trace = {};
        ASSERT_TRUE(world->TraceAll(trace, vxVec3(20, 0, 40), vxVec3(240, 0, 40), c.skipDynamic, c.skipListed, 0));
        EXPECT_EQ(trace.entity, world->GetRenderEntity(c.expected));
    }
    modelTrace_t trace = {};
    // With both puffs gone and both filters on, the ray must still reach the static stone wall
    // behind the player.
    world->FreeEntityDef(puffHandle);
    world->FreeEntityDef(puffCaseHandle);
    ASSERT_TRUE(world->TraceAll(trace, vxVec3(20, 0, 40), vxVec3(240, 0, 40), true, true, 0));
    EXPECT_EQ(trace.entity, world->GetRenderEntity(wallHandle));
}

// The instance lies 20 units east of the model it is made from: hits show which was traced.
TEST_F(RenderWorldTraceTest, DynamicModelsAreTracedThroughTheirInstance) {
    const vxMaterial* stone = Material("stone", COVERAGE_OPAQUE);
    vxInstancingModelDouble* model = new vxInstancingModelDouble;
    // The vector takes ownership of the raw pointer; the local one is kept to reach the members of
    // the derived double.
    ownModels.emplace_back(model);
    model->name = "models/md5/monsters/imp.md5mesh";
    model->kind = DM_CACHED;
    model->shift = 20.0f;
    AddBox(model, stone, vxVec3(0, 0, 0), 8);
    const int imp = Add(model, vxVec3(100, 0, 40));

    modelTrace_t trace = {};
    // The name filter is on but this model is not listed, so it is still hit. The front face is at
    // 100 + 20 - 8 = 112; tracing the source model would give 92.
    ASSERT_TRUE(world->TraceAll(trace, vxVec3(20, 0, 40), vxVec3(240, 0, 40), false, true, 0));
    EXPECT_NEAR(trace.point.x, 112.0f, 1e-3f);
    EXPECT_EQ(trace.entity, world->GetRenderEntity(imp));
    ASSERT_TRUE(world->ModelTrace(trace, imp, vxVec3(20, 0, 40), vxVec3(240, 0, 40), 0));
    EXPECT_NEAR(trace.point.x, 112.0f, 1e-3f);
    // Two traces have run by now, so a count of 1 shows that the second reused the instance made
    // for the first.
    EXPECT_EQ(model->instances, 1);
    EXPECT_FALSE(world->TraceAll(trace, vxVec3(20, 0, 40), vxVec3(240, 0, 40), true, false, 0));
    EXPECT_EQ(trace.point, vxVec3(240, 0, 40));
}

TEST_F(RenderWorldTraceTest, GuiTraceGivesTexturePositionsOfTheFirstGuiSurfaceInModelOrder) {
    vxMaterial* screen = Material("screen", COVERAGE_OPAQUE);
    screen->entityGui = 2;
    vxMaterial* ownGui = Material("panel", COVERAGE_OPAQUE);
    ownGui->guiName = "guis/panel.gui";
    vxKindModelDouble* model = Model("terminal");
    AddGuiQuad(model, screen, 0, 16);  // far from a ray from +x, first in order
    AddGuiQuad(model, ownGui, 8, 16);  // nearer, second
    const int terminal = Add(model, vxVec3(120, 0, 60));

    // The ray meets the panel at x 128 before the screen at x 120, yet the number 2 belongs to the
    // screen: model order decides, not distance.
    guiPoint_t pt = world->GuiTrace(terminal, vxVec3(200, 8, 60), vxVec3(60, 8, 60));
    EXPECT_NEAR(pt.x, 0.75f, 1e-4f);
    EXPECT_NEAR(pt.y, 0.5f, 1e-4f);
    EXPECT_EQ(pt.guiId, 2);

    // Without the first surface, the panel's own GUI is hit and has no entity-GUI number.
    model->surfaces[0].material = Material("plain", COVERAGE_OPAQUE);
    // Local y -8 and z 8 give (-8 + 16) / 32 = 0.25 and (16 - 8) / 32 = 0.25.
    pt = world->GuiTrace(terminal, vxVec3(200, -8, 68), vxVec3(60, -8, 68));
    EXPECT_NEAR(pt.x, 0.25f, 1e-4f);
    EXPECT_NEAR(pt.y, 0.25f, 1e-4f);
    EXPECT_EQ(pt.guiId, 0);

    // y 40 lies outside the quad's 16 units. A miss and a surface with its own GUI both give guiId
    // 0, so a caller has to look at x, which is -1 only for the miss.
    pt = world->GuiTrace(terminal, vxVec3(200, 40, 60), vxVec3(60, 40, 60));
    EXPECT_EQ(pt.x, -1.0f);
    EXPECT_EQ(pt.guiId, 0);
    EXPECT_TRUE(testCommon.printed.empty());
}

// Collinear texture coordinates place no point on the surface; it is passed over, never NaN.
TEST_F(RenderWorldTraceTest, GuiTraceSkipsASurfaceWithoutTextureAxes) {
    vxMaterial* screen = Material("screen", COVERAGE_OPAQUE);
    screen->entityGui = 1;
    vxKindModelDouble* model = Model("terminal");
    AddGuiQuad(model, screen, 8, 16);
    // Done before the second quad is added, so only the nearer, first surface loses its axes. With
    // all four coordinates equal, the texture triangles have no area to solve a position from.
    for (int i = 0; i < 4; i++) {
        model->surfaces[0].geometry->verts[i].texCoord = vxVec2(0.5f, 0.5f);
    }
    AddGuiQuad(model, screen, 0, 16);
    const int terminal = Add(model, vxVec3(120, 0, 60));
    const guiPoint_t pt = world->GuiTrace(terminal, vxVec3(200, 8, 60), vxVec3(60, 8, 60));
    // Both quads share a material, so guiId cannot tell them apart; 0.75 can come only from the
    // second, as the first is 0.5 everywhere.
    EXPECT_NEAR(pt.x, 0.75f, 1e-4f);
    EXPECT_NEAR(pt.y, 0.5f, 1e-4f);
    EXPECT_EQ(pt.guiId, 1);
}

TEST_F(RenderWorldTraceTest, GuiTraceReportsBadHandlesAndIgnoresUnsuitableEntities) {
    vxMaterial* screen = Material("screen", COVERAGE_OPAQUE);
    screen->entityGui = 1;
    vxKindModelDouble* dynamicModel = Model("animated");
    dynamicModel->kind = DM_CACHED;
    AddGuiQuad(dynamicModel, screen, 0, 16);
    const int animated = Add(dynamicModel, vxVec3(120, 0, 60));
    vxKindModelDouble* staticModel = Model("terminal");
    AddGuiQuad(staticModel, screen, 0, 16);
    // Built by hand because Add has no way to set a callback.
    renderEntity_t re = EntityAt(staticModel, vxVec3(120, 0, 60));
    re.callback = [](renderEntity_t*, const renderView_t*) { return false; };
    const int withCallback = world->AddEntityDef(&re);
    // Added and freed after the others, so no later entity can take over its slot and make the
    // handle valid again.
    const int freed = Add(staticModel, vxVec3(120, 0, 60));
    world->FreeEntityDef(freed);
    testCommon.Reset();

    struct guiCase_t {
        int handle;
        std::string printed;
    };
    const guiCase_t cases[] = {
        {-1, "vxRenderWorld::GuiTrace: invalid handle -1\n"},
        {world->entityDefs.Num(),
         "vxRenderWorld::GuiTrace: invalid handle " + std::to_string(world->entityDefs.Num()) + "\n"},
        {freed, "vxRenderWorld::GuiTrace: handle " + std::to_string(freed) + " is NULL\n"},
        {animated, ""},
        {withCallback, ""},
    };
    for (const guiCase_t& c : cases) {
        SCOPED_TRACE(c.handle);
        testCommon.Reset();
        // The ray goes through the middle of the quads, where a hit would give 0.5, 0.5 and guiId
        // 1. The -1 therefore comes from the entity being refused, not from a miss.
        const guiPoint_t pt = world->GuiTrace(c.handle, vxVec3(200, 0, 60), vxVec3(60, 0, 60));
        EXPECT_EQ(pt.x, -1.0f);
        EXPECT_EQ(pt.y, -1.0f);
        EXPECT_EQ(pt.guiId, 0);
        EXPECT_EQ(testCommon.printed, c.printed);
    }
}

TEST_F(RenderWorldTraceTest, FastWorldTraceStopsWhereTheSegmentEntersSolidSpace) {
    struct solidCase_t {
        const char* what;
        vxVec3 start, end;
        float fraction;
        vxVec3 normal;
    };
    // The walls are at x 256 and -256 and the ceiling at z 128: 100 + 0.78 x 200 = 256, and 64 +
    // 64 = 128. The normal is (1, 0, 0) at both walls, so it is not turned to face the start of
    // the segment.
    const solidCase_t cases[] = {
        {"through the east wall", {100, 0, 64}, {300, 0, 64}, 0.78f, {1, 0, 0}},
        {"through the west wall", {-100, 0, 64}, {-300, 0, 64}, 0.78f, {1, 0, 0}},
        {"through the east ceiling", {100, 0, 64}, {100, 0, 200}, 64.0f / 136.0f, {0, 0, 1}},
        {"starting in solid space", {300, 0, 64}, {100, 0, 64}, 0.0f, {1, 0, 0}},
        {"through the doorway", {-100, 0, 48}, {100, 0, 48}, 1.0f, {0, 0, 0}},
    };
    for (const solidCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        modelTrace_t trace;
        // An arbitrary non-null pointer that is only compared, never followed.
        trace.material = reinterpret_cast<const vxMaterial*>(this);  // must be cleared
        trace.jointNumber = 5;
        EXPECT_EQ(world->FastWorldTrace(trace, c.start, c.end), c.fraction < 1.0f);
        EXPECT_NEAR(trace.fraction, c.fraction, 1e-5f);
        EXPECT_EQ(trace.material, nullptr);
        EXPECT_EQ(trace.entity, nullptr);
        // The joint number becomes 0 here, unlike INVALID_JOINT after a ModelTrace hit.
        EXPECT_EQ(trace.jointNumber, 0);
        if (c.fraction < 1.0f) {
            ExpectNear(trace.point, c.start + c.fraction * (c.end - c.start), 1e-3f);
            ExpectNear(trace.normal, c.normal, 1e-6f);
        }
    }
    // Without a loaded map there is no tree to walk: the trace reports no hit and a zero point
    // instead of the segment's end. TearDown calls FreeWorld again, so it has to accept a world
    // that is already empty.
    world->FreeWorld();
    modelTrace_t trace;
    trace.fraction = 0.5f;
    EXPECT_FALSE(world->FastWorldTrace(trace, vxVec3(0, 0, 0), vxVec3(100, 0, 0)));
    EXPECT_EQ(trace.fraction, 1.0f);
    EXPECT_EQ(trace.point, vxVec3(0, 0, 0));
    EXPECT_EQ(trace.normal, vxVec3(0, 0, 0));
}

}  // namespace
