// The OpenGL window over SDL2: the game window and its compatibility context, swapping, hardware
// gamma, the mouse grab, the context hand-off to the render thread, and the start-up facts the
// common object asks for before the renderer exists (multi-threaded rendering, video memory).
#include "framework/GLimp.h"

#include <SDL.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"

bool multithreadActive = false;

static vxCVar sys_videoRam("sys_videoRam", "0", CVF_INTEGER | CVF_SYSTEM | CVF_ARCHIVE,
                           "Texture memory on the video card (in megabytes) - 0: autodetect", 0, 512);
static vxCVar r_fullscreenDesktop("r_fullscreenDesktop", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE,
                                  "0: 'real' fullscreen mode 1: keep resolution 'desktop' fullscreen mode");
static vxCVar win_xpos("win_xpos", "-1", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "horizontal position of window");
static vxCVar win_ypos("win_ypos", "-1", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "vertical position of window");

static SDL_Window* window = nullptr;
static SDL_GLContext context = nullptr;
// glFlush of the context, for the swap.
static void(SDLCALL* flushContext)() = nullptr;

// The ramp the window had before the first change, put back when gamma moves to shaders.
static bool gammaSaved = false;
static bool gammaSaveFailed = false;
static Uint16 savedRamp[3][256];

static void SetGLAttributes(const glimpParms_t& parms) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STEREO, parms.stereo ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, parms.multiSamples != 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, parms.multiSamples);
}

static const char* WindowKindText() {
    if (cvarSystem->GetCVarInteger("r_fullscreen") == 0) {
        return "";
    }
    return r_fullscreenDesktop.GetBool() ? "desktop-fullscreen-" : "fullscreen-";
}

// The display under the mouse cursor, 0 when no display holds it.
static int ChooseDisplay() {
    int mouseX = 0;
    int mouseY = 0;
    SDL_GetGlobalMouseState(&mouseX, &mouseY);
    int displayCount = SDL_GetNumVideoDisplays();
    common->Printf("SDL detected %d displays: \n", displayCount);
    int chosen = -1;
    for (int i = 0; i < displayCount; i++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            continue;
        }
        common->Printf(" %d: %dx%d at (%d, %d) to (%d, %d)\n", i, bounds.w, bounds.h, bounds.x, bounds.y,
                       bounds.x + bounds.w, bounds.y + bounds.h);
        bool holdsMouse =
            mouseX >= bounds.x && mouseX < bounds.x + bounds.w && mouseY >= bounds.y && mouseY < bounds.y + bounds.h;
        if (chosen < 0 && holdsMouse) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        chosen = 0;
    }
    common->Printf("Will use display %d because mouse cursor is at (%d, %d).\n", chosen, mouseX, mouseY);
    return chosen;
}

static void FillGLConfig() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    glConfig.vidWidth = width;
    glConfig.vidHeight = height;
    glConfig.isFullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 ? 1 : 0;
    glConfig.colorBits = 24;
    glConfig.depthBits = 24;
    glConfig.stencilBits = 8;
    glConfig.displayFrequency = 0;
    common->Printf("Using %d color bits, %d depth, %d stencil display\n", 8, 24, 8);
}

bool GLimp_Init(const glimpParms_t& parms) {
    common->Printf("Initializing Korvath OpenGL subsystem\n");

    // Full screen keeps the desktop resolution whatever r_fullscreenDesktop says.
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (parms.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_SetHint("SDL_VIDEO_EGL_ALLOW_TRANSPARENCY", "1");
    SetGLAttributes(parms);
    common->Printf("Will create a %swindow with resolution %dx%d (r_mode = %d)\n", WindowKindText(), parms.width,
                   parms.height, cvarSystem->GetCVarInteger("r_mode"));

    int display = ChooseDisplay();
    int x = SDL_WINDOWPOS_UNDEFINED_DISPLAY(display);
    int y = SDL_WINDOWPOS_UNDEFINED_DISPLAY(display);
    if (!parms.fullScreen) {
        if (win_xpos.GetInteger() >= 0) {
            x = win_xpos.GetInteger();
        }
        if (win_ypos.GetInteger() >= 0) {
            y = win_ypos.GetInteger();
        }
    }

    window = SDL_CreateWindow("Korvath MOD MesaGL AmigaOS4", x, y, parms.width, parms.height, flags);
    if (window) {
        context = SDL_GL_CreateContext(window);
    }
    // A window without a context would only fail later, on the renderer's first GL call.
    if (!window || !context) {
        common->Warning("No usable GL mode found: %s", SDL_GetError());
        if (window) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
        return false;
    }

    // SDL unloads the GL library with the last GL window, and loads it again, perhaps at other
    // addresses, with the next: the renderer's entry points, fetched once in many places, would
    // then call into unmapped code after a full "vid_restart". One more reference keeps the
    // library loaded for the rest of the run.
    static bool libraryPinned = false;
    if (!libraryPinned) {
        libraryPinned = SDL_GL_LoadLibrary(nullptr) == 0;
    }

    if (SDL_GL_SetSwapInterval(cvarSystem->GetCVarInteger("r_swapInterval")) < 0) {
        common->Warning("SDL_GL_SWAP_CONTROL not supported");
    }
    flushContext = reinterpret_cast<void(SDLCALL*)()>(SDL_GL_GetProcAddress("glFlush"));
    FillGLConfig();
    return true;
}

void GLimp_Shutdown() {
    common->Printf("Shutting down OpenGL subsystem\n");
    if (context) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    common->Printf("------------------------------\n");
}

void GLimp_SwapBuffers() {
    // A swap need not hand the frame to GL: the offscreen driver's swaps a pbuffer, which does
    // nothing, and the software rasteriser then keeps binning frame after frame (tens of
    // megabytes) until its own limit forces one long flush.
    if (flushContext) {
        flushContext();
    }
    SDL_GL_SwapWindow(window);
}

void GLimp_SetGamma(const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]) {
    if (!window) {
        common->Warning("GLimp_SetGamma called without window");
        return;
    }
    if (!gammaSaved) {
        gammaSaved = true;
        if (SDL_GetWindowGammaRamp(window, savedRamp[0], savedRamp[1], savedRamp[2]) != 0) {
            gammaSaveFailed = true;
            common->Warning("Failed to get Gamma Ramp: %s\n", SDL_GetError());
        }
    }
    if (SDL_SetWindowGammaRamp(window, red, green, blue) != 0) {
        common->Warning("Couldn't set gamma ramp: %s", SDL_GetError());
    }
}

void GLimp_ResetGamma() {
    if (gammaSaveFailed) {
        common->Warning("Can't reset hardware gamma because getting the Gamma Ramp at startup failed!\n");
        common->Warning("You might have to restart the game for gamma/brightness in shaders to work properly.\n");
        return;
    }
    if (gammaSaved) {
        SDL_SetWindowGammaRamp(window, savedRamp[0], savedRamp[1], savedRamp[2]);
    }
}

void GLimp_ActivateContext() { SDL_GL_MakeCurrent(window, context); }

void GLimp_DeactivateContext() { SDL_GL_MakeCurrent(window, nullptr); }

bool GLimp_ActivateContextStub(const glimpParms_t&) {
    common->DeveloperPrintf("TODO: GLimp_ActivateContext\n");
    return true;
}

void* GLimp_ExtensionPointer(const char* name) { return SDL_GL_GetProcAddress(name); }

void GLimp_GrabInput(int flags) {
    if (!window) {
        common->Warning("GLimp_GrabInput called without window");
        return;
    }
    SDL_ShowCursor((flags & GRAB_HIDE_CURSOR) ? SDL_DISABLE : SDL_ENABLE);
    SDL_SetRelativeMouseMode((flags & GRAB_RELATIVE_MOUSE) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window, (flags & GRAB_WINDOW) ? SDL_TRUE : SDL_FALSE);
}

void Sys_InitMultithreadFlag() {
    multithreadActive = cvarSystem->GetCVarBool("r_multithread");
    Sys_Printf(multithreadActive ? "Enable multi-threading rendering\n" : "Disable multi-threading rendering\n");
}

int Sys_GetVideoRam() {
    static int videoRam = 0;
    if (videoRam != 0) {
        return videoRam;
    }
    if (sys_videoRam.GetInteger() != 0) {
        videoRam = sys_videoRam.GetInteger();
        return videoRam;
    }
    common->Printf("guessing video ram ( use +set sys_videoRam to force ) ..\n");
    videoRam = 512;
    return videoRam;
}
