// Start-up shared by the renderer benchmarks: the engine core once per program, and one hidden
// offscreen GL window whose context every GL benchmark of the program draws with.
#ifndef VX_BENCH_RENDERER_BENCHSTART_H
#define VX_BENCH_RENDERER_BENCHSTART_H

// The size of the shared window: large enough for every benchmark that draws into it.
const int benchWindowWidth = 640;
const int benchWindowHeight = 480;

// Console variables (with the static ones registered), commands and SIMD, once per program.
void Bench_StartCore();
// SDL's offscreen video driver, started once per program; false (every time) without it.
bool Bench_StartVideo();
// The size of the render system's own window.
const int benchRenderWidth = 1024;
const int benchRenderHeight = 768;

// The core and the video, then the window with a 24-bit depth and 8-bit stencil buffer, its context current
// and the core GL entry points loaded; false (every time) when there is no GL driver.
bool Bench_StartGL();
// The core and the video, then the render system's own GL start (its window, the shipped ARB and GLSL
// programs read from the source tree's base/, the GUI surface lists) and the image manager, once per
// program; false (every time) when GL does not come up.
bool Bench_StartRenderSystem();

// The subsystem pointers a benchmark may point at its own doubles (the file system, both of its
// pointers, declarations, images, render models), put back as they were when the scope ends, so
// that the benchmarks after it in the same program find the real subsystems again.
class vxFileSystem;
class vxLibFileSystem;
class vxDeclManager;
class vxImageManager;
class vxRenderModelManager;

class vxBenchGlobalsScope {
public:
    vxBenchGlobalsScope();
    ~vxBenchGlobalsScope();
    vxBenchGlobalsScope(const vxBenchGlobalsScope&) = delete;
    vxBenchGlobalsScope& operator=(const vxBenchGlobalsScope&) = delete;

private:
    vxFileSystem* files;
    vxLibFileSystem* libFiles;
    vxDeclManager* decls;
    vxImageManager* images;
    vxRenderModelManager* models;
};

#endif
