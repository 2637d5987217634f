// Start-up shared by the renderer benchmarks.
#include "bench/renderer/BenchStart.h"

#include <SDL.h>

#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/RenderGL.h"

void Bench_StartCore() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    // A benchmark with its own start-up may have brought the variables up already.
    if (!cvarSystem->IsInitialized()) {
        cvarSystem->Init();
        vxCVar::RegisterStaticVars();
    }
    cmdSystem->Init();
    vxSIMD::Init();
}

bool Bench_StartVideo() {
    static int started = -1;
    if (started < 0) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
    }
    return started == 1;
}

bool Bench_StartGL() {
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    Bench_StartCore();
    if (!Bench_StartVideo()) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, benchWindowWidth, benchWindowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window) || !R_LoadCoreGLFunctions()) {
        return false;
    }
    started = 1;
    return true;
}
