// The light front end: the volumes derived from point and projected lights and the areas
// they are linked into.
#include <gtest/gtest.h>

#include <vector>

#include "core/lib/CmdArgs.h"
#include "renderer/world/LightFrontEnd.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

using LightFrontEndTest = RenderDefsFixture;

static bool InsideVolume(const vxRenderLightLocal* light, const vxVec3& p) {
    for (int i = 0; i < 6; i++) {
        if (light->frustum[i].Distance(p) > 0.01f) {
            return false;
        }
    }
    return true;
}

TEST_F(LightFrontEndTest, PointAndProjectedVolumes) {
    renderLight_t point = PointLightAt(vxVec3(-100, 0, 64), 40);
    point.lightRadius = vxVec3(40, 20, 10);
    const vxRenderLightLocal* p = world->lightDefs[world->AddLightDef(&point)];
    struct probe_t {
        vxVec3 at;
        bool inside;
    };
    for (const probe_t& t :
         {probe_t{vxVec3(-100, 0, 64), true}, probe_t{vxVec3(-61, 19, 73), true}, probe_t{vxVec3(-59, 0, 64), false},
          probe_t{vxVec3(-100, 21, 64), false}, probe_t{vxVec3(-100, 0, 75), false}}) {
        EXPECT_EQ(t.inside, InsideVolume(p, t.at)) << t.at.x << " " << t.at.y << " " << t.at.z;
    }
    // Every vertex of the volume's surface lies on its box.
    ASSERT_NE(nullptr, p->frustumTris);
    EXPECT_FLOAT_EQ(-140.0f, p->frustumTris->bounds[0].x);
    EXPECT_FLOAT_EQ(74.0f, p->frustumTris->bounds[1].z);

    // A spot from the west room towards +x, 200 deep, 50 wide each way at its target.
    renderLight_t spot = {};
    spot.axis.Identity();
    spot.origin = vxVec3(-200, 0, 48);
    spot.target = vxVec3(200, 0, 0);
    spot.right = vxVec3(0, -50, 0);
    spot.up = vxVec3(0, 0, 50);
    spot.end = vxVec3(200, 0, 0);
    const vxRenderLightLocal* s = world->lightDefs[world->AddLightDef(&spot)];
    for (const probe_t& t : {probe_t{vxVec3(-100, 0, 48), true}, probe_t{vxVec3(-10, 45, 48), true},
                             probe_t{vxVec3(-10, 0, 95), true}, probe_t{vxVec3(-100, 40, 48), false},
                             probe_t{vxVec3(-210, 0, 48), false}, probe_t{vxVec3(10, 0, 48), false}}) {
        EXPECT_EQ(t.inside, InsideVolume(s, t.at)) << t.at.x << " " << t.at.y << " " << t.at.z;
    }
    EXPECT_EQ(s->parms.origin, s->globalLightOrigin);
    EXPECT_EQ((std::vector<int>{0}), RefAreas(s->areaRefs));

    // Reaching through the wall, it is linked into the east room too.
    spot.target = spot.end = vxVec3(400, 0, 0);
    world->UpdateLightDef(s->index, &spot);
    EXPECT_EQ((std::vector<int>{0, 1}), RefAreas(s->areaRefs));
}

// "modulateLights" scales the colour of every light of the main world and counts them; other
// than three numbers is its usage line, and without a main world nothing happens.
TEST_F(LightFrontEndTest, ModulateLightsScalesEveryLightsColour) {
    renderLight_t light = PointLightAt(vxVec3(-100, 0, 64), 40);
    light.shaderParms[0] = 1.0f;
    light.shaderParms[1] = 0.5f;
    light.shaderParms[2] = 0.25f;
    const int a = world->AddLightDef(&light);
    const int b = world->AddLightDef(&light);
    vxCmdArgs args;
    vxRenderWorld* savedWorld = tr.primaryWorld;
    tr.primaryWorld = nullptr;
    testCommon.Reset();
    args.TokenizeString("modulateLights 2 2 4", false);
    R_ModulateLightsCommand(args);
    EXPECT_EQ(testCommon.printed, "");
    tr.primaryWorld = world;
    R_ModulateLightsCommand(args);
    EXPECT_EQ(testCommon.printed, "modulated 2 lights\n");
    for (int handle : {a, b}) {
        const float* parms = world->lightDefs[handle]->parms.shaderParms;
        EXPECT_FLOAT_EQ(parms[0], 2.0f);
        EXPECT_FLOAT_EQ(parms[1], 1.0f);
        EXPECT_FLOAT_EQ(parms[2], 1.0f);
    }
    testCommon.Reset();
    args.TokenizeString("modulateLights 2 2", false);
    R_ModulateLightsCommand(args);
    EXPECT_EQ(testCommon.printed, "usage: modulateLights <redFloat> <greenFloat> <blueFloat>\n");
    EXPECT_FLOAT_EQ(world->lightDefs[a]->parms.shaderParms[0], 2.0f);
    tr.primaryWorld = savedWorld;
}
