// Trails: the pool's slots and uids, the points kept, the fade, the strip built for the
// renderer, the callback's guard, and the save that keeps everything but the points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/items/TrailGenerator.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/items/GlassTestSupport.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// The render world and model manager are swapped for doubles, and the pool is set as
// game.trailManager, where the static ModelCallback has to find it: that callback gets only a
// render entity, whose entityNum is the trail's slot. The tests move game.time by hand, since
// fades and rebuilds depend on it.
class TrailManagerTest : public GameSystemTest {
protected:
    // The doubles are declared before the guards that take their addresses, and the pool comes
    // after both. Destruction runs the other way, so the pool goes first, then the guards, then
    // the doubles.
    TrailManagerTest() : worldGuard(gameRenderWorld, &world), modelGuard(renderModelManager, &models) {
        game.time = 1000;
        game.trailManager = &trails;
        game.realMaterials[""] = MakeTestMaterial(false, 0);
        game.realMaterials["textures/ribbon"] = MakeTestMaterial(false, 0);
        // No keys at all, so a trail started from this def shows the built-in values, such as the
        // 200 ms fade.
        game.defs["trail_default"] = vxDict();
        vxDict fast;
        // A count of 0 does not mean no points: the trail still keeps two pairs, as the numFrames
        // cases show.
        fast.Set("numFrames", "0");
        fast.Set("fadeTime", "0");
        fast.Set("color", "0.5 0.25 1");
        fast.Set("mtr_surface", "textures/ribbon");
        game.defs["trail_fast"] = fast;
        trails.Reset();
    }
    ~TrailManagerTest() override {
        // The pool is shut down while the guards still hold the doubles in place and
        // game.trailManager is still set, because freeing a trail gives its model back to the
        // model manager.
        trails.Shutdown();
        game.trailManager = nullptr;
    }

    // The pool hands out the interface type. A full pool gives nullptr, which the cast keeps as
    // nullptr.
    vxTrailGeneratorLocal* Alloc() { return static_cast<vxTrailGeneratorLocal*>(trails.AllocateTrail()); }
    // Each pair is a bottom point at z 0 and a top point at z 10, with 10 units of x between
    // pairs. Two pairs from 10 stand at x 10 and x 20.
    static void AddPairs(vxTrailGenerator* trail, int pairs, float from = 0.0f) {
        for (int i = 0; i < pairs; i++) {
            const float x = from + static_cast<float>(i) * 10.0f;
            trail->AddPoints(vxVec3(x, 0.0f, 0.0f), vxVec3(x, 0.0f, 10.0f));
        }
    }
    // The geometry the renderer would get now, through the trail's callback.
    const vxSurfaceModel& Build(vxTrailGeneratorLocal* trail, bool* changed = nullptr) {
        // The callback gets a copy of the entity and finds the trail by its entityNum. The model
        // is then read from the trail's own entity, and the result is a reference to it, so look
        // at it before the next Build.
        renderEntity_t re = trail->RenderEntity();
        // A zeroed view is enough here, but it has to be there: with a null view the callback
        // builds nothing.
        renderView_t view = {};
        const bool built = vxTrailGeneratorLocal::ModelCallback(&re, &view);
        if (changed) {
            *changed = built;
        }
        return *static_cast<const vxSurfaceModel*>(trail->RenderEntity().hModel);
    }

    vxEntityDefRecordingWorld world;
    vxSurfaceModels models;
    vxScopedGlobal<vxRenderWorld> worldGuard;
    vxScopedGlobal<vxRenderModelManager> modelGuard;
    vxTrailManagerLocal trails;
};

// On a fresh pool the uid is the slot plus one. Once slots are reused the two drift apart, so code
// that holds a uid must look it up and not work out a slot from it.
TEST_F(TrailManagerTest, SlotsAreTheLowestFreeAndTheHighestUsed) {
    std::vector<vxTrailGenerator*> taken;
    for (int i = 0; i < 32; i++) {
        taken.push_back(trails.AllocateTrail());
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_EQ(trails.GetTrailUID(taken.back()), i + 1);
    }
    // The pool holds 32 trails. The next request gets nullptr and one warning, and uses up no uid:
    // the next trail made is 33.
    EXPECT_EQ(trails.AllocateTrail(), nullptr);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "No free slots for another trail!");

    // Two holes, at slots 5 and 9, show that the lowest one is filled first.
    trails.FreeTrail(taken[5]);
    trails.FreeTrail(taken[9]);
    EXPECT_EQ(trails.NextFreeSlot(), 5);
    vxTrailGeneratorLocal* again = Alloc();
    EXPECT_EQ(again->Slot(), 5);
    // A reused slot gets a new uid. Slot 5 had uid 6 and now has 33, so an old uid 6 finds nothing
    // instead of the trail that took its place.
    EXPECT_EQ(again->Uid(), 33);
    EXPECT_EQ(trails.NextFreeSlot(), 9);
    EXPECT_EQ(trails.FindTrailByUID(33), again);
    EXPECT_EQ(trails.FindTrailByUID(6), nullptr);
    // Uid 0 stands for no trail in both directions: looking it up gives nullptr, and a null trail
    // has uid 0.
    EXPECT_EQ(trails.FindTrailByUID(0), nullptr);
    EXPECT_EQ(trails.GetTrailUID(nullptr), 0);
    // The valid slots are 0 to 31, so 32 is the first one past the end.
    EXPECT_EQ(trails.GetTrail(32), nullptr);
    trails.FreeTrail(nullptr);

    // Slots 31 down to 10 go here. Slot 9 is already free, so the highest used slot falls past it
    // to 8.
    for (int i = 31; i >= 10; i--) {
        trails.FreeTrail(taken[i]);
    }
    EXPECT_EQ(trails.HighestSlot(), 8);
}

// Reset frees what is left and leaves the pool ready for use, while FreeLeftoverTrails frees in
// the same way but leaves it uninitialised.
TEST_F(TrailManagerTest, ResetWarnsAboutLeftoversAndCountsUidsFromOneAgain) {
    Alloc();
    Alloc();
    trails.Reset();
    // One warning for each leftover trail, in slot order, so the second entry names uid 2.
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_EQ(game.warnings[1],
              "Someone created a trail (uid: 2), but never removed it!\nTrailManager will now take care to free the "
              "memory...but check your code!");
    // Each trail owns a render model, and freeing the trail hands it back to the model manager.
    EXPECT_EQ(models.freed, 2);
    EXPECT_EQ(Alloc()->Uid(), 1);

    // The one trail allocated since the reset is the leftover here and brings the third warning.
    trails.FreeLeftoverTrails();
    EXPECT_FALSE(trails.IsInitialised());
    EXPECT_EQ(game.warnings.size(), 3u);
    // An empty pool has -1 as its highest slot.
    EXPECT_EQ(trails.HighestSlot(), -1);
}

// The limit is in points, two for each pair: 2 * (numFrames + 1), with numFrames raised to at
// least 1. So 10 gives 22 points, 2 gives 6, and 1, 0 and -3 all give 4.
TEST_F(TrailManagerTest, TheTrailKeepsNumFramesPlusOnePairs) {
    struct Case {
        const char* numFrames;
        int kept;
    } cases[] = {{"10", 22}, {"0", 4}, {"-3", 4}, {"1", 4}, {"2", 6}};
    for (const Case& c : cases) {
        vxDict def;
        def.Set("numFrames", c.numFrames);
        const std::string name = std::string("trail_") + c.numFrames;
        game.defs[name] = def;
        vxTrailGeneratorLocal* trail = Alloc();
        trail->StartFromDef(name.c_str());
        EXPECT_EQ(trail->MaxPoints(), c.kept) << c.numFrames;
        // Thirty pairs are more than the largest limit of 11 pairs, so every case has to drop old
        // ones.
        AddPairs(trail, 30);
        ASSERT_EQ(trail->Points().Num(), c.kept) << c.numFrames;
        // The oldest pairs went: the last pair added is the newest.
        EXPECT_FLOAT_EQ(trail->Points()[c.kept - 1].x, 290.0f) << c.numFrames;
        // With 22 points the oldest pair left is at 300 - 10 * 11 = 190, which is pair 19 of 0 to
        // 29.
        EXPECT_FLOAT_EQ(trail->Points()[0].x, 300.0f - 10.0f * static_cast<float>(c.kept / 2)) << c.numFrames;
        trails.FreeTrail(trail);
    }
}

// A trail fresh from the pool has a slot and a uid but no definition, and stays disabled until
// StartFromDef. Calls made too early are dropped with a warning, while a wrong def name or a
// second Init is an error.
TEST_F(TrailManagerTest, DisabledTrailsOnlyWarnAndRestartNeedsADefinition) {
    vxTrailGeneratorLocal* trail = Alloc();
    trail->AddPoints(vxVec3(0, 0, 0), vxVec3(0, 0, 1));
    trail->RemovePoints();
    trail->Restart();
    const std::vector<std::string> expected = {"Cannot add points to a disabled trail!",
                                               "Cannot remove points to a disabled trail!",
                                               "Trying to restart a trail without a def!\n"};
    // The whole list is compared, so each call must give exactly one warning, in this order.
    EXPECT_EQ(game.warnings, expected);
    EXPECT_EQ(trail->Points().Num(), 0);
    EXPECT_EQ(ErrorOf([&] { trail->StartFromDef("no_such_trail"); }), "Unknown def 'no_such_trail'");
    // AllocateTrail has already initialised the trail, so a further Init is refused even with
    // other values.
    EXPECT_EQ(ErrorOf([&] { trail->Init(1, 0); }), "Cannot initialize the same trail twice");
}

TEST_F(TrailManagerTest, StartingAddsTheRenderEntityAndDisablingFreesItWithThePoints) {
    vxTrailGeneratorLocal* trail = Alloc();
    // A handle of -1 means the entity is not in the render world. The model and the slot number
    // are set before the trail ever starts.
    EXPECT_EQ(trail->RenderHandle(), -1);
    EXPECT_STREQ(trail->RenderEntity().hModel->Name(), "_TrailGenerator_Snapshot_");
    EXPECT_EQ(trail->RenderEntity().entityNum, trail->Slot());
    trail->StartFromDef("trail_fast");
    EXPECT_TRUE(trail->IsRunning());
    EXPECT_EQ(trail->RenderHandle(), 1);
    EXPECT_FLOAT_EQ(trail->RenderEntity().shaderParms[1], 0.25f);
    // The "color" key has only three numbers, and the fourth parameter still comes out as 1.
    EXPECT_FLOAT_EQ(trail->RenderEntity().shaderParms[3], 1.0f);
    EXPECT_EQ(trail->Material(), game.realMaterials["textures/ribbon"]);
    AddPairs(trail, 2);
    // "fadeTime" 0: the fade ends the trail at once.
    trail->FadeOut();
    EXPECT_FALSE(trail->IsRunning());
    EXPECT_EQ(trail->Points().Num(), 0);
    EXPECT_EQ(trail->RenderHandle(), -1);
    // Adding points made no call to the render world: the entity is added once at the start, and
    // its shape changes only through the callback.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"add 1", "free 1"}));
    // Starting from the same definition again is a restart: the colour comes back.
    trail->StartFromDef("trail_fast");
    EXPECT_TRUE(trail->IsRunning());
    // The restart adds the entity anew, so it has a new handle and one kept from before is of no
    // use.
    EXPECT_EQ(trail->RenderHandle(), 2);
}

TEST_F(TrailManagerTest, AFadeStepsToBlackEverySixteenMillisecondsThenDisables) {
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_default");
    AddPairs(trail, 3);
    trail->FadeOut();
    // The step is the change for each 16 ms of a 200 ms fade, here -0.08 from a colour of 1.
    EXPECT_FLOAT_EQ(trail->ColorStep().x, -16.0f / 200.0f);
    EXPECT_TRUE(trail->IsFading());
    int frames = 0;
    // The limit of 100 frames keeps a fade that never ends from hanging the test.
    while (trail->IsRunning() && frames < 100) {
        // Think runs before the clock moves, so the first step is taken at 1000 itself. That is
        // why 13 steps fit and not 12: the last is at 1000 + 12 * 16 = 1192.
        trails.Think();
        game.time += 16;
        frames++;
    }
    // Steps at 1000, 1016 ... 1192 (13 of them), then the frame at 1200 ends it.
    EXPECT_EQ(frames, 14);
    // 13 steps of 0.08 make 1.04, so the colour ends at about -0.04: the last step is not clamped
    // at black.
    EXPECT_NEAR(trail->RenderEntity().shaderParms[0], 1.0f - 13.0f * 0.08f, 1e-5f);
    EXPECT_FALSE(trail->IsFading());
    EXPECT_EQ(trail->Points().Num(), 0);
    // The slot stays until the owner frees it.
    EXPECT_EQ(trails.GetTrail(trail->Slot()), trail);
}

TEST_F(TrailManagerTest, TheStripRunsFromTheOldestPairToTheNewest) {
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_default");
    AddPairs(trail, 1);
    bool changed = false;
    // One pair is only an edge. The callback still reports a change, as the model was brought up
    // to date, but there is no surface in it.
    EXPECT_EQ(Build(trail, &changed).surfaces.size(), 0u);
    EXPECT_TRUE(changed);

    AddPairs(trail, 2, 10.0f);
    // A trail is built at most once for each game time, so without this step the new pairs would
    // not show yet.
    game.time += 16;
    const vxSurfaceModel& model = Build(trail, &changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(model.surfaces.size(), 1u);
    const triSurf_t* tri = model.surfaces[0].geometry;
    // 6 points: 2 quads, 4 triangles of their own vertices.
    ASSERT_EQ(tri->numVerts, 12);
    ASSERT_EQ(tri->numIndexes, 12);
    EXPECT_TRUE(tri->tangentsDerived);
    // First triangle: p0 (0, 1), p1 (1, 1), p3 (1, 0.5); the second ends on p2 (0, 0.5).
    EXPECT_FLOAT_EQ(tri->verts[0].texCoord.y, 1.0f);
    EXPECT_FLOAT_EQ(tri->verts[1].texCoord.x, 1.0f);
    EXPECT_FLOAT_EQ(tri->verts[2].position.x, 10.0f);
    EXPECT_FLOAT_EQ(tri->verts[2].position.z, 10.0f);
    // The texture's y goes from 1 at the oldest pair to 0 at the newest in equal steps. With 6
    // points the step is 2 / (6 - 2) = 0.5, which puts the middle pair at 0.5.
    EXPECT_FLOAT_EQ(tri->verts[2].texCoord.y, 0.5f);
    EXPECT_FLOAT_EQ(tri->verts[5].position.z, 0.0f);
    EXPECT_FLOAT_EQ(tri->verts[5].texCoord.x, 0.0f);
    // The newest pair is at t = 0.
    EXPECT_FLOAT_EQ(tri->verts[11].texCoord.y, 0.0f);
    EXPECT_FLOAT_EQ(tri->verts[11].position.x, 20.0f);
    for (int i = 0; i < tri->numIndexes; i++) {
        EXPECT_EQ(tri->indexes[i], i);
    }
    // Points x along the strip and z across it: the normal is the y axis.
    EXPECT_FLOAT_EQ(std::fabs(tri->verts[0].normal.y), 1.0f);
    EXPECT_EQ(tri->verts[0].color[3], 255);
    EXPECT_FLOAT_EQ(tri->bounds[1].x, 20.0f);

    // Nothing changed: no build; a change in the same game frame waits for the next.
    Build(trail, &changed);
    EXPECT_FALSE(changed);
    // The last build was at this same game time. The pair is stored and the trail stays changed,
    // but the strip is made only once the clock has moved on.
    AddPairs(trail, 1, 30.0f);
    Build(trail, &changed);
    EXPECT_FALSE(changed);
    game.time += 16;
    Build(trail, &changed);
    EXPECT_TRUE(changed);
}

// The strip's bounds are those of a pass over its vertices, to the bit: a later pair's top
// point comes before its bottom one there, which decides between -0 and 0.
TEST_F(TrailManagerTest, TheStripBoundsAreThoseOfItsVertices) {
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_default");
    trail->AddPoints(vxVec3(5, 0, 0), vxVec3(5, 0, 10));
    // The two points have the same x by value but not in sign: 0 at the bottom and -0 at the top.
    trail->AddPoints(vxVec3(0.0f, 10, 0), vxVec3(-0.0f, 10, 10));
    trail->AddPoints(vxVec3(5, 20, -0.0f), vxVec3(5, 20, 10));
    game.time += 16;
    const vxSurfaceModel& model = Build(trail);
    ASSERT_EQ(model.surfaces.size(), 1u);
    const triSurf_t* tri = model.surfaces[0].geometry;
    vxBounds expected;
    // The two zeros compare equal, so which one ends up in the bounds depends on how the pass
    // treats ties. The expected box is therefore made by the processor's own MinMax when there is
    // one.
    if (simdProcessor) {
        simdProcessor->MinMax(expected[0], expected[1], tri->verts, tri->numVerts);
    } else {
        expected.Clear();
        for (int i = 0; i < tri->numVerts; i++) {
            expected.AddPoint(tri->verts[i].position);
        }
    }
    // In the first quad the top point with -0 is vertex 2 and the bottom one with 0 is vertex 5.
    // The first one met stays, so the minimum keeps its sign bit.
    EXPECT_TRUE(std::signbit(tri->bounds[0].x));
    // Here plain 0 comes first, at vertex 0, and the -0 of the last pair comes too late to replace
    // it.
    EXPECT_FALSE(std::signbit(tri->bounds[0].z));
    // A compare by value would take -0 and 0 as equal, so the bytes are compared.
    EXPECT_EQ(memcmp(&tri->bounds, &expected, sizeof(expected)), 0)
        << tri->bounds[0].ToString() << " " << tri->bounds[1].ToString();
}

// A trail that turns: each quad's vertices carry the frame of that quad's own plane.
TEST_F(TrailManagerTest, EveryQuadOfABentStripHasTheFrameOfItsOwnPlane) {
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_default");
    // Two quads run along x and then two along y, which gives two normals on the y axis and two on
    // the x axis.
    const vxVec3 path[] = {vxVec3(0, 0, 0), vxVec3(10, 0, 0), vxVec3(20, 0, 0), vxVec3(20, 10, 0), vxVec3(20, 20, 0)};
    for (const vxVec3& p : path) {
        trail->AddPoints(p, p + vxVec3(0, 0, 10));
    }
    game.time += 16;
    const vxSurfaceModel& model = Build(trail);
    ASSERT_EQ(model.surfaces.size(), 1u);
    const triSurf_t* tri = model.surfaces[0].geometry;
    ASSERT_EQ(tri->numVerts, 24);
    int acrossY = 0;
    int acrossX = 0;
    for (int quad = 0; quad < 4; quad++) {
        const vxDrawVert* v = tri->verts + 6 * quad;
        // The whole frame follows from the normal: row 0 is the normal, rows 1 and 2 the tangents.
        // The compare is exact, so the strip's frame must have the very values ToMat3 gives.
        const vxMat3 frame = v[0].normal.ToMat3();
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(v[k].normal, frame[0]) << "quad " << quad;
            EXPECT_EQ(v[k].tangents[0], frame[1]) << "quad " << quad;
            EXPECT_EQ(v[k].tangents[1], frame[2]) << "quad " << quad;
            // The normal stands across the quad's edges.
            EXPECT_NEAR(v[k].normal * (v[1].position - v[0].position), 0.0f, 1e-4f) << "quad " << quad;
            EXPECT_NEAR(v[k].normal * (v[2].position - v[0].position), 0.0f, 1e-4f) << "quad " << quad;
        }
        // Each compare adds 0 or 1. The absolute value lets the normal point to either side of the
        // strip.
        acrossY += std::fabs(v[0].normal.y) == 1.0f;
        acrossX += std::fabs(v[0].normal.x) == 1.0f;
    }
    EXPECT_EQ(acrossY, 2);
    EXPECT_EQ(acrossX, 2);
}

// Straight runs share a frame and bends change it: every vertex still holds its own corner, at
// its place in the quad's two triangles, with its own quad's frame and opaque white.
TEST_F(TrailManagerTest, EveryVertexIsItsCornerInTheQuadsTwoTriangles) {
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_default");
    // Every top point is 10 straight above its bottom one, so even the last quad, which climbs and
    // turns, is flat and has one normal.
    const vxVec3 path[] = {vxVec3(0, 0, 0),   vxVec3(10, 0, 0),  vxVec3(20, 0, 0),
                           vxVec3(20, 10, 0), vxVec3(20, 20, 0), vxVec3(30, 30, 5)};
    std::vector<vxVec3> points;
    for (const vxVec3& p : path) {
        trail->AddPoints(p, p + vxVec3(0, 0, 10));
        points.push_back(p);
        points.push_back(p + vxVec3(0, 0, 10));
    }
    game.time += 16;
    const triSurf_t* tri = Build(trail).surfaces[0].geometry;
    const int quads = static_cast<int>(points.size()) / 2 - 1;
    ASSERT_EQ(tri->numVerts, 6 * quads);
    // 12 points make 5 quads, so each one takes 2 / 10 = 0.2 of the texture's length.
    const float step = 2.0f / static_cast<float>(points.size() - 2);
    for (int q = 0; q < quads; q++) {
        const float tOld = 1.0f - step * static_cast<float>(q);
        // Rounding could take the last value just below 0, so it is held at 0.
        const float tNew = std::max(tOld - step, 0.0f);
        // Corners 0 1 2 and 0 2 3 of the quad p[2q], p[2q+1], p[2q+3], p[2q+2].
        const int corner[6] = {0, 1, 3, 0, 3, 2};
        const float s[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float tc[4] = {tOld, tOld, tNew, tNew};
        const vxDrawVert* v = tri->verts + 6 * q;
        for (int k = 0; k < 6; k++) {
            const int c = corner[k];
            EXPECT_EQ(v[k].position, points[2 * q + c]) << "quad " << q << " vertex " << k;
            EXPECT_EQ(v[k].texCoord.x, s[c]) << "quad " << q << " vertex " << k;
            EXPECT_NEAR(v[k].texCoord.y, tc[c], 1e-5f) << "quad " << q << " vertex " << k;
            // Nine floats from the normal on cover the normal and both tangents, which relies on
            // them lying one after the other in vxDrawVert.
            EXPECT_EQ(memcmp(&v[k].normal, &v[0].normal, 9 * sizeof(float)), 0) << "quad " << q << " vertex " << k;
            for (int b = 0; b < 4; b++) {
                EXPECT_EQ(v[k].color[b], 255) << "quad " << q << " vertex " << k;
            }
        }
        EXPECT_NEAR(v[0].normal * (v[1].position - v[0].position), 0.0f, 1e-4f) << "quad " << q;
        // Vertex 5 is the newer bottom point, so this edge runs along the trail, while the one
        // above runs across it.
        EXPECT_NEAR(v[0].normal * (v[5].position - v[0].position), 0.0f, 1e-4f) << "quad " << q;
    }
}

TEST_F(TrailManagerTest, ABackSidedMaterialEmitsEveryTriangleTwice) {
    // The material is replaced before StartFromDef, which is where the trail gets it.
    game.realMaterials["textures/ribbon"] = MakeTestMaterial(true, 0);
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_fast");
    AddPairs(trail, 2);
    const triSurf_t* tri = Build(trail).surfaces[0].geometry;
    ASSERT_EQ(tri->numVerts, 6);
    ASSERT_EQ(tri->numIndexes, 12);
    // Each triangle is followed by itself with its first two indexes swapped, which turns its
    // winding round. Only the indexes double: both sides use the same 6 vertices.
    const int expected[12] = {0, 1, 2, 1, 0, 2, 3, 4, 5, 4, 3, 5};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(tri->indexes[i], expected[i]) << i;
    }
}

TEST_F(TrailManagerTest, ACallbackForAnEmptySlotWarnsAndChangesNothing) {
    renderEntity_t re = {};
    // The entity number is taken as a slot, and no trail has been allocated in slot 17.
    re.entityNum = 17;
    renderView_t view = {};
    EXPECT_FALSE(vxTrailGeneratorLocal::ModelCallback(&re, &view));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxTrailGenerator::ModelCallback: callback with NULL trailGen");
    // Without a view nothing is built either.
    vxTrailGeneratorLocal* trail = Alloc();
    trail->StartFromDef("trail_default");
    AddPairs(trail, 2);
    renderEntity_t own = trail->RenderEntity();
    EXPECT_FALSE(vxTrailGeneratorLocal::ModelCallback(&own, nullptr));
    // The trail must stay marked as changed, or the next call with a view would take the skipped
    // build as done.
    EXPECT_TRUE(trail->IsDirty());
}

TEST_F(TrailManagerTest, ASavedPoolComesBackWithoutPoints) {
    Alloc();
    vxTrailGeneratorLocal* second = Alloc();
    vxTrailGeneratorLocal* third = Alloc();
    trails.FreeTrail(Alloc());  // slot 3 free again: the save stops at slot 2
    // Slot 0 is now a hole below two used slots, so the save has to record empty slots too, or the
    // trails would come back in the wrong places.
    trails.FreeTrail(static_cast<vxTrailGeneratorLocal*>(trails.GetTrail(0)));
    second->StartFromDef("trail_fast");
    third->StartFromDef("trail_default");
    AddPairs(third, 3);
    // The clock does not move after this, so the trail is saved in the middle of its 200 ms fade.
    third->FadeOut();
    const std::vector<char> saved = SaveBytes([&](vxSaveGame* s) { trails.Save(s); });

    vxTrailManagerLocal loaded;
    // The new pool takes over as the game's before it is filled. At the end it is shut down and
    // the fixture's pool is put back for the destructor.
    game.trailManager = &loaded;
    {
        vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        loaded.Restore(&restore);
        restore.DeleteObjects();
    }
    EXPECT_EQ(loaded.GetTrail(0), nullptr);
    EXPECT_EQ(loaded.NextFreeSlot(), 0);
    EXPECT_EQ(loaded.HighestSlot(), 2);
    vxTrailGeneratorLocal* back = static_cast<vxTrailGeneratorLocal*>(loaded.FindTrailByUID(third->Uid()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Points().Num(), 0);
    EXPECT_TRUE(back->IsFading());
    EXPECT_FLOAT_EQ(back->ColorStep().y, third->ColorStep().y);
    EXPECT_NE(back->RenderHandle(), -1);
    // A function's address from a save would mean nothing in another run, so a loaded trail must
    // have the callback of this one.
    EXPECT_EQ(back->RenderEntity().callback, &vxTrailGeneratorLocal::ModelCallback);
    EXPECT_EQ(loaded.FindTrailByUID(second->Uid())->IsRunning(), true);
    // The same record again, but for the render handles the world handed out anew.
    EXPECT_EQ(SaveBytes([&](vxSaveGame* s) { loaded.Save(s); }).size(), saved.size());
    // A new trail takes the lowest free slot.
    EXPECT_EQ(static_cast<vxTrailGeneratorLocal*>(loaded.AllocateTrail())->Slot(), 0);
    loaded.Shutdown();
    game.trailManager = &trails;
}

// The save is written by hand so that its fourth value, the highest slot, can be out of range: 32
// is one past the pool, and -2 is below the -1 of an empty one.
TEST_F(TrailManagerTest, ARestoreRefusesSlotsPastThePool) {
    const int bad[] = {32, -2, 1000000};
    for (int highest : bad) {
        const std::vector<char> saved = SaveBytes([&](vxSaveGame* s) {
            s->WriteBool(true);
            s->WriteInt(1);
            s->WriteInt(0);
            s->WriteInt(highest);
            // Forty zeros are more than the pool has slots, so for 32 the error cannot come from
            // running out of data.
            for (int i = 0; i < 40; i++) {
                s->WriteInt(0);
            }
        });
        vxTrailManagerLocal loaded;
        vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        EXPECT_NE(ErrorOf([&] { loaded.Restore(&restore); }), "") << highest;
        // The refusal leaves the pool empty, without the bad number as its highest slot.
        EXPECT_EQ(loaded.HighestSlot(), -1);
    }
}

}  // namespace
