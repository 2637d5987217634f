// Video stages: "videomap" opens a RoQ video that a quad drawn with the material shows (the
// decoder's own picture of the same time), "soundmap" the sound system's picture, and the
// material's video services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "renderer/Cinematic.h"
#include "renderer/Material.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/renderer/materials/MaterialTestSupport.h"

namespace {

// Plays the demo RoQ file through a material and compares the drawn pixels with a second decoder's
// frame, then checks stage pointers and lengths for sound windows, nameless stages and closed
// videos. The real file is read once per test into an in-memory file system, which replaces the
// global one after the base fixture and the cinematic system are up. Materials and decoders then
// open it by its virtual path. A file that cannot be opened gives empty bytes here, so the failure
// shows later.
vxBytes ReadDemoVideo() {
    std::ifstream in(VX_TEST_DATA "/../../base/video/demo.roq", std::ios::binary);
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MaterialVideoTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        vxCinematic::InitCinematic();
        files.Add("video/demo.roq", ReadDemoVideo());
        installFiles.reset(new vxScopedGlobal<vxFileSystem>(fileSystem, &files));
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the global file system goes back before the cinematic system
        // and the base fixture shut down.
        installFiles.reset();
        vxCinematic::ShutdownCinematic();
        RenderSystemTest::TearDown();
    }

    vxMemoryFileSystem files;
    std::unique_ptr<vxScopedGlobal<vxFileSystem>> installFiles;
};

TEST_F(MaterialVideoTest, VideomapQuadShowsTheDecodersPictureOfTheFrameTime) {
    vxTestMaterial video("test/video\n{\n{\nvideomap loop video/demo.roq\n}\n}\n", "test/video");
    ASSERT_TRUE(video.parsed);
    ASSERT_EQ(video->GetNumStages(), 1);
    ASSERT_NE(video->GetStage(0)->texture.cinematic, nullptr);
    // The streamed warnings[0] is evaluated just when the check fails, so the empty list is not
    // indexed on success.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];

    // A separate decoder, opened with looping like the stage, gives the expected frame without
    // touching the playback state of the material's own video.
    std::unique_ptr<vxCinematic> reference(vxCinematic::Alloc());
    ASSERT_TRUE(reference->InitFromFile("video/demo.roq", true));
    EXPECT_EQ(video->CinematicLength(), reference->AnimationLength());
    const vxCinematicFrame picture = reference->ImageForTime(1000);
    ASSERT_NE(picture.image, nullptr);
    ASSERT_EQ(picture.imageWidth, 64);

    tr.BeginFrame(640, 480);
    tr.frameShaderTime = 1.0f;  // the stage asks its video for 1000 ms
    tr.SetColor4(1, 1, 1, 1);
    tr.DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, video.material.get());
    std::vector<unsigned char> pixels(640 * 480 * 4);
    tr.FinishFrame(pixels.data(), nullptr, nullptr);

    // Linear filtering mixes in a little of the neighbours: the mean difference is what tells.
    int total = 0, samples = 0, varied = 0;
    // The 64 by 64 picture fills 640 by 480, so a texel covers 10 by 7.5 pixels and the sample is
    // taken at its centre: u = 3 gives x = 35, v = 3 gives y = 26. Steps of 3 visit 22 by 22
    // texels, or 1452 colour samples.
    for (int v = 0; v < 64; v += 3) {
        for (int u = 0; u < 64; u += 3) {
            const unsigned char* want = picture.image + (v * 64 + u) * 4;
            const unsigned char* got = At(pixels, u * 10 + 5, static_cast<int>((v + 0.5f) * 7.5f));
            for (int c = 0; c < 3; c++) {
                total += std::abs(got[c] - want[c]);
                samples++;
            }
            // Counts texels whose red differs from the first one's; a flat picture could match
            // without proving that the right frame was drawn.
            varied += want[0] != picture.image[0];
        }
    }
    EXPECT_GT(varied, 20) << "the picture is not one colour";
    EXPECT_LE(total, 5 * samples) << "mean difference " << static_cast<float>(total) / samples;
}

TEST_F(MaterialVideoTest, SoundmapAndTheVideoServices) {
    vxTestMaterial meter("test/meter\n{\n{\nsoundmap waveform\n}\n}\n", "test/meter");
    ASSERT_EQ(meter->GetNumStages(), 1);
    const vxSndWindow* window = dynamic_cast<const vxSndWindow*>(meter->GetStage(0)->texture.cinematic);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->showWaveform);
    EXPECT_EQ(meter->CinematicLength(), -1);

    // Without a name: the warning and no video; a material without video has length 0.
    vxTestMaterial bare("test/bare\n{\n{\nvideomap\n}\n{\nmap _white\nsoundmap\n}\n}\n", "test/bare");
    ASSERT_EQ(bare->GetNumStages(), 2);
    EXPECT_EQ(bare->GetStage(0)->texture.cinematic, nullptr);
    EXPECT_EQ(bare->GetStage(1)->texture.cinematic, nullptr);
    EXPECT_EQ(bare->CinematicLength(), 0);
    // The search compares whole strings, so the capital M in 'videoMap' matters although the
    // declaration spells it "videomap".
    for (const char* warning : {"missing parameter for 'videoMap' keyword in material 'test/bare'",
                                "missing parameter for 'soundmap' keyword in material 'test/bare'"}) {
        EXPECT_NE(std::find(testCommon.warnings.begin(), testCommon.warnings.end(), warning), testCommon.warnings.end())
            << warning;
    }

    vxTestMaterial video("test/video\n{\n{\nvideomap video/demo.roq\n}\n}\n", "test/video");
    video->ResetCinematicTime(0);
    EXPECT_GT(video->CinematicLength(), 0);
    // Closing clears the stage's pointer, which leaves the material with length 0, as if it had no
    // video.
    video->CloseCinematic();
    EXPECT_EQ(video->GetStage(0)->texture.cinematic, nullptr);
    EXPECT_EQ(video->CinematicLength(), 0);
}

}  // namespace
