// A render demo of the shipped two rooms, recorded through the session while a box and
// the light move and the doorway's portal closes, and played back into a fresh world: every
// played frame is the recorded frame, pixel for pixel.
#include <memory>
#include <vector>

#include "session/SessionLocal.h"
#include "tests/renderer/ShippedMapFixture.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

const char* const demoName = "demos/two_rooms.demo";

class RenderDemoGoldenTest : public TwoRoomsFixture {
protected:
    void SetUp() override {
        TwoRoomsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The demo is written and read back beside the shipped files.
        recording.files = files.files;
        installRecording.reset(new vxScopedGlobal<vxFileSystem>(fileSystem, &recording));
        // A box of our own under a name the model manager keeps, so playback finds it again.
        vxRenderModel* model = renderModelManager->AllocModel();
        model->InitEmpty("models/demo_box");
        triSurf_t* tri = BoxTriangles(vxBounds(vxVec3(-12, -12, -12), vxVec3(12, 12, 12)));
        tri->deriveNormals = true;
        modelSurface_t surface = {0, decls.FindMaterial("textures/two_rooms/wall", true), tri};
        model->AddSurface(surface);
        model->FinishSurfaces();
        renderModelManager->AddModel(model);
        box = model;
        // The session records and plays into the map's world, as into its game's world.
        sessionLocal.rw = shippedMap.world;
        sessionLocal.mapSpawned = true;
    }
    void TearDown() override {
        sessionLocal.Stop();
        sessionLocal.rw = nullptr;
        installRecording.reset();
        TwoRoomsFixture::TearDown();
    }
    vxFrame Draw(vxRenderWorld* world, const renderView_t& view) {
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        world->RenderScene(&view);
        return GoldenFrame_Finish();
    }

    vxRenderModel* box = nullptr;
    vxRecordingFileSystem recording;
    std::unique_ptr<vxScopedGlobal<vxFileSystem>> installRecording;
};

TEST_F(RenderDemoGoldenTest, ARecordedDemoOfTheShippedMapPlaysBackPixelIdentical) {
    vxRenderWorld* world = shippedMap.world;
    sessionLocal.StartRecordingRenderDemo(demoName);
    ASSERT_NE(sessionLocal.renderDemoOut, nullptr);
    renderEntity_t boxEntity = EntityAt(box, vxVec3(150, 20, 12));
    const int boxHandle = world->AddEntityDef(&boxEntity);
    renderLight_t light = *world->GetRenderLight(0);

    // Walking to the doorway while the box slides across the east room and the light follows it;
    // the door closes in the third frame and opens again in the fourth.
    std::vector<vxFrame> recorded;
    for (int frame = 0; frame < 4; frame++) {
        renderView_t view = shippedMap.view;
        view.viewOrigin.x += 50.0f * frame;
        view.time = goldenFrameTime + 16 * frame;
        boxEntity.origin.y = 20.0f - 20.0f * frame;
        world->UpdateEntityDef(boxHandle, &boxEntity);
        light.origin.y = -15.0f * frame;
        world->UpdateLightDef(0, &light);
        world->SetPortalState(1, frame == 2 ? PS_BLOCK_VIEW : PS_BLOCK_NONE);
        recorded.push_back(Draw(world, view));
    }
    sessionLocal.StopRecordingRenderDemo();
    ASSERT_FALSE(recording.Written(demoName).empty());
    // The frames are worth comparing: each step changed what is seen.
    for (int frame = 1; frame < 4; frame++) {
        EXPECT_GT(GoldenFrame_Compare(recorded[frame], recorded[frame - 1], 0).differing, 100) << frame;
    }

    sessionLocal.Stop();
    ASSERT_TRUE(sessionLocal.OpenRenderDemo(demoName));
    EXPECT_EQ(world->NumAreas(), 1) << "playback starts from the emptied world, its one default area";
    for (int frame = 0; frame < 4; frame++) {
        ASSERT_TRUE(sessionLocal.ReadRenderDemoFrame()) << frame;
        const vxFrame played = Draw(world, sessionLocal.currentDemoRenderView);
        const vxFrameDifference d = GoldenFrame_Compare(played, recorded[frame], 0);
        EXPECT_EQ(d.differing, 0) << "frame " << frame << " first at " << d.firstX << "," << d.firstY;
        if (frame == 1) {
            EXPECT_TRUE(MatchesGolden(played, "render_demo_two_rooms_played"));
        }
    }
    EXPECT_NE(testCommon.printed.find("reading a v2 render demo\n"), std::string::npos);
    EXPECT_FALSE(sessionLocal.ReadRenderDemoFrame()) << "the demo has ended";
    EXPECT_EQ(session->renderDemoIn, nullptr);
    EXPECT_EQ(world->NumAreas(), 1) << "the world is emptied at the end";
}

// A frame that captures its view, shrinks the capture through a crop and draws the small image
// over the screen plays back as recorded: the captures are made in their places in the frame,
// after the view they read, and the picture drawn inside the crop is recorded where it was drawn.
TEST_F(RenderDemoGoldenTest, APlayedFramesCapturesReadItsViewAndItsPicturesInOrder) {
    decls.AddText("demo/capturedView\n{\n\t{\n\t\tblend gl_one, gl_zero\n\t\tmap _demoView\n\t\tclamp\n\t}\n}\n");
    decls.AddText("demo/capturedSmall\n{\n\t{\n\t\tblend gl_one, gl_zero\n\t\tmap _demoSmall\n\t}\n}\n");
    const vxMaterial* capturedView = decls.FindMaterial("demo/capturedView", false);
    const vxMaterial* capturedSmall = decls.FindMaterial("demo/capturedSmall", false);
    ASSERT_NE(capturedView, nullptr);
    ASSERT_NE(capturedSmall, nullptr);
    vxRenderWorld* world = shippedMap.world;
    const auto drawFrame = [&] {
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        renderView_t view = shippedMap.view;
        world->RenderScene(&view);
        tr.CaptureRenderToImage("_demoView");
        tr.CropRenderSize(160, 120, false, false);
        tr.SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
        tr.DrawStretchPic(0, 0, 640, 480, 0, 1, 1, 0, capturedView);
        tr.CaptureRenderToImage("_demoSmall");
        tr.UnCrop();
        tr.DrawStretchPic(0, 0, 640, 480, 0, 1, 1, 0, capturedSmall);
        tr.WriteDemoPics();
        return GoldenFrame_Finish();
    };
    sessionLocal.StartRecordingRenderDemo(demoName);
    ASSERT_NE(sessionLocal.renderDemoOut, nullptr);
    const vxFrame recorded = drawFrame();
    sessionLocal.StopRecordingRenderDemo();
    ASSERT_GT(GoldenFrame_LitPixels(recorded, 40), 400) << "the small capture shows the lit doorway";
    EXPECT_GT(GoldenFrame_Compare(recorded, Draw(world, shippedMap.view), 0).differing, 1000)
        << "the frame is the shrunk capture, not the view itself";

    // Both images hold another view when playback starts.
    tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
    renderView_t elsewhere = shippedMap.view;
    elsewhere.viewOrigin.x += 100.0f;
    world->RenderScene(&elsewhere);
    tr.CaptureRenderToImage("_demoView");
    tr.CaptureRenderToImage("_demoSmall");
    GoldenFrame_Finish();
    sessionLocal.Stop();
    ASSERT_TRUE(sessionLocal.OpenRenderDemo(demoName));
    ASSERT_TRUE(sessionLocal.ReadRenderDemoFrame());
    // Drawn twice, as a screenshot of two tiles draws it: the frame stays.
    for (int pass = 0; pass < 2; pass++) {
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        tr.DrawDemoPics();
        const vxFrame played = GoldenFrame_Finish();
        const vxFrameDifference d = GoldenFrame_Compare(played, recorded, 0);
        EXPECT_EQ(d.differing, 0) << "pass " << pass << " first at " << d.firstX << "," << d.firstY;
    }
}

}  // namespace
