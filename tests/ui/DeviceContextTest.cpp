// The draw context's geometry: clipping, quads, mirroring, the transform, the menu correction
// and the cursor, read back from the quads the recording render system kept.
#include <cmath>

#include "tests/ui/DrawContextFixture.h"

namespace {

// Flat rectangles with alpha 0 are skipped, so the geometry tests need a visible colour. The tests
// call Start, set clipping, transform, size or menu correction on the draw context, draw, and read
// the result from rs.quads. That list grows with the draws, so a test clears it before it looks at
// index 0 again.
const vxVec4 opaque(1.0f, 1.0f, 1.0f, 1.0f);

// The e-fields hold the expected rectangle and horizontal texture range after clipping. For a row
// marked gone, only ex and ew are compared.
struct ClipCase {
    const char* what;
    int clipRects;  // how many of the two rectangles below are pushed
    float x, y, w, h;
    float ex, ey, ew, eh, es0, es1;
    bool gone;
};

// Texture cuts are fractions of the width before the cut. The second clip rectangle spans 100 to
// 300. A quad at 50 with width 100 loses its left 50, so s0 becomes 50/100 = 0.5; one at 250 ends
// at 350 and loses its right 50, so s1 becomes 0.5.
TEST_F(vxDrawContextTest, ClipWalkCutsTextureFromTheOldValues) {
    Start();
    const ClipCase cases[] = {
        {"one entry clips nothing", 1, 50, 50, 100, 100, 50, 50, 100, 100, 0.0f, 1.0f, false},
        {"left cut", 2, 50, 150, 100, 20, 100, 150, 50, 20, 0.5f, 1.0f, false},
        {"right of the edge vanishes", 2, 400, 150, 10, 10, 0, 0, 0, 0, 0.0f, 0.0f, true},
        {"right side cut", 2, 250, 150, 100, 20, 250, 150, 50, 20, 0.0f, 0.5f, false},
        {"inside untouched", 2, 120, 120, 10, 10, 120, 120, 10, 10, 0.0f, 1.0f, false},
    };
    for (const ClipCase& c : cases) {
        // A fresh context per row keeps the clip rectangles of earlier rows off the stack.
        vxGuiDrawContextLocal ctx;
        ctx.PushClipRect(vxRectangle(0, 0, 640, 480));
        if (c.clipRects > 1) {
            ctx.PushClipRect(100, 100, 200, 200);
        }
        float x = c.x, y = c.y, w = c.w, h = c.h, s0 = 0, t0 = 0, s1 = 1, t1 = 1;
        // The rectangle and texture range are changed in place; true means that nothing is left to
        // draw.
        EXPECT_EQ(c.gone, ctx.ClipToStack(&x, &y, &w, &h, &s0, &t0, &s1, &t1)) << c.what;
        EXPECT_FLOAT_EQ(c.ex, x) << c.what;
        EXPECT_FLOAT_EQ(c.ew, w) << c.what;
        // A rectangle cleared by one edge test is walked on by the next; only x and w are final.
        if (!c.gone) {
            EXPECT_FLOAT_EQ(c.ey, y) << c.what;
            EXPECT_FLOAT_EQ(c.eh, h) << c.what;
            EXPECT_FLOAT_EQ(c.es0, s0) << c.what;
            EXPECT_FLOAT_EQ(c.es1, s1) << c.what;
        }
    }
}

TEST_F(vxDrawContextTest, ClipWalkSkipsBottomAndStopsOnEmpty) {
    Start();
    dc.PushClipRect(vxRectangle(200, 200, 10, 10));  // bottom entry: never applied
    dc.PushClipRect(vxRectangle(0, 0, 100, 100));
    float x = 10, y = 10, w = 50, h = 50;
    // The texture pointers may be null when only the rectangle matters. The quad spans 10 to 60,
    // inside the upper entry but wholly outside the bottom one, so a width still at 50 shows that
    // the bottom entry was passed over.
    EXPECT_FALSE(dc.ClipToStack(&x, &y, &w, &h, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(50, w);
    dc.EnableClipping(false);
    // At x = 500 the upper entry would remove this quad; with clipping off it is left alone.
    x = 500, y = 10, w = 50, h = 50;
    EXPECT_FALSE(dc.ClipToStack(&x, &y, &w, &h, nullptr, nullptr, nullptr, nullptr));
    dc.EnableClipping(true);
    // A deep stack: a zero-sized rectangle stops the walk and reports nothing left.
    for (int i = 0; i < 200; i++) {
        dc.PushClipRect(vxRectangle(0, 0, 640, 480));
    }
    x = 10, y = 10, w = 0, h = 5;
    EXPECT_TRUE(dc.ClipToStack(&x, &y, &w, &h, nullptr, nullptr, nullptr, nullptr));
    // There are 202 pushes before this loop, so its last pops meet an empty stack.
    for (int i = 0; i < 300; i++) {
        dc.PopClipRect();  // popping an empty stack is harmless
    }
}

TEST_F(vxDrawContextTest, QuadCornersIndexesAndMaterial) {
    Start();
    const vxMaterial* mat = decls.Get("m");
    dc.DrawMaterial(10, 20, 30, 40, mat, opaque, 1, 1);
    ASSERT_EQ(1u, rs.quads.size());
    const vxRecordedQuad& q = rs.quads[0];
    EXPECT_EQ(4, q.vertCount);
    EXPECT_EQ(6, q.indexCount);
    // Two triangles, 3-0-2 and 2-0-1, share the diagonal from corner 0 to corner 2. Corners run
    // top left, top right, bottom right, bottom left, with y growing downwards.
    const int indexes[6] = {3, 0, 2, 2, 0, 1};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(indexes[i], q.indexes[i]);
    }
    const float corners[4][4] = {{10, 20, 0, 0}, {40, 20, 1, 0}, {40, 60, 1, 1}, {10, 60, 0, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(corners[i][0], q.verts[i].position.x) << i;
        EXPECT_FLOAT_EQ(corners[i][1], q.verts[i].position.y) << i;
        EXPECT_FLOAT_EQ(corners[i][2], q.verts[i].texCoord.x) << i;
        EXPECT_FLOAT_EQ(corners[i][3], q.verts[i].texCoord.y) << i;
        EXPECT_FLOAT_EQ(1.0f, q.verts[i].normal.z);
        EXPECT_FLOAT_EQ(1.0f, q.verts[i].tangents[0].x);
        EXPECT_FLOAT_EQ(1.0f, q.verts[i].tangents[1].y);
    }
    EXPECT_EQ(mat, q.material);
    EXPECT_FALSE(q.clip);
    EXPECT_FLOAT_EQ(-2.0f, decls.Get("guis/assets/white.tga")->GetSort());
    EXPECT_FLOAT_EQ(-2.0f, decls.Get("ui/assets/scrollbar_up.tga")->GetSort());
}

TEST_F(vxDrawContextTest, MirroringAndTiling) {
    Start();
    const vxMaterial* mat = decls.Get("m");
    struct {
        float w, h, sx, sy, s0, s1, t0, t1;
    } cases[] = {
        {-30, 40, 1, 1, 1, 0, 0, 1},  // negative width mirrors
        {30, 40, -1, 1, 1, 0, 0, 1},  // negative x scale mirrors too
        {30, -40, 1, 2, 0, 1, 2, 0},  // negative height flips, scale 2 tiles
        {30, 40, 3, 1, 0, 3, 0, 1},
    };
    // A mirrored quad keeps its place and positive size; only the texture range is reversed. In
    // the third row, height -40 with scale 2 draws 40 high with t running from 2 to 0.
    for (const auto& c : cases) {
        rs.quads.clear();
        dc.DrawMaterial(10, 20, c.w, c.h, mat, opaque, c.sx, c.sy);
        ASSERT_EQ(1u, rs.quads.size());
        const vxRecordedQuad& q = rs.quads[0];
        EXPECT_FLOAT_EQ(30, q.W());
        EXPECT_FLOAT_EQ(40, q.H());
        EXPECT_FLOAT_EQ(c.s0, q.S0());
        EXPECT_FLOAT_EQ(c.s1, q.S1());
        EXPECT_FLOAT_EQ(c.t0, q.T0());
        EXPECT_FLOAT_EQ(c.t1, q.T1());
    }
}

TEST_F(vxDrawContextTest, TransformSetsClipFlagBeyondTolerance) {
    Start();
    vxMat3 m;
    m.Identity();
    m[0][1] = 5e-7f;  // within 1e-6: still the identity
    dc.SetTransformInfo(vxVec3(0, 0, 0), m);
    dc.DrawFilledRect(10, 10, 10, 10, opaque);
    ASSERT_EQ(1u, rs.quads.size());
    EXPECT_FALSE(rs.quads[0].clip);
    EXPECT_EQ(decls.Get("guis/assets/white.tga"), rs.quads[0].material);

    // A 90 degree turn about (100, 100): row vector times matrix.
    m.Zero();
    m[0][1] = 1;
    m[1][0] = -1;
    // Zero cleared the whole matrix, so the z axis has to be put back.
    m[2][2] = 1;
    dc.SetTransformInfo(vxVec3(100, 100, 0), m);
    rs.quads.clear();
    dc.DrawFilledRect(110, 100, 10, 10, opaque);
    ASSERT_EQ(1u, rs.quads.size());
    EXPECT_TRUE(rs.quads[0].clip);
    // Corner (110, 100) is (10, 0) from the origin. Times the matrix as a row vector that gives
    // (0, 10), hence (100, 110); the transposed order would give (100, 90).
    EXPECT_NEAR(100, rs.quads[0].verts[0].position.x, 1e-4);
    EXPECT_NEAR(110, rs.quads[0].verts[0].position.y, 1e-4);
    vxVec3 o;
    vxMat3 back;
    dc.GetTransformInfo(o, back);
    EXPECT_FLOAT_EQ(100, o.x);
    EXPECT_FLOAT_EQ(-1, back[1][0]);
}

TEST_F(vxDrawContextTest, RotatedMaterialClipsOnlyAtAngleZero) {
    Start();
    const vxMaterial* mat = decls.Get("m");
    dc.PushClipRect(vxRectangle(0, 0, 640, 480));
    dc.PushClipRect(vxRectangle(0, 0, 100, 100));
    // The quad spans x from 50 to 150 and the upper clip rectangle ends at 100, so at angle 0 half
    // of the width is cut away.
    dc.DrawMaterialRotated(50, 0, 100, 100, mat, opaque, 1, 1, 0.0f);
    ASSERT_EQ(1u, rs.quads.size());
    EXPECT_FLOAT_EQ(50, rs.quads[0].W());
    EXPECT_FALSE(rs.quads[0].clip);

    rs.quads.clear();
    const float half = 3.14159265f / 2.0f;
    dc.DrawMaterialRotated(50, 0, 100, 100, mat, opaque, 1, 1, half);
    ASSERT_EQ(1u, rs.quads.size());
    const vxRecordedQuad& q = rs.quads[0];
    EXPECT_TRUE(q.clip);
    // Corner 0 (50, 0) turned about the centre (100, 50): x' = cx + s*dy, y' = cy - s*dx.
    EXPECT_NEAR(50, q.verts[0].position.x, 1e-3);
    EXPECT_NEAR(100, q.verts[0].position.y, 1e-3);
}

TEST_F(vxDrawContextTest, FlatRectanglesSkipTransparentAndDrawFourStrips) {
    Start();
    dc.DrawFilledRect(0, 0, 10, 10, vxVec4(1, 1, 1, 0));
    dc.DrawRect(0, 0, 10, 10, 1, vxVec4(1, 1, 1, 0));
    EXPECT_TRUE(rs.quads.empty());
    dc.SetSize(320, 240);  // scales of 2
    // Position and extent are doubled to (20, 20) and 200 x 100, but the border stays 3 thick. The
    // right strip therefore starts at 217 and the bottom strip at 117.
    dc.DrawRect(10, 10, 100, 50, 3, vxVec4(1, 0, 0, 1));
    ASSERT_EQ(4u, rs.quads.size());
    EXPECT_FLOAT_EQ(3, rs.quads[0].W());  // size stays unscaled
    EXPECT_FLOAT_EQ(100, rs.quads[0].H());
    EXPECT_FLOAT_EQ(20 + 200 - 3, rs.quads[1].X());
    EXPECT_FLOAT_EQ(20 + 100 - 3, rs.quads[3].Y());
    EXPECT_FLOAT_EQ(0.0f, rs.quads[3].color.y);
    // DrawMaterial draws even at alpha 0.
    rs.quads.clear();
    dc.DrawMaterial(0, 0, 10, 10, decls.Get("m"), vxVec4(1, 1, 1, 0), 1, 1);
    EXPECT_EQ(1u, rs.quads.size());
}

TEST_F(vxDrawContextTest, MenuCorrectionTable) {
    Start();
    struct {
        int w, h;
        float sx, sy, ox, oy;
    } cases[] = {
        {1920, 1080, 0.75f, 1.0f, 80.0f, 0.0f},
        {1280, 1024, 0.75f, 1.0f, 80.0f, 0.0f},  // 1.25 keeps the previous values
        {1080, 1920, 1.0f, 27.0f / 64.0f, 0.0f, 555.0f / 4.0f},
        {1400, 1000, 1.0f, 27.0f / 64.0f, 0.0f, 555.0f / 4.0f},  // 1.4 inclusive keeps them too
    };
    // Row order matters, because the second and fourth rows expect what the row before them left.
    // For 1920 x 1080 the x scale is (4/3) / (16/9) = 0.75, and the offset centres the remaining
    // 480 units: (640 - 480) / 2 = 80. The portrait row shrinks y in the same way: 480 * 27/64 =
    // 202.5, leaving 138.75 above and below.
    for (const auto& c : cases) {
        rs.screenWidth = c.w;
        rs.screenHeight = c.h;
        dc.SetMenuScaleFix(true);
        EXPECT_NEAR(c.sx, dc.GetMenuFixScale().x, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(c.sy, dc.GetMenuFixScale().y, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(c.ox, dc.GetMenuFixOffset().x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(c.oy, dc.GetMenuFixOffset().y, 1e-3) << c.w << "x" << c.h;
    }
    // The last row left the portrait correction in place, so the wide screen size is set before
    // the correction is switched on again.
    rs.screenWidth = 1920;
    rs.screenHeight = 1080;
    dc.SetMenuAspectFix(true);
    float x = 100, y = 100, w = 40, h = 40;
    dc.AdjustCoords(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(100 * 0.75f + 80, x);
    EXPECT_FLOAT_EQ(30, w);
    EXPECT_FLOAT_EQ(100, y);
    // Switching the correction off restores scale 1 and offset 0 instead of keeping the last
    // values.
    dc.SetMenuAspectFix(false);
    EXPECT_FLOAT_EQ(1, dc.GetMenuFixScale().x);
    EXPECT_FLOAT_EQ(0, dc.GetMenuFixOffset().x);
}

TEST_F(vxDrawContextTest, CursorClampedDrawnAndWrittenBack) {
    Start();
    // Both coordinates lie outside the 640 x 480 space. The caller's variables are clamped too,
    // and 640 itself is still allowed, so the cursor may be drawn from the right edge outwards.
    float x = 700, y = -5;
    dc.DrawCursor(&x, &y, 32);
    EXPECT_FLOAT_EQ(640, x);
    EXPECT_FLOAT_EQ(0, y);
    ASSERT_EQ(1u, rs.quads.size());
    EXPECT_FLOAT_EQ(640, rs.quads[0].X());
    EXPECT_FLOAT_EQ(32, rs.quads[0].W());
    EXPECT_EQ(decls.Get("ui/assets/guicursor_arrow.tga"), rs.quads[0].material);
    EXPECT_FLOAT_EQ(1, rs.quads[0].color.x);

    // The size is scaled by both factors; the hand is material 1; 5 falls back to the arrow.
    dc.SetSize(320, 480);  // xScale 2, yScale 1
    dc.SetCursor(1);
    rs.quads.clear();
    x = 100, y = 50;
    // The size becomes 10 * 2 * 1 = 20 in both directions, so the cursor stays square although the
    // two scales differ.
    dc.DrawCursor(&x, &y, 10);
    EXPECT_FLOAT_EQ(200, x);
    EXPECT_FLOAT_EQ(20, rs.quads[0].W());
    EXPECT_FLOAT_EQ(20, rs.quads[0].H());
    EXPECT_EQ(decls.Get("ui/assets/guicursor_hand.tga"), rs.quads[0].material);
    dc.SetCursor(5);
    EXPECT_EQ(0, dc.GetCursor());
    dc.SetCursor(-1);
    EXPECT_EQ(0, dc.GetCursor());

    // With the menu correction the written-back position is only scaled.
    rs.screenWidth = 1920;
    rs.screenHeight = 1080;
    dc.SetMenuAspectFix(true);
    rs.quads.clear();
    x = 100, y = 50;
    dc.DrawCursor(&x, &y, 10);
    EXPECT_FLOAT_EQ(200, x);
    // The quad is drawn at 230 and 15 wide, while the caller gets back 200, the position before
    // the correction.
    EXPECT_FLOAT_EQ(200 * 0.75f + 80, rs.quads[0].X());
    EXPECT_FLOAT_EQ(20 * 0.75f, rs.quads[0].W());
}

TEST_F(vxDrawContextTest, SizesScrollBarsAndDegenerateInput) {
    Start();
    // One zero dimension sets both scales to 0, even though the height of 480 is usable.
    dc.SetSize(0, 480);
    EXPECT_FLOAT_EQ(0, dc.GetXScale());
    EXPECT_FLOAT_EQ(0, dc.GetYScale());
    dc.SetSize(1280, 960);
    EXPECT_FLOAT_EQ(0.5f, dc.GetXScale());
    EXPECT_EQ(decls.Get("ui/assets/scrollbarh.tga"), dc.GetScrollBarMaterial(9));
    EXPECT_EQ(decls.Get("ui/assets/scrollbar_down.tga"), dc.GetScrollBarMaterial(6));
    // NaN and zero sizes go through without a crash.
    const float nan = std::nanf("");
    // Two entries are needed for the clip walk to do anything, because the bottom one is never
    // applied.
    dc.PushClipRect(vxRectangle(0, 0, 640, 480));
    dc.PushClipRect(vxRectangle(0, 0, 100, 100));
    // Comparisons with NaN are false, so tests that look for an edge crossing or an empty size do
    // not catch these values.
    dc.DrawMaterial(nan, nan, nan, nan, decls.Get("m"), opaque, nan, nan);
    dc.DrawFilledRect(0, 0, 0, 0, opaque);
    dc.DrawMaterial(10, 10, 0, 10, decls.Get("m"), opaque, 1, 1);
    // The NaN draw may or may not record a quad, but the three calls together may leave no more
    // than one.
    EXPECT_LE(rs.quads.size(), 1u);
}

}  // namespace
