// A spot light's shadow-map shadow against the stencil shadow of the same caster: the two rooms'
// light made a spot light over the box, drawn through the GLSL back end once with shadow maps
// and once with stencil volumes; the masks of shadowed pixels agree away from their edges.
#include <cstdlib>
#include <vector>

#include "core/math/Angles.h"
#include "renderer/backend/GLSLProgram.h"
#include "tests/renderer/ShippedMapFixture.h"

namespace {

const int EDGE_BAND = 3;  // pixels either side of a mask edge left out of the comparison
const int DARK = 6;       // a pixel this dark or darker (mean of its channels) counts as shadowed

std::vector<unsigned char> ShadowMask(const vxFrame& f) {
    std::vector<unsigned char> mask(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; y++) {
        for (int x = 0; x < f.width; x++) {
            const unsigned char* p = f.At(x, y);
            mask[static_cast<size_t>(y) * f.width + x] = (p[0] + p[1] + p[2]) / 3 <= DARK;
        }
    }
    return mask;
}

// Whether a pixel lies within the band of an edge of the mask.
bool NearEdge(const std::vector<unsigned char>& mask, int w, int h, int x, int y) {
    const unsigned char here = mask[static_cast<size_t>(y) * w + x];
    for (int dy = -EDGE_BAND; dy <= EDGE_BAND; dy++) {
        for (int dx = -EDGE_BAND; dx <= EDGE_BAND; dx++) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && mask[static_cast<size_t>(ny) * w + nx] != here) {
                return true;
            }
        }
    }
    return false;
}

class ShadowMapStencilTest : public ShippedMapTest {
protected:
    void SetUp() override {
        renderer = "glsl";
        ShippedMapTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(tr.backEndRenderer, BE_GLSL);
        // The light front end derives the shadow matrices only while shadow maps are on.
        r_useShadowMapping.SetInteger(1);
        ASSERT_TRUE(LoadTwoRooms());
        // The room's light becomes a spot light west of the box, looking straight down.
        renderLight_t spot = *shippedMap.world->GetRenderLight(0);
        spot.pointLight = false;
        spot.origin.Set(110, -10, 120);
        spot.target.Set(0, 0, -120);
        spot.right.Set(0, -110, 0);
        spot.up.Set(110, 0, 0);
        spot.start.Set(0, 0, 8);
        spot.end.Set(0, 0, -360);
        spot.shader = nullptr;
        shippedMap.world->UpdateLightDef(0, &spot);
        // The hand-over of a first frame takes in the changed setting, which the frames below
        // then choose for themselves.
        Draw(true);
    }
    void TearDown() override {
        glslUseShadowMapping = false;
        r_useShadowMapping.SetInteger(0);
        ShippedMapTest::TearDown();
    }
    vxFrame Draw(bool shadowMaps) {
        glslUseShadowMapping = shadowMaps;
        renderView_t down = shippedMap.view;
        down.viewOrigin.Set(180, 0, 125);
        down.viewAxis = vxAngles(90.0f, 0.0f, 0.0f).ToMat3();
        return DrawFrom(down);
    }
};

TEST_F(ShadowMapStencilTest, ASpotLightsShadowMapShadowMatchesItsStencilShadow) {
    const vxFrame stencil = Draw(false);
    const vxFrame mapped = Draw(true);
    EXPECT_TRUE(MatchesGolden(mapped, "shadow_map_spot"));
    EXPECT_TRUE(MatchesGolden(stencil, "shadow_map_spot_stencil"));
    const std::vector<unsigned char> a = ShadowMask(stencil);
    const std::vector<unsigned char> b = ShadowMask(mapped);
    int shadowed = 0, lit = 0, differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < stencil.height; y++) {
        for (int x = 0; x < stencil.width; x++) {
            const size_t i = static_cast<size_t>(y) * stencil.width + x;
            (a[i] ? shadowed : lit)++;
            if (a[i] != b[i] && !NearEdge(a, stencil.width, stencil.height, x, y) &&
                !NearEdge(b, stencil.width, stencil.height, x, y)) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    // Both kinds of pixel are there in earnest: the box's shadow inside the lit spot.
    EXPECT_GT(lit, stencil.width * stencil.height / 5);
    EXPECT_GT(shadowed, stencil.width * stencil.height / 20);
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
    // The lit floor is the same light either way.
    EXPECT_NEAR(MeanFrameBrightness(mapped, 150, 20, 170, 40), MeanFrameBrightness(stencil, 150, 20, 170, 40), 2);
}

}  // namespace
