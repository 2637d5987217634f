// The render thread: runs the renderer's back end one frame at a time while multi-threaded
// rendering is on, holding the GL context for as long as it runs.
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "renderer/RenderBackend.h"

static sysThreadInfo renderThreadInfo;
// Written by one thread and read by the other between frames.
static std::atomic<bool> renderThreadStop{false};
static std::atomic<bool> renderThreadFinished{true};
// The running render thread's identifier, 0 when none runs; the renderer asks often, so no lock.
static std::atomic<SDL_threadID> renderThreadId{0};

static const char* const renderThreadName = "render_thread";

static int RenderThreadMain(void*) {
    renderThreadId = SDL_ThreadID();
    renderThreadFinished = false;
    Sys_Printf("[Brenlow]: Enter vorn3 render thread -> %s\n", Sys_GetThreadName());
    GLimp_ActivateContext();
    do {
        R_BackEndThreadStep();
    } while (!renderThreadStop);
    GLimp_DeactivateContext();
    Sys_Printf("[Brenlow]: Leave vorn3 render thread -> %s\n", renderThreadName);
    renderThreadId = 0;
    renderThreadFinished = true;
    Sys_TriggerEvent(9);
    return 0;
}

void Sys_StartRenderThread() {
    if (!multithreadActive || renderThreadInfo.threadHandle) {
        return;
    }
    // From here GL work the main thread triggers must wait for the render thread's drain.
    R_SetRenderThreadRunning(true);
    GLimp_DeactivateContext();
    renderThreadStop = false;
    Sys_CreateThread(RenderThreadMain, common, renderThreadInfo, renderThreadName);
    common->Printf("[Brenlow]: Render thread start -> %lu(%s)\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(renderThreadInfo.threadHandle)),
                   renderThreadName);
}

void Sys_StopRenderThread() {
    if (!multithreadActive || !renderThreadInfo.threadHandle) {
        return;
    }
    R_WaitForBackEnd();
    renderThreadStop = true;
    Sys_TriggerEvent(6);
    Sys_DestroyThread(renderThreadInfo);
    while (!renderThreadFinished) {
        Sys_WaitForEvent(9);
    }
    GLimp_ActivateContext();
    R_SetRenderThreadRunning(false);
    common->Printf("[Brenlow]: Render thread shutdown -> %s\n", renderThreadName);
}

sysThreadInfo& Sys_GetRenderThreadInfo() { return renderThreadInfo; }

bool Sys_IsRenderThread() {
    const SDL_threadID id = renderThreadId;
    return id != 0 && id == SDL_ThreadID();
}

void* Sys_GetMainThreadHandle() { return nullptr; }
