// The hand-over of a finished frame to the render thread: an empty frame (BeginFrame, EndFrame)
// with multi-threaded rendering on, against the bare hand-off of two SDL semaphores between
// two threads. The back end is skipped, so the pair compares the synchronisation alone.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <atomic>

#include "bench/renderer/BenchStart.h"
#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// The render thread's step brackets each frame with the vertex cache's frame buffers, which take
// the buffer functions of a GL context: the vertex cache starts as in its own benchmarks.
bool StartThreadsAndVertexCache() {
    static int started = -1;
    if (started < 0) {
        started = 0;
        if (Bench_StartGL()) {
            glConfig.ARBVertexBufferObjectAvailable = true;
            glConfig.isInitialized = true;
            vertexCache.Init();
            Sys_InitThreads();
            started = vertexCache.IsFast() ? 1 : 0;
        }
    }
    return started == 1;
}

void BM_Handoff_ours(benchmark::State& state) {
    if (!StartThreadsAndVertexCache()) {
        state.SkipWithError("no GL context with buffer objects");
        return;
    }
    vxGuiSurfaceList list;
    list.Init();
    tr.defaultMaterial = reinterpret_cast<const vxMaterial*>(&list);
    tr.guiModel = &list;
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
