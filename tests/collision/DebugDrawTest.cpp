// Drawing collision models into a recording render world, and the timed test batch: colours,
// culling, pruning by radius, the draw mask, filled polygons, placed models and the report.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "framework/CVarSystem.h"
#include "session/Session.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/RecordingRenderWorld.h"
#include "tests/support/TestCommon.h"

namespace {

// Drives the collision model drawing and the timed trace batch through console variables, and
// checks what comes out. DebugDrawTest hangs a recording world on the session, draws a small model
// from a file and counts the arrows and polygons that arrive, telling them apart by colour.
// DebugOutputTest runs batches against a flat slab and reads the printed report. The variables
// outlive a test, so the first fixture sets those it uses before each test and the second puts its
// own back afterwards.
const vxVec4 RED_HALF(1, 0, 0, 0.5f);
// Green marks an internal edge, blue an edge shared by three polygons, cyan an edge's normal and
// magenta a polygon's normal. The remaining edges take cm_drawColor, which is RED_HALF by default.
const vxVec4 GREEN(0, 1, 0, 1);
const vxVec4 BLUE(0, 0, 1, 1);
const vxVec4 CYAN(0, 1, 1, 1);
const vxVec4 MAGENTA(1, 0, 1, 1);

const char* const DRAW_VARS[] = {"cm_drawMask",     "cm_drawColor",   "cm_drawFilled",
                                 "cm_drawInternal", "cm_drawNormals", "cm_backFaceCull"};
// Paired by index with DRAW_VARS. The colour needs all four numbers, because a shorter string
// would keep components from an earlier test's drawing.
const char* const DRAW_DEFAULTS[] = {"none", "1 0 0 .5", "0", "1", "0", "0"};

// The model has five polygons: two floor triangles, two fins standing on one floor edge, and a
// water triangle near x = 100. That gives 5 + 4 + 3 = 12 distinct edges, the number most counts
// below start from.
class DebugDrawTest : public ::testing::Test, public vxCollisionTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; i++) {
            cvarSystem->SetCVarString(DRAW_VARS[i], DRAW_DEFAULTS[i]);
        }
        map = ParseMapText(
            "drawing",
            MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-8, -8, -1008), vxVec3(8, 8, -1000)))}));
        ASSERT_TRUE(map);
        // The map takes handle 0, so the model loaded next must get a handle above it. The brush
        // lies a thousand units down, clear of the drawn model.
        collisionModelManager->LoadMap(map.get());
        ASSERT_TRUE(collisionModelManagerLocal.LoadCollisionModelFile("cm/draw.cm", 0));
        handle = collisionModelManagerLocal.FindModelByName("draw");
        ASSERT_GT(handle, 0);
        session->rw = &world;
    }
    // The session holds a plain pointer to a member of this fixture, so it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { session->rw = nullptr; }

    // Forgets the previous recording first, so every count is for one draw alone. A model of -2
    // means the fixture's own handle; -1 could not serve, since a test passes it as a bad handle.
    void Draw(const vxVec3& view = vxVec3(8, 8, 100), float radius = 0.0f, const vxVec3& origin = zeroVec3,
              const vxMat3& axis = mat3Identity, vxCollisionModelHandle model = -2) {
        world.arrows.clear();
        world.polygons.clear();
        collisionModelManager->DrawModel(model == -2 ? handle : model, origin, axis, view, radius);
    }
    // Compares colours exactly, so the expected components must be values that a float holds
    // exactly, such as 0.5.
    int Count(const vxVec4& color) const {
        int n = 0;
        for (const auto& a : world.arrows) {
            n += a.color == color;
        }
        return n;
    }
    // Direction counts: an arrow from end to start does not match. Where the drawing may run
    // either way, the caller has to ask for both.
    bool HasArrow(const vxVec3& start, const vxVec3& end) const {
        for (const auto& a : world.arrows) {
            if ((a.start - start).Length() < 1e-3f && (a.end - end).Length() < 1e-3f) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<vxMapFile> map;
    vxCollisionModelHandle handle = -1;
    vxRecordingRenderWorld world;
};

TEST_F(DebugDrawTest, VariablesStartAtTheirDefaultsAndTheMaskTakesTheContentsNames) {
    // The first six rows repeat DRAW_DEFAULTS, which SetUp has just written, so a changed default
    // has to be altered in both tables.
    const struct {
        const char* name;
        const char* value;
    } defaults[] = {{"cm_drawMask", "none"},         {"cm_drawColor", "1 0 0 .5"}, {"cm_drawFilled", "0"},
                    {"cm_drawInternal", "1"},        {"cm_drawNormals", "0"},      {"cm_backFaceCull", "0"},
                    {"cm_debugCollision", "0"},      {"cm_testCollision", "0"},    {"cm_testRotation", "1"},
                    {"cm_testModel", "0"},           {"cm_testTimes", "1000"},     {"cm_testRandomMany", "0"},
                    {"cm_testOrigin", "0 0 0"},      {"cm_testReset", "0"},        {"cm_testBox", "-16 -16 0 16 16 64"},
                    {"cm_testBoxRotation", "0 0 0"}, {"cm_testWalk", "1"},         {"cm_testLength", "1024"},
                    {"cm_testRadius", "64"},         {"cm_testAngle", "60"}};
    for (const auto& d : defaults) {
        vxCVar* var = cvarSystem->Find(d.name);
        ASSERT_NE(var, nullptr) << d.name;
        EXPECT_STREQ(var->GetString(), d.value) << d.name;
    }
    // The list offered for the mask must follow the contents names in order and end with a null,
    // so it is one entry longer than CM_NumContentsNames().
    const char** names = cvarSystem->Find("cm_drawMask")->GetValueStrings();
    ASSERT_NE(names, nullptr);
    for (int i = 0; i < CM_NumContentsNames(); i++) {
        EXPECT_STREQ(names[i], CM_ContentsName(i));
    }
    EXPECT_EQ(names[CM_NumContentsNames()], nullptr);
}

TEST_F(DebugDrawTest, EdgesAreDrawnOnceInTheirColours) {
    Draw();
    EXPECT_EQ(world.arrows.size(), 12u);  // every edge once, shared or not
    EXPECT_EQ(Count(GREEN), 1);           // the floor's diagonal
    EXPECT_EQ(Count(BLUE), 1);            // the edge of the floor and both fins
    // Three outer floor edges, two from each fin and three from the water triangle: 3 + 4 + 3 =
    // 10.
    EXPECT_EQ(Count(RED_HALF), 10);
    // The diagonal runs as the first polygon drawn runs along it.
    EXPECT_TRUE(HasArrow(vxVec3(16, 16, 0), vxVec3(0, 0, 0)) || HasArrow(vxVec3(0, 0, 0), vxVec3(16, 16, 0)));
    cvarSystem->SetCVarBool("cm_drawInternal", false);
    Draw();
    EXPECT_EQ(world.arrows.size(), 11u);
    EXPECT_EQ(Count(GREEN), 0);
    cvarSystem->SetCVarString("cm_drawColor", "0 0.5 1 1");
    Draw();
    EXPECT_EQ(Count(vxVec4(0, 0.5f, 1, 1)), 10);
    // Too few numbers leave the rest of the colour as it was.
    cvarSystem->SetCVarString("cm_drawColor", "1");
    // Only the first component is replaced: 0 0.5 1 1 becomes 1 0.5 1 1. This relies on the draw
    // just before having set the other three.
    Draw();
    EXPECT_EQ(Count(vxVec4(1, 0.5f, 1, 1)), 10);
}

TEST_F(DebugDrawTest, PolygonsSeenFromBehindAreCulledWithTheirNormals) {
    cvarSystem->SetCVarBool("cm_backFaceCull", true);
    cvarSystem->SetCVarBool("cm_drawNormals", true);
    // From below only the lower fin, facing +y, turns its front to (8, 8, -100).
    Draw(vxVec3(8, 8, -100));
    // The viewer is 8 units in front of the fin's plane but 100 behind the floor's, so one polygon
    // is left and with it one polygon normal.
    EXPECT_EQ(Count(MAGENTA), 1);
    EXPECT_TRUE(HasArrow(vxVec3(8, 0, -16.0f / 3), vxVec3(8, 5, -16.0f / 3)));  // from the mean of its corners
    EXPECT_EQ(Count(CYAN), 3);
    // Summed over the colours, because the fin's three edges need not share one: its edge on the
    // floor is the blue one.
    EXPECT_EQ(Count(BLUE) + Count(RED_HALF) + Count(GREEN), 3);
    // Without culling every polygon has its normal.
    cvarSystem->SetCVarBool("cm_backFaceCull", false);
    Draw(vxVec3(8, 8, -100));
    EXPECT_EQ(Count(MAGENTA), 5);
    // Edge normals follow the edges, one for each of the 12 however many polygons share it, while
    // polygon normals number five.
    EXPECT_EQ(Count(CYAN), 12);
}

TEST_F(DebugDrawTest, ARadiusDrawsOnlyWhatLiesNearTheViewer) {
    // The floor spans x from 0 to 16 and the water triangle 100 to 116. From x = 58 a radius of 45
    // reaches from 13 to 103 and so touches both; raised to z = 500 it reaches down only to 455. A
    // radius of 0 switches the limit off.
    const struct {
        vxVec3 view;
        float radius;
        size_t arrows;
    } cases[] = {
        {vxVec3(108, 8, 0), 20.0f, 3},   // the water triangle alone, on the far side of the split
        {vxVec3(8, 8, 0), 20.0f, 9},     // the floor and the fins
        {vxVec3(58, 8, 0), 45.0f, 12},   // both sides of the split
        {vxVec3(58, 8, 500), 45.0f, 0},  // too high above all
        {vxVec3(58, 8, 500), 0.0f, 12},  // no limit
    };
    for (const auto& c : cases) {
        Draw(c.view, c.radius);
        EXPECT_EQ(world.arrows.size(), c.arrows) << c.view.x << " " << c.view.z << " " << c.radius;
    }
}

TEST_F(DebugDrawTest, TheMaskSelectsPolygonsByContents) {
    const struct {
        // Names match in either case. An unknown name acts like "none" and draws everything,
        // whereas a known name that no polygon carries draws nothing.
        const char* mask;
        size_t arrows;
    } cases[] = {{"none", 12}, {"water", 3}, {"WATER", 3}, {"solid", 9}, {"playerclip", 0}, {"bogus", 12}};
    for (const auto& c : cases) {
        cvarSystem->SetCVarString("cm_drawMask", c.mask);
        Draw();
        EXPECT_EQ(world.arrows.size(), c.arrows) << c.mask;
    }
}

TEST_F(DebugDrawTest, FilledPolygonsArePlacedWithTheModel) {
    cvarSystem->SetCVarBool("cm_drawFilled", true);
    cvarSystem->SetCVarString("cm_drawMask", "water");
    const vxMat3 axis = vxAngles(0, 90, 0).ToMat3();
    const vxVec3 origin(0, 0, 50);
    // With culling off and no radius the view position has no effect here, so only the origin and
    // axis decide the result.
    Draw(vxVec3(0, 0, 0), 0.0f, origin, axis);
    // Filling replaces the edge arrows instead of adding to them.
    EXPECT_TRUE(world.arrows.empty());
    ASSERT_EQ(world.polygons.size(), 1u);
    const auto& p = world.polygons[0];
    EXPECT_EQ(p.color, RED_HALF);
    EXPECT_FALSE(p.depthTest);
    ASSERT_EQ(p.points.size(), 3u);
    // From the last edge to the first, each start vertex turned and moved.
    const vxVec3 expect[3] = {vxVec3(116, 16, 0), vxVec3(116, 0, 0), vxVec3(100, 0, 0)};
    for (int i = 0; i < 3; i++) {
        // Rotates by the rows of the axis and then adds the origin: the quarter turn takes (100,
        // 0, 0) to (0, 100, 0), and the origin lifts it to (0, 100, 50).
        const vxVec3 e = axis[0] * expect[i].x + axis[1] * expect[i].y + axis[2] * expect[i].z + origin;
        EXPECT_LT((p.points[i] - e).Length(), 1e-3f) << i;
    }
    // Edges of a placed model are placed too.
    cvarSystem->SetCVarBool("cm_drawFilled", false);
    Draw(vxVec3(0, 0, 0), 0.0f, origin, axis);
    EXPECT_TRUE(HasArrow(vxVec3(0, 100, 50), vxVec3(0, 116, 50)));
}

TEST_F(DebugDrawTest, NothingIsDrawnWithoutAWorldOrAModel) {
    for (vxCollisionModelHandle h : {-1, 777, 2047, 100000}) {
        Draw(vxVec3(8, 8, 100), 0.0f, zeroVec3, mat3Identity, h);
        EXPECT_TRUE(world.arrows.empty()) << h;
    }
    // Drawing without a render world must return quietly; the model handle is valid here, so the
    // absent world is the only reason for the empty result.
    session->rw = nullptr;
    Draw();
    EXPECT_TRUE(world.arrows.empty());
    // The trace-model slot draws the box last put there.
    session->rw = &world;
    const vxTraceModel box = BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4));
    EXPECT_EQ(collisionModelManager->SetupTrmModel(box, nullptr), CM_TRACE_MODEL_HANDLE);
    Draw(vxVec3(8, 8, 100), 0.0f, zeroVec3, mat3Identity, CM_TRACE_MODEL_HANDLE);
    EXPECT_EQ(world.arrows.size(), 12u);
}

// A slab with its top at z = 0 serves as model 0 for the batches. Rotations start switched off, so
// the report is about translations unless a test turns them on.
class DebugOutputTest : public ::testing::Test, public vxCollisionTest {
protected:
    void SetUp() override {
        map = ParseMapText(
            "batch",
            MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-512, -512, -16), vxVec3(512, 512, 0)))}));
        ASSERT_TRUE(map);
        collisionModelManager->LoadMap(map.get());
        cvarSystem->SetCVarBool("cm_testCollision", true);
        cvarSystem->SetCVarBool("cm_testRotation", false);
        cvarSystem->SetCVarInteger("cm_testModel", 0);
        testCommon.Reset();
    }
    void TearDown() override {
        cvarSystem->SetCVarBool("cm_testCollision", false);
        cvarSystem->SetCVarBool("cm_testRotation", true);
        cvarSystem->SetCVarInteger("cm_testTimes", 1000);
        cvarSystem->SetCVarInteger("cm_testModel", 0);
    }
    std::unique_ptr<vxMapFile> map;
};

TEST_F(DebugOutputTest, TheReportLabelsTheBatchSize) {
    const struct {
        int times;
        // The number is padded to four characters, and 20000 is shortened to thousands, K included
        // in the width.
        const char* start;
    } cases[] = {{1000, "1000 translations: "}, {500, " 500 translations: "}, {20000, " 20K translations: "}};
    for (const auto& c : cases) {
        testCommon.Reset();
        cvarSystem->SetCVarInteger("cm_testTimes", c.times);
        collisionModelManager->DebugOutput(vxVec3(0, 0, 100));
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix, padding included.
        EXPECT_EQ(testCommon.printed.rfind(c.start, 0), 0u) << testCommon.printed;
        EXPECT_NE(testCommon.printed.find(" milliseconds, (min = "), std::string::npos);
    }
    // The walk puts the start into cm_testOrigin.
    EXPECT_STREQ(cvarSystem->GetCVarString("cm_testOrigin"), "0.00 0.00 100.00");
}

TEST_F(DebugOutputTest, TheFirstBatchIsItsOwnMinimumMaximumAndAverage) {
    // Minimum, maximum and average run on from batch to batch, so earlier tests would show in
    // them. The reset drops them, and DebugOutput turns the variable off again itself.
    cvarSystem->SetCVarBool("cm_testReset", true);
    cvarSystem->SetCVarBool("cm_testRotation", true);
    cvarSystem->SetCVarInteger("cm_testTimes", 50);
    collisionModelManager->DebugOutput(vxVec3(0, 0, 100));
    EXPECT_FALSE(cvarSystem->GetCVarBool("cm_testReset"));
    unsigned t, mn, mx;
    float av;
    // Four conversions succeed only if the text between the numbers matches as well. Leading
    // blanks in a scan format match any amount of space, so the padding is checked by the search
    // for the rotation line.
    ASSERT_EQ(sscanf(testCommon.printed.c_str(), "  50 translations: %u milliseconds, (min = %u, max = %u, av = %f)",
                     &t, &mn, &mx, &av),
              4)
        << testCommon.printed;
    EXPECT_EQ(mn, t);
    EXPECT_EQ(mx, t);
    EXPECT_FLOAT_EQ(av, static_cast<float>(t));
    EXPECT_NE(testCommon.printed.find("\n  50 rotation: "), std::string::npos) << testCommon.printed;
}

TEST_F(DebugOutputTest, OffOutOfRangeAndBadModelsAreReported) {
    cvarSystem->SetCVarBool("cm_testCollision", false);
    collisionModelManager->DebugOutput(zeroVec3);
    EXPECT_TRUE(testCommon.printed.empty());
    // Sizes of zero and below are raised to one trace. Model 77 does not exist, so the traces are
    // refused rather than run; the refusal is printed, not warned, which leaves exactly one
    // warning to count.
    cvarSystem->SetCVarBool("cm_testCollision", true);
    // A size that would ask for gigabytes is cut down, with a warning.
    for (int times : {0, -5, 2000000000}) {
        testCommon.Reset();
        cvarSystem->SetCVarInteger("cm_testTimes", times);
        cvarSystem->SetCVarInteger("cm_testModel", 77);
        collisionModelManager->DebugOutput(zeroVec3);
        ASSERT_EQ(testCommon.warnings.size(), 1u) << times;
        EXPECT_NE(testCommon.warnings[0].find("cm_testTimes"), std::string::npos);
        if (times <= 0) {
            // One trace, refused for its model.
            EXPECT_NE(testCommon.printed.find("Translation: invalid model\n"), std::string::npos);
        }
    }
}

}  // namespace
