// The analytic lit quad through the GLSL path beside the ARB2 path: the same interaction records
// give the same frame, and both match the lighting equation.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/backend/LitQuadFixture.h"

namespace {

// Reads (0, 0, 1) both as .rgb (ARB2) and as .agb (GLSL, where x travels in alpha).
void FlatBothWays(vxImage* image) {
    std::vector<byte> pic(4 * 4 * 4);
    for (size_t i = 0; i < pic.size(); i += 4) {
        pic[i] = 128;
        pic[i + 1] = 128;
        pic[i + 2] = 255;
        pic[i + 3] = 128;
    }
    R_CreateImage(image, pic.data(), 4, 4, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
}

// The loops draw with the GLSL programs, which start-up under ARB2 leaves unlinked.
class GLSLLitQuadTest : public LitQuadTest {
protected:
    void SetUp() override {
        LitQuadTest::SetUp();
        if (!IsSkipped()) {
            R_LinkPendingGLSLPrograms();
        }
    }
};

// The largest difference of any colour channel between two frames of the same size.
int WorstChannelDifference(const std::vector<byte>& a, const std::vector<byte>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        for (int c = 0; c < 3; c++) {
            worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
        }
    }
    return worst;
}

TEST_F(GLSLLitQuadTest, TheSameRecordsDrawTheSameFrameThroughARB2AndGLSL) {
    ASSERT_TRUE(glConfig.allowGLSLPath);
    ASSERT_TRUE(glConfig.allowARB2Path);
    surfaceMaterial.stages[0].texture.image = imageManager->ImageFromFunction("_testFlatBothWays", FlatBothWays);

    const std::vector<byte> arb2 = DrawFrame(RB_ARB2_DrawInteractions);
    const std::vector<byte> glsl = DrawFrame(RB_GLSL_DrawInteractions);
    EXPECT_LE(WorstChannelDifference(glsl, arb2), 2);

    int litOutside = 0;
    EXPECT_LE(WorstDifference(glsl, true, &litOutside), 2.0f);
    EXPECT_EQ(litOutside, 0);
    const byte* centre = &glsl[((HEIGHT / 2) * WIDTH + WIDTH / 2) * 4];
    EXPECT_GT(centre[0], 60) << "the frame is lit";
    EXPECT_EQ(glState.currentProgram, nullptr) << "the loop leaves no program current";
}

// The shared flat normal map keeps x in red once a back end is chosen, while the GLSL programs
// read x from alpha, as bump maps are uploaded: surfaces without a bump map must still be lit
// as flat, not tilted by 45 degrees.
TEST_F(GLSLLitQuadTest, TheSharedFlatNormalMapLightsFlatThroughGLSL) {
    ASSERT_TRUE(glConfig.allowGLSLPath);
    ASSERT_EQ(surfaceMaterial.stages[0].texture.image, imageManager->flatNormalMap);
    const std::vector<byte> arb2 = DrawFrame(RB_ARB2_DrawInteractions);
    const std::vector<byte> glsl = DrawFrame(RB_GLSL_DrawInteractions);
    EXPECT_LE(WorstChannelDifference(glsl, arb2), 2);
    int litOutside = 0;
    EXPECT_LE(WorstDifference(glsl, true, &litOutside), 2.0f);
}

// A light as big as a room, hung far above the quad: every pixel lies hundreds of units from it,
// where the squares of the vectors to the light and the viewer overflow a half float. Both
// paths still draw what the light's projection, falloff and N.L give there.
TEST_F(GLSLLitQuadTest, ABigLightFarFromTheQuadLightsItAsTheEquationGivesThroughBothPaths) {
    ASSERT_TRUE(glConfig.allowGLSLPath);
    surfaceMaterial.stages[0].texture.image = imageManager->ImageFromFunction("_testFlatBothWays", FlatBothWays);
    const struct {
        vxVec3 origin;
        float radius;
    } lights[] = {{vxVec3(30, -20, 400), 600}, {vxVec3(-60, 40, 700), 900}};
    for (const auto& light : lights) {
        SCOPED_TRACE(light.radius);
        PlaceLight(light.origin, light.radius);
        const std::vector<byte> arb2 = DrawFrame(RB_ARB2_DrawInteractions);
        const std::vector<byte> glsl = DrawFrame(RB_GLSL_DrawInteractions);
        // The HDR post-process draws ARB2 through the experiment program: the same light.
        r_testARBProgram.SetBool(true);
        const std::vector<byte> experiment = DrawFrame(RB_ARB2_DrawInteractions);
        r_testARBProgram.SetBool(false);
        int litOutside = 0;
        EXPECT_LE(WorstDifference(arb2, true, &litOutside), 2.0f) << "ARB2";
        EXPECT_EQ(litOutside, 0);
        EXPECT_LE(WorstDifference(experiment, true, &litOutside), 2.0f) << "ARB2's experiment program";
        EXPECT_EQ(litOutside, 0);
        EXPECT_LE(WorstDifference(glsl, true, &litOutside), 2.0f) << "GLSL";
        EXPECT_EQ(litOutside, 0);
        EXPECT_LE(WorstChannelDifference(glsl, arb2), 2);
        const byte* centre = &glsl[((HEIGHT / 2) * WIDTH + WIDTH / 2) * 4];
        EXPECT_GT(centre[0], 60) << "the frame is lit";
    }
}

// With gamma in the shaders, as shipped, both paths take brightness and gamma alike: the ARB2
// programs as rewritten at load, the GLSL programs through their uniform. Without it, neither.
TEST_F(GLSLLitQuadTest, BrightnessAndGammaInTheShadersGiveBothPathsTheSameFrame) {
    ASSERT_TRUE(glConfig.allowGLSLPath);
    ASSERT_TRUE(r_gammaInShader.GetBool());
    surfaceMaterial.stages[0].texture.image = imageManager->ImageFromFunction("_testFlatBothWays", FlatBothWays);
    PlaceLight(vxVec3(30, -20, 400), 600);
    const std::vector<byte> plain = DrawFrame(RB_GLSL_DrawInteractions);
    r_brightness.SetFloat(0.942864f);
    r_gamma.SetFloat(1.2f);
    const std::vector<byte> arb2 = DrawFrame(RB_ARB2_DrawInteractions);
    const std::vector<byte> glsl = DrawFrame(RB_GLSL_DrawInteractions);
    r_brightness.SetFloat(1.0f);
    r_gamma.SetFloat(1.0f);
    EXPECT_LE(WorstChannelDifference(glsl, arb2), 2);
    const size_t centre = ((HEIGHT / 2) * WIDTH + WIDTH / 2) * 4;
    for (int c = 0; c < 3; c++) {
        const float want = 255.0f * std::pow(std::fmin(1.0f, 0.942864f * plain[centre + c] / 255.0f), 1.0f / 1.2f);
        EXPECT_NEAR(glsl[centre + c], want, 2.0f) << "channel " << c;
    }
}

}  // namespace
