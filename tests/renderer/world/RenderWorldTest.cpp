// Loading compiled maps into a render world: the fixtures' areas, portals, tree and area
// models, retaining and reloading, and every malformed file ending as one empty area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/geometry/Winding.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/renderer/world/RenderWorldTestSupport.h"

using RenderWorldTest = RenderWorldFixture;

TEST_F(RenderWorldTest, TwoRoomsLoadsWithAreasPortalTreeAndAreaModels) {
    bool ok = false;
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc"), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ("maps/two_rooms", std::string(world->mapFileName.c_str()));
    EXPECT_EQ(2, world->NumAreas());
    EXPECT_EQ(1, world->NumPortals());
    EXPECT_EQ(7, world->numAreaNodes);
    ASSERT_EQ(2, world->procModels.Num());

    // One entity definition per area, for that area's model, linked into that area only.
    ASSERT_EQ(2, world->entityDefs.Num());
    for (int i = 0; i < 2; i++) {
        const vxRenderEntityLocal* def = world->entityDefs[i];
        ASSERT_NE(nullptr, def);
        EXPECT_EQ(models.FindModel(i == 0 ? "_area0" : "_area1"), def->parms.hModel);
        EXPECT_EQ(1.0f, def->parms.shaderParms[3]);
        EXPECT_EQ(1.0f, def->modelMatrix[15]);
        ASSERT_NE(nullptr, def->areaRefs);
        EXPECT_EQ(&world->worldAreas[i], def->areaRefs->area);
        EXPECT_EQ(nullptr, def->areaRefs->ownerNext);
    }
    EXPECT_FLOAT_EQ(-256.0f, world->entityDefs[0]->referenceBounds[0].x);
    EXPECT_FLOAT_EQ(256.0f, world->entityDefs[1]->referenceBounds[1].x);

    // Common areas: the east subtree is area 1 alone, the root spans both.
    EXPECT_EQ(-2, world->areaTree[0].commonArea);
    EXPECT_EQ(1, world->areaTree[1].commonArea);
    EXPECT_EQ(0, world->areaTree[3].commonArea);
}

TEST_F(RenderWorldTest, PointInAreaOnTwoRooms) {
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc")));
    const struct {
        vxVec3 point;
        int area;
    } cases[] = {
        {vxVec3(-128, 0, 24), 0},                             // the player start
        {vxVec3(128, 0, 96), 1},                              // the light
        {vxVec3(0, 0, 48), 0},                                // the doorway belongs to the west room
        {vxVec3(8, 0, 48), 0},                                // on the portal plane: the back child
        {vxVec3(8.01f, 0, 48), 1}, {vxVec3(0, 100, 48), -1},  // inside the wall beside the doorway
        {vxVec3(300, 0, 0), -1},   {vxVec3(-300, 0, 0), -1}, {vxVec3(128, 0, 200), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.area, world->PointInArea(c.point)) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F(RenderWorldTest, BoundsInAreasOnTwoRooms) {
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc")));
    const struct {
        vxBounds bounds;
        int capacity;
        std::vector<int> areas;
    } cases[] = {
        {vxBounds(vxVec3(-200, -10, 10), vxVec3(-100, 10, 20)), 4, {0}},
        {vxBounds(vxVec3(100, -10, 10), vxVec3(200, 10, 20)), 4, {1}},
        // Across the portal: the back child's area first; with room for one, only that.
        {vxBounds(vxVec3(4, -4, 44), vxVec3(12, 4, 52)), 4, {0, 1}},
        {vxBounds(vxVec3(4, -4, 44), vxVec3(12, 4, 52)), 1, {0}},
        // Within 0.1 of a plane reaches both of its sides.
        {vxBounds(vxVec3(8.05f, -4, 44), vxVec3(12, 4, 52)), 4, {0, 1}},
        {vxBounds(vxVec3(8.2f, -4, 44), vxVec3(12, 4, 52)), 4, {1}},
        {vxBounds(vxVec3(300, 0, 0), vxVec3(310, 10, 10)), 4, {}},
    };
    for (const auto& c : cases) {
        int areas[4] = {-7, -7, -7, -7};
        const int n = world->BoundsInAreas(c.bounds, areas, c.capacity);
        EXPECT_EQ(c.areas, std::vector<int>(areas, areas + n)) << c.bounds[0].x << " cap " << c.capacity;
    }

    int areas[2];
    testCommon.Reset();
    EXPECT_EQ(0, world->BoundsInAreas(vxBounds(vxVec3(1, 0, 0), vxVec3(0, 1, 1)), areas, 2));
    ASSERT_EQ(1u, testCommon.warnings.size());
    EXPECT_NE(std::string::npos, testCommon.warnings[0].find("BoundsInAreas() called with invalid bounds"));
}

TEST_F(RenderWorldTest, PortalSidesAreListedFromTheLastPortalOfTheFile) {
    ASSERT_EQ("", Load("three_chain", ProcFixture("three_chain.proc")));
    ASSERT_EQ(3, world->NumAreas());
    ASSERT_EQ(2, world->NumPortals());
    EXPECT_EQ(1, world->NumPortalsInArea(0));
    EXPECT_EQ(2, world->NumPortalsInArea(1));

    const portalInfo_t first = world->GetPortal(1, 0);
    const portalInfo_t second = world->GetPortal(1, 1);
    EXPECT_EQ(1, first.areas[0]);
    EXPECT_EQ(2, first.areas[1]);  // side 0 of portal 2, pushed last
    EXPECT_EQ(2, first.portalHandle);
    EXPECT_EQ(0, second.areas[1]);  // side 1 of portal 1, with the reversed points
    EXPECT_EQ(1, second.portalHandle);
    const vxWinding& side0 = *world->GetPortal(0, 0).winding;
    const vxWinding& side1 = *second.winding;
    ASSERT_EQ(4, side1.GetNumPoints());
    EXPECT_EQ(side0[0].y, side1[3].y);
    EXPECT_EQ(side0[1].y, side1[2].y);
    EXPECT_FLOAT_EQ(-world->portalPairs[0].sides[0]->plane[0], world->portalPairs[0].sides[1]->plane[0]);

    EXPECT_THROW(world->GetPortal(1, 2), vxTestError);
    EXPECT_THROW(world->NumPortalsInArea(3), vxTestError);

    // Bounds that only touch a portal's bounds count.
    EXPECT_EQ(2, world->PortalForBounds(vxBounds(vxVec3(200, 64, 64), vxVec3(210, 70, 70))));
    EXPECT_EQ(0, world->PortalForBounds(vxBounds(vxVec3(120, 0, 0), vxVec3(180, 10, 10))));

    // The shadow model came along with empty-start bounds grown by its points.
    vxRenderModel* shadow = models.FindModel("_prelight_light1");
    ASSERT_NE(nullptr, shadow);
    ASSERT_EQ(1, shadow->NumSurfaces());
    EXPECT_EQ(3, shadow->Surface(0)->geometry->numIndexes);
    EXPECT_EQ(1.0f, shadow->Surface(0)->geometry->bounds[1].x);
}

namespace {

// Which areas a plain breadth-first walk over the open portals of one bit reaches from each area,
// as a group label per area.
std::vector<int> GroupsByWalk(const vxRenderWorldLocal& world, int bit) {
    const int n = world.numPortalAreas;
    std::vector<int> group(n, -1);
    for (int start = 0; start < n; start++) {
        if (group[start] >= 0) {
            continue;
        }
        std::vector<int> queue = {start};
        group[start] = start;
        for (size_t head = 0; head < queue.size(); head++) {
            for (int p = 0; p < world.numInterAreaPortals; p++) {
                const portalPair_t& pair = world.portalPairs[p];
                if (pair.blockingMask & (1 << bit)) {
                    continue;
                }
                for (int s = 0; s < 2; s++) {
                    const int from = pair.sides[s ^ 1]->targetArea, to = pair.sides[s]->targetArea;
                    if (from == queue[head] && group[to] < 0) {
                        group[to] = start;
                        queue.push_back(to);
                    }
                }
            }
        }
    }
    return group;
}

// Every pair of areas and every bit: connected exactly when the walk puts them in one group.
void ExpectConnectivityMatchesWalk(vxRenderWorldLocal& world, const char* when) {
    const portalConnection_t bits[] = {PS_BLOCK_VIEW, PS_BLOCK_LOCATION, PS_BLOCK_AIR};
    for (int bit = 0; bit < 3; bit++) {
        const std::vector<int> group = GroupsByWalk(world, bit);
        int wrong = 0;
        for (int a = 0; a < world.numPortalAreas; a++) {
            for (int b = 0; b < world.numPortalAreas; b++) {
                wrong += world.AreasAreConnected(a, b, bits[bit]) != (group[a] == group[b]);
            }
        }
        EXPECT_EQ(0, wrong) << when << ", bit " << bit;
    }
}

}  // namespace

// Connectivity after random closings and a reset, on a grid and then on a smaller map loaded into
// the same world (whose portal links must not be the grid's).
TEST_F(RenderWorldTest, ConnectivityMatchesAWalkOverOpenPortals) {
    ASSERT_EQ("", Load("grid", GridProc(6)));
    ASSERT_EQ(36, world->NumAreas());
    unsigned seed = 7;
    for (int round = 0; round < 3; round++) {
        for (int p = 1; p <= world->NumPortals(); p++) {
            seed = seed * 1103515245u + 12345u;
            world->SetPortalState(p, static_cast<int>((seed >> 16) % 8));
        }
        ExpectConnectivityMatchesWalk(*world, "after closings");
    }
    world->ResetPortalStates();
    ExpectConnectivityMatchesWalk(*world, "after the reset");
    EXPECT_TRUE(world->AreasAreConnected(0, 35, PS_BLOCK_VIEW));

    ASSERT_EQ("", Load("three_chain", ProcFixture("three_chain.proc")));
    world->SetPortalState(2, PS_BLOCK_AIR);
    ExpectConnectivityMatchesWalk(*world, "on the second map");
    EXPECT_FALSE(world->AreasAreConnected(1, 2, PS_BLOCK_AIR));
}

TEST_F(RenderWorldTest, ClosingAPortalSplitsConnectivityForItsBitsOnly) {
    ASSERT_EQ("", Load("three_chain", ProcFixture("three_chain.proc")));
    const portalConnection_t bits[] = {PS_BLOCK_VIEW, PS_BLOCK_LOCATION, PS_BLOCK_AIR};
    for (portalConnection_t b : bits) {
        EXPECT_TRUE(world->AreasAreConnected(0, 2, b));
    }

    world->SetPortalState(2, PS_BLOCK_VIEW | PS_BLOCK_AIR);
    EXPECT_EQ(PS_BLOCK_VIEW | PS_BLOCK_AIR, world->GetPortalState(2));
    EXPECT_FALSE(world->AreasAreConnected(0, 2, PS_BLOCK_VIEW));
    EXPECT_FALSE(world->AreasAreConnected(1, 2, PS_BLOCK_AIR));
    EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
    EXPECT_TRUE(world->AreasAreConnected(0, 2, PS_BLOCK_LOCATION));

    // Closing the other portal too, then opening the first: only 0 stays cut off.
    world->SetPortalState(1, PS_BLOCK_ALL);
    world->SetPortalState(2, 0);
    EXPECT_FALSE(world->AreasAreConnected(0, 1, PS_BLOCK_LOCATION));
    EXPECT_TRUE(world->AreasAreConnected(1, 2, PS_BLOCK_VIEW));
    EXPECT_TRUE(world->AreasAreConnected(1, 2, PS_BLOCK_AIR));

    const int stamp = world->connectionStamp;
    world->SetPortalState(1, PS_BLOCK_ALL);  // unchanged: no flood
    EXPECT_EQ(stamp, world->connectionStamp);

    EXPECT_FALSE(world->AreasAreConnected(-1, 0, PS_BLOCK_VIEW));
    EXPECT_TRUE(world->AreasAreConnected(0, 0, PS_BLOCK_VIEW));
    EXPECT_THROW(world->AreasAreConnected(0, 1, static_cast<portalConnection_t>(3)), vxTestError);
    EXPECT_THROW(world->AreasAreConnected(0, 3, PS_BLOCK_VIEW), vxTestError);
    EXPECT_THROW(world->SetPortalState(3, 1), vxTestError);
    EXPECT_THROW(world->GetPortalState(-1), vxTestError);
    EXPECT_EQ(0, world->GetPortalState(0));
    world->SetPortalState(0, 7);
}

TEST_F(RenderWorldTest, GeneratedGridFindsEveryCellAndIsolatesAClosedCell) {
    const int n = 6;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    ASSERT_EQ(n * n, world->NumAreas());
    EXPECT_EQ(2 * n * (n - 1), world->NumPortals());
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            EXPECT_EQ(i * n + j, world->PointInArea(vxVec3(i * 64 + 32.0f, j * 64 + 32.0f, 32))) << i << " " << j;
        }
    }
    int areas[8];
    ASSERT_EQ(4, world->BoundsInAreas(vxBounds(vxVec3(100, 100, 0), vxVec3(150, 150, 10)), areas, 8));
    std::sort(areas, areas + 4);
    EXPECT_EQ(1 * n + 1, areas[0]);
    EXPECT_EQ(2 * n + 2, areas[3]);

    // Close the four portals of cell (2, 3): it alone is cut off.
    const int cell = 2 * n + 3;
    for (int p = 0; p < world->NumPortalsInArea(cell); p++) {
        world->SetPortalState(world->GetPortal(cell, p).portalHandle, PS_BLOCK_LOCATION);
    }
    EXPECT_EQ(4, world->NumPortalsInArea(cell));
    for (int a = 0; a < n * n; a++) {
        if (a != cell) {
            EXPECT_FALSE(world->AreasAreConnected(cell, a, PS_BLOCK_LOCATION)) << a;
            EXPECT_TRUE(world->AreasAreConnected(0, a, PS_BLOCK_LOCATION)) << a;
            EXPECT_TRUE(world->AreasAreConnected(cell, a, PS_BLOCK_VIEW)) << a;
        }
    }
}

TEST_F(RenderWorldTest, EmptyAndMissingMapsGiveOneArea) {
    EXPECT_TRUE(world->InitFromMap(nullptr));
    EXPECT_EQ(1, world->NumAreas());
    EXPECT_EQ(0, world->PointInArea(vxVec3(1e6f, -1e6f, 3)));
    EXPECT_TRUE(world->InitFromMap(""));
    EXPECT_EQ("", std::string(world->mapFileName.c_str()));

    testCommon.Reset();
    EXPECT_FALSE(world->InitFromMap("maps/nowhere"));
    EXPECT_NE(std::string::npos,
              testCommon.printed.find("vxRenderWorldLocal::InitFromMap: maps/nowhere.proc not found\n"));
    EXPECT_EQ(1, world->NumAreas());
    EXPECT_EQ("<FREED>", std::string(world->mapFileName.c_str()));

    // Nodes without areas: the one-area world replaces the tree read.
    ASSERT_EQ("", Load("nodes_only", ProcFixture("nodes_only.proc")));
    EXPECT_EQ(1, world->NumAreas());
    EXPECT_EQ(1, world->numAreaNodes);
    EXPECT_EQ(0, world->PointInArea(vxVec3(-5, -5, 0)));
    EXPECT_EQ(0, world->areaTree[0].commonArea);
}

TEST_F(RenderWorldTest, RetainingAndReloadingAMap) {
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc"), nullptr, 100));
    vxRenderModel* area0 = world->procModels[0];
    world->SetPortalState(1, PS_BLOCK_ALL);
    world->AddEntityDef(&world->entityDefs[0]->parms);
    ASSERT_EQ(3, world->entityDefs.Num());

    testCommon.Reset();
    bool ok = false;
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc"), &ok, 100));
    EXPECT_TRUE(ok);
    EXPECT_NE(std::string::npos, testCommon.printed.find("vxRenderWorldLocal::InitFromMap: retaining existing map\n"));
    EXPECT_EQ(area0, world->procModels[0]);  // the same models
    EXPECT_EQ(0, world->GetPortalState(1));  // every portal open again
    EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
    // All definitions freed and one per area made again, in the first free slots.
    int defs = 0;
    for (int i = 0; i < world->entityDefs.Num(); i++) {
        defs += world->entityDefs[i] != nullptr;
    }
    EXPECT_EQ(2, defs);

    testCommon.Reset();
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc"), &ok, 200));
    EXPECT_NE(std::string::npos,
              testCommon.printed.find("vxRenderWorldLocal::InitFromMap: timestamp has changed, reloading.\n"));
    EXPECT_EQ(2, world->NumAreas());
    EXPECT_EQ(2, world->procModels.Num());
    EXPECT_EQ(200, world->mapFileTime);
}

// Retaining a map opens every portal again: groups split by closed portals join up, and groups
// that no portal joins stay apart, for every bit.
TEST_F(RenderWorldTest, RetainingResetsConnectivityForEveryBitAndKeepsSeparateGroupsApart) {
    const portalConnection_t bits[] = {PS_BLOCK_VIEW, PS_BLOCK_LOCATION, PS_BLOCK_AIR};
    const struct {
        int a, b;
        bool connected;
    } pairs[] = {{0, 1, true}, {2, 3, true}, {3, 2, true}, {1, 2, false}, {0, 3, false}, {3, 0, false}};
    ASSERT_EQ("", Load("two_pairs", ProcFixture("two_pairs.proc")));
    ASSERT_EQ(4, world->NumAreas());
    for (int round = 0; round < 3; round++) {
        for (portalConnection_t bit : bits) {
            for (const auto& p : pairs) {
                EXPECT_EQ(p.connected, world->AreasAreConnected(p.a, p.b, bit))
                    << "round " << round << " bit " << bit << " areas " << p.a << " " << p.b;
            }
        }
        // Shut both portals for some bits, then retain the map.
        world->SetPortalState(1, round == 0 ? PS_BLOCK_ALL : PS_BLOCK_VIEW);
        world->SetPortalState(2, PS_BLOCK_AIR | PS_BLOCK_LOCATION);
        EXPECT_FALSE(world->AreasAreConnected(2, 3, PS_BLOCK_AIR));
        ASSERT_EQ("", Load("two_pairs", ProcFixture("two_pairs.proc")));
        EXPECT_EQ(0, world->GetPortalState(1));
        EXPECT_EQ(0, world->GetPortalState(2));
    }

    // On a grid after a retain, a cell cut off before is reached from every other cell again.
    const int n = 5;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    const int cell = 2 * n + 2;
    for (int p = 0; p < world->NumPortalsInArea(cell); p++) {
        world->SetPortalState(world->GetPortal(cell, p).portalHandle, PS_BLOCK_LOCATION);
    }
    ASSERT_FALSE(world->AreasAreConnected(0, cell, PS_BLOCK_LOCATION));
    ASSERT_EQ("", Load("grid", GridProc(n)));
    for (int a = 0; a < n * n; a++) {
        for (portalConnection_t bit : bits) {
            EXPECT_TRUE(world->AreasAreConnected(a, cell, bit)) << a << " " << bit;
        }
    }
}

TEST_F(RenderWorldTest, MalformedMapsAreErrorsWithFileAndLineAndLeaveOneArea) {
    const struct {
        const char* file;
        int line;  // 0: at the end of the file
        const char* message;
    } cases[] = {
        {"capital_model", 3, "vxRenderWorldLocal::InitFromMap: bad token \"Model\""},
        {"negative_surfaces", 3, "R_ParseModel: bad numSurfaces"},
        {"negative_verts", 4, "R_ParseModel: bad numVerts"},
        {"negative_indexes", 4, "R_ParseModel: bad numIndexes"},
        {"bad_index", 6, "R_ParseModel: bad index 3"},
        {"child_beyond", 6, "R_ParseNodes: node 0 has child 5 beyond the 1 nodes"},
        {"leaf_beyond", 0, "node 0 has leaf area 2 beyond the 2 areas"},
        {"portal_area_beyond", 5, "R_ParseInterAreaPortals: portal 0 joins bad areas 0 and 2"},
        {"two_point_portal", 5, "R_ParseInterAreaPortals: portal 0 has 2 points"},
        {"no_area1", 0, "vxRenderWorldLocal::InitFromMap: bad area model lookup"},
        {"bad_shadow_index", 6, "R_ParseShadowVolumeModel: bad index 7"},
        {"areas_without_nodes", 0, "2 areas but no nodes"},
        {"node_cycle", 0, "node 1 is reached twice"},
        {"truncated", 0, ""},
        {"bad_first_token", 0, ""},
        {"huge_portal_points", 5, "R_ParseInterAreaPortals: portal 0 has 99999999 points"},
        {"huge_vertex_count", 4, "R_ParseModel: bad numVerts"},  // a lexer error before the identifier is known
    };
    for (const auto& c : cases) {
        const std::string error = Load(c.file, ProcFixture((std::string(c.file) + ".proc").c_str()));
        std::string where = std::string("file maps/") + c.file + ".proc, line ";
        if (c.line) {
            where += std::to_string(c.line) + ": ";
        }
        EXPECT_EQ(0u, error.find(where)) << c.file << ": " << error;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.file << ": " << error;
        EXPECT_EQ(1, world->NumAreas()) << c.file;
        EXPECT_EQ(0, world->NumPortals()) << c.file;
        EXPECT_EQ(0, world->PointInArea(vxVec3(5, 5, 5))) << c.file;
        EXPECT_EQ(0, world->procModels.Num()) << c.file;
        EXPECT_TRUE(models.models.empty()) << c.file;
        // The same name again loads from the file, not from the empty world.
        EXPECT_EQ(-1, world->mapFileTime) << c.file;
    }

    testCommon.Reset();
    bool ok = true;
    EXPECT_EQ("", Load("bad_id", ProcFixture("bad_id.proc"), &ok));
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string::npos,
              testCommon.printed.find(
                  "vxRenderWorldLocal::InitFromMap: bad id 'mapProcFile002' instead of 'mapProcFile003'\n"));
    EXPECT_EQ(1, world->NumAreas());
}

TEST(RenderWorldListTest, FreeingWorldsKeepsTheOthersInOrder) {
    vxRenderWorld* worlds[3];
    const int before = tr.worlds.Num();
    for (vxRenderWorld*& w : worlds) {
        w = tr.AllocRenderWorld();
    }
    tr.primaryWorld = worlds[0];
    tr.FreeRenderWorld(worlds[0]);
    EXPECT_EQ(nullptr, tr.primaryWorld);
    ASSERT_EQ(before + 2, tr.worlds.Num());
    EXPECT_EQ(worlds[1], tr.worlds[before]);
    EXPECT_EQ(worlds[2], tr.worlds[before + 1]);
    tr.FreeRenderWorld(nullptr);
    tr.FreeRenderWorld(worlds[2]);
    tr.FreeRenderWorld(worlds[1]);
    EXPECT_EQ(before, tr.worlds.Num());

    // A fresh entity definition.
    vxRenderEntityLocal def;
    EXPECT_EQ(0, def.GetIndex());
    EXPECT_EQ(nullptr, def.world);
    EXPECT_EQ(nullptr, def.firstInteraction);
    EXPECT_EQ(0.0f, def.referenceBounds[1].x);
}

TEST_F(RenderWorldTest, TraceAreaTreeStopsAtTheFirstSolidSpace) {
    ASSERT_EQ("", Load("two_rooms", ProcFixture("two_rooms_along_x.proc")));
    const struct {
        vxVec3 start, end;
        float fraction;
        vxVec3 normal;
    } cases[] = {
        // West from the player start into the west wall at x = -256.
        {vxVec3(-128, 0, 24), vxVec3(-400, 0, 24), 128.0f / 272.0f, vxVec3(1, 0, 0)},
        // East through the doorway, into the east wall at x = 256.
        {vxVec3(-128, 0, 24), vxVec3(384, 0, 24), 384.0f / 512.0f, vxVec3(1, 0, 0)},
        // Up into the east room's ceiling at z = 128.
        {vxVec3(128, 0, 24), vxVec3(128, 0, 232), 104.0f / 208.0f, vxVec3(0, 0, 1)},
        // Within the east room: nothing.
        {vxVec3(100, 0, 24), vxVec3(200, 50, 100), 1.0f, vxVec3(0, 0, 0)},
    };
    for (const auto& c : cases) {
        modelTrace_t trace = {};
        trace.fraction = 1.0f;
        world->TraceAreaTree(trace, -1, 0, 0.0f, 1.0f, c.start, c.end);
        EXPECT_NEAR(c.fraction, trace.fraction, 1e-5f) << c.end.x;
        if (c.fraction < 1.0f) {
            EXPECT_TRUE(trace.normal.Compare(c.normal)) << c.end.x;
            EXPECT_NEAR(c.start.x + (c.end.x - c.start.x) * c.fraction, trace.point.x, 1e-3f);
        }
    }
}
