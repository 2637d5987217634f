// The render system on SDL's offscreen driver (Mesa llvmpipe): OpenGL start-up with its
// extension lines and flags, frames and their command lists, coloured 2D read back before the
// swap, "vid_restart", "gfxInfo", the GL error report, the back-end choice and the hand-over to
// the render thread.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/math/Vector.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "renderer/RenderBackend.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/images/ImageEncoders.h"
#include "tests/support/CVarSnapshot.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TestCommon.h"

namespace {

TEST(RenderSystemDownTest, BeginFrameBeforeGLChangesNothing) {
    ASSERT_FALSE(glConfig.isInitialized);
    const int frames = tr.frameCount;
    tr.BeginFrame(640, 480);
    tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, whiteMaterial);
    tr.EndFrame(nullptr, nullptr);
    EXPECT_EQ(tr.frameCount, frames);
    EXPECT_EQ(currentFrameData, nullptr);
}

TEST_F(RenderSystemTest, ExtensionLinesInOrderAndFlagsFromTheContext) {
    const std::vector<std::string> lines = Lines(startLog, "...");
    const std::vector<std::string> missing = Lines(startLog, "X..");
    std::vector<std::string> names;
    for (const std::string& l : Lines(startLog, "")) {
        if (l.rfind("...using ", 0) == 0)
            names.push_back(l.substr(9));
        if (l.rfind("X..", 0) == 0)
            names.push_back(l.substr(3, l.find(' ') - 3));
    }
    const std::vector<std::string> expected = {
        "GL_ARB_multitexture",        "GL_ARB_texture_env_combine",      "GL_ARB_texture_cube_map",
        "GL_ARB_texture_env_dot3",    "GL_ARB_texture_env_add",          "GL_ARB_texture_non_power_of_two",
        "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "GL_EXT_texture_filter_anisotropic",
        "GL_1.4_texture_lod_bias",    "GL_EXT_shared_texture_palette",   "GL_EXT_texture3D",
        "GL_EXT_stencil_wrap",        "GL_EXT_stencil_two_side",         "GL_ARB_vertex_buffer_object",
        "GL_ARB_vertex_program",      "GL_ARB_fragment_program",         "GL_ARB_shading_language_100",
        "EXT_depth_bounds_test"};
    EXPECT_EQ(names, expected) << startLog;
    EXPECT_NE(startLog.find("... got GL2.0+ glStencilOpSeparate()\n"), std::string::npos);
    EXPECT_NE(startLog.find("OpenGL version: " + std::string(glConfig.version_string)), std::string::npos);
    // Both program extensions are there: the ARB2 path is allowed, and "arb2" chooses it.
    EXPECT_NE(startLog.find("---------- R_ARB2 renderer Init ----------\nAvailable.\n"), std::string::npos);
    EXPECT_NE(startLog.find("using ARB2 AmigaOS4 renderSystem\n"), std::string::npos);
    EXPECT_TRUE(glConfig.allowARB2Path);
    EXPECT_GE(glConfig.glVersion, 2.0f);
    EXPECT_LE(glConfig.maxTextureUnits, 8);
    EXPECT_TRUE(glConfig.multitextureAvailable);
    EXPECT_TRUE(glConfig.cubeMapAvailable);
    EXPECT_TRUE(glConfig.texture3DAvailable);
    EXPECT_TRUE(glConfig.twoSidedStencilAvailable);
    EXPECT_TRUE(glConfig.ARBVertexBufferObjectAvailable);
    EXPECT_TRUE(glConfig.framebufferObjectAvailable);
    // Forced off whatever the driver has.
    EXPECT_FALSE(glConfig.textureCompressionAvailable);
    EXPECT_FALSE(glConfig.sharedTexturePaletteAvailable);
    EXPECT_FALSE(glConfig.envDot3Available);
    // llvmpipe has no depth-bounds test although it hands out a pointer for it.
    EXPECT_FALSE(glConfig.depthBoundsTestAvailable);
    EXPECT_EQ(qgl.depthBoundsEXT, nullptr);
    EXPECT_EQ(tr.stencilIncr, 0x8507);
}

TEST_F(RenderSystemTest, FramesQueueTheirCommandsInOrder) {
    const int frames = tr.frameCount;
    tr.BeginFrame(640, 480);
    EXPECT_EQ(tr.frameCount, frames + 1);
    const renderCommand_t* head = currentFrameData->commandHead;
    ASSERT_EQ(head->commandId, RC_NOP);
    const auto* set = reinterpret_cast<const setBufferCommand_t*>(head->next);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->commandId, RC_SET_BUFFER);
    EXPECT_EQ(set->buffer, 0x405u);
    EXPECT_EQ(set->frameCount, tr.frameCount);
    tr.EndFrame(nullptr, nullptr);
    // A frame without 2D drawing queued no draw-view command; the list starts again.
    EXPECT_EQ(currentFrameData->commandHead->commandId, RC_NOP);
    EXPECT_EQ(currentFrameData->commandHead->next, nullptr);

    r_frontBuffer.SetBool(true);
    tr.BeginFrame(320, 200);
    EXPECT_EQ(reinterpret_cast<const setBufferCommand_t*>(currentFrameData->commandHead->next)->buffer, 0x404u);
    EXPECT_EQ(glConfig.vidWidth, 320);
    tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, whiteMaterial);
    tr.guiModel->EmitSurfaces();
    const renderCommand_t* view = currentFrameData->commandHead->next->next;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->commandId, RC_DRAW_VIEW);
    tr.guiModel->Clear();
    int front = -1, back = -1;
    tr.EndFrame(&front, &back);
    r_frontBuffer.SetBool(false);
    EXPECT_GE(back, 0);
    EXPECT_EQ(glConfig.vidWidth, 640);
    EXPECT_EQ(glConfig.vidHeight, 480);
}

TEST_F(RenderSystemTest, ColouredRectanglesReadBackBeforeTheSwap) {
    const std::vector<unsigned char> pixels = DrawPicture();
    ExpectColour(At(pixels, 10, 10), 255, 0, 0, "red");
    ExpectColour(At(pixels, 600, 450), 0, 0, 255, "blue");
    ExpectColour(At(pixels, 600, 100), 0, 0, 0, "cleared");
    ExpectColour(At(pixels, 200, 240), 128, 128, 0, "green over red");
    ExpectColour(At(pixels, 400, 240), 0, 128, 0, "green over black");
    if (const char* path = getenv("VX_SCREENSHOT")) {
        // The README's picture, scaled down by two.
        std::vector<vxBytes> rows;
        for (int y = 0; y < 240; y++) {
            vxBytes row;
            for (int x = 0; x < 320; x++) {
                const unsigned char* p = At(pixels, x * 2, y * 2);
                row.insert(row.end(), p, p + 3);
            }
            rows.push_back(row);
        }
        const vxBytes png = vxEncoders::WritePNG(320, 240, PNG_COLOR_TYPE_RGB, 8, rows);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
}

TEST_F(RenderSystemTest, VidRestartKeepsFramesGoing) {
    const char* kinds[] = {"vid_restart", "vid_restart windowed", "vid_restart partial"};
    for (const char* command : kinds) {
        // The frame before leaves its fence pending: a new context must not wait on it.
        DrawPicture();
        while (qgl.GetError() != 0) {
        }
        testCommon.Reset();
        const int views = tr.viewCount;
        cmdSystem->BufferCommandText(EXEC_NOW, command);
        EXPECT_TRUE(glConfig.isInitialized) << command;
        EXPECT_EQ(tr.viewCount, views + 1) << command;
        const bool partial = std::string(command).find("partial") != std::string::npos;
        EXPECT_EQ(testCommon.printed.find("----- Initializing OpenGL -----") != std::string::npos, !partial)
            << command << testCommon.printed;
        ExpectColour(At(DrawPicture(), 10, 10), 255, 0, 0, command);
        EXPECT_EQ(qgl.GetError(), static_cast<GLenum>(0)) << command;
    }
    EXPECT_FALSE(r_fullscreen.GetBool());
}

// A custom size below the smallest mode (320 x 240) is refused at the restart: the window keeps
// the last good size and the variables go back to it, so the configuration never keeps them.
// A multisample count the host refuses costs the samples, never the size.
TEST_F(RenderSystemTest, ACustomSizeBelowTheSmallestModeKeepsTheLastGoodOne) {
    cvarSystem->SetCVarString("r_mode", "-1");
    cvarSystem->SetCVarString("r_customWidth", "400");
    cvarSystem->SetCVarString("r_customHeight", "300");
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    ASSERT_TRUE(glConfig.isInitialized);
    ASSERT_EQ(glConfig.vidWidth, 400);
    ASSERT_EQ(glConfig.vidHeight, 300);
    const struct {
        const char* width;
        const char* height;
    } refused[] = {{"0", "-5"}, {"319", "240"}, {"320", "239"}, {"-2147483648", "2147483647"}};
    for (const auto& size : refused) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        cvarSystem->SetCVarString("r_customWidth", size.width);
        cvarSystem->SetCVarString("r_customHeight", size.height);
        testCommon.Reset();
        cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
        ASSERT_TRUE(glConfig.isInitialized);
        EXPECT_EQ(glConfig.vidWidth, 400);
        EXPECT_EQ(glConfig.vidHeight, 300);
        EXPECT_EQ(r_customWidth.GetInteger(), 400);
        EXPECT_EQ(r_customHeight.GetInteger(), 300);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_NE(testCommon.warnings[0].find("is below the smallest mode, 320 x 240: keeping 400 x 300"),
                  std::string::npos)
            << testCommon.warnings[0];
        EXPECT_EQ(testCommon.printed.find("resolution 0x"), std::string::npos);
    }
    // The smallest mode itself is a good size.
    cvarSystem->SetCVarString("r_customWidth", "320");
    cvarSystem->SetCVarString("r_customHeight", "240");
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    EXPECT_EQ(glConfig.vidWidth, 320);
    EXPECT_EQ(glConfig.vidHeight, 240);

    cvarSystem->SetCVarString("r_customWidth", "400");
    cvarSystem->SetCVarString("r_multiSamples", "64");
    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    ASSERT_TRUE(glConfig.isInitialized);
    EXPECT_EQ(glConfig.vidWidth, 400);
    EXPECT_EQ(glConfig.vidHeight, 240);
    EXPECT_EQ(r_mode.GetInteger(), -1);
    bool warned = false;
    for (const std::string& warning : testCommon.warnings) {
        warned = warned || warning.find("r_multiSamples 64 was refused") != std::string::npos;
    }
    EXPECT_EQ(r_multiSamples.GetInteger() == 0, warned);

    cvarSystem->SetCVarString("r_mode", "3");
    cvarSystem->SetCVarString("r_multiSamples", "0");
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    ExpectColour(At(DrawPicture(), 10, 10), 255, 0, 0, "after the restarts");
}

// A full restart makes again exactly the textures the old context held: an image drawn before has
// its texture in the new context, a shadow map no light took (96 MB for the level-0 cube) stays
// unmade.
TEST_F(RenderSystemTest, FullVidRestartMakesAgainTheTexturesTheContextHeld) {
    DrawPicture();
    vxImage* drawn = imageManager->whiteImage;
    ASSERT_TRUE(drawn->HasTexture());
    vxImage* untaken = imageManager->GetImage("_shadowMapCube0_2048");
    ASSERT_NE(untaken, nullptr);
    untaken->Purge(false);
    cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart");
    ASSERT_TRUE(glConfig.isInitialized);
    ASSERT_TRUE(drawn->HasTexture()) << "made again before the first frame";
    qgl.BindTexture(GL_TEXTURE_2D, drawn->glTexture);
    GLint width = 0;
    qgl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    qgl.BindTexture(GL_TEXTURE_2D, 0);
    backEnd.ResetBindings();
    EXPECT_EQ(width, drawn->storedWidth) << "a texture of the new context";
    EXPECT_FALSE(untaken->HasTexture());
    ExpectColour(At(DrawPicture(), 10, 10), 255, 0, 0, "after the restart");
}

// The image manager takes its filter state before any context, when the GL maximum anisotropy is
// not known yet: the GL start takes the state again, so a first start's preset (8) reaches the
// textures made after it as a later start's, read from the configuration, does. A change of the
// variable reaches the textures already made.
TEST_F(RenderSystemTest, TheAnisotropyReachesTexturesMadeAfterTheGLStartAndBefore) {
    ASSERT_TRUE(glConfig.anisotropicAvailable);
    ASSERT_GE(glConfig.maxTextureAnisotropy, 8.0f);
    typedef void(APIENTRY * getTexParameterfv_t)(GLenum, GLenum, GLfloat*);
    const auto getTexParameterfv = reinterpret_cast<getTexParameterfv_t>(SDL_GL_GetProcAddress("glGetTexParameterfv"));
    ASSERT_NE(getTexParameterfv, nullptr);
    const auto anisotropyOf = [&](vxImage* image) {
        GLfloat value = 0.0f;
        qgl.BindTexture(GL_TEXTURE_2D, image->glTexture);
        getTexParameterfv(GL_TEXTURE_2D, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */, &value);
        qgl.BindTexture(GL_TEXTURE_2D, 0);
        backEnd.ResetBindings();
        return value;
    };
    vxCVarSnapshot saved({"image_anisotropy"});
    imageManager->PurgeAllImages();
    tr.ShutdownOpenGL();
    // As at the manager's start-up, with no context yet.
    cvarSystem->SetCVarInteger("image_anisotropy", 8);
    const float maximum = glConfig.maxTextureAnisotropy;
    glConfig.maxTextureAnisotropy = 1.0f;
    imageManager->ChangeTextureFilter();
    glConfig.maxTextureAnisotropy = maximum;
    tr.InitOpenGL();
    ASSERT_TRUE(glConfig.isInitialized);
    // A texture as a file's is made: no generator, the default filter.
    vxImage* image = imageManager->GetImage("_anisotropyTest");
    image = image ? image : imageManager->AllocImage("_anisotropyTest");
    const std::vector<byte> pic(16 * 16 * 4, 128);
    R_CreateImage(image, pic.data(), 16, 16, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
    EXPECT_EQ(anisotropyOf(image), 8.0f) << "made after the GL start";
    cvarSystem->SetCVarInteger("image_anisotropy", 2);
    imageManager->CheckCvars();
    EXPECT_EQ(anisotropyOf(image), 2.0f) << "made before the change";
    image->Purge(false);
    saved.Restore();
    imageManager->CheckCvars();
}

TEST_F(RenderSystemTest, GfxInfoAndListModes) {
    cmdSystem->BufferCommandText(EXEC_NOW, "gfxInfo");
    const std::string& out = testCommon.printed;
    const char* lines[] = {"\nGL_VENDOR: ",
                           "GL_RENDERER: llvmpipe",
                           "GL_MAX_TEXTURE_SIZE: ",
                           "\nPIXELFORMAT: color(24-bits) Z(24-bit) stencil(8-bits)\n",
                           "MODE: 3, 640 x 480 windowed hz:N/A\n",
                           "ARB path ENABLED\n",
                           "ARB2 path ENABLED (ACTIVE)\n",
                           "glFinish not forced\n",
                           "Using two sided stencil\n",
                           "Vertex cache is FAST\n",
                           "Forcing swapInterval 0\n"};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << out;
        if (found != std::string::npos)
            at = found;
    }
    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, "listModes");
    EXPECT_EQ(Lines(testCommon.printed, "Mode  ").size(), 38u);
    EXPECT_EQ(testCommon.printed.substr(0, 19), "\nMode  0: 320x240\nM");
}

TEST_F(RenderSystemTest, GLErrorsAreReportedOnlyWhenAsked) {
    qgl.Enable(0x7fff);  // GL_INVALID_ENUM
    GL_CheckErrors();
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_EQ(qgl.GetError(), static_cast<GLenum>(0x500));  // the queue was left alone
    r_ignoreGLErrors.SetBool(false);
    qgl.Enable(0x7fff);
    GL_CheckErrors();
    r_ignoreGLErrors.SetBool(true);
    EXPECT_EQ(testCommon.printed, "GL_CheckErrors: GL_INVALID_ENUM\n");
}

TEST_F(RenderSystemTest, BackEndChoiceFollowsTheAllowedPaths) {
    struct choiceCase_t {
        const char* renderer;
        bool arb2, glsl;
        int path;
        const char* message;
    } cases[] = {
        {"glsl", true, false, BE_ARB2, "using ARB2 AmigaOS4 renderSystem\n"},
        {"arb2", false, false, BE_ARB, "using ARB AmigaOS4 renderSystem\n"},
        {"best", true, true, BE_GLSL, "using GLSL AmigaOS4 renderSystem\n"},
        {"arb", true, true, BE_ARB, "using ARB AmigaOS4 renderSystem\n"},
    };
    // Linked before, so that the choice alone prints.
    R_LinkPendingGLSLPrograms();
    for (const choiceCase_t& c : cases) {
        glConfig.allowARB2Path = c.arb2;
        glConfig.allowGLSLPath = c.glsl;
        r_renderer.SetString(c.renderer);
        testCommon.Reset();
        tr.BeginFrame(640, 480);
        tr.EndFrame(nullptr, nullptr);
        EXPECT_EQ(tr.backEndRenderer, c.path) << c.renderer;
        EXPECT_EQ(testCommon.printed, c.message) << c.renderer;
        EXPECT_EQ(simpleLightingMode, c.path == BE_ARB) << c.renderer;
    }
    glConfig.allowARB2Path = glConfig.allowGLSLPath = false;
    r_renderer.SetString("arb2");
}

TEST_F(RenderSystemTest, LockSurfacesRemembersTheScissorSetting) {
    r_useScissor.SetBool(false);
    r_lockSurfaces.SetBool(true);
    tr.BeginFrame(640, 480);
    tr.EndFrame(nullptr, nullptr);
    r_useScissor.SetBool(true);
    r_lockSurfaces.SetBool(false);
    tr.BeginFrame(640, 480);
    tr.EndFrame(nullptr, nullptr);
    EXPECT_FALSE(r_useScissor.GetBool());
    r_useScissor.SetBool(true);
}

TEST_F(RenderSystemTest, GammaInShadersSetsTheBrightnessScale) {
    struct gammaCase_t {
        const char* brightness;
        float scale;
    } cases[] = {{"0.75", 1.0f}, {"1.5", 2.0f}, {"1", 1.0f}};
    for (const gammaCase_t& c : cases) {
        cvarSystem->SetCVarString("r_brightness", c.brightness);
        R_ApplyGammaSettings();
        EXPECT_FLOAT_EQ(brightnessScale, c.scale) << c.brightness;
    }
    cvarSystem->SetCVarString("r_brightness", "0.942864");
}

// Frames handed to the render thread: never two in flight, each drawn, read back when asked.
TEST_F(RenderSystemTest, RenderHandOffDrawsEachFrameOnTheRenderThread) {
    GoldenFrame_SetRenderThreadMode(true);
    for (int i = 0; i < 20; i++) {
        tr.BeginFrame(640, 480);
        tr.SetColor4(0, 0, 1, 1);
        tr.DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, whiteMaterial);
        tr.EndFrame(nullptr, nullptr);
        EXPECT_NE(handOff.frameData.load(), currentFrameData);
    }
    const std::vector<unsigned char> pixels = DrawPicture();
    ExpectColour(At(pixels, 10, 10), 255, 0, 0, "red through the render thread");
    ExpectColour(At(pixels, 600, 450), 0, 0, 255, "blue through the render thread");
    R_WaitForBackEnd();
    EXPECT_TRUE(handOff.idle.load());
}

// The render thread holds each frame it draws at its first GL call until the game's thread has
// begun the next frame (or a while has passed), then notes the back end it is drawing with.
struct choiceWatch_t {
    std::mutex lock;
    std::condition_variable begun;
    int framesBegun = 0;
    std::vector<int> drawnWith;
};
choiceWatch_t* choiceWatch = nullptr;
decltype(qgl.DrawBuffer) realDrawBuffer = nullptr;

void APIENTRY DrawBufferOnceTheNextFrameBegins(GLenum buffer) {
    realDrawBuffer(buffer);
    std::unique_lock<std::mutex> hold(choiceWatch->lock);
    const int drawing = static_cast<int>(choiceWatch->drawnWith.size());
    choiceWatch->begun.wait_for(hold, std::chrono::milliseconds(300),
                                [drawing] { return choiceWatch->framesBegun > drawing + 1; });
    choiceWatch->drawnWith.push_back(tr.backEndRenderer);
}

// A change of back end while the render thread still draws the last frame reaches only the
// frames after it.
TEST_F(RenderSystemTest, EachThreadedFrameIsDrawnWithTheBackEndChosenForIt) {
    GoldenFrame_SetRenderThreadMode(true);
    DrawPicture();
    choiceWatch_t watch;
    choiceWatch = &watch;
    realDrawBuffer = qgl.DrawBuffer;
    qgl.DrawBuffer = DrawBufferOnceTheNextFrameBegins;
    const char* const renderers[] = {"arb2", "glsl", "arb2", "glsl", "arb2"};
    std::vector<int> chosen;
    for (const char* renderer : renderers) {
        r_renderer.SetString(renderer);
        tr.BeginFrame(640, 480);
        chosen.push_back(tr.backEndRenderer);
        {
            std::lock_guard<std::mutex> hold(watch.lock);
            watch.framesBegun++;
        }
        watch.begun.notify_all();
        tr.SetColor4(0, 0, 1, 1);
        tr.DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, whiteMaterial);
        tr.EndFrame(nullptr, nullptr);
    }
    R_WaitForBackEnd();
    qgl.DrawBuffer = realDrawBuffer;
    choiceWatch = nullptr;

    EXPECT_EQ(chosen, std::vector<int>({BE_ARB2, BE_GLSL, BE_ARB2, BE_GLSL, BE_ARB2}));
    EXPECT_EQ(watch.drawnWith, chosen);
    const std::vector<unsigned char> pixels = DrawPicture();
    ExpectColour(At(pixels, 10, 10), 255, 0, 0, "red after the switches");
    ExpectColour(At(pixels, 600, 450), 0, 0, 255, "blue after the switches");
}

}  // namespace

namespace {

// The image's level-0 texels as the GL holds them, and its minifying filter.
std::vector<byte> ReadTexels(vxImage* image, int width, int height, GLint* minFilter) {
    std::vector<byte> texels(static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(image->Bind());
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    auto getTexParameteriv =
        reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
    getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    return texels;
}

}  // namespace

// An upload goes to an image that exists (its extension aside) with the image's own filter, and
// never makes one; while the render thread holds the context it waits for the thread's step.
TEST_F(RenderSystemTest, UploadImageFillsAnExistingImageOnly) {
    ASSERT_TRUE(glConfig.isInitialized);
    std::vector<byte> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = static_cast<byte>(i * 3);
    }
    EXPECT_FALSE(tr.UploadImage("textures/test/noSuchUpload.tga", pixels.data(), 4, 4));
    EXPECT_EQ(imageManager->GetImage("textures/test/noSuchUpload"), nullptr);

    vxImage* image = imageManager->AllocImage("textures/test/uploadtarget");
    image->filter = FILTER_NEAREST;
    image->repeat = REPEAT_CLAMP;
    ASSERT_TRUE(tr.UploadImage("textures/test/uploadtarget.tga", pixels.data(), 4, 4));
    GLint minFilter = 0;
    std::vector<byte> texels = ReadTexels(image, 4, 4, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(texels[i], pixels[i]) << "texel " << i / 4;
        EXPECT_EQ(texels[i + 1], pixels[i + 1]) << "texel " << i / 4;
    }

    const std::vector<byte> first = pixels;
    for (byte& p : pixels) {
        p = static_cast<byte>(255 - p);
    }
    backEnd.renderThreadRunning = true;
    const bool taken = tr.UploadImage("textures/test/uploadtarget", pixels.data(), 4, 4);
    pixels.assign(pixels.size(), 0);  // the caller's buffer is free again at once
    backEnd.renderThreadRunning = false;
    ASSERT_TRUE(taken);
    EXPECT_EQ(ReadTexels(image, 4, 4, &minFilter)[4], first[4]);
    R_UploadPendingImage();
    texels = ReadTexels(image, 4, 4, &minFilter);
    EXPECT_EQ(texels[4], static_cast<byte>(255 - first[4]));
    EXPECT_EQ(minFilter, GL_NEAREST);
    image->Purge(false);
}
