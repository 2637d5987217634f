// Entity and light definitions: handles, bad handles, the update rules that keep or rebuild
// derived data, and area references following moves on the two-room map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "renderer/Material.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

using RenderEntityTest = RenderDefsFixture;

// A new entity takes the lowest empty slot, and an update may name a slot past the end of the
// list, which then grows to reach it. The light list follows the same rules but starts empty, so
// its handles begin at 0 where the entities' begin at 2.
TEST_F(RenderEntityTest, HandlesTakeTheLowestFreeSlotAndAtMostTenThousand) {
    // Slots 0 and 1 hold the two area models.
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    EXPECT_EQ(2, world->AddEntityDef(&re));
    EXPECT_EQ(3, world->AddEntityDef(&re));
    EXPECT_EQ(4, world->AddEntityDef(&re));
    // Freeing 3 opens a gap below the highest handle. The next add must fill that gap, and the one
    // after it goes on at 5.
    world->FreeEntityDef(3);
    EXPECT_EQ(3, world->AddEntityDef(&re));
    EXPECT_EQ(5, world->AddEntityDef(&re));

    // Updating a slot that does not exist yet creates it: the list grows from 6 to 10 entries,
    // with 6, 7 and 8 left null. The next add then takes 6 rather than 10.
    world->UpdateEntityDef(9, &re);
    EXPECT_EQ(10, world->entityDefs.Num());
    EXPECT_EQ(nullptr, world->entityDefs[6]);
    EXPECT_EQ(6, world->AddEntityDef(&re));

    // The highest index an update accepts. The list becomes one longer than the index, and the def
    // records the slot it sits in.
    world->UpdateEntityDef(LUDICROUS_INDEX, &re);
    EXPECT_EQ(LUDICROUS_INDEX + 1, world->entityDefs.Num());
    EXPECT_EQ(LUDICROUS_INDEX, world->entityDefs[LUDICROUS_INDEX]->index);

    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 50);
    EXPECT_EQ(0, world->AddLightDef(&rl));
    EXPECT_EQ(1, world->AddLightDef(&rl));
    world->FreeLightDef(0);
    EXPECT_EQ(0, world->AddLightDef(&rl));
    world->UpdateLightDef(LUDICROUS_INDEX, &rl);
    EXPECT_EQ(LUDICROUS_INDEX + 1, world->lightDefs.Num());
}

// Bad handles from a demo or the game: each is an error or a print and changes nothing.
TEST_F(RenderEntityTest, BadHandlesAreReportedAndLeaveTheWorldAsItWas) {
    // The setup leaves entity 2 and light 0 live, with slots 3 and 1 freed. Freeing nulls a slot
    // but does not shorten the list, so the lengths stay at 4 and 2, and entity handle 4 is the
    // first one past the end.
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    const int entity = world->AddEntityDef(&re);
    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 50);
    const int light = world->AddLightDef(&rl);
    world->FreeEntityDef(world->AddEntityDef(&re));  // a freed slot
    world->FreeLightDef(world->AddLightDef(&rl));
    renderEntity_t noModel = re;
    noModel.hModel = nullptr;

    // A row sets either error or printed and leaves the other null; the loop picks its check from
    // that.
    struct badCall_t {
        const char* what;
        std::function<void()> call;
        const char* error;    // thrown, or null
        const char* printed;  // printed, or null
    };
    // The lambdas hold references to the locals above and run later, in the loop. They can share
    // one world because no call may change it, so the order of the rows does not matter.
    const std::vector<badCall_t> cases = {
        {"update entity -1", [&] { world->UpdateEntityDef(-1, &re); }, "vxRenderWorld::UpdateEntityDef: index = -1",
         nullptr},
        {"update entity 10001", [&] { world->UpdateEntityDef(10001, &re); },
         "vxRenderWorld::UpdateEntityDef: index = 10001", nullptr},
        {"update entity without model", [&] { world->UpdateEntityDef(entity, &noModel); },
         "vxRenderWorld::UpdateEntityDef: NULL hModel", nullptr},
        {"update light -5", [&] { world->UpdateLightDef(-5, &rl); }, "vxRenderWorld::UpdateLightDef: index = -5",
         nullptr},
        {"update light 10001", [&] { world->UpdateLightDef(10001, &rl); },
         "vxRenderWorld::UpdateLightDef: index = 10001", nullptr},
        {"free entity -1", [&] { world->FreeEntityDef(-1); }, nullptr, "vxRenderWorld::FreeEntityDef: handle -1 > 4\n"},
        {"free entity 4", [&] { world->FreeEntityDef(4); }, nullptr, "vxRenderWorld::FreeEntityDef: handle 4 > 4\n"},
        {"free entity twice", [&] { world->FreeEntityDef(3); }, nullptr,
         "vxRenderWorld::FreeEntityDef: handle 3 is NULL\n"},
        {"free light 7", [&] { world->FreeLightDef(7); }, nullptr,
         "vxRenderWorld::FreeLightDef: invalid handle 7 [0, 2]\n"},
        {"free light twice", [&] { world->FreeLightDef(1); }, nullptr,
         "vxRenderWorld::FreeLightDef: handle 1 is NULL\n"},
        {"get entity -2", [&] { EXPECT_EQ(nullptr, world->GetRenderEntity(-2)); }, nullptr,
         "vxRenderWorld::GetRenderEntity: invalid handle -2 [0, 4]\n"},
        {"get freed entity", [&] { EXPECT_EQ(nullptr, world->GetRenderEntity(3)); }, nullptr,
         "vxRenderWorld::GetRenderEntity: handle 3 is NULL\n"},
        {"get light 2", [&] { EXPECT_EQ(nullptr, world->GetRenderLight(2)); }, nullptr,
         "vxRenderWorld::GetRenderLight: handle 2 > 2\n"},
        {"get freed light", [&] { EXPECT_EQ(nullptr, world->GetRenderLight(1)); }, nullptr,
         "vxRenderWorld::GetRenderLight: handle 1 is NULL\n"},
    };
    // Taken before the first bad call, so that the loop can tell whether the live entity lost or
    // gained an area.
    const std::vector<int> entityRefs = RefAreas(world->entityDefs[entity]->areaRefs);
    for (const badCall_t& c : cases) {
        // Clears the captured text, since the comparison below is with the whole output and not
        // with a part of it.
        testCommon.Reset();
        if (c.error) {
            try {
                c.call();
                // Reached only if the call returned without throwing.
                ADD_FAILURE() << c.what << ": no error";
            } catch (const vxTestError& e) {
                EXPECT_EQ(c.error, std::string(e.what())) << c.what;
            }
        } else {
            c.call();
            EXPECT_EQ(c.printed, testCommon.printed) << c.what;
        }
        // Checked after both kinds of failure. An update at 10001 must be turned down before the
        // list grows, and the update without a model must leave the old model in place.
        EXPECT_EQ(4, world->entityDefs.Num()) << c.what;
        EXPECT_EQ(2, world->lightDefs.Num()) << c.what;
        EXPECT_EQ(nullptr, world->entityDefs[3]) << c.what;
        EXPECT_EQ(nullptr, world->lightDefs[1]) << c.what;
        // An assertion that ends the test, because the next two lines read through this pointer.
        ASSERT_NE(nullptr, world->entityDefs[entity]) << c.what;
        EXPECT_EQ(box.get(), world->entityDefs[entity]->parms.hModel) << c.what;
        EXPECT_EQ(entityRefs, RefAreas(world->entityDefs[entity]->areaRefs)) << c.what;
        EXPECT_NE(nullptr, world->lightDefs[light]) << c.what;
    }
}

// Moves one entity around and compares its area references with two sources: the areas
// BoundsInAreas finds for the same box, and a list written by hand. The hand list catches a
// mistake that both engine paths would share.
TEST_F(RenderEntityTest, EntityReferencesFollowMoves) {
    // West room, east room, across the doorway, in the wall beside the doorway, outside the map,
    // across the east wall.
    struct move_t {
        vxVec3 origin;
        std::vector<int> areas;
    };
    // The box reaches 8 units each way, so at x = 1 it spans -7 to 9 and touches both rooms. The
    // step after that has to drop one of the two references, and the step to x = 2000 has to drop
    // them all and leave an empty list.
    const std::vector<move_t> moves = {
        {vxVec3(-100, 0, 64), {0}},   {vxVec3(100, 50, 64), {1}}, {vxVec3(1, 0, 48), {0, 1}},
        {vxVec3(-120, 0, 64), {0}},   {vxVec3(1, 100, 48), {1}},  {vxVec3(2000, 0, 64), {}},
        {vxVec3(250, -120, 64), {1}},
    };
    renderEntity_t re = EntityAt(box.get(), moves[0].origin);
    const int handle = world->AddEntityDef(&re);
    for (const move_t& m : moves) {
        // The first pass repeats the placement the entity was added with, so it checks the
        // references made by AddEntityDef.
        re.origin = m.origin;
        world->UpdateEntityDef(handle, &re);
        const vxRenderEntityLocal* def = world->entityDefs[handle];
        const vxBounds placed(m.origin - vxVec3(8, 8, 8), m.origin + vxVec3(8, 8, 8));
        int areas[4];
        const int n = world->BoundsInAreas(placed, areas, 4);
        std::vector<int> expected(areas, areas + n);
        // Sorted because the lists from RefAreas are compared in ascending order, whatever order
        // the areas were found in.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, RefAreas(def->areaRefs)) << m.origin.x << " " << m.origin.y;
        EXPECT_EQ(m.areas, RefAreas(def->areaRefs)) << m.origin.x << " " << m.origin.y;
        // Every reference is in its area's list exactly once.
        for (const areaReference_t* ref = def->areaRefs; ref; ref = ref->ownerNext) {
            // The area's list is a ring that closes on its own head, while the owner's chain ends
            // in null. A count of 0 means the reference was not linked into its area, and 2 means
            // that a link from an earlier position stayed behind.
            int seen = 0;
            const areaReference_t* head = &ref->area->entityRefs;
            for (const areaReference_t* r = head->areaNext; r != head; r = r->areaNext) {
                seen += r->entity == def;
            }
            EXPECT_EQ(1, seen);
        }
    }
    // Freeing the entity must hand back its references too, or the allocator's count would stay
    // above 2.
    world->FreeEntityDef(handle);
    EXPECT_EQ(2, world->areaReferenceAllocator.GetAllocCount());  // the two area models' own
}

// The light version of the walk above, where the radius decides the areas as much as the origin
// does. At x = -30 a radius of 60 reaches from -90 to 30 and so lights both rooms, while at x =
// -100 a radius of 50 ends at -50 and stays in the west. The last move shrinks the light from both
// areas back to one.
TEST_F(RenderEntityTest, LightReferencesFollowMoves) {
    struct move_t {
        vxVec3 origin;
        float radius;
        std::vector<int> areas;
    };
    const std::vector<move_t> moves = {
        {vxVec3(-100, 0, 64), 50, {0}},  {vxVec3(100, 0, 64), 50, {1}},  {vxVec3(-30, 0, 48), 60, {0, 1}},
        {vxVec3(0, 0, 48), 600, {0, 1}}, {vxVec3(-200, 0, 64), 30, {0}},
    };
    renderLight_t rl = PointLightAt(moves[0].origin, moves[0].radius);
    const int handle = world->AddLightDef(&rl);
    for (const move_t& m : moves) {
        rl.origin = m.origin;
        rl.lightRadius = vxVec3(m.radius, m.radius, m.radius);
        world->UpdateLightDef(handle, &rl);
        EXPECT_EQ(m.areas, RefAreas(world->lightDefs[handle]->areaRefs)) << m.origin.x;
    }
}

// Uses tr.frameCount as a clock: lastModifiedFrame shows whether an update was taken as a change,
// and comparing the areaRefs pointer shows whether the links were left alone. The steps build on
// each other, so their order matters.
TEST_F(RenderEntityTest, EntityUpdatesKeepWhatDidNotChange) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    tr.frameCount = 10;
    const int handle = world->AddEntityDef(&re);
    vxRenderEntityLocal* def = world->entityDefs[handle];
    const areaReference_t* firstRefs = def->areaRefs;

    // The same record again changes nothing.
    tr.frameCount = 11;
    world->UpdateEntityDef(handle, &re);
    EXPECT_EQ(10, def->lastModifiedFrame);
    EXPECT_EQ(firstRefs, def->areaRefs);

    // A parameter change rebuilds the links.
    re.shaderParms[0] = 0.5f;
    world->UpdateEntityDef(handle, &re);
    EXPECT_EQ(11, def->lastModifiedFrame);
    EXPECT_EQ(std::vector<int>{0}, RefAreas(def->areaRefs));

    // A callback entity whose placement and model stay keeps its links and its frame.
    re.callback = [](renderEntity_t*, const renderView_t*) { return false; };
    re.bounds = box->Bounds();
    world->UpdateEntityDef(handle, &re);
    // Taken after the update that installs the callback, because the rule under test applies to an
    // entity that already has one.
    const areaReference_t* callbackRefs = def->areaRefs;
    tr.frameCount = 12;
    re.shaderParms[1] = 0.25f;
    world->UpdateEntityDef(handle, &re);
    EXPECT_EQ(callbackRefs, def->areaRefs);
    EXPECT_EQ(11, def->lastModifiedFrame);
    // The new parameter must still arrive, although neither the links nor the frame moved.
    EXPECT_EQ(0.25f, def->parms.shaderParms[1]);

    // forceUpdate rebuilds even an unchanged record.
    re.forceUpdate = 1;
    world->UpdateEntityDef(handle, &re);
    EXPECT_EQ(12, def->lastModifiedFrame);
    // tr is global, so the frame number is put back for the tests that follow.
    tr.frameCount = 0;
}

// Interactions, area references and the prelight model are costly to derive, so a light update
// must keep them while the placement stays the same and drop them when it changes.
TEST_F(RenderEntityTest, LightUpdatesKeepDerivedDataUnlessTheLightMoves) {
    vxMaterial material;
    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 60);
    rl.shader = &material;
    vxModelDouble prelight;
    rl.prelightModel = &prelight;
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    world->AddEntityDef(&re);
    const int handle = world->AddLightDef(&rl);
    world->GenerateAllInteractions();
    vxRenderLightLocal* light = world->lightDefs[handle];
    const vxInteraction* inter = light->firstInteraction;
    // Without this the later check for a null firstInteraction would pass even if no interaction
    // had ever been made.
    ASSERT_NE(nullptr, inter);
    const areaReference_t* refs = light->areaRefs;

    // None of these three affects which space the light covers, so the same interaction and
    // reference pointers must survive.
    rl.shaderParms[0] = 0.5f;
    rl.lightId = 7;
    rl.noSpecular = true;
    world->UpdateLightDef(handle, &rl);
    EXPECT_EQ(inter, light->firstInteraction);
    EXPECT_EQ(refs, light->areaRefs);
    EXPECT_FALSE(light->hasMoved);
    EXPECT_EQ(&prelight, light->parms.prelightModel);

    // Half a unit is enough to count as a move. The light now spans x from -159.5 to -39.5, still
    // inside area 0, so the rebuilt references name the same area.
    rl.origin.x += 0.5f;
    world->UpdateLightDef(handle, &rl);
    EXPECT_TRUE(light->hasMoved);
    EXPECT_EQ(nullptr, light->parms.prelightModel);
    EXPECT_EQ(nullptr, light->firstInteraction);
    EXPECT_EQ(std::vector<int>{0}, RefAreas(light->areaRefs));
    // Back in its place, the precomputed shadow stays dropped.
    rl.origin.x -= 0.5f;
    // The test leaves rl.prelightModel set throughout, so the null found in the def comes from the
    // update and not from the caller.
    world->UpdateLightDef(handle, &rl);
    EXPECT_EQ(nullptr, light->parms.prelightModel);
}

TEST_F(RenderEntityTest, ListingsPrintNothingWithoutAMainWorldAndCountOtherwise) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(-100, 0, 64));
    world->AddEntityDef(&re);
    renderLight_t rl = PointLightAt(vxVec3(-100, 0, 64), 60);
    world->AddLightDef(&rl);
    // Clears the main world for the first half, and puts the earlier value back when the test
    // ends, even after the direct assignment below.
    vxScopedGlobal<vxRenderWorld> primary(tr.primaryWorld, nullptr);
    testCommon.Reset();
    R_ListRenderLightDefs_f(vxCmdArgs());
    R_ListRenderEntityDefs_f(vxCmdArgs());
    EXPECT_EQ("", testCommon.printed);

    tr.primaryWorld = world;
    world->GenerateAllInteractions();
    testCommon.Reset();
    R_ListRenderLightDefs_f(vxCmdArgs());
    // One of the two interactions is with the box, as the entity listing shows, and the other can
    // only be with an area model. The light has no shader, hence <NULL>.
    EXPECT_EQ("   0:   2 intr  1 refs <NULL>\n1 lightDefs, 2 interactions, 1 areaRefs\n", testCommon.printed);
    testCommon.Reset();
    R_ListRenderEntityDefs_f(vxCmdArgs());
    // The box is in slot 2, behind the two area models, which also make up the total of 3.
    EXPECT_NE(std::string::npos, testCommon.printed.find("   2:   1 intr  1 refs box\n"));
    EXPECT_NE(std::string::npos, testCommon.printed.find("total active: 3\n"));
}
