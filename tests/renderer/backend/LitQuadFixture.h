// The analytic lit quad: a 320 x 240 window looking straight down on a flat quad at z = 0 with
// the "_flat" bump map and a white diffuse map, lit by one point light whose projection image
// ramps along S and whose falloff image ramps along its plane. Every pixel's colour can be
// computed: light colour x light scale x falloff x projection x N.L.
#ifndef VX_TESTS_RENDERER_BACKEND_LITQUADFIXTURE_H
#define VX_TESTS_RENDERER_BACKEND_LITQUADFIXTURE_H

#include <cmath>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclManager.h"
#include "renderer/backend/ARBInteractionGL.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/backend/ARBProgramFiles.h"
#include "tests/support/ScopedGlobal.h"

class LitQuadTest : public RenderSystemTest {
protected:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    static constexpr int RAMP = 64;  // texels of the ramp images along S
    // The light: origin, radius (PlaceLight moves it), colour.
    vxVec3 lightOrigin{30.0f, -20.0f, 80.0f};
    float lightRadius = 200.0f;
    float lightRegs[8] = {0, 1, 1.0f, 0.75f, 0.5f, 0, 0, 0};  // 1 on, 2..4 red, green, blue
    float surfaceRegs[4] = {0, 1, 0, 0};

    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Again at the test's own size; textures made in the old context go with it.
        imageManager->PurgeAllImages();
        tr.ShutdownOpenGL();
        cvarSystem->SetCVarString("r_mode", "-1");
        cvarSystem->SetCVarString("r_customWidth", "320");
        cvarSystem->SetCVarString("r_customHeight", "240");
        tr.InitOpenGL();
        ASSERT_TRUE(glConfig.isInitialized);
        ASSERT_EQ(glConfig.vidWidth, WIDTH);
        for (const char* name : {"r_gammaInShader", "r_brightness", "r_gamma"}) {
            cvarSystem->SetCVarString(name, "1");
        }
        imageManager->Init();
        projectionImage = imageManager->ImageFromFunction("_testProjectionRamp", RisingRamp);
        falloffImage = imageManager->ImageFromFunction("_testFalloffRamp", FallingRamp);
        BuildQuad();
        BuildLight();
        BuildView();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            vertexCache.Free(tri.ambientCache);
            if (tri.lightingCache) {
                vertexCache.Free(tri.lightingCache);
            }
            imageManager->Shutdown();
            cvarSystem->SetCVarString("r_customWidth", "720");
            cvarSystem->SetCVarString("r_customHeight", "486");
            backEnd = backEndState_t();
        }
        RenderSystemTest::TearDown();
    }

    // Texel i of a ramp along S, the same on every row.
    static byte RampByte(int i, bool rising) {
        const float v = (i + 0.5f) / RAMP;
        return static_cast<byte>(std::lround(255.0f * (rising ? v : 1.0f - v)));
    }
    static void Ramp(vxImage* image, bool rising) {
        std::vector<byte> pic(RAMP * 4 * 4);
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < RAMP; x++) {
                byte* p = &pic[(y * RAMP + x) * 4];
                p[0] = p[1] = p[2] = p[3] = RampByte(x, rising);
            }
        }
        R_CreateImage(image, pic.data(), RAMP, 4, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
    }
    static void RisingRamp(vxImage* image) { Ramp(image, true); }
    static void FallingRamp(vxImage* image) { Ramp(image, false); }
    // What bilinear filtering of a ramp gives at s.
    static float RampAt(float s, bool rising) {
        float u = s * RAMP - 0.5f;
        u = u < 0 ? 0 : (u > RAMP - 1 ? RAMP - 1 : u);
        const int i = static_cast<int>(u) < RAMP - 1 ? static_cast<int>(u) : RAMP - 2;
        const float f = u - i;
        return (RampByte(i, rising) * (1 - f) + RampByte(i + 1, rising) * f) / 255.0f;
    }

    // Light planes in world space: S and T across the light's square, the falloff along z.
    vxPlane SPlane() const { return vxPlane(0.5f / lightRadius, 0, 0, 0.5f - lightOrigin.x * 0.5f / lightRadius); }
    vxPlane FalloffPlane() const {
        return vxPlane(0, 0, 0.5f / lightRadius, 0.5f - lightOrigin.z * 0.5f / lightRadius);
    }

    void BuildQuad() {
        const float x = 150.0f, y = 110.0f;
        const float corners[4][2] = {{-x, -y}, {x, -y}, {x, y}, {-x, y}};
        for (int i = 0; i < 4; i++) {
            vxDrawVert& v = verts[i];
            memset(&v, 0, sizeof(v));
            v.position = vxVec3(corners[i][0], corners[i][1], 0);
            v.texCoord = vxVec2(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
            v.normal = vxVec3(0, 0, 1);
            v.tangents[0] = vxVec3(1, 0, 0);
            v.tangents[1] = vxVec3(0, 1, 0);
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
        }
        const int32_t order[6] = {0, 1, 2, 0, 2, 3};
        memcpy(indexes, order, sizeof(order));
        tri = triSurf_t();
        tri.numVerts = 4;
        tri.verts = verts;
        tri.numIndexes = 6;
        tri.indexes = indexes;
        vertexCache.Alloc(verts, sizeof(verts), &tri.ambientCache);

        bumpStage.lighting = LIGHTING_BUMP;
        bumpStage.conditionRegister = 1;
        bumpStage.texture.image = imageManager->flatNormalMap;
        diffuseStage.lighting = LIGHTING_DIFFUSE;
        diffuseStage.conditionRegister = 1;
        for (int& c : diffuseStage.color) {
            c = 1;
        }
        diffuseStage.texture.image = imageManager->whiteImage;
        delete[] surfaceMaterial.stages;
        surfaceMaterial.stages = new materialStage_t[2];
        surfaceMaterial.stages[0] = bumpStage;
        surfaceMaterial.stages[1] = diffuseStage;
        surfaceMaterial.numStages = 2;

        for (int i = 0; i < 16; i++) {
            space.modelMatrix[i] = space.modelViewMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        surf = drawSurf_t();
        surf.geometry = &tri;
        surf.viewEntity = &space;
        surf.material = &surfaceMaterial;
        surf.registers = surfaceRegs;
        surf.scissor = FullScreen();
    }

    // The light vectors in tangent space for the fixed-function bump pass.
    void BuildLightingCache() {
        vxVec3 vectors[4];
        for (int i = 0; i < 4; i++) {
            vectors[i] = lightOrigin - verts[i].position;
        }
        vertexCache.Alloc(vectors, sizeof(vectors), &tri.lightingCache);
    }

    // Moves the light before a frame is drawn.
    void PlaceLight(const vxVec3& origin, float radius) {
        lightOrigin = origin;
        lightRadius = radius;
        BuildLight();
    }

    void BuildLight() {
        lightStage.conditionRegister = 1;
        lightStage.color[0] = 2;
        lightStage.color[1] = 3;
        lightStage.color[2] = 4;
        lightStage.color[3] = 1;
        lightStage.texture.image = projectionImage;
        delete[] lightMaterial.stages;
        lightMaterial.stages = new materialStage_t[1];
        lightMaterial.stages[0] = lightStage;
        lightMaterial.numStages = 1;
        vLight = viewLight_t();
        vLight.lightShader = &lightMaterial;
        vLight.registers = lightRegs;
        vLight.falloffImage = falloffImage;
        vLight.lightOrigin = lightOrigin;
        vLight.lightProject[0] = SPlane();
        vLight.lightProject[1] = vxPlane(0, 0.5f / lightRadius, 0, 0.5f - lightOrigin.y * 0.5f / lightRadius);
        vLight.lightProject[2] = vxPlane(0, 0, 0, 1);
        vLight.lightProject[3] = FalloffPlane();
        vLight.scissor = FullScreen();
        vLight.litShadowed = &surf;
    }

    static vxScreenRect FullScreen() {
        vxScreenRect r;
        r.Clear();
        r.x1 = 0;
        r.y1 = 0;
        r.x2 = WIDTH - 1;
        r.y2 = HEIGHT - 1;
        return r;
    }

    // One world unit per pixel, looking down -z at the origin.
    void BuildView() {
        view = viewDef_t();
        view.viewport = FullScreen();
        view.scissor = FullScreen();
        const float l = -WIDTH / 2.0f, r = WIDTH / 2.0f, b = -HEIGHT / 2.0f, t = HEIGHT / 2.0f, n = -1000, f = 1000;
        float* p = view.projectionMatrix;
        for (int i = 0; i < 16; i++) {
            p[i] = 0;
        }
        p[0] = 2 / (r - l);
        p[5] = 2 / (t - b);
        p[10] = -2 / (f - n);
        p[12] = -(r + l) / (r - l);
        p[13] = -(t + b) / (t - b);
        p[14] = -(f + n) / (f - n);
        p[15] = 1;
        view.renderView.viewOrigin = vxVec3(0, 0, 500);
        view.lightChain = &vLight;
    }

    // The depth pre-pass the interactions are drawn against with an equal depth test.
    void FillDepth() {
        GL_State(GLSTATE_COLORMASK | GLSTATE_ALPHAMASK | GLSTATE_DEPTHFUNC_LESS);
        qgl.LoadMatrixf(space.modelViewMatrix);
        arbGL.VertexPointer(3, GL_FLOAT, sizeof(vxDrawVert), vertexCache.Position(tri.ambientCache));
        RB_DrawElementsWithCounters(&tri);
    }

    // Draws the light's interactions on a black screen and reads the frame back.
    std::vector<byte> DrawFrame(void (*interactions)()) {
        RB_SetDefaultGLState();
        GL_Cull(CT_TWO_SIDED);
        qgl.Viewport(0, 0, WIDTH, HEIGHT);
        qgl.Scissor(0, 0, WIDTH, HEIGHT);
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(view.projectionMatrix);
        qgl.MatrixMode(GL_MODELVIEW);
        qgl.ClearColor(0, 0, 0, 0);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        backEnd.currentView = &view;
        backEnd.currentEntity = nullptr;
        backEnd.currentScissor = FullScreen();
        backEnd.lightScale = 1.0f;
        FillDepth();
        backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
        interactions();
        std::vector<byte> pixels(WIDTH * HEIGHT * 4);
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl.ReadBuffer(GL_BACK);
        qgl.ReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        backEnd.currentView = nullptr;
        return pixels;
    }

    // The world point at the centre of pixel (x, y), y up.
    static vxVec3 WorldAt(int x, int y) { return vxVec3(x + 0.5f - WIDTH / 2.0f, y + 0.5f - HEIGHT / 2.0f, 0); }
    static bool OnQuad(int x, int y) {
        const vxVec3 p = WorldAt(x, y);
        return std::fabs(p.x) < 149.0f && std::fabs(p.y) < 109.0f;
    }
    // Light colour x falloff x projection, and N.L when asked, for one channel of a pixel.
    float Expected(int x, int y, int channel, bool withNdotL) const {
        const vxVec3 p = WorldAt(x, y);
        const vxPlane s = SPlane();
        const vxPlane fall = FalloffPlane();
        const float projection = RampAt(s.a * p.x + s.d, true);
        const float falloff = RampAt(fall.c * p.z + fall.d, false);
        const vxVec3 toLight = lightOrigin - p;
        const float ndotl = withNdotL ? toLight.z / toLight.Length() : 1.0f;
        return 255.0f * lightRegs[2 + channel] * projection * falloff * ndotl;
    }
    // The largest difference from the computed frame over the quad, and that no pixel off it is lit.
    float WorstDifference(const std::vector<byte>& pixels, bool withNdotL, int* litOutside) const {
        float worst = 0;
        *litOutside = 0;

        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                const byte* px = &pixels[(y * WIDTH + x) * 4];
                const vxVec3 p = WorldAt(x, y);
                if (std::fabs(p.x) > 151.0f || std::fabs(p.y) > 111.0f) {
                    *litOutside += (px[0] | px[1] | px[2]) != 0;
                    continue;
                }
                if (!OnQuad(x, y)) {
                    continue;
                }
                for (int c = 0; c < 3; c++) {
                    const float d = std::fabs(px[c] - Expected(x, y, c, withNdotL));
                    worst = std::fmax(worst, d);
                }
            }
        }
        return worst;
    }

    ProgramFiles files;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxDeclManager> noDecls{declManager, nullptr};
    vxImage* projectionImage = nullptr;
    vxImage* falloffImage = nullptr;
    vxDrawVert verts[4];
    int32_t indexes[6];
    triSurf_t tri = {};
    materialStage_t bumpStage, diffuseStage, lightStage;
    vxMaterial surfaceMaterial, lightMaterial;
    viewEntity_t space = {};
    drawSurf_t surf = {};
    viewLight_t vLight = {};
    viewDef_t view = {};
};

#endif
