// A platform layer for the engine-core tests that need no window, device or SDL: the host
// files and folders over POSIX, the thread primitives over the C++ library, printing to
// standard output, exits that end the process as the real ones do, and empty input polls.
// The test programs that drive real input or a window link vx_system instead.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/GLimp.h"
#include "framework/Input.h"
#include "framework/Sys.h"
#include "framework/System.h"
#include "framework/Threads.h"

bool multithreadActive = false;
bool sdlVideoAvailable = false;

// ---- clock, printing, exits

unsigned int Sys_Milliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<unsigned int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void Sys_Sleep(int msec) { std::this_thread::sleep_for(std::chrono::milliseconds(msec)); }

void Sys_VPrintf(const char* fmt, va_list args) {
    vfprintf(stdout, fmt, args);
    fflush(stdout);
}

void Sys_Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Sys_VPrintf(fmt, args);
    va_end(args);
}

void Sys_DebugVPrintf(const char* fmt, va_list args) { Sys_VPrintf(fmt, args); }

void Sys_DebugPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Sys_VPrintf(fmt, args);
    va_end(args);
}

void Sys_Exit(int code) {
    fflush(stdout);
    fflush(stderr);
    _exit(code);
}

void Sys_Error(const char* fmt, ...) {
    Sys_Printf("Sys_Error: ");
    va_list args;
    va_start(args, fmt);
    Sys_VPrintf(fmt, args);
    va_end(args);
    Sys_Printf("\n");
    Sys_Exit(1);
}

void Sys_Quit() { Sys_Exit(0); }

// ---- host files and folders

int Sys_GetPathType(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0)
        return PATHTYPE_NONE;
    if (S_ISDIR(st.st_mode))
        return PATHTYPE_FOLDER;
    if (S_ISREG(st.st_mode))
        return PATHTYPE_FILE;
    return PATHTYPE_OTHER;
}

int Sys_Mkdir(const char* path) { return mkdir(path, 0777); }

time_t Sys_FileTimeStamp(FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) {
        return 0;
    }
    return st.st_mtime;
}

// In UTC, so tests read the same text on every machine: the date, a tab, then the time.
const char* Sys_TimeStampToText(time_t timeStamp) {
    static char text[64];
    text[0] = '\0';
    struct tm utc;
    if (gmtime_r(&timeStamp, &utc)) {
        snprintf(text, sizeof(text), "%02d/%02d/%d\t%02d:%02d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900,
                 utc.tm_hour, utc.tm_min);
    }
    return text;
}

// The listing contract: "/" lists folders, "" every file, else the files whose extension
// matches without case; "." and ".." never.
int Sys_ListFiles(const char* folder, const char* extension, vxList<vxStr>& list) {
    list.Clear();
    if (!extension) {
        extension = "";
    }
    const bool foldersOnly = strcmp(extension, "/") == 0;
    DIR* dir = opendir(folder);
    if (!dir) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        const std::string path = std::string(folder) + "/" + entry->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            continue;
        }
        const bool isFolder = S_ISDIR(st.st_mode);
        bool keep = foldersOnly ? isFolder : !isFolder;
        if (keep && !foldersOnly && extension[0] != '\0') {
            vxStr entryExtension;
            vxStr(entry->d_name).ExtractFileExtension(entryExtension);
            keep = vxStr::CompareNoCase(entryExtension.c_str(), extension + 1) == 0;
        }
        if (keep) {
            list.Append(entry->d_name);
        }
    }
    closedir(dir);
    return list.Num();
}

bool Sys_GetPath(int kind, vxStr& path) {
    path = "";
    switch (kind) {
        case PATH_BASE: path = "."; return true;
        case PATH_CONFIG:
        case PATH_SAVE: {
            // The platform's rule: the XDG folder when set and not empty, else a relative one.
            const char* env = getenv(kind == PATH_CONFIG ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
            if (env && env[0] != '\0') {
                path = env;
                path += "/quolm3";
            } else {
                path = kind == PATH_CONFIG ? "Vorn3-Configs" : "Vorn3-Saves";
            }
            return true;
        }
        default: return false;
    }
}

int Sys_GetSystemRam() { return 2048; }

// ---- clipboard: what was set is what is read back

static std::string clipboard;

void Sys_SetClipboardData(const char* text) { clipboard = text ? text : ""; }

char* Sys_GetClipboardData() {
    if (clipboard.empty()) {
        return nullptr;
    }
    char* copy = static_cast<char*>(malloc(clipboard.size() + 1));
    memcpy(copy, clipboard.c_str(), clipboard.size() + 1);
    return copy;
}

// ---- thread primitives

static std::recursive_mutex criticalSections[MAX_CRITICAL_SECTIONS];

// Auto-reset: a trigger nobody waits for is remembered once.
struct TriggerEvent {
    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;
};
static TriggerEvent triggerEvents[MAX_TRIGGER_EVENTS];

void Sys_InitThreads() {}
void Sys_ShutdownThreads() {}
void Sys_EnterCriticalSection(int index) { criticalSections[index].lock(); }
void Sys_LeaveCriticalSection(int index) { criticalSections[index].unlock(); }

void Sys_WaitForEvent(int index) {
    TriggerEvent& e = triggerEvents[index];
    std::unique_lock<std::mutex> lock(e.mutex);
    e.signalled.wait(lock, [&] { return e.set; });
    e.set = false;
}

void Sys_TriggerEvent(int index) {
    TriggerEvent& e = triggerEvents[index];
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.set = true;
    }
    e.signalled.notify_one();
}

// Threads are plain std::threads; the handle field holds the std::thread, which
// Sys_DestroyThread joins.
void Sys_CreateThread(xthread_t function, void* parameter, sysThreadInfo& info, const char* name) {
    std::thread* thread = new std::thread([function, parameter] { function(parameter); });
    info.name = name;
    info.threadHandle = reinterpret_cast<SDL_Thread*>(thread);
    info.threadId = 1;
}

void Sys_DestroyThread(sysThreadInfo& info) {
    std::thread* thread = reinterpret_cast<std::thread*>(info.threadHandle);
    if (thread != nullptr) {
        thread->join();
        delete thread;
    }
    info = sysThreadInfo();
}

static const std::thread::id mainThread = std::this_thread::get_id();
bool Sys_IsMainThread() { return std::this_thread::get_id() == mainThread; }
// No render thread runs without the platform.
bool Sys_IsRenderThread() { return false; }
sysThreadInfo& Sys_GetRenderThreadInfo() {
    static sysThreadInfo none;
    return none;
}
void* Sys_GetMainThreadHandle() { return nullptr; }
void Sys_SetPhysicalWorkMemory(int, int) {}
// No pages of their own without the platform: large blocks come from the heap.
void* Sys_AllocPages(size_t) { return nullptr; }
void Sys_FreePages(void*, size_t) {}

// ---- input: nothing arrives

sysEvent_t Sys_GetEvent() { return sysEvent_t{SYSEV_NONE, 0, 0, 0, nullptr}; }
void Sys_ClearEvents() {}
void Sys_GrabInput() {}
void Sys_GrabMouseCursor(bool) {}
unsigned char Sys_GetConsoleKey(bool shifted) { return shifted ? '~' : '`'; }
int Sys_KeyboardPollCount() { return 0; }
bool Sys_KeyboardPollEntry(int, int&, bool&) { return false; }
void Sys_KeyboardPollClear() {}
int Sys_MousePollCount() { return 0; }
bool Sys_MousePollEntry(int, int&, int&) { return false; }
void Sys_MousePollClear() {}
int Sys_JoystickPollCount() { return 0; }
bool Sys_JoystickPollEntry(int, int&, int&) { return false; }
void Sys_JoystickPollClear() {}

// ---- start-up and shut-down hooks: nothing to start

void Sys_Init() {}
void Sys_Shutdown() {}
void Sys_InitMultithreadFlag() {}
bool Sys_OtherInstanceRunning() { return false; }
bool Sys_QuitRequested() { return false; }
void Sys_PreSIMDInitHook() {}
void Sys_ModuleShutdownHook(const char*) {}
void Sys_EngineRestartHook() {}
void Sys_StartSDL() {}
void Sys_QuitSDL() {}
bool Sys_StartAsyncTimer(unsigned int, unsigned int (*)()) { return false; }
void Sys_StopAsyncTimer() {}
const char* Sys_PlatformError() { return "no platform in this test program"; }
unsigned char Sys_CharForKey(int key) { return key > 0 && key < 128 ? static_cast<unsigned char>(key) : 0; }
void Sys_AfterLanguageLoad() {}

// ---- the system object: the plain processor, no libraries, no processes

class vxSysDouble : public vxSys {
public:
    void DebugPrintf(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        Sys_DebugVPrintf(fmt, args);
        va_end(args);
    }
    void DebugVPrintf(const char* fmt, va_list args) override { Sys_DebugVPrintf(fmt, args); }
    unsigned int GetClockTicks() override { return Sys_Milliseconds(); }
    int GetProcessorId() override { return PROCESSOR_GENERIC; }
    const char* GetProcessorString() override { return "generic"; }
    void FPU_SetFTZ(bool) override {}
    void FPU_SetDAZ(bool) override {}
    const char* FPU_GetState() override { return ""; }
    bool FPU_StackIsEmpty() override { return true; }
    bool LockMemory(void*, int) override { return true; }
    bool UnlockMemory(void*, int) override { return true; }
    uintptr_t LoadLibrary(const char*) override { return 0; }
    void* GetLibraryProc(uintptr_t, const char*) override { return nullptr; }
    void UnloadLibrary(uintptr_t) override {}
    void LibraryFileName(const char* baseName, char* buffer, int bufferSize) override {
        vxStr::snPrintf(buffer, bufferSize, "%s", baseName);
    }
    sysEvent_t GenerateMouseButtonEvent(int, bool) override { return Sys_GetEvent(); }
    sysEvent_t GenerateMouseMoveEvent(int, int) override { return Sys_GetEvent(); }
    sysEvent_t GenerateValuePairEvent(int, int) override { return Sys_GetEvent(); }
    void OpenURL(const char*, bool) override {}
    void StartProcess(const char*, bool) override {}
};

static vxSysDouble sysDouble;
vxSys* sys = &sysDouble;

// ---- window and render thread: there is none, so the renderer stays down

bool GLimp_Init(const glimpParms_t&) { return false; }
void GLimp_Shutdown() {}
void GLimp_SwapBuffers() {}
void GLimp_SetGamma(const uint16_t[256], const uint16_t[256], const uint16_t[256]) {}
void GLimp_ResetGamma() {}
bool GLimp_ActivateContextStub(const glimpParms_t&) { return false; }
void GLimp_ActivateContext() {}
void GLimp_DeactivateContext() {}
void* GLimp_ExtensionPointer(const char*) { return nullptr; }
void GLimp_GrabInput(int) {}
void Sys_SetInput() {}
void Sys_ShutdownInput() {}
const char* Sys_GetProcessorString() { return "generic"; }
void Sys_StartRenderThread() {}
void Sys_StopRenderThread() {}
