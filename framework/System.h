// The system layer's plain functions: clock, processor, paths, host files and processes,
// terminal printing and the terminal console, the render thread, the exit path and the hooks
// the common object calls at fixed points of start-up and shut-down.
// The platform layer (system/) defines them; they are declared here, beside Sys.h, so that
// includes run one way: the platform layer includes the engine core, never the reverse.
#ifndef VX_FRAMEWORK_SYSTEM_H
#define VX_FRAMEWORK_SYSTEM_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ctime>

#include "core/lib/Lib.h"

class vxStr;
template <class T>
class vxList;
struct sysThreadInfo;

// Path kinds of Sys_GetPath.
enum {
    PATH_BASE = 0,  // the folder that holds "base"
    PATH_CONFIG = 1,
    PATH_SAVE = 2,
    PATH_EXE = 3
};

// Path types of Sys_GetPathType.
enum { PATHTYPE_NONE = 0, PATHTYPE_FILE = 1, PATHTYPE_FOLDER = 2, PATHTYPE_OTHER = 3 };

// Absolute path of the executable, empty when it could not be resolved; written by main.
extern char executablePath[1024];
// Set by Sys_GetCPUString; kept in the core library, whose start reads it.
extern bool vectorUnitAvailable;
// Whether the renderer's back end runs on its own thread.
extern bool multithreadActive;

unsigned int Sys_Milliseconds();
void Sys_Sleep(int msec);
int Sys_GetProcessorId();
const char* Sys_GetProcessorString();
// Date and time of a save for the save lists, month first in english, day first otherwise;
// the text lives in a static buffer until the next call.
const char* Sys_TimeStampToText(time_t timeStamp);

// Prints the processor details on standard output and returns the model text.
const char* Sys_GetCPUString();
// Labels of the processor family and model numbers, "unknown\n" outside the tables.
const char* Sys_CPUFamilyName(int family);
const char* Sys_CPUModelName(int model);
int Sys_GetSystemRam();
int Sys_GetVideoRam();
bool Sys_GetPath(int kind, vxStr& path);

// Host files and folders.
int Sys_GetPathType(const char* path);
int Sys_Mkdir(const char* path);
int Sys_Rmdir(const char* path);
// Modification time of an open stream's file; 0 when the host cannot tell.
time_t Sys_FileTimeStamp(FILE* stream);
// Names in the folder with the extension (written with its dot; "/" lists folders, "" all
// files); "." and ".." never appear. -1 when the folder cannot be opened.
int Sys_ListFiles(const char* folder, const char* extension, vxList<vxStr>& list);
const char* Sys_CurrentDirectory();

// Processes. A program starts from an argument vector, never through a shell; false when it
// could not be started.
bool Sys_SpawnProcess(const char* path, const char* argument = nullptr);
// The program (and its one argument, may be null) that Sys_Exit starts on the way out.
void Sys_SetExitSpawn(const char* path, const char* argument = nullptr);
const char* Sys_GetExitSpawn();

// A large block on pages of its own, which go back to the system when it is freed, so a big
// short-lived buffer leaves no resident hole in the heap. Null when the platform has no such
// pages or they ran out: the caller then uses the heap. Freed with the size it was asked for.
void* Sys_AllocPages(size_t bytes);
void Sys_FreePages(void* block, size_t bytes);

// Stubs of this platform.
void Sys_SetPhysicalWorkMemory(int minBytes, int maxBytes);
int Sys_GetDriveFreeSpace(const char* path);
char* Sys_GetClipboardData();

void Sys_Printf(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
void Sys_VPrintf(const char* fmt, va_list args);
void Sys_DebugPrintf(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
void Sys_DebugVPrintf(const char* fmt, va_list args);

[[noreturn]] void Sys_Error(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
[[noreturn]] void Sys_Quit();
// True once a termination signal came or the window was asked to close: a quit is on its way
// through the event queue. For loops that run before the queue is next read.
bool Sys_QuitRequested();
[[noreturn]] void Sys_Exit(int code);

void Sys_Init();
void Sys_Shutdown();

// SDL's start for the common object: the timer and joystick subsystems (an error when they
// cannot start), video where there is a display, and the joystick report.
void Sys_StartSDL();
void Sys_QuitSDL();
// The asynchronous tic: tic runs on the timer thread after firstDelay milliseconds, then again
// after each delay it returns. False when the timer could not start (Sys_PlatformError says why).
bool Sys_StartAsyncTimer(unsigned int firstDelay, unsigned int (*tic)());
// Stops the timer and waits for a tic in flight.
void Sys_StopAsyncTimer();
// The platform library's last error text.
const char* Sys_PlatformError();

// Render thread: runs the renderer's back end while multi-threaded rendering is on.
void Sys_StartRenderThread();
void Sys_StopRenderThread();
sysThreadInfo& Sys_GetRenderThreadInfo();
bool Sys_IsRenderThread();
// A main worker thread never exists on this platform: always null.
void* Sys_GetMainThreadHandle();

void Sys_InitMultithreadFlag();
void Sys_GrabInput();
void Sys_SetClipboardData(const char* text);

// Terminal console: line editing on standard input when it is a terminal, whole-line reads
// otherwise. The printing functions hide the typed line around their output.
void Sys_InitTerminalConsole();
// The line completed since the last call, or null; the text stays valid until the next call.
const char* Sys_ReadTerminalLine();
void Sys_TerminalHide();
void Sys_TerminalShow();
void Sys_TerminalRedraw();
void Sys_TerminalErase();
void Sys_TerminalRight();
void Sys_TerminalLeft();
void Sys_TerminalDrainInput();
void Sys_ClearTerminalHistory();
// Whether the terminal console is on; Sys_Exit restores the saved modes when it is.
bool Sys_TerminalActive();
// Puts back the terminal modes standard input had at start-up; false with errno set on failure.
bool Sys_RestoreTerminalModes();

bool Sys_OtherInstanceRunning();
void Sys_PreSIMDInitHook();
void Sys_ModuleShutdownHook(const char* moduleName);
void Sys_EngineRestartHook();

// Whether SDL's video subsystem started; false on a machine without a display.
extern bool sdlVideoAvailable;

#endif
