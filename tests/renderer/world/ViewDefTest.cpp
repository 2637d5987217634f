// View definitions: the view matrix, frustum and projection agree with each other, culling
// against the frustum matches a brute-force reference, and the screen-rectangle rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Color.h"
#include "core/math/Angles.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"
#include "tests/support/TestCommon.h"

namespace {

// Drives the renderer's view code from one zeroed 640 by 480 view that the fixture owns. A test
// calls Build, which fills in the camera and derives the matrices and frustum planes, and then
// compares those results with each other or with arithmetic done by hand. State is shared through
// global cvars and tr.viewDef or tr.primaryView, which the fixture and some tests put back, so a
// test that changes another global has to restore it itself. The later tests cover draw-surface
// sorting, index ordering, polytope surfaces and debug rectangles, and some of them need no built
// view.
struct ViewDefTest : testing::Test {
    viewDef_t view;

    void SetUp() override {
        memset(static_cast<void*>(&view), 0, sizeof(view));
        view.renderView.width = 640;
        view.renderView.height = 480;
        view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
        // Mode 2 is the one that runs the corner test, which the brute-force comparison relies on.
        r_useCulling.SetInteger(2);
        r_znear.SetFloat(3.0f);
        r_useInfiniteFarZ.SetBool(true);
    }
    void TearDown() override {
        backEndChosen = false;
        r_useInfiniteFarZ.SetBool(true);
        // The pointer may still refer to this fixture's view, which is destroyed after the test.
        tr.viewDef = nullptr;
    }
    // Derived data is stale until this runs: a changed field of the view, such as cramZNear, shows
    // up only after another Build.
    void Build(const vxVec3& origin, const vxAngles& angles, float fovX, float fovY) {
        view.renderView.viewOrigin = origin;
        view.renderView.viewAxis = angles.ToMat3();
        view.renderView.fov_x = fovX;
        view.renderView.fov_y = fovY;
        R_BuildViewMatrix(&view);
        R_BuildViewFrustum(&view);
        R_BuildProjectionMatrix(&view);
    }
    bool InsideFrustumPlanes(const vxVec3& p) const {
        for (const vxPlane& plane : view.frustumPlanes) {
            // The planes face outward, so a positive distance is outside; a point exactly on a
            // plane counts as inside here.
            if (plane.Distance(p) > 0.0f) {
                return false;
            }
        }
        return true;
    }
};

// With an identity model matrix the boxes below are already in world space, the same space as the
// frustum planes.
float Identity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST_F(ViewDefTest, FrustumPlanesAgreeWithTheProjectionOfTheViewMatrix) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
    // The two angles fit a 4:3 screen: tan(45) is 1 and tan(36.87) is 0.75, which is 480 / 640.
    Build(vxVec3(10, -20, 30), vxAngles(15, 40, 5), 90.0f, 73.74f);
    int inside = 0;
    for (int n = 0; n < 5000; n++) {
        const vxVec3 p(coord(rng), coord(rng), coord(rng));
        float eye[4], clip[4];
        R_ModelToClip(p, view.worldEntity.modelViewMatrix, view.projectionMatrix, eye, clip);
        // Away from the plane boundaries, where float rounding may go either way.
        const float margin = 1e-3f * std::fabs(clip[3]);
        if (std::fabs(std::fabs(clip[0]) - clip[3]) < margin || std::fabs(std::fabs(clip[1]) - clip[3]) < margin ||
            std::fabs(clip[3]) < 1e-3f) {
            continue;
        }
        // Only w > 0 is asked of depth, not the near clip distance: the fifth frustum plane passes
        // through the eye itself, so a point closer than r_znear still counts as inside.
        const bool projected = clip[3] > 0.0f && std::fabs(clip[0]) < clip[3] && std::fabs(clip[1]) < clip[3];
        EXPECT_EQ(projected, InsideFrustumPlanes(p)) << p.x << " " << p.y << " " << p.z;
        inside += projected;
    }
    // Guards against a run in which hardly any point lands in the view and the comparison proves
    // little.
    EXPECT_GT(inside, 200);
}

TEST_F(ViewDefTest, CullingMatchesABruteForceReferenceOnRandomBoxes) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-400.0f, 400.0f);
    std::uniform_real_distribution<float> size(1.0f, 120.0f);
    Build(vxVec3(0, 0, 0), vxAngles(-10, 25, 0), 80.0f, 60.0f);
    int culled = 0, kept = 0;
    for (int n = 0; n < 2000; n++) {
        const vxVec3 mins(coord(rng), coord(rng), coord(rng));
        const vxBounds box(mins, mins + vxVec3(size(rng), size(rng), size(rng)));
        const bool cull = R_CullLocalBounds(box, Identity16, 5, view.frustumPlanes);
        // Reference: a box is certainly outside when every corner lies on the outer side of
        // one plane; a sample point inside all planes means it must be kept.
        bool refOutside = false;
        for (const vxPlane& plane : view.frustumPlanes) {
            int out = 0;
            for (int c = 0; c < 8; c++) {
                // The three bits of c pick min or max per axis: c = 5 is binary 101, giving max x,
                // min y and max z.
                const vxVec3 corner(box[c & 1].x, box[(c >> 1) & 1].y, box[(c >> 2) & 1].z);
                // Zero counts as outside here, unlike in InsideFrustumPlanes, because the corner
                // test also culls a box that merely touches a plane.
                out += plane.Distance(corner) >= 0.0f;
            }
            // All eight corners must be behind the same plane. A box whose corners are split
            // between several planes is kept even if none of it is visible.
            refOutside |= out == 8;
        }
        bool sampleInside = false;
        // A 5 by 5 by 5 grid from corner to corner. Finding a point inside proves the box visible;
        // finding none proves nothing, so only the positive case is asserted.
        for (int i = 0; i <= 4 && !sampleInside; i++) {
            for (int j = 0; j <= 4 && !sampleInside; j++) {
                for (int k = 0; k <= 4 && !sampleInside; k++) {
                    const vxVec3 p(box[0].x + (box[1].x - box[0].x) * i / 4.0f,
                                   box[0].y + (box[1].y - box[0].y) * j / 4.0f,
                                   box[0].z + (box[1].z - box[0].z) * k / 4.0f);
                    // The extra margin on the fifth plane leaves out points that lie on it, which
                    // the culling side treats as outside.
                    sampleInside = InsideFrustumPlanes(p) && view.frustumPlanes[4].Distance(p) < -0.01f;
                }
            }
        }
        EXPECT_EQ(refOutside, cull) << n;
        if (sampleInside) {
            EXPECT_FALSE(cull) << n;
        }
        (cull ? culled : kept)++;
    }
    EXPECT_GT(culled, 100);
    EXPECT_GT(kept, 100);
}

TEST_F(ViewDefTest, CullingModes) {
    Build(vxVec3(0, 0, 0), vxAngles(0, 0, 0), 90.0f, 90.0f);
    // Behind the viewer: every mode but 0 culls; a box whose corners lie on the near plane
    // counts as outside for the corner test only.
    const vxBounds behind(vxVec3(-50, -5, -5), vxVec3(-40, 5, 5));
    const vxBounds onPlane(vxVec3(0, -5, -5), vxVec3(0, 5, 5));
    const struct {
        int mode;
        bool behindCulled, onPlaneCulled;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        r_useCulling.SetInteger(c.mode);
        // The counters accumulate across calls, so they are cleared for each mode.
        tr.pc[PC_BOX_IN] = tr.pc[PC_BOX_OUT] = 0;
        EXPECT_EQ(c.behindCulled, R_CullLocalBounds(behind, Identity16, 5, view.frustumPlanes)) << c.mode;
        EXPECT_EQ(c.onPlaneCulled, R_CullLocalBounds(onPlane, Identity16, 5, view.frustumPlanes)) << c.mode;
        // Mode 2 culls both boxes but counts one: the box behind the viewer already falls to the
        // earlier test that mode 1 also runs, which leaves this counter alone. Only the box on the
        // plane gets as far as the corner test.
        EXPECT_EQ(c.mode == 2 ? 1 : 0, tr.pc[PC_BOX_OUT]) << c.mode;
    }
}

TEST_F(ViewDefTest, ProjectionFarPlaneAndNearClip) {
    Build(vxVec3(0, 0, 0), vxAngles(0, 0, 0), 90.0f, 90.0f);
    EXPECT_FLOAT_EQ(-0.999f, view.projectionMatrix[10]);
    // Twice the near distance of 3, negated. A point d units ahead gets clip z = 0.999d - 6 and w
    // = d, so the ratio approaches 0.999 and distant geometry is never clipped by a far plane.
    EXPECT_FLOAT_EQ(-6.0f, view.projectionMatrix[14]);
    EXPECT_FLOAT_EQ(VIEW_FRUSTUM_FAR, view.frustum.GetFarDistance());

    backEndChosen = true;
    r_useInfiniteFarZ.SetBool(false);
    Build(vxVec3(0, 0, 0), vxAngles(0, 0, 0), 90.0f, 90.0f);
    // A point on the far plane lands on clip depth w.
    float eye[4], clip[4];
    R_ModelToClip(vxVec3(VIEW_FAR_PLANE, 0, 0), view.worldEntity.modelViewMatrix, view.projectionMatrix, eye, clip);
    // With a finite far plane, depth fills the OpenGL range: -1 at the near distance of 3 and 1 at
    // VIEW_FAR_PLANE.
    EXPECT_NEAR(1.0f, clip[2] / clip[3], 1e-5f);
    R_ModelToClip(vxVec3(3.0f, 0, 0), view.worldEntity.modelViewMatrix, view.projectionMatrix, eye, clip);
    EXPECT_NEAR(-1.0f, clip[2] / clip[3], 1e-5f);
    // The frustum's far distance is the same in both modes; the cvar changes only the projection.
    EXPECT_FLOAT_EQ(VIEW_FRUSTUM_FAR, view.frustum.GetFarDistance());

    view.renderView.cramZNear = true;
    Build(vxVec3(0, 0, 0), vxAngles(0, 0, 0), 90.0f, 90.0f);
    // cramZNear brings the near distance down to a quarter: 3 becomes 0.75.
    EXPECT_FLOAT_EQ(0.75f, view.frustum.GetNearDistance());
}

TEST_F(ViewDefTest, RenderOneViewSkipsEmptyViewsAndSortsStably) {
    const int serial = tr.viewCount;
    // The height stays 480, so one zero dimension is enough to skip the view, before it takes a
    // serial number.
    view.renderView.width = 0;
    R_RenderOneView(&view);
    EXPECT_EQ(serial, tr.viewCount);
    EXPECT_EQ(nullptr, tr.viewDef);

    // Equal material sorts keep the order they were added in.
    drawSurf_t a = {}, b = {}, c = {};
    // Floats near 2 are about 0.00000024 apart, so these offsets stay distinct. qsort itself
    // promises no stability: the order comes from these tiny increments, and the comparison must
    // not round them away.
    a.sort = 2.0f + 0.000001f;
    b.sort = 2.0f + 0.000002f;
    c.sort = 1.0f;
    drawSurf_t* list[3] = {&a, &b, &c};
    qsort(list, 3, sizeof(list[0]), R_CompareDrawSurfSort);
    EXPECT_EQ(&c, list[0]);
    EXPECT_EQ(&a, list[1]);
    EXPECT_EQ(&b, list[2]);
}

TEST_F(ViewDefTest, ScreenRects) {
    vxScreenRect r;
    r.Clear();
    EXPECT_TRUE(r.IsEmpty());
    r.AddPoint(10.9f, -3.7f);
    EXPECT_EQ(10, r.x1);
    EXPECT_EQ(10, r.x2);
    // Coordinates are truncated toward zero, not floored: -3.7 becomes -3. Edges are inclusive, so
    // a single point already makes a non-empty rectangle.
    EXPECT_EQ(-3, r.y1);
    EXPECT_EQ(-3, r.y2);
    EXPECT_FALSE(r.IsEmpty());

    tr.viewDef = &view;
    r_useDepthBoundsTest.SetBool(false);
    // The screen axes are y and z of these bounds: their -1..1 spans the whole viewport, while the
    // 1..2 in x does not shift the rectangle.
    const vxScreenRect full = R_ScreenRectFromNDCBounds(vxBounds(vxVec3(1, -1, -1), vxVec3(2, 1, 1)));
    EXPECT_EQ(0, full.x1);
    EXPECT_EQ(639, full.x2);
    EXPECT_EQ(0, full.y1);
    EXPECT_EQ(479, full.y2);
    tr.viewDef = nullptr;
}

TEST_F(ViewDefTest, OrderIndexesFollowsSharedEdgesAndKeepsEveryTriangle) {
    // A strip of four triangles given out of order: 0-1-2, 5-4-3... written as
    // t0 = (0 1 2), t1 = (4 5 3) far from t0, t2 = (2 1 3), t3 = (3 2 4).
    int32_t indexes[] = {0, 1, 2, 4, 5, 3, 2, 1, 3, 3, 2, 4};
    r_orderIndexes.SetBool(true);
    // The count is of indexes, not triangles, and the array is reordered in place. A shared edge
    // matches in either direction: t0 and t2 run along (1, 2) oppositely, t2 and t3 both run from
    // 3 to 2. Within a triangle the index order stays, which preserves its winding.
    R_OrderIndexes(12, indexes);
    // t0 first, then along its edges: t2 shares (1, 2), then t3 shares (2, 3), then t1.
    const int32_t expected[] = {0, 1, 2, 2, 1, 3, 3, 2, 4, 4, 5, 3};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(expected[i], indexes[i]) << i;
    }

    int32_t unchanged[] = {4, 5, 3, 0, 1, 2};
    r_orderIndexes.SetBool(false);
    R_OrderIndexes(6, unchanged);
    EXPECT_EQ(4, unchanged[0]);
    // TearDown does not reset this cvar, so the test turns it back on itself.
    r_orderIndexes.SetBool(true);
}

TEST_F(ViewDefTest, PolytopeSurfaceOfABoxAndTooManyPlanes) {
    R_InitTriSurfData();
    // The six outward planes of the box -10..10, -20..20, -30..30.
    const vxPlane planes[6] = {vxPlane(1, 0, 0, -10),  vxPlane(-1, 0, 0, -10), vxPlane(0, 1, 0, -20),
                               vxPlane(0, -1, 0, -20), vxPlane(0, 0, 1, -30),  vxPlane(0, 0, -1, -30)};
    vxWinding* windings[6] = {};
    triSurf_t* tri = R_PolytopeSurface(6, planes, windings);
    // Faces do not share vertices: 6 faces of 4 corners make 24, and two triangles per face make
    // 36 indexes.
    EXPECT_EQ(24, tri->numVerts);
    EXPECT_EQ(36, tri->numIndexes);
    EXPECT_FLOAT_EQ(-10.0f, tri->bounds[0].x);
    EXPECT_FLOAT_EQ(30.0f, tri->bounds[1].z);
    for (int i = 0; i < 6; i++) {
        ASSERT_NE(nullptr, windings[i]);
        EXPECT_EQ(4, windings[i]->GetNumPoints());
        // The windings are handed over to the caller, who has to delete them separately from the
        // surface.
        delete windings[i];
    }
    R_FreeStaticTriSurfNow(tri);

    const vxPlane seven[7] = {};
    // Six planes are accepted and seven raise an error, which arrives here as an exception.
    EXPECT_THROW(R_PolytopeSurface(7, seven, nullptr), vxTestError);
    R_ShutdownTriSurfData();
}

namespace {
// Stands in for a render world and keeps just the colours it is asked to draw, so the test can
// count the calls and check their order.
class RectRecorder : public vxRenderWorldLocal {
public:
    std::vector<vxVec4> colors;
    void DebugScreenRect(const vxVec4& color, const vxScreenRect&, const viewDef_t*) override {
        colors.push_back(color);
    }
};
}  // namespace

TEST_F(ViewDefTest, ShowScreenRectPicksOneOfEightColoursAndSkipsEmptyRects) {
    RectRecorder world;
    view.world = &world;
    tr.viewDef = &view;
    vxScreenRect rect = {0, 0, 10, 10, 0.0f, 1.0f};
    R_ShowScreenRect(rect, 9);  // 9 & 7: green
    R_ShowScreenRect(rect, 7);  // purple
    rect.Clear();
    R_ShowScreenRect(rect, 0);
    // Two entries from three calls: the cleared rectangle never reached the world. This has to be
    // an ASSERT because the elements are read next.
    ASSERT_EQ(2u, world.colors.size());
    EXPECT_TRUE(world.colors[0].Compare(colorGreen));
    EXPECT_TRUE(world.colors[1].Compare(colorPurple));
    tr.viewDef = nullptr;
}

TEST_F(ViewDefTest, NormalizedDeviceCoordinatesGoThroughTheCurrentOrMainView) {
    tr.viewDef = nullptr;
    tr.primaryView = nullptr;
    // Starts at 9 so that the zeros below must have been written by the call.
    vxVec3 ndc(9, 9, 9);
    tr.GlobalToNormalizedDeviceCoordinates(vxVec3(100, 0, 0), ndc);
    EXPECT_TRUE(ndc.Compare(vxVec3(0, 0, 0)));  // no view yet

    Build(vxVec3(0, 0, 0), vxAngles(0, 0, 0), 90.0f, 90.0f);
    // tr.viewDef is still null, so the conversion has to fall back to the main view.
    tr.primaryView = &view;
    tr.GlobalToNormalizedDeviceCoordinates(vxVec3(100, 0, 0), ndc);
    EXPECT_NEAR(0.0f, ndc.x, 1e-6f);
    EXPECT_NEAR(0.0f, ndc.y, 1e-6f);
    // Left of the view is -x on the screen, up is +y.
    tr.GlobalToNormalizedDeviceCoordinates(vxVec3(100, 50, 50), ndc);
    // At distance 100 with a 90 degree view the half-width is 100, so 50 to the left gives -50 /
    // 100 = -0.5.
    EXPECT_NEAR(-0.5f, ndc.x, 1e-5f);
    EXPECT_NEAR(0.5f, ndc.y, 1e-5f);
    // With the infinite projection and a near distance of 3 this is (0.999 * 100 - 6) / 100, about
    // 0.939.
    EXPECT_GT(ndc.z, 0.5f);
    EXPECT_LT(ndc.z, 1.0f);
    tr.primaryView = nullptr;
}
