// Critical sections, trigger events and the thread table over SDL2's threads.
#include "framework/Threads.h"

#include <SDL.h>

#include "framework/Common.h"
#include "framework/System.h"

static bool threadsInitialized = false;
static SDL_threadID mainThreadId = 0;
static SDL_mutex* criticalSections[MAX_CRITICAL_SECTIONS];
static SDL_cond* triggerEvents[MAX_TRIGGER_EVENTS];
static bool signaled[MAX_TRIGGER_EVENTS];
static bool waiting[MAX_TRIGGER_EVENTS];
static sysThreadInfo* threadTable[MAX_THREADS];
static int threadCount = 0;

// The critical section that guards the events' flags.
static const int EVENT_SECTION = 4;

void Sys_InitThreads() {
    mainThreadId = SDL_ThreadID();
    threadsInitialized = true;
    for (int i = 0; i < MAX_CRITICAL_SECTIONS; i++) {
        criticalSections[i] = SDL_CreateMutex();  // SDL's mutexes are recursive
        if (!criticalSections[i]) {
            Sys_Printf("ERROR: SDL_CreateMutex failed\n");
            return;
        }
    }
    for (int i = 0; i < MAX_TRIGGER_EVENTS; i++) {
        triggerEvents[i] = SDL_CreateCond();
        if (!triggerEvents[i]) {
            Sys_Printf("ERROR: SDL_CreateCond failed\n");
            return;
        }
        signaled[i] = false;
        waiting[i] = false;
    }
    for (int i = 0; i < MAX_THREADS; i++) {
        threadTable[i] = nullptr;
    }
    threadCount = 0;
}

void Sys_ShutdownThreads() {
    for (int i = 0; i < MAX_THREADS; i++) {
        if (threadTable[i]) {
            Sys_Printf("WARNING: Thread '%s' still running\n", threadTable[i]->name);
            threadTable[i] = nullptr;
        }
    }
    threadCount = 0;
    for (int i = 0; i < MAX_TRIGGER_EVENTS; i++) {
        if (triggerEvents[i]) {
            SDL_DestroyCond(triggerEvents[i]);
        }
        triggerEvents[i] = nullptr;
        signaled[i] = false;
        waiting[i] = false;
    }
    for (int i = 0; i < MAX_CRITICAL_SECTIONS; i++) {
        if (criticalSections[i]) {
            SDL_DestroyMutex(criticalSections[i]);
        }
        criticalSections[i] = nullptr;
    }
}

void Sys_EnterCriticalSection(int index) {
    if (criticalSections[index] && SDL_LockMutex(criticalSections[index]) != 0) {
        common->Error("ERROR: SDL_LockMutex failed\n");
    }
}

void Sys_LeaveCriticalSection(int index) {
    if (criticalSections[index] && SDL_UnlockMutex(criticalSections[index]) != 0) {
        common->Error("ERROR: SDL_UnlockMutex failed\n");
    }
}

// Loops on the flag, so a spurious wake-up of the condition variable is never taken for a
// trigger.
void Sys_WaitForEvent(int index) {
    Sys_EnterCriticalSection(EVENT_SECTION);
    if (!signaled[index]) {
        waiting[index] = true;
        while (!signaled[index]) {
            if (SDL_CondWait(triggerEvents[index], criticalSections[EVENT_SECTION]) != 0) {
                waiting[index] = false;
                Sys_LeaveCriticalSection(EVENT_SECTION);
                common->Error("ERROR: SDL_CondWait failed\n");
            }
        }
        waiting[index] = false;
    }
    signaled[index] = false;
    Sys_LeaveCriticalSection(EVENT_SECTION);
}

// Signals after leaving the section, so the woken thread does not block at once on the
// mutex its waker still holds; a wake-up with no waiter left is harmless.
void Sys_TriggerEvent(int index) {
    Sys_EnterCriticalSection(EVENT_SECTION);
    signaled[index] = true;
    const bool wake = waiting[index];
    Sys_LeaveCriticalSection(EVENT_SECTION);
    if (wake && SDL_CondSignal(triggerEvents[index]) != 0) {
        common->Error("ERROR: SDL_CondSignal failed\n");
    }
}

namespace {
struct vxThreadStart {
    xthread_t function;
    void* parameter;
    sysThreadInfo* info;
};
}  // namespace

// SDL learns a new thread's identifier only once the thread runs, so the thread stores its
// own; section 0 makes it wait until its creator has registered it.
static int ThreadStart(void* data) {
    vxThreadStart start = *static_cast<vxThreadStart*>(data);
    delete static_cast<vxThreadStart*>(data);
    Sys_EnterCriticalSection(0);
    start.info->threadId = SDL_ThreadID();
    Sys_LeaveCriticalSection(0);
    return start.function(start.parameter);
}

void Sys_CreateThread(xthread_t function, void* parameter, sysThreadInfo& info, const char* name) {
    Sys_EnterCriticalSection(0);
    vxThreadStart* start = new vxThreadStart{function, parameter, &info};
    SDL_Thread* thread = SDL_CreateThread(ThreadStart, name, start);
    if (!thread) {
        delete start;
        Sys_LeaveCriticalSection(0);
        common->Error("ERROR: SDL_thread for '%s' failed\n", name);
    }
    info.name = name;
    info.threadHandle = thread;
    if (threadCount < MAX_THREADS) {
        threadTable[threadCount++] = &info;
    } else {
        common->DeveloperPrintf("WARNING: MAX_THREADS reached\n");
    }
    Sys_LeaveCriticalSection(0);
}

void Sys_DestroyThread(sysThreadInfo& info) {
    // Joined outside the lock: the ending thread may still take section 0 on its way out.
    SDL_WaitThread(info.threadHandle, nullptr);
    // Cleared under the lock: other threads read the registered records in Sys_GetThreadName.
    Sys_EnterCriticalSection(0);
    info.name = nullptr;
    info.threadHandle = nullptr;
    info.threadId = 0;
    for (int i = 0; i < threadCount; i++) {
        if (threadTable[i] == &info) {
            for (int j = i + 1; j < threadCount; j++) {
                threadTable[j - 1] = threadTable[j];
            }
            threadTable[threadCount - 1] = nullptr;
            threadCount--;
            break;
        }
    }
    Sys_LeaveCriticalSection(0);
}

const char* Sys_GetThreadName(int* index) {
    const char* name = "main";
    int position = -1;
    const unsigned long id = SDL_ThreadID();
    Sys_EnterCriticalSection(0);
    for (int i = 0; i < threadCount; i++) {
        if (threadTable[i]->threadId == id) {
            name = threadTable[i]->name;
            position = i;
            break;
        }
    }
    Sys_LeaveCriticalSection(0);
    if (index) {
        *index = position;
    }
    return name;
}

bool Sys_IsMainThread() { return !threadsInitialized || SDL_ThreadID() == mainThreadId; }

int Sys_GetThreadCount() { return threadCount; }
