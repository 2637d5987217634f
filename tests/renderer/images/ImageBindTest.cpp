// Binding on llvmpipe: a 2D view textures a surface with its material's stage image, made on
// the first bind; the bind cache issues a glBindTexture only when the image changes.
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// The tests here count two things through globals: `generated` rises each time an image's
// generator runs, and `bound` records the texture names that reach glBindTexture while `CountBind`
// stands in for the real entry point. The tests hand `GreenImage` to an image as its generator,
// trigger a load or a bind, then read the counters and query GL for what was made. Since the
// counters outlive a test, each test resets the ones it reads first. The later tests fill the back
// buffer or a byte array with known colours, copy or upload it, and check size, texels or swizzle.
int generated = 0;
std::vector<GLuint> bound;
void(APIENTRY* realBind)(GLenum, GLuint) = nullptr;
// Forwards through `realBind` after recording, so rendering still works while binds are counted.
// `realBind` must be set before this function is put into `qgl`, or the first bind calls a null
// pointer.
void APIENTRY CountBind(GLenum target, GLuint texture) {
    bound.push_back(texture);
    realBind(target, texture);
}

// 2 x 2 green, opaque.
void GreenImage(vxImage* image) {
    generated++;
    byte pic[16];
    for (int i = 0; i < 4; i++) {
        pic[i * 4 + 0] = 0;
        pic[i * 4 + 1] = 255;
        pic[i * 4 + 2] = 0;
        pic[i * 4 + 3] = 255;
    }
    R_CreateImage(image, pic, 2, 2, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
}

// The two doubles are members but are not put into the engine's globals here. Each test that needs
// one installs it with `vxScopedGlobal` for just the scope it wants.
class ImageBindTest : public RenderSystemTest {
protected:
    vxMaterialDeclsDouble decls;
    vxImageManagerDouble images;
};

TEST_F(ImageBindTest, ExecutorBindsTheStageImageOnlyWhenItChanges) {
    // The material asks the double for its image; the frame runs with the engine's manager.
    std::unique_ptr<vxTestMaterial> parsed;
    {
        vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
        vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
        parsed.reset(new vxTestMaterial("gfx/green\n{\n{\nblend blend\nmap textures/green\n}\n}\n"));
    }
    vxTestMaterial& textured = *parsed;
    ASSERT_TRUE(textured.parsed);
    ASSERT_GT(textured->GetNumStages(), 0);
    vxImage* image = textured->GetStage(0)->texture.image;
    ASSERT_NE(image, nullptr);
    // Replaces the generator after parsing, so the first bind during the frame runs `GreenImage`
    // and shows up in `generated`.
    image->generator = GreenImage;
    generated = 0;

    realBind = qgl.BindTexture;
    qgl.BindTexture = CountBind;
    bound.clear();
    tr.BeginFrame(640, 480);
    tr.SetColor4(1, 1, 1, 1);
    // Left half textured, right half plain red, then a small textured square: the sequence
    // textured, white, textured forces the image to be bound again. White as the colour leaves the
    // texture's green unchanged.
    tr.DrawStretchPic(0, 0, 320, 480, 0, 0, 1, 1, textured.material.get());
    tr.SetColor4(1, 0, 0, 1);
    tr.DrawStretchPic(320, 0, 320, 480, 0, 0, 1, 1, whiteMaterial);
    tr.SetColor4(1, 1, 1, 1);
    tr.DrawStretchPic(0, 0, 100, 100, 0, 0, 1, 1, textured.material.get());
    std::vector<unsigned char> pixels(640 * 480 * 4);
    tr.FinishFrame(pixels.data(), nullptr, nullptr);
    // The hook stays in place until the frame has finished, so binds made while it is drawn are
    // counted too.
    qgl.BindTexture = realBind;

    EXPECT_EQ(generated, 1);
    EXPECT_TRUE(image->HasTexture());
    // The creation binds it; the white surface between the two textured ones binds the white
    // image, so the second textured surface binds it once more, and nothing binds it twice over.
    int binds = 0;
    // `glTexture` is read only now, because the name does not exist until the first bind has made
    // the texture.
    for (GLuint texture : bound) {
        binds += texture == image->glTexture;
    }
    EXPECT_EQ(binds, 2);
    // x 200 lies in the left half but outside the 100 x 100 square, so this checks the first
    // textured surface; x 500 is in the red half.
    ExpectColour(At(pixels, 200, 240), 0, 255, 0, "textured half");
    ExpectColour(At(pixels, 500, 240), 255, 0, 0, "untextured half");
    R_DeleteImageTexture(image);
}

TEST_F(ImageBindTest, AnImageMadeBeforeTheContextIsMadeAgainInGLAtItsFirstBind) {
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    vxImage* early = images.Make("textures/early");
    early->generator = GreenImage;
    // Clearing the flag only around `LoadTexture` imitates an image loaded before GL is up; it
    // must be set again before `Bind`, which then makes the real texture.
    glConfig.isInitialized = false;
    early->LoadTexture(true, false, false);
    glConfig.isInitialized = true;
    ASSERT_NE(early->pixels, nullptr) << "without a context only a copy is kept";

    // Reset after the early load, so the 1 expected below counts only the run caused by `Bind`.
    generated = 0;
    EXPECT_TRUE(early->Bind());
    EXPECT_EQ(generated, 1);
    // The copy in memory is gone once GL holds the texture.
    EXPECT_EQ(early->pixels, nullptr);
    GLint bound = 0, width = 0;
    qgl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), early->glTexture);
    qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 2);
    byte texel[16] = {};
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[1], 255);
    EXPECT_EQ(texel[0], 0);
}

TEST_F(ImageBindTest, ThreadedBindShowsBlackUntilTheRenderThreadLoads) {
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    const byte blackTexel[4] = {0, 0, 0, 255};
    vxImage* black = images.Make("_black");
    // The black image is created before the thread flag is raised, so a real texture exists for
    // `Bind` to fall back on.
    R_CreateImage(black, blackTexel, 1, 1, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
    images.blackImage = black;
    vxImage* wanted = images.Make("textures/green");
    wanted->generator = GreenImage;
    generated = 0;

    backEnd.renderThreadRunning = true;
    // Starts as true so that the false expected below proves `Bind` wrote to it.
    bool loaded = true;
    EXPECT_FALSE(wanted->Bind(&loaded));
    backEnd.renderThreadRunning = false;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(generated, 0);
    EXPECT_FALSE(wanted->HasTexture());
    GLint bound = 0;
    qgl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), black->glTexture);

    // With the thread off the same bind makes the texture at once.
    loaded = false;
    EXPECT_TRUE(wanted->Bind(&loaded));
    EXPECT_EQ(generated, 1);
    qgl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), wanted->glTexture);
    R_DeleteImageTexture(wanted);
    R_DeleteImageTexture(black);
}

// Fills a scissored rectangle of the back buffer with one colour.
void Fill(int x, int y, int w, int h, float r, float g, float b) {
    qgl.Enable(GL_SCISSOR_TEST);
    qgl.Scissor(x, y, w, h);
    qgl.ClearColor(r, g, b, 1.0f);
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    qgl.Disable(GL_SCISSOR_TEST);
}

TEST_F(ImageBindTest, CopyFramebufferRoundsUpAndRepeatsTheEdges) {
    qgl.DrawBuffer(GL_BACK);
    qgl.Viewport(0, 0, 640, 480);
    Fill(0, 0, 640, 480, 1, 0, 0);
    Fill(639, 0, 1, 480, 0, 1, 0);
    // The row is 639 wide, not 640, so it leaves the green column's corner pixel alone.
    Fill(0, 479, 639, 1, 0, 0, 1);
    vxImage image;
    const int copiesBefore = backEnd.c_copyFrameBuffer;
    image.CopyFramebuffer(0, 0, 640, 480, false);
    EXPECT_EQ(backEnd.c_copyFrameBuffer, copiesBefore + 1);
    // Sizes round up to powers of two: 640 becomes 1024 and 480 becomes 512.
    EXPECT_EQ(image.storedWidth, 1024);
    EXPECT_EQ(image.storedHeight, 512);
    GLint w = 0, h = 0;
    qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    std::vector<byte> texels(1024 * 512 * 4);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    auto at = [&](int x, int y) { return &texels[(static_cast<size_t>(y) * 1024 + x) * 4]; };
    ExpectColour(at(100, 100), 255, 0, 0, "copied area");
    // Only one extra column and row are filled. With them, linear filtering at the picture's edge
    // blends with the same colour instead of the black beyond.
    ExpectColour(at(640, 100), 0, 255, 0, "column 639 repeated into 640");
    ExpectColour(at(100, 480), 0, 0, 255, "row 479 repeated into 480");
    ExpectColour(at(700, 100), 0, 0, 0, "beyond the repeated column");

    // The same size again reuses the storage; with the oversized flag a smaller copy does too.
    image.CopyFramebuffer(0, 0, 640, 480, false);
    // By itself 200 x 100 would round up to 256 x 128, so an unchanged 1024 x 512 shows that the
    // flag kept the larger storage.
    image.CopyFramebuffer(0, 0, 200, 100, true);
    EXPECT_EQ(image.storedWidth, 1024);
    EXPECT_EQ(image.storedHeight, 512);
    R_DeleteImageTexture(&image);
}

TEST_F(ImageBindTest, CopyRenderCommandCopiesTheCropIntoItsImage) {
    qgl.DrawBuffer(GL_BACK);
    qgl.Viewport(0, 0, 640, 480);
    Fill(0, 0, 640, 480, 0, 0, 0);
    Fill(10, 20, 100, 50, 0, 1, 0);
    vxImage image;
    copyRenderCommand_t copy = {};
    copy.commandId = RC_COPY_RENDER;
    copy.x = 10;
    copy.y = 20;
    copy.imageWidth = 100;
    copy.imageHeight = 50;
    copy.image = &image;
    const int copiesBefore = backEnd.c_copyFrameBuffer;
    // The single command is passed as the whole list; the fields not set above are zero from the
    // initialiser.
    RB_ExecuteBackEndCommands(reinterpret_cast<const renderCommand_t*>(&copy));
    EXPECT_EQ(backEnd.c_copyFrameBuffer, copiesBefore + 1);
    EXPECT_EQ(image.storedWidth, 128);
    EXPECT_EQ(image.storedHeight, 64);
    std::vector<byte> texels(128 * 64 * 4);
    // glGetTexImage reads whatever is bound, so the image is bound explicitly before the readback.
    image.Bind();
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    auto at = [&](int x, int y) { return &texels[(static_cast<size_t>(y) * 128 + x) * 4]; };
    ExpectColour(at(0, 0), 0, 255, 0, "the crop's corner");
    // The copy covers columns 0 to 99, so column 100 is the repeated one and 120 lies past it.
    ExpectColour(at(100, 49), 0, 255, 0, "its last column repeated");
    ExpectColour(at(120, 10), 0, 0, 0, "beyond the copy");
    R_DeleteImageTexture(&image);
}

TEST_F(ImageBindTest, UploadScratchMakesCubesOr2DAndReplacesInPlace) {
    // 384 is 6 x 64: six square faces stacked in one column, the shape that `UploadScratch` takes
    // as a cube map.
    std::vector<byte> cube(64 * 384 * 4, 200);
    vxImage image;
    image.UploadScratch(cube.data(), 64, 384);
    EXPECT_EQ(image.type, TEXTURE_CUBE);
    GLint w = 0, format = 0;
    // Negative Z is the last face in GL's order, so its width shows that the upload reached the
    // sixth face.
    qgl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 64);

    std::vector<byte> flat(64 * 64 * 4, 90);
    image.UploadScratch(flat.data(), 64, 64);
    EXPECT_EQ(image.type, TEXTURE_2D);
    qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB8);
    // Same size, one byte changed: reading 10 back proves the second upload replaced the texels.
    flat[0] = 10;
    image.UploadScratch(flat.data(), 64, 64);
    byte texel[64 * 64 * 4];
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 10);
    EXPECT_EQ(texel[3], 255);  // no alpha kept
    R_DeleteImageTexture(&image);
}

// A font page is kept as alpha and sampled white through its swizzle; a copy or a scratch upload
// made anew into the same texture samples what it stored instead.
TEST_F(ImageBindTest, ACopyOrUploadOverAFontPageSamplesItsOwnChannels) {
    auto getTexParameteriv =
        reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
    // The choice the game's font pages get: RGBA8, uncompressed.
    cvarSystem->SetCVarString("image_useCompression", "0");
    cvarSystem->SetCVarString("image_useAllFormats", "0");
    const char* ways[] = {"scratch upload", "colour copy", "depth copy"};
    for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(ways[way]);
        std::vector<byte> page(8 * 8 * 4, 255);
        for (int i = 0; i < 8 * 8; i++) {
            // Alpha varies while the colour stays white, as in a font page. The largest value is
            // 63 * 3 = 189, so nothing wraps in a byte.
            page[i * 4 + 3] = static_cast<byte>(i * 3);
        }
        vxImage image;
        R_CreateImage(&image, page.data(), 8, 8, FILTER_DEFAULT, false, REPEAT_CLAMP, DEPTH_DEFAULT);
        GLint swizzle[4] = {0, 0, 0, 0};
        getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        // A red swizzle of GL_ONE means sampling returns white whatever is stored. Without this
        // precondition the checks below would prove nothing, since a fresh texture already has the
        // identity swizzle.
        ASSERT_EQ(swizzle[0], GL_ONE) << "the page is not kept as alpha";
        // 16 x 16 differs from the 8 x 8 page, so the storage has to be made anew under the same
        // texture name.
        std::vector<byte> frame(16 * 16 * 4, 90);
        if (way == 0) {
            image.UploadScratch(frame.data(), 16, 16);
        } else if (way == 1) {
            image.CopyFramebuffer(0, 0, 16, 16, false);
        } else {
            image.CopyDepthbuffer(0, 0, 16, 16);
        }
        // Queries the bound 2D texture without another bind, relying on each of the three ways
        // leaving the image bound. Only the swizzle is checked, so the framebuffer's contents do
        // not matter.
        getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        EXPECT_EQ(swizzle[0], GL_RED);
        EXPECT_EQ(swizzle[1], GL_GREEN);
        EXPECT_EQ(swizzle[2], GL_BLUE);
        EXPECT_EQ(swizzle[3], GL_ALPHA);
        R_DeleteImageTexture(&image);
    }
    cvarSystem->SetCVarString("image_useCompression", "1");
    cvarSystem->SetCVarString("image_useAllFormats", "1");
}

}  // namespace
