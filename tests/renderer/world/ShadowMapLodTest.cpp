// The shadow-map level a light takes for a view: from the share of the view its volume covers,
// unless a level is forced, with the parallel lights' own lowest level.
#include <gtest/gtest.h>

#include "renderer/world/RenderWorldLocal.h"
#include "tests/renderer/world/DrawSurfTestSupport.h"

namespace {

// The level for window-space bounds centred on the screen with these half extents.
int LodOfHalfExtents(float hx, float hy, float hz, bool parallel) {
    const vxBounds b(vxVec3(0.5f - hx, 0.5f - hy, 0.5f - hz), vxVec3(0.5f + hx, 0.5f + hy, 0.5f + hz));
    return R_ShadowMapLodForBounds(b, parallel);
}

struct ShadowMapLodTest : DrawSurfFixture {
    const vxMaterial* lightMaterial = nullptr;

    void SetUp() override {
        DrawSurfFixture::SetUp();
        lightMaterial = Material("lights/test", "{ map textures/falloff }");
        r_useShadowMapping.SetInteger(1);
    }
    void TearDown() override {
        r_useShadowMapping.SetInteger(0);
        bren_r_shadowMapLod.SetInteger(-1);
        r_shadowMapLodScale.SetFloat(1.4f);
        r_shadowMapLodBias.SetInteger(0);
        r_useLightScissors.SetBool(true);
        tr.viewDef = nullptr;
        DrawSurfFixture::TearDown();
    }

    // The level of a light of this radius centred at the point, in the view last rendered.
    int LodOf(const vxVec3& origin, float radius, bool parallel = false, bool noShadows = false) {
        renderLight_t rl = PointLightAt(origin, radius);
        rl.shader = lightMaterial;
        rl.parallel = parallel;
        rl.noShadows = noShadows;
        vxRenderLightLocal* light = world->lightDefs[world->AddLightDef(&rl)];
        tr.viewDef = view;
        tr.viewCount++;
        const int lod = R_GetViewLight(light)->shadowLod;
        tr.viewDef = nullptr;
        world->FreeLightDef(light->index);
        return lod;
    }
};

TEST(ShadowMapLodTable, LevelFromTheProjectedSize) {
    struct row_t {
        float hx, hy, hz;
        float scale;
        int bias;
        int point, parallel;
    };
    // R is the half diagonal; the level is trunc((1 - scale x R) x 5) + bias, within 0 to 4,
    // with at least 1 for lights that are not parallel.
    const row_t rows[] = {
        {0.0f, 0.0f, 0.0f, 1.4f, 0, 1, 0},     // nothing on screen
        {0.05f, 0.05f, 0.0f, 1.4f, 0, 4, 4},   // R 0.071: 4.5
        {0.1f, 0.1f, 0.1f, 1.4f, 0, 3, 3},     // R 0.173: 3.8
        {0.3f, 0.0f, 0.0f, 1.4f, 0, 2, 2},     // 2.9
        {0.5f, 0.0f, 0.0f, 1.4f, 0, 1, 1},     // 1.5
        {0.5f, 0.5f, 0.5f, 1.4f, 0, 1, 0},     // the whole view: below 0
        {0.3f, 0.0f, 0.0f, 1.4f, 2, 4, 4},     // 2 + 2
        {0.05f, 0.05f, 0.0f, 1.4f, 3, 4, 4},   // 4 + 3, at most 4
        {0.3f, 0.0f, 0.0f, 1.4f, -5, 1, 0},    // below 0 again
        {0.025f, 0.0f, 0.0f, 30.0f, 0, 2, 2},  // the scale stops at 20: 2.5, not 1.25
        {0.025f, 0.0f, 0.0f, 10.0f, 0, 3, 3},  // 3.75
    };
    for (const row_t& r : rows) {
        r_shadowMapLodScale.SetFloat(r.scale);
        r_shadowMapLodBias.SetInteger(r.bias);
        EXPECT_EQ(r.point, LodOfHalfExtents(r.hx, r.hy, r.hz, false)) << r.hx << " " << r.scale << " " << r.bias;
        EXPECT_EQ(r.parallel, LodOfHalfExtents(r.hx, r.hy, r.hz, true)) << r.hx << " " << r.scale << " " << r.bias;
    }
    r_shadowMapLodScale.SetFloat(1.4f);
    r_shadowMapLodBias.SetInteger(0);
}

// Lights straight ahead of the eye in the west room, 90 degrees wide: a box of radius r whose
// near face is n units away covers r / n of the view's half width, so half of that in window
// space on each axis.
TEST_F(ShadowMapLodTest, LevelFromTheLightsDistanceAndSize) {
    const vxVec3 eye(-250, 0, 64);
    Render(eye, 0.0f);
    struct row_t {
        float distance, radius;
        int lod;
    };
    const row_t rows[] = {
        {200, 4, 4},   // 4 / 196 of the half width: R 0.014
        {200, 40, 3},  // 40 / 160: R 0.18
        {220, 70, 2},  // 70 / 150: R 0.33
        {200, 80, 1},  // 80 / 120: R 0.47
        {0, 200, 1},   // around the eye: the whole view
    };
    for (const row_t& r : rows) {
        EXPECT_EQ(r.lod, LodOf(eye + vxVec3(r.distance, 0, 0), r.radius)) << r.distance << " " << r.radius;
    }
    // Parallel lights may take the largest map; lights without shadows and forced levels.
    EXPECT_EQ(0, LodOf(eye, 200, true));
    EXPECT_EQ(0, LodOf(eye + vxVec3(200, 0, 0), 4, false, true));
    bren_r_shadowMapLod.SetInteger(3);
    EXPECT_EQ(3, LodOf(eye, 200));
    bren_r_shadowMapLod.SetInteger(5);
    EXPECT_EQ(1, LodOf(eye, 200));
    bren_r_shadowMapLod.SetInteger(-1);
    // Without shadow mapping nothing is chosen.
    r_useShadowMapping.SetInteger(0);
    EXPECT_EQ(0, LodOf(eye + vxVec3(200, 0, 0), 4));
}

// With clipped bounds a light wholly behind the eye covers nothing and keeps level 0.
TEST_F(ShadowMapLodTest, ALightBehindTheEyeKeepsLevelZero) {
    r_useLightScissors.SetBool(false);
    const vxVec3 eye(-60, 0, 64);
    Render(eye, 0.0f);
    EXPECT_EQ(0, LodOf(eye - vxVec3(150, 0, 0), 20));
    EXPECT_EQ(4, LodOf(eye + vxVec3(150, 0, 0), 4));
}

}  // namespace
