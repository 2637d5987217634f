// The debug overlay drawn over a world view on llvmpipe: wireframes in each of their modes,
// open edges, normals with their numbers, entity boxes and listings, and the queued debug
// lines reaching the frame from the view drawing itself.
#include <cmath>
#include <memory>
#include <vector>

#include "core/geometry/Bounds.h"
#include "core/lib/Color.h"
#include "framework/System.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/renderer/backend/BackEndDrawTestSupport.h"
#include "tests/renderer/backend/DebugToolsTestSupport.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

using namespace debugToolsTest;

// A typical test builds quads given in pixel coordinates, hands them to the list with Add, sets
// one console variable, calls RunTools and reads the result back with Frame. The list, the view
// and the back end state hold plain pointers to a test's local objects, so tests that loop clear
// the list first, and several put the pointers back before they end.
class DebugToolsTest : public DebugToolsFixture {};

// A visible quad in the middle, a quad hidden behind a black occluder on the right and a quad
// facing away on the left; each mode wireframes its own share of them.
TEST_F(DebugToolsTest, WireframeModesDrawWhiteEdgesOfWhatTheyReachAndNothingElse) {
    // The modes widen step by step: 1 reaches what is visible, 2 adds what is hidden behind other
    // surfaces, and 3 adds what faces away.
    struct trisCase_t {
        int mode;
        bool visible, hidden, backFacing;
    };
    const trisCase_t cases[] = {
        {1, true, false, false},
        {2, true, true, false},
        {3, true, true, true},
    };
    for (const trisCase_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "r_showTris " << c.mode);
        // The entries point at the quads of the previous round, which went out of scope with it.
        list.clear();
        pixelQuad_t visible(200, 120, 440, 360, 0.0f);
        pixelQuad_t hidden(500, 150, 600, 330, 0.5f);
        pixelQuad_t backFacing(40, 150, 140, 330, 0.0f, true);
        visible.quad.Cache();  // one through the vertex cache, the others immediate
        // Nearer than the hidden quad (-0.5 against 0.5) and larger on every side, so it covers
        // that quad completely. It is filled but not added to the list, so the tool must draw no
        // edges for it.
        pixelQuad_t occluder(480, 100, 620, 380, -0.5f);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Fill(visible.quad, 0.25f);
        Fill(hidden.quad, 0.25f);
        Fill(backFacing.quad, 0.25f);
        Fill(occluder.quad, 0.0f);
        Add(&visible.quad.tri);
        Add(&hidden.quad.tri);
        Add(&backFacing.quad.tri);
        cvarSystem->SetCVarString("r_showTris", c.mode == 1 ? "1" : c.mode == 2 ? "2" : "3");
        // Zeroed after the setup, so that the count checked at the end belongs to this one run of
        // the tools.
        backEnd.counters = backEndState_t::counters_t();
        RunTools();
        const std::vector<unsigned char> frame = Frame();

        std::vector<segment_t> allowed;
        visible.Edges(allowed);
        if (c.hidden) {
            hidden.Edges(allowed);
        }
        if (c.backFacing) {
            backFacing.Edges(allowed);
        }
        int white, stray;
        CountColour(frame, 255, 255, 255, allowed, white, stray);
        // The visible quad alone has four sides of 240 pixels and a diagonal over 240 columns,
        // about 1200 pixels, so the limit holds even in mode 1.
        EXPECT_GT(white, 1000);
        EXPECT_EQ(stray, 0) << "white pixels off the expected edges";
        EXPECT_TRUE(ColourNear(frame, 320, 120, 255, 255, 255)) << "bottom side";
        EXPECT_TRUE(ColourNear(frame, 200, 240, 255, 255, 255)) << "left side";
        EXPECT_TRUE(ColourNear(frame, 320, 240, 255, 255, 255)) << "diagonal";
        // The point is on the hidden quad's bottom side and not in its middle. The result is
        // compared with the flag, so the edge must be absent in mode 1 as well as present in the
        // others.
        EXPECT_EQ(ColourNear(frame, 550, 150, 255, 255, 255), c.hidden) << "hidden quad";
        EXPECT_EQ(ColourNear(frame, 40, 240, 255, 255, 255), c.backFacing) << "back-facing quad";
        // Inside the triangles the fill is left alone.
        EXPECT_EQ(frame[(200 * WIDTH + 260) * 4], 64);
        // The state the tool leaves.
        EXPECT_EQ(glState.cullMode, CT_FRONT_SIDED);
        // Left set, this bit would turn the filled drawing that follows into outlines.
        EXPECT_EQ(glState.stateBits & GLSTATE_POLYMODE_LINE, 0u);
        // Mode 1 also counts 3: the hidden and the back-facing quad are submitted, and they are
        // rejected only during rasterization.
        EXPECT_EQ(backEnd.counters.drawElements, 3) << "one per surface drawn";
    }
}

TEST_F(DebugToolsTest, WithEveryToolOffTheFrameIsUnchanged) {
    pixelQuad_t visible(200, 120, 440, 360, 0.0f);
    Fill(visible.quad, 0.25f);
    Add(&visible.quad.tri);
    const std::vector<unsigned char> before = Frame();
    testCommon.Reset();
    RunTools();
    EXPECT_EQ(Frame(), before);
    // Even with nothing to show, a run prints exactly one line containing the dashes. The output
    // was reset just before, so text from the setup does not count.
    EXPECT_EQ(Lines(testCommon.printed, "----------").size(), 1u) << testCommon.printed;
}

TEST_F(DebugToolsTest, NothingIsDrawnOrPrintedWhileMultiThreadedOrForAViewWithoutEntities) {
    pixelQuad_t visible(200, 120, 440, 360, 0.0f);
    Add(&visible.quad.tri);
    // A wireframe mode that reaches everything and a queued line make sure there would be
    // something to draw if either early exit were missing.
    cvarSystem->SetCVarString("r_showTris", "3");
    RB_AddDebugLine(colorRed, vxVec3(-0.5f, 0, 0), vxVec3(0.5f, 0, 0), 0, false);
    const std::vector<unsigned char> before = Frame();
    for (int c = 0; c < 2; c++) {
        // Each round breaks one condition only: the first is multi-threaded with an entity in the
        // chain, the second is single-threaded with an empty chain.
        multithreadActive = c == 0;
        view.entityChain = c == 0 ? &entity : nullptr;
        testCommon.Reset();
        RunTools();
        EXPECT_EQ(Frame(), before) << "case " << c;
        EXPECT_EQ(testCommon.printed, "") << "case " << c;
    }
}

// Each shading tool over a black frame: the colour it gives the quad's inside.
TEST_F(DebugToolsTest, ShadingToolsTintTheSurfaceByItsVertexData) {
    struct shadeCase_t {
        const char* name;
        const char* variable;
        const char* value;
        int texCoords;  // 0 as made, 1 all equal, 2 mirrored in s
        bool unsmoothed;
        int r, g, b;
    };
    // The vector colours follow 64 + 64 * component: the tangent (1, 0, 0) gives 128, 64, 64. The
    // polarity and unsmoothed tints are one channel at half strength, 128, while vertex colours
    // come through unchanged. A smoothed surface gets no tint and stays black.
    const shadeCase_t cases[] = {
        {"polarity, negative area", "r_showTexturePolarity", "1", 0, false, 128, 0, 0},
        {"polarity, no area", "r_showTexturePolarity", "1", 1, false, 0, 0, 128},
        {"polarity, positive area", "r_showTexturePolarity", "1", 2, false, 0, 128, 0},
        {"first tangent", "r_showTangentSpace", "1", 0, false, 128, 64, 64},
        {"second tangent", "r_showTangentSpace", "2", 0, false, 64, 128, 64},
        {"normal", "r_showTangentSpace", "3", 0, false, 64, 64, 128},
        {"vertex colour", "r_showVertexColor", "1", 0, false, 10, 200, 30},
        {"unsmoothed tangents", "r_showUnsmoothedTangents", "1", 0, true, 0, 128, 0},
        {"smoothed tangents", "r_showUnsmoothedTangents", "1", 0, false, 0, 0, 0},
    };
    vxMaterial unsmoothed;
    unsmoothed.unsmoothedTangents = true;
    for (const shadeCase_t& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        // Built anew for each case, because the texture coordinates are changed in place below.
        pixelQuad_t quad(200, 120, 440, 360, 0.0f);
        for (vxDrawVert& v : quad.quad.verts) {
            v.normal.Set(0, 0, 1);
            v.tangents[0].Set(1, 0, 0);
            v.tangents[1].Set(0, 1, 0);
            v.color[0] = 10;
            v.color[1] = 200;
            v.color[2] = 30;
            if (c.texCoords == 1) {
                // With one coordinate for all four corners the triangles have no area in texture
                // space, which is the blue case.
                v.texCoord.Set(0.5f, 0.5f);
            } else if (c.texCoords == 2) {
                // Mirroring s reverses the winding in texture space and so flips the sign of the
                // area.
                v.texCoord.x = 1.0f - v.texCoord.x;
            }
        }
        Add(&quad.quad.tri)->material = c.unsmoothed ? &unsmoothed : whiteMaterial;
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cvarSystem->SetCVarString(c.variable, c.value);
        RunTools();
        // Switched off again at once, so that the next case sees its own tool alone.
        cvarSystem->SetCVarString(c.variable, "0");
        const std::vector<unsigned char> frame = Frame();
        const int inside[2][2] = {{260, 200}, {400, 320}};  // one point in each triangle
        for (const int* at : inside) {
            const unsigned char* p = &frame[(at[1] * WIDTH + at[0]) * 4];
            EXPECT_NEAR(p[0], c.r, 1) << at[0] << ", " << at[1];
            EXPECT_NEAR(p[1], c.g, 1) << at[0] << ", " << at[1];
            EXPECT_NEAR(p[2], c.b, 1) << at[0] << ", " << at[1];
        }
        EXPECT_EQ(frame[(60 * WIDTH + 60) * 4 + 1], 0) << "outside the quad";
    }
}

// Texture axes from each triangle's centre (s grows along x, t along y); lines from each
// vertex's dominant triangle's centre back to the vertex.
TEST_F(DebugToolsTest, TextureVectorsAndDominantTriangles) {
    pixelQuad_t quad(200, 120, 440, 360, 0.0f);
    vxPlane facePlanes[2];
    facePlanes[0].SetNormal(vxVec3(0, 0, 1));
    facePlanes[1].SetNormal(vxVec3(0, 0, 1));
    facePlanes[0].d = facePlanes[1].d = 0.0f;
    quad.quad.tri.facePlanes = facePlanes;
    Add(&quad.quad.tri);
    cvarSystem->SetCVarString("r_showTextureVectors", "0.25");
    RunTools();
    std::vector<unsigned char> frame = Frame();
    // The first triangle's centre is (280, 200), the second's (360, 280); 0.25 is 80 columns, 60 rows.
    EXPECT_TRUE(ColourNear(frame, 320, 200, 255, 0, 0)) << "s axis";
    // The checked points lie inside the axes and not at their ends: row 240 is 40 of the 60 rows
    // up from the centre at row 200.
    EXPECT_TRUE(ColourNear(frame, 280, 240, 0, 255, 0)) << "t axis";
    EXPECT_TRUE(ColourNear(frame, 400, 280, 255, 0, 0)) << "second triangle's s axis";
    // Column 240 is 40 columns left of the centre. An axis drawn to both sides would reach it.
    EXPECT_FALSE(ColourNear(frame, 240, 200, 255, 0, 0)) << "behind the centre";
    cvarSystem->SetCVarString("r_showTextureVectors", "0");

    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    dominantTri_t dominant[4];
    memset(static_cast<void*>(dominant), 0, sizeof(dominant));
    // Each vertex has its own entry, and the vertex itself is the triangle's first corner. Vertex
    // 0 therefore gets the centre (280, 200), and its line back to (200, 120) passes (240, 160).
    // Vertex 3 gets (360, 280), and its line to (440, 360) passes (400, 320).
    for (dominantTri_t& d : dominant) {
        d.vert2 = 1;
        d.vert3 = 2;
    }
    quad.quad.tri.dominantTris = dominant;
    cvarSystem->SetCVarString("r_showDominantTri", "1");
    RunTools();
    frame = Frame();
    EXPECT_TRUE(ColourNear(frame, 240, 160, 255, 255, 0)) << "vertex 0 from the centre of (0, 1, 2)";
    EXPECT_TRUE(ColourNear(frame, 400, 320, 255, 255, 0)) << "vertex 3 from the centre of (3, 1, 2)";
    // For the two vertices on the diagonal the triangle collapses onto it, with centres at (360,
    // 200) and (280, 280). Their lines run from there outwards to the corners, so the diagonal's
    // middle stays empty.
    EXPECT_FALSE(ColourNear(frame, 320, 240, 255, 255, 0)) << "no line along the diagonal";
}

TEST_F(DebugToolsTest, EdgesShowOnlyUnmatchedSidesInYellow) {
    // The quad's diagonal is shared by its two triangles; a lone triangle shows all three sides.
    pixelQuad_t quad(100, 120, 300, 360, 0.0f);
    testQuad_t lone(Column(400), Row(120), Column(600), Row(360), 0.0f);
    // Keeps only the first of the quad's two triangles, with corners (400, 120), (600, 120) and
    // (400, 360), so its slanted side has no partner.
    lone.tri.numIndexes = 3;
    Add(&quad.quad.tri);
    Add(&lone.tri);
    cvarSystem->SetCVarString("r_showEdges", "1");
    RunTools();
    const std::vector<unsigned char> frame = Frame();
    EXPECT_TRUE(ColourNear(frame, 200, 120, 255, 255, 0)) << "quad side";
    EXPECT_TRUE(ColourNear(frame, 300, 240, 255, 255, 0)) << "quad side";
    // (200, 240) is the middle of the quad's diagonal. Both triangles use that edge, so it counts
    // as matched.
    EXPECT_FALSE(ColourNear(frame, 200, 240, 255, 255, 0)) << "shared diagonal";
    EXPECT_TRUE(ColourNear(frame, 500, 120, 255, 255, 0)) << "lone triangle's bottom";
    EXPECT_TRUE(ColourNear(frame, 400, 240, 255, 255, 0)) << "lone triangle's left";
    EXPECT_TRUE(ColourNear(frame, 500, 240, 255, 255, 0)) << "lone triangle's diagonal";
}

TEST_F(DebugToolsTest, NormalsHaveTheirLengthAndANegativeLengthNumbersTheGeometry) {
#if defined(__SANITIZE_ADDRESS__)
    // After this drawing the leak checker's thread tracer crashes (signal 11 inside the
    // sanitizer, with the test passed): the release tree runs it.
    GTEST_SKIP() << "the leak checker's tracer crashes after the numbered drawing";
#endif
    // One vertex row: normals along +x, tangents along +y and -y.
    testQuad_t quad(Column(320), Row(240), Column(320), Row(240), 0.0f);
    // All four vertices sit on pixel (320, 240), so every normal and tangent starts there and the
    // lengths can be read straight off the frame.
    for (vxDrawVert& v : quad.verts) {
        v.normal.Set(1, 0, 0);
        v.tangents[0].Set(0, 0.5f, 0);
        v.tangents[1].Set(0, -0.5f, 0);
    }
    Add(&quad.tri);
    for (const char* value : {"0.25", "-0.25"}) {
        SCOPED_TRACE(value);
        // The sign only switches the numbers on. The length is the magnitude, so the checks on the
        // lines are the same for both values.
        const bool numbered = value[0] == '-';
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cvarSystem->SetCVarString("r_showNormals", value);
        RunTools();
        const std::vector<unsigned char> frame = Frame();
        // 0.25 clip units along x is 80 pixels; the tangents are half as long in y (0.125 = 30 rows).
        EXPECT_TRUE(ColourNear(frame, 340, 240, 0, 0, 255)) << "normal";
        EXPECT_TRUE(ColourNear(frame, 398, 240, 0, 0, 255) || numbered) << "normal's end, where no number covers it";
        // The normal ends at column 320 + 80 = 400, so 398 is just inside it and 410 is outside.
        EXPECT_FALSE(ColourNear(frame, 410, 240, 0, 0, 255)) << "past the normal's end";
        // 25 of the first tangent's 30 rows above the start; the second tangent is checked the
        // same distance below.
        EXPECT_TRUE(ColourNear(frame, 320, 265, 255, 0, 0)) << "first tangent";
        EXPECT_TRUE(ColourNear(frame, 320, 215, 0, 255, 0)) << "second tangent";
        int white, cyan, stray;
        CountColour(frame, 255, 255, 255, {}, white, stray);
        CountColour(frame, 0, 255, 255, {}, cyan, stray);
        EXPECT_EQ(white > 0, numbered) << "vertex numbers";
        EXPECT_EQ(cyan > 0, numbered) << "triangle numbers";
    }
}

TEST_F(DebugToolsTest, ViewEntitiesAreListedByIndexOrOutlined) {
    vxRenderEntityLocal first, second;
    first.index = 3;
    second.index = 7;
    // Copies of the fixture's entity, so they keep its other settings and differ only in the
    // definition and the link.
    viewEntity_t a = entity, b = entity;
    a.entity = &first;
    b.entity = &second;
    a.next = &b;
    b.next = &entity;  // the world's own entry has no definition
    view.entityChain = &a;
    cvarSystem->SetCVarString("r_showViewEntitys", "2");
    const std::vector<unsigned char> before = Frame();
    testCommon.Reset();
    RunTools();
    // The numbers are the definitions' index fields in chain order. The chain's third entry has no
    // definition and must be skipped without printing anything.
    EXPECT_NE(testCommon.printed.find("view entities: 3 7 \n"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(Frame(), before);

    // A box outlined in the current colour; cleared bounds outline nothing.
    vxBounds box(vxVec3(Column(200), Row(120), 0), vxVec3(Column(440), Row(360), 0.5f));
    vxBounds cleared;
    cleared.Clear();
    // With the depth function at always and the test off, nothing already in the depth buffer can
    // hide part of the box.
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    qgl.Disable(GL_DEPTH_TEST);
    bgl.Color3f(1, 1, 0);
    RB_OutlineValidBounds(cleared);
    EXPECT_EQ(Frame(), before);
    RB_OutlineValidBounds(box);
    const std::vector<unsigned char> frame = Frame();
    std::vector<segment_t> sides;
    // The near and the far face of the box differ only in z, and without perspective they fall on
    // the same four sides, so the edges of one quad describe the whole outline.
    pixelQuad_t(200, 120, 440, 360, 0).Edges(sides);
    // Edges adds the diagonal last, which is what makes removing the final segment correct.
    sides.pop_back();  // a box has no diagonal
    int yellow, stray;
    CountColour(frame, 255, 255, 0, sides, yellow, stray);
    // Four sides of 240 pixels make about 960.
    EXPECT_GT(yellow, 900);
    EXPECT_EQ(stray, 0);
}

// Two lights of the view's world and one that is not in it; the view stands inside the second.
TEST_F(DebugToolsTest, LightVolumesAreListedAndFromTwoDrawnAsBlueVolumesWithOutlinesFromThree) {
    // The lights outlive the world, which only lists them here.
    vxRenderLightLocal first, second, stranger;
    vxRenderWorldLocal world;
    world.lightDefs.Append(&first);
    world.lightDefs.Append(&second);
    view.world = &world;
    pixelQuad_t volume(200, 120, 440, 360, 0.0f);
    // Only the first light is given a volume here, so the blue and the outlines checked below come
    // from it.
    first.frustumTris = &volume.quad.tri;
    viewLight_t lights[3];
    memset(static_cast<void*>(lights), 0, sizeof(lights));
    vxRenderLightLocal* defs[3] = {&first, &second, &stranger};
    for (int i = 0; i < 3; i++) {
        lights[i].light = defs[i];
        lights[i].next = i < 2 ? &lights[i + 1] : nullptr;
    }
    lights[1].viewInside = true;
    view.lightChain = lights;
    std::vector<segment_t> edges;
    volume.Edges(edges);
    struct lightsCase_t {
        const char* value;
        int blue;  // inside the volume
        bool outlined;
    };
    // The values build on each other: 1 only prints, 2 also tints the volume with a quarter of
    // full blue, 0.25 * 255 = 64, and 3 adds the white edges.
    for (const lightsCase_t& c :
         {lightsCase_t{"1", 0, false}, lightsCase_t{"2", 64, false}, lightsCase_t{"3", 64, true}}) {
        SCOPED_TRACE(c.value);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cvarSystem->SetCVarString("r_showLights", c.value);
        testCommon.Reset();
        RunTools();
        // Each light prints as its position in the world's lightDefs: 0 for the first, [1] in
        // brackets because the view is inside the second, and -1 for the stranger, which is not in
        // that list. It still counts towards the total.
        EXPECT_NE(testCommon.printed.find("volumes: 0 [1] -1  = 3 total\n"), std::string::npos) << testCommon.printed;
        const std::vector<unsigned char> frame = Frame();
        EXPECT_NEAR(frame[(200 * WIDTH + 260) * 4 + 2], c.blue, 1);
        EXPECT_EQ(frame[(60 * WIDTH + 60) * 4 + 2], 0) << "outside the volume";
        int white, stray;
        CountColour(frame, 255, 255, 255, edges, white, stray);
        EXPECT_EQ(white > 0, c.outlined);
        EXPECT_EQ(stray, 0);
    }
    // The chain lives on this test's stack, so the fixture's view must not keep pointing at it.
    view.lightChain = nullptr;
}

// A shadow volume's side: the triangle with one far (odd) vertex carries the silhouette edge
// between its two near ones; the other triangle of the side adds nothing.
TEST_F(DebugToolsTest, SilhouettesAddDarkRedEdgesOverABlackWireframe) {
    pixelQuad_t surface(200, 120, 440, 360, 0.0f);
    Fill(surface.quad, 0.25f);
    Add(&surface.quad.tri);
    // The pointer into the list is taken after the last Add, since a growing list may move its
    // storage.
    view.surfaces = list.data();
    view.numSurfaces = 1;
    // Even vertices are near ones and odd vertices far ones. Here 0 and 2 are the bottom corners,
    // and 1 and 3 the top corners above them.
    const vxVec4 shadowVerts[4] = {vxVec4(Column(100), Row(60), 0, 1), vxVec4(Column(100), Row(420), 0, 1),
                                   vxVec4(Column(540), Row(60), 0, 1), vxVec4(Column(540), Row(420), 0, 1)};
    // The triangle 0, 2, 1 has a single odd vertex, so its edge 0-2 is on the silhouette. The
    // triangle 2, 3, 1 has two odd vertices and only one near one, so it gives no edge.
    int32_t shadowIndexes[6] = {0, 2, 1, 2, 3, 1};
    triSurf_t shadow;
    memset(static_cast<void*>(&shadow), 0, sizeof(shadow));
    shadow.numVerts = 4;
    shadow.numIndexes = 6;
    shadow.indexes = shadowIndexes;
    shadow.shadowCache = vertexCache.AllocFrameTemp(shadowVerts, sizeof(shadowVerts));
    drawSurf_t shadowSurf = MakeSurf(&shadow, &view.worldEntity);
    viewLight_t light;
    memset(static_cast<void*>(&light), 0, sizeof(light));
    light.shadowsOthers = &shadowSurf;
    view.lightChain = &light;
    cvarSystem->SetCVarString("r_showSilhouette", "1");
    RunTools();
    const std::vector<unsigned char> frame = Frame();
    std::vector<segment_t> silhouette = {{100, 60, 540, 60}};
    int red, stray;
    CountColour(frame, 128, 0, 0, silhouette, red, stray);
    // The edge runs from column 100 to column 540, 440 pixels, and the stray count proves that the
    // volume's other sides were not drawn.
    EXPECT_GT(red, 400) << "the edge from vertex 0 to vertex 2";
    EXPECT_EQ(stray, 0) << "no other edge of the volume";
    EXPECT_TRUE(ColourNear(frame, 320, 240, 0, 0, 0)) << "black wireframe over the surface's diagonal";
    EXPECT_EQ(frame[(200 * WIDTH + 260) * 4], 64) << "the surface's inside stays";
    view.lightChain = nullptr;
}

// A world whose every trace hits one point of one material, and that records the texts asked for.
class vxLabelWorld : public vxRenderWorldDouble {
public:
    // Keeps the end points for the test to check and answers from the hit flag. The zeroed trace
    // leaves the entity null, so the caller finds a material but no model to name. The method is
    // const, which is why start and end are mutable.
    bool TraceAll(modelTrace_t& trace, const vxVec3& from, const vxVec3& to, bool, bool, float) const override {
        start = from;
        end = to;
        memset(static_cast<void*>(&trace), 0, sizeof(trace));
        trace.fraction = hit ? 0.5f : 1.0f;
        trace.point = vxVec3(100, 0, 50);
        trace.material = material;
        return hit;
    }
    void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3&,
                  const int align, const int lifetime, bool depthTest) override {
        texts.push_back({text, origin, scale, color, align, lifetime, depthTest});
    }
    struct text_t {
        std::string text;
        vxVec3 origin;
        float scale;
        vxVec4 color;
        int align, lifetime;
        bool depthTest;
    };
    bool hit = true;
    const vxMaterial* material = nullptr;
    mutable vxVec3 start, end;
    std::vector<text_t> texts;
};

TEST_F(DebugToolsTest, SurfaceInformationLabelsTheMaterialUnderTheCrosshair) {
    vxMaterial material;
    // Gives the material the name that the label is expected to show.
    vxDeclRecordDouble record(&material, "textures/test/wall", DECL_MATERIAL, 1);
    vxLabelWorld world;
    world.material = &material;
    view.renderView.viewOrigin = vxVec3(1, 2, 3);
    view.renderView.viewAxis = mat3Identity;
    viewDef_t* savedView = tr.primaryView;
    vxRenderWorld* savedWorld = tr.primaryWorld;
    tr.primaryView = &view;
    tr.primaryWorld = &world;
    cvarSystem->SetCVarString("r_showSurfaceInfo", "1");
    RunTools();
    // The trace starts 16 units ahead of the eye, at 1 + 16 = 17, and runs 1000 units along the
    // view's forward row, to 1017. With the identity axis forward is +x, so z stays at 3.
    EXPECT_FLOAT_EQ(world.start.x, 17.0f);
    EXPECT_FLOAT_EQ(world.end.x, 1017.0f);
    EXPECT_FLOAT_EQ(world.end.z, 3.0f);
    ASSERT_EQ(world.texts.size(), 1u) << "no entity, so no model name";
    const vxLabelWorld::text_t& label = world.texts[0];
    EXPECT_EQ(label.text, "textures/test/wall");
    // The label takes its height from the traced point (100, 0, 50) and not from the eye.
    EXPECT_FLOAT_EQ(label.origin.z, 50.0f);
    EXPECT_FLOAT_EQ(label.scale, 0.35f);
    EXPECT_EQ(label.color, colorBlue);
    EXPECT_EQ(label.align, 1);
    EXPECT_EQ(label.lifetime, 0);
    EXPECT_FALSE(label.depthTest);

    world.texts.clear();
    world.hit = false;
    RunTools();
    EXPECT_TRUE(world.texts.empty()) << "a miss labels nothing";
    // The variable is switched off and both globals are put back, because view belongs to the
    // fixture and world to this test, and neither may be reached after they are gone.
    cvarSystem->SetCVarString("r_showSurfaceInfo", "0");
    tr.primaryView = savedView;
    tr.primaryWorld = savedWorld;
}

// While the render thread runs the back end's tools are off: the front end queues the labels.
TEST_F(DebugToolsTest, TheFrontEndLabelsTheSurfaceOnlyWhileMultiThreaded) {
    vxMaterial material;
    vxDeclRecordDouble record(&material, "textures/test/wall", DECL_MATERIAL, 1);
    vxLabelWorld world;
    world.material = &material;
    viewDef_t* savedView = tr.primaryView;
    vxRenderWorld* savedWorld = tr.primaryWorld;
    tr.primaryView = &view;
    tr.primaryWorld = &world;
    struct labelCase_t {
        bool info, threaded;
        size_t texts;
    };
    // Labels need both conditions. With the information on but no render thread the front end
    // queues nothing, since the back end's own tool does it then, and a second label would double
    // the first.
    for (const labelCase_t& c :
         {labelCase_t{true, true, 1}, labelCase_t{true, false, 0}, labelCase_t{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "info " << c.info << " threaded " << c.threaded);
        world.texts.clear();
        cvarSystem->SetCVarString("r_showSurfaceInfo", c.info ? "1" : "0");
        multithreadActive = c.threaded;
        const std::vector<unsigned char> before = Frame();
        // Called directly and not through RunTools, so a text recorded here can only come from the
        // front end's path.
        R_LabelSurfaceUnderCrosshair();
        EXPECT_EQ(world.texts.size(), c.texts);
        EXPECT_EQ(Frame(), before) << "no GL drawing";
    }
    multithreadActive = false;
    cvarSystem->SetCVarString("r_showSurfaceInfo", "0");
    tr.primaryView = savedView;
    tr.primaryWorld = savedWorld;
}

TEST_F(DebugToolsTest, CoverViewportFillsTheViewportAndKeepsTheState) {
    // A projection that would show the eye-space polygon only in part, were it not large enough.
    float projection[16];
    SetIdentity(projection);
    // Matrices are column-major, so element 11 is the factor of z in w. At z = -10 w becomes 10,
    // and a half width of 20 divides down to 2, twice what is needed to cover -1 to 1.
    projection[11] = -1.0f;  // w = -z: the polygon at z -10 lands at x, y = +-2
    projection[15] = 0.0f;
    projection[10] = 0.0f;  // every depth in the middle of the range
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(projection);
    qgl.MatrixMode(GL_MODELVIEW);
    float shifted[16];
    SetIdentity(shifted);
    // If this translation stayed in force, the polygon would move by 100 / 10 = 10 clip units and
    // miss the view entirely, so the pixel count proves that the matrix was replaced.
    shifted[12] = 100.0f;  // replaced by identity inside, restored after
    qgl.LoadMatrixf(shifted);
    // Depth test and a scissor of 10 by 10 pixels are both on beforehand, so covering the whole
    // frame shows that the call gets past them.
    qgl.Enable(GL_DEPTH_TEST);
    qgl.Enable(GL_SCISSOR_TEST);
    qgl.Scissor(0, 0, 10, 10);
    qgl.Color4f(0, 1, 0, 1);
    RB_CoverViewport();
    qgl.Disable(GL_SCISSOR_TEST);
    const std::vector<unsigned char> frame = Frame();
    int green, stray;
    CountColour(frame, 0, 255, 0, {}, green, stray);
    EXPECT_EQ(green, WIDTH * HEIGHT) << "through the scissor and the depth test";
    float m[16];
    // Element 12 is the x translation set above; finding it again shows that the caller's
    // modelview matrix was put back.
    qgl.GetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 100.0f);
    GLint depthTest = 0;
    qgl.GetIntegerv(GL_DEPTH_TEST, &depthTest);
    EXPECT_EQ(depthTest, 1);
}

// Through the view drawing itself: the overlay runs after the view's own passes.
TEST_F(DebugToolsTest, TheViewDrawingEndsWithTheOverlay) {
    pixelQuad_t visible(200, 120, 440, 360, 0.0f);
    Add(&visible.quad.tri);
    // The view drawing uses the image manager's built-in images, so they are created here if no
    // earlier test has done so.
    if (!imageManager->whiteImage) {
        imageManager->Init();
    }
    vxRenderWorldLocal world;
    // Queued through the world's interface, as a caller outside the renderer would do it. The line
    // has to travel through the debug table to the overlay at the end of the view drawing.
    world.DebugLine(colorRed, vxVec3(Column(100), Row(60), 0), vxVec3(Column(540), Row(60), 0), 0, false);
    // RB_DrawView takes its surfaces from the view, so the list is attached to it here; RunTools
    // is not used in this test.
    view.surfaces = list.data();
    view.numSurfaces = static_cast<int>(list.size());
    tr.backEndRenderer = BE_ARB2;
    tr.backEndRendererMaxLight = 999.0f;
    tr.viewportOffset[0] = tr.viewportOffset[1] = 0;
    cvarSystem->SetCVarString("r_showTris", "2");
    drawViewCommand_t cmd = {RC_DRAW_VIEW, nullptr, &view};
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    RB_DrawView(&cmd);
    const std::vector<unsigned char> frame = Frame();
    EXPECT_TRUE(ColourNear(frame, 320, 60, 255, 0, 0)) << "debug line";
    EXPECT_TRUE(ColourNear(frame, 200, 240, 255, 255, 255)) << "wireframe";
    // Forty rows above the line nothing may be red, which rules out a red frame passing the first
    // check.
    EXPECT_FALSE(ColourNear(frame, 320, 100, 255, 0, 0)) << "away from the line";
}

}  // namespace
