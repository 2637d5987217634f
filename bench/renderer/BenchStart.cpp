// Start-up shared by the renderer benchmarks.
#include "bench/renderer/BenchStart.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// The shipped program files, read from the source tree.
class ProgramFolder : public vxFileSystemDouble {
public:
    // Opens the path below base/ in binary mode, so the length returned is the file's true byte
    // count. A file that cannot be opened gives -1 and a null buffer. The buffer argument is
    // written on both paths and must not be null, while the timestamp may be.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/" + path, std::ios::binary);
        if (!in) {
            *buffer = nullptr;
            return -1;
        }
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        // One byte more than the file, for the terminator that c_str() supplies, so a parser can
        // treat the buffer as a C string. A 10-byte file takes 11 bytes and still returns 10.
        char* copy = new char[text.size() + 1];
        memcpy(copy, text.c_str(), text.size() + 1);
        *buffer = copy;
        return static_cast<int>(text.size());
    }
    // Must stay delete[] to match the new char[] in ReadFile.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

}  // namespace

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
    // -1 means not tried yet, 0 failed, 1 running. A failure is remembered too, so SDL is asked
    // only once.
    static int started = -1;
    if (started < 0) {
        // SDL chooses its driver while the subsystem starts, so the hint has to come first.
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
    // Recorded as failed before the work begins, so each early return below leaves the answer for
    // later calls at false.
    started = 0;
    Bench_StartCore();
    if (!Bench_StartVideo()) {
        return false;
    }
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, benchWindowWidth, benchWindowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // The order matters: the context needs the window, and the function loader needs the context
    // that SDL has just made current.
    if (!window || !SDL_GL_CreateContext(window) || !R_LoadCoreGLFunctions()) {
        return false;
    }
    started = 1;
    return true;
}

namespace {

bool StartRenderSystem() {
    Bench_StartCore();
    if (!Bench_StartVideo()) {
        return false;
    }
    SDL_GL_LoadLibrary(nullptr);
    sdlVideoAvailable = true;
    Sys_InitThreads();
    R_RegisterRenderCommands();
    // Static, because the global file system pointer keeps pointing at it after this function
    // returns.
    static ProgramFolder programs;
    fileSystem = &programs;
    declManager = nullptr;
    tr.guiModel = new vxGuiSurfaceList;
    tr.guiModel->Init();
    tr.demoGuiModel = new vxGuiSurfaceList;
    tr.demoGuiModel->Init();
    cvarSystem->SetCVarString("r_mode", "-1");
    cvarSystem->SetCVarString("r_customWidth", std::to_string(benchRenderWidth).c_str());
    cvarSystem->SetCVarString("r_customHeight", std::to_string(benchRenderHeight).c_str());
    cvarSystem->SetCVarString("r_multiSamples", "0");
    // The bare-context benchmarks mark GL as up for the code they call; the render system's own
    // start does nothing while the mark is set.
    glConfig.isInitialized = false;
    tr.InitOpenGL();
    // InitOpenGL's outcome is read from the flag cleared just before the call.
    if (!glConfig.isInitialized) {
        return false;
    }
    imageManager->Init();
    return true;
}

}  // namespace

// Saves the pointers alone and owns none of the objects, so nested scopes unwind correctly in
// reverse order.
vxBenchGlobalsScope::vxBenchGlobalsScope()
    : files(fileSystem),
      libFiles(vxLib::fileSystem),
      decls(declManager),
      images(imageManager),
      models(renderModelManager) {}

vxBenchGlobalsScope::~vxBenchGlobalsScope() {
    fileSystem = files;
    vxLib::fileSystem = libFiles;
    declManager = decls;
    imageManager = images;
    renderModelManager = models;
}

bool Bench_StartRenderSystem() {
    static const bool started = StartRenderSystem();
    return started;
}
