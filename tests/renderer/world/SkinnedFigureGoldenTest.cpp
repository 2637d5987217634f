// The demo figure, a skinned model turned on its upright axis, standing in the lit east room of
// the two rooms: the side toward the room's point light is lit, the far side is dark, frame after
// frame while the figure is skinned again at a new pose, through both interaction back ends.
#include <string>

#include "core/math/Angles.h"
#include "renderer/models/ModelMD5.h"
#include "tests/renderer/ShippedMapFixture.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

const char* const figureMesh = "models/md5/demo/demo.md5mesh";
// East of the room's light at (128, 0, 96), so its west side faces the light.
const vxVec3 figureAt(200.0f, 0.0f, 0.0f);

// The animated entity's renderer callback: its pose changed since the last frame.
bool PoseChanged(renderEntity_t*, const renderView_t*) { return true; }

class SkinnedFigureGoldenTest : public TwoRoomsFixture {
protected:
    void SetUp() override {
        files.Add(figureMesh, ReadShipped(figureMesh));
        files.Add("textures/demo/figure.tga", ReadShipped("textures/demo/figure.tga"));
        decls.AddFile("materials/demo.mtr");
        TwoRoomsFixture::SetUp();
    }

    // Looking along x at the figure's torso, from the light's side (west) or the far side.
    renderView_t LookingAtTheFigureFrom(float x) const {
        renderView_t view = shippedMap.view;
        view.viewOrigin.Set(x, 0.0f, 40.0f);
        view.viewAxis = vxAngles(0.0f, x < figureAt.x ? 0.0f : 180.0f, 0.0f).ToMat3();
        return view;
    }
    int TorsoBrightness(const vxFrame& frame) const {
        const int cx = goldenFrameWidth / 2, cy = goldenFrameHeight / 2;
        return MeanFrameBrightness(frame, cx - 4, cy - 4, cx + 4, cy + 4);
    }

    void DrawTheFigure(const std::string& golden) {
        vxRenderModel* model = renderModelManager->FindModel(figureMesh);
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->IsDefaultModel());
        const vxBytes text = ReadShipped(figureMesh);
        vxMD5MeshText pose;
        ASSERT_TRUE(ParseMD5MeshText(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()),
                                     figureMesh, pose));
        renderEntity_t figure = EntityAt(model, figureAt);
        figure.axis = vxAngles(0.0f, 90.0f, 0.0f).ToMat3();
        figure.joints = &pose.bindMatrices[0];
        figure.numJoints = pose.bindMatrices.Num();
        figure.bounds = model->Bounds(nullptr);
        figure.callback = PoseChanged;
        const int handle = shippedMap.world->AddEntityDef(&figure);

        const vxFrame lit = DrawFrom(LookingAtTheFigureFrom(100.0f));
        EXPECT_TRUE(MatchesGolden(lit, golden));
        const int litTorso = TorsoBrightness(lit);
        EXPECT_GE(litTorso, 40) << "the side toward the light is dark";
        // Skinned again each frame, a little up and back down: the derived normals follow each pose.
        for (int frame = 0; frame < 4; frame++) {
            const float rise = frame % 2 == 0 ? 0.25f : -0.25f;
            for (int j = 0; j < pose.bindMatrices.Num(); j++) {
                pose.bindMatrices[j].SetTranslation(pose.bindMatrices[j].ToVec3() + vxVec3(0.0f, 0.0f, rise));
            }
            shippedMap.world->UpdateEntityDef(handle, &figure);
            EXPECT_NEAR(TorsoBrightness(DrawFrom(LookingAtTheFigureFrom(100.0f))), litTorso, 6) << "frame " << frame;
        }
        // The far side faces away from the light, and the room has no ambient light.
        EXPECT_LE(TorsoBrightness(DrawFrom(LookingAtTheFigureFrom(260.0f))), 2);
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    }
};

TEST_F(SkinnedFigureGoldenTest, TheSideTowardThePointLightIsLit) { DrawTheFigure("skinned_figure_lit"); }

class SkinnedFigureGLSLGoldenTest : public SkinnedFigureGoldenTest {
protected:
    void SetUp() override {
        renderer = "glsl";
        SkinnedFigureGoldenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(tr.backEndRenderer, BE_GLSL);
    }
};

TEST_F(SkinnedFigureGLSLGoldenTest, TheSideTowardThePointLightIsLit) { DrawTheFigure("glsl_skinned_figure_lit"); }

}  // namespace
