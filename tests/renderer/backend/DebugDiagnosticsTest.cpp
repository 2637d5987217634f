// The lighting, overdraw and screen diagnostics: the pixel maths of the intensity view, the
// gamma charts and the test-image quad on their own, then on llvmpipe the light and shadow
// counts from the stencil buffer with their reports, the overdraw material's surface lists,
// the screen views and the test image and video over a 2D view.
#include <cstring>
#include <string>

#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/DebugDiagnostics.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/backend/DebugToolsTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

using namespace debugToolsTest;

TEST(DebugDiagnosticsMaths, IntensityTurnsDarkRedMiddleGreenAndBrightBlue) {
    struct intensityCase_t {
        uint8_t in[3];
        uint8_t out[3];
    };
    // Up to 127 the largest channel m gives red 2 x (128 - m) and green 2 x m: 64 gives 128 and
    // 128. From 128 on it gives green 2 x (255 - m) and blue 2 x (m - 128): 192 gives 126 and 128.
    const intensityCase_t cases[] = {
        {{0, 0, 0}, {255, 0, 0}},         // 2 x 128 held to 255
        {{255, 10, 10}, {0, 0, 254}},     //
        {{100, 127, 20}, {2, 254, 0}},    // the largest channel decides
        {{128, 0, 0}, {0, 254, 0}},       // first of the bright half
        {{20, 1, 64}, {128, 128, 0}},     //
        {{0, 200, 255}, {0, 0, 254}},     //
        {{192, 192, 192}, {0, 126, 128}}  //
    };
    for (const intensityCase_t& c : cases) {
        // No case expects a 1, so a channel that is left unwritten fails.
        uint8_t out[3] = {1, 1, 1};
        RB_IntensityColour(c.in, out);
        SCOPED_TRACE(testing::Message() << int(c.in[0]) << " " << int(c.in[1]) << " " << int(c.in[2]));
        EXPECT_EQ(out[0], c.out[0]);
        EXPECT_EQ(out[1], c.out[1]);
        EXPECT_EQ(out[2], c.out[2]);
    }
}

// Pixel (x, y) of a chart, row 0 at the bottom.
const uint8_t* ChartPixel(const std::vector<uint8_t>& chart, int x, int y) {
    // Four bytes a pixel. The pointer leads into the caller's vector and holds as long as that is
    // neither resized nor destroyed.
    return &chart[(static_cast<size_t>(y) * GAMMA_CHART_SIZE + x) * 4];
}

TEST(DebugDiagnosticsMaths, GammaChartBandsCarryTheirChannelsInSteps) {
    // The filler 77 is not among the expected values, so pixels the builder skips show up.
    std::vector<uint8_t> chart(GAMMA_CHART_SIZE * GAMMA_CHART_SIZE * 4, 77);
    RB_BuildGammaChart(chart.data());
    // Each block is one and a half times as bright as the one before: 64, 96, 144, 216.
    const int greys[4] = {64, 96, 144, 216};
    for (int k = 0; k < 4; k++) {
        // Blocks are 128 columns wide and bands 64 rows high, so row 10 lies in band 0 and column
        // 128 * k + 5 in block k.
        const uint8_t* p = ChartPixel(chart, 128 * k + 5, 10);
        EXPECT_EQ(p[0], greys[k]) << "band 0, block " << k;
        EXPECT_EQ(p[1], greys[k]);
        EXPECT_EQ(p[2], greys[k]);
    }
    // Band 5 (rows 320 to 383) is red and blue; the solid half below, the checkerboard above.
    for (int k = 0; k < 4; k++) {
        const uint8_t* solid = ChartPixel(chart, 128 * k + 64, 330);
        EXPECT_EQ(solid[0], 32 + 64 * k) << "block " << k;
        EXPECT_EQ(solid[1], 0);
        EXPECT_EQ(solid[2], 32 + 64 * k);
        const uint8_t* a = ChartPixel(chart, 128 * k + 64, 360);
        const uint8_t* right = ChartPixel(chart, 128 * k + 65, 360);
        const uint8_t* up = ChartPixel(chart, 128 * k + 64, 361);
        const uint8_t* diagonal = ChartPixel(chart, 128 * k + 65, 361);
        // The two levels add up to twice the solid level less one, for block 0 2 x 32 - 1 = 63, so
        // the checkerboard averages half a step below the solid half it is compared with.
        EXPECT_EQ(a[0] + right[0], 63 + 128 * k) << "neighbours across hold the two levels";
        EXPECT_NE(a[0], right[0]);
        EXPECT_EQ(right[0], up[0]) << "and so do neighbours up";
        EXPECT_EQ(a[0], diagonal[0]);
        EXPECT_EQ(a[1], 0);
    }
    // Column 300 is in block 2 (256 to 383) and row 80 in band 1 (64 to 127).
    EXPECT_EQ(ChartPixel(chart, 300, 80)[0], 32 + 64 * 2) << "band 1 is red only";
    EXPECT_EQ(ChartPixel(chart, 300, 80)[1], 0);
    EXPECT_EQ(ChartPixel(chart, 300, 80)[2], 0);
}

TEST(DebugDiagnosticsMaths, GammaBiasChartShiftsEachBandByTen) {
    std::vector<uint8_t> chart(GAMMA_CHART_SIZE * GAMMA_CHART_SIZE * 4, 0);
    RB_BuildGammaBiasChart(chart.data());
    // The bias is 10 x (band - 4) on top of 64, 96, 144 and 216: band 0 takes away 40, so 64
    // becomes 24, and band 7 adds 30, so 216 becomes 246.
    const int band0[4] = {24, 56, 104, 176};
    const int band7[4] = {94, 126, 174, 246};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(ChartPixel(chart, 128 * k + 3, 0)[0], band0[k]) << "block " << k;
        // The last column and top row of the block, where an error of one in the block or band
        // bounds would show.
        EXPECT_EQ(ChartPixel(chart, 128 * k + 127, 63)[2], band0[k]);
        EXPECT_EQ(ChartPixel(chart, 128 * k, 7 * 64 + 10)[1], band7[k]);
        EXPECT_EQ(ChartPixel(chart, 128 * k, 4 * 64)[0], static_cast<int>(64 * std::pow(1.5, k)))
            << "band 4 has no bias";
    }
}

TEST(DebugDiagnosticsMaths, TestImageQuadKeepsTheImagesProportionsOnScreen) {
    struct quadCase_t {
        bool video;
        int w, h, windowW, windowH;
        float x0, x1, y1;
    };
    // The larger side of the image gets half the window's height and the quad is centred on x =
    // 0.5. For 256 x 128 at 640 x 480 the width is 0.5 x 480 / 640 = 0.375, hence 0.3125 to
    // 0.6875, and the height 0.5 x 128 / 256 = 0.25. For 64 x 128 the height stays 0.5 and the
    // width halves to 0.1875.
    const quadCase_t cases[] = {
        {true, 64, 16, 640, 480, 0.25f, 0.75f, 0.5f},         // a video's frame has its fixed place
        {false, 256, 256, 640, 480, 0.3125f, 0.6875f, 0.5f},  // square: 3/4 as wide as high
        {false, 256, 128, 640, 480, 0.3125f, 0.6875f, 0.25f}, {false, 64, 128, 640, 480, 0.40625f, 0.59375f, 0.5f},
        {false, 128, 128, 480, 480, 0.25f, 0.75f, 0.5f},
    };
    for (const quadCase_t& c : cases) {
        const testImageQuad_t q = RB_TestImageQuad(c.video, c.w, c.h, c.windowW, c.windowH);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.video ? " video" : ""));
        EXPECT_FLOAT_EQ(q.x0, c.x0);
        EXPECT_FLOAT_EQ(q.x1, c.x1);
        EXPECT_FLOAT_EQ(q.y1, c.y1);
    }
    const testImageQuad_t none = RB_TestImageQuad(false, 0, 0, 640, 480);
    // This also fails if a division of zero by zero made the corners NaN, since NaN does not equal
    // itself.
    EXPECT_EQ(none.x0, none.x1) << "an image without size covers nothing";
}

// Tests build surfaces and a light chain, set one debug variable, call RunTools and check single
// pixels of the frame. The view and the renderer's globals point into this fixture or into a
// test's locals, so the order of teardown matters.
class DebugDiagnosticsTest : public DebugToolsFixture {
protected:
    // A projection that is the identity at z = 0, where the test's quads lie, and spreads the
    // eye-space polygon of RB_CoverViewport (z = -10) over the whole viewport, as a real one does.
    void SetUp() override {
        DebugToolsFixture::SetUp();
        // A skip in the base SetUp only leaves that function, so without this check the GL calls
        // below would run without a usable window.
        if (IsSkipped()) {
            return;
        }
        // In column-major order these are the z and w rows of the z column. At z = -10, w becomes
        // 1 - 0.5 = 0.5, which doubles x and y, and depth becomes -0.4 / 0.5 = -0.8, still inside
        // the clip volume. At z = 0 both terms vanish.
        view.projectionMatrix[10] = 0.04f;
        view.projectionMatrix[11] = 0.05f;
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(view.projectionMatrix);
        // Back to the modelview stack, so that later matrix calls do not overwrite the projection.
        qgl.MatrixMode(GL_MODELVIEW);
    }
    void TearDown() override {
        // These point at the fixture's lights and at objects owned by tests, which may already be
        // gone, so they are dropped before the base class tears down.
        view.lightChain = nullptr;
        tr.testImage = nullptr;
        tr.testVideo = nullptr;
        DebugToolsFixture::TearDown();
    }
    // A cached quad between pixel edges: (x1, y1) to (x2, y2) exclusive, so that it covers
    // exactly (x2 - x1) x (y2 - y1) pixels.
    struct edgeQuad_t {
        testQuad_t quad;
        // The window's 640 x 480 pixels map to -1..1: column 160 becomes -0.5 and column 480
        // becomes 0.5. Pixel centres lie half a pixel inside such edges, so rounding cannot add or
        // lose a row or column.
        edgeQuad_t(int x1, int y1, int x2, int y2)
            : quad(x1 / 320.0f - 1.0f, y1 / 240.0f - 1.0f, x2 / 320.0f - 1.0f, y2 / 240.0f - 1.0f, 0.0f) {
            quad.Cache();
        }
    };
    // Lights 0..n-1 each lighting the given surfaces through their litShadowed chains.
    void LightChain(int numLights, const std::vector<const triSurf_t*>& lit) {
        // Sized once before any address is taken: the next pointers and view.lightChain lead into
        // this vector, and growing it later would leave them dangling. A further call replaces the
        // lights and surfaces of the one before.
        lights.assign(static_cast<size_t>(numLights), viewLight_t());
        chainSurfs.clear();
        for (int i = 0; i < numLights; i++) {
            // Starts with null chains, so a test sets the other chains by hand after this call,
            // not before it.
            memset(static_cast<void*>(&lights[i]), 0, sizeof(viewLight_t));
            lights[i].next = i + 1 < numLights ? &lights[i + 1] : nullptr;
            for (const triSurf_t* tri : lit) {
                // Held by pointer, so the surfaces stay in place while the vector grows.
                chainSurfs.emplace_back(new drawSurf_t(MakeSurf(tri, &view.worldEntity)));
                chainSurfs.back()->material = whiteMaterial;
                // Puts the surface in front, so the chain runs in the reverse order of the list:
                // {b, c} is chained as c, b.
                chainSurfs.back()->nextInChain = lights[i].litShadowed;
                lights[i].litShadowed = chainSurfs.back().get();
            }
        }
        view.lightChain = numLights > 0 ? lights.data() : nullptr;
    }
    static void ExpectPixel(const std::vector<unsigned char>& frame, int x, int y, int r, int g, int b,
                            const char* what) {
        // Alpha is not compared, and a difference of 1 in a colour is allowed for rounding.
        const unsigned char* p = &frame[(y * WIDTH + x) * 4];
        EXPECT_NEAR(p[0], r, 1) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p[1], g, 1) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p[2], b, 1) << what << " at " << x << ", " << y;
    }

    std::vector<viewLight_t> lights;
    std::vector<std::unique_ptr<drawSurf_t>> chainSurfs;
};

// A quarter of the window lit by n lights (depth laid by the view's own passes), a visible
// unlit quad beside it, and the window's remaining pixels with no surface at all.
TEST_F(DebugDiagnosticsTest, LightCountColoursSurfacesByTheLightsReachingThem) {
    struct countCase_t {
        int lights;
        int r, g, b;
    };
    // The colour stands for the number of lights; from 6 on it stays white, as the case of 8
    // checks.
    const countCase_t cases[] = {
        {1, 255, 0, 0},   {2, 0, 255, 0},     {3, 0, 0, 255},     {4, 0, 255, 255},
        {5, 255, 0, 255}, {6, 255, 255, 255}, {8, 255, 255, 255},
    };
    edgeQuad_t lit(160, 120, 480, 360);
    edgeQuad_t unlit(520, 40, 620, 100);
    for (const countCase_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lights << " lights");
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        Fill(lit.quad, 0.5f);
        Fill(unlit.quad, 0.5f);
        LightChain(c.lights, {&lit.quad.tri});
        cvarSystem->SetCVarString("r_showLightCount", "1");
        testCommon.Reset();
        RunTools();
        const std::vector<unsigned char> frame = Frame();
        ExpectPixel(frame, 320, 240, c.r, c.g, c.b, "lit");
        ExpectPixel(frame, 570, 70, 0, 0, 0, "unlit surface");
        ExpectPixel(frame, 20, 20, 0, 0, 0, "no surface");
        EXPECT_EQ(testCommon.printed.find("overdraw"), std::string::npos) << "only 3 reports";
    }
}

TEST_F(DebugDiagnosticsTest, LightCountThreeReportsTheAverageOverTheWindowAndTwoCountsHiddenSurfaces) {
    // Two lights on a quarter of the window: 2 x 1/4 = 0.5 on average.
    edgeQuad_t lit(160, 120, 480, 360);
    edgeQuad_t front(160, 120, 320, 360);
    // Nearer than the lit quad at z = 0: w is 1 - 0.025 = 0.975 and depth -0.02 / 0.975, just
    // below 0. The division also widens the quad by about 2.5 percent, but its right edge at x = 0
    // stays at column 320.
    front.quad.verts[0].position.z = front.quad.verts[1].position.z = -0.5f;
    front.quad.verts[2].position.z = front.quad.verts[3].position.z = -0.5f;
    // The constructor cached the vertices with their old z, so the changed ones have to be cached
    // again.
    front.quad.Cache();
    Fill(lit.quad, 0.5f);
    Fill(front.quad, 0.5f);  // hides the left half of the lit quad
    LightChain(2, {&lit.quad.tri});
    cvarSystem->SetCVarString("r_showLightCount", "3");
    testCommon.Reset();
    RunTools();
    EXPECT_NE(testCommon.printed.find("overdraw:   0.5\n"), std::string::npos) << testCommon.printed;
    std::vector<unsigned char> frame = Frame();
    // Column 240 lies behind the front quad, which covers the lit one up to column 320; both
    // lights are still counted there, hence green.
    ExpectPixel(frame, 240, 240, 0, 255, 0, "hidden, counted from 2");

    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Fill(lit.quad, 0.5f);
    Fill(front.quad, 0.5f);
    // The light chain is still the one built above; the changes are the setting and the freshly
    // laid colour, depth and stencil.
    cvarSystem->SetCVarString("r_showLightCount", "1");
    RunTools();
    frame = Frame();
    ExpectPixel(frame, 240, 240, 0, 0, 0, "hidden, not counted by 1");
    ExpectPixel(frame, 400, 240, 0, 255, 0, "visible");
}

TEST_F(DebugDiagnosticsTest, ShadowCountColoursVolumeDepthAndNamesWhatItCounted) {
    // Two shadow volumes over the same quarter of the window; the second is capless.
    const vxVec4 corners[4] = {vxVec4(-0.5f, -0.5f, 0, 1), vxVec4(0.5f, -0.5f, 0, 1), vxVec4(-0.5f, 0.5f, 0, 1),
                               vxVec4(0.5f, 0.5f, 0, 1)};
    int32_t indexes[6] = {0, 2, 1, 2, 3, 1};
    triSurf_t volumes[2];
    drawSurf_t surfs[2];
    for (int i = 0; i < 2; i++) {
        memset(static_cast<void*>(&volumes[i]), 0, sizeof(triSurf_t));
        volumes[i].numVerts = 4;
        volumes[i].numIndexes = 6;
        volumes[i].indexes = indexes;
        // The field in which the two volumes differ, so settings 3 and 4 have this to tell them
        // apart.
        volumes[i].noCaps = i == 1 ? 6 : 0;
        volumes[i].shadowCache = vertexCache.AllocFrameTemp(corners, sizeof(corners));
        surfs[i] = MakeSurf(&volumes[i], &view.worldEntity);
    }
    surfs[0].nextInChain = &surfs[1];
    LightChain(1, {});
    // Set after LightChain, which zeroes the light.
    lights[0].shadowsAll = &surfs[0];
    struct shadowCase_t {
        const char* value;
        const char* printed;
        int r, g, b;  // inside the volumes
    };
    // Settings 1 and 2 count both volumes, which gives green, the colour of two, and an average of
    // 2 x 1/4 = 0.5. Settings 3 and 4 count one volume each, which gives red and 1/4.
    const shadowCase_t cases[] = {
        {"1", "", 0, 255, 0},
        {"2", "all shadows overdraw:   0.5\n", 0, 255, 0},
        {"3", "turboShadows overdraw:   0.2\n", 255, 0, 0},  // 1/4 rounds to 0.2 under %5.1f
        {"4", "static shadows overdraw:   0.2\n", 255, 0, 0},
    };
    for (const shadowCase_t& c : cases) {
        SCOPED_TRACE(c.value);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        cvarSystem->SetCVarString("r_showShadowCount", c.value);
        testCommon.Reset();
        RunTools();
        const std::vector<unsigned char> frame = Frame();
        ExpectPixel(frame, 320, 240, c.r, c.g, c.b, "volumes");
        ExpectPixel(frame, 20, 20, 0, 0, 0, "outside");
        // Drops the first line, the header printed for a 3D view. Were there no line end, npos + 1
        // would wrap to 0 and the whole text would be compared.
        const std::string printed = testCommon.printed.substr(testCommon.printed.find('\n') + 1);
        EXPECT_EQ(printed, c.printed);
        // Counting volume faces may change the culling; the passes that follow rely on the tracked
        // state being front-sided again.
        EXPECT_EQ(glState.cullMode, CT_FRONT_SIDED);
    }
}

// The shipped test material's text, with a double that finds only it.
class vxOverdrawDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override {
        // The lookup must not ask for a default material, or a missing test material would not
        // come back as null.
        EXPECT_FALSE(makeDefault);
        // Null for other names, and also for the right name while no material is held.
        return std::string(name) == "textures/common/overdrawtest" && material ? material->material.get() : nullptr;
    }
    // Owns the material; resetting it makes the lookup fail, which the last part of the test uses.
    std::unique_ptr<vxTestMaterial> material;
};

TEST_F(DebugDiagnosticsTest, OverdrawMaterialReplacesEveryMaterialAndTheLitChainsJoinByTheSetting) {
    vxOverdrawDecls decls;
    // Declared after decls and so destroyed first: the global is put back while the double still
    // exists.
    vxScopedGlobal<vxDeclManager> install{declManager, &decls};
    testQuad_t a(0, 0, 1, 1, 0), b(0, 0, 1, 1, 0), c(0, 0, 1, 1, 0);
    struct overdrawCase_t {
        const char* value;
        int numSurfaces;
        int first;  // index of the first listed surface among view surfaces 0, 1 then lit 2, 3
    };
    // Setting 1 lists the view's own surfaces, 2 the lit ones and 3 both, with the view's first.
    // For "2", first = 2 means that the list starts at all[2].
    const overdrawCase_t cases[] = {{"1", 2, 0}, {"2", 2, 2}, {"3", 4, 0}};
    for (const overdrawCase_t& oc : cases) {
        SCOPED_TRACE(oc.value);
        decls.material.reset(new vxTestMaterial(
            "textures/common/overdrawtest\n{\n translucent\n {\n blend add\n map _white\n rgb 0.125\n }\n}\n",
            "textures/common/overdrawtest"));
        list.clear();
        Add(&a.tri);
        drawSurf_t* shadowOnly = Add(&b.tri);
        // A surface without a material has to stay so when the others are replaced.
        shadowOnly->material = nullptr;
        view.surfaces = list.data();
        view.numSurfaces = 2;
        LightChain(1, {&b.tri, &c.tri});
        viewLight_t* light = &lights[0];
        // LightChain puts surfaces in front, so lit[0] shows c and lit[1] shows b.
        drawSurf_t* lit[2] = {light->litShadowed, light->litShadowed->nextInChain};
        // One of the two in the no-self-shadow chain, which is listed first.
        light->litShadowed = lit[1];
        lit[1]->nextInChain = nullptr;
        light->litNoSelfShadow = lit[0];
        lit[0]->nextInChain = nullptr;
        drawSurf_t translucent = MakeSurf(&c.tri, &view.worldEntity);
        light->litTranslucent = &translucent;
        // Taken before the call, which empties the lit chains and may point view.surfaces at a new
        // list.
        const drawSurf_t* all[4] = {list[0], list[1], lit[0], lit[1]};

        cvarSystem->SetCVarString("r_showOverDraw", oc.value);
        RB_ApplyOverdrawMaterial(&view);
        ASSERT_EQ(view.numSurfaces, oc.numSurfaces);
        for (int i = 0; i < view.numSurfaces; i++) {
            EXPECT_EQ(view.surfaces[i], all[oc.first + i]) << "position " << i;
        }
        const vxMaterial* test = decls.material->material.get();
        EXPECT_EQ(list[0]->material, test);
        EXPECT_EQ(list[1]->material, nullptr) << "a surface without a material keeps none";
        EXPECT_EQ(lit[0]->material, test);
        EXPECT_EQ(lit[1]->material, test);
        // The 0.125 of the material text above: besides the material, the surface needs registers
        // evaluated for it, since a stage's colour is an index into them.
        EXPECT_FLOAT_EQ(lit[0]->registers[test->GetStage(0)->color[0]], 0.125f) << "the test material's registers";
        EXPECT_EQ(light->litShadowed, nullptr) << "no interactions";
        EXPECT_EQ(light->litNoSelfShadow, nullptr);
        EXPECT_EQ(light->litTranslucent, &translucent);
        // The light still points at translucent, which ends with this pass of the loop.
        view.lightChain = nullptr;
    }

    // Off, or without the material, the view stays as it is.
    for (int off = 0; off < 2; off++) {
        list.clear();
        Add(&a.tri);
        view.surfaces = list.data();
        view.numSurfaces = 1;
        LightChain(1, {&b.tri});
        cvarSystem->SetCVarString("r_showOverDraw", off == 0 ? "0" : "2");
        decls.material.reset();
        RB_ApplyOverdrawMaterial(&view);
        EXPECT_EQ(view.surfaces, list.data());
        EXPECT_EQ(view.numSurfaces, 1);
        EXPECT_EQ(list[0]->material, whiteMaterial);
        EXPECT_NE(lights[0].litShadowed, nullptr);
    }
}

TEST_F(DebugDiagnosticsTest, IntensityAndDepthViewsRedrawTheWindow) {
    pixelQuad_t quad(200, 120, 440, 360, 0.0f);
    Add(&quad.quad.tri);
    // The third case of the intensity table: the largest channel, 127, gives (2, 254, 0). Both
    // corners checked lie outside the quad, so it is the background that must be redrawn.
    qgl.ClearColor(100 / 255.0f, 127 / 255.0f, 20 / 255.0f, 1);
    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour is lasting GL state; later clears are meant to be black.
    qgl.ClearColor(0, 0, 0, 1);
    cvarSystem->SetCVarString("r_showIntensity", "1");
    RunTools();
    cvarSystem->SetCVarString("r_showIntensity", "0");
    std::vector<unsigned char> frame = Frame();
    ExpectPixel(frame, 10, 10, 2, 254, 0, "corner");
    ExpectPixel(frame, 630, 470, 2, 254, 0, "opposite corner");

    // Depth cleared to 1.0f: its four bytes, low first, as red, green, blue and alpha.
    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cvarSystem->SetCVarString("r_showDepth", "1");
    RunTools();
    frame = Frame();
    const float one = 1.0f;
    unsigned char bytes[4];
    // 1.0f is 0x3F800000, so with the low byte first red and green are 0 and blue is 128. Alpha
    // would be 0x3F, which ExpectPixel leaves out.
    memcpy(bytes, &one, 4);
    ExpectPixel(frame, 10, 10, bytes[0], bytes[1], bytes[2], "depth 1");
}

TEST_F(DebugDiagnosticsTest, GammaChartsAreDrawnNearTheBottomLeftCorner) {
    pixelQuad_t quad(200, 120, 440, 360, 0.0f);
    Add(&quad.quad.tri);
    for (const char* name : {"r_testGamma", "r_testGammaBias"}) {
        SCOPED_TRACE(name);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cvarSystem->SetCVarString(name, "0.5");
        RunTools();
        EXPECT_EQ(Frame()[(20 * WIDTH + 20) * 4], 0) << "a value below 1 shows nothing";
        cvarSystem->SetCVarString(name, "1");
        RunTools();
        // Switched off before the next name, so the two charts are not both active.
        cvarSystem->SetCVarString(name, "0");
        const std::vector<unsigned char> frame = Frame();
        // The chart starts at 1% of the viewport: column 6.4, row 4.8.
        const bool bias = std::string(name) == "r_testGammaBias";
        // The darkest and brightest blocks of band 0, as in the chart tests above: 64 and 216,
        // each less 40 with the bias.
        const int first = bias ? 24 : 64, last = bias ? 176 : 216;
        ExpectPixel(frame, 20, 20, first, first, first, "band 0, block 0");
        ExpectPixel(frame, 3, 3, 0, 0, 0, "below and left of the chart");
        // Block 3 starts near column 6.4 + 384 = 390, so column 401 is about ten pixels inside it;
        // row 20 is still in band 0.
        ExpectPixel(frame, 7 + 128 * 3 + 10, 20, last, last, last, "band 0, block 3");
    }
}

// A cinematic that shows a 2 x 2 frame of one colour until its end time.
class vxTestVideo : public vxCinematic {
public:
    vxCinematicFrame ImageForTime(int milliseconds) override {
        asked = milliseconds;
        // From endTime on the image is null although the status still says FMV_PLAY, so a caller
        // has to take the null image as the end.
        vxCinematicFrame frame = {2, 2, milliseconds < endTime ? pixels : nullptr, FMV_PLAY};
        return frame;
    }
    int endTime = 1000;
    // Stays -1 until a frame is asked for, then holds the last time requested in milliseconds.
    int asked = -1;
    // Four opaque blue RGBA pixels, distinct from the red test image they are to replace.
    unsigned char pixels[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
};

TEST_F(DebugDiagnosticsTest, TestImageShowsOverA2DViewAndAnEndedVideoClearsIt) {
    if (!imageManager->whiteImage) {
        imageManager->Init();
    }
    vxImage* image = imageManager->scratchImage;
    ASSERT_NE(image, nullptr);
    const unsigned char red[4 * 4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                          255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                          255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                          255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    image->UploadScratch(red, 4, 4);
    tr.testImage = image;
    view.entityChain = nullptr;  // a 2D view
    testCommon.Reset();
    RunTools();
    std::vector<unsigned char> frame = Frame();
    EXPECT_EQ(testCommon.printed, "") << "no header for a 2D view";
    // Square on a 640 x 480 window: x from 0.3125 to 0.6875 (200 to 440), y up to 0.5 (240).
    ExpectPixel(frame, 320, 120, 255, 0, 0, "image");
    // Five pixels inside the left and bottom edges; columns 195 and 245 rows up, checked next, are
    // five outside.
    ExpectPixel(frame, 205, 5, 255, 0, 0, "near its bottom-left corner");
    ExpectPixel(frame, 195, 120, 0, 0, 0, "left of it");
    ExpectPixel(frame, 320, 245, 0, 0, 0, "above it");

    // A video's frames go into the test image at the fixed place; the ended one clears it.
    vxTestVideo video;
    tr.testVideo = &video;
    // Both times are in seconds while the video is asked in milliseconds: (2.5 - 2.0) x 1000 =
    // 500, before its end at 1000.
    tr.testVideoStartTime = 2.0f;
    view.shaderTime = 2.5f;
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    RunTools();
    frame = Frame();
    EXPECT_EQ(video.asked, 500);
    // Column 170 is inside the video's place, which starts at 0.25 x 640 = 160, but left of the
    // 200 where the square image began, so it tells the two placements apart.
    ExpectPixel(frame, 170, 120, 0, 0, 255, "video frame");
    ExpectPixel(frame, 150, 120, 0, 0, 0, "left of the video");
    EXPECT_EQ(tr.testImage, image);

    // (3.5 - 2.0) x 1000 = 1500 is past the end, so the video returns a null image.
    view.shaderTime = 3.5f;
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    RunTools();
    EXPECT_EQ(video.asked, 1500);
    EXPECT_EQ(tr.testImage, nullptr) << "the display stops";
    ExpectPixel(Frame(), 320, 120, 0, 0, 0, "nothing drawn");
    // The video is a local of this test and is gone by the time TearDown runs.
    tr.testVideo = nullptr;
}

}  // namespace
