// The debug pass's drawing: the stroke font's glyphs and text layout, text widths, and debug
// lines and polygons reaching the pixels they project to.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/backend/BackEndDrawTestSupport.h"

namespace {

// ---- the font and its layout, no GL needed ----

TEST(StrokeFontTest, EveryGlyphStaysWithinTheMetricsAndItsStrokesAreWellFormed) {
    // The counter is an int and not a char, so it can step past the last character without
    // wrapping. Entry 0 of the table belongs to STROKE_FONT_FIRST_CHAR, which is why the index
    // subtracts it.
    for (int c = STROKE_FONT_FIRST_CHAR; c <= STROKE_FONT_LAST_CHAR; c++) {
        const strokeGlyph_t& g = strokeFontGlyphs[c - STROKE_FONT_FIRST_CHAR];
        SCOPED_TRACE(testing::Message() << "character " << c << " '" << static_cast<char>(c) << "'");
        // These two bounds are assertions because the loop below reads points[0] to
        // points[numVerts - 1]; a count out of range must end the test before the array is read.
        ASSERT_GE(g.numVerts, 0);
        ASSERT_LE(g.numVerts, STROKE_FONT_MAX_POINTS);
        EXPECT_GT(g.advance, 0);
        if (c == ' ') {
            EXPECT_EQ(g.numVerts, 0);
            continue;
        }
        // Something to see, no pen lift at either end, no stroke of a single point.
        ASSERT_GE(g.numVerts, 2);
        int strokePoints = 0;
        for (int v = 0; v < g.numVerts; v++) {
            const int x = g.points[v][0];
            const int y = g.points[v][1];
            // A pen lift is the pair (-1, -1). A point with only one coordinate at -1 counts as a
            // real point, so x = -1 fails the check below while y = -1 is a valid depth under the
            // baseline.
            if (x == -1 && y == -1) {
                EXPECT_GE(strokePoints, 2) << "stroke ending at point " << v;
                strokePoints = 0;
                continue;
            }
            EXPECT_GE(x, 0) << "point " << v;
            EXPECT_LE(x, g.advance) << "point " << v;
            EXPECT_GE(y, -7) << "point " << v;
            EXPECT_LE(y, 21) << "point " << v;
            strokePoints++;
        }
        // The last stroke has no lift after it to trigger the check in the loop, so it is checked
        // here. A glyph ending in a lift would arrive with a count of 0 and fail.
        EXPECT_GE(strokePoints, 2) << "last stroke";
    }
}

// Returns the advance and hands back the lowest and highest y among the drawn points. A glyph
// without points, such as the space, leaves minY at 100 and maxY at -100. The character is not
// range checked, so it must lie within the font.
int Glyph(char c, int& minY, int& maxY) {
    const strokeGlyph_t& g = strokeFontGlyphs[c - STROKE_FONT_FIRST_CHAR];
    minY = 100;
    maxY = -100;
    for (int v = 0; v < g.numVerts; v++) {
        if (g.points[v][0] != -1 || g.points[v][1] != -1) {
            minY = std::min(minY, g.points[v][1]);
            maxY = std::max(maxY, g.points[v][1]);
        }
    }
    return g.advance;
}

TEST(StrokeFontTest, CapitalsAreFullHeightAndDescendersReachTheirDepth) {
    int minY, maxY;
    // The widths expected in the TextWidth test are sums of these three advances: "ab" is 19 + 19
    // = 38 and "a b" is 19 + 16 + 19 = 54.
    EXPECT_EQ(Glyph(' ', minY, maxY), 16);
    EXPECT_EQ(Glyph('a', minY, maxY), 19);
    EXPECT_EQ(Glyph('b', minY, maxY), 19);
    for (char c = 'A'; c <= 'Z'; c++) {
        Glyph(c, minY, maxY);
        EXPECT_EQ(maxY, 21) << c;
        // Only an upper limit, so that a capital whose tail dips below the baseline still passes.
        EXPECT_LE(minY, 0) << c;
    }
    for (char c : {'g', 'j', 'p', 'q', 'y'}) {
        Glyph(c, minY, maxY);
        EXPECT_EQ(minY, -7) << c;
    }
    for (char c : {'a', 'c', 'e', 'm', 'n', 'o', 'x'}) {
        Glyph(c, minY, maxY);
        EXPECT_EQ(minY, 0) << c;
        EXPECT_EQ(maxY, 14) << c;
    }
}

TEST(StrokeFontTest, TextWidth) {
    struct widthCase_t {
        const char* text;
        float scale;
        int length;
        float width;
    };
    // A length of 0 measures the whole string, a positive one at most that many characters, and a
    // negative one nothing. The scale multiplies the sum, so "ab" at 0.5 is 19. Newlines and
    // characters without a glyph add no width: the string with five of them around its a and b is
    // still 38.
    const widthCase_t cases[] = {
        {"ab", 1.0f, 0, 38.0f},   {"ab", 1.0f, 1, 19.0f}, {"ab", 1.0f, -1, 0.0f},  {"ab", 0.5f, 0, 19.0f},
        {nullptr, 1.0f, 0, 0.0f}, {"", 1.0f, 0, 0.0f},    {"a b", 1.0f, 0, 54.0f}, {"a\nb\x01\x7f\xe9", 1.0f, 0, 38.0f},
        {"ab", 1.0f, 50, 38.0f},  // a length past the end stops at the terminator
    };
    for (const widthCase_t& c : cases) {
        EXPECT_FLOAT_EQ(RB_StrokeTextWidth(c.text, c.scale, c.length), c.width)
            << (c.text ? c.text : "(null)") << " length " << c.length;
    }
}

// Gathers what the layout emits, in order. The callback captures nothing and reaches the vector
// through the context pointer. Vertices come in pairs, one pair for each line segment, so a stroke
// of three points gives four vertices.
std::vector<vxVec3> Vertices(const char* text, const vxVec3& origin, float scale, const vxMat3& axis, int align) {
    std::vector<vxVec3> out;
    RB_StrokeTextVertices(
        text, origin, scale, axis, align,
        [](void* context, const vxVec3& v) { static_cast<std::vector<vxVec3>*>(context)->push_back(v); }, &out);
    return out;
}

// Checks that got, starting at index from, repeats base moved by shift. Vertices beyond that
// stretch are not noticed, so callers compare the sizes where that matters. The assertion protects
// the indexing below, but it only leaves this helper; the calling test goes on.
void ExpectShifted(const std::vector<vxVec3>& got, size_t from, const std::vector<vxVec3>& base, const vxVec3& shift,
                   const char* what) {
    ASSERT_LE(from + base.size(), got.size()) << what;
    for (size_t i = 0; i < base.size(); i++) {
        const vxVec3 want = base[i] + shift;
        const vxVec3& v = got[from + i];
        EXPECT_NEAR(v.x, want.x, 1e-4f) << what << " vertex " << i;
        EXPECT_NEAR(v.y, want.y, 1e-4f) << what << " vertex " << i;
        EXPECT_NEAR(v.z, want.z, 1e-4f) << what << " vertex " << i;
    }
}

// Writing along +x with up along +z, as a view looking down +y would see it.
const vxMat3 sideAxis(vxVec3(0, 1, 0), vxVec3(-1, 0, 0), vxVec3(0, 0, 1));

TEST(StrokeFontTest, GlyphPointsMapOntoTheViewAxis) {
    // 'A' starts with a stroke from (1, 0) to (9, 21).
    const vxVec3 origin(10, 20, 30);
    const std::vector<vxVec3> a = Vertices("A", origin, 2.0f, sideAxis, 0);
    ASSERT_EQ(a.size(), 6u);  // three segments: the two legs, then the bar
    // With scale 2 the point (1, 0) lands at x = 10 + 2 * 1 = 12, z = 30, and (9, 21) at x = 28, z
    // = 30 + 2 * 21 = 72. The axis's second row points left, so glyph x runs against it, and the
    // third row is up.
    EXPECT_FLOAT_EQ(a[0].x, 12.0f);
    EXPECT_FLOAT_EQ(a[0].z, 30.0f);
    EXPECT_FLOAT_EQ(a[1].x, 28.0f);
    EXPECT_FLOAT_EQ(a[1].z, 72.0f);
    EXPECT_FLOAT_EQ(a[2].x, 28.0f) << "the second leg starts where the first ended";
    EXPECT_FLOAT_EQ(a[3].x, 44.0f);
    EXPECT_FLOAT_EQ(a[3].z, 30.0f);
    for (const vxVec3& v : a) {
        EXPECT_FLOAT_EQ(v.y, 20.0f);
    }
}

TEST(StrokeFontTest, LinesStackDownwardsAndAlignPerLine) {
    const vxVec3 origin(1, 2, 3);
    const float scale = 0.5f;
    // A tilted axis, so that a mix-up of its rows shows.
    const vxMat3 axis(vxVec3(0.6f, 0.8f, 0), vxVec3(-0.8f, 0.6f, 0), vxVec3(0, 0, 1));
    const std::vector<vxVec3> a = Vertices("A", origin, scale, axis, 0);
    const std::vector<vxVec3> b = Vertices("B", origin, scale, axis, 0);
    const std::vector<vxVec3> ab = Vertices("A\nB", origin, scale, axis, 0);
    ASSERT_EQ(ab.size(), a.size() + b.size());
    ExpectShifted(ab, 0, a, vxVec3(0, 0, 0), "line 0");
    // Lines are 36 font units apart, here 36 * 0.5 = 18 world units against the up row.
    ExpectShifted(ab, a.size(), b, axis[2] * (-36.0f * scale), "line 1");

    // Right-aligned, each line ends at the origin: it is the left-aligned line moved back by its width.
    const std::vector<vxVec3> right = Vertices("A\nB", origin, scale, axis, 2);
    ASSERT_EQ(right.size(), ab.size());
    ExpectShifted(right, 0, a, axis[1] * RB_StrokeTextWidth("A", scale, 0), "right line 0");
    ExpectShifted(right, a.size(), b, axis[1] * RB_StrokeTextWidth("B", scale, 0) - axis[2] * (36.0f * scale),
                  "right line 1");
    const std::vector<vxVec3> centred = Vertices("A\nB", origin, scale, axis, 1);
    // Centring moves a line back by half of its own width, again along the left row of the axis.
    ExpectShifted(centred, 0, a, axis[1] * (0.5f * RB_StrokeTextWidth("A", scale, 0)), "centred line 0");

    // A leading newline leaves line 0 empty.
    ExpectShifted(Vertices("\nA", origin, scale, axis, 0), 0, a, axis[2] * (-36.0f * scale), "after a newline");
}

TEST(StrokeFontTest, CharactersWithoutAGlyphDrawNothingAndDoNotMoveThePen) {
    const vxVec3 origin(0, 0, 0);
    // The byte 0xff is negative where char is signed, so characters on both sides of the font's
    // range are tried.
    EXPECT_TRUE(Vertices("\x01\x7f\xff", origin, 1.0f, sideAxis, 0).empty());
    EXPECT_TRUE(Vertices("", origin, 1.0f, sideAxis, 0).empty());
    EXPECT_TRUE(Vertices(nullptr, origin, 1.0f, sideAxis, 0).empty());
    // Right alignment makes the width count too: if a character without a glyph had an advance,
    // the whole line would start further left and not match.
    const std::vector<vxVec3> plain = Vertices("AB", origin, 1.0f, sideAxis, 2);
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // B would become part of the number.
    const std::vector<vxVec3> mixed = Vertices(
        "A\x01"
        "B\t",
        origin, 1.0f, sideAxis, 2);
    ExpectShifted(mixed, 0, plain, vxVec3(0, 0, 0), "with control characters");
    // The comparison above accepts extra vertices at the end, so the size is needed to show that
    // the tab drew nothing.
    EXPECT_EQ(mixed.size(), plain.size());
}

// ---- drawing on llvmpipe: the view's space is clip space ----

class DebugDrawTest : public BackEndDrawFixture {
protected:
    // The queued lines, texts and polygons are reached through free functions and not through the
    // fixture, so they are cleared both before and after a test to keep one test's drawing out of
    // the next one's pixels.
    void SetUp() override {
        BackEndDrawFixture::SetUp();
        ClearTables();
    }
    void TearDown() override {
        ClearTables();
        r_debugLineDepthTest.SetBool(false);
        r_debugPolygonFilled.SetBool(false);
        BackEndDrawFixture::TearDown();
    }
    static void ClearTables() {
        RB_ClearDebugLines(0);
        RB_ClearDebugText(0);
        RB_ClearDebugPolygons(0);
    }
    // A black quad over the whole view that writes depth 0.25 (clip z -0.5), so that anything
    // depth-tested at clip z 0 behind it is hidden.
    static void Occluder() {
        // OpenGL writes no depth while the depth test is disabled, so without this line the quad
        // would hide nothing.
        qgl.Enable(GL_DEPTH_TEST);
        GL_State(0);
        qgl.Color4f(0, 0, 0, 1);
        qgl.Begin(GL_QUADS);
        bgl.Vertex3fv(vxVec3(-1, -1, -0.5f).ToFloatPtr());
        bgl.Vertex3fv(vxVec3(1, -1, -0.5f).ToFloatPtr());
        bgl.Vertex3fv(vxVec3(1, 1, -0.5f).ToFloatPtr());
        bgl.Vertex3fv(vxVec3(-1, 1, -0.5f).ToFloatPtr());
        qgl.End();
    }
    // Clip y of the centre of pixel row `row`.
    static float Row(int row) { return (static_cast<float>(row) + 0.5f) / 240.0f - 1.0f; }
    // Clip x of the centre of a pixel column, for a frame 640 wide: column 320 gives 320.5 / 320 -
    // 1 = 0.0016. Aiming at centres keeps a thin line from falling on the border between two
    // pixels.
    static float Column(int column) { return (static_cast<float>(column) + 0.5f) / 320.0f - 1.0f; }
};

const vxVec4 red(1, 0, 0, 1);
const vxVec4 green(0, 1, 0, 1);
const vxVec4 blue(0, 0, 1, 1);

TEST_F(DebugDrawTest, LinesAreOnePixelWideAndDrawnInTheirColours) {
    RB_AddDebugLine(red, vxVec3(-0.5f, Row(240), 0), vxVec3(0.5f, Row(240), 0), 0, false);
    RB_AddDebugLine(green, vxVec3(-0.5f, Row(360), 0), vxVec3(0.5f, Row(360), 0), 0, true);
    RB_DrawDebugLines();
    EXPECT_EQ(Pixel(320, 240), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(320, 360), (std::vector<unsigned char>{0, 255, 0, 255}));
    // Two rows to either side of each line must be black. Adding red and green lets one check
    // serve both lines.
    for (int y : {238, 242, 358, 362}) {
        EXPECT_EQ(Pixel(320, y)[0] + Pixel(320, y)[1], 0) << "row " << y;
    }
    // Clip x -0.5 is column 160, so column 60 lies well outside the line.
    EXPECT_EQ(Pixel(60, 240)[0], 0) << "past the line's end";
}

TEST_F(DebugDrawTest, LinesWithoutDepthTestShowThroughUnlessTheVariableKeepsTheTest) {
    struct depthCase_t {
        bool keepTest;
        int redSeen;  // the line that asks for no depth test
    };
    for (const depthCase_t& c : {depthCase_t{false, 255}, depthCase_t{true, 0}}) {
        // Depth has to go as well as colour, and the tables are emptied, so that the second case
        // does not see the first one's lines.
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ClearTables();
        r_debugLineDepthTest.SetBool(c.keepTest);
        Occluder();
        RB_AddDebugLine(red, vxVec3(-0.5f, Row(240), 0), vxVec3(0.5f, Row(240), 0), 0, false);
        RB_AddDebugLine(green, vxVec3(-0.5f, Row(360), 0), vxVec3(0.5f, Row(360), 0), 0, true);
        RB_DrawDebugLines();
        EXPECT_EQ(Pixel(320, 240)[0], c.redSeen) << "keep the test " << c.keepTest;
        // This line asked for the depth test, so the variable makes no difference to it: at depth
        // 0.5 it stays behind the quad's 0.25 in both cases.
        EXPECT_EQ(Pixel(320, 360)[1], 0) << "a depth-tested line behind the quad, keep the test " << c.keepTest;
    }
}

TEST_F(DebugDrawTest, TextsAreDrawnAsStrokes) {
    // 'I' is one vertical stroke at x 4 from the baseline to 21; scale it to 105 pixel rows.
    const float scale = 5.0f / 240.0f;
    // One font unit is 5 rows high but 5 / 240 * 320 = 6.7 columns wide. Moving the origin left by
    // 4 units puts the stroke on column 300, and it runs from row 200 up to row 305.
    const vxVec3 origin(Column(300) - 4.0f * scale, Row(200), 0);
    // Left is -x and up is +y, so the text lies flat in the clip plane and faces the viewer.
    const vxMat3 axis(vxVec3(0, 0, 1), vxVec3(-1, 0, 0), vxVec3(0, 1, 0));
    RB_AddDebugText("I", origin, scale, vxVec4(1, 1, 0, 1), axis, 0, 0, false);
    RB_DrawDebugTexts();
    const std::vector<unsigned char> on = Pixel(300, 250);
    EXPECT_EQ(on[0], 255);
    EXPECT_EQ(on[1], 255);
    EXPECT_EQ(on[2], 0);
    EXPECT_EQ(Pixel(303, 250)[0], 0);
    EXPECT_EQ(Pixel(300, 320)[0], 0) << "above the glyph";
}

TEST_F(DebugDrawTest, PolygonsFilledOrOutlinedAndPulledInFrontOfTheirSurface) {
    // A surface at clip z 0 first writes its depth; the polygon lying on it must still show.
    qgl.Enable(GL_DEPTH_TEST);
    GL_State(0);
    qgl.Color4f(0, 0, 0, 1);
    qgl.Begin(GL_QUADS);
    for (const vxVec3& p : {vxVec3(-1, -1, 0), vxVec3(1, -1, 0), vxVec3(1, 1, 0), vxVec3(-1, 1, 0)}) {
        bgl.Vertex3fv(p.ToFloatPtr());
    }
    qgl.End();
    vxWinding square;
    for (const vxVec3& p : {vxVec3(Column(100), Row(100), 0), vxVec3(Column(200), Row(100), 0),
                            vxVec3(Column(200), Row(200), 0), vxVec3(Column(100), Row(200), 0)}) {
        square.AddPoint(p);
    }
    RB_AddDebugPolygon(blue, square, 0, true);

    r_debugPolygonFilled.SetBool(true);
    RB_DrawDebugPolygons();
    EXPECT_EQ(Pixel(150, 150)[2], 255) << "filled: the middle";
    EXPECT_EQ(Pixel(250, 150)[2], 0) << "outside";

    // Only the colour is cleared. The surface's depth stays, so the outline has to win against it
    // just as the filled polygon did. The polygon is still queued from the first drawing and is
    // not added again.
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    r_debugPolygonFilled.SetBool(false);
    RB_DrawDebugPolygons();
    EXPECT_EQ(Pixel(150, 150)[2], 0) << "outlined: the middle stays empty";
    EXPECT_EQ(Pixel(150, 100)[2], 255) << "outlined: the bottom edge";
    EXPECT_EQ(Pixel(200, 150)[2], 255) << "outlined: the right edge";
}

TEST_F(DebugDrawTest, PolygonsAreAlwaysDepthTested) {
    Occluder();
    vxWinding square;
    for (const vxVec3& p :
         {vxVec3(-0.5f, -0.5f, 0), vxVec3(0.5f, -0.5f, 0), vxVec3(0.5f, 0.5f, 0), vxVec3(-0.5f, 0.5f, 0)}) {
        square.AddPoint(p);
    }
    // The last argument asks for no depth test, which for a line would let it show through; the
    // polygon must stay hidden behind the occluder all the same.
    RB_AddDebugPolygon(blue, square, 0, false);
    r_debugPolygonFilled.SetBool(true);
    RB_DrawDebugPolygons();
    EXPECT_EQ(Pixel(320, 240)[2], 0);
}

}  // namespace
