// Render crops on SDL's offscreen driver: crop sizes and viewports, the stack's limits, 2D
// drawing landing in the crop it was drawn for, captures into an image and into a TGA file,
// and the render-demo records of crops, captures and frame ends.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "session/Session.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Files written by the code under test, kept by name; the demo file is read back from them.
class WrittenFiles : public vxFileSystemDouble {
public:
    // Keyed by the exact name the code under test passes in. Entries must stay put while a file is
    // open, because an open Out holds a reference to its string; inserting into a std::map doesn't
    // move the others.
    std::map<std::string, std::string> files;
    // Collects the written bytes in memory and hands them to the map only when destroyed, so a
    // test must have the file closed before it looks at the contents.
    class Out : public vxFile_Memory {
    public:
        Out(const char* name, std::string& to) : vxFile_Memory(name), to(to) {}
        // The derived destructor runs before the base's, so the buffer is still there to copy. A
        // file that got no bytes may have a null filePtr, which assign must not be given.
        ~Out() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        std::string& to;
    };
    int WriteFile(const char* name, const void* buffer, int size, const char*) override {
        files[name].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
    // The entry appears, empty, as soon as the file is opened; a name in the map doesn't by itself
    // prove that data was written.
    vxFile* OpenFileWrite(const char* name, const char*) override { return new Out(name, files[name]); }
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        // Looks up with find, since operator[] would create an empty file for each name merely
        // asked for.
        auto it = files.find(name);
        if (it == files.end())
            return nullptr;
        const char* data = it->second.data();  // the reading constructor
        return new vxFile_Memory(name, data, static_cast<int>(it->second.size()));
    }
};

// Adds the in-memory file system to the GL fixture. It goes in after the base's SetUp and comes
// out before the base's TearDown, so the base class starts and stops with the same file system.
class RenderCropsTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        installFiles = new vxScopedGlobal<vxFileSystem>(fileSystem, &files);
    }
    void TearDown() override {
        delete installFiles;
        RenderSystemTest::TearDown();
    }
    // Slot 0 is the whole window, so this is valid even when no crop has been pushed. It returns a
    // reference into the stack: copy it to compare across calls that may change the slot.
    const renderCrop_t& Top() const { return tr.renderCrops[tr.currentRenderCrop]; }
    // Takes a plain function pointer, so the lambdas passed in can't capture; they reach the
    // render system through the global tr. The "fatal: " prefix makes a fatal error differ from
    // the bare message a test expects, and an empty string means nothing was thrown.
    static std::string ErrorOf(void (*call)()) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.fatal ? std::string("fatal: ") + e.what() : e.what();
        }
        return "";
    }

    WrittenFiles files;
    vxScopedGlobal<vxFileSystem>* installFiles = nullptr;
};

// Unforced sizes are in the 640 x 480 virtual screen and scale to the window: 320 x 240 becomes
// 320 * 1024 / 640 = 512 by 240 * 768 / 480 = 384, and a power of two then takes 384 down to 256.
// 1 x 1 scales to 1.6 and rounds to 2. Forced sizes are pixels already. A side too big for the
// window isn't cut to its edge: 2048 high ends at 512, the first halving that fits in 768.
TEST_F(RenderCropsTest, CropSizesFollowTheWindow) {
    struct cropCase_t {
        int width, height;
        bool powerOfTwo, force;
        int pixelsWide, pixelsHigh;
    } cases[] = {
        {640, 480, false, false, 1024, 768}, {320, 240, false, false, 512, 384},   {320, 240, true, false, 512, 256},
        {300, 200, true, true, 256, 128},    {2048, 2048, false, true, 1024, 512}, {1, 1, false, false, 2, 2},
        {100, 100, false, true, 100, 100},   {700000, 3, true, true, 1024, 2},
    };
    for (const cropCase_t& c : cases) {
        // A frame for each case starts the stack at slot 0 again, which is why the index expected
        // below is 1 every time.
        tr.BeginFrame(1024, 768);
        tr.CropRenderSize(c.width, c.height, c.powerOfTwo, c.force);
        EXPECT_EQ(tr.currentRenderCrop, 1) << c.width << "x" << c.height;
        EXPECT_EQ(Top().x, 0);
        EXPECT_EQ(Top().y, 0);
        EXPECT_EQ(Top().width, c.pixelsWide) << c.width << "x" << c.height;
        EXPECT_EQ(Top().height, c.pixelsHigh) << c.width << "x" << c.height;
        tr.UnCrop();
        tr.EndFrame(nullptr, nullptr);
    }
}

TEST_F(RenderCropsTest, ScreenFractionPushesACropEveryFrame) {
    cvarSystem->SetCVarString("r_screenFraction", "50");
    // BeginFrame pushes this crop itself and nothing here pops it. The second pass shows that the
    // stack doesn't grow from frame to frame: a crop left over would make the index 2.
    for (int frame = 0; frame < 2; frame++) {
        tr.BeginFrame(1024, 768);
        EXPECT_EQ(tr.currentRenderCrop, 1);
        EXPECT_EQ(Top().width, 512);
        EXPECT_EQ(Top().height, 384);
        tr.EndFrame(nullptr, nullptr);
    }
    cvarSystem->SetCVarString("r_screenFraction", "100");
    tr.BeginFrame(1024, 768);
    EXPECT_EQ(tr.currentRenderCrop, 0);
    tr.EndFrame(nullptr, nullptr);
}

// Input has y running down from the top; the viewport has y running up from the bottom, with
// inclusive corners. In the last case the lower edge is 480 - (20 + 40) = 420 and the upper one
// 480 - 20 - 1 = 459. In the third, 240 virtual rows scale by 384 / 480 to 192, giving 0 to 191.
TEST_F(RenderCropsTest, ViewportsMapTheVirtualScreenIntoTheCrop) {
    struct viewportCase_t {
        int cropWidth, cropHeight;
        int x, y, w, h;
        int x1, y1, x2, y2;
    } cases[] = {
        {1024, 768, 0, 0, 640, 480, 0, 0, 1023, 767},
        {1024, 768, 320, 0, 320, 240, 512, 384, 1023, 767},  // the top right quarter
        {512, 384, 0, 240, 320, 240, 0, 0, 255, 191},        // bottom left of a crop
        {640, 480, 10, 20, 30, 40, 10, 420, 39, 459},
    };
    for (const viewportCase_t& c : cases) {
        // No frame is begun: the mapping depends on the current crop alone, so the case is written
        // straight into slot 0.
        tr.renderCrops[0] = {0, 0, c.cropWidth, c.cropHeight};
        tr.currentRenderCrop = 0;
        vxScreenRect vp;
        tr.RenderViewToViewport(c.x, c.y, c.w, c.h, vp);
        EXPECT_EQ(vp.x1, c.x1) << c.cropWidth << " " << c.x;
        EXPECT_EQ(vp.y1, c.y1) << c.cropWidth << " " << c.x;
        EXPECT_EQ(vp.x2, c.x2) << c.cropWidth << " " << c.x;
        EXPECT_EQ(vp.y2, c.y2) << c.cropWidth << " " << c.x;
    }
}

TEST_F(RenderCropsTest, MisuseGivesRecoverableErrors) {
    tr.BeginFrame(640, 480);
    EXPECT_EQ(ErrorOf([] { tr.UnCrop(); }), "vxRenderSystemLocal::UnCrop: currentRenderCrop < 1");
    EXPECT_EQ(ErrorOf([] { tr.CropRenderSize(0, 10, false, false); }), "CropRenderSize: bad sizes");
    EXPECT_EQ(ErrorOf([] { tr.CropRenderSize(10, -1, false, false); }), "CropRenderSize: bad sizes");
    // The refused calls neither pushed nor popped anything.
    EXPECT_EQ(tr.currentRenderCrop, 0);
    // Slot 0 holds the window, so seven crops, 630 x 470 down to 570 x 410, fill slots 1 to 7 and
    // the next push must be refused.
    for (int i = 1; i <= 7; i++) {
        tr.CropRenderSize(640 - i * 10, 480 - i * 10, false, false);
        EXPECT_EQ(tr.currentRenderCrop, i);
    }
    // A copy, not a reference, so that a refused push which overwrote the slot would still show in
    // the width compared below.
    const renderCrop_t seventh = Top();
    EXPECT_EQ(ErrorOf([] { tr.CropRenderSize(100, 100, false, false); }),
              "vxRenderSystemLocal::CropRenderSize: currentRenderCrop == MAX_RENDER_CROPS");
    EXPECT_EQ(tr.currentRenderCrop, 7);
    EXPECT_EQ(Top().width, seventh.width);
    // The next frame starts from the whole window again.
    tr.EndFrame(nullptr, nullptr);
    tr.BeginFrame(640, 480);
    EXPECT_EQ(tr.currentRenderCrop, 0);
    EXPECT_EQ(Top().width, 640);
    tr.EndFrame(nullptr, nullptr);
}

TEST_F(RenderCropsTest, WithoutGLNothingHappens) {
    // A complete frame first leaves a command list holding just its head, against which the last
    // check can tell that nothing was queued.
    tr.BeginFrame(640, 480);
    tr.EndFrame(nullptr, nullptr);
    // Only the flag goes down; the context itself stays up, so the flag must be raised again
    // before the fixture tears down.
    glConfig.isInitialized = false;
    tr.CropRenderSize(0, 0, false, false);  // would be an error with GL up
    tr.UnCrop();
    tr.CaptureRenderToImage("_scratch");
    tr.CaptureRenderToFile("shot.tga", false);
    glConfig.isInitialized = true;
    EXPECT_EQ(tr.currentRenderCrop, 0);
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(currentFrameData->commandHead->next, nullptr);
}

// 2D drawn before a crop change lands in the crop it was drawn for: the red frame fills the
// window, the blue virtual screen drawn inside the crop fills the crop's lower-left corner.
TEST_F(RenderCropsTest, DrawingLandsInTheCropItWasDrawnFor) {
    tr.BeginFrame(640, 480);
    tr.SetColor4(1, 0, 0, 1);
    tr.DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, whiteMaterial);
    tr.CropRenderSize(320, 240, false, false);
    tr.SetColor4(0, 0, 1, 1);
    // The same virtual rectangle as the red one, but now mapped into the 320 x 240 crop: it covers
    // columns 0 to 319 of the lowest 240 rows. The pixels are read top row first, so those are
    // rows 240 to 479, and the four samples below sit on either side of these edges.
    tr.DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, whiteMaterial);
    tr.UnCrop();
    std::vector<unsigned char> pixels(640 * 480 * 4);
    tr.FinishFrame(pixels.data(), nullptr, nullptr);
    glConfig.vidWidth = 640;
    glConfig.vidHeight = 480;
    ExpectColour(At(pixels, 10, 470), 0, 0, 255, "crop corner");
    ExpectColour(At(pixels, 310, 250), 0, 0, 255, "crop edge");
    ExpectColour(At(pixels, 330, 470), 255, 0, 0, "right of the crop");
    ExpectColour(At(pixels, 10, 230), 255, 0, 0, "above the crop");
}

TEST_F(RenderCropsTest, CaptureToImageQueuesACopyOfTheTopCrop) {
    vxImageManagerLocal manager;
    vxScopedGlobal<vxImageManager> installManager(imageManager, &manager);
    manager.Init();
    tr.BeginFrame(640, 480);
    tr.SetColor4(1, 1, 1, 1);
    tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, whiteMaterial);
    // Forced, so 200 x 100 is taken as pixels and must reach the copy command unchanged.
    tr.CropRenderSize(200, 100, false, true);
    tr.CaptureRenderToImage("_scratch2");
    // set buffer, the 2D drawn before the crop, then the copy.
    const renderCommand_t* cmd = currentFrameData->commandHead->next;
    ASSERT_EQ(cmd->commandId, RC_SET_BUFFER);
    cmd = cmd->next;
    ASSERT_EQ(cmd->commandId, RC_DRAW_VIEW);
    cmd = cmd->next;
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(cmd->commandId, RC_COPY_RENDER);
    // Commands share a leading header, so the cast is valid only once commandId has been checked.
    const auto* copy = reinterpret_cast<const copyRenderCommand_t*>(cmd);
    EXPECT_EQ(copy->x, 0);
    EXPECT_EQ(copy->y, 0);
    EXPECT_EQ(copy->imageWidth, 200);
    EXPECT_EQ(copy->imageHeight, 100);
    ASSERT_NE(copy->image, nullptr);
    // The manager is new and nothing here allocated this name: the capture itself must have
    // created the image and registered it.
    EXPECT_EQ(copy->image, manager.GetImage("_scratch2"));
    EXPECT_EQ(copy->image->filter, FILTER_DEFAULT);
    EXPECT_EQ(copy->image->repeat, REPEAT_WRAP);
    // Nothing was drawn inside the crop, so no further view is queued.
    EXPECT_EQ(cmd->next, nullptr);
    tr.UnCrop();
    // The queued copy points at an image of the local manager, so the frame has to end before the
    // manager shuts down.
    tr.EndFrame(nullptr, nullptr);
    manager.Shutdown();
}

// A crop 150 pixels wide gives RGB rows of 450 bytes, which GL pads unless told not to.
TEST_F(RenderCropsTest, CaptureToFileWritesTheCropWithOpaqueAlpha) {
    // The same checks run with the frame drawn directly and then through the render thread; both
    // must give the same file.
    for (bool threaded : {false, true}) {
        if (threaded) {
            GoldenFrame_SetRenderThreadMode(true);
        }
        // Without this the second pass could succeed on the first pass's file.
        files.files.clear();
        // Taken before the frame and compared after it, so a capture buffer that isn't freed shows
        // up as a difference.
        const int allocated = R_StaticAllocCount();
        tr.BeginFrame(640, 480);
        tr.CropRenderSize(150, 100, false, true);
        tr.SetColor4(1, 0, 0, 1);
        tr.DrawStretchPic(0, 0, 640, 240, 0, 0, 1, 1, whiteMaterial);  // top half of the crop
        // Half-transparent green over black comes out near 128 and may leave an alpha below 255 in
        // the framebuffer, so the opaque check has something to catch.
        tr.SetColor4(0, 1, 0, 0.5f);
        tr.DrawStretchPic(0, 240, 640, 240, 0, 0, 1, 1, whiteMaterial);  // bottom half, over black
        tr.CaptureRenderToFile("shots/crop.tga", false);
        tr.UnCrop();
        tr.EndFrame(nullptr, nullptr);
        EXPECT_EQ(R_StaticAllocCount(), allocated) << threaded;
        ASSERT_EQ(files.files.count("shots/crop.tga"), 1u) << threaded;
        const std::string& tga = files.files["shots/crop.tga"];
        // An 18-byte header and four bytes a pixel: 60018 bytes in all.
        ASSERT_EQ(tga.size(), 18u + 150 * 100 * 4) << threaded;
        const auto* bytes = reinterpret_cast<const unsigned char*>(tga.data());
        // TGA stores its sizes low byte first.
        EXPECT_EQ(bytes[12] | bytes[13] << 8, 150);
        EXPECT_EQ(bytes[14] | bytes[15] << 8, 100);
        EXPECT_EQ(bytes[16], 32);
        EXPECT_EQ(bytes[17] & 0x20, 0);  // bottom row first
        bool opaque = true;
        for (int i = 0; i < 150 * 100; i++) {
            opaque = opaque && bytes[18 + i * 4 + 3] == 255;
        }
        EXPECT_TRUE(opaque) << threaded;
        // Stored bottom row first, blue-green-red: row 0 is the green half, row 99 the red one,
        // and the last pixel of each row holds the same as the first.
        auto pixel = [&](int x, int row) { return bytes + 18 + (row * 150 + x) * 4; };
        // Rows padded from 450 to 452 bytes would slip by two bytes each. At row 10 that is 20
        // bytes, or six RGB pixels and two channels, so the green would turn up in another
        // channel.
        for (int x : {0, 149}) {
            EXPECT_NEAR(pixel(x, 10)[1], 128, 2) << threaded << " " << x;
            EXPECT_NEAR(pixel(x, 10)[2], 0, 2) << threaded << " " << x;
            EXPECT_NEAR(pixel(x, 90)[2], 255, 2) << threaded << " " << x;
            EXPECT_NEAR(pixel(x, 90)[1], 0, 2) << threaded << " " << x;
        }
    }
}

TEST_F(RenderCropsTest, DemoRecordsOfCropsCapturesAndFrameEnds) {
    vxImageManagerLocal manager;
    vxScopedGlobal<vxImageManager> installManager(imageManager, &manager);
    manager.Init();
    cvarSystem->SetCVarString("com_compressDemos", "0");
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForWriting("test.demo"));
    session->renderDemoOut = &demo;
    r_showDemo.SetBool(true);
    // Drops what start-up printed, so that the text compared later holds only this frame's
    // records.
    testCommon.Reset();
    tr.BeginFrame(640, 480);
    // A picture drawn before a crop is recorded in its place: what the crop captures may read it.
    const vxTestMaterial named("test/picture\n{\n\t{\n\t\tmap _white\n\t}\n}\n", "test/picture");
    tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, named.material.get());
    // In this window the crop becomes 256 x 128 pixels, which differs from the request, so the
    // record read back shows which of the two was written.
    tr.CropRenderSize(320, 240, true, false);
    tr.CaptureRenderToImage("_scratchDemo");
    tr.UnCrop();
    tr.EndFrame(nullptr, nullptr);
    r_showDemo.SetBool(false);
    // Detached before Close, so no later render call can write to a closed demo.
    session->renderDemoOut = nullptr;
    // The bytes reach the map only when the file object is destroyed, so reading back depends on
    // this.
    demo.Close();
    EXPECT_EQ(testCommon.printed,
              "write DC_GUI_MODEL\nwrite DC_CROP_RENDER\nwrite DC_CAPTURE_RENDER: _scratchDemo\nwrite DC_UNCROP\n"
              "write DC_END_FRAME\n");

    ASSERT_GT(files.files["test.demo"].size(), 34u);
    ASSERT_TRUE(demo.OpenForReading("test.demo"));
    // Starts from -1 so that a read which leaves the value alone can't pass for an expected one.
    // Each call moves the stream on, so the reads below must follow the recorded order exactly.
    auto next = [&demo] {
        int value = -1;
        demo.ReadInt(value);
        return value;
    };
    // Each render command in the stream has a 1 in front of its identifier.
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), DC_GUI_MODEL);
    // The one picture: 4 vertices of 60 bytes, 6 indexes, and its surface naming its material.
    auto skip = [&demo](int bytes) {
        std::vector<char> ignored(static_cast<size_t>(bytes));
        EXPECT_EQ(demo.Read(ignored.data(), bytes), bytes);
    };
    EXPECT_EQ(next(), 4);
    skip(4 * 60);
    EXPECT_EQ(next(), 6);
    skip(6 * 4);
    const int surfaces = next();
    ASSERT_GE(surfaces, 1);
    std::string lastMaterial;
    // Only the last surface's material is compared, but the others must be read through as well to
    // reach the next record.
    for (int i = 0; i < surfaces; i++) {
        skip(4 + 16 + 16);
        lastMaterial = demo.ReadHashString();
    }
    EXPECT_EQ(lastMaterial, "test/picture");
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), DC_CROP_RENDER);
    EXPECT_EQ(next(), 320);  // as given, before the pixel and power-of-two sizes
    EXPECT_EQ(next(), 240);
    // This 1 is the power-of-two flag and the next one already opens the capture record; the force
    // argument isn't recorded.
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), DC_CAPTURE_RENDER);
    EXPECT_STREQ(demo.ReadHashString(), "_scratchDemo");
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), DC_UNCROP);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), DC_END_FRAME);
    EXPECT_EQ(next(), 0);  // the end
    demo.Close();
    manager.Shutdown();
}

}  // namespace
