// The render and portal file: the number rule, the vertex weld, and whole compiles read back
// as text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/lib/Heap.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/Areas.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/OutputFile.h"
#include "tools/mapcompiler/PutPrimitives.h"

namespace {

// Checks the text of the render and portal file at three levels: single numbers and the vertex
// weld called directly, whole compiles of box maps, and a world assembled by hand and passed
// straight to the writer. Compiles go through Dmap, which returns the error text or an empty
// string, and their results are read from files.written. The hand-made world lives in dmapGlobals
// and the area portal table, which are global, so the fixture has to set them up and clear them
// around each case.
TEST(ProcNumbers, TheNumberRule) {
    // A value very near a whole number is written as that number: 127.9995 gives 128, and -0.0004
    // gives 0 without a minus sign. Others are written with up to ten decimals and no trailing
    // zeros, so the float nearest 1.1 shows as 1.1000000238. A space ends each number, so callers
    // can append them one after another.
    const std::pair<float, const char*> cases[] = {{127.9995f, "128 "},     {0.5f, "0.5 "},   {-0.0004f, "0 "},
                                                   {1.1f, "1.1000000238 "}, {-64.0f, "-64 "}, {0.25f, "0.25 "},
                                                   {-2.5f, "-2.5 "}};
    for (const auto& c : cases) {
        std::string out;
        AppendProcNumber(out, c.first);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

// Takes the normal as an argument, because the weld compares normals as well as positions and
// texture coordinates.
vxMapTri* Tri(const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& normal) {
    vxMapTri* t = NewMapTri();
    const vxVec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        t->verts[i].position = corners[i];
        t->verts[i].texCoord.Set(corners[i].x / 64, corners[i].y / 64);
        t->verts[i].normal = normal;
    }
    return t;
}

TEST(ProcWeld, SharedCornersAreWeldedUnlessTheirNormalsDiffer) {
    vxMapTri* a = Tri(vxVec3(0, 0, 0), vxVec3(0, 64, 0), vxVec3(64, 64, 0), vxVec3(0, 0, 1));
    a->next = Tri(vxVec3(0, 0, 0), vxVec3(64, 64, 0), vxVec3(64, 0, 0.005f), vxVec3(0, 0, 1));
    triSurf_t* tri = MapTriListToTriSurface(a);
    // Six corners become four vertexes: (0, 0, 0) and (64, 64, 0) occur in both triangles with
    // equal texture coordinates and normals.
    EXPECT_EQ(tri->numVerts, 4);
    EXPECT_EQ(tri->numIndexes, 6);
    // The second triangle reuses vertexes 0 and 2 of the first and adds only its last corner.
    EXPECT_EQ(tri->indexes[3], 0);
    EXPECT_EQ(tri->indexes[4], 2);
    R_FreeStaticTriSurf(tri);
    // The dot product with (0, 0, 1) is now about 0.995, below the 0.999 the weld asks for, so the
    // corner at (64, 64, 0) is kept twice. The list can be built again because the first build
    // left it intact.
    a->next->verts[1].normal = vxVec3(0, 0.1f, 0.995f);
    a->next->verts[1].normal.Normalize();
    tri = MapTriListToTriSurface(a);
    EXPECT_EQ(tri->numVerts, 5);
    R_FreeStaticTriSurf(tri);
    ReleaseTriList(a);
}

TEST(ProcGroups, CollinearTextureCoordinatesGiveZeroVectors) {
    vxMapTri* t = Tri(vxVec3(0, 0, 0), vxVec3(0, 64, 0), vxVec3(64, 64, 0), vxVec3(0, 0, 1));
    // With all three corners at one texture point the triangle has no area in texture space, so no
    // texture axes can be solved from it and the result must be zeros, not a division by zero.
    for (vxDrawVert& v : t->verts) {
        v.texCoord.Set(0.5f, 0.5f);
    }
    vxVec4 vectors[2];
    TextureVectorsForTri(t, vectors);
    EXPECT_EQ(vectors[0], vxVec4(0, 0, 0, 0));
    EXPECT_EQ(vectors[1], vxVec4(0, 0, 0, 0));
    ReleaseTriList(t);
}

TEST_F(DmapTest, OneAreaWritesNoPortalsAndNoNodes) {
    PutMap("room", vxBoxMapSealedRoom());
    EXPECT_EQ(Dmap({"room"}), "");
    ASSERT_EQ(files.written.count("maps/room.proc"), 1u);
    EXPECT_EQ(files.writeBasePaths["maps/room.proc"], "fs_devpath");
    const std::string& text = files.written["maps/room.proc"];
    // rfind with position 0 matches only at the start of the text, so the result is 0 exactly when
    // the file begins with this header.
    EXPECT_EQ(text.rfind("mapProcFile003\n\nmodel { /* name = */ \"_area0\" /* numSurfaces = */ 1\n\n"
                         "/* surface 0 */ { \"textures/two_rooms/wall\" /* numVerts = */ ",
                         0),
              0u)
        << text.substr(0, 300);
    EXPECT_EQ(text.find("interAreaPortals"), std::string::npos);
    EXPECT_EQ(text.find("nodes {"), std::string::npos);
    // The closing braces of the last surface and its model end the file, so nothing follows the
    // models.
    EXPECT_EQ(text.substr(text.size() - 6), "}\n\n}\n\n");
    EXPECT_TRUE(Printed("----- WriteOutputFile -----\nwriting maps/room.proc\n"));
}

TEST_F(DmapTest, TheTwoRoomsWriteTheirPortalAndNodes) {
    PutMap("two", vxBoxMapTwoRooms());
    EXPECT_EQ(Dmap({"two"}), "");
    const std::string& text = files.written["maps/two.proc"];
    EXPECT_NE(text.find("model { /* name = */ \"_area0\""), std::string::npos);
    EXPECT_NE(text.find("model { /* name = */ \"_area1\""), std::string::npos);
    EXPECT_NE(text.find("interAreaPortals { /* numAreas = */ 2 /* numIAP = */ 1\n\n"
                        "/* interAreaPortal format is: numPoints positiveSideArea negativeSideArea ( point) ... */\n"
                        "/* iap 0 */ 4 "),
              std::string::npos);
    EXPECT_NE(text.find("( -32 -8 0 ) "), std::string::npos);
    EXPECT_NE(text.find("/* node format is: ( planeVector ) positiveChild negativeChild */\n"
                        "/* a child number of 0 is an opaque, solid area */\n"
                        "/* negative child numbers are areas: (-1-child) */\n/* node 0 */ ( "),
              std::string::npos);
    // The order of the blocks is part of the format checked here: portals come before nodes.
    EXPECT_LT(text.find("interAreaPortals"), text.find("nodes {"));
}

TEST_F(DmapTest, AnEntityWithSurfacesNeedsAName) {
    vxBoxMap map = vxBoxMapSealedRoom();
    // The entity is given a classname but no name, and the box below gives it surfaces.
    const int e = map.AddEntity({{"classname", "func_static"}});
    map.AddBox(e, vxVec3(64, 64, 0), vxVec3(96, 96, 32), "textures/two_rooms/wall");
    PutMap("room", map);
    EXPECT_EQ(Dmap({"room"}), "Entity 2 has surfaces, but no name key");
    // The error must come before any file is left behind, not after a partial one.
    EXPECT_EQ(files.written.count("maps/room.proc"), 0u);
}

}  // namespace

namespace {

// Unless "noCM", a compile that did not leak has the collision manager build the collision file
// from the map and the ".proc" just written; the old one is replaced, never removed first.
TEST_F(DmapTest, TheCollisionFileIsBuiltFromTheNewProc) {
    PutMap("two", vxBoxMapTwoRooms());
    // Old contents that the compile has to overwrite; the checks below tell replacing from
    // removing by looking at files.removed.
    files.written["maps/two.cm"] = "stale";
    EXPECT_EQ(Dmap({"two"}), "");
    EXPECT_TRUE(Printed("-------------------------------------\n"));
    EXPECT_TRUE(Printed(" seconds to create collision map\n"));
    EXPECT_EQ(std::find(files.removed.begin(), files.removed.end(), "maps/two.cm"), files.removed.end());
    ASSERT_EQ(files.written.count("maps/two.cm"), 1u);
    EXPECT_NE(files.written["maps/two.cm"], "stale");

    // Clears the printed text and the written files, so that the checks below see only what the
    // second compile did.
    testCommon.Reset();
    files.written.clear();
    EXPECT_EQ(Dmap({"noCM", "two"}), "");
    EXPECT_FALSE(Printed("seconds to create collision map"));
    EXPECT_EQ(files.written.count("maps/two.cm"), 0u);

    vxBoxMap open = vxBoxMapTwoRooms();
    // Taking one brush out of the world's hull opens it to the outside, so this compile leaks and
    // writes neither file.
    open.entities[0].brushes.erase(open.entities[0].brushes.begin() + 4);
    PutMap("open", open);
    testCommon.Reset();
    EXPECT_EQ(Dmap({"open"}), "");
    EXPECT_FALSE(Printed("seconds to create collision map"));
    EXPECT_EQ(files.written.count("maps/open.proc"), 0u);
}

}  // namespace

namespace {

// The weld's hash picks the vertex the plain search from the first vertex picks.
TEST(ProcWeld, TheHashedWeldEqualsThePlainSearch) {
    // The seed is fixed, so a failure repeats with the same triangles.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> cell(0, 40);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    vxMapTri* list = nullptr;
    for (int i = 0; i < 3000; i++) {
        vxMapTri* t = NewMapTri();
        for (vxDrawVert& v : t->verts) {
            // Grid points are 0.5 apart, so corners of different points are too far apart to weld.
            // Corners of one point can differ by up to 0.024 on an axis, on either side of the
            // 0.01 tolerance, so which vertex is picked depends on searching in the right order.
            v.position = vxVec3(cell(random) * 0.5f + jitter(random), cell(random) * 0.5f + jitter(random), 0);
            // The extra jitter lets s differ by more than the 0.001 tolerance, so corners at one
            // position may still stay apart.
            v.texCoord.Set(v.position.x / 64 + jitter(random) * 0.1f, v.position.y / 64);
            // About one corner in eight gets a zero normal, to reach the weld's separate rule for
            // those.
            v.normal = (random() & 7) ? vxVec3(0, 0, 1) : vxVec3(0, 0, 0);
        }
        t->next = list;
        list = t;
    }
    triSurf_t* tri = MapTriListToTriSurface(list);
    // The plain search.
    std::vector<vxDrawVert> plain;
    int k = 0;
    for (const vxMapTri* t = list; t; t = t->next) {
        for (const vxDrawVert& dv : t->verts) {
            size_t j = 0;
            for (; j < plain.size(); j++) {
                const vxDrawVert& v = plain[j];
                const bool near = std::fabs(dv.position.x - v.position.x) <= 0.01f &&
                                  std::fabs(dv.position.y - v.position.y) <= 0.01f &&
                                  std::fabs(dv.position.z - v.position.z) <= 0.01f &&
                                  std::fabs(dv.texCoord.x - v.texCoord.x) <= 0.001f &&
                                  std::fabs(dv.texCoord.y - v.texCoord.y) <= 0.001f;
                // A zero normal gives a dot product of 0 with anything and could never reach
                // 0.999, so a vertex with one accepts only corners whose normal is zero too.
                const bool zero = v.normal == vxVec3(0, 0, 0);
                if (near && (zero ? dv.normal == vxVec3(0, 0, 0) : dv.normal * v.normal >= 0.999f)) {
                    // Stops at the first match, leaving j as the lowest index that fits; a later,
                    // closer vertex does not win.
                    break;
                }
            }
            // No match: the corner becomes a new vertex, and j is already its index, so the
            // comparison below holds for both cases.
            if (j == plain.size()) {
                plain.push_back(dv);
            }
            // Compares corner by corner in list order, so the first difference stops the test and
            // names its corner.
            ASSERT_EQ(tri->indexes[k], static_cast<int>(j)) << k;
            k++;
        }
    }
    EXPECT_EQ(tri->numVerts, static_cast<int>(plain.size()));
    // 3000 triangles have 9000 corners; fewer vertexes show that some were welded and the
    // comparison was not empty.
    EXPECT_LT(tri->numVerts, 9000);
    R_FreeStaticTriSurf(tri);
    ReleaseTriList(list);
}

}  // namespace

namespace {

// A world built by hand: its areas, groups and tree, written without a compile.
class HandMadeProcTest : public DmapTest {
protected:
    // The base name set here decides the path Write reads back, maps/hand.proc. Everything else is
    // cleared memory, so counts start at 0 and pointers at null until a test fills them in.
    void SetUp() override {
        DmapTest::SetUp();
        vxStr::Copynz(dmapGlobals.mapBaseName, "maps/hand", sizeof(dmapGlobals.mapBaseName));
        dmapGlobals.numEntities = 1;
        dmapGlobals.entities = static_cast<vxDmapEntity*>(Mem_ClearedAlloc(sizeof(vxDmapEntity)));
        world().primitives = static_cast<vxDmapPrimitive*>(Mem_ClearedAlloc(sizeof(vxDmapPrimitive)));
        areaPortalCount = 0;
    }
    // The table entry points into this fixture, so the count goes back to 0 before the winding is
    // deleted. The pointer is set to null because a test may call TearDown itself, and it then
    // runs again at the end.
    void TearDown() override {
        areaPortalCount = 0;
        delete portalSide.winding;
        portalSide.winding = nullptr;
        DmapTest::TearDown();
    }
    // Valid only after SetUp has allocated the entity.
    vxDmapEntity& world() { return dmapGlobals.entities[0]; }
    // Call this before AddGroup, which indexes the array. The cleared areas have null group lists,
    // so an area left alone is written as a model with 0 surfaces.
    void SetAreas(int count) {
        world().numAreas = count;
        world().areas = static_cast<vxDmapArea*>(Mem_ClearedAlloc(static_cast<int>(sizeof(vxDmapArea)) * count));
    }
    // A group of the triangles (written in the order given) at the head of the area's list.
    void AddGroup(int area, const char* material, const std::vector<vxMapTri*>& tris) {
        vxOptimizeGroup* g = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
        g->material = decls.FindMaterial(material, true);
        for (vxMapTri* t : tris) {  // the writer copies the list reversed
            t->material = g->material;
            // Adding at the head reverses the order given, and the writer's own reversal restores
            // it.
            t->next = g->tris;
            g->tris = t;
        }
        // Groups are added at the head as well, so the last one added is first in the area's list.
        g->next = world().areas[area].groups;
        world().areas[area].groups = g;
    }
    // A planeNum of -1 marks a leaf; an area of -1 makes it solid.
    vxDmapNode* Leaf(int area) {
        vxDmapNode* n = NewDmapNode();
        n->planeNum = -1;
        n->area = area;
        return n;
    }
    // The front child is on the plane's positive side and is written first. Children are built
    // before their parent, so a whole tree can be given as one nested call.
    vxDmapNode* Node(const vxPlane& plane, vxDmapNode* front, vxDmapNode* back) {
        vxDmapNode* n = NewDmapNode();
        n->planeNum = dmapGlobals.planes.FindOrAddPlane(plane, 0.00001f, 0.01f);
        n->children[0] = front;
        n->children[1] = back;
        front->parent = back->parent = n;
        return n;
    }
    void SetTree(vxDmapNode* head) {
        world().tree = NewDmapTree();
        world().tree->headNode = head;
    }
    // One portal a test: the entry points at the fixture's single portalSide. The areas are
    // written in the order given, positive side first.
    void AddPortal(int area0, int area1, const std::vector<vxVec3>& points) {
        portalSide.winding = new vxWinding(static_cast<int>(points.size()));
        for (const vxVec3& p : points) {
            portalSide.winding->AddPoint(p);
        }
        areaPortalTable[areaPortalCount++] = {area0, area1, &portalSide};
    }
    // Runs the writer over the globals as they stand, so areas, groups, tree and portals must be
    // in place first.
    std::string Write() {
        WriteOutputFile();
        return files.written["maps/hand.proc"];
    }

    // Starts zeroed, so TearDown can delete the winding even when a test added no portal.
    vxDmapBrushSide portalSide = {};
};

// Sets the texture coordinates explicitly instead of deriving them from the position, so the
// expected text can use plain 0 and 1.
vxMapTri* Corners(const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec2 st[3]) {
    vxMapTri* t = Tri(a, b, c, vxVec3(0, 0, 1));
    for (int i = 0; i < 3; i++) {
        t->verts[i].texCoord = st[i];
    }
    return t;
}

TEST_F(HandMadeProcTest, TheShortExampleByteForByte) {
    SetAreas(2);
    // The corners shared by the two triangles, (-64, -64, 0) and (64, 64, 0), have the same
    // coordinates in both arrays; otherwise they would not weld and the file would list six
    // vertexes instead of four.
    const vxVec2 st0[3] = {vxVec2(0, 0), vxVec2(1, 0), vxVec2(1, 1)};
    const vxVec2 st1[3] = {vxVec2(0, 0), vxVec2(1, 1), vxVec2(0, 1)};
    AddGroup(0, "textures/sample/floor",
             {Corners(vxVec3(-64, -64, 0), vxVec3(64, -64, 0), vxVec3(64, 64, 0), st0),
              Corners(vxVec3(-64, -64, 0), vxVec3(64, 64, 0), vxVec3(-64, 64, 0), st1)});
    // Leaves are written as -1 - area, so areas 0 and 1 appear as -1 and -2.
    SetTree(Node(vxPlane(1, 0, 0, 0), Leaf(0), Leaf(1)));
    AddPortal(0, 1, {vxVec3(0, -64, 0), vxVec3(0, 64, 0), vxVec3(0, 64, 128), vxVec3(0, -64, 128)});
    // Each vertex tuple is position, texture coordinates, then normal. The second triangle's
    // indexes are 0 2 3 because two of its corners were welded to the first one's.
    EXPECT_EQ(Write(),
              "mapProcFile003\n\n"
              "model { /* name = */ \"_area0\" /* numSurfaces = */ 1\n\n"
              "/* surface 0 */ { \"textures/sample/floor\" /* numVerts = */ 4 /* numIndexes = */ 6\n"
              "( -64 -64 0 0 0 0 0 1 ) ( 64 -64 0 1 0 0 0 1 ) ( 64 64 0 1 1 0 0 1 ) \n"
              "( -64 64 0 0 1 0 0 1 ) \n"
              "0 1 2 0 2 3 \n"
              "}\n\n"
              "}\n\n"
              "model { /* name = */ \"_area1\" /* numSurfaces = */ 0\n\n"
              "}\n\n"
              "interAreaPortals { /* numAreas = */ 2 /* numIAP = */ 1\n\n"
              "/* interAreaPortal format is: numPoints positiveSideArea negativeSideArea ( point) ... */\n"
              "/* iap 0 */ 4 0 1 ( 0 -64 0 ) ( 0 64 0 ) ( 0 64 128 ) ( 0 -64 128 ) \n"
              "}\n\n"
              "nodes { /* numNodes = */ 1\n\n"
              "/* node format is: ( planeVector ) positiveChild negativeChild */\n"
              "/* a child number of 0 is an opaque, solid area */\n"
              "/* negative child numbers are areas: (-1-child) */\n"
              "/* node 0 */ ( 1 0 0 0 ) -1 -2\n"
              "}\n\n");
}

// Vertexes three tuples a line, indexes eighteen a line, a last partial line ended too.
TEST_F(HandMadeProcTest, LinesWrapAfterThreeVertexesAndEighteenIndexes) {
    // Six triangles fill a line with exactly 18 indexes and must not add an empty one; the seventh
    // starts a second line. The closing brace in each string shows that nothing comes between the
    // last line and the end of the surface.
    const struct {
        int triangles;
        const char* indexLines;
    } cases[] = {
        {1, "0 1 2 \n}"},
        {6, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 \n}"},
        {7, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 \n18 19 20 \n}"},
    };
    for (const auto& c : cases) {
        // The fixture is prepared once per test, so each row clears the world of the row before
        // and starts a new one.
        TearDown();
        SetUp();
        SetAreas(1);
        std::vector<vxMapTri*> tris;
        const vxVec2 st[3] = {vxVec2(0, 0), vxVec2(1, 0), vxVec2(0, 1)};
        for (int i = 0; i < c.triangles; i++) {  // apart, so nothing is welded
            const vxVec3 o(i * 100.0f, 0, 0);
            tris.push_back(Corners(o, o + vxVec3(8, 0, 0), o + vxVec3(0, 8, 0), st));
        }
        AddGroup(0, "textures/sample/floor", tris);
        const std::string text = Write();
        // The vertex text starts on the line after the surface header.
        const size_t vertexes = text.find("\n", text.find("/* numVerts")) + 1;
        // Vertex lines start with a bracket, so the first line starting with 0 1 2 is the first
        // index line. When find fails, adding 1 wraps npos to 0, which is why the check below
        // compares with npos + 1.
        const size_t indexes = text.find("\n0 1 2 ") + 1;
        ASSERT_NE(indexes, std::string::npos + 1) << text;
        EXPECT_EQ(text.substr(indexes, strlen(c.indexLines)), c.indexLines);
        // Each vertex line holds three tuples: as many lines as a third of the vertexes.
        const std::string vertexText = text.substr(vertexes, indexes - vertexes);
        EXPECT_EQ(std::count(vertexText.begin(), vertexText.end(), '\n'), c.triangles);
        EXPECT_EQ(std::count(vertexText.begin(), vertexText.end(), '('), c.triangles * 3);
    }
}

// Subtrees wholly in one area collapse into a leaf of it, and an all-solid one into solid.
TEST_F(HandMadeProcTest, UniformSubtreesArePrunedToLeaves) {
    SetAreas(3);
    // The front half all area 2; the back half split into areas 0 and 1 with a solid corner.
    SetTree(Node(vxPlane(1, 0, 0, 0), Node(vxPlane(0, 1, 0, 0), Leaf(2), Leaf(2)),
                 Node(vxPlane(0, 1, 0, 0), Leaf(0), Node(vxPlane(0, 0, 1, 0), Leaf(1), Leaf(-1)))));
    AddPortal(0, 1, {vxVec3(-8, 0, 0), vxVec3(-8, 0, 8), vxVec3(-16, 0, 8)});
    const std::string text = Write();
    EXPECT_NE(text.find("nodes { /* numNodes = */ 3\n\n"), std::string::npos);
    // The root's front child is the collapsed leaf, -1 - 2 = -3, and its back child is node 1.
    // Positive numbers are node indexes and 0 means solid, which is unambiguous because node 0 is
    // the root and nobody's child.
    EXPECT_NE(text.find("/* node 0 */ ( 1 0 0 0 ) -3 1\n"
                        "/* node 1 */ ( 0 1 0 0 ) -1 2\n"
                        "/* node 2 */ ( 0 0 1 0 ) -2 0\n}\n\n"),
              std::string::npos)
        << text;
}

}  // namespace
