// The entity flood with its leak file, the outside fill, side hulls and the areas, mostly
// through whole compiles of box maps.
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "framework/files/File.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/Areas.h"
#include "tools/mapcompiler/Brushes.h"
#include "tools/mapcompiler/ClipSides.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/EntityFlood.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/LeakFile.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

// Checks which leaves a flood from the entities reaches, what is reported when it gets outside,
// and what the outside fill, side clipping and area numbering make of the result. Some tests run
// whole compiles and read the printed text and the files the fixture keeps. Others run the stages
// by hand, in the order they depend on: load, face BSP, portals, brushes filtered in, flood, fill,
// clip, areas. The last group holds the flood against a plain recursion on the same tree, with the
// distances set back to zero in between, because a nonzero distance marks a leaf as visited.
const char* WALL = "textures/two_rooms/wall";

// A room of 256 x 256 x 128 inside whose +x wall has a hole in the middle when asked.
vxBoxMap Room(bool hole) {
    vxBoxMap map;
    if (!hole) {
        map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16, WALL);
        return map;
    }
    vxBoxMap sealed;
    sealed.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16, WALL);
    for (size_t i = 0; i < sealed.entities[0].brushes.size(); i++) {
        if (i != 3) {  // the +x wall
            map.AddBrush(0, sealed.entities[0].brushes[i]);
        }
    }
    // The two boxes stand in for the wall left out above. They cover y from -16 to 112 and from
    // 144 to 272, so a gap 32 wide stays open over the full height of 128.
    map.AddBox(0, vxVec3(256, -16, 0), vxVec3(272, 112, 128), WALL);
    map.AddBox(0, vxVec3(256, 144, 0), vxVec3(272, 272, 128), WALL);
    return map;
}

// One compile of the room: the entities are added in their order here, leaks says whether the
// warning must appear, and the two lists hold texts that must and must not be printed.
struct floodCase_t {
    const char* what;
    bool hole;
    std::vector<vxBoxMap::keys_t> entities;
    bool leaks;
    std::vector<const char*> printed;
    std::vector<const char*> notPrinted;
};

TEST_F(DmapTest, FloodCases) {
    // Entity numbers in the texts count the world as 0, so the first entity added is number 1. In
    // the holed box, number 2 stands in the same room but isn't reported once number 1 has leaked.
    // An entity outside is passed over when it merely has a noFlood key, even with the value 0,
    // and so is a light with light_start or a fog texture; a light with an empty texture still
    // leaks. A map with no entity in the open counts as leaked too.
    const floodCase_t cases[] = {
        {"only the world", false, {}, true, {"    0 flooded leafs\n", "no entities in open -- no filling\n"}, {}},
        {"a sealed box",
         false,
         {{{"classname", "info_player_start"}, {"origin", "128 128 32"}}},
         false,
         {"--- FillOutside ---\n", " leafs filled\n", "----- ClipSidesByTree -----\n", "    1 areas\n"},
         {"Leak on entity"}},
        {"a box with a hole",
         true,
         {{{"classname", "info_player_start"}, {"name", "start"}, {"origin", "128 128 32"}},
          {{"classname", "info_null"}, {"name", "second"}, {"origin", "64 64 32"}}},
         true,
         {"Leak on entity # 1\nEntity classname was: info_player_start\nEntity name was: start\n"
          "Entity origin is: 128.000000 128.000000 32.000000\n\n\n",
          "entity reached from outside -- no filling\n", "**********************\n", "--- LeakFile ---\n"},
         {"Leak on entity # 2", "--- FillOutside ---"}},
        {"noFlood outside",
         false,
         {{{"classname", "info_player_start"}, {"origin", "128 128 32"}},
          {{"classname", "info_null"}, {"noFlood", "0"}, {"origin", "1000 0 0"}}},
         false,
         {},
         {"Leak on entity"}},
        {"light_start and fog lights outside",
         false,
         {{{"classname", "info_player_start"}, {"origin", "128 128 32"}},
          {{"classname", "light"}, {"name", "l1"}, {"light_start", "1 1 1"}, {"origin", "1000 0 0"}},
          {{"classname", "light"}, {"name", "l2"}, {"texture", "textures/test/fog"}, {"origin", "1000 0 0"}}},
         false,
         {},
         {"Leak on entity"}},
        {"a light with an empty texture outside",
         false,
         {{{"classname", "info_player_start"}, {"origin", "128 128 32"}},
          {{"classname", "light"}, {"name", "l3"}, {"texture", ""}, {"origin", "1000 0 0"}}},
         true,
         {"Leak on entity # 2\n"},
         {}},
    };
    for (const floodCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        // Without this, the line file of a leaking case would still be there when a later sealed
        // case checks that none was written.
        files.written.clear();
        vxBoxMap map = Room(c.hole);
        for (const vxBoxMap::keys_t& keys : c.entities) {
            map.AddEntity(keys);
        }
        PutMap("flood", map);
        // A leak is a warning, not an error: the command returns normally in each case and still
        // prints its closing time line.
        EXPECT_EQ(Dmap({"flood"}), "");
        EXPECT_EQ(Warned("******* leaked *******"), c.leaks) << testCommon.printed;
        for (const char* text : c.printed) {
            EXPECT_TRUE(Printed(text)) << text << "\n" << testCommon.printed;
        }
        for (const char* text : c.notPrinted) {
            EXPECT_FALSE(Printed(text)) << text;
        }
        EXPECT_TRUE(Printed(" seconds for dmap\n"));
        if (!c.leaks) {
            EXPECT_EQ(files.written.count("maps/flood.lin"), 0u);
        }
    }
}

// The leak line runs from the outside through portal centres to the entity it came from, and
// every point but the last lies on a portal of the tree.
TEST_F(DmapTest, TheLeakFileEndsAtTheEntity) {
    vxBoxMap map = Room(true);
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "128 128 32"}});
    PutMap("leak", map);
    EXPECT_EQ(Dmap({"leak"}), "");
    ASSERT_EQ(files.written.count("maps/leak.lin"), 1u);
    EXPECT_EQ(files.writeBasePaths["maps/leak.lin"], "fs_devpath");
    const std::string& text = files.written["maps/leak.lin"];
    const std::string last = "128.000000 128.000000 32.000000\n";
    // Guards the substr below, whose start would wrap round if the text were shorter than the last
    // line.
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    int lines = 0;
    for (char ch : text) {
        lines += ch == '\n';
    }
    EXPECT_GE(lines, 2);
    // The file has one point to a line, so the count of line ends must equal the count printed.
    EXPECT_TRUE(Printed(FormatTempString("%5i point linefile\n", lines)));
}

TEST_F(DmapTest, LeakFileOfAHandMadeTree) {
    // A box split on x = 0; the entity stands in the front leaf, next to the outside.
    dmapGlobals.planes.Clear();
    vxDmapTree* tree = NewDmapTree();
    tree->bounds = vxBounds(vxVec3(-64, -64, -64), vxVec3(64, 64, 64));
    vxDmapNode* head = NewDmapNode();
    head->planeNum = FindOrAddMapPlane(vxPlane(1, 0, 0, 0));
    // A planeNum of -1 marks a leaf, so the tree is one split with a leaf on either side.
    for (vxDmapNode*& child : head->children) {
        child = NewDmapNode();
        child->planeNum = -1;
        child->parent = head;
    }
    tree->headNode = head;
    MakeTreePortals(tree);
    vxMapEntity mapEntity;  // no "origin": the line ends at 0 0 0
    vxDmapEntity entity = {};
    entity.mapEntity = &mapEntity;
    // LeakFile takes its file name from here: maps/hand gives maps/hand.lin.
    strcpy(dmapGlobals.mapBaseName, "maps/hand");

    // Not reached: no file, nothing printed.
    testCommon.Reset();
    // The outside node's floodDistance is still 0, which LeakFile takes to mean that nothing
    // leaked.
    LeakFile(tree);
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_TRUE(files.written.empty());

    // An entity at the origin lies on the plane: it goes front.
    EXPECT_TRUE(PlaceEntityInLeaf(head, vxVec3(0, 0, 0), &entity));
    EXPECT_EQ(head->children[0]->floodEntity, &entity);
    EXPECT_EQ(head->children[0]->floodDistance, 1);
    // Depth first in portal order: the back leaf is reached directly or round the outside.
    EXPECT_GT(head->children[1]->floodDistance, 1);
    EXPECT_GT(tree->outsideNode.floodDistance, 1);
    // A second entity in a flooded leaf replaces its entity and floods nothing new.
    vxDmapEntity second = {};
    second.mapEntity = &mapEntity;
    EXPECT_TRUE(PlaceEntityInLeaf(head, vxVec3(1, 1, 1), &second));
    EXPECT_EQ(head->children[0]->floodEntity, &second);

    // Set by hand so the line has a known length whatever order the portals were walked in. From
    // the outside at 2 one step leads to the front leaf at 1, which gives two points: a portal
    // centre and the entity's origin.
    tree->outsideNode.floodDistance = 2;  // next to the front leaf
    LeakFile(tree);
    const std::string& text = files.written["maps/hand.lin"];
    EXPECT_TRUE(Printed("--- LeakFile ---\n    2 point linefile\n"));
    // The first point depends on which portal was crossed, so just the text after the first line
    // end is compared.
    EXPECT_EQ(text.substr(text.find('\n') + 1), "0.000000 0.000000 0.000000\n");
    ReleaseTree(tree);
}

TEST_F(DmapTest, TheGLViewGreyLevels) {
    // The shade is a global that carries on from call to call, so it is set here to make the
    // levels independent of what ran before.
    glViewShade = 128;
    vxWinding w;
    w.AddPoint(vxVec3(0, 0, 0));
    w.AddPoint(vxVec3(1, 0, 0));
    w.AddPoint(vxVec3(0, 1, 0));
    delete files.OpenFileWrite("gl.txt", "fs_savepath");  // to name it; written again below
    vxFile* file = files.OpenFileWrite("gl.txt", "fs_savepath");
    for (int i = 0; i < 5; i++) {
        WriteGLWinding(&w, file);
    }
    // The text is stored when the file is destroyed, so this must come before the lookup in
    // written.
    delete file;
    const std::string& text = files.written["gl.txt"];
    // The levels fit steps of 28 kept to one byte and divided by 255. From 128 come 156, 184, 212
    // and 240, printed as 0.612, 0.722, 0.831 and 0.941; the next, 268, wraps to 12 and prints as
    // 0.047.
    const char* levels[5] = {" 0.612\n", " 0.722\n", " 0.831\n", " 0.941\n", " 0.047\n"};
    size_t at = 0;
    for (const char* level : levels) {
        // Searching on from the last hit checks the order of the levels as well as their presence.
        at = text.find(level, at);
        ASSERT_NE(at, std::string::npos) << level << "\n" << text;
    }
    // With a start of 0, rfind can match nowhere but at the beginning, so this tests how the text
    // starts: the point count, then the first point with its grey value three times.
    EXPECT_EQ(text.rfind("3\n 0.000  0.000  0.000  0.612  0.612  0.612\n", 0), 0u);
}

TEST_F(DmapTest, SideHullsAndTheSidesTriangles) {
    // A small box standing on the floor of the room: its bottom side lies against solid.
    vxBoxMap map = Room(false);
    map.AddBox(0, vxVec3(64, 64, 0), vxVec3(96, 96, 32), WALL);
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "128 128 64"}});
    for (bool clip : {true, false}) {
        SCOPED_TRACE(clip);
        PutMap("sides", map);
        std::vector<std::string> words = {"sides"};
        if (!clip) {
            words.insert(words.begin(), "noClipSides");
        }
        // Stop before the release so the sides can be looked at.
        ResetDmapState();
        // No command line is parsed here, so the option is set directly, after the reset and
        // before the stages that may look at it.
        dmapGlobals.noClipSides = !clip;
        ASSERT_TRUE(LoadDMapFile("maps/sides", true));
        vxDmapEntity* world = &dmapGlobals.entities[0];
        world->tree = FaceBSP(BuildStructuralFaceList(world->primitives));
        MakeTreePortals(world->tree);
        // The brushes have to be in the tree before the flood, which stops at opaque leaves.
        FilterBrushesIntoTree(world);
        ASSERT_TRUE(FloodEntities(world->tree));
        FillOutside(world);
        ClipSidesByTree(world);
        const vxDmapBrush* box = world->primitives->brush;  // the last brush of the file
        // A side with no part in the open is left with a null visibleWinding.
        EXPECT_EQ(box->sides[5].visibleWinding, nullptr);   // -z, on the floor
        ASSERT_NE(box->sides[4].visibleWinding, nullptr);   // +z, open
        EXPECT_NEAR(box->sides[4].visibleWinding->GetArea(), 32.0f * 32.0f, 0.1f);
        // A wall's outer side lies against the filled outside.
        const vxDmapBrush* floor = nullptr;
        for (const vxDmapPrimitive* p = world->primitives; p; p = p->next) {
            floor = p->brush;  // the first brush of the file: the floor
        }
        EXPECT_EQ(floor->sides[5].visibleWinding, nullptr);  // its underside
        ASSERT_NE(floor->sides[4].visibleWinding, nullptr);
        // The floor's top is partly covered by the box and the walls.
        const float open = floor->sides[4].visibleWinding->GetArea();
        // The floor is 256 plus two walls of 16, so 288 across. Clipped, its top shrinks to the
        // 256 between the walls, but the patch under the box is not taken out: that would leave
        // 65536 - 1024 = 64512. The winding is one hull round the open pieces. Unclipped, the side
        // keeps its full 288 by 288.
        if (clip) {
            EXPECT_NEAR(open, 256.0f * 256.0f, 0.5f);
        } else {
            EXPECT_NEAR(open, 288.0f * 288.0f, 0.5f);
        }
        FloodAreas(world);
        EXPECT_EQ(world->numAreas, 1);
        EXPECT_EQ(areaPortalCount, 0);
    }
}

TEST_F(DmapTest, TriListForSideTable) {
    vxWinding quad;
    quad.AddPoint(vxVec3(0, 0, 0));
    quad.AddPoint(vxVec3(0, 64, 0));
    quad.AddPoint(vxVec3(64, 64, 0));
    quad.AddPoint(vxVec3(64, 0, 0));
    vxDmapBrushSide side = {};
    side.planeNum = FindOrAddMapPlane(vxPlane(0, 0, 1, 0));
    // These give s = x / 64 + 0.25 and t = y / 32, so the corner (64, 64, 0) gets 1.25 and 2, the
    // values checked below.
    side.textureVectors[0] = vxVec4(1.0f / 64, 0, 0, 0.25f);
    side.textureVectors[1] = vxVec4(0, 1.0f / 32, 0, 0);
    struct sideCase_t {
        const char* material;
        int triangles;
        bool merged;  // null merge key
    };
    // The nodraw body sets noShadows and yields no triangles; shadowed sets it too but adds
    // forceShadows and yields two. Mirror and discrete sides carry a merge key, the others a null
    // one. For nodraw the merged value is never looked at, as its list is empty.
    const sideCase_t cases[] = {{WALL, 2, true},
                                {"textures/test/nodraw", 0, true},
                                {"textures/test/shadowed", 2, true},
                                {"textures/test/mirror", 2, false},
                                {"textures/test/discrete", 2, false}};
    for (const sideCase_t& c : cases) {
        SCOPED_TRACE(c.material);
        side.material = declManager->FindMaterial(c.material);
        vxMapTri* tris = TriListForSide(&side, &quad);
        EXPECT_EQ(TriListLength(tris), c.triangles);
        for (const vxMapTri* t = tris; t; t = t->next) {
            EXPECT_EQ(t->mergeKey == nullptr, c.merged);
            EXPECT_EQ(t->material, side.material);
            EXPECT_EQ(t->verts[0].normal, vxVec3(0, 0, 1));
        }
        if (tris) {
            // The points count from w0, so the second vertex is the third point added to the quad.
            EXPECT_EQ(tris->verts[1].position, vxVec3(64, 64, 0));  // w0 w2 w3 first
            EXPECT_FLOAT_EQ(tris->verts[1].texCoord.x, 1.25f);
            EXPECT_FLOAT_EQ(tris->verts[1].texCoord.y, 2.0f);
        }
        ReleaseTriList(tris);
    }
    // A side without a material gives an empty list.
    side.material = nullptr;
    EXPECT_EQ(TriListForSide(&side, &quad), nullptr);
}

TEST_F(DmapTest, TheTwoRoomsHaveTwoAreasAndOnePortal) {
    PutMap("two", vxBoxMapTwoRooms());
    ResetDmapState();
    ASSERT_TRUE(LoadDMapFile("maps/two", true));
    vxDmapEntity* world = &dmapGlobals.entities[0];
    world->tree = FaceBSP(BuildStructuralFaceList(world->primitives));
    MakeTreePortals(world->tree);
    FilterBrushesIntoTree(world);
    ASSERT_TRUE(FloodEntities(world->tree));
    FillOutside(world);
    ClipSidesByTree(world);
    FloodAreas(world);
    EXPECT_EQ(world->numAreas, 2);
    ASSERT_EQ(areaPortalCount, 1);
    const vxDmapAreaPortal& portal = areaPortalTable[0];
    // The plane reads -y - 8 = 0, which is y = -8 with the side facing towards negative y.
    EXPECT_EQ(dmapGlobals.planes[portal.side->planeNum], vxPlane(0, -1, 0, -8));  // the doorway's east side
    EXPECT_EQ(portal.side->material, declManager->FindMaterial("textures/test/areaportal"));
    // area0 is the area in front of the side. The point at y = -128 gives 128 - 8 = 120 on the
    // plane above, so it lies on that side.
    EXPECT_EQ(LeafForPoint(world->tree->headNode, vxVec3(0, -128, 96))->area, portal.area0);
    EXPECT_NE(portal.area0, portal.area1);
    // front() is evaluated only if the expectation fails, and then the list has an entry.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

TEST_F(DmapTest, TheTwoRoomsLeakWithoutTheirFarWestWall) {
    vxBoxMap map = vxBoxMapTwoRooms();
    // The index relies on the order in which vxBoxMapTwoRooms adds its brushes; a change there
    // would take out another one.
    map.entities[0].brushes.erase(map.entities[0].brushes.begin() + 4);  // y 256 to 264
    PutMap("open", map);
    EXPECT_EQ(Dmap({"open"}), "");
    EXPECT_TRUE(Warned("******* leaked *******"));
    EXPECT_EQ(files.written.count("maps/open.lin"), 1u);
    const std::string& text = files.written["maps/open.lin"];
    EXPECT_NE(text.find("0.000000 224.000000 0.000000\n"), std::string::npos);

    // The warning of the first compile must be gone, or the check after the second would find it
    // again.
    testCommon.Reset();
    // As a word of the command, noFlood skips the leak test for the whole map, unlike the entity
    // key of that name in FloodCases. The same open map then gets as far as its areas.
    EXPECT_EQ(Dmap({"noFlood", "open"}), "");
    EXPECT_FALSE(Warned("******* leaked *******"));
    EXPECT_TRUE(Printed("--- FloodAreas ---\n"));
}

}  // namespace

namespace {

// Gives its tests a tree stopped just before the flood, a list of its leaves, and a reference
// flood to compare with.
class FloodStackTest : public DmapTest {
protected:
    // Runs the stages up to the flood but not the flood itself, so the caller decides how the
    // distances are filled in. The returned entity lies in dmapGlobals, and the reset in the next
    // call ends its use.
    vxDmapEntity* CompileToFilter(const vxBoxMap& map) {
        PutMap("stages", map);
        ResetDmapState();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return one.
        EXPECT_TRUE(LoadDMapFile("maps/stages", true));
        vxDmapEntity* world = &dmapGlobals.entities[0];
        world->tree = FaceBSP(BuildStructuralFaceList(world->primitives));
        MakeTreePortals(world->tree);
        FilterBrushesIntoTree(world);
        return world;
    }
    // Collects the leaves front side first. The outside node is no child of the tree, so callers
    // that want it add it themselves.
    static void Leaves(vxDmapNode* node, std::vector<vxDmapNode*>& out) {
        if (node->planeNum != -1) {
            Leaves(node->children[0], out);
            Leaves(node->children[1], out);
            return;
        }
        out.push_back(node);
    }
    // The flood as a plain recursion, for comparison.
    static void Recursive(vxDmapNode* node, int dist) {
        // A nonzero distance is the mark for visited, so a flood has to start at 1 or more; from 0
        // the start leaf would look unvisited and be entered again.
        if (node->floodDistance != 0 || node->opaque) {
            return;
        }
        node->floodDistance = dist;
        for (vxDmapPortal* p = node->portals; p;) {
            // A portal hangs in the lists of both its leaves. s says which of the two this node
            // is: nodes[!s] is then the neighbour, and next[s] goes on along this node's own list.
            const int s = p->nodes[1] == node;
            Recursive(p->nodes[!s], dist + 1);
            p = p->next[s];
        }
    }
};

TEST_F(FloodStackTest, TheStackGivesTheDistancesOfTheRecursion) {
    vxDmapEntity* world = CompileToFilter(vxBoxMapRoomsGrid(300));
    std::vector<vxDmapNode*> leaves;
    Leaves(world->tree->headNode, leaves);
    leaves.push_back(&world->tree->outsideNode);
    vxDmapNode* start = LeafForPoint(world->tree->headNode, vxVec3(128, 128, 32));
    // From an opaque start both floods would return at once and there would be nothing to compare.
    ASSERT_FALSE(start->opaque);
    FloodLeafDistances_r(start, 1);
    std::vector<int> ours;
    // The distances are copied out and zeroed, so the recursion finds the same tree unvisited.
    for (vxDmapNode* leaf : leaves) {
        ours.push_back(leaf->floodDistance);
        leaf->floodDistance = 0;
    }
    Recursive(start, 1);
    int reached = 0;
    for (size_t i = 0; i < leaves.size(); i++) {
        EXPECT_EQ(ours[i], leaves[i]->floodDistance) << i;
        reached += ours[i] != 0;
    }
    // A lower bound, so that two floods that reached almost nothing can't pass as equal.
    EXPECT_GT(reached, 50);
    EXPECT_EQ(world->tree->outsideNode.floodDistance, 0);  // sealed
}

struct recursionCase_t {
    const char* what;
    vxBoxMap map;
    std::vector<vxVec3> starts;  // flooded in turn, as entities are
    bool leaks;
    int reached;  // at least
};

vxBoxMap LeakingGrid() {
    vxBoxMap map = vxBoxMapRoomsGrid(300);
    map.entities[0].brushes.erase(map.entities[0].brushes.begin());  // the first room's floor
    return map;
}

// With walls 16 thick, the first room ends at x = 272 and the second begins at x = 496. The space
// between belongs to the outside, so no flood gets from one room to the other.
vxBoxMap TwoSealedRooms() {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16, "textures/two_rooms/wall");
    map.AddRoom(0, vxVec3(512, 0, 0), vxVec3(768, 256, 128), 16, "textures/two_rooms/wall");
    return map;
}

// Leaks, several floods on one tree, a start already flooded and one inside a wall: the leaves
// reached and their distances are those of the recursion in portal-list order.
TEST_F(FloodStackTest, FloodsGiveTheDistancesOfTheRecursion) {
    // In the two rooms the third start lies in the room the first has already flooded, and the
    // fourth, at x = 264, inside the wall from 256 to 272. Neither should add a leaf, so the lower
    // bound is 2, one for each room.
    const recursionCase_t cases[] = {
        {"a leaking grid", LeakingGrid(), {vxVec3(128, 128, 32), vxVec3(600, 400, 32)}, true, 200},
        {"two sealed rooms",
         TwoSealedRooms(),
         {vxVec3(128, 128, 32), vxVec3(640, 128, 32), vxVec3(64, 64, 32), vxVec3(264, 128, 32)},
         false,
         2},
    };
    for (const recursionCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        vxDmapEntity* world = CompileToFilter(c.map);
        vxDmapNode* head = world->tree->headNode;
        std::vector<vxDmapNode*> leaves;
        Leaves(head, leaves);
        leaves.push_back(&world->tree->outsideNode);
        // The floods share one tree without clearing in between, as those of entities do. The
        // recursion below must take the starts in the same order, since an earlier flood blocks a
        // later one.
        for (const vxVec3& start : c.starts) {
            FloodLeafDistances_r(LeafForPoint(head, start), 1);
        }
        std::vector<int> ours;
        for (vxDmapNode* leaf : leaves) {
            ours.push_back(leaf->floodDistance);
            leaf->floodDistance = 0;
        }
        for (const vxVec3& start : c.starts) {
            Recursive(LeafForPoint(head, start), 1);
        }
        int reached = 0;
        for (size_t i = 0; i < leaves.size(); i++) {
            EXPECT_EQ(ours[i], leaves[i]->floodDistance) << i;
            reached += ours[i] != 0;
        }
        EXPECT_GE(reached, c.reached);
        EXPECT_EQ(world->tree->outsideNode.floodDistance != 0, c.leaks);
    }
}

// The leaf links MakeTreePortals keeps name each leaf's portal list, neighbour for neighbour and
// in order, newest link first.
TEST_F(FloodStackTest, TheLeafLinksAreThePortalLists) {
    const vxBoxMap maps[] = {vxBoxMapRoomsGrid(300), LeakingGrid(), TwoSealedRooms(), vxBoxMapTwoRooms()};
    for (const vxBoxMap& map : maps) {
        vxDmapEntity* world = CompileToFilter(map);
        const vxDmapLeafLinks& links = world->tree->leafLinks;
        ASSERT_TRUE(links.complete);
        std::vector<vxDmapNode*> leaves;
        Leaves(world->tree->headNode, leaves);
        leaves.push_back(&world->tree->outsideNode);
        std::vector<std::vector<vxDmapNode*>> linked(links.leaves.size());
        // links holds pairs of leaf numbers, front then back, in the order the portals were made.
        // Walking it from the end gives each leaf its neighbours newest first, as its portal list
        // has them. The size must be even, or i would step past 0 and wrap.
        for (size_t i = links.links.size(); i > 0; i -= 2) {
            vxDmapNode* front = links.leaves[static_cast<size_t>(links.links[i - 2])];
            vxDmapNode* back = links.leaves[static_cast<size_t>(links.links[i - 1])];
            linked[static_cast<size_t>(links.links[i - 2])].push_back(back);
            linked[static_cast<size_t>(links.links[i - 1])].push_back(front);
        }
        size_t portalsSeen = 0;
        for (vxDmapNode* leaf : leaves) {
            std::vector<vxDmapNode*> listed;
            for (vxDmapPortal* p = leaf->portals; p;) {
                const int s = p->nodes[1] == leaf;
                listed.push_back(p->nodes[!s]);
                p = p->next[s];
            }
            portalsSeen += listed.size();
            // Just leaves with portals are looked up by number.
            if (listed.empty()) {
                continue;
            }
            const size_t n = static_cast<size_t>(leaf->leafNumber);
            ASSERT_LT(n, links.leaves.size());
            // A leaf's number and its place in the table must name each other, or the pairs would
            // be credited to the wrong leaf.
            ASSERT_EQ(links.leaves[n], leaf);
            EXPECT_EQ(linked[n], listed);
        }
        // A portal is seen from both its leaves and also takes two entries in links, so the totals
        // agree as they stand.
        EXPECT_EQ(portalsSeen, links.links.size());
        EXPECT_GT(portalsSeen, 20u);
    }
}

// FloodEntities on the leaf links, and on the portals when a tree has none, gives every
// entity's flood the leaves and distances of the recursion, entity after entity.
TEST_F(FloodStackTest, FloodEntitiesGivesTheDistancesOfTheRecursion) {
    const recursionCase_t cases[] = {
        {"a leaking grid", LeakingGrid(), {vxVec3(128, 128, 32), vxVec3(600, 400, 32)}, true, 200},
        {"a sealed grid", vxBoxMapRoomsGrid(300), {vxVec3(128, 128, 32), vxVec3(130, 128, 32)}, false, 50},
        {"two sealed rooms",
         TwoSealedRooms(),
         {vxVec3(128, 128, 32), vxVec3(640, 128, 32), vxVec3(64, 64, 32), vxVec3(264, 128, 32)},
         false,
         2},
    };
    for (const recursionCase_t& c : cases) {
        for (bool onLinks : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(onLinks);
            vxBoxMap map = c.map;
            // The entities are added in the order of starts, so FloodEntities and the recursion
            // flood from the same points in the same order.
            for (const vxVec3& start : c.starts) {
                map.AddEntity({{"classname", "info_player_start"},
                               {"origin", FormatTempString("%g %g %g", start.x, start.y, start.z)}});
            }
            vxDmapEntity* world = CompileToFilter(map);
            // This flag chooses the way the flood goes. Clearing it makes FloodEntities walk the
            // portals, although the links have been built.
            world->tree->leafLinks.complete = onLinks;
            vxDmapNode* head = world->tree->headNode;
            std::vector<vxDmapNode*> leaves;
            Leaves(head, leaves);
            leaves.push_back(&world->tree->outsideNode);
            testCommon.Reset();
            // True means that nothing got outside.
            EXPECT_EQ(FloodEntities(world->tree), !c.leaks);
            std::vector<int> ours;
            for (vxDmapNode* leaf : leaves) {
                ours.push_back(leaf->floodDistance);
                leaf->floodDistance = 0;
            }
            for (const vxVec3& start : c.starts) {
                Recursive(LeafForPoint(head, start), 1);
            }
            int reached = 0;
            for (size_t i = 0; i < leaves.size(); i++) {
                EXPECT_EQ(ours[i], leaves[i]->floodDistance) << i;
                reached += ours[i] != 0;
            }
            EXPECT_GE(reached, c.reached);
            // The printed count takes in the outside node if it was flooded, as reached does
            // through the last entry of leaves.
            EXPECT_TRUE(Printed(FormatTempString("%5i flooded leafs\n", reached)));
            EXPECT_EQ(world->tree->outsideNode.floodDistance != 0, c.leaks);
        }
    }
}

TEST_F(FloodStackTest, ABrushWithSeveralAreaPortalSidesKeepsTheFirst) {
    vxBoxMap map = vxBoxMapTwoRooms();
    // Another index that relies on the order of the brushes in vxBoxMapTwoRooms.
    vxBoxMap::brush_t& doorway = map.entities[0].brushes[9];
    for (std::string& material : doorway.materials) {
        material = "textures/test/areaportal";
    }
    vxDmapEntity* world = CompileToFilter(map);
    ASSERT_TRUE(FloodEntities(world->tree));
    FillOutside(world);
    ClipSidesByTree(world);
    FloodAreas(world);
    EXPECT_EQ(world->numAreas, 2);
    // The extra portal sides bring a warning but no further portal: the rooms still have two areas
    // and one portal between them.
    EXPECT_TRUE(Warned("brush has multiple area portal sides at "));
    ASSERT_EQ(areaPortalCount, 1);
}

TEST_F(FloodStackTest, MoreThanTheTableOfInterAreaPortalsEndsTheCommand) {
    vxDmapEntity* world = CompileToFilter(vxBoxMapTwoRooms());
    ASSERT_TRUE(FloodEntities(world->tree));
    FillOutside(world);
    ClipSidesByTree(world);
    FloodAreas(world);
    // The map is known to yield one portal, so collecting again over a full table has one to add.
    ASSERT_EQ(areaPortalCount, 1);
    for (int i = 0; i < MAX_INTER_AREA_PORTALS; i++) {
        // The area numbers are far above those of this map and the sides are null, so no entry can
        // be mistaken for the doorway.
        areaPortalTable[i] = vxDmapAreaPortal{100 + i, 200 + i, nullptr};
    }
    areaPortalCount = MAX_INTER_AREA_PORTALS;
    try {
        CollectAreaPortals_r(world->tree->headNode);
        // Reached only if the collection returned without an error.
        ADD_FAILURE();
    } catch (const vxTestError& e) {
        // The text carries the table size in digits, so a change of MAX_INTER_AREA_PORTALS has to
        // be made here too.
        EXPECT_STREQ(e.what(), "CollectAreaPortals_r: more than 1024 inter-area portals");
    }
    // Takes the made-up entries, with their null sides, out of use before the teardown.
    areaPortalCount = 0;
}

}  // namespace
