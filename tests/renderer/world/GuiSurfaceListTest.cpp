// The GUI surface list: clipping to the virtual screen, surface merging by material and colour,
// caller geometry with and without clipping, and strings with colour escapes.
#include <gtest/gtest.h>

#include <vector>

#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// Two distinct addresses that serve as material identities. Neither points at a real vxMaterial,
// so the tests may pass and compare them but must not read a material through them.
const vxMaterial* const matA = reinterpret_cast<const vxMaterial*>(&glConfig);
const vxMaterial* const matB = reinterpret_cast<const vxMaterial*>(&tr);

class GuiSurfaceListTest : public testing::Test {
protected:
    // Each test starts with an initialised, empty list. It is also installed as tr.guiModel
    // because the string and character calls on tr draw there, while the other tests call the list
    // directly.
    void SetUp() override {
        glConfig.isInitialized = true;  // drawing needs only the flag, no context
        tr.defaultMaterial = matA;
        list.Init();
        list.Clear();
        tr.guiModel = &list;
    }
    void TearDown() override {
        glConfig.isInitialized = false;
        // The list dies with the fixture, so the global must not keep its address.
        tr.guiModel = nullptr;
    }
    vxGuiSurfaceList list;
};

TEST_F(GuiSurfaceListTest, RectanglesAreClippedToTheVirtualScreen) {
    struct clipCase_t {
        float x, y, w, h;
        // Expected top left and bottom right corners, then their texture coordinates. In the first
        // row a picture 20 wide starts at x = -10: half is cut away, so the left edge moves to 0
        // and its s from 0 to 0.5.
        float x1, y1, x2, y2, s1, t1, s2, t2;
        bool drawn;
    } cases[] = {
        {-10, 0, 20, 10, 0, 0, 10, 10, 0.5f, 0, 1, 1, true},    {630, 0, 20, 10, 630, 0, 640, 10, 0, 0, 0.5f, 1, true},
        {0, 470, 10, 20, 0, 470, 10, 480, 0, 0, 1, 0.5f, true}, {0, -5, 10, 10, 0, 0, 10, 5, 0, 0.5f, 1, 1, true},
        {650, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, false},        {0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, false},
    };
    for (const clipCase_t& c : cases) {
        list.Clear();
        list.DrawStretchPic(c.x, c.y, c.w, c.h, 0, 0, 1, 1, matA);
        // A picture wholly off the screen or of zero width must add no vertices at all, not a
        // collapsed quad.
        if (!c.drawn) {
            EXPECT_EQ(list.Verts().Num(), 0) << c.x;
            continue;
        }
        ASSERT_EQ(list.Verts().Num(), 4) << c.x;
        // Vertices 0 and 2 are opposite corners, enough to fix the whole rectangle.
        const vxDrawVert& tl = list.Verts()[0];
        const vxDrawVert& br = list.Verts()[2];
        EXPECT_FLOAT_EQ(tl.position.x, c.x1) << c.x;
        EXPECT_FLOAT_EQ(tl.position.y, c.y1) << c.x;
        EXPECT_FLOAT_EQ(br.position.x, c.x2) << c.x;
        EXPECT_FLOAT_EQ(br.position.y, c.y2) << c.x;
        EXPECT_FLOAT_EQ(tl.texCoord.x, c.s1) << c.x;
        EXPECT_FLOAT_EQ(tl.texCoord.y, c.t1) << c.x;
        EXPECT_FLOAT_EQ(br.texCoord.x, c.s2) << c.x;
        EXPECT_FLOAT_EQ(br.texCoord.y, c.t2) << c.x;
    }
    // The last case above drew nothing, so the list is still empty here and a count of 0 shows
    // that a null material is ignored.
    list.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, nullptr);
    EXPECT_EQ(list.Verts().Num(), 0);
}

TEST_F(GuiSurfaceListTest, SameMaterialAndColourShareOneSurface) {
    list.SetColor(1, 0, 0, 1);
    list.SetColor(1, 0, 0, 1);  // before drawing: recolours the empty surface only
    EXPECT_EQ(list.Surfaces().Num(), 1);
    list.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, matA);
    list.DrawStretchPic(20, 0, 10, 10, 0, 0, 1, 1, matA);
    ASSERT_EQ(list.Surfaces().Num(), 1);
    EXPECT_EQ(list.Surfaces()[0].numVerts, 8);
    EXPECT_EQ(list.Surfaces()[0].numIndexes, 12);
    // The first picture uses 3 0 2, 2 0 1. The second adds its base of 4, the vertices already in
    // the shared surface.
    const int expected[] = {7, 4, 6, 6, 4, 5};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(list.Indexes()[6 + i], expected[i]);
    }
    list.SetColor(1, 0, 0, 1);
    EXPECT_EQ(list.Surfaces().Num(), 1);
    // Once the surface holds geometry, a new colour opens another surface at once, before anything
    // is drawn in it. The next picture with matA fills it; the one with matB then needs a third.
    list.SetColor(0, 1, 0, 1);
    EXPECT_EQ(list.Surfaces().Num(), 2);
    list.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, matA);
    list.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, matB);
    ASSERT_EQ(list.Surfaces().Num(), 3);
    EXPECT_EQ(list.Surfaces()[2].material, matB);
    EXPECT_EQ(list.Surfaces()[2].color[1], 1.0f);
    // Three pictures of four vertices come before it. Its indexes still start from 0, so the last
    // is 1 and not 13.
    EXPECT_EQ(list.Surfaces()[2].firstVert, 12);
    EXPECT_EQ(list.Indexes()[list.Indexes().Num() - 1], 1);  // relative to its own surface
}

TEST_F(GuiSurfaceListTest, CallerTrianglesAreClippedOrDropped) {
    vxDrawVert v[3];
    const float inside[3][2] = {{10, 10}, {20, 10}, {10, 20}};
    for (int i = 0; i < 3; i++) {
        v[i].position.Set(inside[i][0], inside[i][1], 0);
        v[i].texCoord.Set(0, 0);
    }
    const int tri[3] = {0, 1, 2};
    list.DrawStretchPicVerts(v, tri, 3, 3, matA, true, 0, 0, 640, 480);
    EXPECT_EQ(list.Verts().Num(), 3);
    EXPECT_EQ(list.Indexes().Num(), 3);
    // One corner past the left edge: clipped to a quad, two fan triangles.
    v[0].position.x = -10;
    list.Clear();
    // The corner (-10, 10) is replaced by the points where its two edges cross x = 0, namely (0,
    // 10) and (0, 15). With (20, 10) and (10, 20) that makes four vertices.
    list.DrawStretchPicVerts(v, tri, 3, 3, matA, true, 0, 0, 640, 480);
    EXPECT_EQ(list.Verts().Num(), 4);
    EXPECT_EQ(list.Indexes().Num(), 6);
    for (int i = 0; i < list.Verts().Num(); i++) {
        EXPECT_GE(list.Verts()[i].position.x, 0.0f);
    }
    // Entirely outside, or indexing past the vertices: nothing.
    for (vxDrawVert& each : v)
        each.position.x = -100;
    list.Clear();
    list.DrawStretchPicVerts(v, tri, 3, 3, matA, true, 0, 0, 640, 480);
    EXPECT_EQ(list.Indexes().Num(), 0);
    const int bad[3] = {0, 1, 7};
    list.DrawStretchPicVerts(v, bad, 3, 3, matA, true, 0, 0, 640, 480);
    EXPECT_EQ(list.Indexes().Num(), 0);
}

TEST_F(GuiSurfaceListTest, StringsFollowColourEscapesAndSkipSpaces) {
    const vxVec4 white(1, 1, 1, 0.5f);
    // The escape ^1 takes no cell. A stands at 100, the caret before the space is no escape and is
    // drawn at 108, the space advances past 116 and B lands at 124.
    tr.DrawSmallString(100, 50, "^1A^ B", white, false, matA);
    // A, the lone caret and B: three cells, the space left empty.
    ASSERT_EQ(list.Verts().Num(), 12);
    EXPECT_FLOAT_EQ(list.Verts()[0].position.x, 100);
    EXPECT_FLOAT_EQ(list.Verts()[4].position.x, 108);
    EXPECT_FLOAT_EQ(list.Verts()[8].position.x, 124);
    const vxVec4& red = *vxStr::ColorForIndex('1');
    // The starting white leaves no empty surface in front: the escape comes before the first
    // character, so surface 0 is already the red one and holds all twelve vertices.
    const guiSurface_t& first = list.Surfaces()[0];
    EXPECT_EQ(first.numVerts, 12);
    EXPECT_EQ(first.color[0], red.x);
    // The escape replaces the colour but keeps the alpha of the colour passed in.
    EXPECT_EQ(first.color[3], 0.5f);
    EXPECT_EQ(list.Surfaces()[list.Surfaces().Num() - 1].color[0], 1.0f);
    // The A's cell on the character sheet: row 4, column 1.
    EXPECT_FLOAT_EQ(list.Verts()[0].texCoord.x, 0.0625f);
    // The code of A is 65 = 4 * 16 + 1 on a sheet of 16 by 16 cells, so s is 1/16 and t is 4/16.
    EXPECT_FLOAT_EQ(list.Verts()[0].texCoord.y, 0.25f);
    list.Clear();
    // The first character lies above the screen and the second is a space, so neither may add
    // vertices.
    tr.DrawSmallChar(0, -17, 'A', matA);
    tr.DrawBigChar(0, 0, ' ', matA);
    EXPECT_EQ(list.Verts().Num(), 0);
}

}  // namespace
