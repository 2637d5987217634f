// Loading the map's brushes with their navigation contents, patches, entity transforms, and the
// compiled map's BSP with the side clipping it gives.
#include <gtest/gtest.h>

#include <memory>

#include "core/geometry/MapFile.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "renderer/Material.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"

// Each test writes a generated box map or a .proc text into the in-memory file tables, runs one
// loading step of the compiler and checks what it leaves behind. Load parses the map and hands it
// to LoadMapBrushes, which fills chain; the tests then read contents, flags, bounds and side
// planes straight from that list. PutProc supplies the render BSP that LoadProcBSP turns into
// render nodes, and MarkSidesInRenderSolid uses those nodes to set flags on the sides of brushes
// already in chain. So a clipping test loads the brushes and the nodes before marking, and frees
// the nodes before the next case. The build holds a pointer to settings, which lets a test change
// a setting between two loads.
class AASLoadTest : public AASTest {
protected:
    void SetUp() override {
        AASTest::SetUp();
        DefineTypes({"aas48"});
        settings.FromDict("aas48", &edit.defs["aas48"]);
        build.typeSettings = &settings;
    }
    void TearDown() override { chain.DeleteAll(); }

    // Loads the map's brushes into chain.
    void Load(const vxBoxMap& map) {
        PutMap("load", map);
        mapFile.reset(new vxMapFile);
        ASSERT_TRUE(mapFile->Parse("maps/load", false, false));
        build.LoadMapBrushes(mapFile.get(), chain);
    }
    void PutProc(const std::string& text, int time = 1) {
        files.files["maps/load.proc"] = text;
        files.times["maps/load.proc"] = time;
    }

    vxAASSettings settings;
    vxAASBuild build;
    vxBrushChain chain;
    std::unique_ptr<vxMapFile> mapFile;
};

// Blocking contents win outright: solid with water and an area portal still gives only
// AREACONTENTS_IMPASSABLE, with no water or portal bits beside it. Other contents add up, so water
// with a portal gives 6 and an obstacle adds 8 to make 14. Player clip and triggers give 0, which
// means no navigation contents.
TEST_F(AASLoadTest, NavigationContentsTable) {
    struct contentsCase_t {
        int material;
        int nav;
    } cases[] = {
        {CONTENTS_SOLID, AREACONTENTS_IMPASSABLE},
        {CONTENTS_SOLID | CONTENTS_WATER | CONTENTS_AREAPORTAL, AREACONTENTS_IMPASSABLE},
        {CONTENTS_MONSTERCLIP, AREACONTENTS_IMPASSABLE},
        {CONTENTS_AAS_SOLID | CONTENTS_AAS_OBSTACLE, AREACONTENTS_IMPASSABLE},
        {CONTENTS_WATER, AREACONTENTS_WATER},
        {CONTENTS_WATER | CONTENTS_AREAPORTAL, 6},
        {CONTENTS_WATER | CONTENTS_AREAPORTAL | CONTENTS_AAS_OBSTACLE, 14},
        {CONTENTS_AAS_OBSTACLE, AREACONTENTS_OBSTACLE},
        {CONTENTS_PLAYERCLIP, 0},
        {CONTENTS_TRIGGER, 0},
        {0, 0},
    };
    for (const contentsCase_t& c : cases) {
        EXPECT_EQ(vxAASBuild::NavContentsFromMaterial(c.material), c.nav) << c.material;
    }
}

// A brush takes its contents from all its sides, not just the first: one solid side among five
// water sides makes the whole brush impassable (1), and one portal side among water gives 6.
TEST_F(AASLoadTest, BrushContentsFromEverySide) {
    vxBoxMap map;
    const char* waterAndSolid[6] = {"textures/test/water", "textures/test/wall",  "textures/test/water",
                                    "textures/test/water", "textures/test/water", "textures/test/water"};
    const char* waterAndPortal[6] = {"textures/test/water", "textures/test/areaportal", "textures/test/water",
                                     "textures/test/water", "textures/test/water",      "textures/test/water"};
    map.AddBox(0, vxVec3(0, 0, 0), vxVec3(64, 64, 64), waterAndSolid);
    map.AddBox(0, vxVec3(100, 0, 0), vxVec3(164, 64, 64), waterAndPortal);
    map.AddBox(0, vxVec3(200, 0, 0), vxVec3(264, 64, 64), "textures/test/playerclip");
    map.AddBox(0, vxVec3(300, 0, 0), vxVec3(364, 64, 64), "textures/test/monsterclip");
    Load(map);
    // Four boxes go in and three come out, because the player clip box has no navigation contents.
    // Brushes keep their number in the map rather than their place in the chain, so the last one
    // is primitive 3.
    ASSERT_EQ(chain.count, 3);
    EXPECT_EQ(chain.head->contents, 1);
    EXPECT_EQ(chain.head->next->contents, 6);
    EXPECT_EQ(chain.tail->contents, 1);
    EXPECT_EQ(chain.head->next->primitiveNum, 1);
    EXPECT_EQ(chain.tail->primitiveNum, 3);
    EXPECT_EQ(chain.head->flags, 0);
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(Printed("[Brush Load]\n     3 brushes\n"));
}

// The world is entity 0, so the trigger is 1, the turned obstacle 2 and the unturned one 3. The
// trigger's brush is left out although its material is solid, and the obstacle's class name
// matches whatever its case.
TEST_F(AASLoadTest, OnlyTheWorldAndObstaclesGiveBrushes) {
    vxBoxMap map;
    const int trigger = map.AddEntity({{"classname", "trigger_once"}});
    map.AddBox(trigger, vxVec3(0, 0, 0), vxVec3(64, 64, 64), "textures/test/wall");
    const int obstacle = map.AddEntity({{"classname", "FUNC_AAS_OBSTACLE"}, {"origin", "100 0 0"}, {"angle", "90"}});
    map.AddBox(obstacle, vxVec3(0, 0, 0), vxVec3(64, 32, 16), "textures/test/aasobstacle");
    const int unturned = map.AddEntity({{"classname", "func_aas_obstacle"}, {"angle", "0"}});
    map.AddBox(unturned, vxVec3(0, 0, 0), vxVec3(64, 32, 16), "textures/test/aasobstacle");
    Load(map);
    ASSERT_EQ(chain.count, 2);
    const vxBrush* turned = chain.head;
    EXPECT_EQ(turned->entityNum, 2);
    EXPECT_EQ(turned->contents, AREACONTENTS_OBSTACLE);
    // Turned a quarter about the vertical axis, then moved to the origin.
    EXPECT_NEAR(turned->bounds[0].x, 100 - 32, 0.01f);
    // A quarter turn takes (x, y) to (-y, x): the box's y range 0..32 becomes x -32..0, and its x
    // range 0..64 becomes y. Adding the origin's 100 gives x 68..100.
    EXPECT_NEAR(turned->bounds[1].x, 100, 0.01f);
    EXPECT_NEAR(turned->bounds[1].y, 64, 0.01f);
    // A tolerance of zero asks for exact bounds: an angle of 0 must leave the brush without any
    // rounding from a rotation.
    EXPECT_NEAR(chain.tail->bounds[1].x, 64, 0.0f);
    EXPECT_NEAR(chain.tail->bounds[1].y, 32, 0.0f);
}

TEST_F(AASLoadTest, ADegenerateBrushWarnsAndIsDropped) {
    vxBoxMap map;
    vxBoxMap::brush_t open;
    // These planes bound x to 0..64 and z from above only, so the volume is open along y and
    // downwards and no side gets a finite winding.
    open.planes = {vxPlane(1, 0, 0, -64), vxPlane(-1, 0, 0, 0), vxPlane(0, 0, 1, -64)};
    open.materials = {"textures/test/wall", "textures/test/wall", "textures/test/wall"};
    map.AddBrush(0, open);
    Load(map);
    EXPECT_EQ(chain.count, 0);
    EXPECT_TRUE(Warned("brush primitive 0 on entity 0 is degenerate"));
}

TEST_F(AASLoadTest, NearlyAxialPlanesSnapToWholeDistances) {
    vxBoxMap map;
    vxBoxMap::brush_t box;
    box.planes = {vxPlane(1, 0, 0, -64.00005f), vxPlane(-1, 0, 0, 0),  vxPlane(0, 1, 0, -64),
                  vxPlane(0, -1, 0, 0),         vxPlane(0, 0, 1, -64), vxPlane(0, 0, -0.999999f, 0.0f)};
    box.materials.assign(6, "textures/test/wall");
    map.AddBrush(0, box);
    Load(map);
    ASSERT_EQ(chain.count, 1);
    // The comparison is exact, so the -0.999999 given for this plane would fail it; only a normal
    // snapped to the axis passes.
    EXPECT_EQ(chain.head->GetSide(5)->plane.c, -1.0f);
    EXPECT_NEAR(chain.head->GetSide(0)->plane.d, -64.0f, 0.0001f);
}

TEST_F(AASLoadTest, PatchesWhenAskedFor) {
    vxBoxMap map;
    vxBoxMap::patch_t flat;
    flat.material = "textures/test/wall";
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            flat.points.push_back(vxVec3(c * 32.0f, r * 32.0f, 0.0f));
        }
    }
    vxBoxMap::patch_t curved = flat;
    for (vxVec3& p : curved.points) {
        // The corners rise and fall in turn, for example (-32)(-32)/8 = 128 at (0, 0) and
        // (32)(-32)/8 = -128 at (64, 0). The four are not in one plane, so the quad has to become
        // two triangles.
        p.z = (p.x - 32) * (p.y - 32) / 8.0f;  // a saddle: no cell is flat
        // Comes after z, which is computed from the unmoved y.
        p.y += 200;
    }
    map.AddPatch(0, flat);
    map.AddPatch(0, curved);
    Load(map);
    EXPECT_EQ(chain.count, 0);  // usePatches off

    // Both loads use the same chain, so it is emptied for the counts below to cover the second
    // load alone.
    chain.DeleteAll();
    settings.usePatches = true;
    Load(map);
    ASSERT_GT(chain.count, 0);
    int flatBrushes = 0;
    int curvedBrushes = 0;
    for (const vxBrush* b = chain.head; b; b = b->next) {
        EXPECT_EQ(b->flags & BRUSH_FROM_PATCH, BRUSH_FROM_PATCH);
        (b->primitiveNum == 0 ? flatBrushes : curvedBrushes)++;
        // Flat quads give five-plus-one sides, triangles five.
        EXPECT_GE(b->GetNumSides(), 5);
    }
    // Both grids subdivide to one quad: the flat one gives one brush, the saddle two.
    EXPECT_EQ(flatBrushes, 1);
    EXPECT_EQ(curvedBrushes, 2);
    for (const vxBrush* b = chain.head; b; b = b->next) {
        if (b->primitiveNum == 0) {
            EXPECT_EQ(b->GetNumSides(), 6);
        }
    }
}

// A positive child is a node index, a negative one an area and 0 an opaque leaf. A node's child
// must have a higher index than the node itself and lie below the node count, so a walk down the
// tree always ends: with two nodes, child 2 of node 0 is past the end and child 1 of node 1 is the
// node itself. A 0 under node 0 is a leaf, not a loop. A file older than the time passed in is
// refused without a warning, and one without a nodes section loads with no nodes.
TEST_F(AASLoadTest, ProcFileTable) {
    struct procCase_t {
        const char* what;
        const char* text;  // null: no file
        int time;
        bool loaded;
        int nodes;
        const char* warning;
    } cases[] = {
        {"missing", nullptr, 1, false, 0, "vxAASBuild::LoadProcBSP: couldn't load maps/load.proc"},
        {"older", "mapProcFile003\nnodes { 1 ( 0 0 1 0 ) -1 0 }\n", 0, false, 0, nullptr},
        {"bad id", "mapProcFile002\n", 1, false, 0, "bad id 'mapProcFile002' instead of 'mapProcFile003'"},
        {"models only", "MAPPROCFILE003\nmodel { \"_area0\" { 1 } }\nshadowModel { x }\n", 1, true, 0, nullptr},
        {"nodes", "mapProcFile003\ninterAreaPortals { 1 0 }\nnodes { 2 ( 0 0 1 0 ) 1 0 ( 1 0 0 -32 ) -1 -2 }\n", 1,
         true, 2, nullptr},
        {"child past the end", "mapProcFile003\nnodes { 2 ( 0 0 1 0 ) 1 2 ( 1 0 0 0 ) -1 -2 }\n", 1, false, 0,
         "vxAASBuild::LoadProcBSP: bad child in node 0 of maps/load.proc"},
        {"child pointing back", "mapProcFile003\nnodes { 2 ( 0 0 1 0 ) 1 0 ( 1 0 0 0 ) 1 -2 }\n", 1, false, 0,
         "vxAASBuild::LoadProcBSP: bad child in node 1 of maps/load.proc"},
        {"child to itself... root", "mapProcFile003\nnodes { 1 ( 0 0 1 0 ) 0 0 }\n", 1, true, 1, nullptr},
    };
    for (const procCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        files.files.erase("maps/load.proc");
        if (c.text) {
            PutProc(c.text, c.time);
        }
        EXPECT_EQ(build.LoadProcBSP("maps/load.map", 1), c.loaded);
        EXPECT_EQ(build.numRenderNodes, c.nodes);
        // A refused file must leave neither a count nor an array, even when the fault is found in
        // a child after the node count was read.
        EXPECT_EQ(build.renderNodes != nullptr, c.nodes > 0);
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning));
        } else {
            EXPECT_TRUE(testCommon.warnings.empty());
        }
        build.FreeProcNodes();
    }
    // Broken texts are the lexer's errors, which end the command.
    const char* const errors[][2] = {
        {"mapProcFile003\nportals { }\n", "vxAASBuild::LoadProcBSP: bad token \"portals\""},
        {"mapProcFile003\nnodes { -1 }\n", "vxAASBuild::ParseProcNodes: bad numProcNodes"},
    };
    for (const auto& e : errors) {
        PutProc(e[0]);
        try {
            build.LoadProcBSP("maps/load", 1);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // texts run.
            ADD_FAILURE() << "no error for " << e[0];
        } catch (const vxTestError& error) {
            EXPECT_NE(std::string(error.what()).find(e[1]), std::string::npos) << error.what();
        }
        build.FreeProcNodes();
    }
}

// A side lying on a node's plane follows its own normal, and a side crossing the plane is clipped
// only if all its parts end in opaque leaves. In the last case the side at y = 64 is cut at x =
// 32: one half meets child 0 at once, the other goes to node 1, where 64 - 200 is negative, and
// reaches 0 as well.
TEST_F(AASLoadTest, SidesInOpaqueLeavesAreClipped) {
    struct clipCase_t {
        const char* what;
        const char* nodes;
        int clipped;
        int unclippedSide;  // index of a side left a splitter, or -1
    } cases[] = {
        // Open above z = 0, opaque below: the floor's top faces the area and stays.
        {"floor", "nodes { 1 ( 0 0 1 0 ) -1 0 }", 5, 4},
        // The same tree upside down: the top side follows its own normal to the back child.
        {"flipped", "nodes { 1 ( 0 0 -1 0 ) 0 -1 }", 5, 4},
        // x = 32 with an area in front: sides straddling it are never clipped.
        {"straddle", "nodes { 1 ( 1 0 0 -32 ) -1 0 }", 1, 2},
        // Straddling into two opaque halves through a second node.
        {"two nodes", "nodes { 2 ( 1 0 0 -32 ) 0 1 ( 0 1 0 -200 ) -1 0 }", 6, -1},
    };
    for (const clipCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        chain.DeleteAll();
        vxBoxMap map;
        // The straddle case, the only one with a single clipped side, stands on z = 0; the others
        // hang below it, so that their top side lies on the z = 0 plane of the first two trees.
        map.AddBox(0, vxVec3(0, 0, c.clipped == 1 ? 0 : -64), vxVec3(64, 64, c.clipped == 1 ? 64 : 0),
                   "textures/test/wall");
        Load(map);
        PutProc(std::string("mapProcFile003\n") + c.nodes + "\n");
        ASSERT_TRUE(build.LoadProcBSP("maps/load", 1));
        build.MarkSidesInRenderSolid(chain);
        int clipped = 0;
        for (int i = 0; i < chain.head->GetNumSides(); i++) {
            clipped += (chain.head->GetSide(i)->flags & SIDE_NO_SPLITTER) ? 1 : 0;
        }
        EXPECT_EQ(clipped, c.clipped);
        if (c.unclippedSide >= 0) {
            // Compares all the flags, so a side that stays a splitter must not have been marked in
            // any other way either.
            EXPECT_EQ(chain.head->GetSide(c.unclippedSide)->flags, 0);
        }
        EXPECT_TRUE(Printed("     " + std::to_string(c.clipped) + " brush sides clipped\n"));
        build.FreeProcNodes();
    }
    // Without nodes nothing is clipped and nothing printed.
    testCommon.Reset();
    // The chain still holds the last case's brush, so the silence comes from the missing nodes and
    // not from an empty chain.
    build.MarkSidesInRenderSolid(chain);
    EXPECT_EQ(testCommon.printed, "");
}
