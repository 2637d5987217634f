// The hand-over of a finished frame to the render thread: an empty frame (BeginFrame, EndFrame)
// with multi-threaded rendering on, against the bare hand-off of two SDL semaphores between
// two threads. The back end is skipped, so the pair compares the synchronisation alone.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <atomic>

#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

void StartThreadsAndVariables() {
    static bool started = false;
    if (!started) {
        started = true;
        cvarSystem->Init();
        vxCVar::RegisterStaticVars();
        Sys_InitThreads();
    }
}

void BM_Handoff_ours(benchmark::State& state) {
    StartThreadsAndVariables();
    vxGuiSurfaceList list;
    list.Init();
    tr.defaultMaterial = reinterpret_cast<const vxMaterial*>(&list);
    tr.guiModel = &list;
    glConfig.isInitialized = true;  // no context is needed: the back end is skipped
    r_skipBackEnd.SetBool(true);
    multithreadActive = true;
    R_InitFrameData();
    list.Clear();
    for (auto _ : state) {
        tr.BeginFrame(640, 480);
        tr.EndFrame(nullptr, nullptr);
    }
    Sys_StopRenderThread();
    multithreadActive = false;
    r_skipBackEnd.SetBool(false);
    glConfig.isInitialized = false;
    R_ShutdownFrameData();
    tr.guiModel = nullptr;
}
BENCHMARK(BM_Handoff_ours)->UseRealTime();

struct semaphorePair_t {
    SDL_sem* toThread;
    SDL_sem* toMain;
    std::atomic<bool> stop{false};
};

int SemaphoreThread(void* data) {
    auto* pair = static_cast<semaphorePair_t*>(data);
    for (;;) {
        SDL_SemWait(pair->toThread);
        if (pair->stop.load()) {
            return 0;
        }
        SDL_SemPost(pair->toMain);
    }
}

void BM_Handoff_semaphore(benchmark::State& state) {
    semaphorePair_t pair;
    pair.toThread = SDL_CreateSemaphore(0);
    pair.toMain = SDL_CreateSemaphore(0);
    SDL_Thread* thread = SDL_CreateThread(SemaphoreThread, "handoff_peer", &pair);
    for (auto _ : state) {
        SDL_SemPost(pair.toThread);
        SDL_SemWait(pair.toMain);
    }
    pair.stop.store(true);
    SDL_SemPost(pair.toThread);
    SDL_WaitThread(thread, nullptr);
    SDL_DestroySemaphore(pair.toThread);
    SDL_DestroySemaphore(pair.toMain);
}
BENCHMARK(BM_Handoff_semaphore)->UseRealTime();

}  // namespace
