// The light front end: the volumes derived from point and projected lights and the areas
// they are linked into.
#include <gtest/gtest.h>

#include <vector>

#include "renderer/LightFrontEnd.h"
#include "tests/renderer/RenderDefsTestSupport.h"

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
