// Debug requests and the tables behind them: how many segments each shape queues and where,
// the tables' limits, and the clears that keep what has not expired, in order.
#include <gtest/gtest.h>

#include <functional>

#include "core/geometry/Box.h"
#include "core/geometry/Frustum.h"
#include "core/geometry/Sphere.h"
#include "core/lib/Color.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/TestCommon.h"

namespace {

// The debug tables are globals shared by all worlds and tests, so they are emptied before and
// after each test.
class RenderWorldDebugTest : public testing::Test {
protected:
    void SetUp() override {
        // One test lowers the step to 10, which leaves arrows without a head and would change the
        // counts elsewhere.
        r_debugArrowStep.SetInteger(120);
        Clear();
    }
    void TearDown() override { Clear(); }
    static void Clear() {
        // Time 0 drops every entry, even one that has not expired, and lifetimes given afterwards
        // count from 0 again.
        RB_ClearDebugLines(0);
        RB_ClearDebugText(0);
        RB_ClearDebugPolygons(0);
    }
    static int Lines() { return rb_debugLines.count; }
    vxRenderWorldLocal world;
};

// Builds a winding of the given size from (0,0), (1,0), (0,1) and (1,1) in that order. The tests
// look only at the number of points, not at the outline.
vxWinding Square(int points) {
    vxWinding w;
    for (int i = 0; i < points; i++) {
        w.AddPoint(vxVec3(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f));
    }
    return w;
}

TEST_F(RenderWorldDebugTest, EachShapeQueuesItsSegments) {
    vxBounds bounds(vxVec3(-1, -2, -3), vxVec3(1, 2, 3));
    vxBounds cleared;
    cleared.Clear();
    vxFrustum flat, deep;
    // With the near distance at 0 the near rectangle shrinks to a point, leaving 4 far edges and 4
    // sides. The deep frustum adds 4 near edges for 12, and 4 more lines back to the origin for
    // 16.
    flat.SetSize(0.0f, 100.0f, 20.0f, 10.0f);
    deep.SetSize(5.0f, 100.0f, 20.0f, 10.0f);
    // The expected counts build on each other: an arrow is its shaft plus 6 head lines, and the
    // axis is 6 arrows, 6 x 7 = 42. Shapes without extent, such as cleared bounds, a single point
    // or 0 steps, queue nothing.
    struct shapeCase_t {
        const char* name;
        std::function<void(vxRenderWorldLocal&)> request;
        int lines;
    } cases[] = {
        {"box",
         [](vxRenderWorldLocal& w) { w.DebugBox(colorRed, vxBox(vxVec3(0, 0, 0), vxVec3(1, 1, 1), mat3Identity), 0); },
         12},
        {"bounds", [&](vxRenderWorldLocal& w) { w.DebugBounds(colorRed, bounds, vxVec3(0, 0, 0), 0); }, 12},
        {"cleared bounds", [&](vxRenderWorldLocal& w) { w.DebugBounds(colorRed, cleared, vxVec3(0, 0, 0), 0); }, 0},
        {"frustum at the origin", [&](vxRenderWorldLocal& w) { w.DebugFrustum(colorRed, flat, true, 0); }, 8},
        {"frustum", [&](vxRenderWorldLocal& w) { w.DebugFrustum(colorRed, deep, false, 0); }, 12},
        {"frustum from its origin", [&](vxRenderWorldLocal& w) { w.DebugFrustum(colorRed, deep, true, 0); }, 16},
        {"one-point winding",
         [](vxRenderWorldLocal& w) { w.DebugWinding(colorRed, Square(1), vxVec3(), mat3Identity, 0, false); }, 0},
        {"three-point winding",
         [](vxRenderWorldLocal& w) { w.DebugWinding(colorRed, Square(3), vxVec3(), mat3Identity, 0, false); }, 3},
        {"circle of 0 steps",
         [](vxRenderWorldLocal& w) { w.DebugCircle(colorRed, vxVec3(), vxVec3(0, 0, 1), 5, 0, 0, false); }, 0},
        {"circle of 4 steps",
         [](vxRenderWorldLocal& w) { w.DebugCircle(colorRed, vxVec3(), vxVec3(0, 0, 1), 5, 4, 0, false); }, 4},
        {"arrow", [](vxRenderWorldLocal& w) { w.DebugArrow(colorRed, vxVec3(), vxVec3(10, 0, 0), 2, 0); }, 7},
        {"axis", [](vxRenderWorldLocal& w) { w.DebugAxis(vxVec3(), mat3Identity); }, 42},
        {"cone", [](vxRenderWorldLocal& w) { w.DebugCone(colorRed, vxVec3(), vxVec3(0, 0, 10), 0, 3, 0); }, 36},
        {"truncated cone", [](vxRenderWorldLocal& w) { w.DebugCone(colorRed, vxVec3(), vxVec3(0, 0, 10), 1, 3, 0); },
         54},
        {"sphere", [](vxRenderWorldLocal& w) { w.DebugSphere(colorRed, vxSphere(vxVec3(), 4), 0, false); }, 1152},
    };
    for (const shapeCase_t& c : cases) {
        // Each count must start from an empty table, as the requests only append.
        Clear();
        c.request(world);
        EXPECT_EQ(Lines(), c.lines) << c.name;
    }
    // The four-step circle about z starts at origin + radius x A, A = (0, 0, 1) x ... = (0, 1, 0).
    Clear();
    world.DebugCircle(colorRed, vxVec3(1, 1, 1), vxVec3(0, 0, 1), 5, 4, 0, false);
    // Radius 5 along (0, 1, 0) from the centre (1, 1, 1) gives (1, 6, 1).
    EXPECT_NEAR(rb_debugLines.entries[0].start.x, 1.0f, 1e-3f);
    EXPECT_NEAR(rb_debugLines.entries[0].start.y, 6.0f, 1e-3f);
    // A vertical arrow's head is built around (1, 0, 0); with a step of 10 only the shaft.
    Clear();
    world.DebugArrow(colorRed, vxVec3(), vxVec3(0, 0, 10), 4, 0);
    // Entry 0 is the shaft. The head starts 4 units behind the tip, at z = 10 - 4 = 6, and half
    // that size to the side, at x = 2.
    EXPECT_NEAR(rb_debugLines.entries[1].start.x, 2.0f, 1e-3f);
    EXPECT_NEAR(rb_debugLines.entries[1].start.z, 6.0f, 1e-3f);
    Clear();
    r_debugArrowStep.SetInteger(10);
    world.DebugArrow(colorRed, vxVec3(), vxVec3(0, 0, 10), 4, 0);
    EXPECT_EQ(Lines(), 1);
    // The axis' first row is white.
    Clear();
    // The full step is put back so that the axis is drawn with complete arrows again.
    r_debugArrowStep.SetInteger(120);
    world.DebugAxis(vxVec3(), mat3Identity);
    EXPECT_EQ(rb_debugLines.entries[0].color, colorWhite);
}

TEST_F(RenderWorldDebugTest, ScreenRectanglesLieJustBeyondTheNearPlane) {
    viewDef_t view = {};
    view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
    view.renderView.fov_x = 90.0f;
    view.renderView.fov_y = 90.0f;
    view.renderView.viewOrigin = vxVec3(10, 0, 0);
    view.renderView.viewAxis = mat3Identity;
    // The rectangle fills the whole viewport, so its corners lie on the edges of the view.
    vxScreenRect rect = {0, 0, 639, 479, 0.0f, 1.0f};
    world.DebugScreenRect(colorRed, rect, &view);
    ASSERT_EQ(Lines(), 4);
    // At 90 degrees the view reaches as far sideways as it is deep, so the corners lie about dist
    // away from the axis in y and z. The tolerance leaves room for the pixel mapping.
    const float dist = r_znear.GetFloat() + 1.0f;
    for (int i = 0; i < 4; i++) {
        const debugLine_t& line = rb_debugLines.entries[i];
        EXPECT_FLOAT_EQ(line.start.x, 10.0f + dist);
        EXPECT_EQ(line.expireTime, 0);
        EXPECT_FALSE(line.depthTest);
    }
    // Pixel (0, 0) is the view's lower left: to the left (+y) and down (-z).
    EXPECT_NEAR(rb_debugLines.entries[0].start.y, dist * 1.0f, 0.05f);
    EXPECT_NEAR(rb_debugLines.entries[0].start.z, -dist * 1.0f, 0.05f);
}

TEST_F(RenderWorldDebugTest, TablesDropWhenFullAndClearsKeepTheUnexpiredInOrder) {
    // The last five lines find the table full and are dropped without disturbing the stored ones.
    // The first 100 have lifetime 0, the others 1000.
    for (int i = 0; i < MAX_DEBUG_LINES + 5; i++) {
        world.DebugLine(colorRed, vxVec3(static_cast<float>(i), 0, 0), vxVec3(), i < 100 ? 0 : 1000, false);
    }
    EXPECT_EQ(Lines(), MAX_DEBUG_LINES);
    RB_ClearDebugLines(500);
    EXPECT_EQ(Lines(), MAX_DEBUG_LINES - 100);
    // The x coordinate carries the loop index, so 100 in front shows that the survivors moved up
    // in order.
    EXPECT_EQ(rb_debugLines.entries[0].start.x, 100.0f);
    world.DebugLine(colorRed, vxVec3(), vxVec3(), 0, false);
    // The places freed by the clear can be used again: 100 went and one was added.
    EXPECT_EQ(Lines(), MAX_DEBUG_LINES - 99);

    // Lifetimes count from the last clear: expiring at 2000, 1500 and 2500, a clear at 1600
    // keeps the first and the last.
    Clear();
    RB_ClearDebugPolygons(1000);
    const vxWinding small = Square(3), large = Square(4);
    world.DebugPolygon(colorRed, small, 1000, true);
    world.DebugPolygon(colorGreen, large, 500, false);
    world.DebugPolygon(colorBlue, large, 1500, true);
    RB_ClearDebugPolygons(1600);
    ASSERT_EQ(rb_debugPolygons.count, 2);
    EXPECT_EQ(rb_debugPolygons.entries[0].color, colorRed);
    // The point counts show that a winding moves along with its entry when the gap left by the
    // green polygon is closed.
    EXPECT_EQ(rb_debugPolygons.entries[0].winding.GetNumPoints(), 3);
    EXPECT_EQ(rb_debugPolygons.entries[1].color, colorBlue);
    EXPECT_EQ(rb_debugPolygons.entries[1].winding.GetNumPoints(), 4);
    // The table holds an absolute time, 1000 + 1500, not the lifetime.
    EXPECT_EQ(rb_debugPolygons.entries[1].expireTime, 2500);

    // Texts added with lifetime 0 after a clear at 1000 survive 999 and go at 1000; a clear at
    // 0 empties every string.
    RB_ClearDebugText(1000);
    world.DrawText("a", vxVec3(), 1, colorRed, mat3Identity, 0, 0, false);
    world.DrawText("b", vxVec3(), 1, colorRed, mat3Identity, 0, 5000, false);
    RB_ClearDebugText(999);
    EXPECT_EQ(rb_debugText.count, 2);
    // An entry whose time equals the clear time is already expired. "b" stays, as it runs until
    // 1000 + 5000 = 6000.
    RB_ClearDebugText(1000);
    ASSERT_EQ(rb_debugText.count, 1);
    EXPECT_STREQ(rb_debugText.entries[0].text.c_str(), "b");
    // Clearing the lines through the world empties the text table too, and time 0 removes "b" long
    // before its end.
    world.DebugClearLines(0);
    EXPECT_EQ(rb_debugText.count, 0);
    // This slot now lies beyond the count, so it is read only to see that its string was emptied.
    EXPECT_STREQ(rb_debugText.entries[0].text.c_str(), "");
    for (int i = 0; i < MAX_DEBUG_TEXT + 3; i++) {
        world.DrawText("t", vxVec3(), 1, colorRed, mat3Identity, 0, 0, false);
    }
    EXPECT_EQ(rb_debugText.count, MAX_DEBUG_TEXT);
}

TEST_F(RenderWorldDebugTest, AWorldClearsTheTablesWhenItGoes) {
    {
        // The long lifetimes rule out expiry, so only the destructor at the end of the block can
        // have emptied the three tables.
        vxRenderWorldLocal other;
        other.DebugLine(colorRed, vxVec3(), vxVec3(1, 0, 0), 100000, false);
        other.DebugPolygon(colorRed, Square(3), 100000, false);
        other.DrawText("x", vxVec3(), 1, colorRed, mat3Identity, 0, 100000, false);
    }
    EXPECT_EQ(Lines(), 0);
    EXPECT_EQ(rb_debugPolygons.count, 0);
    EXPECT_EQ(rb_debugText.count, 0);
}

}  // namespace
