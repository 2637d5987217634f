// The model store: map reuse, handles and their messages, lookup by name, statistics and freeing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/math/Vector.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Drives the collision model table from loading to freeing, and checks both the returned values
// and the exact text printed through testCommon. Most tests parse a small map, hand it to LoadMap
// and then address models by handle: entities with brushes take handles from 0 in map order, while
// slot 2048 holds the model made from a trace model. The manager and the captured print buffer are
// shared objects outside the fixture, so a test calls testCommon.Reset() before an action whose
// output it compares whole. Later tests turn stored models back into trace models and probe the
// size limits of that conversion.
class StoreTest : public ::testing::Test, public vxCollisionTest {
protected:
    // Handle 0 becomes the world slab and handle 1 the entity named Door. The caller owns the
    // parsed map. Passing the same name twice gives two map objects that LoadMap can still
    // recognise as one map, which the reuse test depends on.
    std::unique_ptr<vxMapFile> TwoModels(const char* name) {
        return ParseMapText(
            name, MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(0, 0, 0), vxVec3(64, 64, 16))),
                           Entity("\"classname\" \"func_static\" \"name\" \"Door\"",
                                  BoxBrush(vxVec3(0, 0, 32), vxVec3(8, 64, 96)))}));
    }
};

TEST_F(StoreTest, TheSameMapIsReusedAndAChangedOneRebuilt) {
    auto map = TwoModels("reuse");
    collisionModelManager->LoadMap(map.get());
    ASSERT_EQ(collisionModelManagerLocal.NumModels(), 2);
    // Kept so that the second load can be shown to leave the very same object in the table, not
    // merely an equal one.
    const vxCollisionModel* world = collisionModelManagerLocal.ModelForHandle(0);
    EXPECT_NE(testCommon.printed.find("collision data:\n     2 models\n"), std::string::npos);

    testCommon.Reset();
    collisionModelManager->LoadMap(map.get());
    EXPECT_EQ(testCommon.printed, "Using loaded version\n");
    EXPECT_EQ(collisionModelManagerLocal.ModelForHandle(0), world);

    // The timestamp has to change before the second parse: the new map then has the old name but a
    // different time, which makes LoadMap rebuild instead of reuse. The old world pointer is not
    // compared from here on, because the rebuild replaces the models.
    testFiles.timestamp = 5;
    auto newer = TwoModels("reuse");
    testCommon.Reset();
    collisionModelManager->LoadMap(newer.get());
    // rfind with position 0 matches only at the start of the text, so the reload message must come
    // first while the statistics may follow it.
    EXPECT_EQ(testCommon.printed.rfind("Reloading modified map\n", 0), 0u);
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 2);

    // A different name is neither a reuse nor a reload, so neither message may appear.
    auto other = TwoModels("other");
    testCommon.Reset();
    collisionModelManager->LoadMap(other.get());
    EXPECT_EQ(testCommon.printed.find("Reloading"), std::string::npos);
    EXPECT_EQ(testCommon.printed.find("Using loaded"), std::string::npos);
}

// Two kinds of nothing: a map with no entities at all prints no text, whereas one whose entities
// have no brushes still goes through the load and prints its statistics with 0 models.
TEST_F(StoreTest, MapsWithoutModels) {
    auto empty = ParseMapText("empty", "Version 2\n");
    ASSERT_TRUE(empty);
    collisionModelManager->LoadMap(empty.get());
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 0);
    EXPECT_EQ(testCommon.printed, "");

    auto bare = ParseMapText(
        "bare", MapText({Entity("\"classname\" \"worldspawn\"", ""), Entity("\"classname\" \"light\"", "")}));
    collisionModelManager->LoadMap(bare.get());
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 0);
    EXPECT_NE(testCommon.printed.find("     0 models\n"), std::string::npos);
}

TEST_F(StoreTest, HandlesNamesAndAccessors) {
    auto map = TwoModels("handles");
    collisionModelManager->LoadMap(map.get());
    EXPECT_STREQ(collisionModelManager->GetModelName(0), "worldMap");
    // The entity is named Door, so these two lookups show that case is ignored; the second
    // argument makes no difference to a name that is found.
    EXPECT_EQ(collisionModelManager->LoadModel("door", false), 1);
    EXPECT_EQ(collisionModelManager->LoadModel("DOOR", true), 1);
    // An unknown name yields 0, which is also the world's handle, so the return value alone cannot
    // tell a caller that the lookup failed.
    EXPECT_EQ(collisionModelManager->LoadModel("models/nothing.lwo", false), 0);
    EXPECT_EQ(collisionModelManager->LoadModel("models/nothing.lwo", true), 0);

    vxBounds bounds;
    ASSERT_TRUE(collisionModelManager->GetModelBounds(1, bounds));
    EXPECT_EQ(bounds, vxBounds(vxVec3(0, 0, 32), vxVec3(8, 64, 96)));
    int contents = 0;
    ASSERT_TRUE(collisionModelManager->GetModelContents(1, contents));
    EXPECT_EQ(contents, 1);

    vxVec3 a, b, c, d;
    ASSERT_TRUE(collisionModelManager->GetModelEdge(0, 3, a, b));
    // Edge numbers may carry a sign. Here -3 names the same edge as 3, and the end points come
    // back in the same order, not swapped.
    ASSERT_TRUE(collisionModelManager->GetModelEdge(0, -3, c, d));
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    testCommon.Reset();
    EXPECT_FALSE(collisionModelManager->GetModelEdge(0, 1000, a, b));
    EXPECT_EQ(testCommon.printed, "vxCollisionModelManagerLocal::GetModelEdge: invalid edge number\n");
    testCommon.Reset();
    EXPECT_FALSE(collisionModelManager->GetModelVertex(0, -1, a));
    EXPECT_EQ(testCommon.printed, "vxCollisionModelManagerLocal::GetModelVertex: invalid vertex number\n");

    // With two models loaded, 0 and 1 are the valid handles. 2 is the first unused one, 2048 is
    // the trace model slot, which this test never sets up, and 2049 lies past the table.
    struct Case {
        vxCollisionModelHandle handle;
    } rejected[] = {{-1}, {2}, {2048}, {2049}};
    for (const Case& r : rejected) {
        testCommon.Reset();
        EXPECT_STREQ(collisionModelManager->GetModelName(r.handle), "");
        EXPECT_FALSE(collisionModelManager->GetModelBounds(r.handle, bounds));
        EXPECT_FALSE(collisionModelManager->GetModelContents(r.handle, contents));
        // The buffer is reset once per handle, so the three messages pile up in call order and one
        // comparison covers all three accessors.
        EXPECT_EQ(testCommon.printed,
                  "vxCollisionModelManagerLocal::GetModelName: invalid model handle\n"
                  "vxCollisionModelManagerLocal::GetModelBounds: invalid model handle\n"
                  "vxCollisionModelManagerLocal::GetModelContents: invalid model handle\n");
    }
}

TEST_F(StoreTest, ModelInfoPrintsTheStatisticsBlock) {
    auto map = TwoModels("info");
    collisionModelManager->LoadMap(map.get());
    testCommon.Reset();
    collisionModelManager->ModelInfo(1);
    // One box: 8 vertices, 12 edges and the dummy, 6 quads of 72 bytes, one brush of 44 + 6 * 16.
    EXPECT_EQ(testCommon.printed,
              "     8 vertices (0 KB)\n"
              "    13 edges (0 KB)\n"
              "     6 polygons (0 KB)\n"
              "     1 brushes (0 KB)\n"
              "     0 nodes (0 KB)\n"
              "     6 polygon refs (0 KB)\n"
              "     1 brush refs (0 KB)\n"
              "     0 internal edges\n"
              "     0 sharp edges\n"
              "     0 contained polygons removed\n"
              "     0 polygons merged\n"
              "     1 KB total memory used\n");
    const vxCollisionModel* door = collisionModelManagerLocal.ModelForHandle(1);
    // 192 + 468 + 432 + 140 + 56 = 1288 bytes. The last term is the 6 polygon refs and 1 brush ref
    // at 8 bytes apiece. Every single part is under 1024 bytes and prints as 0 KB, yet the sum
    // prints as 1 KB.
    EXPECT_EQ(door->usedMemory, 8 * 24 + 13 * 36 + 6 * 72 + (44 + 6 * 16) + 7 * 8);
    testCommon.Reset();
    // ModelInfo takes 2048 as in range even with no trace model set up, unlike the accessors
    // tested above; 2049 is the first handle past the end that it refuses.
    collisionModelManager->ModelInfo(2048);
    EXPECT_EQ(testCommon.printed.find("invalid"), std::string::npos);
    testCommon.Reset();
    collisionModelManager->ModelInfo(2049);
    EXPECT_EQ(testCommon.printed, "vxCollisionModelManagerLocal::ModelInfo: invalid model handle\n");
    testCommon.Reset();
    collisionModelManager->ListModels();
    EXPECT_NE(testCommon.printed.find("   1:     1 KB   Door\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("KB in 2 models\n"), std::string::npos);
}

TEST_F(StoreTest, ModelInfoOfNothingIsAllZero) {
    collisionModelManager->FreeMap();
    testCommon.Reset();
    // Handle -1 still gets a statistics block here, with zero counts because no map is loaded.
    collisionModelManager->ModelInfo(-1);
    EXPECT_NE(testCommon.printed.find("     0 vertices (0 KB)\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("     0 KB total memory used\n"), std::string::npos);
}

TEST_F(StoreTest, FreeingTwiceOrWithoutAMapIsHarmless) {
    // The first call runs before this test has loaded anything; the pair after the load covers
    // freeing a table that is already empty.
    collisionModelManager->FreeMap();
    auto map = TwoModels("free");
    collisionModelManager->LoadMap(map.get());
    collisionModelManager->FreeMap();
    collisionModelManager->FreeMap();
    EXPECT_FALSE(collisionModelManagerLocal.IsLoaded());
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 0);
}

TEST_F(StoreTest, MoreThan2048ModelsIsAnErrorAndTheLoadIsFreed) {
    std::vector<std::string> entities;
    // One entity more than the table takes. The boxes are 4 wide and start 8 apart, so none touch.
    for (int i = 0; i < 2049; i++) {
        entities.push_back(
            Entity("\"classname\" \"func_static\"", BoxBrush(vxVec3(i * 8.0f, 0, 0), vxVec3(i * 8.0f + 4, 4, 4))));
    }
    auto map = ParseMapText("many", MapText(entities));
    ASSERT_TRUE(map);
    try {
        collisionModelManager->LoadMap(map.get());
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_NE(std::string(e.what()).find("more than 2048 collision models"), std::string::npos);
    }
    // The error leaves the 2048 models built so far in the table, with no proc nodes loaded yet.
    // FreeMap must therefore cope with a load that stopped half way.
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 2048);
    EXPECT_FALSE(collisionModelManagerLocal.HasProcNodes());
    collisionModelManager->FreeMap();
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 0);
}

TEST_F(StoreTest, TraceModelSlot) {
    auto map = TwoModels("slot");
    collisionModelManager->LoadMap(map.get());
    const vxTraceModel box = BoxTrm(vxVec3(-16, -16, -16), vxVec3(16, 16, 16));
    ASSERT_EQ(collisionModelManager->SetupTrmModel(box, nullptr), 2048);
    vxTraceResult tr;
    collisionModelManager->Translation(&tr, vxVec3(0, 0, 100), vxVec3(0, 0, -100), nullptr, mat3Identity, -1, 2048,
                                       zeroVec3, mat3Identity);
    // The point falls from z = 100 towards -100 and stops 0.25 above the box top at 16, after
    // 83.75 of 200 units: a fraction of 0.41875.
    EXPECT_NEAR(tr.fraction, (100.0f - 16.25f) / 200.0f, 1e-5f);
    EXPECT_EQ(collisionModelManager->Contents(vxVec3(1, 2, 3), nullptr, mat3Identity, -1, 2048, zeroVec3, mat3Identity),
              -1);
    // A default-constructed trace model still returns the slot's handle, but it replaces the box
    // with nothing to hit, so the same trace now runs its full length.
    vxTraceModel invalid;
    ASSERT_EQ(collisionModelManager->SetupTrmModel(invalid, nullptr), 2048);
    collisionModelManager->Translation(&tr, vxVec3(0, 0, 100), vxVec3(0, 0, -100), nullptr, mat3Identity, -1, 2048,
                                       zeroVec3, mat3Identity);
    EXPECT_EQ(tr.fraction, 1.0f);
    // A non-convex trace model fills only the polygons: points inside are not solid.
    vxTraceModel concave = box;
    // Only the flag differs from the first box, so the change from -1 to 0 at the same point comes
    // from it alone.
    concave.convex = false;
    collisionModelManager->SetupTrmModel(concave, nullptr);
    EXPECT_EQ(collisionModelManager->Contents(vxVec3(1, 2, 3), nullptr, mat3Identity, -1, 2048, zeroVec3, mat3Identity),
              0);
}

// A brush of the faces of a double pyramid: a convex polygon of points in counter-clockwise order
// about the origin, apexes 16 above and below. Closed and convex: n + 2 vertices, 3n edges and 2n
// triangles. Whole-number points keep each apex where all its planes meet.
std::string DoublePyramidBrush(const std::vector<vxVec3>& points) {
    std::string brush = "{\n brushDef3\n {\n";
    const size_t n = points.size();
    for (size_t k = 0; k < n; k++) {
        const vxVec3& b = points[k];
        // The modulo joins the last point back to the first and closes the ring.
        const vxVec3& c = points[(k + 1) % n];
        for (float up : {1.0f, -1.0f}) {
            const vxVec3 apex(0.0f, 0.0f, 16.0f * up);
            const double x0 = b.x - apex.x, y0 = b.y - apex.y, z0 = b.z - apex.z;
            const double x1 = c.x - apex.x, y1 = c.y - apex.y, z1 = c.z - apex.z;
            // Cross product of the two edges leaving the apex. With counter-clockwise points it
            // faces outward for the upper apex and inward for the lower one, hence the flip below.
            // For points (16, 0, 0) and (0, 16, 0) the upper apex gives (256, 256, 256), and the
            // lower one (-256, -256, 256) before the flip.
            double nx = y0 * z1 - z0 * y1, ny = z0 * x1 - x0 * z1, nz = x0 * y1 - y0 * x1;
            if (up < 0.0f) {
                nx = -nx, ny = -ny, nz = -nz;
            }
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length, ny /= length, nz /= length;
            // The apex lies on the z axis, so the full dot product shrinks to this one term. It is
            // written negated because the brush format stores planes as n . x + d = 0.
            const double dist = nz * apex.z;
            char plane[256];
            snprintf(plane, sizeof(plane),
                     "  ( %.17g %.17g %.17g %.17g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n", nx, ny, nz,
                     -dist);
            brush += plane;
        }
    }
    return brush + " }\n}\n";
}

// Models beyond what a trace model holds are refused, each with its reason: more than 32
// vertices (five boxes), more than 32 edges with no more vertices (four boxes: 32 vertices, 48
// edges), and more than 16 polygons with few of either (a double pyramid of 9 sides: 11 vertices,
// 27 edges, 18 triangles); one of 8 sides (16 triangles) is taken whole.
TEST_F(StoreTest, TraceModelsBeyondTheLimitsAreRefused) {
    std::string five, four;
    // The boxes are 4 wide at a spacing of 10, so they share no vertices or edges and the counts
    // simply add up.
    for (int i = 0; i < 5; i++) {
        const std::string box = BoxBrush(vxVec3(i * 10.0f, 0, 0), vxVec3(i * 10.0f + 4, 4, 4));
        five += box;
        four += i < 4 ? box : "";
    }
    const std::vector<vxVec3> nine = {{16, 0, 0},   {12, 10, 0},   {4, 15, 0},  {-6, 14, 0}, {-14, 7, 0},
                                      {-16, -3, 0}, {-10, -12, 0}, {0, -16, 0}, {11, -11, 0}};
    std::vector<vxVec3> eight = nine;
    // Dropping one corner of a convex polygon leaves it convex and in the same order, so the
    // result is a valid 8-sided ring.
    eight.erase(eight.begin() + 2);
    auto map = ParseMapText(
        "limits", MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-64, -64, -64), vxVec3(64, 64, -48))),
                           Entity("\"classname\" \"func_static\" \"model\" \"five\"", five),
                           Entity("\"classname\" \"func_static\" \"model\" \"four\"", four),
                           Entity("\"classname\" \"func_static\" \"model\" \"nine\"", DoublePyramidBrush(nine)),
                           Entity("\"classname\" \"func_static\" \"model\" \"eight\"", DoublePyramidBrush(eight))}));
    ASSERT_TRUE(map);
    collisionModelManager->LoadMap(map.get());
    // The expected reasons also fix the order of the checks: five boxes exceed all three limits
    // but report vertices, and four boxes exceed edges and polygons (24) but report edges.
    const struct {
        const char* model;
        const char* refusal;
    } refused[] = {{"five", "too many vertices"}, {"four", "too many edges"}, {"nine", "too many polygons"}};
    for (const auto& c : refused) {
        testCommon.Reset();
        vxTraceModel trm;
        EXPECT_FALSE(collisionModelManager->TrmFromModel(c.model, trm)) << c.model;
        const std::string line =
            std::string("vxCollisionModelManagerLocal::TrmFromModel: model ") + c.model + " has " + c.refusal + ".\n";
        EXPECT_EQ(testCommon.printed.rfind(line, 0), 0u) << testCommon.printed;
    }
    vxTraceModel trm;
    ASSERT_TRUE(collisionModelManager->TrmFromModel("eight", trm)) << testCommon.printed;
    EXPECT_EQ(trm.numVertices, 10);
    // Three edges for each of the 8 sides. The dummy edge that ModelInfo counts in a stored model
    // is not part of a trace model's count.
    EXPECT_EQ(trm.numEdges, 24);
    EXPECT_EQ(trm.numPolygons, 16);
}

TEST_F(StoreTest, TraceModelFromAClosedModel) {
    auto map = ParseMapText(
        "trm", MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(0, 0, 0), vxVec3(64, 64, 16))),
                        Entity("\"classname\" \"func_static\" \"model\" \"crate\"",
                               BoxBrush(vxVec3(10, 20, 30), vxVec3(30, 60, 40))),
                        Entity("\"classname\" \"func_static\" \"model\" \"sheet\"",
                               "{\n patchDef2\n {\n  \"textures/solid\"\n  ( 3 3 0 0 0 )\n  (\n"
                               "   ( ( 0 0 0 0 0 ) ( 0 8 0 0 0 ) ( 0 16 0 0 0 ) )\n"
                               "   ( ( 8 0 0 0 0 ) ( 8 8 0 0 0 ) ( 8 16 0 0 0 ) )\n"
                               "   ( ( 16 0 0 0 0 ) ( 16 8 0 0 0 ) ( 16 16 0 0 0 ) )\n  )\n }\n}\n")}));
    collisionModelManager->LoadMap(map.get());
    vxTraceModel trm;
    ASSERT_TRUE(collisionModelManager->TrmFromModel("crate", trm));
    EXPECT_EQ(trm.type, TRACEMODEL_CUSTOM);
    EXPECT_EQ(trm.numVertices, 8);
    EXPECT_EQ(trm.numEdges, 12);
    EXPECT_EQ(trm.numPolygons, 6);
    EXPECT_TRUE(trm.convex);
    // The offset is the middle of the crate's bounds: (10 + 30) / 2, (20 + 60) / 2, (30 + 40) / 2.
    EXPECT_EQ(trm.offset, vxVec3(20, 40, 35));
    testCommon.Reset();
    // The sheet is a flat patch, so its border edges belong to a polygon on one side only and the
    // surface encloses nothing.
    EXPECT_FALSE(collisionModelManager->TrmFromModel("sheet", trm));
    EXPECT_EQ(testCommon.printed.rfind("vxCollisionModelManagerLocal::TrmFromModel: model sheet has dangling edges, "
                                       "the model has to be an enclosed hull.\n",
                                       0),
              0u);
    testCommon.Reset();
    // worldMap is the name of handle 0, yet the world cannot be fetched as a trace model: it is
    // reported as not found, like an unknown name.
    EXPECT_FALSE(collisionModelManager->TrmFromModel("worldMap", trm));
    EXPECT_EQ(testCommon.printed, "vxCollisionModelManagerLocal::TrmFromModel: model worldMap not found.\n");
}

}  // namespace
