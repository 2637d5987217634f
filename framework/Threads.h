// Thread primitives over SDL2: five recursive critical sections, eleven auto-reset trigger
// events (one waiter each; a trigger nobody waits for is remembered once) and a table of at
// most ten named threads. Set up once at start-up, before any other thread exists.
// The platform layer (system/) defines them; they are declared here, beside Sys.h, so that
// includes run one way: the platform layer includes the engine core, never the reverse.
#ifndef VX_FRAMEWORK_THREADS_H
#define VX_FRAMEWORK_THREADS_H

#include <cstdint>

struct SDL_Thread;

typedef int (*xthread_t)(void* parameter);

// Owned by the caller of Sys_CreateThread; the table keeps its address, so it must outlive
// the thread. The name is not copied.
struct sysThreadInfo {
    const char* name = nullptr;
    SDL_Thread* threadHandle = nullptr;
    // SDL's identifier is as wide as the host's thread handle; it is kept whole.
    unsigned long threadId = 0;
};

const int MAX_CRITICAL_SECTIONS = 5;
const int MAX_TRIGGER_EVENTS = 11;
const int MAX_THREADS = 10;

void Sys_InitThreads();
void Sys_ShutdownThreads();

void Sys_EnterCriticalSection(int index = 0);
void Sys_LeaveCriticalSection(int index = 0);

void Sys_WaitForEvent(int index = 0);
void Sys_TriggerEvent(int index = 0);

void Sys_CreateThread(xthread_t function, void* parameter, sysThreadInfo& info, const char* name);
void Sys_DestroyThread(sysThreadInfo& info);
// The calling thread's registered name, or "main" (position -1) when it is not registered.
const char* Sys_GetThreadName(int* index = nullptr);
bool Sys_IsMainThread();

// For tests: the number of registered threads.
int Sys_GetThreadCount();

#endif
