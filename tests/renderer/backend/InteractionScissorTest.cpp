// The precise interaction scissor against a CPU reference: every point of the light box that
// the entity box shadows projects inside the rectangle, which never exceeds the light's
// scissor; plus the polyhedra it is built from and its special results.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/CVarSystem.h"
#include "renderer/backend/InteractionScissor.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"
#include "tests/support/TestCommon.h"

namespace {

const float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A 640 x 480 view from the origin looking down +x, 90 degrees wide, infinite far plane.
struct testView_t {
    viewDef_t view;
    testView_t(const vxVec3& eye) {
        memset(static_cast<void*>(&view), 0, sizeof(view));
        view.viewport.x1 = 0;
        view.viewport.y1 = 0;
        view.viewport.x2 = 639;
        view.viewport.y2 = 479;
        float viewer[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye.x, -eye.y, -eye.z, 1};
        R_MatrixMultiply(viewer, flipMatrix, view.worldEntity.modelViewMatrix);
        float* p = view.projectionMatrix;
        memset(p, 0, sizeof(view.projectionMatrix));
        p[0] = 1.0f;
        p[5] = 640.0f / 480.0f;
        p[10] = -1.0f;
        p[11] = -1.0f;
        p[14] = -2.0f * 3.0f;
    }
    // Window position of a world point; false behind the eye.
    bool Project(const vxVec3& w, float& x, float& y) const {
        float eye[4], clip[4];
        R_ModelToClip(w, view.worldEntity.modelViewMatrix, view.projectionMatrix, eye, clip);
        if (clip[3] <= 0.0f) {
            return false;
        }
        x = (clip[0] / clip[3] + 1.0f) * 320.0f;
        y = (clip[1] / clip[3] + 1.0f) * 240.0f;
        return true;
    }
};

scissorLight_t Light(const vxVec3& origin, float radius) {
    scissorLight_t light;
    light.globalLightOrigin = origin;
    light.frustumBounds = vxBounds(origin - vxVec3(radius, radius, radius), origin + vxVec3(radius, radius, radius));
    light.viewScissor.x1 = 0;
    light.viewScissor.y1 = 0;
    light.viewScissor.x2 = 639;
    light.viewScissor.y2 = 479;
    light.viewScissor.zmin = 0.25f;
    light.viewScissor.zmax = 0.75f;
    return light;
}

// Samples the light box; a sample is shadowed when the segment from the light to it meets the
// entity box. Returns how many shadowed samples in front of the eye fall outside the rectangle.
int ShadowedSamplesOutside(const testView_t& tv, const scissorLight_t& light, const vxBounds& entity,
                           const vxScreenRect& rect, int& shadowed) {
    const int n = 24;
    int outside = 0;
    shadowed = 0;
    const vxVec3 lo = light.frustumBounds[0], hi = light.frustumBounds[1];
    for (int i = 0; i <= n; i++) {
        for (int j = 0; j <= n; j++) {
            for (int k = 0; k <= n; k++) {
                const vxVec3 p(lo.x + (hi.x - lo.x) * i / n, lo.y + (hi.y - lo.y) * j / n,
                               lo.z + (hi.z - lo.z) * k / n);
                float scale;
                const vxVec3 dir = p - light.globalLightOrigin;
                if (!entity.RayIntersection(light.globalLightOrigin, dir, scale) || scale < 0.0f || scale > 1.0f) {
                    continue;
                }
                float x, y;
                if (!tv.Project(p, x, y) || x < 0 || x > 640 || y < 0 || y > 480) {
                    continue;
                }
                shadowed++;
                if (x < rect.x1 - 0.5f || x > rect.x2 + 1.5f || y < rect.y1 - 0.5f || y > rect.y2 + 1.5f) {
                    outside++;
                }
            }
        }
    }
    return outside;
}

class InteractionScissorTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { r_useInteractionScissors.SetInteger(2); }
};

TEST_F(InteractionScissorTest, ContainsTheShadowedRegionAndStaysInsideTheLightScissor) {
    struct scissorCase_t {
        const char* name;
        vxVec3 light;
        float radius;
        vxBounds entity;
    };
    const scissorCase_t cases[] = {
        {"light above a box", {300, 0, 100}, 150, vxBounds(vxVec3(280, -20, -20), vxVec3(320, 20, 20))},
        {"light beside, facing two sides", {250, 60, 10}, 200, vxBounds(vxVec3(300, -10, -10), vxVec3(330, 25, 15))},
        {"light at a corner diagonal", {200, -80, 80}, 250, vxBounds(vxVec3(260, -30, -10), vxVec3(300, 0, 30))},
        {"light inside the box", {300, 0, 0}, 120, vxBounds(vxVec3(280, -20, -20), vxVec3(320, 20, 20))},
    };
    const testView_t tv(vxVec3(0, 0, 0));
    for (const scissorCase_t& c : cases) {
        SCOPED_TRACE(c.name);
        const scissorLight_t light = Light(c.light, c.radius);
        r_useInteractionScissors.SetInteger(-1);
        const vxScreenRect rect =
            R_PreciseInteractionScissor(light, c.entity, identityMatrix, const_cast<viewDef_t*>(&tv.view));
        ASSERT_FALSE(rect.IsEmpty());
        EXPECT_GE(rect.x1, light.viewScissor.x1);
        EXPECT_LE(rect.x2, light.viewScissor.x2);
        EXPECT_GE(rect.y1, light.viewScissor.y1);
        EXPECT_LE(rect.y2, light.viewScissor.y2);
        EXPECT_FLOAT_EQ(rect.zmin, 0.25f);
        EXPECT_FLOAT_EQ(rect.zmax, 0.75f);
        int shadowed = 0;
        EXPECT_EQ(ShadowedSamplesOutside(tv, light, c.entity, rect, shadowed), 0)
            << rect.x1 << " " << rect.y1 << " " << rect.x2 << " " << rect.y2;
        EXPECT_GT(shadowed, 0);
        // Tighter than the light scissor except when the light sits inside the caster.
        if (c.name[6] != 'i') {
            EXPECT_LT((rect.x2 - rect.x1) * (rect.y2 - rect.y1), 640 * 480);
        }
    }
}

TEST_F(InteractionScissorTest, MovedEntityIsPlacedByItsModelMatrix) {
    const testView_t tv(vxVec3(0, 0, 0));
    const scissorLight_t light = Light(vxVec3(300, 0, 100), 150);
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 300, 40, 0, 1};
    const vxBounds local(vxVec3(-20, -20, -20), vxVec3(20, 20, 20));
    const vxScreenRect rect = R_PreciseInteractionScissor(light, local, moved, const_cast<viewDef_t*>(&tv.view));
    int shadowed = 0;
    EXPECT_EQ(ShadowedSamplesOutside(tv, light, vxBounds(vxVec3(280, 20, -20), vxVec3(320, 60, 20)), rect, shadowed),
              0);
    EXPECT_GT(shadowed, 0);
}

TEST_F(InteractionScissorTest, RecordsGiveTheSameRectangleAsTheirValues) {
    const testView_t tv(vxVec3(0, 0, 0));
    const scissorLight_t values = Light(vxVec3(300, 0, 100), 150);
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 300, 40, 0, 1};
    const vxBounds local(vxVec3(-20, -20, -20), vxVec3(20, 20, 20));
    R_InitTriSurfData();
    vxRenderLightLocal light;
    viewLight_t viewLight;
    memset(static_cast<void*>(&viewLight), 0, sizeof(viewLight));
    viewLight.scissor = values.viewScissor;
    light.viewLight = &viewLight;
    light.globalLightOrigin = values.globalLightOrigin;
    light.frustumTris = R_AllocStaticTriSurf();
    light.frustumTris->bounds = values.frustumBounds;
    vxRenderEntityLocal entity;
    entity.referenceBounds = local;
    memcpy(entity.modelMatrix, moved, sizeof(moved));
    const vxScreenRect fromRecords = R_PreciseInteractionScissor(&light, &entity, const_cast<viewDef_t*>(&tv.view));
    const vxScreenRect fromValues = R_PreciseInteractionScissor(values, local, moved, const_cast<viewDef_t*>(&tv.view));
    EXPECT_TRUE(fromRecords.Equals(fromValues));
    EXPECT_FALSE(fromRecords.IsEmpty());
    R_FreeStaticTriSurf(light.frustumTris);
    light.frustumTris = nullptr;
    light.viewLight = nullptr;
    R_ShutdownTriSurfData();
}

TEST_F(InteractionScissorTest, ShadowMissingTheLightGivesAnEmptyRectangleWithTheLightDepthRange) {
    const testView_t tv(vxVec3(0, 0, 0));
    // The box lies outside the light box, on the far side from it: its shadow runs away.
    const scissorLight_t light = Light(vxVec3(300, 0, 0), 50);
    const vxBounds entity(vxVec3(300, 100, -10), vxVec3(320, 120, 10));
    const vxScreenRect rect =
        R_PreciseInteractionScissor(light, entity, identityMatrix, const_cast<viewDef_t*>(&tv.view));
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_FLOAT_EQ(rect.zmin, 0.25f);
    EXPECT_FLOAT_EQ(rect.zmax, 0.75f);
}

TEST_F(InteractionScissorTest, PointBehindTheEyeReturnsTheLightScissor) {
    const testView_t tv(vxVec3(0, 0, 0));
    // The shadow runs from the box toward the eye and past it.
    scissorLight_t light = Light(vxVec3(100, 0, 0), 150);
    light.viewScissor.x1 = 10;
    light.viewScissor.x2 = 500;
    const vxBounds entity(vxVec3(40, -5, -5), vxVec3(50, 5, 5));
    const vxScreenRect rect =
        R_PreciseInteractionScissor(light, entity, identityMatrix, const_cast<viewDef_t*>(&tv.view));
    EXPECT_TRUE(rect.Equals(light.viewScissor));
    EXPECT_FLOAT_EQ(rect.zmin, 0.25f);
}

TEST_F(InteractionScissorTest, ShadowPolyhedronOfALitBoxIsClosedAndBounded) {
    const shadowPolyhedron box = R_BoxPolyhedron(vxBounds(vxVec3(-1, -2, -3), vxVec3(1, 2, 3)));
    EXPECT_EQ(box.numPolyFaces, 6);
    EXPECT_EQ(box.numPolyEdges, 12);
    // Outward planes: the centre is inside every face, corners on them.
    for (int f = 0; f < 6; f++) {
        EXPECT_LT(box.polyFaces[f].facePlane * vxVec4(0, 0, 0, 1), 0.0f);
        EXPECT_NEAR(box.polyFaces[f].facePlane * box.polyVerts[box.polyFaces[f].faceVerts[3]], 0.0f, 1e-5f);
    }
    const vxVec4 lights[] = {{0, 0, 10, 1}, {5, 0, 10, 1}, {5, 6, 10, 1}, {-5, -6, -10, 1}};
    const int litFaces[] = {1, 2, 3, 3};
    for (int l = 0; l < 4; l++) {
        const shadowPolyhedron shadow = R_ShadowPolyhedron(box, lights[l]);
        EXPECT_LE(shadow.numPolyFaces, 9);
        EXPECT_LE(shadow.numPolyEdges, 15);
        // Lit faces plus one side per silhouette edge; every edge but those at infinity is
        // shared by two faces.
        const int silEdges = litFaces[l] == 1 ? 4 : (litFaces[l] == 2 ? 6 : 6);
        EXPECT_EQ(shadow.numPolyFaces, litFaces[l] + silEdges) << "light " << l;
        EXPECT_EQ(shadow.numPolyEdges, (4 * shadow.numPolyFaces - silEdges) / 2) << "light " << l;
        // The far side of the box is inside the shadow.
        const vxVec4 beyond(-lights[l].x * 2, -lights[l].y * 2, -lights[l].z * 2, 1);
        for (int f = 0; f < shadow.numPolyFaces; f++) {
            EXPECT_LE(shadow.polyFaces[f].facePlane * beyond, 1e-4f) << "light " << l << " face " << f;
        }
    }
    EXPECT_EQ(R_ShadowPolyhedron(box, vxVec4(0, 0, 0, 1)).numPolyFaces, 0);
    EXPECT_EQ(testCommon.warnings.size(), 0u);
}

TEST_F(InteractionScissorTest, SegmentListTakesEverySurvivingSegment) {
    // A light box far larger than the shadow keeps all 15 shadow edges; its 12 edges all meet
    // the shadow's infinite sides: 27 segments, more than 18.
    const shadowPolyhedron entity = R_BoxPolyhedron(vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)));
    const shadowPolyhedron shadow = R_ShadowPolyhedron(entity, vxVec4(10, 10, 10, 1));
    ASSERT_EQ(shadow.numPolyEdges, 15);
    segmentList in, out;
    in.numSegPoints = 0;
    out.numSegPoints = 0;
    for (int e = 0; e < shadow.numPolyEdges; e++) {
        in.segPoints[in.numSegPoints++] = vxVec4(0, 0, 0, 1);
        in.segPoints[in.numSegPoints++] = vxVec4(-1, -1, -1, 1);
    }
    const shadowPolyhedron big = R_BoxPolyhedron(vxBounds(vxVec3(-100, -100, -100), vxVec3(100, 100, 100)));
    R_ClipSegmentsToPolyhedron(big, in, out);
    R_ClipSegmentsToPolyhedron(big, in, out);
    EXPECT_EQ(out.numSegPoints, 2 * MAX_SCISSOR_SEGMENTS) << "appending stops at the list's room";
    // A segment half outside is cut at the face.
    segmentList one, cut;
    one.numSegPoints = 2;
    one.segPoints[0] = vxVec4(0, 0, 0, 1);
    one.segPoints[1] = vxVec4(300, 0, 0, 1);
    cut.numSegPoints = 0;
    R_ClipSegmentsToPolyhedron(big, one, cut);
    ASSERT_EQ(cut.numSegPoints, 2);
    EXPECT_NEAR(cut.segPoints[1].x / cut.segPoints[1].w, 100.0f, 1e-3f);
}

}  // namespace
