// Draw surfaces: the view's surface array and sort keys, the registers a surface gets (constant,
// per entity, through a reference material, in a time group), sky texture coordinates and the
// surface sort against a stable reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/renderer/world/DrawSurfTestSupport.h"

namespace {

// Most tests add surfaces by hand: EmptyView renders once, empties the view and makes it current,
// then R_AddDrawSurface fills v->surfaces, where the results are read. The view must be installed
// in tr.viewDef first, because the add call takes no view argument. The time group test instead
// registers entities and inspects a full render, and the sort test needs neither world nor view.
struct DrawSurfTest : DrawSurfFixture {
    viewDef_t* EmptyView() {
        // The camera looks at the west wall from inside area 0, so the flood adds only floors.
        Render(vxVec3(-128, 0, 48), 180.0f);
        tr.viewDef = view;
        // Capacity is zeroed with the count, so the next add has to allocate a first array instead
        // of filling the one left by the render.
        view->numSurfaces = 0;
        view->maxSurfaces = 0;
        return view;
    }
    ~DrawSurfTest() override { tr.viewDef = nullptr; }
};

TEST_F(DrawSurfTest, TheArrayStartsAt16384AndDoublesKeepingOrderAndSortKeysRise) {
    viewDef_t* v = EmptyView();
    const vxMaterial* wall = surfaceDecls.material;
    triSurf_t* tri = world->procModels[0]->Surface(0)->geometry;
    vxScreenRect scissor = v->scissor;
    std::vector<const drawSurf_t*> added;
    // The first key is compared with the material's own sort value, so the offset added to it has
    // to start at zero.
    tr.sortOffset = 0.0f;
    for (int i = 0; i < INITIAL_DRAWSURFS; i++) {
        R_AddDrawSurface(tri, &v->worldEntity, nullptr, wall, scissor);
        added.push_back(v->surfaces[i]);
    }
    EXPECT_EQ(INITIAL_DRAWSURFS, v->maxSurfaces);
    // The array is now exactly full; one more surface forces the doubling, and the changed pointer
    // shows that the entries moved to a new block.
    drawSurf_t** firstArray = v->surfaces;
    R_AddDrawSurface(tri, &v->worldEntity, nullptr, wall, scissor);
    EXPECT_EQ(INITIAL_DRAWSURFS + 1, v->numSurfaces);
    EXPECT_EQ(2 * INITIAL_DRAWSURFS, v->maxSurfaces);
    EXPECT_NE(firstArray, v->surfaces);
    for (int i = 0; i < INITIAL_DRAWSURFS; i++) {
        ASSERT_EQ(added[i], v->surfaces[i]) << i;
    }
    EXPECT_FLOAT_EQ(wall->GetSort(), v->surfaces[0]->sort);
    // The bound is inclusive so that the surface that triggered the growth is checked too. Keys
    // must rise strictly: a step lost to float rounding would show up as a tie.
    for (int i = 1; i <= INITIAL_DRAWSURFS; i++) {
        ASSERT_GT(v->surfaces[i]->sort, v->surfaces[i - 1]->sort) << i;
    }
    EXPECT_EQ(tri, v->surfaces[0]->geometry);
    EXPECT_EQ(tri, v->surfaces[0]->sourceGeometry);
    EXPECT_EQ(nullptr, v->surfaces[0]->nextInChain);
}

TEST_F(DrawSurfTest, RegistersAreLentWhenConstantAndEvaluatedPerEntityOtherwise) {
    viewDef_t* v = EmptyView();
    const vxMaterial* constant = Material("test/constant", "{ map textures/a\nrgb 0.5 }");
    const vxMaterial* perEntity = Material("test/parm", "{ map textures/a\nred parm0\ngreen parm1\nblue parm2 }");
    // These two checks pin the premise: a material with constant registers takes the shared path,
    // one without is evaluated for each entity.
    ASSERT_NE(nullptr, constant->ConstantRegisters());
    ASSERT_EQ(nullptr, perEntity->ConstantRegisters());
    triSurf_t* tri = world->procModels[0]->Surface(0)->geometry;
    renderEntity_t a = EntityAt(nullptr, vxVec3(0, 0, 0));
    renderEntity_t b = a;
    a.shaderParms[0] = 0.25f;
    b.shaderParms[0] = 0.75f;

    R_AddDrawSurface(tri, &v->worldEntity, &a, constant, v->scissor);
    R_AddDrawSurface(tri, &v->worldEntity, &b, constant, v->scissor);
    EXPECT_EQ(constant->ConstantRegisters(), v->surfaces[0]->registers);
    EXPECT_EQ(v->surfaces[0]->registers, v->surfaces[1]->registers);

    R_AddDrawSurface(tri, &v->worldEntity, &a, perEntity, v->scissor);
    R_AddDrawSurface(tri, &v->worldEntity, &b, perEntity, v->scissor);
    // A stage's color entries are register indices, not values, so the red result is found through
    // color[0].
    const int red = perEntity->GetStage(0)->color[0];
    EXPECT_NE(v->surfaces[2]->registers, v->surfaces[3]->registers);
    EXPECT_FLOAT_EQ(0.25f, v->surfaces[2]->registers[red]);
    EXPECT_FLOAT_EQ(0.75f, v->surfaces[3]->registers[red]);
}

TEST_F(DrawSurfTest, AReferenceMaterialGivesItsFirstStageColoursAsParms) {
    viewDef_t* v = EmptyView();
    const vxMaterial* reference = Material("test/reference", "{ map textures/a\nred 0.125\ngreen 0.5\nblue 0.625 }");
    const vxMaterial* shader =
        Material("test/parm", "{ map textures/a\nred parm0\ngreen parm1\nblue parm2\nalpha parm3 }");
    renderEntity_t re = EntityAt(nullptr, vxVec3(0, 0, 0));
    re.referenceShader = reference;
    // A decoy: if the reference material were ignored, red would come out as 9 instead of 0.125.
    // The last check shows the override never reaches the caller's entity.
    re.shaderParms[0] = 9.0f;
    re.shaderParms[3] = 0.875f;
    R_AddDrawSurface(world->procModels[0]->Surface(0)->geometry, &v->worldEntity, &re, shader, v->scissor);
    const float* r = v->surfaces[0]->registers;
    const int* color = shader->GetStage(0)->color;
    EXPECT_FLOAT_EQ(0.125f, r[color[0]]);
    EXPECT_FLOAT_EQ(0.5f, r[color[1]]);
    EXPECT_FLOAT_EQ(0.625f, r[color[2]]);
    // Parameters past the three colours are the entity's own.
    EXPECT_FLOAT_EQ(0.875f, r[color[3]]);
    EXPECT_FLOAT_EQ(9.0f, re.shaderParms[0]);
}

TEST_F(DrawSurfTest, ATimeGroupEvaluatesWithTheGamesTimeAndRestoresTheView) {
    const vxMaterial* timed = Material("test/timed", "{ map textures/a\nred time }");
    vxModelDouble* model = Boxes(1, timed);
    // The camera below stands at x -240 looking along +x, so the two boxes are 112 units ahead and
    // 64 to either side, inside the 45 degree half angle.
    renderEntity_t re = EntityAt(model, vxVec3(-128, -64, 48));
    re.timeGroup = 2;
    world->AddEntityDef(&re);
    re.origin = vxVec3(-128, 64, 48);
    re.timeGroup = 0;
    world->AddEntityDef(&re);

    Render(vxVec3(-240, 0, 48), 0.0f);
    // The count must be fatal on mismatch, since times[0] and times[1] are indexed below without a
    // check.
    ASSERT_EQ(2, SurfacesOf(model));
    const int red = timed->GetStage(0)->color[0];
    std::vector<float> times;
    for (int i = 0; i < view->numSurfaces; i++) {
        if (view->surfaces[i]->material == timed) {
            times.push_back(view->surfaces[i]->registers[red]);
        }
    }
    // Sorting removes any dependence on the order in which the entities were added to the view.
    std::sort(times.begin(), times.end());
    EXPECT_FLOAT_EQ(1.0f, times[0]);    // the view's own time
    // The game double returns 7000 + group in milliseconds, so group 2 gives 7002, or 7.002
    // seconds.
    EXPECT_FLOAT_EQ(7.002f, times[1]);  // group 2's game time
    EXPECT_FLOAT_EQ(1.0f, view->shaderTime);
    EXPECT_EQ(1000, view->renderView.time);
    EXPECT_NE(gameTime.hooks.end(), std::find(gameTime.hooks.begin(), gameTime.hooks.end(), 2));
    // Group 0 must use the view's time and never ask the game's clock.
    for (int group : gameTime.timeCalls) {
        EXPECT_EQ(2, group);
    }
}

// Reads a surface's generated coordinates back from the system-memory cache.
const float* TexgenCoords(const drawSurf_t* surf) {
    // The result can be read directly because SetUp turns r_useVertexBuffers off. Callers index it
    // as three packed floats per vertex.
    return static_cast<const float*>(vertexCache.Position(surf->texgenCoords));
}

TEST_F(DrawSurfTest, WobbleSkyWithZeroRegistersIsThePositionMinusTheViewAndRotationTurnsAboutZ) {
    const vxMaterial* still = Material("test/still", "{ map textures/a\ntexgen wobblesky 0 0 0 }");
    const vxMaterial* turning = Material("test/turning", "{ map textures/a\ntexgen wobblesky 0 0 15 }");
    ASSERT_EQ(TEXGEN_WOBBLESKY, still->Texgen());
    viewDef_t* v = EmptyView();
    // Two seconds at 15 turns a minute is half a turn.
    v->shaderTime = 2.0f;
    // The time is set before the adds because the coordinates are generated while a surface is
    // added.
    renderEntity_t re = EntityAt(nullptr, vxVec3(0, 0, 0));
    const triSurf_t* tri = world->procModels[0]->Surface(0)->geometry;
    R_AddDrawSurface(tri, &v->worldEntity, &re, still, v->scissor);
    R_AddDrawSurface(tri, &v->worldEntity, &re, turning, v->scissor);
    ASSERT_NE(nullptr, v->surfaces[0]->texgenCoords);
    ASSERT_NE(nullptr, v->surfaces[1]->texgenCoords);
    const float* a = TexgenCoords(v->surfaces[0]);
    const float* b = TexgenCoords(v->surfaces[1]);
    const vxVec3 o = v->renderView.viewOrigin;
    for (int i = 0; i < tri->numVerts; i++) {
        // The entity sits at the world origin, so vertex positions can be compared with the view
        // origin without a transform.
        const vxVec3 d = tri->verts[i].position - o;
        EXPECT_NEAR(d.x, a[i * 3 + 0], 1e-3f);
        EXPECT_NEAR(d.y, a[i * 3 + 1], 1e-3f);
        EXPECT_NEAR(d.z, a[i * 3 + 2], 1e-3f);
        // Half a turn about z negates x and y and leaves z alone. The turned pair gets a wider
        // tolerance for the rounding in sine and cosine.
        EXPECT_NEAR(-d.x, b[i * 3 + 0], 1e-2f);
        EXPECT_NEAR(-d.y, b[i * 3 + 1], 1e-2f);
        EXPECT_NEAR(d.z, b[i * 3 + 2], 1e-3f);
    }
}

TEST(DrawSurfSortTest, MatchesAStableSortOfTheKeys) {
    std::mt19937 rng(7);
    // The bias stays below 0.02 even for 20000 surfaces, so classes never overlap. Near 100
    // adjacent floats are about 0.0000076 apart, so neighbouring surfaces there also collapse into
    // ties.
    const float classes[] = {-3.0f, -2.0f, 1.0f, 2.0f, 3.0f, 10.0f, 100.0f, 0.0f};
    for (int n : {0, 1, 2, 47, 48, 49, 50, 1000, 20000}) {
        std::vector<drawSurf_t> surfs(n);
        std::vector<drawSurf_t*> ours(n), expected(n);
        for (int i = 0; i < n; i++) {
            // Few material classes with a rising bias, and some exact ties.
            surfs[i].sort = classes[rng() % 8] + (rng() % 4 == 0 ? 0.0f : static_cast<float>(i) * 0.000001f);
            ours[i] = expected[i] = &surfs[i];
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const drawSurf_t* a, const drawSurf_t* b) { return a->sort < b->sort; });
        // The extra byte keeps the vector non-empty, so data() is a real pointer even if no
        // scratch space is needed.
        std::vector<unsigned char> scratch(R_SortDrawSurfsScratchBytes(n) + 1);
        R_SortDrawSurfs(ours.data(), n, scratch.data());
        // Pointers are compared, not keys, so swapping two surfaces with equal keys fails the
        // test.
        ASSERT_EQ(expected, ours) << n;
    }
}

}  // namespace
