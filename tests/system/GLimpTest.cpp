// The OpenGL window on SDL's offscreen driver (Mesa llvmpipe, no X server): opening, clearing
// and reading the colour back, placement, the full-screen wording, the context hand-off between
// threads, gamma and grab without a window, and the video memory guess.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <string>

#include "framework/CVarSystem.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "tests/support/TestCommon.h"

namespace {

typedef void(APIENTRY* ClearColorFn)(GLfloat, GLfloat, GLfloat, GLfloat);
typedef void(APIENTRY* ClearFn)(GLbitfield);
typedef void(APIENTRY* ReadPixelsFn)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Clears the current context's back buffer to the colour and reads back the pixel at (x, y).
void ClearAndRead(float r, float g, float b, int x, int y, unsigned char pixel[4]) {
    auto clearColor = reinterpret_cast<ClearColorFn>(GLimp_ExtensionPointer("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(GLimp_ExtensionPointer("glClear"));
    auto readPixels = reinterpret_cast<ReadPixelsFn>(GLimp_ExtensionPointer("glReadPixels"));
    ASSERT_TRUE(clearColor && clear && readPixels);
    clearColor(r, g, b, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

void ExpectPixel(const unsigned char pixel[4], int r, int g, int b) {
    EXPECT_NEAR(pixel[0], r, 1);
    EXPECT_NEAR(pixel[1], g, 1);
    EXPECT_NEAR(pixel[2], b, 1);
    EXPECT_EQ(pixel[3], 255);
}

// What the test's render thread did with the context.
struct RenderThreadWork {
    bool hadContext = false;
    unsigned char pixel[4] = {};
};

int RenderThreadStep(void* parameter) {
    auto* work = static_cast<RenderThreadWork*>(parameter);
    GLimp_ActivateContext();
    work->hadContext = SDL_GL_GetCurrentContext() != nullptr;
    ClearAndRead(1.0f, 0.0f, 0.0f, 5, 5, work->pixel);
    GLimp_DeactivateContext();
    return 0;
}

glimpParms_t WindowedParms(int width, int height) {
    glimpParms_t parms;
    parms.width = width;
    parms.height = height;
    parms.fullScreen = false;
    parms.stereo = false;
    parms.displayHz = 0;
    parms.multiSamples = 0;
    return parms;
}

class GLimpTest : public testing::Test {
protected:
    // Whether SDL's offscreen driver gives a GL context at all, probed without the code under
    // test so a fault in GLimp_Init is not mistaken for a missing driver.
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            noDriver = std::string("SDL offscreen video did not start: ") + SDL_GetError();
            return;
        }
        // One reference of our own keeps the GL driver loaded for the whole run: SDL unloads it
        // with the last GL window, and what the driver keeps would then show as leaks of an
        // unknown module under the leak checker.
        SDL_GL_LoadLibrary(nullptr);
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = probe ? SDL_GL_CreateContext(probe) : nullptr;
        if (!context) {
            noDriver = std::string("no GL driver under SDL's offscreen video: ") + SDL_GetError();
        }
        if (context) {
            SDL_GL_DeleteContext(context);
        }
        if (probe) {
            SDL_DestroyWindow(probe);
        }
    }
    // Video stays up, for the same reason.

    void SetUp() override {
        if (!noDriver.empty()) {
            GTEST_SKIP() << noDriver;
        }
        cvarSystem->SetCVarString("r_fullscreen", "0");
        cvarSystem->SetCVarString("r_fullscreenDesktop", "0");
        cvarSystem->SetCVarString("win_xpos", "-1");
        cvarSystem->SetCVarString("win_ypos", "-1");
        testCommon.Reset();
    }
    void TearDown() override { GLimp_Shutdown(); }

    static std::string noDriver;
};

std::string GLimpTest::noDriver;

TEST_F(GLimpTest, OpensClearsAndReadsTheColourBack) {
    cvarSystem->SetCVarString("r_mode", "3");
    ASSERT_TRUE(GLimp_Init(WindowedParms(64, 48)));

    EXPECT_EQ(glConfig.vidWidth, 64);
    EXPECT_EQ(glConfig.vidHeight, 48);
    EXPECT_EQ(glConfig.isFullscreen, 0);
    EXPECT_EQ(glConfig.colorBits, 24);
    EXPECT_EQ(glConfig.depthBits, 24);
    EXPECT_EQ(glConfig.stencilBits, 8);
    EXPECT_EQ(glConfig.displayFrequency, 0);

    unsigned char pixel[4] = {};
    ClearAndRead(0.25f, 0.5f, 0.75f, 32, 24, pixel);
    ExpectPixel(pixel, 64, 128, 191);
    GLimp_SwapBuffers();

    const std::string& printed = testCommon.printed;
    EXPECT_EQ(printed.find("Initializing Korvath OpenGL subsystem\n"), 0u) << printed;
    EXPECT_TRUE(Contains(printed, "Will create a window with resolution 64x48 (r_mode = 3)\n")) << printed;
    EXPECT_TRUE(Contains(printed, "SDL detected 1 displays: \n 0: ")) << printed;
    EXPECT_TRUE(Contains(printed, "Will use display 0 because mouse cursor is at (")) << printed;
    EXPECT_TRUE(Contains(printed, "Using 8 color bits, 24 depth, 8 stencil display\n")) << printed;

    testCommon.Reset();
    GLimp_Shutdown();
    EXPECT_EQ(testCommon.printed, "Shutting down OpenGL subsystem\n------------------------------\n");
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(GLimpTest, NegativeWindowPositionLeavesThatAxisToSDL) {
    cvarSystem->SetCVarString("win_ypos", "100");
    ASSERT_TRUE(GLimp_Init(WindowedParms(64, 48)));
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(SDL_GL_GetCurrentWindow(), &x, &y);
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    EXPECT_EQ(x, bounds.x + (bounds.w - 64) / 2);  // SDL centres an undefined position
    EXPECT_EQ(y, 100);
}

TEST_F(GLimpTest, FullScreenAlwaysKeepsTheDesktopResolution) {
    struct {
        const char* fullscreenCVar;
        const char* desktopCVar;
        const char* expectedLine;
    } cases[] = {
        {"1", "0", "Will create a fullscreen-window with resolution 64x48"},
        {"1", "1", "Will create a desktop-fullscreen-window with resolution 64x48"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expectedLine);
        cvarSystem->SetCVarString("r_fullscreen", test.fullscreenCVar);
        cvarSystem->SetCVarString("r_fullscreenDesktop", test.desktopCVar);
        testCommon.Reset();
        glimpParms_t parms = WindowedParms(64, 48);
        parms.fullScreen = true;
        ASSERT_TRUE(GLimp_Init(parms));
        EXPECT_TRUE(Contains(testCommon.printed, test.expectedLine)) << testCommon.printed;
        Uint32 flags = SDL_GetWindowFlags(SDL_GL_GetCurrentWindow());
        EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
        EXPECT_EQ(glConfig.isFullscreen, 1);
        SDL_Rect bounds;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
        EXPECT_EQ(glConfig.vidWidth, bounds.w);
        EXPECT_EQ(glConfig.vidHeight, bounds.h);
        GLimp_Shutdown();
    }
}

TEST_F(GLimpTest, ContextMovesToAnotherThreadAndBack) {
    ASSERT_TRUE(GLimp_Init(WindowedParms(32, 32)));
    GLimp_DeactivateContext();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);

    // An engine thread, as the render thread is: SDL frees its per-thread GL state on exit.
    RenderThreadWork work;
    sysThreadInfo info;
    Sys_CreateThread(RenderThreadStep, &work, info, "glimpTest");
    Sys_DestroyThread(info);
    EXPECT_TRUE(work.hadContext);
    ExpectPixel(work.pixel, 255, 0, 0);

    GLimp_ActivateContext();
    ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
    unsigned char pixel[4] = {};
    ClearAndRead(0.0f, 1.0f, 0.0f, 5, 5, pixel);
    ExpectPixel(pixel, 0, 255, 0);
}

TEST_F(GLimpTest, GrabInputShowsAndHidesTheCursor) {
    ASSERT_TRUE(GLimp_Init(WindowedParms(32, 32)));
    GLimp_GrabInput(GRAB_WINDOW | GRAB_HIDE_CURSOR | GRAB_RELATIVE_MOUSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    GLimp_GrabInput(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(GLimpTest, GammaWithAWindowSavesTheRampOnce) {
    ASSERT_TRUE(GLimp_Init(WindowedParms(32, 32)));
    uint16_t ramp[256];
    for (int i = 0; i < 256; i++) {
        ramp[i] = static_cast<uint16_t>(i * 257);
    }
    GLimp_SetGamma(ramp, ramp, ramp);
    GLimp_SetGamma(ramp, ramp, ramp);
    // The offscreen driver hands out a ramp but cannot set one: only the setting may complain.
    for (const std::string& warning : testCommon.warnings) {
        EXPECT_EQ(warning.find("Couldn't set gamma ramp: "), 0u) << warning;
    }
    testCommon.Reset();
    GLimp_ResetGamma();
    EXPECT_TRUE(testCommon.warnings.empty());
}

// No fixture: these need no window and no driver.
TEST(GLimpNoWindowTest, GammaAndGrabOnlyReport) {
    testCommon.Reset();
    GLimp_ResetGamma();  // before any GLimp_SetGamma: nothing to put back
    EXPECT_TRUE(testCommon.warnings.empty());

    uint16_t ramp[256] = {};
    GLimp_SetGamma(ramp, ramp, ramp);
    GLimp_GrabInput(GRAB_WINDOW);
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "GLimp_SetGamma called without window");
    EXPECT_EQ(testCommon.warnings[1], "GLimp_GrabInput called without window");
}

TEST(GLimpNoWindowTest, WindowVariablesAreDeclared) {
    struct {
        const char* name;
        const char* value;
        int flags;
    } cases[] = {
        {"in_nograb", "0", CVF_SYSTEM | CVF_NOCHEAT},
        {"sys_videoRam", "0", CVF_INTEGER | CVF_SYSTEM | CVF_ARCHIVE},
        {"r_fullscreenDesktop", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE},
        {"win_xpos", "-1", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE},
        {"win_ypos", "-1", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        vxCVar* cvar = cvarSystem->Find(test.name);
        ASSERT_NE(cvar, nullptr);
        EXPECT_STREQ(cvar->GetString(), test.value);
        EXPECT_EQ(cvar->GetFlags() & ~(CVF_STATIC | CVF_MODIFIED), test.flags);
    }
}

TEST(GLimpNoWindowTest, VideoRamIsGuessedOnceAndThenCached) {
    cvarSystem->SetCVarString("sys_videoRam", "0");
    testCommon.Reset();
    EXPECT_EQ(Sys_GetVideoRam(), 512);
    EXPECT_EQ(testCommon.printed, "guessing video ram ( use +set sys_videoRam to force ) ..\n");
    testCommon.Reset();
    cvarSystem->SetCVarString("sys_videoRam", "256");
    EXPECT_EQ(Sys_GetVideoRam(), 512);
    EXPECT_EQ(testCommon.printed, "");
    cvarSystem->SetCVarString("sys_videoRam", "0");
}

}  // namespace
