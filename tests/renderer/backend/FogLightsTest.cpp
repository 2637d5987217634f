// Fog and blend lights on llvmpipe, against values worked out from the planes: a camera looks
// straight down at a black floor covering the top half of the screen, inside a fog box whose
// bottom lies below the floor. Each pixel's expected opacity is the "_fog" ramp at the eye depth
// times the "_fogEnter" ramp at the depth below the fog's top, both sampled from the textures
// read back from GL. Blend lights project "_ramp" along the floor and add their stages.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "renderer/Material.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/shadows/ShadowVolumeTestSupport.h"
#include "tests/support/ScopedGlobal.h"

using namespace shadowtest;

namespace {

const int W = 640, H = 480;
const float FOG_ENTER = 0.5078125f;

// A texture read back from GL, sampled the way GL_LINEAR with clamping does.
struct texture_t {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    float Alpha(int x, int y) const {
        x = std::min(std::max(x, 0), width - 1);
        y = std::min(std::max(y, 0), height - 1);
        return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] / 255.0f;
    }
    float Bilinear(float s, float t) const {
        s = std::min(std::max(s, 0.0f), 1.0f);
        t = std::min(std::max(t, 0.0f), 1.0f);
        const float u = s * width - 0.5f, v = t * height - 0.5f;
        const int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
        const float fu = u - x, fv = v - y;
        return (Alpha(x, y) * (1 - fu) + Alpha(x + 1, y) * fu) * (1 - fv) +
               (Alpha(x, y + 1) * (1 - fu) + Alpha(x + 1, y + 1) * fu) * fv;
    }
};

class FogLightsTest : public RenderSystemTest {
public:  // the table cases below reach into the scene
    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        R_InitTriSurfData();
        images = new vxImageManagerLocal;
        installImages = new vxScopedGlobal<vxImageManager>(imageManager, images);
        images->Init();
        fog = ReadBack(images->fogImage);
        fogEnter = ReadBack(images->fogEnterImage);
        while (qgl.GetError() != GL_NO_ERROR) {
            // the image manager's start-up leaves errors of its own; only the passes' count here
        }

        floor = MakeSurf(Floor());
        vertexCache.Alloc(floor->verts, floor->numVerts * static_cast<int>(sizeof(vxDrawVert)), &floor->ambientCache);
        meshSpec_t box = Cube(2000.0f, false);
        for (vxVec3& p : box.positions) {
            p.z += 2000.0f - 50.0f;  // bottom 50 below the floor
        }
        volume = MakeSurf(box);
        vertexCache.Alloc(volume->verts, volume->numVerts * static_cast<int>(sizeof(vxDrawVert)),
                          &volume->ambientCache);
        SetView(150.0f);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            material.stages = nullptr;
            material.numStages = 0;
            R_FreeStaticTriSurfNow(floor);
            R_FreeStaticTriSurfNow(volume);
            images->Shutdown();
            delete installImages;
            delete images;
            backEnd.currentView = nullptr;
            backEnd.currentLight = nullptr;
            backEnd.currentEntity = nullptr;
            r_skipFogLights.SetBool(false);
            r_skipBlendLights.SetBool(false);
            r_showOverDraw.SetInteger(0);
        }
        RenderSystemTest::TearDown();
        if (!IsSkipped()) {
            R_ShutdownTriSurfData();
        }
    }

    static meshSpec_t Floor() {
        meshSpec_t m;
        AddQuadFace(m, {0, -1000, 0}, {1000, -1000, 0}, {1000, 1000, 0}, {0, 1000, 0}, false);
        return m;
    }

    static texture_t ReadBack(vxImage* image) {
        texture_t t;
        image->Bind();
        qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
        qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
        t.rgba.resize(static_cast<size_t>(t.width) * t.height * 4);
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        vxImage::UnbindCurrentUnit();
        return t;
    }

    // Straight down from the height; screen up is world +x.
    void SetView(float height) {
        memset(static_cast<void*>(&view), 0, sizeof(view));
        view.viewport.x2 = W - 1;
        view.viewport.y2 = H - 1;
        view.scissor = view.viewport;
        view.renderView.viewOrigin.Set(0, 0, height);
        view.renderView.viewAxis[0].Set(0, 0, -1);
        view.renderView.viewAxis[1].Set(0, 1, 0);
        view.renderView.viewAxis[2].Set(1, 0, 0);
        view.renderView.fov_x = 90.0f;
        view.renderView.fov_y = 2.0f * std::atan(std::tan(vxMath::Pi / 4) * H / W) * 180.0f / vxMath::Pi;
        R_BuildViewMatrix(&view);
        R_BuildProjectionMatrix(&view);
        view.lightChain = &light;

        memset(static_cast<void*>(&light), 0, sizeof(light));
        light.lightShader = &material;
        light.registers = registers;
        light.frustumTris = volume;
        memset(static_cast<void*>(&floorSurf), 0, sizeof(floorSurf));
        floorSurf.geometry = floor;
        floorSurf.viewEntity = &view.worldEntity;
        floorSurf.scissor = view.scissor;
    }

    // The black floor into depth and colour, the rest cleared to black.
    void DrawScene() {
        backEnd.currentView = &view;
        RB_SetDefaultGLState();
        qgl.Viewport(0, 0, W, H);
        qgl.Scissor(0, 0, W, H);
        backEnd.currentScissor = view.scissor;
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(view.projectionMatrix);
        qgl.MatrixMode(GL_MODELVIEW);
        qgl.LoadMatrixf(view.worldEntity.modelViewMatrix);
        qgl.ClearColor(0, 0, 0, 1);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        GL_State(0);
        // The default state culls both faces behind a cache that says front-sided: go through
        // two-sided so that GL agrees.
        GL_Cull(CT_TWO_SIDED);
        GL_Cull(CT_FRONT_SIDED);
        vxImage::UnbindCurrentUnit();
        qgl.Color4f(0, 0, 0, 1);
        RB_RenderDrawSurfChainWithFunction(&floorSurf, RB_T_RenderTriangleSurface);
    }

    std::vector<unsigned char> Draw() {
        DrawScene();
        backEnd.counters = backEndState_t::counters_t();
        RB_DrawFogAndBlendLights();
        std::vector<unsigned char> pixels(W * H * 4);
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(qgl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    // A fog light of one stage whose colour is registers 0 to 3.
    void MakeFogLight(const float colour[4], const vxPlane& top) {
        material.fogLight = true;
        material.blendLight = false;
        stages[0] = materialStage_t();
        for (int i = 0; i < 4; i++) {
            stages[0].color[i] = i;
            registers[i] = colour[i];
        }
        stages[0].conditionRegister = 8;
        registers[8] = 1.0f;
        material.stages = stages;
        material.numStages = 1;
        light.fogPlane = top;
        light.litShadowed = &floorSurf;
    }

    // The fog's opacity at a world point seen from the view origin, eye depth given.
    float ExpectedFog(float eyeDepth, float alpha, const vxPlane& top, float pointZ) const {
        const float density = alpha > 1.0f ? 0.5f / alpha : 0.001f;
        const float s0 = 0.5f + density * eyeDepth;
        const float viewSide = 0.001f * (top.c * view.renderView.viewOrigin.z + top.d);
        const float s1 = FOG_ENTER + viewSide;
        const float t1 = 0.001f * (top.c * pointZ + top.d) + FOG_ENTER;
        return fog.Bilinear(s0, 0.5f) * fogEnter.Bilinear(s1, t1);
    }

    static const unsigned char* Pixel(const std::vector<unsigned char>& pixels, int x, int y) {
        return &pixels[(static_cast<size_t>(y) * W + x) * 4];
    }

    vxImageManagerLocal* images = nullptr;
    vxScopedGlobal<vxImageManager>* installImages = nullptr;
    texture_t fog, fogEnter;
    triSurf_t* floor = nullptr;
    triSurf_t* volume = nullptr;
    viewDef_t view;
    viewLight_t light;
    drawSurf_t floorSurf;
    vxMaterial material;
    materialStage_t stages[3];
    float registers[16] = {};
};

TEST_F(FogLightsTest, FogOpacityFollowsEyeDepthAndDepthBelowTheTop) {
    struct fogCase_t {
        const char* name;
        float colour[4];
        vxPlane top;
        float height;
    } cases[] = {
        {"deep in fog, alpha 500", {1.0f, 0.5f, 0.25f, 500.0f}, vxPlane(0, 0, 1, -3000), 150.0f},
        {"alpha 250 doubles the density", {1.0f, 0.5f, 0.25f, 250.0f}, vxPlane(0, 0, 1, -3000), 150.0f},
        {"alpha at most 1 uses the thin default", {1.0f, 0.5f, 0.25f, 1.0f}, vxPlane(0, 0, 1, -3000), 150.0f},
        {"farther away is thicker", {1.0f, 0.5f, 0.25f, 500.0f}, vxPlane(0, 0, 1, -3000), 300.0f},
        {"floor just below the top, viewer above it", {1.0f, 1.0f, 1.0f, 200.0f}, vxPlane(0, 0, 1, -10), 150.0f},
    };
    for (const fogCase_t& k : cases) {
        SetView(k.height);
        MakeFogLight(k.colour, k.top);
        const std::vector<unsigned char> pixels = Draw();
        // Top half: the floor at eye depth = height; bottom half: the box's floor 50 lower.
        const struct {
            int y;
            float depth, z;
        } probes[] = {{H * 3 / 4, k.height, 0.0f}, {H / 4, k.height + 50.0f, -50.0f}};
        for (const auto& probe : probes) {
            const float a = ExpectedFog(probe.depth, k.colour[3], k.top, probe.z);
            const unsigned char* p = Pixel(pixels, W / 2, probe.y);
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(p[c], 255.0f * k.colour[c] * a, 3.0f) << k.name << " y " << probe.y << " channel " << c;
            }
        }
        EXPECT_GT(backEnd.counters.drawElements, 1) << k.name;
    }
    // The cases are not all alike: the ramps really depend on depth and density.
    EXPECT_GT(ExpectedFog(300.0f, 500.0f, vxPlane(0, 0, 1, -3000), 0.0f),
              ExpectedFog(150.0f, 500.0f, vxPlane(0, 0, 1, -3000), 0.0f) + 0.05f);
}

TEST_F(FogLightsTest, NothingIsDrawnWhenSkippedOrWithoutAVolume) {
    const float colour[4] = {1, 1, 1, 100};
    MakeFogLight(colour, vxPlane(0, 0, 1, -3000));
    struct skipCase_t {
        const char* name;
        void (*set)(FogLightsTest*);
    } cases[] = {
        {"r_skipFogLights", [](FogLightsTest*) { r_skipFogLights.SetBool(true); }},
        {"r_showOverDraw", [](FogLightsTest*) { r_showOverDraw.SetInteger(1); }},
        {"x-ray view", [](FogLightsTest* t) { t->view.isXray = true; }},
        {"no volume", [](FogLightsTest* t) { t->light.frustumTris = nullptr; }},
        // Its colour comes from the first stage: a fog material without one has nothing to draw.
        {"no stages", [](FogLightsTest* t) { t->material.numStages = 0; }},
    };
    for (const skipCase_t& k : cases) {
        SetView(150.0f);
        MakeFogLight(colour, vxPlane(0, 0, 1, -3000));
        k.set(this);
        const std::vector<unsigned char> pixels = Draw();
        EXPECT_EQ(Pixel(pixels, W / 2, H * 3 / 4)[0], 0) << k.name;
        EXPECT_EQ(Pixel(pixels, W / 2, H / 4)[0], 0) << k.name;
        EXPECT_EQ(backEnd.counters.drawElements, 0) << k.name;
        r_skipFogLights.SetBool(false);
        r_showOverDraw.SetInteger(0);
    }
}

TEST_F(FogLightsTest, BlendLightStagesAddTheirProjectedImagesOnTheSurfacesOnly) {
    material.fogLight = false;
    material.blendLight = true;
    // Stage 0: "_ramp" along world x over 0 to 512, red; stage 1: white, green; stage 2 off.
    for (int i = 0; i < 3; i++) {
        stages[i] = materialStage_t();
        stages[i].drawStateBits = GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE;
        stages[i].conditionRegister = 12 + i;
        for (int c = 0; c < 4; c++) {
            stages[i].color[c] = 4 * i + c;
        }
    }
    stages[0].texture.image = images->rampImage;
    stages[1].texture.image = images->whiteImage;
    stages[2].texture.image = images->whiteImage;
    const float values[16] = {1, 0, 0, 1, 0, 0.5f, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    memcpy(registers, values, sizeof(values));
    material.stages = stages;
    material.numStages = 3;
    light.lightProject[0] = vxPlane(1.0f / 512.0f, 0, 0, 0);
    light.lightProject[1] = vxPlane(0, 0, 0, 0.5f);
    light.lightProject[2] = vxPlane(0, 0, 0, 1.0f);
    light.lightProject[3] = vxPlane(0, 0, 0, 0.5f);
    light.falloffImage = images->whiteImage;

    light.litShadowed = nullptr;
    light.litNoSelfShadow = &floorSurf;
    std::vector<unsigned char> pixels = Draw();
    EXPECT_EQ(Pixel(pixels, W / 2, H * 3 / 4)[1], 0) << "without shadowed surfaces the light is skipped";

    light.litShadowed = &floorSurf;
    light.litNoSelfShadow = nullptr;
    pixels = Draw();
    EXPECT_EQ(backEnd.counters.drawElements, 2);
    // Pixel row y of the top half sees world x = ndc y * tan(fov_y / 2) * height, tan = 0.75.
    for (int y : {260, 300, 400, 470}) {
        const float x = (y + 0.5f - H / 2) / (H / 2) * 0.75f * 150.0f;
        const int texel = std::min(255, static_cast<int>(x / 512.0f * 256.0f));
        const unsigned char* p = Pixel(pixels, W / 2, y);
        EXPECT_NEAR(p[0], texel, 2.0f) << "row " << y;
        EXPECT_NEAR(p[1], 128, 2.0f) << "row " << y;
        EXPECT_EQ(p[2], 0) << "the disabled stage draws nothing, row " << y;
    }
    const unsigned char* sky = Pixel(pixels, W / 2, H / 4);
    EXPECT_EQ(sky[0] + sky[1] + sky[2], 0) << "only depth-equal surfaces are lit";

    r_skipBlendLights.SetBool(true);
    pixels = Draw();
    EXPECT_EQ(Pixel(pixels, W / 2, H * 3 / 4)[1], 0);
}

TEST_F(FogLightsTest, PassesLeaveTextureGenerationAndStencilAsTheyFoundThem) {
    const float colour[4] = {1, 1, 1, 100};
    MakeFogLight(colour, vxPlane(0, 0, 1, -10));
    qgl.Enable(GL_STENCIL_TEST);
    Draw();
    GLint on = 1;
    for (int unit : {1, 0}) {
        GL_SelectTexture(unit);
        for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_Q}) {
            qgl.GetIntegerv(gen, &on);
            EXPECT_EQ(on, 0) << "unit " << unit << " gen " << gen;
        }
    }
    qgl.GetIntegerv(GL_STENCIL_TEST, &on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(glState.cullMode, CT_FRONT_SIDED);
    EXPECT_FLOAT_EQ(backEnd.lightColor[3], 100.0f);
}

}  // namespace
