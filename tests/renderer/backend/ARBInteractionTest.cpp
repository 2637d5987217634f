// The fixed-function path on llvmpipe against the analytic lit quad. The driver's combiners
// and 8-bit destination alpha round at every pass, so the tolerance is 4/255 where the ARB2
// path holds 2/255. The configuration reports no dot3 combiner for the two-unit path, which
// then lights without the N.L term; the three-unit path always gathers N.L in alpha.
#include <vector>

#include "tests/renderer/backend/LitQuadFixture.h"

namespace {

const float FIXED_FUNCTION_TOLERANCE = 4.0f;

class ARBInteractionTest : public LitQuadTest {
protected:
    void TearDown() override {
        cvarSystem->SetCVarString("r_useTripleTextureARB", "1");
        LitQuadTest::TearDown();
    }
};

TEST_F(ARBInteractionTest, ThreeUnitsLightTheQuadWithNDotL) {
    ASSERT_GT(glConfig.maxTextureUnits, 2);
    BuildLightingCache();
    const std::vector<byte> pixels = DrawFrame(RB_ARB_DrawInteractions);
    int litOutside = 0;
    EXPECT_LE(WorstDifference(pixels, true, &litOutside), FIXED_FUNCTION_TOLERANCE);
    EXPECT_EQ(litOutside, 0);
    EXPECT_EQ(qgl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ARBInteractionTest, TwoUnitsLightTheQuadWithoutTheBumpTerm) {
    cvarSystem->SetCVarBool("r_useTripleTextureARB", false);
    ASSERT_FALSE(glConfig.envDot3Available);
    BuildLightingCache();
    const std::vector<byte> pixels = DrawFrame(RB_ARB_DrawInteractions);
    int litOutside = 0;
    EXPECT_LE(WorstDifference(pixels, false, &litOutside), FIXED_FUNCTION_TOLERANCE);
    EXPECT_EQ(litOutside, 0);
    // Far from the light N.L is well below 1: the frame is not the ARB2 one.
    EXPECT_GT(WorstDifference(pixels, true, &litOutside), 20.0f);
}

TEST_F(ARBInteractionTest, ThreeUnitsWithoutLightVectorsFallBackToTwoUnits) {
    // No lighting cache: nothing for the bump pass, so the falloff goes into alpha instead of
    // whatever the last draw left there.
    const std::vector<byte> pixels = DrawFrame(RB_ARB_DrawInteractions);
    int litOutside = 0;
    EXPECT_LE(WorstDifference(pixels, false, &litOutside), FIXED_FUNCTION_TOLERANCE);
}

}  // namespace
