// The ARB2 path on llvmpipe: the analytic lit quad drawn with our interaction programs, the
// programs compiled at GL start-up, and the per-light stencil set-up and chain order.
#include <string>
#include <vector>

#include "framework/GLimp.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/backend/LitQuadFixture.h"

namespace {

class ARB2InteractionTest : public LitQuadTest {};

TEST_F(ARB2InteractionTest, StartUpCompilesEveryProgramAndAllowsThePath) {
    // The programs were read and compiled while GL came up, before the back end was chosen.
    const size_t init = startLog.find("---------- R_ARB2 renderer Init ----------\nAvailable.\n");
    const size_t reload = startLog.find("----- R_ReloadARBPrograms -----\n");
    const size_t chosen = startLog.find("using ARB2 AmigaOS4 renderSystem\n");
    ASSERT_NE(init, std::string::npos) << startLog;
    ASSERT_NE(reload, std::string::npos);
    EXPECT_LT(init, reload);
    EXPECT_LT(reload, chosen);
    EXPECT_EQ(startLog.find("GL_PROGRAM_ERROR"), std::string::npos) << startLog;
    EXPECT_NE(startLog.find("Loading external shader ARB2 == glprogs/interaction.vfp\n\n"), std::string::npos);
    EXPECT_TRUE(glConfig.allowARB2Path);
}

TEST_F(ARB2InteractionTest, LitQuadMatchesTheLightingEquation) {
    const std::vector<byte> pixels = DrawFrame(RB_ARB2_DrawInteractions);
    int litOutside = 0;
    const float worst = WorstDifference(pixels, true, &litOutside);
    EXPECT_LE(worst, 2.0f);
    EXPECT_EQ(litOutside, 0);
    // The centre is well lit: the picture is not black by accident.
    const byte* centre = &pixels[((HEIGHT / 2) * WIDTH + WIDTH / 2) * 4];
    EXPECT_GT(centre[0], 60);
    EXPECT_EQ(qgl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ARB2InteractionTest, LightScaleMultipliesTheLightColour) {
    // Half the colour at twice the scale is the same light.
    for (int c = 2; c <= 4; c++) {
        lightRegs[c] *= 0.5f;
    }
    const std::vector<byte> pixels = DrawFrame([] {
        backEnd.lightScale = 2.0f;
        RB_ARB2_DrawInteractions();
    });
    for (int c = 2; c <= 4; c++) {
        lightRegs[c] *= 2.0f;
    }
    int litOutside = 0;
    EXPECT_LE(WorstDifference(pixels, true, &litOutside), 2.0f);
}

TEST_F(ARB2InteractionTest, SkippedLightsAndEmptyChainsDrawNothing) {
    struct skipCase_t {
        const char* name;
        void (*change)(viewLight_t& light, vxMaterial& material);
    } cases[] = {
        {"fog light", [](viewLight_t&, vxMaterial& m) { m.fogLight = true; }},
        {"blend light", [](viewLight_t&, vxMaterial& m) { m.blendLight = true; }},
        {"no lit chains", [](viewLight_t& l, vxMaterial&) { l.litShadowed = nullptr; }},
        {"light stage off", [](viewLight_t& l, vxMaterial&) { const_cast<float*>(l.registers)[1] = 0; }},
    };
    for (const skipCase_t& c : cases) {
        BuildLight();
        lightMaterial.fogLight = lightMaterial.blendLight = false;
        lightRegs[1] = 1;
        c.change(vLight, lightMaterial);
        const std::vector<byte> pixels = DrawFrame(RB_ARB2_DrawInteractions);
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        }
        EXPECT_EQ(lit, 0) << c.name;
    }
    lightRegs[1] = 1;
}

TEST_F(ARB2InteractionTest, TranslucentChainDrawsUnlessSkippedAndRestoresDepthFunction) {
    vLight.litShadowed = nullptr;
    vLight.litTranslucent = &surf;
    std::vector<byte> pixels = DrawFrame(RB_ARB2_DrawInteractions);
    int litOutside = 0;
    EXPECT_LE(WorstDifference(pixels, true, &litOutside), 2.0f);
    EXPECT_EQ(backEnd.depthFunction, GLSTATE_DEPTHFUNC_EQUAL);

    cvarSystem->SetCVarBool("r_skipTranslucent", true);
    pixels = DrawFrame(RB_ARB2_DrawInteractions);
    cvarSystem->SetCVarBool("r_skipTranslucent", false);
    const byte* centre = &pixels[((HEIGHT / 2) * WIDTH + WIDTH / 2) * 4];
    EXPECT_EQ(centre[0], 0);
}

}  // namespace

namespace {

// A light with shadows clears the stencil buffer inside its scissor before its chains; one
// without leaves the stencil alone and only sets the test to pass.
TEST_F(ARB2InteractionTest, ShadowedLightClearsTheStencilInsideItsScissor) {
    typedef void(APIENTRY * clearStencil_t)(GLint);
    const auto clearStencil = reinterpret_cast<clearStencil_t>(GLimp_ExtensionPointer("glClearStencil"));
    ASSERT_NE(clearStencil, nullptr);
    drawSurf_t shadow = surf;  // never drawn: shadows are off
    const bool shadows = r_shadows.GetBool();
    r_shadows.SetBool(false);
    vLight.scissor.x2 = WIDTH / 2 - 1;
    for (bool shadowed : {false, true}) {
        vLight.shadowsAll = shadowed ? &shadow : nullptr;
        const std::vector<byte> pixels = DrawFrame([] {
            typedef void(APIENTRY * clear_t)(GLint);
            const auto clearTo = reinterpret_cast<clear_t>(GLimp_ExtensionPointer("glClearStencil"));
            qgl.Scissor(0, 0, WIDTH, HEIGHT);
            clearTo(7);
            qgl.Clear(GL_STENCIL_BUFFER_BIT);
            clearTo(128);
            RB_ARB2_DrawInteractions();
        });
        std::vector<byte> stencil(WIDTH * HEIGHT);
        qgl.ReadPixels(0, 0, WIDTH, HEIGHT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        const int row = HEIGHT / 2 * WIDTH;
        EXPECT_EQ(stencil[row + 10], shadowed ? 128 : 7) << shadowed;
        EXPECT_EQ(stencil[row + WIDTH - 10], 7) << shadowed;
        // Lit either way, over the whole quad.
        int litOutside = 0;
        EXPECT_LE(WorstDifference(pixels, true, &litOutside), 2.0f) << shadowed;
    }
    r_shadows.SetBool(shadows);
}

}  // namespace
