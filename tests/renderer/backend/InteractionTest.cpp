// Interactions: one per light and entity pair in both chains and the table, the table's size
// and dump, the free list, lit triangles and the memory report.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/lib/CmdArgs.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

using InteractionTest = RenderDefsFixture;

// Walks only the light's chain and counts every match instead of stopping at the first, so a pair
// linked twice gives 2 and fails an expectation of 1.
static int CountPair(const vxRenderLightLocal* light, const vxRenderEntityLocal* def) {
    int n = 0;
    for (const vxInteraction* inter = light->firstInteraction; inter; inter = inter->lightNext) {
        n += inter->entityDef == def;
    }
    return n;
}

// The light stands at the box's own position, so the pair surely touches. Each phase creates the
// pair, then frees one side and checks that nothing stays linked on the other.
TEST_F(InteractionTest, OneInteractionPerPairFreedWithEither) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    const int e = world->AddEntityDef(&re);
    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 60);
    const int l = world->AddLightDef(&rl);
    world->GenerateAllInteractions();
    vxRenderLightLocal* light = world->lightDefs[l];
    vxRenderEntityLocal* def = world->entityDefs[e];
    EXPECT_EQ(1, CountPair(light, def));
    // GenerateAllInteractions has already made this pair, so a second creation pass must find it
    // and add nothing.
    R_CreateLightInteractions(light);
    EXPECT_EQ(1, CountPair(light, def));
    ExpectChainsConsistent();

    world->FreeEntityDef(e);
    // def is only compared as an address here, because its entity has just been freed.
    EXPECT_EQ(0, CountPair(light, def));
    ExpectChainsConsistent();
    world->UpdateEntityDef(e, &re);
    R_CreateLightInteractions(light);
    // The entity is read again through its handle: the update filled the slot anew, and the
    // earlier pointer belongs to the freed definition.
    EXPECT_EQ(1, CountPair(light, world->entityDefs[e]));
    world->FreeLightDef(l);
    // The entity outlives the light, so both ends of its chain must be cleared, not just the head.
    EXPECT_EQ(nullptr, world->entityDefs[e]->firstInteraction);
    EXPECT_EQ(nullptr, world->entityDefs[e]->lastInteraction);
    ExpectChainsConsistent();
}

// Works on hand-linked interactions only. The table is generated before the light exists and the
// light touches no area, so the allocator count and both chains hold just what AllocAndLink puts
// there.
TEST_F(InteractionTest, ChainsFreeListAndTableEntries) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    vxRenderEntityLocal* a = world->entityDefs[world->AddEntityDef(&re)];
    vxRenderEntityLocal* b = world->entityDefs[world->AddEntityDef(&re)];
    renderLight_t rl = PointLightAt(vxVec3(2000, 0, 0), 10);  // outside the map: no areas
    world->GenerateAllInteractions();
    vxRenderLightLocal* light = world->lightDefs[world->AddLightDef(&rl)];
    ASSERT_NE(nullptr, world->interactionTable);

    vxInteraction* first = vxInteraction::AllocAndLink(a, light);
    vxInteraction* second = vxInteraction::AllocAndLink(b, light);
    EXPECT_EQ(-1, first->numSurfaces);
    // New interactions are linked at the head, so the later one comes first and the earlier one
    // becomes the tail.
    EXPECT_EQ(second, light->firstInteraction);
    EXPECT_EQ(first, light->lastInteraction);
    // The table is a flat array with one row per light and one column per entity. With a width of
    // 110, light 2 and entity 5 share cell 2 * 110 + 5 = 225.
    EXPECT_EQ(first, world->interactionTable[light->index * world->interactionTableWidth + a->index]);
    // Neither a pair that is already linked nor a null entity is accepted. The count of 2 below
    // shows that the refused calls took nothing from the allocator.
    EXPECT_THROW(vxInteraction::AllocAndLink(a, light), vxTestError);
    EXPECT_THROW(vxInteraction::AllocAndLink(nullptr, light), vxTestError);
    EXPECT_EQ(2, world->interactionAllocator.GetAllocCount());

    // An empty interaction goes to the tail of both chains.
    second->SetEmpty();
    // The order was second, first; marking second as empty turns it round without unlinking either
    // from the light.
    EXPECT_EQ(first, light->firstInteraction);
    EXPECT_EQ(second, light->lastInteraction);
    ExpectChainsConsistent();

    // Last freed, first reused.
    first->UnlinkAndFree();
    EXPECT_EQ(nullptr, world->interactionTable[light->index * world->interactionTableWidth + a->index]);
    // Getting the same address back is what makes the pointer first usable again for the next
    // free.
    EXPECT_EQ(first, vxInteraction::AllocAndLink(a, light));
    first->UnlinkAndFree();
    second->UnlinkAndFree();
    EXPECT_EQ(nullptr, light->firstInteraction);
    EXPECT_EQ(nullptr, light->lastInteraction);
    EXPECT_EQ(nullptr, b->firstInteraction);

    // A table entry that was taken from under the interaction is an error.
    vxInteraction* third = vxInteraction::AllocAndLink(a, light);
    // The address of the cell is kept so that the entry can be put back after the forced error;
    // the last free needs both the cell and the links intact.
    vxInteraction** cell = &world->interactionTable[light->index * world->interactionTableWidth + a->index];
    *cell = nullptr;
    testCommon.Reset();
    EXPECT_THROW(third->UnlinkAndFree(), vxTestError);
    *cell = third;
    third->UnlinkAndFree();
}

// The interaction of a pair as the light's own chain holds it, apart from the table.
static vxInteraction* LightChainFind(const vxRenderLightLocal* light, const vxRenderEntityLocal* def) {
    // Never reads interactionTable, so a stale or lost cell shows up as a difference from this
    // answer. Null means that the pair has no interaction.
    for (vxInteraction* inter = light->firstInteraction; inter; inter = inter->lightNext) {
        if (inter->entityDef == def) {
            return inter;
        }
    }
    return nullptr;
}

// Every pair, present or not, is answered as the light's chain answers it.
static void ExpectEveryPairFound(const vxRenderWorldLocal* world) {
    for (int l = 0; l < world->lightDefs.Num(); l++) {
        const vxRenderLightLocal* light = world->lightDefs[l];
        // Freed handles leave null slots in both lists. A null light ends its row before the first
        // entity, and null entities are skipped one at a time.
        for (int e = 0; light && e < world->entityDefs.Num(); e++) {
            const vxRenderEntityLocal* def = world->entityDefs[e];
            if (def) {
                // Two nulls also count as agreement, so a cell left behind for an unlinked pair
                // fails here. The assertion leaves only this helper; the calling test goes on.
                ASSERT_EQ(LightChainFind(light, def), world->FindInteraction(light, def)) << l << " " << e;
            }
        }
    }
}

// The spare count is added to the number of definitions in each direction: 10 entities and 3
// lights give 1034 x 1027 with 1024 spare, and 110 x 103 with 100 spare.
TEST_F(InteractionTest, TableSizeSpareAndGrowth) {
    struct case_t {
        bool backEnd;
        int spare, width, height;
    };
    for (const case_t& c : {case_t{true, 1024, 1034, 1027}, case_t{false, 100, 110, 103}}) {
        // Freeing the definitions leaves the lists at their old length. They are cleared too, so
        // that handles start at 0 again and the second case is not sized by the entities of the
        // first.
        world->FreeAllDefs();
        world->entityDefs.Clear();
        world->lightDefs.Clear();
        // Selects the spare count, so it has to be set before the table is generated.
        backEndChosen = c.backEnd;
        renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
        for (int i = 0; i < 10; i++) {
            // The handles 0 to 9 are chosen by the caller, which makes the list exactly ten long.
            world->UpdateEntityDef(i, &re);
        }
        renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 20);
        for (int i = 0; i < 3; i++) {
            world->AddLightDef(&rl);
        }
        testCommon.Reset();
        world->GenerateAllInteractions();
        EXPECT_EQ(c.width, world->interactionTableWidth);
        EXPECT_EQ(c.height, world->interactionTableHeight);
        // All ten boxes stand at the lights' origin, so 10 x 3 = 30 interactions are made; 3360
        // bytes is 112 for each. This text has to change if that size does.
        EXPECT_NE(std::string::npos, testCommon.printed.find("interactionTable size: " +
                                                             std::to_string(c.width * c.height * sizeof(void*)) +
                                                             " bytes\n30 interaction take 3360 bytes\n"))
            << testCommon.printed;
        ExpectChainsConsistent();

        // One entity past the width grows the table by the spare count again, keeping its cells.
        while (world->entityDefs.Num() < c.width) {
            // Stops when the list is exactly as long as the table is wide, so the last handle,
            // width - 1, still has a column.
            world->AddEntityDef(&re);
        }
        testCommon.Reset();
        world->AddEntityDef(&re);
        ASSERT_NE(nullptr, world->interactionTable);
        EXPECT_EQ("", testCommon.printed);
        // In the second case handle 110 is the first without a column: 110 + 1 + 100 gives a new
        // width of 211, while the height stays at 103.
        EXPECT_EQ(c.width + 1 + c.spare, world->interactionTableWidth);
        EXPECT_EQ(c.height, world->interactionTableHeight);
        ExpectChainsConsistent();
        // A wider table moves the start of every row after the first, so old cells must have been
        // carried over row by row for these lookups to hold.
        ExpectEveryPairFound(world);

        // And so does one light past the height; the new pairs land in the grown cells.
        while (world->lightDefs.Num() <= c.height) {
            // This loop itself goes one past the height: with 103 rows it ends at 104 lights, and
            // the height becomes 104 + 100 = 204.
            world->AddLightDef(&rl);
        }
        ASSERT_NE(nullptr, world->interactionTable);
        EXPECT_EQ("", testCommon.printed);
        EXPECT_EQ(c.height + 1 + c.spare, world->interactionTableHeight);
        vxRenderLightLocal* last = world->lightDefs[world->lightDefs.Num() - 1];
        // The newest light lies in a row that the old table did not have, so this proves that the
        // added rows can be written and read.
        R_CreateLightInteractions(last);
        vxInteraction* inter = world->FindInteraction(last, world->entityDefs[0]);
        ASSERT_NE(nullptr, inter);
        EXPECT_EQ(inter, world->interactionTable[last->index * world->interactionTableWidth + 0]);
        ExpectChainsConsistent();
    }
    // Without the table variable nothing is made, but the generation still counts as done.
    r_useInteractionTable.SetBool(false);
    testCommon.Reset();
    world->GenerateAllInteractions();
    // The table grown in the loop above must be gone as well; lookups then have only the chains to
    // go by.
    EXPECT_EQ(nullptr, world->interactionTable);
    EXPECT_EQ(std::string::npos, testCommon.printed.find("interactionTable size"));
    EXPECT_TRUE(world->interactionsGenerated);
    ExpectEveryPairFound(world);
    r_useInteractionTable.SetBool(true);
}

// Entities spawned after the generation, far past the old width: the table grows instead of
// being dumped, and every lookup gives the interaction the light's chain holds.
TEST_F(InteractionTest, EntitiesSpawnedPastTheWidthAreFoundInTheGrownTable) {
    backEndChosen = true;
    renderLight_t west = PointLightAt(vxVec3(-100, 0, 64), 80);  // the west room alone
    const int w = world->AddLightDef(&west);
    renderLight_t east = PointLightAt(vxVec3(100, 0, 64), 40);
    const int e = world->AddLightDef(&east);
    world->GenerateAllInteractions();
    // Guards the premise of the test: 2000 entities must not fit at the start, or no growth would
    // happen.
    ASSERT_LT(world->interactionTableWidth, 2000);
    testCommon.Reset();
    std::vector<int> handles;
    for (int i = 0; i < 2000; i++) {
        // Odd numbers go west to x -100 to -94, even ones east to x 96 to 100. For example, 8
        // lands at 100 - 3 = 97.
        const float x = (i % 2) ? -100.0f + static_cast<float>(i % 7) : 100.0f - static_cast<float>(i % 5);
        renderEntity_t re = EntityAt(box.get(), vxVec3(x, 0, 64));
        handles.push_back(world->AddEntityDef(&re));
    }
    R_CreateLightInteractions(world->lightDefs[w]);
    R_CreateLightInteractions(world->lightDefs[e]);
    EXPECT_EQ(std::string::npos, testCommon.printed.find("overflowed")) << testCommon.printed;
    ASSERT_NE(nullptr, world->interactionTable);
    // The highest handle must be a valid column, so the width has to be strictly greater than it.
    EXPECT_GT(world->interactionTableWidth, handles.back());
    for (int i = 0; i < 2000; i++) {
        const vxRenderEntityLocal* def = world->entityDefs[handles[static_cast<size_t>(i)]];
        for (const vxRenderLightLocal* light : {world->lightDefs[w], world->lightDefs[e]}) {
            // True when the light and the entity are on the same side: entity 3 with the west
            // light gives true == true, with the east light false == true. Pairs across the rooms
            // must have no interaction at all.
            const bool sameRoom = (light->index == w) == (i % 2 == 1);
            const vxInteraction* inter = world->FindInteraction(light, def);
            ASSERT_EQ(sameRoom, inter != nullptr) << i;
            if (inter) {
                EXPECT_EQ(def, inter->entityDef);
                EXPECT_EQ(light, inter->lightDef);
                EXPECT_FALSE(inter->IsEmpty()) << i;
            }
        }
    }
    ExpectEveryPairFound(world);
    ExpectChainsConsistent();
}

// A handle the caller chooses beyond the table grows it; one that would make the table too
// large drops it, and pairs are then found through the chains.
TEST_F(InteractionTest, UpdatesWithHandlesBeyondTheTableGrowOrDropIt) {
    backEndChosen = false;
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 60);
    const int l = world->AddLightDef(&rl);
    world->GenerateAllInteractions();
    // Two entities are already in the world before the test adds its own, and 100 spare columns
    // make 102.
    ASSERT_EQ(102, world->interactionTableWidth);
    testCommon.Reset();
    world->UpdateEntityDef(LUDICROUS_INDEX, &re);
    ASSERT_NE(nullptr, world->interactionTable);
    // A handle chosen by the caller counts as a list of handle + 1 entries, to which the usual
    // spare is added.
    EXPECT_EQ(LUDICROUS_INDEX + 1 + 100, world->interactionTableWidth);
    EXPECT_EQ("", testCommon.printed);
    R_CreateLightInteractions(world->lightDefs[l]);
    EXPECT_EQ(1, CountPair(world->lightDefs[l], world->entityDefs[LUDICROUS_INDEX]));
    ExpectChainsConsistent();
    world->FreeEntityDef(LUDICROUS_INDEX);
    ExpectChainsConsistent();

    world->GenerateAllInteractions();
    ASSERT_NE(nullptr, world->interactionTable);
    world->UpdateEntityDef(40, &re);
    // This pair is made while the table exists. It is counted again after the drop, to show that
    // losing the table neither loses nor doubles an interaction.
    R_CreateLightInteractions(world->lightDefs[l]);
    testCommon.Reset();
    // A light handle of 5000 needs at least 5001 rows, each as wide as the entity side, and that
    // product is what passes the limit.
    world->UpdateLightDef(5000, &rl);
    EXPECT_EQ(nullptr, world->interactionTable);
    EXPECT_EQ("vxRenderWorldLocal::ResizeInteractionTable: overflowed interactionTableWidth, dumping\n",
              testCommon.printed);
    R_CreateLightInteractions(world->lightDefs[5000]);
    EXPECT_EQ(1, CountPair(world->lightDefs[5000], world->entityDefs[40]));
    EXPECT_EQ(1, CountPair(world->lightDefs[l], world->entityDefs[40]));
    ExpectEveryPairFound(world);
    ExpectChainsConsistent();
}

TEST_F(InteractionTest, RandomAddUpdateFreeKeepsChainsAndTableConsistent) {
    // The fixed seed makes a failing step repeatable with the same toolchain. Another one may give
    // other positions, since the distributions and the order of the three draws in a constructor
    // call are not fixed by the language.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> x(-250, 250), y(-120, 120), z(10, 120);
    std::vector<int> entities, lights;
    // Generating on a world without added definitions puts a table in place first, so every later
    // step has to keep it up to date.
    world->GenerateAllInteractions();
    for (int step = 0; step < 400; step++) {
        // Operations 2 to 5 need a live handle; with an empty list the step changes no definition
        // but still runs the creation pass and the checks.
        const int op = static_cast<int>(rng() % 6);
        renderEntity_t re = EntityAt(box.get(), vxVec3(x(rng), y(rng), z(rng)));
        renderLight_t rl = PointLightAt(vxVec3(x(rng), y(rng), z(rng)), 20.0f + static_cast<float>(rng() % 100));
        if (op == 0) {
            entities.push_back(world->AddEntityDef(&re));
        } else if (op == 1) {
            lights.push_back(world->AddLightDef(&rl));
        } else if (op == 2 && !entities.empty()) {
            world->UpdateEntityDef(entities[rng() % entities.size()], &re);
        } else if (op == 3 && !lights.empty()) {
            world->UpdateLightDef(lights[rng() % lights.size()], &rl);
        } else if (op == 4 && !entities.empty()) {
            const size_t i = rng() % entities.size();
            world->FreeEntityDef(entities[i]);
            // A freed handle has to leave the list, or a later step would update or free it again,
            // or add it a second time once it is given out anew.
            entities.erase(entities.begin() + static_cast<long>(i));
        } else if (op == 5 && !lights.empty()) {
            const size_t i = rng() % lights.size();
            world->FreeLightDef(lights[i]);
            lights.erase(lights.begin() + static_cast<long>(i));
        }
        for (int l : lights) {
            // Remakes whatever the step removed, so that the next one again works on fully linked
            // chains.
            R_CreateLightInteractions(world->lightDefs[l]);
        }
        if (step % 100 == 50) {
            // Runs at steps 50, 150, 250 and 350, when interactions already exist, so generation
            // must cope with pairs that are already linked.
            world->GenerateAllInteractions();
        }
        if (step % 20 == 0) {
            ExpectChainsConsistent();
            // The consistency checks do not end the test by themselves; stopping here names the
            // first bad step instead of repeating the failure for the rest of the run.
            if (HasFailure()) {
                FAIL() << "step " << step;
            }
        }
    }
    ExpectChainsConsistent();
    world->FreeInteractions();
    // Interactions left allocated after everything is freed would be ones that no chain reached.
    EXPECT_EQ(0, world->interactionAllocator.GetAllocCount());
}

// A light and an entity whose cull bits and facing are made straight from their definitions.
struct LitTrianglesTest : InteractionTest {
    // Both definitions belong to the world; Place only keeps pointers to them.
    vxRenderEntityLocal* def = nullptr;
    vxRenderLightLocal* light = nullptr;
    vxMaterial material;
    // Filled by R_BuildLitTriangles and kept between calls. It describes one light and entity
    // pair, so it must be released before building with another light.
    srfCullInfo_t cull = {};

    void Place(const vxVec3& lightOrigin, float radius) {
        renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
        def = world->entityDefs[world->AddEntityDef(&re)];
        renderLight_t rl = PointLightAt(lightOrigin, radius);
        light = world->lightDefs[world->AddLightDef(&rl)];
    }
    // Runs even when an assertion ends a test early, so cull data from the last build is released
    // on that path too.
    void TearDown() override {
        R_ReleaseCullInfo(cull);
        InteractionTest::TearDown();
    }
};

// In the box's own space the light is at x = 50 and the +x face at x = 8, with y and z centred.
// Only that face looks towards the light: two triangles, six indexes.
TEST_F(LitTrianglesTest, InsideTheLightKeepsFrontFacesOrSharesEverything) {
    Place(vxVec3(-50, 0, 64), 200);  // on the +x side of the box, which lies wholly inside
    const triSurf_t* tri = box->surfaces[0].geometry;
    triSurf_t* lit = R_BuildLitTriangles(def, tri, light, &material, cull);
    ASSERT_NE(nullptr, lit);
    // This marker means that no light plane cuts the surface, so facing alone decides which
    // triangles stay.
    EXPECT_EQ(LIGHT_CULL_ALL_FRONT, cull.cullBits);
    ASSERT_EQ(6, lit->numIndexes);  // the +x face alone
    for (int i = 0; i < lit->numIndexes; i++) {
        EXPECT_EQ(8.0f, tri->verts[lit->indexes[i]].position.x);
    }
    EXPECT_EQ(tri, lit->ambientSurface);
    R_FreeStaticTriSurf(lit);
    R_ReleaseCullInfo(cull);

    r_lightAllBackFaces.SetBool(true);
    lit = R_BuildLitTriangles(def, tri, light, &material, cull);
    // Set back before the assertion, so that a failure cannot leave the variable on for later
    // tests.
    r_lightAllBackFaces.SetBool(false);
    ASSERT_NE(nullptr, lit);
    // With nothing to drop, the result points at the box's own index array, all 12 triangles of
    // it. Writing through lit would change the model.
    EXPECT_EQ(tri->indexes, lit->indexes);
    EXPECT_EQ(36, lit->numIndexes);
    R_FreeStaticTriSurf(lit);
}

TEST_F(LitTrianglesTest, PartlyLitSurfacesDropTrianglesOutsideOnePlane) {
    // The light's box reaches x -96 from the east: only the box's +x face and the slivers of the
    // side faces east of x = -96 survive, and the -x face is outside one plane.
    Place(vxVec3(-46, 0, 64), 50);
    const triSurf_t* tri = box->surfaces[0].geometry;
    // Back faces are let through so that facing removes nothing and the count below depends on the
    // light planes alone.
    r_lightAllBackFaces.SetBool(true);
    triSurf_t* lit = R_BuildLitTriangles(def, tri, light, &material, cull);
    r_lightAllBackFaces.SetBool(false);
    ASSERT_NE(nullptr, lit);
    ASSERT_NE(LIGHT_CULL_ALL_FRONT, cull.cullBits);
    // The box spans x -108 to -92 and the light ends at -96. Only the two triangles at -108 lie
    // wholly behind that plane, so 36 - 6 = 30 indexes remain; triangles that cross it are kept
    // whole, not cut.
    EXPECT_EQ(30, lit->numIndexes);  // every face but -x
    EXPECT_EQ(8.0f, lit->bounds[1][0]);
    R_FreeStaticTriSurf(lit);
    R_ReleaseCullInfo(cull);

    // Entirely outside: nothing survives.
    world->FreeLightDef(light->index);
    // This light ends at x = -20, far from the box's edge at -92. The outcome is a null surface,
    // not one with zero indexes, so callers have to test for it.
    renderLight_t rl = PointLightAt(vxVec3(0, 0, 64), 20);
    light = world->lightDefs[world->AddLightDef(&rl)];
    EXPECT_EQ(nullptr, R_BuildLitTriangles(def, tri, light, &material, cull));
}

// The rows fit one rule: a triangle is rejected only when all three vertices are behind the same
// selected plane. Bit i of the mask selects plane i, so 7 takes the first three and 6 leaves out x
// >= 0.
TEST(TriangleInsideLightPlanesTest, ClipsAgainstTheSelectedPlanesOnly) {
    vxDrawVert a = {}, b = {}, c = {};
    // Planes with the positive side inside: x >= 0, y >= 0 and x + y <= 10.
    const vxPlane planes[6] = {vxPlane(1, 0, 0, 0),   vxPlane(0, 1, 0, 0),   vxPlane(-1, -1, 0, 10),
                               vxPlane(0, 0, 1, 100), vxPlane(0, 0, 1, 100), vxPlane(0, 0, 1, 100)};
    struct case_t {
        vxVec3 a, b, c;
        int bits;
        bool inside;
    };
    // The distance to the diagonal is 10 - x - y. The fourth row gives -0.5, -0.5 and -1.2, all
    // behind; in the last row only (12, 12) is behind it, at -14, so no single plane rejects the
    // triangle.
    const case_t cases[] = {
        {vxVec3(1, 1, 0), vxVec3(2, 1, 0), vxVec3(1, 2, 0), 7, true},                   // inside all
        {vxVec3(-5, 1, 0), vxVec3(-2, 1, 0), vxVec3(-3, 2, 0), 7, false},               // behind x >= 0
        {vxVec3(-5, 1, 0), vxVec3(-2, 1, 0), vxVec3(-3, 2, 0), 6, true},                // that plane not selected
        {vxVec3(-1, 11.5f, 0), vxVec3(11.5f, -1, 0), vxVec3(5.6f, 5.6f, 0), 7, false},  // beyond the diagonal
        {vxVec3(-1, 6, 0), vxVec3(6, -1, 0), vxVec3(12, 12, 0), 7, true},  // each vertex out of another, yet crossing
    };
    for (const case_t& t : cases) {
        a.position = t.a;
        b.position = t.b;
        c.position = t.c;
        EXPECT_EQ(t.inside, R_TriangleInsideLightPlanes(a, b, c, t.bits, planes)) << t.a.x << " " << t.bits;
    }
}

TEST_F(InteractionTest, ShowInteractionMemoryCountsThePrimaryWorld) {
    // Puts the global back when the test ends, whatever is assigned to it in between, so it does
    // not keep pointing at this fixture's world.
    vxScopedGlobal<vxRenderWorld> primary(tr.primaryWorld, nullptr);
    testCommon.Reset();
    // Without a primary world the command must still print its full report, with every count at
    // zero.
    R_ShowInteractionMemory_f(vxCmdArgs());
    const std::string zeros =
        "0 entities with 0 total interactions totalling 0k\n0 deferred interactions, 0 empty interactions\n"
        "    0 indexes     0 verts in     0 light tris\n    0 indexes     0 verts in     0 shadow tris\n"
        "    0 indexes     0 verts in     0 perforated tris\n";
    EXPECT_EQ(zeros, testCommon.printed);

    // The command reads the world through this global, so the fixture's world has to be put there
    // before the second report.
    tr.primaryWorld = world;
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    world->AddEntityDef(&re);
    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 60);
    world->AddLightDef(&rl);
    world->GenerateAllInteractions();
    testCommon.Reset();
    // Generation only links the pairs. No surfaces have been built for them yet, which is why two
    // interactions still total 0k and count as deferred, not empty.
    R_ShowInteractionMemory_f(vxCmdArgs());
    // Both are still to be built: the box, and the room whose walls' bounds reach the light.
    EXPECT_NE(std::string::npos, testCommon.printed.find("2 entities with 2 total interactions totalling 0k\n"
                                                         "2 deferred interactions, 0 empty interactions\n"))
        << testCommon.printed;
}
