// Models built from hand-written maps: the invariants of every built model, merging, removal of
// covered faces, naming, snapping, the tree, two-sided faces, the map BSP and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Walks the tree by looping down children[0] and recursing into children[1]; an axis of -1 marks a
// leaf and ends the loop. Polygons may hang on inner nodes as well as leaves, and the same polygon
// may be referenced from several nodes, so each is added only once. Without that check the count
// would not match numPolygons, and shared edges would look overused.
void CollectPolygons(const vxCollisionNode* node, std::vector<const vxCollisionPolygon*>& out) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p && std::find(out.begin(), out.end(), ref->p) == out.end()) {
                out.push_back(ref->p);
            }
        }
        if (node->axis != -1) {
            CollectPolygons(node->children[1], out);
        }
    }
}

// Every edge used by one or two polygons, in opposite directions when two; polygons closed
// chains of at most 64 edges, convex in their plane, corners on the plane.
void ExpectModelInvariants(const vxCollisionModel* m) {
    // The assertions here return from this helper only, so a calling test goes on after a fatal
    // failure. Bad edge numbers have to stop the walk because they index the model's arrays right
    // after.
    std::vector<const vxCollisionPolygon*> polygons;
    CollectPolygons(m->root, polygons);
    EXPECT_EQ(static_cast<int>(polygons.size()), m->numPolygons) << m->name.c_str();
    // Uses are counted by direction, keyed by the edge number without its sign. A second use in
    // the same direction then shows up as 2 in one map, where a plain total would look like a
    // properly shared edge.
    std::map<int, int> forward, backward;
    for (const vxCollisionPolygon* p : polygons) {
        ASSERT_GE(p->numEdges, 3);
        ASSERT_LE(p->numEdges, 64);
        const vxVec3 n = p->plane.Normal();
        for (int i = 0; i < p->numEdges; i++) {
            const int e = p->edges[i];
            const int next = p->edges[(i + 1) % p->numEdges];
            // The sign of an edge number gives the direction it is walked in. Zero can carry no
            // sign, so it is never a valid edge; numEdges counts that slot too, which makes
            // numEdges - 1 the highest usable number.
            ASSERT_NE(e, 0);
            ASSERT_LT(std::abs(e), m->numEdges);
            (e > 0 ? forward : backward)[std::abs(e)]++;
            // Each edge must end where the next one starts. The modulo compares the last edge with
            // the first, so the chain has to be closed.
            EXPECT_EQ(CM_PolygonEndVertex(m, e), CM_PolygonStartVertex(m, next)) << m->name.c_str();
            const vxVec3& a = m->vertices[CM_PolygonStartVertex(m, e)].pos;
            const vxVec3& b = m->vertices[CM_PolygonEndVertex(m, e)].pos;
            const vxVec3& c = m->vertices[CM_PolygonEndVertex(m, next)].pos;
            EXPECT_NEAR(p->plane.Distance(a), 0.0f, 0.2f);
            // Corners turn the same way seen from the front.
            EXPECT_GE(n * (b - a).Cross(c - b), -0.05f) << m->name.c_str();
        }
    }
    for (int e = 1; e < m->numEdges; e++) {
        // Reading a missing key from the map yields 0, so an edge walked in one direction only
        // needs no special case, and an edge no polygon uses fails the sum below.
        EXPECT_LE(forward[e], 1) << "edge " << e;
        EXPECT_LE(backward[e], 1) << "edge " << e;
        EXPECT_GE(forward[e] + backward[e], 1) << "edge " << e << " unused after compaction";
        // The builder's own use count must agree with the uses found by walking the polygons.
        EXPECT_EQ(m->edges[e].userCount, forward[e] + backward[e]);
    }
}

// Fixture that loads a map into the shared collision model manager and hands back the model at
// handle 0, the world. The manager keeps its models between loads within a test, so tests that
// load again call FreeMap first and then use only the newly returned pointer.
class BuildTest : public ::testing::Test, public vxCollisionTest {
protected:
    const vxCollisionModel* Load(const char* fileName) {
        map.reset(new vxMapFile);
        EXPECT_TRUE(map->Parse(fileName));
        collisionModelManager->LoadMap(map.get());
        return collisionModelManagerLocal.ModelForHandle(0);
    }
    const vxCollisionModel* LoadText(const std::string& name, const std::string& text) {
        map = ParseMapText(name, text);
        EXPECT_TRUE(map);
        collisionModelManager->LoadMap(map.get());
        return collisionModelManagerLocal.ModelForHandle(0);
    }
    // Owns the parsed map whose raw pointer LoadMap was given. It stays alive until the next load
    // replaces it or the fixture ends.
    std::unique_ptr<vxMapFile> map;
};

TEST_F(BuildTest, HandWrittenMapsKeepTheModelInvariants) {
    for (const char* name :
         {"maps/room.map", "maps/coplanar.map", "maps/stairs.map", "maps/patch.map", "maps/twosided.map"}) {
        // Adds the map's name to each failure message, including those raised inside
        // ExpectModelInvariants.
        SCOPED_TRACE(name);
        const vxCollisionModel* world = Load(name);
        ASSERT_TRUE(world);
        EXPECT_STREQ(world->name.c_str(), "worldMap");
        ExpectModelInvariants(world);
        // The finished arrays have no spare room: capacity equals use once the build is done.
        EXPECT_EQ(world->maxVertices, world->numVertices);
        EXPECT_EQ(world->maxEdges, world->numEdges);
        collisionModelManager->FreeMap();
    }
}

TEST_F(BuildTest, CoplanarNeighboursMergeAndCoveredFacesGo) {
    const vxCollisionModel* world = Load("maps/coplanar.map");
    // The touching faces at x = 64 cover each other; the tops, bottoms and two sides merge.
    EXPECT_EQ(world->numRemovedPolygons, 2);
    // Two boxes have 12 faces. Two are covered at the joint and four pairs become one polygon
    // each: 12 - 2 - 4 = 6.
    EXPECT_EQ(world->numMergedPolygons, 4);
    EXPECT_EQ(world->numPolygons, 6);
    std::vector<const vxCollisionPolygon*> polygons;
    CollectPolygons(world->root, polygons);
    for (const vxCollisionPolygon* p : polygons) {
        EXPECT_EQ(p->numEdges, 4);  // the collinear corners were removed
    }
    EXPECT_EQ(world->bounds, vxBounds(vxVec3(0, 0, 0), vxVec3(128, 64, 16)));
    // Walking over the joint is not stopped by it.
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, 0), vxVec3(4, 4, 8));
    vxTraceResult tr;
    // The box's underside is at z = 17, one unit above the top at 16, and it crosses the joint at
    // x = 64 on its way from 20 to 110. A fraction of 1 means nothing stopped it.
    collisionModelManager->Translation(&tr, vxVec3(20, 32, 17), vxVec3(110, 32, 17), &box, mat3Identity, 1, 0, zeroVec3,
                                       mat3Identity);
    EXPECT_FLOAT_EQ(tr.fraction, 1.0f);
}

TEST_F(BuildTest, TwoSidedFacesYieldTwoPolygonsEach) {
    const vxCollisionModel* world = Load("maps/twosided.map");
    // Six faces, each giving a polygon for either side.
    EXPECT_EQ(world->numPolygons, 12);
    // From inside the box a point is stopped by the inner face.
    vxTraceResult tr;
    collisionModelManager->Translation(&tr, vxVec3(16, 16, 16), vxVec3(16, 16, 100), nullptr, mat3Identity, 1, 0,
                                       zeroVec3, mat3Identity);
    EXPECT_LT(tr.fraction, 1.0f);
    // The trace ends a quarter unit before the surface, the same gap as over the floor in
    // TooManyFragmentsWarnAndKeepTheFace, so the inner face is at z = 32. The point covers 15.75
    // of 84 units.
    EXPECT_NEAR(tr.endpos.z, 31.75f, 1e-3f);
}

TEST_F(BuildTest, NamesOfModels) {
    const std::string brush = BoxBrush(vxVec3(0, 0, 0), vxVec3(8, 8, 8));
    LoadText("names",
             MapText({Entity("\"classname\" \"worldspawn\"", brush), Entity("\"classname\" \"func_static\"", brush),
                      Entity("\"classname\" \"func_static\" \"name\" \"n\" \"model\" \"m\"", brush),
                      Entity("\"classname\" \"func_static\" \"name\" \"n2\"", brush),
                      Entity("\"classname\" \"light\"", "")}));
    // Five entities give four models, as the light has no primitives. The names that follow show
    // the order of choice: "model" wins over "name", and an entity with neither gets a fixed text.
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 4);
    EXPECT_STREQ(collisionModelManager->GetModelName(0), "worldMap");
    EXPECT_STREQ(collisionModelManager->GetModelName(1), "unnamed inline model");
    EXPECT_STREQ(collisionModelManager->GetModelName(2), "m");
    EXPECT_STREQ(collisionModelManager->GetModelName(3), "n2");
}

TEST_F(BuildTest, MaterialsDecideWhatCollides) {
    const char* five = "textures/nocollide";
    // Only the last side collides: no brush, but that side's polygon.
    std::string lastOnly = BoxBrush(vxVec3(0, 0, 0), vxVec3(8, 8, 8), five);
    // Each side of the brush names its material, so searching from the end finds the sixth side
    // and leaves the other five on the material that does not collide.
    const size_t last = lastOnly.rfind(five);
    lastOnly.replace(last, strlen(five), "textures/solid");
    const vxCollisionModel* world =
        LoadText("materials",
                 MapText({Entity("\"classname\" \"worldspawn\"", lastOnly),
                          Entity("\"classname\" \"func_static\"", BoxBrush(vxVec3(0, 0, 0), vxVec3(8, 8, 8), five))}));
    EXPECT_EQ(world->numBrushes, 0);
    EXPECT_EQ(world->numPolygons, 1);
    // An entity whose sides all fail to collide still gets a model and keeps its handle. Its
    // bounds are a zero box at the origin, not inverted bounds.
    const vxCollisionModel* empty = collisionModelManagerLocal.ModelForHandle(1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->numPolygons, 0);
    EXPECT_EQ(empty->numBrushes, 0);
    EXPECT_EQ(empty->contents, 0);
    EXPECT_EQ(empty->bounds, vxBounds(zeroVec3, zeroVec3));
}

TEST_F(BuildTest, CoordinatesNearIntegersSnap) {
    const vxCollisionModel* world = LoadText(
        "snap",
        MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(0, 0, 0), vxVec3(64.005f, 8, 8)) +
                                                            BoxBrush(vxVec3(100, 0, 0), vxVec3(164.02f, 8, 8)))}));
    // The tolerance lies between 0.005 and 0.02: 64.005 becomes 64 while 164.02 stays. The
    // comparisons are exact on purpose, since a snapped coordinate is a whole number and an
    // unsnapped one must come through the build unchanged. The boxes stand 36 units apart, so
    // neither affects the other's faces.
    bool snapped = false, kept = false;
    for (int i = 0; i < world->numVertices; i++) {
        snapped |= world->vertices[i].pos.x == 64.0f;
        kept |= world->vertices[i].pos.x == 164.02f;
        EXPECT_NE(world->vertices[i].pos.x, 64.005f);
    }
    EXPECT_TRUE(snapped);
    EXPECT_TRUE(kept);
}

TEST_F(BuildTest, TheTreeIsBuiltFromFiveBrushes) {
    std::string four, five;
    for (int i = 0; i < 5; i++) {
        // Boxes 100 wide at steps of 200 leave gaps of 100 between them; i = 2 spans x from 400 to
        // 500.
        const std::string b = BoxBrush(vxVec3(i * 200.0f, 0, 0), vxVec3(i * 200.0f + 100, 100, 100));
        if (i < 4) {
            four += b;
        }
        five += b;
    }
    const vxCollisionModel* world = LoadText("four", MapText({Entity("\"classname\" \"worldspawn\"", four)}));
    // Four brushes stay in the root, which exists as a leaf even though no nodes are counted; the
    // fifth brush makes it split.
    EXPECT_EQ(world->numNodes, 0);
    EXPECT_EQ(world->root->axis, -1);
    collisionModelManager->FreeMap();
    world = LoadText("five", MapText({Entity("\"classname\" \"worldspawn\"", five)}));
    EXPECT_GT(world->numNodes, 0);
    EXPECT_NE(world->root->axis, -1);
    ExpectModelInvariants(world);
    // Every brush is still found through the tree.
    for (int i = 0; i < 5; i++) {
        // Samples the middle of each box, x = 450 for i = 2, with a mask of -1 that accepts all
        // contents. A brush filed under the wrong child would give 0 here.
        EXPECT_EQ(collisionModelManager->Contents(vxVec3(i * 200.0f + 50, 50, 50), nullptr, mat3Identity, -1, 0,
                                                  zeroVec3, mat3Identity),
                  1);
    }
}

TEST_F(BuildTest, TheMapBspRemovesFacesInSolidSpace) {
    const vxCollisionModel* world = Load("maps/floorproc.map");
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(world->numRemovedPolygons, 1);  // the bottom face, below the solid split
    EXPECT_EQ(world->numPolygons, 5);
    // The BSP nodes serve the build only; none are held once LoadMap has returned.
    EXPECT_FALSE(collisionModelManagerLocal.HasProcNodes());
}

TEST_F(BuildTest, DegeneratePrimitivesAreReportedAndTheRestBuilt) {
    const std::string good = BoxBrush(vxVec3(0, 0, 0), vxVec3(8, 8, 8));
    // Bounds x between 0 and 8 and z up to 8 but leaves y open, so the sides enclose no volume.
    const std::string threeSides =
        "{\n brushDef3\n {\n"
        "  ( 1 0 0 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n"
        "  ( -1 0 0 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n"
        "  ( 0 0 1 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n }\n}\n";
    const std::string noSides = "{\n brushDef3\n {\n }\n}\n";
    std::string zeroNormal = BoxBrush(vxVec3(20, 0, 0), vxVec3(28, 8, 8));
    // Overwrites the normal of the +x side with zeros of the same text length and keeps its
    // distance. If BoxBrush wrote its planes differently, find would fail and replace would throw,
    // so the test cannot quietly run on an unchanged brush.
    zeroNormal.replace(zeroNormal.find("( 1 0 0"), 7, "( 0 0 0");
    std::string huge = BoxBrush(vxVec3(40, 0, 0), vxVec3(48, 8, 8));
    // Moves the +x side from 48 out to 1e30. The brush remains a closed volume, but the faces that
    // reach that far are too large for a polygon.
    huge.replace(huge.find("( 1 0 0 -48"), 11, "( 1 0 0 -1e30");
    const std::string tinyPatch =
        "{\n patchDef2\n {\n  \"textures/solid\"\n  ( 1 1 0 0 0 )\n  (\n   ( ( 0 0 0 0 0 ) )\n  )\n }\n}\n";
    // A control point far outside the world would subdivide into a million polygons.
    const std::string farPatch =
        "{\n patchDef2\n {\n  \"textures/solid\"\n  ( 3 3 0 0 0 )\n  (\n"
        "   ( ( 0 0 0 0 0 ) ( 0 8 0 0 0 ) ( 0 16 0 0 0 ) )\n"
        "   ( ( 8 0 0 0 0 ) ( 8 8 1e31 0 0 ) ( 8 16 0 0 0 ) )\n"
        "   ( ( 16 0 0 0 0 ) ( 16 8 0 0 0 ) ( 16 16 0 0 0 ) )\n  )\n }\n}\n";
    const vxCollisionModel* world = LoadText(
        "degenerate", MapText({Entity("\"classname\" \"worldspawn\"",
                                      good + threeSides + noSides + zeroNormal + huge + tinyPatch + farPatch)}));
    ASSERT_TRUE(world);
    EXPECT_EQ(world->numBrushes, 2);  // the good box and the huge one
    // Primitives 1, 2, 3, 5 and 6 are left out by name; the huge brush 4 builds, its faces too big.
    for (int prim : {1, 2, 3, 5, 6}) {
        // Primitives are numbered from 0 in the order they are joined above, so the good box is 0
        // and the far patch is 6.
        const std::string message = "vxCollisionModelManagerLocal::ModelFromMapEntity: model worldMap primitive " +
                                    std::to_string(prim) + " is degenerate";
        EXPECT_NE(std::find(testCommon.warnings.begin(), testCommon.warnings.end(), message), testCommon.warnings.end())
            << message;
    }
    EXPECT_NE(std::find_if(testCommon.warnings.begin(), testCommon.warnings.end(),
                           [](const std::string& w) {
                               // A reverse search from position 0 can match only at the start,
                               // which makes this a prefix test; whatever follows the primitive
                               // number is accepted.
                               return w.rfind(
                                          "vxCollisionModelManagerLocal::PolygonFromWinding: model worldMap "
                                          "primitive 4 is degenerate",
                                          0) == 0;
                           }),
              testCommon.warnings.end());
    ExpectModelInvariants(world);
    EXPECT_EQ(collisionModelManager->Contents(vxVec3(4, 4, 4), nullptr, mat3Identity, -1, 0, zeroVec3, mat3Identity),
              1);
}

TEST_F(BuildTest, TooManyFragmentsWarnAndKeepTheFace) {
    // A grid of 12 x 12 pillars on one floor face cuts it into more pieces than a list holds.
    std::string brushes = BoxBrush(vxVec3(0, 0, -16), vxVec3(1024, 1024, 0));
    for (int i = 0; i < 144; i++) {
        // Column from the remainder, row from the whole quotient: i = 13 puts a pillar at (96,
        // 96). The last one ends at 16 + 11 * 80 + 20 = 916, inside the 1024 floor, so each pillar
        // cuts a separate hole.
        const float x = 16.0f + (i % 12) * 80.0f;
        const float y = 16.0f + (i / 12) * 80.0f;
        brushes += BoxBrush(vxVec3(x, y, 0), vxVec3(x + 20, y + 20, 64));
    }
    const vxCollisionModel* world = LoadText("pillars", MapText({Entity("\"classname\" \"worldspawn\"", brushes)}));
    // Each pillar past the full list finds it full again: one line for the floor face, with the count.
    int warned = 0;
    const std::string full = "vxCollisionModelManagerLocal::ChopWindingWithBrush: primitive 0 more than 128 windings";
    for (const std::string& w : testCommon.warnings) {
        if (w.compare(0, full.size(), full) == 0) {
            warned++;
            // The text goes on with a count in brackets, which shows that the repeats were folded
            // into this one line.
            EXPECT_EQ(w.substr(full.size(), 2), " (") << w;
        }
    }
    EXPECT_EQ(warned, 1) << world->numPolygons << " polygons, " << world->numRemovedPolygons << " removed";
    ExpectModelInvariants(world);
    // The floor is still there between the pillars.
    vxTraceResult tr;
    // The point falls at x = y = 60, in the gap between the pillars that span 16 to 36 and 96 to
    // 116, so only the floor can stop it.
    collisionModelManager->Translation(&tr, vxVec3(60, 60, 10), vxVec3(60, 60, -10), nullptr, mat3Identity, 1, 0,
                                       zeroVec3, mat3Identity);
    EXPECT_NEAR(tr.endpos.z, 0.25f, 1e-3f);
}

}  // namespace

namespace {

// Half of a 70-sided prism: the flat side on x = 0, facing -x for the right half.
std::string HalfPrism(float side) {
    std::string text = "{\n brushDef3\n {\n";
    char line[200];
    // Appends one brush side as a plane a*x + b*y + c*z + d = 0 with its normal pointing outwards.
    // Nine significant digits are enough for a float to survive the trip through text.
    auto plane = [&](float a, float b, float c, float d) {
        snprintf(line, sizeof(line), "  ( %.9g %.9g %.9g %.9g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n", a,
                 b, c, d);
        text += line;
    };
    plane(0, 0, 1, -16);
    plane(0, 0, -1, 0);
    plane(-side, 0, 0, 0);
    // The 35 curved sides take normals at the middle of equal steps of 180 / 35 degrees, from
    // about -87.4 to 87.4, each 64 units from the axis. For side = -1 only the x part is mirrored,
    // so the halves meet exactly along x = 0.
    for (int k = 0; k < 35; k++) {
        const double a = (-90.0 + (k + 0.5) * 180.0 / 35.0) * 3.14159265358979 / 180.0;
        plane(side * static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0, -64);
    }
    return text + " }\n}\n";
}

TEST_F(BuildTest, MergesBeyond64EdgesAreRefused) {
    const vxCollisionModel* world =
        LoadText("halves", MapText({Entity("\"classname\" \"worldspawn\"", HalfPrism(1) + HalfPrism(-1))}));
    ASSERT_TRUE(world);
    ExpectModelInvariants(world);
    // Each top has 35 curved edges and one flat one, 36 in all. Joining two would drop the flat
    // pair and leave 70 corners, none of them collinear, which is over the limit of 64.
    EXPECT_EQ(world->numMergedPolygons, 0);
    std::vector<const vxCollisionPolygon*> polygons;
    CollectPolygons(world->root, polygons);
    int big = 0;
    for (const vxCollisionPolygon* p : polygons) {
        // Adds 1 for each polygon of 36 or more edges; the side walls have only four.
        big += p->numEdges >= 36;
    }
    EXPECT_EQ(big, 4);  // both tops and both bottoms stay apart
    // The two flat faces at x = 0 cover each other and go, so the halves do touch and it is the
    // edge limit that keeps their tops apart.
    EXPECT_EQ(world->numRemovedPolygons, 2);
}

}  // namespace
