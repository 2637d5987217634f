// The OpenGL window: opens and closes the one game window with its GL context through SDL2,
// presents frames, sets hardware gamma, grabs the mouse and hands the context between the main
// thread and the render thread. Plain functions over file-static state; the renderer, the
// render thread and the input layer call them.
// The platform layer (system/) defines them; they are declared here, beside Sys.h, so that
// includes run one way: the platform layer includes the engine core, never the reverse.
#ifndef VX_FRAMEWORK_GLIMP_H
#define VX_FRAMEWORK_GLIMP_H

#include <cstdint>

// What the renderer asks GLimp_Init for.
struct glimpParms_t {
    int32_t width;
    int32_t height;
    bool fullScreen;
    bool stereo;
    int32_t displayHz;     // not used by the window layer
    int32_t multiSamples;  // 0 for none
};

// The renderer owns the GL configuration; window start-up fills its pixel format and size.
#include "renderer/GLConfig.h"  // glconfig_t, glConfig

// GLimp_GrabInput flags.
enum {
    GRAB_WINDOW = 1,  // confine the mouse to the window
    GRAB_HIDE_CURSOR = 2,
    GRAB_RELATIVE_MOUSE = 4
};

// True when the window exists.
bool GLimp_Init(const glimpParms_t& parms);
void GLimp_Shutdown();
void GLimp_SwapBuffers();
// Each table holds 256 entries. The first call with a window saves the ramp it had before.
void GLimp_SetGamma(const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]);
void GLimp_ResetGamma();
// Render-thread hand-off: at most one thread has the context current at a time.
void GLimp_ActivateContext();
void GLimp_DeactivateContext();
// The screen-parameter change of a partial video restart; changes nothing yet.
bool GLimp_ActivateContextStub(const glimpParms_t& parms);
void* GLimp_ExtensionPointer(const char* name);
void GLimp_GrabInput(int flags);

// Sys_InitMultithreadFlag and Sys_GetVideoRam live in GLimp.cpp too; they are declared with
// the other Sys_ functions in system/System.h.

#endif
