// Subviews: a mirror view against a direct view of the reflected scene, the screen bounds of a
// surface against its projected corners, the refusals (degenerate mirror, recursion, facing
// away), and render-map stages rendered once per frame.
#include <cmath>
#include <cstring>
#include <random>

#include "core/math/Angles.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/Subview.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/ScopedGlobal.h"

namespace {

vxDrawVert Vert(const vxVec3& p) {
    vxDrawVert v;
    memset(&v, 0, sizeof(v));
    v.position = p;
    return v;
}

// A quad wound to face the viewer looking down +x when corners go up-left, up-right, ...
struct Quad {
    vxDrawVert verts[4];
    int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    triSurf_t tri;

    Quad(const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& d) {
        const vxVec3 p[4] = {a, b, c, d};
        memset(&tri, 0, sizeof(tri));
        tri.bounds.Clear();
        for (int k = 0; k < 4; k++) {
            verts[k] = Vert(p[k]);
            tri.bounds.AddPoint(p[k]);
        }
        tri.numVerts = 4;
        tri.verts = verts;
        tri.numIndexes = 6;
        tri.indexes = indexes;
    }
};

void ExpectVec(const vxVec3& got, const vxVec3& want, const char* what, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

class SubviewTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        memset(static_cast<void*>(&view), 0, sizeof(view));
        view.renderView.width = 640;
        view.renderView.height = 480;
        view.renderViewWidth = 640;
        view.renderViewHeight = 480;
        view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
        view.scissor = {0, 0, 639, 479, 0.0f, 1.0f};
        view.renderView.viewOrigin.Set(0, 0, 0);
        view.renderView.viewAxis = vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
        view.renderView.fov_x = 90.0f;
        view.renderView.fov_y = 73.74f;
        view.renderView.time = 100;
        view.renderView.viewId = 7;
        BuildView(&view);
        view.surfaces = surfaceArray;
        view.maxSurfaces = 8;
        tr.viewDef = &view;
        tr.guiRecursionLevel = 0;
        memset(&space, 0, sizeof(space));
        SetSpace(vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1), vxVec3(0, 0, 0));
        mirrorMaterial.sort = SORT_SUBVIEW;
        mirrorMaterial.hasSubview = true;
        viewsBefore = tr.viewCount;
    }
    void TearDown() override {
        cvarSystem->SetCVarString("r_skipSubviews", "0");
        tr.viewDef = nullptr;
        tr.guiRecursionLevel = 0;
        RenderSystemTest::TearDown();
    }
    static void BuildView(viewDef_t* v) {
        R_BuildViewMatrix(v);
        R_BuildViewFrustum(v);
        R_BuildProjectionMatrix(v);
    }
    void SetSpace(const vxMat3& axis, const vxVec3& origin) {
        R_AxisToModelMatrix(axis, origin, space.modelMatrix);
        R_MatrixMultiply(space.modelMatrix, view.worldEntity.modelViewMatrix, space.modelViewMatrix);
    }
    drawSurf_t Surface(const triSurf_t* tri, const vxMaterial* material) {
        drawSurf_t ds;
        memset(&ds, 0, sizeof(ds));
        ds.geometry = tri;
        ds.sourceGeometry = tri;
        ds.viewEntity = &space;
        ds.material = material;
        return ds;
    }
    // The view of the last draw-view command queued this frame, wherever it stands.
    static const viewDef_t* LastQueuedView() {
        const viewDef_t* found = nullptr;
        for (const renderCommand_t* cmd = currentFrameData->commandHead; cmd; cmd = cmd->next) {
            if (cmd->commandId == RC_DRAW_VIEW) {
                found = reinterpret_cast<const drawViewCommand_t*>(cmd)->viewDef;
            }
        }
        return found;
    }
    // The view of the last draw-view command queued this frame.
    static const viewDef_t* LastDrawnView() {
        const renderCommand_t* cmd = currentFrameData->commandTail;
        if (!cmd || cmd->commandId != RC_DRAW_VIEW) {
            return nullptr;
        }
        return reinterpret_cast<const drawViewCommand_t*>(cmd)->viewDef;
    }

    viewDef_t view;
    drawSurf_t* surfaceArray[8];
    viewEntity_t space;
    vxMaterial mirrorMaterial;
    int viewsBefore = 0;
};

TEST_F(SubviewTest, AMirrorViewSeesWhatTheReflectedSceneShows) {
    // The viewer stands off-centre, looking partly sideways.
    view.renderView.viewOrigin.Set(-20, 15, 8);
    view.renderView.viewAxis = vxAngles(10, 25, 0).ToMat3();
    BuildView(&view);
    // In model space the mirror is the plane y = -5 facing +y; the entity turns it a quarter
    // about z and moves it so that in the world it is the plane x = 50 facing -x.
    SetSpace(vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1), vxVec3(45, 0, 0));
    Quad mirror(vxVec3(40, -5, 40), vxVec3(-40, -5, 40), vxVec3(-40, -5, -40), vxVec3(40, -5, -40));
    drawSurf_t ds = Surface(&mirror.tri, &mirrorMaterial);
    // Its world plane, checked through the entity's own transform.
    vxVec3 corner;
    R_LocalPointToGlobal(space.modelMatrix, mirror.verts[0].position, corner);
    ASSERT_NEAR(corner.x, 50.0f, 1e-4f);

    viewDef_t* m = R_BuildMirrorView(&ds);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isMirror);
    EXPECT_TRUE(m->isSubview);
    EXPECT_EQ(m->renderView.viewId, 0);
    EXPECT_EQ(m->numSurfaces, 0);
    EXPECT_EQ(m->surfaces, nullptr);

    // The direct view of the reflected scene: the viewer reflected across x = 50.
    const vxVec3 reflectedOrigin(100.0f + 20.0f, 15, 8);
    ExpectVec(m->renderView.viewOrigin, reflectedOrigin, "origin");
    for (int i = 0; i < 3; i++) {
        vxVec3 r = view.renderView.viewAxis[i];
        r.x = -r.x;
        ExpectVec(m->renderView.viewAxis[i], r, "axis", 1e-5f);
    }
    BuildView(m);
    // Every world point seen in the mirror view sits where its reflection sits in the main view.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-200.0f, 49.0f);
    for (int n = 0; n < 50; n++) {
        const vxVec3 p(coord(rng), coord(rng) + 30.0f, coord(rng) + 20.0f);
        const vxVec3 reflected(100.0f - p.x, p.y, p.z);
        float eyeM[4], clipM[4], eyeV[4], clipV[4];
        R_ModelToClip(p, m->worldEntity.modelViewMatrix, m->projectionMatrix, eyeM, clipM);
        R_ModelToClip(reflected, view.worldEntity.modelViewMatrix, view.projectionMatrix, eyeV, clipV);
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(clipM[k], clipV[k], 2e-3f * (1.0f + std::fabs(clipV[k]))) << n << " " << k;
        }
        // The clip plane keeps what lies in front of the mirror, on the viewer's side.
        EXPECT_GT(m->clipPlane.Distance(p), 0.0f);
        EXPECT_LT(m->clipPlane.Distance(vxVec3(101.0f - p.x, p.y, p.z)), 0.0f);
    }
    EXPECT_EQ(m->clipPlaneCount, 1);
    // The flood starts 16 units in front of the mirror's centre.
    ExpectVec(m->areaOrigin, vxVec3(34, 0, 0), "area origin");
}

TEST_F(SubviewTest, ADegenerateMirrorIsSkipped) {
    // The first triangle's corners are collinear: there is no plane to reflect in.
    Quad mirror(vxVec3(50, -40, 0), vxVec3(50, 0, 0), vxVec3(50, 40, 0), vxVec3(50, -40, -40));
    drawSurf_t ds = Surface(&mirror.tri, &mirrorMaterial);
    EXPECT_EQ(R_BuildMirrorView(&ds), nullptr);
    // Inside a GUI the facing test is off, so only the missing plane stops it.
    tr.guiRecursionLevel = 1;
    mirror.indexes[3] = 0;
    mirror.indexes[4] = 3;
    mirror.indexes[5] = 2;
    vxBounds ndc;
    ASSERT_FALSE(R_SurfaceNdcBounds(&ds, ndc));
    EXPECT_FALSE(R_GenerateSurfaceSubView(&ds));
    EXPECT_EQ(tr.viewCount, viewsBefore);
}

TEST_F(SubviewTest, ScreenBoundsMatchTheProjectedCorners) {
    const struct {
        const char* what;
        Quad quad;
        bool invisible;
    } cases[] = {
        {"facing, inside", Quad(vxVec3(100, 20, 10), vxVec3(100, -30, 10), vxVec3(100, -30, -25), vxVec3(100, 20, -25)),
         false},
        {"facing away", Quad(vxVec3(100, -30, 10), vxVec3(100, 20, 10), vxVec3(100, 20, -25), vxVec3(100, -30, -25)),
         true},
        {"behind the viewer",
         Quad(vxVec3(-100, 20, 10), vxVec3(-100, -30, 10), vxVec3(-100, -30, -25), vxVec3(-100, 20, -25)), true},
        {"off to the left",
         Quad(vxVec3(100, 500, 10), vxVec3(100, 400, 10), vxVec3(100, 400, -25), vxVec3(100, 500, -25)), true},
        {"half off the right",
         Quad(vxVec3(100, 0, 10), vxVec3(100, -300, 10), vxVec3(100, -300, -25), vxVec3(100, 0, -25)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drawSurf_t ds = Surface(&c.quad.tri, &mirrorMaterial);
        vxBounds ndc;
        EXPECT_EQ(R_SurfaceNdcBounds(&ds, ndc), c.invisible);
        if (c.invisible) {
            continue;
        }
        // Brute force: the corners' device coordinates, clamped to the screen.
        vxBounds want;
        want.Clear();
        for (const vxDrawVert& v : c.quad.verts) {
            vxVec3 p;
            R_GlobalToNormalizedDeviceCoords(v.position, p);
            p.x = std::fmax(-1.0f, std::fmin(1.0f, p.x));
            p.y = std::fmax(-1.0f, std::fmin(1.0f, p.y));
            want.AddPoint(p);
        }
        for (int k = 0; k < 2; k++) {
            EXPECT_NEAR(ndc[0][k], want[0][k], 2e-3f) << k;
            EXPECT_NEAR(ndc[1][k], want[1][k], 2e-3f) << k;
        }
    }
}

TEST_F(SubviewTest, MirrorsRenderOnceEachAndNeverInsideThemselves) {
    Quad mirror(vxVec3(50, 40, 40), vxVec3(50, -40, 40), vxVec3(50, -40, -40), vxVec3(50, 40, -40));
    drawSurf_t ds = Surface(&mirror.tri, &mirrorMaterial);
    surfaceArray[0] = &ds;
    view.numSurfaces = 1;

    EXPECT_TRUE(R_GenerateSubViews());
    EXPECT_EQ(tr.viewCount, viewsBefore + 1);
    EXPECT_EQ(tr.viewDef, &view);
    const viewDef_t* m = LastDrawnView();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, &view);
    EXPECT_TRUE(m->isMirror);
    EXPECT_EQ(m->parentView, &view);
    EXPECT_EQ(m->subviewSurf, &ds);
    // The scissor is the mirror's screen rectangle, a pixel wider, inside the view's.
    EXPECT_GE(m->scissor.x1, 0);
    EXPECT_LE(m->scissor.x2, 639);
    EXPECT_LT(m->scissor.x2 - m->scissor.x1, 639);
    EXPECT_GT(m->scissor.x2 - m->scissor.x1, 100);

    // Seen from a mirror view, a mirror renders with the flag cleared: two reflections.
    view.isMirror = true;
    view.renderView.viewAxis = vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_TRUE(R_GenerateSubViews());
    ASSERT_NE(LastDrawnView(), nullptr);
    EXPECT_FALSE(LastDrawnView()->isMirror);
    view.isMirror = false;

    // A view made for this surface does not show it again.
    const int views = tr.viewCount;
    viewDef_t inner = view;
    inner.parentView = &view;
    inner.subviewSurf = &ds;
    tr.viewDef = &inner;
    EXPECT_FALSE(R_GenerateSubViews());
    EXPECT_EQ(tr.viewCount, views);
    tr.viewDef = &view;

    cvarSystem->SetCVarString("r_skipSubviews", "1");
    EXPECT_FALSE(R_GenerateSubViews());
    EXPECT_EQ(tr.viewCount, views);
}

// With surfaces locked the frame is seen from the locked view: a mirror of the main view is cropped
// to where it shows there as well.
TEST_F(SubviewTest, LockedSurfacesCropTheMainViewsMirrorsToTheLockedView) {
    Quad mirror(vxVec3(50, 40, 40), vxVec3(50, -40, 40), vxVec3(50, -40, -40), vxVec3(50, 40, -40));
    drawSurf_t ds = Surface(&mirror.tri, &mirrorMaterial);
    surfaceArray[0] = &ds;
    view.numSurfaces = 1;
    viewDef_t locked = view;
    locked.scissor.x2 = 300;
    vxScopedGlobal<viewDef_t> primary(tr.primaryView, &view);
    tr.lockedView = locked;

    ASSERT_TRUE(R_GenerateSubViews());
    ASSERT_NE(LastDrawnView(), nullptr);
    const vxScreenRect unlocked = LastDrawnView()->scissor;
    EXPECT_GT(unlocked.x2, 500);

    r_lockSurfaces.SetBool(true);
    const bool made = R_GenerateSubViews();
    r_lockSurfaces.SetBool(false);
    ASSERT_TRUE(made);
    ASSERT_NE(LastDrawnView(), nullptr);
    EXPECT_EQ(LastDrawnView()->scissor.x2, 300);
    EXPECT_EQ(LastDrawnView()->scissor.x1, unlocked.x1);
    EXPECT_EQ(LastDrawnView()->scissor.y1, unlocked.y1);
    EXPECT_EQ(LastDrawnView()->scissor.y2, unlocked.y2);
    EXPECT_EQ(tr.viewDef, &view);
    tr.lockedView = viewDef_t{};
}

TEST_F(SubviewTest, RenderMapStagesRenderOncePerFrameIntoTheirImages) {
    vxImageManagerLocal manager;
    vxScopedGlobal<vxImageManager> installManager(imageManager, &manager);
    manager.Init();
    // A frame's render rectangle without starting a frame: the frame count stays as it is.
    tr.renderCrops[0] = {0, 0, 640, 480};
    tr.currentRenderCrop = 0;
    R_ResetRenderCommands();

    vxMaterial material;
    materialStage_t stages[3];
    stages[0].texture.dynamic = DYNAMIC_XRAY;
    stages[1].texture.dynamic = DYNAMIC_REMOTE;  // the world has no remote view: nothing
    stages[2].texture.dynamic = DYNAMIC_MIRROR;
    for (materialStage_t& s : stages) {
        s.texture.width = 256;
        s.texture.height = 128;
        s.texture.dynamicFrameCount = tr.frameCount - 1;
    }
    material.stages = stages;
    material.numStages = 3;
    material.hasSubview = true;
    material.sort = 0.0f;
    Quad screen(vxVec3(50, 40, 40), vxVec3(50, -40, 40), vxVec3(50, -40, -40), vxVec3(50, 40, -40));
    drawSurf_t ds = Surface(&screen.tri, &material);
    surfaceArray[0] = &ds;
    surfaceArray[1] = &ds;
    view.numSurfaces = 2;

    EXPECT_TRUE(R_GenerateSubViews());
    // The x-ray view and the mirror view, each once although two surfaces show them.
    EXPECT_EQ(tr.viewCount, viewsBefore + 2);
    EXPECT_EQ(stages[0].texture.image, manager.scratchImage2);
    EXPECT_EQ(stages[1].texture.image, nullptr);
    EXPECT_EQ(stages[2].texture.image, manager.scratchImage);
    EXPECT_EQ(stages[0].texture.dynamicFrameCount, tr.frameCount);
    EXPECT_EQ(stages[1].texture.dynamicFrameCount, tr.frameCount - 1);
    EXPECT_EQ(tr.currentRenderCrop, 0);
    // The copy into the image follows the last view.
    EXPECT_EQ(currentFrameData->commandTail->commandId, RC_COPY_RENDER);
    material.stages = nullptr;
    material.numStages = 0;
    R_ResetRenderCommands();
    manager.Shutdown();
}

TEST_F(SubviewTest, ARemoteCameraRendersWhatItsViewSees) {
    vxImageManagerLocal manager;
    vxScopedGlobal<vxImageManager> installManager(imageManager, &manager);
    manager.Init();
    tr.renderCrops[0] = {0, 0, 640, 480};
    tr.currentRenderCrop = 0;
    R_ResetRenderCommands();

    renderView_t camera = view.renderView;
    camera.viewOrigin.Set(300, -200, 64);
    camera.viewId = 12;
    vxRenderEntityLocal def;
    def.parms.remoteRenderView = &camera;
    space.entity = &def;
    view.isMirror = true;

    vxMaterial material;
    materialStage_t stage;
    stage.texture.dynamic = DYNAMIC_REMOTE;
    stage.texture.width = 128;
    stage.texture.height = 128;
    stage.texture.dynamicFrameCount = tr.frameCount - 1;
    material.stages = &stage;
    material.numStages = 1;
    material.hasSubview = true;
    Quad screen(vxVec3(50, 40, 40), vxVec3(50, -40, 40), vxVec3(50, -40, -40), vxVec3(50, 40, -40));
    drawSurf_t ds = Surface(&screen.tri, &material);

    EXPECT_TRUE(R_GenerateSurfaceSubView(&ds));
    EXPECT_EQ(tr.viewCount, viewsBefore + 1);
    const viewDef_t* remote = LastQueuedView();
    EXPECT_NE(remote, nullptr);
    if (remote) {
        EXPECT_EQ(remote->renderView.viewOrigin, camera.viewOrigin);
        EXPECT_EQ(remote->renderView.viewId, 0);
        EXPECT_EQ(remote->areaOrigin, camera.viewOrigin);
        EXPECT_TRUE(remote->isSubview);
        EXPECT_FALSE(remote->isMirror);
        EXPECT_EQ(remote->subviewSurf, &ds);
    }
    // Without an image of its own the stage draws the scratch image.
    EXPECT_EQ(stage.texture.image, manager.scratchImage);
    material.stages = nullptr;
    material.numStages = 0;
    space.entity = nullptr;
    R_ResetRenderCommands();
    manager.Shutdown();
}

}  // namespace
